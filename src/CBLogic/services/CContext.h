#pragma once
// The process-wide context: the logged-in session (session GUID, user and enterprise
// numbers, account, password, user directory), the two offline flags, the addresses of every
// server the client talks to, the client's version data and the feature flags.
//
// Its configuration comes from "syscfg.plist". The bundle ships a copy with the defaults of
// the build; at start-up the shell copies it into the documents directory when none is
// there, calls initContext, brings the documents copy up to date against the bundle copy
// (updateSyscfgplistComplete) and loads the documents copy (loadSyscfgplist). Later some
// operations write single keys back into the documents copy (saveSysCfgValue).
//
// Threads: the context is written on the login's worker thread, the load-balancing worker
// and the main thread, and read from every thread. Every field is read and written under the
// context's lock; a field read answers a copy. `snapshot` reads several fields at one
// instant, `update` changes several at once (an endpoint's address and port together).
// Writers of "syscfg.plist" change it under the file's lock and write it atomically, so two
// writers at the same moment lose nothing and a reader never sees half a file.
//
// The context fills the gateway service's two slots (CGWService.h) whenever one is created
// (initContext, clearContext, loadSyscfgplist): the endpoint provider, through which the
// gateway and enterprise server of the endpoint table and the REST site are read from the
// context of the moment a call is sent (a call without a context, or with an empty address,
// is not sent), and the session-expiry hook of CSessionOut.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CGUID.h"
#include "CRegisterObj.h"
#include "Value.h"

// Every field of the context, in declared order. Texts that are missing are empty.
struct CContextFields {
    _GUID m_sessionid;                   // all zero until a login sets it
    int32_t m_nEnterprisenumber = 0;     // current enterprise
    std::string m_szEnterprisefullname;  // never assigned
    int32_t m_nUsernumber = 0;
    std::string m_szUsernumber;  // the user number as decimal text (user folder)
    std::string m_szAccountno;   // account shown for the session
    std::string m_szPsw;         // the session's password
    std::string m_szUserpath;    // documents directory + m_szUsernumber
    bool m_bIsoffline = false;
    std::string m_szEip;  // enterprise server
    int32_t m_nEport = 0;
    std::string m_szVip;  // gateway
    int32_t m_nVport = 0;
    int32_t m_nLvport = 0;
    std::string m_szHip;  // a further server kept up to date by load balancing
    int32_t m_nHport = 0;
    std::string m_szPip;  // file server
    int32_t m_nPport = 0;
    std::string m_szLVSip1;  // load-balance servers
    int32_t m_nLVSport1 = 0;
    std::string m_szLVSip2;
    int32_t m_nLVSport2 = 0;
    std::string m_szVersionname;
    int32_t m_nClienttypeno = 0;
    int32_t m_nBuildno = 0;
    int32_t m_nVersionno = 0;
    int32_t m_nMaxdownloading = 0;  // never assigned nor read
    bool m_bLogined = false;
    bool m_bIsofflinelogin = false;
    bool m_bGetuserinfo = false;               // "userinfo"
    std::string m_szGetepinfo;                 // "epinfo"
    bool m_bDatasecurity = false;              // "datasecurity"
    bool m_bBgrecvmsg = false;                 // "bgrecvmsg"
    bool m_bDownloaddata = false;              // "downloaddata"
    bool m_bUploaddata = false;                // "uploaddata"
    bool m_bBglocation = false;                // "bglocation"
    bool m_bLoadbalance = false;               // "loadbalance"
    std::string m_szDevicetoken;               // never assigned
    std::string m_szUserdefaulteppath;         // "<m_szUserpath>/ent/<enterprise number>"
    std::string m_szXMPP;                      // "domain;host;port" of the push server
    bool m_bIsfirstrun = false;                // "isfirstrun"
    std::optional<Dictionary> m_dicExtendkey;  // "extendkey"
    bool m_bMultiUserGateway = false;          // "multiusergateway"
    std::string HTTPaddress;                   // base address of the REST site
    Array arSyscode;                           // "syscode"
    int32_t userType = 0;                      // 0: an ordinary account login
    std::shared_ptr<CRegisterObj> quickRegisterObj;
    std::vector<std::string> fileHTTPaddress;  // [file downloads, thumbnail downloads]
    bool hadNewVsersion = false;               // "updateinfo"/"newtag"
    bool forceUpdate = false;                  // "updateinfo"/"forceupdate"
    std::optional<Dictionary> m_dicLastuser;   // "lastuser"
};

class CContext {
    struct Passkey {};

public:
    // The name of the configuration list in the bundle and in the documents directory.
    static constexpr const char* kSysCfgFileName = "syscfg.plist";

    explicit CContext(Passkey) {}
    CContext(const CContext&) = delete;
    CContext& operator=(const CContext&) = delete;

