// The small marks of the bundle that the grid's cells and the lists draw: each must read on
// the ground it is drawn on, and say what it stands for by its shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "UIImage.h"

namespace {

struct Ground {
    int red, green, blue;
};

constexpr Ground kWhiteRow{255, 255, 255};
constexpr Ground kNavyBar{41, 92, 158};

// The luminance (0…255) of the image's pixel laid over the ground.
double luminanceOver(const RGBA8& p, Ground g) {
    const double a = p.alpha / 255.0;
    const double r = p.red * a + g.red * (1 - a);
    const double gr = p.green * a + g.green * (1 - a);
    const double b = p.blue * a + g.blue * (1 - a);
    return 0.2126 * r + 0.7152 * gr + 0.0722 * b;
}

double groundLuminance(Ground g) {
    return 0.2126 * g.red + 0.7152 * g.green + 0.0722 * g.blue;
}

// The largest difference of luminance between the mark and its ground, over all pixels.
double strongestContrast(const UIImage& image, Ground g) {
    const int w = static_cast<int>(image.size().width * image.scale());
    const int h = static_cast<int>(image.size().height * image.scale());
    double best = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double d = luminanceOver(image.pixelAt(x, y), g) - groundLuminance(g);
            best = std::max(best, d < 0 ? -d : d);
        }
    }
    return best;
}

// The runs of opaque pixels along the middle row: a pause mark has two bars.
int opaqueRunsAcrossTheMiddle(const UIImage& image) {
    const int w = static_cast<int>(image.size().width * image.scale());
    const int y = static_cast<int>(image.size().height * image.scale()) / 2;
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < w; ++x) {
        const bool opaque = image.pixelAt(x, y).alpha > 128;
        if (opaque && !inside) ++runs;
        inside = opaque;
    }
    return runs;
}

TEST(MarkImagesTest, TheDropDownChevronReadsOnWhiteRowsAndOnTheTitleBar) {
    auto chevron = UIImage::imageNamed("img_dropdowninstruct");
    ASSERT_FALSE(chevron->isEmpty());
    struct Case {
        const char* ground;
        Ground colour;
    };
    for (const Case& c : {Case{"white row", kWhiteRow}, Case{"navy bar", kNavyBar}}) {
        EXPECT_GT(strongestContrast(*chevron, c.colour), 120) << c.ground;
    }
}

TEST(MarkImagesTest, ThePauseMarksAreTwoBars) {
    for (const char* name : {"sq_pause", "sq_pause_sel"}) {
        auto pause = UIImage::imageNamed(name);
        ASSERT_FALSE(pause->isEmpty()) << name;
        EXPECT_EQ(opaqueRunsAcrossTheMiddle(*pause), 2) << name;
        EXPECT_GT(strongestContrast(*pause, kWhiteRow), 60) << name;
    }
}

}  // namespace
