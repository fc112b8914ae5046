/*
 * Tests the offline map geography against the bundled demo map and its list of 40 stores. It
 * covers reverse geocoding and geocoding, driving, walking and transit routes, route nodes
 * resolved by address, and asynchronous answers through MapSearch. The fixture clears the global
 * MapLibrary, loads the demo map file and reads the stores from the bundle's JSON, then clears the
 * library again afterwards so maps never carry over between tests. Two further suites build a map
 * in memory to test the crossing search on long zig-zag roads, and feed broken inputs to
 * MapData::parse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Clock.h"
#include "Dispatch.h"
#include "Json.h"
#include "MapData.h"
#include "MapGeography.h"
#include "MapSearch.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace {

// One store from the demo list: its name, the address it should reverse-geocode to, and its
// position.
struct GeoStore {
    std::string name;
    std::string address;
    CLLocationCoordinate2D at;
};

// Reads demo/stores.json from the bundle. Each store's latitude and longitude are stored as
// strings and converted with stod, so a non-numeric value throws and fails the test.
std::vector<GeoStore> geoDemoStores() {
    std::ifstream in(Bundle::main().bundlePath() + "/demo/stores.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<GeoStore> out;
    const auto root = parseJSON(text);
    for (const Value& v : *(*root->dictionary())["stores"].array()) {
        const Dictionary& d = *v.dictionary();
        out.push_back({d["storename"].stringValue(),
                       d["storeaddress"].stringValue(),
                       {std::stod(d["qzlat"].stringValue()), std::stod(d["qzlon"].stringValue())}});
    }
    return out;
}

// Sums the distances between consecutive points, so fewer than two points give 0. Writing the
// condition as i + 1 < size avoids unsigned underflow on an empty vector.
double geoPathLength(const std::vector<CLLocationCoordinate2D>& points) {
    double total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        total += MapMetersBetweenCoordinates(points[i], points[i + 1]);
    return total;
}

// Logs each answer of any kind with its result text (empty when the result is null), code and
// thread; last keeps the most recent driving result.
class GeoRecorder : public MapSearchDelegate {
public:
    void onGetAddrResult(MapSearch&, const std::shared_ptr<MapAddrResult>& r, int code) override {
        answers.push_back({"addr", r ? r->strAddr() : "", code, isMainThread()});
    }
    void onGetTransitRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        answers.push_back({"transit", r ? r->summary() : "", code, isMainThread()});
    }
    void onGetDrivingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        answers.push_back({"driving", r ? r->summary() : "", code, isMainThread()});
        last = r;
    }
    void onGetWalkingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        answers.push_back({"walking", r ? r->summary() : "", code, isMainThread()});
    }
    void onGetGeoCodeResult(MapSearch&, const std::shared_ptr<MapAddrResult>& r,
                            int code) override {
        answers.push_back({"geocode", r ? r->strAddr() : "", code, isMainThread()});
    }
    struct Answer {
        std::string kind, text;
        int code = 0;
        bool onMain = false;
    };
    std::vector<Answer> answers;
    std::shared_ptr<MapRouteResult> last;
};

class MapGeographyTest : public ::testing::Test {
protected:
    MapGeographyTest() {
        // Clearing first drops maps left behind by other suites, so only the demo map answers.
        MapLibrary::clear();
        std::string error;
        EXPECT_TRUE(
            MapLibrary::addFile(Bundle::main().bundlePath() + "/map/demo-city.obmap", &error))
            << error;
    }
    ~MapGeographyTest() override { MapLibrary::clear(); }
    ManualClockScope clock;
    const std::vector<GeoStore> stores = geoDemoStores();
};

TEST_F(MapGeographyTest, EveryStoreReverseGeocodesToItsAddressWhichGeocodesBack) {
    // The indexes used below, up to 39, rely on exactly 40 stores.
    ASSERT_EQ(stores.size(), 40u);
    for (const auto& store : stores) {
        auto found = MapGeography::addressAt(store.at);
        ASSERT_TRUE(found) << store.name;
        EXPECT_EQ(found->strAddr(), store.address);
        EXPECT_EQ(found->addrComponent().city, "青禾市");
        // Round trip: the address found for a store's point must geocode back to within 30 m of
        // that point.
        auto back = MapGeography::locate(store.address, "青禾市");
        ASSERT_TRUE(back) << store.address;
        EXPECT_LT(MapMetersBetweenCoordinates(back->geoPt(), store.at), 30) << store.address;
    }
}

TEST_F(MapGeographyTest, WaterOutsideAndUnknownAddressesFail) {
    EXPECT_FALSE(MapGeography::addressAt({23.1350, 113.2655}));  // the lake
    EXPECT_FALSE(MapGeography::addressAt({23.1075, 113.2700}));  // the river
    EXPECT_FALSE(MapGeography::addressAt({31.23, 121.47}));      // off the map
    // A NaN latitude is refused rather than matched to anything.
    EXPECT_FALSE(MapGeography::addressAt({NAN, 113.27}));
    EXPECT_FALSE(MapGeography::locate("不存在路1号", "青禾市"));
    // The right street with another city name fails, so the city acts as a filter.
    EXPECT_FALSE(MapGeography::locate("望江路10号", "别的市"));
    EXPECT_FALSE(MapGeography::locate("", ""));
    // An empty city is accepted, and a bare road name resolves to that street.
    auto road = MapGeography::locate("中山路", "");
    ASSERT_TRUE(road);
    EXPECT_EQ(road->addrComponent().streetName, "中山路");
    // A named place resolves too, with the place name itself as the address.
    auto place = MapGeography::locate("北湖公园", "青禾市");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->strAddr(), "北湖公园");
}

TEST_F(MapGeographyTest, DrivingBetweenStoresFollowsRoadsWithAStepAtEachChange) {
    MapRouteRequest request{MapRouteKind::Driving,
                            "青禾市",
                            {"青禾市", "a", stores[0].at},
                            "青禾市",
                            {"青禾市", "b", stores[39].at}};
    auto result = MapGeography::route(request);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->plans().size(), 1u);
    const MapRoutePlan& plan = result->plans()[0];
    ASSERT_EQ(plan.routes.size(), 1u);
    const MapRouteSegment& segment = plan.routes[0];
    // Driving segments carry type 1; the walking test expects 0 for walking.
    EXPECT_EQ(segment.type, 1);
    // The plan's distance must match the length of its polyline to within a metre.
    EXPECT_NEAR(plan.distance, geoPathLength(segment.points[0]), 1);
    // Manhattan-like distance between opposite corners of the grid: at least the straight line.
    EXPECT_GT(plan.distance, MapMetersBetweenCoordinates(stores[0].at, stores[39].at));
    ASSERT_GE(segment.steps.size(), 2u);
    for (size_t i = 0; i < segment.steps.size(); ++i) {
        // rfind(prefix, 0) == 0 holds only when the instruction starts with that prefix.
        EXPECT_EQ(segment.steps[i].instruction.rfind("沿", 0), 0u);
        EXPECT_NE(segment.steps[i].instruction.find("行驶"), std::string::npos);
        EXPECT_GE(segment.steps[i].direction, 0);
        EXPECT_LT(segment.steps[i].direction, 12);
        if (i > 0) {
            // substr(3, ...) skips the leading character, which is three bytes in UTF-8, and keeps
            // the road name up to the "行驶" marker. Consecutive steps must name different roads, so
            // a new step appears only where the road changes.
            auto road = [](const std::string& text) {
                return text.substr(3, text.find("行驶") - 3);
            };
            EXPECT_NE(road(segment.steps[i].instruction), road(segment.steps[i - 1].instruction));
        }
    }
    // 30 km/h.
    const int minutes = plan.time.hours * 60 + plan.time.minutes;
    // 30 km/h is 30 / 3.6 ≈ 8.33 m/s, and the time is rounded up to whole minutes. For example,
    // 2600 m takes 312 s, which is 5.2 minutes, so the plan must show 6.
    EXPECT_EQ(minutes, static_cast<int>(std::ceil(plan.distance / (30 / 3.6) / 60)));
}

TEST_F(MapGeographyTest, WalkingTakesTheLanesDrivingMayNot) {
    // From 西关路 × 桂香路 to 竹园路 × 北湖街: the lakeside walk cuts the corner.
    const CLLocationCoordinate2D a{23.132, 113.26}, b{23.14, 113.272};
    // Empty cities and names, so only the two points decide the route.
    MapRouteRequest drive{MapRouteKind::Driving, "", {"", "", a}, "", {"", "", b}};
    MapRouteRequest walk = drive;
    walk.kind = MapRouteKind::Walking;
    auto driving = MapGeography::route(drive);
    auto walking = MapGeography::route(walk);
    ASSERT_TRUE(driving && walking);
    // Walking must come out at least 200 m shorter than driving.
    EXPECT_LT(walking->plans()[0].distance + 200, driving->plans()[0].distance);
    bool lane = false;
    for (const auto& step : walking->plans()[0].routes[0].steps)
        lane = lane || step.instruction.find("湖心步道") != std::string::npos;
    EXPECT_TRUE(lane);
    // Walking segments carry type 0, and no driving step may name a walkway ("步道").
    EXPECT_EQ(walking->plans()[0].routes[0].type, 0);
    for (const auto& step : driving->plans()[0].routes[0].steps)
        EXPECT_EQ(step.instruction.find("步道"), std::string::npos);
}

TEST_F(MapGeographyTest, TransitRidesALineInReachAndFailsWithoutOne) {
    // Along 青禾大道: line 1 runs its length.
    MapRouteRequest near{MapRouteKind::Transit,
                         "青禾市",
                         {"", "", stores[16].at},
                         "青禾市",
                         {"", "", stores[23].at}};
    auto ride = MapGeography::route(near);
    ASSERT_TRUE(ride);
    const MapRoutePlan& plan = ride->plans()[0];
    ASSERT_TRUE(plan.isTransit());
    // A transit plan has one more route than it has lines: a walk before, between and after the
    // rides.
    EXPECT_EQ(plan.routes.size(), plan.lines.size() + 1);
    EXPECT_EQ(plan.lines[0].title, "1路");
    EXPECT_EQ(plan.lines[0].type, 0);
    // Two stores on one street with no line stop within reach of both.
    MapRouteRequest far{MapRouteKind::Transit,
                        "青禾市",
                        {"", "", stores[32].at},
                        "青禾市",
                        {"", "", stores[33].at}};
    // With no usable line the whole route fails, returning null rather than a walking-only plan.
    EXPECT_FALSE(MapGeography::route(far));
}

// Both nodes have a default point, so they must be resolved from their addresses in the given
// city.
TEST_F(MapGeographyTest, AZeroPointNodeIsFoundByItsAddress) {
    MapRouteRequest request{MapRouteKind::Driving,
                            "青禾市",
                            {"青禾市", "望江路10号", {}},
                            "青禾市",
                            {"青禾市", "北湖街130号", {}}};
    auto result = MapGeography::route(request);
    ASSERT_TRUE(result);
    EXPECT_LT(MapMetersBetweenCoordinates(result->startNode().pt, stores[0].at), 30);
    EXPECT_LT(MapMetersBetweenCoordinates(result->endNode().pt, stores[39].at), 30);
    // An address that cannot be resolved at one end makes the whole route fail.
    request.end.name = "没有这条路8号";
    EXPECT_FALSE(MapGeography::route(request));
}

TEST_F(MapGeographyTest, SearchesThroughTheSearchObjectAnswerOnTheMainThread) {
    MapSearch::setProvider(nullptr);  // the default: the loaded map's geography
    auto recorder = std::make_shared<GeoRecorder>();
    auto search = MapSearch::create();
    search->setDelegate(recorder);
    // Each call returns true once the search is accepted; the answers come later on the main loop.
    ASSERT_TRUE(search->reverseGeocode(stores[4].at));
    ASSERT_TRUE(search->geocode("望江路74号", "青禾市"));
    ASSERT_TRUE(
        search->drivingSearch("青禾市", {"", "", stores[0].at}, "青禾市", {"", "", {23.5, 113.0}}));
    // Runs the main loop until all three answers are in. Their order is not assumed, which is why
    // the loop below checks each answer's kind.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->answers.size() == 3; }));
    for (const auto& answer : recorder->answers) EXPECT_TRUE(answer.onMain);
    for (const auto& answer : recorder->answers) {
        // Both the reverse geocode of store 4 and the geocode of "望江路74号" must give store 4's
        // address.
        if (answer.kind == "addr" || answer.kind == "geocode") {
            EXPECT_EQ(answer.text, stores[4].address);
        } else {
            EXPECT_EQ(answer.code, 1);  // driving off the map
        }
    }
}

TEST_F(MapGeographyTest, ADroppedSearchObjectAnswersNobody) {
    auto recorder = std::make_shared<GeoRecorder>();
    {
        auto search = MapSearch::create();
        search->setDelegate(recorder);
        ASSERT_TRUE(search->drivingSearch("", {"", "", stores[0].at}, "", {"", "", stores[39].at}));
    }
    auto kept = MapSearch::create();
    kept->setDelegate(recorder);
    ASSERT_TRUE(kept->walkingSearch("", {"", "", stores[0].at}, "", {"", "", stores[1].at}));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->answers.empty(); }));
    // One more virtual second of running would catch a late answer from the dropped search.
    RunLoop::main().runFor(1);
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_EQ(recorder->answers[0].kind, "walking");
}

// Two long roads zig-zagging across each other (a map a user may copy in): the crossing
// search looks only at the segments near each point, and still finds the crossing and the
// number. (Its speed is measured in bench_map.)
TEST(MapGeographyLongRoadsTest, TheCrossingOfTwoLongRoadsIsFound) {
    // Builds one road as a JSON value. Its points are spread evenly over 0.02 degrees along its
    // axis and alternate 0.00002 degrees to either side, so more points make more zig-zags. For
    // example, with 2 points "along" is -0.01 then 0.01 and "aside" is -0.00002 then +0.00002.
    // House numbers 1 and 999 sit at longitudes 113.29 and 113.31.
    const auto road = [](const char* name, bool eastward, int points) {
        Array line;
        for (int i = 0; i < points; ++i) {
            // Divides by points - 1, so every case uses at least 2 points.
            const double along = -0.01 + 0.02 * i / (points - 1);
            const double aside = (i % 2 ? 1 : -1) * 0.00002;
            line.push_back(Value(Array{Value(113.3 + (eastward ? along : aside)),
                                       Value(23.1 + (eastward ? aside : along))}));
        }
        return Value(Dictionary{
            {"name", Value(name)},
            {"class", Value("primary")},
            {"points", Value(std::move(line))},
            {"numbers",
             Value(Array{Value(Dictionary{{"n", Value(1)},
                                          {"at", Value(Array{Value(113.29), Value(23.1)})}}),
                         Value(Dictionary{{"n", Value(999)},
                                          {"at", Value(Array{Value(113.31), Value(23.1)})}})})}});
    };
    // Only the long zig-zags pass within a metre of each other near the point.
    const std::pair<int, const char*> cases[] = {
        {2, "广州市甲路605号"}, {40, "广州市甲路605号"}, {4000, "广州市甲路605号（近乙路）"}};
    for (const auto& [points, expected] : cases) {
        SCOPED_TRACE(points);
        const Dictionary file{
            {"format", Value("obrin-map 1")},
            {"name", Value("long")},
            {"city", Value("广州市")},
            {"province", Value("广东省")},
            {"bounds", Value(Dictionary{{"west", Value(113.2)},
                                        {"south", Value(23.0)},
                                        {"east", Value(113.4)},
                                        {"north", Value(23.2)}})},
            {"roads", Value(Array{road("甲路", true, points), road("乙路", false, points)})}};
        std::string error;
        // writeJSON returns an optional; value_or("") turns a failed write into empty text, which
        // fails the parse and the ASSERT below.
        const auto map = MapData::parse(writeJSON(Value(file)).value_or(""), &error);
        ASSERT_TRUE(map) << error;
        // Clearing before adding leaves this map as the only one. It is cleared again at the end
        // of each pass, since this TEST has no fixture to do it.
        MapLibrary::clear();
        MapLibrary::add(map);
        const auto address = MapGeography::addressAt({23.10005, 113.3021});
        ASSERT_TRUE(address);
        EXPECT_EQ(address->strAddr(), expected);
        MapLibrary::clear();
    }
}

TEST(MapDataTest, RefusesBrokenFilesWhole) {
    std::string error;
    // Only the missing-bounds case checks the error text. The others refuse bounds with south 89
    // and north 89.5, west greater than east, and a road point at longitude 200, which rejects the
    // whole file, not just that road.
    EXPECT_FALSE(MapData::parse("{", &error));
    EXPECT_FALSE(MapData::parse(R"({"name":"x"})", &error));
    EXPECT_EQ(error, "no bounds");
    EXPECT_FALSE(
        MapData::parse(R"({"bounds":{"west":10,"south":89,"east":11,"north":89.5}})", &error));
    EXPECT_FALSE(MapData::parse(R"({"bounds":{"west":11,"south":1,"east":10,"north":2}})", &error));
    EXPECT_FALSE(MapData::parse(
        R"({"bounds":{"west":10,"south":1,"east":11,"north":2},"roads":[{"name":"a","points":[[10.1,1.1],[200,1]]}]})",
        &error));
    // A small accepted file: a city, bounds and one two-point road.
    auto ok = MapData::parse(
        R"({"city":"c","bounds":{"west":10,"south":1,"east":11,"north":2},"roads":[{"name":"a","class":"minor","points":[[10.1,1.1],[10.2,1.1]]}]})",
        &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->roads.size(), 1u);
    // A missing path fails, returning null with the error set, instead of throwing.
    EXPECT_FALSE(MapData::load("/nonexistent/x.obmap", &error));
}

}  // namespace
