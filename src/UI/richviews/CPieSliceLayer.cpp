/*
 * Draws one pie slice between two angles in radians, around the centre of its bounds with half the
 * shorter side as radius. The angle setters and key-value paths both mark the layer for redisplay,
 * so animating m_startangle or m_endangle repaints each step. drawInContext rebuilds the outline
 * and stores it in _pathref, which touch hit tests read. It then fills the outline with a radial
 * gradient, or with a solid colour plus a stroke.
 */
#include "CPieSliceLayer.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "CGradientColor.h"

void CPieSliceLayer::setM_startangle(float angle) {
    _startangle = angle;
    setNeedsDisplay();
}

void CPieSliceLayer::setM_endangle(float angle) {
    _endangle = angle;
    setNeedsDisplay();
}

bool CPieSliceLayer::needsDisplayForKey(std::string_view key) const {
    // Makes changes to either angle key call for a redraw, so animated angles repaint.
    return key == "m_startangle" || key == "m_endangle" || CALayer::needsDisplayForKey(key);
}

AnimationValue CPieSliceLayer::valueForKey(std::string_view key) const {
    if (key == "m_startangle") return static_cast<double>(_startangle);
    if (key == "m_endangle") return static_cast<double>(_endangle);
    return CALayer::valueForKey(key);
}

bool CPieSliceLayer::setValueForKey(std::string_view key, const AnimationValue& value) {
    if (key == "m_startangle" || key == "m_endangle") {
        const double* angle = std::get_if<double>(&value);
        // A value that is not a double is refused with false and the angle is left as it was.
        if (!angle) return false;
        (key == "m_startangle" ? _startangle : _endangle) = static_cast<float>(*angle);
        setNeedsDisplay();
        return true;
    }
    return CALayer::setValueForKey(key, value);
}

std::shared_ptr<CALayer> CPieSliceLayer::copyLayer() const {
    // Goes through the copy constructor, so angles, colours and the stored outline go with the
    // copy.
    return std::shared_ptr<CPieSliceLayer>(new CPieSliceLayer(*this));
}

CGPath CPieSliceLayer::slicePath() const {
    const CGRect b = bounds();
    const CGPoint c = CGPointMake(b.size.width / 2, b.size.height / 2);
    // E.g. bounds of 100×80 give centre (50, 40) and radius 40, so start angle 0 starts the edge
    // at (90, 40).
    const CGFloat radius = std::min(c.x, c.y);
    CGPath path;
    path.moveToPoint(c);
    path.addLineToPoint(
        CGPointMake(c.x + radius * std::cos(_startangle), c.y + radius * std::sin(_startangle)));
    // The path's clockwise flag speaks of a y-up plane: on screen it runs towards smaller
    // angles, which a slice does only when it ends before it starts.
    path.addArc(c, radius, _startangle, _endangle, _endangle < _startangle);
    path.closeSubpath();
    return path;
}

void CPieSliceLayer::drawInContext(CGContext& context) {
    const CGRect b = bounds();
    const CGPoint c = CGPointMake(b.size.width / 2, b.size.height / 2);
    const CGFloat radius = std::min(c.x, c.y);
    _pathref = slicePath();
    const auto* gradient = dynamic_cast<const CGradientColor*>(_fillcolor.get());
    // The gradient branch returns early: a gradient slice gets no solid fill and no stroke.
    if (gradient && gradient->className() == "CGradientColor" && gradient->m_gradientref()) {
        context.saveGState();
        context.addPath(_pathref);
        context.clip();
        // Radiates from the centre at radius 0 out to the slice radius, and keeps painting the end
        // colour past it within the clip.
        context.drawRadialGradient(*gradient->m_gradientref(), c, 0, c, radius,
                                   kCGGradientDrawsAfterEndLocation);
        context.restoreGState();
        return;
    }
    if (_fillcolor) {
        context.setFillColorWithColor(*_fillcolor);
        context.addPath(_pathref);
        context.fillPath();
    }
    // A stroke is drawn only with a colour and a width above 0.
    if (_strokecolor && _strokeWidth > 0) {
        context.setStrokeColorWithColor(*_strokecolor);
        context.setLineWidth(_strokeWidth);
        context.addPath(_pathref);
        context.strokePath();
    }
}
