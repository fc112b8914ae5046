#pragma once
// Controls: views that turn touches into actions sent to targets.
//
// Targets register an action for a mask of control events. A target is known by its
// address (it is not owned); an action is a named callable, the name standing for the
// selector so that registrations can be listed and removed by name. Sending the events of
// a mask calls every registration whose mask meets it, in the order they were added,
// each through the overridable sendAction.
//
// Tracking: a touch that comes down on an enabled control begins tracking (the control is
// highlighted and sends touch-down); moves continue it (touch-drag inside/outside, enter
// and exit as the finger crosses the bounds grown by kTouchInsideMargin); lifting ends it
// (touch-up-inside or touch-up-outside); a cancelled touch cancels it (touch-cancel).
// The control's touch methods do not pass touches on up the responder chain.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UIEvent.h"
#include "UIView.h"

class UIControl;

// Control event bits.
enum : unsigned {
    UIControlEventTouchDown = 1u << 0,
    UIControlEventTouchDownRepeat = 1u << 1,
    UIControlEventTouchDragInside = 1u << 2,
    UIControlEventTouchDragOutside = 1u << 3,
    UIControlEventTouchDragEnter = 1u << 4,
    UIControlEventTouchDragExit = 1u << 5,
    UIControlEventTouchUpInside = 1u << 6,
    UIControlEventTouchUpOutside = 1u << 7,
    UIControlEventTouchCancel = 1u << 8,
    UIControlEventValueChanged = 1u << 12,
    UIControlEventEditingDidBegin = 1u << 16,
    UIControlEventEditingChanged = 1u << 17,
    UIControlEventEditingDidEnd = 1u << 18,
    UIControlEventEditingDidEndOnExit = 1u << 19,
    UIControlEventAllTouchEvents = 0x00000FFFu,
    UIControlEventAllEditingEvents = 0x000F0000u,
    UIControlEventApplicationReserved = 0x0F000000u,
    UIControlEventSystemReserved = 0xF0000000u,
    UIControlEventAllEvents = 0xFFFFFFFFu,
};

// Control state bits (normal is none of them).
enum : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1u << 0,
    UIControlStateDisabled = 1u << 1,
    UIControlStateSelected = 1u << 2,
};

enum class UIControlContentHorizontalAlignment { Center = 0, Left = 1, Right = 2, Fill = 3 };
enum class UIControlContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// An action: a name (the selector it stands for) and what it does. The callable hears
// the sender and the event (none when sent without one).
struct UIControlAction {
    std::string name;
    std::function<void(UIControl& sender, UIEvent* event)> call;
};

class UIControl : public UIView {
public:
    // How far outside its bounds a tracked touch still counts as inside.
    static constexpr CGFloat kTouchInsideMargin = 70;

    explicit UIControl(CGRect frame = CGRect{});
    ~UIControl() override;

    std::string className() const override { return "UIControl"; }

    // --- State -----------------------------------------------------------------------
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    // The state bits now.
    unsigned state() const;
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return m_hAlign; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment);
    UIControlContentVerticalAlignment contentVerticalAlignment() const { return m_vAlign; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment alignment);

    // --- Targets and actions ---------------------------------------------------------
    // Registers the action of the target for the events. The same target and action
    // name again adds the events to that registration (keeping its place).
    virtual void addTarget(const void* target, UIControlAction action, unsigned events);
    // Takes the events out of the registrations of the target (none: every target) with
    // the action name (empty: every action); a registration left without events goes.
    virtual void removeTarget(const void* target, const std::string& action, unsigned events);
    // The registered targets, each once, in the order first registered (none included
    // when an action was registered without a target).
    std::vector<const void*> allTargets() const;
    // The union of the registered masks.
    unsigned allControlEvents() const;
    // The action names of the target whose masks meet the event bits.
    std::vector<std::string> actionsForTarget(const void* target, unsigned event) const;
    // Sends, in registration order, every action whose mask meets the events.
    void sendActionsForControlEvents(unsigned events, UIEvent* event = nullptr);
    // Delivers one action to its target with this control as sender; subclasses override
    // it to watch or hold back actions.
    virtual void sendAction(const UIControlAction& action, const void* target, UIEvent* event);

    // --- Tracking --------------------------------------------------------------------
    // Whether to go on tracking the touch; yes by default.
    virtual bool beginTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual bool continueTrackingWithTouch(UITouch& touch, UIEvent* event);
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event);
    virtual void cancelTrackingWithEvent(UIEvent* event);
    bool isTracking() const { return m_tracking; }
    // Whether the tracked touch is inside (the bounds grown by kTouchInsideMargin).
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    // A single tap recogniser of another view does not take a touch from a control.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

protected:
    // Called when the state bits changed; the base redraws.
    virtual void stateDidChange();

private:
    struct Registration {
        const void* target;
        UIControlAction action;
        unsigned events;
    };
    std::vector<Registration> m_registrations;
    UIControlContentHorizontalAlignment m_hAlign = UIControlContentHorizontalAlignment::Center;
    UIControlContentVerticalAlignment m_vAlign = UIControlContentVerticalAlignment::Center;
    bool m_enabled = true;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_tracking = false;
    bool m_touchInside = false;
    const UITouch* m_trackedTouch = nullptr;
};
