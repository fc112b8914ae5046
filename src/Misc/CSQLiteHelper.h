#pragma once
// The one way into the local databases: a connection handle (owned or borrowed) and one
// current prepared statement, on SQLCipher (SQLite with page encryption).
//
// Results are SQLite result codes (0 success, 100 a row is ready, 101 done) unless said
// otherwise. Beside them the layer answers its own codes, all negative so that they never
// read as an SQLite code:
//   kSQLiteOpenFailed    createTable could not open the file;
//   kSQLiteStatementError immediateRunSQL / runDeleteCondition: SQLite's generic error 1,
//                        which would otherwise read as the success code 1;
//   kSQLiteNoItems       a builder was given no items where its statement needs some;
//                        nothing is prepared;
//   kSQLiteBadValue      putField: a value that cannot be bound under its item type (a
//                        GUID that is not 16 bytes, an archive type without an archiver).
//
// Values are always bound as parameters. Table and column names are written into the
// builder texts unchanged when they are plain identifiers that are no SQL keyword, and
// quoted (double quotes, inner quotes doubled) otherwise, so a name from a server or a
// user cannot change the statement.
//
// Prepared statements are reused. Ending the current statement (finalizeStatement, execSQL,
// runSQL, the next prepare) hands it back to its connection's cache, reset and with its
// bindings cleared, and a later prepare of the same text takes it from there instead of
// compiling it again; the engine recompiles it by itself when the schema has changed since.
// A connection keeps at most kStatementCacheSize idle statements, the least recently used
// finalized first, and all of them are finalized when the helper that opened it closes it
// or opens another. Helpers that borrow the connection share its cache. A handle that no
// helper opened keeps no statements, since its owner may close it at any time.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CSQLKv.h"
#include "Value.h"

struct sqlite3;
struct sqlite3_stmt;
class SQLiteStatementCache;

class PropertyClass;
class CDBColPropertyPair;
using DBColPropertyPairList = std::vector<std::shared_ptr<CDBColPropertyPair>>;

// An ordered list of pairs, duplicates allowed, in column order.
using SQLRowPairs = std::vector<std::pair<std::string, Value>>;

enum : int {
    kSQLiteRunDone = 1,
    kSQLiteOpenFailed = -1,
    kSQLiteStatementError = -2,
    kSQLiteNoItems = -3,
    kSQLiteBadValue = -4,
};

// SQLite's own result codes as the callers compare them.
enum : int {
    kSQLiteOK = 0,
    kSQLiteError = 1,
    kSQLiteCantOpen = 14,
    kSQLiteRow = 100,
    kSQLiteDone = 101,
};

// SQLite's open flags as the callers use them.
enum : int {
    kSQLiteOpenReadOnly = 1,
    kSQLiteOpenReadWrite = 2,
    kSQLiteOpenReadWriteCreate = 6,
    kSQLiteOpenShared = 65538,  // read-write with the connection's full mutex
};

// A held connection lock (CSQLiteHelper::holdConnection), released when it goes; it keeps the
// connection's lock alive while held, also when the connection is closed meanwhile.
class CSQLiteConnectionHold {
public:
    CSQLiteConnectionHold() = default;
    explicit CSQLiteConnectionHold(std::shared_ptr<SQLiteStatementCache> cache);
    CSQLiteConnectionHold(CSQLiteConnectionHold&& other) noexcept = default;
    CSQLiteConnectionHold& operator=(CSQLiteConnectionHold&& other) noexcept;
    ~CSQLiteConnectionHold() = default;
    CSQLiteConnectionHold(const CSQLiteConnectionHold&) = delete;
    CSQLiteConnectionHold& operator=(const CSQLiteConnectionHold&) = delete;
    bool holds() const { return m_lock.owns_lock(); }

private:
    // Declared first, released last: the lock is given up before its owner may go.
    std::shared_ptr<SQLiteStatementCache> m_cache;
    std::unique_lock<std::recursive_mutex> m_lock;
};

