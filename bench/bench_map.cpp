// The map: a 320 × 480 map view at zoom 16 over the demo city with 1,000 annotation views
// and a 5,000-point polyline, rendered at the screen's scale with a cold tile cache (every
// tile drawn from the vector map) and a warm one (tiles reused), beside cairo drawing the
// same road paths, names, polyline and pins onto one surface directly. Routing between the
// two farthest demo stores through the geography, beside a bare Dijkstra on the same graph.
// Reverse geocoding on a map of two long crossing roads (4,000 points each, and 16,000), to
// see that the crossing search grows about with the log of a road's length.
//
// Run from the repository root (the demo city is read from resources/map).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

#include "CGContext.h"
#include "MapData.h"
#include "MapGeography.h"
#include "MapIcons.h"
#include "MapTiles.h"
#include "MapView.h"
#include "NSStringDrawing.h"
#include "Snapshot.h"
#include "UIFont.h"
#include "UIWindow.h"

namespace {

// Latitude then longitude; the view is centred here at zoom 16.
const CLLocationCoordinate2D kBenchCentre{23.125, 113.285};

// Loads the demo city once per process, when no map is loaded yet; the path comes from
// OBRIN_SOURCE_DIR or else the current folder, hence running from the repository root.
void benchLoadCity() {
    if (!MapLibrary::maps().empty()) return;
    const char* root = std::getenv("OBRIN_SOURCE_DIR");
    MapLibrary::addFile(std::string(root ? root : ".") + "/resources/map/demo-city.obmap");
}

// Holds the window, map and cache for a benchmark's whole run, and keeps the line and pin
// coordinates so the direct drawing uses the same points.
struct BenchScene {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MapView> map;
    std::shared_ptr<MapTileCache> cache;
    std::vector<CLLocationCoordinate2D> line;
    std::vector<CLLocationCoordinate2D> pins;
};

class BenchOverlays : public MapViewDelegate {
public:
    // Only the overlay-view operation is declared as answered.
    BenchOverlays() { setResponds({MapViewDelegateOp::ViewForOverlay}); }
    // Every overlay gets a new view with the same blue and 4-point width the direct drawing uses
    // for the line.
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>& o) override {
        auto view = std::make_shared<MapOverlayView>(o);
        view->setStrokeColor(UIColor::colorWithRed(0.1, 0.45, 0.95, 0.9));
        view->setLineWidth(4);
        return view;
    }
};

// Zoom and centre are set before region() is read, so the line and pins are placed inside the
// visible span.
BenchScene benchScene(const std::shared_ptr<MapViewDelegate>& delegate) {
    benchLoadCity();
    BenchScene s;
    s.window = std::make_shared<UIWindow>(CGRect{{0, 0}, {320, 480}});
    s.map = std::make_shared<MapView>(CGRect{{0, 0}, {320, 480}});
    s.cache = std::make_shared<MapTileCache>(256);
    s.map->setTileCache(s.cache);
    s.map->setDelegate(delegate);
    s.window->addSubview(s.map);
    s.map->setZoomLevel(16);
    s.map->setCenterCoordinate(kBenchCentre);
    const MapCoordinateRegion r = s.map->region();
    // A winding line across the view and pins spread over it, all on screen.
    for (int i = 0; i < 5000; ++i) {
        // t runs from 0 to 1 over the 5,000 points: longitude crosses 90% of the view's width,
        // latitude swings ±40% of the span with sin(40t), about 6.4 periods.
        const double t = i / 4999.0;
        s.line.push_back({r.center.latitude + r.span.latitudeDelta * 0.4 * std::sin(t * 40),
                          r.center.longitude + r.span.longitudeDelta * (t - 0.5) * 0.9});
    }
    s.map->addOverlay(MapPolyline::polylineWithCoordinates(s.line.data(), s.line.size()));
    std::vector<std::shared_ptr<MapAnnotation>> annotations;
    for (int i = 0; i < 1000; ++i) {
        // A 40 × 25 grid: i % 40 picks the latitude row and i / 40 (0..24) the longitude column,
        // each fraction shifted by -0.5 and scaled by 0.9; i = 41 gives (0.025 - 0.5) × 0.9 =
        // -0.4275 and (0.04 - 0.5) × 0.9 = -0.414.
        const CLLocationCoordinate2D c{
            r.center.latitude + r.span.latitudeDelta * ((i % 40) / 40.0 - 0.5) * 0.9,
            r.center.longitude + r.span.longitudeDelta * ((i / 40) / 25.0 - 0.5) * 0.9};
        s.pins.push_back(c);
        annotations.push_back(std::make_shared<MapPointAnnotation>(c));
    }
    s.map->addAnnotations(annotations);
    return s;
}

