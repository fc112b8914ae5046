#include "CRichTextViewDSDLView.h"

#include <cstdio>

#include "CDownloadManager.h"
#include "CEntDSDataExpand.h"
#include "Dispatch.h"
#include "UIActivityIndicatorView.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIProgressView.h"

CRichTextViewDSDLView::CRichTextViewDSDLView(CGRect frame, std::string tag)
    : UIView(frame), m_szTag(std::move(tag)) {
    setBackgroundColor(UIColor::clearColor());
    m_actView = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    m_actView->startAnimating();
    addSubview(m_actView);

    m_pvView = std::make_shared<UIProgressView>(UIProgressViewStyle::Default);
    const CGFloat actWidth = m_actView->frame().size.width;
    const CGFloat barHeight = m_pvView->frame().size.height;
    m_pvView->setFrame(CGRectMake(actWidth + 10, (frame.size.height - barHeight) / 2,
                                  frame.size.width - actWidth - 10, barHeight));
    addSubview(m_pvView);

    // The text sits over the bar, centred on it.
    m_labelView = std::make_shared<UILabel>();
    const CGRect bar = m_pvView->frame();
    m_labelView->setFrame(
        CGRectMake(bar.origin.x + (bar.size.width - 200) / 2, 0, 200, frame.size.height));
    m_labelView->setBackgroundColor(UIColor::clearColor());
    m_labelView->setTextAlignment(NSTextAlignment::Center);
    m_labelView->setFont(UIFont::systemFontOfSize(11));
    m_labelView->setText(kDownloadingText);
    addSubview(m_labelView);
}

std::shared_ptr<CRichTextViewDSDLView> CRichTextViewDSDLView::initWithFrame(
    CGRect frame, const std::string& tag, std::optional<uint64_t> mergedAfter) {
    auto view = std::make_shared<CRichTextViewDSDLView>(frame, tag);
    view->register_(mergedAfter);
    return view;
}

CRichTextViewDSDLView::~CRichTextViewDSDLView() = default;

void CRichTextViewDSDLView::register_(std::optional<uint64_t> mergedAfter) {
    auto self = std::static_pointer_cast<CRichTextViewDSDLView>(shared_from_this());
    if (auto manager = CDownloadManager::getDownloadManager()) {
        manager->addDownloadManagerDelegate(self);
        // Reports the download's present state, then its progress from now on.
        manager->resumeDownloadStatusWithURLs({m_szTag}, self,
                                              [](const std::vector<std::string>&) {});
    }
    // Asked only now that the row hears merge reports: a merge that ended before is found
    // here, a later one is heard.
    if (mergedAfter) {
        if (const auto result = CEntDSDataExpand::packageMergedAfter(m_szTag, *mergedAfter))
            finish(*result == 1);
    }
}

std::pair<float, std::string> CRichTextViewDSDLView::progressFor(int64_t total, int64_t written) {
    if (total <= 0) return {0.0f, kDownloadingText};
    const double percent = static_cast<double>(written) / static_cast<double>(total) * 100.0;
    if (percent >= 100.0) return {1.0f, "100%"};
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f%%", percent);
    return {static_cast<float>(percent / 100.0), text};
}

void CRichTextViewDSDLView::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item || m_detached || item->URL() != m_szTag) return;
    const auto [value, text] = progressFor(item->totalSize(), item->writtenSize());
    std::weak_ptr<Object> weak = weak_from_this();
    DispatchQueue::main()->async([weak, value = value, text = text] {
        auto view = std::static_pointer_cast<CRichTextViewDSDLView>(weak.lock());
        if (!view || view->m_detached) return;
        view->m_pvView->setProgress(value);
        view->m_labelView->setText(text);
    });
}

void CRichTextViewDSDLView::exchangeManager(CDownloadManager&,
                                            const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item || m_detached || item->URL() != m_szTag) return;
    // A row made while its download was still being added found nothing to follow; it
    // follows the download once the manager lists it (following twice is one follower).
    // Once only: following again makes the manager report the waiting state to everyone
    // anew, and a row that followed again at every such report would keep the manager, the
    // main queue and every download screen busy for as long as the download waits.
    if (item->operationType() == kDownloadItemWaiting && !m_refollowed.exchange(true)) {
        if (auto manager = CDownloadManager::getDownloadManager()) {
            auto self = std::static_pointer_cast<CRichTextViewDSDLView>(shared_from_this());
            manager->resumeDownloadStatusWithURLs({m_szTag}, self,
                                                  [](const std::vector<std::string>&) {});
        }
    }
    // A package that will not come ends its row, so the form is not left waiting for it.
    if (item->operationType() == kDownloadItemFailed ||
        item->operationType() == kDownloadItemStopped) {
        finish(false);
    }
}

void CRichTextViewDSDLView::DownloadFinishWillExpandDataPackage(const CMessageInstanceObj& mi) {
    if (m_detached || mi.szContent().value_or("") != m_szTag) return;
    std::weak_ptr<Object> weak = weak_from_this();
    DispatchQueue::main()->async([weak] {
        auto view = std::static_pointer_cast<CRichTextViewDSDLView>(weak.lock());
        if (!view || view->m_detached || view->m_finished || view->m_expanding) return;
        view->m_expanding = true;
        if (auto delegate = view->m_delegateValue.lock()) delegate->WillExpandDataPackage(view);
    });
}

void CRichTextViewDSDLView::DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj& mi,
                                                                     int32_t result) {
    if (m_detached || mi.szContent().value_or("") != m_szTag) return;
    finish(result == 1);
}

void CRichTextViewDSDLView::finish(bool result) {
    std::weak_ptr<Object> weak = weak_from_this();
    DispatchQueue::main()->async([weak, result] {
        auto view = std::static_pointer_cast<CRichTextViewDSDLView>(weak.lock());
        if (!view || view->m_detached || view->m_finished.exchange(true)) return;
        if (auto delegate = view->m_delegateValue.lock()) {
            delegate->DidExpandDataPackage(view, result);
        }
        DispatchQueue::global()->async([view] { view->RemoveDownloadingDelegate(); });
    });
}

void CRichTextViewDSDLView::RemoveDownloadingDelegate() {
    m_detached = true;
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    auto self = std::static_pointer_cast<CRichTextViewDSDLView>(shared_from_this());
    manager->removeDownloaingOperationDelegate(
        {{m_szTag, std::static_pointer_cast<CDownloadOperationDelegate>(self)}});
    manager->removeDownloadManagerDelegate(self);
}
