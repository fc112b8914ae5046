/*
 * Holds one file row's data: the file record, a local path worked out from its URL, and the
 * download flag, state, progress and delegate, all read and written under one mutex. The item
 * serves as the delegate of its own download operation. Progress reports arrive on download
 * threads and reach the delegate through the main queue, while state updates call the delegate
 * directly. The start, pause, resume, redownload and stop calls pass the item's URL and the item
 * itself to the shared download manager, and each does nothing when no manager exists.
 */
#include "CInfoFileSummaryData.h"

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"

void CInfoFileSummaryData::setM_fileObj(std::shared_ptr<CInfoFileObj> value) {
    {
        std::lock_guard lock(m_mutex);
        // A null record is replaced by an empty one, so later calls through _fileObj always have
        // an object.
        _fileObj = value ? std::move(value) : std::make_shared<CInfoFileObj>();
    }
    // Called after the lock is released, because updateFilePath and url() take the same mutex.
    updateFilePath();
}

std::string CInfoFileSummaryData::localPathForUrl(const std::string& url) {
    auto context = CContext::GetContext();
    // Without a context there is no user folder, and the path is "".
    if (!context) return {};
    // The name the download manager gives the finished file of that URL; a URL that names no
    // file that can be kept there has no local path.
    return CFileHelper::localFilePath(context->m_szUserpath() + "/ent/" +
                                          std::to_string(context->m_nEnterprisenumber()) +
                                          "/download",
                                      url, CServerNameKind::kURL)
        .value_or("");
}

void CInfoFileSummaryData::updateFilePath() {
    // The path is worked out before the lock is taken, because url() locks on its own.
    std::string path = localPathForUrl(url());
    std::lock_guard lock(m_mutex);
    _szPath = std::move(path);
}

std::string CInfoFileSummaryData::url() const {
    std::lock_guard lock(m_mutex);
    return _fileObj->szUrl().value_or("");
}

std::string CInfoFileSummaryData::m_szPath() const {
    std::lock_guard lock(m_mutex);
    return _szPath;
}
float CInfoFileSummaryData::m_downloadProgress() const {
    std::lock_guard lock(m_mutex);
    return _downloadProgress;
}
void CInfoFileSummaryData::setM_downloadProgress(float value) {
    std::lock_guard lock(m_mutex);
    _downloadProgress = value;
}
bool CInfoFileSummaryData::m_bDownloading() const {
    std::lock_guard lock(m_mutex);
    return _bDownloading;
}
void CInfoFileSummaryData::setM_bDownloading(bool value) {
    std::lock_guard lock(m_mutex);
    _bDownloading = value;
}
uint32_t CInfoFileSummaryData::m_downloadState() const {
    std::lock_guard lock(m_mutex);
    return _downloadState;
}
void CInfoFileSummaryData::setM_downloadState(uint32_t value) {
    std::lock_guard lock(m_mutex);
    _downloadState = value;
}
std::shared_ptr<CInfoFileSummaryDataDelegate> CInfoFileSummaryData::m_delegate() const {
    std::lock_guard lock(m_mutex);
    return _delegate.lock();
}
void CInfoFileSummaryData::setM_delegate(std::weak_ptr<CInfoFileSummaryDataDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    _delegate = std::move(delegate);
}

void CInfoFileSummaryData::refreshDownloadOperationItemPercent(
    const std::shared_ptr<CDownloadOperationItem>& item) {
    // Reports for other URLs are ignored.
    if (!item || item->URL() != url()) return;
    // For example, 300 of 1200 bytes written gives 0.25; a zero total gives 0.
    const float progress =
        item->totalSize() > 0
            ? static_cast<float>(static_cast<double>(item->writtenSize()) / item->totalSize())
            : 0.0f;
    setM_downloadProgress(progress);
    std::weak_ptr<CInfoFileSummaryData> weak = self();
    // An item released before the main queue runs drops the report.
    dispatchMainQueueAsync([weak, progress] {
        auto item = weak.lock();
        if (!item) return;
        if (auto delegate = item->m_delegate()) delegate->infoDocumentCellData(item, progress);
    });
}

void CInfoFileSummaryData::updateDownloadState(uint32_t state) {
    setM_downloadState(state);
    // The delegate is called on the caller's thread; exchangeManager calls this from the main
    // queue.
    if (auto delegate = m_delegate())
        delegate->infoDocumentCellDataDownloadStateUpdate(self(), state);
}

std::shared_ptr<CInfoFileSummaryData> CInfoFileSummaryData::self() {
    // This works only when the item is owned by a shared_ptr, because shared_from_this needs one.
    return std::static_pointer_cast<CInfoFileSummaryData>(shared_from_this());
}

void CInfoFileSummaryData::startDownloadWith(
    const std::shared_ptr<CDownloadManagerDeletage>& observer) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return;
    // The observer is registered before the task is added, so it is listening when the first state
    // report comes.
    if (observer) manager->addDownloadManagerDelegate(observer);
    std::string title;
    {
        std::lock_guard lock(m_mutex);
        title = _fileObj->szTitle().value_or("");
    }
    // The title is read under the lock and the completion result is ignored.
    manager->addDownloadTaskWithSourceType(kDownloadSourceType, title, url(), self(), [](bool) {});
}

void CInfoFileSummaryData::pauseDownload() {
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->stopDownloadingIndexsWithURLs({url()}, self(),
                                               [](const std::vector<std::string>&) {});
}

void CInfoFileSummaryData::resumeDownload() {
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->resumeDownloadStatusWithURLs({url()}, self(),
                                              [](const std::vector<std::string>&) {});
}

void CInfoFileSummaryData::downloadAgain() {
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->redownloadWithURLs({url()}, self(), [](const std::vector<std::string>&) {});
}

void CInfoFileSummaryData::stopDownload() {
    // Only this item's delegate link for its URL is removed.
    if (auto manager = CDownloadManager::getDownloadManager())
        manager->removeDownloaingOperationDelegate({{url(), self()}});
}