class CSQLiteHelper {
public:
    // Idle prepared statements one connection keeps for reuse.
    static constexpr size_t kStatementCacheSize = 16;

    CSQLiteHelper();
    // Borrows a handle: this object never closes it. To borrow another helper's handle,
    // pass its m_sqlhandle().
    explicit CSQLiteHelper(sqlite3* borrowedHandle);
    // Ends the current statement and closes an owned handle.
    ~CSQLiteHelper();
    CSQLiteHelper(const CSQLiteHelper&) = delete;
    CSQLiteHelper& operator=(const CSQLiteHelper&) = delete;

    // ---- Connection ----

    // Adopts a handle as borrowed; 0.
    int openTable(sqlite3* borrowedHandle);
    // Opens the file with the flags, without a key.
    int openTable(const std::string& path, int flags);
    // Opens the file with the flags; on failure the object is left without a handle and
    // the code is returned. On success the key is applied when given (a wrong key shows
    // up as SQLite's 26 from the first statement).
    int openTable(const std::string& path, const std::optional<std::string>& psw, int flags);
    // Opens the file read-write (created when missing), applies the key, runs one
    // statement and closes it again; this object's own handle is not touched.
    // kSQLiteOpenFailed when the file cannot be opened, the prepare code when the
    // statement does not prepare, else the step code (101 done).
    int createTable(const std::string& sql, const std::string& path);
    int createTable(const std::string& sql, const std::optional<std::string>& psw,
                    const std::string& path);
    // Closes an owned handle, finalizing the statements its connection keeps, then forgets
    // it. A borrowed handle stays open for its owner.
    void closeTable();
    // Re-encrypts the database at path under a new key: 0 on success, else the code of
    // the open or of the key change.
    int modifyDBPassword(const std::string& path, const std::string& oldPsw,
                         const std::string& newPsw);
    sqlite3* m_sqlhandle() const { return m_handle; }
    // Holds the connection for a run of statements: every helper over the same connection
    // (the one that opened it and those that borrow it) waits for it, so that no statement
    // of another thread lands inside this run's transaction. Recursive on one thread. A
    // handle that no helper opened has no lock: the returned lock then holds nothing.
    CSQLiteConnectionHold holdConnection() const;
    // Caps the length of any text or blob the connection makes or reads (SQLite's length
    // limit): a longer one fails with SQLite's code 18. The previous cap.
    int setLengthLimit(int bytes);
    // The path of the connection's main database ("" without a connection or for a
    // database in memory).
    std::string fileName() const;
    // YES when the handle is borrowed.
    bool isBorrowed() const { return m_bHandler; }

    // ---- Statements ----

    // Ends an earlier current statement, then prepares the first statement of sql (or takes
    // the connection's idle statement of this text).
    int prepareExecSQL(std::string_view sql);
    // Steps the current statement once (21, misuse, when there is none).
    int execStatement();
    // execStatement, then finalizeStatement; the step code.
    int execSQL();
    // execStatement, then finalizeStatement; YES only when the step code is 101.
    bool runSQL();
    // Ends the current statement: back to its connection's cache, or finalized.
    void finalizeStatement();
    // Makes the current statement ready to be stepped again with new values, keeping it
    // prepared (a loop that runs one statement per row binds, steps and resets). Earlier
    // bindings stay until they are bound again. SQLite's code of the reset (21, misuse, when
    // there is no current statement).
    int resetStatement();
    bool selectRowContinue();
    bool selectRowContinue(int& code);
    int changeRows() const;
    // The row id of the connection's last successful insert (0 before any).
    int64_t lastInsertRowid() const;
    int getColumnCount() const;
    std::string getColumnName(int column) const;
    // Prepares and steps sql once; the prepare code or the step code. On 101 the number
    // of changed rows is stored in changeRows when given.
    int immediateExecSQL(std::string_view sql, int* changeRows = nullptr);
    // immediateExecSQL with 101 turned into kSQLiteRunDone (1) and SQLite's generic
    // error 1 turned into kSQLiteStatementError.
    int immediateRunSQL(std::string_view sql, int* changeRows = nullptr);
    // Row loop: prepares sql and calls the callback for every row until it sets the stop
    // flag; the callback reads the row through the get operations. YES when the loop ended
    // on a row (stopped), on 101 or on 0.
    bool selectTable(std::string_view sql, const std::function<void(bool& stop)>& callback);
    // Cell loop over every cell of the result as text (nil for NULL): (row, column,
    // column name, cell). The query's result code.
    int getTable(std::string_view sql,
                 const std::function<void(int row, int column, const std::string& name,
                                          const Value& text)>& callback);
    // Runs sql; for every result row calls the callback with the pairs column name -> cell
    // text (nil for NULL) in column order; a non-zero answer stops the execution.
    int exec(std::string_view sql, std::function<int(const SQLRowPairs& row)> callback);

