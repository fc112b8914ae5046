// The whole application against the demo enterprise on 127.0.0.1: a person types the demo
// salesperson's account and password and taps "登录", reaches the main frame, sends the
// application to the background and back, and logs out to a new login screen; and each
// refusal of the demo's login table ends with its message and leaves no "usercfg.plist".

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>

#include "CBGLocation.h"
#include "CCommonIndex.h"
#include "CCurrentUser.h"
#include "CDataSourceMessageInputObj.h"
#include "CDownloadManager.h"
#include "CGUID.h"
#include "CHeartBeatEngine.h"
#include "CInfoMsgManager.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CRequestChannelPoolShell.h"
#include "CSendQueueManager.h"
#include "CUpdateSession.h"
#include "CUserInfoManager.h"
#include "CUserManager.h"
#include "CUserinfoObj.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
#include "FileManager.h"
#include "GatewayPeer.h"
#include "HostScript.h"
#include "KeyedArchive.h"
#include "LoadBalance.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "QueueStoreFixtures.h"
#include "Reachability.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"

using namespace shelltest;

namespace {

// The salesperson's account and password match the defaults of demoapptest::demoLoginScript, so
// tests that type them by hand and tests that play that script sign in as the same person.
constexpr const char* kSalesMobile = "13800138001";
constexpr const char* kSalesPassword = "demo1234";
// The user number the demo server gives this account. It names the user's folder in the documents,
// where "usercfg.plist" and the kept user information are looked for.
constexpr const char* kSalesNumber = "5201001";

// Each test gets its own demo server, a network that always reads as reachable, a documents
// configuration pointing at that server, and the "logout" host action. The order in SetUp matters:
// the server must exist before writeDocumentsConfiguration reads its ephemeral ports.
class DemoLoginTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        startServer(demo::VersionOffer::Current);
        // Forces every reachability check to report a reachable network, whatever the host's
        // state; TearDown lifts the override by passing std::nullopt.
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        writeDocumentsConfiguration();
        demoapptest::registerDemoLogoutAction();
    }
    // Destroys the old server before the new one is built, so two demo servers never run at once.
    // Its ports are ephemeral and change, so the documents configuration must be written again
    // after each call.
    void startServer(demo::VersionOffer version) {
        server.reset();
        server = std::make_unique<demo::Server>(demoapptest::demoServerOptions(version));
    }
    void TearDown() override {
        // Teardown runs in this order: leave any session for the login screen, let the loop run a
        // second, drop the logout action, the delegate and the application, run the base teardown,
        // and only then stop the server and lift the reachability override.
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CLoginViewController::kViewId, nullptr);
        RunLoop::main().runFor(1);
        // Passing nullptr removes the action SetUp registered, so it does not stay behind for
        // later tests in the same process.
        HostScript::registerAction("logout", nullptr);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    // The bundle's configuration with the demo's ephemeral ports, as the documents copy.
    void writeDocumentsConfiguration(const Dictionary& changes = {}) {
        // The changes are applied after the server's ports, so a test can still point "vport" or
        // the balancer ports elsewhere, for example at a GatewayPeer.
        demoapptest::writeDemoConfiguration(*server, documents(), changes);
    }
    // Builds a new delegate on every call and runs the loop for one second so the login screen is
    // up before a test looks for it. A test that launches again must drop the old delegate first.
    void launch() {
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        RunLoop::main().runFor(1);
    }
    // Runs the main loop until the condition holds, the clock standing still while the demo
    // server answers in real time (a login's time-outs must not pass meanwhile).
    static bool untilServerAnswers(const std::function<bool()>& condition, double seconds) {
        // The ExternalWork object lives for the whole wait and ends with it. There is no real-time
        // deadline here, unlike demoapptest::untilDemoServerAnswers; the result is runUntil's own
        // and is read as whether the condition came to hold.
        ExternalWork serverAnswers;
        return RunLoop::main().runUntil(condition, seconds);
    }
    HostScriptResult play(const std::string& script) {
        // Runs the host script against the delegate's window, with snapshots written to
        // Snapshot::directory(). It needs launch() first, since the delegate is empty before that.
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // Returns an empty pointer when no view with the login screen's id is in the hierarchy, as
    // after a successful login, or when the view found is not a CLoginViewController.
    std::shared_ptr<CLoginViewController> loginScreen() {
        return std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
    }
    // Launches with the configured enterprise, logs in as the salesperson and sees the login
    // resolve that enterprise once and succeed.
    void logInThroughTheEnterpriseResolution() {
        launch();
        // Before any login, the context already holds the enterprise written as "epinfo". Callers
        // must therefore configure "1007607" before calling this.
        EXPECT_EQ(CContext::GetContext()->m_szGetepinfo(), "1007607");
        auto login = loginScreen();
        // The fields are filled directly, so only the tap on "登录" and the wait for the main frame
        // go through the host script.
        login->userNameField()->setText(kSalesMobile);
        login->passwordField()->setText(kSalesPassword);
        auto result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\n");
        ASSERT_TRUE(result.ok) << result.message;
        // Exactly one resolution line: when no balancer answers, or a balancer answers with an
        // error, the resolution is not tried again before the login result.
        EXPECT_EQ(linesStarting(console, "login: enterprise resolution").size(), 1u);
        EXPECT_EQ(linesStarting(console, "login: result"),
                  std::vector<std::string>{"login: result 1"});
    }

    // What a quick experience leaves on the device for the next run: its user as the last
    // user, and "usertype" 1 in that user's configuration. Then the salesperson types the
    // real account and password and ends with the steps given; the main frame comes.
    void logInAfterAQuickExperience(const std::string& lastSteps, const std::string& shot) {
        const std::string quickUser = "5209001";
        // "lastuser" names the quick-experience user. Its mobile number differs from the
        // salesperson's, so the test can tell which account the login screen offers.
        writeDocumentsConfiguration(Dictionary{
            {"lastuser",
             Value(Dictionary{{"loginkey", Value("mobilenumber")},
                              {"displaykey", Value("mobilenumber")},
                              {"userinfo", Value(Dictionary{{"usernumber", Value(quickUser)},
                                                            {"mobilenumber", Value("13900139000")},
                                                            {"ssonumber", Value("")},
                                                            {"nickname", Value("")}})}})}});
        // The quick user's folder is made first so the user configuration, with "usertype" 1 and
        // no saved password, has a place to go.
        std::filesystem::create_directories(documents() + "/" + quickUser);
        ASSERT_TRUE(PropertyList::writeDictionary(
            Dictionary{{"savepassword", Value(false)}, {"usertype", Value(1)}},
            documents() + "/" + quickUser + "/usercfg.plist", true));
        launch();
        // The quick-experience type must be read at launch, but the account field stays empty: the
        // last user's number is not offered for typing.
        ASSERT_EQ(CContext::GetContext()->userType(), 1);
        EXPECT_EQ(loginScreen()->userNameField()->text(), "");
        // lastSteps must end with a newline and set off the login itself. The script then waits
        // for the main frame and saves the snapshot under the given name.
        auto result =
            play("tap label \"请输入帐号\"\ntype \"" + std::string(kSalesMobile) +
                 "\"\ntap label \"请输入密码\"\n" + lastSteps +
                 "wait for label \"main frame\" timeout 120\nwait 1\nsnapshot \"" + shot + "\"\n");
        ASSERT_TRUE(result.ok) << result.message << " " << testing::PrintToString(alertMessages())
                               << " " << testing::PrintToString(linesStarting(console, "login:"));
        auto context = CContext::GetContext();
        EXPECT_TRUE(context->m_bLogined());
        EXPECT_EQ(context->m_szUsernumber(), kSalesNumber);
        // After a real login, both the context and the salesperson's own "usercfg.plist" go back
        // to "usertype" 0. The quick user's file is not checked.
        EXPECT_EQ(context->userType(), 0);
        auto saved =
            PropertyList::readDictionary(documents() + "/" + kSalesNumber + "/usercfg.plist");
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->get("usertype").intValue(), 0);
    }

    // Owned by the fixture. startServer replaces it, and TearDown releases it last, after the
    // application is gone.
    std::unique_ptr<demo::Server> server;
    // Empty until launch(). It is dropped in TearDown, and before each further launch in the tests
    // that launch more than once.
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(DemoLoginTest, AfterAQuickExperienceTheAccountLogsInWithTheGoKey) {
    // The doubled backslash leaves a backslash and an n inside the script's quoted text. A real
    // newline there would end the script line in the middle of the type command.
    logInAfterAQuickExperience("type \"" + std::string(kSalesPassword) + "\\n\"\n",
                               "demo_login_after_quick_experience_go.png");
}

