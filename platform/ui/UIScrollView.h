#pragma once
// A scroll view: a window onto content larger than itself. The content offset is the
// origin of the bounds; the content size and insets bound where it may rest.
//
// Every change of the offset goes through the overridable setContentOffset(CGPoint), which
// tells the observers of the offset and the delegate's scrollViewDidScroll, whether the
// change comes from code, a drag, a deceleration or an animation.
//
// Drags, decelerations and animated scrolls run on the clock of platform/dispatch (a
// timer of the main run loop), so tests move them with the manual clock. Without touches,
// a drag is scripted:
//
//     scroll.beginDrag();                     // willBeginDragging
//     scroll.dragTo({0, -80});                // didScroll (may pass the edges: bounces)
//     scroll.endDrag({0, 0});                 // willEndDragging (writable target),
//                                             // didEndDragging(willDecelerate), and,
//                                             // when the target differs from the offset,
//                                             // willBeginDecelerating … didEndDecelerating
//
// Velocities are in points per millisecond. Zoom works on the delegate's
// viewForZoomingInScrollView: its transform scales with zoomScale and the content size
// follows; contentInset stays as set.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "GlideCurve.h"
#include "OptionalMethods.h"
#include "UIView.h"

class Timer;
class UIScrollView;
class UIPanGestureRecognizer;
class ScrollPanGate;

enum class UIScrollViewDelegateOp {
    DidScroll,
    WillBeginDragging,
    WillEndDragging,
    DidEndDragging,
    WillBeginDecelerating,
    DidEndDecelerating,
    DidEndScrollingAnimation,
    ViewForZooming,
    WillBeginZooming,
    DidZoom,
    DidEndZooming,
    ShouldScrollToTop,
    DidScrollToTop,
};

class UIScrollViewDelegate : public OptionalMethods<UIScrollViewDelegateOp> {
public:
    virtual void scrollViewDidScroll(UIScrollView&) {}
    virtual void scrollViewWillBeginDragging(UIScrollView&) {}
    // The target may be changed: the deceleration then ends there.
    virtual void scrollViewWillEndDragging(UIScrollView&, CGPoint /*velocity*/,
                                           CGPoint& /*targetContentOffset*/) {}
    virtual void scrollViewDidEndDragging(UIScrollView&, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndDecelerating(UIScrollView&) {}
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView&) {}
    virtual UIView* viewForZoomingInScrollView(UIScrollView&) { return nullptr; }
    virtual void scrollViewWillBeginZooming(UIScrollView&, UIView* /*view*/) {}
    virtual void scrollViewDidZoom(UIScrollView&) {}
    virtual void scrollViewDidEndZooming(UIScrollView&, UIView* /*view*/, double /*scale*/) {}
    virtual bool scrollViewShouldScrollToTop(UIScrollView&) { return true; }
    virtual void scrollViewDidScrollToTop(UIScrollView&) {}
};

class UIScrollView : public UIView {
public:
    explicit UIScrollView(CGRect frame = CGRect{});
    ~UIScrollView() override;

    std::string className() const override { return "UIScrollView"; }

