// The launch, the background and the foreground, the keep-alive handler and its wake window,
// and the one list by which the engines are suspended and resumed.

#include <gtest/gtest.h>

#include <fstream>

#include "CAffairTopic.h"
#include "CBGLocation.h"
#include "CCommonIndexTables.h"
#include "CContactMessageManager.h"
#include "CLoginViewController.h"
#include "CRequestChannelPoolShell.h"
#include "CSQLiteHelper.h"
#include "CServiceTime.h"
#include "CSessionEngines.h"
#include "CUpdateSession.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "GatewayPeer.h"
#include "LoadBalance.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "Reachability.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

// The request kind for which the GatewayPeer is scripted to hold its reply in the background-trip
// test.
constexpr int16_t kUpdateSession = 13940;

// The fixture adds the launch, the wait for a background trip and a due location fix to ShellTest.
class LifeCycleTest : public ShellTest {
protected:
    // The configuration is written before the launch, so the launch reads a gateway nothing
    // answers at. The pump runs the work the launch queued on the main run loop before the caller
    // looks at the window. The caller keeps the returned delegate.
    std::shared_ptr<ObrinAppDelegate> launch() {
        writeUnreachableConfiguration();
        auto delegate = std::make_shared<ObrinAppDelegate>();
        EXPECT_TRUE(UIApplication::sharedApplication()->launch(delegate));
        pump();
        return delegate;
    }
    // Lets the global queue's suspension and the background task's hold run.
    void letBackgroundRun() {
        // The wait first sees the last step of the background suspension list, which is up to 5
        // seconds of run-loop time. Only then is the clock moved past the hold, so the task's end
        // line can appear.
        RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "engines: stop request run loop").empty(); }, 5);
        Clock::advance(ObrinAppDelegate::kBackgroundTaskHold);
        RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "application: background task ended").empty(); },
            5);
    }
    // A logged-in session with background location whose next fix is due, at one in the
    // morning: inside the all-day location window.
    static std::shared_ptr<CBGLocation> dueLocation() {
        // The two flags are set before InitGBLocation is called.
        auto context = CContext::GetContext();
        context->setM_bLogined(true);
        context->setM_bBglocation(true);
        CBGLocation::InitGBLocation();
        auto location = CBGLocation::GetBGLocation();
        // InitGBLocation can leave no location, and then the null is returned so that callers can
        // ASSERT on it.
        if (!location) return nullptr;
        Clock::advance(3600);
        location->updateConfig("600;00:00;23:59");
        // Setting the next fix one second before now makes it due at once, which the wake tests
        // check through isNeedGetUserLocation.
        location->setNextTime(Clock::now() - 1);
        return location;
    }
};

// The Background order shared by three tests: the reachability notifier stops first and the
// request run loop stops last.
const std::vector<std::string> kBackgroundSuspension = {
    "engines: stop reachability notifier", "engines: suspend session keep-alive",
    "engines: suspend push engine",        "engines: suspend send queue",
    "engines: suspend downloads",          "engines: suspend position batches",
    "engines: suspend best-server probe",  "engines: stop request run loop",
};

