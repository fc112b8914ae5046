#include <SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cfloat>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "AnimationEngine.h"
#include "CAAnimation.h"
#include "CAShapeLayer.h"
#include "Clock.h"
#include "DesktopWindow.h"
#include "Dispatch.h"
#include "HeadlessHost.h"
#include "ImageCodec.h"
#include "Keyboard.h"
#include "PrivateXServer.h"
#include "TestSupport.h"
#include "TextCaret.h"
#include "UIActivityIndicatorView.h"
#include "UIAlertView.h"
#include "UIBezierPath.h"
#include "UIButton.h"
#include "UIColor.h"
#include "UIEvent.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UIScrollView.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIViewController.h"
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

namespace {

// A key of the desktop's keyboard pressed, as the window system reports it.
void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

// A screen whose return key moves from the account field to the password field, as the login
// and password screens do, and ends editing in the password field.
class FieldsInTurn : public UITextFieldDelegate {
public:
    FieldsInTurn() { setResponds({UITextFieldDelegateOp::ShouldReturn}); }
    bool textFieldShouldReturn(UITextField& field) override {
        ++returns;
        if (&field == account)
            password->becomeFirstResponder();
        else
            field.resignFirstResponder();
        return true;
    }
    UITextField* account = nullptr;
    UITextField* password = nullptr;
    int returns = 0;
};

}  // namespace

// At a desk: return (or the keypad's Enter) starts a new line in a text view and does what the
// screen makes it do in a one-line field; Tab goes on to the screen's next field that can be
// typed into, in reading order, from a one-line field or a text view, never does what return
// does, and stays where it is after the last field.
TEST_F(DesktopWindowTest, ReturnStartsALineInATextViewAndTabGoesOnToTheNextField) {
    Keyboard::shared().reset();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(screen);
    window->setBackgroundColor(UIColor::whiteColor());
    auto controller = std::make_shared<UIViewController>();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    UIView& page = *controller->view();
    const auto field = [&](CGFloat y) {
        auto f = std::make_shared<UITextField>(CGRectMake(20, y, 200, 31));
        f->setBorderStyle(UITextBorderStyle::RoundedRect);
        page.addSubview(f);
        return f;
    };
    auto account = field(20);
    auto password = field(60);
    auto notes = std::make_shared<UITextView>(CGRectMake(20, 100, 280, 60));
    page.addSubview(notes);
    // Fields a Tab passes by: one hidden, one disabled, one in a hidden panel, all between the
    // notes and the next field.
    auto hidden = field(170);
    hidden->setHidden(true);
    auto disabled = field(175);
    disabled->setEnabled(false);
    auto panel = std::make_shared<UIView>(CGRectMake(0, 178, 320, 40));
    panel->setHidden(true);
    page.addSubview(panel);
    auto inPanel = std::make_shared<UITextField>(CGRectMake(20, 2, 200, 31));
    panel->addSubview(inPanel);
    // The next field, to the right of one on the same line.
    auto left = field(230);
    left->setFrame(CGRectMake(20, 230, 90, 31));
    auto right = field(230);
    right->setFrame(CGRectMake(130, 230, 90, 31));
    auto remark = std::make_shared<UITextView>(CGRectMake(20, 280, 280, 60));
    page.addSubview(remark);
    // A field of another window is no field of this screen.
    auto other = std::make_shared<UIWindow>(CGRectMake(0, 400, 320, 80));
    auto elsewhere = std::make_shared<UITextField>(CGRectMake(20, 10, 200, 31));
    other->addSubview(elsewhere);
    other->setHidden(false);
    auto turn = std::make_shared<FieldsInTurn>();
    turn->account = account.get();
    turn->password = password.get();
    account->setDelegate(turn);
    password->setDelegate(turn);

    // Return in the account field does what the screen makes it do: on to the password.
    ASSERT_TRUE(account->becomeFirstResponder());
    pushKey(SDLK_RETURN);
    host->pump();
    EXPECT_EQ(turn->returns, 1);
    EXPECT_TRUE(password->isFirstResponder());
    // Tab goes on too, without asking the screen's return: from the account field to the
    // password, and from the password (whose return would end editing) to the notes.
    ASSERT_TRUE(account->becomeFirstResponder());
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_EQ(password->text(), "");
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_EQ(turn->returns, 1);
    EXPECT_TRUE(notes->isFirstResponder());

    // In the notes, return and the keypad's Enter start new lines.
    host->injectText("陈列");
    pushKey(SDLK_RETURN);
    host->injectText("库存");
    pushKey(SDLK_KP_ENTER);
    host->injectText("价格");
    host->pump();
    EXPECT_EQ(notes->text(), "陈列\n库存\n价格");
    // Tab types nothing and goes on to the next field that can be typed into.
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_EQ(notes->text(), "陈列\n库存\n价格");
    EXPECT_TRUE(left->isFirstResponder());
    EXPECT_TRUE(Keyboard::shared().isVisible());
    // On the same line, to the right; then the last text view.
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_TRUE(right->isFirstResponder());
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_TRUE(remark->isFirstResponder());
    // From the last text view, nothing after it: it stays.
    pushKey(SDLK_TAB);
    host->pump();
    EXPECT_TRUE(remark->isFirstResponder());
    EXPECT_EQ(remark->text(), "");
    for (UIView* v : {hidden.get(), disabled.get(), inPanel.get(), elsewhere.get()})
        EXPECT_FALSE(v->isFirstResponder());

    remark->resignFirstResponder();
    other->setHidden(true);
    window->setHidden(true);
    Keyboard::shared().reset();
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

// With Ctrl held the wheel pinches about the pointer, wherever it is (an image's zoom);
// without, a view that does not scroll sees no fingers from it.
TEST_F(DesktopWindowTest, CtrlWithTheMouseWheelPinchesAboutThePointer) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto probe = std::make_shared<PinchProbe>(UIScreen::mainScreen()->bounds());
    probe->setMultipleTouchEnabled(true);
    window->addSubview(probe);
    window->makeKeyAndVisible();
    host->injectWheel({100, 200}, 1);
    host->pump();
    EXPECT_EQ(probe->most, 0u);
    host->injectWheel({100, 200}, 1, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_EQ(probe->most, 2u);
    EXPECT_NEAR(probe->last / probe->first, 1.25, 0.02);
    EXPECT_NEAR(probe->middle.x, 100, 0.5);
    EXPECT_NEAR(probe->middle.y, 200, 0.5);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
    probe->first = -1;
    host->injectWheel({100, 200}, -1, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_NEAR(probe->last / probe->first, 0.8, 0.02);
    // The Ctrl key was let go: the next turn is no pinch.
    probe->most = 0;
    host->injectWheel({100, 200}, 1);
    host->pump();
    EXPECT_EQ(probe->most, 0u);
}

namespace {

// A picture's zoom surface: a scroll view whose delegate zooms the image view in it and
// records the zoom's calls.
class PictureZoom : public UIScrollViewDelegate {
public:
    PictureZoom() {
        setResponds({UIScrollViewDelegateOp::ViewForZooming,
                     UIScrollViewDelegateOp::WillBeginZooming,
                     UIScrollViewDelegateOp::DidEndZooming});
    }
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return image; }
    void scrollViewWillBeginZooming(UIScrollView&, UIView*) override { ++begun; }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, double) override { ++ended; }
    UIView* image = nullptr;
    int begun = 0;
    int ended = 0;
};

}  // namespace

