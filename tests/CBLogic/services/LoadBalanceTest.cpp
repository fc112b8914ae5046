// Load balancing: the query with fail-over, saving the answer into the context and
// "syscfg.plist", moving the push connection, the timer's life, and the login's one-off query.

#include "LoadBalance.h"

#include <gtest/gtest.h>

#include "CDispatchHelpers.h"
#include "PropertyList.h"
#include "SessionServicesTestSupport.h"

using namespace svctest;

namespace {

// The enterprise that the fixture stores in the context and that every query asks for. The request
// the balancer records carries it after a leading 1, as "1,1234".
constexpr int32_t kEnterprise = 1234;

// A logged-in context from ManagerTest, with two loopback balancer peers and a stored
// syscfg.plist. Each test starts from the same endpoints, the same flags and a file of exactly
// three keys.
class LoadBalanceTest : public ManagerTest {
protected:
    // Points the first and second balancer endpoints at the two peers, turns on load balancing,
    // and stores a push setting in domain;host;port form. The push cases compare their results
    // against that setting.
    LoadBalanceTest() {
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = kEnterprise;
            f.m_szLVSip1 = balancerA.host();
            f.m_nLVSport1 = balancerA.port();
            f.m_szLVSip2 = balancerB.host();
            f.m_nLVSport2 = balancerB.port();
            f.m_bLoadbalance = true;
            f.m_bBgrecvmsg = true;
            f.m_bLogined = true;
            f.m_szXMPP = "@push;10.0.0.5;5222";
        });
        // The file starts with three keys: buildno, vip and lastuser. A save must keep buildno and
        // lastuser and overwrite vip, which is why the size checks count from 3.
        Dictionary stored;
        stored.set("buildno", Value(7));
        stored.set("vip", Value("192.0.2.1"));
        stored.set("lastuser", Value(Dictionary{}));
        PropertyList::writeDictionary(stored, CContext::documentSysCfgPath(), true);
    }
    // Runs before ManagerTest's destructor stops the channel pool and releases the context. The
    // shared service and any recording push engine are dropped while the context they use still
    // exists.
    ~LoadBalanceTest() override {
        LoadBalance::releaseLoadBalance();
        CHeartBeatEngine::setHeartBeatEngine(nullptr);
    }

    // Runs the query on a worker (as the timer does) and answers its result.
    int32_t query(const std::shared_ptr<LoadBalance>& service,
                  CGetBestEnterpriseServers::ServerList* output = nullptr) {
        // The query runs on a global-queue worker, so the main loop stays free. answer.wait() runs
        // that loop, letting the peers answer while the query blocks.
        Answer<int32_t> answer;
        // The block is captured by value, so it holds the answer's shared state. The service and
        // the output list are taken by reference and must outlive the wait, which they do because
        // wait() returns only after the call.
        dispatchGlobalQueueAsync([&, block = answer.block()] {
            block(service->GetBestEnterpriseServers(kUser, {std::to_string(kEnterprise)}, output,
                                                    nullptr));
        });
        EXPECT_TRUE(answer.wait());
        return answer.get<0>();
    }
    // Waits until the queries that the service started have ended.
    static void waitQueries(const std::shared_ptr<LoadBalance>& service) {
        ASSERT_TRUE(settle({service}));
    }
    // Starts the service; the first balancer's answer to its first query has come and the
    // query has ended. Empty when that answer never came.
    std::shared_ptr<LoadBalance> startAndAnswerFirst() {
        // Each of init, shared and start is needed in this order. Start sends the first query at
        // once. The helper returns the service only after balancerA sent that reply and the query
        // settled; otherwise it returns nullptr, which callers check with ASSERT_TRUE.
        LoadBalance::initLoadBalance();
        auto service = LoadBalance::sharedLoadBalance();
        LoadBalance::startLoadBalance();
        if (!balancerA.waitForRepliesSent(1) || !settle({service})) return nullptr;
        return service;
    }
    static Dictionary stored() { return CContext::getDocumentSysCfgDictionary().value(); }

    // balancerA backs the first endpoint (lvsip1/lvsport1) and balancerB the second. B is asked
    // only when A's exchange fails.
    GatewayPeer balancerA;
    GatewayPeer balancerB;
};

