/*
 * Keeps a process-wide, ordered list of download operations, mirrors each item's state, sizes and
 * list position into an SQLite-backed common index table, and starts waiting items on an operation
 * queue up to a limit. The list is kept sorted by group (downloading, then waiting or suspended,
 * then stopped, then failed and any other state); each item's nStatus and status column hold its
 * current index. Every read or change of the list runs on _dlingIndexQueue, while delegate
 * notifications go out on _operationDelegateQueue. A scan loop on its own serial queue moves
 * waiting items to the operation queue, and operations report their ends back through
 * downloadOperationEndTypeAsync. initDownloadManager must run before getDownloadManager returns a
 * manager; releaseDownloadManager stops the downloads and clears the shared pointer.
 */
#include "CDownloadManager.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <thread>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDispatchQueueWrapper.h"
#include "CFileHelper.h"
#include "CGUID.h"
#include "Clock.h"
#include "NotificationCenter.h"
#include "UIViewController.h"

namespace {

// Guards g_managerLoading, g_downloadsLoadingThread and g_manager; g_managerLoaded is notified
// when a load ends.
std::mutex g_managerMutex;
std::condition_variable g_managerLoaded;
// True while initDownloadManager builds and loads a manager outside the lock; init, get and
// release wait until it clears.
bool g_managerLoading = false;
// The thread running the load, so a getDownloadManager call made on it during the load skips the
// wait it would never see end, and gets the still-empty pointer.
std::thread::id g_downloadsLoadingThread;
// Never destroyed: a manager still set at exit must not be torn down after the queues it uses.
auto& g_manager = *new std::shared_ptr<CDownloadManager>();

// Each pair is a value and its SQL kind, bound with an empty name; the order must follow the ?
// placeholders of the statement it is passed with.
SQLKvList values(std::initializer_list<std::pair<Value, uint32_t>> items) {
    SQLKvList list;
    for (const auto& [value, type] : items) list.emplace_back("", value, type);
    return list;
}

// Byte counts are stored as doubles, which hold every integer exactly up to 2^53.
Value size64(int64_t n) {
    return Value(static_cast<double>(n));
}

// An operation's URL, or an empty string when its row has none.
std::string urlOf(const CDownloadOperation& op) {
    return op.mi()->szContent().value_or("");
}

// An operation's row key, matched against the id column in the updates below.
std::string idOf(const CDownloadOperation& op) {
    return op.mi()->szExtendid().value_or("");
}

}  // namespace

// --- The process-wide manager ---------------------------------------------------------------

void CDownloadManager::initDownloadManager() {
    // Returns at once when a manager is already set, so only the first completed call builds one.
    std::shared_ptr<CDownloadManager> manager;
    {
        std::unique_lock lock(g_managerMutex);
        g_managerLoaded.wait(lock, [] { return !g_managerLoading; });
        if (g_manager) return;
        g_managerLoading = true;
        g_downloadsLoadingThread = std::this_thread::get_id();
    }
    // Published only once loaded: an addition made during the load would otherwise be
    // replaced by the loaded list.
    manager = create();
    // Loading runs SQL and list-queue work, so it is done without holding g_managerMutex.
    manager->initDownloadingIndexs();
    {
        std::lock_guard lock(g_managerMutex);
        g_manager = manager;
        g_managerLoading = false;
    }
    // Called after the lock is released, waking every init, get and release waiting on the load.
    g_managerLoaded.notify_all();
}

// Returns null before the first initDownloadManager and after releaseDownloadManager.
std::shared_ptr<CDownloadManager> CDownloadManager::getDownloadManager() {
    std::unique_lock lock(g_managerMutex);
    // A caller that comes during the load gets the loaded manager.
    if (g_downloadsLoadingThread != std::this_thread::get_id())
        g_managerLoaded.wait(lock, [] { return !g_managerLoading; });
    return g_manager;
}

// The pointer is taken out under the lock, so later gets return null, and the downloads are
// stopped outside it; the manager is destroyed when the last shared_ptr to it is dropped.
void CDownloadManager::releaseDownloadManager() {
    std::shared_ptr<CDownloadManager> manager;
    {
        std::unique_lock lock(g_managerMutex);
        g_managerLoaded.wait(lock, [] { return !g_managerLoading; });
        manager = std::move(g_manager);
    }
    if (manager) manager->releaseDownloads();
}

