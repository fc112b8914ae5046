/*
 * Tests CDataOperationManager's request lifecycle. It covers the state word and request count, how
 * each start form (sync, async, own thread, single queue, pool) runs or refuses its block, and how
 * stops wait for running requests, including those of attached children, while terminations return
 * at once and cascade. It also checks that queued tasks keep the weakly held delegate alive.
 * Recording, Gated and Interrupted override terminateSelfRequest or isCanRequest to count calls,
 * hold at a gate or interrupt a start, and HeldRequest keeps one request running on a worker until
 * released. Tests pump the main run loop or advance the manual clock before they check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CDataOperationManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

using M = CDataOperationManager;
// Flags of the state word. Tests compare requestState() with bitwise ORs of them, such as
// kRequesting | kStopping while a stop waits.
constexpr int32_t kIdle = M::kStateIdle;
constexpr int32_t kRejected = M::kStateRejected;
constexpr int32_t kRequesting = M::kStateRequesting;
constexpr int32_t kStopping = M::kStateStopping;

// A manager whose own stop can be told to fail, and that counts its calls.
class Recording : public CDataOperationManager {
public:
    // Counts calls of the overridden stop hook. With refuse set, the hook returns false, and the
    // parent's terminateRequest reports failure.
    std::atomic<int> selfTerminations{0};
    std::atomic<bool> refuse{false};
    // -1 until the hook first runs, then 1 after a termination and 0 after a stop.
    std::atomic<int> lastReject{-1};

protected:
    // Called with reject true by terminateRequest and false by stopRequest, as lastReject shows in
    // the tests.
    bool terminateSelfRequest(bool reject) override {
        ++selfTerminations;
        lastReject = reject ? 1 : 0;
        return !refuse.load();
    }
};

// A manager whose own stop, and any request block that asks it to, waits at a gate and then
// notes the delegate that the manager reaches at that moment.
class Gated : public CDataOperationManager {
public:
    using CDataOperationManager::CDataOperationManager;
    // The count starts at 0, so waitAndLook blocks until the test signals once.
    DispatchSemaphore gate{0};
    std::atomic<const CDataOperationManagerDelegate*> seen{nullptr};

    void waitAndLook() {
        gate.wait();
        // Records the delegate the manager can reach at that moment, showing whether the queued
        // task still keeps it alive.
        seen = delegate().get();
    }

protected:
    // The stop and terminate steps of the async forms block here, so the task is still pending
    // when the test drops its delegate reference.
    bool terminateSelfRequest(bool /*reject*/) override {
        waitAndLook();
        return true;
    }
};

// A manager that is terminated or stopped (by another thread, with a request of its own
// running) just after a start has found it free, before that start's opening step.
class Interrupted : public CDataOperationManager {
public:
    // The action is taken with exchange, so it fires once, on the first isCanRequest after it is
    // set.
    enum Action { kNothing, kTerminate, kStop };
    std::atomic<int> action{kNothing};
    std::atomic<int> stopped{-1};

    // The base check runs first, so `can` reports the manager as free. The interruption then lands
    // between that check and the start's opening step.
    bool isCanRequest() override {
        bool can = CDataOperationManager::isCanRequest();
        switch (action.exchange(kNothing)) {
            case kTerminate:
                terminateRequest();
                break;
            case kStop: {
                // The stop runs on another thread because it waits for the running request.
                // Waiting on m_stopping holds this start until the stop has reached
                // terminateSelfRequest and marked the manager.
                auto self = std::static_pointer_cast<Interrupted>(shared_from_this());
                DispatchQueue::global()->async([self] { self->stopped = self->stopRequest(); });
                m_stopping.wait();  // the stop has marked the manager
                break;
            }
            default:
                break;
        }
        return can;
    }

protected:
    // Signals that the stop has reached its own step, which releases the waiting isCanRequest.
    bool terminateSelfRequest(bool /*reject*/) override {
        m_stopping.signal();
        return true;
    }

private:
    DispatchSemaphore m_stopping{0};
};

// Pumps the main run loop until the predicate holds, with a limit of 60, and returns whether it
// held.
bool pumpUntil(const std::function<bool()>& predicate) {
    return RunLoop::main().runUntil(predicate, 60);
}

// A request of a manager started on a worker thread: the constructor returns once it runs,
// and it then waits until release() (running `afterRelease`, if any, before it ends).
class HeldRequest {
public:
    // The block signals m_started before waiting, so when the constructor returns the manager is
    // requesting. The block uses this object's semaphores, so the object must outlive the gate.
    explicit HeldRequest(M& manager, std::function<void()> afterRelease = {}) {
        manager.requestThreadComplete([this, afterRelease] {
            m_started.signal();
            m_gate.wait();
            if (afterRelease) afterRelease();
        });
        m_started.wait();
    }
    void release() { m_gate.signal(); }

private:
    DispatchSemaphore m_gate{0};
    DispatchSemaphore m_started{0};
};

}  // namespace

