/*
 * Tests the gesture recognisers. Scripts of Steps are played through HeadlessHost and the clock
 * against a logging view in the fixture's window. Each table case checks the states the
 * recogniser's action saw, the touch calls the view still got, and that the recogniser is back in
 * Possible afterwards. Further tests cover cancelsTouchesInView, recognisers on ancestor views,
 * the delegate's gates, one recogniser beginning while others fail, a custom recogniser, pan
 * translation and velocity, moving a recogniser between views, and tearing down views and windows
 * while a touch is live.
 */
#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "UIGestureRecognizer.h"

namespace {

const char* stateName(UIGestureRecognizerState s) {
    switch (s) {
        case UIGestureRecognizerState::Possible:
            return "possible";
        case UIGestureRecognizerState::Began:
            return "began";
        case UIGestureRecognizerState::Changed:
            return "changed";
        case UIGestureRecognizerState::Ended:
            return "ended";
        case UIGestureRecognizerState::Cancelled:
            return "cancelled";
        case UIGestureRecognizerState::Failed:
            return "failed";
    }
    return "?";
}

// One step of a person's gesture.
struct Step {
    // Aggregate initialisation fills the fields in declaration order (kind, point, seconds,
    // finger), which the helpers below rely on.
    enum Kind { Down, Move, Up, UpBoth, Cancel, Wait } kind;
    CGPoint point{0, 0};
    double seconds = 0;
    int finger = 0;
};
Step down(double x, double y, int finger = 0) {
    return {Step::Down, {x, y}, 0, finger};
}
Step move(double x, double y, int finger = 0) {
    return {Step::Move, {x, y}, 0, finger};
}
Step up(int finger = 0) {
    return {Step::Up, {0, 0}, 0, finger};
}
Step upBoth() {
    // Ends fingers 0 and 1 in one event, so a two-finger tap lifts both at once.
    return {Step::UpBoth};
}
Step cancel() {
    // Cancels finger 0, the only finger the cancel cases use.
    return {Step::Cancel};
}
Step wait(double seconds) {
    return {Step::Wait, {0, 0}, seconds};
}

void play(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
        switch (s.kind) {
            case Step::Down:
                HeadlessHost::touchDown(s.point, s.finger);
                break;
            case Step::Move:
                HeadlessHost::touchMove(s.point, s.finger);
                break;
            case Step::Up:
                HeadlessHost::touchUp(s.finger);
                break;
            case Step::UpBoth:
                // A single inject holds both ends, unlike two touchUp calls.
                HeadlessHost::inject({{0, UITouchPhase::Ended, {}}, {1, UITouchPhase::Ended, {}}});
                break;
            case Step::Cancel:
                HeadlessHost::touchCancel(s.finger);
                break;
            case Step::Wait:
                // Only time passes and no touch is sent. The long-press cases depend on this step
                // to cross their hold time.
                Clock::advance(s.seconds);
                break;
        }
    }
}

enum class Kind { Tap, DoubleTap, TwoFingerTap, LongPress, SwipeRight, SwipeLeftOrUp, Pan };

// Swipe recognisers are used with their default direction for SwipeRight. SwipeLeftOrUp sets a
// mask of two directions. The final null is reached only for a value outside the enumeration.
std::shared_ptr<UIGestureRecognizer> make(Kind kind) {
    switch (kind) {
        case Kind::Tap:
            return std::make_shared<UITapGestureRecognizer>();
        case Kind::DoubleTap: {
            auto r = std::make_shared<UITapGestureRecognizer>();
            r->setNumberOfTapsRequired(2);
            return r;
        }
        case Kind::TwoFingerTap: {
            auto r = std::make_shared<UITapGestureRecognizer>();
            r->setNumberOfTouchesRequired(2);
            return r;
        }
        case Kind::LongPress:
            return std::make_shared<UILongPressGestureRecognizer>();
        case Kind::SwipeRight:
            return std::make_shared<UISwipeGestureRecognizer>();
        case Kind::SwipeLeftOrUp: {
            auto r = std::make_shared<UISwipeGestureRecognizer>();
            r->setDirection(UISwipeGestureRecognizerDirectionLeft |
                            UISwipeGestureRecognizerDirectionUp);
            return r;
        }
        case Kind::Pan:
            return std::make_shared<UIPanGestureRecognizer>();
    }
    return nullptr;
}

