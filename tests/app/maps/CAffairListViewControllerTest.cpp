// The affair list as a person uses it, against the demo enterprise over real TCP: the groups
// behind the drop-down, a group of child groups as a fold list, the tiles with their figures
// and a pushed new affair as a badge, a tap opening the form, the map and information keys,
// "更新" with its progress, and a failed pull.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <vector>

#include "AnimationEngine.h"
#include "CAffairListViewController.h"
#include "CAffairNewMessageManager.h"
#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "CSwitchViewParamForRT.h"
#include "CTileUpView.h"
#include "CTileView.h"
#include "CVclClass.h"
#include "DemoEnterpriseTestSupport.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UIWindow.h"

using namespace demotest;

namespace {

constexpr const char* kAffairListOrderForm = "f0000001-0000-4000-8000-000000000002";

// The tab view as far as the screen sees it: the container that hears the switches.
class AffairListTabStandIn : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        switches.emplace_back(vclId, param);
    }
    std::vector<std::pair<int32_t, ParamPtr>> switches;
};

class AffairListScreenTest : public DemoEnterpriseTest {
protected:
    void SetUp() override {
        ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
        CAffairNewMessageManager::releaseDefMagager();
        CAffairNewMessageManager::installAffairServices();
        UIAlertView::resetRecord();
        CAffairListViewController::registerScreenClass(
            [this](size_t index) { tabSwitches.push_back(index); });
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        tab = std::make_shared<AffairListTabStandIn>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(tab);
        tab->view()->setTag(CAffairListViewController::kTabViewId);
        window->makeKeyAndVisible();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    void TearDown() override {
        HeadlessHost::cancelAllTouches();
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        AnimationEngine::completeAll();
        screen.reset();
        RunLoop::main().runPending();
        window->setHidden(true);
        window.reset();
        tab.reset();
        settleAndResetHeadlessUi();
        CAffairNewMessageManager::releaseDefMagager();
        UIAlertView::resetRecord();
    }

    // The screen as the tab view makes it: through the class registry, below a 49-point bar.
    void open() {
        const CVclClass* cls = CVclClass::named("CAffairListViewController");
        ASSERT_TRUE(cls);
        tab->tapSwitchViewWithFactory(
            CAffairListViewController::kViewId, nullptr,
            [cls](int32_t, const CViewBaseViewController::ParamPtr& param) {
                return std::dynamic_pointer_cast<CViewBaseViewController>(
                    cls->make(CGRectMake(0, 0, 320, 431), param));
            },
            [](const auto&, const auto&) {});
        screen = std::dynamic_pointer_cast<CAffairListViewController>(
            tab->findViewControllerWithViewTag(CAffairListViewController::kViewId));
        ASSERT_TRUE(screen);
        ASSERT_TRUE(untilServer([&] { return !screen->dataManager()->data()->arData().empty(); }));
        settle(0.6);
    }
    // Runs the main loop while the demo server answers in real time.
    static bool untilServer(const std::function<bool()>& condition, double seconds = 60) {
        ExternalWork serverAnswers;
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        RunLoop::main().runUntil(
            [&] { return condition() || std::chrono::steady_clock::now() > deadline; }, seconds);
        return condition();
    }
    // Lets the clock run on; statistics asked meanwhile come back from the server.
    void settle(double seconds) {
        RunLoop::main().runFor(seconds);
        untilServer([&] { return screen->dataManager()->requestCount() == 0; });
        RunLoop::main().runFor(0.5);
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }
    void push(const std::string& affairId) {
        auto message = std::make_shared<CMessageInstanceObj>();
        message->setNMessagetype(CAffairNewMessageManager::kNewAffairMessageType);
        message->setSzContent(affairId);
        bool sound = false;
        engine->NewMessageDeliverCategoryOpeateion(message, &sound);
    }
    std::vector<std::string> tileBadges() const {
        std::vector<std::string> out;
        for (const auto& tile : screen->allTileView()) out.push_back(tile->badgeText());
        return out;
    }
    // Goes to the group of that name through the drop-down and its menu.
    void chooseGroup(const std::string& current, const std::string& group) {
        auto result =
            play("tap text \"" + current + "\"\nwait 0.5\ntap text \"" + group + "\"\nwait 0.5\n");
        ASSERT_TRUE(result.ok) << result.message;
        settle(0.6);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<AffairListTabStandIn> tab;
    std::shared_ptr<CAffairListViewController> screen;
    std::shared_ptr<CHeartBeatEngine> engine = std::make_shared<CHeartBeatEngine>();
    std::vector<size_t> tabSwitches;
};

TEST_F(AffairListScreenTest, GroupsFoldListTilesWithFiguresBadgesAndATapOpeningTheForm) {
    open();
    // The first group holds the visit form itself: a wall with its one tile, and the
    // drop-down carries the group's name.
    EXPECT_EQ(screen->curMenuIndex(), 0u);
    EXPECT_EQ(screen->affairGroupTipBtn()->textLabel()->text(), "拜访管理");
    EXPECT_TRUE(screen->foldList()->isHidden());
    EXPECT_FALSE(screen->tileWallView()->isHidden());
    EXPECT_EQ(screen->allTileView().size(), 1u);
    EXPECT_EQ(screen->affairGroupMenu()->titles(),
              (std::vector<std::string>{"拜访管理", "订单管理", "市场信息", "无分类"}));

    // A group holding a child group: a fold list with its one section open.
    chooseGroup("拜访管理", "市场信息");
    EXPECT_EQ(screen->curMenuIndex(), 2u);
    EXPECT_FALSE(screen->foldList()->isHidden());
    EXPECT_TRUE(screen->tileWallView()->isHidden());
    ASSERT_EQ(screen->foldList()->m_arHead().size(), 1u);
    Snapshot::save(*window, "affair_list_fold_single");

    // A pushed new affair for the order form, before its group shows.
    push(kAffairListOrderForm);
    push(kAffairListOrderForm);
    chooseGroup("市场信息", "订单管理");
    EXPECT_EQ(screen->curMenuIndex(), 1u);
    EXPECT_EQ(screen->affairGroupTipBtn()->textLabel()->text(), "订单管理");
    ASSERT_FALSE(screen->tileWallView()->isHidden());
    ASSERT_EQ(screen->allTileView().size(), 1u);
    EXPECT_EQ(tileBadges(), (std::vector<std::string>{"2"}));
    // The figures came 0.5 s after the tiles, from the statistics form's data source.
    const auto cell = screen->dataManager()->data()->affairAtGroup(1, 0);
    ASSERT_TRUE(cell->dicSubItems());
    EXPECT_TRUE(screen->allTileView()[0]->downView());

    // One more push while the group shows: the tile follows.
    push(kAffairListOrderForm);
    RunLoop::main().runPending();
    EXPECT_EQ(tileBadges(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 3);
    // A push for another group's affair changes no tile.
    push("f0000001-0000-4000-8000-000000000001");
    RunLoop::main().runPending();
    EXPECT_EQ(tileBadges(), (std::vector<std::string>{"3"}));
    Snapshot::save(*window, "affair_list_tiles_figures_badge");

    // A tap clears the badge and opens the form in the affair browser.
    auto result = play("tap label \"订单录入\"\nwait 0.3\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(tileBadges(), (std::vector<std::string>{""}));
    EXPECT_EQ(
        CAffairNewMessageManager::defMagager()->newMessageNumForAffairId(kAffairListOrderForm), 0);
    EXPECT_EQ(UIApplication::sharedApplication()->applicationIconBadgeNumber(), 1);
    ASSERT_EQ(tab->switches.size(), 1u);
    EXPECT_EQ(tab->switches[0].first, CAffairListViewController::kAffairBrowserId);
    auto param = std::dynamic_pointer_cast<CSwitchViewParamForRT>(tab->switches[0].second);
    ASSERT_TRUE(param);
    EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(param->guid()), kAffairListOrderForm);
    EXPECT_EQ(param->prevVclID(), CAffairListViewController::kViewId);
    EXPECT_EQ(param->m_nEnterprisenumber(), kDemoEnterprise);
    EXPECT_TRUE(param->m_workflowcreatedate());

    // "无分类": a fold list; its one row opens the daily report.
    chooseGroup("订单管理", "无分类");
    EXPECT_FALSE(screen->foldList()->isHidden());
    ASSERT_EQ(screen->foldList()->m_arHead().size(), 1u);
    Snapshot::save(*window, "affair_list_fold_ungrouped");
    result = play("tap text \"工作日报\"\nwait 0.3\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(tab->switches.size(), 2u);
    param = std::dynamic_pointer_cast<CSwitchViewParamForRT>(tab->switches[1].second);
    ASSERT_TRUE(param);
    EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(param->guid()),
              "f0000001-0000-4000-8000-000000000004");
}

TEST_F(AffairListScreenTest, UpdateReportsEachFormAndAFailedPullStillEnds) {
    open();
    chooseGroup("拜访管理", "订单管理");
    // "更新": the panel counts the forms as they come.
    std::vector<std::string> texts;
    const std::regex pattern("已更新([0-9]+)个表单，共需更新([0-9]+)个");
    auto result = play("tap text \"更新\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    // The download is accepted at the tap but opens its request on a worker thread later:
    // an idle manager alone does not mean it ended. It ended once the panel told the last
    // form and the manager is idle again.
    const auto reportedLastForm = [&] {
        std::smatch match;
        return !texts.empty() && std::regex_match(texts.back(), match, pattern) &&
               match[1].str() == match[2].str();
    };
    untilServer([&] {
        for (UIView* label : HeadlessHost::findViews(*screen->view(), [](UIView& view) {
                 return HeadlessHost::textOf(view).rfind("已更新", 0) == 0;
             })) {
            const std::string text = HeadlessHost::textOf(*label);
            if (texts.empty() || texts.back() != text) texts.push_back(text);
        }
        return reportedLastForm() && screen->dataManager()->requestCount() == 0;
    });
    // Each text says how many forms are done of how many; the count goes up by one and
    // ends at the total.
    ASSERT_FALSE(texts.empty());
    int previous = 0;
    int total = 0;
    for (const auto& text : texts) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, pattern)) << text;
        const int done = std::stoi(match[1].str());
        total = std::stoi(match[2].str());
        EXPECT_GT(done, previous) << text;
        previous = done;
    }
    EXPECT_EQ(previous, total);
    EXPECT_GE(total, 1);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

    // The server goes away: a pull ends refreshing and shows the list text.
    server.reset();
    auto header = screen->tileWallView()->refreshHeaderView();
    ASSERT_TRUE(header);
    header->beginRefreshing();
    EXPECT_TRUE(header->isRefreshing());
    ASSERT_TRUE(untilServer([&] { return !UIAlertView::visibleAlerts().empty(); }));
    // The header gives its room back, then rests.
    settle(0.6);
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_EQ(header->refreshingState(), CRefreshHeaderView::Pull);
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->message(), CAffairDataManager::kListFailedText);
    EXPECT_EQ(screen->allTileView().size(), 1u) << "the screen keeps what it showed";
}

