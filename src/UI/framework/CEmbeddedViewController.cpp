/*
 * Runs a side-panel container: a white background with the pan recognizer holds _embed, a black
 * clipping layer with the left and right panels and an optional shadow, and above it _scroll with
 * the centre screen. A drag moves _scroll's left edge, positive towards the left panel and
 * negative towards the right, and scales, slides and shades by type bits and skin values. At the
 * drag's end the travel against a rebound distance picks open or close, animated or simulated,
 * with the root view kept from touches meanwhile. An open centre gets a tap mask that closes it.
 */
#include "CEmbeddedViewController.h"

#include <cmath>
#include <utility>

#include "CUIStyleSkinManager.h"
#include "UIDynamicAnimatorWithBlock.h"

namespace {

// Left edges and scales go through the centre, so that a scaled view keeps its place.
CGFloat leftOf(const UIView& view) {
    // Bounds ignore the transform, so this is the unscaled left edge: a 320-wide view centred at
    // 160 gives 0 whatever its scale.
    return view.center().x - view.bounds().size.width / 2;
}

void setLeftOf(UIView& view, CGFloat x) {
    CGPoint c = view.center();
    c.x = x + view.bounds().size.width / 2;
    view.setCenter(c);
}

void setScale(UIView& view, double s) {
    view.setTransform(CGAffineTransformMakeScale(s, s));
}

// A view that isn't there, such as a shadow that was never made, is skipped.
void setBlackAlpha(UIView* view, double alpha) {
    if (view) view->setBackgroundColor(UIColor::colorWithWhite(0, alpha));
}

// The root view a panel's opening or closing keeps from touches. It takes them again when the
// transition ends, whether or not the container is still there; should that end never come
// because the container went away first (its simulation going with its view), when the
// transition's end is let go.
class RootHold {
public:
    RootHold(std::weak_ptr<UIView> root, std::weak_ptr<Object> container)
        : m_root(std::move(root)), m_container(std::move(container)) {}
    ~RootHold() {
        // Only when the container has gone is the view let go here; otherwise the transition's
        // completion calls release itself.
        if (m_container.expired()) release();
    }
    RootHold(const RootHold&) = delete;
    RootHold& operator=(const RootHold&) = delete;

    void release() {
        // Emptying the reference makes release act once; later calls find nothing.
        if (auto root = std::exchange(m_root, {}).lock()) root->setUserInteractionEnabled(true);
    }

private:
    std::weak_ptr<UIView> m_root;
    std::weak_ptr<Object> m_container;
};

std::shared_ptr<RootHold> holdRoot(std::weak_ptr<Object> container) {
    auto root = CViewBaseViewController::getRootViewController();
    // The view is only read when already loaded, so holding never loads the root screen.
    std::shared_ptr<UIView> view = root && root->isViewLoaded() ? root->view() : nullptr;
    if (view) view->setUserInteractionEnabled(false);
    // With no view the hold is still made, and releasing it does nothing.
    return std::make_shared<RootHold>(view, std::move(container));
}

}  // namespace

// --- Loading -----------------------------------------------------------------------------------

void CEmbeddedViewController::viewDidLoad() {
    CViewBaseViewController::viewDidLoad();
    initViewDidLoad();
}

