/*
 * Checks OperationQueue scheduling against its concurrency limit: at most the limit run at once,
 * one-at-a-time runs keep their order, cancellation drops queued operations but only flags a
 * running one, a cancelled operation finishes without running, and an operation runs once
 * whichever queue it is added to. Gates are semaphores the test releases itself, and
 * Clock::advance(0) is used where the test needs the running operations to be settled before it
 * counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "OperationQueue.h"
#include "RunLoop.h"

TEST(OperationQueue, RunsAtMostTheLimitAtOnce) {
    for (int limit : {7, 1, 2}) {
        SCOPED_TRACE(limit);
        ManualClockScope clock;
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(limit);
        EXPECT_EQ(queue.maxConcurrentOperationCount(), limit);
        DispatchSemaphore gate(0);
        DispatchSemaphore started(0);
        std::atomic<int> running{0};
        std::atomic<int> maxRunning{0};
        // Three times the limit, so with a limit of 2 there are 6 operations and the queue must
        // hold 4 back.
        const int total = 3 * limit;
        for (int i = 0; i < total; ++i)
            queue.addOperationWithBlock([&] {
                int now = ++running;
                int seen = maxRunning.load();
                // Raises maxRunning to the highest count seen; on failure compare_exchange_weak
                // reloads seen, and the loop stops once seen is at least now.
                while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
                }
                started.signal();
                gate.wait();
                --running;
            });
        // Waits for exactly limit starts; an extra start beyond the limit would show as running >
        // limit below.
        for (int i = 0; i < limit; ++i) started.wait();
        Clock::advance(0);  // settled: the first `limit` are parked on the gate
        EXPECT_EQ(running.load(), limit);
        // The count includes running and not-yet-started operations, so all total are still there
        // while none has finished.
        EXPECT_EQ(queue.operationCount(), static_cast<size_t>(total));
        EXPECT_EQ(queue.operations().size(), static_cast<size_t>(total));
        // One signal per operation, enough for those not yet started; later waiters find the count
        // already raised.
        for (int i = 0; i < total; ++i) gate.signal();
        queue.waitUntilAllOperationsAreFinished();
        // Equality shows that the limit was both reached and never exceeded.
        EXPECT_EQ(maxRunning.load(), limit);
        EXPECT_EQ(queue.operationCount(), 0u);
    }
}

TEST(OperationQueue, RunsInOrderWithOneAtATime) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    std::vector<int> order;  // one at a time: no lock needed
    std::vector<std::shared_ptr<Operation>> ops;
    for (int i = 0; i < 20; ++i) ops.push_back(Operation::block([&, i] { order.push_back(i); }));
    // With true the call returns only after every operation has finished, which the isFinished
    // checks rely on.
    queue.addOperations(ops, true);
    for (auto& op : ops) EXPECT_TRUE(op->isFinished());
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
}

TEST(OperationQueue, CancelAllDropsQueuedAndFlagsRunning) {
    ManualClockScope clock;
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    DispatchSemaphore gate(0);
    std::atomic<bool> sawCancel{false};
    std::atomic<int> laterRan{0};
    // The running operation reads its own flag when it goes on.
    struct Polling : Operation {
        DispatchSemaphore* gate;
        std::atomic<bool>* saw;
        // Blocks until the test has cancelled, then records whether the cancel reached the running
        // operation.
        void main() override {
            gate->wait();
            *saw = isCancelled();
        }
    };
    auto polling = std::make_shared<Polling>();
    polling->gate = &gate;
    polling->saw = &sawCancel;
    queue.addOperation(polling);
    std::vector<std::shared_ptr<Operation>> later;
    for (int i = 0; i < 5; ++i) {
        later.push_back(Operation::block([&] { ++laterRan; }));
        queue.addOperation(later.back());
    }
    // With a limit of 1 the polling operation runs and blocks on the gate, while the five block
    // operations wait in the queue.
    Clock::advance(0);
    EXPECT_TRUE(polling->isExecuting());
    EXPECT_EQ(queue.operationCount(), 6u);
    // The five queued operations are marked cancelled and finished without ever running; the
    // running one keeps going with only its flag set.
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 1u);  // only the running one is left
    for (auto& op : later) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }
    gate.signal();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(laterRan.load(), 0);
}

TEST(OperationQueue, CancelledOperationNeverRunsAndWaitReturns) {
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(0);  // hold everything back
    std::atomic<bool> ran{false};
    auto op = Operation::block([&] { ran = true; });
    bool completed = false;
    op->setCompletionBlock([&] { completed = true; });
    queue.addOperation(op);
    EXPECT_EQ(queue.operationCount(), 1u);
    // Cancelling an operation that never started finishes it: waitUntilFinished returns, the
    // completion block runs, and the queue drops it.
    op->cancel();
    op->waitUntilFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_TRUE(completed);
    // Raising the limit afterwards shows the cancelled operation is not started later.
    queue.setMaxConcurrentOperationCount(1);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran.load());
}

TEST(OperationQueue, InvocationAndAddOnce) {
    OperationQueue queue;
    std::atomic<int> calls{0};
    auto op = Operation::invocation([&] { ++calls; });
    queue.addOperation(op);
    queue.addOperation(op);  // an operation runs once
    queue.waitUntilAllOperationsAreFinished();
    OperationQueue other;
    other.addOperation(op);  // finished: ignored
    other.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(calls.load(), 1);
    // Outside any of its operations the queue is not current; inside one it is.
    EXPECT_FALSE(queue.isCurrent());
    std::atomic<bool> inside{false};
    queue.addOperationWithBlock([&] { inside = queue.isCurrent(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(inside.load());
}