// A new manager is idle, with count 0 and no flags, and its default name is its class name.
TEST(CDataOperationManager, NewManagerIsIdle) {
    auto m = std::make_shared<M>();
    EXPECT_EQ(m->requestState(), kIdle);
    EXPECT_EQ(m->requestCount(), 0);
    EXPECT_TRUE(m->isCanRequest());
    EXPECT_FALSE(m->isRequesting());
    EXPECT_FALSE(m->isRejectRequest());
    EXPECT_FALSE(m->isStopRequest());
    EXPECT_FALSE(m->isIsQueuePoolWaitingFinish());
    // The class name here is given plainly; a subclass reports its fully qualified name, as
    // checked with Recording below.
    EXPECT_EQ(m->name(), "CDataOperationManager");
    // The class's own qualified name (whatever namespace the test file sits in).
    EXPECT_TRUE(std::make_shared<Recording>()->name().ends_with("(anonymous namespace)::Recording"))
        << std::make_shared<Recording>()->name();
    // setName replaces the default name.
    m->setName("channel");
    EXPECT_EQ(m->name(), "channel");
}

// The state word and the count seen from inside requests, nested or not.
TEST(CDataOperationManager, RequestBookkeepingAndNesting) {
    // Nesting: a sync start inside another sync start, with a plain request inside that. The count
    // goes 1, 2, 3 and back, and the state stays busy until the outermost block ends.
    auto m = std::make_shared<M>();
    std::vector<std::pair<int32_t, int32_t>> seen;  // (state, count)
    auto look = [&] { seen.emplace_back(m->requestState(), m->requestCount()); };
    EXPECT_EQ(m->requestSyncComplete([&] {
        look();
        EXPECT_EQ(m->requestSyncComplete([&] {
            look();
            m->request([&] { look(); });
            look();
        }),
                  M::kRequestAccepted);
        look();
    }),
              M::kRequestAccepted);
    look();
    // While any request runs, the state is kIdle | kRequesting. Once the last one ends it is kIdle
    // again with count 0.
    const int32_t busy = kIdle | kRequesting;
    EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{
                        {busy, 1}, {busy, 2}, {busy, 3}, {busy, 2}, {busy, 1}, {kIdle, 0}}));
}

TEST(CDataOperationManager, RejectedManagerRefusesEverything) {
    auto m = std::make_shared<Recording>();
    EXPECT_TRUE(m->terminateRequest());
    // Terminating an idle manager sets kRejected and calls the subclass hook with reject true.
    EXPECT_EQ(m->requestState(), kIdle | kRejected);
    EXPECT_EQ(m->lastReject.load(), 1);
    bool ran = false;
    struct Case {
        const char* name;
        std::function<uint32_t()> start;
    };
    const Case cases[] = {
        {"sync", [&] { return m->requestSyncComplete([&] { ran = true; }); }},
        {"async", [&] { return m->requestAsyncComplete([&] { ran = true; }); }},
        {"thread", [&] { return m->requestThreadComplete([&] { ran = true; }); }},
        {"single queue", [&] { return m->requestQueueAsyncComplete([&] { ran = true; }); }},
        {"single queue sync", [&] { return m->requestQueueSyncComplete([&] { ran = true; }); }},
        {"pool", [&] { return m->requestQueuePoolAsyncComplete([&] { ran = true; }); }},
    };
    // Each of the six start forms returns kRequestRefused and runs nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.start(), M::kRequestRefused);
    }
    // request() returns nothing, so refusal is seen only through `ran` staying false.
    m->request([&] { ran = true; });
    EXPECT_FALSE(ran);
    // Attaching children is refused as well while the manager is rejected.
    EXPECT_FALSE(m->attachDataOperationManager({std::make_shared<M>()}));
    // A second termination answers at once without the subclass's stop.
    EXPECT_TRUE(m->terminateRequest());
    // A stop on a rejected manager also answers true, without a further hook call, so
    // selfTerminations stays 1.
    EXPECT_TRUE(m->stopRequest());
    EXPECT_EQ(m->selfTerminations.load(), 1);
    // Only cancelTerminateRequest lifts the rejection.
    EXPECT_TRUE(m->cancelTerminateRequest());
    // After cancelTerminateRequest, starts are accepted and run again.
    EXPECT_EQ(m->requestSyncComplete([&] { ran = true; }), M::kRequestAccepted);
    EXPECT_TRUE(ran);
}

// From the main thread an async start queues its block to a worker. From a worker it runs the
// block inline. The own-thread form queues in both cases.
TEST(CDataOperationManager, AsyncRequestIsInlineOnAWorkerAndQueuedFromMain) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    std::atomic<bool> ran{false};
    std::atomic<bool> ranOnMain{true};
    DispatchSemaphore returned(0);
    // The block waits for a signal the test sends only after requestAsyncComplete has returned, so
    // an inline run would deadlock.
    EXPECT_EQ(m->requestAsyncComplete([&] {
        returned.wait();  // proves that the call returned first
        ranOnMain = isMainThread();
        ran = true;
    }),
              M::kRequestAccepted);
    returned.signal();
    ASSERT_TRUE(pumpUntil([&] { return ran.load(); }));
    // The queued block ran on a worker, not on the main thread.
    EXPECT_FALSE(ranOnMain.load());

    std::atomic<int> ranBeforeReturn{-1};
    // Called from a worker, the async start runs the block before returning, so `inner` is already
    // true.
    DispatchQueue::global()->async([&] {
        bool inner = false;
        m->requestAsyncComplete([&] { inner = true; });
        ranBeforeReturn = inner ? 1 : 0;
    });
    ASSERT_TRUE(pumpUntil([&] { return ranBeforeReturn.load() >= 0; }));
    EXPECT_EQ(ranBeforeReturn.load(), 1);

    // The own-thread form always queues.
    std::atomic<int> threadRan{-1};
    DispatchSemaphore gate(0);
    DispatchQueue::global()->async([&] {
        // Returns before its block, which waits for this very caller.
        m->requestThreadComplete([&] { gate.wait(); });
        threadRan = 1;
        gate.signal();
    });
    ASSERT_TRUE(pumpUntil([&] { return threadRan.load() == 1; }));
    // advance(0) lets the queued block finish, after which the manager is idle again.
    Clock::advance(0);
    EXPECT_EQ(m->requestState(), kIdle);
}