// With Ctrl held the wheel over a zoomable picture zooms the picture itself about the pointer,
// a quarter a notch in and a fifth out, within its zoom limits, as a pinch does; two fingers
// would not zoom it, as no recogniser of the picture reads them.
TEST_F(DesktopWindowTest, CtrlWithTheMouseWheelZoomsAnImageAboutThePointer) {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    auto window = std::make_shared<UIWindow>(screen);
    auto scroll = std::make_shared<UIScrollView>(screen);
    auto image = std::make_shared<UIImageView>(screen);
    image->setBackgroundColor(UIColor::redColor());
    scroll->addSubview(image);
    scroll->setContentSize(screen.size);
    scroll->setMaximumZoomScale(2);
    auto zoom = std::make_shared<PictureZoom>();
    zoom->image = image.get();
    scroll->setDelegate(zoom);
    window->addSubview(scroll);
    window->makeKeyAndVisible();
    const CGPoint pointer{100, 200};
    const CGPoint spot = image->convertPointFromView(pointer, nullptr);

    host->injectWheel(pointer, 1, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.25);
    EXPECT_EQ(zoom->begun, 1);
    EXPECT_EQ(zoom->ended, 1);
    const CGPoint shown = image->convertPointToView(spot, nullptr);
    EXPECT_NEAR(shown.x, pointer.x, 0.5);
    EXPECT_NEAR(shown.y, pointer.y, 0.5);
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
    // Up to the limit and no further; back down to the smallest zoom.
    for (int i = 0; i < 5; ++i) host->injectWheel(pointer, 1, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    host->injectWheel(pointer, -1, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.6);
    host->injectWheel(pointer, -10, DesktopWindow::Modifier::Ctrl);
    host->pump();
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1);
    EXPECT_EQ(scroll->contentOffset(), CGPointZero);
    window->setHidden(true);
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
    // A picture and a pattern of the application's own.
    auto bitmap = CGContext::createBitmap({4, 4}, true, 1);
    bitmap->setFillColor(CGColor{1, 1, 0, 1});
    bitmap->fillRect(CGRectMake(0, 0, 4, 4));
    const CGImageRef picture = bitmap->makeImage();
    const auto tile = UIImage::imageWithCGImage(picture, 2);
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
        {"a layer's contents", [&] { layer->setContents(picture); }},
        {"a pattern background",
         [&] { label->setBackgroundColor(UIColor::colorWithPatternImage(tile)); }},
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
    // The same values set again change nothing on the screen, whichever way they are set.
    auto same = [](CALayer& l, const char* keyPath) {
        return [&l, keyPath] {
            EXPECT_TRUE(l.setValueForKeyPath(keyPath, l.valueForKeyPath(keyPath)));
        };
    };
    shape->setLineWidth(2);
    shape->setStrokeEnd(0.5);
    layer->setShadowPath(UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 10, 10))->cgPath());
    settle(*host);
    const Row unchangedRows[] = {
        {"a view's colour", [&] { screen.button->setBackgroundColor(UIColor::greenColor()); }},
        {"a pattern made anew from the same image",
         [&] { label->setBackgroundColor(UIColor::colorWithPatternImage(tile)); }},
        {"a layer's colour",
         [&] {
             layer->setBackgroundColor(CGColor{1, 0, 1, 1});
         }},
        {"a layer's contents", [&] { layer->setContents(picture); }},
        {"a layer's shadow", [&] { layer->setShadowOpacity(0.5); }},
        {"contents by key", same(*layer, "contents")},
        {"shadow opacity by key", same(*layer, "shadowOpacity")},
        {"shadow radius by key", same(*layer, "shadowRadius")},
        {"shadow offset by key", same(*layer, "shadowOffset")},
        {"shadow offset width by key", same(*layer, "shadowOffset.width")},
        {"shadow colour by key", same(*layer, "shadowColor")},
        {"shadow path by key", same(*layer, "shadowPath")},
        {"z position by key", same(*layer, "zPosition")},
        {"a shape's stroke",
         [&] {
             shape->setStrokeColor(CGColor{1, 0, 0, 1});
         }},
        {"a shape's path",
         [&] {
             shape->setPath(UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 20, 20))->cgPath());
         }},
        {"a shape's line width", [&] { shape->setLineWidth(2); }},
        {"a shape's stroke start", [&] { shape->setStrokeStart(0); }},
        {"a shape's stroke end", [&] { shape->setStrokeEnd(0.5); }},
        {"a shape's path by key", same(*shape, "path")},
        {"a shape's stroke colour by key", same(*shape, "strokeColor")},
        {"a shape's fill colour by key", same(*shape, "fillColor")},
        {"a shape's line width by key", same(*shape, "lineWidth")},
        {"a shape's stroke start by key", same(*shape, "strokeStart")},
        {"a shape's stroke end by key", same(*shape, "strokeEnd")},
        {"a shape's miter limit by key", same(*shape, "miterLimit")},
        {"a shape's dash phase by key", same(*shape, "lineDashPhase")},
    };
    for (const Row& row : unchangedRows) {
        SCOPED_TRACE(row.change);
        const int before = host->framesDrawn();
        row.make();
        for (int i = 0; i < 3; ++i) host->pump();
        EXPECT_EQ(host->framesDrawn(), before);
    }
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

