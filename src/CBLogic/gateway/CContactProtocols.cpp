/*
 * Builds the contact directory requests and reads their replies. The enterprise directory commands
 * share one base whose write puts the enterprise number, the session and the user number after the
 * common header. Each subclass calls that base first and then appends its own fields. Replies go
 * to the shared object-array reader as contacts or directory entries, or become a single integer
 * for the count.
 */
#include "CContactProtocols.h"

#include <utility>

#include "ProtocolReply.h"

// --- CSynchronizeDownloadProtocol

CSynchronizeDownloadProtocol::CSynchronizeDownloadProtocol(const _GUID& sessionid,
                                                           int32_t usernumber,
                                                           std::optional<std::string> teamname,
                                                           bool getdetial)
    : CProtocolBase(kCommandID),
      m_sessionid(sessionid),
      m_szTeamname(std::move(teamname)),
      m_nUsernumber(usernumber),
      m_bGetdetial(getdetial) {}

void CSynchronizeDownloadProtocol::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    stream.writeGUID(m_sessionid);
    stream.writeString(m_szTeamname);
    stream.writeInt(m_nUsernumber);
    // The flag goes out as one byte, 1 for true and 0 for false.
    stream.writeChar(m_bGetdetial ? 1 : 0);
}

void CSynchronizeDownloadProtocol::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CContactObj>(stream, output);
}

// --- CEntContactsProtocolBase

CEntContactsProtocolBase::CEntContactsProtocolBase(int16_t commandId, const _GUID& sessionid,
                                                   int32_t usernumber, int32_t enterprisenumber)
    : CProtocolBase(commandId),
      m_sessionid(sessionid),
      m_nUsernumber(usernumber),
      m_nEnterprisenumber(enterprisenumber) {}

void CEntContactsProtocolBase::write(CProtocolStream& stream) {
    CProtocolBase::write(stream);
    // This base puts the enterprise number ahead of the session GUID, unlike the certificate and
    // synchronize requests, which start with the session.
    stream.writeInt(m_nEnterprisenumber);
    stream.writeGUID(m_sessionid);
    stream.writeInt(m_nUsernumber);
}

// --- CGetEntContactsByCondition

CGetEntContactsByCondition::CGetEntContactsByCondition(
    const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
    std::optional<ObjectArray<CDictionaryObj>> condition, int32_t pageindex, int32_t pagesize)
    : CEntContactsProtocolBase(kCommandID, sessionid, usernumber, enterprisenumber),
      m_arCondition(std::move(condition)),
      m_nPageidex(pageindex),
      m_nPagesize(pagesize) {}

void CGetEntContactsByCondition::write(CProtocolStream& stream) {
    // The base fields must come before the condition and the paging ints, since the request is
    // read by position.
    CEntContactsProtocolBase::write(stream);
    CDictionaryObj::writeObjs(stream, m_arCondition);
    // Page index precedes page size, matching the constructor's argument order.
    stream.writeInt(m_nPageidex);
    stream.writeInt(m_nPagesize);
}

void CGetEntContactsByCondition::readOutput(CProtocolStream& stream, Value& output) {
    if (read(stream)) protocolreply::readObjects<CContactObj>(stream, output);
}

// --- CGetEntContactsCountByCondition

CGetEntContactsCountByCondition::CGetEntContactsCountByCondition(
    const _GUID& sessionid, int32_t usernumber, int32_t enterprisenumber,
    std::optional<ObjectArray<CDictionaryObj>> condition)
    : CEntContactsProtocolBase(kCommandID, sessionid, usernumber, enterprisenumber),
      m_arCondition(std::move(condition)) {}

void CGetEntContactsCountByCondition::write(CProtocolStream& stream) {
    CEntContactsProtocolBase::write(stream);
    CDictionaryObj::writeObjs(stream, m_arCondition);
}

void CGetEntContactsCountByCondition::readOutput(CProtocolStream& stream, Value& output) {
    // The reply body is a single int32 wrapped as a Value; without a body, output stays unchanged.
    if (read(stream)) output = Value(stream.readInt());
}

// --- CGetEntOrgByUser

CGetEntOrgByUser::CGetEntOrgByUser(const _GUID& sessionid, int32_t usernumber,
                                   int32_t enterprisenumber)
    : CEntContactsProtocolBase(kCommandID, sessionid, usernumber, enterprisenumber) {}

void CGetEntOrgByUser::readOutput(CProtocolStream& stream, Value& output) {
    // The reply holds CDirectoryObj entries rather than contacts, although the request uses the
    // same base fields.
    if (read(stream)) protocolreply::readObjects<CDirectoryObj>(stream, output);
}
