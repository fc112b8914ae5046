#include "CRequestChannelPoolShell.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::shared_ptr<CRequestChannelPool> g_pool;
}  // namespace

std::shared_ptr<CRequestChannelPool> CRequestChannelPoolShell::requestChannelPool() {
    std::lock_guard lock(g_mutex);
    return g_pool;
}

void CRequestChannelPoolShell::initRequestChannelPool() {
    std::lock_guard lock(g_mutex);
    if (!g_pool) g_pool = std::make_shared<CRequestChannelPool>();
}

void CRequestChannelPoolShell::releaseRequestChannelPool() {
    std::shared_ptr<CRequestChannelPool> pool;
    {
        std::lock_guard lock(g_mutex);
        pool.swap(g_pool);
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
    return pool && pool->addRequestChannel(block);
}
