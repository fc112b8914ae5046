#pragma once
// A user's information. The reply reader takes the server's user record; the request writer
// (used only inside a contact request) writes a shorter layout of its own, so an object
// written and read back is not the same object.
//
// Reply layout (read): GUID skipped; int32 m_nUsernumber; string m_szUsername; int32
// skipped; string skipped; int32 m_nSex; date-time skipped; string m_szMSN (position 8);
// string m_szQQ (position 9); three int32 skipped; strings m_szAddress, m_szPostcode,
// m_szMail, m_szMobile, m_szLandline, m_szCompany, m_szPersonality, m_szLogourl,
// m_szInterestcode, m_szOrderinterestcode; int32 m_nRecommendusernumber; date-time
// m_registertime; strings m_szPosition, m_szWorkingcompany, m_szRemark; the rest of the body
// is passed over.
// Request layout (written): int32 m_nUsernumber; string m_szUsername; int32 m_nSex; strings
// m_szQQ, m_szMSN, m_szAddress, m_szPostcode, m_szMail, m_szMobile, m_szLandline,
// m_szCompany, m_szPersonality, m_szLogourl, m_szInterestcode, m_szOrderinterestcode; int32
// m_nRecommendusernumber; date-time m_registertime; strings m_szPosition,
// m_szWorkingcompany, m_szRemark.
// Keyed archive: "usernumber" (int32), "username", "sex" (int32), "qq", "msn", "address",
// "postcode", "mail", "mobile", "lanline" (the landline); other fields are not archived.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CUserinfoObj : public Coding, public CModelBaseObjDelegate<CUserinfoObj> {
public:
    CUserinfoObj() = default;

    // readObj (reply layout) and writeObj / writeObjs (request layout) come from
    // CModelBaseObjDelegate; writeObjs writes each element with the request layout.
    static void readBody(CProtocolStream& stream, std::shared_ptr<CUserinfoObj>& output);
    static void writeBody(CProtocolStream& stream, const CUserinfoObj& input);

    std::string className() const override { return "CUserinfoObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    int32_t nUsernumber() const { return m_nUsernumber; }
    void setNUsernumber(int32_t value) { m_nUsernumber = value; }
    const std::optional<std::string>& szUsername() const { return m_szUsername; }
    void setSzUsername(std::optional<std::string> value) { m_szUsername = std::move(value); }
    int32_t nSex() const { return m_nSex; }
    void setNSex(int32_t value) { m_nSex = value; }
    const std::optional<std::string>& szQQ() const { return m_szQQ; }
    void setSzQQ(std::optional<std::string> value) { m_szQQ = std::move(value); }
    const std::optional<std::string>& szMSN() const { return m_szMSN; }
    void setSzMSN(std::optional<std::string> value) { m_szMSN = std::move(value); }
    const std::optional<std::string>& szAddress() const { return m_szAddress; }
    void setSzAddress(std::optional<std::string> value) { m_szAddress = std::move(value); }
    const std::optional<std::string>& szPostcode() const { return m_szPostcode; }
    void setSzPostcode(std::optional<std::string> value) { m_szPostcode = std::move(value); }
    const std::optional<std::string>& szMail() const { return m_szMail; }
    void setSzMail(std::optional<std::string> value) { m_szMail = std::move(value); }
    const std::optional<std::string>& szMobile() const { return m_szMobile; }
    void setSzMobile(std::optional<std::string> value) { m_szMobile = std::move(value); }
    const std::optional<std::string>& szLandline() const { return m_szLandline; }
    void setSzLandline(std::optional<std::string> value) { m_szLandline = std::move(value); }
    const std::optional<std::string>& szCompany() const { return m_szCompany; }
    void setSzCompany(std::optional<std::string> value) { m_szCompany = std::move(value); }
    const std::optional<std::string>& szPersonality() const { return m_szPersonality; }
    void setSzPersonality(std::optional<std::string> value) { m_szPersonality = std::move(value); }
    const std::optional<std::string>& szLogourl() const { return m_szLogourl; }
    void setSzLogourl(std::optional<std::string> value) { m_szLogourl = std::move(value); }
    const std::optional<std::string>& szInterestcode() const { return m_szInterestcode; }
    void setSzInterestcode(std::optional<std::string> value) {
        m_szInterestcode = std::move(value);
    }
    const std::optional<std::string>& szOrderinterestcode() const { return m_szOrderinterestcode; }
    void setSzOrderinterestcode(std::optional<std::string> value) {
        m_szOrderinterestcode = std::move(value);
    }
    int32_t nRecommendusernumber() const { return m_nRecommendusernumber; }
    void setNRecommendusernumber(int32_t value) { m_nRecommendusernumber = value; }
    const std::optional<Date>& registertime() const { return m_registertime; }
    void setRegistertime(std::optional<Date> value) { m_registertime = std::move(value); }
    const std::optional<std::string>& szPosition() const { return m_szPosition; }
    void setSzPosition(std::optional<std::string> value) { m_szPosition = std::move(value); }
    const std::optional<std::string>& szWorkingcompany() const { return m_szWorkingcompany; }
    void setSzWorkingcompany(std::optional<std::string> value) {
        m_szWorkingcompany = std::move(value);
    }
    const std::optional<std::string>& szRemark() const { return m_szRemark; }
    void setSzRemark(std::optional<std::string> value) { m_szRemark = std::move(value); }

private:
    int32_t m_nUsernumber = 0;
    std::optional<std::string> m_szUsername;
    int32_t m_nSex = 0;
    std::optional<std::string> m_szQQ;
    std::optional<std::string> m_szMSN;
    std::optional<std::string> m_szAddress;
    std::optional<std::string> m_szPostcode;
    std::optional<std::string> m_szMail;
    std::optional<std::string> m_szMobile;
    std::optional<std::string> m_szLandline;
    std::optional<std::string> m_szCompany;
    std::optional<std::string> m_szPersonality;
    std::optional<std::string> m_szLogourl;
    std::optional<std::string> m_szInterestcode;
    std::optional<std::string> m_szOrderinterestcode;
    int32_t m_nRecommendusernumber = 0;
    std::optional<Date> m_registertime;
    std::optional<std::string> m_szPosition;
    std::optional<std::string> m_szWorkingcompany;
    std::optional<std::string> m_szRemark;
};
