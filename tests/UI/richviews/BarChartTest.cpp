// The bar chart: bar geometry and scale, the layers and their growth, the labels, touches on
// bars, redraws and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "AnimationEngine.h"
#include "CBarChartSpaceView.h"
#include "CBarView.h"
#include "CColorFactory.h"
#include "CGradientColor.h"
#include "ChartKindTestSupport.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "NSStringExtend.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Each test starts from a freshly reset headless screen and a manual clock, and builds its chart
// from the shared data source, so a test changes only the source fields it needs before calling
// chart().
class BarChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the source is filled, so nothing left on screen by an earlier
        // test sees this test's titles.
        resetHeadlessUi();
        // Titles 0 … 100 on a 170-point y axis: 1.7 points per unit, the zero tick's top at 169.
        source->xTitles = countingTitles(3);
        // Six titles give five steps; 170 points over five steps is 34 points per step of 20
        // units.
        source->yTitles = {"0", "20", "40", "60", "80", "100"};
        // Three rows mean three bars in each column, so the column's slot is shared three ways.
        source->rows = 3;
    }
    void TearDown() override { settleAndResetHeadlessUi(); }

    // A bar chart on x ticks every 50 points (three columns) and the y axis above.
    std::shared_ptr<CBarChartSpaceView> chart(SAxisCoordRange yg = {0, 5}, int32_t columns = 3) {
        // The x titles are rebuilt to match the column count, so the axis and the source always
        // agree on how many columns there are.
        source->xTitles = countingTitles(columns);
        // The y axis gets 34 points per tick, which makes five ticks of the default range fill the
        // 170-point height.
        axes =
            std::make_unique<ChartAxes>(source, SAxisCoordRange{0, columns}, 50, 150, yg, 34, 170);
        auto view = std::make_shared<CBarChartSpaceView>(CGRectMake(0, 0, 150, 170), source);
        axes->attach(*view);
        // Attaching may already query the source; the log is cleared so tests see only the calls
        // made while drawing.
        source->log.clear();
        return view;
    }
    // Drawing through a recorder the size of the view is what lays out the bars, layers and labels
    // that the tests then read.
    static void draw(CBarChartSpaceView& view) {
        PathRecorder recorder(view.bounds().size);
        recorder.draw(view);
    }
    // Only direct subviews are searched, and only those that are UILabel, so labels nested deeper
    // or built from other view types are not counted.
    static std::vector<UILabel*> labels(CBarChartSpaceView& view) {
        std::vector<UILabel*> out;
        for (const auto& sub : view.subviews())
            if (auto* label = dynamic_cast<UILabel*>(sub.get())) out.push_back(label);
        return out;
    }
    // at() throws when the index is past the last bar, and the cast yields null for a plot that is
    // not a CBarView.
    static CBarView* bar(CBarChartSpaceView& view, size_t i) {
        return dynamic_cast<CBarView*>(view.m_arPlot().at(i).get());
    }

    // Time stands still unless a test calls Clock::advance, so animation completions fire only
    // when a test says so.
    ManualClockScope clock;
    std::shared_ptr<KindChartSource> source = std::make_shared<KindChartSource>();
    std::unique_ptr<ChartAxes> axes;
};

}  // namespace

