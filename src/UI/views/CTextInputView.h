#pragma once
// A multi-line text input: a text view inside a bordered frame, with a plain grey
// placeholder shown while the text is empty or a floating one (type 1), a small copy of the
// placeholder that rises above the text area when text is entered (or as soon as editing
// begins) and changes colour with focus. While editing, a small finish button in the lower
// right corner ends editing. The usual text view settings go to the inner text view; the
// editing events go to the view's own delegate.

#include <memory>
#include <string>
#include <vector>

#include "CFloatPlaceholder.h"
#include "CStaticTextLabel.h"
#include "CTextInputField.h"
#include "NSAttributedString.h"
#include "NSRange.h"
#include "OptionalMethods.h"
#include "UIButton.h"
#include "UIImage.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIView.h"
#include "Value.h"

class CTextInputView;

enum class CTextInputViewDelegateOp {
    ShouldBeginEditing,
    ShouldEndEditing,
    DidBeginEditing,
    DidEndEditing,
    DidChange,
    DidChangeSelection,
    ShouldChangeTextInRange,
    ShouldDone,
};

// Every operation is optional; questions not answered are taken as yes.
class CTextInputViewDelegate : public OptionalMethods<CTextInputViewDelegateOp> {
public:
    virtual bool textInputViewShouldBeginEditing(CTextInputView&) { return true; }
    virtual bool textInputViewShouldEndEditing(CTextInputView&) { return true; }
    virtual void textInputViewDidBeginEditing(CTextInputView&) {}
    virtual void textInputViewDidEndEditing(CTextInputView&) {}
    virtual void textInputViewDidChange(CTextInputView&) {}
    virtual void textInputViewDidChangeSelection(CTextInputView&) {}
    virtual bool textInputView(CTextInputView&, NSRange /*range*/,
                               const std::string& /*replacementText*/) {
        return true;
    }
    // The Done return key was pressed (no line break is typed).
    virtual void textInputViewShouldDone(CTextInputView&) {}
};

class CTextInputView : public UIView {
public:
    static constexpr int kPlaceholderPlain = 0;
    static constexpr int kPlaceholderFloat = 1;
    static constexpr double kFloatAnimationDuration = CFloatPlaceholder::kAnimationDuration;
    static constexpr CGFloat kFloatFontSize = 12;
    static constexpr double kFinishButtonAlpha = 0.5;

    explicit CTextInputView(CGRect frame = CGRect{});
    ~CTextInputView() override;
    std::string className() const override { return "CTextInputView"; }

    const std::shared_ptr<UIButton>& finishBtn() const { return m_finishBtn; }
    const std::shared_ptr<UITextView>& edit() const { return m_edit; }
    const std::shared_ptr<UITextField>& borderView() const { return m_borderView; }
    const std::shared_ptr<CStaticTextLabel>& floatPlaceholderLabel() const {
        return m_floatPlaceholderLabel;
    }
    const std::shared_ptr<CStaticTextLabel>& placeholderLabel() const { return m_placeholderLabel; }

    int placeholderType() const { return m_placeholderType; }
    void setPlaceholderType(int type);
    const std::shared_ptr<UIColor>& floatPlaceholderColor() const { return m_looks.color; }
    void setFloatPlaceholderColor(std::shared_ptr<UIColor> color) {
        m_looks.color = std::move(color);
    }
    const std::shared_ptr<UIColor>& floatPlaceholderUnfocuscolor() const {
        return m_looks.unfocusColor;
    }
    void setFloatPlaceholderUnfocuscolor(std::shared_ptr<UIColor> color) {
        m_looks.unfocusColor = std::move(color);
    }
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(std::string placeholder);
    const std::shared_ptr<NSAttributedString>& placeholderAttString() const {
        return m_placeholderAttString;
    }
    void setPlaceholderAttString(std::shared_ptr<NSAttributedString> text);
    const std::shared_ptr<NSAttributedString>& floatPlaceholderAttString() const {
        return m_looks.attString;
    }
    void setFloatPlaceholderAttString(std::shared_ptr<NSAttributedString> text);
    const std::shared_ptr<NSAttributedString>& floatPlaceholderUnFocusAttString() const {
        return m_looks.unFocusAttString;
    }
    // As the text input field's: both stylers must be given.
    void setFloatPlaceholderString(const std::string& text,
                                   const CAttributedStringStyler& attString,
                                   const CAttributedStringStyler& unFocusAttString);
    void forceFocusFloatPlaceholderState();
    void forceUnfocusFloatPlaceholderState();

