/*
 * Default channel behaviour: a cancel that does nothing, a semaphore on which one thread waits for
 * another's signal, and a weak link to the owning pool behind its own mutex.
 */
#include "CRequestChannel.h"

#include "CRequestChannelPool.h"

CRequestChannel::CRequestChannel() = default;

CRequestChannel::~CRequestChannel() = default;

void CRequestChannel::cancelRequest() {}

void CRequestChannel::waitingFinish() {
    semaphore.wait();
}

void CRequestChannel::stopWaiting() {
    semaphore.signal();
}

std::shared_ptr<CRequestChannelPool> CRequestChannel::channelPool() const {
    std::lock_guard lock(m_poolMutex);
    return channelPool_.lock();
}

void CRequestChannel::setChannelPool(const std::shared_ptr<CRequestChannelPool>& pool) {
    std::lock_guard lock(m_poolMutex);
    channelPool_ = pool;
}
