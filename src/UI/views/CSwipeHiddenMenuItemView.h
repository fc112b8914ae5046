#pragma once
// One button of a swipe menu: an image above a 12-point title, both centred, 5 points
// apart.

#include <memory>
#include <string>

#include "CCustomButtonEx.h"
#include "UIImage.h"
#include "UIView.h"

class CSwipeHiddenMenuItemView : public UIView, public CCustomButtonExDelegate {
public:
    static constexpr CGFloat kTitleFontSize = 12;
    static constexpr CGFloat kImageTitleGap = 5;
    // The button type that lays out an image above a title.
    static constexpr int kButtonType = 7;

    // A clear item whose button fills it; the item decides the button's layout.
    static std::shared_ptr<CSwipeHiddenMenuItemView> itemWithFrame(
        CGRect frame, const std::string& title, std::shared_ptr<UIColor> titleColorNormal,
        std::shared_ptr<UIColor> titleColorSelect, std::shared_ptr<UIImage> imageNormal,
        std::shared_ptr<UIImage> imageSelect);

    explicit CSwipeHiddenMenuItemView(CGRect frame = CGRect{});
    std::string className() const override { return "CSwipeHiddenMenuItemView"; }

    const std::shared_ptr<CCustomButtonEx>& itemBtn() const { return m_itemBtn; }
    // The normal image, whose size places the image and title.
    const std::shared_ptr<UIImage>& image() const { return m_image; }

    // --- As the button's delegate -------------------------------------------------------
    CGRect customButtonExTitleContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    CGRect customButtonExImageContentRect(CCustomButtonEx& button, CGRect contentRect) override;
    std::shared_ptr<UIFont> titleFontInCustomButtonEx(CCustomButtonEx& button) override;

private:
    std::shared_ptr<CCustomButtonEx> m_itemBtn;
    std::shared_ptr<UIImage> m_image;
};
