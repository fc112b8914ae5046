/*
 * Keeps a local SQLite cache of information-centre notices, files and notice comments, shared by
 * every manager through one process-wide connection that is opened lazily and closed when the last
 * manager goes. Public methods hand their work to queued (updateValue uses dispatchOffMainThread
 * instead) and do it under InfoStoreGuard, a recursive lock with a per-thread depth count. Result
 * blocks go through infoStoreAnswer and are deferred until the thread's outermost guard is
 * released. Writing a server list first merges it: rows the server no longer lists are deleted
 * with their downloaded copies or notice detail folders, and stored favourite and read marks are
 * copied onto the listed objects before they are rewritten. Row readers map select-star columns by
 * position and skip rows whose id does not parse.
 */
#include "CInfoLocalDataManager.h"

#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "CInfoFileSummaryData.h"
#include "CSQLiteHelper.h"
#include "CWriteLog.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "Text.h"

namespace {

// The status a statement or select reports when it has run to its end; every method below counts
// an operation as successful only when it ends with this value.
constexpr int kInfoStoreDone = 101;
constexpr int kInfoStoreRow = 100;
// A notice or file row has at least this many columns; fewer means a damaged template.
constexpr int kInfoStoreRowColumns = 13;
// Comment rows need at least five columns because infoStoreCommentRow reads columns 0 to 4.
constexpr int kInfoStoreCommentColumns = 5;

// One lock for the connection, the instance counter and whole operations on the connection.
std::recursive_mutex& infoStoreLock() {
    // Recursive because guarded operations call sqlHelper and other guarded helpers (for example,
    // deleteUselessDataWithData inside infoStoreWriteList), each taking the lock again on the same
    // thread.
    static std::recursive_mutex lock;
    return lock;
}
// The shared connection: empty until sqlHelper opens it, and reset by releaseSqlHelper so the next
// use opens it again.
std::shared_ptr<CSQLiteHelper>& infoStoreHelper() {
    static std::shared_ptr<CSQLiteHelper> helper;
    return helper;
}
// Count of live managers; the constructor raises it and the destructor closes the connection when
// it drops to zero.
int& infoStoreInstances() {
    static int count = 0;
    return count;
}

// Whole operations hold the store's lock; result blocks run only once the outermost
// operation of the thread has let it go, so a block may take its caller's locks (and start
// new store work) without ever waiting inside the store.
thread_local int t_infoStoreDepth = 0;
// Result blocks queued by infoStoreAnswer on this thread while a guard is held, drained by the
// outermost guard's destructor.
thread_local std::vector<std::function<void()>> t_infoStoreAnswers;

// Takes the store lock and counts nesting on this thread; only the outermost guard's destructor
// runs the deferred result blocks.
class InfoStoreGuard {
public:
    InfoStoreGuard() {
        infoStoreLock().lock();
        ++t_infoStoreDepth;
    }
    ~InfoStoreGuard() {
        // The depth is lowered and the lock released before any block runs, so blocks run outside
        // the store's lock and may start new store work.
        --t_infoStoreDepth;
        infoStoreLock().unlock();
        // An inner guard returns here, leaving the pending blocks for the outermost one.
        if (t_infoStoreDepth != 0) return;
        // This loops because a block may queue further answers; moving the list out first lets
        // those land in a fresh list rather than the one being walked.
        while (!t_infoStoreAnswers.empty()) {
            auto answers = std::move(t_infoStoreAnswers);
            // A moved-from vector is valid but unspecified, so it is cleared to be sure it starts
            // empty.
            t_infoStoreAnswers.clear();
            for (auto& answer : answers) answer();
        }
    }
    InfoStoreGuard(const InfoStoreGuard&) = delete;
    InfoStoreGuard& operator=(const InfoStoreGuard&) = delete;
};

// Calls the block now when no operation runs on this thread, else when it has ended.
template <class Block, class... Args>
void infoStoreAnswer(const Block& block, Args&&... args) {
    // At depth zero the block is called at once with the arguments as given.
    if (t_infoStoreDepth == 0) return block(std::forward<Args>(args)...);
    // Otherwise the block and decayed copies of the arguments are captured, so lists built on the
    // operation's stack stay valid after it returns.
    t_infoStoreAnswers.push_back([block, values = std::make_tuple(std::decay_t<Args>(
                                             std::forward<Args>(args))...)]() mutable {
        // std::apply unpacks the stored tuple, and moving it hands the lists to the block without
        // another copy.
        std::apply(block, std::move(values));
    });
}

std::string infoStoreGuidText(const _GUID& guid) {
    return CGUID::GUIDStringWithGUIDBytes(guid);
}

// The per-enterprise folder, for example user path "/u" with enterprise 7 gives "/u/ent/7"; it is
// empty when there is no context.
std::string infoStoreEntFolder() {
    auto context = CContext::GetContext();
    if (!context) return {};
    return context->m_szUserpath() + "/ent/" + std::to_string(context->m_nEnterprisenumber());
}

// The id of a row, or nothing when the text is no GUID (such rows are never made objects).
std::optional<_GUID> infoStoreRowId(const std::string& text) {
    // A text that parses to an empty GUID counts as having no id.
    _GUID guid = CGUID::GUIDBytesWithGUIDString(text);
    if (CGUID::isEmptyGUID(guid)) return std::nullopt;
    return guid;
}

// Always has a value, so a stored 0 becomes a date of 0 seconds rather than nothing.
std::optional<Date> infoStoreDate(double seconds) {
    return Date{seconds};
}

// Maps a notice row by position: 0 id, 1 title, 2 summary, 3 creator, 4 create date, 7 favourite,
// 10 read, 12 message id.
std::shared_ptr<CInfoNotiSummaryData> infoStoreNotiRow(CSQLiteHelper& db) {
    auto id = infoStoreRowId(db.getFieldNSString(0));
    if (!id) {
        ConsoleLog::write("information store: notice row without a valid id skipped");
        return nullptr;
    }
    auto data = std::make_shared<CInfoNotiSummaryData>();
    auto& obj = data->m_notiObj();
    obj->setInfonotiid(*id);
    obj->setSzTitle(db.getFieldNSString(1));
    obj->setSzSummy(db.getFieldNSString(2));
    obj->setSzCreateor(db.getFieldNSString(3));
    obj->setCreatedate(infoStoreDate(db.getFieldDouble(4)));
    data->setM_bCollected(db.getFieldInt(7) != 0);
    // Selection mirrors the favourite mark, so favourites start selected.
    data->setM_bSelected(data->m_bCollected());
    data->setM_bReaded(db.getFieldInt(10) != 0);
    data->setM_szMessageId(db.getFieldNSString(12));
    return data;
}

// Maps a file row by position: 0 id, 1 title, 2 creator, 3 create date, 5 URL, 6 favourite, 9
// read, 12 message id; a fresh file object is built and attached.
std::shared_ptr<CInfoFileSummaryData> infoStoreFileRow(CSQLiteHelper& db) {
    auto id = infoStoreRowId(db.getFieldNSString(0));
    if (!id) {
        ConsoleLog::write("information store: file row without a valid id skipped");
        return nullptr;
    }
    auto data = std::make_shared<CInfoFileSummaryData>();
    auto obj = std::make_shared<CInfoFileObj>();
    obj->setInfofileid(*id);
    obj->setSzTitle(db.getFieldNSString(1));
    obj->setSzCreateor(db.getFieldNSString(2));
    obj->setCreatedate(infoStoreDate(db.getFieldDouble(3)));
    obj->setSzUrl(db.getFieldNSString(5));
    data->setM_fileObj(obj);
    data->setM_bCollected(db.getFieldInt(6) != 0);
    data->setM_bSelected(data->m_bCollected());
    data->setM_bReaded(db.getFieldInt(9) != 0);
    data->setM_szMessageId(db.getFieldNSString(12));
    return data;
}

// Maps a comment row: 0 notice id, 1 comment id, 2 submitter, 3 date, 4 content. Both ids must
// parse or the row is dropped.
std::shared_ptr<CInfoNotiCommentData> infoStoreCommentRow(CSQLiteHelper& db) {
    auto notice = infoStoreRowId(db.getFieldNSString(0));
    auto id = infoStoreRowId(db.getFieldNSString(1));
    if (!notice || !id) {
        ConsoleLog::write("information store: comment row without a valid id skipped");
        return nullptr;
    }
    auto data = std::make_shared<CInfoNotiCommentData>();
    data->setM_infonotiid(*notice);
    data->setCommentid(*id);
    data->setSzCommenter(db.getFieldNSString(2));
    data->setCommentdate(infoStoreDate(db.getFieldDouble(3)));
    data->setSzContent(db.getFieldNSString(4));
    return data;
}

// Runs a prepared select row by row; the final status (101 when every row was read). A
// result with fewer than `columns` columns reads nothing and answers an error.
int infoStoreSelect(CSQLiteHelper& db, int columns, const std::function<void()>& row) {
    int code = 0;
    bool first = true;
    while (db.selectRowContinue(code)) {
        // The column count is checked only on the first row; an empty result skips the check and
        // returns the final status.
        if (first && db.getColumnCount() < columns) {
            ConsoleLog::write("information store: table has too few columns");
            db.finalizeStatement();
            // Returns 1, which is not the done status, so every caller treats a short table as a
            // failed read.
            return 1;
        }
        first = false;
        row();
    }
    // The statement is finalized on every path, so the shared connection is free for the next
    // prepare.
    db.finalizeStatement();
    return code;
}

// A count query with its bound texts; nothing when it cannot be read.
std::optional<int> infoStoreCount(CSQLiteHelper& db, const std::string& sql,
                                  const std::function<void()>& bind = {}) {
    // A failed prepare answers nothing without calling the binder.
    if (db.prepareExecSQL(sql) != 0) return std::nullopt;
    if (bind) bind();
    int code = 0;
    std::optional<int> count;
    // Only the first row is read; a query that yields no row also answers nothing.
    if (db.selectRowContinue(code)) count = db.getFieldInt(0);
    db.finalizeStatement();
    return count;
}

// A missing date is stored as 0.
double infoStoreSeconds(const std::optional<Date>& date) {
    return date ? date->seconds : 0;
}

// One whole notice row, insert or replace.
// Binds the marks of a notice or file row (its last six columns, alike in both tables) and
// runs the insert.
int infoStoreWriteMarks(CSQLiteHelper& db, const CInfoListData& data) {
    // Positions 6 to 11 are the same in both inserts: favourite, favourite date, receive date,
    // read, read date and message id, after five leading columns of each table.
    db.putFieldInt(data.m_bCollected() ? 1 : 0, 6);
    db.putFieldDouble(infoStoreSeconds(data.m_collectDate()), 7);
    db.putFieldDouble(infoStoreSeconds(data.m_reciveDate()), 8);
    db.putFieldInt(data.m_bReaded() ? 1 : 0, 9);
    db.putFieldDouble(infoStoreSeconds(data.m_readDate()), 10);
    db.putFieldNSString(data.m_szMessageId(), 11);
    // Returns the statement status; callers treat the done status as success.
    return db.execSQL();
}

// Writes the notice's id, title, summary, creator and create date into positions 1 to 5. Missing
// texts are stored as empty strings.
int infoStoreWriteNoti(CSQLiteHelper& db, const CInfoNotiSummaryData& data) {
    const auto& obj = *data.m_notiObj();
    int code = db.prepareExecSQL(
        "insert or replace into infonotification(infonotiid,title,summary,creator,createdate,"
        "isfavorite,favoritedate,recvdate,readed,readeddate,messageid) "
        "values(?,?,?,?,?,?,?,?,?,?,?)");
    // A failed prepare's code is returned without binding or running anything.
    if (code != 0) return code;
    db.putFieldNSString(infoStoreGuidText(obj.infonotiid()), 1);
    db.putFieldNSString(obj.szTitle().value_or(""), 2);
    db.putFieldNSString(obj.szSummy().value_or(""), 3);
    db.putFieldNSString(obj.szCreateor().value_or(""), 4);
    db.putFieldDouble(infoStoreSeconds(obj.createdate()), 5);
    return infoStoreWriteMarks(db, data);
}

// Same as the notice writer, but the fifth position holds the file URL instead of a summary.
int infoStoreWriteFile(CSQLiteHelper& db, const CInfoFileSummaryData& data) {
    const auto& obj = *data.m_fileObj();
    int code = db.prepareExecSQL(
        "insert or replace into infodocument(infodocid,title,creator,createdate,fileurl,"
        "isfavorite,favoritedate,recvdate,readed,readeddate,messageid) "
        "values(?,?,?,?,?,?,?,?,?,?,?)");
    if (code != 0) return code;
    db.putFieldNSString(infoStoreGuidText(obj.infofileid()), 1);
    db.putFieldNSString(obj.szTitle().value_or(""), 2);
    db.putFieldNSString(obj.szCreateor().value_or(""), 3);
    db.putFieldDouble(infoStoreSeconds(obj.createdate()), 4);
    db.putFieldNSString(obj.szUrl().value_or(""), 5);
    return infoStoreWriteMarks(db, data);
}

// Comments are replaced on the pair of notice id and comment id; missing texts are stored empty.
int infoStoreWriteComment(CSQLiteHelper& db, const CInfoNotiCommentData& data) {
    int code = db.prepareExecSQL(
        "insert or replace into infonoticomment(infonotiid,commentid,submiter,submitdate,"
        "content) values(?,?,?,?,?)");
    if (code != 0) return code;
    db.putFieldNSString(infoStoreGuidText(data.m_infonotiid()), 1);
    db.putFieldNSString(infoStoreGuidText(data.commentid()), 2);
    db.putFieldNSString(data.szCommenter().value_or(""), 3);
    db.putFieldDouble(infoStoreSeconds(data.commentdate()), 4);
    db.putFieldNSString(data.szContent().value_or(""), 5);
    return db.execSQL();
}

// Whether a server row can be stored whole: a valid id, a title and a date.
bool infoStoreUsable(const _GUID& id, const std::optional<std::string>& title,
                     const std::optional<Date>& date, const char* kind) {
    // The kind text only goes into the log line.
    if (CGUID::isEmptyGUID(id) || !title || !date) {
        ConsoleLog::format("information store: %s without id, title or date skipped", kind);
        return false;
    }
    return true;
}

// The id column of each table; other types give nullptr, so callers check the type before building
// SQL with it.
const char* infoStoreIdColumn(int32_t type) {
    switch (type) {
        case kInfoContentNoti:
            return "infonotiid";
        case kInfoContentFile:
            return "infodocid";
        case kInfoContentComment:
            return "commentid";
        default:
            return nullptr;
    }
}

}  // namespace

