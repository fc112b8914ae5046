/*
 * Stores the rows of one enterprise's data sources in SQLite files under the user's directory:
 * plain tables in one file, tables whose names start with enc_ in a password-protected file, and a
 * master table in the plain file recording the table, dsid and modification time of each data
 * source of type 0. A CDataSourceHelper is made over one CDataSource; its methods create, drop,
 * query and change that table, apply received row sets and merge downloaded offline packages.
 * Plain-table helpers run over the process-wide connection registered after login when there is
 * one, otherwise each operation opens and closes a connection of its own. The operations first
 * take holdConnection(), which serialises work on the shared connection and moves the helper over
 * to a replacement registered for the same file. Before a table is created or rebuilt, its twin in
 * the other file, when the master table records one, is dropped.
 */
#include "CDataSourceHelper.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Bundle.h"
#include "CContext.h"
#include "CFileHelper.h"
#include "CSQLiteHelper.h"
#include "Calendar.h"
#include "ConsoleLog.h"
#include "NSDateExtend.h"

namespace {

constexpr int kSQLiteGenericError = 1;

// The shared connection: registered after login, unregistered at logout, used from the
// worker threads that run the store. path is the file it was opened on.
struct SharedConnection {
    // Guards handler and path together, so a reader never sees a handler paired with another
    // connection's path.
    std::mutex mutex;
    // Empty while no connection is registered; helpers made then open their own connection for
    // each operation.
    std::shared_ptr<CSQLiteHelper> handler;
    std::string path;
};

// A function-local static, so the shared state is built on first use whatever order other statics
// start up in.
SharedConnection& sharedConnection() {
    static SharedConnection shared;
    return shared;
}

// Swaps in the new handler and path under the lock. previous keeps the old handler alive until the
// function returns, so if this was its last reference it is destroyed after the lock is released,
// not while other threads wait on the mutex.
void registerSharedConnection(std::shared_ptr<CSQLiteHelper> handler, std::string path) {
    std::shared_ptr<CSQLiteHelper> previous;
    {
        std::lock_guard lock(sharedConnection().mutex);
        previous = std::exchange(sharedConnection().handler, std::move(handler));
        sharedConnection().path = std::move(path);
    }
}

// Copies both under one lock so the returned handler and path always belong together; the caller's
// copy keeps that connection object alive even if it is replaced meanwhile.
std::pair<std::shared_ptr<CSQLiteHelper>, std::string> registeredSharedConnection() {
    std::lock_guard lock(sharedConnection().mutex);
    return {sharedConnection().handler, sharedConnection().path};
}

// A database file goes with its journal and write-ahead files: a journal left behind would
// be played back into the file that takes its place.
void deleteDatabaseFiles(const std::string& path) {
    // The empty suffix is the database file itself; the others are SQLite's rollback journal,
    // write-ahead log and shared-memory index for that file.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        CFileHelper::deleteFileDir(path + suffix);
    }
}

// SQLite's generic error must not read as the store's success.
int storeCode(int code) {
    return code == kSQLiteGenericError ? kSQLiteStatementError : code;
}

// Only text is lowered, so prefix must already be lower case: startsWithIgnoringCase("Enc_T",
// "enc_") is true, but a prefix "ENC_" would never match. Text shorter than prefix is false.
bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Same length plus a prefix match over the whole text, so "Master" equals "master"; b must be
// lower case for the same reason as above.
bool equalsIgnoringCase(const std::string& a, std::string_view b) {
    return a.size() == b.size() && startsWithIgnoringCase(a, b);
}

// Every value this file binds is bound as text, whatever the column.
CSQLKv textItem(const std::string& key, std::string value) {
    return CSQLKv(key, Value(std::move(value)), kSQLKvText);
}

// Null entries are skipped, so the result may be shorter than pairs; callers read an empty result
// as nothing left to write.
SQLKvList textItems(const DSKeyValueList& pairs) {
    SQLKvList items;
    items.reserve(pairs.size());
    for (const auto& pair : pairs) {
        if (pair) items.push_back(textItem(pair->szKey(), pair->szValue()));
    }
    return items;
}

// Quotes each name with sqlIdentifier and puts suffix after it: names a, b with suffix "=?" and
// separator " and " give quoted a, "=?", " and ", quoted b, "=?". An empty list gives an empty
// text.
std::string joinedIdentifiers(const std::vector<std::string>& names, std::string_view suffix,
                              std::string_view separator) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += separator;
        out += CSQLiteHelper::sqlIdentifier(name);
        out += suffix;
    }
    return out;
}

// Every column is declared text: columns id, name give create table <table> (<id> text,<name>
// text), each name quoted.
std::string createTableSQL(const std::string& table, const std::vector<std::string>& columns) {
    return "create table " + CSQLiteHelper::sqlIdentifier(table) + " (" +
           joinedIdentifiers(columns, " text", ",") + ")";
}

std::string dropTableSQL(const std::string& table) {
    return "drop table " + CSQLiteHelper::sqlIdentifier(table);
}

// "%", "_" and the escape character itself stand for themselves in a "contains" test.
std::string likeContains(const std::string& value) {
    std::string pattern = "%";
    for (char c : value) {
        if (c == '%' || c == '_' || c == '\\') pattern += '\\';
        pattern += c;
    }
    pattern += '%';
    return pattern;
}

