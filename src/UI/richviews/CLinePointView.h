#pragma once
// The marker at one point of a chart line and the touch target of that point: its frame is
// the 30 × 30 square centred on the point; the marker is that square scaled about its centre
// by the marker style's size.

#include <functional>
#include <memory>
#include <string>

#include "CALayer.h"
#include "CLinePlotStyle.h"
#include "CPlotView.h"

class CLinePointView : public CPlotView, public CALayerDelegate {
public:
    static constexpr CGFloat kSide = 30;

    CLinePointView(CGRect frame, std::shared_ptr<CLinePlotStyle> style, int32_t row, int32_t col);
    std::string className() const override { return "CLinePointView"; }

    std::shared_ptr<CLinePlotStyle> lineStyle() const {
        return std::static_pointer_cast<CLinePlotStyle>(_plotstyle);
    }
    // The frame scaled about its centre by a fraction.
    static CGRect markerRect(CGRect frame, float size);

    // The marker's layer (the block is not used).
    std::shared_ptr<CALayer> Draw(const std::function<void()>& unused = {});
    void drawLayerInContext(CALayer& layer, CGContext& context) override;
};