// Opening may fail (no database file yet); the instance still counts, and later calls retry the
// open.
CInfoLocalDataManager::CInfoLocalDataManager() {
    InfoStoreGuard lock;
    sqlHelper();
    ++infoStoreInstances();
}

CInfoLocalDataManager::~CInfoLocalDataManager() {
    InfoStoreGuard lock;
    // The last manager to go closes the shared connection.
    if (--infoStoreInstances() == 0) releaseSqlHelper();
}

int CInfoLocalDataManager::liveInstances() {
    InfoStoreGuard lock;
    return infoStoreInstances();
}

std::string CInfoLocalDataManager::databasePath() {
    return infoStoreEntFolder() + "/information.db";
}

// Returns the shared connection, opening it on first use under the store lock so two threads
// cannot open it twice.
std::shared_ptr<CSQLiteHelper> CInfoLocalDataManager::sqlHelper() {
    InfoStoreGuard lock;
    auto& helper = infoStoreHelper();
    if (helper) return helper;
    const std::string path = databasePath();
    // The database file is never created here; without it every operation answers failure.
    if (!FileManager::fileExists(path)) return nullptr;
    auto opened = std::make_shared<CSQLiteHelper>();
    // A failed open keeps nothing: the next use tries again.
    if (opened->openTable(path, kSQLiteOpenShared) != 0) return nullptr;
    // The connection is kept only after a successful open.
    helper = opened;
    return helper;
}

