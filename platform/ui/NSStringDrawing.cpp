/*
 * Draws UTF-8 text into a cairo-backed context with pango, one layout line at a time, so that each
 * line can be placed and counted, and the last one can be replaced by a shortened layout when text
 * is left over. drawText does the work under the shared pango lock. drawStringInRect and
 * drawStringAtPoint only find the current context and pass its fill colour. The caller's current
 * path is copied before drawing and put back after, and the clip and operator are undone by a
 * save/restore pair.
 */
#include "NSStringDrawing.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "CGContextCairo.h"
#include "PangoShared.h"
#include "UIGraphics.h"

namespace {

// An extent counts as unbounded when it is NaN or at least kTextUnboundedExtent. An unbounded
// width turns off wrapping and clipping, and an unbounded height removes the height cap on lines.
bool unlimited(CGFloat extent) {
    return std::isnan(extent) || extent >= kTextUnboundedExtent;
}

// Converts points to pango units, rounded, with zero or negative extents giving 0; for example,
// 100.4 points becomes lround(100.4 × 1024) = 102810.
int pangoExtent(CGFloat extent) {
    if (extent <= 0) return 0;
    return static_cast<int>(std::lround(extent * PANGO_SCALE));
}

// Each call makes a new layout on the shared context, which the caller releases with
// g_object_unref; it runs with the pango lock held.
PangoLayout* newLayout(const std::string& text, const UIFont& font) {
    PangoLayout* layout = pango_layout_new(pangoshared::context());
    pangoshared::FontDescription description(font);
    pango_layout_set_font_description(layout, description.get());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    return layout;
}

// Only the three truncating modes ellipsize; wrapping and clipping modes map to none, so their
// overflow lines are simply not drawn.
PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
    switch (mode) {
        case LineBreakMode::TruncatingHead:
            return PANGO_ELLIPSIZE_START;
        case LineBreakMode::TruncatingMiddle:
            return PANGO_ELLIPSIZE_MIDDLE;
        case LineBreakMode::TruncatingTail:
            return PANGO_ELLIPSIZE_END;
        default:
            return PANGO_ELLIPSIZE_NONE;
    }
}

}  // namespace

