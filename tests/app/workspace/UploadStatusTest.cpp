// The listener, the status bar, the tab view and the more menu against the real send queue and the
// loopback gateway peer: the enterprise server refuses two submissions (state 6), the listener
// hears it from the queue's thread, the bar shows "2个上传失败!" with the upload fail image, the
// more tab its dot and the more menu's send-queue row its own until a person opens that row.

#include <gtest/gtest.h>

#include "CMoreViewController.h"
#include "CMoreViewNetworkQueueCell.h"
#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "CTabViewController.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "UIWindow.h"

namespace {

class UploadStatusTest : public sqtest::SendQueueTest {
protected:
    UploadStatusTest() { resetHeadlessUi(); }
    ~UploadStatusTest() override {
        CNetworkStatusBar::remove();
        if (listener) listener->endListen();
        // The listener's fail marks are the process's: the next test starts without them.
        CNetworkExceptionListener::releaseDefaultListener();
        settleAndResetHeadlessUi();
    }
    // Queues two submissions the enterprise server refuses and waits until both are refused
    // and the listener has heard it.
    void refuseTwoSubmissions(CSendQueueManager& manager) {
        sqtest::Submission first(1, 2), second(2, 2);
        first.record({{"seq", "1"}});
        second.record({{"seq", "2"}});
        add(manager, first);
        add(manager, second);
        auto refused = [&] {
            auto list = sqtest::listOf(manager);
            return list.size() == 2 && list[0].state == kSendItemRefused &&
                   list[1].state == kSendItemRefused;
        };
        ASSERT_TRUE(sqtest::runQueue(manager, refused));
        sqtest::drainNotifications(manager);
    }
    std::shared_ptr<CNetworkExceptionListener> listener;
};

// The main frame's stand-in under the tab view; the switches passed up stop here.
class UploadStatusMenuHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "UploadStatusMenuHolder"; }
    void switchViewNext(int32_t vclId, const ParamPtr&) override { opened.push_back(vclId); }
    std::vector<int32_t> opened;
};

TEST_F(UploadStatusTest, TwoRefusedSubmissionsShowTheUploadFailure) {
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::error(-1, "refused"));
    auto manager = start();
    listener = CNetworkExceptionListener::defaultListener();
    listener->startListen();
    CNetworkStatusBar::add();
    auto bar = CNetworkStatusBar::shareBar();

    refuseTwoSubmissions(*manager);
    EXPECT_TRUE(listener->hasNewFailItemForType(0));
    EXPECT_EQ(listener->numberOfExceptionItemForType(0, CNetworkExceptionListener::failedStatus(0)),
              2);
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            auto view = bar->statusViewForType(0);
            auto label = view ? view->itemViewForType(CNetworkStatusView::kItemResult) : nullptr;
            return label && label->text() == "2个上传失败!";
        },
        1));
    EXPECT_EQ(bar->statusViewForType(0)->headImageView()->image(),
              UIImage::imageNamed("netstatusbar_upload_fail"));
    Snapshot::save(*bar, "network_status_bar_refused_uploads", 2);
}

// A person on the work tab while the server refuses two submissions: the bar shows the failure
// and the more tab its dot; opening the more tab clears that dot and shows the send-queue row's,
// which goes when the person opens the row.
TEST_F(UploadStatusTest, AHostScriptSeesTheRefusedSubmissionsOnTheTabsTheMenuAndTheBar) {
    ManualClockScope clock;
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::error(-1, "refused"));
    auto manager = start();
    listener = CNetworkExceptionListener::defaultListener();
    listener->startListen();
    CNetworkStatusBar::add();
    auto bar = CNetworkStatusBar::shareBar();

    CTabViewController::registerScreenClasses();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto holder = std::make_shared<UploadStatusMenuHolder>(CGRectMake(0, 0, 320, 480));
    window->setRootViewController(holder);
    window->makeKeyAndVisible();
    auto tabView = std::make_shared<CTabViewController>(CGRectMake(0, 0, 320, 480), nullptr);
    tabView->view()->setTag(CTabViewController::kViewId);
    holder->addViewController(tabView);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    ASSERT_TRUE(tabView->tabWithTag(CTabViewController::kMoreTabId));
    ASSERT_NE(tabView->bar()->selectedTab()->tag(), CTabViewController::kMoreTabId);

    refuseTwoSubmissions(*manager);
    HostScriptResult seen = HostScript::run(R"(# the failure reaches the more tab and the bar
wait 0.5
wait for label "更多"
snapshot "tab_view_refused_uploads.png"
)",
                                            window.get(), Snapshot::directory());
    ASSERT_TRUE(seen.ok) << seen.line << ": " << seen.message;
    EXPECT_EQ(tabView->tabWithTag(CTabViewController::kMoreTabId)->badgeValue(),
              std::optional<std::string>("point"));
    auto result = bar->statusViewForType(0)->itemViewForType(CNetworkStatusView::kItemResult);
    EXPECT_EQ(result->text(), "2个上传失败!");
    Snapshot::save(*bar, "network_status_bar_refused_by_script", 2);

    HostScriptResult menuSeen = HostScript::run(R"(# the person opens the more tab
tap label "更多"
wait 0.5
wait for text "发送队列"
snapshot "more_menu_refused_uploads.png"
)",
                                                window.get(), Snapshot::directory());
    ASSERT_TRUE(menuSeen.ok) << menuSeen.line << ": " << menuSeen.message;
    EXPECT_EQ(tabView->tabWithTag(CTabViewController::kMoreTabId)->badgeValue(), std::nullopt);
    auto menu = std::dynamic_pointer_cast<CMoreViewController>(
        tabView->findViewControllerWithViewTag(CTabViewController::kMoreTabId));
    ASSERT_TRUE(menu);
    auto path = menu->indexPathForItemType(CMoreViewController::kSendQueue);
    ASSERT_TRUE(path);
    auto row = std::dynamic_pointer_cast<CMoreViewNetworkQueueCell>(
        menu->commonTableViewCellForRowAtIndexPath(*menu->groupTableView(), *path));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->errorNotation()->isHidden());
    EXPECT_EQ(menu->numberOfFailUpload(), 2);

    HostScriptResult opened = HostScript::run(R"(# the person opens the send queue
tap text "发送队列"
wait 0.5
snapshot "more_menu_send_queue_opened.png"
)",
                                              window.get(), Snapshot::directory());
    ASSERT_TRUE(opened.ok) << opened.line << ": " << opened.message;
    EXPECT_EQ(holder->opened.size(), 1u);
    EXPECT_TRUE(row->errorNotation()->isHidden());

    tabView->viewControllerWillDestoryAppear();
    holder->removeViewControllerWithView(tabView->view().get());
    window->setRootViewController(nullptr);
}

}  // namespace
