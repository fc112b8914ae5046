/*
 * Draws a titled group box: a label 15 points in from the left at the top, and a grey 1-point
 * rounded outline. The outline's top edge passes through the label's vertical middle and breaks
 * where the label sits. The constructor measures the title once and fixes both the label frame and
 * the top line's y. The path is rebuilt from the current bounds and label frame at each draw.
 */
#include "CStaticGroup.h"

#include <algorithm>

#include "CGContext.h"
#include "NSStringExtend.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UIGraphics.h"

CStaticGroup::CStaticGroup(CGRect frame, const std::string& title, float maxTitleWidth)
    : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    auto font = UIFont::systemFontOfSize(16);
    // The wrap width is the frame width less 30, held at 0 or more so a narrow frame gives no
    // negative width. The int cast drops any fraction.
    const CGFloat width = std::max(0, static_cast<int>(frame.size.width - 30));
    CGSize size = NSStringExtend::stringSizeWithFont(title, font, width);
    if (maxTitleWidth > 0) size.width = std::min<CGFloat>(size.width, maxTitleWidth);
    m_titleactualsize = size;
    m_title = std::make_shared<UILabel>(CGRectMake(kTitleX, 0, size.width, size.height));
    m_title->setFont(font);
    m_title->setBackgroundColor(UIColor::clearColor());
    m_title->setLineBreakMode(LineBreakMode::TruncatingTail);
    m_title->setText(title);
    addSubview(m_title);
    // The top line runs through the middle of the title in the group's own coordinates,
    // wherever the group is placed.
    m_nY = static_cast<int>(size.height / 2);
}

CGPath CStaticGroup::framePath() const {
    const CGRect b = bounds();
    const CGFloat left = 1, right = b.size.width - 1;
    // The 1-point inset keeps the stroke, which is centred on the path, inside the bounds.
    const CGFloat top = m_nY + 1, bottom = b.size.height - 1;
    const CGFloat midX = (left + right) / 2, midY = (top + bottom) / 2;
    const CGRect label = m_title->frame();
    CGPath path;
    // Starts at the label's right edge and runs clockwise through four rounded corners, each arc
    // turning toward the middle of the next side. It ends at the label's left edge, so the gap
    // over the title stays open.
    path.moveToPoint({CGRectGetMaxX(label), top});
    path.addArcToPoint({right, top}, {right, midY}, kCornerRadius);
    path.addArcToPoint({right, bottom}, {midX, bottom}, kCornerRadius);
    path.addArcToPoint({left, bottom}, {left, midY}, kCornerRadius);
    path.addArcToPoint({left, top}, {label.origin.x, top}, kCornerRadius);
    path.addLineToPoint({label.origin.x, top});
    return path;
}

void CStaticGroup::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setLineWidth(1);
    context->setStrokeColor({0.5, 0.5, 0.5, 1});
    context->addPath(framePath());
    context->strokePath();
}
