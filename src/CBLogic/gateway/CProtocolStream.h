#pragma once
// The byte stream of one gateway message: one write and one read operation per value
// kind (see CBitConvert for the bytes), a few list operations, and the text encoding in
// which strings are read.
//
// Reads take bytes at the position and advance it; writes append at the end and advance
// the position by what they appended, so a stream filled from empty keeps its position at
// its length, and one rewound to 0 is read from the start. A read past the end throws
// RangeError and leaves the position where it was. A stream is used by one thread at a time.
//
// Missing values: a text that may be missing is std::optional<std::string> (std::nullopt
// or a null const char* writes the missing form); data that may be missing is
// std::optional<Data>; a date that may be missing is std::optional<Date>; a list that may
// be missing is passed as a pointer (nullptr) or a std::optional, and read into a
// std::optional that a missing or empty list leaves untouched. A "number object" is a Value.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CBitConvert.h"
#include "CGUID.h"
#include "CMemoryStream.h"
#include "Value.h"

class CProtocolStream : public CMemoryStream {
public:
    // Empty, position 0, strings read as UTF-8.
    CProtocolStream() = default;
    // A stream over received bytes, position 0, strings read as UTF-8.
    explicit CProtocolStream(Data data) : CMemoryStream(std::move(data)) {}

    std::string className() const override { return "CProtocolStream"; }

    // int32
    void writeInt(int32_t value) { CBitConvert::toIntArray(value, *this, m_position); }
    // The number's integer value as int32.
    void writeNumberInt(const Value& number) { writeInt(number.intValue()); }
    // `length` int32 values with no count (nothing for a length of 0 or less).
    void writeidToInt(const int32_t* values, const Value& length);
    int32_t readInt() { return CBitConvert::fromIntArray(*this, m_position); }
    Value readNumberInt() { return Value(readInt()); }

    // int16
    void writeShort(int16_t value) { CBitConvert::toShortArray(value, *this, m_position); }
    int16_t readShort() { return CBitConvert::fromShortArray(*this, m_position); }

    // int8
    void writeChar(int8_t value) { CBitConvert::toCharArray(value, *this, m_position); }
    int8_t readChar() { return CBitConvert::fromCharArray(*this, m_position); }
    // `length` single bytes with no count.
    void writeIDToChar(const int8_t* values, const Value& length);

    // GUIDs: 16 bytes as held; a missing CGUID writes 16 zero bytes.
    void writeGUID(const _GUID& guid) { CBitConvert::toGUIDArray(guid, *this, m_position); }
    void writeGUIDByCGUID(const CGUID* guid) { writeGUID(guid ? guid->guid() : _GUID{}); }
    void writeGUIDByCGUID(const std::shared_ptr<CGUID>& guid) { writeGUIDByCGUID(guid.get()); }
    // `length` GUIDs with no count.
    void writeIDToGUID(const _GUID* values, const Value& length);
    _GUID readGUID() { return CBitConvert::fromGUIDArray(*this, m_position); }
    // A list of GUIDs at the position (int32 count, then the GUIDs). A count below 1
    // consumes one more byte and leaves `output` as it was; otherwise `output` receives a
    // new array of that many objects. A count larger than the bytes present throws
    // RangeError before anything is allocated.
    void readGUIDs(std::optional<std::vector<std::shared_ptr<CGUID>>>& output);

    // Texts are always written as UTF-8, whatever stringEncoding says.
    void writeString(const char* text) {
        CBitConvert::toStringArray(text ? std::optional<std::string_view>(text) : std::nullopt,
                                   *this, m_position);
    }
    void writeString(std::string_view text) { CBitConvert::toStringArray(text, *this, m_position); }
    void writeString(const std::string& text) { writeString(std::string_view(text)); }
    void writeString(const std::optional<std::string>& text) {
        CBitConvert::toStringArray(text ? std::optional<std::string_view>(*text) : std::nullopt,
                                   *this, m_position);
    }
    // A text decoded in stringEncoding: the empty text for a count below 1, no text when the
    // bytes are not text in the encoding.
    std::optional<std::string> readString() {
        return CBitConvert::fromStringArray(m_stringEncoding, *this, m_position);
    }
    // As readString, into the caller's string, reusing its storage; false for no text.
    bool readString(std::string& text) {
        return CBitConvert::fromStringArray(m_stringEncoding, *this, m_position, text);
    }

    // int64
    void writeLongLong(int64_t value) { CBitConvert::toLongLongArray(value, *this, m_position); }
    int64_t readLongLong() { return CBitConvert::fromLongLongArray(*this, m_position); }

    // Dates as int64 milliseconds since 1970, read back in whole seconds.
    void writeDateTime(std::optional<Date> date) {
        CBitConvert::toDateTimeArray(date, *this, m_position);
    }
    Date readDateTime() { return CBitConvert::fromDateTimeArray(*this, m_position); }

