/*
 * Keeps the notice list for the list screens. A load reads the local cache; a server load parses
 * records, writes them to the local store and then rereads the cache, so the shown list is what
 * was stored. Paging reads older notices from the local store after the last one shown and appends
 * them on the main queue. m_mutex guards m_arCellData and m_bHasMoreData, which worker callbacks
 * and the main thread both touch; callbacks hold weak pointers and do nothing once the manager is
 * gone.
 */
#include "CInfoNotiListDataManager.h"

#include "CDispatchHelpers.h"
#include "CInfoMsgManager.h"
#include "ConsoleLog.h"
#include "NotificationCenter.h"

// The base is given the content kind, the collect and read notification names and the notice id
// key.
CInfoNotiListDataManager::CInfoNotiListDataManager()
    : CInfoListDataManagerBase({kInfoContentNoti, infonotice::kNotiCollectStateUpdate,
                                infonotice::kNotiReadStateUpdate, infonotice::kNotiIdKey}) {}

CInfoNotiListDataManager::~CInfoNotiListDataManager() = default;

void CInfoNotiListDataManager::notifyFilterStateChange(bool filtering) {
    if (auto delegate = listDelegate()) delegate->infoNotiDataFilterStateChange(filtering);
}

void CInfoNotiListDataManager::notifyDataUpdate() {
    if (auto delegate = listDelegate()) delegate->infoNotiDataUpdate();
}

_GUID CInfoNotiListDataManager::itemId(const CInfoNotiSummaryData& item) const {
    return item.m_notiObj()->infonotiid();
}

void CInfoNotiListDataManager::notifyLoadFailure(const std::shared_ptr<NSError>& error) {
    // A null error is not passed on.
    if (!error) return;
    if (auto delegate = listDelegate()) delegate->infoNotiDataError(error);
}

void CInfoNotiListDataManager::loadLocalList(LoadComplete complete) {
    GetInfoNotiDataFromLocalAsyncComplete(std::move(complete));
}

void CInfoNotiListDataManager::loadServerList(LoadComplete complete) {
    GetInfoNotiDataFromWebAsyncComplete(std::move(complete));
}

bool CInfoNotiListDataManager::hasMoreData() const {
    std::lock_guard lock(m_mutex);
    return m_bHasMoreData;
}

bool CInfoNotiListDataManager::getMoreData() {
    // The cursor is the last notice's date and id; an empty list leaves the date absent and the id
    // empty, so the read starts from the newest.
    std::optional<Date> date;
    std::string id;
    {
        std::lock_guard lock(m_mutex);
        // No request when no more pages are known; the caller then leaves its footer state alone.
        if (!m_bHasMoreData) return false;
        if (!m_arCellData.empty()) {
            const auto& last = m_arCellData.back()->m_notiObj();
            date = last->createdate().value_or(Date{});
            id = CGUID::GUIDStringWithGUIDBytes(last->infonotiid());
        }
    }
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    m_localDataManager->getInfoNotiListTop100BeforeDate(
        date, id, [weak](bool ok, CInfoNotiList page, bool more) {
            auto manager = weak.lock();
            if (!manager) return;
            // A page that could not be read leaves the older notices to a later try; the
            // screen is still told, so that its footer ends its load.
            if (!ok) page.clear();
            if (ok) {
                std::lock_guard lock(manager->m_mutex);
                // The more-pages flag changes only on a successful read, so a failed page can be
                // asked for again.
                manager->m_bHasMoreData = more;
            }
            // The append and the delegate call happen on the main queue, where the table reads the
            // list.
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
    // true means a page request was started.
    return true;
}

void CInfoNotiListDataManager::confirmCollect() {
    // Works on a copy from data(): each notice whose tick differs from its collected flag takes
    // the tick, then the whole copy is written. The collect notification is posted on the main
    // thread whatever the write's result.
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
    // Replaces the whole list under the lock.
    std::lock_guard lock(m_mutex);
    m_arCellData = std::move(list);
}

void CInfoNotiListDataManager::filterWithString(const std::optional<std::string>& text) {
    // A notice matches when the text occurs in its title or its summary; a missing field counts as
    // empty.
    filterWithText(text, [](const CInfoNotiSummaryData& item, const std::string& needle) {
        const auto& obj = item.m_notiObj();
        return obj->szTitle().value_or("").find(needle) != std::string::npos ||
               obj->szSummy().value_or("").find(needle) != std::string::npos;
    });
}

void CInfoNotiListDataManager::filterWithCondition(const std::string& condition) {
    // Only an exact creator match passes.
    filterWithNamedCondition(condition, [&condition](const CInfoNotiSummaryData& item) {
        return item.m_notiObj()->szCreateor().value_or("") == condition;
    });
}

void CInfoNotiListDataManager::GetInfoNotiDataFromLocalAsyncComplete(LoadComplete complete) {
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    // An absent date reads the newest page.
    m_localDataManager->getInfoNotiListTop100BeforeDate(
        std::nullopt,
        [weak, complete = std::move(complete)](bool ok, CInfoNotiList page, bool more) {
            // A cache that cannot be read is no list: the list shown stays, and the screen is
            // given a text to say so (a first build would otherwise stay empty without a word).
            if (!ok)
                return complete(
                    0, {},
                    NSError::errorWithDescription(kLoadFailed, kLoadFailedCode,
                                                  "the cached notice list was not read"));
            // The more-pages flag is set only while the manager is still alive; the page is passed
            // on either way.
            if (auto manager = weak.lock()) {
                std::lock_guard lock(manager->m_mutex);
                manager->m_bHasMoreData = more;
            }
            complete(kLoadSuccess, std::move(page), nullptr);
        });
}

void CInfoNotiListDataManager::storeServerList(const ObjectArray<CInfoNotiObj>& records,
                                               LoadComplete complete) {
    const CInfoNotiList list = receivedItems(records, &CInfoNotiSummaryData::setM_notiObj);
    std::weak_ptr<CInfoNotiListDataManager> weak = self();
    // The parsed list is captured so a failed write can still hand it to the caller.
    m_localDataManager->writeInfoNotiList(list, [weak, list, complete](bool ok) {
        auto manager = weak.lock();
        if (!manager) return;
        // A list that cannot be kept leaves the cache on screen; no server error came.
        if (!ok) return complete(0, list, nullptr);
        // After a successful write the cache is reread, and that read completes the load.
        manager->GetInfoNotiDataFromLocalAsyncComplete(complete);
    });
}

void CInfoNotiListDataManager::GetInfoNotiDataFromWebAsyncComplete(LoadComplete complete) {
    // The shared fetch gets the request, the data source name, the row parser and the store step,
    // then calls complete.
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
    // Each row's "id" string becomes the notice's GUID (an empty string when missing) and
    // "contents" becomes its summary.
    return recordsFromDataSource<CInfoNotiObj>(
        output, [](CInfoNotiObj& record, const RowText& text) {
            record.setInfonotiid(CGUID::GUIDBytesWithGUIDString(text("id").value_or("")));
            record.setSzSummy(text("contents"));
        });
}
