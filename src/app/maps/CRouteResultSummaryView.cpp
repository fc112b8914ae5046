/*
 * Builds the one-line plan summary. A non-transit plan gets a single distance label. For transit,
 * transitNodes orders the pieces, and nodeWidth, arrowWidth and ellipsisWidth measure them from
 * the same images and font the views are built with. layoutTransitNodes turns those widths into x
 * positions, and createWithTransitRoutePlan builds each view and centres it vertically at its x.
 * Measurement and building must use the same icon names and font, or the computed positions would
 * not match the views drawn.
 */
#include "CRouteResultSummaryView.h"

#include <cstdio>

#include "TextMeasure.h"
#include "UIColor.h"
#include "UIColorExtend.h"
#include "UIFont.h"
#include "UIImage.h"
#include "UIImageView.h"
#include "UILabel.h"

namespace {

// Every image lookup goes through here, so measuring and drawing see the same image; the callers
// shown treat a null image as zero size.
std::shared_ptr<UIImage> routeSummaryImage(const std::string& name) {
    return UIImage::imageNamed(name);
}

CGSize routeSummaryImageSize(const std::string& name) {
    auto image = routeSummaryImage(name);
    return image ? image->size() : CGSize{};
}

std::string routeSummaryRouteIcon(const MapRouteSegment& route) {
    // Only type 1 draws the car; every other type draws the walker.
    return route.type == 1 ? "map_car_small" : "map_walk_small";
}

std::string routeSummaryLineIcon(const MapRouteLine& line) {
    // Only type 1 draws the subway icon; every other type draws the bus.
    return line.type == 1 ? "map_subway_small" : "map_bus_small";
}

}  // namespace

CRouteResultSummaryView::CRouteResultSummaryView(CGRect frame, const MapRoutePlan& plan)
    : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    if (plan.isTransit())
        createWithTransitRoutePlan(plan);
    else
        createWithRoutePlan(plan);
}

std::string CRouteResultSummaryView::distanceText(int metres) {
    char buffer[64];
    // E.g. 12345 metres prints as 12.3 followed by the unit.
    std::snprintf(buffer, sizeof buffer, "%.1f公里", metres / 1000.0);
    return buffer;
}

std::vector<CRouteResultSummaryView::Node> CRouteResultSummaryView::transitNodes(
    const MapRoutePlan& plan) {
    std::vector<Node> nodes;
    // Alternates segment and line at each index, and extra lines follow one after another, e.g. 3
    // segments and 2 lines give s0 l0 s1 l1 s2. The nodes point into plan, so plan must outlive
    // them.
    const size_t count = std::max(plan.routes.size(), plan.lines.size());
    for (size_t i = 0; i < count; ++i) {
        if (i < plan.routes.size()) nodes.push_back({&plan.routes[i], nullptr});
        if (i < plan.lines.size()) nodes.push_back({nullptr, &plan.lines[i]});
    }
    return nodes;
}

CRouteResultSummaryView::Layout CRouteResultSummaryView::layoutTransitNodes(
    const std::vector<CGFloat>& nodeWidths, CGFloat arrowWidth, CGFloat ellipsisWidth,
    CGFloat width) {
    Layout layout;
    // The right limit mirrors the 10-point start margin.
    const CGFloat limit = width - kStartX;
    CGFloat x = kStartX;
    bool early = false;
    for (size_t i = 0; i < nodeWidths.size(); ++i) {
        const CGFloat w = nodeWidths[i];
        const bool last = i + 1 == nodeWidths.size();
        // A node that is not last must also leave room for 10 points of gaps, an arrow and the
        // ellipsis. E.g. limit 190, arrow 10, ellipsis 15: a 40-wide node at x 150 needs 225 and
        // ends the line. So once a non-last node is placed, the ellipsis after its arrow fits.
        if (x + w > limit || (!last && x + w + 10 + arrowWidth + ellipsisWidth > limit)) {
            early = true;
            break;
        }
        layout.nodeX.push_back(x);
        // Each piece is followed by a kGap gap.
        x += w + kGap;
        if (!last) {
            layout.arrowX.push_back(x);
            x += arrowWidth + kGap;
        }
    }
    // On an early stop every placed node has its arrow, so the ellipsis goes after the last arrow,
    // or at x 10 when the first node already fails. When every node fits, ellipsisX stays empty.
    if (early) layout.ellipsisX = x;
    return layout;
}

CGFloat CRouteResultSummaryView::nodeWidth(const Node& node) {
    if (node.route) return routeSummaryImageSize(routeSummaryRouteIcon(*node.route)).width;
    // A node with neither a segment nor a line measures 0, matching the empty view built for it.
    if (!node.line) return 0;
    const CGFloat icon = routeSummaryImageSize(routeSummaryLineIcon(*node.line)).width;
    // Must equal summaryViewForLine's width: icon, gap, then the title in the same font.
    return icon + kGap +
           measureTextLine(node.line->title, *UIFont::systemFontOfSize(kFontSize)).width;
}

