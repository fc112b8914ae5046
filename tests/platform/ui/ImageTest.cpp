#include <gtest/gtest.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "CGContext.h"
#include "NamedImageCache.h"
#include "TestSupport.h"
#include "UIApplication.h"
#include "UIColor.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

const RGBA8 kClear{0, 0, 0, 0};
const RGBA8 kRed{255, 0, 0, 255};
const RGBA8 kGreen{0, 255, 0, 255};
const RGBA8 kBlue{0, 0, 255, 255};
const RGBA8 kYellow{255, 255, 0, 255};

void expectNear(RGBA8 actual, RGBA8 expected, int tolerance, const std::string& what = "") {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << what;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << what;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << what;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << what;
}

CGColor color(RGBA8 c) {
    return {c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

// An image drawn by a function into a bitmap of the size (points) at the scale.
template <typename Draw>
std::shared_ptr<UIImage> makeImage(CGSize size, double scale, Draw draw) {
    UIGraphicsBeginImageContextWithOptions(size, false, scale);
    draw(*UIGraphicsGetCurrentContext());
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// 30×30: corners (10×10) red, edges green, the centre blue on its left half and yellow
// on its right half.
std::shared_ptr<UIImage> nineSliceSource() {
    return makeImage({30, 30}, 1, [](CGContext& c) {
        c.setFillColor(color(kGreen));
        c.fillRect(CGRectMake(0, 0, 30, 30));
        c.setFillColor(color(kRed));
        for (double x : {0, 20})
            for (double y : {0, 20}) c.fillRect(CGRectMake(x, y, 10, 10));
        c.setFillColor(color(kBlue));
        c.fillRect(CGRectMake(10, 10, 5, 10));
        c.setFillColor(color(kYellow));
        c.fillRect(CGRectMake(15, 10, 5, 10));
    });
}

// Draws the image into a transparent bitmap of the size and answers its pixels.
std::shared_ptr<UIImage> drawn(const UIImage& image, CGSize size, CGRect rect) {
    return makeImage(size, 1, [&](CGContext&) { image.drawInRect(rect); });
}

// Points to a bundle folder for the test's lifetime.
class BundleOverride {
public:
    explicit BundleOverride(const std::string& path) {
        if (const char* old = std::getenv("OBRIN_BUNDLE")) m_old = old;
        setenv("OBRIN_BUNDLE", path.c_str(), 1);
        UIImage::clearNamedImageCache();
    }
    ~BundleOverride() {
        if (m_old)
            setenv("OBRIN_BUNDLE", m_old->c_str(), 1);
        else
            unsetenv("OBRIN_BUNDLE");
        UIImage::clearNamedImageCache();
    }

private:
    std::optional<std::string> m_old;
};

void writeBytes(const std::filesystem::path& path, const Data& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// ---- Named images ------------------------------------------------------------------------

TEST(NamedImageTest, BundleImagesAreCachedAndFoundWithOrWithoutExtension) {
    auto head = UIImage::imageNamed("refresh_head.png");
    ASSERT_FALSE(head->isEmpty());
    EXPECT_EQ(head->scale(), 1);
    EXPECT_GT(head->size().width, 0);
    EXPECT_EQ(UIImage::imageNamed("refresh_head.png"), head);
    auto field = UIImage::imageNamed("searchbar_input_bg");
    EXPECT_FALSE(field->isEmpty());
}

TEST(NamedImageTest, AMissingImageIsAnEmptyImage) {
    for (const char* name : {"no_such_image", "no_such_image.png", "", "../../etc/passwd"}) {
        auto image = UIImage::imageNamed(name);
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(image->isEmpty()) << name;
        EXPECT_EQ(image->size(), CGSizeZero);
        EXPECT_EQ(image->pixelAt(0, 0), kClear);
        EXPECT_FALSE(image->writePNG("/dev/null"));
        auto canvas = drawn(*image, {4, 4}, CGRectMake(0, 0, 4, 4));
        EXPECT_EQ(canvas->pixelAt(1, 1), kClear);
        EXPECT_TRUE(image->resizableImageWithCapInsets({1, 1, 1, 1})->isEmpty());
    }
}

TEST(NamedImageTest, DoubleScaleFilesAreTakenFirst) {
    TempDir bundle;
    std::filesystem::create_directories(bundle / "images");
    auto red = makeImage({2, 2}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 2, 2));
    });
    auto blue = makeImage({2, 2}, 2, [](CGContext& c) {
        c.setFillColor(color(kBlue));
        c.fillRect(CGRectMake(0, 0, 2, 2));
    });
    ASSERT_TRUE(red->writePNG((bundle / "images" / "dot.png").string()));
    ASSERT_TRUE(blue->writePNG((bundle / "images" / "dot@2x.png").string()));
    ASSERT_TRUE(red->writePNG((bundle / "top.png").string()));  // at the bundle's top level
    BundleOverride use(bundle.str());
    auto dot = UIImage::imageNamed("dot");
    EXPECT_EQ(dot->scale(), 2);
    EXPECT_EQ(dot->size(), (CGSize{2, 2}));
    EXPECT_EQ(dot->pixelAt(0, 0), kBlue);
    EXPECT_FALSE(UIImage::imageNamed("top.png")->isEmpty());
    EXPECT_EQ(UIImage::imageNamed("dot@2x.png")->scale(), 2);
}

// The cache of named images holds a bounded number of bytes, the least recently asked for
// going first, and empties on the application's memory warning.
TEST(NamedImageTest, TheCacheIsBoundedByBytesAndGoesOnAMemoryWarning) {
    TempDir bundle;
    std::filesystem::create_directories(bundle / "images");
    // Four pictures of 10 x 10 pixels: 400 bytes each.
    for (const char* name : {"a", "b", "c", "d"}) {
        auto picture = makeImage({10, 10}, 1, [](CGContext& c) {
            c.setFillColor(color(kRed));
            c.fillRect(CGRectMake(0, 0, 10, 10));
        });
        ASSERT_TRUE(picture->writePNG((bundle / "images" / (std::string(name) + ".png")).string()));
    }
    BundleOverride use(bundle.str());
    NamedImageCacheSetLimit(1200);
    auto a = UIImage::imageNamed("a");
    auto b = UIImage::imageNamed("b");
    auto c = UIImage::imageNamed("c");
    EXPECT_EQ(NamedImageCacheBytes(), 1200u);
    EXPECT_EQ(UIImage::imageNamed("a"), a);  // asked for again: "b" is now the oldest
    UIImage::imageNamed("d");
    EXPECT_EQ(NamedImageCacheBytes(), 1200u);
    EXPECT_EQ(UIImage::imageNamed("a"), a);
    EXPECT_EQ(UIImage::imageNamed("c"), c);
    const auto againB = UIImage::imageNamed("b");  // read anew: the same pixels, a new image
    EXPECT_NE(againB, b);
    EXPECT_EQ(againB->pixelAt(5, 5), b->pixelAt(5, 5));
    EXPECT_LE(NamedImageCacheBytes(), 1200u);

    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(NamedImageCacheBytes(), 0u);
    EXPECT_NE(UIImage::imageNamed("a"), a);
    NamedImageCacheSetLimit(kNamedImageCacheBytes);
}

// ---- Files and bytes ------------------------------------------------------------------------

TEST(ImageFileTest, PngRoundTripKeepsPixelsAndTheDoubleScaleName) {
    TempDir dir;
    auto image = makeImage({3, 2}, 1, [](CGContext& c) {
        c.setFillColor({1, 0, 0, 0.5});
        c.fillRect(CGRectMake(0, 0, 1, 2));
        c.setFillColor(color(kGreen));
        c.fillRect(CGRectMake(1, 0, 1, 2));
    });
    for (const char* name : {"a.png", "a@2x.png"}) {
        const std::string path = (dir / name).string();
        ASSERT_TRUE(image->writePNG(path));
        auto back = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->scale(), std::string(name) == "a.png" ? 1 : 2);
        EXPECT_EQ(back->cgImage()->width(), 3);
        expectNear(back->pixelAt(0, 0), {255, 0, 0, 128}, 1);
        EXPECT_EQ(back->pixelAt(1, 1), kGreen);
        EXPECT_EQ(back->pixelAt(2, 1), kClear);
    }
    const Data png = UIImagePNGRepresentation(*image);
    auto fromData = UIImage::imageWithData(png);
    ASSERT_TRUE(fromData);
    EXPECT_EQ(fromData->pixelAt(1, 0), kGreen);
}

