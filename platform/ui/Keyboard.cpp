/*
 * Runs the shared simulated keyboard. It builds its window lazily, with a host view whose bottom
 * subview is the keys view; screens' pads are stacked above the keys. Each typing entry point
 * resolves the first responder as a UIKeyInput on every call. A character goes to a shown
 * KeyboardPad that serves the input if there is one; otherwise number-pad rules filter it and it
 * is inserted. inputBegan and inputEnded show, hide or re-frame the window and post will/did
 * notifications with begin and end frames. The Handover counter keeps inputEnded from hiding the
 * keyboard while the first responder changes hands.
 */
#include "Keyboard.h"

#include <algorithm>
#include <vector>

#include "KeyboardKeys.h"
#include "NotificationCenter.h"
#include "UINotifications.h"
#include "UIResponder.h"
#include "UIScreen.h"
#include "UITextField.h"
#include "UITextView.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {
// Differs from a plain UIView only in the class name it reports.
class KeyboardHostView : public UIView {
public:
    using UIView::UIView;
    std::string className() const override { return "UIKeyboardHostView"; }
};

UIKeyInput* currentInput() {
    // Null when there is no first responder or it is not a UIKeyInput; a dynamic_cast of a null
    // pointer yields null.
    return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder());
}

// The keyboard type of a text input (the default for anything else).
int keyboardTypeOf(const UIResponder& input) {
    if (auto* field = dynamic_cast<const UITextField*>(&input)) return field->keyboardType();
    if (auto* view = dynamic_cast<const UITextView*>(&input)) return view->keyboardType();
    return UIKeyboardTypeDefault;
}

// The text a text input holds.
std::string textOf(const UIResponder& input) {
    if (auto* field = dynamic_cast<const UITextField*>(&input)) return field->text();
    if (auto* view = dynamic_cast<const UITextView*>(&input)) return view->text();
    return {};
}

// The length in bytes of the UTF-8 sequence that starts with `lead`.
size_t sequenceLength(unsigned char lead) {
    // Bytes that cannot lead a sequence (continuation bytes 0x80–0xBF, or 0xF8 and up) count as
    // length 1, so the caller still advances.
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

// The text split into its UTF-8 characters (a broken sequence counts as one).
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const size_t n =
            std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Types one character into the first responder as its keys would.
bool typeCharacter(const std::string& character) {
    // Answers false only when no UIKeyInput is first responder; a character that is swallowed or
    // refused still answers true, so `type` goes on to the next one.
    UIResponder* responder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder);
    if (!input) return false;
    // The return key ends editing on every keyboard; it types no character.
    if (character != "\n") {
        // A serving pad takes every character but the return, whether or not padPressKey finds a
        // key; the number-pad filter below is then skipped.
        if (KeyboardPad* pad = Keyboard::shared().padServing(*responder)) {
            pad->padPressKey(character);
            return true;
        }
        // Refused characters are dropped silently: decimal pad holding "3.1", character "." gives
        // false here, so nothing is inserted.
        if (!keyboardTypeTypes(keyboardTypeOf(*responder), textOf(*responder), character))
            return true;
    }
    input->insertText(character);
    return true;
}
}  // namespace

bool keyboardTypeIsNumberPad(int type) {
    return type == kKeyboardTypeNumberPad || type == kKeyboardTypePhonePad ||
           type == kKeyboardTypeDecimalPad || type == kKeyboardTypeASCIICapableNumberPad;
}

bool keyboardTypeTypes(int type, const std::string& text, const std::string& character) {
    // Letter keyboards accept anything, including multi-byte characters.
    if (!keyboardTypeIsNumberPad(type)) return true;
    // Only a single ASCII byte 0–9 counts as a digit.
    if (character.size() == 1 && character[0] >= '0' && character[0] <= '9') return true;
    return type == kKeyboardTypeDecimalPad && character == "." &&
           text.find('.') == std::string::npos;
}

Keyboard& Keyboard::shared() {
    // Never destroyed: its window must not outlive the application at exit.
    static Keyboard* keyboard = new Keyboard;
    return *keyboard;
}

CGRect Keyboard::frame() const {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    // Screen 375×667, no accessory: height 216, frame (0, 451, 375, 216); with a 44-point
    // accessory: height 260, frame (0, 407, 375, 260).
    const CGFloat height = kHeight + (m_accessory ? m_accessory->frame().size.height : 0);
    return CGRectMake(0, screen.size.height - height, screen.size.width, height);
}

CGRect Keyboard::hiddenFrame(CGRect shown) const {
    // Moves the frame down by its own height, so its top sits at the screen's bottom edge.
    shown.origin.y += shown.size.height;
    return shown;
}

