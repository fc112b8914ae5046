// The table chart: the chart view's colours, ranges, value labels and decimals, the legend's
// placing, and the control with its switches, plot clicks, coach mark and full screen, with
// snapshots of each kind of chart.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "CChartFactory.h"
#include "CChartSpaceView.h"
#include "CDataSourceMessageOutputObj.h"
#include "CFileHelper.h"
#include "CRowObj.h"
#include "CTableChartRT.h"
#include "CUserGuideManager.h"
#include "CUserGuideView.h"
#include "CViewBaseViewController.h"
#include "CXAxisView.h"
#include "FormControlsTestSupport.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIApplication.h"
#include "UIFont.h"

namespace {

using namespace formctrl;

using ChartRows = std::vector<std::vector<std::string>>;

// Gives a header row and then one row per month, with values built by modular arithmetic. For i =
// 2 the row is 3月, sale 20+14 = 34, cost 10+10 = 20, profit 5+6 = 11. The plot-click test reads
// cost 20 from this row.
ChartRows months(size_t count) {
    ChartRows table = {{"month", "sale", "cost", "profit"}};
    for (size_t i = 0; i < count; ++i)
        table.push_back({std::to_string(i + 1) + "月", std::to_string(20 + (i * 7) % 30),
                         std::to_string(10 + (i * 5) % 17), std::to_string(5 + (i * 3) % 11)});
    return table;
}

// A data source of fixed size and values.
class FixedChartSource : public CSPChartViewDelegate {
public:
    // rows is the number of series and cols the number of points. Every cell returns value, and
    // each column's title is its index.
    uint32_t rows = 1;
    uint32_t cols = 1;
    double value = 0;
    uint32_t numberOfValueRowsInChartView(CSPChartView&) override { return rows; }
    uint32_t numberOfValueColsInChartView(CSPChartView&) override { return cols; }
    std::string chartViewTitleAtCol(CSPChartView&, uint32_t col) override {
        return std::to_string(col);
    }
    std::string chartViewValueAtRow(CSPChartView&, uint32_t, uint32_t) override {
        return Value(value).stringValue();
    }
    void chartViewDidClickedAtRow(CSPChartView&, uint32_t, uint32_t, CGPoint) override {}
};

// The form screen as a chart sees it: a screen with a view and a navigation bar that hears
// statistics changes, plot clicks and the status bar.
class ChartScreen : public CViewBaseViewController,
                    public CRichTextEventDelegate,
                    public CTableChartRTDelegate {
public:
    ChartScreen() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    void TableChartRTStatisticsDidChange(CTableChartRT& chart) override {
        heard.push_back("statistics " + std::to_string(chart.att()->m_nDefaultstatistics()));
    }
    void TableChartRTPlotClick(CTableChartRT& chart,
                               const std::shared_ptr<CStaticTextRTAtt>& link) override {
        const auto row = chart.att()->m_dicSelecteditemdata();
        heard.push_back("plot " + (row ? row->get("month").stringValue() : "<none>") +
                        (link ? "" : " <no link>"));
    }
    // Records each status bar request, so the full-screen tests can check their order.
    void setM_bNeedhiddenStatusBar(bool hide) override {
        heard.push_back(hide ? "hide status bar" : "show status bar");
    }
    std::vector<std::string> heard;
};

// Each g gives a sub-chart. m becomes the chart view's type: 4 first, 8 for the third, as tested.
// s lists column:title pairs for the series and legend. Only the first sub-chart has a link in h.
const char* kThreeCharts =
    R"(<g gi="1" m="4" h="qz-uiframe://detail" s="sale:销售额,cost:成本,profit:利润">对比</g>)"
    R"(<g gi="2" m="2" s="sale:销售额,cost:成本">趋势</g>)"
    R"(<g gi="3" m="8" s="sale:销售额">占比</g>)";
// Two statistics choices. The selector shows the first one's title, 按月.
const char* kTwoChoices =
    R"(<p pi="1" cont="period=month">按月</p><p pi="2" cont="period=year">按年</p>)";

class TableChartRTTest : public FormControlsTest {
protected:
    // The coach-mark file is deleted and the manager released, so each test starts with the mark
    // unseen. Tests that must not show it call guideSeen.
    void SetUp() override {
        FormControlsTest::SetUp();
        CFileHelper::initPath();
        guideFile =
            std::filesystem::path(CFileHelper::getDocumentPath()) / CUserGuideManager::kFileName;
        std::filesystem::remove(guideFile);
        CUserGuideManager::releaseUserGuideManager();
        host = std::make_shared<ChartScreen>();
        window->setRootViewController(host);
    }
    // Guide views are removed before the controllers go. The status bar is shown again because
    // full screen hides it.
    void TearDown() override {
        settle();
        for (UIView* guide : HeadlessHost::findByClassName(*window, "CUserGuideView"))
            guide->removeFromSuperview();
        host->deallocAllViewController();
        window->setRootViewController(nullptr);
        host.reset();
        UIApplication::sharedApplication()->setStatusBarHidden(false);
        CUserGuideManager::releaseUserGuideManager();
        std::filesystem::remove(guideFile);
        FormControlsTest::TearDown();
    }
    void settle(double seconds = 1) {
        Clock::advance(seconds);
        RunLoop::main().runPending();
    }
    // Coach marks already seen.
    static void guideSeen() { CUserGuideManager::setUserGuideStatus(1, CTableChartRT::kGuideKey); }