// Built through make_shared because the manager hands out weak_from_this and shared_from_this,
// which need a shared owner.
std::shared_ptr<CDownloadManager> CDownloadManager::create() {
    return std::make_shared<CDownloadManager>();
}

CDownloadManager::CDownloadManager()
    : _queue(std::make_shared<OperationQueue>()),
      _scanThread(DispatchQueue::createSerial("download scan")),
      _commonindex(CCommonIndex::initWithSQL()),
      _dlingIndexQueue(std::make_shared<CDispatchQueueWrapper>("")),
      _operationDelegateQueue(std::make_shared<CDispatchQueueWrapper>("")) {
    setResponds({UIDocumentInteractionControllerDelegateOp::ViewControllerForPreview,
                 UIDocumentInteractionControllerDelegateOp::DidEndPreview,
                 UIDocumentInteractionControllerDelegateOp::DidDismissOpenInMenu});
    auto context = CContext::GetContext();
    // With no context, the table for enterprise number 0 is used.
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    // The table is created first so that opening it for read and write finds it.
    CCommonIndex::CreateCommonIndexTable(enterprise, CCommonIndex::kDownload);
    _commonindex->OpenCommonIndexTable(enterprise, CCommonIndex::kDownload,
                                       kSQLiteOpenShared | kSQLiteOpenReadWrite);
}

// Order matters: the scan loop is stopped first so it starts no new operation, then every listed
// operation is stopped on the list queue, and only then does it wait for the operation queue to
// drain.
CDownloadManager::~CDownloadManager() {
    stopScanThread();
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& op : _arDlingindex) op->stopDownload();
    });
    _queue->waitUntilAllOperationsAreFinished();
}

std::string CDownloadManager::defaultStorePath() const {
    auto context = CContext::GetContext();
    // With no context, the path is just "/download".
    return (context ? context->m_szUserdefaulteppath() : std::string()) + "/download";
}

// --- The list ---------------------------------------------------------------------------------

int CDownloadManager::group(int32_t state) {
    // Maps a state to its range index; waiting and suspended share range 1, and every state not
    // named here, finished included, falls in range 3.
    switch (state) {
        case kDownloadItemDownloading:
            return 0;
        case kDownloadItemWaiting:
        case kDownloadItemSuspended:
            return 1;
        case kDownloadItemStopped:
            return 2;
        default:
            return 3;
    }
}

// Counts items in groups up to g, which is the index just past range g while the list stays
// sorted; with 2 downloading and 3 waiting items, groupEnd(1) is 5.
size_t CDownloadManager::groupEnd(int g) const {
    size_t n = 0;
    for (const auto& op : _arDlingindex)
        if (group(op->mi()->nReadstatus()) <= g) ++n;
    return n;
}

// Derives the four ranges from group counts; counts {2,3,1,4} give downloading {0,2}, waiting
// {2,3}, stop {5,1} and failed {6,4}.
void CDownloadManager::recomputeRanges() {
    uint32_t counts[4] = {0, 0, 0, 0};
    for (const auto& op : _arDlingindex) ++counts[group(op->mi()->nReadstatus())];
    _downloadingRange = {0, counts[0]};
    _waitingRange = {counts[0], counts[1]};
    _stopRange = {counts[0] + counts[1], counts[2]};
    _failedRange = {counts[0] + counts[1] + counts[2], counts[3]};
}

// Moves op (already at index *from when from is set) to the end of the range for state, or inserts
// it there when from is empty, and returns its new index.
size_t CDownloadManager::place(const std::shared_ptr<CDownloadOperation>& op, int32_t state,
                               std::optional<size_t> from) {
    // Erased first so op is not counted when finding where it goes.
    if (from) _arDlingindex.erase(_arDlingindex.begin() + static_cast<long>(*from));
    op->mi()->setNReadstatus(state);
    // The end of the new range: every item of its range and of the ranges before it.
    size_t to = 0;
    for (const auto& other : _arDlingindex)
        if (group(other->mi()->nReadstatus()) <= group(state)) ++to;
    _arDlingindex.insert(_arDlingindex.begin() + static_cast<long>(to), op);
    recomputeRanges();
    if (from) {
        // Only items between the old and new index shift, so only that span can have new
        // positions; an insertion shifts everything from to onwards.
        renumber(std::min(*from, to), std::max(*from, to) + 1);
    } else {
        renumber(to, _arDlingindex.size());
    }
    return to;
}