// No engine is built, so only the trace lines are checked, and the list's order must hold on its
// own. NetworkLost releases the keep-alive rather than suspending it and leaves the notifier
// running. NetworkBack starts the run loop and then resumes the six engines. ForegroundCheck
// resumes the same six without the run loop, then queues offline work and restarts the notifier.
TEST_F(LifeCycleTest, TheSuspensionListRunsInItsOrderWithoutAnyEngine) {
    CSessionEngines::suspend(CSessionEngines::Reason::Background);
    EXPECT_EQ(linesStarting(console, "engines: "), kBackgroundSuspension);
    // The console is cleared between calls, so each expectation sees only the lines of its own
    // call.
    console.clear();
    CSessionEngines::suspend(CSessionEngines::Reason::NetworkLost);
    EXPECT_EQ(linesStarting(console, "engines: "),
              (std::vector<std::string>{
                  "engines: release session keep-alive", "engines: suspend push engine",
                  "engines: suspend send queue", "engines: suspend downloads",
                  "engines: suspend position batches", "engines: suspend best-server probe",
                  "engines: stop request run loop"}));
    console.clear();
    CSessionEngines::resume(CSessionEngines::Resume::NetworkBack);
    const std::vector<std::string> resumed = {
        "engines: make session keep-alive", "engines: resume push engine",
        "engines: resume send queue",       "engines: resume downloads",
        "engines: resume position batches", "engines: resume best-server probe"};
    // NetworkBack's list is the run-loop start followed by the six shared resume steps.
    std::vector<std::string> back = {"engines: start request run loop"};
    back.insert(back.end(), resumed.begin(), resumed.end());
    EXPECT_EQ(linesStarting(console, "engines: "), back);
    console.clear();
    CSessionEngines::resume(CSessionEngines::Resume::ForegroundCheck);
    // ForegroundCheck's list is the six shared steps with two steps appended.
    std::vector<std::string> foreground = resumed;
    foreground.push_back("engines: queue offline messages and offline data sources");
    foreground.push_back("engines: start reachability notifier");
    EXPECT_EQ(linesStarting(console, "engines: "), foreground);
}

// The same list seen in the engines themselves: a dropped call behind a kept trace line
// leaves its engine running.
TEST_F(LifeCycleTest, TheSuspensionListStopsEachEngineAndTheResumeStartsEachAgain) {
    // Real engines are built here, so each trace step can be checked against the state of its
    // engine.
    auto delegate = launch();
    auto context = CContext::GetContext();
    // The load-balance flag is set before initLoadBalance and startLoadBalance are called.
    context->setM_bLoadbalance(true);
    CUpdateSession::initUpdateSessionTimer();
    LoadBalance::initLoadBalance();
    LoadBalance::startLoadBalance();
    CBGLocation::InitGBLocation();
    auto location = CBGLocation::GetBGLocation();
    ASSERT_TRUE(location);
    location->updateConfig("600;00:00;23:59");
    location->StartBGLocation();
    // Reachability is initialised with a factory for the internet-connection instance, and then
    // the notifier is scheduled on it.
    Reachability::initReachability(
        [] { return Reachability::reachabilityForInternetConnection(); });
    CSessionEngines::startReachabilityNotifier();
    auto pool = CRequestChannelPoolShell::requestChannelPool();
    ASSERT_TRUE(pool);
    // The notifier counts as running only while a reachability exists and its ref is scheduled.
    auto notifier = [] {
        auto reachability = Reachability::getReachability();
        return reachability && reachability->reachabilityRef()->isScheduled();
    };
    auto probing = [] {
        auto balance = LoadBalance::sharedLoadBalance();
        return balance && balance->isProbing();
    };
    // These preconditions make sure each engine was running, so that the EXPECT_FALSE checks below
    // show that suspend stopped it.
    ASSERT_TRUE(pool->isRunning());
    ASSERT_TRUE(notifier());
    ASSERT_TRUE(probing());
    ASSERT_TRUE(location->isTimerRunning());

    CSessionEngines::suspend(CSessionEngines::Reason::Background);
    EXPECT_FALSE(pool->isRunning());
    EXPECT_FALSE(notifier());
    EXPECT_FALSE(probing());
    EXPECT_FALSE(location->isTimerRunning());
    EXPECT_TRUE(CUpdateSession::sharedUpdateSession());  // kept, suspended

    // NetworkBack has no notifier step, so the notifier that Background stopped is not checked
    // here and stays stopped.
    CSessionEngines::resume(CSessionEngines::Resume::NetworkBack);
    EXPECT_TRUE(pool->isRunning());
    EXPECT_TRUE(probing());
    EXPECT_TRUE(location->isTimerRunning());

    // Unlike Background, NetworkLost drops the update session altogether.
    CSessionEngines::suspend(CSessionEngines::Reason::NetworkLost);
    EXPECT_FALSE(pool->isRunning());
    EXPECT_FALSE(probing());
    EXPECT_FALSE(location->isTimerRunning());
    EXPECT_FALSE(CUpdateSession::sharedUpdateSession());  // released

    // ForegroundCheck makes the update session again and restarts the notifier that Background
    // stopped.
    CSessionEngines::resume(CSessionEngines::Resume::ForegroundCheck);
    EXPECT_TRUE(CUpdateSession::sharedUpdateSession());
    EXPECT_TRUE(probing());
    EXPECT_TRUE(location->isTimerRunning());
    EXPECT_TRUE(notifier());
    // ForegroundCheck does not start the request run loop that NetworkLost stopped, so it is
    // started here by hand after the location and the load balance are released.
    CBGLocation::ReleaseBGLoction();
    LoadBalance::releaseLoadBalance();
    CRequestChannelPoolShell::startRequestRunLoop();
}

