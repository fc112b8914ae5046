/*
 * Builds a bordered multi-line input view around an inner platform text view. A disabled rounded
 * text field behind it draws the border, and a finish button at the bottom right appears while
 * editing. A private Relay becomes the inner text view's delegate and passes each callback on to
 * the view's own delegate when it answers, turning the Done key's newline into a finish request.
 * Placeholders come in a plain kind (a label under the text view, hidden while there is text) and
 * a floating kind run by CFloatPlaceholder, both driven by the inner text view's notices, which
 * ensureObserving registers at most once each. The remaining properties and responder calls go
 * straight to the inner text view.
 */
#include "CTextInputView.h"

#include "CFileHelper.h"
#include "NSStringExtend.h"
#include "UIButtonExtend.h"
#include "UIFont.h"
#include "UIImageExtend.h"
#include "UINotifications.h"

namespace {

// Shared by the creation layout and the floating type: a left inset of minus 4 moves the text 4
// points left.
constexpr UIEdgeInsets kTextInputViewContainerInset{0, -4, 0, 0};

}  // namespace

// The inner text view's delegate on the view's behalf; it lives as long as the view.
class CTextInputView::Relay : public UITextViewDelegate {
public:
    // Declares the platform callbacks this relay answers; the view's delegate is asked separately,
    // through sendOptional, for each of its own ops.
    explicit Relay(CTextInputView& owner) : m_owner(owner) {
        setResponds({UITextViewDelegateOp::ShouldBeginEditing,
                     UITextViewDelegateOp::ShouldEndEditing, UITextViewDelegateOp::DidBeginEditing,
                     UITextViewDelegateOp::DidEndEditing, UITextViewDelegateOp::ShouldChangeText,
                     UITextViewDelegateOp::DidChange, UITextViewDelegateOp::DidChangeSelection});
    }
    using Op = CTextInputViewDelegateOp;

    // Editing is allowed unless the view's delegate answers and says no, so with no delegate the
    // answer is yes.
    bool textViewShouldBeginEditing(UITextView&) override {
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldBeginEditing, [&](CTextInputViewDelegate& d) {
            allowed = d.textInputViewShouldBeginEditing(m_owner);
        });
        return allowed;
    }
    bool textViewShouldEndEditing(UITextView&) override {
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldEndEditing, [&](CTextInputViewDelegate& d) {
            allowed = d.textInputViewShouldEndEditing(m_owner);
        });
        return allowed;
    }
    // Only a replacement of exactly one newline with the Done return key counts as finishing;
    // pasted text that holds newlines goes the normal way.
    bool textView(UITextView& view, NSRange range, const std::string& replacement) override {
        // The Done key finishes instead of breaking the line.
        if (view.returnKeyType() == UIReturnKeyDone && replacement == "\n") {
            sendOptional(m_owner.m_delegate, Op::ShouldDone,
                         [&](CTextInputViewDelegate& d) { d.textInputViewShouldDone(m_owner); });
            // No newline is inserted, and in this case the delegate's change question is never
            // asked.
            return false;
        }
        bool allowed = true;
        sendOptional(m_owner.m_delegate, Op::ShouldChangeTextInRange,
                     [&](CTextInputViewDelegate& d) {
                         allowed = d.textInputView(m_owner, range, replacement);
                     });
        return allowed;
    }
    void textViewDidBeginEditing(UITextView&) override {
        // The finish button shows only when m_showCloseBtn is set, but it is hidden on every end
        // of editing below.
        if (m_owner.m_showCloseBtn) {
            m_owner.m_finishBtn->setHidden(false);
            m_owner.m_finishBtn->setAlpha(kFinishButtonAlpha);
        }
        sendOptional(m_owner.m_delegate, Op::DidBeginEditing,
                     [&](CTextInputViewDelegate& d) { d.textInputViewDidBeginEditing(m_owner); });
    }
    void textViewDidEndEditing(UITextView&) override {
        m_owner.m_finishBtn->setHidden(true);
        sendOptional(m_owner.m_delegate, Op::DidEndEditing,
                     [&](CTextInputViewDelegate& d) { d.textInputViewDidEndEditing(m_owner); });
    }
    void textViewDidChange(UITextView&) override {
        sendOptional(m_owner.m_delegate, Op::DidChange,
                     [&](CTextInputViewDelegate& d) { d.textInputViewDidChange(m_owner); });
    }
    void textViewDidChangeSelection(UITextView&) override {
        sendOptional(m_owner.m_delegate, Op::DidChangeSelection, [&](CTextInputViewDelegate& d) {
            d.textInputViewDidChangeSelection(m_owner);
        });
    }