TEST(ImageFileTest, JpegRoundTripIsClose) {
    TempDir dir;
    auto image = makeImage({16, 16}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 16, 8));
        c.setFillColor(color(kBlue));
        c.fillRect(CGRectMake(0, 8, 16, 8));
    });
    const Data high = UIImageJPEGRepresentation(*image, 0.9);
    const Data low = UIImageJPEGRepresentation(*image, 0.1);
    ASSERT_GT(high.size(), 2u);
    EXPECT_EQ(high[0], 0xff);
    EXPECT_EQ(high[1], 0xd8);
    EXPECT_LE(low.size(), high.size());
    writeBytes(dir / "photo.jpg", high);
    auto back = UIImage::imageWithContentsOfFile((dir / "photo.jpg").string());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), (CGSize{16, 16}));
    expectNear(back->pixelAt(8, 2), kRed, 24);
    expectNear(back->pixelAt(8, 13), kBlue, 24);
    EXPECT_TRUE(UIImageJPEGRepresentation(*UIImage::emptyImage(), 0.5).empty());
}

// A JPEG with an Exif segment after its start marker whose first directory holds the
// orientation tag (a SHORT) behind another entry, in either byte order.
Data withExifOrientation(const Data& jpeg, int orientation, bool bigEndian) {
    Data tiff;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
            tiff.push_back(uint8_t(value >> shift));
        }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    put(42, 2);
    put(8, 4);                                                 // the first directory
    put(2, 2);                                                 // two entries
    put(0x010F, 2), put(2, 2), put(4, 4), put(0x41424300, 4);  // make "ABC"
    put(0x0112, 2), put(3, 2), put(1, 4), put(uint32_t(orientation) << (bigEndian ? 16 : 0), 4);
    put(0, 4);  // no next directory
    Data segment{0xFF, 0xE1};
    const size_t length = 2 + 6 + tiff.size();
    segment.push_back(uint8_t(length >> 8));
    segment.push_back(uint8_t(length));
    for (char ch : std::string("Exif", 4)) segment.push_back(uint8_t(ch));
    segment.push_back(0), segment.push_back(0);
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    Data out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

