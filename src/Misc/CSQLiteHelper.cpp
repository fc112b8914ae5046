#include "CSQLiteHelper.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "SQLiteStatementCache.h"

CSQLiteHelper::CSQLiteHelper() = default;

CSQLiteHelper::CSQLiteHelper(sqlite3* borrowedHandle)
    : m_handle(borrowedHandle),
      m_bHandler(borrowedHandle != nullptr),
      m_cache(borrowedHandle ? SQLiteStatementCache::ofHandle(borrowedHandle) : nullptr) {}

CSQLiteHelper::~CSQLiteHelper() {
    // An object that goes away takes its statement and its own connection with it, so a
    // forgotten close never leaks a handle or keeps a file locked.
    finalizeStatement();
    closeTable();
}

// ---- Connection ----

int CSQLiteHelper::openTable(sqlite3* borrowedHandle) {
    closeTable();
    m_handle = borrowedHandle;
    m_bHandler = borrowedHandle != nullptr;
    if (borrowedHandle) m_cache = SQLiteStatementCache::ofHandle(borrowedHandle);
    return SQLITE_OK;
}

int CSQLiteHelper::openTable(const std::string& path, int flags) {
    return openTable(path, std::nullopt, flags);
}

int CSQLiteHelper::applyKey(sqlite3* db, const std::optional<std::string>& psw) {
    if (!psw) return SQLITE_OK;
    return sqlite3_key(db, psw->data(), static_cast<int>(psw->size()));
}

int CSQLiteHelper::openTable(const std::string& path, const std::optional<std::string>& psw,
                             int flags) {
    // An owned handle is closed before another takes its place.
    closeTable();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The engine may have allocated a handle to carry the error: release it.
        sqlite3_close(db);
        return rc;
    }
    m_handle = db;
    m_bHandler = false;
    m_cache = SQLiteStatementCache::registerHandle(db, kStatementCacheSize);
    // The key's own result is not a verdict on the key: a wrong key shows up at the first
    // statement.
    applyKey(db, psw);
    return rc;
}

int CSQLiteHelper::createTable(const std::string& sql, const std::string& path) {
    return createTable(sql, std::nullopt, path);
}

int CSQLiteHelper::createTable(const std::string& sql, const std::optional<std::string>& psw,
                               const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return kSQLiteOpenFailed;
    }
    applyKey(db, psw);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = statement ? sqlite3_step(statement) : SQLITE_MISUSE;
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rc;
}

void CSQLiteHelper::closeTable() {
    if (m_handle && !m_bHandler) {
        // The kept statements go first: any statement left would keep the connection open.
        SQLiteStatementCache::unregisterHandle(m_handle);
        // close_v2 lets a statement the caller has not finalized yet keep the connection
        // alive until it is finalized, instead of failing and leaking the handle.
        sqlite3_close_v2(m_handle);
    }
    m_cache.reset();
    m_handle = nullptr;
    m_bHandler = false;
}

CSQLiteConnectionHold::CSQLiteConnectionHold(std::shared_ptr<SQLiteStatementCache> cache)
    : m_cache(std::move(cache)) {
    if (m_cache) m_lock = std::unique_lock<std::recursive_mutex>(m_cache->operations());
}

CSQLiteConnectionHold& CSQLiteConnectionHold::operator=(CSQLiteConnectionHold&& other) noexcept {
    if (this != &other) {
        // The held lock is given up while its owner is still here.
        if (m_lock.owns_lock()) m_lock.unlock();
        m_lock = std::move(other.m_lock);
        m_cache = std::move(other.m_cache);
    }
    return *this;
}

CSQLiteConnectionHold CSQLiteHelper::holdConnection() const {
    // The cache is the one object per connection that every helper over it reaches.
    auto cache =
        m_cache ? m_cache : (m_handle ? SQLiteStatementCache::ofHandle(m_handle) : nullptr);
    return CSQLiteConnectionHold(std::move(cache));
}

int CSQLiteHelper::setLengthLimit(int bytes) {
    return m_handle ? sqlite3_limit(m_handle, SQLITE_LIMIT_LENGTH, bytes) : 0;
}

std::string CSQLiteHelper::fileName() const {
    const char* file = m_handle ? sqlite3_db_filename(m_handle, "main") : nullptr;
    return file ? file : "";
}

int CSQLiteHelper::modifyDBPassword(const std::string& path, const std::string& oldPsw,
                                    const std::string& newPsw) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_key(db, oldPsw.data(), static_cast<int>(oldPsw.size()));
        // Reading the schema proves the old key before anything is rewritten.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master;", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_rekey(db, newPsw.data(), static_cast<int>(newPsw.size()));
    }
    sqlite3_close(db);
    return rc;
}

