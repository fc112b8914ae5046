/*
 * Gives chart tests a data source for bar, line, stacked-line and pie charts, whose answers come
 * from public fields and lambdas the test sets before the chart asks. It also gives a pair of axes
 * with fixed geometry. KindChartSource appends each bar and line question to log and each touch to
 * clicks and clickFrames, so a test can check the order and arguments of the chart's calls
 * afterwards. Table values are read by row and column through cell, which returns a default value
 * for any position outside the tables. ChartAxes sets up both axis models and builds their views
 * with the source as delegate. attach then only installs those views in a CChartSpaceView.
 */
#pragma once
// A data source for the four chart kinds with answers set per test, recording every question
// and touch report; and a plot area placed on axis views of chosen geometry.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CBarPlotStyle.h"
#include "CChartSpaceView.h"
#include "CLinePlotStyle.h"
#include "CStackedLinePlotStyle.h"
#include "ChartTestSupport.h"
#include "UIPopoverController.h"
#include "UIViewController.h"

class KindChartSource : public RecordingChartSource {
public:
    // --- Bars ---
    uint32_t BarChartNumberOfRow(const std::string& tag) override {
        // Each bar question is logged before it is answered, so the log keeps the order in which
        // the chart asked. The row count is the same rows field the line and stacked answers use.
        log.push_back("bar rows " + tag);
        return rows;
    }
    float BarWidth(const std::string& tag) override {
        log.push_back("bar width " + tag);
        return barWidth;
    }
    Value BarChartValue(const std::string& tag, int32_t row, int32_t col) override {
        log.push_back("bar value " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        // A row or column outside barValues yields a default Value rather than an error, through
        // cell.
        return cell(barValues, row, col);
    }
    // Bar style questions are not logged; the style is left as the chart passed it unless barStyle
    // is set.
    void BarPlotStyle(const std::string&, CBarPlotStyle& style, int32_t row, int32_t col) override {
        if (barStyle) barStyle(style, row, col);
    }
    std::shared_ptr<UIView> BarPlotTitle(const std::string&, const Value& title, CGRect frame,
                                         int32_t row, int32_t col) override {
        log.push_back("bar title " + title.stringValue() + " " + std::to_string(row) + " " +
                      std::to_string(col));
        // The title view is 5 by 5 at the frame's origin and tagged 4242, so a test can find it by
        // tag.
        auto label = std::make_shared<UIView>(CGRectMake(frame.origin.x, frame.origin.y, 5, 5));
        label->setTag(4242);
        return label;
    }
    void BarPlotClickPopover(const std::string& tag,
                             const CBarChartSpaceDelegate::PopoverPresenter& present, int32_t row,
                             int32_t col) override {
        // Popover touches go to clicks rather than log, and each presents a new popover that is
        // kept in popovers.
        clicks.push_back("popover " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        presentIn(present);
    }
    void BarPlotClickView(const std::string& tag, const CBarChartSpaceDelegate::ViewAdder& add,
                          CGRect frame, int32_t row, int32_t col) override {
        clicks.push_back("view " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        // The frame is kept so a test can check where the chart placed the touched element.
        clickFrames.push_back(frame);
        auto view = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
        view->setTag(777);
        // The adder is given a 10 by 10 view tagged 777 and then a null view, in one touch.
        add(view);
        add(nullptr);
    }

    // --- Lines ---
    uint32_t LineChartNumberOfRow(const std::string& tag) override {
        log.push_back("line rows " + tag);
        return rows;
    }
    void LinePlotStyle(const std::string& tag, CLinePlotStyle& style, int32_t row,
                       int32_t col) override {
        log.push_back("line style " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        // The lambda gets only the row; the column is logged but not passed on.
        if (lineStyle) lineStyle(style, row);
    }
    // Line values are strings, unlike bar and stacked values; a missing cell gives an empty
    // string.
    std::string LineChartValue(const std::string& tag, int32_t row, int32_t col) override {
        log.push_back("line value " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        return cell(lineValues, row, col);
    }
    void LinePlotClickPopover(const std::string& tag,
                              const CLineChartSpaceDelegate::PopoverPresenter& present, int32_t row,
                              int32_t col) override {
        clicks.push_back("popover " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        presentIn(present);
    }
    void LinePlotClickView(const std::string& tag, const CLineChartSpaceDelegate::ViewAdder& add,
                           CGRect frame, int32_t row, int32_t col) override {
        clicks.push_back("view " + tag + " " + std::to_string(row) + " " + std::to_string(col));
        clickFrames.push_back(frame);
        // Unlike the bar handler, this adds one untagged view and makes no null call.
        add(std::make_shared<UIView>(CGRectMake(0, 0, 10, 10)));
    }

    // --- Stacked lines ---
    uint32_t StackedLineChartNumberOfRow(const std::string&) override { return rows; }
    Value StackedLineChartValue(const std::string&, int32_t row, int32_t col) override {
        return cell(stackedValues, row, col);
    }
    void StackedLinePlotStyle(const std::string&, CStackedLinePlotStyle& style, int32_t row,
                              int32_t) override {
        if (stackedStyle) stackedStyle(style, row);
    }

    // --- Pie ---
    std::vector<std::string> PieChartValue(const std::string&) override { return pieValues; }
    float PieRadius(const std::string&) override { return pieRadius; }
    float PieTextFromCenter(const std::string&) override { return pieTextFromCenter; }
    void PiePlotStyle(const std::string&, CPlotStyle& style, int32_t index) override {
        if (pieStyle) pieStyle(style, index);
    }

    // Declares optional answers.
    void answerBar(std::initializer_list<CBarChartSpaceDelegateOp> ops) {
        // The listed operations are passed to the bar delegate's setResponds, which declares which
        // optional questions this source answers.
        CBarChartSpaceDelegate::setResponds(ops);
    }
    void answerLine(std::initializer_list<CLineChartSpaceDelegateOp> ops, bool answered = true) {
        // answered is passed on to the line delegate's setResponds; the bar and pie versions take
        // no such flag.
        CLineChartSpaceDelegate::setResponds(ops, answered);
    }
    void answerPie(std::initializer_list<CPieChartSpaceDelegateOp> ops) {
        CPieChartSpaceDelegate::setResponds(ops);
    }

    // Row count shared by the bar, line and stacked answers; with zero the chart is told there are
    // no rows.
    uint32_t rows = 0;
    float barWidth = 20;
    std::vector<std::vector<Value>> barValues;
    std::vector<std::vector<std::string>> lineValues;
    std::vector<std::vector<Value>> stackedValues;
    std::vector<std::string> pieValues;
    float pieRadius = 80;
    float pieTextFromCenter = 0;
    // Optional per-kind style hooks; when one is empty the style passed in is left untouched.
    std::function<void(CBarPlotStyle&, int32_t, int32_t)> barStyle;
    std::function<void(CLinePlotStyle&, int32_t)> lineStyle;
    std::function<void(CStackedLinePlotStyle&, int32_t)> stackedStyle;
    std::function<void(CPlotStyle&, int32_t)> pieStyle;

    // Touch reports, in order, kept apart from log so click checks are not mixed with layout
    // questions.
    std::vector<std::string> clicks;
    std::vector<CGRect> clickFrames;
    // Holds each presented popover for as long as the source lives.
    std::vector<std::shared_ptr<UIPopoverController>> popovers;

private:
    // Bounds-checked lookup: a negative index, a row past the table or a column past that row
    // gives T{}. For example, a 2 by 4 table asked for row 1, column 5 returns T{}.
    template <class T>
    static T cell(const std::vector<std::vector<T>>& table, int32_t row, int32_t col) {
        if (row < 0 || col < 0 || static_cast<size_t>(row) >= table.size()) return T{};
        const auto& r = table[static_cast<size_t>(row)];
        return static_cast<size_t>(col) < r.size() ? r[static_cast<size_t>(col)] : T{};
    }
    void presentIn(const CBarChartSpaceDelegate::PopoverPresenter& present) {
        // An empty view controller is wrapped in a popover and stored before it is handed to the
        // chart's presenter.
        auto popover = std::make_shared<UIPopoverController>(std::make_shared<UIViewController>());
        popovers.push_back(popover);
        present(popover);
    }
};

// Axis views of chosen geometry beside a plot area: x ticks every `xSpacing` points from 0
// (one per x title), y ticks every `ySpacing` points up from the bottom of a `yHeight`-point
// axis (one per y title). The plot area shares their origin, as the layouts arrange it.
struct ChartAxes {
    std::shared_ptr<CXAxis> x = std::make_shared<CXAxis>();
    std::shared_ptr<CYAxis> y = std::make_shared<CYAxis>();
    std::shared_ptr<CXAxisView> xview;
    std::shared_ptr<CYAxisView> yview;

    ChartAxes(const std::shared_ptr<KindChartSource>& source, SAxisCoordRange xg, float xSpacing,
              CGFloat xWidth, SAxisCoordRange yg, float ySpacing, CGFloat yHeight) {
        // Range and global range are set to the same span, so the visible range equals the whole
        // range.
        x->setM_globalrange(xg);
        x->setM_range(xg);
        x->setM_nSeqperlength(xSpacing);
        x->setM_szTag("x");
        y->setM_globalrange(yg);
        y->setM_range(yg);
        y->setM_nSeqperlength(ySpacing);
        y->setM_szTag("y");
        // The x-axis view is 20 points high and starts at yHeight; the y-axis view is 30 wide from
        // the top. With yHeight 200, the x view spans y 200 to 220.
        xview = std::make_shared<CXAxisView>(CGRectMake(0, yHeight, xWidth, 20), x);
        yview = std::make_shared<CYAxisView>(CGRectMake(0, 0, 30, yHeight), y);
        // Both views take the same source as delegate, so one set of answers serves both axes.
        xview->setM_delegate(source);
        yview->setM_delegate(source);
    }
    void attach(CChartSpaceView& space) const {
        // Only the space's axis views are set; the axes keep the configuration given in the
        // constructor.
        space.setM_xaxisview(xview);
        space.setM_yaxisview(yview);
    }
};