// Writes each item's list index to its nStatus and status column for indexes in [from, to); all
// updates run inside one exec2 call, whose block returns 101 or the last other result a row update
// gave.
void CDownloadManager::renumber(size_t from, size_t to) {
    // Clamped so a span ending past the list, as callers may pass, stays in range.
    to = std::min(to, _arDlingindex.size());
    if (from >= to) return;
    _commonindex->m_sql().exec2([&] {
        int rc = 101;
        for (size_t i = from; i < to; ++i) {
            auto& mi = *_arDlingindex[i]->mi();
            // Items already at their index are skipped, so no write is made for them.
            if (mi.nStatus() == static_cast<int32_t>(i)) continue;
            mi.setNStatus(static_cast<int32_t>(i));
            int r = _commonindex->ModifyIndexOnTable(
                std::string("update ") + kTable + " set status=? where id=?",
                values({{Value(static_cast<int64_t>(i)), kSQLKvInt},
                        {Value(mi.szExtendid().value_or("")), kSQLKvText}}));
            if (r != 101) rc = r;
        }
        return rc;
    });
}

void CDownloadManager::removeAt(size_t index) {
    // Every later item moves down one, so positions are rewritten from index to the end.
    _arDlingindex.erase(_arDlingindex.begin() + static_cast<long>(index));
    recomputeRanges();
    renumber(index, _arDlingindex.size());
}

std::optional<size_t> CDownloadManager::indexOfURL(const std::string& url) const {
    for (size_t i = 0; i < _arDlingindex.size(); ++i)
        if (urlOf(*_arDlingindex[i]) == url) return i;
    return std::nullopt;
}

std::optional<size_t> CDownloadManager::indexOf(const CDownloadOperation* op) const {
    for (size_t i = 0; i < _arDlingindex.size(); ++i)
        if (_arDlingindex[i].get() == op) return i;
    return std::nullopt;
}

std::shared_ptr<CDownloadOperation> CDownloadManager::initDownloadOperationChannel(
    const std::shared_ptr<CMessageInstanceObj>& mi, int64_t total, int64_t written) {
    std::shared_ptr<CDownloadOperation> op;
    // nImportant 1 selects the socket operation; any other value selects the HTTP one.
    if (mi->nImportant() == 1) {
        op = std::make_shared<CSocketDownloadOperation>(mi, total, written);
    } else {
        op = std::make_shared<CHttpDownloadOperation>(mi, total, written);
    }
    // A weak back-reference, so operations do not keep the manager alive.
    op->setDownloadmanager(weak_from_this());
    return op;
}

std::shared_ptr<CDownloadOperation> CDownloadManager::freshOperation(
    const std::shared_ptr<CDownloadOperation>& old, bool keepDelegates) {
    // The new operation shares the old one's row object and starts with its total and written
    // sizes; state changes put it in the old one's slot.
    auto op = initDownloadOperationChannel(old->mi(), old->totalSize(), old->currentSize());
    if (keepDelegates) op->addOperationDelegateFromArray(old->arUIdelegate());
    return op;
}

void CDownloadManager::writeState(const CDownloadOperation& op, int32_t state, bool withStatus) {
    const auto& mi = *op.mi();
    // withStatus also stores the row's list position; sizes go to the sender and receiver columns.
    if (withStatus) {
        _commonindex->ModifyIndexOnTable(
            std::string("update ") + kTable +
                " set readstatus=?,status=?,sender=?,receiver=? where id=?",
            values({{Value(state), kSQLKvInt},
                    {Value(mi.nStatus()), kSQLKvInt},
                    {size64(op.totalSize()), kSQLKvDouble},
                    {size64(op.currentSize()), kSQLKvDouble},
                    {Value(mi.szExtendid().value_or("")), kSQLKvText}}));
    } else {
        _commonindex->ModifyIndexOnTable(
            std::string("update ") + kTable + " set readstatus=?,sender=?,receiver=? where id=?",
            values({{Value(state), kSQLKvInt},
                    {size64(op.totalSize()), kSQLKvDouble},
                    {size64(op.currentSize()), kSQLKvDouble},
                    {Value(mi.szExtendid().value_or("")), kSQLKvText}}));
    }
}

