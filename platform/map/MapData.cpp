/*
 * Reads map files into MapData and keeps the loaded maps in a process-wide library. load reads the
 * file's bytes and hands them to parse, which walks the JSON object, checks the bounds and every
 * point, and fills the districts, areas, roads, places and transit lines. Any malformed entry
 * throws MapDataRefused, which parse turns into a null result with a reason. parse also widens
 * m_beyondBounds over every area and road point. MapLibrary guards one list and a generation
 * counter with a single mutex, and bumps the counter on each add or clear.
 */
#include "MapData.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "Json.h"

namespace {

// Thrown only inside parse and its helpers and caught there, so the first bad entry refuses the
// whole file and no partly built map escapes.
struct MapDataRefused {
    std::string why;
};

// JSON pairs put longitude first and latitude second; this swaps them into the coordinate's order,
// so [120.1, 30.2] becomes latitude 30.2, longitude 120.1. Latitudes beyond kMapMaxLatitude are
// refused along with invalid coordinates.
CLLocationCoordinate2D mapDataPoint(const Value& v) {
    const Array* pair = v.array();
    if (!pair || pair->size() != 2 || !(*pair)[0].isNumber() || !(*pair)[1].isNumber())
        throw MapDataRefused{"a point is not [longitude, latitude]"};
    const CLLocationCoordinate2D c{(*pair)[1].doubleValue(), (*pair)[0].doubleValue()};
    if (!MapCoordinateIsValid(c) || std::abs(c.latitude) > kMapMaxLatitude)
        throw MapDataRefused{"a point lies outside the world"};
    return c;
}

// A missing or non-array value yields no points rather than an error, so it is refused only
// through the minimum, which callers set to 3 for polygons and 2 for polylines.
std::vector<CLLocationCoordinate2D> mapDataPoints(const Value& v, size_t minimum) {
    std::vector<CLLocationCoordinate2D> out;
    if (const Array* a = v.array())
        for (const Value& p : *a) out.push_back(mapDataPoint(p));
    if (out.size() < minimum) throw MapDataRefused{"too few points"};
    return out;
}

// A missing or non-array key reads as an empty list, so every section is optional. The static
// empty array gives a reference that outlives the call.
const Array& mapDataArray(const Dictionary& d, std::string_view key) {
    static const Array kEmpty;
    const Array* a = d[key].array();
    return a ? *a : kEmpty;
}

const Dictionary& mapDataDict(const Value& v) {
    const Dictionary* d = v.dictionary();
    if (!d) throw MapDataRefused{"an entry is not an object"};
    return *d;
}

}  // namespace

// Only a file that cannot be opened is reported here; parse reports everything else.
std::shared_ptr<const MapData> MapData::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), error);
}