TEST(ImageFileTest, AJpegsExifOrientationBecomesTheImagesOrientation) {
    auto image = makeImage({4, 2}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 4, 2));
    });
    const Data jpeg = UIImageJPEGRepresentation(*image, 0.9);
    struct Case {
        int exif;
        UIImageOrientation orientation;
        CGSize size;
    };
    const Case cases[] = {
        {1, UIImageOrientation::Up, {4, 2}},
        {2, UIImageOrientation::UpMirrored, {4, 2}},
        {3, UIImageOrientation::Down, {4, 2}},
        {4, UIImageOrientation::DownMirrored, {4, 2}},
        {5, UIImageOrientation::LeftMirrored, {2, 4}},
        {6, UIImageOrientation::Right, {2, 4}},
        {7, UIImageOrientation::RightMirrored, {2, 4}},
        {8, UIImageOrientation::Left, {2, 4}},
        {0, UIImageOrientation::Up, {4, 2}},  // out of range: as stored
        {9, UIImageOrientation::Up, {4, 2}},
    };
    TempDir dir;
    for (const auto& c : cases)
        for (bool big : {false, true}) {
            SCOPED_TRACE(std::to_string(c.exif) + (big ? " MM" : " II"));
            const Data bytes = withExifOrientation(jpeg, c.exif, big);
            auto fromData = UIImage::imageWithData(bytes);
            ASSERT_TRUE(fromData);
            EXPECT_EQ(fromData->imageOrientation(), c.orientation);
            EXPECT_EQ(fromData->size(), c.size);
            writeBytes(dir / "photo.jpg", bytes);
            auto fromFile = UIImage::imageWithContentsOfFile((dir / "photo.jpg").string());
            ASSERT_TRUE(fromFile);
            EXPECT_EQ(fromFile->imageOrientation(), c.orientation);
        }

    // Exif data that cannot be read leaves the pixels as stored, and the image still loads.
    Data badOffset = withExifOrientation(jpeg, 6, true);
    badOffset[2 + 4 + 6 + 7] = 0xF0;  // the first directory far past the segment
    Data badType = withExifOrientation(jpeg, 6, true);
    badType[2 + 4 + 6 + 8 + 2 + 12 + 3] = 4;  // the orientation as a LONG
    Data manyEntries = withExifOrientation(jpeg, 6, false);
    manyEntries[2 + 4 + 6 + 8] = 0xFF;           // 0x00FF entries: they run past the segment
    manyEntries[2 + 4 + 6 + 8 + 2 + 12] = 0x00;  // and none before the end is the tag
    for (const Data& bytes :
         {jpeg, badOffset, badType, manyEntries, UIImagePNGRepresentation(*image)}) {
        auto loaded = UIImage::imageWithData(bytes);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->imageOrientation(), UIImageOrientation::Up);
    }
}

