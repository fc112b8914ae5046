#pragma once
// The red badge of a tile: a pill with a short text (a count of new items) in a white ring
// of 2 points, hung near the tile's top right corner. Its right edge stays 35 points from
// the tile's right edge whatever the text; an empty text shrinks it to nothing at that
// place.

#include <memory>
#include <string>

#include "UILabel.h"
#include "UIView.h"

class CTileBadgeView : public UIView {
public:
    // The pill's width is the text's width clamped to these.
    static constexpr CGFloat kMinTextWidth = 20;
    static constexpr CGFloat kMaxTextWidth = 36;
    static constexpr CGFloat kRing = 2;
    static constexpr CGFloat kHeight = 24;
    static constexpr CGFloat kRightMargin = 35;
    static constexpr CGFloat kTop = 20;
    static constexpr double kDuration = 0.25;

    explicit CTileBadgeView(CGRect frame = CGRect{});
    std::string className() const override { return "CTileBadgeView"; }

    // A badge of zero frame for the view (it is added there when it first shows a text).
    static std::shared_ptr<CTileBadgeView> tileBadgeViewForParentView(UIView* parentView);

    const std::shared_ptr<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<UIColor> color);
    const std::string& badgeText() const { return m_badgeText; }
    void setBadgeText(const std::string& text);
    // The same steps, animated over kDuration when asked.
    void setBadgeText(const std::string& text, bool animated);
    // None once the parent is gone.
    UIView* parentView() const;
    // Stores the parent and places the badge by the label's present size.
    void setParentView(UIView* parentView);
    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }

protected:
    // The corner radius follows the height whenever the size changes.
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    void applyText(const std::string& text);
    CGFloat parentWidth() const;

    std::shared_ptr<UIColor> m_textColor;
    std::string m_badgeText;
    std::weak_ptr<UIView> m_parentView;
    std::shared_ptr<UILabel> m_textLabel;
};
