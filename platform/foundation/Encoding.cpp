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
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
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
    ucnv_setToUCallBack(source.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::string out;
    out.resize(length * 4 + 16);
    char* outPtr = out.data();
    const char* inPtr = bytes;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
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
    if (!isValidUTF8(utf8)) return std::nullopt;
    if (encoding == TextEncoding::UTF8 || utf8.empty()) return std::string(utf8);
    return convert("GB18030", "UTF-8", utf8.data(), utf8.size());
}
