#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iomanip>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "ClockTesting.h"
#include "Dispatch.h"
#include "Lock.h"
#include "OperationQueue.h"
#include "RunLoop.h"

TEST(Clock, SystemClockMovesForward) {
    double a = Clock::monotonic();
    double b = Clock::monotonic();
    EXPECT_LE(a, b);
    EXPECT_GT(Clock::now(), 1.7e9);
    EXPECT_FALSE(Clock::isManual());
}

TEST(Clock, ManualClockStandsStillUntilAdvanced) {
    {
        ManualClockScope clock(1000.0);
        EXPECT_TRUE(Clock::isManual());
        EXPECT_DOUBLE_EQ(Clock::now(), 1000.0);
        double mono = Clock::monotonic();
        EXPECT_DOUBLE_EQ(Clock::monotonic(), mono);
        Clock::advance(2.5);
        EXPECT_DOUBLE_EQ(Clock::now(), 1002.5);
        EXPECT_DOUBLE_EQ(Clock::monotonic(), mono + 2.5);
        Clock::advance(-4);  // never backwards
        EXPECT_DOUBLE_EQ(Clock::now(), 1002.5);
        EXPECT_LT(Clock::nextDeadline(), 0);
    }
    EXPECT_FALSE(Clock::isManual());
    EXPECT_GT(Clock::now(), 1.7e9);
}

TEST(Clock, DefaultManualStartIsNewYear2024InUtcPlus8) {
    ManualClockScope clock;
    EXPECT_DOUBLE_EQ(Clock::now(), 1704038400.0);
}

TEST(Clock, RepeatingTimerOf900SecondsFiresThreeTimesIn2700) {
    ManualClockScope clock;
    std::vector<double> firings;
    double start = Clock::now();
    auto timer =
        Timer::scheduled(900, true, [&](Timer&) { firings.push_back(Clock::now() - start); });
    Clock::advance(2700);
    EXPECT_EQ(firings, (std::vector<double>{900, 1800, 2700}));
    timer->invalidate();
}

// Timers, dispatch-after blocks and timed waits all fire in time order, each seeing the
// clock at its own deadline.
TEST(Clock, AdvanceFiresEverythingInTimeOrder) {
    ManualClockScope clock;
    double start = Clock::monotonic();
    std::mutex m;
    std::vector<std::string> events;
    auto record = [&](const std::string& what) {
        std::lock_guard lk(m);
        events.push_back(what + "@" + std::to_string(static_cast<int>(Clock::monotonic() - start)));
    };
    struct Case {
        const char* name;
        double delay;
    };
    const Case timers[] = {{"t30", 30}, {"t10", 10}, {"t20a", 20}, {"t20b", 20}, {"t5", 5}};
    std::vector<std::shared_ptr<Timer>> keep;
    for (const auto& c : timers) {
        std::string name = c.name;
        keep.push_back(Timer::scheduled(c.delay, false, [&, name](Timer&) { record(name); }));
    }
    DispatchQueue::main()->after(15, [&] { record("main-after15"); });
    auto serial = DispatchQueue::createSerial("after");
    serial->after(25, [&] { record("serial-after25"); });
    Clock::advance(40);
    EXPECT_EQ(events, (std::vector<std::string>{"t5@5", "t10@10", "main-after15@15", "t20a@20",
                                                "t20b@20", "serial-after25@25", "t30@30"}));
    EXPECT_DOUBLE_EQ(Clock::monotonic() - start, 40);
}

TEST(Clock, AdvanceFiresTimersOfOtherRunLoopsOnTheirThreads) {
    ManualClockScope clock;
    RunLoopThread thread("timers");
    thread.start();
    std::atomic<int> firings{0};
    std::atomic<bool> onLoopThread{true};
    RunLoop* loop = &thread.runLoop();
    auto timer = Timer::create(60, true, [&](Timer&) {
        if (RunLoop::current() != loop) onLoopThread = false;
        ++firings;
    });
    loop->addTimer(timer, RunLoopMode::Default);
    Clock::advance(59);
    EXPECT_EQ(firings.load(), 0);
    Clock::advance(1);
    EXPECT_EQ(firings.load(), 1);  // settled when advance returns
    Clock::advance(600);
    EXPECT_EQ(firings.load(), 11);
    EXPECT_TRUE(onLoopThread.load());
    timer->invalidate();
    thread.stop();
}

