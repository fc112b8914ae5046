/*
 * Keeps one process-wide number keypad in static storage, builds its pad of digit, point and
 * function keys once, and binds it to the field whose editing begins through
 * handleTextFieldKeyBoard. Keyboard notifications decide where the pad sits. Will-show schedules a
 * lookup of the platform keyboard's host view for the next main-loop turn, and the pad is attached
 * there when the bound field's keyboard type has the keypad bit. Will-hide clears the showing
 * flag, and did-hide then removes the pad and unbinds the field unless a new binding set the flag
 * again. Touches and the pad view's KeyboardPad callbacks both run the keys' target actions, which
 * all end in setTextFieldText.
 */
#include "CCustomNumberKeyBoard.h"

#include <cmath>

#include "CDispatchHelpers.h"
#include "CNumberTextField.h"
#include "Keyboard.h"
#include "Text.h"
#include "UIApplication.h"
#include "UIButtonExtend.h"
#include "UIColorExtend.h"
#include "UIImageExtend.h"
#include "UINotifications.h"
#include "UIViewExtend.h"

namespace {
// A function-local static, so it is created on first use; every static entry point reads and
// writes this one pointer.
std::shared_ptr<CCustomNumberKeyBoard>& numberKeyBoardStorage() {
    static std::shared_ptr<CCustomNumberKeyBoard> keyboard;
    return keyboard;
}

// The text without its last character (a whole UTF-8 sequence).
std::string numberKeyBoardDropLast(const std::string& text) {
    size_t end = text.size();
    // Empty text has nothing to drop and comes back unchanged.
    if (end == 0) return text;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte. For "aé" (1 + 2
    // bytes), end goes 2 → 1 and stops at the lead byte, so the result is "a".
    --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// The pad's view. While the keypad is bound to the field being edited, the keyboard's typing
// presses its keys.
class NumberKeyBoardPadView : public UIView, public KeyboardPad {
public:
    // m_owner is a raw back pointer that the view does not own; the keypad's destructor clears it
    // through forgetOwner.
    NumberKeyBoardPadView(CGRect frame, CCustomNumberKeyBoard* owner)
        : UIView(frame), m_owner(owner) {}
    // The keypad is going: the view may outlive it in someone's hands.
    void forgetOwner() { m_owner = nullptr; }

    // Identity test: the pad serves only the very responder that is the keypad's bound field. With
    // no owner or no field it serves nothing.
    bool padServes(const UIResponder& input) const override {
        if (!m_owner) return false;
        const auto field = m_owner->textField();
        return field && static_cast<const UIResponder*>(field.get()) == &input;
    }
    // After forgetOwner every callback answers false and does nothing.
    bool padPressKey(const std::string& character) override {
        return m_owner && m_owner->pressKeyForText(character);
    }
    bool padPressDelete() override {
        // Delete and clear go through the function keys by tag, so they run the same target action
        // as a touch and the same no-field check.
        return m_owner && m_owner->pressFunctionKey(CCustomNumberKeyBoard::kDeleteTag);
    }
    bool padPressClear() override {
        return m_owner && m_owner->pressFunctionKey(CCustomNumberKeyBoard::kClearTag);
    }
    bool padPaste(const std::string& text) override { return m_owner && m_owner->pasteText(text); }

private:
    CCustomNumberKeyBoard* m_owner;
};
}  // namespace

// --- The process-wide keypad --------------------------------------------------------------

void CCustomNumberKeyBoard::initCustomNumberKeyBoard() {
    auto& keyboard = numberKeyBoardStorage();
    // Idempotent: a second call keeps the existing keypad.
    if (!keyboard) keyboard = std::make_shared<CCustomNumberKeyBoard>();
}

void CCustomNumberKeyBoard::releaseCustomNumberKeyBoard() {
    // Taken out of the storage first: the release may run code that asks for the keypad.
    auto keyboard = std::move(numberKeyBoardStorage());
    numberKeyBoardStorage().reset();
    // If this was the last owner, the destructor runs here (observers removed, pad detached) while
    // sharedKeyBoard already answers none.
    keyboard.reset();
}

std::shared_ptr<CCustomNumberKeyBoard> CCustomNumberKeyBoard::sharedKeyBoard() {
    return numberKeyBoardStorage();
}

void CCustomNumberKeyBoard::handleTextFieldKeyBoard(const std::shared_ptr<UITextField>& field) {
    // A copy, not a reference, so the keypad stays alive through these calls even if it is
    // released meanwhile.
    auto keyboard = numberKeyBoardStorage();
    if (!keyboard) return;
    // The flag is set before anything else, so the did-hide of a keyboard that was already going
    // does not remove the pad or unbind this new field. The type choice needs the new field, and
    // the layout follows it; with a null field the pad is removed and no layout happens.
    keyboard->setBShowingKeyboard(true);
    keyboard->setTextField(field);
    keyboard->selectKeyboardType();
    keyboard->configKeyboard();
}

// --- Life --------------------------------------------------------------------------------

CCustomNumberKeyBoard::CCustomNumberKeyBoard() {
    // Builds the pad at once; no field is bound yet, so it keeps the decimal layout buildPad made.
    configKeyboard();
    auto& center = NotificationCenter::defaultCenter();
    // Each lambda captures a raw this; the destructor's removeObserver is what keeps them from
    // running on a dead keypad.
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardWillShowOnDelay(n); },
        UIKeyboardWillShowNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardWillHide(n); },
        UIKeyboardWillHideNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerKeyboardDidHide(n); },
        UIKeyboardDidHideNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerApplicationDidEnterBackground(n); },
        UIApplicationDidEnterBackgroundNotification);
    center.addObserver(
        this, [this](const Notification& n) { observerApplicationDidBecomeActive(n); },
        UIApplicationDidBecomeActiveNotification);
}

