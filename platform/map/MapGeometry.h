#pragma once
// Where things are on the map: coordinates (degrees), map points and map rectangles.
//
// Map points are the spherical Mercator projection of the world onto a square of
// kMapWorldSize points a side: x grows eastwards from longitude -180, y southwards from
// the top edge near latitude +85.0511 (the projection cannot reach the poles; latitudes
// beyond are clamped). Distances are great-circle distances on a sphere of the equator's
// radius, 6378137 m.

#include "CLLocationManager.h"

inline constexpr double kMapWorldSize = 268435456.0;  // 2^28
inline constexpr double kMapEarthRadius = 6378137.0;
inline constexpr double kMapMaxLatitude = 85.05112877980659;

struct MapPoint {
    double x = 0;
    double y = 0;
    bool operator==(const MapPoint&) const = default;
};

struct MapSize {
    double width = 0;
    double height = 0;
    bool operator==(const MapSize&) const = default;
};

struct MapRect {
    MapPoint origin;
    MapSize size;
    bool operator==(const MapRect&) const = default;
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
};

struct MapCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
};

struct MapCoordinateRegion {
    CLLocationCoordinate2D center;
    MapCoordinateSpan span;
};

MapPoint MapPointForCoordinate(const CLLocationCoordinate2D& coordinate);
CLLocationCoordinate2D MapCoordinateForMapPoint(const MapPoint& point);
// Metres along the great circle between the points' coordinates; 0 for identical points.
double MapMetersBetweenMapPoints(const MapPoint& a, const MapPoint& b);
// The same between coordinates.
double MapMetersBetweenCoordinates(const CLLocationCoordinate2D& a,
                                   const CLLocationCoordinate2D& b);
// Map points per metre at a latitude (the projection stretches towards the poles).
double MapPointsPerMeterAtLatitude(double latitude);

// Whether a coordinate is a real place (finite, latitude within ±90, longitude within ±180).
bool MapCoordinateIsValid(const CLLocationCoordinate2D& coordinate);

// The smallest rectangle holding both; a null rectangle (see MapRectNull) is ignored.
MapRect MapRectUnion(const MapRect& a, const MapRect& b);
MapRect MapRectNull();
bool MapRectIsNull(const MapRect& rect);
bool MapRectContainsPoint(const MapRect& rect, const MapPoint& point);
bool MapRectIntersectsRect(const MapRect& a, const MapRect& b);
// The rectangle a region covers, and back.
MapRect MapRectForCoordinateRegion(const MapCoordinateRegion& region);
MapCoordinateRegion MapCoordinateRegionForMapRect(const MapRect& rect);
