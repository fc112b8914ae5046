#pragma once
// The ids the gateway tests spell: sixteen consecutive bytes first, first + 1, ..., so
// that an id is recognisable in a hex dump by its first byte.

#include <array>
#include <cstdint>

#include "CGUID.h"

// The sixteen bytes first, first + 1, ... (wrapping past FF).
inline std::array<uint8_t, 16> sequenceBytes(uint8_t first) {
    std::array<uint8_t, 16> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// The GUID of those bytes, as the client holds it.
inline _GUID guidFrom(uint8_t first) {
    return guidFromBytes(sequenceBytes(first).data());
}