// The launch makes the window and the root controller, puts a login controller under the root that
// is not set to auto-login, creates the log folder, copies syscfg.plist into the documents folder
// and creates the context.
TEST_F(LifeCycleTest, TheLaunchPutsTheLoginScreenOnTheRoot) {
    auto delegate = launch();
    ASSERT_TRUE(delegate->window());
    EXPECT_EQ(ObrinAppDelegate::App(), delegate);
    auto root = delegate->obrinViewController();
    ASSERT_TRUE(root);
    EXPECT_EQ(delegate->window()->rootViewController(), root);
    auto login = root->findViewControllerWithViewTag(CLoginViewController::kViewId);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->className(), "CLoginViewController");
    EXPECT_FALSE(std::static_pointer_cast<CLoginViewController>(login)->bIsAutoLogin());
    EXPECT_TRUE(std::filesystem::is_directory(documents() + "/log"));
    EXPECT_TRUE(std::filesystem::exists(documents() + "/syscfg.plist"));
    EXPECT_TRUE(CContext::GetContext());
}

// InitEnterpriseDir(9) builds the user path's "ent/9" folder. It holds a historyaffair folder and
// two databases, each with a table named after its file, and it holds no waitingread.db.
TEST_F(LifeCycleTest, AfterTheLaunchPreparingAnEnterpriseFolderMakesItsIndexDatabases) {
    launch();
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    const std::string user = documents() + "/4242";
    ASSERT_TRUE(FileManager::createDirectory(user, true));
    context->setM_szUserpath(user);

    std::make_shared<CContactMessageManager>()->InitEnterpriseDir(9);
    // The shared index tables are cleared before the test opens the database files itself.
    CCommonIndexTables::setShared(nullptr);

    const std::string folder = user + "/ent/9";
    EXPECT_TRUE(FileManager::isDirectory(folder + "/historyaffair"));
    for (const char* name : {"waitingsend", "download"}) {
        const std::string path = folder + "/" + name + ".db";
        ASSERT_TRUE(FileManager::isFile(path)) << path;
        CSQLiteHelper db;
        ASSERT_EQ(db.openTable(path, kSQLiteOpenReadWrite), kSQLiteOK) << path;
        // kSQLiteRow means the count query ran, so a table with the file's name exists.
        EXPECT_EQ(db.immediateExecSQL(std::string("select count(*) from ") + name), kSQLiteRow)
            << path;
        db.closeTable();
    }
    EXPECT_FALSE(FileManager::fileExists(folder + "/waitingread.db"));
}

// A readable documents configuration is kept even when it differs from the bundle's; the extra
// "mine" key survives InitView.
TEST_F(LifeCycleTest, InitViewKeepsAnExistingDocumentsConfiguration) {
    const std::string path = documents() + "/syscfg.plist";
    auto bundle = CContext::getMainBundleSysCfgDictionary();
    ASSERT_TRUE(bundle);
    Dictionary mine = *bundle;
    mine.set("loginwithsso", Value(true));
    mine.set("mine", Value("kept"));
    ASSERT_TRUE(PropertyList::writeDictionary(mine, path, true));
    ObrinAppDelegate::InitView();
    auto read = PropertyList::readDictionary(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get("mine").stringValue(), "kept");
}

