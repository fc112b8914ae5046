#pragma once
// Internal to platform/ui: the shapes that paths and drawing contexts share (arcs,
// tangent arcs, ellipses, rounded rectangles) written as cubic curves into any sink with
// moveTo / lineTo / curveTo / close and a current point, and the flattening of curves.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "CGPath.h"
#include "Geometry.h"

namespace pathgeometry {

// The number of points an element of the kind carries.
inline int pointCount(CGPathElementType type) {
    switch (type) {
        case CGPathElementType::MoveToPoint:
        case CGPathElementType::AddLineToPoint:
            return 1;
        case CGPathElementType::AddQuadCurveToPoint:
            return 2;
        case CGPathElementType::AddCurveToPoint:
            return 3;
        case CGPathElementType::CloseSubpath:
            return 0;
    }
    return 0;
}

inline constexpr CGFloat kTwoPi = 2 * std::numbers::pi;

// The part of an ellipse (radii rx, ry around the centre) from angle a0 to a1, as cubic
// curves of at most a quarter turn each; the sink is already at the start point.
template <typename Sink>
void appendEllipticArcCurves(Sink& sink, CGPoint c, CGFloat rx, CGFloat ry, CGFloat a0,
                             CGFloat sweep) {
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const CGFloat delta = sweep / segments;
    const CGFloat k = 4.0 / 3.0 * std::tan(delta / 4);
    CGFloat a = a0;
    for (int i = 0; i < segments; ++i) {
        const CGFloat b = (i == segments - 1) ? a0 + sweep : a + delta;
        const CGPoint p0{c.x + rx * std::cos(a), c.y + ry * std::sin(a)};
        const CGPoint p3{c.x + rx * std::cos(b), c.y + ry * std::sin(b)};
        const CGPoint c1{p0.x - k * rx * std::sin(a), p0.y + k * ry * std::cos(a)};
        const CGPoint c2{p3.x + k * rx * std::sin(b), p3.y - k * ry * std::cos(b)};
        sink.curveTo(c1, c2, p3);
        a = b;
    }
}

// The sweep of an arc from start to end: towards increasing angles unless decreasing is
// asked for. Angles a whole turn or more apart (either way) make one whole turn in the
// direction asked for; otherwise a sweep the other way round is brought into [0, 2π) in
// that direction.
inline CGFloat arcSweep(CGFloat start, CGFloat end, bool decreasing) {
    const CGFloat raw = end - start;
    if (!std::isfinite(raw)) return 0;
    if (std::fabs(raw) >= kTwoPi) return decreasing ? -kTwoPi : kTwoPi;
    CGFloat d = decreasing ? -raw : raw;
    if (d < 0) d += kTwoPi;
    return decreasing ? -d : d;
}

// An arc of a circle; with a current point a line joins it to the arc's start.
template <typename Sink>
void appendArc(Sink& sink, CGPoint c, CGFloat radius, CGFloat start, CGFloat end, bool decreasing) {
    if (!std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(end)) return;
    radius = std::fabs(radius);
    const CGPoint p0{c.x + radius * std::cos(start), c.y + radius * std::sin(start)};
    if (sink.hasCurrentPoint())
        sink.lineTo(p0);
    else
        sink.moveTo(p0);
    const CGFloat sweep = arcSweep(start, end, decreasing);
    if (sweep == 0 || radius == 0) return;
    appendEllipticArcCurves(sink, c, radius, radius, start, sweep);
}

// A line towards p1 and an arc of the radius tangent to current→p1 and p1→p2.
template <typename Sink>
void appendArcToPoint(Sink& sink, CGPoint p1, CGPoint p2, CGFloat radius) {
    if (!sink.hasCurrentPoint()) return;
    const CGPoint p0 = sink.currentPoint();
    const CGFloat ux = p0.x - p1.x, uy = p0.y - p1.y;
    const CGFloat vx = p2.x - p1.x, vy = p2.y - p1.y;
    const CGFloat lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    const CGFloat cross = ux * vy - uy * vx;
    if (lu == 0 || lv == 0 || radius <= 0 || std::fabs(cross) < 1e-12 * lu * lv ||
        !std::isfinite(radius)) {
        sink.lineTo(p1);
        return;
    }
    const CGFloat cosTheta = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
    const CGFloat theta = std::acos(cosTheta);  // angle between the two legs at p1
    const CGFloat dist = radius / std::tan(theta / 2);
    const CGPoint t1{p1.x + ux / lu * dist, p1.y + uy / lu * dist};
    const CGPoint t2{p1.x + vx / lv * dist, p1.y + vy / lv * dist};
    // The centre lies on the bisector at radius / sin(θ/2) from p1.
    CGFloat bx = ux / lu + vx / lv, by = uy / lu + vy / lv;
    const CGFloat lb = std::hypot(bx, by);
    bx /= lb;
    by /= lb;
    const CGFloat h = radius / std::sin(theta / 2);
    const CGPoint c{p1.x + bx * h, p1.y + by * h};
    sink.lineTo(t1);
    const CGFloat a0 = std::atan2(t1.y - c.y, t1.x - c.x);
    const CGFloat a1 = std::atan2(t2.y - c.y, t2.x - c.x);
    CGFloat sweep = a1 - a0;
    while (sweep > std::numbers::pi) sweep -= kTwoPi;
    while (sweep < -std::numbers::pi) sweep += kTwoPi;
    appendEllipticArcCurves(sink, c, radius, radius, a0, sweep);
}

template <typename Sink>
void appendEllipse(Sink& sink, const CGRect& rect) {
    const CGRect r = CGRectStandardize(rect);
    const CGFloat rx = r.size.width / 2, ry = r.size.height / 2;
    const CGPoint c{r.origin.x + rx, r.origin.y + ry};
    sink.moveTo({c.x + rx, c.y});
    appendEllipticArcCurves(sink, c, rx, ry, 0, kTwoPi);
    sink.close();
}

// A rectangle with quarter-ellipse corners of the radii, per corner (top-left, top-right,
// bottom-right, bottom-left; a radius of 0 leaves a square corner), clockwise on a y-down
// screen from the end of the top-left corner.
template <typename Sink>
void appendRoundedRect(Sink& sink, const CGRect& rect, const CGSize radii[4]) {
    const CGRect r = CGRectStandardize(rect);
    const CGFloat minX = r.origin.x, minY = r.origin.y;
    const CGFloat maxX = minX + r.size.width, maxY = minY + r.size.height;
    CGSize rr[4];
    for (int i = 0; i < 4; ++i) {
        rr[i].width = std::clamp(radii[i].width, 0.0, r.size.width / 2);
        rr[i].height = std::clamp(radii[i].height, 0.0, r.size.height / 2);
        if (rr[i].width == 0 || rr[i].height == 0) rr[i] = {0, 0};
    }
    const CGFloat half = std::numbers::pi / 2;
    sink.moveTo({minX + rr[0].width, minY});
    sink.lineTo({maxX - rr[1].width, minY});
    if (rr[1].width > 0)
        appendEllipticArcCurves(sink, {maxX - rr[1].width, minY + rr[1].height}, rr[1].width,
                                rr[1].height, -half, half);
    sink.lineTo({maxX, maxY - rr[2].height});
    if (rr[2].width > 0)
        appendEllipticArcCurves(sink, {maxX - rr[2].width, maxY - rr[2].height}, rr[2].width,
                                rr[2].height, 0, half);
    sink.lineTo({minX + rr[3].width, maxY});
    if (rr[3].width > 0)
        appendEllipticArcCurves(sink, {minX + rr[3].width, maxY - rr[3].height}, rr[3].width,
                                rr[3].height, half, half);
    sink.lineTo({minX, minY + rr[0].height});
    if (rr[0].width > 0)
        appendEllipticArcCurves(sink, {minX + rr[0].width, minY + rr[0].height}, rr[0].width,
                                rr[0].height, 2 * half, half);
    sink.close();
}

// Points of a cubic curve after p0, excluding p0, at a fixed subdivision.
inline void flattenCubic(CGPoint p0, CGPoint c1, CGPoint c2, CGPoint p3,
                         std::vector<CGPoint>& out) {
    constexpr int kSteps = 24;
    for (int i = 1; i <= kSteps; ++i) {
        const CGFloat t = static_cast<CGFloat>(i) / kSteps, u = 1 - t;
        const CGFloat a = u * u * u, b = 3 * u * u * t, cc = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * c1.x + cc * c2.x + d * p3.x,
                       a * p0.y + b * c1.y + cc * c2.y + d * p3.y});
    }
}

// The control points of the cubic equal to a quadratic curve.
inline void quadToCubic(CGPoint p0, CGPoint q, CGPoint p2, CGPoint& c1, CGPoint& c2) {
    c1 = {p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
    c2 = {p2.x + 2.0 / 3.0 * (q.x - p2.x), p2.y + 2.0 / 3.0 * (q.y - p2.y)};
}

}  // namespace pathgeometry
