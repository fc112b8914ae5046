// The login sequence of CUserManager and its wrappers.

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "CContactMessageManager.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CGUID.h"
#include "CProtocolTransformType.h"
#include "CSessionProtocols.h"
#include "CSystemMessageManager.h"
#include "CUserCfg.h"
#include "CUserManager.h"
#include "FileManager.h"
#include "LoadBalance.h"
#include "PropertyList.h"
#include "Reachability.h"
#include "UIApplication.h"

namespace {

using GR = GatewayResultCode;
using Op = CUserManagerDelegate::LoginOp;

// An online login needs the network: without it the context is marked offline.
bool reachableForLogin(CContext& context) {
    auto monitor = Reachability::getReachability();
    if (monitor && monitor->currentReachabilityStatus() != NotReachable) return true;
    context.setM_bIsoffline(true);
    return false;
}

constexpr const char* kLastUserKey = "lastuser";
constexpr const char* kUserInfoKey = "userinfo";
constexpr const char* kLoginKey = "loginkey";
constexpr const char* kDisplayKey = "displaykey";
constexpr const char* kUserNumberKey = "usernumber";
constexpr const char* kMobileNumberKey = "mobilenumber";
constexpr const char* kSSONumberKey = "ssonumber";
constexpr const char* kNicknameKey = "nickname";
constexpr const char* kEnterpriseTeam = "ENTERPRISE_TEAM";
// The account and password of a session that no login opened.
constexpr const char* kDummyCredential = "88888888";

// The last-user record as the login reads it.
struct LastUser {
    // The whole record (empty when there is none).
    Dictionary record;
    // "userinfo" as stored, whatever the login key; what the next record starts from.
    Dictionary storedUserinfo;
    // "userinfo"; empty when the record is not usable.
    Dictionary userinfo;
    // "loginkey"; empty when the record is not usable.
    std::string loginkey;

