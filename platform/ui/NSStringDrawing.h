#pragma once
// Drawing plain text in one font, laid out as TextMeasure.h measures it: every line as
// tall as the font's line height, lines within the rectangle's height (the first always),
// text from the rectangle's top.

#include <string_view>

#include "CGContext.h"
#include "Geometry.h"
#include "TextMeasure.h"
#include "UIFont.h"

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };

// Draws into the given context in the colour. Lines break at the rectangle's width by the
// mode; numberOfLines > 0 limits the lines. Where text is left over, the last line drawn
// ends (TruncatingTail), starts (TruncatingHead) or has in its middle (TruncatingMiddle)
// "…", or is cut at the edge (the other modes). Answers the size of the text drawn.
CGSize drawText(CGContext& context, std::string_view text, const CGRect& rect, const UIFont& font,
                const CGColor& color, LineBreakMode mode = LineBreakMode::WordWrap,
                NSTextAlignment alignment = NSTextAlignment::Left, int numberOfLines = 0);

// The same into the current context in its fill colour (nothing without one).
CGSize drawStringInRect(std::string_view text, const CGRect& rect, const UIFont& font,
                        LineBreakMode mode = LineBreakMode::WordWrap,
                        NSTextAlignment alignment = NSTextAlignment::Left);
// One line from the point (the top-left of the line).
CGSize drawStringAtPoint(std::string_view text, CGPoint point, const UIFont& font);
