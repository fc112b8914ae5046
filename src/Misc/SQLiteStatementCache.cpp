#include "SQLiteStatementCache.h"

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <utility>

// The engine is never called while m_lock is held: a row callback of sqlite3_exec runs
// under the connection's own mutex and may prepare on the same connection, so holding
// m_lock while waiting for that mutex could deadlock against it.

namespace {

struct SQLiteStatementCacheRegistry {
    std::mutex lock;
    std::vector<std::pair<sqlite3*, std::shared_ptr<SQLiteStatementCache>>> caches;
};

// Never destroyed: a helper that lives in a static object may close its handle after the
// end of main.
SQLiteStatementCacheRegistry& sqliteStatementCacheRegistry() {
    static auto* registry = new SQLiteStatementCacheRegistry;
    return *registry;
}

}  // namespace

SQLiteStatementCache::~SQLiteStatementCache() {
    close();
}

bool SQLiteStatementCache::keeps(std::string_view sql) {
    // Asked for every prepare: the first word, lower-cased by hand (ASCII), against the verbs.
    size_t at = 0;
    while (at < sql.size() && (sql[at] == ' ' || (sql[at] >= '\t' && sql[at] <= '\r'))) ++at;
    char word[8];
    size_t length = 0;
    for (; at < sql.size(); ++at) {
        char lower = static_cast<char>(sql[at] | 0x20);
        if (lower < 'a' || lower > 'z') break;
        if (length == sizeof word) return false;
        word[length++] = lower;
    }
    const std::string_view verb(word, length);
    return verb == "select" || verb == "insert" || verb == "update" || verb == "delete" ||
           verb == "replace" || verb == "with";
}

sqlite3_stmt* SQLiteStatementCache::take(std::string_view sql, std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Most recently used first: a row loop finds its statement at once.
    for (auto it = m_idle.rbegin(); it != m_idle.rend(); ++it) {
        if (it->text == sql) {
            sqlite3_stmt* statement = it->statement;
            text = std::move(it->text);
            m_idle.erase(std::next(it).base());
            return statement;
        }
    }
    return nullptr;
}

void SQLiteStatementCache::give(sqlite3_stmt* statement, std::string&& text) {
    if (statement == nullptr) return;
    // Resetting ends the statement's read or write, so an idle statement holds no lock; its
    // answer is the code of the last step.
    bool schemaChanged = sqlite3_reset(statement) == SQLITE_SCHEMA;
    sqlite3_clear_bindings(statement);
    sqlite3_stmt* finalize = statement;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_closed && !schemaChanged) {
            m_idle.push_back(Entry{std::move(text), statement});
            finalize = nullptr;
            if (m_idle.size() > m_capacity) {
                finalize = m_idle.front().statement;
                m_idle.erase(m_idle.begin());
            }
        }
    }
    if (finalize) sqlite3_finalize(finalize);
}

void SQLiteStatementCache::close() {
    std::vector<Entry> idle;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_closed = true;
        idle.swap(m_idle);
    }
    for (Entry& entry : idle) sqlite3_finalize(entry.statement);
}

std::shared_ptr<SQLiteStatementCache> SQLiteStatementCache::registerHandle(sqlite3* db,
                                                                           size_t capacity) {
    auto cache = std::make_shared<SQLiteStatementCache>(capacity);
    auto& registry = sqliteStatementCacheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.caches.emplace_back(db, cache);
    return cache;
}

std::shared_ptr<SQLiteStatementCache> SQLiteStatementCache::ofHandle(sqlite3* db) {
    auto& registry = sqliteStatementCacheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [handle, cache] : registry.caches) {
        if (handle == db) return cache;
    }
    return nullptr;
}

void SQLiteStatementCache::unregisterHandle(sqlite3* db) {
    std::shared_ptr<SQLiteStatementCache> cache;
    {
        auto& registry = sqliteStatementCacheRegistry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto it = std::find_if(registry.caches.begin(), registry.caches.end(),
                               [&](const auto& entry) { return entry.first == db; });
        if (it == registry.caches.end()) return;
        cache = std::move(it->second);
        registry.caches.erase(it);
    }
    cache->close();
}
