// The session-expiry hook on its own, and a gateway call from a caller through the context's
// endpoints to the loopback gateway peer and back as a result code.

#include "CSessionOut.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "../gateway/CGWServiceTestSupport.h"
#include "CContext.h"
#include "CGWService.h"
#include "CRequestChannelPoolShell.h"
#include "GatewayPeer.h"
#include "PropertyList.h"
#include "TestSupport.h"

using namespace gwtest;

namespace {

// Counts every delivery, and separately those that ran on the main thread. Its responds() gives
// one fixed answer for every method.
class Receiver : public CSessionOutDelegate {
public:
    explicit Receiver(bool implements = true) : m_implements(implements) {}
    // A false here stands for a receiver that lacks sessionOut.
    bool responds(Method) const override { return m_implements; }
    void sessionOut() override {
        if (isMainThread()) ++onMain;
        ++told;
    }
    // Atomic because deliveries and the test's checks may run on different threads.
    std::atomic<int> told{0};
    std::atomic<int> onMain{0};

private:
    bool m_implements;
};

class CSessionOutTest : public ::testing::Test {
protected:
    // The registration is static, so each test starts with it cleared.
    CSessionOutTest() { CSessionOut::sessionOutDelegate(std::weak_ptr<CSessionOutDelegate>()); }
    ~CSessionOutTest() override {
        CSessionOut::sessionOutDelegate(std::weak_ptr<CSessionOutDelegate>());
        // Deliveries still queued reach their receivers, which the test keeps alive.
        RunLoop::main().runPending();
    }
    // Holds a manual clock for the length of each test.
    ManualClockScope clock;
};

TEST_F(CSessionOutTest, WithoutAReceiverNothingTakesTheEvent) {
    EXPECT_EQ(CSessionOut::sessionOutDelegate(), nullptr);
    EXPECT_FALSE(CSessionOutInternal::responseSessionOut());
}

TEST_F(CSessionOutTest, AReceiverHearsOneEventOnTheMainQueue) {
    auto receiver = std::make_shared<Receiver>();
    CSessionOut::sessionOutDelegate(receiver);
    EXPECT_EQ(CSessionOut::sessionOutDelegate(), receiver);
    // True means the event was taken, and taking it clears the registration in the same step.
    EXPECT_TRUE(CSessionOutInternal::responseSessionOut());
    // Cleared at once: a second event is not taken.
    EXPECT_EQ(CSessionOut::sessionOutDelegate(), nullptr);
    EXPECT_FALSE(CSessionOutInternal::responseSessionOut());
    // Delivery is posted to the main queue, so nothing is seen until that queue runs.
    EXPECT_EQ(receiver->told.load(), 0);  // not before the main queue runs
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return receiver->told.load() > 0; }));
    // A further second of the main loop shows no second delivery follows.
    RunLoop::main().runFor(1);
    EXPECT_EQ(receiver->told.load(), 1);
    EXPECT_EQ(receiver->onMain.load(), 1);
}

TEST_F(CSessionOutTest, AReceiverWithoutSessionOutDoesNotTakeIt) {
    auto receiver = std::make_shared<Receiver>(false);
    CSessionOut::sessionOutDelegate(receiver);
    // Refused, and unlike a taken event the registration stays in place.
    EXPECT_FALSE(CSessionOutInternal::responseSessionOut());
    EXPECT_EQ(CSessionOut::sessionOutDelegate(), receiver);
}

TEST_F(CSessionOutTest, AReceiverThatIsGoneDoesNotTakeIt) {
    {
        // Only a weak reference is registered, so the receiver is gone once this scope ends.
        auto receiver = std::make_shared<Receiver>();
        CSessionOut::sessionOutDelegate(receiver);
    }
    EXPECT_FALSE(CSessionOutInternal::responseSessionOut());
}

TEST_F(CSessionOutTest, EventsFromManyThreadsAreTakenOnce) {
    auto receiver = std::make_shared<Receiver>();
    CSessionOut::sessionOutDelegate(receiver);
    std::atomic<int> taken{0};
    DispatchGroup group;
    // Sixteen concurrent callers race for one registration: exactly one may take it and exactly
    // one delivery follows.
    for (int i = 0; i < 16; ++i)
        group.async(DispatchQueue::global(), [&taken] {
            if (CSessionOutInternal::responseSessionOut()) ++taken;
        });
    group.wait();
    RunLoop::main().runFor(1);
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(receiver->told.load(), 1);
}

// --- A call through the context's endpoints ---------------------------------------------------

