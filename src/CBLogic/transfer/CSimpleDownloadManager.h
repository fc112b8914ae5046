#pragma once
// The owner of simple downloads: each user of the light download path (an image control, the
// image preview, the current user's head image) has its own manager, gives it a delegate and
// adds tasks. At most two tasks run at a time, each on a thread of the manager's queue pool
// that blocks while its downloader transfers. Delegate calls come off the main thread, on the
// downloader's delegate queue; the delegate is not retained.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CSimpleDownloadHelper.h"
#include "NSError.h"
#include "Value.h"

class CSimpleDownloadManager;

// What the manager's delegate is told about a task; a new tag for every call.
class CSimpleDownloadTaskTag {
public:
    static std::shared_ptr<CSimpleDownloadTaskTag> taskTagWithURL(std::string url,
                                                                  std::string filePath,
                                                                  Value attachment);
    const std::string& URL() const { return _URL; }
    const std::string& filePath() const { return _filePath; }
    const Value& attachment() const { return _attachment; }

private:
    std::string _URL;
    std::string _filePath;
    Value _attachment;
};

using CSimpleDownloadTaskTagPtr = std::shared_ptr<CSimpleDownloadTaskTag>;

class CSimpleDownloadManagerDelegate {
public:
    virtual ~CSimpleDownloadManagerDelegate() = default;
    virtual void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager& manager,
                                                       const CSimpleDownloadTaskTagPtr& tag) = 0;
    virtual void simpleDownloadManagerWillStartDownload(CSimpleDownloadManager&,
                                                        const CSimpleDownloadTaskTagPtr&) {}
    virtual void simpleDownloadManagerTagError(CSimpleDownloadManager&,
                                               const CSimpleDownloadTaskTagPtr&,
                                               const std::shared_ptr<NSError>&) {}
    virtual void simpleDownloadManagerDidStartDownload(CSimpleDownloadManager&,
                                                       const CSimpleDownloadTaskTagPtr&) {}
    virtual void simpleDownloadManagerCancelRequest(CSimpleDownloadManager&,
                                                    const CSimpleDownloadTaskTagPtr&) {}
    virtual void simpleDownloadManagerTagFileTotalSize(CSimpleDownloadManager&,
                                                       const CSimpleDownloadTaskTagPtr&, int64_t) {}
    virtual void simpleDownloadManagerTagFileTotalSizeFileWrittenSize(
        CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr&, int64_t, int64_t) {}
    // The URL to fetch instead; nullopt when the delegate does not rewrite URLs.
    virtual std::optional<std::string> simpleDownloadManagerNeedEncryptURL(CSimpleDownloadManager&,
                                                                           const std::string&) {
        return std::nullopt;
    }
};

class CSimpleDownloadManager : public CDataOperationManager, public CSimpleDownloadHelperDelegate {
public:
    using EncryptURLBlock = std::function<std::string(const std::string&)>;

    CSimpleDownloadManager() = default;
    ~CSimpleDownloadManager() override;

    void initDownloadQueue(std::weak_ptr<CSimpleDownloadManagerDelegate> delegate);
    std::shared_ptr<CSimpleDownloadManagerDelegate> downloadDelegate() const;

    // Queues the download of the URL into the file; dropped when the manager takes no work.
    void addDownloadTask(const std::string& url, const std::string& path, Value attachment);
    // Ends every queued and running task; the delegate hears nothing more of them. The manager
    // takes tasks again afterwards.
    void cancelAllDownloadTask();
    void releaseDownloadQueue();
    // Terminating the manager cancels its tasks (as cancelAllDownloadTask) and leaves it
    // taking tasks again; YES. The base's terminateRequest(bool) stays reachable.
    using CDataOperationManager::terminateRequest;
    using CDataOperationManager::terminateRequestAsyncComplete;
    bool terminateRequest();
    // terminateRequest off the main thread, then the callback with its result.
    void terminateRequestAsyncComplete(std::function<void(bool)> complete);
    void terminateRequestAsyncComplete() { terminateRequestAsyncComplete({}); }
    // Whether a queued or running task has exactly this URL.
    bool isContainDownloadURL(const std::string& url);

    // The process-wide URL rewriting, used when the delegate does not rewrite; empty removes it.
    static void operateNeedEncryptURLBlock(EncryptURLBlock block);

    // "<the user's enterprise folder>/SimpleDownload".
    static std::string currentSimpleDownloadManagerStorePath();
    void addDownloadTaskInDefaultPathWithAttachment(const std::string& url, Value attachment);
    void downloadFileWithStorePath(const std::string& fileServerPath, const std::string& path,
                                   Value attachment);
    void downloadThumbImageFileWithStorePath(const std::string& fileServerPath,
                                             const std::string& path, Value attachment);
    bool isContainDownloadFile(const std::string& fileServerPath);
    bool isContainDownloadThumbImageFile(const std::string& fileServerPath);

    // CSimpleDownloadHelperDelegate.
    void simpleDownloadHelperWillStartConnect(CSimpleDownloadHelper& helper) override;
    void simpleDownloadHelperDidStartConnect(CSimpleDownloadHelper& helper) override;
    void simpleDownloadHelperFinishLoading(CSimpleDownloadHelper& helper) override;
    void simpleDownloadHelperError(CSimpleDownloadHelper& helper,
                                   const std::shared_ptr<NSError>& error) override;
    void simpleDownloadHelperCancelRequest(CSimpleDownloadHelper& helper) override;
    void simpleDownloadHelperFileTotalSize(CSimpleDownloadHelper& helper, int64_t total) override;
    void simpleDownloadHelperFileTotalSizeFileWrittenSize(CSimpleDownloadHelper& helper,
                                                          int64_t total, int64_t written) override;
    std::string simpleDownloadHelperNeedEncryptURL(CSimpleDownloadHelper& helper,
                                                   const std::string& url) override;

private:
    std::shared_ptr<CSimpleDownloadManager> self();
    void forget(const CSimpleDownloadHelper& helper);
    // Calls the delegate with a fresh tag of the downloader's task.
    void tell(CSimpleDownloadHelper& helper,
              const std::function<void(CSimpleDownloadManagerDelegate&, CSimpleDownloadManager&,
                                       const CSimpleDownloadTaskTagPtr&)>& call);

    mutable std::mutex m_tasksMutex;
    std::weak_ptr<CSimpleDownloadManagerDelegate> _delegate;
    // The downloaders queued or running.
    std::vector<std::shared_ptr<CSimpleDownloadHelper>> m_tasks;
};
