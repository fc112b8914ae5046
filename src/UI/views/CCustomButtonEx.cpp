/*
 * Sets up CCustomButtonEx by type code and answers its layout. setUpAsType maps codes 1 to 5 to
 * platform types and gives codes 0 and 6 to 8 a clear background and black title. Only for an
 * exact CCustomButtonEx does it also store the type and delegate and register a touch-up-inside
 * action that reaches the delegate through a weak pointer. The title and image overrides first
 * offer the rectangle to the delegate, then fall back to the type's built-in layout, and finally
 * to the platform's. Both rectangles of type 7 come from iconAboveTitleLayout, which reads the
 * current bounds, image and font on every call.
 */
#include "CCustomButtonEx.h"

#include <algorithm>
#include <typeinfo>

#include "NSStringExtend.h"
#include "UIColor.h"
#include "UIImage.h"
#include "UIImageExtend.h"

namespace {
constexpr int kImageLeftType = 6;
constexpr int kIconAboveTitleType = 7;
constexpr int kFittedImageType = 8;
// A negative left inset, which pulls the image toward the left edge.
constexpr UIEdgeInsets kImageLeftInsets{0, -10, 0, 0};
}  // namespace

CCustomButtonEx::CCustomButtonEx(CGRect frame) : UIButton(frame) {}

std::shared_ptr<CCustomButtonEx> CCustomButtonEx::customBtnWithType(int type) {
    return customBtnWithType(type, {});
}

std::shared_ptr<CCustomButtonEx> CCustomButtonEx::customBtnWithType(
    int type, const std::weak_ptr<CCustomButtonExDelegate>& delegate) {
    return customBtnWithType<CCustomButtonEx>(type, delegate);
}

void CCustomButtonEx::setUpAsType(int type,
                                  const std::weak_ptr<CCustomButtonExDelegate>& delegate) {
    // Code 0 counts as custom just like 6 to 8, so only codes 1 to 5 reach applyButtonType.
    const bool custom = type == 0 || (type >= 6 && type <= 8);
    // Codes outside the platform's types (and the custom codes) make custom buttons.
    if (!custom && type >= 1 && type <= 5) applyButtonType(static_cast<UIButtonType>(type));
    // A subclass's own construction decides its type and delegate: only the class itself
    // takes them here.
    if (typeid(*this) == typeid(CCustomButtonEx)) {
        // For a subclass, the stored type and delegate stay as its own construction left them.
        m_customBtnType = type;
        m_delegate = delegate;
        auto d = delegate.lock();
        if (d && d->responds(CCustomButtonExDelegateOp::ClickUpInside)) {
            // The action captures the delegate weakly, so registering it does not keep the
            // delegate alive, and a click after the delegate is gone does nothing.
            std::weak_ptr<CCustomButtonExDelegate> weak = delegate;
            addTarget(d.get(),
                      UIControlAction{"clickCustomButtonExUpInside:",
                                      [weak](UIControl& sender, UIEvent*) {
                                          auto target = weak.lock();
                                          // The cast skips senders that are not CCustomButtonEx.
                                          auto* b = dynamic_cast<CCustomButtonEx*>(&sender);
                                          if (target && b) target->clickCustomButtonExUpInside(*b);
                                      }},
                      UIControlEventTouchUpInside);
        }
    }
    if (custom) {
        setBackgroundColor(UIColor::clearColor());
        setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    }
    // Type 6's insets are in place before the first layout, which then places the image
    // where it stays (the title rectangle sets them again only if someone changed them).
    if (m_customBtnType == kImageLeftType) setImageEdgeInsets(kImageLeftInsets);
    // Tested against the code passed in rather than the stored type, so a subclass made with code
    // 7 also gets the centred font.
    if (type == kIconAboveTitleType) {
        // For an exact CCustomButtonEx the delegate was stored above, so its font is already used
        // here.
        titleLabel()->setFont(typeSevenFont());
        titleLabel()->setTextAlignment(NSTextAlignment::Center);
    }
}

