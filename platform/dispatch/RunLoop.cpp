// Run loops (a queue of performed blocks, a list of timers and an Asio context per loop),
// timers and run-loop threads.

#include "RunLoop.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "DispatchInternal.h"
#include "RunLoopAsio.h"

using namespace dispatch_internal;

namespace {

// The shortest interval of a repeating timer (a smaller one would fire without end).
constexpr double kMinRepeatInterval = 1e-4;

unsigned modeBits(RunLoopMode mode) {
    switch (mode) {
        case RunLoopMode::Default:
            return 1;
        case RunLoopMode::Tracking:
            return 2;
        case RunLoopMode::Common:
            return 3;
    }
    return 1;
}

std::atomic<uint64_t> g_timerSeq{1};

double monotonicFor(double delay) {
    if (!(delay < kFarFuture)) return kNever;  // also NaN
    double t = Clock::monotonic() + std::max(0.0, delay);
    return t < kFarFuture ? t : kNever;
}

// How often a loop waiting for a predicate looks at it again when nothing woke it.
constexpr double kPredicatePoll = 0.01;

// On the manual clock virtual time stands still while other threads or outside peers work, so
// a wait for them is bounded in real time as well: a peer that never answers ends the wait as
// a time-out instead of holding the loop for ever.
constexpr double kManualRealWaitLimit = 120.0;

double realSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double clampWait(double seconds) {
    return std::clamp(seconds, 0.0, 3600.0);
}

}  // namespace

// ---- timer state ----------------------------------------------------------------------------

struct Timer::State {
    std::mutex m;
    double interval = 0;
    bool repeats = false;
    std::shared_ptr<Timer::Action> action;
    double fire = kNever;  // monotonic
    uint64_t seq = 0;
    bool valid = true;
    std::weak_ptr<RunLoop::Impl> loop;
    unsigned modes = 0;
};

// ---- loop internals -------------------------------------------------------------------------

class RunLoop::Impl : public std::enable_shared_from_this<RunLoop::Impl> {
public:
    struct Perform {
        std::function<void()> block;
        bool counted;
    };

    Impl(std::thread::id thread, bool isMain)
        : m_thread(thread), m_isMain(isMain), m_guard(asio::make_work_guard(m_io)) {}

    static RunLoop* newLoop(std::thread::id thread, bool isMain) {
        return new RunLoop(std::make_shared<Impl>(thread, isMain));
    }

    bool isMain() const { return m_isMain; }
    bool onOwnThread() const {
        return m_isMain ? isMainThread() : std::this_thread::get_id() == m_thread;
    }
    asio::io_context& io() { return m_io; }

    void wake() {
        bool post = false;
        {
            std::lock_guard lk(m_mutex);
            m_wakeFlag = true;
            m_cv.notify_all();
            if (!m_nudgePending) {
                m_nudgePending = true;
                post = true;
            }
        }
        if (post) {
            std::weak_ptr<Impl> weak = weak_from_this();
            asio::post(m_io, [weak] {
                if (auto self = weak.lock()) {
                    std::lock_guard lk(self->m_mutex);
                    self->m_nudgePending = false;
                }
            });
        }
    }

    // The loop of another thread holds one unit of activity while blocks wait for it or run
    // on it; the main loop holds none (the main thread is the one that waits for the activity
    // to settle).
    void perform(std::function<void()> block) {
        bool add = false;
        // A block for a loop that has ended: nobody will run it, so it counts as no work and
        // is released (outside the lock).
        std::function<void()> dropped;
        {
            std::lock_guard lk(m_mutex);
            if (m_ended) {
                dropped = std::move(block);
            } else {
                m_performs.push_back({std::move(block), !m_isMain});
                if (!m_isMain && !m_holdsUnit) {
                    m_holdsUnit = true;
                    add = true;
                }
            }
        }
        if (dropped) return;
        if (add) activityAdd();
        wake();
    }