// Bars are stored column by column, so index = col · rows + row. Strings are read as numbers,
// "abc" counts as zero, and fractions are cut to whole units: 12.9 gives 12 · 1.7 = 20.4 points.
TEST_F(BarChartTest, BarsSitSideBySideInTheirColumnScaledByTheYTitles) {
    source->barValues = {{Value(50), Value(12.9), Value("80")},
                         {Value(100), Value(0), Value(-0.5)},
                         {Value("12.9"), Value("abc"), Value(20)}};
    auto view = chart();
    draw(*view);
    // Three rows in each of three columns gives nine bars.
    ASSERT_EQ(view->m_arPlot().size(), 9u);
    struct Expect {
        size_t index;
        int32_t row, col;
        CGRect frame;
    };
    // 3 · 20 ≥ 50: each bar is (50 − 5) / 3 = 15 wide; heights are 1.7 per whole unit.
    const Expect expected[] = {
        {0, 0, 0, CGRectMake(2.5, 169 - 85, 15, 85)},
        {1, 1, 0, CGRectMake(17.5, 169 - 170, 15, 170)},
        {2, 2, 0, CGRectMake(32.5, 169 - 12 * 1.7, 15, 12 * 1.7)},
        {3, 0, 1, CGRectMake(52.5, 169 - 12 * 1.7, 15, 12 * 1.7)},
        {4, 1, 1, CGRectMake(67.5, 169, 15, 0)},
        {5, 2, 1, CGRectMake(82.5, 169, 15, 0)},
        {6, 0, 2, CGRectMake(102.5, 169 - 136, 15, 136)},
        {7, 1, 2, CGRectMake(117.5, 169, 15, 0)},
        {8, 2, 2, CGRectMake(132.5, 169 - 34, 15, 34)},
    };
    // Column 0 spans x 0 to 50; three bars of 15 fill 45 points, leaving 2.5 on each side, hence
    // the first bar at 2.5 and the next two 15 apart.
    for (const auto& e : expected) {
        const auto* b = bar(*view, e.index);
        ASSERT_TRUE(b) << e.index;
        EXPECT_EQ(b->m_nRow(), e.row) << e.index;
        EXPECT_EQ(b->m_nCol(), e.col) << e.index;
        EXPECT_NEAR(b->m_frame().origin.x, e.frame.origin.x, 1e-4) << e.index;
        EXPECT_NEAR(b->m_frame().origin.y, e.frame.origin.y, 1e-4) << e.index;
        EXPECT_NEAR(b->m_frame().size.width, e.frame.size.width, 1e-4) << e.index;
        EXPECT_NEAR(b->m_frame().size.height, e.frame.size.height, 1e-4) << e.index;
    }
    // The bar of 50 ends on the top edge of the zero tick.
    EXPECT_NEAR(CGRectGetMaxY(bar(*view, 0)->m_frame()), 169, 1e-4);
    // One layer per bar, in drawing order, on the chart's layer.
    ASSERT_EQ(view->arSubLayers().size(), 9u);
    // The bar layers are hung on the chart view's own layer, not on separate subviews.
    EXPECT_EQ(view->arSubLayers()[0]->superlayer(), view->layer().get());
    // The layer's height matches the bar's frame, 50 · 1.7 = 85.
    EXPECT_NEAR(view->arSubLayers()[0]->frame().size.height, 85, 1e-4);
}

// answerBar makes the source answer the bar-width question, so the source's 12 is used instead of
// the default width.
TEST_F(BarChartTest, TheBarWidthIsAskedAndKeptWhenTheBarsFit) {
    source->rows = 2;
    source->barWidth = 12;
    source->answerBar({CBarChartSpaceDelegateOp::BarWidth});
    source->barValues = {{Value(10)}, {Value(10)}};
    auto view = chart();
    draw(*view);
    // 2 · 12 < 50: the pair is centred in the slot, 13 points in.
    EXPECT_NEAR(bar(*view, 0)->m_frame().origin.x, 13, 1e-4);
    // The second bar starts where the first ends, 13 + 12 = 25, so centred bars have no gap
    // between them.
    EXPECT_NEAR(bar(*view, 1)->m_frame().origin.x, 25, 1e-4);
    EXPECT_NEAR(bar(*view, 1)->m_frame().size.width, 12, 1e-4);
}

// With an x range of zero columns there is no slot, so no bar value or title is ever asked for.
TEST_F(BarChartTest, WithNoColumnsOnlyTheRowCountAndTheBarWidthAreAsked) {
    source->answerBar({CBarChartSpaceDelegateOp::BarWidth});
    axes = std::make_unique<ChartAxes>(source, SAxisCoordRange{0, 0}, 50, 150,
                                       SAxisCoordRange{0, 5}, 34, 170);
    auto view = std::make_shared<CBarChartSpaceView>(CGRectMake(0, 0, 150, 170), source);
    axes->attach(*view);
    source->log.clear();
    draw(*view);
    // Only two questions reach the source: how many rows there are, then how wide a bar is.
    EXPECT_EQ(source->log, (ChartLog{"bar rows y", "bar width y"}));
    EXPECT_TRUE(view->m_arPlot().empty());
    EXPECT_TRUE(view->arSubLayers().empty());
}

