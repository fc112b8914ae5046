/*
 * Presenting asks the delegate for a controller, remembers it only weakly, marks the preview up
 * and appends the URL to a list shared by all controllers. endPreview clears that state first and
 * then tells the delegate, so a second end does nothing.
 */
#include "UIDocumentInteractionController.h"

#include "RecordedList.h"
#include "UIViewController.h"

namespace {
// Shared by every controller; it grows with each new preview and is emptied only by
// clearPreviewedURLs.
RecordedList<std::string> g_previewed;
}  // namespace

std::shared_ptr<UIDocumentInteractionController>
UIDocumentInteractionController::interactionControllerWithURL(std::string url) {
    auto controller = std::make_shared<UIDocumentInteractionController>();
    controller->m_url = std::move(url);
    return controller;
}

bool UIDocumentInteractionController::presentPreviewAnimated(bool /*animated*/) {
    // A preview already up counts as shown, without asking the delegate again or recording the URL
    // twice.
    if (m_previewing) return true;
    auto delegate = m_delegate.lock();
    if (m_url.empty() || !delegate ||
        !delegate->responds(UIDocumentInteractionControllerDelegateOp::ViewControllerForPreview))
        return false;
    UIViewController* over = delegate->documentInteractionControllerViewControllerForPreview(*this);
    if (!over) return false;
    // Held weakly so the preview does not keep the controller alive; previewController then
    // returns null once it is gone.
    m_over = over->weak_from_this();
    m_previewing = true;
    g_previewed.add(m_url);
    return true;
}

void UIDocumentInteractionController::endPreview() {
    if (!m_previewing) return;
    // Cleared before the delegate is told, so an endPreview called from inside the delegate
    // returns at once.
    m_previewing = false;
    m_over.reset();
    // The delegate may let go of this controller when it hears the end.
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIDocumentInteractionControllerDelegateOp::DidEndPreview))
        delegate->documentInteractionControllerDidEndPreview(*this);
}

std::shared_ptr<UIViewController> UIDocumentInteractionController::previewController() const {
    // m_over is only ever set from a UIViewController, which makes the unchecked cast sound.
    return std::static_pointer_cast<UIViewController>(m_over.lock());
}

std::vector<std::string> UIDocumentInteractionController::previewedURLs() {
    return g_previewed.items();
}

void UIDocumentInteractionController::clearPreviewedURLs() {
    g_previewed.clear();
}
