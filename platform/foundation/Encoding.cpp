/*
 * Validates UTF-8 by hand and converts between UTF-8 and GB18030 through ICU converters.
 * decodeText and encodeText take UTF-8 as it is once isValidUTF8 accepts it, and send GB18030
 * through convert, which moves the bytes from the source converter to the target one through a
 * UTF-16 pivot buffer. decodeCString only cuts the input at the first NUL byte before calling
 * decodeText.
 */
#include "Encoding.h"

#include <unicode/ucnv.h>

#include <cstring>
#include <memory>

bool isValidUTF8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // Runs of ASCII, eight bytes at a time: most texts are mostly ASCII.
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            // The mask tests the top bit of each of the eight bytes; any set bit leaves the rest
            // of the text to the byte-by-byte checks below.
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The well-formed sequences by their first byte, three-byte ones (most of CJK) first.
        // The narrower ranges of the second byte after E0, ED, F0 and F4 rule out overlong
        // forms, surrogates and code points past U+10FFFF without working out the code
        // point; each range is tested as one unsigned comparison.
        auto second = [&](unsigned lo, unsigned span) { return unsigned{p[i + 1]} - lo <= span; };
        auto trail = [&](size_t k) { return (p[i + k] & 0xC0) == 0x80; };
        if (c >= 0xE0 && c <= 0xEF) {
            // The length test comes first, so the following bytes are read only when present.
            // Example: E0 85 fails because 0x85 - 0xA0 wraps to a huge unsigned value, far above
            // 0x1F.
            if (n - i < 3 ||
                !second(c == 0xE0 ? 0xA0 : 0x80, c == 0xE0 || c == 0xED ? 0x1F : 0x3F) || !trail(2))
                return false;
            i += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (n - i < 2 || !trail(1)) return false;
            i += 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            // A second byte of 90..BF after F0, or 80..8F after F4, keeps the code point within
            // U+10000..U+10FFFF; F1..F3 take any trail byte.
            if (n - i < 4 ||
                !second(c == 0xF0 ? 0x90 : 0x80, c == 0xF0   ? 0x2F
                                                 : c == 0xF4 ? 0x0F
                                                             : 0x3F) ||
                !trail(2) || !trail(3))
                return false;
            i += 4;
        } else {
            // 80..C1 (stray trail bytes and overlong two-byte leads) and F5..FF never start a
            // sequence.
            return false;
        }
    }
    return true;
}

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Converts between two ICU charsets, failing (not substituting) on bad sequences.
std::optional<std::string> convert(const char* to, const char* from, const char* bytes,
                                   size_t length) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> source(ucnv_open(from, &status));
    if (U_FAILURE(status)) return std::nullopt;
    std::unique_ptr<UConverter, ConverterCloser> target(ucnv_open(to, &status));
    if (U_FAILURE(status)) return std::nullopt;
    // The STOP callbacks make any illegal or unmappable sequence a failure status rather than a
    // substitution character.
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::string out;
    // Room for four output bytes per input byte plus slack, since the whole conversion is one call
    // into this buffer.
    out.resize(length * 4 + 16);
    char* outPtr = out.data();
    const char* inPtr = bytes;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    // Both true flags reset the converters and flush them, so this single call covers the whole
    // input; a sequence cut off at the end fails.
    ucnv_convertEx(target.get(), source.get(), &outPtr, out.data() + out.size(), &inPtr,
                   bytes + length, pivot, &pivotSource, &pivotTarget, pivot + 1024, true, true,
                   &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<size_t>(outPtr - out.data()));
    return out;
}

}  // namespace

std::optional<std::string> decodeText(const uint8_t* bytes, size_t length, TextEncoding encoding) {
    const char* p = reinterpret_cast<const char*>(bytes);
    // Empty input decodes to an empty text in either encoding, without opening a converter.
    if (length == 0) return std::string();
    if (encoding == TextEncoding::UTF8) {
        std::string_view view(p, length);
        if (!isValidUTF8(view)) return std::nullopt;
        return std::string(view);
    }
    return convert("UTF-8", "GB18030", p, length);
}

std::optional<std::string> decodeCString(const uint8_t* bytes, size_t length,
                                         TextEncoding encoding) {
    const void* nul = length ? std::memchr(bytes, 0, length) : nullptr;
    if (nul) length = static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes);
    return decodeText(bytes, length, encoding);
}

std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding) {
    // Validation comes first, so invalid UTF-8 fails even when the target encoding is UTF-8.
    if (!isValidUTF8(utf8)) return std::nullopt;
    if (encoding == TextEncoding::UTF8 || utf8.empty()) return std::string(utf8);
    return convert("GB18030", "UTF-8", utf8.data(), utf8.size());
}
