#pragma once
// What a map view shows over its tiles: annotations with their views, and overlays (circle,
// polyline, polygon) with the views that draw them.

#include <memory>
#include <string>
#include <vector>

#include "MapGeometry.h"
#include "UIColor.h"
#include "UIImage.h"
#include "UIView.h"
#include "Value.h"

// A thing at a coordinate. Subclass it to carry data of your own.
class MapAnnotation : public Object {
public:
    std::string className() const override { return "MapAnnotation"; }
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual std::string title() const { return {}; }
};

class MapPointAnnotation : public MapAnnotation {
public:
    MapPointAnnotation() = default;
    explicit MapPointAnnotation(CLLocationCoordinate2D coordinate, std::string title = {})
        : m_coordinate(coordinate), m_title(std::move(title)) {}
    std::string className() const override { return "MapPointAnnotation"; }
    CLLocationCoordinate2D coordinate() const override { return m_coordinate; }
    void setCoordinate(CLLocationCoordinate2D coordinate) { m_coordinate = coordinate; }
    std::string title() const override { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }

private:
    CLLocationCoordinate2D m_coordinate;
    std::string m_title;
};

// The view of an annotation: its image, centred on the annotation's point moved by the
// centre offset. Views are reused by identifier (MapView::dequeueReusableAnnotationView).
class MapAnnotationView : public UIView {
public:
    MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, std::string reuseIdentifier);
    std::string className() const override { return "MapAnnotationView"; }

    std::shared_ptr<MapAnnotation> annotation() const { return m_annotation; }
    virtual void setAnnotation(std::shared_ptr<MapAnnotation> annotation) {
        m_annotation = std::move(annotation);
    }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    std::shared_ptr<UIImage> image() const { return m_image; }
    // The view takes the image's size.
    void setImage(std::shared_ptr<UIImage> image);
    CGPoint centerOffset() const { return m_centerOffset; }
    void setCenterOffset(CGPoint offset) { m_centerOffset = offset; }
    bool canShowCallout() const { return m_canShowCallout; }
    void setCanShowCallout(bool can) { m_canShowCallout = can; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated);
    // Before the view is reused for another annotation.
    virtual void prepareForReuse() {}

    void drawRect(CGRect rect) override;

private:
    std::shared_ptr<MapAnnotation> m_annotation;
    std::string m_reuseIdentifier;
    std::shared_ptr<UIImage> m_image;
    CGPoint m_centerOffset;
    bool m_canShowCallout = false;
    bool m_selected = false;
};

// --- Overlays ------------------------------------------------------------------------------------

class MapOverlay : public Object {
public:
    std::string className() const override { return "MapOverlay"; }
    virtual MapRect boundingMapRect() const = 0;
};

class MapCircle : public MapOverlay {
public:
    MapCircle(CLLocationCoordinate2D center, double radiusMetres)
        : m_center(center), m_radius(radiusMetres) {}
    std::string className() const override { return "MapCircle"; }
    CLLocationCoordinate2D coordinate() const { return m_center; }
    double radius() const { return m_radius; }
    MapRect boundingMapRect() const override;

private:
    CLLocationCoordinate2D m_center;
    double m_radius;
};

// A line through map points (polyline) or the area they enclose (polygon).
class MapMultiPoint : public MapOverlay {
public:
    const std::vector<MapPoint>& points() const { return m_points; }
    size_t pointCount() const { return m_points.size(); }
    MapRect boundingMapRect() const override;

protected:
    explicit MapMultiPoint(std::vector<MapPoint> points);
    std::vector<MapPoint> m_points;
};

class MapPolyline : public MapMultiPoint {
public:
    static std::shared_ptr<MapPolyline> polylineWithPoints(const MapPoint* points, size_t count);
    static std::shared_ptr<MapPolyline> polylineWithCoordinates(
        const CLLocationCoordinate2D* coords, size_t count);
    std::string className() const override { return "MapPolyline"; }

private:
    using MapMultiPoint::MapMultiPoint;
};

class MapPolygon : public MapMultiPoint {
public:
    static std::shared_ptr<MapPolygon> polygonWithPoints(const MapPoint* points, size_t count);
    static std::shared_ptr<MapPolygon> polygonWithCoordinates(const CLLocationCoordinate2D* coords,
                                                              size_t count);
    std::string className() const override { return "MapPolygon"; }

private:
    using MapMultiPoint::MapMultiPoint;
};

class MapView;
class CGContext;

// Draws an overlay inside the map view, above the tiles and below the annotation views:
// filled (circle, polygon) and stroked.
class MapOverlayView : public Object {
public:
    explicit MapOverlayView(std::shared_ptr<MapOverlay> overlay) : m_overlay(std::move(overlay)) {}
    std::string className() const override { return "MapOverlayView"; }
    std::shared_ptr<MapOverlay> overlay() const { return m_overlay; }
    std::shared_ptr<UIColor> fillColor() const { return m_fillColor; }
    void setFillColor(std::shared_ptr<UIColor> color) { m_fillColor = std::move(color); }
    std::shared_ptr<UIColor> strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::shared_ptr<UIColor> color) { m_strokeColor = std::move(color); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

    virtual void drawInMapView(CGContext& context, const MapView& mapView) const;

private:
    std::shared_ptr<MapOverlay> m_overlay;
    std::shared_ptr<UIColor> m_fillColor;
    std::shared_ptr<UIColor> m_strokeColor;
    double m_lineWidth = 1;
};