    int borderStyleType() const;
    // Style 0 moves the text view and the floating placeholder to the top-left corner.
    void setBorderStyleType(int style);
    // An image replaces the border (stretched about its centre); none brings the rounded
    // border back.
    std::shared_ptr<UIImage> background() const;
    void setBackground(std::shared_ptr<UIImage> image);

    bool showCloseBtn() const { return m_showCloseBtn; }
    void setShowCloseBtn(bool show) { m_showCloseBtn = show; }
    std::weak_ptr<CTextInputViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CTextInputViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    bool floatFloatPlaceholderWillInput() const { return m_looks.willInput; }
    void setFloatFloatPlaceholderWillInput(bool on) { m_looks.willInput = on; }
    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    // Placeholders from a text or an attributed string; anything else is ignored.
    void createPlaceholderWithText(const Value& text);
    void createFloatplaceholderWithText(const Value& text);
    void floatPlaceHolder(bool up, bool animated);
    void hiddenAttributedPlaceholderLabel(bool hidden, bool animated);

    // --- The inner text view's settings -------------------------------------------------
    const std::string& text() const;
    // Animated.
    void setText(std::string text);
    void setText(std::string text, bool animated);
    const std::shared_ptr<UIFont>& font() const;
    void setFont(std::shared_ptr<UIFont> font);
    const std::shared_ptr<UIColor>& textColor() const;
    void setTextColor(std::shared_ptr<UIColor> color);
    NSTextAlignment textAlignment() const;
    void setTextAlignment(NSTextAlignment alignment);
    NSRange selectedRange() const;
    void setSelectedRange(NSRange range);
    bool isEditable() const;
    void setEditable(bool editable);
    int datadetectortypes() const;
    void setDatadetectortypes(int types);
    UIKeyboardType keyboardType() const;
    void setKeyboardType(UIKeyboardType type);
    int keyboardAppearance() const;
    void setKeyboardAppearance(int appearance);
    UIReturnKeyType returnKeyType() const;
    void setReturnKeyType(UIReturnKeyType type);
    bool enablesReturnKeyAutomatically() const;
    void setEnablesReturnKeyAutomatically(bool on);
    bool hasText() const;
    void scrollRangeToVisible(NSRange range);
    bool becomeFirstResponder() override;
    bool canBecomeFirstResponder() const override;
    bool resignFirstResponder() override;
    bool canResignFirstResponder() const override;
    bool isFirstResponder() const;

    // Ends editing.
    void FinishBtnClick();

private:
    class Relay;
    friend class Relay;

    void observe(const char* name);
    void ensureObserving(const char* name);
    void createPlainPlaceholder(const std::string& text);
    void createPlainPlaceholder(const std::shared_ptr<NSAttributedString>& text);
    void createFloatPlaceholder(const std::string& text);
    void createFloatPlaceholder(const std::shared_ptr<NSAttributedString>& text);
    CGFloat lineHeight() const;
    void applyCreationInsets();
    void textDidChange();

    std::shared_ptr<UIButton> m_finishBtn;
    std::shared_ptr<UITextView> m_edit;
    std::shared_ptr<UITextField> m_borderView;
    int m_placeholderType = kPlaceholderPlain;
    std::shared_ptr<CStaticTextLabel> m_floatPlaceholderLabel;
    std::string m_placeholder;
    std::shared_ptr<CStaticTextLabel> m_placeholderLabel;
    std::shared_ptr<NSAttributedString> m_placeholderAttString;
    CFloatPlaceholder::Looks m_looks;
    bool m_showCloseBtn = true;
    std::weak_ptr<CTextInputViewDelegate> m_delegate;
    std::string m_szTag;
    std::shared_ptr<Relay> m_relay;
    // The notifications of the inner text view observed now.
    std::vector<std::string> m_observed;
};
