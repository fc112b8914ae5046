// The login: reachability, the offline check, the account mapping, the load-balance retry,
// the version check, the user data, the last-user record and the service start; the account
// requests; and one whole session from an empty documents directory, its push engine logged in
// to a real prosody.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "CContactMessageManager.h"
#include "CDispatchHelpers.h"
#include "COperationQueueShell.h"
#include "KeyedArchive.h"
#include "LoginTestSupport.h"
#include "NetworkReachability.h"
#include "PropertyList.h"
#include "ProsodyServer.h"
#include "UIApplication.h"

using namespace logintest;

namespace {

using LoginAnswer = Answer<int32_t, std::shared_ptr<NSError>>;
using LoginOp = CUserManagerDelegate::LoginOp;

// Typed as the account in most logins, stored as the mobile number in storedRecord's userinfo, and
// sent back by every scripted register reply, so each login path meets the same number.
constexpr const char* kMobile = "13800000000";
// The single enterprise the default enterprise list returns, so a successful login expects it as
// the default unless a case scripts a second one such as 2002.
constexpr int32_t kEnt = 2001;

// The record of user 1001 as an earlier login on this device left it.
Dictionary storedRecord(const std::string& loginkey) {
    // Both keys take the argument, so a caller picks which userinfo entry the login maps the typed
    // account through; the nickname "Li" lets a case see whether the stored information was kept
    // or built anew.
    return Dictionary{
        {"loginkey", Value(loginkey)},
        {"displaykey", Value(loginkey)},
        {"userinfo", Value(Dictionary{{"usernumber", Value(kUserText)},
                                      {"mobilenumber", Value(kMobile)},
                                      {"ssonumber", Value("")},
                                      {"nickname", Value("Li")}})},
    };
}

// How the push engine's login to the server ended, heard on the main queue.
class AuthenticationOutcome : public XMPPStreamDelegate {
public:
    // Set by both callbacks, so a wait loop can stop on a failed login as well as on a successful
    // one; only the success callback also sets authenticated.
    bool ended = false;
    bool authenticated = false;
    // The chained assignment sets both flags to true in one step.
    void xmppStreamDidAuthenticate(XMPPStream&) override { ended = authenticated = true; }
    void xmppStreamDidNotAuthenticate(XMPPStream&, const XMPPElement&) override { ended = true; }
};

// Each test gets a fresh context, a reachable network, a live operation queue, recording
// neighbours and a gateway scripted for a successful login; the destructor undoes each of these.
class LoginTest : public ManagerTest {
protected:
    // The delegate and log members are built before this body runs, so freshContext can already
    // hand the delegate to the new manager.
    LoginTest() {
        freshContext();
        // Every test starts reachable; a test that needs no network sets the flags to 0, and the
        // destructor passes nullopt to lift the override entirely.
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        COperationQueueShell::InitOperationQueue();
        // The neighbours write into the same log as the delegate, so their calls and the login's
        // steps appear in one order.
        neighbours = RecordingNeighbours::install(log);
        // Each neighbour call is tagged with the request counts seen so far, e.g. "after 4+0"
        // means four gateway requests and none to the enterprise server had arrived when it ran.
        neighbours->stamp = [this] {
            return "after " + std::to_string(gateway.requestCount()) + "+" +
                   std::to_string(enterprise.requestCount());
        };
        UIApplication::sharedApplication()->reset();
        scriptGateway();
        // The enterprise server answers the directory request with one entry; its other commands
        // keep whatever the peer answers by default.
        enterprise.script(kBusinessDirectory, GatewayReply::ok(directoryReply({{"Sales", "N1"}})));
    }
    // Engines go first, while the operation queue and the neighbours they were started with still
    // exist.
    ~LoginTest() override {
        releaseSessionEngines();
        RecordingNeighbours::uninstall();
        COperationQueueShell::ReleaseOperationQueue();
        // nullopt lifts the override, so the next test sees real flags until its own constructor
        // sets them again.
        NetworkReachability::overrideAllFlags(std::nullopt);
        UIApplication::sharedApplication()->reset();
    }

    // The context as the login screen loads it before a login: endpoints and version only.
    void freshContext(std::optional<Dictionary> lastuser = std::nullopt) {
        // The context is cleared before the update, so any field not listed keeps its default;
        // failed logins rely on this when they expect an empty user number and session.
        CContext::clearContext();
        context()->update([&](CContextFields& f) {
            f.m_szVip = gateway.host();
            f.m_nVport = gateway.port();
            f.m_szEip = enterprise.host();
            f.m_nEport = enterprise.port();
            f.m_szLVSip1 = balancerA.host();
            f.m_nLVSport1 = balancerA.port();
            f.m_szLVSip2 = balancerB.host();
            f.m_nLVSport2 = balancerB.port();
            // Build 230 matches the build the default version reply reports, so an unchanged login
            // is never asked about an update.
            f.m_szVersionname = "2.3.0";
            f.m_nClienttypeno = 2;
            f.m_nBuildno = 230;
            f.m_nVersionno = 23;
            // With this flag on the login fetches the user information;
            // WithoutTheUserInformationFlagNoUserIsFetched turns it off.
            f.m_bGetuserinfo = true;
            // nullopt stands for a device on which nobody logged in; otherwise the record decides
            // how the typed account is mapped.
            f.m_dicLastuser = std::move(lastuser);
        });
        // A new manager for every fresh context, each bound to the same recording delegate so the
        // log covers the whole test.
        manager = CManagerService::initWithManagerServiceDelegate<CUserManager>(delegate);
    }
    // The gateway's answers: a successful login of user 1001 with its one enterprise, unless
    // `changes` replaces some.
    std::map<int16_t, GatewayReply> gatewayReplies(
        const std::map<int16_t, GatewayReply>& changes = {}) const {
        // Both login commands answer with the same registration of user kUser and session, the
        // version reply matches build 230, and the list holds kEnt alone.
        std::map<int16_t, GatewayReply> replies = {
            {kLoginByMobile, GatewayReply::ok(registerReply(kMobile, kUser, session))},
            {kLoginSSO, GatewayReply::ok(registerReply(kMobile, kUser, session))},
            {kCheckVersion, GatewayReply::ok(updateReply({.build = 230}))},
            {kGetUserInfo, GatewayReply::ok(userInfoReply(kUser, "张三"))},
            {kSynchronizeDownload, GatewayReply::ok(enterpriseListReply({{kEnt, "A"}}))},
        };
        // insert_or_assign lets a change replace a default reply or add a command the defaults
        // lack, e.g. kGetMessageList in the end-to-end test.
        for (const auto& [command, reply] : changes) replies.insert_or_assign(command, reply);
        return replies;
    }
    void scriptGateway(const std::map<int16_t, GatewayReply>& changes = {}) {
        // The script is cleared first, so a reply set for an earlier case never answers in this
        // one.
        gateway.clearScript();
        for (const auto& [command, reply] : gatewayReplies(changes)) gateway.script(command, reply);
    }
    // Answers the peer from `replies` (any other command with an empty success) and adds each
    // request to `requests` as "<name> <command>", so that the requests of several peers show
    // in the one order in which they arrived.
    static void answerAndRecord(GatewayPeer& peer, const std::string& name,
                                std::map<int16_t, GatewayReply> replies,
                                std::shared_ptr<CallLog> requests) {
        peer.clearScript();
        // The fallback answers every command; the replies map and the log are captured by value,
        // so the lambda stays valid after the caller's map is gone.
        peer.fallback([name, replies = std::move(replies),
                       requests = std::move(requests)](const GatewayRequest& request) {
            // The shared CallLog is given to both peers, so the gateway's and the enterprise
            // server's requests land in the single order they arrived.
            requests->add(name + " " + std::to_string(request.commandId));
            auto reply = replies.find(request.commandId);
            // A command missing from the map gets an empty success rather than no answer, so no
            // request hangs.
            return reply == replies.end() ? GatewayReply::ok() : reply->second;
        });
    }
    // Back to a device on which nobody has logged in.
    void forgetEverything() {
        // Engines are released before the user data is removed and the context cleared, the same
        // order the fixture's destructor keeps.
        releaseSessionEngines();
        removeUserData();
        freshContext();
        // The log is cleared so a case sees only the calls of its own login.
        log->clear();
        UIApplication::sharedApplication()->reset();
        scriptGateway();
    }
    // What an earlier online login of user 1001 left: the password file, the default
    // enterprise and its catalogue.
    void leaveEarlierLogin(const std::string& password) {
        // Creating the enterprise folder with the flag set also makes the user folder above it.
        ASSERT_TRUE(FileManager::createDirectory(entFolder(kEnt), true));
        const std::string before = context()->m_szUserpath();
        // SavePsw writes into the folder the context names, so the path points at the user folder
        // only for the save and then goes back to what the screen loaded, usually empty.
        context()->setM_szUserpath(userFolder());
        ASSERT_TRUE(manager->SavePsw(password));
        context()->setM_szUserpath(before);
        // The default enterprise is stored as text, the same form the list download writes and
        // reads back.
        Dictionary cfg{{"defaultenterprise", Value(std::to_string(kEnt))}};
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, userFolder() + "/usercfg.plist", true));
        // An empty archived array stands for the enterprise's catalogue, which the offline refresh
        // treats as already fetched.
        ASSERT_TRUE(
            KeyedArchiver::archiveRootObject(Value(Array{}), entFolder(kEnt) + "/affairnc"));
    }

    // Drives the asynchronous login, expects it to be accepted, waits for the block and returns
    // its code, passing the error out only when the caller asks.
    int32_t login(const std::string& account, const std::string& password, bool offline,
                  std::shared_ptr<NSError>* error = nullptr) {
        LoginAnswer answer;
        EXPECT_EQ(manager->loginByMobile(account, password, offline, answer.block()),
                  CDataOperationManager::kRequestAccepted);
        EXPECT_TRUE(answer.wait());
        if (error) *error = answer.get<1>();
        return answer.get<0>();
    }
    // The synchronous login on a worker, as the wrappers run it.
    int32_t loginOnWorker(const std::string& account, const std::string& password, bool offline) {
        Answer<int32_t> answer;
        dispatchGlobalQueueAsync([&, block = answer.block()] {
            block(manager->LoginByMobile(account, password, offline, nullptr));
        });
        EXPECT_TRUE(answer.wait());
        return answer.get<0>();
    }

    // Reads the record from the system configuration on disk, not from the context, so it shows
    // what the login wrote; a missing file or a non-dictionary entry gives nullopt.
    static std::optional<Dictionary> storedLastUser() {
        auto syscfg = CContext::getDocumentSysCfgDictionary();
        if (!syscfg || !syscfg->get("lastuser").isDictionary()) return std::nullopt;
        return *syscfg->get("lastuser").dictionary();
    }
    // The commands the peer received, from the request with this index on.
    static std::vector<int16_t> commands(const GatewayPeer& peer, size_t from = 0) {
        std::vector<int16_t> ids;
        const auto requests = peer.requests();
        for (size_t i = from; i < requests.size(); ++i) ids.push_back(requests[i].commandId);
        return ids;
    }
    // The account the latest login request sent.
    std::string sentAccount(int16_t command = kLoginByMobile) const {
        auto requests = gateway.requestsFor(command);
        if (requests.empty()) return "<none>";
        FrameReader body = requests.back().bodyReader();
        return body.string();
    }

    // Only balancerA is ever scripted; balancerB just fills the second balancer slot in the
    // context.
    GatewayPeer balancerA;
    GatewayPeer balancerB;
    // The session bytes every scripted login reply returns, so a test can compare the context's
    // session id against them.
    const PeerGuid session = sessionBytes();
    // Shared by the delegate, the neighbours and the logging heartbeat engine, so all their calls
    // sit in one list.
    std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
    std::shared_ptr<RecordingNeighbours> neighbours;
    std::shared_ptr<RecordingLoginDelegate> delegate =
        std::make_shared<RecordingLoginDelegate>(log);
    std::shared_ptr<CUserManager> manager;
};

