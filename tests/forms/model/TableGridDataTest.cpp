// The table grid's data: cells, check cells, highlights, computed cells, the statistics row,
// recalculation after an edit, search and filter, and the rows handed over for saving.

#include <gtest/gtest.h>

#include <atomic>

#include "CTableGridRTAtt.h"
#include "Clock.h"
#include "RowDataFixtures.h"
#include "RunLoop.h"

using namespace rowdatafixtures;

namespace {

std::shared_ptr<CTableGridRTAtt> gridOf(std::shared_ptr<CRichTextFrameAtt>& page,
                                        const std::string& element) {
    // Parses the element inside a page and finds the grid with id "t"; the page stays with the
    // caller as in the chart tests.
    page = parsePage("<f>" + element + "</f>");
    return attributeWithId<CTableGridRTAtt>(*page, "t");
}

// The texts of one column of a group's rows (statistics row included).
std::vector<std::string> columnTexts(const CTableGridRows& rows, size_t column) {
    std::vector<std::string> out;
    // at() throws when a row has fewer cells than the column asked for. A cell with no text is
    // listed as "<nil>".
    for (const auto& row : rows)
        out.push_back(row->TGRD().at(column)->m_szText().value_or("<nil>"));
    return out;
}

CTableGridRows shownRows(const CTableGridRTAtt& grid, size_t group = 0) {
    // The data is kept in a local so that it stays alive while rowsOfGroup reads it through a raw
    // pointer.
    const auto data = grid.dataSource();
    return CTableGridRTAtt::rowsOfGroup(data.get(), group);
}

Table numbered(size_t count, const std::vector<std::string>& amounts) {
    Table table = {{"name", "amt"}};
    for (size_t i = 0; i < count; ++i)
        table.push_back({"n" + std::to_string(i), i < amounts.size() ? amounts[i] : "0"});
    return table;
}

}  // namespace

TEST(TableGridData, CheckCellsFollowTheirTwoValues) {
    struct Case {
        const char* tf;
        std::vector<bool> checked;  // for the values 1, 2, 0
    };
    // With "1:0" the value 1 is checked and the values 2 and 0 are not. A tf with one part or with
    // none checks nothing.
    const Case cases[] = {
        {"1:0", {true, false, false}}, {"1", {false, false, false}}, {"", {false, false, false}}};
    for (const auto& c : cases) {
        std::shared_ptr<CRichTextFrameAtt> page;
        auto grid = gridOf(
            page, std::string(R"(<tb i="t"><dc ci="v" m="3" tf=")") + c.tf + R"(">选</dc></tb>)");
        grid->setM_datasource(result({{"v"}, {"1"}, {"2"}, {"0"}}));
        std::vector<bool> checked;
        for (const auto& row : shownRows(*grid)) checked.push_back(row->TGRD()[0]->m_bCheck());
        EXPECT_EQ(checked, c.checked) << c.tf;
        // No column has "stat", so no statistics row is appended.
        EXPECT_FALSE(grid->m_bHasLastStatRow());
    }
}

TEST(TableGridData, StatisticsRowRules) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(page, R"(<tb i="t">
        <dc ci="name" stat="共$qzcount#行">名称</dc>
        <dc ci="amt" stat="sum">金额</dc>
        <dc ci="name" stat="qzcount">名称</dc>
        <dc ci="amt">金额</dc></tb>)");
    auto amounts = numbered(12, {"3", "word", "4.5"});
    grid->setM_datasource(result(amounts));
    const auto rows = shownRows(*grid);
    // Twelve data rows plus the statistics row.
    ASSERT_EQ(rows.size(), 13u);
    ASSERT_TRUE(grid->m_bHasLastStatRow());
    const auto& statistics = rows.back();
    EXPECT_TRUE(statistics->isStatisticsRow());
    // qzcount counts the 12 rows and "$qzcount#" is put into the surrounding text. The sum beside
    // it is 3 + 4.5 = 7.50, with "word" adding nothing.
    EXPECT_EQ(statistics->TGRD()[0]->m_szText(), "共12行");
    EXPECT_EQ(statistics->TGRD()[1]->m_szText(), "7.50");
    EXPECT_EQ(statistics->TGRD()[2]->m_szText(), "12");
    // A column without "stat" gets an empty text and kNoStatisticsMode.
    EXPECT_EQ(statistics->TGRD()[3]->m_szText(), "");
    EXPECT_EQ(statistics->TGRD()[0]->m_mode(), CTableGridRTAtt::kStatisticsMode);
    EXPECT_EQ(statistics->TGRD()[3]->m_mode(), CTableGridRTAtt::kNoStatisticsMode);
    for (const auto& cell : statistics->TGRD()) EXPECT_FALSE(cell->m_bFocus());
}

