// The server clock: setting from the server's time, counting, re-verification and the
// fall-back to the device's time.

#include "CServiceTime.h"

#include <gtest/gtest.h>

#include <cmath>

#include "CProtocolBase.h"
#include "SessionServicesTestSupport.h"

using namespace svctest;

namespace {

// The server's time in milliseconds. kServerSeconds is the same instant with the milliseconds
// dropped (1700000000123 ms gives 1700000000 s), which is what date().seconds is expected to read
// once the reply is taken.
constexpr int64_t kServerMs = 1700000000123;
constexpr double kServerSeconds = 1700000000;

// The device's time in whole seconds. While the service runs, date() on device time is compared
// with this floored value. Without the service (WithoutAClockTheDateIsTheDevicesDate) it equals
// Clock::now() with its fraction.
double deviceSeconds() {
    return std::floor(Clock::now());
}

class CServiceTimeTest : public ManagerTest {
protected:
    // The service is process-wide, so each test stops it to keep a running clock and its
    // verification from reaching the next test.
    ~CServiceTimeTest() override { CServiceTime::endService(); }

    // Fetched on every call rather than kept, because a test may end and start the service again.
    static std::shared_ptr<CServiceTime> clock() { return CServiceTime::sharedServiceTime(); }
    // Waits until the server has answered `replies` times and the clock took the answer.
    void waitVerified(size_t replies) {
        // The count is cumulative over the whole test, so successive verifications wait for 1, 2,
        // 3 replies.
        ASSERT_TRUE(enterprise.waitForRepliesSent(replies));
        // A sent reply is not yet a set clock: the clock takes it on its own, so the wait lasts
        // until its verifying flag has dropped.
        ASSERT_TRUE(settle({clock()}, [] { return !clock()->isVerifing(); }));
    }
};

TEST_F(CServiceTimeTest, TheServersTimeSetsTheClockWhichCountsInSteps) {
    // The session id set here is what the request body must carry as its leading guid.
    CProtocolBase::setProtocolSessionID(context()->m_sessionid());
    enterprise.script(kGetServerTime, GatewayReply::ok(timeReply(kServerMs)));
    CServiceTime::startService();
    ASSERT_TRUE(CServiceTime::isServiceStart());
    waitVerified(1);
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kServerTime);
    EXPECT_EQ(CServiceTime::date().seconds, kServerSeconds);
    // The clock counts in 10-second steps (see the thirty-step test), so 25 seconds gives two
    // whole steps: kServerSeconds + 20.
    Clock::advance(25);
    EXPECT_EQ(CServiceTime::date().seconds, kServerSeconds + 20);

    const auto sent = enterprise.requestsFor(kGetServerTime);
    ASSERT_EQ(sent.size(), 1u);
    // The body is the session guid followed by the user.
    FrameReader body = sent[0].bodyReader();
    EXPECT_EQ(body.guid(), sessionBytes());
    EXPECT_EQ(body.i32(), kUser);
}

TEST_F(CServiceTimeTest, AFailedVerificationKeepsAServerTimeUnlessForced) {
    enterprise.script(kGetServerTime, std::vector<GatewayReply>{
                                          GatewayReply::ok(timeReply(kServerMs)),
                                          GatewayReply::error(-4, "time unavailable"),
                                      });
    CServiceTime::startService();
    waitVerified(1);
    Clock::advance(25);

    // An unforced verification that fails leaves the server time in place, still counting from the
    // first reply.
    CServiceTime::verifyTime(false);
    waitVerified(2);
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kServerTime);
    EXPECT_EQ(CServiceTime::date().seconds, kServerSeconds + 20);

    // Forced, the same kind of failure drops the server time and the clock falls back to the
    // device's whole seconds.
    CServiceTime::verifyTime(true);
    waitVerified(3);
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kDeviceTime);
    EXPECT_EQ(CServiceTime::date().seconds, deviceSeconds());
}

