/*
 * Holds the one application object: its life-cycle state, registered windows and key window,
 * status bar settings, interface rotation, background tasks, the keep-alive timer and the URLs it
 * was asked to open. Each life-cycle method sets the state, calls only those delegate methods the
 * delegate responds to, and posts the matching notification afterwards. Windows register
 * themselves and report being shown and made key, and windows() orders them by level, then by show
 * order. Background tasks sit behind a mutex; the rest is plain state, which reset puts back to
 * its defaults before running the registered reset actions.
 */
#include "UIApplication.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "DisplayCycle.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "TextCaret.h"
#include "UIDevice.h"
#include "UIScreen.h"
#include "UIWindow.h"

// The only state here guarded by a mutex: beginning, ending, listing and expiring tasks all lock
// it. Identifiers start at 1.
struct UIApplication::Tasks {
    std::mutex mutex;
    UIBackgroundTaskIdentifier next = 1;
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> open;
};

// Invalidates its timer when destroyed, so dropping m_keepAliveTimer is enough to end the timer.
struct UIApplication::KeepAliveTimer {
    std::shared_ptr<Timer> timer;
    ~KeepAliveTimer() {
        if (timer) timer->invalidate();
    }
};

// Made once, on the first call; PassKey limits construction to this function. Being owned by a
// shared_ptr lets scheduleKeepAlive take a weak reference to it.
std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
    static const auto application = std::make_shared<UIApplication>(PassKey{});
    return application;
}

UIApplication::UIApplication(PassKey) : m_tasks(std::make_unique<Tasks>()) {}

UIApplication::~UIApplication() = default;

void UIApplication::post(const char* name) {
    NotificationCenter::defaultCenter().postNotificationName(name, this);
}

// --- Delegate and life cycle ------------------------------------------------------------

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    m_delegate = std::move(delegate);
}

bool UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate,
                           const Dictionary& options) {
    m_delegate = std::move(delegate);
    // The state is Inactive while the delegate finishes launching, and Active only once launching
    // is done.
    m_state = UIApplicationState::Inactive;
    // With no delegate, or one that does not respond, launching counts as succeeded; a false
    // answer is returned but does not stop the notifications.
    bool answer = true;
    if (m_delegate && m_delegate->responds(UIApplicationDelegateOp::DidFinishLaunching)) {
        answer = m_delegate->didFinishLaunchingWithOptions(*this, options);
    }
    post(UIApplicationDidFinishLaunchingNotification);
    m_state = UIApplicationState::Active;
    if (m_delegate && m_delegate->responds(UIApplicationDelegateOp::DidBecomeActive)) {
        m_delegate->applicationDidBecomeActive(*this);
    }
    post(UIApplicationDidBecomeActiveNotification);
    return answer;
}

void UIApplication::enterBackground() {
    // A repeated call is ignored, so the delegate is not told twice.
    if (m_state == UIApplicationState::Background) return;
    auto delegate = m_delegate;  // the delegate may be replaced by its own callbacks
    m_state = UIApplicationState::Inactive;
    if (delegate && delegate->responds(UIApplicationDelegateOp::WillResignActive)) {
        delegate->applicationWillResignActive(*this);
    }
    post(UIApplicationWillResignActiveNotification);
    // Background is set before scheduleKeepAlive, which only starts a timer in that state.
    m_state = UIApplicationState::Background;
    if (delegate && delegate->responds(UIApplicationDelegateOp::DidEnterBackground)) {
        delegate->applicationDidEnterBackground(*this);
    }
    post(UIApplicationDidEnterBackgroundNotification);
    scheduleKeepAlive();
}

void UIApplication::enterForeground() {
    if (m_state != UIApplicationState::Background) return;
    auto delegate = m_delegate;
    m_state = UIApplicationState::Inactive;
    // Called after the state leaves Background, so this ends any keep-alive timer.
    scheduleKeepAlive();
    if (delegate && delegate->responds(UIApplicationDelegateOp::WillEnterForeground)) {
        delegate->applicationWillEnterForeground(*this);
    }
    post(UIApplicationWillEnterForegroundNotification);
    m_state = UIApplicationState::Active;
    if (delegate && delegate->responds(UIApplicationDelegateOp::DidBecomeActive)) {
        delegate->applicationDidBecomeActive(*this);
    }
    post(UIApplicationDidBecomeActiveNotification);
}

