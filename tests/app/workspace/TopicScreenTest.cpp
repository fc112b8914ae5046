// The topic package screen against the loopback enterprise server and the real download
// manager with the loopback HTTP peer: the check's outcomes as a table (newer package, current,
// server error, failure), the questions 1 → 3 (queued) and 1 → 2 → 3 (the package downloaded
// before is deleted and queued again), and a snapshot of the screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CDownloadManager.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseTopicUpdateViewController.h"
#include "COperationQueueShell.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "HttpPeer.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TopicPackage.h"
#include "TransferScreenTeardown.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace {

class TopicScreenHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "TopicScreenHolder"; }
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { prev.push_back(vclId); }
    std::vector<int32_t> prev;
};

class TopicScreenTest : public sqtest::SendQueueTest {
protected:
    TopicScreenTest() {
        resetHeadlessUi();
        COperationQueueShell::InitOperationQueue();
        CContext::GetContext()->update(
            [&](CContextFields& f) { f.m_szUserdefaulteppath = mgrtest::entFolder(sqtest::kEnt); });
        CDownloadManager::initDownloadManager();
        demo::TopicPackageContents topic;
        topic.build = 9;
        topic.published = "03/05/2026 14:07:09";
        peer.script("GET", "/topic/pkg.dat", HttpReply::ok(demo::TopicPackage::write(topic)));
    }
    ~TopicScreenTest() override {
        closeTransferScreen(window, holder, screen);
        settleAndResetHeadlessUi();
    }
    void reply(const std::string& address) {
        enterprise.clearScript();
        enterprise.script(13967, GatewayReply::ok(FrameWriter().string(address).take()));
    }
    void open() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        holder = std::make_shared<TopicScreenHolder>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(40000);
        param->qdParam()->addKey(Value("1"), Value(int64_t(sqtest::kEnt)));
        screen = std::make_shared<CEnterpriseTopicUpdateViewController>(CGRectMake(0, 0, 320, 480),
                                                                        param);
        holder->addViewController(screen);
    }
    // Waits, the peers answering in real time, for an alert; its message.
    std::string nextAlert() {
        {
            ExternalWork peersAnswer;
            RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 30);
        }
        auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? std::string("(none)") : alerts[0]->message();
    }
    void answer(int index) {
        UIAlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(index, true);
        RunLoop::main().runPending();
    }

    HttpPeer peer;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TopicScreenHolder> holder;
    std::shared_ptr<CEnterpriseTopicUpdateViewController> screen;
};

