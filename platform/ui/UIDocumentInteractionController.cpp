#include "UIDocumentInteractionController.h"

#include <mutex>

#include "UIViewController.h"

namespace {
std::mutex g_mutex;
std::vector<std::string> g_previewed;
}  // namespace

std::shared_ptr<UIDocumentInteractionController>
UIDocumentInteractionController::interactionControllerWithURL(std::string url) {
    auto controller = std::make_shared<UIDocumentInteractionController>();
    controller->m_url = std::move(url);
    return controller;
}

bool UIDocumentInteractionController::presentPreviewAnimated(bool /*animated*/) {
    if (m_previewing) return true;
    auto delegate = m_delegate.lock();
    if (m_url.empty() || !delegate ||
        !delegate->responds(UIDocumentInteractionControllerDelegateOp::ViewControllerForPreview))
        return false;
    UIViewController* over = delegate->documentInteractionControllerViewControllerForPreview(*this);
    if (!over) return false;
    m_over = over->weak_from_this();
    m_previewing = true;
    std::lock_guard lock(g_mutex);
    g_previewed.push_back(m_url);
    return true;
}

void UIDocumentInteractionController::endPreview() {
    if (!m_previewing) return;
    m_previewing = false;
    m_over.reset();
    // The delegate may let go of this controller when it hears the end.
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIDocumentInteractionControllerDelegateOp::DidEndPreview))
        delegate->documentInteractionControllerDidEndPreview(*this);
}

std::shared_ptr<UIViewController> UIDocumentInteractionController::previewController() const {
    return std::static_pointer_cast<UIViewController>(m_over.lock());
}

std::vector<std::string> UIDocumentInteractionController::previewedURLs() {
    std::lock_guard lock(g_mutex);
    return g_previewed;
}

void UIDocumentInteractionController::clearPreviewedURLs() {
    std::lock_guard lock(g_mutex);
    g_previewed.clear();
}
