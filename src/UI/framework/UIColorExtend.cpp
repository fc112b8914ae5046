/*
 * Builds UIColor objects from 0-255 components, packed 0xRRGGBB numbers and strings, and derives
 * brighter and lighter variants from an existing colour. String parsing goes through two local
 * readers, leadingHex for hex fields and leadingFloat for comma-separated decimals. Both stop at
 * the first character they cannot use instead of failing, so malformed text degrades to defaults.
 */
#include "UIColorExtend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The leading hexadecimal digits of the part as a number, or the default when it starts
// with none.
uint32_t leadingHex(std::string_view part, uint32_t fallback) {
    // Example: "3498zz" keeps "3498" and gives 0x3498, while "zz" gives the fallback.
    size_t n = 0;
    while (n < part.size() && isHexDigit(part[n])) ++n;
    if (n == 0) return fallback;
    return static_cast<uint32_t>(std::strtoul(std::string(part.substr(0, n)).c_str(), nullptr, 16));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of a part (blanks skipped), 0 when it starts with none. Only
// plain decimals count: hexadecimal, "inf" or "nan" read as no number.
CGFloat leadingFloat(const std::string& part) {
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t' || part[i] == '\n')) ++i;
    const size_t start = i;
    if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
    size_t digits = 0;
    while (i < part.size() && isDigit(part[i])) ++i, ++digits;
    if (i < part.size() && part[i] == '.') {
        ++i;
        while (i < part.size() && isDigit(part[i])) ++i, ++digits;
    }
    // A sign or point with no digit, such as "-." or "+", reads 0 before strtod is reached.
    if (digits == 0) return 0;
    // The exponent counts only when a digit follows it, so "2e" reads 2 and "2e3" reads 2000.
    if (i < part.size() && (part[i] == 'e' || part[i] == 'E')) {
        size_t j = i + 1;
        if (j < part.size() && (part[j] == '+' || part[j] == '-')) ++j;
        if (j < part.size() && isDigit(part[j])) {
            while (j < part.size() && isDigit(part[j])) ++j;
            i = j;
        }
    }
    const double value = std::strtod(part.substr(start, i - start).c_str(), nullptr);
    // An overflow such as "1e999" makes strtod return infinity, which is replaced by 0.
    return std::isfinite(value) ? value : 0;
}

}  // namespace

std::shared_ptr<UIColor> UIColorExtend::colorWithR(CGFloat red, CGFloat green, CGFloat blue,
                                                   CGFloat alpha) {
    // Example: (52, 152, 219, 1) becomes red 0.204, green 0.596 and blue 0.859.
    return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha);
}

std::shared_ptr<UIColor> UIColorExtend::colorWithHex(uint32_t hex) {
    return colorWithHex(hex, 1.0);
}

std::shared_ptr<UIColor> UIColorExtend::colorWithHex(uint32_t hex, CGFloat alpha) {
    // Each byte is shifted down, masked with 0xFF and divided by 255: 0xFF8000 gives red 1, green
    // 128/255 ≈ 0.502 and blue 0.
    return UIColor::colorWithRed(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0,
                                 (hex & 0xFF) / 255.0, alpha);
}

std::shared_ptr<UIColor> UIColorExtend::colorWithHexString(std::string_view text) {
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    // The length is checked after the prefix is dropped, so "0x" followed by six or eight
    // characters is accepted.
    if (text.size() != 6 && text.size() != 8) return nullptr;
    const uint32_t colour = leadingHex(text.substr(0, 6), 0);
    // Example: "FF000080" gives colour 0xFF0000 and alpha 0x80 = 128, which becomes 128/255 ≈
    // 0.502.
    const uint32_t alpha = text.size() == 8 ? leadingHex(text.substr(6), 255) : 255;
    return colorWithHex(colour, alpha / 255.0);
}

std::shared_ptr<UIColor> UIColorExtend::colorWithRGBString(std::string_view text) {
    return colorWithRGBAString(std::string(text) + ",1");
}

std::shared_ptr<UIColor> UIColorExtend::colorWithRGBAString(std::string_view text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Every comma starts a new part, so "10,,30" has an empty middle part (read as 0) and an
        // empty text yields one empty part.
        parts.emplace_back(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    auto part = [&](size_t i, CGFloat missing) {
        return i < parts.size() ? leadingFloat(parts[i]) : missing;
    };
    // Only the colour parts are divided by 255, not alpha. The ",1" that colorWithRGBString adds
    // lands in the fourth place only when three parts were given: "10,20" becomes 10,20,1, with
    // blue 1.
    return colorWithR(part(0, 0), part(1, 0), part(2, 0), part(3, 1));
}

std::shared_ptr<UIColor> UIColorExtend::flatBlueColor() {
    return colorWithHex(0x3498DB);
}
std::shared_ptr<UIColor> UIColorExtend::flatLightBlueColor() {
    return colorWithHex(0xC6E2FF);
}
std::shared_ptr<UIColor> UIColorExtend::flatDarkBlueColor() {
    return colorWithHex(0x2980B9);
}

std::shared_ptr<UIColor> UIColorExtend::brighterColorWithColor(const UIColor& color) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    color.getRed(&r, &g, &b, &a);
    // Example: (0.4, 0.2, 0) has m 0.4 and d 0.6*0.5/0.4 = 0.75, giving (0.7, 0.35, 0).
    const double m = std::max({r, g, b});
    if (m <= 0) return UIColor::colorWithRed(0.5, 0.5, 0.5, a);
    const double d = (1.0 - m) * 0.5 / m;
    return UIColor::colorWithRed(r + r * d, g + g * d, b + b * d, a);
}

std::shared_ptr<UIColor> UIColorExtend::lighterColorWithColor(const UIColor& color) {
    CGFloat r = 0, g = 0, b = 0, a = 0;
    color.getRed(&r, &g, &b, &a);
    // Example: 0.2 becomes 0.2 + 0.8*0.85 = 0.88.
    auto lift = [](CGFloat c) { return c + (1.0 - c) * 0.85; };
    return UIColor::colorWithRed(lift(r), lift(g), lift(b), a);
}
