/*
 * Setting a stacked line's colour also sets its shadow to a stacked-band shadow with the same RGB
 * at half the alpha.
 */
#include "CStackedLinePlotStyle.h"

void CStackedLinePlotStyle::setM_color(std::shared_ptr<UIColor> color) {
    _color = std::move(color);
    if (!_color) return;
    const CGColor rgba = _color->cgColor();
    auto band = std::make_shared<CLinePlotShadow>();
    band->setM_shadowtype(CLinePlotShadow::kStackedBand);
    band->setM_color(UIColor::colorWithRed(rgba.red, rgba.green, rgba.blue, rgba.alpha / 2));
    _shadow = std::move(band);
}
