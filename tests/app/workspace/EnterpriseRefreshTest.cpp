// Pulling the enterprise list down against the loopback gateway: a refused download shows
// "刷新目录失败！" and keeps the list; a download that answers replaces it. The table's header
// turns while the list is downloaded.

#include <gtest/gtest.h>

#include <mutex>
#include <set>

#include "CContactMessageManager.h"
#include "CEnterpriseController.h"
#include "COperationQueueShell.h"
#include "Dispatch.h"
#include "HeadlessUiState.h"
#include "RefreshHeaderLook.h"
#include "SendQueueTestSupport.h"
#include "UIAlertView.h"
#include "UIWindow.h"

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
        if (window) window->setRootViewController(nullptr);
        window.reset();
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

    // The list in a window, where a person's finger reaches it.
    void showInWindow() {
        screen = std::make_shared<CEnterpriseController>(CGRectMake(0, 0, 320, 480), nullptr);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    static void pump(double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            Clock::advance(0.05);
            RunLoop::main().runPending();
        }
    }

    std::shared_ptr<UIWindow> window;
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

// Pulled past the threshold and let go, the list's header stays open and turning while the
// gateway holds its answer, and closes with it: a list, a refusal, or a cut by a touch on the
// progress panel (the download is stopped; no answer ever comes).
TEST_F(EnterpriseRefreshTest, ThePullRefreshHeaderTurnsWhileTheListDownloads) {
    refreshlook::LaunchRefreshSkin skin;
    showInWindow();
    auto header = screen->customTable()->refreshHeaderView();
    ASSERT_TRUE(header);
    ASSERT_TRUE(header->endRefreshingImmediately());
    enum class Answer { List, Refusal, Cut };
    struct Case {
        const char* name;
        Answer answer;
        std::vector<std::string> alerts;
    };
    for (const Case& c :
         {Case{"a list", Answer::List, {}}, Case{"a refusal", Answer::Refusal, {"刷新目录失败！"}},
          Case{"cut", Answer::Cut, {}}}) {
        SCOPED_TRACE(c.name);
        const size_t asked = gateway.requestsFor(mgrtest::kSynchronizeDownload).size();
        if (c.answer == Answer::List) {
            gateway.script(mgrtest::kSynchronizeDownload,
                           GatewayReply::ok(mgrtest::enterpriseListReply(
                                                {{sqtest::kEnt, "演示快消"}, {77, "演示连锁"}}))
                               .held());
        } else if (c.answer == Answer::Refusal) {
            gateway.script(mgrtest::kSynchronizeDownload, GatewayReply::error(-1, "不行").held());
        } else {
            gateway.script(mgrtest::kSynchronizeDownload, GatewayReply::never());
        }
        refreshlook::pullPastTheThreshold(*screen->ctable());
        // The content springs back: the header starts the refresh, which asks the gateway.
        pump(0.5);
        ASSERT_TRUE(gateway.waitFor([&] {
            return gateway.requestsFor(mgrtest::kSynchronizeDownload).size() == asked + 1;
        }));
        if (c.answer != Answer::Cut) {
            ASSERT_TRUE(gateway.waitForHeld(1));
        }
        pump(0.5);
        refreshlook::expectTurning(*header);
        EXPECT_TRUE(screen->bRefreshing());
        if (c.answer == Answer::Cut) {
            auto helper = screen->progressViewHelper();
            ASSERT_TRUE(helper && helper->pvpanel());
            screen->touchProgressViewPanel(*helper->pvpanel());
        } else {
            gateway.release();
        }
        {
            ExternalWork gatewayAnswers;
            ASSERT_TRUE(RunLoop::main().runUntil(
                [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30));
        }
        pump(1);
        refreshlook::expectClosed(*header, *screen->ctable());
        EXPECT_FALSE(screen->bRefreshing());
        std::vector<std::string> alerts;
        for (const auto& alert : UIAlertView::visibleAlerts()) {
            alerts.push_back(alert->message());
            alert->dismissWithClickedButtonIndex(0, false);
        }
        EXPECT_EQ(alerts, c.alerts);
        RunLoop::main().runPending();
    }
}

// A screen that heard the pull-refresh begin of a manager's download hears its end when the
// manager is stopped while the gateway holds the answer: the manager's own end would have
// come with the answer, which a stopped manager never hands on.
TEST_F(EnterpriseRefreshTest, AStoppedDownloadEndsThePullRefreshItBegan) {
    struct Listener : CBusinessDataRequestManagerDelegate {
        bool respondsTo(Op op) const override {
            return op == Op::beginPullRefreshView || op == Op::endPullRefreshView;
        }
        void beginPullRefreshView(const Manager&) override { heard.push_back("begin"); }
        void endPullRefreshView(const Manager&) override { heard.push_back("end"); }
        std::vector<std::string> heard;  // main thread only
    };
    auto listener = std::make_shared<Listener>();
    auto manager = std::make_shared<CContactMessageManager>();
    manager->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(
        std::static_pointer_cast<CBusinessDataRequestManagerDelegate>(listener)));
    gateway.script(
        mgrtest::kSynchronizeDownload,
        GatewayReply::ok(mgrtest::enterpriseListReply({{sqtest::kEnt, "演示快消"}})).held());
    // The download, as a list's load runs it: the header opens, the list is asked for, and
    // the end goes with the result, handed on to the main queue unless the manager has been
    // terminated by then.
    DispatchSemaphore done{0};
    manager->pullRefreshViewBegin();
    DispatchQueue::global()->async([&] {
        manager->SynchronizeDownloadSyncComplete(
            std::string("ENTERPRISE_TEAM"), true,
            [&](int32_t code, std::optional<ObjectArray<CContactObj>>, std::shared_ptr<NSError>) {
                manager->requestComplete(
                    code, Value(), Value(),
                    [&](int32_t, const Value&, const Value&) { manager->pullRefreshViewEnd(); });
            });
        done.signal();
    });
    ASSERT_TRUE(gateway.waitForHeld(1));
    RunLoop::main().runPending();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin"}));
    // The screen goes away from the list: its manager is terminated.
    EXPECT_TRUE(manager->terminateRequest());
    RunLoop::main().runPending();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "end"}));
    gateway.release();
    done.wait();
    RunLoop::main().runPending();
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"begin", "end"}));
}

}  // namespace
