// Scrolling a 10,000-row table (44-point rows, 320 × 400 points) through its whole height
// in 1-point steps, with cell reuse: each step moves the content offset and lays the table
// out (cells leaving the top are parked and handed to rows coming in at the bottom, which
// set their label texts).
//
// Step: one 1-point step per iteration, wrapping to the top at the end; its time is the
// time per step. WholeHeight: one pass over the whole height per iteration (439,600
// steps). Both report the peak number of cells alive at once ("peak_live_cells") and the
// cells the data source had to make ("cells_made").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "UITableView.h"

namespace {

// A cell that counts how many of its kind are alive.
class CountedCell : public UITableViewCell {
public:
    explicit CountedCell(const std::string& id)
        : UITableViewCell(UITableViewCellStyle::Subtitle, id) {
        ++live;
        ++made;
        peak = std::max(peak, live);
    }
    ~CountedCell() override { --live; }
    static inline long live = 0;
    static inline long peak = 0;
    static inline long made = 0;
};

class Rows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return 10000; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<CountedCell>("row");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        cell->detailTextLabel()->setText("Visit planned");
        return cell;
    }
};

struct Fixture {
    Fixture() {
        CountedCell::peak = CountedCell::live;
        CountedCell::made = 0;
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        table->layoutIfNeeded();
        bottom = table->maximumContentOffset().y;
    }
    void report(benchmark::State& state) const {
        state.counters["peak_live_cells"] = static_cast<double>(CountedCell::peak);
        state.counters["cells_made"] = static_cast<double>(CountedCell::made);
    }
    std::shared_ptr<UITableView> table;
    std::shared_ptr<Rows> rows;
    double bottom = 0;
};

void BM_TableScroll_Step(benchmark::State& state) {
    Fixture f;
    double y = 0;
    for (auto _ : state) {
        y = y >= f.bottom ? 0 : y + 1;
        f.table->setContentOffset({0, y});
        f.table->layoutIfNeeded();
    }
    state.SetItemsProcessed(state.iterations());
    f.report(state);
}
BENCHMARK(BM_TableScroll_Step);

void BM_TableScroll_WholeHeight(benchmark::State& state) {
    Fixture f;
    long steps = 0;
    for (auto _ : state) {
        for (double y = 0; y <= f.bottom; y += 1) {
            f.table->setContentOffset({0, y});
            f.table->layoutIfNeeded();
            ++steps;
        }
        f.table->setContentOffset({0, 0});
        f.table->layoutIfNeeded();
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_pass"] = f.bottom + 1;
    f.report(state);
}
BENCHMARK(BM_TableScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