private:
    // A reference is enough because the view owns the relay through m_relay, and the destructor
    // detaches the relay from the inner text view.
    CTextInputView& m_owner;
};

CTextInputView::CTextInputView(CGRect frame) : UIView(frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    // The relay must exist before the inner text view takes it as its delegate below.
    m_relay = std::make_shared<Relay>(*this);

    m_finishBtn = UIButton::buttonWithType(UIButtonType::RoundedRect);
    UIButtonExtend::SetTitle(*m_finishBtn, "确定");
    UIButtonExtend::SetFont(*m_finishBtn, UIFont::systemFontOfSize(14));
    // The finish button sits 5 points from the right and bottom edges: a 300 by 100 view puts it
    // at (255, 70), 40 by 25.
    m_finishBtn->setFrame(CGRectMake(w - 45, h - 30, 40, 25));
    m_finishBtn->setHidden(true);
    std::weak_ptr<Relay> relay = m_relay;
    m_finishBtn->addTarget(this,
                           UIControlAction{"FinishBtnClick:",
                                           [this, relay](UIControl&, UIEvent*) {
                                               // The click acts only while the view still holds its
                                               // relay.
                                               if (relay.lock()) FinishBtnClick();
                                           }},
                           UIControlEventTouchUpInside);

    // The text view is inset 4 points at the left and top inside the border: a 300 by 100 view
    // gives (4, 4, 294, 92).
    m_edit = std::make_shared<UITextView>(CGRectMake(4, 4, w - 6, h - 8));
    m_edit->setBackgroundColor(UIColor::clearColor());
    m_edit->setFont(UIFont::systemFontOfSize(17));
    m_edit->setTextColor(UIColor::blackColor());
    m_edit->setDelegate(m_relay);
    applyCreationInsets();

    // A disabled text field only draws the rounded border and the background image, and never
    // takes input.
    m_borderView = std::make_shared<UITextField>(CGRectMake(0, 0, w, h));
    m_borderView->setEnabled(false);
    m_borderView->setBorderStyle(UITextBorderStyle::RoundedRect);

    // Adding in this order puts the border at the back, the text above it and the finish button on
    // top.
    addSubview(m_borderView);
    addSubview(m_edit);
    addSubview(m_finishBtn);
}

CTextInputView::~CTextInputView() {
    // No notification reaches a view that has gone, even one that goes while editing.
    NotificationCenterExtend::removeObserver(this);
    // The inner text view may outlive this view, so it must stop calling the relay that goes with
    // it.
    m_edit->setDelegate({});
}

void CTextInputView::applyCreationInsets() {
    // The platform's text view takes text container insets.
    m_edit->setTextContainerInset(kTextInputViewContainerInset);
}

// Like the field's observe, but the sender filter is the inner text view, the one that actually
// posts the notices. Any name other than begin and end goes to textDidChange.
void CTextInputView::observe(const char* name) {
    NotificationCenterExtend::addObserver(
        this,
        {{name,
          [this, event = std::string(name)](const Notification&) {
              if (event == UITextViewTextDidBeginEditingNotification) {
                  CFloatPlaceholder::editingBegan(m_floatPlaceholderLabel, m_placeholderLabel,
                                                  lineHeight(), m_looks);
              } else if (event == UITextViewTextDidEndEditingNotification) {
                  CFloatPlaceholder::editingEnded(m_floatPlaceholderLabel, m_placeholderLabel,
                                                  lineHeight(), m_looks, m_edit->text().empty());
              } else {
                  textDidChange();
              }
          }}},
        NotificationObject(static_cast<const UITextView*>(m_edit.get())));
}

