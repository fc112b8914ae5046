// Operations and operation queues on the worker pool.

#include "OperationQueue.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "DispatchInternal.h"

using namespace dispatch_internal;

// The flags, blocks and completion are guarded by the inherited mutex m; only cancelled is atomic,
// so isCancelled() and cancel() can check it without taking m.
struct Operation::State : Parking {
    std::atomic<bool> cancelled{false};
    bool executing = false;
    bool finished = false;
    bool enqueued = false;
    std::vector<std::function<void()>> blocks;
    std::function<void()> completion;
    // Set by addOperation under m; weak, so a queued operation does not keep its queue alive, and
    // cancel() uses it to pull the operation out of pending.
    std::weak_ptr<OperationQueue::State> queue;
};

// pending keeps operations in the order added; running holds those handed to the pool until
// execute() removes them, so count() includes an operation until its start() has returned.
struct OperationQueue::State : Parking {
    int maxConcurrent = kDefaultMaxConcurrentOperationCount;
    std::string name;
    std::deque<std::shared_ptr<Operation>> pending;
    std::vector<std::shared_ptr<Operation>> running;

    // Each pool task holds this shared pointer, so the state outlives the OperationQueue object
    // while operations are still running.
    std::shared_ptr<State> self() { return std::static_pointer_cast<State>(shared_from_this()); }
    std::size_t count() const { return pending.size() + running.size(); }

    // With m held: starts what the limit allows; returns the cancelled operations it dropped.
    std::vector<std::shared_ptr<Operation>> pump() {
        std::vector<std::shared_ptr<Operation>> dropped;
        // A negative limit means no limit and 0 starts nothing; with a limit of 2, one running and
        // three pending, one is started and the loop stops with two running.
        while (!pending.empty() &&
               (maxConcurrent < 0 || static_cast<int>(running.size()) < maxConcurrent)) {
            auto op = std::move(pending.front());
            pending.pop_front();
            // Cancelled operations take no slot; they are returned so the caller can finish them
            // after releasing m.
            if (op->isCancelled()) {
                dropped.push_back(std::move(op));
                continue;
            }
            // A running operation is one unit of activity; queued ones wait for a slot and are
            // not pending work of their own.
            running.push_back(op);
            activityAdd();
            poolSubmit([q = self(), op] { q->execute(op); });
        }
        // Wakes waitUntilAllOperationsAreFinished once nothing is pending or running.
        if (count() == 0) wakeAll();
        return dropped;
    }

    static void finishDropped(const std::vector<std::shared_ptr<Operation>>& dropped) {
        for (auto& op : dropped) op->finish();
    }

    void execute(const std::shared_ptr<Operation>& op);
};

namespace {
// Set while a worker runs one of a queue's operations; isCurrent() compares against it.
thread_local OperationQueue::State* t_currentOperationQueue = nullptr;
}

void OperationQueue::State::execute(const std::shared_ptr<Operation>& op) {
    // The previous value is saved and restored so an outer setting on this thread survives.
    auto* saved = t_currentOperationQueue;
    t_currentOperationQueue = this;
    runCounted([&] {
        op->start();
        std::vector<std::shared_ptr<Operation>> dropped;
        {
            std::lock_guard lk(m);
            // The operation is removed only after start() returned, so its slot frees once it has
            // finished; pump() then refills that slot.
            running.erase(std::find(running.begin(), running.end(), op));
            dropped = pump();
        }
        // Finishing runs completion blocks, which may call back into this queue, so it happens
        // outside m.
        finishDropped(dropped);
    });
    t_currentOperationQueue = saved;
}

// ---- Operation ------------------------------------------------------------------------------

Operation::Operation() : m_state(std::make_shared<State>()) {}

Operation::~Operation() = default;

std::shared_ptr<Operation> Operation::block(std::function<void()> block) {
    auto op = std::make_shared<Operation>();
    op->addExecutionBlock(std::move(block));
    return op;
}

std::shared_ptr<Operation> Operation::invocation(std::function<void()> call) {
    return block(std::move(call));
}

void Operation::addExecutionBlock(std::function<void()> block) {
    // Empty functions are ignored, and so are blocks added once the operation has started or
    // finished.
    if (!block) return;
    std::lock_guard lk(m_state->m);
    if (m_state->executing || m_state->finished) return;
    m_state->blocks.push_back(std::move(block));
}

void Operation::cancel() {
    // exchange makes a second cancel() a no-op.
    if (m_state->cancelled.exchange(true)) return;
    std::shared_ptr<OperationQueue::State> queue;
    {
        std::lock_guard lk(m_state->m);
        queue = m_state->queue.lock();
    }
    if (!queue) return;
    // A queued operation leaves its queue at once, without running.
    std::shared_ptr<Operation> self;
    {
        std::lock_guard lk(queue->m);
        auto it =
            std::find_if(queue->pending.begin(), queue->pending.end(),
                         [this](const std::shared_ptr<Operation>& o) { return o.get() == this; });
        // An operation already running, or not found in pending, keeps running and only sees the
        // flag.
        if (it == queue->pending.end()) return;
        self = std::move(*it);
        queue->pending.erase(it);
        if (queue->count() == 0) queue->wakeAll();
    }
    // A dropped operation never becomes executing but still finishes, so its waiters and
    // completion block run.
    OperationQueue::State::finishDropped({self});
}

