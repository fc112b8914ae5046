#pragma once
// The fixture of the command tables: a gateway peer and an enterprise-server peer on
// 127.0.0.1, the channel pool running, the endpoint slot pointing at the two peers, the
// manual clock, and an executor that runs one row's sender on a worker thread.

#include <gtest/gtest.h>

#include <memory>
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

// The header session of every case: 10 11 ... 1F.
inline constexpr uint8_t kHeaderSessionFirst = 0x10;

class CommandTableTest : public ::testing::Test {
protected:
    CommandTableTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        endpoints->gateway = CRequestAddress::initWithIP(gateway.host(), gateway.port());
        endpoints->enterprise = CRequestAddress::initWithIP(enterprise.host(), enterprise.port());
        CGWService::setEndpointProvider(endpoints);
        CGWService::setSessionOutHandler(nullptr);
    }
    ~CommandTableTest() override {
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CGWService::setEndpointProvider(nullptr);
        CProtocolBase::setProtocolSessionID(CGUID::emptyGUID());
    }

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

    ManualClockScope clock;
    GatewayPeer gateway;
    GatewayPeer enterprise;
    std::shared_ptr<gwtest::FixedEndpoints> endpoints = std::make_shared<gwtest::FixedEndpoints>();
};

}  // namespace commandtabletest
