// A person looking at charts of every layout on the headless screen: the axes alone (a chart
// of no plot kind) above, the same axes with solid and dashed grid lines below; the lower
// chart of the scrolling layouts dragged sideways. Each screen is kept as a picture.

#include <gtest/gtest.h>

#include "CChartFactory.h"
#include "CChartSpaceView.h"
#include "ChartTestSupport.h"
#include "Clock.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "Snapshot.h"
#include "UIWindow.h"

namespace {

struct ChartScreen {
    const char* name;
    SAxisCoordRange xr, xg, yr, yg;
    bool floating;
    const char* script;
};

class ChartScriptTest : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessUi(); }
    void TearDown() override { settleAndResetHeadlessUi(); }

    // A chart of the kind at the frame with the screen's axes; the grid lines are x solid
    // and y dashed, in grey.
    std::shared_ptr<CChartContainView> chart(int32_t kind, CGRect frame, const ChartScreen& s) {
        const auto source = std::make_shared<RecordingChartSource>();
        for (int32_t i = s.xg.m_n1; i < s.xg.m_n2; ++i)
            source->xTitles.push_back(s.xg.m_n1 < 0 ? std::to_string(i)
                                                    : std::to_string(i + 1) + "月");
        for (int32_t i = s.yg.m_n1; i <= s.yg.m_n2; ++i)
            source->yTitles.push_back(std::to_string(i * 200));
        sources.push_back(source);
        auto view = CChartFactory::chartContentViewWithType(
            kind, frame, nullptr,
            [&s](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
                x->setM_range(s.xr);
                x->setM_globalrange(s.xg);
                x->setM_bFloat(s.floating);
                y->setM_range(s.yr);
                y->setM_globalrange(s.yg);
                y->setM_nWidth(40);
                auto solid = std::make_shared<CAuxiliaryLine>();
                solid->setM_color(UIColor::grayColor());
                x->setM_auxiliary(solid);
                auto dashed = std::make_shared<CAuxiliaryLine>();
                dashed->setM_type(CAuxiliaryLine::kDashed);
                dashed->setM_color(UIColor::grayColor());
                y->setM_auxiliary(dashed);
            },
            source);
        view->setBackgroundColor(UIColor::whiteColor());
        return view;
    }

    ManualClockScope clock;
    std::vector<std::shared_ptr<RecordingChartSource>> sources;
};

}  // namespace

TEST_F(ChartScriptTest, ChartsOfEveryLayoutWithAxesAloneAndWithGridLines) {
    const ChartScreen screens[] = {
        {"chart_layout_1", {0, 4}, {0, 4}, {0, 5}, {0, 5}, false, ""},
        {"chart_layout_2", {0, 4}, {0, 4}, {-5, 0}, {-5, 0}, false, ""},
        {"chart_layout_3",
         {0, 4},
         {0, 8},
         {0, 5},
         {0, 5},
         false,
         "drag 250 360 to 90 360 steps 10 seconds 0.4\nwait 2\n"},
        {"chart_layout_3_fixed_y_axis",
         {0, 4},
         {0, 8},
         {0, 5},
         {0, 5},
         true,
         "drag 250 360 to 90 360 steps 10 seconds 0.4\nwait 2\n"},
        {"chart_layout_4", {0, 4}, {0, 4}, {-2, 3}, {-2, 3}, false, ""},
        {"chart_layout_5", {-2, 2}, {-2, 2}, {0, 5}, {0, 5}, false, ""},
        {"chart_layout_6", {-2, 2}, {-2, 2}, {-2, 3}, {-2, 3}, false, ""},
    };
    for (const auto& s : screens) {
        auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->setBackgroundColor(UIColor::whiteColor());
        window->makeKeyAndVisible();
        auto axesOnly = chart(7, CGRectMake(0, 0, 320, 240), s);
        // A line chart with no lines: its plot area draws the grid lines of both axes.
        auto withGrid = chart(2, CGRectMake(0, 240, 320, 240), s);
        window->addSubview(axesOnly);
        window->addSubview(withGrid);
        ASSERT_FALSE(withGrid->viewWithTag(CChartFactory::kChartSpaceTag) == nullptr) << s.name;
        ASSERT_TRUE(axesOnly->viewWithTag(CChartFactory::kChartSpaceTag) == nullptr) << s.name;

        const auto result =
            HostScript::run(std::string(s.script) + "snapshot \"" + s.name + ".png\"\n",
                            window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << s.name << ": " << result.message;

        if (s.xg.m_n2 > s.xr.m_n2) {
            // The lower chart was dragged sideways: the whole chart scrolled, or only the plot
            // beside the y axis; the upper one stayed.
            auto* inner = withGrid->viewWithTag(CChartFactory::kInnerScrollTag);
            auto* outer = withGrid->viewWithTag(CChartFactory::kOuterScrollTag);
            auto* scrolled = dynamic_cast<UIScrollView*>(s.floating ? inner : outer);
            ASSERT_TRUE(scrolled);
            EXPECT_GT(scrolled->contentOffset().x, 0) << s.name;
            EXPECT_LE(scrolled->contentOffset().x, scrolled->maximumContentOffset().x) << s.name;
            auto* still = dynamic_cast<UIScrollView*>(axesOnly->viewWithTag(
                s.floating ? CChartFactory::kInnerScrollTag : CChartFactory::kOuterScrollTag));
            EXPECT_EQ(still->contentOffset().x, 0) << s.name;
        }
        window->setHidden(true);
    }
}