UIWindow& Keyboard::window() {
    if (!m_window) {
        m_window = std::make_shared<UIWindow>(frame());
        m_window->setWindowLevel(kWindowLevel);
        // The host takes the keyboard's width and only kHeight; placeAccessory later moves it
        // below any accessory.
        m_host = std::make_shared<KeyboardHostView>(CGRectMake(0, 0, frame().size.width, kHeight));
        m_window->addSubview(m_host);
        // The keys view is the host's first subview, so pads added later lie above it.
        m_keys = std::make_shared<KeyboardKeysView>(m_host->bounds());
        m_host->addSubview(m_keys);
    }
    return *m_window;
}

UIView& Keyboard::hostView() {
    window();
    return *m_host;
}

KeyboardPad* Keyboard::padServing(const UIResponder& input) const {
    // Null until window() has built the host, so typing before the keyboard is first shown reaches
    // the input directly.
    if (!m_host) return nullptr;
    const auto& views = m_host->subviews();
    // Front to back; the keys lie under every pad.
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        // Views below the keys view are never considered; among those above, the frontmost visible
        // serving pad wins.
        if (it->get() == m_keys.get()) break;
        if ((*it)->isHidden()) continue;
        auto* pad = dynamic_cast<KeyboardPad*>(it->get());
        if (pad && pad->padServes(input)) return pad;
    }
    return nullptr;
}

bool Keyboard::type(const std::string& text) {
    // Checked up front so an empty text answers true only when a text input is there.
    if (!currentInput()) return false;
    for (const std::string& character : characters(text)) {
        // The input may resign (a return that ends editing) halfway through.
        if (!typeCharacter(character)) return false;
    }
    return true;
}

bool Keyboard::deleteBackward() {
    UIResponder* responder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder);
    if (!input) return false;
    // The pad's answer is ignored; a serving pad consumes the delete even when it has no delete
    // key.
    if (KeyboardPad* pad = shared().padServing(*responder)) {
        pad->padPressDelete();
        return true;
    }
    input->deleteBackward();
    return true;
}

bool Keyboard::clear() {
    if (UIResponder* responder = UIResponder::currentFirstResponder();
        responder && dynamic_cast<UIKeyInput*>(responder)) {
        if (KeyboardPad* pad = shared().padServing(*responder)) {
            pad->padPressClear();
            return true;
        }
    }
    // Bounded, for an input that keeps reporting text however much is deleted.
    for (int presses = 0; presses < 100000; ++presses) {
        // Re-read on every press, because a deletion may hand the first responder elsewhere;
        // losing it midway answers false.
        UIKeyInput* input = currentInput();
        if (!input) return false;
        if (!input->hasText()) return true;
        input->deleteBackward();
    }
    return true;
}

bool Keyboard::paste(const std::string& text) {
    UIResponder* responder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(responder);
    if (!input) return false;
    // An empty paste answers true without reaching the pad or the input.
    if (text.empty()) return true;
    if (KeyboardPad* pad = shared().padServing(*responder)) {
        pad->padPaste(text);
        return true;
    }
    const int type = keyboardTypeOf(*responder);
    if (keyboardTypeIsNumberPad(type)) {
        // Whole or not at all: the text as it would stand after each character.
        std::string after = textOf(*responder);
        for (const std::string& character : characters(text)) {
            if (!keyboardTypeTypes(type, after, character)) return true;
            after += character;
        }
    }
    input->insertText(text);
    return true;
}

bool Keyboard::pressReturn() {
    UIKeyInput* input = currentInput();
    if (!input) return false;
    // Goes straight to the input; a serving pad is not consulted for the return.
    input->insertText("\n");
    return true;
}

void Keyboard::post(const char* name, CGRect begin, CGRect end) {
    Dictionary info;
    info.set(UIKeyboardFrameBeginUserInfoKey, keyboardFrameValue(begin));
    info.set(UIKeyboardFrameEndUserInfoKey, keyboardFrameValue(end));
    info.set(UIKeyboardAnimationDurationUserInfoKey, Value(kAnimationDuration));
    info.set(UIKeyboardAnimationCurveUserInfoKey, Value(kAnimationCurve));
    // Posted with no object; the frames travel as dictionaries made by keyboardFrameValue.
    NotificationCenter::defaultCenter().postNotificationName(name, nullptr, info);
}

