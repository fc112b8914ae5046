/*
 * Draws one row of the data-source list: a title, a date and a notice label, with a progress ring
 * at the right. setDownloadState maps a download state to a ring state through
 * ringStateForDownloadState, and setDownloadProgress sets the ring's fill. layoutRow places every
 * subview from the content view's current bounds. It runs on construction, on moving to a
 * superview and on every layout pass, so the frames follow the row's real width.
 */
#include "CEntDSDataCell.h"

#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"

std::optional<int32_t> CEntDSDataCell::ringStateForDownloadState(uint32_t state) {
    switch (state) {
        case 0:
            return CProgressRingStateStopped;
        case 1:
        case 5:
        case 6:
            return CProgressRingStateWaiting;
        case 2:
            return CProgressRingStateDownload;
        case 3:
        case 7:
            return CProgressRingStateError;
        case 4:
            return CProgressRingStateDone;
        default:
            // Any other state gives nothing, and setDownloadState then leaves the ring untouched.
            return std::nullopt;
    }
}

CEntDSDataCell::CEntDSDataCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    setFrame(CGRectMake(0, 0, 320, kRowHeight));
    UIView& content = *contentView();
    _titleLable = std::make_shared<UILabel>();
    _titleLable->setFont(UIFont::systemFontOfSize(16));
    _titleLable->setBackgroundColor(UIColor::clearColor());
    content.addSubview(_titleLable);
    _dateLable = std::make_shared<UILabel>();
    _dateLable->setFont(UIFont::systemFontOfSize(12));
    _dateLable->setTextColor(UIColorExtend::colorWithHex(0x72767D));
    _dateLable->setBackgroundColor(UIColor::clearColor());
    content.addSubview(_dateLable);
    _abnormalInfoLable = std::make_shared<UILabel>();
    _abnormalInfoLable->setFont(UIFont::systemFontOfSize(12));
    _abnormalInfoLable->setTextColor(UIColorExtend::colorWithHex(0x4A99D3));
    _abnormalInfoLable->setTextAlignment(NSTextAlignment::Right);
    _abnormalInfoLable->setBackgroundColor(UIColor::clearColor());
    content.addSubview(_abnormalInfoLable);
    _progressView = std::make_shared<CProgressRingView>(CGRectMake(0, 0, kRingSize, kRingSize));
    _progressView->setProcessRate(0);
    content.addSubview(_progressView);
    layoutRow();
}

void CEntDSDataCell::setDownloadState(uint32_t state) {
    const auto ring = ringStateForDownloadState(state);
    if (!ring) return;
    // The fill is set before the state, so a finished ring shows full even when no progress report
    // reached 1.
    if (state == 4) _progressView->setProcessRate(1.0f);
    _progressView->setState(*ring);
}

void CEntDSDataCell::setDownloadProgress(float fraction) {
    _progressView->setProcessRate(fraction);
}

void CEntDSDataCell::didMoveToSuperview() {
    UITableViewCell::didMoveToSuperview();
    layoutRow();
}

void CEntDSDataCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    layoutRow();
}

void CEntDSDataCell::layoutRow() {
    const CGRect bounds = contentView()->bounds();
    const CGFloat width = bounds.size.width;
    // At construction the bounds may still be empty, so the row height stands in.
    const CGFloat height = bounds.size.height > 0 ? bounds.size.height : kRowHeight;
    // Example: width 320 and height 50 give a title width of 245 and top 9. The date is 163.3
    // wide, the notice starts at 193.3 and is 66.7 wide, and the ring sits at x 275, y 10.
    const CGFloat titleWidth = std::max<CGFloat>(0, width - 75);
    const CGFloat top = (height - 32) / 2;
    _titleLable->setFrame(CGRectMake(15, top, titleWidth, 16));
    const CGFloat dateWidth = titleWidth * 2 / 3;
    _dateLable->setFrame(CGRectMake(15, top + 16, dateWidth, 16));
    const CGFloat infoLeft = 15 + dateWidth + 15;
    _abnormalInfoLable->setFrame(
        CGRectMake(infoLeft, top + 16, std::max<CGFloat>(0, 15 + titleWidth - infoLeft), 16));
    _progressView->setFrame(
        CGRectMake(width - 15 - kRingSize, (height - kRingSize) / 2, kRingSize, kRingSize));
}
