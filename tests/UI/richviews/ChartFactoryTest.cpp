// The chart factory: the scroll views and axis views of each layout, the calling order, the
// kinds without axes or without a plot area, bad input, the grid lines and zero tick of the
// plot area, and the value helpers.

#include <gtest/gtest.h>

#include <cmath>

#include "CBarChartSpaceView.h"
#include "CChartFactory.h"
#include "CChartSpaceView.h"
#include "ChartTestSupport.h"
#include "HeadlessUiState.h"
#include "KindOf.h"

namespace {

// Holds the visible range (r) and the global range (g) of each axis. A global x range wider than
// the visible one, such as 0–4 inside 0–8, is what makes the scrolling layouts.
struct Ranges {
    SAxisCoordRange xr, xg, yr, yg;
};

class ChartFactoryTest : public ::testing::Test {
protected:
    // The data source answers with 5 x titles and 6 y titles, one for each tick of the usual
    // ranges 0–4 and 0–5. The tick tests depend on those counts.
    void SetUp() override {
        resetHeadlessUi();
        source->xTitles = countingTitles(5);
        source->yTitles = countingTitles(6);
    }
    void TearDown() override { settleAndResetHeadlessUi(); }

    // Builds a chart through the factory. The edge block logs "edge" and checks that both insets
    // default to 10 all round. The axis block logs "axis", applies the ranges, tags the axes "x"
    // and "y" (the tags appear in the title log entries), then runs the optional extra setup of
    // each test.
    std::shared_ptr<CChartContainView> build(int32_t kind, const Ranges& r,
                                             const std::function<void(CXAxis&, CYAxis&)>& more = {},
                                             CGRect frame = CGRectMake(0, 0, 320, 240)) {
        return CChartFactory::chartContentViewWithType(
            kind, frame,
            [this](UIEdgeInsets* outer, UIEdgeInsets* inner) {
                source->log.push_back("edge");
                EXPECT_EQ(*outer, UIEdgeInsetsMake(10, 10, 10, 10));
                EXPECT_EQ(*inner, UIEdgeInsetsMake(10, 10, 10, 10));
            },
            [this, r, more](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
                source->log.push_back("axis");
                x->setM_range(r.xr);
                x->setM_globalrange(r.xg);
                y->setM_range(r.yr);
                y->setM_globalrange(r.yg);
                x->setM_szTag("x");
                y->setM_szTag("y");
                if (more) more(*x, *y);
            },
            source);
    }

    // Each helper looks a view up by its factory tag and returns null when the tag is missing or
    // the view has another type.
    static UIScrollView* outerOf(CChartContainView& chart) {
        return dynamic_cast<UIScrollView*>(chart.viewWithTag(CChartFactory::kOuterScrollTag));
    }
    static UIScrollView* innerOf(CChartContainView& chart) {
        return dynamic_cast<UIScrollView*>(chart.viewWithTag(CChartFactory::kInnerScrollTag));
    }
    static CChartSpaceView* spaceOf(CChartContainView& chart) {
        return dynamic_cast<CChartSpaceView*>(chart.viewWithTag(CChartFactory::kChartSpaceTag));
    }
    // Searches depth first, checking the root before its subviews, and returns the first view of
    // the requested type.
    template <class View>
    static View* find(UIView& root) {
        if (auto* view = dynamic_cast<View*>(&root)) return view;
        for (const auto& sub : root.subviews())
            if (auto* view = find<View>(*sub)) return view;
        return nullptr;
    }

    std::shared_ptr<RecordingChartSource> source = std::make_shared<RecordingChartSource>();
};

}  // namespace

