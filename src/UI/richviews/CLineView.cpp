/*
 * Builds one chart line from Core Animation shape layers and, when its style animates, uncovers
 * them one after another. DrawLine makes either masked area layers (gradient shadow) or stroked
 * segment layers. It keeps the layers to uncover in _arLayer and reports points through the stored
 * block. DrawLineAnimation starts one layer's animation, and animationDidStop, as this view's
 * animation delegate, advances _nCol and starts the next. The gradient masks are painted in
 * drawLayerInContext, since this view is their layer delegate. m_complete is cleared once the last
 * point is reported or the chain stops early.
 */
#include "CLineView.h"

#include <algorithm>
#include <cmath>

#include "CAShapeLayer.h"
#include "CGContext.h"
#include "CGradientColor.h"
#include "CLinePointView.h"

namespace {

// The colour an area line fills with: the first colour of its shadow's gradient (a plain
// shadow colour as it is); none when there is none.
std::optional<CGColor> lineViewAreaColor(const std::shared_ptr<UIColor>& color) {
    if (!color) return std::nullopt;
    // A gradient with no components, or with a null first one, gives nullopt, which DrawLine uses
    // as both the area's fill and its stroke colour.
    if (const auto* gradient = dynamic_cast<const CGradientColor*>(color.get())) {
        if (gradient->m_arComponent().empty() || !gradient->m_arComponent().front())
            return std::nullopt;
        return gradient->m_arComponent().front()->cgColor();
    }
    return color->cgColor();
}

}  // namespace

CLineView::CLineView(std::shared_ptr<CLinePlotStyle> style, std::shared_ptr<CCoordPoint> basepoint,
                     std::vector<CGPoint> points, int32_t row)
    : CPlotView(CGRect{}, std::move(style), row, 0),
      _basepoint(std::move(basepoint)),
      _arPoint(std::move(points)) {
    // The gradient masks and the chained segments depend on these two callbacks being declared, as
    // drawLayerInContext and animationDidStop.
    CALayerDelegate::setResponds({CALayerDelegateOp::DrawLayerInContext});
    CAAnimationDelegate::setResponds({CAAnimationDelegateOp::DidStop});
}

// Falls back to kGradientArea when the style or its shadow is missing; DrawLineAnimation picks its
// kind of animation from this.
int32_t CLineView::shadowType() const {
    const auto style = lineStyle();
    const auto shadow = style ? style->m_shadow() : nullptr;
    return shadow ? shadow->m_shadowtype() : CLinePlotShadow::kGradientArea;
}

void CLineView::report(int32_t col) {
    // Passes this line's row with the column; does nothing once the block has been cleared.
    if (m_complete) m_complete(_nRow, col);
}

