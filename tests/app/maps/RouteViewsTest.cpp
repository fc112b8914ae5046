// The route search views as a person uses them: the plan editor with its address form, the
// plan list, the result header and the swipeable plan pages, and the texts they show
// (durations, distances, the transit summary fitted to its line) measured as the views do.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CGroupTableViewCell.h"
#include "CRoutePlanAddrEditViewController.h"
#include "CRoutePlanEditView.h"
#include "CRouteResultCellDetailView.h"
#include "CRouteResultCellView.h"
#include "CRouteResultDetailGroupView.h"
#include "CRouteResultHeadView.h"
#include "CRouteResultSummaryView.h"
#include "CRouteResultView.h"
#include "CRouteSearchView.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIDevice.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Builds a driving or walking plan: one segment of the given type holding three steps. The titles
// test shows type 1 reads as driving and type 0 as walking. The step list sizes itself from these
// three steps.
MapRoutePlan routeViewsDrivePlan(int metres, MapRouteTime time, int segmentType = 1) {
    MapRoutePlan plan;
    plan.distance = metres;
    plan.time = time;
    MapRouteSegment segment;
    segment.type = segmentType;
    segment.steps = {{{23.13, 113.26}, "从起点向东出发，沿西关路行驶800米", 3},
                     {{23.135, 113.265}, "右转进入望江路，行驶1.2公里", 6},
                     {{23.14, 113.27}, "到达终点", 0}};
    plan.routes = {segment};
    return plan;
}

// Builds a transit plan. n line titles give n + 1 walking segments in routes and n lines, in the
// order walk, ride, …, walk. Walk tips grow by 100 metres from 200, and line types alternate 0, 1
// by index. For example, {"1路", "地铁2号线"} gives walks of 200, 300 and 400 metres around two rides.
MapRoutePlan routeViewsTransitPlan(const std::vector<std::string>& lineTitles) {
    MapRoutePlan plan;
    plan.distance = 6400;
    plan.time = {0, 0, 35};
    // The loop runs one step past the last title so that the plan both starts and ends with a
    // walk. Only the inner branch adds a line.
    for (size_t i = 0; i <= lineTitles.size(); ++i) {
        MapRouteSegment walk;
        walk.type = 0;
        walk.tip = "步行" + std::to_string(200 + 100 * i) + "米";
        plan.routes.push_back(walk);
        if (i < lineTitles.size()) {
            MapRouteLine line;
            line.type = i % 2 == 0 ? 0 : 1;
            line.title = lineTitles[i];
            line.tip = "乘坐" + lineTitles[i] + "，经过4站";
            plan.lines.push_back(line);
        }
    }
    return plan;
}

// A duration shows only its non-zero parts of days, hours and minutes, in that order. So {1, 0, 7}
// skips the hours, and an all-zero time gets the fixed "小于1分钟" text.
TEST(RouteTexts, DurationsByPart) {
    struct Case {
        MapRouteTime time;
        const char* text;
    };
    for (const Case& c :
         {Case{{0, 0, 0}, "小于1分钟"}, Case{{1, 0, 0}, "1天"}, Case{{0, 1, 5}, "1小时5分钟"},
          Case{{0, 0, 59}, "59分钟"}, Case{{2, 3, 0}, "2天3小时"}, Case{{1, 0, 7}, "1天7分钟"}})
        EXPECT_EQ(CRouteResultCellView::timeToStr(c.time), c.text)
            << c.time.days << " " << c.time.hours << " " << c.time.minutes;
}

// Distances are metres shown as kilometres rounded to one decimal. 12345 gives 12.3, 1049 gives
// 1.0 (1.049 rounds down), and 50 gives 0.1 (0.05 rounds up).
TEST(RouteTexts, DistancesInKilometresWithOneDecimal) {
    struct Case {
        int metres;
        const char* text;
    };
    for (const Case& c : {Case{999, "1.0公里"}, Case{12345, "12.3公里"}, Case{0, "0.0公里"},
                          Case{50, "0.1公里"}, Case{1049, "1.0公里"}})
        EXPECT_EQ(CRouteResultSummaryView::distanceText(c.metres), c.text) << c.metres;
}

// The title is a travel-kind prefix followed by the duration text. A plan with lines reads as
// transit whatever its segment type. An empty plan falls to the walking prefix with the
// under-a-minute duration.
TEST(RouteTexts, PlanTitlesNameTheKindOfTravel) {
    EXPECT_EQ(CRouteResultCellView::titleForPlan(routeViewsDrivePlan(1000, {0, 0, 12}, 1)),
              "驾车12分钟");
    EXPECT_EQ(CRouteResultCellView::titleForPlan(routeViewsDrivePlan(1000, {0, 1, 5}, 0)),
              "步行1小时5分钟");
    EXPECT_EQ(CRouteResultCellView::titleForPlan(routeViewsTransitPlan({"1路"})), "公交方案35分钟");
    MapRoutePlan empty;
    EXPECT_EQ(CRouteResultCellView::titleForPlan(empty), "步行小于1分钟");
}

