/*
 * Builds a one-table SQLite database in a temporary folder, stores every row's values as text, and
 * returns the file's bytes. Any failing step stops further work and raises std::runtime_error.
 */
#include "OfflinePackage.h"

#include <sqlite3.h>

#include <stdexcept>

#include "FileManager.h"
#include "TempDir.h"

namespace demo {

namespace {

// Doubles each quote, so a"b becomes "a""b" in the SQL text.
std::string offlineQuoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

Data offlinePackage(const std::string& table, const std::vector<std::string>& columns,
                    const std::vector<std::map<std::string, std::string>>& rows) {
    TempDir folder;
    const std::string path = (folder / "package.db").string();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create an offline package");
    }
    // Each column's name is the text before its first space, as the client reads it.
    std::string create = "create table " + offlineQuoted(table) + " (";
    std::string insert = "insert into " + offlineQuoted(table) + " values (";
    for (size_t i = 0; i < columns.size(); ++i) {
        // Columns {"id","name"} give create table "t" (id text, name text) and values (?, ?).
        create += (i ? ", " : "") + columns[i] + " text";
        insert += i ? ", ?" : "?";
    }
    create += ")";
    insert += ")";
    // ok chains every step, so after one fails the rest are skipped, yet the statement and
    // database are still released before the throw.
    bool ok = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* statement = nullptr;
    ok = ok && sqlite3_prepare_v2(db, insert.c_str(), -1, &statement, nullptr) == SQLITE_OK;
    for (const auto& row : rows) {
        if (!ok) break;
        sqlite3_reset(statement);
        for (size_t i = 0; i < columns.size(); ++i) {
            auto cell = row.find(columns[i]);
            // A row lacking a column stores an empty string, not NULL.
            const std::string value = cell == row.end() ? std::string() : cell->second;
            sqlite3_bind_text(statement, static_cast<int>(i + 1), value.c_str(),
                              static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("cannot write the offline package of " + table);
    // The file is read only after close, so its bytes include the committed rows.
    auto bytes = FileManager::readFile(path);
    if (!bytes) throw std::runtime_error("cannot read back the offline package of " + table);
    return *bytes;
}

}  // namespace demo
