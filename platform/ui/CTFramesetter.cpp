/*
 * Wraps a prepared copy of an attributed string and turns ranges of it into frames or size
 * estimates, and also measures and draws whole attributed strings. Each entry point converts a
 * UTF-16 range into a span of prepared character indexes with charSpan, hands that span with a
 * width and height to textengine::layoutLines, then reads back the placed lines. createFrame flips
 * their baselines into y-up origins, the size functions take the widest line and the last line's
 * bottom, and the draw functions pass each glyph run to textengine::drawRun. The framesetter
 * prepares its string once at construction, while the NSAttributedString methods prepare it anew
 * on every call.
 */
#include "CTFramesetter.h"

#include <algorithm>
#include <cmath>

#include "TextEngine.h"
#include "UIGraphics.h"

// Defined only in this file, so the header can forward-declare it and hold it by unique_ptr; the
// framesetter owns it through m_text.
struct CTFramesetterText {
    std::unique_ptr<textengine::Prepared> prepared;
};

namespace {

// Characters [first, limit) of a range of UTF-16 positions (length 0: to the end).
std::pair<size_t, size_t> charSpan(const textengine::Prepared& p, NSRange range) {
    // Both UTF-16 bounds are clamped to the text length before charAtIndex maps them to character
    // indexes. Example: range {5, 0} on a 3-unit text asks for position 3, and length 0 takes
    // every character.
    const size_t first = textengine::charAtIndex(p, std::min(range.location, p.text.length()));
    const size_t limit = range.length == 0
                             ? p.chars.size()
                             : textengine::charAtIndex(p, std::min(range.end(), p.text.length()));
    // The limit is raised to first when the range ends before it, so later code never sees limit
    // below first.
    return {first, std::max(first, limit)};
}

// Maps character indexes back to UTF-16 positions through each character's index, and an index at
// or past the character count stands for the text's end. Example: with characters at positions 0,
// 1 and 3 and a text length of 5, first 1 and end 3 give {1, 4}.
NSRange indexRange(const textengine::Prepared& p, size_t first, size_t end) {
    const size_t from = first < p.chars.size() ? p.chars[first].index : p.text.length();
    const size_t to = end < p.chars.size() ? p.chars[end].index : p.text.length();
    return {from, to - from};
}

}  // namespace

std::shared_ptr<CTFramesetter> CTFramesetter::createWithAttributedString(
    const NSAttributedString& text) {
    return std::make_shared<CTFramesetter>(text);
}

// The string is prepared once here, and every frame and size request reuses the result.
CTFramesetter::CTFramesetter(const NSAttributedString& text)
    : m_text(std::make_unique<CTFramesetterText>()) {
    m_text->prepared = textengine::prepare(text);
}

// Defaulted in this file, where CTFramesetterText is a complete type, as unique_ptr's deleter
// requires.
CTFramesetter::~CTFramesetter() = default;

// Returns the prepared copy's text, not the string passed in, so it lives as long as the
// framesetter.
const NSAttributedString& CTFramesetter::attributedString() const {
    return m_text->prepared->text;
}

std::shared_ptr<CTFrame> CTFramesetter::createFrame(NSRange stringRange, const CGPath& path) const {
    const textengine::Prepared& p = *m_text->prepared;
    const auto [first, limit] = charSpan(p, stringRange);
    // An empty path lays out into a zero rectangle, and standardizing turns a negative width or
    // height positive.
    const CGRect box = path.isEmpty() ? CGRectZero : CGRectStandardize(path.boundingBox());
    // A non-finite width or height, such as that of an infinite bounding box, becomes 0, so layout
    // only gets finite numbers.
    const CGFloat width = std::isfinite(box.size.width) ? box.size.width : 0;
    const CGFloat height = std::isfinite(box.size.height) ? box.size.height : 0;
    const auto placed = textengine::layoutLines(p, first, limit, width, height, false);
    std::vector<CTLineRef> lines;
    std::vector<CGPoint> origins;
    // layoutLines measures baselines down from the top, but frame origins are measured up from the
    // bottom. Example: height 100 and baseline 14 give y 86.
    for (const auto& line : placed) {
        lines.push_back(line.line);
        // y-up, from the bottom of the rectangle.
        origins.push_back({line.x, height - line.baseline});
    }
    // The visible range ends at the last placed line's end character; with no lines placed it is
    // empty at the start of the request.
    const size_t visibleEnd = placed.empty() ? first : placed.back().endChar;
    return std::make_shared<CTFrame>(path, indexRange(p, first, limit),
                                     indexRange(p, first, visibleEnd), std::move(lines),
                                     std::move(origins));
}