TEST_F(LoadBalanceTest, TheAnswerSetsBalancersEndpointsAndPushServerInContextAndFile) {
    // Three servers of type 1 for enterprise 1. The answer keeps a as the first balancer and c as
    // the second, and b is not kept, as the checks below show.
    const Server a{"10.1.0.1", 9001, 1, 7}, b{"10.1.0.2", 9002, 1, 7}, c{"10.1.0.3", 9003, 1, 7};
    balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({
                                          a,
                                          {"10.2.0.9", 7000, kEnterprise, 7},
                                          b,
                                          {"10.3.0.1", 7001, 99, 7},  // another enterprise's server
                                          {"", 7002, kEnterprise, 7},           // no address
                                          {"10.4.0.1", 0, kEnterprise, 7},      // port 0
                                          {"10.4.0.2", 70000, kEnterprise, 7},  // port too large
                                          {"10.4.0.3", 7003, kEnterprise, 5},   // unknown type
                                          c,
                                          {"10.5.0.1", 5223, 0, 103, "@push"},
                                      })));
    auto service = startAndAnswerFirst();
    ASSERT_TRUE(service);

    int32_t user = 0;
    // Only A is asked, because its answer succeeded. The request carries the user number and the
    // enterprise list "1,1234".
    EXPECT_EQ(askedEnterprises(balancerA.request(0), &user), "1,1234");
    EXPECT_EQ(user, kUser);
    EXPECT_EQ(balancerB.requestCount(), 0u);

    const CContextFields f = context()->snapshot();
    EXPECT_EQ(f.m_szLVSip1, "10.1.0.1");
    EXPECT_EQ(f.m_nLVSport1, 9001);
    EXPECT_EQ(f.m_szLVSip2, "10.1.0.3");
    EXPECT_EQ(f.m_nLVSport2, 9003);
    // The single type-7 server of enterprise 1234 fills all four endpoint pairs. The entries of
    // another enterprise, or with no address, port 0, port 70000 or type 5, are all passed over.
    for (const auto& [ip, port] : {std::pair{f.m_szVip, f.m_nVport},
                                   {f.m_szEip, f.m_nEport},
                                   {f.m_szPip, f.m_nPport},
                                   {f.m_szHip, f.m_nHport}}) {
        EXPECT_EQ(ip, "10.2.0.9");
        EXPECT_EQ(port, 7000);
    }
    EXPECT_EQ(f.m_szXMPP, "@push;10.5.0.1;5223");

    const Dictionary file = stored();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"lvsip1", "10.1.0.1"},
        {"lvsport1", "9001"},
        {"lvsip2", "10.1.0.3"},
        {"lvsport2", "9003"},
        {"vip", "10.2.0.9"},
        {"vport", "7000"},
        {"eip", "10.2.0.9"},
        {"eport", "7000"},
        {"pip", "10.2.0.9"},
        {"pport", "7000"},
        {"hip", "10.2.0.9"},
        {"hport", "7000"},
        {"xmpp", "@push;10.5.0.1;5223"},
    };
    for (const auto& [key, text] : expected) {
        SCOPED_TRACE(key);
        ASSERT_NE(file.get(key).string(), nullptr);
        EXPECT_EQ(*file.get(key).string(), text);
    }
    EXPECT_EQ(file.get("buildno").intValue(), 7);
    EXPECT_NE(file.get("lastuser").dictionary(), nullptr);
    // The file holds thirteen written keys plus buildno and lastuser, so 13 + 2 = 15. vip is
    // overwritten, not added, so it does not raise the count.
    EXPECT_EQ(file.size(), expected.size() + 2);
}