// A start that runs its block on the calling thread answers with what its opening step found:
// a caller told "accepted" would wait for a block that never runs.
TEST(CDataOperationManager, InlineStartRefusedAtItsOpeningStepAnswersRefused) {
    // Sync starts, and async starts made on a worker, run their block on the caller. They must
    // report what the opening step found, not what the earlier check found.
    struct Case {
        const char* name;
        bool async;  // off the main thread from a worker: inline as well
        Interrupted::Action action;
    };
    const Case cases[] = {
        {"sync, terminated", false, Interrupted::kTerminate},
        {"sync, stopped", false, Interrupted::kStop},
        {"async on a worker, terminated", true, Interrupted::kTerminate},
        {"async on a worker, stopped", true, Interrupted::kStop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClockScope clock;
        auto m = std::make_shared<Interrupted>();
        std::unique_ptr<HeldRequest> running;
        // A stop needs a running request to wait on. Otherwise it would return before the start
        // reached its opening step.
        if (c.action == Interrupted::kStop) running = std::make_unique<HeldRequest>(*m);
        m->action = c.action;
        auto ran = std::make_shared<std::atomic<bool>>(false);
        auto answer = std::make_shared<std::atomic<int64_t>>(-1);
        // Runs on a worker so both forms take the inline path. The captured shared pointers keep
        // the results alive after this iteration ends.
        DispatchQueue::global()->async([m, ran, answer, async = c.async] {
            auto block = [ran] { *ran = true; };
            *answer = async ? m->requestAsyncComplete(block) : m->requestSyncComplete(block);
        });
        ASSERT_TRUE(pumpUntil([&] { return answer->load() >= 0; }));
        // Refused, with no block run, although isCanRequest returned true.
        EXPECT_EQ(answer->load(), M::kRequestRefused);
        EXPECT_FALSE(ran->load());
        if (running) {
            // The stop is still waiting on the held request, so it has not answered.
            EXPECT_EQ(m->stopped.load(), -1);
            running->release();
            ASSERT_TRUE(pumpUntil([&] { return m->stopped.load() >= 0; }));
            // Once the request ends, the stop answers true and the manager returns to idle.
            EXPECT_EQ(m->stopped.load(), 1);
            EXPECT_EQ(m->requestState(), kIdle);
        } else {
            // The termination keeps the manager rejected.
            EXPECT_EQ(m->requestState(), kIdle | kRejected);
        }
        // The refused start leaves no count behind.
        EXPECT_EQ(m->requestCount(), 0);
    }
}

// A stop with nothing running answers true at once, calls the hook with reject false, and leaves
// the manager free to accept starts.
TEST(CDataOperationManager, StopOnAnIdleManagerAnswersAtOnce) {
    auto m = std::make_shared<Recording>();
    EXPECT_TRUE(m->stopRequest());
    EXPECT_EQ(m->lastReject.load(), 0);
    EXPECT_EQ(m->requestState(), kIdle);
    EXPECT_TRUE(m->isCanRequest());
    bool ran = false;
    EXPECT_EQ(m->requestSyncComplete([&] { ran = true; }), M::kRequestAccepted);
    EXPECT_TRUE(ran);
}

// While a stop waits for a running request, new starts and attaches are refused. When the request
// ends, the stop answers true and starts are accepted again.
TEST(CDataOperationManager, StopWaitsForTheRunningRequestWhileNewStartsAreRefused) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    HeldRequest running(*m);

    std::atomic<int> stopped{-1};
    DispatchQueue::global()->async([&] { stopped = m->stopRequest() ? 1 : 0; });
    // advance(0) lets the stop reach its wait, so the state shows both requesting and stopping.
    Clock::advance(0);  // settled: the stop waits
    EXPECT_EQ(stopped.load(), -1);
    EXPECT_EQ(m->requestState(), kRequesting | kStopping);
    EXPECT_FALSE(m->isCanRequest());
    bool ran = false;
    EXPECT_EQ(m->requestSyncComplete([&] { ran = true; }), M::kRequestRefused);
    EXPECT_EQ(m->requestAsyncComplete([&] { ran = true; }), M::kRequestRefused);
    // Attaching is refused while stopping, as well as while rejected.
    EXPECT_FALSE(m->attachDataOperationManager({std::make_shared<M>()}));
    running.release();
    ASSERT_TRUE(pumpUntil([&] { return stopped.load() >= 0; }));
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_FALSE(ran);
    // Idle with count 0 after the held request ends, so a later start is accepted.
    EXPECT_EQ(m->requestState(), kIdle);
    EXPECT_EQ(m->requestCount(), 0);
    EXPECT_EQ(m->requestSyncComplete([&] { ran = true; }), M::kRequestAccepted);
    EXPECT_TRUE(ran);
}

