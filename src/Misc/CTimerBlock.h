#pragma once
// A run-loop timer that runs a block, given the CTimerBlock that fires. A scheduled timer
// keeps its CTimerBlock alive until it is invalidated or (one-shot) has fired; owners of
// repeating timers end them with invalidate().

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "RunLoop.h"

class CTimerBlock : public std::enable_shared_from_this<CTimerBlock> {
public:
    using Block = std::function<void(CTimerBlock&)>;

    // A timer with that interval and repeat flag, scheduled on the current thread's run loop in
    // the default mode.
    static std::shared_ptr<CTimerBlock> initScheduledTimerWithTimeInterval(double interval,
                                                                           bool repeats,
                                                                           Block block);
    // The same, not scheduled.
    static std::shared_ptr<CTimerBlock> initTimerWithTimeInterval(double interval, bool repeats,
                                                                  Block block);
    ~CTimerBlock();
    CTimerBlock(const CTimerBlock&) = delete;
    CTimerBlock& operator=(const CTimerBlock&) = delete;

    void setBlock(Block block);
    void setRepeat(bool repeat);
    // Fire date now + seconds, added to the run loop (the main run loop) in the default mode.
    void setFireDateFromNowToTimeInterval(double seconds, RunLoop& runLoop);
    void setFireDateFromNowToTimeInterval(double seconds);
    // The timer's action: runs the block with the receiver (the block may invalidate it).
    void blockAction(Timer& timer);
    // Invalidates the timer and releases the block and the timer.
    void invalidate();
    // Adds the timer to the run loop in the mode.
    void fireTimeOnRunLoop(RunLoop& runLoop, RunLoopMode mode);
    // Runs the block and returns the elapsed time in clock ticks (nanoseconds).
    static uint64_t functionProcess(const std::function<void()>& block);

    std::shared_ptr<Timer> timer() const;
    void setTimer(std::shared_ptr<Timer> timer);
    bool repeat() const;

    struct Private {};
    explicit CTimerBlock(Private) {}

private:
    void makeTimer(double interval, bool repeats);
    void keepWhileScheduled();

    mutable std::mutex m_mutex;
    bool _bRepeat = false;
    std::shared_ptr<Timer> _timer;
    std::shared_ptr<Block> _timeblock;
    // The scheduled timer's hold on its target.
    std::shared_ptr<CTimerBlock> m_scheduledHold;
};
