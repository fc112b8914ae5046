#pragma once
// An event: the touches on the screen at one moment. Every touch that is down (in any
// phase) belongs to the event; the touches of one phase are handed to the responders.

#include <memory>
#include <string>
#include <vector>

#include "UIResponder.h"
#include "UITouch.h"

enum class UIEventType { Touches = 0, Motion = 1, RemoteControl = 2 };

class UIEvent : public Object {
public:
    explicit UIEvent(UITouchSet touches = {}, double timestamp = 0);

    std::string className() const override { return "UIEvent"; }

    UIEventType type() const { return UIEventType::Touches; }
    double timestamp() const { return m_timestamp; }
    const UITouchSet& allTouches() const { return m_touches; }
    // The touches whose view is the view.
    UITouchSet touchesForView(const UIView* view) const;
    UITouchSet touchesForWindow(const UIWindow* window) const;
    // The touches the recogniser receives.
    UITouchSet touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const;

private:
    UITouchSet m_touches;
    double m_timestamp;
};
