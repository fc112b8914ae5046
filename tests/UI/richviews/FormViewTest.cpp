// The grid pane: sizes and start positions, the cell under a point, loading and parking
// as it scrolls, taps as a person makes them, selection, and resizing rows and columns.

#include <gtest/gtest.h>

#include <cmath>

#include "CFormView.h"
#include "GridTestSupport.h"

namespace {

// Walks the pane's row-by-column arCellViews table and keeps the description of each slot that
// holds a cell. The result counts only loaded cells; slots that were emptied when a cell was
// parked, or left empty when the delegate gave no cell, are skipped.
std::vector<std::string> loadedCells(const CFormView& pane) {
    std::vector<std::string> out;
    for (uint32_t r = 0; r < pane.arCellViews().size(); ++r)
        for (uint32_t c = 0; c < pane.arCellViews()[r].size(); ++c)
            if (pane.arCellViews()[r][c]) out.push_back(CFormCellIndex(r, c).description());
    return out;
}

// Counts only the subviews that are CFormCellView. The tests compare this count with loadedCells
// to check that a cell parked for reuse has also been taken out of the view tree.
size_t subviewCells(const CFormView& pane) {
    size_t n = 0;
    for (const auto& view : pane.subviews())
        if (dynamic_cast<CFormCellView*>(view.get())) ++n;
    return n;
}

}  // namespace

// at(row, col) and paneInWindow come from GridTest; at returns an index that the tests dereference
// wherever a method takes the index by reference.
class FormViewTest : public GridTest {
protected:
    // A pane of 160 × 80 outside any window, reloaded.
    std::shared_ptr<CFormView> loosePane(const std::shared_ptr<RecordingGrid>& grid,
                                         CGRect frame = CGRectMake(0, 0, 160, 80)) {
        // setDelegate comes before reload, so the reload reads the row and column counts, the
        // sizes and the visible cells from the grid.
        auto pane = std::make_shared<CFormView>(frame);
        pane->setDelegate(grid);
        pane->reload();
        return pane;
    }
    // The cell frame is in content coordinates. Its mid point is converted with a nullptr target,
    // as for window coordinates, so that a HeadlessHost touch lands on that cell however far the
    // pane has scrolled.
    CGPoint centreOf(const CFormView& pane, uint32_t row, uint32_t col) {
        const CGRect f = pane.cellFrameOfIndex(*at(row, col));
        return pane.convertPointToView(CGPointMake(CGRectGetMidX(f), CGRectGetMidY(f)), nullptr);
    }
};

// A pane that has never been given a delegate or reloaded has both corner indexes at 0,0, no
// selection and an empty cell table.
TEST_F(FormViewTest, NewPaneIsEmptyWithoutIndicators) {
    CFormView pane(CGRectMake(0, 0, 100, 100));
    EXPECT_FALSE(pane.isOpaque());
    EXPECT_FALSE(pane.showsHorizontalScrollIndicator());
    EXPECT_FALSE(pane.showsVerticalScrollIndicator());
    EXPECT_TRUE(pane.curLeftTopIndex()->isEqualToIndex(*at(0, 0)));
    EXPECT_TRUE(pane.curRightBottomIndex()->isEqualToIndex(*at(0, 0)));
    EXPECT_EQ(pane.curSelectedIndex(), nullptr);
    EXPECT_TRUE(pane.arCellViews().empty());
}

