/*
 * Tracks whether a manager may run requests, and how many are running, in a bit set and a counter
 * kept on a private serial state queue. Callers can run blocks inline, off the main thread, on a
 * new thread, on a serial operation queue or on a bounded pool. Every request passes through
 * runRequest, which opens, runs the block and closes; the last close clears the requesting and
 * stopping bits and wakes waiters. Stop and terminate walk the attached child managers and cancel
 * queued operations; a stop then waits, outside every state queue, until the running requests have
 * ended.
 */
#include "CDataOperationManager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "CDispatchHelpers.h"

namespace {

// The managers whose requests run on this thread, innermost last.
thread_local std::vector<const CDataOperationManager*> t_runningRequests;

// If demangling fails, the raw compiler name is returned; the buffer from the ABI call is freed
// either way.
std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : name;
    std::free(out);
    return result;
}

}  // namespace

// Every read and write of _requestState, _requestCount and _arAttachdom goes through this queue,
// via onStateQueue.
CDataOperationManager::CDataOperationManager()
    : _requeststatqueue(std::make_shared<CDispatchQueueWrapper>("")) {}

// Runs the default constructor first so the state queue exists; the delegate is held weakly and
// never owned.
CDataOperationManager::CDataOperationManager(std::weak_ptr<CDataOperationManagerDelegate> delegate)
    : CDataOperationManager() {
    _delegate = std::move(delegate);
}

CDataOperationManager::~CDataOperationManager() {
    _detachDataOperationManager();
}

CDataOperationManager::Ptr CDataOperationManager::initWithDispatchQueueWrapper(
    std::shared_ptr<CDispatchQueueWrapper> wrapper) {
    auto manager = std::make_shared<CDataOperationManager>();
    manager->setDispatchQueueWrapper(std::move(wrapper));
    return manager;
}

// Runs f synchronously on the state queue. A non-void result is default-constructed and then
// assigned, so R must be default-constructible. Several methods below call the state helpers from
// inside such a call, which nests one synchronous dispatch in another.
template <class F>
auto CDataOperationManager::onStateQueue(F&& f) -> decltype(f()) {
    using R = decltype(f());
    if constexpr (std::is_void_v<R>) {
        _requeststatqueue->dispatchThreadSync(f);
    } else {
        R result{};
        _requeststatqueue->dispatchThreadSync([&] { result = f(); });
        return result;
    }
}

// ---- state ----------------------------------------------------------------------------------

bool CDataOperationManager::isRejectRequest() {
    return onStateQueue([this] { return (_requestState & kStateRejected) != 0; });
}

bool CDataOperationManager::isStopRequest() {
    return onStateQueue([this] { return (_requestState & kStateStopping) != 0; });
}

bool CDataOperationManager::isRequesting() {
    return onStateQueue([this] { return (_requestState & kStateRequesting) != 0; });
}

// A manager that is only requesting still admits more requests; only the rejected or stopping bit
// closes it.
bool CDataOperationManager::isCanRequest() {
    return onStateQueue(
        [this] { return (_requestState & (kStateRejected | kStateStopping)) == 0; });
}

bool CDataOperationManager::isIsQueuePoolWaitingFinish() {
    return onStateQueue([this] { return (_requestState & kStateQueuePoolWaiting) != 0; });
}

int32_t CDataOperationManager::requestState() {
    return onStateQueue([this] { return _requestState; });
}

int32_t CDataOperationManager::requestCount() {
    return onStateQueue([this] { return _requestCount; });
}

// ---- children -------------------------------------------------------------------------------

bool CDataOperationManager::attachDataOperationManager(const std::vector<Ptr>& managers) {
    // The state test and the append share one state-queue call, so a stop cannot slip between
    // them. Duplicates are not filtered.
    return onStateQueue([&] {
        if (isRejectRequest() || isStopRequest()) return false;
        _arAttachdom.insert(_arAttachdom.end(), managers.begin(), managers.end());
        return true;
    });
}

void CDataOperationManager::detachAllDataOperationManager() {
    // The children are swapped out inside the queue but destroyed here, after the queue call has
    // returned.
    std::vector<Ptr> released;  // dropped outside the state queue
    onStateQueue([&] { released.swap(_arAttachdom); });
}

bool CDataOperationManager::_detachDataOperationManager() {
    std::vector<Ptr> released;
    released.swap(_arAttachdom);
    return true;
}

