// The screen base's part in the pan-to-previous gesture: installing the recogniser,
// admitting touches, and moving the top screen and the one below it while the finger
// drags, then closing or returning the top screen when it lifts.

#include <algorithm>
#include <cmath>

#include "CPanToPrevVclGestureRecognizer.h"
#include "CViewBaseViewController.h"
#include "UIScreen.h"

namespace {

using Recognizer = CPanToPrevVclGestureRecognizer;

// Changes only the frame's x origin; width, height and y stay as they were.
void setLeft(UIView& view, CGFloat x) {
    CGRect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}

// A shadow along the left side of the top screen while it is dragged.
void setDragShadow(UIView& view) {
    // The path starts 2 points left of the bounds and ends at their right edge, so with a zero
    // offset the shadow reaches past the left side, the side that uncovers the screen below.
    const CGRect b = view.bounds();
    CGPath path;
    path.addRect(CGRectMake(b.origin.x - 2, 0, b.size.width + 2, b.size.height));
    view.layer()->setShadowPath(path);
    view.layer()->setShadowOpacity(0.5);
    view.layer()->setShadowOffset(CGSizeMake(0, 0));
}

void clearDragShadow(UIView& view) {
    // Clearing the path as well as the opacity leaves no shadow state from the drag on the view.
    view.layer()->setShadowPath(std::nullopt);
    view.layer()->setShadowOpacity(0);
}

void setMaskAlpha(UIView* mask, double alpha) {
    // A null mask is skipped; otherwise the mask turns black at the given alpha.
    if (mask) mask->setBackgroundColor(UIColor::colorWithWhite(0, alpha));
}

// Back to idle: the mask goes, both screens are let go.
void finishDrag(Recognizer& r) {
    // m_bFirstmoveclose is not touched here, so callers that want the will-close hook sent on the
    // next catch set it themselves.
    if (r.m_mask) r.m_mask->removeFromSuperview();
    r.m_mask.reset();
    r.m_bCatching = false;
    r.m_firstvcl.reset();
    r.m_secondvcl.reset();
}

// A drag whose screens went away: whatever is left is put back at rest.
void abandonDrag(Recognizer& r) {
    // Either screen may already be gone; each is put back only if it is still alive and its view
    // is loaded, so a dead screen's view is never created again.
    auto first = r.m_firstvcl.lock();
    auto second = r.m_secondvcl.lock();
    if (first && first->isViewLoaded()) {
        setLeft(*first->view(), 0);
        clearDragShadow(*first->view());
    }
    if (second && second->isViewLoaded()) second->view()->setTransform(CGAffineTransformIdentity);
    // Input on the container is turned back on here because releaseScreens turns it off for its
    // animation.
    if (auto parent = r.m_parentvcl.lock(); parent && parent->isViewLoaded()) {
        parent->view()->setUserInteractionEnabled(true);
    }
    // Set so that the next catch sends gestureRecognizerVclWillMoveClose again.
    r.m_bFirstmoveclose = true;
    finishDrag(r);
}

// Looks for the top screen and the one directly below it in the container's view.
void catchScreens(Recognizer& r, UIView& containerView) {
    // Set before the search and cleared again if the search fails, so an uncaught drag leaves the
    // recogniser idle.
    r.m_bCatching = true;
    const auto subviews = containerView.subviews();
    CViewBaseViewController::Ptr first;
    CViewBaseViewController::Ptr second;
    // Walks from the topmost subview down. The first subview that belongs to a screen is the top
    // screen, and only the subview directly under it is tried as the second. With subviews [A
    // screen, B plain view, C screen], first is C and second is null because B is not a screen, so
    // the catch fails.
    for (size_t i = subviews.size(); i-- > 0;) {
        first = screenOfView(subviews[i].get());
        if (!first) continue;
        if (i > 0) second = screenOfView(subviews[i - 1].get());
        break;
    }
    // Without two screens nothing moves; since m_bCatching is false again, the next rightward
    // Changed event tries the catch once more.
    if (!first || !second) {
        r.m_bCatching = false;
        r.m_firstvcl.reset();
        r.m_secondvcl.reset();
        return;
    }
    r.m_firstvcl = first;
    r.m_secondvcl = second;
    r.endTransformState();
    UIView& top = *first->view();
    UIView& below = *second->view();
    setDragShadow(top);
    // The mask covers the lower screen's bounds and lives in its view, so it dims that screen
    // only; its colour is first set on the first move.
    r.m_mask = std::make_shared<UIView>(below.bounds());
    below.addSubview(r.m_mask);
    // The lower screen takes the top screen's frame so both start aligned, then is pushed
    // kSlideOffset left for move type 1 or shrunk to m_nZoomscale for every other type.
    below.setFrame(top.frame());
    if (r.moveType() == 1) {
        setLeft(below, -Recognizer::kSlideOffset);
    } else {
        below.setTransform(CGAffineTransformMakeScale(r.m_nZoomscale, r.m_nZoomscale));
    }
    // Sends the will-close hook once per run of drags; abandonDrag and releaseScreens set the flag
    // back to true.
    if (r.m_bFirstmoveclose) {
        r.m_bFirstmoveclose = false;
        first->gestureRecognizerVclWillMoveClose(first);
    }
    second->viewControllerWillMoveLeftToCenter();
}

// The finger moved by d while screens are caught.
void moveScreens(Recognizer& r, CViewBaseViewController& first, CViewBaseViewController& second,
                 float d) {
    UIView& top = *first.view();
    UIView& below = *second.view();
    // Direction 1 means the finger moved right, 2 means left.
    r.m_nMovedirection = d > 0 ? 1 : 2;
    const float x = static_cast<float>(top.frame().origin.x);
    // Example: top at x = 10 and d = -15 gives -5, so the top screen snaps to 0, the lower one
    // goes a full width to the left, and the drag lets both screens go; a later rightward move
    // catches them again.
    if (x + d <= 0) {
        // Back at (or past) the left edge: the drag lets the screens go.
        setLeft(top, 0);
        clearDragShadow(top);
        below.setTransform(CGAffineTransformIdentity);
        setLeft(below, -top.frame().size.width);
        finishDrag(r);
        return;
    }
    float nx = x;
    if (d > 0) {
        // Right moves stop at m_nMaxmove and left moves at m_nMinmove, and a screen already at
        // that bound is left alone. Example: x = 290, d = 20, m_nMaxmove = 300 gives nx = 300.
        if (x >= r.m_nMaxmove) return;
        nx = std::min(x + d, r.m_nMaxmove);
    } else {
        if (x <= r.m_nMinmove) return;
        nx = std::max(x + d, r.m_nMinmove);
    }
    setLeft(top, nx);
    if (r.moveType() == 1) {
        // For sliding, the lower screen follows the finger's x (m_nMove), not nx: the finger at 0
        // puts it at -kSlideOffset, at half the screen width at -kSlideOffset / 2, and at the full
        // width at 0.
        const CGFloat screenWidth = UIScreen::mainScreen()->bounds().size.width;
        setLeft(below,
                Recognizer::kSlideOffset / screenWidth * r.m_nMove - Recognizer::kSlideOffset);
    } else {
        // The scale grows linearly from m_nZoomscale at nx = 0 to 1 at m_nMaxmove. Example: zoom
        // 0.9, max 300, nx 150 gives 0.9 + 0.1 / 300 * 150 = 0.95.
        const double s = r.m_nZoomscale + (1 - r.m_nZoomscale) / r.m_nMaxmove * nx;
        below.setTransform(CGAffineTransformMakeScale(s, s));
    }
    // The dimming fades from m_nMaskalpha at the left edge to 0 at m_nMaxmove. Example: alpha 0.5,
    // nx 150, max 300 gives 0.25.
    setMaskAlpha(r.m_mask.get(), r.m_nMaskalpha * (1 - std::fabs(nx) / r.m_nMaxmove));
}

void releaseScreens(Recognizer& r, const CViewBaseViewController::Ptr& parent,
                    const CViewBaseViewController::Ptr& first,
                    const CViewBaseViewController::Ptr& second) {
    // Lets the next catch send the will-close hook again, whichever way this release ends.
    r.m_bFirstmoveclose = true;
    // Container input stays off for the whole animation; both done blocks turn it back on.
    parent->view()->setUserInteractionEnabled(false);
    // The done blocks hold the recogniser only weakly and run finishDrag only if it still exists.
    auto weakRecognizer = std::weak_ptr<Object>(r.weak_from_this());
    auto top = first->view();
    auto below = second->view();
    auto mask = r.m_mask;
    const bool slide = r.moveType() == 1;
    // The end blocks hold the screens until they have run.
    auto recognizerOf = [weakRecognizer]() {
        return std::static_pointer_cast<Recognizer>(weakRecognizer.lock());
    };
    // The top screen's left edge at or past kCloseDistance closes it; anything short of that
    // slides it back.
    if (top->frame().origin.x >= Recognizer::kCloseDistance) {
        first->viewControllerWillMoveCenterToRight();
        UIView::animateWithDuration(
            Recognizer::kDuration,
            [&] {
                setMaskAlpha(mask.get(), 0);
                if (slide) {
                    // Sliding moves the top screen a full width right; other types instead bring
                    // the lower screen back to full size. Both put the lower screen's left at 0.
                    setLeft(*top, top->frame().size.width);
                } else {
                    below->setTransform(CGAffineTransformIdentity);
                }
                setLeft(*below, 0);
            },
            [recognizerOf, parent, first, second](bool) {
                clearDragShadow(*first->view());
                second->view()->setTransform(CGAffineTransformIdentity);
                parent->view()->setUserInteractionEnabled(true);
                second->viewControllerDidMoveLeftToCenter();
                first->viewControllerDidMoveCenterToRight();
                // The container drops the closed screen last, after both screens have been told
                // and input is back on.
                parent->deallocViewController(first);
                if (auto rec = recognizerOf()) finishDrag(*rec);
            });
        return;
    }
    // Read at release so the return animation uses the values of the drag that just ended.
    const float zoom = r.m_nZoomscale;
    const float maskAlpha = r.m_nMaskalpha;
    UIView::animateWithDuration(
        Recognizer::kDuration,
        [&] {
            setMaskAlpha(mask.get(), maskAlpha);
            if (slide) {
                setLeft(*below, -Recognizer::kSlideOffset);
            } else {
                below->setTransform(CGAffineTransformMakeScale(zoom, zoom));
            }
            setLeft(*top, 0);
        },
        [recognizerOf, parent, first, second](bool) {
            UIView& topView = *first->view();
            clearDragShadow(topView);
            second->view()->setTransform(CGAffineTransformIdentity);
            // The lower screen is parked a full width to the left, at normal size, as after an
            // uncaught move back to the edge.
            setLeft(*second->view(), -topView.frame().size.width);
            parent->view()->setUserInteractionEnabled(true);
            second->viewControllerDidMoveCenterToLeft();
            if (auto rec = recognizerOf()) finishDrag(*rec);
        });
}

}  // namespace