    // --- The one context of the process.
    // Creates the context when none exists.
    static void initContext();
    // The context; null before initContext and after releaseContext. A caller that keeps the
    // pointer keeps a context that a later load may have replaced.
    static std::shared_ptr<CContext> GetContext();
    static void releaseContext();
    // Replaces the context by a fresh one with every field zero, NO or empty.
    static void clearContext();
    // Replaces the context by a fresh one loaded from the list at the path (a missing or
    // unreadable list gives every field zero, NO or empty). The new context is filled before
    // it replaces the old one, so no thread sees it half loaded; the session of an earlier
    // login is gone.
    static void loadSyscfgplist(const std::string& path);

    // --- "syscfg.plist".
    // The documents copy's path.
    static std::string documentSysCfgPath();
    // Brings the documents copy up to date against the bundle copy: when their "versionno"
    // differ or the documents "buildno" is lower, the documents copy becomes the bundle copy
    // plus the documents copy's "lastuser". Then calls the block with the documents and the
    // bundle "buildno" as they were before. Does nothing (and calls nobody) when the
    // documents copy cannot be read.
    static void updateSyscfgplistComplete(const std::function<void(int32_t, int32_t)>& complete);
    // The documents copy, freshly read; nothing when absent or unreadable.
    static std::optional<Dictionary> getDocumentSysCfgDictionary();
    // The bundle copy; nothing when absent or unreadable.
    static std::optional<Dictionary> getMainBundleSysCfgDictionary();
    // Changes the documents copy under the file's lock and writes it atomically; a missing
    // copy is created holding what `change` sets. A copy that exists but does not read is
    // left as it is and the answer is false (also when the file cannot be written).
    static bool updateDocumentSysCfg(const std::function<void(Dictionary&)>& change);
    // Sets one key of the documents copy (creating the file when missing); a nil value
    // removes the key. False when the copy does not read or cannot be written.
    static bool saveSysCfgValue(const Value& value, const std::string& key);
    // Merges the given keys into the documents copy; the other keys stay.
    static bool saveSysCfgValue(const Dictionary& values);
    // True when the documents copy exists and its "buildno" is lower than the bundle's.
    static bool needUpdateSyscfg();
    // Sets m_bIsfirstrun of the context and writes "isfirstrun".
    static void saveFirstRun(bool firstRun);
    // Writes the flag as "remind" into the documents copy's "updateinfo".
    static void remindNewVersion(bool remind);
    // The file (thumbnail) download base address of fileHTTPaddress joined with the path by
    // one "/"; nothing when the configuration lacks that address.
    static std::optional<std::string> fileDownloadURL(const std::string& path);
    static std::optional<std::string> thumbImageDownloadURL(const std::string& path);

    // --- Instance operations.
    // The remarks of the new version ("updateinfo"/"tip" of the documents copy).
    Array updateTip() const;
    // The name of the new version ("updateinfo"/"newversionname" of the documents copy).
    std::string newVersionName() const;

    // Every field at one instant.
    CContextFields snapshot() const;
    // Reads several fields at one instant without copying the others. `reader` must not call
    // the context.
    void read(const std::function<void(const CContextFields&)>& reader) const;
    // Changes several fields at once, under the context's lock. `change` must not call the
    // context.
    void update(const std::function<void(CContextFields&)>& change);

