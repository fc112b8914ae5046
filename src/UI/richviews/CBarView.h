#pragma once
// One bar of a bar chart: its rectangle in the chart space view (a negative height for a
// value below zero), its row, column and style. It makes the bar's layer, paints it once
// (rounded outer corners, gradient or plain fill) and lets it grow out of the zero line in
// 1 s, calling its done block when the bar is in place.

#include <functional>
#include <memory>
#include <string>

#include "CAAnimation.h"
#include "CALayer.h"
#include "CBarPlotStyle.h"
#include "CPlotView.h"

class CBarView : public CPlotView, public CALayerDelegate, public CAAnimationDelegate {
public:
    using Done = std::function<void()>;
    static constexpr double kGrowDuration = 1.0;
    static constexpr CGFloat kCornerRadius = 5;

    CBarView(CGRect frame, std::shared_ptr<CBarPlotStyle> style, int32_t row, int32_t col);
    std::string className() const override { return "CBarView"; }

    std::shared_ptr<CBarPlotStyle> barStyle() const {
        return std::static_pointer_cast<CBarPlotStyle>(_plotstyle);
    }

    // A new layer for the bar; the done block runs when the bar is in place (at once
    // without animation or for a bar of no height, after the growth otherwise).
    std::shared_ptr<CALayer> Draw(Done done);

    void drawLayerInContext(CALayer& layer, CGContext& context) override;
    void animationDidStop(CAAnimation& animation, bool finished) override;

    // Whether the growth's done block is still held.
    bool holdsDoneBlock() const { return static_cast<bool>(m_complete); }

private:
    Done m_complete;
};