// Two lines give five nodes. Even indices point at a walking segment (route) and odd ones at a
// line, and no node sets both.
TEST(RouteTexts, TransitNodesAlternateWalksAndRides) {
    const MapRoutePlan plan = routeViewsTransitPlan({"1路", "地铁2号线"});
    const auto nodes = CRouteResultSummaryView::transitNodes(plan);
    ASSERT_EQ(nodes.size(), 5u);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i].route != nullptr, i % 2 == 0) << i;
        EXPECT_EQ(nodes[i].line != nullptr, i % 2 == 1) << i;
    }
    // A line node is as wide as its icon, the gap and its name in the summary's font.
    const CGFloat icon = UIImage::imageNamed("map_bus_small")->size().width;
    // A line node's width is the small bus icon, a 5-point gap and the title measured in the
    // 14-point system font. A walking node has no text, so it is only as wide as its icon.
    EXPECT_DOUBLE_EQ(CRouteResultSummaryView::nodeWidth(nodes[1]),
                     icon + 5 + measureTextLine("1路", *UIFont::systemFontOfSize(14)).width);
    EXPECT_DOUBLE_EQ(CRouteResultSummaryView::nodeWidth(nodes[0]),
                     UIImage::imageNamed("map_walk_small")->size().width);
}

// The summary is laid out left to right from x = 10. Each node takes its width plus 5, and each
// node but the last is followed by an arrow plus 5. The layout gives node and arrow positions and,
// when not everything fits, where "..." goes.
TEST(RouteTexts, TransitSummaryFitsItsLine) {
    const MapRoutePlan plan = routeViewsTransitPlan({"1路", "地铁2号线", "环城快线"});
    std::vector<CGFloat> widths;
    for (const auto& node : CRouteResultSummaryView::transitNodes(plan))
        widths.push_back(CRouteResultSummaryView::nodeWidth(node));
    const CGFloat arrow = CRouteResultSummaryView::arrowWidth();
    const CGFloat ellipsis = CRouteResultSummaryView::ellipsisWidth();
    ASSERT_GT(arrow, 0);
    ASSERT_GT(ellipsis, 0);
    // all adds up the line with every node: 10 + Σ(width + 5) + (nodes − 1) × (arrow + 5). It
    // includes the 5 after the last node.
    CGFloat all = 10;
    for (size_t i = 0; i < widths.size(); ++i)
        all += widths[i] + 5 + (i + 1 < widths.size() ? arrow + 5 : 0);

    // Everything fits: every node, an arrow between each two, no ellipsis.
    auto fits = CRouteResultSummaryView::layoutTransitNodes(widths, arrow, ellipsis, all + 20);
    EXPECT_EQ(fits.nodeX.size(), widths.size());
    EXPECT_EQ(fits.arrowX.size(), widths.size() - 1);
    EXPECT_FALSE(fits.ellipsisX);
    EXPECT_DOUBLE_EQ(fits.nodeX[0], 10);

    // The last node misses by a point: the line ends with the arrow after the one before it,
    // then "...".
    const CGFloat tight = all - 5 + 10 - 1;
    auto cut = CRouteResultSummaryView::layoutTransitNodes(widths, arrow, ellipsis, tight);
    ASSERT_TRUE(cut.ellipsisX);
    EXPECT_LT(cut.nodeX.size(), widths.size());
    // When cut, each shown node keeps the arrow after it. "..." then follows the last arrow, 5
    // points on.
    EXPECT_EQ(cut.arrowX.size(), cut.nodeX.size());
    EXPECT_DOUBLE_EQ(*cut.ellipsisX, cut.arrowX.back() + arrow + 5);

    // Not even the first node fits: "..." alone at x = 10.
    auto none =
        CRouteResultSummaryView::layoutTransitNodes(widths, arrow, ellipsis, widths[0] + 15);
    EXPECT_TRUE(none.nodeX.empty());
    EXPECT_TRUE(none.arrowX.empty());
    ASSERT_TRUE(none.ellipsisX);
    EXPECT_DOUBLE_EQ(*none.ellipsisX, 10);

    // The view lays itself out the same way.
    CRouteResultSummaryView view(CGRectMake(0, 0, tight, 25), plan);
    EXPECT_EQ(view.layout().nodeX, cut.nodeX);
    EXPECT_EQ(view.layout().ellipsisX, cut.ellipsisX);
    const auto labels = HeadlessHost::findViews(view, [](UIView& v) {
        auto* label = dynamic_cast<UILabel*>(&v);
        return label && label->text() == "...";
    });
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_DOUBLE_EQ(labels[0]->frame().origin.x, *cut.ellipsisX);
}

