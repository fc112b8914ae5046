#pragma once
// Helpers of the command wire tests: the golden request header, reply frames, what a
// request writes, reading a reply through a request, and the refusal of cut replies.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "CGUID.h"
#include "CProtocolBase.h"
#include "CProtocolStream.h"
#include "TestSupport.h"
#include "Value.h"
#include "WireObjectTesting.h"

namespace wiretest {

// The request header: encoding 2, version 0, the command id, the header session.
inline HexBody requestHeader(int16_t commandId, const _GUID& session) {
    HexBody header;
    header.raw("02 00 00").i8(commandId & 0xFF).i8((commandId >> 8) & 0xFF).guid(session);
    return header;
}

// A reply frame's payload: the reply header (encoding 2, the version byte, the command id,
// the error code and message), then the body.
inline Data replyBytes(int16_t commandId, int32_t errorCode, std::string_view message,
                       const Data& body = {}, uint8_t version = 0) {
    HexBody reply;
    reply.raw("02 00")
        .i8(version)
        .i8(commandId & 0xFF)
        .i8((commandId >> 8) & 0xFF)
        .i32(errorCode)
        .str(message);
    Data bytes = reply.bytes();
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}
inline Data replyBytes(int16_t commandId, int32_t errorCode, std::string_view message,
                       const HexBody& body, uint8_t version = 0) {
    return replyBytes(commandId, errorCode, message, body.bytes(), version);
}

// What `request` writes, as hex.
inline std::string writtenHex(CProtocolBase& request) {
    return hexOf([&](CProtocolStream& s) { request.write(s); });
}

// Reads reply bytes through the request into `output` (as the caller left it).
inline void readReply(CProtocolBase& request, const Data& reply, Value& output) {
    CProtocolStream stream(reply);
    request.readOutput(stream, output);
}

// Reads `reply` through `request` into an output that starts as `initial`.
inline Value readInto(CProtocolBase& request, const Data& reply, Value initial) {
    readReply(request, reply, initial);
    return initial;
}

// Every cut of a successful reply after its header is refused with RangeError, leaves the
// output as the caller set it and leaves the header session alone. `makeRequest` gives a
// fresh request for each cut.
template <typename MakeRequest>
void expectReplyCutsRefused(MakeRequest makeRequest, const Data& body, const Value& callerValue,
                            const _GUID& headerSession) {
    auto probe = makeRequest();
    const Data whole = replyBytes(probe->commandID(), 0, "", body);
    const size_t headerLength = whole.size() - body.size();
    for (size_t cut = headerLength + 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Some requests change the header session when made; the reply is read under it.
        auto request = makeRequest();
        CProtocolBase::setProtocolSessionID(headerSession);
        Value output = callerValue;
        EXPECT_THROW(readReply(*request, Data(whole.begin(), whole.begin() + long(cut)), output),
                     RangeError);
        EXPECT_EQ(output, callerValue);
        EXPECT_EQ(CProtocolBase::getProtocolSessionID(), headerSession);
    }
}

}  // namespace wiretest
