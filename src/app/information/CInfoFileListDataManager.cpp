#include "CInfoFileListDataManager.h"

#include "CDispatchHelpers.h"
#include "CDownloadOperation.h"
#include "CInfoMsgManager.h"
#include "CMessageMessageManager.h"
#include "Calendar.h"
#include "DateFormat.h"
#include "FileManager.h"
#include "NotificationCenter.h"

namespace {

constexpr int32_t kFileListSuccess = 1;
constexpr int32_t kFileListReadStatus = 5;

void fileListReplyRead(const std::string& messageId) {
    const _GUID id = CGUID::GUIDBytesWithGUIDString(messageId);
    if (CGUID::isEmptyGUID(id)) return;
    auto messages = std::make_shared<CMessageMessageManager>();
    CGWService::ErrorPtr error;
    messages->ReplyMessageInstance({std::make_shared<CGUID>(id)}, {kFileListReadStatus}, &error);
}

std::string fileListUrl(const CInfoFileSummaryData& item) {
    return item.m_fileObj()->szUrl().value_or("");
}

// The download of an information file with that URL, when one is listed.
std::shared_ptr<CDownloadOperation> fileListDownloadOf(CDownloadManager& manager,
                                                       const std::string& url) {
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

CInfoFileListDataManager::CInfoFileListDataManager() = default;
CInfoFileListDataManager::~CInfoFileListDataManager() = default;

std::shared_ptr<CInfoFileListDataManagerDelegate> CInfoFileListDataManager::listDelegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

std::shared_ptr<CInfoFileListDataManager> CInfoFileListDataManager::initWithDelegate(
    std::weak_ptr<CInfoFileListDataManagerDelegate> delegate, bool needUpdate) {
    auto manager = std::make_shared<CInfoFileListDataManager>();
    manager->setup(std::move(delegate));
    if (needUpdate)
        manager->reloadData();
    else
        manager->loadFromStore();
    return manager;
}

void CInfoFileListDataManager::setup(std::weak_ptr<CInfoFileListDataManagerDelegate> delegate) {
    setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()));
    attachManagers();
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void CInfoFileListDataManager::notifyFilterStateChange(bool filtering) {
    if (auto delegate = listDelegate()) delegate->infoDataFilterStateChange(filtering);
}

void CInfoFileListDataManager::notifyDataUpdate() {
    if (auto delegate = listDelegate()) delegate->infoDataUpdate();
}

_GUID CInfoFileListDataManager::itemId(const CInfoFileSummaryData& item) const {
    return item.m_fileObj()->infofileid();
}

void CInfoFileListDataManager::loadFromStore() {
    loadOnMainThread(
        [this](LoadComplete complete) { GetInfoDataFromLocalAsyncComplete(std::move(complete)); },
        [](CInfoFileListDataManager& manager, int32_t result, const CInfoFileList& files,
           const std::shared_ptr<NSError>& error) {
            auto delegate = manager.listDelegate();
            if (result == kFileListSuccess) {
                manager.updateDataWithData(files);
                if (delegate) delegate->infoDataUpdate();
            } else if (error && delegate) {
                delegate->infoDataError(error);
            }
        });
}

void CInfoFileListDataManager::reloadData() {
    loadOnMainThread(
        [this](LoadComplete complete) { GetInfoDataFromWebAsyncComplete(std::move(complete)); },
        [](CInfoFileListDataManager& manager, int32_t result, const CInfoFileList& files,
           const std::shared_ptr<NSError>& error) {
            auto delegate = manager.listDelegate();
            if (result != kFileListSuccess) {
                if (delegate) delegate->infoDataError(error);
                return;
            }
            manager.setFiltering(false);
            {
                std::lock_guard lock(manager.m_mutex);
                manager.m_arCellDataFiltered.clear();
            }
            manager.updateDataWithData(files);
            if (delegate) delegate->infoDataUpdate();
            NotificationCenter::defaultCenter().postNotificationName(
                infonotice::kFileCollectStateUpdate);
        });
}

void CInfoFileListDataManager::readStateChangeAtRow(size_t row, bool state) {
    auto list = data();
    if (row >= list.size()) return;
    auto item = list[row];
    item->setM_bReaded(state);
    const std::string messageId = item->m_szMessageId();
    m_localDataManager->updateReadState(state, item->m_fileObj()->infofileid(), kInfoContentFile,
                                        [messageId](bool) { fileListReplyRead(messageId); });
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kFileReadStateUpdate, nullptr,
        Dictionary{{infonotice::kFileIdKey,
                    Value(CGUID::GUIDStringWithGUIDBytes(item->m_fileObj()->infofileid()))}});
}

