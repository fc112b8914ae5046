/*
 * Builds the distance part of a store card: a 20-point spinner centred in the view, a pin picture,
 * and a grey label over the whole bounds. setPositioning switches between the spinner alone and
 * the picture with its text. setTitle lays the text out flush right and puts the picture a gap to
 * its left. setTitle reads the current bounds, so it should be called once the view has its final
 * size.
 */
#include "CListRTDistanceView.h"

#include <algorithm>

#include "NSStringExtend.h"
#include "UIFont.h"
#include "UIImage.h"

namespace {
constexpr CGFloat kListRTDistanceGap = 5;
}

CListRTDistanceView::CListRTDistanceView(CGRect frame) : UIView(frame) {
    const CGRect b = bounds();
    m_activityIndicator =
        std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    m_activityIndicator->setFrame(CGRectMake(0, 0, 20, 20));
    m_activityIndicator->setCenter(CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b)));
    addSubview(m_activityIndicator);
    m_positionImageView = std::make_shared<UIImageView>(UIImage::imageNamed("prt_btn_selected"));
    addSubview(m_positionImageView);
    m_titleLabel = std::make_shared<UILabel>(b);
    m_titleLabel->setFont(UIFont::systemFontOfSize(kFontSize));
    m_titleLabel->setTextColor(UIColor::grayColor());
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    addSubview(m_titleLabel);
}

void CListRTDistanceView::setPositioning(bool positioning) {
    m_positioning = positioning;
    if (positioning) {
        m_activityIndicator->startAnimating();
    } else {
        m_activityIndicator->stopAnimating();
    }
    // While positioning, the picture and text are hidden so that the spinner shows alone.
    m_positionImageView->setHidden(positioning);
    m_titleLabel->setHidden(positioning);
}

void CListRTDistanceView::setTitle(const std::string& title) {
    m_title = title;
    const CGRect b = bounds();
    const CGSize image =
        m_positionImageView->image() ? m_positionImageView->image()->size() : CGSizeZero;
    // Width left for the text once the picture and the gap are taken; it is clamped at 0 so a view
    // narrower than the picture gives an empty label rather than a negative width.
    const CGFloat room = std::max<CGFloat>(0, b.size.width - image.width - kListRTDistanceGap);
    // Example: bounds 100 wide, picture 16 wide, text measuring 120 gives room 79 and width 79, so
    // the label starts at x 21 and the picture at x 0 (100 - 79 - 5 - 16).
    const CGFloat width = std::min(
        room, NSStringExtend::stringSizeWithFont(title, UIFont::systemFontOfSize(kFontSize)).width);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncatingTail);
    m_titleLabel->setText(title);
    m_titleLabel->setFrame(CGRectMake(b.size.width - width, 0, width, b.size.height));
    m_positionImageView->setFrame(
        CGRectMake(b.size.width - width - kListRTDistanceGap - image.width,
                   (b.size.height - image.height) / 2, image.width, image.height));
}
