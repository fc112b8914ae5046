// The session keep-alive: the foreground check, the single update, the periodic timer and
// its start, suspension and release.

#include "CUpdateSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CProtocolBase.h"
#include "SessionServicesTestSupport.h"

using namespace svctest;

namespace {

using CheckAnswer = Answer<int32_t, bool>;

class CUpdateSessionTest : public ManagerTest {
protected:
    ~CUpdateSessionTest() override { CUpdateSession::releaseUpdateSessionTimer(); }

    static std::shared_ptr<CUpdateSession> session() {
        CUpdateSession::initUpdateSessionTimer();
        return CUpdateSession::sharedUpdateSession();
    }
    // Moves virtual time on and waits for the updates that fell due.
    void advance(double seconds) {
        Clock::advance(seconds);
        ASSERT_TRUE(settle({CUpdateSession::sharedUpdateSession()}));
    }
};

TEST_F(CUpdateSessionTest, ForegroundCheckTellsAnExpiredSessionFromAFailedExchange) {
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t result;
        bool timedOut;
    };
    const Case cases[] = {
        {"valid session", GatewayReply::ok(flagReply(1)), 1, false},
        {"expired session", GatewayReply::ok(flagReply(0)), 1, true},
        {"connection closed", GatewayReply::closeConnection(), -1, false},
    };
    CProtocolBase::setProtocolSessionID(context()->m_sessionid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clearScript();
        gateway.script(kUpdateSession, c.reply);
        auto keepAlive = session();
        CheckAnswer answer;
        CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(answer.block());
        ASSERT_TRUE(answer.wait());
        if (c.result >= 0) {
            EXPECT_EQ(answer.get<0>(), c.result);
        } else {
            EXPECT_NE(answer.get<0>(), GatewayResultCode::kSuccess);
        }
        EXPECT_EQ(answer.get<1>(), c.timedOut);
        EXPECT_NE(answer.thread(), std::this_thread::get_id());
    }
    // The user number goes out after the session.
    const auto sent = gateway.requestsFor(kUpdateSession);
    ASSERT_EQ(sent.size(), 3u);
    FrameReader body = sent[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kUser);
}

TEST_F(CUpdateSessionTest, ACheckDuringTheKeepAlivesUpdateWaitsForItAndGoesOut) {
    // The application comes back while the background keep-alive's update is on its way.
    gateway.script(kUpdateSession,
                   {GatewayReply::ok(flagReply(1)).held(), GatewayReply::ok(flagReply(1))});
    auto keepAlive = session();
    CUpdateSession::updateSessionNow();
    ASSERT_TRUE(gateway.waitForHeld(1));

    // Another keep-alive update meanwhile adds nothing: the one on its way does for it, and
    // no worker waits behind it (off the main thread the update runs inline).
    std::atomic<bool> skipped{false};
    std::thread again([&] {
        CUpdateSession::updateSessionNow();
        skipped = true;
    });
    const bool returned = RunLoop::main().runUntil([&] { return skipped.load(); }, 10);
    if (!returned) gateway.release();
    again.join();
    EXPECT_TRUE(returned) << "a keep-alive update waited behind the running one";

    CheckAnswer check;
    CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(check.block());
    RunLoop::main().runPending();
    EXPECT_FALSE(check.came()) << "the check must not give up while the update runs";
    gateway.release();
    ASSERT_TRUE(check.wait());
    EXPECT_EQ(check.get<0>(), GatewayResultCode::kSuccess);
    EXPECT_FALSE(check.get<1>());
    EXPECT_EQ(gateway.requestsFor(kUpdateSession).size(), 2u);
}