TEST(TableGridData, ComputedCells) {
    struct Case {
        const char* column;
        std::vector<std::string> texts;  // for (2, 3.5) and (x, 1)
    };
    // Rows are (qty 2, price 3.5) and (x, 1). 2 * 3.5 = 7.00, while "x" gives the non-number
    // message. No "v" gives 0.00. "le:total" is 2 / (3.5 - 1) = 0.80, and a price of 1 makes the
    // divisor zero. "le:word" returns text, which is not formatted.
    const Case cases[] = {
        {R"(<st v="$qty# * $price#">额</st>)", {"7.00", "存在非数字，无法运算"}},
        {R"(<st>额</st>)", {"0.00", "0.00"}},
        {R"(<st v="le:total">额</st>)", {"0.80", "除数不可为零，无法运算"}},
        {R"(<st v="le:word">额</st>)", {"big", "small"}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<CRichTextFrameAtt> page;
        auto grid = gridOf(page, std::string(R"(<le i="total">$qty# / ($price# - 1)</le>)") +
                                     R"(<le i="word">{if}{$price# gt 2}{big}{else}{small}</le>)" +
                                     R"(<tb i="t"><dc ci="qty">数</dc>)" + c.column + "</tb>");
        grid->setM_datasource(result({{"qty", "price"}, {"2", "3.5"}, {"x", "1"}}));
        // Column 1 is the computed cell, since the qty column comes first.
        EXPECT_EQ(columnTexts(shownRows(*grid), 1), c.texts) << c.column;
    }
}

TEST(TableGridData, HighlightsAreEvaluatedPerCell) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(page, R"(<le i="big">{if}{$amt# gt 15}{1}{else}{0}</le>
        <tb i="t"><dc ci="amt" focus="$amt#;gt;15">a</dc><dc ci="amt" focus="le:big">b</dc>
        <dc ci="amt" focus="le:missing">c</dc><dc ci="amt">d</dc></tb>)");
    grid->setM_datasource(result({{"amt"}, {"10"}, {"20"}}));
    const auto rows = shownRows(*grid);
    std::vector<std::vector<bool>> focus;
    for (const auto& row : rows) {
        std::vector<bool> cells;
        for (const auto& cell : row->TGRD()) cells.push_back(cell->m_bFocus());
        focus.push_back(cells);
    }
    // Only the amount 20 passes, both by the inline "$amt#;gt;15" rule and by the "big"
    // expression. A focus naming an absent expression and a column without focus never highlight.
    EXPECT_EQ(focus, (std::vector<std::vector<bool>>{{false, false, false, false},
                                                     {true, true, false, false}}));
}

TEST(TableGridData, AnEditReportsTheComputedCellAndTheSummingStatistic) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(page, R"(<tb i="t">
        <dc ci="qty" m="2" stat="sum">数</dc>
        <dc ci="price" stat="qzcount">价</dc>
        <st v="$qty# * $price#">额</st></tb>)");
    grid->setM_datasource(result({{"qty", "price"}, {"1", "2"}, {"3", "4"}}));
    auto rows = shownRows(*grid);
    ASSERT_EQ(rows.size(), 3u);
    // The control writes the new value into the row's source values and its cell.
    rows[1]->TGLP()->set("qty", Value("5"));
    rows[1]->TGRD()[0]->setM_szText("5");
    std::vector<std::string> changed;
    // Cell indexes count rows from 1 here: (2, 0) is rows[1]'s qty cell, and (3, 0) below is the
    // statistics row rows[2].
    grid->valueHasChangedInGroup(0, CFormCellIndex(2, 0),
                                 [&](const std::vector<CFormCellIndexPtr>& cells) {
                                     for (const auto& cell : cells)
                                         changed.push_back(cell->description());
                                 });
    // Only the edited row's computed cell and the summing statistic are reported. The qzcount
    // statistic, which the edit cannot change, is not.
    EXPECT_EQ(changed, (std::vector<std::string>{CFormCellIndex(2, 2).description(),
                                                 CFormCellIndex(3, 0).description()}));
    // 5 * 4 = 20.00, and the qty sum is 1 + 5 = 6.00.
    EXPECT_EQ(rows[1]->TGRD()[2]->m_szText(), "20.00");
    EXPECT_EQ(rows[2]->TGRD()[0]->m_szText(), "6.00");
    EXPECT_EQ(rows[2]->TGRD()[1]->m_szText(), "2");
}

TEST(TableGridData, AnEditWithoutDependentsReportsNothing) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(page, R"(<tb i="t"><dc ci="qty" m="2">数</dc></tb>)");
    grid->setM_datasource(result({{"qty"}, {"1"}}));
    bool called = false;
    // Neither a statistic nor a computed column depends on qty here, so the callback never runs.
    grid->valueHasChangedInGroup(0, CFormCellIndex(1, 0),
                                 [&](const std::vector<CFormCellIndexPtr>&) { called = true; });
    EXPECT_FALSE(called);
}

