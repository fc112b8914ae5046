/*
 * Holds a path as a list of elements, together with the start of the current subpath and a flag
 * for whether a subpath is open, so that lines or curves added after a close begin a new subpath
 * at the right point. Ellipses, rounded rectangles and arcs are produced by the shared geometry
 * code through a sink that calls back into these same element methods. The queries flatten curves
 * into closed polygons: the tight bounding box and hit testing work on those, while boundingBox
 * also counts control points.
 */
#include "CGPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "PathGeometry.h"

namespace {

// Adapts a path to the sink the shared shape code writes into.
struct PathSink {
    CGPath& path;
    // A path that has just been closed still counts as having a current point here: the start of
    // its closed subpath.
    bool hasCurrentPoint() const { return !path.isEmpty(); }
    CGPoint currentPoint() const { return path.currentPoint(); }
    void moveTo(CGPoint p) { path.moveToPoint(p); }
    void lineTo(CGPoint p) { path.addLineToPoint(p); }
    void curveTo(CGPoint c1, CGPoint c2, CGPoint p) { path.addCurveToPoint(c1, c2, p); }
    void close() { path.closeSubpath(); }
};

// The path as closed polygons (every subpath closed), curves flattened.
std::vector<std::vector<CGPoint>> polygons(const std::vector<CGPathElement>& elements) {
    std::vector<std::vector<CGPoint>> out;
    CGPoint start{}, current{};
    // open says whether out.back() is still being extended; after a close, the next drawing
    // element starts a fresh polygon at the closed subpath's start.
    bool open = false;
    auto begin = [&](CGPoint p) {
        out.push_back({p});
        start = current = p;
        open = true;
    };
    for (const auto& e : elements) {
        switch (e.type) {
            case CGPathElementType::MoveToPoint:
                begin(e.points[0]);
                break;
            case CGPathElementType::AddLineToPoint:
                if (!open) begin(current);
                out.back().push_back(e.points[0]);
                current = e.points[0];
                break;
            case CGPathElementType::AddQuadCurveToPoint: {
                if (!open) begin(current);
                CGPoint c1, c2;
                // The quadratic is raised to a cubic so that one flattening routine serves both
                // kinds of curve, writing into the current polygon.
                pathgeometry::quadToCubic(current, e.points[0], e.points[1], c1, c2);
                pathgeometry::flattenCubic(current, c1, c2, e.points[1], out.back());
                current = e.points[1];
                break;
            }
            case CGPathElementType::AddCurveToPoint:
                if (!open) begin(current);
                pathgeometry::flattenCubic(current, e.points[0], e.points[1], e.points[2],
                                           out.back());
                current = e.points[2];
                break;
            case CGPathElementType::CloseSubpath:
                // A close adds no point: polygons count as closed, because containsPoint wraps
                // from the last point back to the first.
                current = start;
                open = false;
                break;
        }
    }
    return out;
}

CGRect boxOf(const std::vector<CGPoint>& points) {
    // An empty list gives CGRectNull, which is the null box both bounding-box queries return for
    // an empty path.
    if (points.empty()) return CGRectNull;
    CGFloat minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const CGPoint& p : points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // For example, points (1, 5) and (4, 2) give origin (1, 2) with size 3 × 3.
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

CGPoint CGPath::currentPoint() const {
    if (m_elements.empty()) return {};
    const CGPathElement& last = m_elements.back();
    // The close element carries no points, so after a close the current point is the start of the
    // subpath.
    if (last.type == CGPathElementType::CloseSubpath) return m_subpathStart;
    // The end point is the element's last point: index 0 for a move or line, 1 for a quadratic, 2
    // for a cubic.
    return last.points[pathgeometry::pointCount(last.type) - 1];
}

void CGPath::moveToPoint(CGPoint point) {
    m_elements.push_back({CGPathElementType::MoveToPoint, {point}});
    // Each move records the start that a later close returns to, and reopens the path for
    // continuing elements.
    m_subpathStart = point;
    m_hasCurrentPoint = true;
}

void CGPath::ensureStarted() {
    // An element that continues a subpath needs somewhere to start: after a close that is
    // the closed subpath's start, on an empty path the element's own point (added by
    // the caller as a move).
    if (!m_hasCurrentPoint && !m_elements.empty()) moveToPoint(currentPoint());
}

void CGPath::addLineToPoint(CGPoint point) {
    // On an empty path a line has no start, so its point becomes a move and no line is added:
    // addLineToPoint((3, 4)) leaves a single move to (3, 4).
    if (m_elements.empty()) {
        moveToPoint(point);
        return;
    }
    ensureStarted();
    m_elements.push_back({CGPathElementType::AddLineToPoint, {point}});
}

void CGPath::addQuadCurveToPoint(CGPoint control, CGPoint end) {
    // On an empty path a curve starts at its first control point, and the curve element is still
    // added after the move.
    if (m_elements.empty()) moveToPoint(control);
    ensureStarted();
    m_elements.push_back({CGPathElementType::AddQuadCurveToPoint, {control, end}});
}

void CGPath::addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end) {
    if (m_elements.empty()) moveToPoint(control1);
    ensureStarted();
    m_elements.push_back({CGPathElementType::AddCurveToPoint, {control1, control2, end}});
}

void CGPath::closeSubpath() {
    // A close with no open subpath (an empty path, or one just closed) is ignored, so repeated
    // closes add only one element.
    if (!m_hasCurrentPoint) return;
    m_elements.push_back({CGPathElementType::CloseSubpath, {}});
    // Clearing the flag makes the next continuing element call ensureStarted, which moves to the
    // closed subpath's start.
    m_hasCurrentPoint = false;
}

void CGPath::addRect(const CGRect& rect) {
    // Standardising makes width and height non-negative: origin (10, 10) with size (−4, 2) becomes
    // (6, 10) with size (4, 2), so the corners always run from the minimum corner.
    const CGRect r = CGRectStandardize(rect);
    moveToPoint(r.origin);
    addLineToPoint({r.origin.x + r.size.width, r.origin.y});
    addLineToPoint({r.origin.x + r.size.width, r.origin.y + r.size.height});
    addLineToPoint({r.origin.x, r.origin.y + r.size.height});
    closeSubpath();
}

void CGPath::addEllipseInRect(const CGRect& rect) {
    PathSink sink{*this};
    pathgeometry::appendEllipse(sink, rect);
}

void CGPath::addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight) {
    const CGSize radii[4] = {{cornerWidth, cornerHeight},
                             {cornerWidth, cornerHeight},
                             {cornerWidth, cornerHeight},
                             {cornerWidth, cornerHeight}};
    PathSink sink{*this};
    pathgeometry::appendRoundedRect(sink, rect, radii);
}

void CGPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                    bool clockwise) {
    PathSink sink{*this};
    pathgeometry::appendArc(sink, center, radius, startAngle, endAngle, clockwise);
}

void CGPath::addArcToPoint(CGPoint point1, CGPoint point2, CGFloat radius) {
    PathSink sink{*this};
    pathgeometry::appendArcToPoint(sink, point1, point2, radius);
}

void CGPath::addPath(const CGPath& other, const CGAffineTransform& transform) {
    // Elements are copied so they can be transformed without touching the other path, and they are
    // rebuilt through the public methods so the subpath start and open flag stay consistent.
    for (CGPathElement e : other.m_elements) {
        // Only the points that the element type uses are transformed.
        for (int i = 0; i < pathgeometry::pointCount(e.type); ++i)
            e.points[i] = CGPointApplyAffineTransform(e.points[i], transform);
        switch (e.type) {
            case CGPathElementType::MoveToPoint:
                moveToPoint(e.points[0]);
                break;
            case CGPathElementType::AddLineToPoint:
                addLineToPoint(e.points[0]);
                break;
            case CGPathElementType::AddQuadCurveToPoint:
                addQuadCurveToPoint(e.points[0], e.points[1]);
                break;
            case CGPathElementType::AddCurveToPoint:
                addCurveToPoint(e.points[0], e.points[1], e.points[2]);
                break;
            case CGPathElementType::CloseSubpath:
                closeSubpath();
                break;
        }
    }
}

void CGPath::applyTransform(const CGAffineTransform& transform) {
    for (CGPathElement& e : m_elements)
        for (int i = 0; i < pathgeometry::pointCount(e.type); ++i)
            e.points[i] = CGPointApplyAffineTransform(e.points[i], transform);
    // The subpath start is transformed as well, so currentPoint after a close matches the
    // transformed elements.
    m_subpathStart = CGPointApplyAffineTransform(m_subpathStart, transform);
}

CGRect CGPath::boundingBox() const {
    std::vector<CGPoint> points;
    for (const auto& e : m_elements)
        for (int i = 0; i < pathgeometry::pointCount(e.type); ++i) points.push_back(e.points[i]);
    return boxOf(points);
}

CGRect CGPath::pathBoundingBox() const {
    std::vector<CGPoint> points;
    for (const auto& polygon : polygons(m_elements))
        points.insert(points.end(), polygon.begin(), polygon.end());
    return boxOf(points);
}

bool CGPath::containsPoint(CGPoint point, bool evenOdd) const {
    // A point with a NaN or infinite coordinate is never inside.
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return false;
    int winding = 0;
    int crossings = 0;
    for (const auto& polygon : polygons(m_elements)) {
        const size_t n = polygon.size();
        // A polygon with a single point has no edges to cross.
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            const CGPoint a = polygon[i];
            const CGPoint b = polygon[(i + 1) % n];
            // Edges crossing the horizontal line through the point, to its right; upward
            // edges count +1 and downward ones −1.
            if ((a.y <= point.y) != (b.y <= point.y)) {
                // The test above puts one end of the edge above the point's y and the other not,
                // so b.y − a.y is never zero here.
                const CGFloat x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > point.x) {
                    winding += (b.y > a.y) ? 1 : -1;
                    ++crossings;
                }
            }
        }
    }
    // A point inside two nested squares wound the same way has winding 2 and 2 crossings: inside
    // by the non-zero rule, outside by even-odd.
    return evenOdd ? (crossings % 2) != 0 : winding != 0;
}

bool operator==(const CGPath& a, const CGPath& b) {
    // Only the elements are compared (the subpath start and the open flag are not), and of each
    // element only the points its type uses.
    if (a.m_elements.size() != b.m_elements.size()) return false;
    for (size_t i = 0; i < a.m_elements.size(); ++i) {
        const auto& x = a.m_elements[i];
        const auto& y = b.m_elements[i];
        if (x.type != y.type) return false;
        for (int k = 0; k < pathgeometry::pointCount(x.type); ++k)
            if (!(x.points[k] == y.points[k])) return false;
    }
    return true;
}