// With no size answers, rows are 40 and columns 80. arRowStartY holds one entry more than there
// are rows, a running sum 0, 40, 80, 120, and its last entry is the content height. The content
// size is therefore 2 × 80 by 3 × 40 = 160 × 120. The log shows that the row count is asked before
// the column count.
TEST_F(FormViewTest, SizesDefaultOrComeFromTheDelegate) {
    auto grid = std::make_shared<RecordingGrid>(3, 2);
    auto pane = loosePane(grid);
    EXPECT_EQ(pane->arRowHeight(), (std::vector<CGFloat>{40, 40, 40}));
    EXPECT_EQ(pane->arRowStartY(), (std::vector<CGFloat>{0, 40, 80, 120}));
    EXPECT_EQ(pane->arColStartX(), (std::vector<CGFloat>{0, 80, 160}));
    EXPECT_TRUE(CGSizeEqualToSize(pane->contentSize(), CGSizeMake(160, 120)));
    EXPECT_EQ(grid->log.front(), "rows");
    EXPECT_EQ(grid->log[1], "cols");

    // The new starts 0, 30, 80, 110 mean row heights of 30, 50 and 30, and each column is 100.
    // Cell (1, 1) is therefore at x = arColStartX[1] = 100 and y = arRowStartY[1] = 30, with a
    // size of 100 × 50.
    grid->answerSizes({30, 50}, {100});
    pane->reload();
    EXPECT_EQ(pane->arRowStartY(), (std::vector<CGFloat>{0, 30, 80, 110}));
    EXPECT_EQ(pane->arColStartX(), (std::vector<CGFloat>{0, 100, 200}));
    EXPECT_TRUE(CGRectEqualToRect(pane->cellFrameOfIndex(*at(1, 1)), CGRectMake(100, 30, 100, 50)));
    EXPECT_EQ(pane->heightForRow(1), 50);
    EXPECT_EQ(pane->widthForCol(0), 100);
}

// Row answers of -5, NaN and 0 all become 0, so every row start is 0. For columns, INFINITY
// becomes 0 and 30 stays, so the starts are 0, 0, 30.
TEST_F(FormViewTest, SizesBelowZeroOrNotNumbersCountAsZero) {
    auto grid = std::make_shared<RecordingGrid>(3, 2);
    grid->answerSizes({-5, std::nan(""), 0}, {INFINITY, 30});
    auto pane = loosePane(grid);
    EXPECT_EQ(pane->arRowStartY(), (std::vector<CGFloat>{0, 0, 0, 0}));
    EXPECT_EQ(pane->arColStartX(), (std::vector<CGFloat>{0, 0, 30}));
    // Every row has height 0, so y = 0 lies at or past the end of every row, and pointToIndex
    // settles on the last row, 2.
    EXPECT_EQ(pane->pointToIndex(CGPointMake(0, 0))->row(), 2u);  // past every row: the last
    // The size comes first and the row or column second. After these two calls both the row
    // heights and the column widths are all zero, so the content size is zero.
    pane->setHeightForRow(-1, 0, false);
    pane->setWidthForCol(std::nan(""), 1, false);
    EXPECT_TRUE(CGSizeEqualToSize(pane->contentSize(), CGSizeZero));
}

