#pragma once
// The model behind the comments of one notice: the cached comments first, then the server's;
// older pages come out of the cache; the user's own new comments go through the submitter
// and appear at the top at once.
//
// A reload asks the server first and only a successful answer replaces the notice's cached
// comments (in one transaction, keeping the user's comments still waiting in the send queue),
// so a failed reload keeps what the user saw. Paging is keyset paging on (date, id), so
// comments sharing a date are paged in exactly once.
//
// The list changes and the delegate is called on the main thread only; requests and store
// work run on worker threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "CBusinessDataRequestManager.h"
#include "CInfoLocalDataManager.h"
#include "CInformationMessageManager.h"
#include "NSError.h"
#include "OptionalMethods.h"

enum class CInfoNotiCommentListDataManagerDelegateOp { DataUpdate, DataAdd, InsertComment, Error };

// Every operation is optional: a delegate declares the ones it answers with setResponds.
class CInfoNotiCommentListDataManagerDelegate
    : public CBusinessDataRequestManagerDelegate,
      public OptionalMethods<CInfoNotiCommentListDataManagerDelegateOp> {
public:
    // The list was replaced.
    virtual void infoDataUpdate() {}
    // An older page was appended.
    virtual void infoDataAdd() {}
    // The user's new comment was put first.
    virtual void infoDataInsertComment(const std::shared_ptr<CInfoNotiCommentData>& /*comment*/) {}
    virtual void infoDataError(const std::shared_ptr<NSError>& /*error*/) {}
};

class CInfoNotiCommentDataManager : public CBusinessDataRequestManager {
public:
    using Op = CInfoNotiCommentListDataManagerDelegateOp;
    using LoadComplete = std::function<void(int32_t result, CInfoCommentList comments,
                                            std::shared_ptr<NSError> error)>;

    CInfoNotiCommentDataManager();
    ~CInfoNotiCommentDataManager() override;

    // Shows the cached comments, then reloads from the server.
    static std::shared_ptr<CInfoNotiCommentDataManager> initWithDelegate(
        std::weak_ptr<CInfoNotiCommentListDataManagerDelegate> delegate, const _GUID& notiId);

    // Main thread.
    const CInfoCommentList& data() const { return m_arCellData; }
    void updateDataWithData(CInfoCommentList list) { m_arCellData = std::move(list); }
    bool hasMoreData() const;
    // YES when an older page was asked of the cache.
    bool getMoreData();
    void reloadData();
    void addComment(const std::string& text);
    const _GUID& notiGuid() const { return m_notiGuid; }

    void GetInfoNotiCommentDataFromLocalAsyncComplete(LoadComplete complete);
    // The server's comments older than the date, stored in the cache on success.
    void GetInfoNotiCommentDataFromWebBefore(std::optional<Date> date, LoadComplete complete);

private:
    std::shared_ptr<CInfoNotiCommentDataManager> self();
    std::shared_ptr<CInfoNotiCommentListDataManagerDelegate> listDelegate() const;
    void tell(Op op, const std::function<void(CInfoNotiCommentListDataManagerDelegate&)>& call);
    void loadLocalAndShow();
    void setHasMoreData(bool more);

    std::shared_ptr<CInformationMessageManager> m_msgManager;
    std::shared_ptr<CInfoLocalDataManager> m_localDataManager;
    CInfoCommentList m_arCellData;
    std::weak_ptr<CInfoNotiCommentListDataManagerDelegate> m_delegate;
    _GUID m_notiGuid{};
    mutable std::mutex m_mutex;  // m_bHasMoreData, set on the store's threads
    bool m_bHasMoreData = false;
};
