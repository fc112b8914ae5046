#include "UIPopoverController.h"

UIPopoverController::UIPopoverController(std::shared_ptr<UIViewController> contentViewController)
    : m_content(std::move(contentViewController)) {}

void UIPopoverController::presentPopoverFromRect(CGRect rect, UIView* view,
                                                 unsigned permittedArrowDirections, bool) {
    m_fromRect = rect;
    m_inView = view;
    m_arrows = permittedArrowDirections;
    m_visible = true;
}

void UIPopoverController::dismissPopoverAnimated(bool) {
    m_visible = false;
}

bool UIPopoverController::userDismiss() {
    if (!m_visible) return false;
    auto keep = shared_from_this();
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