TEST_F(FormViewTest, PointToIndex) {
    auto grid = std::make_shared<RecordingGrid>(3, 2);
    auto pane = loosePane(grid);
    struct Case {
        CGPoint point;
        uint32_t row;
        uint32_t col;
    };
    const std::vector<Case> cases = {
        {{0, 0}, 0, 0},    {{0, 39.5}, 0, 0}, {{0, 40}, 1, 0},   {{79.9, 80}, 2, 0},
        {{80, 119}, 2, 1}, {{0, 500}, 2, 0},  {{900, 10}, 0, 1}, {{-5, -5}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
        const auto index = pane->pointToIndex(c.point);
        ASSERT_TRUE(index);
        EXPECT_EQ(index->row(), c.row);
        EXPECT_EQ(index->col(), c.col);
    }
    // The point is taken in the visible area: the content offset is added.
    pane->setContentOffset(CGPointMake(0, 30));
    // With the offset at y = 30, the visible y of 10 becomes content y 40, which is the first
    // point of row 1.
    EXPECT_EQ(pane->pointToIndex(CGPointMake(0, 10))->row(), 1u);
}

TEST_F(FormViewTest, LoadsOnlyTheVisibleCells) {
    auto grid = std::make_shared<RecordingGrid>(100, 10);
    auto pane = loosePane(grid);
    // 160 × 80 reaches the top of row 2 and the left of column 2.
    EXPECT_EQ(loadedCells(*pane).size(), 9u);
    // The visible area runs from 0 to 160 across and from 0 to 80 down. Because a boundary counts
    // for the later row or column, rows 0 to 2 and columns 0 to 2 are loaded, which is 3 × 3 = 9
    // cells. Cell (1, 2) therefore sits at x = 2 × 80 = 160 and y = 40.
    EXPECT_EQ(subviewCells(*pane), 9u);
    EXPECT_TRUE(pane->curRightBottomIndex()->isEqualToIndex(*at(2, 2)));
    const auto cell = pane->cellAtIndex(*at(1, 2));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(CGRectEqualToRect(cell->frame(), CGRectMake(160, 40, 80, 40)));
    EXPECT_EQ(cell->superview(), pane.get());
    EXPECT_TRUE(pane->indexForCell(cell.get())->isEqualToIndex(*at(1, 2)));
    // A null cell has no index.
    EXPECT_EQ(pane->indexForCell(nullptr), nullptr);
    // The cells are asked for row by row, from (0, 0) to (2, 2).
    EXPECT_EQ(grid->calls("cell").front(), "cell 0行0列");
    EXPECT_EQ(grid->calls("cell").back(), "cell 2行2列");
}

// With reuse turned off, the grid does not take cells back out of the reuse store, so the cells
// the pane parks stay there to be inspected.
TEST_F(FormViewTest, ScrollingOneRowParksExactlyThatRow) {
    auto grid = std::make_shared<RecordingGrid>(100, 2);
    grid->reuse = false;
    auto pane = loosePane(grid);
    const auto first = pane->cellAtIndex(*at(0, 0));
    const auto second = pane->cellAtIndex(*at(0, 1));
    grid->log.clear();

    // At an offset of 40 the visible area covers y 40 to 120, which is rows 1 to 3. Row 0 leaves
    // the view: its two cells are parked in column order, removed from the pane and their slots
    // are emptied. Only row 3 is asked for, so 3 rows × 2 columns = 6 cells remain.
    pane->setContentOffset(CGPointMake(0, 40));
    const auto& parked = pane->dicReuseCellViews().at("cell");
    ASSERT_EQ(parked.size(), 2u);
    EXPECT_EQ(parked[0], first);
    EXPECT_EQ(parked[1], second);
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(pane->cellAtIndex(*at(0, 0)), nullptr);
    EXPECT_EQ(grid->calls("cell"), (Log{"cell 3行0列", "cell 3行1列"}));
    EXPECT_EQ(subviewCells(*pane), 6u);

    // The reuse store hands cells back last-parked first. Once it is empty, and for an identifier
    // it has never seen, it gives null.
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier("cell"), second);
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier("cell"), first);
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier("cell"), nullptr);
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier("other"), nullptr);
}

// The scroll covers about 4000 points in steps of 7. At any offset at most 4 rows × 3 columns = 12
// cells are visible; 4 rows happen when the offset lies on a row boundary, because the bottom edge
// then touches one more row. Parked cells must be reused for the number of cells created to stay
// within 15.
TEST_F(FormViewTest, ReusesParkedCellsAndKeepsAScreenful) {
    auto grid = std::make_shared<RecordingGrid>(1000, 3);
    auto pane = loosePane(grid);
    for (int y = 1; y <= 4000; y += 7) pane->setContentOffset(CGPointMake(0, y));
    EXPECT_LE(grid->created, 15);
    EXPECT_EQ(subviewCells(*pane), loadedCells(*pane).size());
    // A reload drops every cell, parked ones included.
    pane->reload();
    // The reload emptied the reuse store, and the freshly loaded cells still match the subviews
    // one for one.
    EXPECT_TRUE(pane->dicReuseCellViews().empty());
    EXPECT_EQ(subviewCells(*pane), loadedCells(*pane).size());
}

