#include "CCalendarYearSupplementaryView.h"

CCalendarYearSupplementaryView::CCalendarYearSupplementaryView(CGRect frame)
    : UICollectionReusableView(frame) {
    setBackgroundColor(UIColor::redColor());
    m_titleLabel = std::make_shared<UILabel>(bounds());
    // Made empty by the collection view and sized by the layout afterwards.
    m_titleLabel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                      UIViewAutoresizingFlexibleHeight);
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    addSubview(m_titleLabel);
}