CGFloat CRouteResultSummaryView::arrowWidth() {
    return routeSummaryImageSize("map_dir_small").width;
}

CGFloat CRouteResultSummaryView::ellipsisWidth() {
    return measureTextLine("...", *UIFont::systemFontOfSize(kFontSize)).width;
}

void CRouteResultSummaryView::createWithRoutePlan(const MapRoutePlan& plan) {
    const CGRect b = bounds();
    // A 10-point inset on each side, at full height.
    auto label = std::make_shared<UILabel>(CGRectMake(10, 0, b.size.width - 20, b.size.height));
    label->setFont(UIFont::systemFontOfSize(kFontSize));
    label->setTextColor(UIColorExtend::colorWithHex(kDistanceColor));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(distanceText(plan.distance));
    addSubview(label);
}

void CRouteResultSummaryView::createWithTransitRoutePlan(const MapRoutePlan& plan) {
    const std::vector<Node> nodes = transitNodes(plan);
    std::vector<CGFloat> widths;
    for (const Node& node : nodes) widths.push_back(nodeWidth(node));
    // Stored so layout() can report where the pieces went.
    m_layout = layoutTransitNodes(widths, arrowWidth(), ellipsisWidth(), bounds().size.width);
    const CGFloat h = bounds().size.height;
    auto place = [&](const std::shared_ptr<UIView>& view, CGFloat x) {
        CGRect f = view->frame();
        // Only the origin changes; each piece keeps its own size and is centred in the summary's
        // height.
        f.origin = CGPointMake(x, (h - f.size.height) / 2);
        view->setFrame(f);
        addSubview(view);
    };
    for (size_t i = 0; i < m_layout.nodeX.size(); ++i) {
        place(summaryViewForNode(nodes[i]), m_layout.nodeX[i]);
        // When every node fits there is one arrow fewer than nodes, so the last node gets none.
        if (i < m_layout.arrowX.size()) place(dirView(), m_layout.arrowX[i]);
    }
    if (m_layout.ellipsisX) place(ellipsisView(), *m_layout.ellipsisX);
}

std::shared_ptr<UIView> CRouteResultSummaryView::summaryViewForNode(const Node& node) {
    if (node.route) return summaryViewForRoute(*node.route);
    if (node.line) return summaryViewForLine(*node.line);
    // An empty, zero-size view so the node still has a view at its position.
    return std::make_shared<UIView>();
}

std::shared_ptr<UIView> CRouteResultSummaryView::summaryViewForRoute(const MapRouteSegment& route) {
    const CGFloat h = bounds().size.height;
    auto image = routeSummaryImage(routeSummaryRouteIcon(route));
    const CGSize size = image ? image->size() : CGSize{};
    // The wrapper spans the full height, so place sets it at y 0 and the icon is centred inside
    // it.
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, size.width, h));
    view->setBackgroundColor(UIColor::clearColor());
    auto icon = std::make_shared<UIImageView>(
        CGRectMake(0, (h - size.height) / 2, size.width, size.height));
    icon->setImage(image);
    view->addSubview(icon);
    return view;
}

std::shared_ptr<UIView> CRouteResultSummaryView::summaryViewForLine(const MapRouteLine& line) {
    const CGFloat h = bounds().size.height;
    auto image = routeSummaryImage(routeSummaryLineIcon(line));
    const CGSize size = image ? image->size() : CGSize{};
    auto font = UIFont::systemFontOfSize(kFontSize);
    const CGSize text = measureTextLine(line.title, *font);
    // The width matches nodeWidth for a line, so the laid-out gaps hold.
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, size.width + kGap + text.width, h));
    view->setBackgroundColor(UIColor::clearColor());
    auto icon = std::make_shared<UIImageView>(
        CGRectMake(0, (h - size.height) / 2, size.width, size.height));
    icon->setImage(image);
    view->addSubview(icon);
    auto label = std::make_shared<UILabel>(
        CGRectMake(size.width + kGap, (h - text.height) / 2, text.width, text.height));
    label->setFont(font);
    label->setTextColor(UIColorExtend::colorWithHex(kLineNameColor));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(line.title);
    view->addSubview(label);
    return view;
}

std::shared_ptr<UIView> CRouteResultSummaryView::ellipsisView() {
    auto font = UIFont::systemFontOfSize(kFontSize);
    const CGSize size = measureTextLine("...", *font);
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, size.width, size.height));
    label->setFont(font);
    label->setTextColor(UIColorExtend::colorWithHex(kLineNameColor));
    label->setBackgroundColor(UIColor::clearColor());
    label->setText("...");
    // Returned at the origin; place moves it to the ellipsis x.
    return label;
}

std::shared_ptr<UIView> CRouteResultSummaryView::dirView() {
    auto image = routeSummaryImage("map_dir_small");
    const CGSize size = image ? image->size() : CGSize{};
    // Sized to the arrow image so place can centre it; a missing image gives a zero size, as
    // arrowWidth measures.
    auto view = std::make_shared<UIImageView>(CGRectMake(0, 0, size.width, size.height));
    view->setImage(image);
    return view;
}
