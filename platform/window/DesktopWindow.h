#pragma once
// The desktop window host: shows the headless screen in a window on a Linux desktop, at
// twice its size, so that a person can use the application with mouse and keyboard.
//
// The screen is every visible window of the application drawn at its frame, back to front
// (the keyboard's window with any pad inserted into its host view among them). Mouse
// presses, drags and releases become touches of one finger through HeadlessHost, in the
// front-most visible window under the press;
// typed text and the editing keys go to a keyboard handler, by default the simulated
// keyboard's; text is typed into the first responder, backspace deletes backward, return (and
// the keypad's Enter) presses the return key and Tab goes on to the next field
// (HeadlessHost::pressTab); Ctrl+V (and Shift+Insert) pastes the desktop's clipboard text,
// through the same keys. The mouse wheel goes to the view under the pointer
// (HeadlessHost::wheel): it scrolls the innermost scroll view there that scrolls that way
// (vertically; with Shift, or a wheel that tilts, across), turns a picker's wheel a row a
// notch and zooms a map about the pointer; with Ctrl it zooms about the pointer anywhere: a
// zoomable picture there zooms itself within its limits (HeadlessHost::zoomWheel), elsewhere
// two fingers pinch about the pointer.
// Each pump handles
// the window's events, runs the main loop's pending work and redraws the screen when what it
// shows may have changed: input that can act came (not the pointer moving with no button
// held), a layer changed (see DisplayCycle), an animation that can be seen runs (see
// AnimationEngine::showingCount).
// Between pumps waitForWork sleeps until there is something to do: a window event, work for
// the main run loop (a block posted from any thread, a timer due, a socket event), the next
// frame of an animation. A screen at rest draws nothing and costs nothing. Without a display
// the host does not open and the application keeps running headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Geometry.h"

union SDL_Event;

class DesktopWindow {
public:
    static constexpr double kDefaultScale = 2.0;

    // Keys the keyboard handler hears besides text.
    enum class Key { Backspace, Return, Escape, Tab };
    struct KeyboardHandler {
        std::function<void(const std::string& utf8)> text;
        std::function<void(Key key)> key;
        // The clipboard's text, pasted.
        std::function<void(const std::string& utf8)> paste;
    };

    // Null when there is no display ($DISPLAY unset or empty) or the window system cannot
    // start; *error says why.
    static std::unique_ptr<DesktopWindow> open(const std::string& title,
                                               double scale = kDefaultScale,
                                               std::string* error = nullptr);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    double scale() const { return m_scale; }
    // The window's size in pixels.
    int pixelWidth() const;
    int pixelHeight() const;

    // The handler that types into the simulated keyboard (the default).
    static KeyboardHandler simulatedKeyboard();
    void setKeyboardHandler(KeyboardHandler handler) { m_keyboard = std::move(handler); }

    // Handles pending window events, runs the main loop's pending work, redraws when
    // something changed. False once the user closed the window; from then on its input is
    // dropped (a touch held at the close is cancelled).
    bool pump();
    // Waits until the next pump has something to do (see the top), at most `maxSeconds`;
    // while an animation that can be seen runs, at most one frame's time. Returns at once on the
    // manual clock.
    void waitForWork(double maxSeconds = kLongestWait);
    // Ends a waitForWork in progress or the next one. Safe in a signal handler, from any
    // thread.
    static void interruptWait();
    // Pumps until the window is closed (a person using the application).
    void run();

    // The time between two frames of an animation.
    static constexpr double kFrameSeconds = 1.0 / 60;
    static constexpr double kLongestWait = 3600;
    // The longest a wait lasts while a text field or view is being edited: an input method
    // hands its committed text over outside the window system's connection that the wait
    // watches, and it is read only when the window's events are pumped.
    static constexpr double kTextInputWait = 0.1;
    // The longest a wait may last now: kTextInputWait while a text input is the first
    // responder, else kLongestWait.
    static double longestWaitNow();

    // Puts a mouse click (press and release) at a screen point into the window's event
    // queue, as the window system would; the next pump delivers it.
    void injectClick(CGPoint screenPoint);
    // A press, moves and a release from one point to another.
    void injectDrag(CGPoint from, CGPoint to, int steps = 5);

    // A modifier key held over a turn of the wheel.
    enum class Modifier { Unmodified, Shift, Ctrl };
    // Puts a turn of the mouse wheel (notches up positive, fractions as a precise wheel
    // gives them) at a screen point into the queue, the modifier key pressed before it and
    // let go after; the next pump hands it to the view there (see the top), or with Ctrl
    // zooms there (see the top).
    void injectWheel(CGPoint screenPoint, double notches, Modifier modifier = Modifier::Unmodified);

    // Puts typed text (at most 31 bytes of UTF-8 per call) and a key press into the
    // window's event queue.
    void injectText(const std::string& utf8);
    void injectKey(Key key);
    // Puts the text on the desktop's clipboard and a Ctrl+V into the queue.
    void injectPaste(const std::string& utf8);

    // Writes what the window shows now as PNG; false on failure.
    bool screenshot(const std::string& path) const;
    // Frames drawn so far.
    int framesDrawn() const { return m_frames; }
    // The part of the window that the last frame drew anew, in pixels: all of it unless only
    // drawings of known place changed (a spinner's step, a caret's blink; see ScreenDamage).
    CGRect lastFrameBox() const;

private:
    struct Impl;
    explicit DesktopWindow(double scale);
    // True when an event came that may change what the screen shows (input that can act,
    // the window shown, uncovered or resized, a close).
    bool handleEvents();
    // Hands a turn of the wheel to the view under the pointer, or zooms there with Ctrl.
    void wheel(const SDL_Event& event);
    void noteModifier(int32_t key, bool down);
    // Whether what the screen shows may differ from the last frame.
    bool needsFrame() const;
    void redraw();
    void pinchAt(CGPoint screenPoint, double notches);

    std::unique_ptr<Impl> m_impl;
    double m_scale;
    KeyboardHandler m_keyboard = simulatedKeyboard();
    bool m_open = true;
    bool m_mouseDown = false;
    int m_frames = 0;
};
