/*
 * Builds the marker layer for one chart point. Draw sizes a layer to the marker rectangle, copies
 * the line's shadow settings, and makes this view the layer's drawing delegate. drawLayerInContext
 * then paints the filled circle and detaches the layer. The view's frame stays the full touch
 * square while only the layer shrinks.
 */
#include "CLinePointView.h"

#include "CGContext.h"

CLinePointView::CLinePointView(CGRect frame, std::shared_ptr<CLinePlotStyle> style, int32_t row,
                               int32_t col)
    : CPlotView(frame, std::move(style), row, col) {
    // Declaring this operation lets the layer call drawLayerInContext.
    setResponds({CALayerDelegateOp::DrawLayerInContext});
}

// Example: a frame of (85, 65, 30, 30) with size 0.2 gives (97, 77, 6, 6).
CGRect CLinePointView::markerRect(CGRect frame, float size) {
    const CGFloat w = frame.size.width, h = frame.size.height;
    return CGRectMake(frame.origin.x + (w - w * size) / 2, frame.origin.y + (h - h * size) / 2,
                      w * size, h * size);
}

std::shared_ptr<CALayer> CLinePointView::Draw(const std::function<void()>&) {
    const auto style = lineStyle();
    // Without a point style, the marker fills the whole frame.
    const float size = style && style->m_style() ? style->m_style()->m_size() : 1.0f;
    auto layer = CALayer::layer();
    layer->setFrame(markerRect(_frame, size));
    if (style && style->m_shadow()) {
        const auto shadow = style->m_shadow();
        layer->setShadowOffset(shadow->m_offset());
        layer->setShadowOpacity(0.5);
        // Only a drop shadow takes the line's colour; any other type keeps the layer's default
        // shadow colour.
        if (shadow->m_shadowtype() == CLinePlotShadow::kDropShadow)
            layer->setShadowColor(style->m_color() ? std::optional(style->m_color()->cgColor())
                                                   : std::nullopt);
    }
    layer->setDelegate(std::weak_ptr<CALayerDelegate>(
        std::static_pointer_cast<CLinePointView>(shared_from_this())));
    layer->setNeedsDisplay();
    return layer;
}

void CLinePointView::drawLayerInContext(CALayer& layer, CGContext& context) {
    const auto style = lineStyle();
    if (style && style->m_style() && style->m_style()->m_type() == 1 && style->m_color()) {
        context.setFillColorWithColor(*style->m_color());
        context.fillEllipseInRect(layer.bounds());
    }
    // The layer is released from this view after one paint, so the view is not asked to draw it
    // again.
    layer.setDelegate({});
}
