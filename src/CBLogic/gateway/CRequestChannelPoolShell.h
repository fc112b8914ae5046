#pragma once
// The class-level front of the one process-wide request channel pool. Each operation
// forwards to the pool; without a pool they do nothing (and the adding ones answer false).

#include <memory>

#include "CRequestChannelPool.h"

class CRequestChannelPoolShell {
public:
    CRequestChannelPoolShell() = delete;

    // Creates the pool if none exists.
    static void initRequestChannelPool();
    // Releases the pool.
    static void releaseRequestChannelPool();
    static void startRequestRunLoop();
    static void stopRequestRunLoop();
    // The pool's cancelRequest: cancels every channel in flight.
    static void cancelRequestRequest();
    static void removeRequestChannel(const CRequestChannelPool::ChannelBlock& block);
    static void cancelRequestChannel(const std::shared_ptr<CRequestChannel>& channel);
    static bool addRequestChannel(const CRequestChannelPool::ChannelBlock& block);

    // The pool, or null.
    static std::shared_ptr<CRequestChannelPool> requestChannelPool();
};
