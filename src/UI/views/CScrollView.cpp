/*
 * Routes each touch phase by isDragging. During a drag, began, moved and ended go to the scroll
 * view's own handling; otherwise they go to the next responder, and with none the touch is
 * dropped. Cancellation takes the opposite branches. The same set and event are passed on
 * unchanged.
 */
#include "CScrollView.h"

void CScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (isDragging()) {
        UIScrollView::touchesBegan(touches, event);
    } else if (UIResponder* next = nextResponder()) {
        next->touchesBegan(touches, event);
    }
}

void CScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (isDragging()) {
        UIScrollView::touchesMoved(touches, event);
    } else if (UIResponder* next = nextResponder()) {
        next->touchesMoved(touches, event);
    }
}

void CScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (isDragging()) {
        UIScrollView::touchesEnded(touches, event);
    } else if (UIResponder* next = nextResponder()) {
        next->touchesEnded(touches, event);
    }
}

void CScrollView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (!isDragging()) {
        UIScrollView::touchesCancelled(touches, event);
    } else if (UIResponder* next = nextResponder()) {
        next->touchesCancelled(touches, event);
    }
}
