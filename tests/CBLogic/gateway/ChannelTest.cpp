// The base of the request channels: the wait of the starting thread.

#include <gtest/gtest.h>

#include <atomic>

#include "CRequestChannel.h"
#include "Clock.h"
#include "Dispatch.h"
#include "RunLoop.h"

TEST(CRequestChannel, AStopBeforeTheWaitIsNotLost) {
    ManualClockScope clock;
    auto channel = std::make_shared<CRequestChannel>();
    channel->stopWaiting();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    DispatchQueue::global()->async([channel, returned] {
        channel->waitingFinish();
        returned->store(true);
    });
    // The wait returns at once. Had the stop been lost, the worker would stay parked and the
    // clock would run on to the limit instead.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return returned->load(); }, 5));
    if (!returned->load()) channel->stopWaiting();
}

TEST(CRequestChannel, TheWaitEndsWhenAnotherThreadStopsIt) {
    auto channel = std::make_shared<CRequestChannel>();
    std::atomic<bool> stopped{false};
    DispatchQueue::global()->async([channel, &stopped] {
        stopped = true;
        channel->stopWaiting();
    });
    channel->waitingFinish();
    EXPECT_TRUE(stopped);
}

TEST(CRequestChannel, HasNoPoolUntilOneAcceptsItAndCancelsNothingByItself) {
    auto channel = std::make_shared<CRequestChannel>();
    EXPECT_FALSE(channel->channelPool());
    channel->cancelRequest();
    EXPECT_TRUE(channel->isCanRequest());
}
