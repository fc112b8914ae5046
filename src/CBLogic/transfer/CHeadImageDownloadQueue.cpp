/*
 * Keeps the process-wide list of named head-image queues and forwards each call to the queue of a
 * key, creating and registering that queue the first time the key is looked up. The list sits in a
 * heap-held optional guarded by one mutex: an empty optional means there is no registry, any
 * lookup makes it again, and release swaps it out and stops the old queues after unlocking.
 * Lookups scan the pairs by exact name. The calls that reach every queue work on a snapshot of the
 * list, so the queue methods themselves run without the registry lock.
 */
#include "CHeadImageDownloadQueue.h"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "CFileHelper.h"

namespace {

using HeadImageQueues =
    std::vector<std::pair<std::string, std::shared_ptr<CHeadImageDownloadQueueInternal>>>;

// Guards both the optional and the vector inside it; headImageQueueLocked expects the caller to
// hold it.
std::mutex g_headImageQueuesMutex;
// Never destroyed: queues still registered at exit must not be torn down after the queues
// they use. Queues keep their order of registration.
auto& g_headImageQueues = *new std::optional<HeadImageQueues>();

// The caller holds g_headImageQueuesMutex. A registry that was never made, or was released, is
// made again here, so the first lookup after release, say of key "a", leaves a registry holding
// only "a" and no default queue.
std::shared_ptr<CHeadImageDownloadQueueInternal> headImageQueueLocked(const std::string& key) {
    if (!g_headImageQueues) g_headImageQueues.emplace();
    for (const auto& [name, queue] : *g_headImageQueues)
        if (name == key) return queue;
    // The queue is created and appended while the lock is held, so two threads asking for the same
    // new key get the same queue object.
    auto queue = CHeadImageDownloadQueueInternal::init();
    g_headImageQueues->emplace_back(key, queue);
    return queue;
}

// The registered queues at this moment; the work on them is done outside the lock.
std::vector<std::shared_ptr<CHeadImageDownloadQueueInternal>> allHeadImageQueues() {
    std::lock_guard lock(g_headImageQueuesMutex);
    // Copies the shared pointers, so the queues stay alive for the caller's loop even if the
    // registry is released meanwhile; a queue registered after this snapshot is not included.
    std::vector<std::shared_ptr<CHeadImageDownloadQueueInternal>> queues;
    if (g_headImageQueues)
        for (const auto& entry : *g_headImageQueues) queues.push_back(entry.second);
    return queues;
}

}  // namespace

void CHeadImageDownloadQueue::initHeadImageDownloadQueue() {
    std::lock_guard lock(g_headImageQueuesMutex);
    // Acts only when there is no registry: if a keyed lookup already made one, the default queue
    // is not added here and is made on its first use instead.
    if (!g_headImageQueues) headImageQueueLocked(kDefaultQueue);
}

void CHeadImageDownloadQueue::releaseHeadImageDownloadQueue() {
    // The old list is moved out under the lock and stopped after unlocking, so lookups made
    // meanwhile build a fresh registry. Stopping cancels downloads only; files and memory caches
    // stay, and callers still holding a queue keep it.
    std::optional<HeadImageQueues> queues;
    {
        std::lock_guard lock(g_headImageQueuesMutex);
        queues.swap(g_headImageQueues);
    }
    if (queues)
        for (const auto& entry : *queues) entry.second->stop();
}

// Never answers without a queue: an unknown key gets a new, folderless one.
std::shared_ptr<CHeadImageDownloadQueueInternal> CHeadImageDownloadQueue::getInternalForKey(
    const std::string& key) {
    std::lock_guard lock(g_headImageQueuesMutex);
    return headImageQueueLocked(key);
}

// --- A named queue -------------------------------------------------------------------------

void CHeadImageDownloadQueue::setLocalStorePathForKey(const std::string& path,
                                                      const std::string& key) {
    if (!CFileHelper::isDirExist(path)) CFileHelper::createDir(path);
    // Replaces any earlier folder, so images stored in the old folder are no longer found through
    // this queue.
    getInternalForKey(key)->setLocalPath(path);
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURLForKey(
    const std::string& url, const std::string& key) {
    return getInternalForKey(key)->checkOrStartDownloadHeadImageWhenAddHeadImageURL(url);
}

std::string CHeadImageDownloadQueue::isHeadImageExistForKey(const std::string& url,
                                                            const std::string& key) {
    return getInternalForKey(key)->isHeadImageExist(url);
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueue::setCacheWithHeadImageURLAndHeadImagePathForKey(const std::string& url,
                                                                        const std::string& path,
                                                                        const std::string& key) {
    return getInternalForKey(key)->setCacheWithHeadImageURLAndHeadImagePath(url, path);
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURLForKey(const std::string& url,
                                                                      const std::string& key) {
    return getInternalForKey(key)->checkDownloadHeadImageWithHeadImageURL(url);
}

void CHeadImageDownloadQueue::deleteHeadImageForKey(const std::string& url,
                                                    const std::string& key) {
    getInternalForKey(key)->deleteHeadImage(url);
}

void CHeadImageDownloadQueue::deleteAllHeadImageForKey(const std::string& key) {
    getInternalForKey(key)->deleteAllHeadImage();
}

void CHeadImageDownloadQueue::clearAllForKey(const std::string& key) {
    getInternalForKey(key)->clearAll();
}

// --- The default queue ---------------------------------------------------------------------

void CHeadImageDownloadQueue::setLocalStorePath(const std::string& path) {
    // Each default-queue call below passes kDefaultQueue to its keyed form, so the default queue
    // is also made on first use.
    setLocalStorePathForKey(path, kDefaultQueue);
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueue::checkOrStartDownloadHeadImageWhenAddHeadImageURL(const std::string& url) {
    return checkOrStartDownloadHeadImageWhenAddHeadImageURLForKey(url, kDefaultQueue);
}

std::string CHeadImageDownloadQueue::isHeadImageExist(const std::string& url) {
    return isHeadImageExistForKey(url, kDefaultQueue);
}

std::shared_ptr<CHeadImageCache> CHeadImageDownloadQueue::setCacheWithHeadImageURLAndHeadImagePath(
    const std::string& url, const std::string& path) {
    return setCacheWithHeadImageURLAndHeadImagePathForKey(url, path, kDefaultQueue);
}

std::shared_ptr<CHeadImageCache> CHeadImageDownloadQueue::checkDownloadHeadImageWithHeadImageURL(
    const std::string& url) {
    return checkDownloadHeadImageWithHeadImageURLForKey(url, kDefaultQueue);
}

void CHeadImageDownloadQueue::deleteHeadImage(const std::string& url) {
    deleteHeadImageForKey(url, kDefaultQueue);
}

void CHeadImageDownloadQueue::deleteAllHeadImage() {
    deleteAllHeadImageForKey(kDefaultQueue);
}

void CHeadImageDownloadQueue::clearAll() {
    clearAllForKey(kDefaultQueue);
}

// --- Every queue ---------------------------------------------------------------------------

void CHeadImageDownloadQueue::deleteAllQueueHeadImageCache() {
    // Runs on the snapshot, outside the registry lock; each queue deletes its folder's files and
    // empties its memory cache.
    for (const auto& queue : allHeadImageQueues()) queue->deleteAllHeadImage();
}

void CHeadImageDownloadQueue::clearAllQueueAll() {
    // clearAll cancels each queue's downloads before deleting its files and cache.
    for (const auto& queue : allHeadImageQueues()) queue->clearAll();
}
