#pragma once
// The user manager: the login that opens a session, the start of the background services
// after it, the account requests around the login, the user's folder in the documents
// directory, the password file of the offline login and the cached user information.
//
// Login (CUserManager+Login.cpp): either the password is checked against the copy stored at
// the last online login (offline login: only the last user recorded on this device can log
// in, whatever account is typed) or the login request is sent; then the context is filled,
// the client version checked, the user's folder, password file, user information and
// enterprise list prepared, the last user recorded and the background services started. The
// sequence runs on one worker thread and blocks it on every gateway call and nested manager.
//
// Last-user record: the "lastuser" dictionary of the documents "syscfg.plist":
//   "userinfo"   "usernumber", "mobilenumber", "ssonumber", "nickname" (texts)
//   "loginkey"   the key of "userinfo" whose value is sent as the account
//   "displaykey" the key of "userinfo" whose value the user typed
// The account typed is looked up among the values of "userinfo", whose pairs are walked in
// their stored order: at the first equal value the value under "loginkey" is sent instead.
// A record whose "loginkey" is not a non-empty text, or whose "userinfo" is not a dictionary
// or holds no text under "loginkey", counts as no record: the typed account is sent.
//
// Result codes of a login: 1 logged in; 0 success without a reply object, or the version
// check answered 0; 10001 unreachable before an online login; 20001 refused by the server;
// 30005 not completed (a nested manager not created, the login stopped, a request failed);
// 30001-30004, 30012 transport failures of the login request; 50001 the user information
// failed; 50002 the enterprise list failed; 50003 the offline password does not match; 90001,
// 90002 a new client version whose download page was opened.
//
// User folder (the context's m_szUserpath: documents directory + user number):
//   "usercfg.plist", "location.db", "enterpriseinfo.db"  copied from the bundle at the first
//                                                         login, never replaced
//   "password"   the password of the last online login, for offline logins; empty (no
//                password) once the password was reset
//   "userinfo"   keyed archive of the user's CUserinfoObj
//   "log", "ent" folders (the user's log; one folder per enterprise)
// and the documents "log" folder holds one folder per user number.
//
// Password file: for each byte of the password's UTF-8 encoding, taken as a signed 8-bit
// value b, one 32-bit little-endian signed integer 2 × b, nothing else ("abc" is C2 00 00 00
// C4 00 00 00 C6 00 00 00; the empty password is the empty file). Each value v reads back as
// the byte (v / 2) & 0xFF, up to the first zero byte. The file is the user's alone (mode
// 0600) and is replaced atomically.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAccountObj.h"
#include "CDataObj.h"
#include "CEnterpriseObj.h"
#include "CManagerService.h"
#include "CRegisterObj.h"
#include "CUpdateSoftwareObj.h"
#include "CUserRegisterObj.h"
#include "CUserinfoObj.h"
#include "NSError.h"

// What the login screen answers during a login, besides the progress hooks. Every message is
// optional: respondsToLogin says which ones the delegate answers; the others are never sent.
// All of them arrive on the login's worker thread.
class CUserManagerDelegate : public CManagerServiceDelegate {
public:
    enum class LoginOp {
        loginStatus,
        newVersionNeedUpdate,
        willStartInitBackgroundService,
        didFinishInitBackgroundService,
    };
    virtual bool respondsToLogin(LoginOp) const { return false; }

    // A progress text.
    virtual void loginStatus(const std::string& /*text*/) {}
    // A newer client exists (90001 optional, 90002 forced). The answer decides: 90001 or
    // 90002 opens the download page, anything else goes on with the login. The answer may
    // wait for the user; the worker waits with it.
    virtual int32_t newVersionNeedUpdate(int32_t /*code*/,
                                         const std::shared_ptr<CUpdateSoftwareObj>& /*update*/) {
        return 0;
    }
    virtual void willStartInitBackgroundService() {}
    virtual void didFinishInitBackgroundService() {}
};

