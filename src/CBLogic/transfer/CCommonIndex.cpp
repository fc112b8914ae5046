/*
 * Stores message index rows per enterprise and per message type, each type in its own SQLite file
 * at "<userpath>/ent/<enterprise>/<type name>.db". Parallel tables of type names and layouts give
 * each type its create, index and insert statements, built once in layoutOf. bindRow and readRow
 * map a CMessageInstanceObj to and from those columns by position. The instance operations work on
 * the store's connection _sql, opened first by OpenCommonIndexTable; each statement runs on a
 * helper over the same handle while the connection is held. The push-message operations open a
 * fresh store for every call through withPushStore, and installCommonIndexTables registers table
 * creation with the enterprise folder set-up.
 */
#include "CCommonIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "CCommonIndexTables.h"
#include "CContext.h"
#include "CWriteLog.h"
#include "FileManager.h"

namespace {

// The columns beyond the base ones that a layout adds.
enum class Extra { Base, Important, MessageIds, NodeCode };

// The SQL text derived for one type; table is also the type name and the file stem.
struct Layout {
    std::string table;
    Extra extra = Extra::Base;
    std::string create;
    std::string index;
    std::string insert;
};

// The files are opened by several connections at once (the send queue's own, the short ones of
// the class operations, those of the screens): a connection waits this long for another's lock
// to go instead of failing at once, which would lose a queue's write or give an empty read.
constexpr const char* kCommonIndexBusyTimeout = "pragma busy_timeout=5000";

// Indexed by type number: the name is both the table name and the stem of the file's name.
constexpr const char* kTypeNames[] = {"waitingsend", "waitingread", "historyaffair",
                                      "recvinfo",    "systeminfo",  "download",
                                      "EMAIL",       "RSS",         "favorite"};
constexpr int32_t kTypeCount = static_cast<int32_t>(std::size(kTypeNames));

// Type 2 has a name but no table.
constexpr std::optional<Extra> kTypeExtras[] = {
    Extra::Base,      Extra::NodeCode,   std::nullopt,      Extra::NodeCode, Extra::MessageIds,
    Extra::Important, Extra::MessageIds, Extra::MessageIds, Extra::NodeCode};
// Keeps the two tables the same length, so the type number indexes both.
static_assert(std::size(kTypeExtras) == std::size(kTypeNames));

// Column counts by layout: Base 13, Important 14, MessageIds 17, NodeCode 18. The declared text,
// the names and the placeholder count grow together, so the insert always has one "?" per named
// column.
Layout makeLayout(const std::string& table, Extra extra) {
    std::string declared =
        "id text,extendid blob,messagetype integer,sender integer,receiver integer,"
        "sendtime real,replytime real,readstatus integer,status integer,"
        "enterprisenumber integer,title text,contents text,targettype integer";
    std::string names =
        "id,extendid,messagetype,sender,receiver,sendtime,replytime,readstatus,status,"
        "enterprisenumber,title,contents,targettype";
    int columns = 13;
    if (extra == Extra::Important) {
        declared += ",important integer";
        names += ",important";
        columns += 1;
    } else if (extra != Extra::Base) {
        // MessageIds and NodeCode share these four columns; NodeCode adds nodecode after them, as
        // the 18th column.
        declared += ",messageid blob,parentmessageid blob,important integer,param text";
        names += ",messageid,parentmessageid,important,param";
        columns += 4;
        if (extra == Extra::NodeCode) {
            declared += ",nodecode text";
            names += ",nodecode";
            columns += 1;
        }
    }
    std::string placeholders;
    // Example: 3 columns give "?,?,?".
    for (int i = 0; i < columns; ++i) placeholders += i ? ",?" : "?";
    Layout layout;
    layout.table = table;
    layout.extra = extra;
    layout.create = "create table " + table + "(" + declared + ")";
    // The index name is the table name plus "index", e.g. "waitingreadindex" on column id.
    layout.index = "create index " + table + "index on " + table + "(id)";
    layout.insert = "insert into " + table + "(" + names + ") values(" + placeholders + ")";
    return layout;
}

// The layout of a type that has a table; null otherwise.
const Layout* layoutOf(int32_t type) {
    // A function-local static is built once, even with concurrent first calls, and the pointers
    // handed out stay valid for the rest of the program.
    static const auto layouts = [] {
        std::array<std::optional<Layout>, std::size(kTypeNames)> all;
        for (int32_t t = 0; t < kTypeCount; ++t)
            if (kTypeExtras[t]) all[t] = makeLayout(kTypeNames[t], *kTypeExtras[t]);
        return all;
    }();
    // Out-of-range types and type 2 both answer null, so every table operation rejects them.
    if (type < 0 || type >= kTypeCount || !layouts[type]) return nullptr;
    return &*layouts[type];
}

std::string enterpriseFolder(int32_t enterprisenumber) {
    auto context = CContext::GetContext();
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    // No context or an empty user path gives an empty folder. Path then answers empty, and callers
    // stop before touching any file.
    if (userpath.empty()) return {};
    // Example: enterprise 42 gives "<userpath>/ent/42".
    return userpath + "/ent/" + std::to_string(enterprisenumber);
}

int bindText(CSQLiteHelper& sql, const std::optional<std::string>& text, int param) {
    // A missing text is stored as NULL, not as an empty string.
    return text ? sql.putFieldNSString(*text, param) : sql.putFieldNull(param);
}

int bindDate(CSQLiteHelper& sql, const std::optional<Date>& date, int param) {
    // A missing date is stored as 0 seconds.
    return sql.putFieldDouble(date ? date->seconds : 0, param);
}

// A GUID column: up to 16 bytes over zeros. A blob of another length is not what the store
// wrote; its first bytes are taken rather than reading past it.
_GUID readGUID(const CSQLiteHelper& sql, int column) {
    std::span<const uint8_t> bytes = sql.getFieldByte(column);
    uint8_t padded[16] = {};
    // Copies at most 16 bytes: a shorter blob leaves the rest zero, and a longer one is cut at 16.
    std::memcpy(padded, bytes.data(), std::min<size_t>(bytes.size(), sizeof padded));
    return guidFromBytes(padded);
}

int bindRow(CSQLiteHelper& sql, const Layout& layout, const CMessageInstanceObj& mi) {
    int rc = kSQLiteOK;
    // Records the first failing code only: binding goes on after a failure, but the caller gets
    // that first code.
    auto keep = [&rc](int code) {
        if (rc == kSQLiteOK) rc = code;
    };
    // Parameters here are 1-based and readRow's columns are 0-based; both follow the column order
    // in makeLayout, so parameter n matches column n-1.
    keep(bindText(sql, mi.szExtendid(), 1));
    keep(sql.putFieldGUID(mi.extendid(), 2));
    keep(sql.putFieldInt(mi.nMessagetype(), 3));
    keep(sql.putFieldInt(mi.nSender(), 4));
    keep(sql.putFieldInt(mi.nReceiver(), 5));
    keep(bindDate(sql, mi.sendtime(), 6));
    keep(bindDate(sql, mi.replytime(), 7));
    keep(sql.putFieldInt(mi.nReadstatus(), 8));
    keep(sql.putFieldInt(mi.nStatus(), 9));
    keep(sql.putFieldInt(mi.nEnterprisenumber(), 10));
    keep(bindText(sql, mi.szTitle(), 11));
    keep(bindText(sql, mi.szContent(), 12));
    keep(sql.putFieldInt(mi.nTargettype(), 13));
    switch (layout.extra) {
        case Extra::Base:
            break;
        case Extra::Important:
            keep(sql.putFieldInt(mi.nImportant(), 14));
            break;
        case Extra::NodeCode:
            // nodecode is parameter 18; the fallthrough then binds the four shared MessageIds
            // parameters 14 to 17.
            keep(bindText(sql, mi.szNodeCode(), 18));
            [[fallthrough]];
        case Extra::MessageIds:
            keep(sql.putFieldGUID(mi.messageid(), 14));
            keep(sql.putFieldGUID(mi.parentmessageid(), 15));
            keep(sql.putFieldInt(mi.nImportant(), 16));
            keep(bindText(sql, mi.szParam(), 17));
            break;
    }
    return rc;
}

std::shared_ptr<CMessageInstanceObj> readRow(const CSQLiteHelper& sql, const Layout& layout) {
    auto mi = std::make_shared<CMessageInstanceObj>();
    mi->setSzExtendid(sql.getFieldNSString(0));
    mi->setExtendid(readGUID(sql, 1));
    mi->setNMessagetype(sql.getFieldInt(2));
    mi->setNSender(sql.getFieldInt(3));
    mi->setNReceiver(sql.getFieldInt(4));
    mi->setSendtime(sql.getFieldNSDate(5));
    mi->setReplytime(sql.getFieldNSDate(6));
    mi->setNReadstatus(sql.getFieldInt(7));
    mi->setNStatus(sql.getFieldInt(8));
    mi->setNEnterprisenumber(sql.getFieldInt(9));
    mi->setSzTitle(sql.getFieldNSString(10));
    mi->setSzContent(sql.getFieldNSString(11));
    mi->setNTargettype(sql.getFieldInt(12));
    switch (layout.extra) {
        case Extra::Base:
            break;
        case Extra::Important:
            mi->setNImportant(sql.getFieldInt(13));
            break;
        case Extra::NodeCode:
            // Column 17 is nodecode; the fallthrough reads the shared columns 13 to 16.
            mi->setSzNodeCode(sql.getFieldNSString(17));
            [[fallthrough]];
        case Extra::MessageIds:
            mi->setMessageid(readGUID(sql, 13));
            mi->setParentmessageid(readGUID(sql, 14));
            mi->setNImportant(sql.getFieldInt(15));
            mi->setSzParam(sql.getFieldNSString(16));
            break;
    }
    return mi;
}

// A folder name that stays inside its parent.
bool isPlainFileName(const std::string& name) {
    // Rejects "", ".", ".." and any name containing '/', such as "a/b".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// What the enterprise folder set-up asks of the store.
class CommonIndexTables : public CCommonIndexTables {
public:
    void CreateCommonIndexTable(int32_t enterprisenumber, int32_t type) override {
        CCommonIndex::CreateCommonIndexTable(enterprisenumber, type);
    }
};

}  // namespace

// Type 2 has a name, so Path builds a file path for it even though layoutOf answers null.
std::optional<std::string> CCommonIndex::typeName(int32_t type) {
    if (type < 0 || type >= kTypeCount) return std::nullopt;
    return kTypeNames[type];
}

std::string CCommonIndex::Path(int32_t enterprisenumber, int32_t type) {
    auto name = typeName(type);
    const std::string folder = enterpriseFolder(enterprisenumber);
    if (!name || folder.empty()) return {};
    return folder + "/" + *name + ".db";
}

void CCommonIndex::CreateCommonIndexTable(int32_t enterprisenumber, int32_t type) {
    const Layout* layout = layoutOf(type);
    const std::string path = Path(enterprisenumber, type);
    // Type 2 and a store with no user path return here, before any file is created.
    if (!layout || path.empty()) return;
    CSQLiteHelper db;
    if (db.openTable(path, kSQLiteOpenReadWriteCreate) != kSQLiteOK) {
        CWriteLog::sharedWriteLog("common index: cannot open " + path);
        return;
    }
    // On an existing file both statements fail at prepare and change nothing.
    db.immediateExecSQL(layout->create);
    db.immediateExecSQL(layout->index);
    db.closeTable();
}

int CCommonIndex::OpenCommonIndexTable(int32_t enterprisenumber, int32_t type, int flags) {
    const std::string path = Path(enterprisenumber, type);
    if (path.empty()) return kSQLiteCantOpen;
    const int rc = _sql.openTable(path, flags);
    // The busy timeout is set only on a connection that did open; on failure the open's code is
    // answered.
    if (rc == kSQLiteOK) _sql.immediateExecSQL(kCommonIndexBusyTimeout);
    return rc;
}

int CCommonIndex::AddIndexOnTable(int32_t type, const CMessageInstanceObj& messageinstance) {
    const Layout* layout = layoutOf(type);
    // kSQLiteError for a type without a table.
    if (!layout) return kSQLiteError;
    // Held from prepare to finalize: a row never lands in another thread's open transaction
    // on the shared connection (nor is it rolled back with it).
    auto hold = _sql.holdConnection();
    // The statement borrows the open handle, so OpenCommonIndexTable must have succeeded before
    // any of these operations.
    CSQLiteHelper statement(_sql.m_sqlhandle());
    int rc = statement.prepareExecSQL(layout->insert);
    if (rc != kSQLiteOK) return rc;
    rc = bindRow(statement, *layout, messageinstance);
    if (rc != kSQLiteOK) {
        statement.finalizeStatement();
        return rc;
    }
    // Success is execSQL's code, kSQLiteDone in InsertPushMessage's reading, not kSQLiteOK.
    return statement.execSQL();
}

int CCommonIndex::GetIndexsOnTable(int32_t type,
                                   std::optional<ObjectArray<CMessageInstanceObj>>* array,
                                   const std::string& condition, const SQLKvList& values) {
    const Layout* layout = layoutOf(type);
    if (!layout) return kSQLiteError;
    auto hold = _sql.holdConnection();
    CSQLiteHelper statement(_sql.m_sqlhandle());
    // condition is appended verbatim after the table name, so it carries its own "where"
    // (GetPushMessage passes "where enterprisenumber=?"); values are bound to its placeholders.
    int rc = statement.prepareExecSQL("select * from " + layout->table + " " + condition);
    if (rc != kSQLiteOK) return rc;
    rc = statement.putField(values);
    if (rc != kSQLiteOK) {
        statement.finalizeStatement();
        return rc;
    }
    // A step that fails part way (busy, I/O, a damaged page) must not pass for a table that
    // ends there: the rows read so far are dropped and the step's code answered.
    ObjectArray<CMessageInstanceObj> rows;
    while (statement.selectRowContinue(rc)) rows.push_back(readRow(statement, *layout));
    statement.finalizeStatement();
    if (rc != kSQLiteDone) return rc;
    // On failure *array is left as it was; on success even zero rows give an engaged, empty list,
    // answered with kSQLiteOK.
    if (array) *array = std::move(rows);
    return kSQLiteOK;
}

int CCommonIndex::GetIndexsOnTable(int32_t type,
                                   std::optional<ObjectArray<CMessageInstanceObj>>* array,
                                   const std::string& condition) {
    return GetIndexsOnTable(type, array, condition, {});
}

// Shared by modify and delete; sql is taken as given, and its placeholders are filled from values.
int CCommonIndex::runStatement(const std::string& sql, const SQLKvList& values) {
    auto hold = _sql.holdConnection();
    CSQLiteHelper statement(_sql.m_sqlhandle());
    int rc = statement.prepareExecSQL(sql);
    if (rc != kSQLiteOK) return rc;
    rc = statement.putField(values);
    if (rc != kSQLiteOK) {
        statement.finalizeStatement();
        return rc;
    }
    return statement.execSQL();
}

int CCommonIndex::ModifyIndexOnTable(const std::string& sql, const SQLKvList& values) {
    return runStatement(sql, values);
}

int CCommonIndex::ModifyIndexOnTable(const std::string& sql) {
    return runStatement(sql, {});
}

int CCommonIndex::DeleteIndexOnTable(int32_t type, const std::string& condition,
                                     const SQLKvList& values) {
    const Layout* layout = layoutOf(type);
    if (!layout) return kSQLiteError;
    // Unlike GetIndexsOnTable, this condition comes without "where": "id=?" becomes "delete from
    // <table> where id=?".
    return runStatement("delete from " + layout->table + " where " + condition, values);
}

int CCommonIndex::DeleteIndexOnTable(int32_t type, const std::string& condition) {
    return DeleteIndexOnTable(type, condition, {});
}

// --- The push-message operations ------------------------------------------------------------

namespace {

// Runs the work on a store with the enterprise's file of the type open read-write; the
// open's code when it does not open.
template <typename Work>
int withPushStore(int32_t enterprisenumber, int32_t type, Work&& work) {
    // A store used for one call only; it never shares its connection with the caller's stores.
    CCommonIndex store;
    int rc = store.OpenCommonIndexTable(enterprisenumber, type, kSQLiteOpenReadWrite);
    if (rc != kSQLiteOK) return rc;
    return work(store);
}

}  // namespace

int32_t CCommonIndex::GetWaitingReadTableCount(int32_t enterprisenumber) {
    int32_t count = 0;
    // The code from withPushStore is dropped: an open, prepare or step failure gives a count of 0.
    withPushStore(enterprisenumber, kWaitingRead, [&](CCommonIndex& store) {
        CSQLiteHelper statement(store.m_sql().m_sqlhandle());
        int rc = statement.prepareExecSQL("select count(id) from waitingread");
        if (rc == kSQLiteOK && statement.selectRowContinue()) count = statement.getFieldInt(0);
        statement.finalizeStatement();
        return rc;
    });
    return count;
}

int CCommonIndex::AddPushMessage(int32_t enterprisenumber, int32_t type,
                                 const CMessageInstanceObj& mi) {
    return withPushStore(enterprisenumber, type,
                         [&](CCommonIndex& store) { return store.AddIndexOnTable(type, mi); });
}

int CCommonIndex::InsertPushMessage(int32_t enterprisenumber, int32_t type,
                                    const CMessageInstanceObj& mi) {
    return withPushStore(enterprisenumber, type, [&](CCommonIndex& store) {
        std::optional<ObjectArray<CMessageInstanceObj>> existing;
        // The row is looked up by id, which holds szExtendid; a missing extendid is looked up as
        // "".
        int rc = store.GetIndexsOnTable(type, &existing, "where id=?",
                                        CCommonIndex::idValue(mi.szExtendid().value_or("")));
        // A read that failed cannot tell whether the row is there: nothing is added, which
        // might make a second row. SQLite's generic error 1 must not pass for "written" (1).
        if (rc != kSQLiteOK) return rc == kSQLiteError ? kSQLiteStatementError : rc;
        // Answers 0 when the row is already there; existing is engaged here because the read
        // answered kSQLiteOK.
        if (!existing->empty()) return 0;
        rc = store.AddIndexOnTable(type, mi);
        // Answers 1 for a written row, 0 for one already present, and otherwise the error code,
        // with kSQLiteError remapped so it cannot be read as 1.
        if (rc == kSQLiteDone) return 1;
        return rc == kSQLiteError ? kSQLiteStatementError : rc;
    });
}

int CCommonIndex::GetPushMessage(int32_t enterprisenumber, int32_t type,
                                 const std::string& condition, const SQLKvList& values,
                                 std::optional<ObjectArray<CMessageInstanceObj>>* list) {
    return withPushStore(enterprisenumber, type, [&](CCommonIndex& store) {
        return store.GetIndexsOnTable(type, list, condition, values);
    });
}

int CCommonIndex::GetPushMessage(int32_t enterprisenumber, int32_t type,
                                 const std::string& condition,
                                 std::optional<ObjectArray<CMessageInstanceObj>>* list) {
    return GetPushMessage(enterprisenumber, type, condition, {}, list);
}

int CCommonIndex::GetPushMessage(int32_t enterprisenumber, int32_t type,
                                 std::optional<ObjectArray<CMessageInstanceObj>>* list) {
    // An enterprise number below 1 reads every row of the type, with no condition.
    if (enterprisenumber < 1) return GetPushMessage(enterprisenumber, type, "", {}, list);
    return GetPushMessage(enterprisenumber, type, "where enterprisenumber=?",
                          {CSQLKv("enterprisenumber", Value(enterprisenumber), kSQLKvInt)}, list);
}

int CCommonIndex::DeletePushMessage(int32_t enterprisenumber, int32_t type,
                                    const std::string& extendid) {
    const int rc = withPushStore(enterprisenumber, type, [&](CCommonIndex& store) {
        return store.DeleteIndexOnTable(type, "id=?", CCommonIndex::idValue(extendid));
    });
    // Files are removed only after the row's delete answered kSQLiteDone; any other code leaves
    // them in place.
    if (rc != kSQLiteDone) return rc;
    // Email and RSS share the "RSS" files folder; types other than those and recvinfo have no
    // files to remove.
    const char* filesFolder = type == kEmail || type == kRSS ? "RSS"
                              : type == kRecvInfo            ? "recvinfo"
                                                             : nullptr;
    // The id becomes a file name, so a name with '/' or a dot entry is skipped rather than
    // resolved outside the folder.
    if (filesFolder && isPlainFileName(extendid)) {
        const std::string folder = enterpriseFolder(enterprisenumber);
        if (!folder.empty()) FileManager::removeItem(folder + "/" + filesFolder + "/" + extendid);
    }
    return rc;
}

void CCommonIndex::installCommonIndexTables() {
    CCommonIndexTables::setShared(std::make_shared<CommonIndexTables>());
}

SQLKvList CCommonIndex::idValue(const std::string& id) {
    // The id is always bound as text, matching the id column's text type.
    return {CSQLKv("id", Value(id), kSQLKvText)};
}
