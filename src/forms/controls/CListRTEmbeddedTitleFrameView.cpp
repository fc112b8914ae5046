/*
 * Draws the pop-up panel: a clipped, rounded view on a light grey background, with a centred bold
 * white title label on the bar colour across its top kTitleHeight points, and an outline stroked
 * in the bar colour. setFrame keeps the label's width and contentFrame in step with the panel's
 * size.
 */
#include "CListRTEmbeddedTitleFrameView.h"

#include "CALayer.h"
#include "CGContext.h"
#include "UIBezierPath.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIGraphics.h"

CListRTEmbeddedTitleFrameView::CListRTEmbeddedTitleFrameView(CGRect frame)
    : UIView(frame), m_bgColor(UIColorExtend::colorWithHex(kBarColor)) {
    setOpaque(false);
    setClipsToBounds(true);
    layer()->setCornerRadius(2);
    setBackgroundColor(UIColorExtend::colorWithHex(kBackgroundColor));
    m_titleLable = std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, kTitleHeight));
    m_titleLable->setBackgroundColor(m_bgColor);
    m_titleLable->setTextColor(UIColor::whiteColor());
    m_titleLable->setFont(UIFont::boldSystemFontOfSize(16));
    m_titleLable->setTextAlignment(NSTextAlignment::Center);
    m_titleLable->setText(kDefaultTitle);
    addSubview(m_titleLable);
    // Calls this class's own setFrame so that contentFrame is worked out for the first frame.
    setFrame(frame);
}

void CListRTEmbeddedTitleFrameView::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    // The check skips the label when it does not exist yet.
    if (m_titleLable) m_titleLable->setFrame(CGRectMake(0, 0, frame.size.width, kTitleHeight));
    // Example: a frame 300 high gives a content frame starting at y 40 that is 250 high (300 -
    // 50).
    m_contentFrame = CGRectMake(0, kTitleHeight, frame.size.width, frame.size.height - 50);
}

void CListRTEmbeddedTitleFrameView::setTitle(const std::string& title) {
    m_titleLable->setText(title);
}

void CListRTEmbeddedTitleFrameView::drawRect(CGRect /*rect*/) {
    // Uses the same 2-point radius as the layer's corners, so the outline follows the clipped
    // edge.
    m_bgColor->setStroke();
    UIBezierPath::bezierPathWithRoundedRect(bounds(), 2)->stroke();
}
