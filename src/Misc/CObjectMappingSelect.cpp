// The object-mapping operations of CSQLiteHelper: result rows to new objects of a
// declared class, and item lists typed from pairs.

#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "CNumber.h"
#include "CObjectMapping.h"
#include "CPropertyPair.h"
#include "CSQLiteDBTable.h"
#include "CSQLiteHelper.h"

namespace {

// Builds one pair per (column, property) entry, in the entry order, typing each pair by looking up
// the property's declared type in `cls`. An entry whose property `cls` lacks still gets a pair,
// typed by whatever getPropertyType answers for an unknown name.
DBColPropertyPairList objectMappingPairsFromPlain(
    const PropertyClass& cls, const std::vector<std::pair<std::string, std::string>>& kv) {
    DBColPropertyPairList pairs;
    pairs.reserve(kv.size());
    for (const auto& [column, property] : kv) {
        pairs.push_back(CDBColPropertyPair::DBColPropertyPairWithCol(
            column, property,
            NSObjectProperty::NSObjectPropertyType(
                NSObjectProperty::getPropertyType(cls, property))));
    }
    return pairs;
}

// Case-insensitive substring test. For example, "BIGINT" contains "int" and "Double Precision"
// contains "double". Characters go through unsigned char before tolower, so bytes above 127 do not
// reach tolower as negative values.
bool objectMappingContains(const std::string& text, std::string_view part) {
    auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
    return it != text.end();
}

// A boxed CNumber travels as its number.
Value objectMappingUnboxed(const Value& value) {
    // Anything that is not a CNumber passes through unchanged.
    if (auto number = value.objectAs<CNumber>()) return number->number();
    return value;
}

}  // namespace

// Runs `sql` and turns each result row into a new instance of `cls`, filling the properties named
// by `pairs`. With `matchByName` each result column is found by its name. Without it, result
// column c belongs to pairs[c], which holds only when the select lists the columns in pair order,
// as the table-list overloads build it. `complete` gets null when no row produced an object. The
// answer is selectTable's.
bool CSQLiteHelper::runMapping(const PropertyClass& cls, const DBColPropertyPairList& pairs,
                               const std::string& sql, bool matchByName,
                               const MappingComplete& complete) {
    Array results;
    // Pair of each result column; nullptr for columns no pair takes.
    std::vector<const CDBColPropertyPair*> columnPairs;
    bool first = true;
    // The column-to-pair map is built once, on the first row, because the column names and count
    // are the same for every row.
    bool ok = selectTable(sql, [&](bool&) {
        if (first) {
            first = false;
            if (matchByName) {
                int count = getColumnCount();
                for (int c = 0; c < count; ++c) {
                    std::string name = getColumnName(c);
                    const CDBColPropertyPair* match = nullptr;
                    for (const auto& pair : pairs) {
                        // A column matches a pair by either its column name or its alias. The
                        // first pair that matches wins, and a column no pair names keeps nullptr
                        // and is skipped.
                        if (pair->szCol() == name || pair->szAscol() == name) {
                            match = pair.get();
                            break;
                        }
                    }
                    columnPairs.push_back(match);
                }
            } else {
                for (const auto& pair : pairs) columnPairs.push_back(pair.get());
            }
        }
        // A class whose instances are not PropertyObject yields no object for the row, so the row
        // is dropped from the results.
        std::shared_ptr<Object> instance = cls.newInstance();
        auto* object = dynamic_cast<PropertyObject*>(instance.get());
        if (object == nullptr) return;
        for (size_t c = 0; c < columnPairs.size(); ++c) {
            const CDBColPropertyPair* pair = columnPairs[c];
            if (pair == nullptr) continue;
            int column = static_cast<int>(c);
            std::string property = pair->propertyName();
            Value value;
            switch (pair->propertyType()) {
                case kPropertyTypeString:
                    value = Value(getFieldNSString(column));
                    break;
                case kPropertyTypeDate:
                    value = Value(getFieldNSDate(column));
                    break;
                case kPropertyTypeNumber:
                    // Only a property that already holds an integer number takes one.
                    if (NSObjectProperty::NSNumberType(object->valueForKey(property)) == 5) {
                        value = Value(getFieldInt(column));
                    }
                    break;
                case kPropertyTypeData:
                    value = Value(getFieldNSData(column));
                    break;
                case kPropertyTypeNumberInt:
                    value = Value(CNumberInt::numberIntWithIntValue(getFieldInt(column)));
                    break;
                case kPropertyTypeNumberFloat:
                    // Float, double, array and dictionary columns are read only when columns were
                    // matched by name. With positional matching these properties keep their
                    // defaults.
                    if (matchByName) {
                        value = Value(CNumberFloat::numberFloatWithFloatValue(
                            static_cast<float>(getFieldDouble(column))));
                    }
                    break;
                case kPropertyTypeNumberDouble:
                    if (matchByName) {
                        value = Value(
                            CNumberDouble::numberDoubleWithDoubleValue(getFieldDouble(column)));
                    }
                    break;
                case kPropertyTypeArray:
                case kPropertyTypeDictionary:
                    if (matchByName) {
                        Data data = getFieldNSData(column);
                        // An empty blob leaves the value nil instead of unarchiving nothing.
                        if (!data.empty()) value = CSQLKv::unarchivedValueOfData(data);
                    }
                    break;
                default:
                    break;
            }
            // A nil value never overwrites the property, so properties keep what newInstance gave
            // them.
            if (!value.isNil()) object->setValueForKey(property, value);
        }
        results.emplace_back(std::move(instance));
    });
    if (complete) complete(results.empty() ? nullptr : &results);
    return ok;
}

