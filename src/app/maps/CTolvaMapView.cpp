/*
 * Extends the map view with helpers for fitting, centring and drawing routes, plus static
 * factories the delegate uses to build annotation views. Added annotations are filtered to valid
 * coordinates. Fitting takes the bounding rectangle of the valid coordinates and pads it by
 * curEdgeInsets plus a fixed margin, so panels laid over the map must set curEdgeInsets before
 * fitting. Route display clears all annotations and overlays first, then adds the end, step or
 * stop markers and a single polyline built from the route's valid points. A long press is turned
 * into a coordinate and handed to the delegate only if the delegate declared that operation.
 */
#include "CTolvaMapView.h"

#include <algorithm>
#include <cmath>

#include "CTolvaMapAnnotationView.h"
#include "MapGeometry.h"
#include "MapIcons.h"
#include "UIImage.h"
#include "UIImageInternalMethod.h"

namespace {

// The image of an annotation kind: the bundle's picture, or the map's pin where the bundle
// has none.
std::shared_ptr<UIImage> tolvaMapViewImageNamed(const std::string& name) {
    // A name the bundle lacks gives an empty image, not none.
    auto image = UIImage::imageNamed(name);
    // An image with zero width or height counts as missing, so the fallback pin is used instead.
    if (image && image->size().width > 0 && image->size().height > 0) return image;
    return MapIcons::image("icon_pin");
}

void tolvaMapViewAppendPoints(std::vector<MapPoint>& buffer,
                              const std::vector<CLLocationCoordinate2D>& points) {
    // Invalid coordinates are skipped without notice, so the polyline joins the points on either
    // side of such a gap.
    for (const auto& c : points)
        if (CTolvaMapAnnotation::isValidCoordinate(c)) buffer.push_back(MapPointForCoordinate(c));
}

}  // namespace

CTolvaMapView::CTolvaMapView(CGRect frame) : MapView(frame) {}

void CTolvaMapView::setTolvaDelegate(std::weak_ptr<CTolvaMapViewDelegate> delegate) {
    m_tolvaDelegate = delegate;
    // The delegate is stored twice: the typed weak pointer serves the program's own operations,
    // and the base copy serves the map's callbacks. If the pointer has already expired, the map's
    // delegate becomes empty as well.
    setDelegate(std::weak_ptr<MapViewDelegate>(delegate.lock()));
}

void CTolvaMapView::addAnnotations(const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    // Added together: the views are placed once, not once per annotation.
    std::vector<std::shared_ptr<MapAnnotation>> valid;
    valid.reserve(annotations.size());
    for (const auto& a : annotations)
        if (a && CTolvaMapAnnotation::isValidCoordinate(a->coordinate())) valid.push_back(a);
    MapView::addAnnotations(valid);
}

void CTolvaMapView::removeAllAnnotation() {
    // The list is taken as a copy before removal, so changes the removal makes to the map's list
    // cannot disturb it.
    auto all = annotations();
    removeAnnotations(all);
}

void CTolvaMapView::removeAllOverlay() {
    auto all = overlays();
    // Iterates over a copy, because each removeOverlay may change the map's own list.
    for (const auto& o : all) removeOverlay(o);
}

std::optional<MapRect> CTolvaMapView::fittingRectForAnnotations(
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    bool any = false;
    double minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
    for (const auto& a : annotations) {
        if (!a) continue;
        const CLLocationCoordinate2D c = a->coordinate();
        if (!CTolvaMapAnnotation::isValidCoordinate(c)) continue;
        // The first valid coordinate seeds all four bounds. Starting them at 0 would pull the
        // equator and the zero meridian into the box.
        if (!any) {
            minLat = maxLat = c.latitude;
            minLon = maxLon = c.longitude;
            any = true;
            continue;
        }
        minLat = std::min(minLat, c.latitude);
        maxLat = std::max(maxLat, c.latitude);
        minLon = std::min(minLon, c.longitude);
        maxLon = std::max(maxLon, c.longitude);
    }
    if (!any) return std::nullopt;
    // Example: points (31.2, 121.4) and (31.3, 121.5) give the corners nw = (31.3, 121.4) and se =
    // (31.2, 121.5). The rectangle's size is se minus nw in map points, and it is zero for a
    // single point.
    const MapPoint nw = MapPointForCoordinate({maxLat, minLon});
    const MapPoint se = MapPointForCoordinate({minLat, maxLon});
    return MapRect{nw, MapSize{se.x - nw.x, se.y - nw.y}};
}