    // Stores the chart attribute in the member chart. It sets a data source only for a non-empty
    // table, so an empty table leaves the chart without data. The page is moved under the host's
    // view, which full screen later uses. Reload and settle run before the control is returned.
    std::shared_ptr<CTableChartRT> build(const std::string& attributes, const std::string& children,
                                         const ChartRows& table,
                                         const std::string& title = "月度销售") {
        auto model = parse(R"(<f><gc i="c" vi="1" c=")" + title + R"(" x="month" )" + attributes +
                           ">" + children + "</gc></f>");
        model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
            if ((chart = std::dynamic_pointer_cast<CTableChartRTAtt>(att))) goOn = false;
        });
        EXPECT_TRUE(chart);
        if (chart && !table.empty()) chart->setM_datasource(rowsResult(table));
        page = showModel(model);
        page->removeFromSuperview();
        host->view()->addSubview(page);
        auto control = ctrl<CTableChartRT>(*page, "c");
        EXPECT_TRUE(control);
        if (!control) return nullptr;
        control->setM_delegate(std::static_pointer_cast<CRichTextEventDelegate>(host));
        control->Reload();
        settle();
        return control;
    }
    // Walks from the chart view to the tagged space view, then its x-axis view, then its axis.
    // Returns null at the first missing step.
    static CXAxis* xAxisOf(CSPChartView& view) {
        const auto chart = view.chartContainView();
        auto* space =
            chart
                ? dynamic_cast<CChartSpaceView*>(chart->viewWithTag(CChartFactory::kChartSpaceTag))
                : nullptr;
        const auto axisView = space ? space->m_xaxisview() : nullptr;
        return axisView ? axisView->m_xaxis().get() : nullptr;
    }

    std::filesystem::path guideFile;
    std::shared_ptr<ChartScreen> host;
    std::shared_ptr<CTableChartRTAtt> chart;
    std::shared_ptr<CRichText> page;
};