// The outer scroll view is inset by the outer insets to 300×220 (320 − 20, 240 − 20). The inner
// one sits inside it, inset again by the inner insets to 280×200 at (10, 10).
TEST_F(ChartFactoryTest, TheContainerHoldsTwoNestedScrollViewsInsetByTheInsets) {
    auto chart = build(1, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    EXPECT_EQ(chart->frame(), CGRectMake(0, 0, 320, 240));
    auto* outer = outerOf(*chart);
    ASSERT_EQ(outer, chart->m_chartspace().get());
    EXPECT_EQ(outer->frame(), CGRectMake(10, 10, 300, 220));
    EXPECT_FALSE(outer->clipsToBounds());
    EXPECT_FALSE(outer->bounces());
    EXPECT_FALSE(outer->showsHorizontalScrollIndicator());
    auto* inner = innerOf(*chart);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->superview(), outer);
    EXPECT_EQ(inner->frame(), CGRectMake(10, 10, 280, 200));
    EXPECT_FALSE(inner->bounces());
    EXPECT_FALSE(inner->showsVerticalScrollIndicator());
    // The plot area lies lowest, below the y and then the x axis view.
    ASSERT_EQ(inner->subviews().size(), 3u);
    EXPECT_TRUE(isMemberOf<CBarChartSpaceView>(inner->subviews()[0].get()));
    EXPECT_TRUE(isMemberOf<CYAxisView>(inner->subviews()[1].get()));
    EXPECT_TRUE(isMemberOf<CXAxisView>(inner->subviews()[2].get()));
}

// The insets written by the block are used. Outer (top 0, left 5, bottom 20, right 5) gives (5, 0,
// 310, 220), and zero inner insets let the inner view fill the outer view.
TEST_F(ChartFactoryTest, TheEdgeBlockChangesTheInsets) {
    auto chart = CChartFactory::chartContentViewWithType(
        7, CGRectMake(0, 0, 320, 240),
        [](UIEdgeInsets* outer, UIEdgeInsets* inner) {
            *outer = UIEdgeInsetsMake(0, 5, 20, 5);
            *inner = UIEdgeInsetsZero;
        },
        nullptr, nullptr);
    EXPECT_EQ(outerOf(*chart)->frame(), CGRectMake(5, 0, 310, 220));
    EXPECT_EQ(innerOf(*chart)->frame(), CGRectMake(0, 0, 310, 220));
}

