#pragma once
// An enterprise. Request and reply layouts differ; the reader passes over what the client
// does not keep.
//
// Request (written): int32 m_nEnterprisenumber; int32 0; the all-zero GUID; strings
// m_szFullname, m_szShortname, m_szTelephone, m_szFax, m_szEmail, m_szContactusername,
// m_szGpslocation; int32 0 three times; string ""; string m_szAddress; string m_szPostcode;
// string ""; int32 m_nEnterprisescope; string m_szIntroduction; string m_szMobile; int32
// m_nIndustry; string "" twice; date-time now; string "" twice; int32 0 twice; string "";
// ObjectArray of CDictionaryObj m_arBackfileds.
// Reply (read): int32 m_nEnterprisenumber; int32 skipped; GUID skipped; the seven strings;
// three int32 skipped; string skipped; m_szAddress; m_szPostcode; string skipped;
// m_nEnterprisescope; m_szIntroduction; m_szMobile; m_nIndustry; the rest passed over.
// Keyed archive: "enterprise" (the number, int32), "fullname", "shortname", "telephone",
// "fax", "email", "contactusername", "gpslocation", "address", "postcode",
// "enterprisescope" (int32), "introduction", "mobile", "industry" (int32), "backfileds".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CEnterpriseObj : public Coding, public CModelBaseObjDelegate<CEnterpriseObj> {
public:
    CEnterpriseObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CEnterpriseObj>& output);
    static void writeBody(CProtocolStream& stream, const CEnterpriseObj& input);

    std::string className() const override { return "CEnterpriseObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    int32_t nEnterprisenumber() const { return m_nEnterprisenumber; }
    void setNEnterprisenumber(int32_t value) { m_nEnterprisenumber = value; }
    const std::optional<std::string>& szFullname() const { return m_szFullname; }
    void setSzFullname(std::optional<std::string> value) { m_szFullname = std::move(value); }
    const std::optional<std::string>& szShortname() const { return m_szShortname; }
    void setSzShortname(std::optional<std::string> value) { m_szShortname = std::move(value); }
    const std::optional<std::string>& szTelephone() const { return m_szTelephone; }
    void setSzTelephone(std::optional<std::string> value) { m_szTelephone = std::move(value); }
    const std::optional<std::string>& szFax() const { return m_szFax; }
    void setSzFax(std::optional<std::string> value) { m_szFax = std::move(value); }
    const std::optional<std::string>& szEmail() const { return m_szEmail; }
    void setSzEmail(std::optional<std::string> value) { m_szEmail = std::move(value); }
    const std::optional<std::string>& szContactusername() const { return m_szContactusername; }
    void setSzContactusername(std::optional<std::string> value) {
        m_szContactusername = std::move(value);
    }
    const std::optional<std::string>& szGpslocation() const { return m_szGpslocation; }
    void setSzGpslocation(std::optional<std::string> value) { m_szGpslocation = std::move(value); }
    const std::optional<std::string>& szAddress() const { return m_szAddress; }
    void setSzAddress(std::optional<std::string> value) { m_szAddress = std::move(value); }
    const std::optional<std::string>& szPostcode() const { return m_szPostcode; }
    void setSzPostcode(std::optional<std::string> value) { m_szPostcode = std::move(value); }
    int32_t nEnterprisescope() const { return m_nEnterprisescope; }
    void setNEnterprisescope(int32_t value) { m_nEnterprisescope = value; }
    const std::optional<std::string>& szIntroduction() const { return m_szIntroduction; }
    void setSzIntroduction(std::optional<std::string> value) {
        m_szIntroduction = std::move(value);
    }
    const std::optional<std::string>& szMobile() const { return m_szMobile; }
    void setSzMobile(std::optional<std::string> value) { m_szMobile = std::move(value); }
    int32_t nIndustry() const { return m_nIndustry; }
    void setNIndustry(int32_t value) { m_nIndustry = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackfileds() const {
        return m_arBackfileds;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackfileds() { return m_arBackfileds; }
    void setArBackfileds(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackfileds = std::move(value);
    }

private:
    int32_t m_nEnterprisenumber = 0;
    std::optional<std::string> m_szFullname;
    std::optional<std::string> m_szShortname;
    std::optional<std::string> m_szTelephone;
    std::optional<std::string> m_szFax;
    std::optional<std::string> m_szEmail;
    std::optional<std::string> m_szContactusername;
    std::optional<std::string> m_szGpslocation;
    std::optional<std::string> m_szAddress;
    std::optional<std::string> m_szPostcode;
    int32_t m_nEnterprisescope = 0;
    std::optional<std::string> m_szIntroduction;
    std::optional<std::string> m_szMobile;
    int32_t m_nIndustry = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackfileds;
};
