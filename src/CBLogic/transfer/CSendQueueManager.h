#pragma once
// The process-wide offline send queue. Every submission (a form sheet, a data-source upload,
// a comment, feedback) is written into its folder (see CSendItem.h) and handed to the queue,
// which keeps it as a row of table "waitingsend" of the enterprise's common index store and
// delivers the queued submissions one at a time, in list order, whenever the network is
// there; failed ones are retried after the retry interval, and the user may stop, resend,
// delete and move items to the front. Delivered rows stay as history.
//
// Item states (the message's m_nReadstatus, column readstatus):
//   1 waiting  2 sent  3 stopped  4 sending  5 failed  6 refused (server error 20001, or a
//   local fault a retry cannot mend, or failures bounded in number)  7 deleted
//   8 interrupted (by a suspension, or on its way: nothing reached the server)  9 moved to
//   the front  10 terminated
// The column status holds the item's index in the list (9999 once delivered); targettype
// is 1 while pending and 2 once delivered. After every operation each item's status equals
// its index, in memory and in the table.
//
// Durability: addSendItem keeps a copy of the row in the submission's folder (the file
// "row", a keyed archive of the message: title, texts, parties, kind, capture time), syncs
// every file of the folder and the folder itself, then inserts and commits the row
// (synchronous=FULL) before it returns; only a submission it answered YES for is queued.
// The copy goes once the delivery is committed. Placing the item in the list, renumbering
// and telling the delegates continue off the main thread. A row found in state 4 at loading
// (the process ended during an attempt) loads as interrupted, so the retry pass puts it
// first; rows not yet placed (status 9999) are placed as additions are, in the order they
// were captured (sendtime). At loading, the folders of the enterprise's "historyaffair" are
// held against the table: a whole folder without a row (the store was lost or cut to
// nothing) is queued again with the row its copy holds (a folder from before the copy: the
// kind its files show, the time its record holds, else the folder's own), one without a row
// and without a whole record is removed (see sweepFolders); a deletion the process did not
// finish (its folder renamed "<id>.deleted") is finished. A folder queued again is waiting,
// unless its failures written beside it reached kMaxFailures: it was kept for the user and
// is kept again (state 6). Whether the person had stopped it, or the server had refused it,
// went with the row: such a submission is sent again. A store whose pages the engine's
// check refuses, or whose rows do not read whole or lack an id, is damaged: it is set aside
// beside itself ("waitingsend.db.damaged-<UTC time>", never over an earlier one, its journal
// files with it), never deleted, and a fresh store is built and swept as one cut to nothing
// is, so every whole unsent folder is queued again; the load keeps where it went and how
// many were queued again for the person to be told once (takeStoreSetAside). A damaged
// store that cannot be set aside (the rename fails) is left as it is (storeState()
// DamagedNotSetAside). A store the engine cannot read at all (under another key, or not a
// store) is unreadable: it is left as it is, since the key may be what is wrong (Unreadable).
// A store that is not there and cannot be made (the enterprise's folder is missing or cannot
// be written, as when the bundle lacks the templates the folder is made from) is NotMade.
// In these cases nothing is swept against it, the queue does not start and addSendItem
// answers NO (isStoreUnreadable). A submission id
// has one row: adding one that has a row already answers YES and adds nothing. The manager
// is published only once loaded; getSendQueueManager waits for a load in progress. See
// CSendItem.h for what an attempt guarantees.
//
// Failed attempts are retried after the retry interval. An attempt that left nothing at the
// server (not connected, refused, timed out before the record went out whole, offline, the
// session refused: see CSendItem.h) is retried for as long as the item is queued; the others
// (the record went out whole without an answer, an answer or a local fault a retry is not
// likely to change) until kMaxFailures of one kind came in a row, after which the item waits
// in state 6 for the user. A suspended queue starts nothing, whoever wakes its scanning
// loop.
//
// Threads: the list and the items' states change only on the serial "arraylockqueue"; the
// delegate lists live on "uilockqueue", where every notification is delivered (never on
// the main thread by itself, except resume, which tells its delegates on its caller's
// thread). Attempts run on an operation queue limited to one; a scanning loop on a worker
// starts them, waking every second while the list is not empty, or after the retry interval
// when the first item cannot start.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CBackgroundMaintain.h"
#include "CCommonIndex.h"
#include "CDispatchQueueWrapper.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CSendItem.h"
#include "Dispatch.h"
#include "Lock.h"
#include "OperationQueue.h"