TEST(ImageDrawTest, AnImageIsDrawnUprightByItsOrientation) {
    // Stored: red, green over blue, white.
    const RGBA8 kWhite{255, 255, 255, 255};
    auto stored = makeImage({2, 2}, 1, [&](CGContext& c) {
        const std::pair<RGBA8, CGRect> cells[] = {{kRed, CGRectMake(0, 0, 1, 1)},
                                                  {kGreen, CGRectMake(1, 0, 1, 1)},
                                                  {kBlue, CGRectMake(0, 1, 1, 1)},
                                                  {kWhite, CGRectMake(1, 1, 1, 1)}};
        for (const auto& [fill, cell] : cells) {
            c.setFillColor(color(fill));
            c.fillRect(cell);
        }
    });
    struct Case {
        UIImageOrientation orientation;
        RGBA8 topLeft, topRight, bottomLeft, bottomRight;  // as shown
    };
    const Case cases[] = {
        {UIImageOrientation::Up, kRed, kGreen, kBlue, kWhite},
        {UIImageOrientation::Down, kWhite, kBlue, kGreen, kRed},
        {UIImageOrientation::Right, kBlue, kRed, kWhite, kGreen},
        {UIImageOrientation::Left, kGreen, kWhite, kRed, kBlue},
        {UIImageOrientation::UpMirrored, kGreen, kRed, kWhite, kBlue},
        {UIImageOrientation::DownMirrored, kBlue, kWhite, kRed, kGreen},
        {UIImageOrientation::LeftMirrored, kRed, kBlue, kGreen, kWhite},
        {UIImageOrientation::RightMirrored, kWhite, kGreen, kBlue, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto oriented = UIImage::imageWithCGImage(stored->cgImage(), 1, c.orientation);
        // Shown in a rectangle away from the origin.
        auto shown = drawn(*oriented, {30, 30}, CGRectMake(10, 10, 20, 20));
        // Cell centres, where little of the neighbouring cells is blended in.
        expectNear(shown->pixelAt(15, 15), c.topLeft, 32);
        expectNear(shown->pixelAt(25, 15), c.topRight, 32);
        expectNear(shown->pixelAt(15, 25), c.bottomLeft, 32);
        expectNear(shown->pixelAt(25, 25), c.bottomRight, 32);
        EXPECT_EQ(shown->pixelAt(5, 5), kClear);
    }
    // A quarter turn of a wide picture: tall, and the stored left edge on top.
    auto wide = makeImage({4, 2}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 2, 2));
        c.setFillColor(color(kBlue));
        c.fillRect(CGRectMake(2, 0, 2, 2));
    });
    auto turned = UIImage::imageWithCGImage(wide->cgImage(), 1, UIImageOrientation::Right);
    ASSERT_EQ(turned->size(), (CGSize{2, 4}));
    auto shown = drawn(*turned, {20, 40}, CGRectMake(0, 0, 20, 40));
    expectNear(shown->pixelAt(10, 5), kRed, 32);
    expectNear(shown->pixelAt(10, 35), kBlue, 32);
}

TEST(ImageFileTest, MissingCorruptAndOversizedFilesGiveNull) {
    TempDir dir;
    auto image = makeImage({4, 4}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 4, 4));
    });
    const Data png = UIImagePNGRepresentation(*image);
    const Data jpeg = UIImageJPEGRepresentation(*image, 0.8);
    Data hugePng = png;  // the header claims 100000 × 100000 pixels
    hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = 0x86, hugePng[19] = 0xa0;
    hugePng[20] = 0x00, hugePng[21] = 0x01, hugePng[22] = 0x86, hugePng[23] = 0xa0;
    struct Case {
        const char* name;
        Data bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"text", hexBytes("48 65 6c 6c 6f 20 77 6f 72 6c 64")},
        {"truncated png", Data(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
        {"truncated jpeg", Data(jpeg.begin(), jpeg.begin() + 40)},
        {"png signature only", Data(png.begin(), png.begin() + 8)},
        {"huge png", hugePng},
    };
    for (const auto& c : cases) {
        const auto path = dir / "bad.png";
        writeBytes(path, c.bytes);
        EXPECT_FALSE(UIImage::imageWithContentsOfFile(path.string())) << c.name;
        EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;
    }
    EXPECT_FALSE(UIImage::imageWithContentsOfFile((dir / "missing.png").string()));
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(dir.str()));  // a folder
    EXPECT_FALSE(UIImage::imageWithContentsOfFile(""));
}