TEST(RouteTexts, DrivingSummaryIsTheDistance) {
    // A driving plan has no lines, so its summary is just the distance text and never needs "...".
    CRouteResultSummaryView view(CGRectMake(0, 0, 300, 25), routeViewsDrivePlan(12345, {0, 0, 20}));
    EXPECT_NE(HeadlessHost::findByText(view, "12.3公里"), nullptr);
    EXPECT_FALSE(view.layout().ellipsisX);
}

TEST(RouteStepList, ItemsAndConnectingLines) {
    // The step list lays its items out from y = 10. Each item is at least 50 points high plus a
    // 10-point gap, so three short steps give 10 + 3 × 60 = 190.
    CRouteResultCellDetailView steps(CGRectMake(0, 0, 320, 100),
                                     routeViewsDrivePlan(2000, {0, 0, 5}));
    // Three items of at least 50 points, each plus 10, from 10.
    EXPECT_DOUBLE_EQ(steps.m_contentH(), 10 + 3 * 60);
    EXPECT_DOUBLE_EQ(steps.frame().size.height, steps.m_contentH());
    // Connecting lines are the view's direct subviews that are 3 points wide. There is one between
    // each pair of items, which makes two for three steps.
    const auto lines = HeadlessHost::findViews(
        steps, [&](UIView& v) { return v.superview() == &steps && v.frame().size.width == 3; });
    EXPECT_EQ(lines.size(), 2u);  // none after the last step
    EXPECT_DOUBLE_EQ(lines[0]->frame().origin.x, 28.5);

    // A transit plan: walk, ride, walk, ride, walk.
    CRouteResultCellDetailView transit(CGRectMake(0, 0, 320, 100),
                                       routeViewsTransitPlan({"1路", "地铁2号线"}));
    EXPECT_NE(HeadlessHost::findByText(transit, "乘坐地铁2号线，经过4站"), nullptr);
    EXPECT_DOUBLE_EQ(transit.m_contentH(), 10 + 5 * 60);
}

// A very long instruction is measured at the view's width. Its height is capped at 300 points and
// ends within one 14-point line of the cap. Its width stays at most 250.
TEST(RouteStepList, LongTextIsCutAtThreeHundredPoints) {
    std::string longText;
    for (int i = 0; i < 80; ++i) longText += "沿望江路向东行驶后在第二个路口右转，";
    const CGSize size = CRouteResultCellDetailView::tipsSize(longText, 320);
    const CGFloat line = UIFont::systemFontOfSize(14)->lineHeight();
    EXPECT_LE(size.height, 300);
    EXPECT_GT(size.height, 300 - line);
    EXPECT_LE(size.width, 250);
    // Cutting the plan to one step lets the content height be checked as 10 above, plus the capped
    // text height, plus 10 below. The text is taller than the 50-point minimum, so the minimum
    // does not apply.
    MapRoutePlan plan = routeViewsDrivePlan(100, {0, 0, 1});
    plan.routes[0].steps.resize(1);
    plan.routes[0].steps[0].instruction = longText;
    CRouteResultCellDetailView steps(CGRectMake(0, 0, 320, 100), plan);
    EXPECT_DOUBLE_EQ(steps.m_contentH(), 10 + size.height + 10);
}

// Collects, in order, each plan index that the result list reports as picked.
class RouteListRecorder : public CRouteResultViewDelegate {
public:
    void routeResultViewPickUpPlanAtIndex(CRouteResultView&, uint32_t index) override {
        picked.push_back(index);
    }
    std::vector<uint32_t> picked;
};

