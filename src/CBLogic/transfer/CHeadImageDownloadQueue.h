#pragma once
// The process-wide registry of named head-image queues. Every queue operation exists twice: for
// a queue named by a key (made and registered on first use) and for the default queue,
// "HeadImageDownQueueDefaultQueue".
#include <memory>
#include <string>

#include "CHeadImageDownloadQueueInternal.h"

class CHeadImageDownloadQueue {
public:
    static constexpr const char* kDefaultQueue = "HeadImageDownQueueDefaultQueue";

    // Makes the registry with its default queue, unless it exists.
    static void initHeadImageDownloadQueue();
    // Stops every queue's downloads and drops the registry.
    static void releaseHeadImageDownloadQueue();
    static std::shared_ptr<CHeadImageDownloadQueueInternal> getInternalForKey(
        const std::string& key);

    // Creates the folder when it does not exist (not its parents) and makes it the queue's.
    static void setLocalStorePathForKey(const std::string& path, const std::string& key);
    static std::shared_ptr<CHeadImageCache> checkOrStartDownloadHeadImageWhenAddHeadImageURLForKey(
        const std::string& url, const std::string& key);
    static std::string isHeadImageExistForKey(const std::string& url, const std::string& key);
    static std::shared_ptr<CHeadImageCache> setCacheWithHeadImageURLAndHeadImagePathForKey(
        const std::string& url, const std::string& path, const std::string& key);
    static std::shared_ptr<CHeadImageCache> checkDownloadHeadImageWithHeadImageURLForKey(
        const std::string& url, const std::string& key);
    static void deleteHeadImageForKey(const std::string& url, const std::string& key);
    static void deleteAllHeadImageForKey(const std::string& key);
    static void clearAllForKey(const std::string& key);

    static void setLocalStorePath(const std::string& path);
    static std::shared_ptr<CHeadImageCache> checkOrStartDownloadHeadImageWhenAddHeadImageURL(
        const std::string& url);
    static std::string isHeadImageExist(const std::string& url);
    static std::shared_ptr<CHeadImageCache> setCacheWithHeadImageURLAndHeadImagePath(
        const std::string& url, const std::string& path);
    static std::shared_ptr<CHeadImageCache> checkDownloadHeadImageWithHeadImageURL(
        const std::string& url);
    static void deleteHeadImage(const std::string& url);
    static void deleteAllHeadImage();
    static void clearAll();

    // deleteAllHeadImage, and clearAll, on every queue.
    static void deleteAllQueueHeadImageCache();
    static void clearAllQueueAll();
};