    // ---- Transactions ("begin;", the work, then "commit;" or "rollback;") ----
    // Each form holds the connection (holdConnection) from its "begin;" to its end.

    // Always commits; 1. A transaction that cannot begin (one is open on the handle already)
    // runs nothing, and one whose commit fails is rolled back; the three forms then answer
    // SQLite's code (error 1 as kSQLiteStatementError), never their success.
    int exec(const std::function<int()>& work);
    // Commits when the work answers 1, else rolls back; the work's answer.
    int transExce(const std::function<int()>& work);
    // Commits when the work answers 101, else rolls back; the work's answer.
    int exec2(const std::function<int()>& work);

    // ---- Schema ----

    // The table's CREATE text, or nothing when there is no such table. When heads is given
    // and the table exists, it receives the column names in declared order.
    std::optional<std::string> getTableHeads(const std::string& table,
                                             std::vector<std::string>* heads);
    // The pairs declared type -> column name of the table's typed columns, in declared
    // order; nothing when there is no such table.
    std::optional<std::vector<std::pair<std::string, std::string>>> getTableHeads(
        const std::string& table);
    // Escapes "/", "'", "[", "]", "%", "&", "_", "(" and ")" for a LIKE pattern with "/"
    // as its escape character ("'" is doubled instead).
    static std::string replaceSpecialString(std::string_view text);

    // ---- Typed parameters (numbered from 1) and columns (numbered from 0) ----

    int putFieldNull(int param);
    int putFieldInt(int32_t value, int param);
    int putFieldInt64(int64_t value, int param);
    int putFieldDouble(double value, int param);
    int putFieldNSString(std::string_view value, int param);
    int putFieldGUID(const SQLGUIDBytes& guid, int param);
    int putFieldByte(const void* bytes, int param, int length);
    int putFieldNSDate(Date value, int param);
    int putFieldNSData(const Data& value, int param);

    // YES when the column of the current row is NULL (or there is no current row).
    bool isFieldNull(int column) const;
    int getFieldInt(int column) const;
    int64_t getFieldInt64(int column) const;
    Value getFieldNSNumberInt(int column) const;
    double getFieldDouble(int column) const;
    // A NULL column reads as "". The second form reads into a string the caller reuses from
    // row to row, so that a row loop does not allocate a string per cell.
    std::string getFieldNSString(int column) const;
    void getFieldNSString(int column, std::string& out) const;
    // The blob copied over 16 zero bytes; nothing when the blob is longer than 16 bytes.
    std::optional<SQLGUIDBytes> getFieldGUID(int column) const;
    // The column's bytes, valid until the statement is stepped again or finalized.
    std::span<const uint8_t> getFieldByte(int column) const;
    Date getFieldNSDate(int column) const;
    Data getFieldNSData(int column) const;

    // ---- Builders ----