// Each notice name is registered at most once in the life of the view, so repeated type changes or
// placeholder creations never stack handlers. There is no removal, so a notice once observed stays
// on.
void CTextInputView::ensureObserving(const char* name) {
    for (const auto& observed : m_observed)
        if (observed == name) return;
    m_observed.emplace_back(name);
    observe(name);
}

// Unlike the field, there is no early return for the same type, so the layout below is redone on
// each call.
void CTextInputView::setPlaceholderType(int type) {
    m_placeholderType = type;
    const CGRect b = bounds();
    if (type == kPlaceholderFloat) {
        // The floating placeholder lives above the view.
        setClipsToBounds(false);
        // In the floating type the text view fills the bounds, and border style 0 also moves it
        // and the floating title to (0, 0).
        m_edit->setFrame(b);
        m_edit->setTextContainerInset(kTextInputViewContainerInset);
        setBorderStyleType(0);
        // Both placeholders are rebuilt from the stored plain text, so setPlaceholder must have
        // been called first for them to show words.
        createPlaceholderWithText(Value(m_placeholder));
        createFloatplaceholderWithText(Value(m_placeholder));
        ensureObserving(UITextViewTextDidBeginEditingNotification);
        ensureObserving(UITextViewTextDidEndEditingNotification);
    } else {
        setClipsToBounds(true);
        // Leaving the floating type restores the creation frame and insets and removes both
        // labels, but leaves the border style as the floating type set it.
        m_edit->setFrame(CGRectMake(4, 4, b.size.width - 6, b.size.height - 8));
        applyCreationInsets();
        for (auto* label : {&m_placeholderLabel, &m_floatPlaceholderLabel}) {
            if (*label) {
                (*label)->removeFromSuperview();
                label->reset();
            }
        }
    }
    // The change notice is needed in both types.
    ensureObserving(UITextViewTextDidChangeNotification);
}

void CTextInputView::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    createPlaceholderWithText(Value(m_placeholder));
    if (m_placeholderType == kPlaceholderFloat)
        createFloatplaceholderWithText(Value(m_placeholder));
}

void CTextInputView::setPlaceholderAttString(std::shared_ptr<NSAttributedString> text) {
    createPlainPlaceholder(text);
}

void CTextInputView::setFloatPlaceholderAttString(std::shared_ptr<NSAttributedString> text) {
    m_looks.attString = std::move(text);
    createFloatPlaceholder(m_looks.attString);
}

void CTextInputView::setFloatPlaceholderString(const std::string& text,
                                               const CAttributedStringStyler& attString,
                                               const CAttributedStringStyler& unFocusAttString) {
    createFloatPlaceholder(m_looks.styleTexts(text, attString, unFocusAttString));
}

void CTextInputView::forceFocusFloatPlaceholderState() {
    m_looks.showFocusedText(m_floatPlaceholderLabel);
}

void CTextInputView::forceUnfocusFloatPlaceholderState() {
    m_looks.showUnfocusedText(m_floatPlaceholderLabel);
}

int CTextInputView::borderStyleType() const {
    return static_cast<int>(m_borderView->borderStyle());
}

void CTextInputView::setBorderStyleType(int style) {
    m_borderView->setBorderStyle(static_cast<UITextBorderStyle>(style));
    // Only style 0 moves frames: the text view and the floating title go to (0, 0), and other
    // styles leave every frame as it is.
    if (borderStyleType() != 0) return;
    for (UIView* view : {static_cast<UIView*>(m_edit.get()),
                         static_cast<UIView*>(m_floatPlaceholderLabel.get())}) {
        if (!view) continue;
        CGRect f = view->frame();
        f.origin = CGPointMake(0, 0);
        view->setFrame(f);
    }
}

