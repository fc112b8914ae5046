// The logged-in application against the demo enterprise on 127.0.0.1: a person walks the five
// tabs, opens the account card and the about screen from the more menu and comes back, calls
// the hotline, then clears the local data: the user's files go (all but the top
// "usercfg.plist" and "password"), the home's "tmp" is emptied, nothing outside the home is
// touched, and the application logs in again by itself with the saved password, into the
// enterprise the person chose last.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "CEnterpriseController.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMyAccountViewController.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ScrollRest.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIWebView.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoMoreMobile = "13800138001";
constexpr const char* kDemoMorePassword = "demo1234";
constexpr const char* kDemoMoreNumber = "5201001";
constexpr int32_t kDemoMoreHome = 1007607;
constexpr int32_t kDemoMoreSecond = 1007608;

void demoMoreWrite(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

class DemoMoreMenuTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CTabViewController::registerScreenClasses();
        CVclClass::registerClass<CTabViewController>("CTabViewController");
        CVclClass::registerClass<CMyAccountViewController>("CMyAccountViewController");
        server = std::make_unique<demo::Server>(demoapptest::demoServerOptions());
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        demoapptest::writeDemoConfiguration(*server, documents());
        if (HasFatalFailure()) return;
        UIWebView::clearLoadedURLs();
    }
    void TearDown() override {
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CLoginViewController::kViewId, nullptr);
        RunLoop::main().runFor(1);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // Waits for a new main frame with a session, after `before` was torn down.
    static bool untilLoggedInAgain(const std::shared_ptr<CMainFrameController>& before) {
        return demoapptest::untilDemoServerAnswers(
            [&] {
                auto frame = CMainFrameController::GetMainFrameController();
                return frame && frame != before && CContext::GetContext() &&
                       CContext::GetContext()->m_bLogined();
            },
            60);
    }
    // Makes the enterprise of the number the default one as a person does and waits for the
    // login there.
    void switchEnterprise(int32_t number) {
        demoapptest::switchEnterpriseAsAPerson(
            number, [&](const std::string& script) { return play(script); });
    }
    // The more menu's "清除本地数据", "是", and the login that follows by itself.
    void clearLocalData() {
        auto before = CMainFrameController::GetMainFrameController();
        ASSERT_TRUE(before);
        auto result = play(
            "tap label \"更多\"\nwait 0.5\ndrag 160 400 to 160 100 steps 10\nwait 3\n"
            "tap text \"清除本地数据\"\nwait 0.5\n");
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
        ASSERT_EQ(alertMessages(), std::vector<std::string>{"确定删除全部本地文件吗？"});
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
        ASSERT_TRUE(untilLoggedInAgain(before)) << testing::PrintToString(alertMessages());
    }
    // "defaultenterprise" of the user's "usercfg.plist" as stored.
    static std::string storedDefaultEnterprise() {
        auto cfg =
            PropertyList::readDictionary(documents() + "/" + kDemoMoreNumber + "/usercfg.plist");
        const std::string* text = cfg ? cfg->get("defaultenterprise").string() : nullptr;
        return text ? *text : std::string();
    }

    std::unique_ptr<demo::Server> server;
    std::shared_ptr<ObrinAppDelegate> delegate;
    TempDir outside;
};

