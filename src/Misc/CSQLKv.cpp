#include "CSQLKv.h"

#include <algorithm>

std::optional<SQLGUIDBytes> CSQLKv::guidOfValue(const Value& value) {
    if (auto object = value.objectAs<CGUID>()) return object->guid();
    const Data* bytes = value.data();
    if (bytes == nullptr || bytes->size() != 16) return std::nullopt;
    return guidFromBytes(bytes->data());
}

std::optional<Data> CSQLKv::archivedDataOfValue(const Value& value) {
    (void)value;
    return std::nullopt;
}

Value CSQLKv::unarchivedValueOfData(const Data& data) {
    (void)data;
    return Value();
}