UIEdgeInsets CTolvaMapView::fittingPadding() const {
    // Example: insets {64, 0, 120, 0} become {74, 10, 130, 10}.
    return UIEdgeInsets{m_curEdgeInsets.top + kFitMargin, m_curEdgeInsets.left + kFitMargin,
                        m_curEdgeInsets.bottom + kFitMargin, m_curEdgeInsets.right + kFitMargin};
}

void CTolvaMapView::adjustVisibleAreaWithAnnotations(
    const std::vector<std::shared_ptr<MapAnnotation>>& annotations) {
    if (auto rect = fittingRectForAnnotations(annotations))
        setVisibleMapRect(*rect, fittingPadding(), true);
}

void CTolvaMapView::adjustVisibleAreaWithCoordine(const CLLocationCoordinate2D& coordinate,
                                                  bool animated) {
    // The span is fixed at kCentreSpan in both latitude and longitude, so the zoom resets whatever
    // the current scale is.
    setRegion(MapCoordinateRegion{coordinate, MapCoordinateSpan{kCentreSpan, kCentreSpan}},
              animated);
}

void CTolvaMapView::displayRoutePlan(const std::shared_ptr<MapRouteResult>& result, size_t index,
                                     int32_t type) {
    // The map is cleared even when result is null, so a missing result leaves an empty map.
    removeAllAnnotation();
    removeAllOverlay();
    if (!result) return;
    // Types 0 and 2 both draw the result's first plan and ignore index. Type 1 draws the plan at
    // index. An index past the plans, or any other type, leaves the map cleared.
    if (type == 0 || type == 2) {
        displayCarRoutePlan(result);
    } else if (type == 1 && index < result->plans().size()) {
        displayTransitRoutePlan(result->plans()[index]);
    }
}

void CTolvaMapView::displayCarRoutePlan(const std::shared_ptr<MapRouteResult>& result) {
    // The map is cleared again because this method can also be called directly.
    removeAllAnnotation();
    removeAllOverlay();
    if (!result) return;
    auto start = std::make_shared<CTolvaRouteAnnotation>(RouteAnnotationTypeStart,
                                                         result->startNode().pt, "起点");
    auto end = std::make_shared<CTolvaRouteAnnotation>(RouteAnnotationTypeEnd, result->endNode().pt,
                                                       "终点");
    // Start goes first and end last, so the step markers fall between them in the list.
    std::vector<std::shared_ptr<MapAnnotation>> markers{start};
    std::vector<MapPoint> points;
    // Only the first route of the first plan is drawn. With no plans, the map gets just the two
    // end markers and a polyline built from an empty point list.
    if (!result->plans().empty() && !result->plans()[0].routes.empty()) {
        const MapRouteSegment& route = result->plans()[0].routes[0];
        for (const auto& part : route.points) tolvaMapViewAppendPoints(points, part);
        for (const auto& step : route.steps)
            markers.push_back(std::make_shared<CTolvaRouteAnnotation>(
                RouteAnnotationTypeStep, step.point, step.instruction, step.direction * 30));
    }
    markers.push_back(end);
    addAnnotations(markers);
    addOverlay(MapPolyline::polylineWithPoints(points.data(), points.size()));
    // The view is fitted to the start and end markers only, not to the step markers.
    adjustVisibleAreaWithAnnotations({start, end});
}

