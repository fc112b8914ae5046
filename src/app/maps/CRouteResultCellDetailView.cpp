/*
 * Lays out a route as a vertical list of rows, each an icon and wrapped text, joined by short
 * vertical lines, and sets its own height to fit. updateWithPlan removes the old rows, resets the
 * running height _contentH, and builds rows from either transit nodes or plain route steps. Each
 * row advances _contentH and records the bottom of its icon in _curLineStartY, and addConnectLine
 * reads both. So a line must be added right after the row it starts from.
 */
#include "CRouteResultCellDetailView.h"

#include <algorithm>

#include "CRouteResultSummaryView.h"
#include "TextMeasure.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImageView.h"
#include "UILabel.h"

CRouteResultCellDetailView::CRouteResultCellDetailView(CGRect frame, const MapRoutePlan& plan)
    : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    updateWithPlan(plan);
}

CGSize CRouteResultCellDetailView::tipsSize(const std::string& tips, CGFloat viewWidth) {
    // Text wraps to the view's width minus 70, and its height is capped at kMaxTextHeight.
    return measureText(tips, *UIFont::systemFontOfSize(kFontSize),
                       CGSizeMake(viewWidth - 70, kMaxTextHeight));
}

void CRouteResultCellDetailView::updateWithPlan(const MapRoutePlan& plan) {
    // Iterates over a copy, since removing children changes the list of subviews.
    auto children = subviews();
    for (const auto& child : children) child->removeFromSuperview();
    // The first row starts 10 below the top, and rows are spaced from this value.
    _contentH = 10;
    _curLineStartY = 0;
    if (plan.isTransit())
        createWithTransitRoutePlan(plan);
    else
        createWithRoutePlan(plan);
    CGRect f = frame();
    f.size.height = _contentH;
    setFrame(f);
}

void CRouteResultCellDetailView::createWithRoutePlan(const MapRoutePlan& plan) {
    for (const auto& route : plan.routes)
        for (size_t i = 0; i < route.steps.size(); ++i) {
            addViewForStep(route.steps[i]);
            // Lines join steps within one route only; there is no line between the last step of
            // one route and the first step of the next.
            if (i + 1 < route.steps.size()) addConnectLine();
        }
}

void CRouteResultCellDetailView::createWithTransitRoutePlan(const MapRoutePlan& plan) {
    const auto nodes = CRouteResultSummaryView::transitNodes(plan);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].route)
            addViewForRoute(*nodes[i].route);
        else if (nodes[i].line)
            addViewForLine(*nodes[i].line);
        if (i + 1 < nodes.size()) addConnectLine();
    }
}

void CRouteResultCellDetailView::addViewForRoute(const MapRouteSegment& route) {
    addItemViewWithImage(UIImage::imageNamed(route.type == 1 ? "map_car_small" : "map_walk_small"),
                         route.tip);
}

void CRouteResultCellDetailView::addViewForLine(const MapRouteLine& line) {
    addItemViewWithImage(UIImage::imageNamed(line.type == 1 ? "map_subway_small" : "map_bus_small"),
                         line.tip);
}

void CRouteResultCellDetailView::addViewForStep(const MapRouteStep& step) {
    addItemViewWithImage(UIImage::imageNamed("map_plan_position"), step.instruction);
}

void CRouteResultCellDetailView::addItemViewWithImage(const std::shared_ptr<UIImage>& image,
                                                      const std::string& tips) {
    const CGSize size = image ? image->size() : CGSize{};
    auto icon = std::make_shared<UIImageView>(
        CGRectMake((40 - size.width) / 2 + 10, _contentH + 10, size.width, size.height));
    icon->setImage(image);
    addSubview(icon);
    const CGSize text = tipsSize(tips, bounds().size.width);
    auto label = std::make_shared<UILabel>(CGRectMake(60, _contentH + 10, text.width, text.height));
    label->setFont(UIFont::systemFontOfSize(kFontSize));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(tips);
    addSubview(label);
    // Each row takes at least 50 plus a 10 gap. For example, 18-high text adds 60, and 72-high
    // text adds 82.
    _contentH += std::max<CGFloat>(50, text.height) + 10;
    // The next connecting line starts 5 below this icon.
    _curLineStartY = CGRectGetMaxY(icon->frame()) + 5;
}

void CRouteResultCellDetailView::addConnectLine() {
    // A 3-wide line at 28.5 is centred on x 30, the middle of the icon column. It ends at
    // _contentH + 5, which is 5 above the next icon's top at _contentH + 10.
    auto line = std::make_shared<UIView>(
        CGRectMake(28.5, _curLineStartY, 3, _contentH - _curLineStartY + 5));
    line->setBackgroundColor(UIColorExtend::colorWithHex(kLineColor));
    addSubview(line);
}