void UIApplication::receiveMemoryWarning() {
    auto delegate = m_delegate;
    if (delegate && delegate->responds(UIApplicationDelegateOp::DidReceiveMemoryWarning)) {
        delegate->applicationDidReceiveMemoryWarning(*this);
    }
    // A controller may go while another is told: each is looked up again before the call.
    const auto controllers = UIViewController::allControllers();
    for (UIViewController* c : controllers) {
        // Fetched again on each pass, so a controller destroyed by an earlier one's warning is
        // skipped. The delegate hears first, then the controllers, then the notification.
        const auto now = UIViewController::allControllers();
        if (std::find(now.begin(), now.end(), c) != now.end()) c->didReceiveMemoryWarning();
    }
    post(UIApplicationDidReceiveMemoryWarningNotification);
}

// The state is left unchanged; only the delegate and observers are told.
void UIApplication::terminate() {
    auto delegate = m_delegate;
    if (delegate && delegate->responds(UIApplicationDelegateOp::WillTerminate)) {
        delegate->applicationWillTerminate(*this);
    }
    post(UIApplicationWillTerminateNotification);
}

void UIApplication::registerForRemoteNotifications() {
    // Only records the request; a token or failure comes in later through receiveDeviceToken or
    // failToRegisterForRemoteNotifications.
    m_remoteRegistered = true;
}

void UIApplication::receiveDeviceToken(const Data& token) {
    auto delegate = m_delegate;
    if (delegate &&
        delegate->responds(UIApplicationDelegateOp::DidRegisterForRemoteNotifications)) {
        delegate->didRegisterForRemoteNotificationsWithDeviceToken(*this, token);
    }
}

void UIApplication::failToRegisterForRemoteNotifications(const NSError& error) {
    auto delegate = m_delegate;
    if (delegate &&
        delegate->responds(UIApplicationDelegateOp::DidFailToRegisterForRemoteNotifications)) {
        delegate->didFailToRegisterForRemoteNotificationsWithError(*this, error);
    }
}

void UIApplication::receiveRemoteNotification(const Dictionary& userInfo) {
    auto delegate = m_delegate;
    if (delegate && delegate->responds(UIApplicationDelegateOp::DidReceiveRemoteNotification)) {
        delegate->didReceiveRemoteNotification(*this, userInfo);
    }
}

// --- Windows ----------------------------------------------------------------------------

void UIApplication::registerWindow(UIWindow* window) {
    m_windows.push_back(window);
}

void UIApplication::unregisterWindow(UIWindow* window) {
    // A window that goes away leaves the screen.
    DisplayCycle::noteChange();
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    // The key window is cleared without resigning, since the window is going.
    if (m_keyWindow == window) m_keyWindow = nullptr;
    // An alert's window gone while shown uncovers the carets below it.
    TextCaret::windowsChanged();
}

void UIApplication::windowShown(UIWindow* window) {
    // The counter only grows, so a window shown later sorts above earlier ones at the same level.
    window->m_visibleOrder = ++m_showCounter;
}

void UIApplication::windowBecameKey(UIWindow* window) {
    if (m_keyWindow == window) return;
    UIWindow* old = m_keyWindow;
    // Set before the old window resigns, so during its resign the application already reports the
    // new key window. A repeated call for the same window is ignored above.
    m_keyWindow = window;
    if (old) old->resignKeyWindow();
    window->becomeKeyWindow();
    // A caret blinks only in the key window: the one left goes dark at once.
    TextCaret::windowsChanged();
}

std::vector<UIWindow*> UIApplication::windows() const {
    std::vector<UIWindow*> list = m_windows;
    // Sorted by level, then by show order; stable_sort keeps registration order for ties. Example:
    // a window at UIWindowLevelAlert comes after every window of a lower level, however recently
    // those were shown.
    std::stable_sort(list.begin(), list.end(), [](const UIWindow* a, const UIWindow* b) {
        if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
        return a->visibleOrder() < b->visibleOrder();
    });
    return list;
}

