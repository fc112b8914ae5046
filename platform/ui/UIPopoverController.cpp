/*
 * Records what a popover was asked to present and whether it is visible. Presenting and dismissing
 * from code only set fields, and userDismiss is the one path that asks and tells the delegate.
 */
#include "UIPopoverController.h"

#include "UIView.h"

UIPopoverController::UIPopoverController(std::shared_ptr<UIViewController> contentViewController)
    : m_content(std::move(contentViewController)) {}

void UIPopoverController::presentPopoverFromRect(CGRect rect, UIView* view,
                                                 unsigned permittedArrowDirections, bool) {
    m_fromRect = rect;
    // Weak: the view may go away while the popover stays.
    m_inView = view ? view->weak_from_this() : std::weak_ptr<Object>();
    m_arrows = permittedArrowDirections;
    m_visible = true;
}

const UIView* UIPopoverController::presentedInView() const {
    return static_cast<const UIView*>(m_inView.lock().get());
}

void UIPopoverController::dismissPopoverAnimated(bool) {
    m_visible = false;
}

bool UIPopoverController::userDismiss() {
    if (!m_visible) return false;
    // Holds the popover alive while the delegate runs, in case the delegate drops its last
    // reference.
    auto keep = shared_from_this();
    // Starts true, so the popover goes when the delegate gives no should-dismiss answer.
    bool allowed = true;
    sendOptional(m_delegate, UIPopoverControllerDelegateOp::ShouldDismiss,
                 [&](UIPopoverControllerDelegate& d) {
                     allowed = d.popoverControllerShouldDismissPopover(*this);
                 });
    if (!allowed) return false;
    m_visible = false;
    sendOptional(
        m_delegate, UIPopoverControllerDelegateOp::DidDismiss,
        [&](UIPopoverControllerDelegate& d) { d.popoverControllerDidDismissPopover(*this); });
    return true;
}
