#include "CSendQueueManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "CContext.h"
#include "CDataSourceMessageInputObj.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "CWorkflowMessageObj.h"
#include "CWriteLog.h"
#include "Clock.h"
#include "DateFormat.h"
#include "FileManager.h"
#include "KeyedArchive.h"
#include "Text.h"

namespace {

constexpr int32_t kPending = 1;
constexpr int32_t kDelivered = 2;

void logQueue(const std::string& text) {
    CWriteLog::sharedWriteLog("send queue: " + text);
}

bool inStates(int32_t state, std::initializer_list<int32_t> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// Where an addition goes in the list: behind everything waiting or sending, in front of the
// trailing stopped, failed and refused items.
template <typename List>
size_t additionIndex(const List& list) {
    size_t position = list.size();
    while (position > 0 && inStates(list[position - 1]->mi()->nReadstatus(),
                                    {kSendItemStopped, kSendItemFailed, kSendItemRefused}))
        --position;
    return position;
}

bool syncPath(const std::string& path, bool directory) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

std::atomic<CSendQueueManager::DurabilityHook> g_durabilityHook{nullptr};

std::mutex g_sharedMutex;
std::condition_variable g_loaded;
bool g_loading = false;
std::thread::id g_queueLoadingThread;
std::shared_ptr<CSendQueueManager> g_shared;

constexpr const char* kFailuresFile = "failures";
// The queue's copy of a pending submission's row, in its folder.
constexpr const char* kRowCopyFile = "row";
// A deleted submission's folder, renamed so that no load queues it again.
constexpr const char* kDeletedSuffix = ".deleted";
// The store's file and the engine's journal files beside it.
constexpr const char* kStoreFileSuffixes[] = {"", "-journal", "-wal", "-shm"};
// The engine's code of a damaged database image.
constexpr int kSQLiteCorrupt = 11;

bool isAttachmentExtension(const std::string& ext) {
    return ext == "wsimage" || ext == "wsradio";
}

bool isQueueFile(const std::string& name) {
    const std::string ext = text::pathExtension(name);
    return ext.size() >= 2 && text::asciiLowercase(ext.substr(0, 2)) == "ws";
}

// The media an attachment archive points to, synced; false when it exists and cannot be.
bool syncAttachmentContents(const std::string& archive) {
    auto upload = KeyedUnarchiver::unarchiveObjectWithFile(archive).objectAs<CUploadFileObj>();
    if (!upload || !upload->szFullpath()) return true;  // the attempt judges it
    const std::string& media = *upload->szFullpath();
    if (!FileManager::isFile(media)) return true;
    if (!syncPath(media, false)) return false;
    const size_t slash = media.rfind('/');
    return slash == std::string::npos || syncPath(slash == 0 ? "/" : media.substr(0, slash), true);
}

}  // namespace

// --- CAddSendItem -----------------------------------------------------------------------------

CAddSendItem::CAddSendItem(std::shared_ptr<CSendQueueManager> manager,
                           std::shared_ptr<CMessageInstanceObj> mi,
                           std::shared_ptr<CSendItemDelegate> uitarget)
    : _sendqueuemanager(std::move(manager)), _mi(std::move(mi)), _uitarget(std::move(uitarget)) {}

std::shared_ptr<CAddSendItem> CAddSendItem::initWhthSendQueueManager(
    std::shared_ptr<CSendQueueManager> manager, std::shared_ptr<CMessageInstanceObj> mi,
    std::shared_ptr<CSendItemDelegate> uitarget) {
    return std::make_shared<CAddSendItem>(std::move(manager), std::move(mi), std::move(uitarget));
}

void CAddSendItem::addSendItem() {
    _sendqueuemanager->placeNewItem(_mi, _uitarget);
}

// --- Life -------------------------------------------------------------------------------------

CSendQueueManager::CSendQueueManager()
    : _queue(std::make_shared<OperationQueue>()),
      _arraylockqueue(CDispatchQueueWrapper::DispatchQueueWrapperWithName("arraylockqueue")),
      _uilockqueue(CDispatchQueueWrapper::DispatchQueueWrapperWithName("uilockqueue")) {
    _queue->setName("sendqueue");
    _queue->setMaxConcurrentOperationCount(static_cast<int>(_maxSendingCount.load()));
    auto context = CContext::GetContext();
    _enterprise = context ? context->m_nEnterprisenumber() : 0;
    openStore();
}

bool CSendQueueManager::openStore() {
    CCommonIndex::CreateCommonIndexTable(_enterprise, CCommonIndex::kWaitingSend);
    if (_commonindex.OpenCommonIndexTable(_enterprise, CCommonIndex::kWaitingSend,
                                          kSQLiteOpenShared) != kSQLiteOK) {
        logQueue("cannot open the store of enterprise " + std::to_string(_enterprise));
        return false;
    }
    // A queued submission must survive a power loss once addSendItem has answered.
    _commonindex.m_sql().immediateExecSQL("pragma synchronous=FULL");
    return true;
}

CSendQueueManager::~CSendQueueManager() {
    stopScanning();
}

void CSendQueueManager::initSendQueueManager() {
    std::shared_ptr<CSendQueueManager> manager;
    {
        std::unique_lock lock(g_sharedMutex);
        g_loaded.wait(lock, [] { return !g_loading; });
        if (g_shared) return;
        g_loading = true;
        g_queueLoadingThread = std::this_thread::get_id();
    }
    // Published only once loaded: an addition made during the load would otherwise be
    // overwritten by the loaded list, or listed twice.
    manager = std::make_shared<CSendQueueManager>();
    manager->initSendQueueManagerInstance();
    {
        std::lock_guard lock(g_sharedMutex);
        g_shared = manager;
        g_loading = false;
    }
    g_loaded.notify_all();
}

std::shared_ptr<CSendQueueManager> CSendQueueManager::getSendQueueManager() {
    std::unique_lock lock(g_sharedMutex);
    // A caller that comes during the load gets the loaded manager.
    if (g_queueLoadingThread != std::this_thread::get_id())
        g_loaded.wait(lock, [] { return !g_loading; });
    return g_shared;
}

void CSendQueueManager::releaseSendQueueManager() {
    std::shared_ptr<CSendQueueManager> manager;
    {
        std::unique_lock lock(g_sharedMutex);
        g_loaded.wait(lock, [] { return !g_loading; });
        manager = std::exchange(g_shared, nullptr);
    }
    if (manager) manager->releaseSendQueueManagerInstance();
}

bool CSendQueueManager::isOffline() const {
    auto context = CContext::GetContext();
    return !context || context->m_bIsoffline();
}

void CSendQueueManager::onList(const std::function<void()>& block) {
    _arraylockqueue->dispatchThreadSync(block);
}

template <typename Work>
auto CSendQueueManager::withStore(Work&& work) {
    LockGuard guard(_storeLock);
    return work(_commonindex);
}

// --- Loading ----------------------------------------------------------------------------------

CSendQueueManager::StoreReading CSendQueueManager::readStore() {
    // The engine's primary code: damage it reports (11) is told from a file it cannot read
    // as a store at all (26: another key, or not a store) and from errors of the moment.
    auto reading = [](int code) {
        return (code & 0xFF) == kSQLiteCorrupt ? StoreReading::Damaged : StoreReading::Unreadable;
    };
    return withStore([&](CCommonIndex& store) {
        // The engine's own check of the pages first: a damaged page can read as rows that
        // are not there, or lose rows that are, depending on what lies beyond it.
        {
            auto hold = store.m_sql().holdConnection();
            CSQLiteHelper check(store.m_sql().m_sqlhandle());
            const int prepared = check.prepareExecSQL("pragma quick_check");
            if (prepared != kSQLiteOK) {
                logQueue("the store's check cannot start (" + std::to_string(prepared) + ")");
                return reading(prepared);
            }
            int code = kSQLiteOK;
            std::vector<std::string> verdict;
            while (check.selectRowContinue(code)) verdict.push_back(check.getFieldNSString(0));
            check.finalizeStatement();
            if (code != kSQLiteDone) {
                logQueue("the store's check stopped (" + std::to_string(code) + ")");
                return reading(code);
            }
            if (verdict != std::vector<std::string>{"ok"}) {
                logQueue("the store's check answered " +
                         (verdict.empty() ? std::string("nothing") : verdict.front()));
                return StoreReading::Damaged;
            }
        }
        // Then every row: each must read, and each must carry the id its folder is named by.
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        const int read = store.GetIndexsOnTable(CCommonIndex::kWaitingSend, &rows, "", {});
        if (read != kSQLiteOK) {
            logQueue("cannot read the rows (" + std::to_string(read) + ")");
            return reading(read);
        }
        for (const auto& row : rows.value_or(ObjectArray<CMessageInstanceObj>{})) {
            if (row->szExtendid().value_or("").empty()) {
                logQueue("a row without an id");
                return StoreReading::Damaged;
            }
        }
        return StoreReading::Whole;
    });
}

std::string CSendQueueManager::setAsideName(const std::string& path, double now) {
    const auto seconds = static_cast<time_t>(now);
    struct tm parts {};
    char stamp[32] = "unknown";
    if (gmtime_r(&seconds, &parts)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    const std::string base = path + ".damaged-" + stamp;
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = false;
        for (const char* suffix : kStoreFileSuffixes)
            taken = taken || FileManager::fileExists(name + suffix);
        if (!taken) return name;
    }
}

std::optional<std::string> CSendQueueManager::setStoreAside() {
    const std::string path = CCommonIndex::Path(_enterprise, CCommonIndex::kWaitingSend);
    if (path.empty()) return std::nullopt;
    return withStore([&](CCommonIndex& store) -> std::optional<std::string> {
        store.m_sql().closeTable();
        const std::string target = setAsideName(path, Clock::now());
        reachPoint(CSendQueuePoint::StoreSettingAside);
        // The store first: a journal left behind beside no store is dropped by the engine
        // when the fresh store is made, never played into it. The journal files go with the
        // store they belong to, for its repair.
        if (!FileManager::moveItem(path, target)) {
            logQueue("cannot set the damaged store aside; left as it is");
            openStore();
            return std::nullopt;
        }
        for (const char* suffix : kStoreFileSuffixes) {
            if (*suffix == '\0' || !FileManager::fileExists(path + suffix)) continue;
            if (!FileManager::moveItem(path + suffix, target + suffix))
                logQueue(std::string("cannot set the store's ") + suffix + " aside");
        }
        syncFolder(path.substr(0, path.rfind('/')), false);
        logQueue("the damaged store was set aside as " + target);
        openStore();
        return target;
    });
}

std::optional<CSendQueueManager::StoreSetAside> CSendQueueManager::takeStoreSetAside() {
    std::lock_guard lock(m_setAsideMutex);
    return std::exchange(m_setAside, std::nullopt);
}

void CSendQueueManager::initSendQueueManagerInstance() {
    // A damaged store is set aside and a fresh one built; the sweep below then queues every
    // whole unsent folder again, as for a store cut to nothing. A store that cannot be read
    // at all (under another key, not a store), or a damaged one that cannot be moved aside,
    // is left as it is: no folder is swept against it, the queue does not start, and no
    // submission is answered as queued into it. So is a store that could not be made: it is
    // not taken for one under another key.
    const std::string path = CCommonIndex::Path(_enterprise, CCommonIndex::kWaitingSend);
    if (path.empty() || !FileManager::fileExists(path)) {
        _storeState = CSendQueueStoreState::NotMade;
        logQueue("the store cannot be made" + (path.empty() ? std::string() : " at " + path) +
                 "; not started, folders kept as they are");
        return;
    }
    std::optional<std::string> setAside;
    StoreReading reading = readStore();
    if (reading == StoreReading::Damaged) {
        setAside = setStoreAside();
        if (!setAside) {
            _storeState = CSendQueueStoreState::DamagedNotSetAside;
            logQueue(
                "the damaged store cannot be set aside; not started, left and folders "
                "kept as they are");
            return;
        }
        reading = readStore();
    }
    if (reading != StoreReading::Whole) {
        _storeState = CSendQueueStoreState::Unreadable;
        logQueue("the store cannot be read; not started, left and folders kept as they are");
        return;
    }
    const int32_t requeued = sweepFolders();
    if (setAside) {
        std::lock_guard lock(m_setAsideMutex);
        m_setAside = StoreSetAside{*setAside, requeued};
    }
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    const int read = withStore([&](CCommonIndex& store) {
        return store.GetIndexsOnTable(CCommonIndex::kWaitingSend, &rows, "where targettype=?",
                                      {CSQLKv("targettype", Value(kPending), kSQLKvInt)});
    });
    if (read != kSQLiteOK) {
        // The rows stay stored for the next load; the queue does not run on a part of them.
        logQueue("cannot read the queued rows (" + std::to_string(read) + "); not started");
        return;
    }
    reachPoint(CSendQueuePoint::ListLoading);
    auto self = shared_from_this();
    onList([&] {
        ItemList list, unplaced;
        for (const auto& mi : rows.value_or(ObjectArray<CMessageInstanceObj>{})) {
            // The process ended during this item's attempt.
            if (mi->nReadstatus() == kSendItemSending) mi->setNReadstatus(kSendItemInterrupted);
            auto item = CSendItem::initWhthSendQueueManager(self, mi);
            (mi->nStatus() == kDeliveredStatus ? unplaced : list).push_back(item);
        }
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return a->mi()->nStatus() < b->mi()->nStatus();
        });
        // Rows at 9999 were never placed: an addition cut off before its item was placed, or
        // a folder queued again by the sweep. They are placed as additions are, in the order
        // they were captured; one kept for the user goes to the end, where it holds back no
        // waiting item.
        auto captured = [](const std::shared_ptr<CSendItem>& item) {
            return item->mi()->sendtime().value_or(Date{}).seconds;
        };
        std::stable_sort(unplaced.begin(), unplaced.end(),
                         [&](const auto& a, const auto& b) { return captured(a) < captured(b); });
        for (const auto& item : unplaced) {
            if (item->mi()->nReadstatus() == kSendItemRefused) {
                list.push_back(item);
                continue;
            }
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(additionIndex(list)), item);
        }
        _arQueue = std::move(list);
        bool numbered = true;
        for (size_t i = 0; i < _arQueue.size(); ++i)
            numbered = numbered && _arQueue[i]->mi()->nStatus() == static_cast<int32_t>(i);
        if (!numbered) renumberAll();
    });
    if (isOffline()) return;
    _bRunning = true;
    bool empty = true;
    onList([&] { empty = _arQueue.empty(); });
    if (!empty) {
        resendAllFailedSendItem();
        openScanThread();
    }
}