void CDataOperationManager::detachDataOperationManager(const std::vector<Ptr>& managers) {
    if (managers.empty()) return;
    std::vector<Ptr> released;
    onStateQueue([&] {
        for (const auto& m : managers) {
            // Removes every occurrence of each given manager; one that is not attached is ignored.
            for (auto it = _arAttachdom.begin(); it != _arAttachdom.end();) {
                if (*it == m) {
                    released.push_back(std::move(*it));
                    it = _arAttachdom.erase(it);
                } else {
                    ++it;
                }
            }
        }
    });
}

std::vector<CDataOperationManager::Ptr> CDataOperationManager::attachedDataOperationManagers() {
    return onStateQueue([this] { return _arAttachdom; });
}

// Recurses through the whole tree, each child taking its own state queue while the parent's call
// is open. The result is true as soon as any manager in the tree is running a request.
bool CDataOperationManager::isDOMAttachRequesting() {
    return onStateQueue([this] {
        if (_requestState & kStateRequesting) return true;
        for (const auto& child : _arAttachdom)
            if (child->isDOMAttachRequesting()) return true;
        return false;
    });
}

// Makes one manager per factory, gives it the delegate and attaches it, hands the set to
// operation, then detaches it again. The first empty factory, null result or refused attach ends
// the loop with false, and operation is skipped. Example: with three factories where the second
// returns null, only the first is attached, the result is false and the first is detached at once.
// An empty list also gives false.
bool CDataOperationManager::dataOperationManagerDelegate(
    std::weak_ptr<CDataOperationManagerDelegate> delegate, const std::vector<Factory>& classes,
    const std::function<void(const std::vector<Ptr>&)>& operation) {
    std::vector<Ptr> made;
    bool result = false;
    for (const auto& make : classes) {
        result = true;
        Ptr manager = make ? make() : nullptr;
        if (manager) manager->setDelegate(delegate);
        if (!manager || !attachDataOperationManager({manager})) {
            result = false;
            break;
        }
        made.push_back(std::move(manager));
    }
    if (result && operation) operation(made);
    detachDataOperationManager(made);
    return result;
}

// ---- stopping and terminating ---------------------------------------------------------------

bool CDataOperationManager::terminateSelfRequest(bool) {
    // The base has nothing of its own to cancel; an override that returns false makes
    // terminateStep answer false.
    return true;
}

bool CDataOperationManager::runsRequestOnThisThread() const {
    return std::find(t_runningRequests.begin(), t_runningRequests.end(), this) !=
           t_runningRequests.end();
}

// Applies one stop (reject false) or termination (reject true) to this manager, then to each
// child. If any child refuses, the step answers false, yet the bits and children already handled
// stay changed. On success a stop adds this manager to toWaitFor, so the waiting can happen later,
// outside all state queues.
bool CDataOperationManager::terminateStep(bool reject, std::vector<Ptr>& toWaitFor) {
    if (isRejectRequest()) return true;
    // Waiting for a request that runs on this very thread would never end.
    if (!reject && runsRequestOnThisThread()) return false;
    std::vector<Ptr> children;
    bool result = onStateQueue([&] {
        // Only a manager with a running request becomes stopping; an idle one keeps admitting, so
        // a later wait on it returns at once.
        if (_requestState & kStateRequesting) {
            _requestState &= ~kStateIdle;
            _requestState |= kStateStopping;
        }
        if (reject) _requestState |= kStateRejected;
        if (!terminateSelfRequest(reject)) return false;
        if (!_arAttachdom.empty()) {
            // Iterates over a copy because accepting children are erased from _arAttachdom during
            // a rejection.
            auto snapshot = _arAttachdom;
            size_t accepted = 0;
            for (const auto& child : snapshot) {
                if (!child->terminateStep(reject, toWaitFor)) continue;
                ++accepted;
                if (reject) {
                    auto it = std::find(_arAttachdom.begin(), _arAttachdom.end(), child);
                    if (it != _arAttachdom.end()) {
                        children.push_back(std::move(*it));  // released outside the queue
                        _arAttachdom.erase(it);
                    }
                }
            }
            if (accepted != snapshot.size()) return false;
        }
        // The queue pointers are copied under the field mutex and cancelled only after it is
        // released.
        std::shared_ptr<OperationQueue> single, pool;
        {
            std::lock_guard lk(m_fieldsMutex);
            single = _singleQueue;
            pool = _queuePool;
        }
        if (single) single->cancelAllOperations();
        if (pool) pool->cancelAllOperations();
        return true;
    });
    if (result && !reject) {
        // weak_from_this is empty for a manager not owned by a shared_ptr, so such a manager is
        // left out of the wait.
        if (auto self = weak_from_this().lock()) toWaitFor.push_back(std::move(self));
    }
    // A stop waiting on this manager ends once it is rejected, even though its running
    // requests go on (their closing steps no longer signal).
    if (reject) signalRequestsEnded();
    return result;
}

