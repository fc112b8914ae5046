/*
 * Blends, adds, prints and compares AnimationValue variants by testing which alternative each one
 * holds. interpolateValues blends numbers, points, sizes, rects and colours field by field. It
 * blends transforms through TransformParts and paths point by point when the two paths have the
 * same elements. Any other pairing jumps from `from` to `to`. addValues sums or concatenates two
 * values of the same kind, describeValue formats one as text, and valuesEqual compares with a
 * relative tolerance.
 */
#include "AnimationValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PathGeometry.h"
#include "TransformParts.h"

namespace {

// t is not clamped, so a timing curve that overshoots carries the value past its ends: a=0, b=10,
// t=1.5 gives 15.
double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

CGPoint lerp(CGPoint a, CGPoint b, double t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}

CGSize lerp(CGSize a, CGSize b, double t) {
    return {lerp(a.width, b.width, t), lerp(a.height, b.height, t)};
}

// The shorter way round from one angle to another.
double lerpAngle(double a, double b, double t) {
    // std::remainder puts the difference in [-π, π], so the turn takes the shorter way. From 350°
    // to 10° the raw difference is -340°, which becomes +20°: the turn goes 20° forward rather
    // than 340° back.
    double d = std::remainder(b - a, 2 * M_PI);
    return a + d * t;
}

// Only element counts and types are compared, never coordinates. That is enough for lerpPath to
// pair element i of one path with element i of the other and read the same number of points from
// each.
bool sameShape(const CGPath& a, const CGPath& b) {
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    if (ea.size() != eb.size()) return false;
    for (size_t i = 0; i < ea.size(); ++i) {
        if (ea[i].type != eb[i].type) return false;
    }
    return true;
}

CGPath lerpPath(const CGPath& a, const CGPath& b, double t) {
    CGPath out;
    const auto& ea = a.elements();
    const auto& eb = b.elements();
    for (size_t i = 0; i < ea.size(); ++i) {
        // Three slots, because a cubic curve element uses p[0] through p[2].
        CGPoint p[3];
        for (int k = 0; k < pathgeometry::pointCount(ea[i].type); ++k) {
            p[k] = lerp(ea[i].points[k], eb[i].points[k], t);
        }
        switch (ea[i].type) {
            case CGPathElementType::MoveToPoint:
                out.moveToPoint(p[0]);
                break;
            case CGPathElementType::AddLineToPoint:
                out.addLineToPoint(p[0]);
                break;
            case CGPathElementType::AddQuadCurveToPoint:
                out.addQuadCurveToPoint(p[0], p[1]);
                break;
            case CGPathElementType::AddCurveToPoint:
                out.addCurveToPoint(p[0], p[1], p[2]);
                break;
            case CGPathElementType::CloseSubpath:
                out.closeSubpath();
                break;
        }
    }
    return out;
}

// The tolerance is relative with a floor of 1. Below magnitude 1 it is an absolute 1e-9. Near 1e6
// it widens to 1e-3.
bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

}  // namespace

AnimationValue interpolateValues(const AnimationValue& from, const AnimationValue& to, double t) {
    // Two different alternatives cannot be blended, so the value holds `from` until t reaches 1
    // and then snaps to `to`.
    if (from.index() != to.index()) return t >= 1 ? to : from;
    // std::get on `to` cannot throw here, because both values were just found to hold the same
    // alternative.
    if (auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), t);
    if (auto* a = std::get_if<CGPoint>(&from)) return lerp(*a, std::get<CGPoint>(to), t);
    if (auto* a = std::get_if<CGSize>(&from)) return lerp(*a, std::get<CGSize>(to), t);
    if (auto* a = std::get_if<CGRect>(&from)) {
        const auto& b = std::get<CGRect>(to);
        return CGRect{lerp(a->origin, b.origin, t), lerp(a->size, b.size, t)};
    }
    // The blend works on the parts TransformParts::of yields rather than on matrix entries, and
    // rotation takes the shorter way round.
    if (auto* a = std::get_if<CGAffineTransform>(&from)) {
        const auto pa = TransformParts::of(*a);
        const auto pb = TransformParts::of(std::get<CGAffineTransform>(to));
        TransformParts p;
        p.tx = lerp(pa.tx, pb.tx, t);
        p.ty = lerp(pa.ty, pb.ty, t);
        p.rotation = lerpAngle(pa.rotation, pb.rotation, t);
        p.sx = lerp(pa.sx, pb.sx, t);
        p.sy = lerp(pa.sy, pb.sy, t);
        return p.make();
    }
    if (auto* a = std::get_if<CGColor>(&from)) {
        const auto& b = std::get<CGColor>(to);
        return CGColor{lerp(a->red, b.red, t), lerp(a->green, b.green, t), lerp(a->blue, b.blue, t),
                       lerp(a->alpha, b.alpha, t)};
    }
    if (auto* a = std::get_if<CGPath>(&from)) {
        const auto& b = std::get<CGPath>(to);
        // Paths clamp t to [0, 1], unlike the other kinds. When the two paths differ in element
        // types, control falls through to the snap below.
        if (sameShape(*a, b)) return lerpPath(*a, b, std::clamp(t, 0.0, 1.0));
    }
    // Images, empty values and paths with different elements end here.
    return t >= 1 ? to : from;
}

