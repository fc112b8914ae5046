// How well a text colour reads over a picture: the ratio of relative luminances (1 to 21;
// 4.5 reads comfortably, 3 for large text).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "UIColor.h"
#include "UIImage.h"

namespace textcontrast {

inline double channelLuminance(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

inline double relativeLuminance(double r, double g, double b) {
    return 0.2126 * channelLuminance(r) + 0.7152 * channelLuminance(g) +
           0.0722 * channelLuminance(b);
}

inline double contrastRatio(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The weakest contrast of the colour over the picture's middle column, between the rows at the
// given fractions of its height (at least one row), over the screen's white ground where the
// picture lets it through.
inline double weakestContrast(const UIColor& text, const UIImage& picture, double from, double to) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    text.getRed(&r, &g, &b, &a);
    const double textLuminance = relativeLuminance(r, g, b);
    const int w = static_cast<int>(picture.size().width * picture.scale());
    const int h = static_cast<int>(picture.size().height * picture.scale());
    const int first = static_cast<int>(h * from);
    const int last = std::max(first + 1, static_cast<int>(h * to));
    double weakest = 21;
    for (int y = first; y < last && y < h; ++y) {
        const RGBA8 p = picture.pixelAt(w / 2, y);
        const double alpha = p.alpha / 255.0;
        auto over = [&](uint8_t c) { return (c * alpha + 255 * (1 - alpha)) / 255.0; };
        weakest = std::min(
            weakest, contrastRatio(textLuminance,
                                   relativeLuminance(over(p.red), over(p.green), over(p.blue))));
    }
    return weakest;
}

}  // namespace textcontrast
