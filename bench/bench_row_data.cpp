// Row data of the full-screen controls: a 10,000-row result turned into list groups (two
// titles, a group column, a highlight rule with a key reference, a list statistic) and into
// table-grid data (12 columns, one computed, a statistics row), beside a plain loop copying
// the same cells into dictionaries; and one edit on the 10,000-row grid (recalculation of the
// edited row and of the group's statistics row).
//
//   build/bench/bench_row_data
//
// Release build on the shared 8-core machine (load about 10): list groups 9.4 us a row, grid
// data 10.4 us a row, the plain copy 0.87 us a row (ratios about 11 and 12); one edit 0.5-0.6 ms
// on 1,000 rows and 6.5-7.7 ms on 10,000 (the statistics row sums the group's cells, so the
// edit is linear in the group's rows).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CListRTAtt.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextParse.h"
#include "CTableGridRTAtt.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 11;

std::string columnName(int column) {
    return "c" + std::to_string(column);
}

std::shared_ptr<CDataSourceMessageOutputObj> makeResult(int rows) {
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (int r = 0; r < rows; ++r) {
        ObjectArray<CDictionaryObj> cells;
        for (int c = 0; c < kColumns; ++c) {
            std::string value = c == 1 ? "group" + std::to_string(r % 20) : std::to_string(r + c);
            cells.push_back(CDictionaryObj::InitWithItemcode(columnName(c), std::move(value)));
        }
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    return output;
}

std::shared_ptr<CRichTextFrameAtt> parseRowDataPage(const std::string& text) {
    CRichTextParse parser;
    return parser.Parse(text, {});
}

template <class T>
std::shared_ptr<T> firstOf(const CRichTextFrameAtt& page) {
    std::shared_ptr<T> found;
    page.EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& attribute, bool& goOn) {
        if ((found = std::dynamic_pointer_cast<T>(attribute))) goOn = false;
    });
    return found;
}

std::string gridDefinition() {
    std::string text = "<f><tb i=\"t\">";
    for (int c = 0; c < kColumns; ++c) {
        text += "<dc ci=\"" + columnName(c) + "\" m=\"2\"" + (c == 2 ? " stat=\"sum\"" : "") +
                ">col</dc>";
    }
    text += "<st v=\"$c2# * $c3#\">total</st></tb></f>";
    return text;
}

void BM_ListGroups(benchmark::State& state) {
    const auto page = parseRowDataPage(
        R"(<f><ls i="l" ti="$c0#,$c2# / $c3#" gs="$c1#" focus="$c2#;gt;5000" stat="$c2#"/></f>)");
    const auto list = firstOf<CListRTAtt>(*page);
    const auto result = makeResult(kRows);
    for (auto _ : state) {
        list->setM_datasource(result);
        benchmark::DoNotOptimize(list->m_arGroupds());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ListGroups)->Unit(benchmark::kMillisecond);

void BM_GridData(benchmark::State& state) {
    const auto page = parseRowDataPage(gridDefinition());
    const auto grid = firstOf<CTableGridRTAtt>(*page);
    const auto result = makeResult(kRows);
    for (auto _ : state) {
        grid->setM_datasource(result);
        benchmark::DoNotOptimize(grid->m_qdDatasource());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridData)->Unit(benchmark::kMillisecond);

// The floor: the same cells copied into one dictionary per row.
void BM_PlainCopy(benchmark::State& state) {
    const auto result = makeResult(kRows);
    for (auto _ : state) {
        std::vector<Dictionary> rows;
        rows.reserve(kRows);
        for (const auto& row : *result->arOutput()) {
            Dictionary values;
            for (const auto& cell : *row->arRow())
                values.set(*cell->szItemcode(), Value(cell->szItemname().value_or("")));
            rows.push_back(std::move(values));
        }
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

// One edit: the edited row's computed cell and the summing statistics cell of the group.
void BM_GridEdit(benchmark::State& state) {
    const auto page = parseRowDataPage(gridDefinition());
    const auto grid = firstOf<CTableGridRTAtt>(*page);
    grid->setM_datasource(makeResult(static_cast<int>(state.range(0))));
    const auto rows = CTableGridRTAtt::rowsOfGroup(grid->m_qdDatasource().get(), 0);
    int value = 0;
    for (auto _ : state) {
        rows[5]->TGLP()->set("c2", Value(std::to_string(++value)));
        rows[5]->TGRD()[2]->setM_szText(std::to_string(value));
        grid->valueHasChangedInGroup(0, CFormCellIndex(6, 2),
                                     [](const std::vector<CFormCellIndexPtr>& cells) {
                                         benchmark::DoNotOptimize(cells.size());
                                     });
    }
}
BENCHMARK(BM_GridEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
