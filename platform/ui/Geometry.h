#pragma once
// Points, sizes and rectangles of the screen, in points, and the small geometry helpers
// that views and drawing code use on them.
//
// Rectangles may have a negative width or height; the readers (min/mid/max, width,
// height) and the set operations work on the standardised form, as the drawing
// functions of the platform do. The null rectangle (the result of intersecting
// rectangles that do not meet, or the bounds of an empty path) has an infinite origin.

#include <cmath>
#include <limits>

using CGFloat = double;

// The largest value of the platform's 32-bit float, used by callers as "no limit".
inline constexpr CGFloat CGFLOAT_MAX = 3.40282346638528859812e+38;

struct CGPoint {
    CGFloat x = 0;
    CGFloat y = 0;
    friend bool operator==(const CGPoint&, const CGPoint&) = default;
};

struct CGSize {
    CGFloat width = 0;
    CGFloat height = 0;
    friend bool operator==(const CGSize&, const CGSize&) = default;
};

struct CGRect {
    CGPoint origin;
    CGSize size;
    friend bool operator==(const CGRect&, const CGRect&) = default;
};

inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};
inline constexpr CGRect CGRectZero{};
inline constexpr CGRect CGRectNull{
    {std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};

inline constexpr CGPoint CGPointMake(CGFloat x, CGFloat y) {
    return {x, y};
}
inline constexpr CGSize CGSizeMake(CGFloat width, CGFloat height) {
    return {width, height};
}
inline constexpr CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return {{x, y}, {width, height}};
}

inline bool CGPointEqualToPoint(CGPoint a, CGPoint b) {
    return a == b;
}
inline bool CGSizeEqualToSize(CGSize a, CGSize b) {
    return a == b;
}

// ---- Rectangles ------------------------------------------------------------------------

// The null rectangle (either origin coordinate infinite).
bool CGRectIsNull(const CGRect& rect);
// Null, or of zero (or not a number) width or height.
bool CGRectIsEmpty(const CGRect& rect);
// The same rectangle with a non-negative width and height.
CGRect CGRectStandardize(const CGRect& rect);
bool CGRectEqualToRect(const CGRect& a, const CGRect& b);

CGFloat CGRectGetMinX(const CGRect& rect);
CGFloat CGRectGetMidX(const CGRect& rect);
CGFloat CGRectGetMaxX(const CGRect& rect);
CGFloat CGRectGetMinY(const CGRect& rect);
CGFloat CGRectGetMidY(const CGRect& rect);
CGFloat CGRectGetMaxY(const CGRect& rect);
CGFloat CGRectGetWidth(const CGRect& rect);
CGFloat CGRectGetHeight(const CGRect& rect);

// Moved by (dx, dy).
CGRect CGRectOffset(const CGRect& rect, CGFloat dx, CGFloat dy);
// Shrunk by dx on the left and right and dy on the top and bottom (grown for negative
// values); null when the result would have a negative width or height.
CGRect CGRectInset(const CGRect& rect, CGFloat dx, CGFloat dy);
// The smallest rectangle holding both; a null rectangle adds nothing.
CGRect CGRectUnion(const CGRect& a, const CGRect& b);
// The common part; null when the rectangles do not meet.
CGRect CGRectIntersection(const CGRect& a, const CGRect& b);
// Whether the rectangles share an area (touching edges do not count).
bool CGRectIntersectsRect(const CGRect& a, const CGRect& b);
// Whether the point lies inside: min <= p < max on both axes.
bool CGRectContainsPoint(const CGRect& rect, CGPoint point);
// Whether the second rectangle lies wholly inside the first.
bool CGRectContainsRect(const CGRect& outer, const CGRect& inner);
// The smallest rectangle of whole-number edges that holds the rectangle (origin rounded
// down, far edges rounded up).
CGRect CGRectIntegral(const CGRect& rect);

// ---- Edge insets -----------------------------------------------------------------------

struct UIEdgeInsets {
    CGFloat top = 0;
    CGFloat left = 0;
    CGFloat bottom = 0;
    CGFloat right = 0;
    friend bool operator==(const UIEdgeInsets&, const UIEdgeInsets&) = default;
};

inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

inline constexpr UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom,
                                               CGFloat right) {
    return {top, left, bottom, right};
}
inline bool UIEdgeInsetsEqualToEdgeInsets(const UIEdgeInsets& a, const UIEdgeInsets& b) {
    return a == b;
}

// The rectangle with its edges moved inwards by the insets (outwards for negative
// insets). The width and height may become negative; they are not clamped.
CGRect UIEdgeInsetsInsetRect(const CGRect& rect, const UIEdgeInsets& insets);
