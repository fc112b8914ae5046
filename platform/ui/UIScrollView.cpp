#include "UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "CGAffineTransform.h"
#include "Clock.h"
#include "GlideCurve.h"
#include "PropertyObserver.h"
#include "RunLoop.h"
#include "UIGestureRecognizer.h"

namespace {

// Frames of motion on the clock: sixty a second.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kAnimatedScrollDuration = 0.3;
constexpr double kBounceBackDuration = 0.4;

bool finitePoint(CGPoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double easeOut(double t) {
    const double u = 1 - std::clamp(t, 0.0, 1.0);
    return 1 - u * u * u;
}

}  // namespace

// Lets the scroll view's pan begin only along a direction the content moves in.
class ScrollPanGate : public UIGestureRecognizerDelegate {
public:
    explicit ScrollPanGate(UIScrollView* owner) : m_owner(owner) {
        setResponds({UIGestureRecognizerDelegateOp::ShouldBegin});
    }
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override {
        auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&recognizer);
        return !pan || m_owner->panMayBegin(pan->translationInView(nullptr));
    }

private:
    UIScrollView* m_owner;
};

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) {
    setClipsToBounds(true);
    m_pan = std::make_shared<UIPanGestureRecognizer>(this, [this](UIGestureRecognizer& r) {
        handlePan(static_cast<UIPanGestureRecognizer&>(r));
    });
    m_panGate = std::make_shared<ScrollPanGate>(this);
    m_pan->setDelegate(m_panGate);
    addGestureRecognizer(m_pan);
}

bool UIScrollView::panMayBegin(CGPoint translation) const {
    const CGSize size = bounds().size;
    const bool movesX =
        m_contentSize.width + m_contentInset.left + m_contentInset.right > size.width ||
        (m_bounces && m_alwaysBounceHorizontal);
    const bool movesY =
        m_contentSize.height + m_contentInset.top + m_contentInset.bottom > size.height ||
        (m_bounces && m_alwaysBounceVertical);
    // Content resting outside its edges can always be pulled back.
    const CGPoint offset = contentOffset();
    const CGPoint resting = clampOffset(offset);
    if (std::fabs(translation.x) > std::fabs(translation.y)) return movesX || offset.x != resting.x;
    return movesY || offset.y != resting.y;
}

void UIScrollView::setScrollEnabled(bool enabled) {
    m_scrollEnabled = enabled;
    m_pan->setEnabled(enabled);
}

void UIScrollView::handlePan(UIPanGestureRecognizer& pan) {
    switch (pan.state()) {
        case UIGestureRecognizerState::Began:
            if (!beginDrag()) return;
            m_panStartOffset = contentOffset();
            [[fallthrough]];
        case UIGestureRecognizerState::Changed: {
            // The content follows the finger: the offset moves against it.
            const CGPoint t = pan.translationInView(nullptr);
            dragTo({m_panStartOffset.x - t.x, m_panStartOffset.y - t.y});
            break;
        }
        case UIGestureRecognizerState::Ended: {
            const CGPoint v = pan.velocityInView(nullptr);
            // Points per second of the finger to points per millisecond of the offset.
            CGPoint velocity{-v.x / 1000, -v.y / 1000};
            if (std::hypot(velocity.x, velocity.y) < kMinimumFlickSpeed) velocity = {0, 0};
            endDrag(velocity);
            break;
        }
        case UIGestureRecognizerState::Cancelled:
        case UIGestureRecognizerState::Failed:
            endDrag({0, 0});
            break;
        default:
            break;
    }
}

UIScrollView::~UIScrollView() {
    if (m_timer) m_timer->invalidate();
}

template <typename Send>
void UIScrollView::tell(UIScrollViewDelegateOp op, Send&& send) {
    sendOptional(m_delegate, op, [&](UIScrollViewDelegate& d) { send(d); });
}

// --- Content ----------------------------------------------------------------------------

void UIScrollView::setContentOffset(CGPoint offset) {
    if (!finitePoint(offset)) return;
    CGRect b = bounds();
    const CGPoint old = b.origin;
    if (old == offset) return;
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    // Observers may remove themselves while told: walk a copy.
    const auto observers = m_offsetObservers;
    for (const auto& [token, observer] : observers) observer(*this, old);
    PropertyObserver::didChange(*this, "contentOffset");
    tell(UIScrollViewDelegateOp::DidScroll, [&](auto& d) { d.scrollViewDidScroll(*this); });
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
    if (!finitePoint(offset)) return;
    if (!animated) {
        stopScrolling();
        setContentOffset(offset);
        return;
    }
    startMotion(Motion::Animating, offset, kAnimatedScrollDuration);
}

