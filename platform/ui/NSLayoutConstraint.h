#pragma once
// Layout constraints: linear relations between attributes of two views,
//     item1.attribute1 = item2.attribute2 × multiplier + constant,
// applied when the common superview lays out (UIView::layoutSubviews). A view is placed by
// constraints only when its translatesAutoresizingMaskIntoConstraints is false; other
// views (and the superview itself) enter the relations with their current frames.
//
// The solver is small: per axis, the equalities are solved exactly; a position or size
// they leave open keeps the view's current value (its intrinsic content size for a size).
// An inequality counts only when the solution breaks it, as an equality. Priorities are
// not modelled.
//
// Visual formats support what screens use: an optional "H:" or "V:" orientation, "|"
// for the superview's edge, "[name]" and "[name(==other)]" / "[name(==40)]" views,
// connections "", "-", "-N-" and "-(<=N)-" / "-(>=N)-" / "-(==N)-", plus alignment
// options for every view of the format.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Geometry.h"
#include "Value.h"

class UIView;

enum class NSLayoutAttribute {
    NotAnAttribute = 0,
    Left = 1,
    Right = 2,
    Top = 3,
    Bottom = 4,
    Leading = 5,
    Trailing = 6,
    Width = 7,
    Height = 8,
    CenterX = 9,
    CenterY = 10,
    Baseline = 11,
};

enum class NSLayoutRelation {
    LessThanOrEqual = -1,
    Equal = 0,
    GreaterThanOrEqual = 1,
};

// Format options: align every view of a visual format on one attribute (1 << attribute).
enum : unsigned {
    NSLayoutFormatAlignAllLeft = 1u << 1,
    NSLayoutFormatAlignAllRight = 1u << 2,
    NSLayoutFormatAlignAllTop = 1u << 3,
    NSLayoutFormatAlignAllBottom = 1u << 4,
    NSLayoutFormatAlignAllLeading = 1u << 5,
    NSLayoutFormatAlignAllTrailing = 1u << 6,
    NSLayoutFormatAlignAllCenterX = 1u << 9,
    NSLayoutFormatAlignAllCenterY = 1u << 10,
};

// The standard space of a "-" connection between two views, and between a view and the
// superview's edge.
inline constexpr CGFloat kLayoutStandardSpacing = 8;
inline constexpr CGFloat kLayoutStandardEdgeSpacing = 20;

class NSLayoutConstraint : public Object {
public:
    // Items are not owned: a constraint applies while its items are the view laying out
    // or its subviews. item2 may be none (with NotAnAttribute) for a constant.
    static std::shared_ptr<NSLayoutConstraint> constraintWithItem(
        UIView* item1, NSLayoutAttribute attribute1, NSLayoutRelation relation, UIView* item2,
        NSLayoutAttribute attribute2, CGFloat multiplier, CGFloat constant);

    // Constraints of a visual format with its views by name. A format that cannot be read,
    // or that names a view not given, yields no constraints (and the error text, when
    // asked for).
    static std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsWithVisualFormat(
        std::string_view format, unsigned options, const std::map<std::string, CGFloat>& metrics,
        const std::map<std::string, UIView*>& views, std::string* error = nullptr);

    NSLayoutConstraint(UIView* item1, NSLayoutAttribute attribute1, NSLayoutRelation relation,
                       UIView* item2, NSLayoutAttribute attribute2, CGFloat multiplier,
                       CGFloat constant);

    std::string className() const override { return "NSLayoutConstraint"; }

    UIView* firstItem() const { return m_item1; }
    NSLayoutAttribute firstAttribute() const { return m_attribute1; }
    NSLayoutRelation relation() const { return m_relation; }
    UIView* secondItem() const { return m_item2; }
    NSLayoutAttribute secondAttribute() const { return m_attribute2; }
    CGFloat multiplier() const { return m_multiplier; }
    CGFloat constant() const { return m_constant; }
    // The constant may change after the constraint is installed; the next layout uses it.
    void setConstant(CGFloat constant) { m_constant = constant; }

private:
    UIView* m_item1;
    NSLayoutAttribute m_attribute1;
    NSLayoutRelation m_relation;
    UIView* m_item2;
    NSLayoutAttribute m_attribute2;
    CGFloat m_multiplier;
    CGFloat m_constant;
};

// Solves the constraints for the subviews of one view (called from its layout). Internal.
void solveLayoutConstraints(UIView& container,
                            const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
