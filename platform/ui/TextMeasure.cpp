#include "TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "PangoShared.h"

namespace {

using pangoshared::FontDescription;
using pangoshared::points;
using pangoshared::validText;

// A bound in pango units, or -1 for none.
int pangoBound(CGFloat extent) {
    if (std::isnan(extent) || extent >= kTextUnboundedExtent) return -1;
    if (extent <= 0) return 0;
    return static_cast<int>(std::lround(extent * PANGO_SCALE));
}

const UIFont& fontOrDefault(const std::shared_ptr<UIFont>& font) {
    static const std::shared_ptr<UIFont> fallback =
        UIFont::systemFontOfSize(UIFont::kDefaultPointSize);
    return font ? *font : *fallback;
}

// A run of bytes [start, end) of the laid-out text and its font.
struct FontSpan {
    size_t start;
    size_t end;
    const UIFont* font;
};

void addFontAttribute(PangoAttrList* attrs, const FontSpan& span) {
    FontDescription description(span.font->pointSize(), span.font->isBold(),
                                UIFont::kSystemFamilies);
    PangoAttribute* attr = pango_attr_font_desc_new(description.get());
    attr->start_index = static_cast<guint>(span.start);
    attr->end_index = static_cast<guint>(span.end);
    pango_attr_list_insert(attrs, attr);
}

// Height of a line of the bytes [start, end): the line height of the tallest font on
// it. An empty line takes the font of the text before it.
CGFloat lineHeight(const std::vector<FontSpan>& spans, size_t start, size_t end) {
    CGFloat height = 0;
    const FontSpan* before = &spans.front();
    for (const auto& span : spans) {
        if (span.start < end && span.end > start)
            height = std::max(height, span.font->lineHeight());
        if (span.start <= start) before = &span;
    }
    return height > 0 ? height : before->font->lineHeight();
}

// Lays out the text in its fonts and measures it. Pango breaks the lines; each line is
// then as tall as the line height of its tallest font, so that lines of Latin and
// Chinese text in one font stand equally high.
CGSize layoutAndMeasure(const std::string& text, const std::vector<FontSpan>& spans, CGSize bounds,
                        LineBreakMode mode, bool singleLine) {
    if (text.empty() || spans.empty()) return {};
    std::lock_guard<std::mutex> lock(pangoshared::mutex());
    PangoLayout* layout = pango_layout_new(pangoshared::context());
    const UIFont& base = *spans.front().font;
    FontDescription description(base.pointSize(), base.isBold(), UIFont::kSystemFamilies);
    pango_layout_set_font_description(layout, description.get());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    for (const auto& span : spans) addFontAttribute(attrs, span);
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);

    CGFloat maxHeight = -1;
    if (singleLine) {
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        pango_layout_set_width(layout, pangoBound(bounds.width));
        pango_layout_set_wrap(
            layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        if (pangoBound(bounds.height) >= 0) maxHeight = std::max<CGFloat>(bounds.height, 0);
    }

    // Whole lines within the height; the first line always counts.
    int width = 0;
    CGFloat height = 0;
    const int count = pango_layout_get_line_count(layout);
    for (int i = 0; i < count; ++i) {
        PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
        const size_t start = static_cast<size_t>(line->start_index);
        const CGFloat bottom =
            height + lineHeight(spans, start, start + static_cast<size_t>(line->length));
        if (i > 0 && maxHeight >= 0 && bottom > maxHeight) break;
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        width = std::max(width, logical.width);
        height = bottom;
    }
    g_object_unref(layout);
    return {points(width), height};
}

}  // namespace

CGSize measureTextLine(std::string_view text, const UIFont& font) {
    const std::string valid = validText(text);
    return layoutAndMeasure(valid, {{0, valid.size(), &font}}, {}, LineBreakMode::WordWrap, true);
}

CGSize measureText(std::string_view text, const UIFont& font, CGSize bounds, LineBreakMode mode) {
    const std::string valid = validText(text);
    return layoutAndMeasure(valid, {{0, valid.size(), &font}}, bounds, mode, false);
}

CGSize measureTextRuns(const std::vector<TextRun>& runs, CGSize bounds, LineBreakMode mode,
                       bool singleLine) {
    std::string text;
    std::vector<FontSpan> spans;
    for (const auto& run : runs) {
        const std::string valid = validText(run.text);
        if (valid.empty()) continue;
        spans.push_back({text.size(), text.size() + valid.size(), &fontOrDefault(run.font)});
        text += valid;
    }
    return layoutAndMeasure(text, spans, bounds, mode, singleLine);
}

FontMetrics systemFontMetrics(CGFloat pointSize, bool bold) {
    std::lock_guard<std::mutex> lock(pangoshared::mutex());
    // Loading a font to read its metrics costs more than most of what is done with it, and
    // screens make the same few fonts over and over: the metrics are kept per size and
    // weight. Sizes come from form definitions too, so the table is bounded.
    static std::map<std::pair<CGFloat, bool>, FontMetrics> known;
    constexpr size_t kMaxKnown = 512;
    if (auto it = known.find({pointSize, bold}); it != known.end()) return it->second;
    if (known.size() >= kMaxKnown) known.clear();
    PangoContext* context = pangoshared::context();
    FontMetrics out;
    // Each family on its own, since a font set reports the metrics of its first font only.
    for (const char* family : {"DejaVu Sans", "WenQuanYi Micro Hei"}) {
        FontDescription description(pointSize, bold, family);
        PangoFont* font = pango_context_load_font(context, description.get());
        if (!font) continue;
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        out.ascent = std::max(out.ascent, points(pango_font_metrics_get_ascent(metrics)));
        out.descent = std::max(out.descent, points(pango_font_metrics_get_descent(metrics)));
        pango_font_metrics_unref(metrics);
        g_object_unref(font);
    }
    known.emplace(std::make_pair(pointSize, bold), out);
    return out;
}
