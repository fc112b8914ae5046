/*
 * Draws a translucent white band of bold, centred white text turned 45 degrees across a clear view
 * that clips to its bounds. The constructor places the label in the band frame and then rotates
 * it. setFrame lays the band out again for a new size: it clears the turn, sets the unturned frame
 * and puts the turn back.
 */
#include "CInfoBeltView.h"

#include <cmath>

#include "CGAffineTransform.h"
#include "UIFont.h"

CInfoBeltView::CInfoBeltView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    m_titleLable = std::make_shared<UILabel>(bandFrame());
    m_titleLable->setBackgroundColor(UIColor::colorWithWhite(1, 0.4));
    m_titleLable->setFont(UIFont::boldSystemFontOfSize(14));
    m_titleLable->setTextColor(UIColor::whiteColor());
    m_titleLable->setTextAlignment(NSTextAlignment::Center);
    m_titleLable->setTransform(CGAffineTransformMakeRotation(M_PI / 4));
    addSubview(m_titleLable);
}

CGRect CInfoBeltView::bandFrame() const {
    const CGSize size = bounds().size;
    // For a 100×100 view the band sits at x −37, y 24 and is 200 wide and 26 high. Its centre (63,
    // 37) lies 13 right of and 13 above the view's centre (50, 50), so after the turn the band
    // crosses the top-right corner. The doubled width keeps the band's ends outside the view.
    return CGRectMake(-size.width / 2 + 13, (size.height - kBandHeight) / 2 - 13, 2 * size.width,
                      kBandHeight);
}

void CInfoBeltView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    if (!m_titleLable) return;
    // The band's place is set without its turn, then turned about its centre again.
    const CGAffineTransform turn = m_titleLable->transform();
    m_titleLable->setTransform(CGAffineTransformIdentity);
    m_titleLable->setFrame(bandFrame());
    m_titleLable->setTransform(turn);
}

void CInfoBeltView::setTitle(const std::string& title) {
    m_titleLable->setText(title);
}