    static LastUser of(const std::optional<Dictionary>& stored) {
        LastUser last;
        if (!stored) return last;
        last.record = *stored;
        const std::string* loginkey = stored->get(kLoginKey).string();
        const Dictionary* userinfo = stored->get(kUserInfoKey).dictionary();
        if (userinfo) last.storedUserinfo = *userinfo;
        if (loginkey && !loginkey->empty() && userinfo) {
            last.loginkey = *loginkey;
            last.userinfo = *userinfo;
        }
        return last;
    }
    // A text of "userinfo"; empty when missing or not a text.
    std::string text(const char* key) const {
        const std::string* value = userinfo.get(key).string();
        return value ? *value : std::string();
    }
};

// The account that the login sends and the key of "userinfo" the typed account matched.
struct AccountMapping {
    std::optional<std::string> account;
    std::optional<std::string> matchedKey;
};

// Walks "userinfo" in its stored order; the first value equal to the typed account sends the
// value under "loginkey" instead. A value under "loginkey" that is not a text leaves the
// typed account, as if the record did not exist.
AccountMapping mapAccount(const LastUser& last, const std::string& typed) {
    AccountMapping mapping{typed, std::nullopt};
    if (last.loginkey.empty()) return mapping;
    for (const auto& [key, value] : last.userinfo) {
        const std::string* text = value.string();
        if (!text || *text != typed) continue;
        if (const std::string* send = last.userinfo.get(last.loginkey).string()) {
            mapping.account = *send;
            mapping.matchedKey = key;
        }
        break;
    }
    return mapping;
}

bool singleSignOnMode() {
    auto syscfg = CContext::getDocumentSysCfgDictionary();
    return syscfg && syscfg->get("loginwithsso").boolValue();
}

// "defaultenterprise" of the user's "usercfg.plist"; 0 when there is none.
int32_t defaultEnterprise(const std::string& userpath) {
    auto cfg = PropertyList::readDictionary(userpath + "/" + CUserCfg::kFileName);
    return cfg ? cfg->get("defaultenterprise").intValue() : 0;
}

std::string enterprisePath(const std::string& userpath, int32_t enterprise) {
    return userpath + "/ent/" + std::to_string(enterprise);
}

// The session fields of the last user, as an offline login opens them; false when the
// record names no user.
bool openOfflineSession(CContext& context, const LastUser& last, const std::string& password,
                        bool numberAsStored) {
    const std::string usernumber = last.text(kUserNumberKey);
    if (usernumber.empty()) return false;
    const std::string documents = FileManager::documentsDirectory();
    context.update([&](CContextFields& f) {
        f.m_szAccountno = last.text(kMobileNumberKey);
        f.m_szPsw = password;
        f.m_nUsernumber = Value(usernumber).intValue();
        f.m_szUsernumber = numberAsStored ? usernumber : std::to_string(f.m_nUsernumber);
        f.m_szUserpath = documents + "/" + f.m_szUsernumber;
        f.m_bIsoffline = true;
    });
    return true;
}

void openOnlineSession(CContext& context, const CRegisterObj& reply, const std::string& password) {
    const std::string documents = FileManager::documentsDirectory();
    context.update([&](CContextFields& f) {
        f.m_sessionid = reply.session();
        f.m_szAccountno = reply.mobile().value_or("");
        f.m_szPsw = password;
        f.m_nUsernumber = reply.userNumber();
        f.m_szUsernumber = std::to_string(reply.userNumber());
        f.m_szUserpath = documents + "/" + f.m_szUsernumber;
        f.m_bIsoffline = false;
    });
}

// Records the user of this login as the last one of the device (the record in memory stays
// as the login read it).
void saveLastUser(const CContext& context, const LastUser& last, const AccountMapping& mapping,
                  const std::string& typed, bool sso) {
    const CContextFields f = context.snapshot();
    Dictionary userinfo = last.storedUserinfo;
    userinfo.set(kUserNumberKey, Value(f.m_szUsernumber));
    userinfo.set(kMobileNumberKey, Value(f.m_szAccountno));
    if (!sso)
        userinfo.set(kSSONumberKey, Value(""));
    else if (!mapping.matchedKey)
        userinfo.set(kSSONumberKey, Value(typed));
    if (!mapping.matchedKey) userinfo.set(kNicknameKey, Value(""));

    const std::string loginkey = sso                         ? kSSONumberKey
                                 : f.m_szUsernumber == typed ? kUserNumberKey
                                                             : kMobileNumberKey;
    Dictionary record = last.record;
    record.set(kLoginKey, Value(loginkey));
    record.set(kDisplayKey, Value(mapping.matchedKey.value_or(loginkey)));
    record.set(kUserInfoKey, Value(std::move(userinfo)));
    CContext::saveSysCfgValue(Value(std::move(record)), kLastUserKey);
}

// The user's default enterprise becomes the session's.
void applyDefaultEnterprise(CContext& context) {
    const std::string userpath = context.m_szUserpath();
    const int32_t enterprise = defaultEnterprise(userpath);
    if (enterprise < 1) return;
    context.update([&](CContextFields& f) {
        f.m_nEnterprisenumber = enterprise;
        f.m_szUserdefaulteppath = enterprisePath(userpath, enterprise);
    });
}

// Opens the download page on the main thread, which owns the application object.
bool openUpdatePage(const std::shared_ptr<CUpdateSoftwareObj>& update) {
    const std::string url = update ? update->szUpdateurl().value_or("") : std::string();
    bool opened = false;
    dispatchMainQueueSync([&] { opened = UIApplication::sharedApplication()->openURL(url); });
    return opened;
}

bool isNewVersion(int32_t code) {
    return code == CSystemMessageManager::kNewVersion ||
           code == CSystemMessageManager::kForcedNewVersion;
}

}  // namespace

bool CUserManager::IsUsableLoginReply(const std::shared_ptr<CRegisterObj>& reply) {
    if (!reply) return false;
    // The largest number is what a reader that overflowed would give; no user has it.
    const int32_t user = reply->userNumber();
    if (user <= 0 || user == std::numeric_limits<int32_t>::max()) return false;
    return !CGUID::isEmptyGUID(reply->session());
}

std::shared_ptr<CUserManagerDelegate> CUserManager::loginDelegate() const {
    return std::dynamic_pointer_cast<CUserManagerDelegate>(delegate());
}

void CUserManager::sendLoginStatus(const std::string& text) const {
    auto delegate = loginDelegate();
    if (delegate && delegate->respondsToLogin(Op::loginStatus)) delegate->loginStatus(text);
}