// Layout 1, worked: the inner view is 280×200. The x axis view takes 30 of the height, leaving a
// 170 plot, and the y axis view takes 30 of the width, leaving 250. The spacings are then 250 / 4
// = 62.5 per x tick and 170 / 5 = 34 per y tick. Fixing the last tick at the edge divides 250 by 3
// instead. In layout 3 the global range 0–8 doubles the plot to 500. The inner view grows to 530
// and the outer content to 10 + 530 + 10 = 550. When the y axis stays, it moves into the outer
// view, and the inner view from x 40 scrolls a 500-wide content (437.5 = 62.5 × 7 with the fixed
// end). With y values of both signs, 200 / 5 = 40 per tick, and the x axis view sits at 3 × 40 =
// 120.
TEST_F(ChartFactoryTest, EachLayoutPlacesTheAxisViewsThePlotAndTheScrollViews) {
    struct Case {
        const char* name;
        Ranges ranges;
        bool floating;
        bool fixEnd;
        float sx, sy;
        CGRect yview;
        bool yInOuter;
        CGRect xview;
        CGRect plot;
        CGRect inner;
        CGFloat innerContentWidth;
        CGFloat outerContentWidth;
        int32_t xdirection;
    };
    const Case cases[] = {
        {"1: positive, all columns fit",
         {{0, 4}, {0, 4}, {0, 5}, {0, 5}},
         false,
         false,
         62.5f,
         34,
         {1, 0, 30, 170},
         false,
         {30, 169, 250, 30},
         {30, 0, 250, 170},
         {10, 10, 280, 200},
         0,
         0,
         1},
        {"1: last tick on the right edge",
         {{0, 4}, {0, 4}, {0, 5}, {0, 5}},
         false,
         true,
         250.0f / 3,
         34,
         {1, 0, 30, 170},
         false,
         {30, 169, 250, 30},
         {30, 0, 250, 170},
         {10, 10, 280, 200},
         0,
         0,
         1},
        {"2: negative values",
         {{0, 4}, {0, 4}, {-5, 0}, {-5, 0}},
         false,
         false,
         62.5f,
         34,
         {1, 30, 30, 170},
         false,
         {30, 1, 250, 30},
         {30, 30, 250, 170},
         {10, 10, 280, 200},
         0,
         0,
         2},
        {"3: scrolling with the y axis",
         {{0, 4}, {0, 8}, {0, 5}, {0, 5}},
         false,
         false,
         62.5f,
         34,
         {1, 0, 30, 170},
         false,
         {30, 169, 500, 30},
         {30, 0, 500, 170},
         {10, 10, 530, 200},
         0,
         550,
         1},
        {"3: the y axis stays",
         {{0, 4}, {0, 8}, {0, 5}, {0, 5}},
         true,
         false,
         62.5f,
         34,
         {11, 10, 30, 170},
         true,
         {0, 169, 500, 30},
         {0, 0, 500, 170},
         {40, 10, 250, 200},
         500,
         0,
         1},
        {"3: the y axis stays, last tick on the edge",
         {{0, 4}, {0, 8}, {0, 5}, {0, 5}},
         true,
         true,
         62.5f,
         34,
         {11, 10, 30, 170},
         true,
         {0, 169, 437.5, 30},
         {0, 0, 437.5, 170},
         {40, 10, 250, 200},
         437.5,
         0,
         1},
        {"4: values of both signs",
         {{0, 4}, {0, 4}, {-2, 3}, {-2, 3}},
         false,
         false,
         62.5f,
         40,
         {1, 0, 30, 200},
         false,
         {30, 120, 250, 30},
         {30, 0, 250, 200},
         {10, 10, 280, 200},
         0,
         0,
         1},
        {"5: columns on both sides",
         {{-2, 2}, {-2, 2}, {0, 5}, {0, 5}},
         false,
         false,
         70,
         34,
         {111, 0, 30, 170},
         false,
         {0, 169, 280, 30},
         {0, 0, 280, 169},
         {10, 10, 280, 200},
         0,
         0,
         1},
        {"6: both axes on both sides",
         {{-2, 2}, {-2, 2}, {-2, 3}, {-2, 3}},
         false,
         false,
         70,
         40,
         {111, 0, 30, 200},
         false,
         {0, 120, 280, 30},
         {0, 0, 280, 200},
         {10, 10, 280, 200},
         0,
         0,
         1},
    };
    for (const auto& c : cases) {
        auto chart = build(1, c.ranges, [&c](CXAxis& x, CYAxis&) {
            x.setM_bFloat(c.floating);
            x.setM_bFixendseq(c.fixEnd);
        });
        auto* xview = find<CXAxisView>(*chart);
        auto* yview = find<CYAxisView>(*chart);
        auto* space = spaceOf(*chart);
        auto* inner = innerOf(*chart);
        auto* outer = outerOf(*chart);
        ASSERT_TRUE(xview && yview && space) << c.name;
        // Spacings such as 250 / 3 are floats, so they are compared with float tolerance.
        EXPECT_FLOAT_EQ(xview->m_xaxis()->m_nSeqperlength(), c.sx) << c.name;
        EXPECT_FLOAT_EQ(yview->m_yaxis()->m_nSeqperlength(), c.sy) << c.name;
        EXPECT_EQ(yview->frame(), c.yview) << c.name;
        EXPECT_EQ(yview->superview(), c.yInOuter ? static_cast<UIView*>(outer) : inner) << c.name;
        EXPECT_EQ(xview->superview(), inner) << c.name;
        EXPECT_EQ(xview->frame(), c.xview) << c.name;
        EXPECT_EQ(space->frame(), c.plot) << c.name;
        EXPECT_EQ(inner->frame(), c.inner) << c.name;
        EXPECT_EQ(inner->contentSize().width, c.innerContentWidth) << c.name;
        EXPECT_EQ(outer->contentSize().width, c.outerContentWidth) << c.name;
        EXPECT_EQ(xview->m_xaxis()->m_tagdirection(), c.xdirection) << c.name;
        // The plot area computed both axes' ticks.
        EXPECT_FALSE(xview->m_arCoordpoint().empty()) << c.name;
        EXPECT_FALSE(yview->m_arCoordpoint().empty()) << c.name;
        EXPECT_EQ(space->m_xaxisview().get(), xview) << c.name;
        EXPECT_EQ(space->m_yaxisview().get(), yview) << c.name;
    }
}

