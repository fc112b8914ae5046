// The whole road from the login to a form against the demo enterprise on 127.0.0.1: a person
// logs in, lands on the affair list, switches groups with the drop-down, sees the tiles with
// their figures, a pushed new affair shows as a badge on its tile and the icon, a tile opens the
// form in the affair browser and "返回" comes back to the list.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "Base64.h"
#include "CAffairBrowserViewController.h"
#include "CAffairListViewController.h"
#include "CAffairNewMessageManager.h"
#include "CContext.h"
#include "CCurrentUser.h"
#include "CCustomNumberKeyBoard.h"
#include "CFileHelper.h"
#include "CHeartBeatEngine.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMessageInstanceObj.h"
#include "CProtocolStream.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "Clock.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "PropertyList.h"
#include "ProsodyServer.h"
#include "Reachability.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "XMPPStream.h"

namespace {

constexpr const char* kAffairDemoMobile = "13800138001";
constexpr const char* kAffairDemoPassword = "demo1234";
constexpr const char* kAffairDemoOrderForm = "f0000001-0000-4000-8000-000000000002";

class AffairListDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearDocuments();
        CFileHelper::initPath();
        CContext::releaseContext();
        resetHeadlessUi();
        CTabViewController::registerScreenClasses();
        CAffairListViewController::registerScreenClass([](size_t index) {
            if (auto tabs = CTabViewController::GetTabViewController())
                tabs->switchToTabIndex(index);
        });
        CVclClass::registerClass<CAffairBrowserViewController>("CAffairBrowserViewController");
        CAffairNewMessageManager::installAffairServices();
        demo::Options options = demoapptest::demoServerOptions();
        options.push = withPushServer();
        server = std::make_unique<demo::Server>(options);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        // With the push server, the balancers name it: the client keeps its setting up to date.
        demoapptest::writeDemoConfiguration(*server, FileManager::documentsDirectory(),
                                            Dictionary{{"loadbalance", Value(withPushServer())}});
        if (HasFatalFailure()) return;
    }
    virtual bool withPushServer() const { return false; }
    void TearDown() override {
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CLoginViewController::kViewId, nullptr);
        RunLoop::main().runFor(1);
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        settleAndResetHeadlessUi();
        CAffairNewMessageManager::releaseDefMagager();
        CAffairServices::setShared(nullptr);
        // What the launch and the login made process-wide goes with the test.
        CCustomNumberKeyBoard::releaseCustomNumberKeyBoard();
        Reachability::releaseReachability();
        CCurrentUser::releaseCurrentUser();
        CContext::releaseContext();
        RunLoop::main().runPending();
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
        clearDocuments();
    }
    static void clearDocuments() {
        const std::string documents = FileManager::documentsDirectory();
        std::filesystem::create_directories(documents);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(documents))
            std::filesystem::remove_all(entry.path(), ignored);
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }

    ManualClockScope clock;
    std::unique_ptr<demo::Server> server;
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(AffairListDemoTest, LogInSeeTheTilesSwitchGroupsGetAPushOpenAFormAndComeBack) {
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kAffairDemoMobile, kAffairDemoPassword));
    ASSERT_TRUE(result.ok) << result.message;

    // The first tab is the affair list; its catalogue comes from the server.
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] {
            auto* window = HeadlessHost::mainWindow();
            return window && HeadlessHost::findByText(*window, "拜访管理") != nullptr;
        },
        60));
    result = play(
        "wait 1\n"
        "snapshot \"demo_affair_list_first.png\"\n"
        "tap text \"拜访管理\"\nwait 0.5\n"
        "snapshot \"demo_affair_list_menu.png\"\n"
        "tap text \"订单管理\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The figures arrive from the statistics form half a second after the tiles.
    auto* window = HeadlessHost::mainWindow();
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] { return HeadlessHost::findByText(*window, "今日订单") != nullptr; }, 30));
    result = play("wait 1\nsnapshot \"demo_affair_list_tiles.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    // A new-affair push for the order form reaches the running push engine's dispatch: the
    // tile and the application's icon carry the count.
    auto engine = CHeartBeatEngine::GetHeartBeatEngine();
    ASSERT_TRUE(engine);
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(CAffairNewMessageManager::kNewAffairMessageType);
    message->setSzContent(std::string(kAffairDemoOrderForm));
    bool sound = false;
    engine->NewMessageDeliverCategoryOpeateion(message, &sound);
    RunLoop::main().runPending();
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 1);
    result = play("wait 0.5\nsnapshot \"demo_affair_list_badge.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(HeadlessHost::findByText(*window, "1"));

    // A tile opens its form in the affair browser; "返回" comes back to the tiles.
    result = play("tap label \"订单录入\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto frame = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] {
            return frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId) !=
                   nullptr;
        },
        30));
    result = play(
        "wait 2\nsnapshot \"demo_affair_form_opened.png\"\n"
        "tap text \"返回\"\nwait 1\n"
        "wait for label \"订单录入\" timeout 5\n"
        "snapshot \"demo_affair_list_back.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId));
}

// The same road with the demo's prosody running: the login's push engine logs in to the user's
// push account with the endpoint the demo's balancers name, and a new-affair mark pushed through
// that prosody reaches the running app.
class AffairListDemoPushTest : public AffairListDemoTest {
protected:
    bool withPushServer() const override { return true; }
};

TEST_F(AffairListDemoPushTest, ANewAffairPushedThroughTheDemosProsodyReachesTheRunningApp) {
    ProsodyServer* prosody = server->push();
    if (!prosody) GTEST_SKIP() << "prosody cannot start on this machine";
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kAffairDemoMobile, kAffairDemoPassword));
    ASSERT_TRUE(result.ok) << result.message;

    // The push engine the login started is logged in to the demo's prosody as the user.
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] {
            auto engine = CHeartBeatEngine::GetHeartBeatEngine();
            auto stream = engine ? engine->xmppStream() : nullptr;
            return stream && stream->isAuthenticated();
        },
        60))
        << prosody->logTail(30);
    EXPECT_EQ(CContext::GetContext()->m_szXMPP(),
              "@" + prosody->host() + ";127.0.0.1;" + std::to_string(prosody->port()));
    auto stream = CHeartBeatEngine::GetHeartBeatEngine()->xmppStream();
    EXPECT_EQ(stream->myJID(), std::string("5201001@") + prosody->host() + "/5201001");
    // The engine announces itself on the main queue right after the authentication.
    RunLoop::main().runPending();

    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(CAffairNewMessageManager::kNewAffairMessageType);
    message->setNEnterprisenumber(server->data().defaultEnterprise);
    message->setSzContent(std::string(kAffairDemoOrderForm));
    CProtocolStream body;
    CMessageInstanceObj::writeObj(body, message);
    XmppPusher pusher(*prosody, server->data().pusher, server->data().pusherPassword);
    ASSERT_TRUE(pusher.connected()) << prosody->logTail(30);
    pusher.sendChat(std::string("5201001@") + prosody->host(), base64Encode(body.data()), "2");
    ASSERT_TRUE(pusher.flush());

    EXPECT_TRUE(demoapptest::untilDemoServerAnswers(
        [] { return UIApplication::sharedApplication()->applicationIconBadgeNumber() == 1; }, 30))
        << prosody->logTail(30);
    EXPECT_EQ(
        CAffairNewMessageManager::defMagager()->newMessageNumForAffairId(kAffairDemoOrderForm), 1);
}

}  // namespace
