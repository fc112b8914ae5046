// The cost of painted shadows: a 320 × 480 window rendered at the screen's scale with 12
// cards of 140 × 60, each casting a soft shadow, beside the same window without shadows.
//
// Path: each card's shadow is given as a path (as the popup's outline is). Painted: the
// shadow takes the shape of what the card paints (as the bubble's does), which renders the
// card twice. The argument is the shadow radius in points (0: the shape without a blur).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "Snapshot.h"
#include "UIColor.h"
#include "UIScreen.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {

enum class Shadow { None, Path, Painted };

// Each frame's 640 × 960 bitmap is freed at the top of the heap; glibc would hand it back to
// the system and fault it in again on the next frame, unless later small allocations (such
// as the shadows' masks) happen to pin it. Keeping freed memory makes the variants compare
// the painting alone.
const bool keepFreedMemory = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

std::shared_ptr<UIWindow> buildWindow(Shadow shadow, double radius) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::colorWithRed(0.93, 0.94, 0.96, 1));
    window->setHidden(false);
    for (int i = 0; i < 12; ++i) {
        const double x = 10 + (i % 2) * 160.0, y = 20 + (i / 2) * 76.0;
        auto card = std::make_shared<UIView>(CGRectMake(x, y, 140, 60));
        card->setBackgroundColor(UIColor::whiteColor());
        card->layer()->setCornerRadius(5);
        if (shadow != Shadow::None) {
            card->layer()->setShadowOpacity(0.3);
            card->layer()->setShadowOffset(CGSizeMake(0, 0));
            card->layer()->setShadowRadius(radius);
        }
        if (shadow == Shadow::Path) {
            CGPath path;
            path.addRoundedRect(CGRectMake(0, 0, 140, 60), 5, 5);
            card->layer()->setShadowPath(path);
        }
        window->addSubview(card);
    }
    return window;
}

void renderWindow(benchmark::State& state, Shadow shadow) {
    auto window = buildWindow(shadow, static_cast<double>(state.range(0)));
    // The first frame pays for the process's first drawing.
    benchmark::DoNotOptimize(Snapshot::renderView(*window));
    for (auto _ : state) benchmark::DoNotOptimize(Snapshot::renderView(*window));
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderWithoutShadows(benchmark::State& state) {
    renderWindow(state, Shadow::None);
}
void BM_RenderShadowPaths(benchmark::State& state) {
    renderWindow(state, Shadow::Path);
}
void BM_RenderPaintedShadows(benchmark::State& state) {
    renderWindow(state, Shadow::Painted);
}

BENCHMARK(BM_RenderWithoutShadows)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderShadowPaths)
    ->Arg(0)
    ->Arg(3)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RenderPaintedShadows)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
