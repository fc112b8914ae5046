/*
 * Implements the rectangle helpers on standardised rectangles, so a negative width or height
 * extends left or up. The min and max readers come from CGRectStandardize plus the absolute width
 * and height. Union, intersection, containment and integral are built on those readers. Every
 * function that returns a rectangle, except UIEdgeInsetsInsetRect, checks for the null rectangle
 * (infinite origin) first.
 */
#include "Geometry.h"

#include <algorithm>
#include <cmath>

bool CGRectIsNull(const CGRect& rect) {
    // Only the origin marks null; a finite origin with an infinite width is not null.
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

bool CGRectIsEmpty(const CGRect& rect) {
    if (CGRectIsNull(rect)) return true;
    // A NaN extent is empty as well: the comparison below is false for it.
    return !(rect.size.width != 0 && rect.size.height != 0) || std::isnan(rect.size.width) ||
           std::isnan(rect.size.height);
}

CGRect CGRectStandardize(const CGRect& rect) {
    if (CGRectIsNull(rect)) return rect;
    CGRect out = rect;
    // Example: x 10 with width -4 becomes x 6 with width 4; the covered span 6 to 10 is unchanged.
    if (out.size.width < 0) {
        out.origin.x += out.size.width;
        out.size.width = -out.size.width;
    }
    if (out.size.height < 0) {
        out.origin.y += out.size.height;
        out.size.height = -out.size.height;
    }
    return out;
}

bool CGRectEqualToRect(const CGRect& a, const CGRect& b) {
    // Two null rectangles are equal whatever their sizes; null never equals non-null.
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectIsNull(a) && CGRectIsNull(b);
    return CGRectStandardize(a) == CGRectStandardize(b);
}

CGFloat CGRectGetMinX(const CGRect& rect) {
    // For the null rectangle the readers give infinity, since standardising leaves the origin
    // infinite.
    return CGRectStandardize(rect).origin.x;
}
CGFloat CGRectGetMinY(const CGRect& rect) {
    return CGRectStandardize(rect).origin.y;
}
CGFloat CGRectGetWidth(const CGRect& rect) {
    return std::fabs(rect.size.width);
}
CGFloat CGRectGetHeight(const CGRect& rect) {
    return std::fabs(rect.size.height);
}
CGFloat CGRectGetMidX(const CGRect& rect) {
    return CGRectGetMinX(rect) + CGRectGetWidth(rect) / 2;
}
CGFloat CGRectGetMidY(const CGRect& rect) {
    return CGRectGetMinY(rect) + CGRectGetHeight(rect) / 2;
}
CGFloat CGRectGetMaxX(const CGRect& rect) {
    return CGRectGetMinX(rect) + CGRectGetWidth(rect);
}
CGFloat CGRectGetMaxY(const CGRect& rect) {
    return CGRectGetMinY(rect) + CGRectGetHeight(rect);
}

CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    // Applied to the standardised form, so a negative size comes back positive.
    CGRect out = CGRectStandardize(rect);
    out.origin.x += dx;
    out.origin.y += dy;
    return out;
}

CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy) {
    if (CGRectIsNull(rect)) return rect;
    CGRect out = CGRectStandardize(rect);
    out.origin.x += dx;
    out.origin.y += dy;
    out.size.width -= 2 * dx;
    out.size.height -= 2 * dy;
    // Example: insetting (0,0,10,10) by 6 gives width -2, so null; by 5 gives a zero-size
    // rectangle at (5,5), empty but not null.
    if (out.size.width < 0 || out.size.height < 0) return CGRectNull;
    return out;
}

CGRect CGRectUnion(const CGRect& a, const CGRect& b) {
    // The other rectangle is returned standardised, so two nulls give null.
    if (CGRectIsNull(a)) return CGRectStandardize(b);
    if (CGRectIsNull(b)) return CGRectStandardize(a);
    const CGFloat minX = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat minY = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat maxX = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat maxY = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
    const CGFloat minX = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
    const CGFloat minY = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    const CGFloat maxX = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
    const CGFloat maxY = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Edges that only touch give a zero-width rectangle, not null, which CGRectIntersectsRect
    // counts as empty; the negated test also turns NaN edges into null.
    if (!(maxX >= minX && maxY >= minY)) return CGRectNull;
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return !CGRectIsEmpty(CGRectIntersection(a, b));
}

bool CGRectContainsPoint(const CGRect& rect, CGPoint point) {
    if (CGRectIsNull(rect)) return false;
    // Half-open: (0,0,10,10) holds (0,0) but not (10,5).
    return point.x >= CGRectGetMinX(rect) && point.x < CGRectGetMaxX(rect) &&
           point.y >= CGRectGetMinY(rect) && point.y < CGRectGetMaxY(rect);
}

bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    if (CGRectIsNull(outer) || CGRectIsNull(inner)) return false;
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) &&
           CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

CGRect CGRectIntegral(const CGRect& rect) {
    if (CGRectIsNull(rect)) return rect;
    // Example: (0.5,0.5,1,1) has max edges 1.5 and becomes (0,0,2,2).
    const CGFloat minX = std::floor(CGRectGetMinX(rect));
    const CGFloat minY = std::floor(CGRectGetMinY(rect));
    const CGFloat maxX = std::ceil(CGRectGetMaxX(rect));
    const CGFloat maxY = std::ceil(CGRectGetMaxY(rect));
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets) {
    // Insets applied to the null rectangle keep its infinite origin.
    CGRect out = rect;
    out.origin.x += insets.left;
    out.origin.y += insets.top;
    out.size.width -= insets.left + insets.right;
    out.size.height -= insets.top + insets.bottom;
    return out;
}
