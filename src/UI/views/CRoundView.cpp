/*
 * Draws a transparent view that fills a rectangle in its colour, with any mix of rounded corners
 * chosen by bits in the style. Each setter stores its value and asks for a redraw. drawRect fills
 * the outline built by roundedPath.
 */
#include "CRoundView.h"

#include <algorithm>
#include <cmath>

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

// Walks the edges clockwise on screen from the top edge. Each corner is either an arc of radius r
// or a straight line into the sharp corner. For rect 0,0,100,40 with r 8 and only the top-right
// bit set, the path starts at (8,0). It arcs about (92,8) to (100,8), then runs lines to (100,40),
// (0,40) and (0,0), and closes back to (8,0).
CGPath CRoundView::roundedPath(CGRect rect) const {
    // The radius as given: the owner keeps it within half the shorter side.
    const CGFloat r = m_radius;
    const CGFloat minX = rect.origin.x, minY = rect.origin.y;
    const CGFloat maxX = minX + rect.size.width, maxY = minY + rect.size.height;
    // Angles grow clockwise on the screen (y down), which is anticlockwise to the path.
    constexpr bool kOnScreenClockwise = false;
    CGPath path;
    path.moveToPoint({minX + r, minY});
    if (m_style & CRoundViewCornerTopRight) {
        path.addArc({maxX - r, minY + r}, r, 3 * M_PI / 2, 0, kOnScreenClockwise);
    } else {
        path.addLineToPoint({maxX, minY});
    }
    if (m_style & CRoundViewCornerBottomRight) {
        path.addArc({maxX - r, maxY - r}, r, 0, M_PI / 2, kOnScreenClockwise);
    } else {
        path.addLineToPoint({maxX, maxY});
    }
    if (m_style & CRoundViewCornerBottomLeft) {
        path.addArc({minX + r, maxY - r}, r, M_PI / 2, M_PI, kOnScreenClockwise);
    } else {
        path.addLineToPoint({minX, maxY});
    }
    if (m_style & CRoundViewCornerTopLeft) {
        path.addArc({minX + r, minY + r}, r, M_PI, 3 * M_PI / 2, kOnScreenClockwise);
    } else {
        path.addLineToPoint({minX, minY});
    }
    path.closeSubpath();
    return path;
}

void CRoundView::drawRoundRect(CGContext& context, CGRect rect) const {
    // With no colour set, nothing is filled.
    if (!m_color) return;
    context.setFillColorWithColor(*m_color);
    context.addPath(roundedPath(rect));
    context.fillPath();
}

void CRoundView::drawRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a current context nothing is drawn.
    if (context) drawRoundRect(*context, rect);
}