// Cutting the file in half makes it unreadable, and InitView then writes the bundle's dictionary
// back in full.
TEST_F(LifeCycleTest, InitViewReplacesAConfigurationThatAnInterruptedWriteCut) {
    const std::string path = documents() + "/syscfg.plist";
    auto bundle = CContext::getMainBundleSysCfgDictionary();
    ASSERT_TRUE(bundle);
    ASSERT_TRUE(PropertyList::writeDictionary(*bundle, path, true));
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    ASSERT_FALSE(PropertyList::readDictionary(path));
    ObrinAppDelegate::InitView();
    auto read = PropertyList::readDictionary(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, *bundle);
}

// With no login, the trip starts a background task at once and ends it after the hold, resetting
// the identifier to invalid. No keep-alive handler is installed, and the foreground logs exactly
// one line, which skips the session check.
TEST_F(LifeCycleTest, BackgroundOnTheLoginScreenSuspendsAndInstallsNoKeepAlive) {
    auto delegate = launch();
    auto app = UIApplication::sharedApplication();
    app->enterBackground();
    EXPECT_NE(delegate->backgroundTask(), UIBackgroundTaskInvalid);
    letBackgroundRun();
    EXPECT_EQ(linesStarting(console, "engines: "), kBackgroundSuspension);
    EXPECT_EQ(delegate->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_TRUE(app->backgroundTasks().empty());
    EXPECT_FALSE(app->hasKeepAliveHandler());
    app->enterForeground();
    pump();
    EXPECT_EQ(linesStarting(console, "application: foreground").size(), 1u);
    EXPECT_EQ(linesStarting(console, "application: foreground").front(),
              "application: foreground: no session check");
    EXPECT_FALSE(delegate->loginingtip());
}

// Background, foreground and background again before the first trip's hold is over: each
// trip's task is ended by its own hold, none early and none never.
TEST_F(LifeCycleTest, EachTripToTheBackgroundEndsItsOwnTask) {
    auto delegate = launch();
    auto app = UIApplication::sharedApplication();
    auto suspensions = [&] {
        return linesStarting(console, "engines: stop request run loop").size();
    };
    app->enterBackground();
    const UIBackgroundTaskIdentifier first = delegate->backgroundTask();
    ASSERT_NE(first, UIBackgroundTaskInvalid);
    // The first suspension must have run before the foreground, or the second trip's count would
    // include it.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return suspensions() == 1; }, 5));
    app->enterForeground();
    pump();
    app->enterBackground();
    const UIBackgroundTaskIdentifier second = delegate->backgroundTask();
    ASSERT_NE(second, UIBackgroundTaskInvalid);
    // Each trip gets its own task identifier, and the foreground did not end the first, so both
    // are open together.
    EXPECT_NE(second, first);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return suspensions() == 2; }, 5));
    EXPECT_EQ(app->backgroundTasks(), (std::vector<UIBackgroundTaskIdentifier>{first, second}));
    // Both holds end within the next second (the second one's perhaps a moment later).
    for (int step = 0; step < 4 && !app->backgroundTasks().empty(); ++step) {
        Clock::advance(ObrinAppDelegate::kBackgroundTaskHold);
        RunLoop::main().runUntil([&] { return app->backgroundTasks().empty(); }, 1);
    }
    EXPECT_TRUE(app->backgroundTasks().empty());
    EXPECT_EQ(delegate->backgroundTask(), UIBackgroundTaskInvalid);
}

// The block scope drops the test's pointer to the delegate, so reset removes the last owner and
// its teardown can run.
TEST_F(LifeCycleTest, TheDelegatesTeardownReleasesTheServerClockAndTheAffairTopic) {
    {
        auto delegate = launch();
        CServiceTime::startService();
        CAffairTopic::initAffairTopic();
        ASSERT_TRUE(CAffairTopic::affairTopic());
    }
    UIApplication::sharedApplication()->reset();  // the last owner of the delegate
    // The pump lets the teardown run before the server clock and the affair topic are checked.
    pump();
    EXPECT_FALSE(CAffairTopic::affairTopic());
    EXPECT_FALSE(CServiceTime::isServiceStart());
}

