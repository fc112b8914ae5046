#pragma once
// The one clock that every "now", timer, time-out and delay of the process reads.
// Production reads the system clocks; tests install a manual clock and advance it.
//
// The monotonic clock counts the process's time from a fixed origin: on the system clock it
// reads kMonotonicOrigin at its first reading and then goes on with the machine's steady
// clock, so its readings, and the rounding of every sum and difference of them, do not
// depend on how long the machine has been up. It never goes back: after a manual clock, the
// system clock goes on from where that one stopped.
//
// The manual clock
// ----------------
// Virtual time stands still until someone moves it. While it is installed:
//  - `monotonic()` starts where the system clock stands at the install (where the manual
//    clock stands, when one is installed again), rounded up to a whole second, and goes on
//    with the virtual seconds elapsed: deadlines set on the system clock before the install
//    (run-loop timers, dispatch-after blocks) keep their meaning, and virtual time never goes
//    back. `now()` is the wall start given to `installManual` plus the same elapsed seconds.
//    A whole-second start in the origin's binade makes a test's arithmetic (a drag's steps
//    of 0.1 s, a speed, a deadline) round the same on every machine.
//  - Run-loop timers, `DispatchQueue::after`, and the time-outs of every wait of this
//    library (semaphores, groups, conditions, locks, operation waits) are measured in
//    virtual time. Nothing of them waits for real time: a wait with a time-out returns
//    when virtual time passes its deadline (or earlier when signalled).
//  - `advance(seconds)` moves time forward in steps. At each step it sets the time to the
//    next deadline that falls due (timer fire date, dispatch-after, wait time-out), in time
//    order, and lets everything due at that instant happen before going on:
//      * timers of the main run loop fire inline when `advance` runs on the main thread
//        (in the mode the main loop currently runs, the default mode outside any run);
//      * timers of other run loops fire on their own threads (when those loops run in a mode
//        the timer is scheduled in); dispatch-after blocks are queued on their queues;
//        timed waits are woken;
//      * then `advance` waits until the work that this started has settled: no block is
//        queued or running on any queue, operation queue or run-loop thread except those
//        parked in a wait of this library. On the main thread it runs the main queue's blocks
//        meanwhile, so a worker that does a synchronous run on the main queue cannot
//        deadlock it. Called on another thread, `advance` neither fires main-loop timers nor
//        runs or waits for main-queue blocks (they happen when the main loop next runs).
//    Finally the time is set to the target. Deadlines fire in time order; equal deadlines
//    of one run loop fire in the order they were set (main-loop timers before those of other
//    loops). A repeating 900 s timer fires exactly three times in `advance(2700)`.
//  - "Settled" relies on every wait going through this library (DispatchSemaphore,
//    DispatchGroup, Lock, Condition, Operation waits, synchronous runs). A worker blocked in a
//    std::mutex or std::condition_variable of its own counts as running, so advance waits
//    for it.
//  - Switch clocks only between tests (on one thread), when no wait with a time-out is
//    pending. Timers and dispatch-after blocks that outlive the switch keep their fire dates
//    and the time left of them (less the rounding up of a manual clock's start).
// `RunLoop::runUntil` / `runFor` (RunLoop.h) pump the main loop and advance virtual time
// by themselves when nothing else can happen.

class Clock {
public:
    // Wall time: seconds since 1970-01-01 00:00:00 UTC.
    static double now();
    // Monotonic seconds of the process from kMonotonicOrigin; what time-outs and timers
    // measure.
    static double monotonic();

    // Where the monotonic clock starts: 2^20 s. A process's readings stay below 2^21 s, in
    // one binade, where a double counts in steps of 2^-32 s (0.23 ns), unless its run and the
    // virtual time its manual clocks add come to more than about 12 days.
    static constexpr double kMonotonicOrigin = 1048576.0;

    // 2024-01-01 00:00:00 in UTC+8: the default wall time a manual clock starts at.
    static constexpr double kDefaultManualStart = 1704038400.0;

    // Installs a manual clock whose wall time starts at `wallStart`.
    static void installManual(double wallStart = kDefaultManualStart);
    // Installs the system clocks again (the state at start-up).
    static void installSystem();
    static bool isManual();

    // Moves the manual clock forward by `seconds` (>= 0), firing everything that falls due
    // in time order as described above. Does nothing on the system clock (it never sleeps).
    static void advance(double seconds);
    // Moves the manual clock forward to the monotonic time `monotonicTarget` (if later).
    static void advanceTo(double monotonicTarget);
    // The earliest pending deadline (monotonic) of the manual clock later than the current
    // time, if any; a negative value when there is none.
    static double nextDeadline();
};

// Installs a manual clock for the lifetime of the scope (a test), and the system clock again
// when it ends.
class ManualClockScope {
public:
    explicit ManualClockScope(double wallStart = Clock::kDefaultManualStart) {
        Clock::installManual(wallStart);
    }
    ~ManualClockScope() { Clock::installSystem(); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;
};

// Work that happens outside the queues of this library (a peer expected to answer on a
// socket, a thread of a test server). While any ExternalWork object lives,
// `RunLoop::runUntil` and `runFor` on the manual clock do not move virtual time forward on
// their own; they wait (for real) for the work to post its results. `Clock::advance` ignores
// it.
class ExternalWork {
public:
    ExternalWork();
    ~ExternalWork();
    ExternalWork(const ExternalWork&) = delete;
    ExternalWork& operator=(const ExternalWork&) = delete;
};
