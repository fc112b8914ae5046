#pragma once
// What a pie chart asks its data source; its tag is always the empty text. The optional
// operation is sent only when declared with setResponds.

#include <cstdint>
#include <string>
#include <vector>

#include "OptionalMethods.h"

class CPlotStyle;

enum class CPieChartSpaceDelegateOp { PieTextFromCenter };

class CPieChartSpaceDelegate : public OptionalMethods<CPieChartSpaceDelegateOp> {
public:
    // One slice per number text, its angle in proportion; the text is also its label.
    virtual std::vector<std::string> PieChartValue(const std::string& /*tag*/) { return {}; }
    // The radius (at most the side of the square area).
    virtual float PieRadius(const std::string& /*tag*/) { return 0; }
    // How far from the centre the labels sit; the radius when not answered.
    virtual float PieTextFromCenter(const std::string& /*tag*/) { return 0; }
    // Fills the slice's colour and its label's font and colour.
    virtual void PiePlotStyle(const std::string& /*tag*/, CPlotStyle& /*style*/,
                              int32_t /*index*/) {}
};
