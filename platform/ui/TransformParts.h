#pragma once
// Internal to platform/ui: an affine transform taken apart into translation, rotation and
// scale (a rotation followed by a non-uniform scale along the rotated axes cannot always
// be told from a shear; the parts here are those that put it back together exactly for
// every transform without shear).

#include <cmath>

#include "CGAffineTransform.h"

struct TransformParts {
    double tx = 0, ty = 0;
    double rotation = 0;  // atan2(b, a)
    double sx = 1, sy = 1;

    static TransformParts of(const CGAffineTransform& t) {
        TransformParts p;
        p.tx = t.tx;
        p.ty = t.ty;
        p.sx = std::hypot(t.a, t.b);
        p.rotation = p.sx > 0 ? std::atan2(t.b, t.a) : 0;
        const double det = t.a * t.d - t.b * t.c;
        p.sy = p.sx > 0 ? det / p.sx : std::hypot(t.c, t.d);
        return p;
    }

    CGAffineTransform make() const {
        const double c = std::cos(rotation), s = std::sin(rotation);
        return CGAffineTransform{sx * c, sx * s, -sy * s, sy * c, tx, ty};
    }
};
