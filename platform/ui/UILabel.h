#pragma once
// A label: text in one font and colour, drawn within its bounds, centred vertically.
// Lines break by the line-break mode; numberOfLines limits them (1 by default, 0 for as
// many as fit); text left over is truncated at the tail by default ("…").
//
// A one-line label that adjusts its font size to fit its width draws in the largest size,
// in half points down to its minimum (the minimum font size, or the font's size times the
// minimum scale factor, whichever is larger), at which the text fits; at the minimum it
// truncates. A shadow colour draws the text once more beneath, moved by the shadow offset.
//
// Attributed text draws with its own attributes (underlines, colours, fonts); where a run
// has no font or colour the label's stand in, and a highlighted label with a highlighted
// colour draws all of it in that colour. It is laid out within the width and placed by
// the alignment as one block.

#include <memory>
#include <string>

#include "NSAttributedString.h"
#include "NSStringDrawing.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIView.h"

class UILabel : public UIView {
public:
    explicit UILabel(CGRect frame = CGRect{});

    std::string className() const override { return "UILabel"; }

    const std::string& text() const { return m_text; }
    // Drops the attributed text.
    void setText(std::string text);
    // None unless set; setting it sets text to its characters (none: no text).
    const std::shared_ptr<NSAttributedString>& attributedText() const { return m_attributedText; }
    void setAttributedText(std::shared_ptr<NSAttributedString> text);
    // The system font of 17 points by default; none restores it.
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont> font);
    // Black by default; none restores it.
    const std::shared_ptr<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::shared_ptr<UIColor> color);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    // Disabled text draws greyed (its colour at a third of its alpha).
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode mode);

    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    // 0 by default (no limit of its own).
    CGFloat minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(CGFloat size);
    // 0 by default (no limit of its own).
    CGFloat minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(CGFloat factor);
    // The font the text is drawn in at the present width (the font unless it shrinks).
    std::shared_ptr<UIFont> drawingFont() const;
    const std::shared_ptr<UIColor>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::shared_ptr<UIColor> color);
    // (0, −1) by default.
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset);

    // The size of the text laid out within the size (one line: its whole width), rounded
    // up to whole points; zero for no text.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    // The rectangle the text takes within the bounds, limited to the lines allowed.
    virtual CGRect textRectForBounds(CGRect bounds, int numberOfLines) const;
    // Draws the text into the rectangle (the bounds, from drawRect).
    virtual void drawTextInRect(CGRect rect);
    void drawRect(CGRect rect) override;

private:
    CGSize measure(CGSize bounds, int lines) const;
    CGColor currentColor() const;
    // The attributed text with the label's font and colour where it has none.
    std::shared_ptr<NSAttributedString> styledAttributedText() const;

    std::string m_text;
    std::shared_ptr<NSAttributedString> m_attributedText;
    std::shared_ptr<UIFont> m_font;
    std::shared_ptr<UIColor> m_textColor;
    std::shared_ptr<UIColor> m_highlightedTextColor;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncatingTail;
    std::shared_ptr<UIColor> m_shadowColor;
    CGSize m_shadowOffset{0, -1};
    CGFloat m_minimumFontSize = 0;
    CGFloat m_minimumScaleFactor = 0;
    bool m_adjustsFontSize = false;
    bool m_highlighted = false;
    bool m_enabled = true;
};
