/*
 * Makes the centred icon view on first use and can lift it by kIconLift, either at once or
 * animated.
 */
#include "CTileUpView.h"

CTileUpView::CTileUpView(CGRect frame) : UIView(frame) {}

const std::shared_ptr<UIImageView>& CTileUpView::iconView() {
    if (!m_iconView) {
        const CGSize size = bounds().size;
        m_iconView = std::make_shared<UIImageView>(CGRectMake(
            (size.width - kIconSide) / 2, (size.height - kIconSide) / 2, kIconSide, kIconSide));
        addSubview(m_iconView);
    }
    return m_iconView;
}

void CTileUpView::moveIconUpAnimated(bool animated) {
    const CGSize size = bounds().size;
    const CGRect raised =
        CGRectMake((size.width - kIconSide) / 2, (size.height - kIconSide - 2 * kIconLift) / 2,
                   kIconSide, kIconSide);
    auto icon = iconView();
    if (!animated) {
        icon->setFrame(raised);
        return;
    }
    UIView::animateWithDuration(kMoveDuration, [icon, raised] { icon->setFrame(raised); });
}
