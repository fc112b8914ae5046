/*
 * Lays out and draws a label's text. Each setter stores its value and calls setNeedsDisplay, most
 * of them only when the value changes. drawRect gets a vertically centred rectangle from
 * textRectForBounds, which is built on measure. drawTextInRect then draws one of two things: the
 * styled attributed string, placed as one block by the alignment, or the plain text in drawingFont
 * with an optional shadow drawn first. drawingFont searches down in half-point steps for a size at
 * which one line fits the width. styledAttributedText fills in the label's font and colour
 * wherever runs lack them.
 */
#include "UILabel.h"

#include <algorithm>
#include <cmath>

#include "UIGraphics.h"

UILabel::UILabel(CGRect frame)
    : UIView(frame),
      m_font(UIFont::systemFontOfSize(UIFont::kDefaultPointSize)),
      m_textColor(UIColor::blackColor()) {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Redraw mode means a bounds change draws the text again rather than stretching the old
    // bitmap.
    setContentMode(UIViewContentMode::Redraw);
}

void UILabel::setText(std::string text) {
    // The early return needs no attributed text, so setting the same string still drops attributed
    // text that was set.
    if (text == m_text && !m_attributedText) return;
    m_text = std::move(text);
    m_attributedText.reset();
    setNeedsDisplay();
}

void UILabel::setAttributedText(std::shared_ptr<NSAttributedString> text) {
    // m_text mirrors the attributed characters, so the empty-text checks elsewhere cover
    // attributed text too; a null string leaves no text.
    m_text = text ? text->string() : std::string();
    m_attributedText = std::move(text);
    setNeedsDisplay();
}

