#pragma once
// What a line chart asks its data source. The tag is the x axis' m_szTag (the y axis' for
// touches); rows and columns count from 0, the style call passes column -1. The optional
// operations are sent only when declared with setResponds.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Geometry.h"
#include "OptionalMethods.h"

class CLinePlotStyle;
class UIPopoverController;
class UIView;

enum class CLineChartSpaceDelegateOp { LinePlotClickPopover, LinePlotClickView };

class CLineChartSpaceDelegate : public OptionalMethods<CLineChartSpaceDelegateOp> {
public:
    using PopoverPresenter = std::function<void(const std::shared_ptr<UIPopoverController>&)>;
    using ViewAdder = std::function<void(const std::shared_ptr<UIView>&)>;

    // Number of lines; 0 draws nothing.
    virtual uint32_t LineChartNumberOfRow(const std::string& /*tag*/) { return 0; }
    // Fills the new style of a line, once before its values.
    virtual void LinePlotStyle(const std::string& /*tag*/, CLinePlotStyle& /*style*/,
                               int32_t /*row*/, int32_t /*col*/) {}
    // The point's value as integer text: its height and its label.
    virtual std::string LineChartValue(const std::string& /*tag*/, int32_t /*row*/,
                                       int32_t /*col*/) {
        return {};
    }
    // A touch ended inside a point marker.
    virtual void LinePlotClickPopover(const std::string& /*tag*/,
                                      const PopoverPresenter& /*present*/, int32_t /*row*/,
                                      int32_t /*col*/) {}
    // The same, when the popover form is not answered.
    virtual void LinePlotClickView(const std::string& /*tag*/, const ViewAdder& /*add*/,
                                   CGRect /*plotFrame*/, int32_t /*row*/, int32_t /*col*/) {}
};