// ---- Hostile image files ----------------------------------------------------------------------

// A PNG chunk: length, type, body and the checksum of type and body.
Data pngChunk(const char* type, const Data& body) {
    Data chunk;
    auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(value >> shift));
    };
    put32(uint32_t(body.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), body.begin(), body.end());
    put32(uint32_t(crc32(0, chunk.data() + 4, uInt(chunk.size() - 4))));
    return chunk;
}

// An 8-bit grey PNG of the size whose image data chunk holds the bytes.
Data greyPng(uint32_t width, uint32_t height, const Data& imageData) {
    Data png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Data header;
    for (uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(uint8_t(value >> shift));
    header.insert(header.end(), {8, 0, 0, 0, 0});  // depth 8, grey, no interlace
    for (const Data& chunk :
         {pngChunk("IHDR", header), pngChunk("IDAT", imageData), pngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

// The compressed rows of a black grey picture, made a row at a time: no bitmap of the size
// is ever held.
Data blackPngData(uint32_t width, uint32_t height) {
    z_stream zs{};
    EXPECT_EQ(deflateInit(&zs, Z_BEST_SPEED), Z_OK);
    std::vector<Bytef> row(width + 1, 0);  // filter byte and pixels
    Data out;
    Bytef buffer[1 << 16];
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        zs.next_in = row.data();
        zs.avail_in = last ? 0 : uInt(row.size());
        do {
            zs.next_out = buffer;
            zs.avail_out = sizeof buffer;
            deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
            out.insert(out.end(), buffer, zs.next_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

// A black grey JPEG of the size, encoded a row at a time.
Data blackJpeg(uint32_t width, uint32_t height) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(width, 0);
    JSAMPROW rows[1] = {row.data()};
    while (info.next_scanline < height) jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Data out(buffer, buffer + length);
    std::free(buffer);
    return out;
}

// Where a JPEG's segment with the marker begins (its 0xFF), or 0.
size_t jpegSegment(const Data& jpeg, uint8_t marker) {
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        if (jpeg[at + 1] == marker) return at;
        at += 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
    }
    return 0;
}

TEST(ImageFileTest, ImagesAboveThePixelBudgetAreRefused) {
    // About 600 bytes of JPEG whose frame header declares 16384 × 16384 pixels (1 GiB of
    // bitmap), and the same for a PNG's header.
    auto small = makeImage({8, 8}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 8, 8));
    });
    Data jpegBomb = UIImageJPEGRepresentation(*small, 0.9);
    const size_t frame = jpegSegment(jpegBomb, 0xC0);
    ASSERT_GT(frame, 0u);
    for (size_t at : {frame + 5, frame + 7}) jpegBomb[at] = 0x40, jpegBomb[at + 1] = 0x00;
    ASSERT_LT(jpegBomb.size(), 1000u);
    Data pngBomb = UIImagePNGRepresentation(*small);
    pngBomb[18] = 0x40, pngBomb[22] = 0x40;

    // Whole, valid pictures just above the budget (8000 × 5001) are refused as well, and
    // one at the budget (40 million pixels) still decodes.
    struct Case {
        const char* name;
        Data bytes;
    };
    const Case refused[] = {
        {"jpeg declaring 16384 x 16384", jpegBomb},
        {"png declaring 16384 x 16384", pngBomb},
        {"jpeg above the budget", blackJpeg(8000, 5001)},
        {"png above the budget", greyPng(8000, 5001, blackPngData(8000, 5001))},
        {"png wider than a bitmap can be", greyPng(40000, 2, blackPngData(40000, 2))},
    };
    for (const auto& c : refused) EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;

    auto atBudget = UIImage::imageWithData(greyPng(8000, 5000, blackPngData(8000, 5000)));
    ASSERT_TRUE(atBudget);
    EXPECT_EQ(atBudget->size(), (CGSize{8000, 5000}));
    EXPECT_EQ(atBudget->pixelAt(7999, 4999), (RGBA8{0, 0, 0, 255}));
}

// The most virtual memory the process has held, from the kernel's own account.
uint64_t peakVirtualMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

TEST(ImageFileTest, SmallFilesDeclaringLargePicturesFailWithoutTakingTheirMemory) {
    // A few hundred bytes declaring 8000 × 5000 pixels (within the pixel budget, 160 MB of
    // bitmap): a PNG whose image data holds a few rows, and a JPEG whose scan is 8 × 8.
    const uint32_t width = 8000, height = 5000;
    Data rows(size_t(width + 1) * 3, 0);
    Data compressed(compressBound(uLong(rows.size())));
    uLongf length = compressed.size();
    ASSERT_EQ(compress(compressed.data(), &length, rows.data(), uLong(rows.size())), Z_OK);
    compressed.resize(length);
    const Data pngBomb = greyPng(width, height, compressed);
    auto small = makeImage({8, 8}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 8, 8));
    });
    Data jpegBomb = UIImageJPEGRepresentation(*small, 0.9);
    const size_t frame = jpegSegment(jpegBomb, 0xC0);
    ASSERT_GT(frame, 0u);
    jpegBomb[frame + 5] = uint8_t(height >> 8), jpegBomb[frame + 6] = uint8_t(height);
    jpegBomb[frame + 7] = uint8_t(width >> 8), jpegBomb[frame + 8] = uint8_t(width);
    ASSERT_LT(pngBomb.size(), 1000u);
    ASSERT_LT(jpegBomb.size(), 1000u);

    // Each is decoded in a process of its own, so that the peak it leaves is its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Data* bomb : std::initializer_list<const Data*>{&pngBomb, &jpegBomb})
        EXPECT_EXIT(
            {
                const uint64_t before = peakVirtualMemory();
                const bool refused = !UIImage::imageWithData(*bomb);
                const uint64_t grown = peakVirtualMemory() - before;
                std::_Exit(refused && grown < (uint64_t(8) << 20) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (bomb == &pngBomb ? "png" : "jpeg");
}

TEST(ImageFileTest, TruncatedAndCorruptImagesAreRefusedNotFilled) {
    // A picture with detail in every block, so that its JPEG scan is long.
    auto picture = makeImage({64, 64}, 1, [](CGContext& c) {
        for (int y = 0; y < 64; y += 4)
            for (int x = 0; x < 64; x += 4) {
                c.setFillColor(
                    {(x * 7 % 64) / 63.0, (y * 5 % 64) / 63.0, ((x + y) % 64) / 63.0, 1});
                c.fillRect(CGRectMake(x, y, 4, 4));
            }
    });
    const Data jpeg = UIImageJPEGRepresentation(*picture, 0.95);
    const size_t scan = jpegSegment(jpeg, 0xDA);
    ASSERT_GT(scan, 0u);
    const size_t data = scan + 2 + ((size_t(jpeg[scan + 2]) << 8) | jpeg[scan + 3]);
    ASSERT_GT(jpeg.size() - data, 1000u);
    const size_t middle = data + (jpeg.size() - data) / 2;
    Data markerInScan = jpeg;  // the scan ends early at a marker
    markerInScan[middle] = 0xFF, markerInScan[middle + 1] = 0xD9;
    Data exifPastTheEnd = withExifOrientation(jpeg, 6, true);  // its segment claims 64 KiB
    exifPastTheEnd[4] = 0xFF, exifPastTheEnd[5] = 0xFF;

    // A grey gradient PNG, and its image data broken in the ways a file can be.
    const uint32_t side = 32;
    Data rows;
    for (uint32_t y = 0; y < side; ++y) {
        rows.push_back(0);
        for (uint32_t x = 0; x < side; ++x) rows.push_back(uint8_t(x * 8));
    }
    Data compressed(compressBound(uLong(rows.size())));
    uLongf length = compressed.size();
    ASSERT_EQ(compress(compressed.data(), &length, rows.data(), uLong(rows.size())), Z_OK);
    compressed.resize(length);
    Data compressedHalf(compressBound(uLong(rows.size())));
    length = compressedHalf.size();
    ASSERT_EQ(compress(compressedHalf.data(), &length, rows.data(), uLong(rows.size() / 2)), Z_OK);
    compressedHalf.resize(length);
    Data flipped = compressed;
    for (size_t i = 2; i < flipped.size(); i += 3) flipped[i] ^= 0x5A;
    const Data png = greyPng(side, side, compressed);
    Data badChecksum = png;
    badChecksum[8 + 25 + 8 + compressed.size()] ^= 0xFF;  // the image data chunk's
    Data noImageData = greyPng(side, side, {});

    // The whole files decode.
    auto whole = UIImage::imageWithData(jpeg);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), (CGSize{64, 64}));
    auto wholePng = UIImage::imageWithData(png);
    ASSERT_TRUE(wholePng);
    EXPECT_EQ(wholePng->pixelAt(31, 31), (RGBA8{248, 248, 248, 255}));

    struct Case {
        const char* name;
        Data bytes;
    };
    const Case cases[] = {
        {"jpeg cut in its scan", Data(jpeg.begin(), jpeg.begin() + long(middle))},
        {"jpeg cut after its scan header", Data(jpeg.begin(), jpeg.begin() + long(data + 10))},
        {"jpeg scan ending at a marker", markerInScan},
        {"jpeg whose Exif data runs past its end", exifPastTheEnd},
        {"png image data cut",
         greyPng(side, side,
                 Data(compressed.begin(), compressed.begin() + long(compressed.size() / 2)))},
        {"png image data corrupt", greyPng(side, side, flipped)},
        {"png image data short of rows", greyPng(side, side, compressedHalf)},
        {"png checksum wrong", badChecksum},
        {"png without image data", noImageData},
        {"png cut before its end", Data(png.begin(), png.end() - 12)},
    };
    for (const auto& c : cases) EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;

    // Stray bytes before the end marker are skipped, not made up for: the picture stays.
    Data strayBeforeTheEnd(jpeg.begin(), jpeg.end() - 2);
    for (uint8_t stray : {0x12, 0x34, 0x56}) strayBeforeTheEnd.push_back(stray);
    strayBeforeTheEnd.push_back(0xFF), strayBeforeTheEnd.push_back(0xD9);
    auto stray = UIImage::imageWithData(strayBeforeTheEnd);
    ASSERT_TRUE(stray);
    EXPECT_EQ(stray->pixelAt(10, 10), whole->pixelAt(10, 10));
}