// --- Observers ------------------------------------------------------------------------------

void CDownloadManager::addDownloadManagerDelegate(
    const std::shared_ptr<CDownloadManagerDeletage>& delegate) {
    // A null delegate is ignored.
    if (!delegate) return;
    _operationDelegateQueue->dispatchThreadSync([&] {
        // A delegate already registered is not added twice; entries are weak, so delegates are not
        // kept alive here.
        for (const auto& d : _arOperationDelegate)
            if (d.lock() == delegate) return;
        _arOperationDelegate.push_back(delegate);
    });
}

void CDownloadManager::removeDownloadManagerDelegate(
    const std::shared_ptr<CDownloadManagerDeletage>& delegate) {
    _operationDelegateQueue->dispatchThreadSync([&] {
        // Compares locked entries, so removing a null delegate also drops every expired entry.
        std::erase_if(_arOperationDelegate, [&](const auto& d) { return d.lock() == delegate; });
    });
}

void CDownloadManager::enumDownloadManagerOperationDelegate(
    const std::function<void(size_t, const std::shared_ptr<CDownloadManagerDeletage>&, bool&)>&
        block) {
    _operationDelegateQueue->dispatchThreadSync([&] {
        bool stop = false;
        // Setting stop in the block ends the walk; expired entries are skipped but keep their
        // index.
        for (size_t i = 0; i < _arOperationDelegate.size() && !stop; ++i)
            if (auto d = _arOperationDelegate[i].lock()) block(i, d, stop);
    });
}

void CDownloadManager::notify(const std::shared_ptr<CDownloadOperationItem>& item) {
    // Runs asynchronously on the delegate queue, so callers on the list queue do not wait for
    // delegates; held weakly, so a queued notice is dropped once the manager is gone.
    std::weak_ptr<CDownloadManager> weak = weak_from_this();
    _operationDelegateQueue->dispatchThreadAsync([weak, item] {
        auto self = weak.lock();
        if (!self) return;
        for (size_t i = 0; i < self->_arOperationDelegate.size(); ++i)
            if (auto d = self->_arOperationDelegate[i].lock()) d->exchangeManager(*self, item);
    });
}

void CDownloadManager::exchangeDownloadItemStatus(const CMessageInstanceObj& mi) {
    // The item carries the row's sender and receiver values as its sizes.
    notify(CDownloadOperationItem::itemWithRow(mi, mi.nSender(), mi.nReceiver()));
}

// --- Adding ---------------------------------------------------------------------------------

void CDownloadManager::addDownloadTaskWithTaskName(
    const std::string& name, const std::string& URL,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, Complete complete) {
    // A task added by name alone has source type 0.
    addDownloadTaskWithSourceType(0, name, URL, delegate, std::move(complete));
}

void CDownloadManager::addDownloadTaskWithSourceType(
    int32_t sourceType, const std::string& name, const std::string& URL,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, Complete complete) {
    // The filler runs synchronously, so capturing name and URL by reference is enough.
    addDownloadTaskWithOperationDelegate(
        delegate,
        [&](CMessageInstanceObj& mi) {
            mi.setSzTitle(name);
            mi.setSzContent(URL);
            mi.setNTargettype(sourceType);
        },
        std::move(complete));
}

