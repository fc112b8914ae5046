/*
 * Shows one favourite file. The shared list-cell base handles the title, date and batch selector,
 * and this cell adds a state icon and a progress or done label on the second line. The table sizes
 * the row with heightWithDownloadState and fills it with updateCellWithData, which picks the icon
 * and label text and passes title, date and selection to the base. layoutContent then places
 * everything from the font line heights and the margin stored by that call. Selector taps go to
 * the delegate with the selector's current state.
 */
#include "CInfoFileListCell.h"

#include <cmath>
#include <cstdio>

#include "UIColor.h"
#include "UIFont.h"
#include "UIImage.h"

// Creates the cell and sets the delegate that receives its selector taps.
std::shared_ptr<CInfoFileListCell> CInfoFileListCell::initWithReuseIdentifier(
    const std::string& reuseIdentifier, std::weak_ptr<CInfoFileListCellDelegate> delegate) {
    auto cell = std::make_shared<CInfoFileListCell>(reuseIdentifier);
    cell->setM_delegate(std::move(delegate));
    return cell;
}

CInfoFileListCell::CInfoFileListCell(const std::string& reuseIdentifier)
    : CInfoListCellBase(reuseIdentifier, UIControlEventTouchUpInside) {
    _stateImageView = std::make_shared<UIImageView>();
    _progressLabel = std::make_shared<UILabel>();
    _progressLabel->setFont(UIFont::systemFontOfSize(kSmallFontSize));
    _progressLabel->setTextColor(UIColor::lightGrayColor());
    _progressLabel->setTextAlignment(NSTextAlignment::Left);
    _progressLabel->setBackgroundColor(UIColor::clearColor());
    // Subviews are added in this order, so the selector sits above the others.
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{
             _titleLabel, _stateImageView, _progressLabel, _dateLabel, _selector})
        contentView()->addSubview(view);
}

// The state argument is ignored, so every file row has the same height: the small line plus the
// title line, 15 between them and 10 below. With line heights of 13 and 19 the row would be 13 +
// 19 + 15 + 10 = 57.
CGFloat CInfoFileListCell::heightWithDownloadState(uint32_t /*state*/) {
    const CGFloat line11 = UIFont::systemFontOfSize(kSmallFontSize)->lineHeight();
    const CGFloat line16 = UIFont::systemFontOfSize(kTitleFontSize)->lineHeight();
    return line11 + (line16 + 10 + 5) + 10;
}

std::string CInfoFileListCell::imageNameForState(uint32_t state) {
    // States share icons in pairs (0 with 5, 1 with 6, 3 with 7), while 2 and 4 have their own.
    // Any other state gives an empty name, which clears the icon.
    switch (state) {
        case 0:
        case 5:
            return "download_d.png";
        case 1:
        case 6:
            return "download_w.png";
        case 2:
            return "download_s.png";
        case 3:
        case 7:
            return "download_f.png";
        case 4:
            return "download_o";
        default:
            return {};
    }
}

std::string CInfoFileListCell::progressText(double progress) {
    char text[32];
    // Takes the progress as a fraction, so 0.256 prints as 25.6%; snprintf truncates rather than
    // writing past the 32-byte buffer.
    std::snprintf(text, sizeof text, "%.1f%%", progress * 100);
    return text;
}

void CInfoFileListCell::updateCellWithData(const std::shared_ptr<CInfoFileSummaryData>& data,
                                           bool selectorVisible) {
    // The two-argument form uses no margin.
    updateCellWithData(data, selectorVisible, 0);
}

void CInfoFileListCell::updateCellWithData(const std::shared_ptr<CInfoFileSummaryData>& data,
                                           bool selectorVisible, int margin) {
    // The margin is stored before the null check, so layout uses it even without data. Null data
    // changes nothing else, and the cell keeps a previous row's content.
    _margin = margin;
    if (!data) return;
    const uint32_t state = data->m_downloadState();
    // Only the finished state shows the fixed downloaded text; every other state shows the
    // percentage.
    _bDownloadOk = state == CInfoFileSummaryData::kStateFinished;
    updateDownloadState(state, data->m_bDownloading());
    _progressLabel->setText(_bDownloadOk ? std::string(kDownloadedText)
                                         : progressText(data->m_downloadProgress()));
    const auto& file = data->m_fileObj();
    showItem(*data, file->szTitle(), file->createdate(), selectorVisible);
}

void CInfoFileListCell::updateDownloadState(uint32_t state, bool /*downloading*/) {
    m_stateImageName = imageNameForState(state);
    // The name is kept in m_stateImageName, and an empty name removes the image without a lookup;
    // the downloading flag plays no part.
    _stateImageView->setImage(m_stateImageName.empty() ? nullptr
                                                       : UIImage::imageNamed(m_stateImageName));
}

void CInfoFileListCell::updateDownloadProgress(double progress) {
    // Only the label changes; the icon stays until updateDownloadState runs.
    _progressLabel->setText(progressText(progress));
}

void CInfoFileListCell::selectorClecked() {
    // Reports the selector button's current selected state, so the page's flag follows what the
    // button shows.
    if (auto delegate = m_delegate())
        delegate->infoFileTableViewCellSelectedState(*this, _selector->isSelected());
}

void CInfoFileListCell::layoutContent() {
    const CGRect content = contentView()->bounds();
    const CGFloat width = content.size.width;
    const CGFloat line16 = _titleLabel->font()->lineHeight();
    const CGFloat line11 = _progressLabel->font()->lineHeight();
    const bool batch = selectorShown();
    // Batch mode uses kTitleLeftBatch instead of kTitleLeft, plus the margin given to
    // updateCellWithData.
    const CGFloat left = _margin + (batch ? kTitleLeftBatch : kTitleLeft);
    layoutTitleLine(left, width, line16);
    // The second line starts at the title line height plus 10, rounded down, plus 5. The icon is
    // centred on the small-font line, and the progress label starts 10 past the icon.
    const CGFloat second = std::floor(line16 + 10) + 5;
    _stateImageView->setFrame(
        CGRectMake(left, second + (line11 - kIconSize) / 2, kIconSize, kIconSize));
    const CGFloat progressLeft = left + kIconSize + 10;
    _progressLabel->setFrame(
        CGRectMake(progressLeft, second, std::max<CGFloat>(0, width - progressLeft - 10), line11));
    // The selector is centred vertically at the margin plus kSelectorLeft, and batch decides
    // whether it shows.
    layoutSelector(batch, _margin + kSelectorLeft, content.size.height / 2);
}
