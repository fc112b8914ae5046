/*
 * Builds one plan page. updateWithPlan stores the plan and replaces the header row, scroll area
 * and separator with fresh ones. needShowDetailView later fills the scroll area with the step
 * list. The step list is dropped on every update, so after updateWithPlan a caller must call
 * needShowDetailView again to show steps.
 */
#include "CRouteResultDetailView.h"

#include "UIColor.h"
#include "UIColorExtend.h"

CRouteResultDetailView::CRouteResultDetailView(CGRect frame, const MapRoutePlan& plan)
    : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    updateWithPlan(plan);
}

void CRouteResultDetailView::updateWithPlan(const MapRoutePlan& plan) {
    m_plan = plan;
    // Detaches the previous pieces; on the first call all are null and are skipped.
    for (auto* old : {static_cast<UIView*>(_headView.get()),
                      static_cast<UIView*>(_scrollView.get()), _lineView.get()})
        if (old) old->removeFromSuperview();
    _detailView.reset();
    const CGRect b = bounds();
    _headView = std::make_shared<CRouteResultCellView>(
        CGRectMake(0, 0, b.size.width, CRouteResultCellView::kHeight), m_plan);
    addSubview(_headView);
    const CGFloat top = CGRectGetMaxY(_headView->frame());
    _scrollView = std::make_shared<UIScrollView>(
        CGRectMake(0, top, b.size.width, std::max<CGFloat>(0, b.size.height - top)));
    _scrollView->setBackgroundColor(UIColor::clearColor());
    addSubview(_scrollView);
    // A 1-point separator, inset 10 on each side, drawn over the top edge of the scroll area.
    _lineView = std::make_shared<UIView>(CGRectMake(10, top, b.size.width - 20, 1));
    _lineView->setBackgroundColor(UIColorExtend::colorWithHex(kLineColor));
    addSubview(_lineView);
}

void CRouteResultDetailView::needShowDetailView() {
    if (_detailView) return;
    _detailView = std::make_shared<CRouteResultCellDetailView>(_scrollView->bounds(), m_plan);
    _scrollView->addSubview(_detailView);
    // Content size takes the step list's own size, so the list scrolls only when it is taller than
    // the area.
    _scrollView->setContentSize(_detailView->frame().size);
}
