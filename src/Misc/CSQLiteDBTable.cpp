/*
 * Keeps two process-wide registries behind one mutex: table aliases, and per table the pairs that
 * map its columns to a class's properties. Registration accepts only plain identifiers and rejects
 * the whole call on any bad name. Lookups scan the vectors linearly under the lock and return
 * copies of the chosen lists. getDBTableClsValue builds on getDBTableColPropertyPair and fills
 * each chosen pair with the object's current property value.
 */
#include "CSQLiteDBTable.h"

#include <mutex>
#include <utility>

#include "CObjectMapping.h"
#include "CSQLiteHelper.h"

namespace {

// One mutex guards both vectors, and each is scanned in registration order.
struct SQLiteDBTableRegistry {
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> aliases;            // alias -> table
    std::vector<std::pair<std::string, DBColPropertyPairList>> columns;  // table -> pairs
};

// A function-local static, so the registry is built on first use, whichever call comes first.
SQLiteDBTableRegistry& sqliteDBTableRegistry() {
    static SQLiteDBTableRegistry registry;
    return registry;
}

// An empty name passes only where the field is optional (a pair's table or alias).
bool sqliteDBTableNameOK(const std::string& name, bool optional) {
    if (name.empty()) return optional;
    return CSQLiteHelper::isPlainIdentifier(name);
}

// Pairs come out in the order of the requested columns: registered a,b,c and columns c,x,a give
// c,a, since x has no pair and is dropped.
DBColPropertyPairList sqliteDBTableChoose(const DBColPropertyPairList& registered,
                                          const std::vector<std::string>& columns) {
    if (columns.empty()) return registered;
    DBColPropertyPairList chosen;
    for (const std::string& column : columns) {
        for (const auto& pair : registered) {
            // Only the first registered pair with this key is taken, because of the break below.
            if (pair->idKey() == column) {
                // Added by key: a column named twice keeps one place.
                bool present = false;
                for (auto& existing : chosen) {
                    if (existing->idKey() == pair->idKey()) {
                        existing = pair;
                        present = true;
                        break;
                    }
                }
                if (!present) chosen.push_back(pair);
                break;
            }
        }
    }
    return chosen;
}

}  // namespace

bool CSQLiteDBTable::registerDBTable(const std::string& table, const std::string& alias) {
    // Names end up in statement texts: only plain identifiers are taken.
    if (!sqliteDBTableNameOK(table, false) || !sqliteDBTableNameOK(alias, false)) return false;
    auto& registry = sqliteDBTableRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // An alias registered again is appended, but lookup stops at the first match, so the later
    // entry is never used.
    registry.aliases.emplace_back(alias, table);
    return true;
}

std::vector<std::string> CSQLiteDBTable::getDBTablesAsDBTables(
    const std::vector<std::string>& names) {
    auto& registry = sqliteDBTableRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names) {
        std::string text = name;
        // Alias "u" of table "users" gives "users as u"; names without an alias pass through
        // unchanged.
        for (const auto& [alias, table] : registry.aliases) {
            if (alias == name) {
                text = table + " as " + alias;
                break;
            }
        }
        result.push_back(std::move(text));
    }
    return result;
}

bool CSQLiteDBTable::registerDBTable(const std::string& table, const PropertyClass& cls,
                                     const DBColPropertyPairList& pairs) {
    if (!sqliteDBTableNameOK(table, false)) return false;
    for (const auto& pair : pairs) {
        if (!pair || !sqliteDBTableNameOK(pair->szCol(), false) ||
            !sqliteDBTableNameOK(pair->szTable(), true) ||
            !sqliteDBTableNameOK(pair->szAscol(), true)) {
            return false;
        }
    }
    // Runs only after every pair has passed the check, so a rejected call leaves the pairs' types
    // untouched.
    for (const auto& pair : pairs) {
        pair->setPropertyType(NSObjectProperty::NSObjectPropertyType(
            NSObjectProperty::getPropertyType(cls, pair->propertyName())));
    }
    auto& registry = sqliteDBTableRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // A table registered again has its list replaced in place, keeping its position.
    for (auto& [name, list] : registry.columns) {
        if (name == table) {
            list = pairs;
            return true;
        }
    }
    registry.columns.emplace_back(table, pairs);
    return true;
}

DBColPropertyPairList CSQLiteDBTable::getDBTableColPropertyPair(
    const std::string& table, const std::vector<std::string>& columns) {
    auto& registry = sqliteDBTableRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (const auto& [name, list] : registry.columns) {
        if (name == table) return sqliteDBTableChoose(list, columns);
    }
    return {};
}

DBColPropertyPairList CSQLiteDBTable::getDBTableClsValue(const std::string& table,
                                                         const PropertyObject& object,
                                                         const std::vector<std::string>& columns) {
    DBColPropertyPairList result;
    for (const auto& pair : getDBTableColPropertyPair(table, columns)) {
        // The value goes onto copyPair's result, not onto the registered pair the lookup returned.
        auto copy = pair->copyPair();
        copy->setIdValue(object.valueForKey(pair->propertyName()));
        result.push_back(std::move(copy));
    }
    return result;
}
