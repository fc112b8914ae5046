// The pie chart: slice angles and geometry, the fan-out and the labels, pulling slices out,
// turning the pie with one finger, redraws and bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "AnimationEngine.h"
#include "CChartFactory.h"
#include "CColorFactory.h"
#include "CPieChartSpaceView.h"
#include "CPieSliceLayer.h"
#include "CPieView.h"
#include "ChartKindTestSupport.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Each test draws three values, 1, 1 and 2, at radius 80, coloured red, green and blue by index
// and given a font. The clock is manual, so animations move only when Clock::advance is called.
class PieChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        window->makeKeyAndVisible();
        source->pieValues = {"1", "1", "2"};
        source->pieRadius = 80;
        // i is the slice index; the font set is what lets a label measure its text, as the test
        // without a font shows.
        source->pieStyle = [](CPlotStyle& style, int32_t i) {
            style.setM_color(i == 0   ? UIColor::redColor()
                             : i == 1 ? UIColor::greenColor()
                                      : UIColor::blueColor());
            style.setM_plottitlefont(std::make_shared<CFontSet>());
        };
    }
    void TearDown() override {
        window->setHidden(true);
        settleAndResetHeadlessUi();
    }

    // A pie chart of 300 × 200 in the window at the origin, drawn as its layer displays.
    std::shared_ptr<CPieChartSpaceView> chart(CGRect frame = CGRectMake(0, 0, 300, 200)) {
        // In a 300 × 200 frame the pie view is the 200 × 200 square centred across, at x = (300 −
        // 200) / 2 = 50.
        auto view = std::make_shared<CPieChartSpaceView>(frame, source);
        window->addSubview(view);
        redraw(*view);
        return view;
    }
    // setNeedsDisplay followed by displayIfNeeded forces the draw now, and the draw is what builds
    // the pie view and its slices.
    static void redraw(CPieChartSpaceView& view) {
        view.setNeedsDisplay();
        view.layer()->displayIfNeeded();
    }
    // Only slice layers are kept; the plain reference layer fails the dynamic_cast and is skipped.
    static std::vector<CPieSliceLayer*> slices(CPieChartSpaceView& view) {
        std::vector<CPieSliceLayer*> out;
        if (!view.pieView()) return out;
        for (const auto& layer : view.pieView()->layer()->sublayers())
            if (auto* slice = dynamic_cast<CPieSliceLayer*>(layer.get())) out.push_back(slice);
        return out;
    }
    static std::vector<UILabel*> labels(CPieChartSpaceView& view) {
        std::vector<UILabel*> out;
        if (!view.pieView()) return out;
        for (const auto& sub : view.pieView()->subviews())
            if (auto* label = dynamic_cast<UILabel*>(sub.get())) out.push_back(label);
        return out;
    }
    // A point of the window at a distance from the pie's centre (150, 100) and an angle.
    static CGPoint polar(double distance, double angle) {
        return CGPointMake(150 + distance * std::cos(angle), 100 + distance * std::sin(angle));
    }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    std::shared_ptr<KindChartSource> source = std::make_shared<KindChartSource>();
};

}  // namespace

TEST_F(PieChartTest, SlicesShareTheTurnFromThreeOClockClockwise) {
    auto view = chart();
    ASSERT_TRUE(view->pieView());
    EXPECT_EQ(view->pieView()->frame(), CGRectMake(50, 0, 200, 200));
    const auto s = slices(*view);
    ASSERT_EQ(s.size(), 3u);
    // The values 1, 1 and 2 sum to 4, giving a quarter, a quarter and a half of the turn: 0 to
    // π/2, π/2 to π and π to 2π.
    const double expected[][2] = {{0, kPi / 2}, {kPi / 2, kPi}, {kPi, 2 * kPi}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(s[i]->m_startangle(), expected[i][0], 1e-6) << i;
        EXPECT_NEAR(s[i]->m_endangle(), expected[i][1], 1e-6) << i;
        // Radius 80 in the 200 square gives an inset of 100 − 80 = 20 and a side of 160.
        EXPECT_EQ(s[i]->frame(), CGRectMake(20, 20, 160, 160)) << i;
        EXPECT_EQ(s[i]->strokeWidth(), 0.5f) << i;
    }
    ASSERT_TRUE(s[0]->m_fillcolor());
    EXPECT_EQ(s[0]->m_fillcolor()->cgColor(), UIColor::redColor()->cgColor());
    // The reference layer lies lowest, at the slices' home.
    const auto& reference = view->pieView()->layer()->sublayers().front();
    EXPECT_FALSE(dynamic_cast<CPieSliceLayer*>(reference.get()));
    EXPECT_EQ(reference->frame(), CGRectMake(20, 20, 160, 160));
}

