#pragma once
// Standard Base64 (RFC 4648 alphabet with "=" padding).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Value.h"

// One line of Base64 text, padded, without line breaks.
std::string base64Encode(const uint8_t* bytes, size_t length);
std::string base64Encode(const Data& bytes);
std::string base64Encode(std::string_view bytes);

// The bytes of Base64 text. Blanks and line breaks (space, tab, CR, LF) anywhere are
// skipped. Nothing when any other character is outside the alphabet, when the padding is
// wrong or missing, or when the length (without blanks) is not a multiple of 4. The empty
// text gives empty bytes.
std::optional<Data> base64Decode(std::string_view text);
