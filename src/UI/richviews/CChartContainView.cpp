/*
 * Creates the outer scroll view from the container's bounds and adds it as the container's
 * subview.
 */
#include "CChartContainView.h"

CChartContainView::CChartContainView(CGRect frame)
    : UIView(frame), _chartspace(std::make_shared<UIScrollView>(bounds())) {
    _chartspace->setShowsHorizontalScrollIndicator(false);
    _chartspace->setShowsVerticalScrollIndicator(false);
    _chartspace->setBounces(false);
    addSubview(_chartspace);
}