// The pointer moved with or without the left button held, in window pixels.
void pushMotion(int x, int y, bool held) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    SDL_PushEvent(&e);
}

// Writes down the calls a list's delegate hears, runs of didScroll as one.
class ScrollCalls : public UIScrollViewDelegate {
public:
    ScrollCalls() {
        setResponds({UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillBeginDragging,
                     UIScrollViewDelegateOp::WillEndDragging,
                     UIScrollViewDelegateOp::DidEndDragging,
                     UIScrollViewDelegateOp::WillBeginDecelerating,
                     UIScrollViewDelegateOp::DidEndDecelerating});
    }
    void scrollViewDidScroll(UIScrollView&) override {
        if (calls.empty() || calls.back() != "didScroll") calls.push_back("didScroll");
    }
    void scrollViewWillBeginDragging(UIScrollView&) override {
        calls.push_back("willBeginDragging");
    }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint, CGPoint&) override {
        calls.push_back("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging(1)" : "didEndDragging(0)");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override {
        calls.push_back("willBeginDecelerating");
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override {
        calls.push_back("didEndDecelerating");
    }
    std::vector<std::string> calls;
};

// A screen of one long list (the left 200 points, 40 rows of 50) and a strip of pictures
// wider than the screen above it.
struct ListScreen {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> list;
    std::shared_ptr<UIScrollView> strip;
    std::shared_ptr<ScrollCalls> calls = std::make_shared<ScrollCalls>();

    ListScreen() {
        const CGRect screen = UIScreen::mainScreen()->bounds();
        window = std::make_shared<UIWindow>(screen);
        window->setBackgroundColor(UIColor::whiteColor());
        list = std::make_shared<UIScrollView>(CGRectMake(0, 100, 200, screen.size.height - 100));
        list->setContentSize({200, 2000});
        for (int row = 0; row < 40; ++row) {
            auto cell = std::make_shared<UILabel>(CGRectMake(0, row * 50, 200, 50));
            cell->setText("门店 " + std::to_string(row + 1));
            cell->setBackgroundColor(row % 2 ? UIColor::whiteColor() : UIColor::lightGrayColor());
            list->addSubview(cell);
        }
        list->setDelegate(calls);
        window->addSubview(list);
        strip = std::make_shared<UIScrollView>(CGRectMake(0, 0, screen.size.width, 100));
        strip->setContentSize({screen.size.width * 3, 100});
        window->addSubview(strip);
        window->makeKeyAndVisible();
    }
    ~ListScreen() {
        HeadlessHost::cancelAllTouches();
        window->setHidden(true);
    }
};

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

// The wheel over a list scrolls it a notch at a time (a fraction for a precise wheel), within
// its ends, and leaves it at rest; Shift turns it across the strip.
TEST_F(DesktopWindowTest, TheMouseWheelScrollsTheListUnderThePointer) {
    ListScreen screen;
    settle(*host);
    const CGPoint overList{100, 300};
    struct Turn {
        const char* what;
        CGPoint at;
        double up;
        DesktopWindow::Modifier modifier;
        CGPoint list, strip;
    } turns[] = {
        {"a notch down", overList, -1, DesktopWindow::Modifier::Unmodified, {0, 48}, {0, 0}},
        {"two more", overList, -2, DesktopWindow::Modifier::Unmodified, {0, 144}, {0, 0}},
        {"half a notch up", overList, 0.5, DesktopWindow::Modifier::Unmodified, {0, 120}, {0, 0}},
        {"far up: the top", overList, 10, DesktopWindow::Modifier::Unmodified, {0, 0}, {0, 0}},
        {"Shift over the strip", {100, 50}, -1, DesktopWindow::Modifier::Shift, {0, 0}, {48, 0}},
        {"down over the strip: no list there",
         {100, 50},
         -1,
         DesktopWindow::Modifier::Unmodified,
         {0, 0},
         {48, 0}},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.what);
        host->injectWheel(t.at, t.up, t.modifier);
        host->pump();
        EXPECT_EQ(screen.list->contentOffset(), t.list);
        EXPECT_EQ(screen.strip->contentOffset(), t.strip);
        EXPECT_FALSE(screen.list->isDragging() || screen.list->isDecelerating());
    }
    EXPECT_EQ(screen.calls->calls.back(), "didEndDragging(0)");
    // The far end, and no further.
    const double end = screen.list->maximumContentOffset().y;
    host->injectWheel(overList, -100);
    host->pump();
    EXPECT_EQ(screen.list->contentOffset().y, end);
    screen.calls->calls.clear();
    host->injectWheel(overList, -1);
    host->pump();
    EXPECT_EQ(screen.list->contentOffset().y, end);
    EXPECT_TRUE(screen.calls->calls.empty());
    // What the window shows moved with the list: its last row at the bottom.
    settle(*host);
    const CGRect last = screen.list->subviews().back()->frame();
    EXPECT_EQ(CGRectGetMaxY(last) - end + 100, UIScreen::mainScreen()->bounds().size.height);
    EXPECT_EQ(shownAt(screenshot(), {100, CGRectGetMaxY(last) - end + 100 - 25}),
              (RGBA8{255, 255, 255, 255}));
    EXPECT_NE(shownAt(screenshot(), {100, CGRectGetMaxY(last) - end + 100 - 75}),
              (RGBA8{255, 255, 255, 255}));
}