TEST_F(PieChartTest, SlicesFanOutTogetherAndLabelsFollowAtTheRadius) {
    auto view = chart();
    // There is one animation per slice, moving both angles together over 0.5 s.
    ASSERT_EQ(AnimationEngine::log().size(), 3u);
    for (const auto& e : AnimationEngine::log()) {
        EXPECT_EQ(e.keyPath, "m_startangle,m_endangle");
        EXPECT_EQ(e.duration, 0.5);
    }
    EXPECT_TRUE(labels(*view).empty());
    EXPECT_FALSE(view->pieView()->isUserInteractionEnabled());
    // At 0.49 s the fan-out is not done; by 0.51 s the labels are added and touches are enabled.
    Clock::advance(0.49);
    EXPECT_TRUE(labels(*view).empty());
    Clock::advance(0.02);
    EXPECT_TRUE(view->pieView()->isUserInteractionEnabled());
    const auto shown = labels(*view);
    ASSERT_EQ(shown.size(), 3u);
    const double middles[] = {kPi / 4, 3 * kPi / 4, 3 * kPi / 2};
    const char* texts[] = {"1", "1", "2"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i]->text(), texts[i]) << i;
        // Labels sit at the radius on each slice's middle angle in pie coordinates; for slice 0,
        // π/4 gives about (156.57, 156.57).
        EXPECT_NEAR(shown[i]->center().x, 100 + 80 * std::cos(middles[i]), 1e-4) << i;
        EXPECT_NEAR(shown[i]->center().y, 100 + 80 * std::sin(middles[i]), 1e-4) << i;
    }
    // Each label fades in over 0.3 s.
    EXPECT_EQ(shown[0]->alpha(), 1);
    EXPECT_EQ(AnimationEngine::log().back().duration, 0.3);
}

TEST_F(PieChartTest, TheLabelDistanceMayBeGivenAndTheRadiusIsCutToThePiesSide) {
    struct Case {
        const char* name;
        float radius;
        bool answersDistance;
        CGRect frame;
        CGRect slices;
        CGFloat labelX;
    };
    // Radius 500 is cut to the pie's side of 200, so the slice frame is 100 − 200 = −100 with side
    // 400. The tall 120 × 300 chart gets a 120 square with centre 60, and radius 50 gives inset
    // 10.
    const Case cases[] = {
        {"radius 80", 80, false, CGRectMake(0, 0, 300, 200), CGRectMake(20, 20, 160, 160),
         100 + 80},
        {"radius 500 is cut to the side", 500, false, CGRectMake(0, 0, 300, 200),
         CGRectMake(-100, -100, 400, 400), 100 + 200},
        {"labels at 30 from the centre", 80, true, CGRectMake(0, 0, 300, 200),
         CGRectMake(20, 20, 160, 160), 100 + 30},
        {"a tall chart", 50, true, CGRectMake(0, 0, 120, 300), CGRectMake(10, 10, 100, 100),
         60 + 30},
    };
    for (const auto& c : cases) {
        source->pieValues = {"1"};
        source->pieRadius = c.radius;
        source->pieTextFromCenter = 30;
        // Declaring PieTextFromCenter makes the source's distance of 30 apply; without it the
        // labels sit at the radius.
        if (c.answersDistance) source->answerPie({CPieChartSpaceDelegateOp::PieTextFromCenter});
        auto view = chart(c.frame);
        ASSERT_EQ(slices(*view).size(), 1u) << c.name;
        EXPECT_EQ(slices(*view)[0]->frame(), c.slices) << c.name;
        Clock::advance(1);
        ASSERT_EQ(labels(*view).size(), 1u) << c.name;
        // A single slice's middle is at half a turn: the label sits left of the centre.
        EXPECT_NEAR(labels(*view)[0]->center().x,
                    2 * (c.frame.size.width < c.frame.size.height ? 60 : 100) - c.labelX, 1e-4)
            << c.name;
        view->removeFromSuperview();
    }
    auto tall = chart(CGRectMake(0, 0, 120, 300));
    // The tall chart's pie view is centred down: y = (300 − 120) / 2 = 90.
    EXPECT_EQ(tall->pieView()->frame(), CGRectMake(0, 90, 120, 120));
}

