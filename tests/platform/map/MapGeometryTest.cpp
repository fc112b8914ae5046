/*
 * Checks the projection helpers: coordinates to world map points and back, distances in metres,
 * conversions between coordinate regions and map rectangles, and rectangle union, containment and
 * validity.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MapGeometry.h"

namespace {

struct GeometryRoundTrip {
    double latitude;
    double longitude;
};

TEST(MapGeometryTest, CoordinatesRoundTripThroughMapPoints) {
    // The cases cover both hemispheres, ±85 degrees near the projection's limit, and both ends of
    // the longitude range.
    for (const auto& c : {GeometryRoundTrip{0, 0}, GeometryRoundTrip{85, 10},
                          GeometryRoundTrip{-85, -10}, GeometryRoundTrip{23.125, 113.285},
                          GeometryRoundTrip{10, 179.999999}, GeometryRoundTrip{-10, -180}}) {
        const auto back =
            MapCoordinateForMapPoint(MapPointForCoordinate({c.latitude, c.longitude}));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-7) << c.latitude << "," << c.longitude;
        EXPECT_NEAR(back.longitude, c.longitude, 1e-7) << c.latitude << "," << c.longitude;
    }
    // x runs from 0 at longitude -180, and longitude 0 lands exactly at half the world size.
    EXPECT_EQ(MapPointForCoordinate({0, -180}).x, 0);
    EXPECT_EQ(MapPointForCoordinate({0, 0}).x, kMapWorldSize / 2);
    EXPECT_NEAR(MapPointForCoordinate({0, 0}).y, kMapWorldSize / 2, 1e-6);
    // kMapMaxLatitude maps to the top edge, y = 0.
    EXPECT_NEAR(MapPointForCoordinate({kMapMaxLatitude, 0}).y, 0, 1e-3);
    // Beyond the projection's reach latitudes are clamped.
    EXPECT_EQ(MapPointForCoordinate({89.9, 0}).y, MapPointForCoordinate({kMapMaxLatitude, 0}).y);
}

TEST(MapGeometryTest, MetresBetweenMapPoints) {
    const MapPoint a = MapPointForCoordinate({0, 0});
    EXPECT_EQ(MapMetersBetweenMapPoints(a, a), 0);
    // One degree of the equator.
    EXPECT_NEAR(MapMetersBetweenMapPoints(a, MapPointForCoordinate({0, 1})), 111319.49, 0.5);
    // Across the date line: the short way.
    EXPECT_NEAR(MapMetersBetweenCoordinates({0, 179.5}, {0, -179.5}), 111319.49, 0.5);
    // 0.01 degrees of latitude is about 1113.2 m, a hundredth of the roughly 111.3 km in one
    // degree.
    EXPECT_NEAR(MapMetersBetweenCoordinates({23.11, 113.26}, {23.12, 113.26}), 1113.2, 0.5);
}

TEST(MapGeometryTest, RegionsAndRectangles) {
    const MapCoordinateRegion region{{23.125, 113.285}, {0.03, 0.06}};
    const MapRect rect = MapRectForCoordinateRegion(region);
    const MapCoordinateRegion back = MapCoordinateRegionForMapRect(rect);
    EXPECT_NEAR(back.span.latitudeDelta, 0.03, 1e-9);
    EXPECT_NEAR(back.span.longitudeDelta, 0.06, 1e-9);
    // The centre latitude gets a looser tolerance than longitude, since the projection is uneven
    // in latitude.
    EXPECT_NEAR(back.center.latitude, 23.125, 1e-4);
    EXPECT_NEAR(back.center.longitude, 113.285, 1e-9);
    EXPECT_TRUE(MapRectIsNull(MapRectNull()));
    EXPECT_EQ(MapRectUnion(MapRectNull(), rect), rect);
    const MapRect unit{{10, 10}, {0, 0}};
    // The union of two zero-size rectangles spans both points: x from 10 to 20 and y from 5 to 10,
    // so origin {10, 5} and size {10, 5}.
    const MapRect u = MapRectUnion(unit, MapRect{{20, 5}, {0, 0}});
    EXPECT_EQ(u, (MapRect{{10, 5}, {10, 5}}));
    EXPECT_TRUE(MapRectContainsPoint(u, {15, 7}));
    // x = 25 lies past the union's right edge at 20.
    EXPECT_FALSE(MapRectContainsPoint(u, {25, 7}));
    EXPECT_FALSE(MapCoordinateIsValid({NAN, 0}));
    EXPECT_FALSE(MapCoordinateIsValid({0, 181}));
}

}  // namespace