void CLineView::DrawLine(const LayerAdder& add, PointReached complete) {
    const auto style = lineStyle();
    const auto shadow = style ? style->m_shadow() : nullptr;
    const bool animates = style && style->m_bAnimation();
    // Stored before any layer is made, since report and the animation chain read it later.
    m_complete = std::move(complete);
    // Requires this view to be owned by a shared_ptr; the weak delegates below are taken from it.
    auto self = std::static_pointer_cast<CLineView>(shared_from_this());

    // Area branch: it needs at least two points to have a segment.
    if (shadow && shadow->m_shadowtype() == CLinePlotShadow::kGradientArea &&
        _arPoint.size() >= 2) {
        const CGFloat base = _basepoint ? CGRectGetMaxY(_basepoint->m_frame()) : 0;
        std::vector<CGPoint> l;
        // The line is closed down to the base: the bottom of the base point's frame at the first
        // and last x, or 0 when there is no basepoint.
        l.push_back(CGPointMake(_arPoint.front().x, base));
        l.insert(l.end(), _arPoint.begin(), _arPoint.end());
        l.push_back(CGPointMake(_arPoint.back().x, base));
        CGFloat minX = l[0].x, maxX = l[0].x, minY = l[0].y, maxY = l[0].y;
        for (const auto& p : l) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // l holds the n points plus two base corners, so n − 1 segments. E.g. x = 0, 100, 200: l
        // has 5 entries, segments = 2, d = 100, and the masks span −2…102 and 98…202, overlapping
        // by 4 so no gap shows between slices.
        const size_t segments = l.size() - 3;
        const CGFloat d = (maxX - minX) / static_cast<CGFloat>(segments);
        const auto fill = lineViewAreaColor(shadow->m_color());
        for (size_t q = 1; q <= segments; ++q) {
            auto mask = CALayer::layer();
            // Each mask is an equal slice d of the horizontal span and covers the full height of
            // the points and base; it stays hidden while animating, to be uncovered in turn.
            mask->setFrame(
                CGRectMake(minX + d * static_cast<CGFloat>(q - 1) - 2, minY, d + 4, maxY - minY));
            mask->setHidden(animates);
            // The gradient this view paints into the mask decides, through its alpha, how much of
            // the area layer shows.
            mask->setDelegate(std::weak_ptr<CALayerDelegate>(self));
            mask->setNeedsDisplay();
            _arLayer.push_back(mask);

            // l[1] is the first point and l[segments + 1] the last, so the base corners are never
            // a segment's ends.
            const CGPoint a = l[q], b = l[q + 1];
            CGPath area;
            // A quad from the segment down to maxY, the lowest edge in view coordinates, with its
            // corners rounded to whole points.
            area.moveToPoint(CGPointMake(std::round(a.x), std::round(a.y)));
            area.addLineToPoint(CGPointMake(std::round(b.x), std::round(b.y)));
            area.addLineToPoint(CGPointMake(std::round(b.x), std::round(maxY)));
            area.addLineToPoint(CGPointMake(std::round(a.x), std::round(maxY)));
            area.closeSubpath();
            auto areaLayer = CAShapeLayer::layer();
            areaLayer->setPath(area);
            areaLayer->setFillColor(fill);
            areaLayer->setMask(mask);

            CGPath segment;
            segment.moveToPoint(a);
            segment.addLineToPoint(b);
            auto segmentLayer = CAShapeLayer::layer();
            segmentLayer->setPath(segment);
            segmentLayer->setFillColor(std::nullopt);
            segmentLayer->setStrokeColor(fill);
            // The stroke is a sublayer of the area, so the same mask covers it; only area layers
            // go to the adder, while the masks stay in _arLayer.
            areaLayer->addSublayer(segmentLayer);
            if (add) add(areaLayer);
        }
    } else if (!shadow || shadow->m_shadowtype() == CLinePlotShadow::kDropShadow) {
        const auto& color = style ? style->m_color() : nullptr;
        // One stroked layer per neighbouring pair: n points give n − 1 layers, and fewer than two
        // points give none.
        for (size_t i = 0; i + 1 < _arPoint.size(); ++i) {
            CGPath segment;
            segment.moveToPoint(_arPoint[i]);
            segment.addLineToPoint(_arPoint[i + 1]);
            auto layer = CAShapeLayer::layer();
            layer->setPath(segment);
            layer->setFillColor(std::nullopt);
            layer->setStrokeColor(color ? std::optional(color->cgColor()) : std::nullopt);
            layer->setHidden(animates);
            if (shadow) {
                layer->setShadowOffset(shadow->m_offset());
                // With a drop shadow, the shadow takes the line's colour at half opacity.
                layer->setShadowOpacity(0.5);
                layer->setShadowColor(color ? std::optional(color->cgColor()) : std::nullopt);
            }
            _arLayer.push_back(layer);
            if (add) add(layer);
        }
    }

    if (animates) {
        _nCol = 0;
        if (!_arLayer.empty()) {
            // With layers to uncover, point 0 is reported at once and the first layer starts; the
            // other points follow from animationDidStop.
            report(0);
            DrawLineAnimation(*_arLayer.front());
            return;
        }
        // Nothing to uncover: no point is reached, so no marker or label appears.
        m_complete = nullptr;
        return;
    }
    // Not animating: every point index 0…n − 1 is reported in order, and the block is then
    // dropped.
    for (size_t i = 0; i < _arPoint.size(); ++i) report(static_cast<int32_t>(i));
    m_complete = nullptr;
}

