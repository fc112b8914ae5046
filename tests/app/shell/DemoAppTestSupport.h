#pragma once
// What the end-to-end tests against the demo enterprise share: the server on ephemeral
// loopback ports without its pushes, the documents' configuration pointing at it, and the wait
// for its real-time answers while the manual clock stands still.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "CContext.h"
#include "CEnterpriseController.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CSwitchViewParam.h"
#include "Clock.h"
#include "DemoEnterprise.h"
#include "HostScript.h"
#include "PropertyList.h"
#include "RunLoop.h"
#include "ScrollRest.h"
#include "ShellTestSupport.h"
#include "TestPaths.h"
#include "TestSupport.h"
#include "UIAlertView.h"

namespace demoapptest {

// The demo enterprise of the source tree on ephemeral ports. Its own pushes after a login would
// come only after hours: a test that wants them pushes itself.
inline demo::Options demoServerOptions(demo::VersionOffer version = demo::VersionOffer::Current) {
    demo::Options options;
    options.version = version;
    options.dataDir = OBRIN_DEMO_DATA;
    options.syscfgPath = OBRIN_DEMO_SYSCFG;
    options.portBase = 0;
    options.push = false;
    options.pushAfter = 100000;
    return options;
}

// Moves the servers of a configuration that the test's demo server does not serve (the further
// server, "lvport", the push server, the REST site, the file downloads) to loopback ports of
// this process's own where nothing listens: the bundle's ports may be served by a demo
// enterprise running beside the tests.
inline void moveUnservedEndpoints(Dictionary& cfg) {
    cfg.set("hport", Value(int32_t(unusedLoopbackPort())));
    cfg.set("lvport", Value(int32_t(unusedLoopbackPort())));
    cfg.set("xmpp", Value("@localhost;127.0.0.1;" + std::to_string(unusedLoopbackPort())));
    const std::string web = "127.0.0.1:" + std::to_string(unusedLoopbackPort());
    cfg.set("HTTPaddress", Value("https://" + web));
    cfg.set("fileHTTPaddress",
            Value(Array{Value("http://" + web + "/file"), Value("http://" + web + "/thumb")}));
}

// Writes the bundle's configuration with the server's ports (the others moved where nothing
// listens), no load balancing and no background location, and then the changes, as the
// documents' "syscfg.plist".
inline void writeDemoConfiguration(const demo::Server& server, const std::string& documents,
                                   const Dictionary& changes = {}) {
    auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
    moveUnservedEndpoints(cfg);
    cfg.set("vport", Value(server.gatewayPort()));
    cfg.set("eport", Value(server.enterprisePort()));
    cfg.set("pport", Value(server.filePort()));
    cfg.set("lvsport1", Value(server.balancerPort(1)));
    cfg.set("lvsport2", Value(server.balancerPort(2)));
    cfg.set("loadbalance", Value(false));
    cfg.set("bglocation", Value(false));
    for (const auto& [key, value] : changes) cfg.set(key, value);
    ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents + "/syscfg.plist", true));
}

// The host script that signs in on the login screen and waits for the main frame.
inline std::string demoLoginScript(const std::string& mobile = "13800138001",
                                   const std::string& password = "demo1234") {
    return "tap label \"请输入帐号\"\ntype \"" + mobile + "\"\ntap label \"请输入密码\"\ntype \"" +
           password + "\"\ntap text \"登录\"\nwait for label \"main frame\" timeout 120\nwait 1\n";
}

// The host script action "logout": back to the login screen without signing in again by
// itself, as the account's log-out does. A test takes it away again with
// HostScript::registerAction("logout", nullptr).
inline void registerDemoLogoutAction() {
    HostScript::registerAction("logout", [] {
        auto frame = CMainFrameController::GetMainFrameController();
        if (!frame) return false;
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("isAutoLogin"), Value("NO"));
        frame->switchViewPrev(CLoginViewController::kViewId, param);
        return true;
    });
}

// Runs the main loop until the condition holds, the clock standing still while the demo server
// answers in real time; gives up after the seconds of real time.
inline bool untilDemoServerAnswers(const std::function<bool()>& condition, double seconds) {
    ExternalWork serverAnswers;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    RunLoop::main().runUntil(
        [&] { return condition() || std::chrono::steady_clock::now() > deadline; }, seconds);
    return condition();
}

// Makes the enterprise of the number the default one as a person does, from the main frame:
// the more menu flung up to its last rows, "切换企业" tapped once it stands still, a long press
// on the enterprise's row, "确定" to the question and to the notice that the login starts
// again; then waits for that login, in a new main frame, and lets the frame slide in.
inline void switchEnterpriseAsAPerson(
    int32_t number, const std::function<HostScriptResult(const std::string&)>& play) {
    auto before = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(before);
    auto result = play("tap label \"更多\"\nwait 0.5\ndrag 160 400 to 160 100 steps 10\nwait 3\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(waitForScrollRest());
    result = play("tap text \"切换企业\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto list = std::dynamic_pointer_cast<CEnterpriseController>(before->getTopViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->m_listContent().size(), 2u);
    const size_t row = list->m_listContent()[0]->nContactnumber() == number ? 0 : 1;
    ASSERT_EQ(list->m_listContent()[row]->nContactnumber(), number);
    auto table = list->customTable();
    table->layoutIfNeeded();
    const CGPoint press =
        table->convertPointToView(CGPointMake(100, 50.0 * double(row) + 25), nullptr);
    list.reset();
    table.reset();
    result = play("longpress " + std::to_string(int(press.x)) + " " +
                  std::to_string(int(press.y)) + " 1.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_EQ(shelltest::alertMessages().size(), 1u);
    EXPECT_NE(shelltest::alertMessages()[0].find("设置为默认企业？"), std::string::npos);
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    RunLoop::main().runPending();
    ASSERT_EQ(shelltest::alertMessages(), std::vector<std::string>{CEnterpriseController::kRelogin});
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    ASSERT_TRUE(untilDemoServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            return frame && frame != before && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        60))
        << testing::PrintToString(shelltest::alertMessages());
    EXPECT_EQ(CContext::GetContext()->m_nEnterprisenumber(), number);
    result = play("wait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
}

}  // namespace demoapptest