// --- Reachability and the offline login ------------------------------------------------------

TEST_F(LoginTest, AnUnreachableNetworkAnswersAtOnceAndMarksTheContextOffline) {
    // Flags of 0 mark nothing reachable, so the online login must answer without trying the
    // gateway.
    NetworkReachability::overrideAllFlags(0);
    EXPECT_EQ(loginOnWorker(kMobile, "secret", false), GatewayResultCode::kOffline);
    // The offline mark is checked only after the main queue's pending work has run.
    RunLoop::main().runPending();
    EXPECT_TRUE(context()->m_bIsoffline());
    EXPECT_EQ(gateway.requestCount(), 0u);
    EXPECT_TRUE(log->calls().empty());
    // The delegate gets no call of any kind when the network is down.
    EXPECT_EQ(delegate->hooks(), 0);
}

TEST_F(LoginTest, AnOfflineLoginOpensTheLastUsersSessionWithTheRightPasswordOnly) {
    leaveEarlierLogin("secret");
    NetworkReachability::overrideAllFlags(0);  // offline needs no network
    struct Case {
        const char* name;
        std::optional<Dictionary> record;
        std::string typed;
        std::string password;
        int32_t result;
    };
    // The first three cases each expect 50003; the fourth shows that a right password alone
    // succeeds, whatever account is typed.
    const Case cases[] = {
        {"wrong password", storedRecord("mobilenumber"), kMobile, "guess", 50003},
        {"no record", std::nullopt, kMobile, "secret", 50003},
        {"record without a user number",
         Dictionary{{"loginkey", Value("mobilenumber")}, {"userinfo", Value(Dictionary{})}},
         kMobile, "secret", 50003},
        // The typed account plays no part: the password opens the last user's session.
        {"another account typed", storedRecord("mobilenumber"), "somebody", "secret", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context carries the case's record, and removing the system configuration lets
        // the success case check that the login wrote a new last-user record.
        freshContext(c.record);
        FileManager::removeItem(CContext::documentSysCfgPath());
        EXPECT_EQ(login(c.typed, c.password, true), c.result);
        const CContextFields f = context()->snapshot();
        // A successful offline login fills the session from the last user's record: account
        // kMobile, user kUser, the user folder, and both the offline and logged-in marks.
        if (c.result == 1) {
            EXPECT_EQ(f.m_szAccountno, kMobile);
            EXPECT_EQ(f.m_szPsw, "secret");
            EXPECT_EQ(f.m_nUsernumber, kUser);
            EXPECT_EQ(f.m_szUsernumber, kUserText);
            EXPECT_EQ(f.m_szUserpath, userFolder());
            EXPECT_TRUE(f.m_bIsoffline);
            EXPECT_TRUE(f.m_bLogined);
            EXPECT_TRUE(storedLastUser().has_value());
        } else {
            // Nothing changes.
            EXPECT_EQ(f.m_szUsernumber, "");
            EXPECT_EQ(f.m_szPsw, "");
            EXPECT_FALSE(f.m_bLogined);
            EXPECT_FALSE(FileManager::fileExists(CContext::documentSysCfgPath()));
            EXPECT_FALSE(log->contains("will start services"));
        }
        log->clear();
        // Engines of a successful case are released so the next case starts none of them twice.
        releaseSessionEngines();
    }
    // None of the four cases sends a request to either server.
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 0u);
}

// No earlier login left a password file here, so neither an empty nor a real password matches:
// both give 50003.
TEST_F(LoginTest, WithoutAPasswordFileNoOfflinePasswordMatches) {
    freshContext(storedRecord("mobilenumber"));
    EXPECT_EQ(login(kMobile, "", true), 50003);
    EXPECT_EQ(login(kMobile, "secret", true), 50003);
}

// A reset forgets the remembered password: an offline login of that user is refused whatever
// is typed, and told apart from a wrong password, which it is not; the next online login
// remembers the new password for the offline ones.
TEST_F(LoginTest, AnOfflineLoginAfterAPasswordResetIsToldItNeedsTheNetwork) {
    NetworkReachability::overrideAllFlags(0);
    struct Case {
        const char* name;
        std::function<void()> leave;  // the password file of user 1001
        std::string password;
        int32_t result;
    };
    // Leaves an earlier login with "secret", then resets it; ForgetPswOfAccount returns the
    // account it reset, checked so a failed reset stops the test.
    const auto forgotten = [this] {
        leaveEarlierLogin("secret");
        ASSERT_EQ(CUserManager::ForgetPswOfAccount(kUserText), kUserText);
    };
    const Case cases[] = {
        {"reset, the new password typed", forgotten, "renewed",
         CUserManager::kOfflinePasswordForgotten},
        {"reset, the old password typed", forgotten, "secret",
         CUserManager::kOfflinePasswordForgotten},
        {"reset, nothing typed", forgotten, "", CUserManager::kOfflinePasswordForgotten},
        {"a wrong password", [this] { leaveEarlierLogin("secret"); }, "guess", 50003},
        // A session opened with a registration object saves no password: the empty file.
        {"no password saved", [this] { leaveEarlierLogin(""); }, "secret", 50003},
        {"no password file", [] { FileManager::createDirectory(userFolder(), true); }, "secret",
         50003},
    };
    // User data is removed in each case so the password file of one case never answers the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeUserData();
        c.leave();
        // An ASSERT inside the lambda returns only from the lambda, so the fatal failure is
        // checked here to end the test.
        if (HasFatalFailure()) return;
        freshContext(storedRecord("mobilenumber"));
        EXPECT_EQ(login(kMobile, c.password, true), c.result);
        // Whatever the code, no case opens a session or sets a user number.
        EXPECT_FALSE(context()->m_bLogined());
        EXPECT_EQ(context()->m_szUsernumber(), "");
        releaseSessionEngines();
    }
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 0u);

    // Online again, the new password is remembered and takes the offline login once more.
    removeUserData();
    forgotten();
    NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
    freshContext(storedRecord("mobilenumber"));
    // An online login with the new password is needed before the offline one can take it.
    ASSERT_EQ(login(kMobile, "renewed", false), 1);
    releaseSessionEngines();
    // The successful online login clears the reset mark of the account.
    EXPECT_FALSE(CUserManager::IsPswForgotten(kUserText));
    NetworkReachability::overrideAllFlags(0);
    // The record this online login stored is loaded as the screen would, so the offline login maps
    // to the same user and takes "renewed".
    freshContext(storedLastUser());
    EXPECT_EQ(login(kMobile, "renewed", true), 1);
}

// --- The account mapping and the last-user record --------------------------------------------

TEST_F(LoginTest, ATypedMobileNumberSendsTheStoredUserNumberAndBecomesTheKeys) {
    // Keyed by usernumber, the record makes the login send the stored user number for the typed
    // mobile number, although the new record is keyed by what was typed.
    const Dictionary record = storedRecord("usernumber");
    freshContext(record);
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_EQ(sentAccount(), kUserText);

    // The test stops with an exception if no record was stored, since value() throws on nullopt.
    const Dictionary stored = storedLastUser().value();
    EXPECT_EQ(stored.get("loginkey"), Value("mobilenumber"));
    EXPECT_EQ(stored.get("displaykey"), Value("mobilenumber"));
    const Dictionary expected{{"usernumber", Value(kUserText)},
                              {"mobilenumber", Value(kMobile)},
                              {"ssonumber", Value("")},
                              {"nickname", Value("Li")}};
    EXPECT_EQ(stored.get("userinfo"), Value(expected));
    // The record in memory stays as the login read it.
    EXPECT_EQ(context()->m_dicLastuser(), record);
}

