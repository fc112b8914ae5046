#pragma once
// The base of every object that runs requests: a state word (idle, requesting, stopping,
// rejected), a count of requests in progress, three ways to run a request, an optional serial
// operation queue and operation pool, and a tree of attached child managers to which a stop or
// a termination cascades. Every change of the state happens on the object's own re-entrant
// state queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CDispatchQueueWrapper.h"
#include "Lock.h"
#include "OperationQueue.h"

// Marker for the delegates of request managers (subclasses give it operations).
class CDataOperationManagerDelegate {
public:
    virtual ~CDataOperationManagerDelegate() = default;
};

class CDataOperationManager : public std::enable_shared_from_this<CDataOperationManager> {
public:
    // Bits of the state word.
    static constexpr int32_t kStateRejected = 1;
    static constexpr int32_t kStateIdle = 2;
    static constexpr int32_t kStateRequesting = 4;
    static constexpr int32_t kStateStopping = 8;
    static constexpr int32_t kStateQueuePoolWaiting = 16;
    // Answers of the operations that start requests.
    static constexpr uint32_t kRequestAccepted = 2;
    static constexpr uint32_t kRequestRefused = 9;

    using Block = std::function<void()>;
    using Ptr = std::shared_ptr<CDataOperationManager>;
    // Makes a fresh manager of one class (the "class" of attachDOMCls).
    using Factory = std::function<Ptr()>;

    CDataOperationManager();
    explicit CDataOperationManager(std::weak_ptr<CDataOperationManagerDelegate> delegate);
    virtual ~CDataOperationManager();
    CDataOperationManager(const CDataOperationManager&) = delete;
    CDataOperationManager& operator=(const CDataOperationManager&) = delete;

    // A new T with the delegate, attached to the parent; null (and the new object dropped)
    // when there is no parent or the parent refuses (rejected or stopping).
    template <class T = CDataOperationManager>
    static std::shared_ptr<T> initWithDataOperationManagerDelegate(
        std::weak_ptr<CDataOperationManagerDelegate> delegate, const Ptr& parent) {
        auto object = std::make_shared<T>();
        object->setDelegate(std::move(delegate));
        if (!parent || !parent->attachDataOperationManager({object})) return nullptr;
        return object;
    }
    // A new manager that keeps an external wrapper for dispatchQueueRunType.
    static Ptr initWithDispatchQueueWrapper(std::shared_ptr<CDispatchQueueWrapper> wrapper);

    // Makes one attached manager per factory (delegate D, parent this), calls the operation
    // with them when all were made, then detaches them again. False (and the operation not
    // called) when a factory list is empty or an attach was refused.
    bool dataOperationManagerDelegate(
        std::weak_ptr<CDataOperationManagerDelegate> delegate, const std::vector<Factory>& classes,
        const std::function<void(const std::vector<Ptr>&)>& operation);

    bool isRejectRequest();
    bool isStopRequest();
    bool isRequesting();
    // Neither rejected nor stopping.
    virtual bool isCanRequest();
    bool isIsQueuePoolWaitingFinish();
    int32_t requestState();
    int32_t requestCount();

    // Children.
    bool attachDataOperationManager(const std::vector<Ptr>& managers);
    void detachAllDataOperationManager();
    void detachDataOperationManager(const std::vector<Ptr>& managers);
    std::vector<Ptr> attachedDataOperationManagers();
    bool isDOMAttachRequesting();

    // Stopping and terminating.
    void terminateRequestAsyncComplete(std::function<void(bool)> complete);
    void terminateRequestAsyncComplete();
    // Stops what runs now; with `reject` the manager refuses every later request. Without
    // `reject` the call returns once the running requests have ended; from inside a running
    // request of this manager it is refused (false) instead of waiting for ever.
    bool terminateRequest(bool reject);
    bool terminateRequest();
    bool cancelTerminateRequest();
    void stopRequestAsyncComplete(std::function<void(bool)> complete);
    void stopRequestAsyncComplete();
    bool stopRequest();

