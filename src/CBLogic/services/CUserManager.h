#pragma once
// The user manager: the user's folder in the documents directory, the password file of the
// offline login and the cached user information.
//
// User folder (the context's m_szUserpath: documents directory + user number):
//   "usercfg.plist", "location.db", "enterpriseinfo.db"  copied from the bundle at the first
//                                                         login, never replaced
//   "password"   the password of the last online login, for offline logins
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
#include <string>

#include "CManagerService.h"
#include "CUserinfoObj.h"
#include "NSError.h"

class CUserManager : public CManagerService {
public:
    using UserInfoComplete = std::function<void(int32_t code, std::shared_ptr<CUserinfoObj> info,
                                                std::shared_ptr<NSError> error)>;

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

    // When the documents copy of "syscfg.plist" exists and its "versionname" differs from the
    // bundle copy's, removes every entry of the documents directory (errors ignored).
    static void ClearUpDocumentDir();
};
