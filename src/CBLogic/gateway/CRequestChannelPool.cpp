/*
 * Holds the channels in flight in arrival order, plus the running flag; every change to the list
 * runs synchronously through the dispatch wrapper, which serves as the lock. Adding admits a
 * channel only while the pool runs, and links the channel back to the pool. Stopping or cancelling
 * takes the whole list out, empties it, and then cancels each channel, so a removal that comes
 * later finds nothing. The run-loop helpers hand the caller the request run-loop thread; only the
 * add forms depend on the running flag.
 */
#include "CRequestChannelPool.h"

#include <algorithm>

#include "CDispatchQueueWrapper.h"
#include "CRequestChannel.h"
#include "CRunLoopThread.h"

// The lock is re-entrant: an operation of the pool called from inside one of the blocks
// given to it runs inline.
CRequestChannelPool::CRequestChannelPool() : lock(std::make_shared<CDispatchQueueWrapper>("")) {}

CRequestChannelPool::~CRequestChannelPool() = default;

bool CRequestChannelPool::addRequestChannel(const ChannelBlock& block) {
    bool added = false;
    lock->dispatchThreadSync([&] {
        // The flag is checked inside the lock, and stop clears it inside the lock, so no channel
        // can be pushed after a stop has emptied the list.
        if (!bRunning.load() || !block) return;
        std::shared_ptr<CRequestChannel> channel = block();
        if (!channel) return;
        // shared_from_this needs the pool to be owned by a shared_ptr; otherwise, since C++17, it
        // throws std::bad_weak_ptr.
        channel->setChannelPool(shared_from_this());
        arQueue.push_back(std::move(channel));
        added = true;
    });
    return added;
}

void CRequestChannelPool::removeRequestChannel(const ChannelBlock& block) {
    lock->dispatchThreadSync([&] {
        if (!block) return;
        std::shared_ptr<CRequestChannel> channel = block();
        if (!channel) return;
        // Matches by pointer identity, and only the first match is erased.
        auto it = std::find(arQueue.begin(), arQueue.end(), channel);
        if (it != arQueue.end()) arQueue.erase(it);
    });
}

void CRequestChannelPool::cancelRequestChannel(const std::shared_ptr<CRequestChannel>& channel) {
    lock->dispatchThreadSync([&] {
        if (channel) channel->cancelRequest();
    });
}

void CRequestChannelPool::Suspend() {}

void CRequestChannelPool::Resume() {}

void CRequestChannelPool::startRequestRunLoop() {
    if (bRunning.load()) return;
    // The thread exists (and its loop takes sources) before the pool admits a channel.
    CRunLoopThread::start();
    bRunning.store(true);
}

void CRequestChannelPool::stopRequestRunLoop() {
    lock->dispatchThreadSync([&] {
        bRunning.store(false);
        // Cancelling a channel tells its owner at once; the owner's later removal finds
        // nothing to remove.
        auto inFlight = std::move(arQueue);
        // The moved-from vector is cleared so that the list is certainly empty before any cancel
        // runs.
        arQueue.clear();
        for (auto& channel : inFlight) channel->cancelRequest();
    });
}

void CRequestChannelPool::cancelRequest() {
    lock->dispatchThreadSync([&] {
        auto inFlight = std::move(arQueue);
        arQueue.clear();
        for (auto& channel : inFlight) channel->cancelRequest();
    });
}

bool CRequestChannelPool::addRequestChannelPoolRunLoop(const std::function<void(RunLoop&)>& block) {
    if (!bRunning.load()) return false;
    block(CRunLoopThread::runLoopThread()->runloop());
    return true;
}

bool CRequestChannelPool::addRequestChannelPoolRunLoopTread(
    const std::function<void(CRunLoopThread&)>& block) {
    if (!bRunning.load()) return false;
    block(*CRunLoopThread::runLoopThread());
    return true;
}

void CRequestChannelPool::removeRequestChannelPoolRunLoop(
    const std::function<void(RunLoop&)>& block) {
    CRunLoopThread::initThreadRunLoop();
    block(CRunLoopThread::runLoopThread()->runloop());
}

void CRequestChannelPool::removeRequestChannelPoolRunLoopTread(
    const std::function<void(CRunLoopThread&)>& block) {
    CRunLoopThread::initThreadRunLoop();
    block(*CRunLoopThread::runLoopThread());
}

std::vector<std::shared_ptr<CRequestChannel>> CRequestChannelPool::channels() const {
    std::vector<std::shared_ptr<CRequestChannel>> out;
    // Copies the list under the lock, so the caller gets a snapshot that later additions and
    // removals do not change.
    lock->dispatchThreadSync([&] { out = arQueue; });
    return out;
}
