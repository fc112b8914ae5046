/*
 * Positions the month title label 15 points from the left with its bottom on the view's bottom
 * edge. Its y is the view height minus the font's line height, and it is placed again whenever the
 * title or the view's size changes.
 */
#include "CalendarMonthSupplementaryView.h"

#include "NSStringExtend.h"
#include "UIFont.h"

CalendarMonthSupplementaryView::CalendarMonthSupplementaryView(CGRect frame)
    : UICollectionReusableView(frame) {
    // The label starts with a zero frame, and placeTitle only moves its origin, so it has no size
    // until setTitle measures the text.
    m_titleLabel = std::make_shared<UILabel>(CGRectZero);
    m_titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    addSubview(m_titleLabel);
    placeTitle();
}

void CalendarMonthSupplementaryView::placeTitle() {
    const CGFloat lineHeight = m_titleLabel->font()->lineHeight();
    CGRect frame = m_titleLabel->frame();
    frame.origin = CGPointMake(kTitleLeft, bounds().size.height - lineHeight);
    m_titleLabel->setFrame(frame);
}

void CalendarMonthSupplementaryView::setTitle(std::string title) {
    m_title = std::move(title);
    m_titleLabel->setText(m_title);
    CGRect frame = m_titleLabel->frame();
    // An empty title collapses the label to zero size instead of being measured; the size is set
    // first because placeTitle keeps it and changes only the origin.
    frame.size = m_title.empty()
                     ? CGSizeZero
                     : NSStringExtend::stringSizeWithFont(m_title, m_titleLabel->font());
    m_titleLabel->setFrame(frame);
    placeTitle();
}

void CalendarMonthSupplementaryView::layoutSubviews() {
    UICollectionReusableView::layoutSubviews();
    placeTitle();
}
