/*
 * Builds the information-centre requests and decodes their replies. Each write first calls its
 * base class's write, so the protocol header and the shared fields go out before a class's own
 * fields. Each readOutput first calls read on the reply header and decodes the body only when that
 * returns true; otherwise output is left as the caller passed it. The list, detail and comment
 * classes differ only in the body type they read.
 */
#include "CInformationProtocols.h"

#include <utility>

#include "ProtocolReply.h"

// --- CGetDirectoryArrayByNode

CGetDirectoryArrayByNode::CGetDirectoryArrayByNode(const _GUID& sessionid, int32_t enterprisenumber,
                                                   std::optional<std::string> nodecode)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_szNodeCode(std::move(nodecode)) {}

// This class does not derive from CInfoProtocolBase, so it sends no user number. The enterprise
// number follows the session id directly, for example session, 5, node code, rather than session,
// user, 5.
void CGetDirectoryArrayByNode::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nEnterprisenumber);
    stream.writeString(m_szNodeCode);
}

void CGetDirectoryArrayByNode::readOutput(CProtocolStream& stream, Value& output) {
    // The reply is a list of directory entries, not a single object.
    if (read(stream)) protocolreply::readObjects<CDirectoryObj>(stream, output);
}

// --- CInfoProtocolBase

CInfoProtocolBase::CInfoProtocolBase(int16_t commandId, const _GUID& sessionid,
                                     int32_t enterprisenumber, int32_t usernumber)
    : CProtocolBase(commandId),
      m_sessionid(sessionid),
      m_nEnterprisenumber(enterprisenumber),
      m_nUsernumber(usernumber) {}

// The user number goes before the enterprise number. Swapping these two lines would make the
// server read each number as the other.
void CInfoProtocolBase::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
    stream.writeInt(m_nEnterprisenumber);
}

// --- CInfoNotiProtocolBase

CInfoNotiProtocolBase::CInfoNotiProtocolBase(int16_t commandId, const _GUID& sessionid,
                                             int32_t enterprisenumber, int32_t usernumber,
                                             const _GUID& infonotiid)
    : CInfoProtocolBase(commandId, sessionid, enterprisenumber, usernumber),
      m_infonotiid(infonotiid) {}

// The notice id is appended after the shared fields. Subclasses that add further fields call this
// first, so the notice id always precedes them.
void CInfoNotiProtocolBase::write(CProtocolStream& stream) {
    CInfoProtocolBase::write(stream);
    stream.writeGUID(m_infonotiid);
}

// --- CGetInfoFileListProtocol

CGetInfoFileListProtocol::CGetInfoFileListProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                                   int32_t usernumber)
    : CInfoProtocolBase(kCommandID, sessionid, enterprisenumber, usernumber) {}

// The reply is a list of CInfoFileObj.
void CGetInfoFileListProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoFileObj>(stream, output);
}

// --- CGetInfoNotiListProtocol

CGetInfoNotiListProtocol::CGetInfoNotiListProtocol(const _GUID& sessionid, int32_t enterprisenumber,
                                                   int32_t usernumber)
    : CInfoProtocolBase(kCommandID, sessionid, enterprisenumber, usernumber) {}

// The reply is a list of CInfoNotiObj, each with its own envelope.
void CGetInfoNotiListProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoNotiObj>(stream, output);
}

// --- CGetInfoNoticationDetailProtocol

CGetInfoNoticationDetailProtocol::CGetInfoNoticationDetailProtocol(const _GUID& sessionid,
                                                                   int32_t enterprisenumber,
                                                                   int32_t usernumber,
                                                                   const _GUID& infonotiid)
    : CInfoNotiProtocolBase(kCommandID, sessionid, enterprisenumber, usernumber, infonotiid) {}

// The reply is a single enveloped detail object, not an array.
void CGetInfoNoticationDetailProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObject<CInfoNotiDetailObj>(stream, output);
}

// --- CGetInfoNotiCommentCountProtocol

CGetInfoNotiCommentCountProtocol::CGetInfoNotiCommentCountProtocol(const _GUID& sessionid,
                                                                   int32_t enterprisenumber,
                                                                   int32_t usernumber,
                                                                   const _GUID& infonotiid)
    : CInfoNotiProtocolBase(kCommandID, sessionid, enterprisenumber, usernumber, infonotiid) {}

void CGetInfoNotiCommentCountProtocol::readOutput(CProtocolStream& stream, Value& output) {
    // The count arrives as a bare int32 with no object envelope and is wrapped in a Value.
    if (read(stream)) output = Value(stream.readInt());
}

// --- CGetInfoNotiCommentProtocol

CGetInfoNotiCommentProtocol::CGetInfoNotiCommentProtocol(const _GUID& sessionid,
                                                         int32_t enterprisenumber,
                                                         int32_t usernumber,
                                                         const _GUID& infonotiid,
                                                         std::optional<Date> dateflag)
    : CInfoNotiProtocolBase(kCommandID, sessionid, enterprisenumber, usernumber, infonotiid),
      m_dateflag(dateflag) {}

// The date flag comes last, after the notice id written by the base class. It must stay in this
// position to match the order the server reads.
void CGetInfoNotiCommentProtocol::write(CProtocolStream& stream) {
    CInfoNotiProtocolBase::write(stream);
    stream.writeDateTime(m_dateflag);
}

// The reply is a list of comments.
void CGetInfoNotiCommentProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CInfoNotiCommentObj>(stream, output);
}
