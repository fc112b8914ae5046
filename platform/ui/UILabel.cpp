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
    setContentMode(UIViewContentMode::Redraw);
}

void UILabel::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    setNeedsDisplay();
}

void UILabel::setFont(std::shared_ptr<UIFont> font) {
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

CGSize UILabel::measure(CGSize bounds, int lines) const {
    if (m_text.empty()) return CGSizeZero;
    if (lines == 1) {
        CGSize s = measureTextLine(m_text, *m_font);
        s.width = std::min(s.width, bounds.width);
        return s;
    }
    CGSize limit = bounds;
    if (lines > 0) limit.height = std::min(limit.height, m_font->lineHeight() * lines);
    // Measuring keeps the first line even when the height is smaller.
    const LineBreakMode wrap = m_lineBreakMode == LineBreakMode::CharacterWrap
                                   ? LineBreakMode::CharacterWrap
                                   : LineBreakMode::WordWrap;
    return measureText(m_text, *m_font, limit, wrap);
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (m_text.empty()) return CGSizeZero;
    if (!(size.width > 0)) size.width = kTextUnboundedExtent;
    if (!(size.height > 0)) size.height = kTextUnboundedExtent;
    if (m_numberOfLines == 1) size.width = kTextUnboundedExtent;
    const CGSize s = measure(size, m_numberOfLines);
    return CGSize{std::ceil(s.width), std::ceil(s.height)};
}

CGSize UILabel::intrinsicContentSize() const {
    if (m_text.empty()) return CGSizeZero;
    return sizeThatFits(CGSize{kTextUnboundedExtent, kTextUnboundedExtent});
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
    const CGSize s = measure(bounds.size, numberOfLines);
    // Centred vertically (text taller than the bounds overflows both edges alike).
    CGRect r = bounds;
    r.size.height = s.height;
    r.origin.y = bounds.origin.y + (bounds.size.height - s.height) / 2;
    return r;
}

CGColor UILabel::currentColor() const {
    CGColor c =
        (m_highlighted && m_highlightedTextColor ? m_highlightedTextColor : m_textColor)->cgColor();
    if (!m_enabled) c.alpha /= 3;
    return c;
}

void UILabel::drawTextInRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context || m_text.empty()) return;
    drawText(*context, m_text, rect, *m_font, currentColor(), m_lineBreakMode, m_alignment,
             m_numberOfLines);
}

void UILabel::drawRect(CGRect rect) {
    if (m_text.empty()) {
        UIView::drawRect(rect);  // nothing to draw: keeps no bitmap
        return;
    }
    drawTextInRect(textRectForBounds(bounds(), m_numberOfLines));
}