// Sleeps until the manager can take requests again or is rejected, re-testing after every wake-up.
void CDataOperationManager::waitUntilRequestsEnded() {
    // Signalled by the closing step of the last running request (or a rejection).
    m_requestsEnded.lock();
    while (!isCanRequest() && !isRejectRequest()) m_requestsEnded.wait();
    m_requestsEnded.unlock();
}

bool CDataOperationManager::terminateRequest(bool reject) {
    std::vector<Ptr> toWaitFor;
    bool result = terminateStep(reject, toWaitFor);
    if (result && !reject) {
        // Outside every state queue, so that a running request that reads the state of its
        // manager or of a parent can still reach its end.
        if (!weak_from_this().lock()) waitUntilRequestsEnded();
        // Each manager in toWaitFor is held by the vector, so it stays alive until its wait ends.
        for (const auto& manager : toWaitFor) manager->waitUntilRequestsEnded();
    }
    return result;
}

bool CDataOperationManager::terminateRequest() {
    return terminateRequest(true);
}

bool CDataOperationManager::stopRequest() {
    return terminateRequest(false);
}

// Clears only the rejected bit and wakes waiters. The count and bits left raised by closes during
// the rejection stay as they are, and children removed by it stay detached.
bool CDataOperationManager::cancelTerminateRequest() {
    onStateQueue([this] { _requestState &= ~kStateRejected; });
    signalRequestsEnded();
    return true;
}

// self and delegate are captured so that both stay alive until the task has run off the main
// thread.
void CDataOperationManager::terminateRequestAsyncComplete(std::function<void(bool)> complete) {
    auto self = shared_from_this();
    auto delegate = this->delegate();
    dispatchOffMainThread([self, delegate, complete = std::move(complete)] {
        bool result = self->terminateRequest();
        if (complete) complete(result);
    });
}

void CDataOperationManager::terminateRequestAsyncComplete() {
    terminateRequestAsyncComplete({});
}

// Runs off the main thread because a stop waits for the running requests to end.
void CDataOperationManager::stopRequestAsyncComplete(std::function<void(bool)> complete) {
    auto self = shared_from_this();
    auto delegate = this->delegate();
    dispatchOffMainThread([self, delegate, complete = std::move(complete)] {
        bool result = self->stopRequest();
        if (complete) complete(result);
    });
}

void CDataOperationManager::stopRequestAsyncComplete() {
    stopRequestAsyncComplete({});
}

// ---- running requests -----------------------------------------------------------------------

CDataOperationManager::Opening CDataOperationManager::openRequest() {
    return onStateQueue([this] {
        if (isRejectRequest()) return Opening::Rejected;
        if (isStopRequest()) return Opening::Stopping;
        // Only the first admitted request sets the bit. Example: two overlapping requests raise
        // the count to 2, and the bit clears only when the second one closes.
        if (_requestCount == 0) _requestState |= kStateRequesting;
        ++_requestCount;
        return Opening::Admitted;
    });
}

void CDataOperationManager::closeRequest() {
    bool ended = onStateQueue([this] {
        // A manager rejected while the request ran keeps its raised count and bits.
        if (isRejectRequest()) return false;
        // From 2 this leaves 1 and returns; from 1 it reaches 0 and the manager turns idle.
        if (--_requestCount > 0) return false;
        _requestCount = 0;
        _requestState &= ~(kStateRequesting | kStateStopping);
        _requestState |= kStateIdle;
        return true;
    });
    // Waiters are woken after the bits are already clear, so their re-test of isCanRequest
    // succeeds.
    if (ended) signalRequestsEnded();
}

void CDataOperationManager::signalRequestsEnded() {
    m_requestsEnded.lock();
    m_requestsEnded.broadcast();
    m_requestsEnded.unlock();
}

// The opening result is dropped: a refused block simply never runs.
void CDataOperationManager::request(const Block& block) {
    runRequest(block);
}

CDataOperationManager::Opening CDataOperationManager::runRequest(const Block& block) {
    const Opening opening = openRequest();
    if (opening != Opening::Admitted) return opening;
    // Pushed only after admission, so runsRequestOnThisThread sees admitted requests only.
    t_runningRequests.push_back(this);
    // The guard pops and closes even when the block throws, so the count always falls back. The
    // pop happens before the close can wake a waiter.
    struct Close {
        CDataOperationManager* self;
        ~Close() {
            t_runningRequests.pop_back();
            self->closeRequest();
        }
    } close{this};
    if (block) block();
    return Opening::Admitted;
}

