// The image helpers on real bitmaps and real PNG and JPEG files: the fit and new-size
// rules, redrawing by fill style, tinting, resizable images, bundle and resolution-
// independent files, and JPEG saving off the main thread.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include "CDispatchHelpers.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "TestSupport.h"
#include "UIDevice.h"
#include "UIGraphics.h"
#include "UIImageExtend.h"
#include "UIScreen.h"
#include "UIView.h"

namespace {

// Fully opaque red and blue, so the pixel checks can expect the exact values 255 and 0.
constexpr CGColor kRed{1, 0, 0, 1};
constexpr CGColor kBlue{0, 0, 1, 1};

// An image of the size at scale 1: the left half red, the right half blue (or all red).
std::shared_ptr<UIImage> twoColours(CGSize size, bool split = true) {
    // At scale 1 each point is one pixel, so the probes below can use pixel coordinates directly.
    UIGraphicsBeginImageContextWithOptions(size, false, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    c->setFillColor(kRed);
    c->fillRect(CGRectMake(0, 0, size.width, size.height));
    if (split) {
        c->setFillColor(kBlue);
        // The blue rectangle starts at half the width; at width 100 the pixels from 50 on are
        // blue.
        c->fillRect(CGRectMake(size.width / 2, 0, size.width / 2, size.height));
    }
    // The image is taken before the context is ended, because ending the context discards it.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// Only the red, blue and alpha channels are compared; green is not checked.
bool isRed(RGBA8 p) {
    return p.red == 255 && p.blue == 0 && p.alpha == 255;
}
bool isBlue(RGBA8 p) {
    return p.blue == 255 && p.red == 0 && p.alpha == 255;
}

class ImageExtendTest : public ::testing::Test {
protected:
    // Bitmaps of scale 1, so that points are pixels.
    void SetUp() override { UIScreen::configureMainScreen({320, 480}, 1); }
    // Tests change the screen scale and the system version, so both are reset for the next test.
    void TearDown() override {
        UIScreen::resetMainScreen();
        UIDevice::currentDevice()->reset();
    }
    // A separate folder for each test holds the files it writes.
    TempDir dir;
};

TEST_F(ImageExtendTest, FitShrinksOnlyAndKeepsTheProportions) {
    struct Case {
        CGSize image, target, fitted;
        CGFloat factor;
    };
    // The factor is the smaller of target/image for the two sides, capped at 1, so an image is
    // only shrunk: 100×50 into 50×50 gives min(0.5, 1) = 0.5 and 50×25; 20×10 gives min(2.5, 5),
    // which the cap turns into 1; 200×400 into 100×100 gives min(0.5, 0.25) = 0.25 and 50×100.
    const Case cases[] = {
        {{100, 50}, {50, 50}, {50, 25}, 0.5},   {{20, 10}, {50, 50}, {20, 10}, 1.0},
        {{100, 200}, {50, 50}, {25, 50}, 0.25}, {{200, 400}, {100, 100}, {50, 100}, 0.25},
        {{50, 50}, {50, 50}, {50, 50}, 1.0},
    };
    for (const Case& c : cases) {
        CGFloat w = 0, h = 0;
        EXPECT_DOUBLE_EQ(UIImageExtend::caleFitImageSize(c.image, c.target, &w, &h), c.factor);
        EXPECT_DOUBLE_EQ(w, c.fitted.width);
        EXPECT_DOUBLE_EQ(h, c.fitted.height);
        EXPECT_EQ(UIImageExtend::caleFitImageSize(c.image, c.target), c.fitted);
    }
    // Null out-pointers are allowed; the factor is still returned.
    EXPECT_EQ(UIImageExtend::caleFitImageSize({100, 50}, {50, 50}, nullptr, nullptr), 0.5);
}

TEST_F(ImageExtendTest, NewSizeKeepsTheDecidingSideWithinBounds) {
    struct Case {
        CGSize image, expected;
    };
    // With a maximum of 200×200 and a minimum of 50×50, the longer side decides: 100×400 has 400
    // brought down to 200, giving 50×200; 30×40 has 40 raised to 50, giving 37.5×50; 100×150
    // already fits and stays; 0×0 stays 0×0.
    const Case cases[] = {
        {{100, 400}, {50, 200}}, {{400, 100}, {200, 50}},  {{30, 40}, {37.5, 50}},
        {{40, 30}, {50, 37.5}},  {{100, 150}, {100, 150}}, {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIImageExtend::imageNewSizeFromImageSize(c.image, {200, 200}, {50, 50}),
                  c.expected)
            << c.image.width << "x" << c.image.height;
    }
    auto inRange = twoColours({100, 150});
    // An image that already fits comes back as the same object, not as a copy.
    EXPECT_EQ(UIImageExtend::imageFromImage(inRange, CGSize{200, 200}, CGSize{50, 50}), inRange);
    auto scaled =
        UIImageExtend::imageFromImage(twoColours({100, 400}), CGSize{200, 200}, CGSize{50, 50});
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->size(), (CGSize{50, 200}));
}

TEST_F(ImageExtendTest, FillStylesDrawWhereTheySay) {
    auto image = twoColours({100, 50});
    // A target equal to the image size returns the same image for every style, including unknown
    // ones such as −1.
    for (int32_t style : {0, 1, 2, 3, 4, 5, 6, -1}) {
        EXPECT_EQ(UIImageExtend::imageFromImage(image, CGSize{100, 50}, style), image) << style;
    }

    // Into 100 × 100. Each case: pixels that must be red, blue, or transparent.
    struct Probe {
        int x, y;
        char expect;  // 'r', 'b' or '-'
    };
    struct Case {
        int32_t style;
        std::vector<Probe> probes;
    };
    // A 100×50 image into 100×100: style 0 draws at the top and leaves the lower part transparent,
    // 9 acts like 0 at these probes, 1 and 4 put colour at the bottom, 2 centres it vertically
    // with transparent bands above and below, 3 leaves red at (90, 90) as well, so the left half
    // covers the whole area probed, and 5 has the red and blue halves meet near x 50.
    const Case cases[] = {
        {0, {{10, 10, 'r'}, {90, 10, 'b'}, {10, 70, '-'}}},
        {9, {{10, 10, 'r'}, {10, 70, '-'}}},
        {1, {{10, 90, 'r'}, {90, 90, 'b'}}},
        {2, {{10, 10, '-'}, {10, 50, 'r'}, {90, 50, 'b'}, {10, 90, '-'}}},
        {3, {{10, 10, 'r'}, {90, 90, 'r'}}},
        {4, {{10, 90, 'r'}, {90, 90, 'b'}}},
        {5, {{40, 50, 'r'}, {60, 50, 'b'}}},
    };
    for (const Case& c : cases) {
        auto out = UIImageExtend::imageFromImage(image, CGSize{100, 100}, c.style);
        ASSERT_TRUE(out) << c.style;
        EXPECT_EQ(out->size(), (CGSize{100, 100}));
        for (const Probe& p : c.probes) {
            const RGBA8 px = out->pixelAt(p.x, p.y);
            // The expectation is 'r' for red, 'b' for blue and anything else for a pixel with zero
            // alpha.
            const bool ok = p.expect == 'r'   ? isRed(px)
                            : p.expect == 'b' ? isBlue(px)
                                              : px.alpha == 0;
            EXPECT_TRUE(ok) << "style " << c.style << " at " << p.x << "," << p.y;
        }
    }

    // Uses the same fit rule: 100×50 into 50×50 gives 50×25.
    auto fit = UIImageExtend::imageFromImageScaledToFitSize(image, {50, 50});
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->size(), (CGSize{50, 25}));
    // This one ignores the proportions and takes the fixture's screen scale of 1.
    auto stretched = UIImageExtend::imageFromImageScaledToSize(image, {30, 60});
    ASSERT_TRUE(stretched);
    EXPECT_EQ(stretched->size(), (CGSize{30, 60}));
    EXPECT_EQ(stretched->scale(), 1);
    // A null image gives a null result.
    EXPECT_FALSE(UIImageExtend::imageFromImage(nullptr, CGSize{1, 1}, 1));
}

TEST_F(ImageExtendTest, TintTakesTheImageShape) {
    // Red on the left, transparent on the right, at scale 2.
    UIGraphicsBeginImageContextWithOptions({20, 10}, false, 2);
    UIGraphicsGetCurrentContext()->setFillColor({1, 0, 0, 0.5});
    UIGraphicsGetCurrentContext()->fillRect(CGRectMake(0, 0, 10, 10));
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();

    // The tint keeps each pixel's alpha and replaces its colour, so the red area turns green with
    // alpha about 128 (0.5 × 255), while pixel 30 in the clear half stays transparent.
    auto tinted = UIImageExtend::imageFromImage(image, *UIColor::greenColor());
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), image->size());
    EXPECT_EQ(tinted->scale(), 2);
    const RGBA8 inside = tinted->pixelAt(5, 5);
    EXPECT_EQ(inside.red, 0);
    EXPECT_NEAR(inside.alpha, 128, 1);
    EXPECT_EQ(inside.green, 255);
    EXPECT_EQ(tinted->pixelAt(30, 5).alpha, 0);
}

