#include "CEnterpriseObj.h"

#include "Clock.h"
#include "ModelFields.h"

namespace {
const CodingRegistration<CEnterpriseObj> registerCEnterpriseObj("CEnterpriseObj");
}

void CEnterpriseObj::readBody(CProtocolStream& stream, std::shared_ptr<CEnterpriseObj>& output) {
    auto enterprise = std::make_shared<CEnterpriseObj>();
    enterprise->m_nEnterprisenumber = stream.readInt();
    modelfields::skipInt32(stream);
    modelfields::skipGUID(stream);
    enterprise->m_szFullname = stream.readString();
    enterprise->m_szShortname = stream.readString();
    enterprise->m_szTelephone = stream.readString();
    enterprise->m_szFax = stream.readString();
    enterprise->m_szEmail = stream.readString();
    enterprise->m_szContactusername = stream.readString();
    enterprise->m_szGpslocation = stream.readString();
    modelfields::skipInt32(stream);
    modelfields::skipInt32(stream);
    modelfields::skipInt32(stream);
    modelfields::skipString(stream);
    enterprise->m_szAddress = stream.readString();
    enterprise->m_szPostcode = stream.readString();
    modelfields::skipString(stream);
    enterprise->m_nEnterprisescope = stream.readInt();
    enterprise->m_szIntroduction = stream.readString();
    enterprise->m_szMobile = stream.readString();
    enterprise->m_nIndustry = stream.readInt();
    output = std::move(enterprise);
}

void CEnterpriseObj::writeBody(CProtocolStream& stream, const CEnterpriseObj& input) {
    const std::string_view empty;
    stream.writeInt(input.m_nEnterprisenumber);
    stream.writeInt(0);
    stream.writeGUID(_GUID{});
    stream.writeString(input.m_szFullname);
    stream.writeString(input.m_szShortname);
    stream.writeString(input.m_szTelephone);
    stream.writeString(input.m_szFax);
    stream.writeString(input.m_szEmail);
    stream.writeString(input.m_szContactusername);
    stream.writeString(input.m_szGpslocation);
    for (int i = 0; i < 3; ++i) stream.writeInt(0);
    stream.writeString(empty);
    stream.writeString(input.m_szAddress);
    stream.writeString(input.m_szPostcode);
    stream.writeString(empty);
    stream.writeInt(input.m_nEnterprisescope);
    stream.writeString(input.m_szIntroduction);
    stream.writeString(input.m_szMobile);
    stream.writeInt(input.m_nIndustry);
    stream.writeString(empty);
    stream.writeString(empty);
    stream.writeDateTime(Date{Clock::now()});
    stream.writeString(empty);
    stream.writeString(empty);
    stream.writeInt(0);
    stream.writeInt(0);
    stream.writeString(empty);
    CDictionaryObj::writeObjs(stream, input.m_arBackfileds);
}

void CEnterpriseObj::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeInt32(m_nEnterprisenumber, "enterprise");
    coder.encodeObject(modelfields::textValue(m_szFullname), "fullname");
    coder.encodeObject(modelfields::textValue(m_szShortname), "shortname");
    coder.encodeObject(modelfields::textValue(m_szTelephone), "telephone");
    coder.encodeObject(modelfields::textValue(m_szFax), "fax");
    coder.encodeObject(modelfields::textValue(m_szEmail), "email");
    coder.encodeObject(modelfields::textValue(m_szContactusername), "contactusername");
    coder.encodeObject(modelfields::textValue(m_szGpslocation), "gpslocation");
    coder.encodeObject(modelfields::textValue(m_szAddress), "address");
    coder.encodeObject(modelfields::textValue(m_szPostcode), "postcode");
    coder.encodeInt32(m_nEnterprisescope, "enterprisescope");
    coder.encodeObject(modelfields::textValue(m_szIntroduction), "introduction");
    coder.encodeObject(modelfields::textValue(m_szMobile), "mobile");
    coder.encodeInt32(m_nIndustry, "industry");
    coder.encodeObject(modelfields::objectsValue(m_arBackfileds), "backfileds");
}

void CEnterpriseObj::initWithCoder(KeyedUnarchiver& coder) {
    m_nEnterprisenumber = coder.decodeInt32("enterprise");
    m_szFullname = modelfields::textFrom(coder.decodeObject("fullname"));
    m_szShortname = modelfields::textFrom(coder.decodeObject("shortname"));
    m_szTelephone = modelfields::textFrom(coder.decodeObject("telephone"));
    m_szFax = modelfields::textFrom(coder.decodeObject("fax"));
    m_szEmail = modelfields::textFrom(coder.decodeObject("email"));
    m_szContactusername = modelfields::textFrom(coder.decodeObject("contactusername"));
    m_szGpslocation = modelfields::textFrom(coder.decodeObject("gpslocation"));
    m_szAddress = modelfields::textFrom(coder.decodeObject("address"));
    m_szPostcode = modelfields::textFrom(coder.decodeObject("postcode"));
    m_nEnterprisescope = coder.decodeInt32("enterprisescope");
    m_szIntroduction = modelfields::textFrom(coder.decodeObject("introduction"));
    m_szMobile = modelfields::textFrom(coder.decodeObject("mobile"));
    m_nIndustry = coder.decodeInt32("industry");
    m_arBackfileds = modelfields::objectsFrom<CDictionaryObj>(coder.decodeObject("backfileds"));
}
