#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "AnimationEngine.h"
#include "CAShapeLayer.h"
#include "Clock.h"
#include "DesktopWindow.h"
#include "Dispatch.h"
#include "HeadlessHost.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "PrivateXServer.h"
#include "TestSupport.h"
#include "UIActivityIndicatorView.h"
#include "UIAlertView.h"
#include "UIBezierPath.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIEvent.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UITextField.h"
#include "UIWindow.h"

// Last: the window system's headers define short macro names (None, Status, ...).
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// A window of the screen's size with one red button; counts the button's presses.
struct ButtonScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIButton> button;
    int pressed = 0;

    explicit ButtonScreen(CGRect frame = UIScreen::mainScreen()->bounds()) {
        window = std::make_shared<UIWindow>(frame);
        window->setBackgroundColor(UIColor::whiteColor());
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame({{20, 100}, {120, 44}});
        button->setBackgroundColor(UIColor::redColor());
        button->addTarget(this, {"pressed", [this](UIControl&, UIEvent*) { ++pressed; }},
                          UIControlEventTouchUpInside);
        window->addSubview(button);
        window->makeKeyAndVisible();
    }
    ~ButtonScreen() {
        HeadlessHost::cancelAllTouches();
        window->setHidden(true);
    }
};

// Raw events of the window system, in window pixels.
void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}
void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// A window host on a private X server; tests skip when neither can start.
class DesktopWindowTest : public ::testing::Test {
protected:
    // One X server for the whole suite: starting one takes a while.
    static void SetUpTestSuite() { s_server = std::make_unique<XServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        if (!s_server->ready())
            GTEST_SKIP() << "no X server: DISPLAY is unset and Xvfb could not start";
        std::string error;
        host = DesktopWindow::open("Obrin", 2, &error);
        if (!host) GTEST_SKIP() << "the window system did not start: " << error;
    }
    // What the window shows now, written as PNG by the host and read back (the file's
    // bytes into *png when asked); null when either step fails.
    CGImageRef screenshot(Data* png = nullptr) {
        const auto path = m_dir / "shot.png";
        if (!host->screenshot(path.string())) return nullptr;
        std::ifstream in(path, std::ios::binary);
        const Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (png) *png = bytes;
        return decodeImage(bytes.data(), bytes.size());
    }

    static inline std::unique_ptr<XServer> s_server;
    TempDir m_dir;
    std::unique_ptr<DesktopWindow> host;
};

}  // namespace

TEST(DesktopWindowHeadlessTest, StaysHeadlessWithoutADisplay) {
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    unsetenv("DISPLAY");
    std::string error;
    EXPECT_FALSE(DesktopWindow::open("test", 2, &error));
    EXPECT_EQ(error, "no display");
    if (saved) setenv("DISPLAY", keep.c_str(), 1);
}

