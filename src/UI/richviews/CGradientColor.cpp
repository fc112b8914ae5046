/*
 * Keeps a gradient's component colours and locations and sets the UIColor base to the first
 * component; only GradientCreateWithColorComponents builds the CGGradient, with one stop per index
 * present in both lists.
 */
#include "CGradientColor.h"

#include <algorithm>

CGradientColor::CGradientColor() : UIColor(PassKey{}, 0, 0, 0, 0) {}

void CGradientColor::SetGradientWithColorComponents(Colors colors, Locations locations) {
    _arComponent = std::move(colors);
    _arLocation = std::move(locations);
    // The plain colour follows the components; the gradient is made only on request.
    const CGColor plain = plainColor();
    static_cast<UIColor&>(*this) =
        UIColor(PassKey{}, plain.red, plain.green, plain.blue, plain.alpha);
}

void CGradientColor::GradientCreateWithColorComponents(Colors colors, Locations locations) {
    SetGradientWithColorComponents(std::move(colors), std::move(locations));
    // Dropped first, so an empty list leaves no gradient from an earlier call.
    _gradientref.reset();
    // Three colours and two locations give two stops; the third colour is kept but not shaded.
    const size_t stops = std::min(_arComponent.size(), _arLocation.size());
    if (stops == 0) return;
    std::vector<CGColor> stopColors;
    std::vector<CGFloat> stopLocations;
    for (size_t i = 0; i < stops; ++i) {
        const auto& color = _arComponent[i];
        stopColors.push_back(color ? color->cgColor() : CGColor{});
        stopLocations.push_back(_arLocation[i]);
    }
    _gradientref = CGGradient::createWithColors(stopColors, stopLocations);
}

CGColor CGradientColor::plainColor() const {
    if (_arComponent.empty() || !_arComponent.front()) return CGColor{};
    return _arComponent.front()->cgColor();
}
