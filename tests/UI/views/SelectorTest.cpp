// The choice control and its sign as a person uses them: fingers down, out, back in and up,
// the tick and circle animating on the manual clock, the colours of every state and the
// placement of sign and title.

#include <cmath>

#include "CAAnimation.h"
#include "CRoundView.h"
#include "CSelector.h"
#include "CSelectorSignView.h"
#include "CTickLayer.h"
#include "NSStringExtend.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIScreen.h"
#include "ViewsTestSupport.h"

namespace {

// Reads the colour's RGBA and checks each colour channel within the tolerance. Alpha must be 1, so
// any translucent colour fails. A null colour stops the test.
void expectSelectorColor(const std::shared_ptr<UIColor>& color, CGFloat r, CGFloat g, CGFloat b,
                         CGFloat tolerance = 1e-6) {
    ASSERT_TRUE(color);
    CGFloat cr = 0, cg = 0, cb = 0, ca = 0;
    color->getRed(&cr, &cg, &cb, &ca);
    EXPECT_NEAR(cr, r, tolerance);
    EXPECT_NEAR(cg, g, tolerance);
    EXPECT_NEAR(cb, b, tolerance);
    EXPECT_NEAR(ca, 1, 1e-6);
}

void expectSelectorColor(const std::shared_ptr<UIColor>& color, uint32_t hex) {
    expectSelectorColor(color, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0,
                        (hex & 0xFF) / 255.0);
}

// Fills a bitmap of the given size at scale 1 with one colour and wraps it as an image, so every
// pixel shows that colour.
std::shared_ptr<UIImage> selectorTestImage(CGFloat width, CGFloat height, CGColor color) {
    auto context = CGContext::createBitmap(CGSizeMake(width, height), false, 1);
    context->setFillColor(color);
    context->fillRect(CGRectMake(0, 0, width, height));
    return UIImage::imageWithCGImage(context->makeImage());
}

// Returns the line width shown on screen, read from the presentation layer. It returns −1 when
// there is no presentation copy of the tick type, so a missing layer fails every width check that
// follows.
double selectorPresentedLineWidth(CTickLayer& layer) {
    auto shown = std::dynamic_pointer_cast<CTickLayer>(layer.presentationLayer());
    return shown ? shown->lineWidth() : -1;
}

using TickLayerTest = ViewsTest;

TEST_F(TickLayerTest, DrawsItsTickWithAnAnimatableWidth) {
    auto tickLayer = std::make_shared<CTickLayer>();
    CTickLayer& tick = *tickLayer;
    // Defaults: a 2-point white line, drawn at the screen's scale.
    EXPECT_EQ(tick.lineWidth(), 2);
    expectSelectorColor(tick.renderColor(), 1, 1, 1);
    EXPECT_EQ(tick.contentsScale(), UIScreen::mainScreen()->scale());
    // Only lineWidth makes the layer redraw when it changes, which is what lets the width animate
    // frame by frame.
    EXPECT_TRUE(tick.needsDisplayForKey("lineWidth"));
    EXPECT_FALSE(tick.needsDisplayForKey("opacity"));

    // The path: (2/7, 1/2) → (3/7, 5/7) → (11/14, 2/7) of the box.
    const CGPath path = CTickLayer::tickPath(CGSizeMake(28, 28));
    ASSERT_EQ(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[0].type, CGPathElementType::MoveToPoint);
    EXPECT_EQ(path.elements()[0].points[0], CGPointMake(8, 14));
    EXPECT_EQ(path.elements()[1].points[0], CGPointMake(12, 20));
    EXPECT_EQ(path.elements()[2].points[0], CGPointMake(22, 8));

    // Presentation copies carry the width and the colour.
    tick.setLineWidth(3.5);
    tick.setRenderColor(UIColor::redColor());
    // copyLayer must carry both custom properties, since presentation copies taken during an
    // animation are read for them.
    auto copy = std::dynamic_pointer_cast<CTickLayer>(tick.copyLayer());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->lineWidth(), 3.5);
    expectSelectorColor(copy->renderColor(), 1, 0, 0);
    // Setting by key path accepts a number but rejects a point, returning false.
    EXPECT_TRUE(tick.setValueForKeyPath("lineWidth", 5.0));
    EXPECT_EQ(tick.lineWidth(), 5);
    EXPECT_FALSE(tick.setValueForKeyPath("lineWidth", CGPointMake(1, 1)));