int32_t CUserManager::Login(const std::string& account, const std::string& password, bool offline,
                            const LoginFunction& loginfun, ErrorPtr* protocolerror) {
    // A fresh monitor, so the answer below is the network's state now.
    Reachability::releaseReachability();
    Reachability::initReachability(
        [] { return Reachability::reachabilityForInternetConnection(); });
    auto context = CContext::GetContext();
    if (!context) return GR::kNotCompleted;
    if (!offline && !reachableForLogin(*context)) return GR::kOffline;
    progressViewBegin();
    const int32_t result = runLogin(account, password, offline, loginfun, protocolerror);
    progressViewEnd();
    return result;
}

int32_t CUserManager::runLogin(const std::string& account, const std::string& password,
                               bool offline, const LoginFunction& loginfun,
                               ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (!context) return GR::kNotCompleted;
    const bool sso = singleSignOnMode();
    const LastUser last = LastUser::of(context->m_dicLastuser());
    const AccountMapping mapping = mapAccount(last, account);

    if (offline) {
        // Only the last user of the device can log in offline, whatever account was typed.
        const std::string folder = last.text(kUserNumberKey);
        // A password reset forgot the remembered one: no typed password can be checked here.
        if (IsPswForgotten(folder)) return kOfflinePasswordForgotten;
        if (folder.empty() || !CheckPassword(folder, password)) return kWrongOfflinePassword;
        openOfflineSession(*context, last, password, true);
    } else {
        sendLoginStatus("验证帐号和密码⋯⋯");
        std::shared_ptr<CRegisterObj> reply;
        int32_t result = loginfun ? loginfun(mapping.account, password, &reply, protocolerror)
                                  : GR::kNotCompleted;
        // A failure that may come from a stale server address: ask the load balancers for the
        // best servers once and try once more.
        if (context->m_bLoadbalance() && result != GR::kSuccess && result != GR::kServerError &&
            result != GR::kNotCompleted) {
            auto self = std::static_pointer_cast<CDataOperationManager>(shared_from_this());
            if (auto balance = initWithDataOperationManagerDelegate<LoadBalance>({}, self))
                balance->loadBalanceReachability(account);
            result = isCanRequest() ? loginfun(mapping.account, password, &reply, protocolerror)
                                    : GR::kNotCompleted;
        }
        // The reply names the user's folder and the session: one that cannot be a user's is
        // refused before anything is written under its name.
        if (result == GR::kSuccess && !IsUsableLoginReply(reply)) result = kInvalidLoginReply;
        if (result != GR::kSuccess) {
            detachManagerService();
            return result;
        }
        openOnlineSession(*context, *reply, password);

        result = checkVersion();
        if (result == GR::kSuccess) result = prepareUserData(password, reply);
        detachManagerService();
        if (result != GR::kSuccess) return result;
    }

    // A login stopped on the way opens no session.
    if (!isCanRequest()) return GR::kNotCompleted;
    saveLastUser(*context, last, mapping, account, sso);
    applyDefaultEnterprise(*context);

    if (!isCanRequest()) return GR::kNotCompleted;
    auto delegate = loginDelegate();
    if (delegate && delegate->respondsToLogin(Op::willStartInitBackgroundService))
        delegate->willStartInitBackgroundService();
    const int32_t started = InitBackgroundService(offline);
    if (delegate && delegate->respondsToLogin(Op::didFinishInitBackgroundService))
        delegate->didFinishInitBackgroundService();
    if (started == GR::kSuccess) context->setM_bLogined(true);
    return started;
}

int32_t CUserManager::checkVersion() {
    auto delegate = loginDelegate();
    if (!delegate || !delegate->respondsToLogin(Op::newVersionNeedUpdate)) return GR::kSuccess;
    sendLoginStatus("验证版本⋯⋯");
    auto self = std::static_pointer_cast<CManagerService>(shared_from_this());
    auto checker = initWithManagerServiceDelegate<CSystemMessageManager>(delegate, self);
    if (!checker) return GR::kNotCompleted;
    // A check that never ran (its manager terminated meanwhile) did not find the client up
    // to date.
    int32_t code = GR::kNotCompleted;
    std::shared_ptr<CUpdateSoftwareObj> update;
    // On this thread whatever thread the login runs on: the login waits for the answer, and
    // the block writes into this frame.
    checker->CheckVersionAndAuthenticationSyncComplete(
        [&](int32_t answer, std::shared_ptr<CUpdateSoftwareObj> reply, ErrorPtr) {
            code = answer;
            update = std::move(reply);
        });
    if (code == 0 || code == GR::kServerError || code == GR::kNotCompleted) return code;
    if (!isNewVersion(code)) return GR::kSuccess;
    code = delegate->newVersionNeedUpdate(code, update);
    // A page that cannot be opened leaves the user nothing to install: the login goes on as
    // if the update had been declined.
    if (isNewVersion(code) && openUpdatePage(update)) return code;
    return GR::kSuccess;
}

