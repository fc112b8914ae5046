#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "PropertyObserver.h"
#include "UIButton.h"
#include "UIEvent.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"
#include "UITouch.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// Writes down every callback it hears, with the offset at the time.
class RecordingScrollDelegate : public UIScrollViewDelegate {
public:
    RecordingScrollDelegate() {
        setResponds({UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillBeginDragging,
                     UIScrollViewDelegateOp::WillEndDragging,
                     UIScrollViewDelegateOp::DidEndDragging,
                     UIScrollViewDelegateOp::WillBeginDecelerating,
                     UIScrollViewDelegateOp::DidEndDecelerating,
                     UIScrollViewDelegateOp::DidEndScrollingAnimation,
                     UIScrollViewDelegateOp::WillBeginZooming, UIScrollViewDelegateOp::DidZoom,
                     UIScrollViewDelegateOp::DidEndZooming});
    }
    void answerZoomView(UIView* view) {
        zoomView = view;
        setResponds({UIScrollViewDelegateOp::ViewForZooming});
    }

    void scrollViewDidScroll(UIScrollView&) override { add("didScroll"); }
    void scrollViewWillBeginDragging(UIScrollView&) override { add("willBeginDragging"); }
    void scrollViewWillEndDragging(UIScrollView&, CGPoint v, CGPoint& target) override {
        velocity = v;
        proposed = target;
        if (rewriteTarget) target = *rewriteTarget;
        add("willEndDragging");
    }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        add(decelerate ? "didEndDragging(1)" : "didEndDragging(0)");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(UIScrollView&) override {
        add("didEndScrollingAnimation");
    }
    UIView* viewForZoomingInScrollView(UIScrollView&) override { return zoomView; }
    void scrollViewWillBeginZooming(UIScrollView&, UIView*) override { add("willBeginZooming"); }
    void scrollViewDidZoom(UIScrollView&) override { add("didZoom"); }
    void scrollViewDidEndZooming(UIScrollView&, UIView*, double scale) override {
        endScale = scale;
        add("didEndZooming");
    }

    // The calls with runs of didScroll collapsed into one entry.
    std::vector<std::string> collapsed() const {
        std::vector<std::string> out;
        for (const auto& c : calls) {
            if (!out.empty() && out.back() == c && c == "didScroll") continue;
            out.push_back(c);
        }
        return out;
    }

    std::vector<std::string> calls;
    std::optional<CGPoint> rewriteTarget;
    CGPoint velocity;
    CGPoint proposed;
    UIView* zoomView = nullptr;
    double endScale = 0;

private:
    void add(std::string call) { calls.push_back(std::move(call)); }
};

class ScrollViewTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 400));
        scroll->setContentSize({320, 1000});
        delegate = std::make_shared<RecordingScrollDelegate>();
        scroll->setDelegate(delegate);
    }
    std::shared_ptr<UIScrollView> scroll;
    std::shared_ptr<RecordingScrollDelegate> delegate;
};

using Calls = std::vector<std::string>;

// How far a glide let go at the speed (points a millisecond) carries the content: its speed
// falls by the normal rate, 0.998, every millisecond, and it stops once it moves less than a
// third of a point in a frame of 1/60 s, 0.02 points a millisecond.
double glideReach(double speed) {
    return (speed - 0.02) / -std::log(0.998);
}

TEST_F(ScrollViewTest, DragWithoutVelocityInsideTheEdgesDoesNotDecelerate) {
    ASSERT_TRUE(scroll->beginDrag());
    EXPECT_TRUE(scroll->isDragging());
    scroll->dragBy({0, 100}, 4);
    scroll->endDrag({0, 0});
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->collapsed(),
              (Calls{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(0)"}));
    EXPECT_EQ(std::count(delegate->calls.begin(), delegate->calls.end(), "didScroll"), 4);
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 100}));
}