TEST_F(DemoLoginTest, AfterAQuickExperienceTheAccountLogsInWithTheLoginRow) {
    // The same flow as the go-key test, but the login is set off by tapping the "登录" row after
    // typing the password.
    logInAfterAQuickExperience("type \"" + std::string(kSalesPassword) + "\"\ntap text \"登录\"\n",
                               "demo_login_after_quick_experience_row.png");
}

TEST_F(DemoLoginTest, TheSalespersonLogsInGoesAwayComesBackAndLogsOut) {
    launch();
    auto result = play(
        "tap label \"请输入帐号\"\n"
        "type \"" +
        std::string(kSalesMobile) +
        "\"\n"
        "tap label \"请输入密码\"\n"
        "type \"" +
        std::string(kSalesPassword) +
        "\"\n"
        "snapshot \"demo_login_typed.png\"\n"
        "tap text \"登录\"\n"
        "wait for label \"main frame\" timeout 120\n"
        "wait 1\n"
        "snapshot \"demo_main_frame.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    EXPECT_TRUE(context->m_bLogined());
    EXPECT_EQ(context->m_szUsernumber(), kSalesNumber);
    // After the login the login screen is no longer in the view hierarchy, so the lookup finds
    // nothing.
    EXPECT_FALSE(loginScreen());
    const std::string userCfg = documents() + "/" + kSalesNumber + "/usercfg.plist";
    auto saved = PropertyList::readDictionary(userCfg);
    ASSERT_TRUE(saved);
    // An online login leaves "offlinelogin" reading as an empty string and the user type at 0 in
    // the salesperson's configuration.
    EXPECT_EQ(saved->get("offlinelogin").stringValue(), "");
    EXPECT_EQ(saved->get("usertype").intValue(), 0);

    // The console is cleared so the checks below count only the lines of this trip to the
    // background and back.
    console.clear();
    result = play("background\nwait 2\nforeground\nwait 5\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The result is not asserted: if the check never answers, the exact-match expectation below
    // reports it with the console lines.
    untilServerAnswers(
        [&] { return !linesStarting(console, "application: foreground: check answered").empty(); },
        60);
    EXPECT_EQ(linesStarting(console, "application: foreground: check answered"),
              std::vector<std::string>{"application: foreground: check answered 1"});
    EXPECT_FALSE(CContext::GetContext()->m_bIsoffline());
    EXPECT_FALSE(linesStarting(console, "engines: resume push engine").empty());

    // "wait for tag 20000" is the same wait every test uses after "logout" before it looks for the
    // new login screen.
    result = play(
        "perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n"
        "snapshot \"demo_after_logout.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(CMainFrameController::GetMainFrameController());
    auto login = loginScreen();
    ASSERT_TRUE(login);
    // The new login screen shows the account that just logged in.
    EXPECT_EQ(login->userNameField()->text(), kSalesMobile);
}

// Each login hands the user information kept on the device to the current-user holder: after
// an online login the one the server just gave, after an offline one the one kept before; a
// missing name and a missing position read as empty texts.
TEST_F(DemoLoginTest, EachLoginHandsItsUserToTheCurrentUserHolder) {
    launch();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    login->userNameField()->setText(kSalesMobile);
    login->passwordField()->setText(kSalesPassword);
    auto result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The current user may be handed over only after the main frame appears, so the test waits for
    // it in server time rather than checking at once.
    ASSERT_TRUE(untilServerAnswers([] { return CCurrentUser::currentUser() != nullptr; }, 60));
    auto online = std::dynamic_pointer_cast<CUserInfoManager>(CCurrentUser::currentUser());
    ASSERT_TRUE(online);
    // The holder and the default manager must be the very same object, not two equal ones.
    EXPECT_EQ(CUserInfoManager::defaultManager(), online);
    EXPECT_EQ(online->userNumber(), kSalesNumber);
    EXPECT_EQ(online->userName(), "林晓峰");
    // The login reads the user information kept on the device, which keeps no position.
    ASSERT_TRUE(online->userInfo());
    EXPECT_EQ(online->userInfo()->szPosition(), std::optional<std::string>(""));
    EXPECT_EQ(online->position(), "");

    // After the logout, the kept user information file is overwritten with an object that has only
    // the user number, so the offline login reads a user with no name and no position.
    result = play("perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The user kept on the device has neither a name nor a position.
    auto kept = std::make_shared<CUserinfoObj>();
    // std::atoi turns "5201001" into the number 5201001, the same number the online login used.
    kept->setNUsernumber(std::atoi(kSalesNumber));
    const Data bytes = KeyedArchiver::archivedData(Value(kept));
    // An empty archive would write an empty file, and the offline login would then be tested
    // against nothing, so the test stops here.
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(FileManager::writeFile(
        bytes, documents() + "/" + kSalesNumber + "/" + CUserManager::kUserInfoFileName, true));
    login = loginScreen();
    ASSERT_TRUE(login);
    // The offline option is selected on the control itself, not tapped through the host script.
    login->offlineLoginSelector()->setSelected(true);
    login->userNameField()->setText(kSalesMobile);
    login->passwordField()->setText(kSalesPassword);
    result = play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(CContext::GetContext()->m_bIsofflinelogin());
    // Waits for a holder that is a different object from the online one, so a stale pointer left
    // by the first login cannot pass.
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            auto user = CCurrentUser::currentUser();
            return user && user != online;
        },
        60));
    auto offline = std::dynamic_pointer_cast<CUserInfoManager>(CCurrentUser::currentUser());
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->userNumber(), kSalesNumber);
    ASSERT_TRUE(offline->userInfo());
    // A missing name reads as an engaged optional holding an empty text, not as std::nullopt; the
    // same holds for the position.
    EXPECT_EQ(offline->userInfo()->szUsername(), std::optional<std::string>(""));
    EXPECT_EQ(offline->userInfo()->szPosition(), std::optional<std::string>(""));
    EXPECT_EQ(offline->userName(), "");
    EXPECT_EQ(offline->position(), "");
}

