/*
 * Tests the layer model: frame geometry from position, anchor point and transform, property
 * defaults and limits, sublayer order, key-path access, custom animatable keys and presentation
 * copies, delegate drawing, when views redraw, point conversion, hit testing, and shape-layer
 * subpaths. Three helpers in the anonymous namespace record what they paint, so the tests can
 * count draws or see which value was drawn. Tests drive display through displayIfNeeded, the
 * fixture's pump(), Snapshot::renderView and AnimationEngine::advance, and then check what the
 * layers hold afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CALayer.h"
#include "CAShapeLayer.h"
#include "CGAffineTransform.h"
#include "KindOf.h"
#include "Snapshot.h"
#include "UIColor.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIView.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// A pie-slice-like layer with two animatable angles of its own that redraws when they
// change and records the angles it painted with.
class SliceLayer : public CALayer {
public:
    SliceLayer() = default;
    // The field names match the key strings used below, so a key path such as "m_endangle" reaches
    // these fields through the overridden key methods.
    double m_startangle = 0;
    double m_endangle = 0;
    // Held through a shared_ptr so that copies made by copyLayer share one vector; what a
    // presentation copy paints is then read back from the model layer.
    std::shared_ptr<std::vector<double>> painted = std::make_shared<std::vector<double>>();

    std::string className() const override { return "SliceLayer"; }
    // Returning true for the two angle keys makes any write to them mark the layer for redisplay;
    // every other key is left to the base class.
    bool needsDisplayForKey(std::string_view key) const override {
        return key == "m_startangle" || key == "m_endangle" || CALayer::needsDisplayForKey(key);
    }
    AnimationValue valueForKey(std::string_view key) const override {
        if (key == "m_startangle") return m_startangle;
        if (key == "m_endangle") return m_endangle;
        return CALayer::valueForKey(key);
    }
    // Only a double is taken for the two angle keys; a value of another type, or any other key,
    // falls through to the base class.
    bool setValueForKey(std::string_view key, const AnimationValue& value) override {
        const double* v = std::get_if<double>(&value);
        if (key == "m_startangle" && v) {
            m_startangle = *v;
            return true;
        }
        if (key == "m_endangle" && v) {
            m_endangle = *v;
            return true;
        }
        return CALayer::setValueForKey(key, value);
    }
    // The copy constructor keeps the subclass and both angles, and shares the painted vector with
    // the original.
    std::shared_ptr<CALayer> copyLayer() const override {
        return std::make_shared<SliceLayer>(*this);
    }
    // Records m_endangle before filling, so a test can tell which angle a model or presentation
    // copy drew with.
    void drawInContext(CGContext& context) override {
        painted->push_back(m_endangle);
        context.setFillColor(CGColor{0, 0, 1, 1});
        context.fillRect(bounds());
    }
};

// A delegate that reports through setResponds that it handles drawing; it counts its calls, notes
// the current UIGraphics context, and fills only pixel (0,0) green.
class Painter : public CALayerDelegate {
public:
    Painter() { setResponds({CALayerDelegateOp::DrawLayerInContext}); }
    int calls = 0;
    CGContext* current = nullptr;
    void drawLayerInContext(CALayer&, CGContext& context) override {
        ++calls;
        // Captured so the test can check that a drawing context is current while the delegate
        // draws.
        current = UIGraphicsGetCurrentContext();
        context.setFillColor(CGColor{0, 1, 0, 1});
        context.fillRect(CGRectMake(0, 0, 1, 1));
    }
};

// A view that paints itself red and counts its paintings.
class CountingView : public UIView {
public:
    using UIView::UIView;
    int paints = 0;
    // Draws into the current UIGraphics context rather than a passed context and fills its whole
    // bounds, so every pixel inside the view reads red.
    void drawRect(CGRect) override {
        ++paints;
        auto* context = UIGraphicsGetCurrentContext();
        context->setFillColor(CGColor{1, 0, 0, 1});
        context->fillRect(bounds());
    }
};

}  // namespace

TEST_F(ViewTest, LayerGeometryFollowsPositionAnchorAndTransform) {
    auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 100, 40));
    layer->setPosition(CGPointMake(50, 20));
    // Default anchor (0.5, 0.5): origin = position minus half the size, (50 − 50, 20 − 20) = (0,
    // 0).
    EXPECT_RECT_NEAR(layer->frame(), 0, 0, 100, 40);

    struct Case {
        const char* name;
        CGPoint anchor;
        CGAffineTransform transform;
        CGRect frame;
    };
    // With position fixed at (50, 20): anchor (1, 1) gives origin (50 − 100, 20 − 40) = (−50,
    // −20); doubling about the centre gives size 200×80 at (50 − 100, 20 − 40); about the top left
    // the origin stays at the position; a half turn maps the rectangle onto itself.
    const Case cases[] = {
        {"centre", CGPointMake(0.5, 0.5), CGAffineTransformIdentity, CGRectMake(0, 0, 100, 40)},
        {"top left anchor", CGPointMake(0, 0), CGAffineTransformIdentity,
         CGRectMake(50, 20, 100, 40)},
        {"bottom right anchor", CGPointMake(1, 1), CGAffineTransformIdentity,
         CGRectMake(-50, -20, 100, 40)},
        {"doubled about the centre", CGPointMake(0.5, 0.5), CGAffineTransformMakeScale(2, 2),
         CGRectMake(-50, -20, 200, 80)},
        {"doubled about the top left", CGPointMake(0, 0), CGAffineTransformMakeScale(2, 2),
         CGRectMake(50, 20, 200, 80)},
        {"half turn", CGPointMake(0.5, 0.5), CGAffineTransformMakeRotation(M_PI),
         CGRectMake(0, 0, 100, 40)},
    };
    // Each case sets both the anchor and the transform, so no earlier case carries over into the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layer->setAnchorPoint(c.anchor);
        layer->setAffineTransform(c.transform);
        EXPECT_RECT_NEAR(layer->frame(), c.frame.origin.x, c.frame.origin.y, c.frame.size.width,
                         c.frame.size.height);
    }
    // The frame sets the position by the anchor point and the bounds size.
    layer->setAffineTransform(CGAffineTransformIdentity);
    // With anchor (0, 0), setFrame puts the position at the frame's origin and the bounds at the
    // frame's size, with a zero origin.
    layer->setAnchorPoint(CGPointMake(0, 0));
    layer->setFrame(CGRectMake(10, 10, 30, 30));
    EXPECT_POINT_NEAR(layer->position(), 10, 10);
    EXPECT_RECT_NEAR(layer->bounds(), 0, 0, 30, 30);
}

TEST_F(ViewTest, LayerPropertiesHaveTheirDefaultsAndLimits) {
    auto layer = CALayer::layer();
    EXPECT_EQ(layer->opacity(), 1);
    EXPECT_FALSE(layer->isHidden());
    EXPECT_FALSE(layer->backgroundColor().has_value());
    ASSERT_TRUE(layer->borderColor().has_value());
    EXPECT_EQ(*layer->borderColor(), (CGColor{0, 0, 0, 1}));
    EXPECT_EQ(layer->borderWidth(), 0);
    EXPECT_EQ(layer->cornerRadius(), 0);
    EXPECT_FALSE(layer->masksToBounds());
    EXPECT_EQ(layer->shadowOpacity(), 0);
    EXPECT_EQ(layer->shadowOffset(), CGSizeMake(0, -3));
    EXPECT_EQ(layer->shadowRadius(), 3);
    EXPECT_EQ(layer->contentsScale(), 1);
    EXPECT_POINT_NEAR(layer->anchorPoint(), 0.5, 0.5);

    // Opacity is held in [0, 1] and NaN reads as 0; a negative corner radius reads as 0.
    layer->setOpacity(1.5);
    EXPECT_EQ(layer->opacity(), 1);
    layer->setOpacity(-1);
    EXPECT_EQ(layer->opacity(), 0);
    layer->setOpacity(NAN);
    EXPECT_EQ(layer->opacity(), 0);
    layer->setCornerRadius(-4);
    EXPECT_EQ(layer->cornerRadius(), 0);
    layer->setBorderWidth(2);
    layer->setBorderColor(CGColor{1, 0, 0, 1});
    layer->setShadowPath(CGPath{});
    layer->setShadowOpacity(0.5);
    EXPECT_EQ(layer->borderWidth(), 2);
    EXPECT_EQ(layer->shadowOpacity(), 0.5);
    EXPECT_TRUE(layer->shadowPath().has_value());
    // A zero contents scale falls back to 1.
    layer->setContentsScale(0);
    EXPECT_EQ(layer->contentsScale(), 1);

    // A view's layer carries the view's appearance, at the screen's scale.
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    view->setBackgroundColor(UIColor::redColor());
    view->setAlpha(0.25);
    view->setClipsToBounds(true);
    EXPECT_EQ(*view->layer()->backgroundColor(), (CGColor{1, 0, 0, 1}));
    EXPECT_EQ(view->layer()->opacity(), 0.25);
    EXPECT_TRUE(view->layer()->masksToBounds());
    EXPECT_EQ(view->layer()->contentsScale(), 2);
    // Clearing the view's background colour clears the layer's as well.
    view->setBackgroundColor(nullptr);
    EXPECT_FALSE(view->layer()->backgroundColor().has_value());
    EXPECT_EQ(view->layer()->owningView(), view.get());
}

TEST_F(ViewTest, SublayersAreOrderedAndCannotFormCycles) {
    auto root = CALayer::layer(), a = CALayer::layer(), b = CALayer::layer(), c = CALayer::layer();
    root->addSublayer(a);
    root->addSublayer(b);
    // After the two adds the order is [a, b]; inserting c at index 0 gives [c, a, b].
    root->insertSublayer(c, 0);  // the reference layer goes below
    ASSERT_EQ(root->sublayers().size(), 3u);
    EXPECT_EQ(root->sublayers()[0], c);
    EXPECT_EQ(root->sublayers()[2], b);
    // Moving c above b gives [a, b, c]; moving it below a gives [c, a, b] again.
    root->insertSublayerAbove(c, b.get());
    EXPECT_EQ(root->sublayers()[2], c);
    root->insertSublayerBelow(c, a.get());
    EXPECT_EQ(root->sublayers()[0], c);
    a->addSublayer(root);  // a cycle: ignored
    EXPECT_EQ(root->superlayer(), nullptr);
    b->removeFromSuperlayer();
    EXPECT_EQ(b->superlayer(), nullptr);
    EXPECT_EQ(root->sublayers().size(), 2u);
    // After b is removed root holds [c, a]; adding c to a moves it, so root keeps only a.
    a->addSublayer(c);  // moves
    EXPECT_EQ(c->superlayer(), a.get());
    EXPECT_EQ(root->sublayers().size(), 1u);
}

TEST_F(ViewTest, KeyPathsReadAndWriteLayerProperties) {
    auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 100, 50));
    layer->setPosition(CGPointMake(10, 20));

    struct Case {
        const char* path;
        AnimationValue value;
    };
    // Each path is written and then read back; later partial writes such as position.x and
    // bounds.size.width change parts of what earlier whole-value writes set.
    const Case cases[] = {
        {"position.x", 33.0},
        {"position.y", 44.0},
        {"position", CGPointMake(1, 2)},
        {"bounds.size", CGSizeMake(30, 40)},
        {"bounds.size.width", 31.0},
        {"bounds", CGRectMake(0, 0, 60, 70)},
        {"opacity", 0.5},
        {"cornerRadius", 6.0},
        {"borderWidth", 1.5},
        {"backgroundColor", CGColor{0, 1, 0, 1}},
        {"shadowOpacity", 0.3},
        {"shadowOffset", CGSizeMake(1, 1)},
        {"transform.rotation.z", 0.75},
        {"transform.scale", 2.0},
        {"transform.translation.y", -12.0},
        {"transform.translation.x", 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(layer->setValueForKeyPath(c.path, c.value));
        EXPECT_TRUE(valuesEqual(layer->valueForKeyPath(c.path), c.value))
            << describeValue(layer->valueForKeyPath(c.path));
    }
    // Parts of the transform keep each other.
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.rotation")), 0.75, 1e-9);
    EXPECT_NEAR(std::get<double>(layer->valueForKeyPath("transform.scale.x")), 2, 1e-9);
    EXPECT_NEAR(layer->affineTransform().tx, 7, 1e-9);
    EXPECT_NEAR(layer->affineTransform().ty, -12, 1e-9);

    // An unknown key and a value of the wrong type are refused; an unknown key reads as the empty
    // value, and writing the empty value clears an optional colour.
    EXPECT_FALSE(layer->setValueForKeyPath("nonsense", 1.0));
    EXPECT_FALSE(layer->setValueForKeyPath("opacity", CGPointMake(1, 1)));
    EXPECT_TRUE(isEmptyValue(layer->valueForKeyPath("nonsense")));
    EXPECT_TRUE(layer->setValueForKeyPath("backgroundColor", AnimationValue{}));
    EXPECT_FALSE(layer->backgroundColor().has_value());
}

TEST_F(ViewTest, CustomKeysRedrawAndSurviveIntoPresentationCopies) {
    auto slice = std::make_shared<SliceLayer>();
    slice->setBounds(CGRectMake(0, 0, 10, 10));
    // A new layer is not dirty; the key-path write goes through setValueForKey, and
    // needsDisplayForKey then marks it.
    EXPECT_FALSE(slice->needsDisplay());
    EXPECT_TRUE(slice->setValueForKeyPath("m_endangle", 1.0));
    EXPECT_TRUE(slice->needsDisplay());
    // displayIfNeeded calls drawInContext once and keeps the painted bitmap as contents.
    slice->displayIfNeeded();
    ASSERT_EQ(slice->painted->size(), 1u);
    EXPECT_EQ(slice->painted->back(), 1.0);
    ASSERT_TRUE(slice->contents());

    // copyLayer keeps the class and the fields.
    auto copy = slice->copyLayer();
    EXPECT_TRUE(isMemberOf<SliceLayer>(copy));
    EXPECT_EQ(std::static_pointer_cast<SliceLayer>(copy)->m_endangle, 1.0);
    EXPECT_TRUE(copy->sublayers().empty());

    // An animation of the key paints presentation copies with the interpolated value; the
    // model keeps its own value and redraws when the animation ends.
    slice->m_endangle = 2.0;
    auto grow = CABasicAnimation::animationWithKeyPath("m_endangle");
    grow->setFromValue(0.0);
    grow->setToValue(2.0);
    grow->setDuration(0.5);
    slice->addAnimation(grow, "");
    // Halfway through the 0.5 s duration the expected value 1.0 is the midpoint of 0 and 2.
    AnimationEngine::advance(0.25);
    auto shown = slice->presentationLayer();
    EXPECT_NE(shown.get(), slice.get());
    EXPECT_EQ(shown->modelLayer(), slice);
    EXPECT_NEAR(std::static_pointer_cast<SliceLayer>(shown)->m_endangle, 1.0, 1e-9);
    EXPECT_TRUE(shown->needsDisplay());
    // The presentation copy paints into the shared vector, so the model's painted list gets 1.0
    // while its own angle stays 2.0.
    shown->display();
    EXPECT_NEAR(slice->painted->back(), 1.0, 1e-9);
    EXPECT_EQ(slice->m_endangle, 2.0);
    // The second 0.25 s reaches the end of the animation: the model is marked for redisplay, and
    // presentationLayer returns the model itself.
    AnimationEngine::advance(0.25);
    EXPECT_TRUE(slice->needsDisplay());
    slice->displayIfNeeded();
    EXPECT_EQ(slice->painted->back(), 2.0);
    EXPECT_EQ(slice->presentationLayer(), slice);
}

TEST_F(ViewTest, LayerDelegateDrawsWhenItAnswers) {
    auto layer = CALayer::layer();
    layer->setBounds(CGRectMake(0, 0, 4, 4));
    auto painter = std::make_shared<Painter>();
    layer->setDelegate(painter);
    layer->setNeedsDisplay();
    layer->displayIfNeeded();
    EXPECT_EQ(painter->calls, 1);
    // A non-null pointer shows that a UIGraphics context was current during the delegate call.
    EXPECT_NE(painter->current, nullptr);
    ASSERT_TRUE(layer->contents());
    // Painter fills only the 1×1 square at the origin of the 4×4 bitmap.
    EXPECT_EQ(layer->contents()->pixelAt(0, 0), (RGBA8{0, 255, 0, 255}));

    // A delegate that is gone reads as none: nothing is painted, nothing kept.
    painter.reset();
    // Contents are cleared first, so the check below shows that no new bitmap was made.
    layer->setContents(nullptr);
    layer->setNeedsDisplay();
    layer->displayIfNeeded();
    EXPECT_FALSE(layer->contents());
}

// A shown view whose drawing did not change is not drawn again, frame after frame, nor when
// it only moves (as the rows of a scrolled list do); its drawing is the same image until it
// is asked to draw again.
TEST_F(ViewTest, AShownViewThatDidNotChangeIsNotDrawnAgain) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->setBackgroundColor(UIColor::whiteColor());
    auto screen = std::make_shared<CountingView>(CGRectMake(0, 0, 320, 20));
    auto row = std::make_shared<CountingView>(CGRectMake(0, 100, 320, 44));
    window->addSubview(screen);
    window->addSubview(row);
    pump();
    ASSERT_EQ(screen->paints, 1);
    ASSERT_EQ(row->paints, 1);
    // Kept so the identity of the bitmap can be compared after the moves.
    const CGImageRef drawn = row->layer()->contents();
    ASSERT_TRUE(drawn);

    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // The row moves 10 points down each frame: tops 100, 110 and 120.
        const int top = 100 + 10 * frame;
        row->setFrame(CGRectMake(0, top, 320, 44));
        pump();
        // Rendered at scale 1, so pixel coordinates equal points.
        const CGImageRef shown = Snapshot::renderView(*window, 1);
        ASSERT_TRUE(shown);
        // One point above the row is the white window; one point inside is the red row; top + 45
        // is just below the 44-point row.
        EXPECT_EQ(shown->pixelAt(5, top - 1), (RGBA8{255, 255, 255, 255}));
        EXPECT_EQ(shown->pixelAt(5, top + 1), (RGBA8{255, 0, 0, 255}));
        EXPECT_EQ(shown->pixelAt(5, top + 45), (RGBA8{255, 255, 255, 255}));
    }
    // Moving and re-rendering called no drawRect, and the row still holds the very same image
    // object.
    EXPECT_EQ(screen->paints, 1);
    EXPECT_EQ(row->paints, 1);
    EXPECT_EQ(row->layer()->contents(), drawn);

    // Only the row is marked, so rendering redraws it alone.
    row->setNeedsDisplay();
    Snapshot::renderView(*window);
    EXPECT_EQ(screen->paints, 1);
    EXPECT_EQ(row->paints, 2);
}

// A hidden view shows nothing: the bitmaps its layers drew are let go of (a screen left hidden
// in its container held them for as long as the container lived), it is not drawn while
// hidden, and it is drawn again when shown. A picture set by the code stays.
TEST_F(ViewTest, AHiddenViewLetsGoOfWhatItDrewAndDrawsAgainWhenShown) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto screen = std::make_shared<CountingView>(CGRectMake(0, 0, 320, 400));
    auto row = std::make_shared<CountingView>(CGRectMake(0, 0, 320, 44));
    auto picture = std::make_shared<UIView>(CGRectMake(0, 50, 10, 10));
    // Builds an opaque 10×10 red bitmap at scale 1, to give the picture view contents set by code
    // rather than drawn.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(10, 10), true, 1);
    UIGraphicsGetCurrentContext()->setFillColor(CGColor{1, 0, 0, 1});
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 10, 10));
    const auto red = UIGraphicsGetImageFromCurrentImageContext()->cgImage();
    UIGraphicsEndImageContext();
    picture->layer()->setContents(red);
    screen->addSubview(row);
    screen->addSubview(picture);
    window->addSubview(screen);
    // Both views are marked, so the first pump paints each once.
    screen->setNeedsDisplay();
    row->setNeedsDisplay();
    pump();
    ASSERT_EQ(screen->paints, 1);
    ASSERT_EQ(row->paints, 1);
    ASSERT_TRUE(screen->layer()->contents());
    ASSERT_TRUE(row->layer()->contents());

    // Hiding the screen drops the drawn contents of its own layer and of the row beneath it, but
    // the picture keeps the contents that were assigned to it.
    screen->setHidden(true);
    EXPECT_FALSE(screen->layer()->contents());
    EXPECT_FALSE(row->layer()->contents());
    EXPECT_EQ(picture->layer()->contents(), red);
    // Asked to draw while hidden: nothing is drawn until it shows.
    row->setNeedsDisplay();
    pump();
    EXPECT_EQ(screen->paints, 1);
    EXPECT_EQ(row->paints, 1);
    EXPECT_FALSE(row->layer()->contents());

    // Showing it again repaints both views once; the row's pixel (5, 5) is its red fill.
    screen->setHidden(false);
    pump();
    EXPECT_EQ(screen->paints, 2);
    EXPECT_EQ(row->paints, 2);
    ASSERT_TRUE(screen->layer()->contents());
    EXPECT_EQ(row->layer()->contents()->pixelAt(5, 5), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(picture->layer()->contents(), red);
    // Hiding what is hidden, or showing what shows, changes nothing.
    screen->setHidden(false);
    pump();
    EXPECT_EQ(screen->paints, 2);
    window->setHidden(true);
}

// Touches are converted into a reference layer's coordinates.
TEST_F(ViewTest, LayerPointsConvertIntoSublayers) {
    auto root = CALayer::layer();
    // The reference layer sits at (50, 50) in root, so root point (150, 150) is (100, 100) in the
    // reference.
    root->setFrame(CGRectMake(0, 0, 300, 300));
    auto reference = CALayer::layer();
    reference->setFrame(CGRectMake(50, 50, 200, 200));
    root->insertSublayer(reference, 0);
    auto slice = CALayer::layer();
    slice->setFrame(CGRectMake(50, 50, 200, 200));
    // The position moves from (150, 150) to (160, 150), shifting the slice's frame origin to (60,
    // 50); slice point (100, 100) is root (160, 150) and reference (110, 100).
    slice->setPosition(CGPointMake(160, 150));  // pulled out by 10 points
    root->addSublayer(slice);

    EXPECT_POINT_NEAR(reference->convertPointFromLayer(CGPointMake(150, 150), root.get()), 100,
                      100);
    EXPECT_POINT_NEAR(root->convertPointToLayer(CGPointMake(150, 150), reference.get()), 100, 100);
    EXPECT_POINT_NEAR(slice->convertPointToLayer(CGPointMake(100, 100), reference.get()), 110, 100);
    EXPECT_RECT_NEAR(slice->convertRectToLayer(slice->bounds(), root.get()), 60, 50, 200, 200);

    // A quarter turn about the reference's centre, at root (150, 150): root point (150, 50) is 100
    // above that centre, and undoing the turn puts it 100 left of the bounds centre (100, 100),
    // which is (0, 100).
    reference->setAffineTransform(CGAffineTransformMakeRotation(M_PI / 2));
    EXPECT_POINT_NEAR(reference->convertPointFromLayer(CGPointMake(150, 50), root.get()), 0, 100);

    // x = 255 is inside the slice (60 to 260) but outside the reference; (5, 5) hits only root;
    // (−5, 5) misses root; a hidden slice is passed over.
    EXPECT_EQ(root->hitTest(CGPointMake(255, 150)), slice.get());
    EXPECT_EQ(root->hitTest(CGPointMake(5, 5)), root.get());
    EXPECT_EQ(root->hitTest(CGPointMake(-5, 5)), nullptr);
    slice->setHidden(true);
    EXPECT_EQ(root->hitTest(CGPointMake(255, 150)), root.get());
}

TEST_F(ViewTest, ShapeLayersStrokePartOfTheirPath) {
    // The path is 200 long in all (two 100-point legs), and start and end are fractions of that
    // length: 0.25 is 50 along, (50, 0); 0.75 is 150 along, (100, 50); 0.5 is the corner, (100,
    // 0).
    CGPath line;
    line.moveToPoint(CGPointMake(0, 0));
    line.addLineToPoint(CGPointMake(100, 0));
    line.addLineToPoint(CGPointMake(100, 100));

    struct Case {
        double start, end;
        CGPoint first, last;
    };
    const Case cases[] = {
        {0, 0.25, CGPointMake(0, 0), CGPointMake(50, 0)},
        {0.25, 0.75, CGPointMake(50, 0), CGPointMake(100, 50)},
        {0.5, 1, CGPointMake(100, 0), CGPointMake(100, 100)},
    };
    for (const auto& c : cases) {
        const CGPath part = CAShapeLayer::subpath(line, c.start, c.end);
        ASSERT_FALSE(part.isEmpty());
        EXPECT_POINT_NEAR(part.elements().front().points[0], c.first.x, c.first.y);
        EXPECT_POINT_NEAR(part.currentPoint(), c.last.x, c.last.y);
    }
    // An empty range gives an empty path; the full range gives a path equal to the input.
    EXPECT_TRUE(CAShapeLayer::subpath(line, 0.5, 0.5).isEmpty());
    EXPECT_EQ(CAShapeLayer::subpath(line, 0, 1), line);

    auto shape = CAShapeLayer::layer();
    // Defaults are a black fill, no stroke and strokeEnd 1; a strokeEnd of 4 is held at 1.
    EXPECT_EQ(*shape->fillColor(), (CGColor{0, 0, 0, 1}));
    EXPECT_FALSE(shape->strokeColor().has_value());
    EXPECT_EQ(shape->strokeEnd(), 1);
    shape->setPath(line);
    EXPECT_TRUE(shape->setValueForKeyPath("strokeEnd", 0.5));
    EXPECT_EQ(shape->strokeEnd(), 0.5);
    shape->setStrokeEnd(4);
    EXPECT_EQ(shape->strokeEnd(), 1);
    // The copy keeps the subclass and the path.
    auto copy = shape->copyLayer();
    EXPECT_TRUE(isMemberOf<CAShapeLayer>(copy));
    EXPECT_TRUE(std::static_pointer_cast<CAShapeLayer>(copy)->path().has_value());
}
