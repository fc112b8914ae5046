// The account card, the about screen, the hotline and the system-message screen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Bundle.h"
#include "CAboutViewController.h"
#include "CContactMessageManager.h"
#include "CContext.h"
#include "CMyAccountViewController.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParam.h"
#include "CSystemBrowserViewController.h"
#include "Clock.h"
#include "HeadlessUiState.h"
#include "HotlineViewController.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIAlertView.h"
#include "UIScreen.h"
#include "UIWebView.h"

namespace {

// Declared here because the enterprise-name test uses it before its definition further down. It
// returns a switch parameter holding one message instance under key "1", with the given target and
// message type and enterprise 1007607.
std::shared_ptr<CSwitchViewParam> smallScreensMessage(int target, int type);

// Parent controller used only for inspection: it records every switchViewNext and switchViewPrev
// call, so tests can check which screen a button would open or return to.
class SmallScreensHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "SmallScreensHolder"; }
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        // Keeps the parameter with the id so tests can read what the opened screen would receive,
        // such as the enterprise under key "1" or prevVclID.
        next.emplace_back(vclId, param);
    }
    // Only the id is kept, and back-button tests compare it with the prev id given to show.
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { prev.push_back(vclId); }
    std::vector<std::pair<int32_t, ParamPtr>> next;
    std::vector<int32_t> prev;
};

class SmallScreensTest : public ::testing::Test {
protected:
    // Each test starts from a fresh headless UI and context. The enterprise number 1007607 here
    // matches the one the message helper and the saved enterprise rows use, and the user path
    // points at this test's temporary home.
    void SetUp() override {
        resetHeadlessUi();
        CContext::initContext();
        auto context = CContext::GetContext();
        context->setM_szUsernumber("5201001");
        context->setM_szAccountno("13800138001");
        context->setM_nEnterprisenumber(1007607);
        context->setM_szVersionname("版本 3.2.0");
        context->setM_szUserpath(home.str());
        // Cleared here so the hotline test's expected list holds only the calls that test makes.
        UIWebView::clearLoadedURLs();
        holder = std::make_shared<SmallScreensHolder>(CGRectMake(0, 0, 320, 480));
        holder->view();
    }
    // Alerts a test left open are dismissed without animation first, then the holder is released
    // before the context, and the headless UI is settled last.
    void TearDown() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        holder.reset();
        CContext::releaseContext();
        settleAndResetHeadlessUi();
    }
    // If no param is given, a fresh one is made, and prev becomes its previous screen id. After
    // layout, the manual clock moves half a second and the main run loop is drained, so work the
    // screen scheduled while loading has run before the test reads it.
    template <class Screen>
    std::shared_ptr<Screen> show(int32_t prev, std::shared_ptr<CSwitchViewParam> param = nullptr) {
        if (!param) param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(prev);
        auto screen = std::make_shared<Screen>(CGRectMake(0, 0, 320, 480), param);
        holder->addViewController(screen);
        screen->view()->layoutIfNeeded();
        Clock::advance(0.5);
        RunLoop::main().runPending();
        return screen;
    }

    // Members are destroyed in reverse order, so holder goes first, then the temporary home, and
    // the manual clock last.
    ManualClockScope clock;
    TempDir home;
    std::shared_ptr<SmallScreensHolder> holder;
};

// The fresh home has no enterprise database, so row 2 is empty. Rows 0 and 3 show the user number
// and account number set in SetUp, and the back button reports 40000 to the holder.
TEST_F(SmallScreensTest, TheAccountCardWithoutLocalEnterpriseInformation) {
    auto card = show<CMyAccountViewController>(40000);
    EXPECT_EQ(card->titleForRow(0), "e号");
    EXPECT_EQ(card->valueForRow(0), "5201001");
    EXPECT_EQ(card->titleForRow(2), "默认企业");
    EXPECT_EQ(card->valueForRow(2), "");
    EXPECT_EQ(card->valueForRow(3), "13800138001");
    card->barLeftBtnClick(nullptr);
    EXPECT_EQ(holder->prev, std::vector<int32_t>{40000});
}

