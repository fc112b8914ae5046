#pragma once
// The process-wide queue of file downloads. Every unfinished download of the current user is
// one item of an ordered list, mirrored row by row in table "download" of the enterprise's
// common index store (readstatus = state, status = index). The list is four adjacent ranges in
// the order downloading (0), waiting (1, and 6 while suspended), stopped (2), failed (3); every
// move puts an item at the end of its new range and renumbers the items in between, so the
// status column always equals the index. At most two downloads run; a scanning thread starts
// waiting items in list order and wakes every second while it has work (on the clock).
//
// A finished download leaves the list: observers hear 5 then 4, its row becomes messagetype 1
// and readstatus 4, its file loses the temporary extension, and the notification
// "OBSERVER_DOWNLOADMANAGER_DOWNLOADING_FINISH" is posted on the main thread with the row.
//
// Sizes are 64-bit in memory and in the statements (bound as numbers, so the stored format
// stays the same).
//
// Threads: the list, the ranges and every row change made for the list are touched only on the
// list guard (a re-entrant serial queue); observers are called on a background serial queue;
// the operations that take a result callback run off the main thread and call it there.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CBackgroundMaintain.h"
#include "CCommonIndex.h"
#include "CDownloadOperation.h"
#include "CDownloadOperationItem.h"
#include "Dispatch.h"
#include "Lock.h"
#include "OperationQueue.h"
#include "UIDocumentInteractionController.h"

class CDispatchQueueWrapper;
class UIViewController;

struct CDownloadRange {
    uint32_t location = 0;
    uint32_t length = 0;
    friend bool operator==(const CDownloadRange&, const CDownloadRange&) = default;
};

