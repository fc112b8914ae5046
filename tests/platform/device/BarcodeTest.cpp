/*
 * Draws EAN-13 and QR codes into white bitmaps with CGContext and checks that decodeBarcodes
 * returns one symbol with the expected type name and text. Blank pictures, non-image files,
 * missing files and a partial SQ-like pattern must give no symbols. The last test drives
 * ZBarReaderViewController through a camera folder set by a static setter, which is process-wide
 * and so is cleared at the end. The reader reports through its delegate and keeps lastResults.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "CGContext.h"
#include "Ean13.h"
#include "ImageCodec.h"
#include "QrFixture.h"
#include "TestSupport.h"
#include "ZBarReaderViewController.h"

namespace {

// Each '1' in the module string becomes a black bar 3 px wide, from y 10 to 70 of an 80 px image.
// A 12-module quiet zone on each side gives the decoder white space to find the code's edges.
CGImageRef drawEan13(const std::string& digits) {
    const std::string modules = ean13Modules(digits);
    const double unit = 3, quiet = 12 * unit;
    const double width = double(modules.size()) * unit + 2 * quiet, height = 80;
    auto ctx = CGContext::createBitmap({width, height}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {width, height}});
    ctx->setRGBFillColor(0, 0, 0, 1);
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i] == '1') ctx->fillRect({{quiet + double(i) * unit, 10}, {unit, 60}});
    return ctx->makeImage();
}

// qrfixture::encode yields a 21 × 21 grid, drawn at 4 px a module with a 4-module quiet zone: 84 +
// 32 = 116 px square.
CGImageRef drawQr(const std::string& text) {
    const auto modules = qrfixture::encode(text);
    const double unit = 4, quiet = 4 * unit, side = 21 * unit + 2 * quiet;
    auto ctx = CGContext::createBitmap({side, side}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {side, side}});
    ctx->setRGBFillColor(0, 0, 0, 1);
    for (size_t y = 0; y < 21; ++y)
        for (size_t x = 0; x < 21; ++x)
            if (modules[y][x])
                ctx->fillRect({{quiet + double(x) * unit, quiet + double(y) * unit}, {unit, unit}});
    return ctx->makeImage();
}

// Keeps the symbols of the last pick and counts cancellations.
struct ReaderWatch : ZBarReaderDelegate {
    std::vector<ZBarSymbol> symbols;
    int cancelled = 0;
    void imagePickerControllerDidFinishPickingMedia(ZBarReaderViewController&,
                                                    const std::vector<ZBarSymbol>& s,
                                                    CGImageRef) override {
        symbols = s;
    }
    void imagePickerControllerDidCancel(ZBarReaderViewController&) override { ++cancelled; }
};

}  // namespace

TEST(BarcodeTest, DecodesDrawnEan13Codes) {
    // A book number (978…) is reported as ISBN-13.
    const std::pair<std::string, std::string> cases[] = {
        {"9780201379624", "ISBN-13"}, {"6901234567892", "EAN-13"}, {"4006381333931", "EAN-13"}};
    for (const auto& [code, type] : cases) {
        SCOPED_TRACE(code);
        auto symbols = decodeBarcodes(*drawEan13(code));
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].typeName, type);
        EXPECT_EQ(symbols[0].data, code);
    }
    // Switched off, the same picture reads nothing.
    EXPECT_TRUE(decodeBarcodes(*drawEan13("6901234567892"), {ZBarSymbology::EAN13}).empty());
}

TEST(BarcodeTest, DecodesQrCodes) {
    // {payload bytes, text read}: UTF-8 as it is, GB18030 converted.
    const std::pair<std::string, std::string> cases[] = {
        {"HELLO", "HELLO"},
        {"tel:13800138000", "tel:13800138000"},
        {"客户A01", "客户A01"},
        {"\xBF\xCD\xBB\xA7"
         "A01",
         "客户A01"},
    };
    for (const auto& [payload, text] : cases) {
        SCOPED_TRACE(text);
        auto symbols = decodeBarcodes(*drawQr(payload));
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].typeName, "QR-Code");
        EXPECT_EQ(symbols[0].data, text);
    }
}

// A white picture, a file that is not an image and a missing file all give an empty result rather
// than an exception.
TEST(BarcodeTest, BlankAndNonImageFilesReadNothing) {
    auto ctx = CGContext::createBitmap({100, 100}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {100, 100}});
    EXPECT_TRUE(decodeBarcodes(*ctx->makeImage()).empty());
    TempDir dir;
    std::ofstream(dir / "junk.png") << "not an image";
    EXPECT_TRUE(decodeBarcodeFile((dir / "junk.png").string()).empty());
    EXPECT_TRUE(decodeBarcodeFile((dir / "missing.png").string()).empty());
}

TEST(BarcodeTest, SquaresThatStartLikeAnSqCodeReadNothing) {
    // Squares laid out as the top and left edges of an SQ code (dots ending in corner marks)
    // with no right edge: zbar gives up on them, and 0.23.92 leaks its three border lists
    // (144 bytes) doing so, which tools/sanitizer/lsan.supp suppresses.
    const double unit = 10, margin = 20;
    auto ctx = CGContext::createBitmap({100, 100}, true, 1);
    ctx->setRGBFillColor(1, 1, 1, 1);
    ctx->fillRect({{0, 0}, {100, 100}});
    ctx->setRGBFillColor(0, 0, 0, 1);
    // Top edge: dot, dot, corner mark; left edge: a dot below the first, then a corner mark.
    const std::pair<int, int> squares[] = {{0, 0}, {2, 0}, {4, 0}, {5, 1}, {0, 2}, {0, 4}, {1, 5}};
    for (const auto& [x, y] : squares)
        ctx->fillRect({{margin + x * unit, margin + y * unit}, {unit, unit}});
    EXPECT_TRUE(decodeBarcodes(*ctx->makeImage()).empty());
}

TEST(BarcodeTest, ReaderScansTheCameraFolder) {
    TempDir dir;
    {
        std::ofstream(dir / "a_blank.txt") << "no picture";
        const Data png = encodePNG(*drawEan13("6901234567892"));
        std::ofstream out(dir / "b_code.png", std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    ZBarReaderViewController::setCameraFolder(dir.str());
    auto reader = std::make_shared<ZBarReaderViewController>();
    auto watch = std::make_shared<ReaderWatch>();
    reader->setReaderDelegate(watch);
    EXPECT_EQ(reader->supportedOrientationsMask(), 30u);
    reader->setSymbologyEnabled(ZBarSymbology::I25, false);
    EXPECT_FALSE(reader->isSymbologyEnabled(ZBarSymbology::I25));
    ASSERT_TRUE(reader->scanCameraFolder());
    ASSERT_EQ(watch->symbols.size(), 1u);
    EXPECT_EQ(watch->symbols[0].data, "6901234567892");
    EXPECT_EQ(reader->lastResults()[0].data, "6901234567892");
    reader->cancel();
    EXPECT_EQ(watch->cancelled, 1);

    // A folder with nothing to read makes scanCameraFolder return false. The folder is then
    // cleared so later tests do not scan this temporary directory.
    ZBarReaderViewController::setCameraFolder((dir / "empty").string());
    EXPECT_FALSE(reader->scanCameraFolder());
    ZBarReaderViewController::setCameraFolder("");
}
