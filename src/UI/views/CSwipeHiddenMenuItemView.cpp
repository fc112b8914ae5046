/*
 * Builds a menu item as a clear view holding one button that fills it and resizes with it. The
 * item is that button's layout delegate and places the image above the title, centring the pair
 * vertically. The factory stores the normal image so both content-rect methods can size the layout
 * from it; the highlighted image only goes to the button.
 */
#include "CSwipeHiddenMenuItemView.h"

#include "NSStringExtend.h"
#include "UIButtonExtend.h"
#include "UIFont.h"

CSwipeHiddenMenuItemView::CSwipeHiddenMenuItemView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    // Declaring these ops makes the button ask this item for the title rect, the image rect and
    // the title font.
    CCustomButtonExDelegate::setResponds({CCustomButtonExDelegateOp::TitleContentRect,
                                          CCustomButtonExDelegateOp::ImageContentRect,
                                          CCustomButtonExDelegateOp::TitleFont});
}

std::shared_ptr<CSwipeHiddenMenuItemView> CSwipeHiddenMenuItemView::itemWithFrame(
    CGRect frame, const std::string& title, std::shared_ptr<UIColor> titleColorNormal,
    std::shared_ptr<UIColor> titleColorSelect, std::shared_ptr<UIImage> imageNormal,
    std::shared_ptr<UIImage> imageSelect) {
    auto item = std::make_shared<CSwipeHiddenMenuItemView>(frame);
    // The button holds the item only weakly as its delegate, while the item owns the button
    // through m_itemBtn and as a subview.
    auto button = CCustomButtonEx::customBtnWithType(kButtonType,
                                                     std::weak_ptr<CCustomButtonExDelegate>(item));
    button->setFrame(item->bounds());
    button->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    UIButtonExtend::SetTitle(*button, title);
    button->setTitleColor(std::move(titleColorNormal), UIControlStateNormal);
    button->setTitleColor(std::move(titleColorSelect), UIControlStateHighlighted);
    button->setImage(imageNormal, UIControlStateNormal);
    button->setImage(std::move(imageSelect), UIControlStateHighlighted);
    button->setAccessibilityLabel(title);
    item->m_image = std::move(imageNormal);
    item->m_itemBtn = button;
    item->addSubview(button);
    return item;
}

namespace {

CGFloat swipeMenuItemTitleHeight() {
    return NSStringExtend::charSizeWithSystemFontSize(CSwipeHiddenMenuItemView::kTitleFontSize)
        .height;
}

}  // namespace

CGRect CSwipeHiddenMenuItemView::customButtonExTitleContentRect(CCustomButtonEx& /*button*/,
                                                                CGRect contentRect) {
    const CGSize box = contentRect.size;
    const CGFloat title = swipeMenuItemTitleHeight();
    // With no image its height counts as 0 but the gap still applies, so the title sits 2.5 points
    // below the centre.
    const CGFloat image = m_image ? m_image->size().height : 0;
    // Example: a 60-high box, title height 14 and image height 24 give title y = (60 − 14 + 24 +
    // 5) / 2 = 37.5.
    return CGRectMake(0, (box.height - title + image + kImageTitleGap) * 0.5, box.width, title);
}

CGRect CSwipeHiddenMenuItemView::customButtonExImageContentRect(CCustomButtonEx& /*button*/,
                                                                CGRect contentRect) {
    const CGSize box = contentRect.size;
    const CGFloat title = swipeMenuItemTitleHeight();
    const CGSize image = m_image ? m_image->size() : CGSize{};
    // Same example: image y = (60 − 14 − 24 − 5) / 2 = 8.5, so the image ends at 32.5, 5 points
    // above the title at 37.5.
    return CGRectMake((box.width - image.width) * 0.5,
                      (box.height - title - image.height - kImageTitleGap) * 0.5, image.width,
                      image.height);
}

std::shared_ptr<UIFont> CSwipeHiddenMenuItemView::titleFontInCustomButtonEx(
    CCustomButtonEx& /*button*/) {
    // Must use the same size as swipeMenuItemTitleHeight, or the title rect will not match the
    // drawn text.
    return UIFont::systemFontOfSize(kTitleFontSize);
}
