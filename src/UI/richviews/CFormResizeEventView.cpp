/*
 * Forwards every touch phase, unchanged and with the same event, to the target view when one is
 * set, and drops it otherwise; the view is clear and not opaque, so it catches touches without
 * showing anything.
 */
#include "CFormResizeEventView.h"

CFormResizeEventView::CFormResizeEventView(CGRect frame) : UIView(frame) {
    setOpaque(false);
    setBackgroundColor(UIColor::clearColor());
}

void CFormResizeEventView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (m_targetView) m_targetView->touchesBegan(touches, event);
}

void CFormResizeEventView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (m_targetView) m_targetView->touchesMoved(touches, event);
}

void CFormResizeEventView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (m_targetView) m_targetView->touchesEnded(touches, event);
}

void CFormResizeEventView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (m_targetView) m_targetView->touchesCancelled(touches, event);
}
