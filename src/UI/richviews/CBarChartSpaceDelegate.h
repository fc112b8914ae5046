#pragma once
// What a bar chart asks its data source. The tag is the y axis' m_szTag; rows and columns
// count from 0. The optional operations are sent only when declared with setResponds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Geometry.h"
#include "OptionalMethods.h"
#include "Value.h"

class CBarPlotStyle;
class UIPopoverController;
class UIView;

enum class CBarChartSpaceDelegateOp {
    BarWidth,
    BarPlotTitle,
    BarPlotClickPopover,
    BarPlotClickView
};

class CBarChartSpaceDelegate : public OptionalMethods<CBarChartSpaceDelegateOp> {
public:
    // Presents a popover from the touched bar.
    using PopoverPresenter = std::function<void(const std::shared_ptr<UIPopoverController>&)>;
    // Adds a view (none: nothing) to the chart.
    using ViewAdder = std::function<void(const std::shared_ptr<UIView>&)>;

    // Bars per column.
    virtual uint32_t BarChartNumberOfRow(const std::string& /*tag*/) { return 0; }
    // The bar width before it is fitted to the column; 20 when not answered.
    virtual float BarWidth(const std::string& /*tag*/) { return 20; }
    // The bar's value: its integer value is the height, its text the label.
    virtual Value BarChartValue(const std::string& /*tag*/, int32_t /*row*/, int32_t /*col*/) {
        return {};
    }
    // Fills the new style of the bar.
    virtual void BarPlotStyle(const std::string& /*tag*/, CBarPlotStyle& /*style*/, int32_t /*row*/,
                              int32_t /*col*/) {}
    // A label view for a bar whose style has no label font.
    virtual std::shared_ptr<UIView> BarPlotTitle(const std::string& /*tag*/, const Value& /*title*/,
                                                 CGRect /*barFrame*/, int32_t /*row*/,
                                                 int32_t /*col*/) {
        return nullptr;
    }
    // A touch ended inside a bar.
    virtual void BarPlotClickPopover(const std::string& /*tag*/,
                                     const PopoverPresenter& /*present*/, int32_t /*row*/,
                                     int32_t /*col*/) {}
    // The same, when the popover form is not answered.
    virtual void BarPlotClickView(const std::string& /*tag*/, const ViewAdder& /*add*/,
                                  CGRect /*plotFrame*/, int32_t /*row*/, int32_t /*col*/) {}
};