    // It paints a red tick on nothing.
    tick.setBounds(CGRectMake(0, 0, 28, 28));
    // Scale 1 makes pixel coordinates equal points for the reads below.
    tick.setContentsScale(1);
    auto image = Snapshot::renderLayer(tick, 1);
    ASSERT_TRUE(image);
    // (12, 19) lies beside the tick's lower corner at (12, 20), so it is painted. (2, 2) is far
    // from every stroke and stays transparent.
    EXPECT_GT(image->pixelAt(12, 19).alpha, 200);
    EXPECT_GT(image->pixelAt(12, 19).red, 200);
    EXPECT_EQ(image->pixelAt(2, 2).alpha, 0);
    tick.setRenderColor(nullptr);  // no colour: nothing painted, no crash
    // With no colour, the same pixel stays transparent.
    EXPECT_EQ(Snapshot::renderLayer(tick, 1)->pixelAt(12, 19).alpha, 0);
}

using SignViewTest = ViewsTest;

TEST_F(SignViewTest, StateColourTable) {
    // Type 0 is the check box and type 1 the radio, as the geometry test shows by which sub-view
    // each one has.
    auto sign = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 20, 20), 0u);
    expectSelectorColor(sign->renderColor(), 0x3498DB);
    // The highlight colours come from the render colour: brighter, then lighter.
    expectSelectorColor(sign->highlightBackgroundColor(), 0.221, 0.645, 0.929, 1e-3);
    const auto grey = UIColor::lightGrayColor();
    const auto white = UIColor::whiteColor();
    struct Row {
        bool highlighted, enabled, selected;
        std::shared_ptr<UIColor> background, foreground;
    };
    // When highlighted, the highlight foreground is used whether the sign is enabled or not, and a
    // selected sign also takes the highlight background. An unhighlighted, unselected sign is grey
    // with a white foreground when enabled, and grey with a light foreground when disabled. A
    // disabled, selected sign has fixed colours of its own.
    const Row rows[] = {
        {true, true, true, sign->highlightBackgroundColor(), sign->highlightForegroundColor()},
        {true, false, true, sign->highlightBackgroundColor(), sign->highlightForegroundColor()},
        {true, true, false, grey, sign->highlightForegroundColor()},
        {false, true, true, sign->renderColor(), white},
        {false, true, false, grey, white},
        {false, false, true, UIColorExtend::colorWithHex(0xECF0F1),
         UIColorExtend::colorWithHex(0x95A5A6)},
        {false, false, false, grey, UIColorExtend::colorWithHex(0xECF0F1)},
    };
    // Each row sets all three states, so an earlier row leaves nothing behind.
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.highlighted << row.enabled << row.selected);
        sign->setHighlighted(row.highlighted);
        sign->setEnabled(row.enabled);
        sign->setSelected(row.selected);
        EXPECT_TRUE(sign->backgroundColorWithCurState()->isEqual(*row.background));
        EXPECT_TRUE(sign->foregroundColorWithCurState()->isEqual(*row.foreground));
        // The computed colours must also reach the background view and the tick layer.
        EXPECT_TRUE(sign->backroundView()->backgroundColor()->isEqual(*row.background));
        EXPECT_TRUE(sign->tickLayer()->renderColor()->isEqual(*row.foreground));
    }
    // A disabled, selected check box: a 0x95A5A6 tick on 0xECF0F1, as painted.
    sign->setSelected(true);
    Snapshot::save(*sign, "sign_disabled_selected", 4);
    auto image = Snapshot::imageOfView(*sign, 1);
    // (3, 10) is on the background near the left edge; the tolerances allow for smoothing at the
    // edges.
    const auto rim = image->pixelAt(3, 10);
    EXPECT_NEAR(rim.red, 0xEC, 2);
    EXPECT_NEAR(rim.blue, 0xF1, 2);
    const auto stroke = image->pixelAt(8, 14);  // on the tick's first stroke
    // The wider tolerance on the stroke allows for blending with the background at the line's
    // edge.
    EXPECT_NEAR(stroke.red, 0x95, 12);
    EXPECT_NEAR(stroke.green, 0xA5, 12);

    // The radio's circle takes the foreground.
    auto radio = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 20, 20), 1u);
    radio->setRenderColor(UIColorExtend::colorWithHex(0xC0392B));
    radio->setSelected(true);
    // For a selected radio, the circle takes the white foreground and the background view takes
    // the render colour.
    expectSelectorColor(radio->radioCircleView()->backgroundColor(), 1, 1, 1);
    expectSelectorColor(radio->backroundView()->backgroundColor(), 0xC0392B);
    // Highlighting also moves the circle to the highlight foreground.
    radio->setHighlighted(true);
    EXPECT_TRUE(
        radio->radioCircleView()->backgroundColor()->isEqual(*radio->highlightForegroundColor()));
}