TEST_F(LoginTest, TheKeysFollowWhatWasTyped) {
    struct Case {
        const char* name;
        std::optional<Dictionary> record;
        std::string typed;
        std::string sent;
        std::string loginkey;
        std::string displaykey;
        std::string nickname;
    };
    // A non-text login key: the login cannot read it as the name of an entry.
    Dictionary mistyped = storedRecord("usernumber");
    mistyped.set("loginkey", Value(5));
    // A text key naming an entry the user information does not hold.
    Dictionary missingKey = storedRecord("usernumber");
    missingKey.set("loginkey", Value("qq"));
    // With no record the typed text goes out unchanged and names the keys; with an unusable key
    // the same happens and the nickname reads empty; typing the user number against a mobile
    // record sends the stored mobile number and keeps "Li".
    const Case cases[] = {
        {"first login, mobile", std::nullopt, kMobile, kMobile, "mobilenumber", "mobilenumber", ""},
        {"first login, user number", std::nullopt, kUserText, kUserText, "usernumber", "usernumber",
         ""},
        {"user number typed, record by mobile", storedRecord("mobilenumber"), kUserText, kMobile,
         "usernumber", "usernumber", "Li"},
        {"mistyped login key", mistyped, kMobile, kMobile, "mobilenumber", "mobilenumber", ""},
        {"login key naming nothing", missingKey, kMobile, kMobile, "mobilenumber", "mobilenumber",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // forgetEverything leaves no record, so the case's own record is loaded again right after
        // it.
        forgetEverything();
        freshContext(c.record);
        ASSERT_EQ(login(c.typed, "secret", false), 1);
        EXPECT_EQ(sentAccount(), c.sent);
        const Dictionary stored = storedLastUser().value();
        EXPECT_EQ(stored.get("loginkey"), Value(c.loginkey));
        EXPECT_EQ(stored.get("displaykey"), Value(c.displaykey));
        // The nickname shows whether the stored user information was carried into the new record.
        EXPECT_EQ(stored.get("userinfo").dictionary()->get("nickname"), Value(c.nickname));
    }

    // The new record starts from the stored user information, also when the login key is
    // empty or no text: its other entries stay.
    for (const Value& loginkey : {Value(""), Value(5)}) {
        // stringValue labels the trace, so the two keys are told apart in a failure.
        SCOPED_TRACE(loginkey.stringValue());
        Dictionary record = storedRecord("usernumber");
        record.set("loginkey", loginkey);
        Dictionary userinfo = *record.get("userinfo").dictionary();
        userinfo.set("company", Value("A"));
        record.set("userinfo", Value(userinfo));
        forgetEverything();
        freshContext(record);
        ASSERT_EQ(login(kMobile, "secret", false), 1);
        const Dictionary stored = storedLastUser().value();
        EXPECT_EQ(stored.get("userinfo").dictionary()->get("company"), Value("A"));
        EXPECT_EQ(stored.get("loginkey"), Value("mobilenumber"));
    }
}

TEST_F(LoginTest, SingleSignOnModeMakesTheTypedNumberTheLoginKey) {
    // The flag is written to the system configuration on disk, which the single sign-on login
    // reads and which must keep it afterwards.
    ASSERT_TRUE(CContext::saveSysCfgValue(Value(true), "loginwithsso"));
    LoginAnswer answer;
    manager->LoginBySSOAsyncComplete("sso-7", "secret", false, answer.block());
    ASSERT_TRUE(answer.wait());
    ASSERT_EQ(answer.get<0>(), 1);
    // The typed number goes out as the account of the single sign-on command, and the mobile login
    // command is not used.
    EXPECT_EQ(sentAccount(kLoginSSO), "sso-7");
    EXPECT_EQ(gateway.requestsFor(kLoginByMobile).size(), 0u);
    const Dictionary stored = storedLastUser().value();
    EXPECT_EQ(stored.get("loginkey"), Value("ssonumber"));
    EXPECT_EQ(stored.get("displaykey"), Value("ssonumber"));
    // The typed number is also stored as the ssonumber entry the new keys name.
    EXPECT_EQ(stored.get("userinfo").dictionary()->get("ssonumber"), Value("sso-7"));
    // The other keys of the configuration stay.
    EXPECT_TRUE(CContext::getDocumentSysCfgDictionary()->get("loginwithsso").boolValue());
}

// --- The login request -----------------------------------------------------------------------

TEST_F(LoginTest, OnlyAFailureThatMayComeFromAStaleServerAsksTheBalancers) {
    // Accepts no answers, so the first login attempt against it runs into its connect time-out.
    UnansweredPort nobody;
    // The balancers name the live gateway for the demo enterprise the login asks about.
    balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({
                                          {gateway.host(), gateway.port(), 100001, 7},
                                      })));
    // probes counts the balancer requests that ask about the enterprises "1,100001", the query
    // expected after a failure that may come from a stale gateway.
    struct Case {
        const char* name;
        bool gatewayAnswers;
        GatewayReply reply;
        int32_t result;
        size_t probes;
    };
    // A time-out and a malformed reply each lead to one probe, and the time-out's retry against
    // the live gateway succeeds; a refusal and a success without a reply object ask no balancer.
    const Case cases[] = {
        {"connect time-out", false, GatewayReply::ok(registerReply(kMobile, kUser, session)), 1, 1},
        {"refused", true, GatewayReply::error(-7, "wrong password"), 20001, 0},
        {"success without a reply object", true, GatewayReply::ok(),
         CUserManager::kInvalidLoginReply, 0},
        {"malformed reply", true, GatewayReply::ok(Data{1, 2, 3}), 30002, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        // Load balancing must be on for any probe to happen.
        context()->setM_bLoadbalance(true);
        // Only the time-out case points the gateway address at the silent port; the retry then
        // reaches the real gateway the balancer names.
        if (!c.gatewayAnswers) {
            context()->setM_szVip(nobody.host());
            context()->setM_nVport(nobody.port());
        }
        scriptGateway({{kLoginByMobile, c.reply}});
        // Peers keep their requests across cases, so counts are taken before and compared as
        // differences.
        const size_t loginsBefore = gateway.requestsFor(kLoginByMobile).size();
        const size_t probesBefore = balancerA.requestsFor(kGetBestServers).size();

        LoginAnswer answer;
        manager->loginByMobile(kUserText, "secret", false, answer.block());
        // Virtual time runs only until the first attempt gave up.
        for (int second = 0; second < 40 && !c.gatewayAnswers; ++second) {
            // The loop stops as soon as a probe arrives, so virtual time is not moved past the
            // first attempt's give-up.
            if (balancerA.requestsFor(kGetBestServers).size() > probesBefore) break;
            Clock::advance(1);
            RunLoop::main().runPending();
            // A short real wait gives the worker time to send the probe after each virtual second.
            balancerA.waitForRequests(probesBefore + 1, 0.05);
        }
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.get<0>(), c.result);
        size_t probes = 0;
        const auto asked = balancerA.requestsFor(kGetBestServers);
        // Only probes naming "1,100001" count; askedEnterprises also fills in the user number the
        // probe sent, which is ignored here.
        for (size_t i = probesBefore; i < asked.size(); ++i) {
            int32_t user = 0;
            if (askedEnterprises(asked[i], &user) == "1,100001") ++probes;
        }
        EXPECT_EQ(probes, c.probes);
        // When the gateway answers, a probe leads to one retry, so the malformed case sends two
        // login requests; in the time-out case the first attempt went to the silent port and the
        // gateway sees only the retry.
        EXPECT_EQ(gateway.requestsFor(kLoginByMobile).size() - loginsBefore,
                  c.gatewayAnswers ? 1 + c.probes : 1u);
        // The refusal carries the server's message as the error's domain.
        if (c.result == 20001) {
            ASSERT_NE(answer.get<1>(), nullptr);
            EXPECT_EQ(answer.get<1>()->domain(), "wrong password");
        }
        if (c.result != 1) {
            // The session fields stay as the screen loaded them.
            EXPECT_EQ(context()->m_szUsernumber(), "");
            EXPECT_TRUE(CGUID::isEmptyGUID(context()->m_sessionid()));
            EXPECT_FALSE(storedLastUser().has_value());
        }
        // The balancer is scripted again with the same live gateway before the next case.
        balancerA.clearScript();
        balancerA.script(kGetBestServers, GatewayReply::ok(serversReply({
                                              {gateway.host(), gateway.port(), 100001, 7},
                                          })));
    }
}

// --- The version check -----------------------------------------------------------------------

