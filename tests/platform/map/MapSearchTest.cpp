/*
 * Tests MapSearch's asynchronous contract with pluggable providers. With the default provider
 * every search here fails with code 1, while a ScriptedMapSearchProvider answers each request from
 * a script with chosen text, error code, delay, or no answer at all. A Recorder delegate logs each
 * answer's kind, text, code and thread, plus the point of each address result. A search call only
 * starts the work: answers come later on the main loop, ordered by delay, and none reach a search
 * object that was dropped or whose delegate was cleared. The fixture resets the global provider
 * afterwards so scripts cannot leak into other tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Dispatch.h"
#include "MapSearch.h"
#include "RunLoop.h"

namespace {

// Records every answer: its kind, result text and code, and whether it came on the main thread.
class Recorder : public MapSearchDelegate {
public:
    struct Call {
        std::string kind;
        std::string text;
        int code = 0;
        bool onMain = false;
        // Defaulted comparison, so whole sequences of calls can be compared with EXPECT_EQ.
        bool operator==(const Call&) const = default;
    };
    void onGetAddrResult(MapSearch&, const std::shared_ptr<MapAddrResult>& r, int code) override {
        // Points are kept only for non-null results, so failed lookups add nothing here.
        if (r) points.push_back(r->geoPt());
        calls.push_back({"addr", r ? r->strAddr() : "", code, isMainThread()});
    }
    void onGetTransitRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        route("transit", r, code);
    }
    void onGetDrivingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        route("driving", r, code);
    }
    void onGetWalkingRouteResult(MapSearch&, const std::shared_ptr<MapRouteResult>& r,
                                 int code) override {
        route("walking", r, code);
    }
    // Shared by the three route kinds: a null result is logged with empty text.
    void route(const std::string& kind, const std::shared_ptr<MapRouteResult>& r, int code) {
        calls.push_back({kind, r ? r->summary() : "", code, isMainThread()});
    }
    std::vector<Call> calls;
    std::vector<CLLocationCoordinate2D> points;
};

class MapSearchTest : public ::testing::Test {
protected:
    // The provider is global, so it is reset to the default for whatever test runs next.
    ~MapSearchTest() override { MapSearch::setProvider(nullptr); }
    std::shared_ptr<MapSearch> search() {
        auto s = MapSearch::create();
        s->setDelegate(recorder);
        return s;
    }
    ManualClockScope clock;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    const MapPlanNode from{"Shanghai", "Station", {31.25, 121.46}};
    const MapPlanNode to{"Suzhou", "Lake", {31.3, 120.6}};
};

TEST_F(MapSearchTest, TheOfflineProviderFailsEverySearchOnTheMainThread) {
    auto s = search();
    EXPECT_TRUE(s->reverseGeocode({31.2, 121.4}));
    EXPECT_TRUE(s->transitSearch("Shanghai", from, to));
    EXPECT_TRUE(s->drivingSearch("Shanghai", from, "Suzhou", to));
    EXPECT_TRUE(s->walkingSearch("Shanghai", from, "Suzhou", to));
    EXPECT_TRUE(recorder->calls.empty()) << "never inside the call that started the search";
    RunLoop::main().runPending();
    using C = Recorder::Call;
    // Every search fails with code 1 on the main thread, in the order the searches were made.
    EXPECT_EQ(recorder->calls, (std::vector<C>{{"addr", "", 1, true},
                                               {"transit", "", 1, true},
                                               {"driving", "", 1, true},
                                               {"walking", "", 1, true}}));
}

TEST_F(MapSearchTest, AScriptedProviderAnswersPerRequestWithDelaysAndCodes) {
    auto provider = std::make_shared<ScriptedMapSearchProvider>();
    // Negative latitudes fail at once with code 1, latitudes above 80 never get an answer, and the
    // rest answer "No. " plus the integer latitude after that many seconds. For example, 20.5
    // gives "No. 20" at 20.5 s, and 10.5 gives "No. 10" at 10.5 s.
    provider->scriptAddr([](const CLLocationCoordinate2D& p) {
        if (p.latitude < 0) return ScriptedMapSearchProvider::Reply{.text = "", .errorCode = 1};
        if (p.latitude > 80) return ScriptedMapSearchProvider::Reply{.text = "", .never = true};
        return ScriptedMapSearchProvider::Reply{.text = "No. " + std::to_string(int(p.latitude)),
                                                .delay = p.latitude};
    });
    provider->scriptRoute([](const MapRouteRequest& r) {
        // Route replies read "start>end"; walking fails with code 4, and every other kind succeeds
        // with 0.
        return ScriptedMapSearchProvider::Reply{
            .text = r.startCity + ">" + r.endCity,
            .errorCode = r.kind == MapRouteKind::Walking ? 4 : 0};
    });
    MapSearch::setProvider(provider);
    auto s = search();
    s->reverseGeocode({20.5, 1});
    s->reverseGeocode({10.5, 2});
    s->reverseGeocode({-1, 3});
    s->reverseGeocode({85, 4});
    s->transitSearch("Shanghai", from, to);
    s->walkingSearch("Shanghai", from, "Suzhou", to);
    // Counted when the requests are made, including the one that never gets an answer.
    EXPECT_EQ(provider->addrSearches(), 4u);
    EXPECT_EQ(provider->routeSearches(), 2u);
    // transitSearch takes a single city, and it is used as both the start city and the end city.
    EXPECT_EQ(provider->routeRequests()[0].endCity, "Shanghai") << "a transit stays in one city";

    // This pass delivers only the undelayed replies; the delayed ones wait for virtual time.
    RunLoop::main().runPending();
    using C = Recorder::Call;
    EXPECT_EQ(recorder->calls, (std::vector<C>{{"addr", "", 1, true},
                                               {"transit", "Shanghai>Shanghai", 0, true},
                                               {"walking", "", 4, true}}));
    recorder->calls.clear();
    // Thirty seconds covers the 10.5 s and 20.5 s delays, so answers arrive in delay order, not
    // request order. The latitude-85 request never answers.
    RunLoop::main().runFor(30);
    EXPECT_EQ(recorder->calls,
              (std::vector<C>{{"addr", "No. 10", 0, true}, {"addr", "No. 20", 0, true}}));
    // The result carries the point exactly as asked.
    EXPECT_EQ(recorder->points, (std::vector<CLLocationCoordinate2D>{{10.5, 2}, {20.5, 1}}));
}

TEST_F(MapSearchTest, ADroppedSearchObjectOrDelegateHearsNothing) {
    auto provider = std::make_shared<ScriptedMapSearchProvider>();
    // Every address reply takes 5 seconds.
    provider->scriptAddr([](const CLLocationCoordinate2D&) {
        return ScriptedMapSearchProvider::Reply{.text = "later", .delay = 5};
    });
    MapSearch::setProvider(provider);
    auto dropped = search();
    dropped->reverseGeocode({1, 1});
    // One object is dropped and the other has its delegate cleared before either reply is due, yet
    // the provider still receives both requests.
    dropped.reset();
    auto detached = search();
    detached->reverseGeocode({2, 2});
    detached->setDelegate({});
    // Ten seconds passes the 5-second delay, so any reply that was going to be delivered has been.
    RunLoop::main().runFor(10);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(provider->addrSearches(), 2u);
}

}  // namespace