TEST_F(SignViewTest, BrighterColours) {
    struct Row {
        CGFloat r, g, b, a;
        CGFloat er, eg, eb;
    };
    // Brightening examples: (0.5, 0.25, 0) becomes (0.75, 0.375, 0), and white stays at 1. Black
    // with alpha 0.4 becomes grey 0.5. Alpha is kept in every row, 0.4 included.
    for (const Row& row : {Row{1, 1, 1, 1, 1, 1, 1}, Row{0, 0, 0, 0.4, 0.5, 0.5, 0.5},
                           Row{0.5, 0.25, 0, 1, 0.75, 0.375, 0}}) {
        auto c = UIColorExtend::brighterColorWithColor(
            *UIColor::colorWithRed(row.r, row.g, row.b, row.a));
        CGFloat r = 0, g = 0, b = 0, a = 0;
        c->getRed(&r, &g, &b, &a);
        EXPECT_NEAR(r, row.er, 1e-9);
        EXPECT_NEAR(g, row.eg, 1e-9);
        EXPECT_NEAR(b, row.eb, 1e-9);
        EXPECT_NEAR(a, row.a, 1e-9);
    }
    // A black render colour still gives a visible highlight, never a division by zero.
    auto sign = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 20, 20), 0u);
    sign->setRenderColor(UIColor::blackColor());
    // A black render colour gives the same grey 0.5 as its highlight background.
    expectSelectorColor(sign->highlightBackgroundColor(), 0.5, 0.5, 0.5);
    // A null render colour restores the default rather than leaving none.
    sign->setRenderColor(nullptr);
    expectSelectorColor(sign->renderColor(), 0x3498DB);
}

TEST_F(SignViewTest, GeometryFollowsTheSize) {
    struct Row {
        unsigned type;
        CGFloat side;
        CGRect inner;
        double corner;
    };
    // The inner view is inset by half a point on every side, so a side of 20 gives (0.5, 0.5, 19,
    // 19); at a side of 1 or 0 it is the zero rect. The sign's corner is 3 for a check box and
    // half the side for a radio (10 at 20, 0.5 at 1).
    for (const Row& row :
         {Row{0, 20, CGRectMake(0.5, 0.5, 19, 19), 3}, Row{1, 20, CGRectMake(0.5, 0.5, 19, 19), 10},
          Row{0, 1, CGRectZero, 3}, Row{1, 1, CGRectZero, 0.5}, Row{0, 0, CGRectZero, 3}}) {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.side);
        auto sign =
            std::make_shared<CSelectorSignView>(CGRectMake(5, 5, row.side, row.side), row.type);
        EXPECT_EQ(sign->layer()->cornerRadius(), row.corner);
        EXPECT_TRUE(sign->clipsToBounds());
        // The sign takes no touches itself; they go to the selector that holds it.
        EXPECT_FALSE(sign->isUserInteractionEnabled());
        EXPECT_EQ(sign->backroundView()->frame(), sign->bounds());
        if (row.type == 0) {
            EXPECT_EQ(sign->tickLayer()->frame(), row.inner);
            EXPECT_EQ(sign->tickLayer()->cornerRadius(), 3);
            EXPECT_TRUE(sign->tickLayer()->masksToBounds());
            // When unselected, the tick's stroke is 1.2 times the side, wide enough to cover the
            // box. When selected it narrows to 0.13 times the side.
            EXPECT_NEAR(sign->tickLayer()->lineWidth(), 1.2 * row.side, 1e-5);
            // Each type builds only its own sub-view: a check box has no circle and a radio has no
            // tick layer.
            EXPECT_FALSE(sign->radioCircleView());
        } else {
            EXPECT_EQ(sign->radioCircleView()->frame(), row.inner);
            EXPECT_EQ(sign->radioCircleView()->layer()->cornerRadius(), row.inner.size.width / 2);
            EXPECT_FALSE(sign->tickLayer());
        }
    }
    // A new size lays the sign out again, selected or not.
    auto box = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 20, 20), 0u);
    box->setSelected(true);
    // Resizing a selected check box to 30 gives the tick its inset frame and the selected width
    // 0.13 × 30 = 3.9.
    box->setFrame(CGRectMake(0, 0, 30, 30));
    EXPECT_EQ(box->tickLayer()->frame(), CGRectMake(0.5, 0.5, 29, 29));
    EXPECT_NEAR(box->tickLayer()->lineWidth(), 0.13 * 30, 1e-5);
    auto radio = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 20, 20), 1u);
    radio->setSelected(true);
    // A selected radio's circle is scaled to 0.375. The scale survives a resize, while the
    // circle's bounds follow the new size (40 − 1 = 39) and the sign's corner becomes half of 40.
    EXPECT_EQ(radio->radioCircleView()->transform(), CGAffineTransformMakeScale(0.375, 0.375));
    radio->setFrame(CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(radio->radioCircleView()->transform(), CGAffineTransformMakeScale(0.375, 0.375));
    EXPECT_EQ(radio->radioCircleView()->bounds().size, CGSizeMake(39, 39));
    EXPECT_EQ(radio->layer()->cornerRadius(), 20);

    // The background colour goes to the radio's circle; the check box has no use for it.
    radio->setBackgroundColor(UIColor::redColor());
    // A radio passes the background colour on to its circle and keeps its own background clear.
    EXPECT_TRUE(radio->radioCircleView()->backgroundColor()->isEqual(*UIColor::redColor()));
    EXPECT_TRUE(radio->backgroundColor()->isEqual(*UIColor::clearColor()));
    box->setBackgroundColor(UIColor::redColor());
    // A check box keeps its clear background as well.
    EXPECT_TRUE(box->backgroundColor()->isEqual(*UIColor::clearColor()));
}