// Keeps empty items: "a,,b" gives a, "", b; "" gives one empty item; "a," ends with an empty item.
// When no comma is left, comma - start with npos makes substr take the rest of the text.
std::vector<std::string> splitAtComma(const std::string& text) {
    std::vector<std::string> items;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

// Doubles each single quote, the SQL way of writing one inside a quoted literal: it's becomes
// it''s. Other characters pass unchanged.
std::string doubledQuotes(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

// Union in first-seen order, first list before second: id, name and name, age give id, name, age.
std::vector<std::string> distinctKeys(const std::vector<std::string>& first,
                                      const std::vector<std::string>& second) {
    std::vector<std::string> keys;
    for (const auto* list : {&first, &second}) {
        for (const auto& key : *list) {
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    }
    return keys;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The current time in the fixed-width text form that master rows and package change times use.
std::string nowText() {
    return NSDateExtend::formatNSDate(Calendar::now(), "yyyy-MM-dd HH:mm:ss");
}

// ---- Master table statements on an open connection ----

bool masterRowExists(CSQLiteHelper& db, const std::string& dsid) {
    // The statement is finalized whatever happened, so a failed prepare or bind leaves nothing
    // open on db; any failure reads as not found.
    bool found = false;
    if (db.prepareSelect({CDataSourceHelper::kMasterTable}, {"dsid"}, "dsid=?") == 0 &&
        db.putField({textItem("dsid", dsid)}) == 0) {
        found = db.execStatement() == kSQLiteRow;
    }
    db.finalizeStatement();
    return found;
}

// Runs a statement the caller has already prepared and bound. A failed prepareCode finalizes and
// maps the code; otherwise a done result from execSQL becomes kDSSuccess and any other code goes
// through storeCode.
int runPrepared(CSQLiteHelper& db, int prepareCode) {
    if (prepareCode != 0) {
        db.finalizeStatement();
        return storeCode(prepareCode);
    }
    int code = db.execSQL();
    return code == kSQLiteDone ? kDSSuccess : storeCode(code);
}

// values must hold at least four entries in the order tablename, dsname, dsid, modifydate;
// ModifyMasterTable checks that length before calling.
int insertMasterRow(CSQLiteHelper& db, const std::vector<std::string>& values) {
    SQLKvList row{textItem("tablename", values[0]), textItem("dsname", values[1]),
                  textItem("dsid", values[2]), textItem("modifydate", values[3])};
    return runPrepared(db, db.prepareInsert(CDataSourceHelper::kMasterTable, row));
}

// Keeps one master row per dsid: an existing row is left as it is, modification date included, and
// the call succeeds.
int masterInsert(CSQLiteHelper& db, const std::string& table, const std::string& dsid) {
    if (masterRowExists(db, dsid)) return kDSSuccess;
    return insertMasterRow(db, {table, "", dsid, nowText()});
}

// Removes every master row with this dsid; a delete that matches none still runs to done and
// counts as success.
int masterDelete(CSQLiteHelper& db, const std::string& dsid) {
    return runPrepared(db,
                       db.prepareDelete(CDataSourceHelper::kMasterTable, {textItem("dsid", dsid)}));
}

}  // namespace

// ---- Creation and connection ----

CDataSourceHelper::CDataSourceHelper(int enterprisenumber, std::shared_ptr<CDataSource> datasource)
    : m_nEnterprisenumberValue(enterprisenumber), m_datasourceValue(std::move(datasource)) {
    // A helper without a data source works with an empty table name, which counts as plain.
    const std::string table = m_datasourceValue ? m_datasourceValue->m_szTable() : std::string();
    // A name starting with enc_ in any case selects the encrypted file and its password; any other
    // name is plain.
    m_texttypeValue = isEncryptedTableName(table) ? 1 : 0;
    // Only plain helpers take the registered connection and its path; encrypted helpers keep
    // m_dshandler null and never run over it.
    if (m_texttypeValue == 0) std::tie(m_dshandler, m_dspath) = registeredSharedConnection();
    // Over a shared connection the helper's own CSQLiteHelper is built on the same SQLite handle
    // instead of opening a file.
    m_sqlhelper = m_dshandler ? std::make_unique<CSQLiteHelper>(m_dshandler->m_sqlhandle())
                              : std::make_unique<CSQLiteHelper>();
}

CDataSourceHelper::~CDataSourceHelper() = default;

std::string CDataSourceHelper::dataSourcePath(int enterprisenumber, const std::string& fileName) {
    auto context = CContext::GetContext();
    const std::string userpath = context ? context->m_szUserpath() : std::string();
    return userpath + "/ent/" + std::to_string(enterprisenumber) + "/" + fileName;
}

bool CDataSourceHelper::isEncryptedTableName(const std::string& table) {
    return startsWithIgnoringCase(table, "enc_");
}

// Refuses names that cannot or must not be data tables: empty, with an embedded NUL, SQLite's own
// sqlite_ tables, and names equal to the master or offline-list table.
bool CDataSourceHelper::isUsableTableName(const std::string& table) {
    return !table.empty() && table.find('\0') == std::string::npos &&
           !startsWithIgnoringCase(table, "sqlite_") && !equalsIgnoringCase(table, kMasterTable) &&
           !equalsIgnoringCase(table, kOfflineListTable);
}

bool CDataSourceHelper::usesSharedConnection() const {
    return m_dshandler != nullptr;
}

// The file the helper's table lives in, chosen by whether its name marks it encrypted.
std::string CDataSourceHelper::DSPath() const {
    return dataSourcePath(m_nEnterprisenumberValue,
                          m_texttypeValue == 1 ? kCipherDSFile : kClearDSFile);
}

// Opens a connection for the statements that follow. Encrypted tables need a password first and
// fail with kDSNoPassword without one; plain helpers over the shared connection return 0 at once
// because that handle is already open, and closeTable leaves it open to match.
int CDataSourceHelper::OpenTableWithTextType(const std::string& path) {
    if (m_texttypeValue == 1) {
        auto password = ShowCerPswVerityView();
        if (!password) return kDSNoPassword;
        return m_sqlhelper->openTable(path, password, kSQLiteOpenShared);
    }
    if (usesSharedConnection()) return 0;
    return m_sqlhelper->openTable(path, kSQLiteOpenShared);
}

void CDataSourceHelper::closeTable() {
    if (!usesSharedConnection()) m_sqlhelper->closeTable();
}

std::optional<std::string> CDataSourceHelper::ShowCerPswVerityView() {
    return std::nullopt;
}

// Works on a connection of its own, not the shared one; the result of modifyDBPassword is not
// passed on.
void CDataSourceHelper::ModifyDataSourcePassword(int enterprisenumber, const std::string& oldpsw,
                                                 const std::string& newpsw) {
    CSQLiteHelper db;
    db.modifyDBPassword(dataSourcePath(enterprisenumber, kCipherDSFile), oldpsw, newpsw);
}

// Registers a connection only when the file exists and opens; otherwise whatever was registered
// before stays. A type other than 0 picks the cipher file, opened here without a password.
void CDataSourceHelper::InitDataSourceHelperDSHandler(int enterprisenumber, int type) {
    const std::string path =
        dataSourcePath(enterprisenumber, type != 0 ? kCipherDSFile : kClearDSFile);
    if (!CFileHelper::isFileDirExist(path)) return;
    auto handler = std::make_shared<CSQLiteHelper>();
    if (handler->openTable(path, kSQLiteOpenShared) != 0) return;
    registerSharedConnection(std::move(handler), path);
}

// Shares the caller's open handle rather than opening the file again; the recorded path is the
// handle's file name, which holdConnection and DestoryDataSource compare as exact text with the
// paths they build.
void CDataSourceHelper::initDataSourceHelperWithDSHandler(const CSQLiteHelper& handler) {
    auto borrowed = std::make_shared<CSQLiteHelper>(handler.m_sqlhandle());
    registerSharedConnection(std::move(borrowed), handler.fileName());
}

void CDataSourceHelper::CloseDataSourceHelperDSHandler(int) {
    registerSharedConnection(nullptr, "");
    // The connection closes here, or with the last helper still working over it.
}

// The argument is not used: there is one registration for the whole process.
std::shared_ptr<CSQLiteHelper> CDataSourceHelper::DataSourceHelperDSHandler(int) {
    std::lock_guard lock(sharedConnection().mutex);
    return sharedConnection().handler;
}

// Runs operation with the registered connection held; with none registered it returns false and
// does not run it. db borrows the shared handle only for this call.
bool CDataSourceHelper::RunOnDataSourceHelperDSHandler(
    const std::function<void(CSQLiteHelper&)>& operation) {
    while (true) {
        auto shared = DataSourceHelperDSHandler(0);
        if (!shared) return false;
        CSQLiteHelper db(shared->m_sqlhandle());
        // Taking the hold may wait while other threads work over the same connection.
        auto hold = db.holdConnection();
        // Replaced while this thread waited: the new connection is the one to use.
        if (DataSourceHelperDSHandler(0) != shared) continue;
        if (operation) operation(db);
        return true;
    }
}

// Helpers without a shared connection get an empty hold and take no lock.
CSQLiteConnectionHold CDataSourceHelper::holdConnection() {
    if (!m_dshandler) return {};
    while (true) {
        auto [current, path] = registeredSharedConnection();
        // The file's connection was replaced (its data destroyed and the file made anew):
        // this helper goes on over the new one. Unregistered (logout), or registered for
        // another file, it keeps the connection it was made over.
        const bool follow = current && current != m_dshandler && path == m_dspath;
        const auto& target = follow ? current : m_dshandler;
        // Holding first and checking after makes sure the connection followed is still the
        // registered one once this thread owns it; if it was replaced in between, the loop starts
        // again.
        auto hold = target->holdConnection();
        if (follow && DataSourceHelperDSHandler(0) != current) continue;
        if (follow) {
            // From here on this helper's statements run on the new handle; m_sqlhelper is rebound
            // to it and the old handler is released with its last reference.
            m_dshandler = current;
            m_sqlhelper->openTable(current->m_sqlhandle());
        }
        return hold;
    }
}

// Replaces both data-source files of the enterprise with the bundled empty templates, together
// with the registered connection when it is on one of them.
void CDataSourceHelper::DestoryDataSource(int enterprisenumber) {
    const std::string clearPath = dataSourcePath(enterprisenumber, kClearDSFile);
    const std::string cipherPath = dataSourcePath(enterprisenumber, kCipherDSFile);
    // A shared connection to one of these files is unregistered while the files are
    // replaced, and a new one opened on the new file: kept, it would go on reading the
    // deleted file and writing where nobody reads. Its lock waits for the operations on it
    // to end (no transaction is left open, so no journal of it meets the new file) and keeps
    // new ones waiting until the new connection is registered; they then move over to it.
    std::shared_ptr<CSQLiteHelper> shared;
    std::string sharedPath;
    CSQLiteConnectionHold hold;
    // Loops until the connection held is still the registered one: one replaced while this thread
    // waited for its hold is let go by the next assignment, and the new one is tried.
    while (true) {
        std::tie(shared, sharedPath) = registeredSharedConnection();
        if (!shared || (sharedPath != clearPath && sharedPath != cipherPath)) {
            shared.reset();
            break;
        }
        hold = shared->holdConnection();
        if (DataSourceHelperDSHandler(0) == shared) break;
    }
    // Unregistered while still held: threads waiting for this hold will find no registration or
    // the new connection once they get it.
    if (shared) registerSharedConnection(nullptr, "");
    for (const char* file : {kClearDSFile, kCipherDSFile}) {
        const std::string path = dataSourcePath(enterprisenumber, file);
        deleteDatabaseFiles(path);
        std::string name(file);
        // The template is the bundle resource named by the file's stem, the text before its first
        // dot, with type db; without such a resource the deleted file is not recreated here.
        auto source = Bundle::main().pathForResource(name.substr(0, name.find('.')), "db");
        if (source) CFileHelper::copySource(*source, path);
    }
    // Without a shared connection there is nothing to reopen, and hold is empty.
    if (!shared) return;
    auto fresh = std::make_shared<CSQLiteHelper>();
    // If the new file does not open, nothing is registered and only a log line tells of it; the
    // hold still ends when this function returns.
    if (fresh->openTable(sharedPath, kSQLiteOpenShared) == 0) {
        registerSharedConnection(std::move(fresh), sharedPath);
    } else {
        ConsoleLog::format(
            "data sources of enterprise %d: %s does not open again after its "
            "data was destroyed",
            enterprisenumber, sharedPath.c_str());
    }
}

// ---- Table structure ----

int CDataSourceHelper::IsTableExist(std::vector<std::string>* heads, std::string* path) {
    // Returns kDSNoTable for an unusable name, kDSNoPassword, kDSOpenFailed when the file does not
    // open, kDSTableMissing when getTableHeads finds no table, else kDSSuccess; path is filled
    // before any of these checks and heads is passed to getTableHeads for the column names.
    auto hold = holdConnection();
    const std::string dbPath = DSPath();
    if (path) *path = dbPath;
    // Unlike the constructor, this needs the data source to be set.
    const std::string& table = m_datasourceValue->m_szTable();
    if (!isUsableTableName(table)) return kDSNoTable;
    int open = OpenTableWithTextType(dbPath);
    if (open == kDSNoPassword) return kDSNoPassword;
    if (open != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    bool exists = m_sqlhelper->getTableHeads(table, heads).has_value();
    closeTable();
    return exists ? kDSSuccess : kDSTableMissing;
}

// Creates the table through helper with the union of input and output keys as text columns. No
// keys gives kDSNothingDone, and so does any create result other than done, a missing password or
// open failure included.
int CDataSourceHelper::createTable(const std::vector<std::string>& ikeys,
                                   const std::vector<std::string>& okeys, CDataSourceHelper& helper,
                                   const std::string& tableName) {
    auto columns = distinctKeys(ikeys, okeys);
    if (columns.empty()) return kDSNothingDone;
    return helper.runCreateTable(tableName, columns) == kSQLiteDone ? kDSSuccess : kDSNothingDone;
}

int CDataSourceHelper::createTable(const std::vector<std::string>& ikeys,
                                   const std::vector<std::string>& okeys,
                                   const std::string& tableName) {
    return createTable(ikeys, okeys, *this, tableName);
}

int CDataSourceHelper::createTable(const std::vector<std::string>& ikeys,
                                   const std::vector<std::string>& okeys) {
    return createTable(ikeys, okeys, *this, m_datasourceValue->m_szTable());
}

// Creates the data source's own table from all its input and output keys.
int CDataSourceHelper::CreateTable() {
    return createTable(m_datasourceValue->AllIkey(), m_datasourceValue->allOkey());
}

int CDataSourceHelper::runCreateTable(const std::string& tableName,
                                      const std::vector<std::string>& columns) {
    auto hold = holdConnection();
    if (!isUsableTableName(tableName)) return kDSNoTable;
    // Without a password nothing of an encrypted table is touched, not even its plain twin.
    std::optional<std::string> password;
    if (m_texttypeValue == 1) {
        password = ShowCerPswVerityView();
        if (!password) return kDSNoPassword;
    }
    // Drops the twin of this table in the other file, and its master rows, before creating this
    // one.
    ClearSameTable();
    const std::string sql = createTableSQL(tableName, columns);
    int code;
    // Three ways to run the create: encrypted with the password in its own file, on the shared
    // connection as it stands, or through createTable on DSPath for a plain helper without one.
    if (m_texttypeValue == 1) {
        code = m_sqlhelper->createTable(sql, password, DSPath());
    } else if (usesSharedConnection()) {
        code = m_sqlhelper->immediateExecSQL(sql);
    } else {
        code = m_sqlhelper->createTable(sql, DSPath());
    }
    if (code != kSQLiteDone) return storeCode(code);
    // Only data sources of type 0 are recorded, and the master table lives in the plain file even
    // for an encrypted table.
    if (m_datasourceValue->m_type() == 0) {
        InsertMasterTable(dataSourcePath(m_nEnterprisenumberValue, kClearDSFile), tableName,
                          m_datasourceValue->m_szDsid());
    }
    // Success is reported as kSQLiteDone here; createTable turns it into kDSSuccess.
    return kSQLiteDone;
}

int CDataSourceHelper::ClearSameTable() {
    auto hold = holdConnection();
    const std::string& table = m_datasourceValue->m_szTable();
    // The twin swaps the enc_ prefix: enc_orders has the plain twin orders, and orders has
    // enc_orders. substr(4) drops exactly the four prefix characters, which isEncryptedTableName
    // guarantees are there.
    const std::string twin = m_texttypeValue == 1 ? table.substr(4) : "enc_" + table;
    if (!isUsableTableName(twin)) return kDSNoStatement;
    const std::string clearPath = dataSourcePath(m_nEnterprisenumberValue, kClearDSFile);
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    // The master table says which data sources use the twin's name; with no such row nothing is
    // dropped and kDSNoStatement is returned.
    SelectMasterTable(clearPath, "tablename=?", rows, {textItem("tablename", twin)});
    if (!rows || !rows->arOutput() || rows->arOutput()->empty()) return kDSNoStatement;
    int result = kDSNoStatement;
    for (const auto& row : *rows->arOutput()) {
        const auto& cells = *row->arRow();
        // cells[2] is the dsid, in the order SelectMasterTable builds its cells; the master row is
        // removed even when the drop below fails.
        DeleteMasterTable(clearPath, twin, cells[2]->szItemname().value_or(""));
        if (m_texttypeValue == 0) {
            // The twin lives in the encrypted database.
            auto password = ShowCerPswVerityView();
            if (!password) {
                result = kDSNoPassword;
                continue;
            }
            CSQLiteHelper db;
            // The encrypted file is opened read-write on a connection of its own, never the shared
            // one.
            int open = db.openTable(dataSourcePath(m_nEnterprisenumberValue, kCipherDSFile),
                                    password, kSQLiteOpenReadWrite);
            result = open != 0 ? open : db.immediateRunSQL(dropTableSQL(twin));
            continue;
        }
        const auto drop = [&](CSQLiteHelper& db) {
            result = db.immediateRunSQL(dropTableSQL(twin));
        };
        // A plain twin is dropped on the shared connection when one is registered, else on a
        // connection of its own to the plain file.
        if (RunOnDataSourceHelperDSHandler(drop)) continue;
        CSQLiteHelper db;
        int open = db.openTable(clearPath, kSQLiteOpenReadWrite);
        if (open != 0) {
            result = open;
        } else {
            drop(db);
        }
    }
    // The result is that of the last master row handled.
    return result;
}

int CDataSourceHelper::ReCreateTable(const std::vector<std::string>& columns) {
    return ReCreateTable(columns, m_datasourceValue->m_szTable());
}

int CDataSourceHelper::ReCreateTable(const std::vector<std::string>& columns,
                                     const std::string& tableName) {
    auto hold = holdConnection();
    if (!isUsableTableName(tableName)) return kDSNoTable;
    int open = OpenTableWithTextType(DSPath());
    if (open == kDSNoPassword) return kDSNoPassword;
    // When the file does not open, the open code stands in for the drop's, and the create below is
    // still attempted.
    int drop = open == 0 ? m_sqlhelper->immediateExecSQL(dropTableSQL(tableName)) : open;
    closeTable();
    // A drop that fails, for example on a table that did not exist, leaves the master row; the
    // create then adds one only if it is missing.
    if (drop == kSQLiteDone && m_datasourceValue->m_type() == 0) {
        DeleteMasterTable(dataSourcePath(m_nEnterprisenumberValue, kClearDSFile), tableName,
                          m_datasourceValue->m_szDsid());
    }
    // The new table gets exactly these columns and no output keys; its result is createTable's.
    return createTable(columns, {}, tableName);
}

int CDataSourceHelper::DropTable(const std::string& tableName) {
    auto hold = holdConnection();
    if (!isUsableTableName(tableName)) return kDSNoTable;
    int open = OpenTableWithTextType(DSPath());
    if (open == kDSNoPassword) return kDSNoPassword;
    if (open != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    // Mapped through storeCode before the comparison; callers compare the returned code with
    // kSQLiteDone.
    int drop = storeCode(m_sqlhelper->immediateExecSQL(dropTableSQL(tableName)));
    closeTable();
    if (drop == kSQLiteDone) {
        DeleteMasterTable(dataSourcePath(m_nEnterprisenumberValue, kClearDSFile), tableName,
                          m_datasourceValue->m_szDsid());
    }
    return drop;
}

// ---- Statements ----

namespace {

// An SQL data source has a non-empty statement text; such sources fill that text through
// ReplaceSQL instead of building statements on the table.
bool hasSQL(const CDataSource& ds) {
    return ds.m_szSQL() && !ds.m_szSQL()->empty();
}

}  // namespace

// Prepares sql, binds binds when there are any, and executes. A failed prepare or bind finalizes
// the statement; a statement that ran but changed no row answers kDSNoRowChanged, so an update or
// delete that matched nothing is told apart from one that did.
int CDataSourceHelper::runChanging(const std::string& sql, const SQLKvList& binds) {
    if (sql.empty()) return kDSNoStatement;
    int code = m_sqlhelper->prepareExecSQL(sql);
    if (code == 0 && !binds.empty()) code = m_sqlhelper->putField(binds);
    if (code != 0) {
        m_sqlhelper->finalizeStatement();
        return storeCode(code);
    }
    code = m_sqlhelper->execSQL();
    if (code != kSQLiteDone) return storeCode(code);
    return m_sqlhelper->changeRows() > 0 ? kDSSuccess : kDSNoRowChanged;
}

// SQL data sources write values into their text; table sources insert values as columns of the
// table.
int CDataSourceHelper::InsertDataSource(const DSKeyValueList& values) {
    auto hold = holdConnection();
    if (hasSQL(*m_datasourceValue)) return InsertDataSourceBySQL(values);
    return InsertDataSourceByIO(m_datasourceValue->m_szTable(), values);
}

int CDataSourceHelper::InsertDataSourceBySQL(const DSKeyValueList& values) {
    auto hold = holdConnection();
    const std::string sql = ReplaceSQL(m_datasourceValue->m_szSQL().value_or(""), values, {});
    if (sql.empty()) return kDSNoStatement;
    // The filled text runs as it stands; its result is returned unchanged.
    return m_sqlhelper->immediateRunSQL(sql);
}

int CDataSourceHelper::InsertDataSourceByIO(const std::string& table,
                                            const DSKeyValueList& values) {
    auto hold = holdConnection();
    if (!isUsableTableName(table)) return kDSNoTable;
    SQLKvList items = textItems(values);
    if (items.empty()) return kDSNoStatement;
    // Builds an insert with one bound text per non-null pair, in pair order.
    return runPrepared(*m_sqlhelper, m_sqlhelper->prepareInsert(table, items));
}

int CDataSourceHelper::UpdateDataSource(const DSKeyValueList& conditions,
                                        const DSKeyValueList& values) {
    auto hold = holdConnection();
    if (hasSQL(*m_datasourceValue)) return UpdateDataSourceBySQL(conditions, values);
    return UpdateDataSourceByIO(m_datasourceValue->m_szTable(), conditions, values);
}

int CDataSourceHelper::UpdateDataSourceBySQL(const DSKeyValueList& conditions,
                                             const DSKeyValueList& values) {
    auto hold = holdConnection();
    // conditions fill placeholders first, then values override any placeholder of the same name.
    return runChanging(ReplaceSQL(m_datasourceValue->m_szSQL().value_or(""), conditions, values),
                       {});
}

int CDataSourceHelper::UpdateDataSourceByIO(const std::string& table,
                                            const DSKeyValueList& conditions,
                                            const DSKeyValueList& values) {
    auto hold = holdConnection();
    if (!isUsableTableName(table)) return kDSNoTable;
    SQLKvList items = textItems(values);
    // An update without conditions would change every row.
    if (items.empty() || conditions.empty()) return kDSNoStatement;
    WhereText where = BuildUpWhereString(conditions);
    std::vector<std::string> keys;
    for (const auto& item : items) keys.push_back(item.szKey());
    // Set binds come first and where binds after them, in the order their ? appear: values name
    // with conditions id give update <t> set <name>=? where <id>=?, bound name then id.
    std::string sql = "update " + CSQLiteHelper::sqlIdentifier(table) + " set " +
                      joinedIdentifiers(keys, "=?", ",") + " where " + where.text;
    items.insert(items.end(), where.binds.begin(), where.binds.end());
    return runChanging(sql, items);
}

int CDataSourceHelper::DeleteDataSource(const DSKeyValueList& conditions) {
    auto hold = holdConnection();
    if (hasSQL(*m_datasourceValue)) return DeleteDataSourceBySQL(conditions);
    return DeleteDataSourceByIO(m_datasourceValue->m_szTable(), conditions);
}

int CDataSourceHelper::DeleteDataSourceBySQL(const DSKeyValueList& conditions) {
    auto hold = holdConnection();
    const std::string sql = ReplaceSQL(m_datasourceValue->m_szSQL().value_or(""), conditions, {});
    if (sql.empty()) return kDSNoStatement;
    return m_sqlhelper->immediateRunSQL(sql);
}

int CDataSourceHelper::DeleteDataSourceByIO(const std::string& table,
                                            const DSKeyValueList& conditions) {
    auto hold = holdConnection();
    if (!isUsableTableName(table)) return kDSNoTable;
    // A delete without conditions would empty the table.
    if (conditions.empty()) return kDSNoStatement;
    // Each condition pair becomes a bound text; null pairs are dropped by textItems.
    return runPrepared(*m_sqlhelper, m_sqlhelper->prepareDelete(table, textItems(conditions)));
}

int CDataSourceHelper::ExceDataSource(const DSKeyValueList& ar1, const DSKeyValueList& ar2) {
    auto hold = holdConnection();
    // Only SQL data sources can execute; a table source answers kDSNothingDone.
    if (!hasSQL(*m_datasourceValue)) return kDSNothingDone;
    return runChanging(ReplaceSQL(*m_datasourceValue->m_szSQL(), ar1, ar2), {});
}

// Answers kDSRowExists when at least one row has all the given values, else kDSNothingDone; an
// unusable table, empty values or a failing statement also answer kDSNothingDone.
int CDataSourceHelper::IsDataExist(const std::string& table, const DSKeyValueList& values) {
    auto hold = holdConnection();
    if (!isUsableTableName(table) || values.empty()) return kDSNothingDone;
    SQLKvList items = textItems(values);
    std::vector<std::string> keys;
    for (const auto& item : items) keys.push_back(item.szKey());
    bool found = false;
    if (m_sqlhelper->prepareSelect({CSQLiteHelper::sqlIdentifier(table)}, {},
                                   joinedIdentifiers(keys, "=?", " and ")) == 0 &&
        m_sqlhelper->putField(items) == 0) {
        found = m_sqlhelper->execStatement() == kSQLiteRow;
    }
    m_sqlhelper->finalizeStatement();
    return found ? kDSRowExists : kDSNothingDone;
}

CDataSourceHelper::WhereText CDataSourceHelper::BuildUpWhereString(
    const DSKeyValueList& conditions) {
    // Joins one test per non-null pair with and, collecting bound values in the order of their
    // placeholders. Pairs that are not CDataSourceIOParam compare for equality.
    WhereText where;
    for (const auto& pair : conditions) {
        if (!pair) continue;
        auto param = std::dynamic_pointer_cast<CDataSourceIOParam>(pair);
        const int relation = param ? param->m_relationtype() : kDSRelationEqual;
        const std::string key = pair->szKey();
        const std::string column = CSQLiteHelper::sqlIdentifier(key);
        if (!where.text.empty()) where.text += " and ";
        if (relation == kDSRelationLike) {
            where.text += column + " like ? escape '\\'";
            where.binds.push_back(textItem(key, likeContains(pair->szValue())));
        } else if (relation == kDSRelationIn) {
            // Each comma-separated item is a bound value: state with "A,B" gives <state> in (?,?)
            // bound to A and B; an empty value gives in (?) bound to the empty text.
            auto items = splitAtComma(pair->szValue());
            where.text += column + " in (";
            for (size_t i = 0; i < items.size(); ++i) {
                where.text += i == 0 ? "?" : ",?";
                where.binds.push_back(textItem(key, items[i]));
            }
            where.text += ")";
        } else {
            where.text += column + "=?";
            where.binds.push_back(textItem(key, pair->szValue()));
        }
    }
    return where;
}

std::string CDataSourceHelper::ReplaceSQL(const std::string& sql, const DSKeyValueList& ar1,
                                          const DSKeyValueList& ar2) {
    // Placeholder (lower case, without "@") -> value with its quotes doubled.
    std::vector<std::pair<std::string, std::string>> fills;
    for (const auto* list : {&ar1, &ar2}) {
        for (const auto& pair : *list) {
            // A pair without a key cannot name a placeholder.
            if (!pair || pair->szKey().empty()) continue;
            std::string key = pair->szKey();
            // Keys are lowered so that @UserId and @userid in the text both match a key userId.
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            auto found = std::find_if(fills.begin(), fills.end(),
                                      [&](const auto& fill) { return fill.first == key; });
            std::string value = doubledQuotes(pair->szValue());
            // A key seen again, in ar1 or ar2, takes the later value, so ar2 overrides ar1.
            if (found != fills.end()) {
                found->second = std::move(value);
            } else {
                fills.emplace_back(std::move(key), std::move(value));
            }
        }
    }
    // Longest keys first, so @userid is not taken as @user followed by id when both keys exist;
    // stable so keys of equal length keep their order.
    std::stable_sort(fills.begin(), fills.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    // One pass over the text, so that a filled value is never searched for placeholders.
    std::string out;
    out.reserve(sql.size());
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] == '@') {
            auto match = std::find_if(fills.begin(), fills.end(), [&](const auto& fill) {
                // substr clips at the end of the text, so a placeholder cut short there fails the
                // comparison and stays as written.
                return startsWithIgnoringCase(sql.substr(i + 1, fill.first.size()), fill.first);
            });
            if (match != fills.end()) {
                out += match->second;
                i += 1 + match->first.size();
                continue;
            }
        }
        // An @ that names no key is copied as it is.
        out += sql[i++];
    }
    return out;
}

// ---- Reading ----

int CDataSourceHelper::SelectDataSource(DSKeyValueList& conditions, std::vector<std::string>& heads,
                                        std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    auto hold = holdConnection();
    // output stays null unless the select succeeds.
    output.reset();
    for (const auto& pair : conditions) {
        // An empty usernumber condition is filled from the current context; this changes the
        // caller's pair.
        if (pair && pair->szKey() == "usernumber" && pair->szValue().empty()) {
            if (auto context = CContext::GetContext()) pair->setSzValue(context->m_szUsernumber());
        }
    }
    int result;
    if (hasSQL(*m_datasourceValue)) {
        result = SelectDataSource(DSPath(), conditions, heads, output);
    } else if (!m_datasourceValue->m_szTable().empty()) {
        std::vector<std::string> columns;
        std::string path;
        result = IsTableExist(&columns, &path);
        if (result != kDSSuccess) return result;
        // Requested heads and conditions that are not columns of the table are removed from the
        // caller's lists, so an unknown column name does not fail the query.
        std::erase_if(heads, [&](const std::string& head) { return !contains(columns, head); });
        std::erase_if(conditions, [&](const std::shared_ptr<CStringKv>& pair) {
            return !pair || !contains(columns, pair->szKey());
        });
        result = SelectDataSource(path, conditions, heads, output);
    } else {
        return kDSNoTable;
    }
    // kDSNoStatement means no statement text could be built, and is reported as kDSNoTable.
    return result == kDSNoStatement ? kDSNoTable : result;
}

int CDataSourceHelper::SelectDataSource(const std::string& path, const DSKeyValueList& conditions,
                                        const std::vector<std::string>& heads,
                                        std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    auto hold = holdConnection();
    output.reset();
    std::string sql;
    SQLKvList binds;
    if (hasSQL(*m_datasourceValue)) {
        // SQL sources bind nothing; their conditions are written into the text.
        sql = ReplaceSQL(*m_datasourceValue->m_szSQL(), conditions, {});
    } else if (!m_datasourceValue->m_szTable().empty()) {
        const std::string& table = m_datasourceValue->m_szTable();
        if (!isUsableTableName(table)) return kDSNoTable;
        std::vector<std::string> columns;
        for (const auto& head : heads) columns.push_back(CSQLiteHelper::sqlIdentifier(head));
        WhereText where = BuildUpWhereString(conditions);
        sql = CSQLiteHelper::mergeSelectSQL({CSQLiteHelper::sqlIdentifier(table)}, columns,
                                            where.text);
        binds = std::move(where.binds);
    }
    if (sql.empty()) return kDSNoStatement;

    int open = OpenTableWithTextType(path);
    if (open != 0) {
        closeTable();
        // Any open failure other than a missing password becomes kDSOpenFailed.
        return open == kDSNoPassword ? kDSNoPassword : kDSOpenFailed;
    }
    int code = m_sqlhelper->prepareExecSQL(sql);
    if (code == 0 && !binds.empty()) code = m_sqlhelper->putField(binds);
    auto rows = CDataSourceMessageOutputObj::initWithArray();
    if (code == 0) {
        // Column names are read once per statement and shared by the cells of every row.
        const int count = m_sqlhelper->getColumnCount();
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(count));
        for (int column = 0; column < count; ++column) {
            names.push_back(m_sqlhelper->getColumnName(column));
        }
        while (m_sqlhelper->selectRowContinue(code)) {
            // A row's cells are made in one block that lives as long as any of them: one
            // allocation a row instead of one a cell.
            auto block = std::make_shared<std::vector<CDictionaryObj>>();
            // Reserving count slots before filling is what keeps &block->back() valid: a
            // reallocation while filling would move earlier cells and leave their pointers
            // dangling.
            block->reserve(static_cast<size_t>(count));
            ObjectArray<CDictionaryObj> cells;
            cells.reserve(static_cast<size_t>(count));
            for (int column = 0; column < count; ++column) {
                block->emplace_back(names[static_cast<size_t>(column)],
                                    m_sqlhelper->getFieldNSString(column));
                // Each cell shares ownership of block and points into it.
                cells.emplace_back(block, &block->back());
            }
            rows->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        }
    }
    m_sqlhelper->finalizeStatement();
    closeTable();
    // The loop leaves code as done at the end of rows or as the failing code; a failure returns
    // without output and discards the rows read so far.
    if (code != kSQLiteRow && code != kSQLiteDone) return storeCode(code);
    output = std::move(rows);
    return kDSSuccess;
}

// ---- Row operations over a received row set ----

namespace {

// The position of each pair's column among the first row's cells, by column code;
// kNoColumn when the row has no such cell. A CDataSourceIOParam keeps it as well.
std::vector<int> dsHelperPairColumns(const DSKeyValueList& pairs, const CRowObj* first) {
    std::vector<int> positions;
    positions.reserve(pairs.size());
    // With first-row cell codes id, name and pairs name, x the positions are 1 and kNoColumn. Only
    // the first row is searched; every other row is read at the same positions.
    for (const auto& pair : pairs) {
        int position = CDataSourceIOParam::kNoColumn;
        if (first && first->arRow()) {
            const auto& cells = *first->arRow();
            for (size_t i = 0; i < cells.size(); ++i) {
                if (cells[i] && cells[i]->szItemcode() == pair->szKey()) {
                    position = static_cast<int>(i);
                    break;
                }
            }
        }
        // The position is also written into each CDataSourceIOParam pair.
        if (auto param = std::dynamic_pointer_cast<CDataSourceIOParam>(pair)) {
            param->setM_nIOColnum(position);
        }
        positions.push_back(position);
    }
    return positions;
}

// Out of range, a missing cell or a cell without a name all give the empty text.
std::string dsHelperCellText(const CRowObj* row, int position) {
    if (!row || !row->arRow() || position < 0 ||
        static_cast<size_t>(position) >= row->arRow()->size()) {
        return "";
    }
    const auto& cell = (*row->arRow())[static_cast<size_t>(position)];
    return cell ? cell->szItemname().value_or("") : "";
}

// positions must be the list computed for these same pairs; a pair at kNoColumn keeps the value it
// came with.
void dsHelperFillPairs(DSKeyValueList& pairs, const std::vector<int>& positions,
                       const CRowObj* row) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (positions[i] == CDataSourceIOParam::kNoColumn) continue;
        pairs[i]->setSzValue(dsHelperCellText(row, positions[i]));
    }
}

// The first row's cells whose codes are columns of the table (each code once): position and
// code.
std::vector<std::pair<int, std::string>> dsHelperStoredCells(
    const CRowObj* first, const std::vector<std::string>& columns) {
    std::vector<std::pair<int, std::string>> stored;
    if (!first || !first->arRow()) return stored;
    const auto& cells = *first->arRow();
    // A code repeated in the row keeps its first position: cells id, name, id with columns id and
    // name give (0, id) and (1, name).
    for (size_t i = 0; i < cells.size(); ++i) {
        if (!cells[i] || !cells[i]->szItemcode()) continue;
        const std::string& code = *cells[i]->szItemcode();
        if (!contains(columns, code)) continue;
        if (std::any_of(stored.begin(), stored.end(),
                        [&](const auto& entry) { return entry.second == code; })) {
            continue;
        }
        stored.emplace_back(static_cast<int>(i), code);
    }
    return stored;
}

// One pair per stored cell, carrying that cell's text from row.
DSKeyValueList dsHelperRowPairs(const CRowObj* row,
                                const std::vector<std::pair<int, std::string>>& cells) {
    DSKeyValueList pairs;
    pairs.reserve(cells.size());
    for (const auto& [position, code] : cells) {
        pairs.push_back(CStringKv::stringKvWithKey(code, dsHelperCellText(row, position)));
    }
    return pairs;
}

}  // namespace

