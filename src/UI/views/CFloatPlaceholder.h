#pragma once
// The floating placeholder both text inputs share: a label that fades in and rises above the
// text when the user starts typing (and sinks and fades back when the text is emptied), the
// plain placeholder that fades out meanwhile, and the colour or text the floating label takes
// with and without focus.

#include <functional>
#include <memory>
#include <string>

#include "CStaticTextLabel.h"
#include "Geometry.h"
#include "NSAttributedString.h"
#include "UIColor.h"

// Hands out new mutable attributed strings holding one text, for a styling block to style.
using CAttributedStringMaker = std::function<std::shared_ptr<NSMutableAttributedString>()>;
using CAttributedStringStyler = std::function<void(const CAttributedStringMaker& make)>;

class CFloatPlaceholder {
public:
    static constexpr double kAnimationDuration = 0.3;

    // How a control's floating title looks with and without focus, and whether it rises as
    // soon as editing begins (else once there is text).
    struct Looks {
        std::shared_ptr<UIColor> color;
        std::shared_ptr<UIColor> unfocusColor;
        std::shared_ptr<NSAttributedString> attString;
        std::shared_ptr<NSAttributedString> unFocusAttString;
        bool willInput = false;

        // Each styler is handed a maker of strings holding the text; the last string made by
        // the first becomes the focused text, by the second the unfocused one. Answers the
        // text the title shows first (the unfocused one, else the focused one); with a
        // styler missing nothing changes and none is answered.
        std::shared_ptr<NSAttributedString> styleTexts(const std::string& text,
                                                       const CAttributedStringStyler& focused,
                                                       const CAttributedStringStyler& unfocused);
        // The focused or the unfocused text on the title, when both are there.
        void showFocusedText(const std::shared_ptr<CStaticTextLabel>& title) const;
        void showUnfocusedText(const std::shared_ptr<CStaticTextLabel>& title) const;
    };

    // The moments the title follows: editing began, editing ended with the text empty or
    // not, the text changed to empty or not. `plain` is the placeholder that fades while the
    // title is up; `lineHeight` the text line the title rises above.
    static void editingBegan(const std::shared_ptr<CStaticTextLabel>& title,
                             const std::shared_ptr<CStaticTextLabel>& plain, CGFloat lineHeight,
                             const Looks& looks);
    static void editingEnded(const std::shared_ptr<CStaticTextLabel>& title,
                             const std::shared_ptr<CStaticTextLabel>& plain, CGFloat lineHeight,
                             const Looks& looks, bool empty);
    static void textChanged(const std::shared_ptr<CStaticTextLabel>& title,
                            const std::shared_ptr<CStaticTextLabel>& plain, CGFloat lineHeight,
                            const Looks& looks, bool empty);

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