class CDownloadManager : public std::enable_shared_from_this<CDownloadManager>,
                         public UIDocumentInteractionControllerDelegate,
                         public CBackgroundMaintainDelegate {
public:
    using Complete = std::function<void(bool added)>;
    using KeysComplete = std::function<void(const std::vector<std::string>& keys)>;

    static constexpr const char* kFinishNotification =
        "OBSERVER_DOWNLOADMANAGER_DOWNLOADING_FINISH";
    static constexpr int32_t kOffline = 10001;
    // Seconds the scanning thread sleeps while downloads run or wait.
    static constexpr double kScanInterval = 1.0;

    // --- The process-wide manager.
    // Creates it and loads the unfinished rows; nothing when it exists.
    static void initDownloadManager();
    static std::shared_ptr<CDownloadManager> getDownloadManager();
    // Stops it (running and waiting downloads become suspended) and drops it.
    static void releaseDownloadManager();

    // Opens table download of the context's current enterprise. Use create().
    CDownloadManager();
    static std::shared_ptr<CDownloadManager> create();
    ~CDownloadManager() override;

    uint32_t maxDownloadingIndex() const { return _maxDownloadingIndex; }
    void setMaxDownloadingIndex(uint32_t count) { _maxDownloadingIndex = count; }
    // "<enterprise folder>/download": where files arrive.
    std::string defaultStorePath() const;

    // --- Adding.
    void addDownloadTaskWithTaskName(const std::string& name, const std::string& URL,
                                     const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                                     Complete complete);
    void addDownloadTaskWithSourceType(int32_t sourceType, const std::string& name,
                                       const std::string& URL,
                                       const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                                       Complete complete);
    void addDownloadTaskWithOperationDelegate(
        const std::shared_ptr<CDownloadOperationDelegate>& delegate,
        const std::function<void(CMessageInstanceObj&)>& index, Complete complete);
    // Adds the row's URL as a new waiting download, or puts a stopped or failed item of that URL
    // back to the end of waiting (same id, delegates and partial file). NO for a URL that is
    // downloading, waiting or suspended, and for a new URL whose file name is taken by another
    // item (they would share one partial file).
    void addDownloadTaskWithIndex(const std::shared_ptr<CMessageInstanceObj>& mi,
                                  const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                                  Complete complete);

    // --- Observers (held weakly).
    void addDownloadManagerDelegate(const std::shared_ptr<CDownloadManagerDeletage>& delegate);
    void removeDownloadManagerDelegate(const std::shared_ptr<CDownloadManagerDeletage>& delegate);
    void enumDownloadManagerOperationDelegate(
        const std::function<void(size_t, const std::shared_ptr<CDownloadManagerDeletage>&, bool&)>&
            block);
    // Delivers a snapshot of the row to every observer (asynchronously).
    void exchangeDownloadItemStatus(const CMessageInstanceObj& mi);

    // --- Running.
    void openScanThread();
    void initDownloadingIndexs();
    // Running and waiting items become suspended (6) in the waiting range.
    void suspendDownloadManager();
    // 10001 offline; otherwise suspended items wait again and the scan restarts; 1.
    int32_t resumeDownloadManger();
    // The instance side of releaseDownloadManager: stops the scan and every running or
    // waiting item (state 6 in memory and row); the list keeps its order.
    void releaseDownloads();
    // YES while an item is downloading or waiting.
    bool isNeedBackgroundMaintain() override;

    // --- The operations' side.
    // Handles an operation's end on the list guard; ends of operations no longer listed (a
    // stopped one) are ignored. 1.
    int32_t downloadOperationEndType(const std::shared_ptr<CDownloadOperation>& operation,
                                     int32_t endType);
    void downloadOperationEndTypeAsync(const std::shared_ptr<CDownloadOperation>& operation,
                                       int32_t endType);
    void updateDownloadFielSize(const std::string& extendid, int64_t total, int64_t written);
    std::shared_ptr<CDownloadOperation> initDownloadOperationChannel(
        const std::shared_ptr<CMessageInstanceObj>& mi, int64_t total, int64_t written);

    // --- List operations.
    void stopDownloadingIndexsWithURLs(const std::vector<std::string>& URLs,
                                       const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                                       KeysComplete complete);
    void deleteDownloadingIndexWithURLs(const std::vector<std::string>& URLs,
                                        KeysComplete complete);
    void deleteDownloadingIndexWithGUIDs(const std::vector<std::string>& ids,
                                         KeysComplete complete);
    void deleteDownloadingIndexWithCondition(
        const std::vector<std::string>& keys,
        const std::function<bool(const std::string&, const CMessageInstanceObj&)>& compare,
        KeysComplete complete);
    // Removes one item of the list: stops its operation, deletes its partial file, closes the
    // gap in the list and deletes its row. Whether the row was deleted; false, and nothing
    // done, when the item at the index is not the operation. Takes the list guard.
    bool deleteDownloadingIndex(size_t index, const std::shared_ptr<CDownloadOperation>& operation);
    void deleteDownloadFinishedIndexWithGUIDs(const std::vector<std::string>& ids,
                                              KeysComplete complete);
    void deleteDownloadFinishedIndexWithURLs(const std::vector<std::string>& URLs,
                                             KeysComplete complete);
    void redownloadWithURLs(const std::vector<std::string>& URLs,
                            const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                            KeysComplete complete);
    void resumeDownloadStatusWithURLs(const std::vector<std::string>& URLs,
                                      const std::shared_ptr<CDownloadOperationDelegate>& delegate,
                                      KeysComplete complete);
    void removeDownloaingOperationDelegate(
        const std::vector<std::pair<std::string, std::shared_ptr<CDownloadOperationDelegate>>>&
            delegates);
    void removeDownloaingOperationDelegateWithURLs(const std::vector<std::string>& URLs);
    void removeDownloadingAllOperationDelegate();
    void enumDownloadingIndex(
        const std::function<void(size_t, const std::shared_ptr<CDownloadOperation>&, bool&)>&
            block);
    // Rows of table download matching the condition with its bound values; the store's code.
    int getDownloadIndexs(std::optional<ObjectArray<CMessageInstanceObj>>* rows,
                          const std::string& where, const SQLKvList& values = {});
    int getDownloadIndexsMi(int32_t messagetype,
                            std::optional<ObjectArray<CMessageInstanceObj>>* rows);
    void getDownloadFinishedIndexsAsyncComplete(
        std::function<void(int, const ObjectArray<CMessageInstanceObj>&)> complete);
    int isDownloadIndexExist(int32_t messagetype);
    bool openDownloadFinishedFile(const std::string& fileName,
                                  const std::shared_ptr<UIViewController>& viewController);

    // --- Duplicate checks.
    void clearExistSameDownloadingIndexWithURLs(const std::vector<std::string>& URLs,
                                                KeysComplete complete);
    void clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& ids,
                                                 KeysComplete complete);
    void clearExistSameDownloadFinishedFilesWithGUIDs(const std::vector<std::string>& ids,
                                                      KeysComplete complete);
    void clearExistSameDownloadFinishedFilesWithURLs(const std::vector<std::string>& URLs,
                                                     KeysComplete complete);
    std::optional<std::vector<std::string>> isExistSameDownloadingTasks(
        const std::vector<std::string>& URLs);
    std::optional<std::vector<std::string>> isExistSameDownloadFinishedFilesWithFileName(
        const std::string& fileName);

    // --- For the services layer (CTransferServices): the same on the process-wide manager;
    // without one the blocks hear false.
    static void sharedClearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& ids,
                                                              std::function<void(bool)> complete);
    static void sharedClearExistSameDownloadFinishedFilesWithGUIDs(
        const std::vector<std::string>& ids, std::function<void(bool)> complete);

    // --- Inspection (tests, screens).
    CDownloadRange downloadingRange();
    CDownloadRange waitingRange();
    CDownloadRange stopRange();
    CDownloadRange failedRange();
    bool isRunning() const { return _bRunning.load(); }

    // UIDocumentInteractionControllerDelegate.
    UIViewController* documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController& controller) override;
    void documentInteractionControllerDidEndPreview(UIDocumentInteractionController&) override;
    void documentInteractionControllerDidDismissOpenInMenu(
        UIDocumentInteractionController&) override;

