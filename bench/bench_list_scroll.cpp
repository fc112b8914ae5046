// The list control over 10,000 rows in 10 groups (two titles a row, a highlight rule, row
// heights computed from the texts), 320 × 400 points, scrolled through its height in 1-point
// steps with cell reuse, beside the plain table of bench_table_scroll (44-point rows, two
// labels); and a typed search over the 10,000 rows.
//
// ListScroll_Step / PlainTableScroll_Step: one 1-point step per iteration (wrapping to the top
// at the end); the time is the time per step and their ratio the list's cost over a plain
// table. Both report the peak number of cells alive at once ("peak_live_cells": visible plus
// parked cells). ListScroll_WholeHeight: one pass over the whole height per iteration.
// ListSearch: one typed search over every row per iteration ("rows_passed" per search).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "CListRT.h"
#include "CRichTextParse.h"
#include "UITableView.h"

namespace {

constexpr int kListBenchRows = 10000;

std::shared_ptr<CDataSourceMessageOutputObj> listBenchRows() {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (int i = 0; i < kListBenchRows; ++i) {
        ObjectArray<CDictionaryObj> cells;
        cells.push_back(CDictionaryObj::InitWithItemcode("name", "门店商品 " + std::to_string(i)));
        cells.push_back(CDictionaryObj::InitWithItemcode(
            "pack", i % 7 == 0 ? "500ml×24 箱装促销规格，买二送一，限本周" : "330ml×12"));
        cells.push_back(CDictionaryObj::InitWithItemcode("stock", std::to_string(i % 13)));
        cells.push_back(
            CDictionaryObj::InitWithItemcode("cat", "品类 " + std::to_string(i / 1000)));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

struct ListBenchFixture {
    ListBenchFixture() {
        CRichTextParse parser;
        page = parser.Parse(R"(<f><ls i="l" vi="1" m="3" ti="$name#,$pack#" gs="cat"
                                 focus="$stock#;lt;3" sc="name;pack"/></f>)",
                            {});
        page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool& goOn) {
            if ((att = std::dynamic_pointer_cast<CListRTAtt>(a))) goOn = false;
        });
        att->setM_datasource(listBenchRows());
        list = CRichTextCtrl::create<CListRT>(CGRectMake(0, 0, 320, 400), att,
                                              std::weak_ptr<CRichTextCtrlDelegate>());
        table = list->m_tableView();
        table->reloadData();
        table->layoutIfNeeded();
        bottom = table->maximumContentOffset().y;
    }
    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CListRTAtt> att;
    std::shared_ptr<CListRT> list;
    std::shared_ptr<CCustomBaseTableView> table;
    double bottom = 0;
};

void BM_ListScroll_Step(benchmark::State& state) {
    ListBenchFixture f;
    double y = 0;
    size_t peak = 0;
    for (auto _ : state) {
        y = y >= f.bottom ? 0 : y + 1;
        f.table->setContentOffset({0, y});
        f.table->layoutIfNeeded();
        peak = std::max(peak, f.table->visibleCells().size() + f.table->parkedCellCount());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak_live_cells"] = static_cast<double>(peak);
    state.counters["content_height"] = f.table->contentSize().height;
}
BENCHMARK(BM_ListScroll_Step);

void BM_ListScroll_WholeHeight(benchmark::State& state) {
    ListBenchFixture f;
    long steps = 0;
    size_t peak = 0;
    for (auto _ : state) {
        for (double y = 0; y <= f.bottom; y += 1) {
            f.table->setContentOffset({0, y});
            f.table->layoutIfNeeded();
            peak = std::max(peak, f.table->visibleCells().size() + f.table->parkedCellCount());
            ++steps;
        }
        f.table->setContentOffset({0, 0});
        f.table->layoutIfNeeded();
    }
    state.SetItemsProcessed(steps);
    state.counters["steps_per_pass"] = f.bottom + 1;
    state.counters["peak_live_cells"] = static_cast<double>(peak);
}
BENCHMARK(BM_ListScroll_WholeHeight)->Unit(benchmark::kMillisecond)->Iterations(1);

// The plain table of bench_table_scroll, measured in the same program for the ratio.
class ListBenchPlainRows : public UITableViewDataSource {
public:
    int numberOfRowsInSection(UITableView&, int) override { return kListBenchRows; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const NSIndexPath& p) override {
        auto cell = table.dequeueReusableCellWithIdentifier("row");
        if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Subtitle, "row");
        cell->textLabel()->setText("Customer " + std::to_string(p.row()));
        cell->detailTextLabel()->setText("Visit planned");
        return cell;
    }
};

void BM_PlainTableScroll_Step(benchmark::State& state) {
    auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
    auto rows = std::make_shared<ListBenchPlainRows>();
    table->setDataSource(rows);
    table->layoutIfNeeded();
    const double bottom = table->maximumContentOffset().y;
    double y = 0;
    size_t peak = 0;
    for (auto _ : state) {
        y = y >= bottom ? 0 : y + 1;
        table->setContentOffset({0, y});
        table->layoutIfNeeded();
        peak = std::max(peak, table->visibleCells().size() + table->parkedCellCount());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak_live_cells"] = static_cast<double>(peak);
}
BENCHMARK(BM_PlainTableScroll_Step);

void BM_ListSearch(benchmark::State& state) {
    ListBenchFixture f;
    size_t passed = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.att->searchWithContent("商品 12", false));
        passed = 0;
        for (const auto& group : *f.att->m_arFilterDataSource()) passed += group.size();
    }
    state.SetItemsProcessed(state.iterations() * kListBenchRows);
    state.counters["rows_passed"] = static_cast<double>(passed);
}
BENCHMARK(BM_ListSearch)->Unit(benchmark::kMillisecond);

}  // namespace
