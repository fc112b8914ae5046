/*
 * Moves a directory contact between the protocol stream and the keyed archive. readBody and
 * writeBody handle the same fields in the same order and hand the nested user information and
 * enterprise to those types' own envelope readers and writers. encodeWithCoder and initWithCoder
 * pair up on matching keys.
 */
#include "CContactObj.h"

#include "WireArchive.h"

namespace {
const CodingRegistration<CContactObj> registerCContactObj("CContactObj");
}

void CContactObj::readBody(CProtocolStream& stream, std::shared_ptr<CContactObj>& output) {
    // The contact is built in a local object and handed to output only after the nested objects
    // have been read.
    auto contact = std::make_shared<CContactObj>();
    contact->m_contactid = stream.readGUID();
    contact->m_nContactnumber = stream.readInt();
    contact->m_szUsername = stream.readString();
    contact->m_nContacttype = stream.readInt();
    contact->m_nRelationtype = stream.readInt();
    contact->m_szTeamname = stream.readString();
    contact->m_nSyncstatus = stream.readInt();
    contact->m_szUpdatetime = stream.readString();
    contact->m_szNodecode = stream.readString();
    // The nested objects come last, each in its own envelope, so they follow the flat fields on
    // the wire.
    CUserinfoObj::readObj(stream, contact->m_userinfo);
    CEnterpriseObj::readObj(stream, contact->m_enterprise);
    output = std::move(contact);
}

// This must stay field for field in readBody's order. The ints and strings go out exactly as
// readBody reads them back.
void CContactObj::writeBody(CProtocolStream& stream, const CContactObj& input) {
    stream.writeGUID(input.m_contactid);
    stream.writeInt(input.m_nContactnumber);
    stream.writeString(input.m_szUsername);
    stream.writeInt(input.m_nContacttype);
    stream.writeInt(input.m_nRelationtype);
    stream.writeString(input.m_szTeamname);
    stream.writeInt(input.m_nSyncstatus);
    stream.writeString(input.m_szUpdatetime);
    stream.writeString(input.m_szNodecode);
    CUserinfoObj::writeObj(stream, input.m_userinfo);
    CEnterpriseObj::writeObj(stream, input.m_enterprise);
}

void CContactObj::encodeWithCoder(KeyedArchiver& coder) const {
    wirearchive::encodeGUID(coder, m_contactid, "contactid");
    coder.encodeInt32(m_nContactnumber, "contactnumber");
    wirearchive::encodeText(coder, m_szUsername, "usernumber");
    coder.encodeInt32(m_nContacttype, "contacttype");
    coder.encodeInt32(m_nRelationtype, "relationtype");
    wirearchive::encodeText(coder, m_szTeamname, "teamname");
    coder.encodeInt32(m_nSyncstatus, "syncstatus");
    wirearchive::encodeText(coder, m_szUpdatetime, "updatatime");
    wirearchive::encodeText(coder, m_szNodecode, "nodecode");
    wirearchive::encodeObject(coder, m_userinfo, "userinfo");
    wirearchive::encodeObject(coder, m_enterprise, "enterprise");
}

void CContactObj::initWithCoder(KeyedUnarchiver& coder) {
    // These keys must match encodeWithCoder exactly, spelling included, or values stored under the
    // old keys are not found.
    m_contactid = wirearchive::decodeGUID(coder, "contactid");
    m_nContactnumber = coder.decodeInt32("contactnumber");
    m_szUsername = wirearchive::decodeText(coder, "usernumber");
    m_nContacttype = coder.decodeInt32("contacttype");
    m_nRelationtype = coder.decodeInt32("relationtype");
    m_szTeamname = wirearchive::decodeText(coder, "teamname");
    m_nSyncstatus = coder.decodeInt32("syncstatus");
    m_szUpdatetime = wirearchive::decodeText(coder, "updatatime");
    m_szNodecode = wirearchive::decodeText(coder, "nodecode");
    m_userinfo = wirearchive::decodeObject<CUserinfoObj>(coder, "userinfo");
    m_enterprise = wirearchive::decodeObject<CEnterpriseObj>(coder, "enterprise");
}
