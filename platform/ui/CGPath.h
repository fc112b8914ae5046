#pragma once
// Paths: subpaths of lines and Bézier curves. A path is a value (copying it copies the
// path, so "copy" and "release" need nothing special). Arcs, ellipses and rounded
// rectangles are stored as cubic curves.
//
// Angles are in radians from the x axis towards the y axis. The clockwise flag of the
// arc functions speaks of a y-up plane, as the drawing functions of the platform do:
// clockwise = true runs towards decreasing angles; on a screen whose y axis points down
// such an arc turns anticlockwise. (UIBezierPath's arc flag means the opposite.)

#include <vector>

#include "CGAffineTransform.h"
#include "Geometry.h"

enum class CGPathElementType {
    MoveToPoint = 0,
    AddLineToPoint,
    AddQuadCurveToPoint,
    AddCurveToPoint,
    CloseSubpath
};

struct CGPathElement {
    CGPathElementType type;
    // MoveTo and LineTo: points[0]; QuadCurve: control, end; Curve: control 1, control 2,
    // end; Close: none.
    CGPoint points[3];
};

class CGPath {
public:
    CGPath() = default;

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<CGPathElement>& elements() const { return m_elements; }
    // The end of the last element (the start of the subpath after a close); zero for an
    // empty path.
    CGPoint currentPoint() const;

    void moveToPoint(CGPoint point);
    // The elements that continue a subpath start one at the point when the path has no
    // current point.
    void addLineToPoint(CGPoint point);
    void addQuadCurveToPoint(CGPoint control, CGPoint end);
    void addCurveToPoint(CGPoint control1, CGPoint control2, CGPoint end);
    void closeSubpath();

    // A closed subpath of the rectangle's four corners (from the origin towards +x).
    void addRect(const CGRect& rect);
    // A closed ellipse inscribed in the rectangle.
    void addEllipseInRect(const CGRect& rect);
    // A closed rectangle whose corners are quarter ellipses of the radii (clamped to half
    // the width and height).
    void addRoundedRect(const CGRect& rect, CGFloat cornerWidth, CGFloat cornerHeight);
    // An arc of a circle. With a current point, a line joins it to the arc's start.
    // Angles a whole turn or more apart draw a full circle; a sweep the wrong way round is
    // brought into [0, 2π) in the direction asked for.
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
                bool clockwise);
    // A line from the current point towards point1 and an arc of the radius tangent to the
    // lines current→point1 and point1→point2. Without a current point: nothing.
    void addArcToPoint(CGPoint point1, CGPoint point2, CGFloat radius);
    // Appends the other path's elements, transformed.
    void addPath(const CGPath& other,
                 const CGAffineTransform& transform = CGAffineTransformIdentity);

    void applyTransform(const CGAffineTransform& transform);

    // The box of every point of the path, control points included; null when empty.
    CGRect boundingBox() const;
    // The box of the curve itself (control points excluded); null when empty.
    CGRect pathBoundingBox() const;
    // Whether the point is inside the filled path, by the non-zero winding rule (or
    // even-odd); every subpath counts as closed.
    bool containsPoint(CGPoint point, bool evenOdd = false) const;

    friend bool operator==(const CGPath& a, const CGPath& b);

private:
    void ensureStarted();

    std::vector<CGPathElement> m_elements;
    CGPoint m_subpathStart;
    bool m_hasCurrentPoint = false;
};
