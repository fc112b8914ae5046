// The request channel pool and its class-level front.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CRequestChannel.h"
#include "CRequestChannelPool.h"
#include "CRequestChannelPoolShell.h"
#include "CRunLoopThread.h"
#include "Dispatch.h"
#include "RunLoop.h"

namespace {

// A channel that records its cancellations in a shared log.
class LoggingChannel : public CRequestChannel {
public:
    // The name is what cancelRequest appends to the log, so a test can read the order of
    // cancellations straight from the log.
    LoggingChannel(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}
    void cancelRequest() override { m_log.push_back(m_name); }

private:
    std::string m_name;
    // This holds a reference to a log owned elsewhere, so the log must outlive every channel that
    // writes to it.
    std::vector<std::string>& m_log;
};

class ChannelPoolTest : public ::testing::Test {
protected:
    // Registers a fresh logging channel and fails the test if the pool refuses it. The pool must
    // already be started.
    std::shared_ptr<CRequestChannel> add(const std::string& name) {
        auto channel = std::make_shared<LoggingChannel>(name, log);
        // Capturing by reference holds up because addRequestChannel's true or false depends on
        // what the block answers, so the block has run before the call returns.
        EXPECT_TRUE(pool->addRequestChannel([&] { return channel; }));
        return channel;
    }

    std::vector<std::string> log;
    // Members are destroyed in reverse order, so the pool and the channels it holds go before the
    // log they write to.
    std::shared_ptr<CRequestChannelPool> pool = std::make_shared<CRequestChannelPool>();
};

}  // namespace

TEST_F(ChannelPoolTest, AStoppedPoolRefusesWithoutRunningTheBlocks) {
    EXPECT_FALSE(pool->isRunning());
    bool ran = false;
    EXPECT_FALSE(pool->addRequestChannel([&] {
        ran = true;
        return std::make_shared<LoggingChannel>("a", log);
    }));
    EXPECT_FALSE(pool->addRequestChannelPoolRunLoop([&](RunLoop&) { ran = true; }));
    EXPECT_FALSE(pool->addRequestChannelPoolRunLoopTread([&](CRunLoopThread&) { ran = true; }));
    // All three blocks stay unrun. Refusal happens before any block is called, not after the block
    // is looked at.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(pool->channels().empty());
}

TEST_F(ChannelPoolTest, RegistersLinksAndUnregistersChannels) {
    pool->startRequestRunLoop();
    auto a = add("a");
    auto b = add("b");
    // Acceptance also links the channel back to the pool.
    EXPECT_EQ(a->channelPool(), pool);
    EXPECT_EQ(pool->channels(), (std::vector<std::shared_ptr<CRequestChannel>>{a, b}));
    // A block that answers no channel registers nothing.
    EXPECT_FALSE(pool->addRequestChannel([] { return std::shared_ptr<CRequestChannel>(); }));

    // A block that answers no channel removes nothing and leaves both channels in place.
    pool->removeRequestChannel([] { return std::shared_ptr<CRequestChannel>(); });
    EXPECT_EQ(pool->channels().size(), 2u);
    pool->removeRequestChannel([&] { return a; });
    // Removing the same channel twice is harmless, and neither removal cancels it, since the log
    // stays empty.
    pool->removeRequestChannel([&] { return a; });
    EXPECT_EQ(pool->channels(), (std::vector<std::shared_ptr<CRequestChannel>>{b}));
    EXPECT_TRUE(log.empty());
}

TEST_F(ChannelPoolTest, StoppingCancelsEveryChannelInOrderAndRefusesNewOnes) {
    pool->startRequestRunLoop();
    auto a = add("a");
    add("b");
    add("c");
    pool->stopRequestRunLoop();
    // Cancellation follows registration order, a, b, c, and the registry is emptied along with it.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(pool->channels().empty());
    EXPECT_FALSE(pool->isRunning());
    // The owner's later removal finds nothing to remove.
    pool->removeRequestChannel([&] { return a; });
    // Even a channel that was accepted earlier is refused once the pool has stopped.
    EXPECT_FALSE(pool->addRequestChannel([&] { return a; }));
}

TEST_F(ChannelPoolTest, CancellingAllKeepsThePoolRunning) {
    pool->startRequestRunLoop();
    add("a");
    add("b");
    // Unlike stopping, this cancels and clears every channel but leaves the pool open for new
    // ones, as c shows.
    pool->cancelRequest();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(pool->channels().empty());
    EXPECT_TRUE(pool->isRunning());
    auto c = add("c");
    // Cancelling one channel logs it but keeps it registered, so the size stays 1.
    pool->cancelRequestChannel(c);
    EXPECT_EQ(log.back(), "c");
    EXPECT_EQ(pool->channels().size(), 1u);
}

