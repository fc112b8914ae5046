#include "CInfoNotiListDataManager.h"

#include "CContext.h"
#include "CDataSourceMessageManager.h"
#include "CDispatchHelpers.h"
#include "CInfoMsgManager.h"
#include "CMessageMessageManager.h"
#include "Calendar.h"
#include "ConsoleLog.h"
#include "DateFormat.h"
#include "NotificationCenter.h"

namespace {

constexpr int32_t kNotiListSuccess = 1;
constexpr int32_t kNotiListReadStatus = 5;
constexpr const char* kNotiListErrorDomain = "information";
constexpr int64_t kNotiListStoreWriteFailed = 30010;

// Tells the server a pushed item was read; items known only from server lists have no push
// message to reply to.
void notiListReplyRead(const std::string& messageId) {
    const _GUID id = CGUID::GUIDBytesWithGUIDString(messageId);
    if (CGUID::isEmptyGUID(id)) return;
    auto messages = std::make_shared<CMessageMessageManager>();
    CGWService::ErrorPtr error;
    messages->ReplyMessageInstance({std::make_shared<CGUID>(id)}, {kNotiListReadStatus}, &error);
}

}  // namespace

CInfoNotiListDataManager::CInfoNotiListDataManager() = default;
CInfoNotiListDataManager::~CInfoNotiListDataManager() = default;

std::shared_ptr<CInfoNotiListDataManager> CInfoNotiListDataManager::self() {
    return std::static_pointer_cast<CInfoNotiListDataManager>(shared_from_this());
}

std::shared_ptr<CInfoNotiListDataManagerDelegate> CInfoNotiListDataManager::listDelegate() const {
    std::lock_guard lock(m_mutex);
    return m_delegate.lock();
}

std::shared_ptr<CInfoNotiListDataManager> CInfoNotiListDataManager::initWithDelegate(
    std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate, bool needUpdate) {
    auto manager = std::make_shared<CInfoNotiListDataManager>();
    manager->setup(std::move(delegate));
    if (needUpdate)
        manager->reloadData();
    else
        manager->loadFromStore();
    return manager;
}

void CInfoNotiListDataManager::setup(std::weak_ptr<CInfoNotiListDataManagerDelegate> delegate) {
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

void CInfoNotiListDataManager::loadFromStore() {
    progressViewBegin();
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    GetInfoNotiDataFromLocalAsyncComplete(
        [weak](int32_t result, CInfoNotiList notices, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, notices = std::move(notices), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                auto delegate = manager->listDelegate();
                if (result == kNotiListSuccess) {
                    manager->updateDataWithData(notices);
                    if (delegate) delegate->infoNotiDataUpdate();
                } else if (delegate) {
                    delegate->infoNotiDataError(error);
                }
            });
        });
}

CInfoNotiList CInfoNotiListDataManager::data() const {
    std::lock_guard lock(m_mutex);
    return m_bFiltering ? m_arCellDataFiltered : m_arCellData;
}

CInfoNotiList CInfoNotiListDataManager::allData() const {
    std::lock_guard lock(m_mutex);
    return m_arCellData;
}

bool CInfoNotiListDataManager::filtering() const {
    std::lock_guard lock(m_mutex);
    return m_bFiltering;
}

void CInfoNotiListDataManager::setFiltering(bool filtering) {
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_bFiltering != filtering;
    }
    if (changed)
        if (auto delegate = listDelegate()) delegate->infoNotiDataFilterStateChange(filtering);
    std::lock_guard lock(m_mutex);
    m_bFiltering = filtering;
}

bool CInfoNotiListDataManager::hasMoreData() const {
    std::lock_guard lock(m_mutex);
    return m_bHasMoreData;
}

bool CInfoNotiListDataManager::getMoreData() {
    std::optional<Date> date;
    std::string id;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bHasMoreData) return false;
        if (!m_arCellData.empty()) {
            const auto& last = m_arCellData.back()->m_notiObj();
            date = last->createdate().value_or(Date{});
            id = CGUID::GUIDStringWithGUIDBytes(last->infonotiid());
        }
    }
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    m_localDataManager->getInfoNotiListTop100BeforeDate(
        date, id, [weak](bool, CInfoNotiList page, bool more) {
            auto manager = weak.lock();
            if (!manager) return;
            {
                std::lock_guard lock(manager->m_mutex);
                manager->m_bHasMoreData = more;
            }
            dispatchMainQueueAsync([weak, page = std::move(page)] {
                auto manager = weak.lock();
                if (!manager) return;
                {
                    std::lock_guard lock(manager->m_mutex);
                    manager->m_arCellData.insert(manager->m_arCellData.end(), page.begin(),
                                                 page.end());
                }
                if (auto delegate = manager->listDelegate()) delegate->infoNotiDataAdd();
            });
        });
    return true;
}

