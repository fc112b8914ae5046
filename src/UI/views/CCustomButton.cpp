/*
 * Lays out the form button's title and image from its stored sizes rather than from the content
 * rectangle. Type 8 insets the title 3 points on each side within m_width by m_height. Type 9 puts
 * the image in an m_width by m_height box at the content origin, with a title strip m_textHeight
 * high along the content rectangle's bottom.
 */
#include "CCustomButton.h"

#include "UIColor.h"

CCustomButton::CCustomButton(CGRect frame) : UIButton(frame) {}

std::shared_ptr<CCustomButton> CCustomButton::customBtnWithType(int type) {
    auto button = std::make_shared<CCustomButton>();
    // Only codes 1 to 5 map to a platform type; any other code keeps the default.
    if (type >= 1 && type <= 5) button->applyButtonType(static_cast<UIButtonType>(type));
    button->m_btnType = type;
    button->setBackgroundColor(UIColor::clearColor());
    return button;
}

CGRect CCustomButton::titleRectForContentRect(CGRect c) const {
    switch (m_btnType) {
        case kTitleOverImage:
            // Example: with m_width 80, the title is 74 wide and starts 3 points right of the
            // content origin.
            return CGRectMake(c.origin.x + 3, c.origin.y, m_width - 6, m_height);
        case kImageAboveTitle:
            return CGRectMake(c.origin.x, c.origin.y + c.size.height - m_textHeight, m_width,
                              m_textHeight);
        default:
            return c;
    }
}

CGRect CCustomButton::imageRectForContentRect(CGRect c) const {
    if (m_btnType == kImageAboveTitle) {
        return CGRectMake(c.origin.x, c.origin.y, m_width, m_height);
    }
    return c;
}
