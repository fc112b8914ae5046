/*
 * A round button holding a coloured dot. Unlike its base, it draws its disc across the whole
 * bounds and rings it only while highlighted. colorView() makes the dot lazily at
 * dotFrame(m_colorRadius). setColor and setRadius either change that dot at once or, when
 * animated, build a new dot at the current frame and pass it to crossFade, which makes the new dot
 * m_colorView and fades the old one away.
 */
#include "CCircleColorButton.h"

#include "CGContext.h"
#include "UIGraphics.h"

CCircleColorButton::CCircleColorButton(CGRect frame) : CCircleButton(frame) {
    // A 40-wide button gets a dot of radius 19, leaving a 1-point rim of disc.
    m_colorRadius = frame.size.width / 2 - 1;
}

CGRect CCircleColorButton::dotFrame(CGFloat radius) const {
    const CGSize size = bounds().size;
    // Centres a square of the radius in the bounds: 40 × 40 bounds with radius 10 give (10, 10,
    // 20, 20).
    return CGRectMake(size.width / 2 - radius, size.height / 2 - radius, 2 * radius, 2 * radius);
}

std::shared_ptr<CCircleColorView> CCircleColorButton::colorView() {
    if (!m_colorView) {
        m_colorView = std::make_shared<CCircleColorView>(dotFrame(m_colorRadius));
        m_colorView->setUserInteractionEnabled(false);
        addSubview(m_colorView);
    }
    return m_colorView;
}

void CCircleColorButton::crossFade(const std::shared_ptr<CCircleColorView>& next, CGRect frame) {
    auto old = colorView();
    next->setUserInteractionEnabled(false);
    // The new dot starts invisible and is added on top, so it fades in over the old one.
    next->setAlpha(0);
    addSubview(next);
    // The new dot is the dot from now on, so that a second change during the fade starts
    // from it and no dot is left behind.
    m_colorView = next;
    UIView::animateWithDuration(
        kAnimationDuration,
        [next, old, frame] {
            next->setAlpha(1);
            next->setFrame(frame);
            old->setAlpha(0);
            old->setFrame(frame);
        },
        [old](bool) { old->removeFromSuperview(); });
}

void CCircleColorButton::setColor(std::shared_ptr<UIColor> color, bool animated) {
    if (!animated) {
        colorView()->setColor(std::move(color));
        return;
    }
    // For a colour change the new dot keeps the current frame, so only the colour fades across.
    auto next = std::make_shared<CCircleColorView>(colorView()->frame());
    next->setColor(std::move(color));
    crossFade(next, colorView()->frame());
}

void CCircleColorButton::setRadius(CGFloat radius, bool animated) {
    // Storing the radius first means a dot made later by colorView() also takes it.
    m_colorRadius = radius;
    if (!animated) {
        colorView()->setFrame(dotFrame(radius));
        return;
    }
    auto next = std::make_shared<CCircleColorView>(colorView()->frame());
    // Copies the current colour so that only the size changes.
    next->setColor(colorView()->color());
    crossFade(next, dotFrame(radius));
}

void CCircleColorButton::drawRect(CGRect /*rect*/) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    context->setFillColorWithColor(*UIColor::colorWithWhite(0.9, 0.7));
    // Fills the whole bounds rather than m_circleFrame; selection alone draws no ring.
    context->fillEllipseInRect(bounds());
    if (isHighlighted()) {
        context->setStrokeColorWithColor(*UIColor::whiteColor());
        context->setLineWidth(1);
        context->strokeEllipseInRect(CGRectInset(bounds(), 1, 1));
    }
}
