// The line and stacked line charts: points and scale, segments uncovered one by one, areas,
// shadows, markers and labels, touches on markers, redraws and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "AnimationEngine.h"
#include "CAShapeLayer.h"
#include "CColorFactory.h"
#include "CLineChartSpaceView.h"
#include "CLinePointView.h"
#include "CStackedLineSpaveView.h"
#include "ChartKindTestSupport.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Fixture for the line-chart tests. Each test gets a fresh headless UI, a manual clock and one
// shared source with one row. chart() builds the axes and a 200 × 170 view over that source, and
// the static helpers read markers, labels and drawn paths back out of a view.
class LineChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs before the source is filled, so no UI state from an earlier test reaches this
        // one.
        resetHeadlessUi();
        // Titles 0 … 100 on a 170-point y axis: the top edge at 0, the bottom edge at 170.
        source->yTitles = {"0", "20", "40", "60", "80", "100"};
        // One row means one line, unless a test raises the count.
        source->rows = 1;
    }
    void TearDown() override { settleAndResetHeadlessUi(); }

    // A line chart of `columns` x ticks every 50 points whose points lie on the ticks' right
    // edges (no shift).
    std::shared_ptr<CLineChartSpaceView> chart(int32_t columns = 3) {
        // The x titles are counted from the columns, so chart(2) has two ticks and the lines of
        // lineValues need two values each.
        source->xTitles = countingTitles(columns);
        // The x axis has one tick per column, 50 points apart. The y axis has five ticks 34 high,
        // filling the 170 points (5 × 34). A value v against a top title of 100 lands at y = 170 −
        // v × 1.7: for example 50 gives 85.
        axes = std::make_unique<ChartAxes>(source, SAxisCoordRange{0, columns}, 50, 200,
                                           SAxisCoordRange{0, 5}, 34, 170);
        // With the shift from zero on, point i sits at x = 1 + 50 × i: 1, 51, 101.
        axes->x->setM_bStartzeropoint(true);
        auto view = std::make_shared<CLineChartSpaceView>(CGRectMake(0, 0, 200, 170), source);
        // Attaching queries the source, so the log is cleared after it. That leaves only the calls
        // made while drawing, which are compared one for one.
        axes->attach(*view);
        source->log.clear();
        return view;
    }
    template <class View>
    static void draw(View& view) {
        // The recorder is sized to the view's bounds. Drawing through it fills the view's line,
        // marker and label members that the tests then read.
        PathRecorder recorder(view.bounds().size);
        recorder.draw(view);
    }
    // Only UILabel subviews count, in subview order. Their count tells how many value labels have
    // appeared so far.
    static std::vector<std::string> labelTexts(UIView& view) {
        std::vector<std::string> out;
        for (const auto& sub : view.subviews())
            if (auto* label = dynamic_cast<UILabel*>(sub.get())) out.push_back(label->text());
        return out;
    }
    // The (row, column) of each marker in m_arPlot order. During an animation its size is the
    // number of points reached.
    static std::vector<std::pair<int32_t, int32_t>> markers(CLineChartSpaceView& view) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& p : view.m_arPlot()) out.emplace_back(p->m_nRow(), p->m_nCol());
        return out;
    }
    // A point style gives markers and a title font gives value labels. Lines styled without this
    // helper show neither.
    static void withMarkersAndLabels(CLinePlotStyle& style) {
        style.setM_style(std::make_shared<CLinePointStyle>());
        style.setM_plottitlefont(std::make_shared<CFontSet>());
    }

    // Time moves only when a test advances the clock, so animation timing is exact.
    ManualClockScope clock;
    std::shared_ptr<KindChartSource> source = std::make_shared<KindChartSource>();
    std::unique_ptr<ChartAxes> axes;
};

}  // namespace

// Cases: 12.9 reads as 12, so y = 170 − 20.4 = 149.6. Text that is not a number reads as 0, which
// gives the bottom edge at 170. −10 is not clamped: 170 + 17 = 187.
TEST_F(LineChartTest, PointsLieOnTheTicksScaledByTheTopTitle) {
    struct Case {
        const char* name;
        std::string value;
        CGFloat y;
    };
    const Case cases[] = {
        {"50 at 85", "50", 85},     {"the fraction is dropped", "12.9", 170 - 12 * 1.7},
        {"the top", "100", 0},      {"not a number reads as 0", "abc", 170},
        {"below zero", "-10", 187},
    };
    for (const auto& c : cases) {
        // Two equal values give a one-segment line. Only the y of point 0 is checked.
        source->lineValues = {{c.value, c.value}};
        auto view = chart(2);
        draw(*view);
        ASSERT_EQ(view->m_arLine().size(), 1u) << c.name;
        const auto& points = view->m_arLine()[0]->m_arPoint();
        ASSERT_EQ(points.size(), 2u) << c.name;
        EXPECT_EQ(points[0].x, 1) << c.name;
        EXPECT_EQ(points[1].x, 51) << c.name;
        EXPECT_NEAR(points[0].y, c.y, 1e-9) << c.name;
    }
}

