// The icons a person meets first: the "more" list's row icons, the login fields' head images
// and the login logo. Each must carry a mark of its own inside its ground, not a bare shape.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ShapeOverlap.h"
#include "UIImage.h"

namespace {

int pixelWidth(const UIImage& image) {
    return static_cast<int>(image.size().width * image.scale());
}

int pixelHeight(const UIImage& image) {
    return static_cast<int>(image.size().height * image.scale());
}

bool isWhite(const RGBA8& p) {
    return p.alpha > 200 && p.red > 230 && p.green > 230 && p.blue > 230;
}

bool isOpaque(const RGBA8& p) {
    return p.alpha > 200;
}

// The pixels within the given fraction of the half side from the middle that pass the test,
// row by row (false outside that circle).
template <typename Test>
std::vector<bool> maskInsideCircle(const UIImage& image, double fraction, Test test) {
    const int w = pixelWidth(image), h = pixelHeight(image);
    const double cx = w / 2.0, cy = h / 2.0, radius = std::fmin(w, h) / 2.0 * fraction;
    std::vector<bool> mask;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) < radius;
            mask.push_back(inside && test(image.pixelAt(x, y)));
        }
    }
    return mask;
}

int count(const std::vector<bool>& mask) {
    int n = 0;
    for (const bool b : mask) n += b;
    return n;
}

// Each row of the "more" list shows a coloured disc with a white mark saying what the row
// does; no two rows share a mark.
TEST(RowIconImagesTest, TheMoreRowsCarryWhiteMarksOfTheirOwnInsideTheirDiscs) {
    const std::vector<std::string> names = {
        "moreViewSendingQueue",     "moreViewAccount",     "moreViewChangePassword",
        "moreViewEnterpriseData",   "moreViewUpdateTopic", "moreViewDownload",
        "moreViewClearData",        "moreViewAboutUs",     "moreViewAdvice",
        "moreViewChangeEnterprise", "moreViewPhoneNumber",
    };
    std::vector<std::vector<bool>> marks;
    for (const std::string& name : names) {
        auto icon = UIImage::imageNamed(name);
        ASSERT_FALSE(icon->isEmpty()) << name;
        EXPECT_EQ(pixelWidth(*icon), 30) << name;
        EXPECT_EQ(pixelHeight(*icon), 30) << name;
        // The disc is still there and still coloured: its inner ring is opaque and mostly
        // not white.
        const auto disc = maskInsideCircle(*icon, 0.85, isOpaque);
        const auto white = maskInsideCircle(*icon, 0.85, isWhite);
        EXPECT_GT(count(disc), 400) << name;
        EXPECT_LT(count(white), count(disc) / 2) << name;
        // The mark: a fair number of white pixels well inside the rim.
        const auto mark = maskInsideCircle(*icon, 0.75, isWhite);
        EXPECT_GT(count(mark), 25) << name;
        marks.push_back(mark);
    }
    for (size_t i = 0; i < marks.size(); ++i) {
        for (size_t j = i + 1; j < marks.size(); ++j) {
            EXPECT_LT(shapeOverlap(marks[i], marks[j]), 0.6) << names[i] << " and " << names[j];
        }
    }
}

// The account and password fields show a person and a padlock: dark marks on the light
// field, and not the same mark twice.
TEST(RowIconImagesTest, TheLoginFieldHeadsShowDistinctMarks) {
    const auto dark = [](const RGBA8& p) {
        return p.alpha > 200 && 0.2126 * p.red + 0.7152 * p.green + 0.0722 * p.blue < 160;
    };
    auto person = UIImage::imageNamed("loginusername");
    auto lock = UIImage::imageNamed("loginpassword");
    ASSERT_FALSE(person->isEmpty());
    ASSERT_FALSE(lock->isEmpty());
    const auto personMark = maskInsideCircle(*person, 0.8, dark);
    const auto lockMark = maskInsideCircle(*lock, 0.8, dark);
    EXPECT_GT(count(personMark), 60);
    EXPECT_GT(count(lockMark), 60);
    EXPECT_LT(shapeOverlap(personMark, lockMark), 0.6);
}

// The logo above the login fields is a disc with a white mark across its middle.
TEST(RowIconImagesTest, TheLoginLogoCarriesAWhiteMark) {
    auto logo = UIImage::imageNamed("logo");
    ASSERT_FALSE(logo->isEmpty());
    const auto disc = maskInsideCircle(*logo, 0.9, isOpaque);
    const auto mark = maskInsideCircle(*logo, 0.7, isWhite);
    EXPECT_GT(count(disc), 5000);
    EXPECT_GT(count(mark), 300);
    EXPECT_LT(count(mark), count(disc) / 2);
}

}  // namespace