void CTolvaMapView::displayTransitRoutePlan(const MapRoutePlan& plan) {
    removeAllAnnotation();
    removeAllOverlay();
    auto start =
        std::make_shared<CTolvaRouteAnnotation>(RouteAnnotationTypeStart, plan.startPt, "起点");
    auto end = std::make_shared<CTolvaRouteAnnotation>(RouteAnnotationTypeEnd, plan.endPt, "终点");
    std::vector<std::shared_ptr<MapAnnotation>> markers{start, end};
    std::vector<MapPoint> points;
    const size_t lines = plan.lines.size();
    for (size_t i = 0; i < lines; ++i) {
        const MapRouteLine& line = plan.lines[i];
        // routes[i] is taken as the leg that comes before line i, and routes[lines] as the leg
        // after the last line. The points therefore run leg, line, leg, line, …, leg, and a
        // missing leg is simply left out.
        if (i < plan.routes.size())
            for (const auto& part : plan.routes[i].points) tolvaMapViewAppendPoints(points, part);
        tolvaMapViewAppendPoints(points, line.points);
        // A nonzero line type gets rail markers and zero gets bus markers. Each line adds one
        // get-on marker and one get-off marker.
        const int32_t stopType = line.type != 0 ? RouteAnnotationTypeRail : RouteAnnotationTypeBus;
        markers.push_back(
            std::make_shared<CTolvaRouteAnnotation>(stopType, line.getOnStop.pt, line.tip));
        // The get-off marker carries the tip of the following leg. After the last leg, its text is
        // empty.
        const std::string offTip =
            i + 1 < plan.routes.size() ? plan.routes[i + 1].tip : std::string();
        markers.push_back(
            std::make_shared<CTolvaRouteAnnotation>(stopType, line.getOffStop.pt, offTip));
    }
    // The leg after the last line, if there is one, closes the point list.
    if (lines < plan.routes.size())
        for (const auto& part : plan.routes[lines].points) tolvaMapViewAppendPoints(points, part);
    addAnnotations(markers);
    addOverlay(MapPolyline::polylineWithPoints(points.data(), points.size()));
    // Unlike the car plan, the transit plan is fitted to all of its markers.
    adjustVisibleAreaWithAnnotations(markers);
}

void CTolvaMapView::longPress(UIGestureRecognizer& recognizer) {
    // Only the Began state reports, so one press gives one callback rather than one for each
    // movement.
    if (recognizer.state() != UIGestureRecognizerState::Began) return;
    const CLLocationCoordinate2D coordinate = convertPoint(recognizer.locationInView(this));
    auto delegate = m_tolvaDelegate.lock();
    // The delegate is held weakly. If it is gone, or it did not declare OnLongClick, the press is
    // ignored.
    if (delegate && delegate->respondsTolva(TolvaMapViewOp::OnLongClick))
        delegate->tolvaMapViewOnLongClick(*this, coordinate);
}

// These strings serve as reuse identifiers and, for the non-bubble kinds, as image names too.
std::string CTolvaMapView::annotationIdentifier(int32_t type) {
    switch (type) {
        case MapAnnotationTypeInserted:
            return "map_annotation_insertblue";
        case MapAnnotationTypeFakeInserted:
            return "map_annotation_fakeinsert";
        case MapAnnotationTypeStore:
            return "map_annotation_store";
        case MapAnnotationTypeCollected:
            return "map_annotation_collected";
        case MapAnnotationTypeMyPosition:
            return "icon_center_point";
        case MapAnnotationTypeBubble:
            return "map_annotation_bubble";
        default:
            // Unknown kinds give an empty string, which tolvaViewForAnnotation turns into no view
            // at all.
            return {};
    }
}

std::string CTolvaMapView::routeIdentifier(int32_t type) {
    switch (type) {
        case RouteAnnotationTypeStart:
            return "start_node";
        case RouteAnnotationTypeEnd:
            return "end_node";
        case RouteAnnotationTypeBus:
            return "bus_node";
        case RouteAnnotationTypeRail:
            return "rail_node";
        case RouteAnnotationTypeStep:
            return "route_node";
        case RouteAnnotationTypeWayPoint:
            return "waypoint_node";
        default:
            return {};
    }
}

