// The axis views: ticks computed from the titles, the full range, the spacing and the tag
// direction; the axis line, tick marks and labels drawn; pictures of both.

#include <gtest/gtest.h>

#include "ChartTestSupport.h"
#include "HeadlessUiState.h"
#include "NSStringExtend.h"
#include "Snapshot.h"
#include "UILabel.h"

namespace {

// Headless UI state is reset before and settled after each test. A single recording source is
// shared by every case of a test, and its title lists are overwritten case by case.
class AxisViewTest : public ::testing::Test {
protected:
    void SetUp() override { resetHeadlessUi(); }
    void TearDown() override { settleAndResetHeadlessUi(); }

    std::shared_ptr<RecordingChartSource> source = std::make_shared<RecordingChartSource>();
};

// xsOf returns the tick x positions in m_arCoordpoint order, which matches the order in which the
// expectations list them.
std::vector<CGFloat> xsOf(const CXAxisView& view) {
    std::vector<CGFloat> xs;
    for (const auto& p : view.m_arCoordpoint()) xs.push_back(p->m_frame().origin.x);
    return xs;
}

std::vector<CGFloat> ysOf(const CYAxisView& view) {
    std::vector<CGFloat> ys;
    for (const auto& p : view.m_arCoordpoint()) ys.push_back(p->m_frame().origin.y);
    return ys;
}

std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<CCoordPoint>>& points) {
    std::vector<std::string> titles;
    for (const auto& p : points) titles.push_back(p->m_szTitle());
    return titles;
}

// labelsOf keeps only direct UILabel subviews, in subview order; the tests compare label i with
// tick i, so they expect labels to be added in tick order.
std::vector<UILabel*> labelsOf(UIView& view) {
    std::vector<UILabel*> labels;
    for (const auto& sub : view.subviews())
        if (auto* label = dynamic_cast<UILabel*>(sub.get())) labels.push_back(label);
    return labels;
}

}  // namespace

TEST_F(AxisViewTest, XTicksFollowTheTitlesTheFullRangeAndTheSpacing) {
    struct Case {
        const char* name;
        SAxisCoordRange global;
        int titles;
        float spacing;
        bool extend;
        std::vector<CGFloat> xs;
    };
    // The titles decide how many ticks there are, within the range. Four titles at spacing 100
    // would put the last tick at x 300, on the right edge of a 300-wide view, so it is expected at
    // 299. With range −2..2, at most five ticks appear, and never more than there are titles. Any
    // range that is empty, ends at or below zero, or starts above zero gives no ticks, and so do
    // zero titles.
    const Case cases[] = {
        {"one per title", {0, 3}, 3, 80, false, {0, 80, 160}},
        {"extended by an empty title", {0, 3}, 3, 80, true, {0, 80, 160, 240}},
        {"tick on the right edge moves inside", {0, 3}, 4, 100, false, {0, 100, 200, 299}},
        {"the titles decide, not the range", {0, 3}, 6, 40, false, {0, 40, 80, 120, 160, 200}},
        {"both sides of zero", {-2, 2}, 5, 50, false, {0, 50, 100, 150, 200}},
        {"both sides: no more than the range", {-2, 2}, 8, 50, false, {0, 50, 100, 150, 200}},
        {"both sides: no more than the titles", {-2, 2}, 3, 50, false, {0, 50, 100}},
        {"both sides: fewer titles than below zero", {-2, 2}, 1, 50, false, {0}},
        {"empty range", {0, 0}, 3, 80, false, {}},
        {"range not starting at zero", {1, 5}, 3, 80, false, {}},
        {"negative range only", {-2, 0}, 3, 80, false, {}},
        {"no titles", {0, 3}, 0, 80, false, {}},
    };
    for (const auto& c : cases) {
        auto axis = std::make_shared<CXAxis>();
        axis->setM_globalrange(c.global);
        axis->setM_nSeqperlength(c.spacing);
        axis->setM_bExtendendtag(c.extend);
        axis->setM_szTag("sales");
        // The source's title list is replaced for each case, so no titles carry over from the case
        // before.
        source->xTitles = countingTitles(c.titles);
        CXAxisView view(CGRectMake(0, 0, 300, 30), axis);
        view.setM_delegate(source);
        view.CaleXAxis();
        EXPECT_EQ(xsOf(view), c.xs) << c.name;
        // Each X tick is a 1 × 10 mark at the top of the view, for the default direction.
        for (const auto& p : view.m_arCoordpoint()) {
            EXPECT_EQ(p->m_frame().origin.y, 0) << c.name;
            EXPECT_EQ(p->m_frame().size, CGSizeMake(1, 10)) << c.name;
        }
        if (c.extend) {
            // The extra tick added for the extended end carries an empty title, which makes four
            // ticks from three titles.
            EXPECT_EQ(view.m_arCoordpoint().back()->m_szTitle(), "") << c.name;
        }
    }
    // The first thing the view asks its source for is the X titles, using the axis tag "sales".
    EXPECT_EQ(source->log.front(), "x titles sales");
}