// A termination that arrives while a stop waits ends that wait: the manager is given up for
// good, so its running requests no longer matter to the stop.
TEST(CDataOperationManager, WaitingStopReturnsWhenTheManagerIsTerminated) {
    struct Case {
        const char* name;
        bool stopParent;  // the stop waits for a child's request through its parent
    };
    const Case cases[] = {{"own request", false}, {"child's request", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClockScope clock;
        auto parent = std::make_shared<M>();
        auto child = std::make_shared<M>();
        ASSERT_TRUE(parent->attachDataOperationManager({child}));
        // The manager whose request is held: the parent itself, or the child the parent's stop
        // must wait for.
        auto& held = c.stopParent ? *child : *parent;
        HeldRequest running(held);
        auto stopped = std::make_shared<std::atomic<int>>(-1);
        // The stop runs on a worker because it blocks. The captures are shared pointers, so the
        // task does not refer to the loop's locals.
        DispatchQueue::global()->async(
            [stopped, parent] { *stopped = parent->stopRequest() ? 1 : 0; });
        Clock::advance(0);  // settled: the stop waits
        EXPECT_EQ(stopped->load(), -1);
        // The termination returns at once, and it also releases the stop's wait.
        EXPECT_TRUE(parent->terminateRequest());
        // The request still runs, yet the stop has its answer.
        ASSERT_TRUE(pumpUntil([&] { return stopped->load() >= 0; }));
        EXPECT_EQ(stopped->load(), 1);
        // The held request is still running when the stop answers.
        EXPECT_TRUE(held.isRequesting());
        running.release();
        Clock::advance(0);
        // The parent's termination reached the attached child.
        EXPECT_TRUE(child->isRejectRequest());
    }
}

// terminateRequest returns without waiting and sets rejected, requesting and stopping together.
TEST(CDataOperationManager, TerminateWhileARequestRunsKeepsItsMarks) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    HeldRequest running(*m);
    EXPECT_TRUE(m->terminateRequest());  // does not wait
    EXPECT_EQ(m->requestState(), kRejected | kRequesting | kStopping);
    running.release();
    Clock::advance(0);
    // After the held request ends, the state word and the count still read as they did during the
    // request.
    EXPECT_EQ(m->requestState(), kRejected | kRequesting | kStopping);
    EXPECT_EQ(m->requestCount(), 1);
}

// A stop from inside the manager's own request would wait for itself, so it answers false, skips
// the subclass hook and leaves the state idle.
TEST(CDataOperationManager, StopFromInsideItsOwnRequestIsRefusedInsteadOfHanging) {
    auto m = std::make_shared<Recording>();
    int answer = -1;
    m->requestSyncComplete([&] { answer = m->stopRequest() ? 1 : 0; });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(m->selfTerminations.load(), 0);
    EXPECT_EQ(m->requestState(), kIdle);
    // Terminating for good does not wait, so it is allowed there.
    m->requestSyncComplete([&] { answer = m->terminateRequest() ? 1 : 0; });
    // A termination inside the request does not wait, so it succeeds and rejects the manager.
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(m->isRejectRequest());
}

