/*
 * Exercises Lock and Condition under a manual clock: non-blocking and deadline locking, handing a
 * held lock to a waiting worker, mutual exclusion among eight workers, signal against broadcast,
 * and a timed wait that ends exactly when virtual time reaches its deadline. The checks after each
 * Clock::advance(0) assume the queued workers have already run as far as they can before blocking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "Lock.h"
#include "RunLoop.h"

TEST(Lock, TryLockAndHandOver) {
    ManualClockScope clock;
    Lock lock;
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.lockBeforeDate(Clock::now()));  // already past: no wait
    std::atomic<bool> got{false};
    DispatchQueue::global()->async([&] {
        lock.lock();
        got = true;
        lock.unlock();
    });
    // The worker is now blocked inside lock(), so got is still false.
    Clock::advance(0);
    EXPECT_FALSE(got.load());
    lock.unlock();
    // Unlocking lets the worker take the lock, set got and release it, which is why tryLock
    // succeeds afterwards.
    Clock::advance(0);
    EXPECT_TRUE(got.load());
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}

TEST(Lock, MutualExclusionUnderContention) {
    Lock lock;
    long counter = 0;  // guarded by lock
    DispatchGroup group;
    for (int i = 0; i < 8; ++i)
        group.async(DispatchQueue::global(), [&] {
            for (int k = 0; k < 1000; ++k) {
                LockGuard<Lock> g(lock);
                ++counter;
            }
        });
    group.wait();
    // Eight workers each add 1000, so 8 × 1000 = 8000; a lost update from an unguarded increment
    // would leave the count lower.
    EXPECT_EQ(counter, 8000);
}

TEST(Condition, SignalWakesOneBroadcastWakesAll) {
    ManualClockScope clock;
    Condition cond;
    int ready = 0;  // guarded by cond
    std::atomic<int> woke{0};
    DispatchGroup group;
    for (int i = 0; i < 3; ++i)
        group.async(DispatchQueue::global(), [&] {
            cond.lock();
            while (ready == 0) cond.wait();
            // Each woken waiter uses up one unit of ready, so with ready = 1 exactly one gets past
            // the while loop and the others wait again.
            --ready;
            ++woke;
            cond.unlock();
        });
    Clock::advance(0);  // all parked
    cond.lock();
    ready = 1;
    cond.signal();
    cond.unlock();
    Clock::advance(0);
    EXPECT_EQ(woke.load(), 1);
    cond.lock();
    // Two units for the two waiters still parked; broadcast wakes both, and each takes one.
    ready = 2;
    cond.broadcast();
    cond.unlock();
    group.wait();
    EXPECT_EQ(woke.load(), 3);
}

TEST(Condition, WaitUntilDateTimesOutOnTheClock) {
    ManualClockScope clock;
    Condition cond;
    std::atomic<int> result{-1};
    double deadline = Clock::now() + 10;
    DispatchQueue::global()->async([&] {
        cond.lock();
        result = cond.waitUntilDate(deadline) ? 1 : 0;
        cond.unlock();
    });
    Clock::advance(9.99);
    EXPECT_EQ(result.load(), -1);
    // 9.99 + 0.01 reaches now + 10 exactly, so waitUntilDate times out and returns false, giving
    // 0.
    Clock::advance(0.01);
    EXPECT_EQ(result.load(), 0);
}
