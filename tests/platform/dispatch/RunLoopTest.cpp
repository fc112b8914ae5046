#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// Runs whatever is due now on the main loop in the mode.
void pump(RunLoopMode mode = RunLoopMode::Default) {
    RunLoop::main().runPending(mode);
}

}  // namespace

TEST(RunLoop, MainLoopBelongsToTheMainThread) {
    EXPECT_TRUE(isMainThread());
    EXPECT_EQ(RunLoop::current(), &RunLoop::main());
    EXPECT_TRUE(RunLoop::main().isCurrent());
    std::atomic<bool> workerIsMain{true};
    std::atomic<bool> workerLoopIsMain{true};
    std::thread([&] {
        workerIsMain = isMainThread();
        workerLoopIsMain = RunLoop::current() == &RunLoop::main();
    }).join();
    EXPECT_FALSE(workerIsMain.load());
    EXPECT_FALSE(workerLoopIsMain.load());
}

TEST(RunLoop, OneShotOfDelayZeroNeverRunsInline) {
    ManualClockScope clock;
    int fired = 0;
    auto timer = Timer::scheduled(0, false, [&](Timer&) { ++fired; });
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(timer->isValid());
    pump();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());  // a one-shot ends after its firing
    pump();
    EXPECT_EQ(fired, 1);
}

// Which timers fire while the loop runs in which mode.
TEST(RunLoop, TimersFireOnlyInTheirModes) {
    struct Case {
        RunLoopMode timerMode;
        RunLoopMode runMode;
        bool fires;
    };
    const Case cases[] = {
        {RunLoopMode::Default, RunLoopMode::Default, true},
        {RunLoopMode::Default, RunLoopMode::Tracking, false},
        {RunLoopMode::Tracking, RunLoopMode::Default, false},
        {RunLoopMode::Tracking, RunLoopMode::Tracking, true},
        {RunLoopMode::Common, RunLoopMode::Default, true},
        {RunLoopMode::Common, RunLoopMode::Tracking, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.timerMode) * 10 + static_cast<int>(c.runMode));
        ManualClockScope clock;
        int fired = 0;
        auto timer = Timer::create(10, false, [&](Timer&) { ++fired; });
        RunLoop::main().addTimer(timer, c.timerMode);
        RunLoop::main().runFor(20, c.runMode);
        EXPECT_EQ(fired, c.fires ? 1 : 0);
        // Out of the mode, a due timer fires as soon as the loop runs in its mode again.
        if (!c.fires) {
            pump(c.timerMode == RunLoopMode::Tracking ? RunLoopMode::Tracking
                                                      : RunLoopMode::Default);
            EXPECT_EQ(fired, 1);
        }
        timer->invalidate();
    }
}

TEST(RunLoop, DefaultTimersWaitWhileANestedRunTracks) {
    ManualClockScope clock;
    std::vector<std::string> events;
    auto timer = Timer::scheduled(5, false, [&](Timer&) { events.push_back("timer"); });
    DispatchQueue::main()->async([&] {
        // A drag: the loop runs in the tracking mode for 10 s.
        RunLoop::main().runFor(10, RunLoopMode::Tracking);
        events.push_back("drag ended");
    });
    RunLoop::main().runUntil([&] { return events.size() == 2; }, 60);
    EXPECT_EQ(events, (std::vector<std::string>{"drag ended", "timer"}));
}

TEST(RunLoop, TimerOperations) {
    ManualClockScope clock;
    double start = Clock::now();
    std::vector<double> firings;
    auto timer =
        Timer::scheduled(100, true, [&](Timer&) { firings.push_back(Clock::now() - start); });
    EXPECT_DOUBLE_EQ(timer->fireDate(), start + 100);
    EXPECT_DOUBLE_EQ(timer->timeInterval(), 100);
    EXPECT_TRUE(timer->repeats());

    // fire(): now, and the rhythm stays.
    timer->fire();
    EXPECT_EQ(firings, (std::vector<double>{0}));
    EXPECT_TRUE(timer->isValid());
    Clock::advance(100);
    EXPECT_EQ(firings, (std::vector<double>{0, 100}));

    // setFireDate moves the next firing; the rhythm continues from there.
    timer->setFireDate(start + 150);
    Clock::advance(100);
    EXPECT_EQ(firings, (std::vector<double>{0, 100, 150}));
    EXPECT_DOUBLE_EQ(timer->fireDate(), start + 250);

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    Clock::advance(1000);
    timer->fire();
    EXPECT_EQ(firings.size(), 3u);
}

