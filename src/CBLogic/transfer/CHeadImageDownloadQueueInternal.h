#pragma once
// One named queue of head images (other people's portraits): the images live in a folder of
// the queue's own, each under its URL's file name; up to 20 decoded images stay in memory.
// A missing image is fetched when asked for, and the result notification (kResultNotification)
// tells when one arrived: its user information holds the result "1", the URL and the path.
//
// The memory cache is emptied whole when it is full and on a memory warning. It is locked on
// every thread, the main thread included; images are read from disk outside the lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "CHeadImageCache.h"
#include "CSimpleDownloadManager.h"
#include "NotificationCenter.h"

class CHeadImageDownloadQueueInternal
    : public CSimpleDownloadManagerDelegate,
      public std::enable_shared_from_this<CHeadImageDownloadQueueInternal> {
public:
    static constexpr size_t kCacheLimit = 20;
    static constexpr const char* kResultNotification =
        "HeadImageDownloadQueueHeadImageDownloadResultNotification";
    static constexpr const char* kResultKey =
        "HeadImageDownloadQueueHeadImageDownloadResultResultKey";
    static constexpr const char* kURLKey = "HeadImageDownloadQueueHeadImageDownloadResultURLKey";
    static constexpr const char* kPathKey = "HeadImageDownloadQueueHeadImageDownloadResultPathKey";

    // A queue without a folder, observing memory warnings on the main thread.
    static std::shared_ptr<CHeadImageDownloadQueueInternal> init();
    ~CHeadImageDownloadQueueInternal() override;

    const std::shared_ptr<CSimpleDownloadManager>& sdm() const { return _sdm; }
    // The queue's folder; without one the queue has no images and fetches nothing.
    std::string localPath() const;
    void setLocalPath(std::string localPath);

    // The image of the URL from memory or disk; when it is on neither, starts its download
    // (once, however often asked) and answers null.
    std::shared_ptr<CHeadImageCache> checkOrStartDownloadHeadImageWhenAddHeadImageURL(
        const std::string& url);
    // The image from memory or disk, or null; never downloads.
    std::shared_ptr<CHeadImageCache> checkDownloadHeadImageWithHeadImageURL(const std::string& url);
    // The URL's cached image, else the image read from the path (then cached).
    std::shared_ptr<CHeadImageCache> setCacheWithHeadImageURLAndHeadImagePath(
        const std::string& url, const std::string& path);
    // The path of the URL's image file when it exists, else "".
    std::string isHeadImageExist(const std::string& url) const;
    void deleteHeadImage(const std::string& url);
    // Deletes every file of the folder (".DS_Store" aside) and empties the cache.
    void deleteAllHeadImage();
    // Cancels every download.
    void stop();
    void clearAll();
    // Empties the memory cache.
    void observerUIApplicationDidReceiveMemoryWarning(const Notification& notification);

    // CSimpleDownloadManagerDelegate: posts the result notification.
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                               const CSimpleDownloadTaskTagPtr& tag) override;

private:
    // "<folder>/<the URL's file name>", or "" when there is no folder or no file name.
    std::string pathOfURL(const std::string& url) const;
    std::shared_ptr<CHeadImageCache> cachedImage(const std::string& url) const;
    // Reads the file and caches the image under the URL (emptying a full cache first); keeps
    // an image another thread cached meanwhile. Null, and nothing cached, for an unreadable file.
    std::shared_ptr<CHeadImageCache> readAndCache(const std::string& url, const std::string& path);

    std::shared_ptr<CSimpleDownloadManager> _sdm;
    mutable std::mutex m_localPathMutex;
    std::string _localPath;
    std::map<std::string, std::shared_ptr<CHeadImageCache>> _dicImageCache;
    mutable std::mutex _cacheLock;
    // Makes "is it being fetched, else fetch it" one step.
    std::mutex m_downloadStartMutex;
    std::shared_ptr<NotificationToken> m_memoryWarningToken;
};
