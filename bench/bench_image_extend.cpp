// A camera photo's road to an upload: a 2048 × 1536 JPEG fitted into 320 × 480 (320 × 240),
// tinted and saved as JPEG at quality 0.7 through UIImageExtend, beside the raw libraries
// doing the same steps: cairo scaling the same surface, and libjpeg encoding the result
// (each written to the same kind of file).
//
// Ratios worth reading: Extend_Fit / Cairo_Scale, Extend_SaveJpeg / Libjpeg_EncodeAndWrite,
// and Extend_Pipeline / (Cairo_Scale + Libjpeg_EncodeAndWrite).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "FileManager.h"
#include "UIGraphics.h"
#include "UIImageExtend.h"
#include "UIScreen.h"

namespace {

// The photo is 4:3, so fitting it into 320 × 480 is bound by the width. The scale is 320 / 2048 =
// 0.15625, and 1536 × 0.15625 = 240 gives the 320 × 240 result.
constexpr int kWidth = 2048;
constexpr int kHeight = 1536;
constexpr CGSize kTarget{320, 480};
// Quality on the framework's 0–1 scale; libjpeg is given the same value as 0.7 × 100 = 70.
constexpr double kQuality = 0.7;

std::string tempPath(const char* name) {
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / name).string();
}

// A photo-like picture: gradients and bands, so that JPEG has something to compress.
Data makePhotoJpeg() {
    // An opaque context at scale 1, so the picture is exactly 2048 × 1536 pixels.
    UIGraphicsBeginImageContextWithOptions({kWidth, kHeight}, true, 1);
    CGContext* c = UIGraphicsGetCurrentContext();
    // The picture has 64 vertical bands, each 2048 / 64 = 32 points wide and drawn 1 point wider
    // so neighbours overlap with no gap. Over them go half-transparent horizontal stripes 1536 /
    // 128 = 12 points tall, one every 1536 / 64 = 24 points.
    for (int band = 0; band < 64; ++band) {
        c->setFillColor({band / 64.0, 0.5 + band / 256.0, 1.0 - band / 64.0, 1});
        c->fillRect(CGRectMake(band * kWidth / 64.0, 0, kWidth / 64.0 + 1, kHeight));
        c->setFillColor({0.9, 0.9 - band / 128.0, 0.2, 0.5});
        c->fillRect(CGRectMake(0, band * kHeight / 64.0, kWidth, kHeight / 128.0));
    }
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    // Encoded once at quality 0.9; every benchmark in this file starts from these bytes.
    return UIImageJPEGRepresentation(*image, 0.9);
}

const Data& photoJpeg() {
    static const Data bytes = makePhotoJpeg();
    return bytes;
}

// The photo decoded once by the framework, as a screen holds it after picking it.
const std::shared_ptr<UIImage>& photo() {
    // Decoded once, so none of the Extend benchmarks times a decode.
    static const std::shared_ptr<UIImage> image = UIImage::imageWithData(photoJpeg());
    return image;
}

// The same photo decoded by libjpeg into a cairo surface.
cairo_surface_t* photoSurface() {
    // The immediately invoked lambda runs once, on the first call, and its surface is kept for the
    // rest of the run.
    static cairo_surface_t* surface = [] {
        const Data& bytes = photoJpeg();
        jpeg_decompress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        // Requesting RGB output makes each scanline 3 bytes per pixel, which the packing loop
        // below assumes.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        cairo_surface_t* s =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(info.output_width),
                                       static_cast<int>(info.output_height));
        // Cairo needs a flush before its pixel data is written directly and a mark_dirty
        // afterwards, which comes at the end.
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        std::vector<unsigned char> row(info.output_width * 3);
        while (info.output_scanline < info.output_height) {
            unsigned char* rows[] = {row.data()};
            // The row number is read before jpeg_read_scanlines because that call advances
            // output_scanline.
            const auto y = info.output_scanline;
            jpeg_read_scanlines(&info, rows, 1);
            auto* out = reinterpret_cast<uint32_t*>(data + y * stride);
            for (unsigned x = 0; x < info.output_width; ++x) {
                // Each pixel becomes one native-endian CAIRO_FORMAT_ARGB32 word: alpha 0xFF in the
                // top byte, then red, green and blue. Being fully opaque, the pixels need no
                // premultiplication.
                out[x] = 0xFF000000u | (uint32_t{row[x * 3]} << 16) |
                         (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
            }
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        cairo_surface_mark_dirty(s);
        return s;
    }();
    return surface;
}

// Fitted size of the photo in the target: 320 × 240.
CGSize fitted() {
    return UIImageExtend::caleFitImageSize(photo()->size(), kTarget);
}

void Extend_Fit(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(UIImageExtend::imageFromImageScaledToFitSize(photo(), kTarget));
    }
}
BENCHMARK(Extend_Fit)->Unit(benchmark::kMillisecond);

// The photo surface scaled by cairo into a new surface of the fitted size.
cairo_surface_t* cairoScaled() {
    // The target size is taken from the framework's fit, so both sides produce a 320 × 240 image.
    const CGSize size = fitted();
    cairo_surface_t* out = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, static_cast<int>(size.width), static_cast<int>(size.height));
    cairo_t* cr = cairo_create(out);
    // Both factors are 320 / 2048 = 240 / 1536 = 0.15625, so the scale is the same on both axes.
    cairo_scale(cr, size.width / kWidth, size.height / kHeight);
    cairo_set_source_surface(cr, photoSurface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    return out;
}

