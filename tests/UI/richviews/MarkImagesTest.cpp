// The small marks of the bundle that the grid's cells, the lists and the editing boards draw:
// each must read on the ground it is drawn on, and say what it stands for by its shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShapeOverlap.h"
#include "UIGraphics.h"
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

// The opaque runs down one column.
int opaqueRunsDownColumn(const UIImage& image, int x) {
    const int h = static_cast<int>(image.size().height * image.scale());
    int runs = 0;
    bool inside = false;
    for (int y = 0; y < h; ++y) {
        const bool opaque = image.pixelAt(x, y).alpha > 128;
        if (opaque && !inside) ++runs;
        inside = opaque;
    }
    return runs;
}

int opaqueHeightOfColumn(const UIImage& image, int x) {
    const int h = static_cast<int>(image.size().height * image.scale());
    int count = 0;
    for (int y = 0; y < h; ++y)
        if (image.pixelAt(x, y).alpha > 128) ++count;
    return count;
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

// The opaque pixels of the image drawn into a square of the side, row by row.
std::vector<bool> shapeAt(const std::shared_ptr<UIImage>& image, int side) {
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(side, side), false, 1);
    image->drawInRect(CGRectMake(0, 0, side, side));
    auto drawn = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    std::vector<bool> shape;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) shape.push_back(drawn && drawn->pixelAt(x, y).alpha > 128);
    return shape;
}

TEST(MarkImagesTest, ButtonsSideBySideOnAnEditingBoardHaveShapesOfTheirOwn) {
    struct Pair {
        const char* first;
        const char* second;
    };
    const Pair pairs[] = {
        // The handwriting board: leave the board, and take back the last word.
        {"pb_backarrow_normal", "pb_backspace_normal"},
        // Its two input modes, and the mode beside the save button.
        {"pb_sign_normal", "pb_signligature_normal"},
        {"pb_sign_normal", "pb_save_normal"},
        // The drawing board's pen and eraser.
        {"pb_pen_normal", "pb_erase_normal"},
    };
    for (const Pair& p : pairs) {
        auto first = UIImage::imageNamed(p.first);
        auto second = UIImage::imageNamed(p.second);
        ASSERT_FALSE(first->isEmpty()) << p.first;
        ASSERT_FALSE(second->isEmpty()) << p.second;
        EXPECT_LT(shapeOverlap(shapeAt(first, 20), shapeAt(second, 20)), 0.5)
            << p.first << " and " << p.second;
    }
}

// Continue stands beside pause as a play mark: a filled triangle pointing right, tallest at
// its left edge and narrowing to its tip; a chevron's open arms cut a column twice.
TEST(MarkImagesTest, TheContinueMarksArePlayTrianglesPointingRight) {
    for (const char* name : {"sq_continue", "sq_continue_sel"}) {
        auto play = UIImage::imageNamed(name);
        ASSERT_FALSE(play->isEmpty()) << name;
        const int w = static_cast<int>(play->size().width * play->scale());
        const int h = static_cast<int>(play->size().height * play->scale());
        EXPECT_EQ(opaqueRunsAcrossTheMiddle(*play), 1) << name;
        int first = -1;
        int last = -1;
        for (int x = 0; x < w; ++x) {
            if (opaqueHeightOfColumn(*play, x) == 0) continue;
            if (first < 0) first = x;
            last = x;
            EXPECT_EQ(opaqueRunsDownColumn(*play, x), 1) << name << " column " << x;
        }
        ASSERT_GE(first, 0) << name;
        ASSERT_GT(last, first + w / 3) << name;
        EXPECT_GT(opaqueHeightOfColumn(*play, first + 1), h / 2) << name;
        EXPECT_GT(opaqueHeightOfColumn(*play, first + 1), 3 * opaqueHeightOfColumn(*play, last - 1))
            << name;
        EXPECT_GT(strongestContrast(*play, kWhiteRow), 60) << name;
    }
}

}  // namespace