TEST_F(ChannelPoolTest, HandsOutTheOneRequestRunLoopWhileRunning) {
    pool->startRequestRunLoop();
    pool->startRequestRunLoop();
    CRunLoopThread* thread = CRunLoopThread::runLoopThread();
    ASSERT_NE(thread, nullptr);
    RunLoop* given = nullptr;
    EXPECT_TRUE(pool->addRequestChannelPoolRunLoop([&](RunLoop& loop) { given = &loop; }));
    EXPECT_EQ(given, &thread->runloop());
    // The request loop is the worker thread's own loop, never the main loop.
    EXPECT_NE(given, &RunLoop::main());
    CRunLoopThread* givenThread = nullptr;
    EXPECT_TRUE(
        pool->addRequestChannelPoolRunLoopTread([&](CRunLoopThread& t) { givenThread = &t; }));
    EXPECT_EQ(givenThread, thread);

    // Stopping and starting again reuses the same thread; removal blocks run either way.
    pool->stopRequestRunLoop();
    RunLoop* removedFrom = nullptr;
    // Removal blocks run even on a stopped pool, and they are given the same loop as before.
    pool->removeRequestChannelPoolRunLoop([&](RunLoop& loop) { removedFrom = &loop; });
    EXPECT_EQ(removedFrom, given);
    pool->removeRequestChannelPoolRunLoopTread([&](CRunLoopThread& t) { givenThread = &t; });
    EXPECT_EQ(givenThread, thread);
    pool->startRequestRunLoop();
    EXPECT_EQ(CRunLoopThread::runLoopThread(), thread);
    EXPECT_TRUE(thread->isStarted());
}

TEST_F(ChannelPoolTest, TheRequestRunLoopRunsItsOwnThread) {
    pool->startRequestRunLoop();
    RunLoop& loop = CRunLoopThread::runLoopThread()->runloop();
    DispatchSemaphore done(0);
    bool onLoop = false;
    loop.perform([&] {
        onLoop = loop.isCurrent() && !RunLoop::main().isCurrent();
        done.signal();
    });
    done.wait();
    EXPECT_TRUE(onLoop);
}

TEST_F(ChannelPoolTest, OperationsCalledFromInsideItsBlocksRunInline) {
    pool->startRequestRunLoop();
    auto a = std::make_shared<LoggingChannel>("a", log);
    // Starting at 99 shows that the block really ran and really saw zero channels, not a value
    // left over.
    size_t seenInside = 99;
    EXPECT_TRUE(pool->addRequestChannel([&] {
        seenInside = pool->channels().size();
        return a;
    }));
    EXPECT_EQ(seenInside, 0u);
    pool->removeRequestChannel([&] {
        // A cancel issued from inside the removal block runs at once, without deadlocking. The log
        // gets "a", then the removal empties the pool.
        pool->cancelRequestChannel(a);
        return a;
    });
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    EXPECT_TRUE(pool->channels().empty());
}

TEST_F(ChannelPoolTest, SuspendAndResumeDoNothing) {
    pool->startRequestRunLoop();
    add("a");
    pool->Suspend();
    pool->Resume();
    EXPECT_TRUE(pool->isRunning());
    EXPECT_EQ(pool->channels().size(), 1u);
    EXPECT_TRUE(log.empty());
}

TEST(CRequestChannelPoolShell, ForwardsToTheOnePool) {
    // The shell holds a single pool shared across tests, so it is released first to start from no
    // pool at all.
    CRequestChannelPoolShell::releaseRequestChannelPool();
    EXPECT_FALSE(CRequestChannelPoolShell::requestChannelPool());
    std::vector<std::string> log;
    auto a = std::make_shared<LoggingChannel>("a", log);
    // Without a pool nothing is accepted.
    EXPECT_FALSE(CRequestChannelPoolShell::addRequestChannel([&] { return a; }));

    CRequestChannelPoolShell::initRequestChannelPool();
    auto pool = CRequestChannelPoolShell::requestChannelPool();
    ASSERT_TRUE(pool);
    // A second init keeps the existing pool rather than replacing it.
    CRequestChannelPoolShell::initRequestChannelPool();
    EXPECT_EQ(CRequestChannelPoolShell::requestChannelPool(), pool);

    // An initialised pool that has not been started still refuses channels.
    EXPECT_FALSE(CRequestChannelPoolShell::addRequestChannel([&] { return a; }));
    CRequestChannelPoolShell::startRequestRunLoop();
    EXPECT_TRUE(CRequestChannelPoolShell::addRequestChannel([&] { return a; }));
    CRequestChannelPoolShell::cancelRequestChannel(a);
    EXPECT_EQ(log, std::vector<std::string>{"a"});
    CRequestChannelPoolShell::cancelRequestRequest();
    // The count is 2, not 1, because a stayed registered after its single cancel. Cancelling all
    // logs a second "a".
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(pool->isRunning());

    auto b = std::make_shared<LoggingChannel>("b", log);
    EXPECT_TRUE(CRequestChannelPoolShell::addRequestChannel([&] { return b; }));
    CRequestChannelPoolShell::removeRequestChannel([&] { return b; });
    EXPECT_TRUE(pool->channels().empty());
    // b is registered again so that the stop below has something to cancel.
    CRequestChannelPoolShell::addRequestChannel([&] { return b; });
    CRequestChannelPoolShell::stopRequestRunLoop();
    EXPECT_EQ(log.back(), "b");
    EXPECT_FALSE(pool->isRunning());

    CRequestChannelPoolShell::releaseRequestChannelPool();
    EXPECT_FALSE(CRequestChannelPoolShell::requestChannelPool());
    // Stopping through the shell with no pool must simply return.
    CRequestChannelPoolShell::stopRequestRunLoop();  // nothing to stop
}