// What each engine of a session says of itself.
struct EngineStates {
    bool requestRunLoop = false;
    bool reachabilityNotifier = false;
    bool sessionKeepAlive = false;  // the object exists
    bool pushEngine = false;        // exists and runs
    bool sendQueue = false;
    bool downloads = false;
    bool positionBatches = false;
    bool bestServerProbe = false;
    // The defaulted comparison checks all eight fields, so a single engine in the wrong state
    // fails the whole match.
    bool operator==(const EngineStates&) const = default;
};

// Lets gtest print the states when an assertion fails. With no std::boolalpha, each field prints
// as 1 or 0.
std::ostream& operator<<(std::ostream& out, const EngineStates& s) {
    return out << "run loop " << s.requestRunLoop << ", notifier " << s.reachabilityNotifier
               << ", keep-alive " << s.sessionKeepAlive << ", push " << s.pushEngine
               << ", send queue " << s.sendQueue << ", downloads " << s.downloads << ", positions "
               << s.positionBatches << ", probe " << s.bestServerProbe;
}

// Each field is true only if its singleton exists and says it runs; a missing singleton reads as
// false. The keep-alive field checks existence alone, and the reachability notifier also needs its
// reference to be scheduled.
EngineStates engineStates() {
    EngineStates s;
    auto pool = CRequestChannelPoolShell::requestChannelPool();
    s.requestRunLoop = pool && pool->isRunning();
    auto reachability = Reachability::getReachability();
    s.reachabilityNotifier = reachability && reachability->reachabilityRef() &&
                             reachability->reachabilityRef()->isScheduled();
    s.sessionKeepAlive = CUpdateSession::sharedUpdateSession() != nullptr;
    auto push = CHeartBeatEngine::GetHeartBeatEngine();
    s.pushEngine = push && push->isRunning();
    auto queue = CSendQueueManager::getSendQueueManager();
    s.sendQueue = queue && queue->isRunning();
    auto downloads = CDownloadManager::getDownloadManager();
    s.downloads = downloads && downloads->isRunning();
    auto location = CBGLocation::GetBGLocation();
    s.positionBatches = location && location->isTimerRunning();
    auto balance = LoadBalance::sharedLoadBalance();
    s.bestServerProbe = balance && balance->isProbing();
    return s;
}