// Each screen test gets a fresh headless UI with a 320 × 480 key window whose root controller can
// present forms. The clock member is built before the constructor body runs and destroyed after
// the destructor body.
class RouteViewsScreenTest : public ::testing::Test {
protected:
    RouteViewsScreenTest() {
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Animations are completed before the window is hidden and released, so no animation is left
    // running on a view that is being torn down. The UI state is then settled and reset for the
    // next test.
    ~RouteViewsScreenTest() override {
        AnimationEngine::completeAll();
        window->setHidden(true);
        window.reset();
        root.reset();
        settleAndResetHeadlessUi();
    }
    // Runs the main run loop for the given seconds, so that taps, timers and animations take
    // effect before the checks.
    static void pass(double seconds) { RunLoop::main().runFor(seconds); }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> root;
};

// While searching, the list hides its groups and animates the progress view. A null result and a
// result without plans must both end the search with one group holding a single failure row.
// Tapping that row reports index 0, so the caller can search again.
TEST_F(RouteViewsScreenTest, NoPlansGiveOneFailureRowThatReportsZero) {
    auto list = std::make_shared<CRouteResultView>(CGRectMake(0, 140, 320, 340));
    auto recorder = std::make_shared<RouteListRecorder>();
    list->setDelegate(recorder);
    window->addSubview(list);
    list->startSearch();
    EXPECT_TRUE(list->m_groupView()->isHidden());
    EXPECT_TRUE(list->m_processView()->isAnimating());
    for (auto result :
         {std::shared_ptr<MapRouteResult>(), std::make_shared<MapRouteResult>("no plans")}) {
        list->endSearch();
        list->updateRouteResultWith(result);
        EXPECT_FALSE(list->m_groupView()->isHidden());
        EXPECT_FALSE(list->m_processView()->isAnimating());
        ASSERT_EQ(list->m_groupView()->numberOfGroup(), 1u);
        auto cell = std::dynamic_pointer_cast<CGroupTableViewCell>(
            list->m_groupView()->cellAtIndexPath(NSIndexPath(0, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->titleLable()->text(), "查询失败，点击再次查询！");
    }
    auto* row = HeadlessHost::findByText(*window, "查询失败，点击再次查询！");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*row));
    pass(0.5);
    EXPECT_EQ(recorder->picked, (std::vector<uint32_t>{0}));
}

// Three plans give three groups, each with one plan cell. Tapping the third cell reports its group
// index, 2.
TEST_F(RouteViewsScreenTest, PlanRowsReportTheirIndex) {
    auto list = std::make_shared<CRouteResultView>(CGRectMake(0, 140, 320, 340));
    auto recorder = std::make_shared<RouteListRecorder>();
    list->setDelegate(recorder);
    window->addSubview(list);
    list->updateRouteResultWith(std::make_shared<MapRouteResult>(
        "plans",
        std::vector<MapRoutePlan>{routeViewsTransitPlan({"1路"}),
                                  routeViewsTransitPlan({"1路", "地铁2号线"}),
                                  routeViewsTransitPlan({"3路"})},
        MapPlanNode{}, MapPlanNode{}));
    ASSERT_EQ(list->m_groupView()->numberOfGroup(), 3u);
    auto third = list->m_groupView()->cellAtIndexPath(NSIndexPath(2, 0));
    ASSERT_TRUE(third);
    EXPECT_EQ(HeadlessHost::findByClass<CRouteResultCellView>(*third).size(), 1u);
    ASSERT_TRUE(HeadlessHost::tapView(*third));
    pass(0.5);
    EXPECT_EQ(recorder->picked, (std::vector<uint32_t>{2}));
    // Saving a snapshot at scale 2 must give a non-empty result.
    EXPECT_FALSE(Snapshot::save(*window, "route_plan_list", 2).empty());
}

// Records the header's body and cancel taps in the order they arrive.
class RouteHeadRecorder : public CRouteResultHeadViewDelegate {
public:
    void routeResultHeadViewBodyClicked(CRouteResultHeadView&) override {
        events.push_back("body");
    }
    void routeResultHeadViewCancelButonClicked(CRouteResultHeadView&) override {
        events.push_back("cancel");
    }
    std::vector<std::string> events;
};

// The header forces its height to 60 whatever frame it is given; 200 was asked here. For types 0,
// 1 and 2 the type icon is centred at (23, 30), the middle of that height. Type 7 clears the icon.
TEST_F(RouteViewsScreenTest, HeaderIsSixtyHighWithItsTypeIcon) {
    auto head = std::make_shared<CRouteResultHeadView>(CGRectMake(10, 10, 300, 200));
    EXPECT_DOUBLE_EQ(head->frame().size.height, 60);
    auto recorder = std::make_shared<RouteHeadRecorder>();
    head->setDelegate(recorder);
    window->addSubview(head);
    for (int32_t type : {0, 1, 2}) {
        head->setSearchType(type);
        EXPECT_TRUE(head->m_searchTypeImageView()->image()) << type;
        const CGRect f = head->m_searchTypeImageView()->frame();
        EXPECT_DOUBLE_EQ(f.origin.x + f.size.width / 2, 23);
        EXPECT_DOUBLE_EQ(f.origin.y + f.size.height / 2, 30);
    }
    head->setSearchType(7);
    EXPECT_FALSE(head->m_searchTypeImageView()->image());
    head->setSearchType(1);
    head->setStartAddr("我的位置");
    head->setEndAddr("青禾市西湖区望江路10号");
    EXPECT_EQ(head->m_startAddrLable()->text(), "我的位置");
    // The end address label sits 25 points below the start label. The cancel button starts 46
    // points from the header's right edge.
    EXPECT_EQ(head->m_endAddrLable()->frame().origin.y,
              head->m_startAddrLable()->frame().origin.y + 25);
    EXPECT_DOUBLE_EQ(head->m_cancelBtn()->frame().origin.x, 300 - 46);
    ASSERT_TRUE(HeadlessHost::tapView(*head->m_bodyBtn()));
    ASSERT_TRUE(HeadlessHost::tapView(*head->m_cancelBtn()));
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"body", "cancel"}));
    EXPECT_FALSE(Snapshot::save(*head, "route_result_header", 2).empty());
}

