#pragma once
// A glyph run of a laid-out line: the longest stretch of the line whose characters have
// equal attributes, with its metrics. Runs are made by the text engine (CTLine,
// CTFramesetter) and are read-only.
//
// One glyph stands for each character (a character outside the BMP counts once and
// spans two UTF-16 units of the string range).

#include <memory>
#include <string>
#include <vector>

#include "CGContext.h"
#include "Geometry.h"
#include "NSRange.h"
#include "UIFont.h"
#include "Value.h"

class CTRun {
public:
    struct Glyph {
        // UTF-16 index in the laid-out string.
        size_t stringIndex;
        // Pen x of the glyph, relative to its line's origin.
        CGFloat x;
        // Advance of the glyph.
        CGFloat advance;
        // Byte range of the character in text().
        size_t byteStart;
        size_t byteEnd;
    };

    CTRun(Dictionary attributes, NSRange stringRange, std::string text, std::vector<Glyph> glyphs,
          std::shared_ptr<UIFont> font);

    const Dictionary& attributes() const { return m_attributes; }
    // The run's characters in the laid-out string (UTF-16 positions).
    NSRange stringRange() const { return m_stringRange; }
    size_t glyphCount() const { return m_glyphs.size(); }
    const std::vector<Glyph>& glyphs() const { return m_glyphs; }
    // Glyph positions relative to the line origin (y is 0) for the glyphs of the range
    // (of glyph indexes; length 0 means to the end).
    std::vector<CGPoint> positions(NSRange range = {0, 0}) const;
    // x of the first glyph relative to the line origin (the run's offset in its line).
    CGFloat x() const { return m_x; }

    // Typographic width of the glyphs of the range (length 0: to the end) and the run's
    // ascent (above the baseline), descent (below, positive) and leading; any pointer may
    // be null.
    double typographicBounds(NSRange range, CGFloat* ascent, CGFloat* descent,
                             CGFloat* leading) const;
    double width() const { return typographicBounds({0, 0}, nullptr, nullptr, nullptr); }

    // The run's font (from its attributes, or the engine's default font).
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    // The characters drawn (line breaks left out), UTF-8.
    const std::string& text() const { return m_text; }

    // Draws the glyphs of the range (length 0: all) with the context's text position as the
    // line origin, in a y-up frame: glyphs stand upright when the context is flipped, as
    // the engine expects. The colour is the run's foreground colour attribute, else the
    // context's fill colour; an underline attribute draws a line under the glyphs.
    void draw(CGContext& context, NSRange range = {0, 0}) const;

    // Copies of the run shifted along the line, or restricted to glyphs [from, to).
    std::shared_ptr<CTRun> shifted(CGFloat dx) const;
    std::shared_ptr<CTRun> slice(size_t fromGlyph, size_t toGlyph) const;

private:
    Dictionary m_attributes;
    NSRange m_stringRange;
    std::string m_text;
    std::vector<Glyph> m_glyphs;
    std::shared_ptr<UIFont> m_font;
    CGFloat m_x = 0;
};

using CTRunRef = std::shared_ptr<const CTRun>;
