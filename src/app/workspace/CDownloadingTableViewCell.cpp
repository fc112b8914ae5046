/*
 * Formats and fills one row of the unfinished-downloads list: the static helpers turn sizes,
 * fractions, target types and addresses into the row's texts, and the constructor lays out fixed
 * subviews in a 320-point-wide row. ExchangeDownloadStatusFromMessageInstance fills the whole row
 * at once from a download record. Later updates come from other threads: the state through
 * ExchangeDownloadIconStatus and the progress through refreshDownloadOperationItemPercent, and
 * each hands its work to the main thread. The state icons come from the image list set with
 * setM_arStatusimg, so SetDownLoadStatus shows no icon until that list is given.
 */
#include "CDownloadingTableViewCell.h"

#include <algorithm>
#include <cstdio>

#include "CDispatchHelpers.h"
#include "MainThreadHold.h"
#include "UIColor.h"
#include "UIFont.h"

namespace {

// snprintf writes at most 63 characters plus the terminator, so a longer result is cut rather than
// overflowing the buffer.
std::string downloadingFormat(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::shared_ptr<UILabel> downloadingLabel(CGRect frame, CGFloat size) {
    auto label = std::make_shared<UILabel>(frame);
    label->setFont(UIFont::systemFontOfSize(size));
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

std::string CDownloadingTableViewCell::sizeText(int64_t bytes) {
    // Example: 3145728 bytes gives "3.0MB" and 1536 bytes gives "1.5KB"; 0 bytes gives "0.0KB",
    // which is the text the constructor starts with.
    if (bytes >= 1048576) return downloadingFormat("%0.1fMB", double(bytes) / 1048576.0);
    return downloadingFormat("%0.1fKB", double(bytes) / 1024.0);
}

std::string CDownloadingTableViewCell::percentText(double fraction) {
    // Example: 0.456 gives "45.6%", and 1.2 is capped to "100.0%".
    return downloadingFormat("%0.1f%%", std::min(100.0, 100.0 * fraction));
}

std::string CDownloadingTableViewCell::titleForTarget(int32_t targetType,
                                                      const std::string& title) {
    // Only type 0 shows the download's own title; types 3 and 4 and every other type show a fixed
    // label whatever the title is.
    switch (targetType) {
        case 0:
            return title;
        case 3:
            return "数据源";
        case 4:
            return "企业主题";
        default:
            return "无标题";
    }
}

std::string CDownloadingTableViewCell::fileNameOfURL(const std::string& url) {
    const auto slash = url.find_last_of('/');
    // Example: "a/b/c.zip" gives "c.zip"; an address with no slash comes back whole, and one
    // ending in a slash gives an empty name.
    return slash == std::string::npos ? url : url.substr(slash + 1);
}

std::vector<std::shared_ptr<UIImage>> CDownloadingTableViewCell::statusImages() {
    std::vector<std::shared_ptr<UIImage>> images;
    // The list index is the state, so states 1 and 5 show the same image.
    for (const char* name : {"download_d.png", "download_w.png", "download_s.png", "download_f.png",
                             "download_o.png", "download_w.png"})
        images.push_back(UIImage::imageNamed(name));
    return images;
}

CDownloadingTableViewCell::CDownloadingTableViewCell(const std::string& reuseIdentifier)
    : CCustomBaseTableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    setFrame(CGRectMake(0, 0, 320, kRowHeight));
    UIView& content = *contentView();
    _title = downloadingLabel(CGRectMake(10, 5, 260, 20), 16);
    content.addSubview(_title);
    _text = downloadingLabel(CGRectMake(10, 30, 270, 15), 13);
    content.addSubview(_text);
    _idicator = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    _idicator->setFrame(CGRectMake(258, 5, 20, 20));
    _idicator->setHidesWhenStopped(true);
    content.addSubview(_idicator);
    _progress = std::make_shared<UIProgressView>(UIProgressViewStyle::Default);
    _progress->setFrame(CGRectMake(10, 48, 210, 9));
    content.addSubview(_progress);
    // The percentage label has the same x and width as the progress bar and overlaps it
    // vertically, so its centred text sits on the bar.
    _percent = downloadingLabel(CGRectMake(10, 45, 210, 12), 11);
    _percent->setTextAlignment(NSTextAlignment::Center);
    _percent->setText("0.0%");
    content.addSubview(_percent);
    _filesize = downloadingLabel(CGRectMake(225, 45, 55, 12), 11);
    _filesize->setTextAlignment(NSTextAlignment::Right);
    _filesize->setText("0.0KB");
    content.addSubview(_filesize);
    _img = std::make_shared<UIImageView>(CGRectMake(288, 24, 20, 20));
    content.addSubview(_img);
}

void CDownloadingTableViewCell::ExchangeDownloadStatusFromMessageInstance(
    const CMessageInstanceObj& mi) {
    const int64_t total = mi.nSender();
    const int64_t written = mi.nReceiver();
    // A total below 1 gives 0 instead of dividing by zero. Example: total 2048 and written 512
    // give 0.25, shown as "25.0%" with a size of "2.0KB".
    const double p = total >= 1 ? double(written) / double(total) : 0.0;
    SetDownLoadStatus(static_cast<uint32_t>(mi.nReadstatus()));
    _extendid = mi.szExtendid().value_or("");
    _szContent = mi.szContent().value_or("");
    _nEnterprisenumber = mi.nEnterprisenumber();
    _title->setText(titleForTarget(mi.nTargettype(), mi.szTitle().value_or("")));
    _text->setText(fileNameOfURL(_szContent));
    // The bar is clamped to 1.0 when more bytes are written than the total.
    _progress->setProgress(static_cast<float>(std::min(1.0, p)));
    _percent->setText(percentText(p));
    _filesize->setText(sizeText(total));
}

void CDownloadingTableViewCell::ExchangeDownloadIconStatus(uint32_t state) {
    // shared_from_this is cast through UIView to this cell type with static casts, so the object
    // must really be a CDownloadingTableViewCell.
    MainThreadHold me(std::static_pointer_cast<CDownloadingTableViewCell>(
        std::static_pointer_cast<UIView>(shared_from_this())));
    dispatchMainThread(false, [me, state] { me->SetDownLoadStatus(state); });
}

void CDownloadingTableViewCell::SetDownLoadStatus(uint32_t state) {
    _nStatus = state;
    // A state outside the known ones shows as waiting.
    const size_t index = state < _arStatusimg.size() ? state : 1;
    if (index < _arStatusimg.size()) _img->setImage(_arStatusimg[index]);
    // Only state 0 shows and spins the indicator; the constructor made it hide whenever it stops.
    if (state == 0) {
        _idicator->setHidden(false);
        _idicator->startAnimating();
    } else {
        _idicator->stopAnimating();
        _idicator->setHidden(true);
    }
}

void CDownloadingTableViewCell::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    MainThreadHold me(std::static_pointer_cast<CDownloadingTableViewCell>(
        std::static_pointer_cast<UIView>(shared_from_this())));
    // The sizes are read on the calling thread, so the main-queue block carries plain numbers and
    // does not read the item later.
    const int64_t total = item->totalSize();
    const int64_t written = item->writtenSize();
    dispatchMainQueueAsync([me, total, written] { me->applyPercent(total, written); });
}

void CDownloadingTableViewCell::applyPercent(int64_t total, int64_t written) {
    // A total of 0 or less resets the percentage and the bar and stops the indicator, instead of
    // dividing by it.
    if (total <= 0) {
        _percent->setText("0.0%");
        _progress->setProgress(0);
        _idicator->stopAnimating();
        return;
    }
    // Example: total 4096 and written 1024 give c = 25, shown as "25.0%", a bar at 0.25 and
    // "4.0KB".
    const double c = 100.0 * double(written) / double(total);
    if (c < 100) {
        _percent->setText(downloadingFormat("%0.1f%%", c));
        _progress->setProgress(static_cast<float>(c / 100));
        _filesize->setText(sizeText(total));
    } else {
        _percent->setText("100%");
        _progress->setProgress(1.0f);
        _idicator->stopAnimating();
    }
}
