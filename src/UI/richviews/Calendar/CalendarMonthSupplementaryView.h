#pragma once
// The title of a month over its week rows: the text in the 18-point system font, 15 points
// from the left, resting on the bottom of the title area.

#include <memory>
#include <string>

#include "UICollectionViewCell.h"
#include "UILabel.h"

class UICollectionViewLayout;

class CalendarMonthSupplementaryView : public UICollectionReusableView {
public:
    static constexpr CGFloat kTitleLeft = 15;
    static constexpr CGFloat kTitleFontSize = 18;

    explicit CalendarMonthSupplementaryView(CGRect frame = CGRect{});

    std::string className() const override { return "CalendarMonthSupplementaryView"; }

    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    const std::string& title() const { return m_title; }
    // The label shows the text and takes its size.
    void setTitle(std::string title);
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    void setTitleLabel(std::shared_ptr<UILabel> label) { m_titleLabel = std::move(label); }

    // Nothing happens on a change of layout.
    void willTransitionFromLayout(const UICollectionViewLayout& /*from*/,
                                  const UICollectionViewLayout& /*to*/) {}

    void layoutSubviews() override;

private:
    // Keeps the label on the bottom of the title area, whatever its current height.
    void placeTitle();

    int m_style = 0;
    std::string m_title;
    std::shared_ptr<UILabel> m_titleLabel;
};
