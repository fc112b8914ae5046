/*
 * Builds the shared-file list model on the generic list base: local reads and server reloads,
 * title and download-state filters, favourite commits, and binding each item to a running
 * download. Items and downloads are matched only by URL, and only downloads whose target type is
 * the information-file source type count. A server reload writes the records to the local store
 * and then reads the cache back, so the screen always shows what the store holds. Download reports
 * arrive on the download manager's threads and are moved to the main queue before any item
 * changes.
 */
#include "CInfoFileListDataManager.h"

#include "CDispatchHelpers.h"
#include "CDownloadOperation.h"
#include "CInfoMsgManager.h"
#include "FileManager.h"
#include "NotificationCenter.h"

namespace {

// An item with no URL yields "", which also matches a download whose content is missing.
std::string fileListUrl(const CInfoFileSummaryData& item) {
    return item.m_fileObj()->szUrl().value_or("");
}

// The download of an information file with that URL, when one is listed.
std::shared_ptr<CDownloadOperation> fileListDownloadOf(CDownloadManager& manager,
                                                       const std::string& url) {
    // Enumeration stops at the first match; a null operation or one without a message item is
    // skipped.
    std::shared_ptr<CDownloadOperation> found;
    manager.enumDownloadingIndex(
        [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool& stop) {
            const auto& mi = operation ? operation->mi() : nullptr;
            if (mi && mi->nTargettype() == CInfoFileSummaryData::kDownloadSourceType &&
                mi->szContent().value_or("") == url) {
                found = operation;
                stop = true;
            }
        });
    return found;
}

}  // namespace

CInfoFileListDataManager::CInfoFileListDataManager()
    : CInfoListDataManagerBase({kInfoContentFile, infonotice::kFileCollectStateUpdate,
                                infonotice::kFileReadStateUpdate, infonotice::kFileIdKey}) {}

CInfoFileListDataManager::~CInfoFileListDataManager() = default;

void CInfoFileListDataManager::notifyFilterStateChange(bool filtering) {
    if (auto delegate = listDelegate()) delegate->infoDataFilterStateChange(filtering);
}

void CInfoFileListDataManager::notifyDataUpdate() {
    if (auto delegate = listDelegate()) delegate->infoDataUpdate();
}

_GUID CInfoFileListDataManager::itemId(const CInfoFileSummaryData& item) const {
    return item.m_fileObj()->infofileid();
}

void CInfoFileListDataManager::notifyLoadFailure(const std::shared_ptr<NSError>& error) {
    if (auto delegate = listDelegate()) delegate->infoDataError(error);
}

void CInfoFileListDataManager::loadLocalList(LoadComplete complete) {
    GetInfoDataFromLocalAsyncComplete(std::move(complete));
}

void CInfoFileListDataManager::loadServerList(LoadComplete complete) {
    GetInfoDataFromWebAsyncComplete(std::move(complete));
}

// Only the items in data() are written, so favourites are committed only for the rows the current
// filter shows.
void CInfoFileListDataManager::confirmCollect() {
    auto list = data();
    for (const auto& item : list)
        if (item->m_bSelected() != item->m_bCollected()) item->setM_bCollected(item->m_bSelected());
    // The notification is posted on the main thread, and only when the store reports success. On
    // failure the in-memory flags keep their new values.
    m_localDataManager->updateCollectStateForData(list, [](bool ok) {
        if (!ok) return;
        dispatchMainThread(false, [] {
            NotificationCenter::defaultCenter().postNotificationName(
                infonotice::kFileCollectStateUpdate);
        });
    });
}

void CInfoFileListDataManager::updateDataWithData(CInfoFileList list) {
    // Detaching must come first, while allData() still returns the old items. initDownloadState
    // then runs on the new ones.
    removeAllDownload();
    {
        std::lock_guard lock(m_mutex);
        m_arCellData = std::move(list);
    }
    initDownloadState();
}

void CInfoFileListDataManager::updateDownloadStateFor(
    const std::shared_ptr<CInfoFileSummaryData>& item) {
    if (!item) return;
    // The state first comes from the disk, and a live download below overrides it. For example, a
    // file on disk with no listed download ends at kStateFinished.
    item->setM_downloadState(FileManager::fileExists(item->m_szPath())
                                 ? CInfoFileSummaryData::kStateFinished
                                 : CInfoFileSummaryData::kStateStopped);
    auto downloads = CDownloadManager::getDownloadManager();
    if (!downloads) return;
    auto operation = fileListDownloadOf(*downloads, fileListUrl(*item));
    if (!operation) return;
    // The manager registers for exchangeManager reports only when a live download exists for this
    // item.
    downloads->addDownloadManagerDelegate(
        std::static_pointer_cast<CInfoFileListDataManager>(shared_from_this()));
    operation->addOperationDelegate(item);
    item->setM_bDownloading(true);
    // The download's nReadstatus is taken as the row's download state.
    item->setM_downloadState(static_cast<uint32_t>(operation->mi()->nReadstatus()));
    const int64_t total = operation->totalSize();
    // Progress is the written share: 512 of 2048 bytes gives 0.25. A total below 1 gives 0 and
    // avoids a division by zero.
    item->setM_downloadProgress(
        total >= 1 ? static_cast<float>(static_cast<double>(operation->currentSize()) / total)
                   : 0.0f);
}

