// A person looking at the four chart kinds side by side on the headless screen: bars, lines
// with an area and a drop shadow, stacked bands and a pie. They wait for the charts to grow,
// tap a bar, a point marker and two slices, turn the pie with one finger and flick it so that
// it spins on. The screen and each chart are kept as pictures before and after.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "CBarChartSpaceView.h"
#include "CChartFactory.h"
#include "CColorFactory.h"
#include "CLineChartSpaceView.h"
#include "CPieChartSpaceView.h"
#include "CStackedLineSpaveView.h"
#include "ChartKindTestSupport.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Shows what was touched in a small callout above the touched element.
class CalloutChartSource : public KindChartSource {
public:
    // Replaces the base bar click handler. It records "bar row col" instead of "view tag row col",
    // keeps no frame and adds a single callout with no null view.
    void BarPlotClickView(const std::string&, const CBarChartSpaceDelegate::ViewAdder& add,
                          CGRect frame, int32_t row, int32_t col) override {
        clicks.push_back("bar " + std::to_string(row) + " " + std::to_string(col));
        // Row and column are shown one-based: row 1, column 1 reads "Row 2 Q2".
        add(callout(frame, "Row " + std::to_string(row + 1) + " Q" + std::to_string(col + 1)));
    }
    void LinePlotClickView(const std::string&, const CLineChartSpaceDelegate::ViewAdder& add,
                           CGRect frame, int32_t row, int32_t col) override {
        // As with bars, the record leaves out the tag, so the test compares only "point row col".
        clicks.push_back("point " + std::to_string(row) + " " + std::to_string(col));
        add(callout(frame, "Line " + std::to_string(row + 1) + " Q" + std::to_string(col + 1)));
    }

private:
    // An 80 by 18 label centred on the element and starting 4 points above its top. For a frame
    // with midX 100 and minY 50, it spans x 60 to 140 and y 46 to 64.
    static std::shared_ptr<UIView> callout(CGRect frame, const std::string& text) {
        auto label = std::make_shared<UILabel>(
            CGRectMake(CGRectGetMidX(frame) - 40, CGRectGetMinY(frame) - 4, 80, 18));
        label->setText(text);
        label->setTextAlignment(NSTextAlignment::Center);
        label->setFont(UIFont::systemFontOfSize(11));
        label->setBackgroundColor(UIColor::colorWithRed(1, 0.95, 0.6, 1));
        return label;
    }
};

class ChartKindsScriptTest : public ::testing::Test {
protected:
    // Each test starts from a freshly reset headless UI and is settled and reset again in
    // TearDown.
    void SetUp() override { resetHeadlessUi(); }
    void TearDown() override { settleAndResetHeadlessUi(); }

    std::shared_ptr<CChartContainView> chart(int32_t kind, CGRect frame,
                                             const std::shared_ptr<CalloutChartSource>& source,
                                             int32_t columns) {
        // The lambda receives the chart's two axes. It gives x the span 0 to columns and y the
        // span 0 to 5, with range and global range equal, a 36-point y width and a dashed
        // light-grey guide line on y.
        auto view = CChartFactory::chartContentViewWithType(
            kind, frame, nullptr,
            [columns](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
                x->setM_range({0, columns});
                x->setM_globalrange({0, columns});
                x->setM_szTag("quarter");
                y->setM_range({0, 5});
                y->setM_globalrange({0, 5});
                y->setM_nWidth(36);
                y->setM_szTag("amount");
                auto dashed = std::make_shared<CAuxiliaryLine>();
                dashed->setM_type(CAuxiliaryLine::kDashed);
                dashed->setM_color(UIColor::lightGrayColor());
                y->setM_auxiliary(dashed);
            },
            source);
        view->setBackgroundColor(UIColor::whiteColor());
        return view;
    }
    static std::shared_ptr<CalloutChartSource> source(int32_t columns) {
        auto s = std::make_shared<CalloutChartSource>();
        // The x titles run Q1 to Qn, one per column; the y titles are six values from 0 to 100 in
        // steps of 20.
        for (int32_t i = 0; i < columns; ++i) s->xTitles.push_back("Q" + std::to_string(i + 1));
        s->yTitles = {"0", "20", "40", "60", "80", "100"};
        return s;
    }
    template <class Space>
    static Space* space(CChartContainView& chart) {
        // The inner space is found by the factory's tag; the result is null if the tag is missing
        // or the view is of another type, which the test asserts against.
        return dynamic_cast<Space*>(chart.viewWithTag(CChartFactory::kChartSpaceTag));
    }
    static CGPoint windowPoint(UIView& view, CGPoint point) {
        // Passing nullptr converts the point to window coordinates, which are the coordinates the
        // script's taps use.
        return view.convertPointToView(point, nullptr);
    }
    // Rounds each coordinate to a whole point for the script text: (12.6, 40.4) becomes "13 40".
    static std::string at(CGPoint p) {
        return std::to_string(static_cast<int>(std::lround(p.x))) + " " +
               std::to_string(static_cast<int>(std::lround(p.y)));
    }
    static void run(const std::string& script, UIWindow& window) {
        // Snapshots named in the script are written to Snapshot::directory(). A failed step is
        // reported with its script line and message; because the assertion is in a helper, it
        // returns from run only.
        const auto result = HostScript::run(script, &window, Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    }

    // The manual clock lives as long as each test, and Clock::advance drives it for the flick's
    // timing.
    ManualClockScope clock;
};

}  // namespace

