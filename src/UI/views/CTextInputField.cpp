/*
 * Adds two text controls with placeholders of their own. CTextInputField keeps up to two extra
 * labels over a platform text field: a floating title run by CFloatPlaceholder from begin, end and
 * change notices that only this field sends, and an attributed placeholder that hides as text
 * arrives. setPlaceholderType turns the notices off and on again for the chosen type, and the
 * m_observes flags record which notices are live. Every rectangle query first takes the platform
 * answer and then lets the delegate replace it. CCustomTextView shows a grey one-line placeholder
 * and can put a Done toolbar on its keyboard.
 */
#include "CTextInputField.h"

#include "CFileHelper.h"
#include "NSStringExtend.h"
#include "UIBarButtonItem.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UINotifications.h"
#include "UIScreen.h"

CTextInputField::CTextInputField(CGRect frame) : UITextField(frame) {
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    setReturnKeyType(UIReturnKeyDone);
}

CTextInputField::~CTextInputField() {
    // No notification reaches a field that has gone, even one that goes while editing.
    NotificationCenterExtend::removeObserver(this);
}

// Registers one notice by name, filtered to this field as the sender. The handler keeps the name
// as a string and compares it on each notice, so begin, end and everything else (change) each
// reach their own CFloatPlaceholder step.
void CTextInputField::observe(const char* name) {
    NotificationCenterExtend::addObserver(
        this,
        {{name,
          [this, event = std::string(name)](const Notification&) {
              if (event == UITextFieldTextDidBeginEditingNotification) {
                  CFloatPlaceholder::editingBegan(
                      _floatPlaceholderLabel, _attributedplaceholderlabel, lineHeight(), m_looks);
              } else if (event == UITextFieldTextDidEndEditingNotification) {
                  CFloatPlaceholder::editingEnded(_floatPlaceholderLabel,
                                                  _attributedplaceholderlabel, lineHeight(),
                                                  m_looks, text().empty());
              } else {
                  CFloatPlaceholder::textChanged(_floatPlaceholderLabel,
                                                 _attributedplaceholderlabel, lineHeight(), m_looks,
                                                 text().empty());
              }
          }}},
        NotificationObject(static_cast<const UITextField*>(this)));
}

// Removes only the named notice for this field, so the other registrations stay live.
void CTextInputField::stopObserving(const char* name) {
    NotificationCenterExtend::removeObserver(
        this, name, NotificationObject(static_cast<const UITextField*>(this)));
}

// Setting the same type again does nothing. Otherwise all three notices are dropped and both flags
// cleared first, so each branch below registers exactly what it needs and no handler is ever added
// twice.
void CTextInputField::setPlaceholderType(int type) {
    if (type == _placeholderType) return;
    stopObserving(UITextFieldTextDidChangeNotification);
    stopObserving(UITextFieldTextDidBeginEditingNotification);
    stopObserving(UITextFieldTextDidEndEditingNotification);
    m_observesChange = false;
    m_observesEditing = false;
    _placeholderType = type;
    // The floating type needs all three notices: begin raises the title, end lowers it when the
    // text is empty, and change follows the typing.
    if (type == kPlaceholderFloat) {
        // The title rises above the field.
        setClipsToBounds(false);
        UITextField::setBorderStyle(UITextBorderStyle::None);
        createFloatplaceholderWithText(placeholder());
        observe(UITextFieldTextDidBeginEditingNotification);
        observe(UITextFieldTextDidEndEditingNotification);
        observe(UITextFieldTextDidChangeNotification);
        m_observesChange = true;
        m_observesEditing = true;
    } else {
        // Outside the floating type only the change notice is needed, and only while an attributed
        // placeholder label exists to hide as the user types.
        if (_attributedplaceholderlabel) {
            observe(UITextFieldTextDidChangeNotification);
            m_observesChange = true;
        }
        setClipsToBounds(true);
        // Puts back the border last asked through setBorderStyle, which the floating type had
        // replaced with none.
        UITextField::setBorderStyle(m_borderStyle);
        if (_floatPlaceholderLabel) {
            _floatPlaceholderLabel->removeFromSuperview();
            _floatPlaceholderLabel.reset();
        }
    }
}

void CTextInputField::createFloatplaceholderWithText(const Value& text) {
    // Text is tried first, then an attributed string; any other value leaves the title untouched.
    if (const std::string* s = text.string()) {
        createFloatplaceholderWithText(*s);
    } else if (auto attributed = text.objectAs<NSAttributedString>()) {
        createFloatplaceholderWithText(attributed);
    }
}