TEST_F(AxisViewTest, XTicksLieAtTheBottomWhenTheAxisIsAboveThePlot) {
    auto axis = std::make_shared<CXAxis>();
    axis->setM_globalrange({0, 2});
    axis->setM_nSeqperlength(50);
    // Direction 2 moves the ticks to the bottom: y is 30 − 10 = 20 in a 30-high view.
    axis->setM_tagdirection(2);
    source->xTitles = {"a", "b"};
    CXAxisView view(CGRectMake(0, 0, 100, 30), axis);
    view.setM_delegate(source);
    view.CaleXAxis();
    ASSERT_EQ(view.m_arCoordpoint().size(), 2u);
    EXPECT_EQ(view.m_arCoordpoint()[1]->m_frame(), CGRectMake(50, 20, 1, 10));
    EXPECT_EQ(titlesOf(view.m_arCoordpoint()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AxisViewTest, YTicksFollowTheTitlesTheFullRangeAndTheSpacing) {
    struct Case {
        const char* name;
        SAxisCoordRange global;
        int titles;
        float spacing;
        CGFloat height;
        std::vector<CGFloat> ys;
    };
    // Y ticks run upward from the bottom at the given spacing. With height 200, the first tick
    // would sit at y 200, so it is expected at 199. With an all-negative range and fewer titles,
    // the ticks are the top ones, {40, 0}. With range −2..3, at most six ticks appear, and never
    // more than there are titles.
    const Case cases[] = {
        {"up from the bottom", {0, 5}, 6, 40, 200, {199, 160, 120, 80, 40, 0}},
        {"the titles decide", {0, 3}, 6, 40, 200, {199, 160, 120, 80, 40, 0}},
        {"all negative: last title at the top", {-3, 0}, 4, 40, 120, {119, 80, 40, 0}},
        {"all negative, fewer titles", {-3, 0}, 2, 40, 120, {40, 0}},
        {"both signs", {-2, 3}, 6, 30, 150, {149, 120, 90, 60, 30, 0}},
        {"both signs: no more than the range", {-2, 3}, 8, 30, 150, {149, 120, 90, 60, 30, 0}},
        {"both signs: no more than the titles", {-2, 3}, 3, 30, 150, {149, 120, 90}},
        {"empty range", {0, 0}, 6, 40, 200, {}},
        {"range not starting at zero", {1, 5}, 6, 40, 200, {}},
        {"negative end", {-1, -1}, 6, 40, 200, {}},
    };
    for (const auto& c : cases) {
        auto axis = std::make_shared<CYAxis>();
        axis->setM_globalrange(c.global);
        axis->setM_nSeqperlength(c.spacing);
        source->yTitles = countingTitles(c.titles);
        CYAxisView view(CGRectMake(0, 0, 30, c.height), axis);
        view.setM_delegate(source);
        view.CaleYAxis();
        EXPECT_EQ(ysOf(view), c.ys) << c.name;
        for (const auto& p : view.m_arCoordpoint()) {
            // Each Y tick is a 10 × 1 mark placed against the right side of the 30-wide view, at x
            // 20.
            EXPECT_EQ(p->m_frame().origin.x, 20) << c.name;
            EXPECT_EQ(p->m_frame().size, CGSizeMake(10, 1)) << c.name;
        }
        if (!c.ys.empty()) {
            // The bottom tick carries the title "0".
            EXPECT_EQ(view.m_arCoordpoint().front()->m_szTitle(), "0") << c.name;
        }
    }
}

TEST_F(AxisViewTest, TicksNeedADataSourceAndAnAxis) {
    auto axis = std::make_shared<CYAxis>();
    axis->setM_globalrange({0, 5});
    axis->setM_nSeqperlength(40);
    CYAxisView view(CGRectMake(0, 0, 30, 200), axis);
    // Without a data source, no ticks are computed.
    view.CaleYAxis();
    EXPECT_TRUE(view.m_arCoordpoint().empty());
    {
        // The only shared_ptr to this source ends with the block, and the test expects no ticks
        // afterwards, so the view does not keep the source alive.
        auto gone = std::make_shared<RecordingChartSource>();
        gone->yTitles = countingTitles(3);
        view.setM_delegate(gone);
    }
    view.CaleYAxis();
    EXPECT_TRUE(view.m_arCoordpoint().empty());
    // A view with a null axis still computes nothing and still renders an image.
    CXAxisView none(CGRectMake(0, 0, 300, 30), nullptr);
    none.setM_delegate(source);
    none.CaleXAxis();
    EXPECT_TRUE(none.m_arCoordpoint().empty());
    EXPECT_FALSE(Snapshot::renderView(none, 1) == nullptr);
}

TEST_F(AxisViewTest, TheYAxisDrawsItsLineMarksAndLabelsRightAlignedBesideTheTicks) {
    auto axis = std::make_shared<CYAxis>();
    axis->setM_globalrange({0, 5});
    axis->setM_nSeqperlength(40);
    source->yTitles = {"0", "20", "40", "60", "80", "100"};
    auto view = std::make_shared<CYAxisView>(CGRectMake(0, 0, 50, 200), axis);
    view->setM_delegate(source);
    view->CaleYAxis();

    PathRecorder recorder(CGSizeMake(50, 200));
    recorder.draw(*view);
    const auto fills = recorder.paths("fill");
    // There are seven fills: the axis line first, then one mark per tick from the bottom up.
    ASSERT_EQ(fills.size(), 7u);
    // The axis line sits on the view's right edge, at 50 − 1; the marks span x 40–50.
    EXPECT_EQ(fills[0].path, "R 49 0 1 200");  // the axis line on the right edge
    EXPECT_EQ(fills[1].path, "R 40 199 10 1");
    EXPECT_EQ(fills[6].path, "R 40 0 10 1");

    const auto labels = labelsOf(*view);
    ASSERT_EQ(labels.size(), 6u);
    const auto font = axis->m_mainseqfont()->m_font();
    for (size_t i = 0; i < labels.size(); ++i) {
        const CGSize size = NSStringExtend::stringSizeWithFont(source->yTitles[i], font);
        const CGRect tick = view->m_arCoordpoint()[i]->m_frame();
        EXPECT_EQ(labels[i]->text(), source->yTitles[i]);
        EXPECT_EQ(CGRectGetMaxX(labels[i]->frame()), 40) << i;
        EXPECT_EQ(labels[i]->frame().size, size) << i;
        // Each label ends at x 40, just left of the marks, and is centred on the bottom edge of
        // its tick. The tick at y 199 ends at 200, so its label is centred at y 200.
        EXPECT_EQ(labels[i]->frame().origin.y, CGRectGetMaxY(tick) - size.height / 2) << i;
    }

    // Drawn again: the labels are made afresh, not added twice.
    PathRecorder again(CGSizeMake(50, 200));
    // Drawing again rebuilds the labels instead of adding a second set, so there are still six.
    again.draw(*view);
    EXPECT_EQ(labelsOf(*view).size(), 6u);
}

TEST_F(AxisViewTest, WhatTheAxisFlagsAndDirectionsDraw) {
    struct Case {
        const char* name;
        int32_t direction;
        bool line;
        bool marks;
        std::vector<std::string> fills;
        CGFloat labelX;
    };
    // Direction 1 puts the line and marks at the left edge and starts the labels at x 10, past the
    // marks. Direction 2 puts the line at 29 and the marks at 20 in a 30-wide view. A labelX of −1
    // skips the label check.
    const Case cases[] = {
        {"left edge", 1, true, true, {"R 0 0 1 100", "R 0 99 10 1", "R 0 50 10 1"}, 10},
        {"no marks, labels kept", 2, true, false, {"R 29 0 1 100"}, -1},
        {"no line", 2, false, true, {"R 20 99 10 1", "R 20 50 10 1"}, -1},
        {"nothing but labels", 1, false, false, {}, 10},
    };
    for (const auto& c : cases) {
        auto axis = std::make_shared<CYAxis>();
        axis->setM_globalrange({0, 2});
        axis->setM_nSeqperlength(50);
        axis->setM_tagdirection(c.direction);
        axis->setM_bShowaxisline(c.line);
        axis->setM_bShowaxisseqline(c.marks);
        // Two titles with spacing 50 in a 100-high view give ticks at y 99 and 50, which are the
        // marks expected in the cases.
        source->yTitles = {"0", "5"};
        CYAxisView view(CGRectMake(0, 0, 30, 100), axis);
        view.setM_delegate(source);
        view.CaleYAxis();
        PathRecorder recorder(CGSizeMake(30, 100));
        recorder.draw(view);
        std::vector<std::string> fills;
        for (const auto& f : recorder.paths("fill")) fills.push_back(f.path);
        EXPECT_EQ(fills, c.fills) << c.name;
        const auto labels = labelsOf(view);
        ASSERT_EQ(labels.size(), 2u) << c.name;
        if (c.labelX >= 0) {
            EXPECT_EQ(labels[0]->frame().origin.x, c.labelX) << c.name;
        }
    }
}

TEST_F(AxisViewTest, TheXAxisDrawsItsLineMarksAndCentredLabels) {
    struct Case {
        const char* name;
        int32_t direction;
        bool startZero;
        bool marks;
        std::vector<std::string> fills;
        CGFloat shift;
    };
    // When the ticks are not anchored at zero, each label is centred half a slot (80 / 2 = 40)
    // right of its tick; with m_bStartzeropoint set, labels are centred on the ticks. The line is
    // at y 0 for direction 1 and at 29 for direction 2.
    const Case cases[] = {
        {"below the plot, mid-slot labels",
         1,
         false,
         true,
         {"R 0 0 300 1", "R 0 0 1 10", "R 80 0 1 10", "R 160 0 1 10"},
         40},
        {"above the plot, labels on the ticks",
         2,
         true,
         true,
         {"R 0 29 300 1", "R 0 20 1 10", "R 80 20 1 10", "R 160 20 1 10"},
         0},
        {"no marks: the line is still drawn", 1, false, false, {"R 0 0 300 1"}, 40},
    };
    for (const auto& c : cases) {
        auto axis = std::make_shared<CXAxis>();
        axis->setM_globalrange({0, 3});
        axis->setM_nSeqperlength(80);
        axis->setM_tagdirection(c.direction);
        axis->setM_bStartzeropoint(c.startZero);
        axis->setM_bShowaxisseqline(c.marks);
        axis->setM_bShowaxisline(false);  // read by the y axis only
        source->xTitles = {"一月", "二月", "三月"};
        CXAxisView view(CGRectMake(0, 0, 300, 30), axis);
        view.setM_delegate(source);
        view.CaleXAxis();
        PathRecorder recorder(CGSizeMake(300, 30));
        recorder.draw(view);
        std::vector<std::string> fills;
        for (const auto& f : recorder.paths("fill")) fills.push_back(f.path);
        EXPECT_EQ(fills, c.fills) << c.name;
        const auto labels = labelsOf(view);
        ASSERT_EQ(labels.size(), 3u) << c.name;
        for (size_t i = 0; i < 3; ++i) {
            const CGRect tick = view.m_arCoordpoint()[i]->m_frame();
            // Labels are at y 10, below the 10-high marks, whatever the direction.
            EXPECT_EQ(labels[i]->frame().origin.y, 10) << c.name;
            EXPECT_DOUBLE_EQ(CGRectGetMidX(labels[i]->frame()), tick.origin.x + c.shift) << c.name;
            EXPECT_EQ(labels[i]->text(), source->xTitles[i]);
        }
        // With labels centred on ticks, the first label is centred at x 0 and reaches past the
        // left edge, so the view is expected not to clip its subviews.
        EXPECT_FALSE(view.clipsToBounds());
    }
}

TEST_F(AxisViewTest, PicturesOfBothAxisViews) {
    auto yaxis = std::make_shared<CYAxis>();
    yaxis->setM_globalrange({0, 5});
    yaxis->setM_nSeqperlength(40);
    yaxis->m_mainseqfont()->setM_color(UIColor::blueColor());
    source->yTitles = {"0", "200", "400", "600", "800", "1000"};
    auto yview = std::make_shared<CYAxisView>(CGRectMake(0, 0, 50, 210), yaxis);
    yview->setBackgroundColor(UIColor::whiteColor());
    yview->setM_delegate(source);
    yview->CaleYAxis();
    const auto yshot = Snapshot::renderView(*yview, 2);
    ASSERT_TRUE(yshot);
    // At scale 2, pixel (99, 200) is point (49.5, 100), inside the 1-point axis line at x 49–50 of
    // the 50-wide view.
    EXPECT_GT(yshot->pixelAt(99, 200).alpha, 200);  // the axis line at the right edge
    EXPECT_FALSE(Snapshot::save(*yview, "chart_y_axis_view", 2).empty());

    auto xaxis = std::make_shared<CXAxis>();
    xaxis->setM_globalrange({0, 4});
    xaxis->setM_nSeqperlength(60);
    xaxis->setM_bExtendendtag(true);
    source->xTitles = {"一月", "二月", "三月", "四月"};
    auto xview = std::make_shared<CXAxisView>(CGRectMake(0, 0, 270, 30), xaxis);
    xview->setBackgroundColor(UIColor::whiteColor());
    xview->setM_delegate(source);
    xview->CaleXAxis();
    // Four titles plus the extended end tick give five ticks.
    EXPECT_EQ(xview->m_arCoordpoint().size(), 5u);
    const auto xshot = Snapshot::renderView(*xview, 2);
    ASSERT_TRUE(xshot);
    // Pixel (200, 0) at scale 2 is point (100, 0), on the axis line along the top.
    EXPECT_GT(xshot->pixelAt(200, 0).alpha, 200);  // the axis line along the top
    EXPECT_FALSE(Snapshot::save(*xview, "chart_x_axis_view", 2).empty());
}

TEST_F(AxisViewTest, AnyTitlesAndNoLabelFontStillDraw) {
    auto axis = std::make_shared<CYAxis>();
    axis->setM_globalrange({0, 2});
    axis->setM_nSeqperlength(40);
    // A null font and a null colour must still lay out and render.
    axis->m_mainseqfont()->setM_font(nullptr);
    axis->m_mainseqfont()->setM_color(nullptr);
    source->yTitles = {"", "abc", "12x"};
    auto view = std::make_shared<CYAxisView>(CGRectMake(0, 0, 30, 100), axis);
    view->setM_delegate(source);
    view->CaleYAxis();
    EXPECT_EQ(view->m_arCoordpoint().size(), 3u);
    ASSERT_TRUE(Snapshot::renderView(*view, 1));
    const auto labels = labelsOf(*view);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[1]->text(), "abc");
    // With no font to measure by, the label for "abc" is given a zero size, but it still carries
    // its text.
    EXPECT_EQ(labels[1]->frame().size, CGSizeMake(0, 0));
}
