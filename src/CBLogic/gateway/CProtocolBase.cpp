/*
 * Implements the header codec shared by every command, the JSON reply check of the REST variant,
 * and the session GUID that all requests carry. A command's write calls write here before its own
 * fields, and its readOutput calls read first. The session GUID is a function-local static guarded
 * by its own mutex, so the setter and getter copy it whole.
 */
#include "CProtocolBase.h"

#include <mutex>

#include "CProtocolHTTPSREST.h"
#include "CProtocolTransformType.h"
#include "Json.h"

namespace {

std::mutex& sessionLock() {
    static std::mutex lock;
    return lock;
}

_GUID& sessionID() {
    static _GUID id;
    return id;
}

}  // namespace

CProtocolBase::CProtocolBase(int16_t commandId)
    : m_nCommandID(commandId),
      m_transformType(CProtocolTransformType::getTransformType(commandId)) {}

// Together these are 2 + 1 + 2 + 16 = 21 bytes, the request header size given in the class
// comment.
void CProtocolBase::write(CProtocolStream& stream) {
    stream.writeShort(m_nStrencoding);
    stream.writeChar(static_cast<int8_t>(m_btVersion));
    stream.writeShort(m_nCommandID);
    stream.writeGUID(getProtocolSessionID());
}

bool CProtocolBase::read(CProtocolStream& stream) {
    // Read whole before anything is recorded: a short header changes no field and leaves
    // the stream where it was.
    const uint32_t start = stream.position();
    int16_t encoding;
    uint8_t version;
    int16_t commandId;
    int32_t errorCode;
    std::optional<std::string> message;
    try {
        encoding = stream.readShort();
        version = static_cast<uint8_t>(stream.readChar());
        commandId = stream.readShort();
        errorCode = stream.readInt();
        message = stream.readString();
    } catch (const RangeError&) {
        stream.setPosition(start);
        throw;
    }
    m_nStrencoding = encoding;
    m_btVersion = version;
    m_nCommandID = commandId;
    m_nErrorcode = errorCode;
    m_szErrormsg = std::move(message);
    // True when at least one byte follows the error message; a header that ends exactly at the
    // stream's length means there is no body.
    return stream.position() < stream.length();
}

void CProtocolBase::readOutput(CProtocolStream& /*stream*/, Value& /*output*/) {}

void CProtocolBase::writeHTTPSREEST(CProtocolHTTPSREST& /*rest*/) {}

Value CProtocolBase::readHTTPSREEST(CProtocolHTTPSREST& rest) {
    auto parsed = parseJSON(rest.body());
    const Dictionary* reply = parsed ? parsed->dictionary() : nullptr;
    if (!reply) throw RestReplyError("the REST reply is not a JSON object");
    // Nothing is assigned until the body parses as an object and has a numeric code, so a throw
    // leaves the previous reply's fields in place.
    const Value* code = reply->find("error_code");
    if (!code || !(code->isInt() || code->isDouble()))
        throw RestReplyError("the REST reply has no error code");
    const Value* message = reply->find("error_msg");
    m_nErrorcode = static_cast<int32_t>(code->integerValue());
    m_szErrormsg =
        message && message->isString() ? std::optional(*message->string()) : std::nullopt;
    // Example: code 0 with no message or an empty one answers response_params, while code 0 with
    // message "x" answers an empty Value.
    if (m_nErrorcode != 0 || (m_szErrormsg && !m_szErrormsg->empty())) return Value();
    const Value* params = reply->find("response_params");
    return params ? *params : Value();
}

void CProtocolBase::readHTTPSREESTOutput(CProtocolHTTPSREST& /*rest*/, Value& /*output*/) {}

void CProtocolBase::setProtocolSessionID(const _GUID& sessionId) {
    std::lock_guard<std::mutex> guard(sessionLock());
    sessionID() = sessionId;
}

_GUID CProtocolBase::getProtocolSessionID() {
    std::lock_guard<std::mutex> guard(sessionLock());
    return sessionID();
}
