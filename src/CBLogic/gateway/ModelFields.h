#pragma once
// What the wire data objects share beyond the object envelope of CModelBaseObj:
//
// - passing over fields that a reader does not keep (a skipped int32 moves 4 bytes, a
//   date-time 8, a GUID 16; a skipped string reads its int32 length n and moves n bytes, or
//   1 byte when n is 0 or less, exactly over a string as the stream writes it). A skip that
//   would leave the stream throws RangeError and leaves the position where it was;
// - the text of dictionary values, and the list forms of the dictionary conversions, built
//   on a class's single forms.
// (The keyed-archive forms of the field kinds are in WireArchive.h.)
//
// Nesting of objects read from the wire is bounded (kMaxReadDepth): a body that nests
// deeper is refused with RangeError instead of exhausting the stack.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CBitConvert.h"
#include "CGUID.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "Value.h"

namespace modelfields {

// Moves the position over `length` bytes after checking that they are all there.
inline void skipBytes(CProtocolStream& stream, uint32_t length) {
    uint32_t at = stream.position();
    CBitConvert::take(stream, at, length);
    stream.setPosition(at);
}
inline void skipInt32(CProtocolStream& stream) {
    skipBytes(stream, 4);
}
inline void skipDateTime(CProtocolStream& stream) {
    skipBytes(stream, 8);
}
inline void skipGUID(CProtocolStream& stream) {
    skipBytes(stream, 16);
}
inline void skipString(CProtocolStream& stream) {
    uint32_t at = stream.position();
    int32_t count = CBitConvert::fromIntArray(stream, at);
    CBitConvert::take(stream, at, count < 1 ? 1u : static_cast<uint32_t>(count));
    stream.setPosition(at);
}

// The deepest nesting of objects inside objects that a reader accepts.
constexpr int kMaxReadDepth = 64;

// Counts one level of nesting for the lifetime of the guard; throws RangeError past
// kMaxReadDepth. One counter per thread: a stream is read by one thread at a time.
class ReadDepthGuard {
public:
    ReadDepthGuard();
    ~ReadDepthGuard();
    ReadDepthGuard(const ReadDepthGuard&) = delete;
    ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
};

// A text field as a dictionary value: the text, or nil when unset.
inline Value textValue(const std::optional<std::string>& text) {
    return text ? Value(*text) : Value();
}
// A text field taken from a dictionary value: a text as it is, a number as its
// decimal text, anything else unset.
std::optional<std::string> textFrom(const Value& value);

// The list forms of the dictionary conversions, for a class T with
//     static Dictionary protocolObjToDictionary(const std::shared_ptr<T>&);
//     static std::shared_ptr<T> dictionaryObjToProtocolObj(const Dictionary&);
// protocolObjArrayToDictionaryArray: one dictionary per object in order (empty for a null
// element); an empty list for an unset or empty input.
template <typename T>
Array protocolObjArrayToDictionaryArray(const std::optional<ObjectArray<T>>& list) {
    Array dictionaries;
    if (!list) return dictionaries;
    dictionaries.reserve(list->size());
    for (const auto& item : *list) dictionaries.emplace_back(T::protocolObjToDictionary(item));
    return dictionaries;
}
// dictionaryObjArrayToProtocolObjArray: one object per dictionary in order; elements that are
// not dictionaries are passed over. Unset (no list at all) for a value that is not an array
// or an empty array.
template <typename T>
std::optional<ObjectArray<T>> dictionaryObjArrayToProtocolObjArray(const Value& dictionaries) {
    const Array* array = dictionaries.array();
    if (!array || array->empty()) return std::nullopt;
    ObjectArray<T> list;
    list.reserve(array->size());
    for (const Value& element : *array)
        if (const Dictionary* dictionary = element.dictionary())
            if (auto item = T::dictionaryObjToProtocolObj(*dictionary))
                list.push_back(std::move(item));
    return list;
}

}  // namespace modelfields