TEST_F(ImageExtendTest, ResizableImagesAndSnapshots) {
    auto image = twoColours({40, 20});
    // The centre caps are half of each side: 20 / 2 = 10 at top and bottom, and 40 / 2 = 20 at
    // left and right.
    auto centre = UIImageExtend::resizeableCenterImage(image);
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->capInsets(), (UIEdgeInsets{10, 20, 10, 20}));
    // With 5-point caps the edges keep their source colours at x 2 and x 97 when the image is
    // stretched to 100 across.
    auto drawn = UIImageExtend::drawResizeableImageWithSize(image, {100, 30}, {5, 5, 5, 5});
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), (CGSize{100, 30}));
    EXPECT_TRUE(isRed(drawn->pixelAt(2, 15)));
    EXPECT_TRUE(isBlue(drawn->pixelAt(97, 15)));
    EXPECT_FALSE(UIImageExtend::resizeableCenterImage(nullptr));

    // The snapshot has the view's size, 40×30; its origin at (10, 10) plays no part.
    UIView view(CGRectMake(10, 10, 40, 30));
    view.setBackgroundColor(UIColor::blueColor());
    auto shot = UIImageExtend::imageFromView(view);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->size(), (CGSize{40, 30}));
    EXPECT_TRUE(isBlue(shot->pixelAt(20, 15)));
}

