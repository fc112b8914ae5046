/*
 * Builds the contact row's phone button and places it in the content view. The button's tap is
 * passed to the weakly held delegate only while that delegate exists and reports that it responds
 * to CallBtnClicked; otherwise the tap does nothing.
 */
#include "CContactCell.h"

#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

CContactCell::CContactCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    imageView()->setImage(UIImage::imageNamed("ab_userheadicon"));
    m_phoneButton = UIButton::buttonWithType(UIButtonType::Custom);
    m_phoneButton->setImage(UIImage::imageNamed("ab_phone_selected"), UIControlStateNormal);
    m_phoneButton->setImage(UIImage::imageNamed("ab_phone_normal"), UIControlStateSelected);
    m_phoneButton->setAccessibilityLabel("phone");
    m_phoneButton->addTarget(this,
                             {"callBtnClicked:",
                              [this](UIControl&, UIEvent*) {
                                  auto d = m_delegate.lock();
                                  if (d && d->responds(CContactCellDelegateOp::CallBtnClicked))
                                      d->contextCellCallBtnClicked(*this);
                              }},
                             UIControlEventTouchUpInside);
    contentView()->addSubview(m_phoneButton);
}

void CContactCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    // The button is a square, vertically centred, whose left edge is kPhoneButtonInset before the
    // right edge. Example: a 320 by 50 content view puts the 50-point button at x 245, y 0,
    // leaving 25 points to its right.
    m_phoneButton->setFrame(CGRectMake(content.size.width - kPhoneButtonInset,
                                       (content.size.height - kPhoneButtonSize) / 2,
                                       kPhoneButtonSize, kPhoneButtonSize));
    // Brought forward after the base layout so the button stays above the cell's other content
    // views.
    contentView()->bringSubviewToFront(m_phoneButton.get());
}