// With the identifier "" the parked cell is kept under the default key, and dequeuing with ""
// reads back from that same key.
TEST_F(FormViewTest, EmptyIdentifierParksUnderTheDefaultKey) {
    auto grid = std::make_shared<RecordingGrid>(100, 1);
    grid->identifier = "";
    grid->reuse = false;
    auto pane = loosePane(grid);
    const auto top = pane->cellAtIndex(*at(0, 0));
    pane->setContentOffset(CGPointMake(0, 40));
    EXPECT_EQ(pane->dicReuseCellViews().count("CFORM_CELL_DEF_REUSE_IDENTIFIER"), 1u);
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier(""), top);
    // The only parked cell was taken out just above, so once a null has been offered, the store
    // still has nothing to give.
    pane->addCellToReuseDictionary(nullptr);  // nothing to park
    EXPECT_EQ(pane->dequeueReusableCellWithIdentifier(""), nullptr);
}

// A null answer leaves slot (1, 1) empty, so 3 × 2 - 1 = 5 cells are loaded.
TEST_F(FormViewTest, NilCellLeavesTheSlotEmptyAndIsAskedAgain) {
    auto grid = std::make_shared<RecordingGrid>(3, 2);
    grid->nilCells = {{1, 1}};
    auto pane = loosePane(grid);
    EXPECT_EQ(pane->cellAtIndex(*at(1, 1)), nullptr);
    EXPECT_EQ(loadedCells(*pane).size(), 5u);
    grid->log.clear();
    grid->nilCells.clear();
    // loadVisibleCells asks the grid again only for the slot that is still empty; the five cells
    // already loaded are not asked for again.
    pane->loadVisibleCells();
    EXPECT_EQ(grid->calls("cell"), Log{"cell 1行1列"});
    EXPECT_TRUE(pane->cellAtIndex(*at(1, 1)));
}

// With a zero frame the visible range is the single point 0,0, so only cell (0, 0) loads.
TEST_F(FormViewTest, FrameGivenAfterTheFirstReloadShowsItsCells) {
    auto grid = std::make_shared<RecordingGrid>(20, 6);
    auto pane = paneInWindow(grid, CGRectZero);
    EXPECT_EQ(loadedCells(*pane).size(), 1u);
    pane->setFrame(CGRectMake(0, 0, 160, 80));
    // Setting a frame loads cells at once: at 160 × 80 there are 3 × 3 = 9 cells. Shrinking to 80
    // × 40 leaves rows 0 to 1 and columns 0 to 1, which is 4 cells, because the cells beyond that
    // range are dropped.
    EXPECT_EQ(loadedCells(*pane).size(), 9u);
    pane->setFrame(CGRectMake(0, 0, 80, 40));
    EXPECT_EQ(loadedCells(*pane).size(), 4u);
}

// Every call in this test takes an index at or past the 3 × 2 table and must give nothing or
// change nothing. That includes column 0xFFFFFFFF.
TEST_F(FormViewTest, IndexesOutsideTheGridAreRefused) {
    auto grid = std::make_shared<RecordingGrid>(3, 2);
    auto pane = loosePane(grid);
    const auto outside = at(3, 0);
    EXPECT_EQ(pane->cellAtIndex(*outside), nullptr);
    EXPECT_TRUE(CGRectEqualToRect(pane->cellFrameOfIndex(*at(0, 2)), CGRectZero));
    EXPECT_EQ(pane->heightForRow(3), 0);
    EXPECT_EQ(pane->widthForCol(0xFFFFFFFF), 0);
    // A scroll to an index outside the table leaves the offset at 0,0.
    pane->scrollToIndex(*at(99, 99), false);
    EXPECT_TRUE(CGPointEqualToPoint(pane->contentOffset(), CGPointZero));
    // Row 3 and column 2 are past the end, so both calls are ignored and the starts stay at the
    // defaults.
    pane->setHeightForRow(10, 3, false);
    pane->setWidthForCol(10, 2, true);
    EXPECT_EQ(pane->arRowStartY(), (std::vector<CGFloat>{0, 40, 80, 120}));
    EXPECT_EQ(pane->arColStartX(), (std::vector<CGFloat>{0, 80, 160}));

    // Row 2 ends at 120. A content height of 120 seen through a height of 80 allows at most 40, so
    // the offset becomes 40. Column 1 ends at 160, which the 160-wide view already shows, so x
    // stays 0.
    pane->scrollToIndex(*at(2, 1), false);
    EXPECT_TRUE(CGPointEqualToPoint(pane->contentOffset(), CGPointMake(0, 40)));
}

