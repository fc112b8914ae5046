// The whole road from the login to a form against the demo enterprise on 127.0.0.1: a person
// logs in, lands on the affair list, switches groups with the drop-down, sees the tiles with
// their figures, a pushed new affair shows as a badge on its tile and the icon, a tile opens the
// form in the affair browser and "返回" comes back to the list.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "Base64.h"
#include "CAffairBrowserViewController.h"
#include "CAffairListViewController.h"
#include "CAffairNewMessageManager.h"
#include "CAffairTopic.h"
#include "CContext.h"
#include "CCurrentUser.h"
#include "CCustomNavigationBar.h"
#include "CCustomNumberKeyBoard.h"
#include "CFileHelper.h"
#include "CHeartBeatEngine.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMessageInstanceObj.h"
#include "CProtocolStream.h"
#include "CTabViewController.h"
#include "CTileUpView.h"
#include "CTileView.h"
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
#include "TextContrast.h"
#include "UIAlertView.h"
#include "UIApplication.h"
#include "XMPPStream.h"

namespace {

constexpr const char* kAffairDemoMobile = "13800138001";
constexpr const char* kAffairDemoPassword = "demo1234";
constexpr const char* kAffairDemoOrderForm = "f0000001-0000-4000-8000-000000000002";
constexpr const char* kAffairDemoVisitForm = "f0000001-0000-4000-8000-000000000001";

// The icon file workflow.txt of the topic folder names for the affair, or "" without an entry.
std::string topicIconFileOf(const std::filesystem::path& folder, const std::string& affairId) {
    std::ifstream in(folder / "workflow.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string entry = text.substr(start, end - start);
        const size_t comma = entry.find(',');
        if (comma != std::string::npos && entry.substr(0, comma) == affairId)
            return entry.substr(comma + 1) + ".png";
        start = end + 1;
    }
    return "";
}

// Whether two images have the same pixels, and the first is not wholly transparent.
bool samePicture(const UIImage& shown, const UIImage& file) {
    const int w = static_cast<int>(shown.size().width * shown.scale());
    const int h = static_cast<int>(shown.size().height * shown.scale());
    if (w <= 0 || w != static_cast<int>(file.size().width * file.scale()) ||
        h != static_cast<int>(file.size().height * file.scale()))
        return false;
    bool seen = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const RGBA8 a = shown.pixelAt(x, y);
            const RGBA8 b = file.pixelAt(x, y);
            if (a.red != b.red || a.green != b.green || a.blue != b.blue || a.alpha != b.alpha)
                return false;
            if (a.alpha > 0) seen = true;
        }
    }
    return seen;
}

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

    // The group drop-down is the bar's title: its text reads on the bar.
    auto screen = std::dynamic_pointer_cast<CAffairListViewController>(
        CTabViewController::GetTabViewController()->findViewControllerWithViewTag(
            CAffairListViewController::kViewId));
    ASSERT_TRUE(screen && screen->navBar());
    const auto& tip = screen->affairGroupTipBtn();
    ASSERT_EQ(tip->superview(), static_cast<UIView*>(screen->navBar().get()));
    EXPECT_EQ(tip->textLabel()->text(), "订单管理");
    auto bar = screen->navBar()->m_backgroundimage();
    ASSERT_TRUE(bar && !bar->isEmpty());
    EXPECT_GE(textcontrast::weakestContrast(*tip->textLabel()->textColor(), *bar, 0.2, 0.8), 4.5);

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

TEST_F(AffairListDemoTest, OnceTheTopicPackageArrivesEachTileShowsTheIconItNames) {
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kAffairDemoMobile, kAffairDemoPassword));
    ASSERT_TRUE(result.ok) << result.message;

    // The check after the login downloads the enterprise's package and expands it.
    const std::filesystem::path topic = CAffairTopic::topicFolder();
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] { return std::filesystem::exists(topic / "workflow.txt"); }, 30));

    // The icons are cut at the next login.
    auto firstFrame = CMainFrameController::GetMainFrameController();
    firstFrame->switchViewPrev(CLoginViewController::kViewId, nullptr);
    result = play("wait 2\ntap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            auto* window = HeadlessHost::mainWindow();
            return frame && frame != firstFrame && window &&
                   HeadlessHost::findByText(*window, "拜访管理") != nullptr;
        },
        60));

    auto screen = std::dynamic_pointer_cast<CAffairListViewController>(
        CTabViewController::GetTabViewController()->findViewControllerWithViewTag(
            CAffairListViewController::kViewId));
    ASSERT_TRUE(screen);
    const auto tileIcon = [&]() -> std::shared_ptr<UIImage> {
        if (screen->allTileView().size() != 1) return nullptr;
        return screen->allTileView()[0]->upView()->iconView()->image();
    };
    struct Case {
        const char* group;
        const char* affairId;
        const char* snapshot;
    };
    for (const Case& c :
         {Case{"拜访管理", kAffairDemoVisitForm, "demo_affair_list_topic_visit.png"},
          Case{"订单管理", kAffairDemoOrderForm, "demo_affair_list_topic_order.png"}}) {
        SCOPED_TRACE(c.group);
        if (std::string(c.group) != "拜访管理") {
            result = play("tap text \"拜访管理\"\nwait 0.5\ntap text \"" + std::string(c.group) +
                          "\"\nwait 1\n");
            ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        }
        const std::string iconFile = topicIconFileOf(topic, c.affairId);
        ASSERT_FALSE(iconFile.empty()) << "workflow.txt names no icon for " << c.affairId;
        auto expected = UIImage::imageWithContentsOfFile((topic / "topicIcon" / iconFile).string());
        ASSERT_TRUE(expected && !expected->isEmpty()) << iconFile;
        auto shown = tileIcon();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(samePicture(*shown, *expected)) << iconFile;
        result = play("wait 1\nsnapshot \"" + std::string(c.snapshot) + "\"\n");
        ASSERT_TRUE(result.ok) << result.message;
    }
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
