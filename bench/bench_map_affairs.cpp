// The pins of a map affair: building the pins of a 5,000-row list (annotation objects from
// the row dictionaries), adding them to the program's map view (views through the reuse
// table, with the program's pin images) and fitting the visible area to them, beside adding
// the same number of plain point annotations to the map view with its own pins; and panning
// the map across the affair's pins, step by step (the time of one step is reported). The
// pins' fade-in animations are run to their end within each step, as the screen's run loop
// does.
//
// Run from the repository root (the demo city is read from resources/map).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CMapAffairData.h"
#include "CRTRowDictionary.h"
#include "CTolvaMapView.h"
#include "MapData.h"
#include "UIWindow.h"

namespace {

constexpr size_t kAffairRows = 5000;

void affairBenchLoadCity() {
    if (!MapLibrary::maps().empty()) return;
    const char* root = std::getenv("OBRIN_SOURCE_DIR");
    MapLibrary::addFile(std::string(root ? root : ".") + "/resources/map/demo-city.obmap");
}

// 5,000 rows in groups of 50 spread over the demo city.
std::shared_ptr<const CListRTGroups> affairBenchRows() {
    auto groups = std::make_shared<CListRTGroups>();
    for (size_t g = 0; g < kAffairRows / 50; ++g) {
        CListRTGroup group;
        for (size_t r = 0; r < 50; ++r) {
            const size_t i = g * 50 + r;
            Dictionary values;
            values.set(listrowkey::kTitles, Value(Array{Value("门店" + std::to_string(i))}));
            values.set(listrowkey::kLonLat,
                       Value(Array{Value(std::to_string(113.24 + 0.08 * (i % 71) / 71.0)),
                                   Value(std::to_string(23.10 + 0.05 * (i / 71) / 71.0))}));
            values.set(listrowkey::kHighlight, Value(listrowkey::kHighlightNo));
            group.push_back(std::make_shared<CRTRowDictionary>(values));
        }
        groups->push_back(std::move(group));
    }
    return groups;
}

class AffairBenchScreen : public CTolvaMapViewDelegate {
public:
    AffairBenchScreen() { setResponds({MapViewDelegateOp::ViewForAnnotation}); }
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView& map, const std::shared_ptr<MapAnnotation>& annotation) override {
        return CTolvaMapView::tolvaViewForAnnotation(map, annotation);
    }
};

struct AffairBenchScene {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CTolvaMapView> map;
    std::shared_ptr<AffairBenchScreen> screen = std::make_shared<AffairBenchScreen>();
};

AffairBenchScene affairBenchScene() {
    affairBenchLoadCity();
    AffairBenchScene s;
    s.window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    s.map = std::make_shared<CTolvaMapView>(CGRectMake(0, 0, 320, 480));
    s.map->setTolvaDelegate(s.screen);
    s.window->addSubview(s.map);
    s.map->setZoomLevel(14);
    s.map->setCenterCoordinate({23.125, 113.28});
    return s;
}

void BM_AffairPinsBuildAddAndFit(benchmark::State& state) {
    auto scene = affairBenchScene();
    const auto rows = affairBenchRows();
    auto affair = std::make_shared<CMapAffairData>();
    for (auto _ : state) {
        affair->updateWithDataSections(rows);
        const auto pins = affair->arAffairAnnotations();
        scene.map->addAnnotations({pins.begin(), pins.end()});
        scene.map->adjustVisibleAreaWithAnnotations({pins.begin(), pins.end()});
        // The pins' fade-in runs to its end, as it does 0.25 s later on screen.
        AnimationEngine::completeAll();
        state.PauseTiming();
        scene.map->removeAllAnnotation();
        scene.map->setZoomLevel(14);
        scene.map->setCenterCoordinate({23.125, 113.28});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAffairRows));
}
BENCHMARK(BM_AffairPinsBuildAddAndFit)->Unit(benchmark::kMillisecond);

void BM_PlainPointsAdd(benchmark::State& state) {
    auto scene = affairBenchScene();
    scene.map->setTolvaDelegate({});
    std::vector<std::shared_ptr<MapAnnotation>> points;
    for (size_t i = 0; i < kAffairRows; ++i)
        points.push_back(std::make_shared<MapPointAnnotation>(CLLocationCoordinate2D{
            23.10 + 0.05 * (i / 71) / 71.0, 113.24 + 0.08 * (i % 71) / 71.0}));
    for (auto _ : state) {
        scene.map->MapView::addAnnotations(points);
        state.PauseTiming();
        scene.map->removeAllAnnotation();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kAffairRows));
}
BENCHMARK(BM_PlainPointsAdd)->Unit(benchmark::kMillisecond);

void BM_AffairPinsPanStep(benchmark::State& state) {
    auto scene = affairBenchScene();
    auto affair = std::make_shared<CMapAffairData>();
    affair->updateWithDataSections(affairBenchRows());
    const auto pins = affair->arAffairAnnotations();
    scene.map->addAnnotations({pins.begin(), pins.end()});
    AnimationEngine::completeAll();
    double step = 0;
    for (auto _ : state) {
        // Across the city and back, 10 points a step at zoom 14.
        step += 1;
        const double t = static_cast<double>(static_cast<long>(step) % 400) / 400.0;
        const double lon = 113.24 + 0.08 * (t < 0.5 ? 2 * t : 2 - 2 * t);
        scene.map->setCenterCoordinate({23.125, lon});
        AnimationEngine::completeAll();
    }
}
BENCHMARK(BM_AffairPinsPanStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
