// Activity counting, parking of waiting threads, the worker pool and the deadline scheduler.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "DispatchInternal.h"
#include "MainThreadWatchdog.h"
#include "RunLoopAsio.h"

namespace dispatch_internal {

namespace {

// Number of counted units of running work; each activityAdd is paired with one activityDone, and
// the fall to zero wakes quiet waiters.
std::atomic<int64_t> g_activity{0};
// Work outside the dispatch queues that the main loop waits for, kept by ExternalWork.
std::atomic<int64_t> g_external{0};
// Number of live QuietWaiterScope objects; lets notifyQuiet skip the lock and the notify when
// nobody waits.
std::atomic<int> g_quietWaiters{0};
// Whether the current thread holds a unit of g_activity.
thread_local bool t_counted = false;

// Leaked on purpose: worker threads may still use them while the process exits.
std::mutex& quietMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::condition_variable& quietCv() {
    static auto* cv = new std::condition_variable;
    return *cv;
}

std::atomic<uint64_t> g_waiterIds{1};

}  // namespace

void activityAdd() {
    g_activity.fetch_add(1);
}

void activityDone() {
    // Only the step from 1 to 0 notifies, since fetch_sub answers the value before the step.
    if (g_activity.fetch_sub(1) == 1) notifyQuiet();
}

int64_t activityCount() {
    return g_activity.load();
}
int64_t externalCount() {
    return g_external.load();
}
bool isCounted() {
    return t_counted;
}

bool setCounted(bool counted) {
    bool saved = t_counted;
    t_counted = counted;
    return saved;
}

// The unit released at the end must have been added before the call; the destructor releases it
// and restores the flag even when fn throws.
void runCounted(const std::function<void()>& fn) {
    bool saved = t_counted;
    t_counted = true;
    struct Restore {
        bool saved;
        ~Restore() {
            t_counted = saved;
            activityDone();
        }
    } restore{saved};
    fn();
}

QuietWaiterScope::QuietWaiterScope() {
    g_quietWaiters.fetch_add(1);
}
QuietWaiterScope::~QuietWaiterScope() {
    g_quietWaiters.fetch_sub(1);
}

void notifyQuiet() {
    if (g_quietWaiters.load() == 0) return;
    {
        // Notifying under the mutex means a waiter that has just found the count nonzero is
        // already waiting, so the wake is not lost.
        std::lock_guard lk(quietMutex());
        quietCv().notify_all();
    }
    wakeMainLoop();
}

void waitActivityZeroOffMain() {
    // The scope is counted before the predicate first reads the count, so any fall to zero after
    // that point sends a notify.
    QuietWaiterScope scope;
    std::unique_lock lk(quietMutex());
    quietCv().wait(lk, [] { return g_activity.load() == 0; });
}

// ---- parking --------------------------------------------------------------------------------

void Parking::enqueue(Waiter& w, double deadline, bool giveBack) {
    // Ids come from a global counter, so the timer finds its waiter by id and not by a pointer
    // that may by then belong to another waiter.
    w.id = g_waiterIds.fetch_add(1);
    if (deadline != kNever && deadline <= Clock::monotonic()) {
        // Already past: give up at once instead of waiting for a scheduler pass.
        w.woken = true;
        w.timedOut = true;
        return;
    }
    // Only a thread that holds a unit gives it back while parked and gets it back on wake.
    w.counted = t_counted;
    m_waiters.push_back(&w);
    if (deadline != kNever) {
        // Weak, so a pending time-out does not keep the Parking alive; a timer that fires after it
        // is gone does nothing.
        std::weak_ptr<Parking> weak = shared_from_this();
        uint64_t id = w.id;
        w.timer = schedule(deadline, [weak, id] {
            auto self = weak.lock();
            if (!self) return;
            // The timer callback runs outside any caller's lock and takes the parking mutex
            // itself; a waiter already woken is no longer listed and is left alone.
            std::lock_guard g(self->m);
            auto it = std::find_if(self->m_waiters.begin(), self->m_waiters.end(),
                                   [id](Waiter* x) { return x->id == id; });
            if (it == self->m_waiters.end()) return;
            Waiter* x = *it;
            self->m_waiters.erase(it);
            self->wake(*x, true);
        });
    }
    // Only now, with the time-out where the manual clock finds it, does the thread stop
    // counting as running.
    if (giveBack) giveBackUnit(w);
}

void Parking::giveBackUnit(Waiter& w) {
    // unitGiven makes the give-back happen at most once per wait.
    if (w.counted && !w.unitGiven) {
        w.unitGiven = true;
        activityDone();
    }
}

bool Parking::park(std::unique_lock<std::mutex>& lk, Waiter& w,
                   [[maybe_unused]] const WaitName& name) {
#ifndef NDEBUG
    // A main thread parked for many seconds waits, in all likelihood, for work that waits for
    // it: name the wait and stop, so that the hang fails instead of stalling. Real time, not
    // the clock: a manual clock nobody advances stands still. But only time the process ran:
    // a debugger's breakpoint, Ctrl-Z or SIGSTOP holds every thread, the awaited work too. So
    // the wait goes in short slices and counts those that took about what they asked for; a
    // slice that took far longer spanned a stop of the process and counts nothing. In a real
    // hang every slice takes its length.
    if (!w.woken && isMainThread() && mainThreadWatchdogOn()) {
        using std::chrono::steady_clock;
        const double limit = mainThreadWaitLimit();
        // Example: a 60 s limit gives 1 s slices. A slice back after 1 s adds 1, one back after 30
        // s spanned a stop and adds nothing, and the 60th full slice reaches the limit and aborts.
        const std::chrono::duration<double> slice(std::clamp(limit / 4, 0.01, 1.0));
        double held = 0;
        while (!w.woken) {
            const auto start = steady_clock::now();
            w.cv.wait_until(lk, start + std::chrono::duration_cast<steady_clock::duration>(slice));
            if (w.woken) break;
            const std::chrono::duration<double> took = steady_clock::now() - start;
            // Early returns add their real length, so spurious wakes do not speed up the limit.
            if (took < 2 * slice) held += std::min(took, slice).count();
            if (held >= limit) mainThreadHeld(name, limit);
        }
    }
#endif
    while (!w.woken) w.cv.wait(lk);
    // When woken by something else, the pending time-out is removed; a waiter that timed out was
    // already removed by the scheduler.
    if (w.timer && !w.timedOut) unschedule(w.timer);
    return !w.timedOut;
}

void Parking::wake(Waiter& w, bool timedOut) {
    w.woken = true;
    w.timedOut = timedOut;
    // The waker takes the unit back for a counted waiter before that thread runs, so the count
    // does not read zero in between.
    if (w.counted) activityAdd();
    w.cv.notify_one();
}

bool Parking::wakeOne() {
    if (m_waiters.empty()) return false;
    // Waiters are woken first in, first out.
    Waiter* w = m_waiters.front();
    m_waiters.pop_front();
    wake(*w, false);
    return true;
}

void Parking::wakeAll() {
    while (wakeOne()) {
    }
}

void Ticket::fire() {
    std::lock_guard lk(m_parking->m);
    // Set under the parking mutex, so a waiter that found it false is already queued when wakeAll
    // runs.
    m_fired = true;
    m_parking->wakeAll();
}

void Ticket::wait(const WaitName& name) {
    wait(kNever, name);
}

bool Ticket::wait(double deadline, const WaitName& name) {
    std::unique_lock lk(m_parking->m);
    if (m_fired) return true;
    m_parking->wait(lk, name, deadline);
    // False only when the deadline passed before fire.
    return m_fired;
}

// ---- main-thread watchdog -------------------------------------------------------------------

namespace {

constexpr double kDefaultMainThreadWaitLimit = 60;
// Beyond this (about four months) the steady clock's arithmetic could overflow.
constexpr double kLongestMainThreadWaitLimit = 1e7;
std::atomic<double> g_mainThreadWaitLimit{kDefaultMainThreadWaitLimit};

}  // namespace

bool mainThreadWatchdogOn() {
    // Read once: whoever debugs the client sets it before starting it.
    static const bool on = [] {
        const char* value = std::getenv("OBRIN_MAIN_THREAD_WATCHDOG");
        // On unless the variable is exactly "0"; when it is unset, the watchdog is on.
        return !value || std::string_view(value) != "0";
    }();
    return on;
}

void mainThreadHeld(const WaitName& name, double limit) {
    // The queue label is optional; without it only the name of the wait is printed.
    std::fprintf(stderr, "main thread held %g s in %s%s%s%s\n", limit, name.what,
                 name.label ? " on queue \"" : "", name.label ? name.label->c_str() : "",
                 name.label ? "\"" : "");
    std::fflush(stderr);
    std::abort();
}

bool Ticket::fired() {
    std::lock_guard lk(m_parking->m);
    return m_fired;
}

// ---- worker pool ----------------------------------------------------------------------------

namespace {

struct Pool {
    static constexpr int kMaxThreads = 256;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    // Counts threads blocked in cv.wait; poolSubmit compares it with the queue length.
    int idle = 0;
    int threads = 0;

