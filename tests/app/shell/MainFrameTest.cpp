// The main frame: the view-id dispatcher through the class registry, going back by groups,
// the online/offline switch with its network tip, and the teardown back to a new login screen.

#include <gtest/gtest.h>

#include "CAddressBookController.h"
#include "CAffairBrowserViewController.h"
#include "CBGLocation.h"
#include "CContactInfoController.h"
#include "CEnterpriseController.h"
#include "CEnterpriseInfoController.h"
#include "CHeartBeatEngine.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CMapViewController.h"
#include "CMyAccountViewController.h"
#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "COrganizationBrowserController.h"
#include "CRichTextViewController.h"
#include "CTVKMapManagerHelper.h"
#include "CTabViewController.h"
#include "CUpdateSession.h"
#include "CVclClass.h"
#include "HeadlessHost.h"
#include "LoadBalance.h"
#include "NetworkReachability.h"
#include "NotificationCenter.h"
#include "ObrinAppDelegate.h"
#include "ObrinViewController.h"
#include "Reachability.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UILabel.h"
#include "UIWindow.h"

using namespace shelltest;

namespace {

// A screen made for any registered name: it shows its view id and hears back requests.
class RecordedScreen : public CViewBaseViewController {
public:
    RecordedScreen(CGRect frame, ParamPtr param)
        : CViewBaseViewController(frame, std::move(param)) {}
    std::string className() const override { return "RecordedScreen"; }
    void viewDidLoad() override {
        CViewBaseViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::colorWithRed(0.93, 0.95, 0.97, 1));
        auto label = std::make_shared<UILabel>(CGRectMake(0, 20, 320, 44));
        label->setTextAlignment(NSTextAlignment::Center);
        label->setText("registered screen");
        view()->addSubview(label);
    }
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { backRequests.push_back(vclId); }
    std::vector<int32_t> backRequests;
};

// The affair browser with a plain form screen: without a form definition it stays (the
// application's browser goes back after its alert), so that its links can be followed.
class StayingAffairBrowser : public CAffairBrowserViewController {
public:
    using CAffairBrowserViewController::CAffairBrowserViewController;

protected:
    std::shared_ptr<CRichTextViewController> createFormScreen(const ParamPtr& param) override {
        return std::make_shared<CRichTextViewController>(view()->frame(), param);
    }
};

// The application's own classes are registered first (the launch does it only once per
// process), then the recorded screens take their names for each test, and the real classes
// get them back after it: the tests of this binary that log in for real need them.
void registerRecordedScreens() {
    CTabViewController::registerScreenClasses();
    for (const char* name :
         {"CTabViewController", "CEnterpriseController", "CEnterpriseInfoController",
          "COrganizationBrowserController", "CContactInfoController", "CAddressBookController",
          "CAffairBrowserViewController", "CMyAccountViewController"})
        CVclClass::registerClass<RecordedScreen>(name);
}

void restoreRecordedScreensClasses() {
    CVclClass::registerClass<CTabViewController>("CTabViewController");
    CVclClass::registerClass<CEnterpriseController>("CEnterpriseController");
    CVclClass::registerClass<CEnterpriseInfoController>("CEnterpriseInfoController");
    CVclClass::registerClass<COrganizationBrowserController>("COrganizationBrowserController");
    CVclClass::registerClass<CContactInfoController>("CContactInfoController");
    CVclClass::registerClass<CAddressBookController>("CAddressBookController");
    CVclClass::registerClass<CAffairBrowserViewController>("CAffairBrowserViewController");
    CVclClass::registerClass<CMyAccountViewController>("CMyAccountViewController");
    CVclClass::registerClass<CMapViewController>("CMapViewController");
}

class MainFrameTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registerRecordedScreens();
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        Reachability::initReachability(
            [] { return Reachability::reachabilityForInternetConnection(); });
    }
    void TearDown() override {
        NetworkReachability::overrideAllFlags(std::nullopt);
        Reachability::releaseReachability();
        ShellTest::TearDown();
        restoreRecordedScreensClasses();
    }
    // The application launched, logged in as far as the context goes, and the login screen's
    // switch to a main frame done.
    std::shared_ptr<CMainFrameController> openMainFrame(bool offlineLogin = false) {
        writeUnreachableConfiguration();
        delegate = std::make_shared<ObrinAppDelegate>();
        UIApplication::sharedApplication()->launch(delegate);
        Clock::advance(0.5);
        pump();
        auto context = CContext::GetContext();
        context->setM_bLogined(true);
        context->setM_bIsofflinelogin(offlineLogin);
        auto login = std::dynamic_pointer_cast<CLoginViewController>(
            delegate->obrinViewController()->findViewControllerWithViewTag(
                CLoginViewController::kViewId));
        login->SwitchView();
        settle();
        return CMainFrameController::GetMainFrameController();
    }
    void settle() {
        Clock::advance(1);
        pump();
    }
    std::vector<long> screenTags(CMainFrameController& frame) {
        std::vector<long> tags;
        frame.enumFindViewController(
            [&](const auto& screen) { tags.push_back(screen->view()->tag()); });
        return tags;
    }
    void loseNetwork() {
        NetworkReachability::overrideAllFlags(0);
        NotificationCenter::defaultCenter().postNotificationName(
            kNetworkReachabilityChangedNotification);
        pump();
    }
    void regainNetwork() {
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        NotificationCenter::defaultCenter().postNotificationName(
            kNetworkReachabilityChangedNotification);
        pump();
    }

    std::shared_ptr<ObrinAppDelegate> delegate;
};

TEST_F(MainFrameTest, TheLoginSlidesInAMainFrameThatOpensTheTabView) {
    // The map helper is the main frame's to start, whatever ran before.
    CTVKMapManagerHelper::stop();
    ASSERT_FALSE(CTVKMapManagerHelper::isStarted());
    auto frame = openMainFrame();
    ASSERT_TRUE(frame);
    auto root = delegate->obrinViewController();
    EXPECT_FALSE(root->findViewControllerWithViewTag(CLoginViewController::kViewId));
    EXPECT_EQ(screenTags(*frame), std::vector<long>{40000});
    EXPECT_TRUE(CNetworkStatusBar::isAdded());
    EXPECT_TRUE(CNetworkExceptionListener::defaultListener()->isListening());
    EXPECT_TRUE(CTVKMapManagerHelper::isStarted());
}

TEST_F(MainFrameTest, AFormsMapLinkReachesTheMapThroughTheMainFrame) {
    // The real affair browser and form screen (one that stays without a definition); the map
    // is recorded.
    CVclClass::registerClass<StayingAffairBrowser>("CAffairBrowserViewController");
    CVclClass::registerClass<RecordedScreen>("CMapViewController");
    auto frame = openMainFrame();
    frame->tapSwitchView(kAffairBrowserViewID, std::make_shared<CSwitchViewParamForRT>());
    settle();
    auto browser = std::dynamic_pointer_cast<StayingAffairBrowser>(
        frame->findViewControllerWithViewTag(kAffairBrowserViewID));
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->m_abvclparent(), frame);
    auto form = std::dynamic_pointer_cast<CRichTextViewController>(
        browser->findViewControllerWithViewTag(kFirstFormScreenViewTag));
    ASSERT_TRUE(form);
    dismissAlerts();
    form->Link(CRichTextViewController::kMapTarget, nullptr, 0, 0, 0);
    settle();
    EXPECT_EQ(screenTags(*frame),
              (std::vector<long>{40000, kAffairBrowserViewID, kFormMapScreenViewID}));
}

