#pragma once
// The one-line summary of a route plan. A driving or walking plan reads as its distance
// ("12.3公里"); a transit plan as its walks and rides one after another, joined by arrows:
// a walk or drive by its icon, a ride by its icon and line name. What does not fit the line
// ends in "...".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MapSearch.h"
#include "UIView.h"

class CRouteResultSummaryView : public UIView {
public:
    static constexpr CGFloat kFontSize = 14;
    static constexpr uint32_t kDistanceColor = 0x72767D;
    static constexpr uint32_t kLineNameColor = 0x878787;
    static constexpr CGFloat kStartX = 10;
    static constexpr CGFloat kGap = 5;

    // One step of a transit plan: a walk (or drive) or a ride.
    struct Node {
        const MapRouteSegment* route = nullptr;
        const MapRouteLine* line = nullptr;
    };
    // Where the pieces of a transit summary go: the x of each placed node (the first ones,
    // in order), of each arrow after them, and of the ellipsis when not every node fits.
    struct Layout {
        std::vector<CGFloat> nodeX;
        std::vector<CGFloat> arrowX;
        std::optional<CGFloat> ellipsisX;
    };

    CRouteResultSummaryView(CGRect frame, const MapRoutePlan& plan);
    std::string className() const override { return "CRouteResultSummaryView"; }

    // "%.1f公里" of the metres.
    static std::string distanceText(int metres);
    // Segment 0, line 0, segment 1, line 1, ..., the last segment.
    static std::vector<Node> transitNodes(const MapRoutePlan& plan);
    // Lays nodes of the widths out from x = 10 within width - 10: a node that does not fit,
    // or (not being the last) leaves no room for an arrow and the ellipsis after it, ends the
    // line with the ellipsis.
    static Layout layoutTransitNodes(const std::vector<CGFloat>& nodeWidths, CGFloat arrowWidth,
                                     CGFloat ellipsisWidth, CGFloat width);
    // The width the node's view takes (icon, or icon, gap and line name).
    static CGFloat nodeWidth(const Node& node);
    static CGFloat arrowWidth();
    static CGFloat ellipsisWidth();

    void createWithRoutePlan(const MapRoutePlan& plan);
    void createWithTransitRoutePlan(const MapRoutePlan& plan);
    std::shared_ptr<UIView> summaryViewForNode(const Node& node);
    std::shared_ptr<UIView> summaryViewForRoute(const MapRouteSegment& route);
    std::shared_ptr<UIView> summaryViewForLine(const MapRouteLine& line);
    std::shared_ptr<UIView> ellipsisView();
    std::shared_ptr<UIView> dirView();

    // The layout of the transit summary shown (empty for a driving or walking plan).
    const Layout& layout() const { return m_layout; }

private:
    Layout m_layout;
};