CGSize CTFramesetter::suggestFrameSizeWithConstraints(NSRange stringRange, CGSize constraints,
                                                      NSRange* fitRange) const {
    const textengine::Prepared& p = *m_text->prepared;
    const auto [first, limit] = charSpan(p, stringRange);
    // Unlike createFrame, the constraints are passed to layout unchanged, so a CGFLOAT_MAX width
    // or height reaches layoutLines as given.
    const auto placed =
        textengine::layoutLines(p, first, limit, constraints.width, constraints.height, false);
    CGSize size{};
    // Lines come top to bottom and each pass overwrites the height, so the last line's bottom,
    // including its leading, is the result. The width is the widest line without its trailing
    // white space.
    for (const auto& line : placed) {
        size.width = std::max<CGFloat>(size.width,
                                       line.line->width() - line.line->trailingWhitespaceWidth());
        size.height = line.baseline + line.descent + line.leading;
    }
    // fitRange is optional. When given, it receives the fitted part as a UTF-16 range, empty at
    // the request's start when no line fits.
    if (fitRange) *fitRange = indexRange(p, first, placed.empty() ? first : placed.back().endChar);
    return size;
}

// ---- Measuring and drawing attributed strings -----------------------------------------------

namespace {

// The size of laid-out lines: the widest line without its trailing white space, and
// from the top of the first line to the bottom of the last.
CGSize sizeOf(const std::vector<textengine::PlacedLine>& placed) {
    // As in suggestFrameSizeWithConstraints the last line sets the height, but leading is not
    // added here.
    CGSize size{};
    for (const auto& line : placed) {
        size.width = std::max<CGFloat>(size.width,
                                       line.line->width() - line.line->trailingWhitespaceWidth());
        size.height = line.baseline + line.descent;
    }
    return size;
}

}  // namespace

CGSize NSAttributedString::size() const {
    // No limit in either direction. Without NSStringDrawingUsesLineFragmentOrigin, the string is
    // measured as one line.
    return boundingRectWithSize({CGFLOAT_MAX, CGFLOAT_MAX}, 0).size;
}

CGRect NSAttributedString::boundingRectWithSize(CGSize size, unsigned options) const {
    auto p = textengine::prepare(*this);
    // An empty string measures as a zero rectangle.
    if (p->chars.empty()) return CGRectZero;
    // Without the line-fragment option line breaks are not honoured: the string is one line, as
    // wide as its runs and as tall as the largest ascent plus the largest descent.
    if (!(options & NSStringDrawingUsesLineFragmentOrigin)) {
        auto line = textengine::makeLine(*p, 0, p->chars.size());
        CGFloat ascent, descent;
        const double width = line->typographicBounds(&ascent, &descent, nullptr);
        return {{0, 0}, {static_cast<CGFloat>(width), ascent + descent}};
    }
    // With the option, the string wraps within size, passing true as layoutLines' last argument,
    // as drawInRect does.
    return {{0, 0},
            sizeOf(textengine::layoutLines(*p, 0, p->chars.size(), size.width, size.height, true))};
}

void NSAttributedString::drawInRect(const CGRect& rect) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a current context nothing is drawn.
    if (!context) return;
    auto p = textengine::prepare(*this);
    const CGRect r = CGRectStandardize(rect);
    const auto placed =
        textengine::layoutLines(*p, 0, p->chars.size(), r.size.width, r.size.height, true);
    const CGColor black{0, 0, 0, 1};
    for (const auto& line : placed)
        for (const auto& run : line.line->glyphRuns())
            textengine::drawRun(*context, *run, 0, run->glyphCount(),
                                {r.origin.x + line.x, r.origin.y + line.baseline}, false, black);
}

void NSAttributedString::drawAtPoint(CGPoint point) const {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    auto p = textengine::prepare(*this);
    // The single line's baseline sits its ascent below point, so point is the top-left of the
    // text.
    auto line = textengine::makeLine(*p, 0, p->chars.size());
    CGFloat ascent;
    line->typographicBounds(&ascent, nullptr, nullptr);
    for (const auto& run : line->glyphRuns())
        textengine::drawRun(*context, *run, 0, run->glyphCount(), {point.x, point.y + ascent},
                            false, {0, 0, 0, 1});
}
