#pragma once
// Internal to platform/ui: the text engine behind CTLine, CTFrame, CTFramesetter and the
// attributed string's measuring and drawing.
//
// An attributed string is prepared once: each character gets its advance (shaped with
// pango, one attribute run at a time, so that runs measure as they are drawn) and the
// line break opportunities after it (ICU). Lines are then filled greedily.

#include <memory>
#include <optional>
#include <vector>

#include "CGContext.h"
#include "CTLine.h"
#include "CTRun.h"
#include "Geometry.h"
#include "NSAttributedString.h"
#include "UIFont.h"

namespace textengine {

// The font of a run without a font attribute.
inline constexpr CGFloat kDefaultFontSize = 12;

enum class Break : unsigned char { None, Allowed, Mandatory };

struct Char {
    size_t byteStart;
    size_t byteEnd;
    size_t index;   // UTF-16 position
    size_t length;  // UTF-16 units (1 or 2)
    CGFloat advance;
    size_t run;  // attribute run
    bool newline;
    bool space;
    Break breakAfter;
};

struct Prepared {
    NSAttributedString text;
    std::vector<Char> chars;
    std::vector<std::shared_ptr<UIFont>> runFonts;
    // First character of each attribute run.
    std::vector<size_t> runFirstChar;
};

// The font attribute's font, or the default font.
std::shared_ptr<UIFont> fontOf(const Dictionary& attributes);
// The paragraph style setting of the attributes; nullopt when absent.
std::optional<CGFloat> paragraphSetting(const Dictionary& attributes, int specifier);

std::unique_ptr<Prepared> prepare(const NSAttributedString& text);

// The character index of a UTF-16 position (the character holding it); chars.size() at
// or past the end.
size_t charAtIndex(const Prepared& prepared, size_t index);

// The end (exclusive) of the line starting at the character, within the width (not a
// finite number or beyond CGFLOAT_MAX / 2: no limit) and not past the limit.
size_t fitLine(const Prepared& prepared, size_t first, size_t limit, CGFloat width);

// The line of characters [first, end).
std::shared_ptr<CTLine> makeLine(const Prepared& prepared, size_t first, size_t end);

struct PlacedLine {
    std::shared_ptr<CTLine> line;
    size_t firstChar;
    size_t endChar;
    CGFloat baseline;  // distance of the baseline below the top
    CGFloat ascent;
    CGFloat descent;
    CGFloat leading;
    CGFloat x;  // alignment offset
};

// Lines of the characters [first, limit) stacked from the top within the width; lines
// are kept while their bottom stays within maxHeight (the first line too, unless
// keepFirst).
std::vector<PlacedLine> layoutLines(const Prepared& prepared, size_t first, size_t limit,
                                    CGFloat width, CGFloat maxHeight, bool keepFirst);

// Draws glyphs [from, to) of a run with its line origin at the point. yUp: the frame is
// y-up (glyphs drawn with their tops towards +y), else y-down. The colour is the run's
// foreground colour attribute, else the fallback.
void drawRun(CGContext& context, const CTRun& run, size_t from, size_t to, CGPoint origin, bool yUp,
             const CGColor& fallback);

}  // namespace textengine