void UIScrollView::setContentSize(CGSize size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    m_contentSize = size;
}

void UIScrollView::setContentInset(UIEdgeInsets insets) {
    const UIEdgeInsets before = m_contentInset;
    m_contentInset = insets;
    // Along an axis whose inset shrank (a keyboard's bottom inset taken away), an offset the
    // new insets no longer allow comes back within them: inside an animation block it moves
    // there with the animation. Not while a finger or a zoom holds the content.
    const bool shrankX = insets.left < before.left || insets.right < before.right;
    const bool shrankY = insets.top < before.top || insets.bottom < before.bottom;
    if (!shrankX && !shrankY) return;
    if (m_dragging || m_tracking || m_zooming || m_motion == Motion::Zooming) return;
    auto within = [&](CGPoint offset) {
        const CGPoint clamped = clampOffset(offset);
        return CGPoint{shrankX ? clamped.x : offset.x, shrankY ? clamped.y : offset.y};
    };
    if (m_motion != Motion::None) {
        // A scroll under way ends within the new edges.
        m_motionTo = within(m_motionTo);
        return;
    }
    const CGPoint offset = contentOffset();
    const CGPoint resting = within(offset);
    if (!(resting == offset)) setContentOffset(resting);
}

void UIScrollView::setDecelerationRate(double rate) {
    if (rate > 0 && rate < 1) m_decelerationRate = rate;
}

CGPoint UIScrollView::minimumContentOffset() const {
    return {-m_contentInset.left, -m_contentInset.top};
}

CGPoint UIScrollView::maximumContentOffset() const {
    const CGSize size = bounds().size;
    const CGPoint low = minimumContentOffset();
    return {std::max(low.x, m_contentSize.width + m_contentInset.right - size.width),
            std::max(low.y, m_contentSize.height + m_contentInset.bottom - size.height)};
}

CGPoint UIScrollView::clampOffset(CGPoint offset) const {
    const CGPoint low = minimumContentOffset();
    const CGPoint high = maximumContentOffset();
    return {std::clamp(offset.x, low.x, high.x), std::clamp(offset.y, low.y, high.y)};
}

// --- Operations -------------------------------------------------------------------------

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
    rect = CGRectStandardize(rect);
    if (CGRectIsNull(rect)) return;
    const CGRect visible = bounds();
    CGPoint target = visible.origin;
    // Brings the near edge in when the rectangle lies before; the far edge (but never
    // past the near one) when it lies after.
    if (rect.origin.y < visible.origin.y) {
        target.y = rect.origin.y;
    } else if (CGRectGetMaxY(rect) > CGRectGetMaxY(visible)) {
        target.y = std::min(rect.origin.y, CGRectGetMaxY(rect) - visible.size.height);
    }
    if (rect.origin.x < visible.origin.x) {
        target.x = rect.origin.x;
    } else if (CGRectGetMaxX(rect) > CGRectGetMaxX(visible)) {
        target.x = std::min(rect.origin.x, CGRectGetMaxX(rect) - visible.size.width);
    }
    target = clampOffset(target);
    if (target == visible.origin) return;
    setContentOffset(target, animated);
}

// --- Zoom -------------------------------------------------------------------------------

UIView* UIScrollView::zoomingView() {
    auto delegate = m_delegate.lock();
    if (!delegate || !delegate->responds(UIScrollViewDelegateOp::ViewForZooming)) return nullptr;
    return delegate->viewForZoomingInScrollView(*this);
}

void UIScrollView::applyZoom(double scale) {
    if (!std::isfinite(scale) || scale <= 0) return;
    m_zoomScale = scale;
    if (UIView* view = zoomingView()) {
        const CGSize size = view->bounds().size;
        view->setTransform(CGAffineTransformMakeScale(scale, scale));
        view->setCenter({size.width * scale / 2, size.height * scale / 2});
        setContentSize({size.width * scale, size.height * scale});
    }
    tell(UIScrollViewDelegateOp::DidZoom, [&](auto& d) { d.scrollViewDidZoom(*this); });
}

