/*
 * Checks where and when each dispatch helper runs its block, calling every helper once from the
 * main thread and once from a worker on the global queue. Each entry from cases() pairs a helper
 * with the Expect for both callers. callHelper runs the helper and reports whether the block had
 * already run. Observation records the block's thread and queue, and check pumps the main run loop
 * until the block has run before it compares. Further tests cover synchronous runs made from the
 * marked serial queue itself, the concurrency of dispatchGroupWaitAll, and main-thread delays
 * under a manual clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDispatchHelpers.h"
#include "Clock.h"
#include "RunLoop.h"

namespace {

// Where and when a helper ran its block, seen from the caller.
enum class Expect {
    Inline,        // before the helper returned, on the calling thread
    SyncMain,      // before it returned, on the main thread (the caller is a worker)
    SyncSerial,    // before it returned, on the serial queue
    SyncGlobal,    // before it returned, on the global queue
    QueuedMain,    // after it returned, on the main thread
    QueuedGlobal,  // after it returned, on the global queue
    QueuedSerial,  // after it returned, on the serial queue
};

// Shared by the caller and the block, which may run on another thread, so record writes every
// field under m and check reads them under m.
struct Observation {
    std::mutex m;
    bool ran = false;
    bool onMain = false;
    bool onCaller = false;
    std::string queue;
    // A block expected on another thread first waits until the helper has returned, so that
    // "queued" is told from "ran before returning" without a race.
    bool waitForReturn = false;
    // Starts at zero, so a block that waits on it stays parked until callHelper signals after the
    // helper has returned. callHelper signals once whether or not a block waits.
    DispatchSemaphore returned{0};

    void record(std::thread::id caller) {
        // The wait comes before the lock so that hasRun on the caller can still take m and see
        // false while the block is held back.
        if (waitForReturn) returned.wait();
        std::lock_guard lk(m);
        ran = true;
        onMain = isMainThread();
        onCaller = std::this_thread::get_id() == caller;
        // When no current queue is reported, the label stays empty, and the Sync and Queued serial
        // and global checks then fail.
        queue = DispatchQueue::current() ? DispatchQueue::current()->label() : "";
    }
    bool hasRun() {
        std::lock_guard lk(m);
        return ran;
    }
};

const char* const kSerialLabel = "helpers-serial";
// Only its address is used: the serial queue stores itself under &kSerialKey, and the serial cases
// pass the same address to the helpers.
const char kSerialKey = 0;

std::shared_ptr<DispatchQueue> serialQueue() {
    // The heap-allocated static is created on the first call and never destroyed, so both tests'
    // calls to cases() and the re-entrancy test share one queue with the same label and mark.
    static auto* q = new std::shared_ptr<DispatchQueue>([] {
        auto q = DispatchQueue::createSerial(kSerialLabel);
        // The stored value is the queue's own pointer, so a lookup under &kSerialKey made on this
        // queue gives back the queue itself.
        q->setSpecific(&kSerialKey, q.get());
        return q;
    }());
    return *q;
}

using Helper = std::function<void(DispatchBlock)>;

// fromMain applies when the helper is called on the main thread, and fromWorker applies when it is
// called from a block on the global queue.
struct Case {
    const char* name;
    Helper helper;
    Expect fromMain;
    Expect fromWorker;
};

// Calls the helper on the calling thread and returns whether the block had run by then.
bool callHelper(const Helper& helper, Expect expect, Observation& o) {
    // Only blocks expected on another thread wait for the return. An Inline or Sync block that
    // waited would never finish, because the helper waits for it before returning. From the main
    // thread, a main-queue block cannot run before the run loop turns, so it needs no wait.
    o.waitForReturn = expect == Expect::QueuedGlobal || expect == Expect::QueuedSerial ||
                      (expect == Expect::QueuedMain && !isMainThread());
    auto caller = std::this_thread::get_id();
    // The block holds o by reference, so o must outlive it; check does not return until the block
    // has run.
    helper([&o, caller] { o.record(caller); });
    // Read before the signal: a queued block is still parked on returned, so false here shows that
    // it ran only after the helper returned.
    bool ran = o.hasRun();
    o.returned.signal();
    return ran;
}

void check(Expect expect, bool beforeReturn, Observation& o) {
    // Pumping the main loop lets main-queue blocks run. A false from runUntil within its limit of
    // 60 fails the case before any field is read.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return o.hasRun(); }, 60));
    std::lock_guard lk(o.m);
    switch (expect) {
        case Expect::Inline:
            EXPECT_TRUE(beforeReturn);
            EXPECT_TRUE(o.onCaller);
            break;
        case Expect::SyncMain:
            EXPECT_TRUE(beforeReturn);
            EXPECT_TRUE(o.onMain);
            break;
        case Expect::SyncSerial:
            EXPECT_TRUE(beforeReturn);
            EXPECT_EQ(o.queue, kSerialLabel);
            break;
        case Expect::SyncGlobal:
            EXPECT_TRUE(beforeReturn);
            EXPECT_FALSE(o.onMain);
            // The caller is never on the global queue, so SyncGlobal means the helper handed the
            // block to the global queue and still waited for it, as dispatchGroupWaitAll does.
            EXPECT_EQ(o.queue, DispatchQueue::global()->label());
            break;
        case Expect::QueuedMain:
            EXPECT_FALSE(beforeReturn);
            EXPECT_TRUE(o.onMain);
            break;
        case Expect::QueuedGlobal:
            EXPECT_FALSE(beforeReturn);
            EXPECT_FALSE(o.onMain);
            EXPECT_EQ(o.queue, DispatchQueue::global()->label());
            break;
        case Expect::QueuedSerial:
            EXPECT_FALSE(beforeReturn);
            EXPECT_EQ(o.queue, kSerialLabel);
            break;
    }
}

// The helper lambdas capture the queue shared_ptrs by value, so each queue stays alive as long as
// its case.
std::vector<Case> cases() {
    auto main = DispatchQueue::main();
    auto global = DispatchQueue::global();
    auto serial = serialQueue();
    // Example: dispatchMainThread(false, b) runs inline on the main thread but queues to main from
    // a worker. dispatchOffMainThread is the mirror: queued to global from main and inline from a
    // worker. The serial queue with its key gives SyncSerial from both callers, because neither
    // caller runs on that queue.
    return {
        {"dispatchMainQueueAsync", [](auto b) { dispatchMainQueueAsync(b); }, Expect::QueuedMain,
         Expect::QueuedMain},
        {"dispatchMainQueueSync", [](auto b) { dispatchMainQueueSync(b); }, Expect::Inline,
         Expect::SyncMain},
        {"dispatchMainThread sync", [](auto b) { dispatchMainThread(true, b); }, Expect::Inline,
         Expect::SyncMain},
        {"dispatchMainThread async", [](auto b) { dispatchMainThread(false, b); }, Expect::Inline,
         Expect::QueuedMain},
        {"dispatchOffMainThread", [](auto b) { dispatchOffMainThread(b); }, Expect::QueuedGlobal,
         Expect::Inline},
        {"dispatchGlobalQueueAsync", [](auto b) { dispatchGlobalQueueAsync(b); },
         Expect::QueuedGlobal, Expect::QueuedGlobal},
        // (A delay of 0 asked for by a worker may fire before the worker looks.)
        {"dispatchMainThreadAfterDelay 0", [](auto b) { dispatchMainThreadAfterDelay(0, b); },
         Expect::QueuedMain, Expect::QueuedMain},
        {"dispatchMainThreadAfterDelay 1", [](auto b) { dispatchMainThreadAfterDelay(1, b); },
         Expect::QueuedMain, Expect::QueuedMain},
        {"dispatchQueueRun main sync", [main](auto b) { dispatchQueueRun(main, nullptr, true, b); },
         Expect::Inline, Expect::SyncMain},
        {"dispatchQueueRun main async",
         [main](auto b) { dispatchQueueRun(main, nullptr, false, b); }, Expect::QueuedMain,
         Expect::QueuedMain},
        {"dispatchQueueRun global sync",
         [global](auto b) { dispatchQueueRun(global, nullptr, true, b); }, Expect::Inline,
         Expect::Inline},
        {"dispatchQueueRun global async",
         [global](auto b) { dispatchQueueRun(global, nullptr, false, b); }, Expect::QueuedGlobal,
         Expect::QueuedGlobal},
        {"dispatchQueueRun serial sync",
         [serial](auto b) { dispatchQueueRun(serial, &kSerialKey, true, b); }, Expect::SyncSerial,
         Expect::SyncSerial},
        {"dispatchQueueRun serial async",
         [serial](auto b) { dispatchQueueRun(serial, &kSerialKey, false, b); },
         Expect::QueuedSerial, Expect::QueuedSerial},
        {"dispatchQueueSync serial",
         [serial](auto b) { dispatchQueueSync(serial, &kSerialKey, b); }, Expect::SyncSerial,
         Expect::SyncSerial},
        {"dispatchQueueSync global", [global](auto b) { dispatchQueueSync(global, nullptr, b); },
         Expect::Inline, Expect::Inline},
        {"dispatchGroupWaitAll", [](auto b) { dispatchGroupWaitAll({b}); }, Expect::SyncGlobal,
         Expect::SyncGlobal},
    };
}

}  // namespace

TEST(DispatchHelpers, InlineOrQueuedFromTheMainThread) {
    ManualClockScope clock;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        Observation o;
        // Called directly on the main thread, so fromMain is the expectation.
        bool beforeReturn = callHelper(c.helper, c.fromMain, o);
        check(c.fromMain, beforeReturn, o);
    }
}

TEST(DispatchHelpers, InlineOrQueuedFromAWorker) {
    ManualClockScope clock;
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        // This is the zero-delay case that the note inside cases() marks as unreliable from a
        // worker.
        if (std::string(c.name) == "dispatchMainThreadAfterDelay 0") continue;
        Observation o;
        // -1 means the worker has not finished callHelper yet; 1 and 0 carry its result back to
        // the main thread.
        std::atomic<int> beforeReturn{-1};
        DispatchQueue::global()->async(
            [&] { beforeReturn = callHelper(c.helper, c.fromWorker, o) ? 1 : 0; });
        // The main thread must keep its loop running while it waits, because SyncMain and
        // QueuedMain blocks sent by the worker need the main loop; a plain blocking wait would
        // leave the worker stuck.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return beforeReturn.load() >= 0; }, 60));
        check(c.fromWorker, beforeReturn.load() == 1, o);
    }
}

// From code that already runs on the marked serial queue, synchronous runs are inline.
TEST(DispatchHelpers, SynchronousRunsFromTheQueueItselfAreInline) {
    ManualClockScope clock;
    auto serial = serialQueue();
    std::atomic<int> results{0};
    std::atomic<bool> done{false};
    // The whole body runs on the serial queue, so both synchronous calls below come from code that
    // is already on the marked queue.
    serial->async([&] {
        auto caller = std::this_thread::get_id();
        bool ran = false;
        // If this call queued instead of running inline, it would wait behind the very block that
        // is waiting for it.
        dispatchQueueRun(serial, &kSerialKey, true,
                         [&] { ran = std::this_thread::get_id() == caller; });
        // The count grows only when the block ran on the caller's thread, so 2 means both helpers
        // ran inline.
        if (ran) ++results;
        ran = false;
        dispatchQueueSync(serial, &kSerialKey, [&] { ran = std::this_thread::get_id() == caller; });
        if (ran) ++results;
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 60));
    EXPECT_EQ(results.load(), 2);
}

TEST(DispatchHelpers, GroupWaitAllRunsEveryBlockConcurrently) {
    ManualClockScope clock;
    // Three blocks that wait for each other finish only when they run at once.
    DispatchSemaphore a(0), b(0), c(0);
    std::atomic<int> done{0};
    dispatchGroupWaitAll({[&] {
                              // Each block signals its own semaphore twice, once for each of the
                              // two other blocks that wait on it.
                              a.signal();
                              a.signal();
                              // A block run alone would stop here for good, so each of the three
                              // must be on its own thread at the same time.
                              b.wait();
                              c.wait();
                              ++done;
                          },
                          [&] {
                              b.signal();
                              b.signal();
                              a.wait();
                              c.wait();
                              ++done;
                          },
                          [&] {
                              c.signal();
                              c.signal();
                              a.wait();
                              b.wait();
                              ++done;
                          }});
    // No extra wait is needed: the helper returned only after all three blocks had finished.
    EXPECT_EQ(done.load(), 3);
    // An empty list is passed as well; the call must return, or the test would stall here.
    dispatchGroupWaitAll({});
}

TEST(DispatchHelpers, MainThreadAfterDelayFiresAtItsTimeInTheDefaultMode) {
    ManualClockScope clock;
    double start = Clock::monotonic();
    std::vector<double> ran;
    dispatchMainThreadAfterDelay(30, [&] { ran.push_back(Clock::monotonic() - start); });
    // Scheduled out of order: 30 seconds, then 10 seconds.
    dispatchMainThreadAfterDelay(10, [&] { ran.push_back(Clock::monotonic() - start); });
    // While the user drags, the firing waits.
    RunLoop::main().runFor(40, RunLoopMode::Tracking);
    // Forty seconds passed in tracking mode, beyond both deadlines, yet neither block fired.
    EXPECT_TRUE(ran.empty());
    RunLoop::main().runPending();
    // Back in the default mode, both overdue blocks fire at once and each sees elapsed 40,
    // including the one due at 10.
    EXPECT_EQ(ran, (std::vector<double>{40, 40}));
    dispatchMainThreadAfterDelay(5, [&] { ran.push_back(Clock::monotonic() - start); });
    // Advancing the manual clock alone fires the new block, at 40 + 5 = 45, with no explicit run
    // loop call.
    Clock::advance(5);
    EXPECT_EQ(ran.back(), 45);
}

TEST(DispatchHelpers, MainThreadAfterDelayFromAWorkerNeverWaitsForTheMainThread) {
    ManualClockScope clock;
    const double start = Clock::monotonic();
    std::vector<double> ran;
    // The main thread waits for the worker, as it waits when it stops work that runs there.
    DispatchGroup worker;
    worker.async(DispatchQueue::global(), [&] {
        // Scheduling is done from the worker, and its deadline is measured from this call.
        dispatchMainThreadAfterDelay(10, [&] { ran.push_back(Clock::monotonic() - start); });
    });
    // The main thread blocks until the worker returns; if scheduling needed the main thread, this
    // would never return.
    worker.wait();
    RunLoop::main().runPending();
    Clock::advance(4);
    // Four of ten seconds have passed, so nothing fires; six more reach exactly 10.
    EXPECT_TRUE(ran.empty());
    Clock::advance(6);
    EXPECT_EQ(ran, (std::vector<double>{10}));
}
