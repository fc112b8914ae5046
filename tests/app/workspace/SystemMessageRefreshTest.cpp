// The system-message screen's catalogue refresh against the loopback enterprise server: the
// requests name the message's enterprise, the result is told, and a screen let go while the
// refresh waits for the server is destroyed on the main thread and told nothing.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "AnimationEngine.h"
#include "COperationQueueShell.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParam.h"
#include "CSystemBrowserViewController.h"
#include "HeadlessUiState.h"
#include "ManagerTestSupport.h"
#include "UIAlertView.h"

namespace {

constexpr int16_t kDirectoryByNode = 13387;
constexpr int16_t kBusinessList = 13882;
constexpr int32_t kMessageEnterprise = 1007607;

// Where and whether a screen was destroyed.
struct Destruction {
    std::mutex mutex;
    bool destroyed = false;
    bool onMainThread = false;
};

class TracedSystemBrowser : public CSystemBrowserViewController {
public:
    TracedSystemBrowser(CGRect frame, ParamPtr param, std::shared_ptr<Destruction> trace)
        : CSystemBrowserViewController(frame, std::move(param)), m_trace(std::move(trace)) {}
    ~TracedSystemBrowser() override {
        std::lock_guard lock(m_trace->mutex);
        m_trace->destroyed = true;
        m_trace->onMainThread = isMainThread();
    }

private:
    std::shared_ptr<Destruction> m_trace;
};

std::shared_ptr<CSwitchViewParam> catalogueMessage() {
    auto mi = std::make_shared<CMessageInstanceObj>();
    mi->setNTargettype(0);
    mi->setNMessagetype(50);
    mi->setNEnterprisenumber(kMessageEnterprise);
    mi->setSzTitle(std::string("目录更新"));
    mi->setSzContent(std::string("表单目录已更新"));
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("1"), Value(std::static_pointer_cast<Object>(mi)));
    return param;
}

class SystemMessageRefreshTest : public mgrtest::ManagerTest {
protected:
    SystemMessageRefreshTest() {
        resetHeadlessUi();
        COperationQueueShell::InitOperationQueue();
    }
    ~SystemMessageRefreshTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        screen.reset();
        finish();
        COperationQueueShell::ReleaseOperationQueue();
        settleAndResetHeadlessUi();
    }
    void open() {
        screen = std::make_shared<TracedSystemBrowser>(CGRectMake(0, 0, 320, 480),
                                                       catalogueMessage(), trace);
        screen->view();
    }
    // Lets the refresh end and its answer reach the main thread.
    void finish() {
        {
            ExternalWork serverAnswers;
            RunLoop::main().runUntil(
                [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30);
        }
        RunLoop::main().runPending();
    }

    std::shared_ptr<Destruction> trace = std::make_shared<Destruction>();
    std::shared_ptr<TracedSystemBrowser> screen;
};

TEST_F(SystemMessageRefreshTest, TheRefreshAsksForTheMessagesEnterpriseCatalogue) {
    open();
    screen->barRightBtnClick(nullptr);
    finish();
    for (int16_t command : {kDirectoryByNode, kBusinessList}) {
        const auto requests = enterprise.requestsFor(command);
        ASSERT_EQ(requests.size(), 1u) << command;
    }
    // The catalogue of the message's enterprise, not the context's.
    const auto asked = enterprise.requestsFor(kDirectoryByNode);
    FrameReader directory = asked[0].bodyReader();
    directory.guid();
    EXPECT_EQ(directory.i32(), kMessageEnterprise);
    const auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_FALSE(alerts[0]->message().empty());
    EXPECT_FALSE(trace->destroyed);
}

// While the refresh waits for the server only the screen's progress panel holds the screen,
// on the main thread; the queue's thread never does. Let go meanwhile, the screen goes once
// its panel has faded, on the main thread.
TEST_F(SystemMessageRefreshTest, AScreenLetGoDuringTheRefreshIsDestroyedOnTheMainThread) {
    enterprise.script(kDirectoryByNode, GatewayReply::error(-1, "目录不存在").held());
    open();
    const long idle = screen.use_count();
    screen->barRightBtnClick(nullptr);
    {
        // The refresh reaches the screen on the main thread before it sends.
        ExternalWork serverHolds;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return enterprise.heldCount() >= 1; }, 30));
    }
    RunLoop::main().runPending();
    ASSERT_TRUE(screen->progressViewHelper() && screen->progressViewHelper()->pvpanel());
    EXPECT_EQ(screen.use_count(), idle + 1) << "the panel alone holds the screen";
    screen.reset();
    enterprise.release();
    finish();
    AnimationEngine::advance(1);
    RunLoop::main().runPending();
    std::lock_guard lock(trace->mutex);
    EXPECT_TRUE(trace->destroyed);
    EXPECT_TRUE(trace->onMainThread);
}

}  // namespace
