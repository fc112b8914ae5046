/*
 * Builds and queries single laid-out lines made of glyph runs, whose glyphs carry x positions
 * relative to the line origin. Metrics are summed or maximised over the runs, and hit testing
 * walks glyphs in run order. Truncation flattens all glyphs into one list, picks a head and/or
 * tail that fit, rebuilds runs from them with slice and shifted, and places the token's runs in
 * the gap. Lines are not changed after construction: each operation returns values or a new line.
 */
#include "CTLine.h"

#include <algorithm>
#include <cmath>

#include "TextEngine.h"

// Lays out every prepared character into one line, whatever its length.
std::shared_ptr<CTLine> CTLine::createWithAttributedString(const NSAttributedString& text) {
    auto prepared = textengine::prepare(text);
    return textengine::makeLine(*prepared, 0, prepared->chars.size());
}

CTLine::CTLine(std::vector<CTRunRef> runs, NSRange stringRange)
    : m_runs(std::move(runs)), m_stringRange(stringRange) {}

size_t CTLine::glyphCount() const {
    size_t count = 0;
    for (const auto& run : m_runs) count += run->glyphCount();
    return count;
}

// The width is the sum of the runs' widths. Ascent, descent and leading are the largest of any
// run, and all are 0 for a line with no runs.
double CTLine::typographicBounds(CGFloat* ascent, CGFloat* descent, CGFloat* leading) const {
    CGFloat maxAscent = 0, maxDescent = 0, maxLeading = 0;
    double width = 0;
    for (const auto& run : m_runs) {
        CGFloat a, d, l;
        width += run->typographicBounds({0, 0}, &a, &d, &l);
        maxAscent = std::max(maxAscent, a);
        maxDescent = std::max(maxDescent, d);
        maxLeading = std::max(maxLeading, l);
    }
    if (ascent) *ascent = maxAscent;
    if (descent) *descent = maxDescent;
    if (leading) *leading = maxLeading;
    return width;
}

double CTLine::trailingWhitespaceWidth() const {
    // Glyphs from the end whose characters are white space or line breaks.
    double width = 0;
    // Walks glyphs backward across runs, summing advances until the first glyph whose text is not
    // blank; a line of only blanks returns its full width.
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
        const auto& glyphs = (*run)->glyphs();
        for (auto glyph = glyphs.rbegin(); glyph != glyphs.rend(); ++glyph) {
            const std::string_view text =
                std::string_view((*run)->text())
                    .substr(glyph->byteStart, glyph->byteEnd - glyph->byteStart);
            // Empty text counts as blank: a run's text leaves line breaks out, so their glyphs
            // span no bytes.
            const bool blank =
                text.empty() || text == " " || text == "\t" || text == "\u3000" || text == "\u00a0";
            if (!blank) return width;
            width += glyph->advance;
        }
    }
    return width;
}

namespace {

// One glyph of a line in flat order: its run index, its index within that run, and its x and
// advance.
struct GlyphRef {
    size_t run;
    size_t glyph;
    CGFloat x;
    CGFloat advance;
};

std::vector<GlyphRef> allGlyphs(const std::vector<CTRunRef>& runs) {
    std::vector<GlyphRef> out;
    for (size_t r = 0; r < runs.size(); ++r)
        for (size_t g = 0; g < runs[r]->glyphCount(); ++g)
            out.push_back({r, g, runs[r]->glyphs()[g].x, runs[r]->glyphs()[g].advance});
    return out;
}

// The runs' glyphs [from, to) (indexes into allGlyphs), shifted by dx.
void appendGlyphs(const std::vector<CTRunRef>& runs, const std::vector<GlyphRef>& glyphs,
                  size_t from, size_t to, CGFloat dx, std::vector<CTRunRef>& out) {
    // Groups consecutive glyphs of the same run into one slice, so a span crossing run boundaries
    // becomes one new run per original run, each shifted by dx.
    size_t i = from;
    while (i < to) {
        const size_t run = glyphs[i].run;
        size_t j = i;
        while (j < to && glyphs[j].run == run) ++j;
        out.push_back(runs[run]->slice(glyphs[i].glyph, glyphs[j - 1].glyph + 1)->shifted(dx));
        i = j;
    }
}

}  // namespace