TEST_F(TopicScreenTest, TheChecksOutcomes) {
    std::filesystem::create_directories(CEntTopicDataExpand::topicFolder(sqtest::kEnt));
    std::ofstream(CEntTopicDataExpand::topicFolder(sqtest::kEnt) + "/lastUpdateTime.txt")
        << "2026-01-02 03:04:05";
    std::ofstream(CEntTopicDataExpand::topicFolder(sqtest::kEnt) + "/BuildNO.txt") << "4";
    reply("");
    open();
    EXPECT_EQ(nextAlert(), "当前企业主题已经是最新！");
    EXPECT_EQ(screen->m_nBuildno(), 4);
    EXPECT_EQ(screen->m_updatedate(), "2026-01-02 03:04:05");
    answer(0);
    auto result = HostScript::run("wait 1\nsnapshot \"topic_update.png\"\n", window.get(),
                                  Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    struct Case {
        GatewayReply reply;
        std::string message;
    };
    const std::vector<Case> cases = {
        {GatewayReply::error(-7, "主题服务维护中"), "主题服务维护中"},
        {GatewayReply::closeConnection(), "企业主题检查更新失败！"},
        {GatewayReply::ok(FrameWriter().string("build 12").take()), "当前企业主题已经是最新！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        enterprise.clearScript();
        enterprise.script(13967, c.reply);
        screen->barRightBtnClick(nullptr);
        EXPECT_EQ(nextAlert(), c.message);
        answer(0);
    }
    // Back leaves for the previous screen.
    screen->barLeftBtnClick(nullptr);
    EXPECT_EQ(holder->prev, std::vector<int32_t>{40000});
}

TEST_F(TopicScreenTest, QuestionsQueueAndReplaceTheDownload) {
    const std::string address = peer.baseURL() + "/topic/pkg.dat";
    reply(address);
    open();
    // Without "BuildNO.txt" the check asks with build 0.
    EXPECT_EQ(nextAlert(), "企业端已发布新的企业主题包，是否更新？");
    EXPECT_EQ(screen->m_updatedate(), "暂未更新");
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 1);
    answer(1);
    EXPECT_EQ(nextAlert(), "企业主题包已加入下载队列！");
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 3);
    answer(0);
    auto manager = CDownloadManager::getDownloadManager();
    std::optional<ObjectArray<CMessageInstanceObj>> finished;
    {
        ExternalWork peerAnswers;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                finished.reset();
                manager->getDownloadIndexsMi(1, &finished);
                return finished && finished->size() == 1;
            },
            30));
    }
    EXPECT_EQ((*finished)[0]->nTargettype(), 4);
    EXPECT_EQ((*finished)[0]->szTitle(), std::optional<std::string>("企业主题包"));

    // Asked again: the file is there, "确定" deletes it and queues the package anew.
    screen->barRightBtnClick(nullptr);
    EXPECT_EQ(nextAlert(), "企业端已发布新的企业主题包，是否更新？");
    answer(1);
    EXPECT_EQ(nextAlert(), "本地下载文件中已存在相同的文件，是否删除并重新下载？");
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 2);
    EXPECT_EQ(screen->m_downloadfinishurl(), address);
    answer(1);
    EXPECT_EQ(nextAlert(), "企业主题包已加入下载队列！");
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 3);
    answer(0);
    // "取消" changes nothing.
    screen->barRightBtnClick(nullptr);
    EXPECT_EQ(nextAlert(), "企业端已发布新的企业主题包，是否更新？");
    answer(0);
    EXPECT_EQ(screen->m_nAlertviewdowhat(), 1);
}

// 更新 pressed two and three times, 0-120 ms apart, while the server holds the answer: one
// check reaches it and one answer is shown. The screen's cover comes only once the check runs
// on its queue, which a quick second tap does not wait for.
TEST_F(TopicScreenTest, UpdatePressedAgainChecksOnce) {
    reply("");
    open();
    EXPECT_EQ(nextAlert(), "当前企业主题已经是最新！");
    answer(0);
    // The cover fades and gives the button back.
    RunLoop::main().runFor(1);
    UIView* button = HeadlessHost::findByText(*window, "更新");
    ASSERT_TRUE(button);
    const CGPoint point = HeadlessHost::centerInWindow(*button);
    for (const int presses : {2, 3}) {
        for (const double gap : {0.0, 0.040, 0.080, 0.120}) {
            SCOPED_TRACE(std::to_string(presses) + " presses " + std::to_string(int(gap * 1000)) +
                         " ms apart");
            enterprise.clearScript();
            const Data current = FrameWriter().string("").take();
            enterprise.script(13967, {GatewayReply::ok(current).held(), GatewayReply::ok(current)});
            const size_t before = enterprise.requestsFor(13967).size();
            for (int i = 0; i < presses; ++i) {
                // The gap passes with the first request in flight: the main loop runs meanwhile,
                // the clock standing still (the held answer would keep it from settling).
                if (i > 0 && gap > 0) RunLoop::main().runUntil([] { return false; }, gap);
                HeadlessHost::touchDown(point, 0, window.get());
                HeadlessHost::touchUp(0);
            }
            // The check reads the screen on the main thread before it asks: the loop runs.
            {
                ExternalWork peerAnswers;
                ASSERT_TRUE(
                    RunLoop::main().runUntil([&] { return enterprise.heldCount() == 1; }, 30));
            }
            enterprise.release();
            EXPECT_EQ(nextAlert(), "当前企业主题已经是最新！");
            // Every check that reached the server has answered.
            {
                ExternalWork peerAnswers;
                RunLoop::main().runUntil(
                    [&] {
                        return enterprise.heldCount() == 0 && !screen->isChecking() &&
                               UIAlertView::visibleAlerts().size() >=
                                   enterprise.requestsFor(13967).size() - before;
                    },
                    30);
            }
            EXPECT_EQ(enterprise.requestsFor(13967).size() - before, 1u);
            EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
            answer(0);
            RunLoop::main().runFor(1);
        }
    }
}

}  // namespace