// These entry points differ only in the operation code they pass to MixDataSourceOperation.
int CDataSourceHelper::InsertDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                                        DSKeyValueList* ikv, DSKeyValueList* okv) {
    return MixDataSourceOperation(kRowInsert, rows, ikv, okv);
}

int CDataSourceHelper::UpdateDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                                        DSKeyValueList* ikv, DSKeyValueList* okv) {
    return MixDataSourceOperation(kRowUpdate, rows, ikv, okv);
}

int CDataSourceHelper::DeleteDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                                        DSKeyValueList* ikv) {
    return MixDataSourceOperation(kRowDelete, rows, ikv, nullptr);
}

int CDataSourceHelper::SaveDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                                      DSKeyValueList* ikey, DSKeyValueList* okey) {
    return MixDataSourceOperation(kRowSave, rows, ikey, okey);
}

int CDataSourceHelper::ExceDataSource(const std::shared_ptr<CDataSourceMessageOutputObj>& rows,
                                      DSKeyValueList* ikv, DSKeyValueList* okv) {
    return MixDataSourceOperation(kRowExecute, rows, ikv, okv);
}

int CDataSourceHelper::MixDataSourceOperation(
    int type, const std::shared_ptr<CDataSourceMessageOutputObj>& rows, DSKeyValueList* ikv,
    DSKeyValueList* okv) {
    auto hold = holdConnection();
    const std::string table = m_datasourceValue->m_szTable();
    if (!ikv || ikv->empty()) {
        // Without keys only a whole-table delete makes sense.
        const bool drop =
            type == kRowDelete || (type == kRowExecute && hasSQL(*m_datasourceValue) &&
                                   startsWithIgnoringCase(*m_datasourceValue->m_szSQL(), "delete"));
        if (!drop) return kDSBadKeys;
        // DropTable's done counts as success; its other codes are returned as they are.
        int code = DropTable(table);
        return code == kSQLiteDone ? kDSSuccess : code;
    }
    // Nothing to apply without rows.
    if (!rows || !rows->arOutput() || rows->arOutput()->empty()) return kDSNoStatement;

    std::vector<std::string> columns;
    std::string path;
    int exist = IsTableExist(&columns, &path);
    // Only insert and save create a missing table, from all keys of the data source, and then look
    // again to learn its columns.
    if (exist == kDSTableMissing) {
        if (type != kRowInsert && type != kRowSave) return kDSTableMissing;
        if (CreateTable() != kDSSuccess) return kDSNothingDone;
        exist = IsTableExist(&columns, &path);
    }
    if (exist != kDSSuccess) return exist;

    DSKeyValueList noValues;
    DSKeyValueList& values = okv ? *okv : noValues;
    // Null pairs and pairs naming no column are removed from the caller's lists before positions
    // are computed, so positions line up with the pairs that remain.
    const auto notColumn = [&](const std::shared_ptr<CStringKv>& pair) {
        return !pair || !contains(columns, pair->szKey());
    };
    std::erase_if(*ikv, notColumn);
    std::erase_if(values, notColumn);
    // No key left after the filter, or a key with an empty name, cannot select rows.
    if (ikv->empty() || std::any_of(ikv->begin(), ikv->end(),
                                    [](const auto& pair) { return pair->szKey().empty(); })) {
        return kDSBadKeys;
    }

    // The file is opened once for the whole row set; the row statements run on this connection.
    int open = OpenTableWithTextType(path);
    if (open != 0) {
        closeTable();
        return open == kDSNoPassword ? kDSNoPassword : kDSOpenFailed;
    }
    int result = runRowOperation(type, *rows->arOutput(), *ikv, values);
    closeTable();
    return result;
}