void CInfoNotiListDataManager::reloadData() {
    progressViewBegin();
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    GetInfoNotiDataFromWebAsyncComplete(
        [weak](int32_t result, CInfoNotiList notices, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, notices = std::move(notices), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                auto delegate = manager->listDelegate();
                if (result != kNotiListSuccess) {
                    if (error && delegate) delegate->infoNotiDataError(error);
                    return;
                }
                manager->setFiltering(false);
                manager->updateDataWithData(notices);
                {
                    std::lock_guard lock(manager->m_mutex);
                    manager->m_arCellDataFiltered.clear();
                }
                if (delegate) delegate->infoNotiDataUpdate();
                NotificationCenter::defaultCenter().postNotificationName(
                    infonotice::kNotiCollectStateUpdate);
            });
        });
}

void CInfoNotiListDataManager::selectStateChangeAtRow(size_t row, bool state) {
    auto list = data();
    if (row < list.size()) list[row]->setM_bSelected(state);
}

void CInfoNotiListDataManager::readStateChangeAtRow(size_t row, bool state) {
    auto list = data();
    if (row >= list.size()) return;
    auto item = list[row];
    item->setM_bReaded(state);
    const std::string messageId = item->m_szMessageId();
    m_localDataManager->updateReadState(state, item->m_notiObj()->infonotiid(), kInfoContentNoti,
                                        [messageId](bool) { notiListReplyRead(messageId); });
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kNotiReadStateUpdate, nullptr,
        Dictionary{{infonotice::kNotiIdKey,
                    Value(CGUID::GUIDStringWithGUIDBytes(item->m_notiObj()->infonotiid()))}});
}

void CInfoNotiListDataManager::confirmCollect() {
    auto list = data();
    for (const auto& item : list)
        if (item->m_bSelected() != item->m_bCollected()) item->setM_bCollected(item->m_bSelected());
    m_localDataManager->updateCollectStateForData(list, [](bool) {
        dispatchMainThread(false, [] {
            NotificationCenter::defaultCenter().postNotificationName(
                infonotice::kNotiCollectStateUpdate);
        });
    });
}

void CInfoNotiListDataManager::updateDataWithData(CInfoNotiList list) {
    std::lock_guard lock(m_mutex);
    m_arCellData = std::move(list);
}

void CInfoNotiListDataManager::filterWithCompareBlock(
    const std::function<bool(const CInfoNotiSummaryData&)>& keep) {
    std::lock_guard lock(m_mutex);
    m_arCellDataFiltered.clear();
    for (const auto& item : m_arCellData)
        if (keep(*item)) m_arCellDataFiltered.push_back(item);
}

void CInfoNotiListDataManager::filterWithString(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        if (filtering()) {
            setFiltering(false);
            if (auto delegate = listDelegate()) delegate->infoNotiDataUpdate();
        }
        return;
    }
    filterWithCompareBlock([&](const CInfoNotiSummaryData& item) {
        const auto& obj = item.m_notiObj();
        return obj->szTitle().value_or("").find(*text) != std::string::npos ||
               obj->szSummy().value_or("").find(*text) != std::string::npos;
    });
    setFiltering(true);
    if (auto delegate = listDelegate()) delegate->infoNotiDataUpdate();
}

void CInfoNotiListDataManager::filterWithCondition(const std::string& condition) {
    if (condition == "全部") return filterWithString(std::nullopt);
    if (condition == "已阅读")
        filterWithCompareBlock([](const CInfoNotiSummaryData& item) { return item.m_bReaded(); });
    else if (condition == "未阅读")
        filterWithCompareBlock([](const CInfoNotiSummaryData& item) { return !item.m_bReaded(); });
    else
        filterWithCompareBlock([&](const CInfoNotiSummaryData& item) {
            return item.m_notiObj()->szCreateor().value_or("") == condition;
        });
    setFiltering(true);
    if (auto delegate = listDelegate()) delegate->infoNotiDataUpdate();
}

