/*
 * Implements a one-line text field drawn by three subviews it owns: an image view for the
 * background image, a label for the text or placeholder, and a caret. Setters store a value and
 * call refresh, which pushes text, font, colours and alignment to the label and caret and asks for
 * layout. layoutSubviews then places each part through the overridable rectangle queries. Editing
 * begins and ends with first-responder status, and keyboard edits reach replace, where the
 * delegate can veto them before textChangedByUser sends editing-changed and posts the change.
 * Calls that tell a delegate or action hold a strong reference to the field while they run.
 */
#include "UITextField.h"

#include <algorithm>
#include <cmath>

#include "NotificationCenter.h"
#include "PropertyObserver.h"
#include "Text.h"
#include "TextCaret.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIImageView.h"
#include "UILabel.h"
#include "UINotifications.h"
#include "UITouch.h"

namespace {
// The width of the part of `bounds` left after insetting both sides.
CGRect insetRect(CGRect r, CGFloat left, CGFloat top, CGFloat right, CGFloat bottom) {
    // The origin moves by the left and top insets; the size shrinks by both insets and clamps at
    // 0, so width 10 with insets 7 and 7 gives width 0, never a negative one.
    r.origin.x += left;
    r.origin.y += top;
    r.size.width = std::max<CGFloat>(0, r.size.width - left - right);
    r.size.height = std::max<CGFloat>(0, r.size.height - top - bottom);
    return r;
}
}  // namespace

UITextField::UITextField(CGRect frame) : UIControl(frame) {
    // Defaults are set before the first refresh, so the label never receives a null font or
    // colour.
    m_font = UIFont::systemFontOfSize(UIFont::kDefaultPointSize);
    m_textColor = UIColor::blackColor();
    setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    m_backgroundView = std::make_shared<UIImageView>();
    // The background image view starts hidden; refresh shows it only once an image is set while
    // the border style is None.
    m_backgroundView->setHidden(true);
    m_backgroundView->setUserInteractionEnabled(false);
    addSubview(m_backgroundView);
    m_label = std::make_shared<UILabel>();
    m_label->setUserInteractionEnabled(false);
    addSubview(m_label);
    m_caret = std::make_shared<TextCaret>();
    addSubview(m_caret);
    // The first refresh shows the empty placeholder in its grey and schedules the first layout.
    refresh();
}

UITextField::~UITextField() {
    // A field that goes away while editing takes the keyboard with it.
    if (isFirstResponder()) Keyboard::shared().inputEnded();
}

void UITextField::setText(std::string text) {
    m_text = std::move(text);
    refresh();
    // A keyboard of the application's own types by setting the text: shown again as a key is.
    if (m_editing) m_caret->restart();
    // Observers are told under the key "text", and only when any are registered for this field.
    if (PropertyObserver::isObserved(*this)) PropertyObserver::didChange(*this, "text");
}

void UITextField::setPlaceholder(std::string placeholder) {
    m_placeholder = std::move(placeholder);
    refresh();
}

void UITextField::setFont(std::shared_ptr<UIFont> font) {
    // A null font falls back to the default system font, so m_font is never null; layoutSubviews
    // dereferences it.
    m_font = font ? std::move(font) : UIFont::systemFontOfSize(UIFont::kDefaultPointSize);
    refresh();
}

void UITextField::setTextColor(std::shared_ptr<UIColor> color) {
    // A null colour falls back to black, so the caret and label always get a colour.
    m_textColor = color ? std::move(color) : UIColor::blackColor();
    refresh();
}

void UITextField::setTextAlignment(NSTextAlignment alignment) {
    m_alignment = alignment;
    refresh();
}