struct RecogniserCase {
    const char* name;
    Kind kind;
    std::vector<Step> steps;
    // The states the actions saw, then what the view received.
    EventLog actions;
    EventLog view;
};

TEST_F(EventTest, EachRecogniserKindMovesThroughItsStates) {
    const RecogniserCase cases[] = {
        {"tap",
         Kind::Tap,
         {down(100, 100), wait(0.05), up()},
         {"ended"},
         {"view began", "view cancelled"}},
        {"tap that moves too far fails",
         Kind::Tap,
         {down(100, 100), move(130, 100), up()},
         {},
         {"view began", "view moved", "view ended"}},
        {"double tap",
         Kind::DoubleTap,
         {down(100, 100), up(), wait(0.1), down(102, 101), up()},
         {"ended"},
         {"view began", "view ended", "view began", "view cancelled"}},
        {"double tap too slow fails",
         Kind::DoubleTap,
         {down(100, 100), up(), wait(0.5), down(100, 100), up()},
         {},
         {"view began", "view ended", "view began", "view ended"}},
        {"two-finger tap",
         Kind::TwoFingerTap,
         {down(100, 100, 0), down(120, 100, 1), upBoth()},
         {"ended"},
         {"view began", "view began", "view cancelled x2"}},
        {"one finger is not a two-finger tap",
         Kind::TwoFingerTap,
         {down(100, 100), up()},
         {},
         {"view began", "view ended"}},
        {"long press",
         Kind::LongPress,
         {down(100, 100), wait(0.6), move(105, 100), up()},
         {"began", "changed", "ended"},
         {"view began", "view cancelled"}},
        {"long press lifted early fails",
         Kind::LongPress,
         {down(100, 100), wait(0.3), up()},
         {},
         {"view began", "view ended"}},
        {"long press that wanders fails",
         Kind::LongPress,
         {down(100, 100), move(100, 130), wait(1), up()},
         {},
         {"view began", "view moved", "view ended"}},
        {"long press cancelled",
         Kind::LongPress,
         {down(100, 100), wait(0.6), cancel()},
         {"began", "cancelled"},
         {"view began", "view cancelled"}},
        {"swipe right",
         Kind::SwipeRight,
         {down(50, 100), move(80, 105), move(120, 110), up()},
         {"ended"},
         {"view began", "view moved", "view cancelled"}},
        {"swipe the wrong way fails",
         Kind::SwipeRight,
         {down(150, 100), move(90, 100), up()},
         {},
         {"view began", "view moved", "view ended"}},
        {"swipe too slow fails",
         Kind::SwipeRight,
         {down(50, 100), wait(0.6), move(150, 100), up()},
         {},
         {"view began", "view moved", "view ended"}},
        {"swipe in one of two directions",
         Kind::SwipeLeftOrUp,
         {down(100, 200), move(100, 120), up()},
         {"ended"},
         {"view began", "view cancelled"}},
        {"pan",
         Kind::Pan,
         {down(100, 100), move(104, 100), move(120, 100), move(140, 100), up()},
         {"began", "changed", "ended"},
         {"view began", "view moved", "view cancelled"}},
        {"pan below the threshold fails",
         Kind::Pan,
         {down(100, 100), move(105, 100), up()},
         {},
         {"view began", "view moved", "view ended"}},
        {"pan cancelled",
         Kind::Pan,
         {down(100, 100), move(130, 100), cancel()},
         {"began", "cancelled"},
         {"view began", "view cancelled"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
        auto recognizer = make(c.kind);
        EventLog actions;
        // The fixture pointer serves only as the target's identity. The action records the state
        // at each call.
        recognizer->addTarget(
            this, [&](UIGestureRecognizer& r) { actions.push_back(stateName(r.state())); });
        view->addGestureRecognizer(recognizer);
        play(c.steps);
        // A further second lets any time limit the recogniser may still be waiting on run out
        // before the checks.
        Clock::advance(1);
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(log, c.view);
        EXPECT_EQ(recognizer->state(), UIGestureRecognizerState::Possible) << "reset afterwards";
        // Detaches the view, and its recogniser with it, before the next case.
        view->removeFromSuperview();
    }
}

TEST_F(EventTest, WithoutCancellingTouchesTheViewSeesTheirEnd) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { log.push_back("tap"); });
    // With cancelling off, the view gets its "ended" after the action, instead of "cancelled".
    tap->setCancelsTouchesInView(false);
    view->addGestureRecognizer(tap);
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(log, (EventLog{"view began", "tap", "view ended"}));
}