// Records each page index the group view reports as loaded, and each fold state it reports.
class RouteGroupRecorder : public CRouteResultDetailGroupViewDelegate {
public:
    void routeResultDetailGroupViewDidLoadResultAtIndex(CRouteResultDetailGroupView&,
                                                        uint32_t index) override {
        loaded.push_back(index);
    }
    void routeResultDetailGroupViewDidChangeFoldState(CRouteResultDetailGroupView&,
                                                      bool folded) override {
        folds.push_back(folded);
    }
    std::vector<uint32_t> loaded;
    std::vector<bool> folds;
};

// Three pages open on page 1, folded, so the scroll view starts at offset 1 × 320 within a content
// 3 × 320 = 960 wide. The summary strip is 70 high.
TEST_F(RouteViewsScreenTest, PagesSwipeFoldAndIgnoreTapsBelowTheStrip) {
    std::vector<MapRoutePlan> plans{routeViewsTransitPlan({"1路"}),
                                    routeViewsTransitPlan({"地铁2号线"}),
                                    routeViewsTransitPlan({"3路", "环城快线"})};
    auto pages =
        std::make_shared<CRouteResultDetailGroupView>(CGRectMake(0, 480, 320, 460), plans, 1);
    auto recorder = std::make_shared<RouteGroupRecorder>();
    pages->setDelegate(recorder);
    window->addSubview(pages);
    EXPECT_TRUE(pages->m_bFold());
    EXPECT_DOUBLE_EQ(pages->summaryViewH(), 70);
    EXPECT_DOUBLE_EQ(pages->scrollView()->contentOffset().x, 320);
    EXPECT_DOUBLE_EQ(pages->scrollView()->contentSize().width, 960);
    // Folded: the strip shows at the bottom.
    CGRect f = pages->frame();
    // The view was made at y = 480, below the window. Moving it to 480 − 70 = 410 shows just the
    // strip, which spans y 410 to 480 where the swipe and the first tap land.
    f.origin.y = 480 - 70;
    pages->setFrame(f);

    // Swiping to the next page reports it once; coming to rest on the same page reports nothing.
    HeadlessHost::swipe(CGPointMake(250, 445), CGPointMake(60, 445), window.get());
    pass(3);
    EXPECT_EQ(pages->curIndex(), 2u);
    EXPECT_EQ(recorder->loaded, (std::vector<uint32_t>{2}));
    // Calling the deceleration end again while on the same page must not report page 2 a second
    // time. A page is reported only when the index changes.
    pages->scrollViewDidEndDecelerating(*pages->scrollView());
    EXPECT_EQ(recorder->loaded, (std::vector<uint32_t>{2}));

    // A tap on the strip unfolds.
    HeadlessHost::tap(CGPointMake(160, 420), window.get());
    pass(0.5);
    EXPECT_FALSE(pages->m_bFold());
    EXPECT_EQ(recorder->folds, (std::vector<bool>{false}));
    EXPECT_DOUBLE_EQ(pages->frame().origin.y, 20);
    EXPECT_DOUBLE_EQ(pages->m_bgView()->alpha(), 1.0);
    EXPECT_FALSE(Snapshot::save(*window, "route_pages_unfolded", 2).empty());
    // A tap below the strip does not fold.
    HeadlessHost::tap(CGPointMake(160, 300), window.get());
    pass(0.5);
    EXPECT_FALSE(pages->m_bFold());
    EXPECT_EQ(recorder->folds.size(), 1u);
    // The strip folds again.
    HeadlessHost::tap(CGPointMake(160, 40), window.get());
    pass(0.5);
    EXPECT_TRUE(pages->m_bFold());
    EXPECT_DOUBLE_EQ(pages->frame().origin.y, 410);
    EXPECT_DOUBLE_EQ(pages->m_bgView()->alpha(), 0.95);
}

