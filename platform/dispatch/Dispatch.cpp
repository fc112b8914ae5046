// Main, global and serial queues; groups, semaphores and once tokens.

#include "Dispatch.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Clock.h"
#include "DispatchInternal.h"
#include "RunLoop.h"

using namespace dispatch_internal;

bool isMainThread() {
    // The process's first thread has the process id as its thread id.
    thread_local const bool main = ::syscall(SYS_gettid) == ::getpid();
    return main;
}

namespace {

// The innermost queue whose block runs on this thread; null outside any block.
thread_local DispatchQueue* t_currentQueue = nullptr;

// Saves the outer queue and restores it when the scope ends, even when the block throws, so a
// synchronous run nested in another queue's block reports the inner queue and then the outer one
// again.
struct CurrentQueueScope {
    DispatchQueue* saved;
    explicit CurrentQueueScope(DispatchQueue* q) : saved(t_currentQueue) { t_currentQueue = q; }
    ~CurrentQueueScope() { t_currentQueue = saved; }
};

}  // namespace

class DispatchQueue::Impl {
public:
    // Only one of the two members is set: a sync turn is a placeholder that marks where a waiting
    // synchronous caller's block falls in the queue's order.
    struct Item {
        std::function<void()> block;
        std::shared_ptr<Ticket> syncTurn;  // a synchronous run waiting for its turn
    };

    Impl(Kind kind, std::string label) : kind(kind), label(std::move(label)) {}

    Kind kind;
    std::string label;
    // Mutable so that the const specific() can lock it.
    mutable std::mutex specificsMutex;
    std::unordered_map<const void*, void*> specifics;

    // Serial queues.
    std::mutex m;
    std::deque<Item> items;
    // Guarded by m; true while a drain is scheduled or running, or while a synchronous caller
    // holds the queue, so at most one thread runs the queue's blocks at a time.
    bool running = false;

    // A serial queue holds one unit of activity while a worker drains it (not one per block:
    // blocks behind one that is parked in a wait cannot run, so they are not pending work).
    static void startDrain(const std::shared_ptr<DispatchQueue>& q) {
        // The unit is added before the job is submitted so that the count cannot reach 0 between
        // queueing and a worker picking the job up; runCounted gives it back when drain returns.
        activityAdd();
        poolSubmit([q] { runCounted([&] { drain(q); }); });
    }

    // Each item is popped under the lock but run outside it, so a block may queue more work on the
    // same queue. running is cleared only when the queue is found empty under the lock, so an
    // async that saw running true is always picked up by this drain.
    static void drain(const std::shared_ptr<DispatchQueue>& q) {
        Impl& self = *q->m_impl;
        for (;;) {
            Item item;
            {
                std::lock_guard lk(self.m);
                if (self.items.empty()) {
                    self.running = false;
                    return;
                }
                item = std::move(self.items.front());
                self.items.pop_front();
            }
            // Returns with running still true: the queue passes to the synchronous caller, whose
            // Resume guard calls resume later. This drain's unit is given back as it returns.
            if (item.syncTurn) {
                // The waiting caller runs its block on its own thread and resumes the queue.
                item.syncTurn->fire();
                return;
            }
            CurrentQueueScope scope(q.get());
            item.block();
        }
    }

    // Called when a synchronous caller is done: with items left, a new drain starts and running
    // stays true; otherwise the queue goes idle.
    static void resume(const std::shared_ptr<DispatchQueue>& q) {
        Impl& self = *q->m_impl;
        {
            std::lock_guard lk(self.m);
            if (self.items.empty()) {
                self.running = false;
                return;
            }
        }
        startDrain(q);
    }
};

DispatchQueue::DispatchQueue(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

DispatchQueue::~DispatchQueue() = default;

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
    // Allocated once and never deleted, so the main queue stays valid during static destruction;
    // each call returns a copy that shares ownership.
    static auto* q = new std::shared_ptr<DispatchQueue>(
        new DispatchQueue(std::make_unique<Impl>(Kind::Main, "main-thread")));
    return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    static auto* q = new std::shared_ptr<DispatchQueue>(
        new DispatchQueue(std::make_unique<Impl>(Kind::Global, "global-default")));
    return *q;
}

std::shared_ptr<DispatchQueue> DispatchQueue::createSerial(std::string label) {
    return std::shared_ptr<DispatchQueue>(
        new DispatchQueue(std::make_unique<Impl>(Kind::Serial, std::move(label))));
}