    void work() {
        std::unique_lock lk(m);
        // Workers never exit, so the thread count only grows.
        for (;;) {
            while (jobs.empty()) {
                ++idle;
                cv.wait(lk);
                --idle;
            }
            auto job = std::move(jobs.front());
            jobs.pop_front();
            lk.unlock();
            job();
            // Destroys the job and its captures before the lock is taken again.
            job = nullptr;
            lk.lock();
        }
    }
};

Pool& pool() {
    static auto* p = new Pool;
    return *p;
}

}  // namespace

void poolSubmit(std::function<void()> job) {
    Pool& p = pool();
    std::unique_lock lk(p.m);
    p.jobs.push_back(std::move(job));
    // Example: with 2 idle workers, a second queued job only notifies. With none idle a new thread
    // starts, up to 256 threads; after that, jobs wait in the queue.
    if (static_cast<int>(p.jobs.size()) <= p.idle || p.threads >= Pool::kMaxThreads) {
        p.cv.notify_one();
        return;
    }
    ++p.threads;
    lk.unlock();
    // The new thread may find the queue already emptied by another worker and then idles.
    std::thread([&p] { p.work(); }).detach();
}

// ---- deadline scheduler ---------------------------------------------------------------------

namespace {

struct Scheduler {
    using Key = std::pair<double, uint64_t>;
    std::mutex m;
    std::condition_variable cv;
    // Keyed by deadline then id, so equal deadlines stay distinct and run in the order they were
    // scheduled.
    std::map<Key, std::function<void()>> entries;
    // Maps each id to its deadline so unschedule can rebuild the key.
    std::unordered_map<uint64_t, double> deadlines;
    uint64_t nextId = 1;
    bool threadStarted = false;

