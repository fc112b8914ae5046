#include "DevicePictures.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "AlbumPickerController.h"
#include "FileManager.h"
#include "UIImagePickerController.h"

namespace {
std::mutex g_picturesMutex;
std::string g_folder;
size_t g_nextShot = 0;
}  // namespace

std::string DevicePictures::folder() {
    std::lock_guard lock(g_picturesMutex);
    // An empty setting falls back to Pictures under the home directory.
    if (!g_folder.empty()) return g_folder;
    return (std::filesystem::path(FileManager::homeDirectory()) / "Pictures").string();
}

void DevicePictures::setFolder(std::string folder) {
    std::lock_guard lock(g_picturesMutex);
    g_folder = std::move(folder);
    // A new folder starts the camera again at its first picture.
    g_nextShot = 0;
}

std::vector<std::shared_ptr<UIImage>> DevicePictures::load() {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // Because ec is passed, a missing or unreadable folder ends the loop at once and yields an
    // empty list instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder(), ec))
        if (entry.is_regular_file(ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::shared_ptr<UIImage>> images;
    for (const auto& file : files)
        if (auto image = UIImage::imageWithContentsOfFile(file.string()))
            images.push_back(std::move(image));
    return images;
}

bool DevicePictures::takePicture(UIImagePickerController& picker) {
    // load runs outside the lock because it calls folder(), which takes the same non-recursive
    // mutex.
    const auto images = load();
    if (images.empty() || !UIImagePickerController::isSourceTypeAvailable(picker.sourceType())) {
        picker.cancel();
        return false;
    }
    size_t index;
    {
        std::lock_guard lock(g_picturesMutex);
        // The counter wraps by the current picture count: with 3 pictures, a counter of 4 picks
        // index 1.
        index = g_nextShot++ % images.size();
    }
    picker.pickImage(images[index]);
    return true;
}

size_t DevicePictures::loadAlbum() {
    auto images = load();
    const size_t count = images.size();
    AlbumPickerController::setAlbumImages(std::move(images));
    return count;
}
