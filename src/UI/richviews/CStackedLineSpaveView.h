#pragma once
// The plot area of a stacked line chart, painted straight into its context: a band between
// every line and the line below it (the first resting on the bottom of the y axis) in the
// line's band colour, and the line over it. No animation, labels or touches. With a top y
// title of 0 or less nothing but the grid lines is drawn.

#include <memory>
#include <string>

#include "CChartSpaceView.h"
#include "CStackedLineChartSpaceDelegate.h"

class CStackedLineSpaveView : public CChartSpaceView {
public:
    CStackedLineSpaveView(CGRect frame, std::weak_ptr<CStackedLineChartSpaceDelegate> delegate);
    std::string className() const override { return "CStackedLineSpaveView"; }

    const std::weak_ptr<CStackedLineChartSpaceDelegate>& m_delegate() const { return _delegate; }

    void drawRect(CGRect rect) override;

private:
    std::weak_ptr<CStackedLineChartSpaceDelegate> _delegate;
};