void CDownloadManager::addDownloadTaskWithOperationDelegate(
    const std::shared_ptr<CDownloadOperationDelegate>& delegate,
    const std::function<void(CMessageInstanceObj&)>& index, Complete complete) {
    // New rows start unfinished (messagetype 0), waiting, and with send and reply time set to now.
    auto mi = std::make_shared<CMessageInstanceObj>();
    const _GUID guid = CGUID::GUIDBytes();
    mi->setExtendid(guid);
    mi->setNMessagetype(0);
    mi->setSendtime(Date{Clock::now()});
    mi->setReplytime(Date{Clock::now()});
    mi->setNReadstatus(kDownloadItemWaiting);
    if (index) index(*mi);
    // Reapplied after the caller's filler, so the row keeps the generated id whatever the filler
    // set.
    mi->setExtendid(guid);
    mi->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(guid));
    addDownloadTaskWithIndex(mi, delegate, std::move(complete));
}

// Runs off the main thread; complete receives whether the item was listed and is called on that
// same background thread.
void CDownloadManager::addDownloadTaskWithIndex(
    const std::shared_ptr<CMessageInstanceObj>& mi,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, Complete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, mi, delegate, complete = std::move(complete)] {
        bool added = false;
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            const std::string url = mi->szContent().value_or("");
            // A row without a URL is never listed.
            if (url.empty()) return;
            if (auto h = self->indexOfURL(url)) {
                auto old = self->_arDlingindex[*h];
                const int32_t s = old->mi()->nReadstatus();
                // An item that is downloading, waiting or suspended is left as it is and the call
                // reports false.
                if (s != kDownloadItemStopped && s != kDownloadItemFailed) return;
                auto op = self->freshOperation(old, true);
                op->addOperationDelegate(delegate);
                // A stopped or failed item gets a new operation in its slot, which place then
                // moves to the end of the waiting range.
                self->_arDlingindex[*h] = op;
                self->place(op, kDownloadItemWaiting, h);
                self->writeState(*op, kDownloadItemWaiting, true);
                self->notify(op->item(kDownloadItemWaiting));
                added = true;
                return;
            }
            // Two unfinished downloads must not share one partial file.
            const std::string name = urlFileName(url);
            for (const auto& other : self->_arDlingindex)
                if (urlFileName(urlOf(*other)) == name) return;
            // A copy is listed, so the caller's row object is not shared with the list.
            auto row = std::make_shared<CMessageInstanceObj>(*mi);
            row->setNMessagetype(0);
            row->setNSender(0);
            row->setNReceiver(0);
            row->setNReadstatus(kDownloadItemWaiting);
            // The position place will give it: just past the waiting range.
            row->setNStatus(static_cast<int32_t>(self->groupEnd(1)));
            // Fills the text id from the GUID bytes when the caller's row had none.
            if (!row->szExtendid() || row->szExtendid()->empty()) {
                row->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(row->extendid()));
            }
            // Only a 101 result from the insert lists the item; any other result leaves the list
            // unchanged and reports false.
            if (self->_commonindex->AddIndexOnTable(CCommonIndex::kDownload, *row) != 101) return;
            auto op = self->initDownloadOperationChannel(row, 0, 0);
            op->addOperationDelegate(delegate);
            self->place(op, kDownloadItemWaiting, std::nullopt);
            self->notify(op->item(kDownloadItemWaiting));
            added = true;
        });
        // The scan is started only after a successful add, outside the list queue.
        if (added) self->openScanThread();
        if (complete) complete(added);
    });
}

// --- The scanning thread --------------------------------------------------------------------

void CDownloadManager::openScanThread() {
    auto context = CContext::GetContext();
    // Offline, no scan is started.
    if (context && context->m_bIsoffline()) return;
    _scanCondition.lock();
    // Set under the lock so a loop about to wait runs another pass instead.
    m_scanRequested = true;
    _bScanloop = true;
    if (m_scanRunning) {
        _scanCondition.signal();
        _scanCondition.unlock();
        return;
    }
    m_scanRunning = true;
    _scanCondition.unlock();
    // Runs on the serial scan queue; the destructor's stopScanThread waits for this loop to end
    // before the manager goes.
    _scanThread->async([this] { scanLoop(); });
}

// Clearing _bScanloop and signalling wakes a waiting loop so it returns; with no loop running, the
// sync returns at once.
void CDownloadManager::stopScanThread() {
    _scanCondition.lock();
    _bScanloop = false;
    _scanCondition.signal();
    _scanCondition.unlock();
    // Returns once a running loop has left.
    _scanThread->sync([] {});
}

