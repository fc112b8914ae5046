// PNG and JPEG images from outside (attachments, downloaded pictures, the camera folder):
// corrupt data is refused, never drawn from memory it does not hold.

#include "CGContext.h"
#include "FuzzTarget.h"
#include "ImageCodec.h"
#include "UIImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jpegExifOrientation(data, size);
    if (auto image = UIImage::imageWithData(fuzzData(data, size))) {
        if (const CGImageRef& bitmap = image->cgImage()) {
            // Touch the corners: a bitmap that claims more than it holds shows here.
            bitmap->pixelAt(0, 0);
            bitmap->pixelAt(bitmap->width() - 1, bitmap->height() - 1);
        }
    }
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    auto ctx = CGContext::createBitmap({24, 16}, false, 1);
    ctx->setRGBFillColor(0.9, 0.2, 0.1, 1);
    ctx->fillRect({{0, 0}, {12, 16}});
    ctx->setRGBFillColor(0.1, 0.3, 0.9, 0.5);
    ctx->fillRect({{8, 4}, {16, 8}});
    const CGImageRef image = ctx->makeImage();
    return {{"drawing.png", encodePNG(*image)},
            {"drawing-q90.jpg", encodeJPEG(*image, 0.9)},
            {"drawing-q20.jpg", encodeJPEG(*image, 0.2)}};
}
