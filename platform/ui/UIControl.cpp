/*
 * Implements a control's state bits, its target-action table and the touch-tracking state machine.
 * Touches arrive through touchesBegan, Moved, Ended and Cancelled. These update the tracked touch,
 * the inside flag and the highlight, call the overridable tracking hooks, and then fire events.
 * Events go through sendActionsForControlEvents, which hands each matching registration to
 * sendAction. State setters ignore calls that change nothing and otherwise call stateDidChange to
 * redraw and relayout. Only one touch is followed at a time, and other touches are skipped until
 * it ends or is cancelled.
 */
#include "UIControl.h"

#include <algorithm>

#include "UIGestureRecognizer.h"

UIControl::UIControl(CGRect frame) : UIView(frame) {}
UIControl::~UIControl() = default;

void UIControl::setEnabled(bool enabled) {
    // Returning early on an equal value means stateDidChange runs only on a real change.
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    stateDidChange();
}
void UIControl::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    stateDidChange();
}
void UIControl::setHighlighted(bool highlighted) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    stateDidChange();
}

unsigned UIControl::state() const {
    // The bits combine: a highlighted, disabled control gives 1 | 2 = 3.
    unsigned s = UIControlStateNormal;
    if (m_highlighted) s |= UIControlStateHighlighted;
    if (!m_enabled) s |= UIControlStateDisabled;
    if (m_selected) s |= UIControlStateSelected;
    return s;
}

void UIControl::setContentHorizontalAlignment(UIControlContentHorizontalAlignment alignment) {
    m_hAlign = alignment;
    setNeedsLayout();
}
void UIControl::setContentVerticalAlignment(UIControlContentVerticalAlignment alignment) {
    m_vAlign = alignment;
    setNeedsLayout();
}

void UIControl::stateDidChange() {
    setNeedsDisplay();
    setNeedsLayout();
}

// --- Targets and actions ---------------------------------------------------------------

void UIControl::addTarget(const void* target, UIControlAction action, unsigned events) {
    // An empty mask or an empty callable registers nothing.
    if (events == 0 || !action.call) return;
    for (auto& r : m_registrations) {
        // A match is by target address and action name only; the callable passed in is then
        // discarded and the registered one kept.
        if (r.target == target && r.action.name == action.name) {
            r.events |= events;
            return;
        }
    }
    m_registrations.push_back({target, std::move(action), events});
}

void UIControl::removeTarget(const void* target, const std::string& action, unsigned events) {
    for (auto& r : m_registrations) {
        // For example, removeTarget(nullptr, "", UIControlEventTouchDown) clears the touch-down
        // bit from every registration.
        if ((target == nullptr || r.target == target) &&
            (action.empty() || r.action.name == action))
            r.events &= ~events;
    }
    // Erasing after the loop avoids disturbing the iteration; only registrations whose masks
    // reached zero go.
    std::erase_if(m_registrations, [](const Registration& r) { return r.events == 0; });
}

std::vector<const void*> UIControl::allTargets() const {
    std::vector<const void*> out;
    for (const auto& r : m_registrations)
        if (std::find(out.begin(), out.end(), r.target) == out.end()) out.push_back(r.target);
    return out;
}

unsigned UIControl::allControlEvents() const {
    unsigned all = 0;
    for (const auto& r : m_registrations) all |= r.events;
    return all;
}

std::vector<std::string> UIControl::actionsForTarget(const void* target, unsigned event) const {
    std::vector<std::string> out;
    for (const auto& r : m_registrations)
        if (r.target == target && (r.events & event) != 0) out.push_back(r.action.name);
    return out;
}

void UIControl::sendActionsForControlEvents(unsigned events, UIEvent* event) {
    // A copy, and the control kept alive: actions may remove registrations or the control.
    const auto registrations = m_registrations;
    // If the control is not owned by a shared_ptr, lock() yields null and nothing is held.
    auto self = weak_from_this().lock();
    for (const auto& r : registrations)
        if ((r.events & events) != 0) sendAction(r.action, r.target, event);
}

void UIControl::sendAction(const UIControlAction& action, const void* /*target*/, UIEvent* event) {
    // The target is ignored here: the callable hears only the sender and the event.
    if (action.call) action.call(*this, event);
}