// A parent's stop or termination calls each child's hook once. Whether children stay attached and
// the pool is cancelled depends on the kind of call and on whether a child refuses.
TEST(CDataOperationManager, TerminationCascadesToChildren) {
    struct Case {
        const char* name;
        bool reject;
        bool secondChildRefuses;
        bool expected;
        size_t childrenLeft;
        bool poolCancelled;
    };
    // Terminate detaches all 3 children and empties the pool. Stop keeps all 3. With a refusing
    // child the call answers false, the pool is kept, and a termination leaves one child attached.
    const Case cases[] = {
        {"terminate", true, false, true, 0, true},
        {"stop", false, false, true, 3, true},
        {"terminate, child refuses", true, true, false, 1, false},
        {"stop, child refuses", false, true, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClockScope clock;
        auto parent = std::make_shared<Recording>();
        std::vector<std::shared_ptr<Recording>> children;
        for (int i = 0; i < 3; ++i) children.push_back(std::make_shared<Recording>());
        children[1]->refuse = c.secondChildRefuses;
        ASSERT_TRUE(parent->attachDataOperationManager({children[0], children[1], children[2]}));
        // An operation held back in the pool shows whether the queues were cancelled.
        parent->setQueuePoolMaxRun(0);
        bool poolRan = false;
        EXPECT_EQ(parent->requestQueuePoolAsyncComplete([&] { poolRan = true; }),
                  M::kRequestAccepted);
        EXPECT_EQ(parent->terminateRequest(c.reject), c.expected);
        for (auto& child : children) {
            // The third child is still asked after the second one refuses.
            EXPECT_EQ(child->selfTerminations.load(), 1);
            EXPECT_EQ(child->lastReject.load(), c.reject ? 1 : 0);
        }
        EXPECT_EQ(parent->attachedDataOperationManagers().size(), c.childrenLeft);
        EXPECT_EQ(parent->queuePoolTaskCount(), c.poolCancelled ? 0u : 1u);
        EXPECT_FALSE(poolRan);
        // The held-back operation holds its manager: cancelling it drops it.
        for (auto& op : parent->queuePoolTask()) op->cancel();
        EXPECT_EQ(parent->queuePoolTaskCount(), 0u);
    }
}

// A stop on the parent waits for a request running in an attached child and marks that child as
// stopping.
TEST(CDataOperationManager, StopWaitsForAChildsRunningRequest) {
    ManualClockScope clock;
    auto parent = std::make_shared<M>();
    auto child = std::make_shared<M>();
    ASSERT_TRUE(parent->attachDataOperationManager({child}));
    // The child's request may read its parent's state while the stop waits.
    HeldRequest running(*child, [&] { EXPECT_FALSE(parent->isRejectRequest()); });
    // The child's request counts as the parent's attached-request activity, though the parent
    // itself is not requesting.
    EXPECT_TRUE(parent->isDOMAttachRequesting());
    EXPECT_FALSE(parent->isRequesting());
    std::atomic<int> stopped{-1};
    DispatchQueue::global()->async([&] { stopped = parent->stopRequest() ? 1 : 0; });
    Clock::advance(0);
    EXPECT_EQ(stopped.load(), -1);
    // The parent's stop has marked the child, which is still running.
    EXPECT_EQ(child->requestState(), kRequesting | kStopping);
    running.release();
    ASSERT_TRUE(pumpUntil([&] { return stopped.load() >= 0; }));
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_EQ(child->requestState(), kIdle);
    // With the child idle, the parent no longer reports attached activity.
    EXPECT_FALSE(parent->isDOMAttachRequesting());
}

// The parent's stop would wait for the child's request that calls it, so it answers false and the
// child ends idle.
TEST(CDataOperationManager, ParentStopFromInsideAChildsRequestIsRefused) {
    auto parent = std::make_shared<M>();
    auto child = std::make_shared<M>();
    ASSERT_TRUE(parent->attachDataOperationManager({child}));
    int answer = -1;
    child->requestSyncComplete([&] { answer = parent->stopRequest() ? 1 : 0; });
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(child->requestState(), kIdle);
}

// initWithDataOperationManagerDelegate creates the given subclass and attaches it to the parent.
// It returns null when the parent is null or rejected.
TEST(CDataOperationManager, AttachingNewManagers) {
    std::weak_ptr<CDataOperationManagerDelegate> noDelegate;
    auto parent = std::make_shared<M>();
    auto attached = M::initWithDataOperationManagerDelegate<Recording>(noDelegate, parent);
    ASSERT_TRUE(attached);
    EXPECT_EQ(parent->attachedDataOperationManagers().size(), 1u);
    EXPECT_FALSE(M::initWithDataOperationManagerDelegate<Recording>(noDelegate, nullptr));
    auto rejected = std::make_shared<M>();
    rejected->terminateRequest();
    EXPECT_FALSE(M::initWithDataOperationManagerDelegate<Recording>(noDelegate, rejected));

    // Duplicates are allowed; a detach removes every occurrence.
    parent->attachDataOperationManager({attached, attached});
    EXPECT_EQ(parent->attachedDataOperationManagers().size(), 3u);
    parent->detachDataOperationManager({attached});
    EXPECT_TRUE(parent->attachedDataOperationManagers().empty());
    parent->attachDataOperationManager({attached});
    parent->detachAllDataOperationManager();
    EXPECT_TRUE(parent->attachedDataOperationManagers().empty());
}

// The factories' managers get the screen as delegate, stay attached only while the callback runs,
// and are detached when it returns.
TEST(CDataOperationManager, AttachDomClassesForTheLengthOfAnOperation) {
    struct Screen : CDataOperationManagerDelegate {};
    auto screen = std::make_shared<Screen>();
    auto parent = std::make_shared<M>();
    M::Factory makeRecording = [] { return std::make_shared<Recording>(); };
    M::Factory makePlain = [] { return std::make_shared<M>(); };
    std::vector<M::Ptr> given;
    size_t attachedDuring = 0;
    EXPECT_TRUE(parent->dataOperationManagerDelegate(
        screen, {makeRecording, makePlain}, [&](const std::vector<M::Ptr>& made) {
            given = made;
            attachedDuring = parent->attachedDataOperationManagers().size();
        }));
    ASSERT_EQ(given.size(), 2u);
    // Both made managers were attached during the callback.
    EXPECT_EQ(attachedDuring, 2u);
    EXPECT_EQ(given[0]->delegate(), screen);
    EXPECT_NE(std::dynamic_pointer_cast<Recording>(given[0]), nullptr);
    EXPECT_TRUE(parent->attachedDataOperationManagers().empty());

    bool called = false;
    // An empty factory list, or a rejected parent, answers false and skips the callback.
    EXPECT_FALSE(parent->dataOperationManagerDelegate(
        screen, {}, [&](const std::vector<M::Ptr>&) { called = true; }));
    parent->terminateRequest();
    EXPECT_FALSE(parent->dataOperationManagerDelegate(
        screen, {makePlain}, [&](const std::vector<M::Ptr>&) { called = true; }));
    EXPECT_FALSE(called);
}

// Single-queue blocks run one at a time in arrival order. The sync form returns only after every
// earlier block has run, so all 11 entries are present when it returns.
TEST(CDataOperationManager, SingleQueueRunsOneAtATimeAndSyncWaitsForAll) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    std::vector<int> order;  // one at a time
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m->requestQueueAsyncComplete([&, i] {
            if (++inside > 1) overlap = true;
            order.push_back(i);
            --inside;
        }),
                  M::kRequestAccepted);
    EXPECT_EQ(m->requestQueueSyncComplete([&] { order.push_back(10); }), M::kRequestAccepted);
    EXPECT_EQ(order.size(), 11u);
    // Entries 0 to 9 come from the async blocks and 10 from the sync one, in that order.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlap.load());
}