// The engines themselves, not the trace of the calls: each is suspended on the way to the
// background, resumed after the foreground check and released by the logout.
TEST_F(DemoLoginTest, EveryEngineIsSuspendedResumedAndReleasedWithTheSession) {
    // writeDemoConfiguration turns load balancing and background location off. This test turns
    // both on so the best-server probe and the position batches take part in the session.
    writeDocumentsConfiguration(
        Dictionary{{"loadbalance", Value(true)}, {"bglocation", Value(true)}});
    launch();
    auto result = play(demoapptest::demoLoginScript());
    ASSERT_TRUE(result.ok) << result.message;
    // The user's position plan: every ten minutes all day.
    auto location = CBGLocation::GetBGLocation();
    ASSERT_TRUE(location);
    location->updateConfig("600;00:00;23:59");
    // The position timer is started by hand after the plan is set; until then positionBatches
    // stays false and "running" cannot match.
    location->StartBGLocation();
    // Aggregate order follows the fields, so all eight true means every engine exists and runs.
    const EngineStates running{true, true, true, true, true, true, true, true};
    ASSERT_TRUE(untilServerAnswers([&] { return engineStates() == running; }, 30))
        << engineStates();

    result = play("background\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The background keeps the keep-alive object and stops everything else.
    const EngineStates suspended{false, false, true, false, false, false, false, false};
    EXPECT_TRUE(untilServerAnswers([&] { return engineStates() == suspended; }, 30))
        << engineStates();

    result = play("foreground\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(untilServerAnswers([&] { return engineStates() == running; }, 60))
        << engineStates();

    result = play("perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    // Only the request run loop runs again: the new login screen's start-up starts it.
    EngineStates released;
    released.requestRunLoop = true;
    EXPECT_EQ(engineStates(), released);
    // Released means gone: after the logout the singletons themselves no longer exist, not merely
    // stopped.
    EXPECT_FALSE(CSendQueueManager::getSendQueueManager());
    EXPECT_FALSE(CDownloadManager::getDownloadManager());
    EXPECT_FALSE(CHeartBeatEngine::GetHeartBeatEngine());
    EXPECT_FALSE(CBGLocation::GetBGLocation());
    EXPECT_FALSE(LoadBalance::sharedLoadBalance());
    EXPECT_FALSE(CInfoMsgManager::infoMsgManager());
    EXPECT_FALSE(CContext::GetContext()->m_bLogined());
}

// A login answer the server calls a success but that names no user, or no session: the user
// is told that the server's answer was invalid, and nothing of a user is written.
TEST_F(DemoLoginTest, AnAbsurdLoginAnswerIsRefusedWithItsOwnMessageBeforeAnythingIsWritten) {
    // Builds a success body of the account, the given user number, a text and a guid, then wraps
    // it in a frame whose length field is the body's byte count. Without a session the guid stays
    // value-initialized; otherwise it holds 1, 2, 3 and so on.
    auto replyOf = [](int32_t user, bool session) {
        FrameWriter body;
        body.string(kSalesMobile).i32(user).string("server copy");
        PeerGuid guid{};
        if (session)
            for (size_t i = 0; i < guid.size(); ++i) guid[i] = static_cast<uint8_t>(i + 1);
        body.guid(guid);
        const Data bytes = body.take();
        FrameWriter out;
        out.u8(1).i32(1).i32(static_cast<int32_t>(bytes.size())).raw(bytes);
        return out.take();
    };
    struct Case {
        const char* name;
        GatewayReply reply;
    };
    // Three user numbers outside what the test treats as sensible (-1, 0 and INT32_MAX) with a
    // session, the salesperson's own number without one, and a success with no body at all.
    const Case cases[] = {
        {"user number -1", GatewayReply::ok(replyOf(-1, true))},
        {"user number 0", GatewayReply::ok(replyOf(0, true))},
        {"user number 2^31-1", GatewayReply::ok(replyOf(2147483647, true))},
        {"empty session", GatewayReply::ok(replyOf(5201001, false))},
        {"success without a body", GatewayReply::ok()},
    };
    // "vport" points the login at this scripted peer instead of the demo server, so each case's
    // reply is exactly what the test scripted.
    GatewayPeer gateway;
    writeDocumentsConfiguration(Dictionary{{"vport", Value(gateway.port())}});
    launch();
    // Lists every path under the documents relative to the documents folder, folders included.
    // Equal sets before and after prove that no file or folder was added or removed.
    auto tree = [] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(documents()))
            names.insert(std::filesystem::relative(entry.path(), documents()).string());
        return names;
    };
    // Taken after launch, so the files launch itself writes are part of the baseline.
    const auto before = tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The script is cleared before each case so an earlier case's reply cannot answer this
        // login.
        gateway.clearScript();
        gateway.script(13955, c.reply);
        auto login = loginScreen();
        ASSERT_TRUE(login);
        login->userNameField()->setText(kSalesMobile);
        login->passwordField()->setText(kSalesPassword);
        auto result = play("tap text \"登录\"\n");
        ASSERT_TRUE(result.ok) << result.message;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
        EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "登录失败");
        EXPECT_EQ(alertMessages(),
                  std::vector<std::string>{CLoginViewController::kInvalidReplyMessage});
        // The typed account and password stay for another try.
        EXPECT_EQ(login->userNameField()->text(), kSalesMobile);
        // Unlike the refusals of the demo's login table, an invalid answer keeps the typed
        // password as well as the account.
        EXPECT_EQ(login->passwordField()->text(), kSalesPassword);
        dismissAlerts();
        EXPECT_FALSE(CContext::GetContext()->m_bLogined());
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(DemoLoginTest, EachRefusalShowsItsMessageAndSavesNothing) {
    struct Case {
        const char* account;
        const char* password;
        const char* message;
        std::string account_after;
        std::string password_after;
    };
    // Each account and password pair is refused by the demo's login table. After each refusal the
    // account stays and the password is cleared.
    const Case cases[] = {
        {kSalesMobile, "wrong-password", "您输入的帐号和密码不匹配！", kSalesMobile, ""},
        {"13800138009", kSalesPassword, "临时e号已经过期！", "13800138009", ""},
        {"13900000000", kSalesPassword, "该手机号码尚未注册！", "13900000000", ""},
    };
    launch();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    // The same login screen serves every case. Each alert is dismissed before the next try, so
    // alertMessages() holds only the current case's message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        login->userNameField()->setText(c.account);
        login->passwordField()->setText(c.password);
        auto result = play("tap text \"登录\"\n");
        ASSERT_TRUE(result.ok) << result.message;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
        EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "登录失败");
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(login->userNameField()->text(), c.account_after);
        EXPECT_EQ(login->passwordField()->text(), c.password_after);
        dismissAlerts();
        EXPECT_FALSE(CContext::GetContext()->m_bLogined());
    }
    // Scans the whole documents tree once, after every case, for any user configuration.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents()))
        EXPECT_NE(entry.path().filename(), "usercfg.plist") << entry.path();
}