// ---- Statements ----

int CSQLiteHelper::prepareExecSQL(std::string_view sql) {
    // The statement being replaced is ended, so that it neither leaks nor keeps the
    // connection busy.
    finalizeStatement();
    if (m_handle == nullptr) return SQLITE_MISUSE;
    const bool keep = m_cache && SQLiteStatementCache::keeps(sql);
    if (keep && (m_statement = m_cache->take(sql, m_statementText)) != nullptr) {
        m_statementCache = m_cache;
        return SQLITE_OK;
    }
    int rc = sqlite3_prepare_v2(m_handle, sql.data(), static_cast<int>(sql.size()), &m_statement,
                                nullptr);
    // A failed prepare, or a text without a statement (blanks, a comment), leaves none.
    if (keep && m_statement) {
        m_statementText.assign(sql);
        m_statementCache = m_cache;
    }
    return rc;
}

int CSQLiteHelper::execStatement() {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_step(m_statement);
}

int CSQLiteHelper::execSQL() {
    int rc = execStatement();
    finalizeStatement();
    return rc;
}

bool CSQLiteHelper::runSQL() {
    return execSQL() == SQLITE_DONE;
}

void CSQLiteHelper::finalizeStatement() {
    if (m_statement == nullptr) return;
    if (m_statementCache) {
        m_statementCache->give(m_statement, std::move(m_statementText));
        m_statementCache.reset();
    } else {
        sqlite3_finalize(m_statement);
    }
    m_statement = nullptr;
}

int CSQLiteHelper::resetStatement() {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_reset(m_statement);
}

bool CSQLiteHelper::selectRowContinue() {
    return execStatement() == SQLITE_ROW;
}

bool CSQLiteHelper::selectRowContinue(int& code) {
    code = execStatement();
    return code == SQLITE_ROW;
}

int CSQLiteHelper::changeRows() const {
    return m_handle ? sqlite3_changes(m_handle) : 0;
}

int64_t CSQLiteHelper::lastInsertRowid() const {
    return m_handle ? sqlite3_last_insert_rowid(m_handle) : 0;
}

int CSQLiteHelper::getColumnCount() const {
    return m_statement ? sqlite3_column_count(m_statement) : 0;
}

std::string CSQLiteHelper::getColumnName(int column) const {
    if (m_statement == nullptr) return {};
    const char* name = sqlite3_column_name(m_statement, column);
    return name ? name : "";
}

int CSQLiteHelper::immediateExecSQL(std::string_view sql, int* changeRowsOut) {
    int rc = prepareExecSQL(sql);
    if (rc != SQLITE_OK) return rc;
    rc = execSQL();
    if (rc == SQLITE_DONE && changeRowsOut) *changeRowsOut = changeRows();
    return rc;
}

namespace {
// SQLite's generic error has the number of the layer's success: give it one of its own.
int layerFailureCode(int rc) {
    return rc == SQLITE_ERROR ? kSQLiteStatementError : rc;
}
}  // namespace

int CSQLiteHelper::immediateRunSQL(std::string_view sql, int* changeRowsOut) {
    int rc = immediateExecSQL(sql, changeRowsOut);
    if (rc == SQLITE_DONE) return kSQLiteRunDone;
    return layerFailureCode(rc);
}

bool CSQLiteHelper::selectTable(std::string_view sql,
                                const std::function<void(bool& stop)>& callback) {
    prepareExecSQL(sql);
    bool stop = false;
    int code = SQLITE_OK;
    while (selectRowContinue(code)) {
        if (callback) callback(stop);
        if (stop) break;
    }
    finalizeStatement();
    return code == SQLITE_ROW || code == SQLITE_DONE || code == SQLITE_OK;
}

int CSQLiteHelper::getTable(
    std::string_view sql,
    const std::function<void(int, int, const std::string&, const Value&)>& callback) {
    if (m_handle == nullptr) return SQLITE_MISUSE;
    char** raw = nullptr;
    int rows = 0;
    int columns = 0;
    std::string text(sql);
    int rc = sqlite3_get_table(m_handle, text.c_str(), &raw, &rows, &columns, nullptr);
    // Freed however the callback leaves.
    std::unique_ptr<char*, void (*)(char**)> table(raw, sqlite3_free_table);
    if (rc == SQLITE_OK && table) {
        std::vector<std::string> names;
        names.reserve(columns);
        for (int c = 0; c < columns; ++c) names.emplace_back(raw[c] ? raw[c] : "");
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const char* cell = raw[(r + 1) * columns + c];
                if (callback) callback(r, c, names[c], cell ? Value(cell) : Value());
            }
        }
    }
    return rc;
}