namespace {

// The key values of a row as one text: each value preceded by its length, so that no two
// different lists of values read alike.
void dsHelperAppendKeyPart(std::string& key, std::string_view value) {
    key += std::to_string(value.size());
    key += ':';
    key += value;
}

}  // namespace

// A null pair gives false, and the insert then tests no key for that row. Values ab, c give
// 2:ab1:c and a, bc give 1:a2:bc, so different lists never read alike.
bool CDataSourceHelper::keyTuple(const DSKeyValueList& ikv, std::string& key) {
    key.clear();
    for (const auto& pair : ikv) {
        if (!pair) return false;
        dsHelperAppendKeyPart(key, pair->szValue());
    }
    return true;
}

// Reads every row's key columns from table into keys in keyTuple's form. No pairs gives an empty
// set and success; a null pair gives kDSBadKeys.
int CDataSourceHelper::readKeyTuples(const std::string& table, const DSKeyValueList& ikv,
                                     std::unordered_set<std::string>& keys) {
    keys.clear();
    if (ikv.empty()) return kDSSuccess;
    std::vector<std::string> columns;
    for (const auto& pair : ikv) {
        if (!pair) return kDSBadKeys;
        columns.push_back(CSQLiteHelper::sqlIdentifier(pair->szKey()));
    }
    int code = m_sqlhelper->prepareExecSQL(
        CSQLiteHelper::mergeSelectSQL({CSQLiteHelper::sqlIdentifier(table)}, columns, ""));
    if (code == 0) {
        std::string key, value;
        const int count = static_cast<int>(columns.size());
        while (m_sqlhelper->selectRowContinue(code)) {
            key.clear();
            bool comparable = true;
            for (int column = 0; column < count && comparable; ++column) {
                // A NULL equals no value: a row with one never holds the keys of another.
                comparable = !m_sqlhelper->isFieldNull(column);
                // The value is read and appended even for the NULL column; the row is then left
                // out below, so its partial key never enters the set.
                m_sqlhelper->getFieldNSString(column, value);
                dsHelperAppendKeyPart(key, value);
            }
            if (comparable) keys.insert(key);
        }
    }
    m_sqlhelper->finalizeStatement();
    return code == kSQLiteDone ? kDSSuccess : storeCode(code);
}