TEST_F(SignViewTest, TickAndCircleAnimateOverAQuarterSecond) {
    auto box = std::make_shared<CSelectorSignView>(CGRectMake(10, 10, 20, 20), 0u);
    auto radio = std::make_shared<CSelectorSignView>(CGRectMake(40, 10, 20, 20), 1u);
    window->addSubview(box);
    window->addSubview(radio);
    // The second argument asks for the change to animate.
    box->setSelected(true, true);
    radio->setSelected(true, true);
    // The model is at the end at once; the screen moves there over 0.25 s.
    EXPECT_NEAR(box->tickLayer()->lineWidth(), 2.6, 1e-5);
    auto animation =
        std::dynamic_pointer_cast<CABasicAnimation>(box->tickLayer()->animationForKey("lineWidth"));
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->duration(), 0.25);
    EXPECT_NEAR(selectorPresentedLineWidth(*box->tickLayer()), 24, 1e-4);
    // What is painted follows the animation, not the model: at first the wide white stroke
    // still covers the corner away from the tick.
    EXPECT_GT(Snapshot::imageOfView(*box, 1)->pixelAt(16, 16).red, 200);
    // Five steps of 0.05 s cover the 0.25 s, and the shown width must never grow on the way down.
    double last = 24;
    for (int step = 1; step <= 5; ++step) {
        RunLoop::main().runFor(0.05);
        const double now = selectorPresentedLineWidth(*box->tickLayer());
        SCOPED_TRACE(step);
        EXPECT_LT(now, last + 1e-9);
        // At 0.1 s, two fifths of the way, linear interpolation would give 24 − 21.4 × 0.4 ≈ 15.4;
        // the 3-point tolerance allows for easing.
        if (step == 2) {
            EXPECT_NEAR(now, 24 - (24 - 2.6) * 0.4, 3);  // eased: near 40% in
        }
        last = now;
    }
    // One more step goes past the end. The animation is then removed, and the shown width equals
    // the model's.
    RunLoop::main().runFor(0.05);
    EXPECT_NEAR(selectorPresentedLineWidth(*box->tickLayer()), 2.6, 1e-4);
    EXPECT_TRUE(box->tickLayer()->animationKeys().empty());
    // Once the tick is narrow, the corner shows the render colour.
    const auto corner = Snapshot::imageOfView(*box, 1)->pixelAt(16, 16);
    EXPECT_NEAR(corner.red, 0x34, 6);
    EXPECT_NEAR(corner.blue, 0xDB, 6);
    // The radio animated over the same time and has also finished, at its selected scale.
    EXPECT_TRUE(radio->radioCircleView()->layer()->animationKeys().empty());
    EXPECT_EQ(radio->radioCircleView()->transform(), CGAffineTransformMakeScale(0.375, 0.375));

    // And back: the circle grows from the dot to the full square.
    radio->setSelected(false, true);
    // Halfway through the reverse animation, the shown scale lies strictly between the dot's 0.375
    // and the full 1, with room for easing.
    RunLoop::main().runFor(0.125);
    const auto shown = radio->radioCircleView()->layer()->presentationLayer();
    const double scale = shown->affineTransform().a;
    EXPECT_GT(scale, 0.4);
    EXPECT_LT(scale, 0.97);
    RunLoop::main().runFor(0.2);
    // After 0.325 s in all, the model transform is back to the identity.
    EXPECT_EQ(radio->radioCircleView()->transform(), CGAffineTransformIdentity);

    // A highlight change fades over 0.15 s.
    box->setHighlighted(true, true);
    EXPECT_FALSE(box->backroundView()->layer()->animationKeys().empty());
    // 0.16 s is just past the 0.15 s fade.
    RunLoop::main().runFor(0.16);
    EXPECT_TRUE(box->backroundView()->layer()->animationKeys().empty());
}