TEST_F(BarChartTest, WithoutAZeroTickNoBarsAreDrawn) {
    // A range across zero with too few titles to reach the zero tick.
    source->yTitles = {"-60", "-40"};
    source->barValues = {{Value(10)}};
    // The range −3 … 2 runs across zero, but the two titles cannot reach the zero tick, so there
    // is no baseline for the bars to grow from.
    auto view = chart({-3, 2});
    draw(*view);
    // No bars and no layers are built, rather than bars measured from a guessed baseline.
    EXPECT_TRUE(view->m_arPlot().empty());
    EXPECT_TRUE(view->arSubLayers().empty());
}

// A bar of zero height still gets its layer, so layer indices keep matching bar indices.
TEST_F(BarChartTest, AValueOfZeroMakesNoPaintedLayerAndItsLabelShowsAtOnceAboveTheZeroLine) {
    source->rows = 1;
    source->barValues = {{Value(0)}};
    source->barStyle = [](CBarPlotStyle& style, int32_t, int32_t) {
        style.setM_plottitlefont(std::make_shared<CFontSet>());
        style.setM_bAnimation(true);
    };
    auto view = chart({0, 5}, 1);
    draw(*view);
    ASSERT_EQ(view->arSubLayers().size(), 1u);
    // Having no delegate and needing no display means nothing paints the layer, and no growth
    // animation is started, even with animation switched on.
    EXPECT_FALSE(view->arSubLayers()[0]->delegate().lock());
    EXPECT_FALSE(view->arSubLayers()[0]->needsDisplay());
    EXPECT_TRUE(view->arSubLayers()[0]->animationKeys().empty());
    const auto shown = labels(*view);
    ASSERT_EQ(shown.size(), 1u);
    const CGSize size = NSStringExtend::stringSizeWithFont("0", CFontSet().m_font());
    EXPECT_EQ(shown[0]->text(), "0");
    // The label's bottom sits 10 points above the zero line at 169, that is at 159, and its height
    // is the text height in the default font.
    EXPECT_NEAR(CGRectGetMaxY(shown[0]->frame()), 169 - 10, 1e-4);
    EXPECT_NEAR(shown[0]->frame().size.height, size.height, 1e-4);
}

// The direction of a bar decides the side of its label: rising bars are labelled above, falling
// bars below.
TEST_F(BarChartTest, LabelsSitAboveRisingAndBelowFallingBars) {
    // A range wholly below zero: the zero tick is the top one; a bar of 0 is labelled below.
    source->yTitles = {"-100", "-80", "-60", "-40", "-20", "0"};
    source->rows = 2;
    source->barValues = {{Value(-50)}, {Value(0)}};
    source->barStyle = [](CBarPlotStyle& style, int32_t, int32_t) {
        style.setM_plottitlefont(std::make_shared<CFontSet>());
    };
    auto view = chart({-5, 0}, 1);
    draw(*view);
    const auto* falling = bar(*view, 0);
    ASSERT_TRUE(falling);
    // A falling bar keeps a negative height: −50 · 1.7 = −85, with its origin left on the zero
    // line.
    EXPECT_NEAR(falling->m_frame().size.height, -85, 1e-4);
    // Standardizing turns the negative height into a rectangle with a positive height, so its max
    // Y is the bar's lower end.
    const CGRect standard = CGRectStandardize(falling->m_frame());
    const auto shown = labels(*view);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->text(), "-50");
    EXPECT_NEAR(shown[0]->frame().origin.y, CGRectGetMaxY(standard) + 10, 1e-4);
    EXPECT_EQ(shown[1]->text(), "0");
    // In a range wholly below zero, a bar of 0 is labelled 10 points below the zero line, as a
    // falling bar would be.
    EXPECT_NEAR(shown[1]->frame().origin.y, CGRectGetMinY(bar(*view, 1)->m_frame()) + 10, 1e-4);
}

