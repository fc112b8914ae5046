#pragma once
// The plot area of a chart: the common base of the bar, line, stacked line and pie views.
// It knows the chart's two axis views (without keeping them alive), computes their ticks
// when they are assigned, holds the touchable plot elements and draws the grid lines.

#include <memory>
#include <string>
#include <vector>

#include "CCoordPoint.h"
#include "CPlotView.h"
#include "CXAxisView.h"
#include "CYAxisView.h"
#include "UIView.h"

class CGContext;

class CChartSpaceView : public UIView {
public:
    explicit CChartSpaceView(CGRect frame = CGRect{});
    std::string className() const override { return "CChartSpaceView"; }

    std::shared_ptr<CXAxisView> m_xaxisview() const { return _xaxisview.lock(); }
    // Stores the view and computes its ticks (a chart without axes overrides both to ignore
    // them).
    virtual void setM_xaxisview(const std::shared_ptr<CXAxisView>& view);
    std::shared_ptr<CYAxisView> m_yaxisview() const { return _yaxisview.lock(); }
    virtual void setM_yaxisview(const std::shared_ptr<CYAxisView>& view);
    // The touchable plot elements (bars, line points).
    std::vector<std::shared_ptr<CPlotView>>& m_arPlot() { return _arPlot; }
    const std::vector<std::shared_ptr<CPlotView>>& m_arPlot() const { return _arPlot; }

    // A vertical grid line through every x tick but the one of value zero, over the view's
    // height, in the style of the x axis' m_auxiliary (none: no lines).
    void DrawXAxisAuxiliaryLine(CGContext& context) const;
    // A horizontal grid line through every y tick but the zero tick, over the view's width.
    void DrawYAxisAuxiliaryLine(CGContext& context) const;
    // The y tick of value zero: the bottom one for a range {0, n}, the top one for {-n, 0},
    // the one at index n for {-n, m}; none otherwise or when there is no such tick.
    std::shared_ptr<CCoordPoint> ChartYAxisBasePoint() const;

    // Draws the grid lines; the chart kinds draw their plots over them.
    void drawRect(CGRect rect) override;

protected:
    std::weak_ptr<CXAxisView> _xaxisview;
    std::weak_ptr<CYAxisView> _yaxisview;
    std::vector<std::shared_ptr<CPlotView>> _arPlot;
};