int32_t CUserManager::prepareUserData(const std::string& password,
                                      const std::shared_ptr<CRegisterObj>& reply) {
    auto context = CContext::GetContext();
    if (!context) return GR::kNotCompleted;
    auto self = std::static_pointer_cast<CManagerService>(shared_from_this());
    auto delegate = std::dynamic_pointer_cast<CManagerServiceDelegate>(this->delegate());
    InitUserDir();
    SavePsw(password);

    const uint32_t transport =
        CProtocolTransformType::getTransformType(CLoginByMobileProtocol::kCommandID);
    if (transport == CProtocolTransformType::kHTTPSREST) {
        const int32_t enterprise = reply->enterprierNumber();
        context->setM_nEnterprisenumber(enterprise);
        if (!FileManager::isDirectory(enterprisePath(context->m_szUserpath(), enterprise))) {
            auto contacts = initWithManagerServiceDelegate<CContactMessageManager>(delegate, self);
            if (!contacts) return GR::kNotCompleted;
            contacts->SaveDefaultEnterprise(enterprise);
            contacts->InitEnterpriseDir(enterprise);
        }
        return GR::kSuccess;
    }
    if (transport != CProtocolTransformType::kSocketStream) return GR::kSuccess;

    if (!IsUserInfoExist() && context->m_bGetuserinfo()) {
        sendLoginStatus("获取用户信息⋯⋯");
        auto users = initWithManagerServiceDelegate<CUserManager>(delegate, self);
        if (!users) return GR::kNotCompleted;
        int32_t code = kUserInfoFailed;
        // In place, as the version check: the block writes into this frame.
        users->GetUserInfoSyncComplete(false, false,
                                       [&](int32_t answer, auto, auto) { code = answer; });
        if (code != GR::kSuccess && code != GR::kNotCompleted) code = kUserInfoFailed;
        if (code != GR::kSuccess) return code;
    }

    auto contacts = initWithManagerServiceDelegate<CContactMessageManager>(delegate, self);
    if (!contacts) return GR::kNotCompleted;
    // The enterprise the user chose (from the enterprises screen, or the first of an earlier
    // list).
    const int32_t chosen = defaultEnterprise(context->m_szUserpath());
    if (contacts->IsEnterpriseDBEmpty() >= 1 && chosen > 0) return GR::kSuccess;
    sendLoginStatus("获取企业目录⋯⋯");
    auto sync = initWithManagerServiceDelegate<CContactMessageManager>(delegate, self);
    if (!sync) return GR::kNotCompleted;
    int32_t code = kEnterpriseListFailed;
    std::optional<ObjectArray<CContactObj>> list;
    sync->SynchronizeDownloadSyncComplete(kEnterpriseTeam, true,
                                          [&](int32_t answer, auto enterprises, auto) {
                                              code = answer;
                                              list = std::move(enterprises);
                                          });
    if (code != GR::kSuccess && code != GR::kNotCompleted) code = kEnterpriseListFailed;
    // A stored list makes its first enterprise the default when the session has none, and no
    // login's session has one yet. The user's own choice stays while the list still holds
    // it: the list is downloaded again whenever its database is empty, as after a clearing of
    // the local data, which keeps "usercfg.plist".
    if (code == GR::kSuccess && chosen > 0 && list &&
        std::any_of(list->begin(), list->end(), [&](const auto& enterprise) {
            return enterprise && enterprise->nContactnumber() == chosen;
        }))
        contacts->SaveDefaultEnterprise(chosen);
    // The configuration may name the enterprise the user starts in.
    const std::string epinfo = context->m_szGetepinfo();
    if (!epinfo.empty() && list) {
        const int32_t wanted = Value(epinfo).intValue();
        for (const auto& enterprise : *list) {
            if (!enterprise || enterprise->nContactnumber() != wanted) continue;
            std::make_shared<CContactMessageManager>()->SaveDefaultEnterprise(wanted);
            break;
        }
    }
    return code;
}

