/*
 * Wraps a run-loop Timer so that it calls a Block with this CTimerBlock. The factories create the
 * object, store the block and repeat flag, and then create a Timer whose callback holds only a
 * weak pointer. Scheduling adds the Timer to a run loop and stores a strong self-reference in
 * m_scheduledHold, which keeps the object alive while the run loop fires it. That hold goes on
 * invalidate() or after a one-shot fire. Fields change only under m_mutex, and the calls out to
 * the Timer and the block run with the lock released.
 */
#include "CTimerBlock.h"

#include <cmath>

#include "Clock.h"

std::shared_ptr<CTimerBlock> CTimerBlock::initScheduledTimerWithTimeInterval(double interval,
                                                                             bool repeats,
                                                                             Block block) {
    auto timer = initTimerWithTimeInterval(interval, repeats, std::move(block));
    timer->fireTimeOnRunLoop(*RunLoop::current(), RunLoopMode::Default);
    return timer;
}

std::shared_ptr<CTimerBlock> CTimerBlock::initTimerWithTimeInterval(double interval, bool repeats,
                                                                    Block block) {
    // Built by make_shared before makeTimer runs, since weak_from_this is empty until a shared_ptr
    // owns the object.
    auto timer = std::make_shared<CTimerBlock>(Private{});
    timer->setBlock(std::move(block));
    timer->setRepeat(repeats);
    timer->makeTimer(interval, repeats);
    return timer;
}

CTimerBlock::~CTimerBlock() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lk(m_mutex);
        timer = std::move(_timer);
    }
    if (timer) timer->invalidate();
}

void CTimerBlock::makeTimer(double interval, bool repeats) {
    // A weak capture avoids a reference cycle through _timer; a callback that arrives after the
    // object is gone does nothing.
    std::weak_ptr<CTimerBlock> weak = weak_from_this();
    auto timer = Timer::create(interval, repeats, [weak](Timer& t) {
        if (auto self = weak.lock()) self->blockAction(t);
    });
    std::lock_guard lk(m_mutex);
    _timer = std::move(timer);
}

void CTimerBlock::keepWhileScheduled() {
    auto self = weak_from_this().lock();
    std::lock_guard lk(m_mutex);
    // No hold is taken once the timer has been invalidated, so a late schedule call cannot keep
    // the object alive.
    if (_timer) m_scheduledHold = std::move(self);
}

void CTimerBlock::setBlock(Block block) {
    // An empty block is ignored and the current block stays.
    if (!block) return;
    std::lock_guard lk(m_mutex);
    _timeblock = std::make_shared<Block>(std::move(block));
}

void CTimerBlock::setRepeat(bool repeat) {
    std::lock_guard lk(m_mutex);
    _bRepeat = repeat;
}

bool CTimerBlock::repeat() const {
    std::lock_guard lk(m_mutex);
    return _bRepeat;
}

void CTimerBlock::setFireDateFromNowToTimeInterval(double seconds, RunLoop& runLoop) {
    auto timer = this->timer();
    if (!timer) return;
    timer->setFireDateFromNow(seconds);
    fireTimeOnRunLoop(runLoop, RunLoopMode::Default);
}

void CTimerBlock::setFireDateFromNowToTimeInterval(double seconds) {
    setFireDateFromNowToTimeInterval(seconds, RunLoop::main());
}

void CTimerBlock::fireTimeOnRunLoop(RunLoop& runLoop, RunLoopMode mode) {
    auto timer = this->timer();
    if (!timer) return;
    runLoop.addTimer(timer, mode);
    keepWhileScheduled();
}

void CTimerBlock::blockAction(Timer& timer) {
    // Both stay alive until the call ends, even when the block invalidates the receiver.
    auto self = weak_from_this().lock();
    std::shared_ptr<Block> block;
    {
        std::lock_guard lk(m_mutex);
        block = _timeblock;
    }
    // The block runs from a copy taken under the lock, so an invalidate or setBlock inside it
    // cannot destroy the function while it runs.
    if (block && *block) (*block)(*this);
    // A one-shot timer that its block did not set again lets go of its target.
    if (!timer.repeats() && std::isinf(timer.fireDate())) {
        // Declared before the guard, so the released reference is dropped only after the mutex
        // unlocks.
        std::shared_ptr<CTimerBlock> hold;
        std::lock_guard lk(m_mutex);
        hold = std::move(m_scheduledHold);
    }
}

void CTimerBlock::invalidate() {
    auto keep = weak_from_this().lock();
    std::shared_ptr<Timer> timer;
    std::shared_ptr<Block> block;
    std::shared_ptr<CTimerBlock> hold;
    {
        std::lock_guard lk(m_mutex);
        timer = std::move(_timer);
        block = std::move(_timeblock);
        hold = std::move(m_scheduledHold);
    }
    if (timer) timer->invalidate();
}

uint64_t CTimerBlock::functionProcess(const std::function<void()>& block) {
    double start = Clock::monotonic();
    if (block) block();
    double elapsed = Clock::monotonic() - start;
    // A negative elapsed time clamps to 0; for example, 0.0025 becomes 2,500,000.
    return static_cast<uint64_t>(std::llround(std::max(0.0, elapsed) * 1e9));
}

std::shared_ptr<Timer> CTimerBlock::timer() const {
    std::lock_guard lk(m_mutex);
    return _timer;
}

void CTimerBlock::setTimer(std::shared_ptr<Timer> timer) {
    std::lock_guard lk(m_mutex);
    _timer = std::move(timer);
}
