#pragma once
// The base of every network channel (socket channels, HTTP channels, download channels): the
// link to the pool that accepted it and the wait of the thread that started it.

#include <memory>
#include <mutex>

#include "CDataOperationManager.h"
#include "Dispatch.h"

class CRequestChannelPool;

class CRequestChannel : public CDataOperationManager {
public:
    CRequestChannel();
    ~CRequestChannel() override;

    // Cancels the channel's exchange; nothing in the base, each channel class cancels itself.
    virtual void cancelRequest();

    // Blocks the calling thread, without a time limit, until stopWaiting is called. A
    // stopWaiting that came earlier is not lost: the wait then returns at once.
    void waitingFinish();
    // Wakes the thread that waits in waitingFinish.
    void stopWaiting();

    // The pool that accepted the channel (null when none, or when it is gone).
    std::shared_ptr<CRequestChannelPool> channelPool() const;
    void setChannelPool(const std::shared_ptr<CRequestChannelPool>& pool);

private:
    mutable std::mutex m_poolMutex;
    std::weak_ptr<CRequestChannelPool> channelPool_;
    DispatchSemaphore semaphore{0};
};
