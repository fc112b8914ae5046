/*
 * Implements the shape layer's clamped setters, its key-value access for animation, its copying
 * and its painting. Painting fills the whole path, then strokes only the piece that subpath cuts
 * out between strokeStart and strokeEnd. subpath flattens curves into straight segments, sums
 * their lengths, and walks them, emitting a line for each segment that overlaps the requested
 * span. setValueForKey sends numeric keys through the same setters, so animated values are clamped
 * just as direct calls are.
 */
#include "CAShapeLayer.h"

#include <algorithm>
#include <cmath>

namespace {

// One straight piece of a flattened path; startsSubpath is set on the first piece after a move or
// a close, which tells subpath to begin with a fresh moveTo there.
struct Segment {
    CGPoint a, b;
    bool startsSubpath;
};

CGPoint quadAt(CGPoint p0, CGPoint c, CGPoint p1, double t) {
    const double u = 1 - t;
    return {u * u * p0.x + 2 * u * t * c.x + t * t * p1.x,
            u * u * p0.y + 2 * u * t * c.y + t * t * p1.y};
}

CGPoint cubicAt(CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p1, double t) {
    const double u = 1 - t;
    return {u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p1.x,
            u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p1.y};
}

std::vector<Segment> flatten(const CGPath& path) {
    // Curves are cut into equal steps of t, not of arc length, so a length fraction lands on a
    // chord rather than exactly on the curve.
    constexpr int kSteps = 24;
    std::vector<Segment> out;
    CGPoint current{}, start{};
    // Stays true until the first segment after a move or close is added; add copies it into that
    // segment and then clears it.
    bool fresh = true;
    auto add = [&](CGPoint to) {
        out.push_back(Segment{current, to, fresh});
        fresh = false;
        current = to;
    };
    for (const auto& e : path.elements()) {
        switch (e.type) {
            case CGPathElementType::MoveToPoint:
                // A move emits no segment. It only sets the pen and the point a later close
                // returns to.
                current = start = e.points[0];
                fresh = true;
                break;
            case CGPathElementType::AddLineToPoint:
                add(e.points[0]);
                break;
            case CGPathElementType::AddQuadCurveToPoint: {
                const CGPoint p0 = current;
                // Starts at i = 1 because t = 0 is the current point already reached; the 12th of
                // 24 steps samples t = 0.5.
                for (int i = 1; i <= kSteps; ++i) {
                    add(quadAt(p0, e.points[0], e.points[1], double(i) / kSteps));
                }
                break;
            }
            case CGPathElementType::AddCurveToPoint: {
                const CGPoint p0 = current;
                for (int i = 1; i <= kSteps; ++i) {
                    add(cubicAt(p0, e.points[0], e.points[1], e.points[2], double(i) / kSteps));
                }
                break;
            }
            case CGPathElementType::CloseSubpath:
                // Close draws back to the subpath's start, which is a zero-length segment if the
                // pen is already there, and the next piece opens a new subpath.
                add(start);
                fresh = true;
                break;
        }
    }
    return out;
}

double length(const Segment& s) {
    return std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
}

CGPoint along(const Segment& s, double d) {
    const double l = length(s);
    // A zero-length segment has no direction, so its start is returned.
    if (l <= 0) return s.a;
    const double t = std::clamp(d / l, 0.0, 1.0);
    return {s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t};
}

}  // namespace

CGPath CAShapeLayer::subpath(const CGPath& path, double start, double end) {
    // A NaN or infinite start falls back to 0 and such an end to 1, the ends of the full range.
    start = std::clamp(std::isfinite(start) ? start : 0.0, 0.0, 1.0);
    end = std::clamp(std::isfinite(end) ? end : 1.0, 0.0, 1.0);
    // The full range returns the path itself with its curves intact, not a flattened copy.
    if (start <= 0 && end >= 1) return path;
    CGPath out;
    if (end <= start) return out;
    const auto segments = flatten(path);
    double total = 0;
    for (const auto& s : segments) total += length(s);
    // A path of moves only, or of points all in one place, has no length to split and yields an
    // empty path.
    if (total <= 0) return out;
    // For example, segments of lengths 10 and 30 with start 0.5 and end 0.75 give total 40, from
    // 20 and to 30.
    const double from = start * total, to = end * total;
    double pos = 0;
    bool drawing = false;
    for (const auto& s : segments) {
        const double l = length(s);
        const double s0 = pos, s1 = pos + l;
        pos = s1;
        // Each subpath's first segment forces a new moveTo, so separate subpaths stay unconnected
        // in the output.
        if (s.startsSubpath) drawing = false;
        // This skips segments wholly before from or after to, and zero-length ones. In the
        // example, the first segment ends at 10, which is less than 20, so it is skipped.
        if (s1 < from || s0 > to || l <= 0) continue;
        if (!drawing) {
            // The first kept piece starts from − s0 into its segment: 20 − 10 = 10 into the
            // 30-long one.
            out.moveToPoint(along(s, std::max(0.0, from - s0)));
            drawing = true;
        }
        // Each kept segment ends at its own end or at to, whichever comes first: min(30, 30 − 10)
        // = 20 into it, so the output covers 20 to 30 along the path.
        out.addLineToPoint(along(s, std::min(l, to - s0)));
    }
    return out;
}

