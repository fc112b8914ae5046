#pragma once
// A one-line text field.
//
// Setting the text from code sends no control event and posts nothing. Edits the user
// makes through the keyboard (Keyboard::type, deleteBackward, pressReturn) and through the
// clear button go through the delegate first (should-change-characters, should-clear,
// should-return), then send editing-changed and post UITextFieldTextDidChangeNotification
// (object: the field). Becoming and ceasing to be the first responder are the beginning and
// end of editing: asked of the delegate, told to it, sent as editing-did-begin/-end and
// posted as the did-begin/did-end notifications; the keyboard shows and hides with them.
//
// Layout asks the overridable rectangle queries (border, text, placeholder, editing, clear
// button, left view, right view) where each part goes. The clear button is no subview: a
// tap inside clearButtonRectForBounds while it shows clears the field, or runs the clear
// button action override when one is set (setClearButtonAction).
//
// While the field is the first responder a caret (TextCaret) blinks at the insertion point in
// the text colour: after the text (the dots of a secure field), or at the text's start in the
// text rectangle by the alignment while it is empty; each keystroke (or text set while editing,
// as a keyboard of the application's own types) shows it on again. While editing, right-aligned
// text ends the caret's width short of the right edge, so the caret stands clear of its last
// character as it does after left-aligned text.

#include <functional>
#include <memory>
#include <string>

#include "Keyboard.h"
#include "NSRange.h"
#include "NSStringDrawing.h"
#include "OptionalMethods.h"
#include "UIControl.h"

class UIColor;
class UIFont;
class UIImage;
class UIImageView;
class UILabel;
class UITextField;
class TextCaret;

enum class UITextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
enum class UITextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
// Keyboard types: 4 is the number pad; the raw value is kept, so 5, 6 and 7 (and those
// with bit 4 set) pass through unchanged.
using UIKeyboardType = int;
inline constexpr UIKeyboardType UIKeyboardTypeDefault = 0;
inline constexpr UIKeyboardType UIKeyboardTypeNumberPad = 4;
using UIReturnKeyType = int;
inline constexpr UIReturnKeyType UIReturnKeyDefault = 0;
inline constexpr UIReturnKeyType UIReturnKeySearch = 6;
inline constexpr UIReturnKeyType UIReturnKeyDone = 9;
// Whether the keyboard corrects words as they are typed; the headless keyboard never corrects,
// so the setting is only kept.
enum class UITextAutocorrectionType { Default = 0, No = 1, Yes = 2 };

enum class UITextFieldDelegateOp {
    ShouldBeginEditing,
    DidBeginEditing,
    ShouldEndEditing,
    DidEndEditing,
    ShouldChangeCharacters,
    ShouldClear,
    ShouldReturn,
};