// The rows are asked for once. Then, row by row, the style comes first and the values follow in
// column order, as the log shows for two rows of two.
TEST_F(LineChartTest, TheDataSourceIsAskedForTheRowsThenEachLinesStyleAndValues) {
    source->rows = 2;
    source->lineValues = {{"1", "2"}, {"3", "4"}};
    auto view = chart(2);
    draw(*view);
    EXPECT_EQ(source->log,
              (ChartLog{"line rows x", "line style x 0 -1", "line value x 0 0", "line value x 0 1",
                        "line style x 1 -1", "line value x 1 0", "line value x 1 1"}));
}

TEST_F(LineChartTest, WithoutShiftFromZeroThePointsMoveByHalfATick) {
    source->lineValues = {{"10", "10"}};
    auto view = chart(2);
    // This is set after chart() and still takes effect, so the shift is read when drawing. Half a
    // 50-point tick gives 1 + 25 = 26.
    axes->x->setM_bStartzeropoint(false);
    draw(*view);
    EXPECT_EQ(view->m_arLine()[0]->m_arPoint()[0].x, 26);
}

// A single value is drawn as a level segment from x 0 to 1, both points at y 85. There is one
// marker per end. The marker frame is 30 × 30 and centred on (0, 85), so its origin is (−15, 70).
// The expected second label text has a trailing space, and the check holds it exactly.
TEST_F(LineChartTest, OneXTickMakesALevelSegmentOnePointLongWithTwoMarkersAndLabels) {
    source->lineValues = {{"50"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) { withMarkersAndLabels(style); };
    auto view = chart(1);
    draw(*view);
    const auto& points = view->m_arLine()[0]->m_arPoint();
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], CGPointMake(0, 85));
    EXPECT_EQ(points[1], CGPointMake(1, 85));
    EXPECT_EQ(markers(*view), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}}));
    EXPECT_EQ(view->m_arPlot()[0]->m_frame(), CGRectMake(-15, 70, 30, 30));
    EXPECT_EQ(labelTexts(*view), (std::vector<std::string>{"50", "50 "}));
}

