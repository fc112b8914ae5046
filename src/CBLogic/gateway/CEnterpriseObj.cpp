/*
 * Converts an enterprise record between the model and two encodings. readBody and writeBody handle
 * the binary body: the writer pads every slot the model does not hold with zeros, empty strings,
 * an all-zero GUID or the current time, and the reader steps over the same slots with the
 * modelfields skip helpers. encodeWithCoder and initWithCoder handle the keyed archive, which
 * keeps every model field including the back-up list. Each pair depends on matching order or keys.
 */
#include "CEnterpriseObj.h"

#include "Clock.h"
#include "ModelFields.h"
#include "WireArchive.h"

namespace {
// Registers the type under the same name that className() returns.
const CodingRegistration<CEnterpriseObj> registerCEnterpriseObj("CEnterpriseObj");
}

// Fills a new object and hands it to output only after the last read, so output is untouched until
// the whole known prefix has been consumed.
void CEnterpriseObj::readBody(CProtocolStream& stream, std::shared_ptr<CEnterpriseObj>& output) {
    auto enterprise = std::make_shared<CEnterpriseObj>();
    enterprise->m_nEnterprisenumber = stream.readInt();
    // One int32 and a GUID sit between the number and the full name; skipping them keeps the seven
    // strings aligned.
    modelfields::skipInt32(stream);
    modelfields::skipGUID(stream);
    enterprise->m_szFullname = stream.readString();
    enterprise->m_szShortname = stream.readString();
    enterprise->m_szTelephone = stream.readString();
    enterprise->m_szFax = stream.readString();
    enterprise->m_szEmail = stream.readString();
    enterprise->m_szContactusername = stream.readString();
    enterprise->m_szGpslocation = stream.readString();
    // Three int32 values and one string come before the address; they pair with the three zeros
    // and the empty string that writeBody puts in the same place.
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
    // The clock is read on every call, so writing the same object twice gives bodies that differ
    // in this date-time.
    stream.writeDateTime(Date{Clock::now()});
    stream.writeString(empty);
    stream.writeString(empty);
    stream.writeInt(0);
    stream.writeInt(0);
    stream.writeString(empty);
    // The back-up dictionary list is written last, and readBody stops after m_nIndustry, so the
    // list is never read back from the body.
    CDictionaryObj::writeObjs(stream, input.m_arBackfileds);
}

void CEnterpriseObj::encodeWithCoder(KeyedArchiver& coder) const {
    // The number is stored under the key "enterprise", not under its full field name, and
    // initWithCoder must use the same key.
    coder.encodeInt32(m_nEnterprisenumber, "enterprise");
    wirearchive::encodeText(coder, m_szFullname, "fullname");
    wirearchive::encodeText(coder, m_szShortname, "shortname");
    wirearchive::encodeText(coder, m_szTelephone, "telephone");
    wirearchive::encodeText(coder, m_szFax, "fax");
    wirearchive::encodeText(coder, m_szEmail, "email");
    wirearchive::encodeText(coder, m_szContactusername, "contactusername");
    wirearchive::encodeText(coder, m_szGpslocation, "gpslocation");
    wirearchive::encodeText(coder, m_szAddress, "address");
    wirearchive::encodeText(coder, m_szPostcode, "postcode");
    coder.encodeInt32(m_nEnterprisescope, "enterprisescope");
    wirearchive::encodeText(coder, m_szIntroduction, "introduction");
    wirearchive::encodeText(coder, m_szMobile, "mobile");
    coder.encodeInt32(m_nIndustry, "industry");
    // Unlike the directory node, the back-up list here is archived and restored.
    wirearchive::encodeList(coder, m_arBackfileds, "backfileds");
}

void CEnterpriseObj::initWithCoder(KeyedUnarchiver& coder) {
    m_nEnterprisenumber = coder.decodeInt32("enterprise");
    m_szFullname = wirearchive::decodeText(coder, "fullname");
    m_szShortname = wirearchive::decodeText(coder, "shortname");
    m_szTelephone = wirearchive::decodeText(coder, "telephone");
    m_szFax = wirearchive::decodeText(coder, "fax");
    m_szEmail = wirearchive::decodeText(coder, "email");
    m_szContactusername = wirearchive::decodeText(coder, "contactusername");
    m_szGpslocation = wirearchive::decodeText(coder, "gpslocation");
    m_szAddress = wirearchive::decodeText(coder, "address");
    m_szPostcode = wirearchive::decodeText(coder, "postcode");
    m_nEnterprisescope = coder.decodeInt32("enterprisescope");
    m_szIntroduction = wirearchive::decodeText(coder, "introduction");
    m_szMobile = wirearchive::decodeText(coder, "mobile");
    m_nIndustry = coder.decodeInt32("industry");
    m_arBackfileds = wirearchive::decodeList<CDictionaryObj>(coder, "backfileds");
}
