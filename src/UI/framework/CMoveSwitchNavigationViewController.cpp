/*
 * Provides navigation helpers that push a screen onto a container and then release older ones, and
 * that find screens of a named class among a container's subviews, plus the root and main
 * containers, which record their latest instance in file-level pointers so static accessors can
 * return it. Screens are found through their views, with the last subview taken as the top. The
 * main container also installs the default back action and forwards some movement hooks to its top
 * screen.
 */
#include "CMoveSwitchNavigationViewController.h"

namespace MoveSwitchNavigation {

void moveSwitchViewNext(const Ptr& container, const Ptr& screen, const SlideBlock& willCompletion,
                        const SlideBlock& completion) {
    // A null container ends here without running either block.
    if (!container) return;
    CViewBaseViewController::moveSwitchViewNextParentViewController(container, screen,
                                                                    willCompletion, completion);
}

void moveSwitchViewNextAndDeallocSelf(const Ptr& container, const Ptr& screen,
                                      const Ptr& oldScreen) {
    if (!container) return;
    // The completion holds the container weakly, so a pending switch does not keep it alive, while
    // the old screen stays referenced until the completion runs.
    std::weak_ptr<CViewBaseViewController> weakContainer = container;
    CViewBaseViewController::moveSwitchViewNextParentViewController(
        container, screen, nullptr, [weakContainer, oldScreen](const std::vector<Ptr>&) {
            if (const Ptr c = weakContainer.lock()) c->deallocViewController(oldScreen);
        });
}

Ptr makeScreen(const Ptr& container, const CVclClass* vclClass, const ParamPtr& param) {
    if (!container || !vclClass) return nullptr;
    // The new screen takes the container's bounds as its frame.
    const CGRect frame = container->view()->bounds();
    return asKindOf<CViewBaseViewController>(vclClass->make(frame, param));
}

void moveSwitchViewClassNextAndDeallocPrevCount(const Ptr& container, const CVclClass* vclClass,
                                                const ParamPtr& param, int count) {
    if (!container) return;
    moveSwitchViewNext(
        container, makeScreen(container, vclClass, param), nullptr,
        [count](const std::vector<Ptr>&) {
            // Deallocation always runs through the main container, whatever container did the
            // switch.
            const Ptr main = CMainBaseViewController::mainBaseViewController();
            if (!main || !main->isViewLoaded()) return;
            const auto views = main->view()->subviews();
            int left = count;
            // Starts one below the top, skipping the screen just pushed; every subview visited
            // uses up one of count whether or not a screen owns it, so count 2 with stack A, B, C,
            // D releases C and B, and a count of 0 or less still visits one.
            for (int i = static_cast<int>(views.size()) - 2; i >= 0; --i) {
                if (const Ptr s = screenOfView(views[static_cast<size_t>(i)].get())) {
                    main->deallocViewController(s);
                }
                if (--left <= 0) break;
            }
        });
}

namespace {

// The topmost subview whose owning screen is exactly of the class, or kNotFound.
int topmostIndexOf(const std::vector<CViewBaseViewController::ViewPtr>& views,
                   const CVclClass& vclClass) {
    for (int i = static_cast<int>(views.size()) - 1; i >= 0; --i) {
        const Ptr s = screenOfView(views[static_cast<size_t>(i)].get());
        if (s && vclClass.isMemberOf(s.get())) return i;
    }
    return CViewBaseViewController::kNotFound;
}

std::vector<CViewBaseViewController::ViewPtr> subviewsOf(const Ptr& container) {
    if (!container || !container->isViewLoaded()) return {};
    return container->view()->subviews();
}

}  // namespace

// False for an unknown class name, a null container or a container whose view is not loaded.
bool testIsCanPrevVclCls(const Ptr& container, const std::string& className) {
    const CVclClass* vclClass = CVclClass::named(className);
    if (!vclClass || !container) return false;
    return topmostIndexOf(subviewsOf(container), *vclClass) != CViewBaseViewController::kNotFound;
}

std::shared_ptr<CQueueDictionary> checkNavigationExistVclClass(
    const Ptr& container, const std::vector<std::string>& classNames) {
    if (!container) return nullptr;
    auto out = std::make_shared<CQueueDictionary>();
    const auto views = subviewsOf(container);
    for (const auto& name : classNames) {
        const CVclClass* vclClass = CVclClass::named(name);
        if (!vclClass) continue;
        const int index = topmostIndexOf(views, *vclClass);
        if (index == CViewBaseViewController::kNotFound) continue;
        // Names that are unknown or have no matching screen get no entry; neighbour fields are set
        // only when those indices exist, and a neighbour subview without a screen yields a null
        // screen with its index still set.
        auto result = std::make_shared<CheckNavigationExistVclClassResult>();
        const auto at = static_cast<size_t>(index);
        result->currentVcl = screenOfView(views[at].get());
        result->currentVclIndex = static_cast<uint32_t>(index);
        if (index > 0) {
            result->preVcl = screenOfView(views[at - 1].get());
            result->preVclIndex = static_cast<uint32_t>(index - 1);
        }
        if (at + 1 < views.size()) {
            result->nextVcl = screenOfView(views[at + 1].get());
            result->nextVclIndex = static_cast<uint32_t>(index + 1);
        }
        out->addKey(Value(name), Value(std::static_pointer_cast<Object>(result)));
    }
    return out;
}

}  // namespace MoveSwitchNavigation

