#include "UIImagePickerController.h"

#include <atomic>

namespace {
std::atomic<unsigned> g_unavailable{0};  // bits by source type
}

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType type) {
    return (g_unavailable.load() & (1u << static_cast<unsigned>(type))) == 0;
}

void UIImagePickerController::setSourceTypeAvailable(UIImagePickerControllerSourceType type,
                                                     bool available) {
    const unsigned bit = 1u << static_cast<unsigned>(type);
    if (available) {
        g_unavailable &= ~bit;
    } else {
        g_unavailable |= bit;
    }
}

void UIImagePickerController::pickImage(std::shared_ptr<UIImage> image) {
    auto delegate = m_delegate.lock();
    if (!delegate ||
        !delegate->responds(UIImagePickerControllerDelegateOp::DidFinishPickingMedia)) {
        return;
    }
    Dictionary info;
    info.set(UIImagePickerControllerMediaType, Value("public.image"));
    if (image) info.set(UIImagePickerControllerOriginalImage, Value(std::move(image)));
    delegate->imagePickerController(*this, info);
}

void UIImagePickerController::cancel() {
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIImagePickerControllerDelegateOp::DidCancel)) {
        delegate->imagePickerControllerDidCancel(*this);
    }
}
