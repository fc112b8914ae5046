#include "CInformationProtocols.h"

#include <utility>

#include "ProtocolReply.h"

namespace {

// The fields every list, detail and comment request begins with.
void writeInfoPrefix(CProtocolStream& stream, const _GUID& sessionid, int32_t usernumber,
                     int32_t enterprisenumber) {
    stream.writeGUID(sessionid);
    stream.writeInt(usernumber);
    stream.writeInt(enterprisenumber);
}

}  // namespace

// --- CGetDirectoryArrayByNode

CGetDirectoryArrayByNode::CGetDirectoryArrayByNode(const _GUID& sessionid, int32_t enterprisenumber,
                                                   std::optional<std::string> nodecode)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_szNodeCode(std::move(nodecode)) {}

void CGetDirectoryArrayByNode::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeString(m_szNodeCode);
}

void CGetDirectoryArrayByNode::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CDirectoryObj>(stream, output);
}

// --- CGetInfoFileListProtocol

CGetInfoFileListProtocol::CGetInfoFileListProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                                   int32_t usernumber)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber) {}

void CGetInfoFileListProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    writeInfoPrefix(stream, m_sessionid, m_nUsernumber, m_nEnterprisenumber);
}

void CGetInfoFileListProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoFileObj>(stream, output);
}

// --- CGetInfoNotiListProtocol

CGetInfoNotiListProtocol::CGetInfoNotiListProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                                   int32_t usernumber)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber) {}

void CGetInfoNotiListProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    writeInfoPrefix(stream, m_sessionid, m_nUsernumber, m_nEnterprisenumber);
}

void CGetInfoNotiListProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoNotiObj>(stream, output);
}

// --- CGetInfoNoticationDetailProtocol

CGetInfoNoticationDetailProtocol::CGetInfoNoticationDetailProtocol(const _GUID& sessionid,
                                                                   int32_t enterprisenumber,
                                                                   int32_t usernumber,
                                                                   const _GUID& infonotiid)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber),
      m_infonotiid(infonotiid) {}

void CGetInfoNoticationDetailProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    writeInfoPrefix(stream, m_sessionid, m_nUsernumber, m_nEnterprisenumber);
    stream.writeGUID(m_infonotiid);
}

void CGetInfoNoticationDetailProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CInfoNotiDetailObj>(stream, output);
}

// --- CGetInfoNotiCommentCountProtocol

CGetInfoNotiCommentCountProtocol::CGetInfoNotiCommentCountProtocol(const _GUID& sessionid,
                                                                   int32_t enterprisenumber,
                                                                   int32_t usernumber,
                                                                   const _GUID& infonotiid)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber),
      m_infonotiid(infonotiid) {}

void CGetInfoNotiCommentCountProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    writeInfoPrefix(stream, m_sessionid, m_nUsernumber, m_nEnterprisenumber);
    stream.writeGUID(m_infonotiid);
}

void CGetInfoNotiCommentCountProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) output = Value(stream.readInt());
}

// --- CGetInfoNotiCommentProtocol

CGetInfoNotiCommentProtocol::CGetInfoNotiCommentProtocol(const _GUID& sessionid,
                                                         int32_t enterprisenumber,
                                                         int32_t usernumber,
                                                         const _GUID& infonotiid,
                                                         std::optional<Date> dateflag)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber),
      m_infonotiid(infonotiid),
      m_dateflag(dateflag) {}

void CGetInfoNotiCommentProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    writeInfoPrefix(stream, m_sessionid, m_nUsernumber, m_nEnterprisenumber);
    stream.writeGUID(m_infonotiid);
    stream.writeDateTime(m_dateflag);
}

void CGetInfoNotiCommentProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoNotiCommentObj>(stream, output);
}
