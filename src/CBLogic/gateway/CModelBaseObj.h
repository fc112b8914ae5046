#pragma once
// The object envelope of the gateway protocol: how every structured value inside a
// request or a reply is wrapped, alone or in a list.
//
// ObjectEnvelope: int8 present (1, or 0 for a missing object), int32 version (1, or 0),
// int32 body length (absent for a missing object), then the body: the object's fields.
// A missing object is the five bytes 00 00 00 00 00.
// ObjectArray: int32 count, then count envelopes; a missing list is int32 0 and the byte
// 0x00, an empty list int32 0 and the byte 0x01.
//
// A wire data class plugs in by providing its body codec as two static functions:
//
//     static void readBody(CProtocolStream& stream, std::shared_ptr<T>& output);
//         // creates the object, reads its fields in order, stores it in `output`
//     static void writeBody(CProtocolStream& stream, const T& input);
//         // appends its fields in order
//
// and by deriving from CModelBaseObjDelegate<T>, which gives it the class operations
// T::readObj, T::readObjs, T::writeObj and T::writeObjs built on the envelope below.
// A class whose envelope code is its own defines those four itself; the list operations
// of CModelBaseObj call T::readObj / T::writeObj whenever T has them.
//
//     class CDictionaryObj : public Object, public CModelBaseObjDelegate<CDictionaryObj> {
//     public:
//         static void readBody(CProtocolStream& s, std::shared_ptr<CDictionaryObj>& out);
//         static void writeBody(CProtocolStream& s, const CDictionaryObj& in);
//     };
//     CDictionaryObj::readObjs(stream, items);  // or CModelBaseObj::readObjs<CDictionaryObj>
//
// Failures: a read past the end of the stream throws RangeError. An envelope whose body
// length is negative or reaches past the end of the stream (or past its read end, see
// CProtocolStream::kReadBudget) is a RangeError as well, raised before the body is read.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CProtocolStream.h"
#include "Value.h"

// A list of data objects of one class; null elements are written as missing objects.
template <typename T>
using ObjectArray = std::vector<std::shared_ptr<T>>;

// The body codec a wire data class provides.
template <typename T>
concept CModelBaseObjBody = requires(CProtocolStream& stream, std::shared_ptr<T>& output,
                                     const T& input) {
    T::readBody(stream, output);
    T::writeBody(stream, input);
};

class CModelBaseObj {
public:
    CModelBaseObj() = delete;

    // The bytes of the shortest envelope (a missing object).
    static constexpr uint32_t kMissingEnvelopeSize = 5;

    // readObj:output:readObj: reads one envelope. For a present object `bodyReader` is
    // invoked with (stream, output); afterwards the position is set to the end of the body
    // whatever the reader consumed: fields appended by a newer peer are skipped, and a
    // reader that ran past a shorter body is moved back to its end. Moves back spend the
    // stream's read budget (CProtocolStream::kReadBudget), so that lengths that lie cannot
    // make the bytes of a reply be read over and over. A missing object (present 0 and
    // version 0; any other pair is present) leaves `output` untouched.
    template <typename T, typename BodyReader>
    static void readObj(CProtocolStream& stream, std::shared_ptr<T>& output,
                        BodyReader&& bodyReader) {
        uint32_t bodyEnd = 0;
        if (!readEnvelopeHead(stream, bodyEnd)) return;
        std::invoke(bodyReader, stream, output);
        stream.moveToBodyEnd(bodyEnd);
    }
    // The same with the class's own body reader, T::readBody.
    template <typename T>
    static void readObj(CProtocolStream& stream, std::shared_ptr<T>& output) {
        readObj(stream, output,
                [](CProtocolStream& s, std::shared_ptr<T>& out) { T::readBody(s, out); });
    }

    // readObjs:class:output: reads one ObjectArray of class T. A count of 0 or less
    // consumes one marker byte and leaves `output` untouched; otherwise `output` receives a
    // new array of the objects present (missing elements are dropped). Room is reserved
    // only for as many elements as the bytes present can hold.
    template <typename T>
    static void readObjs(CProtocolStream& stream, std::optional<ObjectArray<T>>& output) {
        int32_t count = stream.readListCount();
        if (count < 1) return;
        ObjectArray<T> items;
        items.reserve(
            std::min<size_t>(static_cast<size_t>(count),
                             (stream.length() - stream.position()) / kMissingEnvelopeSize));
        for (int32_t i = 0; i < count; ++i) {
            std::shared_ptr<T> item;
            readElement<T>(stream, item);
            if (item) items.push_back(std::move(item));
        }
        output = std::move(items);
    }