namespace {

// The text a row gives a pair at a column position: the cell's text, "" for a missing cell,
// or `own`, the pair's own value, when the row has no such column (as dsHelperFillPairs
// leaves it). Never a view without characters' address: that would be bound as NULL.
std::string_view dsHelperRowText(const CRowObj* row, int position, std::string_view own) {
    static constexpr std::string_view kEmpty = "";
    if (position == CDataSourceIOParam::kNoColumn) return own;
    if (!row || !row->arRow() || position < 0 ||
        static_cast<size_t>(position) >= row->arRow()->size()) {
        return kEmpty;
    }
    const auto& cell = (*row->arRow())[static_cast<size_t>(position)];
    if (!cell || !cell->szItemname()) return kEmpty;
    return *cell->szItemname();
}

// The key tuples an insert tests, none of them copied into a text of its own: those the
// table holds sit one after the other in one text, those of the rows are read from the rows
// where they are. An open-addressed table of tuple numbers with their hashes finds equal
// tuples, part by part.
class DSKeyTupleSet {
public:
    // m_rows, m_columns and m_own are held by reference and must outlive the set; m_parts is the
    // number of key pairs.
    DSKeyTupleSet(const ObjectArray<CRowObj>& rows, const std::vector<int>& columns,
                  const std::vector<std::string>& own)
        : m_rows(rows), m_columns(columns), m_own(own), m_parts(columns.size()) {}

    // The table's tuples: each part appended in order; a tuple ends after its last part.
    void appendStoredPart(std::string_view part) {
        // All stored tuples share one text; m_storedEnds holds the end offset of each part in
        // turn.
        m_stored.append(part);
        m_storedEnds.push_back(m_stored.size());
    }
    // Adds the tuple just appended; false when the table holds an equal one already.
    bool addStored() {
        // Must follow exactly m_parts appends, since the tuple count is derived from the number of
        // ends; m_parts is at least one because empty key lists are refused before any insert.
        m_storedCount = m_storedEnds.size() / m_parts;
        return add(m_storedCount - 1);
    }
    // Room for the rows' tuples besides the table's.
    void reserveRows() { grow(m_storedCount + m_rows.size()); }
    // Adds the tuple of the row at `index`; false when an equal one is there already.
    bool addRow(size_t index) { return add(m_storedCount + index); }

private:
    static constexpr uint64_t kEmpty = 0;

    // For stored tuples the part is cut from the shared text: with two parts, tuples (ab, c) and
    // (d, ef) give ends 2, 3, 4, 6, and part 1 of tuple 1 is at 3, from end 4 to end 6, reading
    // ef.
    std::string_view part(size_t tuple, size_t part) const {
        if (tuple < m_storedCount) {
            const size_t at = tuple * m_parts + part;
            const size_t begin = at == 0 ? 0 : m_storedEnds[at - 1];
            return std::string_view(m_stored).substr(begin, m_storedEnds[at] - begin);
        }
        // Tuple numbers past the stored ones are row indices offset by m_storedCount; their parts
        // come from the row's key column, or the pair's own value.
        return dsHelperRowText(m_rows[tuple - m_storedCount].get(), m_columns[part], m_own[part]);
    }
    // Combines the hash of each part in order, then folds the high bits into the 32 that a slot
    // keeps.
    uint32_t hash(size_t tuple) const {
        size_t h = 0;
        for (size_t i = 0; i < m_parts; ++i) {
            h ^= std::hash<std::string_view>{}(part(tuple, i)) + 0x9e3779b97f4a7c15ULL + (h << 6) +
                 (h >> 2);
        }
        return static_cast<uint32_t>(h ^ (h >> 32));
    }
    bool equal(size_t a, size_t b) const {
        for (size_t i = 0; i < m_parts; ++i) {
            if (part(a, i) != part(b, i)) return false;
        }
        return true;
    }
    // A slot holds the hash in its high half and the tuple number + 1 in its low half.
    bool place(std::vector<uint64_t>& slots, uint32_t h, size_t tuple, bool test) const {
        const size_t mask = slots.size() - 1;
        for (size_t at = h & mask;; at = (at + 1) & mask) {
            const uint64_t slot = slots[at];
            if (slot == kEmpty) {
                slots[at] = (uint64_t(h) << 32) | uint64_t(tuple + 1);
                return true;
            }
            if (test && uint32_t(slot >> 32) == h && equal(size_t(uint32_t(slot)) - 1, tuple)) {
                return false;
            }
        }
    }
    // Capacity is a power of two, which the mask in place relies on, at least twice count and at
    // least 16: count 5 keeps 16, count 9 needs 32. Existing entries are placed again without
    // equality tests since they are already distinct.
    void grow(size_t count) {
        if (count * 2 <= m_slots.size()) return;  // at most half full: room enough
        size_t capacity = 16;
        while (capacity < count * 2) capacity *= 2;
        if (capacity <= m_slots.size()) return;
        std::vector<uint64_t> slots(capacity, kEmpty);
        for (uint64_t slot : m_slots) {
            if (slot != kEmpty)
                place(slots, uint32_t(slot >> 32), size_t(uint32_t(slot)) - 1, false);
        }
        m_slots = std::move(slots);
    }
    // m_count counts the tuples placed; a duplicate is not counted and leaves the table unchanged.
    bool add(size_t tuple) {
        grow(m_count + 1);
        if (!place(m_slots, hash(tuple), tuple, true)) return false;
        ++m_count;
        return true;
    }

    const ObjectArray<CRowObj>& m_rows;
    const std::vector<int>& m_columns;
    const std::vector<std::string>& m_own;
    const size_t m_parts;
    std::string m_stored;
    std::vector<size_t> m_storedEnds;
    // Number of complete stored tuples; row tuple numbers start here.
    size_t m_storedCount = 0;
    std::vector<uint64_t> m_slots;
    size_t m_count = 0;
};

// The key tuples of the table's rows in the pairs' columns into `keys`; rows with a NULL key
// are left out. 1, or the failing code.
int dsHelperReadStoredKeys(CSQLiteHelper& db, const std::string& table, const DSKeyValueList& ikv,
                           DSKeyTupleSet& keys) {
    std::vector<std::string> columns;
    for (const auto& pair : ikv) {
        if (!pair) return kDSBadKeys;
        columns.push_back(CSQLiteHelper::sqlIdentifier(pair->szKey()));
    }
    // No key columns: nothing to read.
    if (columns.empty()) return kDSSuccess;
    int code = db.prepareExecSQL(
        CSQLiteHelper::mergeSelectSQL({CSQLiteHelper::sqlIdentifier(table)}, columns, ""));
    if (code == 0) {
        std::string value;
        const int count = static_cast<int>(columns.size());
        while (db.selectRowContinue(code)) {
            // A NULL equals no value: a row with one never holds the keys of another.
            bool comparable = true;
            for (int column = 0; column < count && comparable; ++column) {
                comparable = !db.isFieldNull(column);
            }
            // Unlike readKeyTuples, NULL is tested before reading, so no partial tuple reaches the
            // shared text.
            if (!comparable) continue;
            for (int column = 0; column < count; ++column) {
                db.getFieldNSString(column, value);
                keys.appendStoredPart(value);
            }
            // A tuple equal to one already read is not added again; only whether a tuple is
            // present matters later.
            keys.addStored();
        }
    }
    db.finalizeStatement();
    return code == kSQLiteDone ? kDSSuccess : storeCode(code);
}

}  // namespace

int CDataSourceHelper::insertRowsByIO(const std::string& table, const ObjectArray<CRowObj>& rows,
                                      DSKeyValueList& ikv, const std::vector<int>& keyColumns,
                                      DSKeyValueList& okv, const std::vector<int>& valueColumns) {
    // One statement for every row: prepared once, and each row's cells bound to it straight
    // from the row, without filling the pairs or a list of values per row. The pairs end up
    // with the values of the last row looked at, as when they are filled row by row.
    size_t last = 0;
    // finish finalizes the single insert statement before returning; rows is non-empty, so
    // rows[last] exists.
    const auto finish = [&](int result) {
        m_sqlhelper->finalizeStatement();
        dsHelperFillPairs(ikv, keyColumns, rows[last].get());
        dsHelperFillPairs(okv, valueColumns, rows[last].get());
        return result;
    };
    // The pairs' own values, for the columns the rows lack (szValue answers a copy).
    std::vector<std::string> ownKeys, ownValues;
    for (const auto& pair : ikv) ownKeys.push_back(pair->szValue());
    for (const auto& pair : okv) ownValues.push_back(pair->szValue());
    return m_sqlhelper->transExce([&] {
        DSKeyTupleSet keys(rows, keyColumns, ownKeys);
        // The table's keys are read inside the transaction, before the insert is prepared, because
        // reading them prepares and finalizes a statement on the same helper.
        int code = dsHelperReadStoredKeys(*m_sqlhelper, table, ikv, keys);
        // This failure returns without finish: no insert statement exists yet and the pairs keep
        // their values.
        if (code != kDSSuccess) return code;
        keys.reserveRows();
        bool prepared = false;
        for (size_t index = 0; index < rows.size(); ++index) {
            last = index;
            // A row whose key is in the table, or in an earlier row, stops the whole insert with
            // kDSRowExists.
            if (!keys.addRow(index)) return finish(kDSRowExists);
            if (!prepared) {
                // After MixDataSourceOperation's filter every okv pair names a column; the
                // placeholders follow okv's order, which is why value i binds at position i + 1.
                code = m_sqlhelper->prepareInsert(table, textItems(okv));
                if (code != 0) return finish(storeCode(code));
                prepared = true;
            }
            const CRowObj* row = rows[index].get();
            for (size_t i = 0; i < okv.size(); ++i) {
                code = m_sqlhelper->putFieldNSString(
                    dsHelperRowText(row, valueColumns[i], ownValues[i]), static_cast<int>(i + 1));
                if (code != 0) return finish(storeCode(code));
            }
            code = m_sqlhelper->execStatement();
            // Resetting after each row lets the same prepared statement be bound again for the
            // next.
            m_sqlhelper->resetStatement();
            if (code != kSQLiteDone) return finish(storeCode(code));
        }
        return finish(kDSSuccess);
    });
}

