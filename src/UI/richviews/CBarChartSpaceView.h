#pragma once
// The plot area of a bar chart: for every column of the x axis one bar per data row side by
// side, scaled by the numbers of the first and last y titles, each a layer that can grow out
// of the zero line; value labels once the bars are in place; touches on bars reported to the
// data source. Every draw replaces the bars, layers and labels of the previous one; without a
// zero tick no bars are drawn.

#include <memory>
#include <string>
#include <vector>

#include "CBarChartSpaceDelegate.h"
#include "CChartSpaceView.h"

class CALayer;

class CBarChartSpaceView : public CChartSpaceView {
public:
    static constexpr float kDefaultBarWidth = 20;
    // Between a label and the bar's end.
    static constexpr CGFloat kLabelGap = 10;

    CBarChartSpaceView(CGRect frame, std::weak_ptr<CBarChartSpaceDelegate> delegate);
    ~CBarChartSpaceView() override;
    std::string className() const override { return "CBarChartSpaceView"; }

    const std::weak_ptr<CBarChartSpaceDelegate>& m_delegate() const { return _delegate; }
    // Every bar layer of the current draw.
    const std::vector<std::shared_ptr<CALayer>>& arSubLayers() const { return _arSubLayers; }

    void drawRect(CGRect rect) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    void clearPlot();
    void addLabel(CGRect barFrame, const Value& value, int32_t row, int32_t col,
                  const std::shared_ptr<CPlotStyle>& style);

    std::weak_ptr<CBarChartSpaceDelegate> _delegate;
    std::vector<std::shared_ptr<CALayer>> _arSubLayers;
    std::string _ytag;
};