// A queued single-queue block checks the state when it starts, not when it is queued, so a
// termination in between cancels it.
TEST(CDataOperationManager, QueuedRequestsMeetTheirOpeningStepWhenStarted) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    DispatchSemaphore gate(0);
    std::atomic<bool> secondRan{false};
    m->requestQueueAsyncComplete([&] { gate.wait(); });
    EXPECT_EQ(m->requestQueueAsyncComplete([&] { secondRan = true; }), M::kRequestAccepted);
    Clock::advance(0);
    // The first block is running and blocked on the gate, so the second is still queued when this
    // termination arrives.
    EXPECT_TRUE(m->terminateRequest());  // cancels the queued one
    gate.signal();
    Clock::advance(0);
    EXPECT_FALSE(secondRan.load());
}

// The pool limit is read when the pool is first used. (3, 5) runs 3 at once because the later 5 is
// ignored, and (0, 0) sets no limit and runs 2.
TEST(CDataOperationManager, PoolLimitIsFixedAtCreation) {
    for (auto [before, after, expected] : {std::tuple{3u, 5u, 3}, std::tuple{0u, 0u, 2}}) {
        SCOPED_TRACE(expected);
        ManualClockScope clock;
        auto m = std::make_shared<M>();
        if (before) m->setQueuePoolMaxRun(before);
        DispatchSemaphore gate(0);
        std::atomic<int> running{0};
        m->requestQueuePoolAsyncComplete([&] {
            ++running;
            gate.wait();
        });
        if (after) m->setQueuePoolMaxRun(after);
        for (int i = 0; i < 5; ++i)
            m->requestQueuePoolAsyncComplete([&] {
                ++running;
                gate.wait();
            });
        Clock::advance(0);
        EXPECT_EQ(running.load(), expected);
        // The count includes operations still waiting, so it is 6 while only `expected` of them
        // run.
        EXPECT_EQ(m->queuePoolTaskCount(), 6u);
        EXPECT_EQ(m->queuePoolTask().size(), 6u);
        std::atomic<bool> waited{false};
        DispatchQueue::global()->async([&] {
            m->waitUntilAllQueuePoolTasksAreFinished();
            waited = true;
        });
        Clock::advance(0);
        // While a caller waits for the pool, isIsQueuePoolWaitingFinish reports true.
        EXPECT_TRUE(m->isIsQueuePoolWaitingFinish());
        // Six signals release all six blocks, including those that start only after others finish.
        for (int i = 0; i < 6; ++i) gate.signal();
        ASSERT_TRUE(pumpUntil([&] { return waited.load(); }));
        EXPECT_FALSE(m->isIsQueuePoolWaitingFinish());
        EXPECT_EQ(m->queuePoolTaskCount(), 0u);
    }
    auto fresh = std::make_shared<M>();
    EXPECT_EQ(fresh->queuePoolTaskCount(), 0u);
    EXPECT_TRUE(fresh->queuePoolTask().empty());
    std::atomic<bool> ran{false};
    // The invocation form runs a plain Operation in the pool without request bookkeeping, so the
    // count stays 0 inside it.
    EXPECT_EQ(fresh->requestInvocationQueuePoolAsyncComplete(Operation::invocation([&] {
        ran = true;
        // Without the bookkeeping: the manager does not count it as a request.
        EXPECT_EQ(fresh->requestCount(), 0);
    })),
              M::kRequestAccepted);
    fresh->waitUntilAllQueuePoolTasksAreFinished();
    EXPECT_TRUE(ran.load());
}

