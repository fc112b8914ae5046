#pragma once
// Random (version 4) UUIDs.

#include <array>
#include <cstdint>
#include <string>

using UUIDBytes = std::array<uint8_t, 16>;

// 16 random bytes laid out as an RFC 4122 version 4 UUID.
UUIDBytes randomUUIDBytes();
// The bytes in order as upper-case hexadecimal text in the 8-4-4-4-12 form, as the
// platform's UUID text reads.
std::string UUIDString(const UUIDBytes& bytes);
