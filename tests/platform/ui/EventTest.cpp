/*
 * Drives touches through HeadlessHost into the fixture's 320 × 480 key window and compares the
 * shared log, written by logging views and controllers, with the expected calls. Other tests cover
 * first-responder changes, per-object associated values, property observation and the notification
 * name constants. Each TEST_F runs on a fresh fixture, and TearDown cancels leftover touches and
 * resigns any first responder. Tests that build a tree inside a loop remove it at the end of each
 * pass, so every case starts from an empty window.
 */
#include <gtest/gtest.h>

#include "EventTestSupport.h"
#include "NotificationCenter.h"
#include "PropertyObserver.h"
#include "UIImageView.h"
#include "UINotifications.h"

namespace {

// Logs only and never calls the base, so the responder chain stops at the controller.
class LoggingController : public UIViewController {
public:
    explicit LoggingController(EventLog& log) : m_log(log) {}
    void touchesBegan(const UITouchSet&, UIEvent*) override { m_log.push_back("controller began"); }
    void touchesEnded(const UITouchSet&, UIEvent*) override { m_log.push_back("controller ended"); }

private:
    // Held by reference, so the log must outlive the controller; the fixture's log member does.
    EventLog& m_log;
};

// Tree: window > outer (0,0,300,300; passes on) > inner (50,50,100,100; passes on as the
// case says) > leaf (10,10,20,20, passes on); hidden (200,200,50,50) inside outer.
struct DeliveryCase {
    const char* name;
    CGPoint point;
    // When true, inner forwards each touch call to its base, which passes it on to outer.
    bool innerPassesOn;
    // Maps to setUserInteractionEnabled on inner.
    bool innerInteraction;
    EventLog expected;
};

// Worked hit test: (65, 65) in the window is (15, 15) in inner and (5, 5) in leaf, so leaf is hit.
// (120, 120) is (70, 70) in inner, outside the leaf's 10–30 span, so inner is hit. (310, 470) lies
// outside outer but inside the window, and the window logs nothing.
TEST_F(EventTest, TouchesGoToTheHitViewThenUpTheResponderChain) {
    const DeliveryCase cases[] = {
        {"leaf passes to inner, inner to outer",
         {65, 65},
         true,
         true,
         {"leaf began", "inner began", "outer began", "leaf ended", "inner ended", "outer ended"}},
        {"inner keeps what it gets",
         {65, 65},
         false,
         true,
         {"leaf began", "inner began", "leaf ended", "inner ended"}},
        {"inner itself", {120, 120}, false, true, {"inner began", "inner ended"}},
        {"inner taking no touches: outer is hit",
         {65, 65},
         true,
         false,
         {"outer began", "outer ended"}},
        {"a hidden view is not hit", {210, 210}, true, true, {"outer began", "outer ended"}},
        {"outside every view: the window", {310, 470}, true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto outer = addLogging(*window, "outer", CGRectMake(0, 0, 300, 300));
        auto inner = addLogging(*outer, "inner", CGRectMake(50, 50, 100, 100));
        auto leaf = addLogging(*inner, "leaf", CGRectMake(10, 10, 20, 20));
        auto hidden = addLogging(*outer, "hidden", CGRectMake(200, 200, 50, 50));
        // Hidden views are skipped by hit testing, so the point at (210, 210) falls through to
        // outer.
        hidden->setHidden(true);
        leaf->passOn = true;
        inner->passOn = c.innerPassesOn;
        // With interaction off, inner and its leaf are both passed over and outer takes the touch.
        inner->setUserInteractionEnabled(c.innerInteraction);
        HeadlessHost::tap(c.point);
        EXPECT_EQ(log, c.expected);
        // Removing outer drops the whole tree before the next case rebuilds it.
        outer->removeFromSuperview();
    }
}

// A view managed by a controller has the controller as its next responder, and the controller
// hands on to the view's superview. Here LoggingController does not forward, so outer never logs.
TEST_F(EventTest, AControllersViewPassesToItsControllerThenTheSuperview) {
    auto outer = addLogging(*window, "outer", CGRectMake(0, 0, 300, 300));
    auto controller = std::make_shared<LoggingController>(log);
    auto view = std::make_shared<LoggingView>(log, "content", CGRectMake(0, 0, 100, 100));
    view->passOn = true;
    controller->setView(view);
    outer->addSubview(view);
    EXPECT_EQ(view->nextResponder(), controller.get());
    EXPECT_EQ(controller->nextResponder(), outer.get());
    HeadlessHost::tap(CGPointMake(10, 10));
    EXPECT_EQ(log,
              (EventLog{"content began", "controller began", "content ended", "controller ended"}));
}

// Probe sits at (10, 10) inside outer, which sits at (20, 30), so the probe's origin is at (30,
// 40) in the window. The down at (40, 50) becomes (10, 10) and the move to (45, 60) becomes (15,
// 20) in probe coordinates.
TEST_F(EventTest, TouchesCarryLocationsPhasesAndTheirView) {
    auto outer = addLogging(*window, "outer", CGRectMake(20, 30, 200, 200));
    struct Probe : UIView {
        using UIView::UIView;
        std::vector<CGPoint> points, previous;
        std::vector<UITouchPhase> phases;
        size_t eventTouches = 0;
        void touchesMoved(const UITouchSet& t, UIEvent* e) override {
            points.push_back(t[0]->locationInView(this));
            previous.push_back(t[0]->previousLocationInView(this));
            phases.push_back(t[0]->phase());
            eventTouches = e->allTouches().size();
            EXPECT_EQ(e->touchesForView(this).size(), 1u);
        }
    };
    auto probe = std::make_shared<Probe>(CGRectMake(10, 10, 100, 100));
    outer->addSubview(probe);
    HeadlessHost::touchDown(CGPointMake(40, 50));
    HeadlessHost::touchMove(CGPointMake(45, 60));
    ASSERT_EQ(probe->points.size(), 1u);
    EXPECT_POINT_NEAR(probe->points[0], 15, 20);
    EXPECT_POINT_NEAR(probe->previous[0], 10, 10);
    EXPECT_EQ(probe->phases[0], UITouchPhase::Moved);
    EXPECT_EQ(probe->eventTouches, 1u);
    HeadlessHost::touchUp();
    // After the single finger lifts, the host tracks no touches.
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

TEST_F(EventTest, SeveralFingersMakeOneEventAndGoToTheirOwnViews) {
    auto left = addLogging(*window, "left", CGRectMake(0, 0, 100, 100));
    auto right = addLogging(*window, "right", CGRectMake(200, 0, 100, 100));
    // Fingers 0 and 2 both land in left within one event, so left gets a single call holding two
    // touches and logs "left began x2".
    HeadlessHost::inject({{0, UITouchPhase::Began, {10, 10}},
                          {1, UITouchPhase::Began, {210, 10}},
                          {2, UITouchPhase::Began, {20, 20}}});
    EXPECT_EQ(log, (EventLog{"left began x2", "right began"}));
    log.clear();
    // Finger 1 moves and finger 0 is cancelled. Then fingers 1 and 2 end in one event, one touch
    // in each view, so neither entry carries a count suffix.
    HeadlessHost::touchMove(CGPointMake(215, 15), 1);
    HeadlessHost::touchCancel(0);
    HeadlessHost::inject({{1, UITouchPhase::Ended, {}}, {2, UITouchPhase::Ended, {}}});
    EXPECT_EQ(log, (EventLog{"right moved", "left cancelled", "right ended", "left ended"}));
    EXPECT_EQ(HeadlessHost::activeTouchCount(), 0u);
}

// The drag ends inside b, yet every phase is logged by a: a touch stays with the view it began in.
TEST_F(EventTest, ATouchKeepsItsViewWhenTheFingerLeavesIt) {
    auto a = addLogging(*window, "a", CGRectMake(0, 0, 100, 100));
    auto b = addLogging(*window, "b", CGRectMake(100, 0, 100, 100));
    HeadlessHost::drag(CGPointMake(50, 50), CGPointMake(150, 50), 2);
    EXPECT_EQ(log, (EventLog{"a began", "a moved", "a moved", "a ended"}));
}

class Field : public UIView {
public:
    bool canBecome = true;
    bool canResign = true;
    bool canBecomeFirstResponder() const override { return canBecome; }
    bool canResignFirstResponder() const override { return canResign; }
};

// Six changes are recorded, in this order: none→a; a→none and none→b for the switch; b→none;
// none→a; and a→none when a is destroyed. The refused calls while b could not resign add nothing.
TEST_F(EventTest, FirstResponderBecomesAndResigns) {
    auto a = std::make_shared<Field>();
    auto b = std::make_shared<Field>();
    std::vector<std::pair<UIResponder*, UIResponder*>> changes;
    UIResponder::setFirstResponderChangeHandler([&](UIResponder* was, UIResponder* now) {
        changes.push_back({was, now});
    });

    UIView plain;
    // A plain UIView refuses to become first responder.
    EXPECT_FALSE(plain.becomeFirstResponder());
    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(b->becomeFirstResponder());
    EXPECT_FALSE(a->isFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), b.get());
    b->canResign = false;
    // a cannot take over while b refuses to resign, and b remains first.
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_FALSE(b->resignFirstResponder());
    b->canResign = true;
    EXPECT_TRUE(b->resignFirstResponder());
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    EXPECT_TRUE(a->resignFirstResponder());  // not first: nothing to do

    EXPECT_TRUE(a->becomeFirstResponder());
    a.reset();  // a responder that goes away stops being first
    EXPECT_EQ(UIResponder::currentFirstResponder(), nullptr);
    // The handler captures the local changes vector by reference. It is cleared here, before
    // changes goes out of scope, so TearDown's resign cannot call into a dead lambda.
    UIResponder::setFirstResponderChangeHandler(nullptr);
    // Each change once: a resigning for b shows as a → none, then none → b.
    ASSERT_EQ(changes.size(), 6u);
    EXPECT_EQ(changes[1].second, nullptr);
    EXPECT_EQ(changes[2].first, nullptr);
    EXPECT_EQ(changes[2].second, b.get());
    EXPECT_EQ(changes[5].second, nullptr);
}

TEST_F(EventTest, AssociatedValuesAreOwnedPerObjectAndKey) {
    // Keys are told apart by address, which is why two separate statics are used: each has its own
    // stable address for the whole run.
    static const char kKeypadType = 0;
    static const char kOther = 0;
    UIView a, b;
    a.setAssociatedValue(&kKeypadType, Value(3));
    EXPECT_EQ(a.associatedValue(&kKeypadType)->integerValue(), 3);
    EXPECT_EQ(a.associatedValue(&kOther), nullptr);
    EXPECT_EQ(b.associatedValue(&kKeypadType), nullptr);
    a.setAssociatedValue(&kKeypadType, Value(std::string("phone")));
    EXPECT_EQ(a.associatedValue(&kKeypadType)->stringValue(), "phone");
    // Storing an empty Value removes the entry, so the lookup gives null again.
    a.setAssociatedValue(&kKeypadType, Value());
    EXPECT_EQ(a.associatedValue(&kKeypadType), nullptr);
}

TEST_F(EventTest, PropertyObserversHearEveryChangeUntilRemoved) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    // Only the address of observer is used, as the identity token for observe and removeObserver.
    int observer = 0;
    std::vector<CGRect> frames;
    PropertyObserver::observe(&observer, *view, "frame", [&](Object& o, const std::string& key) {
        EXPECT_EQ(key, "frame");
        frames.push_back(static_cast<UIView&>(o).frame());
    });
    // setFrame, setCenter and setBounds each change the frame and each notify. The animated
    // setFrame makes a fourth notice, which already reads the final 0, 0, 50, 50.
    view->setFrame(CGRectMake(1, 2, 3, 4));
    view->setCenter(CGPointMake(10, 10));
    view->setBounds(CGRectMake(0, 0, 8, 8));
    UIView::animateWithDuration(0.3, [&] { view->setFrame(CGRectMake(0, 0, 50, 50)); });
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_RECT_NEAR(frames[3], 0, 0, 50, 50);

    auto image = std::make_shared<UIImageView>(CGRectMake(0, 0, 10, 10));
    int images = 0;
    PropertyObserver::observe(&observer, *image, "image",
                              [&](Object&, const std::string&) { ++images; });
    image->setImage(UIImage::imageWithCGImage(
        CGContext::createBitmap(CGSizeMake(2, 2), false, 1)->makeImage()));
    EXPECT_EQ(images, 1);

    // Removal by key: the later setFrame adds nothing, so frames stays at four.
    PropertyObserver::removeObserver(&observer, *view, "frame");
    view->setFrame(CGRectMake(0, 0, 1, 1));
    EXPECT_EQ(frames.size(), 4u);
    // Without a key, every registration of this observer on the image is removed.
    PropertyObserver::removeObserver(&observer, *image);
    EXPECT_FALSE(PropertyObserver::isObserved(*image));
}

TEST_F(EventTest, AnObserverRemovedByAnEarlierCallbackIsNotCalled) {
    UIView view;
    int first = 0, second = 0, calls = 0;
    PropertyObserver::observe(&first, view, "frame", [&](Object& o, const std::string&) {
        ++calls;
        // Runs during dispatch of the same change. The second observer, removed here, must then
        // not be called, so calls stays at 1.
        PropertyObserver::removeObserver(&second, o);
    });
    PropertyObserver::observe(&second, view, "frame",
                              [&](Object&, const std::string&) { ++calls; });
    view.setFrame(CGRectMake(0, 0, 5, 5));
    EXPECT_EQ(calls, 1);
    // Clears the remaining registration before view and first go out of scope.
    PropertyObserver::removeObserver(&first, view);
}

TEST_F(EventTest, NotificationNamesAreTheirOwnNames) {
    EXPECT_STREQ(UIKeyboardWillShowNotification, "UIKeyboardWillShowNotification");
    EXPECT_STREQ(UITextFieldTextDidChangeNotification, "UITextFieldTextDidChangeNotification");
    EXPECT_STREQ(MPMoviePlayerPlaybackDidFinishNotification,
                 "MPMoviePlayerPlaybackDidFinishNotification");
}

}  // namespace
