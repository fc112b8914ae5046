#pragma once
// Fonts of the screens. Every font of the system is the system font, regular or bold,
// at a point size: DejaVu Sans for Latin text with WenQuanYi Micro Hei for Chinese, named
// explicitly so that text measures the same on every machine.
//
// One point is one unit of the screen (text is laid out at 72 dpi), so a 14-point font
// has an em of 14 units.

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class UIFont : public Object {
    struct PassKey {};

public:
    // The families of the system font, in the order text looks for a glyph.
    static constexpr const char* kSystemFamilies = "DejaVu Sans,WenQuanYi Micro Hei";
    // The size used where a point size is not a positive finite number.
    static constexpr CGFloat kDefaultPointSize = 17;
    // Larger sizes are reduced to this one.
    static constexpr CGFloat kMaxPointSize = 10000;

    static std::shared_ptr<UIFont> systemFontOfSize(CGFloat pointSize);
    static std::shared_ptr<UIFont> boldSystemFontOfSize(CGFloat pointSize);

    UIFont(PassKey, CGFloat pointSize, bool bold);

    CGFloat pointSize() const { return m_pointSize; }
    bool isBold() const { return m_bold; }
    // The families, as text layout is given them.
    std::string familyName() const { return kSystemFamilies; }
    // Distance from the baseline to the top of the tallest glyphs (positive).
    CGFloat ascender() const { return m_ascender; }
    // Distance from the baseline to the bottom of the lowest glyphs (negative).
    CGFloat descender() const { return m_descender; }
    // Height of one line of text: ascender − descender. Every line laid out in this font
    // has this height, whatever script it holds.
    CGFloat lineHeight() const { return m_ascender - m_descender; }

    std::string className() const override { return "UIFont"; }
    // Fonts of the same weight and size are equal.
    bool isEqual(const Object& other) const override;
    std::string description() const override;

private:
    CGFloat m_pointSize;
    bool m_bold;
    CGFloat m_ascender = 0;
    CGFloat m_descender = 0;
};
