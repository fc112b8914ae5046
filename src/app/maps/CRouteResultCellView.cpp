/*
 * Builds one plan's row. The constructor keeps the frame's origin and width but forces the height
 * to kHeight. It fills a 25-point title label from titleForPlan and places the summary view
 * directly beneath it. Both string helpers are static, so they can be used without a view.
 */
#include "CRouteResultCellView.h"

#include "UIColor.h"
#include "UIFont.h"

CRouteResultCellView::CRouteResultCellView(CGRect frame, const MapRoutePlan& plan)
    : UIView(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width, kHeight)) {
    setBackgroundColor(UIColor::clearColor());
    const CGFloat width = frame.size.width;
    // The 10-point side insets put the title at y 10 to 35, so the summary view at y 35 starts
    // right where the title ends.
    m_titleLabel = std::make_shared<UILabel>(CGRectMake(10, 10, width - 20, 25));
    m_titleLabel->setFont(UIFont::systemFontOfSize(kTitleFontSize));
    m_titleLabel->setBackgroundColor(UIColor::clearColor());
    m_titleLabel->setText(titleForPlan(plan));
    addSubview(m_titleLabel);
    m_summaryView = std::make_shared<CRouteResultSummaryView>(CGRectMake(0, 35, width, 25), plan);
    addSubview(m_summaryView);
}

std::string CRouteResultCellView::timeToStr(const MapRouteTime& time) {
    std::string text;
    // Parts that are 0 add nothing, e.g. days 0, hours 2, minutes 0 gives "2小时".
    if (time.days > 0) text += std::to_string(time.days) + "天";
    if (time.hours > 0) text += std::to_string(time.hours) + "小时";
    if (time.minutes > 0) text += std::to_string(time.minutes) + "分钟";
    if (text.empty()) text = "小于1分钟";
    return text;
}

std::string CRouteResultCellView::titleForPlan(const MapRoutePlan& plan) {
    if (plan.isTransit()) return "公交方案" + timeToStr(plan.time);
    // An empty segment list counts as walking; only a first segment of type 1 is taken as driving.
    const bool driving = !plan.routes.empty() && plan.routes.front().type == 1;
    return (driving ? "驾车" : "步行") + timeToStr(plan.time);
}
