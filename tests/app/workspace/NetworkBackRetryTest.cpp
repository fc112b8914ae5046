// The network going and coming back, as the running application hears it: the reachability
// stand-in changes its answer, the monitor's notifier posts the change, the main frame
// suspends the engines and, when the network is back, resumes them. The send queue's resume
// runs a retry pass: a submission that reached nothing of the server and one whose last
// attempt failed are sent at once, not after the retry interval.

#include <gtest/gtest.h>

#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "SendQueueTestSupport.h"
#include "ShellTestSupport.h"

namespace {

using namespace shelltest;

// The tab view's stand-in: the main frame opens it; it asks the servers nothing.
class QuietTabView : public CViewBaseViewController {
public:
    QuietTabView(CGRect frame, ParamPtr param) : CViewBaseViewController(frame, std::move(param)) {}
    std::string className() const override { return "QuietTabView"; }
};

class NetworkBackRetryTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        CVclClass::registerClass<QuietTabView>("CTabViewController");
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        Reachability::initReachability(
            [] { return Reachability::reachabilityForInternetConnection(); });
        FileManager::removeItem(sqtest::userFolder());
    }
    void TearDown() override {
        CSendQueueManager::releaseSendQueueManager();
        if (auto frame = CMainFrameController::GetMainFrameController())
            frame->switchViewPrev(CMainFrameController::kLoginViewId, nullptr);
        RunLoop::main().runFor(1);
        delegate.reset();
        UIApplication::sharedApplication()->reset();
        NetworkReachability::overrideAllFlags(std::nullopt);
        ShellTest::TearDown();
        CVclClass::registerClass<CTabViewController>("CTabViewController");
        FileManager::removeItem(sqtest::userFolder());
    }
    // The application launched and its main frame opened after an online login, the session
    // on the loopback servers.
    std::shared_ptr<CMainFrameController> openMainFrame() {
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        Clock::advance(0.5);
        pump();
        auto login = std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
        auto context = CContext::GetContext();
        context->update([&](CContextFields& f) {
            f.m_szVip = "127.0.0.1";
            f.m_nVport = gateway.port();
            f.m_szEip = "127.0.0.1";
            f.m_nEport = enterprise.port();
            f.m_szPip = "127.0.0.1";
            f.m_nPport = files.port();
            const PeerGuid session = mgrtest::sessionBytes();
            f.m_sessionid = guidFromBytes(session.data());
            f.m_nUsernumber = mgrtest::kUser;
            f.m_szUsernumber = mgrtest::kUserText;
            f.m_szUserpath = sqtest::userFolder();
            f.m_nEnterprisenumber = sqtest::kEnt;
            f.m_bLogined = true;
            f.m_bIsofflinelogin = false;
            f.m_bIsoffline = false;
        });
        login->SwitchView();
        Clock::advance(1);
        pump();
        return CMainFrameController::GetMainFrameController();
    }
    // The stand-in's answer changes; the monitor's notifier tells the main frame.
    void setReachable(bool reachable) {
        NetworkReachability::overrideAllFlags(
            reachable ? static_cast<uint32_t>(kNetworkReachabilityFlagsReachable) : 0u);
        RunLoop::main().runUntil(
            [&] { return CContext::GetContext()->m_bIsoffline() == !reachable; });
        pump();
    }
    void setEnterprisePort(int port) {
        CContext::GetContext()->update([&](CContextFields& f) { f.m_nEport = port; });
    }

    GatewayPeer gateway;
    GatewayPeer enterprise;
    GatewayPeer files;
    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(NetworkBackRetryTest, TheNetworkComingBackSendsWhatWaitedAtOnce) {
    auto frame = openMainFrame();
    ASSERT_TRUE(frame);
    FileManager::createDirectory(sqtest::historyFolder(), true);
    CCommonIndex::CreateCommonIndexTable(sqtest::kEnt, CCommonIndex::kWaitingSend);
    const GatewayReply accepted = GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}}));
    // The first record's answer is cut short; every later one is accepted.
    enterprise.script(sqtest::kRecordCommand, {GatewayReply(accepted).truncatedAt(10), accepted});
    CSendQueueManager::initSendQueueManager();
    auto manager = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(manager);
    auto log = std::make_shared<sqtest::StateLog>();
    manager->addSendQueueManagerDelegate(log);

    // B fails (its answer lost): failed, state 5.
    sqtest::Submission b(2, 2);
    b.record({{"n", "B"}});
    ASSERT_TRUE(manager->addSendItem(b.message()));
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        auto items = sqtest::listOf(*manager);
        return items.size() == 1 && items[0].state == kSendItemFailed;
    }));
    // A finds the server's port refusing: nothing sent, it waits (state 8) behind B, so that
    // an item that keeps failing holds back none queued after it.
    {
        auto closed = std::make_unique<GatewayPeer>();
        const int refusing = closed->port();
        closed.reset();
        setEnterprisePort(refusing);
    }
    sqtest::Submission a(1, 2);
    a.record({{"n", "A"}});
    ASSERT_TRUE(manager->addSendItem(a.message()));
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        auto items = sqtest::listOf(*manager);
        return items.size() == 2 && items[0].state == kSendItemFailed &&
               items[0].id == b.id() && items[1].state == kSendItemInterrupted;
    }));
    setEnterprisePort(enterprise.port());

    // The network goes: the queue is suspended and sends nothing, however long.
    console.clear();
    setReachable(false);
    EXPECT_EQ(linesStarting(console, "main frame: network tip"),
              std::vector<std::string>{"main frame: network tip: 网络连接断开"});
    EXPECT_FALSE(manager->isRunning());
    Clock::advance(2 * manager->resendIntervalTime());
    pump();
    EXPECT_EQ(enterprise.requestsFor(sqtest::kRecordCommand).size(), 1u);

    // It comes back: the resume's retry pass sends both now, in their order.
    sqtest::drainNotifications(*manager);
    const size_t passesBefore = log->allCount();
    setReachable(true);
    EXPECT_EQ(linesStarting(console, "engines: resume send queue").size(), 1u);
    EXPECT_TRUE(manager->isRunning());
    const double back = Clock::monotonic();
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] { return sqtest::listOf(*manager).empty(); }));
    EXPECT_LT(Clock::monotonic() - back, 10);
    sqtest::drainNotifications(*manager);
    EXPECT_EQ(log->allCount(), passesBefore + 1);
    EXPECT_EQ(log->sentOrder(), (std::vector<std::string>{b.id(), a.id()}));
    EXPECT_EQ(enterprise.requestsFor(sqtest::kRecordCommand).size(), 3u);
}

}  // namespace