// Runs from releaseCustomNumberKeyBoard or whenever the last shared owner goes.
CCustomNumberKeyBoard::~CCustomNumberKeyBoard() {
    NotificationCenter::defaultCenter().removeObserver(this);
    // The keys call back into this object: whoever still holds one must not reach it.
    for (const auto& key : m_digitBtns) key->removeTarget(this, "", UIControlEventAllEvents);
    for (const auto& key : m_functionBtns) key->removeTarget(this, "", UIControlEventAllEvents);
    if (_zeroBtn) _zeroBtn->removeTarget(this, "", UIControlEventAllEvents);
    if (_pointBtn) _pointBtn->removeTarget(this, "", UIControlEventAllEvents);
    // The pad view may still be held by its superview; after forgetOwner its KeyboardPad calls
    // answer false instead of reaching this object.
    if (auto* pad = dynamic_cast<NumberKeyBoardPadView*>(_customKeyboardView.get()))
        pad->forgetOwner();
    if (_customKeyboardView) _customKeyboardView->removeFromSuperview();
    _customKeyboardView.reset();
    _textField.reset();
    _keyboardView.reset();
}

// --- The pad ----------------------------------------------------------------------------

std::shared_ptr<UIButton> CCustomNumberKeyBoard::makeKey(const std::string& background,
                                                         CGRect frame) {
    auto key = UIButton::buttonWithType(UIButtonType::Custom);
    key->setFrame(frame);
    UIButtonExtend::SetBackgroundImage(
        *key, UIImageExtend::resizeableCenterImage(UIImageExtend::imageWithMainBundle(background)));
    _customKeyboardView->addSubview(key);
    return key;
}

