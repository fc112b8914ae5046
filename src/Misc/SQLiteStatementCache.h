#pragma once
// The prepared statements one connection keeps for reuse, keyed by their SQL text, and the
// registry that finds a connection's cache from its handle.
//
// A statement lies in the cache only while no helper uses it: a helper takes it out for
// the text it prepares and hands it back when it is done, reset and with its bindings
// cleared, so an idle statement holds no lock and no bound value. Helpers that borrow one
// connection share its cache, possibly from several threads.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStatementCache {
public:
    explicit SQLiteStatementCache(size_t capacity) : m_capacity(capacity) {}
    ~SQLiteStatementCache();
    SQLiteStatementCache(const SQLiteStatementCache&) = delete;
    SQLiteStatementCache& operator=(const SQLiteStatementCache&) = delete;

    // Whether a statement of this text is worth keeping: row statements only (select,
    // insert, update, delete, replace, with). Definitions, pragmas and transaction control
    // run once or seldom and gain nothing from reuse; left out, a definition that no longer
    // applies (a table made twice) still fails at its prepare, not at its step.
    static bool keeps(std::string_view sql);

    // The idle statement of this text, taken out of the cache, with its text moved into
    // `text`; nullptr when there is none.
    sqlite3_stmt* take(std::string_view sql, std::string& text);
    // Hands a statement back after its use. The least recently used statement beyond the
    // capacity is finalized; so is the statement itself when the cache is closed or its last
    // step answered SQLITE_SCHEMA (the next use prepares it afresh).
    void give(sqlite3_stmt* statement, std::string&& text);
    // Finalizes every idle statement; statements handed back later are finalized at once.
    void close();
    // The connection's lock for a whole run of statements (a transaction and what it reads
    // and writes), shared by every helper over the connection. Recursive: an operation that
    // holds it may call another that takes it again on the same thread.
    std::recursive_mutex& operations() { return m_operations; }

    // The cache of a connection that a helper opened, made when it opened it and closed
    // when it closes it. A handle that no helper opened has none: its owner may close it at
    // any time, which statements kept on it would make fail or leak.
    static std::shared_ptr<SQLiteStatementCache> registerHandle(sqlite3* db, size_t capacity);
    // The cache of the handle; none when no helper opened it.
    static std::shared_ptr<SQLiteStatementCache> ofHandle(sqlite3* db);
    // Forgets the handle's cache and closes it, before the handle itself is closed.
    static void unregisterHandle(sqlite3* db);

private:
    struct Entry {
        std::string text;
        sqlite3_stmt* statement;
    };

    const size_t m_capacity;
    std::mutex m_lock;
    std::recursive_mutex m_operations;
    std::vector<Entry> m_idle;  // least recently used first
    bool m_closed = false;
};