// Selects exactly the pairs' table-qualified columns, in pair order, from `tables`, so the
// positional mapping in runMapping lines up column c with kv[c].
bool CSQLiteHelper::selectTable(const std::vector<std::string>& tables, const PropertyClass& cls,
                                const DBColPropertyPairList& kv, const std::string& condition,
                                const MappingComplete& complete) {
    std::vector<std::string> columns;
    columns.reserve(kv.size());
    for (const auto& pair : kv) columns.push_back(pair->TableAsCol());
    return runMapping(cls, kv, mergeSelectSQL(tables, columns, condition), false, complete);
}

bool CSQLiteHelper::selectTable(const std::vector<std::string>& tables, const PropertyClass& cls,
                                const std::vector<std::pair<std::string, std::string>>& kv,
                                const std::string& condition, const MappingComplete& complete) {
    return selectTable(tables, cls, objectMappingPairsFromPlain(cls, kv), condition, complete);
}

bool CSQLiteHelper::selectTable(const PropertyClass& cls, const DBColPropertyPairList& kv,
                                const std::string& sql, const MappingComplete& complete) {
    return runMapping(cls, kv, sql, true, complete);
}

bool CSQLiteHelper::selectTable(const PropertyClass& cls,
                                const std::vector<std::pair<std::string, std::string>>& kv,
                                const std::string& sql, const MappingComplete& complete) {
    return runMapping(cls, objectMappingPairsFromPlain(cls, kv), sql, true, complete);
}

// Returns 1 or 0, or for a dictionary class getTable's code. A dictionary class gets one
// Dictionary of column name to text per row, and `complete` is always called, even with no rows.
// Any other class has its columns and tables parsed from `sql` and is mapped by name through the
// registered pairs.
int CSQLiteHelper::runSelectSQL(const std::string& sql, const PropertyClass& cls,
                                const MappingComplete& complete) {
    if (cls.isDictionaryClass()) {
        Array rows;
        int rc = getTable(sql, [&](int row, int, const std::string& name, const Value& text) {
            // A new dictionary starts when the row index first reaches the count built so far. For
            // example, cells of row 0 fill rows[0] and the first cell of row 1 appends rows[1],
            // which relies on cells arriving row by row.
            if (static_cast<size_t>(row) >= rows.size()) rows.emplace_back(Dictionary());
            rows.back().dictionary()->set(name, text);
        });
        if (complete) complete(&rows);
        return rc;
    }
    std::vector<std::string> columns;
    std::vector<std::string> tables;
    if (!parseSelectSQL(sql, [&](const auto& c, const auto& t) {
            columns = c;
            tables = t;
        })) {
        // Unparsable SQL, or SQL naming no columns or no tables, answers 0 without calling
        // `complete`.
        return 0;
    }
    if (columns.empty() || tables.empty()) return 0;
    // "*" stands for every registered column.
    if (columns.front().starts_with("*")) columns.clear();
    // Pairs from all tables are merged by idKey, and a later table's pair replaces an earlier one
    // in place. For example, if tables A and B both register "id", B's pair is kept at A's
    // position.
    DBColPropertyPairList merged;
    for (const std::string& table : tables) {
        for (const auto& pair : CSQLiteDBTable::getDBTableColPropertyPair(table, columns)) {
            auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& existing) {
                return existing->idKey() == pair->idKey();
            });
            if (same != merged.end())
                *same = pair;
            else
                merged.push_back(pair);
        }
    }
    return selectTable(cls, merged, sql, complete) ? 1 : 0;
}

