#pragma once
// A folding header for a search around a place: folded, a 40-point square at the right end
// of its frame with a list button; unfolded (0.25 s), the whole frame with a title and a
// cancel button that folds it again.

#include <memory>
#include <string>

#include "UIButton.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UIView.h"

class CSearchAroundHeadView : public UIView {
public:
    static constexpr CGFloat kSide = 40;
    static constexpr double kFoldDuration = 0.25;

    // The frame is the unfolded one (40 high); the view starts folded at its right end.
    explicit CSearchAroundHeadView(CGRect frame);
    std::string className() const override { return "CSearchAroundHeadView"; }

    void unfold();
    void fold();
    bool folded() const { return m_folded; }

    const std::shared_ptr<UIButton>& listButton() const { return m_listButton; }
    const std::shared_ptr<UIButton>& cancelButton() const { return m_cancelButton; }
    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }

private:
    CGRect m_fullFrame;
    bool m_folded = true;
    std::shared_ptr<UIImageView> m_background;
    std::shared_ptr<UIButton> m_listButton;
    std::shared_ptr<UIButton> m_cancelButton;
    std::shared_ptr<UIImageView> m_sepLine;
    std::shared_ptr<UILabel> m_titleLabel;
};
