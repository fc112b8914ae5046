/*
 * Each filter copies, in allTouches order, the touches that match, by pointer for a view or
 * window, or by asking the recogniser whether it holds them.
 */
#include "UIEvent.h"

#include "UIGestureRecognizer.h"

UIEvent::UIEvent(UITouchSet touches, double timestamp)
    : m_touches(std::move(touches)), m_timestamp(timestamp) {}

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet out;
    // A null view selects the touches that have no view.
    for (const auto& t : m_touches)
        if (t->view() == view) out.push_back(t);
    return out;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const {
    UITouchSet out;
    for (const auto& t : m_touches)
        if (t->window() == window) out.push_back(t);
    return out;
}

UITouchSet UIEvent::touchesForGestureRecognizer(const UIGestureRecognizer* recognizer) const {
    UITouchSet out;
    for (const auto& t : m_touches)
        if (recognizer && recognizer->holds(*t)) out.push_back(t);
    return out;
}