// A timer on another thread that waits for the main queue cannot deadlock an advance on the
// main thread: advance runs main-queue blocks while it waits.
TEST(Clock, AdvanceRunsMainQueueBlocksThatOtherThreadsWaitFor) {
    ManualClockScope clock;
    RunLoopThread thread("sync-to-main");
    std::vector<std::string> events;  // main thread only
    auto timer = Timer::create(10, false, [&](Timer&) {
        DispatchQueue::main()->sync([&] { events.push_back("on main"); });
        DispatchQueue::main()->async([&] { events.push_back("after"); });
    });
    thread.runLoop().addTimer(timer, RunLoopMode::Default);
    Clock::advance(10);
    EXPECT_EQ(events, (std::vector<std::string>{"on main", "after"}));
    thread.stop();
}

// Every wait with a time-out returns when virtual time passes its deadline, without real
// waiting; a wait that is satisfied in time returns true.
TEST(Clock, TimedWaitsFollowVirtualTime) {
    struct Waitable {
        std::function<bool()> wait;     // waits up to 5 s on a worker
        std::function<void()> release;  // satisfies the wait
        std::function<void()> cleanup;
    };
    struct Case {
        const char* name;
        std::function<Waitable()> make;
    };
    const Case cases[] = {
        {"semaphore",
         [] {
             auto sem = std::make_shared<DispatchSemaphore>(0);
             return Waitable{[=] { return sem->wait(5.0); }, [=] { sem->signal(); }, [] {}};
         }},
        {"group",
         [] {
             auto group = std::make_shared<DispatchGroup>();
             group->enter();
             return Waitable{[=] { return group->wait(5.0); }, [=] { group->leave(); },
                             [=] { group->leave(); }};
         }},
        {"condition",
         [] {
             auto cond = std::make_shared<Condition>();
             auto flag = std::make_shared<bool>(false);
             return Waitable{[=] {
                                 cond->lock();
                                 bool ok = true;
                                 while (!*flag && ok) ok = cond->waitFor(5.0);
                                 cond->unlock();
                                 return ok;
                             },
                             [=] {
                                 cond->lock();
                                 *flag = true;
                                 cond->signal();
                                 cond->unlock();
                             },
                             [] {}};
         }},
        {"lock",
         [] {
             auto lock = std::make_shared<Lock>();
             auto held = std::make_shared<bool>(true);
             lock->lock();
             return Waitable{[=] {
                                 bool ok = lock->lockBeforeDate(Clock::now() + 5.0);
                                 if (ok) lock->unlock();
                                 return ok;
                             },
                             [=] {
                                 *held = false;
                                 lock->unlock();
                             },
                             [=] {
                                 if (*held) lock->unlock();
                             }};
         }},
        {"operation",
         [] {
             auto gate = std::make_shared<DispatchSemaphore>(0);
             auto queue = std::make_shared<OperationQueue>();
             auto op = Operation::block([=] { gate->wait(); });
             queue->addOperation(op);
             return Waitable{[=] {
                                 auto done = std::make_shared<DispatchSemaphore>(0);
                                 DispatchQueue::global()->async([=] {
                                     op->waitUntilFinished();
                                     done->signal();
                                 });
                                 return done->wait(5.0);
                             },
                             [=] { gate->signal(); }, [=] { gate->signal(); }};
         }},
    };
    for (bool released : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (released ? " released" : " timed out"));
            ManualClockScope clock;
            Waitable w = c.make();
            std::atomic<int> result{-1};
            DispatchQueue::global()->async([&] { result = w.wait() ? 1 : 0; });
            Clock::advance(4.9);
            EXPECT_EQ(result.load(), -1);
            if (released) w.release();
            Clock::advance(released ? 0 : 0.2);
            EXPECT_EQ(result.load(), released ? 1 : 0);
            if (!released) w.cleanup();
            RunLoop::main().runUntil([] { return false; }, 0);
        }
    }
}

TEST(Clock, WaitOnTheMainThreadTimesOutWhenAWorkerAdvances) {
    ManualClockScope clock;
    DispatchSemaphore sem(0);
    std::atomic<bool> done{false};
    // The worker cannot know when the main thread starts waiting, so it keeps moving time.
    std::thread worker([&] {
        while (!done.load()) {
            Clock::advance(1);
            std::this_thread::yield();
        }
    });
    EXPECT_FALSE(sem.wait(2.0));
    done = true;
    worker.join();
}