    // writeObj:input:writeObj: writes one envelope around the fields that `bodyWriter`,
    // invoked with (stream, object), appends; a null object writes the missing form. The
    // body length is patched after the body.
    template <typename T, typename BodyWriter>
    static void writeObj(CProtocolStream& stream, const T* input, BodyWriter&& bodyWriter) {
        if (!input) return writeMissingEnvelope(stream);
        uint32_t lengthAt = writeEnvelopeHead(stream);
        std::invoke(bodyWriter, stream, *input);
        patchEnvelope(stream, lengthAt);
    }
    template <typename T, typename BodyWriter>
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<T>& input,
                         BodyWriter&& bodyWriter) {
        writeObj(stream, input.get(), std::forward<BodyWriter>(bodyWriter));
    }
    // The same with the class's own body writer, T::writeBody.
    template <typename T>
    static void writeObj(CProtocolStream& stream, const T* input) {
        writeObj(stream, input, [](CProtocolStream& s, const T& in) { T::writeBody(s, in); });
    }
    template <typename T>
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<T>& input) {
        writeObj<T>(stream, input.get());
    }

    // writeObjs:class:input: writes one ObjectArray of class T: the count, then each
    // element's envelope in order. A null pointer or std::nullopt is the missing list.
    template <typename T>
    static void writeObjs(CProtocolStream& stream, const ObjectArray<T>& input) {
        if (input.empty()) return stream.writeListMarker(0, CBitConvert::kEmptyMarker);
        stream.writeInt(checkedCount(input.size()));
        for (const auto& item : input) writeElement<T>(stream, item);
    }
    template <typename T>
    static void writeObjs(CProtocolStream& stream, const ObjectArray<T>* input) {
        if (!input) return stream.writeListMarker(0, CBitConvert::kMissingMarker);
        writeObjs<T>(stream, *input);
    }
    template <typename T>
    static void writeObjs(CProtocolStream& stream, const std::optional<ObjectArray<T>>& input) {
        writeObjs<T>(stream, input ? &*input : nullptr);
    }

    // protocolObj:toDictionary: a new dictionary that `filler`, invoked with
    // (object, dictionary), has filled; empty for a null object.
    template <typename T, typename Filler>
    static Dictionary protocolObj(const T* object, Filler&& filler) {
        Dictionary dictionary;
        if (object) std::invoke(filler, *object, dictionary);
        return dictionary;
    }
    template <typename T, typename Filler>
    static Dictionary protocolObj(const std::shared_ptr<T>& object, Filler&& filler) {
        return protocolObj(object.get(), std::forward<Filler>(filler));
    }

    // protocolObjArray:toDictionaryArray: for each element in order, a new dictionary
    // holding the entries of the Dictionary that `mapper` answers for it (empty for a
    // null element).
    template <typename T, typename Mapper>
    static Array protocolObjArray(const ObjectArray<T>& array, Mapper&& mapper) {
        Array dictionaries;
        dictionaries.reserve(array.size());
        for (const auto& item : array)
            dictionaries.emplace_back(item ? Dictionary(std::invoke(mapper, *item)) : Dictionary());
        return dictionaries;
    }

    // The parts of the envelope, for classes that write the same bytes with code of their
    // own. readEnvelopeHead answers false for a missing object; for a present one it gives
    // the position where the body ends, which such a class's reader goes to after the body
    // with CProtocolStream::moveToBodyEnd, as readObj does.
    static bool readEnvelopeHead(CProtocolStream& stream, uint32_t& bodyEnd);
    static void writeMissingEnvelope(CProtocolStream& stream);
    // Writes present 1, version 1 and a length to patch; answers where that length sits.
    static uint32_t writeEnvelopeHead(CProtocolStream& stream);
    // Sets the length at `lengthAt` to the number of bytes appended after it.
    static void patchEnvelope(CProtocolStream& stream, uint32_t lengthAt);

private:
    template <typename T>
    static void readElement(CProtocolStream& stream, std::shared_ptr<T>& item) {
        if constexpr (requires { T::readObj(stream, item); })
            T::readObj(stream, item);
        else
            readObj<T>(stream, item);
    }
    template <typename T>
    static void writeElement(CProtocolStream& stream, const std::shared_ptr<T>& item) {
        if constexpr (requires { T::writeObj(stream, item); })
            T::writeObj(stream, item);
        else
            writeObj<T>(stream, item);
    }
    static int32_t checkedCount(size_t count);
};

// The class operations of a wire data class, built on its body codec (see above). Derive
// T from CModelBaseObjDelegate<T>.
template <typename T>
class CModelBaseObjDelegate {
public:
    static void readObj(CProtocolStream& stream, std::shared_ptr<T>& output) {
        CModelBaseObj::readObj<T>(stream, output);
    }
    static void readObjs(CProtocolStream& stream, std::optional<ObjectArray<T>>& output) {
        CModelBaseObj::readObjs<T>(stream, output);
    }
    static void writeObj(CProtocolStream& stream, const T* input) {
        CModelBaseObj::writeObj<T>(stream, input);
    }
    static void writeObj(CProtocolStream& stream, const std::shared_ptr<T>& input) {
        CModelBaseObj::writeObj<T>(stream, input.get());
    }
    static void writeObjs(CProtocolStream& stream, const ObjectArray<T>& input) {
        CModelBaseObj::writeObjs<T>(stream, input);
    }
    static void writeObjs(CProtocolStream& stream, const ObjectArray<T>* input) {
        CModelBaseObj::writeObjs<T>(stream, input);
    }
    static void writeObjs(CProtocolStream& stream, const std::optional<ObjectArray<T>>& input) {
        CModelBaseObj::writeObjs<T>(stream, input);
    }

protected:
    CModelBaseObjDelegate() = default;
    ~CModelBaseObjDelegate() = default;
};