void UITextField::setBorderStyle(UITextBorderStyle style) {
    m_borderStyle = style;
    // Line, Bezel and RoundedRect draw a 1-point border; None sets the width to 0 and leaves the
    // colour as it was.
    const bool drawn = style == UITextBorderStyle::Line || style == UITextBorderStyle::Bezel ||
                       style == UITextBorderStyle::RoundedRect;
    layer()->setBorderWidth(drawn ? 1 : 0);
    layer()->setCornerRadius(style == UITextBorderStyle::RoundedRect ? 5 : 0);
    if (drawn) layer()->setBorderColor(CGColor{0.7, 0.7, 0.7, 1});
    // A white background is supplied only when none is set, so an explicit background colour
    // survives, and it stays after a later switch to another style.
    if (style == UITextBorderStyle::RoundedRect && !backgroundColor())
        setBackgroundColor(UIColor::whiteColor());
    refresh();
}

void UITextField::setBackground(std::shared_ptr<UIImage> image) {
    m_background = std::move(image);
    refresh();
}

void UITextField::setClearButtonMode(UITextFieldViewMode mode) {
    m_clearButtonMode = mode;
    // The clear button is not a subview and changes no label content, so only layout is needed,
    // not refresh.
    setNeedsLayout();
}

void UITextField::setClearButtonAction(std::function<void(UITextField&)> action) {
    // An empty function restores the default, because tapClearButton tests it before calling it.
    m_clearAction = std::move(action);
}

// Maps a view mode to visibility for the current editing state: WhileEditing shows only while
// m_editing is true, UnlessEditing only while it is false.
bool UITextField::showsInMode(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Never:
            return false;
        case UITextFieldViewMode::WhileEditing:
            return m_editing;
        case UITextFieldViewMode::UnlessEditing:
            return !m_editing;
        case UITextFieldViewMode::Always:
            return true;
    }
    // Reached only for a value outside the enumerators, which then never shows.
    return false;
}

bool UITextField::isClearButtonShown() const {
    // Over empty text the clear button never shows, whatever its mode.
    return !m_text.empty() && showsInMode(m_clearButtonMode);
}

bool UITextField::tapClearButton() {
    // When the button is not shown or the field is disabled, the call answers false without
    // running the action or asking the delegate.
    if (!isClearButtonShown() || !isEnabled()) return false;
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    // A custom action replaces clear() entirely, so should-clear is asked only if the action calls
    // clear itself.
    if (m_clearAction) {
        m_clearAction(*this);
    } else {
        clear();
    }
    return true;
}

bool UITextField::clear() {
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    bool allowed = true;
    sendOptional(m_delegate, UITextFieldDelegateOp::ShouldClear,
                 [&](UITextFieldDelegate& d) { allowed = d.textFieldShouldClear(*this); });
    // The delegate is asked even when the text is already empty; a veto answers false.
    if (!allowed) return false;
    // Clearing empty text answers true but sends no editing-changed and posts nothing.
    if (m_text.empty()) return true;
    m_text.clear();
    textChangedByUser();
    return true;
}

void UITextField::replaceSideView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view) {
    // The old view is removed only while it is still this field's subview, so a view moved
    // elsewhere meanwhile stays put; a null view only removes the old one.
    if (slot && slot->superview() == this) slot->removeFromSuperview();
    slot = std::move(view);
    if (slot) addSubview(slot);
    setNeedsLayout();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    replaceSideView(m_leftView, std::move(view));
}

void UITextField::setLeftViewMode(UITextFieldViewMode mode) {
    m_leftViewMode = mode;
    setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    replaceSideView(m_rightView, std::move(view));
}

void UITextField::setRightViewMode(UITextFieldViewMode mode) {
    m_rightViewMode = mode;
    setNeedsLayout();
}

// --- Rectangles ----------------------------------------------------------------------

CGRect UITextField::borderRectForBounds(CGRect bounds) const {
    // The whole bounds; the background image view is given this rectangle.
    return bounds;
}

