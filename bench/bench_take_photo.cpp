// A camera photo's road into a form: a 3264 × 2448 JPEG decoded, scaled to 480 × 640 with a
// two-line watermark by the take-photo control's processing and saved as JPEG at quality 0.4,
// beside decoding, scaling and encoding the same picture with the image codec of platform/ui
// alone (no watermark).
//
// TakePhoto_Process / Codec_DecodeScaleEncode is the cost of the control's own steps (the
// watermark's measuring, line cutting and drawing).

#include <benchmark/benchmark.h>

#include "CTakePhotoRT.h"
#include "UIGraphics.h"
#include "UIImage.h"

namespace {

constexpr int kTakePhotoBenchWidth = 3264;
constexpr int kTakePhotoBenchHeight = 2448;

// A photo-like picture: bands of colour, so that JPEG has something to compress.
Data takePhotoBenchJpeg() {
    UIGraphicsBeginImageContextWithOptions({kTakePhotoBenchWidth, kTakePhotoBenchHeight}, true, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    for (int band = 0; band < 64; ++band) {
        c->setFillColor({band / 64.0, 0.5 + band / 256.0, 1.0 - band / 64.0, 1});
        c->fillRect(CGRectMake(band * kTakePhotoBenchWidth / 64.0, 0,
                               kTakePhotoBenchWidth / 64.0 + 1, kTakePhotoBenchHeight));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return UIImageJPEGRepresentation(*image, 0.9);
}

const std::string kTakePhotoBenchMark = "门店检查：货架陈列整齐，冰柜温度正常 2013-09-03 09:05:07";

void TakePhoto_Process(benchmark::State& state) {
    const Data jpeg = takePhotoBenchJpeg();
    for (auto _ : state) {
        const auto picture = UIImage::imageWithData(jpeg);
        const auto done = CTakePhotoRT::processImageWithWatermark(picture, CGSizeMake(640, 480),
                                                                  kTakePhotoBenchMark);
        benchmark::DoNotOptimize(UIImageJPEGRepresentation(*done, CTakePhotoRT::kJpegQuality));
    }
}
BENCHMARK(TakePhoto_Process)->Unit(benchmark::kMillisecond);

void Codec_DecodeScaleEncode(benchmark::State& state) {
    const Data jpeg = takePhotoBenchJpeg();
    for (auto _ : state) {
        const auto picture = UIImage::imageWithData(jpeg);
        UIGraphicsBeginImageContextWithOptions({480, 640}, true, 1);
        picture->drawInRect(CGRectMake(0, 0, 480, 640));
        auto scaled = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        benchmark::DoNotOptimize(UIImageJPEGRepresentation(*scaled, 0.4));
    }
}
BENCHMARK(Codec_DecodeScaleEncode)->Unit(benchmark::kMillisecond);

}  // namespace