void BM_MapViewFrameColdTiles(benchmark::State& state) {
    auto delegate = std::make_shared<BenchOverlays>();
    BenchScene s = benchScene(delegate);
    for (auto _ : state) {
        // Clearing the cache each iteration makes every tile be drawn again; the map is then
        // marked for redrawing before the render.
        s.cache->clear();
        s.map->setNeedsDisplay();
        // Scale 2 matches the bitmap scale of the direct drawing.
        benchmark::DoNotOptimize(Snapshot::renderView(*s.window, 2, true));
    }
    // fps is timed iterations, one rendered frame each, per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapViewFrameColdTiles)->Unit(benchmark::kMillisecond);

void BM_MapViewFrameWarmTiles(benchmark::State& state) {
    auto delegate = std::make_shared<BenchOverlays>();
    BenchScene s = benchScene(delegate);
    // One untimed render fills the tile cache, so the timed frames reuse tiles.
    Snapshot::renderView(*s.window, 2, true);
    for (auto _ : state) {
        s.map->setNeedsDisplay();
        benchmark::DoNotOptimize(Snapshot::renderView(*s.window, 2, true));
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapViewFrameWarmTiles)->Unit(benchmark::kMillisecond);

// The same picture drawn straight onto one surface: roads, their names, the line, the pins.
void BM_CairoSameScene(benchmark::State& state) {
    auto delegate = std::make_shared<BenchOverlays>();
    BenchScene s = benchScene(delegate);
    // benchScene has already loaded the demo city, so the first map exists.
    const auto map = MapLibrary::maps().front();
    auto font = UIFont::systemFontOfSize(10);
    auto pin = MapIcons::image("icon_pin");
    for (auto _ : state) {
        // A new 320 × 480 surface at scale 2 each iteration, matching the view render.
        auto ctx = CGContext::createBitmap({320, 480}, true, 2);
        ctx->setFillColor({0.95, 0.94, 0.91, 1});
        ctx->fillRect({{0, 0}, {320, 480}});
        for (const auto& road : map->roads) {
            ctx->beginPath();
            for (size_t i = 0; i < road.points.size(); ++i) {
                // Points are projected through the map view, so positions match what the view
                // draws.
                const CGPoint p = s.map->convertCoordinate(road.points[i]);
                i == 0 ? ctx->moveToPoint(p.x, p.y) : ctx->addLineToPoint(p.x, p.y);
            }
            ctx->setStrokeColor({1, 1, 1, 1});
            ctx->setLineWidth(8);
            ctx->strokePath();
            const CGPoint a = s.map->convertCoordinate(road.points.front());
            // Each road's name is drawn in an 80 × 14 box at its first point.
            drawText(*ctx, road.name, {{a.x, a.y}, {80, 14}}, *font, {0.2, 0.2, 0.2, 1});
        }
        ctx->beginPath();
        for (size_t i = 0; i < s.line.size(); ++i) {
            const CGPoint p = s.map->convertCoordinate(s.line[i]);
            i == 0 ? ctx->moveToPoint(p.x, p.y) : ctx->addLineToPoint(p.x, p.y);
        }
        ctx->setStrokeColor({0.1, 0.45, 0.95, 0.9});
        ctx->setLineWidth(4);
        ctx->strokePath();
        for (const auto& c : s.pins) {
            const CGPoint p = s.map->convertCoordinate(c);
            pin->drawInContext(*ctx, {{p.x - 14, p.y - 38}, pin->size()});
        }
        benchmark::DoNotOptimize(ctx->makeImage());
    }
}
BENCHMARK(BM_CairoSameScene)->Unit(benchmark::kMillisecond);

// The two farthest demo stores: the south-west and north-east corners.
const CLLocationCoordinate2D kBenchFrom{23.1100, 113.2560};
const CLLocationCoordinate2D kBenchTo{23.1400, 113.3106};

// Only the two coordinates carry the request; every name field is empty.
void BM_RouteFarthestStores(benchmark::State& state) {
    benchLoadCity();
    const MapRouteRequest request{
        MapRouteKind::Driving, "", {"", "", kBenchFrom}, "", {"", "", kBenchTo}};
    for (auto _ : state) benchmark::DoNotOptimize(MapGeography::route(request));
}
BENCHMARK(BM_RouteFarthestStores)->Unit(benchmark::kMicrosecond);

// The graph, nearest nodes and adjacency lists are built before the timed loop, so only the search
// is measured.
void BM_BareDijkstraSameGraph(benchmark::State& state) {
    benchLoadCity();
    const auto graph = MapGeography::graphOf(MapLibrary::maps().front());
    const int n = static_cast<int>(graph->nodes.size());
    // Linear scan for the node with the smallest distance in metres.
    auto nearest = [&](const CLLocationCoordinate2D& c) {
        int best = 0;
        double d = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i)
            if (double m = MapMetersBetweenCoordinates(graph->nodes[i], c); m < d) d = m, best = i;
        return best;
    };
    const int from = nearest(kBenchFrom), to = nearest(kBenchTo);
    std::vector<std::vector<std::pair<int, double>>> adjacency(n);
    // Only drivable edges count, each stored in both directions, to match the driving route
    // request.
    for (const auto& e : graph->edges)
        if (e.drivable) {
            adjacency[e.from].push_back({e.to, e.metres});
            adjacency[e.to].push_back({e.from, e.metres});
        }
    for (auto _ : state) {
        std::vector<double> dist(n, std::numeric_limits<double>::infinity());
        using Item = std::pair<double, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
        dist[from] = 0;
        queue.push({0, from});
        while (!queue.empty()) {
            auto [d, u] = queue.top();
            queue.pop();
            // The target's distance is final once it is popped, so the search stops there.
            if (u == to) break;
            // priority_queue cannot lower a key, so outdated entries stay queued and are skipped
            // here.
            if (d > dist[u]) continue;
            for (auto [v, w] : adjacency[u])
                if (d + w < dist[v]) dist[v] = d + w, queue.push({d + w, v});
        }
        // If the target cannot be reached, its distance stays infinite.
        benchmark::DoNotOptimize(dist[to]);
    }
}
BENCHMARK(BM_BareDijkstraSameGraph)->Unit(benchmark::kMicrosecond);

// A map of a numbered road and a through street that crosses it, `points` points each,
// zig-zagging a few metres to either side every 5 m.
std::shared_ptr<const MapData> benchLongRoads(int points) {
    // Points run from -0.01 to +0.01 degrees around (113.3, 23.1) along longitude when eastward,
    // else along latitude, alternating ±0.00002 degrees to the side; 4,000 points give steps of
    // 0.02 / 3999 ≈ 5.0e-6 degrees.
    const auto road = [&](const char* name, bool eastward) {
        std::string text =
            std::string("{\"name\":\"") + name + "\",\"class\":\"primary\",\"points\":[";
        for (int i = 0; i < points; ++i) {
            // Divides by points - 1, so points must be at least 2.
            const double along = -0.01 + 0.02 * i / (points - 1);
            const double aside = (i % 2 ? 1 : -1) * 0.00002;
            const double lon = 113.3 + (eastward ? along : aside);
            const double lat = 23.1 + (eastward ? aside : along);
            text += (i ? "," : "") + std::string("[") + std::to_string(lon) + "," +
                    std::to_string(lat) + "]";
        }
        // Both roads get house numbers 1 at 113.29 and 999 at 113.31.
        text += "],\"numbers\":[{\"n\":1,\"at\":[113.29,23.1]},{\"n\":999,\"at\":[113.31,23.1]}]}";
        return text;
    };
    // The two roads cross at (113.3, 23.1).
    const std::string text =
        "{\"format\":\"obrin-map 1\",\"name\":\"bench\",\"city\":\"广州市\",\"province\":"
        "\"广东省\",\"bounds\":{\"west\":113.2,\"south\":23.0,\"east\":113.4,\"north\":23.2},"
        "\"roads\":[" +
        road("甲路", true) + "," + road("乙路", false) + "]}";
    std::string error;
    auto map = MapData::parse(text, &error);
    // On failure the error goes to stderr and a null map is returned.
    if (!map) std::fprintf(stderr, "bench map refused: %s\n", error.c_str());
    return map;
}

void BM_ReverseGeocodeLongRoads(benchmark::State& state) {
    const auto map = benchLongRoads(static_cast<int>(state.range(0)));
    // Clearing first leaves only the long roads to search; clearing again afterwards lets a later
    // benchLoadCity find the library empty and load the demo city anew.
    MapLibrary::clear();
    MapLibrary::add(map);
    // A point just off the crossing, about 0.0021 degrees east of it.
    const CLLocationCoordinate2D near{23.10005, 113.3021};
    for (auto _ : state) benchmark::DoNotOptimize(MapGeography::addressAt(near));
    MapLibrary::clear();
}
// Runs with 4,000 and 16,000 points per road, so the two times can be compared.
BENCHMARK(BM_ReverseGeocodeLongRoads)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main for the benchmark program.
BENCHMARK_MAIN();