TEST_F(LoadBalanceTest, TheSecondBalancerIsAskedWhenTheFirstFailsButNotWhenItWasCut) {
    const Data answer = serversReply({{"10.1.0.1", 9001, 1, 7}});
    balancerB.script(kGetBestServers, GatewayReply::ok(answer));
    // The service is built directly, without init or start, so no timer runs. Only the queries
    // this test sends reach the balancers.
    auto service = std::make_shared<LoadBalance>();

    // A's error answer makes the service ask B. B's one-server list gives result 1 and fills the
    // caller's list, with one request counted on each peer.
    balancerA.script(kGetBestServers, GatewayReply::error(-7, "balancer busy"));
    CGetBestEnterpriseServers::ServerList servers;
    EXPECT_EQ(query(service, &servers), 1);
    ASSERT_TRUE(servers);
    EXPECT_EQ(servers->size(), 1u);
    EXPECT_EQ(balancerA.requestCount(), 1u);
    EXPECT_EQ(balancerB.requestCount(), 1u);

    // The first balancer's exchange cut short by a stop: the second is not asked.
    balancerA.clearScript();
    // A held reply keeps A's exchange open, so the suspend below arrives while the query is still
    // waiting.
    balancerA.script(kGetBestServers, GatewayReply::ok(answer).held());
    Answer<int32_t> cut;
    dispatchGlobalQueueAsync([&, block = cut.block()] {
        block(service->GetBestEnterpriseServers(kUser, {"1234"}, nullptr, nullptr));
    });
    ASSERT_TRUE(balancerA.waitForHeld(1));
    // Cutting the exchange in flight makes the query answer kNotCompleted. The query is not
    // retried on B, whose count stays at 1.
    service->instanceSuspendGetBestServer();
    ASSERT_TRUE(cut.wait());
    EXPECT_EQ(cut.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_EQ(balancerB.requestCount(), 1u);
}

// While one query of the service waits for its balancer, another cannot be sent: it answers
// 30005 at once, reaches no balancer and leaves the caller's list as it was.
TEST_F(LoadBalanceTest, AQueryThatCannotBeSentAnswers30005AndLeavesTheCallersList) {
    // Held, so the first query stays in flight while the second one is tried.
    balancerA.script(kGetBestServers,
                     GatewayReply::ok(serversReply({{"10.1.0.1", 9001, 1, 7}})).held());
    auto service = std::make_shared<LoadBalance>();
    Answer<int32_t> first;
    dispatchGlobalQueueAsync([&, block = first.block()] {
        block(service->GetBestEnterpriseServers(kUser, {"1234"}, nullptr, nullptr));
    });
    ASSERT_TRUE(balancerA.waitForHeld(1));

    // The caller's list holds one object. After the refused query it must still equal that list,
    // showing the query wrote nothing into it.
    const auto kept = std::make_shared<CEnterpriseServerObj>();
    CGetBestEnterpriseServers::ServerList servers = ObjectArray<CEnterpriseServerObj>{kept};
    EXPECT_EQ(query(service, &servers), GatewayResultCode::kNotCompleted);
    ASSERT_TRUE(servers);
    EXPECT_EQ(*servers, ObjectArray<CEnterpriseServerObj>{kept});
    EXPECT_EQ(balancerA.requestCount(), 1u);
    EXPECT_EQ(balancerB.requestCount(), 0u);

    // Releasing A lets the first query finish with 1. The refused second query did not disturb it.
    balancerA.release();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.get<0>(), 1);
}

// The service's part in a stop and a termination of its request bookkeeping: a stop drops the
// timer and leaves the service usable; a termination drops it for good.
TEST_F(LoadBalanceTest, AStopKeepsTheServiceUsableAndATerminationEndsIt) {
    // An empty list answers 1 and saves nothing, so each round in this test leaves the context as
    // it was.
    balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({})));
    auto service = startAndAnswerFirst();
    ASSERT_TRUE(service);
    ASSERT_TRUE(service->isProbing());

    // After the stop, 600 seconds of virtual time bring no query, yet a direct query still reaches
    // A. The count becomes 2.
    EXPECT_TRUE(service->stopRequest());
    EXPECT_FALSE(service->isProbing());
    Clock::advance(600);
    waitQueries(service);
    EXPECT_EQ(balancerA.requestCount(), 1u) << "no timer after the stop";
    EXPECT_EQ(query(service), 1);
    EXPECT_EQ(balancerA.requestCount(), 2u);
    // Resuming queries at once, which is the third reply, and arms the timer again, as isProbing
    // shows.
    LoadBalance::resumeGetBestServer();
    ASSERT_TRUE(balancerA.waitForRepliesSent(3));
    waitQueries(service);
    EXPECT_TRUE(service->isProbing());

    // After the termination the query is refused before it is sent. Resuming and 600 more seconds
    // ask nothing, so A stays at 3 and B at 0.
    EXPECT_TRUE(service->terminateRequest());
    EXPECT_FALSE(service->isProbing());
    EXPECT_EQ(query(service), GatewayResultCode::kNotCompleted);
    LoadBalance::resumeGetBestServer();
    Clock::advance(600);
    EXPECT_EQ(balancerA.requestCount(), 3u);
    EXPECT_EQ(balancerB.requestCount(), 0u);
}

