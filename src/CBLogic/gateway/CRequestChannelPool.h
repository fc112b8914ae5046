#pragma once
// The registry of the channels in flight and the switch of all network traffic. While the
// pool is stopped it refuses every new channel (every gateway call fails at once); stopping
// it cancels every channel in flight. Channels schedule their streams and timers on the
// request run-loop thread through it.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CDispatchQueueWrapper;
class CRequestChannel;
class CRunLoopThread;
class RunLoop;

class CRequestChannelPool : public std::enable_shared_from_this<CRequestChannelPool> {
public:
    using ChannelBlock = std::function<std::shared_ptr<CRequestChannel>()>;

    CRequestChannelPool();
    ~CRequestChannelPool();
    CRequestChannelPool(const CRequestChannelPool&) = delete;
    CRequestChannelPool& operator=(const CRequestChannelPool&) = delete;

    // While running: runs the block and registers the channel it answers (linking it to this
    // pool); true when a channel was registered. While stopped: false, the block not run.
    bool addRequestChannel(const ChannelBlock& block);
    // Runs the block and unregisters the channel it answers (nothing when absent or null).
    void removeRequestChannel(const ChannelBlock& block);
    // Tells the channel to cancel its exchange.
    void cancelRequestChannel(const std::shared_ptr<CRequestChannel>& channel);
    void Suspend();
    void Resume();

    // Starts accepting channels, and the request run-loop thread with the first start.
    void startRequestRunLoop();
    // Stops accepting channels and cancels every channel in flight, in order of arrival.
    void stopRequestRunLoop();
    // Cancels every channel in flight; the pool keeps running (or not).
    void cancelRequest();

    // While running: runs the block at once, on the calling thread, with the request run
    // loop, and answers true; while stopped: false, the block not run.
    bool addRequestChannelPoolRunLoop(const std::function<void(RunLoop&)>& block);
    bool addRequestChannelPoolRunLoopTread(const std::function<void(CRunLoopThread&)>& block);
    // Runs the block with the request run loop whether or not the pool runs.
    void removeRequestChannelPoolRunLoop(const std::function<void(RunLoop&)>& block);
    void removeRequestChannelPoolRunLoopTread(const std::function<void(CRunLoopThread&)>& block);

    bool isRunning() const { return bRunning.load(); }
    // The channels in flight, in order of arrival.
    std::vector<std::shared_ptr<CRequestChannel>> channels() const;

private:
    std::vector<std::shared_ptr<CRequestChannel>> arQueue;
    std::shared_ptr<CDispatchQueueWrapper> lock;
    std::atomic<bool> bRunning{false};
};