// Every operation is optional; the stated defaults apply when the delegate does not answer.
class UITextFieldDelegate : public OptionalMethods<UITextFieldDelegateOp> {
public:
    virtual bool textFieldShouldBeginEditing(UITextField&) { return true; }
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual bool textFieldShouldEndEditing(UITextField&) { return true; }
    virtual void textFieldDidEndEditing(UITextField&) {}
    // `range` counts UTF-16 units of the present text.
    virtual bool textFieldShouldChangeCharacters(UITextField&, NSRange /*range*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField&) { return true; }
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};

class UITextField : public UIControl, public UIKeyInput {
public:
    // Inner padding of the text from the border (rounded rect and line styles).
    static constexpr CGFloat kBorderInset = 7;
    static constexpr CGFloat kClearButtonSize = 19;

    explicit UITextField(CGRect frame = CGRect{});
    ~UITextField() override;

    std::string className() const override { return "UITextField"; }

    // --- Content ---------------------------------------------------------------------
    const std::string& text() const { return m_text; }
    // Sends no event and posts nothing.
    void setText(std::string text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    // The system font of 17 points by default; none restores it.
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont> font);
    // Black by default; none restores it.
    const std::shared_ptr<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<UIColor> color);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment);

    // --- Appearance ------------------------------------------------------------------
    UITextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(UITextBorderStyle style);
    // Drawn behind the text when the border style is none.
    const std::shared_ptr<UIImage>& background() const { return m_background; }
    void setBackground(std::shared_ptr<UIImage> image);
    UITextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(UITextFieldViewMode mode);
    // Replaces what a tap on the clear button does (the default asks should-clear and
    // empties the text); none restores the default.
    void setClearButtonAction(std::function<void(UITextField&)> action);
    // Whether the clear button shows now (by its mode, editing and the text).
    bool isClearButtonShown() const;
    // Taps the clear button as the user would; answers false when it does not show.
    bool tapClearButton();
    // The default action of the clear button: asks the delegate, empties the text, sends
    // editing-changed and posts the change. Answers whether it cleared.
    bool clear();

    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }
    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    UITextAutocorrectionType autocorrectionType() const { return m_autocorrectionType; }
    void setAutocorrectionType(UITextAutocorrectionType type) { m_autocorrectionType = type; }
    // A secure field shows one dot for each character of its text (a password).
    bool isSecureTextEntry() const { return m_secureTextEntry; }
    void setSecureTextEntry(bool secure);

    const std::shared_ptr<UIView>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(UITextFieldViewMode mode);
    const std::shared_ptr<UIView>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(UITextFieldViewMode mode);
    // Shown above the keyboard while editing (recorded; the keyboard host may show it).
    const std::shared_ptr<UIView>& inputAccessoryView() const { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) {
        m_inputAccessoryView = std::move(view);
    }

    // --- Rectangles (in the field's bounds); the layout asks these ------------------
    virtual CGRect borderRectForBounds(CGRect bounds) const;
    virtual CGRect textRectForBounds(CGRect bounds) const;
    virtual CGRect placeholderRectForBounds(CGRect bounds) const;
    virtual CGRect editingRectForBounds(CGRect bounds) const;
    virtual CGRect clearButtonRectForBounds(CGRect bounds) const;
    virtual CGRect leftViewRectForBounds(CGRect bounds) const;
    virtual CGRect rightViewRectForBounds(CGRect bounds) const;

    // --- Editing ---------------------------------------------------------------------
    std::weak_ptr<UITextFieldDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UITextFieldDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    bool isEditing() const { return m_editing; }
    bool canBecomeFirstResponder() const override;
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // UIKeyInput: the insertion point is the end of the text.
    bool hasText() const override { return !m_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void setHidden(bool hidden) override;

    // The insertion point's caret (a subview, hidden unless editing).
    const std::shared_ptr<TextCaret>& caret() const { return m_caret; }

private:
    // Replaces `range` (UTF-16 units) by `replacement` when the delegate agrees.
    void replace(NSRange range, const std::string& replacement);
    void textChangedByUser();
    bool showsInMode(UITextFieldViewMode mode) const;
    void refresh();
    // The text as shown: the text, or one dot per character of a secure field.
    std::string shownText() const;
    // Puts `view` in place of the left or right view `slot`.
    void replaceSideView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);

    std::string m_text;
    std::string m_placeholder;
    std::shared_ptr<UIFont> m_font;
    std::shared_ptr<UIColor> m_textColor;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    UITextBorderStyle m_borderStyle = UITextBorderStyle::None;
    std::shared_ptr<UIImage> m_background;
    UITextFieldViewMode m_clearButtonMode = UITextFieldViewMode::Never;
    std::function<void(UITextField&)> m_clearAction;
    UIKeyboardType m_keyboardType = UIKeyboardTypeDefault;
    UIReturnKeyType m_returnKeyType = UIReturnKeyDefault;
    UITextAutocorrectionType m_autocorrectionType = UITextAutocorrectionType::Default;
    bool m_secureTextEntry = false;
    std::shared_ptr<UIView> m_leftView;
    UITextFieldViewMode m_leftViewMode = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> m_rightView;
    UITextFieldViewMode m_rightViewMode = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> m_inputAccessoryView;
    std::weak_ptr<UITextFieldDelegate> m_delegate;
    bool m_editing = false;
    std::shared_ptr<UIImageView> m_backgroundView;
    std::shared_ptr<UILabel> m_label;
    std::shared_ptr<TextCaret> m_caret;
};
