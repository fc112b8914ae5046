#pragma once
// Ends a hang of the main thread instead of stalling the run: armed around a call that must
// not wait for the main thread, it lets the wait go (the release, on its own thread) once a
// bound of real time that no sound run comes near has passed, and says that it had to. A
// passing test disarms it as soon as the call returns and never waits for it.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HangWatchdog {
public:
    explicit HangWatchdog(std::function<void()> release,
                          std::chrono::seconds bound = std::chrono::seconds(15))
        : m_thread([this, release = std::move(release), bound] {
              std::unique_lock lock(m_mutex);
              if (m_changed.wait_for(lock, bound, [this] { return m_disarmed; })) return;
              m_fired = true;
              lock.unlock();
              release();
          }) {}
    ~HangWatchdog() { disarm(); }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

    // Stops watching; whether the bound had passed and the wait was let go.
    bool disarm() {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_thread;
};