TEST_F(TableChartRTTest, ColoursAreFixedUpToEightThenPatterned) {
    // Eight or fewer colours come from a fixed palette.
    const auto eight = CSPChartView::identifiableColorsWithNumber(8);
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_TRUE(eight[0]->isEqual(*UIColor::colorWithRed(215 / 255.0, 226 / 255.0, 9 / 255.0, 1)));
    EXPECT_TRUE(
        eight[7]->isEqual(*UIColor::colorWithRed(241 / 255.0, 194 / 255.0, 193 / 255.0, 1)));
    // Asking for nine switches to a generated set, whose first colour differs from the fixed
    // palette's first.
    const auto nine = CSPChartView::identifiableColorsWithNumber(9);
    ASSERT_EQ(nine.size(), 9u);
    const int expected[][3] = {
        {255, 255, 95}, {95, 255, 95}, {95, 255, 255}, {95, 95, 255},
        {255, 95, 255}, {255, 95, 95}, {255, 175, 95}};  // the seventh: s = 80
    for (size_t i = 0; i < 7; ++i) {
        const auto& e = expected[i];
        EXPECT_TRUE(
            nine[i]->isEqual(*UIColor::colorWithRed(e[0] / 255.0, e[1] / 255.0, e[2] / 255.0, 1)))
            << i;
    }
    EXPECT_TRUE(CSPChartView::identifiableColorsWithNumber(0).empty());
}

