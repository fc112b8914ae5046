#pragma once
// Containers switched by tap: a tap container frees its hidden children under memory
// pressure and passes the slide hooks on to its visible child; the tab container adds a
// 49-point bar at its bottom whose tabs switch the children by the tabs' tags. Subclasses
// switch in tapSwitchView with tapSwitchViewWithFactory and their own factory.

#include <memory>
#include <string>

#include "CViewBaseViewController.h"
#include "RWTabBar.h"

class CTapSwitchViewController : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    ~CTapSwitchViewController() override;
    std::string className() const override { return "CTapSwitchViewController"; }

    // Subscribes to memory warnings; a subclass's view set-up calls it.
    void initViewDidLoad() override;
    // Every child but the visible one is deallocated; the visible one hears the warning.
    void receiveMemoryWarning() override;

    // The base behaviour on the container, then the same hook to its top child.
    void viewControllerDidTapReAppear() override;
    void viewControllerWillMoveCenterToLeft() override;
    void viewControllerWillMoveCenterToRight() override;
    void viewControllerWillMoveRightToCenter() override;
    void viewControllerWillMoveLeftToCenter() override;
    void viewControllerDidMoveCenterToLeft() override;
    void viewControllerDidMoveLeftToCenter() override;
    void viewControllerWillMoveDestoryAppear() override;
};

class CTabBarBaseViewController : public CTapSwitchViewController, public RWTabBarDelegate {
public:
    static constexpr CGFloat kTabBarHeight = 49;

    using CTapSwitchViewController::CTapSwitchViewController;
    ~CTabBarBaseViewController() override;
    std::string className() const override { return "CTabBarBaseViewController"; }

    const std::shared_ptr<RWTabBar>& tabBar() const { return _tabBar; }

    // The tap container's set-up, then the bar along the bottom of the view.
    void initViewDidLoad() override;
    // The first tab with the id as tag is handled as a tap on it; nothing when none has it.
    void defaultSelectedTabID(unsigned vclId);
    // Switches to the tab's tag, selects the tab and brings the bar to the front.
    void tabBarDidSelectTab(RWTabBar& tabBar, RWTab& tab) override;

private:
    std::shared_ptr<RWTabBar> _tabBar;
};
