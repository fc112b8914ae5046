// A lock and a condition on the parking of the dispatch layer, so that their waits follow the
// clock and count as parked for the manual clock.

#include "Lock.h"

#include <algorithm>

#include "Clock.h"
#include "DispatchInternal.h"

using namespace dispatch_internal;

namespace {

double deadlineForWallDate(double wallDate) {
    if (!(wallDate < 1e15)) return kNever;
    return Clock::monotonic() + (wallDate - Clock::now());
}

}  // namespace

struct Lock::State : Parking {
    bool locked = false;
};

Lock::Lock() : m_state(std::make_shared<State>()) {}

Lock::~Lock() = default;

void Lock::lock() {
    lockBeforeDate(std::numeric_limits<double>::infinity());
}

void Lock::unlock() {
    std::lock_guard lk(m_state->m);
    // The first waiter is handed the lock directly (it stays locked).
    if (!m_state->wakeOne()) m_state->locked = false;
}

bool Lock::tryLock() {
    std::lock_guard lk(m_state->m);
    if (m_state->locked) return false;
    m_state->locked = true;
    return true;
}

bool Lock::lockBeforeDate(double wallDate) {
    double deadline = deadlineForWallDate(wallDate);
    std::unique_lock lk(m_state->m);
    if (!m_state->locked) {
        m_state->locked = true;
        return true;
    }
    return m_state->wait(lk, {"Lock::lock"}, deadline);
}

struct Condition::State : Parking {};

Condition::Condition() : m_state(std::make_shared<State>()) {}

Condition::~Condition() = default;

void Condition::lock() {
    m_lock.lock();
}
void Condition::unlock() {
    m_lock.unlock();
}
bool Condition::tryLock() {
    return m_lock.tryLock();
}

void Condition::wait() {
    waitUntilDate(std::numeric_limits<double>::infinity());
}

bool Condition::waitFor(double seconds) {
    return waitUntilDate(seconds >= 1e15 ? std::numeric_limits<double>::infinity()
                                         : Clock::now() + std::max(0.0, seconds));
}

bool Condition::waitUntilDate(double wallDate) {
    double deadline = deadlineForWallDate(wallDate);
    bool signalled;
    {
        std::unique_lock lk(m_state->m);
        Parking::Waiter w;
        // Enqueued before the lock is given up, so a signal sent right after is not lost.
        m_state->enqueue(w, deadline, false);
        m_lock.unlock();
        m_state->giveBackUnit(w);
        signalled = m_state->park(lk, w, {"Condition::wait"});
    }
    m_lock.lock();
    return signalled;
}

void Condition::signal() {
    std::lock_guard lk(m_state->m);
    m_state->wakeOne();
}

void Condition::broadcast() {
    std::lock_guard lk(m_state->m);
    m_state->wakeAll();
}