// A logged-in session without background location installs no handler. After background location
// is switched on, the next trip installs one with a 600-second timeout.
TEST_F(LifeCycleTest, LoggedInWithoutBackgroundLocationInstallsNoKeepAlive) {
    auto delegate = launch();
    CContext::GetContext()->setM_bLogined(true);
    CContext::GetContext()->setM_bBglocation(false);
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    EXPECT_EQ(linesStarting(console, "engines: "), kBackgroundSuspension);
    EXPECT_FALSE(UIApplication::sharedApplication()->hasKeepAliveHandler());
    CContext::GetContext()->setM_bBglocation(true);
    UIApplication::sharedApplication()->enterForeground();
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    EXPECT_TRUE(UIApplication::sharedApplication()->hasKeepAliveHandler());
    EXPECT_EQ(UIApplication::sharedApplication()->keepAliveTimeout(), 600);
}

// After an offline login the foreground skips the check: it resumes no engine and shows no alert.
TEST_F(LifeCycleTest, ForegroundAfterAnOfflineLoginChecksNothing) {
    auto delegate = launch();
    CContext::GetContext()->setM_bLogined(true);
    CContext::GetContext()->setM_bIsofflinelogin(true);
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    console.clear();
    UIApplication::sharedApplication()->enterForeground();
    pump();
    EXPECT_EQ(linesStarting(console, "application: "),
              std::vector<std::string>{"application: foreground: no session check"});
    EXPECT_TRUE(linesStarting(console, "engines: ").empty());
    EXPECT_TRUE(alertMessages().empty());
}

TEST_F(LifeCycleTest, AForegroundCheckThatCannotReachTheGatewayLeavesTheApplicationOffline) {
    // Logged in online, but nothing answers at the configured gateway: the connecting alert
    // shows while the check runs, the application stays offline with the time-out message
    // and no engine is resumed.
    // (The launch's configuration puts the gateway on a port of the test's own.)
    auto delegate = launch();
    CContext::GetContext()->setM_bLogined(true);
    // The login makes the session keep-alive that the foreground check asks through; without
    // it the check answers "not completed" before trying the gateway.
    CUpdateSession::initUpdateSessionTimer();
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    console.clear();
    UIApplication::sharedApplication()->enterForeground();
    // Nothing answers at the gateway, so the answer comes only at the check's time-out; the wait
    // allows up to 30 seconds.
    RunLoop::main().runUntil(
        [&] { return !linesStarting(console, "application: foreground: check answered").empty(); },
        30);
    // The connecting tip is taken away after the answer, so the test waits for it separately.
    RunLoop::main().runUntil([&] { return !delegate->loginingtip(); }, 5);
    const auto answered = linesStarting(console, "application: foreground: check answered");
    ASSERT_EQ(answered.size(), 1u);
    // The answer is not the result 1 that the answer table below treats as online.
    EXPECT_NE(answered.front(), "application: foreground: check answered 1");
    EXPECT_TRUE(CContext::GetContext()->m_bIsoffline());
    EXPECT_TRUE(linesStarting(console, "engines: ").empty());
    EXPECT_FALSE(delegate->loginingtip());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"登录超时，Obrin处于离线操作状态！"});
}