int CDataSourceHelper::runRowOperation(int type, const ObjectArray<CRowObj>& rows,
                                       DSKeyValueList& ikv, DSKeyValueList& okv) {
    const std::string table = m_datasourceValue->m_szTable();
    // rows is non-empty, checked by MixDataSourceOperation; the first row decides where each
    // pair's column is.
    const CRowObj* first = rows.front().get();
    const std::vector<int> keyColumns = dsHelperPairColumns(ikv, first);
    const std::vector<int> valueColumns = dsHelperPairColumns(okv, first);
    const auto fill = [&](size_t index) {
        dsHelperFillPairs(ikv, keyColumns, rows[index].get());
        dsHelperFillPairs(okv, valueColumns, rows[index].get());
    };
    // Runs each in one transaction over the given rows, filling the pairs before every call; the
    // first result other than success ends the loop and is returned.
    const auto inTransaction = [&](const std::vector<size_t>& indices,
                                   const std::function<int()>& each) {
        return m_sqlhelper->transExce([&] {
            for (size_t index : indices) {
                fill(index);
                int code = each();
                if (code != kDSSuccess) return code;
            }
            return static_cast<int>(kDSSuccess);
        });
    };
    std::vector<size_t> all(rows.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;

    switch (type) {
        case kRowInsert: {
            // The keys are tested inside the write transaction, against the keys the table
            // holds when it begins and those of the rows inserted before: no other writer can
            // add a key between the test and the insert. One key present and nothing is
            // inserted.
            if (!hasSQL(*m_datasourceValue) && isUsableTableName(table) && !okv.empty()) {
                return insertRowsByIO(table, rows, ikv, keyColumns, okv, valueColumns);
            }
            std::unordered_set<std::string> keys;
            return m_sqlhelper->transExce([&] {
                int code = readKeyTuples(table, ikv, keys);
                if (code != kDSSuccess) return code;
                for (size_t index : all) {
                    fill(index);
                    std::string key;
                    // A null key pair gives no tuple, and that row is inserted without a key test.
                    if (keyTuple(ikv, key) && !keys.insert(std::move(key)).second) {
                        return static_cast<int>(kDSRowExists);
                    }
                    code = InsertDataSource(okv);
                    if (code != kDSSuccess) return code;
                }
                return static_cast<int>(kDSSuccess);
            });
        }
        case kRowUpdate:
            // Each row's keys select the rows to update with its values; an update that changes no
            // row answers kDSNoRowChanged, which ends the transaction with that code.
            return inTransaction(all, [&] { return UpdateDataSource(ikv, okv); });
        case kRowDelete:
            return inTransaction(all, [&] { return DeleteDataSource(ikv); });
        case kRowSave: {
            std::vector<size_t> updates, inserts;
            // Rows are sorted into updates and inserts against the table as it is before any write
            // and outside any transaction, so two rows with the same new key both go to inserts.
            for (size_t index : all) {
                fill(index);
                (IsDataExist(table, ikv) == kDSRowExists ? updates : inserts).push_back(index);
            }
            if (!updates.empty()) {
                int code = inTransaction(updates, [&] { return UpdateDataSource(ikv, okv); });
                if (code != kDSSuccess) return code;
            }
            if (inserts.empty()) return kDSSuccess;
            // A new row carries its keys and the values of the other columns.
            return inTransaction(inserts, [&] {
                // Keys id with values id, name make the row id, name: a value whose key is also a
                // key is left out so no column is inserted twice.
                DSKeyValueList row = ikv;
                for (const auto& pair : okv) {
                    if (std::none_of(ikv.begin(), ikv.end(), [&](const auto& key) {
                            return key->szKey() == pair->szKey();
                        })) {
                        row.push_back(pair);
                    }
                }
                return InsertDataSource(row);
            });
        }
        case kRowExecute:
            return inTransaction(all, [&] { return ExceDataSource(ikv, okv); });
        default:
            // Unknown operation codes do nothing and report success.
            return kDSSuccess;
    }
}

// ---- Storing a remote result ----

int CDataSourceHelper::masterOnOpenConnection(const std::function<int(CSQLiteHelper&)>& operation) {
    // A plain table shares its file with the master table: the same connection keeps both in
    // one transaction.
    if (m_texttypeValue == 0) return operation(*m_sqlhelper);
    // An encrypted table's master row is written in the plain file through OpenObrinSqliteMaster,
    // outside the cipher file's transaction.
    return OpenObrinSqliteMaster(dataSourcePath(m_nEnterprisenumberValue, kClearDSFile), operation);
}

// Creates table with every column as text on the connection already open, so it joins the caller's
// transaction; the master row is added for type 0 sources, and only when missing.
int CDataSourceHelper::createOnOpenConnection(const std::string& table,
                                              const std::vector<std::string>& columns) {
    int code = m_sqlhelper->immediateExecSQL(createTableSQL(table, columns));
    if (code != kSQLiteDone) return storeCode(code);
    if (m_datasourceValue->m_type() != 0) return kDSSuccess;
    const std::string dsid = m_datasourceValue->m_szDsid();
    return masterOnOpenConnection([&](CSQLiteHelper& db) { return masterInsert(db, table, dsid); });
}

// Drops table on the open connection and, for type 0 sources, removes the master rows of its dsid.
int CDataSourceHelper::dropOnOpenConnection(const std::string& table) {
    int code = m_sqlhelper->immediateExecSQL(dropTableSQL(table));
    if (code != kSQLiteDone) return storeCode(code);
    if (m_datasourceValue->m_type() != 0) return kDSSuccess;
    const std::string dsid = m_datasourceValue->m_szDsid();
    return masterOnOpenConnection([&](CSQLiteHelper& db) { return masterDelete(db, dsid); });
}

int CDataSourceHelper::insertRows(const std::string& table, const ObjectArray<CRowObj>& rows) {
    SQLKvList items;
    // Received rows share their columns: the statement text is built once per column list.
    std::vector<std::string> keys, previousKeys;
    std::string sql;
    for (const auto& row : rows) {
        items.clear();
        if (row && row->arRow()) {
            for (const auto& cell : *row->arRow()) {
                if (cell && cell->szItemcode()) {
                    // Cells without a code are skipped; a cell without a name is stored as empty
                    // text.
                    items.push_back(textItem(*cell->szItemcode(), cell->szItemname().value_or("")));
                }
            }
        }
        // A row with no coded cell stops the whole insert with kDSNoStatement.
        if (items.empty()) return kDSNoStatement;
        keys.clear();
        for (const auto& item : items) keys.push_back(item.szKey());
        if (keys != previousKeys) {
            sql = CSQLiteHelper::mergeInsertSQL(table, items);
            previousKeys = keys;
        }
        // The statement is prepared again for every row; only its text is reused.
        int prepared = m_sqlhelper->prepareExecSQL(sql);
        if (prepared == 0) prepared = m_sqlhelper->putField(items);
        int code = runPrepared(*m_sqlhelper, prepared);
        if (code != kDSSuccess) return code;
    }
    return kDSSuccess;
}

int CDataSourceHelper::UpdateDataSourceFromOtherDataSource(
    const std::shared_ptr<CDataSourceMessageOutputObj>& rows, int rewrite,
    const std::shared_ptr<CDataSource>& addopds, DSKeyValueList* addopdskeyvalue,
    const std::shared_ptr<CDataSource>& tableDatasource) {
    auto hold = holdConnection();
    const std::string table = m_datasourceValue->m_szTable();
    if (!isUsableTableName(table)) return kDSNoTable;
    if (addopdskeyvalue) {
        // Paging pairs and null pairs are removed from the caller's list before it is used as row
        // conditions.
        std::erase_if(*addopdskeyvalue, [](const std::shared_ptr<CStringKv>& pair) {
            return !pair || pair->szKey() == "pagesize" || pair->szKey() == "pageindex";
        });
    }
    const bool conditions = addopdskeyvalue && !addopdskeyvalue->empty();
    std::vector<std::string> columns;
    int exist = IsTableExist(&columns, nullptr);
    const bool hasRows = rows && rows->arOutput() && !rows->arOutput()->empty();

    // A missing table with no rows is created empty from the output keys of tableDatasource;
    // without any output parameter there is nothing to create it from.
    if (exist == kDSTableMissing && !hasRows) {
        if (!tableDatasource || tableDatasource->m_arOparam().empty()) return kDSNoColumnsToCreate;
        return createTable(std::vector<std::string>{}, tableDatasource->allOkey());
    }
    if (exist == kDSOpenFailed || exist == kDSNoPassword) return exist;
    // A null row set leaves the table as it is.
    if (!rows) return exist;

    if (!hasRows) {
        if (exist != kDSSuccess) return exist;
        // Empty rows with rewrite set empty the table: the delete has no conditions.
        if (rewrite != 0) {
            if (OpenTableWithTextType(DSPath()) != 0) {
                closeTable();
                return kDSOpenFailed;
            }
            int code = runPrepared(*m_sqlhelper, m_sqlhelper->prepareDelete(table, {}));
            closeTable();
            return code;
        }
        // Empty rows without rewrite delete only the rows matching the conditions that name
        // columns of the table; with no such condition nothing changes.
        if (!addopdskeyvalue) return exist;
        std::erase_if(*addopdskeyvalue, [&](const std::shared_ptr<CStringKv>& pair) {
            return !contains(columns, pair->szKey());
        });
        if (addopdskeyvalue->empty()) return exist;
        if (OpenTableWithTextType(DSPath()) != 0) {
            closeTable();
            return kDSOpenFailed;
        }
        int code = DeleteDataSourceByIO(table, *addopdskeyvalue);
        closeTable();
        return code;
    }

    // The columns of the received rows are those of the first row.
    std::vector<std::string> received;
    // A first row with cells id, name, id gives received columns id, name.
    if (const auto& first = rows->arOutput()->front(); first && first->arRow()) {
        for (const auto& cell : *first->arRow()) {
            if (cell && cell->szItemcode() && !contains(received, *cell->szItemcode())) {
                received.push_back(*cell->szItemcode());
            }
        }
    }
    // With the table present: rewrite 1 merges by key, rewrite 0 with conditions replaces the
    // matching rows, rewrite 0 without conditions replaces the whole table, and any other rewrite
    // does nothing. A missing table is created from received and filled.
    const bool replace = exist == kDSSuccess && rewrite == 0 && !conditions;
    if (exist == kDSSuccess && rewrite != 0 && rewrite != 1) return kDSSuccess;
    if (exist == kDSSuccess && rewrite == 1) {
        return mergeRows(table, *rows->arOutput(), received, columns, addopds);
    }
    if (exist == kDSSuccess && rewrite == 0 && conditions) {
        return replaceRowsByConditions(table, *rows->arOutput(), received, columns,
                                       *addopdskeyvalue);
    }
    // Other results of IsTableExist, such as kDSNoTable, are returned here.
    if (!replace && exist != kDSTableMissing) return exist;
    if (received.empty()) return kDSNothingDone;

    // A same-named table of the other database goes first, outside the transaction: it is
    // a different file.
    ClearSameTable();
    if (OpenTableWithTextType(DSPath()) != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    // Replacing or creating and filling is one transaction: a failing row leaves the table
    // as it was (or absent), never empty or half filled.
    int result = m_sqlhelper->transExce([&] {
        if (replace) {
            int drop = dropOnOpenConnection(table);
            if (drop != kDSSuccess) return drop;
        }
        int created = createOnOpenConnection(table, received);
        // A failed create of a missing table reads as kDSNothingDone; when replacing, the create's
        // own code is returned.
        if (created != kDSSuccess) return replace ? created : kDSNothingDone;
        return insertRows(table, *rows->arOutput());
    });
    closeTable();
    return result;
}

// Update-or-insert by key: a row's cells that are table columns are its values, and those named by
// keySource's input parameters are its key. With stored id, name and input parameter id, a row
// with id 7 updates the rows whose id is 7, or is inserted.
int CDataSourceHelper::mergeRows(const std::string& table, const ObjectArray<CRowObj>& rows,
                                 const std::vector<std::string>&,
                                 const std::vector<std::string>& columns,
                                 const std::shared_ptr<CDataSource>& keySource) {
    const CRowObj* first = rows.front().get();
    const auto stored = dsHelperStoredCells(first, columns);
    std::vector<std::pair<int, std::string>> keys;
    if (keySource) {
        for (const auto& param : keySource->m_arIparam()) {
            if (!param) continue;
            const std::string key = param->szKey();
            auto found = std::find_if(stored.begin(), stored.end(),
                                      [&](const auto& entry) { return entry.second == key; });
            if (found != stored.end()) keys.push_back(*found);
        }
    }
    // Without keySource, or with none of its keys among the stored columns, there is no way to
    // match rows.
    if (keys.empty()) return kDSNothingDone;
    if (OpenTableWithTextType(DSPath()) != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    // One transaction: a failing row leaves the table as it was.
    int result = m_sqlhelper->transExce([&] {
        for (const auto& row : rows) {
            DSKeyValueList values = dsHelperRowPairs(row.get(), stored);
            DSKeyValueList conditions = dsHelperRowPairs(row.get(), keys);
            // Each row is tested against the table as earlier rows left it in this transaction, so
            // a repeated key updates the row just inserted.
            int code = IsDataExist(table, conditions) == kDSRowExists
                           ? UpdateDataSourceByIO(table, conditions, values)
                           : InsertDataSourceByIO(table, values);
            if (code != kDSSuccess) return code;
        }
        return static_cast<int>(kDSSuccess);
    });
    closeTable();
    return result;
}

int CDataSourceHelper::replaceRowsByConditions(const std::string& table,
                                               const ObjectArray<CRowObj>& rows,
                                               const std::vector<std::string>&,
                                               const std::vector<std::string>& columns,
                                               DSKeyValueList& conditions) {
    // Conditions that name no column are removed from the caller's list.
    std::erase_if(conditions, [&](const std::shared_ptr<CStringKv>& pair) {
        return !pair || !contains(columns, pair->szKey());
    });
    if (conditions.empty()) return kDSNoConditionColumn;
    const DSKeyValueList& usable = conditions;
    const auto stored = dsHelperStoredCells(rows.front().get(), columns);
    if (OpenTableWithTextType(DSPath()) != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    // The delete and the inserts are one transaction: a failing row leaves the matching
    // rows as they were.
    int result = m_sqlhelper->transExce([&] {
        int deleted = DeleteDataSourceByIO(table, usable);
        // Matching no row is accepted: the received rows are inserted anyway.
        if (deleted != kDSSuccess && deleted != kDSNoRowChanged)
            return static_cast<int>(kDSNothingDone);
        for (const auto& row : rows) {
            // Every row contributes the cells at the first row's stored positions.
            int code = InsertDataSourceByIO(table, dsHelperRowPairs(row.get(), stored));
            if (code != kDSSuccess) return code;
        }
        return static_cast<int>(kDSSuccess);
    });
    closeTable();
    return result;
}

// ---- Master table ----

int CDataSourceHelper::OpenObrinSqliteMaster(const std::string& path,
                                             const std::function<int(CSQLiteHelper&)>& operation) {
    int result = kDSNoStatement;
    // When a connection is registered, operation runs on it and path is not used; otherwise a
    // connection of its own on path runs it, and an open failure reports kDSNoStatement.
    if (RunOnDataSourceHelperDSHandler([&](CSQLiteHelper& db) { result = operation(db); })) {
        return result;
    }
    CSQLiteHelper db;
    if (db.openTable(path, kSQLiteOpenShared) != 0) return kDSNoStatement;
    result = operation(db);
    db.closeTable();
    return result;
}

int CDataSourceHelper::InsertMasterTable(const std::string& path, const std::string& table,
                                         const std::string& dsid) {
    return OpenObrinSqliteMaster(path,
                                 [&](CSQLiteHelper& db) { return masterInsert(db, table, dsid); });
}

// The table name is not used: master rows are removed by dsid alone.
int CDataSourceHelper::DeleteMasterTable(const std::string& path, const std::string&,
                                         const std::string& dsid) {
    return OpenObrinSqliteMaster(path, [&](CSQLiteHelper& db) { return masterDelete(db, dsid); });
}

int CDataSourceHelper::SelectMasterTable(const std::string& path, const std::string& where,
                                         std::shared_ptr<CDataSourceMessageOutputObj>& output,
                                         const SQLKvList& binds) {
    // output is replaced with an empty row set first, so it is not null on return, even after a
    // failure.
    output = CDataSourceMessageOutputObj::initWithArray();
    return OpenObrinSqliteMaster(path, [&](CSQLiteHelper& db) {
        int code = db.prepareSelect({kMasterTable}, {}, where);
        if (code == 0 && !binds.empty()) code = db.putField(binds);
        if (code == 0) {
            static const char* const names[] = {"tablename", "dsname", "dsid", "modifydate"};
            while (db.selectRowContinue(code)) {
                ObjectArray<CDictionaryObj> cells;
                // Position 0 is the row id; the four named columns follow it.
                for (int column = 1; column <= 4; ++column) {
                    cells.push_back(CDictionaryObj::InitWithItemcode(names[column - 1],
                                                                     db.getFieldNSString(column)));
                }
                output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
            }
        }
        db.finalizeStatement();
        return code == kSQLiteDone ? kDSSuccess : storeCode(code);
    });
}

int CDataSourceHelper::ModifyMasterTable(const std::string& path, const std::string& dsid,
                                         const std::vector<std::string>& modifyvalue) {
    // modifyvalue holds tablename, dsname, dsid, modifydate; shorter lists are refused.
    if (modifyvalue.size() < 4) return kDSBadKeys;
    return OpenObrinSqliteMaster(path, [&](CSQLiteHelper& db) {
        // An existing row only has its modification date changed; otherwise a whole row is
        // inserted.
        if (masterRowExists(db, dsid)) {
            return runPrepared(
                db, db.prepareUpdate(kMasterTable, {textItem("modifydate", modifyvalue[3])},
                                     {textItem("dsid", modifyvalue[2])}));
        }
        return insertMasterRow(db, modifyvalue);
    });
}

int CDataSourceHelper::GetModifydateTable(const std::string& path, const std::string& dsid,
                                          double& date) {
    // date stays 0 when no row has this dsid, which still counts as success.
    date = 0;
    return OpenObrinSqliteMaster(path, [&](CSQLiteHelper& db) {
        int code = db.prepareSelect({kMasterTable}, {"modifydate"}, "dsid=?");
        if (code == 0) code = db.putField({textItem("dsid", dsid)});
        if (code == 0 && db.selectRowContinue(code)) date = db.getFieldDouble(0);
        db.finalizeStatement();
        return code == kSQLiteRow || code == kSQLiteDone ? kDSSuccess : storeCode(code);
    });
}

// ---- Offline packages ----

namespace {

// A change-log merge starts from this time, so the latest parsed change time of the package
// replaces it, and a package with none reports it as it is.
constexpr const char* kDSHelperNoChangeTime = "1900-01-01 00:00:00";
constexpr const char* kDSHelperTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Lowers both sides, unlike equalsIgnoringCase, whose second text must already be lower case.
bool dsHelperSameTableName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// What one package may hold. A package is an SQLite file, which stores every value it yields
// and every row at least once: a table that yields far more than its file holds is made to
// exhaust the client (pages that several parents share, defaults given to every row), and its
// merge fails before that. The absolute bounds are far beyond any enterprise's data source.
struct PackageLimits {
    // Rows the package's table may yield before its merge stops.
    uint64_t maxRows;
    // Text bytes it may yield, counting one more per value.
    uint64_t maxBytes;
};

constexpr uint64_t kDSHelperPackageMaxRows = 5'000'000;
constexpr uint64_t kDSHelperPackageMaxBytes = 512ull << 20;
// Text per byte of file: a number stored in one byte reads as up to three characters, a real
// of eight bytes as up to about twenty-five; every row costs at least four bytes.
constexpr uint64_t kDSHelperTextPerFileByte = 8;
constexpr uint64_t kDSHelperFileBytesPerRow = 4;
constexpr uint64_t kDSHelperPackageSlack = 1ull << 20;
// The longest single value a package may yield; longer ones fail when they are read.
constexpr int kDSHelperPackageMaxValue = 16 << 20;
// Rows read from the package and written to the local table at a time.
constexpr size_t kDSHelperPackageBatchRows = 512;

// A package of 1,000,000 bytes may yield min(5,000,000, 250,000 + 1,048,576) = 1,298,576 rows and
// min(512 MiB, 8,000,000 + 1,048,576) = 9,048,576 bytes. A file whose size cannot be read counts
// as 0 bytes, leaving only the slack.
PackageLimits dsHelperPackageLimits(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    const uint64_t fileBytes = error ? 0 : static_cast<uint64_t>(size);
    return {std::min<uint64_t>(kDSHelperPackageMaxRows,
                               fileBytes / kDSHelperFileBytesPerRow + kDSHelperPackageSlack),
            std::min<uint64_t>(kDSHelperPackageMaxBytes,
                               fileBytes * kDSHelperTextPerFileByte + kDSHelperPackageSlack)};
}

// Reads the next rows of the package's current statement into batch (at most
// kDSHelperPackageBatchRows); done becomes YES at the end of the table. 1, the failing code,
// or kDSPackageTooLarge once the table has yielded more than the limits allow.
int dsHelperReadPackageBatch(CSQLiteHelper& package, int count, const PackageLimits& limits,
                             uint64_t& rowsRead, uint64_t& bytesRead,
                             std::vector<std::vector<std::string>>& batch, size_t& used,
                             bool& done) {
    used = 0;
    int code = kSQLiteRow;
    while (used < kDSHelperPackageBatchRows && package.selectRowContinue(code)) {
        // The limits are checked as rows arrive, so an oversized table fails before all of it is
        // read.
        if (++rowsRead > limits.maxRows) return kDSPackageTooLarge;
        // Rows and their strings are reused from batch to batch; the batch only grows, and used
        // says how many rows are current.
        if (batch.size() <= used) batch.emplace_back();
        auto& row = batch[used++];
        row.resize(static_cast<size_t>(count));
        for (int column = 0; column < count; ++column) {
            auto& cell = row[static_cast<size_t>(column)];
            package.getFieldNSString(column, cell);
            // Each value counts its length plus one, so empty values still count.
            bytesRead += cell.size() + 1;
        }
        if (bytesRead > limits.maxBytes) return kDSPackageTooLarge;
    }
    // Only a full batch whose last step gave a row leaves done false; 1,200 rows come as 512, 512
    // and 176, the last with done, and exactly 512 rows give a full batch and then an empty one
    // with done.
    if (used == kDSHelperPackageBatchRows && code == kSQLiteRow) return kDSSuccess;
    done = true;
    return code == kSQLiteDone ? kDSSuccess : storeCode(code);
}

// Returns columns.size() when name is absent; it is used only when all three change-log columns
// are present.
size_t dsHelperColumnIndex(const std::vector<std::string>& columns, const std::string& name) {
    return static_cast<size_t>(std::find(columns.begin(), columns.end(), name) - columns.begin());
}

// row must have at least as many cells as columns; cells pair with columns by position.
SQLKvList dsHelperRowItems(const std::vector<std::string>& columns,
                           const std::vector<std::string>& row) {
    SQLKvList items;
    items.reserve(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) items.push_back(textItem(columns[i], row[i]));
    return items;
}

}  // namespace

int CDataSourceHelper::IncrementUpdate(const std::string& path,
                                       const IncrementUpdateComplete& complete) {
    auto hold = holdConnection();
    CSQLiteHelper package;
    // The package is opened on a connection of its own, never the shared one; its open code is
    // returned as it is.
    int code = package.openTable(path, kSQLiteOpenShared);
    if (code != 0) return code;
    package.setLengthLimit(kDSHelperPackageMaxValue);
    const PackageLimits limits = dsHelperPackageLimits(path);
    // A file that is not a database opens but fails here, with its own code.
    std::vector<std::string> tables;
    code = package.prepareExecSQL("select name from sqlite_master where type='table'");
    if (code == 0) {
        while (package.selectRowContinue(code)) tables.push_back(package.getFieldNSString(0));
    }
    package.finalizeStatement();
    if (code != kSQLiteDone) {
        package.closeTable();
        return storeCode(code);
    }

    // Merged rows go to the table name as the data source spells it, whatever case the package
    // uses.
    const std::string owned = m_datasourceValue ? m_datasourceValue->m_szTable() : std::string();
    // The result is that of the last table merged, or kDSNothingDone when no table of the package
    // belongs here.
    int result = kDSNothingDone;
    for (const auto& table : tables) {
        // A package may only change the table of the data source it was downloaded for.
        if (!isUsableTableName(table) || !dsHelperSameTableName(table, owned)) {
            ConsoleLog::format("offline package %s: table %s skipped, the package is for table %s",
                               path.c_str(), table.c_str(), owned.c_str());
            continue;
        }
        std::string changetime;
        result = mergePackageTable(package, owned, limits.maxRows, limits.maxBytes, changetime);
        if (result == kDSPackageTooLarge) {
            // (maxBytes - slack) / 8 gives back the file size the byte limit was computed from, as
            // long as the limit was not capped.
            ConsoleLog::format(
                "offline package %s: table %s yields more than a package of %llu "
                "bytes may hold; nothing of it is merged",
                path.c_str(), table.c_str(),
                static_cast<unsigned long long>((limits.maxBytes - kDSHelperPackageSlack) /
                                                kDSHelperTextPerFileByte));
        }
        // Only a successful merge of a type 0 source updates its master row, with the current
        // time.
        if (result == kDSSuccess && m_datasourceValue->m_type() == 0) {
            const std::string& dsid = m_datasourceValue->m_szDsid();
            ModifyMasterTable(dataSourcePath(m_nEnterprisenumberValue, kClearDSFile), dsid,
                              {owned, m_datasourceValue->m_szDsname(), dsid, nowText()});
        }
        // complete receives each merged table's result and its change time.
        if (complete) complete(result, changetime);
    }
    package.closeTable();
    return result;
}

int CDataSourceHelper::mergePackageTable(CSQLiteHelper& package, const std::string& table,
                                         uint64_t maxRows, uint64_t maxBytes,
                                         std::string& changetime) {
    // changetime starts as the current time, which is what a merge that is not a change log
    // reports.
    changetime = nowText();
    const PackageLimits limits{maxRows, maxBytes};
    // The package's rows are read as they are merged, a batch at a time, never all at once.
    int code = package.prepareExecSQL("select * from " + CSQLiteHelper::sqlIdentifier(table));
    // Finalizes the package's select on every return from here on, the early ones included.
    struct Finalize {
        CSQLiteHelper& statement;
        ~Finalize() { statement.finalizeStatement(); }
    } finalizePackage{package};
    if (code != 0) return storeCode(code);
    const int count = package.getColumnCount();
    std::vector<std::string> columns;
    for (int column = 0; column < count; ++column) columns.push_back(package.getColumnName(column));
    if (columns.empty()) return kDSNoColumnsToCreate;

    int open = OpenTableWithTextType(DSPath());
    if (open == kDSNoPassword) return kDSNoPassword;
    if (open != 0) {
        closeTable();
        return kDSOpenFailed;
    }
    std::vector<std::string> local;
    const bool localExists = m_sqlhelper->getTableHeads(table, &local).has_value();
    int marks = 0;
    for (const char* name : {"keyid", "modistate", "changetime"}) marks += contains(columns, name);
    // A change log is a package with keyid, modistate and changetime whose local table exists with
    // the same number of columns; only then are rows applied by key.
    const bool changeLog = marks == 3 && localExists && local.size() == columns.size();
    bool rebuild = !changeLog;
    // Any package column the local table lacks forces a rebuild: the table is recreated with the
    // package's columns and every package row is inserted.
    for (const auto& column : columns) rebuild = rebuild || !contains(local, column);

    if (rebuild) {
        // A same-named table of the other database goes first: it is a different file.
        closeTable();
        ClearSameTable();
        if (OpenTableWithTextType(DSPath()) != 0) {
            closeTable();
            return kDSOpenFailed;
        }
    }

    // Positions of the change-log columns; used only when changeLog holds, so all three are found.
    const size_t keyAt = dsHelperColumnIndex(columns, "keyid");
    const size_t stateAt = dsHelperColumnIndex(columns, "modistate");
    const size_t timeAt = dsHelperColumnIndex(columns, "changetime");
    if (changeLog) changetime = kDSHelperNoChangeTime;
    // latest is the parsed form of changetime, the time a row's change time must pass to become
    // the new change time.
    Date latest =
        NSDateExtend::dateValue(NSDateExtend::formatNSStringDate(changetime, kDSHelperTimeFormat));
    const std::string quoted = CSQLiteHelper::sqlIdentifier(table);

    // The rebuild, deletes, inserts and updates of the table are one transaction: whatever
    // fails, the table keeps its old columns and rows.
    int result = m_sqlhelper->transExce([&] {
        if (rebuild) {
            // An existing table is dropped first, with its master rows for type 0 sources, then
            // created with the package's columns.
            if (localExists) {
                int dropped = dropOnOpenConnection(table);
                if (dropped != kDSSuccess) return dropped;
            }
            int created = createOnOpenConnection(table, columns);
            if (created != kDSSuccess) return created;
        }
        // The local rows of each key, read once: deletes and updates then go by row id, so a
        // table without an index on keyid is not scanned once per changed row. Keys compare
        // as text, so keys that are not numbers are matched too.
        std::unordered_map<std::string, std::vector<int64_t>> localRows;
        if (changeLog) {
            int step = m_sqlhelper->prepareExecSQL("select rowid, keyid from " + quoted);
            if (step == 0) {
                std::string key;
                while (m_sqlhelper->selectRowContinue(step)) {
                    m_sqlhelper->getFieldNSString(1, key);
                    // A key can map to several local rows; all of them are deleted or updated
                    // together.
                    localRows[key].push_back(m_sqlhelper->getFieldInt64(0));
                }
            }
            m_sqlhelper->finalizeStatement();
            if (step != kSQLiteDone) return storeCode(step);
        }
        const std::string byRowid = " where rowid=?";
        // The ? after any set values is bound to the row id.
        const std::string deleteSQL = "delete from " + quoted + byRowid;
        std::string updateSQL = "update " + quoted + " set ";
        for (size_t i = 0; i < columns.size(); ++i) {
            updateSQL += (i ? "," : "") + CSQLiteHelper::sqlIdentifier(columns[i]) + "=?";
        }
        updateSQL += byRowid;
        std::string insertSQL;
        auto runWithRowid = [&](const std::string& sql, const SQLKvList& items, int64_t rowid) {
            int step = m_sqlhelper->prepareExecSQL(sql);
            if (step == 0 && !items.empty()) step = m_sqlhelper->putField(items);
            if (step == 0) {
                // The row id follows the column values: with 5 columns it binds at position 6, and
                // a delete binds it at 1.
                step = m_sqlhelper->putFieldInt64(rowid, static_cast<int>(items.size()) + 1);
            }
            return runPrepared(*m_sqlhelper, step);
        };
        auto insert = [&](const SQLKvList& items) {
            // Built from the first row inserted; every row has the same package columns, so one
            // text serves them all.
            if (insertSQL.empty()) insertSQL = CSQLiteHelper::mergeInsertSQL(table, items);
            int step = m_sqlhelper->prepareExecSQL(insertSQL);
            if (step == 0) step = m_sqlhelper->putField(items);
            return runPrepared(*m_sqlhelper, step);
        };

        uint64_t rowsRead = 0;
        uint64_t bytesRead = 0;
        std::vector<std::vector<std::string>> batch;
        size_t used = 0;
        bool done = false;
        while (!done) {
            int step = dsHelperReadPackageBatch(package, count, limits, rowsRead, bytesRead, batch,
                                                used, done);
            if (step != kDSSuccess) return step;
            for (size_t i = 0; i < used; ++i) {
                auto& row = batch[i];
                if (!changeLog) {
                    step = insert(dsHelperRowItems(columns, row));
                    if (step != kDSSuccess) return step;
                    continue;
                }
                // Rows apply in package order, so the last row of a key decides its state.
                std::string& time = row[timeAt];
                // Fractional seconds are cut so the time has the fixed width of the format.
                if (auto dot = time.find('.'); dot != std::string::npos) time.erase(dot);
                // Times of one fixed-width format order as their texts do: only a text later
                // than the latest kept is parsed, to make sure it is a time.
                if (time.size() != changetime.size() || time > changetime) {
                    auto parsed = NSDateExtend::formatNSStringDate(time, kDSHelperTimeFormat);
                    // A time that does not parse is ignored.
                    if (parsed && *parsed > latest) {
                        latest = *parsed;
                        changetime = time;
                    }
                }
                auto found = localRows.find(row[keyAt]);
                // Any state other than M removes the key's local rows; a key with none is skipped.
                if (row[stateAt] != "M") {
                    if (found == localRows.end()) continue;
                    for (int64_t rowid : found->second) {
                        step = runWithRowid(deleteSQL, {}, rowid);
                        if (step != kDSSuccess) return step;
                    }
                    // Removed from the map, so a later M row of this key is inserted afresh.
                    localRows.erase(found);
                    continue;
                }
                SQLKvList items = dsHelperRowItems(columns, row);
                if (found == localRows.end()) {
                    step = insert(items);
                    if (step != kDSSuccess) return step;
                    // The new row id is kept, so a later row of the same key updates this row
                    // instead of inserting another.
                    localRows[row[keyAt]].push_back(m_sqlhelper->lastInsertRowid());
                    continue;
                }
                // An M row whose key exists overwrites every local row of that key with all
                // package columns.
                for (int64_t rowid : found->second) {
                    step = runWithRowid(updateSQL, items, rowid);
                    if (step != kDSSuccess) return step;
                }
            }
        }
        return static_cast<int>(kDSSuccess);
    });
    closeTable();
    return result;
}
