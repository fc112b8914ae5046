#pragma once
// The shadow of a chart line. Its type says how the line uses it: 0 a gradient-filled area
// down to the zero line (the colour must then be a gradient colour), 1 a drop shadow under
// every segment and marker, 2 the band below a stacked line, anything else nothing.

#include <cstdint>

#include "CPlotShadow.h"

class CLinePlotShadow : public CPlotShadow {
public:
    static constexpr int32_t kGradientArea = 0;
    static constexpr int32_t kDropShadow = 1;
    static constexpr int32_t kStackedBand = 2;

    std::string className() const override { return "CLinePlotShadow"; }

    int32_t m_shadowtype() const { return _shadowtype; }
    void setM_shadowtype(int32_t type) { _shadowtype = type; }

private:
    int32_t _shadowtype = kGradientArea;
};