class CSendQueueManager;

// Why an item in state 6 waits for the user.
enum class CSendKeptReason {
    Refused,      // the server refused the data (20001), or no reason is on record
    NoAnswer,     // kMaxFailures attempts sent the record whole and no answer came back
    FailedAlike,  // kMaxFailures attempts failed with the same answer or local fault
    CannotSend,   // the submission cannot be sent as it is (a local fault)
};

// SendItemState.
enum : int32_t {
    kSendItemWaiting = 1,
    kSendItemSent = 2,
    kSendItemStopped = 3,
    kSendItemSending = 4,
    kSendItemFailed = 5,
    kSendItemRefused = 6,
    kSendItemDeleted = 7,
    kSendItemInterrupted = 8,
    kSendItemFirst = 9,
    kSendItemTerminated = 10,
};

// The moments at which the crash tests end the process. The hook is empty in the
// application; a test process installs one that kills itself at its chosen moment.
enum class CSendQueuePoint {
    FolderWritten,           // in addSendItem, before the folder is synced and the row written
    RowCommitted,            // the row is committed, addSendItem has not returned
    AttemptStarted,          // the attempt is in state 4, nothing uploaded yet
    AttachmentAcknowledged,  // an attachment is on the server, its archive still in the set
    RecordAccepted,          // the server accepted the record, the row is not delivered yet
    DeliveredCommitted,      // the row is delivered, the record file is still there
    ListLoading,             // loading: the rows are read, the list is not made yet
    SubmissionRetired,       // deleting: the folder is out of the load's reach, the row is there
    StoreSettingAside,       // loading: the damaged store is closed and named, not moved yet
};

// What the load found the store to be.
enum class CSendQueueStoreState {
    Usable,              // whole, or damaged and set aside with a fresh one built
    Unreadable,          // the engine cannot read it (another key, not a store): left as it is
    DamagedNotSetAside,  // damaged, and it could not be moved aside: left as it is
    NotMade,             // not there, and it cannot be made in the enterprise's folder
};

// What the send-queue screens hear. Both calls arrive on "uilockqueue". `state` is the
// item's state when the change was told (the message keeps changing on the queue's threads).
class CSendQueueManagerDelegate {
public:
    virtual ~CSendQueueManagerDelegate() = default;
    virtual void exchangeManagerSendItemStatus(CSendQueueManager& manager,
                                               const std::shared_ptr<CSendItem>& item,
                                               int32_t state) = 0;
    // Every item in state `from` is now in state `to` (always 5 to 1).
    virtual void exchangeManagerAllSendItemStatus(CSendQueueManager& /*manager*/, uint32_t /*from*/,
                                                  uint32_t /*to*/) {}
};

// Told around each of the four user operations, on the worker that runs it.
class CSendQueueProgressViewDelegate {
public:
    virtual ~CSendQueueProgressViewDelegate() = default;
    virtual void sendQueueBeginProgressView(CSendQueueManager& manager,
                                            const std::string& name) = 0;
    virtual void sendQueueEndProgressView() = 0;
};

// A one-shot carrier of an addition.
class CAddSendItem {
public:
    CAddSendItem(std::shared_ptr<CSendQueueManager> manager,
                 std::shared_ptr<CMessageInstanceObj> mi,
                 std::shared_ptr<CSendItemDelegate> uitarget);
    static std::shared_ptr<CAddSendItem> initWhthSendQueueManager(
        std::shared_ptr<CSendQueueManager> manager, std::shared_ptr<CMessageInstanceObj> mi,
        std::shared_ptr<CSendItemDelegate> uitarget);
    // Places the queued item in the list (its row is committed already).
    void addSendItem();

private:
    std::shared_ptr<CSendQueueManager> _sendqueuemanager;
    std::shared_ptr<CMessageInstanceObj> _mi;
    std::shared_ptr<CSendItemDelegate> _uitarget;
};