// dispatchQueueRunType does nothing without a wrapper. With one, type 1 runs at once, type 0 runs
// later on the wrapper, and type 7 runs nothing. The flag makes a rejected manager skip the block.
TEST(CDataOperationManager, RunTypesOnTheExternalWrapper) {
    ManualClockScope clock;
    auto m = std::make_shared<M>();
    int ran = 0;
    m->dispatchQueueRunType(1, false, [&] { ++ran; });  // no wrapper: nothing
    EXPECT_EQ(ran, 0);
    auto wrapper = std::make_shared<CDispatchQueueWrapper>("stream");
    m->setDispatchQueueWrapper(wrapper);
    EXPECT_EQ(m->dispatchQueueWrapper(), wrapper);

    m->dispatchQueueRunType(1, true, [&] {
        ++ran;
        // Re-entrant: a synchronous run from the wrapper's own queue is inline.
        m->dispatchQueueRunType(1, true, [&] { ++ran; });
    });
    // Both the outer block and the nested one ran before the call returned.
    EXPECT_EQ(ran, 2);
    m->dispatchQueueRunType(7, false, [&] { ++ran; });
    EXPECT_EQ(ran, 2);
    std::atomic<bool> asyncRan{false};
    m->dispatchQueueRunType(0, false, [&] { asyncRan = true; });
    // The empty sync run is queued behind the type-0 block, so when it returns that block has run.
    wrapper->dispatchThreadSync([] {});
    EXPECT_TRUE(asyncRan.load());

    m->terminateRequest();
    m->dispatchQueueRunType(1, true, [&] { ++ran; });  // skipped: rejected
    EXPECT_EQ(ran, 2);
    // With the flag false, the rejected state is not checked and the block runs.
    m->dispatchQueueRunType(1, false, [&] { ++ran; });  // runs without the check
    EXPECT_EQ(ran, 3);
    // initWithDispatchQueueWrapper builds a manager already holding the given wrapper.
    EXPECT_EQ(M::initWithDispatchQueueWrapper(wrapper)->dispatchQueueWrapper(), wrapper);
}

