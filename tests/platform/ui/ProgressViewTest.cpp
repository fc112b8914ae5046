// The progress bar: its natural size, the clamped progress and the track and fill it draws.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "CGImage.h"
#include "Snapshot.h"
#include "UIColor.h"
#include "UIProgressView.h"
#include "UIWindow.h"

namespace {

// The pixel at a point of a bitmap rendered at scale 2.
RGBA8 progressViewPixel(const CGImage& image, double x, double y) {
    // Truncates toward zero, so point (20, 5) reads device pixel (40, 10); the image must be
    // rendered at scale 2 for these coordinates to match.
    return image.pixelAt(static_cast<int>(x * 2), static_cast<int>(y * 2));
}

// The default frame is 150 by 2; sizeThatFits keeps the offered width but returns the style's own
// height, 2 by default and 9 for the Bar style.
TEST(ProgressView, HasItsNaturalHeightAndClampsTheProgress) {
    UIProgressView bar;
    EXPECT_EQ(bar.frame().size.width, 150);
    EXPECT_EQ(bar.frame().size.height, 2);
    EXPECT_EQ(bar.intrinsicContentSize().height, 2);
    EXPECT_EQ(bar.sizeThatFits(CGSizeMake(300, 40)).width, 300);
    EXPECT_EQ(bar.sizeThatFits(CGSizeMake(300, 40)).height, 2);
    EXPECT_EQ(UIProgressView(UIProgressViewStyle::Bar).intrinsicContentSize().height, 9);

    struct Case {
        float given;
        float kept;
    };
    // Values below 0 or above 1 clamp to that range, and NaN is kept as 0.
    const std::vector<Case> cases = {{0.25f, 0.25f},
                                     {-1.0f, 0.0f},
                                     {3.0f, 1.0f},
                                     {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                     {1.0f, 1.0f}};
    for (const auto& c : cases) {
        bar.setProgress(c.given, true);
        EXPECT_EQ(bar.progress(), c.kept) << c.given;
    }
}

TEST(ProgressView, DrawsTheFillOverTheLeftPartOfTheTrack) {
    auto bar = std::make_shared<UIProgressView>();
    bar->setFrame(CGRectMake(0, 0, 200, 10));
    bar->setProgressTintColor(UIColor::blueColor());
    bar->setTrackTintColor(UIColor::redColor());
    bar->setProgress(0.25f);
    // The 2-point track is centred in the 10-point frame, so it starts at (10 − 2) / 2 = 4; the
    // fill is 200 × 0.25 = 50 wide.
    EXPECT_EQ(bar->trackRect().origin.y, 4);
    EXPECT_EQ(bar->fillRect().size.width, 50);

    auto image = Snapshot::renderView(*bar, 2);
    // Centred: rows 4 to 6 hold the bar, the rest is clear.
    EXPECT_EQ(progressViewPixel(*image, 20, 5), (RGBA8{0, 0, 255, 255}));
    // x 20 falls inside the 50-point fill and x 120 beyond it on the track; y 1 and y 8 lie
    // outside rows 4 to 6 and stay transparent.
    EXPECT_EQ(progressViewPixel(*image, 120, 5), (RGBA8{255, 0, 0, 255}));
    EXPECT_EQ(progressViewPixel(*image, 120, 1).alpha, 0);
    EXPECT_EQ(progressViewPixel(*image, 120, 8).alpha, 0);

    bar->setProgress(1.0f);
    image = Snapshot::renderView(*bar, 2);
    EXPECT_EQ(progressViewPixel(*image, 180, 5), (RGBA8{0, 0, 255, 255}));
    // At zero progress no fill is drawn, so even the left end shows the track colour.
    bar->setProgress(0.0f);
    image = Snapshot::renderView(*bar, 2);
    EXPECT_EQ(progressViewPixel(*image, 20, 5), (RGBA8{255, 0, 0, 255}));
}

TEST(ProgressView, ASnapshotShowsAQuarterDone) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 240, 40));
    window->setBackgroundColor(UIColor::whiteColor());
    auto bar = std::make_shared<UIProgressView>();
    bar->setFrame(CGRectMake(20, 19, 200, 2));
    bar->setProgress(0.25f);
    window->addSubview(bar);
    const std::string path = Snapshot::save(*window, "platform_ui_progress_quarter");
    EXPECT_FALSE(path.empty());
    auto image = Snapshot::renderView(*window, 2);
    // No tints are set here, so the checks need only a mostly blue fill and a track whose red
    // channel is near 217.
    const RGBA8 fill = progressViewPixel(*image, 40, 20);
    EXPECT_GT(fill.blue, 200);
    EXPECT_LT(fill.red, 50);
    const RGBA8 track = progressViewPixel(*image, 200, 20);
    EXPECT_NEAR(track.red, 217, 3);
}

}  // namespace
