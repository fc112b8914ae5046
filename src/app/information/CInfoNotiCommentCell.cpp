/*
 * Lays out one comment row: the commenter and the formatted date share the first line, and the
 * text wraps below them. The static height functions use the same margins and the same width less
 * 20 as layoutSubviews, so a row sized by heightWithContent fits the frames the cell later sets.
 */
#include "CInfoNotiCommentCell.h"

#include <algorithm>

#include "NSDateExtend.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"

CInfoNotiCommentCell::CInfoNotiCommentCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    _titleLabel = std::make_shared<UILabel>();
    _titleLabel->setFont(UIFont::systemFontOfSize(kNameFontSize));
    _titleLabel->setBackgroundColor(UIColor::clearColor());
    _dateLabel = std::make_shared<UILabel>();
    _dateLabel->setFont(UIFont::systemFontOfSize(kNameFontSize));
    _dateLabel->setTextColor(UIColor::lightGrayColor());
    _dateLabel->setTextAlignment(NSTextAlignment::Right);
    _dateLabel->setBackgroundColor(UIColor::clearColor());
    _contentLabel = std::make_shared<UILabel>();
    _contentLabel->setFont(UIFont::systemFontOfSize(kContentFontSize));
    _contentLabel->setTextColor(UIColor::lightGrayColor());
    _contentLabel->setBackgroundColor(UIColor::clearColor());
    _contentLabel->setNumberOfLines(0);
    for (const auto& label : {_titleLabel, _dateLabel, _contentLabel})
        contentView()->addSubview(label);
}

CGFloat CInfoNotiCommentCell::contentHeight(const std::optional<std::string>& content,
                                            CGFloat width) {
    // No text, or empty text, measures 0, and heightWithContent then adds no content gap.
    if (!content || content->empty()) return 0;
    // Measured in the 13-point font the content label uses; the width is clamped to at least 1 so
    // a table 20 points wide or less still measures.
    const auto font = UIFont::systemFontOfSize(kContentFontSize);
    // The lines that fit whole within the room a comment may take.
    const CGSize size = measureText(
        *content, *font, CGSizeMake(std::max<CGFloat>(1, width - 20), kMaxContentHeight));
    return size.height;
}

CGFloat CInfoNotiCommentCell::heightWithContent(const std::optional<std::string>& content,
                                                CGFloat width) {
    const CGFloat line11 = UIFont::systemFontOfSize(kNameFontSize)->lineHeight();
    // A top margin of 10, the title line, then 5 below it; with text, the content height and a
    // bottom margin of 10 follow. A text measuring 40 gives lineHeight + 65, and no text gives
    // lineHeight + 15.
    CGFloat height = line11 + 10 + 5;
    if (content && !content->empty()) height += contentHeight(content, width) + 10;
    return height;
}

void CInfoNotiCommentCell::updateCellWithData(const std::shared_ptr<CInfoNotiCommentData>& data) {
    // A null record leaves the labels showing whatever the reused cell showed before.
    if (!data) return;
    _titleLabel->setText(data->szCommenter().value_or(""));
    _dateLabel->setText(data->commentdate()
                            ? NSDateExtend::formatNSDate(*data->commentdate(), kDateFormat)
                            : std::string());
    // Kept so layoutSubviews measures the same text the row height was computed from.
    m_content = data->szContent();
    _contentLabel->setText(m_content.value_or(""));
    setNeedsLayout();
}

void CInfoNotiCommentCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    const CGFloat line11 = _titleLabel->font()->lineHeight();
    // Two equal columns between margins of 10 with a gap of 10: at width 320 each is 145, the
    // title spans 10 to 155 and the date 165 to 310.
    const CGFloat half = (width - 30) / 2;
    _titleLabel->setFrame(CGRectMake(10, 10, half, line11));
    _dateLabel->setFrame(CGRectMake(10 + half + 10, 10, half, line11));
    _contentLabel->setFrame(
        CGRectMake(10, 10 + line11 + 5, width - 20, contentHeight(m_content, width)));
}