// ---- Resizable images -------------------------------------------------------------------------

TEST(NineSliceTest, CornersKeepTheirSizeEdgesAndCentreStretch) {
    auto image = nineSliceSource()->resizableImageWithCapInsets({10, 10, 10, 10},
                                                                UIImageResizingMode::Stretch);
    EXPECT_EQ(image->size(), (CGSize{30, 30}));
    auto canvas = drawn(*image, {100, 60}, CGRectMake(0, 0, 100, 60));
    struct Case {
        int x, y;
        RGBA8 expected;
    };
    const Case cases[] = {
        {2, 2, kRed},    {97, 2, kRed},    {2, 57, kRed},     {97, 57, kRed},     // corners
        {9, 9, kRed},    {91, 51, kRed},                                          // corner edges
        {50, 3, kGreen}, {50, 56, kGreen}, {3, 30, kGreen},   {96, 30, kGreen},   // edges
        {25, 30, kBlue}, {45, 30, kBlue},  {55, 30, kYellow}, {85, 30, kYellow},  // centre
    };
    for (const auto& c : cases)
        expectNear(canvas->pixelAt(c.x, c.y), c.expected, 2,
                   std::to_string(c.x) + "," + std::to_string(c.y));
}

TEST(NineSliceTest, TiledCentresRepeatAtTheImagesScale) {
    auto image = nineSliceSource()->resizableImageWithCapInsets({10, 10, 10, 10});
    EXPECT_EQ(image->resizingMode(), UIImageResizingMode::Tile);
    auto canvas = drawn(*image, {100, 60}, CGRectMake(0, 0, 100, 60));
    // The 10-point centre repeats: blue, yellow, blue, yellow …
    expectNear(canvas->pixelAt(12, 30), kBlue, 2);
    expectNear(canvas->pixelAt(17, 30), kYellow, 2);
    expectNear(canvas->pixelAt(22, 30), kBlue, 2);
    expectNear(canvas->pixelAt(27, 30), kYellow, 2);
    expectNear(canvas->pixelAt(2, 2), kRed, 2);
    expectNear(canvas->pixelAt(97, 57), kRed, 2);
}

