/*
 * Encodes and decodes standard Base64 through OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock, which
 * take int lengths, so both directions feed them fixed-size blocks and join the pieces. Decoding
 * first drops blanks and checks the length, padding and alphabet itself, then trims the zero bytes
 * the library produces for padding.
 */
#include "Base64.h"

#include <openssl/evp.h>

#include <climits>

namespace {
namespace base64impl {

bool isAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// OpenSSL takes int lengths: work in blocks well below INT_MAX, multiples of 3 (encoding)
// or 4 (decoding) so that blocks join without padding in between.
constexpr size_t kEncodeBlock = 3 * (1 << 20);
constexpr size_t kDecodeBlock = 4 * (1 << 20);

}  // namespace base64impl
}  // namespace

std::string base64Encode(const uint8_t* bytes, size_t length) {
    std::string out;
    if (length == 0) return out;
    // Four characters per three bytes, rounded up, plus one for the NUL the library writes: 5
    // bytes reserve 9.
    out.reserve((length + 2) / 3 * 4 + 1);
    for (size_t at = 0; at < length; at += base64impl::kEncodeBlock) {
        const size_t n = std::min(base64impl::kEncodeBlock, length - at);
        // Every block but the last is a multiple of 3 bytes, so only the last one carries "="
        // padding. Appending just `written` characters leaves the library's NUL out.
        std::string block((n + 2) / 3 * 4 + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(block.data()),
                                            bytes + at, static_cast<int>(n));
        out.append(block.data(), static_cast<size_t>(written));
    }
    return out;
}

std::string base64Encode(const Data& bytes) {
    return base64Encode(bytes.data(), bytes.size());
}

std::string base64Encode(std::string_view bytes) {
    return base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<Data> base64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        clean += c;
    }
    // Empty text passes every check and both loops are skipped, giving empty Data.
    if (clean.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // At most two trailing "=" are counted: "QQ==" gives 2.
    if (!clean.empty() && clean.back() == '=') ++padding;
    if (clean.size() >= 2 && clean[clean.size() - 2] == '=') ++padding;
    // Only the characters before the padding are checked, so an "=" anywhere else is rejected
    // here.
    for (size_t i = 0; i < clean.size() - padding; ++i)
        if (!base64impl::isAlphabet(clean[i])) return std::nullopt;

    Data out;
    out.reserve(clean.size() / 4 * 3);
    for (size_t at = 0; at < clean.size(); at += base64impl::kDecodeBlock) {
        const size_t n = std::min(base64impl::kDecodeBlock, clean.size() - at);
        const size_t before = out.size();
        out.resize(before + n / 4 * 3);
        const int written = EVP_DecodeBlock(
            out.data() + before, reinterpret_cast<const unsigned char*>(clean.data() + at),
            static_cast<int>(n));
        // Each chunk is a multiple of 4 characters and must yield exactly three bytes per four. A
        // negative result means the library found invalid input.
        if (written < 0 || static_cast<size_t>(written) != n / 4 * 3) return std::nullopt;
    }
    // EVP_DecodeBlock decodes padding as zero bytes; drop them.
    out.resize(out.size() - padding);
    return out;
}