// With local enterprise information, the account card shows the full name or else the short
// one; a system message names the enterprise by its full name only.
TEST_F(SmallScreensTest, TheAccountCardAndASystemMessageNameTheLocalEnterprise) {
    // Each case copies the bundled template over the previous case's file, so a row saved by an
    // earlier case can't carry into the next.
    const auto templateDb = Bundle::main().pathForResource("enterpriseinfo", "db");
    ASSERT_TRUE(templateDb.has_value());
    const std::string database = home.str() + "/enterpriseinfo.db";
    // Saved full and short names, the expected card value, and the name expected inside the
    // message's quotes. In the second case the full name is empty, so the card falls back to the
    // short name while the message's quotes stay empty.
    const struct {
        const char* full;
        const char* shortName;
        const char* card;
        const char* messageName;
    } cases[] = {
        {"广州市恒信贸易有限公司", "恒信", "广州市恒信贸易有限公司", "广州市恒信贸易有限公司"},
        {"", "恒信", "恒信", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.card);
        std::filesystem::copy_file(*templateDb, database,
                                   std::filesystem::copy_options::overwrite_existing);
        auto enterprise = std::make_shared<CEnterpriseObj>();
        enterprise->setNEnterprisenumber(1007607);
        enterprise->setSzFullname(std::string(c.full));
        enterprise->setSzShortname(std::string(c.shortName));
        ASSERT_TRUE(CContactMessageManager().SaveEnterpriseInfo(enterprise));

        auto card = show<CMyAccountViewController>(40000);
        EXPECT_EQ(card->valueForRow(2), c.card);
        // Target 0 with type 60 has no right button and a body of just the quoted name, the number
        // and the content, as the message-type table below checks.
        auto screen = show<CSystemBrowserViewController>(40000, smallScreensMessage(0, 60));
        ASSERT_TRUE(screen->bodyLabel());
        EXPECT_EQ(screen->bodyLabel()->text(),
                  "\"" + std::string(c.messageName) + "\"(1007607)表单目录已更新");
    }
}

// With no file at topicBackgroundPath the screen uses Default.png; once an image is copied there,
// a newly shown screen uses that path.
TEST_F(SmallScreensTest, TheAboutScreenTakesTheTopicBackgroundWhenThere) {
    auto plain = show<CAboutViewController>(40000);
    EXPECT_EQ(plain->backgroundSource(), "Default.png");
    Snapshot::save(*plain->view(), "about_screen", 2);

    const std::string topic = CAboutViewController::topicBackgroundPath(home.str(), 1007607);
    std::filesystem::create_directories(std::filesystem::path(topic).parent_path());
    // Plain copy_file fails if the target exists, which the per-test temporary home rules out; the
    // source comes from OBRIN_BUNDLE or else the current directory.
    std::filesystem::copy_file(
        std::string(std::getenv("OBRIN_BUNDLE") ? std::getenv("OBRIN_BUNDLE") : ".") +
            "/images/aboutBackground.png",
        topic);
    auto themed = show<CAboutViewController>(40000);
    EXPECT_EQ(themed->backgroundSource(), topic);
    themed->barLeftBtnClick(nullptr);
    EXPECT_EQ(holder->prev, std::vector<int32_t>{40000});
}

TEST_F(SmallScreensTest, TheLaunchImageFollowsTheScreenHeight) {
    // Heights 480 and 568 select the two launch images.
    EXPECT_EQ(CAboutViewController::launchImageName(480), "Default.png");
    EXPECT_EQ(CAboutViewController::launchImageName(568), "Default-568h.png");
}

TEST_F(SmallScreensTest, TheHotlineCallsItsNumbersAndRefusesAnEmptyOne) {
    auto hotline = show<HotlineViewController>(40000);
    Snapshot::save(*hotline->view(), "hotline_screen", 2);
    hotline->callEnt();
    hotline->callXW();
    EXPECT_EQ(UIWebView::allLoadedURLs(),
              (std::vector<std::string>{"tel://4008207261", "tel://01062885100"}));
    // With the first number emptied, callEnt shows an error alert and loads no URL. The run loop
    // is drained before the alert is looked for, and the URL count stays at the two loaded above.
    hotline->setNumber(0, "", "");
    hotline->callEnt();
    RunLoop::main().runPending();
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title(), "错误");
    EXPECT_EQ(alerts[0]->message(), "手机号码为空！");
    EXPECT_EQ(UIWebView::allLoadedURLs().size(), 2u);
}

std::shared_ptr<CSwitchViewParam> smallScreensMessage(int target, int type) {
    auto mi = std::make_shared<CMessageInstanceObj>();
    mi->setNTargettype(target);
    mi->setNMessagetype(type);
    mi->setNEnterprisenumber(1007607);
    mi->setSzTitle(std::string("目录更新"));
    mi->setSzContent(std::string("表单目录已更新"));
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("1"), Value(std::static_pointer_cast<Object>(mi)));
    return param;
}