TEST_F(CUpdateSessionTest, ACheckWaitingForAnUpdateOfAReleasedKeepAliveSendsNothing) {
    gateway.script(kUpdateSession, GatewayReply::ok(flagReply(1)).held());
    auto keepAlive = session();
    CUpdateSession::updateSessionNow();
    ASSERT_TRUE(gateway.waitForHeld(1));
    CheckAnswer check;
    keepAlive->instanceForegroundCheckSessionIsTimeoutAsyncComplete(check.block());

    // The release cancels the running update and waits for both requests to end.
    CUpdateSession::releaseUpdateSessionTimer();
    ASSERT_TRUE(check.wait());
    EXPECT_EQ(check.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_FALSE(check.get<1>());
    EXPECT_FALSE(keepAlive->isRequesting());
    EXPECT_EQ(gateway.requestsFor(kUpdateSession).size(), 1u);
}

TEST_F(CUpdateSessionTest, ACheckThatCannotRunAnswers30005AtOnce) {
    // No keep-alive at all.
    CheckAnswer none;
    CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(none.block());
    ASSERT_TRUE(none.came());
    EXPECT_EQ(none.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_FALSE(none.get<1>());

    // A stopped one.
    ASSERT_TRUE(session()->terminateService());
    CheckAnswer stopped;
    CUpdateSession::foregroundCheckSessionIsTimeoutAsyncComplete(stopped.block());
    ASSERT_TRUE(stopped.came());
    EXPECT_EQ(stopped.get<0>(), GatewayResultCode::kNotCompleted);
    EXPECT_FALSE(stopped.get<1>());
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(CUpdateSessionTest, TheClassLevelStartSchedulesNothing) {
    gateway.script(kUpdateSession, GatewayReply::ok(flagReply(1)));
    session();
    advance(2700);
    EXPECT_EQ(gateway.requestCount(), 0u);

    // One update now, and still no timer.
    CUpdateSession::updateSessionNow();
    ASSERT_TRUE(gateway.waitForRepliesSent(1));
    advance(2700);
    EXPECT_EQ(gateway.requestCount(), 1u);
}

TEST_F(CUpdateSessionTest, TheTimerStartsOnceAndFirstFiresAfterItsInterval) {
    gateway.script(kUpdateSession, GatewayReply::ok(flagReply(1)));
    auto keepAlive = session();
    EXPECT_EQ(keepAlive->instanceInitUpdateSessionTimer(), 1);
    CUpdateSession::resumeUpdateSessionTimer();
    advance(899);
    EXPECT_EQ(gateway.requestCount(), 0u);
    advance(1);
    ASSERT_TRUE(gateway.waitForRepliesSent(1));
    // One interval at a time: each update ends before the next falls due.
    for (size_t updates = 2; updates <= 3; ++updates) {
        advance(900);
        ASSERT_TRUE(gateway.waitForRepliesSent(updates));
        ASSERT_TRUE(settle({keepAlive}));
    }
    EXPECT_EQ(gateway.requestCount(), 3u);

    // Suspended: the timer stops, the object stays and can be resumed.
    CUpdateSession::suspendUpdateSessionTimer();
    advance(1800);
    EXPECT_EQ(gateway.requestCount(), 3u);
    EXPECT_EQ(CUpdateSession::sharedUpdateSession(), keepAlive);
    CUpdateSession::resumeUpdateSessionTimer();
    advance(900);
    ASSERT_TRUE(gateway.waitForRepliesSent(4));
}

TEST_F(CUpdateSessionTest, OfflineTheTimerIsNotScheduledAndNoUpdateGoesOut) {
    context()->setM_bIsoffline(true);
    auto keepAlive = session();
    EXPECT_EQ(keepAlive->instanceInitUpdateSessionTimer(), GatewayResultCode::kOffline);
    CUpdateSession::updateSessionNow();
    advance(1800);
    EXPECT_EQ(gateway.requestCount(), 0u);

    // Back online the timer can start: nothing was left half scheduled.
    context()->setM_bIsoffline(false);
    EXPECT_EQ(keepAlive->instanceInitUpdateSessionTimer(), 1);
    advance(900);
    EXPECT_TRUE(gateway.waitForRequests(1));
}

TEST_F(CUpdateSessionTest, ReleaseWaitsForTheRunningUpdate) {
    gateway.script(kUpdateSession, GatewayReply::ok(flagReply(1)).held());
    auto keepAlive = session();
    CUpdateSession::updateSessionNow();
    ASSERT_TRUE(gateway.waitForHeld(1));
    ASSERT_TRUE(keepAlive->isRequesting());

    CUpdateSession::releaseUpdateSessionTimer();
    EXPECT_FALSE(keepAlive->isRequesting());
    EXPECT_EQ(CUpdateSession::sharedUpdateSession(), nullptr);
    EXPECT_TRUE(gateway.waitForClientClosed(1));
}

}  // namespace