TEST_F(DemoLoginTest, AnOfflineLoginWithAWrongPasswordIsRefusedAndSavesNothing) {
    launch();
    // A successful online login followed by a logout is what writes the salesperson's
    // "usercfg.plist" and brings back a login screen with the account filled in.
    auto result = play("tap label \"请输入帐号\"\ntype \"" + std::string(kSalesMobile) +
                       "\"\ntap label \"请输入密码\"\ntype \"" + std::string(kSalesPassword) +
                       "\"\ntap text \"登录\"\nwait for label \"main frame\" timeout 120\n"
                       "perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    const std::string userCfg = documents() + "/" + kSalesNumber + "/usercfg.plist";
    // The configuration read before the failed offline try is compared with the one read after it,
    // to show nothing was written.
    const auto before = PropertyList::readDictionary(userCfg);
    ASSERT_TRUE(before);
    auto login = loginScreen();
    ASSERT_TRUE(login);
    login->passwordField()->setText("not-the-password");
    result = play("tap text \"离线登录\"\ntap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    // Checks that the tap on "离线登录" really selected the offline option before the login was set
    // off.
    EXPECT_TRUE(login->offlineLoginSelector()->isSelected());
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 60));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"密码错误！"});
    // The wrong password is cleared, and no main frame comes.
    EXPECT_EQ(login->passwordField()->text(), "");
    EXPECT_EQ(PropertyList::readDictionary(userCfg), before);
    EXPECT_FALSE(CMainFrameController::GetMainFrameController());
}

TEST_F(DemoLoginTest, TheEnterpriseResolutionLetsTheLoginGoOnWhenNoBalancerAnswers) {
    // Two ports on which nothing listens any more.
    int closed[2];
    // Each peer's scope ends inside its loop pass, so the port it got is free again by the time
    // the configuration names it.
    for (int& port : closed) {
        GatewayPeer gone;
        port = gone.port();
    }
    writeDocumentsConfiguration(Dictionary{{"epinfo", Value("1007607")},
                                           {"lvsport1", Value(closed[0])},
                                           {"lvsport2", Value(closed[1])}});
    logInThroughTheEnterpriseResolution();
    // The explicit return leaves the test on a fatal failure from the helper; nothing follows it
    // here.
    if (HasFatalFailure()) return;
}