TEST(NineSliceTest, CapsShrinkWhenTheRectangleIsSmallerThanThey) {
    auto image = nineSliceSource()->resizableImageWithCapInsets({10, 10, 10, 10},
                                                                UIImageResizingMode::Stretch);
    auto canvas = drawn(*image, {10, 10}, CGRectMake(0, 0, 10, 10));
    for (auto [x, y] : {std::pair{1, 1}, {8, 1}, {1, 8}, {8, 8}})
        expectNear(canvas->pixelAt(x, y), kRed, 2);
}

TEST(NineSliceTest, StretchableImagesStretchOnePointAfterTheCaps) {
    // Caps 10 and 10: the middle is column/row 10 of the source (the left edge of the
    // blue half of the centre).
    auto image = nineSliceSource()->stretchableImageWithLeftCapWidth(10, 10);
    EXPECT_EQ(image->leftCapWidth(), 10);
    EXPECT_EQ(image->topCapHeight(), 10);
    EXPECT_EQ(image->capInsets(), (UIEdgeInsets{10, 10, 19, 19}));
    auto canvas = drawn(*image, {100, 100}, CGRectMake(0, 0, 100, 100));
    expectNear(canvas->pixelAt(40, 40), kBlue, 2);
    expectNear(canvas->pixelAt(2, 2), kRed, 2);
    // Right of the middle column: the source's columns 11…29 at their own size.
    expectNear(canvas->pixelAt(100 - 19 + 2, 40), kBlue, 2);
    expectNear(canvas->pixelAt(100 - 19 + 6, 40), kYellow, 2);
    expectNear(canvas->pixelAt(97, 97), kRed, 2);
    // A cap of 0 stretches the whole image that way.
    auto whole = nineSliceSource()->stretchableImageWithLeftCapWidth(0, 0);
    EXPECT_EQ(whole->capInsets(), UIEdgeInsetsZero);
}