// --- Root and main containers ---------------------------------------------------------------

namespace {

// The current instances (not owned; cleared by their destructors).
CRootBaseViewController* currentRoot = nullptr;
CMainBaseViewController* currentMain = nullptr;

CViewBaseViewController::Ptr lockCurrent(CViewBaseViewController* current) {
    if (!current) return nullptr;
    // Locking gives null when no shared pointer owns the instance.
    return std::static_pointer_cast<CViewBaseViewController>(current->weak_from_this().lock());
}

}  // namespace

CRootBaseViewController::CRootBaseViewController(CGRect frame, ParamPtr param)
    : CMoveSwitchNavigationViewController(frame, std::move(param)) {
    // The last constructed instance wins.
    currentRoot = this;
}

CRootBaseViewController::~CRootBaseViewController() {
    // Any instance going away clears the current one.
    currentRoot = nullptr;
}

CViewBaseViewController::Ptr CRootBaseViewController::currentMoveSwitchNavigationViewController() {
    return lockCurrent(currentRoot);
}

CMainBaseViewController::CMainBaseViewController(CGRect frame, ParamPtr param)
    : CMoveSwitchNavigationViewController(frame, std::move(param)) {
    currentMain = this;
    // The back action of every screen pops in the main container while there is one.
    static const bool installed = [] {
        CViewBaseViewController::setMainContainerPop([] {
            const Ptr main = mainBaseViewController();
            if (!main) return false;
            CMoveSwitchNavigation<CMainBaseViewController>::moveSwitchViewPrev();
            return true;
        });
        return true;
    }();
    (void)installed;
}

CMainBaseViewController::~CMainBaseViewController() {
    currentMain = nullptr;
}

CViewBaseViewController::Ptr CMainBaseViewController::currentMoveSwitchNavigationViewController() {
    return lockCurrent(currentMain);
}

CGRect CMainBaseViewController::mainBaseVclBounds() {
    const Ptr main = mainBaseViewController();
    return main ? main->view()->bounds() : CGRectZero;
}

// The base hook runs first, then the top screen's, if there is one.
#define FORWARD_TO_TOP(hook)                                     \
    void CMainBaseViewController::hook() {                       \
        CViewBaseViewController::hook();                         \
        if (const Ptr top = getTopViewController()) top->hook(); \
    }

FORWARD_TO_TOP(viewControllerWillMoveCenterToLeft)
FORWARD_TO_TOP(viewControllerWillMoveRightToCenter)
FORWARD_TO_TOP(viewControllerWillMoveLeftToCenter)
FORWARD_TO_TOP(viewControllerDidMoveCenterToLeft)

#undef FORWARD_TO_TOP
