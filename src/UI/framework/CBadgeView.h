#pragma once
// A red badge hung on a view: a text badge (a rounded red strip, 20 high and at least 20
// wide, with white 11-point text) or a red dot. It places its centre at an alignment point
// of its superview plus an offset each time it lays out.

#include <memory>
#include <optional>
#include <string>

#include "UILabel.h"
#include "UIView.h"

enum : unsigned {
    CBadgeViewTypeText = 1,
    CBadgeViewTypePoint = 2,
};

enum : unsigned {
    // Any other alignment keeps the badge's own centre.
    CBadgeViewAlignmentTopRight = 2,
    CBadgeViewAlignmentRightMiddle = 5,
};

class CBadgeView : public UIView {
public:
    explicit CBadgeView(unsigned badgeViewType);
    std::string className() const override { return "CBadgeView"; }

    // A badge of the type added to the parent (none: the badge alone) with the alignment.
    static std::shared_ptr<CBadgeView> badgeViewWithBadgeViewType(unsigned type, UIView* parentView,
                                                                  unsigned alignment = 0);

    unsigned badgeViewType() const { return _badgeViewType; }
    // Text: 20 high with a new label; dot: 12 × 12; other types only stored.
    void setBadgeViewType(unsigned type);
    const std::string& text() const { return _text; }
    // Ignored by a dot. The badge becomes max(text width + 9, 20) wide, the text centred (a
    // badge of another kind has no text label and becomes 20 wide).
    void setText(const std::string& text);
    unsigned badgeViewAlignment() const { return _badgeViewAlignment; }
    // Used from the next layout on.
    void setBadgeViewAlignment(unsigned alignment) { _badgeViewAlignment = alignment; }
    CGPoint badgeViewCenterOffset() const { return _badgeViewCenterOffset; }
    void setBadgeViewCenterOffset(CGPoint offset);
    const std::string& szTag() const { return szTag_; }
    void setSzTag(std::string tag) { szTag_ = std::move(tag); }
    const std::shared_ptr<UILabel>& stringLabel() const { return _stringLabel; }

    void drawRect(CGRect rect) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<UILabel> _stringLabel;
    std::string szTag_;
    unsigned _badgeViewType = 0;
    std::string _text;
    unsigned _badgeViewAlignment = 0;
    CGPoint _badgeViewCenterOffset{};
    // Where the last layout put the badge and the offset it added then.
    std::optional<CGPoint> _placedCenter;
    CGPoint _placedOffset{};
};