    void runPerforms() {
        size_t count;
        {
            std::lock_guard lk(m_mutex);
            count = m_performs.size();
        }
        for (size_t i = 0; i < count; ++i) {
            Perform p;
            {
                std::lock_guard lk(m_mutex);
                if (m_performs.empty()) break;
                p = std::move(m_performs.front());
                m_performs.pop_front();
            }
            if (p.counted) {
                // The block borrows the loop's unit (given back if it parks in a wait).
                bool saved = setCounted(true);
                ++m_performDepth;
                p.block();
                --m_performDepth;
                setCounted(saved);
            } else {
                p.block();
            }
        }
        if (m_isMain || m_performDepth > 0) return;
        bool release = false;
        {
            std::lock_guard lk(m_mutex);
            if (m_holdsUnit && m_performs.empty()) {
                m_holdsUnit = false;
                release = true;
            }
        }
        if (release) activityDone();
    }

    // The thread of a RunLoopThread has left its loop for good: the blocks still waiting for
    // it will never run. They are dropped, and so is the unit of activity the loop held for
    // them, or the manual clock would wait for them for ever; later blocks are dropped as
    // they come.
    void end() {
        std::deque<Perform> dropped;  // released outside the lock
        bool release = false;
        {
            std::lock_guard lk(m_mutex);
            m_ended = true;
            dropped.swap(m_performs);
            if (m_holdsUnit) {
                m_holdsUnit = false;
                release = true;
            }
        }
        if (release) activityDone();
    }

    bool hasPerforms() {
        std::lock_guard lk(m_mutex);
        return !m_performs.empty();
    }

    std::vector<std::shared_ptr<Timer>> timers() {
        std::lock_guard lk(m_mutex);
        return m_timers;
    }

