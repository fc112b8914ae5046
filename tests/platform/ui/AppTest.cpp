/*
 * Tests for the application layer: the main screen and device settings, delegate and notification
 * delivery across launch, background and foreground, window ordering and the key window,
 * background tasks and the keep-alive timer, status bar and URL handling, and view controllers.
 * Each test drives the shared application, device or screen singletons and checks the state they
 * report afterwards. The two helper types record what they receive in string lists. Those lists
 * let a test assert the exact order in which the framework calls its delegate or controller hooks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "NSRange.h"
#include "NotificationCenter.h"
#include "OptionalMethods.h"
#include "UIApplication.h"
#include "UIDevice.h"
#include "UIInterfaceOrientation.h"
#include "UINavigationController.h"
#include "UIScreen.h"
#include "UIViewController.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// An application delegate that answers some operations and records what it hears.
class AppDelegate : public UIApplicationDelegate {
public:
    // Only the four operations listed here count as answered, so the framework sends the delegate
    // these and no others.
    AppDelegate() {
        setResponds({UIApplicationDelegateOp::DidFinishLaunching,
                     UIApplicationDelegateOp::DidEnterBackground,
                     UIApplicationDelegateOp::WillEnterForeground,
                     UIApplicationDelegateOp::DidReceiveMemoryWarning});
    }
    // Hook names in arrival order; tests compare the whole list to pin down both the order and the
    // absence of unanswered calls.
    std::vector<std::string> heard;
    std::shared_ptr<UIWindow> m_window;
    bool didFinishLaunchingWithOptions(UIApplication&, const Dictionary&) override {
        heard.push_back("launch");
        // The window takes the main screen's bounds at launch time, so it follows whatever size
        // the screen is configured to.
        m_window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        m_window->setBackgroundColor(UIColor::whiteColor());
        m_window->makeKeyAndVisible();
        return true;
    }
    // Not declared as answered: never sent.
    void applicationDidBecomeActive(UIApplication&) override { heard.push_back("active"); }
    void applicationDidEnterBackground(UIApplication&) override { heard.push_back("background"); }
    void applicationWillEnterForeground(UIApplication&) override { heard.push_back("foreground"); }
    void applicationDidReceiveMemoryWarning(UIApplication&) override { heard.push_back("memory"); }
    // The application reads the key window back through this accessor after launch.
    std::shared_ptr<UIWindow> window() const override { return m_window; }
};

// A controller that logs each lifecycle and rotation hook as "name.hook" and exposes the status
// bar and rotation answers as plain fields that tests can flip.
class Screen : public UIViewController {
public:
    // Not owned; while null, note drops the entry, so controllers without a journal stay silent.
    std::vector<std::string>* journal = nullptr;
    std::string name = "screen";
    bool hideStatusBar = false;
    // Orientation bit mask handed to the framework; tests leave it at this default, under which
    // upside-down is refused.
    unsigned mask = UIInterfaceOrientationMaskAllButUpsideDown;
    bool rotates = true;

    // Prefixing the controller's name keeps the entries of several controllers apart in one shared
    // journal.
    void note(const std::string& what) {
        if (journal) journal->push_back(name + "." + what);
    }
    void loadView() override {
        note("loadView");
        // A fixed 100 by 100 view; later frames seen in tests therefore come from the framework's
        // layout, not from this size.
        setView(std::make_shared<UIView>(CGRectMake(0, 0, 100, 100)));
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void didReceiveMemoryWarning() override { note("memoryWarning"); }
    bool prefersStatusBarHidden() const override { return hideStatusBar; }
    bool shouldAutorotate() const override { return rotates; }
    unsigned supportedInterfaceOrientations() const override { return mask; }
    void willRotateToInterfaceOrientation(UIInterfaceOrientation o, double) override {
        // The orientation is logged as its integer value, so "willRotate4" means LandscapeLeft.
        note("willRotate" + std::to_string(static_cast<int>(o)));
    }
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation o, double) override {
        note("willAnimate" + std::to_string(static_cast<int>(o)));
    }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation o) override {
        note("didRotate" + std::to_string(static_cast<int>(o)));
    }
};

}  // namespace

// The default screen is 320 by 480 at scale 2, and the application frame drops the 20-point status
// bar: 480 - 20 = 460, starting at y 20.
TEST_F(ViewTest, ScreenAndDeviceAreConfigurable) {
    auto screen = UIScreen::mainScreen();
    EXPECT_RECT_NEAR(screen->bounds(), 0, 0, 320, 480);
    EXPECT_EQ(screen->scale(), 2);
    EXPECT_RECT_NEAR(screen->applicationFrame(), 0, 20, 320, 460);
    UIScreen::configureMainScreen(CGSizeMake(320, 568), 2);
    EXPECT_RECT_NEAR(screen->bounds(), 0, 0, 320, 568);
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    // With the status bar hidden, the application frame takes the full 568-point height.
    EXPECT_RECT_NEAR(screen->applicationFrame(), 0, 0, 320, 568);
    // A zero size and a negative scale bring back the 320 by 480 default, and the scale falls back
    // to 1.
    UIScreen::configureMainScreen(CGSizeMake(0, 0), -1);
    EXPECT_RECT_NEAR(screen->bounds(), 0, 0, 320, 480);
    EXPECT_EQ(screen->scale(), 1);

    auto device = UIDevice::currentDevice();
    struct Case {
        const char* version;
        int major;
    };
    // The major version is the leading integer: "7.1.2" gives 7, a leading space is skipped (" 8"
    // gives 8), and empty or non-numeric text gives 0.
    const Case cases[] = {{"6.1", 6}, {"7.0", 7}, {"7.1.2", 7}, {"10.3", 10},
                          {"", 0},    {"abc", 0}, {" 8", 8}};
    for (const auto& c : cases) {
        device->setSystemVersion(c.version);
        EXPECT_EQ(device->systemMajorVersion(), c.major) << c.version;
    }
    EXPECT_EQ(device->userInterfaceIdiom(), UIUserInterfaceIdiom::Phone);
    EXPECT_TRUE(device->respondsToUserInterfaceIdiom());
    // Resetting the device brings back the default version "7.0".
    device->reset();
    EXPECT_EQ(device->systemVersion(), "7.0");
}

TEST_F(ViewTest, ConventionsOfTheStandIn) {
    EXPECT_EQ(NSNotFound, 0x7fffffff);
    EXPECT_EQ(UIInterfaceOrientationMaskAllButUpsideDown, 26u);
    EXPECT_EQ(UIInterfaceOrientationMaskAll, 30u);
    EXPECT_EQ(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight, 18u);
    // Mask 7 admits Portrait and PortraitUpsideDown but not LandscapeLeft, whose value is 4.
    EXPECT_TRUE(UIInterfaceOrientationMaskContains(7, UIInterfaceOrientation::Portrait));
    EXPECT_TRUE(UIInterfaceOrientationMaskContains(7, UIInterfaceOrientation::PortraitUpsideDown));
    EXPECT_FALSE(UIInterfaceOrientationMaskContains(7, UIInterfaceOrientation::LandscapeLeft));
    EXPECT_TRUE(UIInterfaceOrientationIsLandscape(UIInterfaceOrientation::LandscapeRight));
    EXPECT_EQ(static_cast<int>(UIInterfaceOrientation::LandscapeLeft), 4);

    // Optional delegate operations are sent only when answered; a gone delegate is none.
    auto delegate = std::make_shared<AppDelegate>();
    std::weak_ptr<AppDelegate> weak = delegate;
    int sent = 0;
    // Counts as sent only while the delegate is alive and has declared the operation answered;
    // only this first call raises sent.
    EXPECT_TRUE(sendOptional(weak, UIApplicationDelegateOp::DidEnterBackground,
                             [&](AppDelegate&) { ++sent; }));
    EXPECT_FALSE(sendOptional(weak, UIApplicationDelegateOp::DidBecomeActive,
                              [&](AppDelegate&) { ++sent; }));
    // Only the weak pointer is left, so the delegate is destroyed and the next send finds nothing
    // to call.
    delegate.reset();
    EXPECT_FALSE(sendOptional(weak, UIApplicationDelegateOp::DidEnterBackground,
                              [&](AppDelegate&) { ++sent; }));
    EXPECT_EQ(sent, 1);
}

TEST_F(ViewTest, LaunchBackgroundAndForegroundReachTheDelegate) {
    auto app = UIApplication::sharedApplication();
    auto delegate = std::make_shared<AppDelegate>();
    EXPECT_TRUE(app->launch(delegate));
    // DidBecomeActive is implemented but not declared as answered, so launch delivers only the
    // launch hook.
    EXPECT_EQ(delegate->heard, std::vector<std::string>{"launch"});  // active is not answered
    EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
    ASSERT_TRUE(delegate->window());
    // The window that the delegate made key at launch is the one the application reports as key.
    EXPECT_EQ(app->keyWindow(), delegate->window().get());
    EXPECT_FALSE(delegate->window()->isHidden());
    EXPECT_RECT_NEAR(delegate->window()->frame(), 0, 0, 320, 480);

    app->enterBackground();
    // A second move to the background while already there delivers no second "background".
    app->enterBackground();  // already there
    EXPECT_EQ(app->applicationState(), UIApplicationState::Background);
    app->enterForeground();
    app->receiveMemoryWarning();
    EXPECT_EQ(delegate->heard,
              (std::vector<std::string>{"launch", "background", "foreground", "memory"}));
    EXPECT_EQ(app->applicationState(), UIApplicationState::Active);
}

TEST_F(ViewTest, LifeCycleNotificationsArePosted) {
    auto app = UIApplication::sharedApplication();
    std::vector<std::string> heard;
    int observer = 0;
    for (const char* name :
         {UIApplicationDidEnterBackgroundNotification, UIApplicationWillEnterForegroundNotification,
          UIApplicationWillResignActiveNotification, UIApplicationDidBecomeActiveNotification}) {
        // All four names share one observer token, so the single removeObserver below detaches
        // every one of them.
        NotificationCenter::defaultCenter().addObserver(
            &observer, [&](const Notification& n) { heard.push_back(n.name); }, name);
    }
    app->enterBackground();
    app->enterForeground();
    // The handlers capture the local vector by reference, so they must be removed before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // Observers fire in posting order, not registration order: will-resign-active comes before
    // did-enter-background.
    EXPECT_EQ(heard, (std::vector<std::string>{UIApplicationWillResignActiveNotification,
                                               UIApplicationDidEnterBackgroundNotification,
                                               UIApplicationWillEnterForegroundNotification,
                                               UIApplicationDidBecomeActiveNotification}));
}

TEST_F(ViewTest, WindowsAreListedByLevelAndTheKeyWindowIsTracked) {
    auto app = UIApplication::sharedApplication();
    auto main = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto strip = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 20));
    auto alert = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    EXPECT_TRUE(main->isHidden());  // windows start hidden
    // The levels put the windows in the order main, strip, alert.
    strip->setWindowLevel(UIWindowLevelStatusBar + 1);
    alert->setWindowLevel(UIWindowLevelAlert);
    main->makeKeyAndVisible();
    strip->setHidden(false);
    // The list is sorted by window level and includes alert, which is still hidden at this point.
    auto list = app->windows();
    std::vector<UIWindow*> expected{main.get(), strip.get(), alert.get()};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(main->isKeyWindow());
    alert->makeKeyAndVisible();
    EXPECT_EQ(app->keyWindow(), alert.get());
    alert.reset();
    // Destroying the key window does not hand key status back to main; the application reports no
    // key window, and the dead window leaves the list.
    EXPECT_EQ(app->keyWindow(), nullptr);
    EXPECT_EQ(app->windows().size(), 2u);
    // The application is next in the responder chain after a window.
    EXPECT_EQ(main->nextResponder(), app.get());
}

TEST_F(ViewTest, BackgroundTasksAndTheKeepAliveHandler) {
    auto app = UIApplication::sharedApplication();
    int expired = 0;
    const auto first = app->beginBackgroundTaskWithExpirationHandler([&] { ++expired; });
    // A null expiration handler is accepted and still gets a distinct, valid identifier.
    const auto second = app->beginBackgroundTaskWithExpirationHandler(nullptr);
    EXPECT_NE(first, UIBackgroundTaskInvalid);
    EXPECT_NE(first, second);
    EXPECT_EQ(app->backgroundTasks().size(), 2u);
    app->endBackgroundTask(second);
    // Ending an identifier a second time, and ending UIBackgroundTaskInvalid, change nothing; only
    // first is left.
    app->endBackgroundTask(second);
    app->endBackgroundTask(UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTasks(), std::vector<UIBackgroundTaskIdentifier>{first});
    // Expiry runs the handler of each task still open (here only first's) and then clears the
    // list.
    app->expireBackgroundTasks();
    EXPECT_EQ(expired, 1);
    EXPECT_TRUE(app->backgroundTasks().empty());

    // A task begun on the main thread and ended on the global queue, as the suspension of
    // the engines does.
    const auto task = app->beginBackgroundTaskWithExpirationHandler([] {});
    DispatchGroup group;
    // Ending from the global queue must still reach the same task list; group.wait makes sure the
    // end has run before the check.
    group.async(DispatchQueue::global(), [app, task] { app->endBackgroundTask(task); });
    group.wait();
    EXPECT_TRUE(app->backgroundTasks().empty());

    int ticks = 0;
    // Timeouts below 600 seconds and null handlers are refused, and a refused call installs
    // nothing.
    EXPECT_FALSE(app->setKeepAliveTimeout(599, [&] { ++ticks; }));
    EXPECT_FALSE(app->setKeepAliveTimeout(600, nullptr));
    EXPECT_FALSE(app->hasKeepAliveHandler());
    EXPECT_FALSE(app->fireKeepAliveHandler());
    EXPECT_TRUE(app->setKeepAliveTimeout(600, [&] { ++ticks; }));
    // Firing by hand runs the handler even in the foreground.
    EXPECT_TRUE(app->fireKeepAliveHandler());
    EXPECT_EQ(ticks, 1);
    // In the foreground the system does not run it; in the background every 600 s.
    Clock::advance(1200);
    EXPECT_EQ(ticks, 1);
    app->enterBackground();
    // 1800 seconds in the background pass three 600-second marks, so ticks rises from 1 to 4.
    Clock::advance(1800);
    EXPECT_EQ(ticks, 4);
    app->enterForeground();
    Clock::advance(1200);
    EXPECT_EQ(ticks, 4);
    app->enterBackground();
    // Clearing while in the background stops the timer at once: another 1200 seconds add no tick.
    app->clearKeepAliveTimeout();
    Clock::advance(1200);
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(app->hasKeepAliveHandler());
}

TEST_F(ViewTest, BadgeStatusBarAndOpenedURLsAreRecorded) {
    auto app = UIApplication::sharedApplication();
    app->setApplicationIconBadgeNumber(5);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 5);

    EXPECT_RECT_NEAR(app->statusBarFrame(), 0, 0, 320, 20);
    app->setStatusBarHidden(true, UIStatusBarAnimation::Slide);
    EXPECT_TRUE(app->isStatusBarHidden());
    EXPECT_EQ(app->lastStatusBarAnimation(), UIStatusBarAnimation::Slide);
    // A hidden status bar reports a zero frame.
    EXPECT_EQ(app->statusBarFrame(), CGRectZero);
    app->setStatusBarHidden(false, UIStatusBarAnimation::Fade);
    app->setStatusBarOrientation(UIInterfaceOrientation::LandscapeLeft);
    // In landscape, width and height swap: 20 by 480 instead of 320 by 20.
    EXPECT_RECT_NEAR(app->statusBarFrame(), 0, 0, 20, 480);

    struct Case {
        const char* url;
        bool opens;
    };
    // tel, telprompt, http and https open (scheme case does not matter); ftp, empty text and text
    // with no scheme are refused.
    const Case cases[] = {{"tel://13800138000", true},
                          {"http://example.com/a", true},
                          {"HTTPS://example.com", true},
                          {"telprompt:10086", true},
                          {"ftp://x", false},
                          {"", false},
                          {"no scheme", false}};
    for (const auto& c : cases) EXPECT_EQ(app->openURL(c.url), c.opens) << c.url;
    // Only the four accepted URLs are recorded.
    EXPECT_EQ(app->openedURLs().size(), 4u);
    // For tel and telprompt, the number is kept without its scheme and without any leading "//".
    EXPECT_EQ(app->dialledNumbers(), (std::vector<std::string>{"13800138000", "10086"}));
}

TEST_F(ViewTest, ViewControllersLoadTheirViewOnce) {
    std::vector<std::string> journal;
    auto screen = std::make_shared<Screen>();
    screen->journal = &journal;
    EXPECT_FALSE(screen->isViewLoaded());
    // The reference stays valid across the second view() call, which must not load again; the
    // journal shows a single loadView.
    const auto& view = screen->view();
    screen->view();
    EXPECT_TRUE(screen->isViewLoaded());
    EXPECT_EQ(journal, (std::vector<std::string>{"screen.loadView", "screen.viewDidLoad"}));
    EXPECT_EQ(view->viewController(), screen.get());
    EXPECT_EQ(view->nextResponder(), screen.get());

    // The default view takes the application frame.
    auto plain = std::make_shared<UIViewController>();
    // A controller that does not override loadView gets a view sized to the application frame,
    // below the 20-point status bar.
    EXPECT_RECT_NEAR(plain->view()->frame(), 0, 20, 320, 460);

    // Memory warnings reach every controller alive.
    journal.clear();
    UIApplication::sharedApplication()->receiveMemoryWarning();
    // The plain controller has no journal, so only this screen's entry appears even though both
    // controllers are alive.
    EXPECT_EQ(journal, std::vector<std::string>{"screen.memoryWarning"});

    // Unloading: the next use loads again.
    screen->setView(nullptr);
    EXPECT_FALSE(screen->isViewLoaded());
    journal.clear();
    screen->view();
    EXPECT_EQ(journal, (std::vector<std::string>{"screen.loadView", "screen.viewDidLoad"}));
}

TEST_F(ViewTest, RootViewFillsTheWindowOrStartsBelowTheStatusBar) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto root = std::make_shared<Screen>();
    window->setRootViewController(root);
    EXPECT_EQ(root->view()->superview(), window.get());
    // With the default 7.0 version, the root view fills the whole window, status bar area
    // included.
    EXPECT_RECT_NEAR(root->view()->frame(), 0, 0, 320, 480);

    UIDevice::currentDevice()->setSystemVersion("6.1");
    auto older = std::make_shared<Screen>();
    window->setRootViewController(older);
    // Replacing the root controller takes the old root's view out of the window.
    EXPECT_EQ(root->view()->superview(), nullptr);
    // Under 6.1 the root view starts below the status bar: y 20, height 460.
    EXPECT_RECT_NEAR(older->view()->frame(), 0, 20, 320, 460);
    UIApplication::sharedApplication()->setStatusBarHidden(true);
    // Hiding the status bar lays the existing root view out again to the full height.
    EXPECT_RECT_NEAR(older->view()->frame(), 0, 0, 320, 480);
}

TEST_F(ViewTest, PresentingSlidesUpAndDismissingSlidesDown) {
    std::vector<std::string> journal;
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto root = std::make_shared<Screen>();
    root->name = "root";
    root->journal = &journal;
    window->setRootViewController(root);
    journal.clear();

    auto modal = std::make_shared<Screen>();
    modal->name = "modal";
    modal->journal = &journal;
    int completions = 0;
    root->presentViewController(modal, true, [&] { ++completions; });
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root.get());
    EXPECT_EQ(modal->view()->superview(), window.get());
    // The model frame is final at once, while the presentation layer's centre starts one screen
    // height lower: 240 + 480 = 720, fully off-screen below, from where it slides up.
    EXPECT_RECT_NEAR(modal->view()->frame(), 0, 0, 320, 480);  // the model is there at once
    EXPECT_NEAR(modal->view()->layer()->presentationLayer()->position().y, 240 + 480, 1e-9);
    EXPECT_EQ(completions, 0);
    // The completion runs only when the presentation animation ends.
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    EXPECT_EQ(completions, 1);
    // The presented controller loads, then each appearance phase runs presented-then-presenting:
    // modal will-appear before root will-disappear, and likewise for the did phase.
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.loadView", "modal.viewDidLoad",
                                                 "modal.willAppear", "root.willDisappear",
                                                 "modal.didAppear", "root.didDisappear"}));
    // A second presentation from the same controller is ignored.
    root->presentViewController(std::make_shared<Screen>(), false);
    EXPECT_EQ(root->presentedViewController(), modal);

    // Something presented by the modal goes with it.
    auto sheet = std::make_shared<Screen>();
    // The sheet is presented without animation, so its view is in the window at once.
    modal->presentViewController(sheet, false);
    EXPECT_EQ(sheet->view()->superview(), window.get());
    journal.clear();
    root->dismissViewControllerAnimated(true, [&] { ++completions; });
    // Dismissing from root tears down everything above modal immediately, while modal itself stays
    // until its slide-down ends.
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(modal->presentedViewController(), nullptr);
    EXPECT_EQ(root->presentedViewController(), modal);  // until the slide ends
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"modal.willDisappear", "root.willAppear",
                                                 "modal.didDisappear", "root.didAppear"}));
    // Dismissing with nothing presented does nothing.
    root->dismissViewControllerAnimated(false, [&] { ++completions; });
    EXPECT_EQ(completions, 2);
}

TEST_F(ViewTest, TheTopControllerDecidesTheStatusBarFromSeven) {
    auto app = UIApplication::sharedApplication();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto root = std::make_shared<Screen>();
    window->setRootViewController(root);
    auto picker = std::make_shared<Screen>();
    picker->hideStatusBar = true;
    root->presentViewController(picker, false);
    // From version 7, the topmost presented controller decides whether the status bar is hidden,
    // and dismissing it gives the decision back to root.
    EXPECT_TRUE(app->isStatusBarHidden());
    root->dismissViewControllerAnimated(false);
    EXPECT_FALSE(app->isStatusBarHidden());

    UIDevice::currentDevice()->setSystemVersion("6.1");
    root->hideStatusBar = true;
    root->setNeedsStatusBarAppearanceUpdate();
    // Under 6.1, the controller's preference does not change the status bar.
    EXPECT_FALSE(app->isStatusBarHidden());
}

TEST_F(ViewTest, RotationAsksTheTopControllerAndTurnsTheRootView) {
    std::vector<std::string> journal;
    auto app = UIApplication::sharedApplication();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto root = std::make_shared<Screen>();
    root->journal = &journal;
    window->setRootViewController(root);
    journal.clear();

    // Rotation is refused when the top controller's mask excludes the target orientation, or when
    // it declines to autorotate.
    EXPECT_FALSE(app->rotateInterface(UIInterfaceOrientation::PortraitUpsideDown));  // mask 26
    root->rotates = false;
    EXPECT_FALSE(app->rotateInterface(UIInterfaceOrientation::LandscapeLeft));
    root->rotates = true;
    EXPECT_TRUE(app->rotateInterface(UIInterfaceOrientation::LandscapeLeft));
    EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(root->interfaceOrientation(), UIInterfaceOrientation::LandscapeLeft);
    // The bounds swap to 480 by 320 while the frame keeps the window's 320 by 480.
    EXPECT_RECT_NEAR(root->view()->bounds(), 0, 0, 480, 320);
    EXPECT_RECT_NEAR(root->view()->frame(), 0, 0, 320, 480);
    AnimationEngine::advance(UIViewController::kRotationDuration);
    // The will-rotate and will-animate hooks get the new orientation (4); did-rotate gets the
    // orientation rotated from, logged as 1.
    EXPECT_EQ(journal, (std::vector<std::string>{"screen.willRotate4", "screen.willAnimate4",
                                                 "screen.didRotate1"}));
}

TEST_F(ViewTest, NavigationControllerPushesAndPops) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto first = std::make_shared<Screen>();
    auto nav = std::make_shared<UINavigationController>(first);
    window->setRootViewController(nav);
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_EQ(first->navigationController(), nav.get());
    // The root controller's view is placed inside the navigation controller's view.
    EXPECT_EQ(first->view()->superview(), nav->view().get());

    auto second = std::make_shared<Screen>();
    nav->pushViewController(second, true);
    EXPECT_EQ(nav->topViewController(), second);
    // An animated push keeps the old view in place until the transition duration has passed.
    EXPECT_EQ(first->view()->superview(), nav->view().get());  // until the slide ends
    AnimationEngine::advance(UINavigationController::kTransitionDuration);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_RECT_NEAR(second->view()->frame(), 0, 0, 320, 480);

    EXPECT_EQ(nav->popViewControllerAnimated(false), second);
    // A non-animated pop swaps the views at once.
    EXPECT_EQ(second->view()->superview(), nullptr);
    EXPECT_EQ(first->view()->superview(), nav->view().get());
    // Popping with only the root controller left returns null and keeps the root.
    EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // the root stays
}