// A quick drag of the list through the window carries it on after the release; a slow one,
// or one held still before the release, stops where the pointer left it. On a desktop the
// release comes a few milliseconds after the last motion, at the same point.
TEST_F(DesktopWindowTest, AQuickDragOfAListGlidesOnAfterTheRelease) {
    ManualClockScope clock;
    ListScreen screen;
    settle(*host);
    struct Case {
        const char* what;
        int steps;
        double seconds;  // for 300 points
        double hold;
        bool glides;
    } cases[] = {
        {"quick", 5, 0.1, 0.008, true},
        {"slow", 20, 2, 0.008, false},
        {"held still before the release", 5, 0.1, 0.2, false},
    };
    const int x = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screen.list->setContentOffset({0, 0});
        screen.calls->calls.clear();
        pushButton(SDL_MOUSEBUTTONDOWN, x, 900);
        host->pump();
        for (int i = 1; i <= c.steps; ++i) {
            Clock::advance(c.seconds / c.steps);
            pushMotion(x, 900 - 600 * i / c.steps, true);
            host->pump();
        }
        Clock::advance(c.hold);
        pushButton(SDL_MOUSEBUTTONUP, x, 300);
        host->pump();
        EXPECT_EQ(screen.list->contentOffset().y, 300);
        EXPECT_EQ(screen.list->isDecelerating(), c.glides);
        AnimationEngine::advance(3);
        host->pump();
        EXPECT_FALSE(screen.list->isDecelerating());
        if (c.glides) {
            EXPECT_GT(screen.list->contentOffset().y, 600);
            EXPECT_EQ(screen.calls->calls.back(), "didEndDecelerating");
        } else {
            EXPECT_EQ(screen.list->contentOffset().y, 300);
            EXPECT_EQ(screen.calls->calls.back(), "didEndDragging(0)");
        }
    }
}

