#pragma once
// The numeric rules of texts, as the system's stored and received texts are read.

#include <cstdint>
#include <string_view>

// Skips leading blanks (spaces, tabs, newlines), takes an optional sign and the digits
// up to the first non-digit; 0 when there are none; saturates at the int32 limits.
int32_t textIntValue(std::string_view s);
// The same rule, saturating at the int64 limits.
int64_t textLongLongValue(std::string_view s);
// Leading blanks, then the longest prefix of the form [sign] digits [. digits]
// [e|E [sign] digits]; 0 when there is none. Hex, "inf" and "nan" are not numbers.
double textDoubleValue(std::string_view s);
// textDoubleValue rounded to a 32-bit float.
float textFloatValue(std::string_view s);
// After leading blanks, an optional sign and leading zeros: YES when the next character
// is Y, y, T, t or a digit 1-9.
bool textBoolValue(std::string_view s);
