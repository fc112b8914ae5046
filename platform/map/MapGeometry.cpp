/*
 * Converts between degree coordinates and spherical Mercator map points, measures great-circle
 * distances, and does rectangle arithmetic in map-point space. The coordinate-to-point pair are
 * inverses that the other helpers build on: metres between map points go back to coordinates
 * first, and region conversions project a region's corners. A null rectangle is marked by an
 * infinite origin, which union, containment and intersection check before comparing edges.
 */
#include "MapGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double kMapGeometryPi = 3.14159265358979323846;
double mapGeometryRadians(double degrees) {
    return degrees * kMapGeometryPi / 180.0;
}
}  // namespace

MapPoint MapPointForCoordinate(const CLLocationCoordinate2D& coordinate) {
    // Clamping keeps the logarithm finite: at ±90 the sine is ±1, so (1+s)/(1-s) would be infinite
    // or zero.
    const double lat = std::clamp(coordinate.latitude, -kMapMaxLatitude, kMapMaxLatitude);
    // Longitude -180 gives x = 0 and +180 gives the full world size; longitude 0 gives 134217728.
    const double x = (coordinate.longitude + 180.0) / 360.0 * kMapWorldSize;
    const double s = std::sin(mapGeometryRadians(lat));
    // At the equator s = 0, so the log term vanishes and y is half the world size; at
    // kMapMaxLatitude the term reaches 0.5 and y is 0.
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * kMapGeometryPi)) * kMapWorldSize;
    return {x, y};
}

CLLocationCoordinate2D MapCoordinateForMapPoint(const MapPoint& point) {
    const double lon = point.x / kMapWorldSize * 360.0 - 180.0;
    const double n = kMapGeometryPi * (1 - 2 * point.y / kMapWorldSize);
    // atan(sinh(n)) undoes the log in MapPointForCoordinate: y = 0 gives n = π and about 85.0511
    // degrees.
    const double lat = std::atan(std::sinh(n)) * 180.0 / kMapGeometryPi;
    return {lat, lon};
}

double MapMetersBetweenCoordinates(const CLLocationCoordinate2D& a,
                                   const CLLocationCoordinate2D& b) {
    // The early return yields exactly 0 for identical points without any trigonometry.
    if (a == b) return 0;
    const double la1 = mapGeometryRadians(a.latitude), la2 = mapGeometryRadians(b.latitude);
    const double dla = la2 - la1, dlo = mapGeometryRadians(b.longitude - a.longitude);
    const double h = std::sin(dla / 2) * std::sin(dla / 2) +
                     std::cos(la1) * std::cos(la2) * std::sin(dlo / 2) * std::sin(dlo / 2);
    // Clamping to 1 keeps asin in its domain when rounding pushes h just above 1 for nearly
    // antipodal points.
    return 2 * kMapEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

double MapMetersBetweenMapPoints(const MapPoint& a, const MapPoint& b) {
    if (a == b) return 0;
    return MapMetersBetweenCoordinates(MapCoordinateForMapPoint(a), MapCoordinateForMapPoint(b));
}

double MapPointsPerMeterAtLatitude(double latitude) {
    const double lat = std::clamp(latitude, -kMapMaxLatitude, kMapMaxLatitude);
    // World size over the circumference of the parallel: at the equator 2^28 / (2π·6378137) ≈ 6.7
    // points per metre; at 60 degrees the cosine is 0.5, so it doubles to about 13.4.
    return kMapWorldSize /
           (2 * kMapGeometryPi * kMapEarthRadius * std::cos(mapGeometryRadians(lat)));
}

bool MapCoordinateIsValid(const CLLocationCoordinate2D& c) {
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && std::abs(c.latitude) <= 90 &&
           std::abs(c.longitude) <= 180;
}

MapRect MapRectNull() {
    const double inf = std::numeric_limits<double>::infinity();
    // MapRectIsNull tests only the origin, so the zero size here carries no meaning.
    return {{inf, inf}, {0, 0}};
}

bool MapRectIsNull(const MapRect& rect) {
    return std::isinf(rect.origin.x) || std::isinf(rect.origin.y);
}

MapRect MapRectUnion(const MapRect& a, const MapRect& b) {
    // Skipping a null side lets bounds be folded by starting from MapRectNull and uniting each
    // rectangle in turn.
    if (MapRectIsNull(a)) return b;
    if (MapRectIsNull(b)) return a;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

bool MapRectContainsPoint(const MapRect& r, const MapPoint& p) {
    // Edges count as inside, and a null rectangle contains no point.
    return !MapRectIsNull(r) && p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() &&
           p.y <= r.maxY();
}

bool MapRectIntersectsRect(const MapRect& a, const MapRect& b) {
    if (MapRectIsNull(a) || MapRectIsNull(b)) return false;
    // Edges are inclusive, so rectangles that only touch intersect.
    return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
           b.minY() <= a.maxY();
}

MapRect MapRectForCoordinateRegion(const MapCoordinateRegion& region) {
    const auto& c = region.center;
    const auto& s = region.span;
    // The north edge takes the larger latitude because y grows southwards, which keeps the height
    // positive for a positive span.
    const MapPoint topLeft = MapPointForCoordinate(
        {c.latitude + s.latitudeDelta / 2, c.longitude - s.longitudeDelta / 2});
    const MapPoint bottomRight = MapPointForCoordinate(
        {c.latitude - s.latitudeDelta / 2, c.longitude + s.longitudeDelta / 2});
    return {topLeft, {bottomRight.x - topLeft.x, bottomRight.y - topLeft.y}};
}

MapCoordinateRegion MapCoordinateRegionForMapRect(const MapRect& rect) {
    const auto topLeft = MapCoordinateForMapPoint(rect.origin);
    const auto bottomRight = MapCoordinateForMapPoint({rect.maxX(), rect.maxY()});
    // The centre is the projected midpoint of the rectangle; Mercator stretches the northern half
    // more, so its latitude is not the mean of the top and bottom latitudes.
    const auto center = MapCoordinateForMapPoint({rect.midX(), rect.midY()});
    return {center,
            {topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude}};
}
