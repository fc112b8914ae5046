/*
 * Builds the sliding row: a scroll view filling the view holds the hidden strip and, added after
 * it so it lies on top, the white content view; all three stretch with the view. This view is the
 * scroll view's delegate, linked by connect() once a shared pointer owns it. While scrolling, the
 * strip moves with the offset so it stays still on screen. Letting go picks the end state and
 * rewrites the target offset to the open or closed place. Content width is kept at view width plus
 * strip width, both by setRightHiddenWidth and on resize.
 */
#include "CSwipeHiddenView.h"

#include "UIColorExtend.h"

namespace {

constexpr uint32_t kSwipeHiddenStripHex = 0xC7CDD2;
constexpr unsigned kSwipeHiddenStretch =
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

}  // namespace

CSwipeHiddenView::CSwipeHiddenView(CGRect frame) : UIView(frame) {
    const CGRect inside = bounds();
    m_scrollView = std::make_shared<UIScrollView>(inside);
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setPagingEnabled(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setAutoresizingMask(kSwipeHiddenStretch);
    // At first the content size equals the bounds, so nothing scrolls until a strip width is set.
    m_scrollView->setContentSize(inside.size);
    addSubview(m_scrollView);

    m_rightHiddenView = std::make_shared<UIView>(inside);
    m_rightHiddenView->setBackgroundColor(UIColorExtend::colorWithHex(kSwipeHiddenStripHex));
    m_rightHiddenView->setAutoresizingMask(kSwipeHiddenStretch);
    m_scrollView->addSubview(m_rightHiddenView);

    m_contentView = std::make_shared<UIView>(inside);
    m_contentView->setBackgroundColor(UIColor::whiteColor());
    m_contentView->setAutoresizingMask(kSwipeHiddenStretch);
    m_scrollView->addSubview(m_contentView);

    // Declares the two scroll callbacks this view implements, so the scroll view calls them.
    UIScrollViewDelegate::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::WillEndDragging});
}

void CSwipeHiddenView::connect() {
    // Runs once only, and is retried while weak_from_this is still empty.
    if (m_connected) return;
    auto self = std::dynamic_pointer_cast<CSwipeHiddenView>(weak_from_this().lock());
    if (!self) return;
    m_connected = true;
    m_scrollView->setDelegate(std::weak_ptr<UIScrollViewDelegate>(self));
}

const std::shared_ptr<UIScrollView>& CSwipeHiddenView::scrollView() {
    // Every access through this getter first tries to link the scroll delegate.
    connect();
    return m_scrollView;
}

void CSwipeHiddenView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    connect();
}

void CSwipeHiddenView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    const CGSize size = bounds().size;
    // Keeps content width equal to the new width plus the strip width, so the open offset stays at
    // m_rightHiddenWidth after a resize.
    m_scrollView->setContentSize(CGSizeMake(size.width + m_rightHiddenWidth, size.height));
}

void CSwipeHiddenView::setRightHiddenWidth(CGFloat width) {
    // A negative width becomes 0, which leaves the row unable to open.
    m_rightHiddenWidth = width < 0 ? 0 : width;
    const CGSize size = bounds().size;
    m_scrollView->setContentSize(CGSizeMake(size.width + m_rightHiddenWidth, size.height));
}

void CSwipeHiddenView::setState(int state) {
    // The delegate hears this even when the state is unchanged, but only if it declared
    // ScrollingToState.
    m_state = state;
    sendOptional(
        m_delegate, CSwipeHiddenViewDelegateOp::ScrollingToState,
        [&](CSwipeHiddenViewDelegate& d) { d.swipeHiddenMenuViewScrollingToState(*this, state); });
}

void CSwipeHiddenView::setState(int state, bool animated) {
    setState(state);
    // Open scrolls to x equal to the strip width and any other state to x = 0; a 140-wide strip
    // opens at x = 140.
    scrollView()->setContentOffset(CGPointMake(state == kStateOpen ? m_rightHiddenWidth : 0, 0),
                                   animated);
}

void CSwipeHiddenView::scrollToRight(CGPoint* targetContentOffset) {
    // With a null target only the state changes.
    if (targetContentOffset) targetContentOffset->x = m_rightHiddenWidth;
    setState(kStateOpen);
}

void CSwipeHiddenView::scrollToCenter(CGPoint* targetContentOffset) {
    if (targetContentOffset) targetContentOffset->x = 0;
    setState(kStateClosed);
}

void CSwipeHiddenView::scrollViewDidScroll(UIScrollView& scroll) {
    const CGPoint offset = scroll.contentOffset();
    // Keeps the content from sliding right of its place: a negative offset is reset to 0, and the
    // strip is not moved for that event.
    if (offset.x < 0) {
        scroll.setContentOffset(CGPointMake(0, offset.y));
        return;
    }
    const CGSize size = scroll.bounds().size;
    // Moving the strip by the offset keeps it fixed on screen while the content slides over it.
    m_rightHiddenView->setFrame(CGRectMake(offset.x, 0, size.width, size.height));
}

void CSwipeHiddenView::scrollViewWillEndDragging(UIScrollView& /*scroll*/, CGPoint velocity,
                                                 CGPoint& targetContentOffset) {
    // With no strip the target is forced to 0; scrollToCenter runs only when the row is not
    // already closed, so no needless state notice is sent.
    if (m_rightHiddenWidth <= 0) {
        // Without a strip there is nothing to open.
        if (m_state != kStateClosed) scrollToCenter(&targetContentOffset);
        targetContentOffset.x = 0;
        return;
    }
    if (m_state == kStateClosed) {
        // Example with a 140-wide strip: a closed row let go at velocity 0.3 aiming at x = 100
        // closes; at 0.6, or aiming at 140 or more, it opens.
        if (velocity.x >= kOpeningVelocity || targetContentOffset.x >= m_rightHiddenWidth) {
            scrollToRight(&targetContentOffset);
        } else {
            scrollToCenter(&targetContentOffset);
        }
    } else if (m_state == kStateOpen) {
        // Zero or negative velocity closes the row; positive velocity leaves the target and the
        // state as they are.
        if (velocity.x <= 0) scrollToCenter(&targetContentOffset);
    }
}
