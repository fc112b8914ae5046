#pragma once
// A titled group frame: a grey rounded rectangle whose top edge runs through the middle of
// the title and leaves a gap for it.

#include <memory>
#include <string>

#include "CGPath.h"
#include "UILabel.h"
#include "UIView.h"

class CStaticGroup : public UIView {
public:
    static constexpr CGFloat kTitleX = 15;
    static constexpr CGFloat kCornerRadius = 10;

    // The title in the 16-point system font, wrapped within the width less 30; a maximum
    // above 0 cuts it (tail truncation).
    CStaticGroup(CGRect frame, const std::string& title, float maxTitleWidth = 0);
    std::string className() const override { return "CStaticGroup"; }

    const std::shared_ptr<UILabel>& title() const { return m_title; }
    CGSize titleactualsize() const { return m_titleactualsize; }
    void setTitleactualsize(CGSize size) { m_titleactualsize = size; }
    // The y of the frame's top line in the group's own coordinates.
    int topLineY() const { return m_nY; }

    // The frame's outline: from the title's right edge round to its left edge.
    CGPath framePath() const;
    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<UILabel> m_title;
    int m_nY = 0;
    CGSize m_titleactualsize{};
};
