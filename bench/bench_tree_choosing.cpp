// Building the trees a person chooses in from data-source rows: the multiple filter's tree and
// the cascade selector's id tree, beside a plain id -> children hash map of the same rows, the
// least any tree builder must do. Rows form a tree six levels deep and come with their parents
// in random order. Both trees must grow linearly with the rows, like the map.
//
//   build/bench/bench_tree_choosing

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "CCascadeSelectorRTAtt.h"
#include "CDataSourceMessageOutputObj.h"
#include "CMultipleLayerRTAtt.h"

namespace {

constexpr size_t kTreeChoosingTop = static_cast<size_t>(-1);

// Rows of (id "k", title "t", parent id "p"): each level five times the one above, parents
// drawn at random from the level above, the whole shuffled.
std::shared_ptr<CDataSourceMessageOutputObj> treeChoosingRows(size_t count) {
    std::mt19937 random(62);
    struct Row {
        size_t id, parent;
    };
    std::vector<Row> rows;
    // One top row comes first: the cascade tree grows from the first row's top, and the
    // filter takes the first row's parent as its root.
    rows.push_back({0, kTreeChoosingTop});
    std::vector<size_t> above{0};
    size_t next = 1;
    size_t width = 5;
    for (int level = 0; level < 6 && rows.size() < count; ++level) {
        std::vector<size_t> current;
        const size_t last = level == 5 ? count - rows.size() : std::min(width, count - rows.size());
        for (size_t i = 0; i < last; ++i) {
            const size_t parent = above[random() % above.size()];
            rows.push_back({next, parent});
            current.push_back(next++);
        }
        above = std::move(current);
        width *= 5;
    }
    std::shuffle(rows.begin() + 1, rows.end(), random);
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (const auto& row : rows) {
        ObjectArray<CDictionaryObj> cells;
        cells.push_back(std::make_shared<CDictionaryObj>("k", std::to_string(row.id)));
        cells.push_back(std::make_shared<CDictionaryObj>("t", "节点" + std::to_string(row.id)));
        cells.push_back(std::make_shared<CDictionaryObj>(
            "p", row.parent == kTreeChoosingTop ? std::string("top") : std::to_string(row.parent)));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

void BM_MultipleFilterTree(benchmark::State& state) {
    const auto rows = treeChoosingRows(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CMultipleFilterRTAtt filter;
        filter.setM_szTitlecol("t");
        filter.setM_szSubidcol("k");
        filter.setM_szParentidcol("p");
        filter.setM_datasource(rows);
        if (filter.FindTreeNodesWithParentID("top").empty()) state.SkipWithError("no tree");
        benchmark::DoNotOptimize(filter.m_arTree().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MultipleFilterTree)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

void BM_CascadeIdTree(benchmark::State& state) {
    const auto rows = treeChoosingRows(static_cast<size_t>(state.range(0)));
    CCascadeSelectorRTAtt cascade;
    cascade.setSzTitleColName("t");
    cascade.setSzIdColName("k");
    cascade.setSzParentidColName("p");
    cascade.setDataSourceType(1);
    for (auto _ : state) {
        auto root = cascade.createMulFilterTreeWithDataSource(*rows->arOutput());
        if (!root || root->children().empty()) state.SkipWithError("no tree");
        benchmark::DoNotOptimize(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CascadeIdTree)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

// The floor: id -> children ids from the same cells.
void BM_PlainChildrenMap(benchmark::State& state) {
    const auto rows = treeChoosingRows(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::unordered_map<std::string, std::vector<std::string>> children;
        children.reserve(rows->arOutput()->size());
        for (const auto& row : *rows->arOutput()) {
            const auto& cells = *row->arRow();
            children[cells[2]->szItemname().value_or("")].push_back(
                cells[0]->szItemname().value_or(""));
        }
        benchmark::DoNotOptimize(children.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PlainChildrenMap)->RangeMultiplier(2)->Range(2500, 20000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
