#pragma once
// The account that a user registration created: the reply of the registration command.
// Read only.
//
// Wire body (inside an object envelope), read in this order, which differs from the
// declared order (the session id comes before the status and the super-manager flag):
//     int32 userNumber; string mobile; string password; int32 points;
//     ObjectArray of CDictionaryObj backupFields; string accountNo;
//     date-time lastLoginTime; date-time lastLogoutTime; int32 enterprisenumber;
//     GUID sessionid; int32 userstatus; int32 isSupperManager.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CDictionaryObj.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CAccountObj : public Object {
public:
    CAccountObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CAccountObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CAccountObj>& output) {
        CModelBaseObj::readObj<CAccountObj>(stream, output);
    }

    std::string className() const override { return "CAccountObj"; }

    int32_t userNumber() const { return m_userNumber; }
    void setUserNumber(int32_t value) { m_userNumber = value; }
    const std::optional<std::string>& mobile() const { return m_mobile; }
    void setMobile(std::optional<std::string> value) { m_mobile = std::move(value); }
    const std::optional<std::string>& password() const { return m_password; }
    void setPassword(std::optional<std::string> value) { m_password = std::move(value); }
    int32_t points() const { return m_points; }
    void setPoints(int32_t value) { m_points = value; }
    const std::optional<ObjectArray<CDictionaryObj>>& backupFields() const {
        return m_backupFields;
    }
    void setBackupFields(std::optional<ObjectArray<CDictionaryObj>> value) {
        m_backupFields = std::move(value);
    }
    const std::optional<std::string>& accountNo() const { return m_accountNo; }
    void setAccountNo(std::optional<std::string> value) { m_accountNo = std::move(value); }
    const std::optional<Date>& lastLoginTime() const { return m_lastLoginTime; }
    void setLastLoginTime(std::optional<Date> value) { m_lastLoginTime = value; }
    const std::optional<Date>& lastLogoutTime() const { return m_lastLogoutTime; }
    void setLastLogoutTime(std::optional<Date> value) { m_lastLogoutTime = value; }
    int32_t enterprisenumber() const { return m_enterprisenumber; }
    void setEnterprisenumber(int32_t value) { m_enterprisenumber = value; }
    int32_t userstatus() const { return m_userstatus; }
    void setUserstatus(int32_t value) { m_userstatus = value; }
    int32_t isSupperManager() const { return m_isSupperManager; }
    void setIsSupperManager(int32_t value) { m_isSupperManager = value; }
    const _GUID& sessionid() const { return m_sessionid; }
    void setSessionid(const _GUID& value) { m_sessionid = value; }

private:
    int32_t m_userNumber = 0;
    std::optional<std::string> m_mobile;
    std::optional<std::string> m_password;
    int32_t m_points = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_backupFields;
    std::optional<std::string> m_accountNo;
    std::optional<Date> m_lastLoginTime;
    std::optional<Date> m_lastLogoutTime;
    int32_t m_enterprisenumber = 0;
    int32_t m_userstatus = 0;
    int32_t m_isSupperManager = 0;
    _GUID m_sessionid;
};
