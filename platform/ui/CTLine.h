#pragma once
// A laid-out line of text: its glyph runs in order and its metrics. Made from an
// attributed string (one line, whatever its length) or by a frame.
//
// Metrics come from the fonts of the runs: ascent and descent are the largest among the
// runs, leading is 0 (the system fonts have none). A run without a font attribute uses
// the system font of 12 points.

#include <memory>
#include <vector>

#include "CGContext.h"
#include "CTRun.h"
#include "Geometry.h"
#include "NSAttributedString.h"
#include "NSRange.h"

enum class CTLineTruncationType { Start = 0, End = 1, Middle = 2 };

class CTLine {
public:
    // The whole string on one line (line breaks are not honoured; they take no room).
    static std::shared_ptr<CTLine> createWithAttributedString(const NSAttributedString& text);

    CTLine(std::vector<CTRunRef> runs, NSRange stringRange);

    const std::vector<CTRunRef>& glyphRuns() const { return m_runs; }
    NSRange stringRange() const { return m_stringRange; }
    size_t glyphCount() const;

    // The width and, through the pointers (any may be null), the ascent, descent and
    // leading of the line.
    double typographicBounds(CGFloat* ascent, CGFloat* descent, CGFloat* leading) const;
    double width() const { return typographicBounds(nullptr, nullptr, nullptr); }
    // Width of the white space at the line's end (included in the width).
    double trailingWhitespaceWidth() const;

    // The line cut to fit the width, the token (for example "……" in the line's
    // attributes) standing for what was cut at its end, start or middle; a null token cuts
    // without one. A line that fits comes back as a copy of itself. Null when the width
    // cannot hold even the token.
    std::shared_ptr<const CTLine> createTruncatedLine(double width, CTLineTruncationType type,
                                                      const CTLine* token) const;

    // The x of the caret before the character at a UTF-16 index (the line's end for an
    // index past it), relative to the line origin.
    CGFloat offsetForStringIndex(size_t index, CGFloat* secondaryOffset = nullptr) const;
    // The UTF-16 index of the character boundary nearest to x (relative to the line
    // origin).
    size_t stringIndexForPosition(CGPoint position) const;
    // The offset of the line origin that aligns the line within a width: 0 left, 0.5
    // centred, 1 right (trailing white space is not counted).
    double penOffsetForFlush(CGFloat flushFactor, double flushWidth) const;

    // Draws every run with the context's text position as the line origin (y-up frame).
    void draw(CGContext& context) const;

private:
    std::vector<CTRunRef> m_runs;
    NSRange m_stringRange;
};

using CTLineRef = std::shared_ptr<const CTLine>;