TEST_F(ScrollViewTest, FlingDeceleratesOnTheClockToTheWritableTarget) {
    delegate->rewriteTarget = CGPoint{0, 250};
    scroll->drag({0, 50}, {0, 1.0});
    // The proposed target is where the glide from that speed stops, within the edges.
    EXPECT_NEAR(delegate->proposed.y, 50 + glideReach(1), 1e-6);
    EXPECT_EQ(delegate->velocity, (CGPoint{0, 1.0}));
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(delegate->collapsed().back(), "willBeginDecelerating");
    AnimationEngine::advance(0.1);
    EXPECT_GT(scroll->contentOffset().y, 50);
    EXPECT_LT(scroll->contentOffset().y, 250);
    AnimationEngine::advance(3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 250}));
    EXPECT_EQ(delegate->collapsed(),
              (Calls{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(1)",
                     "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, PullPastTheTopBouncesBackAndNoBounceClamps) {
    scroll->setContentInset({10, 0, 0, 0});
    scroll->beginDrag();
    scroll->dragTo({0, -90});
    EXPECT_EQ(scroll->contentOffset().y, -90);
    scroll->endDrag({0, 0});
    EXPECT_TRUE(scroll->isDecelerating());
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, -10);
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");

    scroll->setBounces(false);
    scroll->beginDrag();
    scroll->dragTo({0, -90});
    EXPECT_EQ(scroll->contentOffset().y, -10);
    scroll->dragTo({0, 5000});
    EXPECT_EQ(scroll->contentOffset().y, 600);
    scroll->endDrag({0, 0});
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollViewTest, ShortContentBouncesOnlyWhenAskedTo) {
    scroll->setContentSize({320, 200});
    scroll->beginDrag();
    scroll->dragTo({0, -50});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->endDrag({0, 0});
    scroll->setAlwaysBounceVertical(true);
    scroll->beginDrag();
    scroll->dragTo({0, -50});
    EXPECT_EQ(scroll->contentOffset().y, -50);
    scroll->endDrag({0, 0});
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, PagingLandsOnPageBoundaries) {
    scroll->setPagingEnabled(true);
    struct Case {
        double start, drag, velocity, page;
    };
    for (const Case& c : {Case{0, 150, 0, 0}, Case{0, 250, 0, 400}, Case{0, 30, 0.5, 400},
                          Case{400, -30, -0.5, 0}, Case{400, 30, 5.0, 600}}) {
        scroll->setContentOffset({0, c.start});
        delegate->calls.clear();
        scroll->drag({0, c.drag}, {0, c.velocity});
        AnimationEngine::advance(3);
        EXPECT_EQ(scroll->contentOffset().y, c.page) << c.start << " " << c.drag;
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetRunsOnTheClockAndEndsWithScrollingAnimation) {
    std::vector<CGPoint> observed;
    const int token = scroll->addContentOffsetObserver(
        [&](UIScrollView& s, CGPoint) { observed.push_back(s.contentOffset()); });
    int reported = 0;
    PropertyObserver::observe(this, *scroll, "contentOffset",
                              [&](Object&, const std::string&) { ++reported; });
    scroll->setContentOffset({0, 300}, true);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    AnimationEngine::advance(0.15);
    const double mid = scroll->contentOffset().y;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 300);
    AnimationEngine::advance(0.5);
    EXPECT_EQ(scroll->contentOffset().y, 300);
    EXPECT_EQ(delegate->calls.back(), "didEndScrollingAnimation");
    EXPECT_GT(observed.size(), 3u);
    EXPECT_EQ(reported, static_cast<int>(observed.size()));
    PropertyObserver::removeObserver(this, *scroll);
    EXPECT_EQ(observed.back().y, 300);
    scroll->removeContentOffsetObserver(token);
    scroll->setContentOffset({0, 10});
    EXPECT_EQ(observed.back().y, 300);
    EXPECT_EQ(delegate->calls.back(), "didScroll");
}

TEST_F(ScrollViewTest, DragStopsAnAnimationAndCancelsContentTouches) {
    int cancels = 0;
    scroll->cancelContentTouchesHook = [&](UIScrollView&) { ++cancels; };
    scroll->setContentOffset({0, 300}, true);
    AnimationEngine::advance(0.05);
    scroll->beginDrag();
    const double y = scroll->contentOffset().y;
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, y);
    EXPECT_EQ(cancels, 1);
    scroll->endDrag({0, 0});
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(scroll->beginDrag());
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
    struct Case {
        double start;
        CGRect rect;
        double expected;
    };
    for (const Case& c :
         {Case{0, CGRectMake(0, 100, 10, 10), 0}, Case{0, CGRectMake(0, 500, 10, 20), 120},
          Case{300, CGRectMake(0, 0, 320, 10), 0}, Case{0, CGRectMake(0, 900, 10, 500), 600}}) {
        scroll->setContentOffset({0, c.start});
        scroll->scrollRectToVisible(c.rect, false);
        EXPECT_EQ(scroll->contentOffset().y, c.expected);
    }
}