TEST_F(MainFrameTest, TheDispatcherMakesRegisteredScreensOnlyAndAnimatesOnlyWhenItMadeOne) {
    auto frame = openMainFrame();
    frame->switchViewNext(120000, nullptr);
    settle();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000}));
    // A view id of the table whose class is not registered, while there is one (fewer as
    // screens are built).
    std::optional<int32_t> unregistered;
    for (int32_t id : {50000, 121000, 130000, 140000, 180000, 190000, 220000, 510000, 540000,
                       570000, 580000, 600000, 620000, 630000}) {
        auto name = CMainFrameController::screenClassForViewId(id);
        if (name && !CVclClass::named(*name)) {
            unregistered = id;
            break;
        }
    }
    console.clear();
    frame->tapSwitchView(999999, nullptr);  // outside the table
    std::vector<std::string> refused{"main frame: no screen for 999999"};
    if (unregistered) {
        frame->tapSwitchView(*unregistered, nullptr);  // in the table, class not registered
        refused.push_back("main frame: no screen for " + std::to_string(*unregistered));
    }
    settle();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000}));
    EXPECT_EQ(linesStarting(console, "main frame: no screen"), refused);
    EXPECT_TRUE(HeadlessHost::isShown(*frame->findViewWithTag(120000)));
    EXPECT_FALSE(CMainFrameController::screenClassForViewId(20000));
    EXPECT_EQ(CMainFrameController::screenClassForViewId(20364654), "CMapViewController");
}

TEST_F(MainFrameTest, GoingBackByGroups) {
    auto frame = openMainFrame();
    frame->tapSwitchView(120000, nullptr);
    settle();
    frame->tapSwitchView(121000, nullptr);
    settle();
    frame->switchViewPrev(121000, nullptr);  // not the base id of its group
    settle();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000, 121000}));
    frame->switchViewPrev(120000, nullptr);
    settle();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000}));

    frame->tapSwitchView(430000, nullptr);
    settle();
    frame->tapSwitchView(420000, nullptr);
    settle();
    frame->tapSwitchView(370000, nullptr);
    settle();
    frame->switchViewPrev(430000, nullptr);
    settle();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000, 430000}));
    EXPECT_TRUE(HeadlessHost::isShown(*frame->findViewWithTag(430000)));
    EXPECT_EQ(frame->findViewWithTag(430000)->frame().origin.x, 0);
}

// The network tip lies above every screen while it shows: going back to a tagged screen slides
// the topmost screen, not the tip, and drops the screens above the tagged one.
TEST_F(MainFrameTest, GoingBackToATaggedScreenWhileTheNetworkTipShows) {
    auto frame = openMainFrame();
    for (int32_t id : {120000, 430000, 420000, 370000}) {
        frame->tapSwitchView(id, nullptr);
        settle();
    }
    loseNetwork();
    ASSERT_TRUE(frame->offlinetip());
    auto panel = frame->offlinetip()->pvpanel();
    ASSERT_TRUE(panel);
    const CGRect tipFrame = panel->frame();
    frame->switchViewPrev(430000, nullptr);
    Clock::advance(1);
    pump();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000, 430000}));
    EXPECT_TRUE(HeadlessHost::isShown(*frame->findViewWithTag(430000)));
    EXPECT_EQ(frame->findViewWithTag(430000)->frame().origin.x, 0);
    EXPECT_EQ(panel->frame(), tipFrame);
    EXPECT_TRUE(panel->superview());
    Snapshot::save(*delegate->window(), "main_frame_back_under_tip");

    // Back to the screen that is already the topmost: it stays where it is.
    frame->switchViewPrev(430000, nullptr);
    Clock::advance(1);
    pump();
    EXPECT_EQ(screenTags(*frame), (std::vector<long>{40000, 120000, 430000}));
    EXPECT_EQ(frame->findViewWithTag(430000)->frame().origin.x, 0);
    EXPECT_TRUE(HeadlessHost::isShown(*frame->findViewWithTag(430000)));
}

TEST_F(MainFrameTest, BackKindsByViewId) {
    using Kind = CMainFrameController::BackKind;
    const std::pair<int32_t, Kind> cases[] = {
        {20000, Kind::Teardown},
        {30000, Kind::Ignored},
        {40000, Kind::TopTwo},
        {121000, Kind::Ignored},
        {120000, Kind::TopTwo},
        {280000, Kind::ToTagged},
        {430000, Kind::ToTagged},
        {370000, Kind::TopTwo},
        {420000, Kind::TopTwo},
        {20364654, Kind::TopTwo},
        {103439421, Kind::AffairBrowser},
        {103439421 | 0x40000000, Kind::AffairBrowser},
        {103439420, Kind::Ignored},
    };
    for (const auto& [id, kind] : cases)
        EXPECT_EQ(CMainFrameController::backKindForViewId(id), kind) << id;
}

