#pragma once
// The program's own number keypad: one 320 × 216 pad for the whole process, put into the
// keyboard's host view over the platform number pad while a field with a keypad type is
// bound.
//
// The pad has the digit keys 1 to 9 in three columns, "0" below them, the point key ("." for
// the decimal keypad, "-" for the signed one, none for the integer one) and a right column
// of delete, clear and hide keys. Keys edit the bound field's text: a CNumberTextField
// through setNumberText (its delegate rewrites and its listeners hear), any other text field
// directly, without delegate or events.
//
// Rules of the keys:
// - digits and the point key ask the field's delegate (should-change-characters, at the end
//   of the text) first; a refusal ends the press;
// - "." is added only when the text holds no "." yet;
// - "-" (signed keypad) is added only as the first character, so only once;
// - delete drops the last character of a non-empty text, clear empties the text; neither
//   asks the delegate;
// - hide makes the field resign and unbinds it;
// - nothing happens while no field is bound.
//
// Typing through the keyboard (a desktop's keys, scripts) presses the pad's keys while the pad
// shows and its field is being edited: a digit presses its digit key, "." or "-" the point
// key while that shows with the title; anything else has no key and types nothing. Backspace
// is the delete key, a held backspace the clear key; a paste is typed key by key when every
// character has a key and the result keeps to the rules above, else not at all.
//
// Binding (handleTextFieldKeyBoard) happens when a field begins editing. The pad goes into
// the keyboard's host view on the turn of the main run loop after each will-show, when the
// bound field's keyboard type has bit 4 set (the number pad 4 and the types 5, 6 and 7 too).
// It leaves at did-hide unless a field was bound after will-hide; it is put back when the
// application enters the background and when it becomes active again.
//
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "NotificationCenter.h"
#include "UIButton.h"
#include "UITextField.h"
#include "UITextFieldExtend.h"
#include "UIView.h"

class CCustomNumberKeyBoard : public Object {
public:
    // Pad metrics.
    static constexpr CGFloat kPadWidth = 320;
    static constexpr CGFloat kPadHeight = 216;
    static constexpr CGFloat kGap = 7;
    static constexpr uint32_t kPadColor = 0xDCDEE1;
    // Tags of the right column's keys.
    static constexpr long kDeleteTag = 130;
    static constexpr long kClearTag = 120;
    static constexpr long kHideTag = 140;

    // --- The process-wide keypad ----------------------------------------------------
    // Creates the keypad when there is none.
    static void initCustomNumberKeyBoard();
    // Releases it (the pad leaves the keyboard, the observations end).
    static void releaseCustomNumberKeyBoard();
    // The keypad; none before initCustomNumberKeyBoard.
    static std::shared_ptr<CCustomNumberKeyBoard> sharedKeyBoard();
    // Binds the keypad to the field (none: unbinds it and takes the pad out of the
    // keyboard): showing, the field, the pad shown or removed, the layout for the field's
    // keypad type. Nothing without a keypad.
    static void handleTextFieldKeyBoard(const std::shared_ptr<UITextField>& field);

    CCustomNumberKeyBoard();
    ~CCustomNumberKeyBoard() override;
    CCustomNumberKeyBoard(const CCustomNumberKeyBoard&) = delete;
    CCustomNumberKeyBoard& operator=(const CCustomNumberKeyBoard&) = delete;

    std::string className() const override { return "CCustomNumberKeyBoard"; }

    // --- State ---------------------------------------------------------------------------
    // Yes from binding a field until the keyboard starts to hide.
    bool bShowingKeyboard() const { return _bShowingKeyboard; }
    void setBShowingKeyboard(bool showing) { _bShowingKeyboard = showing; }
    // The bound field (not owned); none.
    std::shared_ptr<UITextField> textField() const { return _textField.lock(); }
    void setTextField(const std::shared_ptr<UITextField>& field) { _textField = field; }
    // The keyboard view found at the last appearance (not owned); none.
    std::shared_ptr<UIView> keyboardView() const { return _keyboardView.lock(); }
    // The pad and its keys.
    const std::shared_ptr<UIView>& customKeyboardView() const { return _customKeyboardView; }
    const std::shared_ptr<UIButton>& zeroBtn() const { return _zeroBtn; }
    const std::shared_ptr<UIButton>& pointBtn() const { return _pointBtn; }
    // The digit keys "1" to "9" in order.
    const std::vector<std::shared_ptr<UIButton>>& digitBtns() const { return m_digitBtns; }
    // The right column's key with the tag (kDeleteTag, kClearTag, kHideTag); none else.
    std::shared_ptr<UIButton> functionBtn(long tag) const;

    // --- Operations ------------------------------------------------------------------
    // Builds the pad once, then lays it out for the bound field's keypad type.
    void configKeyboard();
    // Puts the pad into the keyboard view when the bound field's keyboard type has bit 4
    // set, else takes it out.
    void selectKeyboardType();
    // Finds the keyboard view and puts the pad in it for a bound number field.
    void keyboardWillShow();
    // A digit or the point key.
    void buttonClickAtIndex(UIButton& key);
    void deleteChar();
    void clearnAllChar();
    void hideKeyboard();
    // Sets the bound field's text (see the class comment); nothing without one.
    void setTextFieldText(const std::string& text);

    // --- Typing through the keyboard ------------------------------------------------------
    // The key that types the text: a digit key, or the point key while it shows with that
    // title; none.
    std::shared_ptr<UIButton> keyForText(const std::string& text) const;
    // Presses the key that types the character as a finger would; false (and nothing
    // happens) when no field is bound or the pad shows no such key.
    bool pressKeyForText(const std::string& character);
    // Presses a key of the right column (kDeleteTag, kClearTag, kHideTag); false without a
    // bound field.
    bool pressFunctionKey(long tag);
    // Types the text key by key when each character has a key and the text keeps to the
    // keys' rules (one ".", a "-" only in front); otherwise types nothing and answers false.
    bool pasteText(const std::string& text);

    // --- Notification handlers -----------------------------------------------------------
    void observerKeyboardWillShowOnDelay(const Notification& notification);
    void observerKeyboardWillHide(const Notification& notification);
    void observerKeyboardDidHide(const Notification& notification);
    void observerApplicationDidEnterBackground(const Notification& notification);
    void observerApplicationDidBecomeActive(const Notification& notification);

private:
    void buildPad();
    void layoutForType(int type);
    // Adds the pad to the keyboard view (nothing while there is none).
    void attachPad();
    // Whether the bound field's keyboard type has bit 4 set (no field: no).
    bool boundFieldTakesPad() const;
    std::shared_ptr<UIButton> makeKey(const std::string& background, CGRect frame);

    std::weak_ptr<UITextField> _textField;
    std::shared_ptr<UIButton> _zeroBtn;
    std::shared_ptr<UIButton> _pointBtn;
    std::weak_ptr<UIView> _keyboardView;
    std::shared_ptr<UIView> _customKeyboardView;
    bool _bShowingKeyboard = false;
    std::vector<std::shared_ptr<UIButton>> m_digitBtns;
    std::vector<std::shared_ptr<UIButton>> m_functionBtns;
};
