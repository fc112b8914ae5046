#include "UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "RunLoop.h"
#include "ScreenDamage.h"
#include "UIColor.h"
#include "UIGraphics.h"

namespace {

constexpr int kSpokes = 12;

}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : m_style(style) {
    setFrame(CGRect{CGPointZero, sizeThatFits(CGSizeZero)});
    setHidden(true);  // stopped
}

UIActivityIndicatorView::~UIActivityIndicatorView() {
    // The timer's action points at this view: it must never run again.
    if (m_timer) m_timer->invalidate();
}

void UIActivityIndicatorView::setStyle(UIActivityIndicatorViewStyle style) {
    m_style = style;
    setNeedsDisplay();
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    if (!m_animating) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    m_animating = true;
    setHidden(false);
    updateStepping();
}

void UIActivityIndicatorView::stopAnimating() {
    m_animating = false;
    if (m_hidesWhenStopped) setHidden(true);
    updateStepping();
}

void UIActivityIndicatorView::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    updateStepping();
}

void UIActivityIndicatorView::didMoveToWindow() {
    UIView::didMoveToWindow();
    updateStepping();
}

void UIActivityIndicatorView::updateStepping() {
    const bool steps = m_animating && !isHidden() && window() != nullptr;
    if (steps == (m_timer != nullptr)) return;
    if (!steps) {
        m_timer->invalidate();
        m_timer.reset();
        return;
    }
    // In every mode of the loop: it turns while a list is dragged too.
    m_timer = Timer::create(kStepSeconds, true, [this](Timer&) { step(); });
    RunLoop::main().addTimer(m_timer, RunLoopMode::Common);
}

void UIActivityIndicatorView::step() {
    // Taken off its window without the move being told (an ancestor went): no more steps.
    if (!window()) {
        updateStepping();
        return;
    }
    // A view does not hear its ancestors or its window hide: under a hidden one the step
    // draws nothing, so that no frame is drawn for it.
    for (const UIView* v = superview(); v; v = v->superview())
        if (v->isHidden()) return;
    m_phase = (m_phase + 1) % kSpokes;
    // Only the indicator's own drawing changes: the window may draw just its box.
    ScreenDamage::redisplay(*this);
}

CGSize UIActivityIndicatorView::sizeThatFits(CGSize) const {
    return m_style == UIActivityIndicatorViewStyle::WhiteLarge ? CGSizeMake(37, 37)
                                                               : CGSizeMake(20, 20);
}

CGSize UIActivityIndicatorView::intrinsicContentSize() const {
    return sizeThatFits(CGSizeZero);
}

void UIActivityIndicatorView::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    const CGRect b = bounds();
    const CGFloat radius = std::min(b.size.width, b.size.height) / 2;
    if (radius <= 0) return;
    const CGFloat cx = b.origin.x + b.size.width / 2;
    const CGFloat cy = b.origin.y + b.size.height / 2;
    const auto base = m_style == UIActivityIndicatorViewStyle::Gray ? UIColor::grayColor()
                                                                    : UIColor::whiteColor();
    const CGFloat width = std::max<CGFloat>(1.5, radius * 0.2);
    const CGFloat outer = radius - width / 2;
    const CGFloat inner = radius * 0.45;
    context->setLineWidth(width);
    context->setLineCap(CGLineCap::Round);
    for (int i = 0; i < kSpokes; ++i) {
        const double angle = -M_PI / 2 + 2 * M_PI * i / kSpokes;
        // How many places the spoke is behind the brightest one.
        const int behind = (m_phase - i + kSpokes) % kSpokes;
        const CGFloat alpha = 1.0 - 0.75 * behind / (kSpokes - 1);
        context->setStrokeColorWithColor(*base->colorWithAlphaComponent(alpha));
        context->moveToPoint(cx + inner * std::cos(angle), cy + inner * std::sin(angle));
        context->addLineToPoint(cx + outer * std::cos(angle), cy + outer * std::sin(angle));
        context->strokePath();
    }
}