TEST_F(LoginTest, TheVersionAnswerDecidesWhetherTheLoginGoesOn) {
    struct Case {
        const char* name;
        GatewayReply reply;
        int32_t answer;  // the screen's answer to the question
        int32_t result;
        std::string question;  // what the screen was asked, if anything
        std::vector<std::string> opened;
    };
    // Build 230 asks nothing; 231 asks with 90001, and declining goes on to 1 while accepting ends
    // with 90001 and opens the URL; an enforced reply with build 100 asks with 90002; a URL with
    // no handler is accepted yet opens nothing and the login goes on.
    const Case cases[] = {
        {"up to date", GatewayReply::ok(updateReply({.build = 230})), 0, 1, "", {}},
        {"newer, declined",
         GatewayReply::ok(updateReply({.build = 231})),
         0,
         1,
         "version 90001 http://dl/2.4",
         {}},
        {"newer, accepted",
         GatewayReply::ok(updateReply({.build = 231})),
         90001,
         90001,
         "version 90001 http://dl/2.4",
         {"http://dl/2.4"}},
        {"forced, accepted",
         GatewayReply::ok(updateReply({.enforce = 1, .build = 100})),
         90002,
         90002,
         "version 90002 http://dl/2.4",
         {"http://dl/2.4"}},
        {"accepted, page without a handler",
         GatewayReply::ok(updateReply({.build = 231, .url = "ftp://dl/2.4"})),
         90001,
         1,
         "version 90001 ftp://dl/2.4",
         {}},
        {"check failed", GatewayReply::closeConnection(), 0, 0, "", {}},
        {"check refused", GatewayReply::error(-3, "old"), 0, 20001, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        scriptGateway({{kCheckVersion, c.reply}});
        // The screen's answer the delegate returns when asked about the version.
        delegate->versionAnswer = c.answer;
        EXPECT_EQ(login(kMobile, "secret", false), c.result);
        EXPECT_EQ(UIApplication::sharedApplication()->openedURLs(), c.opened);
        std::vector<std::string> questions;
        // Only entries starting with "version " are the screen's questions; every other call is
        // left out.
        for (const auto& call : log->calls())
            if (call.starts_with("version ")) questions.push_back(call);
        EXPECT_EQ(questions, c.question.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{c.question});
        // The four checks below tie user data, record, service start and the logged-in mark to
        // whether the login went past the version step.
        const bool goesOn = c.result == 1;
        // A login that stops here leaves no user data, record or services.
        EXPECT_EQ(FileManager::isDirectory(userFolder()), goesOn);
        EXPECT_EQ(storedLastUser().has_value(), goesOn);
        EXPECT_EQ(log->contains("will start services"), goesOn);
        EXPECT_EQ(context()->m_bLogined(), goesOn);
    }
}

// The synchronous login called on the main thread itself: the version check still runs in
// place, so its answer (here a refusal) decides the login, and no late answer is left behind.
TEST_F(LoginTest, TheVersionCheckRunsInPlaceEvenOnTheMainThread) {
    // Called on the main thread itself, where the version check still runs in place.
    ASSERT_TRUE(isMainThread());
    // A closed connection for the user information would fail the login if it were fetched, and
    // the empty request list shows it never was.
    scriptGateway({{kCheckVersion, GatewayReply::error(-3, "old")},
                   {kGetUserInfo, GatewayReply::closeConnection()}});
    // The synchronous call returns kServerError for the refused version check.
    EXPECT_EQ(manager->LoginByMobile(kMobile, "secret", false, nullptr),
              GatewayResultCode::kServerError);
    EXPECT_EQ(gateway.requestsFor(kCheckVersion).size(), 1u);
    EXPECT_TRUE(gateway.requestsFor(kGetUserInfo).empty());
    EXPECT_FALSE(FileManager::isDirectory(userFolder()));
    EXPECT_FALSE(context()->m_bLogined());

    // Answered: the user information and the enterprise list are fetched in place as well,
    // and the login goes on to its end.
    forgetEverything();
    // Counts are taken after forgetEverything, since the gateway keeps its earlier requests.
    const size_t infos = gateway.requestsFor(kGetUserInfo).size();
    const size_t lists = gateway.requestsFor(kSynchronizeDownload).size();
    EXPECT_EQ(manager->LoginByMobile(kMobile, "secret", false, nullptr), 1);
    EXPECT_EQ(gateway.requestsFor(kGetUserInfo).size(), infos + 1);
    EXPECT_EQ(gateway.requestsFor(kSynchronizeDownload).size(), lists + 1);
    EXPECT_TRUE(FileManager::fileExists(userFolder() + "/userinfo"));
    EXPECT_TRUE(context()->m_bLogined());
}

TEST_F(LoginTest, AScreenThatDoesNotAskAboutVersionsSkipsTheCheck) {
    // The delegate answers only the login-status operation, so the version check is skipped and no
    // service start is logged, yet the login still succeeds.
    delegate->answers = {LoginOp::loginStatus};
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_TRUE(gateway.requestsFor(kCheckVersion).empty());
    EXPECT_FALSE(log->contains("will start services"));
    EXPECT_TRUE(context()->m_bLogined());
}

// --- User information and enterprise list ----------------------------------------------------

TEST_F(LoginTest, AFailedUserOrEnterpriseStepStopsTheLoginWithItsCode) {
    struct Case {
        const char* name;
        GatewayReply userinfo;
        GatewayReply list;
        int32_t result;
        size_t listRequests;
    };
    // A refused or cut-short user information reply gives 50001 and the list is never asked for;
    // the same faults in the list give 50002 after one list request.
    const Case cases[] = {
        {"user information refused", GatewayReply::error(-1, "no"),
         GatewayReply::ok(enterpriseListReply({{kEnt, "A"}})), 50001, 0},
        {"user information cut short", GatewayReply::ok(Data{1}),
         GatewayReply::ok(enterpriseListReply({{kEnt, "A"}})), 50001, 0},
        {"enterprise list refused", GatewayReply::ok(userInfoReply(kUser, "张三")),
         GatewayReply::error(-1, "no"), 50002, 1},
        {"enterprise list cut short", GatewayReply::ok(userInfoReply(kUser, "张三")),
         GatewayReply::ok(Data{1, 2}), 50002, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        scriptGateway({{kGetUserInfo, c.userinfo}, {kSynchronizeDownload, c.list}});
        const size_t before = gateway.requestsFor(kSynchronizeDownload).size();
        EXPECT_EQ(login(kMobile, "secret", false), c.result);
        EXPECT_EQ(gateway.requestsFor(kSynchronizeDownload).size() - before, c.listRequests);
        // The session fields are set, the password file written, nothing else.
        EXPECT_EQ(context()->m_szUsernumber(), kUserText);
        EXPECT_FALSE(context()->m_bLogined());
        // The password file is already written by the time the user information step runs, so it
        // outlives the failure.
        EXPECT_TRUE(manager->CheckPassword(kUserText, "secret"));
        EXPECT_FALSE(storedLastUser().has_value());
    }
}

// Every name below the documents folder, relative to it.
std::set<std::string> documentsTree() {
    // The error_code form of the iterator lets a missing folder give an empty set instead of
    // throwing, and the loop stops at the first error.
    std::set<std::string> names;
    std::error_code ec;
    const std::filesystem::path root = documents();
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(std::filesystem::relative(it->path(), root).string());
    return names;
}

TEST_F(LoginTest, AReplyThatNamesNoUserOrNoSessionIsRefusedBeforeAnythingIsWritten) {
    const PeerGuid noSession{};
    struct Case {
        const char* name;
        GatewayReply reply;
    };
    // Each user number here, including both 32-bit limits, is refused, as is an empty session or a
    // success with no body.
    const Case cases[] = {
        {"user number -1", GatewayReply::ok(registerReply(kMobile, -1, session))},
        {"user number 0", GatewayReply::ok(registerReply(kMobile, 0, session))},
        {"user number -2^31",
         GatewayReply::ok(registerReply(kMobile, std::numeric_limits<int32_t>::min(), session))},
        {"user number 2^31-1",
         GatewayReply::ok(registerReply(kMobile, std::numeric_limits<int32_t>::max(), session))},
        {"empty session", GatewayReply::ok(registerReply(kMobile, kUser, noSession))},
        {"success without a body", GatewayReply::ok()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        // The whole tree is compared before and after, so any folder or file the refused login
        // made would show.
        const auto before = documentsTree();
        // The index of the first request of this case, so commands() sees only what the login
        // sent.
        const size_t sent = gateway.requests().size();
        scriptGateway({{kLoginByMobile, c.reply}});
        EXPECT_EQ(login(kMobile, "secret", false), CUserManager::kInvalidLoginReply);
        // No user folder, password file, log folder or last-user record; no session.
        EXPECT_EQ(documentsTree(), before);
        EXPECT_FALSE(storedLastUser().has_value());
        EXPECT_EQ(context()->m_szUsernumber(), "");
        EXPECT_EQ(context()->m_szUserpath(), "");
        EXPECT_TRUE(CGUID::isEmptyGUID(context()->m_sessionid()));
        EXPECT_FALSE(context()->m_bLogined());
        EXPECT_FALSE(log->contains("will start services"));
        // Nothing after the login request was sent.
        EXPECT_EQ(commands(gateway, sent), std::vector<int16_t>{kLoginByMobile});
    }
    // The same from a registration object handed over by the quick experience.
    forgetEverything();
    // A registration object naming user -1 is refused the same way and makes no folder named after
    // it.
    auto absurd = std::make_shared<CRegisterObj>();
    absurd->setUserNumber(-1);
    LoginAnswer answer;
    manager->loginByRegisterObj(absurd, answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), CUserManager::kInvalidLoginReply);
    EXPECT_FALSE(FileManager::fileExists(documents() + "/-1"));
    // No object at all (a quick experience of an earlier run): nothing to log in with and no
    // server asked, so no reply is called invalid; nothing opens and nothing is written.
    forgetEverything();
    const size_t sentBefore = gateway.requests().size();
    LoginAnswer none;
    // With no object the login answers kNotLoggedIn at once, asks no server and opens nothing.
    manager->loginByRegisterObj(nullptr, none.block());
    ASSERT_TRUE(none.wait());
    EXPECT_EQ(none.get<0>(), CUserManager::kNotLoggedIn);
    EXPECT_EQ(gateway.requests().size(), sentBefore);
    EXPECT_FALSE(context()->m_bLogined());
    EXPECT_FALSE(storedLastUser().has_value());
}

// The user's folder holds personal data: it and its folders are the owner's alone, and so is
// every file in it, also after the files are written again.
TEST_F(LoginTest, TheUsersFolderAndItsFilesAreTheOwnersAlone) {
    // Returns the permission bits, special bits included, or -1 when stat fails, so a missing path
    // fails the comparison.
    auto mode = [](const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return -1;
        return static_cast<int>(st.st_mode & 07777);
    };
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    // Every folder of the user, including the log folder under the documents directory, is
    // owner-only; each file below is owner read-write.
    EXPECT_EQ(mode(userFolder()), 0700);
    EXPECT_EQ(mode(userFolder() + "/log"), 0700);
    EXPECT_EQ(mode(userFolder() + "/ent"), 0700);
    EXPECT_EQ(mode(documents() + "/log/" + kUserText), 0700);
    for (const char* name : {"password", "userinfo", "usercfg.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(mode(userFolder() + "/" + name), 0600);
    }
    // The databases come with the bundle as the build makes it.
    for (const char* name : {"location.db", "enterpriseinfo.db"}) {
        SCOPED_TRACE(name);
        if (FileManager::fileExists(userFolder() + "/" + name)) {
            EXPECT_EQ(mode(userFolder() + "/" + name), 0600);
        }
    }
    // Written again whole, as the login screen and the enterprise list do.
    ASSERT_TRUE(PropertyList::updateDictionary(
        userFolder() + "/usercfg.plist",
        [](Dictionary& cfg) { cfg.set("offlinelogin", Value("1")); }));
    EXPECT_EQ(mode(userFolder() + "/usercfg.plist"), 0600);
    // A folder an earlier version left open to others is closed at the next login.
    releaseSessionEngines();
    // The modes are opened up by hand, so the second login must close them again.
    ASSERT_EQ(::chmod(userFolder().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((userFolder() + "/userinfo").c_str(), 0644), 0);
    freshContext(storedLastUser());
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_EQ(mode(userFolder()), 0700);
    EXPECT_EQ(mode(userFolder() + "/userinfo"), 0600);
}

TEST_F(LoginTest, DataOfAnEarlierLoginIsNotFetchedAgain) {
    // The first login fetches everything; the second, started from the record it stored, must
    // reuse it.
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    releaseSessionEngines();
    freshContext(storedLastUser());
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    // Each fetch stays at one request, and the default enterprise comes from the stored data.
    EXPECT_EQ(gateway.requestsFor(kGetUserInfo).size(), 1u);
    EXPECT_EQ(gateway.requestsFor(kSynchronizeDownload).size(), 1u);
    EXPECT_EQ(context()->m_nEnterprisenumber(), kEnt);
    EXPECT_EQ(context()->m_szUserdefaulteppath(), entFolder(kEnt));
}

TEST_F(LoginTest, TheConfiguredEnterpriseBecomesTheDefaultAfterTheList) {
    scriptGateway({{kSynchronizeDownload,
                    GatewayReply::ok(enterpriseListReply({{kEnt, "A"}, {2002, "B"}}))}});
    // The configured enterprise number picks 2002 out of the two-entry list, and the data sources
    // start for it.
    context()->setM_szGetepinfo("2002");
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_EQ(context()->m_nEnterprisenumber(), 2002);
    EXPECT_EQ(context()->m_szUserdefaulteppath(), entFolder(2002));
    EXPECT_TRUE(log->contains("data sources 2002 0"));
}

// The user's "usercfg.plist" outlives the enterprise database (a clearing of the local data
// keeps the one and removes the other): the login downloads the list again, and the enterprise
// the user chose stays the default while the list still holds it.
TEST_F(LoginTest, TheChosenEnterpriseStaysTheDefaultWhenTheListIsDownloadedAgain) {
    struct Case {
        const char* name;
        std::optional<int32_t> chosen;
        int32_t expected;
    };
    // A chosen enterprise stays the default only while the new list holds it; 2003 is not listed
    // and the default falls back to kEnt, as it does when none was chosen.
    const Case cases[] = {
        {"chosen and listed", 2002, 2002},
        {"chosen, no longer listed", 2003, kEnt},
        {"none chosen", std::nullopt, kEnt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        scriptGateway({{kSynchronizeDownload,
                        GatewayReply::ok(enterpriseListReply({{kEnt, "A"}, {2002, "B"}}))}});
        // Only the user's configuration is left; no enterprise database exists, so the list is
        // downloaded again.
        ASSERT_TRUE(FileManager::createDirectory(userFolder(), true));
        Dictionary cfg{{"savepassword", Value(true)}};
        if (c.chosen) cfg.set("defaultenterprise", Value(std::to_string(*c.chosen)));
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, userFolder() + "/usercfg.plist", true));

        const size_t listsBefore = gateway.requestsFor(kSynchronizeDownload).size();
        ASSERT_EQ(login(kMobile, "secret", false), 1);
        EXPECT_EQ(gateway.requestsFor(kSynchronizeDownload).size(), listsBefore + 1);
        EXPECT_EQ(context()->m_nEnterprisenumber(), c.expected);
        EXPECT_EQ(context()->m_szUserdefaulteppath(), entFolder(c.expected));
        auto stored = PropertyList::readDictionary(userFolder() + "/usercfg.plist");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->get("defaultenterprise"), Value(std::to_string(c.expected)));
        // The rewrite of the configuration keeps entries it does not own, such as savepassword.
        EXPECT_EQ(stored->get("savepassword"), Value(true));
    }
}

TEST_F(LoginTest, WithoutTheUserInformationFlagNoUserIsFetched) {
    // With the flag off the login skips the user information request and still succeeds.
    context()->setM_bGetuserinfo(false);
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_TRUE(gateway.requestsFor(kGetUserInfo).empty());
}

// --- The service start -----------------------------------------------------------------------

TEST_F(LoginTest, TheEnginesStartInOrderAndTheRefreshGroupsRunOneAfterAnother) {
    struct Case {
        const char* name;
        bool loadbalance;
        bool push;
        bool catalogueToday;
    };
    // Push and load balancing are switched together in the second case; the third keeps push on
    // and leaves load balancing off.
    const Case cases[] = {
        {"everything on", true, true, false},
        {"load balancing and push off", false, false, false},
        {"catalogue fetched today", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetEverything();
        context()->setM_bLoadbalance(c.loadbalance);
        context()->setM_bBgrecvmsg(c.push);
        // Push needs a logging heartbeat engine so its start shows in the log.
        if (c.push)
            CHeartBeatEngine::setHeartBeatEngine(std::make_shared<LoggingHeartBeatEngine>(log));
        if (c.catalogueToday) {
            // The catalogue cache of the enterprise, written a minute after midnight today.
            ASSERT_TRUE(FileManager::createDirectory(entFolder(kEnt), true));
            const std::string cache = entFolder(kEnt) + "/affairnc";
            ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(Array{}), cache));
            const time_t written = static_cast<time_t>(Clock::kDefaultManualStart + 60);
            // Both access and modification times of the cache are set to the same moment.
            const timeval times[2] = {{written, 0}, {written, 0}};
            ASSERT_EQ(::utimes(cache.c_str(), times), 0);
        }
        const size_t probesBefore = balancerA.requestCount();
        const size_t before = gateway.requestCount();
        const size_t enterpriseBefore = enterprise.requestCount();
        // The stamp counts from the start of this case, so "after 4+0" means the four login
        // requests had gone and none to the enterprise server.
        neighbours->stamp = [&] {
            return "after " + std::to_string(gateway.requestCount() - before) + "+" +
                   std::to_string(enterprise.requestCount() - enterpriseBefore);
        };
        ASSERT_EQ(login(kMobile, "secret", false), 1);

        // A catalogue fetched today makes the second group send nothing; otherwise it sends three
        // enterprise requests.
        const size_t group2 = c.catalogueToday ? 0 : 3;
        std::vector<std::string> expected = {
            "status 验证帐号和密码⋯⋯", "status 验证版本⋯⋯",    "status 获取用户信息⋯⋯",
            "status 获取企业目录⋯⋯",   "will start services",  "status 启动服务中，请稍候！",
            "data sources 2001 0",     "data-source expander", "topic expander",
            "expander list",           "download manager",     "send queue",
        };
        if (c.push) expected.push_back("push engine");
        expected.push_back("information");
        expected.push_back("status 更新数据中，请稍候！");
        // Group 1: its two operations in either order.
        std::vector<std::string> calls = log->calls();
        // The first group holds the topic check, plus the offline-message fetch when push is on;
        // their order is not fixed, so they are compared sorted.
        const size_t group1 = c.push ? 2 : 1;
        // The log must hold the fixed prefix, the first group and two more entries: the offline
        // data files and the end of the service start.
        ASSERT_GE(calls.size(), expected.size() + group1 + 2);
        // The first group sits right after the fixed prefix; it is cut out, compared sorted and
        // erased so the rest compares in order.
        std::vector<std::string> first(calls.begin() + static_cast<long>(expected.size()),
                                       calls.begin() + static_cast<long>(expected.size() + group1));
        std::sort(first.begin(), first.end());
        std::vector<std::string> wantFirst = {"topic check 2001 after 4+0"};
        if (c.push) wantFirst.insert(wantFirst.begin(), "offline messages");
        EXPECT_EQ(first, wantFirst);
        calls.erase(calls.begin() + static_cast<long>(expected.size()),
                    calls.begin() + static_cast<long>(expected.size() + group1));
        // The third group runs after the second group's requests, so its stamp reads "after 4+3",
        // or "after 4+0" when the catalogue is fresh.
        expected.push_back("offline data files after 4+" + std::to_string(group2));
        expected.push_back("did start services");
        EXPECT_EQ(calls, expected);

        EXPECT_EQ(enterprise.requestCount() - enterpriseBefore, group2);
        if (group2) {
            // The three enterprise requests are sorted, since their order is not fixed.
            std::vector<int16_t> refresh = commands(enterprise, enterpriseBefore);
            std::sort(refresh.begin(), refresh.end());
            EXPECT_EQ(refresh,
                      (std::vector<int16_t>{kBusinessDirectory, kBusinessList, kDataSourceDefine}));
        }
        // The keep-alive exists but sends nothing until it is scheduled.
        EXPECT_NE(CUpdateSession::sharedUpdateSession(), nullptr);
        // The load balancer exists only with load balancing on, and then it probes balancerA.
        EXPECT_EQ(LoadBalance::sharedLoadBalance() != nullptr, c.loadbalance);
        if (c.loadbalance)
            EXPECT_TRUE(balancerA.waitForRequests(probesBefore + 1));
        else
            EXPECT_EQ(balancerA.requestCount(), probesBefore);
        // The keep-alive was made but not scheduled, so no session update went out.
        EXPECT_TRUE(gateway.requestsFor(kUpdateSession).empty());
    }
}

TEST_F(LoginTest, ASecondLoginReusesLiveEnginesAndRemakesReleasedOnes) {
    context()->setM_bLoadbalance(true);
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    // Both shared engines are kept to compare against later logins.
    auto keepAlive = CUpdateSession::sharedUpdateSession();
    auto balance = LoadBalance::sharedLoadBalance();
    ASSERT_TRUE(keepAlive && balance);

    freshContext(storedLastUser());
    context()->setM_bLoadbalance(true);
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    // A second login while the engines live reuses the same objects.
    EXPECT_EQ(CUpdateSession::sharedUpdateSession(), keepAlive);
    EXPECT_EQ(LoadBalance::sharedLoadBalance(), balance);

    releaseSessionEngines();
    EXPECT_EQ(CUpdateSession::sharedUpdateSession(), nullptr);
    EXPECT_EQ(LoadBalance::sharedLoadBalance(), nullptr);
    freshContext(storedLastUser());
    context()->setM_bLoadbalance(true);
    log->clear();
    // After the release a third login makes new engines, and the download manager's start shows in
    // the cleared log again.
    ASSERT_EQ(login(kMobile, "secret", false), 1);
    EXPECT_NE(CUpdateSession::sharedUpdateSession(), nullptr);
    EXPECT_NE(CUpdateSession::sharedUpdateSession(), keepAlive);
    EXPECT_NE(LoadBalance::sharedLoadBalance(), nullptr);
    EXPECT_TRUE(log->contains("download manager"));
}

TEST_F(LoginTest, AnOfflineLoginRunsTheRefreshWhoseOperationsFailFast) {
    leaveEarlierLogin("secret");
    freshContext(storedRecord("mobilenumber"));
    CHeartBeatEngine::setHeartBeatEngine(std::make_shared<LoggingHeartBeatEngine>(log));
    context()->setM_bBgrecvmsg(true);
    // Its catalogue was fetched long ago; offline it still counts as fresh enough.
    ASSERT_EQ(login(kMobile, "secret", true), 1);
    // The refresh still runs offline, but its operations send nothing: the third group's stamp
    // reads "after 0+0" and no server is asked.
    EXPECT_TRUE(log->contains("status 更新数据中，请稍候！"));
    EXPECT_TRUE(log->contains("offline messages"));
    EXPECT_TRUE(log->contains("offline data files after 0+0"));
    EXPECT_EQ(gateway.requestCount() + enterprise.requestCount(), 0u);
}

// A context that already marks an offline login (the login screen sets the mark once an
// offline login is through) starts every engine and skips the refresh: nothing of the three
// groups runs, and the enterprise server is not asked.
TEST_F(LoginTest, AContextMarkedOfflineStartsTheEnginesAndSkipsTheRefresh) {
    // Online and offline logins both skip the refresh when the context already carries the
    // offline-login mark.
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline login" : "online login");
        forgetEverything();
        if (offline) {
            leaveEarlierLogin("secret");
            freshContext(storedRecord("mobilenumber"));
        }
        CHeartBeatEngine::setHeartBeatEngine(std::make_shared<LoggingHeartBeatEngine>(log));
        context()->setM_bBgrecvmsg(true);
        context()->setM_bIsofflinelogin(true);
        const size_t enterpriseBefore = enterprise.requestCount();
        ASSERT_EQ(login(kMobile, "secret", offline), 1);

        const std::vector<std::string> calls = log->calls();
        const auto start = std::find(calls.begin(), calls.end(), "will start services");
        ASSERT_NE(start, calls.end());
        // The log after the start of the services goes straight from "information" to the end,
        // with no update status and none of the three groups.
        EXPECT_EQ(std::vector<std::string>(start, calls.end()),
                  (std::vector<std::string>{
                      "will start services", "status 启动服务中，请稍候！", "data sources 2001 0",
                      "data-source expander", "topic expander", "expander list", "download manager",
                      "send queue", "push engine", "information", "did start services"}));
        EXPECT_EQ(enterprise.requestCount(), enterpriseBefore);
        EXPECT_NE(CUpdateSession::sharedUpdateSession(), nullptr);
    }
}

