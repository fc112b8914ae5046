#pragma once
// Colour helpers every screen uses: colours from 0-255 components, from 0xRRGGBB numbers
// and from texts, the flat blues of the system's look, and brighter and lighter variants.
// Each returns a new colour; texts of any form give a colour or none, never a failure.

#include <cstdint>
#include <memory>
#include <string_view>

#include "UIColor.h"

class UIColorExtend {
public:
    // Red, green and blue on 0-255 (divided by 255), alpha as given; nothing is clamped.
    static std::shared_ptr<UIColor> colorWithR(CGFloat red, CGFloat green, CGFloat blue,
                                               CGFloat alpha);
    // The opaque colour of the number's low 24 bits 0xRRGGBB (bits 24-31 are ignored).
    static std::shared_ptr<UIColor> colorWithHex(uint32_t hex);
    static std::shared_ptr<UIColor> colorWithHex(uint32_t hex, CGFloat alpha);
    // "RRGGBB" or "RRGGBBAA", optionally after "0x" (lower-case x). Each part is read as far
    // as it has hexadecimal digits; a part that starts with none keeps its default (colour
    // 0, alpha 255). None for any other length, so "#3498DB" gives none.
    static std::shared_ptr<UIColor> colorWithHexString(std::string_view text);
    // "r,g,b": colorWithRGBAString of the text followed by ",1".
    static std::shared_ptr<UIColor> colorWithRGBString(std::string_view text);
    // "r,g,b,a" with r, g, b on 0-255 and a on 0-1 (leading blanks skipped, a part that does
    // not start with a number reads 0, parts after the fourth ignored). A missing colour
    // part counts 0 and a missing alpha 1.
    static std::shared_ptr<UIColor> colorWithRGBAString(std::string_view text);

    static std::shared_ptr<UIColor> flatBlueColor();       // 0x3498DB
    static std::shared_ptr<UIColor> flatLightBlueColor();  // 0xC6E2FF
    static std::shared_ptr<UIColor> flatDarkBlueColor();   // 0x2980B9

    // The brightest of red, green and blue moves half-way to 1 and the others keep their
    // proportion to it; alpha kept. Black (no brightest part to scale) gives mid grey.
    static std::shared_ptr<UIColor> brighterColorWithColor(const UIColor& color);
    // Each of red, green and blue moves 85% of the way to 1; alpha kept.
    static std::shared_ptr<UIColor> lighterColorWithColor(const UIColor& color);
};