int32_t CUserManager::LoginByMobile(const std::string& account, const std::string& password,
                                    bool offline, ErrorPtr* protocolerror) {
    return Login(
        account, password, offline,
        [this](const std::optional<std::string>& mobile, const std::string& psw,
               std::shared_ptr<CRegisterObj>* output, ErrorPtr* error) {
            return lastingServiceExchange(
                {.offlineTest = false}, [&](CGWService& service, const CContextFields&) {
                    return service.loginByMobile(mobile, psw, output, error);
                });
        },
        protocolerror);
}

int32_t CUserManager::LoginBySSO(const std::string& account, const std::string& password,
                                 bool offline, ErrorPtr* protocolerror) {
    return Login(
        account, password, offline,
        [this](const std::optional<std::string>& number, const std::string& psw,
               std::shared_ptr<CRegisterObj>* output, ErrorPtr* error) {
            return lastingServiceExchange({.offlineTest = false},
                                          [&](CGWService& service, const CContextFields&) {
                                              return service.loginSSO(number, psw, output, error);
                                          });
        },
        protocolerror);
}

namespace {

Value errorValue(const std::shared_ptr<NSError>& error) {
    return error ? Value(error) : Value();
}

// A login function that sends nothing and answers the reply the caller already holds.
CUserManager::LoginFunction answerWith(std::shared_ptr<CRegisterObj> registerObj) {
    return [registerObj = std::move(registerObj)](
               const std::optional<std::string>&, const std::string&,
               std::shared_ptr<CRegisterObj>* output, CUserManager::ErrorPtr*) {
        if (output) *output = registerObj;
        return GR::kSuccess;
    };
}

}  // namespace

uint32_t CUserManager::loginByMobile(const std::string& account, const std::string& password,
                                     bool offline, LoginComplete complete) {
    auto stopped = [this, complete] {
        requestComplete(GatewayResultCode::kNotCompleted, Value(), Value(),
                        [complete](int32_t code, const Value&, const Value&) {
                            if (complete) complete(code, nullptr);
                        });
    };
    return requestAsyncComplete(
        [this, account, password, offline, complete = std::move(complete)] {
            progressViewBegin();
            ErrorPtr error;
            const int32_t result = LoginByMobile(account, password, offline, &error);
            requestComplete(result, Value(), errorValue(error),
                            [complete](int32_t code, const Value&, const Value& failure) {
                                if (complete) complete(code, failure.objectAs<NSError>());
                            });
            progressViewEnd();
        },
        std::move(stopped));
}

uint32_t CUserManager::LoginBySSOAsyncComplete(const std::string& account,
                                               const std::string& password, bool offline,
                                               LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, account, password, offline, complete = std::move(complete)] {
            progressViewBegin();
            ErrorPtr error;
            const int32_t result = LoginBySSO(account, password, offline, &error);
            if (complete) complete(result, error);
            progressViewEnd();
        },
        std::move(stopped));
}

uint32_t CUserManager::loginByRegisterObj(std::shared_ptr<CRegisterObj> registerObj,
                                          LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, registerObj = std::move(registerObj), complete = std::move(complete)] {
            // Without an object there is nothing to log in with and no server was asked: no
            // session opens, and no reply is called invalid.
            if (!registerObj) {
                if (complete) complete(kNotLoggedIn, nullptr);
                return;
            }
            progressViewBegin();
            ErrorPtr error;
            const int32_t result = Login("", "", false, answerWith(registerObj), &error);
            if (complete) complete(result, error);
            progressViewEnd();
        },
        std::move(stopped));
}

uint32_t CUserManager::loginByQuickCode(const std::string& quickCode, LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, quickCode, complete = std::move(complete)] {
            progressViewBegin();
            ErrorPtr error;
            const int32_t result = Login(
                quickCode, "", false,
                [this](const std::optional<std::string>& code, const std::string&,
                       std::shared_ptr<CRegisterObj>* output, ErrorPtr* failure) {
                    return lastingServiceExchange({.offlineTest = false},
                                                  [&](CGWService& service, const CContextFields&) {
                                                      return service.quickLoginWithQuickCode(
                                                          code, std::nullopt, output, failure);
                                                  });
                },
                &error);
            if (complete) complete(result, error);
            progressViewEnd();
        },
        std::move(stopped));
}