TEST(TableGridData, SearchAndFilter) {
    // The second row is empty in both name and code.
    const Table rows = {{"name", "code", "kind"},
                        {"apple", "A1", "fruit"},
                        {"", "", "fruit"},
                        {"carrot", "C1", "veg"},
                        {"pineapple", "P1", "fruit"}};
    struct Case {
        const char* element;
        std::string text;
        bool scan;
        int filterIndex;                 // index of the drop-down value, -1 for none
        std::vector<std::string> names;  // "" also for the statistics row
    };
    // "sc" as an expression or as a column list picks the searched columns, and plain search
    // matches part of a value ("apple" also finds "pineapple"). With scan set, "cen" must match
    // whole: "P1" finds a row, "P" finds none. For "gn=kind", drop-down index 1 is fruit and index
    // 2 is veg, and a narrowing filter drops the statistics row. The labelled "gn" conditions
    // combine with the text "a".
    const Case cases[] = {
        {R"(<tb i="t" sc="$name#"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "apple",
         false,
         -1,
         {"apple", "pineapple"}},
        {R"(<tb i="t" sc="name;code"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "C",
         false,
         -1,
         {"carrot"}},
        // No "sc": every data column is searched.
        {R"(<tb i="t"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "P1",
         false,
         -1,
         {"pineapple"}},
        // A row whose search columns are empty never matches.
        {R"(<tb i="t"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "",
         false,
         -1,
         {"apple", "", "carrot", "pineapple"}},
        {R"(<tb i="t" cen="$code#"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "P1",
         true,
         -1,
         {"pineapple"}},
        {R"(<tb i="t" cen="$code#"><dc ci="name">n</dc><dc ci="code">c</dc></tb>)",
         "P",
         true,
         -1,
         {}},
        // "全部" and no text keep every row and the statistics row.
        {R"(<tb i="t" gn="kind"><dc ci="name" stat="qzcount">n</dc></tb>)",
         "",
         false,
         0,
         {"apple", "", "carrot", "pineapple", "4"}},
        {R"(<tb i="t" gn="kind"><dc ci="name" stat="qzcount">n</dc></tb>)",
         "",
         false,
         2,
         {"carrot"}},
        {R"(<tb i="t" gn="$kind#;=;veg;green|$kind#;=;fruit;sweet"><dc ci="name">n</dc></tb>)",
         "a",
         false,
         2,
         {"apple", "pineapple"}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<CRichTextFrameAtt> page;
        auto grid = gridOf(page, c.element);
        grid->setM_datasource(result(rows));
        // The drop-down choice is set first; the search and the filtering flag below then decide
        // what dataSource() returns.
        if (c.filterIndex >= 0) grid->m_gsaGn()->setM_nDefault(c.filterIndex);
        grid->searchWithContent(c.text, c.scan);
        grid->setM_bIsFiltering(true);
        const auto shown = shownRows(*grid);
        EXPECT_EQ(columnTexts(shown, 0), c.names) << c.element << " " << c.text;
        // The filtered data always holds a single group.
        EXPECT_EQ(grid->m_qdFilterdatasource()->count(), 1u) << c.element;
    }
}

TEST(TableGridData, SavingCollectsEveryRowAndChecksRequiredCellsOnUpload) {
    std::shared_ptr<CRichTextFrameAtt> page;
    // "gs" groups the rows by column g; qty is the cell the upload check requires, and row "b"
    // leaves it empty.
    auto grid = gridOf(page, R"(<tb i="t" gs="g">
        <dc ci="name">n</dc><dc ci="qty" m="2" na="1" stat="sum">q</dc></tb>)");
    grid->setM_datasource(
        result({{"g", "name", "qty"}, {"x", "a", "1"}, {"y", "b", ""}, {"x", "c", "3"}}));
    ASSERT_EQ(grid->m_qdDatasource()->count(), 2u);
    // Under the check the empty required cell makes the collection fail with null.
    EXPECT_EQ(grid->UpdataDataSource(3, true), nullptr);
    auto all = grid->UpdataDataSource(3, false);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->arOutput()->size(), 3u);
    std::vector<std::string> names;
    for (const auto& row : *all->arOutput()) names.push_back(*cellOf(*row, "name"));
    // Rows come out group by group, x (a, c) before y (b), not in result order.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "b"}));

    // Filling the empty cell passes the check, with the edit in the collected row.
    CTableGridRTAtt::rowsOfGroup(grid->m_qdDatasource().get(), 1)[0]->TGLP()->set("qty",
                                                                                  Value("7"));
    auto uploaded = grid->UpdataDataSource(3, true);
    ASSERT_TRUE(uploaded);
    EXPECT_EQ(cellOf(*uploaded->arOutput()->back(), "qty"), "7");
    for (const auto& row : *uploaded->arOutput()) {
        ASSERT_EQ(row->arRow()->size(), 3u);
        // Each collected row keeps all three result columns, with the grouping column g first even
        // though it is not shown.
        EXPECT_EQ((*row->arRow())[0]->szItemcode(), "g");
    }
}

