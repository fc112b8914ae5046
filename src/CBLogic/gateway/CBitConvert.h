#pragma once
// The wire value codec of the gateway protocol; it has no instances and holds no state.
//
// Every integer wider than a byte is little-endian. A writer appends one value to the end
// of a stream's buffer and adds the number of bytes it appended to a counter; a reader
// reads one value at the offset that its counter holds and advances the counter by the
// bytes it consumed. The protocol stream passes its own position as the counter.
//
// A read that needs more bytes than remain after the counter throws RangeError and leaves
// the counter as it was. Lengths are checked against the remaining bytes before anything
// is allocated, so a huge length is an error, never a huge allocation.
//
// Text is UTF-8 std::string; a text that may be missing is std::optional<std::string>.

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "CGUID.h"
#include "CMemoryStream.h"
#include "Value.h"

class CBitConvert {
public:
    CBitConvert() = delete;

    // String encodings of the protocol.
    static constexpr int32_t kEncodingGB18030 = 1;
    static constexpr int32_t kEncodingUTF8 = 2;
    // The byte that follows the zero length of an empty or missing text or list.
    static constexpr uint8_t kEmptyMarker = 0x01;
    // The byte that follows the zero length of empty or missing data.
    static constexpr uint8_t kEmptyDataMarker = 0x30;
    // The byte that follows the zero count of a missing list.
    static constexpr uint8_t kMissingMarker = 0x00;

    // Store into, or load from, a 4-byte buffer of the caller (lengths patched after the
    // bytes they count).
    static void toIntBuffer(int32_t value, uint8_t* inoutput);
    static int32_t fromIntBuffer(const uint8_t* input);

    static void toIntArray(int32_t value, CMemoryStream& inoutput, uint32_t& output);
    static int32_t fromIntArray(const CMemoryStream& input, uint32_t& output);
    static void toShortArray(int16_t value, CMemoryStream& inoutput, uint32_t& output);
    static int16_t fromShortArray(const CMemoryStream& input, uint32_t& output);
    static void toLongLongArray(int64_t value, CMemoryStream& inoutput, uint32_t& output);
    static int64_t fromLongLongArray(const CMemoryStream& input, uint32_t& output);
    static void toCharArray(int8_t value, CMemoryStream& inoutput, uint32_t& output);
    static int8_t fromCharArray(const CMemoryStream& input, uint32_t& output);

    // Text: int32 byte count, then the UTF-8 bytes up to the first NUL. A missing text, an
    // empty one, and one that begins with NUL are all written as the empty form: int32 0
    // and the byte 0x01 (a zero count is always followed by exactly one byte). The bytes
    // are copied after room is made for them, so the text must not view the stream's own
    // buffer.
    static void toStringArray(std::optional<std::string_view> value, CMemoryStream& inoutput,
                              uint32_t& output);
    // Reads a text written in `encoding` (1 GB18030, 2 UTF-8; UTF-8 ends at its first NUL
    // byte). A count below 1 consumes one more byte and gives the empty text. Bytes that
    // are not text in the encoding, or an unknown encoding, give no text; the counter moves
    // past the bytes either way.
    static std::optional<std::string> fromStringArray(int32_t encoding, const CMemoryStream& buffer,
                                                      uint32_t& output);
    // As above, into the caller's string (its storage is reused); answers false, with the
    // string emptied, where the other form gives no text.
    static bool fromStringArray(int32_t encoding, const CMemoryStream& buffer, uint32_t& output,
                                std::string& text);

    // Dates: int64 milliseconds since 1970-01-01 00:00:00 UTC, truncated toward zero; a
    // missing date is 0. Reading divides by 1000 toward zero, so milliseconds are not read
    // back (1.999 s reads as 1 s, -1.5 s as -1 s). Dates beyond the int64 range are
    // clamped to it and a NaN date is written as 0.
    static void toDateTimeArray(std::optional<Date> value, CMemoryStream& inoutput,
                                uint32_t& output);
    static Date fromDateTimeArray(const CMemoryStream& input, uint32_t& output);

