// A salesperson's day with the whole application against the demo enterprise on 127.0.0.1, in a
// fresh temporary home: log in, the affair tiles with their figures and the store-visit form,
// the send queue, the information centre, the address book with a search and a call, the map,
// and back to the login screen from the more menu's row. Every step is a host script as a person
// plays it, writes a snapshot, and is checked against what the screens show and what the server
// answered. Every wait is bounded; the clock stands still while the server answers.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "DemoEnterprise.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UIWebView.h"

using namespace shelltest;

namespace {

constexpr const char* kDayMobile = "13800138001";
constexpr const char* kDayPassword = "demo1234";

class SalespersonDayTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CTabViewController::registerScreenClasses();
        demo::Options options;
        options.version = demo::VersionOffer::Current;
        options.dataDir = OBRIN_DEMO_DATA;
        options.syscfgPath = OBRIN_DEMO_SYSCFG;
        options.portBase = 0;
        options.push = false;
        // The demo's own pushes wait for hours: the day pushes when it needs to.
        options.pushAfter = 100000;
        server = std::make_unique<demo::Server>(options);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        auto cfg = CContext::getMainBundleSysCfgDictionary().value_or(Dictionary{});
        cfg.set("vport", Value(server->gatewayPort()));
        cfg.set("eport", Value(server->enterprisePort()));
        cfg.set("pport", Value(server->filePort()));
        cfg.set("lvsport1", Value(server->balancerPort(1)));
        cfg.set("lvsport2", Value(server->balancerPort(2)));
        cfg.set("loadbalance", Value(false));
        cfg.set("bglocation", Value(false));
        ASSERT_TRUE(PropertyList::writeDictionary(cfg, documents() + "/syscfg.plist", true));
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
    // Runs the main loop until the condition holds, the clock standing still while the demo
    // server answers in real time; gives up after the seconds of real time.
    static bool untilServerAnswers(const std::function<bool()>& condition, double seconds) {
        ExternalWork serverAnswers;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        RunLoop::main().runUntil(
            [&] { return condition() || std::chrono::steady_clock::now() > deadline; }, seconds);
        return condition();
    }
    static bool showing(const std::string& text) {
        auto* window = HeadlessHost::mainWindow();
        return window && HeadlessHost::findByText(*window, text) != nullptr;
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    int32_t topViewTag() const {
        auto main = CMainFrameController::GetMainFrameController();
        auto top = main ? main->getTopViewController() : nullptr;
        return top ? top->view()->tag() : 0;
    }

    std::unique_ptr<demo::Server> server;
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(SalespersonDayTest, TheDay) {
    // 1. Start: the login screen; log in with the salesperson's account.
    delegate = std::make_shared<ObrinAppDelegate>();
    UIApplication::sharedApplication()->launch(delegate);
    RunLoop::main().runFor(1);
    auto result = play(std::string("wait for label \"请输入帐号\" timeout 10\n"
                                   "snapshot \"day_01_login.png\"\n"
                                   "tap label \"请输入帐号\"\nclear\ntype \"") +
                       kDayMobile + "\"\ntap label \"请输入密码\"\nclear\ntype \"" + kDayPassword +
                       "\"\ntap text \"登录\"\n"
                       "wait for label \"main frame\" timeout 120\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(CContext::GetContext());
    ASSERT_TRUE(CContext::GetContext()->m_bLogined());

    // 2. The affair tiles with the figures of the statistics form; the store-visit form opens
    //    from its row and comes back.
    ASSERT_TRUE(untilServerAnswers([] { return showing("拜访管理"); }, 60));
    result = play(
        "wait 1\nsnapshot \"day_02_visits.png\"\n"
        "tap text \"拜访管理\"\nwait 0.5\n"
        "tap text \"订单管理\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The figures arrive from the statistics form after the tiles.
    ASSERT_TRUE(untilServerAnswers([] { return showing("今日订单"); }, 30));
    result = play(
        "wait 1\nsnapshot \"day_02_tiles.png\"\n"
        "tap text \"订单管理\"\nwait 0.5\n"
        "tap text \"拜访管理\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("门店拜访"); }, 30));
    // The group's one form is the row under the group's header.
    result = play("wait 1\ntap 100 140\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto frame = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(frame);
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            return frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId) !=
                   nullptr;
        },
        30));
    ASSERT_TRUE(untilServerAnswers([] { return showing("门头照片"); }, 30));
    // The form's one menu item is the right button; an empty form is refused with the first
    // required field named, and nothing is queued.
    result = play(
        "wait 1\nsnapshot \"day_02_store_visit_form.png\"\n"
        "tap text \"提交\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"请填写“门店”！"});
    dismissAlerts();
    result = play(
        "tap text \"返回\"\nwait 1\n"
        "wait for text \"门店拜访\" timeout 5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_FALSE(frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId));

    // 3. The send queue from the more menu: both lists show.
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"发送队列\"\nwait 1\n"
        "wait for text \"发送列表\" timeout 5\n"
        "snapshot \"day_03_send_queue.png\"\n"
        "tap text \"完成列表\"\nwait 1\n"
        "snapshot \"day_03_send_queue_finished.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(topViewTag(), 40000);

    // 5. The information centre's tab.
    result = play("tap label \"资讯\"\nwait 2\nsnapshot \"day_05_information.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // 6. The address book: the colleagues come from the server; a search by pinyin initials
    //    finds one; a call is a "tel://" request.
    result = play("tap label \"通讯录\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(untilServerAnswers([] { return showing("安志强"); }, 30));
    result = play(
        "wait 1\nsnapshot \"day_06_address_book.png\"\n"
        "tap 150 86\ntype \"lyl\"\nwait 1\n"
        "wait for text \"李玉兰\" timeout 5\n"
        "snapshot \"day_06_search.png\"\n"
        "tap text \"李玉兰\"\nwait for text \"打电话\" timeout 5\n"
        "tap text \"打电话\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Both numbers are known: the person picks the mobile in the alert's own window.
    EXPECT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    result = play(
        "wait 1\n"
        "tap text \"详细信息\"\nwait for text \"联系人详情\" timeout 5\nwait 1\n"
        "snapshot \"day_06_card.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://13800138165"});

    // 7. The map tab.
    result = play("tap label \"地图\"\nwait 2\nsnapshot \"day_07_map.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // 8. Log out with the more menu's row: the login screen shows again.
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "drag 160 400 to 160 100 steps 10\nwait 3\n"
        "tap text \"退出帐号\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    if (!UIAlertView::visibleAlerts().empty()) {
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    }
    result = play("wait for tag 20000 timeout 10\nwait 1\nsnapshot \"day_08_logged_out.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_TRUE(delegate->obrinViewController()->findViewControllerWithViewTag(
        CLoginViewController::kViewId));
}

}  // namespace
