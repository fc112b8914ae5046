/*
 * Checks the rectangle readers and set operations, edge insets, affine transforms, index paths and
 * index sets. Each test builds plain values, calls the geometry functions directly and compares
 * the results, using kEps wherever floating-point arithmetic is involved. The cases pin down the
 * conventions callers rely on: readers work on the standardised rectangle, null differs from
 * empty, containment includes only the minimum edges, and transforms compose in a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <unordered_set>

#include "CGAffineTransform.h"
#include "Geometry.h"
#include "NSIndexPath.h"
#include "NSIndexSet.h"

namespace {

// The tolerance covers rounding in sums and trigonometry, while catching any real error of
// geometry.
constexpr double kEps = 1e-9;

// Compares each of the four components separately, labelled with what, so a failure names both the
// check and the field.
void expectRect(const CGRect& actual, const CGRect& expected, const char* what) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, kEps) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, kEps) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, kEps) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, kEps) << what;
}

TEST(GeometryTest, ReadersWorkOnTheStandardisedRectangle) {
    struct Case {
        CGRect rect;
        double minX, midX, maxX, minY, midY, maxY, width, height;
    };
    const Case cases[] = {
        {CGRectMake(10, 20, 30, 40), 10, 25, 40, 20, 40, 60, 30, 40},
        {CGRectMake(10, 20, -30, -40), -20, -5, 10, -20, 0, 20, 30, 40},
        {CGRectZero, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(CGRectGetMinX(c.rect), c.minX);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(c.rect), c.midX);
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(c.rect), c.maxX);
        EXPECT_DOUBLE_EQ(CGRectGetMinY(c.rect), c.minY);
        EXPECT_DOUBLE_EQ(CGRectGetMidY(c.rect), c.midY);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(c.rect), c.maxY);
        EXPECT_DOUBLE_EQ(CGRectGetWidth(c.rect), c.width);
        EXPECT_DOUBLE_EQ(CGRectGetHeight(c.rect), c.height);
    }
}

TEST(GeometryTest, EmptyNullAndEquality) {
    EXPECT_TRUE(CGRectIsEmpty(CGRectZero));
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, 0, 10)));
    // A NaN width counts as empty.
    EXPECT_TRUE(CGRectIsEmpty(CGRectMake(5, 5, NAN, 10)));
    // A width of -1 does not: it standardises to 1.
    EXPECT_FALSE(CGRectIsEmpty(CGRectMake(5, 5, -1, 10)));
    EXPECT_TRUE(CGRectIsNull(CGRectNull));
    EXPECT_TRUE(CGRectIsEmpty(CGRectNull));
    EXPECT_FALSE(CGRectIsNull(CGRectZero));
    // Equality compares the standardised rectangles, so (10, 10, -10, -10) equals (0, 0, 10, 10).
    EXPECT_TRUE(CGRectEqualToRect(CGRectMake(0, 0, 10, 10), CGRectMake(10, 10, -10, -10)));
    EXPECT_TRUE(CGRectEqualToRect(CGRectNull, CGRectIntersection(CGRectNull, CGRectZero)));
}

TEST(GeometryTest, SetOperations) {
    const CGRect a = CGRectMake(0, 0, 100, 50);
    const CGRect b = CGRectMake(80, 40, 40, 40);
    const CGRect apart = CGRectMake(200, 200, 10, 10);
    const CGRect touching = CGRectMake(100, 0, 10, 10);

    // The union runs from min 0, 0 to max(100, 120) and max(50, 80), giving 120 × 80.
    expectRect(CGRectUnion(a, b), CGRectMake(0, 0, 120, 80), "union");
    expectRect(CGRectUnion(CGRectNull, b), b, "union with null");
    // The overlap spans x 80–100 and y 40–50.
    expectRect(CGRectIntersection(a, b), CGRectMake(80, 40, 20, 10), "intersection");
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(a, apart)));
    EXPECT_TRUE(CGRectIntersectsRect(a, b));
    EXPECT_FALSE(CGRectIntersectsRect(a, apart));
    // Sharing only the edge x = 100 is not an intersection.
    EXPECT_FALSE(CGRectIntersectsRect(a, touching));  // edges only

    expectRect(CGRectInset(a, 10, 5), CGRectMake(10, 5, 80, 40), "inset");
    expectRect(CGRectInset(a, -2, -2), CGRectMake(-2, -2, 104, 54), "outset");
    // Taking 60 from each side of a 100-wide rectangle leaves -20, and the result is null, not a
    // negative rectangle.
    EXPECT_TRUE(CGRectIsNull(CGRectInset(a, 60, 0)));
    expectRect(CGRectOffset(a, 3, -4), CGRectMake(3, -4, 100, 50), "offset");
    // The minimum edges are floored (0.4 → 0, 1.6 → 1) and the maximum edges are ceiled (10.6 →
    // 11, 4.9 → 5), giving 11 × 4.
    expectRect(CGRectIntegral(CGRectMake(0.4, 1.6, 10.2, 3.3)), CGRectMake(0, 1, 11, 4),
               "integral");
    EXPECT_TRUE(CGRectContainsRect(a, CGRectMake(10, 10, 20, 20)));
    EXPECT_FALSE(CGRectContainsRect(a, b));
}

TEST(GeometryTest, ContainsPointIncludesTheMinimumEdgeOnly) {
    const CGRect r = CGRectMake(10, 10, 20, 20);
    struct Case {
        CGPoint p;
        bool inside;
    };
    // The rectangle is half-open, x and y in [10, 30): 29.9 is inside, 30 is not.
    const Case cases[] = {{{10, 10}, true},  {{29.9, 29.9}, true}, {{30, 20}, false},
                          {{20, 30}, false}, {{9.99, 20}, false},  {{20, 20}, true}};
    for (const auto& c : cases)
        EXPECT_EQ(CGRectContainsPoint(r, c.p), c.inside) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(CGRectContainsPoint(CGRectNull, {0, 0}));
}

TEST(GeometryTest, EdgeInsets) {
    const CGRect r = CGRectMake(0, 0, 100, 40);
    // The argument order is top, left, bottom, right. x = 2, y = 1, width 100 − 2 − 4 = 94, height
    // 40 − 1 − 3 = 36.
    expectRect(UIEdgeInsetsInsetRect(r, UIEdgeInsetsMake(1, 2, 3, 4)), CGRectMake(2, 1, 94, 36),
               "insets");
    // Negative insets grow the rectangle by 5 on every side.
    expectRect(UIEdgeInsetsInsetRect(r, UIEdgeInsetsMake(-5, -5, -5, -5)),
               CGRectMake(-5, -5, 110, 50), "negative insets");
    EXPECT_TRUE(UIEdgeInsetsEqualToEdgeInsets(UIEdgeInsetsZero, UIEdgeInsets{}));
}

TEST(AffineTransformTest, MakeApplyConcatInvert) {
    const double pi = std::numbers::pi;
    struct Case {
        CGAffineTransform t;
        CGPoint in, out;
    };
    const Case cases[] = {
        {CGAffineTransformMakeTranslation(5, -3), {1, 1}, {6, -2}},
        {CGAffineTransformMakeScale(2, 0.5), {3, 4}, {6, 2}},
        {CGAffineTransformMakeRotation(pi / 2), {1, 0}, {0, 1}},
        // Scale first, then translate.
        {CGAffineTransformTranslate(CGAffineTransformMakeScale(2, 2), 1, 1), {0, 0}, {2, 2}},
        {CGAffineTransformConcat(CGAffineTransformMakeScale(2, 2),
                                 CGAffineTransformMakeTranslation(1, 1)),
         {0, 0},
         {1, 1}},
    };
    for (const auto& c : cases) {
        const CGPoint p = CGPointApplyAffineTransform(c.in, c.t);
        EXPECT_NEAR(p.x, c.out.x, kEps);
        EXPECT_NEAR(p.y, c.out.y, kEps);
        // Each case also round-trips through the inverse back to its input.
        const CGPoint back = CGPointApplyAffineTransform(p, CGAffineTransformInvert(c.t));
        EXPECT_NEAR(back.x, c.in.x, kEps);
        EXPECT_NEAR(back.y, c.in.y, kEps);
    }
    // A transform that cannot be inverted comes back unchanged.
    const auto flat = CGAffineTransformMakeScale(0, 1);
    // Scale 0 makes the determinant zero, and the transform is returned as it was.
    EXPECT_EQ(CGAffineTransformInvert(flat), flat);
    EXPECT_TRUE(CGAffineTransformIsIdentity(CGAffineTransformIdentity));
}

TEST(AffineTransformTest, AngleReadBackAndBoundingBox) {
    // The angles stay within (−π, π]. A uniform scale of 1.5 must not change the angle read back.
    for (double angle : {0.0, 0.3, 1.4959966, -2.0, 3.0}) {
        const auto t = CGAffineTransformScale(CGAffineTransformMakeRotation(angle), 1.5, 1.5);
        EXPECT_NEAR(CGAffineTransformGetAngle(t), angle, 1e-9) << angle;
    }
    // A square turned by 45° has a bounding box √2 times as wide.
    const auto box = CGRectApplyAffineTransform(
        CGRectMake(-1, -1, 2, 2), CGAffineTransformMakeRotation(std::numbers::pi / 4));
    // The corners of the 2 × 2 square lie √2 from its centre, so after a 45° turn the box is 2√2
    // wide.
    EXPECT_NEAR(box.size.width, 2 * std::sqrt(2.0), 1e-9);
    const auto scaled = CGRectApplyAffineTransform(CGRectMake(0, 0, 100, 40),
                                                   CGAffineTransformMakeScale(0.375, 0.375));
    // 100 × 0.375 = 37.5 and 40 × 0.375 = 15.
    expectRect(scaled, CGRectMake(0, 0, 37.5, 15), "scaled");
}

TEST(IndexPathTest, OrderEqualityAndHashing) {
    // a and c have the same indexes. a orders before b by its first index, and compare returns −1,
    // 0 or 1.
    const NSIndexPath a(0, 5), b(1, 0), c(0, 5);
    EXPECT_TRUE(a < b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a.compare(b), -1);
    EXPECT_EQ(b.compare(a), 1);
    EXPECT_EQ(a.compare(c), 0);
    EXPECT_TRUE(a.isEqual(c));
    EXPECT_EQ(NSIndexPath::indexPathForItem(3, 2)->item(), 3);
    EXPECT_EQ(NSIndexPath::indexPathForRow(3, 2)->section(), 2);
    // The set relies on the std::hash specialisation. The equal a and c collapse to one entry, so
    // two remain.
    std::unordered_set<NSIndexPath> set{a, b, c};
    EXPECT_EQ(set.size(), 2u);
}

TEST(IndexSetTest, MutableSetQueries) {
    auto set = NSMutableIndexSet::indexSet();
    // An empty set reports NSNotFound for both ends.
    EXPECT_EQ(set->firstIndex(), static_cast<size_t>(NSNotFound));
    EXPECT_EQ(set->lastIndex(), static_cast<size_t>(NSNotFound));
    // The range is location 2 with length 3, which adds 2, 3 and 4.
    set->addIndexesInRange({2, 3});  // 2 3 4
    set->addIndex(9);
    set->removeIndex(3);
    EXPECT_EQ(set->count(), 3u);
    EXPECT_TRUE(set->containsIndex(4));
    EXPECT_FALSE(set->containsIndex(3));
    EXPECT_EQ(set->firstIndex(), 2u);
    EXPECT_EQ(set->lastIndex(), 9u);
    EXPECT_EQ(set->indexGreaterThanIndex(4), 9u);
    EXPECT_EQ(set->indexGreaterThanIndex(9), static_cast<size_t>(NSNotFound));
    EXPECT_EQ(set->indexLessThanIndex(2), static_cast<size_t>(NSNotFound));
    // Fails because 3 was removed from the range 2–4.
    EXPECT_FALSE(set->containsIndexesInRange({2, 3}));
    std::vector<size_t> seen;
    set->enumerateIndexesUsingBlock([&](size_t i, bool& stop) {
        seen.push_back(i);
        // Setting stop on 4 ends the walk before 9.
        stop = i == 4;
    });
    EXPECT_EQ(seen, (std::vector<size_t>{2, 4}));
    set->removeAllIndexes();
    EXPECT_EQ(set->count(), 0u);
}

}  // namespace
