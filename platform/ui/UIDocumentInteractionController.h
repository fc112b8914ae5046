#pragma once
// The document interaction controller: previews a file over a view controller that its
// delegate names, or offers to open it in another application.
//
// Headless it shows nothing: presenting a preview asks the delegate for the controller to
// preview over and records the file's URL; the preview stays "up" until a test (or the
// user of a desktop host) ends it with endPreview, which tells the delegate.

#include <memory>
#include <string>
#include <vector>

#include "OptionalMethods.h"
#include "Value.h"

class UIDocumentInteractionController;
class UIViewController;

enum class UIDocumentInteractionControllerDelegateOp {
    ViewControllerForPreview,
    DidEndPreview,
    DidDismissOpenInMenu,
};

class UIDocumentInteractionControllerDelegate
    : public OptionalMethods<UIDocumentInteractionControllerDelegateOp> {
public:
    // The controller the preview is shown over; without one there is no preview.
    virtual UIViewController* documentInteractionControllerViewControllerForPreview(
        UIDocumentInteractionController&) {
        return nullptr;
    }
    virtual void documentInteractionControllerDidEndPreview(UIDocumentInteractionController&) {}
    virtual void documentInteractionControllerDidDismissOpenInMenu(
        UIDocumentInteractionController&) {}
};

class UIDocumentInteractionController : public Object {
public:
    std::string className() const override { return "UIDocumentInteractionController"; }

    static std::shared_ptr<UIDocumentInteractionController> interactionControllerWithURL(
        std::string url);

    const std::string& URL() const { return m_url; }
    void setURL(std::string url) { m_url = std::move(url); }
    const std::weak_ptr<UIDocumentInteractionControllerDelegate>& delegate() const {
        return m_delegate;
    }
    void setDelegate(std::weak_ptr<UIDocumentInteractionControllerDelegate> d) {
        m_delegate = std::move(d);
    }

    // Shows the preview over the delegate's controller: false (nothing shown) without a
    // URL, a delegate answering the question, or a controller.
    bool presentPreviewAnimated(bool animated);
    bool isPreviewing() const { return m_previewing; }
    // The controller the preview is shown over, while it is and the controller lives.
    std::shared_ptr<UIViewController> previewController() const;
    // The user closes the preview: the delegate hears of it.
    void endPreview();

    // URLs previewed by any controller since the last clear, in order.
    static std::vector<std::string> previewedURLs();
    static void clearPreviewedURLs();

private:
    std::string m_url;
    std::weak_ptr<UIDocumentInteractionControllerDelegate> m_delegate;
    std::weak_ptr<Object> m_over;
    bool m_previewing = false;
};
