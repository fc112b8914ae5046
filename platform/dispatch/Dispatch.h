#pragma once
// Queues of blocks: the main queue (drained by the main run loop), the default-priority
// global concurrent queue (a pool of worker threads) and serial queues; groups, counting
// semaphores and once tokens. Every delay and time-out reads Clock (see Clock.h).

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// True on the main thread: the thread that started the process (and runs static
// initialisation); it is the thread that runs the main run loop.
bool isMainThread();

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Kind { Main, Global, Serial };

    // The main queue: its blocks run on the main thread, one at a time, in order, whenever
    // the main run loop runs (in any mode).
    static std::shared_ptr<DispatchQueue> main();
    // The default-priority global concurrent queue: blocks run on pool threads, concurrently.
    static std::shared_ptr<DispatchQueue> global();
    // A new serial queue: blocks run one at a time, in order, on pool threads.
    static std::shared_ptr<DispatchQueue> createSerial(std::string label);

    // The queue whose block runs on the calling thread: the innermost synchronous or
    // asynchronous run; the main queue on the main thread outside any other queue's block;
    // null on other threads outside any block.
    static DispatchQueue* current();

    virtual ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    // Queues the block and returns at once.
    void async(std::function<void()> block);
    // Runs the block and returns when it has run. Serial queue: the block runs on the calling
    // thread once every block queued before it has run (from the queue's own block it
    // deadlocks, like any non-re-entrant lock). Global queue: inline. Main queue: inline on the
    // main thread; from another thread the caller waits until the main loop has run it.
    void sync(const std::function<void()>& block);
    // Queues the block when `seconds` have passed on the clock (0 or less: at once, but never
    // inline).
    void after(double seconds, std::function<void()> block);

    // Queue-specific values: a value (or null to remove) stored under a key on this queue.
    void setSpecific(const void* key, void* value);
    void* specific(const void* key) const;
    // The value under `key` of the queue whose block runs on the calling thread (see
    // current()); null when there is no current queue or no such value.
    static void* getSpecific(const void* key);

    const std::string& label() const;
    Kind kind() const;
    bool isMain() const { return kind() == Kind::Main; }
    bool isGlobal() const { return kind() == Kind::Global; }

    class Impl;

protected:
    explicit DispatchQueue(std::unique_ptr<Impl> impl);

private:
    friend class Impl;
    std::unique_ptr<Impl> m_impl;
};

// A group of blocks to wait for or be told about. Thread-safe.
class DispatchGroup {
public:
    DispatchGroup();
    ~DispatchGroup();
    DispatchGroup(const DispatchGroup&) = delete;
    DispatchGroup& operator=(const DispatchGroup&) = delete;

    void enter();
    void leave();
    // Queues the block on the queue as a member of the group.
    void async(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
    // Queues the block on the queue once the group is empty (at once when it is now).
    void notify(const std::shared_ptr<DispatchQueue>& queue, std::function<void()> block);
    // Waits until every member has finished.
    void wait();
    // The same with a time-out in seconds on the clock; false when it ran out first.
    bool wait(double timeoutSeconds);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A counting semaphore. A signal before the wait is not lost; waiters are served in order.
class DispatchSemaphore {
public:
    explicit DispatchSemaphore(long value = 0);
    ~DispatchSemaphore();
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    // Returns true when it woke a waiter.
    bool signal();
    void wait();
    // False when `timeoutSeconds` passed on the clock before a signal came.
    bool wait(double timeoutSeconds);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// Runs a block once per token, however many threads ask; later callers wait until the first
// run has finished.
class OnceToken {
public:
    OnceToken() = default;
    OnceToken(const OnceToken&) = delete;
    OnceToken& operator=(const OnceToken&) = delete;

private:
    friend void dispatchOnce(OnceToken& token, const std::function<void()>& block);
    std::once_flag m_flag;
};

void dispatchOnce(OnceToken& token, const std::function<void()>& block);