TEST_F(EventTest, RecognisersOfAncestorsSeeTouchesOfSubviews) {
    auto outer = addLogging(*window, "outer", CGRectMake(0, 0, 300, 300));
    auto inner = addLogging(*outer, "inner", CGRectMake(50, 50, 50, 50));
    auto tap = std::make_shared<UITapGestureRecognizer>(this, [&](UIGestureRecognizer& r) {
        // The touch begins at (60, 70) in the window, which is (10, 20) in inner because inner
        // sits at (50, 50) in outer at the origin. The recogniser belongs to outer but still sees
        // inner's touch.
        const CGPoint p = r.locationInView(inner.get());
        log.push_back("tap at " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) +
                      (r.view() == outer.get() ? " on outer" : ""));
    });
    outer->addGestureRecognizer(tap);
    HeadlessHost::tap(CGPointMake(60, 70));
    EXPECT_EQ(log, (EventLog{"inner began", "tap at 10,20 on outer", "inner cancelled"}));
}

class Gate : public UIGestureRecognizerDelegate {
public:
    Gate() {
        setResponds({UIGestureRecognizerDelegateOp::ShouldReceiveTouch,
                     UIGestureRecognizerDelegateOp::ShouldBegin});
    }
    bool receive = true;
    bool begin = true;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) override {
        return receive;
    }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer&) override { return begin; }
};

TEST_F(EventTest, TheDelegateDecidesWhatTheRecogniserReceivesAndWhetherItBegins) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto gate = std::make_shared<Gate>();
    int taps = 0;
    auto tap =
        std::make_shared<UITapGestureRecognizer>(this, [&](UIGestureRecognizer&) { ++taps; });
    tap->setDelegate(gate);
    view->addGestureRecognizer(tap);
    // When the recogniser receives nothing, the view gets the plain began and ended.
    gate->receive = false;
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(log, (EventLog{"view began", "view ended"}));
    gate->receive = true;
    // The recogniser receives touches, but the delegate's refusal to begin stops the action.
    gate->begin = false;
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(taps, 0);
    gate->begin = true;
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(taps, 1);
    // A disabled recogniser receives nothing.
    tap->setEnabled(false);
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(taps, 1);
}

TEST_F(EventTest, OneRecogniserBeginningFailsTheOthersUnlessSimultaneous) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { log.push_back("tap"); });
    auto press = std::make_shared<UILongPressGestureRecognizer>(this, [&](UIGestureRecognizer& r) {
        log.push_back(std::string("press ") + stateName(r.state()));
    });
    view->addGestureRecognizer(tap);
    view->addGestureRecognizer(press);
    // The quick tap fires the tap recogniser. The 1 s press then begins the long press, and the
    // tap does not fire. The view is cancelled before the press's "ended".
    HeadlessHost::tap(CGPointMake(10, 10));
    HeadlessHost::longPress(CGPointMake(10, 10), 1);
    EXPECT_EQ(log, (EventLog{"view began", "tap", "view cancelled", "view began", "press began",
                             "view cancelled", "press ended"}));
}

// A custom recogniser: recognises two fingers down at once, fails on a single touch that
// ends without moving, so the views still see touchesEnded.
class TwoFingerRecognizer : public UIGestureRecognizer {
public:
    using UIGestureRecognizer::UIGestureRecognizer;
    int resets = 0;
    void touchesBegan(const UITouchSet&, UIEvent* event) override {
        // Recognises as soon as the event holds more than one touch for this recogniser, which
        // ends it in a single step.
        if (event->touchesForGestureRecognizer(this).size() > 1)
            setState(UIGestureRecognizerState::Ended);
    }
    void touchesEnded(const UITouchSet&, UIEvent*) override {
        // A touch that ends while still Possible fails the recogniser, which leaves the touches to
        // the view.
        if (state() == UIGestureRecognizerState::Possible)
            setState(UIGestureRecognizerState::Failed);
    }
    // Calls the base reset first so its state handling still runs, then counts. The count is 1
    // after the single failed tap.
    void reset() override {
        UIGestureRecognizer::reset();
        ++resets;
    }
};