// A click on a list that glides after a quick drag stops it where it is, at once.
TEST_F(DesktopWindowTest, AClickOnAGlidingListStopsIt) {
    ManualClockScope clock;
    ListScreen screen;
    settle(*host);
    const int x = 200;
    pushButton(SDL_MOUSEBUTTONDOWN, x, 900);
    host->pump();
    for (int i = 1; i <= 5; ++i) {
        Clock::advance(0.02);
        pushMotion(x, 900 - 120 * i, true);
        host->pump();
    }
    pushButton(SDL_MOUSEBUTTONUP, x, 300);
    host->pump();
    ASSERT_TRUE(screen.list->isDecelerating());
    AnimationEngine::advance(0.2);
    host->pump();
    const double caught = screen.list->contentOffset().y;
    EXPECT_GT(caught, 300);
    pushButton(SDL_MOUSEBUTTONDOWN, x, 600);
    host->pump();
    EXPECT_FALSE(screen.list->isDecelerating());
    EXPECT_EQ(screen.calls->calls.back(), "didEndDecelerating");
    Clock::advance(0.05);
    pushButton(SDL_MOUSEBUTTONUP, x, 600);
    host->pump();
    AnimationEngine::advance(3);
    host->pump();
    EXPECT_EQ(screen.list->contentOffset().y, caught);
}

// The pointer moving over the window with no button held changes nothing on the screen: no
// frame is drawn for it. Held, it drags, and what that moves is drawn.
TEST_F(DesktopWindowTest, HoveringDrawsNoFrame) {
    ListScreen screen;
    settle(*host);
    const int settled = host->framesDrawn();
    for (int i = 0; i < 30; ++i) {
        pushMotion(100 + 7 * i, 600 + 3 * i, false);
        host->pump();
    }
    EXPECT_EQ(host->framesDrawn(), settled);
    EXPECT_EQ(screen.list->contentOffset().y, 0);
    pushButton(SDL_MOUSEBUTTONDOWN, 200, 800);
    pushMotion(200, 700, true);
    host->pump();
    EXPECT_GT(host->framesDrawn(), settled);
    EXPECT_EQ(screen.list->contentOffset().y, 50);
    pushButton(SDL_MOUSEBUTTONUP, 200, 700);
    host->pump();
}

// A view changed on another thread while the main thread waits: the wait ends (else it would
// last until the test's time-out) and the next pump draws the change.
TEST_F(DesktopWindowTest, AChangeMadeOnAnotherThreadEndsTheWait) {
    ButtonScreen screen;
    settle(*host);
    // Wakes that are already spent end a short wait each.
    host->waitForWork(0.001);
    host->waitForWork(0.001);
    const int before = host->framesDrawn();
    std::atomic<bool> changed{false};
    DispatchQueue::global()->after(0.05, [&] {
        screen.button->setAlpha(0.5);
        changed = true;
    });
    // The main thread touches no view until the worker is done with it.
    while (!changed) host->waitForWork();
    host->pump();
    EXPECT_EQ(host->framesDrawn(), before + 1);
    const RGBA8 faded = shownAt(screenshot(), {80, 122});
    EXPECT_NEAR(faded.green, 128, 2);
    EXPECT_EQ(faded.red, 255);
}

namespace {

// A turn that repeats for ever, as a refresh header's spinner.
std::shared_ptr<CABasicAnimation> endlessSpin() {
    auto spin = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setFromValue(0.0);
    spin->setToValue(2 * std::numbers::pi);
    spin->setDuration(1);
    spin->setRepeatCount(FLT_MAX);
    return spin;
}

// The frames drawn over a number of pumps, a tenth of a second of the manual clock apart.
int framesOver(DesktopWindow& host, int pumps) {
    const int before = host.framesDrawn();
    for (int i = 0; i < pumps; ++i) {
        AnimationEngine::advance(0.1);
        host.pump();
    }
    return host.framesDrawn() - before;
}

}  // namespace