TEST(TableGridData, AMenuStepCollectsAfterTheResultALoadIsSettingOnTheMainThread) {
    // A load hands the grid a new result on the main thread while a menu step, on its worker,
    // collects the rows for saving: the step gets the new rows whole, never the old ones
    // beside a half-built grid, nor the grid data being replaced.
    ManualClockScope clock;
    std::shared_ptr<CRichTextFrameAtt> page;
    const auto grid =
        gridOf(page, R"(<tb i="t"><dc ci="name">n</dc><dc ci="qty" m="2">q</dc></tb>)");
    ASSERT_TRUE(grid);
    grid->setM_datasource(result({{"name", "qty"}, {"a", "1"}, {"b", "2"}}));
    Table fresh = {{"name", "qty"}};
    // 300 new rows, whose first and last values can only come from the new result and not the old
    // two rows.
    for (int i = 0; i < 300; ++i) fresh.push_back({"n" + std::to_string(i), std::to_string(i)});
    const auto output = result(fresh);

    std::atomic<bool> done = false;
    std::shared_ptr<CDataSourceMessageOutputObj> collected;
    // The load's result is on the main queue before the step starts.
    DispatchQueue::main()->async([grid, output] { grid->setM_datasource(output); });
    DispatchQueue::global()->async([&, grid] {
        collected = grid->UpdataDataSource(3, false);
        done = true;
    });
    // Pumping the main run loop until the worker is done lets the queued load run; the worker's
    // result must still be the full new data.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }));
    // Runs whatever is still queued on the main loop before the checks.
    RunLoop::main().runPending();
    ASSERT_TRUE(collected);
    ASSERT_EQ(collected->arOutput()->size(), 300u);
    EXPECT_EQ(cellOf(*collected->arOutput()->front(), "name"), "n0");
    EXPECT_EQ(cellOf(*collected->arOutput()->back(), "qty"), "299");
}

TEST(TableGridData, ColumnsAreBoundPerResult) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(
        page, R"(<tb i="t"><dc ci="name">n</dc><dc ci="extra">e</dc><st v="1 + 1">s</st></tb>)");
    grid->setM_datasource(result({{"name"}, {"a"}}));
    // "extra" is absent from this result, so only name and the computed column are shown, while
    // m_arColumn keeps all three definitions.
    ASSERT_EQ(grid->m_arShownColumn().size(), 2u);
    EXPECT_EQ(shownRows(*grid)[0]->TGRD().size(), 2u);
    EXPECT_EQ(grid->m_arColumn().size(), 3u);
    grid->setM_datasource(result({{"name", "extra"}, {"a", "more"}}));
    ASSERT_EQ(grid->m_arShownColumn().size(), 3u);
    EXPECT_EQ(columnTexts(shownRows(*grid), 1), (std::vector<std::string>{"more"}));
    // "1 + 1" is computed per row as 2.00.
    EXPECT_EQ(columnTexts(shownRows(*grid), 2), (std::vector<std::string>{"2.00"}));
}

TEST(TableGridData, BadInputGivesEmptyValuesNeverACrash) {
    std::shared_ptr<CRichTextFrameAtt> page;
    auto grid = gridOf(
        page,
        R"(<tb i="t"><dc ci="a" stat="sum">a</dc><dc ci="b">b</dc><st v="$b# + 1">s</st></tb>)");
    // The second row lacks b, and the third lacks every cell.
    grid->setM_datasource(result({{"a", "b"}, {"1", "2"}, {"4", "~"}, {"~"}}));
    const auto rows = shownRows(*grid);
    // Three data rows plus the statistics row that the sum on column a asks for.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(columnTexts(rows, 1), (std::vector<std::string>{"2", "", "", ""}));
    // The sum is 1 + 4 = 5.00; the empty row adds nothing.
    EXPECT_EQ(rows.back()->TGRD()[0]->m_szText(), "5.00");
    grid->setM_datasource(result({{"a"}}));
    // A result with a header only clears the data to null.
    EXPECT_EQ(grid->m_qdDatasource(), nullptr);
    EXPECT_FALSE(grid->searchWithContent("x", false));
    // With no data the upload gives an empty output rather than the null a failed check gives.
    ASSERT_TRUE(grid->UpdataDataSource(3, true));
    EXPECT_TRUE(grid->UpdataDataSource(3, true)->arOutput()->empty());
    // An unknown group and cell with a null callback must just return.
    grid->valueHasChangedInGroup(5, CFormCellIndex(9, 9), nullptr);
}