    // --- Accessors: `name()` answers a copy, `setName(...)` replaces.
#define OBRIN_CONTEXT_FIELD(Type, name, setter) \
    Type name() const {                         \
        std::lock_guard lock(m_mutex);          \
        return m_fields.name;                   \
    }                                           \
    void setter(Type value) {                   \
        std::lock_guard lock(m_mutex);          \
        m_fields.name = std::move(value);       \
    }
    OBRIN_CONTEXT_FIELD(_GUID, m_sessionid, setM_sessionid)
    OBRIN_CONTEXT_FIELD(int32_t, m_nEnterprisenumber, setM_nEnterprisenumber)
    OBRIN_CONTEXT_FIELD(std::string, m_szEnterprisefullname, setM_szEnterprisefullname)
    OBRIN_CONTEXT_FIELD(int32_t, m_nUsernumber, setM_nUsernumber)
    OBRIN_CONTEXT_FIELD(std::string, m_szUsernumber, setM_szUsernumber)
    OBRIN_CONTEXT_FIELD(std::string, m_szAccountno, setM_szAccountno)
    OBRIN_CONTEXT_FIELD(std::string, m_szPsw, setM_szPsw)
    OBRIN_CONTEXT_FIELD(std::string, m_szUserpath, setM_szUserpath)
    OBRIN_CONTEXT_FIELD(bool, m_bIsoffline, setM_bIsoffline)
    OBRIN_CONTEXT_FIELD(std::string, m_szEip, setM_szEip)
    OBRIN_CONTEXT_FIELD(int32_t, m_nEport, setM_nEport)
    OBRIN_CONTEXT_FIELD(std::string, m_szVip, setM_szVip)
    OBRIN_CONTEXT_FIELD(int32_t, m_nVport, setM_nVport)
    OBRIN_CONTEXT_FIELD(int32_t, m_nLvport, setM_nLvport)
    OBRIN_CONTEXT_FIELD(std::string, m_szHip, setM_szHip)
    OBRIN_CONTEXT_FIELD(int32_t, m_nHport, setM_nHport)
    OBRIN_CONTEXT_FIELD(std::string, m_szPip, setM_szPip)
    OBRIN_CONTEXT_FIELD(int32_t, m_nPport, setM_nPport)
    OBRIN_CONTEXT_FIELD(std::string, m_szLVSip1, setM_szLVSip1)
    OBRIN_CONTEXT_FIELD(int32_t, m_nLVSport1, setM_nLVSport1)
    OBRIN_CONTEXT_FIELD(std::string, m_szLVSip2, setM_szLVSip2)
    OBRIN_CONTEXT_FIELD(int32_t, m_nLVSport2, setM_nLVSport2)
    OBRIN_CONTEXT_FIELD(std::string, m_szVersionname, setM_szVersionname)
    OBRIN_CONTEXT_FIELD(int32_t, m_nClienttypeno, setM_nClienttypeno)
    OBRIN_CONTEXT_FIELD(int32_t, m_nBuildno, setM_nBuildno)
    OBRIN_CONTEXT_FIELD(int32_t, m_nVersionno, setM_nVersionno)
    OBRIN_CONTEXT_FIELD(int32_t, m_nMaxdownloading, setM_nMaxdownloading)
    OBRIN_CONTEXT_FIELD(bool, m_bLogined, setM_bLogined)
    OBRIN_CONTEXT_FIELD(bool, m_bIsofflinelogin, setM_bIsofflinelogin)
    OBRIN_CONTEXT_FIELD(bool, m_bGetuserinfo, setM_bGetuserinfo)
    OBRIN_CONTEXT_FIELD(std::string, m_szGetepinfo, setM_szGetepinfo)
    OBRIN_CONTEXT_FIELD(bool, m_bDatasecurity, setM_bDatasecurity)
    OBRIN_CONTEXT_FIELD(bool, m_bBgrecvmsg, setM_bBgrecvmsg)
    OBRIN_CONTEXT_FIELD(bool, m_bDownloaddata, setM_bDownloaddata)
    OBRIN_CONTEXT_FIELD(bool, m_bUploaddata, setM_bUploaddata)
    OBRIN_CONTEXT_FIELD(bool, m_bBglocation, setM_bBglocation)
    OBRIN_CONTEXT_FIELD(bool, m_bLoadbalance, setM_bLoadbalance)
    OBRIN_CONTEXT_FIELD(std::string, m_szDevicetoken, setM_szDevicetoken)
    OBRIN_CONTEXT_FIELD(std::string, m_szUserdefaulteppath, setM_szUserdefaulteppath)
    OBRIN_CONTEXT_FIELD(std::string, m_szXMPP, setM_szXMPP)
    OBRIN_CONTEXT_FIELD(bool, m_bIsfirstrun, setM_bIsfirstrun)
    OBRIN_CONTEXT_FIELD(std::optional<Dictionary>, m_dicExtendkey, setM_dicExtendkey)
    OBRIN_CONTEXT_FIELD(bool, m_bMultiUserGateway, setM_bMultiUserGateway)
    OBRIN_CONTEXT_FIELD(std::string, HTTPaddress, setHTTPaddress)
    OBRIN_CONTEXT_FIELD(Array, arSyscode, setArSyscode)
    OBRIN_CONTEXT_FIELD(int32_t, userType, setUserType)
    OBRIN_CONTEXT_FIELD(std::shared_ptr<CRegisterObj>, quickRegisterObj, setQuickRegisterObj)
    OBRIN_CONTEXT_FIELD(std::vector<std::string>, fileHTTPaddress, setFileHTTPaddress)
    OBRIN_CONTEXT_FIELD(bool, hadNewVsersion, setHadNewVsersion)
    OBRIN_CONTEXT_FIELD(bool, forceUpdate, setForceUpdate)
    OBRIN_CONTEXT_FIELD(std::optional<Dictionary>, m_dicLastuser, setM_dicLastuser)
#undef OBRIN_CONTEXT_FIELD

private:
    // The fields that the keys of a configuration list set, in the order they are read.
    static CContextFields fieldsFromSysCfg(const Dictionary& cfg);

    mutable std::mutex m_mutex;
    CContextFields m_fields;
};
