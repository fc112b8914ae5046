/*
 * Lifecycle glue for the tap containers. The container subscribes to memory warnings when its view
 * is set up and unsubscribes when destroyed. It handles each slide hook itself and then passes it
 * to its visible child. The tab container builds a bottom bar whose selection calls tapSwitchView
 * with the tab's tag.
 */
#include "CTapSwitchViewController.h"

// --- CTapSwitchViewController -----------------------------------------------------------------

CTapSwitchViewController::~CTapSwitchViewController() {
    removeMemoryWarningObserver();
}

void CTapSwitchViewController::initViewDidLoad() {
    addMemoryWarningObserver();
}

void CTapSwitchViewController::receiveMemoryWarning() {
    tapVclMemoryWarningOperation();
}

// The container's own base hook runs before the child's; a container with no top child handles the
// hook alone.
#define FORWARD_TO_TOP(hook)                                     \
    void CTapSwitchViewController::hook() {                      \
        CViewBaseViewController::hook();                         \
        if (const Ptr top = getTopViewController()) top->hook(); \
    }

FORWARD_TO_TOP(viewControllerDidTapReAppear)
FORWARD_TO_TOP(viewControllerWillMoveCenterToLeft)
FORWARD_TO_TOP(viewControllerWillMoveCenterToRight)
FORWARD_TO_TOP(viewControllerWillMoveRightToCenter)
FORWARD_TO_TOP(viewControllerWillMoveLeftToCenter)
FORWARD_TO_TOP(viewControllerDidMoveCenterToLeft)
FORWARD_TO_TOP(viewControllerDidMoveLeftToCenter)
FORWARD_TO_TOP(viewControllerWillMoveDestoryAppear)

#undef FORWARD_TO_TOP

// --- CTabBarBaseViewController ------------------------------------------------------------

CTabBarBaseViewController::~CTabBarBaseViewController() {
    if (_tabBar) _tabBar->setDelegate({});
    _tabBar.reset();
}

void CTabBarBaseViewController::initViewDidLoad() {
    CTapSwitchViewController::initViewDidLoad();
    const CGRect b = view()->bounds();
    // With bounds of 0,0,320,568 the bar's frame is 0,519,320,49.
    _tabBar = std::make_shared<RWTabBar>(
        CGRectMake(0, b.origin.y + b.size.height - kTabBarHeight, b.size.width, kTabBarHeight));
    // This is empty when the controller is not owned by a shared_ptr, since lock() then returns
    // null.
    _tabBar->setDelegate(std::dynamic_pointer_cast<RWTabBarDelegate>(weak_from_this().lock()));
    view()->addSubview(_tabBar);
}

void CTabBarBaseViewController::defaultSelectedTabID(unsigned vclId) {
    if (!_tabBar) return;
    for (const auto& tab : _tabBar->tabs()) {
        // Tabs are compared by tag as long, so a vclId of 3 matches a tab tagged 3; null entries
        // in the list are skipped.
        if (tab && tab->tag() == static_cast<long>(vclId)) {
            tabBarDidSelectTab(*_tabBar, *tab);
            return;
        }
    }
}

void CTabBarBaseViewController::tabBarDidSelectTab(RWTabBar& tabBar, RWTab& tab) {
    tapSwitchView(static_cast<int32_t>(tab.tag()), nullptr);
    tabBar.setSelectedTab(&tab, true);
    if (_tabBar) view()->bringSubviewToFront(_tabBar.get());
}
