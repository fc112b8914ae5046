#pragma once
// A path with its own line style, drawn into the current context.
//
// Unlike CGPath's arc, the clockwise flag of addArcWithCenter speaks of the screen
// (y down): clockwise = true runs towards increasing angles.

#include <memory>
#include <vector>

#include "CGContext.h"
#include "CGPath.h"
#include "Geometry.h"
#include "Value.h"

enum UIRectCorner : unsigned {
    UIRectCornerTopLeft = 1,
    UIRectCornerTopRight = 2,
    UIRectCornerBottomLeft = 4,
    UIRectCornerBottomRight = 8,
    UIRectCornerAllCorners = 15,
};

class UIBezierPath : public Object {
public:
    UIBezierPath() = default;

    static std::shared_ptr<UIBezierPath> bezierPath();
    static std::shared_ptr<UIBezierPath> bezierPathWithRect(const CGRect& rect);
    static std::shared_ptr<UIBezierPath> bezierPathWithOvalInRect(const CGRect& rect);
    // All four corners rounded with the radius (clamped to half the shorter side).
    static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(const CGRect& rect,
                                                                   CGFloat cornerRadius);
    // Only the given corners rounded, each a quarter ellipse of the radii (clamped to half
    // the width and height); the others square.
    static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(const CGRect& rect,
                                                                   unsigned corners,
                                                                   CGSize cornerRadii);
    static std::shared_ptr<UIBezierPath> bezierPathWithArcCenter(CGPoint center, CGFloat radius,
                                                                 CGFloat startAngle,
                                                                 CGFloat endAngle, bool clockwise);
    static std::shared_ptr<UIBezierPath> bezierPathWithCGPath(const CGPath& path);

    void moveToPoint(CGPoint point);
    void addLineToPoint(CGPoint point);
    void addQuadCurveToPoint(CGPoint endPoint, CGPoint controlPoint);
    void addCurveToPoint(CGPoint endPoint, CGPoint controlPoint1, CGPoint controlPoint2);
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                          bool clockwise);
    void closePath();
    void removeAllPoints();
    void appendPath(const UIBezierPath& other);
    void applyTransform(const CGAffineTransform& transform);

    bool isEmpty() const { return m_path.isEmpty(); }
    // The box of the path, control points included; null when empty.
    CGRect bounds() const { return m_path.boundingBox(); }
    CGPoint currentPoint() const { return m_path.currentPoint(); }
    bool containsPoint(CGPoint point) const {
        return m_path.containsPoint(point, m_usesEvenOddFillRule);
    }

    const CGPath& cgPath() const { return m_path; }
    void setCGPath(const CGPath& path) { m_path = path; }

    CGFloat lineWidth() const { return m_lineWidth; }
    void setLineWidth(CGFloat width) { m_lineWidth = width; }
    CGLineCap lineCapStyle() const { return m_lineCapStyle; }
    void setLineCapStyle(CGLineCap cap) { m_lineCapStyle = cap; }
    CGLineJoin lineJoinStyle() const { return m_lineJoinStyle; }
    void setLineJoinStyle(CGLineJoin join) { m_lineJoinStyle = join; }
    CGFloat miterLimit() const { return m_miterLimit; }
    void setMiterLimit(CGFloat limit) { m_miterLimit = limit; }
    bool usesEvenOddFillRule() const { return m_usesEvenOddFillRule; }
    void setUsesEvenOddFillRule(bool evenOdd) { m_usesEvenOddFillRule = evenOdd; }
    void setLineDash(const std::vector<CGFloat>& pattern, CGFloat phase);

    // Drawing into the current context (nothing without one), with the context's colours;
    // the context's state is left as it was.
    void fill() const;
    void fillWithBlendMode(CGBlendMode blendMode, CGFloat alpha) const;
    void stroke() const;
    void strokeWithBlendMode(CGBlendMode blendMode, CGFloat alpha) const;
    // Intersects the current context's clip with the path.
    void addClip() const;

    std::string className() const override { return "UIBezierPath"; }

private:
    void applyStyle(CGContext& context) const;

    CGPath m_path;
    CGFloat m_lineWidth = 1;
    CGLineCap m_lineCapStyle = CGLineCap::Butt;
    CGLineJoin m_lineJoinStyle = CGLineJoin::Miter;
    CGFloat m_miterLimit = 10;
    bool m_usesEvenOddFillRule = false;
    std::vector<CGFloat> m_dashPattern;
    CGFloat m_dashPhase = 0;
};
