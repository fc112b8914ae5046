#pragma once
// The vector maps the map view draws and the geography answers from, and the library of
// the maps loaded.
//
// A map file (".obmap") is JSON text (UTF-8), one object:
//   "format"    "obrin-map 1"
//   "name"      the map's name;  "city", "province": the city it covers and its province
//   "bounds"    {"west", "south", "east", "north"} in degrees (required; inside the world,
//               west < east and south < north)
//   "districts" [{"name", "points"}]             polygons naming the districts
//   "areas"     [{"kind", "name"?, "points"}]    kind "water", "green" or "block"
//   "roads"     [{"name", "class", "points", "numbers"}]
//               class "major", "primary", "secondary", "minor" (all drivable) or "footway"
//               (on foot only); numbers: [{"n", "at"}] house numbers at points of the road,
//               numbers in between are interpolated along it
//   "places"    [{"name", "at"}]
//   "lines"     [{"name", "type", "stops": [{"name", "at"}], "points"}]  type "bus" or "rail"
// Points are [longitude, latitude]. A file that does not parse, lacks bounds, lies outside
// the world or holds a malformed point is refused whole.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "MapGeometry.h"

struct MapRoad {
    std::string name;
    std::string roadClass;
    std::vector<CLLocationCoordinate2D> points;
    struct Number {
        double n = 0;
        CLLocationCoordinate2D at;
    };
    std::vector<Number> numbers;
    bool drivable() const { return roadClass != "footway"; }
};

struct MapArea {
    std::string kind;
    std::string name;
    std::vector<CLLocationCoordinate2D> points;
};

struct MapPlace {
    std::string name;
    CLLocationCoordinate2D at;
};

struct MapTransitLine {
    std::string name;
    std::string type;  // "bus" or "rail"
    std::vector<MapPlace> stops;
    std::vector<CLLocationCoordinate2D> points;
};

class MapData {
public:
    // Null, with *error saying why, for a file that cannot be read or is refused.
    static std::shared_ptr<const MapData> load(const std::string& path,
                                               std::string* error = nullptr);
    static std::shared_ptr<const MapData> parse(const std::string& text,
                                                std::string* error = nullptr);

    std::string name;
    std::string city;
    std::string province;
    double west = 0, south = 0, east = 0, north = 0;
    std::vector<MapArea> districts;
    std::vector<MapArea> areas;
    std::vector<MapRoad> roads;
    std::vector<MapPlace> places;
    std::vector<MapTransitLine> lines;

    // The bounds as map points.
    MapRect mapRect() const;
    // The bounds and whatever the map draws beyond them (a river or a road may run on past
    // the city's box), as map points: every tile this touches draws the map, so that nothing
    // is drawn in one tile and cut off at the edge of the next.
    MapRect drawnMapRect() const { return MapRectUnion(mapRect(), m_beyondBounds); }
    bool contains(const CLLocationCoordinate2D& coordinate) const;

private:
    // The areas and roads, as map points; set when the file is read.
    MapRect m_beyondBounds = MapRectNull();
};

// Whether a coordinate lies inside a polygon (even-odd rule, degrees as a plane).
bool MapPolygonContains(const std::vector<CLLocationCoordinate2D>& polygon,
                        const CLLocationCoordinate2D& coordinate);

// The maps loaded into this process, shared by the map views and the geography. Each change
// moves the generation on, so that caches of drawn tiles know when to forget.
// Threads: any.
class MapLibrary {
public:
    static void add(std::shared_ptr<const MapData> map);
    static std::vector<std::shared_ptr<const MapData>> maps();
    static void clear();
    static uint64_t generation();
    // Loads a file and adds it; false (and *error) when it is refused.
    static bool addFile(const std::string& path, std::string* error = nullptr);
};
