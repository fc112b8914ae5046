/*
 * Tests reachability targets built from an IPv4 address or a host name: the flags reported for
 * loopback and the zero address, the targets refused at creation, flag overrides, and callbacks
 * when the flags change. Overrides come in two kinds, one for all targets at once and one for a
 * single target, and a target's own override wins over the shared one. A target scheduled on a run
 * loop has its callback run on that loop when its flags change, and it can be on only one loop at
 * a time. The fixture clears the all-targets override after each test so it cannot carry into the
 * next.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "HangGuard.h"
#include "NetworkReachability.h"
#include "RunLoop.h"

namespace {

// The port is put into network byte order; the address from inet_pton is already in that order, so
// it is stored as it comes. The port defaults to 0.
IPv4SocketAddress addressOf(const char* dotted, uint16_t port = 0) {
    IPv4SocketAddress a;
    in_addr parsed{};
    inet_pton(AF_INET, dotted, &parsed);
    a.address = parsed.s_addr;
    a.port = htons(port);
    return a;
}

constexpr uint32_t kReachable = kNetworkReachabilityFlagsReachable;
constexpr uint32_t kDirect = kNetworkReachabilityFlagsIsDirect;

// Every test leaves the flags real again.
class NetworkReachabilityTest : public ::testing::Test {
protected:
    // The all-targets override is shared by every target, so a test that failed before clearing it
    // would otherwise change the flags the next test sees.
    void TearDown() override { NetworkReachability::overrideAllFlags(std::nullopt); }
};

}  // namespace

TEST_F(NetworkReachabilityTest, FlagBitsHaveThePlatformValues) {
    EXPECT_EQ(kNetworkReachabilityFlagsReachable, 2u);
    EXPECT_EQ(kNetworkReachabilityFlagsConnectionRequired, 4u);
    EXPECT_EQ(kNetworkReachabilityFlagsConnectionOnTraffic, 8u);
    EXPECT_EQ(kNetworkReachabilityFlagsInterventionRequired, 16u);
    EXPECT_EQ(kNetworkReachabilityFlagsConnectionOnDemand, 32u);
    EXPECT_EQ(kNetworkReachabilityFlagsIsDirect, 131072u);
    EXPECT_EQ(kNetworkReachabilityFlagsIsWWAN, 262144u);
}

TEST_F(NetworkReachabilityTest, LoopbackAndTheZeroAddressAreReachable) {
    struct Case {
        std::shared_ptr<NetworkReachability> target;
        uint32_t expected;
    };
    Case cases[] = {
        {NetworkReachability::createWithAddress(addressOf("127.0.0.1", 80)), kReachable | kDirect},
        {NetworkReachability::createWithAddress(addressOf("0.0.0.0")), kReachable},
        {NetworkReachability::createWithName("127.0.0.1"), kReachable | kDirect},
        {NetworkReachability::createWithName("localhost"), kReachable | kDirect},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(c.target);
        // Starts at a value no case expects, so a getFlags that reported success without writing
        // the flags fails the comparison.
        uint32_t flags = 99;
        ASSERT_TRUE(c.target->getFlags(flags)) << c.target->description();
        EXPECT_EQ(flags, c.expected) << c.target->description();
    }
}

TEST_F(NetworkReachabilityTest, RefusesTargetsThatNameNothing) {
    EXPECT_FALSE(NetworkReachability::createWithName(""));
    IPv4SocketAddress v6;
    // An address whose family is not the IPv4 one gives no target.
    v6.family = 10;
    EXPECT_FALSE(NetworkReachability::createWithAddress(v6));
    IPv4SocketAddress shortAddress;
    // A length field too short for an IPv4 address also gives no target.
    shortAddress.length = 8;
    EXPECT_FALSE(NetworkReachability::createWithAddress(shortAddress));
    // This address still makes a target, and its description is the dotted form alone, with no
    // port.
    EXPECT_EQ(NetworkReachability::createWithAddress(addressOf("169.254.0.0"))->description(),
              "169.254.0.0");
}

TEST_F(NetworkReachabilityTest, OverridesReplaceTheAnswersOneTargetWinningOverAll) {
    auto a = NetworkReachability::createWithAddress(addressOf("127.0.0.1"));
    auto b = NetworkReachability::createWithAddress(addressOf("127.0.0.1"));
    // Every target now reports 0, except b, whose own override below wins over the shared one.
    NetworkReachability::overrideAllFlags(0);
    b->overrideFlags(kReachable | kNetworkReachabilityFlagsIsWWAN);
    uint32_t flags = 1;
    ASSERT_TRUE(a->getFlags(flags));
    EXPECT_EQ(flags, 0u);
    ASSERT_TRUE(b->getFlags(flags));
    EXPECT_EQ(flags, kReachable | kNetworkReachabilityFlagsIsWWAN);
    // With both overrides cleared, b reports the real loopback flags again.
    NetworkReachability::overrideAllFlags(std::nullopt);
    b->overrideFlags(std::nullopt);
    ASSERT_TRUE(b->getFlags(flags));
    EXPECT_EQ(flags, kReachable | kDirect);
}

TEST_F(NetworkReachabilityTest, CallsBackOnItsRunLoopWhenTheFlagsChange) {
    RunLoop& main = RunLoop::main();
    auto target = NetworkReachability::createWithAddress(addressOf("127.0.0.1"));
    std::vector<uint32_t> seen;
    bool onMain = true;
    target->setCallback([&](NetworkReachability&, uint32_t flags) {
        // Stays true only if every call ran with main as the current loop.
        onMain = onMain && main.isCurrent();
        seen.push_back(flags);
    });
    ASSERT_TRUE(target->scheduleWithRunLoop(main));
    EXPECT_TRUE(target->isScheduled());

    NetworkReachability::overrideAllFlags(0);
    // Runs the main loop until the first callback arrives, for at most five seconds.
    ASSERT_TRUE(main.runUntil([&] { return seen.size() == 1; }, 5));
    EXPECT_EQ(seen[0], 0u);

    // The same answer again is no change.
    NetworkReachability::overrideAllFlags(0);
    // The flags are still 0, so this check posts no callback; otherwise the second entry seen
    // below would be 0 instead of kReachable.
    NetworkReachability::checkAllForChanges();
    target->overrideFlags(kReachable);
    ASSERT_TRUE(main.runUntil([&] { return seen.size() == 2; }, 5));
    EXPECT_EQ(seen[1], kReachable);
    EXPECT_TRUE(onMain);

    ASSERT_TRUE(target->unscheduleFromRunLoop(main));
    // The target is no longer scheduled, so a second unschedule is refused.
    EXPECT_FALSE(target->unscheduleFromRunLoop(main));
    target->overrideFlags(std::nullopt);
    NetworkReachability::overrideAllFlags(std::nullopt);
    // Runs whatever was already posted; the count staying at 2 shows the unscheduled target was
    // not called back when the overrides were cleared.
    main.runPending();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(NetworkReachabilityTest, ATargetBelongsToOneLoopAtATime) {
    // Gives the target a run loop on a thread of its own.
    RunLoopThread other("reachability test");
    auto target = NetworkReachability::createWithAddress(addressOf("127.0.0.1"));
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
    bool onOther = false;
    RunLoop& loop = other.runLoop();
    target->setCallback([&](NetworkReachability&, uint32_t) {
        std::lock_guard lock(mutex);
        onOther = loop.isCurrent();
        ++calls;
        called.notify_all();
    });
    ASSERT_TRUE(target->scheduleWithRunLoop(loop));
    // The target already belongs to the other loop, so scheduling it on main is refused.
    EXPECT_FALSE(target->scheduleWithRunLoop(RunLoop::main()));
    target->overrideFlags(0);
    {
        std::unique_lock lock(mutex);
        // Waits for the callback from the other thread, which changes calls and onOther under the
        // same mutex.
        ASSERT_TRUE(hangguard::waitOn(called, lock, [&] { return calls == 1; }));
        EXPECT_TRUE(onOther);
    }
    EXPECT_TRUE(target->unscheduleFromRunLoop(loop));
}
