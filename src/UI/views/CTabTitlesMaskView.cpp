/*
 * Forms a clipped window one tab wide that holds a full row of titles. Each move of the window
 * shifts that row by the opposite x, so the titles it shows stay exactly over the row beneath.
 */
#include "CTabTitlesMaskView.h"

CTabTitlesMaskView::CTabTitlesMaskView(CGSize itemSize,
                                       const std::vector<std::shared_ptr<CTabItem>>& items,
                                       const std::shared_ptr<UIColor>& selectedTitleColor)
    : UIView(CGRectMake(0, 0, itemSize.width, itemSize.height)) {
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    m_titlesView = std::make_shared<CTabTitlesView>(itemSize, items, selectedTitleColor);
    addSubview(m_titlesView);
}

void CTabTitlesMaskView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    CGRect inner = m_titlesView->frame();
    inner.origin.x = -frame.origin.x;
    m_titlesView->setFrame(inner);
}