TEST_F(DesktopWindowTest, ClickReachesAButtonAndAScreenshotIsWritten) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(screen);
    window->setBackgroundColor(UIColor::whiteColor());
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame({{20, 100}, {120, 44}});
    button->setBackgroundColor(UIColor::redColor());
    button->setTitle("OK", 0);
    int pressed = 0;
    button->addTarget(&pressed, {"pressed", [&](UIControl&, UIEvent*) { ++pressed; }},
                      UIControlEventTouchUpInside);
    window->addSubview(button);
    window->makeKeyAndVisible();

    EXPECT_EQ(host->pixelWidth(), int(screen.size.width * 2));
    host->injectClick({250, 300});  // outside the button
    host->pump();
    EXPECT_EQ(pressed, 0);
    host->injectClick({80, 122});
    EXPECT_TRUE(host->pump());
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);

    // By default keys reach the simulated keyboard and the field being edited.
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    std::string returned;
    field->addTarget(&returned, {"return", [&](UIControl&, UIEvent*) { returned = field->text(); }},
                     UIControlEventEditingDidEndOnExit);
    window->addSubview(field);
    host->injectClick({60, 215});
    host->pump();
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    host->injectText("拜访");
    host->injectText("AB");
    host->injectKey(DesktopWindow::Key::Backspace);
    host->pump();
    EXPECT_EQ(field->text(), "拜访A");
    host->injectKey(DesktopWindow::Key::Return);
    host->pump();
    EXPECT_EQ(returned, "拜访A");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());

    std::string typed;
    std::string pasted;
    std::vector<DesktopWindow::Key> keys;
    host->setKeyboardHandler({[&](const std::string& t) { typed += t; },
                              [&](DesktopWindow::Key k) { keys.push_back(k); },
                              [&](const std::string& t) { pasted += t; }});
    host->injectText("客户");
    host->injectText("A1");
    host->injectKey(DesktopWindow::Key::Backspace);
    host->injectKey(DesktopWindow::Key::Return);
    // Ctrl+V hands over the clipboard's text, and types nothing itself.
    host->injectPaste("门店 12");
    host->pump();
    EXPECT_EQ(typed, "客户A1");
    EXPECT_EQ(pasted, "门店 12");
    EXPECT_EQ(keys, (std::vector<DesktopWindow::Key>{DesktopWindow::Key::Backspace,
                                                     DesktopWindow::Key::Return}));

    Data png;
    CGImageRef shot = screenshot(&png);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(toHex(Data(png.begin(), png.begin() + 8)),
              toHex(hexBytes("89 50 4e 47 0d 0a 1a 0a")));
    // The button shows red where it is, at twice the size.
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), host->pixelWidth());
    EXPECT_EQ(shot->pixelAt(60, 210), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(shot->pixelAt(400, 600), (RGBA8{255, 255, 255, 255}));
    window->setHidden(true);
}

TEST_F(DesktopWindowTest, KeysAndPastesReachANumberFieldOnlyAsItsPadTypesThem) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(screen);
    window->setBackgroundColor(UIColor::whiteColor());
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 31));
    field->setBorderStyle(UITextBorderStyle::RoundedRect);
    field->setKeyboardType(8);  // the decimal pad
    window->addSubview(field);
    window->makeKeyAndVisible();
    host->injectClick({60, 215});
    host->pump();
    ASSERT_TRUE(field->isFirstResponder());
    // Letters, signs, full-width digits and a second "." have no key on the pad.
    host->injectText("2x");
    host->injectText("-.５");
    host->injectText("5.a");
    host->pump();
    EXPECT_EQ(field->text(), "2.5");
    // A paste goes in whole when the pad's keys could type it, else not at all.
    host->injectPaste("5a");
    host->pump();
    EXPECT_EQ(field->text(), "2.5");
    host->injectPaste("25");
    host->pump();
    EXPECT_EQ(field->text(), "2.525");
    host->injectKey(DesktopWindow::Key::Backspace);
    host->pump();
    EXPECT_EQ(field->text(), "2.52");
    field->resignFirstResponder();
    window->setHidden(true);
}

TEST_F(DesktopWindowTest, APressWhoseReleaseWasLostDoesNotSwallowTheNextClick) {
    ButtonScreen screen;

    // The release happened where the window did not see it (focus taken away mid-press):
    // the next press arrives while the old one seems held.
    host->pump();
    pushButton(SDL_MOUSEBUTTONDOWN, 500, 700);  // away from the button
    host->pump();
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 1u);
    host->injectClick({80, 122});
    host->pump();
    EXPECT_EQ(screen.pressed, 1);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

