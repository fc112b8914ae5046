#pragma once
// An on/off switch drawn with pictures, 51 × 31. Taps arriving while the knob moves are
// counted: each finished move sends one value-changed event and starts the next toggle while
// taps remain, so n quick taps give n toggles and n events.

#include <memory>

#include "UIControl.h"
#include "UIImageView.h"

class CustomUISwitch : public UIControl {
public:
    static constexpr CGFloat kWidth = 51;
    static constexpr CGFloat kHeight = 31;
    // The knob picture's x when on, half way, and off.
    static constexpr CGFloat kKnobOn = 0;
    static constexpr CGFloat kKnobMiddle = -27.5;
    static constexpr CGFloat kKnobOff = -55;
    // Each half of the knob's move.
    static constexpr double kStepDuration = 0.1;

    // At the frame's origin, on and toggling itself.
    explicit CustomUISwitch(CGRect frame = CGRect{});
    std::string className() const override { return "CustomUISwitch"; }

    bool isOn() const { return m_on; }
    void setOn(bool on) { setOn(on, false); }
    // From code: moves the knob (animated or at once) and sends nothing; pending taps are
    // left as they are.
    void setOn(bool on, bool animated);
    // Whether a tap toggles the switch; when not, a tap only sends value-changed and the
    // owner sets the value.
    bool canHitSelfSwitch() const { return m_canHitSelfSwitch; }
    void setCanHitSelfSwitch(bool can) { m_canHitSelfSwitch = can; }

    const std::shared_ptr<UIImageView>& backgroundImage() const { return m_backgroundImage; }
    const std::shared_ptr<UIImageView>& switchImage() const { return m_switchImage; }

    void drawRect(CGRect /*rect*/) override {}

private:
    void setupUserInterface();
    void buttonPressed();
    void toggle();
    // Moves the knob half way, then to the end for the value. Taps (not code) finish
    // through animationHasFinished.
    void animateSwitch(bool on, bool fromTap);
    void placeKnob(bool on);
    void animationHasFinished();

    bool m_on = true;
    bool m_canHitSelfSwitch = true;
    int m_hitCount = 0;
    std::shared_ptr<UIImageView> m_backgroundImage;
    std::shared_ptr<UIImageView> m_switchImage;
};