AnimationValue addValues(const AnimationValue& from, const AnimationValue& by) {
    // Mismatched kinds give an empty value, and so do colours, paths and images, which have no sum
    // here.
    if (from.index() != by.index()) return {};
    if (auto* a = std::get_if<double>(&from)) return *a + std::get<double>(by);
    if (auto* a = std::get_if<CGPoint>(&from)) {
        const auto& b = std::get<CGPoint>(by);
        return CGPoint{a->x + b.x, a->y + b.y};
    }
    if (auto* a = std::get_if<CGSize>(&from)) {
        const auto& b = std::get<CGSize>(by);
        return CGSize{a->width + b.width, a->height + b.height};
    }
    if (auto* a = std::get_if<CGRect>(&from)) {
        const auto& b = std::get<CGRect>(by);
        return CGRect{{a->origin.x + b.origin.x, a->origin.y + b.origin.y},
                      {a->size.width + b.size.width, a->size.height + b.size.height}};
    }
    if (auto* a = std::get_if<CGAffineTransform>(&from)) {
        // Transforms are combined by concatenating `from` with `by` rather than adding their
        // entries.
        return CGAffineTransformConcat(*a, std::get<CGAffineTransform>(by));
    }
    return {};
}

std::string describeValue(const AnimationValue& value) {
    // snprintf cuts off any text longer than the 159 characters the buffer holds.
    char buf[160];
    if (auto* v = std::get_if<double>(&value)) {
        std::snprintf(buf, sizeof buf, "%g", *v);
    } else if (auto* p = std::get_if<CGPoint>(&value)) {
        std::snprintf(buf, sizeof buf, "(%g, %g)", p->x, p->y);
    } else if (auto* s = std::get_if<CGSize>(&value)) {
        std::snprintf(buf, sizeof buf, "(%g, %g)", s->width, s->height);
    } else if (auto* r = std::get_if<CGRect>(&value)) {
        std::snprintf(buf, sizeof buf, "(%g %g; %g %g)", r->origin.x, r->origin.y, r->size.width,
                      r->size.height);
    } else if (auto* t = std::get_if<CGAffineTransform>(&value)) {
        std::snprintf(buf, sizeof buf, "[%g %g %g %g %g %g]", t->a, t->b, t->c, t->d, t->tx, t->ty);
    } else if (auto* c = std::get_if<CGColor>(&value)) {
        std::snprintf(buf, sizeof buf, "rgba(%g, %g, %g, %g)", c->red, c->green, c->blue, c->alpha);
    } else if (auto* path = std::get_if<CGPath>(&value)) {
        std::snprintf(buf, sizeof buf, "path(%zu)", path->elements().size());
    } else if (auto* image = std::get_if<CGImageRef>(&value)) {
        // A null image prints "none", the same as an empty value.
        if (*image) {
            std::snprintf(buf, sizeof buf, "image(%dx%d)", (*image)->width(), (*image)->height());
        } else {
            std::snprintf(buf, sizeof buf, "none");
        }
    } else {
        std::snprintf(buf, sizeof buf, "none");
    }
    return buf;
}

bool valuesEqual(const AnimationValue& a, const AnimationValue& b) {
    if (a.index() != b.index()) return false;
    if (auto* x = std::get_if<double>(&a)) return near(*x, std::get<double>(b));
    if (auto* x = std::get_if<CGPoint>(&a)) {
        const auto& y = std::get<CGPoint>(b);
        return near(x->x, y.x) && near(x->y, y.y);
    }
    if (auto* x = std::get_if<CGSize>(&a)) {
        const auto& y = std::get<CGSize>(b);
        return near(x->width, y.width) && near(x->height, y.height);
    }
    if (auto* x = std::get_if<CGRect>(&a)) {
        const auto& y = std::get<CGRect>(b);
        return near(x->origin.x, y.origin.x) && near(x->origin.y, y.origin.y) &&
               near(x->size.width, y.size.width) && near(x->size.height, y.size.height);
    }
    if (auto* x = std::get_if<CGAffineTransform>(&a)) {
        const auto& y = std::get<CGAffineTransform>(b);
        return near(x->a, y.a) && near(x->b, y.b) && near(x->c, y.c) && near(x->d, y.d) &&
               near(x->tx, y.tx) && near(x->ty, y.ty);
    }
    if (auto* x = std::get_if<CGColor>(&a)) {
        const auto& y = std::get<CGColor>(b);
        return near(x->red, y.red) && near(x->green, y.green) && near(x->blue, y.blue) &&
               near(x->alpha, y.alpha);
    }
    // Paths use their own operator== and images compare their references, both exactly, without
    // the tolerance used for numbers.
    if (auto* x = std::get_if<CGPath>(&a)) return *x == std::get<CGPath>(b);
    if (auto* x = std::get_if<CGImageRef>(&a)) return *x == std::get<CGImageRef>(b);
    return true;  // both empty
}
