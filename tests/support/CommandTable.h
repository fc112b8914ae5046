#pragma once
// Command tables over the loopback gateway peer: every gateway command is one row, and
// every row runs the same cases against real TCP.
//
// A row says what travels (the request fields after the 21-byte header, the reply body),
// how the client sends it (bound to the endpoint, or routed by command id), what the
// caller's out argument holds before the call, what it must hold once a reply value
// arrived, and what it must hold when none arrived. For each case the runner scripts the
// peer that stands for the row's endpoint, lets the test's executor make the call, and
// checks the result code, the out argument, the error object and the request the peer
// received.
//
//   commandtable::Row<CGWService> row{...};
//   commandtable::runRow(row, peers, setUp, [&](const auto& row, GatewayPeer& peer) {
//       return ...;  // one call of row.call on a service for `peer`, as an Outcome
//   });
//
// The table knows nothing of the client's classes: the service type is a parameter, and
// the row's call turns its sender's typed out argument into a Value for the checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "GatewayPeer.h"
#include "NSError.h"
#include "TestSupport.h"
#include "Value.h"

namespace commandtable {

// The reply the peer gives in one case of a row.
enum class ReplyCase {
    // Error code 0 and the row's reply body: result 1, the out argument filled.
    Success,
    // The row's error code and message followed by the reply body: result 20001, the out
    // argument filled all the same.
    ErrorWithBody,
    // The row's error code and message and nothing after the header: result 20001, the out
    // argument as the caller set it (or as the sender's rule for "none arrived" says).
    ErrorHeaderOnly,
    // A reply cut short: result 30002, the out argument as for ErrorHeaderOnly.
    Malformed,
};

inline constexpr ReplyCase kAllCases[] = {ReplyCase::Success, ReplyCase::ErrorWithBody,
                                          ReplyCase::ErrorHeaderOnly, ReplyCase::Malformed};

inline const char* caseName(ReplyCase replyCase) {
    switch (replyCase) {
        case ReplyCase::Success:
            return "success";
        case ReplyCase::ErrorWithBody:
            return "server error with a body";
        case ReplyCase::ErrorHeaderOnly:
            return "server error, header only";
        case ReplyCase::Malformed:
            return "malformed reply";
    }
    return "?";
}

// The result codes the cases give.
inline int32_t expectedResult(ReplyCase replyCase) {
    switch (replyCase) {
        case ReplyCase::Success:
            return 1;
        case ReplyCase::ErrorWithBody:
        case ReplyCase::ErrorHeaderOnly:
            return 20001;
        case ReplyCase::Malformed:
            return 30002;
    }
    return -1;
}

// How the client sends a command: on a service bound to the endpoint at creation, or on a
// service that picks the endpoint by command id.
enum class Transport { Bound, ByCommandId };
// The server a command reaches.
enum class Endpoint { Gateway, EnterpriseServer };

// What the peer and the client exchange for one command.
struct Exchange {
    int16_t commandId = 0;
    // The request fields after the header.
    Data requestBody;
    // The request header carries the all-zero session instead of the current one.
    bool emptyHeaderSession = false;
    // The body of the success reply (and of the error reply with a body).
    Data replyBody;
    // The server error of the error cases.
    int32_t errorCode = 31;
    std::string errorMessage = "refused by the server";
    // The payload of the malformed case. By default the success reply less its last byte,
    // or, when that would leave a valid header-only reply, a reply header cut inside its
    // error code.
    std::optional<Data> malformedPayload;
};

// The reply header (encoding 2, version 0, the command id, error code, message) and body.
inline Data replyPayload(int16_t commandId, int32_t errorCode, const std::string& message,
                         const Data& body) {
    return FrameWriter()
        .i16(2)
        .u8(0)
        .i16(commandId)
        .i32(errorCode)
        .string(message)
        .raw(body)
        .take();
}

inline GatewayReply replyFor(const Exchange& exchange, ReplyCase replyCase) {
    switch (replyCase) {
        case ReplyCase::Success:
            return GatewayReply::ok(exchange.replyBody);
        case ReplyCase::ErrorWithBody:
            return GatewayReply::rawPayload(replyPayload(
                exchange.commandId, exchange.errorCode, exchange.errorMessage, exchange.replyBody));
        case ReplyCase::ErrorHeaderOnly:
            return GatewayReply::error(exchange.errorCode, exchange.errorMessage);
        case ReplyCase::Malformed: {
            if (exchange.malformedPayload)
                return GatewayReply::rawPayload(*exchange.malformedPayload);
            Data payload = replyPayload(exchange.commandId, 0, "", exchange.replyBody);
            if (exchange.replyBody.size() > 1)
                payload.pop_back();
            else
                payload.resize(7);
            return GatewayReply::rawPayload(std::move(payload));
        }
    }
    return GatewayReply::never();
}

// The request the peer received last for the exchange's command, checked against it.
inline ::testing::AssertionResult receivedAsExpected(const GatewayPeer& peer,
                                                     const Exchange& exchange,
                                                     const PeerGuid& headerSession) {
    auto requests = peer.requestsFor(exchange.commandId);
    if (requests.empty())
        return ::testing::AssertionFailure() << "no request of command " << exchange.commandId;
    const GatewayRequest& request = requests.back();
    PeerGuid session = exchange.emptyHeaderSession ? PeerGuid{} : headerSession;
    if (request.encoding != 2 || request.version != 0)
        return ::testing::AssertionFailure()
               << "header encoding " << request.encoding << ", version " << int(request.version);
    if (request.session != session)
        return ::testing::AssertionFailure()
               << "header session " << toHex(request.session.data(), request.session.size())
               << ", expected " << toHex(session.data(), session.size());
    if (request.body != exchange.requestBody)
        return ::testing::AssertionFailure()
               << "request body " << toHex(request.body) << "\n           expected "
               << toHex(exchange.requestBody);
    return ::testing::AssertionSuccess();
}

// The typed out arguments of senders as Values, for the checks.
template <class T>
Value asValue(const std::shared_ptr<T>& object) {
    return Value(object);
}
template <class T>
Value asValue(const std::optional<std::vector<std::shared_ptr<T>>>& list) {
    if (!list) return Value();
    Array values;
    for (const auto& item : *list) values.emplace_back(item);
    return Value(std::move(values));
}
inline Value asValue(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}

// Wire values the client's code does not write for the peer: object envelopes and list
// markers.
inline Data envelope(const Data& body) {
    return FrameWriter().u8(1).i32(1).i32(static_cast<int32_t>(body.size())).raw(body).take();
}
inline Data missingObject() {
    return FrameWriter().u8(0).i32(0).take();
}
inline Data missingList() {
    return FrameWriter().i32(0).u8(0).take();
}
inline Data emptyList() {
    return FrameWriter().i32(0).u8(1).take();
}

// What one call gives back.
struct Outcome {
    int32_t result = -1;
    Value output;
    std::shared_ptr<NSError> error;
};

// One command of a table.
template <class Service>
struct Row {
    std::string name;
    Exchange exchange;
    Transport transport = Transport::Bound;
    Endpoint endpoint = Endpoint::Gateway;
    // Calls the command's sender on `service` with the caller's out argument set to what
    // `callerValue` stands for, and hands the out argument back as a Value.
    using Call =
        std::function<int32_t(Service& service, Value& output, std::shared_ptr<NSError>* error)>;
    Call call;
    // The out argument before the call, as a Value.
    Value callerValue;
    // The out argument when no reply value arrived (header only, malformed): the caller's
    // value unless the sender's rule says otherwise.
    std::optional<Value> valueWhenNone;
    // Checks the out argument once the reply value arrived (success, or an error reply
    // with a body).
    std::function<void(const Value& output, ReplyCase replyCase)> expectRead;
    // Further checks after each case (for example the header session after a login).
    std::function<void(ReplyCase replyCase)> expectAfter;
};

// A row's exchange and a row with their required parts; the optional ones are assigned
// afterwards.
inline Exchange exchange(int16_t commandId, Data requestBody, Data replyBody) {
    Exchange e;
    e.commandId = commandId;
    e.requestBody = std::move(requestBody);
    e.replyBody = std::move(replyBody);
    return e;
}
template <class Service>
Row<Service> row(std::string name, Exchange exchange, Transport transport, Endpoint endpoint,
                 typename Row<Service>::Call call, Value callerValue) {
    Row<Service> r;
    r.name = std::move(name);
    r.exchange = std::move(exchange);
    r.transport = transport;
    r.endpoint = endpoint;
    r.call = std::move(call);
    r.callerValue = std::move(callerValue);
    return r;
}

// The two peers of a table: the gateway and the enterprise server.
struct Peers {
    GatewayPeer& gateway;
    GatewayPeer& enterprise;
    GatewayPeer& at(Endpoint endpoint) const {
        return endpoint == Endpoint::Gateway ? gateway : enterprise;
    }
    GatewayPeer& other(Endpoint endpoint) const {
        return endpoint == Endpoint::Gateway ? enterprise : gateway;
    }
};

// Runs every case of a row. `beforeCase` restores the state a case starts from (the
// header session); `execute(row, peer)` makes one call of row.call on a service for the
// peer of the row's endpoint and answers its Outcome.
template <class Service, class Execute>
void runRow(const Row<Service>& row, const Peers& peers, const PeerGuid& headerSession,
            const std::function<void()>& beforeCase, Execute&& execute) {
    SCOPED_TRACE(row.name);
    for (ReplyCase replyCase : kAllCases) {
        SCOPED_TRACE(caseName(replyCase));
        beforeCase();
        GatewayPeer& peer = peers.at(row.endpoint);
        GatewayPeer& other = peers.other(row.endpoint);
        peer.clearScript();
        other.clearScript();
        peer.script(row.exchange.commandId, replyFor(row.exchange, replyCase));
        const size_t before = peer.requestsFor(row.exchange.commandId).size();
        const size_t otherBefore = other.requestCount();

        Outcome outcome = execute(row, peer);

        EXPECT_EQ(outcome.result, expectedResult(replyCase));
        EXPECT_EQ(peer.requestsFor(row.exchange.commandId).size(), before + 1)
            << "one request reaches the row's endpoint";
        EXPECT_EQ(other.requestCount(), otherBefore) << "nothing reaches the other server";
        EXPECT_TRUE(receivedAsExpected(peer, row.exchange, headerSession));

        switch (replyCase) {
            case ReplyCase::Success:
            case ReplyCase::ErrorWithBody:
                if (row.expectRead) row.expectRead(outcome.output, replyCase);
                break;
            case ReplyCase::ErrorHeaderOnly:
            case ReplyCase::Malformed:
                EXPECT_EQ(outcome.output, row.valueWhenNone.value_or(row.callerValue))
                    << "the out argument when no reply value arrived";
                break;
        }
        if (replyCase == ReplyCase::ErrorWithBody || replyCase == ReplyCase::ErrorHeaderOnly) {
            EXPECT_TRUE(outcome.error) << "a server error hands over an error object";
            if (outcome.error) {
                EXPECT_EQ(outcome.error->domain(), row.exchange.errorMessage);
                EXPECT_EQ(outcome.error->code(), row.exchange.errorCode);
            }
        } else {
            EXPECT_FALSE(outcome.error);
        }
        if (row.expectAfter) row.expectAfter(replyCase);
    }
}

}  // namespace commandtable