TEST_F(SignViewTest, ImageSignShowsTheHighlightedImageWhenSelected) {
    auto normal = selectorTestImage(16, 12, CGColor{0, 0, 1, 1});
    auto chosen = selectorTestImage(16, 12, CGColor{0, 1, 0, 1});
    // A sign built from two images is type 2 and has no render colour; setting one is ignored.
    auto sign = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 16, 12), normal, chosen);
    EXPECT_EQ(sign->type(), 2u);
    EXPECT_FALSE(sign->renderColor());
    sign->setRenderColor(UIColor::redColor());  // ignored
    EXPECT_FALSE(sign->renderColor());
    EXPECT_EQ(sign->imageView()->frame(), sign->bounds());
    // When unselected it shows the normal blue image, and when selected the highlighted green one.
    EXPECT_GT(Snapshot::imageOfView(*sign, 1)->pixelAt(8, 6).blue, 200);
    sign->setSelected(true, true);
    EXPECT_TRUE(sign->imageView()->isHighlighted());
    EXPECT_GT(Snapshot::imageOfView(*sign, 1)->pixelAt(8, 6).green, 200);
    sign->setBackgroundColor(UIColor::redColor());
    // Unlike the radio and the check box, an image sign keeps a background colour set on it.
    EXPECT_TRUE(sign->backgroundColor()->isEqual(*UIColor::redColor()));
    sign->setFrame(CGRectMake(0, 0, 32, 24));
    // The image view follows a new frame.
    EXPECT_EQ(sign->imageView()->frame(), CGRectMake(0, 0, 32, 24));
    // No images at all: nothing shown, no crash.
    auto empty = std::make_shared<CSelectorSignView>(CGRectMake(0, 0, 10, 10), nullptr, nullptr);
    empty->setSelected(true);
    // With null images, selecting still sets the image view highlighted.
    EXPECT_TRUE(empty->imageView()->isHighlighted());
}

// The helper records each value change as the selector's selected state at that moment. It counts
// touch-up-inside events separately, so a toggle can be told apart from a plain tap.
class SelectorTest : public ViewsTest {
protected:
    std::shared_ptr<CSelector> show(std::shared_ptr<CSelector> selector) {
        window->addSubview(selector);
        selector->addTarget(this,
                            UIControlAction{"changed:",
                                            [this](UIControl& sender, UIEvent*) {
                                                changes.push_back(sender.isSelected());
                                            }},
                            UIControlEventValueChanged);
        selector->addTarget(this,
                            UIControlAction{"up:", [this](UIControl&, UIEvent*) { ++upInside; }},
                            UIControlEventTouchUpInside);
        selector->layoutIfNeeded();
        return selector;
    }

    std::vector<bool> changes;
    int upInside = 0;
};

TEST_F(SelectorTest, SignAloneIsASquarePlacedByAlignment) {
    struct Row {
        unsigned align;
        CGFloat x;
    };
    // With no title, the sign is a square as tall as the 40-point height. In a width of 100, align
    // 0 puts it at x 0, 1 centres it at (100 − 40)/2 = 30, and 2 puts it at the right edge, 60.
    // Align 3 also gives 30, and the unknown 9 falls back to 0. fitSize is the sign alone.
    for (const Row& row : {Row{0, 0}, Row{1, 30}, Row{2, 60}, Row{3, 30}, Row{9, 0}}) {
        SCOPED_TRACE(row.align);
        auto selector = std::make_shared<CSelector>(CGRectMake(0, 0, 100, 40));
        EXPECT_EQ(selector->selectorSignType(), 0u);
        // The frame-only constructor makes a check box without a title label.
        EXPECT_FALSE(selector->titleLabel());
        selector->setAlign(row.align);
        selector->layoutIfNeeded();
        EXPECT_EQ(selector->calculateSignSize(), CGSizeMake(40, 40));
        EXPECT_EQ(selector->signView()->frame(), CGRectMake(row.x, 0, 40, 40));
        EXPECT_EQ(selector->fitSize(), CGSizeMake(40, 40));
    }
    // A sign width of its own, centred vertically; a tall selector takes its width.
    auto tall = std::make_shared<CSelector>(CGRectMake(0, 0, 30, 90));
    tall->layoutIfNeeded();
    // In 30 × 90 the side is the smaller dimension, the width of 30, centred at y = (90 − 30)/2 =
    // 30.
    EXPECT_EQ(tall->signView()->frame(), CGRectMake(0, 30, 30, 30));
    tall->setSignViewWidth(16);
    tall->setAlign(2);
    tall->layoutIfNeeded();
    // With a width of 16 and right alignment, x = 30 − 16 = 14 and y = (90 − 16)/2 = 37.
    EXPECT_EQ(tall->signView()->frame(), CGRectMake(14, 37, 16, 16));
    // No size at all: a sign of nothing, no crash.
    auto none = std::make_shared<CSelector>(CGRectZero);
    none->layoutIfNeeded();
    EXPECT_EQ(none->signView()->frame(), CGRectZero);
}