void CInfoLocalDataManager::releaseSqlHelper() {
    InfoStoreGuard lock;
    // Closing and dropping the connection means the next sqlHelper call reopens it from disk.
    if (auto& helper = infoStoreHelper()) {
        helper->closeTable();
        helper.reset();
    }
}

// Table names come only from this fixed switch, so SQL built from them can name just these three
// tables.
std::optional<std::string> CInfoLocalDataManager::contentTypeToName(int32_t type) {
    switch (type) {
        case kInfoContentNoti:
            return "infonotification";
        case kInfoContentFile:
            return "infodocument";
        case kInfoContentComment:
            return "infonoticomment";
        default:
            return std::nullopt;
    }
}

std::shared_ptr<CInfoLocalDataManager> CInfoLocalDataManager::initWithDataOperationManagerDelegate(
    std::weak_ptr<CDataOperationManagerDelegate> delegate) {
    // Builds a manager owned by a shared_ptr, which the queued methods need for shared_from_this.
    auto store = std::make_shared<CInfoLocalDataManager>();
    store->setDelegate(std::move(delegate));
    return store;
}

std::shared_ptr<CInfoLocalDataManager>
CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM(
    std::weak_ptr<CDataOperationManagerDelegate> delegate, const Ptr& attachDOM) {
    auto store = initWithDataOperationManagerDelegate(std::move(delegate));
    // If attaching fails the new store is dropped and nothing is returned; a null attachDOM leaves
    // the store unattached.
    if (attachDOM && !attachDOM->attachDataOperationManager({store})) return nullptr;
    return store;
}

void CInfoLocalDataManager::queued(std::function<void()> work) {
    // Where and when the work runs is decided by requestAsyncComplete.
    requestAsyncComplete(std::move(work));
}

// ---- Reads -----------------------------------------------------------------------------------

void CInfoLocalDataManager::isContentEmpty(int32_t type, std::function<void(bool, bool)> complete) {
    // Answers (success, empty). An unknown type or missing database answers (false, true), and a
    // failed count also reports empty because the missing count defaults to 0.
    queued([type, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto table = contentTypeToName(type);
        auto db = sqlHelper();
        if (!table || !db) return infoStoreAnswer(complete, false, true);
        auto count = infoStoreCount(*db, "select count(*) from " + *table);
        infoStoreAnswer(complete, count.has_value(), count.value_or(0) == 0);
    });
}

void CInfoLocalDataManager::getInfoFileListAsyncComplete(
    std::function<void(bool, CInfoFileList)> complete) {
    // An empty condition reads the whole table, newest first.
    getInfoFileListWithCondition("", std::move(complete));
}

void CInfoLocalDataManager::getInfoFileListWithCondition(
    std::string condition, std::function<void(bool, CInfoFileList)> complete) {
    // The condition text is placed as SQL between the table name and the ordering, so it must be a
    // where clause or empty.
    queued([condition = std::move(condition), complete = std::move(complete)] {
        InfoStoreGuard lock;
        CInfoFileList out;
        auto db = sqlHelper();
        if (!db || db->prepareExecSQL("select * from infodocument " + condition +
                                      " order by createdate desc") != 0)
            return infoStoreAnswer(complete, false, CInfoFileList{});
        // Rows with an unparseable id are skipped, not counted as failures.
        int code = infoStoreSelect(*db, kInfoStoreRowColumns, [&] {
            if (auto row = infoStoreFileRow(*db)) out.push_back(row);
        });
        // Any status other than done discards the rows read so far and answers an empty list.
        if (code != kInfoStoreDone) return infoStoreAnswer(complete, false, CInfoFileList{});
        infoStoreAnswer(complete, true, std::move(out));
    });
}

