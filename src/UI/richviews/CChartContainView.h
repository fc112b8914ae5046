#pragma once
// The view a built chart lives in: it holds the chart's outer scroll view, made with the
// container's bounds, without scroll indicators and without bouncing.

#include <memory>
#include <string>

#include "UIScrollView.h"
#include "UIView.h"

class CChartContainView : public UIView {
public:
    explicit CChartContainView(CGRect frame = CGRect{});
    std::string className() const override { return "CChartContainView"; }

    const std::shared_ptr<UIScrollView>& m_chartspace() const { return _chartspace; }

private:
    std::shared_ptr<UIScrollView> _chartspace;
};
