/*
 * Implements the number field. Text proposed by the keypad passes through the delegate's rewrite,
 * is set, and then reaches only the listeners registered under the private editing-changed bit.
 * addTarget and removeTarget move a mask of exactly editing-changed onto that bit, so the
 * platform's own editing-changed sends never reach those listeners.
 */
#include "CNumberTextField.h"

#include "Text.h"

CNumberTextField::CNumberTextField(CGRect frame) : UITextField(frame) {
    setNumberKeyBoardType(kNumberKeyBoardTypeDecimal);
}

CNumberTextField::~CNumberTextField() = default;

std::string CNumberTextField::rewrittenText(const std::string& proposed) {
    auto owner = std::dynamic_pointer_cast<CNumberTextFieldDelete>(delegate().lock());
    // With no number-field delegate, or one that does not declare the operation, the proposed text
    // is kept as it is.
    if (!owner || !owner->responds(CNumberTextFieldDeleteOp::TextWillChange)) return proposed;
    return owner->numberTextFieldTextWillChange(*this, proposed);
}

void CNumberTextField::setNumberText(const std::string& proposed) {
    // A delegate or listener may let go of this field while told; it stays until done.
    const auto keep = std::dynamic_pointer_cast<UITextField>(weak_from_this().lock());
    const std::string next = rewrittenText(proposed);
    // Only when the text goes from empty to one UTF-16 unit, and the field is still owned, is the
    // clear button's action replaced, so that clearing runs through the rewrite and the listeners.
    if (text().empty() && text::utf16Length(next) == 1 && keep) {
        UITextFieldExtend::exchangeClearBtnClearResponse(keep, [](UITextField& field) {
            if (auto* number = dynamic_cast<CNumberTextField*>(&field)) number->clearTextBtnClick();
        });
    }
    setText(next);
    responseNumberTextFieldEditingChanged();
}

void CNumberTextField::clearTextBtnClick() {
    // Holds the field alive while the rewrite and the listeners run.
    const auto keep = weak_from_this().lock();
    setText(rewrittenText(std::string()));
    responseNumberTextFieldEditingChanged();
}

std::string CNumberTextField::mathNumberText(const std::string& proposed) const {
    // An empty proposal becomes "0" while the field shows text; for example, deleting the last
    // digit of "7" proposes "" and gets "0".
    if (proposed.empty()) return text().empty() ? std::string() : std::string("0");
    const int type = numberKeyBoardType();
    // Example on the decimal keypad: "05" becomes "5", "0." stays, and "005" passes unchanged
    // because it has three characters.
    const bool leadingZeroPair = text::utf16Length(proposed) == 2 && proposed[0] == '0';
    if (type == kNumberKeyBoardTypeInteger && leadingZeroPair) return proposed.substr(1);
    if (type == kNumberKeyBoardTypeDecimal && leadingZeroPair && proposed != "0.")
        return proposed.substr(1);
    return proposed;
}

void CNumberTextField::responseNumberTextFieldEditingChanged() {
    // Only the registrations moved off editing-changed hear it: a listener of other events
    // of the field is not told of every change.
    if ((allControlEvents() & kNumberTextFieldEditingChanged) == 0) return;
    // The private bit is sent only when some registration uses it.
    sendActionsForControlEvents(kNumberTextFieldEditingChanged);
}

unsigned CNumberTextField::remappedEvents(unsigned events) {
    // Only an exact match is moved: editing-changed combined with another bit passes as it is.
    return events == UIControlEventEditingChanged ? kNumberTextFieldEditingChanged : events;
}

void CNumberTextField::addTarget(const void* target, UIControlAction action, unsigned events) {
    UITextField::addTarget(target, std::move(action), remappedEvents(events));
}

void CNumberTextField::removeTarget(const void* target, const std::string& action,
                                    unsigned events) {
    UITextField::removeTarget(target, action, remappedEvents(events));
}
