#pragma once
// The floating placeholder both text inputs share: a label that fades in and rises above the
// text when the user starts typing (and sinks and fades back when the text is emptied), the
// plain placeholder that fades out meanwhile, and the colour or text the floating label takes
// with and without focus.

#include <memory>

#include "CStaticTextLabel.h"
#include "Geometry.h"
#include "NSAttributedString.h"
#include "UIColor.h"

class CFloatPlaceholder {
public:
    static constexpr double kAnimationDuration = 0.3;

    // Up: shown and moved up by half the text line plus half its own height; down: the reverse.
    // Nothing happens when the label is already there.
    static void floatLabel(const std::shared_ptr<CStaticTextLabel>& label, CGFloat lineHeight,
                           bool up, bool animated);
    // Fades the plain placeholder out (hidden) or in.
    static void hideLabel(const std::shared_ptr<CStaticTextLabel>& label, bool hidden,
                          bool animated);
    // The colour when one is set, else the styled text, for a change of focus.
    static void styleLabel(const std::shared_ptr<CStaticTextLabel>& label,
                           const std::shared_ptr<UIColor>& color,
                           const std::shared_ptr<NSAttributedString>& text);
};