TEST_F(SelectorTest, SignAndTitleByAlignmentAndDirection) {
    const std::string title = "Visited";
    auto font = UIFont::systemFontOfSize(14);
    const CGSize t = NSStringExtend::stringSizeWithFont(title, font);
    const CGFloat W = 240, H = 36;
    struct Row {
        unsigned type;
        unsigned align;
        unsigned direction;
    };
    for (unsigned type : {0u, 1u}) {
        // The sign's side is the font's line height, scaled by 0.95 for a check box and by 1 for a
        // radio.
        const CGFloat s = font->lineHeight() * (type == 0 ? 0.95 : 1.0);
        for (unsigned align : {0u, 1u, 2u, 3u}) {
            for (unsigned direction : {0u, 1u}) {
                SCOPED_TRACE(::testing::Message() << type << align << direction);
                auto selector = std::make_shared<CSelector>(CGRectMake(0, 0, W, H), title, type);
                selector->setAlign(align);
                selector->setDirection(direction);
                selector->layoutIfNeeded();
                CGFloat x0 = 0, gap = 10;
                // free is the width left after the sign and the title. Left (0) starts at 0 with a
                // 10-point gap. Centred (1) splits free − 10 into two margins around that gap, and
                // right (2) puts all of free − 10 before it. Spread (3) makes both margins and the
                // gap free/3.
                const CGFloat free = W - t.width - s;
                if (align == 1) x0 = (free - 10) / 2;
                if (align == 2) x0 = free - 10;
                if (align == 3) x0 = gap = free / 3;
                const CGRect signFrame = selector->signView()->frame();
                const CGRect titleFrame = selector->titleLabel()->frame();
                EXPECT_NEAR(signFrame.size.width, s, 1e-4);
                EXPECT_NEAR(signFrame.size.height, s, 1e-4);
                EXPECT_NEAR(signFrame.origin.y, (H - s) / 2, 1e-4);
                EXPECT_NEAR(titleFrame.size.width, t.width, 1e-4);
                EXPECT_NEAR(titleFrame.origin.y, (H - t.height) / 2, 1e-4);
                // Direction 0 puts the sign first and 1 the title first; the same offsets apply to
                // whichever comes first.
                const CGRect& first = direction == 0 ? signFrame : titleFrame;
                const CGRect& second = direction == 0 ? titleFrame : signFrame;
                EXPECT_NEAR(first.origin.x, x0, 1e-4);
                EXPECT_NEAR(second.origin.x, x0 + first.size.width + gap, 1e-4);
                // fitSize ignores alignment: it is both widths plus the 10-point gap, and the
                // taller of the two heights.
                EXPECT_NEAR(selector->fitSize().width, s + t.width + 10, 1e-4);
                EXPECT_NEAR(selector->fitSize().height, std::max(s, t.height), 1e-4);
            }
        }
    }
    // Spread with little room: a 10-point gap and the rest shared as margins.
    auto tight = std::make_shared<CSelector>(CGRectMake(0, 0, t.width + 40, H), title, 1u);
    tight->setAlign(3);
    tight->layoutIfNeeded();
    const CGFloat s1 = font->lineHeight();
    // Here free is 40 − s1. The gap stays 10, and each margin takes (free − 10)/2, as when
    // centred.
    const CGFloat free = 40 - s1;
    EXPECT_NEAR(tight->signView()->frame().origin.x, (free - 10) / 2, 1e-4);
    EXPECT_NEAR(tight->titleLabel()->frame().origin.x, (free - 10) / 2 + s1 + 10, 1e-4);
}

TEST_F(SelectorTest, LongTitleIsClippedAndTheSignStaysAtTheLeftEdge) {
    auto selector = std::make_shared<CSelector>(
        CGRectMake(0, 0, 120, 30), "A title much longer than the selector is wide", 0u);
    // The title uses the 14-point system font, so s is its line height × 0.95 for the check box.
    const CGFloat s = UIFont::systemFontOfSize(14)->lineHeight() * 0.95;
    selector->layoutIfNeeded();
    EXPECT_EQ(selector->signView()->frame().origin.x, 0);
    EXPECT_NEAR(selector->titleLabel()->frame().origin.x, s + 10, 1e-4);
    // The title takes what is left after the sign and the gap, 120 − s − 10, and is clipped there.
    EXPECT_NEAR(selector->titleLabel()->frame().size.width, 120 - s - 10, 1e-4);
    selector->setAlign(1);
    selector->layoutIfNeeded();
    // With no room left over, centring gives no margin, and the sign stays at 0 rather than moving
    // left.
    EXPECT_NEAR(selector->signView()->frame().origin.x, 0, 1e-4);
    // Narrower than the sign and gap: the title has no width, never less.
    selector->setFrame(CGRectMake(0, 0, 12, 30));
    selector->setAlign(0);
    selector->layoutIfNeeded();
    // At a width of 12, 12 − s − 10 would be negative, so the title width is held at 0.
    EXPECT_EQ(selector->titleLabel()->frame().size.width, 0);
    EXPECT_EQ(selector->signView()->frame().origin.x, 0);
}