void CEmbeddedViewController::initViewDidLoad() {
    // Effects start at zero and defaults until the skin below gives its values.
    _embedZoomScale = 0;
    _centerZoomScale = 0;
    _embedShadowAlpha = 0;
    _embeddedViewControllerType = 0;
    _leftEmbedreBoundDistance = kDefaultReboundDistance;
    _rightEmbedrebBoundDistance = kDefaultReboundDistance;
    _bFirstmoveopen = true;
    const CGRect bounds = view()->bounds();
    _background = std::make_shared<UIView>(bounds);
    _background->setBackgroundColor(UIColor::whiteColor());
    view()->addSubview(_background);
    // The recognizer's block holds the container weakly, so the recognizer doesn't keep it alive.
    std::weak_ptr<Object> weak = weak_from_this();
    _pangr = std::make_shared<CEmbeddedVclGestureRecognizer>(this, [weak](UIGestureRecognizer& r) {
        if (auto me = std::static_pointer_cast<CEmbeddedViewController>(weak.lock())) {
            me->gestureRecognizer(r);
        }
    });
    _background->addGestureRecognizer(_pangr);
    // _embed is added before _scroll, so the centre lies on top and hides the panels until it
    // moves.
    _embed = std::make_shared<UIView>(_background->bounds());
    _embed->setBackgroundColor(UIColor::blackColor());
    _embed->setClipsToBounds(true);
    _background->addSubview(_embed);
    _scroll = std::make_shared<UIView>(_background->bounds());
    _scroll->setBackgroundColor(UIColor::whiteColor());
    _scroll->setClipsToBounds(true);
    _background->addSubview(_scroll);
    if (auto skin = CUIStyleSkinManager::getEmbeddedViewControllerStyleSkin()) {
        _centerZoomScale = skin->centerZoomScale();
        _embedZoomScale = skin->embedZoomScale();
        _embedShadowAlpha = skin->embedShadowAlpha();
        _embeddedViewControllerType = skin->embeddedViewControllerType();
        _leftEmbedreBoundDistance = skin->leftEmbedreBoundDistance();
        _rightEmbedrebBoundDistance = skin->rightEmbedreBoundDistance();
    }
}

// --- Screens -----------------------------------------------------------------------------------

void CEmbeddedViewController::setCenterViewController(const Ptr& screen) {
    // Touching the view first makes sure _scroll and _embed have been built before they are used.
    view();
    if (_centerVcl) {
        if (_centerVcl->isViewLoaded()) _centerVcl->view()->removeFromSuperview();
        _centerVcl.reset();
    }
    _centerVcl = screen;
    if (_centerVcl) _scroll->addSubview(_centerVcl->view());
    // The mask is made but not added; only an open adds it over the centre.
    ensureCenterMask();
    setBlackAlpha(_centerMask.get(), m_centermaskcoloralpha);
}

void CEmbeddedViewController::ensureCenterMask() {
    if (_centerMask) return;
    _centerMask = std::make_shared<UIView>(_scroll->bounds());
    std::weak_ptr<Object> weak = weak_from_this();
    _centerMask->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(this, [weak](UIGestureRecognizer& r) {
            if (auto me = std::static_pointer_cast<CEmbeddedViewController>(weak.lock())) {
                me->centerMaskTapGestureRecongnizer(r);
            }
        }));
}

void CEmbeddedViewController::replacePanel(Ptr& slot, const Ptr& screen, float maxMoveDistance,
                                           bool left) {
    view();
    if (slot) {
        // The old panel is told it will be destroyed before its view is taken out.
        slot->viewControllerWillDestoryAppear();
        if (slot->isViewLoaded()) slot->view()->removeFromSuperview();
        slot.reset();
    }
    slot = screen;
    (left ? _nLeftMoveDistance : _nRightMoveDistance) = maxMoveDistance;
    if (slot) {
        UIView& panel = *slot->view();
        // Index 0 puts the panel beneath the shadow view in _embed.
        _embed->insertSubview(slot->view(), 0);
        // A new panel starts in its closed look: scaled down to the embed scale.
        if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) setScale(panel, _embedZoomScale);
        if (has(CEmbeddedTypeSlide)) {
            // Slid out by half the travel: with a distance of 260 the left panel's edge goes 130
            // left and the right panel's 130 right, as putAtRest and close leave them.
            setLeftOf(panel, leftOf(panel) + (left ? -maxMoveDistance / 2 : maxMoveDistance / 2));
        }
    }
    setCenterShadow(true);
}

void CEmbeddedViewController::setLeftViewController(const Ptr& screen, float maxMoveDistance) {
    replacePanel(_leftVcl, screen, maxMoveDistance, true);
}

void CEmbeddedViewController::setRightViewController(const Ptr& screen, float maxMoveDistance) {
    replacePanel(_rightVcl, screen, maxMoveDistance, false);
}

void CEmbeddedViewController::removePanel(Ptr& slot, bool left) {
    if (slot) {
        slot->viewControllerWillDestoryAppear();
        if (slot->isViewLoaded()) slot->view()->removeFromSuperview();
        slot.reset();
    }
    (left ? _nLeftMoveDistance : _nRightMoveDistance) = 0;
    setCenterShadow(true);
}

void CEmbeddedViewController::removeLeftViewController() {
    removePanel(_leftVcl, true);
}