TEST_F(ScrollViewTest, PinchAndProgrammaticZoomScaleTheViewAndContent) {
    auto image = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
    scroll->addSubview(image);
    scroll->setContentSize({200, 100});
    scroll->setContentInset({5, 6, 7, 8});
    EXPECT_FALSE(scroll->pinch(2));
    delegate->answerZoomView(image.get());
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);
    ASSERT_TRUE(scroll->pinch(4, 2));
    EXPECT_EQ(delegate->calls, (Calls{"willBeginZooming", "didZoom", "didZoom", "didZoom",
                                      "didScroll", "didEndZooming"}));
    EXPECT_EQ(delegate->endScale, 3);
    EXPECT_EQ(scroll->zoomScale(), 3);
    EXPECT_RECT_NEAR(image->frame(), 0, 0, 600, 300);
    EXPECT_EQ(scroll->contentSize(), (CGSize{600, 300}));
    EXPECT_EQ(scroll->contentInset(), (UIEdgeInsets{5, 6, 7, 8}));
    // Content shorter than the bounds rests at the top inset.
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, -5}));

    delegate->calls.clear();
    scroll->setZoomScale(0.1);
    EXPECT_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(delegate->calls, (Calls{"didZoom"}));
    scroll->setZoomScale(2, true);
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_RECT_NEAR(image->frame(), 0, 0, 400, 200);
    EXPECT_EQ(delegate->calls.back(), "didEndScrollingAnimation");
}

}  // namespace

namespace {

TEST_F(ScrollViewTest, InsetsThatShrinkBringTheOffsetBackWithinTheEdges) {
    // A keyboard's bottom inset comes and goes on short content (a form that fits its page).
    struct Case {
        CGSize content;
        CGFloat scrolledTo;
        UIEdgeInsets after;
        CGFloat restsAt;
    };
    const Case cases[] = {
        {{320, 300}, 116, {0, 0, 0, 0}, 0},     // short content: back to the top
        {{320, 500}, 316, {0, 0, 0, 0}, 100},   // taller: back to its last full page
        {{320, 500}, 50, {0, 0, 0, 0}, 50},     // still within the edges: stays
        {{320, 300}, 116, {64, 0, 0, 0}, -64},  // a top inset that remains
        {{320, 300}, 116, {0, 0, 100, 0}, 0},   // a smaller bottom inset that remains
        {{320, 600}, 416, {0, 0, 100, 0}, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restsAt);
        scroll->setContentSize(c.content);
        scroll->setContentInset({c.after.top, 0, 216, 0});
        scroll->setContentOffset({0, c.scrolledTo});
        ASSERT_EQ(scroll->contentOffset().y, c.scrolledTo);
        scroll->setContentInset(c.after);
        EXPECT_EQ(scroll->contentOffset().y, c.restsAt);
        scroll->setContentInset({});
        scroll->setContentOffset({0, 0});
    }

    // Insets that grow move nothing: the owner scrolls when it wants to.
    scroll->setContentSize({320, 300});
    scroll->setContentInset({64, 0, 216, 0});
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->setContentInset({});

    // Inside an animation block the offset goes back with the animation.
    scroll->setContentSize({320, 300});
    scroll->setContentInset({0, 0, 216, 0});
    scroll->setContentOffset({0, 116});
    UIView::animateWithDuration(0.25, [&] { scroll->setContentInset({}); });
    EXPECT_EQ(scroll->contentOffset().y, 0);
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);

