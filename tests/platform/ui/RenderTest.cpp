#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CAShapeLayer.h"
#include "CGGradient.h"
#include "CGImage.h"
#include "Snapshot.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

// A view painting a horizontal red-to-blue gradient in drawRect.
class GradientView : public UIView {
public:
    using UIView::UIView;
    void drawRect(CGRect rect) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        auto gradient =
            CGGradient::createWithColors({CGColor{1, 0, 0, 1}, CGColor{0, 0, 1, 1}}, {0, 1});
        c->drawLinearGradient(
            *gradient, CGPointMake(rect.origin.x, 0),
            CGPointMake(rect.origin.x + rect.size.width, 0),
            kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
    }
};

std::shared_ptr<UIImage> solidImage(CGSize size, CGColor color) {
    auto context = CGContext::createBitmap(size, false, 2);
    context->setFillColor(color);
    context->fillRect(CGRect{CGPointZero, size});
    return UIImage::imageWithCGImage(context->makeImage(), 2);
}

// The pixel at a point (in points) of a bitmap rendered at scale 2.
RGBA8 at(const CGImage& image, double x, double y) {
    return image.pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

bool isDark(RGBA8 p) {
    return p.alpha > 200 && p.red < 100 && p.green < 100 && p.blue < 100;
}

bool isWhite(RGBA8 p) {
    return p.alpha == 255 && p.red > 245 && p.green > 245 && p.blue > 245;
}

// Counts dark pixels in a rectangle (points).
int darkPixels(const CGImage& image, CGRect r) {
    int count = 0;
    for (int y = static_cast<int>(r.origin.y * 2);
         y < static_cast<int>((r.origin.y + r.size.height) * 2); ++y) {
        for (int x = static_cast<int>(r.origin.x * 2);
             x < static_cast<int>((r.origin.x + r.size.width) * 2); ++x) {
            if (isDark(image.pixelAt(x, y))) ++count;
        }
    }
    return count;
}

}  // namespace

