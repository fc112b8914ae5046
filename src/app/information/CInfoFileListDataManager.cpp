#include "CInfoFileListDataManager.h"

#include "CContext.h"
#include "CDataSourceMessageManager.h"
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

std::shared_ptr<CInfoFileListDataManager> CInfoFileListDataManager::self() {
    return std::static_pointer_cast<CInfoFileListDataManager>(shared_from_this());
}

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
    // Made before the lock is taken: the store takes its own lock.
    auto messages =
        CDataOperationManager::initWithDataOperationManagerDelegate<CInformationMessageManager>(
            {}, shared_from_this());
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM(
        {}, shared_from_this());
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
    m_msgManager = std::move(messages);
    m_localDataManager = std::move(store);
}

void CInfoFileListDataManager::loadFromStore() {
    progressViewBegin();
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    GetInfoDataFromLocalAsyncComplete(
        [weak](int32_t result, CInfoFileList files, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, files = std::move(files), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                auto delegate = manager->listDelegate();
                if (result == kFileListSuccess) {
                    manager->updateDataWithData(files);
                    if (delegate) delegate->infoDataUpdate();
                } else if (error && delegate) {
                    delegate->infoDataError(error);
                }
            });
        });
}

CInfoFileList CInfoFileListDataManager::data() const {
    std::lock_guard lock(m_mutex);
    return m_bFiltering ? m_arCellDataFiltered : m_arCellData;
}

CInfoFileList CInfoFileListDataManager::allData() const {
    std::lock_guard lock(m_mutex);
    return m_arCellData;
}

bool CInfoFileListDataManager::filtering() const {
    std::lock_guard lock(m_mutex);
    return m_bFiltering;
}

void CInfoFileListDataManager::setFiltering(bool filtering) {
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_bFiltering != filtering;
    }
    if (changed)
        if (auto delegate = listDelegate()) delegate->infoDataFilterStateChange(filtering);
    std::lock_guard lock(m_mutex);
    m_bFiltering = filtering;
}

void CInfoFileListDataManager::reloadData() {
    progressViewBegin();
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    GetInfoDataFromWebAsyncComplete(
        [weak](int32_t result, CInfoFileList files, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, files = std::move(files), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                auto delegate = manager->listDelegate();
                if (result != kFileListSuccess) {
                    if (delegate) delegate->infoDataError(error);
                    return;
                }
                manager->setFiltering(false);
                {
                    std::lock_guard lock(manager->m_mutex);
                    manager->m_arCellDataFiltered.clear();
                }
                manager->updateDataWithData(files);
                if (delegate) delegate->infoDataUpdate();
                NotificationCenter::defaultCenter().postNotificationName(
                    infonotice::kFileCollectStateUpdate);
            });
        });
}

void CInfoFileListDataManager::selectStateChangeAtRow(size_t row, bool state) {
    auto list = data();
    if (row < list.size()) list[row]->setM_bSelected(state);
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

void CInfoFileListDataManager::filterWithCompareBlock(
    const std::function<bool(const CInfoFileSummaryData&)>& keep) {
    std::lock_guard lock(m_mutex);
    m_arCellDataFiltered.clear();
    for (const auto& item : m_arCellData)
        if (keep(*item)) m_arCellDataFiltered.push_back(item);
}

void CInfoFileListDataManager::filterWithString(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        if (filtering()) {
            setFiltering(false);
            if (auto delegate = listDelegate()) delegate->infoDataUpdate();
        }
        return;
    }
    filterWithCompareBlock([&](const CInfoFileSummaryData& item) {
        return item.m_fileObj()->szTitle().value_or("").find(*text) != std::string::npos;
    });
    setFiltering(true);
    if (auto delegate = listDelegate()) delegate->infoDataUpdate();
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
    setFiltering(true);
    if (auto delegate = listDelegate()) delegate->infoDataUpdate();
}

void CInfoFileListDataManager::removeData(const std::shared_ptr<CInfoFileSummaryData>& file,
                                          const std::function<void(uint32_t)>& complete) {
    uint32_t index = kNotFound;
    if (file) {
        const _GUID id = file->m_fileObj()->infofileid();
        auto removeFrom = [&](CInfoFileList& list) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i]->m_fileObj()->infofileid() == id) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    return static_cast<uint32_t>(i);
                }
            }
            return kNotFound;
        };
        std::lock_guard lock(m_mutex);
        index = removeFrom(m_arCellData);
        if (m_bFiltering) index = removeFrom(m_arCellDataFiltered);
    }
    if (complete) complete(index);
}

void CInfoFileListDataManager::insertData(const std::shared_ptr<CInfoFileSummaryData>& file) {
    if (!file) return;
    std::lock_guard lock(m_mutex);
    m_arCellData.insert(m_arCellData.begin(), file);
    m_arCellDataFiltered.insert(m_arCellDataFiltered.begin(), file);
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
    std::weak_ptr<CInfoFileListDataManager> weak = self();
    auto context = CContext::GetContext();
    if (context && context->m_bMultiUserGateway()) {
        m_msgManager->GetInfoFileListAsyncComplete(
            [weak, complete](int32_t code, std::optional<ObjectArray<CInfoFileObj>> records,
                             std::shared_ptr<NSError> error) {
                auto manager = weak.lock();
                if (!manager) return;
                if (code != kFileListSuccess) return complete(0, {}, error);
                manager->storeServerList(records.value_or(ObjectArray<CInfoFileObj>{}), complete);
            });
        return;
    }
    auto source = std::make_shared<CDataSourceMessageManager>();
    source->simpleGetDataSourceWithDSName(
        kDataSourceName, std::nullopt,
        [weak, complete, source](int32_t code,
                                 const std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                 const CGWService::ErrorPtr& error) {
            auto manager = weak.lock();
            if (!manager) return;
            if (code != kFileListSuccess) return complete(0, {}, error);
            manager->storeServerList(
                output ? getFileObjsFromDataSourceOutput(*output) : ObjectArray<CInfoFileObj>{},
                complete);
        });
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
