#pragma once
// The simulated on-screen keyboard.
//
// When a text input becomes the first responder the keyboard slides up from the bottom of
// the screen: UIKeyboardWillShowNotification and then UIKeyboardDidShowNotification are
// posted (object: none) with the begin frame (just below the screen), the end frame
// (0, screen height − 216, screen width, 216), the duration 0.25 and the curve 7. When the
// text input resigns and no other text input takes over, will-hide and then did-hide are
// posted with the frames swapped. Moving from one text input to another keeps it up.
//
// The keyboard lives in its own window above the application's windows; that window holds
// one view, the keyboard host view (`Keyboard::shared().hostView()`, class name
// "UIKeyboardHostView"), into which screens may insert their own pads. Under those pads the
// host view shows the keys (KeyboardKeys.h), laid out for the keyboard and return key types
// of the text input that took the keyboard; a tap on a key types as `type` does.
//
// A text input's input accessory view rides on top of the keyboard, full width at its own
// height; the keyboard's frame then takes it in, as the notifications report. When the
// first responder moves to an input with another accessory while the keyboard is up, the
// accessory is swapped and will-show / did-show are posted again with the new frame.
//
// Tests and scripts type through the keyboard: `type`, `deleteBackward` and `pressReturn`
// reach the first responder through its UIKeyInput operations, so every delegate,
// notification and control event of a real key press follows.
//
// Typing can only do what the keys on screen do. With a number keyboard up (the number,
// phone, decimal and ASCII number pads) a character without a key there types nothing: the
// pads type the digits 0 to 9, and the decimal pad one "." (a second one types nothing).
// When a screen has put a pad of its own over the keys (a KeyboardPad) and that pad serves
// the input being edited, typing presses the pad's keys instead, and the pad's rules hold.
// Pasting obeys the same keys: a text that they could not type is not pasted at all.

#include <memory>
#include <string>

#include "Geometry.h"
#include "Value.h"

class KeyboardKeysView;
class UIView;
class UIWindow;

class UIResponder;

// What the keyboard types into: text fields and text views.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // Inserts typed text; "\n" is the return key.
    virtual void insertText(const std::string& text) = 0;
    // Deletes the character before the insertion point.
    virtual void deleteBackward() = 0;
};

// A pad of a screen's own, put into the keyboard's host view over the keys (a number pad,
// for one). While it shows there and serves the input being edited, the keyboard's typing
// goes to its keys.
class KeyboardPad {
public:
    virtual ~KeyboardPad() = default;
    // Whether the pad types into the input now.
    virtual bool padServes(const UIResponder& input) const = 0;
    // Presses the key that types the character (one UTF-8 character); false when the pad
    // shows no such key, and then nothing happens.
    virtual bool padPressKey(const std::string& character) = 0;
    // Presses the pad's delete or clear key; false when it has none.
    virtual bool padPressDelete() = 0;
    virtual bool padPressClear() = 0;
    // Pastes the text as the pad's keys would type it, or not at all (false).
    virtual bool padPaste(const std::string& text) = 0;
};

// Keyboard types of the number keyboards.
inline constexpr int kKeyboardTypeNumberPad = 4;
inline constexpr int kKeyboardTypePhonePad = 5;
inline constexpr int kKeyboardTypeDecimalPad = 8;
inline constexpr int kKeyboardTypeASCIICapableNumberPad = 11;
// Whether the keyboard type shows a pad of digits rather than letters.
bool keyboardTypeIsNumberPad(int type);
// Whether a character typed into an input holding `text` reaches it through the keyboard of
// the type: on the pads only what they have a key for (digits; one "." on the decimal pad),
// on the other keyboards everything.
bool keyboardTypeTypes(int type, const std::string& text, const std::string& character);

class Keyboard {
public:
    static constexpr CGFloat kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;
    // The window level of the keyboard window: above normal windows, below the status bar.
    static constexpr double kWindowLevel = 10;

    static Keyboard& shared();

    bool isVisible() const { return m_visible; }
    // The frame in screen coordinates while shown: the bottom 216 points of the screen,
    // plus the height of the accessory view on top.
    CGRect frame() const;
    // The input accessory view shown on top of the keyboard, or null.
    const std::shared_ptr<UIView>& accessoryView() const { return m_accessory; }
    // The keyboard's window and its host view, made on first use. The window shows while
    // the keyboard does.
    UIWindow& window();
    UIView& hostView();

    // --- Typing (tests and scripts) --------------------------------------------------
    // Each answers false when the first responder is no text input. `type` sends the text
    // one character at a time, as key presses arrive.
    static bool type(const std::string& text);
    static bool deleteBackward();
    // Deletes backward until the input holds no text (a held backspace key); on a pad of a
    // screen's own, its clear key.
    static bool clear();
    static bool pressReturn();
    // Pastes the text into the first responder as one insertion (the clipboard's text); on a
    // number keyboard only a text its keys could type, whole, else nothing. False when the
    // first responder is no text input.
    static bool paste(const std::string& text);
    // The pad of a screen's own that serves the input, shown in the host view over the keys;
    // none.
    KeyboardPad* padServing(const UIResponder& input) const;

    // --- Called by the text inputs ---------------------------------------------------
    // A text input became the first responder; `accessory` is its input accessory view.
    void inputBegan(std::shared_ptr<UIView> accessory = nullptr);
    // A text input stopped being the first responder (or went away while it was).
    void inputEnded();
    // While alive, a text input is taking over the first responder: the keyboard stays.
    class Handover {
    public:
        Handover();
        ~Handover();
        Handover(const Handover&) = delete;
        Handover& operator=(const Handover&) = delete;
    };

    // Hides the keyboard at once without notifications and forgets its window (tests).
    void reset();

private:
    Keyboard() = default;
    void post(const char* name, CGRect begin, CGRect end);
    CGRect hiddenFrame(CGRect shown) const;
    void placeAccessory(std::shared_ptr<UIView> accessory);
    // Lays the keys out for the text input that is the first responder.
    void configureKeys();

    bool m_visible = false;
    int m_handover = 0;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIView> m_host;
    std::shared_ptr<KeyboardKeysView> m_keys;
    std::shared_ptr<UIView> m_accessory;
};

// The keyboard frames of the notification's user info are dictionaries of "x", "y",
// "width" and "height"; these convert both ways. A missing or malformed entry reads as
// the zero rectangle.
Value keyboardFrameValue(CGRect rect);
CGRect keyboardFrameFromValue(const Value& value);