TEST_F(EventTest, ACustomRecogniserThatFailsLeavesTheTouchesToTheViews) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto custom = std::make_shared<TwoFingerRecognizer>(
        this, [&](UIGestureRecognizer&) { log.push_back("two fingers"); });
    view->addGestureRecognizer(custom);
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(log, (EventLog{"view began", "view ended"}));
    EXPECT_EQ(custom->resets, 1);
    log.clear();
    HeadlessHost::inject({{0, UITouchPhase::Began, {10, 10}}, {1, UITouchPhase::Began, {50, 50}}});
    HeadlessHost::inject({{0, UITouchPhase::Ended, {}}, {1, UITouchPhase::Ended, {}}});
    // Recognised while the touches began: the view never hears of them.
    EXPECT_EQ(log, (EventLog{"two fingers"}));
    // After recognising, the recogniser is reset to Possible.
    EXPECT_EQ(custom->state(), UIGestureRecognizerState::Possible);
}

TEST_F(EventTest, PanTranslationAndVelocity) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    std::vector<CGPoint> translations;
    CGPoint velocity{0, 0};
    pan->addTarget(this, [&](UIGestureRecognizer& r) {
        auto& p = static_cast<UIPanGestureRecognizer&>(r);
        translations.push_back(p.translationInView(view.get()));
        velocity = p.velocityInView(view.get());
        // After the first report, resetting to zero makes later translations relative to y 120.
        if (r.state() == UIGestureRecognizerState::Began) p.setTranslation({0, 0}, view.get());
    });
    view->addGestureRecognizer(pan);
    HeadlessHost::touchDown(CGPointMake(100, 100));
    Clock::advance(0.1);
    HeadlessHost::touchMove(CGPointMake(100, 120));
    Clock::advance(0.1);
    HeadlessHost::touchMove(CGPointMake(100, 150));
    HeadlessHost::touchUp();
    ASSERT_EQ(translations.size(), 3u);
    // The move from 100 to 120 begins the pan at (0, 20). After the reset, 150 reads as 30.
    EXPECT_POINT_NEAR(translations[0], 0, 20);
    EXPECT_POINT_NEAR(translations[1], 0, 30);
    // 30 points over the last 0.1 s give 300 points a second.
    EXPECT_NEAR(velocity.y, 300, 1e-6);
}

// The pan's speed at the lift is the motion of the last tenth of a second: a last move that
// only repeats the point reached (as the desktop window sends on a release) keeps a flick's
// speed, and fingers that stood still that long before lifting have none.
TEST_F(EventTest, PanVelocityIsTheMotionOfTheLastTenthOfASecond) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 320, 480));
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    CGPoint velocity{-1, -1};
    pan->addTarget(this, [&](UIGestureRecognizer& r) {
        if (r.state() == UIGestureRecognizerState::Ended)
            velocity = static_cast<UIPanGestureRecognizer&>(r).velocityInView(view.get());
    });
    view->addGestureRecognizer(pan);
    struct Case {
        const char* name;
        std::vector<double> moves;  // y of each move, one every 20 ms, from 400
        double still;               // seconds between the last move and the lift
        bool echo;                  // the last point repeated as a move just before the lift
        // The speeds work out as follows. With the echo, the samples in the last 0.1 s before the
        // lift run from y 340 at 0.02 s to the echo at y 100 at 0.105 s, giving 240 / 0.085. When
        // speeding up, y 375 at 0.10 s to 75 at 0.20 s gives 3000. When held still for 0.15 s, no
        // motion falls in the window, so the speed is 0.
        double speed;               // points per second, upwards
    } cases[] = {
        {"a steady flick", {340, 280, 220, 160, 100}, 0, false, 3000},
        {"a flick whose release repeats the last point",
         {340, 280, 220, 160, 100},
         0.005,
         true,
         240 / 0.085},
        {"speeding up: the recent moves count",
         {395, 390, 385, 380, 375, 315, 255, 195, 135, 75},
         0,
         false,
         3000},
        {"held still 0.15 s before the lift", {340, 280, 220, 160, 100}, 0.15, false, 0},
        {"held still, the release repeated", {340, 280, 220, 160, 100}, 0.15, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sentinel −1 makes a case fail if the Ended action never ran.
        velocity = {-1, -1};
        HeadlessHost::touchDown({100, 400});
        for (double y : c.moves) {
            Clock::advance(0.02);
            HeadlessHost::touchMove({100, y});
        }
        Clock::advance(c.still);
        if (c.echo) HeadlessHost::touchMove({100, c.moves.back()});
        HeadlessHost::touchUp();
        // To a thousandth of a point a second: the clock's times are sums of steps, each
        // rounded to its resolution (a fraction of a nanosecond), which a speed over 0.1 s
        // of thousands of points a second shows in its millionths.
        EXPECT_NEAR(velocity.x, 0, 1e-3);
        EXPECT_NEAR(velocity.y, -c.speed, 1e-3);
    }
}