    // A C array of values: a null pointer writes int32 0 and the byte 0x00; a length below
    // 1 writes the length and the byte 0x01; otherwise the length, then `action` is invoked
    // on `target` with the pointer and the length as a number object (one of the
    // writeidToInt / writeIDToChar / writeIDToGUID writers, or any callable taking
    // (target, pointer, Value)).
    template <typename E, typename Target, typename Action>
    void toArrays(const E* values, int32_t dataLength, Target& target, Action action) {
        if (!values) return writeListMarker(0, CBitConvert::kMissingMarker);
        if (dataLength < 1) return writeListMarker(dataLength, CBitConvert::kEmptyMarker);
        writeInt(dataLength);
        std::invoke(action, target, values, Value(dataLength));
    }

    // An array of elements: a missing array writes int32 0 and the byte 0x00, an empty one
    // int32 0 and the byte 0x01; otherwise the count, then `action` is invoked on `target`
    // with each element in order. The second form passes the element's value for a key:
    // `keyName` is anything std::invoke can apply to an element (a pointer to a member,
    // a lambda).
    template <typename Container, typename Target, typename Action>
    void toNSArrayObjArrays(const Container* array, Target& target, Action action) {
        if (!writeArrayCount(array)) return;
        for (const auto& element : *array) std::invoke(action, target, element);
    }
    template <typename Container, typename Key, typename Target, typename Action>
    void toNSArrayObjArrays(const Container* array, Key keyName, Target& target, Action action) {
        if (!writeArrayCount(array)) return;
        for (const auto& element : *array)
            std::invoke(action, target, std::invoke(keyName, element));
    }
    template <typename Container, typename Target, typename Action>
    void toNSArrayObjArrays(const std::optional<Container>& array, Target& target, Action action) {
        toNSArrayObjArrays(array ? &*array : nullptr, target, action);
    }
    template <typename Container, typename Key, typename Target, typename Action>
    void toNSArrayObjArrays(const std::optional<Container>& array, Key keyName, Target& target,
                            Action action) {
        toNSArrayObjArrays(array ? &*array : nullptr, keyName, target, action);
    }

    // Reads int32 count; below 1 consumes one more byte and leaves `output` as it was;
    // otherwise `output` receives a new array of `count` elements, each the result of
    // `action` applied to this stream. Nothing is reserved beyond the bytes present.
    template <typename E, typename Action>
    void fromArraysNSArrayObj(Action action, std::optional<std::vector<E>>& output) {
        int32_t count = readListCount();
        if (count < 1) return;
        std::vector<E> items;
        items.reserve(std::min<size_t>(static_cast<size_t>(count), length() - position()));
        for (int32_t i = 0; i < count; ++i) items.push_back(std::invoke(action, *this));
        output = std::move(items);
    }

    // Bytes: missing or empty data writes int32 0 and the byte 0x30.
    void writeData(const Data& data) {
        CBitConvert::toDataArray(data.data(), checkedLength(data.size()), *this, m_position);
    }
    void writeData(const std::optional<Data>& data) {
        if (!data) return CBitConvert::toDataArray(nullptr, 0, *this, m_position);
        writeData(*data);
    }
    void writeData(const uint8_t* bytes, uint32_t length) {
        CBitConvert::toDataArray(bytes, length, *this, m_position);
    }
    // A copy of the bytes, or no data for a count below 1 (one more byte consumed).
    std::optional<Data> readData() { return CBitConvert::fromDataArray(*this, m_position); }

    // 2 UTF-8 (the default), 1 GB18030; governs only the reading of strings.
    int32_t stringEncoding() const { return m_stringEncoding; }
    void setStringEncoding(int32_t encoding) { m_stringEncoding = encoding; }

    // The count of a list at the position; a count below 1 also consumes its marker byte.
    int32_t readListCount();
    // Writes a zero-or-negative list count and its marker byte.
    void writeListMarker(int32_t count, uint8_t marker);

    // The bound on the work of reading one message. Reading an object envelope ends by
    // setting the position to the end of its body, back over bytes already read when the
    // body's reader ran past that end (CModelBaseObj::readObj). The next element of a list
    // then starts inside those bytes, and the lists of objects nested in it are read once
    // more: lengths that lie can make every few dozen bytes of a reply double the work of
    // reading it. So the bytes that reading passes over, counting again those passed after
    // each move back, may come to at most kReadBudget times the stream's length; a read
    // that would pass more throws RangeError. A message read once never comes near it.
    static constexpr uint32_t kReadBudget = 8;
    // Sets the position to the end of an object's body (see above). A move back spends the
    // bytes it goes back over from the budget; an end past what may still be read throws
    // RangeError and leaves the position where it was.
    void moveToBodyEnd(uint32_t bodyEnd);
    // The bytes that reading has passed over: the position plus every distance that
    // moveToBodyEnd went back. Reading cannot take it past kReadBudget times the length.
    uint64_t bytesRead() const { return uint64_t{m_position} + m_movedBack; }

private:
    template <typename Container>
    bool writeArrayCount(const Container* array) {
        if (!array) {
            writeListMarker(0, CBitConvert::kMissingMarker);
            return false;
        }
        if (array->empty()) {
            writeListMarker(0, CBitConvert::kEmptyMarker);
            return false;
        }
        writeInt(checkedCount(array->size()));
        return true;
    }
    static uint32_t checkedLength(size_t length);
    static int32_t checkedCount(size_t count);

    int32_t m_stringEncoding = CBitConvert::kEncodingUTF8;
    uint64_t m_movedBack = 0;
};