// Two equal neighbours still make two markers and two labels. The middle marker frame is centred
// on (51, 85).
TEST_F(LineChartTest, EqualValuesKeepTheirOwnMarkersAndLabels) {
    source->lineValues = {{"50", "50", "20"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) { withMarkersAndLabels(style); };
    auto view = chart(3);
    draw(*view);
    EXPECT_EQ(view->m_arPlot().size(), 3u);
    EXPECT_EQ(labelTexts(*view), (std::vector<std::string>{"50", "50", "20"}));
    // The drawn marker is 6 × 6 about that centre (51, 85), so its layer origin is (51 − 3, 85 −
    // 3) = (48, 82).
    EXPECT_EQ(view->m_arPlot()[1]->m_frame(), CGRectMake(51 - 15, 85 - 15, 30, 30));
    // The marker is the frame scaled by the marker size about its centre: 6 × 6.
    bool found = false;
    for (const auto& layer : view->layer()->sublayers())
        if (std::abs(layer->frame().origin.x - 48) < 1e-5 &&
            std::abs(layer->frame().origin.y - 82) < 1e-5 &&
            std::abs(layer->frame().size.width - 6) < 1e-5)
            found = true;
    EXPECT_TRUE(found);
}

// Four points make three segment layers. Each segment slides in over 0.3 s, and when it finishes
// the next point's marker and label appear.
TEST_F(LineChartTest, AnAnimatingLineUncoversOneSegmentEvery0_3Seconds) {
    source->lineValues = {{"10", "50", "30", "90"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) {
        withMarkersAndLabels(style);
        style.setM_bAnimation(true);
    };
    auto view = chart(4);
    draw(*view);
    const auto& line = view->m_arLine()[0];
    // One layer per segment, one fewer than the points.
    ASSERT_EQ(line->m_arLayer().size(), 3u);
    // Point 0 at once, the first segment shown and sliding in, the others hidden.
    EXPECT_EQ(markers(*view).size(), 1u);
    EXPECT_FALSE(line->m_arLayer()[0]->isHidden());
    EXPECT_TRUE(line->m_arLayer()[1]->isHidden());
    ASSERT_EQ(AnimationEngine::log().size(), 1u);
    EXPECT_EQ(AnimationEngine::log()[0].keyPath, "position.x");
    // Only the first segment's animation is logged at draw time. The next one starts when the one
    // before it ends.
    EXPECT_EQ(AnimationEngine::log()[0].duration, 0.3);
    // Looked at a hundredth of a second before and after each segment's end: each begins
    // where the one before ended, so the ends fall every 0.3 s from the start, give or take
    // the rounding of the clock's sums, which must not decide the count.
    const double start = Clock::monotonic();
    for (size_t step = 1; step <= 3; ++step) {
        Clock::advanceTo(start + 0.3 * static_cast<double>(step) - 0.01);
        EXPECT_EQ(markers(*view).size(), step) << step;
        Clock::advanceTo(start + 0.3 * static_cast<double>(step) + 0.01);
        EXPECT_EQ(markers(*view).size(), step + 1) << step;
        EXPECT_EQ(labelTexts(*view).size(), step + 1) << step;
    }
    // Once the last segment ends, the line no longer holds its per-point block.
    EXPECT_FALSE(line->holdsPointBlock());
    // Three segments, three logged animations, one each.
    EXPECT_EQ(AnimationEngine::log().size(), 3u);
    EXPECT_EQ(labelTexts(*view), (std::vector<std::string>{"10", "50", "30", "90"}));
}

// If the running segment is interrupted, the later segments never start. Even after 2 s only point
// 0's marker is shown, and the block is released.
TEST_F(LineChartTest, AnInterruptedLineReportsNoMorePoints) {
    source->lineValues = {{"10", "50", "30"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) {
        withMarkersAndLabels(style);
        style.setM_bAnimation(true);
    };
    auto view = chart(3);
    draw(*view);
    AnimationEngine::interruptAll();
    Clock::advance(2);
    EXPECT_EQ(markers(*view).size(), 1u);
    EXPECT_FALSE(view->m_arLine()[0]->holdsPointBlock());
}

TEST_F(LineChartTest, WhatEachShadowTypeDraws) {
    struct Case {
        const char* name;
        int32_t type;
        bool animates;
        // Layers handed to the chart, their kind, the animated key path; markers and labels
        // shown at once when nothing animates.
        size_t layers;
        std::string keyPath;
        size_t shown;
    };
    const Case cases[] = {
        {"gradient area", 0, true, 2, "position.x", 0},
        {"drop shadow", 1, true, 2, "strokeEnd", 0},
        {"band type animated: no layers, no point reached", 2, true, 0, "", 0},
        {"band type still: no layers, every point at once", 2, false, 0, "", 3},
        {"unknown type still", 7, false, 0, "", 3},
    };
    for (const auto& c : cases) {
        AnimationEngine::clearLog();
        source->lineValues = {{"10", "50", "30"}};
        // Capturing the case by reference is bounded by this iteration: the style is read by the
        // draw just below.
        source->lineStyle = [&c](CLinePlotStyle& style, int32_t) {
            withMarkersAndLabels(style);
            style.setM_bAnimation(c.animates);
            style.setM_color(UIColor::redColor());
            auto shadow = std::make_shared<CLinePlotShadow>();
            shadow->setM_shadowtype(c.type);
            shadow->setM_color(CColorFactory::InitGradientColorWithColorComponents(
                {UIColor::blueColor(), UIColor::clearColor()}, {0, 1}));
            style.setM_shadow(shadow);
        };
        auto view = chart(3);
        draw(*view);
        const auto& line = view->m_arLine()[0];
        EXPECT_EQ(line->m_arLayer().size(), c.layers) << c.name;
        if (c.keyPath.empty()) {
            EXPECT_TRUE(AnimationEngine::log().empty()) << c.name;
            EXPECT_EQ(markers(*view).size(), c.shown) << c.name;
            EXPECT_EQ(labelTexts(*view).size(), c.shown) << c.name;
            EXPECT_FALSE(line->holdsPointBlock()) << c.name;
        } else {
            ASSERT_FALSE(AnimationEngine::log().empty()) << c.name;
            EXPECT_EQ(AnimationEngine::log()[0].keyPath, c.keyPath) << c.name;
            // One second covers both 0.3 s segments of the three-point line, so all three markers
            // are present.
            AnimationEngine::advance(1);
            EXPECT_EQ(markers(*view).size(), 3u) << c.name;
        }
    }
}

// The values 100, 50 and 0 sit at (1, 0), (51, 85) and (101, 170). Each segment is filled in its
// own layer, and a mask layer 2 points wider on each side slides across it.
TEST_F(LineChartTest, AnAreaLineFillsEachSegmentDownToTheZeroLineUnderASlidingMask) {
    source->lineValues = {{"100", "50", "0"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) {
        auto shadow = std::make_shared<CLinePlotShadow>();
        shadow->setM_color(CColorFactory::InitGradientColorWithColorComponents(
            {UIColor::blueColor(), UIColor::clearColor()}, {0, 1}));
        style.setM_shadow(shadow);
    };
    auto view = chart(3);
    draw(*view);
    const auto& line = view->m_arLine()[0];
    ASSERT_EQ(line->m_arLayer().size(), 2u);
    // L runs from (1, 170) over the points to (101, 170): segments 50 wide.
    EXPECT_EQ(line->m_arLayer()[0]->frame(), CGRectMake(1 - 2, 0, 54, 170));
    EXPECT_EQ(line->m_arLayer()[1]->frame(), CGRectMake(51 - 2, 0, 54, 170));
    std::vector<CAShapeLayer*> areas;
    for (const auto& layer : view->layer()->sublayers())
        if (auto* area = dynamic_cast<CAShapeLayer*>(layer.get())) areas.push_back(area);
    // Two segments give two area layers, each masked by its segment's layer.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0]->mask(), line->m_arLayer()[0]);
    EXPECT_EQ(areas[0]->fillColor(), UIColor::blueColor()->cgColor());
    ASSERT_TRUE(areas[0]->path());
    // The first area runs from the point (1, 0) down to the zero line at 170 across its 50-point
    // segment.
    EXPECT_EQ(areas[0]->path()->boundingBox(), CGRectMake(1, 0, 50, 170));
    ASSERT_EQ(areas[0]->sublayers().size(), 1u);
    // The line is the mask layer's delegate.
    EXPECT_EQ(line->m_arLayer()[0]->delegate().lock().get(),
              static_cast<CALayerDelegate*>(line.get()));
}

TEST_F(LineChartTest, ATouchedMarkerIsReportedWithThePopoverFromItsCentralHalf) {
    // One point per unit on a 100-point axis; ticks at 0, 49.5 and 99.
    source->yTitles = {"0", "20", "40", "60", "80", "100"};
    source->xTitles = countingTitles(3);
    source->lineValues = {{"0", "0", "30"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) {
        style.setM_style(std::make_shared<CLinePointStyle>());
    };
    // The y axis is 100 high with ticks of 20, so 30 lands at y = 100 − 30 = 70. The third tick
    // puts point 2 at x 100, and its marker frame, centred there, is (85, 55, 30, 30).
    ChartAxes axes100(source, {0, 3}, 49.5, 200, {0, 5}, 20, 100);
    axes100.x->setM_bStartzeropoint(true);
    auto view = std::make_shared<CLineChartSpaceView>(CGRectMake(0, 0, 200, 170), source);
    axes100.attach(*view);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
    window->makeKeyAndVisible();
    window->addSubview(view);
    draw(*view);
    ASSERT_EQ(view->m_arPlot().size(), 3u);
    EXPECT_EQ(view->m_arPlot()[2]->m_frame(), CGRectMake(85, 55, 30, 30));

    // With the popover answer set, a tap on (99, 69) inside point 2's marker reports row 0, column
    // 2. The popover is presented from the frame's central half: 30 / 4 = 7.5 in from each side,
    // so 15 × 15 at (92.5, 62.5).
    source->answerLine({CLineChartSpaceDelegateOp::LinePlotClickPopover});
    HeadlessHost::tap(CGPointMake(99, 69));
    EXPECT_EQ(source->clicks, (std::vector<std::string>{"popover y 0 2"}));
    ASSERT_EQ(source->popovers.size(), 1u);
    EXPECT_EQ(source->popovers[0]->presentedFromRect(), CGRectMake(92.5, 62.5, 15, 15));

    source->answerLine({CLineChartSpaceDelegateOp::LinePlotClickView});
    // The popover answer is withdrawn and the view answer given. The same tap is then reported as
    // a view click, carrying the marker's full 30 × 30 frame.
    source->answerLine({CLineChartSpaceDelegateOp::LinePlotClickPopover}, false);
    HeadlessHost::tap(CGPointMake(99, 69));
    EXPECT_EQ(source->clicks.back(), "view y 0 2");
    EXPECT_EQ(source->clickFrames.back(), CGRectMake(85, 55, 30, 30));

    // Far from every marker: nothing.
    HeadlessHost::tap(CGPointMake(160, 160));
    // A tap away from every marker adds no click, so the count stays at the two above.
    EXPECT_EQ(source->clicks.size(), 2u);
    window->setHidden(true);
}

// A draw in the middle of the animation, 0.3 s in, replaces the line object. It also takes the old
// segment layers off the chart, so only the new draw's markers and labels remain.
TEST_F(LineChartTest, EachDrawReplacesTheLinesMarkersAndLabelsOfTheLastOne) {
    source->lineValues = {{"10", "50", "30"}};
    source->lineStyle = [](CLinePlotStyle& style, int32_t) {
        withMarkersAndLabels(style);
        style.setM_bAnimation(true);
    };
    auto view = chart(3);
    draw(*view);
    Clock::advance(0.3);
    const auto oldLine = view->m_arLine()[0];
    draw(*view);
    Clock::advance(1);
    EXPECT_EQ(view->m_arLine().size(), 1u);
    EXPECT_NE(view->m_arLine()[0], oldLine);
    EXPECT_EQ(view->m_arPlot().size(), 3u);
    EXPECT_EQ(labelTexts(*view).size(), 3u);
    // Every segment layer of the replaced line has been removed from its superlayer.
    for (const auto& layer : oldLine->m_arLayer()) EXPECT_EQ(layer->superlayer(), nullptr);
    // Two segments and three markers on the chart's layer, plus the labels' layers.
    EXPECT_EQ(view->layer()->sublayers().size(), 2u + 3u + 3u);
}

// Three inputs draw nothing: a top title of 0 or less (here the titles end in "0"), zero rows, and
// a view whose delegate pointer is empty. That last view also takes a touch end without any
// effect.
TEST_F(LineChartTest, ATopTitleOfZeroOrLessOrNoRowsDrawsNoLines) {
    source->lineValues = {{"10", "50"}};
    source->yTitles = {"-10", "0"};
    auto view = chart(2);
    draw(*view);
    EXPECT_TRUE(view->m_arLine().empty());
    source->yTitles = {"0", "20", "40", "60", "80", "100"};
    source->rows = 0;
    auto empty = chart(2);
    draw(*empty);
    EXPECT_TRUE(empty->m_arLine().empty());
    auto none = std::make_shared<CLineChartSpaceView>(CGRectMake(0, 0, 10, 10),
                                                      std::weak_ptr<CLineChartSpaceDelegate>());
    draw(*none);
    none->touchesEnded({}, nullptr);
    EXPECT_TRUE(none->m_arLine().empty());
}

TEST_F(LineChartTest, TheMarkerPaintsAFilledCircleOnceAndTheLineCanPaintOneIntoAContext) {
    auto style = std::make_shared<CLinePlotStyle>();
    style->setM_style(std::make_shared<CLinePointStyle>());
    style->setM_color(UIColor::redColor());
    auto marker = std::make_shared<CLinePointView>(CGRectMake(10, 10, 30, 30), style, 0, 0);
    // The marker layer is 6 × 6 and centred in the 30 × 30 frame at 10. Its origin is 10 + 15 − 3
    // = 22.
    auto layer = marker->Draw();
    EXPECT_NEAR(layer->frame().origin.x, 22, 1e-5);
    EXPECT_NEAR(layer->frame().size.width, 6, 1e-5);
    PathRecorder recorder(CGSizeMake(50, 50));
    // Painting the layer into a context fills one circle, and the layer is left without a
    // delegate.
    marker->drawLayerInContext(*layer, recorder.context());
    EXPECT_FALSE(layer->delegate().lock());
    EXPECT_EQ(recorder.paths("fill").size(), 1u);

    CLineView line(style, nullptr, {}, 0);
    line.setM_frame(CGRectMake(10, 10, 30, 30));
    PathRecorder direct(CGSizeMake(50, 50));
    // Drawn with a style, the line fills one circle into the context. Drawn with no style, it adds
    // nothing, so the recorder holds a single fill.
    line.Draw(direct.context(), style);
    line.Draw(direct.context(), nullptr);
    EXPECT_EQ(direct.paths("fill").size(), 1u);
}

// --- Stacked lines -----------------------------------------------------------------------

namespace {

// Reuses the line fixture's source and clock for stacked lines. Row 0 is drawn red and any other
// row blue. The shift from zero is not set here, yet the expected points still sit at x 1 and 51.
class StackedLineChartTest : public LineChartTest {
protected:
    std::shared_ptr<CStackedLineSpaveView> stacked(int32_t columns) {
        source->xTitles = countingTitles(columns);
        axes = std::make_unique<ChartAxes>(source, SAxisCoordRange{0, columns}, 50, 200,
                                           SAxisCoordRange{0, 5}, 34, 170);
        auto view = std::make_shared<CStackedLineSpaveView>(CGRectMake(0, 0, 200, 170), source);
        axes->attach(*view);
        source->stackedStyle = [](CStackedLinePlotStyle& style, int32_t row) {
            style.setM_color(row == 0 ? UIColor::redColor() : UIColor::blueColor());
        };
        return view;
    }
    // Each recorded path is written as its operation and path text. Strokes also carry their
    // width, so band edges (w1) and lines (w2) can be told apart.
    static std::vector<std::string> ops(CStackedLineSpaveView& view) {
        PathRecorder recorder(CGSizeMake(200, 170));
        recorder.draw(view);
        std::vector<std::string> out;
        for (const auto& p : recorder.paths())
            out.push_back(p.op + " " + p.path + (p.op == "stroke" ? " w" + p.width : ""));
        return out;
    }
};

}  // namespace

// One column draws each row as a width-1 band edge from the line below up to this row's value,
// then a width-2 level mark of zero length. The value 25 is placed at 25 itself, not stacked on
// 10, so it sits at 127.5. Text and number values read alike.
TEST_F(StackedLineChartTest, OneColumnMakesBandSegmentsFromTheBaseToEachLine) {
    source->rows = 2;
    source->stackedValues = {{Value("10")}, {Value(25)}};
    auto view = stacked(1);
    // 10 at 170 − 17, 25 at 170 − 42.5; the base on the bottom tick's bottom edge.
    EXPECT_EQ(ops(*view),
              (std::vector<std::string>{
                  "stroke M 1 170 L 1 153 M 1 170 w1", "stroke M 1 153 L 1 153 w2",
                  "stroke M 1 153 L 1 127.5 M 1 153 w1", "stroke M 1 127.5 L 1 127.5 w2"}));
}

// Row 0 (10, 20) sits at y 153 and 136, and row 1 (50, 100) at y 85 and 0. The first fill runs
// from the base at 170 up to row 0, and the second from row 0 up to row 1. Each fill is followed
// by its row's width-2 line.
TEST_F(StackedLineChartTest, ColumnsMakeFilledBandsUnderEachLine) {
    source->rows = 2;
    source->stackedValues = {{Value(10), Value(20)}, {Value(50), Value(100)}};
    auto view = stacked(2);
    EXPECT_EQ(ops(*view),
              (std::vector<std::string>{
                  "fill M 1 170 L 51 170 L 51 136 L 1 153 M 1 170", "stroke M 1 153 L 51 136 w2",
                  "fill M 1 153 L 51 136 L 51 0 L 1 85 M 1 153", "stroke M 1 85 L 51 0 w2"}));
}

TEST_F(StackedLineChartTest, GridLinesFromTheSecondTickAndNothingForABadScale) {
    source->rows = 1;
    source->stackedValues = {{Value(10)}};
    auto view = stacked(1);
    auto grid = std::make_shared<CAuxiliaryLine>();
    axes->y->setM_auxiliary(grid);
    // The grid and titles are changed after stacked(), and the axes are attached again afterwards.
    // With "0" as the top title no band is drawn, and only the grid line at 170 − 34 = 136 spans
    // the 200-point width.
    source->yTitles = {"-20", "0"};
    axes->attach(*view);
    // The top title is 0: the grid line of the second tick, no bands. (A closed path is
    // written with a move back to its start.)
    EXPECT_EQ(ops(*view), (std::vector<std::string>{"stroke M 0 136 L 200 136 w1"}));
    auto none = std::make_shared<CStackedLineSpaveView>(
        CGRectMake(0, 0, 10, 10), std::weak_ptr<CStackedLineChartSpaceDelegate>());
    // With no delegate behind it, the view records no path.
    EXPECT_TRUE(ops(*none).empty());
}