TEST_F(PieChartTest, ATouchPullsASliceOutAndTheNextPutsItBack) {
    auto view = chart();
    Clock::advance(1);
    const auto s = slices(*view);
    const CGPoint home = s[0]->position();
    const CGPoint home1 = s[1]->position();
    const double m0 = kPi / 4, m1 = 3 * kPi / 4;

    // 40 points from the centre on slice 0's middle angle is inside radius 80, so the tap hits
    // slice 0.
    HeadlessHost::tap(polar(40, m0));
    EXPECT_EQ(view->m_selectlayer().get(), s[0]);
    // The pulled slice moves 10 points out along its middle angle.
    EXPECT_NEAR(s[0]->position().x, home.x + 10 * std::cos(m0), 1e-4);
    EXPECT_NEAR(s[0]->position().y, home.y + 10 * std::sin(m0), 1e-4);

    // A second tap on the pulled slice puts it home and clears the selection.
    HeadlessHost::tap(polar(40, m0));
    EXPECT_EQ(view->m_selectlayer(), nullptr);
    EXPECT_EQ(s[0]->position(), home);

    HeadlessHost::tap(polar(40, m0));
    // Selecting another slice puts the first one back home.
    HeadlessHost::tap(polar(60, m1));
    EXPECT_EQ(view->m_selectlayer().get(), s[1]);
    EXPECT_EQ(s[0]->position(), home);
    EXPECT_NEAR(s[1]->position().x, home1.x + 10 * std::cos(m1), 1e-4);

    // Inside the pie's square but outside the circle: nothing changes.
    HeadlessHost::tap(CGPointMake(55, 5));
    EXPECT_EQ(view->m_selectlayer().get(), s[1]);
    // Outside the pie view altogether: nothing either.
    HeadlessHost::tap(CGPointMake(290, 190));
    EXPECT_EQ(view->m_selectlayer().get(), s[1]);
}

TEST_F(PieChartTest, OneFingerTurnsThePieAndTheLabelsStayUpright) {
    auto view = chart();
    Clock::advance(1);
    UIView* pie = view->pieView();
    HeadlessHost::touchDown(polar(60, 0));
    Clock::advance(0.05);
    HeadlessHost::touchMove(polar(60, 0.2));
    Clock::advance(0.05);
    HeadlessHost::touchMove(polar(60, 0.5));
    // The pie turns by the 0.5 rad the finger swept, and each label turns by −0.5 rad, so their
    // sum stays zero.
    EXPECT_NEAR(JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*pie), 0.5, 1e-5);
    for (auto* label : labels(*view))
        EXPECT_NEAR(JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*label), -0.5, 1e-5);
    // Released at 0.3 rad in 0.05 s: 6 rad/s spins the pie 0.6 rad further in 0.2 s.
    Clock::advance(0.05);
    HeadlessHost::touchUp();
    EXPECT_NEAR(JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*pie), 1.1, 1e-4);
    for (auto* label : labels(*view))
        EXPECT_NEAR(JQOneFingerRotationGestureRecognizer::rotationAngleOfView(*label), -1.1, 1e-4);
    Clock::advance(0.3);
    // The drag pulled nothing out.
    EXPECT_EQ(view->m_selectlayer(), nullptr);
}