int32_t CUserManager::SimpleLogin(const std::string& account, const std::string& password,
                                  bool offline, const SimpleLoginFunction& loginfun,
                                  ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (!context) return GR::kNotCompleted;
    if (!offline && !reachableForLogin(*context)) return GR::kOffline;
    progressViewBegin();
    const LastUser last = LastUser::of(context->m_dicLastuser());
    const std::optional<std::string> send = mapAccount(last, account).account;
    int32_t result = GR::kSuccess;
    if (offline) {
        if (!send || !CheckPassword(*send, password) ||
            !openOfflineSession(*context, last, password, false))
            result = kWrongOfflinePassword;
    } else {
        std::shared_ptr<CRegisterObj> reply;
        result = loginfun ? loginfun(*service(), send, password, &reply, protocolerror)
                          : GR::kNotCompleted;
        // A success without a reply, or with one that cannot be a user's, opens no session.
        if (result == GR::kSuccess && !IsUsableLoginReply(reply)) result = kInvalidLoginReply;
        if (result == GR::kSuccess) {
            openOnlineSession(*context, *reply, reply->password().value_or(""));
            result = checkVersion();
        }
        detachManagerService();
    }
    progressViewEnd();
    return result;
}

uint32_t CUserManager::SimpleLoginByMobile(const std::string& account, const std::string& password,
                                           bool offline, LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, account, password, offline, complete = std::move(complete)] {
            ErrorPtr error;
            int32_t result = SimpleLogin(
                account, password, offline,
                [](CGWService& service, const std::optional<std::string>& mobile,
                   const std::string& psw, std::shared_ptr<CRegisterObj>* output,
                   ErrorPtr* failure) {
                    return service.loginByMobile(mobile, psw, output, failure);
                },
                &error);
            if (!isCanRequest()) result = GR::kNotCompleted;
            if (complete) complete(result, error);
        },
        std::move(stopped));
}

uint32_t CUserManager::simpleLoginByQuickCode(const std::string& quickCode,
                                              LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, quickCode, complete = std::move(complete)] {
            ErrorPtr error;
            int32_t result = SimpleLogin(
                quickCode, "", false,
                [](CGWService& service, const std::optional<std::string>& code, const std::string&,
                   std::shared_ptr<CRegisterObj>* output, ErrorPtr* failure) {
                    return service.quickLoginWithQuickCode(code, std::nullopt, output, failure);
                },
                &error);
            if (!isCanRequest()) result = GR::kNotCompleted;
            if (complete) complete(result, error);
        },
        std::move(stopped));
}

uint32_t CUserManager::simpleLoginByRegisterObj(std::shared_ptr<CRegisterObj> registerObj,
                                                LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, registerObj = std::move(registerObj), complete = std::move(complete)] {
            ErrorPtr error;
            const LoginFunction answer = answerWith(registerObj);
            int32_t result = SimpleLogin(
                "", "", false,
                [&answer](CGWService&, const std::optional<std::string>& account,
                          const std::string& psw, std::shared_ptr<CRegisterObj>* output,
                          ErrorPtr* failure) { return answer(account, psw, output, failure); },
                &error);
            if (!isCanRequest()) result = GR::kNotCompleted;
            if (complete) complete(result, error);
        },
        std::move(stopped));
}

int32_t CUserManager::LoginByDummy(const std::string& usernumber,
                                   const std::string& enterprisenumber,
                                   const std::string& sessionid) {
    auto context = CContext::GetContext();
    if (!context) return GR::kSuccess;
    const std::string documents = FileManager::documentsDirectory();
    const int32_t enterprise = Value(enterprisenumber).intValue();
    context->update([&](CContextFields& f) {
        f.m_sessionid = CGUID::GUIDBytesWithGUIDString(sessionid);
        f.m_szAccountno = kDummyCredential;
        f.m_szPsw = kDummyCredential;
        f.m_nUsernumber = Value(usernumber).intValue();
        f.m_szUsernumber = usernumber;
        f.m_szUserpath = documents + "/" + usernumber;
        f.m_nEnterprisenumber = enterprise;
        f.m_szUserdefaulteppath = enterprisePath(f.m_szUserpath, enterprise);
    });
    InitUserDir();
    std::make_shared<CContactMessageManager>()->InitEnterpriseDir(enterprise);
    return GR::kSuccess;
}

uint32_t CUserManager::logoutComplete(LoginComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, complete = std::move(complete)] {
            ErrorPtr error;
            const int32_t result = lastingServiceExchange(
                {.offlineTest = false}, [&](CGWService& service, const CContextFields&) {
                    return service.logout(nullptr, &error);
                });
            if (complete) complete(result, error);
        },
        std::move(stopped));
}
