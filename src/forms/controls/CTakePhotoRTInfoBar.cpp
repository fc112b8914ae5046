/*
 * Builds the strip under a take-photo view: a half-transparent white backing, the info label at
 * the left, the address label inside a horizontal scroll view, and a 30-point map button that
 * shares its frame with a spinner. setInfo sizes the info label to its text. setAddr then places
 * the address after it and, from the state, shows the spinner, the button or neither. A tap on the
 * button is passed on to the weak owner, if it still exists.
 */
#include "CTakePhotoRTInfoBar.h"

#include "NSStringExtend.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"

// The address scroll view starts at full width less the 35-point button slot, and setAddr later
// moves it past the info label. The button and spinner sit 5 points from the right edge, centred
// vertically, and stay hidden until an address state is set.
CTakePhotoRTInfoBar::CTakePhotoRTInfoBar(CGRect frame) : UIView(frame) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    setBackgroundColor(UIColor::clearColor());
    m_background = std::make_shared<UIView>(bounds());
    m_background->setBackgroundColor(UIColor::whiteColor());
    m_background->setAlpha(0.5);
    addSubview(m_background);
    m_info = std::make_shared<UILabel>(CGRectMake(5, 0, 0, h));
    m_info->setTextAlignment(NSTextAlignment::Left);
    m_info->setFont(UIFont::systemFontOfSize(14));
    m_info->setTextColor(UIColorExtend::colorWithHex(kTextColor));
    m_info->setBackgroundColor(UIColor::clearColor());
    addSubview(m_info);
    m_addrScroll = std::make_shared<UIScrollView>(CGRectMake(5, 0, w - 35, h));
    m_addrScroll->setShowsHorizontalScrollIndicator(false);
    m_addrScroll->setBackgroundColor(UIColor::clearColor());
    m_addr = std::make_shared<UILabel>(m_addrScroll->bounds());
    m_addr->setTextAlignment(NSTextAlignment::Right);
    m_addr->setFont(UIFont::systemFontOfSize(14));
    m_addr->setTextColor(UIColorExtend::colorWithHex(kTextColor));
    m_addr->setBackgroundColor(UIColor::clearColor());
    m_addrScroll->addSubview(m_addr);
    addSubview(m_addrScroll);
    m_button = std::make_shared<UIButton>(CGRectMake(w - 35, (h - 30) / 2, 30, 30));
    m_button->setImage(UIImage::imageNamed("prt_btn_selected"), UIControlStateNormal);
    m_button->setImage(UIImage::imageNamed("prt_btn_normal"), UIControlStateHighlighted);
    m_button->setHidden(true);
    m_button->addTarget(
        this,
        UIControlAction{"addrBtnClicked:", [this](UIControl&, UIEvent*) { addrBtnClicked(); }},
        UIControlEventTouchUpInside);
    addSubview(m_button);
    m_spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::White);
    m_spinner->setFrame(m_button->frame());
    m_spinner->setHidesWhenStopped(true);
    addSubview(m_spinner);
}

void CTakePhotoRTInfoBar::setInfo(const std::string& text) {
    // The label is exactly as wide as its text, so setAddr can start the address right after it.
    const CGFloat width = NSStringExtend::stringSizeWithFont(text, m_info->font()).width;
    m_info->setFrame(CGRectMake(5, 0, width, 30));
    m_info->setText(text);
}

void CTakePhotoRTInfoBar::setAddr(const std::string& text, int state) {
    const CGFloat textWidth = NSStringExtend::stringSizeWithFont(text, m_addr->font()).width;
    m_addr->setText(text);
    // This uses the info label's current frame, so setInfo must come first for a new photo. For
    // example, a 320-point bar with info ending at 65 gives left 70 and width 245, or 210 while
    // locating or located, which keep 35 points for the spinner or button.
    const CGFloat left = CGRectGetMaxX(m_info->frame()) + 5;
    CGFloat width = bounds().size.width - CGRectGetMaxX(m_info->frame()) - 10;
    if (state == kLocating || state == kLocated) width -= 35;
    m_addrScroll->setFrame(CGRectMake(left, 0, std::max<CGFloat>(width, 0), bounds().size.height));
    if (state == kLocating) {
        m_spinner->startAnimating();
        m_button->setHidden(true);
    } else if (state == kLocated) {
        m_spinner->stopAnimating();
        m_button->setHidden(false);
    } else {
        m_spinner->stopAnimating();
        m_button->setHidden(true);
    }
    const CGFloat scrollWidth = m_addrScroll->frame().size.width;
    // A short address ends at the scroll view's right edge; a long one scrolls.
    const CGFloat x = textWidth < scrollWidth ? scrollWidth - textWidth : 0;
    m_addr->setFrame(CGRectMake(x, 0, textWidth, 30));
    m_addrScroll->setContentSize(CGSizeMake(textWidth, 30));
}

void CTakePhotoRTInfoBar::addrBtnClicked() {
    if (const auto owner = m_owner.lock()) owner->infoBarAddrBtnClicked();
}