// The action holds the screen weakly and does nothing once it is gone. The recogniser's delegate
// is this screen, so its ShouldReceiveTouch and ShouldBegin decide; m_parentvcl is the container
// whose subviews catchScreens searches.
void CViewBaseViewController::initPanToPrevViewController(
    const Ptr& container, std::weak_ptr<GestureRecognizerVclDelegate> transformDelegate) {
    std::weak_ptr<Object> weak = weak_from_this();
    auto pan = std::make_shared<CPanToPrevVclGestureRecognizer>(
        this, [weak](UIGestureRecognizer& recognizer) {
            if (auto me = std::static_pointer_cast<CViewBaseViewController>(weak.lock())) {
                me->PanToPrevGestureRecognizer(
                    static_cast<CPanToPrevVclGestureRecognizer&>(recognizer));
            }
        });
    pan->m_delegate = std::move(transformDelegate);
    pan->m_gesturevcl = self();
    pan->setDelegate(self());
    pan->m_parentvcl = container;
    view()->addGestureRecognizer(pan);
}

void CViewBaseViewController::initPanToPrevViewController(const Ptr& container) {
    // Same, with no transform delegate.
    initPanToPrevViewController(container, {});
}

bool CViewBaseViewController::vclCanPanToPrevVcl(CGPoint /*point*/) {
    // The base answer accepts every origin.
    return true;
}

