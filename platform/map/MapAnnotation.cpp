/*
 * Implements annotation views, the bounding boxes of overlays, the factories of polylines and
 * polygons, and overlay drawing. The factories drop unusable input points before building the
 * shape, so shapes hold only finite map points. Boxes are in map points; a circle's radius in
 * metres is converted with the scale at its centre's latitude. An overlay view first tests its
 * padded box against the map view's visible map rect, then builds one path in view points and
 * fills it, strokes it, or both.
 */
#include "MapAnnotation.h"

#include <algorithm>
#include <cmath>

#include "CGContext.h"
#include "MapView.h"
#include "UIGraphics.h"

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                     std::string reuseIdentifier)
    : UIView(CGRect{}),
      m_annotation(std::move(annotation)),
      m_reuseIdentifier(std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

// The centre is read before the bounds change and set again after it, so a new image grows or
// shrinks around the same point; no image gives a zero size.
void MapAnnotationView::setImage(std::shared_ptr<UIImage> image) {
    m_image = std::move(image);
    const CGPoint c = center();
    const CGSize size = m_image ? m_image->size() : CGSize{};
    setBounds({{0, 0}, size});
    setCenter(c);
    setNeedsDisplay();
}

// Only records the flag; the animated argument is not used here.
void MapAnnotationView::setSelected(bool selected, bool) {
    m_selected = selected;
}

void MapAnnotationView::drawRect(CGRect) {
    if (m_image) m_image->drawInRect(bounds());
}

// --- Overlays ------------------------------------------------------------------------------------

MapRect MapCircle::boundingMapRect() const {
    // Example: a 100 m radius at 2 map points per metre gives r = 200, a 400 by 400 box centred on
    // the centre's map point.
    const MapPoint c = MapPointForCoordinate(m_center);
    const double r = m_radius * MapPointsPerMeterAtLatitude(m_center.latitude);
    return {{c.x - r, c.y - r}, {2 * r, 2 * r}};
}

MapMultiPoint::MapMultiPoint(std::vector<MapPoint> points) : m_points(std::move(points)) {}

MapRect MapMultiPoint::boundingMapRect() const {
    // Each point is joined as a zero-size rect to a box that starts as MapRectNull; with no
    // points, that null rect is returned.
    MapRect r = MapRectNull();
    for (const auto& p : m_points) r = MapRectUnion(r, {p, {0, 0}});
    return r;
}

namespace {
// A null array answers empty whatever count says; points with a NaN or infinite coordinate are
// skipped.
std::vector<MapPoint> annotationMapPoints(const MapPoint* points, size_t count) {
    std::vector<MapPoint> out;
    if (!points) return out;
    for (size_t i = 0; i < count; ++i)
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y)) out.push_back(points[i]);
    return out;
}
// Keeps only coordinates that MapCoordinateIsValid accepts, then projects each one to a map point.
std::vector<MapPoint> annotationCoordinatePoints(const CLLocationCoordinate2D* coords,
                                                 size_t count) {
    std::vector<MapPoint> out;
    if (!coords) return out;
    for (size_t i = 0; i < count; ++i)
        if (MapCoordinateIsValid(coords[i])) out.push_back(MapPointForCoordinate(coords[i]));
    return out;
}
}  // namespace

std::shared_ptr<MapPolyline> MapPolyline::polylineWithPoints(const MapPoint* points, size_t count) {
    return std::shared_ptr<MapPolyline>(new MapPolyline(annotationMapPoints(points, count)));
}
std::shared_ptr<MapPolyline> MapPolyline::polylineWithCoordinates(
    const CLLocationCoordinate2D* coords, size_t count) {
    return std::shared_ptr<MapPolyline>(new MapPolyline(annotationCoordinatePoints(coords, count)));
}
std::shared_ptr<MapPolygon> MapPolygon::polygonWithPoints(const MapPoint* points, size_t count) {
    return std::shared_ptr<MapPolygon>(new MapPolygon(annotationMapPoints(points, count)));
}
std::shared_ptr<MapPolygon> MapPolygon::polygonWithCoordinates(const CLLocationCoordinate2D* coords,
                                                               size_t count) {
    return std::shared_ptr<MapPolygon>(new MapPolygon(annotationCoordinatePoints(coords, count)));
}

void MapOverlayView::drawInMapView(CGContext& ctx, const MapView& mapView) const {
    if (!m_overlay) return;
    const MapRect visible = mapView.visibleMapRect();
    const MapRect box = m_overlay->boundingMapRect();
    // A line's box is as wide as the line is drawn: pad it so that an edge-on line shows.
    const double pad = m_lineWidth / std::max(1e-12, mapView.pointsPerMapPoint());
    if (!MapRectIntersectsRect({{box.origin.x - pad, box.origin.y - pad},
                                {box.size.width + 2 * pad, box.size.height + 2 * pad}},
                               visible))
        return;
    // Saved so that the line settings and colours do not carry over into later drawing; restored
    // after painting.
    ctx.saveGState();
    ctx.setLineWidth(m_lineWidth);
    ctx.setLineJoin(CGLineJoin::Round);
    ctx.setLineCap(CGLineCap::Round);
    // Circles and polygons are closed and may be filled; a polyline is open and can only be
    // stroked.
    bool closed = true;
    ctx.beginPath();
    if (auto circle = std::dynamic_pointer_cast<MapCircle>(m_overlay)) {
        const CGPoint c = mapView.convertCoordinate(circle->coordinate());
        // Metres to map points at the centre's latitude, then map points to view points.
        const double r = circle->radius() *
                         MapPointsPerMeterAtLatitude(circle->coordinate().latitude) *
                         mapView.pointsPerMapPoint();
        ctx.addEllipseInRect({{c.x - r, c.y - r}, {2 * r, 2 * r}});
    } else if (auto multi = std::dynamic_pointer_cast<MapMultiPoint>(m_overlay)) {
        closed = std::dynamic_pointer_cast<MapPolygon>(m_overlay) != nullptr;
        const auto& pts = multi->points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const CGPoint p = mapView.convertMapPoint(pts[i]);
            if (i == 0) {
                ctx.moveToPoint(p.x, p.y);
            } else {
                ctx.addLineToPoint(p.x, p.y);
            }
        }
        // Closing needs three points or more. A one- or two-point polygon stays open but is still
        // treated as closed for filling.
        if (closed && pts.size() > 2) ctx.closePath();
    }
    // A stroke needs a colour and a positive width, and a fill needs a closed shape and a fill
    // colour. With neither, nothing is painted.
    const bool stroke = m_strokeColor && m_lineWidth > 0;
    if (stroke) ctx.setStrokeColor(m_strokeColor->cgColor());
    if (closed && m_fillColor) {
        ctx.setFillColor(m_fillColor->cgColor());
        ctx.drawPath(stroke ? CGPathDrawingMode::FillStroke : CGPathDrawingMode::Fill);
    } else if (stroke) {
        ctx.strokePath();
    }
    ctx.restoreGState();
}