TEST_F(PieChartTest, NoValuesOrNoPositiveSumMakeNoSlicesLabelsOrInteraction) {
    // The cases are empty, all zero, all negative and unparsable; none of them gives a positive
    // sum.
    const std::vector<std::vector<std::string>> cases = {{}, {"0", "0"}, {"-1", "-3"}, {"x"}};
    for (const auto& values : cases) {
        source->pieValues = values;
        auto view = chart();
        Clock::advance(1);
        EXPECT_TRUE(slices(*view).empty());
        EXPECT_TRUE(labels(*view).empty());
        ASSERT_TRUE(view->pieView());
        EXPECT_FALSE(view->pieView()->isUserInteractionEnabled());
        HeadlessHost::tap(CGPointMake(150, 100));
        EXPECT_EQ(view->m_selectlayer(), nullptr);
        view->removeFromSuperview();
    }
}

TEST_F(PieChartTest, WithoutALabelFontASliceShowsNoValueLabel) {
    // This style sets only a colour and gives no font.
    source->pieStyle = [](CPlotStyle& style, int32_t) { style.setM_color(UIColor::redColor()); };
    auto view = chart();
    Clock::advance(1);
    // The labels are placed, as the slices finish, but measure nothing.
    const auto placed = labels(*view);
    ASSERT_EQ(placed.size(), 3u);
    // Without a font each label is placed but has a zero size.
    for (auto* label : placed) EXPECT_EQ(label->bounds().size, CGSizeZero);
    EXPECT_TRUE(view->pieView()->isUserInteractionEnabled());
}

TEST_F(PieChartTest, NegativeValuesCountAsNothing) {
    source->pieValues = {"-5", "1", "abc", "1"};
    auto view = chart();
    const auto s = slices(*view);
    ASSERT_EQ(s.size(), 4u);
    // −5 and "abc" both count as 0, so the sum is 2: slice 0 spans nothing, slice 1 runs 0 to π
    // and slice 3 runs π to 2π.
    EXPECT_EQ(s[0]->m_endangle(), 0);
    EXPECT_NEAR(s[1]->m_endangle(), kPi, 1e-6);
    EXPECT_NEAR(s[3]->m_endangle(), 2 * kPi, 1e-6);
}

TEST_F(PieChartTest, ARedrawReplacesThePieAndForgetsThePulledOutSlice) {
    auto view = chart();
    Clock::advance(1);
    HeadlessHost::tap(polar(40, kPi / 4));
    ASSERT_TRUE(view->m_selectlayer());
    UIView* oldPie = view->pieView();
    redraw(*view);
    // The redraw builds a new pie view, drops the old one and clears the selection, leaving one
    // subview.
    EXPECT_NE(view->pieView(), oldPie);
    EXPECT_EQ(view->m_selectlayer(), nullptr);
    EXPECT_EQ(view->subviews().size(), 1u);
    Clock::advance(1);
    HeadlessHost::tap(polar(40, kPi / 4));
    EXPECT_EQ(view->m_selectlayer().get(), slices(*view)[0]);
}