// A salesperson finds a tile by its icon: the visit tile shows the same icon after a switch
// of group, after "更新" and after a pull, and the order tile keeps its own as well.
TEST_F(AffairListScreenTest, ATileKeepsItsIconAcrossGroupSwitchesAndRefreshes) {
    open();
    const auto tileIcon = [&]() -> std::shared_ptr<UIImage> {
        if (screen->allTileView().size() != 1) return nullptr;
        return screen->allTileView()[0]->upView()->iconView()->image();
    };
    const auto samePixels = [](const UIImage& a, const UIImage& b) {
        const int w = static_cast<int>(a.size().width * a.scale());
        const int h = static_cast<int>(a.size().height * a.scale());
        if (w <= 0 || w != static_cast<int>(b.size().width * b.scale()) ||
            h != static_cast<int>(b.size().height * b.scale()))
            return false;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const RGBA8 p = a.pixelAt(x, y);
                const RGBA8 q = b.pixelAt(x, y);
                if (p.red != q.red || p.green != q.green || p.blue != q.blue || p.alpha != q.alpha)
                    return false;
            }
        }
        return true;
    };
    const auto visit = tileIcon();
    ASSERT_TRUE(visit && visit->size().width > 0) << "the visit tile shows an icon";
    ASSERT_TRUE(play("snapshot \"affair_tile_icon_first.png\"\n").ok);
    chooseGroup("拜访管理", "订单管理");
    const auto order = tileIcon();
    ASSERT_TRUE(order && order->size().width > 0) << "the order tile shows an icon";
    EXPECT_FALSE(samePixels(*order, *visit)) << "two affairs, two icons";
    chooseGroup("订单管理", "拜访管理");
    ASSERT_TRUE(tileIcon());
    EXPECT_TRUE(samePixels(*tileIcon(), *visit)) << "back from the other group";

    // "更新" ends once the panel told the last form and the manager is idle again.
    ASSERT_TRUE(play("tap text \"更新\"\n").ok);
    const std::regex progress("已更新([0-9]+)个表单，共需更新([0-9]+)个");
    bool lastForm = false;
    ASSERT_TRUE(untilServer([&] {
        for (UIView* label : HeadlessHost::findViews(*screen->view(), [](UIView& view) {
                 return HeadlessHost::textOf(view).rfind("已更新", 0) == 0;
             })) {
            const std::string text = HeadlessHost::textOf(*label);
            std::smatch match;
            if (std::regex_match(text, match, progress) && match[1].str() == match[2].str())
                lastForm = true;
        }
        return lastForm && screen->dataManager()->requestCount() == 0;
    }));
    settle(0.6);
    ASSERT_TRUE(tileIcon());
    EXPECT_TRUE(samePixels(*tileIcon(), *visit)) << "after 更新";
    screen->tileWallViewStartRefreshing(*screen->tileWallView());
    ASSERT_TRUE(untilServer([&] { return screen->dataManager()->requestCount() == 0; }));
    settle(0.6);
    ASSERT_TRUE(tileIcon());
    EXPECT_TRUE(samePixels(*tileIcon(), *visit)) << "after a pull";
    chooseGroup("拜访管理", "订单管理");
    ASSERT_TRUE(tileIcon());
    EXPECT_TRUE(samePixels(*tileIcon(), *order)) << "the order tile again";
    ASSERT_TRUE(play("snapshot \"affair_tile_icon_again.png\"\n").ok);
}