// A small screen: labels in Chinese and Latin, an image, a rounded bordered view, a
// gradient and a dashed line. The PNG is kept for people to look at.
TEST_F(ViewTest, RendersAComposedScreenToPNG) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();

    auto chinese = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 30));
    chinese->setText("客户拜访 外勤工作台");
    chinese->setFont(UIFont::boldSystemFontOfSize(20));
    window->addSubview(chinese);
    auto latin = std::make_shared<UILabel>(CGRectMake(10, 50, 300, 24));
    latin->setText("Field sales, Latin text");
    latin->setFont(UIFont::systemFontOfSize(16));
    latin->setTextAlignment(NSTextAlignment::Center);
    window->addSubview(latin);

    auto image = std::make_shared<UIImageView>(solidImage(CGSizeMake(40, 40), CGColor{1, 0, 0, 1}));
    image->setFrame(CGRectMake(20, 90, 40, 40));
    window->addSubview(image);

    // An image of the bundle, at its own size.
    auto named = UIImage::imageNamed("refresh_head.png");
    ASSERT_FALSE(named->isEmpty());
    auto bundleImage = std::make_shared<UIImageView>(named);
    bundleImage->setCenter(CGPointMake(270, 130));
    window->addSubview(bundleImage);

    auto card = std::make_shared<UIView>(CGRectMake(100, 90, 120, 80));
    card->setBackgroundColor(UIColor::colorWithRed(0, 0, 1, 1));
    card->layer()->setCornerRadius(16);
    card->layer()->setBorderWidth(4);
    card->layer()->setBorderColor(CGColor{0, 1, 0, 1});
    window->addSubview(card);

    auto gradient = std::make_shared<GradientView>(CGRectMake(20, 200, 280, 40));
    window->addSubview(gradient);

    auto dashes = CAShapeLayer::layer();
    dashes->setFrame(CGRectMake(20, 260, 280, 10));
    CGPath line;
    line.moveToPoint(CGPointMake(0, 5));
    line.addLineToPoint(CGPointMake(280, 5));
    dashes->setPath(line);
    dashes->setStrokeColor(CGColor{0, 0, 0, 1});
    dashes->setLineWidth(2);
    dashes->setLineDashPattern({10, 10});
    window->layer()->addSublayer(dashes);

    auto snapshot = Snapshot::renderView(*window);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->width(), 640);
    EXPECT_EQ(snapshot->height(), 960);

    // Background, image, card inside, its border, its rounded-off corner.
    EXPECT_TRUE(isWhite(at(*snapshot, 5, 300)));
    EXPECT_EQ(at(*snapshot, 40, 110), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(at(*snapshot, 160, 130), (RGBA8{0, 0, 255, 255}));
    EXPECT_EQ(at(*snapshot, 160, 91), (RGBA8{0, 255, 0, 255}));
    EXPECT_TRUE(isWhite(at(*snapshot, 100.5, 90.5)));
    // The bundle image put ink where it is (and nowhere near the card).
    const CGRect shown = bundleImage->frame();
    int inked = 0;
    for (double y = shown.origin.y; y < CGRectGetMaxY(shown); y += 0.5) {
        for (double x = shown.origin.x; x < CGRectGetMaxX(shown); x += 0.5) {
            if (!isWhite(at(*snapshot, x, y))) ++inked;
        }
    }
    EXPECT_GT(inked, 0);
    // The gradient runs from red to blue.
    const RGBA8 left = at(*snapshot, 22, 220), right = at(*snapshot, 298, 220);
    EXPECT_GT(left.red, 230);
    EXPECT_LT(left.blue, 25);
    EXPECT_GT(right.blue, 230);
    EXPECT_LT(right.red, 25);
    // Dashes of 10, gaps of 10.
    EXPECT_TRUE(isDark(at(*snapshot, 25, 265)));
    EXPECT_TRUE(isWhite(at(*snapshot, 35, 265)));
    EXPECT_TRUE(isDark(at(*snapshot, 45, 265)));
    // Text: ink inside the labels, none between them.
    EXPECT_GT(darkPixels(*snapshot, CGRectMake(10, 10, 300, 30)), 200);
    EXPECT_GT(darkPixels(*snapshot, CGRectMake(10, 50, 300, 24)), 100);
    EXPECT_EQ(darkPixels(*snapshot, CGRectMake(10, 41, 300, 8)), 0);
    // Centred Latin text leaves both ends of its label blank.
    EXPECT_EQ(darkPixels(*snapshot, CGRectMake(10, 50, 20, 24)), 0);
    EXPECT_EQ(darkPixels(*snapshot, CGRectMake(290, 50, 20, 24)), 0);

    // A label whose text goes draws nothing any more.
    const std::string kept = Snapshot::save(*window, "platform_ui_composed");
    latin->setText("");
    EXPECT_EQ(darkPixels(*Snapshot::renderView(*window), CGRectMake(10, 50, 300, 24)), 0);
    latin->setText("Field sales, Latin text");
    const std::string path = Snapshot::save(*window, "platform_ui_composed");
    EXPECT_EQ(path, kept);
    ASSERT_FALSE(path.empty());
    std::ifstream png(path, std::ios::binary);
    char signature[8] = {};
    png.read(signature, 8);
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    auto reread = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->pixelAt(320, 260), (RGBA8{0, 0, 255, 255}));
}