std::shared_ptr<UIImage> CTextInputView::background() const {
    return m_borderView->background();
}

void CTextInputView::setBackground(std::shared_ptr<UIImage> image) {
    // An image replaces the drawn border; clearing it brings back the rounded border with no
    // image.
    if (image) {
        m_borderView->setBorderStyle(UITextBorderStyle::None);
        m_borderView->setBackground(UIImageExtend::resizeableCenterImage(image));
    } else {
        m_borderView->setBorderStyle(UITextBorderStyle::RoundedRect);
        m_borderView->setBackground(nullptr);
    }
}

// The height of one character in the inner font, used both to centre and to move the floating
// title.
CGFloat CTextInputView::lineHeight() const {
    return NSStringExtend::charSizeWithFont(m_edit->font()).height;
}

// Text is tried first, then an attributed string; any other value is ignored.
void CTextInputView::createPlaceholderWithText(const Value& text) {
    if (const std::string* s = text.string()) {
        createPlainPlaceholder(*s);
    } else if (auto attributed = text.objectAs<NSAttributedString>()) {
        createPlainPlaceholder(attributed);
    }
}

void CTextInputView::createPlainPlaceholder(const std::string& text) {
    // Measured in the inner font, with an empty text measured as a fixed one-character string so
    // the label keeps one line's height.
    const CGSize size =
        NSStringExtend::stringSizeWithFont(text.empty() ? "国" : text, m_edit->font());
    if (!m_placeholderLabel) {
        // Made once, at the text view's origin and zero size, and put below the text view so typed
        // text draws over it.
        m_placeholderLabel = std::make_shared<CStaticTextLabel>(
            CGRectMake(m_edit->frame().origin.x, m_edit->frame().origin.y, 0, 0));
        m_placeholderLabel->setTextColor(UIColor::grayColor());
        m_placeholderLabel->setFont(m_edit->font());
        m_placeholderLabel->setBackgroundColor(UIColor::clearColor());
        insertSubviewBelow(m_placeholderLabel, m_edit.get());
        // For the plain type the label is nudged 4 right and 2 down: with the text view at (4, 4)
        // it starts at (8, 6).
        if (m_placeholderType == kPlaceholderPlain) {
            CGRect f = m_placeholderLabel->frame();
            f.origin.x += 4;
            f.origin.y += 2;
            m_placeholderLabel->setFrame(f);
        }
        // A plain placeholder follows the user's typing even when the type was never set.
        ensureObserving(UITextViewTextDidChangeNotification);
    }
    // Later calls keep the origin and change only the size.
    CGRect f = m_placeholderLabel->frame();
    f.size = size;
    m_placeholderLabel->setFrame(f);
    m_placeholderLabel->setAttributedString(nullptr);
    m_placeholderLabel->setText(text);
}

void CTextInputView::createPlainPlaceholder(const std::shared_ptr<NSAttributedString>& text) {
    // A null string is ignored and leaves the current placeholder as it is.
    if (!text) return;
    if (!m_placeholderLabel) {
        m_placeholderLabel = std::make_shared<CStaticTextLabel>(bounds());
        // Unlike the plain text path, the attributed placeholder may wrap onto any number of
        // lines.
        m_placeholderLabel->setNumberOfLines(0);
        insertSubviewBelow(m_placeholderLabel, m_edit.get());
        ensureObserving(UITextViewTextDidChangeNotification);
    }
    m_placeholderAttString = text;
    m_placeholderLabel->setAttributedString(text);
    const CGSize size = m_placeholderLabel->attributedStringSize();
    // Each call moves the label back to the text view's origin and sizes it to the string.
    m_placeholderLabel->setFrame(
        CGRectMake(m_edit->frame().origin.x, m_edit->frame().origin.y, size.width, size.height));
}

void CTextInputView::createFloatplaceholderWithText(const Value& text) {
    if (const std::string* s = text.string()) {
        createFloatPlaceholder(*s);
    } else if (auto attributed = text.objectAs<NSAttributedString>()) {
        createFloatPlaceholder(attributed);
    }
}