// Both cases must end with the same label and shadow; only the moment the label appears and the
// animation log differ.
TEST_F(BarChartTest, AnimatedBarsGrowOutOfTheZeroLineAndAreLabelledAfterOneSecond) {
    struct Case {
        const char* name;
        bool animates;
        bool labelledAtOnce;
    };
    const Case cases[] = {{"animated", true, false}, {"still", false, true}};
    for (const auto& c : cases) {
        AnimationEngine::clearLog();
        source->rows = 1;
        source->barValues = {{Value(50)}};
        source->barStyle = [&c](CBarPlotStyle& style, int32_t, int32_t) {
            style.setM_plottitlefont(std::make_shared<CFontSet>());
            // The shadow is set so the shadow-path animation runs alongside the bar's growth.
            style.setM_bAnimation(c.animates);
            style.setM_shadow(std::make_shared<CPlotShadow>());
        };
        auto view = chart({0, 5}, 1);
        draw(*view);
        EXPECT_EQ(labels(*view).size(), c.labelledAtOnce ? 1u : 0u) << c.name;
        std::vector<std::string> logged;
        for (const auto& e : AnimationEngine::log())
            logged.push_back(e.key + "=" + e.keyPath + " " + std::to_string(e.duration));
        // An animated bar logs two one-second animations: the shadow path and a group that changes
        // the bounds size and the y translation together.
        if (c.animates) {
            EXPECT_EQ(logged, (std::vector<std::string>{"shadowPath=shadowPath 1.000000",
                                                        "=bounds.size,transform.translation.y "
                                                        "1.000000"}))
                << c.name;
            // At 0.99 s the growth is still running, so there is no label yet and the bar still
            // holds its completion block.
            Clock::advance(0.99);
            EXPECT_TRUE(labels(*view).empty()) << c.name;
            EXPECT_TRUE(bar(*view, 0)->holdsDoneBlock()) << c.name;
            // Another 0.02 s takes the clock past 1 s: the completion runs, adds the label and
            // lets go of the block.
            Clock::advance(0.02);
        } else {
            EXPECT_TRUE(logged.empty()) << c.name;
        }
        ASSERT_EQ(labels(*view).size(), 1u) << c.name;
        EXPECT_EQ(labels(*view)[0]->text(), "50") << c.name;
        EXPECT_FALSE(bar(*view, 0)->holdsDoneBlock()) << c.name;
        // The shadow path stops short of the bar's end by the shadow's offset.
        const auto& layer = view->arSubLayers()[0];
        ASSERT_TRUE(layer->shadowPath()) << c.name;
        // The bar is 20 wide and 85 tall, but the shadow path is only 80 tall.
        EXPECT_EQ(layer->shadowPath()->boundingBox(), CGRectMake(0, 0, 20, 80)) << c.name;
        EXPECT_EQ(layer->shadowOpacity(), 0.5) << c.name;
    }
}

// Only a growth that finishes labels its bar.
TEST_F(BarChartTest, AnInterruptedGrowthNeverLabelsTheBar) {
    source->rows = 1;
    source->barValues = {{Value(50)}};
    source->barStyle = [](CBarPlotStyle& style, int32_t, int32_t) {
        style.setM_plottitlefont(std::make_shared<CFontSet>());
        style.setM_bAnimation(true);
    };
    auto view = chart({0, 5}, 1);
    draw(*view);
    // Interrupting the animations ends them unfinished, so the completion never adds the label,
    // even after the clock has moved 2 s.
    AnimationEngine::interruptAll();
    Clock::advance(2);
    EXPECT_TRUE(labels(*view).empty());
    // The bar still lets go of its completion block, so an interrupted growth does not keep it
    // alive.
    EXPECT_FALSE(bar(*view, 0)->holdsDoneBlock());
}