CGRect UITextField::leftViewRectForBounds(CGRect bounds) const {
    if (!m_leftView) return CGRectZero;
    const CGSize size = m_leftView->frame().size;
    // The left view keeps its own size, pinned to the left edge and centred vertically: bounds
    // height 30 and a view 20 high put it at y 5.
    return CGRectMake(bounds.origin.x, bounds.origin.y + (bounds.size.height - size.height) / 2,
                      size.width, size.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect bounds) const {
    if (!m_rightView) return CGRectZero;
    const CGSize size = m_rightView->frame().size;
    // The right view keeps its own size, with its right edge on the bounds' right edge, centred
    // vertically.
    return CGRectMake(bounds.origin.x + bounds.size.width - size.width,
                      bounds.origin.y + (bounds.size.height - size.height) / 2, size.width,
                      size.height);
}

CGRect UITextField::clearButtonRectForBounds(CGRect bounds) const {
    // With no shown right view the clear button stands 5 points in from the right edge: width 200
    // gives right 195 and x 176. A shown right view moves it to just left of that view.
    CGFloat right = bounds.origin.x + bounds.size.width - 5;
    if (m_rightView && showsInMode(m_rightViewMode))
        right = rightViewRectForBounds(bounds).origin.x;
    return CGRectMake(right - kClearButtonSize,
                      bounds.origin.y + (bounds.size.height - kClearButtonSize) / 2,
                      kClearButtonSize, kClearButtonSize);
}

CGRect UITextField::textRectForBounds(CGRect bounds) const {
    // Each side starts at kBorderInset (7) unless the style is None, then widens to clear a shown
    // left view, right view or clear button. With width 200, a rounded rect and the clear button
    // at x 176, right becomes 24 and the text rect spans x 7, width 169.
    const CGFloat pad = m_borderStyle == UITextBorderStyle::None ? 0 : kBorderInset;
    CGFloat left = pad;
    CGFloat right = pad;
    if (m_leftView && showsInMode(m_leftViewMode)) {
        const CGRect r = leftViewRectForBounds(bounds);
        // Left and right amounts are measured from the bounds origin, so bounds not at zero still
        // give insets, not coordinates.
        left = std::max(left, r.origin.x + r.size.width - bounds.origin.x);
    }
    if (m_rightView && showsInMode(m_rightViewMode)) {
        const CGRect r = rightViewRectForBounds(bounds);
        right = std::max(right, bounds.origin.x + bounds.size.width - r.origin.x);
    }
    if (isClearButtonShown()) {
        const CGRect r = clearButtonRectForBounds(bounds);
        right = std::max(right, bounds.origin.x + bounds.size.width - r.origin.x);
    }
    return insetRect(bounds, left, 0, right, 0);
}

CGRect UITextField::placeholderRectForBounds(CGRect bounds) const {
    // Placeholder and editing rectangles follow the text rectangle unless a subclass overrides
    // them; layoutSubviews picks among the three.
    return textRectForBounds(bounds);
}

CGRect UITextField::editingRectForBounds(CGRect bounds) const {
    return textRectForBounds(bounds);
}

void UITextField::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    m_backgroundView->setFrame(borderRectForBounds(b));
    if (m_leftView) {
        // Side views stay subviews; the mode only toggles hidden, and the frame is set even while
        // hidden.
        m_leftView->setHidden(!showsInMode(m_leftViewMode));
        m_leftView->setFrame(leftViewRectForBounds(b));
    }
    if (m_rightView) {
        m_rightView->setHidden(!showsInMode(m_rightViewMode));
        m_rightView->setFrame(rightViewRectForBounds(b));
    }
    // Empty text uses the placeholder rectangle, even while editing; otherwise the editing
    // rectangle while editing and the text rectangle otherwise.
    CGRect textRect = m_text.empty() ? placeholderRectForBounds(b)
                      : m_editing    ? editingRectForBounds(b)
                                     : textRectForBounds(b);
    // While editing, right-aligned text ends a caret's width short of the right edge: the
    // caret stands after its last character, as after left-aligned text, not over it.
    CGRect labelRect = textRect;
    if (m_editing && m_alignment == NSTextAlignment::Right)
        labelRect.size.width = std::max<CGFloat>(0, textRect.size.width - TextCaret::kWidth);
    m_label->setFrame(labelRect);
    // Outside editing the caret is not placed at all.
    if (!m_editing) return;
    // The caret after the text as the label draws it on its one line (at the end of the
    // line when the text runs past it), centred on the line.
    const std::string shown = shownText();
    CGPoint at =
        TextCaret::placeInText(shown, shown.size(), *m_font, labelRect.size.width, m_alignment);
    // A positive y means the measured text wrapped past the first line; the label draws one line,
    // so the caret goes to the label's right end.
    if (at.y > 0) at.x = labelRect.size.width;
    const CGFloat height = std::round(m_font->lineHeight());
    // x stays between 0 and the rectangle width minus the caret width, so the whole caret stays
    // inside; a rectangle narrower than the caret puts it at 0.
    const CGFloat x =
        std::clamp(at.x, CGFloat(0), std::max<CGFloat>(0, textRect.size.width - TextCaret::kWidth));
    m_caret->setFrame(
        CGRectMake(std::round(textRect.origin.x + x),
                   std::round(textRect.origin.y + (textRect.size.height - height) / 2),
                   TextCaret::kWidth, height));
}