// --- Tracking --------------------------------------------------------------------------

bool UIControl::beginTrackingWithTouch(UITouch&, UIEvent*) {
    // Returning false stops continueTrackingWithTouch from being called for the rest of the touch.
    return true;
}
bool UIControl::continueTrackingWithTouch(UITouch&, UIEvent*) {
    return true;
}
void UIControl::endTrackingWithTouch(UITouch*, UIEvent*) {}
void UIControl::cancelTrackingWithEvent(UIEvent*) {}

namespace {
bool insideGrown(const UIView& view, CGPoint point) {
    // A negative inset grows the rectangle: bounds (0, 0, 100, 40) become (-70, -70, 240, 180).
    const CGRect b =
        CGRectInset(view.bounds(), -UIControl::kTouchInsideMargin, -UIControl::kTouchInsideMargin);
    return CGRectContainsPoint(b, point);
}
}  // namespace

void UIControl::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    // A disabled control ignores touches, and a second finger is ignored while one is tracked;
    // only the first touch of the set is taken.
    if (!m_enabled || touches.empty() || m_trackedTouch) return;
    auto self = weak_from_this().lock();
    UITouch& touch = *touches.front();
    m_trackedTouch = &touch;
    // The first contact counts as inside without a hit test.
    m_touchInside = true;
    m_tracking = beginTrackingWithTouch(touch, event);
    setHighlighted(true);
    // A touch with a tap count above one sends touch-down and touch-down-repeat together in one
    // call.
    sendActionsForControlEvents(
        UIControlEventTouchDown | (touch.tapCount() > 1 ? UIControlEventTouchDownRepeat : 0u),
        event);
}

void UIControl::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (!m_trackedTouch) return;
    for (const auto& touch : touches) {
        if (touch.get() != m_trackedTouch) continue;
        auto self = weak_from_this().lock();
        const bool was = m_touchInside;
        m_touchInside = insideGrown(*this, touch->locationInView(this));
        setHighlighted(m_touchInside);
        // Once continueTrackingWithTouch answers false, the hook is no longer called, but drag
        // actions are still sent.
        if (m_tracking) m_tracking = continueTrackingWithTouch(*touch, event);
        unsigned events =
            m_touchInside ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
        // Leaving the grown bounds sends DragOutside | DragExit; the next move still outside sends
        // DragOutside alone.
        if (was != m_touchInside)
            events |= m_touchInside ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
        sendActionsForControlEvents(events, event);
    }
}

void UIControl::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (!m_trackedTouch) return;
    for (const auto& touch : touches) {
        if (touch.get() != m_trackedTouch) continue;
        auto self = weak_from_this().lock();
        m_touchInside = insideGrown(*this, touch->locationInView(this));
        // Tracking is cleared before the hook and actions run, so anything they do sees no touch
        // tracked.
        m_trackedTouch = nullptr;
        m_tracking = false;
        setHighlighted(false);
        endTrackingWithTouch(touch.get(), event);
        sendActionsForControlEvents(
            m_touchInside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside, event);
        // The flag is reset only after sending, so actions can still read isTouchInside for the
        // final position.
        m_touchInside = false;
    }
}

void UIControl::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!m_trackedTouch) return;
    for (const auto& touch : touches) {
        if (touch.get() != m_trackedTouch) continue;
        auto self = weak_from_this().lock();
        m_trackedTouch = nullptr;
        m_tracking = false;
        // A cancel sends touch-cancel instead of a touch-up event, with no final inside test.
        m_touchInside = false;
        setHighlighted(false);
        cancelTrackingWithEvent(event);
        sendActionsForControlEvents(UIControlEventTouchCancel, event);
    }
}

bool UIControl::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    auto* tap = dynamic_cast<UITapGestureRecognizer*>(&recognizer);
    // Only a one-tap, one-touch recogniser on another view is refused; recognisers on this
    // control, or ones needing more taps or touches, may begin.
    if (tap && recognizer.view() != this && tap->numberOfTapsRequired() == 1 &&
        tap->numberOfTouchesRequired() == 1)
        return false;
    return true;
}