TEST_F(DesktopWindowTest, ClosingEndsTheTouchAndLaterInputIsIgnored) {
    ButtonScreen screen;

    pushButton(SDL_MOUSEBUTTONDOWN, 160, 244);  // on the button, held while closing
    pushQuit();
    pushButton(SDL_MOUSEBUTTONUP, 160, 244);
    host->injectClick({80, 122});
    EXPECT_FALSE(host->pump());
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
    EXPECT_EQ(screen.pressed, 0);
    host->injectClick({80, 122});
    EXPECT_FALSE(host->pump());
    EXPECT_EQ(screen.pressed, 0);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

TEST_F(DesktopWindowTest, ClicksLandWhereAWindowAwayFromTheOriginIsShown) {
    const CGRect bounds = UIScreen::mainScreen()->bounds();
    // Below a 20-point bar: the button shows at screen y 120…164.
    ButtonScreen screen({{0, 20}, {bounds.size.width, bounds.size.height - 20}});
    host->pump();

    CGImageRef shot = screenshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelAt(60, 2 * 160), (RGBA8{255, 0, 0, 255}));

    struct Case {
        CGPoint screenPoint;
        int pressed;
    } cases[] = {{{80, 160}, 1}, {{80, 110}, 0}, {{80, 168}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screenPoint.y);
        screen.pressed = 0;
        host->injectClick(c.screenPoint);
        host->pump();
        EXPECT_EQ(screen.pressed, c.pressed);
    }
    host->injectDrag({80, 110}, {80, 160});
    host->pump();
    EXPECT_EQ(screen.pressed, 0);  // began above the button
    host->injectDrag({80, 150}, {90, 155});
    host->pump();
    EXPECT_EQ(screen.pressed, 1);
}

TEST_F(DesktopWindowTest, TheKeyboardWindowShowsAndTakesClicksAboveTheScreen) {
    Keyboard::shared().reset();
    ButtonScreen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 31));
    screen.window->addSubview(field);
    // A pad of the application's own in the keyboard's host view, where the keyboard shows.
    auto key = UIButton::buttonWithType(UIButtonType::Custom);
    key->setFrame({{10, 10}, {60, 40}});
    key->setBackgroundColor(UIColor::blueColor());
    key->addTarget(&screen, {"key", [&](UIControl&, UIEvent*) { Keyboard::type("7"); }},
                   UIControlEventTouchUpInside);
    Keyboard::shared().hostView().addSubview(key);
    ASSERT_TRUE(field->becomeFirstResponder());
    host->pump();

    const CGRect keyboard = Keyboard::shared().frame();
    const CGPoint keyCentre{keyboard.origin.x + 40, keyboard.origin.y + 30};
    CGImageRef shot = screenshot();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelAt(int(keyCentre.x * 2), int(keyCentre.y * 2)), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(shot->pixelAt(60, 2 * 120), (RGBA8{255, 0, 0, 255}));  // the screen below

    host->injectClick(keyCentre);
    host->injectClick(keyCentre);
    host->pump();
    EXPECT_EQ(field->text(), "77");
    host->injectClick({80, 122});  // above the keyboard, the screen still takes clicks
    host->pump();
    EXPECT_EQ(screen.pressed, 1);
    field->resignFirstResponder();
    Keyboard::shared().reset();
}

TEST_F(DesktopWindowTest, AnAlertShowsOverTheScreenAndAClickOnItsButtonAnswersIt) {
    UIAlertView::resetRecord();
    ButtonScreen screen;
    long answered = -9;
    auto alert =
        std::make_shared<UIAlertView>("提示", "是否保存？", std::weak_ptr<UIAlertViewDelegate>{},
                                      "取消", std::vector<std::string>{"保存"});
    alert->setCompletion([&](long index) { answered = index; });
    alert->show();
    host->pump();

    // The screen shows dimmed behind the alert; the box is white.
    CGImageRef shot = screenshot();
    ASSERT_TRUE(shot);
    const RGBA8 dimmed = shot->pixelAt(60, 210);
    EXPECT_NEAR(dimmed.red, 153, 2);
    EXPECT_EQ(dimmed.green, 0);
    UIButton* save = nullptr;
    for (UIButton* b : HeadlessHost::findByClass<UIButton>(*alert))
        if (b->currentTitle() == "保存") save = b;
    ASSERT_NE(save, nullptr);
    const CGPoint centre = HeadlessHost::centerInWindow(*save);
    const RGBA8 box = shot->pixelAt(int(centre.x * 2), int((centre.y - 40) * 2));
    EXPECT_EQ(box, (RGBA8{255, 255, 255, 255}));

    // The screen's button lies under the backdrop: a click there answers nothing.
    host->injectClick({80, 122});
    host->pump();
    EXPECT_EQ(screen.pressed, 0);
    EXPECT_EQ(answered, -9);
    host->injectClick(centre);
    host->pump();
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(alert->isVisible());
    // With the alert gone, clicks reach the screen again.
    host->injectClick({80, 122});
    host->pump();
    EXPECT_EQ(screen.pressed, 1);
    UIAlertView::resetRecord();
}

