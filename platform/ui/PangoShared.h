#pragma once
// Internal to platform/ui: the pango context of the process and the one lock under which
// all text measurement and text drawing use pango (pango objects may not be shared
// between threads, and glib recycles memory between threads through caches of its own).

#include <pango/pangocairo.h>

#include <mutex>
#include <string>
#include <string_view>

#include "Geometry.h"
#include "UIFont.h"

namespace pangoshared {

// The lock every use of pango holds.
std::mutex& mutex();
// The shared layout context: 72 dpi (one point is one unit), no hinting, unrounded glyph
// positions, a fixed language. Use it with the lock held.
PangoContext* context();

// A font description of the system families at a font's size and weight.
class FontDescription {
public:
    explicit FontDescription(const UIFont& font)
        : FontDescription(font.pointSize(), font.isBold(), UIFont::kSystemFamilies) {}
    FontDescription(CGFloat pointSize, bool bold, const char* families);
    ~FontDescription() { pango_font_description_free(m_description); }
    FontDescription(const FontDescription&) = delete;
    FontDescription& operator=(const FontDescription&) = delete;
    PangoFontDescription* get() const { return m_description; }

private:
    PangoFontDescription* m_description;
};

// Valid UTF-8 for pango: invalid sequences and NUL bytes become U+FFFD.
std::string validText(std::string_view text);

inline CGFloat points(int pangoUnits) {
    return static_cast<CGFloat>(pangoUnits) / PANGO_SCALE;
}

}  // namespace pangoshared
