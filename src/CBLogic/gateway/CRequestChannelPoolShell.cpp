/*
 * Keeps one process-wide pool in a mutex-guarded shared pointer and forwards each static operation
 * to it. The forwarders copy the pointer under the lock and call the pool after releasing it, so a
 * concurrent release cannot destroy the pool during a call.
 */
#include "CRequestChannelPoolShell.h"

#include <mutex>

namespace {
std::mutex g_poolMutex;
std::shared_ptr<CRequestChannelPool> g_sharedPool;
}  // namespace

std::shared_ptr<CRequestChannelPool> CRequestChannelPoolShell::requestChannelPool() {
    std::lock_guard lock(g_poolMutex);
    return g_sharedPool;
}

void CRequestChannelPoolShell::initRequestChannelPool() {
    std::lock_guard lock(g_poolMutex);
    if (!g_sharedPool) g_sharedPool = std::make_shared<CRequestChannelPool>();
}

void CRequestChannelPoolShell::releaseRequestChannelPool() {
    std::shared_ptr<CRequestChannelPool> pool;
    {
        std::lock_guard lock(g_poolMutex);
        // Swapping into a local ends the global reference under the lock, while any destruction
        // happens when the local dies after the lock is released.
        pool.swap(g_sharedPool);
    }
}

void CRequestChannelPoolShell::startRequestRunLoop() {
    if (auto pool = requestChannelPool()) pool->startRequestRunLoop();
}

void CRequestChannelPoolShell::stopRequestRunLoop() {
    if (auto pool = requestChannelPool()) pool->stopRequestRunLoop();
}

void CRequestChannelPoolShell::cancelRequestRequest() {
    if (auto pool = requestChannelPool()) pool->cancelRequest();
}

void CRequestChannelPoolShell::removeRequestChannel(
    const CRequestChannelPool::ChannelBlock& block) {
    if (auto pool = requestChannelPool()) pool->removeRequestChannel(block);
}

void CRequestChannelPoolShell::cancelRequestChannel(
    const std::shared_ptr<CRequestChannel>& channel) {
    if (auto pool = requestChannelPool()) pool->cancelRequestChannel(channel);
}

bool CRequestChannelPoolShell::addRequestChannel(const CRequestChannelPool::ChannelBlock& block) {
    auto pool = requestChannelPool();
    // Answers false both when no pool exists and when the pool refuses the block.
    return pool && pool->addRequestChannel(block);
}