TEST_F(LoadBalanceTest, EmptyOrMalformedRepliesSaveNothing) {
    struct Case {
        const char* name;
        Data body;
        int32_t result;
    };
    // Each case has both balancers answer the same body, so the fail-over cannot reach a good
    // answer. The empty list still answers 1, and a body that cannot be read answers kReadFailed.
    const Case cases[] = {
        {"empty list", serversReply({}), 1},
        {"element longer than the reply", hexBytes("01 00 00 00 01 01 00 00 00 FF 00 00 00"),
         GatewayResultCode::kReadFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        balancerA.clearScript();
        balancerB.clearScript();
        balancerA.script(kGetBestServers, GatewayReply::ok(c.body));
        balancerB.script(kGetBestServers, GatewayReply::ok(c.body));
        auto service = std::make_shared<LoadBalance>();
        CGetBestEnterpriseServers::ServerList servers;
        // A list that starts empty stays empty in both cases; no partial list is handed out for
        // the unreadable body either.
        EXPECT_EQ(query(service, &servers), c.result);
        EXPECT_FALSE(servers);
        // A list the caller holds stays as it was.
        const auto kept = std::make_shared<CEnterpriseServerObj>();
        servers = ObjectArray<CEnterpriseServerObj>{kept};
        EXPECT_EQ(query(service, &servers), c.result);
        ASSERT_TRUE(servers);
        EXPECT_EQ(*servers, ObjectArray<CEnterpriseServerObj>{kept});

        // The service's own round saves nothing either.
        Answer<> done;
        // GetBestServer is the service's own round, with no output list. It must save nothing when
        // the answer carries no servers or cannot be read.
        dispatchGlobalQueueAsync([&, block = done.block()] {
            service->GetBestServer();
            block();
        });
        ASSERT_TRUE(done.wait());
        // The context still holds the fixture's balancer host and ManagerTest's gateway port, and
        // the file still holds only its three keys.
        EXPECT_EQ(context()->m_szLVSip1(), balancerA.host());
        EXPECT_EQ(context()->m_nVport(), gateway.port());
        EXPECT_EQ(stored().size(), 3u);
    }
}

TEST_F(LoadBalanceTest, APushServerMovesTheSettingAndAConnectedStreamOnce) {
    struct Case {
        const char* name;
        std::string setting;
        bool connected;
        Server push;
        std::string expected;
        std::vector<std::string> calls;
    };
    // The setting moves only when the host or port differs, or when the setting is not a full
    // three-field one. A connected engine is then disconnected and reconnected to the new host,
    // port and domain. A push entry with no domain changes nothing.
    const Case cases[] = {
        {"same server",
         "@push;10.0.0.5;5222",
         true,
         {"10.0.0.5", 5222, 0, 103, "@push"},
         "@push;10.0.0.5;5222",
         {}},
        {"new port, connected",
         "@push;10.0.0.5;5222",
         true,
         {"10.0.0.5", 5223, 0, 103, "@push"},
         "@push;10.0.0.5;5223",
         {"disconnect", "connect 10.0.0.5 5223 @push"}},
        {"new port, not connected",
         "@push;10.0.0.5;5222",
         false,
         {"10.0.0.5", 5223, 0, 103, "@push"},
         "@push;10.0.0.5;5223",
         {}},
        {"setting of two fields",
         "@push;10.0.0.5",
         true,
         {"10.0.0.5", 5222, 0, 103, "@push"},
         "@push;10.0.0.5;5222",
         {"disconnect", "connect 10.0.0.5 5222 @push"}},
        {"empty setting",
         "",
         true,
         {"10.0.0.6", 5222, 0, 103, "@push"},
         "@push;10.0.0.6;5222",
         {"disconnect", "connect 10.0.0.6 5222 @push"}},
        {"no domain",
         "@push;10.0.0.5;5222",
         true,
         {"10.0.0.6", 5222, 0, 103, ""},
         "@push;10.0.0.5;5222",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        context()->setM_szXMPP(c.setting);
        // Each case gets a new recording engine with its own connected state. The calls it records
        // belong to that case only.
        auto engine = std::make_shared<RecordingHeartBeatEngine>(c.connected);
        CHeartBeatEngine::setHeartBeatEngine(engine);
        balancerA.clearScript();
        balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({c.push})));
        auto service = std::make_shared<LoadBalance>();
        Answer<> done;
        dispatchGlobalQueueAsync([&, block = done.block()] {
            service->GetBestServer();
            block();
        });
        ASSERT_TRUE(done.wait());
        RunLoop::main().runFor(0.1);  // the reconnect runs on the global queue
        EXPECT_EQ(context()->m_szXMPP(), c.expected);
        EXPECT_EQ(*stored().get("xmpp").string(), c.expected);
        EXPECT_EQ(engine->calls(), c.calls);
        EXPECT_FALSE(engine->calledOnMain());
    }
}