void CDownloadManager::scanLoop() {
    for (;;) {
        bool busy = false;
        size_t count = 0;
        // One pass runs on the list queue, so it sees the list consistently with every other
        // change.
        _dlingIndexQueue->dispatchThreadSync([&] { scanOnce(busy, count); });
        _scanCondition.lock();
        if (_bScanloop && !m_scanRequested) {
            if (count > 0 && busy) {
                // Items exist and some wait for a slot, so the loop polls again after
                // kScanInterval or when signalled.
                _scanCondition.waitFor(kScanInterval);
            } else {
                _scanCondition.wait();
            }
        }
        // Cleared after each pass, since that pass or the one it led to served the request.
        m_scanRequested = false;
        const bool loop = _bScanloop;
        // Cleared under the same lock openScanThread takes, so a concurrent open either keeps this
        // loop going or starts a new one.
        if (!loop) m_scanRunning = false;
        _scanCondition.unlock();
        if (!loop) return;
    }
}

// count reports the list size; when not running, busy stays false and the loop waits for a signal.
void CDownloadManager::scanOnce(bool& busy, size_t& count) {
    count = _arDlingindex.size();
    if (!_bRunning.load()) return;
    const size_t max = _maxDownloadingIndex.load();
    if (_queue->operationCount() >= max) {
        busy = true;
        return;
    }
    // Waiting items start in list order, from the start of the waiting range.
    while (_queue->operationCount() < max && _waitingRange.length > 0) {
        auto op = _arDlingindex[_waitingRange.location];
        // Suspended items share this range, so one at its front ends the walk.
        if (op->mi()->nReadstatus() != kDownloadItemWaiting) break;
        busy = true;
        place(op, kDownloadItemDownloading, _waitingRange.location);
        notify(op->item(kDownloadItemDownloading));
        _queue->addOperation(op);
    }
    // Items still waiting keep the loop polling.
    if (_waitingRange.length > 0) busy = true;
}

// --- Ends -----------------------------------------------------------------------------------

void CDownloadManager::downloadOperationEndTypeAsync(
    const std::shared_ptr<CDownloadOperation>& operation, int32_t endType) {
    std::weak_ptr<CDownloadManager> weak = weak_from_this();
    // Ends are handled on the list queue; once the manager is gone they are ignored.
    _dlingIndexQueue->dispatchThreadAsync([weak, operation, endType] {
        auto self = weak.lock();
        if (!self) return;
        self->downloadOperationEndType(operation, endType);
        // Should this be the last reference, the manager must not be torn down on its own
        // list guard, where it would wait for a scan that waits for the guard.
        dispatchGlobalQueueAsync([self = std::move(self)] {});
    });
}

