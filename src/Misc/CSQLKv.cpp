/*
 * Converts item values for binding: a GUID taken from a CGUID object or from 16 raw bytes, and
 * array or dictionary values turned to and from keyed-archive bytes.
 */
#include "CSQLKv.h"

#include <algorithm>

#include "KeyedArchive.h"

std::optional<SQLGUIDBytes> CSQLKv::guidOfValue(const Value& value) {
    if (auto object = value.objectAs<CGUID>()) return object->guid();
    const Data* bytes = value.data();
    // Data of any other length gives nothing, and bindItem then returns kSQLiteBadValue.
    if (bytes == nullptr || bytes->size() != 16) return std::nullopt;
    return guidFromBytes(bytes->data());
}

std::optional<Data> CSQLKv::archivedDataOfValue(const Value& value) {
    if (value.isNil()) return std::nullopt;
    Data bytes = KeyedArchiver::archivedData(value);
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

Value CSQLKv::unarchivedValueOfData(const Data& data) {
    if (data.empty()) return Value();
    return KeyedUnarchiver::unarchiveObjectWithData(data);
}
