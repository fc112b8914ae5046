#pragma once
// Affine transforms of the plane: a point (x, y) maps to
//   (a·x + c·y + tx, b·x + d·y + ty).
// Combining functions put the new step first, so CGAffineTransformRotate(t, angle)
// rotates a point and then applies t; concat(t1, t2) applies t1, then t2.

#include "Geometry.h"

struct CGAffineTransform {
    CGFloat a = 1;
    CGFloat b = 0;
    CGFloat c = 0;
    CGFloat d = 1;
    CGFloat tx = 0;
    CGFloat ty = 0;
    friend bool operator==(const CGAffineTransform&, const CGAffineTransform&) = default;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

inline constexpr CGAffineTransform CGAffineTransformMake(CGFloat a, CGFloat b, CGFloat c, CGFloat d,
                                                         CGFloat tx, CGFloat ty) {
    return {a, b, c, d, tx, ty};
}
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy);
// Rotation by an angle in radians; positive angles turn the x axis towards the y axis.
CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);

CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, CGFloat tx, CGFloat ty);
CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, CGFloat sx, CGFloat sy);
CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, CGFloat angle);
// t1 followed by t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// The inverse; a transform that cannot be inverted (determinant 0 or not finite) comes
// back unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);

bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
bool CGAffineTransformEqualToTransform(const CGAffineTransform& t1, const CGAffineTransform& t2);

CGPoint CGPointApplyAffineTransform(CGPoint point, const CGAffineTransform& t);
// The linear part only (no translation).
CGSize CGSizeApplyAffineTransform(CGSize size, const CGAffineTransform& t);
// The bounding box of the transformed rectangle's corners.
CGRect CGRectApplyAffineTransform(const CGRect& rect, const CGAffineTransform& t);

// The rotation angle of a transform, read back as atan2(b, a), in (−π, π].
CGFloat CGAffineTransformGetAngle(const CGAffineTransform& t);
