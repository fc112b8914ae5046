#pragma once
// The application: its delegate and life cycle, windows, the status bar, background
// tasks and the keep-alive handler, the icon badge and URL opening.
//
// The life cycle is driven by the host (and by tests): launch, enterBackground,
// enterForeground, receiveMemoryWarning, terminate. Each calls the delegate's operation
// when it answers it and posts the notification of the same name. Everything here runs
// on the main thread, except that background tasks may be begun and ended anywhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "OptionalMethods.h"
#include "UIInterfaceOrientation.h"
#include "UIResponder.h"
#include "UIViewController.h"
#include "Value.h"

class UIApplication;
class UIWindow;
class NSError;

// Notification names.
inline constexpr const char* UIApplicationDidFinishLaunchingNotification =
    "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* UIApplicationDidEnterBackgroundNotification =
    "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* UIApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* UIApplicationDidBecomeActiveNotification =
    "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* UIApplicationWillResignActiveNotification =
    "UIApplicationWillResignActiveNotification";
inline constexpr const char* UIApplicationWillTerminateNotification =
    "UIApplicationWillTerminateNotification";
inline constexpr const char* UIApplicationDidReceiveMemoryWarningNotification =
    "UIApplicationDidReceiveMemoryWarningNotification";
inline constexpr const char* UIApplicationDidChangeStatusBarOrientationNotification =
    "UIApplicationDidChangeStatusBarOrientationNotification";

enum class UIApplicationState { Active = 0, Inactive = 1, Background = 2 };

using UIBackgroundTaskIdentifier = unsigned long;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;

// The shortest keep-alive period the system accepts.
inline constexpr double UIMinimumKeepAliveTimeout = 600;

enum class UIApplicationDelegateOp {
    DidFinishLaunching,
    WillResignActive,
    DidBecomeActive,
    DidEnterBackground,
    WillEnterForeground,
    WillTerminate,
    DidReceiveMemoryWarning,
    DidRegisterForRemoteNotifications,
    DidFailToRegisterForRemoteNotifications,
    DidReceiveRemoteNotification,
};

// Every operation is optional (declare what the delegate answers with setResponds).
class UIApplicationDelegate : public OptionalMethods<UIApplicationDelegateOp> {
public:
    virtual bool didFinishLaunchingWithOptions(UIApplication&, const Dictionary& /*options*/) {
        return true;
    }
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&,
                                                                  const Data& /*token*/) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication&,
                                                                  const NSError& /*error*/) {}
    virtual void didReceiveRemoteNotification(UIApplication&, const Dictionary& /*userInfo*/) {}
    // The application's main window (the delegate's `window` property).
    virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

class UIApplication : public UIResponder {
public:
    static std::shared_ptr<UIApplication> sharedApplication();

    std::string className() const override { return "UIApplication"; }