void CTextInputField::createFloatplaceholderWithText(const std::string& text) {
    const auto titleFont = UIFont::systemFontOfSize(kFloatTitleFontSize);
    // An empty text is measured as a fixed one-character string, so the title still gets the
    // height of one line in the title font.
    const CGSize size = NSStringExtend::stringSizeWithFont(text.empty() ? "国" : text, titleFont);
    // On first creation only, missing colours get defaults (grey unfocused, blue focused), and the
    // title is centred vertically at x 0: bounds 40 high and text 14 high give y 13. Alpha 0 keeps
    // it hidden until it is raised.
    if (!_floatPlaceholderLabel) {
        if (!m_looks.unfocusColor) m_looks.unfocusColor = UIColor::grayColor();
        if (!m_looks.color) m_looks.color = UIColor::blueColor();
        _floatPlaceholderLabel = std::make_shared<CStaticTextLabel>(
            CGRectMake(0, (bounds().size.height - size.height) / 2, size.width, size.height));
        _floatPlaceholderLabel->setTextColor(m_looks.color);
        _floatPlaceholderLabel->setAlpha(0);
        _floatPlaceholderLabel->setFont(titleFont);
        _floatPlaceholderLabel->setBackgroundColor(UIColor::clearColor());
        addSubview(_floatPlaceholderLabel);
    }
    // Later calls keep the title's origin and change only its size, so a title that has already
    // risen stays where it is.
    CGRect f = _floatPlaceholderLabel->frame();
    f.size = size;
    _floatPlaceholderLabel->setFrame(f);
    // Clearing the attributed string first makes the plain text the one the label shows.
    _floatPlaceholderLabel->setAttributedString(nullptr);
    _floatPlaceholderLabel->setText(text);
}

void CTextInputField::createFloatplaceholderWithText(
    const std::shared_ptr<NSAttributedString>& text) {
    // A null string is ignored and leaves any existing title as it is.
    if (!text) return;
    if (!_floatPlaceholderLabel) {
        _floatPlaceholderLabel = std::make_shared<CStaticTextLabel>(bounds());
        _floatPlaceholderLabel->setAlpha(0);
        addSubview(_floatPlaceholderLabel);
    }
    // Unlike the plain text path, the whole frame is rebuilt on each call: x 0, sized to the
    // attributed string and centred vertically in the bounds.
    _floatPlaceholderLabel->setAttributedString(text);
    const CGSize size = _floatPlaceholderLabel->attributedStringSize();
    _floatPlaceholderLabel->setFrame(
        CGRectMake(0, (bounds().size.height - size.height) / 2, size.width, size.height));
}

void CTextInputField::setFloatPlaceholderAttString(std::shared_ptr<NSAttributedString> text) {
    // The string is stored in the looks even when it is null, though a null one builds no title.
    m_looks.attString = std::move(text);
    createFloatplaceholderWithText(m_looks.attString);
}

void CTextInputField::setFloatPlaceholderString(const std::string& text,
                                                const CAttributedStringStyler& attString,
                                                const CAttributedStringStyler& unFocusAttString) {
    // The title is built from whatever the looks' styling returns for the text and the two
    // stylers.
    createFloatplaceholderWithText(m_looks.styleTexts(text, attString, unFocusAttString));
}

void CTextInputField::forceFocusFloatPlaceholderState() {
    m_looks.showFocusedText(_floatPlaceholderLabel);
}

void CTextInputField::forceUnfocusFloatPlaceholderState() {
    m_looks.showUnfocusedText(_floatPlaceholderLabel);
}

// Null removes the attributed label. The change notice stops only outside the floating type,
// because the floating title still follows the typing.
void CTextInputField::setPlaceholderAttString(std::shared_ptr<NSAttributedString> text) {
    _placeholderAttString = std::move(text);
    if (!_placeholderAttString) {
        if (_attributedplaceholderlabel) {
            _attributedplaceholderlabel->removeFromSuperview();
            _attributedplaceholderlabel.reset();
        }
        if (_placeholderType != kPlaceholderFloat && m_observesChange) {
            stopObserving(UITextFieldTextDidChangeNotification);
            m_observesChange = false;
        }
        return;
    }
    // The label is made once, at the field's bounds, as a single left-aligned line cut at the
    // tail.
    if (!_attributedplaceholderlabel) {
        _attributedplaceholderlabel = std::make_shared<CStaticTextLabel>(bounds());
        _attributedplaceholderlabel->setTextAlignment(NSTextAlignment::Left);
        _attributedplaceholderlabel->setNumberOfLines(1);
        _attributedplaceholderlabel->setLineBreakMode(LineBreakMode::TruncatingTail);
        _attributedplaceholderlabel->setHidden(false);
        addSubview(_attributedplaceholderlabel);
    }
    _attributedplaceholderlabel->setAttributedString(_placeholderAttString);
    // Keeps the label's x and width and centres it vertically at the string's own height.
    const CGFloat height = _attributedplaceholderlabel->attributedStringSize().height;
    CGRect f = _attributedplaceholderlabel->frame();
    f.origin.y = (bounds().size.height - height) / 2;
    f.size.height = height;
    _attributedplaceholderlabel->setFrame(f);
    if (!m_observesChange) {
        observe(UITextFieldTextDidChangeNotification);
        m_observesChange = true;
    }
    // Clears the platform placeholder so that only the attributed one shows. This calls the base
    // setter on purpose: this class's own setPlaceholder would remove the label just set up.
    UITextField::setPlaceholder("");
}