void CViewBaseViewController::enablePanToPrevVclGestureRecognizer(bool enable) {
    // Nothing happens when the root is not a screen base. Only the root's direct child screens are
    // walked, and recognisers are matched by exact class name.
    auto root = std::dynamic_pointer_cast<CViewBaseViewController>(getRootViewController());
    if (!root) return;
    root->enumFindViewController([enable](const Ptr& screen) {
        for (const auto& r : screen->view()->gestureRecognizers()) {
            if (r->className() == "CPanToPrevVclGestureRecognizer") r->setEnabled(enable);
        }
    });
}

bool CViewBaseViewController::gestureRecognizerShouldReceiveTouch(UIGestureRecognizer& recognizer,
                                                                  UITouch& touch) {
    auto* pan = dynamic_cast<CPanToPrevVclGestureRecognizer*>(&recognizer);
    // The recogniser must be a CPanToPrevVclGestureRecognizer and also report exactly that class
    // name.
    if (!pan || recognizer.className() != "CPanToPrevVclGestureRecognizer") return false;
    UIView* view = recognizer.view();
    if (!view) return false;
    // Stores where the touch landed; gestureRecognizerShouldBegin compares the moving finger
    // against it.
    pan->setShouldReceiveTouchPoint(touch.locationInView(view));
    CGPoint origin{0, 0};
    // The view's origin is converted from the root's view into its parent's coordinates. A screen
    // that is not at x 0, such as one still sliding, takes no new touch unless a drag is already
    // caught. A view with no parent keeps the origin (0, 0).
    if (UIView* superview = view->superview()) {
        auto root = getRootViewController();
        const UIView* rootView = root && root->isViewLoaded() ? root->view().get() : nullptr;
        origin = rootView ? rootView->convertPointToView(view->frame().origin, superview)
                          : view->frame().origin;
        if (origin.x != 0 && !pan->m_bCatching) return false;
    }
    // If the screen that owns the gesture is gone, the touch is refused.
    auto gestureScreen = pan->m_gesturevcl.lock();
    return gestureScreen && gestureScreen->vclCanPanToPrevVcl(origin);
}

