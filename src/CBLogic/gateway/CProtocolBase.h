#pragma once
// The base of every gateway command: the request header that opens every request, the
// reply header that opens every reply, the reply's error code and message, and the one
// session GUID that every request of the process carries.
//
// Request header (21 bytes): int16 string encoding (2), int8 version (0), int16 command
// id, 16-byte session GUID; the command's fields follow.
// Reply header: int16 string encoding, int8 version, int16 command id, int32 error code
// (0 = success), string error message; the command's fields follow when bytes remain.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "CGUID.h"
#include "CProtocolStream.h"
#include "Value.h"

// The request and response of the HTTPS REST variant of a command.
class CProtocolHTTPSREST;

// A REST response body that cannot be read as a reply.
class RestReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CProtocolBase : public Object {
public:
    // initWithCommandid: a command id above 32767 is given (and travels) as its two low
    // bytes. The transport comes from CProtocolTransformType.
    explicit CProtocolBase(int16_t commandId);

    std::string className() const override { return "CProtocolBase"; }

    // Writes the request header. A command's write calls this first, then appends its
    // request fields.
    virtual void write(CProtocolStream& stream);
    // Reads the reply header into the fields, replacing the previous reply's; answers true
    // when bytes remain after it, that is, when a reply body follows. The reply's command
    // id, encoding and version are recorded, not checked. A short header throws RangeError.
    bool read(CProtocolStream& stream);
    // read:output: a command calls read(stream) and, only when it answers true, reads its
    // reply body into `output` (an object, array or other value the caller then owns).
    // The base reads nothing.
    virtual void readOutput(CProtocolStream& stream, Value& output);

    // The REST variant: a command that supports it fills the request (the base does
    // nothing), and turns the response into its reply object (readHTTPSREESTOutput; the base
    // reads nothing).
    virtual void writeHTTPSREEST(CProtocolHTTPSREST& rest);
    // Reads the response body, a JSON object: "error_code" (0 = success) becomes nErrorcode,
    // "error_msg" szErrormsg; answers "response_params" when the code is 0 and the message
    // empty, otherwise nil. A body that is not a JSON object, or has no integer
    // "error_code", throws RestReplyError and changes no field.
    Value readHTTPSREEST(CProtocolHTTPSREST& rest);
    virtual void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output);

    // The session GUID of every request header, all zero until a login reply sets it.
    // Copied whole under a lock: a request built while a login reply is read carries the
    // old or the new value, never a mixture.
    static void setProtocolSessionID(const _GUID& sessionId);
    static _GUID getProtocolSessionID();

    int16_t commandID() const { return m_nCommandID; }
    int32_t nErrorcode() const { return m_nErrorcode; }
    const std::optional<std::string>& szErrormsg() const { return m_szErrormsg; }
    uint32_t transformType() const { return m_transformType; }
    int16_t nStrencoding() const { return m_nStrencoding; }
    uint8_t btVersion() const { return m_btVersion; }

protected:
    int16_t m_nStrencoding = CBitConvert::kEncodingUTF8;
    uint8_t m_btVersion = 0;
    int16_t m_nCommandID = 0;
    int32_t m_nErrorcode = 0;
    std::optional<std::string> m_szErrormsg;
    uint32_t m_transformType = 0;
};
