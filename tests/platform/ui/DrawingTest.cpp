/*
 * Exercises the drawing layer by reading back pixels: each test builds a bitmap CGContext, draws
 * colours, paths, gradients, blend modes or images into it, then snapshots it and compares single
 * pixels with expected RGBA8 values. The helpers bitmap, pixel and expectNear carry that path, and
 * pixel takes a fresh image on every call, so each check sees everything drawn so far. The
 * UIGraphics tests cover a per-thread stack of current contexts, where image contexts and pushed
 * contexts are ended or popped in the reverse order they were begun. The CGPath tests check
 * hit-testing, bounding boxes and arc direction without drawing. The last two tests check that
 * images of screen-sized bitmaps stay unchanged while their bitmaps keep drawing or are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

#include "CGContext.h"
#include "CGGradient.h"
#include "CGPath.h"
#include "UIBezierPath.h"
#include "UIColor.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

// Angles in the path tests are radians, with 2 * kPi a full turn.
constexpr double kPi = std::numbers::pi;

// Drawing colours take components from 0 to 1; the RGBA8 values below are how such colours read
// back from a pixel, 0 to 255 per channel.
const CGColor kRed{1, 0, 0, 1};
const CGColor kBlue{0, 0, 1, 1};
// kClear is an untouched pixel of a non-opaque bitmap; an opaque bitmap starts as {0, 0, 0, 255}
// instead, which the tests write out inline.
const RGBA8 kClear{0, 0, 0, 0};
const RGBA8 kOpaqueRed{255, 0, 0, 255};
const RGBA8 kOpaqueBlue{0, 0, 255, 255};

// EXPECT rather than ASSERT: a null context is reported but still returned, so callers pass only
// sizes that succeed. At the default scale 1, point and pixel coordinates are equal.
std::unique_ptr<CGContext> bitmap(double w, double h, double scale = 1) {
    auto context = CGContext::createBitmap({w, h}, false, scale);
    EXPECT_TRUE(context);
    return context;
}

// Makes a new image on each call, so the result reflects all drawing up to now. x and y are pixel
// coordinates with y growing downward; in a scale-2 bitmap, point (5, 8.5) is pixel (10, 17).
RGBA8 pixel(const CGContext& context, int x, int y) {
    return context.makeImage()->pixelAt(x, y);
}

// Channels within a small tolerance (antialiasing, rounding of premultiplied values).
void expectNear(RGBA8 actual, RGBA8 expected, int tolerance = 2, const std::string& what = "") {
    // Each channel is checked on its own so a failure names the channel; tolerance 0 demands an
    // exact match, used where a fill covers whole pixels.
    EXPECT_NEAR(actual.red, expected.red, tolerance) << what;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << what;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << what;
}

// ---- Bitmap contexts and the context stack ---------------------------------------------

TEST(BitmapContextTest, PixelSizesFollowTheScale) {
    struct Case {
        CGSize size;
        double scale;
        // Rows with width 0 are the sizes and scales for which creation must fail.
        int width, height;  // 0: no context
    };
    // A fractional pixel count rounds up: 10.25 × 2 = 20.5 gives 21, the same as 10.5 × 2 = 21.
    // Zero, negative or NaN sizes and a zero or NaN scale give no context, and so does a side past
    // the pixel limit: 8192 points at scale 2 is 16384 pixels and succeeds, 8193 at scale 2 is
    // 16386 and fails, and 20000 at scale 1 fails too.
    const Case cases[] = {
        {{10, 20}, 1, 10, 20},  {{10, 20}, 2, 20, 40},    {{10.5, 3}, 2, 21, 6},
        {{10.25, 3}, 2, 21, 6}, {{0, 10}, 1, 0, 0},       {{10, -1}, 1, 0, 0},
        {{NAN, 10}, 1, 0, 0},   {{10, 10}, 0, 0, 0},      {{20000, 1}, 1, 0, 0},
        {{1, 1}, NAN, 0, 0},    {{8192, 2}, 2, 16384, 4}, {{8193, 2}, 2, 0, 0},
    };
    for (const auto& c : cases) {
        auto context = CGContext::createBitmap(c.size, false, c.scale);
        if (c.width == 0) {
            // The streamed size and scale name the row that wrongly produced a context.
            EXPECT_FALSE(context) << c.size.width << "x" << c.size.height << "@" << c.scale;
            continue;
        }
        ASSERT_TRUE(context);
        EXPECT_EQ(context->pixelWidth(), c.width);
        EXPECT_EQ(context->pixelHeight(), c.height);
        // The context keeps the requested point size and scale rather than values recomputed from
        // the rounded pixels: 10.25 stays 10.25 although 21 pixels at scale 2 is 10.5 points.
        EXPECT_EQ(context->size(), c.size);
        EXPECT_EQ(context->scale(), c.scale);
    }
}

TEST(BitmapContextTest, TransparentOrOpaqueBlackAtFirst) {
    auto clear = bitmap(4, 4);
    expectNear(pixel(*clear, 1, 1), kClear, 0);
    auto opaque = CGContext::createBitmap({4, 4}, true, 1);
    expectNear(pixel(*opaque, 1, 1), {0, 0, 0, 255}, 0);
    // Clearing an opaque bitmap leaves it opaque.
    opaque->setFillColor(kRed);
    opaque->fillRect(CGRectMake(0, 0, 4, 4));
    opaque->clearRect(CGRectMake(0, 0, 2, 4));
    // The cleared left half reads opaque black, not transparent, while pixel 3 in the right half
    // keeps the red.
    expectNear(pixel(*opaque, 0, 0), {0, 0, 0, 255}, 0);
    expectNear(pixel(*opaque, 3, 0), kOpaqueRed, 0);
}

TEST(ImageContextTest, BeginDrawImageEnd) {
    ASSERT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // A 10 × 5 point size at scale 2 gives a 20 × 10 pixel backing. The image reports points and
    // scale, while its cgImage reports pixels.
    UIGraphicsBeginImageContextWithOptions({10, 5}, false, 2);
    CGContext* context = UIGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    UIColor::redColor()->setFill();
    // UIRectFill draws into the current context with the colour set by setFill; the 5-point square
    // covers pixels 0 to 9 at scale 2.
    UIRectFill(CGRectMake(0, 0, 5, 5));
    // Taken while the image context is still on top of the stack.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{10, 5}));
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->cgImage()->width(), 20);
    // Pixel 9 is the last one inside the 5-point square, and pixel 10 is the first one outside it.
    expectNear(image->pixelAt(9, 9), kOpaqueRed, 0);
    expectNear(image->pixelAt(10, 0), kClear, 0);
}

TEST(ImageContextTest, ScaleZeroTakesTheScreensScale) {
    UIGraphicsBeginImageContextWithOptions({3, 3}, false, 0);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    ASSERT_TRUE(image);
    // Scale 0 is replaced by UIGraphicsDefaultScale, so the image does not report a scale of 0.
    EXPECT_EQ(image->scale(), UIGraphicsDefaultScale());
}

TEST(ImageContextTest, ContextsNestAndPushedContextsStayPutOnEnd) {
    UIGraphicsBeginImageContext({4, 4});
    CGContext* outer = UIGraphicsGetCurrentContext();
    auto pushed = bitmap(2, 2);
    // A caller-owned context shares the same stack as image contexts; here it stays owned by the
    // test's unique_ptr.
    UIGraphicsPushContext(pushed.get());
    EXPECT_EQ(UIGraphicsGetCurrentContext(), pushed.get());
    // Ending an image context while a pushed context is on top does nothing.
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), pushed.get());
    // No image comes back when the top of the stack is a pushed context rather than an image
    // context.
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIGraphicsPopContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    // A nested image context becomes current, and ending it makes outer current again, so begin
    // and end pairs nest like a stack.
    UIGraphicsBeginImageContext({2, 2});
    EXPECT_NE(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    // Unbalanced ends and pops are harmless.
    UIGraphicsEndImageContext();
    UIGraphicsPopContext();
}

TEST(ImageContextTest, AnImpossibleSizeGivesNoContextButStaysBalanced) {
    UIGraphicsBeginImageContext({4, 4});
    CGContext* outer = UIGraphicsGetCurrentContext();
    // A zero width fails creation, yet the begin still takes a stack slot: current reads null
    // until the matching end, after which outer is current again, so callers can pair begin and
    // end without checking the result.
    UIGraphicsBeginImageContextWithOptions({0, 10}, false, 1);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
    EXPECT_EQ(UIGraphicsGetImageFromCurrentImageContext(), nullptr);
    UIRectFill(CGRectMake(0, 0, 1, 1));  // no context: nothing happens
    // With no current context, drawing an image does nothing, just as UIRectFill does.
    UIImage::emptyImage()->drawInRect(CGRectMake(0, 0, 1, 1));
    UIGraphicsEndImageContext();
    EXPECT_EQ(UIGraphicsGetCurrentContext(), outer);
    UIGraphicsEndImageContext();
}

TEST(ImageContextTest, EachThreadHasItsOwnStack) {
    UIGraphicsBeginImageContext({4, 4});
    CGContext* mine = UIGraphicsGetCurrentContext();
    // seenThere starts as mine, so reading null afterwards shows that the other thread actually
    // found its own empty stack.
    CGContext* seenThere = mine;
    std::shared_ptr<UIImage> madeThere;
    std::thread other([&] {
        seenThere = UIGraphicsGetCurrentContext();
        UIGraphicsBeginImageContext({2, 2});
        UIColor::blueColor()->setFill();
        UIRectFill(CGRectMake(0, 0, 2, 2));
        // The image is held by a shared_ptr and outlives the thread's image context, so it can be
        // checked after the join.
        madeThere = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
    });
    // join makes the thread's writes to seenThere and madeThere visible to the reads below.
    other.join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), mine);
    ASSERT_TRUE(madeThere);
    expectNear(madeThere->pixelAt(1, 1), kOpaqueBlue, 0);
    UIGraphicsEndImageContext();
}

// ---- State, transform, clipping ----------------------------------------------------------

TEST(ContextStateTest, SaveRestoreCoversColoursStyleShadowAndClip) {
    auto c = bitmap(10, 10);
    c->setFillColor(kRed);
    c->setLineWidth(3);
    c->setBlendMode(CGBlendMode::Multiply);
    // The single restore undoes everything set after this save: colour, width, cap, blend mode,
    // shadow, clip and CTM. They return to the values set before the save or to the defaults: butt
    // cap, no shadow colour, identity CTM and a clip covering the whole bitmap.
    c->saveGState();
    c->setFillColor(kBlue);
    c->setLineWidth(7);
    c->setLineCap(CGLineCap::Round);
    c->setBlendMode(CGBlendMode::Clear);
    c->setShadowWithColor({2, 3}, 4, CGColor{0, 0, 0, 0.5});
    c->clipToRect(CGRectMake(0, 0, 5, 5));
    c->translateCTM(1, 1);
    // Confirms that the shadow really was set before the restore removes it.
    EXPECT_EQ(c->shadow().offset, (CGSize{2, 3}));
    c->restoreGState();
    EXPECT_EQ(c->fillColor(), kRed);
    EXPECT_EQ(c->lineWidth(), 3);
    EXPECT_EQ(c->lineCap(), CGLineCap::Butt);
    EXPECT_EQ(c->blendMode(), CGBlendMode::Multiply);
    EXPECT_FALSE(c->shadow().color.has_value());
    EXPECT_EQ(c->getCTM(), CGAffineTransformIdentity);
    EXPECT_EQ(c->clipBoundingBox(), CGRectMake(0, 0, 10, 10));
    c->restoreGState();  // unbalanced: ignored
    EXPECT_EQ(c->fillColor(), kRed);
}

TEST(ContextStateTest, FlippedTransformDrawsFromTheBottom) {
    // The flip drawing code uses for y-up drawing: translate by the height, scale y by -1.
    auto c = bitmap(10, 10, 2);
    c->translateCTM(0, 10);
    c->scaleCTM(1, -1);
    // Translate followed by scale composes to a = 1, d = -1, ty = 10, so user y maps to 10 − y.
    EXPECT_EQ(c->getCTM(), CGAffineTransformMake(1, 0, 0, -1, 0, 10));
    c->setFillColor(kRed);
    c->fillRect(CGRectMake(0, 0, 10, 2));  // the bottom two points: pixels 16…19
    // User y 0 to 2 maps to points 10 to 8, which is pixel rows 16 to 19 at scale 2; pixel row 2
    // (point 1 from the top) stays empty.
    expectNear(pixel(*c, 5, 17), kOpaqueRed, 0);
    expectNear(pixel(*c, 5, 2), kClear, 0);
}

TEST(ContextStateTest, ClipsAndClearRect) {
    auto c = bitmap(10, 10);
    c->saveGState();
    // The clip belongs to the saved state, so the restore lifts it; only the 4 × 4 square from 2
    // to 6 takes the red from the full-size fill.
    c->clipToRect(CGRectMake(2, 2, 4, 4));
    c->setFillColor(kRed);
    c->fillRect(CGRectMake(0, 0, 10, 10));
    c->restoreGState();
    expectNear(pixel(*c, 3, 3), kOpaqueRed, 0);
    expectNear(pixel(*c, 7, 7), kClear, 0);
    // In a non-opaque bitmap, clearRect resets only the 1 × 1 square at pixel (3, 3) to
    // transparent, and (4, 4) keeps its red.
    c->clearRect(CGRectMake(3, 3, 1, 1));
    expectNear(pixel(*c, 3, 3), kClear, 0);
    expectNear(pixel(*c, 4, 4), kOpaqueRed, 0);

    // Clip to a path: a circle.
    auto d = bitmap(20, 20);
    d->addEllipseInRect(CGRectMake(0, 0, 20, 20));
    // The clip becomes the circle from the current path: the centre lies inside it, while the
    // corner pixel at (0, 0) lies outside the curve.
    d->clip();
    d->setFillColor(kBlue);
    d->fillRect(CGRectMake(0, 0, 20, 20));
    expectNear(pixel(*d, 10, 10), kOpaqueBlue, 0);
    expectNear(pixel(*d, 0, 0), kClear, 0);
}

TEST(ContextStateTest, GlobalAlphaAndDashes) {
    auto c = bitmap(40, 10);
    c->setAlpha(0.5);
    c->setFillColor(kRed);
    c->fillRect(CGRectMake(0, 0, 40, 4));
    // Alpha 0.5 gives 127.5, which rounds to 128. Red reads 255, not 128, because pixels read back
    // unpremultiplied; tolerance 1 allows for the rounding.
    expectNear(pixel(*c, 20, 1), {255, 0, 0, 128}, 1);

    c->setAlpha(1);
    c->setStrokeColor(kBlue);
    c->setLineWidth(2);
    // Phase 0 with the pattern {10, 10}: on from 0 to 10, off from 10 to 20, on from 20 to 30, so
    // x 5, 15 and 25 read blue, clear and blue.
    c->setLineDash(0, {10, 10});
    c->moveToPoint(0, 7);
    c->addLineToPoint(40, 7);
    c->strokePath();
    EXPECT_TRUE(c->isPathEmpty());  // stroking consumes the path
    expectNear(pixel(*c, 5, 7), kOpaqueBlue, 0);
    expectNear(pixel(*c, 15, 7), kClear, 0);
    expectNear(pixel(*c, 25, 7), kOpaqueBlue, 0);
}

TEST(ContextStateTest, FillingARectLeavesTheCurrentPathAlone) {
    auto c = bitmap(10, 10);
    c->moveToPoint(1, 1);
    c->addLineToPoint(5, 1);
    // fillRect paints the rectangle directly and leaves the current path alone; only beginPath
    // discards it.
    c->fillRect(CGRectMake(0, 0, 2, 2));
    EXPECT_FALSE(c->isPathEmpty());
    EXPECT_EQ(c->getPathCurrentPoint(), (CGPoint{5, 1}));
    // The box of the line from (1, 1) to (5, 1) is 4 wide and 0 high; once the path is discarded,
    // its box is the null rect.
    EXPECT_EQ(c->getPathBoundingBox(), CGRectMake(1, 1, 4, 0));
    c->beginPath();
    EXPECT_TRUE(CGRectIsNull(c->getPathBoundingBox()));
}

// ---- Blend modes ---------------------------------------------------------------------------

TEST(BlendModeTest, ClearAndSourceInByPixels) {
    // Destination: the left half opaque blue, the right half empty. Source: red painted
    // over the middle (x 5…15) in the mode. Pixels sampled left-outside, left-inside,
    // right-inside, right-outside.
    struct Case {
        CGBlendMode mode;
        RGBA8 expected[4];
    };
    // Samples 2 and 18 lie outside the red rectangle from 5 to 15 and keep the destination in
    // every case. Sample 7 lies over blue and sample 12 over empty pixels. Copy turns both inside
    // samples red; DestinationOver keeps the existing blue and shows red only over empty;
    // DestinationOut and Clear empty both.
    const Case cases[] = {
        {CGBlendMode::Normal, {kOpaqueBlue, kOpaqueRed, kOpaqueRed, kClear}},
        {CGBlendMode::Clear, {kOpaqueBlue, kClear, kClear, kClear}},
        // The source takes the destination's shape; outside the painted area nothing
        // changes.
        {CGBlendMode::SourceIn, {kOpaqueBlue, kOpaqueRed, kClear, kClear}},
        {CGBlendMode::Copy, {kOpaqueBlue, kOpaqueRed, kOpaqueRed, kClear}},
        {CGBlendMode::DestinationOver, {kOpaqueBlue, kOpaqueBlue, kOpaqueRed, kClear}},
        {CGBlendMode::DestinationOut, {kOpaqueBlue, kClear, kClear, kClear}},
    };
    const int samples[4] = {2, 7, 12, 18};
    for (const auto& c : cases) {
        // A fresh bitmap for each case keeps one mode's result out of the next; the blue base is
        // drawn in the default Normal mode before switching.
        auto ctx = bitmap(20, 4);
        ctx->setFillColor(kBlue);
        ctx->fillRect(CGRectMake(0, 0, 10, 4));
        ctx->setBlendMode(c.mode);
        ctx->setFillColor(kRed);
        ctx->fillRect(CGRectMake(5, 0, 10, 4));
        for (int i = 0; i < 4; ++i)
            expectNear(pixel(*ctx, samples[i], 2), c.expected[i], 0,
                       "mode " + std::to_string(static_cast<int>(c.mode)) + " x " +
                           std::to_string(samples[i]));
    }
}

TEST(BlendModeTest, SourceInTintsAnImageKeepingItsAlpha) {
    // A half-transparent shape tinted red: the tint takes the shape's alpha.
    auto ctx = bitmap(10, 10);
    ctx->setFillColor({0, 0, 1, 0.5});
    ctx->fillEllipseInRect(CGRectMake(0, 0, 10, 10));
    // SourceIn paints the red with the destination's alpha: 0.5 at the ellipse's centre reads back
    // as {255, 0, 0, 128}, and the corner had alpha 0, so it stays clear.
    ctx->setBlendMode(CGBlendMode::SourceIn);
    ctx->setFillColor(kRed);
    ctx->fillRect(CGRectMake(0, 0, 10, 10));
    expectNear(pixel(*ctx, 5, 5), {255, 0, 0, 128}, 1);
    expectNear(pixel(*ctx, 0, 0), kClear, 0);
}

TEST(BlendModeTest, ClearStrokeErases) {
    auto ctx = bitmap(20, 20);
    ctx->setFillColor(kRed);
    ctx->fillRect(CGRectMake(0, 0, 20, 20));
    UIGraphicsPushContext(ctx.get());
    auto pen = UIBezierPath::bezierPath();
    pen->moveToPoint({0, 10});
    // With its control point on the line from (0, 10) to (20, 10), the curve is straight; stroked
    // 4 wide, it covers y 8 to 12, so (10, 10) is erased and (10, 2) stays red.
    pen->addQuadCurveToPoint({20, 10}, {10, 10});
    pen->setLineWidth(4);
    pen->setLineCapStyle(CGLineCap::Round);
    // Strokes into the current context, which is why the bitmap is pushed first.
    pen->strokeWithBlendMode(CGBlendMode::Clear, 1);
    UIGraphicsPopContext();
    EXPECT_EQ(ctx->blendMode(), CGBlendMode::Normal);  // the path restored the state
    expectNear(pixel(*ctx, 10, 10), kClear, 0);
    expectNear(pixel(*ctx, 10, 2), kOpaqueRed, 0);
}

// ---- Paths ---------------------------------------------------------------------------------

CGPath pieSlice(CGPoint c, double r, double start, double end, bool clockwise) {
    CGPath path;
    path.moveToPoint(c);
    path.addArc(c, r, start, end, clockwise);
    path.closeSubpath();
    return path;
}

TEST(PathTest, ContainsByTheNonZeroRule) {
    CGPath square;
    square.addRect(CGRectMake(0, 0, 10, 10));
    CGPath circle;
    circle.addEllipseInRect(CGRectMake(0, 0, 20, 20));
    // Two circles turning the same way: the inner one does not cut a hole (non-zero);
    // even-odd does.
    CGPath rings;
    rings.addArc({50, 50}, 40, 0, 2 * kPi, false);
    rings.closeSubpath();
    rings.addArc({50, 50}, 20, 0, 2 * kPi, false);
    rings.closeSubpath();
    // Opposite directions cut the hole under both rules.
    CGPath donut;
    donut.addArc({50, 50}, 40, 0, 2 * kPi, false);
    donut.closeSubpath();
    donut.addArc({50, 50}, 20, 0, 2 * kPi, true);
    donut.closeSubpath();
    // An open triangle counts as closed.
    CGPath open;
    open.moveToPoint({0, 0});
    open.addLineToPoint({10, 0});
    open.addLineToPoint({0, 10});

    struct Case {
        const char* name;
        const CGPath* path;
        CGPoint point;
        bool nonZero;
        bool evenOdd;
    };
    // The rings' centre has winding number 2, so non-zero counts it as inside and even-odd as
    // outside. The donut's inner circle winds the other way, giving 0 at its centre. (8, 8) lies
    // past the implicit closing edge x + y = 10, because 8 + 8 = 16.
    const Case cases[] = {
        {"square inside", &square, {5, 5}, true, true},
        {"square outside", &square, {15, 5}, false, false},
        {"circle centre", &circle, {10, 10}, true, true},
        {"circle corner", &circle, {1, 1}, false, false},
        {"rings outer band", &rings, {50, 15}, true, true},
        {"rings centre", &rings, {50, 50}, true, false},
        {"donut centre", &donut, {50, 50}, false, false},
        {"donut band", &donut, {50, 15}, true, true},
        {"open triangle", &open, {2, 2}, true, true},
        {"beyond open edge", &open, {8, 8}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path->containsPoint(c.point), c.nonZero) << c.name;
        EXPECT_EQ(c.path->containsPoint(c.point, true), c.evenOdd) << c.name;
    }
    // A path with no elements contains no point, not even the origin.
    EXPECT_FALSE(CGPath().containsPoint({0, 0}));
}

TEST(PathTest, PieSlicesHitTestByAngleAndDirection) {
    const CGPoint c{100, 100};
    struct Case {
        double start, end;
        bool clockwise;
        double probeAngle;
        bool inside;
    };
    const Case cases[] = {
        // Increasing angles (clockwise = false): the quarter from 0 to π/2.
        {0, kPi / 2, false, kPi / 4, true},
        {0, kPi / 2, false, kPi, false},
        // Decreasing angles from 0 to π/2: the other three quarters.
        {0, kPi / 2, true, kPi / 4, false},
        {0, kPi / 2, true, kPi, true},
        // A sweep the wrong way round wraps: from 3π/2 up to π/2 passes through 0.
        {3 * kPi / 2, kPi / 2, false, 0.1, true},
        {3 * kPi / 2, kPi / 2, false, kPi, false},
        // More than a whole turn is a whole turn.
        {0, 7, false, 3, true},
    };
    // Each wedge has radius 50. Probes sit 30 from the centre at the case's angle, so π/4 probes
    // near (121.2, 121.2); in the last case, 7 exceeds 2π ≈ 6.283, so angle 3 is covered. The
    // probe 60 along angle 0 lies outside every wedge.
    for (const auto& k : cases) {
        const CGPath path = pieSlice(c, 50, k.start, k.end, k.clockwise);
        const CGPoint probe{c.x + 30 * std::cos(k.probeAngle), c.y + 30 * std::sin(k.probeAngle)};
        EXPECT_EQ(path.containsPoint(probe), k.inside)
            << k.start << "→" << k.end << (k.clockwise ? " cw" : " ccw") << " at " << k.probeAngle;
        EXPECT_FALSE(path.containsPoint({c.x + 60, c.y}));
    }
}

TEST(PathTest, BezierPathArcsTurnTheOtherWay) {
    // On the screen, clockwise runs towards increasing angles.
    auto path = UIBezierPath::bezierPath();
    path->moveToPoint({0, 0});
    // Here clockwise true runs from 0 to π/2 through increasing angles, which CGPath::addArc does
    // with clockwise false. The wedge therefore covers positive x and y: it contains (5, 5) and
    // not (−5, −5).
    path->addArcWithCenter({0, 0}, 10, 0, kPi / 2, true);
    path->closePath();
    EXPECT_TRUE(path->containsPoint({5, 5}));
    EXPECT_FALSE(path->containsPoint({-5, -5}));
}

TEST(PathTest, BoundingBoxesCopiesAndCurrentPoint) {
    CGPath path;
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(CGRectIsNull(path.boundingBox()));
    path.moveToPoint({0, 0});
    // Quad from (0, 0) to (20, 0) with control point (10, 20): the control point makes boundingBox
    // 20 high, while the curve itself peaks at t = 0.5 with y = 2 · 0.5 · 0.5 · 20 = 10.
    path.addQuadCurveToPoint({10, 20}, {20, 0});
    // Control points count in the bounding box, not in the path's own box.
    EXPECT_EQ(path.boundingBox(), CGRectMake(0, 0, 20, 20));
    EXPECT_NEAR(path.pathBoundingBox().size.height, 10, 0.01);
    EXPECT_EQ(path.currentPoint(), (CGPoint{20, 0}));

    // The copy is independent: appending to it leaves the original's elements and current point
    // unchanged.
    CGPath copy = path;
    copy.addLineToPoint({30, 30});
    EXPECT_FALSE(copy == path);
    EXPECT_EQ(path.currentPoint(), (CGPoint{20, 0}));

    path.closeSubpath();
    // closeSubpath moves the current point back to the start of the subpath.
    EXPECT_EQ(path.currentPoint(), (CGPoint{0, 0}));

    CGPath arcTo;
    arcTo.moveToPoint({0, 0});
    arcTo.addArcToPoint({10, 0}, {10, 10}, 5);
    // The tangent arc starts at (5, 0) and ends at (10, 5).
    EXPECT_NEAR(arcTo.currentPoint().x, 10, 1e-9);
    EXPECT_NEAR(arcTo.currentPoint().y, 5, 1e-9);

    auto oval = UIBezierPath::bezierPathWithOvalInRect(CGRectMake(10, 10, 20, 10));
    // The oval's bounds equal the rectangle it was built in.
    EXPECT_EQ(oval->bounds(), CGRectMake(10, 10, 20, 10));
    auto empty = UIBezierPath::bezierPath();
    EXPECT_TRUE(empty->isEmpty());
    oval->removeAllPoints();
    EXPECT_TRUE(oval->isEmpty());
}

TEST(PathTest, RoundedRectanglesByPixels) {
    auto ctx = bitmap(40, 40);
    UIGraphicsPushContext(ctx.get());
    UIColor::redColor()->setFill();
    // All four corners round with radius 8, so pixel (0, 0) lies outside the top-left arc while
    // the middle fills.
    UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 0, 40, 20), 8)->fill();
    // Only the top corners rounded.
    UIBezierPath::bezierPathWithRoundedRect(CGRectMake(0, 20, 40, 20),
                                            UIRectCornerTopLeft | UIRectCornerTopRight, {8, 8})
        ->fill();
    UIGraphicsPopContext();
    // (0, 20) is cut off by the second shape's rounded top-left corner, while its square bottom
    // corners (0, 39) and (39, 39) fill.
    expectNear(pixel(*ctx, 0, 0), kClear, 0);
    expectNear(pixel(*ctx, 20, 10), kOpaqueRed, 0);
    expectNear(pixel(*ctx, 0, 20), kClear, 0);
    expectNear(pixel(*ctx, 0, 39), kOpaqueRed, 0);
    expectNear(pixel(*ctx, 39, 39), kOpaqueRed, 0);
}

// ---- Gradients -----------------------------------------------------------------------------

TEST(GradientTest, LinearWithAndWithoutExtension) {
    // Components are RGBA per location, four per stop: black at 0 and white at 1, with two
    // locations.
    auto gradient = CGGradient::createWithColorComponents({0, 0, 0, 1, 1, 1, 1, 1}, {0, 1}, 2);
    ASSERT_TRUE(gradient);
    struct Case {
        unsigned options;
        RGBA8 before, middle, after;
    };
    // The axis runs from x 25 to 75, so x 50 is halfway; half of 255 is about 128, hence tolerance
    // 3 there. Without the flags, x 10 before the start and x 90 after the end stay clear, and
    // each flag extends the end colour on its side.
    const Case cases[] = {
        {0, kClear, {128, 128, 128, 255}, kClear},
        {kCGGradientDrawsBeforeStartLocation, {0, 0, 0, 255}, {128, 128, 128, 255}, kClear},
        {kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation,
         {0, 0, 0, 255},
         {128, 128, 128, 255},
         {255, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        auto ctx = bitmap(100, 4);
        ctx->drawLinearGradient(*gradient, {25, 0}, {75, 0}, c.options);
        const std::string what = "options " + std::to_string(c.options);
        expectNear(pixel(*ctx, 10, 1), c.before, 0, what);
        expectNear(pixel(*ctx, 50, 1), c.middle, 3, what);
        expectNear(pixel(*ctx, 90, 1), c.after, 0, what);
    }
    // Three components are fewer than the four that one RGBA stop needs, and an empty colour list
    // gives no gradient; both return null.
    EXPECT_FALSE(CGGradient::createWithColorComponents({0, 0, 0}, {0}, 1));
    EXPECT_FALSE(CGGradient::createWithColors({}, {}));
}

TEST(GradientTest, RadialFromThePointOutwardsExtendedAfterTheEnd) {
    // From (c, 0) to (c, ρ), the last colour beyond ρ.
    auto gradient = CGGradient::createWithColors({kRed, kBlue}, {0, 1});
    auto ctx = bitmap(100, 100);
    // Both centres are at (50, 50) and the radius grows from 0 to 30; x 95 lies 45 from the
    // centre, past 30, so it turns blue only when the after-end flag is passed. The centre is
    // checked as red with tolerance 10.
    ctx->drawRadialGradient(*gradient, {50, 50}, 0, {50, 50}, 30, kCGGradientDrawsAfterEndLocation);
    expectNear(pixel(*ctx, 50, 50), kOpaqueRed, 10);
    expectNear(pixel(*ctx, 95, 50), kOpaqueBlue, 0);
    auto bounded = bitmap(100, 100);
    bounded->drawRadialGradient(*gradient, {50, 50}, 0, {50, 50}, 30, 0);
    expectNear(pixel(*bounded, 95, 50), kClear, 0);
    expectNear(pixel(*bounded, 50, 50), kOpaqueRed, 10);
}

TEST(GradientTest, GradientsRespectTheClipAndKeepThePath) {
    // The locations list is empty; with both stops red, every covered point reads red whatever the
    // spread.
    auto gradient = CGGradient::createWithColors({kRed, kRed}, {});
    auto ctx = bitmap(20, 20);
    ctx->moveToPoint(1, 1);
    ctx->clipToRect(CGRectMake(0, 0, 10, 10));
    // The gradient fills the clipped area, the 10 × 10 square, not the path, and the path begun by
    // moveToPoint is still there afterwards.
    ctx->drawLinearGradient(*gradient, {0, 0}, {20, 0}, 0);
    EXPECT_FALSE(ctx->isPathEmpty());
    expectNear(pixel(*ctx, 5, 5), kOpaqueRed, 0);
    expectNear(pixel(*ctx, 15, 15), kClear, 0);
}

// ---- Images in contexts --------------------------------------------------------------------

TEST(ContextImageTest, UprightAndPlatformFlippedImageDrawing) {
    // A 2×2 image: top row red, bottom row blue.
    auto source = bitmap(2, 2);
    source->setFillColor(kRed);
    source->fillRect(CGRectMake(0, 0, 2, 1));
    source->setFillColor(kBlue);
    source->fillRect(CGRectMake(0, 1, 2, 1));
    // The image is a snapshot of the source at this moment.
    const CGImageRef image = source->makeImage();

    auto upright = bitmap(10, 10);
    // drawImageUpright keeps the image's top row at the top of the rect, so red is at y 1.
    // drawImage below flips it vertically, so blue is at the top.
    upright->drawImageUpright(CGRectMake(0, 0, 10, 10), *image);
    expectNear(pixel(*upright, 5, 1), kOpaqueRed, 0);
    expectNear(pixel(*upright, 5, 8), kOpaqueBlue, 0);

    auto flipped = bitmap(10, 10);
    flipped->drawImage(CGRectMake(0, 0, 10, 10), *image);
    expectNear(pixel(*flipped, 5, 1), kOpaqueBlue, 0);
    expectNear(pixel(*flipped, 5, 8), kOpaqueRed, 0);

    // The snapshot does not change with later drawing.
    source->clearRect(CGRectMake(0, 0, 2, 2));
    expectNear(image->pixelAt(0, 0), kOpaqueRed, 0);
}

// A screen-sized bitmap hands its pixels to the first image instead of copying them; the
// images must still be snapshots: later drawing, later images and the end of the context
// leave each image as it was made.
// Large bitmaps reuse the pixels that an earlier one of the same size gave back: a new one
// still starts empty, and an image keeps its pixels while the next bitmaps are drawn.
TEST(CGContextTest, ALargeBitmapStartsEmptyWhenItReusesPixels) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        const RGBA8 empty = opaque ? RGBA8{0, 0, 0, 255} : kClear;
        CGImageRef kept;
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            // 320 × 480 at scale 2 is 640 × 960 pixels; the probes hit a corner, the middle and
            // the last pixel.
            auto context = CGContext::createBitmap({320, 480}, opaque, 2);
            ASSERT_TRUE(context);
            for (const auto& [x, y] : {std::pair{0, 0}, {320, 480}, {639, 959}})
                expectNear(pixel(*context, x, y), empty, 0);
            // The rounds fill red, blue, red in turn.
            context->setFillColor(round % 2 ? kBlue : kRed);
            context->fillRect(CGRectMake(0, 0, 320, 480));
            const CGImageRef image = context->makeImage();
            // The context is destroyed before the image is read, so the image must not depend on
            // the context's lifetime, and the next round's bitmap must start empty.
            context.reset();
            expectNear(image->pixelAt(639, 959), round % 2 ? kOpaqueBlue : kOpaqueRed, 0);
            if (round == 0) kept = image;
        }
        // kept is round 0's image; it outlived rounds 1 and 2, whose bitmaps were filled blue then
        // red, and must still be red at both corners.
        expectNear(kept->pixelAt(0, 0), kOpaqueRed, 0);
        expectNear(kept->pixelAt(639, 959), kOpaqueRed, 0);
    }
}

TEST(CGContextTest, ImagesOfALargeBitmapAreSnapshots) {
    for (const bool opaque : {false, true}) {
        SCOPED_TRACE(opaque ? "opaque" : "transparent");
        // 375 × 667 at scale 2 is 750 × 1334 pixels.
        auto context = CGContext::createBitmap({375, 667}, opaque, 2);
        ASSERT_TRUE(context);
        const RGBA8 empty = opaque ? RGBA8{0, 0, 0, 255} : kClear;
        expectNear(pixel(*context, 700, 1300), empty, 0);

        context->setFillColor(kRed);
        context->fillRect(CGRectMake(0, 0, 375, 10));
        // The red band is 10 points, which is 20 pixel rows, so first is red at pixel row 5 and
        // empty at row 1300.
        const CGImageRef first = context->makeImage();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->width(), 750);
        EXPECT_EQ(first->height(), 1334);

        context->setFillColor(kBlue);
        context->fillRect(CGRectMake(0, 0, 375, 667));
        const CGImageRef second = context->makeImage();
        // After the clear, third reads empty: transparent in the non-opaque bitmap and opaque
        // black in the opaque one.
        context->clearRect(CGRectMake(0, 0, 375, 667));
        const CGImageRef third = context->makeImage();
        context.reset();

        expectNear(first->pixelAt(10, 5), kOpaqueRed, 0);
        expectNear(first->pixelAt(700, 1300), empty, 0);
        expectNear(second->pixelAt(10, 5), kOpaqueBlue, 0);
        expectNear(second->pixelAt(700, 1300), kOpaqueBlue, 0);
        expectNear(third->pixelAt(10, 5), opaque ? RGBA8{0, 0, 0, 255} : kClear, 0);

        // An image drawn into another context shows the pixels it was made with.
        auto target = bitmap(375, 667, 2);
        // A scale-2 image drawn into a same-size scale-2 target maps pixel for pixel, so pixel
        // (10, 5) falls in the red band.
        target->drawImageUpright(CGRectMake(0, 0, 375, 667), *first);
        expectNear(pixel(*target, 10, 5), kOpaqueRed, 0);
    }
}

}  // namespace
