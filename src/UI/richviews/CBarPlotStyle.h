#pragma once
// The style of one bar; YES rounds the bar's two outer corners (5 points).

#include "CPlotStyle.h"

class CBarPlotStyle : public CPlotStyle {
public:
    std::string className() const override { return "CBarPlotStyle"; }

    bool m_bRoundcorner() const { return _bRoundcorner; }
    void setM_bRoundcorner(bool on) { _bRoundcorner = on; }

private:
    bool _bRoundcorner = false;
};
