// The reachability monitors: the flags-to-status rule, creation, the shared monitor and the
// notifications.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CNetWorkReachability.h"
#include "NotificationCenter.h"
#include "Reachability.h"
#include "RunLoop.h"

namespace {

// Short names for the reachability flag constants; each case below combines them with bitwise or.
constexpr uint32_t kFlagReachable = kNetworkReachabilityFlagsReachable;
constexpr uint32_t kFlagConnectionRequired = kNetworkReachabilityFlagsConnectionRequired;
constexpr uint32_t kFlagOnTraffic = kNetworkReachabilityFlagsConnectionOnTraffic;
constexpr uint32_t kFlagIntervention = kNetworkReachabilityFlagsInterventionRequired;
constexpr uint32_t kFlagOnDemand = kNetworkReachabilityFlagsConnectionOnDemand;
constexpr uint32_t kFlagDirect = kNetworkReachabilityFlagsIsDirect;
constexpr uint32_t kFlagWWAN = kNetworkReachabilityFlagsIsWWAN;

// Every test ends by dropping the forced flags and both shared monitors, so a monitor made or a
// flag override set in one test never carries into the next.
class ReachabilityTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Passing nullopt stops forcing a flags value on every monitor, so later reads come from
        // the real network state again.
        NetworkReachability::overrideAllFlags(std::nullopt);
        CNetWorkReachability::releaseReachability();
        Reachability::releaseReachability();
    }
};

}  // namespace

// Traces the rule that turns a flags word into a status. Without the reachable bit the answer is
// NotReachable. With it, a required connection still counts as WiFi only when it starts on demand
// or on traffic and needs no intervention. The WWAN bit gives ReachableViaWWAN unless a connection
// is required, and then on-demand does not help. The intervention bit without a required
// connection changes nothing.
TEST_F(ReachabilityTest, FlagsGiveTheNetworkStatus) {
    struct Case {
        uint32_t flags;
        ReachabilityStatus status;
    };
    const Case cases[] = {
        {0, NotReachable},
        {kFlagConnectionRequired | kFlagOnTraffic | kFlagOnDemand | kFlagDirect | kFlagWWAN,
         NotReachable},  // not reachable, whatever else is set
        {kFlagReachable, ReachableViaWiFi},
        {kFlagReachable | kFlagDirect, ReachableViaWiFi},
        {kFlagReachable | kFlagConnectionRequired, NotReachable},
        {kFlagReachable | kFlagConnectionRequired | kFlagOnDemand,
         ReachableViaWiFi},  // starts by itself, nobody needs to intervene
        {kFlagReachable | kFlagConnectionRequired | kFlagOnTraffic, ReachableViaWiFi},
        {kFlagReachable | kFlagConnectionRequired | kFlagOnDemand | kFlagIntervention,
         NotReachable},
        {kFlagReachable | kFlagConnectionRequired | kFlagOnTraffic | kFlagIntervention,
         NotReachable},
        {kFlagReachable | kFlagOnTraffic | kFlagIntervention, ReachableViaWiFi},
        {kFlagReachable | kFlagWWAN, ReachableViaWWAN},
        {kFlagReachable | kFlagWWAN | kFlagConnectionRequired, NotReachable},
        {kFlagReachable | kFlagWWAN | kFlagConnectionRequired | kFlagOnDemand,
         NotReachable},  // cellular decides alone
        {kFlagReachable | kFlagWWAN | kFlagOnTraffic | kFlagIntervention, ReachableViaWWAN},
    };
    auto monitor = CNetWorkReachability::reachabilityForInternetConnection();
    ASSERT_TRUE(monitor);
    // The streamed flags value names the failing case, since EXPECT_EQ alone would only show the
    // two statuses.
    for (const Case& c : cases)
        EXPECT_EQ(monitor->networkStatusForFlags(c.flags), c.status) << "flags " << c.flags;
}

// The local Wi-Fi rule asks only for the reachable and direct bits together. Other bits, even
// connection-required or WWAN, do not change the result, and either bit alone gives NotReachable.
TEST_F(ReachabilityTest, LocalWiFiNeedsReachableAndDirect) {
    auto monitor = Reachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->isLocalWiFi());
    EXPECT_EQ(monitor->localWiFiStatusForFlags(kFlagReachable | kFlagDirect), ReachableViaWiFi);
    EXPECT_EQ(monitor->localWiFiStatusForFlags(kFlagReachable | kFlagDirect |
                                               kFlagConnectionRequired | kFlagWWAN),
              ReachableViaWiFi);
    EXPECT_EQ(monitor->localWiFiStatusForFlags(kFlagReachable), NotReachable);
    EXPECT_EQ(monitor->localWiFiStatusForFlags(kFlagDirect), NotReachable);
    EXPECT_EQ(monitor->localWiFiStatusForFlags(kFlagReachable | kFlagWWAN),
              NotReachable);  // cellular only

    // The current status follows the local Wi-Fi rule for this monitor only.
    NetworkReachability::overrideAllFlags(kFlagReachable | kFlagWWAN);
    // With reachable plus WWAN forced, the Wi-Fi monitor reports NotReachable by its own rule,
    // while an internet monitor reading the same flags reports ReachableViaWWAN.
    EXPECT_EQ(monitor->currentReachabilityStatus(), NotReachable);
    EXPECT_EQ(
        CNetWorkReachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
        ReachableViaWWAN);
    NetworkReachability::overrideAllFlags(kFlagReachable | kFlagDirect);
    EXPECT_EQ(monitor->currentReachabilityStatus(), ReachableViaWiFi);
}

