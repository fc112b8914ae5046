/*
 * Reads numbers from the start of a text by the header's rules, scanning by hand and stopping at
 * the first character that does not fit. Integers saturate instead of wrapping. Doubles take a
 * hand-found prefix through from_chars, with strtod for out-of-range values. Bools look only at
 * the first significant character.
 */
#include "NumberText.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

size_t skipBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return i;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <typename T>
T saturatingParse(std::string_view s) {
    size_t i = skipBlanks(s);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Accumulate as a negative number so that the minimum is representable.
    T value = 0;
    const T min = std::numeric_limits<T>::min();
    bool overflow = false;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const T digit = static_cast<T>(s[i] - '0');
        if (overflow) continue;
        // Division truncates toward zero, so this bound is the smallest value that can take one
        // more digit. For int32, value -214748364 with digit 8 has bound -214748364 and becomes
        // exactly the minimum; with digit 9 the bound is -214748363 and overflow is flagged.
        if (value < (min + digit) / 10) {
            overflow = true;
            continue;
        }
        value = static_cast<T>(value * 10 - digit);
    }
    if (overflow) return negative ? min : std::numeric_limits<T>::max();
    if (negative) return value;
    // "2147483648" accumulates to the minimum, whose negation does not fit, so a positive text of
    // that size gives the maximum.
    return value == min ? std::numeric_limits<T>::max() : static_cast<T>(-value);
}

}  // namespace

int32_t textIntValue(std::string_view s) { return saturatingParse<int32_t>(s); }

int64_t textLongLongValue(std::string_view s) { return saturatingParse<int64_t>(s); }

double textDoubleValue(std::string_view s) {
    size_t start = skipBlanks(s);
    size_t i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return 0;
    // An exponent counts only with digits after it, so "1e+" reads as 1 and stops before the e.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && isDigit(s[j])) {
            while (j < s.size() && isDigit(s[j])) ++j;
            i = j;
        }
    }
    std::string text(s.substr(start, i - start));
    // std::from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    double value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Overflow and underflow: strtod gives the saturated value (HUGE_VAL or 0).
    if (ec == std::errc::result_out_of_range) return std::strtod(text.c_str(), nullptr);
    (void)ptr;
    return value;
}

float textFloatValue(std::string_view s) { return static_cast<float>(textDoubleValue(s)); }

// Traces: "  -007" skips blanks, the sign and the zeros, reaches '7' and is YES; "000" runs out
// and is NO; "0x1" stops at 'x' and is NO.
bool textBoolValue(std::string_view s) {
    size_t i = skipBlanks(s);
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}
