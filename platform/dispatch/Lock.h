#pragma once
// A lock and a condition (a lock with waiting), whose time-outs read Clock.

#include <memory>

// A non-recursive mutual-exclusion lock; waiters get it in order.
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock();
    void unlock();
    bool tryLock();
    // Tries until the wall date (Clock::now() scale); false when it passed first.
    bool lockBeforeDate(double wallDate);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// A lock with a condition. wait/waitUntilDate must be called with the lock held; they give it
// up while waiting and hold it again when they return.
class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void lock();
    void unlock();
    bool tryLock();
    void wait();
    // False when the wall date (Clock::now() scale) passed before a signal.
    bool waitUntilDate(double wallDate);
    // The same with a time-out in seconds.
    bool waitFor(double seconds);
    void signal();
    void broadcast();

    struct State;

private:
    Lock m_lock;
    std::shared_ptr<State> m_state;
};

// Holds a Lock (or Condition) for a scope.
template <class L>
class LockGuard {
public:
    explicit LockGuard(L& l) : m_l(l) { m_l.lock(); }
    ~LockGuard() { m_l.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    L& m_l;
};