TEST_F(DemoLoginTest, TheEnterpriseResolutionAsksForTheConfiguredEnterprise) {
    // A balancer that records what it is asked and knows no answer: the login goes on with
    // the configured servers.
    constexpr int16_t kGetBestServers = -13983;
    GatewayPeer balancer;
    // The balancer answers with an error, so the login must fall back to the configured servers
    // and still succeed.
    balancer.script(kGetBestServers, GatewayReply::error(-7, "balancer busy"));
    writeDocumentsConfiguration(Dictionary{{"epinfo", Value("1007607")},
                                           {"lvsport1", Value(balancer.port())},
                                           {"lvsport2", Value(balancer.port())}});
    logInThroughTheEnterpriseResolution();
    ASSERT_FALSE(HasFatalFailure());
    // The first question, before the login: the platform's servers and the configured
    // enterprise (the query's one parameter item, "enterprise" / "1,<number>").
    ASSERT_GE(balancer.requestCount(), 1u);
    const GatewayRequest asked = balancer.request(0);
    EXPECT_EQ(asked.commandId, kGetBestServers);
    // The reader moves forward with each read. Fields that are skipped are read only to reach the
    // item count and the item's two texts in order.
    FrameReader body = asked.bodyReader();
    body.i32();  // user number
    body.i32();
    EXPECT_EQ(body.i32(), 1);  // one item
    body.u8();
    body.i32();
    body.i32();
    body.i32();
    EXPECT_EQ(body.string(), "enterprise");
    EXPECT_EQ(body.string(), "1,1007607");
}

TEST_F(DemoLoginTest, AMalformedGatewayReplyEndsTheLoginWithATimeOut) {
    GatewayPeer gateway;
    // Three raw bytes in place of a proper reply. The login never sees an answer it can use and
    // ends with the time-out message, with both fields kept.
    gateway.script(13955, GatewayReply::rawPayload(Data{0x01, 0x02, 0x03}));
    writeDocumentsConfiguration(Dictionary{{"vport", Value(gateway.port())}});
    launch();
    auto login = loginScreen();
    login->userNameField()->setText(kSalesMobile);
    login->passwordField()->setText(kSalesPassword);
    auto result = play("tap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"登录超时！"});
    EXPECT_EQ(login->userNameField()->text(), kSalesMobile);
    EXPECT_EQ(login->passwordField()->text(), kSalesPassword);
    EXPECT_FALSE(CContext::GetContext()->m_bLogined());
}

TEST_F(DemoLoginTest, AnOfferedVersionIsAskedAboutOnTheLoginsThread) {
    struct Case {
        demo::VersionOffer offer;
        long button;  // the person's answer
        bool loggedIn;
    };
    const Case cases[] = {
        {demo::VersionOffer::Optional, 0, true},   // "取消": the login goes on
        {demo::VersionOffer::Optional, 1, false},  // "更新": the login ends with 90001
        {demo::VersionOffer::Forced, 0, false},    // "确定": the login ends with 90002
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Each case gets a server with its own version offer, so the configuration is written
        // again for the new ports before launching.
        startServer(c.offer);
        writeDocumentsConfiguration();
        launch();
        // Cleared after launch so the "login: result" lines counted belong only to this case's
        // login.
        console.clear();
        auto login = loginScreen();
        ASSERT_TRUE(login);
        login->userNameField()->setText(kSalesMobile);
        login->passwordField()->setText(kSalesPassword);
        ASSERT_TRUE(play("tap text \"登录\"\n").ok);
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
        EXPECT_EQ(alertMessages().front(), c.offer == demo::VersionOffer::Optional
                                               ? "发现新版本需要更新，是否进行更新？"
                                               : "发现新版本需要更新，请按确定进行更新！");
        // Answers the first visible alert with the case's button index.
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, c.button));
        if (c.loggedIn) {
            ASSERT_TRUE(untilServerAnswers(
                [] { return static_cast<bool>(CMainFrameController::GetMainFrameController()); },
                120));
            EXPECT_EQ(linesStarting(console, "login: result"),
                      std::vector<std::string>{"login: result 1"});
            // Lets the main frame settle for a second before going back to the login screen, then
            // lets that switch settle too.
            RunLoop::main().runFor(1);
            CMainFrameController::GetMainFrameController()->switchViewPrev(
                CLoginViewController::kViewId, nullptr);
            RunLoop::main().runFor(1);
        } else {
            ASSERT_TRUE(untilServerAnswers(
                [&] { return !linesStarting(console, "login: result").empty(); }, 120));
            EXPECT_EQ(linesStarting(console, "login: result"),
                      std::vector<std::string>{c.offer == demo::VersionOffer::Optional
                                                   ? "login: result 90001"
                                                   : "login: result 90002"});
            EXPECT_FALSE(CMainFrameController::GetMainFrameController());
            // Ending the login for an update must open a URL through the application.
            EXPECT_FALSE(UIApplication::sharedApplication()->openedURLs().empty());
            dismissAlerts();
        }
        // Resets everything between cases: the delegate, the headless UI and the context are
        // released, and the documents are emptied, so the next launch starts fresh.
        delegate.reset();
        settleAndResetHeadlessUi();
        CContext::releaseContext();
        for (const auto& entry : std::filesystem::directory_iterator(documents()))
            std::filesystem::remove_all(entry.path());
    }
}