    void ensureThread() {
        if (threadStarted) return;
        threadStarted = true;
        std::thread([this] { run(); }).detach();
    }

    void run() {
        std::unique_lock lk(m);
        for (;;) {
            // Under a manual clock this thread sleeps until notified and runs nothing; due entries
            // then run through runDueEntries.
            if (Clock::isManual() || entries.empty()) {
                cv.wait(lk);
                continue;
            }
            auto it = entries.begin();
            double now = Clock::monotonic();
            if (it->first.first <= now) {
                auto cb = std::move(it->second);
                deadlines.erase(it->first.second);
                entries.erase(it);
                lk.unlock();
                // Callbacks run without the lock, so they may schedule or unschedule.
                cb();
                cb = nullptr;
                lk.lock();
                continue;
            }
            // Sleeps until the earliest deadline, at most an hour; schedule and
            // schedulerClockChanged wake it early.
            double wait = std::min(it->first.first - now, 3600.0);
            cv.wait_for(lk, std::chrono::duration<double>(wait));
        }
    }
};

Scheduler& scheduler() {
    static auto* s = new Scheduler;
    return *s;
}

}  // namespace

uint64_t schedule(double deadline, std::function<void()> callback) {
    Scheduler& s = scheduler();
    std::lock_guard lk(s.m);
    uint64_t id = s.nextId++;
    s.entries.emplace(Scheduler::Key{deadline, id}, std::move(callback));
    s.deadlines.emplace(id, deadline);
    s.ensureThread();
    // Wakes the thread so that a new earliest deadline shortens its wait.
    s.cv.notify_one();
    return id;
}

bool unschedule(uint64_t id) {
    Scheduler& s = scheduler();
    // Declared before the lock, so it is destroyed after the lock is released and the callback's
    // destructor runs outside the mutex.
    std::function<void()> dropped;  // destroyed outside the lock
    std::lock_guard lk(s.m);
    auto d = s.deadlines.find(id);
    // False when the entry already ran or was removed.
    if (d == s.deadlines.end()) return false;
    auto it = s.entries.find(Scheduler::Key{d->second, id});
    dropped = std::move(it->second);
    s.entries.erase(it);
    s.deadlines.erase(d);
    return true;
}

bool runDueEntries(double now) {
    Scheduler& s = scheduler();
    bool any = false;
    std::unique_lock lk(s.m);
    // Runs on the caller's thread in deadline order; entries that callbacks schedule at or before
    // now run in the same call.
    while (!s.entries.empty() && s.entries.begin()->first.first <= now) {
        auto it = s.entries.begin();
        auto cb = std::move(it->second);
        s.deadlines.erase(it->first.second);
        s.entries.erase(it);
        lk.unlock();
        cb();
        cb = nullptr;
        any = true;
        lk.lock();
    }
    return any;
}

bool hasDueEntries(double now) {
    Scheduler& s = scheduler();
    std::lock_guard lk(s.m);
    return !s.entries.empty() && s.entries.begin()->first.first <= now;
}

double nextEntryAfter(double after) {
    Scheduler& s = scheduler();
    std::lock_guard lk(s.m);
    // upper_bound with the largest id skips every entry exactly at after: with after = 5, {5, 7}
    // is skipped and {5.5, 2} is returned.
    auto it = s.entries.upper_bound(Scheduler::Key{after, std::numeric_limits<uint64_t>::max()});
    return it == s.entries.end() ? kNever : it->first.first;
}

void schedulerClockChanged() {
    Scheduler& s = scheduler();
    std::lock_guard lk(s.m);
    s.cv.notify_all();
}

}  // namespace dispatch_internal