void CEmbeddedViewController::removeRightViewController() {
    removePanel(_rightVcl, false);
}

void CEmbeddedViewController::setCenterShadow(bool shadow) {
    int32_t side = 0;
    // Sides as bits: 1 for a left panel, 2 for a right one, 3 for both.
    if (shadow) side = (_leftVcl ? 1 : 0) | (_rightVcl ? 2 : 0);
    _setCenterShadow(side);
}

void CEmbeddedViewController::_setCenterShadow(int32_t side) {
    if (!_scroll) return;
    const CGRect b = _scroll->bounds();
    CGRect r = CGRectMake(0, 0, 0, 0);
    // The shadow path reaches 2 points past each side with a panel: 320 wide with both sides gives
    // x -2 and width 324; no panel gives a zero-sized rectangle.
    switch (side) {
        case 1:
            r = CGRectMake(b.origin.x - 2, 0, b.size.width + 2, b.size.height);
            break;
        case 2:
            r = CGRectMake(b.origin.x, 0, b.size.width + 2, b.size.height);
            break;
        case 3:
            r = CGRectMake(b.origin.x - 2, 0, b.size.width + 4, b.size.height);
            break;
        default:
            break;
    }
    CGPath path;
    path.addRect(r);
    _scroll->layer()->setShadowPath(path);
    _scroll->layer()->setShadowOpacity(0.5);
    _scroll->layer()->setShadowOffset(CGSizeMake(0, 0));
}

void CEmbeddedViewController::setM_centermaskcoloralpha(float alpha) {
    view();
    ensureCenterMask();
    setBlackAlpha(_centerMask.get(), alpha);
}

void CEmbeddedViewController::setM_nEmbedshadowalpha(float alpha) {
    view();
    _embedShadowAlpha = alpha;
    // A zero or negative alpha takes the shadow away entirely.
    if (alpha <= 0) {
        if (_embedShadow) _embedShadow->removeFromSuperview();
        _embedShadow.reset();
        return;
    }
    if (!_embedShadow) {
        _embedShadow = std::make_shared<UIView>(_embed->bounds());
        _embedShadow->setUserInteractionEnabled(false);
    }
    setBlackAlpha(_embedShadow.get(), alpha);
    // Adding it last keeps the shadow above the panels in _embed.
    _embed->addSubview(_embedShadow);
}

bool CEmbeddedViewController::enableEmbedGesture() const {
    return _pangr && _pangr->isEnabled();
}

void CEmbeddedViewController::setEnableEmbedGesture(bool enable) {
    view();
    // After view() the recognizer exists, so it is called without a check.
    _pangr->setEnabled(enable);
}

void CEmbeddedViewController::enableEmbeddedVclGestureRecognizer(bool enable) {
    // Walks every embedded container under the root screen and switches their pan recognizers,
    // matched by class name.
    auto root = std::dynamic_pointer_cast<CViewBaseViewController>(getRootViewController());
    if (!root) return;
    root->enumFindKindOfViewController(
        &CVclClass::of<CEmbeddedViewController>(), [enable](const Ptr& screen) {
            auto* embedded = dynamic_cast<CEmbeddedViewController*>(screen.get());
            if (!embedded || !embedded->_background) return;
            for (const auto& r : embedded->_background->gestureRecognizers()) {
                if (r->className() == "CEmbeddedVclGestureRecognizer") r->setEnabled(enable);
            }
        });
}

// --- Dragging ----------------------------------------------------------------------------------

float CEmbeddedViewController::centerLeft() const {
    return _scroll ? static_cast<float>(leftOf(*_scroll)) : 0;
}

void CEmbeddedViewController::gestureRecognizer(UIGestureRecognizer& recognizer) {
    const auto x = static_cast<float>(recognizer.locationInView(_background.get()).x);
    // The state as a number, taken as 1 began, 2 changed, 3 ended and 4 cancelled by the switch
    // below.
    gestureRecognizer(x, static_cast<int32_t>(recognizer.state()));
}