// Checks the socket address each factory builds. The internet monitor gets an IPv4 any-address:
// length 16, family 2 (AF_INET), port 0 and address 0. A monitor made from text keeps that text as
// its description.
TEST_F(ReachabilityTest, TheFactoriesAddressWhatTheyName) {
    auto wifi = CNetWorkReachability::reachabilityForLocalWiFi();
    EXPECT_EQ(wifi->reachabilityRef()->description(), "169.254.0.0");
    auto any = CNetWorkReachability::reachabilityForInternetConnection();
    EXPECT_FALSE(any->isLocalWiFi());
    auto address = any->reachabilityRef()->address();
    ASSERT_TRUE(address);
    EXPECT_EQ(address->length, 16);
    EXPECT_EQ(address->family, 2);
    EXPECT_EQ(address->port, 0);
    EXPECT_EQ(address->address, 0u);

    // The port goes into the socket address in network byte order.
    auto withPort = CNetWorkReachability::reachabilityWithAddressIP("192.168.1.20", 8080);
    ASSERT_TRUE(withPort);
    address = withPort->reachabilityRef()->address();
    // ntohs turns the stored network-order port back to host order before comparing.
    EXPECT_EQ(ntohs(address->port), 8080);
    EXPECT_EQ(withPort->reachabilityRef()->description(), "192.168.1.20");
    // Only the low 16 bits of the port count.
    EXPECT_EQ(ntohs(CNetWorkReachability::reachabilityWithAddressIP("10.0.0.1", 65536 + 21)
                        ->reachabilityRef()
                        ->address()
                        ->port),
              21);
    // No text: port and address stay 0.
    auto none = Reachability::reachabilityWithAddressIP(std::nullopt, 8080);
    // A missing address text still yields a monitor, bound to the zero address with port 0
    // whatever port was asked for, while unparsable text yields none.
    ASSERT_TRUE(none);
    EXPECT_EQ(none->reachabilityRef()->address()->port, 0);
    EXPECT_EQ(none->reachabilityRef()->description(), "0.0.0.0");
    EXPECT_FALSE(Reachability::reachabilityWithAddressIP("not an address", 80));

    auto host = Reachability::reachabilityWithHostName("localhost");
    ASSERT_TRUE(host);
    // A host-name monitor has no socket address, and an empty host name gives no monitor at all.
    EXPECT_FALSE(host->reachabilityRef()->address());
    EXPECT_FALSE(Reachability::reachabilityWithHostName(""));
}

// Depends on the machine having a loopback interface. Loopback, the any-address and localhost all
// read as reachable without a required connection, so they map to ReachableViaWiFi.
TEST_F(ReachabilityTest, LoopbackIsReachableOnThisMachine) {
    auto loopback = CNetWorkReachability::reachabilityWithAddressIP("127.0.0.1", 80);
    EXPECT_EQ(loopback->currentReachabilityStatus(), ReachableViaWiFi);
    EXPECT_FALSE(loopback->isNotReachable());
    EXPECT_FALSE(loopback->connectionRequired());
    EXPECT_EQ(
        CNetWorkReachability::reachabilityForInternetConnection()->currentReachabilityStatus(),
        ReachableViaWiFi);
    EXPECT_EQ(Reachability::reachabilityWithHostName("localhost")->currentReachabilityStatus(),
              ReachableViaWiFi);
}

// The status is read afresh on each call, so changing the forced flags between calls changes the
// answers of the same monitor without restarting it.
TEST_F(ReachabilityTest, ReadsTheCurrentFlags) {
    auto monitor = CNetWorkReachability::reachabilityForInternetConnection();
    NetworkReachability::overrideAllFlags(kFlagReachable | kFlagConnectionRequired);
    EXPECT_TRUE(monitor->connectionRequired());
    EXPECT_TRUE(monitor->isNotReachable());
    NetworkReachability::overrideAllFlags(0);
    EXPECT_FALSE(monitor->connectionRequired());
    EXPECT_EQ(monitor->currentReachabilityStatus(), NotReachable);
}