TEST_F(DesktopWindowTest, LongTypedTextIsCutAtACharacterBoundary) {
    std::vector<std::string> typed;
    host->setKeyboardHandler({[&](const std::string& t) { typed.push_back(t); }, {}, {}});
    // One event holds 31 bytes: whole characters only, never a part of one.
    const struct {
        std::string text;
        std::string arrives;
    } cases[] = {
        {"拜访客户拜访客户拜访客", "拜访客户拜访客户拜访"},  // 33 bytes: 10 of 11 fit
        {"A拜访客户拜访客户拜访", "A拜访客户拜访客户拜访"},  // exactly 31
        {std::string(30, 'x') + "é", std::string(30, 'x')},
    };
    for (const auto& c : cases) host->injectText(c.text);
    host->pump();
    ASSERT_EQ(typed.size(), std::size(cases));
    for (size_t i = 0; i < typed.size(); ++i) EXPECT_EQ(typed[i], cases[i].arrives) << i;
}

namespace {

// Records the fingers it sees: how many were down together and how far apart they went.
class PinchProbe : public UIView {
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet&, UIEvent* event) override { look(event); }
    void touchesMoved(const UITouchSet&, UIEvent* event) override { look(event); }
    void look(UIEvent* event) {
        std::vector<CGPoint> down;
        for (const auto& t : event->allTouches())
            if (t->phase() != UITouchPhase::Ended) down.push_back(t->locationInView(this));
        most = std::max(most, down.size());
        if (down.size() == 2) {
            const double d = std::hypot(down[0].x - down[1].x, down[0].y - down[1].y);
            if (first < 0) first = d;
            last = d;
            middle = {(down[0].x + down[1].x) / 2, (down[0].y + down[1].y) / 2};
        }
    }
    size_t most = 0;
    double first = -1, last = -1;
    CGPoint middle;
};

}  // namespace

TEST_F(DesktopWindowTest, TheMouseWheelPinchesAboutThePointer) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto probe = std::make_shared<PinchProbe>(UIScreen::mainScreen()->bounds());
    probe->setMultipleTouchEnabled(true);
    window->addSubview(probe);
    window->makeKeyAndVisible();
    host->injectWheel({100, 200}, 1);
    host->pump();
    EXPECT_EQ(probe->most, 2u);
    EXPECT_NEAR(probe->last / probe->first, 1.25, 0.02);
    EXPECT_NEAR(probe->middle.x, 100, 0.5);
    EXPECT_NEAR(probe->middle.y, 200, 0.5);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
    probe->first = -1;
    host->injectWheel({100, 200}, -1);
    host->pump();
    EXPECT_NEAR(probe->last / probe->first, 0.8, 0.02);
}

namespace {

// Pumps until a pump draws nothing (a few pumps at most), so that what earlier steps changed
// is on the screen.
void settle(DesktopWindow& host) {
    for (int i = 0; i < 20; ++i) {
        const int before = host.framesDrawn();
        host.pump();
        if (host.framesDrawn() == before) return;
    }
}

// The colour the window shows at a screen point.
RGBA8 shownAt(CGImageRef shot, CGPoint point) {
    return shot ? shot->pixelAt(int(point.x * 2), int(point.y * 2)) : RGBA8{};
}

}  // namespace