bool CViewBaseViewController::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    // Other recognisers are not held back here.
    if (recognizer.className() != "CPanToPrevVclGestureRecognizer") return true;
    auto& pan = static_cast<CPanToPrevVclGestureRecognizer&>(recognizer);
    // Begins only on a rightward move. Example: the touch landed at x = 20; a finger now at 35
    // begins, while one at 10 does not.
    return recognizer.locationInView(recognizer.view()).x > pan.shouldReceiveTouchPoint().x;
}

void CViewBaseViewController::PanToPrevGestureRecognizer(CPanToPrevVclGestureRecognizer& r) {
    auto parent = r.m_parentvcl.lock();
    // Without a loaded container there is nothing to move; a caught drag is put back at rest.
    if (!parent || !parent->isViewLoaded()) {
        if (r.m_bCatching) abandonDrag(r);
        return;
    }
    // The finger's x is measured in the container's coordinates, the same ones as the screens'
    // frames.
    const auto fingerX = static_cast<float>(r.locationInView(parent->view().get()).x);
    switch (r.state()) {
        case UIGestureRecognizerState::Began:
            // Began records the start x, which decides when catching may start, and the last x,
            // which each Changed step is measured from.
            r.m_nBeginx = fingerX;
            r.m_nMove = fingerX;
            return;
        case UIGestureRecognizerState::Changed: {
            // d is measured from the last reported x. A zero step changes nothing, m_nMove
            // included.
            const float d = fingerX - r.m_nMove;
            if (d == 0) return;
            r.m_nMove = fingerX;
            // A catch is tried only once the finger is right of where it began.
            if (fingerX > r.m_nBeginx && !r.m_bCatching) catchScreens(r, *parent->view());
            if (r.m_bCatching) {
                auto first = r.m_firstvcl.lock();
                auto second = r.m_secondvcl.lock();
                if (!first || !second) {
                    abandonDrag(r);
                    return;
                }
                moveScreens(r, *first, *second, d);
                return;
            }
            // Moves that caught no screens go to the transform state instead.
            r.advanceTransformState();
            return;
        }
        case UIGestureRecognizerState::Ended:
        case UIGestureRecognizerState::Cancelled:
        case UIGestureRecognizerState::Failed: {
            // The transform state ends on every way the gesture can finish, caught or not.
            r.endTransformState();
            if (!r.m_bCatching) return;
            auto first = r.m_firstvcl.lock();
            auto second = r.m_secondvcl.lock();
            if (!first || !second) {
                abandonDrag(r);
                return;
            }
            releaseScreens(r, parent, first, second);
            return;
        }
        default:
            return;
    }
}