class CUserManager : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    using UserInfoComplete = std::function<void(int32_t code, std::shared_ptr<CUserinfoObj> info,
                                                std::shared_ptr<NSError> error)>;
    // Performs the login exchange for the account to send and the password; fills the reply
    // slot on success.
    using LoginFunction = std::function<int32_t(
        const std::optional<std::string>& account, const std::string& password,
        std::shared_ptr<CRegisterObj>* output, ErrorPtr* error)>;
    // The same, given the manager's default gateway service.
    using SimpleLoginFunction = std::function<int32_t(
        CGWService& service, const std::optional<std::string>& account, const std::string& password,
        std::shared_ptr<CRegisterObj>* output, ErrorPtr* error)>;
    using LoginComplete = std::function<void(int32_t result, ErrorPtr error)>;
    // The account requests: the result code, the output, the gateway's error.
    using FlagComplete = std::function<void(int32_t result, bool output, ErrorPtr error)>;
    using RegisterComplete =
        std::function<void(int32_t result, std::shared_ptr<CRegisterObj> output, ErrorPtr error)>;
    using AccountComplete =
        std::function<void(int32_t result, std::shared_ptr<CAccountObj> output, ErrorPtr error)>;
    using Params = std::optional<std::vector<std::shared_ptr<CDataObj>>>;

    // Result codes of the login beside the gateway's.
    // Nothing opened a session and nothing more is to be said (a registration-object login
    // without an object, a version check that answered 0).
    static constexpr int32_t kNotLoggedIn = 0;
    static constexpr int32_t kUserInfoFailed = 50001;
    static constexpr int32_t kEnterpriseListFailed = 50002;
    static constexpr int32_t kWrongOfflinePassword = 50003;
    // The server reported success with a reply that cannot open a session: none at all, a
    // user number that is not a positive number below the largest one, or an empty session.
    // Nothing of the user is written to the device.
    static constexpr int32_t kInvalidLoginReply = 50004;
    // Offline login of the last user, whose remembered password was forgotten when the
    // password was reset (IsPswForgotten): nothing on the device can check the new one, so
    // the first login after the reset needs the network.
    static constexpr int32_t kOfflinePasswordForgotten = 50005;
    // Whether a login reply can open a session (see kInvalidLoginReply).
    static bool IsUsableLoginReply(const std::shared_ptr<CRegisterObj>& reply);

    static constexpr const char* kPasswordFileName = "password";
    static constexpr const char* kUserInfoFileName = "userinfo";

    CUserManager();
    explicit CUserManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    // Creates what is missing of the user folder, its "log" and "ent" folders and the
    // documents "log" folder's folder of the user, then copies the bundle's "usercfg.plist",
    // "location.db" and "enterpriseinfo.db" into the user folder where no file of that name
    // is. 1 when "ent" existed already (the user logged in on this device before), else 0.
    // File-system errors are ignored.
    int32_t InitUserDir();
    // The user folder holds "userinfo".
    bool IsUserInfoExist();
    // Off the main thread: with `local`, the cached "userinfo" (code 1 when it reads); then,
    // online, when `local` is NO or `isswitch` is YES and nothing was cached, the user
    // information from the gateway, archived into "userinfo" on success (code 1). A failed
    // fetch answers its gateway code and leaves the cache as it was; offline nothing is
    // fetched. The block runs on the worker thread. Answers the request's acceptance (2; 9
    // when the manager is terminated, and the block is not called).
    uint32_t GetUserInfo(bool local, bool isswitch, UserInfoComplete complete);
    // The same on the calling thread, whatever thread that is, for a caller that waits for
    // the answer (the login): the block has run, once, when the call returns, unless the
    // manager is terminated.
    uint32_t GetUserInfoSyncComplete(bool local, bool isswitch, UserInfoComplete complete);

    // Writes the password file of the context's user folder. False when it could not be
    // written.
    bool SavePsw(const std::string& password);
    // The password stored in the file at the path; the empty text when the file is missing,
    // unreadable or does not decode.
    std::string GetPsw(const std::string& path);
    // The password file of the documents directory's folder `folder` holds exactly this
    // password. A missing or unreadable file, or one that yields no text, never matches (not
    // even the empty password).
    bool CheckPassword(const std::string& folder, const std::string& password);
    // The password file of the documents directory's folder `folder` is as a reset left it
    // (ForgetPswOfAccount): not a missing file (never saved), nor the empty file of a session
    // without a password.
    static bool IsPswForgotten(const std::string& folder);
    // The user number whose folder in the documents directory remembers the account: the
    // account itself when it names a user folder, else the user of the last-user record or of
    // a cached "userinfo" that holds the account as one of its numbers. Empty when no folder
    // remembers it.
    static std::string UserNumberOfAccount(const std::string& account);
    // The password remembered for the account is no longer the server's (it was reset): its
    // folder's password file becomes a lone zero value, which reads as no password (GetPsw
    // gives the empty text, CheckPassword matches nothing) and marks the reset
    // (IsPswForgotten). Nothing else of the folder changes. Answers the user number whose
    // password was forgotten; empty when no folder remembers the account or its folder holds
    // no password file.
    static std::string ForgetPswOfAccount(const std::string& account);

    // When the documents copy of "syscfg.plist" exists and its "versionname" differs from the
    // bundle copy's, removes every entry of the documents directory (errors ignored).
    static void ClearUpDocumentDir();

    // --- Login (never on the main thread: it blocks on the network).
    // The whole sequence; answers the login's result code.
    int32_t Login(const std::string& account, const std::string& password, bool offline,
                  const LoginFunction& loginfun, ErrorPtr* protocolerror);
    // The sequence with the login by account (mobile number or user number) or by
    // single-sign-on number, sent through the manager's default gateway service.
    int32_t LoginByMobile(const std::string& account, const std::string& password, bool offline,
                          ErrorPtr* protocolerror);
    int32_t LoginBySSO(const std::string& account, const std::string& password, bool offline,
                       ErrorPtr* protocolerror);
    // Off the main thread, between the progress hooks: LoginByMobile, then the block on the
    // main queue (dropped when the manager was rejected meanwhile).
    uint32_t loginByMobile(const std::string& account, const std::string& password, bool offline,
                           LoginComplete complete);
    // Off the main thread, between the progress hooks: LoginBySSO, the block on the worker.
    uint32_t LoginBySSOAsyncComplete(const std::string& account, const std::string& password,
                                     bool offline, LoginComplete complete);
    // The sequence with a login that sends nothing and answers the given reply (an account
    // the demo or registration screens obtained); the block on the worker.
    uint32_t loginByRegisterObj(std::shared_ptr<CRegisterObj> registerObj, LoginComplete complete);
    // The sequence with the quick-code login request; the block on the worker.
    uint32_t loginByQuickCode(const std::string& quickCode, LoginComplete complete);

    // A shortened login: the reachability monitor as it is, no single-sign-on, the account
    // mapped without remembering a key; offline only the password check and the session
    // fields; online the login (no retry; the reply's password becomes the session's) and the
    // version check. No user data, last-user record or service start.
    int32_t SimpleLogin(const std::string& account, const std::string& password, bool offline,
                        const SimpleLoginFunction& loginfun, ErrorPtr* protocolerror);
    // Off the main thread; the block on the worker with the result, or 30005 when the
    // manager could no longer request.
    uint32_t SimpleLoginByMobile(const std::string& account, const std::string& password,
                                 bool offline, LoginComplete complete);
    uint32_t simpleLoginByQuickCode(const std::string& quickCode, LoginComplete complete);
    uint32_t simpleLoginByRegisterObj(std::shared_ptr<CRegisterObj> registerObj,
                                      LoginComplete complete);

    // Fills the context's session from the texts without any request, prepares the user's
    // folder and the enterprise's; 1.
    int32_t LoginByDummy(const std::string& usernumber, const std::string& enterprisenumber,
                         const std::string& sessionid);
    // Off the main thread: the logout request through the default gateway service, then the
    // block on the worker.
    uint32_t logoutComplete(LoginComplete complete);

    // --- The background services (CUserManager+Services.cpp).
    // Starts the process-wide engines of the session in their fixed order and, unless the
    // context's offline-login flag is set, refreshes the enterprise's data in three groups on
    // the shared operation queue, each waited for. Blocks the caller; answers 1.
    int32_t InitBackgroundService(bool offline);

    // --- Account requests (CUserManager+Account.cpp). Each runs off the main thread, sends
    // one gateway request and calls the block on the worker; a manager that refuses the work
    // sends nothing and never calls the block. A manager with a gateway service bound (an
    // exchange in progress, or the default service of a login) sends nothing and answers
    // 30005.
    //
    // 10001 offline. On success the session's password and the password file take the new
    // password. A successful reset forgets the password remembered for the account (and for
    // the mobile number, when one is given) before the block runs.
    uint32_t ChangePasswordWithNewPassword(const std::string& newPassword,
                                           const std::string& oldPassword, FlagComplete complete);
    uint32_t resetPasswordWithUserName(const std::string& userName, const std::string& mobileNo,
                                       const std::string& safeCode, const std::string& newPassword,
                                       FlagComplete complete);
    uint32_t getSafeCodeWithMobileNumber(const std::string& mobileNumber, Params param,
                                         FlagComplete complete);
    uint32_t getQuickCodeWithMobileNumber(const std::string& mobileNumber, Params param,
                                          FlagComplete complete);
    // Through the default gateway service.
    uint32_t quickRegisterWithEnterpriseNumber(int32_t enterpriseNumber,
                                               const std::string& roleCode,
                                               const std::string& mobileNumber,
                                               const std::string& quickCode, Params param,
                                               RegisterComplete complete);
    uint32_t quickLoginWithQuickCode(const std::string& quickCode, Params param,
                                     RegisterComplete complete);
    uint32_t applyEnterpriseAccountWithMobileNo(const std::string& mobileNo,
                                                const std::string& safeCode,
                                                std::shared_ptr<CEnterpriseObj> enterpriseObj,
                                                Params param, FlagComplete complete);
    uint32_t userRegisterWithObj(std::shared_ptr<CUserRegisterObj> obj, AccountComplete complete);
    // Between the progress hooks named after the operation.
    uint32_t setWebLoginKeyWithKeyTD(const std::string& keyTD, Params paras, FlagComplete complete);

private:
    // The delegate when it answers the login's messages.
    std::shared_ptr<CUserManagerDelegate> loginDelegate() const;
    void sendLoginStatus(const std::string& text) const;
    // The login sequence between the progress hooks.
    int32_t runLogin(const std::string& account, const std::string& password, bool offline,
                     const LoginFunction& loginfun, ErrorPtr* protocolerror);
    // The user information, off the main thread when `async`, else on the calling thread.
    uint32_t getUserInfo(bool async, bool local, bool isswitch, UserInfoComplete complete);
    // The version check of an online login: 1 to go on, else the login's result.
    int32_t checkVersion();
    // The user's folder, password file, user information and enterprise list after an
    // online login: 1 to go on, else the login's result.
    int32_t prepareUserData(const std::string& password,
                            const std::shared_ptr<CRegisterObj>& reply);
    // One account request off the main thread: `send` runs one gateway exchange that fills
    // the output; the block gets the result, the output and the server's error.
    template <class Output, class Complete, class Send>
    uint32_t accountRequest(Complete complete, Send send);
};
