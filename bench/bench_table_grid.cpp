// The table grid control over 10,000 rows × 12 columns with 2 frozen columns and a
// statistics row, scrolled down its height one row (40 points) a step with the grid rendered
// after every step, beside the bare frozen-pane grid over the same cell texts scrolled and
// rendered the same way; the ratio of the two is the cost of the control's cells (cell
// attributes looked up, cell kinds by mode). TypedChange: one typed change in the input bar of
// an editable column, which recalculates a computed cell and the statistics row.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CDataSourceMessageOutputObj.h"
#include "CFreezeFormView.h"
#include "CRichTextParse.h"
#include "CRowObj.h"
#include "CTableGridRT.h"
#include "Snapshot.h"

namespace {

// Ten thousand data rows of 12 columns, scrolled 40 points per step in both scroll benchmarks.
constexpr int kTableGridBenchRows = 10000;
constexpr int kTableGridBenchCols = 12;
constexpr CGFloat kTableGridBenchStep = 40;

// Column 0 reads "门店" followed by the row number. Other columns hold (row × 7 + col × 13) % 100,
// so row 3, column 2 gives 21 + 26 = 47. The bare grid shows the same texts.
std::string tableGridBenchText(uint32_t row, uint32_t col) {
    return col == 0 ? "门店" + std::to_string(row) : std::to_string((row * 7 + col * 13) % 100);
}

// Parses a frame with one table grid and fills that grid with the result. The parsed frame is
// handed back through page, which the fixture keeps beside the attribute.
std::shared_ptr<CTableGridRTAtt> tableGridBenchAttribute(std::shared_ptr<CRichTextFrameAtt>& page) {
    // Columns c0 and c1, then c2 to c10 from the loop, then one computed column from $c1# and
    // $c2#. That makes 12 columns, and the last one has no cell in the rows.
    std::string columns = R"(<dc ci="c0">名称</dc><dc ci="c1" m="2" stat="sum">数量</dc>)";
    for (int c = 2; c < kTableGridBenchCols - 1; ++c)
        columns += "<dc ci=\"c" + std::to_string(c) + "\">列" + std::to_string(c) + "</dc>";
    columns += R"(<st v="$c1# * $c2#" stat="sum">金额</st>)";
    CRichTextParse parser;
    page = parser.Parse(R"(<f><tb i="t" vi="1" sc="0" fz="1:2">)" + columns + "</tb></f>", {});
    std::shared_ptr<CTableGridRTAtt> grid;
    // Stops at the first control attribute that is a table grid.
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        if ((grid = std::dynamic_pointer_cast<CTableGridRTAtt>(att))) goOn = false;
    });
    auto output = CDataSourceMessageOutputObj::initWithArray();
    for (uint32_t r = 0; r < kTableGridBenchRows; ++r) {
        ObjectArray<CDictionaryObj> cells;
        // The condition c + 1 < 12 gives cells c0 to c10, eleven per row.
        for (uint32_t c = 0; c + 1 < kTableGridBenchCols; ++c)
            cells.push_back(CDictionaryObj::InitWithItemcode("c" + std::to_string(c),
                                                             tableGridBenchText(r, c)));
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    grid->setM_datasource(output);
    return grid;
}

struct TableGridBenchFixture {
    TableGridBenchFixture() {
        attribute = tableGridBenchAttribute(page);
        control = CRichTextCtrl::create<CTableGridRT>(CGRectMake(0, 0, 320, 440), attribute,
                                                      std::weak_ptr<CRichTextCtrlDelegate>());
        control->Reload();
        body = control->formView()->formView()->middleFormView();
        // The largest vertical offset of the middle pane, where the scroll benchmarks wrap to the
        // top.
        bottom = body->maximumContentOffset().y;
    }
    std::shared_ptr<CRichTextFrameAtt> page;
    std::shared_ptr<CTableGridRTAtt> attribute;
    std::shared_ptr<CTableGridRT> control;
    std::shared_ptr<CFormView> body;
    double bottom = 0;
};

void BM_TableGridRT_ScrollStep(benchmark::State& state) {
    TableGridBenchFixture f;
    double y = 0;
    for (auto _ : state) {
        // Steps 40 points until y has reached bottom, then wraps to 0; the last offset set can
        // pass bottom by less than 40.
        y = y >= f.bottom ? 0 : y + kTableGridBenchStep;
        f.body->setContentOffset({0, y});
        benchmark::DoNotOptimize(Snapshot::renderView(*f.control, 1));
    }
    // One item per scroll step, so items per second is steps per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TableGridRT_ScrollStep)->Unit(benchmark::kMicrosecond);

class TableGridBenchBareOwner : public CFreezeFormViewDelegate {
public:
    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override {
        // Reuses a parked cell with the identifier "cell" and makes a new one only when none is
        // free.
        auto cell = grid.dequeueReusableCellWithIdentifier("cell", &index);
        if (!cell) cell = std::make_shared<CFormCellView>("cell");
        // Row 0 shows the column headers, so grid row r shows data row r − 1.
        cell->textLable()->setText(index.row() == 0
                                       ? "列" + std::to_string(index.col())
                                       : tableGridBenchText(index.row() - 1, index.col()));
        return cell;
    }
};

void BM_BareFreezeGrid_ScrollStep(benchmark::State& state) {
    auto grid = std::make_shared<CFreezeFormView>(CGRectMake(0, 0, 300, 400));
    auto owner = std::make_shared<TableGridBenchBareOwner>();
    // One header row on top, the 10,000 data rows and one frozen bottom row.
    grid->setRowNum(kTableGridBenchRows + 2);
    grid->setColNum(kTableGridBenchCols);
    grid->setFreezeTopRowNum(1);
    grid->setFreezeColNum(2);
    grid->setFreezeBottomRowNum(1);
    grid->setDelegate(owner);
    grid->reload();
    auto body = grid->middleFormView();
    const double bottom = body->maximumContentOffset().y;
    double y = 0;
    for (auto _ : state) {
        y = y >= bottom ? 0 : y + kTableGridBenchStep;
        body->setContentOffset({0, y});
        benchmark::DoNotOptimize(Snapshot::renderView(*grid, 1));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareFreezeGrid_ScrollStep)->Unit(benchmark::kMicrosecond);

void BM_TableGridRT_TypedChange(benchmark::State& state) {
    TableGridBenchFixture f;
    const CFormCellIndex index(1, 1);
    // Selecting cell (1, 1) before startEditCellText puts the input bar on that cell.
    f.control->formView()->setCurSelectedIndex(CFormCellIndex::indexWithtRow(1, 1));
    f.control->startEditCellText();
    const auto& field = f.control->m_textInputField()->textField();
    int value = 0;
    for (auto _ : state) {
        // Each iteration sets a new text, cycling 1 to 999 and then 0, as one typed change.
        field->setText(std::to_string(++value % 1000));
    }
    state.SetItemsProcessed(state.iterations());
    // Reads the text of the cell in row 10,001, column 1 as a number after the typed changes, or
    // "0" when that cell has no text.
    state.counters["sum"] =
        Value(f.control->cellAttWithIndex(CFormCellIndex(kTableGridBenchRows + 1, 1))
                  ->m_szText()
                  .value_or("0"))
            .doubleValue();
}
BENCHMARK(BM_TableGridRT_TypedChange)->Unit(benchmark::kMicrosecond);

}  // namespace