    void addTimer(const std::shared_ptr<Timer>& timer) {
        {
            std::lock_guard lk(m_mutex);
            if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end())
                m_timers.push_back(timer);
        }
        wake();
    }

    void removeTimer(const Timer* timer) {
        std::shared_ptr<Timer> dropped;  // released outside the lock
        std::lock_guard lk(m_mutex);
        auto it =
            std::find_if(m_timers.begin(), m_timers.end(),
                         [timer](const std::shared_ptr<Timer>& t) { return t.get() == timer; });
        if (it != m_timers.end()) {
            dropped = std::move(*it);
            m_timers.erase(it);
        }
    }

    // The due timer (in one of `bits`) that fires first: earliest date, then earliest set.
    std::shared_ptr<Timer> dueTimer(unsigned bits, double now) {
        std::shared_ptr<Timer> best;
        double bestFire = 0;
        uint64_t bestSeq = 0;
        for (auto& t : timers()) {
            auto& s = t->state();
            std::lock_guard lk(s.m);
            if (!s.valid || !(s.modes & bits) || s.fire > now) continue;
            if (!best || s.fire < bestFire || (s.fire == bestFire && s.seq < bestSeq)) {
                best = t;
                bestFire = s.fire;
                bestSeq = s.seq;
            }
        }
        return best;
    }

    bool hasDue(unsigned bits, double now) { return dueTimer(bits, now) != nullptr; }

    // Earliest fire date of a timer in one of `bits` (any date when `after` is given: only
    // those later than it, in any mode).
    double nextFire(unsigned bits) {
        double best = kNever;
        for (auto& t : timers()) {
            auto& s = t->state();
            std::lock_guard lk(s.m);
            if (s.valid && (s.modes & bits)) best = std::min(best, s.fire);
        }
        return best;
    }

    double nextDeadlineAfter(double after) {
        double best = kNever;
        for (auto& t : timers()) {
            auto& s = t->state();
            std::lock_guard lk(s.m);
            if (s.valid && s.modes && s.fire > after) best = std::min(best, s.fire);
        }
        return best;
    }

    // Fires the timers that are due now, in order. Timers that their own action sets due
    // again fire at the next pass.
    bool fireDue(unsigned bits) {
        bool any = false;
        double now = Clock::monotonic();
        uint64_t passSeq = g_timerSeq.load();
        for (;;) {
            auto t = dueTimer(bits, now);
            if (!t) break;
            {
                auto& s = t->state();
                std::lock_guard lk(s.m);
                if (s.seq >= passSeq) break;
            }
            any = true;
            if (m_isMain) {
                fireOne(*t, now);
            } else {
                ActivityScope busy;
                fireOne(*t, now);
            }
        }
        return any;
    }

    static void fireOne(Timer& timer, double now) {
        auto& s = timer.state();
        std::shared_ptr<Timer::Action> action;
        bool oneShot;
        uint64_t seqAtFire;
        {
            std::lock_guard lk(s.m);
            if (!s.valid || s.fire > now) return;
            action = s.action;
            oneShot = !s.repeats;
            if (oneShot) {
                s.fire = kNever;
            } else {
                // Keep the rhythm; firings missed while the loop was busy collapse into one.
                double next = s.fire + s.interval;
                if (next <= now)
                    next = s.fire + s.interval * (std::floor((now - s.fire) / s.interval) + 1);
                s.fire = next < kFarFuture ? next : kNever;
            }
            s.seq = g_timerSeq.fetch_add(1);
            seqAtFire = s.seq;
        }
        if (action && *action) (*action)(timer);
        if (oneShot) {
            bool rearmed;
            {
                std::lock_guard lk(s.m);
                rearmed = s.seq != seqAtFire;
            }
            if (!rearmed) timer.invalidate();
        }
    }

    // Waits until woken or the monotonic deadline (on the system clock) passed.
    void waitForWake(double deadline) {
        std::unique_lock lk(m_mutex);
        if (m_wakeFlag || !m_performs.empty()) {
            m_wakeFlag = false;
            return;
        }
        double wait = deadline == kNever ? kNever : clampWait(deadline - Clock::monotonic());
        if (wait == 0) return;
        if (!m_inIo) {
            // Outermost wait of this thread: let socket handlers run while waiting.
            lk.unlock();
            m_inIo = true;
            if (wait == kNever) {
                m_io.run_one();
            } else {
                m_io.run_one_for(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::duration<double>(wait)));
            }
            m_inIo = false;
            lk.lock();
        } else {
            auto ready = [this] { return m_wakeFlag || !m_performs.empty(); };
            if (wait == kNever) {
                m_cv.wait(lk, ready);
            } else {
                m_cv.wait_for(lk, std::chrono::duration<double>(wait), ready);
            }
        }
        m_wakeFlag = false;
    }

    void pollIo() {
        if (m_inIo) return;
        m_inIo = true;
        m_io.poll();
        m_inIo = false;
    }

    void pass(unsigned bits) {
        fireDue(bits);
        runPerforms();
        pollIo();
    }

    // Mode bookkeeping of nested runs (loop thread only; read elsewhere through atomics).
    struct RunScope {
        Impl& loop;
        RunScope(Impl& l, RunLoopMode mode) : loop(l) {
            loop.m_modes.push_back(mode);
            loop.m_currentBits.store(modeBits(mode));
            loop.m_depth.fetch_add(1);
        }
        ~RunScope() {
            loop.m_modes.pop_back();
            loop.m_currentBits.store(loop.m_modes.empty() ? 1u : modeBits(loop.m_modes.back()));
            loop.m_depth.fetch_sub(1);
        }
    };

    unsigned currentBits() const { return m_currentBits.load(); }
    RunLoopMode currentMode() const {
        unsigned b = m_currentBits.load();
        return b == 2 ? RunLoopMode::Tracking : b == 3 ? RunLoopMode::Common : RunLoopMode::Default;
    }
    // Running now, or the loop of a RunLoopThread (which runs from its start to its end).
    bool running() const { return m_depth.load() > 0 || m_serviced.load(); }
    void setServiced(bool serviced) { m_serviced.store(serviced); }

    bool runUntil(const std::function<bool()>& predicate, double timeout, RunLoopMode mode) {
        RunScope scope(*this, mode);
        unsigned bits = modeBits(mode);
        double limit = Clock::monotonic() + std::max(0.0, std::min(timeout, kFarFuture));
        const auto realStart = std::chrono::steady_clock::now();
        const double realLimit = std::min(std::max(0.0, timeout), kManualRealWaitLimit);
        QuietWaiterScope quiet;
        for (;;) {
            pass(bits);
            if (predicate && predicate()) return true;
            double now = Clock::monotonic();
            if (now >= limit) return false;
            // A predicate may turn true on another thread that posts nothing to this loop:
            // look again at least every kPredicatePoll seconds of real time.
            const double poll = predicate ? now + kPredicatePoll : kNever;
            if (!Clock::isManual()) {
                waitForWake(std::min({limit, nextFire(bits), poll}));
                continue;
            }
            if (hasPerforms() || hasDue(bits, now)) continue;
            if (m_isMain && activityCount() == 0 && externalCount() == 0) {
                // Nothing can happen any more at this instant: let virtual time move.
                if (settleNow()) continue;
                double next = Clock::nextDeadline();
                Clock::advanceTo(next >= 0 && next < limit ? next : limit);
                continue;
            }
            if (realSecondsSince(realStart) >= realLimit) return false;
            waitForWake(poll);
        }
    }

    void waitForWork(double maxSeconds, RunLoopMode mode) {
        if (Clock::isManual() || !(maxSeconds > 0)) return;
        RunScope scope(*this, mode);
        const unsigned bits = modeBits(mode);
        const double now = Clock::monotonic();
        if (hasPerforms() || hasDue(bits, now)) return;
        waitForWake(std::min(now + clampWait(maxSeconds), nextFire(bits)));
    }

    void run() {
        RunScope scope(*this, RunLoopMode::Default);
        // A stop asked for before the run began ends it at once.
        while (!m_stop.load()) {
            pass(1);
            if (m_stop.load()) break;
            waitForWake(Clock::isManual() ? kNever : nextFire(1));
        }
        m_stop.store(false);
    }

    void stop() {
        m_stop.store(true);
        wake();
    }