int32_t CDownloadManager::downloadOperationEndType(
    const std::shared_ptr<CDownloadOperation>& operation, int32_t endType) {
    _dlingIndexQueue->dispatchThreadSync([&] {
        auto p = indexOf(operation.get());
        // Only an operation still listed and downloading is handled, so ends of replaced or
        // stopped operations change nothing; end types other than failed and finished change
        // nothing either.
        if (!p || operation->mi()->nReadstatus() != kDownloadItemDownloading) return;
        if (endType == CDownloadOperation::kEndFailed) {
            // A failed item gets a new operation in its slot and moves to the failed range,
            // keeping its UI delegates.
            auto op = freshOperation(operation, true);
            _arDlingindex[*p] = op;
            place(op, kDownloadItemFailed, p);
            writeState(*op, kDownloadItemFailed, true);
            notify(op->item(kDownloadItemFailed));
        } else if (endType == CDownloadOperation::kEndFinished) {
            auto mi = operation->mi();
            notify(operation->item(kDownloadItemFinishReported));
            // The file takes its final name before the index says finished, so whoever reads
            // a finished row finds its file.
            const std::string temporary =
                CDownloadOperation::temporaryPath(defaultStorePath(), urlOf(*operation));
            // Drops everything from the last dot, so a/b.c.d becomes a/b.c; a path with no dot
            // keeps its whole name.
            const std::string final = temporary.substr(0, temporary.find_last_of('.'));
            std::error_code ignored;
            // Rename errors land in ignored and do not stop the steps below.
            std::filesystem::rename(temporary, final, ignored);
            mi->setNReadstatus(kDownloadItemFinished);
            mi->setNMessagetype(1);
            mi->setReplytime(Date{Clock::now()});
            // messagetype 1 marks the row finished, outside the messagetype=0 rows read at load.
            _commonindex->ModifyIndexOnTable(
                std::string("update ") + kTable +
                    " set messagetype=?,readstatus=?,replytime=?,sender=?,receiver=? where id=?",
                values({{Value(1), kSQLKvInt},
                        {Value(static_cast<int32_t>(kDownloadItemFinished)), kSQLKvInt},
                        {Value(Clock::now()), kSQLKvDouble},
                        {size64(operation->totalSize()), kSQLKvDouble},
                        {size64(operation->currentSize()), kSQLKvDouble},
                        {Value(idOf(*operation)), kSQLKvText}}));
            // The finished item leaves the list and later positions are rewritten.
            removeAt(*p);
            notify(operation->item(kDownloadItemFinished));
            auto row = std::make_shared<CMessageInstanceObj>(*mi);
            // The notification's row carries the sizes narrowed to int32.
            row->setNSender(static_cast<int32_t>(operation->totalSize()));
            row->setNReceiver(static_cast<int32_t>(operation->currentSize()));
            // Posted on the main queue with a copy of the row.
            dispatchMainQueueAsync([row] {
                NotificationCenter::defaultCenter().postNotificationName(kFinishNotification, row);
            });
        }
    });
    return 1;
}

void CDownloadManager::updateDownloadFielSize(const std::string& extendid, int64_t total,
                                              int64_t written) {
    // Writes sizes by id only, without touching the list or its queue.
    _commonindex->ModifyIndexOnTable(
        std::string("update ") + kTable + " set sender=?,receiver=? where id=?",
        values({{size64(total), kSQLKvDouble},
                {size64(written), kSQLKvDouble},
                {Value(extendid), kSQLKvText}}));
}

// --- Loading, suspending, resuming ----------------------------------------------------------

void CDownloadManager::initDownloadingIndexs() {
    _dlingIndexQueue->dispatchThreadSync([&] {
        _arDlingindex.clear();
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        getDownloadIndexsMi(0, &rows);
        // Maps each unfinished row's id to its stored total and written sizes.
        std::map<std::string, std::pair<int64_t, int64_t>> sizes;
        {
            CSQLiteHelper statement(_commonindex->m_sql().m_sqlhandle());
            statement.selectTable(
                std::string("select id,sender,receiver from ") + kTable + " where messagetype=0",
                [&](bool&) {
                    sizes[statement.getFieldNSString(0)] = {
                        static_cast<int64_t>(statement.getFieldDouble(1)),
                        static_cast<int64_t>(statement.getFieldDouble(2))};
                });
        }
        std::vector<std::shared_ptr<CMessageInstanceObj>> list(
            rows ? rows->begin() : decltype(rows->begin()){},
            rows ? rows->end() : decltype(rows->end()){});
        // Sorts by the saved list position so the earlier order returns; equal positions keep
        // their read order.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->nStatus() < b->nStatus(); });
        for (const auto& mi : list) {
            int32_t state = mi->nReadstatus();
            // Running items after a crash, and suspended ones, wait again; a state that no
            // unfinished item can have counts as failed.
            int32_t loaded = state;
            if (state == kDownloadItemDownloading || state == kDownloadItemSuspended)
                loaded = kDownloadItemWaiting;
            else if (state != kDownloadItemWaiting && state != kDownloadItemStopped)
                loaded = kDownloadItemFailed;
            // A row missing from the sizes query gets {0, 0}.
            auto size = sizes[mi->szExtendid().value_or("")];
            auto op = initDownloadOperationChannel(mi, size.first, size.second);
            // -1 matches no index, so renumbering in place writes each item's new position.
            mi->setNStatus(-1);  // renumbered below
            place(op, loaded, std::nullopt);
            // Only a state that changed on load is written back.
            if (loaded != state)
                _commonindex->ModifyIndexOnTable(
                    std::string("update ") + kTable + " set readstatus=? where id=?",
                    values({{Value(loaded), kSQLKvInt},
                            {Value(mi->szExtendid().value_or("")), kSQLKvText}}));
        }
    });
    auto context = CContext::GetContext();
    // Offline, the manager stays not running and no scan starts.
    if (context && context->m_bIsoffline()) return;
    _bRunning = true;
    size_t count = 0;
    _dlingIndexQueue->dispatchThreadSync([&] { count = _arDlingindex.size(); });
    if (count > 0) openScanThread();
}