void CEmbeddedViewController::tellCenter(CEmbeddedCenterOp op) {
    auto* center = dynamic_cast<CEmbeddedCenterViewController*>(_centerVcl.get());
    // Only a centre of the centre type that answers the operation is told.
    if (!center || !center->responds(op)) return;
    switch (op) {
        case CEmbeddedCenterOp::WillMoveOpen:
            center->centerViewControllerWillMoveOpen(*_centerVcl);
            break;
        case CEmbeddedCenterOp::FinalOpenToRight:
            center->centerViewControllerFinalOpenToRight(*_centerVcl);
            break;
        case CEmbeddedCenterOp::FinalOpenToLeft:
            center->centerViewControllerFinalOpenToLeft(*_centerVcl);
            break;
    }
}

void CEmbeddedViewController::gestureRecognizer(float x, int32_t state) {
    if (!_scroll) return;
    switch (state) {
        case 1:
            // The drag's start is recorded for dragEnded, and clipping is lifted so the shadow
            // shows around the moving centre.
            _nOrileft = centerLeft();
            _nMove = x;
            _nMoveDirection = 0;
            _scroll->setClipsToBounds(false);
            return;
        case 2: {
            const float d = x - _nMove;
            if (d == 0) return;
            // The centre hears of an opening move once per drag; dragEnded sets the flag again.
            if (_bFirstmoveopen) {
                _bFirstmoveopen = false;
                tellCenter(CEmbeddedCenterOp::WillMoveOpen);
            }
            _nMove = x;
            _nMoveDirection = d > 0 ? 1 : 2;
            const float L = centerLeft();
            // The side is picked by where the edge would land: from 0, moving 10 right uses
            // changeLeft; from 50, moving 60 left lands at -10 and uses changeRight, which places
            // it at -10.
            if (L + d > 0) {
                changeLeft(d, L);
            } else if (L + d < 0) {
                changeRight(d, L);
            } else {
                putAtRest();
            }
            return;
        }
        case 3:
        case 4:
            dragEnded();
            return;
        default:
            return;
    }
}

void CEmbeddedViewController::changeLeft(float d, float L) {
    const float ML = _nLeftMoveDistance;
    if (ML <= 0 || !_leftVcl) return;
    if (d < 0) {
        // The left edge stays within 0 to the left distance: with 260, at 250 and moving 20 right
        // it stops at 260.
        L = std::max(L + d, 0.0f);
    } else {
        if (L >= ML) return;
        L = std::min(L + d, ML);
    }
    setLeftOf(*_scroll, L);
    UIView& panel = *_leftVcl->view();
    panel.setHidden(false);
    if (_rightVcl) _rightVcl->view()->setHidden(true);
    if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) {
        // The panel grows with the travel: embed scale 0.8 at 130 of 260 gives 0.8 + 0.2 × 0.5 =
        // 0.9.
        setScale(panel, _embedZoomScale + (1 - _embedZoomScale) * L / ML);
    }
    if (has(CEmbeddedTypeSlide)) {
        // The panel moves at half the finger's speed and stays between half the distance out and
        // its own place.
        const CGFloat moved = leftOf(panel) + d / 2;
        setLeftOf(panel, d > 0 ? std::min<CGFloat>(moved, 0) : std::max<CGFloat>(moved, -ML / 2));
    }
    if (has(CEmbeddedTypeCenterZoom) && uses(_centerZoomScale)) {
        // The centre shrinks as it travels: centre scale 0.8 at half the way gives 0.9.
        setScale(*_scroll, 1 - (1 - _centerZoomScale) * L / ML);
    }
    if (uses(_embedShadowAlpha))
        setBlackAlpha(_embedShadow.get(), _embedShadowAlpha * (1 - L / ML));
}

void CEmbeddedViewController::changeRight(float d, float L) {
    const float MR = _nRightMoveDistance;
    if (MR <= 0 || !_rightVcl) return;
    if (d > 0) {
        // Mirror of changeLeft: the edge stays between minus the right distance and 0.
        if (L >= 0) return;
        L = std::min(L + d, 0.0f);
    } else {
        if (L <= -MR) return;
        L = std::max(L + d, -MR);
    }
    setLeftOf(*_scroll, L);
    UIView& panel = *_rightVcl->view();
    panel.setHidden(false);
    if (_leftVcl) _leftVcl->view()->setHidden(true);
    const float travelled = std::fabs(L);
    if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) {
        setScale(panel, _embedZoomScale + (1 - _embedZoomScale) * travelled / MR);
    }
    if (has(CEmbeddedTypeSlide)) {
        const CGFloat moved = leftOf(panel) + d / 2;
        setLeftOf(panel, d < 0 ? std::max<CGFloat>(moved, 0) : std::min<CGFloat>(moved, MR / 2));
    }
    if (has(CEmbeddedTypeCenterZoom) && uses(_centerZoomScale)) {
        setScale(*_scroll, 1 - (1 - _centerZoomScale) * travelled / MR);
    }
    if (uses(_embedShadowAlpha)) {
        setBlackAlpha(_embedShadow.get(), _embedShadowAlpha * (1 - travelled / MR));
    }
}