void CTextInputView::createFloatPlaceholder(const std::string& text) {
    const auto titleFont = UIFont::systemFontOfSize(kFloatFontSize);
    const CGSize size = NSStringExtend::stringSizeWithFont(text.empty() ? "国" : text, titleFont);
    // On first creation only, missing colours get defaults (blue focused, grey unfocused), and the
    // title starts hidden at alpha 0 under the text view.
    if (!m_floatPlaceholderLabel) {
        if (!m_looks.color) m_looks.color = UIColor::blueColor();
        if (!m_looks.unfocusColor) m_looks.unfocusColor = UIColor::grayColor();
        m_floatPlaceholderLabel = std::make_shared<CStaticTextLabel>();
        m_floatPlaceholderLabel->setTextColor(m_looks.color);
        m_floatPlaceholderLabel->setFont(titleFont);
        m_floatPlaceholderLabel->setBackgroundColor(UIColor::clearColor());
        m_floatPlaceholderLabel->setAlpha(0);
        insertSubviewBelow(m_floatPlaceholderLabel, m_edit.get());
    }
    m_floatPlaceholderLabel->setFrame(CGRectMake(m_floatPlaceholderLabel->frame().origin.x,
                                                 (lineHeight() - size.height) / 2, size.width,
                                                 size.height));
    m_floatPlaceholderLabel->setAttributedString(nullptr);
    m_floatPlaceholderLabel->setText(text);
}

void CTextInputView::createFloatPlaceholder(const std::shared_ptr<NSAttributedString>& text) {
    if (!text) return;
    // A null string is ignored. The first attributed title is made at the bounds and may wrap.
    if (!m_floatPlaceholderLabel) {
        m_floatPlaceholderLabel = std::make_shared<CStaticTextLabel>(bounds());
        m_floatPlaceholderLabel->setAlpha(0);
        m_floatPlaceholderLabel->setNumberOfLines(0);
        insertSubviewBelow(m_floatPlaceholderLabel, m_edit.get());
    }
    m_floatPlaceholderLabel->setAttributedString(text);
    const CGSize size = m_floatPlaceholderLabel->attributedStringSize();
    // Same placement as the text title: x kept and centred on the first text line.
    m_floatPlaceholderLabel->setFrame(CGRectMake(m_floatPlaceholderLabel->frame().origin.x,
                                                 (lineHeight() - size.height) / 2, size.width,
                                                 size.height));
}

void CTextInputView::floatPlaceHolder(bool up, bool animated) {
    CFloatPlaceholder::floatLabel(m_floatPlaceholderLabel, lineHeight(), up, animated);
}

void CTextInputView::hiddenAttributedPlaceholderLabel(bool hidden, bool animated) {
    CFloatPlaceholder::hideLabel(m_placeholderLabel, hidden, animated);
}

void CTextInputView::textDidChange() {
    const bool filled = !m_edit->text().empty();
    // In the floating type CFloatPlaceholder handles both labels, and the plain alpha rule below
    // is skipped.
    if (m_placeholderType == kPlaceholderFloat) {
        CFloatPlaceholder::textChanged(m_floatPlaceholderLabel, m_placeholderLabel, lineHeight(),
                                       m_looks, !filled);
        return;
    }
    // The plain placeholder is fully hidden while there is text and fully shown when there is
    // none; the alpha is written only when it changes.
    if (m_placeholderLabel && m_placeholderLabel->alpha() != (filled ? 0 : 1))
        m_placeholderLabel->setAlpha(filled ? 0 : 1);
}

const std::string& CTextInputView::text() const {
    return m_edit->text();
}

void CTextInputView::setText(std::string text) {
    // Without an animation flag the title always moves animated.
    setText(std::move(text), true);
}

