#pragma once
// Small helpers for the keyed-archive code of the wire data objects: how an optional text,
// data, date, GUID or list of objects is stored under a key and read back.
//
// Texts, data, dates, lists and nested objects are stored as objects (an unset one as nil);
// GUIDs as 16-byte byte blocks. Reading is lenient in the way of the archive layer: a
// missing key or a value of another kind reads as unset; a GUID block that is not exactly
// 16 bytes reads as the empty GUID; elements of a list that are not of the list's class are
// dropped.

#include <memory>
#include <optional>
#include <string>

#include "CGUID.h"
#include "CModelBaseObj.h"
#include "KeyedArchive.h"
#include "Value.h"

namespace wirearchive {

inline void encodeText(KeyedArchiver& coder, const std::optional<std::string>& text,
                       const std::string& key) {
    coder.encodeObject(text ? Value(*text) : Value(), key);
}
inline std::optional<std::string> decodeText(KeyedUnarchiver& coder, const std::string& key) {
    Value value = coder.decodeObject(key);
    if (const std::string* s = value.string()) return *s;
    return std::nullopt;
}

inline void encodeData(KeyedArchiver& coder, const std::optional<Data>& data,
                       const std::string& key) {
    coder.encodeObject(data ? Value(*data) : Value(), key);
}
inline std::optional<Data> decodeData(KeyedUnarchiver& coder, const std::string& key) {
    Value value = coder.decodeObject(key);
    if (const Data* d = value.data()) return *d;
    return std::nullopt;
}

inline void encodeDate(KeyedArchiver& coder, const std::optional<Date>& date,
                       const std::string& key) {
    coder.encodeObject(date ? Value(*date) : Value(), key);
}
inline std::optional<Date> decodeDate(KeyedUnarchiver& coder, const std::string& key) {
    Value value = coder.decodeObject(key);
    if (const Date* d = value.date()) return *d;
    return std::nullopt;
}

inline void encodeGUID(KeyedArchiver& coder, const _GUID& guid, const std::string& key) {
    uint8_t bytes[16];
    guidToBytes(guid, bytes);
    coder.encodeBytes(bytes, sizeof bytes, key);
}
inline _GUID decodeGUID(KeyedUnarchiver& coder, const std::string& key) {
    Data bytes = coder.decodeBytes(key);
    if (bytes.size() != 16) return _GUID{};
    return guidFromBytes(bytes.data());
}

template <typename T>
void encodeObject(KeyedArchiver& coder, const std::shared_ptr<T>& object, const std::string& key) {
    coder.encodeObject(Value(object), key);
}
template <typename T>
std::shared_ptr<T> decodeObject(KeyedUnarchiver& coder, const std::string& key) {
    return coder.decodeObject(key).objectAs<T>();
}

template <typename T>
void encodeList(KeyedArchiver& coder, const std::optional<ObjectArray<T>>& list,
                const std::string& key) {
    if (!list) return coder.encodeObject(Value(), key);
    Array array;
    array.reserve(list->size());
    for (const auto& item : *list) array.emplace_back(item);
    coder.encodeObject(Value(std::move(array)), key);
}
template <typename T>
std::optional<ObjectArray<T>> decodeList(KeyedUnarchiver& coder, const std::string& key) {
    Value value = coder.decodeObject(key);
    const Array* array = value.array();
    if (!array) return std::nullopt;
    ObjectArray<T> list;
    list.reserve(array->size());
    for (const Value& element : *array)
        if (auto item = element.objectAs<T>()) list.push_back(std::move(item));
    return list;
}

}  // namespace wirearchive
