#include "AlbumPickerController.h"

#include <algorithm>
#include <mutex>

namespace {

struct Album {
    std::mutex mutex;
    std::vector<std::shared_ptr<UIImage>> images;
};

Album& album() {
    static Album a;
    return a;
}

}  // namespace

void AlbumPickerController::setAlbumImages(std::vector<std::shared_ptr<UIImage>> images) {
    std::lock_guard lock(album().mutex);
    album().images = std::move(images);
}

std::vector<std::shared_ptr<UIImage>> AlbumPickerController::albumImages() {
    std::lock_guard lock(album().mutex);
    return album().images;
}

void AlbumPickerController::choose(const std::vector<size_t>& indexes) {
    const auto images = albumImages();
    std::vector<std::shared_ptr<UIImage>> chosen;
    std::vector<size_t> seen;
    for (size_t i : indexes) {
        if (static_cast<int>(chosen.size()) >= m_maximumCount) break;
        if (i >= images.size() || std::find(seen.begin(), seen.end(), i) != seen.end()) continue;
        seen.push_back(i);
        chosen.push_back(images[i]);
    }
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(AlbumPickerDelegateOp::DidFinishPicking)) {
        delegate->albumPickerDidFinishPicking(*this, chosen);
    }
}

void AlbumPickerController::cancel() {
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(AlbumPickerDelegateOp::DidCancel)) {
        delegate->albumPickerDidCancel(*this);
    }
}
