#pragma once
// Makes the colours the chart data sources hand to plot styles: plain colours and gradient
// colours.

#include <memory>

#include "CGradientColor.h"
#include "UIColor.h"

class CColorFactory {
public:
    CColorFactory() = delete;

    // Components 0…1.
    static std::shared_ptr<UIColor> InitColorWithR(CGFloat r, CGFloat g, CGFloat b, CGFloat a);
    // A plain colour of the given colour's components (none for none).
    static std::shared_ptr<UIColor> InitColorWithColor(const std::shared_ptr<UIColor>& color);
    // A gradient colour with its gradient made.
    static std::shared_ptr<CGradientColor> InitGradientColorWithColorComponents(
        CGradientColor::Colors colors, CGradientColor::Locations locations);
    // A gradient colour holding the colours and locations, without a gradient.
    static std::shared_ptr<CGradientColor> SetGradientColorWithColorComponents(
        CGradientColor::Colors colors, CGradientColor::Locations locations);
};
