#include "CCalendarWeekViewCell.h"

CCalendarWeekViewCell::CCalendarWeekViewCell(CGRect frame) : UICollectionViewCell(frame) {
    m_weekView = std::make_shared<CCalendarWeekView>(contentView()->bounds());
    // Cells are made empty and sized by the layout afterwards.
    m_weekView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                    UIViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_weekView);
}