void CCustomNumberKeyBoard::buildPad() {
    _customKeyboardView =
        std::make_shared<NumberKeyBoardPadView>(CGRectMake(0, 0, kPadWidth, kPadHeight), this);
    _customKeyboardView->setBackgroundColor(UIColorExtend::colorWithHex(kPadColor));
    const CGFloat w = kPadWidth;
    const CGFloat h = kPadHeight;
    // With 320 × 216: colW = trunc(299 / 6) = 49, keyW = trunc(236 / 3) = 78 and keyH = trunc(181
    // / 4) = 45. Digit columns start at x 7, 92 and 177, rows at y 7, 59, 111 and 163, and the
    // right column at 264.
    const CGFloat colW = std::trunc((w - 21) / 6);
    const CGFloat keyW = std::trunc((w - 35 - colW) / 3);
    const CGFloat keyH = std::trunc((h - 35) * 0.25);

    // n 1 to 9 are the digit keys; n 10 and 11 fall on row 3 and become "0" and the point key.
    for (int n = 1; n <= 11; ++n) {
        const int column = (n - 1) % 3;
        const int row = (n - 1) / 3;
        auto key = makeKey(
            "nkb_btnbg_white.png",
            CGRectMake(kGap + column * (keyW + kGap), kGap + row * (keyH + kGap), keyW, keyH));
        key->setTitle(std::to_string(n), UIControlStateNormal);
        key->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        // The lambda casts the sender to UIButton; it is attached only to the buttons made here.
        key->addTarget(this,
                       {"buttonClickAtIndex:",
                        [this](UIControl& sender, UIEvent*) {
                            buttonClickAtIndex(static_cast<UIButton&>(sender));
                        }},
                       UIControlEventTouchUpInside);
        if (n <= 9) {
            m_digitBtns.push_back(key);
        } else if (n == 10) {
            key->setTitle("0", UIControlStateNormal);
            // Zero spans two columns: 2 × 78 + 7 = 163 wide from x 7.
            UIViewExtend::setWidth(key.get(), 2 * keyW + kGap);
            _zeroBtn = key;
        } else {
            key->setTitle(".", UIControlStateNormal);
            // 2 × 78 + 21 = 177 is the third column's x, so the point key sits under 3, 6 and 9.
            UIViewExtend::setLeft(key.get(), 2 * keyW + 21);
            _pointBtn = key;
        }
    }

    struct FunctionKey {
        const char* image;
        long tag;
        CGFloat y;
        CGFloat height;
        void (CCustomNumberKeyBoard::*action)();
        const char* name;
    };
    // Delete covers row 0 (y 7) and clear row 1 (45 + 14 = 59). Hide starts at row 2 (2 × 45 + 21
    // = 111) and is 2 × 45 + 7 = 97 tall, ending with row 3 at 208.
    const FunctionKey keys[] = {
        {"nkb_deletechar.png", kDeleteTag, kGap, keyH, &CCustomNumberKeyBoard::deleteChar,
         "deleteChar"},
        {"nkb_clearall.png", kClearTag, keyH + 14, keyH, &CCustomNumberKeyBoard::clearnAllChar,
         "clearnAllChar"},
        {"nkb_hidekeyboard.png", kHideTag, 2 * keyH + 21, 2 * keyH + kGap,
         &CCustomNumberKeyBoard::hideKeyboard, "hideKeyboard"},
    };
    for (const FunctionKey& function : keys) {
        auto key = makeKey("nkb_btnbg_gray.png",
                           CGRectMake(w - kGap - colW, function.y, colW, function.height));
        key->setImage(UIImageExtend::imageWithMainBundle(function.image), UIControlStateNormal);
        key->setTag(function.tag);
        // The member pointer is copied into the capture because function refers into a local array
        // that ends with buildPad.
        const auto action = function.action;
        key->addTarget(this,
                       {function.name, [this, action](UIControl&, UIEvent*) { (this->*action)(); }},
                       UIControlEventTouchUpInside);
        m_functionBtns.push_back(key);
    }
}

void CCustomNumberKeyBoard::layoutForType(int type) {
    // Decimal and signed give zero width 177 − 7 − 7 = 163 beside a visible point key. Integer
    // stretches zero to the point key's right edge, 255 − 7 = 248, across all three columns and
    // hides the point key. Any other type leaves the last layout.
    const CGFloat zeroLeft = UIViewExtend::left(_zeroBtn.get());
    switch (type) {
        case kNumberKeyBoardTypeDecimal:
        case kNumberKeyBoardTypeSigned:
            UIViewExtend::setWidth(_zeroBtn.get(),
                                   UIViewExtend::left(_pointBtn.get()) - zeroLeft - kGap);
            _pointBtn->setHidden(false);
            _pointBtn->setTitle(type == kNumberKeyBoardTypeSigned ? "-" : ".",
                                UIControlStateNormal);
            break;
        case kNumberKeyBoardTypeInteger:
            UIViewExtend::setWidth(_zeroBtn.get(), UIViewExtend::right(_pointBtn.get()) - zeroLeft);
            _pointBtn->setHidden(true);
            break;
        default:
            break;
    }
}

