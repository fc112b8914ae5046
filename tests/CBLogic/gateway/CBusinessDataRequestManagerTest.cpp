/*
 * Tests how CBusinessDataRequestManager passes progress and pull-refresh hooks, release delays and
 * request results to its screen delegate. FakeScreen records each hook it receives and whether it
 * ran on the main thread. Each test drives the manager from the main thread, from workers or from
 * a held load, then pumps the main run loop so the posted hooks arrive before the log is compared.
 * The cases cover which operations the screen answers, the progress mask, termination and stop,
 * the thread a hook runs on, and what queued hooks keep alive.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CBusinessDataRequestManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

using Op = CBusinessDataRequestManagerDelegate::Op;
using Manager = CBusinessDataRequestManagerDelegate::Manager;

// A screen that answers the operations it is told to and records every call.
class FakeScreen : public CBusinessDataRequestManagerDelegate {
public:
    // The answered set is fixed at construction, and respondsTo reads it, so the manager calls a
    // hook only when its Op is in this set.
    explicit FakeScreen(std::set<Op> answers) : m_answers(std::move(answers)) {}

    // std::set::count returns 0 or 1, so this is true exactly for the listed operations.
    bool respondsTo(Op op) const override { return m_answers.count(op) > 0; }

    void beginProgressView(const Manager&) override { record("beginProgressView"); }
    void beginProgressView(const Manager&, const std::string& name) override {
        record("beginProgressView:" + name);
    }
    void endProgressView(const Manager&) override { record("endProgressView"); }
    void endProgressView(const Manager&, const std::string& name) override {
        record("endProgressView:" + name);
    }
    // std::to_string on a double prints six decimals, so a delay of 1.5 is logged as
    // "holdProgressView:1.500000", the text the release-delay test expects.
    void holdProgressView(const Manager&, double delay) override {
        record("holdProgressView:" + std::to_string(delay));
    }
    void beginPullRefreshView(const Manager&) override { record("beginPullRefreshView"); }
    void beginPullRefreshView(const Manager&, const std::string& name) override {
        record("beginPullRefreshView:" + name);
    }
    void endPullRefreshView(const Manager&) override { record("endPullRefreshView"); }
    void endPullRefreshView(const Manager&, const std::string& name) override {
        record("endPullRefreshView:" + name);
    }
    // Results reach the screen through this override only in the named form; the block form of
    // requestComplete hands them to its block instead.
    void requestComplete(const Manager& manager, const std::string& name, int32_t result,
                         const Value& output, const Value& error) override {
        // Kept so MaskSuppressesHooksButNotResults can check that the manager handed to the screen
        // is the one that sent the result.
        lastManager = manager;
        // An empty Value prints as empty text, so a result with no output and error "timeout" is
        // logged as "requestComplete:load:30004::timeout", with the output slot left blank.
        record("requestComplete:" + name + ":" + std::to_string(result) + ":" +
               output.stringValue() + ":" + error.stringValue());
    }

    // Returns a copy taken under the lock, so the test can read the log while hooks from the main
    // queue or a worker are still appending to it.
    std::vector<std::string> calls() {
        std::lock_guard lk(m);
        return m_calls;
    }
    // Turns false as soon as any recorded call ran off the main thread, and stays false from then
    // on.
    bool allOnMain() {
        std::lock_guard lk(m);
        return m_allOnMain;
    }
    // The manager given to the latest requestComplete. Tests compare it with their own shared
    // pointer.
    Manager lastManager;

private:
    // Every overridden hook funnels through here, so the log and the main-thread flag cover all of
    // them, except overrides that a subclass replaces without calling record (HoldSpy, Keeper).
    void record(std::string call) {
        std::lock_guard lk(m);
        // The flag can only go from true to false, so one off-main call is remembered even when
        // later calls arrive on main.
        m_allOnMain = m_allOnMain && isMainThread();
        m_calls.push_back(std::move(call));
    }
    // Guards m_calls and m_allOnMain, which the main queue, workers and the test thread can reach
    // at the same time.
    std::mutex m;
    std::set<Op> m_answers;
    std::vector<std::string> m_calls;
    bool m_allOnMain = true;
};

// The ten operations a fully answering screen lists: both forms of each begin and end hook, the
// hold, and the result.
const std::set<Op> kEverything = {Op::beginProgressView,
                                  Op::beginProgressViewFuncationName,
                                  Op::endProgressView,
                                  Op::endProgressViewFuncationName,
                                  Op::holdProgressView,
                                  Op::beginPullRefreshView,
                                  Op::beginPullRefreshViewFuncationName,
                                  Op::endPullRefreshView,
                                  Op::endPullRefreshViewFuncationName,
                                  Op::requestComplete};

// Calls each begin and end hook once, alternating plain and named forms so the log can tell them
// apart. It neither asks for the release delay nor sends a result.
void allHooks(CBusinessDataRequestManager& m) {
    m.progressViewBegin();
    m.progressViewBegin("load");
    m.pullRefreshViewBegin();
    m.pullRefreshViewBegin("load");
    m.pullRefreshViewEnd();
    m.pullRefreshViewEnd("load");
    m.progressViewEnd("load");
    m.progressViewEnd();
}

// The log that allHooks produces on a screen answering everything: one entry per call, in call
// order.
const std::vector<std::string> kAllHookCalls = {"beginProgressView",    "beginProgressView:load",
                                                "beginPullRefreshView", "beginPullRefreshView:load",
                                                "endPullRefreshView",   "endPullRefreshView:load",
                                                "endProgressView:load", "endProgressView"};

// Pumps the main run loop with a zero limit and a predicate that never holds, so hooks already
// posted to the main queue reach the screen before a test reads its log.
void drain() {
    RunLoop::main().runUntil([] { return false; }, 0);
}

}  // namespace

// Hooks called from a worker arrive on the main thread in call order. Hooks called on the main
// thread are posted too, not run inline.
TEST(CBusinessDataRequestManager, HooksReachTheScreenOnTheMainQueueInCallOrder) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    EXPECT_EQ(m->businessDelegate(), screen);
    // From a worker, as a business operation does.
    m->requestAsyncComplete([&] { allHooks(*m); });
    // Eight is the length of kAllHookCalls. The loop is pumped for up to 60 until all of them
    // arrive, since each one waits on the main queue.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return screen->calls().size() == 8; }, 60));
    EXPECT_EQ(screen->calls(), kAllHookCalls);
    EXPECT_TRUE(screen->allOnMain());

    // From the main thread the hooks are queued too, never inline.
    auto again = std::make_shared<FakeScreen>(kEverything);
    // Swapping the delegate sends later hooks to `again`, leaving the first screen's log as it
    // was.
    m->setDelegate(again);
    m->progressViewBegin();
    // Right after the call the log is still empty, although this is the main thread: the hook went
    // onto the main queue.
    EXPECT_TRUE(again->calls().empty());
    drain();
    EXPECT_EQ(again->calls(), std::vector<std::string>{"beginProgressView"});
}

// A screen that answers two operations receives exactly those two, out of allHooks' eight calls, a
// hold request and a named result.
TEST(CBusinessDataRequestManager, OnlyAnsweredOperationsAreCalled) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(
        std::set<Op>{Op::beginProgressView, Op::endPullRefreshViewFuncationName});
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    allHooks(*m);
    // A non-zero delay, so progressViewReleaseDelay would ask for holdProgressView if the screen
    // answered it.
    m->setProgressViewReleaseDelayTime(2);
    m->progressViewReleaseDelay();
    m->requestComplete("load", 0, Value(), Value());
    drain();
    // The named result is missing from the log because requestComplete is not in this screen's
    // answered set.
    EXPECT_EQ(screen->calls(),
              (std::vector<std::string>{"beginProgressView", "endPullRefreshView:load"}));

    // No screen at all: nothing, and no failure.
    auto alone = std::make_shared<CBusinessDataRequestManager>();
    allHooks(*alone);
    alone->progressViewReleaseDelay();
    drain();
}

// With the mask on, begin, end and hold hooks are held back, but results still reach both the
// block and the screen.
TEST(CBusinessDataRequestManager, MaskSuppressesHooksButNotResults) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    // The mask is set before any hook, so allHooks, the delay of 3 and its hold request produce no
    // entries.
    m->setMaskOffProgressView(true);
    EXPECT_TRUE(m->maskOffProgressView());
    allHooks(*m);
    m->setProgressViewReleaseDelayTime(3);
    m->progressViewReleaseDelay();
    std::vector<std::string> results;
    // Block form: the result code and output go to this block, not to the screen's
    // requestComplete.
    m->requestComplete(0, Value("rows"), Value(), [&](int32_t r, const Value& out, const Value&) {
        results.push_back(std::to_string(r) + ":" + out.stringValue());
    });
    // Named form: the same result path ends at the screen, and the mask does not touch it.
    m->requestComplete("load", 30004, Value(), Value("timeout"));
    drain();
    // The block ran exactly once, with code 0 and output "rows".
    EXPECT_EQ(results, std::vector<std::string>{"0:rows"});
    // The single entry is the named result. None of the masked hooks, including the hold, appear.
    EXPECT_EQ(screen->calls(), std::vector<std::string>{"requestComplete:load:30004::timeout"});
    EXPECT_EQ(screen->lastManager, m);
}

// The release delay is asked for synchronously on the calling thread, unlike the begin and end
// hooks, which are posted to the main queue.
TEST(CBusinessDataRequestManager, ReleaseDelayIsAskedForOnTheCallersThread) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    // A new manager's delay is 0, and with 0 no hold is requested at all.
    EXPECT_EQ(m->progressViewReleaseDelayTime(), 0);
    m->progressViewReleaseDelay();  // 0: nothing
    EXPECT_TRUE(screen->calls().empty());

    // Set to 7 to show that the scoped call below ignores this value and then leaves 0 behind, not
    // 7.
    m->setProgressViewReleaseDelayTime(7);
    // Scoped form: the delay is 1.5 while the block runs, so a plain progressViewReleaseDelay
    // inside it asks for a 1.5 hold.
    m->progressViewReleaseDelay(1.5f, [&] {
        EXPECT_EQ(m->progressViewReleaseDelayTime(), 1.5);
        m->progressViewReleaseDelay();  // inline, not queued
        // One entry is already there without any drain, which shows the hold was called inline.
        EXPECT_EQ(screen->calls().size(), 1u);
    });
    EXPECT_EQ(m->progressViewReleaseDelayTime(), 0);  // back to 0, whatever it was before
    // The float 1.5f widens to the double 1.5 exactly, so to_string gives "1.500000".
    EXPECT_EQ(screen->calls(), std::vector<std::string>{"holdProgressView:1.500000"});

    // From a worker the screen is asked on that worker.
    std::atomic<bool> onWorker{false};
    // Replaces holdProgressView without recording, so the spy notes only whether the call came off
    // the main thread.
    struct HoldSpy : FakeScreen {
        std::atomic<bool>* flag;
        HoldSpy(std::atomic<bool>* f) : FakeScreen(kEverything), flag(f) {}
        void holdProgressView(const Manager&, double) override { *flag = !isMainThread(); }
    };
    auto spy = std::make_shared<HoldSpy>(&onWorker);
    m->setDelegate(spy);
    m->setProgressViewReleaseDelayTime(1);
    // The main thread blocks in group.wait without pumping its loop. The flag can therefore only
    // be set by a synchronous call on the worker.
    DispatchGroup group;
    group.async(DispatchQueue::global(), [&] { m->progressViewReleaseDelay(); });
    group.wait();
    EXPECT_TRUE(onWorker.load());
}

// After terminateRequest, neither the block nor the screen receives a result, even after the main
// queue drains.
TEST(CBusinessDataRequestManager, RejectedManagerNeverCallsBack) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    m->terminateRequest();
    bool called = false;
    m->requestComplete(0, Value(), Value(),
                       [&](int32_t, const Value&, const Value&) { called = true; });
    m->requestComplete("load", 0, Value(), Value());
    drain();
    EXPECT_FALSE(called);
    EXPECT_TRUE(screen->calls().empty());
}

// A queued hook keeps both the delegate and the manager alive until it runs, then lets both go.
TEST(CBusinessDataRequestManager, QueuedHooksHoldTheScreenAndTheManager) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    std::weak_ptr<FakeScreen> watchScreen = screen;
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    std::weak_ptr<CBusinessDataRequestManager> watchManager = m;
    std::vector<std::string> seen;
    // Logs whether endProgressView received a non-null manager, without calling record.
    struct Keeper : FakeScreen {
        std::vector<std::string>* out;
        Keeper(std::vector<std::string>* o) : FakeScreen(kEverything), out(o) {}
        void endProgressView(const Manager& manager) override {
            out->push_back(manager ? "with manager" : "without manager");
        }
    };
    auto keeper = std::make_shared<Keeper>(&seen);
    m->setDelegate(keeper);
    // The end hook is queued. Both test references are then dropped before the main queue runs.
    m->progressViewEnd();
    keeper.reset();
    m.reset();
    drain();
    // The hook still received its manager, so the queued task held it.
    EXPECT_EQ(seen, std::vector<std::string>{"with manager"});
    // Once the hook has run, the task's hold is gone and the manager is freed.
    EXPECT_TRUE(watchManager.expired());
    // The first screen was replaced as delegate. After the manager dies and the test lets go of
    // it, nothing else keeps it alive.
    screen.reset();
    EXPECT_TRUE(watchScreen.expired());
}

// Results a worker posted before termination are dropped when the main queue runs them after
// termination: the check happens at delivery, not at posting.
TEST(CBusinessDataRequestManager, ResultsWaitingForTheMainQueueAreDroppedWhenTheScreenTerminates) {
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    bool called = false;
    // A worker delivers the results; the screen closes before the main queue runs them.
    DispatchGroup group;
    group.async(DispatchQueue::global(), [&] {
        m->requestComplete(0, Value(), Value(),
                           [&](int32_t, const Value&, const Value&) { called = true; });
        m->requestComplete("load", 0, Value(), Value());
    });
    // The worker has finished and both results wait on the main queue, which has not been pumped
    // yet.
    group.wait();
    // Terminating on the main thread before the drain is what makes both queued results disappear.
    m->terminateRequest();
    drain();
    EXPECT_FALSE(called);
    EXPECT_TRUE(screen->calls().empty());
}

// A load whose reply the server holds: it began the screen's pull-refresh header and ends it
// with its result, which a terminated manager drops. The end comes with the termination
// instead, in the form the header was begun, once; a stop (which lets the load run on) ends
// it too, once, and an end that already came leaves nothing for the termination to end.
TEST(CBusinessDataRequestManager, ATerminationEndsThePullRefreshTheHeldLoadBegan) {
    // Each case runs on its own manager and screen. The expected log holds exactly one begin and
    // one end, in the form the begin used.
    ManualClockScope clock;
    struct Case {
        const char* name;
        // When set, the named begin and end forms are used with this name. Otherwise the plain
        // forms are used.
        std::optional<std::string> funcationName;
        bool reject;     // terminate, else stop
        bool endsFirst;  // the load's own end came before the termination
        std::vector<std::string> atTermination;
    };
    // Four cases: a plain and a named termination, a stop, and a termination after the load's own
    // end. In all of them the log ends as one begin followed by one end.
    const std::vector<Case> cases = {
        {"terminated", std::nullopt, true, false, {"beginPullRefreshView", "endPullRefreshView"}},
        {"terminated, named",
         "reloadData",
         true,
         false,
         {"beginPullRefreshView:reloadData", "endPullRefreshView:reloadData"}},
        {"stopped", std::nullopt, false, false, {"beginPullRefreshView", "endPullRefreshView"}},
        {"ended before", std::nullopt, true, true, {"beginPullRefreshView", "endPullRefreshView"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_shared<FakeScreen>(kEverything);
        auto m = std::make_shared<CBusinessDataRequestManager>(screen);
        // begin and end pick the same form, so the end sent by the load's result matches the form
        // of the begin.
        const auto begin = [&] {
            c.funcationName ? m->pullRefreshViewBegin(*c.funcationName) : m->pullRefreshViewBegin();
        };
        const auto end = [&] {
            c.funcationName ? m->pullRefreshViewEnd(*c.funcationName) : m->pullRefreshViewEnd();
        };
        // The load: the header opens, the reply is awaited, the result (and with it the end)
        // goes to the main queue unless the manager is terminated by then.
        DispatchSemaphore asked{0};
        // reply holds the load until the test releases it, and done tells the test that the load
        // has handed over its result.
        DispatchSemaphore reply{0};
        DispatchSemaphore done{0};
        // The begin is issued on the main thread before the load starts, so the header is open
        // while the load runs.
        begin();
        // The load runs on its own thread: it signals that it has started, waits for the reply,
        // then sends result 1 with a block that ends the header.
        m->requestThreadComplete([&] {
            asked.signal();
            reply.wait();
            m->requestComplete(1, Value(), Value(),
                               [&](int32_t, const Value&, const Value&) { end(); });
            done.signal();
        });
        // After this wait the load is running, so a stop must wait for it.
        asked.wait();
        // Delivers the queued begin to the screen.
        drain();
        // "ended before": the load's end reaches the screen first, so the termination finds
        // nothing open.
        if (c.endsFirst) {
            end();
            drain();
        }
        std::atomic<bool> stopped{false};
        if (c.reject) {
            EXPECT_TRUE(m->terminateRequest());
        } else {
            // A stop waits for the running load: from a worker, while the main queue runs.
            m->stopRequestAsyncComplete([&](bool) { stopped = true; });
            // The end posted by the stop arrives while the load is still held, so the main loop is
            // pumped until the log reaches the expected length.
            EXPECT_TRUE(RunLoop::main().runUntil(
                [&] { return screen->calls().size() >= c.atTermination.size(); }, 60));
        }
        drain();
        // Before the reply, every case shows one begin and one end.
        EXPECT_EQ(screen->calls(), c.atTermination) << "before the reply";
        // The reply comes: a terminated manager's result goes nowhere; a stopped one's end is
        // not sent again (it would close a header the screen opened since).
        reply.signal();
        // After done, the load has passed its result to requestComplete. Any end it triggers is on
        // the main queue or already dropped.
        done.wait();
        if (!c.reject) {
            // The stop finishes only after the load's block returns, so its answer is awaited
            // here.
            EXPECT_TRUE(RunLoop::main().runUntil([&] { return stopped.load(); }, 60));
        }
        drain();
        const auto after = c.atTermination;
        // The result's own end added nothing: the termination dropped it, and the stop had already
        // ended the header.
        EXPECT_EQ(screen->calls(), after);
        // Nothing is left open for another termination.
        m->terminateRequest();
        drain();
        EXPECT_EQ(screen->calls(), after);
        // The ends sent because of termination or stop also ran on the main thread.
        EXPECT_TRUE(screen->allOnMain());
    }
}

// A begin the screen never heard (masked, or not answered) leaves nothing for a termination
// to end.
TEST(CBusinessDataRequestManager, ATerminationEndsOnlyBeginsTheScreenHeard) {
    // A termination ends only headers whose begin reached the screen. Masked or unanswered begins
    // leave nothing to end.
    ManualClockScope clock;
    auto screen = std::make_shared<FakeScreen>(kEverything);
    auto m = std::make_shared<CBusinessDataRequestManager>(screen);
    // The mask is on only while this begin is sent, so the screen never hears it, and it is off
    // again before the termination.
    m->setMaskOffProgressView(true);
    m->pullRefreshViewBegin();
    m->setMaskOffProgressView(false);
    // This screen answers the plain end but not the begin. The begin goes unheard, so the
    // termination must not send the end it would accept.
    auto deaf = std::make_shared<FakeScreen>(std::set<Op>{Op::endPullRefreshView});
    auto other = std::make_shared<CBusinessDataRequestManager>(deaf);
    other->pullRefreshViewBegin();
    m->terminateRequest();
    other->terminateRequest();
    drain();
    // No entries on either screen: the masked begin produced no call, and neither termination sent
    // an end.
    EXPECT_TRUE(screen->calls().empty());
    EXPECT_TRUE(deaf->calls().empty());
}