TEST_F(DesktopWindowTest, AnAnimationThatCannotBeSeenDrawsNoFrame) {
    ManualClockScope clock;
    ButtonScreen screen;
    auto holder = std::make_shared<UIView>(CGRectMake(0, 180, 320, 100));
    auto box = std::make_shared<UIView>(CGRectMake(20, 20, 40, 40));
    box->setBackgroundColor(UIColor::blueColor());
    holder->addSubview(box);
    screen.window->addSubview(holder);
    auto cover = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    cover->setBackgroundColor(UIColor::whiteColor());
    box->layer()->addAnimation(endlessSpin(), "spin");
    EXPECT_EQ(framesOver(*host, 5), 5);

    struct Row {
        const char* hiddenBy;
        std::function<void()> hide;
        std::function<void()> show;
    };
    const Row rows[] = {
        {"the view hidden", [&] { box->setHidden(true); }, [&] { box->setHidden(false); }},
        {"a view above it hidden", [&] { holder->setHidden(true); },
         [&] { holder->setHidden(false); }},
        {"a view above it fully transparent", [&] { holder->setAlpha(0); },
         [&] { holder->setAlpha(1); }},
        {"its view taken out of the window", [&] { holder->removeFromSuperview(); },
         [&] { screen.window->addSubview(holder); }},
        {"its window hidden", [&] { screen.window->setHidden(true); },
         [&] { screen.window->setHidden(false); }},
        {"an opaque window over the whole screen", [&] { cover->setHidden(false); },
         [&] { cover->setHidden(true); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hiddenBy);
        row.hide();
        host->pump();  // the change itself
        EXPECT_EQ(framesOver(*host, 10), 0);
        // Still turning on the clock; shown again, it draws again.
        EXPECT_TRUE(box->layer()->animationForKey("spin"));
        row.show();
        EXPECT_EQ(framesOver(*host, 3), 3);
    }

    // Whatever may let it show keeps it drawing.
    auto mask = CALayer::layer();
    mask->setFrame(CGRectMake(0, 0, 40, 40));
    mask->setBackgroundColor(CGColor{0, 0, 0, 1});
    struct Shown {
        const char* seenThrough;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Shown shown[] = {
        {"a translucent window over the screen",
         [&] {
             cover->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
             cover->setHidden(false);
         },
         [&] {
             cover->setHidden(true);
             cover->setBackgroundColor(UIColor::whiteColor());
         }},
        {"an opaque window over part of the screen",
         [&] {
             cover->setFrame(CGRectMake(0, 0, 320, 200));
             cover->setHidden(false);
         },
         [&] {
             cover->setHidden(true);
             cover->setFrame(UIScreen::mainScreen()->bounds());
         }},
        {"an opaque window fading in over it",
         [&] {
             cover->setHidden(false);
             cover->setAlpha(0);
             UIView::animateWithDuration(10, [&] { cover->setAlpha(1); });
         },
         [&] {
             AnimationEngine::interrupt(*cover);
             cover->setHidden(true);
         }},
        {"a hidden view that an animation shows",
         [&] {
             holder->setHidden(true);
             auto blink = CABasicAnimation::animationWithKeyPath("hidden");
             blink->setFromValue(0.0);
             blink->setToValue(0.0);
             blink->setDuration(10);
             holder->layer()->addAnimation(blink, "blink");
         },
         [&] {
             holder->layer()->removeAnimationForKey("blink");
             holder->setHidden(false);
         }},
        {"the mask of a shown layer",
         [&] {
             box->layer()->removeAnimationForKey("spin");
             box->layer()->setMask(mask);
             mask->addAnimation(endlessSpin(), "spin");
         },
         [&] {
             mask->removeAnimationForKey("spin");
             box->layer()->setMask(nullptr);
             box->layer()->addAnimation(endlessSpin(), "spin");
         }},
    };
    for (const Shown& row : shown) {
        SCOPED_TRACE(row.seenThrough);
        row.make();
        host->pump();
        EXPECT_EQ(framesOver(*host, 3), 3);
        row.undo();
        EXPECT_EQ(framesOver(*host, 3), 3);
    }
    box->layer()->removeAllAnimations();
    settle(*host);
    EXPECT_EQ(framesOver(*host, 10), 0);
}

TEST_F(DesktopWindowTest, AnAnimationThatIsNotDrawnStillEndsOnTime) {
    ManualClockScope clock;
    ButtonScreen screen;
    screen.button->setHidden(true);
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(0.5);
    std::vector<bool> stops;
    fade->setStopHandler([&](bool finished) { stops.push_back(finished); });
    screen.button->layer()->addAnimation(fade, "fade");
    host->pump();
    EXPECT_EQ(framesOver(*host, 4), 0);
    EXPECT_TRUE(stops.empty());
    AnimationEngine::advance(0.15);
    EXPECT_EQ(stops, std::vector<bool>{true});
    EXPECT_EQ(AnimationEngine::runningCount(), 0u);
}

TEST_F(DesktopWindowTest, AnAnimationDrawsNothingInItsDelayAndDrawsOnceItStarts) {
    ManualClockScope clock;
    ButtonScreen screen;
    auto spin = endlessSpin();
    spin->setBeginTime(CACurrentMediaTime() + 1);
    screen.button->layer()->addAnimation(spin, "spin");
    host->pump();  // the animation added
    EXPECT_EQ(framesOver(*host, 9), 0);
    EXPECT_EQ(framesOver(*host, 3), 3);
    screen.button->layer()->removeAllAnimations();
}

// On the real clock: the wait lasts through the delay (else the loop below would draw every
// frame) and ends when the delay does (else it would last until the test's time-out).
TEST_F(DesktopWindowTest, AWaitLastsThroughAnAnimationsDelayAndEndsWithIt) {
    ButtonScreen screen;
    settle(*host);
    auto spin = endlessSpin();
    const double start = CACurrentMediaTime() + 0.2;
    spin->setBeginTime(start);
    screen.button->layer()->addAnimation(spin, "spin");
    host->pump();  // the animation added
    const int before = host->framesDrawn();
    for (;;) {
        host->waitForWork();
        host->pump();
        // The pump that starts it draws its first frame.
        if (AnimationEngine::showingCount() > 0) break;
        EXPECT_EQ(host->framesDrawn(), before);
    }
    EXPECT_GE(CACurrentMediaTime(), start);
    EXPECT_EQ(host->framesDrawn(), before + 1);
    screen.button->layer()->removeAllAnimations();
}

// While a field is edited the wait comes back often enough for an input method's text (which
// the window reads only when it pumps its events); at rest it lasts until there is work.
TEST_F(DesktopWindowTest, TheWaitIsShortOnlyWhileAFieldIsEdited) {
    Keyboard::shared().reset();
    ButtonScreen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 31));
    screen.window->addSubview(field);
    EXPECT_EQ(DesktopWindow::longestWaitNow(), DesktopWindow::kLongestWait);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(DesktopWindow::longestWaitNow(), DesktopWindow::kTextInputWait);
    // The keyboard has come up; nothing else wakes the wait (else it would last until the
    // test's time-out).
    while (AnimationEngine::runningCount() > 0) {
        host->waitForWork();
        host->pump();
    }
    settle(*host);
    host->waitForWork(0.001);
    host->waitForWork(0.001);
    host->waitForWork();
    field->resignFirstResponder();
    EXPECT_EQ(DesktopWindow::longestWaitNow(), DesktopWindow::kLongestWait);
    Keyboard::shared().reset();
}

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

