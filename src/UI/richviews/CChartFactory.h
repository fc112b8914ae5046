#pragma once
// Builds charts: a container with two nested scroll views, the two axes configured by the
// caller and laid out for their ranges, their axis views, and the plot area of the chart
// kind; plus the value helpers a data source uses to choose its axis scale.
//
// Kinds: 1 bar, 2 line, 3 stacked line, 4 pie (no axes); any other code makes the axes
// alone, without a plot area (and so without ticks).
//
// The data source answers the axis title questions and the questions of its chart kind;
// it is never kept alive by the chart and must outlive it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CChartContainView.h"
#include "CXAxis.h"
#include "CYAxis.h"
#include "Geometry.h"
#include "Value.h"

class CChartSpaceView;

class CChartFactory {
public:
    // The outer scroll view, the inner scroll view and the plot area, found by these tags.
    static constexpr long kOuterScrollTag = 6000;
    static constexpr long kInnerScrollTag = 700000;
    static constexpr long kChartSpaceTag = 800000;

    // Given the outer and the inner insets, both 10 on every side, to change.
    using EdgeBlock = std::function<void(UIEdgeInsets* outer, UIEdgeInsets* inner)>;
    // Given the new axes to configure (ranges, tags, flags, fonts, grid lines).
    using AxisBlock =
        std::function<void(const std::shared_ptr<CXAxis>&, const std::shared_ptr<CYAxis>&)>;
    // A value of the data: (row, column) → number.
    using ValueSource = std::function<double(uint32_t row, uint32_t col)>;
    // Makes the plot area of a chart kind with its frame and data source.
    using SpaceViewMaker = std::shared_ptr<CChartSpaceView> (*)(
        CGRect frame, const std::shared_ptr<Object>& dataSource);

    CChartFactory() = delete;

    // The chart of the kind in a new container of the frame. The axis block is not called
    // for the pie. Axes whose ranges fit no layout get no axis views.
    static std::shared_ptr<CChartContainView> chartContentViewWithType(
        int32_t type, CGRect frame, const EdgeBlock& edge, const AxisBlock& axis,
        const std::shared_ptr<Object>& delegate);

    // The axis maximum as decimal text: 4/3 of the largest value (never below 0) with the
    // lower half of its digits zeroed when that still covers the largest value.
    static std::string CaleAxisMaxValue(uint32_t rows, uint32_t cols, const ValueSource& source);
    // The axis minimum as decimal text: 7/6 of the smallest value (never above 0), rounded
    // the same way.
    static std::string CaleAxisMinValue(uint32_t rows, uint32_t cols, const ValueSource& source);
    // Per row, per column the sum of that column over rows 0 to the row, as shortest decimal
    // text (3.5, 3).
    static std::vector<std::vector<std::string>> CaleStackedValue(uint32_t rows, uint32_t cols,
                                                                  const ValueSource& source);
    // A point of the chart's plot area in the container's coordinates; without a plot area,
    // the inner scroll view's origin.
    static CGPoint ConverPoint(CGPoint point, const CChartContainView* container);
};
