#pragma once
// Shared pieces of the gateway service tests: small request classes, a call made on a worker
// thread while the main loop runs, and fixed endpoints.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "CGWService.h"
#include "CProtocolBase.h"
#include "CProtocolStream.h"
#include "CRequestAddress.h"
#include "Clock.h"
#include "Dispatch.h"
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

// Runs `call` on a worker of the global queue (transports block their caller and never run
// on the main thread) and runs the main loop until it has answered. While a peer is
// expected to answer, the caller holds an ExternalWork so that virtual time stands still;
// without one the main loop moves virtual time to the next deadline once everything waits.
template <class Call>
CallResult callOnWorker(Call call, double timeoutSeconds = 600) {
    struct State {
        std::atomic<bool> done{false};
        CallResult outcome;
    };
    auto state = std::make_shared<State>();
    DispatchQueue::global()->async([state, call]() mutable {
        CallResult outcome;
        outcome.output = Value("untouched");
        outcome.result = call(&outcome.output, &outcome.error);
        // Posted to the main queue, so that the waiting main loop wakes.
        DispatchQueue::main()->async([state, outcome = std::move(outcome)]() mutable {
            state->outcome = std::move(outcome);
            state->done.store(true);
        });
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return state->done.load(); }, timeoutSeconds));
    return state->outcome;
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

}  // namespace gwtest
