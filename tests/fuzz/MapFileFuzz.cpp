// Map files a user copies in (".obmap"): any text is read into a map or refused whole, and a
// map that is read answers the geography's questions (the address of a point, the point of
// an address, a route of each kind) from what it holds.

#include <fstream>
#include <iterator>
#include <string>

#include "FuzzTarget.h"
#include "Json.h"
#include "MapData.h"
#include "MapGeography.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    // parse returns either a map or null. On null it must also have filled error, which the next
    // check enforces.
    const auto map = MapData::parse(text, &error);
    if (!map) {
        if (error.empty()) fuzzFault("a refusal without a reason");
        return 0;
    }
    // The library is emptied before adding, so only this input's map answers the queries below. A
    // map left over from an earlier run cannot answer them instead.
    MapLibrary::clear();
    MapLibrary::add(map);
    // The centre is the midpoint of the bounds, latitude first. For the small-city seed, bounds
    // 23.10–23.12 and 113.20–113.22 give {23.11, 113.21}. Inverted or nonsensical bounds still
    // yield a centre that the geography must handle.
    const CLLocationCoordinate2D centre{(map->south + map->north) / 2, (map->west + map->east) / 2};
    // points starts with the centre, so it is never empty. front() and back() below are therefore
    // valid even for a map with no roads or places.
    std::vector<CLLocationCoordinate2D> points{centre};
    // A road with no points adds no start point, but its name is still looked up.
    for (const auto& road : map->roads) {
        if (!road.points.empty()) points.push_back(road.points.front());
        (void)MapGeography::locate(road.name, map->city);
        (void)MapGeography::locate(road.name + "12号", map->city);
    }
    for (const auto& place : map->places) {
        points.push_back(place.at);
        (void)MapGeography::locate(place.name, map->city);
    }
    // Reverse lookup for every gathered point: the centre, each road's first point and each place.
    for (const auto& point : points) (void)MapGeography::addressAt(point);
    // One route per kind runs from the first gathered point (the centre) to the last one. With no
    // roads and no places, both ends are the centre.
    for (MapRouteKind kind : {MapRouteKind::Driving, MapRouteKind::Walking, MapRouteKind::Transit})
        (void)MapGeography::route({kind,
                                   map->city,
                                   {map->city, "", points.front()},
                                   map->city,
                                   {map->city, "", points.back()}});
    // Emptied again so the parsed map does not stay in the library after the run.
    MapLibrary::clear();
    return 0;
}

// The seeds are one small map built here and written as JSON, plus the demo map file when it can
// be read.
std::vector<FuzzSeed> fuzzSeeds() {
    // Points are written as two-element arrays, longitude first, which is the reverse of
    // CLLocationCoordinate2D's order.
    const auto point = [](double lon, double lat) { return Value(Array{Value(lon), Value(lat)}); };
    const auto line = [&](std::initializer_list<std::pair<double, double>> list) {
        Array points;
        for (const auto& [lon, lat] : list) points.push_back(point(lon, lat));
        return Value(std::move(points));
    };
    // A small city: two crossing numbered roads, a lane, a district, a lake, a place and a
    // bus line, written with the project's JSON writer.
    Dictionary small{
        {"format", Value(std::string("obrin-map 1"))},
        {"name", Value(std::string("小城"))},
        {"city", Value(std::string("广州市"))},
        {"province", Value(std::string("广东省"))},
        {"bounds", Value(Dictionary{{"west", Value(113.20)},
                                    {"south", Value(23.10)},
                                    {"east", Value(113.22)},
                                    {"north", Value(23.12)}})},
        {"districts",
         Value(Array{Value(Dictionary{
             {"name", Value(std::string("越秀区"))},
             {"points",
              line({{113.20, 23.10}, {113.22, 23.10}, {113.22, 23.12}, {113.20, 23.12}})}})})},
        {"areas", Value(Array{Value(Dictionary{{"kind", Value(std::string("water"))},
                                               {"name", Value(std::string("湖"))},
                                               {"points", line({{113.215, 23.115},
                                                                {113.219, 23.115},
                                                                {113.219, 23.119},
                                                                {113.215, 23.119}})}})})},
        {"roads",
         Value(Array{
             Value(Dictionary{
                 {"name", Value(std::string("中山路"))},
                 {"class", Value(std::string("primary"))},
                 {"points", line({{113.201, 23.11}, {113.21, 23.11}, {113.219, 23.11}})},
                 {"numbers",
                  Value(Array{
                      Value(Dictionary{{"n", Value(1)}, {"at", point(113.201, 23.1101)}}),
                      Value(Dictionary{{"n", Value(99)}, {"at", point(113.219, 23.1101)}})})}}),
             Value(
                 Dictionary{{"name", Value(std::string("解放路"))},
                            {"class", Value(std::string("major"))},
                            {"points", line({{113.21, 23.101}, {113.21, 23.119}})},
                            {"numbers", Value(Array{Value(Dictionary{
                                            {"n", Value(2)}, {"at", point(113.2101, 23.102)}})})}}),
             Value(Dictionary{{"name", Value(std::string("小巷"))},
                              {"class", Value(std::string("footway"))},
                              {"points", line({{113.205, 23.105}, {113.205, 23.115}})}})})},
        {"places", Value(Array{Value(Dictionary{{"name", Value(std::string("一号店"))},
                                                {"at", point(113.205, 23.1102)}})})},
        {"lines", Value(Array{Value(Dictionary{
                      {"name", Value(std::string("1路"))},
                      {"type", Value(std::string("bus"))},
                      {"stops", Value(Array{Value(Dictionary{{"name", Value(std::string("甲"))},
                                                             {"at", point(113.202, 23.11)}}),
                                            Value(Dictionary{{"name", Value(std::string("乙"))},
                                                             {"at", point(113.218, 23.11)}})})},
                      {"points", line({{113.202, 23.11}, {113.218, 23.11}})}})})},
    };
    // value_or("{}") still yields a seed if the writer refuses the dictionary.
    const std::string text = writeJSON(Value(small)).value_or("{}");
    std::vector<FuzzSeed> seeds{{"small-city.obmap", Data(text.begin(), text.end())}};
    // The demo map is found under a source directory taken from the environment, or under the
    // current directory when that variable is unset.
    const char* root = std::getenv("OBRIN_SOURCE_DIR");
    std::ifstream demo(std::string(root ? root : ".") + "/resources/map/demo-city.obmap",
                       std::ios::binary);
    // A missing or unreadable file leaves bytes empty, so no seed is added and the small map
    // stands alone.
    const Data bytes((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
    if (!bytes.empty()) seeds.push_back({"demo-city.obmap", bytes});
    return seeds;
}
