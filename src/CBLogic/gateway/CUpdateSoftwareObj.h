#pragma once
// The version-check reply. The tips of an update are the back-up item "remark", whose own
// back-up items ("tipmsg") carry the tip texts.
//
// Wire body (read only): GUID m_updatesoftwareid; int32 m_nClienttypeno; string
// m_szClienttypename; int32 m_nVersionno; string m_szVersionmane; string m_szUpdateurl; int8
// m_bEnforceupdate (the byte as received); date-time m_lastupdatetime; int32 m_nBuildno;
// int32 m_nVersionstatus; ObjectArray of CDictionaryObj m_arBackupfield.
// Dictionary form (read only): "updatesoftwareid" (GUID text), "clienttypeno",
// "clienttypename", "versionno", "versionname", "updateurl", "enforceupdate" (boolean),
// "lastupdatetime" ("yyyy-MM-dd HH:mm:ss" in the device's time zone), "buildno",
// "versionstatus", "backupfields" (item dictionaries) and "remark" (a list of dictionaries
// with "tipmsg"). A key holding the null object leaves its field untouched; a missing key
// gives the field an empty value, except that a missing "backupfields" gives an empty
// back-up list. Unless "remark" holds the null object, a "remark" item with one "tipmsg"
// item per element is appended to the back-up list (with no tips when the key is missing).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CUpdateSoftwareObj : public Object {
public:
    CUpdateSoftwareObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CUpdateSoftwareObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CUpdateSoftwareObj>& output) {
        CModelBaseObj::readObj<CUpdateSoftwareObj>(stream, output);
    }
    static std::shared_ptr<CUpdateSoftwareObj> dictionaryObjToProtocolObj(
        const Dictionary& dictionary);

    std::string className() const override { return "CUpdateSoftwareObj"; }

    const _GUID& updatesoftwareid() const { return m_updatesoftwareid; }
    void setUpdatesoftwareid(const _GUID& value) { m_updatesoftwareid = value; }
    int32_t nClienttypeno() const { return m_nClienttypeno; }
    void setNClienttypeno(int32_t value) { m_nClienttypeno = value; }
    const std::optional<std::string>& szClienttypename() const { return m_szClienttypename; }
    void setSzClienttypename(std::optional<std::string> value) {
        m_szClienttypename = std::move(value);
    }
    int32_t nVersionno() const { return m_nVersionno; }
    void setNVersionno(int32_t value) { m_nVersionno = value; }
    const std::optional<std::string>& szVersionmane() const { return m_szVersionmane; }
    void setSzVersionmane(std::optional<std::string> value) { m_szVersionmane = std::move(value); }
    const std::optional<std::string>& szUpdateurl() const { return m_szUpdateurl; }
    void setSzUpdateurl(std::optional<std::string> value) { m_szUpdateurl = std::move(value); }
    int8_t bEnforceupdate() const { return m_bEnforceupdate; }
    void setBEnforceupdate(int8_t value) { m_bEnforceupdate = value; }
    const std::optional<Date>& lastupdatetime() const { return m_lastupdatetime; }
    void setLastupdatetime(std::optional<Date> value) { m_lastupdatetime = std::move(value); }
    int32_t nBuildno() const { return m_nBuildno; }
    void setNBuildno(int32_t value) { m_nBuildno = value; }
    int32_t nVersionstatus() const { return m_nVersionstatus; }
    void setNVersionstatus(int32_t value) { m_nVersionstatus = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() const {
        return m_arBackupfield;
    }
    std::optional<ObjectArray<CDictionaryObj>>& arBackupfield() { return m_arBackupfield; }
    void setArBackupfield(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_arBackupfield = std::move(value);
    }

private:
    _GUID m_updatesoftwareid;
    int32_t m_nClienttypeno = 0;
    std::optional<std::string> m_szClienttypename;
    int32_t m_nVersionno = 0;
    std::optional<std::string> m_szVersionmane;
    std::optional<std::string> m_szUpdateurl;
    int8_t m_bEnforceupdate = 0;
    std::optional<Date> m_lastupdatetime;
    int32_t m_nBuildno = 0;
    int32_t m_nVersionstatus = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arBackupfield;
};
