#include "UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "UIColor.h"
#include "UIGraphics.h"

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : m_style(style) {
    setFrame(CGRect{CGPointZero, sizeThatFits(CGSizeZero)});
    setHidden(true);  // stopped
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    m_style = style;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    if (!m_animating) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    m_animating = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) setHidden(true);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    return m_style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSizeMake(37, 37)
                                                               : CGSizeMake(20, 20);
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}

void UIActivityIndicatorView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    const CGFloat radius = std::min(b.size.width, b.size.height) / 2;
    if (radius <= 0) return;
    const CGFloat cx = b.origin.x + b.size.width / 2;
    const CGFloat cy = b.origin.y + b.size.height / 2;
    const auto base = m_style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor()
                                                                    : UIColor::whiteColor();
    const CGFloat width = std::max<CGFloat>(1.5, radius * 0.2);
    const CGFloat outer = radius - width / 2;
    const CGFloat inner = radius * 0.45;
    context->setLineWidth(width);
    context->setLineCap(CGLineCap::Round);
    constexpr int kSpokes = 12;
    for (int i = 0; i < kSpokes; ++i) {
        const double angle = -M_PI / 2 + 2 * M_PI * i / kSpokes;
        const CGFloat alpha = 1.0 - 0.75 * i / (kSpokes - 1);
        context->setStrokeColorWithColor(*base->colorWithAlphaComponent(alpha));
        context->moveToPoint(cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        context->addLineToPoint(cx + outer * std::cos(angle), cy + outer * std::sin(angle));
        context->strokePath();
    }
}