void CSendQueueManager::releaseSendQueueManagerInstance() {
    suspendSendQueueManager();
    _queue->waitUntilAllOperationsAreFinished();
    _scanEnded.wait();
    onList([&] { _arQueue.clear(); });
}

// --- Adding -----------------------------------------------------------------------------------

std::string CSendQueueManager::folderOf(const CMessageInstanceObj& mi) {
    auto context = CContext::GetContext();
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    return userpath + "/ent/" + std::to_string(mi.nEnterprisenumber()) + "/historyaffair/" +
           mi.szExtendid().value_or("");
}

bool CSendQueueManager::syncFolder(const std::string& folder, bool withFiles) {
    if (withFiles) {
        std::vector<std::string> files;
        CFileHelper::isDirEmptyFiles(folder, &files);
        for (const auto& name : files) {
            const std::string path = folder + "/" + name;
            if (FileManager::isFile(path) && !syncPath(path, false)) return false;
        }
    }
    return syncPath(folder, true);
}

bool CSendQueueManager::syncAttachments(const std::string& folder) {
    std::vector<std::string> files;
    CFileHelper::isDirEmptyFiles(folder, &files);
    for (const auto& name : files)
        if (isAttachmentExtension(text::pathExtension(name)) &&
            !syncAttachmentContents(folder + "/" + name))
            return false;
    return true;
}