TEST_F(DemoMoreMenuTest, WalkTheTabsOpenTheMenusScreensClearAndLogInAgain) {
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kDemoMoreMobile, kDemoMorePassword));
    ASSERT_TRUE(result.ok) << result.message;
    auto firstFrame = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(firstFrame);
    ASSERT_TRUE(CTabViewController::GetTabViewController());

    result = play(
        "tap label \"资讯\"\nwait 0.5\n"
        "tap label \"通讯录\"\nwait 0.5\n"
        "tap label \"地图\"\nwait 0.5\n"
        "tap label \"工作\"\nwait 0.5\n"
        "tap label \"更多\"\nwait 0.5\n"
        "snapshot \"demo_more_menu.png\"\n"
        "tap text \"我的帐户\"\nwait 1\n"
        "wait for text \"e号\" timeout 5\n"
        "snapshot \"demo_account_card.png\"\n"
        "tap text \"返回\"\nwait 1\n"
        "drag 160 400 to 160 100 steps 10\nwait 3\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The menu flung up to its last rows, which are tapped once it stands still.
    ASSERT_TRUE(waitForScrollRest());
    result = play(
        "tap text \"关于我们\"\nwait 1\n"
        "wait for text \"关于我们\" timeout 5\n"
        "snapshot \"demo_about.png\"\n"
        "tap text \"返回\"\nwait 1\n"
        "tap text \"服务热线：\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://4008207261"});
    auto tabView = CTabViewController::GetTabViewController();
    ASSERT_TRUE(tabView);
    EXPECT_EQ(tabView->bar()->selectedTab()->tag(), 70000);
    EXPECT_EQ(firstFrame->getTopViewController()->view()->tag(), 40000);

    // The user's folder as a session leaves it, with nested files; the home's tmp; a file
    // beside the home.
    const fs::path user = fs::path(documents()) / kDemoMoreNumber;
    ASSERT_TRUE(fs::exists(user / "usercfg.plist"));
    // The saved password ("password") is the login's own: the new login reads it.
    const bool passwordSaved = fs::exists(user / "password");
    demoMoreWrite(user / "notes" / "usercfg.plist");
    demoMoreWrite(user / "notes" / "password");
    demoMoreWrite(user / "ent" / "marker.dat");
    demoMoreWrite(fs::path(processHome()) / "tmp" / "part.tmp");
    demoMoreWrite(outside.path() / "keep.txt");

    console.clear();
    result = play("tap text \"清除本地数据\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"确定删除全部本地文件吗？"});
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    const bool again = demoapptest::untilDemoServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            return frame && frame != firstFrame && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        40);
    if (!again)
        for (const auto& line : console.lines()) ADD_FAILURE() << line;
    ASSERT_TRUE(again);
    firstFrame.reset();
    result = play("wait 1\nsnapshot \"demo_after_clearing.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    EXPECT_TRUE(fs::exists(user / "usercfg.plist"));
    EXPECT_EQ(fs::exists(user / "password"), passwordSaved);
    EXPECT_FALSE(fs::exists(user / "notes"));
    EXPECT_FALSE(fs::exists(user / "ent" / "marker.dat"));
    EXPECT_FALSE(fs::exists(fs::path(processHome()) / "tmp" / "part.tmp"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.txt"));
    EXPECT_TRUE(fs::exists(fs::path(documents()) / "syscfg.plist"));
    EXPECT_EQ(CContext::GetContext()->m_szUsernumber(), kDemoMoreNumber);
    EXPECT_FALSE(linesStarting(console, "engines: release downloads and send queue").empty());
    EXPECT_FALSE(linesStarting(console, "main frame: teardown").empty());
}

// The enterprise made the default from the more menu is the one the login after a clearing of
// the local data goes to: the clearing keeps "usercfg.plist", and the enterprise list that the
// login downloads again (its database went with the clearing) does not replace the person's
// choice with the list's first enterprise.
TEST_F(DemoMoreMenuTest, ClearingLocalDataKeepsTheChosenEnterprise) {
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kDemoMoreMobile, kDemoMorePassword));
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(CContext::GetContext()->m_nEnterprisenumber(), kDemoMoreHome);

    switchEnterprise(kDemoMoreSecond);
    if (HasFatalFailure()) return;
    ASSERT_EQ(CContext::GetContext()->m_nEnterprisenumber(), kDemoMoreSecond);
    ASSERT_EQ(storedDefaultEnterprise(), std::to_string(kDemoMoreSecond));

    clearLocalData();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());
    EXPECT_EQ(CContext::GetContext()->m_nEnterprisenumber(), kDemoMoreSecond);
    EXPECT_EQ(CContext::GetContext()->m_szUserdefaulteppath(),
              documents() + "/" + kDemoMoreNumber + "/ent/" + std::to_string(kDemoMoreSecond));
    EXPECT_EQ(storedDefaultEnterprise(), std::to_string(kDemoMoreSecond));

    // The account card names the chosen enterprise as the default one.
    result = play(
        "wait 1\ntap label \"更多\"\nwait 0.5\n"
        "tap text \"我的帐户\"\nwait 1\n"
        "wait for text \"演示连锁便利有限公司\" timeout 5\n"
        "snapshot \"demo_account_after_clearing_second_enterprise.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_FALSE(HeadlessHost::findByText(*delegate->window(), "演示快消有限公司"));
}

// In the enterprise chosen from the more menu, the organisation tree opened from the address
// book is that enterprise's own: titled with its name and listing its departments.
TEST_F(DemoMoreMenuTest, TheOrganisationTreeOfTheChosenEnterpriseIsTitledWithItsOwnName) {
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(demoapptest::demoLoginScript(kDemoMoreMobile, kDemoMorePassword));
    ASSERT_TRUE(result.ok) << result.message;
    switchEnterprise(kDemoMoreSecond);
    if (HasFatalFailure()) return;

    result = play("tap label \"通讯录\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] { return HeadlessHost::findByText(*HeadlessHost::mainWindow(), "查看组织架构"); }, 30));
    result = play(
        "wait 1\ntap text \"查看组织架构\"\nwait 1\n"
        "wait for text \"演示连锁便利有限公司\" timeout 10\nwait for text \"门店运营部\"\n"
        "snapshot \"demo_organisation_second_enterprise.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_FALSE(HeadlessHost::findByText(*delegate->window(), "演示快消有限公司"));
    EXPECT_FALSE(HeadlessHost::findByText(*delegate->window(), "销售一部"));
    EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());
}

}  // namespace