void CLineView::DrawLineAnimation(CALayer& layer) {
    std::shared_ptr<CABasicAnimation> animation;
    const int32_t type = shadowType();
    // strokeEnd draws the segment from its start, while the gradient masks slide in from one width
    // to the left of their place.
    if (type == CLinePlotShadow::kDropShadow) {
        animation = CABasicAnimation::animationWithKeyPath("strokeEnd");
        animation->setFromValue(0.0);
        animation->setToValue(1.0);
    } else if (type == CLinePlotShadow::kGradientArea) {
        animation = CABasicAnimation::animationWithKeyPath("position.x");
        // E.g. a mask 104 wide at position.x 50 starts at −54 and ends at 50.
        animation->setFromValue(static_cast<double>(layer.position().x - layer.frame().size.width));
        animation->setToValue(static_cast<double>(layer.position().x));
    } else {
        return;
    }
    animation->setDuration(kSegmentDuration);
    animation->setTimingFunction(
        CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::Linear));
    animation->setDelegate(std::weak_ptr<CAAnimationDelegate>(
        std::static_pointer_cast<CLineView>(shared_from_this())));
    // Unhidden only now, with the animation already set up, so a layer never shows before its
    // turn.
    layer.setHidden(false);
    layer.addAnimation(animation, "");
}

void CLineView::animationDidStop(CAAnimation&, bool finished) {
    // An interrupted animation ends the chain: later layers stay hidden and their points are not
    // reported.
    if (!finished) {
        m_complete = nullptr;
        return;
    }
    ++_nCol;
    const auto count = static_cast<int32_t>(_arLayer.size());
    // Worked: 3 points give 2 layers. Point 0 is reported in DrawLine, 1 after the first stop, and
    // 2 (the last point, _nCol == count) after the second; then the block is dropped. Any further
    // stop does nothing.
    if (_nCol < count) {
        report(_nCol);
        DrawLineAnimation(*_arLayer[static_cast<size_t>(_nCol)]);
    } else if (_nCol == count) {
        report(_nCol);
        m_complete = nullptr;
    }
}

void CLineView::drawLayerInContext(CALayer& layer, CGContext& context) {
    const auto style = lineStyle();
    const auto shadow = style ? style->m_shadow() : nullptr;
    const auto* gradient =
        shadow ? dynamic_cast<const CGradientColor*>(shadow->m_color().get()) : nullptr;
    // Only a gradient shadow colour that has a gradient reference paints anything.
    if (!gradient || !gradient->m_gradientref()) return;
    const CGRect b = layer.bounds();
    // Runs from the layer's top to its bottom; kCGGradientDrawsBeforeStartLocation fills above the
    // start with the first colour.
    context.drawLinearGradient(*gradient->m_gradientref(), CGPointMake(b.origin.x, b.origin.y),
                               CGPointMake(b.origin.x, CGRectGetMaxY(b)),
                               kCGGradientDrawsBeforeStartLocation);
}

void CLineView::Draw(CGContext& context, const std::shared_ptr<CLinePlotStyle>& style) {
    // Nothing is painted unless there is a point style of type 1 and a colour.
    if (!style || !style->m_style() || style->m_style()->m_type() != 1 || !style->m_color()) return;
    const CGRect rect = CLinePointView::markerRect(_frame, style->m_style()->m_size());
    // Saving and restoring the state keeps this fill colour out of later drawing on the context.
    context.saveGState();
    context.setFillColorWithColor(*style->m_color());
    context.fillEllipseInRect(rect);
    context.restoreGState();
}