    // Running requests.
    // Runs the block under the request bookkeeping on the calling thread (skipped when
    // refused).
    void request(const Block& block);
    // 9 when refused, else 2: newThread → queued on the global queue; async → off the main
    // thread (queued from the main thread, inline elsewhere); otherwise inline. A block run
    // inline answers 9 too when its opening step refused it.
    uint32_t request(bool async, bool newThread, Block block);
    // The same for operations whose caller waits for an answer: when the block is refused
    // because the manager is stopping (not rejected), `stopped` runs in its place, once, on
    // the thread the block would have run on (before the call returns when it runs inline;
    // also when a queued block meets a stopping manager at its opening step). A rejected
    // manager runs neither. The answer stays 9 or 2 as above.
    uint32_t request(bool async, bool newThread, Block block, Block stopped);
    uint32_t requestAsyncComplete(Block block);
    uint32_t requestAsyncComplete(Block block, Block stopped);
    uint32_t requestSyncComplete(Block block);
    uint32_t requestThreadComplete(Block block);
    // On the single queue (one at a time, in order), each under the bookkeeping.
    uint32_t requestQueueAsyncComplete(Block block);
    // The same, then waits until the single queue is empty.
    uint32_t requestQueueSyncComplete(Block block);
    // The pool (2 at a time unless set before its creation).
    void setQueuePoolMaxRun(unsigned count);
    uint32_t requestQueuePoolAsyncComplete(Block block);
    uint32_t requestInvocationQueuePoolAsyncComplete(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> queuePoolTask();
    std::size_t queuePoolTaskCount();
    void waitUntilAllQueuePoolTasksAreFinished();

    // Run type 0: queued on the external wrapper; 1: synchronous (re-entrant) run there; other
    // values: nothing. With checkTerminate the block runs under request().
    void dispatchQueueRunType(uint32_t runType, bool checkTerminate, Block block);

    std::shared_ptr<CDataOperationManagerDelegate> delegate() const;
    void setDelegate(std::weak_ptr<CDataOperationManagerDelegate> delegate);
    // The class name unless set.
    std::string name() const;
    void setName(std::string name);
    std::shared_ptr<CDispatchQueueWrapper> dispatchQueueWrapper() const;
    void setDispatchQueueWrapper(std::shared_ptr<CDispatchQueueWrapper> wrapper);

protected:
    // The subclass's own stop; runs on the state queue inside terminateRequest. False aborts
    // the termination.
    virtual bool terminateSelfRequest(bool reject);
    // Empties the child list without the state queue.
    bool _detachDataOperationManager();

private:
    // What the opening step of a request found.
    enum class Opening { Admitted, Rejected, Stopping };
    // request() that tells what the opening step found.
    Opening runRequest(const Block& block);
    Opening openRequest();
    void closeRequest();
    void signalRequestsEnded();
    bool runsRequestOnThisThread() const;
    // The state change of terminateRequest on this manager and its children (depth first);
    // collects the managers whose running requests a stop must wait for.
    bool terminateStep(bool reject, std::vector<Ptr>& toWaitFor);
    void waitUntilRequestsEnded();
    std::shared_ptr<OperationQueue> singleQueue();
    std::shared_ptr<OperationQueue> queuePool();
    template <class F>
    auto onStateQueue(F&& f) -> decltype(f());

    mutable std::mutex m_fieldsMutex;  // guards the fields not under the state queue
    std::weak_ptr<CDataOperationManagerDelegate> _delegate;
    std::string _name;
    bool m_nameSet = false;
    std::vector<Ptr> _arAttachdom;
    int32_t _requestState = kStateIdle;
    int32_t _requestCount = 0;
    std::shared_ptr<OperationQueue> _singleQueue;
    std::shared_ptr<OperationQueue> _queuePool;
    unsigned m_queuePoolMaxRun = 2;
    std::shared_ptr<CDispatchQueueWrapper> _requeststatqueue;
    std::shared_ptr<CDispatchQueueWrapper> _thirdDispatchQueueWrapper;
    // Signalled by the closing step that ends the last running request.
    Condition m_requestsEnded;
};

// The process-wide serial request queue: one block at a time, in order of arrival.
class CSingleQueue {
public:
    CSingleQueue() = delete;
    static void runAsyncComplete(std::function<void()> block);
    static void runSyncComplete(std::function<void()> block);
};
