#pragma once
// The row of one route plan: a title naming the kind of travel and how long it takes, and
// below it the one-line summary of the plan. Always 70 points high.

#include <memory>
#include <string>

#include "CRouteResultSummaryView.h"
#include "MapSearch.h"
#include "UILabel.h"
#include "UIView.h"

class CRouteResultCellView : public UIView {
public:
    static constexpr CGFloat kHeight = 70;
    static constexpr CGFloat kTitleFontSize = 16;

    CRouteResultCellView(CGRect frame, const MapRoutePlan& plan);
    std::string className() const override { return "CRouteResultCellView"; }

    // "1天2小时5分钟": each part only when above 0; "小于1分钟" when none is.
    static std::string timeToStr(const MapRouteTime& time);
    // "公交方案" for a transit plan, else "驾车" when the first segment drives, else "步行";
    // then the duration.
    static std::string titleForPlan(const MapRoutePlan& plan);

    const std::shared_ptr<UILabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<CRouteResultSummaryView>& summaryView() const { return m_summaryView; }

private:
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<CRouteResultSummaryView> m_summaryView;
};
