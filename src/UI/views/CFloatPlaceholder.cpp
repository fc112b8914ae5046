/*
 * Drives a floating title label and a plain placeholder label through the editing events of a text
 * input. editingBegan, editingEnded and textChanged first restyle the title from a Looks, then
 * fade the placeholder with hideLabel and move the title with floatLabel. The title's alpha serves
 * as its only state: alpha 1 means it is up, and alpha 0 means it is down. Looks::styleTexts fills
 * the two attributed strings that the editing calls later pass to styleLabel.
 */
#include "CFloatPlaceholder.h"

#include "UIView.h"

void CFloatPlaceholder::floatLabel(const std::shared_ptr<CStaticTextLabel>& label,
                                   CGFloat lineHeight, bool up, bool animated) {
    if (!label) return;
    const double target = up ? 1 : 0;
    // Alpha doubles as the position flag, so a second "up" call returns here instead of shifting
    // the frame again and drifting the label.
    if (label->alpha() == target) return;
    // Example: lineHeight 20 and label height 14 give a shift of 17, so going up subtracts 17 from
    // origin.y and going down adds 17 back.
    const CGFloat shift = (lineHeight + label->frame().size.height) / 2;
    // Captures the shared pointer by value, so the label stays alive until an animation block
    // runs.
    auto change = [label, target, shift] {
        label->setAlpha(target);
        CGRect f = label->frame();
        f.origin.y += target == 1 ? -shift : shift;
        label->setFrame(f);
    };
    if (animated) {
        UIView::animateWithDuration(kAnimationDuration, change);
    } else {
        change();
    }
}

void CFloatPlaceholder::hideLabel(const std::shared_ptr<CStaticTextLabel>& label, bool hidden,
                                  bool animated) {
    if (!label) return;
    const double target = hidden ? 0 : 1;
    // Same no-op rule as floatLabel: an already faded or shown label is left alone.
    if (label->alpha() == target) return;
    if (animated) {
        UIView::animateWithDuration(kAnimationDuration,
                                    [label, target] { label->setAlpha(target); });
    } else {
        label->setAlpha(target);
    }
}

void CFloatPlaceholder::styleLabel(const std::shared_ptr<CStaticTextLabel>& label,
                                   const std::shared_ptr<UIColor>& color,
                                   const std::shared_ptr<NSAttributedString>& text) {
    if (!label) return;
    // A colour wins over text; the text is applied only when no colour is given.
    if (color) {
        label->setTextColor(color);
    } else if (text) {
        label->setAttributedString(text);
    }
}

std::shared_ptr<NSAttributedString> CFloatPlaceholder::Looks::styleTexts(
    const std::string& text, const CAttributedStringStyler& focused,
    const CAttributedStringStyler& unfocused) {
    if (!focused || !unfocused) return nullptr;
    auto styled = [&text](const CAttributedStringStyler& styler) {
        // Every call of the maker makes a new string; the last one counts.
        std::shared_ptr<NSMutableAttributedString> last;
        // If the styler never calls the maker, last stays empty and that side's string is null.
        styler([&text, &last] {
            last = NSMutableAttributedString::initWithString(text);
            return last;
        });
        return std::shared_ptr<NSAttributedString>(last);
    };
    attString = styled(focused);
    unFocusAttString = styled(unfocused);
    // The unfocused string is answered first, because a title starts unfocused.
    return unFocusAttString ? unFocusAttString : attString;
}

void CFloatPlaceholder::Looks::showFocusedText(
    const std::shared_ptr<CStaticTextLabel>& title) const {
    if (attString && title) title->setAttributedString(attString);
}

void CFloatPlaceholder::Looks::showUnfocusedText(
    const std::shared_ptr<CStaticTextLabel>& title) const {
    if (unFocusAttString && title) title->setAttributedString(unFocusAttString);
}

void CFloatPlaceholder::editingBegan(const std::shared_ptr<CStaticTextLabel>& title,
                                     const std::shared_ptr<CStaticTextLabel>& plain,
                                     CGFloat lineHeight, const Looks& looks) {
    styleLabel(title, looks.color, looks.attString);
    // With willInput the title rises as soon as editing begins, whatever the text.
    if (!looks.willInput) return;
    hideLabel(plain, true, true);
    floatLabel(title, lineHeight, true, true);
}

void CFloatPlaceholder::editingEnded(const std::shared_ptr<CStaticTextLabel>& title,
                                     const std::shared_ptr<CStaticTextLabel>& plain,
                                     CGFloat lineHeight, const Looks& looks, bool empty) {
    styleLabel(title, looks.unfocusColor, looks.unFocusAttString);
    // With willInput, the title sinks at the end of editing only when the field was left empty;
    // with text it stays up.
    if (!looks.willInput || !empty) return;
    hideLabel(plain, false, true);
    floatLabel(title, lineHeight, false, true);
}

void CFloatPlaceholder::textChanged(const std::shared_ptr<CStaticTextLabel>& title,
                                    const std::shared_ptr<CStaticTextLabel>& plain,
                                    CGFloat lineHeight, const Looks& looks, bool empty) {
    // Only controls without willInput follow the text. Typing the first character hides the
    // placeholder and raises the title, and clearing the text reverses both.
    if (looks.willInput) return;
    hideLabel(plain, !empty, true);
    floatLabel(title, lineHeight, !empty, true);
}
