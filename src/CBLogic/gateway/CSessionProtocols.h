#pragma once
// The session, account, version and server-choice commands: login and logout, session
// keep-alive, the user's profile, the account operations around the login screen, the
// version check, the best-server choice and the server clock.
//
// Every class is built once by its constructor (the init operation of its command) and
// never changed afterwards. write() appends the request header and then the fields below;
// readOutput() reads the reply header and, only when bytes remain after it, the reply body
// into `output` in the forms of ProtocolReply.h. A reply cut short throws RangeError,
// which the gateway service answers with 30002.
//
//   class (command id)                 request body                    reply body
//   CLoginByMobileProtocol (13955)     String mobile; String password  ObjectEnvelope CRegisterObj
//   CLoginSSOProtocol (14076)          String user number; String      ObjectEnvelope CRegisterObj
//                                      password; missing CDataObj
//   CLogoutProtocol (11836)            nothing                         nothing
//   CGetUserInfoProtocol (11729)       GUID session; int32 user        ObjectEnvelope CUserinfoObj
//   CUpdateSessionProtocol (13940)     GUID protocolSessionID; int32   int8 flag
//                                      user
//   CHeartBeatProtocol (13835)         int32 user; GUID session        (see the class)
//   CChangePasswordProtocol (11726)    int32 user; String new; String  int8 flag
//                                      old
//   CResetPasswordProtocol (11727)     String user name; String        int8 flag
//                                      mobile; String safe code;
//                                      String new password
//   CSetWebLoginKeyProtocol (14091)    GUID protocolSessionID; int32   int8 flag
//                                      user; String key; ObjectArray
//                                      CDataObj
//   CGetSafeCodeProtocol (14095)       String mobile; ObjectArray      int8 flag
//                                      CDataObj
//   CGetQuickCodeProtocol (14097)      String mobile; ObjectArray      int8 flag
//                                      CDataObj
//   CQuickRegisterByMobileProtocol     int32 enterprise; String role;  ObjectEnvelope CRegisterObj
//     (14094)                          String mobile; String quick
//                                      code; ObjectArray CDataObj
//   CQuickLoginByMobileProtocol        String quick code; ObjectArray  ObjectEnvelope CRegisterObj
//     (14093)                          CDataObj
//   CApplyEnterpriseAccountProtocol    String mobile; String safe      int8 flag
//     (14096)                          code; ObjectEnvelope
//                                      CEnterpriseObj; ObjectArray
//                                      CDataObj
//   CUserRegisterProtocol (14102)      ObjectEnvelope CUserRegisterObj ObjectEnvelope CAccountObj
//   CCheckVersionProtocol (13966)      int32 user; int32 build; int32  ObjectEnvelope
//                                      version; int32 client type;     CUpdateSoftwareObj
//                                      ObjectArray CDictionaryObj
//   CGetBestEnterpriseServersProtocol  int32 user; int32 0;            ObjectArray
//     (0xC961 = -13983)                ObjectArray CDictionaryObj      CEnterpriseServerObj
//   CGetServerTime (13969)             GUID protocolSessionID; int32   int64 milliseconds since
//                                      user; ObjectArray               1970
//                                      CDictionaryObj
//
// A missing text or list argument is written in its missing form.
//
// The session GUID of every request header (CProtocolBase::getProtocolSessionID) changes
// only here: creating a login-by-mobile request empties it, so that the login carries no
// old session; a mobile or SSO login reply with error code 0 sets it to the session of the
// CRegisterObj read from that reply; a logout reply with error code 0 empties it. Quick
// registration and quick login replies leave it as it was.
//
// REST forms (RestForms.cpp): the login by mobile, logout, session keep-alive, safe code,
// quick code, quick registration, quick login, version check and server time commands also
// travel as REST requests once their command id is registered with transform type 1. A
// REST login reply (mobile, quick registration, quick login) with error code 0 sets the
// header session to the session of the CRegisterObj read from it; a REST logout reply with
// error code 0 empties it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "CAccountObj.h"
#include "CDataObj.h"
#include "CDictionaryObj.h"
#include "CEnterpriseObj.h"
#include "CEnterpriseServerObj.h"
#include "CGUID.h"
#include "CMessageInstanceObj.h"
#include "CProtocolBase.h"
#include "CRegisterObj.h"
#include "CUpdateSoftwareObj.h"
#include "CUserRegisterObj.h"
#include "CUserinfoObj.h"
#include "ProtocolReply.h"

class CLoginByMobileProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13955;
    // initWithMobile:password: empties the header session first.
    CLoginByMobileProtocol(std::optional<std::string> mobile, std::optional<std::string> password);
    std::string className() const override { return "CLoginByMobileProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> m_szMobile;
    std::optional<std::string> m_szPassword;
};

class CLoginSSOProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14076;
    // initWithUsernumber:password: the user number as text.
    CLoginSSOProtocol(std::optional<std::string> usernumber, std::optional<std::string> password);
    std::string className() const override { return "CLoginSSOProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> m_szUsernumber;
    std::optional<std::string> m_szPassword;
};

// Only the request header travels. The reply header is read so that a refused logout is
// reported as a server error; a logout the server accepted empties the header session.
class CLogoutProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 11836;
    CLogoutProtocol();
    std::string className() const override { return "CLogoutProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void readOutput(CProtocolStream& stream, Value& output) override;
};

class CGetUserInfoProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 11729;
    // initWithSessionid:usernumber:
    CGetUserInfoProtocol(const _GUID& sessionid, int32_t usernumber);
    std::string className() const override { return "CGetUserInfoProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber = 0;
};

class CUpdateSessionProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13940;
    // initWithUsernumber:
    explicit CUpdateSessionProtocol(int32_t usernumber);
    std::string className() const override { return "CUpdateSessionProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber = 0;
};

// The heartbeat, which nothing sends (its senders answer 0 without building one). Its
// reply is laid out like a request: int16, int8, int16 and 16 bytes, all passed over,
// then an ObjectEnvelope CMessageInstanceObj; no error code travels, so nErrorcode stays 0.
class CHeartBeatProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13835;
    // initWithSessionid:usernumber:
    CHeartBeatProtocol(const _GUID& sessionid, int32_t usernumber);
    std::string className() const override { return "CHeartBeatProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    _GUID m_sessionid;
    int32_t m_nUsernumber = 0;
};

class CChangePasswordProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 11726;
    // initWithUsernumber:newPassword:oldPassword:
    CChangePasswordProtocol(int32_t usernumber, std::optional<std::string> newPassword,
                            std::optional<std::string> oldPassword);
    std::string className() const override { return "CChangePasswordProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber = 0;
    std::optional<std::string> m_szNewPassword;
    std::optional<std::string> m_szOldPassword;
};

class CResetPasswordProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 11727;
    // initWithUserName:mobileNo:safeCode:newPassword:
    CResetPasswordProtocol(std::optional<std::string> userName, std::optional<std::string> mobileNo,
                           std::optional<std::string> safeCode,
                           std::optional<std::string> newPassword);
    std::string className() const override { return "CResetPasswordProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> _userName;
    std::optional<std::string> _mobileNo;
    std::optional<std::string> _safeCode;
    std::optional<std::string> _newPassword;
};

class CSetWebLoginKeyProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14091;
    // initWithUserNumber:keyTD:paras:
    CSetWebLoginKeyProtocol(int32_t userNumber, std::optional<std::string> keyTD,
                            std::optional<ObjectArray<CDataObj>> paras);
    std::string className() const override { return "CSetWebLoginKeyProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _nUserNumber = 0;
    std::optional<std::string> _szKeyTD;
    std::optional<ObjectArray<CDataObj>> _arParas;
};

// The safe-code (SMS code) request.
class CGetSafeCodeProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14095;
    // initWithMobileNumber:param:
    CGetSafeCodeProtocol(std::optional<std::string> mobileNo,
                         std::optional<ObjectArray<CDataObj>> param);
    std::string className() const override { return "CGetSafeCodeProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> _mobileNo;
    std::optional<ObjectArray<CDataObj>> _arParam;
};