void UITextField::setHidden(bool hidden) {
    UIControl::setHidden(hidden);
    // The caret is updated after the field's own hidden state changes.
    m_caret->update();
}

void UITextField::setSecureTextEntry(bool secure) {
    m_secureTextEntry = secure;
    refresh();
}

std::string UITextField::shownText() const {
    if (!m_secureTextEntry) return m_text;
    std::string shown;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so each code point
    // yields one dot: "aé" is three bytes and gives two dots.
    for (unsigned char byte : m_text)
        if ((byte & 0xC0) != 0x80) shown += "\u25CF";  // one dot per character
    return shown;
}

void UITextField::refresh() {
    const bool showPlaceholder = m_text.empty();
    // Whenever the text is empty the placeholder shows, in light grey, whether editing or not.
    m_label->setText(showPlaceholder ? m_placeholder : shownText());
    m_label->setFont(m_font);
    m_label->setTextColor(showPlaceholder ? UIColor::colorWithWhite(0.7, 1) : m_textColor);
    m_label->setTextAlignment(m_alignment);
    m_backgroundView->setImage(m_background);
    // A drawn border hides the background image; it shows only under style None with an image set.
    m_backgroundView->setHidden(!m_background || m_borderStyle != UITextBorderStyle::None);
    m_caret->setColor(m_textColor);
    setNeedsLayout();
}

// --- Editing -------------------------------------------------------------------------

bool UITextField::canBecomeFirstResponder() const {
    // A disabled field cannot begin editing, either by a tap or by a direct call.
    return isEnabled();
}

bool UITextField::canResignFirstResponder() const {
    bool allowed = true;
    // The delegate hears a mutable field; asking does not change it.
    auto* self = const_cast<UITextField*>(this);
    sendOptional(m_delegate, UITextFieldDelegateOp::ShouldEndEditing,
                 [&](UITextFieldDelegate& d) { allowed = d.textFieldShouldEndEditing(*self); });
    return allowed;
}

bool UITextField::becomeFirstResponder() {
    // Already editing answers true without asking the delegate again or sending the begin events
    // twice.
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder()) return false;
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    bool allowed = true;
    sendOptional(m_delegate, UITextFieldDelegateOp::ShouldBeginEditing,
                 [&](UITextFieldDelegate& d) { allowed = d.textFieldShouldBeginEditing(*this); });
    if (!allowed) return false;
    {
        // The Handover object lives only around the base class's switch of first responder and
        // ends before anyone is told.
        Keyboard::Handover handover;
        // If the base class refuses, nothing is sent and m_editing stays false.
        if (!UIControl::becomeFirstResponder()) return false;
    }
    // m_editing is set before refresh so layout uses the editing rectangle and places the caret;
    // those told afterwards see isEditing() true.
    m_editing = true;
    refresh();
    m_caret->setActive(true);
    sendOptional(m_delegate, UITextFieldDelegateOp::DidBeginEditing,
                 [&](UITextFieldDelegate& d) { d.textFieldDidBeginEditing(*this); });
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NotificationCenter::defaultCenter().postNotificationName(
        UITextFieldTextDidBeginEditingNotification, this);
    // Those told may have moved the focus on already; the keyboard serves whoever has it.
    if (isFirstResponder()) Keyboard::shared().inputBegan(m_inputAccessoryView);
    return true;
}