bool Operation::isCancelled() const {
    return m_state->cancelled.load();
}

bool Operation::isExecuting() const {
    std::lock_guard lk(m_state->m);
    return m_state->executing;
}

bool Operation::isFinished() const {
    std::lock_guard lk(m_state->m);
    return m_state->finished;
}

void Operation::waitUntilFinished() {
    // The loop rechecks finished after every wake, so a wake without a finish waits again.
    std::unique_lock lk(m_state->m);
    while (!m_state->finished) m_state->wait(lk, {"Operation::waitUntilFinished"});
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard lk(m_state->m);
    m_state->completion = std::move(block);
}

void Operation::main() {
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard lk(m_state->m);
        // The blocks are copied so they run without m held.
        blocks = m_state->blocks;
    }
    for (auto& b : blocks) b();
}

void Operation::start() {
    {
        std::lock_guard lk(m_state->m);
        // start() runs at most once; a second call returns at once.
        if (m_state->executing || m_state->finished) return;
        m_state->executing = true;
    }
    // Cancelled before start, main() is skipped but finish() still runs.
    if (!isCancelled()) main();
    finish();
}

void Operation::finish() {
    std::function<void()> completion;
    {
        std::lock_guard lk(m_state->m);
        // finish() acts only once, whether it is reached from start() or from a drop.
        if (m_state->finished) return;
        m_state->executing = false;
        m_state->finished = true;
        // The completion is moved out so it runs once, outside m, and the blocks are released.
        completion = std::move(m_state->completion);
        m_state->blocks.clear();
        m_state->wakeAll();
    }
    if (completion) completion();
}

// ---- OperationQueue -------------------------------------------------------------------------

OperationQueue::OperationQueue() : m_state(std::make_shared<State>()) {}

OperationQueue::~OperationQueue() = default;

void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lk(m_state->m);
        // Any negative count becomes the default of -1, which is unlimited.
        m_state->maxConcurrent = count < 0 ? kDefaultMaxConcurrentOperationCount : count;
        // Raising the limit starts waiting operations at once.
        dropped = m_state->pump();
    }
    State::finishDropped(dropped);
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard lk(m_state->m);
    return m_state->maxConcurrent;
}

void OperationQueue::setName(std::string name) {
    std::lock_guard lk(m_state->m);
    m_state->name = std::move(name);
}

std::string OperationQueue::name() const {
    std::lock_guard lk(m_state->m);
    return m_state->name;
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation) {
    if (!operation) return;
    {
        auto& s = operation->state();
        std::lock_guard lk(s.m);
        // An operation belongs to one queue and runs once.
        if (s.enqueued || s.finished || s.executing) return;
        s.enqueued = true;
        // queue is set before the operation is pushed to pending, so a cancel() from then on can
        // find the queue.
        s.queue = m_state;
    }
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard lk(m_state->m);
        m_state->pending.push_back(operation);
        dropped = m_state->pump();
    }
    State::finishDropped(dropped);
}

void OperationQueue::addOperationWithBlock(std::function<void()> block) {
    addOperation(Operation::block(std::move(block)));
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& operations,
                                   bool waitUntilFinished) {
    for (auto& op : operations) addOperation(op);
    if (!waitUntilFinished) return;
    // Null entries were skipped by addOperation and are skipped here too.
    for (auto& op : operations)
        if (op) op->waitUntilFinished();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
    std::unique_lock lk(m_state->m);
    while (m_state->count() > 0)
        m_state->wait(lk, {"OperationQueue::waitUntilAllOperationsAreFinished", &m_state->name});
}

void OperationQueue::cancelAllOperations() {
    std::vector<std::shared_ptr<Operation>> dropped;
    std::vector<std::shared_ptr<Operation>> running;
    {
        std::lock_guard lk(m_state->m);
        // Pending operations are taken out under m; their flags are set and they are finished
        // after it is released.
        dropped.assign(m_state->pending.begin(), m_state->pending.end());
        m_state->pending.clear();
        running = m_state->running;
        if (m_state->count() == 0) m_state->wakeAll();
    }
    for (auto& op : dropped) op->m_state->cancelled.store(true);
    // Running operations are only flagged; they stay in running until execute() removes them.
    for (auto& op : running) op->m_state->cancelled.store(true);
    State::finishDropped(dropped);
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard lk(m_state->m);
    return m_state->count();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard lk(m_state->m);
    // Running operations come first, then pending ones in the order they were added.
    std::vector<std::shared_ptr<Operation>> out(m_state->running.begin(), m_state->running.end());
    out.insert(out.end(), m_state->pending.begin(), m_state->pending.end());
    return out;
}

bool OperationQueue::isCurrent() const {
    return t_currentOperationQueue == m_state.get();
}