// A focused field's caret blinks on the screen, a frame each half second that draws anew only
// the caret's box and shows what a whole frame shows; resigned, the field draws no frame while
// time passes.
TEST_F(DesktopWindowTest, ABlinkingCaretDrawsOnlyItsBox) {
    ManualClockScope clock;
    Keyboard::shared().reset();
    ButtonScreen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 200, 200, 31));
    field->setTextColor(UIColor::blueColor());
    field->setText("客户");
    screen.window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    AnimationEngine::completeAll();
    settle(*host);
    const CGRect caret = field->convertRectToView(field->caret()->frame(), screen.window.get());
    // In the window's pixels, with one to spare for rounding on each side.
    const CGRect caretPixels = CGRectInset(CGRectMake(caret.origin.x * 2, caret.origin.y * 2,
                                                      caret.size.width * 2, caret.size.height * 2),
                                           -2, -2);
    const CGRect whole = CGRectMake(0, 0, host->pixelWidth(), host->pixelHeight());
    auto previous = pixelsOf(screenshot());
    const CGPoint middle{CGRectGetMidX(caret), CGRectGetMidY(caret)};
    EXPECT_EQ(shownAt(screenshot(), middle), (RGBA8{0, 0, 255, 255}));
    for (int blink = 1; blink <= 4; ++blink) {
        SCOPED_TRACE(blink);
        const int frames = host->framesDrawn();
        Clock::advance(0.5);
        host->pump();
        EXPECT_EQ(host->framesDrawn(), frames + 1);
        const CGRect drawn = host->lastFrameBox();
        EXPECT_FALSE(CGRectIsEmpty(drawn));
        EXPECT_TRUE(CGRectContainsRect(caretPixels, drawn))
            << drawn.origin.x << "," << drawn.origin.y << " " << drawn.size.width << "x"
            << drawn.size.height;
        CGImageRef shot = screenshot();
        auto pixels = pixelsOf(shot);
        EXPECT_NE(pixels, previous);
        EXPECT_EQ(shownAt(shot, middle) == (RGBA8{0, 0, 255, 255}), blink % 2 == 0);
        for (int y = 0; y < host->pixelHeight(); ++y)
            for (int x = 0; x < host->pixelWidth(); ++x) {
                const size_t i = size_t(y) * size_t(host->pixelWidth()) + size_t(x);
                if (pixels[i] == previous[i]) continue;
                EXPECT_TRUE(CGRectContainsPoint(drawn, CGPointMake(x, y))) << x << "," << y;
            }
        // A key that changes nothing draws the whole screen anew: the same picture.
        host->injectKey(DesktopWindow::Key::Escape);
        host->pump();
        EXPECT_EQ(host->framesDrawn(), frames + 2);
        EXPECT_EQ(host->lastFrameBox(), whole);
        EXPECT_TRUE(pixelsOf(screenshot()) == pixels);
        previous = std::move(pixels);
    }

    field->resignFirstResponder();
    AnimationEngine::completeAll();
    settle(*host);
    const int resigned = host->framesDrawn();
    for (int i = 0; i < 10; ++i) {
        Clock::advance(0.25);
        host->pump();
    }
    EXPECT_EQ(host->framesDrawn(), resigned);
    Keyboard::shared().reset();
}

