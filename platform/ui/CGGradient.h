#pragma once
// Colour gradients in device RGB: colours at locations on 0…1 of the way from the
// gradient's start to its end. Drawn by CGContext::drawLinearGradient and
// drawRadialGradient.

#include <memory>
#include <vector>

#include "Geometry.h"
#include "UIColor.h"

// Options of drawing a gradient: by default only the area between the start and the end
// is painted; these extend the first / last colour beyond them.
enum CGGradientDrawingOptions : unsigned {
    kCGGradientDrawsBeforeStartLocation = 1,
    kCGGradientDrawsAfterEndLocation = 2,
};

class CGGradient {
public:
    struct Stop {
        CGFloat location;
        CGColor color;
    };

    // Colours given as RGBA quadruples (4 × count components). Without locations the
    // colours are spread evenly from 0 to 1. Null when count is 0 or the arrays are too
    // short.
    static std::shared_ptr<CGGradient> createWithColorComponents(
        const std::vector<CGFloat>& components, const std::vector<CGFloat>& locations,
        size_t count);
    static std::shared_ptr<CGGradient> createWithColors(const std::vector<CGColor>& colors,
                                                        const std::vector<CGFloat>& locations);

    explicit CGGradient(std::vector<Stop> stops);

    // Sorted by location, locations clamped to 0…1.
    const std::vector<Stop>& stops() const { return m_stops; }

private:
    std::vector<Stop> m_stops;
};

using CGGradientRef = std::shared_ptr<const CGGradient>;
