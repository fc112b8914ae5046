#pragma once
// Internal to platform/dispatch: the bookkeeping that lets the manual clock know when the
// process has settled, the parking of waiting threads, the worker pool and the deadline
// scheduler.
//
// Activity. Work that can run without anyone's help counts as units of activity: each block
// queued on the global queue (from the moment it is queued until it has run), each serial
// queue and each run loop of another thread while it has blocks to run, each running
// operation. A thread that runs such a block is "counted"; when it parks in a
// wait of this library it gives its unit back, and whoever wakes it hands a unit back to it
// before waking it, so the count never drops to 0 while work is about to continue. The main
// thread is never counted: it is the one that waits for the count to reach 0.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace dispatch_internal {

constexpr double kNever = std::numeric_limits<double>::infinity();
// Fire dates and timeouts beyond this (about 31 million years) mean "never".
constexpr double kFarFuture = 1e15;

// ---- activity -------------------------------------------------------------------------------
void activityAdd();
void activityDone();
int64_t activityCount();
int64_t externalCount();
bool isCounted();
// Sets whether the calling thread is counted; returns the previous setting.
bool setCounted(bool counted);
// Runs `fn` as a counted thread that holds one unit already added; gives the unit back after.
void runCounted(const std::function<void()>& fn);

// Threads that wait for the activity to reach 0 register while they wait; a drop to 0 then
// wakes them (and the main run loop).
class QuietWaiterScope {
public:
    QuietWaiterScope();
    ~QuietWaiterScope();
    QuietWaiterScope(const QuietWaiterScope&) = delete;
    QuietWaiterScope& operator=(const QuietWaiterScope&) = delete;
};
// Waits (off the main thread) until the activity is 0.
void waitActivityZeroOffMain();
// Called when a counter reached 0.
void notifyQuiet();

// ---- parking --------------------------------------------------------------------------------
// What a thread parks in: the call, and the label of the queue it waits on when there is one.
// The label is read only with the parking's mutex held (see the main-thread watchdog).
struct WaitName {
    const char* what;
    const std::string* label = nullptr;
};

// Debug builds: called on the main thread when it has been parked for `limit` seconds of real
// time that the process ran (see setMainThreadWaitLimit); names the wait and stops the process.
[[noreturn]] void mainThreadHeld(const WaitName& name, double limit);
// False when the environment's OBRIN_MAIN_THREAD_WATCHDOG is "0" (read once): a Debug build then
// never stops a held main thread.
bool mainThreadWatchdogOn();

// A list of parked threads under one mutex. The owner keeps it in a shared_ptr (time-outs
// reach it from the scheduler).
class Parking : public std::enable_shared_from_this<Parking> {
public:
    struct Waiter {
        uint64_t id = 0;
        bool counted = false;
        bool woken = false;
        bool timedOut = false;
        bool unitGiven = false;
        uint64_t timer = 0;
        std::condition_variable cv;
    };

    std::mutex m;

    // With m held: enqueues the waiter with its monotonic deadline (kNever: none), then gives
    // back the thread's activity unit, unless `giveBack` is false: then the caller gives it
    // back with giveBackUnit once nothing else is left to do before parking (a thread that
    // still has to release a lock must not look idle).
    void enqueue(Waiter& w, double deadline, bool giveBack = true);
    void giveBackUnit(Waiter& w);
    // With `lk` holding m and `w` enqueued: waits until woken or the deadline passed. True when
    // woken, false on time-out. On the main thread of a Debug build a park longer than the
    // main-thread wait limit (real time) names the wait and stops the process.
    bool park(std::unique_lock<std::mutex>& lk, Waiter& w, const WaitName& name);
    // enqueue + park.
    bool wait(std::unique_lock<std::mutex>& lk, const WaitName& name, double deadline = kNever) {
        Waiter w;
        enqueue(w, deadline);
        return park(lk, w, name);
    }
    // With m held: wakes the first parked thread; false when none.
    bool wakeOne();
    void wakeAll();
    bool hasWaiters() const { return !m_waiters.empty(); }

private:
    void wake(Waiter& w, bool timedOut);
    std::deque<Waiter*> m_waiters;
};

// A one-shot event many threads may wait for.
class Ticket {
public:
    Ticket() : m_parking(std::make_shared<Parking>()) {}
    void fire();
    void wait(const WaitName& name = {"a one-shot event"});
    bool wait(double deadline, const WaitName& name = {"a one-shot event"});
    bool fired();

private:
    std::shared_ptr<Parking> m_parking;
    bool m_fired = false;
};

// ---- worker pool ----------------------------------------------------------------------------
// Runs jobs on detached worker threads, starting another thread when every worker is busy
// (a job may block waiting for a later one).
void poolSubmit(std::function<void()> job);

// ---- deadline scheduler ---------------------------------------------------------------------
// Callbacks run at a monotonic deadline: on the system clock on the scheduler's own thread, on
// the manual clock inside Clock::advance. They must be short and must not block.
uint64_t schedule(double deadline, std::function<void()> callback);
// True when the entry was removed before it ran.
bool unschedule(uint64_t id);
// Manual clock: runs the callbacks whose deadline is at or before `now`; true when any ran.
bool runDueEntries(double now);
bool hasDueEntries(double now);
// The earliest deadline later than `after`; kNever when none.
double nextEntryAfter(double after);
// The clock changed: the scheduler thread re-evaluates.
void schedulerClockChanged();

// ---- run loops (RunLoop.cpp) -----------------------------------------------------------------
// Fires (or asks to fire) the due timers of every loop that can fire them now; true when any.
bool loopsFireDue(bool onMainThread, double now);
bool loopsAnyDue(bool onMainThread, double now);
double loopsNextDeadlineAfter(double after);
// Wakes every loop so that it re-reads the clock.
void loopsWakeAll();
// On the main thread: runs main-queue blocks until none is queued and the activity is 0
// (and no ExternalWork lives, when asked).
void mainPumpUntilQuiet(bool includeExternal);
void wakeMainLoop();

// ---- clock (Clock.cpp) -----------------------------------------------------------------------
// Manual clock: lets everything due at the current time happen and settle; true when anything
// was due.
bool settleNow();

}  // namespace dispatch_internal
