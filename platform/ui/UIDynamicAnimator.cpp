/*
 * addBehavior appends a behaviour and calls resume. resume reports a resume only when the animator
 * was paused, takes the longest fall time restFrame gives over every item of every behaviour, and
 * starts a timer for it. When the timer fires, settle moves each item to the frame restFrame gives
 * at that moment and reports the pause. restFrame holds all the physics: it sums the gravity of
 * the behaviours holding the item and uses the boundary of the last reference-bounds collision
 * behaviour holding it. removeAllBehaviors drops the timer, so no settle follows.
 */
#include "UIDynamicAnimator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "RunLoop.h"
#include "UIView.h"

UIDynamicAnimator::UIDynamicAnimator(const std::shared_ptr<UIView>& referenceView)
    : m_referenceView(referenceView) {}

UIDynamicAnimator::~UIDynamicAnimator() {
    if (m_timer) m_timer->invalidate();
}

void UIDynamicAnimator::addBehavior(std::shared_ptr<UIDynamicBehavior> behavior) {
    if (!behavior) return;
    m_behaviors.push_back(std::move(behavior));
    // Each add re-times the timer from now with a recomputed fall, so adding during a run moves
    // the pause later.
    resume();
}

void UIDynamicAnimator::removeAllBehaviors() {
    m_behaviors.clear();
    if (m_timer) m_timer->invalidate();
    m_timer.reset();
    m_running = false;
}

void UIDynamicAnimator::resume() {
    // Only the step from paused to running is reported; a second add during a run re-times
    // silently.
    if (!m_running) {
        m_running = true;
        sendOptional(m_delegate, UIDynamicAnimatorDelegateOp::WillResume,
                     [&](UIDynamicAnimatorDelegate& d) { d.dynamicAnimatorWillResume(*this); });
    }
    // The longest fall decides when everything has come to rest.
    double seconds = 0;
    // With the reference view gone, seconds stays 0 and settle later moves nothing but still
    // reports the pause.
    if (auto reference = m_referenceView.lock()) {
        for (const auto& behavior : m_behaviors) {
            for (const auto& item : behavior->items()) {
                double fall = 0;
                restFrame(*reference, *item, fall);
                seconds = std::max(seconds, fall);
            }
        }
    }
    if (m_timer) m_timer->invalidate();
    // The callback holds only a weak pointer, so a destroyed animator is never settled; an
    // animator not owned by a shared_ptr gets an empty one and never settles.
    std::weak_ptr<UIDynamicAnimator> weak = weak_from_this();
    m_timer = Timer::scheduled(seconds, false, [weak](Timer&) {
        if (auto me = weak.lock()) me->settle();
    });
}

CGRect UIDynamicAnimator::restFrame(const UIView& reference, const UIView& item,
                                    double& seconds) const {
    CGRect frame = item.frame();
    // Reset first, so an item lacking either gravity or a boundary reports no fall.
    seconds = 0;
    CGVector gravity;
    bool pulled = false;
    std::optional<CGRect> boundary;
    for (const auto& behavior : m_behaviors) {
        const auto& items = behavior->items();
        // Behaviours that do not hold this very item (matched by identity) play no part in it.
        if (std::find_if(items.begin(), items.end(),
                         [&](const auto& i) { return i.get() == &item; }) == items.end())
            continue;
        // Directions add: behaviours pulling (0, 1) and (1, 0) give (1, 1), and the item rests in
        // the bottom-right corner.
        if (auto* g = dynamic_cast<UIGravityBehavior*>(behavior.get())) {
            gravity.dx += g->gravityDirection().dx;
            gravity.dy += g->gravityDirection().dy;
            pulled = true;
        } else if (auto* c = dynamic_cast<UICollisionBehavior*>(behavior.get());
                   c && c->translatesReferenceBoundsIntoBoundary()) {
            const CGRect b = reference.bounds();
            const UIEdgeInsets in = c->insets();
            // A later collision behaviour replaces an earlier boundary. Bounds (0, 0, 320, 480)
            // with insets of 10 all round give (10, 10, 300, 460).
            boundary =
                CGRectMake(b.origin.x + in.left, b.origin.y + in.top,
                           b.size.width - in.left - in.right, b.size.height - in.top - in.bottom);
        }
    }
    // Gravity alone or a boundary alone leaves the item where it is, with no fall time.
    if (!pulled || !boundary) return frame;
    const CGRect to = *boundary;
    CGFloat distance = 0;
    // The sign of each component picks the edge, and a zero component leaves that axis alone.
    // distance keeps the larger single-axis move, not the diagonal.
    if (gravity.dx > 0) {
        distance = std::max(
            distance, std::fabs(to.origin.x + to.size.width - frame.size.width - frame.origin.x));
        frame.origin.x = to.origin.x + to.size.width - frame.size.width;
    } else if (gravity.dx < 0) {
        distance = std::max(distance, std::fabs(to.origin.x - frame.origin.x));
        frame.origin.x = to.origin.x;
    }
    if (gravity.dy > 0) {
        distance = std::max(
            distance, std::fabs(to.origin.y + to.size.height - frame.size.height - frame.origin.y));
        frame.origin.y = to.origin.y + to.size.height - frame.size.height;
    } else if (gravity.dy < 0) {
        distance = std::max(distance, std::fabs(to.origin.y - frame.origin.y));
        frame.origin.y = to.origin.y;
    }
    // The fall time is sqrt(2d/g) with g = |gravity| × 1000. An item of height 60 at y = 0,
    // boundary (10, 10, 300, 460), gravity (0, 1): it rests at y = 410, d = 410, time ≈ 0.906 s.
    const double g =
        std::hypot(gravity.dx, gravity.dy) * UIGravityBehavior::kPointsPerSecondSquared;
    if (g > 0) seconds = std::sqrt(2 * distance / g);
    return frame;
}

void UIDynamicAnimator::settle() {
    // The timer firing now is dropped, so a later add starts a fresh one.
    m_timer.reset();
    // Keeps the animator alive while setCenter and the delegate run, in case they let go of it.
    auto keep = shared_from_this();
    if (auto reference = m_referenceView.lock()) {
        for (const auto& behavior : m_behaviors) {
            for (const auto& item : behavior->items()) {
                double fall = 0;
                // Rest frames come from the frames and behaviours as they are now, not as they
                // were at resume.
                const CGRect rest = restFrame(*reference, *item, fall);
                // Moved by its centre, so that a scaled item keeps its scale.
                const CGRect now = item->frame();
                CGPoint center = item->center();
                center.x += rest.origin.x - now.origin.x;
                center.y += rest.origin.y - now.origin.y;
                item->setCenter(center);
            }
        }
    }
    // The pause is marked before the delegate hears it, so isRunning reads false inside
    // dynamicAnimatorDidPause.
    m_running = false;
    sendOptional(m_delegate, UIDynamicAnimatorDelegateOp::DidPause,
                 [&](UIDynamicAnimatorDelegate& d) { d.dynamicAnimatorDidPause(*this); });
}