// With no label font set and the source answering the title question, the label view comes from
// the source.
TEST_F(BarChartTest, WithoutALabelFontTheDataSourceMayGiveTheLabelView) {
    source->rows = 1;
    source->barValues = {{Value(30)}};
    source->answerBar({CBarChartSpaceDelegateOp::BarPlotTitle});
    auto view = chart({0, 5}, 1);
    draw(*view);
    // The title question is the last call made in the draw, with the value text 30 and the bar's
    // position 0 0.
    EXPECT_EQ(source->log.back(), "bar title 30 0 0");
    EXPECT_TRUE(view->viewWithTag(4242));
}

// Each case paints the bar's layer by hand and records the fill paths it makes.
TEST_F(BarChartTest, TheBarIsPaintedOnceInItsColourOrGradient) {
    struct Case {
        const char* name;
        std::shared_ptr<UIColor> color;
        bool round;
        std::vector<std::string> ops;
    };
    auto gradient = CColorFactory::InitGradientColorWithColorComponents(
        {UIColor::redColor(), UIColor::blueColor()}, {0, 1});
    // A missing colour paints nothing, and a gradient records no fill path.
    const Case cases[] = {
        {"plain", UIColor::redColor(), false, {"fill R 0 0 20 85"}},
        {"no colour", nullptr, false, {}},
        {"gradient clips to the bar", gradient, false, {}},
        {"rounded top corners", UIColor::redColor(), true, {"fill M 0 85 L 0 5"}},
    };
    for (const auto& c : cases) {
        source->rows = 1;
        source->barValues = {{Value(50)}};
        source->barStyle = [&c](CBarPlotStyle& style, int32_t, int32_t) {
            style.setM_color(c.color);
            style.setM_bRoundcorner(c.round);
        };
        auto view = chart({0, 5}, 1);
        draw(*view);
        auto* b = bar(*view, 0);
        const auto& layer = view->arSubLayers()[0];
        // Before it is painted, the layer's delegate is the bar itself.
        ASSERT_EQ(layer->delegate().lock().get(), static_cast<CALayerDelegate*>(b)) << c.name;
        PathRecorder recorder(CGSizeMake(50, 100));
        b->drawLayerInContext(*layer, recorder.context());
        std::vector<std::string> ops;
        for (const auto& p : recorder.paths()) {
            // Curves are not written out: the start of the outline is enough.
            ops.push_back(p.op + " " + p.path.substr(0, c.round ? 12 : std::string::npos));
        }
        EXPECT_EQ(ops, c.ops) << c.name;
        // Painted once: the layer lets go of its painter.
        EXPECT_FALSE(layer->delegate().lock()) << c.name;
    }
}

