#include "CBitConvert.h"

#include <cmath>
#include <limits>

#include "Encoding.h"

namespace {

// True when no byte has its high bit set: such bytes are UTF-8 as they stand.
bool isAscii(const uint8_t* p, size_t n) {
    uint64_t acc = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        acc |= word;
    }
    for (; i < n; ++i) acc |= p[i];
    return (acc & 0x8080808080808080ULL) == 0;
}

// True when one of the bytes is 0. Short texts are the common case: overlapping word
// loads test them without a call.
bool hasNUL(std::string_view text) {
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

// The count field of a text or a run of bytes; longer runs cannot be described on the wire.
int32_t countOf(size_t length) {
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("CBitConvert: value longer than 2 GiB");
    return static_cast<int32_t>(length);
}

}  // namespace

void CBitConvert::throwShort(const CMemoryStream& input, uint32_t offset, uint64_t wanted) {
    throw RangeError("CBitConvert: read of " + std::to_string(wanted) + " bytes at offset " +
                     std::to_string(offset) + " of a " + std::to_string(input.length()) +
                     "-byte stream");
}

void CBitConvert::toStringArray(std::optional<std::string_view> value, CMemoryStream& inoutput,
                                uint32_t& output) {
    std::string_view text = value.value_or(std::string_view());
    // A text ends at its first NUL, as the peer's C strings do.
    if (hasNUL(text)) text = text.substr(0, text.find('\0'));
    if (text.empty()) {
        // The zero count is always followed by its marker byte; without it every later
        // field would be read one byte early.
        uint8_t bytes[5] = {0, 0, 0, 0, kEmptyMarker};
        put(inoutput, output, bytes, 5);
        return;
    }
    int32_t count = countOf(text.size());
    inoutput.checkGrowth(4 + uint64_t{text.size()});
    toIntArray(count, inoutput, output);
    put(inoutput, output, text.data(), static_cast<uint32_t>(count));
}

bool CBitConvert::fromStringArraySlow(int32_t encoding, const CMemoryStream& buffer,
                                      uint32_t& output, std::string& text) {
    uint32_t at = output;
    int32_t count = fromIntArray(buffer, at);
    if (count < 1) {
        take(buffer, at, 1);
        output = at;
        text.clear();
        return true;
    }
    // Checked against the bytes present before anything is allocated.
    const uint8_t* p = take(buffer, at, static_cast<uint32_t>(count));
    output = at;
    size_t n = static_cast<size_t>(count);
    if (encoding == kEncodingUTF8) {
        // Decoded as a C string: the text ends at the first NUL byte.
        if (const void* nul = std::memchr(p, 0, n))
            n = static_cast<size_t>(static_cast<const uint8_t*>(nul) - p);
        if (isAscii(p, n) || isValidUTF8(std::string_view(reinterpret_cast<const char*>(p), n))) {
            text.assign(reinterpret_cast<const char*>(p), n);
            return true;
        }
    } else if (encoding == kEncodingGB18030) {
        if (auto decoded = decodeText(p, n, TextEncoding::GB18030)) {
            text = std::move(*decoded);
            return true;
        }
    }
    text.clear();
    return false;
}

void CBitConvert::toDateTimeArray(std::optional<Date> value, CMemoryStream& inoutput,
                                  uint32_t& output) {
    int64_t millis = 0;
    if (value) {
        double ms = value->seconds * 1000.0;
        // 2^63 is exact as a double; anything at or past it does not fit.
        constexpr double kLimit = 9223372036854775808.0;
        if (std::isnan(ms))
            millis = 0;
        else if (ms >= kLimit)
            millis = std::numeric_limits<int64_t>::max();
        else if (ms < -kLimit)
            millis = std::numeric_limits<int64_t>::min();
        else
            millis = static_cast<int64_t>(ms);  // truncates toward zero
    }
    toLongLongArray(millis, inoutput, output);
}

void CBitConvert::toDataArray(const uint8_t* bytes, uint32_t length, CMemoryStream& inoutput,
                              uint32_t& output) {
    if (!bytes || length == 0) {
        uint8_t empty[5] = {0, 0, 0, 0, kEmptyDataMarker};
        put(inoutput, output, empty, 5);
        return;
    }
    int32_t count = countOf(length);
    inoutput.checkGrowth(4 + uint64_t{length});
    toIntArray(count, inoutput, output);
    put(inoutput, output, bytes, length);
}

std::optional<Data> CBitConvert::fromDataArray(const CMemoryStream& input, uint32_t& output) {
    uint32_t at = output;
    int32_t count = fromIntArray(input, at);
    if (count < 1) {
        take(input, at, 1);
        output = at;
        return std::nullopt;
    }
    const uint8_t* p = take(input, at, static_cast<uint32_t>(count));
    output = at;
    return Data(p, p + count);
}
