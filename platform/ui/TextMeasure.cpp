#include "TextMeasure.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// The language that picks fonts and metrics, fixed so that the machine's locale does
// not change measurements.
constexpr const char* kLayoutLanguage = "zh-cn";

// The pango context of the process and the lock that every use of pango, and of the glib
// memory it hands out, holds: pango objects may not be shared between threads, and glib
// recycles memory between threads through caches of its own.
class LayoutContext {
public:
    // Lives as long as the process, so that no thread measures after it is gone.
    static LayoutContext& shared() {
        static LayoutContext* context = new LayoutContext;
        return *context;
    }

    std::mutex& mutex() { return m_mutex; }
    PangoContext* context() const { return m_context; }

private:
    LayoutContext() {
        m_fontMap = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(m_fontMap), 72.0);
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context, FALSE);
        pango_context_set_language(m_context, pango_language_from_string(kLayoutLanguage));
        pango_context_set_base_dir(m_context, PANGO_DIRECTION_LTR);
    }

    std::mutex m_mutex;
    PangoFontMap* m_fontMap = nullptr;
    PangoContext* m_context = nullptr;
};

struct FontDescription {
    PangoFontDescription* description;
    explicit FontDescription(CGFloat pointSize, bool bold, const char* families) {
        description = pango_font_description_new();
        pango_font_description_set_family(description, families);
        pango_font_description_set_weight(description,
                                          bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(description, pointSize * PANGO_SCALE);
    }
    ~FontDescription() { pango_font_description_free(description); }
    FontDescription(const FontDescription&) = delete;
    FontDescription& operator=(const FontDescription&) = delete;
};

// Valid UTF-8 for pango: invalid sequences and NUL bytes become U+FFFD.
std::string validText(std::string_view text) {
    const char* end = nullptr;
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end))
        return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// A bound in pango units, or -1 for none.
int pangoBound(CGFloat extent) {
    if (std::isnan(extent) || extent >= kTextUnboundedExtent) return -1;
    if (extent <= 0) return 0;
    return static_cast<int>(std::lround(extent * PANGO_SCALE));
}

CGFloat points(int pangoUnits) {
    return static_cast<CGFloat>(pangoUnits) / PANGO_SCALE;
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
    PangoAttribute* attr = pango_attr_font_desc_new(description.description);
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
    LayoutContext& shared = LayoutContext::shared();
    std::lock_guard<std::mutex> lock(shared.mutex());
    PangoLayout* layout = pango_layout_new(shared.context());
    const UIFont& base = *spans.front().font;
    FontDescription description(base.pointSize(), base.isBold(), UIFont::kSystemFamilies);
    pango_layout_set_font_description(layout, description.description);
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
    LayoutContext& shared = LayoutContext::shared();
    std::lock_guard<std::mutex> lock(shared.mutex());
    PangoContext* context = shared.context();
    FontMetrics out;
    // Each family on its own, since a font set reports the metrics of its first font only.
    for (const char* family : {"DejaVu Sans", "WenQuanYi Micro Hei"}) {
        FontDescription description(pointSize, bold, family);
        PangoFont* font = pango_context_load_font(context, description.description);
        if (!font) continue;
        PangoFontMetrics* metrics = pango_font_get_metrics(font, nullptr);
        out.ascent = std::max(out.ascent, points(pango_font_metrics_get_ascent(metrics)));
        out.descent = std::max(out.descent, points(pango_font_metrics_get_descent(metrics)));
        pango_font_metrics_unref(metrics);
        g_object_unref(font);
    }
    return out;
}
