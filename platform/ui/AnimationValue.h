#pragma once
// The value of an animatable layer property, as animations carry it (from, to, by) and as
// key paths read and write it. Empty stands for "none" (no colour, no path, no value).

#include <string>
#include <variant>

#include "CGAffineTransform.h"
#include "CGImage.h"
#include "CGPath.h"
#include "Geometry.h"
#include "UIColor.h"

using AnimationValue = std::variant<std::monostate, double, CGPoint, CGSize, CGRect,
                                    CGAffineTransform, CGColor, CGPath, CGImageRef>;

inline bool isEmptyValue(const AnimationValue& value) {
    return std::holds_alternative<std::monostate>(value);
}

// The value a fraction t of the way from one value to another. Numbers, points, sizes,
// rectangles and colours interpolate component by component; transforms by translation,
// rotation and scale; paths of the same shape point by point. Anything else (or values of
// different kinds) stays at `from` until t reaches 1. t outside 0…1 extrapolates numbers.
AnimationValue interpolateValues(const AnimationValue& from, const AnimationValue& to, double t);
// from + by, for numbers, points, sizes, rectangles and transforms (by applied after from);
// empty otherwise.
AnimationValue addValues(const AnimationValue& from, const AnimationValue& by);
// A short text for logs and test messages: "3.5", "(1, 2)", "(0 0; 10 20)", "[a b c d tx ty]",
// "rgba(1, 0, 0, 1)", "path(5)", "image(20x10)", "none".
std::string describeValue(const AnimationValue& value);
// Equality with a tolerance for numbers (1e-9 relative).
bool valuesEqual(const AnimationValue& a, const AnimationValue& b);