void CCustomNumberKeyBoard::configKeyboard() {
    if (!_customKeyboardView) buildPad();
    // Without a bound field the pad keeps whatever layout it last had.
    if (auto field = textField()) layoutForType(NumberTextField::numberKeyBoardType(*field));
}

std::shared_ptr<UIButton> CCustomNumberKeyBoard::functionBtn(long tag) const {
    // A linear search over the three right-column keys; any other tag finds nullptr.
    for (const auto& key : m_functionBtns)
        if (key->tag() == tag) return key;
    return nullptr;
}

// --- Showing ------------------------------------------------------------------------------

bool CCustomNumberKeyBoard::boundFieldTakesPad() const {
    auto field = textField();
    // With no bound field the answer is no, so the pad is never attached.
    return field && (field->keyboardType() & kNumberKeyBoardTypeBit) != 0;
}

void CCustomNumberKeyBoard::attachPad() {
    auto host = keyboardView();
    if (!host || !_customKeyboardView) return;
    // Already hosted: the pad is only raised above the platform keyboard's own subviews, not added
    // again.
    if (_customKeyboardView->superview() == host.get()) {
        host->bringSubviewToFront(_customKeyboardView.get());
        return;
    }
    host->addSubview(_customKeyboardView);
}

void CCustomNumberKeyBoard::selectKeyboardType() {
    // A field without the keypad bit takes the pad out, so the platform keyboard shows through.
    if (boundFieldTakesPad()) {
        attachPad();
    } else if (_customKeyboardView) {
        _customKeyboardView->removeFromSuperview();
    }
}

void CCustomNumberKeyBoard::keyboardWillShow() {
    // The platform keyboard's own view for pads of the program is its host view.
    UIView& host = Keyboard::shared().hostView();
    // Kept only as a weak pointer, so the keypad never keeps the platform's view alive.
    _keyboardView = std::dynamic_pointer_cast<UIView>(host.shared_from_this());
    if (boundFieldTakesPad()) attachPad();
}

// --- Keys ---------------------------------------------------------------------------------

void CCustomNumberKeyBoard::buttonClickAtIndex(UIButton& key) {
    // Keys without a bound field do nothing.
    auto field = textField();
    if (!field) return;
    // The key's title is what it types: a digit, "0", "." or "-" according to layoutForType.
    const std::string typed = key.titleForState(UIControlStateNormal);
    if (auto owner = field->delegate().lock();
        owner && owner->responds(UITextFieldDelegateOp::ShouldChangeCharacters)) {
        // Keys add at the end of the text: that is the range the delegate hears of.
        const NSRange range{text::utf16Length(field->text()), 0};
        if (!owner->textFieldShouldChangeCharacters(*field, range, typed)) return;
    }
    const std::string& current = field->text();
    // A second point is dropped: "1.5" plus "." stays "1.5".
    if (typed == "." && current.find('.') != std::string::npos) return;
    // A sign stands only in front of the number.
    if (typed == "-" && !current.empty()) return;
    // Always appends, so the text grows only at its end.
    setTextFieldText(current + typed);
}

void CCustomNumberKeyBoard::deleteChar() {
    auto field = textField();
    // An empty text returns before numberKeyBoardDropLast, and no delegate is asked.
    if (!field || field->text().empty()) return;
    setTextFieldText(numberKeyBoardDropLast(field->text()));
}

void CCustomNumberKeyBoard::clearnAllChar() {
    // Without a bound field setTextFieldText does nothing.
    setTextFieldText(std::string());
}

void CCustomNumberKeyBoard::hideKeyboard() {
    auto field = textField();
    // Resigns before unbinding. The pad itself leaves later at did-hide, because the showing flag
    // is cleared at will-hide.
    if (field) field->resignFirstResponder();
    setTextField(nullptr);
}

void CCustomNumberKeyBoard::setTextFieldText(const std::string& text) {
    auto field = textField();
    if (!field) return;
    // A CNumberTextField goes through setNumberText; any other field gets its text set directly.
    if (auto* number = dynamic_cast<CNumberTextField*>(field.get())) {
        number->setNumberText(text);
    } else {
        field->setText(text);
    }
}

