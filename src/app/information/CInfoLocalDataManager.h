#pragma once
// The information centre's local cache: one database per enterprise, "information.db", with
// the notices, the shared files and the comments on notices as last fetched or pushed, and
// the user's read and favourite marks.
//
// One connection per process is shared by every instance. Whole operations (a select with
// its count, a merge with its deletes and writes) run one at a time on it under one lock, so
// the transactions of two instances never interleave. The connection is opened on first use
// when the enterprise's file exists; a failed open keeps nothing, so the next use tries
// again. The main frame closes it at logout, and it is closed when the last instance goes.
//
// Queued operations run through the request machinery of the base (off the main thread when
// called there, inline elsewhere); their blocks are called on the thread that did the work
// and are never called when the manager refuses requests.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataOperationManager.h"
#include "CGUID.h"
#include "CInfoFileSummaryData.h"
#include "CInfoNotiCommentData.h"
#include "CInfoNotiSummaryData.h"
#include "CSQLKv.h"
#include "Value.h"

class CSQLiteHelper;

// The kinds of information items; 2 has no table.
enum InfoContentType : int32_t {
    kInfoContentNoti = 0,
    kInfoContentFile = 1,
    kInfoContentComment = 3,
};

using CInfoNotiList = std::vector<std::shared_ptr<CInfoNotiSummaryData>>;
using CInfoFileList = std::vector<std::shared_ptr<CInfoFileSummaryData>>;
using CInfoCommentList = std::vector<std::shared_ptr<CInfoNotiCommentData>>;

class CInfoLocalDataManager : public CDataOperationManager {
public:
    static constexpr int kPageSize = 100;

    CInfoLocalDataManager();
    ~CInfoLocalDataManager() override;

    // The shared connection, opened on first use when the enterprise's file exists.
    static std::shared_ptr<CSQLiteHelper> sqlHelper();
    static void releaseSqlHelper();
    // "infonotification", "infodocument", "infonoticomment"; nothing for other types.
    static std::optional<std::string> contentTypeToName(int32_t type);
    // The database's path from the context of the moment.
    static std::string databasePath();
    static int liveInstances();

    static std::shared_ptr<CInfoLocalDataManager> initWithDataOperationManagerDelegate(
        std::weak_ptr<CDataOperationManagerDelegate> delegate);
    // Attached to the owning manager, so that its stop reaches the store's work; null when
    // the owner refuses.
    static std::shared_ptr<CInfoLocalDataManager> initWithDataOperationManagerDelegateAttachDOM(
        std::weak_ptr<CDataOperationManagerDelegate> delegate, const Ptr& attachDOM);

    // ---- Reads ----
    void isContentEmpty(int32_t type, std::function<void(bool prepared, bool empty)> complete);
    void getInfoFileListAsyncComplete(std::function<void(bool, CInfoFileList)> complete);
    void getInfoFileListWithCondition(std::string condition,
                                      std::function<void(bool, CInfoFileList)> complete);
    void getInfoNotiListAsyncComplete(std::function<void(bool, CInfoNotiList)> complete);
    void getInfoNotiListWithCondition(std::string condition,
                                      std::function<void(bool, CInfoNotiList)> complete);
    // A page of the 100 newest notices older than the boundary (all when none). The boundary
    // is the last notice of the page before: its date and id, so that notices sharing that
    // date are paged in exactly once.
    void getInfoNotiListTop100BeforeDate(
        std::optional<Date> date, std::function<void(bool, CInfoNotiList, bool more)> complete);
    void getInfoNotiListTop100BeforeDate(
        std::optional<Date> date, const std::string& beforeId,
        std::function<void(bool, CInfoNotiList, bool more)> complete);
    // Runs on the calling thread; the final SQLite status (101 all rows read).
    int getInfoNotiListWithSql(const std::string& sql, CInfoNotiList& out);
    void getInfoNotiCommentCount(const _GUID& notice, std::function<void(bool, int)> complete);
    void getInfoNotiComment(const _GUID& notice,
                            std::function<void(bool, CInfoCommentList)> complete);
    void getInfoNotiCommentTop100(const _GUID& notice, std::optional<Date> date,
                                  const std::string& beforeId,
                                  std::function<void(bool, CInfoCommentList, bool more)> complete);
    void getInfoCollectListAsync(
        std::function<void(bool, CInfoNotiList, std::optional<CInfoFileList>)> complete);
    // Existence of an id of type 0, 1 or 3: (statement prepared, exists).
    void checkInfoExistForId(const _GUID& id, int32_t type,
                             std::function<void(bool prepared, bool exists)> complete);

    // ---- Writes ----
    // The merge of a fresh server list into the cache, on the calling thread: rows the server
    // no longer lists go (with their detail folder or downloaded copy), listed objects take
    // the stored marks and message id. The SQLite status (101 success).
    int deleteUselessDataWithData(const CInfoNotiList& notices);
    int deleteUselessDataWithData(const CInfoFileList& files);
    void writeInfoNotiList(CInfoNotiList list, std::function<void(bool)> complete);
    void writeInfoFileList(CInfoFileList list, std::function<void(bool)> complete);
    void writeInfoNotiComment(CInfoCommentList list, std::function<void(bool)> complete);
    void deleteInfoNotiCommentForInfo(const _GUID& notice, std::function<void(bool)> complete);
    // The notice's cached comments become the list, in one transaction; the cached comments
    // whose ids are in `keep` (the user's own, still waiting to be delivered) stay. Comments
    // without an id are skipped.
    void replaceInfoNotiCommentForInfo(const _GUID& notice, CInfoCommentList list,
                                       std::vector<_GUID> keep, std::function<void(bool)> complete);
    void updateValue(const Value& value, SQLKvType valueType, const std::string& field,
                     const _GUID& item, int32_t tableType, std::function<void(bool)> complete);
    void updateReadState(bool read, const _GUID& item, int32_t type,
                         std::function<void(bool)> complete);
    void updateCollectState(bool favourite, const _GUID& item, int32_t type,
                            std::function<void(bool)> complete);
    // One transaction for the whole list: YES only when every update succeeded.
    void updateCollectStateForData(const CInfoNotiList& list, std::function<void(bool)> complete);
    void updateCollectStateForData(const CInfoFileList& list, std::function<void(bool)> complete);
    void updateInfoFileStateWithUrl(const std::string& url,
                                    std::function<void(bool, std::vector<std::string>)> complete);
    void addInfoNotiData(std::shared_ptr<CInfoNotiSummaryData> data,
                         std::function<void(bool)> complete);
    void addInfoFileData(std::shared_ptr<CInfoFileSummaryData> data,
                         std::function<void(bool)> complete);
    void addComment(std::shared_ptr<CInfoNotiCommentData> comment,
                    std::function<void(bool)> complete);

private:
    void queued(std::function<void()> work);
    void updateCollectStates(std::vector<std::pair<_GUID, bool>> marks, int32_t type,
                             std::function<void(bool)> complete);
};