TEST_F(AffairListScreenTest, TheMapAndInformationKeysGoToTheirScreens) {
    open();
    // The special keys are forms of the catalogue like any other; give the order form each.
    auto cell = screen->dataManager()->data()->affairAtGroup(1, 0);
    ASSERT_TRUE(cell && cell->workflow());
    chooseGroup("拜访管理", "订单管理");
    struct Row {
        const char* key;
        const char* name;
        std::optional<std::string> affairName;
    };
    const Row rows[] = {
        {"qzmapview", "门店 地图", "门店"},
        {"qzmapview", "门店地图", "门店地图"},
        {"qzinfo", "资讯", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        cell->workflow()->setSzKey(row.key);
        cell->workflow()->setSzWorkflowname(row.name);
        tab->switches.clear();
        tabSwitches.clear();
        screen->tileWallViewDidSelectedTileAtIndex(*screen->tileWallView(), 0);
        if (std::string(row.key) == "qzinfo") {
            EXPECT_TRUE(tab->switches.empty());
            EXPECT_EQ(tabSwitches, std::vector<size_t>{1});
            continue;
        }
        ASSERT_EQ(tab->switches.size(), 1u);
        EXPECT_EQ(tab->switches[0].first, CAffairListViewController::kMapViewId);
        const auto& list = tab->switches[0].second->qdParam();
        ASSERT_TRUE(list);
        EXPECT_EQ(list->getValueForKey(Value("地图")).stringValue(), "");
        EXPECT_EQ(list->getValueForKey(Value("affairName")).stringValue(), *row.affairName);
    }
}

TEST_F(AffairListScreenTest, TileTitlesStopAtTwoSpaces) {
    open();
    chooseGroup("拜访管理", "订单管理");
    auto cell = screen->dataManager()->data()->affairAtGroup(1, 0);
    struct Row {
        const char* name;
        const char* shown;
    };
    const Row rows[] = {{"订单  录入  说明", "订单"}, {"订单 录入", "订单 录入"}, {"", ""}};
    for (const auto& row : rows) {
        cell->setTitle(std::string(row.name));
        screen->updateViewToTitleViewAtGroup(1);
        EXPECT_EQ(screen->allTileView()[0]->accessibilityLabel(), row.shown) << row.name;
    }
}

}  // namespace
