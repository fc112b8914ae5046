/*
 * Converts a user's details between three forms: the server's reply record, a shorter request
 * layout and a keyed archive. Each form holds a different subset of fields in its own order, so
 * data written in one form cannot be read with another. The registration makes the class known to
 * the unarchiver by name.
 */
#include "CUserinfoObj.h"

#include "ModelFields.h"
#include "WireArchive.h"

namespace {
const CodingRegistration<CUserinfoObj> registerCUserinfoObj("CUserinfoObj");
}

// Each skip helper consumes one field's bytes without storing them, which keeps the stream in step
// with the server record. Removing a skip would shift every later field into the wrong member.
void CUserinfoObj::readBody(CProtocolStream& stream, std::shared_ptr<CUserinfoObj>& output) {
    auto user = std::make_shared<CUserinfoObj>();
    modelfields::skipGUID(stream);
    user->m_nUsernumber = stream.readInt();
    user->m_szUsername = stream.readString();
    modelfields::skipInt32(stream);
    modelfields::skipString(stream);
    user->m_nSex = stream.readInt();
    modelfields::skipDateTime(stream);
    // In the reply the MSN text comes before QQ, while writeBody and the archive put QQ first.
    // Each method's order must stay as it is.
    user->m_szMSN = stream.readString();
    user->m_szQQ = stream.readString();
    modelfields::skipInt32(stream);
    modelfields::skipInt32(stream);
    modelfields::skipInt32(stream);
    user->m_szAddress = stream.readString();
    user->m_szPostcode = stream.readString();
    user->m_szMail = stream.readString();
    user->m_szMobile = stream.readString();
    user->m_szLandline = stream.readString();
    user->m_szCompany = stream.readString();
    user->m_szPersonality = stream.readString();
    user->m_szLogourl = stream.readString();
    user->m_szInterestcode = stream.readString();
    user->m_szOrderinterestcode = stream.readString();
    user->m_nRecommendusernumber = stream.readInt();
    user->m_registertime = stream.readDateTime();
    user->m_szPosition = stream.readString();
    user->m_szWorkingcompany = stream.readString();
    user->m_szRemark = stream.readString();
    // The user reaches output only after the remark, the last field taken, has been read.
    output = std::move(user);
}

// Writes none of the fields that readBody skips, so the request starts directly at the user
// number. Its output cannot be parsed by readBody.
void CUserinfoObj::writeBody(CProtocolStream& stream, const CUserinfoObj& input) {
    stream.writeInt(input.m_nUsernumber);
    stream.writeString(input.m_szUsername);
    stream.writeInt(input.m_nSex);
    stream.writeString(input.m_szQQ);
    stream.writeString(input.m_szMSN);
    stream.writeString(input.m_szAddress);
    stream.writeString(input.m_szPostcode);
    stream.writeString(input.m_szMail);
    stream.writeString(input.m_szMobile);
    stream.writeString(input.m_szLandline);
    stream.writeString(input.m_szCompany);
    stream.writeString(input.m_szPersonality);
    stream.writeString(input.m_szLogourl);
    stream.writeString(input.m_szInterestcode);
    stream.writeString(input.m_szOrderinterestcode);
    stream.writeInt(input.m_nRecommendusernumber);
    stream.writeDateTime(input.m_registertime);
    stream.writeString(input.m_szPosition);
    stream.writeString(input.m_szWorkingcompany);
    stream.writeString(input.m_szRemark);
}

// Archives only the number, name, sex and contact fields through the landline. After initWithCoder
// the company, personality, interest codes, recommender, registration time, position, working
// company and remark keep whatever the object already held.
void CUserinfoObj::encodeWithCoder(KeyedArchiver& coder) const {
    coder.encodeInt32(m_nUsernumber, "usernumber");
    wirearchive::encodeText(coder, m_szUsername, "username");
    coder.encodeInt32(m_nSex, "sex");
    wirearchive::encodeText(coder, m_szQQ, "qq");
    wirearchive::encodeText(coder, m_szMSN, "msn");
    wirearchive::encodeText(coder, m_szAddress, "address");
    wirearchive::encodeText(coder, m_szPostcode, "postcode");
    wirearchive::encodeText(coder, m_szMail, "mail");
    wirearchive::encodeText(coder, m_szMobile, "mobile");
    // The key "lanline" must be spelled identically in initWithCoder; archives written with it
    // decode only under that key.
    wirearchive::encodeText(coder, m_szLandline, "lanline");
}

void CUserinfoObj::initWithCoder(KeyedUnarchiver& coder) {
    m_nUsernumber = coder.decodeInt32("usernumber");
    m_szUsername = wirearchive::decodeText(coder, "username");
    m_nSex = coder.decodeInt32("sex");
    m_szQQ = wirearchive::decodeText(coder, "qq");
    m_szMSN = wirearchive::decodeText(coder, "msn");
    m_szAddress = wirearchive::decodeText(coder, "address");
    m_szPostcode = wirearchive::decodeText(coder, "postcode");
    m_szMail = wirearchive::decodeText(coder, "mail");
    m_szMobile = wirearchive::decodeText(coder, "mobile");
    m_szLandline = wirearchive::decodeText(coder, "lanline");
}