private:
    std::thread::id m_thread;
    bool m_isMain;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Perform> m_performs;
    std::vector<std::shared_ptr<Timer>> m_timers;
    bool m_wakeFlag = false;
    bool m_nudgePending = false;
    asio::io_context m_io;
    asio::executor_work_guard<asio::io_context::executor_type> m_guard;
    bool m_holdsUnit = false;
    bool m_ended = false;
    // Loop thread only.
    int m_performDepth = 0;
    bool m_inIo = false;
    std::vector<RunLoopMode> m_modes;
    std::atomic<unsigned> m_currentBits{1};
    std::atomic<int> m_depth{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_serviced{false};
};

// ---- registry of loops ----------------------------------------------------------------------

namespace {

struct Registry {
    std::mutex m;
    std::vector<std::weak_ptr<RunLoop::Impl>> loops;

    void add(const std::shared_ptr<RunLoop::Impl>& loop) {
        std::lock_guard lk(m);
        loops.erase(
            std::remove_if(loops.begin(), loops.end(),
                           [](const std::weak_ptr<RunLoop::Impl>& w) { return w.expired(); }),
            loops.end());
        loops.push_back(loop);
    }

    std::vector<std::shared_ptr<RunLoop::Impl>> live() {
        std::vector<std::shared_ptr<RunLoop::Impl>> out;
        std::lock_guard lk(m);
        for (auto& w : loops)
            if (auto l = w.lock()) out.push_back(std::move(l));
        return out;
    }
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

thread_local RunLoop* t_loop = nullptr;
thread_local std::unique_ptr<RunLoop> t_ownedLoop;

}  // namespace

// ---- RunLoop --------------------------------------------------------------------------------

RunLoop::RunLoop(std::shared_ptr<Impl> impl) : m_impl(std::move(impl)) {
    registry().add(m_impl);
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    // Leaked: the main loop outlives every static object that might post to it.
    // Its thread is the main thread (see isMainThread), whichever thread asks first.
    static RunLoop* loop = Impl::newLoop(std::thread::id(), true);
    return *loop;
}

RunLoop* RunLoop::current() {
    if (isMainThread()) return &main();
    if (!t_loop) {
        t_ownedLoop.reset(Impl::newLoop(std::this_thread::get_id(), false));
        t_loop = t_ownedLoop.get();
    }
    return t_loop;
}

void RunLoop::perform(std::function<void()> block) {
    m_impl->perform(std::move(block));
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode) {
    if (!timer) return;
    auto& s = timer->state();
    {
        std::lock_guard lk(s.m);
        if (!s.valid) return;
        auto owner = s.loop.lock();
        if (owner && owner != m_impl) return;
        s.loop = m_impl;
        s.modes |= modeBits(mode);
    }
    m_impl->addTimer(timer);
}

// A loop runs only on its own thread; elsewhere these do nothing.
bool RunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds,
                       RunLoopMode mode) {
    if (!m_impl->onOwnThread()) return false;
    return m_impl->runUntil(predicate, timeoutSeconds, mode);
}

