#pragma once
// Ranges of text and list positions, and the "not found" position.

#include <cstddef>
#include <cstdint>

// The position answered when nothing is found: the largest signed 32-bit value, as the
// system stores and compares it.
inline constexpr int32_t NSNotFound = 0x7fffffff;

// A location and a length. In texts both count UTF-16 code units.
struct NSRange {
    size_t location = NSNotFound;
    size_t length = 0;

    bool found() const { return location != static_cast<size_t>(NSNotFound); }
    // One past the last position (location + length).
    size_t end() const { return location + length; }
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline NSRange NSMakeRange(size_t location, size_t length) {
    return NSRange{location, length};
}