TEST_F(PieChartTest, TheSliceLayerPaintsItsSectorAndKeepsItForHitTests) {
    CPieSliceLayer slice;
    // A 100 × 60 frame puts the centre at (50, 30) with radius min(50, 30) = 30.
    slice.setFrame(CGRectMake(0, 0, 100, 60));
    slice.setM_startangle(0);
    slice.setM_endangle(static_cast<float>(kPi / 2));
    slice.setM_fillcolor(UIColor::redColor());
    slice.setM_strokecolor(UIColor::blackColor());
    slice.setStrokeWidth(0.5);
    // Only the angle keys ask for a redraw; moving the layer does not.
    EXPECT_TRUE(slice.needsDisplayForKey("m_startangle"));
    EXPECT_TRUE(slice.needsDisplayForKey("m_endangle"));
    EXPECT_FALSE(slice.needsDisplayForKey("position"));
    PathRecorder recorder(CGSizeMake(100, 60));
    slice.drawInContext(recorder.context());
    const auto painted = recorder.paths();
    ASSERT_EQ(painted.size(), 2u);
    EXPECT_EQ(painted[0].op, "fill");
    EXPECT_EQ(painted[1].op, "stroke");
    // From the centre out to the start of the arc (curves are not written out).
    EXPECT_EQ(painted[0].path.substr(0, 15), "M 50 30 L 80 30");
    // The radius is the smaller half: 30.
    EXPECT_TRUE(slice.m_pathref().containsPoint(CGPointMake(60, 40)));
    EXPECT_FALSE(slice.m_pathref().containsPoint(CGPointMake(40, 40)));
    EXPECT_FALSE(slice.m_pathref().containsPoint(CGPointMake(75, 55)));

    // An animated copy paints the same slice.
    auto copy = std::dynamic_pointer_cast<CPieSliceLayer>(slice.copyLayer());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->m_endangle(), slice.m_endangle());
    EXPECT_EQ(copy->m_fillcolor(), slice.m_fillcolor());
    EXPECT_EQ(copy->strokeWidth(), 0.5f);
    // A number is accepted for an angle key; a point is refused with false.
    EXPECT_TRUE(copy->setValueForKeyPath("m_startangle", 0.25));
    EXPECT_EQ(copy->m_startangle(), 0.25f);
    EXPECT_FALSE(copy->setValueForKeyPath("m_endangle", CGPointMake(1, 1)));

    // A gradient shades radially without an outline; no colour paints nothing.
    slice.setM_fillcolor(CColorFactory::InitGradientColorWithColorComponents(
        {UIColor::redColor(), UIColor::blueColor()}, {0, 1}));
    PathRecorder shaded(CGSizeMake(100, 60));
    slice.drawInContext(shaded.context());
    EXPECT_TRUE(shaded.paths("stroke").empty());
    slice.setM_fillcolor(nullptr);
    slice.setM_strokecolor(nullptr);
    PathRecorder blank(CGSizeMake(100, 60));
    slice.drawInContext(blank.context());
    EXPECT_TRUE(blank.paths().empty());
}

TEST_F(PieChartTest, AnInterruptedFanOutPlacesNoLabel) {
    auto view = chart();
    // Interrupted animations never complete, so no label is placed and touches stay off.
    AnimationEngine::interruptAll();
    Clock::advance(1);
    EXPECT_TRUE(labels(*view).empty());
    EXPECT_FALSE(view->pieView()->isUserInteractionEnabled());
}

TEST_F(PieChartTest, TheFactoryMakesThePieWithoutAxesAndWithoutADataSourceNothingBreaks) {
    // Type 4 builds the pie in a container with no x axis view.
    auto container = CChartFactory::chartContentViewWithType(4, CGRectMake(0, 0, 320, 240), nullptr,
                                                             nullptr, source);
    auto* space =
        dynamic_cast<CPieChartSpaceView*>(container->viewWithTag(CChartFactory::kChartSpaceTag));
    ASSERT_TRUE(space);
    EXPECT_EQ(space->m_xaxisview(), nullptr);
    // An empty weak_ptr leaves the chart with no data source; drawing gives no slices, and a touch
    // end with no touches must return.
    auto orphan = std::make_shared<CPieChartSpaceView>(CGRectMake(0, 0, 100, 100),
                                                       std::weak_ptr<CPieChartSpaceDelegate>());
    redraw(*orphan);
    EXPECT_TRUE(slices(*orphan).empty());
    orphan->touchesEnded({}, nullptr);
}
