// The logged-in application against the demo enterprise: after the login the automatic topic
// check downloads the enterprise's package and the topic expander writes its login background;
// then a person opens the send queue, the downloads (the topic package among the finished
// ones) and the topic screen from the more menu, and comes back each time. Snapshots of each.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "CDownloadManager.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseController.h"
#include "CEnterpriseInfoController.h"
#include "CEnterpriseLocalDSUpdateViewController.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMobileOfficeController.h"
#include "CTabViewController.h"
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
#include "UIImage.h"

using namespace shelltest;
namespace fs = std::filesystem;

namespace {

// Each test launches the full application, with reachability forced to reachable, against a demo
// server whose address is written into the documents folder as configuration before the launch.
class DemoTransferScreensTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The screen classes are registered before any launch can try to switch to one of them.
        CTabViewController::registerScreenClasses();
        server = std::make_unique<demo::Server>(demoapptest::demoServerOptions());
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        demoapptest::writeDemoConfiguration(*server, documents());
        if (HasFatalFailure()) return;
    }
    void TearDown() override {
        // The same switch to 20000 that the tests use to log out. The run loop then gets one
        // second to finish it before the delegate and the application are reset.
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(20000, nullptr);
        RunLoop::main().runFor(1);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        ShellTest::TearDown();
        // The server is stopped only after the application is torn down. The reachability override
        // is cleared last, so it does not carry over into other tests.
        server.reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
    }
    // A script needs the delegate's window, so a test must call launchAndLogIn first. Snapshots go
    // to the shared snapshot folder.
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, delegate->window().get(), Snapshot::directory());
    }
    // Starts the application and signs in as the demo's salesperson.
    HostScriptResult launchAndLogIn() {
        delegate = std::make_shared<ObrinAppDelegate>();
        // One second on the run loop lets the launch reach the login screen before the login
        // script starts tapping.
        UIApplication::sharedApplication()->launch(delegate);
        RunLoop::main().runFor(1);
        return play(demoapptest::demoLoginScript());
    }

    std::unique_ptr<demo::Server> server;
    // Replaced on each launch and released in TearDown, before the application itself is reset.
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(DemoTransferScreensTest, TheMoreMenuOpensTheTransferScreens) {
    auto result = launchAndLogIn();
    ASSERT_TRUE(result.ok) << result.message;
    auto context = CContext::GetContext();
    ASSERT_TRUE(context);
    // The topic folder and the local build number are both looked up by the enterprise number of
    // this login.
    const int32_t enterprise = context->m_nEnterprisenumber();

    // The check after the login queued the package; its download was expanded.
    const fs::path topic = CEntTopicDataExpand::topicFolder(enterprise);
    // The download and its expansion run after the login has returned, so the background file is
    // polled for, with a limit of 30, rather than checked once.
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] { return fs::exists(topic / "loginBackground.png"); }, 30));
    EXPECT_GT(CEntTopicDataExpand::localBuildNo(enterprise), 0);

    // Each "wait for text" ensures that the screen has arrived before its snapshot or the next
    // tap. The finished list of the downloads is expected to show the topic package as "企业主题".
    result = play(
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"发送队列\"\nwait 1\n"
        "wait for text \"发送列表\" timeout 5\n"
        "snapshot \"demo_send_queue.png\"\n"
        "tap text \"完成列表\"\nwait 1\n"
        "tap text \"返回\"\nwait 1\n"
        "tap text \"下载管理\"\nwait 1\n"
        "wait for text \"下载列表\" timeout 5\n"
        "tap text \"完成列表\"\nwait 1\n"
        "wait for text \"企业主题\" timeout 5\n"
        "snapshot \"demo_downloads_finished.png\"\n"
        "tap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // The package is already expanded, so the check is expected to end in the "already newest"
    // alert rather than a new download.
    result = play("tap text \"更新企业主题\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] { return !UIAlertView::visibleAlerts().empty(); }, 20));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"当前企业主题已经是最新！"});
    dismissAlerts();
    result = play("wait 1\nsnapshot \"demo_topic_screen.png\"\ntap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto tabView = CTabViewController::GetTabViewController();
    ASSERT_TRUE(tabView);
    // 40000 is the tag of the screen that the more menu belongs to, so the back taps left no
    // screen on the stack.
    EXPECT_EQ(CMainFrameController::GetMainFrameController()->getTopViewController()->view()->tag(),
              40000);

    // Logging out: the login screen shows the enterprise's new background; logging in again
    // works as before.
    auto firstFrame = CMainFrameController::GetMainFrameController();
    // Switching back to 20000 logs out. The two-second wait lets the login screen appear.
    firstFrame->switchViewPrev(20000, nullptr);
    result = play("wait 2\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto login = std::dynamic_pointer_cast<CLoginViewController>(
        delegate->obrinViewController()->findViewControllerWithViewTag(
            CLoginViewController::kViewId));
    ASSERT_TRUE(login);
    auto shown = login->bgImageView()->image();
    auto expected = UIImage::imageWithContentsOfFile((topic / "loginBackground.png").string());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(expected);
    // Only the sizes are compared: the login screen has to show the image written by the topic
    // expander, not its default background.
    EXPECT_EQ(shown->size().width, expected->size().width);
    EXPECT_EQ(shown->size().height, expected->size().height);
    // The saved password is filled in.
    result = play("snapshot \"demo_login_topic_background.png\"\ntap text \"登录\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // A main frame other than the first one shows that a new login took place. The old frame would
    // pass a check on m_bLogined alone.
    EXPECT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            return frame && frame != firstFrame && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        60))
        << testing::PrintToString(alertMessages());
}

TEST_F(DemoTransferScreensTest, TheOfflineDataScreenChecksAndDownloadsTheStoreFile) {
    auto result = launchAndLogIn();
    ASSERT_TRUE(result.ok) << result.message;
    result = play("tap label \"更多\"\nwait 0.5\ntap text \"离线数据\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto screen = std::dynamic_pointer_cast<CEnterpriseLocalDSUpdateViewController>(
        CMainFrameController::GetMainFrameController()->getTopViewController());
    ASSERT_TRUE(screen);
    // Zero until the screen has output and a row array, so polling can start before the list has
    // been fetched.
    auto rowCount = [&] {
        return screen->m_output() && screen->m_output()->arOutput()
                   ? screen->m_output()->arOutput()->size()
                   : size_t(0);
    };
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers([&] { return rowCount() > 0; }, 20));
    // The rows by name: the two files of a login are imported in the order their downloads end.
    auto states = [&] {
        std::set<std::string> rows;
        for (const auto& row : *screen->m_output()->arOutput())
            rows.insert(CEnterpriseLocalDSUpdateViewController::cellOf(*row, 2) + ":" +
                        CEnterpriseLocalDSUpdateViewController::cellOf(*row, 8) + ":" +
                        CEnterpriseLocalDSUpdateViewController::cellOf(*row, 9) + " ");
        std::string out;
        for (const auto& row : rows) out += row;
        return out;
    };
    result = play("wait 1\nsnapshot \"demo_offline_data.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The login's own update imported the product and store files already: nothing new, "更新"
    // disabled.
    EXPECT_EQ(states(), "商品::4 门店::4 ");
    // The right bar button is a custom view, and its enabled state is what the user sees on "更新".
    auto right = std::dynamic_pointer_cast<UIControl>(screen->rbtnItem()->customview());
    ASSERT_TRUE(right);
    EXPECT_FALSE(right->isEnabled());

    // A tap on the row downloads its file again; it is imported and the row is done again.
    result = play("tap text \"门店\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // After the tap, the screen's m_nAlertviewdowhat is waited on until it reaches 3. The same
    // value is waited for again after the re-download below.
    ASSERT_TRUE(
        demoapptest::untilDemoServerAnswers([&] { return screen->m_nAlertviewdowhat() == 3; }, 20))
        << states() << testing::PrintToString(alertMessages());
    auto manager = CDownloadManager::getDownloadManager();
    ASSERT_TRUE(manager);
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] {
            // Both ranges empty means that nothing is downloading or waiting, so the import has
            // had its chance to run.
            return manager->downloadingRange().length + manager->waitingRange().length == 0 &&
                   states() == "商品::4 门店::4 ";
        },
        30))
        << states();
    EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());

    // While the file's download still waits in the queue, a second tap asks whether to
    // download again; "确定" replaces the waiting download, which then runs and is imported.
    manager->setMaxDownloadingIndex(0);
    result = play("tap text \"门店\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [&] { return manager->waitingRange().length == 1; }, 20))
        << states();
    result = play("tap text \"门店\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] { return !UIAlertView::visibleAlerts().empty(); }, 20));
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{"下载队列中已存在相同的下载任务，是否重新下载？"});
    // m_nAlertviewdowhat is 2 while the duplicate question is shown.
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 2);
    // Button 1 is "确定", which replaces the waiting download.
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    ASSERT_TRUE(
        demoapptest::untilDemoServerAnswers([&] { return screen->m_nAlertviewdowhat() == 3; }, 20));
    // Still exactly one waiting download: the replacement took the old one's place and cannot
    // start while the limit is 0.
    EXPECT_EQ(manager->waitingRange().length, 1u);
    // Raising the limit to 2 lets the waiting download start.
    manager->setMaxDownloadingIndex(2);
    // The scanning thread wakes on the clock.
    auto imported = [&] {
        return manager->downloadingRange().length + manager->waitingRange().length == 0 &&
               states() == "商品::4 门店::4 ";
    };
    // Each round first plays a one-second wait, so the application's clock advances and the
    // scanning thread wakes. It then polls once more, for at most 20 rounds.
    for (int i = 0; i < 20 && !imported(); ++i) {
        ASSERT_TRUE(play("wait 1\n").ok);
        demoapptest::untilDemoServerAnswers(imported, 1);
    }
    ASSERT_TRUE(imported()) << states();
    result =
        play("wait 1\nsnapshot \"demo_offline_data_downloaded.png\"\ntap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(CMainFrameController::GetMainFrameController()->getTopViewController()->view()->tag(),
              40000);
}