TEST_F(SelectorTest, ImageSignKeepsTheImageSize) {
    auto image = selectorTestImage(24, 18, CGColor{0, 0, 1, 1});
    auto selector = std::make_shared<CSelector>(CGRectMake(0, 0, 200, 40), "Photo", image, image);
    EXPECT_EQ(selector->selectorSignType(), 2u);
    selector->setSignViewWidth(40);  // the image's own size wins
    // The image sign keeps the image's 24 × 18 size, and the sign width set above is ignored.
    EXPECT_EQ(selector->calculateSignSize(), CGSizeMake(24, 18));
    const CGSize t = NSStringExtend::stringSizeWithFont("Photo", UIFont::systemFontOfSize(14));
    EXPECT_NEAR(selector->fitSize().width, 24 + t.width + 10, 1e-4);
    EXPECT_NEAR(selector->fitSize().height, std::max<CGFloat>(18, t.height), 1e-4);
    selector->layoutIfNeeded();
    // Centred vertically: (40 − 18)/2 = 11.
    EXPECT_EQ(selector->signView()->frame(), CGRectMake(0, 11, 24, 18));
    // No image and no title: an empty sign, no crash.
    auto bare =
        std::make_shared<CSelector>(CGRectMake(0, 0, 50, 20), std::nullopt, nullptr, nullptr);
    // With neither title nor image the fit size is zero, and layout must still run.
    EXPECT_EQ(bare->fitSize(), CGSizeZero);
    bare->layoutIfNeeded();
}

