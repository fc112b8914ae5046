#pragma once
// The watchdog of the threaded fuzz targets. libFuzzer's -timeout is a SIGALRM that lands on
// whichever thread is running; when that is a thread of the project (a stream's, a queue's)
// the hang goes unreported and a run of minutes passes as clean. A target that hands its
// input to other threads guards each run with a FuzzRunGuard instead: a run still going
// after the limit prints "fuzz run over its limit" and aborts the process, which libFuzzer
// records as a crash with the input (and the replay program fails on).
//
// The limit is OBRIN_FUZZ_RUN_LIMIT seconds (20 by default: far above a sound run, even
// under sanitizers).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class FuzzWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    static FuzzWatchdog& shared() {
        static FuzzWatchdog watchdog;
        return watchdog;
    }

    static double defaultLimit() {
        const char* text = std::getenv("OBRIN_FUZZ_RUN_LIMIT");
        const double seconds = text ? std::atof(text) : 0;
        return seconds > 0 ? seconds : 20;
    }

    // Starts watching one run; a run already watched is replaced.
    void begin(double seconds) {
        std::lock_guard lock(m_mutex);
        m_deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
        m_watching = true;
        m_limit = seconds;
        m_changed.notify_all();
    }
    void end() {
        std::lock_guard lock(m_mutex);
        m_watching = false;
        m_changed.notify_all();
    }

    FuzzWatchdog(const FuzzWatchdog&) = delete;
    FuzzWatchdog& operator=(const FuzzWatchdog&) = delete;

private:
    FuzzWatchdog() : m_thread([this] { watch(); }) {}
    ~FuzzWatchdog() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }

    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (!m_watching) {
                m_changed.wait(lock);
                continue;
            }
            if (Clock::now() >= m_deadline) {
                std::fprintf(stderr, "fuzz run over its limit (%.1f s): aborting\n", m_limit);
                std::fflush(stderr);
                std::abort();
            }
            m_changed.wait_until(lock, m_deadline);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_watching = false;
    bool m_stopping = false;
    double m_limit = 0;
    Clock::time_point m_deadline;
    std::thread m_thread;  // last: starts once the fields above are set
};

// Guards one run of a threaded target for its scope.
class FuzzRunGuard {
public:
    explicit FuzzRunGuard(double seconds = FuzzWatchdog::defaultLimit()) {
        FuzzWatchdog::shared().begin(seconds);
    }
    ~FuzzRunGuard() { FuzzWatchdog::shared().end(); }
    FuzzRunGuard(const FuzzRunGuard&) = delete;
    FuzzRunGuard& operator=(const FuzzRunGuard&) = delete;
};
