#pragma once
// The style of one stacked line: its colour also fills the band below it, so setting the
// colour gives the line a band shadow (type 2) of the same colour at half its alpha.

#include "CLinePlotStyle.h"

class CStackedLinePlotStyle : public CLinePlotStyle {
public:
    std::string className() const override { return "CStackedLinePlotStyle"; }

    // Colours are kept as RGBA, so the band's colour is read straight from the components.
    // No colour leaves the shadow as it was.
    void setM_color(std::shared_ptr<UIColor> color) override;
};
