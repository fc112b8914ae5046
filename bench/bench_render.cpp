// Rendering a 320 × 480 screen of 200 views to PNG at the screen's scale (640 × 960
// pixels): 100 rounded, bordered cells on a white window, each holding a label with
// Chinese and Latin text.
//
// Warm: the labels' drawings are kept from the previous frame, as on a screen that does not
// change. Redraw: every label draws its text again each frame. The frames-per-second
// counter is the rate of whole frames (render and PNG).
//
// ScrollingTable/N: a 10,000-row table (44-point rows of two labels) filling the same
// window, scrolled N points before each frame is rendered (no PNG): a frame should cost what
// it redraws, the cells that came in, and not the whole screen again. "cells_drawn" is the
// number of cells set up anew per frame.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Snapshot.h"
#include "UIColor.h"
#include "UIFont.h"
#include "UILabel.h"
#include "UIScreen.h"
#include "UITableView.h"
#include "UIView.h"
#include "UIWindow.h"

namespace {

struct Screen {
    std::shared_ptr<UIWindow> window;
    std::vector<std::shared_ptr<UILabel>> labels;
};

Screen buildScreen() {
    Screen s;
    s.window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    s.window->setBackgroundColor(UIColor::whiteColor());
    s.window->setHidden(false);
    // 5 columns × 20 rows of 64 × 24 cells.
    for (int i = 0; i < 100; ++i) {
        const double x = (i % 5) * 64.0, y = (i / 5) * 24.0;
        auto cell = std::make_shared<UIView>(CGRectMake(x + 1, y + 1, 62, 22));
        cell->setBackgroundColor(UIColor::colorWithRed(0.9, 0.95, 1.0 - (i % 7) * 0.05, 1));
        cell->layer()->setCornerRadius(4);
        cell->layer()->setBorderWidth(1);
        cell->layer()->setBorderColor(CGColor{0.6, 0.6, 0.7, 1});
        auto label = std::make_shared<UILabel>(CGRectMake(3, 2, 56, 18));
        std::string text = i % 2 ? "客户" : "Item ";
        text += std::to_string(i);
        label->setText(text);
        label->setFont(UIFont::systemFontOfSize(12));
        label->setTextAlignment(NSTextAlignment::Center);
        cell->addSubview(label);
        s.window->addSubview(cell);
        s.labels.push_back(label);
    }
    return s;
}

std::string outputPath() {
    std::error_code ec;
    return (std::filesystem::temp_directory_path(ec) / "bench_render.png").string();
}

void renderFrames(benchmark::State& state, bool redraw, bool png) {
    Screen screen = buildScreen();
    const std::string path = outputPath();
    // The first frame draws every label once.
    benchmark::DoNotOptimize(Snapshot::renderView(*screen.window));
    for (auto _ : state) {
        if (redraw) {
            for (auto& label : screen.labels) label->setNeedsDisplay();
        }
        auto image = Snapshot::renderView(*screen.window);
        if (png) Snapshot::writePNG(*image, path);
        benchmark::DoNotOptimize(image);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void BM_RenderToPNG(benchmark::State& state) {
    renderFrames(state, false, true);
}
void BM_RenderToPNGRedrawingLabels(benchmark::State& state) {
    renderFrames(state, true, true);
}
void BM_RenderOnly(benchmark::State& state) {
    renderFrames(state, false, false);
}

class ScrolledRows : public UITableViewDataSource {
public:
    long cellsSetUp = 0;
    int numberOfRowsInSection(UITableView&, int) override { return 10000; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        ++cellsSetUp;
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        cell->detailTextLabel()->setText(p.row() % 2 ? "Visit planned" : "拜访已完成");
        return cell;
    }
};

void BM_RenderScrollingTable(benchmark::State& state) {
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setBackgroundColor(UIColor::whiteColor());
    window->setHidden(false);
    auto table = std::make_shared<UITableView>(window->bounds());
    auto rows = std::make_shared<ScrolledRows>();
    table->setDataSource(rows);
    window->addSubview(table);
    benchmark::DoNotOptimize(Snapshot::renderView(*window));
    const double step = static_cast<double>(state.range(0));
    const double bottom = table->maximumContentOffset().y;
    double y = 0;
    rows->cellsSetUp = 0;
    for (auto _ : state) {
        y = y + step > bottom ? 0 : y + step;
        table->setContentOffset({0, y});
        auto image = Snapshot::renderView(*window);
        benchmark::DoNotOptimize(image);
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cells_drawn"] =
        static_cast<double>(rows->cellsSetUp) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_RenderToPNG)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderToPNGRedrawingLabels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderScrollingTable)
    ->Arg(1)
    ->Arg(44)
    ->Arg(480)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
