#pragma once
// How a command's reply body travels from its reader to its sender.
//
// A request class reads its reply body into the transport's out argument, a Value; the
// sender then unboxes that Value into its own typed out argument. The reader sets the
// Value only when it has read a whole reply value, so a header-only reply, a missing
// object, an empty list or a reply cut short (RangeError) leave it nil, and a sender that
// finds nil leaves its caller's out argument as the caller set it.
//
// Forms of the Value:
//   one data object             the object (Value holding std::shared_ptr<T>)
//   a list of data objects      an Array of such objects
//   a GUID list                 an Array of CGUID objects
//   an int8 flag                its signed byte value as an integer
//   an int64                    the integer
//   a text                      the text

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "Value.h"

namespace protocolreply {

// One ObjectEnvelope of class T; a missing object leaves `output` as it was.
template <typename T>
void readObject(CProtocolStream& stream, Value& output) {
    std::shared_ptr<T> object;
    if constexpr (requires { T::readObj(stream, object); })
        T::readObj(stream, object);
    else
        CModelBaseObj::readObj<T>(stream, object);
    if (object) output = Value(std::move(object));
}

template <typename T>
Value toValue(const std::vector<std::shared_ptr<T>>& items) {
    Array values;
    values.reserve(items.size());
    for (const auto& item : items) values.emplace_back(item);
    return Value(std::move(values));
}

// One ObjectArray of class T; a count of 0 or less leaves `output` as it was.
template <typename T>
void readObjects(CProtocolStream& stream, Value& output) {
    std::optional<ObjectArray<T>> items;
    CModelBaseObj::readObjs<T>(stream, items);
    if (items) output = toValue(*items);
}

// A GUID list; a count of 0 or less leaves `output` as it was.
inline void readGUIDList(CProtocolStream& stream, Value& output) {
    std::optional<std::vector<std::shared_ptr<CGUID>>> guids;
    stream.readGUIDs(guids);
    if (guids) output = toValue(*guids);
}

// An int8 flag, as its signed value.
inline void readFlag(CProtocolStream& stream, Value& output) {
    output = Value(static_cast<int32_t>(stream.readChar()));
}

// --- The senders' side.

// The object a reader placed, or null.
template <typename T>
std::shared_ptr<T> object(const Value& reply) {
    return reply.objectAs<T>();
}

// The list a reader placed (elements of another class are dropped), or no list.
template <typename T>
std::optional<std::vector<std::shared_ptr<T>>> objects(const Value& reply) {
    const Array* values = reply.array();
    if (!values) return std::nullopt;
    std::vector<std::shared_ptr<T>> items;
    items.reserve(values->size());
    for (const Value& value : *values)
        if (auto item = value.objectAs<T>()) items.push_back(std::move(item));
    return items;
}

// The flag a reader placed, or nothing when none arrived.
inline std::optional<int32_t> flag(const Value& reply) {
    if (!reply.isInt()) return std::nullopt;
    return reply.intValue();
}

// The senders' out arguments (each may be null). The take operations set the out argument
// only when the reply value arrived and leave the caller's value otherwise.

template <typename T>
void take(const Value& reply, std::shared_ptr<T>* output) {
    if (!output) return;
    if (auto item = object<T>(reply)) *output = std::move(item);
}

template <typename T>
void take(const Value& reply, std::optional<std::vector<std::shared_ptr<T>>>* output) {
    if (!output) return;
    if (auto items = objects<T>(reply)) *output = std::move(items);
}

// The integer a reply carried, into the caller's out argument; untouched when none arrived.
inline void take(const Value& reply, int32_t* output) {
    if (output && reply.isInt()) *output = reply.intValue();
}

inline void take(const Value& reply, int64_t* output) {
    if (output && reply.isInt()) *output = reply.longLongValue();
}

inline void take(const Value& reply, std::optional<std::string>* output) {
    if (output && reply.isString()) *output = *reply.string();
}

// The take above that suits the out argument's type, as one callable: the default of the
// senders' shared exchange.
struct UsualTake {
    template <typename Output>
    void operator()(const Value& reply, Output* output) const {
        take(reply, output);
    }
};

// The flag as a truth value (true for any non-zero byte), set only when it arrived.
inline void takeTruth(const Value& reply, bool* output) {
    if (auto value = flag(reply); output && value) *output = *value != 0;
}

// The flag as a truth value, false when none arrived.
inline void truthOrNo(const Value& reply, bool* output) {
    if (output) *output = flag(reply).value_or(0) != 0;
}

// The flag's byte value, 0 when none arrived.
inline void byteOrZero(const Value& reply, int32_t* output) {
    if (output) *output = flag(reply).value_or(0);
}

}  // namespace protocolreply
