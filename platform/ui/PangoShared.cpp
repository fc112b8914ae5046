/*
 * Holds the process's single pango font map and context, built on first use and never destroyed,
 * with the mutex that callers lock before using them. It also builds font descriptions and turns
 * text into valid UTF-8 for layouts. The context is fixed so that measurements do not depend on
 * the machine: 72 dpi, no hinting, grey antialiasing, unrounded glyph positions, one language and
 * a left-to-right base direction.
 */
#include "PangoShared.h"

namespace pangoshared {

namespace {

// The language that picks fonts and metrics, fixed so that the machine's locale does
// not change measurements.
constexpr const char* kLayoutLanguage = "zh-cn";

struct Shared {
    std::mutex mutex;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;

    Shared() {
        fontMap = pango_cairo_font_map_new();
        // At 72 dpi one point is one device unit, so font sizes in points measure in the context's
        // own units.
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72.0);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_language(context, pango_language_from_string(kLayoutLanguage));
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
    }
};

// Lives as long as the process, so that no thread measures or draws after it is gone.
Shared& shared() {
    // As a function-local static, the pointer is initialised once even when several threads call
    // this first.
    static Shared* instance = new Shared;
    return *instance;
}

}  // namespace

std::mutex& mutex() {
    return shared().mutex;
}

PangoContext* context() {
    return shared().context;
}

FontDescription::FontDescription(CGFloat pointSize, bool bold, const char* families) {
    m_description = pango_font_description_new();
    pango_font_description_set_family(m_description, families);
    pango_font_description_set_weight(m_description,
                                      bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // The absolute size is in device units times PANGO_SCALE, which equals points at this
    // context's resolution.
    pango_font_description_set_absolute_size(m_description, pointSize * PANGO_SCALE);
}

std::string validText(std::string_view text) {
    const char* end = nullptr;
    // Valid text is copied unchanged; otherwise g_utf8_make_valid builds a repaired copy, which is
    // copied into a string and then freed.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), &end))
        return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

}  // namespace pangoshared