CGRect CCustomButtonEx::titleRectForContentRect(CGRect contentRect) const {
    auto d = m_delegate.lock();
    auto& self = const_cast<CCustomButtonEx&>(*this);
    // The delegate decides when it declares TitleContentRect and either does not declare the
    // handle operation or returns true from it.
    if (d && d->responds(CCustomButtonExDelegateOp::TitleContentRect) &&
        (!d->responds(CCustomButtonExDelegateOp::HandleTitleContentRect) ||
         d->handleTitleContentRectOfCustomButtonEx(self))) {
        return d->customButtonExTitleContentRect(self, contentRect);
    }
    // Type 7 ignores contentRect and lays out within the whole bounds.
    if (m_customBtnType == kIconAboveTitleType) return iconAboveTitleLayout().title;
    if (m_customBtnType == kImageLeftType && imageEdgeInsets() != kImageLeftInsets) {
        // The image is pulled 10 points left of where the platform puts it. Set only on a
        // change: this runs inside the button's layout, which setting insets asks for again.
        self.setImageEdgeInsets(kImageLeftInsets);
    }
    return UIButton::titleRectForContentRect(contentRect);
}

std::shared_ptr<UIFont> CCustomButtonEx::typeSevenFont() const {
    auto d = m_delegate.lock();
    std::shared_ptr<UIFont> font;
    if (d && d->responds(CCustomButtonExDelegateOp::TitleFont)) {
        font = d->titleFontInCustomButtonEx(const_cast<CCustomButtonEx&>(*this));
    }
    // A missing delegate, an undeclared operation or a null font all give the 13-point system
    // font.
    return font ? font : UIFont::systemFontOfSize(13);
}

CCustomButtonEx::IconLayout CCustomButtonEx::iconAboveTitleLayout() const {
    const CGSize size = bounds().size;
    // One line of the title font sets the height of the title strip.
    const CGFloat lineHeight = NSStringExtend::charSizeWithFont(typeSevenFont()).height;
    IconLayout layout;
    auto image = currentImage();
    if (!image) {
        // Without an image, the title fills the bottom line and the image rectangle stays zero.
        layout.title = CGRectMake(0, size.height - lineHeight, size.width, lineHeight);
        return layout;
    }
    // The image square is the smaller of the width and the height left above the title line, and
    // never below 0.
    const CGFloat side = std::max<CGFloat>(0, std::min(size.width, size.height - lineHeight));
    const CGSize fitted = UIImageExtend::caleFitImageSize(image->size(), CGSizeMake(side, side));
    // The gaps above the image, between image and title, and below the title are equal. Example:
    // in an 80-high button with a fitted image 60 high and a 16-point line, gap = (80 - 60 - 16) /
    // 3 ≈ 1.33, so the image starts at y ≈ 1.33 and the title at ≈ 62.67.
    const CGFloat gap = (size.height - fitted.height - lineHeight) / 3;
    layout.title = CGRectMake(0, 2 * gap + fitted.height, size.width, lineHeight);
    // The image is centred horizontally.
    layout.image = CGRectMake((size.width - fitted.width) / 2, gap, fitted.width, fitted.height);
    return layout;
}

CGRect CCustomButtonEx::imageRectForContentRect(CGRect contentRect) const {
    auto d = m_delegate.lock();
    auto& self = const_cast<CCustomButtonEx&>(*this);
    // The same rule as for the title: the delegate decides unless its handle operation returns
    // false.
    if (d && d->responds(CCustomButtonExDelegateOp::ImageContentRect) &&
        (!d->responds(CCustomButtonExDelegateOp::HandleImageContentRect) ||
         d->handleImageContentRectOfCustomButtonEx(self))) {
        return d->customButtonExImageContentRect(self, contentRect);
    }
    if (m_customBtnType == kIconAboveTitleType) return iconAboveTitleLayout().image;
    // Type 8 also ignores contentRect and centres the image within the bounds.
    if (m_customBtnType == kFittedImageType) {
        const CGSize size = bounds().size;
        auto image = currentImage();
        // Without an image, the rectangle has zero size at the button's centre.
        const CGSize imageSize = image ? image->size() : CGSizeZero;
        // Only an image wider or taller than the button is brought to its size.
        const CGSize fitted = imageSize.width > size.width || imageSize.height > size.height
                                  ? UIImageExtend::imageNewSizeFromImageSize(imageSize, size, size)
                                  : imageSize;
        // Example: in an 80 by 40 button, a 100 by 40 image is wider than the button and is
        // resized to the button's size before centring, while a 30 by 20 image keeps its size and
        // sits at (25, 10).
        return CGRectMake((size.width - fitted.width) / 2, (size.height - fitted.height) / 2,
                          fitted.width, fitted.height);
    }
    return UIButton::imageRectForContentRect(contentRect);
}
