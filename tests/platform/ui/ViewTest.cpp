/*
 * Exercises UIView and its relatives through behaviour a caller can observe: geometry and
 * transforms, autoresizing, subview and layer order, move hooks, tag search, coordinate
 * conversion, hit testing, display and layout passes, fitting sizes, constraints and kind checks.
 * Two helper subclasses support the tests: RecordingView logs its move hooks into a shared journal
 * and counts draws and layouts, and FittingView reports a fixed fitting size. Most tests build a
 * small tree with makeView, change one property and compare frames against hand-worked numbers.
 * The display and layout tests call pump to run the pass that setNeedsDisplay or setNeedsLayout
 * waits for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CGAffineTransform.h"
#include "KindOf.h"
#include "NSLayoutConstraint.h"
#include "UIGraphics.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// Shorthand for a new, unparented plain view with the given frame in points.
std::shared_ptr<UIView> makeView(double x, double y, double w, double h) {
    return std::make_shared<UIView>(CGRectMake(x, y, w, h));
}

// A view that records its hooks, drawing and layout.
class RecordingView : public UIView {
public:
    using UIView::UIView;
    // Shared sink for hook entries; while null, the hooks log nothing.
    std::vector<std::string>* journal = nullptr;
    int drawCount = 0;
    int layoutCount = 0;
    CGContext* lastContext = nullptr;
    // The context that was current while drawRect ran, kept so a test can compare it with the
    // context after the pass.
    CGContext* currentDuringDraw = nullptr;

    // Entries read like "didMove:2", the hook name plus the view's tag, so one journal can tell
    // two views apart.
    void note(const std::string& what) {
        if (journal) journal->push_back(what + ":" + std::to_string(tag()));
    }
    // Each hook logs a Nil variant when the new superview or window is null, which is how removal
    // shows in the journal.
    void willMoveToSuperview(UIView* s) override { note(s ? "willMove" : "willMoveNil"); }
    void didMoveToSuperview() override { note(superview() ? "didMove" : "didMoveNil"); }
    void willMoveToWindow(UIWindow* w) override { note(w ? "willWindow" : "willWindowNil"); }
    void didMoveToWindow() override { note(window() ? "didWindow" : "didWindowNil"); }
    // Fills the bounds only when a context is current, so a call outside a display pass is counted
    // but draws nothing.
    void drawRect(CGRect) override {
        ++drawCount;
        currentDuringDraw = UIGraphicsGetCurrentContext();
        if (CGContext* c = currentDuringDraw) {
            c->setFillColor(CGColor{1, 0, 0, 1});
            c->fillRect(bounds());
        }
    }
    // Runs the base layout before counting, so any base behaviour is kept.
    void layoutSubviews() override {
        UIView::layoutSubviews();
        ++layoutCount;
    }
};

class FittingView : public UIView {
public:
    using UIView::UIView;
    // Ignores the offered size and always answers 42 × 17, so the result of sizeToFit is known in
    // advance.
    CGSize sizeThatFits(CGSize) const override { return CGSizeMake(42, 17); }
};

}  // namespace

TEST_F(ViewTest, FrameBoundsAndCenterFollowEachOther) {
    auto v = makeView(10, 20, 100, 50);
    EXPECT_RECT_NEAR(v->frame(), 10, 20, 100, 50);
    EXPECT_RECT_NEAR(v->bounds(), 0, 0, 100, 50);
    // The center is the frame's midpoint: (10 + 100 / 2, 20 + 50 / 2) = (60, 45).
    EXPECT_POINT_NEAR(v->center(), 60, 45);

    v->setCenter(CGPointMake(0, 0));
    EXPECT_RECT_NEAR(v->frame(), -50, -25, 100, 50);

    // A bounds size change keeps the center; an origin change moves only the content.
    v->setBounds(CGRectMake(5, 6, 40, 10));
    // Worked: the center stays at (0, 0), so the 40 × 10 frame sits at (−20, −5); the bounds
    // origin (5, 6) does not shift the frame.
    EXPECT_RECT_NEAR(v->frame(), -20, -5, 40, 10);
    EXPECT_POINT_NEAR(v->center(), 0, 0);

    // Not a number is refused.
    v->setFrame(CGRectMake(NAN, 0, 1, 1));
    // The NaN frame was ignored, so the previous frame remains.
    EXPECT_RECT_NEAR(v->frame(), -20, -5, 40, 10);

    // The layer holds the geometry.
    EXPECT_POINT_NEAR(v->layer()->position(), 0, 0);
    // The layer's position equals the view's center.
    EXPECT_RECT_NEAR(v->layer()->frame(), -20, -5, 40, 10);
}

// Under a transform the frame is the bounding box of the transformed bounds.
TEST_F(ViewTest, TransformedFrameIsTheBoundingBox) {
    struct Case {
        const char* name;
        CGAffineTransform transform;
        CGRect frame;
    };
    // With the center held at (40, 20), each frame is the transformed size around it. Scale 0.375
    // gives 30 × 15 at (40 − 15, 20 − 7.5) = (25, 12.5). A quarter turn swaps the size to 40 × 80
    // at (20, −20). A translation moves the frame without resizing it.
    const Case cases[] = {
        {"identity", CGAffineTransformIdentity, CGRectMake(0, 0, 80, 40)},
        {"scale 0.375", CGAffineTransformMakeScale(0.375, 0.375), CGRectMake(25, 12.5, 30, 15)},
        {"scale 0.1", CGAffineTransformMakeScale(0.1, 0.1), CGRectMake(36, 18, 8, 4)},
        {"half", CGAffineTransformMakeScale(0.5, 0.5), CGRectMake(20, 10, 40, 20)},
        {"quarter turn", CGAffineTransformMakeRotation(M_PI / 2), CGRectMake(20, -20, 40, 80)},
        {"translate", CGAffineTransformMakeTranslation(5, -5), CGRectMake(5, -5, 80, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = makeView(0, 0, 80, 40);
        v->setTransform(c.transform);
        EXPECT_RECT_NEAR(v->frame(), c.frame.origin.x, c.frame.origin.y, c.frame.size.width,
                         c.frame.size.height);
        // Bounds and center are untouched by the transform.
        EXPECT_RECT_NEAR(v->bounds(), 0, 0, 80, 40);
        EXPECT_POINT_NEAR(v->center(), 40, 20);
    }
    // Setting the frame of a scaled view sets the bounds size divided by the scale.
    auto v = makeView(0, 0, 80, 40);
    v->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    // Worked: the 20 × 10 frame divided by the 0.5 scale gives 40 × 20 bounds, and the frame reads
    // back unchanged.
    v->setFrame(CGRectMake(10, 10, 20, 10));
    EXPECT_RECT_NEAR(v->bounds(), 0, 0, 40, 20);
    EXPECT_RECT_NEAR(v->frame(), 10, 10, 20, 10);
    // Angle extraction recovers the angle of a pure rotation.
    EXPECT_NEAR(CGAffineTransformGetAngle(CGAffineTransformMakeRotation(0.5)), 0.5, 1e-12);
}

// A parent's size change resizes its children by their masks.
TEST_F(ViewTest, AutoresizingMasksShareTheSizeChange) {
    struct Case {
        unsigned mask;
        CGRect child;  // in a 300 × 400 parent
        CGSize newParent;
        CGRect expected;
    };
    // The cases use these mask bits: 1 left margin, 2 width, 4 right margin, 8 top margin, 16
    // height, 32 bottom margin. Worked for 23: the width grows by 300, shared by left 50, width
    // 200 and right 50 in the ratio 1:4:1, so 50 → 100 and 200 → 400, while the height alone takes
    // the extra 100.
    const Case cases[] = {
        {0, CGRectMake(10, 20, 100, 50), CGSizeMake(400, 500), CGRectMake(10, 20, 100, 50)},
        // Flexible width.
        {2, CGRectMake(10, 20, 100, 50), CGSizeMake(400, 500), CGRectMake(10, 20, 200, 50)},
        // 18: flexible width and height.
        {18, CGRectMake(0, 0, 300, 400), CGSizeMake(320, 568), CGRectMake(0, 0, 320, 568)},
        {18, CGRectMake(10, 10, 280, 380), CGSizeMake(200, 300), CGRectMake(10, 10, 180, 280)},
        // 23: left margin, width, right margin and height share in proportion.
        {23, CGRectMake(50, 0, 200, 400), CGSizeMake(600, 500), CGRectMake(100, 0, 400, 500)},
        // 45: all four margins: the child keeps its size and proportional place.
        {45, CGRectMake(100, 100, 100, 200), CGSizeMake(400, 600), CGRectMake(150, 200, 100, 200)},
        // 63: everything flexible.
        {63, CGRectMake(100, 100, 100, 200), CGSizeMake(600, 800), CGRectMake(200, 200, 200, 400)},
        // Flexible left margin only: pinned to the right edge.
        {1, CGRectMake(200, 0, 100, 40), CGSizeMake(320, 400), CGRectMake(220, 0, 100, 40)},
        // Flexible top margin: pinned to the bottom.
        {8, CGRectMake(0, 360, 300, 40), CGSizeMake(300, 448), CGRectMake(0, 408, 300, 40)},
        // Two zero margins flexible: the change is shared equally.
        {5, CGRectMake(0, 0, 300, 10), CGSizeMake(340, 400), CGRectMake(20, 0, 300, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        auto parent = makeView(0, 0, 300, 400);
        auto child = std::make_shared<UIView>(c.child);
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child follows its mask inside this setFrame call, with no layout pass, as the check
        // right after shows.
        parent->setFrame(CGRect{CGPointZero, c.newParent});
        EXPECT_RECT_NEAR(child->frame(), c.expected.origin.x, c.expected.origin.y,
                         c.expected.size.width, c.expected.size.height);
    }

    // Nested: the grandchild follows its resized parent; autoresizesSubviews off stops it.
    auto root = makeView(0, 0, 320, 480);
    auto mid = makeView(0, 0, 320, 480);
    auto leaf = makeView(0, 0, 320, 44);
    // Mask 18 makes mid flexible in width and height, so it follows root from 320 × 480 to 480 ×
    // 320 and passes the 160-point width gain on to leaf.
    mid->setAutoresizingMask(18);
    leaf->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    root->addSubview(mid);
    mid->addSubview(leaf);
    root->setFrame(CGRectMake(0, 0, 480, 320));
    EXPECT_RECT_NEAR(leaf->frame(), 0, 0, 480, 44);
    // With autoresizing off, mid still resizes with root, but leaf keeps its 480 width.
    mid->setAutoresizesSubviews(false);
    root->setFrame(CGRectMake(0, 0, 320, 480));
    EXPECT_RECT_NEAR(mid->frame(), 0, 0, 320, 480);
    EXPECT_RECT_NEAR(leaf->frame(), 0, 0, 480, 44);
}

TEST_F(ViewTest, SubviewOrderAndLayerOrderMove) {
    auto parent = makeView(0, 0, 100, 100);
    auto a = makeView(0, 0, 1, 1), b = makeView(0, 0, 1, 1), c = makeView(0, 0, 1, 1);
    auto d = makeView(0, 0, 1, 1);
    auto order = [&] {
        std::string s;
        // Subviews are compared by identity; anything that is not a, b or c prints as d.
        for (const auto& v : parent->subviews())
            s += v == a ? "a" : v == b ? "b" : v == c ? "c" : "d";
        return s;
    };
    auto layerOrder = [&] {
        std::string s;
        // Any sublayer that belongs to none of the four views prints as x, which shows where the
        // extra layer sits.
        for (const auto& l : parent->layer()->sublayers()) {
            s += l == a->layer()   ? "a"
                 : l == b->layer() ? "b"
                 : l == c->layer() ? "c"
                 : l == d->layer() ? "d"
                                   : "x";
        }
        return s;
    };
    parent->addSubview(a);
    parent->addSubview(b);
    // Index 0 is the back and addSubview adds at the front, so the string reads back to front.
    parent->insertSubview(c, 0);
    EXPECT_EQ(order(), "cab");
    // A layer added by code sits among the subview layers where it was added.
    auto extra = CALayer::layer();
    parent->layer()->addSublayer(extra);
    // d goes directly below a, and its layer directly below a's layer, leaving the extra layer
    // after b.
    parent->insertSubviewBelow(d, a.get());
    EXPECT_EQ(order(), "cdab");
    EXPECT_EQ(layerOrder(), "cdabx");
    // c's layer also moves above the extra layer, to the end of all sublayers.
    parent->bringSubviewToFront(c.get());
    EXPECT_EQ(order(), "dabc");
    EXPECT_EQ(layerOrder(), "dabxc");
    parent->sendSubviewToBack(b.get());
    EXPECT_EQ(order(), "bdac");
    parent->insertSubviewAbove(b, a.get());
    EXPECT_EQ(order(), "dabc");
    // An index past the end places d at the front rather than failing.
    parent->insertSubview(d, 99);
    EXPECT_EQ(order(), "abcd");
    // Only positions 0 and 3 trade places: a and d.
    parent->exchangeSubviews(0, 3);
    EXPECT_EQ(order(), "dbca");
    // Adding a subview again moves it to the front.
    parent->addSubview(b);
    EXPECT_EQ(order(), "dcab");
    EXPECT_EQ(b->superview(), parent.get());

    // Moving to another parent leaves the first.
    auto other = makeView(0, 0, 10, 10);
    // Adding a to another parent takes it out of parent's list and moves its layer under other's
    // layer.
    other->addSubview(a);
    EXPECT_EQ(order(), "dcb");
    EXPECT_EQ(a->superview(), other.get());
    EXPECT_EQ(a->layer()->superlayer(), other->layer().get());

    // A view cannot become its own descendant.
    a->addSubview(other);
    // other is already a's parent, so this would create a cycle; the call is ignored, as is adding
    // a view to itself.
    EXPECT_EQ(other->superview(), nullptr);
    a->addSubview(a);
    EXPECT_TRUE(a->subviews().empty());
    // A null subview adds nothing, as the later order shows.
    parent->addSubview(nullptr);

    // The parent's list may hold the only reference.
    std::weak_ptr<UIView> weakB = b;
    // Only the parent's list owns b now; index 2 of "dcb" is b, and removing it frees the view.
    b.reset();
    parent->subviews()[2]->removeFromSuperview();
    EXPECT_TRUE(weakB.expired());
    EXPECT_EQ(order(), "dc");
}

TEST_F(ViewTest, InsertingBesideAViewThatIsNoSubviewAddsAtTheFront) {
    auto parent = makeView(0, 0, 100, 100);
    auto a = makeView(0, 0, 10, 10);
    auto b = makeView(0, 0, 10, 10);
    auto c = makeView(0, 0, 10, 10);
    auto stranger = makeView(0, 0, 10, 10);
    parent->addSubview(a);
    // A sibling that is not a subview, or a null one, makes the insert behave like addSubview.
    parent->insertSubviewBelow(b, stranger.get());
    parent->insertSubviewAbove(c, nullptr);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));
    // A view is not placed beside itself.
    parent->insertSubviewBelow(a, a.get());
    parent->insertSubviewAbove(a, a.get());
    // Using a as its own reference leaves the order unchanged.
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<UIView>>{a, b, c}));
}

TEST_F(ViewTest, SuperviewReadsAsNoneOnceGone) {
    auto child = makeView(0, 0, 1, 1);
    {
        auto parent = makeView(0, 0, 10, 10);
        parent->addSubview(child);
        EXPECT_EQ(child->superview(), parent.get());
    }
    // The superview link does not own the parent: once the parent is destroyed, both the view and
    // its layer read as unattached.
    EXPECT_EQ(child->superview(), nullptr);
    EXPECT_EQ(child->layer()->superlayer(), nullptr);
}

TEST_F(ViewTest, MoveHooksComeInOrder) {
    std::vector<std::string> journal;
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto parent = std::make_shared<RecordingView>(CGRectMake(0, 0, 100, 100));
    auto child = std::make_shared<RecordingView>(CGRectMake(0, 0, 10, 10));
    parent->setTag(1);
    child->setTag(2);
    parent->journal = child->journal = &journal;
    // No window is involved, so only the superview hooks run.
    parent->addSubview(child);
    EXPECT_EQ(journal, (std::vector<std::string>{"willMove:2", "didMove:2"}));
    journal.clear();
    // The will-hooks run first: the moved view's superview hook, then the window hooks for its
    // whole subtree, parent before child. The did-hooks follow in the same order.
    window->addSubview(parent);
    EXPECT_EQ(journal, (std::vector<std::string>{"willMove:1", "willWindow:1", "willWindow:2",
                                                 "didMove:1", "didWindow:1", "didWindow:2"}));
    EXPECT_EQ(child->window(), window.get());
    journal.clear();
    // Removal repeats the same order with null arguments.
    parent->removeFromSuperview();
    EXPECT_EQ(journal,
              (std::vector<std::string>{"willMoveNil:1", "willWindowNil:1", "willWindowNil:2",
                                        "didMoveNil:1", "didWindowNil:1", "didWindowNil:2"}));
    EXPECT_EQ(child->window(), nullptr);
}

TEST_F(ViewTest, ViewWithTagSearchesDepthFirst) {
    auto root = makeView(0, 0, 320, 480);
    auto a = makeView(0, 0, 1, 1), b = makeView(0, 0, 1, 1), c = makeView(0, 0, 1, 1);
    auto d = makeView(0, 0, 1, 1);
    a->setTag(6000);
    b->setTag(700000);
    c->setTag(800000);
    d->setTag(700000);
    root->addSubview(a);
    a->addSubview(b);
    root->addSubview(d);
    d->addSubview(c);
    // The search checks the receiver first, then each subview's subtree in order, so for tag
    // 700000 b under a is found before d.
    EXPECT_EQ(root->viewWithTag(6000), a.get());
    EXPECT_EQ(root->viewWithTag(700000), b.get());  // the first found, depth first
    EXPECT_EQ(root->viewWithTag(800000), c.get());
    EXPECT_EQ(root->viewWithTag(42), nullptr);
    EXPECT_EQ(b->viewWithTag(700000), b.get());  // the view itself counts
    // root has no tag set and matches 0 itself before any subview is tried.
    EXPECT_EQ(root->viewWithTag(0), root.get());
}

TEST_F(ViewTest, ConvertsPointsAndRectsBetweenViews) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto a = makeView(10, 20, 200, 200);
    auto b = makeView(5, 5, 100, 100);
    auto c = makeView(50, 0, 40, 40);
    window->addSubview(a);
    a->addSubview(b);
    window->addSubview(c);
    // Worked: b's (1, 1) plus b's origin (5, 5) and a's origin (10, 20) gives (16, 26) in the
    // window; null names the window.
    EXPECT_POINT_NEAR(b->convertPointToView(CGPointMake(1, 1), nullptr), 16, 26);
    EXPECT_POINT_NEAR(b->convertPointToView(CGPointMake(1, 1), window.get()), 16, 26);
    // Into c, the window point minus c's origin (50, 0) gives (16 − 50, 26) = (−34, 26).
    EXPECT_POINT_NEAR(b->convertPointToView(CGPointMake(1, 1), c.get()), -34, 26);
    EXPECT_POINT_NEAR(c->convertPointFromView(CGPointMake(1, 1), b.get()), -34, 26);
    EXPECT_POINT_NEAR(b->convertPointFromView(CGPointMake(16, 26), nullptr), 1, 1);
    EXPECT_RECT_NEAR(b->convertRectToView(CGRectMake(0, 0, 10, 10), nullptr), 15, 25, 10, 10);

    // A bounds origin scrolls the content: subviews move the other way.
    a->setBounds(CGRectMake(0, 100, 200, 200));
    // Worked: b's origin (5, 5) minus a's bounds origin (0, 100) is (5, −95), and adding a's
    // origin (10, 20) gives (15, −75).
    EXPECT_POINT_NEAR(b->convertPointToView(CGPointMake(0, 0), nullptr), 15, -75);

    // Scaled by half about its center (a: 10…210 → 60…160).
    a->setBounds(CGRectMake(0, 0, 200, 200));
    a->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
    // a's center (110, 120) stays fixed; halving 200 × 200 about it gives 100 × 100 at (60, 70).
    EXPECT_POINT_NEAR(a->convertPointToView(CGPointMake(0, 0), nullptr), 60, 70);
    EXPECT_RECT_NEAR(a->convertRectToView(a->bounds(), nullptr), 60, 70, 100, 100);
    EXPECT_POINT_NEAR(a->convertPointFromView(CGPointMake(60, 70), nullptr), 0, 0);

    // Between windows: through the screen.
    auto second = std::make_shared<UIWindow>(CGRectMake(0, 100, 320, 50));
    auto inSecond = makeView(10, 10, 10, 10);
    second->addSubview(inSecond);
    // Worked: inSecond's (10, 10) plus second's origin (0, 100) is (10, 110) on the screen;
    // relative to c at (50, 0) in the first window, that is (−40, 110).
    EXPECT_POINT_NEAR(inSecond->convertPointToView(CGPointMake(0, 0), c.get()), -40, 110);
    // To its own window: the window's space.
    EXPECT_POINT_NEAR(inSecond->convertPointToView(CGPointMake(0, 0), nullptr), 10, 10);
}

TEST_F(ViewTest, HitTestingFindsTheFrontMostViewThatTakesTouches) {
    auto root = makeView(0, 0, 320, 480);
    auto back = makeView(0, 0, 200, 200);
    auto front = makeView(100, 100, 200, 200);
    auto inner = makeView(10, 10, 20, 20);
    // caption spans y 200…230, just below back's 0…200 bounds.
    auto caption = makeView(0, 200, 100, 30);  // outside its parent's bounds
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);
    back->addSubview(caption);

    struct Case {
        const char* name;
        CGPoint point;
        UIView* expected;
    };
    // Siblings are tried front to back, and a parent's bounds gate its subviews. The point (10,
    // 210) misses back, so caption is never asked; x = 320 lies outside root's 0…320 width.
    const Case cases[] = {
        {"back only", CGPointMake(50, 50), back.get()},
        {"overlap goes to the front", CGPointMake(150, 150), front.get()},
        {"inner", CGPointMake(115, 115), inner.get()},
        {"caption outside its parent gets nothing", CGPointMake(10, 210), root.get()},
        {"nothing but the root", CGPointMake(310, 10), root.get()},
        {"right edge is outside", CGPointMake(320, 10), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root->hitTest(c.point), c.expected);
    }

    front->setHidden(true);
    EXPECT_EQ(root->hitTest(CGPointMake(150, 150)), back.get());
    front->setHidden(false);
    // Alpha 0.005 counts as invisible to touches and 0.02 does not, so the cutoff lies between
    // them.
    front->setAlpha(0.005);
    EXPECT_EQ(root->hitTest(CGPointMake(150, 150)), back.get());
    front->setAlpha(0.02);
    EXPECT_EQ(root->hitTest(CGPointMake(150, 150)), front.get());
    // With interaction off, front and its subview inner are skipped, so the point over inner goes
    // to back.
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(root->hitTest(CGPointMake(115, 115)), back.get());
    front->setUserInteractionEnabled(true);

    // A rotated view is hit in its rotated shape.
    front->setTransform(CGAffineTransformMakeRotation(M_PI / 4));
    EXPECT_EQ(root->hitTest(CGPointMake(200, 200)), front.get());
    // Worked: (290, 110) is (90, −90) from front's center (200, 200). Undoing the 45° turn puts it
    // about 127 from the center along one axis, past the 100-point half side, so the hit falls
    // through to root.
    EXPECT_EQ(root->hitTest(CGPointMake(290, 110)), root.get());

    // Image views and labels take no touches by default.
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, 50, 50));
    // The label is in front of back and covers (5, 5), yet the hit still goes to back.
    root->addSubview(label);
    EXPECT_EQ(root->hitTest(CGPointMake(5, 5)), back.get());
}

TEST_F(ViewTest, SetNeedsDisplayDrawsWithTheCurrentContextInTheNextPass) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto view = std::make_shared<RecordingView>(CGRectMake(0, 0, 30, 20));
    window->addSubview(view);
    // Adding a view does not draw it at once; drawing waits for the pass.
    EXPECT_EQ(view->drawCount, 0);
    pump();  // the display pass of the main run loop
    EXPECT_EQ(view->drawCount, 1);
    EXPECT_NE(view->currentDuringDraw, nullptr);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);  // popped again
    // The drawing is kept: 30 × 20 points at the screen's scale.
    ASSERT_TRUE(view->layer()->contents());
    // Worked: 30 × 20 points become 60 × 40 pixels, so the screen scale here is 2.
    EXPECT_EQ(view->layer()->contents()->width(), 60);
    EXPECT_EQ(view->layer()->contents()->height(), 40);
    pump();
    EXPECT_EQ(view->drawCount, 1);  // nothing marked, nothing drawn
    view->setNeedsDisplay();
    // Two marks before one pass still produce a single draw.
    view->setNeedsDisplay();
    pump();
    EXPECT_EQ(view->drawCount, 2);

    // A plain view draws nothing and keeps no bitmap.
    auto plain = makeView(0, 0, 10, 10);
    window->addSubview(plain);
    pump();
    // Without a drawRect override, the view gets no backing bitmap.
    EXPECT_FALSE(plain->layer()->contents());
}

TEST_F(ViewTest, SetNeedsLayoutLaysOutInTheNextPass) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto view = std::make_shared<RecordingView>(CGRectMake(0, 0, 100, 100));
    auto child = std::make_shared<RecordingView>(CGRectMake(0, 0, 10, 10));
    window->addSubview(view);
    view->addSubview(child);
    pump();
    // The first pass lays out newly added views, the child as well as its parent.
    EXPECT_EQ(view->layoutCount, 1);
    EXPECT_EQ(child->layoutCount, 1);
    pump();
    EXPECT_EQ(view->layoutCount, 1);
    view->setNeedsLayout();
    pump();
    EXPECT_EQ(view->layoutCount, 2);
    // setNeedsLayout marks only the view; its child is not laid out again.
    EXPECT_EQ(child->layoutCount, 1);
    // A change of size marks the view; a move does not.
    view->setCenter(CGPointMake(10, 10));
    // A move by center keeps the size, so layoutIfNeeded does nothing.
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCount, 2);
    // Shrinking from 100 × 100 to 50 × 50 marks the view for layout.
    view->setBounds(CGRectMake(0, 0, 50, 50));
    EXPECT_TRUE(view->needsLayout());
    view->layoutIfNeeded();
    EXPECT_EQ(view->layoutCount, 3);
}

TEST_F(ViewTest, SizeToFitKeepsTheOrigin) {
    auto v = std::make_shared<FittingView>(CGRectMake(5, 6, 100, 100));
    v->sizeToFit();
    EXPECT_RECT_NEAR(v->frame(), 5, 6, 42, 17);
    auto plain = makeView(1, 2, 3, 4);
    // A plain view's fitting size is its current size, whatever size is offered.
    EXPECT_EQ(plain->sizeThatFits(CGSizeMake(100, 100)), CGSizeMake(3, 4));

    // A label measures its text; an image view its image.
    auto label = std::make_shared<UILabel>(CGRectMake(3, 4, 10, 10));
    label->setText("国国国");
    label->setFont(UIFont::systemFontOfSize(14));
    label->sizeToFit();
    const CGSize text = measureTextLine("国国国", *UIFont::systemFontOfSize(14));
    // The frame is the measured line rounded up to whole points, kept at origin (3, 4).
    EXPECT_RECT_NEAR(label->frame(), 3, 4, std::ceil(text.width), std::ceil(text.height));
    auto image = UIImage::imageWithCGImage(
        CGContext::createBitmap(CGSizeMake(8, 6), false, 2)->makeImage(), 2);
    auto imageView = std::make_shared<UIImageView>(image);
    EXPECT_RECT_NEAR(imageView->frame(), 0, 0, 8, 6);  // 16 × 12 pixels at scale 2
}

// The three constraint patterns of the screens.
TEST_F(ViewTest, LayoutConstraintsCentreAndShareWidths) {
    // Centre x and centre y equal to the parent's.
    auto parent = makeView(0, 0, 200, 100);
    auto spinner = makeView(0, 0, 20, 20);
    // Turning off mask translation leaves the spinner's placement to the added constraints.
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(spinner);
    parent->addConstraint(NSLayoutConstraint::constraintWithItem(
        spinner.get(), NSLayoutAttribute::CenterX, NSLayoutRelation::Equal, parent.get(),
        NSLayoutAttribute::CenterX, 1, 0));
    parent->addConstraint(NSLayoutConstraint::constraintWithItem(
        spinner.get(), NSLayoutAttribute::CenterY, NSLayoutRelation::Equal, parent.get(),
        NSLayoutAttribute::CenterY, 1, 0));
    parent->layoutIfNeeded();
    // Worked: (200 − 20) / 2 = 90 and (100 − 20) / 2 = 40; the spinner keeps its 20 × 20 size.
    EXPECT_RECT_NEAR(spinner->frame(), 90, 40, 20, 20);
    // After the parent grows, another layoutIfNeeded recentres the spinner at (140, 140).
    parent->setFrame(CGRectMake(0, 0, 300, 300));
    parent->layoutIfNeeded();
    EXPECT_RECT_NEAR(spinner->frame(), 140, 140, 20, 20);

    // Centring with the visual formats and the image's natural size.
    auto item = makeView(0, 0, 40, 30);
    auto image = UIImage::imageWithCGImage(
        CGContext::createBitmap(CGSizeMake(12, 10), false, 1)->makeImage());
    auto imageView = std::make_shared<UIImageView>(image);
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    item->addSubview(imageView);
    const std::map<std::string, UIView*> views{{"self", item.get()},
                                               {"_imageView", imageView.get()}};
    std::string error;
    // The test expects two constraints from each format: the spacing relation and the alignment
    // named by the option.
    auto v = NSLayoutConstraint::constraintsWithVisualFormat(
        "V:[self]-(<=1)-[_imageView]", NSLayoutFormatAlignAllCenterX, {}, views, &error);
    auto h = NSLayoutConstraint::constraintsWithVisualFormat(
        "H:[self]-(<=1)-[_imageView]", NSLayoutFormatAlignAllCenterY, {}, views, &error);
    EXPECT_EQ(v.size(), 2u) << error;
    EXPECT_EQ(h.size(), 2u) << error;
    item->addConstraints(v);
    item->addConstraints(h);
    item->layoutIfNeeded();
    // The image view keeps its natural 12 × 10 size, centred in 40 × 30: (40 − 12) / 2 = 14 and
    // (30 − 10) / 2 = 10.
    EXPECT_RECT_NEAR(imageView->frame(), 14, 10, 12, 10);

    // Equal widths: |[item0][item1(==item0)][item2(==item0)]| with heights and tops pinned.
    auto control = makeView(0, 0, 120, 30);
    std::vector<std::shared_ptr<UIView>> items;
    std::map<std::string, UIView*> named;
    std::string format = "|";
    for (int i = 0; i < 3; ++i) {
        auto it = makeView(0, 0, 0, 0);
        it->setTranslatesAutoresizingMaskIntoConstraints(false);
        control->addSubview(it);
        items.push_back(it);
        const std::string name = "item" + std::to_string(i);
        named[name] = it.get();
        // The finished format is "|[item0][item1(==item0)][item2(==item0)]|": both ends pinned,
        // all widths equal.
        format += i == 0 ? "[item0]" : "[" + name + "(==item0)]";
        control->addConstraint(NSLayoutConstraint::constraintWithItem(
            it.get(), NSLayoutAttribute::Height, NSLayoutRelation::Equal, control.get(),
            NSLayoutAttribute::Height, 1, 0));
        control->addConstraint(NSLayoutConstraint::constraintWithItem(
            it.get(), NSLayoutAttribute::Top, NSLayoutRelation::Equal, control.get(),
            NSLayoutAttribute::Top, 1, 0));
    }
    format += "|";
    auto chain = NSLayoutConstraint::constraintsWithVisualFormat(format, 0, {}, named, &error);
    ASSERT_FALSE(chain.empty()) << error;
    control->addConstraints(chain);
    control->layoutIfNeeded();
    // Worked: 120 / 3 = 40 per item, at x = 0, 40 and 80.
    for (int i = 0; i < 3; ++i) EXPECT_RECT_NEAR(items[i]->frame(), 40.0 * i, 0, 40, 30);
    control->setFrame(CGRectMake(0, 0, 240, 30));  // the width is set afterwards
    control->layoutIfNeeded();
    // The constraints relate to the parent, so doubling its width to 240 doubles each item to 80.
    for (int i = 0; i < 3; ++i) EXPECT_RECT_NEAR(items[i]->frame(), 80.0 * i, 0, 80, 30);

    // Per item: centre x = parent centre x × (2i + 1) / n, width = parent width / n.
    auto strip = makeView(0, 0, 160, 30);
    const int n = 4;
    std::vector<std::shared_ptr<UIView>> cells;
    for (int i = 0; i < n; ++i) {
        auto cell = makeView(0, 0, 1, 1);
        cell->setTranslatesAutoresizingMaskIntoConstraints(false);
        strip->addSubview(cell);
        cells.push_back(cell);
        strip->addConstraint(NSLayoutConstraint::constraintWithItem(
            cell.get(), NSLayoutAttribute::CenterY, NSLayoutRelation::Equal, strip.get(),
            NSLayoutAttribute::CenterY, 1, 0));
        // Worked for n = 4: the strip's centre x is 80, so cell i centres at 80 × (2i + 1) / 4 =
        // 20, 60, 100, 140 with width 40, giving x = 0, 40, 80, 120.
        strip->addConstraint(NSLayoutConstraint::constraintWithItem(
            cell.get(), NSLayoutAttribute::CenterX, NSLayoutRelation::Equal, strip.get(),
            NSLayoutAttribute::CenterX, (2.0 * i + 1) / n, 0));
        strip->addConstraint(NSLayoutConstraint::constraintWithItem(
            cell.get(), NSLayoutAttribute::Width, NSLayoutRelation::Equal, strip.get(),
            NSLayoutAttribute::Width, 1.0 / n, 0));
        strip->addConstraint(NSLayoutConstraint::constraintWithItem(
            cell.get(), NSLayoutAttribute::Height, NSLayoutRelation::Equal, strip.get(),
            NSLayoutAttribute::Height, 1, 0));
    }
    strip->layoutIfNeeded();
    for (int i = 0; i < n; ++i) EXPECT_RECT_NEAR(cells[i]->frame(), 40.0 * i, 0, 40, 30);

    // Formats that cannot be read give nothing.
    for (const char* bad : {"H:[nobody]", "[item0", "X:[item0]", "[item0]-", "|-(<=)-[item0]"}) {
        // The five inputs are an unknown view name, an unclosed bracket, an unknown orientation, a
        // trailing connection and a relation without a number. Each must return no constraints and
        // set the error text.
        error.clear();
        EXPECT_TRUE(
            NSLayoutConstraint::constraintsWithVisualFormat(bad, 0, {}, named, &error).empty())
            << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A constraint whose item is gone no longer applies.
    {
        // gone is destroyed at the end of this block while strip still holds the constraint that
        // names it.
        auto gone = makeView(0, 0, 5, 5);
        strip->addConstraint(NSLayoutConstraint::constraintWithItem(
            cells[0].get(), NSLayoutAttribute::Left, NSLayoutRelation::Equal, gone.get(),
            NSLayoutAttribute::Right, 1, 0));
    }
    strip->setNeedsLayout();
    strip->layoutIfNeeded();
    // The dead constraint is skipped, and cell 0 keeps its place.
    EXPECT_RECT_NEAR(cells[0]->frame(), 0, 0, 40, 30);
}

// Exact-class and kind tests.
TEST_F(ViewTest, KindAndExactClassAreTold) {
    std::shared_ptr<UIView> label = std::make_shared<UILabel>();
    std::shared_ptr<UIView> window = std::make_shared<UIWindow>();
    std::shared_ptr<UIView> none;
    // isKindOf accepts subclasses and isMemberOf only the exact class; a null pointer fails both.
    EXPECT_TRUE(isKindOf<UIView>(label));
    EXPECT_TRUE(isKindOf<UILabel>(label));
    EXPECT_FALSE(isMemberOf<UIView>(label));
    EXPECT_TRUE(isMemberOf<UILabel>(label));
    EXPECT_TRUE(isMemberOf<UIWindow>(window));
    EXPECT_FALSE(isKindOf<UILabel>(window));
    EXPECT_FALSE(isKindOf<UIView>(none));
    EXPECT_FALSE(isMemberOf<UIView>(none));
    // asKindOf returns the same object under the target type, or null when the kind does not
    // match.
    EXPECT_EQ(asKindOf<UILabel>(label).get(), label.get());
    EXPECT_EQ(asKindOf<UILabel>(window), nullptr);
    EXPECT_EQ(label->className(), "UILabel");
    // rfind from position 0 can only match at the start, so this checks a prefix.
    EXPECT_EQ(window->description().rfind("<UIWindow: 0x", 0), 0u);
}