void CInfoLocalDataManager::getInfoNotiListAsyncComplete(
    std::function<void(bool, CInfoNotiList)> complete) {
    getInfoNotiListWithCondition("", std::move(complete));
}

void CInfoLocalDataManager::getInfoNotiListWithCondition(
    std::string condition, std::function<void(bool, CInfoNotiList)> complete) {
    // Keeps the manager alive until the queued work runs; shared_from_this throws bad_weak_ptr if
    // the manager is not owned by a shared_ptr.
    queued([self = std::static_pointer_cast<CInfoLocalDataManager>(shared_from_this()),
            condition = std::move(condition), complete = std::move(complete)] {
        CInfoNotiList out;
        // The guard is taken inside getInfoNotiListWithSql and released before the answer, so this
        // block is called at once.
        int code = self->getInfoNotiListWithSql(
            "select * from infonotification " + condition + " order by createdate desc", out);
        if (code != kInfoStoreDone) return infoStoreAnswer(complete, false, CInfoNotiList{});
        infoStoreAnswer(complete, true, std::move(out));
    });
}

// Synchronous read used by the queued readers: returns 1 without a database, the prepare code if
// preparing fails, else the select's final status.
int CInfoLocalDataManager::getInfoNotiListWithSql(const std::string& sql, CInfoNotiList& out) {
    InfoStoreGuard lock;
    auto db = sqlHelper();
    if (!db) return 1;
    int code = db->prepareExecSQL(sql);
    if (code != 0) return code;
    return infoStoreSelect(*db, kInfoStoreRowColumns, [&] {
        if (auto row = infoStoreNotiRow(*db)) out.push_back(row);
    });
}

void CInfoLocalDataManager::getInfoNotiListTop100BeforeDate(
    std::optional<Date> date, std::function<void(bool, CInfoNotiList, bool)> complete) {
    getInfoNotiListTop100BeforeDate(date, "", std::move(complete));
}

// Pages notices newest first, kPageSize at a time, and reports whether more older rows remain.
void CInfoLocalDataManager::getInfoNotiListTop100BeforeDate(
    std::optional<Date> date, const std::string& beforeId,
    std::function<void(bool, CInfoNotiList, bool)> complete) {
    queued([date, beforeId, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false, CInfoNotiList{}, false);
        // Keyset: strictly older than the boundary notice in (createdate, id) order.
        const std::string where =
            date ? (beforeId.empty() ? " where createdate < ?1"
                                     : " where (createdate < ?1 or (createdate = ?1 and "
                                       "infonotiid < ?2))")
                 : "";
        // One binder serves both the page query and the count query, since both use the same where
        // text.
        auto bind = [&] {
            if (!date) return;
            db->putFieldDouble(date->seconds, 1);
            if (!beforeId.empty()) db->putFieldNSString(beforeId, 2);
        };
        CInfoNotiList rows;
        int code = db->prepareExecSQL("select * from infonotification" + where +
                                      " order by createdate desc, infonotiid desc limit " +
                                      std::to_string(kPageSize));
        if (code == 0) {
            bind();
            code = infoStoreSelect(*db, kInfoStoreRowColumns, [&] {
                if (auto row = infoStoreNotiRow(*db)) rows.push_back(row);
            });
        }
        // On failure the rows read so far are still handed over, with success false and more
        // false.
        if (code != kInfoStoreDone) return infoStoreAnswer(complete, false, std::move(rows), false);
        // Counts all rows past the boundary. For example, 250 older notices with a page of 100
        // gives more true, while a count of 80 with 80 rows read gives false.
        auto count = infoStoreCount(*db, "select count(*) from infonotification" + where, bind);
        const bool more = static_cast<int>(rows.size()) < count.value_or(0);
        // Success follows the count; when the count fails, more is false even if older rows exist.
        infoStoreAnswer(complete, count.has_value(), std::move(rows), more);
    });
}

void CInfoLocalDataManager::getInfoNotiCommentCount(const _GUID& notice,
                                                    std::function<void(bool, int)> complete) {
    // Answers (success, count); the count is 0 when it cannot be read.
    queued([notice, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false, 0);
        auto count =
            infoStoreCount(*db, "select count(*) from infonoticomment where infonotiid = ?",
                           [&] { db->putFieldNSString(infoStoreGuidText(notice), 1); });
        infoStoreAnswer(complete, count.has_value(), count.value_or(0));
    });
}

// Reads every comment of a notice, newest first, with equal dates ordered by comment id
// descending.
void CInfoLocalDataManager::getInfoNotiComment(
    const _GUID& notice, std::function<void(bool, CInfoCommentList)> complete) {
    queued([notice, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db || db->prepareExecSQL("select * from infonoticomment where infonotiid = ? order by "
                                      "submitdate desc, commentid desc") != 0)
            return infoStoreAnswer(complete, false, CInfoCommentList{});
        db->putFieldNSString(infoStoreGuidText(notice), 1);
        CInfoCommentList out;
        int code = infoStoreSelect(*db, kInfoStoreCommentColumns, [&] {
            if (auto row = infoStoreCommentRow(*db)) out.push_back(row);
        });
        if (code != kInfoStoreDone) return infoStoreAnswer(complete, false, CInfoCommentList{});
        infoStoreAnswer(complete, true, std::move(out));
    });
}

void CInfoLocalDataManager::getInfoNotiCommentTop100(
    const _GUID& notice, std::optional<Date> date, const std::string& beforeId,
    std::function<void(bool, CInfoCommentList, bool)> complete) {
    queued([notice, date, beforeId, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false, CInfoCommentList{}, false);
        // ?1 is always the notice id; the keyset boundary shifts to ?2 and ?3, mirroring the
        // notice paging above.
        const std::string where =
            std::string(" where infonotiid = ?1") +
            (date ? (beforeId.empty() ? " and submitdate < ?2"
                                      : " and (submitdate < ?2 or (submitdate = ?2 and "
                                        "commentid < ?3))")
                  : "");
        auto bind = [&] {
            db->putFieldNSString(infoStoreGuidText(notice), 1);
            if (!date) return;
            db->putFieldDouble(date->seconds, 2);
            if (!beforeId.empty()) db->putFieldNSString(beforeId, 3);
        };
        CInfoCommentList rows;
        int code = db->prepareExecSQL("select * from infonoticomment" + where +
                                      " order by submitdate desc, commentid desc limit " +
                                      std::to_string(kPageSize));
        if (code == 0) {
            bind();
            code = infoStoreSelect(*db, kInfoStoreCommentColumns, [&] {
                if (auto row = infoStoreCommentRow(*db)) rows.push_back(row);
            });
        }
        if (code != kInfoStoreDone) return infoStoreAnswer(complete, false, std::move(rows), false);
        auto count = infoStoreCount(*db, "select count(*) from infonoticomment" + where, bind);
        // rows.size() is read before any move happens, because infoStoreAnswer takes its arguments
        // by reference and moves only inside.
        infoStoreAnswer(complete, count.has_value(), std::move(rows),
                        static_cast<int>(rows.size()) < count.value_or(0));
    });
}

