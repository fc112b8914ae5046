#pragma once
// How a chart label looks: its font, text colour and alignment. Every tick label and value
// label of the charts is made here.

#include <cstdint>
#include <memory>
#include <string>

#include "Geometry.h"
#include "UIColor.h"
#include "UIFont.h"
#include "Value.h"

class UILabel;

class CFontSet : public Object {
public:
    // The 12-point system font, black, centred.
    CFontSet();
    std::string className() const override { return "CFontSet"; }

    const std::shared_ptr<UIFont>& m_font() const { return _font; }
    void setM_font(std::shared_ptr<UIFont> font) { _font = std::move(font); }
    const std::shared_ptr<UIColor>& m_color() const { return _color; }
    void setM_color(std::shared_ptr<UIColor> color) { _color = std::move(color); }
    // A text alignment code: 0 left, 1 centred, 2 right, 3 justified, 4 natural.
    int32_t m_align() const { return _align; }
    void setM_align(int32_t align) { _align = align; }

    // A new label of the frame showing the text in this font, colour and alignment on a
    // clear background. An alignment code outside 0…4 aligns left.
    std::shared_ptr<UILabel> CreateLabel(CGRect frame, const std::string& text) const;

private:
    std::shared_ptr<UIFont> _font;
    std::shared_ptr<UIColor> _color;
    int32_t _align = 1;
};