std::shared_ptr<MapAnnotationView> CTolvaMapView::tolvaViewForAnnotation(
    MapView& mapView, const std::shared_ptr<MapAnnotation>& annotation) {
    if (auto route = std::dynamic_pointer_cast<CTolvaRouteAnnotation>(annotation)) {
        const std::string identifier = routeIdentifier(route->type());
        if (identifier.empty()) return nullptr;
        // The table is indexed directly by the marker type, so entry n must be the icon for type
        // value n.
        static const char* const kIcons[] = {"icon_start", "icon_end",       "icon_bus",
                                             "icon_rail",  "icon_direction", "icon_waypoint"};
        auto icon = MapIcons::image(kIcons[route->type()]);
        auto view = mapView.dequeueReusableAnnotationView(identifier);
        // fresh decides whether the fixed icon still has to be set, because a reused view with the
        // same identifier already shows it.
        const bool fresh = !view;
        if (fresh)
            view = std::make_shared<MapAnnotationView>(annotation, identifier);
        else
            view->setAnnotation(annotation);
        // Types from Step onward rotate per marker, so their image is rebuilt even on a reused
        // view.
        if (route->type() >= RouteAnnotationTypeStep) {
            view->setImage(UIImageInternalMethod::imageRotatedByDegrees(icon, route->degree()));
        } else if (fresh) {
            view->setImage(icon);
            // Start and end icons are raised by half their height so their bottom edge marks the
            // point. Other fixed icons stay centred on it.
            if (route->type() <= RouteAnnotationTypeEnd)
                view->setCenterOffset({0, -view->bounds().size.height / 2});
        }
        view->setCanShowCallout(false);
        return view;
    }
    auto tolva = std::dynamic_pointer_cast<CTolvaMapAnnotation>(annotation);
    if (!tolva) return nullptr;
    const int32_t type = tolva->type();
    const std::string identifier = annotationIdentifier(type);
    if (identifier.empty()) return nullptr;
    // A bubble view sizes itself from the annotation's alias name, so no image or offset is set
    // here.
    if (type == MapAnnotationTypeBubble) {
        auto view = mapView.dequeueReusableAnnotationView(identifier);
        if (view)
            view->setAnnotation(annotation);
        else
            view = std::make_shared<CTolvaMapAnnotationView>(annotation, identifier);
        view->setCanShowCallout(false);
        return view;
    }
    auto view = mapView.dequeueReusableAnnotationView(identifier);
    if (view) {
        view->setAnnotation(annotation);
    } else {
        view = std::make_shared<MapAnnotationView>(annotation, identifier);
        // The own-position marker takes its image from the map's icon set. The other kinds look in
        // the bundle first.
        view->setImage(type == MapAnnotationTypeMyPosition ? MapIcons::image(identifier)
                                                           : tolvaMapViewImageNamed(identifier));
    }
    // The offset is set on reused views too, so the pin's bottom edge always sits on the
    // coordinate.
    view->setCenterOffset({0, -view->bounds().size.height / 2});
    view->setCanShowCallout(false);
    if (type == MapAnnotationTypeInserted || type == MapAnnotationTypeFakeInserted) {
        // Drops in: from a line on the point to the whole pin standing on it.
        const CGFloat h = view->bounds().size.height;
        // The scale applies before the translation. The view flattens about its centre, then moves
        // down half its height onto its bottom edge.
        view->setTransform(
            CGAffineTransformScale(CGAffineTransformMakeTranslation(0, h / 2), 1, 0.001));
        // The animation holds only a weak reference, so a view dropped from the map before the
        // animation runs is not kept alive by it.
        auto weak = std::weak_ptr<MapAnnotationView>(view);
        UIView::animateWithDuration(kAppearDuration, [weak] {
            if (auto v = weak.lock()) v->setTransform(CGAffineTransformIdentity);
        });
    } else if (type == MapAnnotationTypeStore || type == MapAnnotationTypeCollected) {
        // A reused view also restarts from transparent, then fades to opaque over kAppearDuration.
        view->setAlpha(0);
        auto weak = std::weak_ptr<MapAnnotationView>(view);
        UIView::animateWithDuration(kAppearDuration, [weak] {
            if (auto v = weak.lock()) v->setAlpha(1);
        });
    }
    return view;
}