std::shared_ptr<const MapData> MapData::parse(const std::string& text, std::string* error) {
    auto map = std::make_shared<MapData>();
    try {
        const auto root = parseJSON(text);
        if (!root || !root->dictionary()) throw MapDataRefused{"not a JSON object"};
        const Dictionary& d = *root->dictionary();
        map->name = d["name"].stringValue();
        map->city = d["city"].stringValue();
        map->province = d["province"].stringValue();
        const Dictionary* b = d["bounds"].dictionary();
        if (!b) throw MapDataRefused{"no bounds"};
        // All four sides are checked before any is read, so a missing side refuses the file
        // instead of leaving it at zero.
        for (const char* key : {"west", "south", "east", "north"})
            if (!(*b)[key].isNumber()) throw MapDataRefused{"no bounds"};
        map->west = (*b)["west"].doubleValue();
        map->south = (*b)["south"].doubleValue();
        map->east = (*b)["east"].doubleValue();
        map->north = (*b)["north"].doubleValue();
        // The box must be non-empty and both corners valid and within kMapMaxLatitude. For
        // example, west 120 with east 119 is refused even though each value alone is in range.
        if (!(map->west < map->east && map->south < map->north) ||
            !MapCoordinateIsValid({map->south, map->west}) ||
            !MapCoordinateIsValid({map->north, map->east}) ||
            std::abs(map->south) > kMapMaxLatitude || std::abs(map->north) > kMapMaxLatitude)
            throw MapDataRefused{"the bounds lie outside the world"};
        for (const Value& v : mapDataArray(d, "districts")) {
            const Dictionary& e = mapDataDict(v);
            map->districts.push_back(
                {"district", e["name"].stringValue(), mapDataPoints(e["points"], 3)});
        }
        for (const Value& v : mapDataArray(d, "areas")) {
            const Dictionary& e = mapDataDict(v);
            map->areas.push_back(
                {e["kind"].stringValue(), e["name"].stringValue(), mapDataPoints(e["points"], 3)});
        }
        for (const Value& v : mapDataArray(d, "roads")) {
            const Dictionary& e = mapDataDict(v);
            MapRoad road{e["name"].stringValue(),
                         e["class"].stringValue(),
                         mapDataPoints(e["points"], 2),
                         {}};
            // Each house number needs a numeric n and a valid point. The file's order is kept
            // here; geoAnchors sorts the numbers later.
            for (const Value& n : mapDataArray(e, "numbers")) {
                const Dictionary& ne = mapDataDict(n);
                if (!ne["n"].isNumber()) throw MapDataRefused{"a house number is not a number"};
                road.numbers.push_back({ne["n"].doubleValue(), mapDataPoint(ne["at"])});
            }
            map->roads.push_back(std::move(road));
        }
        for (const Value& v : mapDataArray(d, "places")) {
            const Dictionary& e = mapDataDict(v);
            map->places.push_back({e["name"].stringValue(), mapDataPoint(e["at"])});
        }
        for (const Value& v : mapDataArray(d, "lines")) {
            const Dictionary& e = mapDataDict(v);
            MapTransitLine line{e["name"].stringValue(),
                                e["type"].stringValue(),
                                {},
                                mapDataPoints(e["points"], 2)};
            for (const Value& s : mapDataArray(e, "stops")) {
                const Dictionary& se = mapDataDict(s);
                line.stops.push_back({se["name"].stringValue(), mapDataPoint(se["at"])});
            }
            // A line with fewer than two stops refuses the whole file, not just that line.
            if (line.stops.size() < 2) throw MapDataRefused{"a line has fewer than two stops"};
            map->lines.push_back(std::move(line));
        }
        // Starting from MapRectNull, the union of zero-size rects at each point becomes the box of
        // all area and road points. Districts, places and lines do not widen it.
        auto reach = [&](const std::vector<CLLocationCoordinate2D>& points) {
            for (const auto& c : points)
                map->m_beyondBounds =
                    MapRectUnion(map->m_beyondBounds, {MapPointForCoordinate(c), {0, 0}});
        };
        for (const auto& area : map->areas) reach(area.points);
        for (const auto& road : map->roads) reach(road.points);
    } catch (const MapDataRefused& refused) {
        if (error) *error = refused.why;
        return nullptr;
    }
    return map;
}

MapRect MapData::mapRect() const {
    const MapPoint a = MapPointForCoordinate({north, west});
    const MapPoint b = MapPointForCoordinate({south, east});
    return {a, {b.x - a.x, b.y - a.y}};
}

// Inclusive on all four sides. A plain box test is enough because parse requires west < east.
bool MapData::contains(const CLLocationCoordinate2D& c) const {
    return c.latitude >= south && c.latitude <= north && c.longitude >= west && c.longitude <= east;
}

// Casts a ray toward growing longitude and flips inside at each edge it crosses. The half-open
// latitude test counts a shared vertex once and never divides by a horizontal edge. For the square
// with latitudes and longitudes 0..1 and the point (0.5, 0.5), only the edges at longitudes 0 and
// 1 span latitude 0.5, and only the one at 1 lies east of the point, so there is one flip and the
// point is inside.
bool MapPolygonContains(const std::vector<CLLocationCoordinate2D>& polygon,
                        const CLLocationCoordinate2D& c) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a.latitude > c.latitude) != (b.latitude > c.latitude) &&
            c.longitude < (b.longitude - a.longitude) * (c.latitude - a.latitude) /
                                  (b.latitude - a.latitude) +
                              a.longitude)
            inside = !inside;
    }
    return inside;
}

namespace {
// The mutex and the list are function statics, so they exist on first use. The generation is a
// plain global guarded by the same mutex.
std::mutex& mapLibraryMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::shared_ptr<const MapData>>& mapLibraryMaps() {
    static std::vector<std::shared_ptr<const MapData>> maps;
    return maps;
}
uint64_t mapLibraryGeneration = 1;
}  // namespace

void MapLibrary::add(std::shared_ptr<const MapData> map) {
    if (!map) return;
    std::lock_guard lock(mapLibraryMutex());
    mapLibraryMaps().push_back(std::move(map));
    ++mapLibraryGeneration;
}

// Returns a copy taken under the lock, so callers can iterate while other threads add or clear.
std::vector<std::shared_ptr<const MapData>> MapLibrary::maps() {
    std::lock_guard lock(mapLibraryMutex());
    return mapLibraryMaps();
}

void MapLibrary::clear() {
    std::lock_guard lock(mapLibraryMutex());
    mapLibraryMaps().clear();
    ++mapLibraryGeneration;
}

uint64_t MapLibrary::generation() {
    std::lock_guard lock(mapLibraryMutex());
    return mapLibraryGeneration;
}

// Parsing happens before add takes the lock, so a slow file does not block other threads.
bool MapLibrary::addFile(const std::string& path, std::string* error) {
    auto map = MapData::load(path, error);
    if (!map) return false;
    add(std::move(map));
    return true;
}
