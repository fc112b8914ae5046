// The photo strip filled with camera photos: reloadImages of a strip showing 20 JPEGs of
// 3264 × 2448 given as file paths (each decoded and redrawn aspect-filled to 100 × 100),
// beside libjpeg decoding the same files alone (read and decoded to RGB rows).
//
// Ratio worth reading: Strip_Reload20 / Libjpeg_Decode20.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CImagePreviewBrowser.h"
#include "FileManager.h"
#include "UIGraphics.h"

namespace {

// Twenty photos of 3264 × 2448 pixels each.
constexpr int kPhotoWidth = 3264;
constexpr int kPhotoHeight = 2448;
constexpr int kPhotoCount = 20;

// Twenty photo-like JPEG files in a temporary folder, written once.
const std::vector<std::string>& photoFiles() {
    // On the first call one picture is drawn and encoded once at 0.85, and the same bytes are
    // written to twenty files under different names.
    static const std::vector<std::string> files = [] {
        std::error_code ec;
        const auto folder = std::filesystem::temp_directory_path(ec) / "obrin_bench_preview";
        std::filesystem::create_directories(folder, ec);
        UIGraphicsBeginImageContextWithOptions({kPhotoWidth, kPhotoHeight}, true, 1);
        CGContext* c = UIGraphicsGetCurrentContext();
        // The same pattern at this size: bands 3264 / 64 = 51 points wide, and stripes 2448 / 128
        // = 19.125 points tall, one every 38.25 points.
        for (int band = 0; band < 64; ++band) {
            c->setFillColor({band / 64.0, 0.5 + band / 256.0, 1.0 - band / 64.0, 1});
            c->fillRect(
                CGRectMake(band * kPhotoWidth / 64.0, 0, kPhotoWidth / 64.0 + 1, kPhotoHeight));
            c->setFillColor({0.9, 0.9 - band / 128.0, 0.2, 0.5});
            c->fillRect(
                CGRectMake(0, band * kPhotoHeight / 64.0, kPhotoWidth, kPhotoHeight / 128.0));
        }
        auto image = UIGraphicsGetImageFromCurrentImageContext();
        UIGraphicsEndImageContext();
        const Data bytes = UIImageJPEGRepresentation(*image, 0.85);
        std::vector<std::string> paths;
        for (int i = 0; i < kPhotoCount; ++i) {
            const std::string path = (folder / ("photo" + std::to_string(i) + ".jpg")).string();
            FileManager::writeFile(bytes, path, true);
            paths.push_back(path);
        }
        return paths;
    }();
    return files;
}

class BenchStripOwner : public CImagePreviewBrowserDelegate {
public:
    // Both the strip and the libjpeg benchmark take their list from photoFiles(), so they work on
    // the same files.
    int numberOfImagesInimagePreviewBrowser(CImagePreviewBrowser&) override {
        return static_cast<int>(photoFiles().size());
    }
    // The strip is given a file path, not image data, so reading the file is part of its work.
    Value imagePreviewBrowserSourceAtIndex(CImagePreviewBrowser&, int index) override {
        return Value(photoFiles()[static_cast<size_t>(index)]);
    }
};

void Strip_Reload20(benchmark::State& state) {
    // Called before the loop so writing the files is not timed.
    photoFiles();
    auto owner = std::make_shared<BenchStripOwner>();
    auto strip = std::make_shared<CImagePreviewBrowser>(CGRectMake(0, 0, 320, 100));
    strip->setDelegate(owner);
    for (auto _ : state) {
        strip->reloadImages();
        // Keeping the last view's image alive stops the compiler from discarding the reload's
        // result.
        benchmark::DoNotOptimize(strip->imageViews().back()->image());
    }
    // Twenty photos per iteration, so the reported rate is per photo.
    state.SetItemsProcessed(state.iterations() * kPhotoCount);
}
BENCHMARK(Strip_Reload20)->Unit(benchmark::kMillisecond);

void Libjpeg_Decode20(benchmark::State& state) {
    const auto& files = photoFiles();
    std::vector<unsigned char> row;
    for (auto _ : state) {
        for (const auto& path : files) {
            // The file is read again in every iteration, matching the strip, which also starts
            // from a path.
            const auto bytes = FileManager::readFile(path);
            // A missing file ends the benchmark with an error instead of decoding nothing.
            if (!bytes) {
                state.SkipWithError("photo missing");
                return;
            }
            jpeg_decompress_struct info;
            jpeg_error_mgr err;
            info.err = jpeg_std_error(&err);
            jpeg_create_decompress(&info);
            jpeg_mem_src(&info, bytes->data(), bytes->size());
            jpeg_read_header(&info, TRUE);
            info.out_color_space = JCS_RGB;
            jpeg_start_decompress(&info);
            // Sized as width × components, 3264 × 3 = 9,792 bytes for RGB. The buffer is reused
            // across files.
            row.resize(static_cast<size_t>(info.output_width) * info.output_components);
            JSAMPROW rows[1] = {row.data()};
            while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
            jpeg_finish_decompress(&info);
            jpeg_destroy_decompress(&info);
            benchmark::DoNotOptimize(row.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * kPhotoCount);
}
BENCHMARK(Libjpeg_Decode20)->Unit(benchmark::kMillisecond);

}  // namespace