    // insert into t(a,b)values(?,?)   /   insert or ignore into t(a,b)values(?,?)
    static std::string mergeInsertSQL(const std::string& table, const SQLKvList& kv,
                                      bool ignoreTag);
    static std::string mergeInsertSQL(const std::string& table, const SQLKvList& kv);
    static std::string mergeInsertOrIgnoreSQL(const std::string& table, const SQLKvList& kv);
    // Prepare forms: build, prepare and bind; the prepare code, the first failing bind
    // code, or kSQLiteNoItems. The caller steps (execSQL) and finalizes.
    int prepareInsert(const std::string& table, const SQLKvList& kv);
    int prepareInsertOrIgnore(const std::string& table, const SQLKvList& kv);
    // Run forms: prepare, then runSQL.
    bool runInsert(const std::string& table, const SQLKvList& kv);
    bool runInsertOrIgnore(const std::string& table, const SQLKvList& kv);

    // update t set a=?,b=? where c=? and d=?
    static std::string mergeUpdateSQL(const std::string& table, const SQLKvList& valueKv,
                                      const SQLKvList& conditionKv);
    // Binds the values as 1..v, the conditions as v+1 onwards.
    int prepareUpdate(const std::string& table, const SQLKvList& valueKv,
                      const SQLKvList& conditionKv);
    bool runUpdate(const std::string& table, const SQLKvList& valueKv,
                   const SQLKvList& conditionKv);

    // delete from t where a=? and b=?   /   delete from t
    static std::string mergeDeleteSQL(const std::string& table, const SQLKvList& kv);
    int prepareDelete(const std::string& table, const SQLKvList& kv);
    bool runDelete(const std::string& table, const SQLKvList& kv);
    bool runDelete(const std::string& table);
    // "delete from t where <condition>" through immediateRunSQL: 1 when done, else a code.
    int runDeleteCondition(const std::string& table, const std::string& condition);

    // replace into t (a,b) values (5,'x'): values written as text (quotes in a text value
    // doubled), for display. The prepare and run forms bind the values instead.
    static std::string mergeRelpace(const std::string& table, const SQLKvList& kv);
    int prepareReplace(const std::string& table, const SQLKvList& kv);
    bool runReplace(const std::string& table, const SQLKvList& kv);

    // Runs the update (its result is not looked at), then inserts-or-ignores the value
    // items; the insert's runSQL result.
    bool runUpdateOrInsertIgnore(const std::string& table, const SQLKvList& valueKv,
                                 const SQLKvList& conditionKv);

    // Binds the items to the current statement as parameters 1..n; an item of an unknown
    // type leaves its parameter unbound. 0, or the first failing code.
    int putField(const SQLKvList& kv);

    // select a,b from t  where x=1   /   select  *  from t
    // Tables and columns are SQL fragments ("t.c as a", "t as a") written unchanged.
    static std::string mergeSelectSQL(const std::vector<std::string>& tables,
                                      const std::vector<std::string>& columns,
                                      const std::string& condition);
    int prepareSelect(const std::vector<std::string>& tables,
                      const std::vector<std::string>& columns, const std::string& condition);
    bool selectTable(const std::vector<std::string>& tables,
                     const std::vector<std::string>& columns, const std::string& condition,
                     const std::function<void(bool& stop)>& callback);
    // Takes a lower-case select text apart into its column and table names; YES with one
    // call of the callback, NO without.
    static bool parseSelectSQL(
        const std::string& sql,
        const std::function<void(const std::vector<std::string>& columns,
                                 const std::vector<std::string>& tables)>& complete);

    // Identifier helpers: the name itself when it is a plain identifier that is no SQL
    // keyword, else the name in double quotes with inner double quotes doubled.
    static std::string sqlIdentifier(std::string_view name);
    static std::string quoteIdentifier(std::string_view name);
    static bool isPlainIdentifier(std::string_view name);

    // ---- Object mapping ----

