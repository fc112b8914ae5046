#pragma once
// One entry of the enterprise and contact directory, nesting the user's information and the
// enterprise.
//
// Wire body, written and read: GUID m_contactid; int32 m_nContactnumber; string
// m_szUsername; int32 m_nContacttype; int32 m_nRelationtype; string m_szTeamname; int32
// m_nSyncstatus; string m_szUpdatetime; string m_szNodecode; ObjectEnvelope of CUserinfoObj
// m_userinfo; ObjectEnvelope of CEnterpriseObj m_enterprise (each nested object in its
// request layout when written, its reply layout when read).
// Keyed archive: "contactid" (16 bytes), "contactnumber" (int32), "usernumber" (holds
// m_szUsername), "contacttype", "relationtype" (int32), "teamname", "syncstatus" (int32),
// "updatatime" (holds m_szUpdatetime), "nodecode", "userinfo", "enterprise" (the nested
// objects with their own keys).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CEnterpriseObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CUserinfoObj.h"
#include "KeyedArchive.h"
#include "Value.h"

class CContactObj : public Coding, public CModelBaseObjDelegate<CContactObj> {
public:
    CContactObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CContactObj>& output);
    static void writeBody(CProtocolStream& stream, const CContactObj& input);

    std::string className() const override { return "CContactObj"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    void initWithCoder(KeyedUnarchiver& coder) override;

    const _GUID& contactid() const { return m_contactid; }
    void setContactid(const _GUID& value) { m_contactid = value; }
    int32_t nContactnumber() const { return m_nContactnumber; }
    void setNContactnumber(int32_t value) { m_nContactnumber = value; }
    const std::optional<std::string>& szUsername() const { return m_szUsername; }
    void setSzUsername(std::optional<std::string> value) { m_szUsername = std::move(value); }
    int32_t nContacttype() const { return m_nContacttype; }
    void setNContacttype(int32_t value) { m_nContacttype = value; }
    int32_t nRelationtype() const { return m_nRelationtype; }
    void setNRelationtype(int32_t value) { m_nRelationtype = value; }
    const std::optional<std::string>& szTeamname() const { return m_szTeamname; }
    void setSzTeamname(std::optional<std::string> value) { m_szTeamname = std::move(value); }
    int32_t nSyncstatus() const { return m_nSyncstatus; }
    void setNSyncstatus(int32_t value) { m_nSyncstatus = value; }
    const std::optional<std::string>& szUpdatetime() const { return m_szUpdatetime; }
    void setSzUpdatetime(std::optional<std::string> value) { m_szUpdatetime = std::move(value); }
    const std::optional<std::string>& szNodecode() const { return m_szNodecode; }
    void setSzNodecode(std::optional<std::string> value) { m_szNodecode = std::move(value); }
    const std::shared_ptr<CUserinfoObj>& userinfo() const { return m_userinfo; }
    void setUserinfo(std::shared_ptr<CUserinfoObj> value) { m_userinfo = std::move(value); }
    const std::shared_ptr<CEnterpriseObj>& enterprise() const { return m_enterprise; }
    void setEnterprise(std::shared_ptr<CEnterpriseObj> value) { m_enterprise = std::move(value); }

private:
    _GUID m_contactid;
    int32_t m_nContactnumber = 0;
    std::optional<std::string> m_szUsername;
    int32_t m_nContacttype = 0;
    int32_t m_nRelationtype = 0;
    std::optional<std::string> m_szTeamname;
    int32_t m_nSyncstatus = 0;
    std::optional<std::string> m_szUpdatetime;
    std::optional<std::string> m_szNodecode;
    std::shared_ptr<CUserinfoObj> m_userinfo;
    std::shared_ptr<CEnterpriseObj> m_enterprise;
};