// Reads favourite notices and then favourite files; the files are nothing only when the notice
// read failed.
void CInfoLocalDataManager::getInfoCollectListAsync(
    std::function<void(bool, CInfoNotiList, std::optional<CInfoFileList>)> complete) {
    queued([self = std::static_pointer_cast<CInfoLocalDataManager>(shared_from_this()),
            complete = std::move(complete)] {
        CInfoNotiList notices;
        int code = self->getInfoNotiListWithSql(
            "select * from infonotification where isfavorite <> 0 order by createdate desc",
            notices);
        if (code != kInfoStoreDone)
            return infoStoreAnswer(complete, false, std::move(notices), std::nullopt);
        // The file read takes its own hold of the lock, separate from the notice read's.
        InfoStoreGuard lock;
        auto db = sqlHelper();
        CInfoFileList files;
        if (!db ||
            db->prepareExecSQL(
                "select * from infodocument where isfavorite <> 0 order by createdate desc") != 0)
            return infoStoreAnswer(complete, false, std::move(notices), files);
        code = infoStoreSelect(*db, kInfoStoreRowColumns, [&] {
            if (auto row = infoStoreFileRow(*db)) files.push_back(row);
        });
        // The notices are answered even when the file select ends badly; success then is false.
        infoStoreAnswer(complete, code == kInfoStoreDone, std::move(notices), std::move(files));
    });
}

void CInfoLocalDataManager::checkInfoExistForId(const _GUID& id, int32_t type,
                                                std::function<void(bool, bool)> complete) {
    queued([id, type, complete = std::move(complete)] {
        // An unknown type answers (false, false) before the lock is taken.
        auto table = contentTypeToName(type);
        if (!table) return infoStoreAnswer(complete, false, false);
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false, false);
        auto count = infoStoreCount(
            *db, "select count(*) from " + *table + " where " + infoStoreIdColumn(type) + " = ?",
            [&] { db->putFieldNSString(infoStoreGuidText(id), 1); });
        // Exists when at least one row has the id.
        infoStoreAnswer(complete, count.has_value(), count.value_or(0) > 0);
    });
}

// ---- The merge -------------------------------------------------------------------------------

namespace {

// The marks of one stored row that the merge carries over to listed objects.
struct InfoStoreMarks {
    bool favourite = false;
    bool read = false;
    std::string messageId;
};

// Reads every row's id, marks and (for files) URL; the select's final status.
int infoStoreReadMarks(CSQLiteHelper& db, int32_t type,
                       std::vector<std::pair<std::string, InfoStoreMarks>>& rows,
                       std::vector<std::string>& urls) {
    // Reads whole rows so favourite, read and message id come from the same positions the row
    // readers use.
    const bool files = type == kInfoContentFile;
    int code =
        db.prepareExecSQL(files ? "select * from infodocument" : "select * from infonotification");
    if (code != 0) return code;
    return infoStoreSelect(db, kInfoStoreRowColumns, [&] {
        InfoStoreMarks marks;
        // Favourite and read sit one column apart in the two tables, matching infoStoreNotiRow and
        // infoStoreFileRow.
        marks.favourite = db.getFieldInt(files ? 6 : 7) != 0;
        marks.read = db.getFieldInt(files ? 9 : 10) != 0;
        marks.messageId = db.getFieldNSString(12);
        rows.emplace_back(db.getFieldNSString(0), std::move(marks));
        // urls stays index-parallel with rows; notices get an empty URL.
        urls.push_back(files ? db.getFieldNSString(5) : std::string());
    });
}

// A server text that names no file of this device: nothing is deleted for it, and the log
// says why.
void infoStoreRefusedName(const std::string& what, const std::string& serverText) {
    CWriteLog::sharedWriteLog("information store: " + what + " \"" + serverText +
                              "\" names no local file; nothing deleted for it");
}

// The URLs of finished downloads that keep their file: those of another kind than the
// information centre's files, and those of a URL that this merge does not drop. The download
// manager is asked; without one there is no finished download to keep. Nothing when it
// cannot answer.
std::optional<std::set<std::string>> infoFilesKeptByDownloads(
    const std::set<std::string>& droppedUrls) {
    // Names rather than URLs are collected, because two URLs may map to one local copy.
    std::set<std::string> names;
    auto manager = CDownloadManager::getDownloadManager();
    // Without a download manager an empty set is answered, so no copy is kept on account of
    // downloads.
    if (!manager) return names;
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    // A failed query answers nothing, and the caller then keeps every copy.
    if (manager->getDownloadIndexsMi(1, &rows) != 0) return std::nullopt;
    for (const auto& row : rows.value_or(ObjectArray<CMessageInstanceObj>{})) {
        if (!row) continue;
        const std::string url = row->szContent().value_or("");
        // A finished information-file download whose URL this merge drops does not keep its copy;
        // every other download does.
        if (row->nTargettype() == CInfoFileSummaryData::kDownloadSourceType &&
            droppedUrls.count(url))
            continue;
        // URLs that map to no local name keep nothing.
        if (auto name = CFileHelper::localFileName(url, CServerNameKind::kURL)) names.insert(*name);
    }
    return names;
}

// Deletes the rows, then (for files) the copies no remaining row or listed object still
// maps to, or (for notices) the detail folders.
int infoStoreMerge(CSQLiteHelper& db, int32_t type,
                   const std::vector<std::pair<_GUID, CInfoListData*>>& listed,
                   const std::vector<std::string>& listedUrls) {
    std::vector<std::pair<std::string, InfoStoreMarks>> rows;
    std::vector<std::string> urls;
    int code = infoStoreReadMarks(db, type, rows, urls);
    // Any read status other than done or 0 stops the merge before anything is deleted and is
    // returned.
    if (code != kInfoStoreDone && code != 0) return code;

    std::vector<std::string> dropped;
    std::vector<std::string> droppedUrls;
    // Listed URLs are kept even for items without a stored row, so a new file that reuses a name
    // protects that copy.
    std::set<std::string> keptUrls(listedUrls.begin(), listedUrls.end());
    // Every listed object of each id, by id text: a list naming an id twice writes its row
    // twice, and the last write must still carry the stored marks.
    std::unordered_map<std::string, std::vector<CInfoListData*>> byId;
    byId.reserve(listed.size());
    // For example, a list naming id A twice puts two pointers under "A", and both receive the
    // stored marks.
    for (const auto& [guid, data] : listed) byId[infoStoreGuidText(guid)].push_back(data);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [id, marks] = rows[i];
        auto match = byId.find(id);
        if (match != byId.end()) {
            for (CInfoListData* found : match->second) {
                // The stored marks overwrite the server's on the caller's objects, so the later
                // rewrite keeps the user's favourite and read state.
                found->setM_bCollected(marks.favourite);
                found->setM_bSelected(marks.favourite);
                found->setM_bReaded(marks.read);
                found->setM_szMessageId(marks.messageId);
            }
            // A stored row that is still listed keeps its own stored URL as well.
            keptUrls.insert(urls[i]);
        } else {
            dropped.push_back(id);
            droppedUrls.push_back(urls[i]);
        }
    }
    // With nothing dropped, no row or file is touched.
    if (dropped.empty()) return kInfoStoreDone;