TEST_F(MainFrameTest, AnAffairBrowserIdGoesToTheAffairBrowser) {
    auto frame = openMainFrame();
    frame->tapSwitchView(CMainFrameController::kAffairBrowserId, nullptr);
    settle();
    auto browser = std::dynamic_pointer_cast<RecordedScreen>(
        frame->findViewControllerWithViewTag(CMainFrameController::kAffairBrowserId));
    ASSERT_TRUE(browser);
    frame->switchViewPrev(103439421, nullptr);
    frame->switchViewPrev(103439421 | 0x40000000, nullptr);
    frame->switchViewPrev(103439420, nullptr);
    EXPECT_EQ(browser->backRequests, (std::vector<int32_t>{103439421, 103439421 | 0x40000000}));
}

TEST_F(MainFrameTest, LosingTheNetworkTwiceShowsOneTipAboveTheTabBar) {
    auto frame = openMainFrame();
    console.clear();
    loseNetwork();
    EXPECT_TRUE(CContext::GetContext()->m_bIsoffline());
    ASSERT_TRUE(frame->offlinetip());
    auto panel = frame->offlinetip()->pvpanel();
    ASSERT_TRUE(panel);
    const CGFloat h = frame->view()->bounds().size.height;
    EXPECT_EQ(panel->frame(), CGRectMake(0, h - 100, 320, 30));
    RunLoop::main().runFor(0.5);  // the tip fades in
    Snapshot::save(*delegate->window(), "main_frame_network_tip");
    loseNetwork();
    EXPECT_EQ(linesStarting(console, "main frame: network tip"),
              std::vector<std::string>{"main frame: network tip: 网络连接断开"});
    EXPECT_EQ(linesStarting(console, "engines: release session keep-alive").size(), 1u);
    RunLoop::main().runFor(CMainFrameController::kTipReleaseDelay + 1);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(frame->offlinetip());

    // Over another screen the strip sits 51 above the bottom; a touch takes it away.
    frame->tapSwitchView(160000, nullptr);
    settle();
    regainNetwork();
    EXPECT_FALSE(CContext::GetContext()->m_bIsoffline());
    ASSERT_TRUE(frame->offlinetip());
    panel = frame->offlinetip()->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->frame(), CGRectMake(0, h - 51, 320, 30));
    EXPECT_EQ(linesStarting(console, "engines: start request run loop").size(), 1u);
    HeadlessHost::tapView(*panel->progressView());
    EXPECT_FALSE(frame->offlinetip());
    RunLoop::main().runFor(1);
    EXPECT_FALSE(panel->superview());
}

// The network comes back while the tip of its loss still shows: the same strip says so at once
// and stays its full time from then on; only then are strip and helper gone.
TEST_F(MainFrameTest, ANetworkThatReturnsWhileTheLossTipShowsRewordsTheTip) {
    auto frame = openMainFrame();
    console.clear();
    loseNetwork();
    ASSERT_TRUE(frame->offlinetip());
    auto panel = frame->offlinetip()->pvpanel();
    ASSERT_TRUE(panel);
    auto tipText = [&] {
        auto box = panel->progressView();
        return box && box->text() ? box->text()->text() : std::string();
    };
    EXPECT_EQ(tipText(), "网络连接断开");
    RunLoop::main().runFor(1);
    regainNetwork();
    EXPECT_FALSE(CContext::GetContext()->m_bIsoffline());
    EXPECT_EQ(linesStarting(console, "main frame: network tip"),
              (std::vector<std::string>{"main frame: network tip: 网络连接断开",
                                        "main frame: network tip: 网络连接成功"}));
    ASSERT_TRUE(frame->offlinetip());
    EXPECT_EQ(frame->offlinetip()->pvpanel(), panel);
    EXPECT_EQ(tipText(), "网络连接成功");
    const CGFloat h = frame->view()->bounds().size.height;
    EXPECT_EQ(panel->frame(), CGRectMake(0, h - 100, 320, 30));
    // The loss tip's own time ends; the return's tip still shows.
    RunLoop::main().runFor(CMainFrameController::kTipReleaseDelay - 1 + 0.5);
    EXPECT_TRUE(panel->superview());
    EXPECT_EQ(frame->offlinetip()->pvpanel(), panel);
    RunLoop::main().runFor(1.5);
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(frame->offlinetip());
}

