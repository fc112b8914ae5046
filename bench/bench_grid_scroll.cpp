// Scrolling a grid pane of 10,000 rows × 20 columns of base cells (40 × 80-point cells,
// 320 × 400 points) through its whole height in 1-point steps, with cell reuse: each step
// moves the content offset, which parks the cells leaving the top and asks for the cells
// coming in at the bottom (they set their label texts). The same scroll of a 10,000-row
// table is bench_table_scroll.
//
// Step: one 1-point step per iteration, wrapping to the top at the end; its time is the
// time per step. WholeHeight: one pass over the whole height per iteration (399,601
// steps). Both report the peak number of cell views alive at once ("peak_live_cells") and
// the cells the delegate had to make ("cells_made").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CFormView.h"

namespace {

// A cell that counts how many of its kind are alive.
class CountedCell : public CFormCellView {
public:
    explicit CountedCell(const std::string& id) : CFormCellView(id) {
        ++live;
        ++made;
        peak = std::max(peak, live);
    }
    ~CountedCell() override { --live; }
    static inline long live = 0;
    static inline long peak = 0;
    static inline long made = 0;
};

class Grid : public CFormViewDelegate {
public:
    uint32_t numberOfRowsWithFormView(CFormView&) override { return 10000; }
    uint32_t numberOfColsWithFormView(CFormView&) override { return 20; }
    std::shared_ptr<CFormCellView> formViewCellAtIndex(CFormView& pane,
                                                       const CFormCellIndex& index) override {
        auto cell = pane.dequeueReusableCellWithIdentifier("cell");
        if (!cell) cell = std::make_shared<CountedCell>("cell");
        cell->textLable()->setText("Customer " + std::to_string(index.row()));
        return cell;
    }
};

struct Fixture {
    Fixture() {
        CountedCell::peak = CountedCell::live;
        CountedCell::made = 0;
        pane = std::make_shared<CFormView>(CGRectMake(0, 0, 320, 400));
        grid = std::make_shared<Grid>();
        pane->setDelegate(grid);
        pane->reload();
        bottom = pane->maximumContentOffset().y;
    }
    void report(benchmark::State& state) const {
        state.counters["peak_live_cells"] = static_cast<double>(CountedCell::peak);
        state.counters["cells_made"] = static_cast<double>(CountedCell::made);
    }
    std::shared_ptr<CFormView> pane;
    std::shared_ptr<Grid> grid;
    double bottom = 0;
};

void BM_GridScroll_Step(benchmark::State& state) {
    Fixture f;
    double y = 0;
    for (auto _ : state) {
        y = y >= f.bottom ? 0 : y + 1;
        f.pane->setContentOffset({0, y});
    }
    state.SetItemsProcessed(state.iterations());
    f.report(state);
}
BENCHMARK(BM_GridScroll_Step);

void BM_GridScroll_WholeHeight(benchmark::State& state) {
    Fixture f;
    long steps = 0;
    for (auto _ : state) {
        for (double y = 0; y <= f.bottom; y += 1) {
            f.pane->setContentOffset({0, y});
            ++steps;
        }
        f.pane->setContentOffset({0, 0});
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_pass"] = f.bottom + 1;
    f.report(state);
}
BENCHMARK(BM_GridScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