// A second trip to the background while the first check still runs: the stopped run loop ends
// that check, its answer takes its connecting alert away, and the next trip shows one of its
// own. No alert is left over once the checks have answered (an alert without buttons left on
// the screen would hold it).
TEST_F(LifeCycleTest, ABackgroundTripDuringTheCheckLeavesNoConnectingAlert) {
    // The gateway holds every check's answer until the test lets it go, so the screen is read
    // while the check runs whatever the machine's speed.
    GatewayPeer gateway;
    // Each update-session request gets a held error reply, which stays unanswered until release is
    // called.
    gateway.script(kUpdateSession, GatewayReply::error(-1, "held").held());
    auto delegate = launch();
    // The context's port is pointed at the peer, so the checks reach it rather than the launch's
    // unreachable gateway.
    CContext::GetContext()->update([&](CContextFields& f) { f.m_nVport = gateway.port(); });
    CContext::GetContext()->setM_bLogined(true);
    CUpdateSession::initUpdateSessionTimer();
    // Connecting alerts are counted by their exact message among the visible alerts.
    auto connecting = [] {
        size_t n = 0;
        for (const auto& alert : UIAlertView::visibleAlerts())
            if (alert->message() == "\r\n连接中，请稍候！") ++n;
        return n;
    };
    auto answered = [&] {
        return linesStarting(console, "application: foreground: check answered").size();
    };
    // The peer holds the answers in the order the checks came (a request is logged before its
    // answer is held); none is let go before the last.
    auto checksHeld = [&](size_t count) { return gateway.waitForHeld(count); };
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    console.clear();
    UIApplication::sharedApplication()->enterForeground();
    // The screen is read only once the peer holds the first check, so the alert is counted while
    // that check is still running.
    ASSERT_TRUE(checksHeld(1));
    pump();
    ASSERT_EQ(connecting(), 1u);
    ASSERT_EQ(answered(), 0u);
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    {
        ExternalWork suspensionEndsTheCheck;
        RunLoop::main().runUntil([&] { return answered() >= 1; }, 30);
    }
    pump();
    // The suspension answered the first check exactly once and took its alert away.
    EXPECT_EQ(answered(), 1u);
    EXPECT_EQ(connecting(), 0u);
    UIApplication::sharedApplication()->enterForeground();
    ASSERT_TRUE(checksHeld(2));
    pump();
    EXPECT_EQ(connecting(), 1u);
    EXPECT_EQ(answered(), 1u);
    // The release lets the second held check answer, and its alert must then go.
    gateway.release();
    {
        ExternalWork gatewayAnswers;
        RunLoop::main().runUntil([&] { return answered() >= 2; }, 30);
    }
    pump();
    EXPECT_EQ(answered(), 2u);
    EXPECT_EQ(connecting(), 0u);
    EXPECT_FALSE(delegate->loginingtip());
    dismissAlerts();
    CUpdateSession::releaseUpdateSessionTimer();
}

// With no location set up, a direct tick only logs that no position is wanted and opens no wake
// timer.
TEST_F(LifeCycleTest, AKeepAliveTickWithoutAWantedPositionDoesNothing) {
    auto delegate = launch();
    delegate->keepAliveHandler();
    EXPECT_FALSE(delegate->awakeTimer());
    EXPECT_EQ(linesStarting(console, "application: wake"),
              std::vector<std::string>{"application: wake: no position wanted"});
}

}  // namespace

namespace {

// The tick inside the window opens a wake timer and starts the server clock. At 6.9 seconds the
// window is still open; 0.2 seconds later, at 7.1, it has closed and the clock has stopped.
TEST_F(LifeCycleTest,
       AKeepAliveTickInsideTheLocationWindowOpensAWakeWindowThatClosesAfter7Seconds) {
    auto delegate = launch();
    auto location = dueLocation();
    ASSERT_TRUE(location);
    ASSERT_TRUE(location->isNeedGetUserLocation());
    auto app = UIApplication::sharedApplication();
    app->enterBackground();
    letBackgroundRun();
    ASSERT_TRUE(app->hasKeepAliveHandler());
    console.clear();
    ASSERT_TRUE(app->fireKeepAliveHandler());
    ASSERT_TRUE(delegate->awakeTimer());
    EXPECT_TRUE(CServiceTime::isServiceStart());
    Clock::advance(6.9);
    pump();
    EXPECT_TRUE(delegate->awakeTimer());
    Clock::advance(0.2);
    pump();
    EXPECT_FALSE(delegate->awakeTimer());
    EXPECT_FALSE(CServiceTime::isServiceStart());
    EXPECT_EQ(linesStarting(console, "application: wake"),
              (std::vector<std::string>{"application: wake: window opened",
                                        "application: wake: window closed"}));
    // The push engine, the send queue and the downloads are not resumed in the window.
    EXPECT_TRUE(linesStarting(console, "engines: resume").empty());
    CBGLocation::ReleaseBGLoction();
}

// Back in the foreground while a wake window is open: the foreground owns the engines from
// then on, and the window's end must not stop the run loop, the server clock or the probing
// under the running application.
TEST_F(LifeCycleTest, TheForegroundInsideAWakeWindowKeepsTheRunLoopRunning) {
    auto delegate = launch();
    auto location = dueLocation();
    ASSERT_TRUE(location);
    auto app = UIApplication::sharedApplication();
    app->enterBackground();
    letBackgroundRun();
    console.clear();
    ASSERT_TRUE(app->fireKeepAliveHandler());
    ASSERT_TRUE(delegate->awakeTimer());
    Clock::advance(2);
    pump();
    app->enterForeground();
    pump();
    EXPECT_FALSE(delegate->awakeTimer());
    Clock::advance(ObrinAppDelegate::kAwakeWindow);
    pump();
    EXPECT_TRUE(linesStarting(console, "application: wake: window closed").empty());
    auto pool = CRequestChannelPoolShell::requestChannelPool();
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->isRunning());
    EXPECT_TRUE(CServiceTime::isServiceStart());
    dismissAlerts();
    CBGLocation::ReleaseBGLoction();
}