uint32_t CDataOperationManager::request(bool async, bool newThread, Block block) {
    return request(async, newThread, std::move(block), {});
}

uint32_t CDataOperationManager::request(bool async, bool newThread, Block block, Block stopped) {
    // newThread always goes to a global queue. Otherwise a synchronous call, or an asynchronous
    // one made off the main thread, runs inline. Only an asynchronous call from the main thread is
    // sent off it.
    const bool here = !newThread && (!async || !isMainThread());
    auto queue = [newThread](DispatchBlock task) {
        if (newThread) {
            dispatchGlobalQueueAsync(std::move(task));
        } else {
            dispatchOffMainThread(std::move(task));
        }
    };
    // Example: a stopping manager called with stopped, off the main thread and async true, runs
    // stopped inline and returns kRequestRefused.
    if (!isCanRequest()) {
        // A stopping manager still answers a caller that waits, where the block would have
        // answered; a rejected one (tested again when the answer runs) stays silent.
        if (!stopped || isRejectRequest()) return kRequestRefused;
        if (here) {
            stopped();
        } else {
            queue([self = shared_from_this(), delegate = delegate(), stopped = std::move(stopped)] {
                if (!self->isRejectRequest()) stopped();
            });
        }
        return kRequestRefused;
    }
    // Run here (inline, or off the main thread when already off it): the answer is what the
    // opening step found, since a stop or termination may have come in since the test above.
    if (here) {
        const Opening opening = runRequest(block);
        if (opening == Opening::Stopping && stopped) stopped();
        return opening == Opening::Admitted ? kRequestAccepted : kRequestRefused;
    }
    // Queued calls report accepted at once; whether the block runs is decided later, by runRequest
    // on the other thread.
    queue([self = shared_from_this(), delegate = delegate(), block = std::move(block),
           stopped = std::move(stopped)] {
        if (self->runRequest(block) == Opening::Stopping && stopped) stopped();
    });
    return kRequestAccepted;
}

uint32_t CDataOperationManager::requestAsyncComplete(Block block) {
    return request(true, false, std::move(block));
}

uint32_t CDataOperationManager::requestAsyncComplete(Block block, Block stopped) {
    return request(true, false, std::move(block), std::move(stopped));
}

uint32_t CDataOperationManager::requestSyncComplete(Block block) {
    return request(false, false, std::move(block));
}

uint32_t CDataOperationManager::requestThreadComplete(Block block) {
    return request(true, true, std::move(block));
}

// One operation at a time, so blocks queued here run strictly in order.
std::shared_ptr<OperationQueue> CDataOperationManager::singleQueue() {
    std::lock_guard lk(m_fieldsMutex);
    if (!_singleQueue) {
        _singleQueue = std::make_shared<OperationQueue>();
        _singleQueue->setMaxConcurrentOperationCount(1);
    }
    return _singleQueue;
}

std::shared_ptr<OperationQueue> CDataOperationManager::queuePool() {
    std::lock_guard lk(m_fieldsMutex);
    if (!_queuePool) {
        _queuePool = std::make_shared<OperationQueue>();
        // m_queuePoolMaxRun is read only here, when the pool is created.
        _queuePool->setMaxConcurrentOperationCount(static_cast<int>(m_queuePoolMaxRun));
    }
    return _queuePool;
}

uint32_t CDataOperationManager::requestQueueAsyncComplete(Block block) {
    if (!isCanRequest()) return kRequestRefused;
    auto self = shared_from_this();
    singleQueue()->addOperationWithBlock(
        [self, block = std::move(block)] { self->request(block); });
    return kRequestAccepted;
}

uint32_t CDataOperationManager::requestQueueSyncComplete(Block block) {
    uint32_t result = requestQueueAsyncComplete(std::move(block));
    if (result != kRequestAccepted) return result;
    auto queue = singleQueue();
    // From one of the queue's own operations the wait could never end.
    if (!queue->isCurrent()) queue->waitUntilAllOperationsAreFinished();
    return result;
}

void CDataOperationManager::setQueuePoolMaxRun(unsigned count) {
    std::lock_guard lk(m_fieldsMutex);
    // Ignored once the pool exists, since its limit was fixed when it was created.
    if (!_queuePool) m_queuePoolMaxRun = count;
}

uint32_t CDataOperationManager::requestQueuePoolAsyncComplete(Block block) {
    if (!isCanRequest()) return kRequestRefused;
    auto self = shared_from_this();
    queuePool()->addOperationWithBlock([self, block = std::move(block)] { self->request(block); });
    return kRequestAccepted;
}