// --- Typing through the keyboard ---------------------------------------------------------

std::shared_ptr<UIButton> CCustomNumberKeyBoard::keyForText(const std::string& text) const {
    // Maps '1' to '9' to indices 0 to 8, so "7" gives the seventh digit key. Longer texts such as
    // "12" have no key.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '9') {
        const auto index = static_cast<size_t>(text[0] - '1');
        return index < m_digitBtns.size() ? m_digitBtns[index] : nullptr;
    }
    if (text == "0") return _zeroBtn;
    // The point key matches by its current title and only while shown: "-" on the signed pad, "."
    // on the decimal pad, none on the integer pad.
    if (_pointBtn && !_pointBtn->isHidden() && !text.empty() &&
        _pointBtn->titleForState(UIControlStateNormal) == text)
        return _pointBtn;
    return nullptr;
}

bool CCustomNumberKeyBoard::pressKeyForText(const std::string& character) {
    if (!textField()) return false;
    const auto key = keyForText(character);
    if (!key) return false;
    // Sent as a touch, so the delegate check and the point and sign rules apply just as for a
    // finger.
    key->sendActionsForControlEvents(UIControlEventTouchUpInside);
    return true;
}

bool CCustomNumberKeyBoard::pressFunctionKey(long tag) {
    if (!textField()) return false;
    const auto key = functionBtn(tag);
    if (!key) return false;
    key->sendActionsForControlEvents(UIControlEventTouchUpInside);
    return true;
}

bool CCustomNumberKeyBoard::pasteText(const std::string& text) {
    const auto field = textField();
    if (!field) return false;
    // First pass: each character must have a key and must keep the simulated text within the point
    // and sign rules. One failure rejects the whole paste before anything is typed.
    const auto characters = text::composedCharacterSequences(text);
    // The text as it would stand after each key: the keys' own rules decide.
    std::string after = field->text();
    for (const std::string& character : characters) {
        if (!keyForText(character)) return false;
        // Example: field "1", paste "2.5" gives "12", "12." and "12.5" and passes; a paste of
        // "5.5." fails at its second ".". The delegate is not consulted in this pass.
        if (character == "." && after.find('.') != std::string::npos) return false;
        if (character == "-" && !after.empty()) return false;
        after += character;
    }
    for (const std::string& character : characters) {
        // A key may end the editing (a listener that moves on): the rest is not typed.
        if (textField() != field) break;
        // The delegate may still refuse a single key here; that character is dropped and the rest
        // are typed.
        pressKeyForText(character);
    }
    // True also when keys were refused or typing stopped early; false only for the first pass's
    // failures.
    return true;
}

// --- Notifications ----------------------------------------------------------------------

void CCustomNumberKeyBoard::observerKeyboardWillShowOnDelay(const Notification&) {
    // The keyboard's views are in place once the notification's turn is over.
    std::weak_ptr<CCustomNumberKeyBoard> weak =
        std::static_pointer_cast<CCustomNumberKeyBoard>(weak_from_this().lock());
    // The weak capture skips the call if the keypad has been released before the zero-delay turn
    // comes.
    dispatchMainThreadAfterDelay(0, [weak] {
        if (auto keyboard = weak.lock()) keyboard->keyboardWillShow();
    });
}

void CCustomNumberKeyBoard::observerKeyboardWillHide(const Notification&) {
    // The following did-hide removes the pad unless a binding sets the flag again first.
    setBShowingKeyboard(false);
}

void CCustomNumberKeyBoard::observerKeyboardDidHide(const Notification&) {
    // Only when the flag is still false, so a field bound between will-hide and did-hide keeps the
    // pad and its binding.
    if (!_customKeyboardView || _bShowingKeyboard) return;
    _customKeyboardView->removeFromSuperview();
    _textField.reset();
    _keyboardView.reset();
}

void CCustomNumberKeyBoard::observerApplicationDidEnterBackground(const Notification&) {
    // Re-attaches only for a bound keypad field; the will-show found the host view earlier.
    if (boundFieldTakesPad()) attachPad();
}

void CCustomNumberKeyBoard::observerApplicationDidBecomeActive(const Notification&) {
    // Attaches or removes the pad again for the still-bound field.
    selectKeyboardType();
}