// Each search is stored as searchType × 2 + 1 when reversed. For example, type 2 gives 4 when not
// reversed and 5 when reversed.
class RoutePlanEditRecorder : public CRoutePlanEditViewDelegate {
public:
    void routePlanEditViewSearchWithPlan(CRoutePlanEditView&,
                                         const std::shared_ptr<CMapRoutePlanData>& plan) override {
        searches.push_back(plan->searchType() * 2 + (plan->reverse() ? 1 : 0));
    }
    void routePlanEditViewSearchCancel(CRoutePlanEditView&) override { ++cancels; }
    std::vector<int> searches;
    int cancels = 0;
};

// Builds a plan from two places. myPlaceId 1 gives the start the "我的位置" alias; any other value
// gives it another alias. Only the end has a full address. Both places carry city, district and
// street parts, which the address form starts from.
std::shared_ptr<CMapRoutePlanData> routeViewsPlan(int32_t myPlaceId) {
    auto plan = std::make_shared<CMapRoutePlanData>();
    auto start = std::make_shared<CTolvaMapAnnotation>();
    start->setAliasName(myPlaceId == 1 ? "我的位置" : "西关仓库");
    start->addressComponent()->city = "青禾市";
    start->addressComponent()->district = "西湖区";
    start->addressComponent()->streetName = "西关路";
    start->setCoordinate({23.132, 113.26});
    auto end = std::make_shared<CTolvaMapAnnotation>();
    end->setAddress("青禾市东山区望江路10号");
    end->addressComponent()->city = "青禾市";
    end->addressComponent()->district = "东山区";
    end->addressComponent()->streetName = "望江路";
    end->setCoordinate({23.14, 113.272});
    plan->setStartAnnotation(start);
    plan->setEndAnnotation(end);
    plan->setMyPlaceId(myPlaceId);
    plan->setSearchType(RouteSearchTypeTransit);
    return plan;
}

TEST_F(RouteViewsScreenTest, EditorTypeButtonsAndSwap) {
    auto plan = routeViewsPlan(1);
    // An empty frame lets the editor size itself. Under system 7 it is 320 × 140, and the editor
    // reports the transit search type of this plan as 1.
    auto editor = std::make_shared<CRoutePlanEditView>(CGRect{}, plan);
    auto recorder = std::make_shared<RoutePlanEditRecorder>();
    editor->setDelegate(recorder);
    window->addSubview(editor);
    EXPECT_EQ(editor->frame(), CGRectMake(0, 0, 320, 140));  // system 7: a 60-point bar
    EXPECT_EQ(editor->searchType(), 1);
    EXPECT_TRUE(editor->m_arSearchTypeBtn()[1]->isSelected());
    EXPECT_EQ(editor->m_startAddrBtn()->titleForState(UIControlStateNormal), "我的位置");
    EXPECT_FALSE(Snapshot::save(*editor, "route_plan_editor", 2).empty());

    // The selected type again: no search.
    ASSERT_TRUE(HeadlessHost::tapView(*editor->m_arSearchTypeBtn()[1]));
    EXPECT_TRUE(recorder->searches.empty());
    ASSERT_TRUE(HeadlessHost::tapView(*editor->m_arSearchTypeBtn()[2]));
    EXPECT_EQ(recorder->searches, (std::vector<int>{4}));
    EXPECT_EQ(plan->searchType(), 2);
    EXPECT_TRUE(editor->m_arSearchTypeBtn()[2]->isSelected());
    EXPECT_FALSE(editor->m_arSearchTypeBtn()[1]->isSelected());

    // Swapping twice restores everything and searches twice.
    const CGRect startMarker = editor->m_startPosImageView()->frame();
    const CGRect endMarker = editor->m_endPosImageView()->frame();
    const CGRect startButton = editor->m_startAddrBtn()->frame();
    const CGRect endButton = editor->m_endAddrBtn()->frame();
    // A swap disables the reverse button until its 0.3-second animation ends. This keeps a second
    // tap from starting a swap in the middle of one. The start marker and button take the end's
    // frames, and the button is left rotated.
    ASSERT_TRUE(HeadlessHost::tapView(*editor->m_planReverseBtn()));
    EXPECT_FALSE(editor->m_planReverseBtn()->isEnabled());
    pass(0.3);
    EXPECT_TRUE(editor->m_planReverseBtn()->isEnabled());
    EXPECT_EQ(editor->m_startPosImageView()->frame(), endMarker);
    EXPECT_EQ(editor->m_startAddrBtn()->frame(), endButton);
    EXPECT_FALSE(editor->m_planReverseBtn()->transform() == CGAffineTransformIdentity);
    ASSERT_TRUE(HeadlessHost::tapView(*editor->m_planReverseBtn()));
    pass(0.3);
    // The first swap searches reversed (5), and the second swap undoes it (4). After the second
    // swap, all four frames, the button's transform and the start title are back as they were.
    EXPECT_EQ(recorder->searches, (std::vector<int>{4, 5, 4}));
    EXPECT_EQ(editor->m_startPosImageView()->frame(), startMarker);
    EXPECT_EQ(editor->m_endPosImageView()->frame(), endMarker);
    EXPECT_EQ(editor->m_startAddrBtn()->frame(), startButton);
    EXPECT_EQ(editor->m_endAddrBtn()->frame(), endButton);
    EXPECT_TRUE(editor->m_planReverseBtn()->transform() == CGAffineTransformIdentity);
    EXPECT_EQ(editor->m_startAddrBtn()->titleForState(UIControlStateNormal), "我的位置");

    ASSERT_TRUE(HeadlessHost::tapView(*editor->m_cancelBtn()));
    EXPECT_EQ(recorder->cancels, 1);
}

