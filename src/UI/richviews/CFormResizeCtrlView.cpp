/*
 * Places, draws and drags the resize control. The type, anchor and content size setters feed
 * reloadView, which derives the frame. Every frame change, whether it arrives through the observer
 * set up in the constructor or a direct call, goes to frameDidChange, which moves the event view
 * and asks for a redraw. Touches arrive only through the event view, which the control adds to its
 * own superview when it is added there and removes when it leaves. A drag begins in the grip zone,
 * and each move becomes a size step that updates anchor, content size and frame before the
 * delegate hears of it.
 */
#include "CFormResizeCtrlView.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "PropertyObserver.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UITouch.h"

namespace {

// Radius of the tab's two rounded corners: the top ones for a column, the left ones for a row.
constexpr CGFloat kResizeCtrlTabRadius = 4;
// How far the event view reaches past the anchor's far edge, so touches just beyond the tab still
// reach the control.
constexpr CGFloat kResizeCtrlEventMargin = 10;

}  // namespace

CFormResizeCtrlView::CFormResizeCtrlView(CGRect frame)
    : UIView(frame), m_eventView(std::make_shared<CFormResizeEventView>(CGRectZero)) {
    setOpaque(false);
    // The control takes no touches itself; they come only through the event view, whose target is
    // set to this control next.
    setUserInteractionEnabled(false);
    m_eventView->setTargetView(this);
    // Frame changes made by any code, not only this class, run frameDidChange, so the event view
    // stays over the tab.
    PropertyObserver::observe(this, *this, "frame",
                              [this](Object&, const std::string&) { frameDidChange(); });
}

CFormResizeCtrlView::~CFormResizeCtrlView() {
    // The observer goes first so no frame notice reaches a control being destroyed; the event
    // view's raw target is cleared before it is removed, so it cannot forward touches to a dead
    // control.
    PropertyObserver::removeObserver(this, *this);
    m_eventView->setTargetView(nullptr);
    m_eventView->removeFromSuperview();
}

// --- Properties --------------------------------------------------------------------------

void CFormResizeCtrlView::setIsReverse(bool reverse) {
    // Reversal only moves the grip lines and the grip zone, not the frame, so a redraw is enough.
    m_isReverse = reverse;
    setNeedsDisplay();
}

void CFormResizeCtrlView::setType(int type) {
    m_type = type;
    reloadView();
}

void CFormResizeCtrlView::setContentSize(CGSize size) {
    m_contentSize = size;
    reloadView();
}

void CFormResizeCtrlView::setAnchorFrame(CGRect frame) {
    m_anchorFrame = frame;
    reloadView();
}

// The event view is a sibling in the superview, not a subview, so it must be hidden along with the
// control or it would keep catching touches over a hidden tab.
void CFormResizeCtrlView::setHidden(bool hidden) {
    UIView::setHidden(hidden);
    m_eventView->setHidden(hidden);
}

void CFormResizeCtrlView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    if (UIView* parent = superview()) {
        parent->addSubview(m_eventView);
        // The event view is placed at once, because the control's frame may already be set before
        // it gets a superview.
        frameDidChange();
    } else {
        m_eventView->removeFromSuperview();
    }
}

// --- Geometry ----------------------------------------------------------------------------

void CFormResizeCtrlView::reloadView() {
    const CGRect A = m_anchorFrame;
    const CGSize S = m_contentSize;
    // An anchor with no area collapses the frame; frameDidChange then finds an empty clip and
    // collapses the event view too.
    if (A.size.width <= 0 || A.size.height <= 0) {
        setFrame(CGRectZero);
    } else if (m_type == TypeCol) {
        // Example: anchor (100, 0, 80, 30) and content (80, 400) give the frame (98, -4, 84, 446),
        // reaching down across the column.
        setFrame(
            CGRectMake(A.origin.x - 2, A.origin.y - 4, S.width + 4, S.height + A.size.height + 16));
    } else {
        // The mirror of the column case: the frame starts 4 points left of and 2 above the anchor
        // and reaches right across the row.
        setFrame(
            CGRectMake(A.origin.x - 4, A.origin.y - 2, S.width + A.size.width + 16, S.height + 4));
    }
    // The same frame again tells no observer: the event view and drawing follow anyway.
    frameDidChange();
}

