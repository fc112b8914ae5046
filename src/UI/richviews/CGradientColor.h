#pragma once
// A colour that carries a gradient: component colours at locations from 0 to 1. A plot
// colour of exactly this class shades a bar linearly and a pie slice radially, and a line's
// area shadow needs one.
//
// Colours are kept as RGBA here, so the stops take each colour's components as they are.
// The gradient has one stop per location that has a colour (the shorter list decides); with
// no colour or no location there is nothing to shade and m_gradientref is none. As a plain colour
// it is its first component colour (clear when it has none), which is what fills where no gradient
// is drawn.

#include <memory>
#include <string>
#include <vector>

#include "CGGradient.h"
#include "UIColor.h"

class CGradientColor : public UIColor {
public:
    using Colors = std::vector<std::shared_ptr<UIColor>>;
    using Locations = std::vector<float>;

    CGradientColor();
    std::string className() const override { return "CGradientColor"; }

    const CGGradientRef& m_gradientref() const { return _gradientref; }
    const Colors& m_arComponent() const { return _arComponent; }
    const Locations& m_arLocation() const { return _arLocation; }

    // Stores the colours and locations; no gradient is made.
    void SetGradientWithColorComponents(Colors colors, Locations locations);
    // Stores them and makes the gradient.
    void GradientCreateWithColorComponents(Colors colors, Locations locations);

    // The colour of the components as they are now (the first colour; clear for none).
    CGColor plainColor() const;

private:
    CGGradientRef _gradientref;
    Colors _arComponent;
    Locations _arLocation;
};