    // A finger that holds the content keeps it where it is; so does a zoom.
    scroll->setContentInset({0, 0, 216, 0});
    scroll->setContentOffset({0, 116});
    ASSERT_TRUE(scroll->beginDrag());
    scroll->setContentInset({});
    EXPECT_EQ(scroll->contentOffset().y, 116);
    scroll->endDrag({0, 0});
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0) << "the content bounces back once the finger lifts";

    // A scroll animation under way ends within the new edges.
    scroll->setContentInset({0, 0, 216, 0});
    scroll->setContentOffset({0, 116}, true);
    AnimationEngine::advance(0.05);
    scroll->setContentInset({});
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, ContentRestingOutsideItsEdgesCanBeDraggedBack) {
    // Content that shrank under its offset (rows taken away) and now fits the view, which
    // does not bounce.
    scroll->setContentOffset({0, 116});
    scroll->setContentSize({320, 300});
    ASSERT_EQ(scroll->contentOffset().y, 116);
    // It moves back towards the top and no further, and comes to rest within its edges.
    ASSERT_TRUE(scroll->beginDrag());
    scroll->dragTo({0, 140});
    EXPECT_EQ(scroll->contentOffset().y, 116) << "not further out";
    scroll->dragTo({0, 60});
    EXPECT_EQ(scroll->contentOffset().y, 60);
    scroll->dragTo({0, -40});
    EXPECT_EQ(scroll->contentOffset().y, 0) << "short content does not bounce";
    scroll->endDrag({0, 0});
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

// A content view that writes down the touches it receives.
class TouchLog : public UIView {
public:
    using UIView::UIView;
    void touchesBegan(const UITouchSet&, UIEvent*) override { calls.push_back("began"); }
    void touchesMoved(const UITouchSet&, UIEvent*) override { calls.push_back("moved"); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { calls.push_back("ended"); }
    void touchesCancelled(const UITouchSet&, UIEvent*) override { calls.push_back("cancelled"); }
    std::vector<std::string> calls;
};

TEST_F(ScrollViewTest, FingerDragScrollsThroughThePanAndCancelsContentTouches) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    auto content = std::make_shared<TouchLog>(CGRectMake(0, 0, 320, 1000));
    scroll->addSubview(content);

    double t = Clock::monotonic();
    auto touch = std::make_shared<UITouch>(window.get(), CGPoint{100, 300}, t);
    auto send = [&](UITouchPhase phase, CGPoint at) {
        AnimationEngine::advance(0.02);
        t = Clock::monotonic();
        if (phase != UITouchPhase::Began) touch->moveTo(at, t);
        touch->setPhase(phase);
        UIEvent event({touch}, t);
        window->sendEvent(event);
    };
    send(UITouchPhase::Began, {100, 300});
    send(UITouchPhase::Moved, {100, 295});
    EXPECT_FALSE(scroll->isDragging());
    send(UITouchPhase::Moved, {100, 250});
    EXPECT_TRUE(scroll->isDragging());
    EXPECT_EQ(scroll->contentOffset().y, 50);
    send(UITouchPhase::Moved, {100, 200});
    EXPECT_EQ(scroll->contentOffset().y, 100);
    send(UITouchPhase::Ended, {100, 200});
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_EQ(content->calls, (Calls{"began", "moved", "cancelled"}));
    const Calls order = delegate->collapsed();
    ASSERT_GE(order.size(), 4u);
    EXPECT_EQ(Calls(order.begin(), order.begin() + 4),
              (Calls{"willBeginDragging", "didScroll", "willEndDragging", "didEndDragging(1)"}));
    // The finger moved 100 points upwards in the tenth of a second before it lifted: the
    // offset moves on at 1 point/ms, and comes to rest where that glide stops.
    EXPECT_NEAR(delegate->velocity.y, 1, 1e-6);
    AnimationEngine::advance(3);
    EXPECT_NEAR(scroll->contentOffset().y, 100 + glideReach(1), 1e-3);
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");

    // A tap without movement reaches the content.
    content->calls.clear();
    touch = std::make_shared<UITouch>(window.get(), CGPoint{100, 300}, t);
    send(UITouchPhase::Began, {100, 300});
    send(UITouchPhase::Ended, {100, 300});
    EXPECT_EQ(content->calls, (Calls{"began", "ended"}));
}

// A list a person flicks, drags slowly or drags and holds before lifting: only a finger still
// moving fast as it lifts sends the list on. The desktop window repeats the release point as
// a last move just before the lift; that repeat leaves the flick's speed as it was.
TEST_F(ScrollViewTest, AFlickGlidesOnAndASlowOrHeldDragStopsWhereTheFingerLeftIt) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setContentSize({320, 4000});
    struct Case {
        const char* name;
        int steps;
        double seconds;  // for the whole drag of 300 points: 3 or 0.05 points a millisecond
        double hold;     // still before lifting
        bool echo;       // the release point repeated as a move just before the lift
        bool glides;
    } cases[] = {
        {"a quick drag", 5, 0.1, 0, false, true},
        {"a quick drag released by the window", 5, 0.1, 0.005, true, true},
        {"a slow drag", 60, 6, 0, false, false},
        {"a slow drag released by the window", 60, 6, 0.005, true, false},
        {"a quick drag held still before lifting", 5, 0.1, 0.15, false, false},
        {"a quick drag held still, released by the window", 5, 0.1, 0.15, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scroll->setContentOffset({0, 0});
        delegate->calls.clear();
        const CGPoint from{160, 380};
        const CGPoint to{160, 80};
        HeadlessHost::touchDown(from);
        for (int i = 1; i <= c.steps; ++i) {
            Clock::advance(c.seconds / c.steps);
            HeadlessHost::touchMove({160, from.y - 300.0 * i / c.steps});
        }
        Clock::advance(c.hold);
        if (c.echo) HeadlessHost::touchMove(to);
        HeadlessHost::touchUp();
        // The content follows the finger from where it came down.
        const double dragged = 300;
        EXPECT_NEAR(scroll->contentOffset().y, dragged, 1e-6);
        EXPECT_FALSE(scroll->isDragging());
        EXPECT_EQ(scroll->isDecelerating(), c.glides);
        AnimationEngine::advance(3);
        EXPECT_FALSE(scroll->isDecelerating());
        const Calls order = delegate->collapsed();
        if (c.glides) {
            EXPECT_GT(scroll->contentOffset().y, 2 * dragged);
            EXPECT_EQ(order, (Calls{"willBeginDragging", "didScroll", "willEndDragging",
                                    "didEndDragging(1)", "willBeginDecelerating", "didScroll",
                                    "didEndDecelerating"}));
        } else {
            EXPECT_NEAR(scroll->contentOffset().y, dragged, 1e-6);
            EXPECT_EQ(order, (Calls{"willBeginDragging", "didScroll", "willEndDragging",
                                    "didEndDragging(0)"}));
            EXPECT_EQ(delegate->velocity, (CGPoint{0, 0}));
        }
    }
}

// A glide sets off at the speed the finger had as it lifted and loses speed from there: its
// first frame carries the content on about as far as the finger would have gone in that time.
// It slows in every frame and ends once it moves less than a third of a point a frame: no
// frame of it before the last moves the content less, and it comes to rest as far on as a
// glide from that speed carries it.
TEST_F(ScrollViewTest, AGlideSetsOffAtTheSpeedOfTheFlick) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setContentSize({320, 6000});
    const double frame = 1.0 / 60;
    for (const double dragged : {40.0, 100.0, 300.0}) {  // in the last 0.1 s
        const double speed = dragged / 100;              // points per millisecond
        SCOPED_TRACE(speed);
        scroll->setContentOffset({0, 0});
        HeadlessHost::swipe({160, 380}, {160, 380 - dragged});
        ASSERT_TRUE(scroll->isDecelerating());
        // Times on the clock are sums of steps: the speed, and all that follows from it, is
        // the finger's to a part in ten thousand, not to the last bit.
        EXPECT_NEAR(delegate->velocity.y, speed, speed * 1e-4);
        AnimationEngine::advance(frame);
        EXPECT_NEAR(scroll->contentOffset().y - dragged, speed * frame * 1000,
                    0.03 * speed * frame * 1000);
        double last = speed * frame * 1000 * 1.03;
        std::vector<double> steps;
        while (scroll->isDecelerating()) {
            const double before = scroll->contentOffset().y;
            AnimationEngine::advance(frame);
            const double step = scroll->contentOffset().y - before;
            EXPECT_LE(step, last + 1e-9);
            last = step;
            steps.push_back(step);
        }
        ASSERT_GE(steps.size(), 2u);
        // Every frame but the one it ends in moves it a third of a point or more.
        EXPECT_GE(*std::min_element(steps.begin(), steps.end() - 1), 1.0 / 3);
        EXPECT_NEAR(scroll->contentOffset().y, dragged + glideReach(speed), 1e-3);
    }
}

