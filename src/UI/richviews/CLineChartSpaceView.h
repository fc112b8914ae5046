#pragma once
// The plot area of a line chart: one polyline per data row through one point per x tick,
// scaled by the top y title, each drawn by a CLineView; point markers and value labels as the
// line reaches each point; touches on markers reported to the data source. Every draw
// replaces the lines, layers, markers and labels of the previous one; with a top y title of
// 0 or less no lines are drawn.

#include <memory>
#include <string>
#include <vector>

#include "CChartSpaceView.h"
#include "CLineChartSpaceDelegate.h"
#include "CLineView.h"

class CQueueDictionary;

class CLineChartSpaceView : public CChartSpaceView {
public:
    static constexpr CGFloat kLabelGap = 10;

    CLineChartSpaceView(CGRect frame, std::weak_ptr<CLineChartSpaceDelegate> delegate);
    ~CLineChartSpaceView() override;
    std::string className() const override { return "CLineChartSpaceView"; }

    const std::weak_ptr<CLineChartSpaceDelegate>& m_delegate() const { return _delegate; }
    const std::vector<std::shared_ptr<CLineView>>& m_arLine() const { return _arLine; }

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    void clearPlot();
    void pointReached(const CQueueDictionary& titles, const std::shared_ptr<CLinePlotStyle>& style,
                      int32_t row, int32_t col);

    std::weak_ptr<CLineChartSpaceDelegate> _delegate;
    std::vector<std::shared_ptr<CLineView>> _arLine;
    // Every layer this view added to its layer in the current draw.
    std::vector<std::shared_ptr<CALayer>> _layers;
};