void UIScrollView::setZoomScale(double scale) {
    setZoomScale(scale, false);
}

void UIScrollView::setZoomScale(double scale, bool animated) {
    if (!std::isfinite(scale)) return;
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    if (!animated) {
        if (m_motion == Motion::Zooming) finishMotion(false);
        if (scale != m_zoomScale) applyZoom(scale);
        return;
    }
    startMotion(Motion::Zooming, contentOffset(), kAnimatedScrollDuration, scale);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
    rect = CGRectStandardize(rect);
    if (CGRectIsEmpty(rect)) return;
    const CGSize size = bounds().size;
    double scale = std::min(size.width / rect.size.width, size.height / rect.size.height);
    scale = std::clamp(scale, m_minimumZoomScale, std::max(m_minimumZoomScale, m_maximumZoomScale));
    setZoomScale(scale, false);
    const CGPoint target = clampOffset({rect.origin.x * scale, rect.origin.y * scale});
    setContentOffset(target, animated);
}

bool UIScrollView::pinch(double scale, int steps) {
    UIView* view = zoomingView();
    if (!view || !std::isfinite(scale) || scale <= 0) return false;
    stopScrolling();
    steps = std::max(1, steps);
    m_zooming = true;
    tell(UIScrollViewDelegateOp::WillBeginZooming,
         [&](auto& d) { d.scrollViewWillBeginZooming(*this, view); });
    const double from = m_zoomScale;
    // The fingers may take the scale a little past the limits; it settles within them.
    for (int i = 1; i <= steps; ++i) applyZoom(from + (scale - from) * i / steps);
    const double settled = std::clamp(m_zoomScale, m_minimumZoomScale,
                                      std::max(m_minimumZoomScale, m_maximumZoomScale));
    if (settled != m_zoomScale) applyZoom(settled);
    setContentOffset(clampOffset(contentOffset()));
    m_zooming = false;
    tell(UIScrollViewDelegateOp::DidEndZooming,
         [&](auto& d) { d.scrollViewDidEndZooming(*this, view, m_zoomScale); });
    return true;
}

// --- Observers --------------------------------------------------------------------------

int UIScrollView::addContentOffsetObserver(OffsetObserver observer) {
    const int token = m_nextObserverToken++;
    m_offsetObservers.emplace_back(token, std::move(observer));
    return token;
}

void UIScrollView::removeContentOffsetObserver(int token) {
    std::erase_if(m_offsetObservers, [&](const auto& entry) { return entry.first == token; });
}

// --- Drags ------------------------------------------------------------------------------

bool UIScrollView::beginDrag() {
    if (!m_scrollEnabled) return false;
    stopScrolling();
    if (m_canCancelContentTouches && cancelContentTouchesHook) cancelContentTouchesHook(*this);
    m_tracking = true;
    m_dragging = true;
    tell(UIScrollViewDelegateOp::WillBeginDragging,
         [&](auto& d) { d.scrollViewWillBeginDragging(*this); });
    return true;
}

void UIScrollView::dragTo(CGPoint offset) {
    if (!m_dragging || !finitePoint(offset)) return;
    const CGPoint low = minimumContentOffset();
    const CGPoint high = maximumContentOffset();
    const CGSize size = bounds().size;
    const bool scrollsX =
        m_contentSize.width + m_contentInset.left + m_contentInset.right > size.width;
    const bool scrollsY =
        m_contentSize.height + m_contentInset.top + m_contentInset.bottom > size.height;
    const bool bounceX = m_bounces && (scrollsX || m_alwaysBounceHorizontal);
    const bool bounceY = m_bounces && (scrollsY || m_alwaysBounceVertical);
    // A direction the content cannot scroll in stays put unless it bounces.
    // A direction the content cannot scroll in stays put unless it bounces, or it rests
    // outside its edges: then it may only move back towards them.
    const CGPoint now = contentOffset();
    auto hold = [](double wanted, double current, double lowEdge, double highEdge) {
        return std::clamp(wanted, std::min(lowEdge, current), std::max(highEdge, current));
    };
    if (!bounceX)
        offset.x =
            scrollsX ? std::clamp(offset.x, low.x, high.x) : hold(offset.x, now.x, low.x, high.x);
    if (!bounceY)
        offset.y =
            scrollsY ? std::clamp(offset.y, low.y, high.y) : hold(offset.y, now.y, low.y, high.y);
    setContentOffset(offset);
}