// The shared slots start empty because the fixture's TearDown releases them, so these first checks
// hold whatever order the tests run in.
TEST_F(ReachabilityTest, TheSharedMonitorKeepsTheFirst) {
    EXPECT_FALSE(Reachability::getReachability());
    EXPECT_FALSE(CNetWorkReachability::getReachability());
    int made = 0;
    // Counting the factory's calls shows whether initReachability made a monitor or kept the one
    // it had.
    auto factory = [&] {
        ++made;
        return CNetWorkReachability::reachabilityForInternetConnection();
    };
    CNetWorkReachability::initReachability(factory);
    auto first = CNetWorkReachability::getReachability();
    ASSERT_TRUE(first);
    // A second init with a monitor already stored leaves it in place and never calls the factory,
    // so made stays at 1.
    CNetWorkReachability::initReachability(factory);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(CNetWorkReachability::getReachability(), first);
    // The twins keep their own.
    EXPECT_FALSE(Reachability::getReachability());

    // Only after release does init build again, giving a different monitor and made of 2.
    CNetWorkReachability::releaseReachability();
    EXPECT_FALSE(CNetWorkReachability::getReachability());
    CNetWorkReachability::initReachability(factory);
    EXPECT_EQ(made, 2);
    EXPECT_NE(CNetWorkReachability::getReachability(), first);
}

// Each class posts its own notification name for its own monitor. The observer is registered with
// an empty name and filters by object, so notifications from other monitors in the process are
// ignored.
TEST_F(ReachabilityTest, PostsItsNotificationOnTheMainThreadWhenTheFlagsChange) {
    auto& center = NotificationCenter::defaultCenter();
    auto monitor = CNetWorkReachability::reachabilityForInternetConnection();
    auto twin = Reachability::reachabilityForInternetConnection();
    std::vector<std::string> posted;
    bool onMain = true;
    int observer = 0;
    center.addObserver(
        &observer,
        [&](const Notification& n) {
            if (n.object == NotificationObject(monitor) || n.object == NotificationObject(twin)) {
                posted.push_back(n.name);
                // onMain stays true only if every matching notification arrived while the main run
                // loop was current.
                onMain = onMain && RunLoop::main().isCurrent();
            }
        },
        "");
    // The change block receives the monitor itself. It is expected once, and only for the
    // CNetWorkReachability monitor that was given it.
    std::vector<std::shared_ptr<CNetWorkReachability>> blockCalls;
    monitor->reachabilityChangedBlock(
        [&](const std::shared_ptr<CNetWorkReachability>& m) { blockCalls.push_back(m); });

    ASSERT_TRUE(monitor->startNotifier());
    ASSERT_TRUE(twin->startNotifier());
    NetworkReachability::overrideAllFlags(0);
    // Forcing the flags to 0 is the change both notifiers react to. The main loop runs until both
    // names and the one block call are in, or gives up after the limit of 5.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return posted.size() == 2 && blockCalls.size() == 1; }, 5));
    EXPECT_TRUE(onMain);
    // The two monitors' notifications have no fixed order, so the names are sorted before
    // comparing.
    std::sort(posted.begin(), posted.end());
    EXPECT_EQ(posted, (std::vector<std::string>{"NetWorkReachabilityStatusChangedNotification",
                                                "kNetworkReachabilityChangedNotification"}));
    EXPECT_EQ(blockCalls[0], monitor);

    // Stopped notifiers post nothing more.
    monitor->stopNotifier();
    twin->stopNotifier();
    NetworkReachability::overrideAllFlags(kFlagReachable);
    // runPending drains what is already queued on the main loop without waiting, so anything a
    // still-running notifier queued would show up here.
    RunLoop::main().runPending();
    EXPECT_EQ(posted.size(), 2u);
    // The observer's address is the token used at registration, so removing by it ends the
    // observation before the locals it captures go away.
    center.removeObserver(&observer);
}

TEST_F(ReachabilityTest, TheUnmadeSharedMonitorPostsNothing) {
    // Until the login makes the shared Reachability, addressing it does nothing.
    ASSERT_FALSE(Reachability::getReachability());
    // The shared Reachability is only started if it exists. Here it does not, so forcing new flags
    // posts nothing to the observer of this name.
    if (auto shared = Reachability::getReachability()) shared->startNotifier();
    int posted = 0;
    int observer = 0;
    NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const Notification&) { ++posted; }, kNetworkReachabilityChangedNotification);
    NetworkReachability::overrideAllFlags(0);
    RunLoop::main().runPending();
    EXPECT_EQ(posted, 0);
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(ReachabilityTest, ChangeBlocksEndWithTheirMonitor) {
    // What a block holds is let go once its monitor is gone: each monitor given a block would
    // otherwise leave an observation behind for the rest of the process.
    auto held = std::make_shared<int>(0);
    auto monitor = Reachability::reachabilityForInternetConnection();
    monitor->reachabilityChangedBlock([held](const std::shared_ptr<Reachability>&) { ++*held; });
    monitor->reachabilityChangedBlock([held](const std::shared_ptr<Reachability>&) { ++*held; });
    // Three owners: the test's pointer and the copy captured by each of the two blocks.
    EXPECT_EQ(held.use_count(), 3);

    // While the monitor lives, every block it was given hears its notifications.
    NotificationCenter::defaultCenter().postNotificationName(
        kNetworkReachabilityChangedNotification, NotificationObject(monitor));
    // Posting the notification by hand and draining the main loop runs each stored block once, so
    // the counter reaches 2.
    RunLoop::main().runPending();
    EXPECT_EQ(*held, 2);

    monitor.reset();
    // Destroying the monitor frees both blocks and the copies they captured, leaving the test's
    // pointer as the only owner.
    EXPECT_EQ(held.use_count(), 1);
}
