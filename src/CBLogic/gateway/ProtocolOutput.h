#pragma once
// How a request class hands the body of its reply to the sender, and how the sender hands it
// on to its caller.
//
// A request's readOutput stores what the reply body holds in a Value: one data object as
// the object, an ObjectArray as an Array of objects, a number as an integer. It stores
// nothing when the reply has no body (only the header), when an ObjectArray's count is 0 or
// less, or when an envelope holds the missing object: the Value then keeps what it held,
// and a sender that starts from nil leaves the caller's out argument as it was.
//
// The readers build the whole value before they store it, so a reply that breaks off half
// way (a RangeError, which the gateway service turns into a read failure) stores nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "Value.h"

// The Array of object values for a list of data objects (null elements stay nil).
template <typename T>
Value objectArrayValue(const ObjectArray<T>& items) {
    Array values;
    values.reserve(items.size());
    for (const auto& item : items) values.emplace_back(item);
    return Value(std::move(values));
}

// Reads one ObjectArray of T and stores it when its count is above 0.
template <typename T>
void readObjectArrayOutput(CProtocolStream& stream, Value& output) {
    std::optional<ObjectArray<T>> items;
    CModelBaseObj::readObjs<T>(stream, items);
    if (items) output = objectArrayValue(*items);
}

// Reads one ObjectEnvelope of T and stores the object when one is present.
template <typename T>
void readObjectOutput(CProtocolStream& stream, Value& output) {
    std::shared_ptr<T> object;
    T::readObj(stream, object);
    if (object) output = Value(std::move(object));
}

// The list a reply Value holds, into the caller's out argument; answers whether one was
// there. Elements of another class are left out.
template <typename T>
bool takeObjectArray(const Value& reply, std::optional<ObjectArray<T>>& output) {
    const Array* values = reply.array();
    if (!values) return false;
    ObjectArray<T> items;
    items.reserve(values->size());
    for (const Value& value : *values)
        if (auto item = value.objectAs<T>()) items.push_back(std::move(item));
    output = std::move(items);
    return true;
}

// The object a reply Value holds, into the caller's out argument; answers whether one of
// class T was there.
template <typename T>
bool takeObject(const Value& reply, std::shared_ptr<T>& output) {
    auto object = reply.objectAs<T>();
    if (!object) return false;
    output = std::move(object);
    return true;
}

// The number a reply Value holds, into the caller's scalar out argument; answers whether
// one was there.
template <typename I>
requires std::is_integral_v<I>
bool takeInteger(const Value& reply, I& output) {
    if (!reply.isInt()) return false;
    output = static_cast<I>(reply.integerValue());
    return true;
}
