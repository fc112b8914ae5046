#pragma once
// The container of every screen after a successful login. It opens the tab view, switches the
// network engines between online and offline when reachability changes, starts the map
// manager, the server clock, background location and the network status bar, and it is the
// one place where a view id becomes a screen: the workspace's screens ask their container to
// switch to a view id and the containers pass the request up to here. Going back to 20000
// tears the logged-in state down and slides in a new login screen.
//
// Screens are made through the class registry by the names of the dispatcher table; an id
// whose class is not (yet) registered makes no screen. Everything runs on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CProgressViewPanelHelper.h"
#include "CViewBaseViewController.h"

class CMainFrameController : public CViewBaseViewController {
public:
    static constexpr int32_t kTabViewId = 40000;
    static constexpr int32_t kLoginViewId = 20000;
    static constexpr int32_t kAffairBrowserId = 103439421;
    static constexpr double kTipReleaseDelay = 3.0;
    static constexpr CGFloat kTipHeight = 30;
    static constexpr const char* kMapManagerStartNotification = "TVKMMSE";
    // The accessibility label of the frame's view, by which scripts know the login is done.
    static constexpr const char* kAccessibilityLabel = "main frame";

    // The live main frame, or none.
    static std::shared_ptr<CMainFrameController> GetMainFrameController();
    // The screen class of a view id of the dispatcher table; none outside it.
    static std::optional<std::string> screenClassForViewId(int32_t vclId);
    // Every view id of the dispatcher table, in ascending order.
    static std::vector<int32_t> screenViewIds();
    // How going back treats an id: none, between the two topmost screens, or back to the
    // screen tagged with the id.
    enum class BackKind { Ignored, Teardown, TopTwo, ToTagged, AffairBrowser };
    static BackKind backKindForViewId(int32_t vclId);

    CMainFrameController(CGRect frame, ParamPtr param);
    ~CMainFrameController() override;
    std::string className() const override { return "CMainFrameController"; }

    void viewDidLoad() override;

    void tapSwitchView(int32_t vclId, const ParamPtr& param) override;
    void switchViewNext(int32_t vclId, const ParamPtr& param) override;
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override;

    // The online/offline switch on a change of the shared monitor's status.
    void ReachabilityChanged(const Notification& notification);
    void TVKMapManagerStartObserver(const Notification&) {}

    // The network tip's panel; none when none shows.
    const std::shared_ptr<CProgressViewPanelHelper>& offlinetip() const { return m_offlinetip; }

    void touchProgressViewPanel(CProgressViewPanel& panel) override;
    std::shared_ptr<UIView> getProgressViewPanelParent(CProgressViewPanel& panel) override;
    CGRect getProgressViewPanelCoverRect(CProgressViewPanel& panel) override;
    void progressViewPanelDidRemove(CProgressViewPanel& panel) override;

    void viewControllerWillMoveCenterToLeft() override;

private:
    void teardown(const ParamPtr& param);
    void showNetworkTip(const std::string& text);
    bool isTipPanel(const CProgressViewPanel& panel) const;
    void stopObserving();

    std::shared_ptr<CProgressViewPanelHelper> m_offlinetip;
    bool m_makingTip = false;
    bool m_observing = false;
};