void UIScrollView::dragBy(CGPoint distance, int steps) {
    if (!m_dragging) return;
    steps = std::max(1, steps);
    const CGPoint start = contentOffset();
    for (int i = 1; i <= steps; ++i) {
        dragTo({start.x + distance.x * i / steps, start.y + distance.y * i / steps});
    }
}

CGPoint UIScrollView::pagedTarget(CGPoint target, CGPoint velocity) const {
    const CGSize page = bounds().size;
    const CGPoint offset = contentOffset();
    auto snap = [](double current, double v, double pageLength) {
        if (pageLength <= 0) return current;
        const double position = current / pageLength;
        double index = std::round(position);
        if (v > 0) index = std::floor(position) + 1;
        if (v < 0) index = std::ceil(position) - 1;
        return index * pageLength;
    };
    (void)target;
    return clampOffset(
        {snap(offset.x, velocity.x, page.width), snap(offset.y, velocity.y, page.height)});
}

void UIScrollView::endDrag(CGPoint velocity, std::optional<CGPoint> target) {
    if (!m_dragging) return;
    if (!finitePoint(velocity)) velocity = {};
    const CGPoint offset = contentOffset();
    CGPoint resting;
    if (target && finitePoint(*target)) {
        resting = *target;
    } else {
        // As far as a glide from that speed carries the content before it no longer moves.
        const double speed = std::hypot(velocity.x, velocity.y);
        const double reach = speed > 0 ? GlideCurve::reach(speed, m_decelerationRate) / speed : 0;
        resting = {offset.x + velocity.x * reach, offset.y + velocity.y * reach};
    }
    resting = m_pagingEnabled ? pagedTarget(resting, velocity) : clampOffset(resting);
    liftDrag(velocity, resting);
}

void UIScrollView::liftDrag(CGPoint velocity, CGPoint resting) {
    const CGPoint offset = contentOffset();
    tell(UIScrollViewDelegateOp::WillEndDragging,
         [&](auto& d) { d.scrollViewWillEndDragging(*this, velocity, resting); });
    if (!finitePoint(resting)) resting = clampOffset(offset);
    m_tracking = false;
    m_dragging = false;
    const bool decelerate = !(resting == offset);
    tell(UIScrollViewDelegateOp::DidEndDragging,
         [&](auto& d) { d.scrollViewDidEndDragging(*this, decelerate); });
    if (!decelerate) return;
    tell(UIScrollViewDelegateOp::WillBeginDecelerating,
         [&](auto& d) { d.scrollViewWillBeginDecelerating(*this); });
    const double speed = std::hypot(velocity.x, velocity.y);
    // A glide on along the finger's way sets off at the finger's speed and loses speed until
    // it no longer moves (GlideCurve.h); a bounce back eases out.
    const bool along =
        (resting.x - offset.x) * velocity.x + (resting.y - offset.y) * velocity.y > 0;
    if (speed > 0.01 && along) {
        const GlideCurve glide(std::hypot(resting.x - offset.x, resting.y - offset.y), speed,
                               m_decelerationRate);
        startMotion(Motion::Decelerating, resting, glide.duration());
        m_glide = glide;
        return;
    }
    double duration = kBounceBackDuration;
    if (speed > 0.01) {
        // Until the velocity has decayed to a hundredth of a point per millisecond.
        duration = std::log(0.01 / speed) / std::log(m_decelerationRate) / 1000.0;
        duration = std::clamp(duration, 0.3, 2.5);
    }
    startMotion(Motion::Decelerating, resting, duration);
}

void UIScrollView::drag(CGPoint distance, CGPoint velocity, int steps) {
    if (!beginDrag()) return;
    dragBy(distance, steps);
    endDrag(velocity);
}

bool UIScrollView::scrollBy(CGPoint distance) {
    if (!m_scrollEnabled || !finitePoint(distance)) return false;
    if (m_dragging || m_tracking || m_zooming || m_motion == Motion::Zooming) return false;
    const CGPoint from = contentOffset();
    const CGPoint to = clampOffset({from.x + distance.x, from.y + distance.y});
    if (to == from) return false;
    if (!beginDrag()) return false;
    dragTo(to);
    // Where it got to (the delegate may have moved it while told of the scroll); paged
    // content turns on to the next page along the distance (its sign is all it takes).
    const CGPoint reached = contentOffset();
    liftDrag({0, 0}, m_pagingEnabled ? pagedTarget(reached, distance) : clampOffset(reached));
    return true;
}