TEST_F(DesktopWindowTest, AScreenAtRestDrawsNothingAndEachChangeDrawsOneFrame) {
    ButtonScreen screen;
    auto label = std::make_shared<UILabel>(CGRectMake(20, 200, 200, 30));
    label->setText("拜访");
    screen.window->addSubview(label);
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(20, 250, 40, 40));
    screen.window->layer()->addSublayer(layer);
    auto shape = CAShapeLayer::layer();
    shape->setFrame(CGRectMake(80, 250, 40, 40));
    screen.window->layer()->addSublayer(shape);
    auto second = std::make_shared<UIWindow>(CGRectMake(200, 300, 100, 100));
    second->setBackgroundColor(UIColor::blueColor());
    settle(*host);
    const int settled = host->framesDrawn();
    for (int i = 0; i < 100; ++i) host->pump();
    EXPECT_EQ(host->framesDrawn(), settled);

    struct Row {
        const char* change;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a view's colour", [&] { screen.button->setBackgroundColor(UIColor::greenColor()); }},
        {"a label's text", [&] { label->setText("签到"); }},
        {"a view moved", [&] { label->setFrame(CGRectMake(20, 210, 200, 30)); }},
        {"a view marked for display", [&] { label->setNeedsDisplay(); }},
        {"a view marked for layout", [&] { screen.window->setNeedsLayout(); }},
        {"a layer's colour",
         [&] {
             layer->setBackgroundColor(CGColor{1, 0, 1, 1});
         }},
        {"a layer's contents", [&] { layer->setContents(screen.button->layer()->contents()); }},
        {"a layer's shadow", [&] { layer->setShadowOpacity(0.5); }},
        {"a shape's path",
         [&] {
             shape->setPath(UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 20, 20))->cgPath());
         }},
        {"a shape's stroke",
         [&] {
             shape->setStrokeColor(CGColor{1, 0, 0, 1});
         }},
        {"a layer removed", [&] { layer->removeFromSuperlayer(); }},
        {"a window shown", [&] { second->setHidden(false); }},
        {"a window hidden", [&] { second->setHidden(true); }},
        {"a click",
         [&] {
             host->injectClick({250, 420});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        const int before = host->framesDrawn();
        row.make();
        host->pump();
        EXPECT_EQ(host->framesDrawn(), before + 1);
        for (int i = 0; i < 10; ++i) host->pump();
        EXPECT_EQ(host->framesDrawn(), before + 1);
    }
    // The same values set again change nothing on the screen.
    const int unchanged = host->framesDrawn();
    layer->setShadowOpacity(0.5);
    shape->setStrokeColor(CGColor{1, 0, 0, 1});
    for (int i = 0; i < 10; ++i) host->pump();
    EXPECT_EQ(host->framesDrawn(), unchanged);
    // What changed is what the window shows.
    const RGBA8 green = shownAt(screenshot(), {80, 122});
    EXPECT_EQ(green.red, 0);
    EXPECT_GT(green.green, 200);
    second->setHidden(false);
    host->pump();
    EXPECT_GT(shownAt(screenshot(), {250, 350}).blue, 200);
    second.reset();
    host->pump();
    EXPECT_EQ(shownAt(screenshot(), {250, 350}), (RGBA8{255, 255, 255, 255}));
}

TEST_F(DesktopWindowTest, AnAnimationDrawsEveryPumpUntilItEnds) {
    ManualClockScope clock;
    ButtonScreen screen;
    settle(*host);
    UIView::animateWithDuration(1.0, [&] { screen.button->setAlpha(0); });
    for (int i = 0; i < 5; ++i) {
        const int before = host->framesDrawn();
        AnimationEngine::advance(0.1);
        host->pump();
        EXPECT_EQ(host->framesDrawn(), before + 1);
    }
    // Half-way the button shows half faded.
    const RGBA8 fading = shownAt(screenshot(), {80, 122});
    EXPECT_GT(fading.green, 60);
    EXPECT_LT(fading.green, 200);
    AnimationEngine::advance(1.0);
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
    host->pump();
    EXPECT_EQ(shownAt(screenshot(), {80, 122}), (RGBA8{255, 255, 255, 255}));
    settle(*host);
    const int settled = host->framesDrawn();
    for (int i = 0; i < 100; ++i) host->pump();
    EXPECT_EQ(host->framesDrawn(), settled);
}