// The context is released between installing the handler and the tick, so the tick clears the
// handler rather than opening a window.
TEST_F(LifeCycleTest, WithoutASessionAKeepAliveTickClearsTheHandler) {
    auto delegate = launch();
    auto location = dueLocation();
    ASSERT_TRUE(location);
    auto app = UIApplication::sharedApplication();
    app->enterBackground();
    letBackgroundRun();
    ASSERT_TRUE(app->hasKeepAliveHandler());
    CContext::releaseContext();
    app->fireKeepAliveHandler();
    EXPECT_FALSE(delegate->awakeTimer());
    EXPECT_FALSE(app->hasKeepAliveHandler());
    CBGLocation::ReleaseBGLoction();
}

// Result 1 without a time-out stays online and first makes the keep-alive, while the same result
// with a time-out goes offline with the time-out alert. 30002 gives the time-out alert, 10001
// gives the network alert and restarts the notifier, and 30005 goes offline with no alert but
// restarts the notifier.
TEST_F(LifeCycleTest, EachForegroundCheckAnswerLeavesTheApplicationOnlineOrOfflineWithItsMessage) {
    struct Case {
        int32_t result;
        bool timedOut;
        bool offline;
        std::vector<std::string> alerts;
        std::string firstEngineStep;  // empty: none
    };
    const Case cases[] = {
        {1, false, false, {}, "engines: make session keep-alive"},
        {1, true, true, {"登录超时，Obrin处于离线操作状态！"}, ""},
        {30002, false, true, {"登录超时，Obrin处于离线操作状态！"}, ""},
        // Sound behaviour: after 10001 and 30005 the notifier runs again, so the main frame
        // hears the network come back.
        {10001,
         false,
         true,
         {"当前网络不可用，Obrin处于离线操作状态！"},
         "engines: start reachability notifier"},
        {30005, false, true, {}, "engines: start reachability notifier"},
    };
    auto delegate = launch();
    CContext::GetContext()->setM_bLogined(true);
    for (const auto& c : cases) {
        // The scoped trace tags each failure with the case's result code.
        SCOPED_TRACE(c.result);
        console.clear();
        // Each case starts online, so the offline flag comes from that case's answer alone.
        CContext::GetContext()->setM_bIsoffline(false);
        delegate->foregroundCheckComplete(c.result, c.timedOut);
        pump();
        EXPECT_EQ(CContext::GetContext()->m_bIsoffline(), c.offline);
        EXPECT_EQ(alertMessages(), c.alerts);
        const auto engines = linesStarting(console, "engines: ");
        if (c.firstEngineStep.empty()) {
            EXPECT_TRUE(engines.empty());
        } else {
            ASSERT_FALSE(engines.empty());
            EXPECT_EQ(engines.front(), c.firstEngineStep);
        }
        // The alerts are dismissed, so the next case's alertMessages holds only its own alerts.
        dismissAlerts();
    }
    // This releases the update session that the first case's answer made.
    CUpdateSession::releaseUpdateSessionTimer();
}

}  // namespace
