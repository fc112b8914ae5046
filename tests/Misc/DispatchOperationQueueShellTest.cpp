/*
 * Tests COperationQueueShell, which holds one process-wide operation queue. InitOperationQueue
 * creates the queue once, the Add calls hand work to it and report whether it was queued, and
 * ReleaseOperationQueue cancels the queue and drops it. An add made while no queue is held returns
 * false and writes kDroppedText to the console. The queue runs at most seven operations at once.
 * Release waits for running operations when called off the main thread, returns at once on the
 * main thread, and is refused from inside one of its own operations. Tests that keep a queue use
 * ShellScope so that the next test starts with none.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "COperationQueueShell.h"
#include "Clock.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// Releases the shared queue when the test ends, even after a failed ASSERT returns early, so the
// next test's ASSERT_FALSE on the queue holds.
struct ShellScope {
    ~ShellScope() { COperationQueueShell::ReleaseOperationQueue(); }
};

}  // namespace

TEST(COperationQueueShell, AddsWithoutAQueueAreDroppedButNeverSilently) {
    ManualClockScope clock;
    // This holds only if every earlier test released the queue.
    ASSERT_FALSE(COperationQueueShell::operationQueue());
    std::atomic<int> ran{0};
    // Tries each of the three add forms once and returns their answers in call order.
    const auto addAll = [&] {
        std::vector<bool> queued;
        queued.push_back(COperationQueueShell::AddOperationWithBlock([&] { ++ran; }));
        queued.push_back(COperationQueueShell::AddOperation([&](const Value&) { ++ran; }, Value()));
        queued.push_back(
            COperationQueueShell::AddOperations({Operation::block([&] { ++ran; })}, true));
        return queued;
    };
    {
        // Before the queue exists, and again after it was released: the work does not run, the
        // caller hears false and the console names each dropped add.
        ConsoleCapture console;
        EXPECT_EQ(addAll(), std::vector<bool>(3, false));
        COperationQueueShell::InitOperationQueue();
        // Init followed by release gives the "after release" state. With nothing running on the
        // main thread, release answers true.
        ASSERT_TRUE(COperationQueueShell::ReleaseOperationQueue());
        EXPECT_FALSE(COperationQueueShell::operationQueue()) << "release is not undone by an add";
        EXPECT_EQ(addAll(), std::vector<bool>(3, false));
        // Advancing by zero lets any queued work run, so ran staying 0 shows that none of the six
        // adds reached a queue.
        Clock::advance(0);
        EXPECT_EQ(ran.load(), 0);
        // Six is three adds before init plus three after release, one console line each.
        EXPECT_EQ(console.count(COperationQueueShell::kDroppedText), 6u);
    }
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    ConsoleCapture console;
    EXPECT_EQ(addAll(), std::vector<bool>(3, true));
    COperationQueueShell::operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(console.count(COperationQueueShell::kDroppedText), 0u);
    // A queue is present here, so the false comes from the empty block itself.
    EXPECT_FALSE(COperationQueueShell::AddOperationWithBlock({})) << "an empty block is no work";
}

TEST(COperationQueueShell, InitOnceWithSevenAtATime) {
    ManualClockScope clock;
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    ASSERT_TRUE(queue);
    // A second init keeps the existing queue, as the pointer comparison shows.
    COperationQueueShell::InitOperationQueue();
    EXPECT_EQ(COperationQueueShell::operationQueue(), queue);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 7);

    DispatchSemaphore gate(0);
    std::atomic<int> running{0};
    // Ten blocks that each stop on a gate nobody has opened yet.
    for (int i = 0; i < 10; ++i)
        COperationQueueShell::AddOperationWithBlock([&] {
            ++running;
            gate.wait();
        });
    Clock::advance(0);  // settled: seven are parked on the gate
    EXPECT_EQ(running.load(), 7);
    // operationCount includes both running and waiting operations: 7 running + 3 waiting = 10.
    EXPECT_EQ(queue->operationCount(), 10u);
    // One signal per block, ten in all, so the three not yet started also pass the gate when they
    // start.
    for (int i = 0; i < 10; ++i) gate.signal();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(running.load(), 10);
}

TEST(COperationQueueShell, InvocationGetsItsArgumentAndGroupsAreWaitedFor) {
    ManualClockScope clock;
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    std::atomic<long> sum{0};
    // Each invocation receives its own Value, and the four values add up to 1 + 2 + 3 + 4 = 10.
    for (int i = 1; i <= 4; ++i)
        COperationQueueShell::AddOperation([&](const Value& v) { sum += v.integerValue(); },
                                           Value(i));
    std::vector<std::shared_ptr<Operation>> group;
    for (int i = 0; i < 5; ++i) group.push_back(Operation::block([&] { sum += 100; }));
    // With true, the call returns only after every operation in the group has finished, as the
    // next line checks.
    COperationQueueShell::AddOperations(group, true);
    for (auto& op : group) EXPECT_TRUE(op->isFinished());
    COperationQueueShell::operationQueue()->waitUntilAllOperationsAreFinished();
    // 10 from the invocations plus 5 × 100 from the group gives 510.
    EXPECT_EQ(sum.load(), 510);
}

TEST(COperationQueueShell, ReleaseCancelsAndWaitsOffTheMainThread) {
    ManualClockScope clock;
    // No ShellScope here, because releasing the queue is what this test checks.
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    DispatchSemaphore gate(0);
    std::atomic<int> finished{0};
    std::atomic<int> sawCancel{0};
    // Each operation stops on the gate and checks for cancellation only after passing it.
    struct Waiting : Operation {
        DispatchSemaphore* gate;
        std::atomic<int>* finished;
        std::atomic<int>* sawCancel;
        void main() override {
            gate->wait();
            if (isCancelled()) ++*sawCancel;
            ++*finished;
        }
    };
    // Nine operations and seven slots: seven start and stop on the gate, two stay queued.
    for (int i = 0; i < 9; ++i) {
        auto op = std::make_shared<Waiting>();
        op->gate = &gate;
        op->finished = &finished;
        op->sawCancel = &sawCancel;
        queue->addOperation(op);
    }
    Clock::advance(0);
    std::atomic<int> released{-1};
    // Called from a worker so that the release waits; on the main thread it would return at once,
    // as a later test shows.
    DispatchQueue::global()->async(
        [&] { released = COperationQueueShell::ReleaseOperationQueue() ? 1 : 0; });
    Clock::advance(0);
    EXPECT_EQ(released.load(), -1);  // waiting for the seven running ones
    // The two queued operations were cancelled and left the count; the seven running ones still
    // count.
    EXPECT_EQ(queue->operationCount(), 7u);
    // Seven signals are enough, because the two cancelled operations never reach the gate.
    for (int i = 0; i < 7; ++i) gate.signal();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return released.load() >= 0; }, 60));
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(finished.load(), 7);  // the two queued ones never ran
    // Every running operation sees isCancelled after the gate, because release cancelled them
    // while they were stopped there.
    EXPECT_EQ(sawCancel.load(), 7);
    EXPECT_FALSE(COperationQueueShell::operationQueue());
}

TEST(COperationQueueShell, ReleaseFromInsideItsOwnOperationIsRefused) {
    ManualClockScope clock;
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    std::atomic<int> answer{-1};
    COperationQueueShell::AddOperationWithBlock(
        [&] { answer = COperationQueueShell::ReleaseOperationQueue() ? 1 : 0; });
    COperationQueueShell::operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(answer.load(), 0);
    // The queue is still held; ShellScope releases it at the end.
    EXPECT_TRUE(COperationQueueShell::operationQueue());
}

TEST(COperationQueueShell, ReleaseOnTheMainThreadDoesNotWait) {
    ManualClockScope clock;
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    DispatchSemaphore gate(0);
    COperationQueueShell::AddOperationWithBlock([&] { gate.wait(); });
    Clock::advance(0);
    // Returns true at once on the main thread, while the one operation still stops on the gate.
    EXPECT_TRUE(COperationQueueShell::ReleaseOperationQueue());
    EXPECT_FALSE(COperationQueueShell::operationQueue());
    EXPECT_EQ(queue->operationCount(), 1u);  // still running
    gate.signal();
    // The gate is a local, so the test opens it and waits for the operation before the gate goes
    // away.
    queue->waitUntilAllOperationsAreFinished();
}