// Each wait below would last until the test's time-out if nothing woke it.
TEST_F(DesktopWindowTest, AWaitEndsForWorkPostedElsewhereAWindowEventOrAnInterrupt) {
    ButtonScreen screen;
    settle(*host);
    // Wakes that are already spent end a short wait each.
    host->waitForWork(0.001);
    host->waitForWork(0.001);

    // Work for the main queue from another thread, a moment after the wait began: it is
    // drawn at the next pump.
    bool ran = false;
    DispatchQueue::global()->after(0.05, [&] {
        DispatchQueue::main()->async([&] {
            ran = true;
            screen.button->setBackgroundColor(UIColor::greenColor());
        });
    });
    while (!ran) {
        host->waitForWork();
        host->pump();
    }
    EXPECT_GT(shownAt(screenshot(), {80, 122}).green, 200);

    // An event of the window system: one the window sends itself through the server.
    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; id < 10000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) shown = w;
    ASSERT_TRUE(shown);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(shown, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = info.info.x11.window;
    message.xclient.message_type = XInternAtom(display, "OBRIN_TEST_WAKE", False);
    message.xclient.format = 32;
    // A message the window system reports (the event queue keeps it), so the wait ends
    // whether the message is still on the connection or was already read into the queue.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    settle(*host);
    host->waitForWork(0.001);
    XSendEvent(display, info.info.x11.window, False, NoEventMask, &message);
    XFlush(display);
    host->waitForWork();
    host->pump();
    SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);

    // An interrupt (as a signal's handler sends), before the wait or during it.
    DesktopWindow::interruptWait();
    host->waitForWork();
    DispatchQueue::global()->after(0.05, [] { DesktopWindow::interruptWait(); });
    host->waitForWork();
}

namespace {

// Every pixel of a screenshot.
std::vector<RGBA8> pixelsOf(CGImageRef shot) {
    std::vector<RGBA8> pixels;
    if (!shot) return pixels;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x) pixels.push_back(shot->pixelAt(x, y));
    return pixels;
}

// A screen with a turning activity indicator in a translucent panel that paints nothing but
// the shadow of what it holds, and a translucent window over part of the panel.
struct SpinnerScreen : ButtonScreen {
    std::shared_ptr<UIView> panel;
    std::shared_ptr<UIActivityIndicatorView> spinner;
    std::shared_ptr<UIWindow> veil;

    SpinnerScreen() {
        panel = std::make_shared<UIView>(CGRectMake(150, 250, 100, 80));
        panel->setAlpha(0.9);
        panel->layer()->setShadowColor(CGColor{0, 0, 0, 1});
        panel->layer()->setShadowOpacity(0.6);
        panel->layer()->setShadowRadius(4);
        panel->layer()->setShadowOffset(CGSizeMake(0, 3));
        window->addSubview(panel);
        spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
        spinner->setCenter(CGPointMake(50, 40));
        panel->addSubview(spinner);
        veil = std::make_shared<UIWindow>(CGRectMake(200, 270, 120, 120));
        veil->setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 0.3));
        veil->setHidden(false);
        spinner->startAnimating();
    }
};

}  // namespace