// The bar's picture covers the whole bar, the status bar's strip included: no column of it
// shows what lies behind (the map).
TEST_F(RouteViewsScreenTest, TheEditorsBarHidesWhatLiesBehindIt) {
    auto editor = std::make_shared<CRoutePlanEditView>(CGRect{}, routeViewsPlan(0));
    window->addSubview(editor);
    // Rendered at scale 1, so pixel columns 4 and 316 and rows 0 to 59 are points of the 60-point
    // bar. Each of these pixels must be fully opaque.
    const auto image = Snapshot::renderView(*editor, 1);
    ASSERT_TRUE(image);
    // Down the bar, left of the travel buttons and right of the cancel button.
    for (int x : {4, 316})
        for (int y = 0; y < 60; ++y) EXPECT_EQ(image->pixelAt(x, y).alpha, 255) << x << ", " << y;
}

TEST_F(RouteViewsScreenTest, BeforeSystemSevenTheBarIsForty) {
    // Under system 6.1 the bar is 40 high with no offset, and the type buttons start at the top.
    // The editor is 120 high, against 140 under system 7. In both cases the rest below the bar is
    // 80.
    UIDevice::currentDevice()->setSystemVersion("6.1");
    auto editor = std::make_shared<CRoutePlanEditView>(CGRect{}, routeViewsPlan(0));
    EXPECT_DOUBLE_EQ(editor->m_titleH(), 40);
    EXPECT_DOUBLE_EQ(editor->m_titleOffsetY(), 0);
    EXPECT_DOUBLE_EQ(editor->frame().size.height, 120);
    EXPECT_DOUBLE_EQ(editor->m_arSearchTypeBtn()[0]->frame().origin.y, 0);
}

TEST_F(RouteViewsScreenTest, AddressFormEditsTheStartOrTheEnd) {
    struct Case {
        int32_t myPlaceId;
        bool start;   // edit the start button (else the end)
        bool cancel;  // leave with "返回"
        int32_t myPlaceAfter;
    };
    // The cases cover: editing the start clears myPlaceId 1 to 0; editing the end keeps 1; editing
    // the end clears 2 to 0; and cancelling changes nothing.
    for (const Case& c : {Case{1, true, false, 0}, Case{1, false, false, 1},
                          Case{2, false, false, 0}, Case{1, true, true, 1}}) {
        auto plan = routeViewsPlan(c.myPlaceId);
        // A stored result, saved under the plan's own key, lets each case check whether the edit
        // throws old results away.
        plan->setPlanResult(std::make_shared<MapRouteResult>("kept"), plan->planResultKey());
        auto editor = std::make_shared<CRoutePlanEditView>(CGRect{}, plan);
        auto recorder = std::make_shared<RoutePlanEditRecorder>();
        editor->setDelegate(recorder);
        window->addSubview(editor);
        const auto& button = c.start ? editor->m_startAddrBtn() : editor->m_endAddrBtn();
        const auto place = c.start ? plan->startAnnotation() : plan->endAnnotation();
        const std::string before = button->titleForState(UIControlStateNormal);
        ASSERT_TRUE(HeadlessHost::tapView(*button));
        pass(0.5);
        auto form = std::dynamic_pointer_cast<CRoutePlanAddrEditViewController>(
            root->presentedViewController());
        ASSERT_TRUE(form);
        // The form opens with the place's city and its district and street.
        EXPECT_EQ(form->m_cityField()->text(), "青禾市");
        EXPECT_EQ(form->m_addrField()->text(), c.start ? "西湖区西关路" : "东山区望江路");
        EXPECT_TRUE(form->m_cityField()->isFirstResponder());
        // "返回" closes the form with no search. The place, its coordinate, the button title,
        // myPlaceId and the stored result all stay as they were.
        if (c.cancel) {
            ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*form->view(), "返回")));
            pass(0.5);
            EXPECT_FALSE(root->presentedViewController());
            EXPECT_TRUE(recorder->searches.empty());
            EXPECT_EQ(plan->myPlaceId(), c.myPlaceAfter);
            EXPECT_EQ(button->titleForState(UIControlStateNormal), before);
            EXPECT_TRUE(plan->planResult());
            EXPECT_DOUBLE_EQ(place->coordinate().latitude, c.start ? 23.132 : 23.14);
            editor->removeFromSuperview();
            continue;
        }
        form->m_cityField()->setText("青禾市");
        form->m_addrField()->setText("北湖街3号");
        // The start is confirmed with "确定" and the end with return in the address field. Either
        // way the form closes and one search runs.
        if (c.start)
            ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*form->view(), "确定")));
        else
            form->textFieldShouldReturn(*form->m_addrField());  // return in the address field
        pass(0.5);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(recorder->searches.size(), 1u);
        EXPECT_EQ(plan->myPlaceId(), c.myPlaceAfter);
        // A confirmed edit rewrites the place from the form. Its title and address become city +
        // address, the alias is cleared and the street takes the typed address. The latitude
        // becomes 0 and the stored result is dropped.
        EXPECT_EQ(button->titleForState(UIControlStateNormal), "青禾市北湖街3号");
        EXPECT_EQ(place->address(), "青禾市北湖街3号");
        EXPECT_EQ(place->aliasName(), "");
        EXPECT_EQ(place->addressComponent()->city, "青禾市");
        EXPECT_EQ(place->addressComponent()->streetName, "北湖街3号");
        EXPECT_DOUBLE_EQ(place->coordinate().latitude, 0);
        EXPECT_FALSE(plan->planResult());  // the old results are gone
        editor->removeFromSuperview();
    }
}