TEST_F(DemoLoginTest, ServerRefusalsOutsideTheDemoShowTheirMessagesAndClearTheirFields) {
    struct Case {
        int32_t code;
        const char* serverText;
        const char* message;
        bool accountKept;
    };
    // Codes the demo's login table does not produce. The first clears the account; the others keep
    // it. Every case clears the password.
    const Case cases[] = {
        {-25057, "no such e-number", "该e号不存在！", false},
        {-25009, "bad password", "您输入的帐号和密码不匹配！", true},
        {-30001, "服务器维护中，请稍后再试", "服务器维护中，请稍后再试", true},
    };
    // The balancer ports point where nothing listens; as the resolution test shows, the login then
    // goes on with the configured gateway, which here is the scripted peer.
    int closed[2];
    for (int& port : closed) {
        GatewayPeer gone;
        port = gone.port();
    }
    GatewayPeer gateway;
    writeDocumentsConfiguration(Dictionary{{"vport", Value(gateway.port())},
                                           {"lvsport1", Value(closed[0])},
                                           {"lvsport2", Value(closed[1])}});
    launch();
    auto login = loginScreen();
    ASSERT_TRUE(login);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        gateway.clearScript();
        gateway.script(13955, GatewayReply::error(c.code, c.serverText));
        login->userNameField()->setText(kSalesMobile);
        login->passwordField()->setText(kSalesPassword);
        ASSERT_TRUE(play("tap text \"登录\"\n").ok);
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 120));
        EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "登录失败");
        EXPECT_EQ(alertMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(login->userNameField()->text(), c.accountKept ? kSalesMobile : "");
        EXPECT_EQ(login->passwordField()->text(), "");
        dismissAlerts();
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents()))
        EXPECT_NE(entry.path().filename(), "usercfg.plist") << entry.path();
}

// The send queue's store of the salesperson at the demo enterprise, written before the
// application starts as the queue writes it, with two unsent submissions and their folders.
// The path of the store.
std::string writeSalesQueueStore() {
    // The demo enterprise's number, the same one the resolution tests configure as "epinfo".
    constexpr int32_t kDemoEnterprise = 1007607;
    // The context is cleared before and after, so the user path and enterprise set here shape only
    // the store's path and table and do not carry into the application's launch.
    CContext::clearContext();
    CContext::GetContext()->update([](CContextFields& f) {
        f.m_szUserpath = documents() + "/" + kSalesNumber;
        f.m_nEnterprisenumber = kDemoEnterprise;
    });
    const std::string path = CCommonIndex::Path(kDemoEnterprise, CCommonIndex::kWaitingSend);
    // The submissions' folders go in "historyaffair", beside the store's own folder.
    const std::string history = path.substr(0, path.rfind('/')) + "/historyaffair";
    std::filesystem::create_directories(history);
    CCommonIndex::CreateCommonIndexTable(kDemoEnterprise, CCommonIndex::kWaitingSend);
    // Two submissions, n = 0 and 1, with statuses 0 and 1. Their guids differ only in the last
    // byte (1 and 2), so their ids and folders differ.
    for (int32_t n = 0; n < 2; ++n) {
        _GUID guid{};
        guid.byte0 = 0x5E;
        guid.byte15 = static_cast<uint8_t>(n + 1);
        // The lower-case text of the guid names both the submission's folder and its archive file.
        const std::string id = CGUID::GUIDLowStringWithGUIDBytes(guid);
        std::filesystem::create_directories(history + "/" + id);
        auto input = std::make_shared<CDataSourceMessageInputObj>();
        input->setSzDatasurceid("6f9619ff-8b86-d011-b42d-00c04fc964ff");
        EXPECT_TRUE(KeyedArchiver::archiveRootObject(Value(input),
                                                     history + "/" + id + "/" + id + ".wsdskv"));
        CMessageInstanceObj mi;
        mi.setExtendid(guid);
        mi.setSzExtendid(id);
        mi.setNMessagetype(2);
        mi.setNEnterprisenumber(kDemoEnterprise);
        mi.setNReadstatus(1);
        mi.setNStatus(n);
        mi.setNTargettype(1);
        // Each insert must report kSQLiteDone; this is what makes the "2" submissions in the
        // login's messages.
        EXPECT_EQ(CCommonIndex::AddPushMessage(kDemoEnterprise, CCommonIndex::kWaitingSend, mi),
                  kSQLiteDone);
    }
    CContext::clearContext();
    return path;
}

