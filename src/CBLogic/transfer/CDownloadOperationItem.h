#pragma once
// The read-only snapshot of a download that observers and progress delegates receive, the
// download states, and the delegate interfaces of the download manager.

#include <cstdint>
#include <memory>
#include <string>

class CDownloadManager;
class CDownloadOperation;
class CMessageInstanceObj;

// The state of a download (column readstatus of its row, the item's operation type).
enum DownloadItemState : uint32_t {
    kDownloadItemDownloading = 0,
    kDownloadItemWaiting = 1,
    kDownloadItemStopped = 2,
    kDownloadItemFailed = 3,
    kDownloadItemFinished = 4,
    kDownloadItemFinishReported = 5,
    kDownloadItemSuspended = 6,
    kDownloadItemDeleted = 7,
};

class CDownloadOperationItem {
public:
    CDownloadOperationItem(std::string title, std::string extendID, std::string URL,
                           uint32_t operationType, int32_t sourceType, int64_t totalSize,
                           int64_t writtenSize)
        : _title(std::move(title)),
          _extendID(std::move(extendID)),
          _URL(std::move(URL)),
          _operationType(operationType),
          _sourceType(sourceType),
          _totalSize(totalSize),
          _writtenSize(writtenSize) {}
    static std::shared_ptr<CDownloadOperationItem> downloadOperationItemWithTitle(
        std::string title, std::string extendID, std::string URL, uint32_t operationType,
        int32_t sourceType, int64_t totalSize, int64_t writtenSize) {
        return std::make_shared<CDownloadOperationItem>(std::move(title), std::move(extendID),
                                                        std::move(URL), operationType, sourceType,
                                                        totalSize, writtenSize);
    }
    // From a row: title, id, contents, readstatus, targettype and the given sizes.
    static std::shared_ptr<CDownloadOperationItem> itemWithRow(const CMessageInstanceObj& mi,
                                                               int64_t totalSize,
                                                               int64_t writtenSize);

    const std::string& title() const { return _title; }
    const std::string& extendID() const { return _extendID; }
    const std::string& URL() const { return _URL; }
    uint32_t operationType() const { return _operationType; }
    int32_t sourceType() const { return _sourceType; }
    int64_t totalSize() const { return _totalSize; }
    int64_t writtenSize() const { return _writtenSize; }

private:
    std::string _title;
    std::string _extendID;
    std::string _URL;
    uint32_t _operationType;
    int32_t _sourceType;
    int64_t _totalSize;
    int64_t _writtenSize;
};

// An observer of the manager: told of every state change of an item, on the manager's
// observer queue (a background serial queue).
class CDownloadManagerDeletage {
public:
    virtual ~CDownloadManagerDeletage() = default;
    virtual void exchangeManager(CDownloadManager& manager,
                                 const std::shared_ptr<CDownloadOperationItem>& item) = 0;
};

// A watcher of one download's progress (screens and controls).
class CDownloadOperationDelegate {
public:
    virtual ~CDownloadOperationDelegate() = default;
    virtual void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& /*item*/) {}
};
