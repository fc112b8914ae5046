// Pulling the enterprise list down against the loopback gateway: a refused download shows
// "刷新目录失败！" and keeps the list; a download that answers replaces it.

#include <gtest/gtest.h>

#include "CEnterpriseController.h"
#include "COperationQueueShell.h"
#include "HeadlessUiState.h"
#include "SendQueueTestSupport.h"
#include "UIAlertView.h"

namespace {

class EnterpriseRefreshTest : public sqtest::SendQueueTest {
protected:
    EnterpriseRefreshTest() {
        resetHeadlessUi();
        COperationQueueShell::InitOperationQueue();
    }
    ~EnterpriseRefreshTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        screen.reset();
        RunLoop::main().runPending();
        COperationQueueShell::ReleaseOperationQueue();
        settleAndResetHeadlessUi();
    }
    std::string refresh() {
        screen->refreshTableContent(*screen->customTable());
        {
            ExternalWork gatewayAnswers;
            RunLoop::main().runUntil(
                [] {
                    return !UIAlertView::visibleAlerts().empty() ||
                           COperationQueueShell::operationQueue()->operationCount() == 0;
                },
                30);
        }
        RunLoop::main().runPending();
        auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts[0]->message();
    }

    std::shared_ptr<CEnterpriseController> screen;
};

TEST_F(EnterpriseRefreshTest, ARefusedDownloadSaysSoAndKeepsTheList) {
    screen = std::make_shared<CEnterpriseController>(CGRectMake(0, 0, 320, 480), nullptr);
    screen->view();
    const size_t before = screen->m_listContent().size();
    gateway.script(mgrtest::kSynchronizeDownload, GatewayReply::error(-1, "不行"));
    EXPECT_EQ(refresh(), "刷新目录失败！");
    EXPECT_EQ(screen->m_listContent().size(), before);
}

TEST_F(EnterpriseRefreshTest, TouchingThePanelStopsTheDownloadQuietly) {
    screen = std::make_shared<CEnterpriseController>(CGRectMake(0, 0, 320, 480), nullptr);
    screen->view();
    const size_t before = screen->m_listContent().size();
    gateway.script(mgrtest::kSynchronizeDownload, GatewayReply::never());
    screen->refreshTableContent(*screen->customTable());
    ASSERT_TRUE(gateway.waitFor(
        [&] { return gateway.requestsFor(mgrtest::kSynchronizeDownload).size() == 1; }));
    RunLoop::main().runPending();
    auto helper = screen->progressViewHelper();
    ASSERT_TRUE(helper && helper->pvpanel());
    screen->touchProgressViewPanel(*helper->pvpanel());
    {
        ExternalWork gatewayAnswers;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30));
    }
    RunLoop::main().runPending();
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(screen->m_listContent().size(), before);
}

}  // namespace