TEST(NineSliceTest, CapsThatMeetStretchThePixelLineWhereTheyMeet) {
    // Half the size on every side (an image resizable about its centre): no middle pixels
    // are left, and the line at the centre (column and row 15, yellow) fills the middle.
    for (auto mode : {UIImageResizingMode::Stretch, UIImageResizingMode::Tile}) {
        auto image = nineSliceSource()->resizableImageWithCapInsets({15, 15, 15, 15}, mode);
        auto canvas = drawn(*image, {100, 60}, CGRectMake(0, 0, 100, 60));
        expectNear(canvas->pixelAt(50, 30), kYellow, 2);
        expectNear(canvas->pixelAt(30, 30), kYellow, 2);
        expectNear(canvas->pixelAt(50, 3), kGreen, 2);
        expectNear(canvas->pixelAt(3, 30), kGreen, 2);
        expectNear(canvas->pixelAt(2, 2), kRed, 2);
        expectNear(canvas->pixelAt(97, 57), kRed, 2);
    }
}

TEST(NineSliceTest, PlainImagesStretchWhole) {
    auto canvas = drawn(*nineSliceSource(), {60, 60}, CGRectMake(0, 0, 60, 60));
    expectNear(canvas->pixelAt(15, 15), kRed, 2);
    expectNear(canvas->pixelAt(30, 3), kGreen, 2);
}

// ---- Drawing with blend modes --------------------------------------------------------------

TEST(ImageDrawingTest, TintingBySourceInKeepsTheShape) {
    // An image tinted as screens do: drawn, then the whole area filled in source-in.
    auto shape = makeImage({10, 10}, 2, [](CGContext& c) {
        c.setFillColor({0, 0, 0, 0.5});
        c.fillEllipseInRect(CGRectMake(0, 0, 10, 10));
    });
    auto tinted = makeImage(shape->size(), shape->scale(), [&](CGContext& c) {
        shape->drawInRect({{0, 0}, shape->size()});
        c.setBlendMode(CGBlendMode::SourceIn);
        c.setFillColor(color(kGreen));
        c.fillRect({{0, 0}, shape->size()});
    });
    EXPECT_EQ(tinted->scale(), 2);
    expectNear(tinted->pixelAt(10, 10), {0, 255, 0, 128}, 1);
    expectNear(tinted->pixelAt(0, 0), kClear, 0);
}

TEST(ImageDrawingTest, DrawAtPointWithAlphaAndClear) {
    auto red = makeImage({4, 4}, 1, [](CGContext& c) {
        c.setFillColor(color(kRed));
        c.fillRect(CGRectMake(0, 0, 4, 4));
    });
    auto canvas = makeImage({10, 10}, 1, [&](CGContext& c) {
        c.setFillColor(color(kBlue));
        c.fillRect(CGRectMake(0, 0, 10, 10));
        red->drawAtPoint({0, 0}, CGBlendMode::Normal, 0.5);
        red->drawAtPoint({6, 6}, CGBlendMode::Clear, 1);
        EXPECT_EQ(c.alpha(), 1);
        EXPECT_EQ(c.blendMode(), CGBlendMode::Normal);
    });
    expectNear(canvas->pixelAt(1, 1), {128, 0, 127, 255}, 2);
    expectNear(canvas->pixelAt(8, 8), kClear, 0);
    expectNear(canvas->pixelAt(5, 5), kBlue, 0);
}

}  // namespace
