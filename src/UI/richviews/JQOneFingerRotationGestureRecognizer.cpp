#include "JQOneFingerRotationGestureRecognizer.h"

#include <cmath>
#include <numbers>

#include "CAAnimation.h"
#include "UITouch.h"
#include "UIView.h"
#include "UIViewAnimation.h"

namespace {

// Brings an angle difference into (−π, π]. The view's angle is read through atan2, so two
// readings on either side of ±π would otherwise differ by nearly a full turn.
double jqRotationNormalized(double angle) {
    constexpr double pi = std::numbers::pi;
    while (angle > pi) angle -= 2 * pi;
    while (angle <= -pi) angle += 2 * pi;
    return angle;
}

}  // namespace

double JQOneFingerRotationGestureRecognizer::rotationAngleOfView(const UIView& view) {
    const CGAffineTransform t = view.transform();
    return std::atan2(t.b, t.a);
}

void JQOneFingerRotationGestureRecognizer::touchesBegan(const UITouchSet&, UIEvent* event) {
    const size_t held = event ? event->touchesForGestureRecognizer(this).size() : 0;
    if (std::max(held, touches().size()) > 1) setState(UIGestureRecognizerState::Failed);
}

void JQOneFingerRotationGestureRecognizer::touchesMoved(const UITouchSet& moved, UIEvent*) {
    UIView* target = view();
    if (!target || moved.empty() || !moved.front()) return;
    const CGRect b = target->bounds();
    const CGPoint c = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
    const CGPoint p1 = moved.front()->locationInView(target);
    const CGPoint p0 = moved.front()->previousLocationInView(target);
    // Not brought into any range: a move across the half-line left of the centre reads as
    // nearly a full turn, which leaves a rotated view where a small turn would.
    rotation_ =
        static_cast<float>(std::atan2(p1.y - c.y, p1.x - c.x) - std::atan2(p0.y - c.y, p0.x - c.x));
    m_previousTouchDate = CACurrentMediaTime();
    m_currentTransformAngle = rotationAngleOfView(*target);
    // The target applies this move's rotation when the state change sends the action.
    setState(state() == UIGestureRecognizerState::Possible ? UIGestureRecognizerState::Began
                                                           : UIGestureRecognizerState::Changed);
}

void JQOneFingerRotationGestureRecognizer::touchesEnded(const UITouchSet&, UIEvent*) {
    if (state() != UIGestureRecognizerState::Changed) {
        setState(UIGestureRecognizerState::Failed);
        return;
    }
    UIView* target = view();
    const double elapsed = CACurrentMediaTime() - m_previousTouchDate;
    if (!m_inertiaeffect || !target || m_previousTouchDate < 0 || !(elapsed > 0)) {
        setState(UIGestureRecognizerState::Ended);
        return;
    }
    // The turn of the last move as the view shows it, whichever side of ±π its angle lies.
    const double speed =
        jqRotationNormalized(rotationAngleOfView(*target) - m_currentTransformAngle) / elapsed;
    if (!std::isfinite(speed)) {
        setState(UIGestureRecognizerState::Ended);
        return;
    }
    spin(speed);
}

void JQOneFingerRotationGestureRecognizer::spin(double speed) {
    double duration = std::fabs(speed) / kDeceleration;
    double travel = speed * std::fabs(speed) / (2 * kDeceleration);
    if (travel > std::numbers::pi / 2 || travel < -std::numbers::pi / 2) {
        travel = std::copysign(static_cast<double>(kMaximumSpin), travel);
        duration = 2 * std::fabs(travel) / std::fabs(speed);
    }
    const auto angle = static_cast<float>(travel);
    auto weakSelf = std::weak_ptr<UIGestureRecognizer>(
        std::static_pointer_cast<UIGestureRecognizer>(shared_from_this()));
    UIView* target = view();
    UIView::animateWithDuration(
        duration, 0, UIViewAnimationOptionAllowUserInteraction,
        [this, target, angle] {
            target->setTransform(CGAffineTransformRotate(target->transform(), angle));
            auto delegate = std::dynamic_pointer_cast<JQOneFingerRotationGestureRecognizerDelegate>(
                this->delegate().lock());
            if (delegate &&
                delegate->responds(JQOneFingerRotationGestureRecognizerDelegateOp::WillDecelerate))
                delegate->JQOneFingerRotationGestureRecognizerWillDecelerateRotate(*this, angle);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (self && self->state() == UIGestureRecognizerState::Changed)
                self->setState(UIGestureRecognizerState::Ended);
        });
}

void JQOneFingerRotationGestureRecognizer::touchesCancelled(const UITouchSet&, UIEvent*) {
    setState(UIGestureRecognizerState::Failed);
}
