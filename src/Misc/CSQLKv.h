#pragma once
// One column of a row handed to the SQL builders of CSQLiteHelper: the column name, the
// value and the value type that decides how the value is bound.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CGUID.h"
#include "Value.h"

// The 16 bytes of a GUID as they lie in a GUID column (bytes 0 to 15 in order).
// A GUID column holds the 16 bytes of a `_GUID` in their own order.
using SQLGUIDBytes = _GUID;

// Value types of an item.
enum SQLKvType : uint32_t {
    kSQLKvInt = 1,         // a number, bound as a 32-bit integer
    kSQLKvDouble = 2,      // a number, bound as a double
    kSQLKvText = 3,        // a text, bound as UTF-8
    kSQLKvGUID = 4,        // a GUID, bound as a 16-byte blob
    kSQLKvDate = 5,        // a date, bound as REAL seconds since 1970
    kSQLKvData = 6,        // bytes, bound as a blob
    kSQLKvArray = 7,       // an array, bound as the blob of its keyed archive
    kSQLKvDictionary = 8,  // a dictionary, bound as the blob of its keyed archive
};

class CSQLKv {
public:
    CSQLKv() = default;
    CSQLKv(std::string key, Value value, uint32_t type)
        : m_szKey(std::move(key)), m_idValue(std::move(value)), m_SQLkvVarType(type) {}

    static CSQLKv SQLkvWithKey(std::string key, Value value, uint32_t type) {
        return CSQLKv(std::move(key), std::move(value), type);
    }

    // The column name.
    const std::string& szKey() const { return m_szKey; }
    void setSzKey(std::string key) { m_szKey = std::move(key); }
    // The value; nil binds SQL NULL.
    const Value& idValue() const { return m_idValue; }
    void setIdValue(Value value) { m_idValue = std::move(value); }
    uint32_t SQLkvVarType() const { return m_SQLkvVarType; }
    void setSQLkvVarType(uint32_t type) { m_SQLkvVarType = type; }

    // The 16 GUID bytes a value of type 4 carries: a data value of exactly 16 bytes.
    // Nothing for any other value.
    static std::optional<SQLGUIDBytes> guidOfValue(const Value& value);
    // The keyed-archive bytes of an array or dictionary value (types 7 and 8), and the
    // value read back from such bytes (nil for bytes that are no archive).
    static std::optional<Data> archivedDataOfValue(const Value& value);
    static Value unarchivedValueOfData(const Data& data);

private:
    std::string m_szKey;
    Value m_idValue;
    uint32_t m_SQLkvVarType = 0;
};

using SQLKvList = std::vector<CSQLKv>;
