#include "CInfoNotiListCell.h"

#include <cmath>

#include "NSDateExtend.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

bool notiCellSummaryEmpty(const std::optional<std::string>& summary) {
    return !summary || summary->empty();
}

}  // namespace

std::shared_ptr<CInfoNotiListCell> CInfoNotiListCell::initWithReuseIdentifier(
    const std::string& reuseIdentifier, std::weak_ptr<CInfoNotiListCellDelegate> delegate) {
    auto cell = std::make_shared<CInfoNotiListCell>(reuseIdentifier);
    cell->setM_delegate(std::move(delegate));
    return cell;
}

CInfoNotiListCell::CInfoNotiListCell(const std::string& reuseIdentifier)
    : CCustomBaseTableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    _topicImageView = std::make_shared<UIImageView>(UIImage::imageNamed(kUnreadImage));
    _titleLabel = std::make_shared<UILabel>();
    _titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    _titleLabel->setBackgroundColor(UIColor::clearColor());
    _dateLabel = std::make_shared<UILabel>();
    _dateLabel->setFont(UIFont::systemFontOfSize(kDateFontSize));
    _dateLabel->setTextAlignment(NSTextAlignment::Right);
    _dateLabel->setTextColor(UIColorExtend::colorWithHex(kDateColor));
    _dateLabel->setBackgroundColor(UIColor::clearColor());
    _summaryLabel = std::make_shared<UILabel>();
    _summaryLabel->setFont(UIFont::systemFontOfSize(kSummaryFontSize));
    _summaryLabel->setTextColor(UIColor::lightGrayColor());
    _summaryLabel->setBackgroundColor(UIColor::clearColor());
    _summaryLabel->setNumberOfLines(kSummaryLines);
    _selector =
        std::make_shared<CSelector>(CGRectMake(-kSelectorSize, 0, kSelectorSize, kSelectorSize));
    _selector->setAlpha(0);
    _selector->setAccessibilityLabel("tick");
    _selector->addTarget(this,
                         {"selectorClecked:", [this](UIControl&, UIEvent*) { selectorClecked(); }},
                         UIControlEventValueChanged);
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             _topicImageView, _titleLabel, _dateLabel, _summaryLabel, _selector})
        contentView()->addSubview(view);
}

CGFloat CInfoNotiListCell::titleLeft(int margin) {
    return static_cast<CGFloat>(margin) + kMarkSize + 20;
}

CGFloat CInfoNotiListCell::summaryTextHeight(const std::optional<std::string>& summary,
                                             CGFloat width) {
    const auto font = UIFont::systemFontOfSize(kSummaryFontSize);
    const std::string text = notiCellSummaryEmpty(summary) ? kEmptySummaryText : *summary;
    // The summary runs from the title's left edge to 10 points before the row's end.
    const CGFloat summaryWidth = std::max<CGFloat>(1, width - titleLeft(0) - 10);
    return measureText(text, *font, CGSizeMake(summaryWidth, font->lineHeight() * kSummaryLines))
        .height;
}

CGFloat CInfoNotiListCell::summaryHeight(const std::optional<std::string>& summary, CGFloat width) {
    return std::floor(summaryTextHeight(summary, width));
}

CGFloat CInfoNotiListCell::heightWithSummary(const std::optional<std::string>& summary,
                                             CGFloat width) {
    const CGFloat title = UIFont::systemFontOfSize(kTitleFontSize)->lineHeight();
    return title + 15 + summaryHeight(summary, width) + 10;
}

void CInfoNotiListCell::updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data,
                                           bool selectorVisible) {
    updateCellWithData(data, selectorVisible, 0);
}

void CInfoNotiListCell::updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data,
                                           bool selectorVisible, int margin) {
    _margin = margin;
    if (!data) return;
    const auto& notice = data->m_notiObj();
    _titleLabel->setText(notice->szTitle().value_or(""));
    _dateLabel->setText(notice->createdate()
                            ? NSDateExtend::formatNSDateAutoShort(*notice->createdate())
                            : std::string());
    m_summary = notice->szSummy();
    _summaryLabel->setText(m_summary.value_or(""));
    _summaryLabel->setAlpha(notiCellSummaryEmpty(m_summary) ? 0 : 1);
    setCellViewReadState(data->m_bReaded());
    setCellViewSelectState(data->m_bSelected());
    setAccessibilityLabel(notice->szTitle().value_or(""));
    m_bSelectorShown = selectorVisible;
    layoutContent();
}

void CInfoNotiListCell::setCellViewReadState(bool read) {
    _titleLabel->setTextColor(read ? UIColor::lightGrayColor() : UIColor::blackColor());
    _topicImageView->setImage(UIImage::imageNamed(read ? kReadImage : kUnreadImage));
}

void CInfoNotiListCell::setCellViewSelectState(bool selected) {
    _selector->setSelected(selected);
}

void CInfoNotiListCell::selectorClecked() {
    if (auto delegate = m_delegate())
        delegate->infoNotiTableViewCellSelectedState(*this, _selector->isSelected());
}

void CInfoNotiListCell::showSelector(bool animated) {
    moveSelector(true, animated);
}

void CInfoNotiListCell::hideSelector(bool animated) {
    moveSelector(false, animated);
}

void CInfoNotiListCell::moveSelector(bool shown, bool animated) {
    m_bSelectorShown = shown;
    if (!animated) return layoutContent();
    UIView::animateWithDuration(kSelectorAnimation, [this] { layoutContent(); });
}

void CInfoNotiListCell::layoutSubviews() {
    CCustomBaseTableViewCell::layoutSubviews();
    layoutContent();
}

void CInfoNotiListCell::layoutContent() {
    const CGRect content = contentView()->bounds();
    const CGFloat width = content.size.width;
    const CGFloat titleLine = _titleLabel->font()->lineHeight();
    const CGFloat left = titleLeft(_margin);
    _titleLabel->setFrame(
        CGRectMake(left, kTitleTop, std::max<CGFloat>(0, width - left - kDateRoom), titleLine));
    _dateLabel->setFrame(CGRectMake(width - kDateRoom, kTitleTop, kDateWidth, titleLine));
    _summaryLabel->setFrame(CGRectMake(left, titleLine + 15,
                                       std::max<CGFloat>(0, width - left - 10),
                                       // Whole lines: the row's bottom gap takes the rest.
                                       std::ceil(summaryTextHeight(m_summary, width - _margin))));
    const CGFloat middle = content.size.height / 2;
    _topicImageView->setFrame(
        CGRectMake(_margin + kMarkLeft, middle - kMarkSize / 2, kMarkSize, kMarkSize));
    if (m_bSelectorShown) {
        // The tick box takes the mark's place, centred in the room left of the title.
        _selector->setFrame(CGRectMake(_margin + (left - _margin - kSelectorSize) / 2,
                                       middle - kSelectorSize / 2, kSelectorSize, kSelectorSize));
        _selector->setAlpha(1);
        _topicImageView->setAlpha(0);
    } else {
        _selector->setFrame(
            CGRectMake(-kSelectorSize, middle - kSelectorSize / 2, kSelectorSize, kSelectorSize));
        _selector->setAlpha(0);
        _topicImageView->setAlpha(1);
    }
}