    const bool files = type == kInfoContentFile;
    // Deletes each dropped row by id; the first failing prepare or step ends the block with its
    // status.
    code = db.exec2([&] {
        int step = kInfoStoreDone;
        for (const auto& id : dropped) {
            step = db.prepareExecSQL(files ? "delete from infodocument where infodocid = ?"
                                           : "delete from infonotification where infonotiid = ?");
            if (step != 0) return step;
            db.putFieldNSString(id, 1);
            step = db.execSQL();
            if (step != kInfoStoreDone) return step;
        }
        // After at least one delete, step holds the done status here.
        return step;
    });
    // If the deletes fail, no file or folder is removed.
    if (code != kInfoStoreDone) return code;

    const std::string ent = infoStoreEntFolder();
    if (files) {
        // Two URLs with one file name share the copy: it goes only when nothing the user
        // still has maps to it, neither a file still listed nor another finished download.
        std::set<std::string> keptNames;
        for (const auto& url : keptUrls)
            if (auto name = CFileHelper::localFileName(url, CServerNameKind::kURL))
                keptNames.insert(*name);
        const auto downloaded = infoFilesKeptByDownloads({droppedUrls.begin(), droppedUrls.end()});
        if (!downloaded) return kInfoStoreDone;  // which copies are in use is unknown: keep all
        // Example: a dropped URL u1 and a kept URL u2 with the same local name leave that name in
        // keptNames, so the copy stays.
        for (const auto& url : droppedUrls) {
            // A dropped file row with no URL has no copy to consider.
            if (url.empty()) continue;
            const auto name = CFileHelper::localFileName(url, CServerNameKind::kURL);
            if (!name) {
                infoStoreRefusedName("file URL", url);
                continue;
            }
            if (keptNames.count(*name) || downloaded->count(*name)) continue;
            // Copies live under the enterprise folder's download directory by local name.
            const std::string path = ent + "/download/" + *name;
            if (FileManager::fileExists(path)) CFileHelper::deleteSingleFile(path);
        }
    } else {
        for (const auto& id : dropped) {
            // A notice's detail folder is a tree of the system's own; its name must still
            // stay one level below the folder of details.
            const auto path = CFileHelper::localFilePath(ent + "/infodir", id);
            if (!path) {
                infoStoreRefusedName("notice id", id);
                continue;
            }
            // The whole detail folder of the dropped notice is removed.
            if (FileManager::fileExists(*path)) FileManager::removeItem(*path);
        }
    }
    return kInfoStoreDone;
}

}  // namespace

// Synchronous merge for notices: null entries are skipped and no URLs are passed. Returns 1
// without a database, else the merge status.
int CInfoLocalDataManager::deleteUselessDataWithData(const CInfoNotiList& notices) {
    InfoStoreGuard lock;
    auto db = sqlHelper();
    if (!db) return 1;
    std::vector<std::pair<_GUID, CInfoListData*>> listed;
    for (const auto& data : notices)
        if (data) listed.emplace_back(data->m_notiObj()->infonotiid(), data.get());
    return infoStoreMerge(*db, kInfoContentNoti, listed, {});
}

// Synchronous merge for files; every listed file's URL, including those about to be skipped as
// unusable, joins the kept set.
int CInfoLocalDataManager::deleteUselessDataWithData(const CInfoFileList& files) {
    InfoStoreGuard lock;
    auto db = sqlHelper();
    if (!db) return 1;
    std::vector<std::pair<_GUID, CInfoListData*>> listed;
    std::vector<std::string> urls;
    for (const auto& data : files) {
        if (!data) continue;
        listed.emplace_back(data->m_fileObj()->infofileid(), data.get());
        urls.push_back(data->m_fileObj()->szUrl().value_or(""));
    }
    return infoStoreMerge(*db, kInfoContentFile, listed, urls);
}

namespace {

// Merges the server's list with the cached one (what the server no longer lists goes) and
// writes the items that can be stored whole. An item the server still lists but sent without
// a title or date is still listed: its cached row, marks and downloaded copy stay as they were.
template <class Item, class Usable, class Write>
void infoStoreWriteList(CInfoLocalDataManager& self, const std::vector<std::shared_ptr<Item>>& list,
                        const std::function<void(bool)>& complete, Usable usable, Write write) {
    // listed holds every non-null item so the merge keeps their rows; kept holds only those that
    // pass usable and get rewritten.
    std::vector<std::shared_ptr<Item>> listed;
    std::vector<std::shared_ptr<Item>> kept;
    for (const auto& data : list) {
        if (!data) continue;
        listed.push_back(data);
        if (usable(*data)) kept.push_back(data);
    }
    // One guard spans the merge and the writes; the merge's own guard nests inside it, and the
    // answer waits for this one.
    InfoStoreGuard lock;
    if (self.deleteUselessDataWithData(listed) != kInfoStoreDone)
        return infoStoreAnswer(complete, false);
    auto db = CInfoLocalDataManager::sqlHelper();
    if (!db) return infoStoreAnswer(complete, false);
    // Writes stop at the first failing item and its status becomes the result.
    int code = db->exec2([&] {
        for (const auto& data : kept) {
            int step = write(*db, *data);
            if (step != kInfoStoreDone) return step;
        }
        return kInfoStoreDone;
    });
    // Success needs both the merge and every write to end with the done status.
    infoStoreAnswer(complete, code == kInfoStoreDone);
}

}  // namespace

