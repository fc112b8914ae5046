#pragma once
// Measurement of text laid out in a font: on one line, or wrapped within a size.
//
// Text is laid out with pango at 72 dpi (one point is one unit), with hinting off and
// unrounded glyph positions, so sizes do not depend on the screen or the machine. Every
// line is as tall as its font's line height. Sizes are exact (fractional); callers that
// size views round them up. Any thread may measure; measurements take turns on one
// layout context.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Geometry.h"
#include "UIFont.h"

// The platform's line-break modes, by their system codes. Measuring treats the clipping
// and truncating modes as WordWrap (they differ only in how the last line is drawn).
enum class LineBreakMode {
    // Lines break between words; a word longer than a line breaks between characters.
    // Chinese text breaks between any two characters.
    WordWrap = 0,
    // Lines break between any two characters.
    CharacterWrap = 1,
    // Word-wrapped; the last line that fits is cut at the edge.
    Clip = 2,
    // Word-wrapped; the last line that fits shows "…" in place of the text it cannot
    // show: at its start, end or middle.
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};

// A bound at or beyond this extent (or not a number) does not limit the layout.
inline constexpr CGFloat kTextUnboundedExtent = 2000000;

// Size of the text on one line. Line breaks in the text do not start new lines (they
// are measured as a glyph of their own).
// Empty text measures as a zero size; invalid UTF-8 is measured with replacement
// characters.
CGSize measureTextLine(std::string_view text, const UIFont& font);

// Size of the text broken into lines at the width of the bounds (and at its own line
// breaks); only the lines that fit whole within the height count, but the first line
// always does. The width is that of the widest line counted.
CGSize measureText(std::string_view text, const UIFont& font, CGSize bounds,
                   LineBreakMode mode = LineBreakMode::WordWrap);

// A piece of text in one font, for text whose font changes along it.
struct TextRun {
    std::string text;
    std::shared_ptr<UIFont> font;  // Empty: the system font of kDefaultPointSize.
};

// Size of runs laid out one after another, on one line (singleLine) or wrapped as
// measureText does; each line as tall as the tallest font on it.
CGSize measureTextRuns(const std::vector<TextRun>& runs, CGSize bounds, LineBreakMode mode,
                       bool singleLine);

// Vertical metrics of the system font of a size and weight, in points: ascent above the
// baseline (positive) and descent below it (positive), the largest over the system
// families.
struct FontMetrics {
    CGFloat ascent = 0;
    CGFloat descent = 0;
};
FontMetrics systemFontMetrics(CGFloat pointSize, bool bold);