// A table with zero rows or zero columns loads no cells and has no index under any point. Its
// content size keeps the other dimension at the default size, for example 5 × 80 = 400 by 0.
TEST_F(FormViewTest, EmptyGridsAndMissingDelegates) {
    for (auto [rows, cols] : {std::pair{0u, 5u}, std::pair{5u, 0u}}) {
        SCOPED_TRACE(std::to_string(rows) + "×" + std::to_string(cols));
        auto grid = std::make_shared<RecordingGrid>(rows, cols);
        auto pane = paneInWindow(grid);
        EXPECT_TRUE(grid->calls("cell").empty());
        EXPECT_EQ(pane->pointToIndex(CGPointMake(10, 10)), nullptr);
        EXPECT_TRUE(CGSizeEqualToSize(pane->contentSize(), CGSizeMake(cols * 80.0, rows * 40.0)));
        // Neither the tap nor the scroll may produce a click or add a cell.
        HeadlessHost::tap(CGPointMake(10, 10));
        pane->setContentOffset(CGPointMake(0, 10));
        EXPECT_TRUE(grid->calls("click").empty());
        EXPECT_EQ(subviewCells(*pane), 0u);
    }

    // Without a delegate, a reload counts zero rows.
    CFormView orphan(CGRectMake(0, 0, 100, 100));
    orphan.reload();
    EXPECT_EQ(orphan.rowNumber(), 0u);
    auto gone = std::make_shared<RecordingGrid>(3, 3);
    orphan.setDelegate(gone);
    orphan.reload();
    // In a 100 × 100 frame, rows 0 to 2 are visible (row 2 starts at 80) and columns 0 to 1
    // (column 1 starts at 80), which makes 6 cells.
    EXPECT_EQ(subviewCells(orphan), 6u);
    // The pane does not keep the delegate alive: once the test drops its own reference, the next
    // reload below counts zero rows.
    gone.reset();
    orphan.setContentOffset(CGPointMake(0, 40));  // the delegate is gone: parks, asks nobody
    orphan.reload();
    EXPECT_EQ(orphan.rowNumber(), 0u);
}

// --- Taps --------------------------------------------------------------------------------

TEST_F(FormViewTest, TapPressesThenSelectsAndClicks) {
    // A tap is split into touchDown and touchUp so that the pressed state can be checked between
    // them.
    auto grid = std::make_shared<RecordingGrid>(10, 4);
    auto pane = paneInWindow(grid);
    const auto cell = pane->cellAtIndex(*at(1, 2));

    // Touching down only highlights: curHighlightIndex is set, the label is highlighted and the
    // selected background is fully shown. The selection and the click wait for the touch to lift.
    HeadlessHost::touchDown(centreOf(*pane, 1, 2));
    ASSERT_TRUE(pane->curHighlightIndex());
    EXPECT_TRUE(pane->curHighlightIndex()->isEqualToIndex(*at(1, 2)));
    EXPECT_TRUE(cell->textLable()->isHighlighted());
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 1);
    EXPECT_EQ(pane->curSelectedIndex(), nullptr);
    EXPECT_TRUE(grid->calls("click").empty());

    HeadlessHost::touchUp();
    EXPECT_EQ(pane->curHighlightIndex(), nullptr);
    EXPECT_FALSE(cell->textLable()->isHighlighted());
    EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
    ASSERT_TRUE(pane->curSelectedIndex());
    EXPECT_TRUE(pane->curSelectedIndex()->isEqualToIndex(*at(1, 2)));
    EXPECT_TRUE(cell->selected());
    EXPECT_EQ(grid->calls("click"), Log{"click 1行2列"});

    // Tapping another cell moves the selection.
    HeadlessHost::tap(centreOf(*pane, 0, 0));
    // Selecting a new cell clears the selected flag on the old cell, and each tap adds its own
    // click to the log.
    EXPECT_FALSE(cell->selected());
    EXPECT_TRUE(pane->cellAtIndex(*at(0, 0))->selected());
    EXPECT_EQ(grid->calls("click"), (Log{"click 1行2列", "click 0行0列"}));
}