void CInfoLocalDataManager::writeInfoNotiList(CInfoNotiList list,
                                              std::function<void(bool)> complete) {
    queued([self = std::static_pointer_cast<CInfoLocalDataManager>(shared_from_this()),
            list = std::move(list), complete = std::move(complete)] {
        // Notices are usable with a valid id, a title and a create date, and are written with
        // infoStoreWriteNoti.
        infoStoreWriteList(
            *self, list, complete,
            [](const CInfoNotiSummaryData& data) {
                const auto& obj = *data.m_notiObj();
                return infoStoreUsable(obj.infonotiid(), obj.szTitle(), obj.createdate(), "notice");
            },
            infoStoreWriteNoti);
    });
}

void CInfoLocalDataManager::writeInfoFileList(CInfoFileList list,
                                              std::function<void(bool)> complete) {
    queued([self = std::static_pointer_cast<CInfoLocalDataManager>(shared_from_this()),
            list = std::move(list), complete = std::move(complete)] {
        // Files use the same test on their file object and are written with infoStoreWriteFile.
        infoStoreWriteList(
            *self, list, complete,
            [](const CInfoFileSummaryData& data) {
                const auto& obj = *data.m_fileObj();
                return infoStoreUsable(obj.infofileid(), obj.szTitle(), obj.createdate(), "file");
            },
            infoStoreWriteFile);
    });
}

// Adds or replaces comments without removing others. Null or empty-id comments are logged and
// skipped without failing the batch.
void CInfoLocalDataManager::writeInfoNotiComment(CInfoCommentList list,
                                                 std::function<void(bool)> complete) {
    queued([list = std::move(list), complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false);
        int code = db->exec2([&] {
            for (const auto& data : list) {
                if (!data || CGUID::isEmptyGUID(data->commentid())) {
                    ConsoleLog::write("information store: comment without id skipped");
                    continue;
                }
                int step = infoStoreWriteComment(*db, *data);
                if (step != kInfoStoreDone) return step;
            }
            return kInfoStoreDone;
        });
        infoStoreAnswer(complete, code == kInfoStoreDone);
    });
}

// Replaces a notice's comments: deletes every one of them whose id is not in keep, then writes the
// list.
void CInfoLocalDataManager::replaceInfoNotiCommentForInfo(const _GUID& notice,
                                                          CInfoCommentList list,
                                                          std::vector<_GUID> keep,
                                                          std::function<void(bool)> complete) {
    queued(
        [notice, list = std::move(list), keep = std::move(keep), complete = std::move(complete)] {
            InfoStoreGuard lock;
            auto db = sqlHelper();
            if (!db) return infoStoreAnswer(complete, false);
            int code = db->exec2([&] {
                std::string sql = "delete from infonoticomment where infonotiid = ?";
                // Example: two kept ids give "... where infonotiid = ? and commentid <> ? and
                // commentid <> ?", bound at positions 1, 2 and 3.
                for (size_t i = 0; i < keep.size(); ++i) sql += " and commentid <> ?";
                int step = db->prepareExecSQL(sql);
                if (step != 0) return step;
                db->putFieldNSString(infoStoreGuidText(notice), 1);
                for (size_t i = 0; i < keep.size(); ++i)
                    db->putFieldNSString(infoStoreGuidText(keep[i]), static_cast<int>(i) + 2);
                step = db->execSQL();
                // Deleting zero rows still ends with the done status, so the writes go ahead.
                if (step != kInfoStoreDone) return step;
                for (const auto& data : list) {
                    if (!data || CGUID::isEmptyGUID(data->commentid())) {
                        ConsoleLog::write("information store: comment without id skipped");
                        continue;
                    }
                    step = infoStoreWriteComment(*db, *data);
                    if (step != kInfoStoreDone) return step;
                }
                return kInfoStoreDone;
            });
            infoStoreAnswer(complete, code == kInfoStoreDone);
        });
}

void CInfoLocalDataManager::deleteInfoNotiCommentForInfo(const _GUID& notice,
                                                         std::function<void(bool)> complete) {
    // Deletes every comment of the notice; a notice with none still succeeds.
    queued([notice, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false);
        int code = db->exec2([&] {
            int step = db->prepareExecSQL("delete from infonoticomment where infonotiid = ?");
            if (step != 0) return step;
            db->putFieldNSString(infoStoreGuidText(notice), 1);
            return db->execSQL();
        });
        infoStoreAnswer(complete, code == kInfoStoreDone);
    });
}

// Sets one mark or date column of one notice or file row and answers whether a row changed.
void CInfoLocalDataManager::updateValue(const Value& value, SQLKvType valueType,
                                        const std::string& field, const _GUID& item,
                                        int32_t tableType, std::function<void(bool)> complete) {
    dispatchOffMainThread([value, valueType, field, item, tableType,
                           complete = std::move(complete)] {
        // Only notices and files have these columns; comments and other types answer false.
        if (tableType != kInfoContentNoti && tableType != kInfoContentFile)
            return infoStoreAnswer(complete, false);
        // Only the mark and date columns are updated; the name is never from outside.
        static const std::set<std::string> kInfoStoreFields = {
            "isfavorite", "readed", "favoritedate", "readeddate", "recvdate"};
        // The column name is matched against this fixed set before it is placed into the SQL.
        if (!kInfoStoreFields.count(field)) return infoStoreAnswer(complete, false);
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false);
        int code = db->exec2([&] {
            int step =
                db->prepareExecSQL("update " + *contentTypeToName(tableType) + " set " + field +
                                   " = ? where " + infoStoreIdColumn(tableType) + " = ?");
            if (step != 0) return step;
            // Double and date values bind as seconds, taken from the value's date when it has one;
            // every other type binds as an integer.
            if (valueType == kSQLKvDouble || valueType == kSQLKvDate)
                db->putFieldDouble(value.date() ? value.date()->seconds : value.doubleValue(), 1);
            else
                db->putFieldInt(value.intValue(), 1);
            db->putFieldNSString(infoStoreGuidText(item), 2);
            step = db->execSQL();
            // An id with no row changes nothing and answers false.
            if (step == kInfoStoreDone && db->changeRows() == 0) return 1;
            return step;
        });
        infoStoreAnswer(complete, code == kInfoStoreDone);
    });
}

void CInfoLocalDataManager::updateReadState(bool read, const _GUID& item, int32_t type,
                                            std::function<void(bool)> complete) {
    // Read is stored as 1 or 0 in the readed column.
    updateValue(Value(read ? 1 : 0), kSQLKvInt, "readed", item, type, std::move(complete));
}

void CInfoLocalDataManager::updateCollectState(bool favourite, const _GUID& item, int32_t type,
                                               std::function<void(bool)> complete) {
    updateValue(Value(favourite ? 1 : 0), kSQLKvInt, "isfavorite", item, type, std::move(complete));
}

