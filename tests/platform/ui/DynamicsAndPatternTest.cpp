// Pattern colours painted as backgrounds, and the dynamic animator stand-in settling on the
// manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGContext.h"
#include "Clock.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIDynamicAnimator.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIView.h"

namespace {

// A 4 × 4 point tile: red on its left half, blue on its right half.
std::shared_ptr<UIImage> halfAndHalfTile(CGFloat scale) {
    // The context is opaque and uses the requested scale. The tile measures 4 × 4 points at either
    // scale, while its bitmap is 4 × scale pixels wide.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(4, 4), true, scale);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setFillColorWithColor(*UIColor::redColor());
    c->fillRect(CGRectMake(0, 0, 2, 4));
    c->setFillColorWithColor(*UIColor::blueColor());
    c->fillRect(CGRectMake(2, 0, 2, 4));
    // The image is taken before UIGraphicsEndImageContext, because ending pops the context it is
    // read from.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

TEST(PatternColor, TilesTheImageOverAViewsBackground) {
    // The tile is made at two scales and snapshotted at scale 1. The stripes must fall on the same
    // point columns both times, so the pattern repeats every 4 points, not every 4 pixels.
    for (CGFloat tileScale : {1.0, 2.0}) {
        SCOPED_TRACE(tileScale);
        auto tile = halfAndHalfTile(tileScale);
        auto pattern = UIColor::colorWithPatternImage(tile);
        EXPECT_EQ(pattern->patternImage(), tile);
        // The pattern colour's flat component is fully transparent, so only the tiled image paints
        // the background.
        EXPECT_EQ(pattern->cgColor().alpha, 0);
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 4));
        view->setBackgroundColor(pattern);
        // A snapshot at scale 1 makes pixel x the same as point x. Row 2 is halfway down the
        // 4-point-high tile.
        auto image = Snapshot::imageOfView(*view, 1);
        ASSERT_TRUE(image);
        // Columns 0-1 red, 2-3 blue, 4-5 red again: the tile repeats every 4 points.
        for (int x : {0, 1, 4, 5, 8, 9}) EXPECT_GT(image->pixelAt(x, 2).red, 200) << x;
        for (int x : {2, 3, 6, 7}) EXPECT_GT(image->pixelAt(x, 2).blue, 200) << x;
        // A plain colour replaces the pattern.
        view->setBackgroundColor(UIColor::greenColor());
        // Pixel (1, 2) was red under the pattern, so a green reading shows the pattern no longer
        // draws.
        EXPECT_GT(Snapshot::imageOfView(*view, 1)->pixelAt(1, 2).green, 200);
    }
    // A pattern made from no image compares equal to the clear colour.
    EXPECT_TRUE(UIColor::colorWithPatternImage(nullptr)->isEqual(*UIColor::clearColor()));
}

// setResponds declares which optional delegate methods this class answers. The test expects one
// "resume" when behaviours start and one "pause" once the item rests.
class RecordingDynamics : public UIDynamicAnimatorDelegate {
public:
    RecordingDynamics() {
        setResponds(
            {UIDynamicAnimatorDelegateOp::WillResume, UIDynamicAnimatorDelegateOp::DidPause});
    }
    void dynamicAnimatorWillResume(UIDynamicAnimator&) override { heard.push_back("resume"); }
    void dynamicAnimatorDidPause(UIDynamicAnimator&) override { heard.push_back("pause"); }
    std::vector<std::string> heard;
};

TEST(UIDynamicAnimator, ItemsComeToRestAgainstTheBoundaryGravityPullsTo) {
    // The scope puts the clock under the test's control, so runFor(1.2) below plays 1.2 s of the
    // loop's time.
    ManualClockScope clock;
    struct Case {
        CGVector gravity;
        UIEdgeInsets insets;
        CGPoint rest;
    };
    // Each expected origin is the boundary edge minus the 40-point item. For example, a right
    // inset of -100 moves the edge of the 300-wide reference view to 400, giving x = 360. A bottom
    // inset of 30 puts the edge at 450, giving y = 410.
    const Case cases[] = {
        {{1, 0}, {0, 0, 0, -100}, {400 - 40, 100}},   // right, beyond the bounds by 100
        {{-1, 0}, {0, 20, 0, 0}, {20, 100}},          // left, 20 in
        {{0, 1}, {0, 0, 0, 0}, {100, 480 - 40}},      // down onto the bottom
        {{0, 0.5}, {10, 0, 30, 0}, {100, 450 - 40}},  // a weaker pull takes longer
    };
    for (const Case& c : cases) {
        auto reference = std::make_shared<UIView>(CGRectMake(0, 0, 300, 480));
        auto item = std::make_shared<UIView>(CGRectMake(100, 100, 40, 40));
        reference->addSubview(item);
        auto delegate = std::make_shared<RecordingDynamics>();
        auto animator = std::make_shared<UIDynamicAnimator>(reference);
        animator->setDelegate(delegate);
        auto gravity =
            std::make_shared<UIGravityBehavior>(std::vector<std::shared_ptr<UIView>>{item});
        gravity->setGravityDirection(c.gravity);
        auto collision =
            std::make_shared<UICollisionBehavior>(std::vector<std::shared_ptr<UIView>>{item});
        collision->setTranslatesReferenceBoundsIntoBoundaryWithInsets(c.insets);
        animator->addBehavior(gravity);
        animator->addBehavior(collision);
        // Adding the behaviours is enough to start the animator, and the delegate hears "resume"
        // at once, before the run loop turns.
        EXPECT_TRUE(animator->isRunning());
        EXPECT_EQ(delegate->heard, (std::vector<std::string>{"resume"}));
        // Not before a pass of the loop; at rest once the fall's time has passed
        // (√(2·310 / 500) ≈ 1.11 s for the weaker pull).
        EXPECT_EQ(item->frame().origin, CGPointMake(100, 100));
        RunLoop::main().runFor(1.2);
        EXPECT_EQ(delegate->heard, (std::vector<std::string>{"resume", "pause"}));
        EXPECT_FALSE(animator->isRunning());
        // Exact equality: the item is expected to stop exactly on the boundary, with no overshoot
        // or bounce left.
        EXPECT_EQ(item->frame().origin, c.rest);
    }
}

// Here the item is never added to the reference view and no collision behaviour is added. After a
// second the item must be unmoved and the animator must be idle.
TEST(UIDynamicAnimator, WithoutACollisionNothingMoves) {
    ManualClockScope clock;
    auto reference = std::make_shared<UIView>(CGRectMake(0, 0, 300, 480));
    auto item = std::make_shared<UIView>(CGRectMake(100, 100, 40, 40));
    auto animator = std::make_shared<UIDynamicAnimator>(reference);
    animator->addBehavior(
        std::make_shared<UIGravityBehavior>(std::vector<std::shared_ptr<UIView>>{item}));
    RunLoop::main().runFor(1);
    EXPECT_EQ(item->frame().origin, CGPointMake(100, 100));
    EXPECT_FALSE(animator->isRunning());
}

}  // namespace
