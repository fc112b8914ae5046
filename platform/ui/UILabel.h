#pragma once
// A label: text in one font and colour, drawn within its bounds, centred vertically.
// Lines break by the line-break mode; numberOfLines limits them (1 by default, 0 for as
// many as fit); text left over is truncated at the tail by default ("…").
//
// This is the core of the label; attributed text and the finer controls come with the
// controls of the UI layer.

#include <memory>
#include <string>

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
    void setText(std::string text);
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

    std::string m_text;
    std::shared_ptr<UIFont> m_font;
    std::shared_ptr<UIColor> m_textColor;
    std::shared_ptr<UIColor> m_highlightedTextColor;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    int m_numberOfLines = 1;
    LineBreakMode m_lineBreakMode = LineBreakMode::TruncatingTail;
    bool m_highlighted = false;
    bool m_enabled = true;
};