// Puts the centre and both panels back in their closed look without animating.
void CEmbeddedViewController::putAtRest() {
    setLeftOf(*_scroll, 0);
    if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) {
        if (_leftVcl) setScale(*_leftVcl->view(), _embedZoomScale);
        if (_rightVcl) setScale(*_rightVcl->view(), _embedZoomScale);
    }
    if (has(CEmbeddedTypeSlide)) {
        if (_leftVcl) setLeftOf(*_leftVcl->view(), -_nLeftMoveDistance / 2);
        if (_rightVcl) setLeftOf(*_rightVcl->view(), _nRightMoveDistance / 2);
    }
    if (has(CEmbeddedTypeCenterZoom) && uses(_centerZoomScale)) setScale(*_scroll, 1);
    if (uses(_embedShadowAlpha)) setBlackAlpha(_embedShadow.get(), _embedShadowAlpha);
}

void CEmbeddedViewController::dragEnded() {
    _bFirstmoveopen = true;
    const float L = centerLeft();
    const float travel = std::fabs(_nOrileft - L);
    if (L == 0) {
        // Back at rest: the centre clips again as it does after a close.
        if (m_centerdirectiontype == 0) _scroll->setClipsToBounds(true);
        return;
    }
    const bool left = L > 0;
    // A touch that never moved leaves the centre where it is.
    if (_nMoveDirection == 0) return;
    // A drag that crossed from one side to the other is left where it was released.
    if ((left && _nOrileft < 0) || (!left && _nOrileft > 0)) return;
    const float rebound = left ? _leftEmbedreBoundDistance : _rightEmbedrebBoundDistance;
    const bool fromRest = _nOrileft == 0;
    // From rest a panel opens when the drag went past the rebound distance; from open it opens
    // again when the drag went back no further than that. With rebound 60: from rest 80 opens;
    // from 260 back to 220 reopens; to 150 closes.
    const bool opens = fromRest ? travel > rebound : travel <= rebound;
    if (opens) {
        open(left);
    } else {
        close(left);
    }
}

// --- Opening and closing -----------------------------------------------------------------------

void CEmbeddedViewController::physics(bool left, bool opening, std::function<void()> paused) {
    const CGFloat width = _scroll->bounds().size.width;
    // Opening falls towards the panel's side of the centre; closing falls back.
    const bool towardsRight = left == opening;
    auto gravity = std::make_shared<UIGravityBehavior>(std::vector<ViewPtr>{_scroll});
    gravity->setGravityDirection({towardsRight ? 1.0 : -1.0, 0});
    auto collision = std::make_shared<UICollisionBehavior>(std::vector<ViewPtr>{_scroll});
    UIEdgeInsets insets{};
    // Opening widens the boundary on the far side by the panel's distance, so the centre falls
    // that far before it stops.
    if (opening) {
        if (left) {
            insets.right = -_nLeftMoveDistance;
        } else {
            insets.left = -_nRightMoveDistance;
        }
    } else if (left) {
        insets.right = width;
    } else {
        insets.left = -width;
    }
    collision->setTranslatesReferenceBoundsIntoBoundaryWithInsets(insets);
    auto item = std::make_shared<UIDynamicItemBehavior>(std::vector<ViewPtr>{_scroll});
    // Elasticity lets the centre bounce on the boundary before it settles.
    item->setElasticity(kElasticity);
    UIDynamicAnimatorWithBlock::animatorWithReferenceView(view(), {gravity, collision, item},
                                                          std::move(paused));
}

