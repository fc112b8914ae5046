#pragma once
// A layer that paints a path: filled in its fill colour (opaque black by default; none
// paints nothing) and stroked in its stroke colour (none by default) with its line style.
// Only the part of the stroke between strokeStart and strokeEnd (fractions of the path's
// length, 0 and 1 by default) is painted, so animating "strokeEnd" from 0 to 1 draws the
// line along. As a mask, the filled shape lets through what it covers.

#include <optional>
#include <string>
#include <vector>

#include "CALayer.h"
#include "CGContext.h"

enum class CAFillRule { NonZero, EvenOdd };

class CAShapeLayer : public CALayer {
public:
    CAShapeLayer() = default;
    static std::shared_ptr<CAShapeLayer> layer() { return std::make_shared<CAShapeLayer>(); }

    std::string className() const override { return "CAShapeLayer"; }

    const std::optional<CGPath>& path() const { return m_path; }
    void setPath(std::optional<CGPath> path) { assignShown(m_path, std::move(path)); }
    const std::optional<CGColor>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<CGColor> color) { assignShown(m_fillColor, color); }
    CAFillRule fillRule() const { return m_fillRule; }
    void setFillRule(CAFillRule rule) { assignShown(m_fillRule, rule); }
    const std::optional<CGColor>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<CGColor> color) { assignShown(m_strokeColor, color); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    CGLineCap lineCap() const { return m_lineCap; }
    void setLineCap(CGLineCap cap) { assignShown(m_lineCap, cap); }
    CGLineJoin lineJoin() const { return m_lineJoin; }
    void setLineJoin(CGLineJoin join) { assignShown(m_lineJoin, join); }
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double limit) { assignShown(m_miterLimit, limit); }
    const std::vector<double>& lineDashPattern() const { return m_dashPattern; }
    void setLineDashPattern(std::vector<double> pattern) {
        assignShown(m_dashPattern, std::move(pattern));
    }
    double lineDashPhase() const { return m_dashPhase; }
    void setLineDashPhase(double phase) { assignShown(m_dashPhase, phase); }
    double strokeStart() const { return m_strokeStart; }
    void setStrokeStart(double start);
    double strokeEnd() const { return m_strokeEnd; }
    void setStrokeEnd(double end);

    // "path", "fillColor", "strokeColor", "lineWidth", "miterLimit", "lineDashPhase",
    // "strokeStart", "strokeEnd", then the layer's own keys.
    AnimationValue valueForKey(std::string_view key) const override;
    bool setValueForKey(std::string_view key, const AnimationValue& value) override;
    std::shared_ptr<CALayer> copyLayer() const override;

    // Paints the shape (its bounds' coordinates).
    void paintContent(CGContext& context) const override;

    // The part of a path between two fractions of its length (curves flattened).
    static CGPath subpath(const CGPath& path, double start, double end);

protected:
    CAShapeLayer(const CAShapeLayer&) = default;

private:
    std::optional<CGPath> m_path;
    std::optional<CGColor> m_fillColor = CGColor{0, 0, 0, 1};
    CAFillRule m_fillRule = CAFillRule::NonZero;
    std::optional<CGColor> m_strokeColor;
    double m_lineWidth = 1;
    CGLineCap m_lineCap = CGLineCap::Butt;
    CGLineJoin m_lineJoin = CGLineJoin::Miter;
    double m_miterLimit = 10;
    std::vector<double> m_dashPattern;
    double m_dashPhase = 0;
    double m_strokeStart = 0;
    double m_strokeEnd = 1;
};
