#include "UIActionSheet.h"

#include "UIApplication.h"
#include "UIWindow.h"

UIActionSheet::UIActionSheet(std::string title, std::weak_ptr<UIActionSheetDelegate> delegate,
                             std::string cancelButtonTitle, std::string destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : m_title(std::move(title)), m_delegate(std::move(delegate)) {
    if (!destructiveButtonTitle.empty()) {
        m_destructiveIndex = 0;
        m_buttons.push_back(std::move(destructiveButtonTitle));
    }
    for (auto& t : otherButtonTitles) {
        if (m_firstOtherIndex < 0) m_firstOtherIndex = static_cast<long>(m_buttons.size());
        m_buttons.push_back(std::move(t));
    }
    if (!cancelButtonTitle.empty()) {
        m_cancelIndex = static_cast<long>(m_buttons.size());
        m_buttons.push_back(std::move(cancelButtonTitle));
    }
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return {};
    return m_buttons[static_cast<size_t>(index)];
}

long UIActionSheet::addButtonWithTitle(std::string title) {
    long index = numberOfButtons();
    if (m_cancelIndex >= 0) {
        index = m_cancelIndex;
        m_buttons.insert(m_buttons.begin() + index, std::move(title));
        ++m_cancelIndex;
    } else {
        m_buttons.push_back(std::move(title));
    }
    if (m_firstOtherIndex < 0) m_firstOtherIndex = index;
    return index;
}

void UIActionSheet::showInView(UIView* view) {
    UIWindow* window = UIApplication::sharedApplication()->keyWindow();
    if (!window && view) window = view->window();
    if (!window) return;
    setFrame(window->bounds());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window->addSubview(std::static_pointer_cast<UIView>(shared_from_this()));
}

void UIActionSheet::tapButtonAtIndex(long index) {
    if (!isVisible() || index < 0 || index >= numberOfButtons()) return;
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::ClickedButton)) {
        delegate->actionSheet(*this, index);
    }
    dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long index, bool) {
    if (!isVisible()) return;
    auto keep = shared_from_this();
    auto delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::WillDismiss)) {
        delegate->actionSheetWillDismiss(*this, index);
    }
    removeFromSuperview();
    delegate = m_delegate.lock();
    if (delegate && delegate->responds(UIActionSheetDelegateOp::DidDismiss)) {
        delegate->actionSheetDidDismiss(*this, index);
    }
}