// --- Status bar -------------------------------------------------------------------------

void UIApplication::setStatusBarHidden(bool hidden, UIStatusBarAnimation animation) {
    // The animation is recorded even when the hidden state does not change.
    m_lastStatusBarAnimation = animation;
    if (hidden == m_statusBarHidden) return;
    m_statusBarHidden = hidden;
    layoutWindowsForStatusBar();
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool) {
    m_statusBarStyle = style;
}

CGRect UIApplication::statusBarFrame() const {
    if (m_statusBarHidden) return CGRectZero;
    const CGRect screen = UIScreen::mainScreen()->bounds();
    if (UIInterfaceOrientationIsLandscape(m_orientation)) {
        // In landscape the bar is kStatusBarHeight wide and as tall as the screen, because the
        // screen bounds are not rotated.
        return CGRect{{0, 0}, {kStatusBarHeight, screen.size.height}};
    }
    return CGRect{{0, 0}, {screen.size.width, kStatusBarHeight}};
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation, bool) {
    if (orientation == m_orientation) return;
    m_orientation = orientation;
    // The notification is posted only on a real change.
    post(UIApplicationDidChangeStatusBarOrientationNotification);
}

void UIApplication::layoutWindowsForStatusBar() {
    for (UIWindow* w : windows()) w->layoutRootView();
}

UIViewController* UIApplication::topViewController() const {
    UIWindow* window = m_keyWindow;
    if (!window || !window->rootViewController()) return nullptr;
    UIViewController* top = window->rootViewController().get();
    // Follows the chain of presented controllers, stopping before one that is being dismissed.
    while (top->presentedViewController() && !top->presentedViewController()->isBeingDismissed()) {
        top = top->presentedViewController().get();
    }
    return top;
}

void UIApplication::updateStatusBarAppearance() {
    // Below major version 7, controllers do not control the status bar.
    if (UIDevice::currentDevice()->systemMajorVersion() < 7) return;
    UIViewController* top = topViewController();
    if (!top) return;
    const bool hidden = top->prefersStatusBarHidden();
    // The style is always taken from the top controller; the hidden state changes only when it
    // differs, with a fade.
    m_statusBarStyle = top->preferredStatusBarStyle();
    if (hidden != m_statusBarHidden) setStatusBarHidden(hidden, UIStatusBarAnimation::Fade);
}