// The mouse wheel over a list scrolls it a notch at a time, as far as its content reaches
// and no further: never past its ends (no bounce, nothing pulled to refresh), with the
// calls of a finger's short scroll that leave it at rest. Across with a turn across.
TEST_F(ScrollViewTest, TheWheelScrollsWithinTheEdgesAndLeavesTheListAtRest) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setContentInset({20, 0, 30, 0});
    scroll->setAlwaysBounceHorizontal(true);
    double lowest = 0;
    double highest = 0;
    scroll->addContentOffsetObserver([&](UIScrollView& s, CGPoint) {
        lowest = std::min(lowest, s.contentOffset().y);
        highest = std::max(highest, s.contentOffset().y);
    });
    const CGPoint over{160, 200};
    // The content: 1000 points, 20 above and 30 below: it rests between -20 and 630.
    struct Turn {
        double down;  // notches turned towards the person
        double offset;
        bool moves;
    } turns[] = {
        {1, UIScrollView::kWheelNotch, true},
        {0.25, UIScrollView::kWheelNotch * 1.25, true},
        {-1, UIScrollView::kWheelNotch * 0.25, true},
        {-1, -20, true},   // stops at the top
        {-1, -20, false},  // and stays there
        {20, 630, true},   // the far end
        {1, 630, false},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.down);
        delegate->calls.clear();
        EXPECT_TRUE(HeadlessHost::wheel(over, 0, t.down, window.get()));
        EXPECT_NEAR(scroll->contentOffset().y, t.offset, 1e-9);
        EXPECT_FALSE(scroll->isTracking() || scroll->isDragging() || scroll->isDecelerating());
        if (t.moves) {
            EXPECT_EQ(delegate->calls, (Calls{"willBeginDragging", "didScroll", "willEndDragging",
                                              "didEndDragging(0)"}));
            EXPECT_EQ(delegate->velocity, (CGPoint{0, 0}));
        } else {
            EXPECT_EQ(delegate->calls, Calls{});
        }
    }
    EXPECT_EQ(lowest, -20);
    EXPECT_EQ(highest, 630);
    // Content no wider than the view does not scroll across (bouncing is a finger's).
    delegate->calls.clear();
    EXPECT_FALSE(HeadlessHost::wheel(over, 1, 0, window.get()));
    EXPECT_EQ(scroll->contentOffset().x, 0);
    // Wider content does, within its edges.
    scroll->setContentSize({400, 1000});
    EXPECT_TRUE(HeadlessHost::wheel(over, 1, 0, window.get()));
    EXPECT_EQ(scroll->contentOffset().x, UIScrollView::kWheelNotch);
    EXPECT_TRUE(HeadlessHost::wheel(over, 3, 0, window.get()));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{80, 630}));
    // A glide under way stops where it is and the turn goes on from there.
    scroll->setContentOffset({0, 0});
    scroll->drag({0, 100}, {0, 2});
    AnimationEngine::advance(0.1);
    const double gliding = scroll->contentOffset().y;
    ASSERT_TRUE(scroll->isDecelerating());
    delegate->calls.clear();
    EXPECT_TRUE(HeadlessHost::wheel(over, 0, -1, window.get()));
    EXPECT_NEAR(scroll->contentOffset().y, gliding - UIScrollView::kWheelNotch, 1e-9);
    EXPECT_EQ(delegate->collapsed(), (Calls{"didEndDecelerating", "willBeginDragging", "didScroll",
                                            "willEndDragging", "didEndDragging(0)"}));
    // Not while scrolling is off: the turn is the superview's to take.
    scroll->setScrollEnabled(false);
    EXPECT_FALSE(HeadlessHost::wheel(over, 0, 1, window.get()));
}