    // GUIDs: their 16 bytes as held, never rearranged.
    static void toGUIDArray(const _GUID& value, CMemoryStream& inoutput, uint32_t& output);
    static _GUID fromGUIDArray(const CMemoryStream& input, uint32_t& output);

    // Bytes: int32 count then the bytes; missing or empty data is int32 0 and the byte
    // 0x30. A count below 1 consumes one more byte and reads as no data.
    static void toDataArray(const uint8_t* bytes, uint32_t length, CMemoryStream& inoutput,
                            uint32_t& output);
    static std::optional<Data> fromDataArray(const CMemoryStream& input, uint32_t& output);

    // The bytes at the counter, `length` of them, after checking that they are all
    // present (before the stream's read end); advances the counter. For readers of values
    // of other kinds.
    static const uint8_t* take(const CMemoryStream& input, uint32_t& output, uint32_t length);

    // Appends bytes at the end and adds their number to the counter.
    static void put(CMemoryStream& inoutput, uint32_t& output, const void* bytes, uint32_t length) {
        inoutput.appendBytes(bytes, length);
        output += length;
    }

private:
    // The bytes of the text at the counter when its count is 1 or more and they are all
    // present; null otherwise (the count and the marker byte of an empty text, or a short
    // read, are left to fromStringArraySlow).
    static const uint8_t* textBytes(const CMemoryStream& buffer, uint32_t at, uint32_t& count);
    // True when no byte is NUL or above 0x7F: such bytes are the text as they stand.
    static bool isPlainASCII(const uint8_t* p, uint32_t n);
    static bool hasNUL(std::string_view text);
    // The text of bytes that are not plain ASCII, read as a C string in UTF-8: false, with
    // the string emptied, when the bytes before the first NUL are not UTF-8.
    static bool assignUTF8(const uint8_t* p, uint32_t count, std::string& text);
    static bool fromStringArraySlow(int32_t encoding, const CMemoryStream& buffer, uint32_t& output,
                                    std::string& text);
    // The texts that the inline writer leaves: empty, cut at a NUL, or too long for the wire.
    static void toStringArraySlow(std::string_view text, CMemoryStream& inoutput, uint32_t& output);

    // The int64 of a date whose milliseconds are NaN or beyond the int64 range.
    static int64_t clampedMilliseconds(double milliseconds);
    // Copies a short run with a few loads and stores instead of a call.
    static void copyBytes(uint8_t* to, const void* from, uint32_t n);

    [[noreturn]] static void throwShort(const CMemoryStream& input, uint32_t offset,
                                        uint64_t wanted);

    template <typename T>
    static void storeLE(uint8_t* bytes, T value) {
        static_assert(std::endian::native == std::endian::little ||
                      std::endian::native == std::endian::big);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(bytes, &value, sizeof(T));
        } else {
            auto u = static_cast<std::make_unsigned_t<T>>(value);
            for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
        }
    }

    // One check of the room left, then the bytes stored in place.
    template <typename T>
    static void putLE(T value, CMemoryStream& inoutput, uint32_t& output) {
        storeLE(inoutput.appendSpace(sizeof(T)), value);
        output += sizeof(T);
    }

    template <typename T>
    static T getLE(const uint8_t* bytes) {
        if constexpr (std::endian::native == std::endian::little) {
            T value;
            std::memcpy(&value, bytes, sizeof(T));
            return value;
        } else {
            std::make_unsigned_t<T> u = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                u |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
            return static_cast<T>(u);
        }
    }

    template <typename T>
    static T getLE(const CMemoryStream& input, uint32_t& output) {
        return getLE<T>(take(input, output, sizeof(T)));
    }
};

inline const uint8_t* CBitConvert::take(const CMemoryStream& input, uint32_t& output,
                                        uint32_t length) {
    if (uint64_t{output} + length > input.readEnd()) throwShort(input, output, length);
    const uint8_t* p = input.bytes() + output;
    output += length;
    return p;
}