TEST(Clock, RunUntilMovesVirtualTimeOnlyWhenNothingElseCanHappen) {
    ManualClockScope clock;
    double start = Clock::monotonic();
    std::atomic<bool> done{false};
    // Work on a worker takes no virtual time.
    DispatchQueue::global()->async([&] { DispatchQueue::main()->async([&] { done = true; }); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 30));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), start);
    // A timer makes time jump straight to its fire date.
    bool fired = false;
    auto timer = Timer::scheduled(120, false, [&](Timer&) { fired = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return fired; }, 600));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), start + 120);
    // Nothing to wait for: the time-out passes in virtual time.
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 30));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), start + 150);
}

TEST(Clock, RunForPumpsTheMainLoopForVirtualSeconds) {
    ManualClockScope clock;
    int firings = 0;
    auto timer = Timer::scheduled(900, true, [&](Timer&) { ++firings; });
    double start = Clock::monotonic();
    RunLoop::main().runFor(2700);
    EXPECT_EQ(firings, 3);
    EXPECT_DOUBLE_EQ(Clock::monotonic(), start + 2700);
    timer->invalidate();
}

TEST(Clock, ExternalWorkHoldsVirtualTime) {
    ManualClockScope clock;
    double start = Clock::monotonic();
    auto work = std::make_unique<ExternalWork>();
    std::atomic<bool> answered{false};
    std::thread peer([&] {
        // A peer outside the queues answers; until then time must not jump.
        DispatchQueue::main()->async([&] {
            answered = true;
            work.reset();
        });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answered.load(); }, 30));
    EXPECT_DOUBLE_EQ(Clock::monotonic(), start);
    peer.join();
}

// The monotonic clock counts the process's time from a fixed origin, whatever the machine's
// uptime, so a manual clock's sums round alike on every machine: ten steps of 0.1 s take the
// same (inexact) times to the last bit. The machines in order of uptime, so that even a clock
// that started where the machine's clock stands (and never goes back) would start where each
// machine's stands.
TEST(Clock, TheClocksSumsAreTheSameWhateverTheMachinesUptime) {
    EXPECT_GE(Clock::monotonic(), Clock::kMonotonicOrigin);
    std::vector<double> firstSteps;
    for (const double uptime : {1500.0, 5000.0, 20000.0, 100000.0, 300000.0}) {
        SCOPED_TRACE(uptime);
        const double before = Clock::monotonic();
        clock_testing::setMachineUptimeAtStart(uptime);
        // The system clock goes on from where it stood (within the moment this took).
        const double system = Clock::monotonic();
        EXPECT_GE(system, before);
        EXPECT_LT(system, before + 60);
        std::vector<double> steps;
        {
            ManualClockScope clock;
            const double start = Clock::monotonic();
            EXPECT_EQ(start, std::ceil(start));
            EXPECT_GE(start, system);
            for (int i = 0; i < 10; ++i) {
                const double t = Clock::monotonic();
                Clock::advance(0.1);
                steps.push_back(Clock::monotonic() - t);
            }
        }
        if (firstSteps.empty()) firstSteps = steps;
        for (size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i], firstSteps[i]) << std::setprecision(17) << "step " << i << ": "
                                               << steps[i] << " where " << firstSteps[i];
    }
    clock_testing::setMachineUptimeAtStart(-1);
}

// Deadlines set on the system clock keep their meaning when a manual clock is installed, even
// after an earlier manual clock went a day ahead of real time: the system clock goes on from
// where that one stopped, and the next manual clock starts where the system clock stands
// (rounded up to a whole second), so they fall due after the virtual time left of them. And
// a timer that outlives a manual clock keeps the time left of it on the system clock.
TEST(Clock, DeadlinesKeepTheTimeLeftOfThemAcrossClockSwitches) {
    ASSERT_FALSE(Clock::isManual());
    std::shared_ptr<Timer> outliving;
    {
        ManualClockScope day;
        Clock::advance(86400);
        outliving = Timer::scheduled(3600, false, [](Timer&) {});
        Clock::advance(600);
    }
    const double system = Clock::monotonic();
    EXPECT_GE(outliving->fireDate() - Clock::now(), 2990);
    EXPECT_LE(outliving->fireDate() - Clock::now(), 3000);
    outliving->invalidate();

    std::atomic<int> fired{0};
    auto timer = Timer::scheduled(1000, false, [&](Timer&) { ++fired; });
    auto serial = DispatchQueue::createSerial("after on the system clock");
    serial->after(1000, [&] { ++fired; });
    ManualClockScope clock;
    EXPECT_GE(Clock::monotonic(), system);
    Clock::advance(900);
    EXPECT_EQ(fired.load(), 0);
    Clock::advance(100);
    EXPECT_EQ(fired.load(), 2);
}