namespace {

struct SQLiteHelperExecContext {
    std::function<int(const SQLRowPairs&)>* callback;
    std::exception_ptr failure;
};

int sqliteHelperRowHook(void* context, int count, char** cells, char** names) {
    auto* exec = static_cast<SQLiteHelperExecContext*>(context);
    // An exception must not unwind through the engine: it stops the execution and is
    // raised again once the engine has returned.
    try {
        SQLRowPairs row;
        row.reserve(count);
        for (int i = 0; i < count; ++i) {
            row.emplace_back(names[i] ? names[i] : "", cells[i] ? Value(cells[i]) : Value());
        }
        return (*exec->callback)(row);
    } catch (...) {
        exec->failure = std::current_exception();
        return 1;
    }
}

}  // namespace

int CSQLiteHelper::exec(std::string_view sql, std::function<int(const SQLRowPairs&)> callback) {
    if (m_handle == nullptr) return SQLITE_MISUSE;
    std::string text(sql);
    if (!callback) return sqlite3_exec(m_handle, text.c_str(), nullptr, nullptr, nullptr);
    m_execcallback = std::move(callback);
    // The rows go to a copy of its own: a callback that runs another execution on this
    // helper replaces the kept one while it is still running.
    std::function<int(const SQLRowPairs&)> running = m_execcallback;
    SQLiteHelperExecContext context{&running, nullptr};
    int rc = sqlite3_exec(m_handle, text.c_str(), sqliteHelperRowHook, &context, nullptr);
    if (context.failure) std::rethrow_exception(context.failure);
    return rc;
}

// ---- Transactions ----

int CSQLiteHelper::transaction(const std::function<int()>& work, int commitOn, int answerDone) {
    // Without its own transaction the work would run inside a caller's (or in none), and the
    // closing "commit;" would end that one early: nothing runs, and the failure is answered.
    // Held to the end: another thread's statements on this connection would otherwise be
    // written, or rolled back, with this transaction.
    auto hold = holdConnection();
    const int began = sqlite3_exec(m_handle, "begin;", nullptr, nullptr, nullptr);
    if (began != SQLITE_OK) return layerFailureCode(began);
    int result = 0;
    try {
        result = work ? work() : 0;
    } catch (...) {
        // Work that fails by throwing leaves nothing half-written behind.
        sqlite3_exec(m_handle, "rollback;", nullptr, nullptr, nullptr);
        throw;
    }
    if (result != commitOn) {
        sqlite3_exec(m_handle, "rollback;", nullptr, nullptr, nullptr);
        return result;
    }
    // A commit that fails (a busy or full database) has stored nothing: the work's success
    // must not be answered for it.
    const int committed = sqlite3_exec(m_handle, "commit;", nullptr, nullptr, nullptr);
    if (committed != SQLITE_OK) {
        sqlite3_exec(m_handle, "rollback;", nullptr, nullptr, nullptr);
        return layerFailureCode(committed);
    }
    return answerDone ? answerDone : result;
}

int CSQLiteHelper::exec(const std::function<int()>& work) {
    return transaction(
        [&work] {
            if (work) work();
            return 0;
        },
        0, kSQLiteRunDone);
}

int CSQLiteHelper::transExce(const std::function<int()>& work) {
    return transaction(work, kSQLiteRunDone, 0);
}

int CSQLiteHelper::exec2(const std::function<int()>& work) {
    return transaction(work, SQLITE_DONE, 0);
}

// ---- Schema ----

std::optional<std::string> CSQLiteHelper::getTableHeads(const std::string& table,
                                                        std::vector<std::string>* heads) {
    std::optional<std::string> create;
    if (prepareExecSQL("select sql from sqlite_master where type='table' and name=?") ==
        SQLITE_OK) {
        putFieldNSString(table, 1);
        if (execStatement() == SQLITE_ROW) create = getFieldNSString(0);
    }
    finalizeStatement();
    if (create && heads) {
        // The engine's own column list, in declared order, whatever the CREATE text's layout.
        std::vector<std::string> names;
        if (prepareExecSQL("pragma table_info(" + quoteIdentifier(table) + ")") == SQLITE_OK) {
            while (selectRowContinue()) names.push_back(getFieldNSString(1));
        }
        finalizeStatement();
        *heads = std::move(names);
    }
    return create;
}

std::optional<std::vector<std::pair<std::string, std::string>>> CSQLiteHelper::getTableHeads(
    const std::string& table) {
    if (!getTableHeads(table, nullptr)) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> pairs;
    if (prepareExecSQL("pragma table_info(" + quoteIdentifier(table) + ")") == SQLITE_OK) {
        std::string type;
        while (selectRowContinue()) {
            getFieldNSString(2, type);
            if (!type.empty()) pairs.emplace_back(type, getFieldNSString(1));
        }
    }
    finalizeStatement();
    return pairs;
}

