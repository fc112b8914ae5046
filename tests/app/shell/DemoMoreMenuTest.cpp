// The logged-in application against the demo enterprise on 127.0.0.1: a person walks the five
// tabs, opens the account card and the about screen from the more menu and comes back, calls
// the hotline, then clears the local data: the user's files go (all but the top
// "usercfg.plist" and "password"), the home's "tmp" is emptied, nothing outside the home is
// touched, and the application logs in again by itself with the saved password.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMyAccountViewController.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "DemoAppTestSupport.h"
#include "DemoEnterprise.h"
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

}  // namespace
