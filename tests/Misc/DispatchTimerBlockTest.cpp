/*
 * Tests CTimerBlock, a timer that calls its block with the timer itself as the argument. The
 * scheduled forms keep the timer alive until it has fired once or has been invalidated. The
 * unscheduled form lives only as long as its owner holds it. setFireDateFromNowToTimeInterval
 * schedules a timer on a given run loop, and functionProcess reports how long a block took. Every
 * test uses the manual clock, so timers fire only when Clock::advance passes their time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "CTimerBlock.h"
#include "Clock.h"
#include "Dispatch.h"

TEST(CTimerBlock, ScheduledRepeatingTimerRunsItsBlockWithTheReceiver) {
    ManualClockScope clock;
    double start = Clock::now();
    std::vector<double> ticks;
    CTimerBlock* seen = nullptr;
    auto timer = CTimerBlock::initScheduledTimerWithTimeInterval(10, true, [&](CTimerBlock& t) {
        seen = &t;
        ticks.push_back(Clock::now() - start);
    });
    EXPECT_TRUE(timer->repeat());
    ASSERT_TRUE(timer->timer());
    Clock::advance(35);
    // Advancing 35 passes the deadlines at 10, 20 and 30, and each tick records its own time, not
    // 35.
    EXPECT_EQ(ticks, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(seen, timer.get());
    timer->invalidate();
    EXPECT_FALSE(timer->timer());
    // After invalidate, a further 100 seconds bring no tick.
    Clock::advance(100);
    EXPECT_EQ(ticks.size(), 3u);
}

TEST(CTimerBlock, ScheduledTimerKeepsItsTargetUntilInvalidatedOrFired) {
    ManualClockScope clock;
    struct Case {
        bool repeats;
    };
    for (bool repeats : {false, true}) {
        SCOPED_TRACE(repeats);
        int fired = 0;
        std::weak_ptr<CTimerBlock> watch;
        {
            auto timer = CTimerBlock::initScheduledTimerWithTimeInterval(
                1, repeats, [&](CTimerBlock&) { ++fired; });
            watch = timer;
        }
        // The test's last shared_ptr went away at the brace, so only the scheduling keeps the
        // timer alive.
        EXPECT_FALSE(watch.expired());  // the scheduled timer holds it
        Clock::advance(1);
        EXPECT_EQ(fired, 1);
        if (repeats) {
            ASSERT_FALSE(watch.expired());
            watch.lock()->invalidate();
        }
        // A one-shot timer is let go after it fires; a repeating timer only after invalidate.
        EXPECT_TRUE(watch.expired());
    }
    // An unscheduled timer belongs to its owner alone.
    std::weak_ptr<CTimerBlock> unscheduled =
        CTimerBlock::initTimerWithTimeInterval(1, false, [](CTimerBlock&) {});
    // The returned pointer is a temporary and the only owner, so the weak pointer is expired as
    // soon as the statement ends.
    EXPECT_TRUE(unscheduled.expired());
}

TEST(CTimerBlock, BlockMayInvalidateTheReceiver) {
    ManualClockScope clock;
    auto captured = std::make_shared<int>(42);
    std::weak_ptr<int> watchCapture = captured;
    int fired = 0;
    std::weak_ptr<CTimerBlock> watch;
    {
        auto timer =
            CTimerBlock::initScheduledTimerWithTimeInterval(2, true, [&, captured](CTimerBlock& t) {
                ++fired;
                t.invalidate();
                EXPECT_EQ(*captured, 42);  // the block is still alive while it runs
            });
        watch = timer;
    }
    // After the reset, only the block's copy keeps the int alive.
    captured.reset();
    // Ten seconds would pass five 2-second deadlines, but the block invalidates the timer on its
    // first run.
    Clock::advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(watch.expired());
    // The timer and its block are gone, and with the block goes its captured copy of the int.
    EXPECT_TRUE(watchCapture.expired());
}

TEST(CTimerBlock, FireDateFromNowOnAGivenLoop) {
    ManualClockScope clock;
    RunLoopThread thread("timer-block");
    std::atomic<int> firedThere{0};
    RunLoop* loop = &thread.runLoop();
    auto timer = CTimerBlock::initTimerWithTimeInterval(0, false, [&](CTimerBlock&) {
        if (RunLoop::current() == loop) ++firedThere;
    });
    // Replaces the zero interval given at creation: the timer fires 20 seconds from now on the
    // thread's run loop.
    timer->setFireDateFromNowToTimeInterval(20, *loop);
    Clock::advance(19);
    EXPECT_EQ(firedThere.load(), 0);
    Clock::advance(1);
    // It fires only once the full 20 seconds have passed, and on the given loop.
    EXPECT_EQ(firedThere.load(), 1);
    thread.stop();
}

TEST(CTimerBlock, SetBlockIgnoresAnEmptyBlockAndFunctionProcessTimesTheBlock) {
    ManualClockScope clock;
    int fired = 0;
    auto timer =
        CTimerBlock::initScheduledTimerWithTimeInterval(1, false, [&](CTimerBlock&) { ++fired; });
    // A null block is ignored and the earlier block stays, so the timer still fires once.
    timer->setBlock(nullptr);
    Clock::advance(1);
    EXPECT_EQ(fired, 1);
    uint64_t elapsed = CTimerBlock::functionProcess([] { Clock::advance(0.5); });
    // The block advances the manual clock by 0.5 seconds and functionProcess reports 500000000, so
    // its result is in nanoseconds.
    EXPECT_EQ(elapsed, 500000000u);
}