CGRect CFormResizeCtrlView::curRealClipRect() const {
    const CGRect f = frame();
    const CGRect whole = CGRectMake(0, 0, f.size.width, f.size.height);
    // A control with no area shows nothing, whatever the mask.
    if (f.size.width <= 0 || f.size.height <= 0) return CGRectZero;
    // A column is cut only along x and keeps its full height; the mask is widened by 2 points on
    // each side.
    if (m_type == TypeCol) {
        const CGFloat low = CGRectGetMinX(m_maskFrame) - 2;
        const CGFloat high = CGRectGetMaxX(m_maskFrame) + 2;
        const CGFloat from = std::max(CGRectGetMinX(f), low);
        const CGFloat to = std::min(CGRectGetMaxX(f), high);
        // No overlap gives an empty rect, which drawing and frameDidChange both treat as hidden.
        if (to <= from) return CGRectZero;
        // Example: frame x 98 to 182 and mask x 0 to 150 give an overlap of 98 to 152, so the clip
        // is (0, 0, 54, 446).
        return CGRectMake(from - f.origin.x, 0, to - from, whole.size.height);
    }
    const CGFloat low = CGRectGetMinY(m_maskFrame) - 2;
    const CGFloat high = CGRectGetMaxY(m_maskFrame) + 2;
    const CGFloat from = std::max(CGRectGetMinY(f), low);
    const CGFloat to = std::min(CGRectGetMaxY(f), high);
    if (to <= from) return CGRectZero;
    return CGRectMake(0, from - f.origin.y, whole.size.width, to - from);
}

// The tab runs from the control's edge to the anchor's far edge; the column example above gives
// (0, 0, 84, 34).
CGRect CFormResizeCtrlView::tabRect() const {
    const CGRect f = frame();
    if (m_type == TypeCol)
        return CGRectMake(0, 0, f.size.width, CGRectGetMaxY(m_anchorFrame) - f.origin.y);
    return CGRectMake(0, 0, CGRectGetMaxX(m_anchorFrame) - f.origin.x, f.size.height);
}

void CFormResizeCtrlView::frameDidChange() {
    const CGRect f = frame();
    const CGRect clip = curRealClipRect();
    if (CGRectIsEmpty(clip)) {
        m_eventView->setFrame(CGRectZero);
    } else if (m_type == TypeCol) {
        // The event view covers the clip's width but only the tab plus the margin in height; the
        // example gives (98, -4, 54, 44).
        m_eventView->setFrame(
            CGRectMake(f.origin.x + clip.origin.x, f.origin.y + clip.origin.y, clip.size.width,
                       CGRectGetMaxY(m_anchorFrame) - f.origin.y + kResizeCtrlEventMargin));
    } else {
        m_eventView->setFrame(CGRectMake(
            f.origin.x + clip.origin.x, f.origin.y + clip.origin.y,
            CGRectGetMaxX(m_anchorFrame) - f.origin.x + kResizeCtrlEventMargin, clip.size.height));
    }
    // What is shown depends on the clip, which follows the frame, so every frame change redraws.
    setNeedsDisplay();
}

// --- Drawing -----------------------------------------------------------------------------

void CFormResizeCtrlView::drawRect(CGRect rect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The view is not opaque, so the old drawing is cleared before anything is painted.
    context->clearRect(rect);
    const CGRect clip = curRealClipRect();
    if (CGRectIsEmpty(clip)) return;
    // The clip lives inside a saved state, and the restore at the end drops it.
    context->saveGState();
    context->clipToRect(clip);
    const auto colour = UIColorExtend::colorWithHex(kCtrlColor);
    const CGSize size = bounds().size;
    const CGRect T = tabRect();
    const CGFloat r = kResizeCtrlTabRadius;
    const CGFloat left = CGRectGetMinX(T), top = CGRectGetMinY(T);
    const CGFloat right = CGRectGetMaxX(T), bottom = CGRectGetMaxY(T);

    context->setFillColorWithColor(*colour);
    context->beginPath();
    context->moveToPoint(left + r, top);
    if (m_type == TypeCol) {
        context->addArc(right - r, top + r, r, 3 * M_PI / 2, 0, false);
        context->addLineToPoint(right, bottom);
        context->addLineToPoint(left, bottom);
        context->addArc(left + r, top + r, r, M_PI, 3 * M_PI / 2, false);
    } else {
        context->addLineToPoint(right, top);
        context->addLineToPoint(right, bottom);
        context->addArc(left + r, bottom - r, r, M_PI / 2, M_PI, false);
        context->addArc(left + r, top + r, r, M_PI, 3 * M_PI / 2, false);
    }
    context->closePath();
    context->fillPath();

    // The grip: two white lines at the end the finger pulls.
    context->setStrokeColorWithColor(*UIColor::whiteColor());
    context->setLineWidth(2);
    context->beginPath();
    if (m_type == TypeCol) {
        // The two grip lines sit 5 and 10 points in from the pulled end: the right edge normally,
        // the left edge when reversed.
        const CGFloat a = m_isReverse ? left + 5 : right - 10;
        const CGFloat b = m_isReverse ? left + 10 : right - 5;
        for (CGFloat x : {a, b}) {
            context->moveToPoint(x, top + 4);
            context->addLineToPoint(x, bottom - 4);
        }
    } else {
        const CGFloat a = m_isReverse ? top + 5 : bottom - 10;
        const CGFloat b = m_isReverse ? top + 10 : bottom - 5;
        for (CGFloat y : {a, b}) {
            context->moveToPoint(left + 4, y);
            context->addLineToPoint(right - 4, y);
        }
    }
    context->strokePath();

    // The outline of the row or column across the table.
    context->setStrokeColorWithColor(*colour);
    context->setLineWidth(2);
    if (m_type == TypeCol) {
        // The outline covers the control below the tab, inset 1 point so the 2-point line stays
        // inside the view; 84 by 446 with a tab height of 34 gives (1, 33, 82, 412).
        context->strokeRect(CGRectMake(1, bottom - 1, size.width - 2, size.height - T.size.height));
    } else {
        context->strokeRect(
            CGRectMake(right - 1, top + 1, size.width - T.size.width, size.height - 2));
    }
    context->restoreGState();
}