void CEmbeddedViewController::open(bool left) {
    const Ptr& panel = left ? _leftVcl : _rightVcl;
    if (!panel || !_scroll) return;
    const Ptr& other = left ? _rightVcl : _leftVcl;
    panel->view()->setHidden(false);
    if (other) other->view()->setHidden(true);
    // Clipping is lifted so the shadow shows while the centre is open.
    _scroll->setClipsToBounds(false);
    tellCenter(left ? CEmbeddedCenterOp::FinalOpenToRight : CEmbeddedCenterOp::FinalOpenToLeft);
    // A left panel moves the centre right by its distance, a right panel moves it left.
    const float distance = left ? _nLeftMoveDistance : -_nRightMoveDistance;
    std::weak_ptr<Object> weak = weak_from_this();
    // The completion holds the root view's hold, so touches come back whether or not the container
    // is still there.
    auto opened = [weak, hold = holdRoot(weak), left, distance](bool physicsEnded) {
        if (auto me = std::static_pointer_cast<CEmbeddedViewController>(weak.lock())) {
            if (physicsEnded) {
                // After a simulation the centre is set exactly to its distance and the shadow
                // cleared, which the animated path does inside its animation.
                setLeftOf(*me->_scroll, distance);
                if (me->uses(me->_embedShadowAlpha)) setBlackAlpha(me->_embedShadow.get(), 0);
            }
            me->ensureCenterMask();
            me->_scroll->addSubview(me->_centerMask);
            // 1 marks the left panel open, 2 the right; taps on the mask and vclCanPanToPrevVcl
            // read it.
            me->m_centerdirectiontype = left ? 1 : 2;
        }
        hold->release();
    };
    if (has(CEmbeddedTypePhysics)) {
        // The simulation moves only the centre; panel zoom, slide and centre zoom are not applied
        // on this path.
        physics(left, true, [opened] { opened(true); });
        return;
    }
    UIView::animateWithDuration(
        kDuration,
        [&] {
            UIView& p = *panel->view();
            if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) setScale(p, 1);
            if (has(CEmbeddedTypeSlide)) setLeftOf(p, 0);
            if (has(CEmbeddedTypeCenterZoom) && uses(_centerZoomScale)) {
                setScale(*_scroll, _centerZoomScale);
            }
            if (uses(_embedShadowAlpha)) setBlackAlpha(_embedShadow.get(), 0);
            setLeftOf(*_scroll, distance);
        },
        [opened](bool) { opened(false); });
}

void CEmbeddedViewController::close(bool left) {
    const Ptr& panel = left ? _leftVcl : _rightVcl;
    if (!panel || !_scroll) return;
    std::weak_ptr<Object> weak = weak_from_this();
    auto closed = [weak, hold = holdRoot(weak)](bool physicsEnded) {
        if (auto me = std::static_pointer_cast<CEmbeddedViewController>(weak.lock())) {
            if (physicsEnded) {
                setLeftOf(*me->_scroll, 0);
                if (me->uses(me->_embedShadowAlpha)) {
                    setBlackAlpha(me->_embedShadow.get(), me->_embedShadowAlpha);
                }
            }
            // Closing takes the mask away, marks no panel open and clips the centre again.
            if (me->_centerMask) me->_centerMask->removeFromSuperview();
            me->m_centerdirectiontype = 0;
            me->_scroll->setClipsToBounds(true);
        }
        hold->release();
    };
    if (has(CEmbeddedTypePhysics)) {
        physics(left, false, [closed] { closed(true); });
        return;
    }
    const float distance = left ? _nLeftMoveDistance : _nRightMoveDistance;
    UIView::animateWithDuration(
        kDuration,
        [&] {
            UIView& p = *panel->view();
            if (has(CEmbeddedTypeZoom) && uses(_embedZoomScale)) setScale(p, _embedZoomScale);
            // The panel slides back to half its distance out, the place replacePanel gave it.
            if (has(CEmbeddedTypeSlide)) setLeftOf(p, left ? -distance / 2 : distance / 2);
            if (has(CEmbeddedTypeCenterZoom) && uses(_centerZoomScale)) setScale(*_scroll, 1);
            if (uses(_embedShadowAlpha)) setBlackAlpha(_embedShadow.get(), _embedShadowAlpha);
            setLeftOf(*_scroll, 0);
        },
        [closed](bool) { closed(false); });
}

void CEmbeddedViewController::openLeftEmbeddedViewController() {
    open(true);
}

void CEmbeddedViewController::closeLeftEmbeddedViewController() {
    close(true);
}