CGSize drawText(CGContext& context, std::string_view text, const CGRect& rect, const UIFont& font,
                const CGColor& color, LineBreakMode mode, NSTextAlignment alignment,
                int numberOfLines) {
    const std::string valid = pangoshared::validText(text);
    const CGRect r = CGRectStandardize(rect);
    // Empty text or a non-finite origin draws nothing and answers a zero size; a NaN width is not
    // rejected here but reads as unbounded.
    if (valid.empty() || !std::isfinite(r.origin.x) || !std::isfinite(r.origin.y)) return {};
    const CGFloat lineHeight = font.lineHeight();
    const bool wrap = !unlimited(r.size.width);

    cairo_t* cr = cairoOf(context);
    // The path is copied and cleared here because cairo_save does not keep the path, and the
    // move_to calls below would otherwise land in the caller's path.
    cairo_path_t* path = cairo_copy_path(cr);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_set_operator(cr, cairoOperator(context.blendMode()));
    // Components are clamped to 0–1, and alpha is also scaled by the context's alpha; for example,
    // 0.8 in a context at 0.5 draws at 0.4.
    cairo_set_source_rgba(cr, std::clamp(color.red, 0.0, 1.0), std::clamp(color.green, 0.0, 1.0),
                          std::clamp(color.blue, 0.0, 1.0),
                          std::clamp(color.alpha, 0.0, 1.0) * context.alpha());
    // An unbounded height clips at 1e7 points below the top instead of at the rectangle's bottom.
    if (mode == LineBreakMode::Clip && wrap) {
        // Cut at the edges of the rectangle.
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width,
                        unlimited(r.size.height) ? 1e7 : r.size.height);
        cairo_clip(cr);
    }

    CGSize drawn{};
    {
        std::lock_guard<std::mutex> lock(pangoshared::mutex());
        PangoLayout* layout = newLayout(valid, font);
        if (wrap) {
            pango_layout_set_width(layout, pangoExtent(r.size.width));
            pango_layout_set_wrap(layout, mode == LineBreakMode::CharacterWrap
                                              ? PANGO_WRAP_CHAR
                                              : PANGO_WRAP_WORD_CHAR);
        }
        // The count follows wrapping; without a width, only hard line breaks split the text.
        const int total = pango_layout_get_line_count(layout);
        // Whole lines within the height (the first always), and within the line limit.
        int visible = total;
        // A height of 50 with 20-point lines allows floor(2.5) = 2 lines. The 1e-9 keeps an exact
        // 60/20 from rounding down to 2, and max(1, …) keeps one line when the height is smaller
        // than a line.
        if (!unlimited(r.size.height) && lineHeight > 0)
            visible = std::min(
                visible,
                std::max(1, static_cast<int>(std::floor(r.size.height / lineHeight + 1e-9))));
        if (numberOfLines > 0) visible = std::min(visible, numberOfLines);
        const PangoEllipsizeMode ellipsize = ellipsizeMode(mode);

        for (int i = 0; i < visible; ++i) {
            PangoLayoutLine* line = pango_layout_get_line_readonly(layout, i);
            PangoLayout* truncated = nullptr;
            // The last line drawn, with text left over: that line and the rest of the text,
            // on one line, shortened with "…".
            if (i == visible - 1 && visible < total && ellipsize != PANGO_ELLIPSIZE_NONE && wrap) {
                // start_index is a byte offset into valid, so substr resumes at that line's first
                // character; single-paragraph mode folds the remaining newlines into one line that
                // is ellipsized as a whole.
                truncated = newLayout(valid.substr(static_cast<size_t>(line->start_index)), font);
                pango_layout_set_single_paragraph_mode(truncated, TRUE);
                pango_layout_set_width(truncated, pangoExtent(r.size.width));
                pango_layout_set_ellipsize(truncated, ellipsize);
                line = pango_layout_get_line_readonly(truncated, 0);
            }
            PangoRectangle logical;
            pango_layout_line_get_extents(line, nullptr, &logical);
            const CGFloat width = pangoshared::points(logical.width);
            CGFloat x = r.origin.x;
            // Centre and right alignment need a width, so without wrapping every line starts at
            // the origin's x. Justified and Natural are drawn as Left.
            if (wrap && alignment == NSTextAlignment::Center) x += (r.size.width - width) / 2;
            if (wrap && alignment == NSTextAlignment::Right) x += r.size.width - width;
            // Lines sit on a fixed pitch of the font's line height, each with its baseline one
            // ascender below its top; for example, with 20-point lines and an ascender of 15, line
            // i = 2 has its baseline at y + 55.
            cairo_move_to(cr, x, r.origin.y + i * lineHeight + font.ascender());
            pango_cairo_show_layout_line(cr, line);
            cairo_new_path(cr);
            drawn.width = std::max(drawn.width, width);
            // The answered width is the widest logical line and the height is lines drawn times
            // line height; for example, three lines at 20 give 60 whatever the rectangle's height.
            drawn.height += lineHeight;
            if (truncated) g_object_unref(truncated);
        }
        g_object_unref(layout);
    }
    // State is restored first, and then the caller's path is appended onto an empty path; a copy
    // whose status is not success is dropped.
    cairo_restore(cr);
    cairo_new_path(cr);
    if (path->status == CAIRO_STATUS_SUCCESS) cairo_append_path(cr, path);
    cairo_path_destroy(path);
    return drawn;
}

CGSize drawStringInRect(std::string_view text, const CGRect& rect, const UIFont& font,
                        LineBreakMode mode, NSTextAlignment alignment) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return {};
    // numberOfLines stays 0 here, so only the rectangle's height limits the lines.
    return drawText(*context, text, rect, font, context->fillColor(), mode, alignment);
}

CGSize drawStringAtPoint(std::string_view text, CGPoint point, const UIFont& font) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return {};
    // The unbounded size disables wrapping and clipping, and the limit of 1 draws only the text
    // before its first hard line break.
    return drawText(*context, text, {point, {kTextUnboundedExtent, kTextUnboundedExtent}}, font,
                    context->fillColor(), LineBreakMode::Clip, NSTextAlignment::Left, 1);
}
