/*
 * Makes one bar's layer and shows it in three cooperating steps. Draw sizes the layer and sets
 * this view as its painting delegate. When the style animates, Draw also adds the growth and
 * stores the done block. The layer then calls drawLayerInContext once to paint the shape, and
 * animationDidStop hands the stored block back. The view must be held by a shared pointer, because
 * Draw takes shared_from_this.
 */
#include "CBarView.h"

#include <algorithm>

#include "CGContext.h"
#include "CGradientColor.h"

CBarView::CBarView(CGRect frame, std::shared_ptr<CBarPlotStyle> style, int32_t row, int32_t col)
    : CPlotView(frame, std::move(style), row, col) {
    // Declares which delegate calls this view answers: the layer's request to paint and the
    // animation's end.
    CALayerDelegate::setResponds({CALayerDelegateOp::DrawLayerInContext});
    CAAnimationDelegate::setResponds({CAAnimationDelegateOp::DidStop});
}

std::shared_ptr<CALayer> CBarView::Draw(Done done) {
    auto layer = CALayer::layer();
    // Standardizing turns a negative height into a positive one with the origin moved up by it;
    // for example, y 100 with height -40 becomes y 60 with height 40.
    layer->setFrame(CGRectStandardize(_frame));
    const CGRect bounds = layer->bounds();
    // A bar of no height is neither painted nor animated, and its done block runs at once so
    // anything waiting for every bar is not held up.
    if (bounds.size.height == 0) {
        if (done) done();
        return layer;
    }
    auto self = std::static_pointer_cast<CBarView>(shared_from_this());
    // The layer holds this view only weakly; setNeedsDisplay leads to the single
    // drawLayerInContext call.
    layer->setDelegate(std::weak_ptr<CALayerDelegate>(self));
    layer->setNeedsDisplay();

    const auto style = barStyle();
    const bool animates = style && style->m_bAnimation();
    if (style && style->m_shadow()) {
        const auto& shadow = style->m_shadow();
        layer->setShadowOpacity(0.5);
        layer->setShadowOffset(shadow->m_offset());
        layer->setShadowColor(shadow->m_color() ? std::optional(shadow->m_color()->cgColor())
                                                : std::nullopt);
        CGPath path;
        // The shadow is shortened by its own vertical offset and never goes below zero; for
        // example, bounds 20×100 with offset height 3 give a 20×97 shadow rectangle.
        path.addRect(
            CGRectMake(0, 0, bounds.size.width,
                       std::max<CGFloat>(0, bounds.size.height - shadow->m_offset().height)));
        layer->setShadowPath(path);
        if (animates) {
            CGPath from;
            from.addRect(CGRectMake(0, 0, bounds.size.width, 0));
            auto grow = CABasicAnimation::animationWithKeyPath("shadowPath");
            grow->setFromValue(from);
            grow->setDuration(kGrowDuration);
            // Under a key of its own, so that the bar's growth does not replace it.
            layer->addAnimation(grow, "shadowPath");
        }
    }
    if (!animates) {
        if (done) done();
        return layer;
    }
    // Held until animationDidStop; a second Draw before then replaces the block.
    m_complete = std::move(done);
    auto size = CABasicAnimation::animationWithKeyPath("bounds.size");
    size->setFromValue(CGSizeMake(bounds.size.width, 0));
    size->setToValue(CGSizeMake(bounds.size.width, bounds.size.height));
    // With the layer's anchor at its centre, the shrunken bar starts at the centre. Shifting it by
    // half the frame height puts it on the zero line: for height 100 it starts 50 lower, at the
    // bottom edge, and for height -100 it starts 50 higher, at the top edge.
    auto move = CABasicAnimation::animationWithKeyPath("transform.translation.y");
    move->setFromValue(static_cast<double>(_frame.size.height / 2));
    move->setToValue(0.0);
    auto group = CAAnimationGroup::animation();
    group->setAnimations({size, move});
    group->setDuration(kGrowDuration);
    group->setDelegate(std::weak_ptr<CAAnimationDelegate>(self));
    layer->addAnimation(group, "");
    return layer;
}

void CBarView::drawLayerInContext(CALayer& layer, CGContext& context) {
    const CGRect b = layer.bounds();
    const auto style = barStyle();
    CGPath path;
    // The radius never exceeds half of either side; for example, a 20×6 bar gets radius 3, and a
    // bar of zero width or height gets a plain rectangle.
    const CGFloat r = std::min({kCornerRadius, b.size.width / 2, b.size.height / 2});
    if (style && style->m_bRoundcorner() && r > 0) {
        const CGFloat w = b.size.width, h = b.size.height;
        // Only the outer end is rounded: the top edge of the layer for a positive bar, the bottom
        // edge for a negative one; the edge on the zero line stays square.
        if (_frame.size.height > 0) {
            path.moveToPoint(CGPointMake(0, h));
            path.addLineToPoint(CGPointMake(0, r));
            path.addArcToPoint(CGPointMake(0, 0), CGPointMake(r, 0), r);
            path.addLineToPoint(CGPointMake(w - r, 0));
            path.addArcToPoint(CGPointMake(w, 0), CGPointMake(w, r), r);
            path.addLineToPoint(CGPointMake(w, h));
        } else {
            path.moveToPoint(CGPointMake(0, 0));
            path.addLineToPoint(CGPointMake(0, h - r));
            path.addArcToPoint(CGPointMake(0, h), CGPointMake(r, h), r);
            path.addLineToPoint(CGPointMake(w - r, h));
            path.addArcToPoint(CGPointMake(w, h), CGPointMake(w, h - r), r);
            path.addLineToPoint(CGPointMake(w, 0));
        }
        path.closeSubpath();
    } else {
        path.addRect(b);
    }
    const auto& color = style ? style->m_color() : nullptr;
    const auto* gradient = dynamic_cast<const CGradientColor*>(color.get());
    // Only an object reporting exactly this class name is drawn as a gradient; any other colour,
    // subclasses included, is filled plainly by the branch below.
    if (gradient && gradient->className() == "CGradientColor" && gradient->m_gradientref()) {
        context.saveGState();
        context.addPath(path);
        context.clip();
        // The gradient runs left to right across the bar, clipped to its shape, and the start
        // colour also covers anything before the start point.
        context.drawLinearGradient(*gradient->m_gradientref(), CGPointMake(b.origin.x, b.origin.y),
                                   CGPointMake(CGRectGetMaxX(b), b.origin.y),
                                   kCGGradientDrawsBeforeStartLocation);
        context.restoreGState();
    } else if (color) {
        context.setFillColorWithColor(*color);
        context.addPath(path);
        context.fillPath();
    }
    // Painted once: the layer keeps what it painted.
    layer.setDelegate({});
}

void CBarView::animationDidStop(CAAnimation&, bool finished) {
    // The block is moved out and the member cleared explicitly, because a moved-from std::function
    // is not guaranteed to be empty; afterwards holdsDoneBlock reports false.
    Done done = std::move(m_complete);
    m_complete = nullptr;
    // An animation stopped before it finished drops the block without calling it.
    if (finished && done) done();
}