inline void CBitConvert::toIntBuffer(int32_t value, uint8_t* inoutput) {
    storeLE(inoutput, value);
}

inline int32_t CBitConvert::fromIntBuffer(const uint8_t* input) {
    return getLE<int32_t>(input);
}

inline void CBitConvert::toIntArray(int32_t value, CMemoryStream& inoutput, uint32_t& output) {
    putLE(value, inoutput, output);
}
inline int32_t CBitConvert::fromIntArray(const CMemoryStream& input, uint32_t& output) {
    return getLE<int32_t>(input, output);
}
inline void CBitConvert::toShortArray(int16_t value, CMemoryStream& inoutput, uint32_t& output) {
    putLE(value, inoutput, output);
}
inline int16_t CBitConvert::fromShortArray(const CMemoryStream& input, uint32_t& output) {
    return getLE<int16_t>(input, output);
}
inline void CBitConvert::toLongLongArray(int64_t value, CMemoryStream& inoutput, uint32_t& output) {
    putLE(value, inoutput, output);
}
inline int64_t CBitConvert::fromLongLongArray(const CMemoryStream& input, uint32_t& output) {
    return getLE<int64_t>(input, output);
}
inline void CBitConvert::toCharArray(int8_t value, CMemoryStream& inoutput, uint32_t& output) {
    put(inoutput, output, &value, 1);
}
inline int8_t CBitConvert::fromCharArray(const CMemoryStream& input, uint32_t& output) {
    return static_cast<int8_t>(*take(input, output, 1));
}
inline void CBitConvert::toGUIDArray(const _GUID& value, CMemoryStream& inoutput,
                                     uint32_t& output) {
    std::memcpy(inoutput.appendSpace(sizeof(_GUID)), &value, sizeof(_GUID));
    output += sizeof(_GUID);
}
inline _GUID CBitConvert::fromGUIDArray(const CMemoryStream& input, uint32_t& output) {
    return guidFromBytes(take(input, output, sizeof(_GUID)));
}
inline bool CBitConvert::isPlainASCII(const uint8_t* p, uint32_t n) {
    // A byte that is 0 or has its high bit set marks its word: (w - 0x01..) sets the high
    // bit of a zero byte, and w itself carries the high bit of any byte above 0x7F. Short
    // runs are covered by two overlapping loads instead of a loop over the bytes.
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    if (n >= 8) {
        auto marks = [](const uint8_t* q) {
            uint64_t w;
            std::memcpy(&w, q, 8);
            return (w - kOnes) | w;
        };
        uint64_t m = marks(p + n - 8);
        for (uint32_t i = 0; i + 8 < n; i += 8) m |= marks(p + i);
        return (m & kHigh) == 0;
    }
    auto marks4 = [](const uint8_t* q) {
        uint32_t w;
        std::memcpy(&w, q, 4);
        return (w - 0x01010101u) | w;
    };
    if (n >= 4) return ((marks4(p) | marks4(p + n - 4)) & 0x80808080u) == 0;
    if (n == 0) return true;
    // One to three bytes: the first, the middle and the last cover them all.
    uint32_t m = ((p[0] - 1u) | p[0]) | ((p[n / 2] - 1u) | p[n / 2]) | ((p[n - 1] - 1u) | p[n - 1]);
    return (m & 0x80u) == 0;
}

inline void CBitConvert::copyBytes(uint8_t* to, const void* from, uint32_t n) {
    // Runs of up to 32 bytes, most texts, as two overlapping copies of a power of two.
    const auto* p = static_cast<const uint8_t*>(from);
    if (n >= 16 && n <= 32) {
        std::memcpy(to, p, 16);
        std::memcpy(to + n - 16, p + n - 16, 16);
    } else if (n >= 8 && n < 16) {
        std::memcpy(to, p, 8);
        std::memcpy(to + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, p, 4);
        std::memcpy(to + n - 4, p + n - 4, 4);
    } else if (n > 0 && n < 4) {
        to[0] = p[0];
        to[n / 2] = p[n / 2];
        to[n - 1] = p[n - 1];
    } else if (n > 32) {
        std::memcpy(to, p, n);
    }
}