void CInfoNotiListDataManager::removeData(const std::shared_ptr<CInfoNotiSummaryData>& notice,
                                          const std::function<void(uint32_t)>& complete) {
    uint32_t index = kNotFound;
    if (notice) {
        const _GUID id = notice->m_notiObj()->infonotiid();
        auto removeFrom = [&](CInfoNotiList& list) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (list[i]->m_notiObj()->infonotiid() == id) {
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

void CInfoNotiListDataManager::insertData(const std::shared_ptr<CInfoNotiSummaryData>& notice) {
    if (!notice) return;
    std::lock_guard lock(m_mutex);
    m_arCellData.insert(m_arCellData.begin(), notice);
    m_arCellDataFiltered.insert(m_arCellDataFiltered.begin(), notice);
}

void CInfoNotiListDataManager::GetInfoNotiDataFromLocalAsyncComplete(LoadComplete complete) {
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    m_localDataManager->getInfoNotiListTop100BeforeDate(
        std::nullopt, [weak, complete = std::move(complete)](bool, CInfoNotiList page, bool more) {
            if (auto manager = weak.lock()) {
                std::lock_guard lock(manager->m_mutex);
                manager->m_bHasMoreData = more;
            }
            complete(kNotiListSuccess, std::move(page), nullptr);
        });
}

void CInfoNotiListDataManager::storeServerList(const ObjectArray<CInfoNotiObj>& records,
                                               LoadComplete complete) {
    CInfoNotiList list;
    const Date now = Calendar::now();
    for (const auto& record : records) {
        if (!record) continue;
        auto item = std::make_shared<CInfoNotiSummaryData>();
        item->setM_notiObj(record);
        item->setM_reciveDate(now);
        list.push_back(item);
    }
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    m_localDataManager->writeInfoNotiList(list, [weak, list, complete](bool ok) {
        auto manager = weak.lock();
        if (!manager) return;
        if (!ok) {
            // The cache stays on screen, but the user learns the list could not be kept.
            return complete(
                0, list,
                NSError::errorWithDescription(kNotiListErrorDomain, kNotiListStoreWriteFailed,
                                              "notices could not be stored"));
        }
        manager->GetInfoNotiDataFromLocalAsyncComplete(complete);
    });
}

void CInfoNotiListDataManager::GetInfoNotiDataFromWebAsyncComplete(LoadComplete complete) {
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    auto context = CContext::GetContext();
    if (context && context->m_bMultiUserGateway()) {
        m_msgManager->GetInfoNotiListAsyncComplete(
            [weak, complete](int32_t code, std::optional<ObjectArray<CInfoNotiObj>> records,
                             std::shared_ptr<NSError> error) {
                auto manager = weak.lock();
                if (!manager) return;
                if (code != kNotiListSuccess) return complete(0, {}, error);
                manager->storeServerList(records.value_or(ObjectArray<CInfoNotiObj>{}), complete);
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
            if (code != kNotiListSuccess) return complete(0, {}, error);
            manager->storeServerList(
                output ? getNotiObjsFromDataSourceOutput(*output) : ObjectArray<CInfoNotiObj>{},
                complete);
        });
}

ObjectArray<CInfoNotiObj> CInfoNotiListDataManager::getNotiObjsFromDataSourceOutput(
    const CDataSourceMessageOutputObj& output) {
    ObjectArray<CInfoNotiObj> records;
    if (!output.arOutput()) return records;
    for (const auto& row : *output.arOutput()) {
        if (!row) continue;
        const Dictionary cells = row->ToDictionary();
        auto text = [&](const char* key) -> std::optional<std::string> {
            const Value& value = cells.get(key);
            return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
        };
        auto record = std::make_shared<CInfoNotiObj>();
        record->setInfonotiid(CGUID::GUIDBytesWithGUIDString(text("id").value_or("")));
        record->setSzTitle(text("title"));
        record->setSzSummy(text("contents"));
        record->setSzCreateor(text("usernumber"));
        record->setCreatedate(parseDate(text("createtime").value_or(""), "yyyy-MM-dd HH:mm:ss"));
        records.push_back(record);
    }
    return records;
}
