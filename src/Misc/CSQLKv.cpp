#include "CSQLKv.h"

#include <algorithm>

std::optional<SQLGUIDBytes> CSQLKv::guidOfValue(const Value& value) {
    const Data* bytes = value.data();
    if (bytes == nullptr || bytes->size() != 16) return std::nullopt;
    SQLGUIDBytes guid{};
    std::copy(bytes->begin(), bytes->end(), guid.begin());
    return guid;
}

std::optional<Data> CSQLKv::archivedDataOfValue(const Value& value) {
    (void)value;
    return std::nullopt;
}

Value CSQLKv::unarchivedValueOfData(const Data& data) {
    (void)data;
    return Value();
}