bool CSendQueueManager::addSendItem(const std::shared_ptr<CMessageInstanceObj>& mi) {
    return addSendItem(mi, nullptr);
}

bool CSendQueueManager::addSendItem(const std::shared_ptr<CMessageInstanceObj>& mi,
                                    const std::shared_ptr<CSendItemDelegate>& uiTarget) {
    if (!mi || mi->szExtendid().value_or("").empty()) {
        logQueue("a submission without an id is not queued");
        return false;
    }
    // It would never be sent: the caller tells the person it was not queued.
    if (isStoreUnreadable()) {
        logQueue("the store cannot be used; " + *mi->szExtendid() + " not queued");
        return false;
    }
    // A folder queued again at loading (its row was lost) has its row already, pending or,
    // once delivered, as history: the submission is not queued a second time.
    std::optional<ObjectArray<CMessageInstanceObj>> existing;
    const int read = withStore([&](CCommonIndex& store) {
        return store.GetIndexsOnTable(CCommonIndex::kWaitingSend, &existing, "where id=?",
                                      {CSQLKv("id", Value(*mi->szExtendid()), kSQLKvText)});
    });
    if (read != kSQLiteOK) {
        logQueue("cannot look up " + *mi->szExtendid() + " (" + std::to_string(read) +
                 "); not queued");
        return false;
    }
    if (existing && !existing->empty()) {
        logQueue(*mi->szExtendid() + " is queued already");
        return true;
    }
    reachPoint(CSendQueuePoint::FolderWritten);
    const std::string folder = folderOf(*mi);
    // The row's copy, for a store that is lost or set aside to be rebuilt with this row.
    if (!KeyedArchiver::archiveRootObject(Value(mi), folder + "/" + kRowCopyFile)) {
        logQueue("cannot keep the row of " + *mi->szExtendid() + " in its folder; not queued");
        return false;
    }
    // The folder's entry in "historyaffair" must be as durable as the files in it, and so
    // must the pictures and voice records its attachments point to.
    if (!syncFolder(folder, true) || !syncAttachments(folder) ||
        !syncFolder(folder.substr(0, folder.rfind('/')), false)) {
        logQueue("cannot sync the folder of " + *mi->szExtendid() + "; not queued");
        return false;
    }
    mi->setNReadstatus(kSendItemWaiting);
    mi->setNStatus(kDeliveredStatus);
    mi->setNTargettype(kPending);
    const int rc = withStore([&](CCommonIndex& store) {
        return store.AddIndexOnTable(CCommonIndex::kWaitingSend, *mi);
    });
    if (rc != kSQLiteDone) {
        logQueue("cannot write the row of " + *mi->szExtendid() + " (" + std::to_string(rc) +
                 "); not queued");
        return false;
    }
    reachPoint(CSendQueuePoint::RowCommitted);
    auto adding = CAddSendItem::initWhthSendQueueManager(shared_from_this(), mi, uiTarget);
    dispatchOffMainThread([adding] { adding->addSendItem(); });
    return true;
}

void CSendQueueManager::placeNewItem(const std::shared_ptr<CMessageInstanceObj>& mi,
                                     const std::shared_ptr<CSendItemDelegate>& uiTarget) {
    auto self = shared_from_this();
    auto item = CSendItem::initWhthSendQueueManager(self, mi);
    if (uiTarget) item->addSendItemDelegate(uiTarget);
    onList([&] {
        const size_t position = additionIndex(_arQueue);
        _arQueue.insert(_arQueue.begin() + static_cast<std::ptrdiff_t>(position), item);
        renumber(position, _arQueue.size() - 1, false);
        exchangeSendItemStatus(item);
    });
    // A suspended queue starts again only when it is resumed.
    if (!isOffline() && _bRunning) openScanThread();
}

// --- Delegates and the list -------------------------------------------------------------------

void CSendQueueManager::addSendQueueManagerDelegate(const ManagerDelegatePtr& delegate) {
    if (!delegate) return;
    _uilockqueue->dispatchThreadSync([&] {
        if (std::find(_arSenditemanager.begin(), _arSenditemanager.end(), delegate) ==
            _arSenditemanager.end())
            _arSenditemanager.push_back(delegate);
    });
}

void CSendQueueManager::removeSendQueueManagerDelegate(const ManagerDelegatePtr& delegate) {
    _uilockqueue->dispatchThreadSync([&] { std::erase(_arSenditemanager, delegate); });
}

int32_t CSendQueueManager::enumeSendItem(const EnumBlock& block) {
    int32_t count = 0;
    onList([&] {
        count = static_cast<int32_t>(_arQueue.size());
        bool stop = false;
        for (size_t i = 0; i < _arQueue.size() && !stop; ++i)
            block(static_cast<int32_t>(i), i + 1 == _arQueue.size(), _arQueue[i], &stop);
    });
    return count;
}

void CSendQueueManager::exchangeSendItemStatus(const std::shared_ptr<CSendItem>& item) {
    const int32_t state = item->mi()->nReadstatus();
    auto self = shared_from_this();
    _uilockqueue->dispatchThreadAsync([self, item, state] {
        for (const auto& delegate : self->_arSenditemanager)
            delegate->exchangeManagerSendItemStatus(*self, item, state);
    });
}

void CSendQueueManager::exchangeAllSendItemStatus(uint32_t from, uint32_t to) {
    auto self = shared_from_this();
    _uilockqueue->dispatchThreadAsync([self, from, to] {
        for (const auto& delegate : self->_arSenditemanager)
            delegate->exchangeManagerAllSendItemStatus(*self, from, to);
    });
}

// --- History ----------------------------------------------------------------------------------

void CSendQueueManager::getFinishSendItemsAsyncComplete(
    std::function<void(const ObjectArray<CMessageInstanceObj>&)> complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, complete = std::move(complete)] {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        self->withStore([&](CCommonIndex& store) {
            return store.GetIndexsOnTable(
                CCommonIndex::kWaitingSend, &rows,
                "where targettype=? order by sendtime desc limit " + std::to_string(kHistoryLimit),
                {CSQLKv("targettype", Value(kDelivered), kSQLKvInt)});
        });
        if (complete) complete(rows.value_or(ObjectArray<CMessageInstanceObj>{}));
    });
}

