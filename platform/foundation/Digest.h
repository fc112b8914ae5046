#pragma once
// Message digests (MD5) and hexadecimal text of bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Value.h"

using MD5Digest = std::array<uint8_t, 16>;

MD5Digest md5(const uint8_t* bytes, size_t length);
MD5Digest md5(const Data& bytes);
MD5Digest md5(std::string_view bytes);

enum class HexCase { Lower, Upper };

// Two hexadecimal digits per byte, no separators.
std::string hexString(const uint8_t* bytes, size_t length, HexCase letterCase = HexCase::Lower);
// The MD5 of the bytes as 32 hexadecimal digits (lower case unless asked otherwise).
std::string md5Hex(const Data& bytes, HexCase letterCase = HexCase::Lower);
std::string md5Hex(std::string_view bytes, HexCase letterCase = HexCase::Lower);
