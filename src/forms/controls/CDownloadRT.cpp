/*
 * Builds the download row and drives it from the download manager's callbacks. The constructor
 * lays out the icon, ring and title and starts in the stopped state. didCreate marks a row without
 * a local path as failed; otherwise it asks the manager to restore the state. Taps branch on
 * m_status to pause, start or open the file. Manager callbacks ignore other addresses and then
 * apply state and progress on the main queue through a weak pointer. startDownload registers the
 * row as a manager delegate, and cancelDownload removes it.
 */
#include "CDownloadRT.h"

#include "CAlertView.h"
#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "CFileView.h"
#include "FileManager.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGestureRecognizer.h"
#include "UIImage.h"

namespace {

// The name the download manager gives the finished file of the URL; empty when it names none.
std::string downloadRTLastComponent(const std::string& url) {
    // A missing name becomes "", which localFilePath treats as naming no file.
    return CFileHelper::localFileName(url, CServerNameKind::kURL).value_or("");
}

}  // namespace

CDownloadRT::CDownloadRT(CGRect frame, std::shared_ptr<CRichTextCtrlAtt> attribute,
                         std::weak_ptr<CRichTextCtrlDelegate> ctrldelegate)
    : CRichTextUnitCtrl(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kRowHeight),
                        std::move(attribute), std::move(ctrldelegate)) {
    const CGFloat width = frame.size.width;
    auto icon = UIImage::imageNamed(iconNameWithFilePath(url()));
    m_iconView = std::make_shared<UIImageView>(icon);
    // A missing icon is laid out as 30×30, so the title still starts at a fixed place.
    const CGSize iconSize = icon ? icon->size() : CGSizeMake(30, 30);
    m_iconView->setFrame(
        CGRectMake(10, (kRowHeight - iconSize.height) / 2, iconSize.width, iconSize.height));
    addSubview(m_iconView);

    m_progressView = std::make_shared<CProgressRingView>(
        CGRectMake(width - 10 - kRingSide, (kRowHeight - kRingSide) / 2, kRingSide, kRingSide));
    m_progressView->setProcessRate(0);
    addSubview(m_progressView);

    const CGFloat titleX = CGRectGetMaxX(m_iconView->frame()) + 10;
    // The title fills the gap with 10 points on each side. For an icon ending at 40 and the ring
    // at 284: x = 50, width = 284−40−20 = 224.
    const CGFloat titleWidth =
        m_progressView->frame().origin.x - CGRectGetMaxX(m_iconView->frame()) - 20;
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(titleX, 0, titleWidth, kRowHeight));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setFont(UIFont::systemFontOfSize(14));
    m_titleLabel->setTextColor(UIColorExtend::colorWithHex(kTitleColor));
    m_titleLabel->setText(m_att() ? m_att()->m_szTitle().value_or("") : "");
    addSubview(m_titleLabel);

    auto tap = std::make_shared<UITapGestureRecognizer>(
        this, [this](UIGestureRecognizer&) { triggerTapGesture(); });
    addGestureRecognizer(tap);
    // The row has no caption, so its whole bounds are the content.
    setContentFrame(bounds());
    m_status = kDownloadItemStopped;
}

void CDownloadRT::didCreate() {
    CRichTextUnitCtrl::didCreate();
    // Such a row stays failed and never asks the manager. A tap on it reaches startDownload, which
    // stops at its path check.
    if (!localFilePath()) {
        m_status = kDownloadItemFailed;
        m_progressView->setState(CProgressRingStateError);
        return;
    }
    resumeDownloadCtrlStatus();
}

std::shared_ptr<CDownloadRT> CDownloadRT::sharedSelf() {
    return std::dynamic_pointer_cast<CDownloadRT>(sharedCtrl());
}

std::string CDownloadRT::iconNameWithFilePath(const std::string& path) {
    switch (CFileView::fileViewTypeOfFilePath(path)) {
        case CFileView::kFileViewImage:
            return "file_image";
        case CFileView::kFileViewDoc:
            return "file_word";
        case CFileView::kFileViewXls:
            return "file_excel";
        case CFileView::kFileViewPpt:
            return "file_ppt";
        case CFileView::kFileViewPdf:
            return "file_pdf";
        case CFileView::kFileViewTxt:
            return "file_txt";
        case CFileView::kFileViewMp3:
            return "file_audio";
        case CFileView::kFileViewMovie:
            return "file_video";
        default:
            return "file_unknown";
    }
}

std::string CDownloadRT::url() const {
    return m_att() ? m_att()->m_szText().value_or("") : "";
}

std::optional<std::string> CDownloadRT::localFilePath() const {
    const std::string name = downloadRTLastComponent(url());
    // Rejecting "." and ".." keeps the joined path inside the download folder.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const auto context = CContext::GetContext();
    // Without a context the path becomes "/ent/0/download/<name>".
    const std::string userPath = context ? context->m_szUserpath() : std::string();
    const int32_t enterprise = context ? context->m_nEnterprisenumber() : 0;
    return userPath + "/ent/" + std::to_string(enterprise) + "/download/" + name;
}