// --- The other ways in ------------------------------------------------------------------------

TEST_F(LoginTest, ARegistrationObjectOpensTheSessionWithoutALoginRequest) {
    // The registration object carries mobile, user and session, so the session opens without any
    // login request.
    auto registered = std::make_shared<CRegisterObj>();
    registered->setMobile(std::string(kMobile));
    registered->setUserNumber(kUser);
    registered->setSession(guidFromBytes(session.data()));
    LoginAnswer answer;
    manager->loginByRegisterObj(registered, answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 1);
    // The answer arrives on a worker, not on the test's thread.
    EXPECT_NE(answer.thread(), std::this_thread::get_id());
    EXPECT_TRUE(gateway.requestsFor(kLoginByMobile).empty());
    EXPECT_EQ(context()->m_sessionid(), guidFromBytes(session.data()));
    EXPECT_EQ(context()->m_szUsernumber(), kUserText);
    EXPECT_TRUE(context()->m_bLogined());

    // The quick code is sent as the account of its own login request.
    forgetEverything();
    // The quick code login uses its own command and sends the code as the account.
    gateway.script(14093, GatewayReply::ok(registerReply(kMobile, kUser, session)));
    LoginAnswer quick;
    manager->loginByQuickCode("9999", quick.block());
    ASSERT_TRUE(quick.wait());
    EXPECT_EQ(quick.get<0>(), 1);
    EXPECT_EQ(sentAccount(14093), "9999");
    EXPECT_TRUE(context()->m_bLogined());
}