void RunLoop::runFor(double seconds, RunLoopMode mode) {
    if (!m_impl->onOwnThread()) return;
    m_impl->runUntil(nullptr, seconds, mode);
}

void RunLoop::runPending(RunLoopMode mode) {
    if (!m_impl->onOwnThread()) return;
    Impl::RunScope scope(*m_impl, mode);
    m_impl->pass(modeBits(mode));
}

void RunLoop::run() {
    if (m_impl->onOwnThread()) m_impl->run();
}

void RunLoop::stop() {
    m_impl->stop();
}

RunLoopMode RunLoop::currentMode() const {
    return m_impl->currentMode();
}

bool RunLoop::isRunning() const {
    return m_impl->running();
}

bool RunLoop::isCurrent() const {
    return RunLoop::current() == this;
}

asio::io_context& ioContextOf(RunLoop& loop) {
    return loop.impl().io();
}

void waitForLoopWork(RunLoop& loop, double maxSeconds, RunLoopMode mode) {
    if (!loop.impl().onOwnThread()) return;
    loop.impl().waitForWork(maxSeconds, mode);
}

// ---- Timer ----------------------------------------------------------------------------------

Timer::Timer(Private, double interval, bool repeats, Action action)
    : m_state(std::make_unique<State>()) {
    m_state->repeats = repeats;
    m_state->interval = repeats ? std::max(interval, kMinRepeatInterval) : interval;
    if (action) m_state->action = std::make_shared<Action>(std::move(action));
    m_state->fire = monotonicFor(interval);
    m_state->seq = g_timerSeq.fetch_add(1);
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Action action) {
    return std::make_shared<Timer>(Private{}, interval, repeats, std::move(action));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Action action) {
    auto timer = create(interval, repeats, std::move(action));
    RunLoop::current()->addTimer(timer, RunLoopMode::Default);
    return timer;
}

double Timer::fireDate() const {
    double fire;
    {
        std::lock_guard lk(m_state->m);
        fire = m_state->fire;
    }
    if (fire == kNever) return std::numeric_limits<double>::infinity();
    return fire + (Clock::now() - Clock::monotonic());
}

void Timer::setFireDate(double wallDate) {
    setFireDateFromNow(wallDate - Clock::now());
}

void Timer::setFireDateFromNow(double seconds) {
    std::shared_ptr<RunLoop::Impl> loop;
    {
        std::lock_guard lk(m_state->m);
        if (!m_state->valid) return;
        m_state->fire = monotonicFor(seconds);
        m_state->seq = g_timerSeq.fetch_add(1);
        loop = m_state->loop.lock();
    }
    if (loop) loop->wake();
}

void Timer::fire() {
    std::shared_ptr<Action> action;
    bool repeats;
    {
        std::lock_guard lk(m_state->m);
        if (!m_state->valid) return;
        action = m_state->action;
        repeats = m_state->repeats;
    }
    if (action && *action) (*action)(*this);
    if (!repeats) invalidate();
}

void Timer::invalidate() {
    std::shared_ptr<Action> action;  // released outside the lock
    std::shared_ptr<RunLoop::Impl> loop;
    {
        std::lock_guard lk(m_state->m);
        if (!m_state->valid) return;
        m_state->valid = false;
        m_state->fire = kNever;
        action = std::move(m_state->action);
        loop = m_state->loop.lock();
    }
    if (loop) loop->removeTimer(this);
}

bool Timer::isValid() const {
    std::lock_guard lk(m_state->m);
    return m_state->valid;
}

double Timer::timeInterval() const {
    std::lock_guard lk(m_state->m);
    return m_state->interval;
}

bool Timer::repeats() const {
    std::lock_guard lk(m_state->m);
    return m_state->repeats;
}

// ---- RunLoopThread --------------------------------------------------------------------------

