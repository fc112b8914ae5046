#pragma once
// The steps of a route plan as a column of items, each an icon with its instruction, joined
// by blue connecting lines. A driving or walking plan lists the steps of every segment; a
// transit plan lists its walks and rides in order. The view is as tall as its items.

#include <memory>
#include <string>

#include "MapSearch.h"
#include "UIImage.h"
#include "UIView.h"

class CRouteResultCellDetailView : public UIView {
public:
    static constexpr CGFloat kFontSize = 14;
    static constexpr CGFloat kMaxTextHeight = 300;
    static constexpr uint32_t kLineColor = 0x4A99D3;

    CRouteResultCellDetailView(CGRect frame, const MapRoutePlan& plan);
    std::string className() const override { return "CRouteResultCellDetailView"; }

    // Builds the items anew for the plan.
    void updateWithPlan(const MapRoutePlan& plan);
    void createWithRoutePlan(const MapRoutePlan& plan);
    void createWithTransitRoutePlan(const MapRoutePlan& plan);
    void addViewForRoute(const MapRouteSegment& route);
    void addViewForLine(const MapRouteLine& line);
    void addViewForStep(const MapRouteStep& step);
    void addItemViewWithImage(const std::shared_ptr<UIImage>& image, const std::string& tips);
    void addConnectLine();

    // The size of an instruction's label in a view of the width: wrapped, at most 300 high.
    static CGSize tipsSize(const std::string& tips, CGFloat viewWidth);

    CGFloat m_contentH() const { return _contentH; }
    CGFloat m_curLineStartY() const { return _curLineStartY; }

private:
    CGFloat _curLineStartY = 0;
    CGFloat _contentH = 10;
};
