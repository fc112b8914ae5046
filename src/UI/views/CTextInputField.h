#pragma once
// Text controls with placeholders of their own.
//
// CTextInputField is a one-line text field whose placeholder can float (type 1): the
// placeholder becomes a small title that rises above the text line and fades in once the
// field is focused or holds text, and sinks and fades out again when it is empty. It can
// show an attributed placeholder (drawn by a link label) in place of the plain one, and
// lets a delegate decide every rectangle of the field.
//
// CCustomTextView is a multi-line text view with a grey placeholder line and an optional
// keyboard toolbar with a Done button.

#include <functional>
#include <memory>
#include <string>

#include "CFloatPlaceholder.h"
#include "CStaticTextLabel.h"
#include "NSAttributedString.h"
#include "OptionalMethods.h"
#include "UIColor.h"
#include "UILabel.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIToolbar.h"
#include "Value.h"

class CTextInputField;

enum class CTextInputFieldDelegateOp {
    BorderRectForBounds,
    TextRectForBounds,
    PlaceholderRectForBounds,
    EditingRectForBounds,
    ClearButtonRectForBounds,
    LeftViewRectForBounds,
    RightViewRectForBounds,
};

// Each answer, when the delegate gives it, replaces the field's own rectangle.
class CTextInputFieldDelegate : public OptionalMethods<CTextInputFieldDelegateOp> {
public:
    virtual CGRect textInputFieldBorderRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldTextRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldPlaceholderRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldEditingRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldClearButtonRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldLeftViewRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
    virtual CGRect textInputFieldRightViewRectForBounds(CTextInputField&, CGRect bounds) {
        return bounds;
    }
};

class CTextInputField : public UITextField {
public:
    static constexpr int kPlaceholderPlatform = 0;
    static constexpr int kPlaceholderFloat = 1;
    static constexpr double kFloatAnimationDuration = CFloatPlaceholder::kAnimationDuration;
    static constexpr CGFloat kFloatTitleFontSize = 12;

    // Content centred vertically, return key Done.
    explicit CTextInputField(CGRect frame = CGRect{});
    ~CTextInputField() override;
    std::string className() const override { return "CTextInputField"; }

    int placeholderType() const { return _placeholderType; }
    void setPlaceholderType(int type);

    std::weak_ptr<CTextInputFieldDelegate> textInputFieldDelegate() const {
        return _textInputFieldDelegate;
    }
    void setTextInputFieldDelegate(std::weak_ptr<CTextInputFieldDelegate> delegate) {
        _textInputFieldDelegate = std::move(delegate);
    }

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
    bool floatFloatPlaceholderWillInput() const { return m_looks.willInput; }
    void setFloatFloatPlaceholderWillInput(bool on) { m_looks.willInput = on; }

    const std::shared_ptr<NSAttributedString>& placeholderAttString() const {
        return _placeholderAttString;
    }
    // None removes the attributed placeholder.
    void setPlaceholderAttString(std::shared_ptr<NSAttributedString> text);
    const std::shared_ptr<NSAttributedString>& floatPlaceholderAttString() const {
        return m_looks.attString;
    }
    void setFloatPlaceholderAttString(std::shared_ptr<NSAttributedString> text);
    const std::shared_ptr<NSAttributedString>& floatPlaceholderUnFocusAttString() const {
        return m_looks.unFocusAttString;
    }
    // Each styler is handed a maker of strings holding the text; the last string made by
    // the first becomes the focused title, by the second the unfocused one. Both must be
    // given (otherwise nothing changes).
    void setFloatPlaceholderString(const std::string& text,
                                   const CAttributedStringStyler& attString,
                                   const CAttributedStringStyler& unFocusAttString);
    void forceFocusFloatPlaceholderState();
    void forceUnfocusFloatPlaceholderState();

    // The floating title from a text or an attributed string; anything else is ignored.
    void createFloatplaceholderWithText(const Value& text);
    void createFloatplaceholderWithText(const std::string& text);
    void createFloatplaceholderWithText(const std::shared_ptr<NSAttributedString>& text);
    // Raises (and shows) or lowers (and hides) the floating title.
    void floatPlaceHolder(bool up, bool animated);
    void hiddenAttributedPlaceholderLabel(bool hidden, bool animated);

    // The floating title and the attributed placeholder, when there are.
    const std::shared_ptr<CStaticTextLabel>& floatPlaceholderLabel() const {
        return _floatPlaceholderLabel;
    }
    const std::shared_ptr<CStaticTextLabel>& attributedPlaceholderLabel() const {
        return _attributedplaceholderlabel;
    }

    // The plain placeholder; with the floating type the title shows it too.
    void setPlaceholder(std::string placeholder);
    // With the floating type the field has no border whatever is asked.
    void setBorderStyle(UITextBorderStyle style);
    // Animated exactly when the title rises on focus.
    void setText(std::string text);
    void setText(std::string text, bool animated);

    const std::string& szTag() const { return m_szTag; }
    void setSzTag(std::string tag) { m_szTag = std::move(tag); }

    CGRect borderRectForBounds(CGRect bounds) const override;
    CGRect textRectForBounds(CGRect bounds) const override;
    CGRect placeholderRectForBounds(CGRect bounds) const override;
    CGRect editingRectForBounds(CGRect bounds) const override;
    CGRect clearButtonRectForBounds(CGRect bounds) const override;
    CGRect leftViewRectForBounds(CGRect bounds) const override;
    CGRect rightViewRectForBounds(CGRect bounds) const override;

private:
    CGRect askDelegate(CTextInputFieldDelegateOp op, CGRect bounds, CGRect own) const;
    void observe(const char* name);
    void stopObserving(const char* name);
    CGFloat lineHeight() const;

    int _placeholderType = kPlaceholderPlatform;
    std::weak_ptr<CTextInputFieldDelegate> _textInputFieldDelegate;
    std::shared_ptr<CStaticTextLabel> _floatPlaceholderLabel;
    std::shared_ptr<CStaticTextLabel> _attributedplaceholderlabel;
    std::shared_ptr<NSAttributedString> _placeholderAttString;
    CFloatPlaceholder::Looks m_looks;
    std::string m_szTag;
    // The border asked for, applied again when the field leaves the floating type.
    UITextBorderStyle m_borderStyle = UITextBorderStyle::None;
    bool m_observesChange = false;
    bool m_observesEditing = false;
};

class CCustomTextView : public UITextView {
public:
    static constexpr CGFloat kFontSize = 16;

    // 16-point system font; content inset top −5, bottom 5.
    explicit CCustomTextView(CGRect frame = CGRect{});
    ~CCustomTextView() override;
    std::string className() const override { return "CCustomTextView"; }

    // The grey line shown while the text is empty; the empty text removes it.
    std::string placeHolder() const;
    void setPlaceHolder(const std::string& text);
    const std::shared_ptr<UILabel>& placeHoldLabel() const { return _placeHoldLabel; }

    bool hiddenDoneButton() const { return _hiddenDoneButton; }
    // NO puts a toolbar with a Done button on the keyboard; YES takes it away.
    void setHiddenDoneButton(bool hidden);
    const std::shared_ptr<UIToolbar>& toolBar() const { return _toolBar; }
    // Ends editing.
    void doneButtonClick();

private:
    void stopObserving();

    std::shared_ptr<UILabel> _placeHoldLabel;
    std::shared_ptr<UIToolbar> _toolBar;
    bool _hiddenDoneButton = false;
};
