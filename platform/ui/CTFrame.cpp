/*
 * Holds the laid-out lines of a frame together with their origins, which are relative to the frame
 * path's bounding box. draw paints each line's glyph runs at box origin plus line origin, in the
 * context's current fill colour.
 */
#include "CTFrame.h"

#include <algorithm>

#include "TextEngine.h"

CTFrame::CTFrame(CGPath path, NSRange stringRange, NSRange visibleRange,
                 std::vector<CTLineRef> lines, std::vector<CGPoint> origins)
    : m_path(std::move(path)),
      m_stringRange(stringRange),
      m_visibleRange(visibleRange),
      m_lines(std::move(lines)),
      m_origins(std::move(origins)) {}

std::vector<CGPoint> CTFrame::lineOrigins(NSRange range) const {
    // A location past the end gives an empty list, and length 0 means up to the end: with 5
    // origins, the range {3, 0} returns the last 2.
    const size_t from = std::min(range.location, m_origins.size());
    const size_t to =
        range.length == 0 ? m_origins.size() : std::min(m_origins.size(), from + range.length);
    return {m_origins.begin() + static_cast<std::ptrdiff_t>(from),
            m_origins.begin() + static_cast<std::ptrdiff_t>(to)};
}

void CTFrame::draw(CGContext& context) const {
    // With an empty path the origins are used exactly as stored.
    const CGRect box = m_path.isEmpty() ? CGRectZero : m_path.boundingBox();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const CGPoint origin{box.origin.x + m_origins[i].x, box.origin.y + m_origins[i].y};
        for (const auto& run : m_lines[i]->glyphRuns())
            textengine::drawRun(context, *run, 0, run->glyphCount(), origin, true,
                                context.fillColor());
    }
}