class ContextGatewayTest : public CSessionOutTest {
protected:
    // The order matters: the request run loop is up before any call, and the documents copy of the
    // config holds the two peers' addresses before the context is made and loaded from it.
    ContextGatewayTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        // The shell's start-up: a documents copy, the context, the update, the load.
        Dictionary cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        cfg.set("vip", gateway.host());
        cfg.set("vport", gateway.port());
        cfg.set("eip", enterprise.host());
        cfg.set("eport", enterprise.port());
        EXPECT_TRUE(PropertyList::writeDictionary(cfg, CContext::documentSysCfgPath(), true));
        CContext::initContext();
        CContext::updateSyscfgplistComplete({});
        CContext::loadSyscfgplist(CContext::documentSysCfgPath());
    }
    // Teardown runs in reverse order and removes the written copy, so the next fixture writes its
    // own.
    ~ContextGatewayTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
        std::filesystem::remove(CContext::documentSysCfgPath());
    }

    template <class Request>
    CallResult send(std::shared_ptr<Request> request) {
        // A new service for each call, built when the call is made, so it reflects the context's
        // endpoints at that time (see the moved enterprise server below).
        auto service = CGWService::init();
        // The call runs on a worker, and its result code, output and error come back together.
        return callOnWorker([service, request](Value* out, std::shared_ptr<NSError>* error) {
            return service->sendProtocol(*request, out, error);
        });
    }

    GatewayPeer gateway;
    GatewayPeer enterprise;
};

TEST_F(ContextGatewayTest, CommandsReachTheServersOfTheContext) {
    // The server-time command is scripted on the enterprise peer, while logout goes to the gateway
    // peer: each command goes to its own server of the context.
    enterprise.script(kServerTime, GatewayReply::ok(FrameWriter().i64(1704038400000).take()));
    CallResult time = send(std::make_shared<ServerTimeRequest>());
    EXPECT_EQ(time.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(time.output, Value(int64_t{1704038400000}));

    CallResult logout = send(std::make_shared<TextRequest>(kLogout));
    EXPECT_EQ(logout.result, GatewayResultCode::kSuccess);
    EXPECT_EQ(gateway.requestsFor(kLogout).size(), 1u);
    EXPECT_EQ(enterprise.requestsFor(kServerTime).size(), 1u);

    // Load balancing moves the enterprise server: the next call follows the context.
    GatewayPeer moved;
    // Only the enterprise address and port change; the gateway's stay as they were.
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szEip = moved.host();
        f.m_nEport = moved.port();
    });
    EXPECT_EQ(send(std::make_shared<ServerTimeRequest>()).result, GatewayResultCode::kSuccess);
    EXPECT_EQ(moved.requestsFor(kServerTime).size(), 1u);
}

TEST_F(ContextGatewayTest, WithoutAContextNothingIsSent) {
    // With no context there is no endpoint, so the call ends as not completed without opening a
    // connection.
    CContext::releaseContext();
    EXPECT_EQ(send(std::make_shared<ServerTimeRequest>()).result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(enterprise.connectionCount(), 0u);
}

TEST_F(ContextGatewayTest, AnExpiredSessionReachesTheReceiverOnce) {
    // The command's reply carries the session-expired result code.
    gateway.script(
        13940, GatewayReply::error(GatewayResultCode::kSessionExpiredErrorCode, "session expired"));
    // Without a receiver the caller sees the server's error.
    CallResult unheard = send(std::make_shared<TextRequest>(13940));
    EXPECT_EQ(unheard.result, GatewayResultCode::kServerError);
    ASSERT_NE(unheard.error, nullptr);
    // Unheard, the error keeps the peer's message as its domain.
    EXPECT_EQ(unheard.error->domain(), "session expired");
    EXPECT_EQ(unheard.error->code(), -25013);

    auto receiver = std::make_shared<Receiver>();
    CSessionOut::sessionOutDelegate(receiver);
    CallResult taken = send(std::make_shared<TextRequest>(13940));
    // Once the receiver takes the expiry, the caller gets not-completed and no error.
    EXPECT_EQ(taken.result, GatewayResultCode::kNotCompleted);
    EXPECT_EQ(taken.error, nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return receiver->told.load() > 0; }));

    // One event per registration: the next expiry is the caller's again.
    CallResult next = send(std::make_shared<TextRequest>(13940));
    EXPECT_EQ(next.result, GatewayResultCode::kServerError);
    RunLoop::main().runFor(1);
    // Still one delivery, and it ran on the main thread.
    EXPECT_EQ(receiver->told.load(), 1);
    EXPECT_EQ(receiver->onMain.load(), 1);
}

}  // namespace
