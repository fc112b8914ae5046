/*
 * Keeps two flags, at rest and closed, under one condition lock: publish and close wake the
 * waiters, waitForRest blocks a thread that is not the main thread, and afterRest moves that wait
 * onto the gate's serial queue.
 */
#include "TableRestGate.h"

#include <cstdio>
#include <cstdlib>

#include "CWriteLog.h"
#include "Dispatch.h"

namespace {
constexpr const char* kMainThreadWait =
    "TableRestGate::waitForRest on the main thread: only the main thread's scroll callbacks end "
    "the wait, so it would never end";
}  // namespace

void TableRestGate::publish(bool atRest) {
    m_condition.lock();
    m_atRest = atRest;
    // Only a change to rest wakes waiters, since none waits for motion.
    if (atRest) m_condition.broadcast();
    m_condition.unlock();
}

void TableRestGate::waitForRest() {
    if (isMainThread()) {
#ifndef NDEBUG
        std::fprintf(stderr, "%s\n", kMainThreadWait);
        std::fflush(stderr);
        std::abort();
#else
        CWriteLog::sharedWriteLog(kMainThreadWait);
        return;
#endif
    }
    m_condition.lock();
    while (!m_atRest && !m_closed) m_condition.wait();
    m_condition.unlock();
}

void TableRestGate::afterRest(std::function<void()> work) {
    // The lambda holds the gate, so the gate lives until queued work runs; shared_from_this needs
    // the gate to be owned by a shared_ptr already.
    m_queue->dispatchThreadAsync([gate = shared_from_this(), work = std::move(work)] {
        gate->waitForRest();
        work();
    });
}

void TableRestGate::close() {
    m_condition.lock();
    m_closed = true;
    m_condition.broadcast();
    m_condition.unlock();
}

void TableRestGate::reopen() {
    m_condition.lock();
    // Reopening wakes no one, because waiters wait only for rest or closing.
    m_closed = false;
    m_condition.unlock();
}

bool TableRestGate::atRest() {
    m_condition.lock();
    const bool rest = m_atRest;
    m_condition.unlock();
    return rest;
}
