/*
 * Keeps each property of a navigation bar item content and passes the change to a delegate held
 * weakly; a gone delegate leaves the value stored but unannounced.
 */
#include "CCustomNavigationBarItemContent.h"

void CCustomNavigationBarItemContent::setCustomview(std::shared_ptr<UIView> view) {
    m_customview = std::move(view);
    if (auto d = m_del.lock()) {
        // The stored position goes along, so the delegate can place the view at once.
        d->customNavigationBarItemContentModifyCustomViewPosition(*this, m_customview, m_pos);
    }
}

void CCustomNavigationBarItemContent::setM_szTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    if (auto d = m_del.lock()) d->customNavigationBarItemContentModifyTitle(*this, m_title);
}

void CCustomNavigationBarItemContent::setM_bEnable(bool enable) {
    m_enable = enable;
    if (auto d = m_del.lock()) d->customNavigationBarItemContentIsEnableCustomView(*this, enable);
}

// The width is only passed on, never stored.
void CCustomNavigationBarItemContent::modifyCustomViewWidth(CGFloat width) {
    if (auto d = m_del.lock()) {
        d->customNavigationBarItemContentModifyCustomViewWithWidth(*this, m_customview, width);
    }
}
