#include "CBitConvert.h"

#include <bit>
#include <cmath>
#include <limits>

#include "Encoding.h"

namespace {

// The index of the first byte that is 0 or above 0x7F, or n when there is none; a word at
// a time. In (w - 0x01..) | w the lowest marked byte is the first such byte: a borrow only
// runs towards higher bytes.
size_t firstNonASCII(const uint8_t* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (uint64_t marks = ((w - kOnes) | w) & kHigh)
                return i + static_cast<size_t>(std::countr_zero(marks) / 8);
        }
    }
    for (; i < n; ++i)
        if (p[i] == 0 || p[i] > 0x7F) break;
    return i;
}

// The count field of a text or a run of bytes; longer runs cannot be described on the wire.
int32_t countOf(size_t length) {
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw RangeError("CBitConvert: value longer than 2 GiB");
    return static_cast<int32_t>(length);
}

}  // namespace

void CBitConvert::throwShort(const CMemoryStream& input, uint32_t offset, uint64_t wanted) {
    if (offset <= input.length() && input.length() - offset >= wanted)
        throw RangeError("CBitConvert: read of " + std::to_string(wanted) + " bytes at offset " +
                         std::to_string(offset) + " passes the read end " +
                         std::to_string(input.readEnd()) + " of a " +
                         std::to_string(input.length()) + "-byte stream");
    throw RangeError("CBitConvert: read of " + std::to_string(wanted) + " bytes at offset " +
                     std::to_string(offset) + " of a " + std::to_string(input.length()) +
                     "-byte stream");
}

void CBitConvert::toStringArraySlow(std::string_view text, CMemoryStream& inoutput,
                                    uint32_t& output) {
    // A text ends at its first NUL, as the peer's C strings do.
    if (hasNUL(text)) text = text.substr(0, text.find('\0'));
    if (text.empty()) {
        // The zero count is always followed by its marker byte; without it every later
        // field would be read one byte early.
        uint8_t* p = inoutput.appendSpace(5);
        storeLE<int32_t>(p, 0);
        p[4] = kEmptyMarker;
        output += 5;
        return;
    }
    // Refused before anything is appended.
    const int32_t count = countOf(text.size());
    toStringArray(std::string_view(text.data(), static_cast<size_t>(count)), inoutput, output);
}

bool CBitConvert::assignUTF8(const uint8_t* p, uint32_t count, std::string& text) {
    // Decoded as a C string: the text ends at the first NUL byte. The ASCII bytes before the
    // first other byte need no decoding; only the rest is checked as UTF-8.
    size_t n = count;
    const size_t ascii = firstNonASCII(p, n);
    if (ascii < n && p[ascii] == 0) {
        n = ascii;
    } else if (ascii < n) {
        std::string_view rest(reinterpret_cast<const char*>(p + ascii), n - ascii);
        if (hasNUL(rest)) rest = rest.substr(0, rest.find('\0'));
        if (!isValidUTF8(rest)) {
            text.clear();
            return false;
        }
        n = ascii + rest.size();
    }
    text.assign(reinterpret_cast<const char*>(p), n);
    return true;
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
    if (encoding == kEncodingUTF8) return assignUTF8(p, static_cast<uint32_t>(n), text);
    if (encoding == kEncodingGB18030) {
        if (auto decoded = decodeText(p, n, TextEncoding::GB18030)) {
            text = std::move(*decoded);
            return true;
        }
    }
    text.clear();
    return false;
}

int64_t CBitConvert::clampedMilliseconds(double milliseconds) {
    if (std::isnan(milliseconds)) return 0;
    return milliseconds > 0 ? std::numeric_limits<int64_t>::max()
                            : std::numeric_limits<int64_t>::min();
}

void CBitConvert::toDataArray(const uint8_t* bytes, uint32_t length, CMemoryStream& inoutput,
                              uint32_t& output) {
    if (!bytes || length == 0) {
        uint8_t* p = inoutput.appendSpace(5);
        storeLE<int32_t>(p, 0);
        p[4] = kEmptyDataMarker;
        output += 5;
        return;
    }
    const int32_t count = countOf(length);
    // Bytes of this very stream would move if it grew: they are appended on their own.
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
