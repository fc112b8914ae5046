#include "CInfoNotiListDataManager.h"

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
    attachManagers();
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void CInfoNotiListDataManager::notifyFilterStateChange(bool filtering) {
    if (auto delegate = listDelegate()) delegate->infoNotiDataFilterStateChange(filtering);
}

void CInfoNotiListDataManager::notifyDataUpdate() {
    if (auto delegate = listDelegate()) delegate->infoNotiDataUpdate();
}

_GUID CInfoNotiListDataManager::itemId(const CInfoNotiSummaryData& item) const {
    return item.m_notiObj()->infonotiid();
}

void CInfoNotiListDataManager::loadFromStore() {
    loadOnMainThread(
        [this](LoadComplete complete) {
            GetInfoNotiDataFromLocalAsyncComplete(std::move(complete));
        },
        [](CInfoNotiListDataManager& manager, int32_t result, const CInfoNotiList& notices,
           const std::shared_ptr<NSError>& error) {
            auto delegate = manager.listDelegate();
            if (result == kNotiListSuccess) {
                manager.updateDataWithData(notices);
                if (delegate) delegate->infoNotiDataUpdate();
            } else if (delegate) {
                delegate->infoNotiDataError(error);
            }
        });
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
    loadOnMainThread(
        [this](LoadComplete complete) { GetInfoNotiDataFromWebAsyncComplete(std::move(complete)); },
        [](CInfoNotiListDataManager& manager, int32_t result, const CInfoNotiList& notices,
           const std::shared_ptr<NSError>& error) {
            auto delegate = manager.listDelegate();
            if (result != kNotiListSuccess) {
                if (error && delegate) delegate->infoNotiDataError(error);
                return;
            }
            manager.setFiltering(false);
            manager.updateDataWithData(notices);
            {
                std::lock_guard lock(manager.m_mutex);
                manager.m_arCellDataFiltered.clear();
            }
            if (delegate) delegate->infoNotiDataUpdate();
            NotificationCenter::defaultCenter().postNotificationName(
                infonotice::kNotiCollectStateUpdate);
        });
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

void CInfoNotiListDataManager::filterWithString(const std::optional<std::string>& text) {
    filterWithText(text, [](const CInfoNotiSummaryData& item, const std::string& needle) {
        const auto& obj = item.m_notiObj();
        return obj->szTitle().value_or("").find(needle) != std::string::npos ||
               obj->szSummy().value_or("").find(needle) != std::string::npos;
    });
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
    showFiltered();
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
    fetchServerList<CInfoNotiObj>(
        [this](CInformationMessageManager::NotiListComplete answer) {
            m_msgManager->GetInfoNotiListAsyncComplete(std::move(answer));
        },
        kDataSourceName, getNotiObjsFromDataSourceOutput,
        [](CInfoNotiListDataManager& manager, const ObjectArray<CInfoNotiObj>& records,
           LoadComplete done) { manager.storeServerList(records, std::move(done)); },
        std::move(complete));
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
