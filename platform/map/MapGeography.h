#pragma once
// The geography of the loaded maps (MapLibrary): addresses of coordinates and back, and
// driving, walking and transit routes over their roads and lines.
//
// - Reverse geocoding: the nearest named road with house numbers within 300 m; the number
//   comes from the position along it, the district from the district polygons, and the
//   formatted address names the nearest crossing street: "青禾市西湖区望江路10号（近西关路）".
//   Water, points off every map and points far from any road fail (code 1).
// - Geocoding: "<road><n>号", a road or a place, optionally after the city and district
//   (a trailing note in brackets is ignored).
// - Driving and walking: the shortest path over the road graph (driving keeps off foot-only
//   lanes), one step at each change of road, at 30 and 4.5 km/h.
// - Transit: walk, ride, walk when both ends lie within 800 m of stops of one line.
// A plan node whose point is (0, 0) is found by geocoding its name in its city.
//
// Searches run on a worker queue and answer from there.

#include <memory>

#include "MapSearch.h"

class MapGeography : public MapSearchProvider {
public:
    static constexpr double kAddressReach = 300;  // metres from a road
    static constexpr double kStopReach = 800;     // metres from a stop
    static constexpr double kDrivingSpeed = 30.0 / 3.6;
    static constexpr double kWalkingSpeed = 4.5 / 3.6;

    static std::shared_ptr<MapGeography> shared();

    bool reverseGeocode(const CLLocationCoordinate2D& point, AddrAnswer answer) override;
    bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) override;
    bool geocode(const std::string& address, const std::string& city, AddrAnswer answer) override;

    // The same answers at once (null: failure).
    static std::shared_ptr<MapAddrResult> addressAt(const CLLocationCoordinate2D& point);
    static std::shared_ptr<MapAddrResult> locate(const std::string& address,
                                                 const std::string& city);
    static std::shared_ptr<MapRouteResult> route(const MapRouteRequest& request);

    // The road graph of a map as plain arrays, for comparisons: node coordinates and edges
    // (from, to, metres, drivable).
    struct Edge {
        int from = 0;
        int to = 0;
        double metres = 0;
        bool drivable = true;
        int road = 0;
    };
    struct Graph {
        std::vector<CLLocationCoordinate2D> nodes;
        std::vector<Edge> edges;
    };
    static std::shared_ptr<const Graph> graphOf(const std::shared_ptr<const class MapData>& map);
};
