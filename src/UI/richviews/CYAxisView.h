#pragma once
// The view of a chart's y axis: it asks the data source for one title per tick (from the
// bottom, the most negative value first), computes the ticks from the axis' full range and
// spacing, and draws the axis line, the tick marks and a label beside each tick (recreated
// at every draw). The charts scale their data by the numbers in the first and last titles.

#include <memory>
#include <string>
#include <vector>

#include "CCoordPoint.h"
#include "CYAxis.h"
#include "UIView.h"

// Where a y axis' titles come from (the chart's data source).
class CYAxisViewDelegate {
public:
    virtual ~CYAxisViewDelegate() = default;
    // One title per tick from the bottom; the tag is the axis' m_szTag. None: no ticks.
    virtual std::vector<std::string> YAxisViewTitle(const std::string& /*tag*/, CYAxis& /*axis*/) {
        return {};
    }
};

class CYAxisView : public UIView {
public:
    // A clear view with no ticks yet.
    CYAxisView(CGRect frame, std::shared_ptr<CYAxis> axis);
    std::string className() const override { return "CYAxisView"; }

    const std::shared_ptr<CYAxis>& m_yaxis() const { return _yaxis; }
    void setM_yaxis(std::shared_ptr<CYAxis> axis) { _yaxis = std::move(axis); }
    // The ticks in the order of the titles: from the bottom upwards.
    const std::vector<std::shared_ptr<CCoordPoint>>& m_arCoordpoint() const {
        return _arCoordpoint;
    }
    const std::weak_ptr<CYAxisViewDelegate>& m_delegate() const { return _delegate; }
    void setM_delegate(std::weak_ptr<CYAxisViewDelegate> delegate) {
        _delegate = std::move(delegate);
    }

    // Asks for the titles and recomputes the ticks. A full range {0, n} stacks the titles
    // up from the bottom, {-n, 0} hangs them down from the top so the last is at the top,
    // {-n, m} stacks up to |g1| + g2 + 1 titles; any other range gives none.
    void CaleYAxis();

    void drawRect(CGRect rect) override;

private:
    void addTick(CGFloat y, CGFloat left, std::string title);

    std::shared_ptr<CYAxis> _yaxis;
    std::vector<std::shared_ptr<CCoordPoint>> _arCoordpoint;
    std::weak_ptr<CYAxisViewDelegate> _delegate;
};