// The quick-code request of the demo registration and quick login.
class CGetQuickCodeProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14097;
    // initWithMobileNumber:param:
    CGetQuickCodeProtocol(std::optional<std::string> mobileNo,
                          std::optional<ObjectArray<CDataObj>> param);
    std::string className() const override { return "CGetQuickCodeProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> _mobileNo;
    std::optional<ObjectArray<CDataObj>> _arParam;
};

class CQuickRegisterByMobileProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14094;
    // initWithEnterpriseNumber:roleCode:mobileNumber:quickCode:param:
    CQuickRegisterByMobileProtocol(int32_t enterpriseNumber, std::optional<std::string> roleCode,
                                   std::optional<std::string> mobileNo,
                                   std::optional<std::string> quickCode,
                                   std::optional<ObjectArray<CDataObj>> param);
    std::string className() const override { return "CQuickRegisterByMobileProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t _enterpriseNumber = 0;
    std::optional<std::string> _roleCode;
    std::optional<std::string> _mobileNo;
    std::optional<std::string> _quickCode;
    std::optional<ObjectArray<CDataObj>> _arParam;
};

class CQuickLoginByMobileProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14093;
    // initWithQuickCode:param:
    CQuickLoginByMobileProtocol(std::optional<std::string> quickCode,
                                std::optional<ObjectArray<CDataObj>> param);
    std::string className() const override { return "CQuickLoginByMobileProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> _quickCode;
    std::optional<ObjectArray<CDataObj>> _arParam;
};

class CApplyEnterpriseAccountProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14096;
    // initWithMobileNo:safeCode:enterpriseObj:param:
    CApplyEnterpriseAccountProtocol(std::optional<std::string> mobileNo,
                                    std::optional<std::string> safeCode,
                                    std::shared_ptr<CEnterpriseObj> enterpriseObj,
                                    std::optional<ObjectArray<CDataObj>> param);
    std::string className() const override { return "CApplyEnterpriseAccountProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::optional<std::string> _mobileNo;
    std::optional<std::string> _safeCode;
    std::shared_ptr<CEnterpriseObj> _enterpriseObj;
    std::optional<ObjectArray<CDataObj>> _arParam;
};

class CUserRegisterProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 14102;
    // initWithUserRegisterObj:
    explicit CUserRegisterProtocol(std::shared_ptr<CUserRegisterObj> userRegisterObj);
    std::string className() const override { return "CUserRegisterProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    std::shared_ptr<CUserRegisterObj> _userRegisterObj;
};

class CCheckVersionProtocol : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13966;
    // initWithUsernumber:buildno:versionno:clienttypeno:param:
    CCheckVersionProtocol(int32_t usernumber, int32_t buildno, int32_t versionno,
                          int32_t clienttypeno, std::optional<ObjectArray<CDictionaryObj>> param);
    std::string className() const override { return "CCheckVersionProtocol"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber = 0;
    int32_t m_nBuildno = 0;
    int32_t m_nClienttypeno = 0;
    int32_t m_nVersionno = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arParam;
};

class CGetBestEnterpriseServersProtocol : public CProtocolBase {
public:
    // 0xC961 on the wire.
    static constexpr int16_t kCommandID = -13983;
    // initWithUsernumber:param:
    CGetBestEnterpriseServersProtocol(int32_t usernumber,
                                      std::optional<ObjectArray<CDictionaryObj>> param);
    std::string className() const override { return "CGetBestEnterpriseServersProtocol"; }
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arParam;
};

class CGetServerTime : public CProtocolBase {
public:
    static constexpr int16_t kCommandID = 13969;
    // initWithUsernumber:param:
    CGetServerTime(int32_t usernumber, std::optional<ObjectArray<CDictionaryObj>> param);
    std::string className() const override { return "CGetServerTime"; }
    // The REST form (RestForms.cpp).
    void writeHTTPSREEST(CProtocolHTTPSREST& rest) override;
    void readHTTPSREESTOutput(CProtocolHTTPSREST& rest, Value& output) override;
    void write(CProtocolStream& stream) override;
    void readOutput(CProtocolStream& stream, Value& output) override;

private:
    int32_t m_nUsernumber = 0;
    std::optional<ObjectArray<CDictionaryObj>> m_arParam;
};
