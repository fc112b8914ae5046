// Scrolling the body of a frozen-pane grid of 10,000 rows × 20 columns of base cells (40 ×
// 80-point cells, 320 × 400 points) with one header row, one frozen column and one footer
// row through its whole height in 1-point steps. Each step moves the body pane's content
// offset; the frozen column follows it, the header and footer panes are told of the
// unchanged x, the shown size is computed again and the shadow strips are checked. The
// single-pane figure of the same scroll is bench_grid_scroll; the ratio of the two is the
// cost of keeping the panes in step.
//
// Step: one 1-point step per iteration, wrapping to the top at the end; its time is the
// time per step. WholeHeight: one pass over the whole height per iteration.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CFreezeFormView.h"

namespace {

class FreezeBenchOwner : public CFreezeFormViewDelegate {
public:
    FreezeBenchOwner() { setResponds({CFreezeFormViewDelegateOp::ContentOffsetChange}); }
    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override {
        auto cell = grid.dequeueReusableCellWithIdentifier("cell", &index);
        if (!cell) {
            cell = std::make_shared<CFormCellView>("cell");
            ++made;
        }
        cell->textLable()->setText("Customer " + std::to_string(index.row()));
        return cell;
    }
    void freezeFormViewContentOffsetChange(CFreezeFormView&, CGPoint) override { ++offsets; }
    long made = 0;
    long offsets = 0;
};

struct FreezeBenchFixture {
    FreezeBenchFixture() {
        grid = std::make_shared<CFreezeFormView>(CGRectMake(0, 0, 320, 400));
        owner = std::make_shared<FreezeBenchOwner>();
        grid->setRowNum(10000);
        grid->setColNum(20);
        grid->setFreezeTopRowNum(1);
        grid->setFreezeColNum(1);
        grid->setFreezeBottomRowNum(1);
        grid->setDelegate(owner);
        grid->reload();
        body = grid->middleFormView();
        bottom = body->maximumContentOffset().y;
    }
    void report(benchmark::State& state) const {
        state.counters["cells_made"] = static_cast<double>(owner->made);
        state.counters["offset_notices"] = static_cast<double>(owner->offsets);
    }
    std::shared_ptr<CFreezeFormView> grid;
    std::shared_ptr<FreezeBenchOwner> owner;
    std::shared_ptr<CFormView> body;
    double bottom = 0;
};

void BM_FreezeScroll_Step(benchmark::State& state) {
    FreezeBenchFixture f;
    double y = 0;
    for (auto _ : state) {
        y = y >= f.bottom ? 0 : y + 1;
        f.body->setContentOffset({0, y});
    }
    state.SetItemsProcessed(state.iterations());
    f.report(state);
}
BENCHMARK(BM_FreezeScroll_Step);

void BM_FreezeScroll_WholeHeight(benchmark::State& state) {
    FreezeBenchFixture f;
    long steps = 0;
    for (auto _ : state) {
        for (double y = 0; y <= f.bottom; y += 1) {
            f.body->setContentOffset({0, y});
            ++steps;
        }
        f.body->setContentOffset({0, 0});
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_pass"] = f.bottom + 1;
    f.report(state);
}
BENCHMARK(BM_FreezeScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