bool UIApplication::rotateInterface(UIInterfaceOrientation orientation) {
    if (orientation == m_orientation) return false;
    // Raw values below 1 or above 4 are rejected.
    if (static_cast<int>(orientation) < 1 || static_cast<int>(orientation) > 4) return false;
    UIViewController* top = topViewController();
    if (!top) return false;
    if (!top->shouldAutorotate()) return false;
    if (!UIInterfaceOrientationMaskContains(top->supportedInterfaceOrientations(), orientation)) {
        return false;
    }
    // Not null here: topViewController found a root controller in the key window.
    UIWindow* window = m_keyWindow;
    const UIInterfaceOrientation from = m_orientation;
    const double duration = UIViewController::kRotationDuration;
    // The root controller hears it (containers pass it on to their children).
    UIViewController* root = window->rootViewController().get();
    root->willRotateToInterfaceOrientation(orientation, duration);
    setStatusBarOrientation(orientation);
    double angle = 0;
    switch (orientation) {
        case UIInterfaceOrientation::LandscapeLeft:
            angle = -M_PI / 2;
            break;
        case UIInterfaceOrientation::LandscapeRight:
            angle = M_PI / 2;
            break;
        case UIInterfaceOrientation::PortraitUpsideDown:
            angle = M_PI;
            break;
        default:
            break;
    }
    std::weak_ptr<UIViewController> weakRoot = std::static_pointer_cast<UIViewController>(
        window->rootViewController()->shared_from_this());
    UIView::animateWithDuration(
        duration, 0, 0,
        [&] {
            const auto& view = root->view();
            const CGRect wb = window->bounds();
            const bool landscape = UIInterfaceOrientationIsLandscape(orientation);
            CGRect content = wb;
            // The bar takes room from the content only below major version 7 and while it is
            // shown.
            const CGFloat bar =
                m_statusBarHidden || UIDevice::currentDevice()->systemMajorVersion() >= 7
                    ? 0
                    : kStatusBarHeight;
            // Landscape swaps the window's sides. Example: a 320 × 480 window with a 20-point bar
            // gives 480 × 300 content, centred at (160, 240) and moved to (170, 240) for
            // LandscapeLeft.
            content.size = landscape ? CGSize{wb.size.height, wb.size.width - bar}
                                     : CGSize{wb.size.width, wb.size.height - bar};
            view->setTransform(CGAffineTransformMakeRotation(angle));
            view->setBounds(CGRect{{0, 0}, content.size});
            CGPoint center{wb.size.width / 2, wb.size.height / 2};
            if (bar > 0) {
                switch (orientation) {
                    case UIInterfaceOrientation::LandscapeLeft:
                        center.x += bar / 2;
                        break;
                    case UIInterfaceOrientation::LandscapeRight:
                        center.x -= bar / 2;
                        break;
                    case UIInterfaceOrientation::PortraitUpsideDown:
                        center.y -= bar / 2;
                        break;
                    default:
                        center.y += bar / 2;
                        break;
                }
            }
            view->setCenter(center);
            root->willAnimateRotationToInterfaceOrientation(orientation, duration);
        },
        [weakRoot, from](bool) {
            if (auto r = weakRoot.lock()) r->didRotateFromInterfaceOrientation(from);
        });
    return true;
}

// --- Background -------------------------------------------------------------------------

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(
    std::function<void()> handler) {
    std::lock_guard lock(m_tasks->mutex);
    const UIBackgroundTaskIdentifier id = m_tasks->next++;
    // When the counter reaches UIBackgroundTaskInvalid it starts again at 1, so that value is not
    // handed out next.
    if (m_tasks->next == UIBackgroundTaskInvalid) m_tasks->next = 1;
    m_tasks->open[id] = std::move(handler);
    return id;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
    // Declared before the lock guard, so it is destroyed after the guard releases the mutex.
    std::function<void()> handler;  // released outside the lock
    std::lock_guard lock(m_tasks->mutex);
    auto it = m_tasks->open.find(identifier);
    // An unknown or already ended identifier is ignored; its handler is never run.
    if (it == m_tasks->open.end()) return;
    handler = std::move(it->second);
    m_tasks->open.erase(it);
}

std::vector<UIBackgroundTaskIdentifier> UIApplication::backgroundTasks() const {
    std::lock_guard lock(m_tasks->mutex);
    std::vector<UIBackgroundTaskIdentifier> ids;
    // Listed in ascending order, as the map keeps them.
    for (const auto& [id, handler] : m_tasks->open) ids.push_back(id);
    return ids;
}

void UIApplication::expireBackgroundTasks() {
    std::map<UIBackgroundTaskIdentifier, std::function<void()>> open;
    {
        std::lock_guard lock(m_tasks->mutex);
        // Swapped out under the lock and run after it, so a handler may call endBackgroundTask or
        // begin a new task without deadlocking on the mutex; ending its own task then finds
        // nothing.
        open.swap(m_tasks->open);
    }
    for (auto& [id, handler] : open) {
        // Each open task's handler runs once; empty handlers are skipped.
        if (handler) handler();
    }
}

double UIApplication::backgroundTimeRemaining() const {
    // Outside the background there is no limit; in it, the answer is always the minimum keep-alive
    // timeout.
    if (m_state != UIApplicationState::Background) return std::numeric_limits<double>::max();
    return UIMinimumKeepAliveTimeout;
}

bool UIApplication::setKeepAliveTimeout(double timeout, std::function<void()> handler) {
    // A missing handler, a NaN or infinite timeout, or one below the minimum is refused, leaving
    // any earlier handler in place.
    if (!handler || !std::isfinite(timeout) || timeout < UIMinimumKeepAliveTimeout) return false;
    m_keepAlive = std::move(handler);
    m_keepAliveTimeout = timeout;
    scheduleKeepAlive();
    return true;
}

