#include "CContactObj.h"

#include "ModelFields.h"

namespace {
const CodingRegistration<CContactObj> registerCContactObj("CContactObj");
}

void CContactObj::readBody(CProtocolStream& stream, std::shared_ptr<CContactObj>& output) {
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
    CUserinfoObj::readObj(stream, contact->m_userinfo);
    CEnterpriseObj::readObj(stream, contact->m_enterprise);
    output = std::move(contact);
}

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
    modelfields::encodeGUID(coder, m_contactid, "contactid");
    coder.encodeInt32(m_nContactnumber, "contactnumber");
    coder.encodeObject(modelfields::textValue(m_szUsername), "usernumber");
    coder.encodeInt32(m_nContacttype, "contacttype");
    coder.encodeInt32(m_nRelationtype, "relationtype");
    coder.encodeObject(modelfields::textValue(m_szTeamname), "teamname");
    coder.encodeInt32(m_nSyncstatus, "syncstatus");
    coder.encodeObject(modelfields::textValue(m_szUpdatetime), "updatatime");
    coder.encodeObject(modelfields::textValue(m_szNodecode), "nodecode");
    coder.encodeObject(Value(m_userinfo), "userinfo");
    coder.encodeObject(Value(m_enterprise), "enterprise");
}

void CContactObj::initWithCoder(KeyedUnarchiver& coder) {
    m_contactid = modelfields::decodeGUID(coder, "contactid");
    m_nContactnumber = coder.decodeInt32("contactnumber");
    m_szUsername = modelfields::textFrom(coder.decodeObject("usernumber"));
    m_nContacttype = coder.decodeInt32("contacttype");
    m_nRelationtype = coder.decodeInt32("relationtype");
    m_szTeamname = modelfields::textFrom(coder.decodeObject("teamname"));
    m_nSyncstatus = coder.decodeInt32("syncstatus");
    m_szUpdatetime = modelfields::textFrom(coder.decodeObject("updatatime"));
    m_szNodecode = modelfields::textFrom(coder.decodeObject("nodecode"));
    m_userinfo = coder.decodeObject("userinfo").objectAs<CUserinfoObj>();
    m_enterprise = coder.decodeObject("enterprise").objectAs<CEnterpriseObj>();
}