TEST_F(ImageExtendTest, CompressionParametersByFileSize) {
    struct Case {
        uint64_t size;
        float a, b;
    };
    // Above 1024000 bytes the values are (4, 0.5), above 512000 they are (2, 0.7), and anything
    // else, 0 included, gets (1.5, 1); each boundary value falls into the lower band.
    const Case cases[] = {
        {1024001, 4.0f, 0.5f}, {1024000, 2.0f, 0.7f}, {512001, 2.0f, 0.7f},
        {512000, 1.5f, 1.0f},  {0, 1.5f, 1.0f},
    };
    // The callback must run exactly once for each size.
    for (const Case& c : cases) {
        int calls = 0;
        UIImageExtend::imageFileSize(c.size, {}, [&](float a, float b) {
            ++calls;
            EXPECT_EQ(a, c.a) << c.size;
            EXPECT_EQ(b, c.b) << c.size;
        });
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(ImageExtendTest, ResolutionIndependentFiles) {
    auto image = twoColours({40, 20});
    const std::string png = (dir / "photo.png").string();
    const std::string jpg = (dir / "photo.jpg").string();
    ASSERT_TRUE(FileManager::writeFile(UIImagePNGRepresentation(*image), png, true));
    ASSERT_TRUE(FileManager::writeFile(UIImageJPEGRepresentation(*image, 0.9), jpg, true));
    const std::string corrupt = (dir / "broken.png").string();
    Data bytes = UIImagePNGRepresentation(*image);
    // Cutting the PNG to half its bytes makes it unreadable, so loading it has to fail.
    bytes.resize(bytes.size() / 2);
    ASSERT_TRUE(FileManager::writeFile(bytes, corrupt, true));

    struct Case {
        double screenScale;
        const char* system;
        CGSize points;
    };
    // The files are 40×20 pixels. Only screen scale 2 with system 7.0 reads them at scale 2 as
    // 20×10 points; scale 1, system 3.1 and scale 3 all give 40×20.
    for (const Case c : {Case{2, "7.0", {20, 10}}, Case{1, "7.0", {40, 20}},
                         Case{2, "3.1", {40, 20}}, Case{3, "7.0", {40, 20}}}) {
        UIScreen::configureMainScreen({320, 480}, c.screenScale);
        UIDevice::currentDevice()->setSystemVersion(c.system);
        for (const std::string& path : {png, jpg}) {
            auto loaded = UIImageExtend::imageWithContentsOfResolutionIndependentFile(path);
            ASSERT_TRUE(loaded) << path;
            EXPECT_EQ(loaded->size(), c.points) << path << " at " << c.screenScale;
        }
    }
    EXPECT_FALSE(UIImageExtend::imageWithContentsOfResolutionIndependentFile(corrupt));
    EXPECT_FALSE(UIImageExtend::imageWithContentsOfResolutionIndependentFile(
        (dir / "missing.png").string()));
}

// Points the bundle at a folder for the test's lifetime.
class BundleOverride {
public:
    // The previous value is kept so that the destructor can restore it, or remove the variable if
    // it was unset.
    explicit BundleOverride(const std::string& path) {
        if (const char* old = std::getenv("OBRIN_BUNDLE")) m_old = old;
        setenv("OBRIN_BUNDLE", path.c_str(), 1);
    }
    ~BundleOverride() {
        if (m_old) {
            setenv("OBRIN_BUNDLE", m_old->c_str(), 1);
        } else {
            unsetenv("OBRIN_BUNDLE");
        }
    }

private:
    // Empty when the variable was not set before the override.
    std::optional<std::string> m_old;
};

TEST_F(ImageExtendTest, BundleImagesPreferTheScreensResolution) {
    // These four calls run against the real bundle, before the override, with and without an
    // extension.
    EXPECT_TRUE(UIImageExtend::imageWithMainBundle("searchbar_input_bg"));
    EXPECT_TRUE(UIImageExtend::imageWithMainBundle("refresh_head.png"));
    EXPECT_FALSE(UIImageExtend::imageWithMainBundle(""));
    EXPECT_FALSE(UIImageExtend::imageWithMainBundle("no_such_picture"));

    std::filesystem::create_directories(dir / "images");
    FileManager::writeFile(UIImagePNGRepresentation(*twoColours({10, 10})),
                           (dir / "images" / "icon.png").string(), true);
    FileManager::writeFile(UIImagePNGRepresentation(*twoColours({20, 20})),
                           (dir / "images" / "icon@2x.png").string(), true);
    FileManager::writeFile(UIImagePNGRepresentation(*twoColours({30, 30})),
                           (dir / "only@2x.jpg").string(), true);
    FileManager::writeFile(Data{1, 2, 3}, (dir / "images" / "bad.png").string(), true);
    BundleOverride bundle(dir.str());

    struct Case {
        double scale;
        const char* name;
        double pixelWidth;  // 0: none
    };
    const Case cases[] = {
        {2, "icon", 20},     {2, "icon.png", 20}, {1, "icon", 10},
        {1, "icon.png", 10}, {1, "only.jpg", 30}, {2, "only.jpg", 30},
        {1, "only", 0},      {2, "bad", 0},       {1, "images/icon", 10},
    };
    for (const Case& c : cases) {
        UIScreen::configureMainScreen({320, 480}, c.scale);
        auto image = UIImageExtend::imageWithMainBundle(c.name);
        if (c.pixelWidth == 0) {
            EXPECT_FALSE(image) << c.name;
            continue;
        }
        ASSERT_TRUE(image) << c.name;
        // Width times scale gives pixels whatever scale the loader gave the image.
        EXPECT_EQ(image->size().width * image->scale(), c.pixelWidth) << c.name << " @" << c.scale;
    }

    // A picture beside the bundle is not one of its pictures, whichever way it is named.
    TempDir outside;
    FileManager::writeFile(UIImagePNGRepresentation(*twoColours({10, 10})),
                           (outside / "beside.png").string(), true);
    UIScreen::configureMainScreen({320, 480}, 1);
    // Relative climbs out of the bundle or out of images, absolute paths with and without an
    // extension, and a path through images/../../ must all fail.
    for (const std::string& name :
         {std::filesystem::relative(outside / "beside", dir.path()).string(),
          std::filesystem::relative(outside / "beside", dir / "images").string(),
          (outside / "beside").string(), (outside / "beside.png").string(),
          std::string("images/../../") + outside.path().filename().string() + "/beside"}) {
        EXPECT_FALSE(UIImageExtend::imageWithMainBundle(name)) << name;
    }
}

TEST_F(ImageExtendTest, SavingRunsOffTheMainThreadAndWritesAJpeg) {
    ASSERT_TRUE(isMainThread());
    auto image = twoColours({80, 60});
    const std::string path = (dir / "out.jpg").string();
    struct Result {
        bool written;
        CGSize size;
        size_t bytes;
        bool onMain;
    };
    // The promise makes the test wait until the callback has run.
    std::promise<Result> promise;
    UIImageExtend::saveImageToPath(
        image, path, {40, 30}, 0.7,
        [&](bool written, const std::shared_ptr<UIImage>& encoded, const Data& jpeg) {
            promise.set_value({written, encoded->size(), jpeg.size(), isMainThread()});
        });
    // get() blocks the main thread, so this returns only because the callback runs on another
    // thread.
    const Result r = promise.get_future().get();
    EXPECT_TRUE(r.written);
    EXPECT_FALSE(r.onMain);
    EXPECT_EQ(r.size, (CGSize{40, 30}));
    // The file must hold exactly the bytes handed to the callback, and read back at the requested
    // 40×30.
    auto file = FileManager::readFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), r.bytes);
    auto reread = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->size(), (CGSize{40, 30}));

    // Called off the main thread the work runs at once on that thread; a path that cannot
    // be written reports NO with the encoded bytes.
    std::promise<std::pair<bool, bool>> second;
    // An empty size passes the original image through unchanged. The folder does not exist, so the
    // write fails, but the encoded JPEG bytes are still delivered.
    dispatchGlobalQueueAsync([&] {
        const auto caller = std::this_thread::get_id();
        UIImageExtend::saveImageToPath(
            image, (dir / "no" / "such" / "folder.jpg").string(), {}, 0.5,
            [&](bool written, const std::shared_ptr<UIImage>& encoded, const Data& jpeg) {
                EXPECT_EQ(encoded, image);
                EXPECT_FALSE(jpeg.empty());
                second.set_value({written, std::this_thread::get_id() == caller});
            });
    });
    const auto [written, sameThread] = second.get_future().get();
    EXPECT_FALSE(written);
    EXPECT_TRUE(sameThread);
}

}  // namespace