TEST_F(LoginTest, TheShortenedLoginOpensTheSessionOnly) {
    // Reachability is set up before each shortened login.
    Reachability::initReachability(
        [] { return Reachability::reachabilityForInternetConnection(); });
    LoginAnswer online;
    manager->SimpleLoginByMobile(kMobile, "secret", false, online.block());
    ASSERT_TRUE(online.wait());
    EXPECT_EQ(online.get<0>(), 1);
    // The session takes the password the server sent back.
    EXPECT_EQ(context()->m_szPsw(), "server copy");
    EXPECT_EQ(context()->m_szUsernumber(), kUserText);
    EXPECT_EQ(gateway.requestsFor(kCheckVersion).size(), 1u);
    // The shortened login fills the session and checks the version, but writes no folder, record
    // or logged-in mark and starts no services.
    EXPECT_FALSE(FileManager::fileExists(userFolder()));
    EXPECT_FALSE(storedLastUser().has_value());
    EXPECT_FALSE(context()->m_bLogined());
    EXPECT_FALSE(log->contains("will start services"));

    // A success without a reply object opens no session and checks no version: it is refused
    // as the full login refuses it.
    forgetEverything();
    Reachability::initReachability(
        [] { return Reachability::reachabilityForInternetConnection(); });
    scriptGateway({{kLoginByMobile, GatewayReply::ok()}});
    // The count of version checks before this login, so the test can show the refused login asked
    // for none.
    const size_t checks = gateway.requestsFor(kCheckVersion).size();
    LoginAnswer empty;
    manager->SimpleLoginByMobile(kMobile, "secret", false, empty.block());
    ASSERT_TRUE(empty.wait());
    EXPECT_EQ(empty.get<0>(), CUserManager::kInvalidLoginReply);
    EXPECT_TRUE(CGUID::isEmptyGUID(context()->m_sessionid()));
    EXPECT_EQ(context()->m_szUsernumber(), "");
    EXPECT_EQ(gateway.requestsFor(kCheckVersion).size(), checks);

    // Offline: the password of the folder the mapped account names.
    leaveEarlierLogin("secret");
    // Offline, the record keyed by user number maps to kUser's folder; "guess" gives 50003,
    // "secret" gives 1, and only success sets the user number and the offline mark.
    for (const auto& [password, result] : {std::pair{"guess", 50003}, {"secret", 1}}) {
        SCOPED_TRACE(password);
        freshContext(storedRecord("usernumber"));
        LoginAnswer offline;
        manager->SimpleLoginByMobile(kMobile, password, true, offline.block());
        ASSERT_TRUE(offline.wait());
        EXPECT_EQ(offline.get<0>(), result);
        EXPECT_EQ(context()->m_szUsernumber(), result == 1 ? kUserText : "");
        EXPECT_EQ(context()->m_bIsoffline(), result == 1);
        EXPECT_FALSE(context()->m_bLogined());
    }
    // Only the two online attempts sent login requests; the offline ones sent none.
    EXPECT_EQ(gateway.requestsFor(kLoginByMobile).size(), 2u);
}