void CSendQueueManager::deleteFinishSendItems(const std::vector<std::string>& ids,
                                              std::function<void()> complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, ids, complete = std::move(complete)] {
        for (const auto& id : ids)
            self->withStore([&](CCommonIndex& store) {
                return store.DeleteIndexOnTable(CCommonIndex::kWaitingSend, "id=?",
                                                CCommonIndex::idValue(id));
            });
        if (complete) complete();
    });
}

void CSendQueueManager::deleteAllFinishSendItemsAsyncComplete(std::function<void()> complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, complete = std::move(complete)] {
        self->withStore([&](CCommonIndex& store) {
            return store.DeleteIndexOnTable(CCommonIndex::kWaitingSend, "targettype=?",
                                            {CSQLKv("targettype", Value(kDelivered), kSQLKvInt)});
        });
        if (complete) complete();
    });
}

// --- Rows -------------------------------------------------------------------------------------

int CSendQueueManager::modifySendItemStatus(int32_t status, const std::string& condition) {
    return withStore([&](CCommonIndex& store) {
        return store.ModifyIndexOnTable("update waitingsend set status=? where id=?",
                                        {CSQLKv("status", Value(status), kSQLKvInt),
                                         CSQLKv("id", Value(condition), kSQLKvText)});
    });
}

int CSendQueueManager::modifySendItemStatus(int32_t status, int32_t readStatus,
                                            const std::string& condition) {
    return withStore([&](CCommonIndex& store) {
        return store.ModifyIndexOnTable("update waitingsend set status=?,readstatus=? where id=?",
                                        {CSQLKv("status", Value(status), kSQLKvInt),
                                         CSQLKv("readstatus", Value(readStatus), kSQLKvInt),
                                         CSQLKv("id", Value(condition), kSQLKvText)});
    });
}

bool CSendQueueManager::commitDelivered(const CMessageInstanceObj& mi) {
    const int rc = withStore([&](CCommonIndex& store) {
        return store.ModifyIndexOnTable(
            "update waitingsend set replytime=?,readstatus=?,status=?,targettype=? where id=?",
            {CSQLKv("replytime", Value(Clock::now()), kSQLKvDouble),
             CSQLKv("readstatus", Value(static_cast<int32_t>(kSendItemSent)), kSQLKvInt),
             CSQLKv("status", Value(kDeliveredStatus), kSQLKvInt),
             CSQLKv("targettype", Value(kDelivered), kSQLKvInt),
             CSQLKv("id", Value(mi.szExtendid().value_or("")), kSQLKvText)});
    });
    return rc == kSQLiteDone;
}

void CSendQueueManager::renumber(size_t from, size_t to, bool withState) {
    to = std::min(to, _arQueue.size() - 1);
    if (_arQueue.empty() || from > to) return;
    // One transaction: a commit per row would sync the file once for every later item.
    LockGuard guard(_storeLock);
    _commonindex.m_sql().exec([&] {
        for (size_t i = from; i <= to; ++i) {
            auto& mi = *_arQueue[i]->mi();
            mi.setNStatus(static_cast<int32_t>(i));
            SQLKvList values{CSQLKv("status", Value(mi.nStatus()), kSQLKvInt)};
            if (withState)
                values.push_back(CSQLKv("readstatus", Value(mi.nReadstatus()), kSQLKvInt));
            values.push_back(CSQLKv("id", Value(mi.szExtendid().value_or("")), kSQLKvText));
            _commonindex.ModifyIndexOnTable(
                withState ? "update waitingsend set status=?,readstatus=? where id=?"
                          : "update waitingsend set status=? where id=?",
                values);
        }
        return 1;
    });
}

void CSendQueueManager::renumberAll() {
    if (!_arQueue.empty()) renumber(0, _arQueue.size() - 1, true);
}

int32_t CSendQueueManager::indexOf(const CSendItem& item) const {
    for (size_t i = 0; i < _arQueue.size(); ++i)
        if (_arQueue[i].get() == &item) return static_cast<int32_t>(i);
    return -1;
}

std::shared_ptr<CSendItem> CSendQueueManager::findItem(const _GUID& extendid,
                                                       int32_t* index) const {
    for (size_t i = 0; i < _arQueue.size(); ++i) {
        if (CGUID::compareGUID(_arQueue[i]->mi()->extendid(), extendid) == 0) {
            *index = static_cast<int32_t>(i);
            return _arQueue[i];
        }
    }
    return nullptr;
}

void CSendQueueManager::relocate(size_t from, size_t to) {
    auto item = _arQueue[from];
    _arQueue.erase(_arQueue.begin() + static_cast<std::ptrdiff_t>(from));
    _arQueue.insert(_arQueue.begin() + static_cast<std::ptrdiff_t>(to), item);
    renumber(std::min(from, to), std::max(from, to), true);
}

std::shared_ptr<CSendItem> CSendQueueManager::freshItem(const std::shared_ptr<CSendItem>& item) {
    return CSendItem::initWhthSendQueueManager(shared_from_this(), item->mi());
}

// The folder goes out of the load's reach before the row goes: renamed to "<id>.deleted"
// (one rename, synced), which the sweep finishes removing, row and folder. Were the row
// deleted first, a process ending before the folder went would leave a folder without a
// row but with a whole record, which the next load queues again.
void CSendQueueManager::deleteSubmission(const CMessageInstanceObj& mi) {
    const std::string id = mi.szExtendid().value_or("");
    const bool named = !id.empty() && id.find('/') == std::string::npos && id != "." && id != "..";
    const std::string folder = folderOf(mi);
    const std::string deleted = folder + kDeletedSuffix;
    bool retired = !named || !FileManager::isDirectory(folder);
    if (!retired) {
        if (FileManager::fileExists(deleted)) CFileHelper::deleteFileDir(deleted);
        retired = FileManager::moveItem(folder, deleted);
        if (retired) {
            const size_t slash = folder.rfind('/');
            syncPath(folder.substr(0, slash), true);
        } else {
            // Not renamed: its "ws" files go first, so that no record is left to queue.
            logQueue("cannot rename " + folder + "; removing its files in place");
            std::vector<std::string> files;
            CFileHelper::isDirEmptyFiles(folder, &files);
            for (const auto& file : files)
                if (isQueueFile(file)) FileManager::removeItem(folder + "/" + file);
            syncFolder(folder, false);
        }
    }
    reachPoint(CSendQueuePoint::SubmissionRetired);
    withStore([&](CCommonIndex& store) {
        return store.DeleteIndexOnTable(CCommonIndex::kWaitingSend, "id=?",
                                        CCommonIndex::idValue(id));
    });
    if (named) CFileHelper::deleteFileDir(FileManager::isDirectory(deleted) ? deleted : folder);
}

// --- Failures in a row -------------------------------------------------------------------------

// The failures of one kind in a row are kept beside the submission's files ("failures":
// the kind and the count), so that a restart does not start the count again.
int32_t CSendQueueManager::countFailure(const CMessageInstanceObj& mi, int32_t failure) {
    const std::string path = folderOf(mi) + "/" + kFailuresFile;
    int32_t kind = 0, count = 0;
    {
        std::ifstream in(path);
        if (!(in >> kind >> count) || kind != failure || count < 0) count = 0;
    }
    ++count;
    const std::string text = std::to_string(failure) + " " + std::to_string(count) + "\n";
    if (!FileManager::writeFile(Data(text.begin(), text.end()), path, true))
        logQueue("cannot write " + path);
    return count;
}

