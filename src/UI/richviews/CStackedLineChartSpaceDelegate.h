#pragma once
// What a stacked line chart asks its data source. The tag is the x axis' m_szTag; rows and
// columns count from 0, the style call passes column -1. Values are cumulative, as
// CChartFactory::CaleStackedValue gives them.

#include <cstdint>
#include <string>

#include "Value.h"

class CStackedLinePlotStyle;

class CStackedLineChartSpaceDelegate {
public:
    virtual ~CStackedLineChartSpaceDelegate() = default;

    virtual uint32_t StackedLineChartNumberOfRow(const std::string& /*tag*/) { return 0; }
    // The line's height at the column: its integer value.
    virtual Value StackedLineChartValue(const std::string& /*tag*/, int32_t /*row*/,
                                        int32_t /*col*/) {
        return {};
    }
    // Fills the colour of a line and of the band below it.
    virtual void StackedLinePlotStyle(const std::string& /*tag*/, CStackedLinePlotStyle& /*style*/,
                                      int32_t /*row*/, int32_t /*col*/) {}
};
