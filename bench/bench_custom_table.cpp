// The toolkit's tables against the plain platform table.
//
// Scroll: a 10,000-row toolkit table (44-point rows of base cells that draw their own
// separators, with the pull-to-refresh header and the load-more footer, the owner feeding
// the footer from its scroll callbacks) scrolled through its whole height in 1-point steps,
// beside the same scroll of a plain table of plain cells. Both report the peak number of
// cells alive at once ("peak_live_cells").
//
// Fold: opening a fold-list head of 10,000 sub items (the rows inserted in one batch and the
// visible ones laid out), beside a reloadData of a plain 10,000-row table of the same row
// height with the same layout after it. Both report the cells the table holds afterwards.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CCustomBaseTableView.h"
#include "CCustomBaseTableViewCell.h"
#include "CFoldList.h"
#include "UITableView.h"

namespace {

constexpr int kBenchRows = 10000;

// Counts how many cells of its kind are alive.
struct CellCount {
    static inline long live = 0;
    static inline long peak = 0;
    static void reset() { peak = live; }
    static void add() { peak = std::max(peak, ++live); }
};

class CountedBaseCell : public CCustomBaseTableViewCell {
public:
    explicit CountedBaseCell(const std::string& id)
        : CCustomBaseTableViewCell(UITableViewCellStyle::Subtitle, id) {
        CellCount::add();
    }
    ~CountedBaseCell() override { --CellCount::live; }
};

class CountedPlainCell : public UITableViewCell {
public:
    explicit CountedPlainCell(const std::string& id)
        : UITableViewCell(UITableViewCellStyle::Subtitle, id) {
        CellCount::add();
    }
    ~CountedPlainCell() override { --CellCount::live; }
};

// The owner of the toolkit table: rows, and the footer fed from the scroll callbacks.
class ToolkitRows : public CCustomBaseTableViewDelegate, public UITableViewDataSource {
public:
    ToolkitRows() {
        UITableViewDelegate::setResponds(
            {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging});
    }
    int numberOfRowsInSection(UITableView&, int) override { return kBenchRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<CountedBaseCell>("row");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        cell->detailTextLabel()->setText("Visit planned");
        return cell;
    }
    void scrollViewDidScroll(UIScrollView& scroll) override {
        if (auto t = table.lock()) t->loadMoreViewRefreshScrollViewDidScroll(scroll);
    }
    std::weak_ptr<CCustomBaseTableView> table;
};

class PlainRows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return kBenchRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<CountedPlainCell>("row");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        cell->detailTextLabel()->setText("Visit planned");
        return cell;
    }
};

void scrollWholeHeight(benchmark::State& state, UITableView& table) {
    table.layoutIfNeeded();
    const double bottom = table.maximumContentOffset().y;
    long steps = 0;
    for (auto _ : state) {
        for (double y = 0; y <= bottom; y += 1) {
            table.setContentOffset({0, y});
            table.layoutIfNeeded();
            ++steps;
        }
        table.setContentOffset({0, 0});
        table.layoutIfNeeded();
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_pass"] = bottom + 1;
    state.counters["peak_live_cells"] = static_cast<double>(CellCount::peak);
}

void BM_CustomTableScroll_WholeHeight(benchmark::State& state) {
    CellCount::reset();
    auto table = std::make_shared<CCustomBaseTableView>(CGRectMake(0, 0, 320, 400));
    auto rows = std::make_shared<ToolkitRows>();
    rows->table = table;
    table->setRowHeight(44);
    table->setSeparatorExistFollowCell(true);
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->createRefreshHead();
    table->createLoadMoreView();
    scrollWholeHeight(state, *table);
}
BENCHMARK(BM_CustomTableScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainTableScroll_WholeHeight(benchmark::State& state) {
    CellCount::reset();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
    table->setRowHeight(44);
    auto rows = std::make_shared<PlainRows>();
    table->setDataSource(rows);
    // The same height of content as the toolkit table's footer adds.
    table->setTableFooterView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 32)));
    scrollWholeHeight(state, *table);
}
BENCHMARK(BM_PlainTableScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(3);

size_t cellsHeld(UITableView& table) {
    return table.visibleCells().size() + table.parkedCellCount();
}

void BM_FoldListOpenHead(benchmark::State& state) {
    auto list = std::make_shared<CFoldList>(CGRectMake(0, 0, 320, 400));
    list->attachSelf();
    list->AddHead("Customers");
    for (int i = 0; i < kBenchRows; ++i) list->AddLastHeadSub("Customer " + std::to_string(i));
    list->reloadData();
    list->layoutIfNeeded();
    auto head = list->dicCellhead().get("0").objectAs<UIButton>();
    if (!head) {
        state.SkipWithError("no head view");
        return;
    }
    size_t held = 0;
    for (auto _ : state) {
        list->HeadClick(*head);  // opens: 10,000 rows inserted
        list->layoutIfNeeded();
        state.PauseTiming();
        held = std::max(held, cellsHeld(*list));
        list->HeadClick(*head);  // folds again
        list->layoutIfNeeded();
        state.ResumeTiming();
    }
    state.counters["rows"] = kBenchRows;
    state.counters["peak_live_cells"] = static_cast<double>(held);
}
BENCHMARK(BM_FoldListOpenHead)->Unit(benchmark::kMillisecond);

// Rows of the fold list's default height, answered by the delegate as the list does.
class TallRows : public UITableViewDelegate, public PlainRows {
public:
    TallRows() { UITableViewDelegate::setResponds({UITableViewDelegateOp::HeightForRow}); }
    double heightForRowAtIndexPath(UITableView&, const NSIndexPath&) override { return 50; }
};

void BM_TableReload(benchmark::State& state) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
    auto rows = std::make_shared<TallRows>();
    table->setDataSource(std::weak_ptr<UITableViewDataSource>(rows));
    table->setDelegate(std::weak_ptr<UITableViewDelegate>(rows));
    table->layoutIfNeeded();
    size_t held = 0;
    for (auto _ : state) {
        table->reloadData();
        table->layoutIfNeeded();
        held = std::max(held, cellsHeld(*table));
    }
    state.counters["rows"] = kBenchRows;
    state.counters["peak_live_cells"] = static_cast<double>(held);
}
BENCHMARK(BM_TableReload)->Unit(benchmark::kMillisecond);

}  // namespace