void CAShapeLayer::setLineWidth(double width) {
    // A non-finite width is dropped and the old one kept; a negative width becomes 0, which
    // paintContent treats as no stroke.
    if (!std::isfinite(width)) return;
    assignShown(m_lineWidth, std::max(0.0, width));
}

void CAShapeLayer::setStrokeStart(double start) {
    if (!std::isfinite(start)) return;
    // Out-of-range fractions are clamped to 0…1 rather than refused.
    assignShown(m_strokeStart, std::clamp(start, 0.0, 1.0));
}

void CAShapeLayer::setStrokeEnd(double end) {
    if (!std::isfinite(end)) return;
    assignShown(m_strokeEnd, std::clamp(end, 0.0, 1.0));
}

// A missing path or colour comes back as the empty AnimationValue; unknown keys fall through to
// CALayer.
AnimationValue CAShapeLayer::valueForKey(std::string_view key) const {
    auto color = [](const std::optional<CGColor>& c) -> AnimationValue {
        if (c) return *c;
        return {};
    };
    if (key == "path") {
        if (m_path) return *m_path;
        return {};
    }
    if (key == "fillColor") return color(m_fillColor);
    if (key == "strokeColor") return color(m_strokeColor);
    if (key == "lineWidth") return m_lineWidth;
    if (key == "miterLimit") return m_miterLimit;
    if (key == "lineDashPhase") return m_dashPhase;
    if (key == "strokeStart") return m_strokeStart;
    if (key == "strokeEnd") return m_strokeEnd;
    return CALayer::valueForKey(key);
}

bool CAShapeLayer::setValueForKey(std::string_view key, const AnimationValue& value) {
    // Null unless the value holds a double; a non-number for a numeric key skips that block and
    // reaches CALayer::setValueForKey.
    const double* number = std::get_if<double>(&value);
    auto color = [&](std::optional<CGColor>& slot) {
        if (auto* c = std::get_if<CGColor>(&value)) {
            assignShown(slot, std::optional<CGColor>(*c));
            return true;
        }
        // An empty value clears the colour; any other type is refused with false.
        if (isEmptyValue(value)) {
            assignShown(slot, std::optional<CGColor>());
            return true;
        }
        return false;
    };
    if (key == "path") {
        if (auto* p = std::get_if<CGPath>(&value)) {
            setPath(*p);
            return true;
        }
        if (isEmptyValue(value)) {
            setPath(std::nullopt);
            return true;
        }
        return false;
    }
    if (key == "fillColor") return color(m_fillColor);
    if (key == "strokeColor") return color(m_strokeColor);
    if (number) {
        if (key == "lineWidth") {
            setLineWidth(*number);
            return true;
        }
        if (key == "miterLimit") {
            setMiterLimit(*number);
            return true;
        }
        if (key == "lineDashPhase") {
            setLineDashPhase(*number);
            return true;
        }
        if (key == "strokeStart") {
            setStrokeStart(*number);
            return true;
        }
        if (key == "strokeEnd") {
            setStrokeEnd(*number);
            return true;
        }
    }
    return CALayer::setValueForKey(key, value);
}

std::shared_ptr<CALayer> CAShapeLayer::copyLayer() const {
    // The copy constructor is protected, which std::make_shared cannot reach, so the layer is
    // built with new.
    return std::shared_ptr<CALayer>(new CAShapeLayer(*this));
}

void CAShapeLayer::paintContent(CGContext& context) const {
    // Nothing is drawn for a missing or empty path. The save/restore pair keeps the colours and
    // line style set here off the caller's context.
    if (!m_path || m_path->isEmpty()) return;
    context.saveGState();
    // The fill goes first so the stroke is painted over it; a missing or fully transparent fill
    // colour skips it.
    if (m_fillColor && m_fillColor->alpha > 0) {
        context.beginPath();
        context.addPath(*m_path);
        context.setFillColor(*m_fillColor);
        if (m_fillRule == CAFillRule::EvenOdd) {
            context.eoFillPath();
        } else {
            context.fillPath();
        }
    }
    // The stroke needs a visible colour, a positive width and a non-empty span; with the default 0
    // and 1, subpath hands back the unflattened path.
    if (m_strokeColor && m_strokeColor->alpha > 0 && m_lineWidth > 0 &&
        m_strokeEnd > m_strokeStart) {
        const CGPath stroke = subpath(*m_path, m_strokeStart, m_strokeEnd);
        if (!stroke.isEmpty()) {
            context.beginPath();
            context.addPath(stroke);
            context.setStrokeColor(*m_strokeColor);
            context.setLineWidth(m_lineWidth);
            context.setLineCap(m_lineCap);
            context.setLineJoin(m_lineJoin);
            context.setMiterLimit(m_miterLimit);
            context.setLineDash(m_dashPhase,
                                std::vector<CGFloat>(m_dashPattern.begin(), m_dashPattern.end()));
            context.strokePath();
        }
    }
    context.restoreGState();
}