TEST_F(DemoTransferScreensTest, SwitchingTheDefaultEnterpriseLogsInThere) {
    auto result = launchAndLogIn();
    ASSERT_TRUE(result.ok) << result.message;
    auto firstFrame = CMainFrameController::GetMainFrameController();
    // The demo salesperson's default enterprise. The demo also offers 1007608.
    ASSERT_EQ(CContext::GetContext()->m_nEnterprisenumber(), 1007607);
    // The drag flings the menu upward so that "切换企业" comes into view.
    result = play("tap label \"更多\"\nwait 0.5\ndrag 160 400 to 160 100 steps 10\nwait 3\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The menu flung up to its last rows, which are tapped once it stands still.
    ASSERT_TRUE(waitForScrollRest());
    result = play("tap text \"切换企业\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    auto list =
        std::dynamic_pointer_cast<CEnterpriseController>(firstFrame->getTopViewController());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->m_listContent().size(), 2u);
    // With exactly two rows, "other" is the row that is not the current enterprise and 1 - other
    // is the current one.
    size_t other = list->m_listContent()[0]->nContactnumber() == 1007607 ? 1 : 0;
    const int32_t otherNumber = list->m_listContent()[other]->nContactnumber();
    EXPECT_EQ(otherNumber, 1007608);
    auto table = list->customTable();
    table->layoutIfNeeded();
    // A cell counts as marked when the view tagged 7701 in its content view exists and is not
    // hidden.
    auto markOf = [&](size_t row) {
        auto cell = table->cellForRowAtIndexPath(NSIndexPath(0, int(row)));
        auto* mark = cell ? cell->contentView()->viewWithTag(7701) : nullptr;
        return mark && !mark->isHidden();
    };
    EXPECT_TRUE(markOf(1 - other));
    EXPECT_FALSE(markOf(other));
    result = play("wait 0.5\nsnapshot \"demo_enterprises.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    // The card of the other enterprise: eleven rows.
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, int(other))));
    result = play("wait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto card =
        std::dynamic_pointer_cast<CEnterpriseInfoController>(firstFrame->getTopViewController());
    ASSERT_TRUE(card);
    ASSERT_TRUE(card->enterprise());
    EXPECT_EQ(card->enterprise()->nEnterprisenumber(), otherNumber);
    // Row 1 of the card shows the enterprise number as its text.
    EXPECT_EQ(CEnterpriseInfoController::rowText(card->enterprise().get(), 1).second,
              std::to_string(otherNumber));
    result = play("wait 0.5\nsnapshot \"demo_enterprise_card.png\"\ntap text \"返回\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(firstFrame->getTopViewController(), list);

    // A long press on the current one offers only the topic check.
    const CGPoint current =
        table->convertPointToView(CGPointMake(100, 50.0 * double(1 - other) + 25), nullptr);
    result = play("longpress " + std::to_string(int(current.x)) + " " +
                  std::to_string(int(current.y)) + " 1.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    // Button 1 is the topic check. Setting the current enterprise as default is not offered.
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->buttonTitleAtIndex(1), "检查企业主题");
    dismissAlerts();

    // "确定" for the other one, then "确定" on the success alert: a new login there.
    const CGPoint press =
        table->convertPointToView(CGPointMake(100, 50.0 * double(other) + 25), nullptr);
    result = play("longpress " + std::to_string(int(press.x)) + " " + std::to_string(int(press.y)) +
                  " 1.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(alertMessages().size(), 1u);
    EXPECT_NE(alertMessages()[0].find("设置为默认企业？"), std::string::npos);
    // "确定" on the question, then runPending lets the follow-up alert appear before it is read.
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    RunLoop::main().runPending();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{CEnterpriseController::kRelogin});
    // Button 0 closes the relogin alert, and the new login starts from there.
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    const bool again = demoapptest::untilDemoServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            return frame && frame != firstFrame && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        60);
    ASSERT_TRUE(again);
    // The new session must belong to the chosen enterprise, not to the former default.
    EXPECT_EQ(CContext::GetContext()->m_nEnterprisenumber(), otherNumber);
    result = play("wait 1\nsnapshot \"demo_second_enterprise.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
}

TEST_F(DemoTransferScreensTest, TheCatalogueSwitchesCategoriesUpdatesFormsAndOpensOne) {
    auto result = launchAndLogIn();
    ASSERT_TRUE(result.ok) << result.message;
    // No screen of the system asks for 50000 (the tab's 50000 is the affair wall): this test
    // asks the dispatcher itself.
    auto frame = CMainFrameController::GetMainFrameController();
    // The previous screen 40000 is where "返回" would lead. Type 1 is passed as the catalogue's own
    // callers would set it.
    auto param = std::make_shared<CSwitchViewParam>();
    param->setPrevVclID(40000);
    param->setVclType(1);
    frame->switchViewNext(50000, param);
    result = play("wait 1\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto catalogue =
        std::dynamic_pointer_cast<CMobileOfficeController>(frame->getTopViewController());
    ASSERT_TRUE(catalogue);
    // The form data arrives from the server after the switch. runPending then lets the screen
    // build its menu from it before the titles are read.
    ASSERT_TRUE(
        demoapptest::untilDemoServerAnswers([&] { return catalogue->m_allDA() != nullptr; }, 30));
    RunLoop::main().runPending();
    EXPECT_EQ(catalogue->m_menuTitleArray(),
              (std::vector<std::string>{"拜访管理", "订单管理", "市场信息", "无分类"}));
    ASSERT_TRUE(catalogue->dropdownButton());
    // The first category is selected on opening, and its single directory has a head.
    EXPECT_EQ(catalogue->m_currentMenuTitle(), std::optional<std::string>("拜访管理"));
    ASSERT_EQ(catalogue->foldList()->m_arHead().size(), 1u);
    result = play("wait 1\nsnapshot \"demo_catalogue.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    // Another category from the drop-down: a directory without a display name lists its
    // forms without a head.
    result = play(
        "tap text \"拜访管理\"\nwait 1\ntap text \"订单管理\"\nwait 1\n"
        "snapshot \"demo_catalogue_orders.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(catalogue->m_menuIndex(), 1);
    EXPECT_FALSE(catalogue->foldList()->m_bShowheadsection());

    // "更新表单": every form is loaded.
    result = play("tap text \"菜单\"\nwait 1\ntap text \"更新表单\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    ASSERT_TRUE(demoapptest::untilDemoServerAnswers(
        [] { return !UIAlertView::visibleAlerts().empty(); }, 30));
    // The alert appears only once all forms are loaded, and its text confirms completion.
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"更新表单完成！"});
    dismissAlerts();

    // A form opens in the affair browser.
    result = play("wait 1\ntap text \"订单录入\"\nwait 1\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The affair browser's view carries this tag, which confirms which screen the form opened in.
    EXPECT_EQ(frame->getTopViewController()->view()->tag(), 103439421);
}

}  // namespace