// A running indicator turns on the screen, one frame a step, which draws only what changed
// and shows what a whole frame shows; stopped, it draws no frame while time passes.
TEST_F(DesktopWindowTest, ARunningIndicatorTurnsOnTheScreenAndAStoppedOneDrawsNothing) {
    ManualClockScope clock;
    SpinnerScreen screen;
    settle(*host);
    const CGPoint centre{200, 290};
    auto previous = pixelsOf(screenshot());
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const int frames = host->framesDrawn();
        Clock::advance(UIActivityIndicatorView::kStepSeconds);
        host->pump();
        EXPECT_EQ(host->framesDrawn(), frames + 1);
        CGImageRef shot = screenshot();
        auto pixels = pixelsOf(shot);
        EXPECT_NE(pixels, previous);
        // What changed lies around the indicator.
        for (int y = 0; y < host->pixelHeight(); y += 7) {
            for (int x = 0; x < host->pixelWidth(); x += 7) {
                const size_t i = size_t(y) * size_t(host->pixelWidth()) + size_t(x);
                if (pixels[i] == previous[i]) continue;
                EXPECT_LT(std::abs(x / 2.0 - centre.x), 30) << x << "," << y;
                EXPECT_LT(std::abs(y / 2.0 - centre.y), 30) << x << "," << y;
            }
        }
        // A key that changes nothing draws the whole screen anew: the same picture.
        host->injectKey(DesktopWindow::Key::Escape);
        host->pump();
        EXPECT_EQ(host->framesDrawn(), frames + 2);
        EXPECT_TRUE(pixelsOf(screenshot()) == pixels);
        previous = std::move(pixels);
    }

    screen.spinner->stopAnimating();
    settle(*host);
    const int stopped = host->framesDrawn();
    for (int i = 0; i < 10; ++i) {
        Clock::advance(0.1);
        host->pump();
    }
    EXPECT_EQ(host->framesDrawn(), stopped);
    // Started again, hidden: no frames either.
    screen.spinner->setHidesWhenStopped(false);
    screen.spinner->startAnimating();
    screen.spinner->setHidden(true);
    settle(*host);
    const int hidden = host->framesDrawn();
    Clock::advance(1);
    host->pump();
    EXPECT_EQ(host->framesDrawn(), hidden);
}

// A change anywhere that comes with an indicator's step shows: the frame is then the whole
// screen's, the same as a frame drawn without the step.
TEST_F(DesktopWindowTest, AChangeThatComesWithAnIndicatorsStepShows) {
    ManualClockScope clock;
    SpinnerScreen screen;
    auto label = std::make_shared<UILabel>(CGRectMake(20, 400, 200, 30));
    label->setText("表单下载中");
    screen.window->addSubview(label);
    auto second = std::make_shared<UIWindow>(CGRectMake(20, 600, 100, 100));
    second->setBackgroundColor(UIColor::blueColor());
    settle(*host);

    struct Row {
        const char* change;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a view's colour far away",
         [&] { screen.button->setBackgroundColor(UIColor::greenColor()); }},
        {"a label's text", [&] { label->setText("数据更新中"); }},
        {"the indicator moved off its panel",
         [&] {
             screen.window->addSubview(screen.spinner);
             screen.spinner->setCenter(CGPointMake(60, 700));
         }},
        {"its panel's shadow", [&] { screen.panel->layer()->setShadowOffset(CGSizeMake(8, 8)); }},
        {"a window shown", [&] { second->setHidden(false); }},
        {"the window over it moved", [&] { screen.veil->setFrame(CGRectMake(180, 240, 60, 60)); }},
        {"an animation elsewhere",
         [&] { UIView::animateWithDuration(1, [&] { screen.button->setAlpha(0.5); }); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.change);
        row.make();
        Clock::advance(UIActivityIndicatorView::kStepSeconds);
        host->pump();
        const auto pixels = pixelsOf(screenshot());
        host->injectKey(DesktopWindow::Key::Escape);
        host->pump();
        EXPECT_TRUE(pixelsOf(screenshot()) == pixels);
        AnimationEngine::completeAll();
        settle(*host);
    }
    // And each step alone, over what those changes left.
    for (int step = 0; step < 3; ++step) {
        Clock::advance(UIActivityIndicatorView::kStepSeconds);
        host->pump();
        const auto pixels = pixelsOf(screenshot());
        host->injectKey(DesktopWindow::Key::Escape);
        host->pump();
        EXPECT_TRUE(pixelsOf(screenshot()) == pixels) << step;
    }
}
