#pragma once
// The application delegate: prepares the process-wide singletons in a fixed order at launch,
// puts the login screen on the root, and drives the background and foreground: every network
// engine is suspended on the way out; while background location is on, a keep-alive handler
// wakes the engines every 600 s for a 7 s window; on the way back the session is checked with
// the server before the engines are resumed. Its InitView is the second half of start-up,
// which each login screen runs before it reads any configuration.
//
// Everything runs on the main thread except the background suspension (on the global queue
// inside a background task) and the foreground check's gateway call.

#include <atomic>
#include <memory>

#include "CTimerBlock.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "UIWindow.h"

class ObrinViewController;

class ObrinAppDelegate : public UIApplicationDelegate,
                         public std::enable_shared_from_this<ObrinAppDelegate> {
public:
    // The keep-alive period and the wake window of the background.
    static constexpr double kKeepAliveTimeout = 600;
    static constexpr double kAwakeWindow = 7.0;
    // How long the background task stays open after the engines were suspended.
    static constexpr double kBackgroundTaskHold = 1.0;

    ObrinAppDelegate();
    ~ObrinAppDelegate() override;

    // The shared application's delegate when it is one of these.
    static std::shared_ptr<ObrinAppDelegate> App();
    // Second start-up step: the documents "syscfg.plist" (copied from the bundle when
    // missing), the context, its update against the bundle, the request run loop and the
    // loaded configuration.
    static void InitView();

    bool didFinishLaunchingWithOptions(UIApplication& application,
                                       const Dictionary& options) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    std::shared_ptr<UIWindow> window() const override { return m_window; }

    const std::shared_ptr<ObrinViewController>& obrinViewController() const {
        return m_obrinViewController;
    }
    // The connecting alert while the foreground check runs; none otherwise.
    const std::shared_ptr<UIAlertView>& loginingtip() const { return m_loginingtip; }
    // Set exactly while a wake window of the keep-alive handler is open.
    const std::shared_ptr<CTimerBlock>& awakeTimer() const { return awakeTimer_; }
    // The background task of the last trip into the background while it is open; invalid
    // when none.
    UIBackgroundTaskIdentifier backgroundTask() const { return m_backgroundTask->load(); }

    // The keep-alive handler (installed while in the background with background location).
    void keepAliveHandler();
    // The foreground check's answer, on the main thread: the result code, and whether the
    // server reported the session as no longer valid.
    void foregroundCheckComplete(int32_t result, bool timedOut);

private:
    void closeAwakeWindow();

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<ObrinViewController> m_obrinViewController;
    std::shared_ptr<UIAlertView> m_loginingtip;
    std::shared_ptr<CTimerBlock> awakeTimer_;
    // The last trip's task; each trip's suspension holds its own.
    std::shared_ptr<std::atomic<UIBackgroundTaskIdentifier>> m_backgroundTask =
        std::make_shared<std::atomic<UIBackgroundTaskIdentifier>>(UIBackgroundTaskInvalid);
};
