/*
 * Drives the comment list of one notice. initWithDelegate shows the cached first page, then
 * reloadData asks the server for comments before the service time. A successful answer is written
 * over the cache, keeping the ids of comments still in the send queue, and the cache is read again
 * to fill the list. getMoreData appends older cached pages keyed on the last row's date and id,
 * and addComment puts a submitted comment first. Every callback holds the manager weakly, so
 * answers arriving after its release change nothing, and every delegate call goes through tell.
 */
#include "CInfoNotiCommentDataManager.h"

#include "CDispatchHelpers.h"
#include "CInfoNotiCommentSubmitter.h"
#include "CSendQueueManager.h"
#include "CServiceTime.h"

namespace {

// The result code the server request and the load completions use for success; any other value is
// treated as failure.
constexpr int32_t kCommentListSuccess = 1;

// The ids of the comments still waiting in the send queue: the cache keeps them across a
// reload until the server lists them.
std::vector<_GUID> commentListPendingIds() {
    std::vector<_GUID> ids;
    auto queue = CSendQueueManager::getSendQueueManager();
    if (!queue) return ids;
    // Submitter messages carry the comment's id as their extend id, so the ids gathered for
    // messages with the submitter's title are comment ids.
    queue->enumeSendItem([&](int32_t, bool, const std::shared_ptr<CSendItem>& item, bool*) {
        const auto& mi = item ? item->mi() : nullptr;
        if (mi && mi->szTitle() == std::string(CInfoNotiCommentSubmitter::kMessageTitle))
            ids.push_back(mi->extendid());
    });
    return ids;
}

}  // namespace

CInfoNotiCommentDataManager::CInfoNotiCommentDataManager() = default;
CInfoNotiCommentDataManager::~CInfoNotiCommentDataManager() = default;

std::shared_ptr<CInfoNotiCommentDataManager> CInfoNotiCommentDataManager::self() {
    // Valid only while a shared_ptr owns the manager, as initWithDelegate arranges with
    // make_shared.
    return std::static_pointer_cast<CInfoNotiCommentDataManager>(shared_from_this());
}

std::shared_ptr<CInfoNotiCommentListDataManagerDelegate> CInfoNotiCommentDataManager::listDelegate()
    const {
    return m_delegate.lock();
}

void CInfoNotiCommentDataManager::tell(
    Op op, const std::function<void(CInfoNotiCommentListDataManagerDelegate&)>& call) {
    auto delegate = listDelegate();
    // A released delegate, or one that did not declare this operation, is skipped without a call.
    if (delegate && delegate->responds(op)) call(*delegate);
}

std::shared_ptr<CInfoNotiCommentDataManager> CInfoNotiCommentDataManager::initWithDelegate(
    std::weak_ptr<CInfoNotiCommentListDataManagerDelegate> delegate, const _GUID& notiId) {
    auto manager = std::make_shared<CInfoNotiCommentDataManager>();
    // The base class gets the same delegate under its own delegate type; a delegate already
    // released leaves it empty.
    manager->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()));
    manager->m_delegate = std::move(delegate);
    manager->m_notiGuid = notiId;
    // Both helpers report back to this manager, so they can only be made once it exists.
    manager->m_msgManager =
        CDataOperationManager::initWithDataOperationManagerDelegate<CInformationMessageManager>(
            {}, manager);
    manager->m_localDataManager =
        CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM({}, manager);
    // Ended in the completion below, on the main thread.
    manager->progressViewBegin();
    std::weak_ptr<CInfoNotiCommentDataManager> weak = manager;
    manager->GetInfoNotiCommentDataFromLocalAsyncComplete(
        [weak](int32_t result, CInfoCommentList comments, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, comments = std::move(comments), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                // With a store the local load always reports success, so the error branch is
                // reached only without one; the error is then null and nothing is told.
                if (result == kCommentListSuccess) {
                    manager->updateDataWithData(comments);
                    manager->tell(Op::DataUpdate, [](auto& d) { d.infoDataUpdate(); });
                    // The server reload starts only after the cached list is shown.
                    manager->reloadData();
                } else if (error) {
                    manager->tell(Op::Error, [&](auto& d) { d.infoDataError(error); });
                }
            });
        });
    return manager;
}

bool CInfoNotiCommentDataManager::hasMoreData() const {
    std::lock_guard lock(m_mutex);
    return m_bHasMoreData;
}

void CInfoNotiCommentDataManager::setHasMoreData(bool more) {
    std::lock_guard lock(m_mutex);
    m_bHasMoreData = more;
}

void CInfoNotiCommentDataManager::GetInfoNotiCommentDataFromLocalAsyncComplete(
    LoadComplete complete) {
    // Without a store: result 0, no comments, no error.
    if (!m_localDataManager) return complete(0, {}, nullptr);
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    m_localDataManager->getInfoNotiCommentTop100(
        m_notiGuid, std::nullopt, std::string(),
        [weak, complete = std::move(complete)](bool, CInfoCommentList page, bool more) {
            // Runs on the store's thread, hence the mutex around the flag; the store's first
            // argument is ignored, so a local read is always reported as success.
            if (auto manager = weak.lock()) manager->setHasMoreData(more);
            complete(kCommentListSuccess, std::move(page), nullptr);
        });
}