TEST_F(LoadBalanceTest, StartSuspendAndResumeQueryAtOnceWithOneTimer) {
    balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({})));
    auto service = startAndAnswerFirst();
    ASSERT_TRUE(service);
    // A suspend followed by a resume asks at once, which gives the second reply.
    LoadBalance::suspendGetBestServer();
    LoadBalance::resumeGetBestServer();
    ASSERT_TRUE(balancerA.waitForRepliesSent(2));
    waitQueries(service);

    // 600 seconds bring exactly one more query, 3 rather than 4. This shows the resume did not arm
    // a second timer beside the one started first.
    Clock::advance(600);
    waitQueries(service);
    EXPECT_EQ(balancerA.requestCount(), 3u);

    // Suspended, nothing is asked; stopped for good, resuming asks nothing either.
    LoadBalance::suspendGetBestServer();
    // While suspended, twice the interval passes with no request.
    Clock::advance(1200);
    waitQueries(service);
    EXPECT_EQ(balancerA.requestCount(), 3u);
    // Once the service is stopped for good, a resume neither asks at once nor arms a timer, so the
    // count stays at 3.
    LoadBalance::stopLoadBalance();
    LoadBalance::resumeGetBestServer();
    Clock::advance(600);
    waitQueries(service);
    EXPECT_EQ(balancerA.requestCount(), 3u);
}

TEST_F(LoadBalanceTest, WithTheFlagClearNothingIsArmed) {
    // The flag is cleared before init, start and resume. None of them may send a query, even over
    // three intervals of virtual time.
    context()->setM_bLoadbalance(false);
    LoadBalance::initLoadBalance();
    auto service = LoadBalance::sharedLoadBalance();
    LoadBalance::startLoadBalance();
    LoadBalance::resumeGetBestServer();
    Clock::advance(1800);
    waitQueries(service);
    EXPECT_EQ(balancerA.requestCount(), 0u);
    EXPECT_EQ(balancerB.requestCount(), 0u);
}

TEST_F(LoadBalanceTest, TheLoginsQueryAsksForTheUsersDefaultEnterprise) {
    balancerA.script(kGetBestServers,
                     GatewayReply::ok(serversReply({{"10.2.0.9", 7000, 2345, 7}})));
    // The folder is named by user 2002, the user number passed to loadBalanceReachability. Its
    // usercfg.plist supplies the enterprise that is asked for.
    const std::string folder = documents() + "/2002";
    struct Case {
        const char* name;
        std::optional<int32_t> defaultEnterprise;  // nothing: no "usercfg.plist"
        std::string asked;
    };
    // With no configuration file, or a default enterprise of 0, the query asks for 100001 instead.
    const Case cases[] = {
        {"default enterprise", 2345, "1,2345"},
        {"no configuration", std::nullopt, "1,100001"},
        {"enterprise 0", 0, "1,100001"},
    };
    size_t index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileManager::removeItem(folder);
        if (c.defaultEnterprise) {
            ASSERT_TRUE(FileManager::createDirectory(folder, true));
            Dictionary cfg;
            cfg.set("defaultenterprise", Value(*c.defaultEnterprise));
            ASSERT_TRUE(PropertyList::writeDictionary(cfg, folder + "/usercfg.plist", true));
        }
        // The vip is reset to the gateway on each round, so the check below sees only this round's
        // save.
        context()->setM_szVip(gateway.host());
        auto login = std::make_shared<CManagerService>();
        auto service =
            CDataOperationManager::initWithDataOperationManagerDelegate<LoadBalance>({}, login);
        ASSERT_TRUE(service);
        Answer<int32_t> answer;
        dispatchGlobalQueueAsync(
            [&, block = answer.block()] { block(service->loadBalanceReachability("2002")); });
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.get<0>(), 1);
        int32_t user = 0;
        // Each case sends exactly one request to A, so index picks this case's request from the
        // peer's record.
        EXPECT_EQ(askedEnterprises(balancerA.request(index++), &user), c.asked);
        EXPECT_EQ(user, 2002);
        // Only the enterprise asked for takes the server.
        EXPECT_EQ(context()->m_szVip() == "10.2.0.9", c.asked == "1,2345");
    }
    FileManager::removeItem(folder);
}

