// The launch, the background and the foreground, the keep-alive handler and its wake window,
// and the one list by which the engines are suspended and resumed.

#include <gtest/gtest.h>

#include <fstream>

#include "CBGLocation.h"
#include "CLoginViewController.h"
#include "CSessionEngines.h"
#include "Dispatch.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

class LifeCycleTest : public ShellTest {
protected:
    std::shared_ptr<ObrinAppDelegate> launch() {
        auto delegate = std::make_shared<ObrinAppDelegate>();
        EXPECT_TRUE(UIApplication::sharedApplication()->launch(delegate));
        pump();
        return delegate;
    }
    // Lets the global queue's suspension and the background task's hold run.
    void letBackgroundRun() {
        RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "engines: stop request run loop").empty(); }, 5);
        Clock::advance(ObrinAppDelegate::kBackgroundTaskHold);
        RunLoop::main().runUntil(
            [&] { return !linesStarting(console, "application: background task ended").empty(); },
            5);
    }
};

const std::vector<std::string> kBackgroundSuspension = {
    "engines: stop reachability notifier", "engines: suspend session keep-alive",
    "engines: suspend push engine",        "engines: suspend send queue",
    "engines: suspend downloads",          "engines: suspend position batches",
    "engines: suspend best-server probe",  "engines: stop request run loop",
};

TEST_F(LifeCycleTest, TheSuspensionListRunsInItsOrderWithoutAnyEngine) {
    CSessionEngines::suspend(CSessionEngines::Reason::Background);
    EXPECT_EQ(linesStarting(console, "engines: "), kBackgroundSuspension);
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
    const auto back = linesStarting(console, "engines: ");
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.front(), "engines: start request run loop");
    EXPECT_EQ(back.back(), "engines: resume best-server probe");
    console.clear();
    CSessionEngines::resume(CSessionEngines::Resume::ForegroundCheck);
    const auto foreground = linesStarting(console, "engines: ");
    ASSERT_FALSE(foreground.empty());
    EXPECT_EQ(foreground.front(), "engines: make session keep-alive");
    EXPECT_EQ(foreground.back(), "engines: start reachability notifier");
}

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
    auto delegate = launch();
    CContext::GetContext()->setM_bLogined(true);
    UIApplication::sharedApplication()->enterBackground();
    letBackgroundRun();
    console.clear();
    UIApplication::sharedApplication()->enterForeground();
    RunLoop::main().runUntil(
        [&] { return !linesStarting(console, "application: foreground: check answered").empty(); },
        30);
    RunLoop::main().runUntil([&] { return !delegate->loginingtip(); }, 5);
    const auto answered = linesStarting(console, "application: foreground: check answered");
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_NE(answered.front(), "application: foreground: check answered 1");
    EXPECT_TRUE(CContext::GetContext()->m_bIsoffline());
    EXPECT_TRUE(linesStarting(console, "engines: ").empty());
    EXPECT_FALSE(delegate->loginingtip());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"登录超时，岚舟快消处于离线操作状态！"});
}

TEST_F(LifeCycleTest, AKeepAliveTickWithoutAWantedPositionDoesNothing) {
    auto delegate = launch();
    delegate->keepAliveHandler();
    EXPECT_FALSE(delegate->awakeTimer());
    EXPECT_EQ(linesStarting(console, "application: wake"),
              std::vector<std::string>{"application: wake: no position wanted"});
}

}  // namespace