inline bool CBitConvert::hasNUL(std::string_view text) {
    // Short texts are the common case: overlapping word loads test them without a call.
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const size_t n = text.size();
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    auto zeros = [](const uint8_t* q) {
        uint64_t w;
        std::memcpy(&w, q, 8);
        return (w - kOnes) & ~w & kHigh;
    };
    if (n >= 8) {
        uint64_t found = zeros(p + n - 8);
        for (size_t i = 0; i + 8 < n && !found; i += 8) found = zeros(p + i);
        return found != 0;
    }
    for (size_t i = 0; i < n; ++i)
        if (p[i] == 0) return true;
    return false;
}

inline void CBitConvert::toStringArray(std::optional<std::string_view> value,
                                       CMemoryStream& inoutput, uint32_t& output) {
    const std::string_view text = value.value_or(std::string_view());
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX) || hasNUL(text))
        return toStringArraySlow(text, inoutput, output);
    // The count and the bytes under one check of the room left.
    const auto count = static_cast<uint32_t>(text.size());
    uint8_t* p = inoutput.appendSpace(4 + count);
    storeLE(p, static_cast<int32_t>(count));
    copyBytes(p + 4, text.data(), count);
    output += 4 + count;
}

inline const uint8_t* CBitConvert::textBytes(const CMemoryStream& buffer, uint32_t at,
                                             uint32_t& count) {
    const uint32_t end = buffer.readEnd();
    if (uint64_t{at} + 4 > end) return nullptr;
    const uint8_t* p = buffer.bytes() + at;
    const int32_t n = getLE<int32_t>(p);
    if (n < 1 || uint64_t{at} + 4 + static_cast<uint32_t>(n) > end) return nullptr;
    count = static_cast<uint32_t>(n);
    return p + 4;
}

inline bool CBitConvert::fromStringArray(int32_t encoding, const CMemoryStream& buffer,
                                         uint32_t& output, std::string& text) {
    uint32_t count = 0;
    const uint8_t* p = nullptr;
    if (encoding != kEncodingUTF8 || !(p = textBytes(buffer, output, count)))
        return fromStringArraySlow(encoding, buffer, output, text);
    output += 4 + count;
    if (!isPlainASCII(p, count)) return assignUTF8(p, count, text);
    text.assign(reinterpret_cast<const char*>(p), count);
    return true;
}

inline std::optional<std::string> CBitConvert::fromStringArray(int32_t encoding,
                                                               const CMemoryStream& buffer,
                                                               uint32_t& output) {
    uint32_t count = 0;
    const uint8_t* p = nullptr;
    std::optional<std::string> text;
    if (encoding != kEncodingUTF8 || !(p = textBytes(buffer, output, count))) {
        if (!fromStringArraySlow(encoding, buffer, output, text.emplace())) text.reset();
        return text;
    }
    output += 4 + count;
    // Built in place: the text is copied once, from the buffer.
    if (isPlainASCII(p, count))
        text.emplace(reinterpret_cast<const char*>(p), count);
    else if (!assignUTF8(p, count, text.emplace()))
        text.reset();
    return text;
}

inline void CBitConvert::toDateTimeArray(std::optional<Date> value, CMemoryStream& inoutput,
                                         uint32_t& output) {
    int64_t millis = 0;
    if (value) {
        const double ms = value->seconds * 1000.0;
        // 2^63 is exact as a double; NaN fails both comparisons.
        constexpr double kLimit = 9223372036854775808.0;
        millis = ms >= -kLimit && ms < kLimit ? static_cast<int64_t>(ms)  // toward zero
                                              : clampedMilliseconds(ms);
    }
    toLongLongArray(millis, inoutput, output);
}

inline Date CBitConvert::fromDateTimeArray(const CMemoryStream& input, uint32_t& output) {
    // Whole seconds: integer division truncates toward zero.
    return Date{static_cast<double>(fromLongLongArray(input, output) / 1000)};
}
