/*
 * Builds the label and tick-box views every row shares, fills them from an item and places them;
 * the row's layoutContent calls layoutTitleLine and layoutSelector. moveSelector records the new
 * mode first and then lays out, at once or inside an animation.
 */
#include "CInfoListCellBase.h"

#include <algorithm>

#include "NSDateExtend.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"

CInfoListCellBase::CInfoListCellBase(const std::string& reuseIdentifier, unsigned selectorEvents)
    : CCustomBaseTableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    _titleLabel = std::make_shared<UILabel>();
    _titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    _titleLabel->setBackgroundColor(UIColor::clearColor());
    _dateLabel = std::make_shared<UILabel>();
    _dateLabel->setFont(UIFont::systemFontOfSize(kDateFontSize));
    _dateLabel->setTextAlignment(NSTextAlignment::Right);
    _dateLabel->setTextColor(UIColorExtend::colorWithHex(kDateColor));
    _dateLabel->setBackgroundColor(UIColor::clearColor());
    // The tick box starts at x = -20, one box width left of the row, and invisible, so it stays
    // out of sight until a layout shows it.
    _selector =
        std::make_shared<CSelector>(CGRectMake(-kSelectorSize, 0, kSelectorSize, kSelectorSize));
    _selector->setAlpha(0);
    _selector->setAccessibilityLabel("tick");
    _selector->addTarget(this,
                         {"selectorClecked:", [this](UIControl&, UIEvent*) { selectorClecked(); }},
                         selectorEvents);
}

void CInfoListCellBase::showItem(const CInfoListData& data, const std::optional<std::string>& title,
                                 const std::optional<Date>& date, bool selectorVisible) {
    _titleLabel->setText(title.value_or(""));
    // An item without a date gets an empty date label.
    _dateLabel->setText(date ? NSDateExtend::formatNSDateAutoShort(*date) : std::string());
    setCellViewReadState(data.m_bReaded());
    setCellViewSelectState(data.m_bSelected());
    setAccessibilityLabel(title.value_or(""));
    m_bSelectorShown = selectorVisible;
    layoutContent();
}

void CInfoListCellBase::setCellViewReadState(bool read) {
    _titleLabel->setTextColor(read ? UIColor::lightGrayColor() : UIColor::blackColor());
}

void CInfoListCellBase::setCellViewSelectState(bool selected) {
    _selector->setSelected(selected);
}

void CInfoListCellBase::showSelector(bool animated) {
    moveSelector(true, animated);
}

void CInfoListCellBase::hideSelector(bool animated) {
    moveSelector(false, animated);
}

void CInfoListCellBase::moveSelector(bool shown, bool animated) {
    // The flag is stored before the movability check, so the next layout still uses the new mode
    // even when the box may not move now.
    m_bSelectorShown = shown;
    if (!selectorMovable()) return;
    if (!animated) return layoutContent();
    UIView::animateWithDuration(kSelectorAnimation, [this] { layoutContent(); });
}

void CInfoListCellBase::layoutSubviews() {
    CCustomBaseTableViewCell::layoutSubviews();
    layoutContent();
}

void CInfoListCellBase::layoutTitleLine(CGFloat left, CGFloat width, CGFloat lineHeight) {
    // The title stops 70 points before the right edge and is never negative; for width 320 and
    // left 15 it is 235 wide.
    _titleLabel->setFrame(
        CGRectMake(left, kTitleTop, std::max<CGFloat>(0, width - left - kDateRoom), lineHeight));
    // The date starts 70 points from the right edge and is 66 wide, leaving 4 points of margin.
    _dateLabel->setFrame(CGRectMake(width - kDateRoom, kTitleTop, kDateWidth, lineHeight));
}

void CInfoListCellBase::layoutSelector(bool shown, CGFloat left, CGFloat middle) {
    // Centres the 20-point box on `middle`: a middle of 30 gives a top of 20.
    const CGFloat top = middle - kSelectorSize / 2;
    _selector->setFrame(
        CGRectMake(shown ? left : -kSelectorSize, top, kSelectorSize, kSelectorSize));
    _selector->setAlpha(shown ? 1 : 0);
}