TEST_F(LoadBalanceTest, TheLoginScreensResolutionOfAnEnterpriseAnswersOnceOnEveryOutcome) {
    struct Case {
        const char* name;
        std::string enterprise;
        bool balancersAnswer;  // otherwise both answer an error
        bool stopped;          // the service was stopped for good before
        std::string asked;     // empty: no balancer is asked
        bool saved;
    };
    const Case cases[] = {
        {"an enterprise the balancers know", "2345", true, false, "1,2345", true},
        {"balancers failing", "2345", false, false, "1,2345", false},
        {"no number", "", true, false, "", false},
        {"not a number", "ent", true, false, "", false},
        {"a stopped service", "2345", true, true, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        balancerA.clearScript();
        balancerB.clearScript();
        // Requests left over from earlier cases are counted first, so each case checks only the
        // one it sends.
        const size_t askedBefore = balancerA.requestCount();
        if (c.balancersAnswer) {
            balancerA.script(kGetBestServers,
                             GatewayReply::ok(serversReply({{"10.2.0.9", 7000, 2345, 7}})));
        } else {
            balancerA.script(kGetBestServers, GatewayReply::error(-7, "balancer busy"));
            balancerB.script(kGetBestServers, GatewayReply::error(-7, "balancer busy"));
        }
        context()->setM_szVip("192.0.2.1");
        auto service = std::make_shared<LoadBalance>();
        if (c.stopped) service->instanceStopLoadBalance();
        Answer<int32_t> answer;
        // The call is made from the test thread. In every case, including the refused ones, the
        // block must be called exactly once.
        service->loadBalanceReachabilityForEnterpriseNumber(c.enterprise, answer.block());
        ASSERT_TRUE(answer.wait());
        // Waiting for the service's queries to end keeps a late save from the previous case out of
        // the next case's checks.
        waitQueries(service);
        EXPECT_EQ(answer.calls(), 1);
        if (c.asked.empty()) {
            EXPECT_EQ(answer.get<0>(), GatewayResultCode::kNotCompleted);
            EXPECT_EQ(balancerA.requestCount(), askedBefore);
        } else {
            // When a balancer was asked, the block is called from a worker thread, not the
            // caller's.
            EXPECT_NE(answer.thread(), std::this_thread::get_id());
            EXPECT_EQ(answer.get<0>() == 1, c.balancersAnswer);
            ASSERT_EQ(balancerA.requestCount(), askedBefore + 1);
            int32_t user = 0;
            EXPECT_EQ(askedEnterprises(balancerA.request(askedBefore), &user), c.asked);
            EXPECT_EQ(user, kUser);
        }
        EXPECT_EQ(context()->m_szVip(), c.saved ? "10.2.0.9" : "192.0.2.1");
    }
}

TEST_F(LoadBalanceTest, AConcurrentWriterOfTheConfigurationLosesNothing) {
    auto service = std::make_shared<LoadBalance>();
    auto servers = ObjectArray<CEnterpriseServerObj>{};
    auto server = std::make_shared<CEnterpriseServerObj>();
    server->setSzIpaddress("10.2.0.9");
    server->setNPort(7000);
    server->setNEnterprisenumber(kEnterprise);
    server->setNServertype(7);
    servers.push_back(server);
    DispatchGroup writers;
    // Twenty rounds each run a save of the server list alongside a write of a separate lastuser
    // key. Both kinds of write go to the same file concurrently.
    for (int i = 0; i < 20; ++i) {
        writers.async(DispatchQueue::global(),
                      [&] { service->SaveBestEnterpriseServers(servers, kEnterprise); });
        writers.async(DispatchQueue::global(), [i] {
            Dictionary lastUser;
            lastUser.set("usernumber", Value(std::to_string(i)));
            CContext::saveSysCfgValue(Value(lastUser), "lastuser" + std::to_string(i));
        });
    }
    writers.wait();
    const Dictionary file = stored();
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(file.get("lastuser" + std::to_string(i)).dictionary(), nullptr);
    EXPECT_EQ(*file.get("vip").string(), "10.2.0.9");
    // The count is the fixture's three keys, twelve the save adds beside them, and one lastuser
    // key per writer: 3 + 12 + 20 = 35. A lost write lowers it.
    EXPECT_EQ(file.size(), 3u + 12u + 20u);
}

}  // namespace
