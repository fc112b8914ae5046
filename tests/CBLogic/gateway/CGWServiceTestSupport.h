#pragma once
// What the gateway service tests share: small request classes, a call made on a worker
// thread while the main loop runs, fixed endpoints, and the fixture of a gateway and an
// enterprise-server peer on 127.0.0.1.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "CGWService.h"
#include "CProtocolBase.h"
#include "CProtocolStream.h"
#include "CRequestAddress.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "Dispatch.h"
#include "GatewayPeer.h"
#include "RunLoop.h"

namespace gwtest {

constexpr int16_t kServerTime = 13969;
constexpr int16_t kLogout = 11836;

// The server-time command: no request fields; the reply body is an int64.
class ServerTimeRequest : public CProtocolBase {
public:
    ServerTimeRequest() : CProtocolBase(kServerTime) {}
    void readOutput(CProtocolStream& stream, Value& output) override {
        if (read(stream)) output = Value(stream.readLongLong());
    }
};

// Any command: one text field out, one text in the reply body.
class TextRequest : public CProtocolBase {
public:
    explicit TextRequest(int16_t commandId, std::string text = "hello")
        : CProtocolBase(commandId), m_text(std::move(text)) {}
    void write(CProtocolStream& stream) override {
        CProtocolBase::write(stream);
        stream.writeString(m_text);
    }
    void readOutput(CProtocolStream& stream, Value& output) override {
        if (read(stream)) output = Value(stream.readString().value_or(""));
    }

private:
    std::string m_text;
};

// The outcome of a call made through callOnWorker.
struct CallResult {
    int32_t result = -1;
    Value output;
    std::shared_ptr<NSError> error;
};

// A call running on a worker of the global queue (transports block their caller and never
// run on the main thread). Its outcome is posted to the main queue.
class WorkerCall {
public:
    template <class Call>
    explicit WorkerCall(Call call) : m_state(std::make_shared<State>()) {
        DispatchQueue::global()->async([state = m_state, call]() mutable {
            CallResult outcome;
            outcome.output = Value("untouched");
            outcome.result = call(&outcome.output, &outcome.error);
            DispatchQueue::main()->async([state, outcome = std::move(outcome)]() mutable {
                state->outcome = std::move(outcome);
                state->done.store(true);
            });
        });
    }

    bool done() const { return m_state->done.load(); }
    const CallResult& outcome() const { return m_state->outcome; }

    // Runs the main loop until the call, which the peer answers, has answered. Virtual time
    // stands still meanwhile: the peer answers in real time, and between two steps of an
    // exchange nothing may look settled enough for the clock to jump to a time-out.
    CallResult wait() {
        ExternalWork peerAnswers;
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return done(); }, 600));
        return outcome();
    }
    // Moves virtual time on a second at a time until the call has answered (time-outs);
    // answers the virtual seconds it took.
    double advanceUntilDone(double limit = 3600) {
        const double start = Clock::monotonic();
        while (!done() && Clock::monotonic() - start < limit) {
            Clock::advance(1);
            RunLoop::main().runPending();
        }
        EXPECT_TRUE(done());
        return Clock::monotonic() - start;
    }

private:
    struct State {
        std::atomic<bool> done{false};
        CallResult outcome;
    };
    std::shared_ptr<State> m_state;
};

// Runs `call` on a worker and the main loop until the peer has answered it.
template <class Call>
CallResult callOnWorker(Call call) {
    return WorkerCall(std::move(call)).wait();
}

// Endpoints given by the test.
class FixedEndpoints : public CGWEndpointProvider {
public:
    std::shared_ptr<CRequestAddress> gateway;
    std::shared_ptr<CRequestAddress> enterprise;
    std::shared_ptr<CRequestAddress> rest;

    std::shared_ptr<CRequestAddress> gatewayAddress() override { return gateway; }
    std::shared_ptr<CRequestAddress> enterpriseServerAddress() override { return enterprise; }
    std::shared_ptr<CRequestAddress> restAddress() override { return rest; }
};

// The fixture of the tests over the loopback peers: the manual clock, a gateway peer and an
// enterprise-server peer on 127.0.0.1, the channel pool running and the endpoint slot
// pointing at the two peers. Afterwards no endpoint, session-expiry slot or header session
// is left for the next test.
class LoopbackGatewayTest : public ::testing::Test {
protected:
    LoopbackGatewayTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        endpoints->gateway = CRequestAddress::initWithIP(gateway.host(), gateway.port());
        endpoints->enterprise = CRequestAddress::initWithIP(enterprise.host(), enterprise.port());
        CGWService::setEndpointProvider(endpoints);
        CGWService::setSessionOutHandler(nullptr);
    }
    ~LoopbackGatewayTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CGWService::setEndpointProvider(nullptr);
        CGWService::setSessionOutHandler(nullptr);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
    }

    ManualClockScope clock;
    GatewayPeer gateway;
    GatewayPeer enterprise;
    std::shared_ptr<FixedEndpoints> endpoints = std::make_shared<FixedEndpoints>();
};

}  // namespace gwtest
