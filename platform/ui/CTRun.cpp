/*
 * Implements a glyph run's measurement, drawing and copying. Glyph ranges given as NSRange pass
 * through glyphSpan, and shifted and slice return new runs, so truncation can rebuild lines
 * without changing the original runs.
 */
#include "CTRun.h"

#include <algorithm>

#include "TextEngine.h"

// A missing font falls back to textengine::fontOf with no attributes. m_x is declared after
// m_glyphs, so it is initialised from the moved-in glyphs.
CTRun::CTRun(Dictionary attributes, NSRange stringRange, std::string text,
             std::vector<Glyph> glyphs, std::shared_ptr<UIFont> font)
    : m_attributes(std::move(attributes)),
      m_stringRange(stringRange),
      m_text(std::move(text)),
      m_glyphs(std::move(glyphs)),
      m_font(font ? std::move(font) : textengine::fontOf({})),
      m_x(m_glyphs.empty() ? 0 : m_glyphs.front().x) {}

namespace {

// Glyph indexes [from, to) of a range of glyph indexes (length 0: to the end).
std::pair<size_t, size_t> glyphSpan(NSRange range, size_t count) {
    // Clamps the range to the glyph count, with length 0 meaning to the end. Example: {3, 10} over
    // 5 glyphs gives [3, 5).
    const size_t from = std::min(range.location, count);
    const size_t to = range.length == 0 ? count : std::min(count, from + range.length);
    return {from, to};
}

}  // namespace

std::vector<CGPoint> CTRun::positions(NSRange range) const {
    const auto [from, to] = glyphSpan(range, m_glyphs.size());
    std::vector<CGPoint> out;
    for (size_t i = from; i < to; ++i) out.push_back({m_glyphs[i].x, 0});
    return out;
}

double CTRun::typographicBounds(NSRange range, CGFloat* ascent, CGFloat* descent,
                                CGFloat* leading) const {
    // Ascent and descent come from the font whatever the range; the descender is negated so the
    // descent is positive.
    if (ascent) *ascent = m_font->ascender();
    if (descent) *descent = -m_font->descender();
    if (leading) *leading = 0;
    const auto [from, to] = glyphSpan(range, m_glyphs.size());
    double width = 0;
    for (size_t i = from; i < to; ++i) width += m_glyphs[i].advance;
    return width;
}

void CTRun::draw(CGContext& context, NSRange range) const {
    const auto [from, to] = glyphSpan(range, m_glyphs.size());
    textengine::drawRun(context, *this, from, to, context.getTextPosition(), true,
                        context.fillColor());
}

// Copies the run and moves every glyph and the run's x by dx.
std::shared_ptr<CTRun> CTRun::shifted(CGFloat dx) const {
    auto copy = std::make_shared<CTRun>(*this);
    for (auto& glyph : copy->m_glyphs) glyph.x += dx;
    copy->m_x += dx;
    return copy;
}

std::shared_ptr<CTRun> CTRun::slice(size_t fromGlyph, size_t toGlyph) const {
    // Out-of-range bounds are clamped, and a from past to gives an empty run at the original
    // range's start.
    toGlyph = std::min(toGlyph, m_glyphs.size());
    fromGlyph = std::min(fromGlyph, toGlyph);
    std::vector<Glyph> glyphs(m_glyphs.begin() + static_cast<std::ptrdiff_t>(fromGlyph),
                              m_glyphs.begin() + static_cast<std::ptrdiff_t>(toGlyph));
    std::string text;
    NSRange range{m_stringRange.location, 0};
    if (!glyphs.empty()) {
        // The copied text is cut to the kept glyphs' bytes, and their byte offsets are rebased to
        // 0.
        const size_t byteStart = glyphs.front().byteStart, byteEnd = glyphs.back().byteEnd;
        text = m_text.substr(byteStart, byteEnd - byteStart);
        for (auto& glyph : glyphs) {
            glyph.byteStart -= byteStart;
            glyph.byteEnd -= byteStart;
        }
        // The range ends at the next glyph's string index, or at the run's end for the last glyph,
        // so a final character spanning two UTF-16 units keeps both.
        const size_t last =
            toGlyph < m_glyphs.size() ? m_glyphs[toGlyph].stringIndex : m_stringRange.end();
        range = {glyphs.front().stringIndex, last - glyphs.front().stringIndex};
    }
    return std::make_shared<CTRun>(m_attributes, range, std::move(text), std::move(glyphs), m_font);
}