void CTextInputView::setText(std::string text, bool animated) {
    // Whether the text is filled is worked out before the string is moved into the text view.
    const bool filled = !text.empty();
    if (DeviceInfo::isIOS7()) {
        // That system ignores text set on a text view that is not editable.
        const bool editable = m_edit->isEditable();
        m_edit->setEditable(true);
        m_edit->setText(std::move(text));
        // The text view's own editable setting is put back right after the text is set.
        m_edit->setEditable(editable);
    } else {
        m_edit->setText(std::move(text));
    }
    // Outside the floating type nothing else is updated here.
    if (m_placeholderType != kPlaceholderFloat) return;
    floatPlaceHolder(filled, animated);
    // The plain placeholder hides while there is text and shows when there is none.
    if (m_placeholderLabel) hiddenAttributedPlaceholderLabel(filled, animated);
}

// From here on every property reads or writes the inner text view directly and keeps no copy of
// its own.
const std::shared_ptr<UIFont>& CTextInputView::font() const {
    return m_edit->font();
}
void CTextInputView::setFont(std::shared_ptr<UIFont> font) {
    m_edit->setFont(std::move(font));
}
const std::shared_ptr<UIColor>& CTextInputView::textColor() const {
    return m_edit->textColor();
}
void CTextInputView::setTextColor(std::shared_ptr<UIColor> color) {
    m_edit->setTextColor(std::move(color));
}
NSTextAlignment CTextInputView::textAlignment() const {
    return m_edit->textAlignment();
}
void CTextInputView::setTextAlignment(NSTextAlignment alignment) {
    m_edit->setTextAlignment(alignment);
}
NSRange CTextInputView::selectedRange() const {
    return m_edit->selectedRange();
}
void CTextInputView::setSelectedRange(NSRange range) {
    m_edit->setSelectedRange(range);
}
bool CTextInputView::isEditable() const {
    return m_edit->isEditable();
}
void CTextInputView::setEditable(bool editable) {
    m_edit->setEditable(editable);
}
int CTextInputView::datadetectortypes() const {
    return m_edit->dataDetectorTypes();
}
void CTextInputView::setDatadetectortypes(int types) {
    m_edit->setDataDetectorTypes(types);
}
UIKeyboardType CTextInputView::keyboardType() const {
    return m_edit->keyboardType();
}
void CTextInputView::setKeyboardType(UIKeyboardType type) {
    m_edit->setKeyboardType(type);
}
int CTextInputView::keyboardAppearance() const {
    return m_edit->keyboardAppearance();
}
void CTextInputView::setKeyboardAppearance(int appearance) {
    m_edit->setKeyboardAppearance(appearance);
}
UIReturnKeyType CTextInputView::returnKeyType() const {
    return m_edit->returnKeyType();
}
void CTextInputView::setReturnKeyType(UIReturnKeyType type) {
    m_edit->setReturnKeyType(type);
}
bool CTextInputView::enablesReturnKeyAutomatically() const {
    return m_edit->enablesReturnKeyAutomatically();
}
void CTextInputView::setEnablesReturnKeyAutomatically(bool on) {
    m_edit->setEnablesReturnKeyAutomatically(on);
}
bool CTextInputView::hasText() const {
    return m_edit->hasText();
}
void CTextInputView::scrollRangeToVisible(NSRange range) {
    m_edit->scrollRangeToVisible(range);
}
// Responder calls go to the inner text view, since it is the one that edits and shows the
// keyboard.
bool CTextInputView::becomeFirstResponder() {
    return m_edit->becomeFirstResponder();
}
bool CTextInputView::canBecomeFirstResponder() const {
    return m_edit->canBecomeFirstResponder();
}
bool CTextInputView::resignFirstResponder() {
    return m_edit->resignFirstResponder();
}
bool CTextInputView::canResignFirstResponder() const {
    return m_edit->canResignFirstResponder();
}
bool CTextInputView::isFirstResponder() const {
    return m_edit->isFirstResponder();
}

// The finish button ends editing by resigning the inner text view.
void CTextInputView::FinishBtnClick() {
    resignFirstResponder();
}