void Cairo_Scale(benchmark::State& state) {
    // Called before the loop so the one-time decode does not land in the first timed iteration.
    photoSurface();
    for (auto _ : state) {
        cairo_surface_t* out = cairoScaled();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(out));
        cairo_surface_destroy(out);
    }
}
BENCHMARK(Cairo_Scale)->Unit(benchmark::kMillisecond);

void Extend_Tint(benchmark::State& state) {
    // The fitted image is made outside the loop, so only the tint is timed.
    const auto small = UIImageExtend::imageFromImageScaledToFitSize(photo(), kTarget);
    const auto tint = UIColor::colorWithRed(0.2, 0.6, 0.86, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(UIImageExtend::imageFromImage(small, *tint));
    }
}
BENCHMARK(Extend_Tint)->Unit(benchmark::kMillisecond);

// Saves through the framework and waits for its result block (the work leaves the main
// thread).
bool saveAndWait(const std::shared_ptr<UIImage>& image, const std::string& path) {
    // The future blocks this thread until the result block runs, so each timed iteration covers
    // the work done off the main thread and the file write. The block must run exactly once: a
    // second set_value would throw std::future_error, and no call would leave get() waiting
    // forever.
    std::promise<bool> done;
    UIImageExtend::saveImageToPath(image, path, {}, kQuality,
                                   [&](bool written, const std::shared_ptr<UIImage>&, const Data&) {
                                       done.set_value(written);
                                   });
    return done.get_future().get();
}

void Extend_SaveJpeg(benchmark::State& state) {
    const auto small = UIImageExtend::imageFromImageScaledToFitSize(photo(), kTarget);
    const std::string path = tempPath("bench_image_extend.jpg");
    for (auto _ : state) {
        if (!saveAndWait(small, path)) state.SkipWithError("not written");
    }
}
BENCHMARK(Extend_SaveJpeg)->Unit(benchmark::kMillisecond);

void Libjpeg_EncodeAndWrite(benchmark::State& state) {
    const CGSize size = fitted();
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // The cairo-scaled photo as RGB rows.
    std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
    // The scaled picture is converted to packed RGB once, outside the loop, so iterations time
    // only the encode and the write.
    cairo_surface_t* scaled = cairoScaled();
    const unsigned char* data = cairo_image_surface_get_data(scaled);
    const int stride = cairo_image_surface_get_stride(scaled);
    for (int y = 0; y < h; ++y) {
        // Each ARGB32 pixel is read as a 32-bit word. Shifts of 16, 8 and 0 take red, green and
        // blue, and alpha is dropped.
        const auto* px = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            unsigned char* out = &rgb[static_cast<size_t>((y * w + x) * 3)];
            out[0] = static_cast<unsigned char>(px[x] >> 16);
            out[1] = static_cast<unsigned char>(px[x] >> 8);
            out[2] = static_cast<unsigned char>(px[x]);
        }
    }
    cairo_surface_destroy(scaled);
    const std::string path = tempPath("bench_image_libjpeg.jpg");
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        unsigned char* buffer = nullptr;
        unsigned long length = 0;
        // jpeg_mem_dest allocates the output buffer as it grows and sets buffer and length at
        // finish. The caller releases it with free() after the write.
        jpeg_mem_dest(&info, &buffer, &length);
        info.image_width = static_cast<JDIMENSION>(w);
        info.image_height = static_cast<JDIMENSION>(h);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // jpeg_set_defaults reads in_color_space, so that field has to be set before this call.
        jpeg_set_defaults(&info);
        // 0.7 × 100 = 70. With force_baseline TRUE, the quantization tables are limited to 8-bit
        // values.
        jpeg_set_quality(&info, static_cast<int>(kQuality * 100), TRUE);
        jpeg_start_compress(&info, TRUE);
        // Rows are packed with no padding: row y starts at y × w × 3 bytes, so at w = 320 row 1
        // starts at byte 960.
        while (info.next_scanline < info.image_height) {
            JSAMPROW row =
                &rgb[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(w) * 3];
            jpeg_write_scanlines(&info, &row, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        FileManager::writeFile(buffer, length, path, false);
        free(buffer);
    }
}
BENCHMARK(Libjpeg_EncodeAndWrite)->Unit(benchmark::kMillisecond);

// Each iteration runs the whole road from the decoded photo: fit, tint, then save and wait.
void Extend_Pipeline(benchmark::State& state) {
    const auto tint = UIColor::colorWithRed(0.2, 0.6, 0.86, 1);
    const std::string path = tempPath("bench_image_pipeline.jpg");
    for (auto _ : state) {
        auto small = UIImageExtend::imageFromImageScaledToFitSize(photo(), kTarget);
        auto tinted = UIImageExtend::imageFromImage(small, *tint);
        if (!saveAndWait(tinted, path)) state.SkipWithError("not written");
    }
}
BENCHMARK(Extend_Pipeline)->Unit(benchmark::kMillisecond);

}  // namespace