// --- Dragging ----------------------------------------------------------------------------

void CFormResizeCtrlView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    // A touch arriving while a drag is running is ignored, so a drag keeps the start point it
    // began with.
    if (touches.empty() || m_resizeing) return;
    const CGPoint p = touches.front()->locationInView(this);
    const CGSize size = bounds().size;
    bool inGrip = false;
    if (m_type == TypeCol) {
        // The grip zone is the last 60 points at the pulled end; in a column control 84 wide and
        // not reversed, any x above 24 counts.
        inGrip = m_isReverse ? p.x < kGripZone : p.x > size.width - kGripZone;
    } else {
        inGrip = m_isReverse ? p.y < kGripZone : p.y > size.height - kGripZone;
    }
    if (!inGrip) return;
    // A strong reference keeps the control alive while the delegate runs.
    const auto keep = weak_from_this().lock();
    // The start point is taken in the superview, because the control's own frame moves under the
    // finger.
    m_prevPoint = touches.front()->locationInView(superview());
    m_resizeing = true;
    if (const auto d = m_delegate.lock()) d->formResizeCtrlViewSizeChangeBegin(*this);
}

void CFormResizeCtrlView::touchesMoved(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !m_resizeing) return;
    const CGPoint q = touches.front()->locationInView(superview());
    const CGRect f = frame();
    CGFloat a = 0;
    if (m_type == TypeCol) {
        // The step is negated when reversed, so pulling the grip outward always makes the size
        // larger.
        a = m_isReverse ? m_prevPoint.x - q.x : q.x - m_prevPoint.x;
        const CGFloat d = f.size.width + a;
        // An out-of-range step is dropped and m_prevPoint kept; from width 120, a step of +15
        // (135) is ignored, while a later point +8 from the kept one is accepted.
        if (d < kMinColCtrlWidth || d > kMaxColCtrlWidth) return;
        m_prevPoint = q;
        setFrame(CGRectMake(f.origin.x, f.origin.y, d, f.size.height));
        // Anchor and content size grow by the same step, so reloadView below rebuilds a frame of
        // the width just set.
        m_anchorFrame.size.width += a;
        m_contentSize.width += a;
    } else {
        a = m_isReverse ? m_prevPoint.y - q.y : q.y - m_prevPoint.y;
        const CGFloat d = f.size.height + a;
        if (d < kMinRowCtrlHeight || d > kMaxRowCtrlHeight) return;
        m_prevPoint = q;
        setFrame(CGRectMake(f.origin.x, f.origin.y, f.size.width, d));
        m_anchorFrame.size.height += a;
        m_contentSize.height += a;
    }
    reloadView();
    const auto keep = weak_from_this().lock();
    if (const auto d = m_delegate.lock()) d->formResizeCtrlViewSizeChangeWithOffset(*this, a);
}

void CFormResizeCtrlView::touchesEnded(const UITouchSet&, UIEvent*) {
    endDrag();
}

void CFormResizeCtrlView::touchesCancelled(const UITouchSet&, UIEvent*) {
    endDrag();
}

void CFormResizeCtrlView::endDrag() {
    // Every touch on the control ends with the notice, also one that began no drag: the owner
    // is told the size the row or column has now, changed or not.
    m_resizeing = false;
    const auto keep = weak_from_this().lock();
    if (const auto d = m_delegate.lock()) d->formResizeCtrlViewSizeChangeEnd(*this);
}