void CInfoNotiCommentDataManager::GetInfoNotiCommentDataFromWebBefore(std::optional<Date> date,
                                                                      LoadComplete complete) {
    if (!m_msgManager) return complete(0, {}, nullptr);
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    // Copied so the records are stamped with the notice that was asked about.
    const _GUID notice = m_notiGuid;
    m_msgManager->GetInfoNotiCommentAsyncComplete(
        notice, date,
        [weak, notice, complete = std::move(complete)](
            int32_t code, std::optional<ObjectArray<CInfoNotiCommentObj>> records,
            std::shared_ptr<NSError> error) {
            auto manager = weak.lock();
            // If the manager is gone, the completion is never called.
            if (!manager) return;
            if (code != kCommentListSuccess) return complete(0, {}, error);
            CInfoCommentList comments;
            // A missing record list counts as empty, so a successful empty answer clears the
            // notice's cached comments except the pending ones.
            for (const auto& record : records.value_or(ObjectArray<CInfoNotiCommentObj>{})) {
                if (!record) continue;
                auto comment = CInfoNotiCommentData::initWithObj(*record);
                comment->setM_infonotiid(notice);
                comments.push_back(comment);
            }
            // Only a successful answer replaces the cache; the user's comments still on
            // their way to the server stay in it.
            manager->m_localDataManager->replaceInfoNotiCommentForInfo(
                notice, comments, commentListPendingIds(),
                [comments, complete](bool) { complete(kCommentListSuccess, comments, nullptr); });
        });
}

// The table's pull-refresh header stays open and turning while the server is asked, and
// closes with its answer, whatever it is.
void CInfoNotiCommentDataManager::reloadData() {
    progressViewBegin();
    pullRefreshViewBegin();
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    // Asks for the comments before the current service time.
    GetInfoNotiCommentDataFromWebBefore(
        CServiceTime::date(),
        [weak](int32_t result, CInfoCommentList, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, result, error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                manager->pullRefreshViewEnd();
                if (result != kCommentListSuccess) {
                    // The cache and the list stay as they were.
                    if (error) manager->tell(Op::Error, [&](auto& d) { d.infoDataError(error); });
                    return;
                }
                // The list is rebuilt from the cache rather than from the server's answer, so the
                // queued comments kept in the cache stay visible.
                manager->loadLocalAndShow();
            });
        });
}

void CInfoNotiCommentDataManager::loadLocalAndShow() {
    progressViewBegin();
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    GetInfoNotiCommentDataFromLocalAsyncComplete(
        [weak](int32_t result, CInfoCommentList comments, std::shared_ptr<NSError>) {
            dispatchMainQueueAsync([weak, result, comments = std::move(comments)] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                if (result != kCommentListSuccess) return;
                manager->updateDataWithData(comments);
                manager->tell(Op::DataUpdate, [](auto& d) { d.infoDataUpdate(); });
            });
        });
}

bool CInfoNotiCommentDataManager::getMoreData() {
    // False when the last page reported no more, when the list is empty and has no key to page
    // from, or when there is no store.
    if (!hasMoreData() || m_arCellData.empty() || !m_localDataManager) return false;
    const auto& last = m_arCellData.back();
    // A row without a date keys on Date{}; the id string separates rows that share a date.
    const Date date = last->commentdate().value_or(Date{});
    const std::string lastId = CGUID::GUIDStringWithGUIDBytes(last->commentid());
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    m_localDataManager->getInfoNotiCommentTop100(
        m_notiGuid, date, lastId, [weak](bool, CInfoCommentList page, bool more) {
            auto manager = weak.lock();
            if (!manager) return;
            // Set on the store's thread; the rows themselves are appended on the main thread.
            manager->setHasMoreData(more);
            dispatchMainQueueAsync([weak, page = std::move(page)] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->m_arCellData.insert(manager->m_arCellData.end(), page.begin(), page.end());
                manager->tell(Op::DataAdd, [](auto& d) { d.infoDataAdd(); });
            });
        });
    return true;
}

void CInfoNotiCommentDataManager::addComment(const std::string& text) {
    std::weak_ptr<CInfoNotiCommentDataManager> weak = self();
    CInfoNotiCommentSubmitter::submitComment(
        text, m_notiGuid,
        [weak](std::shared_ptr<CInfoNotiCommentData> comment, std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, comment, error] {
                auto manager = weak.lock();
                if (!manager) return;
                if (!comment) {
                    // The submitter's error goes to the delegate and the list stays unchanged.
                    manager->tell(Op::Error, [&](auto& d) { d.infoDataError(error); });
                    return;
                }
                manager->progressViewBegin();
                // The new comment goes first, ahead of the server and cached rows, without a
                // reload.
                manager->m_arCellData.insert(manager->m_arCellData.begin(), comment);
                manager->tell(Op::InsertComment,
                              [&](auto& d) { d.infoDataInsertComment(comment); });
                manager->progressViewEnd();
            });
        });
}
