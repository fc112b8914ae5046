/*
 * Draws a speech-bubble container. The view itself stays clear and carries the shadow, while a
 * full-size fill subview holds the content and is masked to the bubble outline. Setting the
 * content, or reporting that its size changed, resizes the frame from the content size, the insets
 * and the arrow height. layoutSubviews then places the content inside the insets and rebuilds the
 * mask for the current bounds, with the arrow centred. The direction and inset setters only
 * request layout, so the frame size follows them at the next size report.
 */
#include "CBubbleView.h"

#include <cmath>

#include "CAShapeLayer.h"

// Traces clockwise from the left edge below the top-left corner, with quarter arcs at the corners
// and the arrow as a triangle in the top or bottom edge. Example: a 100 × 40 bubble, arrow on top,
// x 50. The body's top edge is at y 7, and the arrow runs from (43, 7) to the tip (50, 0) and back
// to (57, 7).
std::shared_ptr<UIBezierPath> CBubbleView::bubbleOutline(CGSize size, bool arrowOnTop,
                                                         CGFloat arrowX) {
    const CGFloat w = size.width;
    const CGFloat h = size.height;
    const CGFloat r = kCornerRadius;
    const CGFloat a = arrowX;
    const CGFloat ah = kArrowHeight;
    const CGFloat aw = kArrowHalfWidth;
    auto path = UIBezierPath::bezierPath();
    if (arrowOnTop) {
        path->moveToPoint(CGPointMake(0, ah + r));
        path->addArcWithCenter(CGPointMake(r, ah + r), r, M_PI, 3 * M_PI / 2, true);
        path->addLineToPoint(CGPointMake(a - aw, ah));
        path->addLineToPoint(CGPointMake(a, 0));
        path->addLineToPoint(CGPointMake(a + aw, ah));
        path->addLineToPoint(CGPointMake(w - r, ah));
        path->addArcWithCenter(CGPointMake(w - r, ah + r), r, 3 * M_PI / 2, 0, true);
        path->addLineToPoint(CGPointMake(w, h - r));
        path->addArcWithCenter(CGPointMake(w - r, h - r), r, 0, M_PI / 2, true);
        path->addLineToPoint(CGPointMake(r, h));
        path->addArcWithCenter(CGPointMake(r, h - r), r, M_PI / 2, M_PI, true);
        path->addLineToPoint(CGPointMake(0, ah + r));
    } else {
        // Arrow at the bottom: the body ends at h − 7 and the tip reaches h.
        path->moveToPoint(CGPointMake(0, r));
        path->addArcWithCenter(CGPointMake(r, r), r, M_PI, 3 * M_PI / 2, true);
        path->addLineToPoint(CGPointMake(w - r, 0));
        path->addArcWithCenter(CGPointMake(w - r, r), r, 3 * M_PI / 2, 0, true);
        path->addLineToPoint(CGPointMake(w, h - ah - r));
        path->addArcWithCenter(CGPointMake(w - r, h - ah - r), r, 0, M_PI / 2, true);
        path->addLineToPoint(CGPointMake(a + aw, h - ah));
        path->addLineToPoint(CGPointMake(a, h));
        path->addLineToPoint(CGPointMake(a - aw, h - ah));
        path->addLineToPoint(CGPointMake(r, h - ah));
        path->addArcWithCenter(CGPointMake(r, h - ah - r), r, M_PI / 2, M_PI, true);
        path->addLineToPoint(CGPointMake(0, r));
    }
    path->closePath();
    return path;
}

CBubbleView::CBubbleView(CGRect frame) : UIView(frame) {
    // Goes to the base directly, since the override routes every colour to the fill view, which
    // does not exist yet.
    UIView::setBackgroundColor(UIColor::clearColor());
    // A shadow with no offset at 30% opacity spreads evenly around the bubble.
    layer()->setShadowOffset(CGSizeMake(0, 0));
    layer()->setShadowOpacity(0.3);
    // The fill view is white by default. It holds the content and is the view that gets masked.
    _maskView = std::make_shared<UIView>(bounds());
    _maskView->setBackgroundColor(UIColor::whiteColor());
    addSubview(_maskView);
}

void CBubbleView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    if (_maskView) {
        // The colour goes to the fill view, so only the area inside the outline shows it.
        _maskView->setBackgroundColor(std::move(color));
    } else {
        // Called during construction of the base: the view itself stays clear.
        UIView::setBackgroundColor(UIColor::clearColor());
    }
}

void CBubbleView::setArrorDir(int direction) {
    arrorDir_ = direction;
    setNeedsLayout();
}

void CBubbleView::setContentEdgeInsets(UIEdgeInsets insets) {
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void CBubbleView::setContentView(std::shared_ptr<UIView> view) {
    if (contentView_) contentView_->removeFromSuperview();
    contentView_ = std::move(view);
    // Placed inside the fill view, so the mask clips the content to the bubble too.
    if (contentView_) _maskView->addSubview(contentView_);
    contentViewSizeHasChange();
}

void CBubbleView::contentViewSizeHasChange() {
    // Without content, the size is the insets plus the arrow. Example: content 100 × 30 with the
    // default insets gives 130 × 47 (30 + 5 + 5 + 7 high).
    const CGSize content = contentView_ ? contentView_->frame().size : CGSizeZero;
    CGRect f = frame();
    f.size = CGSizeMake(
        content.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
        content.height + contentEdgeInsets_.top + contentEdgeInsets_.bottom + kArrowHeight);
    setFrame(f);
    setNeedsLayout();
}

std::shared_ptr<UIBezierPath> CBubbleView::bezierPathWithContentSize(CGSize size, int direction,
                                                                     CGFloat arrowX) const {
    // Direction 0 puts the arrow on top and any other value at the bottom, matching
    // layoutSubviews.
    return bubbleOutline(size, direction == 0, arrowX);
}

void CBubbleView::setMaskPath(const UIBezierPath& path) {
    // The fill view and the mask layer both take the bounds, so the outline's coordinates line up
    // with the view.
    _maskView->setFrame(bounds());
    auto mask = CAShapeLayer::layer();
    mask->setFrame(bounds());
    mask->setPath(path.cgPath());
    _maskView->layer()->setMask(mask);
}

void CBubbleView::layoutSubviews() {
    UIView::layoutSubviews();
    if (contentView_) {
        const CGSize size = contentView_->frame().size;
        // With the arrow on top, the content moves down by the arrow's 7 points.
        const CGFloat top = contentEdgeInsets_.top + (arrorDir_ == 0 ? kArrowHeight : 0);
        contentView_->setFrame(CGRectMake(contentEdgeInsets_.left, top, size.width, size.height));
    }
    const CGSize size = bounds().size;
    // The arrow tip always sits at the horizontal middle of the bubble.
    setMaskPath(*bezierPathWithContentSize(size, arrorDir_, size.width / 2));
}
