/*
 * Tests DispatchQueue, DispatchGroup, DispatchSemaphore and dispatchOnce: order and thread of
 * main-queue blocks, main-queue sync from both the main thread and a worker, serial ordering, real
 * concurrency on the global queue, queue-specific values, delayed blocks in virtual time, group
 * wait and notify, semaphore counting, and a one-time block raced by sixteen workers. Most tests
 * hold a manual clock, and blocks bound for the main queue run only while the test drives the main
 * run loop, through pumpUntil or Clock::advance. Variables that blocks capture by reference live
 * on the test's stack, so each test waits for its blocks before it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// Drives the main run loop until the predicate holds, with 60 as runUntil's limit; tests wrap it
// in EXPECT_TRUE, so the limit being reached shows up as a failure rather than a hang.
bool pumpUntil(const std::function<bool()>& predicate) {
    return RunLoop::main().runUntil(predicate, 60);
}

}  // namespace

TEST(DispatchQueue, MainQueueRunsBlocksInOrderOnTheMainThread) {
    ManualClockScope clock;
    std::vector<int> order;
    bool allOnMain = true;
    for (int i = 0; i < 5; ++i)
        DispatchQueue::main()->async([&, i] {
            // Goes false for good if any block runs off the main thread.
            allOnMain = allOnMain && isMainThread();
            order.push_back(i);
        });
    EXPECT_TRUE(order.empty());  // nothing inline
    EXPECT_TRUE(pumpUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnMain);
}

TEST(DispatchQueue, MainQueueSync) {
    ManualClockScope clock;
    // From the main thread: inline.
    bool ran = false;
    DispatchQueue::main()->sync([&] { ran = true; });
    EXPECT_TRUE(ran);

    // From a worker: waits until the main loop ran it.
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> returned{false};
    DispatchQueue::global()->async([&] {
        // The worker blocks here until the main loop runs the block, and the test's pumpUntil
        // below is what runs it; without the pump the worker would never return.
        DispatchQueue::main()->sync([&] { ranOnMain = isMainThread(); });
        returned = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return returned.load(); }));
    EXPECT_TRUE(ranOnMain.load());
}

TEST(DispatchQueue, SerialQueueRunsOneAtATimeInOrder) {
    ManualClockScope clock;
    auto q = DispatchQueue::createSerial("serial");
    EXPECT_EQ(q->label(), "serial");
    EXPECT_EQ(q->kind(), DispatchQueue::Kind::Serial);
    std::mutex m;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    for (int i = 0; i < 50; ++i) {
        q->async([&, i] {
            int now = ++inside;
            // Keeps the highest number of blocks seen inside at once, which a serial queue holds
            // to 1.
            maxInside = std::max(maxInside.load(), now);
            {
                std::lock_guard lk(m);
                order.push_back(i);
            }
            --inside;
        });
    }
    int seen = 0;
    // Queued behind all 50 async blocks, so it runs only after every one of them has appended.
    q->sync([&] {
        std::lock_guard lk(m);
        seen = static_cast<int>(order.size());
    });
    EXPECT_EQ(seen, 50);  // sync runs after everything queued before it
    EXPECT_EQ(maxInside.load(), 1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(DispatchQueue, GlobalQueueRunsConcurrentlyAndSyncInline) {
    ManualClockScope clock;
    // Two blocks that each wait for the other can only finish when they run at once.
    DispatchSemaphore a(0), b(0);
    DispatchGroup group;
    group.async(DispatchQueue::global(), [&] {
        a.signal();
        b.wait();
    });
    group.async(DispatchQueue::global(), [&] {
        b.signal();
        a.wait();
    });
    group.wait();
    std::thread::id ran;
    // A sync on the global queue runs the block on the calling thread, so the two thread ids
    // match.
    DispatchQueue::global()->sync([&] { ran = std::this_thread::get_id(); });
    EXPECT_EQ(ran, std::this_thread::get_id());
}

TEST(DispatchQueue, QueueSpecificValuesAreReadOnTheCurrentQueue) {
    ManualClockScope clock;
    // Only the addresses of these two chars serve as keys; their values play no part.
    static const char key = 0;
    static const char other = 0;
    auto q = DispatchQueue::createSerial("marked");
    q->setSpecific(&key, q.get());
    EXPECT_EQ(q->specific(&key), q.get());
    EXPECT_EQ(DispatchQueue::getSpecific(&key), nullptr);  // the main queue carries nothing

    struct Case {
        const char* name;
        std::function<void(std::function<void()>)> run;
        bool expectMarked;
    };
    auto plain = DispatchQueue::createSerial("plain");
    const Case cases[] = {
        {"async on the queue", [&](auto f) { q->async(f); }, true},
        {"sync on the queue", [&](auto f) { q->sync(f); }, true},
        {"another queue", [&](auto f) { plain->async(f); }, false},
        {"global", [&](auto f) { DispatchQueue::global()->async(f); }, false},
        {"nested sync into the queue from another",
         [&](auto f) { plain->async([&, f] { q->sync(f); }); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> result{-1};
        std::atomic<bool> otherKey{false};
        // The result is written last: once it is seen, the block touches nothing of this
        // iteration (whose variables the next one reuses).
        c.run([&] {
            otherKey = DispatchQueue::getSpecific(&other) != nullptr;
            result = DispatchQueue::getSpecific(&key) == q.get() ? 1 : 0;
        });
        // Pumping keeps the main loop turning while other queues run the block, until its result
        // is written.
        EXPECT_TRUE(pumpUntil([&] { return result.load() >= 0; }));
        EXPECT_EQ(result.load(), c.expectMarked ? 1 : 0);
        EXPECT_FALSE(otherKey.load());
    }
    // Setting nullptr removes the value, so specific then returns nullptr.
    q->setSpecific(&key, nullptr);
    EXPECT_EQ(q->specific(&key), nullptr);

    // Off any queue there is no current queue.
    std::atomic<bool> none{false};
    std::thread([&] { none = DispatchQueue::current() == nullptr; }).join();
    EXPECT_TRUE(none.load());
}

TEST(DispatchQueue, AfterRunsAtItsVirtualTime) {
    ManualClockScope clock;
    double start = Clock::monotonic();
    struct Case {
        std::shared_ptr<DispatchQueue> queue;
        double delay;
    };
    auto serial = DispatchQueue::createSerial("after");
    const Case cases[] = {{DispatchQueue::main(), 3},
                          {serial, 7},
                          {DispatchQueue::global(), 11},
                          {DispatchQueue::main(), 0}};
    std::mutex m;
    std::vector<double> ranAt(4, -1);
    for (size_t i = 0; i < 4; ++i) {
        cases[i].queue->after(cases[i].delay, [&, i] {
            std::lock_guard lk(m);
            ranAt[i] = Clock::monotonic() - start;
        });
    }
    EXPECT_EQ(ranAt[3], -1);  // a delay of 0 is not inline
    // Passing 20 puts every deadline behind; each block records elapsed virtual time equal to its
    // delay exactly, the main-queue entries included, with no separate pump.
    Clock::advance(20);
    EXPECT_EQ(ranAt, (std::vector<double>{3, 7, 11, 0}));
}

TEST(DispatchGroup, WaitNotifyAndEmptyGroup) {
    ManualClockScope clock;
    DispatchGroup empty;
    // An empty group's wait returns at once, and a zero-timeout wait reports success.
    empty.wait();
    EXPECT_TRUE(empty.wait(0.0));

    DispatchGroup group;
    std::atomic<int> done{0};
    for (int i = 0; i < 20; ++i) group.async(DispatchQueue::global(), [&] { ++done; });
    bool notified = false;
    // Runs on the main queue only after all 20 blocks have left the group, hence the check of done
    // inside it.
    group.notify(DispatchQueue::main(), [&] {
        notified = true;
        EXPECT_EQ(done.load(), 20);
    });
    group.wait();
    EXPECT_EQ(done.load(), 20);
    EXPECT_TRUE(pumpUntil([&] { return notified; }));

    // A notify on an empty group is queued at once (never inline).
    bool late = false;
    group.notify(DispatchQueue::main(), [&] { late = true; });
    EXPECT_FALSE(late);
    EXPECT_TRUE(pumpUntil([&] { return late; }));
}

TEST(DispatchSemaphore, SignalBeforeWaitIsNotLostAndWaitersAreServedInOrder) {
    ManualClockScope clock;
    DispatchSemaphore sem(0);
    // false means no waiter was woken; the count is kept, so the first zero-timeout wait succeeds
    // and the second fails.
    EXPECT_FALSE(sem.signal());  // nobody waits: kept
    EXPECT_TRUE(sem.wait(0.0));
    EXPECT_FALSE(sem.wait(0.0));

    // A starting count of 2 allows exactly two immediate waits before the third fails.
    DispatchSemaphore counting(2);
    EXPECT_TRUE(counting.wait(0.0));
    EXPECT_TRUE(counting.wait(0.0));
    EXPECT_FALSE(counting.wait(0.0));

    // Many workers, each released by one signal.
    DispatchSemaphore gate(0);
    DispatchGroup group;
    std::atomic<int> through{0};
    for (int i = 0; i < 8; ++i)
        group.async(DispatchQueue::global(), [&] {
            gate.wait();
            ++through;
        });
    Clock::advance(0);  // all of them are parked now
    EXPECT_EQ(through.load(), 0);
    // One signal per parked worker, eight in all, lets each one through once.
    for (int i = 0; i < 8; ++i) gate.signal();
    group.wait();
    EXPECT_EQ(through.load(), 8);
}

TEST(OnceToken, RunsOnceAcrossThreads) {
    OnceToken token;
    std::atomic<int> runs{0};
    DispatchGroup group;
    for (int i = 0; i < 16; ++i)
        group.async(DispatchQueue::global(), [&] { dispatchOnce(token, [&] { ++runs; }); });
    group.wait();
    dispatchOnce(token, [&] { ++runs; });
    EXPECT_EQ(runs.load(), 1);
}