bool UIScrollView::scrollWheel(CGPoint, double dx, double dy) {
    if (!m_scrollEnabled || !std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return false;
    const CGSize size = bounds().size;
    const bool vertical = std::fabs(dy) >= std::fabs(dx);
    const bool scrolls =
        vertical ? m_contentSize.height + m_contentInset.top + m_contentInset.bottom > size.height
                 : m_contentSize.width + m_contentInset.left + m_contentInset.right > size.width;
    if (!scrolls) return false;
    scrollBy({dx * kWheelNotch, dy * kWheelNotch});
    return true;
}

// --- Motion on the clock ----------------------------------------------------------------

void UIScrollView::startMotion(Motion motion, CGPoint target, double duration, double targetScale) {
    if (m_motion != Motion::None) finishMotion(false);
    if (motion == Motion::Decelerating) m_decelerating = true;
    m_motion = motion;
    m_motionFrom = contentOffset();
    m_motionTo = target;
    m_scaleFrom = m_zoomScale;
    m_scaleTo = targetScale;
    m_motionStart = Clock::monotonic();
    m_motionDuration = duration;
    m_glide.reset();
    if (!m_timer) {
        // The timer holds the view weakly through a raw pointer guarded by the view's
        // destructor, which invalidates it.
        m_timer = Timer::scheduled(kFrame, true, [this](Timer&) { stepMotion(); });
    }
}

void UIScrollView::stepMotion() {
    if (m_motion == Motion::None) return;
    const double elapsed = Clock::monotonic() - m_motionStart;
    const double t = m_motionDuration > 0 ? elapsed / m_motionDuration : 1;
    const double p = m_glide ? m_glide->progress(elapsed) : easeOut(t);
    if (m_motion == Motion::Zooming) {
        applyZoom(m_scaleFrom + (m_scaleTo - m_scaleFrom) * p);
    } else {
        setContentOffset({m_motionFrom.x + (m_motionTo.x - m_motionFrom.x) * p,
                          m_motionFrom.y + (m_motionTo.y - m_motionFrom.y) * p});
    }
    if (t >= 1) finishMotion(true);
}

void UIScrollView::finishMotion(bool reachedEnd) {
    const Motion motion = m_motion;
    m_motion = Motion::None;
    if (m_timer) {
        m_timer->invalidate();
        m_timer.reset();
    }
    if (motion == Motion::None) return;
    if (reachedEnd) {
        if (motion == Motion::Zooming) {
            if (m_zoomScale != m_scaleTo) applyZoom(m_scaleTo);
        } else {
            setContentOffset(m_motionTo);
        }
    }
    switch (motion) {
        case Motion::Decelerating:
            m_decelerating = false;
            tell(UIScrollViewDelegateOp::DidEndDecelerating,
                 [&](auto& d) { d.scrollViewDidEndDecelerating(*this); });
            break;
        case Motion::Animating:
        case Motion::Zooming:
            // Interrupted scroll animations still say they ended.
            tell(UIScrollViewDelegateOp::DidEndScrollingAnimation,
                 [&](auto& d) { d.scrollViewDidEndScrollingAnimation(*this); });
            break;
        case Motion::None:
            break;
    }
}

void UIScrollView::stopScrolling() {
    if (m_motion != Motion::None) finishMotion(false);
    m_decelerating = false;
}

bool UIScrollView::catchGlide() {
    if (m_motion != Motion::Decelerating) return false;
    // A glide with less than a third of a point left to go (in its last frame, or its time up
    // before that frame is drawn) no longer shows any motion: it comes to rest where it ends,
    // and the touch is delivered as at rest.
    const CGPoint offset = contentOffset();
    if (m_glide &&
        (Clock::monotonic() - m_motionStart >= m_motionDuration ||
         std::hypot(m_motionTo.x - offset.x, m_motionTo.y - offset.y) < GlideCurve::kStopStep)) {
        finishMotion(true);
        return false;
    }
    // Stopped beyond an edge or between pages, the content would stay there: a bounce back
    // and a turn of pages run on, and the touch is delivered as at rest.
    if (m_pagingEnabled || !(clampOffset(offset) == offset)) return false;
    finishMotion(false);
    return true;
}