// A lit caret leaves the screen at once when its window stops being the one typed into:
// another window made key (the window draws just the caret's box for it), or an alert over it.
// It comes back at once, in its phase, when its window is key again or the alert goes.
TEST_F(DesktopWindowTest, ALitCaretLeavesTheScreenAtOnceWhenAnotherWindowIsKeyOrAnAlertShows) {
    ManualClockScope clock;
    Keyboard::shared().reset();
    ButtonScreen screen;
    auto field = std::make_shared<UITextField>(CGRectMake(20, 40, 200, 31));
    field->setTextColor(UIColor::blueColor());
    field->setText("客户");
    screen.window->addSubview(field);
    // A small window of its own at the foot of the screen, shown but not key.
    auto other = std::make_shared<UIWindow>(CGRectMake(0, 420, 320, 60));
    other->setBackgroundColor(UIColor::greenColor());
    other->setHidden(false);
    ASSERT_TRUE(field->becomeFirstResponder());
    AnimationEngine::completeAll();
    settle(*host);
    const CGRect caret = field->convertRectToView(field->caret()->frame(), screen.window.get());
    const CGRect caretPixels = CGRectInset(CGRectMake(caret.origin.x * 2, caret.origin.y * 2,
                                                      caret.size.width * 2, caret.size.height * 2),
                                           -2, -2);
    const CGPoint middle{CGRectGetMidX(caret), CGRectGetMidY(caret)};
    // What the screen shows just right of the caret: the same as where it stands once dark.
    const CGPoint beside{CGRectGetMaxX(caret) + 3, middle.y};
    ASSERT_EQ(shownAt(screenshot(), middle), (RGBA8{0, 0, 255, 255}));

    std::shared_ptr<UIAlertView> alert;
    struct Case {
        const char* name;
        std::function<void()> cover;
        std::function<void()> uncover;
        bool onlyTheCaretsBox;
    } cases[] = {
        {"another window key", [&] { other->makeKeyWindow(); },
         [&] { screen.window->makeKeyWindow(); }, true},
        {"an alert",
         [&] {
             alert = std::make_shared<UIAlertView>("", "上传失败！",
                                                   std::weak_ptr<UIAlertViewDelegate>(), "确定",
                                                   std::vector<std::string>{});
             alert->show();
         },
         [&] { alert->dismissWithClickedButtonIndex(0, false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lit by a keystroke.
        host->injectText("1");
        host->injectKey(DesktopWindow::Key::Backspace);
        settle(*host);
        ASSERT_EQ(shownAt(screenshot(), middle), (RGBA8{0, 0, 255, 255}));
        const int frames = host->framesDrawn();
        c.cover();
        host->pump();
        EXPECT_EQ(host->framesDrawn(), frames + 1);
        if (c.onlyTheCaretsBox) {
            EXPECT_TRUE(CGRectContainsRect(caretPixels, host->lastFrameBox()));
        }
        CGImageRef shot = screenshot();
        EXPECT_EQ(shownAt(shot, middle), shownAt(shot, beside));
        // Through its blinks.
        for (int blink = 0; blink < 2; ++blink) {
            Clock::advance(0.5);
            host->pump();
            shot = screenshot();
            EXPECT_EQ(shownAt(shot, middle), shownAt(shot, beside));
        }
        // A blink and a quarter after the keystroke the phase is on.
        Clock::advance(0.25);
        c.uncover();
        AnimationEngine::completeAll();
        settle(*host);
        EXPECT_EQ(shownAt(screenshot(), middle), (RGBA8{0, 0, 255, 255}));
    }
    field->resignFirstResponder();
    AnimationEngine::completeAll();
    UIAlertView::resetRecord();
    Keyboard::shared().reset();
}
