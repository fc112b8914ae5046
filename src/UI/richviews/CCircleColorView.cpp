/*
 * A non-opaque dot that holds a colour, white until set, and fills the ellipse of its bounds with
 * it; setColor stores the colour and asks for a redraw.
 */
#include "CCircleColorView.h"

#include "CGContext.h"
#include "UIGraphics.h"

CCircleColorView::CCircleColorView(CGRect frame) : UIView(frame), m_color(UIColor::whiteColor()) {
    setOpaque(false);
}

void CCircleColorView::setColor(std::shared_ptr<UIColor> color) {
    m_color = std::move(color);
    setNeedsDisplay();
}

void CCircleColorView::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // With no colour nothing is filled, and the dot stays transparent.
    if (!context || !m_color) return;
    context->setFillColorWithColor(*m_color);
    context->fillEllipseInRect(bounds());
}
