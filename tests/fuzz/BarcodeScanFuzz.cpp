// Barcode decoding of a decoded picture: zbar reads whatever the camera saw. The input is a
// grey picture (first byte: width - 1, then rows of grey levels), drawn as a bitmap the way
// the reader receives one.

#include <algorithm>

#include "../platform/device/QrFixture.h"
#include "CGContext.h"
#include "FuzzTarget.h"
#include "ZBarReaderViewController.h"

namespace {

constexpr size_t kMaxRows = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t width = size_t(data[0]) + 1;
    const size_t height = std::min((size - 1) / width, kMaxRows);
    if (height == 0) return 0;
    const uint8_t* pixels = data + 1;
    auto ctx = CGContext::createBitmap({double(width), double(height)}, true, 1);
    for (size_t y = 0; y < height; ++y) {
        // One rectangle per run of equal grey levels, as a printed code is mostly runs.
        for (size_t x = 0; x < width;) {
            const uint8_t level = pixels[y * width + x];
            size_t end = x + 1;
            while (end < width && pixels[y * width + end] == level) ++end;
            const double grey = level / 255.0;
            ctx->setRGBFillColor(grey, grey, grey, 1);
            ctx->fillRect({{double(x), double(y)}, {double(end - x), 1}});
            x = end;
        }
    }
    decodeBarcodes(*ctx->makeImage());
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    // QR codes from the reader tests' own writer, a few pixels per module, and a blank page.
    const auto qr = [](const std::string& text, size_t unit) {
        const auto modules = qrfixture::encode(text);
        const size_t quiet = 4 * unit, side = 21 * unit + 2 * quiet;
        Data bytes{uint8_t(side - 1)};
        for (size_t y = 0; y < side; ++y)
            for (size_t x = 0; x < side; ++x) {
                const bool inside =
                    y >= quiet && x >= quiet && y < quiet + 21 * unit && x < quiet + 21 * unit;
                const bool dark = inside && modules[(y - quiet) / unit][(x - quiet) / unit];
                bytes.push_back(dark ? 0 : 255);
            }
        return bytes;
    };
    Data blank{63};
    blank.resize(1 + 64 * 64, 255);
    return {{"qr-text", qr("obrin-42", 3)}, {"qr-chinese", qr("销售", 2)}, {"blank", blank}};
}
