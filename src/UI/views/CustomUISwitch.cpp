/*
 * A switch built from pictures: the knob picture slides inside the background picture, which shows
 * the on or off look. Taps reach buttonPressed, which either only reports or counts taps in
 * m_hitCount and starts a toggle. animateSwitch chains two half moves, and when a move started by
 * a tap ends, animationHasFinished reports it and toggles again while the count stays above zero.
 */
#include "CustomUISwitch.h"

#include "UIColor.h"
#include "UIImage.h"

CustomUISwitch::CustomUISwitch(CGRect frame)
    : UIControl(CGRectMake(frame.origin.x, frame.origin.y, kWidth, kHeight)) {
    setBackgroundColor(UIColor::clearColor());
    // Clipping hides the parts of the knob picture that slide past the switch's edges.
    setClipsToBounds(true);
    setAutoresizingMask(UIViewAutoresizingNone);
    setOpaque(true);
    setupUserInterface();
}

void CustomUISwitch::setupUserInterface() {
    m_backgroundImage = std::make_shared<UIImageView>(CGRectMake(0, 0, kWidth, kHeight));
    m_backgroundImage->setImage(UIImage::imageNamed("switch_on.png"));
    m_backgroundImage->setContentMode(UIViewContentMode::Left);
    m_switchImage = std::make_shared<UIImageView>(CGRectMake(0, 0, kWidth, kHeight));
    m_switchImage->setImage(UIImage::imageNamed("switch.png"));
    m_switchImage->setContentMode(UIViewContentMode::Left);
    m_backgroundImage->addSubview(m_switchImage);
    addSubview(m_backgroundImage);
    addTarget(this,
              UIControlAction{"buttonPressed:",
                              [](UIControl& sender, UIEvent*) {
                                  static_cast<CustomUISwitch&>(sender).buttonPressed();
                              }},
              UIControlEventTouchUpInside);
}

void CustomUISwitch::setOn(bool on, bool animated) {
    // Setting the current value does nothing, not even placing the knob.
    if (on == m_on) return;
    m_on = on;
    if (animated) {
        animateSwitch(on, false);
    } else {
        placeKnob(on);
    }
}

void CustomUISwitch::buttonPressed() {
    if (!m_canHitSelfSwitch) {
        sendActionsForControlEvents(UIControlEventValueChanged);
        return;
    }
    // Only the first tap of a burst starts a move; later taps just raise the count. Three quick
    // taps give a count of 3, and each finished move sends an event and drops the count to 2, then
    // 1, then 0, toggling three times in all.
    if (m_hitCount++ == 0) toggle();
}

void CustomUISwitch::toggle() {
    m_on = !m_on;
    animateSwitch(m_on, true);
}

void CustomUISwitch::placeKnob(bool on) {
    CGRect knob = m_switchImage->frame();
    knob.origin.x = on ? kKnobOn : kKnobOff;
    m_switchImage->setFrame(knob);
    m_backgroundImage->setImage(UIImage::imageNamed(on ? "switch_on.png" : "switch_off.png"));
}

void CustomUISwitch::animateSwitch(bool on, bool fromTap) {
    // The handlers hold a weak pointer, so a switch freed mid-move skips the remaining steps.
    std::weak_ptr<CustomUISwitch> weak =
        std::static_pointer_cast<CustomUISwitch>(shared_from_this());
    UIView::beginAnimations("switchHalf");
    UIView::setAnimationDuration(kStepDuration);
    UIView::setAnimationDidStopHandler([weak, on, fromTap](const std::string&, bool, void*) {
        auto self = weak.lock();
        if (!self) return;
        UIView::beginAnimations("switchEnd");
        UIView::setAnimationDuration(kStepDuration);
        UIView::setAnimationDidStopHandler([weak, fromTap](const std::string&, bool, void*) {
            auto self = weak.lock();
            if (self && fromTap) self->animationHasFinished();
        });
        self->placeKnob(on);
        UIView::commitAnimations();
    });
    CGRect knob = m_switchImage->frame();
    // The first half slides the knob to -27.5, half way between on (0) and off (-55).
    knob.origin.x = kKnobMiddle;
    m_switchImage->setFrame(knob);
    UIView::commitAnimations();
}

void CustomUISwitch::animationHasFinished() {
    sendActionsForControlEvents(UIControlEventValueChanged);
    if (m_hitCount > 0) --m_hitCount;
    if (m_hitCount > 0) toggle();
}