int32_t CDownloadRT::ringStateForDownloadState(uint32_t state) {
    switch (state) {
        case kDownloadItemDownloading:
            return CProgressRingStateStopped;
        case kDownloadItemWaiting:
        case kDownloadItemFinishReported:
            return CProgressRingStateWaiting;
        case kDownloadItemStopped:
            return CProgressRingStatePaused;
        case kDownloadItemFailed:
            return CProgressRingStateError;
        case kDownloadItemFinished:
            return CProgressRingStateDone;
        // Any state not listed gives -1, which the callers read as leaving the ring unchanged.
        default:
            return -1;
    }
}

void CDownloadRT::triggerTapGesture() {
    // Finish-reported and unlisted states ignore the tap.
    switch (m_status) {
        case kDownloadItemDownloading:
        case kDownloadItemWaiting:
            pauseDownload();
            break;
        case kDownloadItemStopped:
        case kDownloadItemFailed: {
            const auto context = CContext::GetContext();
            // Only starting is refused offline; pausing and opening still work.
            if (context && context->m_bIsoffline()) {
                UIAlertViewExtend::showInfoMsg(kOfflineMessage);
                return;
            }
            startDownload();
            break;
        }
        case kDownloadItemFinished:
            if (const auto path = localFilePath()) CFileView::loadWithPath(*path);
            break;
        default:
            break;
    }
}

void CDownloadRT::startDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    // A manager, a shared owner and a local path are all required. A missing title gives an empty
    // task name, and the completion result is ignored.
    if (!manager || !self || !localFilePath()) return;
    manager->addDownloadManagerDelegate(self);
    manager->addDownloadTaskWithTaskName(m_att()->m_szTitle().value_or(""), url(), self,
                                         [](bool) {});
}

void CDownloadRT::pauseDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    if (!manager || !self) return;
    // Only this row's address is stopped, and the list of stopped items is ignored.
    manager->stopDownloadingIndexsWithURLs({url()}, self, [](const std::vector<std::string>&) {});
}

void CDownloadRT::cancelDownload() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    if (!manager || !self) return;
    // The per-address operation link is dropped first, then the manager delegate, so no further
    // callbacks reach this row.
    manager->removeDownloaingOperationDelegate({{url(), self}});
    manager->removeDownloadManagerDelegate(self);
}

void CDownloadRT::CancelRequest() {
    cancelDownload();
}

void CDownloadRT::resumeDownloadCtrlStatus() {
    const auto manager = CDownloadManager::getDownloadManager();
    const auto self = sharedSelf();
    const auto path = localFilePath();
    if (!self || !path) return;
    const std::weak_ptr<CDownloadRT> weak = self;
    // The callback checks the disk itself. It shows the row as finished on the main thread only if
    // the row still exists.
    auto showIfPresent = [weak, path = *path](const std::vector<std::string>&) {
        if (!FileManager::isFile(path)) return;
        dispatchMainThread(false, [weak] {
            if (const auto row = weak.lock()) row->showFinished();
        });
    };
    // Without a manager the disk check runs at once.
    if (!manager) {
        showIfPresent({});
        return;
    }
    manager->resumeDownloadStatusWithURLs({url()}, self, std::move(showIfPresent));
}

void CDownloadRT::showFinished() {
    m_progressView->setProcessRate(1);
    m_progressView->setState(CProgressRingStateDone);
    // A finished status makes the next tap open the file.
    m_status = kDownloadItemFinished;
}

void CDownloadRT::exchangeManager(CDownloadManager& /*manager*/,
                                  const std::shared_ptr<CDownloadOperationItem>& item) {
    // Items of other addresses are ignored.
    if (!item || item->URL() != url()) return;
    const uint32_t state = item->operationType();
    const std::weak_ptr<CDownloadRT> weak = sharedSelf();
    // The state is read on the caller's thread, and m_status and the ring change only on the main
    // queue; a row already released is skipped.
    dispatchMainQueueAsync([weak, state] {
        const auto row = weak.lock();
        if (!row) return;
        row->m_status = state;
        // m_status takes every state, even one whose ring value is -1 and leaves the ring as it
        // is.
        if (const int32_t ring = ringStateForDownloadState(state); ring >= 0)
            row->m_progressView->setState(ring);
    });
}

void CDownloadRT::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item || item->URL() != url()) return;
    const int64_t total = item->totalSize();
    const int64_t written = item->writtenSize();
    // Progress is written over total: 512 of 2048 gives 0.25. A total of 0 or less gives 0.
    const float rate = total > 0 ? static_cast<float>(double(written) / double(total)) : 0.0f;
    const std::weak_ptr<CDownloadRT> weak = sharedSelf();
    dispatchMainQueueAsync([weak, rate] {
        if (const auto row = weak.lock()) row->m_progressView->setProcessRate(rate);
    });
}