TEST_F(ViewTest, RendersAlphaTransformsClippingMasksAndHiding) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    root->setBackgroundColor(UIColor::whiteColor());

    // Half-transparent black over white: mid grey.
    auto veil = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
    veil->setBackgroundColor(UIColor::blackColor());
    veil->setAlpha(0.5);
    root->addSubview(veil);

    // A clipping parent cuts its child; a plain one does not.
    auto clipper = std::make_shared<UIView>(CGRectMake(30, 0, 20, 20));
    clipper->setClipsToBounds(true);
    auto clipped = std::make_shared<UIView>(CGRectMake(0, 0, 40, 10));
    clipped->setBackgroundColor(UIColor::redColor());
    clipper->addSubview(clipped);
    root->addSubview(clipper);
    auto open = std::make_shared<UIView>(CGRectMake(30, 30, 20, 20));
    auto overflow = std::make_shared<UIView>(CGRectMake(0, 0, 40, 10));
    overflow->setBackgroundColor(UIColor::redColor());
    open->addSubview(overflow);
    root->addSubview(open);

    // Scaled to a quarter about its centre.
    auto small = std::make_shared<UIView>(CGRectMake(0, 60, 40, 40));
    small->setBackgroundColor(UIColor::blueColor());
    small->setTransform(CGAffineTransformMakeScale(0.25, 0.25));
    root->addSubview(small);

    // A round mask over a green square.
    auto masked = std::make_shared<UIView>(CGRectMake(60, 60, 40, 40));
    masked->setBackgroundColor(UIColor::greenColor());
    auto mask = CAShapeLayer::layer();
    mask->setFrame(CGRectMake(0, 0, 40, 40));
    CGPath circle;
    circle.addEllipseInRect(CGRectMake(0, 0, 40, 40));
    mask->setPath(circle);
    masked->layer()->setMask(mask);
    root->addSubview(masked);

    auto hidden = std::make_shared<UIView>(CGRectMake(70, 0, 20, 20));
    hidden->setBackgroundColor(UIColor::blackColor());
    hidden->setHidden(true);
    root->addSubview(hidden);

    auto image = Snapshot::renderView(*root);
    ASSERT_TRUE(image);
    const RGBA8 grey = at(*image, 10, 10);
    EXPECT_NEAR(grey.red, 128, 2);
    EXPECT_EQ(grey.alpha, 255);
    EXPECT_EQ(at(*image, 45, 5), (RGBA8{255, 0, 0, 255}));
    EXPECT_TRUE(isWhite(at(*image, 55, 5)));                 // clipped away
    EXPECT_EQ(at(*image, 65, 35), (RGBA8{255, 0, 0, 255}));  // overflows freely
    EXPECT_EQ(at(*image, 20, 80), (RGBA8{0, 0, 255, 255}));
    EXPECT_TRUE(isWhite(at(*image, 12, 80)));  // outside the quarter-size square
    EXPECT_EQ(at(*image, 80, 80), (RGBA8{0, 255, 0, 255}));
    EXPECT_TRUE(isWhite(at(*image, 61, 61)));  // outside the circle
    EXPECT_TRUE(isWhite(at(*image, 80, 10)));  // hidden

    // Mid-animation, the screen shows the animated value.
    UIView::animateWithDuration(
        1, 0, UIViewAnimationOptionCurveLinear, [&] { veil->setAlpha(0); }, nullptr);
    AnimationEngine::advance(0.5);
    image = Snapshot::renderView(*root);
    EXPECT_NEAR(at(*image, 10, 10).red, 191, 3);
}

// --- Painted shadows ------------------------------------------------------------------------

namespace {

// A 60 × 60 clear root holding one 10 × 10 layer at (20, 20) with the shadow given.
struct ShadowScene {
    std::shared_ptr<CALayer> root = CALayer::layer();
    std::shared_ptr<CALayer> layer = CALayer::layer();
    ShadowScene() {
        root->setBounds(CGRectMake(0, 0, 60, 60));
        layer->setFrame(CGRectMake(20, 20, 10, 10));
        layer->setShadowColor(CGColor{1, 0, 0, 1});
        layer->setShadowRadius(0);
        root->addSublayer(layer);
    }
    CGImageRef render() { return Snapshot::renderLayer(*root, 1, false); }
};

}  // namespace