// Turns pairs into typed items keyed by idKey. The raw property-type codes are grouped into
// storage kinds, and any code not listed is stored as text. Boxed CNumber values are stored as
// their plain number.
SQLKvList CSQLiteHelper::mergeSQLKv(const DBColPropertyPairList& list) {
    SQLKvList items;
    items.reserve(list.size());
    for (const auto& pair : list) {
        uint32_t type = kSQLKvText;
        Value value = pair->idValue();
        switch (pair->propertyType()) {
            case 2:
                type = kSQLKvDate;
                break;
            case 4:
                type = kSQLKvData;
                break;
            case 5:
            case 8:
                type = kSQLKvInt;
                break;
            case 6:
            case 7:
                type = kSQLKvDouble;
                break;
            case 9:
            case 10:
                type = kSQLKvDouble;
                break;
            case 14:
            case 16:
                type = kSQLKvArray;
                break;
            case 15:
            case 17:
                type = kSQLKvDictionary;
                break;
            default:
                type = kSQLKvText;
                break;
        }
        items.emplace_back(pair->idKey(), objectMappingUnboxed(value), type);
    }
    return items;
}

// The first test that matches decides the kind. A CNumberInt becomes an int and any other CNumber
// becomes a double, both stored unboxed. A value no test matches, such as nil, stays text.
SQLKvList CSQLiteHelper::mergeSQLKv(const SQLRowPairs& list) {
    SQLKvList items;
    items.reserve(list.size());
    for (const auto& [key, value] : list) {
        uint32_t type = kSQLKvText;
        Value itemValue = value;
        if (value.isString()) {
            type = kSQLKvText;
        } else if (value.isDate()) {
            type = kSQLKvDate;
        } else if (value.isData()) {
            type = kSQLKvData;
        } else if (value.isInt()) {
            type = kSQLKvInt;
        } else if (value.isDouble()) {
            type = kSQLKvDouble;
        } else if (auto number = value.objectAs<CNumber>()) {
            type = std::dynamic_pointer_cast<CNumberInt>(number) ? kSQLKvInt : kSQLKvDouble;
            itemValue = number->number();
        } else if (value.isArray()) {
            type = kSQLKvArray;
        } else if (value.isDictionary()) {
            type = kSQLKvDictionary;
        }
        items.emplace_back(key, std::move(itemValue), type);
    }
    return items;
}

// Only keys that appear in `declared` become items; the others are skipped. The kind comes from
// the declared column type by substring, tested in this order. So "INTEGER" is int, "DATETIME" is
// date, and a type none of these words occurs in, such as "REAL", stays text.
SQLKvList CSQLiteHelper::mergeSQLKv(
    const std::vector<std::pair<std::string, std::string>>& declared, const SQLRowPairs& list) {
    SQLKvList items;
    for (const auto& [key, value] : list) {
        auto column = std::find_if(declared.begin(), declared.end(),
                                   [&key = key](const auto& d) { return d.first == key; });
        if (column == declared.end()) continue;
        const std::string& declaredType = column->second;
        uint32_t type = kSQLKvText;
        if (objectMappingContains(declaredType, "int"))
            type = kSQLKvInt;
        else if (objectMappingContains(declaredType, "text"))
            type = kSQLKvText;
        else if (objectMappingContains(declaredType, "double"))
            type = kSQLKvDouble;
        else if (objectMappingContains(declaredType, "float"))
            type = kSQLKvDouble;
        else if (objectMappingContains(declaredType, "datetime"))
            type = kSQLKvDate;
        items.emplace_back(key, objectMappingUnboxed(value), type);
    }
    return items;
}