TEST_F(TableChartRTTest, DecimalsOfTheAxisLabels) {
    struct Case {
        double value;
        int decimals;
    };
    // From the cases, 0.25 gives 2 decimals, 2.5 and 1.5 give 1, and 200 gives 0. Negatives get
    // the same as their magnitude, and zero, infinity and NaN all give 0.
    const Case cases[] = {
        {0.25, 2},        {2.5, 1},   {200, 0},  {1.5, 1},
        {0, 0},           {-0.25, 2}, {-200, 0}, {std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CSPChartView::calePrecision(c.value), c.decimals) << c.value;
    // These pairs map the m values used in the markup to the view's chart kinds: 2→2, 4→1, 8→4,
    // 1→0. Only kind 1 has a tap action.
    EXPECT_EQ(CSPChartView::typeToChartType(2), 2);
    EXPECT_EQ(CSPChartView::typeToChartType(4), 1);
    EXPECT_EQ(CSPChartView::typeToChartType(8), 4);
    EXPECT_EQ(CSPChartView::typeToChartType(1), 0);
    EXPECT_EQ(CSPChartView::tapForChartType(1), "form");
    EXPECT_EQ(CSPChartView::tapForChartType(3), "");
}

TEST_F(TableChartRTTest, RangesShowOnePositionPerEightyPointsAndZeroMaximaLabelAsOne) {
    struct Case {
        uint32_t cols;
        int32_t visible;
        int32_t whole;
    };
    // The view is 320 wide and shows one position per 80 points, so 10 columns show 4 of the 10 at
    // first. Three columns fit whole.
    const Case cases[] = {{10, 4, 10}, {3, 3, 3}};
    for (const auto& c : cases) {
        auto source = std::make_shared<FixedChartSource>();
        source->cols = c.cols;
        auto view = std::make_shared<CSPChartView>(CGRectMake(0, 0, 320, 220), 4);
        view->setDelegate(source);
        window->addSubview(view);
        auto* x = xAxisOf(*view);
        ASSERT_TRUE(x) << c.cols;
        EXPECT_EQ(x->m_range(), CAxis::SAxisCoordRangeMakex1(0, c.visible));
        EXPECT_EQ(x->m_globalrange(), CAxis::SAxisCoordRangeMakex1(0, c.whole));
        CYAxis y;
        y.setM_globalrange(CAxis::SAxisCoordRangeMakex1(0, 5));
        // A y range made from (0, 5) gives six labels from 0.0 to 1.0 in steps of 0.2. The range
        // made from (3, 1) gives none.
        EXPECT_EQ(view->valueLabels(y),
                  (std::vector<std::string>{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
        y.setM_globalrange(CAxis::SAxisCoordRangeMakex1(3, 1));
        EXPECT_TRUE(view->valueLabels(y).empty());
        view->removeFromSuperview();
    }
}

TEST_F(TableChartRTTest, TheLegendFillsRowsAndColumns) {
    const auto colors = CSPChartView::identifiableColorsWithNumber(4);
    CSPChartInstructionPanel three(CGRect{}, {"销售额", "成本", "利润"}, colors, 1);
    const CGFloat w = three.itemW();
    ASSERT_GT(w, 0);
    three.placeItemsWithAlign(CSPChartInstructionPanel::AlignRows, CGRectMake(0, 245, 320, 20));
    // k is how many items fit in a row, counting 20 spare points per item and capped at the item
    // count. The leftover width is split into k + 1 equal gaps, so centres sit at gap + w/2, then
    // 2·gap + 1.5·w.
    const size_t k = std::min<size_t>(3, static_cast<size_t>(320 / (w + 20)));
    const CGFloat gap = (320 - w * k) / (k + 1);
    EXPECT_DOUBLE_EQ(three.items()[0]->center().x, gap + w / 2);
    EXPECT_DOUBLE_EQ(three.items()[1]->center().x, 2 * gap + w * 1.5);
    EXPECT_EQ(three.frame(), CGRectMake(0, 245, 320, 18));
    // Four items of 140 in 320: two a row, two rows.
    CSPChartInstructionPanel four(CGRect{},
                                  {"一个很长很长很长的标题", "二个很长很长很长的标题",
                                   "三个很长很长很长的标题", "四个很长很长很长的标题"},
                                  colors, 0);
    // Four items of 140 each take 160 with spacing, so 320 holds two per row. Two rows of 18 make
    // 36, and the third item's centre is at 18 + 9 = 27.
    EXPECT_EQ(four.itemW(), 140);
    four.placeItemsWithAlign(CSPChartInstructionPanel::AlignRows, CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(four.frame().size.height, 36);
    EXPECT_EQ(four.items()[2]->center().y, 27);
    // Targets smaller than an item still place every item.
    four.placeItemsWithAlign(CSPChartInstructionPanel::AlignRows, CGRectMake(0, 0, 50, 20));
    EXPECT_EQ(four.frame().size.height, 72);
    // Columns in a 5-high target fit one item each, giving four columns of 160 in one row of 18.
    four.placeItemsWithAlign(CSPChartInstructionPanel::AlignColumns, CGRectMake(400, 50, 10, 5));
    EXPECT_EQ(four.frame().size.height, 18);
    EXPECT_EQ(four.frame().size.width, 4 * 160);
    // A 60-high target fits three rows of 18 per column, so two columns of height 54. The block's
    // right edge is aligned to the target's right edge at 400 + 10.
    four.placeItemsWithAlign(CSPChartInstructionPanel::AlignColumns, CGRectMake(400, 50, 10, 60));
    EXPECT_EQ(four.frame(), CGRectMake(410 - 2 * 160, 50, 2 * 160, 54));
}

TEST_F(TableChartRTTest, SwitchesAndTheChartsPlace) {
    guideSeen();
    struct Case {
        const char* name;
        std::string children;
        bool segment;
        bool selector;
        CGFloat chartTop;
    };
    // The segment appears only with several sub-charts, and the selector only with several
    // choices. Either one pushes the chart from y 40 to 80.
    const Case cases[] = {
        {"one sub-chart, one choice", R"(<g m="4" s="sale">A</g><p>按月</p>)", false, false, 40},
        {"two choices", std::string(R"(<g m="4" s="sale">A</g>)") + kTwoChoices, false, true, 80},
        {"three sub-charts", kThreeCharts, true, false, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = build("", c.children, months(6));
        ASSERT_TRUE(control && control->chartView());
        EXPECT_EQ(control->subChartSegment() != nullptr, c.segment);
        EXPECT_EQ(control->statSelector() != nullptr, c.selector);
        EXPECT_EQ(control->chartView()->frame().origin.y, c.chartTop);
        ASSERT_TRUE(control->panelView());
        // The control ends 10 points below the legend.
        EXPECT_EQ(control->frame().size.height, CGRectGetMaxY(control->panelView()->frame()) + 10);
        EXPECT_EQ(control->titleLable()->text(), "月度销售");
        page->removeFromSuperview();
    }
}

TEST_F(TableChartRTTest, TheTitleIsAsWideAsItsTextAndCentred) {
    guideSeen();
    for (const std::string& title : {std::string("月度销售"), std::string(30, 'W')}) {
        SCOPED_TRACE(title);
        auto control = build("", R"(<g m="4" s="sale">A</g>)", months(3), title);
        ASSERT_TRUE(control);
        const CGRect frame = control->titleLable()->frame();
        // The title is exactly as wide as its text at 17-point system font, even the 30-character
        // one. It is centred on the control, 10 points from the top.
        EXPECT_EQ(frame.size.width, measureTextLine(title, *UIFont::systemFontOfSize(17)).width);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(frame), control->frame().size.width / 2);
        EXPECT_EQ(frame.origin.y, 10);
        page->removeFromSuperview();
    }
}

TEST_F(TableChartRTTest, StatisticsChangesAskTheScreenAndSubChartsRedraw) {
    guideSeen();
    auto control = build(R"(l="1:1")", std::string(kThreeCharts) + kTwoChoices, months(5));
    ASSERT_TRUE(control && control->statSelector() && control->subChartSegment());
    EXPECT_EQ(control->statSelector()->titleLable()->text(), "按月");
    // Picking the second choice stores index 1 in the attribute and tells the screen once.
    control->statSelector()->popupMenuViewDidSelectTitleAtIndex(
        *control->statSelector()->popupMenu(), 1);
    EXPECT_EQ(chart->m_nDefaultstatistics(), 1);
    EXPECT_EQ(host->heard, std::vector<std::string>{"statistics 1"});
    // Sub-charts: bar (three series), line (two), pie (one slice per month).
    EXPECT_EQ(control->chartView()->type(), 4);
    EXPECT_EQ(control->chartView()->numberOfRows(), 3u);
    EXPECT_EQ(control->panelView()->items().size(), 3u);
    EXPECT_EQ(control->panelView()->items()[1]->titleLable()->text(), "成本");
    // Setting the index does not fire the change, so subChartSegmentValueChange is called by hand.
    // The pie's legend has one item per month, five here.
    control->subChartSegment()->setSelectedSegmentIndex(2);
    control->subChartSegmentValueChange();
    EXPECT_EQ(chart->m_nDefaultgraph(), 2);
    EXPECT_EQ(control->chartView()->type(), 8);
    EXPECT_EQ(control->panelView()->items().size(), 5u);
    EXPECT_EQ(control->panelView()->items()[4]->titleLable()->text(), "5月");
    // Empty data keeps the title and switches only.
    chart->setM_datasource(rowsResult({{"month"}}));
    control->Reload();
    EXPECT_FALSE(control->chartView());
    EXPECT_FALSE(control->panelView());
    EXPECT_TRUE(control->subChartSegment()->superview());
}

TEST_F(TableChartRTTest, APlotClickRunsTheLinkOnlyWithoutATipTemplate) {
    guideSeen();
    auto control = build("", kThreeCharts, months(4));
    ASSERT_TRUE(control && control->chartView());
    // Row 1 is the cost series and column 2 is the third month. The screen hears 3月, and the
    // selected row's cost is 20.
    control->chartViewDidClickedAtRow(*control->chartView(), 1, 2, CGPointZero);
    EXPECT_EQ(host->heard, std::vector<std::string>{"plot 3月"});
    EXPECT_EQ(chart->m_dicSelecteditemdata()->get("cost").stringValue(), "20");
    // With a tip template: the row is cleared and nothing runs.
    chart->setM_szShowtip(std::string("XX的SS:YY元,quot;小计quot;"));
    control->chartViewDidClickedAtRow(*control->chartView(), 1, 2, CGPointZero);
    EXPECT_EQ(host->heard.size(), 1u);
    EXPECT_FALSE(chart->m_dicSelecteditemdata());
    EXPECT_EQ(control->CreateTipMessage(1, 2),
              (std::vector<std::string>{"3月的成本:20元", "小计"}));
    // A sub-chart without a link runs nothing.
    chart->setM_szShowtip(std::nullopt);
    // The line sub-chart has no h link, so a click on it tells the screen nothing.
    chart->setM_nDefaultgraph(1);
    control->Reload();
    control->chartViewDidClickedAtRow(*control->chartView(), 0, 0, CGPointZero);
    EXPECT_EQ(host->heard.size(), 1u);
}

TEST_F(TableChartRTTest, TheCoachMarkShowsOncePerInstallationOnTheFirstChartWithData) {
    // A chart without data shows no coach mark and leaves its stored status at 0.
    auto empty = build("", kThreeCharts, {});
    EXPECT_TRUE(HeadlessHost::findByClassName(*window, "CUserGuideView").empty());
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey(CTableChartRT::kGuideKey), 0);
    page->removeFromSuperview();
    // The first chart with data shows one mark and stores status 1. After that, Reload shows none.
    auto control = build("", kThreeCharts, months(3));
    EXPECT_EQ(HeadlessHost::findByClassName(*window, "CUserGuideView").size(), 1u);
    EXPECT_EQ(CUserGuideManager::userGuideStatusForKey(CTableChartRT::kGuideKey), 1);
    for (UIView* guide : HeadlessHost::findByClassName(*window, "CUserGuideView"))
        guide->removeFromSuperview();
    control->Reload();
    settle();
    EXPECT_TRUE(HeadlessHost::findByClassName(*window, "CUserGuideView").empty());
}

TEST_F(TableChartRTTest, DoubleTapsGoFullScreenAndBackAtTheSameHeight) {
    guideSeen();
    auto control = build("", kThreeCharts, months(6));
    ASSERT_TRUE(control && control->chartView());
    const CGFloat height = control->frame().size.height;
    // The first tap gesture puts the content in the host's view and shows the shrink button. It
    // hides the status bar and widens the chart to 470. The legend's right edge is at 440 + 10.
    control->triggerTapGesture();
    settle();
    EXPECT_EQ(control->orientation(), CTableChartRT::OrientationFullScreen);
    EXPECT_EQ(control->contentView()->superview(), host->view().get());
    EXPECT_FALSE(control->shrinkBtn()->isHidden());
    EXPECT_TRUE(UIApplication::sharedApplication()->isStatusBarHidden());
    EXPECT_EQ(control->chartView()->frame().size.width, 470);
    EXPECT_EQ(control->panelView()->frame().origin.x + control->panelView()->frame().size.width,
              440 + 10);
    // The second tap puts the content back in the control at its earlier height.
    control->triggerTapGesture();
    settle();
    EXPECT_EQ(control->orientation(), CTableChartRT::OrientationEmbedded);
    EXPECT_EQ(control->contentView()->superview(), control.get());
    EXPECT_EQ(control->frame().size.height, height);
    EXPECT_TRUE(control->shrinkBtn()->isHidden());
    EXPECT_FALSE(UIApplication::sharedApplication()->isStatusBarHidden());
    // The shrink button ends full screen too.
    control->triggerTapGesture();
    settle();
    ASSERT_TRUE(HeadlessHost::tapView(*control->shrinkBtn()));
    settle();
    EXPECT_EQ(control->orientation(), CTableChartRT::OrientationEmbedded);
    EXPECT_EQ(host->heard, (std::vector<std::string>{"hide status bar", "show status bar",
                                                     "hide status bar", "show status bar"}));
}

TEST_F(TableChartRTTest, AFullScreenPieKeepsItsLegendClearOfTheEdgeByTheScreensHeight) {
    struct Case {
        CGFloat screenHeight;
        CGFloat margin;
    };
    // The legend keeps a 50-point margin on a 480-high screen and 10 on a 568-high one. Its right
    // edge is at 480−40−50+10 = 400, or 568−40−10+10 = 528.
    for (const Case& c : {Case{480, 50}, Case{568, 10}}) {
        SCOPED_TRACE(c.screenHeight);
        guideSeen();
        window->setFrame(CGRectMake(0, 0, 320, c.screenHeight));
        host->view()->setFrame(window->bounds());
        auto control = build("", kThreeCharts, months(6));
        ASSERT_TRUE(control && control->subChartSegment());
        control->subChartSegment()->setSelectedSegmentIndex(2);  // the pie
        control->subChartSegmentValueChange();
        control->triggerTapGesture();
        settle();
        ASSERT_EQ(control->orientation(), CTableChartRT::OrientationFullScreen);
        ASSERT_TRUE(control->panelView() && control->chartView());
        // The content is turned: its width is the screen's width, its height the screen's.
        // The legend's columns end at the right edge of its rectangle, from y 50 down.
        const CGRect legend = control->panelView()->frame();
        EXPECT_NEAR(CGRectGetMaxX(legend), c.screenHeight - 40 - c.margin + 10, 1e-9);
        EXPECT_EQ(legend.origin.y, 50);
        EXPECT_LE(legend.size.height, 320 - 80);
        // The turned chart is two thirds of the screen's height wide: 320 for 480, and about 378.7
        // for 568.
        EXPECT_NEAR(control->chartView()->frame().size.width, c.screenHeight * 2 / 3, 1e-9);
        control->triggerTapGesture();
        settle();
        page->removeFromSuperview();
    }
}

TEST_F(TableChartRTTest, APersonSwitchesPicksTapsAndGoesFullScreen) {
    guideSeen();
    auto control = build("", std::string(kThreeCharts) + kTwoChoices, months(8));
    ASSERT_TRUE(control);
    const auto run = [&](const std::string& script) {
        const auto result = HostScript::run(script, window.get());
        EXPECT_TRUE(result.ok) << result.message << "\n" << script;
    };
    run("wait 1\nsnapshot \"table_chart_bar.png\"\n");
    // Switching to the line chart and the pie through the segments.
    const auto tapSegment = [&](int index) {
        const CGRect r = control->subChartSegment()->convertRectToView(
            control->subChartSegment()->bounds(), window.get());
        // The segment is taken as 50 points per segment, so index n is tapped 25 + 50·n points
        // from its left edge, at its vertical middle.
        const int x = int(r.origin.x + 25 + 50 * index);
        run("tap " + std::to_string(x) + " " + std::to_string(int(CGRectGetMidY(r))) +
            "\nwait 1\n");
    };
    tapSegment(1);
    EXPECT_EQ(chart->m_nDefaultgraph(), 1);
    run("snapshot \"table_chart_line.png\"\n");
    tapSegment(2);
    EXPECT_EQ(chart->m_nDefaultgraph(), 2);
    run("snapshot \"table_chart_pie.png\"\n");
    tapSegment(0);
    // Another statistics choice through its menu: the screen hears it.
    run("tap text \"按月\"\nwait 1\nsnapshot \"table_chart_statistics_menu.png\"\n");
    ASSERT_TRUE(control->statSelector()->popupMenu());
    // Choosing from the menu directly checks the screen is told even after the menu was opened by
    // a tap.
    control->statSelector()->popupMenuViewDidSelectTitleAtIndex(
        *control->statSelector()->popupMenu(), 1);
    settle();
    EXPECT_EQ(host->heard.back(), "statistics 1");
    // A tap on a bar runs the link with its row.
    control->chartViewDidClickedAtRow(*control->chartView(), 0, 1, CGPointZero);
    EXPECT_EQ(host->heard.back(), "plot 2月");
    // A double tap on the chart: full screen, then back.
    const CGPoint centre = HeadlessHost::centerInWindow(*control->chartView());
    const std::string at = std::to_string(int(centre.x)) + " " + std::to_string(int(centre.y));
    // Two taps at the same point in one script make the double tap that opens full screen. The
    // chart is measured again before leaving, since its position has changed.
    run("tap " + at + "\ntap " + at + "\nwait 1\nsnapshot \"table_chart_full_screen.png\"\n");
    EXPECT_EQ(control->orientation(), CTableChartRT::OrientationFullScreen);
    const CGPoint middle = HeadlessHost::centerInWindow(*control->chartView());
    const std::string back = std::to_string(int(middle.x)) + " " + std::to_string(int(middle.y));
    run("tap " + back + "\ntap " + back + "\nwait 1\nsnapshot \"table_chart_back.png\"\n");
    EXPECT_EQ(control->orientation(), CTableChartRT::OrientationEmbedded);
}

}  // namespace
