#include "CRoundView.h"

#include <algorithm>

#include "CGContext.h"
#include "UIGraphics.h"

CRoundView::CRoundView(CGRect frame) : UIView(frame) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void CRoundView::setColor(std::shared_ptr<UIColor> color) {
    m_color = std::move(color);
    setNeedsDisplay();
}

void CRoundView::setRadius(float radius) {
    m_radius = radius;
    setNeedsDisplay();
}

void CRoundView::setStyle(int32_t style) {
    m_style = style;
    setNeedsDisplay();
}

CGPath CRoundView::roundedPath() const {
    const CGRect b = bounds();
    const CGFloat most = std::min(b.size.width, b.size.height) / 2;
    const CGFloat r = std::clamp<CGFloat>(m_radius, 0, std::max<CGFloat>(most, 0));
    auto radiusOf = [&](int32_t corner) { return (m_style & corner) ? r : 0; };
    const CGFloat l = b.origin.x, t = b.origin.y;
    const CGFloat rt = l + b.size.width, bt = t + b.size.height;
    CGPath path;
    path.moveToPoint({l + radiusOf(CRoundViewCornerTopLeft), t});
    path.addArcToPoint({rt, t}, {rt, bt}, radiusOf(CRoundViewCornerTopRight));
    path.addArcToPoint({rt, bt}, {l, bt}, radiusOf(CRoundViewCornerBottomRight));
    path.addArcToPoint({l, bt}, {l, t}, radiusOf(CRoundViewCornerBottomLeft));
    path.addArcToPoint({l, t}, {rt, t}, radiusOf(CRoundViewCornerTopLeft));
    path.closeSubpath();
    return path;
}

void CRoundView::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || !m_color) return;
    context->setFillColorWithColor(*m_color);
    context->addPath(roundedPath());
    context->fillPath();
}
