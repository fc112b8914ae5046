#pragma once
// One page of the plan pages: the plan's row at the top and, below a line, its steps in a
// scroll view (made when first needed).

#include <memory>
#include <string>

#include "CRouteResultCellDetailView.h"
#include "CRouteResultCellView.h"
#include "MapSearch.h"
#include "UIScrollView.h"
#include "UIView.h"

class CRouteResultDetailView : public UIView {
public:
    static constexpr uint32_t kLineColor = 0x72767D;

    CRouteResultDetailView(CGRect frame, const MapRoutePlan& plan);
    std::string className() const override { return "CRouteResultDetailView"; }

    void updateWithPlan(const MapRoutePlan& plan);
    // Makes the step list once.
    void needShowDetailView();
    CGFloat headViewHeight() const { return CRouteResultCellView::kHeight; }

    const MapRoutePlan& plan() const { return m_plan; }
    const std::shared_ptr<CRouteResultCellView>& m_headView() const { return _headView; }
    const std::shared_ptr<UIScrollView>& m_scrollView() const { return _scrollView; }
    const std::shared_ptr<CRouteResultCellDetailView>& m_detailView() const { return _detailView; }

private:
    std::shared_ptr<CRouteResultCellView> _headView;
    std::shared_ptr<UIScrollView> _scrollView;
    std::shared_ptr<CRouteResultCellDetailView> _detailView;
    std::shared_ptr<UIView> _lineView;
    MapRoutePlan m_plan;
};