TEST_F(RouteViewsScreenTest, FormReturnMovesFromCityToAddress) {
    // The form reads its starting city and address from the param's keyCity and keyAddr keys.
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("keyCity"), Value("青禾市"));
    param->qdParam()->addKey(Value("keyAddr"), Value("望江路"));
    auto form =
        std::make_shared<CRoutePlanAddrEditViewController>(CGRectMake(0, 0, 320, 480), param);
    root->presentViewController(form, false);
    // Asking for the view loads it, so the text fields exist before they are checked.
    form->view();
    ASSERT_TRUE(form->m_cityField());
    EXPECT_EQ(form->m_addrField()->text(), "望江路");
    // Return in the city field moves the keyboard to the address field instead of confirming.
    form->textFieldShouldReturn(*form->m_cityField());
    EXPECT_TRUE(form->m_addrField()->isFirstResponder());
    EXPECT_FALSE(Snapshot::save(*window, "route_address_form", 2).empty());
}

TEST_F(RouteViewsScreenTest, SearchPanelSlidesInAndOut) {
    // Before it is shown, the panel keeps its edit view just above the top, at −height, and its
    // result view just below the 480-point window.
    auto panel = std::make_shared<CRouteSearchView>(CGRectMake(0, 0, 320, 480), routeViewsPlan(1));
    window->addSubview(panel);
    const CGFloat editH = panel->editView()->frame().size.height;
    EXPECT_DOUBLE_EQ(panel->editView()->frame().origin.y, -editH);
    EXPECT_DOUBLE_EQ(panel->resultView()->frame().origin.y, 480);
    bool shown = false;
    // An animated show finishes within 0.3 seconds and reports true. The edit view ends at y = 0,
    // and the result view sits right under it at the edit view's height.
    panel->showAnimated(true, [&](bool finished) { shown = finished; });
    pass(0.3);
    EXPECT_TRUE(shown);
    EXPECT_DOUBLE_EQ(panel->editView()->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(panel->resultView()->frame().origin.y, editH);
    bool hidden = false;
    // An unanimated hide runs its completion before returning, so hidden is already true on the
    // next line. The edit view goes back above the top.
    panel->hideAnimated(false, [&](bool finished) { hidden = finished; });
    EXPECT_TRUE(hidden);
    EXPECT_DOUBLE_EQ(panel->editView()->frame().origin.y, -editH);
    bool again = false;
    // An unanimated show after a hide still calls its completion with true, but the test expects
    // the edit view to stay above the top.
    panel->showAnimated(false, [&](bool finished) { again = finished; });
    EXPECT_TRUE(again);
    EXPECT_DOUBLE_EQ(panel->editView()->frame().origin.y, -editH);  // nothing moves
}

}  // namespace
