/*
 * Draws a check mark as a stroke scaled to the layer's bounds, and exposes its line width to the
 * layer's key-value machinery so a width animation can drive it. Each setter stores its value and
 * asks for a redraw, and drawInContext strokes tickPath with the current colour and width.
 */
#include "CTickLayer.h"

#include "CGContext.h"
#include "UIScreen.h"

CTickLayer::CTickLayer() : m_renderColor(UIColor::whiteColor()) {
    setContentsScale(UIScreen::mainScreen()->scale());
}

void CTickLayer::setLineWidth(float width) {
    m_lineWidth = width;
    setNeedsDisplay();
}

void CTickLayer::setRenderColor(std::shared_ptr<UIColor> color) {
    m_renderColor = std::move(color);
    setNeedsDisplay();
}

CGPath CTickLayer::tickPath(CGSize size) {
    const CGFloat w = size.width;
    const CGFloat h = size.height;
    CGPath path;
    path.moveToPoint({2.0 / 7 * w, 1.0 / 2 * h});
    path.addLineToPoint({3.0 / 7 * w, 5.0 / 7 * h});
    path.addLineToPoint({11.0 / 14 * w, 2.0 / 7 * h});
    return path;
}

// Marking lineWidth as needing display is what makes every animated width step repaint.
bool CTickLayer::needsDisplayForKey(std::string_view key) const {
    return key == kLineWidthKey || CALayer::needsDisplayForKey(key);
}

AnimationValue CTickLayer::valueForKey(std::string_view key) const {
    if (key == kLineWidthKey) return static_cast<double>(m_lineWidth);
    return CALayer::valueForKey(key);
}

bool CTickLayer::setValueForKey(std::string_view key, const AnimationValue& value) {
    if (key == kLineWidthKey) {
        const double* width = std::get_if<double>(&value);
        // Any value other than a double is refused and leaves the width unchanged.
        if (!width) return false;
        m_lineWidth = static_cast<float>(*width);
        setNeedsDisplay();
        return true;
    }
    return CALayer::setValueForKey(key, value);
}

std::shared_ptr<CALayer> CTickLayer::copyLayer() const {
    // The copy constructor is protected, so plain new is used here; the copy shares the same
    // colour object.
    return std::shared_ptr<CTickLayer>(new CTickLayer(*this));
}

void CTickLayer::drawInContext(CGContext& context) {
    if (!m_renderColor) return;
    context.setStrokeColorWithColor(*m_renderColor);
    context.setLineWidth(m_lineWidth);
    context.setLineCap(CGLineCap::Round);
    context.setLineJoin(CGLineJoin::Round);
    // For 70 × 70 bounds the path runs from (20, 35) to (30, 50) to (55, 20).
    context.addPath(tickPath(bounds().size));
    context.strokePath();
}