void CEmbeddedViewController::openRightEmbeddedViewController() {
    open(false);
}

void CEmbeddedViewController::closeRightEmbeddedViewController() {
    close(false);
}

void CEmbeddedViewController::centerMaskTapGestureRecongnizer(UIGestureRecognizer& recognizer) {
    // Only a finished tap closes, and only the side marked open.
    if (recognizer.state() != UIGestureRecognizerState::Ended) return;
    if (m_centerdirectiontype == 1) {
        closeLeftEmbeddedViewController();
    } else if (m_centerdirectiontype == 2) {
        closeRightEmbeddedViewController();
    }
}

// --- Forwarded to the centre ---------------------------------------------------------------------

void CEmbeddedViewController::gestureRecognizerVclWillMoveClose(const Ptr& screen) {
    if (_centerVcl) _centerVcl->gestureRecognizerVclWillMoveClose(screen);
}

void CEmbeddedViewController::recvNextVCLReturnParam(const Value& param) {
    if (_centerVcl) _centerVcl->recvNextVCLReturnParam(param);
}

// Each forwarded hook runs the container's own version first, then the centre's.
#define OBRIN_FORWARD_HOOK(hook)            \
    void CEmbeddedViewController::hook() {  \
        CViewBaseViewController::hook();    \
        if (_centerVcl) _centerVcl->hook(); \
    }

OBRIN_FORWARD_HOOK(viewControllerWillMoveCenterToLeft)
OBRIN_FORWARD_HOOK(viewControllerWillMoveRightToCenter)
OBRIN_FORWARD_HOOK(viewControllerWillMoveCenterToRight)
OBRIN_FORWARD_HOOK(viewControllerWillMoveLeftToCenter)
OBRIN_FORWARD_HOOK(viewControllerDidMoveCenterToLeft)
OBRIN_FORWARD_HOOK(viewControllerDidMoveRightToCenter)
OBRIN_FORWARD_HOOK(viewControllerDidMoveCenterToRight)
OBRIN_FORWARD_HOOK(viewControllerDidMoveLeftToCenter)
OBRIN_FORWARD_HOOK(viewControllerWillMoveDestoryAppear)
OBRIN_FORWARD_HOOK(viewControllerDidTapReAppear)
OBRIN_FORWARD_HOOK(viewControllerDidTapDisappear)

#undef OBRIN_FORWARD_HOOK

// --- Pan to previous -----------------------------------------------------------------------------

void CEmbeddedViewController::initPanToPrevViewController(const Ptr& container) {
    view();
    std::weak_ptr<Object> weak = weak_from_this();
    auto pan = std::make_shared<CPanToPrevVclGestureRecognizer>(
        this, [weak](UIGestureRecognizer& recognizer) {
            if (auto me = std::static_pointer_cast<CEmbeddedViewController>(weak.lock())) {
                me->PanToPrevGestureRecognizer(
                    static_cast<CPanToPrevVclGestureRecognizer&>(recognizer));
            }
        });
    auto me = std::static_pointer_cast<CEmbeddedViewController>(self());
    // The container serves as the recognizer's delegate in each of its roles, and the parent
    // container gives the space for locations.
    pan->m_delegate = std::static_pointer_cast<GestureRecognizerVclDelegate>(me);
    pan->m_gesturevcl = me;
    pan->setDelegate(me);
    pan->m_parentvcl = container;
    _background->addGestureRecognizer(pan);
}

bool CEmbeddedViewController::vclCanPanToPrevVcl(CGPoint /*point*/) {
    // Panning to the previous screen is allowed only while no panel is open.
    return m_centerdirectiontype == 0;
}

void CEmbeddedViewController::panToPrevVclGestureRecognizerTransformState(
    int32_t state, CPanToPrevVclGestureRecognizer& recognizer) {
    // When the embed pan is off, this recognizer moves nothing either.
    if (!_pangr || !_pangr->isEnabled()) return;
    auto parent = recognizer.m_parentvcl.lock();
    const UIView* space = parent && parent->isViewLoaded() ? parent->view().get() : nullptr;
    // The same drag logic runs, with the location taken in the parent's view when loaded, else
    // with no view given.
    gestureRecognizer(static_cast<float>(recognizer.locationInView(space).x), state);
}