void CTextInputField::setPlaceholder(std::string placeholder) {
    UITextField::setPlaceholder(placeholder);
    if (_placeholderType == kPlaceholderFloat) createFloatplaceholderWithText(placeholder);
    // A plain placeholder replaces an attributed one, so that label is removed.
    if (_attributedplaceholderlabel) {
        _attributedplaceholderlabel->removeFromSuperview();
        _attributedplaceholderlabel.reset();
    }
}

void CTextInputField::setBorderStyle(UITextBorderStyle style) {
    // The asked style is kept even while the floating type shows no border, so that leaving that
    // type can restore it.
    m_borderStyle = style;
    UITextField::setBorderStyle(_placeholderType == kPlaceholderFloat ? UITextBorderStyle::None
                                                                      : style);
}

void CTextInputField::setText(std::string text) {
    setText(std::move(text), m_looks.willInput);
}

void CTextInputField::setText(std::string text, bool animated) {
    // Whether the text is filled is worked out before the string is moved into the field.
    const bool filled = !text.empty();
    UITextField::setText(std::move(text));
    if (_placeholderType == kPlaceholderFloat) floatPlaceHolder(filled, animated);
    // The attributed placeholder hides while there is text and shows again when there is none.
    hiddenAttributedPlaceholderLabel(filled, animated);
}

// The height of one character in the field's font, the distance the floating title moves.
CGFloat CTextInputField::lineHeight() const {
    return NSStringExtend::charSizeWithFont(font()).height;
}

void CTextInputField::floatPlaceHolder(bool up, bool animated) {
    CFloatPlaceholder::floatLabel(_floatPlaceholderLabel, lineHeight(), up, animated);
}

void CTextInputField::hiddenAttributedPlaceholderLabel(bool hidden, bool animated) {
    CFloatPlaceholder::hideLabel(_attributedplaceholderlabel, hidden, animated);
}

CGRect CTextInputField::askDelegate(CTextInputFieldDelegateOp op, CGRect bounds, CGRect own) const {
    // The delegate is weak. When it has gone or does not answer this op, the field's own rectangle
    // (already worked out by the caller) is returned.
    auto delegate = _textInputFieldDelegate.lock();
    if (!delegate || !delegate->responds(op)) return own;
    // The delegate takes a non-const field, so the const query casts its own constness away.
    auto& self = const_cast<CTextInputField&>(*this);
    switch (op) {
        case CTextInputFieldDelegateOp::BorderRectForBounds:
            return delegate->textInputFieldBorderRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::TextRectForBounds:
            return delegate->textInputFieldTextRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::PlaceholderRectForBounds:
            return delegate->textInputFieldPlaceholderRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::EditingRectForBounds:
            return delegate->textInputFieldEditingRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::ClearButtonRectForBounds:
            return delegate->textInputFieldClearButtonRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::LeftViewRectForBounds:
            return delegate->textInputFieldLeftViewRectForBounds(self, bounds);
        case CTextInputFieldDelegateOp::RightViewRectForBounds:
            return delegate->textInputFieldRightViewRectForBounds(self, bounds);
    }
    return own;
}

// Each rectangle query works out the platform rectangle first, even when the delegate then
// replaces it.
CGRect CTextInputField::borderRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::BorderRectForBounds, bounds,
                       UITextField::borderRectForBounds(bounds));
}

CGRect CTextInputField::textRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::TextRectForBounds, bounds,
                       UITextField::textRectForBounds(bounds));
}