TEST_F(MainFrameTest, AfterAnOfflineLoginANetworkChangeSwitchesNothing) {
    auto frame = openMainFrame(true);
    console.clear();
    loseNetwork();
    regainNetwork();
    EXPECT_FALSE(frame->offlinetip());
    EXPECT_TRUE(linesStarting(console, "engines: ").empty());
    EXPECT_FALSE(CNetworkStatusBar::isAdded());
}

TEST_F(MainFrameTest, BackTo20000TearsDownInOrderAndLogsInAgainWhenAsked) {
    auto frame = openMainFrame();
    // The engines of a session, so that the teardown is seen in their own state.
    CUpdateSession::initUpdateSessionTimer();
    CBGLocation::InitGBLocation();
    LoadBalance::initLoadBalance();
    CHeartBeatEngine::InitHeartBeatEngine();
    ASSERT_TRUE(CUpdateSession::sharedUpdateSession());
    ASSERT_TRUE(CBGLocation::GetBGLocation());
    ASSERT_TRUE(LoadBalance::sharedLoadBalance());
    ASSERT_TRUE(CHeartBeatEngine::GetHeartBeatEngine());
    ASSERT_TRUE(Reachability::getReachability()->reachabilityRef()->isScheduled());
    const auto context = CContext::GetContext();
    console.clear();
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("isAutoLogin"), Value("YES"));
    frame->switchViewPrev(20000, param);
    settle();
    EXPECT_EQ(linesStarting(console, "main frame: teardown"),
              (std::vector<std::string>{
                  "main frame: teardown: status bar and exception listener",
                  "main frame: teardown: package expanders",
                  "main frame: teardown: background location",
                  "main frame: teardown: reachability notifier",
                  "main frame: teardown: session keep-alive",
                  "main frame: teardown: information centre",
                  "main frame: teardown: push engine, downloads, send queue, load balancing",
                  "main frame: teardown: data-source database",
                  "main frame: teardown: request run loop",
                  "main frame: teardown: context",
                  "main frame: teardown: new login screen",
              }));
    EXPECT_FALSE(CMainFrameController::GetMainFrameController());
    EXPECT_FALSE(CNetworkStatusBar::isAdded());
    EXPECT_FALSE(CTVKMapManagerHelper::isStarted());
    EXPECT_FALSE(CNetworkExceptionListener::defaultListener()->isListening());
    EXPECT_FALSE(CUpdateSession::sharedUpdateSession());
    EXPECT_FALSE(CBGLocation::GetBGLocation());
    EXPECT_FALSE(LoadBalance::sharedLoadBalance());
    EXPECT_FALSE(CHeartBeatEngine::GetHeartBeatEngine());
    EXPECT_FALSE(Reachability::getReachability()->reachabilityRef()->isScheduled());
    // The session's context is left logged out and is no longer the process's.
    EXPECT_FALSE(context->m_bLogined());
    EXPECT_NE(CContext::GetContext(), context);
    auto root = delegate->obrinViewController();
    auto login = std::dynamic_pointer_cast<CLoginViewController>(
        root->findViewControllerWithViewTag(CLoginViewController::kViewId));
    ASSERT_TRUE(login);
    EXPECT_EQ(root->arVclmaintain().size(), 1u);
    // The new login screen made a new context and logged in at once: with empty fields the
    // login stops at the first check.
    EXPECT_TRUE(CContext::GetContext());
    EXPECT_FALSE(CContext::GetContext()->m_bLogined());
    EXPECT_FALSE(login->bIsAutoLogin());
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"帐号不可为空！"});
}

}  // namespace