// The reload clears the highlighted index, so the touchUp that follows finds no pressed cell; it
// selects nothing and sends no click.
TEST_F(FormViewTest, AReloadUnderTheFingerForgetsThePressedCell) {
    auto grid = std::make_shared<RecordingGrid>(10, 4);
    auto pane = paneInWindow(grid);
    HeadlessHost::touchDown(centreOf(*pane, 1, 2));
    ASSERT_TRUE(pane->curHighlightIndex());
    pane->reload();
    EXPECT_EQ(pane->curHighlightIndex(), nullptr);
    HeadlessHost::touchUp();
    EXPECT_EQ(pane->curSelectedIndex(), nullptr);
    EXPECT_TRUE(grid->calls("click").empty());
}

// The pane is scrolled both across and down, so the tap only reaches cell (12, 2) if the offset is
// added when the touch is mapped back into the grid.
TEST_F(FormViewTest, TapsOnAScrolledPaneFindTheCellUnderTheFinger) {
    auto grid = std::make_shared<RecordingGrid>(50, 10);
    auto pane = paneInWindow(grid);
    pane->setContentOffset(CGPointMake(90, 410));
    HeadlessHost::tap(centreOf(*pane, 12, 2));
    EXPECT_EQ(grid->calls("click"), Log{"click 12行2列"});
}