TEST_F(LoginTest, ADummyLoginFillsTheSessionAndPreparesTheFolders) {
    Answer<int32_t> answer;
    // The dummy login runs on a worker, as the synchronous login does.
    dispatchGlobalQueueAsync([&, block = answer.block()] {
        block(manager->LoginByDummy(kUserText, "2001", "51525354-5556-5758-595A-5B5C5D5E5F60"));
    });
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 1);
    const CContextFields f = context()->snapshot();
    EXPECT_EQ(f.m_nUsernumber, kUser);
    // The generated account is eight characters long and doubles as the password.
    EXPECT_EQ(f.m_szAccountno.size(), 8u);
    EXPECT_EQ(f.m_szPsw, f.m_szAccountno);
    EXPECT_EQ(f.m_nEnterprisenumber, kEnt);
    EXPECT_EQ(f.m_szUserdefaulteppath, entFolder(kEnt));
    // The session id, formatted back to text, equals the string the login was given.
    EXPECT_EQ(CGUID::GUIDStringWithGUIDBytes(f.m_sessionid),
              "51525354-5556-5758-595A-5B5C5D5E5F60");
    EXPECT_TRUE(FileManager::fileExists(entFolder(kEnt) + "/cleards.db"));
    EXPECT_TRUE(FileManager::fileExists(userFolder() + "/enterpriseinfo.db"));
    // The dummy login asks no server.
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(LoginTest, TheLogoutTellsTheServer) {
    LoginAnswer answer;
    // The logout sends its one request and answers 1.
    manager->logoutComplete(answer.block());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.get<0>(), 1);
    EXPECT_EQ(gateway.requestsFor(11836).size(), 1u);
}

// --- Stopping --------------------------------------------------------------------------------

TEST_F(LoginTest, AStoppedManagerRunsNothingAndNeverAnswers) {
    // After the stop each request is refused at once, and even after the main queue runs neither
    // block is called and nothing is sent.
    manager->terminateRequest(true);
    LoginAnswer login;
    EXPECT_EQ(manager->loginByMobile(kMobile, "secret", false, login.block()),
              CDataOperationManager::kRequestRefused);
    Answer<int32_t, bool, std::shared_ptr<NSError>> change;
    EXPECT_EQ(manager->ChangePasswordWithNewPassword("new", "old", change.block()),
              CDataOperationManager::kRequestRefused);
    RunLoop::main().runPending();
    EXPECT_FALSE(login.came());
    EXPECT_FALSE(change.came());
    EXPECT_EQ(gateway.requestCount(), 0u);
}

// --- Account requests ------------------------------------------------------------------------

class AccountRequestTest : public LoginTest {
protected:
    // Fills the session fields a login would set, without running one, so each account request has
    // a user, folder and session.
    AccountRequestTest() {
        context()->update([&](CContextFields& f) {
            f.m_nUsernumber = kUser;
            f.m_szUsernumber = kUserText;
            f.m_szUserpath = userFolder();
            f.m_sessionid = guidFromBytes(session.data());
        });
    }
};

using OutputAnswer = Answer<int32_t, std::string, std::shared_ptr<NSError>>;

// Turns each output type into text, so one table holds every request.
CUserManager::FlagComplete flagText(
    std::function<void(int32_t, std::string, std::shared_ptr<NSError>)> block) {
    // Turns the flag output into "yes" or "no", so every request fits the one answer type of the
    // table.
    return [block](int32_t r, bool flag, std::shared_ptr<NSError> e) {
        block(r, flag ? "yes" : "no", e);
    };
}

Data accountReply(int32_t usernumber) {
    // The body starts with the user number, which comes back as the account's userNumber, 3005 in
    // the registration case.
    FrameWriter body;
    body.i32(usernumber).string(kMobile).string("pw").i32(0);
    missingList(body);
    body.string("acc").i64(0).i64(0).i32(kEnt).guid(PeerGuid{}).i32(0).i32(0);
    FrameWriter out;
    return envelope(out, body.take()).take();
}

TEST_F(AccountRequestTest, EachRequestSendsItsCommandAndHandsOverItsOutput) {
    using Start = std::function<uint32_t(CUserManager&, OutputAnswer&)>;
    struct Case {
        const char* name;
        int16_t command;
        GatewayReply reply;
        Start start;
        std::string output;
    };
    // A single byte of 1 reads as "yes"; the quick code case sends 0 and expects "no".
    const Data flag = FrameWriter().u8(1).take();
    const Case cases[] = {
        {"change password", 11726, GatewayReply::ok(flag),
         [](CUserManager& m, OutputAnswer& a) {
             return m.ChangePasswordWithNewPassword("new", "old", flagText(a.block()));
         },
         "yes"},
        {"reset password", 11727, GatewayReply::ok(flag),
         [](CUserManager& m, OutputAnswer& a) {
             return m.resetPasswordWithUserName("u", kMobile, "1234", "new", flagText(a.block()));
         },
         "yes"},
        {"safe code", 14095, GatewayReply::ok(flag),
         [](CUserManager& m, OutputAnswer& a) {
             return m.getSafeCodeWithMobileNumber(kMobile, std::nullopt, flagText(a.block()));
         },
         "yes"},
        {"quick code", 14097, GatewayReply::ok(FrameWriter().u8(0).take()),
         [](CUserManager& m, OutputAnswer& a) {
             return m.getQuickCodeWithMobileNumber(kMobile, std::nullopt, flagText(a.block()));
         },
         "no"},
        {"quick register", 14094, GatewayReply::ok(registerReply(kMobile, 3003, PeerGuid{})),
         [](CUserManager& m, OutputAnswer& a) {
             return m.quickRegisterWithEnterpriseNumber(
                 kEnt, "sales", kMobile, "9999", std::nullopt,
                 [b = a.block()](int32_t r, std::shared_ptr<CRegisterObj> o, auto e) {
                     b(r, o ? "register " + std::to_string(o->userNumber()) : "none", e);
                 });
         },
         "register 3003"},
        {"quick login", 14093, GatewayReply::ok(registerReply(kMobile, 3004, PeerGuid{})),
         [](CUserManager& m, OutputAnswer& a) {
             return m.quickLoginWithQuickCode(
                 "9999", std::nullopt,
                 [b = a.block()](int32_t r, std::shared_ptr<CRegisterObj> o, auto e) {
                     b(r, o ? "register " + std::to_string(o->userNumber()) : "none", e);
                 });
         },
         "register 3004"},
        {"trial account", 14096, GatewayReply::ok(flag),
         [](CUserManager& m, OutputAnswer& a) {
             return m.applyEnterpriseAccountWithMobileNo(kMobile, "1234",
                                                         std::make_shared<CEnterpriseObj>(),
                                                         std::nullopt, flagText(a.block()));
         },
         "yes"},
        {"registration", 14102, GatewayReply::ok(accountReply(3005)),
         [](CUserManager& m, OutputAnswer& a) {
             return m.userRegisterWithObj(
                 std::make_shared<CUserRegisterObj>(),
                 [b = a.block()](int32_t r, std::shared_ptr<CAccountObj> o, auto e) {
                     b(r, o ? "account " + std::to_string(o->userNumber()) : "none", e);
                 });
         },
         "account 3005"},
        {"web key", 14091, GatewayReply::ok(flag),
         [](CUserManager& m, OutputAnswer& a) {
             return m.setWebLoginKeyWithKeyTD("key", std::nullopt, flagText(a.block()));
         },
         "yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.script(c.command, c.reply);
        // A new manager for each case, since a request still running on one manager makes its next
        // request answer without sending.
        auto fresh = std::make_shared<CUserManager>();
        OutputAnswer answer;
        ASSERT_EQ(c.start(*fresh, answer), CDataOperationManager::kRequestAccepted);
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.get<0>(), 1);
        EXPECT_EQ(answer.get<1>(), c.output);
        // Each case sends exactly one request with its own command.
        EXPECT_EQ(gateway.requestsFor(c.command).size(), 1u);
        // The block runs on the worker.
        EXPECT_NE(answer.thread(), std::this_thread::get_id());
    }
    // A refusal hands over the server's message.
    gateway.script(14095, GatewayReply::error(-2, "unknown number"));
    OutputAnswer refused;
    manager->getSafeCodeWithMobileNumber(kMobile, std::nullopt, flagText(refused.block()));
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.get<0>(), 20001);
    ASSERT_NE(refused.get<2>(), nullptr);
    EXPECT_EQ(refused.get<2>()->domain(), "unknown number");
}

TEST_F(AccountRequestTest, ASecondRequestWhileTheFirstRunsSendsNothing) {
    // The reply is held, so the first request is still running when the second one starts.
    gateway.script(14095, GatewayReply::ok(FrameWriter().u8(1).take()).held());
    OutputAnswer first, second;
    manager->getSafeCodeWithMobileNumber(kMobile, std::nullopt, flagText(first.block()));
    ASSERT_TRUE(gateway.waitForHeld(1));
    manager->getSafeCodeWithMobileNumber(kMobile, std::nullopt, flagText(second.block()));
    ASSERT_TRUE(second.wait());
    // The second request answers kNotCompleted at once and sends nothing while the first runs.
    EXPECT_EQ(second.get<0>(), GatewayResultCode::kNotCompleted);
    // Releasing the held reply lets the first request finish with 1; only one request was ever
    // sent.
    gateway.release();
    ASSERT_TRUE(first.wait());
    EXPECT_EQ(first.get<0>(), 1);
    EXPECT_EQ(gateway.requestsFor(14095).size(), 1u);
}