std::shared_ptr<NSAttributedString> UILabel::styledAttributedText() const {
    // Requires m_attributedText to be non-null, which both callers check first. Additions go to
    // `styled`, while both enumerations read m_attributedText.
    auto styled = std::make_shared<NSMutableAttributedString>(*m_attributedText);
    const NSRange all{0, m_attributedText->length()};
    m_attributedText->enumerateAttribute(
        NSFontAttributeName, all, 0, [&](const Value& value, NSRange range, bool&) {
            // Only runs with no font get the label's font; runs with their own font keep it.
            if (value.isNil()) styled->addAttribute(NSFontAttributeName, m_font, range);
        });
    const auto highlighted = m_highlighted ? m_highlightedTextColor : nullptr;
    m_attributedText->enumerateAttributes(
        all, 0, [&](const Dictionary& attributes, NSRange range, bool&) {
            const bool coloured = attributes.contains(NSForegroundColorAttributeName) ||
                                  attributes.contains(kCTForegroundColorAttributeName);
            // When highlighted, every run is recoloured, even one with its own colour, and the CT
            // colour key is removed so it cannot compete. Otherwise the label's colour fills only
            // runs that have neither colour key.
            if (highlighted) {
                styled->removeAttribute(kCTForegroundColorAttributeName, range);
                styled->addAttribute(NSForegroundColorAttributeName, highlighted, range);
            } else if (!coloured) {
                styled->addAttribute(NSForegroundColorAttributeName, m_textColor, range);
            }
        });
    return styled;
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
    // A null font restores the default system font.
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::kDefaultPointSize);
    setNeedsDisplay();
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color) {
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(std::shared_ptr<UIColor> color) {
    m_highlightedTextColor = std::move(color);
    if (m_highlighted) setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // Negative counts become 0, meaning as many lines as fit.
    lines = std::max(0, lines);
    if (lines == m_numberOfLines) return;
    m_numberOfLines = lines;
    setNeedsDisplay();
}

void UILabel::setLineBreakMode(LineBreakMode mode) {
    if (mode == m_lineBreakMode) return;
    m_lineBreakMode = mode;
    setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSize = adjusts;
    setNeedsDisplay();
}

void UILabel::setMinimumFontSize(CGFloat size) {
    // A NaN or infinite size becomes 0, and a negative size is raised to 0.
    m_minimumFontSize = std::isfinite(size) ? std::max<CGFloat>(0, size) : 0;
    setNeedsDisplay();
}

void UILabel::setMinimumScaleFactor(CGFloat factor) {
    // The factor is kept within 0 to 1, and a non-finite factor becomes 0.
    m_minimumScaleFactor = std::isfinite(factor) ? std::clamp<CGFloat>(factor, 0, 1) : 0;
    setNeedsDisplay();
}

void UILabel::setShadowColor(std::shared_ptr<UIColor> color) {
    m_shadowColor = std::move(color);
    setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
    m_shadowOffset = offset;
    setNeedsDisplay();
}

std::shared_ptr<UIFont> UILabel::drawingFont() const {
    const CGFloat width = bounds().size.width;
    // Shrinking needs adjusting on, exactly one line, some text and a positive width; the `!(width
    // > 0)` form also rejects NaN.
    if (!m_adjustsFontSize || m_numberOfLines != 1 || m_text.empty() || !(width > 0)) return m_font;
    const CGFloat full = m_font->pointSize();
    // Neither minimum set: the font's own size is the minimum (nothing shrinks).
    const CGFloat least = std::max(m_minimumFontSize, full * m_minimumScaleFactor);
    // For example, with a 17-point font, a scale factor of 0.5 and no minimum size, least is 8.5,
    // so the floor is 8.5; a floor above the font's size is capped at it.
    const CGFloat floor = least > 0 ? std::min(full, least) : full;
    auto make = [&](CGFloat size) {
        // Shrunk fonts are rebuilt as system fonts, bold or regular only, so any other typeface is
        // not kept.
        return m_font->isBold() ? UIFont::boldSystemFontOfSize(size)
                                : UIFont::systemFontOfSize(size);
    };
    // When the text fits, the label's own font object is returned; textRectForBounds compares
    // pointers to tell whether the font shrank.
    if (measureTextLine(m_text, *m_font).width <= width) return m_font;
    // Half points down from the full size; a floor of 0 still stops at one point.
    for (CGFloat size = std::ceil(full * 2) / 2 - 0.5; size > std::max<CGFloat>(floor, 1);
         size -= 0.5) {
        auto font = make(size);
        if (measureTextLine(m_text, *font).width <= width) return font;
    }
    // Nothing fitted above the floor, so the text draws at the floor and truncates.
    return make(std::max<CGFloat>(floor, 1));
}

CGSize UILabel::measure(CGSize bounds, int lines) const {
    if (m_text.empty()) return CGSizeZero;
    if (m_attributedText) {
        const auto styled = styledAttributedText();
        // One line keeps its natural width, capped at the bounds width.
        if (lines == 1) {
            CGSize s = styled->size();
            s.width = std::min(s.width, bounds.width);
            return s;
        }
        return styled->boundingRectWithSize(bounds, NSStringDrawingUsesLineFragmentOrigin).size;
    }
    if (lines == 1) {
        CGSize s = measureTextLine(m_text, *m_font);
        s.width = std::min(s.width, bounds.width);
        return s;
    }
    CGSize limit = bounds;
    // A positive line count caps the height: a line height of 20 with 3 lines in 100 points of
    // height gives 60.
    if (lines > 0) limit.height = std::min(limit.height, m_font->lineHeight() * lines);
    // Measuring keeps the first line even when the height is smaller.
    const LineBreakMode wrap = m_lineBreakMode == LineBreakMode::CharacterWrap
                                   ? LineBreakMode::CharacterWrap
                                   : LineBreakMode::WordWrap;
    // The truncating modes are measured as word wrap.
    return measureText(m_text, *m_font, limit, wrap);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (m_text.empty()) return CGSizeZero;
    // A zero, negative or NaN extent is treated as unbounded.
    if (!(size.width > 0)) size.width = kTextUnboundedExtent;
    if (!(size.height > 0)) size.height = kTextUnboundedExtent;
    // One line is measured at full width, so the text is never wrapped to the width offered.
    if (m_numberOfLines == 1) size.width = kTextUnboundedExtent;
    const CGSize s = measure(size, m_numberOfLines);
    // For example, a measured 52.3 by 20.1 is reported as 53 by 21.
    return CGSize{std::ceil(s.width), std::ceil(s.height)};
}

CGSize UILabel::intrinsicContentSize() const {
    if (m_text.empty()) return CGSizeZero;
    return sizeThatFits(CGSize{kTextUnboundedExtent, kTextUnboundedExtent});
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
    CGSize s = measure(bounds.size, numberOfLines);
    // A shrunk one-line text is as tall as its smaller font.
    if (const auto font = drawingFont(); font != m_font && !m_text.empty())
        s.height = font->lineHeight();
    // Centred vertically (text taller than the bounds overflows both edges alike).
    CGRect r = bounds;
    r.size.height = s.height;
    // For example, bounds 44 tall with text 20 tall put the text at y 12.
    r.origin.y = bounds.origin.y + (bounds.size.height - s.height) / 2;
    return r;
}

CGColor UILabel::currentColor() const {
    CGColor c =
        (m_highlighted && m_highlightedTextColor ? m_highlightedTextColor : m_textColor)->cgColor();
    // For example, a disabled label with colour alpha 0.9 draws at 0.3.
    if (!m_enabled) c.alpha /= 3;
    return c;
}

void UILabel::drawTextInRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Without a current graphics context nothing is drawn.
    if (!context || m_text.empty()) return;
    if (m_attributedText) {
        const auto styled = styledAttributedText();
        // Placed as one block as wide as its widest line (rounded up, so that laying it out
        // again in that width breaks no line).
        const CGFloat width = std::min(
            rect.size.width,
            std::ceil(styled->boundingRectWithSize(rect.size, NSStringDrawingUsesLineFragmentOrigin)
                          .size.width));
        // Left alignment, and any other alignment, keeps the whole rectangle. For example, a
        // 120-wide block centred in 200 moves right by 40 and narrows to 120.
        if (m_alignment == NSTextAlignment::Center) {
            rect.origin.x += (rect.size.width - width) / 2;
            rect.size.width = width;
        } else if (m_alignment == NSTextAlignment::Right) {
            rect.origin.x += rect.size.width - width;
            rect.size.width = width;
        }
        // This path skips the shadow, drawingFont, the line count and the disabled dimming.
        styled->drawInRect(rect);
        return;
    }
    const auto font = drawingFont();
    // The shadow is drawn first so the text lands on top of it.
    if (m_shadowColor) {
        const CGRect shadowRect = CGRectOffset(rect, m_shadowOffset.width, m_shadowOffset.height);
        drawText(*context, m_text, shadowRect, *font, m_shadowColor->cgColor(), m_lineBreakMode,
                 m_alignment, m_numberOfLines);
    }
    drawText(*context, m_text, rect, *font, currentColor(), m_lineBreakMode, m_alignment,
             m_numberOfLines);
}

void UILabel::drawRect(CGRect rect) {
    if (m_text.empty()) {
        UIView::drawRect(rect);  // nothing to draw: keeps no bitmap
        return;
    }
    drawTextInRect(textRectForBounds(bounds(), m_numberOfLines));
}