std::string CSQLiteHelper::replaceSpecialString(std::string_view text) {
    // One pass, so the "/" that escapes a character is never escaped again.
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '/':
                out += "//";
                break;
            case '\'':
                out += "''";
                break;
            case '[':
                out += "/[";
                break;
            case ']':
                out += "/]";
                break;
            case '%':
                out += "/%";
                break;
            case '&':
                out += "/&";
                break;
            case '_':
                out += "/_";
                break;
            case '(':
                out += "/(";
                break;
            case ')':
                out += "/)";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// ---- Typed parameters and columns ----

int CSQLiteHelper::putFieldNull(int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_bind_null(m_statement, param);
}

int CSQLiteHelper::putFieldInt(int32_t value, int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_bind_int(m_statement, param, value);
}

int CSQLiteHelper::putFieldInt64(int64_t value, int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_bind_int64(m_statement, param, value);
}

int CSQLiteHelper::putFieldDouble(double value, int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_bind_double(m_statement, param, value);
}

int CSQLiteHelper::putFieldNSString(std::string_view value, int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    return sqlite3_bind_text(m_statement, param, value.data(), static_cast<int>(value.size()),
                             SQLITE_TRANSIENT);
}

int CSQLiteHelper::putFieldGUID(const SQLGUIDBytes& guid, int param) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    uint8_t bytes[16];
    guidToBytes(guid, bytes);
    return sqlite3_bind_blob(m_statement, param, bytes, 16, SQLITE_TRANSIENT);
}

int CSQLiteHelper::putFieldByte(const void* bytes, int param, int length) {
    if (m_statement == nullptr) return SQLITE_MISUSE;
    // An empty run of bytes is an empty blob, not NULL.
    if (bytes == nullptr || length <= 0) return sqlite3_bind_zeroblob(m_statement, param, 0);
    return sqlite3_bind_blob(m_statement, param, bytes, length, SQLITE_TRANSIENT);
}

int CSQLiteHelper::putFieldNSDate(Date value, int param) {
    return putFieldDouble(value.seconds, param);
}

int CSQLiteHelper::putFieldNSData(const Data& value, int param) {
    return putFieldByte(value.data(), param, static_cast<int>(value.size()));
}

bool CSQLiteHelper::isFieldNull(int column) const {
    return m_statement == nullptr || sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int CSQLiteHelper::getFieldInt(int column) const {
    return m_statement ? sqlite3_column_int(m_statement, column) : 0;
}

int64_t CSQLiteHelper::getFieldInt64(int column) const {
    return m_statement ? sqlite3_column_int64(m_statement, column) : 0;
}

Value CSQLiteHelper::getFieldNSNumberInt(int column) const {
    return Value(getFieldInt(column));
}

double CSQLiteHelper::getFieldDouble(int column) const {
    return m_statement ? sqlite3_column_double(m_statement, column) : 0;
}

std::string CSQLiteHelper::getFieldNSString(int column) const {
    std::string text;
    getFieldNSString(column, text);
    return text;
}

void CSQLiteHelper::getFieldNSString(int column, std::string& out) const {
    const unsigned char* text = m_statement ? sqlite3_column_text(m_statement, column) : nullptr;
    if (text == nullptr) {
        out.clear();
        return;
    }
    // The length is asked for after the text, which it then describes.
    out.assign(reinterpret_cast<const char*>(text),
               static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

std::optional<SQLGUIDBytes> CSQLiteHelper::getFieldGUID(int column) const {
    std::span<const uint8_t> bytes = getFieldByte(column);
    // A GUID column holds 16 bytes; a longer blob is not a GUID. A shorter one is
    // zero-padded.
    if (bytes.size() > 16) return std::nullopt;
    uint8_t padded[16] = {};
    std::copy(bytes.begin(), bytes.end(), padded);
    return guidFromBytes(padded);
}

std::span<const uint8_t> CSQLiteHelper::getFieldByte(int column) const {
    if (m_statement == nullptr) return {};
    const void* blob = sqlite3_column_blob(m_statement, column);
    int length = sqlite3_column_bytes(m_statement, column);
    if (blob == nullptr || length <= 0) return {};
    return {static_cast<const uint8_t*>(blob), static_cast<size_t>(length)};
}

Date CSQLiteHelper::getFieldNSDate(int column) const {
    return Date{getFieldDouble(column)};
}

Data CSQLiteHelper::getFieldNSData(int column) const {
    std::span<const uint8_t> bytes = getFieldByte(column);
    return Data(bytes.begin(), bytes.end());
}