class CSendQueueManager : public CBackgroundMaintainDelegate,
                          public std::enable_shared_from_this<CSendQueueManager> {
public:
    using ManagerDelegatePtr = std::shared_ptr<CSendQueueManagerDelegate>;
    using ProgressDelegatePtr = std::shared_ptr<CSendQueueProgressViewDelegate>;
    using Complete = std::function<void(bool changed)>;
    using EnumBlock = std::function<void(int32_t index, bool isLast,
                                         const std::shared_ptr<CSendItem>& item, bool* stop)>;
    using DurabilityHook = void (*)(CSendQueuePoint point);

    static constexpr const char* kBackgroundMaintainKey = "CSendQueueManagerBackgroundMaintainKey";
    static constexpr int32_t kOffline = 10001;
    static constexpr int32_t kDeliveredStatus = 9999;
    static constexpr int32_t kHistoryLimit = 100;

    // Opens the store of the context's current enterprise (type 0, shared connection).
    CSendQueueManager();
    ~CSendQueueManager() override;
    CSendQueueManager(const CSendQueueManager&) = delete;
    CSendQueueManager& operator=(const CSendQueueManager&) = delete;

    // --- The process-wide queue ---------------------------------------------------------
    // Once: creates the queue and loads it; nothing while one exists.
    static void initSendQueueManager();
    static std::shared_ptr<CSendQueueManager> getSendQueueManager();
    // Stops the queue (the attempt in flight ends as interrupted) and forgets it.
    static void releaseSendQueueManager();

    // Loads the pending rows and, online, starts.
    void initSendQueueManagerInstance();
    // Stops the scanning loop and the attempt in flight, waits for both to end, and empties
    // the list. The rows stay.
    void releaseSendQueueManagerInstance();

    // --- Adding ---------------------------------------------------------------------------
    // Queues the submission: syncs its folder, commits its row in state 1, then places it
    // in the list off the main thread. YES when it is queued; NO (logged) when the folder
    // cannot be synced or the row not written.
    bool addSendItem(const std::shared_ptr<CMessageInstanceObj>& mi);
    bool addSendItem(const std::shared_ptr<CMessageInstanceObj>& mi,
                     const std::shared_ptr<CSendItemDelegate>& uiTarget);

    // --- Delegates and the list -----------------------------------------------------------
    void addSendQueueManagerDelegate(const ManagerDelegatePtr& delegate);
    void removeSendQueueManagerDelegate(const ManagerDelegatePtr& delegate);
    // Calls the block for each item in list order until it sets its stop flag; the number
    // of items before the walk.
    int32_t enumeSendItem(const EnumBlock& block);

    // --- History (off the main thread) ----------------------------------------------------
    void getFinishSendItemsAsyncComplete(
        std::function<void(const ObjectArray<CMessageInstanceObj>&)> complete);
    void deleteFinishSendItems(const std::vector<std::string>& ids, std::function<void()> complete);
    void deleteAllFinishSendItemsAsyncComplete(std::function<void()> complete);

    // --- Running --------------------------------------------------------------------------
    // 10001 offline; otherwise a retry pass and the scanning loop; 1.
    int32_t sendAllFaildItem();
    int32_t resumeSendQueueManager();
    void suspendSendQueueManager();
    void openScanThread();
    // The retry pass: failed items wait again behind the waiting ones, interrupted ones go
    // first in line; YES when an item changed.
    bool resendAllFailedSendItem();
    void exchangeSendItemStatus(const std::shared_ptr<CSendItem>& item);
    void exchangeAllSendItemStatus(uint32_t from, uint32_t to);
    int modifySendItemStatus(int32_t status, const std::string& condition);
    int modifySendItemStatus(int32_t status, int32_t readStatus, const std::string& condition);

    // --- The user operations --------------------------------------------------------------
    // On a worker: begin, the change on "arraylockqueue", end, then the block (YES only
    // when the item changed).
    void deleteItem(const _GUID& extendid, const ProgressDelegatePtr& delegate, Complete complete);
    void stop(const _GUID& extendid, const ProgressDelegatePtr& delegate, Complete complete);
    void resend(const _GUID& extendid, const ProgressDelegatePtr& delegate, Complete complete);
    void upPriority(const _GUID& extendid, const ProgressDelegatePtr& delegate, Complete complete);

    // The item with that id, when it is being sent, is terminated.
    void terminalSendingItemWithSendItemID(const std::string& extendid);
    // YES while an item is in state 1, 4 or 9.
    bool isNeedBackgroundMaintain() override;

    uint32_t maxSendingCount() const { return _maxSendingCount.load(); }
    void setMaxSendingCount(uint32_t count);
    double resendIntervalTime() const;
    void setResendIntervalTime(double seconds);
    bool isRunning() const { return _bRunning.load(); }
    // YES when the store cannot be used since loading (under another key, not a store,
    // damaged and not set aside, or not made: storeState() tells which): it is left as it is,
    // the queue
    // does not start and no submission is queued into it.
    bool isStoreUnreadable() const { return storeState() != CSendQueueStoreState::Usable; }
    CSendQueueStoreState storeState() const { return _storeState.load(); }
    // A damaged store set aside at loading: the file it went to and how many unsent
    // submissions were queued again from their folders.
    struct StoreSetAside {
        std::string path;
        int32_t requeued = 0;
    };
    // What this load set aside, once: nothing at later calls, or when nothing was set aside.
    std::optional<StoreSetAside> takeStoreSetAside();
    // The name a damaged store at `path` is set aside under at the time `now` (seconds since
    // 1970): "<path>.damaged-<UTC yyyymmdd-hhmmss>", with "-2", "-3", ... added when a file of
    // that name (or one of its journal files) is there already.
    static std::string setAsideName(const std::string& path, double now);
    // The enterprise's submission folders that still hold a record to send (a file of the
    // "ws" set), whatever the store says of them: with an unreadable store, what a clearing
    // of the local data would lose.
    static int32_t countUndeliveredFolders();

    // --- Used by the items ------------------------------------------------------------------
    // The submission's folder.
    static std::string folderOf(const CMessageInstanceObj& mi);
    // Places an item whose row is committed (the second half of an addition).
    void placeNewItem(const std::shared_ptr<CMessageInstanceObj>& mi,
                      const std::shared_ptr<CSendItemDelegate>& uiTarget);
    // Ends an attempt with its result, on "arraylockqueue".
    void finishSendItem(const std::shared_ptr<CSendItem>& item, int32_t result);
    // Marks the item sending, on "arraylockqueue"; NO when it may no longer start (deleted,
    // released or stopped since the scan step picked it).
    bool beginSendItem(const std::shared_ptr<CSendItem>& item);
    // Commits the row as delivered; YES when written.
    bool commitDelivered(const CMessageInstanceObj& mi);
    const std::shared_ptr<CDispatchQueueWrapper>& uilockqueue() const { return _uilockqueue; }

    // Syncs the files of a folder (when asked) and the folder itself to the disk; false when
    // one of them cannot be synced.
    static bool syncFolder(const std::string& folder, bool withFiles);
    // Syncs the pictures and voice records the folder's attachments point to.
    static bool syncAttachments(const std::string& folder);
    // Failed attempts of one kind in a row after which an item is kept for the user (state
    // 6, which a resend or a move to the front starts again) instead of being retried; the
    // attempts whose record went out whole without an answer are one kind
    // (kOutcomeUnknown), so a server that ignores the record's id stores a submission at
    // most this many times between two actions of the user. Attempts that sent nothing are
    // not counted (CSendFailure::NothingSent).
    static constexpr int32_t kMaxFailures = 3;
    static constexpr int32_t kOutcomeUnknown = -1;
    // Why the item, in state 6, waits for the user. May read the submission's folder.
    CSendKeptReason keptReasonOf(const CMessageInstanceObj& mi) const;
    static void setDurabilityHook(DurabilityHook hook);
    static void reachPoint(CSendQueuePoint point);

private:
    using ItemList = std::vector<std::shared_ptr<CSendItem>>;

    // Runs the block on "arraylockqueue" and waits for it.
    void onList(const std::function<void()>& block);
    // The store, one statement at a time.
    template <typename Work>
    auto withStore(Work&& work);
    int32_t indexOf(const CSendItem& item) const;
    std::shared_ptr<CSendItem> findItem(const _GUID& extendid, int32_t* index) const;
    // Writes status (and state) of the items from..to (both included) as their indexes.
    void renumber(size_t from, size_t to, bool withState);
    // The whole list in one transaction.
    void renumberAll();
    void relocate(size_t from, size_t to);
    void insertItem(size_t index, const std::shared_ptr<CSendItem>& item);
    void removeItemAt(size_t index);
    std::shared_ptr<CSendItem> freshItem(const std::shared_ptr<CSendItem>& item);
    void deleteSubmission(const CMessageInstanceObj& mi);
    void userOperation(const char* name, const _GUID& extendid, const ProgressDelegatePtr& delegate,
                       Complete complete,
                       std::function<bool(int32_t index, const std::shared_ptr<CSendItem>&)> body);
    void wakeScanning();
    void stopScanning();
    // The count of failures of this kind in a row, this one included.
    int32_t countFailure(const CMessageInstanceObj& mi, int32_t failure);
    void forgetFailures(const CMessageInstanceObj& mi);
    // Keeps why the item is kept (20001 or CSendItem::kPermanent) for keptReasonOf.
    void noteKept(const CMessageInstanceObj& mi, int32_t result);
    enum class StoreReading { Whole, Damaged, Unreadable };
    // Whether the engine finds the store's pages sound and every row reads with an id
    // (Whole), finds them damaged (Damaged), or cannot read the file (Unreadable: another
    // key, not a store, or an error of the moment).
    StoreReading readStore();
    // Opens the store of _enterprise on _commonindex; false when it cannot be opened.
    bool openStore();
    // Moves the damaged store and its journal files aside and builds a fresh one; the name
    // it went to, or nothing when it could not be moved (the store is then as it was).
    std::optional<std::string> setStoreAside();
    // The context enterprise's "historyaffair" folder; nothing without a user folder.
    static std::optional<std::string> contextHistoryFolder();
    // Folders of the enterprise's "historyaffair" held against the table (at loading); the
    // number of folders queued again.
    int32_t sweepFolders();
    // The row a folder without one is queued again with (waiting, or kept when its failures
    // reached the bound), its status 9999 and its sendtime the submission's capture time;
    // nothing when the folder holds no whole record (`whole` false) or is not named by a
    // submission id.
    static std::shared_ptr<CMessageInstanceObj> rowOfFolder(const std::string& name,
                                                            const std::string& folder,
                                                            const std::vector<std::string>& files,
                                                            bool* whole);
    void scanLoop(uint64_t generation);
    // One scan step; the number of items.
    size_t scanSendItemIndex();
    bool isOffline() const;

    std::shared_ptr<OperationQueue> _queue;
    std::vector<ManagerDelegatePtr> _arSenditemanager;  // on "uilockqueue"
    // The scanning loop: guarded by _scanCondition.
    mutable Condition _scanCondition;
    bool _bRunloop = false;
    bool _scanWake = false;
    uint64_t _scanGeneration = 0;
    bool _scanThread = false;
    double _currentscaninterval = 1.0;
    double _resendIntervalTime = 300.0;
    DispatchGroup _scanEnded;
    std::atomic<bool> _bRunning{false};
    // Set at loading when the store cannot be used; then nothing is queued into it.
    std::atomic<CSendQueueStoreState> _storeState{CSendQueueStoreState::Usable};
    // The enterprise whose store this is.
    int32_t _enterprise = 0;
    std::mutex m_setAsideMutex;
    std::optional<StoreSetAside> m_setAside;  // guarded by m_setAsideMutex
    CCommonIndex _commonindex;
    Lock _storeLock;    // one statement or transaction at a time on the store's connection
    ItemList _arQueue;  // on "arraylockqueue"
    std::shared_ptr<CDispatchQueueWrapper> _arraylockqueue;
    std::shared_ptr<CDispatchQueueWrapper> _uilockqueue;
    std::atomic<uint32_t> _maxSendingCount{1};
    // Why items were kept in this process: extend id text to 20001 or CSendItem::kPermanent.
    mutable std::mutex m_keptMutex;
    std::map<std::string, int32_t> m_keptResults;
};