// Sets the favourite mark of many rows of one type in one exec2 block; an empty list answers
// false.
void CInfoLocalDataManager::updateCollectStates(std::vector<std::pair<_GUID, bool>> marks,
                                                int32_t type, std::function<void(bool)> complete) {
    queued([marks = std::move(marks), type, complete = std::move(complete)] {
        if (marks.empty()) return infoStoreAnswer(complete, false);
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db) return infoStoreAnswer(complete, false);
        // The type is not checked here, so callers pass only notice or file types; both overloads
        // below do.
        const std::string sql = "update " + *contentTypeToName(type) +
                                " set isfavorite = ? where " + infoStoreIdColumn(type) + " = ?";
        int code = db->exec2([&] {
            for (const auto& [id, favourite] : marks) {
                // The same text is prepared for each item, and the first failure stops the batch.
                // Unlike updateValue, the changed row count is not checked.
                int step = db->prepareExecSQL(sql);
                if (step != 0) return step;
                db->putFieldInt(favourite ? 1 : 0, 1);
                db->putFieldNSString(infoStoreGuidText(id), 2);
                step = db->execSQL();
                if (step != kInfoStoreDone) return step;
            }
            return kInfoStoreDone;
        });
        infoStoreAnswer(complete, code == kInfoStoreDone);
    });
}

void CInfoLocalDataManager::updateCollectStateForData(const CInfoNotiList& list,
                                                      std::function<void(bool)> complete) {
    // Takes each listed notice's current favourite mark; null entries are skipped.
    std::vector<std::pair<_GUID, bool>> marks;
    for (const auto& data : list)
        if (data) marks.emplace_back(data->m_notiObj()->infonotiid(), data->m_bCollected());
    updateCollectStates(std::move(marks), kInfoContentNoti, std::move(complete));
}

void CInfoLocalDataManager::updateCollectStateForData(const CInfoFileList& list,
                                                      std::function<void(bool)> complete) {
    std::vector<std::pair<_GUID, bool>> marks;
    for (const auto& data : list)
        if (data) marks.emplace_back(data->m_fileObj()->infofileid(), data->m_bCollected());
    updateCollectStates(std::move(marks), kInfoContentFile, std::move(complete));
}

// Clears favourite and read on every file row with this URL, answering the ids of those rows as
// they were before the update.
void CInfoLocalDataManager::updateInfoFileStateWithUrl(
    const std::string& url, std::function<void(bool, std::vector<std::string>)> complete) {
    queued([url, complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db || db->prepareExecSQL("select infodocid from infodocument where fileurl = ?") != 0)
            return infoStoreAnswer(complete, false, std::vector<std::string>{});
        db->putFieldNSString(url, 1);
        std::vector<std::string> ids;
        // Only the id column is needed; the select's status is not checked, so the ids read are
        // answered either way.
        infoStoreSelect(*db, 1, [&] { ids.push_back(db->getFieldNSString(0)); });
        int code = db->exec2([&] {
            int step = db->prepareExecSQL(
                "update infodocument set isfavorite = 0, readed = 0 where fileurl = ?");
            if (step != 0) return step;
            db->putFieldNSString(url, 1);
            return db->execSQL();
        });
        // Success reflects the update alone.
        infoStoreAnswer(complete, code == kInfoStoreDone, std::move(ids));
    });
}

namespace {

// The stored read and favourite marks of an id, when a row exists.
std::optional<std::pair<bool, bool>> infoStoreStoredMarks(CSQLiteHelper& db, int32_t type,
                                                          const _GUID& id) {
    // Answers (read, favourite); nothing when the prepare fails or no row matches.
    const bool files = type == kInfoContentFile;
    if (db.prepareExecSQL(files ? "select * from infodocument where infodocid = ?"
                                : "select * from infonotification where infonotiid = ?") != 0)
        return std::nullopt;
    db.putFieldNSString(infoStoreGuidText(id), 1);
    std::optional<std::pair<bool, bool>> marks;
    // If several rows matched, the last one read wins.
    infoStoreSelect(db, kInfoStoreRowColumns, [&] {
        marks =
            std::make_pair(db.getFieldInt(files ? 9 : 10) != 0, db.getFieldInt(files ? 6 : 7) != 0);
    });
    return marks;
}

}  // namespace

namespace {

// Writes a pushed item, keeping the read and favourite marks a stored row of it already has.
template <class Item, class Write>
void infoStoreAddItem(const std::shared_ptr<Item>& data, int32_t type, const _GUID& id,
                      const std::function<void(bool)>& complete, Write write) {
    // Writes one pushed item under a single guard, so the mark lookup and the write are not split
    // by another operation.
    InfoStoreGuard lock;
    auto db = CInfoLocalDataManager::sqlHelper();
    if (!db || !data) return infoStoreAnswer(complete, false);
    // Without a stored row the item's own marks are written as they came.
    if (auto marks = infoStoreStoredMarks(*db, type, id)) {
        data->setM_bReaded(marks->first);
        data->setM_bCollected(marks->second);
        data->setM_bSelected(marks->second);
    }
    // A single write, with its status as the result.
    int code = db->exec2([&] { return write(*db, *data); });
    infoStoreAnswer(complete, code == kInfoStoreDone);
}

}  // namespace

void CInfoLocalDataManager::addInfoNotiData(std::shared_ptr<CInfoNotiSummaryData> data,
                                            std::function<void(bool)> complete) {
    queued([data = std::move(data), complete = std::move(complete)] {
        // A null item passes an empty id, but infoStoreAddItem answers false before the id is
        // used.
        infoStoreAddItem(data, kInfoContentNoti, data ? data->m_notiObj()->infonotiid() : _GUID{},
                         complete, infoStoreWriteNoti);
    });
}

void CInfoLocalDataManager::addInfoFileData(std::shared_ptr<CInfoFileSummaryData> data,
                                            std::function<void(bool)> complete) {
    queued([data = std::move(data), complete = std::move(complete)] {
        infoStoreAddItem(data, kInfoContentFile, data ? data->m_fileObj()->infofileid() : _GUID{},
                         complete, infoStoreWriteFile);
    });
}

void CInfoLocalDataManager::addComment(std::shared_ptr<CInfoNotiCommentData> comment,
                                       std::function<void(bool)> complete) {
    // Writes one comment as given; unlike the list writers, there is no empty-id check here.
    queued([comment = std::move(comment), complete = std::move(complete)] {
        InfoStoreGuard lock;
        auto db = sqlHelper();
        if (!db || !comment) return infoStoreAnswer(complete, false);
        int code = db->exec2([&] { return infoStoreWriteComment(*db, *comment); });
        infoStoreAnswer(complete, code == kInfoStoreDone);
    });
}