DispatchQueue* DispatchQueue::current() {
    if (t_currentQueue) return t_currentQueue;
    if (isMainThread()) return main().get();
    return nullptr;
}

void DispatchQueue::async(std::function<void()> block) {
    switch (m_impl->kind) {
        case Kind::Main:
            // The wrapper makes current() report the main queue while the block runs on the main
            // loop.
            RunLoop::main().perform([block = std::move(block)] {
                CurrentQueueScope scope(DispatchQueue::main().get());
                block();
            });
            return;
        case Kind::Global:
            // One unit per block, held from queueing until the block has run.
            activityAdd();
            poolSubmit([q = this, block = std::move(block)]() mutable {
                CurrentQueueScope scope(q);
                // What the block holds is released before the work counts as done.
                runCounted([&] {
                    block();
                    block = nullptr;
                });
            });
            return;
        case Kind::Serial: {
            {
                std::lock_guard lk(m_impl->m);
                m_impl->items.push_back({std::move(block), nullptr});
                // A drain is already running and will reach the new item.
                if (m_impl->running) return;
                m_impl->running = true;
            }
            Impl::startDrain(shared_from_this());
            return;
        }
    }
}

void DispatchQueue::sync(const std::function<void()>& block) {
    switch (m_impl->kind) {
        case Kind::Main: {
            if (isMainThread()) {
                CurrentQueueScope scope(this);
                block();
                return;
            }
            // The block is captured by reference; the caller waits on the ticket until it has run,
            // so the reference outlives its use.
            auto done = std::make_shared<Ticket>();
            RunLoop::main().perform([&block, done] {
                {
                    CurrentQueueScope scope(DispatchQueue::main().get());
                    block();
                }
                done->fire();
            });
            done->wait({"DispatchQueue::sync", &m_impl->label});
            return;
        }
        case Kind::Global: {
            CurrentQueueScope scope(this);
            block();
            return;
        }
        case Kind::Serial: {
            std::shared_ptr<Ticket> turn;
            {
                std::lock_guard lk(m_impl->m);
                // An idle, empty queue is claimed at once; otherwise the caller parks until the
                // drain reaches its turn. Example: block A runs, sync B queues a turn; the drain
                // runs A, fires B's turn and returns; B runs on the caller's thread, then resume
                // finds the queue empty and clears running.
                if (!m_impl->running && m_impl->items.empty()) {
                    m_impl->running = true;
                } else {
                    turn = std::make_shared<Ticket>();
                    m_impl->items.push_back({nullptr, turn});
                }
            }
            if (turn) turn->wait({"DispatchQueue::sync", &m_impl->label});
            auto self = shared_from_this();
            struct Resume {
                std::shared_ptr<DispatchQueue> q;
                // Hands the queue back even when the block throws.
                ~Resume() { Impl::resume(q); }
            } resume{self};
            CurrentQueueScope scope(this);
            block();
            return;
        }
    }
}

void DispatchQueue::after(double seconds, std::function<void()> block) {
    // Both NaN and values of kFarFuture or more fail this test, so the block is dropped.
    if (!(seconds < kFarFuture)) return;  // never (also NaN)
    if (seconds <= 0) {
        async(std::move(block));
        return;
    }
    // Example: on a monotonic time of 1048576 with seconds 2.5, the deadline is 1048578.5. The
    // callback only queues the block, keeping the scheduler callback short; the captured
    // shared_ptr keeps the queue alive until then.
    schedule(Clock::monotonic() + seconds,
             [q = shared_from_this(), block = std::move(block)]() mutable {
                 q->async(std::move(block));
             });
}

void DispatchQueue::setSpecific(const void* key, void* value) {
    std::lock_guard lk(m_impl->specificsMutex);
    // Storing null erases the key, so specific() returns null for both cases alike.
    if (value) {
        m_impl->specifics[key] = value;
    } else {
        m_impl->specifics.erase(key);
    }
}

void* DispatchQueue::specific(const void* key) const {
    std::lock_guard lk(m_impl->specificsMutex);
    auto it = m_impl->specifics.find(key);
    return it == m_impl->specifics.end() ? nullptr : it->second;
}

void* DispatchQueue::getSpecific(const void* key) {
    DispatchQueue* q = current();
    return q ? q->specific(key) : nullptr;
}

