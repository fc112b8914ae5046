#pragma once
// One line of a line chart: its points in the chart space view from left to right, made of
// shape layers that can be uncovered segment by segment (0.3 s each), with an optional
// gradient area down to the zero line or a drop shadow. It reports each point as the line
// reaches it, so the chart can add the point's marker and label then.
//
// Its frame is empty, its row the data row; its column is the animation counter (the index
// of the segment being uncovered).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CAAnimation.h"
#include "CALayer.h"
#include "CCoordPoint.h"
#include "CLinePlotStyle.h"
#include "CPlotView.h"

class CGContext;

class CLineView : public CPlotView, public CALayerDelegate, public CAAnimationDelegate {
public:
    // Adds a layer to the chart.
    using LayerAdder = std::function<void(const std::shared_ptr<CALayer>&)>;
    // The line has reached the point of the column.
    using PointReached = std::function<void(int32_t row, int32_t col)>;
    static constexpr double kSegmentDuration = 0.3;

    CLineView(std::shared_ptr<CLinePlotStyle> style, std::shared_ptr<CCoordPoint> basepoint,
              std::vector<CGPoint> points, int32_t row);
    std::string className() const override { return "CLineView"; }

    std::shared_ptr<CLinePlotStyle> lineStyle() const {
        return std::static_pointer_cast<CLinePlotStyle>(_plotstyle);
    }
    const std::shared_ptr<CCoordPoint>& m_basepoint() const { return _basepoint; }
    const std::vector<CGPoint>& m_arPoint() const { return _arPoint; }
    // The layers uncovered one after another: the segments, or an area line's masks.
    const std::vector<std::shared_ptr<CALayer>>& m_arLayer() const { return _arLayer; }

    // Makes the line's layers, hands each to the adder and reports the points: all at once
    // unless the line animates and has layers, then one as each segment is uncovered.
    void DrawLine(const LayerAdder& add, PointReached complete);
    // Uncovers one layer.
    void DrawLineAnimation(CALayer& layer);
    // Paints a point marker of the style into the context (for lines painted directly).
    void Draw(CGContext& context, const std::shared_ptr<CLinePlotStyle>& style);

    // Paints a mask layer's gradient, top to bottom.
    void drawLayerInContext(CALayer& layer, CGContext& context) override;
    void animationDidStop(CAAnimation& animation, bool finished) override;

    bool holdsPointBlock() const { return static_cast<bool>(m_complete); }

private:
    int32_t shadowType() const;
    void report(int32_t col);

    std::shared_ptr<CCoordPoint> _basepoint;
    std::vector<CGPoint> _arPoint;
    std::vector<std::shared_ptr<CALayer>> _arLayer;
    PointReached m_complete;
};
