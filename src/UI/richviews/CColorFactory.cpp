/*
 * Static helpers that build colours. InitColorWithColor makes a new UIColor from the given
 * colour's CGColor and returns nullptr for nullptr. The two gradient helpers each make a fresh
 * CGradientColor and differ only in which of its methods receives the colours and locations.
 */
#include "CColorFactory.h"

std::shared_ptr<UIColor> CColorFactory::InitColorWithR(CGFloat r, CGFloat g, CGFloat b, CGFloat a) {
    return UIColor::colorWithRed(r, g, b, a);
}

std::shared_ptr<UIColor> CColorFactory::InitColorWithColor(const std::shared_ptr<UIColor>& color) {
    if (!color) return nullptr;
    return UIColor::colorWithCGColor(color->cgColor());
}

std::shared_ptr<CGradientColor> CColorFactory::InitGradientColorWithColorComponents(
    CGradientColor::Colors colors, CGradientColor::Locations locations) {
    auto gradient = std::make_shared<CGradientColor>();
    gradient->GradientCreateWithColorComponents(std::move(colors), std::move(locations));
    return gradient;
}

std::shared_ptr<CGradientColor> CColorFactory::SetGradientColorWithColorComponents(
    CGradientColor::Colors colors, CGradientColor::Locations locations) {
    auto gradient = std::make_shared<CGradientColor>();
    gradient->SetGradientWithColorComponents(std::move(colors), std::move(locations));
    return gradient;
}