const std::string& DispatchQueue::label() const {
    return m_impl->label;
}

DispatchQueue::Kind DispatchQueue::kind() const {
    return m_impl->kind;
}

// ---- groups ---------------------------------------------------------------------------------

struct DispatchGroup::State : Parking {
    long count = 0;
    std::vector<std::pair<std::shared_ptr<DispatchQueue>, std::function<void()>>> notifies;

    // Example: count 2; a leave makes it 1 and returns; the next makes it 0, wakes every waiter
    // and takes the notify blocks. They are queued after the lock is released.
    void leave() {
        decltype(notifies) ready;
        {
            std::lock_guard lk(m);
            if (count == 0) return;  // unbalanced leave: ignored
            if (--count > 0) return;
            wakeAll();
            ready.swap(notifies);
        }
        for (auto& [q, block] : ready) q->async(std::move(block));
    }
};

DispatchGroup::DispatchGroup() : m_state(std::make_shared<State>()) {}

DispatchGroup::~DispatchGroup() = default;

void DispatchGroup::enter() {
    std::lock_guard lk(m_state->m);
    ++m_state->count;
}

void DispatchGroup::leave() {
    m_state->leave();
}

void DispatchGroup::async(const std::shared_ptr<DispatchQueue>& queue,
                          std::function<void()> block) {
    // Entering before queueing keeps the count above 0 before the block can run; the Leave guard
    // leaves even when the block throws, and the shared state outlives the group object.
    enter();
    queue->async([state = m_state, block = std::move(block)] {
        struct Leave {
            State& s;
            ~Leave() { s.leave(); }
        } leave{*state};
        block();
    });
}

void DispatchGroup::notify(const std::shared_ptr<DispatchQueue>& queue,
                           std::function<void()> block) {
    {
        // Checking and appending under the same lock as leave means a notify cannot be missed by a
        // concurrent drop to 0.
        std::lock_guard lk(m_state->m);
        if (m_state->count > 0) {
            m_state->notifies.emplace_back(queue, std::move(block));
            return;
        }
    }
    queue->async(std::move(block));
}

void DispatchGroup::wait() {
    wait(kNever);
}

bool DispatchGroup::wait(double timeoutSeconds) {
    // A negative time-out is clamped to 0, so the deadline is the current time. Example: 0.5 s at
    // monotonic 1048600 gives a deadline of 1048600.5.
    double deadline = timeoutSeconds >= kFarFuture || timeoutSeconds == kNever
                          ? kNever
                          : Clock::monotonic() + std::max(0.0, timeoutSeconds);
    std::unique_lock lk(m_state->m);
    while (m_state->count > 0) {
        // On a time-out the count is read again under the lock, so a group that emptied at the
        // deadline still reports success.
        if (!m_state->wait(lk, {"DispatchGroup::wait"}, deadline)) return m_state->count == 0;
    }
    return true;
}

// ---- semaphores -----------------------------------------------------------------------------

struct DispatchSemaphore::State : Parking {
    long value = 0;
};

DispatchSemaphore::DispatchSemaphore(long value) : m_state(std::make_shared<State>()) {
    m_state->value = value;
}

DispatchSemaphore::~DispatchSemaphore() = default;

bool DispatchSemaphore::signal() {
    std::lock_guard lk(m_state->m);
    // A parked waiter is handed the signal directly; otherwise it is kept for the next wait.
    if (m_state->value >= 0 && m_state->wakeOne()) return true;
    ++m_state->value;
    return false;
}

void DispatchSemaphore::wait() {
    wait(kNever);
}

bool DispatchSemaphore::wait(double timeoutSeconds) {
    double deadline = timeoutSeconds >= kFarFuture || timeoutSeconds == kNever
                          ? kNever
                          : Clock::monotonic() + std::max(0.0, timeoutSeconds);
    std::unique_lock lk(m_state->m);
    // A kept signal is consumed without parking.
    if (m_state->value > 0) {
        --m_state->value;
        return true;
    }
    return m_state->wait(lk, {"DispatchSemaphore::wait"}, deadline);
}

// ---- once -----------------------------------------------------------------------------------

void dispatchOnce(OnceToken& token, const std::function<void()>& block) {
    // Under std::call_once, a block that throws leaves the token unset, so the next caller runs it
    // again.
    std::call_once(token.m_flag, block);
}
