/*
 * A touch keeps raw pointers to its window and hit view, together with weak references when those
 * objects are owned by shared pointers, so their accessors read as none once the objects are
 * destroyed. Locations are stored in window space and converted into a view's space only when
 * asked. Gesture recognisers are held weakly, so a touch never keeps them alive.
 */
#include "UITouch.h"

#include "UIGestureRecognizer.h"
#include "UIWindow.h"

UITouch::UITouch(UIWindow* window, CGPoint windowPoint, double timestamp, int tapCount)
    : m_window(window),
      m_location(windowPoint),
      m_previous(windowPoint),
      m_timestamp(timestamp),
      m_tapCount(tapCount) {
    if (window) m_windowWeak = window->weak_from_this();
    // Tracked only when the window is shared-owned; otherwise the raw pointer is trusted as given.
    m_windowTracked = !m_windowWeak.expired();
}

UITouch::~UITouch() = default;

// Objects held by a shared pointer read as none once gone; others are taken as they are.
UIView* UITouch::view() const {
    return m_viewTracked && m_viewWeak.expired() ? nullptr : m_view;
}
UIWindow* UITouch::window() const {
    return m_windowTracked && m_windowWeak.expired() ? nullptr : m_window;
}

CGPoint UITouch::locationInView(const UIView* view) const {
    // With no view, or once the window is gone, the raw window-space point is returned
    // unconverted.
    if (!view || !window()) return m_location;
    return view->convertPointFromView(m_location, window());
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    if (!view || !window()) return m_previous;
    return view->convertPointFromView(m_previous, window());
}

std::vector<UIGestureRecognizer*> UITouch::gestureRecognizers() const {
    std::vector<UIGestureRecognizer*> out;
    for (const auto& weak : m_recognizers)
        if (auto r = weak.lock()) out.push_back(r.get());
    return out;
}

// The phase is left alone; the delivering code sets it separately.
void UITouch::moveTo(CGPoint windowPoint, double timestamp) {
    m_previous = m_location;
    m_location = windowPoint;
    m_timestamp = timestamp;
}

void UITouch::setView(UIView* view) {
    m_view = view;
    m_viewWeak = view ? view->weak_from_this() : std::weak_ptr<Object>{};
    m_viewTracked = !m_viewWeak.expired();
}

void UITouch::setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers) {
    m_recognizers.clear();
    for (auto& r : recognizers) m_recognizers.push_back(r);
}