void CSendQueueManager::forgetFailures(const CMessageInstanceObj& mi) {
    FileManager::removeItem(folderOf(mi) + "/" + kFailuresFile);
    std::lock_guard lock(m_keptMutex);
    m_keptResults.erase(mi.szExtendid().value_or(""));
}

void CSendQueueManager::noteKept(const CMessageInstanceObj& mi, int32_t result) {
    std::lock_guard lock(m_keptMutex);
    m_keptResults[mi.szExtendid().value_or("")] = result;
}

CSendKeptReason CSendQueueManager::keptReasonOf(const CMessageInstanceObj& mi) const {
    int32_t kind = 0, count = 0;
    {
        std::lock_guard lock(m_keptMutex);
        auto it = m_keptResults.find(mi.szExtendid().value_or(""));
        if (it != m_keptResults.end()) kind = it->second;
    }
    if (kind == 0) {
        // Kept before this process: a bound reached has its kind written beside the files.
        std::ifstream in(folderOf(mi) + "/" + kFailuresFile);
        if (!(in >> kind >> count)) return CSendKeptReason::Refused;
    }
    switch (kind) {
        case kOutcomeUnknown:
            return CSendKeptReason::NoAnswer;
        case GatewayResultCode::kServerError:
            return CSendKeptReason::Refused;
        case CSendItem::kPermanent:
            return CSendKeptReason::CannotSend;
        default:
            return CSendKeptReason::FailedAlike;
    }
}

// --- Folders without rows ------------------------------------------------------------------------

namespace {

// The creation time the form producers put into each entry of a data-source record, as text
// in the device's time zone.
constexpr const char* kCreateTimeCode = "QZCREATETIME";
constexpr const char* kCreateTimePattern = "yyyy-MM-dd HH:mm:ss";

// A folder's own time: the earliest the file system knows of it. That is when it was made,
// where the file system keeps that, since its entries change only later (an attempt that
// delivered part of it, a failure counted beside it); a folder copied back from elsewhere is
// made anew but may keep its earlier modification time, which is then the earlier.
double folderTime(const std::string& folder) {
    const auto seconds = [](const statx_timestamp& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    struct statx st {};
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_BTIME | STATX_MTIME, &st) != 0)
        return FileManager::modificationDate(folder).value_or(Date{}).seconds;
    double earliest = (st.stx_mask & STATX_MTIME) ? seconds(st.stx_mtime) : 0;
    if ((st.stx_mask & STATX_BTIME) &&
        (!(st.stx_mask & STATX_MTIME) || seconds(st.stx_btime) < earliest))
        earliest = seconds(st.stx_btime);
    return earliest;
}

// The earliest creation time the record's entries carry.
std::optional<double> recordCreationTime(const CDataSourceMessageInputObj& record) {
    std::optional<double> earliest;
    for (const auto& entry : record.arBackupfield().value_or(ObjectArray<CDictionaryObj>{})) {
        if (!entry || !entry->arBackupfield()) continue;
        for (const auto& cell : *entry->arBackupfield()) {
            if (!cell || cell->szItemcode() != kCreateTimeCode) continue;
            const auto date = parseDate(cell->szItemname().value_or(""), kCreateTimePattern);
            if (date && (!earliest || date->seconds < *earliest)) earliest = date->seconds;
        }
    }
    return earliest;
}

}  // namespace

std::shared_ptr<CMessageInstanceObj> CSendQueueManager::rowOfFolder(
    const std::string& name, const std::string& folder, const std::vector<std::string>& files,
    bool* whole) {
    int32_t type = -1;
    bool attachments = false, preview = false;
    std::optional<double> recorded;
    for (const auto& file : files) {
        const std::string ext = text::pathExtension(file);
        const std::string path = folder + "/" + file;
        if (ext == "wsdskv") {
            auto record = KeyedUnarchiver::unarchiveObjectWithFile(path)
                              .objectAs<CDataSourceMessageInputObj>();
            if (!record) continue;
            type = type < 0 ? 2 : type;
            if (const auto time = recordCreationTime(*record);
                time && (!recorded || *time < *recorded))
                recorded = time;
        } else if (ext == "wsaffairkv") {
            auto workflow =
                KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CWorkflowMessageObj>();
            if (!workflow) continue;
            type = 1;
            if (workflow->currentTime()) recorded = workflow->currentTime()->seconds;
        } else if (isAttachmentExtension(ext)) {
            attachments = true;
        } else if (ext == "dskv") {
            preview = true;
        }
    }
    *whole = type >= 0;
    if (!*whole) return nullptr;
    const _GUID guid = CGUID::GUIDBytesWithGUIDString(name);
    if (guid == _GUID{} || name.size() != 36) return nullptr;
    auto mi = std::make_shared<CMessageInstanceObj>();
    auto copy = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + kRowCopyFile)
                    .objectAs<CMessageInstanceObj>();
    if (copy && copy->extendid() == guid) {
        // The row as the producer gave it.
        mi->setNMessagetype(copy->nMessagetype());
        mi->setNSender(copy->nSender());
        mi->setNReceiver(copy->nReceiver());
        mi->setSendtime(copy->sendtime());
        mi->setSzTitle(copy->szTitle());
        mi->setSzContent(copy->szContent());
    } else {
        // Queued before the queue kept a copy: the kind the files show; a sheet (with its
        // preview copy or its pictures) has its attachments' names patched.
        mi->setNMessagetype(type == 2 && (attachments || preview) ? 0 : type);
    }
    // The capture time orders the submissions queued again, as it did when they were added.
    if (!mi->sendtime()) mi->setSendtime(Date{recorded.value_or(folderTime(folder))});
    mi->setExtendid(guid);
    mi->setSzExtendid(name);
    auto context = CContext::GetContext();
    mi->setNEnterprisenumber(context ? context->m_nEnterprisenumber() : 0);
    mi->setReplytime(Date{Clock::now()});
    // Failures of one kind that reached the bound kept it for the user: it waits for them
    // again, rather than going out by itself (its record may have reached the server).
    int32_t kind = 0, count = 0;
    std::ifstream failures(folder + "/" + kFailuresFile);
    const bool kept = (failures >> kind >> count) && count >= kMaxFailures;
    mi->setNReadstatus(kept ? kSendItemRefused : kSendItemWaiting);
    mi->setNStatus(kDeliveredStatus);
    mi->setNTargettype(kPending);
    return mi;
}