void CInfoFileListDataManager::confirmCollect() {
    auto list = data();
    for (const auto& item : list)
        if (item->m_bSelected() != item->m_bCollected()) item->setM_bCollected(item->m_bSelected());
    m_localDataManager->updateCollectStateForData(list, [](bool ok) {
        if (!ok) return;
        dispatchMainThread(false, [] {
            NotificationCenter::defaultCenter().postNotificationName(
                infonotice::kFileCollectStateUpdate);
        });
    });
}

void CInfoFileListDataManager::updateDataWithData(CInfoFileList list) {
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
    item->setM_downloadState(FileManager::fileExists(item->m_szPath())
                                 ? CInfoFileSummaryData::kStateFinished
                                 : CInfoFileSummaryData::kStateStopped);
    auto downloads = CDownloadManager::getDownloadManager();
    if (!downloads) return;
    auto operation = fileListDownloadOf(*downloads, fileListUrl(*item));
    if (!operation) return;
    downloads->addDownloadManagerDelegate(
        std::static_pointer_cast<CInfoFileListDataManager>(shared_from_this()));
    operation->addOperationDelegate(item);
    item->setM_bDownloading(true);
    item->setM_downloadState(static_cast<uint32_t>(operation->mi()->nReadstatus()));
    const int64_t total = operation->totalSize();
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
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    const std::string url = item->URL();
    const uint32_t state = item->operationType();
    dispatchMainQueueAsync([weak, url, state] {
        auto manager = weak.lock();
        if (!manager) return;
        for (const auto& file : manager->allData())
            if (fileListUrl(*file) == url) file->updateDownloadState(state);
    });
}

void CInfoFileListDataManager::filterWithString(const std::optional<std::string>& text) {
    filterWithText(text, [](const CInfoFileSummaryData& item, const std::string& needle) {
        return item.m_fileObj()->szTitle().value_or("").find(needle) != std::string::npos;
    });
}

void CInfoFileListDataManager::filterWithCondition(const std::string& condition) {
    if (condition == "全部") return filterWithString(std::nullopt);
    constexpr uint32_t kFinished = CInfoFileSummaryData::kStateFinished;
    if (condition == "已阅读")
        filterWithCompareBlock([](const CInfoFileSummaryData& item) { return item.m_bReaded(); });
    else if (condition == "未阅读")
        filterWithCompareBlock([](const CInfoFileSummaryData& item) { return !item.m_bReaded(); });
    else if (condition == "已下载")
        filterWithCompareBlock(
            [](const CInfoFileSummaryData& item) { return item.m_downloadState() == kFinished; });
    else if (condition == "未下载")
        filterWithCompareBlock(
            [](const CInfoFileSummaryData& item) { return item.m_downloadState() != kFinished; });
    else
        filterWithCompareBlock([](const CInfoFileSummaryData&) { return false; });
    showFiltered();
}

void CInfoFileListDataManager::GetInfoDataFromLocalAsyncComplete(LoadComplete complete) {
    m_localDataManager->getInfoFileListAsyncComplete(
        [complete = std::move(complete)](bool ok, CInfoFileList files) {
            if (!ok) return complete(0, {}, nullptr);
            complete(kFileListSuccess, std::move(files), nullptr);
        });
}

void CInfoFileListDataManager::storeServerList(const ObjectArray<CInfoFileObj>& records,
                                               LoadComplete complete) {
    CInfoFileList list;
    const Date now = Calendar::now();
    for (const auto& record : records) {
        if (!record) continue;
        auto item = std::make_shared<CInfoFileSummaryData>();
        item->setM_fileObj(record);
        item->setM_reciveDate(now);
        list.push_back(item);
    }
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    m_localDataManager->writeInfoFileList(list, [weak, complete](bool) {
        // Whatever the write did, the screen shows the cache as the store left it.
        if (auto manager = weak.lock()) manager->GetInfoDataFromLocalAsyncComplete(complete);
    });
}

void CInfoFileListDataManager::GetInfoDataFromWebAsyncComplete(LoadComplete complete) {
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
    ObjectArray<CInfoFileObj> records;
    if (!output.arOutput()) return records;
    for (const auto& row : *output.arOutput()) {
        if (!row) continue;
        const Dictionary cells = row->ToDictionary();
        auto text = [&](const char* key) -> std::optional<std::string> {
            const Value& value = cells.get(key);
            return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
        };
        auto record = std::make_shared<CInfoFileObj>();
        record->setInfofileid(CGUID::GUIDBytesWithGUIDString(text("id").value_or("")));
        record->setSzTitle(text("title"));
        record->setSzUrl(text("netpath"));
        record->setSzCreateor(text("usernumber"));
        record->setCreatedate(parseDate(text("createtime").value_or(""), "yyyy-MM-dd HH:mm:ss"));
        records.push_back(record);
    }
    return records;
}
