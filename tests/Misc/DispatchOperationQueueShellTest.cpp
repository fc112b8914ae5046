#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "COperationQueueShell.h"
#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

struct ShellScope {
    ~ShellScope() { COperationQueueShell::ReleaseOperationQueue(); }
};

}  // namespace

TEST(COperationQueueShell, AddsBeforeInitAreDropped) {
    ManualClockScope clock;
    ASSERT_FALSE(COperationQueueShell::operationQueue());
    std::atomic<int> ran{0};
    COperationQueueShell::AddOperationWithBlock([&] { ++ran; });
    COperationQueueShell::AddOperation([&](const Value&) { ++ran; }, Value());
    COperationQueueShell::AddOperations({Operation::block([&] { ++ran; })}, true);
    Clock::advance(0);
    EXPECT_EQ(ran.load(), 0);
}

TEST(COperationQueueShell, InitOnceWithSevenAtATime) {
    ManualClockScope clock;
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    ASSERT_TRUE(queue);
    COperationQueueShell::InitOperationQueue();
    EXPECT_EQ(COperationQueueShell::operationQueue(), queue);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 7);

    DispatchSemaphore gate(0);
    std::atomic<int> running{0};
    for (int i = 0; i < 10; ++i)
        COperationQueueShell::AddOperationWithBlock([&] {
            ++running;
            gate.wait();
        });
    Clock::advance(0);  // settled: seven are parked on the gate
    EXPECT_EQ(running.load(), 7);
    EXPECT_EQ(queue->operationCount(), 10u);
    for (int i = 0; i < 10; ++i) gate.signal();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(running.load(), 10);
}

TEST(COperationQueueShell, InvocationGetsItsArgumentAndGroupsAreWaitedFor) {
    ManualClockScope clock;
    ShellScope scope;
    COperationQueueShell::InitOperationQueue();
    std::atomic<long> sum{0};
    for (int i = 1; i <= 4; ++i)
        COperationQueueShell::AddOperation([&](const Value& v) { sum += v.integerValue(); },
                                           Value(i));
    std::vector<std::shared_ptr<Operation>> group;
    for (int i = 0; i < 5; ++i) group.push_back(Operation::block([&] { sum += 100; }));
    COperationQueueShell::AddOperations(group, true);
    for (auto& op : group) EXPECT_TRUE(op->isFinished());
    COperationQueueShell::operationQueue()->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(sum.load(), 510);
}

TEST(COperationQueueShell, ReleaseCancelsAndWaitsOffTheMainThread) {
    ManualClockScope clock;
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    DispatchSemaphore gate(0);
    std::atomic<int> finished{0};
    std::atomic<int> sawCancel{0};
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
    for (int i = 0; i < 9; ++i) {
        auto op = std::make_shared<Waiting>();
        op->gate = &gate;
        op->finished = &finished;
        op->sawCancel = &sawCancel;
        queue->addOperation(op);
    }
    Clock::advance(0);
    std::atomic<int> released{-1};
    DispatchQueue::global()->async(
        [&] { released = COperationQueueShell::ReleaseOperationQueue() ? 1 : 0; });
    Clock::advance(0);
    EXPECT_EQ(released.load(), -1);  // waiting for the seven running ones
    EXPECT_EQ(queue->operationCount(), 7u);
    for (int i = 0; i < 7; ++i) gate.signal();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return released.load() >= 0; }, 60));
    EXPECT_EQ(released.load(), 1);
    EXPECT_EQ(finished.load(), 7);  // the two queued ones never ran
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
    EXPECT_TRUE(COperationQueueShell::operationQueue());
}

TEST(COperationQueueShell, ReleaseOnTheMainThreadDoesNotWait) {
    ManualClockScope clock;
    COperationQueueShell::InitOperationQueue();
    auto queue = COperationQueueShell::operationQueue();
    DispatchSemaphore gate(0);
    COperationQueueShell::AddOperationWithBlock([&] { gate.wait(); });
    Clock::advance(0);
    EXPECT_TRUE(COperationQueueShell::ReleaseOperationQueue());
    EXPECT_FALSE(COperationQueueShell::operationQueue());
    EXPECT_EQ(queue->operationCount(), 1u);  // still running
    gate.signal();
    queue->waitUntilAllOperationsAreFinished();
}