// At loading, every folder of the enterprise's "historyaffair" is held against the table:
//   a folder with a delivered row keeps no file in the "ws" set (one a failed removal left
//   after the delivered commit is taken out now), nor the row's copy;
//   a folder without a row but with a record that reads whole is queued again (the row
//   was lost with the store), the folders in the order their submissions were captured;
//   one without either was never reported queued (the process ended while it was written)
//   and is removed, unless it holds only files outside the "ws" set (a delivered
//   submission whose history row the user deleted keeps its preview).
int32_t CSendQueueManager::sweepFolders() {
    const auto historyFolder = contextHistoryFolder();
    if (!historyFolder) return 0;
    const std::string& history = *historyFolder;
    auto names = FileManager::contentsOfDirectory(history);
    if (!names || names->empty()) return 0;
    int32_t requeuedFolders = 0;
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    const int read = withStore([&](CCommonIndex& store) {
        return store.GetIndexsOnTable(CCommonIndex::kWaitingSend, &rows, "", {});
    });
    // Without every row, a folder whose row was not read would pass for one without a row.
    if (read != kSQLiteOK) {
        logQueue("cannot read the rows (" + std::to_string(read) + "); folders left as they are");
        return 0;
    }
    std::map<std::string, int32_t> targets;
    for (const auto& row : rows.value_or(ObjectArray<CMessageInstanceObj>{}))
        targets[row->szExtendid().value_or("")] = row->nTargettype();
    struct Unrowed {
        std::string name;
        std::shared_ptr<CMessageInstanceObj> row;  // the row it is queued again with
        bool whole = false;                        // it holds a record that reads whole
        bool preview = false;                      // it holds only files outside the "ws" set
        double captured = 0;
        double made = 0;
    };
    std::vector<Unrowed> unrowed;
    for (const auto& name : *names) {
        const std::string folder = history + "/" + name;
        if (!FileManager::isDirectory(folder)) continue;
        if (text::hasSuffix(name, kDeletedSuffix)) {
            // A deletion the process did not finish: its row (if still there) and its folder.
            const std::string id = name.substr(0, name.size() - std::string(kDeletedSuffix).size());
            if (targets.count(id) != 0) {
                logQueue(id + " was being deleted; finishing");
                withStore([&](CCommonIndex& store) {
                    return store.DeleteIndexOnTable(CCommonIndex::kWaitingSend, "id=?",
                                                    CCommonIndex::idValue(id));
                });
            }
            CFileHelper::deleteFileDir(folder);
            continue;
        }
        std::vector<std::string> files;
        CFileHelper::isDirEmptyFiles(folder, &files);
        std::vector<std::string> queued;
        for (const auto& file : files)
            if (isQueueFile(file)) queued.push_back(file);
        auto row = targets.find(name);
        if (row != targets.end()) {
            if (row->second == kDelivered) {
                bool changed = FileManager::removeItem(folder + "/" + kRowCopyFile);
                if (!queued.empty()) {
                    logQueue(name + " was delivered; taking its files out of the queue");
                    for (const auto& file : queued) {
                        const std::string path = folder + "/" + file;
                        if (!FileManager::removeItem(path))
                            FileManager::moveItem(path, path + ".sent");
                    }
                    changed = true;
                }
                if (changed) syncFolder(folder, false);
            }
            continue;
        }
        Unrowed entry;
        entry.name = name;
        entry.row = rowOfFolder(name, folder, files, &entry.whole);
        entry.preview =
            queued.empty() && std::any_of(files.begin(), files.end(),
                                          [](const auto& f) { return f != kRowCopyFile; });
        entry.made = folderTime(folder);
        entry.captured = entry.row ? entry.row->sendtime().value_or(Date{}).seconds : entry.made;
        unrowed.push_back(std::move(entry));
    }
    // The directory lists its folders in an order of its own.
    std::sort(unrowed.begin(), unrowed.end(), [](const Unrowed& a, const Unrowed& b) {
        return std::tie(a.captured, a.made, a.name) < std::tie(b.captured, b.made, b.name);
    });
    for (const auto& entry : unrowed) {
        if (entry.row) {
            const int rc = withStore([&](CCommonIndex& store) {
                return store.AddIndexOnTable(CCommonIndex::kWaitingSend, *entry.row);
            });
            if (rc == kSQLiteDone) {
                logQueue(
                    entry.name + " had no row; queued again" +
                    (entry.row->nReadstatus() == kSendItemRefused ? ", kept for the user" : ""));
                ++requeuedFolders;
                continue;
            }
        }
        // A whole record that cannot be queued is left alone.
        if (entry.whole || entry.preview) continue;
        logQueue(entry.name + " was never queued; removing its folder");
        CFileHelper::deleteFileDir(history + "/" + entry.name);
    }
    syncFolder(history, false);
    return requeuedFolders;
}

std::optional<std::string> CSendQueueManager::contextHistoryFolder() {
    auto context = CContext::GetContext();
    if (!context || context->m_szUserpath().empty()) return std::nullopt;
    return context->m_szUserpath() + "/ent/" + std::to_string(context->m_nEnterprisenumber()) +
           "/historyaffair";
}

int32_t CSendQueueManager::countUndeliveredFolders() {
    const auto historyFolder = contextHistoryFolder();
    if (!historyFolder) return 0;
    const std::string& history = *historyFolder;
    auto names = FileManager::contentsOfDirectory(history);
    int32_t count = 0;
    for (const auto& name : names.value_or(std::vector<std::string>{})) {
        const std::string folder = history + "/" + name;
        if (text::hasSuffix(name, kDeletedSuffix) || !FileManager::isDirectory(folder)) continue;
        std::vector<std::string> files;
        CFileHelper::isDirEmptyFiles(folder, &files);
        if (std::any_of(files.begin(), files.end(), isQueueFile)) ++count;
    }
    return count;
}

// --- Attempts ---------------------------------------------------------------------------------

bool CSendQueueManager::beginSendItem(const std::shared_ptr<CSendItem>& item) {
    bool started = false;
    onList([&] {
        const int32_t index = indexOf(*item);
        if (index < 0) return;  // deleted or released since the scan step picked it
        const int32_t state = item->mi()->nReadstatus();
        if (state != kSendItemWaiting && state != kSendItemFirst) {
            // Stopped since it was picked: it stays, on an operation that has not run yet.
            auto fresh = freshItem(item);
            item->handDelegatesTo(fresh);
            _arQueue[static_cast<size_t>(index)] = fresh;
            return;
        }
        item->mi()->setNReadstatus(kSendItemSending);
        exchangeSendItemStatus(item);
        started = true;
    });
    return started;
}

