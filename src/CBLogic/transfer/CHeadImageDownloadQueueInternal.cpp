/*
 * Implements one queue: URLs map to files in the queue's folder, decoded images are kept in a
 * small memory map keyed by URL, and missing files are fetched through a CSimpleDownloadManager
 * whose delegate the queue is. A lookup tries memory, then the file named by pathOfURL, and only
 * checkOrStartDownloadHeadImageWhenAddHeadImageURL goes on to start a download; the finished
 * download posts the result notification, and the next lookup reads the new file from disk. The
 * folder, the memory map and the start of a download each have a mutex of their own. A
 * memory-warning observer, registered in init and removed in the destructor, empties the map.
 */
#include "CHeadImageDownloadQueueInternal.h"

#include "CFileHelper.h"
#include "UIApplication.h"

namespace {

// "<folder>/<name>".
std::string headImageQueuePathIn(const std::string& folder, const std::string& name) {
    // Avoids a doubled slash: folder "/c/heads/" and "/c/heads" both give "/c/heads/p.png" for
    // name "p.png".
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

// The download manager and the memory-warning observer are set up only here, so queues are made
// through init.
std::shared_ptr<CHeadImageDownloadQueueInternal> CHeadImageDownloadQueueInternal::init() {
    auto queue = std::make_shared<CHeadImageDownloadQueueInternal>();
    queue->_sdm = std::make_shared<CSimpleDownloadManager>();
    // The manager gets a weak reference to its delegate, the queue itself.
    queue->_sdm->initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate>(queue));
    std::weak_ptr<CHeadImageDownloadQueueInternal> weakQueue = queue;
    // The block captures a weak pointer, so the notification center's hold on it does not keep the
    // queue alive; after the queue is gone the block does nothing.
    queue->m_memoryWarningToken = NotificationCenter::defaultCenter().addObserverForName(
        UIApplicationDidReceiveMemoryWarningNotification, {},
        [weakQueue](const Notification& notification) {
            if (auto q = weakQueue.lock())
                q->observerUIApplicationDidReceiveMemoryWarning(notification);
        });
    return queue;
}

CHeadImageDownloadQueueInternal::~CHeadImageDownloadQueueInternal() {
    if (m_memoryWarningToken)
        NotificationCenter::defaultCenter().removeObserver(m_memoryWarningToken);
}

std::string CHeadImageDownloadQueueInternal::localPath() const {
    std::lock_guard lock(m_localPathMutex);
    return _localPath;
}

void CHeadImageDownloadQueueInternal::setLocalPath(std::string localPath) {
    std::lock_guard lock(m_localPathMutex);
    _localPath = std::move(localPath);
}

std::string CHeadImageDownloadQueueInternal::pathOfURL(const std::string& url) const {
    const std::string folder = localPath();
    const std::string name = CHeadImageCache::fileNameOfURL(url);
    if (folder.empty() || name.empty()) return "";
    return headImageQueuePathIn(folder, name);
}

std::shared_ptr<CHeadImageCache> CHeadImageDownloadQueueInternal::cachedImage(
    const std::string& url) const {
    std::lock_guard lock(_cacheLock);
    const auto found = _dicImageCache.find(url);
    return found == _dicImageCache.end() ? nullptr : found->second;
}

std::shared_ptr<CHeadImageCache> CHeadImageDownloadQueueInternal::readAndCache(
    const std::string& url, const std::string& path) {
    {
        // A full cache is emptied before the read, whatever the read gives.
        std::lock_guard lock(_cacheLock);
        // The limit of 20 is kept by emptying the whole map: with 20 entries, reading a 21st URL
        // clears it even if that read then fails.
        if (_dicImageCache.size() >= kCacheLimit) _dicImageCache.clear();
    }
    // Decoding takes long: the other callers do not wait for it.
    auto image = CHeadImageCache::initWithContentsOfFile(path);
    if (!image) return nullptr;
    std::lock_guard lock(_cacheLock);
    // Another thread may have cached the URL during the read; its image is returned and this one
    // dropped, so callers share one object per URL.
    if (const auto found = _dicImageCache.find(url); found != _dicImageCache.end())
        return found->second;
    // Checked again because other threads can fill the map between the first check and this lock.
    if (_dicImageCache.size() >= kCacheLimit) _dicImageCache.clear();
    _dicImageCache.emplace(url, image);
    return image;
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueueInternal::checkOrStartDownloadHeadImageWhenAddHeadImageURL(
    const std::string& url) {
    if (auto image = cachedImage(url)) return image;
    const std::string path = pathOfURL(url);
    if (path.empty()) return nullptr;
    if (CFileHelper::isFileExist(path)) return readAndCache(url, path);
    // Holding this mutex across the check and the add keeps two callers from adding the same URL
    // twice.
    std::lock_guard lock(m_downloadStartMutex);
    if (!_sdm->isContainDownloadURL(url)) _sdm->addDownloadTask(url, path, Value());
    // Null also after starting a download; the caller waits for kResultNotification and asks
    // again.
    return nullptr;
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueueInternal::checkDownloadHeadImageWithHeadImageURL(const std::string& url) {
    // An empty URL has no file name, so pathOfURL would also give "" here.
    if (url.empty()) return nullptr;
    if (auto image = cachedImage(url)) return image;
    const std::string path = pathOfURL(url);
    if (path.empty() || !CFileHelper::isFileExist(path)) return nullptr;
    return readAndCache(url, path);
}

std::shared_ptr<CHeadImageCache>
CHeadImageDownloadQueueInternal::setCacheWithHeadImageURLAndHeadImagePath(const std::string& url,
                                                                          const std::string& path) {
    // A URL already cached answers without reading the given path; otherwise the file at that
    // path, wherever it is, is cached under the URL.
    if (auto image = cachedImage(url)) return image;
    if (path.empty() || !CFileHelper::isFileExist(path)) return nullptr;
    return readAndCache(url, path);
}

std::string CHeadImageDownloadQueueInternal::isHeadImageExist(const std::string& url) const {
    const std::string path = pathOfURL(url);
    // Checks only that the file exists, not that it decodes.
    return !path.empty() && CFileHelper::isFileExist(path) ? path : "";
}

void CHeadImageDownloadQueueInternal::deleteHeadImage(const std::string& url) {
    // Deletes the file shared by every URL with the same file name, but only this URL's memory
    // entry.
    if (const std::string path = pathOfURL(url); !path.empty()) CFileHelper::deleteFileDir(path);
    std::lock_guard lock(_cacheLock);
    _dicImageCache.erase(url);
}

void CHeadImageDownloadQueueInternal::deleteAllHeadImage() {
    if (const std::string folder = localPath(); !folder.empty()) {
        std::vector<std::string> names;
        // Each name collected here is deleted through its full path in the folder.
        CFileHelper::isDirEmptyContainFiles(folder, &names);
        for (const auto& name : names)
            CFileHelper::deleteFileDir(headImageQueuePathIn(folder, name));
    }
    std::lock_guard lock(_cacheLock);
    _dicImageCache.clear();
}

void CHeadImageDownloadQueueInternal::stop() {
    _sdm->cancelAllDownloadTask();
}

void CHeadImageDownloadQueueInternal::clearAll() {
    // Cancels before deleting, so pending tasks are removed before the folder and map are emptied.
    stop();
    deleteAllHeadImage();
}

void CHeadImageDownloadQueueInternal::observerUIApplicationDidReceiveMemoryWarning(
    const Notification&) {
    // Only memory is freed; the files stay, so later lookups read them again.
    std::lock_guard lock(_cacheLock);
    _dicImageCache.clear();
}

void CHeadImageDownloadQueueInternal::simpleDownloadManagerFinishedDownload(
    CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr& tag) {
    // Reports result "1" with the task's URL and file path; the image is not read here, so the
    // next lookup loads it from disk.
    NotificationCenterExtend::postNotification(kResultNotification,
                                               Dictionary{{kResultKey, Value("1")},
                                                          {kURLKey, Value(tag->URL())},
                                                          {kPathKey, Value(tag->filePath())}});
}
