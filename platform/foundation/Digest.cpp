/*
 * Computes MD5 digests through OpenSSL's one-shot EVP_Digest and renders bytes as hexadecimal
 * text; the Data and string_view overloads and both md5Hex forms all lead into the
 * pointer-and-length md5 and hexString.
 */
#include "Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

MD5Digest md5(const uint8_t* bytes, size_t length) {
    // With zero length a pointer to this byte is passed instead of bytes, which may then be null.
    static const uint8_t empty = 0;
    MD5Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(length ? bytes : &empty, length, digest.data(), &size, EVP_md5(), nullptr) !=
            1 ||
        size != digest.size()) {
        // Only a broken crypto library gets here; a wrong digest must not pass silently.
        throw std::runtime_error("MD5 is not available");
    }
    return digest;
}

MD5Digest md5(const Data& bytes) {
    return md5(bytes.data(), bytes.size());
}

MD5Digest md5(std::string_view bytes) {
    return md5(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string hexString(const uint8_t* bytes, size_t length, HexCase letterCase) {
    const char* digits = letterCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        // High nibble first: the byte 0xA5 gives "a5", or "A5" in upper case.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string md5Hex(const Data& bytes, HexCase letterCase) {
    const MD5Digest d = md5(bytes);
    return hexString(d.data(), d.size(), letterCase);
}

std::string md5Hex(std::string_view bytes, HexCase letterCase) {
    const MD5Digest d = md5(bytes);
    return hexString(d.data(), d.size(), letterCase);
}