TEST_F(SelectorTest, FingerDownOutBackInAndUpToggles) {
    auto selector = show(std::make_shared<CSelector>(CGRectMake(20, 50, 200, 30), "Stocked", 0u));
    // Every touch starts at the selector's centre, in window coordinates.
    const CGPoint inside = HeadlessHost::centerInWindow(*selector);
    HeadlessHost::touchDown(inside);
    // Putting a finger down highlights both the selector and its sign.
    EXPECT_TRUE(selector->isHighlighted());
    EXPECT_TRUE(selector->signView()->isHighlighted());
    // The highlight fades in over 0.15 s.
    EXPECT_FALSE(selector->signView()->backroundView()->layer()->animationKeys().empty());
    HeadlessHost::touchMove(CGPointMake(inside.x, inside.y + 30));  // just below the bounds
    // Dragging outside removes the highlight, and moving back inside restores it.
    EXPECT_FALSE(selector->isHighlighted());
    EXPECT_FALSE(selector->signView()->isHighlighted());
    HeadlessHost::touchMove(inside);
    EXPECT_TRUE(selector->signView()->isHighlighted());
    // Lifting inside clears the highlight and toggles the selection. It sends one value change
    // (true) and one touch-up-inside.
    HeadlessHost::touchUp();
    EXPECT_FALSE(selector->isHighlighted());
    EXPECT_FALSE(selector->signView()->isHighlighted());
    EXPECT_TRUE(selector->isSelected());
    EXPECT_TRUE(selector->signView()->isSelected());
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    EXPECT_EQ(upInside, 1);
    // The tick shrinks on the screen.
    EXPECT_TRUE(selector->signView()->tickLayer()->animationForKey("lineWidth"));
    // Lets the 0.25 s tick animation finish before the next touch.
    RunLoop::main().runFor(0.3);

    // Lifted just outside the bounds: no toggle.
    HeadlessHost::touchDown(inside);
    HeadlessHost::touchMove(CGPointMake(inside.x, inside.y + 30));
    HeadlessHost::touchUp();
    // Lifting outside neither toggles nor records a change.
    EXPECT_TRUE(selector->isSelected());
    EXPECT_EQ(changes, (std::vector<bool>{true}));

    // A cancelled touch only takes the highlight away.
    HeadlessHost::touchDown(inside);
    HeadlessHost::touchCancel();
    // A cancelled touch clears the highlight and leaves the selection alone.
    EXPECT_FALSE(selector->signView()->isHighlighted());
    EXPECT_TRUE(selector->isSelected());

    // A whole tap toggles back and records false.
    ASSERT_TRUE(HeadlessHost::tapView(*selector));
    EXPECT_FALSE(selector->isSelected());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(SelectorTest, WithoutSelfToggleOnlyTouchUpInsideReachesTargets) {
    auto selector = show(std::make_shared<CSelector>(CGRectMake(20, 50, 200, 30), "Radio", 1u));
    // With self-toggling off, a tap on this radio reaches touch-up-inside targets only. The
    // selection stays unchanged and no value change is sent, which is the mode a group's items run
    // in.
    selector->setChangeSelectedStateWhenTouchUpInside(false);
    ASSERT_TRUE(HeadlessHost::tapView(*selector));
    EXPECT_FALSE(selector->isSelected());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(upInside, 1);
}

TEST_F(SelectorTest, ChangesFromCodeSendNothingAndRepeatNothing) {
    auto selector = show(std::make_shared<CSelector>(CGRectMake(20, 50, 200, 30), "Code", 0u));
    selector->setSelected(true, true);
    // An animated select from code starts the lineWidth animation. Its pointer is kept to check
    // that later calls do not replace it.
    auto first = selector->signView()->tickLayer()->animationForKey("lineWidth");
    ASSERT_TRUE(first);
    RunLoop::main().runFor(0.1);
    // The same value again: the running animation goes on untouched.
    selector->setSelected(true, true);
    selector->setSelected(true);
    // Setting the same value again, animated or not, leaves the running animation in place.
    EXPECT_EQ(selector->signView()->tickLayer()->animationForKey("lineWidth"), first);
    RunLoop::main().runFor(0.2);
    // By 0.3 s in all the animation has ended. Clearing without animation adds none and restores
    // the wide stroke of 1.2 × side.
    selector->setSelected(false);
    EXPECT_TRUE(selector->signView()->tickLayer()->animationKeys().empty());
    EXPECT_NEAR(selector->signView()->tickLayer()->lineWidth(),
                1.2 * selector->signView()->bounds().size.width, 1e-4);
    // No change made from code sent a value change.
    EXPECT_TRUE(changes.empty());

    // Disabled: the title greys out and touches do nothing.
    selector->setEnabled(false, true);
    // setEnabled reaches both the sign and the title label.
    EXPECT_FALSE(selector->signView()->isEnabled());
    EXPECT_FALSE(selector->titleLabel()->isEnabled());
    // A tap on the disabled selector neither toggles nor reports anything.
    HeadlessHost::tapView(*selector);
    EXPECT_FALSE(selector->isSelected());
    EXPECT_TRUE(changes.empty());
    selector->setEnabled(true);
    EXPECT_TRUE(selector->titleLabel()->isEnabled());

    selector->setSzTag("visit.stocked");
    EXPECT_EQ(selector->szTag(), "visit.stocked");
    selector->setRenderColor(UIColorExtend::colorWithHex(0x8E44AD));
    expectSelectorColor(selector->renderColor(), 0x8E44AD);
    selector->setTitleLabelFont(UIFont::systemFontOfSize(20));
    selector->setTitleLabelFont(nullptr);  // kept
    // The null font was ignored, so the 20-point font is still in use.
    EXPECT_EQ(selector->titleLabel()->font()->pointSize(), 20);
}

TEST(CRoundViewPath, PlainRectangleOrFourArcs) {
    auto view = std::make_shared<CRoundView>(CGRectMake(0, 0, 60, 40));
    // Style 0 draws the plain bounds rectangle, with no curves, so even a point half a point from
    // the corner is inside.
    view->setStyle(0);
    CGPath plain = view->roundedPath();
    size_t curves = 0;
    for (const auto& e : plain.elements())
        curves += e.type == CGPathElementType::AddCurveToPoint ? 1 : 0;
    EXPECT_EQ(curves, 0u);
    EXPECT_EQ(plain.pathBoundingBox(), CGRectMake(0, 0, 60, 40));
    EXPECT_TRUE(plain.containsPoint(CGPointMake(0.5, 0.5)));

    // Style 15 draws four arcs of radius 12. The path starts at (12, 0), where the top edge meets
    // the top-left arc. The bounding box is still the bounds, but the points one in from each
    // corner fall outside.
    view->setStyle(15);
    CGPath round = view->roundedPath();
    EXPECT_EQ(round.elements().front().points[0], CGPointMake(12, 0));
    EXPECT_EQ(round.pathBoundingBox(), CGRectMake(0, 0, 60, 40));
    for (CGPoint corner :
         {CGPointMake(1, 1), CGPointMake(59, 1), CGPointMake(1, 39), CGPointMake(59, 39)})
        EXPECT_FALSE(round.containsPoint(corner));
    // On each arc's middle: the radius from its centre.
    const CGFloat d = 12 - 12 / std::sqrt(2.0);
    for (CGPoint onArc :
         {CGPointMake(d + 0.3, d + 0.3), CGPointMake(60 - d - 0.3, d + 0.3),
          CGPointMake(d + 0.3, 40 - d - 0.3), CGPointMake(60 - d - 0.3, 40 - d - 0.3)})
        EXPECT_TRUE(round.containsPoint(onArc));
    for (CGPoint offArc : {CGPointMake(d - 0.3, d - 0.3), CGPointMake(60 - d + 0.3, 40 - d + 0.3)})
        EXPECT_FALSE(round.containsPoint(offArc));

    // The colour is the view's own: nothing else has to keep it.
    view->setColor(UIColor::colorWithRed(0, 0.5, 0, 1));
    // The fill uses the view's own colour: the centre is green, and the corner (0, 0), cut off by
    // the arc, is transparent.
    auto image = Snapshot::imageOfView(*view, 1);
    EXPECT_GT(image->pixelAt(30, 20).green, 100);
    EXPECT_EQ(image->pixelAt(0, 0).alpha, 0);
}

}  // namespace