    // --- Delegate -------------------------------------------------------------------
    const std::weak_ptr<UIScrollViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // --- Content --------------------------------------------------------------------
    CGPoint contentOffset() const { return bounds().origin; }
    // Every offset change comes through here (drags, decelerations, animations,
    // scrollRectToVisible, the table's own scrolling): subclasses that override it call
    // the base.
    virtual void setContentOffset(CGPoint offset);
    // Animated: moves there on the clock (0.3 s) and ends in
    // scrollViewDidEndScrollingAnimation; not animated: at once, stopping any scroll
    // animation or deceleration under way.
    void setContentOffset(CGPoint offset, bool animated);
    CGSize contentSize() const { return m_contentSize; }
    virtual void setContentSize(CGSize size);
    UIEdgeInsets contentInset() const { return m_contentInset; }
    // Along an axis whose inset shrank, an offset outside the edges the new insets allow is
    // brought within them (through setContentOffset), unless a finger or a zoom holds it; a
    // deceleration or scroll animation under way then ends within them. Insets that grow
    // move nothing.
    void setContentInset(UIEdgeInsets insets);
    UIEdgeInsets scrollIndicatorInsets() const { return m_indicatorInsets; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { m_indicatorInsets = insets; }

    // The smallest and largest offsets the view rests at: −inset at the top left, the
    // content's far edge plus the inset at the bottom right (never above the smallest).
    CGPoint minimumContentOffset() const;
    CGPoint maximumContentOffset() const;

    // --- Behaviour ------------------------------------------------------------------
    bool isScrollEnabled() const { return m_scrollEnabled; }
    // Also enables or disables the pan recogniser.
    void setScrollEnabled(bool enabled);
    bool isPagingEnabled() const { return m_pagingEnabled; }
    void setPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    bool bounces() const { return m_bounces; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool alwaysBounceVertical() const { return m_alwaysBounceVertical; }
    void setAlwaysBounceVertical(bool bounce) { m_alwaysBounceVertical = bounce; }
    bool alwaysBounceHorizontal() const { return m_alwaysBounceHorizontal; }
    void setAlwaysBounceHorizontal(bool bounce) { m_alwaysBounceHorizontal = bounce; }
    bool showsHorizontalScrollIndicator() const { return m_showsHorizontalIndicator; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsHorizontalIndicator = shows; }
    bool showsVerticalScrollIndicator() const { return m_showsVerticalIndicator; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsVerticalIndicator = shows; }
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrolls) { m_scrollsToTop = scrolls; }
    bool delaysContentTouches() const { return m_delaysContentTouches; }
    void setDelaysContentTouches(bool delays) { m_delaysContentTouches = delays; }
    bool canCancelContentTouches() const { return m_canCancelContentTouches; }
    void setCanCancelContentTouches(bool cancels) { m_canCancelContentTouches = cancels; }
    // The fraction of velocity kept per millisecond of deceleration (0.998 normal, 0.99
    // fast).
    double decelerationRate() const { return m_decelerationRate; }
    void setDecelerationRate(double rate);

    bool isTracking() const { return m_tracking; }
    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    bool isZooming() const { return m_zooming; }
    bool isZoomBouncing() const { return false; }

    // --- Operations -----------------------------------------------------------------
    // Scrolls as little as needed for the rectangle (content coordinates) to be visible;
    // nothing when it already is.
    void scrollRectToVisible(CGRect rect, bool animated);
    // Briefly shows the indicators (recorded: how many times it was asked).
    void flashScrollIndicators() { ++m_indicatorFlashes; }
    int indicatorFlashCount() const { return m_indicatorFlashes; }

    // --- Zoom -----------------------------------------------------------------------
    double zoomScale() const { return m_zoomScale; }
    // Clamped to the minimum and maximum; scales the zooming view and tells didZoom.
    void setZoomScale(double scale);
    void setZoomScale(double scale, bool animated);
    double minimumZoomScale() const { return m_minimumZoomScale; }
    void setMinimumZoomScale(double scale) { m_minimumZoomScale = scale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    void setMaximumZoomScale(double scale) { m_maximumZoomScale = scale; }
    // Zooms so the rectangle (in the zooming view's coordinates) fills the bounds.
    void zoomToRect(CGRect rect, bool animated);

    // --- Offset observers -------------------------------------------------------------
    // Called after every change of the content offset (with the old offset), before the
    // delegate's didScroll. The answer identifies the observation for removal. The change
    // is also reported to PropertyObserver under "contentOffset".
    using OffsetObserver = std::function<void(UIScrollView&, CGPoint oldOffset)>;
    int addContentOffsetObserver(OffsetObserver observer);
    void removeContentOffsetObserver(int token);

    // --- Scripted interaction (tests and the headless host) ---------------------------
    // Starts a drag (as a finger landing and moving): stops a deceleration or scroll
    // animation, cancels the touches in the content, sets tracking and dragging, tells
    // willBeginDragging. False (and nothing happens) when scrolling is disabled.
    bool beginDrag();
    // Moves the content to the offset. Past the edges only when the view bounces in that
    // direction (else clamped); content that rests outside its edges (insets that shrank
    // while a finger held it) may always be moved back towards them.
    void dragTo(CGPoint offset);
    // Moves by the distance in `steps` equal steps.
    void dragBy(CGPoint distance, int steps = 1);
    // Lifts the finger with the velocity (points per millisecond, in the direction the
    // offset moves). The target is where the content would come to rest (or `target`
    // when given): as far as a glide from that speed carries it before it no longer moves
    // (GlideCurve.h), within the edges and on a page when paging; the delegate may change
    // it. Then didEndDragging(willDecelerate = target differs from the offset) and, when
    // decelerating, willBeginDecelerating and a deceleration on the clock that ends in
    // didEndDecelerating: a glide along the finger's way sets off at its speed and ends
    // once it moves less than a third of a point a frame; a bounce back eases out.
    void endDrag(CGPoint velocity, std::optional<CGPoint> target = std::nullopt);
    // A whole drag: begin, move by the distance in steps, end with the velocity.
    void drag(CGPoint distance, CGPoint velocity, int steps = 4);
    // Scrolls by the distance at once, as a short drag that lifts without speed: within the
    // edges (no bounce past them), with the calls a finger's short scroll makes
    // (willBeginDragging, didScroll, willEndDragging, didEndDragging(willDecelerate = false)
    // when the delegate keeps the target), so the content is then at rest; paged content
    // goes on to the next page in the distance's direction, decelerating there. A glide or
    // animation under way stops first. False, telling nothing, when nothing would move
    // (scrolling disabled, already at that edge, a finger or a pinch holding the content).
    bool scrollBy(CGPoint distance);
    // How far one notch of the mouse wheel scrolls: about three lines.
    static constexpr CGFloat kWheelNotch = 48;
    // The wheel turned over the view: the content scrolls (scrollBy) kWheelNotch per notch,
    // when it scrolls along the turn's main axis; otherwise the turn is left to the
    // superview. A view that scrolls that way takes the turn even at its edge.
    bool scrollWheel(CGPoint point, double dx, double dy) override;
    // A pinch: begins zooming the delegate's view (willBeginZooming), moves the scale
    // towards `scale` in steps (didZoom each), ends (didEndZooming, at the scale clamped
    // to the limits). False when the delegate names no view to zoom.
    bool pinch(double scale, int steps = 4);
    // Stops whatever runs on the clock (deceleration, animated scroll or zoom) where it is.
    void stopScrolling();
    // A finger coming down on the view or its content: a glide under way stops where it is,
    // ending as a deceleration ends (scrollViewDidEndDecelerating). True when it stopped one:
    // that touch is then the scroll view's own, which may drag the content but taps nothing
    // inside. A bounce back from beyond an edge runs on to the edge, and paged content on to
    // its page (false: the touch is delivered as at rest); a glide with less than a third of
    // a point left to go no longer shows motion and rests where it ends (false likewise).
    bool catchGlide();

    // Called when a scripted drag begins, where a finger's drag would cancel the touches
    // of the content (touch-driven drags cancel them through the pan recogniser).
    std::function<void(UIScrollView&)> cancelContentTouchesHook;

    // The recogniser that turns touches into drags: it begins once a finger moves 10
    // points in a direction the content scrolls (or bounces, or may move back towards its
    // edges) in, drags the content with the finger (cancelling the touches of the content)
    // and ends the drag with the finger's velocity when it lifts (none when slower than
    // kMinimumFlickSpeed: a slow drag stops where the finger left it). A movement across (a
    // swipe over a row) leaves the touches to other recognisers.
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer() const { return m_pan; }
    // Points per millisecond.
    static constexpr double kMinimumFlickSpeed = 0.15;

protected:
    // The view currently zoomed (the delegate's answer), none when not zooming.
    UIView* zoomingView();

private:
    friend class ScrollPanGate;
    enum class Motion { None, Decelerating, Animating, Zooming };
    void startMotion(Motion motion, CGPoint target, double duration, double targetScale = 1);
    void stepMotion();
    void finishMotion(bool reachedEnd);
    void applyZoom(double scale);
    void handlePan(UIPanGestureRecognizer& pan);
    CGPoint clampOffset(CGPoint offset) const;
    CGPoint pagedTarget(CGPoint target, CGPoint velocity) const;
    // Ends a drag whose resting place is known: willEndDragging (which may move it),
    // didEndDragging and, when it differs from the offset, the deceleration there.
    void liftDrag(CGPoint velocity, CGPoint resting);
    template <typename Send>
    void tell(UIScrollViewDelegateOp op, Send&& send);

    std::weak_ptr<UIScrollViewDelegate> m_delegate;
    CGSize m_contentSize;
    UIEdgeInsets m_contentInset;
    UIEdgeInsets m_indicatorInsets;
    std::vector<std::pair<int, OffsetObserver>> m_offsetObservers;
    int m_nextObserverToken = 1;

    // Whether a pan that has moved by the translation may begin.
    bool panMayBegin(CGPoint translation) const;
    std::shared_ptr<UIPanGestureRecognizer> m_pan;
    std::shared_ptr<ScrollPanGate> m_panGate;
    CGPoint m_panStartOffset;
    std::shared_ptr<Timer> m_timer;
    Motion m_motion = Motion::None;
    CGPoint m_motionFrom;
    CGPoint m_motionTo;
    double m_scaleFrom = 1;
    double m_scaleTo = 1;
    double m_motionStart = 0;
    double m_motionDuration = 0;
    // The curve of a glide under way (none: the motion eases out).
    std::optional<GlideCurve> m_glide;

    double m_decelerationRate = 0.998;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 1;
    int m_indicatorFlashes = 0;
    bool m_scrollEnabled = true;
    bool m_pagingEnabled = false;
    bool m_bounces = true;
    bool m_alwaysBounceVertical = false;
    bool m_alwaysBounceHorizontal = false;
    bool m_showsHorizontalIndicator = true;
    bool m_showsVerticalIndicator = true;
    bool m_scrollsToTop = true;
    bool m_delaysContentTouches = true;
    bool m_canCancelContentTouches = true;
    bool m_tracking = false;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_zooming = false;
};