TEST_F(AccountRequestTest, AChangedPasswordIsTheOneTheOfflineLoginTakes) {
    leaveEarlierLogin("old");
    // Offline the change is refused with kOffline, sends nothing and leaves the old password in
    // place.
    context()->setM_bIsoffline(true);
    OutputAnswer offline;
    manager->ChangePasswordWithNewPassword("new", "old", flagText(offline.block()));
    ASSERT_TRUE(offline.wait());
    EXPECT_EQ(offline.get<0>(), GatewayResultCode::kOffline);
    EXPECT_TRUE(manager->CheckPassword(kUserText, "old"));
    EXPECT_EQ(gateway.requestCount(), 0u);

    context()->setM_bIsoffline(false);
    gateway.script(11726, GatewayReply::ok(FrameWriter().u8(1).take()));
    OutputAnswer changed;
    manager->ChangePasswordWithNewPassword("new", "old", flagText(changed.block()));
    ASSERT_TRUE(changed.wait());
    ASSERT_EQ(changed.get<0>(), 1);
    // Online the change goes through and the session takes the new password.
    EXPECT_EQ(context()->m_szPsw(), "new");

    // The stored password follows the change: the old one now gives 50003 offline and the new one
    // gives 1.
    for (const auto& [password, result] : {std::pair{"old", 50003}, {"new", 1}}) {
        SCOPED_TRACE(password);
        freshContext(storedRecord("mobilenumber"));
        EXPECT_EQ(login(kMobile, password, true), result);
        releaseSessionEngines();
    }
}

// --- One whole session -----------------------------------------------------------------------

// From an empty documents directory: the online login by mobile number with push on, its
// engine connected to prosody, the engines released as the shell's logout does, then the
// offline login.
TEST_F(LoginTest, EndToEndSessionWithThePushEngineConnectedToProsody) {
    // The plain server: the TLS one would need its CA file named in the documents directory,
    // which starts empty here (the push engine's own tests cover TLS).
    ProsodyServer* push = ProsodyServer::shared(ProsodyServer::Variant::Plain);
    ASSERT_NE(push, nullptr);
    // The push server gets an account named after the user number, with the password the engine
    // logs in with.
    push->addAccount(kUserText, CHeartBeatEngine::kPassword);
    // The session starts from an empty documents directory, with no engine left from another test.
    ASSERT_FALSE(FileManager::fileExists(userFolder()));
    ASSERT_FALSE(FileManager::fileExists(CContext::documentSysCfgPath()));
    ASSERT_EQ(CHeartBeatEngine::GetHeartBeatEngine(), nullptr);
    context()->update([&](CContextFields& f) {
        f.m_bBgrecvmsg = true;
        // The push setting names the push server's host and port.
        f.m_szXMPP = "@" + push->host() + ";127.0.0.1;" + std::to_string(push->port());
    });
    // Group 1's fetch is held: by then the service start has made the engine and its stream,
    // and the recorder listens before the engine's authentication, which starts on the main
    // queue, can run.
    auto requests = std::make_shared<CallLog>();
    FrameWriter noMessages;
    // The held message-list fetch keeps the first group waiting until the recorder is attached.
    answerAndRecord(gateway, "gateway",
                    gatewayReplies({{kGetMessageList,
                                     GatewayReply::ok(missingList(noMessages).take()).held()}}),
                    requests);
    answerAndRecord(enterprise, "enterprise",
                    {{kBusinessDirectory, GatewayReply::ok(directoryReply({{"Sales", "N1"}}))}},
                    requests);
    // The stamp counts requests to both peers together, so "after 8" means every request the
    // session makes.
    neighbours->stamp = [requests] { return "after " + std::to_string(requests->calls().size()); };

    LoginAnswer answer;
    ASSERT_EQ(manager->loginByMobile(kMobile, "secret", false, answer.block()),
              CDataOperationManager::kRequestAccepted);
    // By the time the fetch is held, the engine and its stream exist.
    ASSERT_TRUE(gateway.waitForHeld(1));
    auto engine = CHeartBeatEngine::GetHeartBeatEngine();
    ASSERT_NE(engine, nullptr);
    auto stream = engine->xmppStream();
    ASSERT_NE(stream, nullptr);
    auto outcome = std::make_shared<AuthenticationOutcome>();
    // The recorder hears the stream's events on the main queue.
    stream->addDelegate(outcome, DispatchQueue::main());
    // Only after the recorder listens is the held fetch let go and the login finishes.
    gateway.release();
    ASSERT_TRUE(answer.wait());
    ASSERT_EQ(answer.get<0>(), 1);

    const CContextFields f = context()->snapshot();
    EXPECT_EQ(f.m_sessionid, guidFromBytes(session.data()));
    EXPECT_EQ(f.m_szAccountno, kMobile);
    EXPECT_EQ(f.m_szPsw, "secret");
    EXPECT_EQ(f.m_nUsernumber, kUser);
    EXPECT_EQ(f.m_szUserpath, userFolder());
    EXPECT_EQ(f.m_nEnterprisenumber, kEnt);
    EXPECT_EQ(f.m_szUserdefaulteppath, entFolder(kEnt));
    EXPECT_FALSE(f.m_bIsoffline);
    EXPECT_TRUE(f.m_bLogined);

    const Dictionary lastuser = storedLastUser().value();
    EXPECT_EQ(lastuser.get("loginkey"), Value("mobilenumber"));
    EXPECT_EQ(lastuser.get("userinfo"), Value(Dictionary{{"usernumber", Value(kUserText)},
                                                         {"mobilenumber", Value(kMobile)},
                                                         {"ssonumber", Value("")},
                                                         {"nickname", Value("")}}));
    // The password file written by the online login is owner read-write only.
    struct stat info {};
    ASSERT_EQ(::stat((userFolder() + "/password").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(FileManager::isDirectory(userFolder() + "/ent"));
    EXPECT_TRUE(FileManager::isDirectory(entFolder(kEnt)));
    EXPECT_TRUE(FileManager::fileExists(userFolder() + "/userinfo"));
    EXPECT_EQ(std::make_shared<CContactMessageManager>()->IsEnterpriseDBEmpty(), 1);

    // The engine logs in to prosody as the user; its events come on the main queue.
    {
        ExternalWork serverAnswers;
        // The main loop runs until the stream either authenticated, failed or disconnected.
        RunLoop::main().runUntil([&] { return outcome->ended || stream->isDisconnected(); });
    }
    ASSERT_TRUE(outcome->authenticated) << push->logTail();
    EXPECT_TRUE(stream->isAuthenticated());
    EXPECT_TRUE(engine->m_bIsXmppConnected());
    // The stream's own address is the user number at the push host, with the user number as
    // resource.
    EXPECT_EQ(stream->myJID(), std::string(kUserText) + "@" + push->host() + "/" + kUserText);

    // The requests in order: login, version, user information, enterprise list; group 1's
    // fetch of the messages pushed while away; after the decision, group 2's definitions and
    // catalogue, whose two operations run at the same time.
    const auto request = [](const char* peer, int16_t command) {
        return std::string(peer) + " " + std::to_string(command);
    };
    std::vector<std::string> sent = requests->calls();
    // Eight requests in all: the first five in fixed order, the last three compared sorted since
    // their order is not fixed.
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 5),
              (std::vector<std::string>{
                  request("gateway", kLoginByMobile), request("gateway", kCheckVersion),
                  request("gateway", kGetUserInfo), request("gateway", kSynchronizeDownload),
                  request("gateway", kGetMessageList)}));
    std::sort(sent.begin() + 5, sent.end());
    EXPECT_EQ(std::vector<std::string>(sent.begin() + 5, sent.end()),
              (std::vector<std::string>{request("enterprise", kBusinessDirectory),
                                        request("enterprise", kBusinessList),
                                        request("enterprise", kDataSourceDefine)}));
    // Group 1's topic check runs beside the fetch; group 3 comes after every request.
    EXPECT_THAT(log->calls(), ::testing::Contains(::testing::AnyOf("topic check 2001 after 4",
                                                                   "topic check 2001 after 5")));
    EXPECT_TRUE(log->contains("offline data files after 8"));

    log->clear();
    releaseSessionEngines();
    // The release stops the neighbours in this fixed order.
    EXPECT_EQ(log->calls(),
              (std::vector<std::string>{"release data-source expander", "release topic expander",
                                        "release expander list", "release information",
                                        "release download manager", "release send queue",
                                        "release data sources"}));
    // The release also drops the engine and its stream.
    EXPECT_EQ(CHeartBeatEngine::GetHeartBeatEngine(), nullptr);
    EXPECT_EQ(engine->xmppStream(), nullptr);
    // The engine stopped listening before its stream went, so it never heard the end.
    EXPECT_TRUE(engine->m_bIsXmppConnected());

    // The next start of the application: the configuration as stored, then offline.
    const size_t before = requests->calls().size();
    // The stored configuration is loaded back as a new start would, then pointed at the test peers
    // again.
    CContext::loadSyscfgplist(CContext::documentSysCfgPath());
    context()->update([&](CContextFields& f) {
        f.m_szVip = gateway.host();
        f.m_nVport = gateway.port();
        f.m_szEip = enterprise.host();
        f.m_nEport = enterprise.port();
    });
    manager = CManagerService::initWithManagerServiceDelegate<CUserManager>(delegate);
    // Offline, the typed account is ignored: the stored record opens user kUser's session with the
    // saved password, and no request goes out.
    EXPECT_EQ(login("anything", "secret", true), 1);
    EXPECT_EQ(context()->m_szUsernumber(), kUserText);
    EXPECT_TRUE(context()->m_bIsoffline());
    EXPECT_TRUE(context()->m_bLogined());
    EXPECT_EQ(requests->calls().size(), before);
}

}  // namespace
