#pragma once
// A scrolling, multi-line text view.
//
// Its content size follows the text laid out at its width: the text's height plus the text
// container inset (8 points above and below), and never less than one line. Setting text
// from code tells no delegate and posts nothing, whether or not the view is editable.
//
// Typing through the keyboard replaces the selected range (the insertion point when its
// length is 0): the delegate's should-change-text hears the range and the replacement (the
// return key arrives as "\n"), then the text changes, the insertion point moves behind the
// replacement, did-change-selection and did-change are told and
// UITextViewTextDidChangeNotification is posted (object: the view); the view scrolls so that
// the insertion point's line shows. Beginning and ending
// editing are asked of and told to the delegate, posted, and show and hide the keyboard.
//
// While the view is the first responder a caret (TextCaret) blinks at the insertion point (the
// end of the selected range) in the text colour, on its line as the text wraps: at the end of
// the last line when typing goes at the end. Each keystroke shows it on again.

#include <memory>
#include <string>

#include "Keyboard.h"
#include "NSRange.h"
#include "NSStringDrawing.h"
#include "OptionalMethods.h"
#include "UIScrollView.h"
#include "UITextField.h"

class UIColor;
class UIFont;
class UILabel;
class UITextView;
class TextCaret;

enum class UITextViewDelegateOp {
    ShouldBeginEditing,
    ShouldEndEditing,
    DidBeginEditing,
    DidEndEditing,
    ShouldChangeText,
    DidChange,
    DidChangeSelection,
};

class UITextViewDelegate : public OptionalMethods<UITextViewDelegateOp> {
public:
    virtual bool textViewShouldBeginEditing(UITextView&) { return true; }
    virtual bool textViewShouldEndEditing(UITextView&) { return true; }
    virtual void textViewDidBeginEditing(UITextView&) {}
    virtual void textViewDidEndEditing(UITextView&) {}
    // `range` counts UTF-16 units of the present text.
    virtual bool textView(UITextView&, NSRange /*range*/, const std::string& /*replacementText*/) {
        return true;
    }
    virtual void textViewDidChange(UITextView&) {}
    virtual void textViewDidChangeSelection(UITextView&) {}
};

class UITextView : public UIScrollView, public UIKeyInput {
public:
    static constexpr UIEdgeInsets kDefaultTextContainerInset{8, 0, 8, 0};
    // Blank kept on either side of every line.
    static constexpr CGFloat kLineFragmentPadding = 5;

    explicit UITextView(CGRect frame = CGRect{});
    ~UITextView() override;

    std::string className() const override { return "UITextView"; }

    const std::string& text() const { return m_text; }
    // Moves the insertion point to the end; tells and posts nothing.
    void setText(std::string text);
    // The system font of 12 points by default; none restores it.
    const std::shared_ptr<UIFont>& font() const { return m_font; }
    void setFont(std::shared_ptr<UIFont> font);
    const std::shared_ptr<UIColor>& textColor() const { return m_textColor; }
    void setTextColor(std::shared_ptr<UIColor> color);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment alignment);
    // In UTF-16 units; clamped to the text.
    NSRange selectedRange() const { return m_selectedRange; }
    void setSelectedRange(NSRange range);
    bool isEditable() const { return m_editable; }
    // Ending editability while editing ends editing.
    void setEditable(bool editable);
    int dataDetectorTypes() const { return m_dataDetectorTypes; }
    void setDataDetectorTypes(int types) { m_dataDetectorTypes = types; }
    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }
    int keyboardAppearance() const { return m_keyboardAppearance; }
    void setKeyboardAppearance(int appearance) { m_keyboardAppearance = appearance; }
    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    bool enablesReturnKeyAutomatically() const { return m_enablesReturnKeyAutomatically; }
    void setEnablesReturnKeyAutomatically(bool on) { m_enablesReturnKeyAutomatically = on; }
    UIEdgeInsets textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(UIEdgeInsets insets);
    const std::shared_ptr<UIView>& inputAccessoryView() const { return m_inputAccessoryView; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) {
        m_inputAccessoryView = std::move(view);
    }

    // The height the text takes at the view's width, insets included (the content height).
    CGFloat textHeight() const;
    // Scrolls so the line holding the end of the range shows.
    void scrollRangeToVisible(NSRange range);

    std::weak_ptr<UITextViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UITextViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    bool isEditing() const { return m_editing; }
    bool canBecomeFirstResponder() const override { return m_editable; }
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    bool hasText() const override { return !m_text.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void setHidden(bool hidden) override;

    // The insertion point's caret (a subview, hidden unless editing).
    const std::shared_ptr<TextCaret>& caret() const { return m_caret; }

private:
    void replace(NSRange range, const std::string& replacement);
    void textChanged();
    CGFloat heightOf(std::string_view text) const;

    std::string m_text;
    std::shared_ptr<UIFont> m_font;
    std::shared_ptr<UIColor> m_textColor;
    NSTextAlignment m_alignment = NSTextAlignment::Left;
    NSRange m_selectedRange{0, 0};
    bool m_editable = true;
    int m_dataDetectorTypes = 0;
    UIKeyboardType m_keyboardType = UIKeyboardTypeDefault;
    int m_keyboardAppearance = 0;
    UIReturnKeyType m_returnKeyType = UIReturnKeyDefault;
    bool m_enablesReturnKeyAutomatically = false;
    UIEdgeInsets m_textContainerInset = kDefaultTextContainerInset;
    std::shared_ptr<UIView> m_inputAccessoryView;
    std::weak_ptr<UITextViewDelegate> m_delegate;
    bool m_editing = false;
    std::shared_ptr<UILabel> m_label;
    std::shared_ptr<TextCaret> m_caret;
};