struct RunLoopThread::State : std::enable_shared_from_this<RunLoopThread::State> {
    std::string name;
    std::mutex m;
    bool started = false;
    std::unique_ptr<RunLoop> loop;
    Ticket published;
    std::thread thread;
};

RunLoopThread::RunLoopThread(std::string name) : m_state(std::make_shared<State>()) {
    m_state->name = std::move(name);
}

RunLoopThread::~RunLoopThread() {
    std::lock_guard lk(m_state->m);
    if (!m_state->thread.joinable()) return;
    m_state->published.wait();
    m_state->loop->stop();
    m_state->thread.detach();
}

void RunLoopThread::start() {
    {
        std::lock_guard lk(m_state->m);
        if (!m_state->started) {
            m_state->started = true;
            // The starting thread counts as running work until its loop is published (the
            // caller parks meanwhile).
            activityAdd();
            m_state->thread = std::thread([st = m_state] {
                pthread_setname_np(pthread_self(), st->name.substr(0, 15).c_str());
                st->loop.reset(RunLoop::Impl::newLoop(std::this_thread::get_id(), false));
                t_loop = st->loop.get();
                st->loop->impl().setServiced(true);
                st->published.fire();
                activityDone();
                st->loop->run();
                st->loop->impl().end();
                st->loop->impl().setServiced(false);
                t_loop = nullptr;
            });
        }
    }
    m_state->published.wait();
}

RunLoop& RunLoopThread::runLoop() {
    start();
    return *m_state->loop;
}

void RunLoopThread::stop() {
    std::thread thread;
    {
        std::lock_guard lk(m_state->m);
        if (!m_state->thread.joinable()) return;
        thread = std::move(m_state->thread);
    }
    m_state->published.wait();
    m_state->loop->stop();
    if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
    } else {
        thread.join();
    }
}

const std::string& RunLoopThread::name() const {
    return m_state->name;
}

// ---- hooks for the clock --------------------------------------------------------------------

namespace dispatch_internal {

namespace {

// Fires (fire = true) or reports the due timers of one loop that can fire them now.
bool handleLoop(RunLoop::Impl& loop, bool onMainThread, double now, bool fire) {
    if (loop.isMain()) {
        if (!onMainThread) return false;  // the main loop fires them when it runs next
        unsigned bits = loop.currentBits();
        if (!loop.hasDue(bits, now)) return false;
        if (fire) loop.fireDue(bits);
        return true;
    }
    if (loop.onOwnThread()) {
        unsigned bits = loop.currentBits();
        if (!loop.hasDue(bits, now)) return false;
        if (fire) loop.fireDue(bits);
        return true;
    }
    if (!loop.running()) return false;  // nobody runs it: its timers wait
    unsigned bits = loop.currentBits();
    if (!loop.hasDue(bits, now)) return false;
    if (fire) {
        std::weak_ptr<RunLoop::Impl> weak = loop.weak_from_this();
        loop.perform([weak] {
            if (auto l = weak.lock()) l->fireDue(l->currentBits());
        });
    }
    return true;
}

}  // namespace

bool loopsFireDue(bool onMainThread, double now) {
    bool any = false;
    for (auto& loop : registry().live()) any = handleLoop(*loop, onMainThread, now, true) || any;
    return any;
}

bool loopsAnyDue(bool onMainThread, double now) {
    for (auto& loop : registry().live())
        if (handleLoop(*loop, onMainThread, now, false)) return true;
    return false;
}

double loopsNextDeadlineAfter(double after) {
    double best = kNever;
    for (auto& loop : registry().live()) best = std::min(best, loop->nextDeadlineAfter(after));
    return best;
}

void loopsWakeAll() {
    for (auto& loop : registry().live()) loop->wake();
}

void mainPumpUntilQuiet(bool includeExternal) {
    RunLoop::Impl& loop = RunLoop::main().impl();
    QuietWaiterScope quiet;
    for (;;) {
        loop.runPerforms();
        if (!loop.hasPerforms() && activityCount() == 0 &&
            (!includeExternal || externalCount() == 0))
            return;
        loop.waitForWake(kNever);
    }
}

void wakeMainLoop() {
    RunLoop::main().impl().wake();
}

}  // namespace dispatch_internal