uint32_t CDataOperationManager::requestInvocationQueuePoolAsyncComplete(
    const std::shared_ptr<Operation>& operation) {
    if (!isCanRequest()) return kRequestRefused;
    // The operation is added as it is, without request, so the state bits do not gate it once it
    // is queued.
    queuePool()->addOperation(operation);
    return kRequestAccepted;
}

std::vector<std::shared_ptr<Operation>> CDataOperationManager::queuePoolTask() {
    std::shared_ptr<OperationQueue> pool;
    {
        std::lock_guard lk(m_fieldsMutex);
        pool = _queuePool;
    }
    return pool ? pool->operations() : std::vector<std::shared_ptr<Operation>>{};
}

std::size_t CDataOperationManager::queuePoolTaskCount() {
    std::shared_ptr<OperationQueue> pool;
    {
        std::lock_guard lk(m_fieldsMutex);
        pool = _queuePool;
    }
    return pool ? pool->operationCount() : 0;
}

void CDataOperationManager::waitUntilAllQueuePoolTasksAreFinished() {
    // The bit stays raised for the whole wait; a call from one of the pool's own operations skips
    // the wait but still sets and clears it.
    onStateQueue([this] { _requestState |= kStateQueuePoolWaiting; });
    std::shared_ptr<OperationQueue> pool;
    {
        std::lock_guard lk(m_fieldsMutex);
        pool = _queuePool;
    }
    if (pool && !pool->isCurrent()) pool->waitUntilAllOperationsAreFinished();
    onStateQueue([this] { _requestState &= ~kStateQueuePoolWaiting; });
}

void CDataOperationManager::dispatchQueueRunType(uint32_t runType, bool checkTerminate,
                                                 Block block) {
    auto wrapper = dispatchQueueWrapper();
    // runType 0 dispatches asynchronously on the third wrapper and 1 waits for it. Any other
    // value, or no wrapper, does nothing. With checkTerminate the block goes through request;
    // without it, the block runs regardless of state.
    if (!wrapper || runType > 1) return;
    auto self = shared_from_this();
    auto task = [self, checkTerminate, block = std::move(block)] {
        if (checkTerminate) {
            self->request(block);
        } else if (block) {
            block();
        }
    };
    if (runType == 0) {
        wrapper->dispatchThreadAsync(std::move(task));
    } else {
        wrapper->dispatchThreadSync(task);
    }
}

// ---- properties -----------------------------------------------------------------------------

std::shared_ptr<CDataOperationManagerDelegate> CDataOperationManager::delegate() const {
    std::lock_guard lk(m_fieldsMutex);
    return _delegate.lock();
}

void CDataOperationManager::setDelegate(std::weak_ptr<CDataOperationManagerDelegate> delegate) {
    std::lock_guard lk(m_fieldsMutex);
    _delegate = std::move(delegate);
}

// A name given to setName wins, even an empty one; otherwise the dynamic class is demangled, so
// subclasses report their own name.
std::string CDataOperationManager::name() const {
    {
        std::lock_guard lk(m_fieldsMutex);
        if (m_nameSet) return _name;
    }
    return demangle(typeid(*this).name());
}

void CDataOperationManager::setName(std::string name) {
    std::lock_guard lk(m_fieldsMutex);
    _name = std::move(name);
    m_nameSet = true;
}

std::shared_ptr<CDispatchQueueWrapper> CDataOperationManager::dispatchQueueWrapper() const {
    std::lock_guard lk(m_fieldsMutex);
    return _thirdDispatchQueueWrapper;
}

void CDataOperationManager::setDispatchQueueWrapper(
    std::shared_ptr<CDispatchQueueWrapper> wrapper) {
    std::lock_guard lk(m_fieldsMutex);
    _thirdDispatchQueueWrapper = std::move(wrapper);
}

// ---- the process-wide serial request queue --------------------------------------------------

namespace {

class CSingleQueueInternal : public CDataOperationManager {};

CDataOperationManager& singleQueueInternal() {
    // Built once, on first use, and never deleted, so it outlives static destruction. It is held
    // by a shared_ptr because the queue methods call shared_from_this.
    static auto* instance =
        new std::shared_ptr<CDataOperationManager>(std::make_shared<CSingleQueueInternal>());
    return **instance;
}

}  // namespace

void CSingleQueue::runAsyncComplete(std::function<void()> block) {
    // The accepted or refused result is discarded.
    singleQueueInternal().requestQueueAsyncComplete(std::move(block));
}

void CSingleQueue::runSyncComplete(std::function<void()> block) {
    // Blocks until the shared serial queue has drained, unless called from one of its own
    // operations.
    singleQueueInternal().requestQueueSyncComplete(std::move(block));
}