TEST_F(ViewTest, ShadowsArePaintedUnderTheLayerMovedAndAtTheirOpacity) {
    struct Case {
        const char* what;
        bool withPath;  // a shadow path of the layer's bounds, or the painted shape
        CGSize offset;
        double opacity;
        CGPoint shadowed;  // a point (root space) the shadow covers, or (-1, -1)
        CGPoint clear;     // a point it leaves clear
    };
    const Case cases[] = {
        {"path moved right and down", true, CGSizeMake(12, 12), 0.5, {37, 37}, {25, 36}},
        {"path moved left", true, CGSizeMake(-15, 0), 1, {10, 25}, {25, 45}},
        {"painted shape moved down", false, CGSizeMake(0, 15), 1, {25, 40}, {40, 25}},
        {"no opacity, no shadow", true, CGSizeMake(12, 12), 0, {-1, -1}, {37, 37}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShadowScene scene;
        if (c.withPath) {
            CGPath path;
            path.addRect(CGRectMake(0, 0, 10, 10));
            scene.layer->setShadowPath(path);
        } else {
            scene.layer->setBackgroundColor(CGColor{0, 0, 1, 1});
        }
        scene.layer->setShadowOffset(c.offset);
        scene.layer->setShadowOpacity(c.opacity);
        auto image = scene.render();
        ASSERT_TRUE(image);
        if (c.shadowed.x >= 0) {
            const RGBA8 p =
                image->pixelAt(static_cast<int>(c.shadowed.x), static_cast<int>(c.shadowed.y));
            EXPECT_NEAR(p.alpha, 255 * c.opacity, 2);
            EXPECT_GT(p.red, 240);  // unpremultiplied colour
            EXPECT_EQ(p.blue, 0);
        }
        EXPECT_EQ(image->pixelAt(static_cast<int>(c.clear.x), static_cast<int>(c.clear.y)).alpha,
                  0);
        // The layer's own painting stays on top of its shadow.
        if (!c.withPath) {
            EXPECT_EQ(image->pixelAt(25, 25), (RGBA8{0, 0, 255, 255}));
        }
    }
}

TEST_F(ViewTest, ShadowBlurFallsOffOverItsRadiusAndLeavesTheRestClear) {
    ShadowScene scene;
    CGPath path;
    path.addRect(CGRectMake(0, 0, 10, 10));
    scene.layer->setShadowPath(path);
    scene.layer->setShadowOffset(CGSizeMake(0, 0));
    scene.layer->setShadowOpacity(1);
    scene.layer->setShadowRadius(6);
    auto image = scene.render();
    ASSERT_TRUE(image);
    // Along the row through the middle, from the centre out past the right edge (x = 30).
    std::vector<int> alphas;
    for (int x = 25; x <= 45; ++x) alphas.push_back(image->pixelAt(x, 25).alpha);
    for (size_t i = 1; i < alphas.size(); ++i) EXPECT_LE(alphas[i], alphas[i - 1]) << i;
    EXPECT_GT(alphas[0], 150);  // the narrow shape is strongest in its middle
    EXPECT_NEAR(image->pixelAt(30, 25).alpha, 128, 40);  // half way at the edge
    EXPECT_GT(image->pixelAt(33, 25).alpha, 0);          // still shadow past the edge
    EXPECT_LT(image->pixelAt(34, 25).alpha, 100);
    EXPECT_EQ(image->pixelAt(40, 25).alpha, 0);  // clear beyond the blur
    EXPECT_EQ(image->pixelAt(5, 5).alpha, 0);
    // Symmetric on the left edge (x = 20).
    EXPECT_NEAR(image->pixelAt(17, 25).alpha, image->pixelAt(32, 25).alpha, 3);
}

// --- Groups cut to what the layer paints ------------------------------------------------------

namespace {

// A layer class the renderer does not know, painting far outside its bounds.
class FarPaintingLayer : public CALayer {
public:
    void paintContent(CGContext& context) const override {
        context.setFillColor(CGColor{0, 0.5, 0, 1});
        context.fillRect(CGRectMake(-30, 5, 10, 10));
    }
};

std::vector<RGBA8> allPixels(const CGImage& image) {
    std::vector<RGBA8> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixelAt(x, y));
    return pixels;
}

}  // namespace

