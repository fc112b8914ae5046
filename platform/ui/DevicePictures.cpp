/*
 * Supplies pictures to the image picker and the album from a folder of files, with a generated
 * test card when no file decodes. A mutex guards two shared values: the folder override and the
 * shot counter, which setFolder resets. takePicture finds the first picture from the counter
 * onward, moves the counter past it and hands it to the picker. nextPicture finds that same
 * picture without moving the counter. load and loadAlbum decode every file in the folder in name
 * order.
 */
#include "DevicePictures.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>

#include "AlbumPickerController.h"
#include "CGContext.h"
#include "Clock.h"
#include "FileManager.h"
#include "NSStringDrawing.h"
#include "UIGraphics.h"
#include "UIImagePickerController.h"

namespace {
// Guards g_folder and g_nextShot.
std::mutex g_picturesMutex;
// Empty means the Pictures folder under the home directory.
std::string g_folder;
// Index into the sorted file list where the next search starts; it can lie past the end, since
// shotFrom wraps it.
size_t g_nextShot = 0;

// The local date and time of the clock, as the card shows it.
std::string testCardTime() {
    // Treats Clock::now as seconds since the epoch. localtime_r fills a local struct rather than
    // the shared one that localtime returns.
    const std::time_t t = static_cast<std::time_t>(Clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}
}  // namespace

std::string DevicePictures::folder() {
    std::lock_guard lock(g_picturesMutex);
    // Returns a copy made under the lock.
    if (!g_folder.empty()) return g_folder;
    return (std::filesystem::path(FileManager::homeDirectory()) / "Pictures").string();
}

void DevicePictures::setFolder(std::string folder) {
    std::lock_guard lock(g_picturesMutex);
    g_folder = std::move(folder);
    // A new folder restarts the shot sequence at its first file.
    g_nextShot = 0;
}

namespace {

// The folder's files in name order (pictures or not).
std::vector<std::filesystem::path> pictureFiles() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A missing or unreadable folder sets ec and yields an empty list instead of throwing; the
    // folder is listed again on every call.
    for (const auto& entry : std::filesystem::directory_iterator(DevicePictures::folder(), ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    // Sorting by path gives a fixed order, since directory iteration order is unspecified.
    std::sort(files.begin(), files.end());
    return files;
}

// The first file from the shot counter on (starting over at the end) that is a picture, and
// its place; none when no file is. Only that file is decoded.
struct Shot {
    size_t index = 0;
    std::filesystem::path file;
    std::shared_ptr<UIImage> image;
};
std::optional<Shot> shotFrom(const std::vector<std::filesystem::path>& files, size_t counter) {
    for (size_t i = 0; i < files.size(); ++i) {
        // Wraps around the list. Example: with 4 files and counter 6, it tries indexes 2, 3, 0 and
        // 1.
        const size_t index = (counter + i) % files.size();
        // Files that fail to decode are skipped.
        if (auto image = UIImage::imageWithContentsOfFile(files[index].string()))
            return Shot{index, files[index], std::move(image)};
    }
    return std::nullopt;
}

}  // namespace

// Decodes every file, skipping those that fail, without holding the lock.
std::vector<std::shared_ptr<UIImage>> DevicePictures::load() {
    std::vector<std::shared_ptr<UIImage>> images;
    for (const auto& file : pictureFiles())
        if (auto image = UIImage::imageWithContentsOfFile(file.string()))
            images.push_back(std::move(image));
    return images;
}

std::shared_ptr<UIImage> DevicePictures::testCard() {
    const CGFloat w = kTestCardWidth, h = kTestCardHeight;
    // Opaque context at scale 1; if no context results, the image context is still ended and null
    // is returned.
    UIGraphicsBeginImageContextWithOptions(CGSizeMake(w, h), true, 1);
    CGContext* cg = UIGraphicsGetCurrentContext();
    if (!cg) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    // Colour bars over the upper two thirds, a grey ramp below.
    const CGColor bars[] = {{0.75, 0.75, 0.75, 1}, {0.75, 0.75, 0, 1}, {0, 0.75, 0.75, 1},
                            {0, 0.75, 0, 1},       {0.75, 0, 0.75, 1}, {0.75, 0, 0, 1},
                            {0, 0, 0.75, 1}};
    // Each bar is filled 1 point wider, overlapping the next, so no seam shows between fractional
    // edges.
    const CGFloat barWidth = w / std::size(bars);
    for (size_t i = 0; i < std::size(bars); ++i) {
        cg->setFillColor(bars[i]);
        cg->fillRect(CGRectMake(barWidth * i, 0, barWidth + 1, h * 2 / 3));
    }
    for (int i = 0; i < 8; ++i) {
        // Eight steps from black to white, 1/7 apart.
        const CGFloat white = i / 7.0;
        cg->setFillColor({white, white, white, 1});
        cg->fillRect(CGRectMake(w / 8 * i, h * 2 / 3, w / 8 + 1, h / 3));
    }
    // A circle and a cross in the middle, the date and time on a dark band.
    cg->setStrokeColor({1, 1, 1, 1});
    cg->setLineWidth(3);
    // The cross's arms reach 170 from the centre, 20 past the circle's radius of 150.
    cg->strokeEllipseInRect(CGRectMake(w / 2 - 150, h / 2 - 150, 300, 300));
    cg->strokeLineSegments({{w / 2, h / 2 - 170}, {w / 2, h / 2 + 170}});
    cg->strokeLineSegments({{w / 2 - 170, h / 2}, {w / 2 + 170, h / 2}});
    // A band 420 by 90 centred on the card; the time takes the top 44 of it and the caption the 30
    // below.
    const CGRect band = CGRectMake(w / 2 - 210, h / 2 - 45, 420, 90);
    cg->setFillColor({0, 0, 0, 0.8});
    cg->fillRect(band);
    auto big = UIFont::boldSystemFontOfSize(34);
    auto small = UIFont::systemFontOfSize(20);
    drawText(*cg, testCardTime(), CGRectMake(band.origin.x, band.origin.y + 6, band.size.width, 44),
             *big, {1, 1, 1, 1}, LineBreakMode::Clip, NSTextAlignment::Center, 1);
    drawText(*cg, "测试卡 · 相机",
             CGRectMake(band.origin.x, band.origin.y + 54, band.size.width, 30), *small,
             {1, 1, 0.6, 1}, LineBreakMode::Clip, NSTextAlignment::Center, 1);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

std::shared_ptr<UIImage> DevicePictures::nextPicture(std::string* fileName) {
    size_t counter;
    {
        std::lock_guard lock(g_picturesMutex);
        // Only the counter is read under the lock; the folder is listed and decoded outside it.
        counter = g_nextShot;
    }
    const auto shot = shotFrom(pictureFiles(), counter);
    // fileName is empty when the test card is returned.
    if (fileName) *fileName = shot ? shot->file.filename().string() : std::string();
    // Returns the picture takePicture would take next, but does not move the counter.
    return shot ? shot->image : testCard();
}

bool DevicePictures::takePicture(UIImagePickerController& picker) {
    // An unavailable source type cancels the picker.
    if (!UIImagePickerController::isSourceTypeAvailable(picker.sourceType())) {
        picker.cancel();
        return false;
    }
    std::shared_ptr<UIImage> picture;
    const auto files = pictureFiles();
    {
        std::lock_guard lock(g_picturesMutex);
        // The counter is read and advanced under one lock, so concurrent calls each see the
        // other's advance.
        if (auto shot = shotFrom(files, g_nextShot)) {
            // The next search starts after the picture just taken.
            g_nextShot = shot->index + 1;
            picture = std::move(shot->image);
        }
    }
    if (!picture) picture = testCard();
    // If even the test card cannot be made, the picker is cancelled.
    if (!picture) {
        picker.cancel();
        return false;
    }
    picker.pickImage(std::move(picture));
    return true;
}

size_t DevicePictures::loadAlbum() {
    auto images = load();
    const size_t count = images.size();
    // Replaces the album's images and returns how many were loaded.
    AlbumPickerController::setAlbumImages(std::move(images));
    return count;
}