// Lists within lists: the wheel goes to the innermost scroll view under the pointer that
// scrolls the way the wheel turns; one that does takes the turn even at its end.
TEST_F(ScrollViewTest, TheWheelGoesToTheInnermostScrollViewThatScrollsThatWay) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    auto strip = std::make_shared<UIScrollView>(CGRectMake(0, 50, 320, 100));
    strip->setContentSize({1000, 100});
    strip->addSubview(std::make_shared<UIView>(CGRectMake(0, 0, 1000, 100)));
    scroll->addSubview(strip);
    auto inner = std::make_shared<UIScrollView>(CGRectMake(0, 200, 320, 100));
    inner->setContentSize({320, 150});
    scroll->addSubview(inner);
    struct Turn {
        const char* where;
        CGPoint at;
        double across, down;
        CGPoint outer, stripOffset, innerOffset;
    } turns[] = {
        {"down over the strip: the list", {100, 100}, 0, 1, {0, 48}, {0, 0}, {0, 0}},
        {"across over the strip: the strip", {100, 100}, 1, 0, {0, 48}, {48, 0}, {0, 0}},
        {"down over the inner list: the inner list", {100, 200}, 0, 1, {0, 48}, {48, 0}, {0, 48}},
        {"down again: the inner list's end", {100, 200}, 0, 1, {0, 48}, {48, 0}, {0, 50}},
        {"further: held at that end", {100, 200}, 0, 1, {0, 48}, {48, 0}, {0, 50}},
        {"below both: the list", {100, 350}, 0, -2, {0, 0}, {48, 0}, {0, 50}},
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.where);
        EXPECT_TRUE(HeadlessHost::wheel(t.at, t.across, t.down, window.get()));
        EXPECT_EQ(scroll->contentOffset(), t.outer);
        EXPECT_EQ(strip->contentOffset(), t.stripOffset);
        EXPECT_EQ(inner->contentOffset(), t.innerOffset);
    }
    // An inner list that does not scroll leaves the turn to the list around it.
    inner->setScrollEnabled(false);
    EXPECT_TRUE(HeadlessHost::wheel({100, 200}, 0, 1, window.get()));
    EXPECT_EQ(scroll->contentOffset(), (CGPoint{0, 48}));
    EXPECT_EQ(inner->contentOffset(), (CGPoint{0, 50}));
    // Nothing under the pointer scrolls: the turn is nobody's.
    scroll->setContentSize({320, 400});
    EXPECT_FALSE(HeadlessHost::wheel({100, 450}, 0, 1, window.get()));
}

