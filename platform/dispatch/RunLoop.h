#pragma once
// Run loops, run-loop timers and threads with their own run loop.
//
// A run loop belongs to one thread. It runs blocks performed on it (from any thread),
// timers added to it, and (through platform/net) socket events. It runs in a mode: timers
// are scheduled in modes and fire only while their loop runs in one of them; performed
// blocks run in every mode. Every fire date reads Clock (see Clock.h for the manual clock).

#include <functional>
#include <limits>
#include <memory>
#include <string>

enum class RunLoopMode {
    Default,
    // The mode of a drag or scroll: default-mode timers wait until the loop leaves it.
    Tracking,
    // Both of the above (a timer added in Common fires in either).
    Common,
};

class Timer;

class RunLoop {
public:
    // The run loop of the main thread.
    static RunLoop& main();
    // The run loop of the calling thread, created on first use (a loop that nobody runs never
    // fires its timers, as for a worker of the global queue).
    static RunLoop* current();

    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Posts a block that the loop's thread runs at its next pass, in any mode. From any thread.
    void perform(std::function<void()> block);
    // Schedules the timer on this loop in the mode (again in another mode: in both). A timer
    // belongs to one loop: adding it to a second loop does nothing. From any thread.
    void addTimer(const std::shared_ptr<Timer>& timer, RunLoopMode mode = RunLoopMode::Default);

    // The following run the loop on the loop's own thread (elsewhere they return at once);
    // they may nest (a block may run the loop again, e.g. in the tracking mode).
    //
    // Runs until the predicate (checked after each pass) holds or `timeoutSeconds` passed on
    // the clock; returns the predicate's last answer. On the manual clock the main loop moves
    // virtual time only when nothing can happen otherwise: no block queued or running
    // anywhere except those parked in waits, no ExternalWork alive. Then the clock steps to
    // the next deadline (at most to the time-out) as Clock::advance does. The loop of another
    // thread never moves virtual time; it waits for others to. Such a wait for other threads
    // or ExternalWork also ends after `timeoutSeconds` of real time (two minutes at most).
    bool runUntil(const std::function<bool()>& predicate, double timeoutSeconds = 60.0,
                  RunLoopMode mode = RunLoopMode::Default);
    // Runs for `seconds` on the clock (virtual seconds on the manual clock).
    void runFor(double seconds, RunLoopMode mode = RunLoopMode::Default);
    // Runs whatever is ready now (due timers of the mode, performed blocks) without waiting.
    void runPending(RunLoopMode mode = RunLoopMode::Default);
    // Runs until stop() (the loop of a RunLoopThread runs this forever).
    void run();
    // Makes the outermost run() return after its current pass. From any thread.
    void stop();

    // The mode of the innermost run in progress, Default when the loop is not running.
    RunLoopMode currentMode() const;
    bool isRunning() const;
    // True on the loop's own thread.
    bool isCurrent() const;

    ~RunLoop();

    class Impl;
    Impl& impl() { return *m_impl; }
    const std::shared_ptr<Impl>& sharedImpl() const { return m_impl; }

private:
    friend class Impl;
    explicit RunLoop(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> m_impl;
};

// A timer that runs its action on the thread of the loop it is added to. Repeating timers
// keep their rhythm (the next fire date is the last one plus the interval; missed firings
// collapse into one). An interval of std::numeric_limits<double>::max() never fires.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    // A timer whose first fire date is now + interval, not yet in any loop.
    static std::shared_ptr<Timer> create(double interval, bool repeats, Action action);
    // The same, scheduled on the current thread's loop in the default mode. A delay of 0
    // fires at the loop's next pass, never inline.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Action action);

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Wall date (Clock::now() scale) of the next firing; +infinity for "never".
    double fireDate() const;
    void setFireDate(double wallDate);
    // Sets the fire date to now + seconds.
    void setFireDateFromNow(double seconds);
    // Runs the action now on the calling thread. A repeating timer keeps its schedule; a
    // one-shot timer is invalidated afterwards. Nothing when invalid.
    void fire();
    // Stops the timer for good and releases its action (an action may invalidate its own
    // timer while it runs).
    void invalidate();
    bool isValid() const;
    double timeInterval() const;
    bool repeats() const;

    struct State;
    State& state() { return *m_state; }

private:
    struct Private {};

public:
    Timer(Private, double interval, bool repeats, Action action);

private:
    std::unique_ptr<State> m_state;
};

// A thread with its own run loop, which it runs forever. The loop exists (and is published)
// before start() returns, so others can schedule on it at once. Sources and timers may be
// added from any thread. Once the thread has left its loop (stop, or the object's end),
// blocks still waiting for the loop and blocks performed on it later are dropped unrun: they
// are nobody's work, and the manual clock does not wait for them.
class RunLoopThread {
public:
    explicit RunLoopThread(std::string name);
    // Stops the loop and lets the thread end on its own (a thread blocked in a block is not
    // waited for).
    ~RunLoopThread();
    RunLoopThread(const RunLoopThread&) = delete;
    RunLoopThread& operator=(const RunLoopThread&) = delete;

    // Starts the thread once (later calls do nothing) and returns once its loop is published.
    void start();
    // The thread's loop (starts the thread when needed).
    RunLoop& runLoop();
    // Stops the loop and waits for the thread to end. Not from the thread itself.
    void stop();
    const std::string& name() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