void CSendQueueManager::finishSendItem(const std::shared_ptr<CSendItem>& item, int32_t result) {
    onList([&] {
        auto& mi = *item->mi();
        const std::string id = mi.szExtendid().value_or("");
        const int32_t index = indexOf(*item);
        if (index < 0) return;  // released meanwhile
        const auto position = static_cast<size_t>(index);
        int32_t outcome = result;
        const bool failed =
            outcome != GatewayResultCode::kSuccess && outcome != GatewayResultCode::kServerError &&
            outcome != CSendItem::kPermanent && !item->isSuspended() && !item->forceTerminal();
        // Nothing reached the server, so nothing can be stored twice: the attempt was cut
        // short on its way, as by a suspension. The item waits in its place (state 8) and the
        // next retry pass, after the interval or at a resume, puts it first in line; so it is
        // retried for as long as it is queued, and the failures counted so far stay as they
        // are.
        const bool notSent = failed && item->failureKind() == CSendFailure::NothingSent;
        if (notSent) {
            logQueue(id + ": not sent (" + std::to_string(item->failure()) +
                     "); waits for the next retry pass");
        } else if (failed) {
            // Attempts whose record went out whole without an answer count as one kind,
            // whatever the call's result: each may have left a copy at the server.
            const int32_t kind = item->outcomeUnknown() ? kOutcomeUnknown : item->failure();
            if (countFailure(mi, kind) >= kMaxFailures) {
                logQueue(id + ": " + std::to_string(kMaxFailures) + " attempts failed alike (" +
                         std::to_string(kind) + "); kept for the user");
                outcome = CSendItem::kPermanent;
            }
        }
        if (outcome == GatewayResultCode::kSuccess) forgetFailures(mi);
        if (outcome == GatewayResultCode::kServerError || outcome == CSendItem::kPermanent) {
            if (result == CSendItem::kPermanent)
                logQueue(id + " cannot be sent as it is; kept for the user");
            // Why it is kept, for the screens (a bound reached has its kind written).
            if (result == GatewayResultCode::kServerError || result == CSendItem::kPermanent)
                noteKept(mi, result);
            mi.setNReadstatus(kSendItemRefused);
            removeItemAt(position);
            _arQueue.push_back(freshItem(item));
            renumber(position, _arQueue.size() - 1, true);
        } else if (outcome == GatewayResultCode::kSuccess) {
            mi.setNReadstatus(kSendItemSent);
            removeItemAt(position);
            // The row's copy goes once the row says delivered: a store lost before would
            // otherwise be rebuilt without this row's title and time.
            if (item->deliveredCommitted() || commitDelivered(mi))
                FileManager::removeItem(folderOf(mi) + "/" + kRowCopyFile);
            mi.setNStatus(kDeliveredStatus);
            mi.setNTargettype(kDelivered);
            item->sendItemSuccessCategoryOpeateion(id);
            renumber(position, _arQueue.size() - 1, false);
        } else if (item->isSuspended()) {
            mi.setNReadstatus(kSendItemInterrupted);
            auto fresh = freshItem(item);
            item->handDelegatesTo(fresh);
            fresh->takeProgressFrom(*item);
            item->clearSuspended();
            _arQueue[position] = fresh;
            modifySendItemStatus(mi.nStatus(), mi.nReadstatus(), id);
        } else if (item->forceTerminal()) {
            mi.setNReadstatus(kSendItemTerminated);
            removeItemAt(position);
            deleteSubmission(mi);
            renumber(position, _arQueue.size() - 1, false);
        } else {
            // Behind every waiting, sending, stopped and failed item, in front of the
            // trailing refused and interrupted ones. An attempt that left nothing at the
            // server goes there too, waiting (interrupted) for the next retry pass: left in
            // front, one item that keeps failing (a file the file server never answers for)
            // would hold back every submission queued behind it.
            mi.setNReadstatus(notSent ? kSendItemInterrupted : kSendItemFailed);
            size_t j = 0;
            for (size_t k = _arQueue.size(); k-- > 1;) {
                if (k != position && inStates(_arQueue[k]->mi()->nReadstatus(),
                                              {kSendItemSending, kSendItemFirst, kSendItemWaiting,
                                               kSendItemStopped, kSendItemFailed})) {
                    j = k;
                    break;
                }
            }
            auto fresh = freshItem(item);
            _arQueue.insert(_arQueue.begin() + static_cast<std::ptrdiff_t>(j + 1), fresh);
            removeItemAt(j + 1 <= position ? position + 1 : position);
            renumber(0, _arQueue.size() - 1, true);
        }
        exchangeSendItemStatus(item);
        item->removeAllSendItemDelegate();
    });
    if (CBackgroundMaintain::sharedIsBackgrounsService(kBackgroundMaintainKey) &&
        !isNeedBackgroundMaintain())
        CBackgroundMaintain::sharedBackgroundTaskIsFinished(kBackgroundMaintainKey);
}

void CSendQueueManager::removeItemAt(size_t index) {
    _arQueue.erase(_arQueue.begin() + static_cast<std::ptrdiff_t>(index));
}

void CSendQueueManager::insertItem(size_t index, const std::shared_ptr<CSendItem>& item) {
    _arQueue.insert(_arQueue.begin() + static_cast<std::ptrdiff_t>(index), item);
}

// --- The retry pass ---------------------------------------------------------------------------

bool CSendQueueManager::resendAllFailedSendItem() {
    bool changed = false;
    onList([&] {
        if (_arQueue.empty()) return;
        size_t first = 0;
        for (size_t i = 0; i < _arQueue.size(); ++i) {
            auto& mi = *_arQueue[i]->mi();
            switch (mi.nReadstatus()) {
                case kSendItemInterrupted:
                case kSendItemFailed: {
                    // Interrupted items (suspended while sending, or not sent) and failed
                    // ones join the items waiting at the front, in their order.
                    mi.setNReadstatus(mi.nReadstatus() == kSendItemInterrupted ? kSendItemFirst
                                                                               : kSendItemWaiting);
                    auto item = _arQueue[i];
                    removeItemAt(i);
                    insertItem(first, item);
                    ++first;
                    changed = true;
                    break;
                }
                case kSendItemWaiting:
                case kSendItemFirst:
                    ++first;
                    break;
                default:
                    break;
            }
        }
        if (changed) renumberAll();
    });
    return changed;
}

int32_t CSendQueueManager::sendAllFaildItem() {
    if (isOffline()) return kOffline;
    if (resendAllFailedSendItem()) exchangeAllSendItemStatus(kSendItemFailed, kSendItemWaiting);
    openScanThread();
    return 1;
}

// --- Scanning ---------------------------------------------------------------------------------

void CSendQueueManager::openScanThread() {
    uint64_t generation = 0;
    {
        LockGuard guard(_scanCondition);
        _currentscaninterval = 1.0;
        if (_scanThread && _bRunloop) {
            _scanWake = true;
            _scanCondition.signal();
            return;
        }
        _bRunloop = true;
        _scanThread = true;
        generation = ++_scanGeneration;
    }
    auto self = shared_from_this();
    _scanEnded.async(DispatchQueue::global(), [self, generation] { self->scanLoop(generation); });
}

void CSendQueueManager::wakeScanning() {
    LockGuard guard(_scanCondition);
    if (_currentscaninterval != 1.0) {
        _currentscaninterval = 1.0;
        _scanWake = true;
        _scanCondition.signal();
    }
}

void CSendQueueManager::stopScanning() {
    LockGuard guard(_scanCondition);
    _bRunloop = false;
    _scanThread = false;
    _scanWake = true;
    _scanCondition.broadcast();
}

void CSendQueueManager::scanLoop(uint64_t generation) {
    auto current = [&] { return _bRunloop && generation == _scanGeneration; };
    for (;;) {
        {
            LockGuard guard(_scanCondition);
            if (!current()) break;
        }
        size_t count = 0;
        onList([&] { count = scanSendItemIndex(); });
        LockGuard guard(_scanCondition);
        if (!current()) break;
        if (count > 0) {
            const double deadline = Clock::now() + _currentscaninterval;
            while (!_scanWake && current())
                if (!_scanCondition.waitUntilDate(deadline)) break;
        } else {
            while (!_scanWake && current()) _scanCondition.wait();
        }
        _scanWake = false;
    }
}

