// The three session-long services running together for an hour of virtual time, as the
// post-login start leaves them.

#include <gtest/gtest.h>

#include "CServiceTime.h"
#include "CUpdateSession.h"
#include "LoadBalance.h"
#include "SessionServicesTestSupport.h"

using namespace svctest;

namespace {

class SessionServicesTest : public ManagerTest {
protected:
    SessionServicesTest() {
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = 1234;
            f.m_szLVSip1 = balancerA.host();
            f.m_nLVSport1 = balancerA.port();
            f.m_szLVSip2 = balancerB.host();
            f.m_nLVSport2 = balancerB.port();
            f.m_bLoadbalance = true;
        });
    }
    ~SessionServicesTest() override {
        LoadBalance::releaseLoadBalance();
        CServiceTime::endService();
        CUpdateSession::releaseUpdateSessionTimer();
    }

    GatewayPeer balancerA;
    GatewayPeer balancerB;
};

TEST_F(SessionServicesTest, AnHourOfTheThreeServices) {
    gateway.script(kUpdateSession, GatewayReply::ok(flagReply(1)));
    enterprise.script(kGetServerTime, GatewayReply::ok(timeReply(1700000000123)));
    // The balancers answer with themselves, so every endpoint stays where it is.
    balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({
                                          {balancerA.host(), balancerA.port(), 1, 7},
                                          {balancerB.host(), balancerB.port(), 1, 7},
                                      })));

    CUpdateSession::initUpdateSessionTimer();
    CUpdateSession::resumeUpdateSessionTimer();
    CServiceTime::startService();
    LoadBalance::initLoadBalance();
    LoadBalance::startLoadBalance();
    const std::vector<std::shared_ptr<CDataOperationManager>> services = {
        CUpdateSession::sharedUpdateSession(), CServiceTime::sharedServiceTime(),
        LoadBalance::sharedLoadBalance()};

    // A second at a time, letting each exchange end before time moves on (the peers answer
    // in real time; the exchanges' time-outs run on the virtual clock).
    ASSERT_TRUE(settle(services, [&] { return enterprise.repliesSent() >= 1; }));
    for (int second = 0; second < 3601; ++second) {
        Clock::advance(1);
        ASSERT_TRUE(settle(services));
    }

    EXPECT_EQ(gateway.requestsFor(kUpdateSession).size(), 4u);
    EXPECT_EQ(enterprise.requestsFor(kGetServerTime).size(), 13u);
    EXPECT_EQ(balancerA.requestsFor(kGetBestServers).size(), 7u);
    EXPECT_EQ(balancerB.requestCount(), 0u);
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 17u);
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kServerTime);
    EXPECT_EQ(CServiceTime::date().seconds, 1700000000.0);
}

}  // namespace