// Only the scrolling layout 3 clips: the outer view clips when the whole chart scrolls, and the
// inner one clips when the y axis stays. Kind 7 is used here even though it builds no plot area.
TEST_F(ChartFactoryTest, ClippingOfTheScrollViewsByLayout) {
    struct Case {
        const char* name;
        Ranges ranges;
        bool floating;
        bool outerClips;
        bool innerClips;
    };
    const Case cases[] = {
        {"1", {{0, 4}, {0, 4}, {0, 5}, {0, 5}}, false, false, false},
        {"3 scrolling whole", {{0, 4}, {0, 8}, {0, 5}, {0, 5}}, false, true, false},
        {"3 y axis stays", {{0, 4}, {0, 8}, {0, 5}, {0, 5}}, true, false, true},
        {"6", {{-2, 2}, {-2, 2}, {-2, 3}, {-2, 3}}, false, false, false},
    };
    for (const auto& c : cases) {
        auto chart = build(7, c.ranges, [&c](CXAxis& x, CYAxis&) { x.setM_bFloat(c.floating); });
        EXPECT_EQ(outerOf(*chart)->clipsToBounds(), c.outerClips) << c.name;
        EXPECT_EQ(innerOf(*chart)->clipsToBounds(), c.innerClips) << c.name;
    }
}

