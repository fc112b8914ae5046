#include "CCustomButtonEx.h"

#include "UIColor.h"

CCustomButtonEx::CCustomButtonEx(CGRect frame) : UIButton(frame) {}

std::shared_ptr<CCustomButtonEx> CCustomButtonEx::customBtnWithType(int type) {
    return customBtnWithType(type, {});
}

std::shared_ptr<CCustomButtonEx> CCustomButtonEx::customBtnWithType(
    int type, const std::weak_ptr<CCustomButtonExDelegate>& delegate) {
    if (type == kNoButton) return nullptr;
    auto button = std::make_shared<CCustomButtonEx>();
    const bool custom = type == 0 || (type >= 6 && type <= 8);
    // Codes outside the platform's types (and the custom codes) make custom buttons.
    if (!custom && type >= 1 && type <= 5) button->applyButtonType(static_cast<UIButtonType>(type));
    button->m_customBtnType = type;
    button->m_delegate = delegate;
    auto d = delegate.lock();
    if (d && d->responds(CCustomButtonExDelegateOp::ClickUpInside)) {
        std::weak_ptr<CCustomButtonExDelegate> weak = delegate;
        button->addTarget(d.get(),
                          UIControlAction{"clickCustomButtonExUpInside:",
                                          [weak](UIControl& sender, UIEvent*) {
                                              auto target = weak.lock();
                                              auto* b = dynamic_cast<CCustomButtonEx*>(&sender);
                                              if (target && b)
                                                  target->clickCustomButtonExUpInside(*b);
                                          }},
                          UIControlEventTouchUpInside);
    }
    if (custom) {
        button->setBackgroundColor(UIColor::clearColor());
        button->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    }
    if (type == 7) {
        std::shared_ptr<UIFont> font;
        if (d && d->responds(CCustomButtonExDelegateOp::TitleFont)) {
            font = d->titleFontInCustomButtonEx(*button);
        }
        button->titleLabel()->setFont(font ? font : UIFont::systemFontOfSize(13));
        button->titleLabel()->setTextAlignment(NSTextAlignment::Center);
    }
    return button;
}

CGRect CCustomButtonEx::titleRectForContentRect(CGRect contentRect) const {
    auto d = m_delegate.lock();
    auto& self = const_cast<CCustomButtonEx&>(*this);
    if (d && d->responds(CCustomButtonExDelegateOp::TitleContentRect) &&
        (!d->responds(CCustomButtonExDelegateOp::HandleTitleContentRect) ||
         d->handleTitleContentRectOfCustomButtonEx(self))) {
        return d->customButtonExTitleContentRect(self, contentRect);
    }
    return UIButton::titleRectForContentRect(contentRect);
}

CGRect CCustomButtonEx::imageRectForContentRect(CGRect contentRect) const {
    auto d = m_delegate.lock();
    auto& self = const_cast<CCustomButtonEx&>(*this);
    if (d && d->responds(CCustomButtonExDelegateOp::ImageContentRect) &&
        (!d->responds(CCustomButtonExDelegateOp::HandleImageContentRect) ||
         d->handleImageContentRectOfCustomButtonEx(self))) {
        return d->customButtonExImageContentRect(self, contentRect);
    }
    return UIButton::imageRectForContentRect(contentRect);
}
