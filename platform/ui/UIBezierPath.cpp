/*
 * Wraps a CGPath together with its own line style. The factory functions build rectangles, ovals,
 * rounded rectangles and arcs. The path-building calls forward to the CGPath, moving the end point
 * from first place (this API's order) to last (CGPath's order). The drawing calls look up the
 * current graphics context and return quietly when there is none. Fill and stroke work inside a
 * saved graphics state, add the path and draw it. addClip saves nothing, so its clip stays on the
 * context.
 */
#include "UIBezierPath.h"

#include <algorithm>

#include "PathGeometry.h"
#include "UIGraphics.h"

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPath() {
    return std::make_shared<UIBezierPath>();
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRect(const CGRect& rect) {
    auto path = bezierPath();
    path->m_path.addRect(rect);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithOvalInRect(const CGRect& rect) {
    auto path = bezierPath();
    path->m_path.addEllipseInRect(rect);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect,
                                                                      CGFloat cornerRadius) {
    // The rectangle is standardized first so that negative sizes still give a positive shorter
    // side to clamp against.
    const CGRect r = CGRectStandardize(rect);
    // For example, a 100×40 rectangle with radius 30 gets radius 20. A negative radius becomes 0.
    const CGFloat radius =
        std::clamp<CGFloat>(cornerRadius, 0, std::min(r.size.width, r.size.height) / 2);
    auto path = bezierPath();
    path->m_path.addRoundedRect(r, radius, radius);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect,
                                                                      unsigned corners,
                                                                      CGSize cornerRadii) {
    auto path = bezierPath();
    const CGSize none{0, 0};
    // Top-left, top-right, bottom-right, bottom-left, as the shape code takes them.
    const CGSize radii[4] = {corners & UIRectCornerTopLeft ? cornerRadii : none,
                             corners & UIRectCornerTopRight ? cornerRadii : none,
                             corners & UIRectCornerBottomRight ? cornerRadii : none,
                             corners & UIRectCornerBottomLeft ? cornerRadii : none};
    // Receives the shape code's moveTo, lineTo, curveTo and close calls and writes each into this
    // path's CGPath.
    struct Sink {
        CGPath& path;
        void moveTo(CGPoint p) { path.moveToPoint(p); }
        void lineTo(CGPoint p) { path.addLineToPoint(p); }
        void curveTo(CGPoint a, CGPoint b, CGPoint p) { path.addCurveToPoint(a, b, p); }
        void close() { path.closeSubpath(); }
    } sink{path->m_path};
    pathgeometry::appendRoundedRect(sink, rect, radii);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithArcCenter(CGPoint center, CGFloat radius,
                                                                    CGFloat startAngle,
                                                                    CGFloat endAngle,
                                                                    bool clockwise) {
    auto path = bezierPath();
    // Goes through addArcWithCenter so the screen-direction flip of the clockwise flag applies
    // here too.
    path->addArcWithCenter(center, radius, startAngle, endAngle, clockwise);
    return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithCGPath(const CGPath& cgPath) {
    auto path = bezierPath();
    // Only the geometry is taken; line width, caps, joins, dash and fill rule keep their defaults.
    path->m_path = cgPath;
    return path;
}

void UIBezierPath::moveToPoint(CGPoint point) {
    m_path.moveToPoint(point);
}
void UIBezierPath::addLineToPoint(CGPoint point) {
    m_path.addLineToPoint(point);
}

void UIBezierPath::addQuadCurveToPoint(CGPoint endPoint, CGPoint controlPoint) {
    // The CGPath call takes the control point first and the end point last, the reverse of this
    // method's parameters.
    m_path.addQuadCurveToPoint(controlPoint, endPoint);
}

void UIBezierPath::addCurveToPoint(CGPoint endPoint, CGPoint controlPoint1, CGPoint controlPoint2) {
    m_path.addCurveToPoint(controlPoint1, controlPoint2, endPoint);
}

void UIBezierPath::addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle,
                                    CGFloat endAngle, bool clockwise) {
    // Clockwise on a y-down screen is towards increasing angles: the path's flag, which
    // speaks of a y-up plane, is the opposite.
    m_path.addArc(center, radius, startAngle, endAngle, !clockwise);
}

void UIBezierPath::closePath() {
    m_path.closeSubpath();
}
void UIBezierPath::removeAllPoints() {
    // Replacing the path with an empty one clears every subpath but keeps the line style and fill
    // rule.
    m_path = CGPath();
}
void UIBezierPath::appendPath(const UIBezierPath& other) {
    m_path.addPath(other.m_path);
}
void UIBezierPath::applyTransform(const CGAffineTransform& transform) {
    m_path.applyTransform(transform);
}

void UIBezierPath::setLineDash(const std::vector<CGFloat>& pattern, CGFloat phase) {
    m_dashPattern = pattern;
    m_dashPhase = phase;
}

void UIBezierPath::applyStyle(CGContext& context) const {
    context.setLineWidth(m_lineWidth);
    context.setLineCap(m_lineCapStyle);
    context.setLineJoin(m_lineJoinStyle);
    context.setMiterLimit(m_miterLimit);
    // Only stroke applies this style; fill ignores the line settings.
    context.setLineDash(m_dashPhase, m_dashPattern);
}

void UIBezierPath::fill() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->beginPath();
    context->addPath(m_path);
    // The even-odd flag picks the fill mode here, as it does for containsPoint and addClip.
    context->drawPath(m_usesEvenOddFillRule ? CGPathDrawingMode::EOFill : CGPathDrawingMode::Fill);
    context->restoreGState();
}

void UIBezierPath::fillWithBlendMode(CGBlendMode blendMode, CGFloat alpha) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    // The blend mode and alpha are set inside an outer saved state. fill nests its own save and
    // restore, and the outer restore then removes the blend mode and alpha.
    context->setBlendMode(blendMode);
    context->setAlpha(alpha);
    fill();
    context->restoreGState();
}

void UIBezierPath::stroke() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    // The style is set after the save so the context's own line settings come back at the restore.
    applyStyle(*context);
    context->beginPath();
    context->addPath(m_path);
    context->strokePath();
    context->restoreGState();
}

void UIBezierPath::strokeWithBlendMode(CGBlendMode blendMode, CGFloat alpha) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->saveGState();
    context->setBlendMode(blendMode);
    context->setAlpha(alpha);
    stroke();
    context->restoreGState();
}

void UIBezierPath::addClip() const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // There is no save or restore here, because the narrowed clip must outlast this call. Callers
    // undo it with their own saved state. beginPath drops any path the context was already
    // holding.
    context->beginPath();
    context->addPath(m_path);
    if (m_usesEvenOddFillRule)
        context->eoClip();
    else
        context->clip();
}