void UIApplication::clearKeepAliveTimeout() {
    m_keepAlive = nullptr;
    m_keepAliveTimeout = 0;
    scheduleKeepAlive();
}

bool UIApplication::fireKeepAliveHandler() {
    if (!m_keepAlive) return false;
    // A copy, so clearing m_keepAlive from inside the handler does not destroy the function while
    // it runs.
    auto handler = m_keepAlive;  // the handler may clear itself
    handler();
    return true;
}

void UIApplication::scheduleKeepAlive() {
    // Any earlier timer ends first, so at most one runs, and only while in the background with a
    // handler.
    m_keepAliveTimer.reset();
    if (!m_keepAlive || m_state != UIApplicationState::Background) return;
    auto holder = std::make_shared<KeepAliveTimer>();
    std::weak_ptr<UIApplication> weakApp =
        std::static_pointer_cast<UIApplication>(shared_from_this());
    // The timer holds the application weakly, so it never keeps it alive.
    holder->timer = Timer::create(m_keepAliveTimeout, true, [weakApp](Timer&) {
        if (auto app = weakApp.lock()) app->fireKeepAliveHandler();
    });
    // Added in the common modes, so it also fires while the run loop is in another common mode.
    RunLoop::main().addTimer(holder->timer, RunLoopMode::Common);
    m_keepAliveTimer = holder;
}

// --- URLs -------------------------------------------------------------------------------

namespace {

std::string schemeOf(const std::string& url) {
    const auto colon = url.find(':');
    // No colon, or a colon first, means no scheme, and an empty scheme matches nothing.
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme) {
        // ASCII letters only are lowered; example: "TEL:12345" gives "tel".
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return scheme;
}

}  // namespace

bool UIApplication::canOpenURL(const std::string& url) const {
    static const char* const kSchemes[] = {"tel",  "telprompt", "sms", "mailto",
                                           "http", "https",     "maps"};
    const std::string scheme = schemeOf(url);
    for (const char* s : kSchemes) {
        if (scheme == s) return true;
    }
    return false;
}

bool UIApplication::openURL(const std::string& url) {
    // Nothing is opened; the URL is recorded for dialledNumbers and the answer says it was
    // accepted.
    if (url.empty() || !canOpenURL(url)) return false;
    m_openedURLs.push_back(url);
    return true;
}

std::vector<std::string> UIApplication::dialledNumbers() const {
    std::vector<std::string> numbers;
    for (const auto& url : m_openedURLs) {
        const std::string scheme = schemeOf(url);
        if (scheme != "tel" && scheme != "telprompt") continue;
        std::string rest = url.substr(scheme.size() + 1);
        while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
        numbers.push_back(rest);
    }
    return numbers;
}

void UIApplication::reset() {
    m_delegate.reset();
    m_state = UIApplicationState::Active;
    // Cleared without a resign call; registered windows and the show counter are left as they are.
    m_keyWindow = nullptr;
    m_statusBarHidden = false;
    m_lastStatusBarAnimation = UIStatusBarAnimation::None;
    m_statusBarStyle = UIStatusBarStyle::Default;
    m_orientation = UIInterfaceOrientation::Portrait;
    m_networkActivity = false;
    m_idleTimerDisabled = false;
    m_remoteRegistered = false;
    m_badge = 0;
    m_openedURLs.clear();
    m_keepAlive = nullptr;
    m_keepAliveTimeout = 0;
    m_keepAliveTimer.reset();
    {
        std::lock_guard lock(m_tasks->mutex);
        m_tasks->open.clear();
    }
    // The actions run from a copy, so an action that adds another does not disturb the loop; an
    // action added this way waits for the next reset.
    for (const auto& action : std::vector(m_resetActions)) action();
}

void UIApplication::addResetAction(std::function<void()> action) {
    // A null action is dropped.
    if (action) m_resetActions.push_back(std::move(action));
}