// Stops each downloading or waiting item and gives it state; list positions are not changed and no
// status column is written.
void CDownloadManager::stopAll(int32_t state, bool replace) {
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (size_t i = 0; i < _arDlingindex.size(); ++i) {
            auto op = _arDlingindex[i];
            const int32_t s = op->mi()->nReadstatus();
            if (s != kDownloadItemDownloading && s != kDownloadItemWaiting) continue;
            op->stopDownload();
            if (replace) {
                auto fresh = freshOperation(op, true);
                _arDlingindex[i] = fresh;
                op = fresh;
            }
            op->mi()->setNReadstatus(state);
            writeState(*op, state, false);
            notify(op->item(static_cast<uint32_t>(state)));
        }
        // With the suspended state, downloading and waiting items all land in group 1 and already
        // sit together at the front, so the order by group holds and only the ranges need
        // recomputing.
        recomputeRanges();
    });
}

void CDownloadManager::suspendDownloadManager() {
    _bRunning = false;
    stopScanThread();
    // Stopped operations are replaced by fresh ones, ready for a later resume.
    stopAll(kDownloadItemSuspended, true);
}

void CDownloadManager::releaseDownloads() {
    _bRunning = false;
    stopScanThread();
    // Operations are stopped but not replaced, as the manager is being given up.
    stopAll(kDownloadItemSuspended, false);
}

int32_t CDownloadManager::resumeDownloadManger() {
    auto context = CContext::GetContext();
    // Offline, nothing changes and kOffline is returned.
    if (context && context->m_bIsoffline()) return kOffline;
    // A manager already running is left as it is and 1 is returned.
    if (_bRunning.exchange(true)) return 1;
    size_t count = 0;
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& op : _arDlingindex)
            if (op->mi()->nReadstatus() == kDownloadItemSuspended)
                op->mi()->setNReadstatus(kDownloadItemWaiting);
        count = _arDlingindex.size();
    });
    if (count > 0) openScanThread();
    return 1;
}

bool CDownloadManager::isNeedBackgroundMaintain() {
    bool need = false;
    // True when any item is downloading or waiting.
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& op : _arDlingindex) {
            const int32_t s = op->mi()->nReadstatus();
            if (s == kDownloadItemDownloading || s == kDownloadItemWaiting) need = true;
        }
    });
    return need;
}

CDownloadRange CDownloadManager::downloadingRange() {
    CDownloadRange r;
    // Read on the list queue, so the range matches the list at one moment.
    _dlingIndexQueue->dispatchThreadSync([&] { r = _downloadingRange; });
    return r;
}

CDownloadRange CDownloadManager::waitingRange() {
    CDownloadRange r;
    _dlingIndexQueue->dispatchThreadSync([&] { r = _waitingRange; });
    return r;
}

CDownloadRange CDownloadManager::stopRange() {
    CDownloadRange r;
    _dlingIndexQueue->dispatchThreadSync([&] { r = _stopRange; });
    return r;
}

CDownloadRange CDownloadManager::failedRange() {
    CDownloadRange r;
    _dlingIndexQueue->dispatchThreadSync([&] { r = _failedRange; });
    return r;
}

std::string CDownloadManager::urlFileName(const std::string& url) {
    // The same derivation as the partial file's (CDownloadOperation::temporaryPath); empty
    // when the URL names no file that can be kept in the store folder.
    return CFileHelper::localFileName(url, CServerNameKind::kURL).value_or("");
}