TEST_F(ChartKindsScriptTest, BarLineStackedAndPieChartsAreTappedAndThePieIsSpun) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 640, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();

    auto barSource = source(4);
    // Two rows of four bars. Only BarPlotClickView is declared among the optional answers.
    barSource->rows = 2;
    barSource->barValues = {{Value(45), Value(70), Value(30), Value(90)},
                            {Value(60), Value(20), Value(55), Value(75)}};
    barSource->answerBar({CBarChartSpaceDelegateOp::BarPlotClickView});
    barSource->barStyle = [](CBarPlotStyle& style, int32_t row, int32_t) {
        // Row 0 gets a two-stop gradient and row 1 a plain colour. Both rows animate and get
        // rounded corners, a 2 by 2 shadow and 9-point titles.
        style.setM_color(row == 0 ? CColorFactory::InitGradientColorWithColorComponents(
                                        {CColorFactory::InitColorWithR(0.1, 0.4, 0.8, 1),
                                         CColorFactory::InitColorWithR(0.4, 0.7, 1, 1)},
                                        {0, 1})
                                  : CColorFactory::InitColorWithR(0.95, 0.55, 0.2, 1));
        style.setM_bRoundcorner(true);
        style.setM_bAnimation(true);
        auto shadow = std::make_shared<CPlotShadow>();
        shadow->setM_offset(CGSizeMake(2, 2));
        style.setM_shadow(shadow);
        auto font = std::make_shared<CFontSet>();
        font->setM_font(UIFont::systemFontOfSize(9));
        style.setM_plottitlefont(font);
    };

    auto lineSource = source(4);
    lineSource->rows = 2;
    lineSource->lineValues = {{"30", "55", "40", "80"}, {"10", "25", "60", "45"}};
    lineSource->answerLine({CLineChartSpaceDelegateOp::LinePlotClickView});
    lineSource->lineStyle = [](CLinePlotStyle& style, int32_t row) {
        const auto color = row == 0 ? CColorFactory::InitColorWithR(0.15, 0.55, 0.3, 1)
                                    : CColorFactory::InitColorWithR(0.8, 0.2, 0.3, 1);
        style.setM_color(color);
        style.setM_bAnimation(true);
        style.setM_style(std::make_shared<CLinePointStyle>());
        auto shadow = std::make_shared<CLinePlotShadow>();
        // Row 0 fills its area with a gradient that fades to zero alpha. Row 1 instead gets a drop
        // shadow 3 points down.
        if (row == 0) {
            shadow->setM_color(CColorFactory::InitGradientColorWithColorComponents(
                {CColorFactory::InitColorWithR(0.15, 0.55, 0.3, 0.6),
                 CColorFactory::InitColorWithR(0.15, 0.55, 0.3, 0)},
                {0, 1}));
        } else {
            shadow->setM_shadowtype(CLinePlotShadow::kDropShadow);
            shadow->setM_offset(CGSizeMake(0, 3));
        }
        style.setM_shadow(shadow);
        auto font = std::make_shared<CFontSet>();
        font->setM_font(UIFont::systemFontOfSize(9));
        style.setM_plottitlefont(font);
    };

    auto stackedSource = source(4);
    stackedSource->rows = 3;
    // The factory helper derives the plotted table from the 3 by 4 raw values, and each result row
    // is then copied into Values.
    const auto stackedValues = CChartFactory::CaleStackedValue(3, 4, [](uint32_t r, uint32_t c) {
        const double v[3][4] = {{20, 25, 15, 30}, {15, 20, 30, 25}, {10, 20, 25, 30}};
        return v[r][c];
    });
    for (const auto& row : stackedValues) {
        std::vector<Value> values;
        for (const auto& v : row) values.emplace_back(v);
        stackedSource->stackedValues.push_back(values);
    }
    stackedSource->stackedStyle = [](CStackedLinePlotStyle& style, int32_t row) {
        // row indexes hues directly, so only rows 0 to 2 have colours; rows is 3 to match.
        const double hues[3][3] = {{0.2, 0.45, 0.85}, {0.95, 0.6, 0.1}, {0.3, 0.7, 0.35}};
        style.setM_color(
            CColorFactory::InitColorWithR(hues[row][0], hues[row][1], hues[row][2], 1));
    };

    // The pie needs no x titles, so columns is 0. Its four values add up to 100.
    auto pieSource = source(0);
    pieSource->pieValues = {"35", "20", "25", "20"};
    pieSource->pieRadius = 90;
    pieSource->pieTextFromCenter = 60;
    // Only PieTextFromCenter is declared among the pie's optional answers, so the 60-point label
    // distance is used.
    pieSource->answerPie({CPieChartSpaceDelegateOp::PieTextFromCenter});
    pieSource->pieStyle = [](CPlotStyle& style, int32_t i) {
        const double colors[4][3] = {
            {0.25, 0.5, 0.9}, {0.95, 0.45, 0.3}, {0.35, 0.75, 0.45}, {0.95, 0.8, 0.25}};
        // Slice 0 takes a gradient, so colors[0] is never read.
        if (i == 0)
            style.setM_color(CColorFactory::InitGradientColorWithColorComponents(
                {CColorFactory::InitColorWithR(0.55, 0.75, 1, 1),
                 CColorFactory::InitColorWithR(0.15, 0.35, 0.8, 1)},
                {0, 1}));
        else
            style.setM_color(
                CColorFactory::InitColorWithR(colors[i][0], colors[i][1], colors[i][2], 1));
        auto font = std::make_shared<CFontSet>();
        font->setM_color(UIColor::whiteColor());
        style.setM_plottitlefont(font);
    };

    // The four kinds are laid out as a 2 by 2 grid of 320 by 240 tiles that fill the 640 by 480
    // window.
    auto bars = chart(1, CGRectMake(0, 0, 320, 240), barSource, 4);
    auto lines = chart(2, CGRectMake(320, 0, 320, 240), lineSource, 4);
    auto stacked = chart(3, CGRectMake(0, 240, 320, 240), stackedSource, 4);
    auto pie = chart(4, CGRectMake(320, 240, 320, 240), pieSource, 4);
    for (const auto& c : {bars, lines, stacked, pie}) window->addSubview(c);

    // The first picture shows the charts as they start to grow; then they are in place.
    run("snapshot \"chart_kinds_start.png\"\nwait 2\nsnapshot \"chart_kinds_before.png\"\n",
        *window);
    // Pairs each chart with its name for the per-chart before and after pictures.
    const std::pair<const char*, CChartContainView*> each[] = {
        {"bar", bars.get()}, {"line", lines.get()}, {"stacked", stacked.get()}, {"pie", pie.get()}};
    for (const auto& [name, view] : each)
        EXPECT_FALSE(Snapshot::save(*view, std::string("chart_kind_") + name + "_before").empty());

    auto* barSpace = space<CBarChartSpaceView>(*bars);
    auto* lineSpace = space<CLineChartSpaceView>(*lines);
    auto* pieSpace = space<CPieChartSpaceView>(*pie);
    ASSERT_TRUE(barSpace && lineSpace && pieSpace);
    // Eight plots are expected for both bars and lines: 2 rows times 4 columns.
    ASSERT_EQ(barSpace->m_arPlot().size(), 8u);
    ASSERT_EQ(lineSpace->m_arPlot().size(), 8u);
    ASSERT_TRUE(pieSpace->pieView());
    EXPECT_TRUE(pieSpace->pieView()->isUserInteractionEnabled());

    // Taps go to the centre of bar plot 3 and line plot 2, converted to window points.
    const CGRect bar = barSpace->m_arPlot()[3]->m_frame();
    const CGPoint barPoint =
        windowPoint(*barSpace, CGPointMake(CGRectGetMidX(bar), CGRectGetMidY(bar)));
    const CGRect marker = lineSpace->m_arPlot()[2]->m_frame();
    const CGPoint markerPoint =
        windowPoint(*lineSpace, CGPointMake(CGRectGetMidX(marker), CGRectGetMidY(marker)));
    UIView* pieView = pieSpace->pieView();
    // (100, 100) in the pie view is taken as the centre. polar gives window points at a radius and
    // angle from it, and angles grow clockwise on screen because y grows downward.
    const CGPoint centre = windowPoint(*pieView, CGPointMake(100, 100));
    const auto polar = [&centre](double r, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return CGPointMake(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    };
    // The first slice lies from 0° to 126°, the second from 126° to 198°.
    run("tap " + at(barPoint) + "\ntap " + at(markerPoint) + "\ntap " + at(polar(50, 60)) +
            "\ntap " + at(polar(50, 160)) + "\nwait 0.5\nsnapshot \"chart_kinds_tapped.png\"\n",
        *window);
    // Each tap on a bar or marker is reported exactly once. The two pie taps, at 60° in the first
    // slice and 160° in the second, are checked through the selection layer instead.
    EXPECT_EQ(barSource->clicks, (std::vector<std::string>{"bar 1 1"}));
    EXPECT_EQ(lineSource->clicks, (std::vector<std::string>{"point 0 1"}));
    ASSERT_TRUE(pieSpace->m_selectlayer());
    // The selection layer is expected to be the pie view's third sublayer.
    EXPECT_EQ(pieView->layer()->sublayers()[2], pieSpace->m_selectlayer());

    // A slow turn with one finger: the pie turns with it, the labels stay upright.
    run("drag " + at(polar(70, -60)) + " to " + at(polar(70, 10)) + " steps 12 seconds 0.6\n",
        *window);
    const double turned = JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*pieView);
    // The drag sweeps 70°, from -60° to 10°; a turn of 0.5 radians (about 29°) or less fails.
    EXPECT_GT(turned, 0.5);
    // A flick: the finger lifts a moment after its last move, and the pie spins on.
    HeadlessHost::touchDown(polar(70, 20));
    // Four moves of 5° each, 20 ms apart, carry the finger from 20° to 40°; the lift follows 10 ms
    // after the last move.
    for (int step = 1; step <= 4; ++step) {
        Clock::advance(0.02);
        HeadlessHost::touchMove(polar(70, 20 + 5 * step));
    }
    Clock::advance(0.01);
    HeadlessHost::touchUp();
    const double spun = JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*pieView);
    // The finger moved only 20° during the flick, so more than 20° beyond the earlier turn means
    // the pie kept spinning after the lift.
    EXPECT_GT(spun - turned, 20 * std::numbers::pi / 180);
    // Each label's rotation must be the negative of the pie's, to within 1e-4 radians, which keeps
    // the labels upright.
    for (const auto& label : pieView->subviews())
        EXPECT_NEAR(JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*label), -spun, 1e-4);

    run("wait 1\nsnapshot \"chart_kinds_after.png\"\n", *window);
    // The per-chart after pictures are taken only after the one-second wait, so the spin has time
    // to run on.
    for (const auto& [name, view] : each)
        EXPECT_FALSE(Snapshot::save(*view, std::string("chart_kind_") + name + "_after").empty());
    window->setHidden(true);
}