// The titles are requested only after both blocks have run, x before y, and each request carries
// the axis tag set in the axis block.
TEST_F(ChartFactoryTest, TheCallingOrderIsEdgeAxisXTitlesYTitles) {
    auto chart = build(1, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    EXPECT_EQ(source->log, (ChartLog{"edge", "axis", "x titles x", "y titles y"}));
}

// Kind 4 builds neither axis and never calls the axis block. Its plot area fills the whole inner
// view.
TEST_F(ChartFactoryTest, APieMakesNoAxesAndNeverCallsTheAxisBlock) {
    auto chart = build(4, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    EXPECT_EQ(source->log, (ChartLog{"edge"}));
    EXPECT_FALSE(find<CXAxisView>(*chart));
    EXPECT_FALSE(find<CYAxisView>(*chart));
    auto* space = spaceOf(*chart);
    ASSERT_TRUE(space);
    EXPECT_EQ(space->frame(), CGRectMake(0, 0, 280, 200));
}

// For kinds 0, 5, 7 and −1, the axis block runs and axis views are placed as in layout 1, but no
// plot area is built, no titles are requested and no ticks are computed.
TEST_F(ChartFactoryTest, OtherKindsMakeAxisViewsOnlyWithoutTicks) {
    for (int32_t kind : {0, 5, 7, -1}) {
        source->log.clear();
        auto chart = build(kind, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
        EXPECT_EQ(source->log, (ChartLog{"edge", "axis"})) << kind;
        EXPECT_FALSE(spaceOf(*chart)) << kind;
        auto* xview = find<CXAxisView>(*chart);
        auto* yview = find<CYAxisView>(*chart);
        ASSERT_TRUE(xview && yview) << kind;
        EXPECT_TRUE(xview->m_arCoordpoint().empty());
        EXPECT_TRUE(yview->m_arCoordpoint().empty());
        EXPECT_EQ(xview->frame(), CGRectMake(30, 169, 250, 30));
    }
}

// For every range that no layout accepts, and for a y axis width that is not finite, there are no
// axis views. The plot area fills the inner view with neither an x axis view nor a zero tick, and
// no titles are requested.
TEST_F(ChartFactoryTest, RangesThatFitNoLayoutOrWouldDivideByNothingMakeNoAxisViews) {
    struct Case {
        const char* name;
        Ranges ranges;
        bool fixEnd;
        float yWidth;
    };
    const Case cases[] = {
        {"x range not from zero", {{1, 5}, {1, 5}, {0, 5}, {0, 5}}, false, 30},
        {"fresh axes", {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, false, 30},
        {"no columns", {{0, 0}, {0, 0}, {0, 5}, {0, 5}}, false, 30},
        {"one column less than none", {{0, 1}, {0, 1}, {0, 5}, {0, 5}}, true, 30},
        {"no rows", {{0, 4}, {0, 4}, {0, 0}, {0, 0}}, false, 30},
        {"nothing visible while scrolling", {{0, 0}, {0, 3}, {0, 5}, {0, 5}}, false, 30},
        {"negative columns, no rows", {{0, 0}, {0, 0}, {-5, 0}, {-5, 0}}, false, 30},
        {"visible range beyond the full one", {{0, 5}, {0, 4}, {0, 5}, {0, 5}}, false, 30},
        {"y axis width not a number", {{0, 4}, {0, 4}, {0, 5}, {0, 5}}, false, NAN},
        {"y axis width infinite", {{0, 4}, {0, 4}, {0, 5}, {0, 5}}, false, INFINITY},
    };
    for (const auto& c : cases) {
        source->log.clear();
        auto chart = build(1, c.ranges, [&c](CXAxis& x, CYAxis& y) {
            x.setM_bFixendseq(c.fixEnd);
            y.setM_nWidth(c.yWidth);
        });
        EXPECT_FALSE(find<CXAxisView>(*chart)) << c.name;
        EXPECT_FALSE(find<CYAxisView>(*chart)) << c.name;
        auto* space = spaceOf(*chart);
        ASSERT_TRUE(space) << c.name;
        EXPECT_EQ(space->frame(), CGRectMake(0, 0, 280, 200)) << c.name;
        EXPECT_FALSE(space->m_xaxisview()) << c.name;
        EXPECT_FALSE(space->ChartYAxisBasePoint()) << c.name;
        EXPECT_EQ(source->log, (ChartLog{"edge", "axis"})) << c.name;
    }
}

TEST_F(ChartFactoryTest, NoBlocksAndNoDataSourceMakeAChartWithoutTicksOrAxes) {
    // Without blocks, the default insets of 10 give the inner view (10, 10, 280, 200), and without
    // the axis block there are no axis views.
    for (int32_t kind : {1, 2, 3, 4, 7}) {
        auto bare = CChartFactory::chartContentViewWithType(kind, CGRectMake(0, 0, 320, 240),
                                                            nullptr, nullptr, nullptr);
        ASSERT_TRUE(bare);
        EXPECT_EQ(innerOf(*bare)->frame(), CGRectMake(10, 10, 280, 200));
        EXPECT_FALSE(find<CXAxisView>(*bare));
    }
    // Axes but no data source: the axis views have no titles, so no ticks.
    auto chart = CChartFactory::chartContentViewWithType(
        1, CGRectMake(0, 0, 320, 240), nullptr,
        [](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
            x->setM_range({0, 4});
            x->setM_globalrange({0, 4});
            y->setM_range({0, 5});
            y->setM_globalrange({0, 5});
        },
        nullptr);
    auto* xview = find<CXAxisView>(*chart);
    ASSERT_TRUE(xview);
    EXPECT_TRUE(xview->m_arCoordpoint().empty());
    // An object that answers no title question is no data source for the axes.
    auto stranger = std::make_shared<Object>();
    auto other = CChartFactory::chartContentViewWithType(
        1, CGRectMake(0, 0, 320, 240), nullptr,
        [](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
            x->setM_range({0, 4});
            x->setM_globalrange({0, 4});
            y->setM_range({0, 5});
            y->setM_globalrange({0, 5});
        },
        stranger);
    EXPECT_TRUE(find<CYAxisView>(*other)->m_arCoordpoint().empty());
    // A tiny frame gives negative sizes, never a crash.
    auto tiny = build(1, {{0, 4}, {0, 4}, {0, 5}, {0, 5}}, {}, CGRectMake(0, 0, 20, 20));
    EXPECT_TRUE(find<CXAxisView>(*tiny));
}

// The line chart draws x lines before y lines. In these cases a type of 2 gives a solid line and 1
// a dashed "10 10" line. Each line sits half a point past its tick, and a line on the far edge
// moves half a point inward. Worked for x 0–4 over 250: ticks 0, 62.5, 125, 187.5 and 250 become
// 63, 125.5, 188 and 249.5, with the zero tick at 0 skipped. For y, the ticks 136 down to 0 become
// 136.5 down to 0.5, and the bottom zero tick at 170 is left out. With both signs, the zero ticks
// in the middle (x 140 and y 100) are the ones skipped.
TEST_F(ChartFactoryTest, GridLinesRunThroughEveryTickButTheZeroTick) {
    struct Case {
        const char* name;
        Ranges ranges;
        int32_t xType;
        int32_t yType;
        std::vector<std::string> strokes;
    };
    const Case cases[] = {
        {"x solid, y dashed from zero",
         {{0, 4}, {0, 4}, {0, 5}, {0, 5}},
         2,
         1,
         {"M 63 0 L 63 170 |", "M 125.5 0 L 125.5 170 |", "M 188 0 L 188 170 |",
          "M 249.5 0 L 249.5 170 |", "M 0 136.5 L 250 136.5 |10 10", "M 0 102.5 L 250 102.5 |10 10",
          "M 0 68.5 L 250 68.5 |10 10", "M 0 34.5 L 250 34.5 |10 10", "M 0 0.5 L 250 0.5 |10 10"}},
        {"only the y lines",
         {{0, 4}, {0, 4}, {0, 5}, {0, 5}},
         0,
         2,
         {"M 0 136.5 L 250 136.5 |", "M 0 102.5 L 250 102.5 |", "M 0 68.5 L 250 68.5 |",
          "M 0 34.5 L 250 34.5 |", "M 0 0.5 L 250 0.5 |"}},
        {"both signs skip the middle zero tick",
         {{-2, 2}, {-2, 2}, {-1, 1}, {-1, 1}},
         2,
         2,
         {"M 0.5 0 L 0.5 200 |", "M 70.5 0 L 70.5 200 |", "M 210.5 0 L 210.5 200 |",
          "M 279.5 0 L 279.5 200 |", "M 0 199.5 L 280 199.5 |", "M 0 0.5 L 280 0.5 |"}},
    };
    // The line chart draws the grid lines of the plot area as they are (the bar chart leaves
    // out the x lines).
    for (const auto& c : cases) {
        auto chart = build(2, c.ranges, [&c](CXAxis& x, CYAxis& y) {
            auto xline = std::make_shared<CAuxiliaryLine>();
            xline->setM_type(c.xType);
            x.setM_auxiliary(xline);
            auto yline = std::make_shared<CAuxiliaryLine>();
            yline->setM_type(c.yType);
            y.setM_auxiliary(yline);
        });
        auto* space = spaceOf(*chart);
        ASSERT_TRUE(space) << c.name;
        PathRecorder recorder(space->bounds().size);
        recorder.draw(*space);
        std::vector<std::string> strokes;
        for (const auto& p : recorder.paths("stroke")) {
            // Every grid line is drawn with a stroke width of 1.
            EXPECT_EQ(p.width, "1");
            strokes.push_back(p.path + " |" + p.dash);
        }
        EXPECT_EQ(strokes, c.strokes) << c.name;
    }
}

// Without any grid line style set on the axes, the plot area draws no paths at all.
TEST_F(ChartFactoryTest, NoGridLineStyleDrawsNoGridLines) {
    auto chart = build(1, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    PathRecorder recorder(CGSizeMake(250, 170));
    recorder.draw(*spaceOf(*chart));
    EXPECT_TRUE(recorder.paths().empty());
}

// The zero tick is the y tick for value 0. For 0–5 it is the bottom tick (index 0), for −5–0 the
// top tick (index 5), and for −2–3 it is index 2, the size of the negative part. It is missing
// when there are too few titles to reach that index, or no titles at all.
TEST_F(ChartFactoryTest, TheZeroTickOfTheYAxis) {
    struct Case {
        const char* name;
        SAxisCoordRange y;
        int titles;
        int index;  // -1: none
    };
    const Case cases[] = {
        {"positive: the bottom tick", {0, 5}, 6, 0},
        {"negative: the top tick", {-5, 0}, 6, 5},
        {"both signs: the tick at |h1|", {-2, 3}, 6, 2},
        {"both signs, too few titles", {-2, 3}, 2, -1},
        {"no titles", {0, 5}, 0, -1},
    };
    for (const auto& c : cases) {
        source->yTitles = countingTitles(c.titles);
        auto chart = build(1, {{0, 4}, {0, 4}, c.y, c.y});
        auto* space = spaceOf(*chart);
        auto* yview = find<CYAxisView>(*chart);
        ASSERT_TRUE(space && yview) << c.name;
        const auto zero = space->ChartYAxisBasePoint();
        if (c.index < 0) {
            EXPECT_FALSE(zero) << c.name;
        } else {
            EXPECT_EQ(zero, yview->m_arCoordpoint()[static_cast<size_t>(c.index)]) << c.name;
        }
    }
    // A y axis view with a range no layout takes has no zero tick either.
    CChartSpaceView space(CGRectMake(0, 0, 100, 100));
    auto axis = std::make_shared<CYAxis>();
    axis->setM_globalrange({1, 5});
    auto yview = std::make_shared<CYAxisView>(CGRectMake(0, 0, 30, 100), axis);
    yview->setM_delegate(source);
    space.setM_yaxisview(yview);
    EXPECT_FALSE(space.ChartYAxisBasePoint());
}

// The plot area does not keep the axis view alive. Once the only shared pointer goes out of scope,
// m_xaxisview() comes back empty, drawing produces no paths and no plot points remain.
TEST_F(ChartFactoryTest, ThePlotAreaForgetsAxisViewsThatAreGone) {
    CChartSpaceView space(CGRectMake(0, 0, 100, 100));
    {
        auto axis = std::make_shared<CXAxis>();
        axis->setM_globalrange({0, 2});
        auto line = std::make_shared<CAuxiliaryLine>();
        axis->setM_auxiliary(line);
        auto xview = std::make_shared<CXAxisView>(CGRectMake(0, 0, 100, 30), axis);
        xview->setM_delegate(source);
        space.setM_xaxisview(xview);
        EXPECT_TRUE(space.m_xaxisview());
    }
    EXPECT_FALSE(space.m_xaxisview());
    PathRecorder recorder(CGSizeMake(100, 100));
    recorder.draw(space);
    EXPECT_TRUE(recorder.paths().empty());
    EXPECT_TRUE(space.m_arPlot().empty());
}

TEST_F(ChartFactoryTest, TheAxisMaximumAndMinimum) {
    struct Case {
        std::vector<double> values;
        const char* max;
        const char* min;
    };
    // Each maximum is rounded up from the largest value and each minimum down from the smallest,
    // as the pairs show: 1234 gives 1600 and −1234 gives −1400, while −5 stays −5. Non-finite
    // values are skipped, so only 30 counts and gives 40. 1e300 clamps to the largest signed
    // 64-bit value, and no values at all give "0".
    const Case cases[] = {
        {{12, 1234, 7}, "1600", "0"},
        {{80}, "100", "0"},
        {{60}, "80", "0"},
        {{0}, "0", "0"},
        {{99999}, "133000", "0"},
        {{-3, -1234, -8}, "0", "-1400"},
        {{-5}, "0", "-5"},
        {{-1234, 1234}, "1600", "-1400"},
        {{100}, "130", "0"},
        {{75}, "100", "0"},
        {{-60}, "0", "-70"},
        {{NAN, INFINITY, -INFINITY, 30}, "40", "0"},
        {{1e300}, "9223372036854775807", "0"},
        {{}, "0", "0"},
    };
    for (const auto& c : cases) {
        // With one column, cell (row, col) reads values[row + col], so every value is its own row.
        const auto at = [&c](uint32_t row, uint32_t col) { return c.values[row * 1 + col]; };
        const auto rows = static_cast<uint32_t>(c.values.size());
        EXPECT_EQ(CChartFactory::CaleAxisMaxValue(rows, 1, at), c.max) << c.max;
        EXPECT_EQ(CChartFactory::CaleAxisMinValue(rows, 1, at), c.min) << c.min;
    }
    // Rows and columns are both read.
    const double grid[2][3] = {{1, 2, 3}, {4, 1234, 6}};
    const auto source = [&grid](uint32_t r, uint32_t c) { return grid[r][c]; };
    // The largest of all six cells, 1234, drives the maximum, which shows every row and every
    // column is read. A null source gives "0" for both the maximum and the minimum.
    EXPECT_EQ(CChartFactory::CaleAxisMaxValue(2, 3, source), "1600");
    EXPECT_EQ(CChartFactory::CaleAxisMaxValue(3, 3, nullptr), "0");
    EXPECT_EQ(CChartFactory::CaleAxisMinValue(3, 3, nullptr), "0");
}

TEST_F(ChartFactoryTest, CumulativeValuesPerColumn) {
    const double grid[3][2] = {{1.5, 3}, {2, 0}, {-1, 0.25}};
    // Each row holds the running total of its column so far. Column 0 gives 1.5, 1.5 + 2 = 3.5 and
    // 3.5 − 1 = 2.5, and column 1 gives 3, 3 and 3.25.
    const auto result = CChartFactory::CaleStackedValue(
        3, 2, [&grid](uint32_t r, uint32_t c) { return grid[r][c]; });
    const std::vector<std::vector<std::string>> expected = {
        {"1.5", "3"}, {"3.5", "3"}, {"2.5", "3.25"}};
    EXPECT_EQ(result, expected);
    // Zero rows give an empty result. A null source still gives one row of zeros for each
    // requested row.
    EXPECT_TRUE(CChartFactory::CaleStackedValue(0, 4, nullptr).empty());
    EXPECT_EQ(CChartFactory::CaleStackedValue(1, 2, nullptr),
              (std::vector<std::vector<std::string>>{{"0", "0"}}));
    // Round tens and tiny fractions stay plain decimal text, which the charts read back.
    const double round[2][3] = {{20, 30, 0.00001}, {50, 70, 0}};
    EXPECT_EQ(
        CChartFactory::CaleStackedValue(2, 3,
                                        [&round](uint32_t r, uint32_t c) { return round[r][c]; }),
        (std::vector<std::vector<std::string>>{{"20", "30", "0.00001"}, {"70", "100", "0.00001"}}));
}

TEST_F(ChartFactoryTest, PointsOfThePlotInTheContainer) {
    auto chart = build(1, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    // Plot (30, 0) in the inner view (10, 10) in the outer view (10, 10).
    EXPECT_EQ(CChartFactory::ConverPoint(CGPointMake(5, 5), chart.get()), CGPointMake(55, 25));
    innerOf(*chart)->setContentOffset(CGPointMake(0, 0));
    auto floating =
        build(1, {{0, 4}, {0, 8}, {0, 5}, {0, 5}}, [](CXAxis& x, CYAxis&) { x.setM_bFloat(true); });
    innerOf(*floating)->setContentSize(CGSizeMake(500, 200));
    innerOf(*floating)->setContentOffset(CGPointMake(100, 0));
    // When the y axis stays, the plot starts at x 0 in the inner view at x 40, and the content
    // offset of 100 is taken off: 150 − 100 + 0 + 40 + 10 = 100, and y is 5 + 10 + 10 = 25.
    EXPECT_EQ(CChartFactory::ConverPoint(CGPointMake(150, 5), floating.get()),
              CGPointMake(100, 25));
    // Without a plot area: the inner view's origin.
    auto axesOnly = build(7, {{0, 4}, {0, 4}, {0, 5}, {0, 5}});
    // Without a plot area, the point is ignored and the inner view's origin (10 + 10, 10 + 10) is
    // returned. A null chart returns the point unchanged.
    EXPECT_EQ(CChartFactory::ConverPoint(CGPointMake(5, 5), axesOnly.get()), CGPointMake(20, 20));
    EXPECT_EQ(CChartFactory::ConverPoint(CGPointMake(5, 5), nullptr), CGPointMake(5, 5));
}