std::shared_ptr<const CTLine> CTLine::createTruncatedLine(double width, CTLineTruncationType type,
                                                          const CTLine* token) const {
    // A NaN width yields no line.
    if (std::isnan(width)) return nullptr;
    const double lineWidth = this->width();
    // A line that fits, within a small tolerance for rounding, comes back as a copy.
    if (lineWidth <= width + 1e-9) return std::make_shared<CTLine>(*this);
    const double tokenWidth = token ? token->width() : 0;
    // Null when the token alone is wider than the width, or when the width is zero or negative.
    if (tokenWidth > width || width <= 0) return nullptr;
    const double available = width - tokenWidth;
    const std::vector<GlyphRef> glyphs = allGlyphs(m_runs);
    // Budgets are measured from the first glyph's x, so a line that does not start at 0 truncates
    // the same way.
    const CGFloat origin = glyphs.empty() ? 0 : glyphs.front().x;
    std::vector<CTRunRef> runs;

    // Glyphs kept from the start (head), whose right edge fits within a budget.
    auto headCount = [&](double budget) {
        size_t n = 0;
        while (n < glyphs.size() && glyphs[n].x + glyphs[n].advance - origin <= budget + 1e-9) ++n;
        return n;
    };
    // Glyphs kept at the end (tail), whose width fits within a budget.
    auto tailStart = [&](double budget) {
        size_t n = glyphs.size();
        double used = 0;
        while (n > 0 && used + glyphs[n - 1].advance <= budget + 1e-9) used += glyphs[--n].advance;
        return n;
    };
    auto appendToken = [&](CGFloat at) {
        if (!token) return;
        const auto& tokenRuns = token->glyphRuns();
        // The token's runs are shifted so that its first run starts at the given x.
        const CGFloat tokenOrigin = tokenRuns.empty() ? 0 : tokenRuns.front()->x();
        for (const auto& run : tokenRuns) runs.push_back(run->shifted(at - tokenOrigin));
    };

    switch (type) {
        case CTLineTruncationType::End: {
            const size_t keep = headCount(available);
            appendGlyphs(m_runs, glyphs, 0, keep, 0, runs);
            // The token goes right after the last kept glyph, or at the line's start when none
            // fit. Example: width 100, token 20 and glyphs of advance 10 from x 0 keep 8 glyphs
            // and put the token at x 80.
            appendToken(keep > 0 ? glyphs[keep - 1].x + glyphs[keep - 1].advance : origin);
            break;
        }
        case CTLineTruncationType::Start: {
            const size_t start = tailStart(available);
            // The token takes the start, and the kept tail is shifted to begin right after it.
            appendToken(origin);
            if (start < glyphs.size())
                appendGlyphs(m_runs, glyphs, start, glyphs.size(),
                             origin + static_cast<CGFloat>(tokenWidth) - glyphs[start].x, runs);
            break;
        }
        case CTLineTruncationType::Middle: {
            // The head gets half the space and the tail whatever the head left over. Example:
            // available 50 and glyphs 12 wide keep 2 in the head (24), leaving a tail budget of
            // 26, which keeps 2 more.
            const size_t keep = headCount(available / 2);
            const CGFloat headWidth =
                keep > 0 ? glyphs[keep - 1].x + glyphs[keep - 1].advance - origin : 0;
            size_t start = tailStart(available - headWidth);
            // Keeps the tail from overlapping the head when the two budgets together cover every
            // glyph.
            start = std::max(start, keep);
            appendGlyphs(m_runs, glyphs, 0, keep, 0, runs);
            appendToken(origin + headWidth);
            if (start < glyphs.size())
                appendGlyphs(
                    m_runs, glyphs, start, glyphs.size(),
                    origin + headWidth + static_cast<CGFloat>(tokenWidth) - glyphs[start].x, runs);
            break;
        }
    }
    // The truncated line keeps the original's string range.
    return std::make_shared<CTLine>(std::move(runs), m_stringRange);
}

CGFloat CTLine::offsetForStringIndex(size_t index, CGFloat* secondaryOffset) const {
    // Returns the x of the first glyph whose string index reaches index. If none does, it returns
    // the last glyph's right edge, or 0 for a line with no glyphs; the secondary offset always
    // equals the primary.
    CGFloat end = 0;
    for (const auto& run : m_runs)
        for (const auto& glyph : run->glyphs()) {
            if (glyph.stringIndex >= index) {
                if (secondaryOffset) *secondaryOffset = glyph.x;
                return glyph.x;
            }
            end = glyph.x + glyph.advance;
        }
    if (secondaryOffset) *secondaryOffset = end;
    return end;
}

size_t CTLine::stringIndexForPosition(CGPoint position) const {
    // A position left of a glyph's middle maps to that glyph's index; past every glyph's middle,
    // it maps to the end of the line's range.
    for (const auto& run : m_runs)
        for (const auto& glyph : run->glyphs())
            if (position.x < glyph.x + glyph.advance / 2) return glyph.stringIndex;
    return m_stringRange.end();
}

double CTLine::penOffsetForFlush(CGFloat flushFactor, double flushWidth) const {
    // Example: width 80 with 10 of trailing white space, flush width 100 and factor 0.5 give 15. A
    // negative result, from a line wider than the flush width, becomes 0.
    const double used = width() - trailingWhitespaceWidth();
    // A NaN factor acts as left alignment.
    const double factor = std::isnan(flushFactor) ? 0 : std::clamp<double>(flushFactor, 0, 1);
    return std::max(0.0, (flushWidth - used) * factor);
}

void CTLine::draw(CGContext& context) const {
    // Every run starts from the same text position, since glyph x values are already relative to
    // the line origin.
    for (const auto& run : m_runs)
        textengine::drawRun(context, *run, 0, run->glyphCount(), context.getTextPosition(), true,
                            context.fillColor());
}
