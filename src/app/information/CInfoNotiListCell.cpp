/*
 * Sizes and lays out one notice row. The static heightWithSummary measures the summary with
 * summaryTextHeight, the same function layoutContent uses to size the summary label, so the row
 * and the label agree. updateCellWithData stores the summary and margin, then hands title, date
 * and selector visibility to the base's showItem; layoutContent then places the title line, the
 * summary, the read mark and the tick box from that stored state.
 */
#include "CInfoNotiListCell.h"

#include <cmath>

#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {

// Absent and empty summaries count alike.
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
    : CInfoListCellBase(reuseIdentifier, UIControlEventValueChanged) {
    // A new cell shows the unread mark until a read state is set.
    _topicImageView = std::make_shared<UIImageView>(UIImage::imageNamed(kUnreadImage));
    _summaryLabel = std::make_shared<UILabel>();
    _summaryLabel->setFont(UIFont::systemFontOfSize(kSummaryFontSize));
    _summaryLabel->setTextColor(UIColor::lightGrayColor());
    _summaryLabel->setBackgroundColor(UIColor::clearColor());
    _summaryLabel->setNumberOfLines(kSummaryLines);
    // The base's title, date and selector views go into the content view together with this cell's
    // own two.
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             _topicImageView, _titleLabel, _dateLabel, _summaryLabel, _selector})
        contentView()->addSubview(view);
}

CGFloat CInfoNotiListCell::titleLeft(int margin) {
    // Title x is margin + 12 + 20: margin 0 gives 32.
    return static_cast<CGFloat>(margin) + kMarkSize + 20;
}

CGFloat CInfoNotiListCell::summaryTextHeight(const std::optional<std::string>& summary,
                                             CGFloat width) {
    const auto font = UIFont::systemFontOfSize(kSummaryFontSize);
    // An empty summary is measured as one placeholder line, so a row never has less than one
    // summary line.
    const std::string text = notiCellSummaryEmpty(summary) ? kEmptySummaryText : *summary;
    // The summary runs from the title's left edge to 10 points before the row's end.
    const CGFloat summaryWidth = std::max<CGFloat>(1, width - titleLeft(0) - 10);
    // The measuring box is two lines tall, so longer text stops at two lines; a 320-point row
    // gives a summary width of 320 − 32 − 10 = 278.
    return measureText(text, *font, CGSizeMake(summaryWidth, font->lineHeight() * kSummaryLines))
        .height;
}

CGFloat CInfoNotiListCell::summaryHeight(const std::optional<std::string>& summary, CGFloat width) {
    // The row height drops the fraction (31.2 becomes 31) while layout rounds the label up (32).
    return std::floor(summaryTextHeight(summary, width));
}

CGFloat CInfoNotiListCell::heightWithSummary(const std::optional<std::string>& summary,
                                             CGFloat width) {
    const CGFloat title = UIFont::systemFontOfSize(kTitleFontSize)->lineHeight();
    // Row height is the title line, a 15-point gap, the summary and a 10-point bottom gap.
    return title + 15 + summaryHeight(summary, width) + 10;
}

void CInfoNotiListCell::updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data,
                                           bool selectorVisible) {
    updateCellWithData(data, selectorVisible, 0);
}

void CInfoNotiListCell::updateCellWithData(const std::shared_ptr<CInfoNotiSummaryData>& data,
                                           bool selectorVisible, int margin) {
    _margin = margin;
    // The margin is stored even for null data; a null summary record leaves the previous content
    // in place.
    if (!data) return;
    const auto& notice = data->m_notiObj();
    m_summary = notice->szSummy();
    _summaryLabel->setText(m_summary.value_or(""));
    // An empty summary is hidden but still takes one measured line of room.
    _summaryLabel->setAlpha(notiCellSummaryEmpty(m_summary) ? 0 : 1);
    showItem(*data, notice->szTitle(), notice->createdate(), selectorVisible);
}

void CInfoNotiListCell::setCellViewReadState(bool read) {
    CInfoListCellBase::setCellViewReadState(read);
    _topicImageView->setImage(UIImage::imageNamed(read ? kReadImage : kUnreadImage));
}

void CInfoNotiListCell::selectorClecked() {
    if (auto delegate = m_delegate())
        delegate->infoNotiTableViewCellSelectedState(*this, _selector->isSelected());
}

void CInfoNotiListCell::layoutContent() {
    const CGRect content = contentView()->bounds();
    const CGFloat width = content.size.width;
    const CGFloat titleLine = _titleLabel->font()->lineHeight();
    const CGFloat left = titleLeft(_margin);
    layoutTitleLine(left, width, titleLine);
    // Measured at width − _margin, since summaryTextHeight subtracts titleLeft(0) and 10, which
    // gives exactly width − left − 10, the label's width.
    _summaryLabel->setFrame(CGRectMake(left, titleLine + 15,
                                       std::max<CGFloat>(0, width - left - 10),
                                       // Whole lines: the row's bottom gap takes the rest.
                                       std::ceil(summaryTextHeight(m_summary, width - _margin))));
    // The mark is centred vertically: a 60-point row puts its top at 30 − 6 = 24.
    const CGFloat middle = content.size.height / 2;
    _topicImageView->setFrame(
        CGRectMake(_margin + kMarkLeft, middle - kMarkSize / 2, kMarkSize, kMarkSize));
    // The tick box takes the mark's place, centred in the room left of the title.
    layoutSelector(m_bSelectorShown, _margin + (left - _margin - kSelectorSize) / 2, middle);
    // The read mark is hidden while the tick box replaces it.
    _topicImageView->setAlpha(m_bSelectorShown ? 0 : 1);
}