private:
    // The index table, and the file name a URL's path ends in (without query or fragment).
    static constexpr const char* kTable = "download";
    static std::string urlFileName(const std::string& url);

    static int group(int32_t state);
    // List guard.
    size_t groupEnd(int g) const;
    void recomputeRanges();
    // Moves the item at `from` (or inserts `op` when from is empty) to the end of the range
    // of `state`, sets the state and renumbers what moved; the new index.
    size_t place(const std::shared_ptr<CDownloadOperation>& op, int32_t state,
                 std::optional<size_t> from);
    void renumber(size_t from, size_t to);
    void removeAt(size_t index);
    std::optional<size_t> indexOfURL(const std::string& url) const;
    std::optional<size_t> indexOf(const CDownloadOperation* op) const;
    std::shared_ptr<CDownloadOperation> freshOperation(
        const std::shared_ptr<CDownloadOperation>& old, bool keepDelegates);
    void notify(const std::shared_ptr<CDownloadOperationItem>& item);
    void writeState(const CDownloadOperation& op, int32_t state, bool withStatus);
    void stopAll(int32_t state, bool replace);
    void stopScanThread();
    void scanLoop();
    void scanOnce(bool& busy, size_t& count);
    // Reads one text column of the statement's rows.
    std::vector<std::string> selectTexts(const std::string& sql, const SQLKvList& values);
    void deleteFinishedFiles(const std::vector<std::string>& URLs);

    std::shared_ptr<OperationQueue> _queue;
    std::vector<std::weak_ptr<CDownloadManagerDeletage>> _arOperationDelegate;
    Condition _scanCondition;
    bool _bScanloop = false;       // under _scanCondition
    bool m_scanRequested = false;  // under _scanCondition
    // The scanning thread: a serial queue running the scan loop while it is open, so that the
    // clock sees it working or waiting like any other queue.
    std::shared_ptr<DispatchQueue> _scanThread;
    bool m_scanRunning = false;  // under _scanCondition: a loop is queued or running
    std::atomic<bool> _bRunning{false};
    CDownloadRange _downloadingRange, _waitingRange, _stopRange, _failedRange;
    std::atomic<uint32_t> _maxDownloadingIndex{2};
    std::shared_ptr<CCommonIndex> _commonindex;
    std::vector<std::shared_ptr<CDownloadOperation>> _arDlingindex;
    std::shared_ptr<CDispatchQueueWrapper> _dlingIndexQueue;
    std::shared_ptr<CDispatchQueueWrapper> _operationDelegateQueue;
    std::mutex m_previewMutex;
    std::shared_ptr<UIDocumentInteractionController> m_preview;
    std::weak_ptr<UIViewController> m_previewParent;
};