TEST_F(CServiceTimeTest, BeforeAnyAnswerAndOfflineTheClockReadsTheDevicesTime) {
    // A held reply stays with the peer until release(), which keeps the first verification open.
    enterprise.script(kGetServerTime, GatewayReply::ok(timeReply(kServerMs)).held());
    // A fractional device time shows that the fall-back reads whole seconds.
    Clock::advance(0.75);
    CServiceTime::startService();
    ASSERT_TRUE(enterprise.waitForHeld(1));
    // The first verification has not ended: the device's time, not 1970.
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kDeviceTime);
    EXPECT_EQ(CServiceTime::date().seconds, deviceSeconds());
    enterprise.release();
    waitVerified(1);
    CServiceTime::endService();
    EXPECT_FALSE(CServiceTime::isServiceStart());

    // Offline from the start: nothing is asked and the device's time stays.
    context()->setM_bIsoffline(true);
    CServiceTime::startService();
    // Gives the main run loop time to send anything the offline start would ask.
    RunLoop::main().runFor(0.1);
    ASSERT_TRUE(settle({clock()}, [] { return !clock()->isVerifing(); }));
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kDeviceTime);
    EXPECT_EQ(CServiceTime::date().seconds, deviceSeconds());
    // Still the one request from the first phase: the offline start added none.
    EXPECT_EQ(enterprise.requestCount(), 1u);

    // The query itself answers 10001 once, at once, with no time.
    auto manager = std::make_shared<CServiceToolMessageManager>();
    Answer<int32_t, int64_t, CGWService::ErrorPtr> answer;
    // The offline answer arrives before the call returns, which is why calls() is checked without
    // any wait.
    manager->getServerTime(std::nullopt, answer.block());
    EXPECT_EQ(answer.calls(), 1);
    EXPECT_EQ(answer.get<0>(), GatewayResultCode::kOffline);
    EXPECT_EQ(answer.get<1>(), 0);
    EXPECT_EQ(enterprise.requestCount(), 1u);
}

TEST_F(CServiceTimeTest, ThirtyStepsStartOneVerificationAndAStepDuringItStartsNone) {
    // The second reply is held and carries a time 5000 ms later, so the second verification can be
    // caught while running.
    enterprise.script(kGetServerTime, std::vector<GatewayReply>{
                                          GatewayReply::ok(timeReply(kServerMs)),
                                          GatewayReply::ok(timeReply(kServerMs + 5000)).held(),
                                      });
    CServiceTime::startService();
    waitVerified(1);
    // 290 seconds is 29 steps, one short of the verification interval.
    Clock::advance(290);
    EXPECT_EQ(enterprise.requestCount(), 1u);
    // The thirtieth step starts a verification, which stays open on the held reply.
    Clock::advance(10);
    ASSERT_TRUE(enterprise.waitForHeld(1));
    EXPECT_TRUE(clock()->isVerifing());

    // A step while the verification is open must not start another one (the count stays 2).
    Clock::advance(10);
    enterprise.release();
    waitVerified(2);
    EXPECT_EQ(enterprise.requestCount(), 2u);
    // The new reply replaces the count: 1700000005123 ms gives kServerSeconds + 5, with neither
    // the earlier steps nor the one taken during the verification added.
    EXPECT_EQ(CServiceTime::date().seconds, kServerSeconds + 5);
}

TEST_F(CServiceTimeTest, WithoutAClockTheDateIsTheDevicesDate) {
    EXPECT_FALSE(CServiceTime::isServiceStart());
    Clock::advance(0.5);
    // Without the service, no flooring happens: the full fractional device time comes back.
    EXPECT_EQ(CServiceTime::date().seconds, Clock::now());
    EXPECT_EQ(CServiceTime::currentTimeType(), CServiceTime::kDeviceTime);
}

TEST_F(CServiceTimeTest, TheDateReadsRaceFreeFromOtherThreads) {
    enterprise.script(kGetServerTime, GatewayReply::ok(timeReply(kServerMs)));
    CServiceTime::startService();
    DispatchGroup readers;
    std::atomic<int> early{0};
    // Four readers, 200 reads each, run while the first reply lands. Any read more than 1e8
    // seconds below the server time counts as early, and none is expected.
    for (int i = 0; i < 4; ++i) {
        readers.async(DispatchQueue::global(), [&early] {
            for (int n = 0; n < 200; ++n)
                if (CServiceTime::date().seconds < kServerSeconds - 1e8) ++early;
        });
    }
    waitVerified(1);
    // Steps taken while readers may still be running.
    Clock::advance(30);
    readers.wait();
    EXPECT_EQ(early.load(), 0);
}

}  // namespace