CGRect CTextInputField::placeholderRectForBounds(CGRect bounds) const {
    const CGRect rect = askDelegate(CTextInputFieldDelegateOp::PlaceholderRectForBounds, bounds,
                                    UITextField::placeholderRectForBounds(bounds));
    // Every layout pass through this query also lays the attributed label over the full bounds
    // width, centred vertically: bounds 200 by 40 with a string 18 high give a frame at y 11, 200
    // wide, 18 high. The returned rectangle is not affected by this.
    if (_attributedplaceholderlabel && _attributedplaceholderlabel->attributedString()) {
        const CGFloat height = _attributedplaceholderlabel->attributedStringSize().height;
        _attributedplaceholderlabel->setFrame(CGRectMake(
            bounds.origin.x, (bounds.size.height - height) / 2, bounds.size.width, height));
    }
    return rect;
}

CGRect CTextInputField::editingRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::EditingRectForBounds, bounds,
                       UITextField::editingRectForBounds(bounds));
}

CGRect CTextInputField::clearButtonRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::ClearButtonRectForBounds, bounds,
                       UITextField::clearButtonRectForBounds(bounds));
}

CGRect CTextInputField::leftViewRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::LeftViewRectForBounds, bounds,
                       UITextField::leftViewRectForBounds(bounds));
}

CGRect CTextInputField::rightViewRectForBounds(CGRect bounds) const {
    return askDelegate(CTextInputFieldDelegateOp::RightViewRectForBounds, bounds,
                       UITextField::rightViewRectForBounds(bounds));
}

// ---- CCustomTextView ------------------------------------------------------------------

CCustomTextView::CCustomTextView(CGRect frame) : UITextView(frame) {
    setFont(UIFont::systemFontOfSize(kFontSize));
    // A negative top inset pulls the text up by 5 points and the bottom inset adds 5 below.
    setContentInset(UIEdgeInsets{-5, 0, 5, 0});
}

CCustomTextView::~CCustomTextView() {
    stopObserving();
}

// Drops every notice registered for this view at once.
void CCustomTextView::stopObserving() {
    NotificationCenterExtend::removeObserver(this);
}

std::string CCustomTextView::placeHolder() const {
    return _placeHoldLabel ? _placeHoldLabel->text() : std::string();
}

void CCustomTextView::setPlaceHolder(const std::string& text) {
    // An empty text removes the label together with all three notices, so a later non-empty text
    // registers them afresh.
    if (text.empty()) {
        if (_placeHoldLabel) {
            _placeHoldLabel->removeFromSuperview();
            _placeHoldLabel.reset();
        }
        stopObserving();
        return;
    }
    if (!_placeHoldLabel) {
        // The label and its three notices are made only once, on the first non-empty text; later
        // calls change only the words. The label sits at (5, 8) in the same 16-point font.
        _placeHoldLabel = std::make_shared<UILabel>(CGRectMake(5, 8, 200, 20));
        _placeHoldLabel->setBackgroundColor(UIColor::clearColor());
        _placeHoldLabel->setFont(UIFont::systemFontOfSize(kFontSize));
        _placeHoldLabel->setTextColor(UIColorExtend::colorWithR(190, 190, 190, 1));
        addSubview(_placeHoldLabel);
        // Only this view's own editing moves its placeholder.
        const NotificationObject self(static_cast<const UITextView*>(this));
        NotificationCenterExtend::addObserver(
            this,
            {{UITextViewTextDidBeginEditingNotification,
              [this](const Notification&) {
                  // Hidden as soon as editing begins, even before any text is typed.
                  if (_placeHoldLabel) _placeHoldLabel->setHidden(true);
              }},
             {UITextViewTextDidChangeNotification,
              [this](const Notification&) {
                  if (_placeHoldLabel) _placeHoldLabel->setHidden(!this->text().empty());
              }},
             {UITextViewTextDidEndEditingNotification,
              [this](const Notification&) {
                  // Shown again on end only when nothing was typed.
                  if (_placeHoldLabel && this->text().empty()) _placeHoldLabel->setHidden(false);
              }}},
            self);
    }
    _placeHoldLabel->setText(text);
}

void CCustomTextView::setHiddenDoneButton(bool hidden) {
    _hiddenDoneButton = hidden;
    // Hiding removes the keyboard toolbar but keeps the last toolbar in _toolBar.
    if (hidden) {
        setInputAccessoryView(nullptr);
        return;
    }
    // A new toolbar is built on each call, as wide as the screen's application frame and 44 high;
    // the flexible space pushes Done to the right edge.
    _toolBar = std::make_shared<UIToolbar>(
        CGRectMake(0, 0, UIScreen::mainScreen()->applicationFrame().size.width, 44));
    auto space =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace, nullptr, nullptr);
    auto done = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, this,
                                                  [this](UIBarButtonItem&) { doneButtonClick(); });
    _toolBar->setItems({space, done});
    setInputAccessoryView(_toolBar);
}

void CCustomTextView::doneButtonClick() {
    resignFirstResponder();
}