// Result 1 gives an information alert and 20001 shows the passed text as an error. 10001 gives a
// fixed message whatever text is passed, and 30005 gives no alert.
TEST_F(SmallScreensTest, TheCatalogueRefreshAnswersAsInformationOrError) {
    struct Case {
        int32_t result;
        const char* title;  // empty: no alert
        const char* message;
    };
    const Case cases[] = {{1, "提示", "刷新成功！"},
                          {20001, "错误", "目录不存在"},
                          {10001, "错误", "事务文件获取超时！"},
                          {30005, "", ""}};
    for (const auto& c : cases) {
        CSystemBrowserViewController::showRefreshResult(c.result, "目录不存在");
        RunLoop::main().runPending();
        const auto alerts = UIAlertView::visibleAlerts();
        if (std::string(c.title).empty()) {
            EXPECT_TRUE(alerts.empty()) << c.result;
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u) << c.result;
        EXPECT_EQ(alerts[0]->title(), c.title) << c.result;
        EXPECT_EQ(alerts[0]->message(), c.message) << c.result;
        // Dismissing and draining before the next case keeps visibleAlerts down to the current
        // case's alert.
        alerts[0]->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
    }
}

// No enterprise row is saved here, so target-0 bodies quote an empty name. Target 1 shows the raw
// content, and target 2 has no button and no body label.
TEST_F(SmallScreensTest, SystemMessagesByTargetAndMessageType) {
    struct Case {
        int target, type;
        const char* button;
        const char* body;
        int32_t opens;
    };
    const Case cases[] = {
        {1, 50, "修改", "表单目录已更新", 0},
        {0, 50, "更新", "\"\"(1007607)表单目录已更新，请点击\"更新\"按钮以更新内容", 0},
        {0, 52, "查看", "\"\"(1007607)表单目录已更新，请点击\"查看\"按钮以查看更新", 190000},
        {0, 53, "更新", "\"\"(1007607)表单目录已更新，请点击\"更新\"按钮以更新内容", 0},
        {0, 54, "更新", "\"\"(1007607)表单目录已更新，请点击\"更新\"按钮以更新内容", 220000},
        {0, 55, "更新", "\"\"(1007607)表单目录已更新，请点击\"更新\"按钮以更新内容", 0},
        {0, 60, "", "\"\"(1007607)表单目录已更新", 0},
        {2, 50, "", "", 0},
    };
    for (const auto& c : cases) {
        holder->next.clear();
        auto screen =
            show<CSystemBrowserViewController>(40000, smallScreensMessage(c.target, c.type));
        ASSERT_TRUE(screen->mi());
        EXPECT_EQ(CSystemBrowserViewController::rightButtonForMessage(*screen->mi()), c.button)
            << c.target << "/" << c.type;
        // A missing body label counts as an empty body, which the target-2 case expects.
        const std::string body = screen->bodyLabel() ? screen->bodyLabel()->text() : "";
        EXPECT_EQ(body, c.body) << c.target << "/" << c.type;
        if (c.type == 50 || c.type == 53) continue;  // the catalogue refresh needs a server
        screen->barRightBtnClick(nullptr);
        if (c.opens == 0) {
            EXPECT_TRUE(holder->next.empty()) << c.target << "/" << c.type;
            continue;
        }
        // Types 52 and 54 open 190000 and 220000, each handed enterprise 1007607 under key "1".
        ASSERT_EQ(holder->next.size(), 1u) << c.type;
        EXPECT_EQ(holder->next[0].first, c.opens);
        EXPECT_EQ(holder->next[0].second->qdParam()->getValueForKey(Value("1")).intValue(),
                  1007607);
    }
}

// The screen a message's action opens goes back to this screen (its view tag) when this screen
// has somewhere to go back to, else to 40000.
TEST_F(SmallScreensTest, AMessageActionNamesThisScreenAsPreviousOr40000) {
    const struct {
        int32_t prev;
        int32_t expected;
    } cases[] = {{40000, 200000}, {170000, 200000}, {0, 40000}};
    for (const auto& c : cases) {
        holder->next.clear();
        auto screen = show<CSystemBrowserViewController>(c.prev, smallScreensMessage(0, 54));
        // The tag differs from every prev in the cases, so the expected previous id shows whether
        // the tag or 40000 was chosen.
        screen->view()->setTag(200000);
        screen->barRightBtnClick(nullptr);
        ASSERT_EQ(holder->next.size(), 1u) << c.prev;
        EXPECT_EQ(holder->next[0].first, 220000);
        EXPECT_EQ(holder->next[0].second->prevVclID(), c.expected) << c.prev;
    }
}

}  // namespace
