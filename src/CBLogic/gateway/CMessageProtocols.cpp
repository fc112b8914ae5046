/*
 * Encodes the requests of four message commands and decodes their replies. Each write first lets
 * CProtocolBase::write put the request header, then appends the command's fields in the order its
 * class comment gives. Each readOutput calls read for the reply header and decodes a body only
 * when read answers true. Three commands decode an ObjectArray of message instances or data rows,
 * and the acknowledgement decodes one flag.
 */
#include "CMessageProtocols.h"

#include <utility>

#include "ProtocolReply.h"

namespace {

// Writes an optional int32 list with writeInt as the element writer. It serves both the
// acknowledgement's statuses and the notify command's receivers, so both write the missing and
// empty list markers the same way.
void writeInt32List(CProtocolStream& stream, const std::optional<std::vector<int32_t>>& values) {
    stream.toNSArrayObjArrays(values, stream, &CProtocolStream::writeInt);
}

}  // namespace

// --- CMessageManagerProtocol

CMessageManagerProtocol::CMessageManagerProtocol(int32_t usernumber)
    : CProtocolBase(kCommandID), m_nUsernumber(usernumber) {}

void CMessageManagerProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // The base header already carries the session GUID; this first command field repeats it, as
    // the request layout in the class comment lists.
    stream.writeGUID(getProtocolSessionID());
    stream.writeInt(m_nUsernumber);
}

void CMessageManagerProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CMessageInstanceObj>(stream, output);
}

// --- CReplyMessageInstance

CReplyMessageInstance::CReplyMessageInstance(
    const _GUID& sessionid, int32_t usernumber,
    std::optional<std::vector<std::shared_ptr<CGUID>>> messageid,
    std::optional<std::vector<int32_t>> status)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_arGuid(std::move(messageid)),
      m_arStatus(std::move(status)) {}

void CReplyMessageInstance::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // This field is the session GUID the command was built with, not the process-wide one that the
    // base header just wrote.
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
    // Each id goes through writeGUIDByCGUID, which per the class comment writes a null id as 16
    // zero bytes, so every element keeps its 16-byte slot.
    stream.toNSArrayObjArrays(
        m_arGuid, stream,
        [](CProtocolStream& s, const std::shared_ptr<CGUID>& id) { s.writeGUIDByCGUID(id); });
    writeInt32List(stream, m_arStatus);
}

void CReplyMessageInstance::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readFlag(stream, output);
}

// --- CSubmitCircleMessageProtocol

CSubmitCircleMessageProtocol::CSubmitCircleMessageProtocol(
    std::shared_ptr<CMessageInstanceObj> messageinstanceobj,
    std::optional<ObjectArray<CDataObj>> dataobj)
    : CProtocolBase(kCommandID),
      _messageinstanceobj(std::move(messageinstanceobj)),
      _arDataobj(std::move(dataobj)) {}

void CSubmitCircleMessageProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(getProtocolSessionID());
    CMessageInstanceObj::writeObj(stream, _messageinstanceobj);
    CDataObj::writeObjs(stream, _arDataobj);
}

void CSubmitCircleMessageProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CDataObj>(stream, output);
}

// --- CNotifyMessageProtocol

CNotifyMessageProtocol::CNotifyMessageProtocol(
    std::optional<std::vector<int32_t>> receiver,
    std::shared_ptr<CMessageInstanceObj> messageinstanceobj,
    std::optional<ObjectArray<CDataObj>> dataobj)
    : CProtocolBase(kCommandID),
      _arReceiver(std::move(receiver)),
      _messageinstanceobj(std::move(messageinstanceobj)),
      _arDataobj(std::move(dataobj)) {}

void CNotifyMessageProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(getProtocolSessionID());
    // The receivers' list sits between the session GUID and the message envelope, as the class
    // comment's request layout gives.
    writeInt32List(stream, _arReceiver);
    CMessageInstanceObj::writeObj(stream, _messageinstanceobj);
    CDataObj::writeObjs(stream, _arDataobj);
}

void CNotifyMessageProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CDataObj>(stream, output);
}