void Keyboard::placeAccessory(std::shared_ptr<UIView> accessory) {
    // The old accessory is detached only when it is replaced; passing the same view keeps it where
    // it is.
    if (m_accessory && m_accessory != accessory) m_accessory->removeFromSuperview();
    m_accessory = std::move(accessory);
    const CGRect shown = frame();
    window().setFrame(shown);
    // The accessory fills the top strip of the window and the host sits below it: with a 44-point
    // accessory, accessory (0, 0, w, 44) and host (0, 44, w, 216).
    const CGFloat top = shown.size.height - kHeight;
    if (m_accessory) {
        m_accessory->setFrame(CGRectMake(0, 0, shown.size.width, top));
        if (m_accessory->superview() != m_window.get()) m_window->addSubview(m_accessory);
    }
    m_host->setFrame(CGRectMake(0, top, shown.size.width, kHeight));
}

void Keyboard::configureKeys() {
    window();
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (auto* field = dynamic_cast<UITextField*>(responder)) {
        m_keys->configure(field->keyboardType(), field->returnKeyType());
    } else if (auto* view = dynamic_cast<UITextView*>(responder)) {
        m_keys->configure(view->keyboardType(), view->returnKeyType());
    } else {
        m_keys->configure(UIKeyboardTypeDefault, UIReturnKeyDefault);
    }
}

void Keyboard::inputBegan(std::shared_ptr<UIView> accessory) {
    // Keys are laid out for the new input even when the keyboard is already up with the same
    // accessory.
    configureKeys();
    if (m_visible) {
        // Same accessory while shown: the frame is unchanged, so no notifications are posted.
        if (accessory == m_accessory) return;
        // Another input took over with another accessory: the keyboard changes its frame.
        const CGRect begin = frame();
        placeAccessory(std::move(accessory));
        const CGRect end = frame();
        post(UIKeyboardWillShowNotification, begin, end);
        post(UIKeyboardDidShowNotification, begin, end);
        return;
    }
    // Placed before the frame is taken so the reported frames include the accessory's height.
    placeAccessory(std::move(accessory));
    const CGRect shown = frame();
    const CGRect hidden = hiddenFrame(shown);
    // Set before will-show is posted, so observers already see isVisible() true; the window
    // appears between will-show and did-show.
    m_visible = true;
    post(UIKeyboardWillShowNotification, hidden, shown);
    window().setHidden(false);
    post(UIKeyboardDidShowNotification, hidden, shown);
}

void Keyboard::inputEnded() {
    // Pending handovers suppress hiding; the last Handover to end hides the keyboard if no text
    // input took over.
    if (!m_visible || m_handover > 0) return;
    // Taken before the accessory is removed, so the hide frames still include its height.
    const CGRect shown = frame();
    const CGRect hidden = hiddenFrame(shown);
    m_visible = false;
    post(UIKeyboardWillHideNotification, shown, hidden);
    if (m_window) m_window->setHidden(true);
    if (m_accessory) m_accessory->removeFromSuperview();
    m_accessory.reset();
    post(UIKeyboardDidHideNotification, shown, hidden);
}

Keyboard::Handover::Handover() {
    ++Keyboard::shared().m_handover;
}

Keyboard::Handover::~Handover() {
    Keyboard& keyboard = Keyboard::shared();
    // The counter goes down before the check, so the hide runs only when the outermost Handover
    // ends.
    --keyboard.m_handover;
    // The take-over failed: nothing types any more, so the keyboard goes.
    if (keyboard.m_handover == 0 && keyboard.m_visible && !currentInput()) keyboard.inputEnded();
}

void Keyboard::reset() {
    // No notifications are posted; the next window() call builds the window, host and keys anew.
    m_visible = false;
    m_handover = 0;
    if (m_accessory) m_accessory->removeFromSuperview();
    m_accessory.reset();
    m_keys.reset();
    m_host.reset();
    m_window.reset();
}

Value keyboardFrameValue(CGRect rect) {
    Dictionary d;
    d.set("x", Value(rect.origin.x));
    d.set("y", Value(rect.origin.y));
    d.set("width", Value(rect.size.width));
    d.set("height", Value(rect.size.height));
    return Value(std::move(d));
}

CGRect keyboardFrameFromValue(const Value& value) {
    const Dictionary* d = value.dictionary();
    // Anything but a dictionary reads as the zero rectangle; each missing or non-numeric entry
    // reads as 0 on its own.
    if (!d) return CGRectZero;
    auto number = [&](const char* key) {
        const Value* v = d->find(key);
        return v && v->isNumber() ? static_cast<CGFloat>(v->doubleValue()) : CGFloat{0};
    };
    return CGRectMake(number("x"), number("y"), number("width"), number("height"));
}