// Each case starts a press on window point 120,60, which is cell (1, 1), with columns at 80 to 160
// and rows at 40 to 80 while the pane sits at the window origin. It then ends the press in a
// different way, and none of these ways may select or click.
TEST_F(FormViewTest, MovementOrDragEndsThePressWithoutSelection) {
    struct Case {
        const char* name;
        std::function<void(CFormView&)> interrupt;
    };
    // The move is one point only, from x 120 to 121, so even the smallest movement ends the press.
    const std::vector<Case> cases = {
        {"a one-point move", [](CFormView&) { HeadlessHost::touchMove(CGPointMake(121, 60)); }},
        {"a cancelled touch", [](CFormView&) { HeadlessHost::touchCancel(); }},
        {"a scripted drag", [](CFormView& pane) { pane.beginDrag(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = std::make_shared<RecordingGrid>(10, 4);
        auto pane = paneInWindow(grid);
        const auto cell = pane->cellAtIndex(*at(1, 1));
        HeadlessHost::touchDown(CGPointMake(120, 60));
        ASSERT_TRUE(pane->curHighlightIndex());
        c.interrupt(*pane);
        EXPECT_EQ(pane->curHighlightIndex(), nullptr);
        EXPECT_FALSE(cell->textLable()->isHighlighted());
        EXPECT_EQ(cell->selectedBackgroundView()->alpha(), 0);
        HeadlessHost::touchUp();
        // A drag started in code is ended here, and every touch is cancelled below, so that the
        // next case starts with no gesture in progress.
        if (pane->isDragging()) pane->endDrag(CGPointZero);
        EXPECT_EQ(pane->curSelectedIndex(), nullptr);
        EXPECT_TRUE(grid->calls("click").empty());
        HeadlessHost::cancelAllTouches();
    }
}

// The finger moves 120 points up in 10 steps over 0.3 s.
TEST_F(FormViewTest, FingerDragScrollsWithoutClicking) {
    auto grid = std::make_shared<RecordingGrid>(50, 10);
    auto pane = paneInWindow(grid);
    HeadlessHost::drag(CGPointMake(120, 150), CGPointMake(120, 30), 10, 0.3);
    // The run loop is given up to 10 seconds, until deceleration stops, so that the offset is read
    // once it is final.
    RunLoop::main().runUntil([&] { return !pane->isDecelerating(); }, 10);
    EXPECT_GT(pane->contentOffset().y, 100);
    EXPECT_TRUE(grid->calls("click").empty());
    EXPECT_EQ(pane->curSelectedIndex(), nullptr);
    EXPECT_EQ(pane->curHighlightIndex(), nullptr);
}

// A cell that cannot be selected gets no highlight on touchDown, and touchDown also clears the
// selection that already exists, before the finger lifts.
TEST_F(FormViewTest, UnselectableCellGetsNoPressAndClearsTheSelection) {
    auto grid = std::make_shared<RecordingGrid>(10, 4);
    auto pane = paneInWindow(grid);
    pane->setCurSelectedIndex(at(0, 0));
    const auto selected = pane->cellAtIndex(*at(0, 0));
    EXPECT_TRUE(selected->selected());
    const auto locked = pane->cellAtIndex(*at(2, 1));
    locked->setSelectable(false);

    // The touch lands on the cell that cannot be selected, while cell (0, 0) is still selected.
    HeadlessHost::touchDown(centreOf(*pane, 2, 1));
    EXPECT_EQ(pane->curHighlightIndex(), nullptr);
    EXPECT_FALSE(locked->textLable()->isHighlighted());
    EXPECT_EQ(pane->curSelectedIndex(), nullptr);
    EXPECT_FALSE(selected->selected());
    HeadlessHost::touchUp();
    EXPECT_TRUE(grid->calls("click").empty());
}

TEST_F(FormViewTest, SelectionSameAgainChangesNothingAndNilDeselects) {
    auto grid = std::make_shared<RecordingGrid>(10, 4);
    auto pane = paneInWindow(grid);
    pane->setCurSelectedIndex(at(1, 1));
    const auto cell = pane->cellAtIndex(*at(1, 1));
    EXPECT_TRUE(cell->selected());

    cell->setSelected(false);  // were the pane to touch the cell again, this would show
    // Setting the index that is already selected must leave the cell alone, which is why the flag
    // cleared by hand stays false.
    pane->setCurSelectedIndex(at(1, 1));
    EXPECT_FALSE(cell->selected());

    cell->setSelected(true);
    // A null index deselects the cell, even though its flag had been set to true by hand.
    pane->setCurSelectedIndex(nullptr);
    EXPECT_FALSE(cell->selected());
    EXPECT_EQ(pane->curSelectedIndex(), nullptr);

    // A selection outside the loaded range shows when its cell loads.
    pane->setCurSelectedIndex(at(9, 3));
    // Cell (9, 3) was not loaded when it was selected. Loading it during the scroll applies the
    // selection to it, and to no neighbour.
    pane->scrollToIndex(*at(9, 3), false);
    EXPECT_TRUE(pane->cellAtIndex(*at(9, 3))->selected());
    EXPECT_FALSE(pane->cellAtIndex(*at(8, 3))->selected());
}

// --- Resizing ----------------------------------------------------------------------------

TEST_F(FormViewTest, GrowingARowMovesTheLaterRows) {
    // The 240 × 240 frame shows all six rows of 40 and all three columns of 80, so every cell
    // checked here is loaded.
    auto grid = std::make_shared<RecordingGrid>(6, 3);
    auto pane = loosePane(grid, CGRectMake(0, 0, 240, 240));
    const CGRect row0 = pane->cellAtIndex(*at(0, 1))->frame();
    const CGRect row1 = pane->cellAtIndex(*at(1, 1))->frame();

    // Row 2 grows from 40 to 50, so every start after it moves down by 10 and the content height
    // becomes 250. Rows 0 and 1 keep their frames; row 2 keeps y 80 and takes the new height, and
    // row 4 moves from 160 to 170.
    pane->setHeightForRow(50, 2, false);
    EXPECT_EQ(pane->arRowStartY(), (std::vector<CGFloat>{0, 40, 80, 130, 170, 210, 250}));
    EXPECT_EQ(pane->contentSize().height, 250);
    EXPECT_TRUE(CGRectEqualToRect(pane->cellAtIndex(*at(0, 1))->frame(), row0));
    EXPECT_TRUE(CGRectEqualToRect(pane->cellAtIndex(*at(1, 1))->frame(), row1));
    EXPECT_TRUE(
        CGRectEqualToRect(pane->cellAtIndex(*at(2, 1))->frame(), CGRectMake(80, 80, 80, 50)));
    EXPECT_TRUE(
        CGRectEqualToRect(pane->cellAtIndex(*at(4, 2))->frame(), CGRectMake(160, 170, 80, 40)));

    // Column 0 grows from 80 to 100, so the later columns move right by 20: column 1 now starts at
    // 100 and the content width becomes 260.
    pane->setWidthForCol(100, 0, false);
    EXPECT_EQ(pane->arColStartX(), (std::vector<CGFloat>{0, 100, 180, 260}));
    EXPECT_EQ(pane->contentSize().width, 260);
    EXPECT_TRUE(
        CGRectEqualToRect(pane->cellAtIndex(*at(2, 1))->frame(), CGRectMake(100, 80, 80, 50)));
}

// In a 160 × 80 frame, rows 0 to 2 are loaded.
TEST_F(FormViewTest, AnimatedResizeMovesCellsThenLoadsTheNewlyVisible) {
    auto grid = std::make_shared<RecordingGrid>(10, 2);
    auto pane = loosePane(grid);  // rows 0-2 loaded
    EXPECT_EQ(pane->cellAtIndex(*at(3, 0)), nullptr);

    // Shrinking row 1 to 0 moves row 3's start from 120 to 80. That touches the view's bottom
    // edge, so row 3 counts as visible.
    pane->setHeightForRow(0, 1, true);
    EXPECT_EQ(pane->arRowStartY()[3], 80);
    // The cells move over 0.25 s; row 3 comes into view only when that ends.
    bool animatesFrames = false;
    // One entry in the animation log with a duration of 0.25 shows that the cell frames are
    // animated.
    for (const auto& entry : AnimationEngine::log())
        if (entry.duration == 0.25) animatesFrames = true;
    EXPECT_TRUE(animatesFrames);
    EXPECT_EQ(pane->cellAtIndex(*at(3, 0)), nullptr);
    // At 0.2 s the 0.25 s animation is still running, so row 3 has not loaded; by 0.3 s it has
    // ended and row 3 loads. Row 2 now sits at y 40, straight below the empty row 1.
    AnimationEngine::advance(0.2);
    EXPECT_EQ(pane->cellAtIndex(*at(3, 0)), nullptr);
    AnimationEngine::advance(0.1);
    ASSERT_TRUE(pane->cellAtIndex(*at(3, 0)));
    EXPECT_TRUE(
        CGRectEqualToRect(pane->cellAtIndex(*at(2, 0))->frame(), CGRectMake(0, 40, 80, 40)));
}

TEST_F(FormViewTest, AnimatedResizeOutlivedByItsPaneDoesNothing) {
    auto grid = std::make_shared<RecordingGrid>(10, 2);
    auto pane = loosePane(grid);  // rows 0-2 loaded
    // Row 3 would come into view when the animation ends.
    pane->setHeightForRow(0, 1, true);
    // The pane's memory stays allocated, so that a load left behind would still reach the
    // delegate instead of only reading freed memory.
    const std::weak_ptr<CFormView> storage = pane;
    // The pane is released while its resize animation is still running.
    pane.reset();
    ASSERT_TRUE(storage.expired());
    // The log is copied before the animation ends, so any delegate call made when it finishes
    // would show up as a difference.
    const Log asked = grid->log;
    AnimationEngine::advance(0.3);
    EXPECT_EQ(grid->log, asked);
}
