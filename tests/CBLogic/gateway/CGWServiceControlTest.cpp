// The gateway service's controls that no exchange result shows by itself: waking the caller
// without a reply, and the time-outs of the bound channel; and the endpoint value that both
// transports take.

#include <gtest/gtest.h>

#include <memory>

#include "CGWService.h"
#include "CGWServiceTestSupport.h"
#include "CRequestAddress.h"
#include "GatewayPeer.h"

using namespace gwtest;

namespace {

using CGWServiceControlTest = LoopbackGatewayTest;

// A call of the server time on a service bound to the enterprise peer.
WorkerCall queryServerTime(const std::shared_ptr<CGWService>& service) {
    auto request = std::make_shared<ServerTimeRequest>();
    return WorkerCall([service, request](Value* out, std::shared_ptr<NSError>* error) {
        return service->Query2(*request, out, error);
    });
}

}  // namespace

// The caller wakes with the result that the exchange started with (not completed), while the
// peer still holds the reply; the service then closes the channel as after any exchange.
TEST_F(CGWServiceControlTest, StopQueryWaitingWakesTheCallerWithoutAReply) {
    enterprise.script(kServerTime, GatewayReply::ok(FrameWriter().i64(9).take()).held());
    auto service = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    service->stopQueryWaiting();  // nothing waits yet: no effect on the call below
    WorkerCall call = queryServerTime(service);
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_FALSE(call.done());
    service->stopQueryWaiting();
    // Bounded on the clock: a caller left waiting would only end by the receive time-out.
    EXPECT_LT(call.advanceUntilDone(), 30.0);
    const CallResult& outcome = call.outcome();
    EXPECT_EQ(outcome.result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(outcome.output, Value("untouched"));
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_FALSE(service->bRequesting());
    EXPECT_TRUE(enterprise.waitForClientClosed(1));
    enterprise.release();
}

// The setters reach the channel bound at creation; the receive time-out then ends a call
// that gets no reply after that many seconds instead of 30. A service without a channel
// answers 0 and ignores the setters.
TEST_F(CGWServiceControlTest, TimeOutsForwardToTheBoundChannel) {
    auto unbound = CGWService::init();
    unbound->setSendTimeout(5);
    unbound->setRecvTimeout(5);
    EXPECT_EQ(unbound->m_nSendtimeout(), 0);
    EXPECT_EQ(unbound->m_nRecvtimeout(), 0);

    auto service = CGWService::initWithSocketChannel(enterprise.host(), enterprise.port());
    EXPECT_EQ(service->m_nSendtimeout(), 30);
    EXPECT_EQ(service->m_nRecvtimeout(), 30);
    service->setSendTimeout(12);
    service->setRecvTimeout(5);
    EXPECT_EQ(service->m_nSendtimeout(), 12);
    EXPECT_EQ(service->m_nRecvtimeout(), 5);

    enterprise.script(kServerTime, GatewayReply::never());
    WorkerCall call = queryServerTime(service);
    ASSERT_TRUE(enterprise.waitForRequests(1));
    const double took = call.advanceUntilDone();
    EXPECT_EQ(call.outcome().result, GatewayResultCode::kRecvTimeout);
    EXPECT_GE(took, 5.0);
    EXPECT_LT(took, 30.0);
    // The call used the channel up: nothing is bound any more.
    EXPECT_EQ(service->m_nRecvtimeout(), 0);
}

TEST(CRequestAddress, SocketAndRestEndpoints) {
    auto socket = CRequestAddress::initWithIP("10.0.0.7", 8080);
    EXPECT_EQ(socket->ip(), "10.0.0.7");
    EXPECT_EQ(socket->port(), 8080u);
    EXPECT_EQ(socket->website(), "");
    EXPECT_FALSE(socket->longConnect());
    EXPECT_EQ(socket->description(), "10.0.0.7:8080");

    auto rest = CRequestAddress::initWithWebsite("https://rest.example.test/v2");
    EXPECT_EQ(rest->website(), "https://rest.example.test/v2");
    EXPECT_EQ(rest->ip(), "");
    EXPECT_EQ(rest->port(), 0u);
    EXPECT_EQ(rest->description(), "https://rest.example.test/v2");

    auto restWithPort = CRequestAddress::initWithWebsite("https://rest.example.test/v2", 443);
    EXPECT_EQ(restWithPort->website(), "https://rest.example.test/v2");
    EXPECT_EQ(restWithPort->port(), 443u);

    // Equal only when every field is.
    EXPECT_TRUE(socket->isEqual(*CRequestAddress::initWithIP("10.0.0.7", 8080)));
    EXPECT_FALSE(socket->isEqual(*CRequestAddress::initWithIP("10.0.0.7", 8081)));
    EXPECT_FALSE(rest->isEqual(*restWithPort));
    auto longConnect = CRequestAddress::initWithIP("10.0.0.7", 8080);
    longConnect->setLongConnect(true);
    EXPECT_FALSE(socket->isEqual(*longConnect));
}
