#pragma once
// The login reply: the account the user logged in with, the user number, the password and
// the session id that every later request carries.
//
// Reply layout (read only): string mobile; int32 userNumber; string password; GUID session.
// The enterprise number is not on the wire and stays 0 when read.
// Dictionary form (read only): "accountno" (into mobile), "password", "sessionid" (GUID
// text), "usernumber" and "enterprisenumber" (integer values).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CGUID.h"
#include "CModelBaseObj.h"
#include "Value.h"

class CRegisterObj : public Object {
public:
    CRegisterObj() = default;

    static void readBody(CProtocolStream& stream, std::shared_ptr<CRegisterObj>& output);
    static void readObj(CProtocolStream& stream, std::shared_ptr<CRegisterObj>& output) {
        CModelBaseObj::readObj<CRegisterObj>(stream, output);
    }
    static std::shared_ptr<CRegisterObj> dictionaryObjToProtocolObj(const Dictionary& dictionary);

    std::string className() const override { return "CRegisterObj"; }

    const std::optional<std::string>& mobile() const { return m_mobile; }
    void setMobile(std::optional<std::string> value) { m_mobile = std::move(value); }
    int32_t userNumber() const { return m_userNumber; }
    void setUserNumber(int32_t value) { m_userNumber = value; }
    const std::optional<std::string>& password() const { return m_password; }
    void setPassword(std::optional<std::string> value) { m_password = std::move(value); }
    const _GUID& session() const { return m_session; }
    void setSession(const _GUID& value) { m_session = value; }
    int32_t enterprierNumber() const { return m_enterprierNumber; }
    void setEnterprierNumber(int32_t value) { m_enterprierNumber = value; }

private:
    std::optional<std::string> m_mobile;
    int32_t m_userNumber = 0;
    std::optional<std::string> m_password;
    _GUID m_session;
    int32_t m_enterprierNumber = 0;
};
