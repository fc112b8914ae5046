#pragma once
// The insertion point of a text field or text view being edited: a thin bar in the text's
// colour where typing goes, blinking.
//
// Its owner adds it as a subview, places it (setFrame, with placeInText) and turns it on while
// it is the first responder (setActive). An active caret is shown and blinks: on for
// kBlinkSeconds, then off as long, and so on; restart() (at each keystroke) shows it on again
// and starts the phase anew. It draws only while its window is the key window and no alert
// shows over it: a blink in another window, under an alert's window or under a hidden
// ancestor draws nothing. When another window becomes key or an alert comes up, a lit caret
// goes dark at once, and lights again at once in its phase when they go (windowsChanged). A
// blink draws the caret anew and nothing else (ScreenDamage::redisplay), so the window may
// draw just its box.
//
// The blinking timer (on the main run loop, in every mode) exists only while the caret is
// active, not hidden and in a window; made inactive, hidden, taken off its window or gone, the
// caret has none and draws nothing new. Its owner tells it when the owner hides or shows
// (update).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "NSStringDrawing.h"
#include "UIView.h"

class Timer;
class UIColor;
class UIFont;

class TextCaret : public UIView {
public:
    // Half a blink: how long the caret is on, then off.
    static constexpr double kBlinkSeconds = 0.5;
    // The bar's width in points.
    static constexpr CGFloat kWidth = 2;

    TextCaret();
    ~TextCaret() override;

    std::string className() const override { return "TextCaret"; }

    // The bar's colour (black unless set; none restores it).
    const std::shared_ptr<UIColor>& color() const { return m_color; }
    void setColor(std::shared_ptr<UIColor> color);

    // Whether the owner is being edited: shown and blinking, else hidden with no timer.
    bool isActive() const { return m_active; }
    void setActive(bool active);
    // Shows the caret on and starts the blink's phase anew (a keystroke).
    void restart();
    // Whether the bar is drawn now: the phase is on, the window is the key window and no
    // alert shows over it.
    bool isLit() const { return m_lit; }
    // Whether the blinking timer exists.
    bool isBlinking() const { return m_timer != nullptr; }
    // Starts or ends the timer as the caret (or its owner, which calls this) is shown.
    void update();
    // The key window changed, or a window was shown or hidden: every blinking caret draws
    // itself anew if whether it can be seen changed (the application calls this).
    static void windowsChanged();

    void setHidden(bool hidden) override;
    void didMoveToWindow() override;
    void drawRect(CGRect rect) override;

    // Where the insertion point before the byte `index` of `text` stands when the text is drawn
    // as a label draws it in a box `width` wide (lines broken at that width, each placed by the
    // alignment): the left edge of the caret and the top of its line, from the box's top left.
    // An index past the text stands at its end.
    static CGPoint placeInText(std::string_view text, size_t index, const UIFont& font,
                               CGFloat width, NSTextAlignment alignment);

private:
    void blink();
    // Draws the bar anew when whether it shows changed.
    void light(bool lit);
    bool shownOnKeyWindow() const;
    // Ends the timer, and the caret's place among the blinking ones.
    void stopBlinking();

    std::shared_ptr<UIColor> m_color;
    bool m_active = false;
    // The phase of the blink: on or off.
    bool m_on = true;
    // What the last drawing showed.
    bool m_lit = false;
    std::shared_ptr<Timer> m_timer;
};