TEST(RunLoop, LargestDoubleIntervalNeverFires) {
    ManualClockScope clock;
    for (bool repeats : {false, true}) {
        int fired = 0;
        auto timer =
            Timer::scheduled(std::numeric_limits<double>::max(), repeats, [&](Timer&) { ++fired; });
        EXPECT_EQ(timer->fireDate(), std::numeric_limits<double>::infinity());
        EXPECT_LT(Clock::nextDeadline(), 0);
        RunLoop::main().runFor(1e9);
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(timer->isValid());
        timer->invalidate();
    }
}

TEST(RunLoop, ActionMayInvalidateItsOwnTimer) {
    ManualClockScope clock;
    int fired = 0;
    auto keep = std::make_shared<int>(7);
    std::weak_ptr<int> watch = keep;
    auto timer = Timer::scheduled(1, true, [&, keep](Timer& t) {
        ++fired;
        t.invalidate();
        EXPECT_EQ(*keep, 7);  // the action's captures live until it returns
    });
    keep.reset();
    Clock::advance(5);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(watch.expired());  // released with the action
}

TEST(RunLoop, TimerBelongsToOneLoop) {
    ManualClockScope clock;
    RunLoopThread other("other");
    int fired = 0;
    auto timer = Timer::create(1, false, [&](Timer&) { ++fired; });
    RunLoop::main().addTimer(timer, RunLoopMode::Default);
    other.runLoop().addTimer(timer, RunLoopMode::Default);  // ignored
    Clock::advance(1);
    EXPECT_EQ(fired, 1);
    other.stop();
}

TEST(RunLoopThread, PublishesItsLoopAndRunsBlocksAndTimersFromOtherThreads) {
    ManualClockScope clock;
    RunLoopThread thread("request");
    thread.start();
    thread.start();  // once
    RunLoop& loop = thread.runLoop();
    EXPECT_FALSE(loop.isCurrent());

    std::atomic<bool> ranThere{false};
    DispatchSemaphore done(0);
    loop.perform([&] {
        ranThere = RunLoop::current() == &loop && !isMainThread();
        done.signal();
    });
    done.wait();
    EXPECT_TRUE(ranThere.load());

    // A timer added from a worker thread fires on the loop's thread.
    std::atomic<int> fired{0};
    std::shared_ptr<Timer> timer;
    std::thread adder([&] {
        timer = Timer::create(30, false, [&](Timer&) {
            if (RunLoop::current() == &loop) ++fired;
        });
        loop.addTimer(timer, RunLoopMode::Default);
    });
    adder.join();
    Clock::advance(30);
    EXPECT_EQ(fired.load(), 1);
    thread.stop();
}

TEST(RunLoopThread, ScheduledTimerOnTheLoopThreadUsesItsLoop) {
    ManualClockScope clock;
    RunLoopThread thread("scheduler");
    std::atomic<int> fired{0};
    std::shared_ptr<Timer> timer;
    DispatchSemaphore made(0);
    thread.runLoop().perform([&] {
        timer = Timer::scheduled(2, true, [&](Timer&) { ++fired; });
        made.signal();
    });
    made.wait();
    Clock::advance(7);
    EXPECT_EQ(fired.load(), 3);
    timer->invalidate();
    thread.stop();
}

// A run-loop thread that runs for ever must not hold up the end of the process.
TEST(RunLoopThread, RunsForeverUntilTheProcessEnds) {
    static RunLoopThread* forever = new RunLoopThread("forever");
    forever->start();
    DispatchSemaphore ran(0);
    forever->runLoop().perform([&] { ran.signal(); });
    ran.wait();
    // Never stopped or destroyed: the process exits with it running.
}

TEST(RunLoopThread, DestroyedWhileRunningLetsTheThreadEnd) {
    auto thread = std::make_unique<RunLoopThread>("short");
    thread->start();
    thread.reset();
}

// A stopped thread's loop runs nothing more: a block performed on it is nobody's work, and the
// manual clock does not wait for it.
TEST(RunLoopThread, ABlockForAStoppedLoopDoesNotHoldTheManualClock) {
    ManualClockScope clock;
    RunLoopThread thread("stopped");
    RunLoop& loop = thread.runLoop();
    thread.stop();
    std::atomic<bool> ran{false};
    loop.perform([&] { ran = true; });
    // The clock is moved on a thread of its own, so that a clock held for ever fails the test
    // instead of hanging it.
    auto moved = std::make_shared<std::promise<void>>();
    auto done = moved->get_future();
    std::thread([moved] {
        Clock::advance(1);
        moved->set_value();
    }).detach();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(ran.load());
}
