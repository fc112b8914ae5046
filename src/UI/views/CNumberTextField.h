#pragma once
// A text field for numbers typed on the program's own keypad.
//
// It starts with the decimal keypad type. The keypad sets its text through setNumberText,
// which first lets the delegate rewrite the proposed text (the usual rewrite is
// mathNumberText, the leading-zero rules). Listeners registered for editing-changed hear only
// the changes the field makes itself (setNumberText and its clear action), never the
// platform's own edits (typing, pasting): such a registration is moved to a private event bit
// that the platform never sends. A mask that combines editing-changed with other events is
// kept as it is.

#include <memory>
#include <string>

#include "OptionalMethods.h"
#include "UITextField.h"
#include "UITextFieldExtend.h"

class CNumberTextField;

enum class CNumberTextFieldDeleteOp { TextWillChange };

// The number field's delegate: a text field delegate with one more optional operation.
class CNumberTextFieldDelete : public UITextFieldDelegate,
                               public OptionalMethods<CNumberTextFieldDeleteOp> {
public:
    using OptionalMethods<CNumberTextFieldDeleteOp>::responds;
    using UITextFieldDelegate::responds;

    // Asked before every change the number field makes itself; answers the text to set.
    virtual std::string numberTextFieldTextWillChange(CNumberTextField& /*field*/,
                                                      const std::string& willChangeText) {
        return willChangeText;
    }

protected:
    using OptionalMethods<CNumberTextFieldDeleteOp>::setResponds;
    using UITextFieldDelegate::setResponds;
};

class CNumberTextField : public UITextField {
public:
    // The event bit that editing-changed registrations are moved to; the platform never
    // sends it.
    static constexpr unsigned kNumberTextFieldEditingChanged = 0x100000;

    // A field of the decimal keypad type.
    explicit CNumberTextField(CGRect frame = CGRect{});
    ~CNumberTextField() override;

    std::string className() const override { return "CNumberTextField"; }

    // The keypad's way of setting the text: the delegate's rewrite, the clear button's
    // take-over when the text goes from empty to one character, the text, then the
    // editing-changed listeners.
    void setNumberText(const std::string& text);
    // The field's own clear action: the (rewritten) empty text, then the listeners.
    void clearTextBtnClick();
    // The leading-zero rules for a proposed text:
    // - empty: "0" when the field's text is not empty, else "";
    // - integer keypad: a two-character text starting with "0" loses the "0";
    // - decimal keypad: the same, except that "0." stays;
    // - anything else: unchanged.
    std::string mathNumberText(const std::string& text) const;
    // Tells the editing-changed listeners (those registered for exactly editing-changed).
    void responseNumberTextFieldEditingChanged();

    // A mask of exactly editing-changed is moved to kNumberTextFieldEditingChanged; any other
    // mask passes unchanged.
    void addTarget(const void* target, UIControlAction action, unsigned events) override;
    void removeTarget(const void* target, const std::string& action, unsigned events) override;

    int numberKeyBoardType() const { return NumberTextField::numberKeyBoardType(*this); }
    void setNumberKeyBoardType(int type) { NumberTextField::setNumberKeyBoardType(*this, type); }

private:
    // The delegate's rewrite of a proposed text (the text itself without one).
    std::string rewrittenText(const std::string& text);
    static unsigned remappedEvents(unsigned events);
};
