/*
 * Builds a header whose view is either a 40-point square at the right end of its full frame or the
 * full frame itself. The list button unfolds it and the cancel button folds it. Both changes
 * animate the frame and the title's alpha over 0.25 s. The buttons and the separator are swapped
 * at the start of an unfold but only at the end of a fold. m_folded is the state both methods
 * check and set, so a repeated call does nothing.
 */
#include "CSearchAroundHeadView.h"

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageExtend.h"

CSearchAroundHeadView::CSearchAroundHeadView(CGRect frame)
    : UIView(CGRectMake(CGRectGetMaxX(frame) - kSide, frame.origin.y, kSide, kSide)),
      m_fullFrame(frame) {
    // Clipping hides the title, separator and cancel button, which lie past the square's 40 points
    // while the view is folded.
    setClipsToBounds(true);
    m_background = std::make_shared<UIImageView>(bounds());
    m_background->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_group_bg")));
    m_background->setAlpha(0.95);
    m_background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    addSubview(m_background);

    const CGFloat W = frame.size.width;
    // With W = 300 the title spans x 10 to 209, the separator sits at 259 and the cancel button at
    // 260 to 299.
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(10, 0, W - 101, kSide));
    m_titleLabel->setFont(UIFont::systemFontOfSize(14));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setAlpha(0);
    addSubview(m_titleLabel);

    m_listButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_listButton->setFrame(CGRectMake(0, 0, kSide, kSide));
    m_listButton->setImage(UIImage::imageNamed("map_list"), UIControlStateNormal);
    m_listButton->setAccessibilityLabel("周边列表");
    m_listButton->addTarget(
        this, UIControlAction{"listBtnClicked:", [this](UIControl&, UIEvent*) { unfold(); }},
        UIControlEventTouchUpInside);
    addSubview(m_listButton);

    m_sepLine = std::make_shared<UIImageView>(CGRectMake(W - kSide - 1, 5, 1, 30));
    m_sepLine->setImage(
        UIImageExtend::resizeableCenterImage(UIImage::imageNamed("gtv_cell_sepline")));
    m_sepLine->setHidden(true);
    addSubview(m_sepLine);

    m_cancelButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_cancelButton->setFrame(CGRectMake(W - kSide, 0, kSide, kSide));
    m_cancelButton->setImage(UIImage::imageNamed("map_cancel"), UIControlStateNormal);
    m_cancelButton->setAccessibilityLabel("收起");
    m_cancelButton->setHidden(true);
    m_cancelButton->addTarget(
        this, UIControlAction{"cancelBtnClicked:", [this](UIControl&, UIEvent*) { fold(); }},
        UIControlEventTouchUpInside);
    addSubview(m_cancelButton);
}

void CSearchAroundHeadView::unfold() {
    if (!m_folded) return;
    m_folded = false;
    m_cancelButton->setHidden(false);
    m_sepLine->setHidden(false);
    // The controls are swapped before the animation, so the cancel button shows as the view grows.
    m_listButton->setHidden(true);
    // The animation block checks this weak reference and leaves a destroyed view alone.
    auto weak = std::weak_ptr<UIView>(std::static_pointer_cast<UIView>(shared_from_this()));
    const CGRect full = m_fullFrame;
    UIView::animateWithDuration(kFoldDuration, [this, weak, full] {
        if (weak.expired()) return;
        setFrame(full);
        m_titleLabel->setAlpha(1);
    });
}

void CSearchAroundHeadView::fold() {
    if (m_folded) return;
    m_folded = true;
    auto weak = std::weak_ptr<UIView>(std::static_pointer_cast<UIView>(shared_from_this()));
    const CGRect square =
        CGRectMake(CGRectGetMaxX(m_fullFrame) - kSide, m_fullFrame.origin.y, kSide, kSide);
    UIView::animateWithDuration(
        kFoldDuration,
        [this, weak, square] {
            if (weak.expired()) return;
            setFrame(square);
            m_titleLabel->setAlpha(0);
        },
        [this, weak](bool) {
            // An unfold that starts while the fold is still animating sets m_folded to false, and
            // then the unfolded controls are kept.
            if (weak.expired() || !m_folded) return;
            m_cancelButton->setHidden(true);
            m_sepLine->setHidden(true);
            m_listButton->setHidden(false);
        });
}
