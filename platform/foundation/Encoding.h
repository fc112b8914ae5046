#pragma once
// Text encodings the system reads and writes: UTF-8 and GB18030.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class TextEncoding { UTF8, GB18030 };

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values past
// U+10FFFF).
bool isValidUTF8(std::string_view bytes);

// The text that the bytes encode, as UTF-8; nothing when a byte sequence is not valid
// in the encoding (not an empty text).
std::optional<std::string> decodeText(const uint8_t* bytes, size_t length, TextEncoding encoding);
// As decodeText, but the bytes end at the first NUL byte, as a C string would.
std::optional<std::string> decodeCString(const uint8_t* bytes, size_t length,
                                         TextEncoding encoding);
// The bytes of a UTF-8 text in the encoding; nothing when the text is not valid UTF-8.
std::optional<std::string> encodeText(std::string_view utf8, TextEncoding encoding);