TEST_F(EventTest, RecognisersMoveBetweenViews) {
    auto a = std::make_shared<UIView>();
    auto b = std::make_shared<UIView>();
    auto tap = std::make_shared<UITapGestureRecognizer>();
    a->addGestureRecognizer(tap);
    // Adding the recogniser to b removes it from a.
    b->addGestureRecognizer(tap);
    EXPECT_TRUE(a->gestureRecognizers().empty());
    EXPECT_EQ(tap->view(), b.get());
    b.reset();
    // Destroying b leaves the recogniser with no view.
    EXPECT_EQ(tap->view(), nullptr);
}

}  // namespace

namespace {

class Together : public UIGestureRecognizerDelegate {
public:
    Together() { setResponds({UIGestureRecognizerDelegateOp::ShouldRecognizeSimultaneously}); }
    bool gestureRecognizerShouldRecognizeSimultaneously(UIGestureRecognizer&,
                                                        UIGestureRecognizer&) override {
        return true;
    }
};

TEST_F(EventTest, RecognisersAllowedTogetherBothRecognise) {
    auto view = addLogging(*window, "view", CGRectMake(0, 0, 300, 300));
    auto together = std::make_shared<Together>();
    auto pan = std::make_shared<UIPanGestureRecognizer>(this, [&](UIGestureRecognizer& r) {
        log.push_back(std::string("pan ") + stateName(r.state()));
    });
    auto swipe = std::make_shared<UISwipeGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { log.push_back("swipe"); });
    view->addGestureRecognizer(pan);
    view->addGestureRecognizer(swipe);
    // With no delegate, the pan takes the touches and the swipe fails.
    HeadlessHost::swipe(CGPointMake(20, 100), CGPointMake(220, 100));
    // Without leave the pan takes the touches first and the swipe fails.
    EXPECT_EQ(std::count(log.begin(), log.end(), "swipe"), 0);
    log.clear();
    swipe->setDelegate(together);
    HeadlessHost::swipe(CGPointMake(20, 100), CGPointMake(220, 100));
    EXPECT_EQ(std::count(log.begin(), log.end(), "swipe"), 1);
    // Allowed together, the swipe fires once and the pan still runs through to "ended".
    EXPECT_EQ(log.back(), "pan ended");
}

TEST_F(EventTest, ActionsMayTearDownTheViewsAndRecognisersOfTheTouch) {
    auto holder = std::make_shared<UIView>(CGRectMake(0, 0, 300, 300));
    window->addSubview(holder);
    std::weak_ptr<UIView> gone;
    {
        auto view = std::make_shared<LoggingView>(log, "view", CGRectMake(0, 0, 300, 300));
        holder->addSubview(view);
        gone = view;
        auto tap = std::make_shared<UITapGestureRecognizer>(this, [&](UIGestureRecognizer& r) {
            log.push_back("tap");
            // The action removes its own recogniser, detaches holder and drops it, all during
            // delivery. The view is then destroyed, and no "cancelled" may follow.
            r.view()->removeGestureRecognizer(&r);
            holder->removeFromSuperview();
            holder.reset();
        });
        view->addGestureRecognizer(tap);
    }
    HeadlessHost::tap(CGPointMake(10, 10));
    // The view went during the action: nothing more reaches it.
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(log, (EventLog{"view began", "tap"}));

    // A window that goes while a finger is down: the finger lifts without an event.
    auto other = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
    other->makeKeyAndVisible();
    // The finger lands in the other window, which is key and covers (10, 10). Destroying that
    // window while the finger is down must still leave no active touch once it lifts.
    HeadlessHost::touchDown(CGPointMake(10, 10));
    other.reset();
    HeadlessHost::touchUp();
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

}  // namespace
