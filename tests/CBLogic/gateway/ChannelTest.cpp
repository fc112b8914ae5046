// The base of the request channels: the wait of the starting thread.

#include <gtest/gtest.h>

#include <atomic>

#include "CRequestChannel.h"
#include "Dispatch.h"

TEST(CRequestChannel, AStopBeforeTheWaitIsNotLost) {
    auto channel = std::make_shared<CRequestChannel>();
    channel->stopWaiting();
    channel->waitingFinish();  // returns at once
    SUCCEED();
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