// Each queued task of the asynchronous starts, stops and terminations keeps the delegate
// alive until it has run, although the manager holds it weakly: the screen that queued the
// work may drop its last reference at once. The task's work waits at a gate so that the
// reference is dropped while the task is still queued or running.
TEST(CDataOperationManager, QueuedTasksHoldTheDelegateUntilTheyHaveRun) {
    // Each case queues work from the main thread, drops the test's only reference to the delegate,
    // and releases the gate. The manager must still reach the delegate, which is freed only once
    // the task has run.
    ManualClockScope clock;
    struct Screen : CDataOperationManagerDelegate {};
    using Answer = std::shared_ptr<std::atomic<int>>;
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Gated>&, const Answer&)> start;
        bool rejects;
    };
    const Case cases[] = {
        {"stopRequestAsyncComplete",
         [](const auto& m, const Answer& answer) {
             m->stopRequestAsyncComplete([answer](bool r) { *answer = r ? 1 : 0; });
         },
         false},
        {"terminateRequestAsyncComplete",
         [](const auto& m, const Answer& answer) {
             m->terminateRequestAsyncComplete([answer](bool r) { *answer = r ? 1 : 0; });
         },
         true},
        {"requestAsyncComplete",
         [](const auto& m, const Answer& answer) {
             // The block reaches the manager through a raw pointer and waits at the same gate as
             // the stop hooks.
             Gated* raw = m.get();
             EXPECT_EQ(m->requestAsyncComplete([raw, answer] {
                 raw->waitAndLook();
                 *answer = 1;
             }),
                       M::kRequestAccepted);
         },
         false},
        {"requestThreadComplete",
         [](const auto& m, const Answer& answer) {
             Gated* raw = m.get();
             EXPECT_EQ(m->requestThreadComplete([raw, answer] {
                 raw->waitAndLook();
                 *answer = 1;
             }),
                       M::kRequestAccepted);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<Screen>();
        // The delegate's address is kept for comparing with what waitAndLook saw after the shared
        // pointer is gone.
        const CDataOperationManagerDelegate* const told = screen.get();
        std::weak_ptr<Screen> watch = screen;
        auto m = std::make_shared<Gated>(screen);
        auto answer = std::make_shared<std::atomic<int>>(-1);
        c.start(m, answer);  // from the main thread: queued, then held at the gate
        screen.reset();      // the caller's last reference
        // The manager holds the delegate weakly, so this reference can only come from the queued
        // task.
        EXPECT_FALSE(watch.expired()) << "the queued task does not hold the delegate";
        m->gate.signal();
        ASSERT_TRUE(pumpUntil([&] { return answer->load() >= 0; }));
        EXPECT_EQ(answer->load(), 1);
        // While the task ran, the manager still reached its delegate.
        EXPECT_EQ(m->seen.load(), told);
        // Only the termination case leaves the manager rejected.
        EXPECT_EQ(m->isRejectRequest(), c.rejects);
        // Once the task has run, nothing keeps the delegate any more.
        EXPECT_TRUE(pumpUntil([&] { return watch.expired(); }));
    }

    // The forms without a block do the same work.
    auto plain = std::make_shared<M>();
    // The forms without a block do the same queued work, and the termination ends with the manager
    // rejected.
    plain->stopRequestAsyncComplete();
    plain->terminateRequestAsyncComplete();
    EXPECT_TRUE(pumpUntil([&] { return plain->isRejectRequest(); }));
}

// CSingleQueue runs its static async blocks in arrival order. runSyncComplete returns after all of
// them, so the order is complete when it returns.
TEST(CSingleQueue, RunsBlocksOneAtATimeInOrderOfArrival) {
    ManualClockScope clock;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) CSingleQueue::runAsyncComplete([&, i] { order.push_back(i); });
    CSingleQueue::runSyncComplete([&] { order.push_back(5); });
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A start with an answer for a stopping manager: whenever the block is refused because the
// manager stops (at once, or when a queued block meets its opening step), the answer runs
// once, on the thread the block would have run on; a terminated manager runs nothing.
TEST(CDataOperationManager, AStartRefusedWhileStoppingRunsItsAnswerOnce) {
    // A start with an answer block, made from the main thread or a worker, against a manager that
    // is running, stopping, or stopped or terminated just before the opening step.
    enum class Caller { Main, Worker };
    enum class State {
        Running,
        Stopping,
        StoppedBeforeOpening,
        Terminated,
        TerminatedBeforeOpening
    };
    struct Case {
        const char* name;
        Caller caller;
        State state;
        uint32_t expected;
        bool blockRuns;
        bool answerRuns;
    };
    // A stop refuses the block and runs the answer once. A termination runs neither. Starts queued
    // from main are accepted first and refused when they reach their opening step.
    const Case cases[] = {
        {"running, from main", Caller::Main, State::Running, M::kRequestAccepted, true, false},
        {"running, from a worker", Caller::Worker, State::Running, M::kRequestAccepted, true,
         false},
        {"stopping, from main", Caller::Main, State::Stopping, M::kRequestRefused, false, true},
        {"stopping, from a worker", Caller::Worker, State::Stopping, M::kRequestRefused, false,
         true},
        {"stopped after the start was queued", Caller::Main, State::StoppedBeforeOpening,
         M::kRequestAccepted, false, true},
        {"stopped between test and opening, on a worker", Caller::Worker,
         State::StoppedBeforeOpening, M::kRequestRefused, false, true},
        {"terminated, from main", Caller::Main, State::Terminated, M::kRequestRefused, false,
         false},
        {"terminated, from a worker", Caller::Worker, State::Terminated, M::kRequestRefused, false,
         false},
        {"terminated after the start was queued", Caller::Main, State::TerminatedBeforeOpening,
         M::kRequestAccepted, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClockScope clock;
        auto m = std::make_shared<Interrupted>();
        std::unique_ptr<HeldRequest> running;
        std::atomic<int> stopped{-1};
        // A held request keeps a stop waiting, so the stopping states stay in place while the
        // start runs.
        if (c.state == State::Stopping || c.state == State::StoppedBeforeOpening)
            running = std::make_unique<HeldRequest>(*m);
        if (c.state == State::Stopping) {
            DispatchQueue::global()->async([&] { stopped = m->stopRequest() ? 1 : 0; });
            Clock::advance(0);  // settled: the stop waits
            ASSERT_EQ(m->requestState(), kRequesting | kStopping);
        }
        if (c.state == State::Terminated) {
            ASSERT_TRUE(m->terminateRequest());
        }
        if (c.state == State::StoppedBeforeOpening) m->action = Interrupted::kStop;
        if (c.state == State::TerminatedBeforeOpening) m->action = Interrupted::kTerminate;

        struct Seen {
            std::atomic<int> blockRuns{0};
            std::atomic<int> answers{0};
            std::atomic<bool> answeredOnMain{false};
            std::atomic<bool> answeredOnCaller{false};
            std::atomic<bool> answeredBeforeReturn{false};
            std::atomic<int64_t> result{-1};
        };
        auto seen = std::make_shared<Seen>();
        // The answer records its thread, and whether it ran before requestAsyncComplete returned,
        // which shows an inline run on a worker.
        auto start = [m, seen] {
            const auto caller = std::this_thread::get_id();
            auto returned = std::make_shared<std::atomic<bool>>(false);
            const uint32_t result = m->requestAsyncComplete(
                [seen] { ++seen->blockRuns; },
                [seen, caller, returned] {
                    ++seen->answers;
                    seen->answeredOnMain = isMainThread();
                    seen->answeredOnCaller = std::this_thread::get_id() == caller;
                    seen->answeredBeforeReturn = !returned->load();
                });
            *returned = true;
            seen->result = result;
        };
        if (c.caller == Caller::Main) {
            start();
        } else {
            DispatchQueue::global()->async(start);
        }
        ASSERT_TRUE(pumpUntil([&] { return seen->result.load() >= 0; }));
        // Any start still queued reaches its opening step here, and runPending runs what that
        // posts to the main queue.
        Clock::advance(0);  // every queued start has met its opening step
        RunLoop::main().runPending();
        EXPECT_EQ(seen->result.load(), c.expected);
        EXPECT_EQ(seen->blockRuns.load(), c.blockRuns ? 1 : 0);
        EXPECT_EQ(seen->answers.load(), c.answerRuns ? 1 : 0);
        if (c.answerRuns) {
            // Where the block would have run: off the main thread, inline on a worker.
            EXPECT_FALSE(seen->answeredOnMain.load());
            // On a worker the answer runs inline on the caller's thread. From main it runs on a
            // worker, like the block would have.
            EXPECT_EQ(seen->answeredOnCaller.load(), c.caller == Caller::Worker);
            if (c.caller == Caller::Worker) {
                EXPECT_TRUE(seen->answeredBeforeReturn.load());
            }
        }
        if (running) {
            running->release();
            // Waits for whichever stop is pending: the test's own, or the one Interrupted started
            // before the opening step.
            ASSERT_TRUE(pumpUntil([&] { return stopped.load() >= 0 || m->stopped.load() >= 0; }));
            Clock::advance(0);
            EXPECT_EQ(m->requestState(), kIdle);
        }
    }
}