// ---- public counters ----------------------------------------------------------------------------

ExternalWork::ExternalWork() {
    dispatch_internal::g_external.fetch_add(1);
}

ExternalWork::~ExternalWork() {
    // The main loop is woken when the last external work ends.
    if (dispatch_internal::g_external.fetch_sub(1) == 1) dispatch_internal::wakeMainLoop();
}

void setMainThreadWaitLimit(double realSeconds) {
    using namespace dispatch_internal;
    // NaN restores the 60 s default; negatives become 0 and values above 1e7 s are capped.
    g_mainThreadWaitLimit.store(std::isnan(realSeconds)
                                    ? kDefaultMainThreadWaitLimit
                                    : std::clamp(realSeconds, 0.0, kLongestMainThreadWaitLimit));
}

double mainThreadWaitLimit() {
    return dispatch_internal::g_mainThreadWaitLimit.load();
}

ActivityScope::ActivityScope() {
    // The main thread is never counted.
    if (isMainThread()) return;
    dispatch_internal::activityAdd();
    m_saved = dispatch_internal::t_counted;
    m_active = true;
    dispatch_internal::t_counted = true;
}

ActivityScope::~ActivityScope() {
    // Only a scope that counted on construction releases its unit.
    if (!m_active) return;
    dispatch_internal::t_counted = m_saved;
    dispatch_internal::activityDone();
}
