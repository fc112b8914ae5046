/*
 * Turns an attributed string into per-character measurements, then into lines, then into drawing.
 * prepare decodes the UTF-8 text into Char entries carrying UTF-16 positions and attribute runs,
 * marks break opportunities with an ICU line breaker, and shapes each run segment with pango under
 * the shared pango lock to fill in advances. fitLine, makeLine and layoutLines only read the
 * Prepared that prepare returns: fitLine picks a line's end greedily, makeLine turns that
 * character range into a CTLine of CTRuns, and layoutLines stacks lines with alignment and spacing
 * from the paragraph style. drawRun paints a slice of one run through cairo.
 */
#include "TextEngine.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CGContextCairo.h"
#include "CTParagraphStyle.h"
#include "PangoShared.h"
#include "UIColor.h"

namespace textengine {

namespace {

// Built once and shared by every run that has no usable font attribute.
const std::shared_ptr<UIFont>& defaultFont() {
    // Made on first use, outside the pango lock (a font reads its metrics under it).
    static const std::shared_ptr<UIFont> font = UIFont::systemFontOfSize(kDefaultFontSize);
    return font;
}

// Line feed, carriage return, vertical tab, form feed, next line, line separator and paragraph
// separator; each becomes a newline Char, which findBreaks makes a mandatory break and prepare
// leaves unshaped.
bool isNewline(UChar32 c) {
    return c == '\n' || c == '\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

// Infinity, NaN and anything from half of CGFLOAT_MAX up all count as no limit, so callers can
// pass CGFLOAT_MAX itself.
bool unlimited(CGFloat extent) {
    return !std::isfinite(extent) || extent >= CGFLOAT_MAX / 2;
}

// One line breaker, cloned for each text: making a line breaker loads its rules, cloning
// one does not.
class LineBreaker {
public:
    // Each call gets its own clone, so iterators do not share text or position; the mutex guards
    // the shared prototype while it is cloned. Returns nullptr if the prototype failed to load.
    static std::unique_ptr<icu::BreakIterator> make() {
        static LineBreaker* shared = new LineBreaker;
        std::lock_guard<std::mutex> lock(shared->m_mutex);
        if (!shared->m_prototype) return nullptr;
        return std::unique_ptr<icu::BreakIterator>(shared->m_prototype->clone());
    }

private:
    LineBreaker() {
        UErrorCode status = U_ZERO_ERROR;
        m_prototype.reset(icu::BreakIterator::createLineInstance(icu::Locale("zh", "CN"), status));
        // A failed creation leaves no prototype, so every later make returns nullptr and
        // findBreaks falls back.
        if (U_FAILURE(status)) m_prototype.reset();
    }

    std::mutex m_mutex;
    std::unique_ptr<icu::BreakIterator> m_prototype;
};

// ICU reports break offsets in bytes; each offset is matched to the character ending exactly
// there, and that character gets breakAfter.
void findBreaks(Prepared& p) {
    const std::string& text = p.text.string();
    if (p.chars.empty()) return;
    auto breaker = LineBreaker::make();
    UErrorCode status = U_ZERO_ERROR;
    // The UText reads the string's bytes in place, so the text must stay unchanged until
    // utext_close.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (!breaker || U_FAILURE(status)) {
        utext_close(utext);
        // Without the rules: break after spaces and Chinese characters.
        for (auto& c : p.chars) c.breakAfter = c.space ? Break::Allowed : Break::None;
        return;
    }
    breaker->setText(utext, status);
    size_t charIndex = 0;
    for (int32_t b = breaker->next(); b != icu::BreakIterator::DONE; b = breaker->next()) {
        const auto offset = static_cast<size_t>(b);
        while (charIndex < p.chars.size() && p.chars[charIndex].byteEnd < offset) ++charIndex;
        if (charIndex >= p.chars.size()) break;
        // An offset inside a multi-byte character matches no character and is skipped.
        if (p.chars[charIndex].byteEnd != offset) continue;
        const int32_t rule = breaker->getRuleStatus();
        // Statuses in the hard range mark breaks that must happen; every other boundary is only an
        // opportunity.
        p.chars[charIndex].breakAfter = (rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT)
                                            ? Break::Mandatory
                                            : Break::Allowed;
    }
    utext_close(utext);
    // A line break character always ends its line.
    for (auto& c : p.chars)
        if (c.newline) c.breakAfter = Break::Mandatory;
}

// Advances of the characters [first, last) (one attribute run, no line breaks) shaped in
// one go: each cluster's width goes to its first character.
void shapeSegment(Prepared& p, size_t first, size_t last, const UIFont& font) {
    if (first >= last) return;
    const std::string& text = p.text.string();
    const size_t byteStart = p.chars[first].byteStart;
    const size_t byteEnd = p.chars[last - 1].byteEnd;
    PangoLayout* layout = pango_layout_new(pangoshared::context());
    pangoshared::FontDescription description(font);
    pango_layout_set_font_description(layout, description.get());
    // Keeps pango from splitting the segment into paragraphs; prepare already cuts segments at
    // newline characters.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    // Only the segment's bytes go to pango, so the iterator's indexes are relative and byteStart
    // is added back below.
    pango_layout_set_text(layout, text.data() + byteStart, static_cast<int>(byteEnd - byteStart));
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    size_t charIndex = first;
    do {
        const auto index = byteStart + static_cast<size_t>(pango_layout_iter_get_index(iter));
        PangoRectangle logical;
        pango_layout_iter_get_cluster_extents(iter, nullptr, &logical);
        while (charIndex < last && p.chars[charIndex].byteStart < index) ++charIndex;
        if (charIndex < last && p.chars[charIndex].byteStart == index)
            p.chars[charIndex].advance += pangoshared::points(logical.width);
    } while (pango_layout_iter_next_cluster(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
}

}  // namespace

std::shared_ptr<UIFont> fontOf(const Dictionary& attributes) {
    if (auto font = attributes.get(NSFontAttributeName).objectAs<UIFont>()) return font;
    return defaultFont();
}

// The int specifier is cast back to CTParagraphStyleSpecifier; without a paragraph style object
// the answer is nullopt whatever the specifier.
std::optional<CGFloat> paragraphSetting(const Dictionary& attributes, int specifier) {
    auto style = attributes.get(NSParagraphStyleAttributeName).objectAs<CTParagraphStyle>();
    if (!style) return std::nullopt;
    return style->valueForSpecifier(static_cast<CTParagraphStyleSpecifier>(specifier));
}

std::unique_ptr<Prepared> prepare(const NSAttributedString& text) {
    auto p = std::make_unique<Prepared>();
    // The copy held in Prepared owns the bytes that byte offsets and the UText refer to.
    p->text = text;
    const std::string& bytes = p->text.string();
    // Characters and their attribute runs.
    const auto& runs = p->text.runs();
    // Run lengths are in UTF-16 units, so runEnd is compared with the UTF-16 index, not the byte
    // offset.
    size_t runIndex = 0, runEnd = runs.empty() ? 0 : runs[0].length;
    size_t offset = 0, index = 0;
    while (offset < bytes.size()) {
        UChar32 c;
        int32_t next = static_cast<int32_t>(offset);
        // U8_NEXT always advances next; on ill-formed bytes c is negative and the character counts
        // as one unit.
        U8_NEXT(bytes.data(), next, static_cast<int32_t>(bytes.size()), c);
        const size_t units = c >= 0x10000 ? 2 : 1;
        while (runIndex + 1 < runs.size() && index >= runEnd) runEnd += runs[++runIndex].length;
        // Advance starts at 0 for shaping to add to, and breakAfter at None until findBreaks sets
        // it.
        p->chars.push_back({offset, static_cast<size_t>(next), index, units, 0, runIndex,
                            isNewline(c), c == ' ' || c == '\t' || c == 0x3000 || u_isspace(c),
                            Break::None});
        offset = static_cast<size_t>(next);
        index += units;
    }
    for (const auto& run : runs) p->runFonts.push_back(fontOf(run.attributes));
    // A run with no characters keeps chars.size(); walking backwards leaves each run's lowest
    // index, e.g. runs 0, 0, 1 give [0, 2].
    p->runFirstChar.assign(runs.size(), p->chars.size());
    for (size_t i = p->chars.size(); i-- > 0;) p->runFirstChar[p->chars[i].run] = i;

    findBreaks(*p);

    // Held for all shaping, because shapeSegment uses the shared pango context without locking.
    std::lock_guard<std::mutex> lock(pangoshared::mutex());
    // Shape each attribute run between line breaks; line break characters take no room.
    size_t start = 0;
    // Running to chars.size() inclusive flushes the last segment; start steps past each newline,
    // so newline characters keep advance 0.
    for (size_t i = 0; i <= p->chars.size(); ++i) {
        const bool end =
            i == p->chars.size() || p->chars[i].newline || p->chars[i].run != p->chars[start].run;
        if (!end) continue;
        if (start < i) shapeSegment(*p, start, i, *p->runFonts[p->chars[start].run]);
        start = (i < p->chars.size() && p->chars[i].newline) ? i + 1 : i;
    }
    return p;
}

// upper_bound finds the first character ending after the index, i.e. the one holding it; with
// characters at 0 (length 1), 1 (length 2) and 3, index 2 gives character 1.
size_t charAtIndex(const Prepared& prepared, size_t index) {
    const auto& chars = prepared.chars;
    auto it = std::upper_bound(chars.begin(), chars.end(), index,
                               [](size_t i, const Char& c) { return i < c.index + c.length; });
    return static_cast<size_t>(it - chars.begin());
}

size_t fitLine(const Prepared& prepared, size_t first, size_t limit, CGFloat width) {
    const auto& chars = prepared.chars;
    const bool noLimit = unlimited(width);
    CGFloat used = 0;
    size_t lastBreak = first;
    for (size_t i = first; i < limit; ++i) {
        const Char& c = chars[i];
        // White space hangs past the edge; anything else that does not fit ends the line
        // at the last break opportunity, or inside the word when it has none.
        if (!noLimit && !c.space && !c.newline && used + c.advance > width + 1e-9 && i > first)
            return lastBreak > first ? lastBreak : i;
        used += c.advance;
        // The mandatory break's own character, such as a newline, stays on the line it ends.
        if (c.breakAfter == Break::Mandatory) return i + 1;
        if (c.breakAfter == Break::Allowed) lastBreak = i + 1;
    }
    return limit;
}

std::shared_ptr<CTLine> makeLine(const Prepared& prepared, size_t first, size_t end) {
    const auto& chars = prepared.chars;
    const std::string& bytes = prepared.text.string();
    std::vector<CTRunRef> runs;
    CGFloat x = 0;
    size_t i = first;
    // Consecutive characters of one attribute run become one CTRun; x keeps growing across runs,
    // so each glyph's x is measured from the line's start.
    while (i < end) {
        const size_t run = chars[i].run;
        std::string text;
        std::vector<CTRun::Glyph> glyphs;
        const size_t startIndex = chars[i].index;
        size_t j = i;
        for (; j < end && chars[j].run == run; ++j) {
            const Char& c = chars[j];
            const size_t at = text.size();
            // A newline adds a glyph with an empty byte range and advance 0, so it takes part in
            // the line's range but draws nothing.
            if (!c.newline) text.append(bytes, c.byteStart, c.byteEnd - c.byteStart);
            glyphs.push_back({c.index, x, c.advance, at, text.size()});
            x += c.advance;
        }
        const size_t endIndex = chars[j - 1].index + chars[j - 1].length;
        runs.push_back(std::make_shared<CTRun>(
            prepared.text.runs()[run].attributes, NSRange{startIndex, endIndex - startIndex},
            std::move(text), std::move(glyphs), prepared.runFonts[run]));
        i = j;
    }
    // An empty range, e.g. at the text's end, gives a zero-length line at the string's length.
    const size_t location = first < chars.size() ? chars[first].index : prepared.text.length();
    const size_t stop = end > first ? chars[end - 1].index + chars[end - 1].length : location;
    return std::make_shared<CTLine>(std::move(runs), NSRange{location, stop - location});
}

std::vector<PlacedLine> layoutLines(const Prepared& prepared, size_t first, size_t limit,
                                    CGFloat width, CGFloat maxHeight, bool keepFirst) {
    std::vector<PlacedLine> out;
    const bool noHeightLimit = unlimited(maxHeight);
    CGFloat bottom = 0;  // below the previous line, spacing included
    size_t start = first;
    while (start < limit) {
        const size_t end = fitLine(prepared, start, limit, width);
        PlacedLine placed;
        placed.line = makeLine(prepared, start, end);
        placed.firstChar = start;
        placed.endChar = end;
        placed.line->typographicBounds(&placed.ascent, &placed.descent, &placed.leading);
        placed.baseline = bottom + placed.ascent;
        const CGFloat lineBottom = placed.baseline + placed.descent;
        // The line that would cross maxHeight ends layout and is dropped, unless it is the first
        // and keepFirst is set.
        if (!noHeightLimit && lineBottom > maxHeight + 1e-6 && !(keepFirst && out.empty())) break;
        // Alignment from the paragraph style at the line's first character.
        const Dictionary& attributes = prepared.text.runs()[prepared.chars[start].run].attributes;
        const auto alignment =
            paragraphSetting(attributes, static_cast<int>(CTParagraphStyleSpecifier::Alignment));
        CGFloat flush = 0;
        if (alignment && *alignment == static_cast<CGFloat>(CTTextAlignment::Right)) flush = 1;
        if (alignment && *alignment == static_cast<CGFloat>(CTTextAlignment::Center)) flush = 0.5;
        // flush is 0 (left), 0.5 (centre) or 1 (right); with no width limit lines stay at 0.
        placed.x = unlimited(width) ? 0 : placed.line->penOffsetForFlush(flush, width);
        // Space below: leading, the line spacing adjustment, and paragraph spacing after a
        // paragraph's last line.
        CGFloat spacing = placed.leading;
        spacing +=
            paragraphSetting(attributes,
                             static_cast<int>(CTParagraphStyleSpecifier::LineSpacingAdjustment))
                .value_or(0);
        // fitLine always returns beyond start, so end - 1 is valid; paragraph spacing applies only
        // after a line ending in a newline character.
        if (prepared.chars[end - 1].newline)
            spacing +=
                paragraphSetting(attributes,
                                 static_cast<int>(CTParagraphStyleSpecifier::ParagraphSpacing))
                    .value_or(0);
        bottom = lineBottom + spacing;
        out.push_back(std::move(placed));
        start = end;
    }
    return out;
}

void drawRun(CGContext& context, const CTRun& run, size_t from, size_t to, CGPoint origin, bool yUp,
             const CGColor& fallback) {
    const auto& glyphs = run.glyphs();
    to = std::min(to, glyphs.size());
    if (from >= to) return;
    const size_t byteStart = glyphs[from].byteStart, byteEnd = glyphs[to - 1].byteEnd;
    const Dictionary& attributes = run.attributes();
    auto color = attributes.get(NSForegroundColorAttributeName).objectAs<UIColor>();
    if (!color) color = attributes.get(kCTForegroundColorAttributeName).objectAs<UIColor>();
    const CGColor ink = color ? color->cgColor() : fallback;
    const auto background = attributes.get(NSBackgroundColorAttributeName).objectAs<UIColor>();
    const bool underline = attributes.get(NSUnderlineStyleAttributeName).integerValue() != 0;
    const UIFont& font = *run.font();
    const CGFloat x = glyphs[from].x;

    // The caller's current path is saved and cleared so that showing text does not add to it; it
    // is put back at the end.
    cairo_t* cr = cairoOf(context);
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, origin.x + x, origin.y);
    // Work in a y-down frame with the baseline at 0.
    if (yUp) cairo_scale(cr, 1, -1);
    const double alpha = context.alpha();
    cairo_set_operator(cr, cairoOperator(context.blendMode()));
    if (background) {
        const CGColor bg = background->cgColor();
        CGFloat width = 0;
        for (size_t i = from; i < to; ++i) width += glyphs[i].advance;
        cairo_set_source_rgba(cr, bg.red, bg.green, bg.blue, bg.alpha * alpha);
        // The background box reaches the font's ascender above the baseline and spans one line
        // height.
        cairo_rectangle(cr, 0, -font.ascender(), width, font.lineHeight());
        cairo_fill(cr);
    }
    // Glyphs with no bytes, such as newlines, draw only their background.
    if (byteEnd > byteStart) {
        std::lock_guard<std::mutex> lock(pangoshared::mutex());
        PangoLayout* layout = pango_layout_new(pangoshared::context());
        pangoshared::FontDescription description(font);
        pango_layout_set_font_description(layout, description.get());
        pango_layout_set_single_paragraph_mode(layout, TRUE);
        pango_layout_set_text(layout, run.text().data() + byteStart,
                              static_cast<int>(byteEnd - byteStart));
        if (underline) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        cairo_set_source_rgba(cr, std::clamp(ink.red, 0.0, 1.0), std::clamp(ink.green, 0.0, 1.0),
                              std::clamp(ink.blue, 0.0, 1.0),
                              std::clamp(ink.alpha, 0.0, 1.0) * alpha);
        cairo_move_to(cr, 0, 0);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
        g_object_unref(layout);
    }
    cairo_restore(cr);
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
}

}  // namespace textengine
