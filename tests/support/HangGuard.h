#pragma once
// How long a test waits, in real time, for what it cannot step through on the manual clock:
// a loopback peer's answer, or work on other threads (a loader, a menu item's steps). Such a
// wait is for an event the test names (the reply asked for, the rows handed over, the item's
// end); the limit only ends a hang, so it is generous: a slow or busy machine (a sanitizer
// build beside other builds) must never reach it. Tests never measure speed with it.
//
// The main loop's own wait for other threads ends after two minutes of real time at most
// (RunLoop::runUntil on the manual clock); a guard is one such wait.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hangguard {

inline constexpr std::chrono::seconds kLimit{120};

// The deadline of a wait that starts now.
inline std::chrono::steady_clock::time_point deadline() {
    return std::chrono::steady_clock::now() + kLimit;
}

// Waits on the condition variable until `ready` holds or the guard ends; true when it holds.
template <class Ready>
bool waitOn(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Ready ready) {
    return changed.wait_for(lock, kLimit, ready);
}

}  // namespace hangguard
