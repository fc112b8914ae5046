#pragma once
// The fixture of the command tables: the loopback gateway and enterprise-server peers of
// the gateway service tests, and an executor that runs one row's sender on a worker thread.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CGUID.h"
#include "CGWService.h"
#include "CGWServiceTestSupport.h"
#include "CProtocolBase.h"
#include "CRequestAddress.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "CommandTable.h"
#include "GatewayPeer.h"
#include "SequenceGuid.h"

namespace commandtabletest {

using Row = commandtable::Row<CGWService>;
using Call = Row::Call;
using commandtable::Endpoint;
using commandtable::exchange;
using commandtable::ReplyCase;
using commandtable::Transport;

inline Row row(std::string name, commandtable::Exchange exchange, Transport transport,
               Endpoint endpoint, Call call, Value callerValue) {
    return commandtable::row<CGWService>(std::move(name), std::move(exchange), transport, endpoint,
                                         std::move(call), std::move(callerValue));
}

// The GUID of the bytes first, first + 1, ... as the peer sees it (guidFrom gives it as the
// client holds it).
inline PeerGuid peerGuid(uint8_t first) {
    return sequenceBytes(first);
}

// The parts one after the other.
inline Data cat(std::initializer_list<Data> parts) {
    Data bytes;
    for (const Data& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// A sender with a list out argument, called with `stale` in it.
template <class T, class Send>
Call listCall(std::optional<ObjectArray<T>> stale, Send send) {
    return [stale, send](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
        std::optional<ObjectArray<T>> list = stale;
        int32_t result = send(service, &list, error);
        output = commandtable::asValue(list);
        return result;
    };
}

// A sender with an object out argument, called with `stale` in it.
template <class T, class Send>
Call objectCall(std::shared_ptr<T> stale, Send send) {
    return [stale, send](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
        std::shared_ptr<T> object = stale;
        int32_t result = send(service, &object, error);
        output = commandtable::asValue(object);
        return result;
    };
}

// A sender with an integer out argument, called with `callerValue` in it.
template <class Send>
Call integerCall(int32_t callerValue, Send send) {
    return [callerValue, send](CGWService& service, Value& output, CGWService::ErrorPtr* error) {
        int32_t number = callerValue;
        int32_t result = send(service, &number, error);
        output = Value(number);
        return result;
    };
}

// A list the caller holds before the call: one object of its own.
template <class T>
std::optional<ObjectArray<T>> staleList() {
    return ObjectArray<T>{std::make_shared<T>()};
}

// The number the caller holds before an integer call.
inline constexpr int32_t kCallerNumber = 77;

// The header session of every case: 10 11 ... 1F.
inline constexpr uint8_t kHeaderSessionFirst = 0x10;

class CommandTableTest : public gwtest::LoopbackGatewayTest {
protected:
    // Every case starts with the same header session.
    static void resetSession() {
        CProtocolBase::setProtocolSessionID(guidFrom(kHeaderSessionFirst));
    }

    // Runs every case of the row against the peers.
    void run(const Row& row) {
        commandtable::runRow(row, {gateway, enterprise}, peerGuid(kHeaderSessionFirst),
                             &resetSession,
                             [](const Row& r, GatewayPeer& peer) { return execute(r, peer); });
    }

    // One call of the row's sender: on a service bound to the peer, or on a service that
    // routes by command id. The peer answers while virtual time stands still.
    static commandtable::Outcome execute(const Row& row, GatewayPeer& peer) {
        ExternalWork answering;
        auto service = row.transport == Transport::Bound
                           ? CGWService::initWithSocketChannel(peer.host(), peer.port())
                           : CGWService::init();
        auto call = row.call;
        gwtest::CallResult result =
            gwtest::callOnWorker([service, call](Value* output, CGWService::ErrorPtr* error) {
                return call(*service, *output, error);
            });
        return {result.result, result.output, result.error};
    }
};

}  // namespace commandtabletest
