// A line chart of 8 series × 2,000 positions built by the table chart from a result (chart
// data, chart view with its axes, legend) and rendered to PNG, beside stroking the same 8
// polylines into a cairo surface of the same size and writing it as PNG directly. The ratio
// of the two is the cost of the chart's layers.

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CRichTextParse.h"
#include "CRowObj.h"
#include "CTableChartRT.h"
#include "ImageCodec.h"
#include "Snapshot.h"

namespace {

// Both benchmarks draw these same 8 series over 2,000 positions, so the two timings cover equal
// point counts.
constexpr int kTableChartBenchSeries = 8;
constexpr int kTableChartBenchPositions = 2000;

// Gives each point a whole value from 10 to 89. For series 1 at position 2, 37 + 26 = 63, so the
// value is 10 + 63 % 80 = 73. The chart's cells and the cairo polylines both take their values
// from here.
double tableChartBenchValue(int series, int position) {
    return 10 + (series * 37 + position * 13) % 80;
}

// One row per position. Each row holds an "x" label cell, then cells "s0" to "s7" with the values
// as decimal text: 2,000 rows of 9 cells.
std::shared_ptr<CDataSourceMessageOutputObj> tableChartBenchResult() {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (int p = 0; p < kTableChartBenchPositions; ++p) {
        ObjectArray<CDictionaryObj> cells;
        cells.push_back(CDictionaryObj::InitWithItemcode("x", "第" + std::to_string(p) + "天"));
        for (int s = 0; s < kTableChartBenchSeries; ++s)
            cells.push_back(CDictionaryObj::InitWithItemcode(
                "s" + std::to_string(s), std::to_string(int(tableChartBenchValue(s, p)))));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

void BM_TableChartRT_LineChartToPNG(benchmark::State& state) {
    // Becomes "s0:系列0,s1:系列1,…,s7:系列7"; the comma is left out before the first entry.
    std::string columns;
    for (int s = 0; s < kTableChartBenchSeries; ++s)
        columns +=
            (s ? "," : "") + std::string("s") + std::to_string(s) + ":系列" + std::to_string(s);
    CRichTextParse parser;
    auto page = parser.Parse(
        R"(<f><gc i="c" vi="1" x="x"><g m="2" s=")" + columns + R"(">趋势</g></gc></f>)", {});
    std::shared_ptr<CTableChartRTAtt> chart;
    // Setting goOn to false stops the walk at the first control attribute that is a table chart.
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        if ((chart = std::dynamic_pointer_cast<CTableChartRTAtt>(att))) goOn = false;
    });
    const auto result = tableChartBenchResult();
    size_t bytes = 0;
    for (auto _ : state) {
        chart->setM_datasource(result);
        // The control is created anew in each iteration, so its construction, Reload, rendering at
        // scale 1 and PNG encoding are all timed.
        auto control = CRichTextCtrl::create<CTableChartRT>(CGRectMake(0, 0, 320, 40), chart,
                                                            std::weak_ptr<CRichTextCtrlDelegate>());
        control->Reload();
        const auto image = Snapshot::renderView(*control, 1);
        bytes = encodePNG(*image).size();
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TableChartRT_LineChartToPNG)->Unit(benchmark::kMillisecond);

// Counts the bytes cairo streams out and keeps none of them, so the baseline pays for PNG encoding
// but writes no file.
cairo_status_t tableChartBenchSink(void* closure, const unsigned char* data, unsigned int length) {
    *static_cast<size_t*>(closure) += length;
    (void)data;
    return CAIRO_STATUS_SUCCESS;
}

void BM_Cairo_SamePolylinesToPNG(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 370);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_line_width(cr, 1);
        for (int s = 0; s < kTableChartBenchSeries; ++s) {
            // A colour per series: series 0 is (0, 0.5, 1) and series 7 is (0.7, 0.5, 0.3).
            cairo_set_source_rgb(cr, 0.1 * s, 0.5, 1 - 0.1 * s);
            for (int p = 0; p < kTableChartBenchPositions; ++p) {
                // Positions are 80 points apart from x = 25, so only positions 0 to 3 (x up to
                // 265) lie inside the 320-point width. The rest of each path is still built and
                // stroked.
                const double x = 25 + p * 80.0;
                // Values 10 to 89 map to y from 280 up to 122.
                const double y = 300 - tableChartBenchValue(s, p) * 2;
                if (p == 0) {
                    cairo_move_to(cr, x, y);
                } else {
                    cairo_line_to(cr, x, y);
                }
            }
            // Stroking each series on its own lets it keep its colour and clears the path before
            // the next series' move_to.
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
        // The sink adds to this count, so it must start at zero before each write.
        bytes = 0;
        cairo_surface_write_to_png_stream(surface, tableChartBenchSink, &bytes);
        cairo_surface_destroy(surface);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Cairo_SamePolylinesToPNG)->Unit(benchmark::kMillisecond);

}  // namespace