    // Results reach the callback as an array of objects (or dictionaries), or as nullptr
    // when there are none.
    using MappingComplete = std::function<void(const Array* results)>;

    // Selects the columns of the pairs from the tables and fills one new object of cls
    // per row. The row-loop result.
    bool selectTable(const std::vector<std::string>& tables, const PropertyClass& cls,
                     const DBColPropertyPairList& kv, const std::string& condition,
                     const MappingComplete& complete);
    // The same with pairs column -> property name.
    bool selectTable(const std::vector<std::string>& tables, const PropertyClass& cls,
                     const std::vector<std::pair<std::string, std::string>>& kv,
                     const std::string& condition, const MappingComplete& complete);
    // Runs sql and matches the result columns by name to the pairs.
    bool selectTable(const PropertyClass& cls, const DBColPropertyPairList& kv,
                     const std::string& sql, const MappingComplete& complete);
    bool selectTable(const PropertyClass& cls,
                     const std::vector<std::pair<std::string, std::string>>& kv,
                     const std::string& sql, const MappingComplete& complete);
    // Dictionary classes: one dictionary per row through the cell loop; the query's code.
    // Other classes: the columns and tables of sql choose the registered pairs of the
    // tables; 0 when the text cannot be taken apart.
    int runSelectSQL(const std::string& sql, const PropertyClass& cls,
                     const MappingComplete& complete);
    // Items typed by the pairs' property types.
    static SQLKvList mergeSQLKv(const DBColPropertyPairList& list);
    // Items typed by the values' kinds.
    static SQLKvList mergeSQLKv(const SQLRowPairs& list);
    // For each pair whose key is a declared column (declarations: column -> declared
    // type), an item with that key and value typed by the declared type.
    static SQLKvList mergeSQLKv(const std::vector<std::pair<std::string, std::string>>& declared,
                                const SQLRowPairs& list);

private:
    // The statement texts of the prepare forms, one kept per kind: a row loop over one table
    // and column list builds its text once.
    enum BuiltKind {
        kBuiltInsert,
        kBuiltInsertOrIgnore,
        kBuiltUpdate,
        kBuiltDelete,
        kBuiltReplace,
        kBuiltKinds
    };
    struct BuiltText {
        std::string table;
        std::vector<std::string> names;  // the items' keys, values before conditions
        size_t valueCount = 0;
        std::string sql;
    };
    const std::string& builtText(BuiltKind kind, const std::string& table, const SQLKvList& kv,
                                 const SQLKvList* conditionKv = nullptr);

    int applyKey(sqlite3* db, const std::optional<std::string>& psw);
    // Runs the work between "begin;" and "commit;" when it answers commitOn (then answers
    // answerDone, or the work's answer when that is 0), else rolls back and answers the
    // work's answer. A failed begin runs nothing; a failed commit rolls back; both answer
    // the failure.
    int transaction(const std::function<int()>& work, int commitOn, int answerDone);
    int prepareWithItems(const std::string& sql, const SQLKvList& first, const SQLKvList* second);
    // A row statement (insert, replace) needs items: none finalizes and gives kSQLiteNoItems.
    int prepareRow(const std::string& sql, const SQLKvList& kv);
    int bindItem(const CSQLKv& item, int param);
    bool runMapping(const PropertyClass& cls, const DBColPropertyPairList& pairs,
                    const std::string& sql, bool matchByName, const MappingComplete& complete);

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_bHandler = false;
    std::function<int(const SQLRowPairs&)> m_execcallback;
    // The cache of m_handle's connection (none when no helper opened it), and the cache
    // the current statement goes back to with its text: the handle may have changed since
    // the statement was prepared.
    std::shared_ptr<SQLiteStatementCache> m_cache;
    std::shared_ptr<SQLiteStatementCache> m_statementCache;
    std::string m_statementText;
    BuiltText m_builtTexts[kBuiltKinds];
};