void CInfoFileListDataManager::initDownloadState() {
    for (const auto& item : allData()) updateDownloadStateFor(item);
}

void CInfoFileListDataManager::removeAllDownload() {
    auto downloads = CDownloadManager::getDownloadManager();
    if (!downloads) return;
    const auto list = allData();
    // Only downloads of the information-file type are looked at. Each one drops the delegate of
    // the first item with its URL.
    downloads->enumDownloadingIndex(
        [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool&) {
            const auto& mi = operation ? operation->mi() : nullptr;
            if (!mi || mi->nTargettype() != CInfoFileSummaryData::kDownloadSourceType) return;
            for (const auto& item : list) {
                if (fileListUrl(*item) == mi->szContent().value_or("")) {
                    operation->removeOperationDelegate(item);
                    break;
                }
            }
        });
}

void CInfoFileListDataManager::exchangeManager(
    CDownloadManager&, const std::shared_ptr<CDownloadOperationItem>& item) {
    if (!item) return;
    // The report comes from a download thread. The URL and state are copied, and a weak pointer
    // lets a manager destroyed before the main queue runs drop the report.
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    const std::string url = item->URL();
    const uint32_t state = item->operationType();
    dispatchMainQueueAsync([weak, url, state] {
        auto manager = weak.lock();
        if (!manager) return;
        // Every item with that URL gets the state, filtered out or not, and updateDownloadState
        // tells its delegate.
        for (const auto& file : manager->allData())
            if (fileListUrl(*file) == url) file->updateDownloadState(state);
    });
}

void CInfoFileListDataManager::filterWithString(const std::optional<std::string>& text) {
    // A plain byte substring search that is case-sensitive. A missing title is searched as "", and
    // an empty needle matches every title.
    filterWithText(text, [](const CInfoFileSummaryData& item, const std::string& needle) {
        return item.m_fileObj()->szTitle().value_or("").find(needle) != std::string::npos;
    });
}

void CInfoFileListDataManager::filterWithCondition(const std::string& condition) {
    constexpr uint32_t kFinished = CInfoFileSummaryData::kStateFinished;
    // Only the two literal conditions select items; any other condition rejects every item.
    filterWithNamedCondition(condition, [&condition](const CInfoFileSummaryData& item) {
        if (condition == "已下载") return item.m_downloadState() == kFinished;
        if (condition == "未下载") return item.m_downloadState() != kFinished;
        return false;
    });
}

void CInfoFileListDataManager::GetInfoDataFromLocalAsyncComplete(LoadComplete complete) {
    m_localDataManager->getInfoFileListAsyncComplete(
        [complete = std::move(complete)](bool ok, CInfoFileList files) {
            // A failed read gives result 0, an empty list and the load-failed error.
            if (!ok)
                return complete(0, {},
                                NSError::errorWithDescription(kLoadFailed, kLoadFailedCode,
                                                              "the cached file list was not read"));
            complete(kLoadSuccess, std::move(files), nullptr);
        });
}

void CInfoFileListDataManager::storeServerList(const ObjectArray<CInfoFileObj>& records,
                                               LoadComplete complete) {
    // Each record is put into a summary item through setM_fileObj, which also works out its local
    // path.
    const CInfoFileList list = receivedItems(records, &CInfoFileSummaryData::setM_fileObj);
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    // Holding the manager weakly means a page closed during the write gets no callback.
    m_localDataManager->writeInfoFileList(list, [weak, complete](bool ok) {
        // Whatever the write did, the screen shows the cache as the store left it; when the
        // server's list could not be kept, the user is told the cache is not up to date.
        auto manager = weak.lock();
        if (!manager) return;
        if (ok) return manager->GetInfoDataFromLocalAsyncComplete(complete);
        // The files and result of the cache read are kept, but its error is always replaced by the
        // store-failed error. The user then learns the list may be stale, even when the read
        // itself went through.
        manager->GetInfoDataFromLocalAsyncComplete(
            [complete](int32_t result, CInfoFileList files, std::shared_ptr<NSError>) {
                complete(result, std::move(files),
                         NSError::errorWithDescription(kStoreFailed, kStoreFailedCode,
                                                       "the server's file list was not stored"));
            });
    });
}

void CInfoFileListDataManager::GetInfoDataFromWebAsyncComplete(LoadComplete complete) {
    // fetchServerList gets four things: how to ask the message manager, the data-source name, the
    // row parser and the step that stores the answer.
    fetchServerList<CInfoFileObj>(
        [this](CInformationMessageManager::FileListComplete answer) {
            m_msgManager->GetInfoFileListAsyncComplete(std::move(answer));
        },
        kDataSourceName, getFileObjsFromDataSourceOutput,
        [](CInfoFileListDataManager& manager, const ObjectArray<CInfoFileObj>& records,
           LoadComplete done) { manager.storeServerList(records, std::move(done)); },
        std::move(complete));
}

ObjectArray<CInfoFileObj> CInfoFileListDataManager::getFileObjsFromDataSourceOutput(
    const CDataSourceMessageOutputObj& output) {
    return recordsFromDataSource<CInfoFileObj>(
        output, [](CInfoFileObj& record, const RowText& text) {
            // A row without "id" is parsed from "". "netpath" is stored as the URL, absent or not.
            record.setInfofileid(CGUID::GUIDBytesWithGUIDString(text("id").value_or("")));
            record.setSzUrl(text("netpath"));
        });
}
