#pragma once
// The command tables of the message, contact, information, file, file-server and
// certificate commands: the wire rows of MessageFileCommandRows.h sent through their
// senders to the loopback peers over real TCP, on the manual clock.
//
// Besides the gateway and the enterprise server of the shared fixture there is a file
// server peer, which the upload commands reach over a long connection that the executor
// opens before the call and closes after it, as the file uploader does. For those rows the
// file server takes the table's gateway slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommandTableTestSupport.h"
#include "MessageFileCommandRows.h"

namespace cmdtable {

using cmdrows::kEnterprise;
using cmdrows::kSession;
using cmdrows::kUser;
using commandtable::asValue;
using commandtable::Endpoint;
using commandtable::ReplyCase;
using commandtable::Transport;
using commandtabletest::Call;
using commandtabletest::integerCall;
using commandtabletest::kCallerNumber;
using commandtabletest::listCall;
using commandtabletest::objectCall;
using commandtabletest::Row;
using commandtabletest::staleList;
using ErrorPtr = CGWService::ErrorPtr;

// The upload commands, sent on the long connection to the file server.
inline bool usesLongConnection(int16_t commandId) {
    static const std::set<int16_t> ids = {13959, 13960, 14079, 14080};
    return ids.count(commandId) > 0;
}

inline PeerGuid peerGuidOf(const _GUID& guid) {
    PeerGuid bytes;
    guidToBytes(guid, bytes.data());
    return bytes;
}

// A table row from a wire row: how the sender is reached, its call and its out-argument
// rule (the caller's value, and what the out argument holds when no reply value arrived
// when that is not the caller's value).
inline Row tableRow(const cmdrows::CommandRow& wire, Transport transport, Endpoint endpoint,
                    Call call, Value callerValue, std::optional<Value> valueWhenNone = {}) {
    Row r = commandtabletest::row(
        wire.name,
        commandtable::exchange(wire.commandId, hexBytes(wire.requestBodyHex), wire.replyBody),
        transport, endpoint, std::move(call), std::move(callerValue));
    r.valueWhenNone = std::move(valueWhenNone);
    auto check = wire.checkOutput;
    r.expectRead = [check](const Value& output, ReplyCase) { check(output); };
    return r;
}

// The wire row of a command.
inline const cmdrows::CommandRow& wireRow(const std::vector<cmdrows::CommandRow>& rows,
                                          int16_t commandId) {
    auto it = std::find_if(rows.begin(), rows.end(),
                           [&](const auto& r) { return r.commandId == commandId; });
    if (it == rows.end()) throw std::out_of_range("no wire row for this command");
    return *it;
}

class MessageFileTableTest : public commandtabletest::CommandTableTest {
protected:
    static void resetSession() { CProtocolBase::setProtocolSessionID(cmdrows::kHeaderSession); }

    // Runs every case of the row: against the file server over a long connection for the
    // upload commands, otherwise as the shared fixture does.
    void run(const Row& row) {
        const bool longConnection = usesLongConnection(row.exchange.commandId);
        commandtable::Peers peers = longConnection ? commandtable::Peers{fileServer, enterprise}
                                                   : commandtable::Peers{gateway, enterprise};
        commandtable::runRow(row, peers, peerGuidOf(cmdrows::kHeaderSession), &resetSession,
                             [longConnection](const Row& r, GatewayPeer& peer) {
                                 return longConnection ? executeOnLongConnection(r, peer)
                                                       : execute(r, peer);
                             });
    }

    // Opens the long connection to the peer, makes the call on it and closes it.
    static commandtable::Outcome executeOnLongConnection(const Row& row, GatewayPeer& peer) {
        ExternalWork answering;
        auto service = CGWService::init();
        auto call = row.call;
        const std::string host = peer.host();
        const int port = peer.port();
        gwtest::CallResult result = gwtest::callOnWorker(
            [service, call, host, port](Value* output, CGWService::ErrorPtr* error) {
                if (!service->createLongConnectSocketChannel(host, port)) return -1;
                int32_t code = call(*service, *output, error);
                service->closeLongConnectSocketChannel();
                return code;
            });
        return {result.result, result.output, result.error};
    }

    // Runs `call` on a worker while the peers may answer, as the executors do.
    template <class Call>
    static gwtest::CallResult onWorker(Call call) {
        ExternalWork answering;
        return gwtest::callOnWorker(std::move(call));
    }

    cmdrows::HeaderSessionScope headerSession;
    GatewayPeer fileServer;
};

}  // namespace cmdtable