// The group of a translucent or masked layer is cut to what the layer paints (its sublayers,
// shape strokes and shadows included): the picture is the same, pixel for pixel, as with
// groups the size of the whole image.
TEST_F(ViewTest, TranslucentMaskedAndShadowedLayersDrawTheSameWithGroupsCutToThem) {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 160, 160));
    root->setBackgroundColor(UIColor::colorWithRed(0.9, 0.8, 0.7, 1));

    // A translucent view at a fractional place whose children overflow it, one turned.
    auto veil = std::make_shared<UIView>(CGRectMake(10.3, 10.6, 40.5, 30.2));
    veil->setBackgroundColor(UIColor::blueColor());
    veil->setAlpha(0.55);
    veil->layer()->setCornerRadius(6);
    veil->layer()->setBorderWidth(2);
    veil->layer()->setBorderColor(CGColor{0, 0, 0, 1});
    auto overflow = std::make_shared<UIView>(CGRectMake(30, 20, 30, 15));
    overflow->setBackgroundColor(UIColor::redColor());
    overflow->setTransform(CGAffineTransformMakeRotation(0.4));
    veil->addSubview(overflow);
    auto inner = std::make_shared<UIView>(CGRectMake(-8, -6, 12, 12));
    inner->setBackgroundColor(UIColor::greenColor());
    inner->setAlpha(0.5);  // a group inside a group
    veil->addSubview(inner);
    root->addSubview(veil);

    // A masked view under a turned parent.
    auto turned = std::make_shared<UIView>(CGRectMake(90, 10, 50, 50));
    turned->setTransform(CGAffineTransformMakeRotation(0.3));
    auto masked = std::make_shared<UIView>(CGRectMake(5, 5, 40, 40));
    masked->setBackgroundColor(UIColor::colorWithRed(1, 0, 1, 1));
    auto mask = CAShapeLayer::layer();
    mask->setFrame(CGRectMake(0, 0, 40, 40));
    CGPath circle;
    circle.addEllipseInRect(CGRectMake(-5, 0, 40, 40));
    mask->setPath(circle);
    masked->layer()->setMask(mask);
    turned->addSubview(masked);
    root->addSubview(turned);

    // A translucent layer with a blurred shadow moved off it, and one with a shadow path.
    auto shadowed = CALayer::layer();
    shadowed->setFrame(CGRectMake(20, 80, 30, 20));
    shadowed->setBackgroundColor(CGColor{1, 1, 0, 1});
    shadowed->setOpacity(0.7);
    shadowed->setShadowColor(CGColor{0, 0, 0, 1});
    shadowed->setShadowOpacity(0.8);
    shadowed->setShadowRadius(5);
    shadowed->setShadowOffset(CGSizeMake(9, 12));
    root->layer()->addSublayer(shadowed);
    auto pathShadow = CALayer::layer();
    pathShadow->setFrame(CGRectMake(70, 80, 20, 20));
    pathShadow->setBackgroundColor(CGColor{0, 1, 1, 1});
    pathShadow->setOpacity(0.6);
    pathShadow->setShadowColor(CGColor{0.5, 0, 0.5, 1});
    pathShadow->setShadowOpacity(1);
    pathShadow->setShadowRadius(3);
    CGPath wide;
    wide.addRect(CGRectMake(-15, -5, 50, 10));
    pathShadow->setShadowPath(wide);
    root->layer()->addSublayer(pathShadow);

    // A translucent shape whose mitred stroke reaches beyond its (empty) bounds.
    auto shape = CAShapeLayer::layer();
    shape->setPosition(CGPointMake(120, 110));
    CGPath spike;
    spike.moveToPoint(CGPointMake(-20, 20));
    spike.addLineToPoint(CGPointMake(0, -25));
    spike.addLineToPoint(CGPointMake(20, 20));
    shape->setPath(spike);
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(CGColor{0, 0, 1, 1});
    shape->setLineWidth(6);
    shape->setLineJoin(CGLineJoin::Miter);
    shape->setMiterLimit(10);
    shape->setOpacity(0.5);
    root->layer()->addSublayer(shape);

    // A translucent layer whose sublayer is shown mid-way through a move.
    auto carrier = CALayer::layer();
    carrier->setFrame(CGRectMake(10, 120, 20, 20));
    carrier->setBackgroundColor(CGColor{0.2, 0.2, 0.2, 1});
    carrier->setOpacity(0.8);
    auto rider = CALayer::layer();
    rider->setFrame(CGRectMake(0, 0, 10, 10));
    rider->setBackgroundColor(CGColor{1, 0, 0, 1});
    carrier->addSublayer(rider);
    root->layer()->addSublayer(carrier);
    auto move = CABasicAnimation::animationWithKeyPath("position");
    move->setFromValue(CGPointMake(5, 5));
    move->setToValue(CGPointMake(85, 5));
    move->setDuration(1);
    rider->addAnimation(move, "move");
    AnimationEngine::advance(0.5);

    // A translucent layer holding a layer class that paints outside its bounds.
    auto holder = CALayer::layer();
    holder->setFrame(CGRectMake(100, 140, 20, 20));
    holder->setOpacity(0.5);
    auto far = std::make_shared<FarPaintingLayer>();
    far->setFrame(CGRectMake(0, 0, 20, 20));
    holder->addSublayer(far);
    root->layer()->addSublayer(holder);

    for (double scale : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(scale);
        Snapshot::setGroupsClipped(false);
        auto whole = Snapshot::renderView(*root, scale);
        Snapshot::setGroupsClipped(true);
        auto cut = Snapshot::renderView(*root, scale);
        ASSERT_TRUE(whole && cut);
        EXPECT_TRUE(allPixels(*whole) == allPixels(*cut));
        // The scene paints outside the layers' own bounds where the comments say.
        const auto shown = [&](double x, double y) {
            return cut->pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        const RGBA8 ground = shown(2, 2);
        EXPECT_EQ(ground.alpha, 255);
        EXPECT_NE(shown(55, 105), ground);  // the moved shadow
        EXPECT_NE(shown(75, 150), ground);  // the far painting
        EXPECT_NE(shown(55, 125), ground);  // the rider, mid-way
        EXPECT_NE(shown(60, 37), ground);   // the turned overflow
    }
    Snapshot::writeViewPNG(*root, Snapshot::directory() + "/groups-cut.png", 2);
}