    // --- Delegate and life cycle ------------------------------------------------------
    // Owned by the application.
    const std::shared_ptr<UIApplicationDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate);
    UIApplicationState applicationState() const { return m_state; }

    // Sets the delegate, calls didFinishLaunchingWithOptions and becomes active (the
    // process entry of the application). Answers what the delegate answered.
    bool launch(std::shared_ptr<UIApplicationDelegate> delegate, const Dictionary& options = {});
    // Active → background: will-resign-active, then did-enter-background.
    void enterBackground();
    // Background → active: will-enter-foreground, then did-become-active.
    void enterForeground();
    // The delegate, then every view controller, then the notification.
    void receiveMemoryWarning();
    void terminate();
    void registerForRemoteNotifications();
    void receiveDeviceToken(const Data& token);
    void failToRegisterForRemoteNotifications(const NSError& error);
    void receiveRemoteNotification(const Dictionary& userInfo);
    // Whether registerForRemoteNotifications was called since the last reset.
    bool isRegisteredForRemoteNotifications() const { return m_remoteRegistered; }

    // --- Windows ----------------------------------------------------------------------
    // Every window alive, back to front: by level, then by the order they were shown.
    std::vector<UIWindow*> windows() const;
    // Not owned; none when no window is key.
    UIWindow* keyWindow() const { return m_keyWindow; }

    // --- Status bar -------------------------------------------------------------------
    static constexpr CGFloat kStatusBarHeight = 20;
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    void setStatusBarHidden(bool hidden,
                            UIStatusBarAnimation animation = UIStatusBarAnimation::None);
    // The animation of the last change of the hidden flag.
    UIStatusBarAnimation lastStatusBarAnimation() const { return m_lastStatusBarAnimation; }
    UIStatusBarStyle statusBarStyle() const { return m_statusBarStyle; }
    void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
    // In screen coordinates: the top 20 points in portrait, a 20-point strip along the
    // left in landscape; the zero rectangle while hidden.
    CGRect statusBarFrame() const;
    UIInterfaceOrientation statusBarOrientation() const { return m_orientation; }
    void setStatusBarOrientation(UIInterfaceOrientation orientation, bool animated = false);
    // Shows the status bar as the top view controller (of the key window's root, through
    // what it presents) prefers, on systems from 7.
    void updateStatusBarAppearance();
    // Turns the interface to the orientation when the top view controller allows it
    // (shouldAutorotate and its supported mask): the rotation callbacks, the status bar
    // orientation, the root views turned. Answers whether it turned.
    bool rotateInterface(UIInterfaceOrientation orientation);

    bool isNetworkActivityIndicatorVisible() const { return m_networkActivity; }
    void setNetworkActivityIndicatorVisible(bool visible) { m_networkActivity = visible; }
    bool isIdleTimerDisabled() const { return m_idleTimerDisabled; }
    void setIdleTimerDisabled(bool disabled) { m_idleTimerDisabled = disabled; }

    // --- Background -------------------------------------------------------------------
    // A new task identifier (never UIBackgroundTaskInvalid). Any thread.
    UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(
        std::function<void()> handler);
    // Ends a task; an unknown or invalid identifier is ignored. Any thread.
    void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
    // Tasks begun and not ended.
    std::vector<UIBackgroundTaskIdentifier> backgroundTasks() const;
    // Runs the expiration handlers of every open task (the system's time is up) and ends
    // the tasks.
    void expireBackgroundTasks();
    double backgroundTimeRemaining() const;

    // Installs a handler the system runs every `timeout` seconds (at least 600) while the
    // application is in the background, on the main run loop. Answers false (and installs
    // nothing) for a shorter timeout or no handler.
    bool setKeepAliveTimeout(double timeout, std::function<void()> handler);
    void clearKeepAliveTimeout();
    bool hasKeepAliveHandler() const { return static_cast<bool>(m_keepAlive); }
    double keepAliveTimeout() const { return m_keepAliveTimeout; }
    // Runs the keep-alive handler now (on the calling thread); false without one.
    bool fireKeepAliveHandler();

    // --- Badge and URLs ---------------------------------------------------------------
    long applicationIconBadgeNumber() const { return m_badge; }
    void setApplicationIconBadgeNumber(long number) { m_badge = number; }

    // Records the URL as opened by the system (the telephone for "tel:", the browser for
    // "http:" and "https:", …). Answers whether a handler exists for its scheme: tel,
    // telprompt, sms, mailto, http, https, maps. An empty text is refused.
    bool openURL(const std::string& url);
    bool canOpenURL(const std::string& url) const;
    const std::vector<std::string>& openedURLs() const { return m_openedURLs; }
    // The numbers dialled through "tel:" / "tel://" / "telprompt:" URLs, in order.
    std::vector<std::string> dialledNumbers() const;

    // Back to the state at start-up: no delegate, active, status bar shown in portrait,
    // style default, no tasks, no keep-alive handler, badge 0, nothing opened. Windows
    // stay (they belong to their owners); the system's own prompts (added with
    // addResetAction) go.
    void reset();
    // Runs at every reset, after the state above is back: the system's own screens (such
    // as the call prompt) take themselves away.
    void addResetAction(std::function<void()> action);

    UIResponder* nextResponder() const override { return nullptr; }

    struct PassKey {};
    explicit UIApplication(PassKey);
    ~UIApplication() override;

private:
    friend class UIWindow;
    void registerWindow(UIWindow* window);
    void unregisterWindow(UIWindow* window);
    void windowBecameKey(UIWindow* window);
    void windowShown(UIWindow* window);
    void layoutWindowsForStatusBar();
    void post(const char* name);
    void scheduleKeepAlive();
    UIViewController* topViewController() const;

    std::shared_ptr<UIApplicationDelegate> m_delegate;
    UIApplicationState m_state = UIApplicationState::Active;
    std::vector<UIWindow*> m_windows;
    UIWindow* m_keyWindow = nullptr;
    unsigned long long m_showCounter = 0;
    bool m_statusBarHidden = false;
    UIStatusBarAnimation m_lastStatusBarAnimation = UIStatusBarAnimation::None;
    UIStatusBarStyle m_statusBarStyle = UIStatusBarStyle::Default;
    UIInterfaceOrientation m_orientation = UIInterfaceOrientation::Portrait;
    bool m_networkActivity = false;
    bool m_idleTimerDisabled = false;
    bool m_remoteRegistered = false;
    long m_badge = 0;
    std::vector<std::string> m_openedURLs;
    std::function<void()> m_keepAlive;
    double m_keepAliveTimeout = 0;
    struct KeepAliveTimer;
    std::shared_ptr<KeepAliveTimer> m_keepAliveTimer;
    struct Tasks;
    std::unique_ptr<Tasks> m_tasks;
    std::vector<std::function<void()>> m_resetActions;
};