// A send-queue store the session cannot use is told at login. One under another key is left
// byte for byte (the key may be what is wrong), and every login names the submissions still
// unsent and what to do. A damaged one is set aside and a fresh one built: the first login
// says so, with the number of submissions kept; the next says nothing. A damaged one that
// cannot be set aside is left byte for byte too, and every login says it is damaged, never
// that a key may be wrong.
TEST_F(DemoLoginTest, TheLoginTellsOfASendQueueStoreThatCannotBeUsed) {
    enum class Store { AnotherKey, SetAside, DamagedKept };
    struct Case {
        const char* what;
        Store store;
        const char* snapshot;
    };
    const Case cases[] = {
        {"another key", Store::AnotherKey, "login_queue_store_unreadable.png"},
        {"a damaged page", Store::SetAside, "login_queue_store_set_aside.png"},
        {"a damaged page that cannot be set aside", Store::DamagedKept,
         "login_queue_store_damaged_kept.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(documents() + "/" + kSalesNumber);
        // The salesperson's folder was removed just before, so each case starts from a newly
        // written store with the same two submissions.
        const std::string path = writeSalesQueueStore();
        if (c.store == Store::AnotherKey)
            ASSERT_NO_FATAL_FAILURE(sqtest::encryptStore(path, "another key"));
        else
            ASSERT_NO_FATAL_FAILURE(
                sqtest::damageTablePage(path, sqtest::PageDamage::HeaderPastRecord));
        // Every load of this case finds the name it would set the store aside under taken.
        std::optional<sqtest::SetAsideNameTaken> nameTaken;
        // Only the case that cannot set the store aside holds the taken name, and it holds it for
        // the whole case, across both logins.
        if (c.store == Store::DamagedKept) nameTaken.emplace(path);
        // Told at every login while the store stays as it is.
        const bool leftAsItIs = c.store != Store::SetAside;
        // The store's bytes as written, for the byte-for-byte checks after each login.
        const Data stored = sqtest::fileBytes(path);
        const std::string folder = path.substr(0, path.rfind('/'));
        // Lists the entries in the store's folder whose names begin with
        // "waitingsend.db.damaged-"; rfind at position 0 is a prefix test.
        auto setAside = [&] {
            std::vector<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (entry.path().filename().string().rfind("waitingsend.db.damaged-", 0) == 0)
                    names.push_back(entry.path().filename().string());
            return names;
        };
        const std::string advice =
            "其中有2条提交尚未发送，在处理好之前无法发送，新的提交也无法保存。请联系管理员处理；"
            "处理好之前请勿清除本地数据，否则这些提交将丢失。";
        // The message expected in the two cases that leave the store as it is. It is empty for the
        // set-aside case, whose message is built from the name actually used.
        const std::string told =
            c.store == Store::AnotherKey
                ? "发送队列的数据无法读取（可能是密钥不符），已原样保留。" + advice
            : c.store == Store::DamagedKept
                ? "发送队列的数据已损坏，且无法另存，已原样保留。" + advice
                : "";

        // ASSERT failures inside the lambda return only from the lambda, so each call is followed
        // by a check of HasFatalFailure().
        auto logIn = [&] {
            auto login = loginScreen();
            ASSERT_TRUE(login);
            login->userNameField()->setText(kSalesMobile);
            login->passwordField()->setText(kSalesPassword);
            auto result =
                play("tap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n");
            ASSERT_TRUE(result.ok) << result.message;
        };
        launch();
        logIn();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 10));
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(UIAlertView::visibleAlerts().front()->title(), "提示");
        if (leftAsItIs) {
            EXPECT_EQ(alertMessages(), std::vector<std::string>{told});
            // Only the folder that took its name, where the store could not go.
            EXPECT_EQ(setAside().size(), c.store == Store::DamagedKept ? 1u : 0u);
            for (const auto& name : setAside())
                EXPECT_TRUE(std::filesystem::is_directory(folder + "/" + name)) << name;
            EXPECT_EQ(sqtest::fileBytes(path), stored);
        } else {
            const auto names = setAside();
            ASSERT_EQ(names.size(), 1u);
            // The set-aside file holds the store's original bytes, and the message names that same
            // file.
            EXPECT_EQ(sqtest::fileBytes(folder + "/" + names[0]), stored);
            EXPECT_EQ(alertMessages(),
                      std::vector<std::string>{
                          "发送队列的数据已损坏，已另存为“" + names[0] +
                          "”，并建立了新的发送队列。2条尚未发送的提交已保留，并按提交的先后"
                          "重新排队，原先暂停或被服务器拒收的也会重新发送；完成列表中以前的记录"
                          "不再显示。"});
        }
        // As the person sees it: the alert over the main frame.
        UIWindow* alertWindow = nullptr;
        // Keeps the last visible window at alert level, so the snapshot shows the alert over the
        // main frame and the tap reaches its button.
        for (UIWindow* w : UIApplication::sharedApplication()->windows())
            if (w && w->windowLevel() == UIWindowLevelAlert && !w->isHidden()) alertWindow = w;
        ASSERT_TRUE(alertWindow);
        const auto shot = HostScript::run(
            std::string("snapshot \"") + c.snapshot + "\"\ntap text \"确定\"\nwait 0.5\n",
            alertWindow, Snapshot::directory());
        EXPECT_TRUE(shot.ok) << shot.message;
        // Tapping "确定" must close the alert by itself; dismissAlerts() after it only covers a
        // failure here.
        EXPECT_TRUE(alertMessages().empty()) << "closed by its button";
        dismissAlerts();

        // The next login.
        auto result = play("perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n");
        ASSERT_TRUE(result.ok) << result.message;
        logIn();
        if (HasFatalFailure()) return;
        if (leftAsItIs) {
            ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 10));
            EXPECT_EQ(alertMessages(), std::vector<std::string>{told});
            EXPECT_EQ(sqtest::fileBytes(path), stored);
        } else {
            // After the store was set aside, the second login must stay silent for two seconds,
            // and no second copy is made.
            EXPECT_FALSE(untilServerAnswers([] { return !alertMessages().empty(); }, 2))
                << testing::PrintToString(alertMessages());
            EXPECT_EQ(setAside().size(), 1u);
        }
        dismissAlerts();
        result = play("perform \"logout\"\nwait for tag 20000 timeout 10\nwait 1\n");
        ASSERT_TRUE(result.ok) << result.message;
        // Drops the delegate and resets the application so the next case launches fresh; TearDown
        // does the same after the last case.
        delegate.reset();
        UIApplication::sharedApplication()->reset();
    }
}

}  // namespace