// Paged content turns a page a notch, gliding there, and ends at rest.
TEST_F(ScrollViewTest, TheWheelTurnsPagedContentAPageANotch) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setPagingEnabled(true);
    scroll->setContentSize({960, 400});
    for (const double page : {320.0, 640.0, 640.0}) {
        delegate->calls.clear();
        HeadlessHost::wheel({160, 200}, 1, 0, window.get());
        AnimationEngine::advance(1);
        EXPECT_EQ(scroll->contentOffset().x, page);
        EXPECT_FALSE(scroll->isDecelerating());
        if (!delegate->calls.empty()) {
            EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
        }
    }
    HeadlessHost::wheel({160, 200}, -0.5, 0, window.get());
    AnimationEngine::advance(1);
    EXPECT_EQ(scroll->contentOffset().x, 320);
}

// A press on content that glides after a flick stops it where it is, as a deceleration ends,
// and that press reaches nothing that passes under it: neither a button nor a view's tap
// recogniser. A press on content at rest reaches them as always, and so does one on content
// whose glide has less than a third of a point left to go.
TEST_F(ScrollViewTest, APressOnGlidingContentStopsTheGlideAndTapsNothingInside) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(scroll);
    scroll->setContentSize({320, 4000});
    std::vector<std::string> taps;
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 160, 4000));
    button->addTarget(
        this, UIControlAction{"pressed", [&](UIControl&, UIEvent*) { taps.push_back("button"); }},
        UIControlEventTouchUpInside);
    scroll->addSubview(button);
    auto tapped = std::make_shared<UIView>(CGRectMake(160, 0, 160, 4000));
    tapped->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(
        this, [&](UIGestureRecognizer&) { taps.push_back("tap recogniser"); }));
    scroll->addSubview(tapped);
    const struct {
        const char* name;
        CGPoint at;
    } presses[] = {{"button", {80, 200}}, {"tap recogniser", {240, 200}}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        scroll->setContentOffset({0, 0});
        HeadlessHost::swipe({press.at.x, 380}, {press.at.x, 80});
        ASSERT_TRUE(scroll->isDecelerating());
        AnimationEngine::advance(0.2);
        const double caught = scroll->contentOffset().y;
        delegate->calls.clear();
        taps.clear();
        HeadlessHost::tap(press.at);
        EXPECT_FALSE(scroll->isDecelerating());
        AnimationEngine::advance(3);
        EXPECT_EQ(scroll->contentOffset().y, caught);
        EXPECT_EQ(delegate->calls, (Calls{"didEndDecelerating"}));
        EXPECT_TRUE(taps.empty());

        // At rest, the next tap is the button's or the recogniser's.
        HeadlessHost::tap(press.at);
        EXPECT_EQ(taps, (std::vector<std::string>{press.name}));
    }

    // In its last frame, with less than a third of a point left to go, a glide shows no more
    // motion: a press there ends it where it was going and presses the button.
    scroll->setContentOffset({0, 0});
    HeadlessHost::swipe({80, 380}, {80, 280});
    const double rest = 100 + glideReach(1);
    while (scroll->isDecelerating() && rest - scroll->contentOffset().y >= 1.0 / 3)
        AnimationEngine::advance(1.0 / 60);
    ASSERT_TRUE(scroll->isDecelerating());
    delegate->calls.clear();
    taps.clear();
    HeadlessHost::tap({80, 200});
    EXPECT_NEAR(scroll->contentOffset().y, rest, 1e-3);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(taps, (std::vector<std::string>{"button"}));
    ASSERT_FALSE(delegate->calls.empty());
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");

    // Paged content turning to a page goes on to it: stopped, it would stay between two pages.
    scroll->setPagingEnabled(true);
    scroll->setContentOffset({0, 0});
    HeadlessHost::swipe({80, 380}, {80, 280});
    ASSERT_TRUE(scroll->isDecelerating());
    AnimationEngine::advance(0.05);
    HeadlessHost::touchDown({80, 200});
    EXPECT_TRUE(scroll->isDecelerating());
    HeadlessHost::touchUp();
    AnimationEngine::advance(3);
    EXPECT_EQ(scroll->contentOffset().y, 400);
}

}  // namespace
