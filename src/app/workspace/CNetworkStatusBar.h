#pragma once
// The small window laid over the status bar that tells how uploads and downloads go: for a
// moment after each change it slides down and shows an activity indicator while something is
// in progress and, per transfer type, a status view with its counts or its result. It hides
// 2.0 s after the last change and drops its status views. The main frame adds it after an
// online login and removes it at teardown; one shared bar exists in between. Main thread.

#include <map>
#include <memory>

#include "CNetworkExceptionListener.h"
#include "CNetworkStatusView.h"
#include "RunLoop.h"
#include "UIActivityIndicatorView.h"
#include "UILabel.h"
#include "UIWindow.h"

class CNetworkStatusBar : public UIWindow,
                          public CNetworkExceptionListenerDelegate,
                          public CNetworkStatusViewDelegate {
public:
    static constexpr double kHideDelay = 2.0;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr CGFloat kGap = 10;
    static constexpr CGFloat kStatusViewWidth = 60;

    // Makes the shared bar once and registers it with the listener for both types.
    static void add();
    static void remove();
    // Whether add was called more recently than remove.
    static bool isAdded();
    static std::shared_ptr<CNetworkStatusBar> shareBar();

    explicit CNetworkStatusBar(CGRect frame);
    ~CNetworkStatusBar() override;
    std::string className() const override { return "CNetworkStatusBar"; }

    void networkExceptionListenerReceiveStatusChange(CNetworkExceptionListener& listener,
                                                     int type) override;
    void networkStatusViewWidthChangeTo(CNetworkStatusView& view, CGFloat width) override;

    void updateForType(int type, int numberOfNormal, int numberOfFail);
    bool hasNormalItem() const;
    bool hasFailedItem() const;
    CGFloat widthOfAllItem() const;
    CGFloat startXForItemOfType(int type) const;
    void updateViewLoc();
    void startHideTimer();
    void endHideTimer();
    void hide();
    void setShowState(bool show);
    bool isShowing() const { return m_showing; }

    std::shared_ptr<CNetworkStatusView> statusViewForType(int type) const;
    const std::shared_ptr<UIActivityIndicatorView>& activityView() const { return activityView_; }

private:
    void updateActivityState();

    std::shared_ptr<Timer> hideTimer;
    // Nothing uses it.
    [[maybe_unused]] int hideTimerCounter = 0;
    std::map<int, std::shared_ptr<CNetworkStatusView>> dicStatusView;
    std::shared_ptr<UIActivityIndicatorView> activityView_;
    std::shared_ptr<UILabel> resultLabel;
    bool m_showing = false;
};