// Taps reach the chart only inside a visible key window, so the chart is added to one before any
// tap.
TEST_F(BarChartTest, ATouchedBarIsReportedThroughThePresenterOrTheAdder) {
    source->rows = 1;
    source->barValues = {{Value(50), Value(100), Value(20)}};
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 200, 200));
    window->makeKeyAndVisible();
    auto view = chart();
    window->addSubview(view);
    draw(*view);
    const CGRect first = bar(*view, 0)->m_frame();

    // Neither answer: the bar is passed over.
    HeadlessHost::tap(CGPointMake(CGRectGetMidX(first), CGRectGetMidY(first)));
    EXPECT_TRUE(source->clicks.empty());

    source->answerBar({CBarChartSpaceDelegateOp::BarPlotClickView});
    HeadlessHost::tap(CGPointMake(CGRectGetMidX(first), CGRectGetMidY(first)));
    // The click view is told the bar's row 0 and column 0, the frame passed is the bar's own
    // frame, and the view the source hands back (tag 777) is added to the chart.
    EXPECT_EQ(source->clicks, (std::vector<std::string>{"view y 0 0"}));
    EXPECT_EQ(source->clickFrames.back(), first);
    EXPECT_TRUE(view->viewWithTag(777));

    // Once the popover question is answered as well, the popover is used for the next tap.
    source->answerBar({CBarChartSpaceDelegateOp::BarPlotClickPopover});
    const CGRect second = bar(*view, 1)->m_frame();
    HeadlessHost::tap(CGPointMake(CGRectGetMidX(second), CGRectGetMidY(second)));
    EXPECT_EQ(source->clicks.back(), "popover y 0 1");
    ASSERT_EQ(source->popovers.size(), 1u);
    // The popover is shown from the tapped bar's frame, inside the chart, and may point in any
    // direction.
    EXPECT_EQ(source->popovers[0]->presentedFromRect(), second);
    EXPECT_EQ(source->popovers[0]->presentedInView(), view.get());
    EXPECT_EQ(source->popovers[0]->permittedArrowDirections(), UIPopoverArrowDirectionAny);

    // Outside every bar: nothing.
    HeadlessHost::tap(CGPointMake(140, 10));
    EXPECT_EQ(source->clicks.size(), 2u);

    // Of two bars under the touch, the first in drawing order is reported.
    view->m_arPlot().push_back(std::make_shared<CBarView>(first, nullptr, 5, 5));
    HeadlessHost::tap(CGPointMake(CGRectGetMidX(first), CGRectGetMidY(first)));
    EXPECT_EQ(source->clicks.back(), "popover y 0 0");
    // The window is hidden so it does not stay on the shared screen after the test.
    window->setHidden(true);
}

TEST_F(BarChartTest, EachDrawReplacesTheBarsLayersAndLabelsOfTheLastOne) {
    source->rows = 2;
    // Two rows over the default three columns give six bars, although only two values are given
    // per row.
    source->barValues = {{Value(50), Value(20)}, {Value(10), Value(40)}};
    source->barStyle = [](CBarPlotStyle& style, int32_t, int32_t) {
        style.setM_plottitlefont(std::make_shared<CFontSet>());
    };
    auto view = chart();
    draw(*view);
    const auto before = view->arSubLayers();
    ASSERT_EQ(before.size(), 6u);
    draw(*view);
    EXPECT_EQ(view->arSubLayers().size(), 6u);
    EXPECT_EQ(view->m_arPlot().size(), 6u);
    EXPECT_EQ(labels(*view).size(), 6u);
    // Every layer from the first draw has been taken off the chart.
    for (const auto& old : before) EXPECT_EQ(old->superlayer(), nullptr);
    // The bars' layers and the labels' layers.
    EXPECT_EQ(view->layer()->sublayers().size(), 12u);
}

// Both axes are given a solid grid line, but only horizontal lines for the y ticks are stroked.
TEST_F(BarChartTest, TheBarChartDrawsTheYGridLinesOnly) {
    auto view = chart();
    auto solid = std::make_shared<CAuxiliaryLine>();
    axes->x->setM_auxiliary(solid);
    axes->y->setM_auxiliary(solid);
    PathRecorder recorder(view->bounds().size);
    recorder.draw(*view);
    std::vector<std::string> strokes;
    for (const auto& p : recorder.paths("stroke")) strokes.push_back(p.path);
    EXPECT_EQ(strokes, (std::vector<std::string>{"M 0 136.5 L 150 136.5", "M 0 102.5 L 150 102.5",
                                                 "M 0 68.5 L 150 68.5", "M 0 34.5 L 150 34.5",
                                                 "M 0 0.5 L 150 0.5"}));
}

// A chart built with an empty data-source pointer has no source to ask and no axes to lay out.
TEST_F(BarChartTest, NoDataSourceOrAxesDrawNothingAndTouchesAreIgnored) {
    auto view = std::make_shared<CBarChartSpaceView>(CGRectMake(0, 0, 100, 100),
                                                     std::weak_ptr<CBarChartSpaceDelegate>());
    draw(*view);
    EXPECT_TRUE(view->m_arPlot().empty());
    // Ending a touch with no touches and no event must return without reporting anything.
    view->touchesEnded({}, nullptr);
}
