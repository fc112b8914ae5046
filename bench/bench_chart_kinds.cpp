// Drawing the charts against painting the same shapes straight into a bitmap context.
//
// Line: 5 lines of 2,000 points each, unanimated, with a marker at every point, drawn by the
// line chart's plot area (its layers and markers rebuilt) and rendered to a bitmap, beside
// stroking the same 5 polylines and filling the same 10,000 marker circles into a context.
// Bar: 200 columns of 3 bars, unanimated, drawn and rendered the same way, beside filling the
// same 600 rectangles. The plot areas are rendered alone (without their axis views).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CBarChartSpaceView.h"
#include "CBarPlotStyle.h"
#include "CChartFactory.h"
#include "CGContext.h"
#include "CLineChartSpaceView.h"
#include "CLinePlotStyle.h"
#include "Clock.h"
#include "Snapshot.h"
#include "UIGraphics.h"

namespace {

// Five lines of 2,000 points give 10,000 markers.
constexpr int kBenchLines = 5;
constexpr int kBenchPoints = 2000;
// 200 columns of 3 rows give 600 bars.
constexpr int kBenchColumns = 200;
constexpr int kBenchBarRows = 3;

// Gives a value from 10 to 89 for non-negative arguments, since the modulo yields 0 to 79. For
// example, row 1, column 2 gives 10 + (37 + 26) % 80 = 73.
double benchValue(int row, int col) {
    return 10 + (row * 37 + col * 13) % 80;
}

// One source per chart answers the axes, the bar plot and the line plot, all from benchValue.
class BenchChartSource : public Object,
                         public CXAxisViewDelegate,
                         public CYAxisViewDelegate,
                         public CBarChartSpaceDelegate,
                         public CLineChartSpaceDelegate {
public:
    explicit BenchChartSource(int columns) : m_columns(columns) {}
    // One empty title per column, so the axis gets a title for every column but no text to lay
    // out.
    std::vector<std::string> XAxisViewTitle(const std::string&, CXAxis&) override {
        return std::vector<std::string>(static_cast<size_t>(m_columns), "");
    }
    std::vector<std::string> YAxisViewTitle(const std::string&, CYAxis&) override {
        // Six labels for the y range of 0 to 5 set in benchChart.
        return {"0", "20", "40", "60", "80", "100"};
    }
    uint32_t BarChartNumberOfRow(const std::string&) override { return kBenchBarRows; }
    Value BarChartValue(const std::string&, int32_t row, int32_t col) override {
        return Value(benchValue(row, col));
    }
    // Row 0 is blue and every other row is orange.
    void BarPlotStyle(const std::string&, CBarPlotStyle& style, int32_t row, int32_t) override {
        style.setM_color(row == 0 ? UIColor::blueColor() : UIColor::orangeColor());
    }
    uint32_t LineChartNumberOfRow(const std::string&) override { return kBenchLines; }
    void LinePlotStyle(const std::string&, CLinePlotStyle& style, int32_t, int32_t) override {
        style.setM_color(UIColor::redColor());
        // A point style on each line gives every point a marker.
        style.setM_style(std::make_shared<CLinePointStyle>());
    }
    // benchValue is always a whole number, so the int conversion loses nothing.
    std::string LineChartValue(const std::string&, int32_t row, int32_t col) override {
        return std::to_string(static_cast<int>(benchValue(row, col)));
    }

private:
    int m_columns;
};

// space is a raw pointer taken from the container's view tree, so the container is kept here
// beside it. It is null when the tagged view is not a chart space view.
struct BenchChart {
    std::shared_ptr<BenchChartSource> source;
    std::shared_ptr<CChartContainView> container;
    CChartSpaceView* space = nullptr;
};

// A chart of the kind whose columns are `spacing` points apart.
BenchChart benchChart(int32_t kind, int columns, double spacing) {
    BenchChart chart;
    chart.source = std::make_shared<BenchChartSource>(columns);
    // The plot width grows with the column count. For example, lines give 2000 × 2 + 81 = 4081 and
    // bars give 200 × 15 + 81 = 3081.
    const double width = columns * spacing + 40 + 41;
    chart.container = CChartFactory::chartContentViewWithType(
        kind, CGRectMake(0, 0, width, 300), nullptr,
        [columns](const std::shared_ptr<CXAxis>& x, const std::shared_ptr<CYAxis>& y) {
            x->setM_range({0, columns});
            x->setM_globalrange({0, columns});
            x->setM_bStartzeropoint(true);
            y->setM_range({0, 5});
            y->setM_globalrange({0, 5});
        },
        chart.source);
    // Callers check for null and skip the benchmark with an error.
    chart.space =
        dynamic_cast<CChartSpaceView*>(chart.container->viewWithTag(CChartFactory::kChartSpaceTag));
    return chart;
}

void benchDrawAndRender(benchmark::State& state, int32_t kind, int columns, double spacing) {
    ManualClockScope clock;
    auto chart = benchChart(kind, columns, spacing);
    if (!chart.space) {
        state.SkipWithError("no plot area");
        return;
    }
    size_t layers = 0;
    for (auto _ : state) {
        // The plot area is marked dirty each pass, so the render redraws the plot and rebuilds its
        // layers and markers.
        chart.space->setNeedsDisplay();
        auto image = Snapshot::renderView(*chart.space, 1);
        benchmark::DoNotOptimize(image);
        // The sublayer count from the last pass is reported as "layers".
        layers = chart.space->layer()->sublayers().size();
    }
    state.counters["layers"] = static_cast<double>(layers);
}

// The geometry the chart computes, painted directly.
void benchDirect(benchmark::State& state, bool lines) {
    ManualClockScope clock;
    // Uses the same kinds, column counts and spacings as the draw-and-render benchmarks, so both
    // paint identical geometry.
    auto chart = lines ? benchChart(2, kBenchPoints, 2) : benchChart(1, kBenchColumns, 15);
    if (!chart.space) {
        state.SkipWithError("no plot area");
        return;
    }
    const CGSize size = chart.space->bounds().size;
    std::vector<std::vector<CGPoint>> polylines;
    std::vector<CGRect> rects;
    {
        // A single untimed draw into a throwaway bitmap makes the chart compute its polylines and
        // plot frames. These are copied out, so the loop times painting alone.
        auto probe = CGContext::createBitmap(size, false, 1);
        UIGraphicsPushContext(probe.get());
        chart.space->drawRect(chart.space->bounds());
        UIGraphicsPopContext();
        if (auto* line = dynamic_cast<CLineChartSpaceView*>(chart.space))
            for (const auto& l : line->m_arLine()) polylines.push_back(l->m_arPoint());
        for (const auto& plot : chart.space->m_arPlot())
            rects.push_back(CGRectStandardize(plot->m_frame()));
    }
    for (auto _ : state) {
        auto context = CGContext::createBitmap(size, false, 1);
        if (lines) {
            context->setStrokeColor(UIColor::redColor()->cgColor());
            for (const auto& points : polylines) {
                context->beginPath();
                // Assumes that every polyline has at least one point.
                context->moveToPoint(points[0].x, points[0].y);
                for (size_t i = 1; i < points.size(); ++i)
                    context->addLineToPoint(points[i].x, points[i].y);
                context->strokePath();
            }
            context->setFillColor(UIColor::redColor()->cgColor());
            // Insetting by 12 on each side shrinks each dimension by 24. For example, a 40 × 40
            // frame gives a 16 × 16 circle.
            for (const auto& r : rects) context->fillEllipseInRect(CGRectInset(r, 12, 12));
        } else {
            context->setFillColor(UIColor::blueColor()->cgColor());
            for (const auto& r : rects) context->fillRect(r);
        }
        // Each pass ends in an image, as Snapshot::renderView does on the chart side.
        auto image = context->makeImage();
        benchmark::DoNotOptimize(image);
    }
    // For lines, this counts the polylines plus the marker circles; for bars, only the rectangles.
    state.counters["shapes"] =
        static_cast<double>(lines ? polylines.size() + rects.size() : rects.size());
}

// Kind 2 with 2,000 columns, 2 points apart, matching benchDirect's line chart.
void BM_LineChartDrawAndRender(benchmark::State& state) {
    benchDrawAndRender(state, 2, kBenchPoints, 2);
}
void BM_LinesPaintedDirectly(benchmark::State& state) {
    benchDirect(state, true);
}
// Kind 1 with 200 columns, 15 points apart, matching benchDirect's bar chart.
void BM_BarChartDrawAndRender(benchmark::State& state) {
    benchDrawAndRender(state, 1, kBenchColumns, 15);
}
void BM_BarsPaintedDirectly(benchmark::State& state) {
    benchDirect(state, false);
}

}  // namespace

BENCHMARK(BM_LineChartDrawAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesPaintedDirectly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarChartDrawAndRender)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarsPaintedDirectly)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