size_t CSendQueueManager::scanSendItemIndex() {
    // A suspended queue starts nothing, whoever woke the loop.
    if (!_bRunning) return _arQueue.size();
    const size_t running = _queue->operationCount();
    if (running < _maxSendingCount.load() && !_arQueue.empty()) {
        double interval = 0;
        {
            LockGuard guard(_scanCondition);
            interval = _currentscaninterval;
        }
        if (interval == 1.0) {
            if (running < _arQueue.size()) {
                const auto& item = _arQueue[running];
                const int32_t state = item->mi()->nReadstatus();
                if (state == kSendItemWaiting || state == kSendItemFirst) {
                    _queue->addOperation(item);
                } else if (state != kSendItemSending) {
                    LockGuard guard(_scanCondition);
                    _currentscaninterval = _resendIntervalTime;
                }
            }
        } else if (resendAllFailedSendItem()) {
            exchangeAllSendItemStatus(kSendItemFailed, kSendItemWaiting);
            LockGuard guard(_scanCondition);
            _currentscaninterval = 1.0;
        }
    }
    return _arQueue.size();
}

// --- Suspension -------------------------------------------------------------------------------

void CSendQueueManager::suspendSendQueueManager() {
    _bRunning = false;
    stopScanning();
    onList([&] {
        for (const auto& operation : _queue->operations())
            if (auto item = std::dynamic_pointer_cast<CSendItem>(operation))
                item->suspendSendItem();
    });
}

int32_t CSendQueueManager::resumeSendQueueManager() {
    if (isOffline()) return kOffline;
    if (_bRunning.exchange(true)) return 1;
    bool empty = true;
    onList([&] { empty = _arQueue.empty(); });
    if (!empty && resendAllFailedSendItem()) {
        std::vector<ManagerDelegatePtr> delegates;
        _uilockqueue->dispatchThreadSync([&] { delegates = _arSenditemanager; });
        for (const auto& delegate : delegates)
            delegate->exchangeManagerAllSendItemStatus(*this, kSendItemFailed, kSendItemWaiting);
    }
    openScanThread();
    return 1;
}

// --- User operations --------------------------------------------------------------------------

void CSendQueueManager::userOperation(
    const char* name, const _GUID& extendid, const ProgressDelegatePtr& delegate, Complete complete,
    std::function<bool(int32_t index, const std::shared_ptr<CSendItem>&)> body) {
    auto self = shared_from_this();
    dispatchGlobalQueueAsync(
        [self, name, extendid, delegate, complete = std::move(complete), body = std::move(body)] {
            if (delegate) delegate->sendQueueBeginProgressView(*self, name);
            bool changed = false;
            self->onList([&] {
                int32_t index = -1;
                auto item = self->findItem(extendid, &index);
                if (item) changed = body(index, item);
                if (changed) self->exchangeSendItemStatus(item);
            });
            if (delegate) delegate->sendQueueEndProgressView();
            if (complete) complete(changed);
        });
}

void CSendQueueManager::deleteItem(const _GUID& extendid, const ProgressDelegatePtr& delegate,
                                   Complete complete) {
    userOperation("delete:delegate:asyncComplete:", extendid, delegate, std::move(complete),
                  [this](int32_t index, const std::shared_ptr<CSendItem>& item) {
                      auto& mi = *item->mi();
                      if (mi.nReadstatus() == kSendItemSending) return false;
                      mi.setNReadstatus(kSendItemDeleted);
                      const auto position = static_cast<size_t>(index);
                      removeItemAt(position);
                      deleteSubmission(mi);
                      renumber(position, _arQueue.size() - 1, false);
                      item->removeAllSendItemDelegate();
                      return true;
                  });
}

void CSendQueueManager::stop(const _GUID& extendid, const ProgressDelegatePtr& delegate,
                             Complete complete) {
    userOperation("stop:delegate:asyncComplete:", extendid, delegate, std::move(complete),
                  [this](int32_t index, const std::shared_ptr<CSendItem>& item) {
                      auto& mi = *item->mi();
                      if (inStates(mi.nReadstatus(), {kSendItemStopped, kSendItemSending}))
                          return false;
                      const auto from = static_cast<size_t>(index);
                      size_t before = _arQueue.size();
                      for (size_t k = 0; k < _arQueue.size(); ++k) {
                          if (k != from && inStates(_arQueue[k]->mi()->nReadstatus(),
                                                    {kSendItemFailed, kSendItemRefused})) {
                              before = k;
                              break;
                          }
                      }
                      mi.setNReadstatus(kSendItemStopped);
                      relocate(from, before > from ? before - 1 : before);
                      item->removeAllSendItemDelegate();
                      return true;
                  });
}

void CSendQueueManager::resend(const _GUID& extendid, const ProgressDelegatePtr& delegate,
                               Complete complete) {
    userOperation(
        "resend:delegate:asyncComplete:", extendid, delegate, std::move(complete),
        [this](int32_t index, const std::shared_ptr<CSendItem>& item) {
            auto& mi = *item->mi();
            if (inStates(mi.nReadstatus(), {kSendItemSending, kSendItemFirst, kSendItemWaiting}))
                return false;
            const auto from = static_cast<size_t>(index);
            size_t to = from;
            while (to > 0 && !inStates(_arQueue[to - 1]->mi()->nReadstatus(),
                                       {kSendItemSending, kSendItemFirst, kSendItemWaiting}))
                --to;
            mi.setNReadstatus(kSendItemWaiting);
            forgetFailures(mi);
            relocate(from, to);
            wakeScanning();
            return true;
        });
}

void CSendQueueManager::upPriority(const _GUID& extendid, const ProgressDelegatePtr& delegate,
                                   Complete complete) {
    userOperation(
        "upPriority:delegate:asyncComplete:", extendid, delegate, std::move(complete),
        [this](int32_t index, const std::shared_ptr<CSendItem>& item) {
            auto& mi = *item->mi();
            if (!inStates(mi.nReadstatus(), {kSendItemFirst, kSendItemWaiting, kSendItemStopped,
                                             kSendItemRefused, kSendItemFailed}))
                return false;
            const auto from = static_cast<size_t>(index);
            size_t to = from;
            while (to > 0 && _arQueue[to - 1]->mi()->nReadstatus() != kSendItemSending) --to;
            mi.setNReadstatus(kSendItemFirst);
            forgetFailures(mi);
            relocate(from, to);
            wakeScanning();
            return true;
        });
}

void CSendQueueManager::terminalSendingItemWithSendItemID(const std::string& extendid) {
    enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool* stop) {
        if (item->mi()->szExtendid() == extendid && item->mi()->nReadstatus() == kSendItemSending) {
            item->setForceTerminal(true);
            *stop = true;
        }
    });
}

bool CSendQueueManager::isNeedBackgroundMaintain() {
    bool need = false;
    enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool* stop) {
        if (inStates(item->mi()->nReadstatus(),
                     {kSendItemSending, kSendItemFirst, kSendItemWaiting})) {
            need = true;
            *stop = true;
        }
    });
    return need;
}

void CSendQueueManager::setMaxSendingCount(uint32_t count) {
    _maxSendingCount = count;
    _queue->setMaxConcurrentOperationCount(static_cast<int>(count));
}

double CSendQueueManager::resendIntervalTime() const {
    LockGuard guard(_scanCondition);
    return _resendIntervalTime;
}

void CSendQueueManager::setResendIntervalTime(double seconds) {
    LockGuard guard(_scanCondition);
    _resendIntervalTime = seconds;
}

// --- Crash points -----------------------------------------------------------------------------

void CSendQueueManager::setDurabilityHook(DurabilityHook hook) {
    g_durabilityHook = hook;
}

void CSendQueueManager::reachPoint(CSendQueuePoint point) {
    if (auto hook = g_durabilityHook.load()) hook(point);
}