bool UITextField::resignFirstResponder() {
    // A field that is not the first responder answers true and sends nothing.
    if (!isFirstResponder()) return true;
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    // If the base class refuses, the field stays in editing and nothing is sent.
    if (!UIControl::resignFirstResponder()) return false;
    m_editing = false;
    refresh();
    m_caret->setActive(false);
    sendOptional(m_delegate, UITextFieldDelegateOp::DidEndEditing,
                 [&](UITextFieldDelegate& d) { d.textFieldDidEndEditing(*this); });
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NotificationCenter::defaultCenter().postNotificationName(
        UITextFieldTextDidEndEditingNotification, this);
    // Unless those told moved the focus to another text input, which keeps the keyboard.
    if (!dynamic_cast<UIKeyInput*>(currentFirstResponder())) Keyboard::shared().inputEnded();
    return true;
}

void UITextField::insertText(const std::string& text) {
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    // Every key, return included, restarts the caret's blink.
    m_caret->restart();
    // A lone "\n" is the return key and is never inserted into this one-line text.
    if (text == "\n") {
        bool returns = true;
        sendOptional(m_delegate, UITextFieldDelegateOp::ShouldReturn,
                     [&](UITextFieldDelegate& d) { returns = d.textFieldShouldReturn(*this); });
        // Ending on exit: the actions run and the field gives up the keyboard.
        if (returns && (allControlEvents() & UIControlEventEditingDidEndOnExit) != 0) {
            sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
            resignFirstResponder();
        }
        return;
    }
    // Insertion is always at the end: "héllo" has 5 UTF-16 units, so the range is {5, 0}.
    const size_t end = text::utf16Length(m_text);
    replace(NSMakeRange(end, 0), text);
}

void UITextField::deleteBackward() {
    m_caret->restart();
    // Empty text returns without asking the delegate.
    if (m_text.empty()) return;
    // A delegate or action may let go of this field while told; it stays until done.
    const auto keep = weak_from_this().lock();
    const std::u16string units = text::toUTF16(m_text);
    size_t length = 1;
    // A character outside the BMP goes as a whole.
    if (units.size() >= 2 && units.back() >= 0xDC00 && units.back() <= 0xDFFF &&
        units[units.size() - 2] >= 0xD800 && units[units.size() - 2] <= 0xDBFF)
        length = 2;
    replace(NSMakeRange(units.size() - length, length), "");
}

void UITextField::replace(NSRange range, const std::string& replacement) {
    bool allowed = true;
    sendOptional(m_delegate, UITextFieldDelegateOp::ShouldChangeCharacters,
                 [&](UITextFieldDelegate& d) {
                     allowed = d.textFieldShouldChangeCharacters(*this, range, replacement);
                 });
    if (!allowed) return;
    // The delegate's range counts UTF-16 units while m_text is UTF-8, so both ends are mapped to
    // byte offsets before splicing.
    const size_t from = text::byteOffsetOfUTF16Index(m_text, range.location);
    const size_t to = text::byteOffsetOfUTF16Index(m_text, range.end());
    m_text = m_text.substr(0, from) + replacement + m_text.substr(to);
    textChangedByUser();
}

void UITextField::textChangedByUser() {
    // refresh runs first, so those told already see the label showing the new text.
    refresh();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NotificationCenter::defaultCenter().postNotificationName(UITextFieldTextDidChangeNotification,
                                                             this);
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UIControl::touchesEnded(touches, event);
    // An empty touch set or a disabled field ends here, after the base class has handled the
    // touch.
    if (touches.empty() || !isEnabled()) return;
    const CGPoint p = touches.front()->locationInView(this);
    // The clear button lies inside the bounds, so it is tested first; a tap on it never begins
    // editing.
    if (isClearButtonShown() && CGRectContainsPoint(clearButtonRectForBounds(bounds()), p)) {
        tapClearButton();
        return;
    }
    // A touch that ends outside the field does not begin editing.
    if (CGRectContainsPoint(bounds(), p)) becomeFirstResponder();
}
