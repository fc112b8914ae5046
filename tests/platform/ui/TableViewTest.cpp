/*
 * Drives a UITableView through cell creation and reuse, section and row geometry, selection by tap
 * and by code, scrolling by position, wheel and flick, batched updates that must add up,
 * swipe-to-delete, cell layout, delegate header views and the shared menu controller. A single
 * ListData serves as both data source and delegate. Each test fills it with row counts per
 * section, acts on the table, and checks the table's answers against numbers worked from a 320 by
 * 400 frame and 44-point default rows. The scroll and glide tests put the table in a key window
 * and drive it through HeadlessHost and AnimationEngine. Callbacks are read back in order from
 * data->calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "TableTestSupport.h"
#include "UIMenuController.h"
#include "UIWindow.h"
#include "ViewTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Each test gets a fresh ListData and a 320×400 plain table; the same ListData is both data source
// and delegate, so every callback lands in one calls log.
class TableViewTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        data = std::make_shared<ListData>();
        table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400));
        table->setDataSource(data);
        table->setDelegate(data);
    }
    std::shared_ptr<ListData> data;
    std::shared_ptr<UITableView> table;
};

TEST_F(TableViewTest, MakesCellsOnlyForVisibleRowsAndReusesThem) {
    // fill takes one row count per section, here one section of 100 rows; the queries that follow
    // read it with no reloadData.
    data->fill({100});
    auto paths = table->indexPathsForVisibleRows();
    // 400 points of 44-point rows: rows 0…9 (the tenth is partly visible).
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths.front(), NSIndexPath(0, 0));
    EXPECT_EQ(paths.back(), NSIndexPath(0, 9));
    // One cell per visible row and none made ahead of need.
    EXPECT_EQ(data->cellsMade, 10);
    // Content height is 100 × 44 = 4400 although only ten rows have cells.
    EXPECT_EQ(table->contentSize().height, 4400);
    // Cell text reads section.row, so row 3 of section 0 shows "0.3".
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 3)), (std::vector<std::string>{"0.3"}));
    // Row 50 lies far below the visible band, so it has no cell at all.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, 50)), nullptr);

    // Scroll one row down: row 0 leaves, row 10 comes in on the parked cell.
    table->setContentOffset({0, 44});
    paths = table->indexPathsForVisibleRows();
    EXPECT_EQ(paths.front(), NSIndexPath(0, 1));
    EXPECT_EQ(paths.back(), NSIndexPath(0, 10));
    // cellsMade stays at 10, which shows reuse rather than a fresh cell.
    EXPECT_EQ(data->cellsMade, 10);
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 10)), (std::vector<std::string>{"0.10"}));

    // A long scroll keeps the number of live cells to what is visible.
    for (double y = 0; y <= 4000; y += 7) table->setContentOffset({0, y});
    // Layout is forced once after the loop so the visible set matches the last offset, 3997, the
    // last multiple of 7 not above 4000.
    table->layoutIfNeeded();
    // At most 11 rows of 44 points can touch a 400-point band at once, and the bound of 12 leaves
    // one over.
    EXPECT_LE(data->cellsMade, 12);
    // Every cell ever made is accounted for, either on screen or parked for reuse.
    EXPECT_EQ(table->visibleCells().size() + table->parkedCellCount(),
              static_cast<size_t>(data->cellsMade));
    auto cell = table->cellForRowAtIndexPath(table->indexPathsForVisibleRows().front());
    ASSERT_TRUE(cell);
    // A visible cell maps back to its own index path and sits directly in the table's view tree.
    EXPECT_EQ(table->indexPathForCell(*cell), table->indexPathsForVisibleRows().front());
    EXPECT_EQ(cell->superview(), table.get());
}

TEST_F(TableViewTest, GeometryWithHeadersFootersHeightsAndTableViews) {
    data->fill({3, 2});
    data->headerTitles = {"A", "B"};
    data->footerTitles = {"", "end"};
    data->heights[NSIndexPath(0, 1)] = 80;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 10, 50));
    table->setTableHeaderView(header);
    table->setTableFooterView(std::make_shared<UIView>(CGRectMake(0, 0, 10, 30)));
    table->reloadData();
    // The table header takes y 0…50, so section 0's header starts at 50; a title gives it the
    // plain default of 22 points.
    EXPECT_RECT_NEAR(table->rectForHeaderInSection(0), 0, 50, 320, 22);
    // Rows start under that header: 50 + 22 = 72.
    EXPECT_RECT_NEAR(table->rectForRowAtIndexPath(NSIndexPath(0, 0)), 0, 72, 320, 44);
    // Row 1 follows at 72 + 44 = 116 with the 80 points set for it.
    EXPECT_RECT_NEAR(table->rectForRowAtIndexPath(NSIndexPath(0, 1)), 0, 116, 320, 80);
    // No footer title in a plain table: no footer.
    EXPECT_RECT_NEAR(table->rectForFooterInSection(0), 0, 240, 320, 0);
    // Section 0 ends at 116 + 80 + 44 = 240; section 1 is a 22-point header, two 44-point rows and
    // a 22-point footer for the "end" title.
    EXPECT_RECT_NEAR(table->rectForSection(1), 0, 240, 320, 22 + 88 + 22);
    // The sections end at 240 + 132 = 372, plus the 30-point table footer, giving 402.
    EXPECT_EQ(table->contentSize().height, 240 + 132 + 30);
    // y 120 lies in row 1's band, 116…196.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 120}), NSIndexPath(0, 1));
    // y 60 lies in section 0's header (50…72), which is no row.
    EXPECT_EQ(table->indexPathForRowAtPoint({10, 60}), std::nullopt);
    // The band 190…300 touches row 1 (to 196), row 2 (196…240) and section 1's row 0 (262…306);
    // row (1, 1) starts at 306.
    EXPECT_EQ(table->indexPathsForRowsInRect(CGRectMake(0, 190, 320, 110)),
              (std::vector<NSIndexPath>{{0, 1}, {0, 2}, {1, 0}}));
    table->layoutIfNeeded();
    // Layout stretches the table header to the table's 320 width at the top, whatever width it
    // came with.
    EXPECT_RECT_NEAR(header->frame(), 0, 0, 320, 50);
    auto sectionHeader = table->headerViewForSection(1);
    ASSERT_TRUE(sectionHeader);
    // A titled section with no delegate view gets the stock header-footer view, whose label
    // carries the title.
    auto* standard = dynamic_cast<UITableViewHeaderFooterView*>(sectionHeader.get());
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->textLabel()->text(), "B");
}

TEST_F(TableViewTest, GroupedStyleTreatsZeroHeaderHeightAsDefault) {
    auto grouped =
        std::make_shared<UITableView>(CGRectMake(0, 0, 320, 400), UITableViewStyle::Grouped);
    data->fill({1, 1});
    data->headerHeights = {0, 0.01};
    grouped->setDataSource(data);
    grouped->setDelegate(data);
    // A grouped table takes a header height of 0 as its default, 10 points here.
    EXPECT_NEAR(grouped->rectForHeaderInSection(0).size.height, 10, 1e-9);
    // Any height above 0, however small, is used as given.
    EXPECT_NEAR(grouped->rectForHeaderInSection(1).size.height, 0.01, 1e-9);
    // A plain table takes 0 as none.
    EXPECT_EQ(table->rectForHeaderInSection(0).size.height, 0);
}

TEST_F(TableViewTest, TapRunsHighlightAndSelectionCallbacksInOrder) {
    data->fill({20});
    data->calls.clear();
    // tapRow answers true here, where the tap ends in a selection.
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 2)));
    // The highlight comes first and is ended only after willSelect, just before didSelect.
    EXPECT_EQ(data->calls, (Calls{"shouldHighlight 0.2", "didHighlight 0.2", "willSelect 0.2",
                                  "didUnhighlight 0.2", "didSelect 0.2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 2));
    // The selection reaches the row's cell as well.
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath(0, 2))->isSelected());

    data->calls.clear();
    table->tapRow(NSIndexPath(0, 15));  // scrolled into view first
    // The old selection is dropped between the new row's willSelect and its unhighlight, and the
    // new row's didSelect comes last.
    EXPECT_EQ(data->calls, (Calls{"shouldHighlight 0.15", "didHighlight 0.15", "willSelect 0.15",
                                  "willDeselect 0.2", "didDeselect 0.2", "didUnhighlight 0.15",
                                  "didSelect 0.15"}));
    // Row 15 was below the window, so the tap brought it to the bottom edge: its bottom is 16 × 44
    // = 704, and 704 − 400 gives an offset of 304.
    EXPECT_EQ(table->contentOffset().y, 16 * 44 - 400);

    // willSelect may redirect or refuse.
    data->redirect = {NSIndexPath(0, 16), std::nullopt};
    data->calls.clear();
    // The redirect answer sends the tap on row 14 to row 16, which is then selected and told.
    table->tapRow(NSIndexPath(0, 14));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 16));
    EXPECT_EQ(data->calls.back(), "didSelect 0.16");
    // With nullopt as the answer willSelect refuses, so row 16 stays selected and the last call is
    // the unhighlight of row 13, with no didSelect.
    table->tapRow(NSIndexPath(0, 13));
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 16));
    EXPECT_EQ(data->calls.back(), "didUnhighlight 0.13");

    // Code-driven selection tells no delegate; reloadData ends it.
    data->calls.clear();
    // Selecting and deselecting from code change indexPathForSelectedRow but log no delegate call,
    // as checked at the end.
    table->selectRowAtIndexPath(NSIndexPath(0, 1), false, UITableViewScrollPosition::None);
    table->deselectRowAtIndexPath(NSIndexPath(0, 1), false);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    table->selectRowAtIndexPath(NSIndexPath(0, 1), false, UITableViewScrollPosition::None);
    // reloadData drops a selection made from code too.
    table->reloadData();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    EXPECT_TRUE(data->calls.empty());
}

TEST_F(TableViewTest, ScrollToRowPositions) {
    data->fill({100});
    struct Case {
        UITableViewScrollPosition position;
        int row;
        double start, expected;
    };
    // Each case starts from its own offset. Top puts row 10's top, 440, at the top. Middle centres
    // the row: 440 + 22 − 200 = 262. Bottom puts its bottom, 484, at 400, giving 84. None leaves
    // visible row 5 alone and brings row 20 just into view from below: 924 − 400 = 524. Row 99 at
    // the top would need 4356 and is clamped to 4400 − 400 = 4000. Row 0 in the middle would need
    // −178 and is clamped to 0.
    for (const Case& c : {Case{UITableViewScrollPosition::Top, 10, 0, 440},
                          Case{UITableViewScrollPosition::Middle, 10, 0, 440 + 22 - 200},
                          Case{UITableViewScrollPosition::Bottom, 10, 0, 484 - 400},
                          Case{UITableViewScrollPosition::None, 5, 0, 0},
                          Case{UITableViewScrollPosition::None, 20, 0, 924 - 400},
                          Case{UITableViewScrollPosition::Top, 99, 0, 4000},
                          Case{UITableViewScrollPosition::Middle, 0, 500, 0}}) {
        table->setContentOffset({0, c.start});
        table->scrollToRowAtIndexPath(NSIndexPath(0, c.row), c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.expected) << c.row;
    }
    // When animated, the offset reaches 50 × 44 = 2200 once AnimationEngine has run for a second.
    table->scrollToRowAtIndexPath(NSIndexPath(0, 50), UITableViewScrollPosition::Top, true);
    AnimationEngine::advance(1);
    EXPECT_EQ(table->contentOffset().y, 2200);
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), NSIndexPath(0, 50));
}

// The wheel over a long table brings on its rows a notch at a time, and every turn leaves it
// at rest as a list that waits for rest sees it: not at rest from willBeginDragging, at rest
// again from didEndDragging without deceleration (or didEndDecelerating).
TEST_F(TableViewTest, TheWheelOverATableBringsOnItsRowsAndLeavesItAtRest) {
    // The wheel reaches the table through the window, so the table sits in a key, visible window.
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(table);
    data->fill({40});
    // From here on, scroll callbacks such as willBeginDragging and didEndDecelerating show up in
    // data->calls.
    data->listenToScrolling();
    table->layoutIfNeeded();
    // atRest replays the calls in order: willBeginDragging clears rest, and a drag end without
    // deceleration or a deceleration end sets it again; the last of these decides.
    auto atRest = [&] {
        bool rest = true;
        for (const auto& call : data->calls) {
            if (call == "willBeginDragging") rest = false;
            if (call == "didEndDragging willDecelerate=0" || call == "didEndDecelerating")
                rest = true;
        }
        return rest;
    };
    // The expected offsets step 48 points a notch. Three notches give 144 and show rows 3 (144/44
    // ≈ 3.3) to 12 (543/44 ≈ 12.3). One notch back gives 96, rows 2 to 11. A hundred notches clamp
    // at 1760 − 400 = 1360, rows 30 to 39.
    const struct {
        double down;
        double offset;
        int firstRow, lastRow;
    } turns[] = {
        {3, 144, 3, 12},
        {-1, 96, 2, 11},
        {100, 40 * 44 - 400, 30, 39},  // the last row at the bottom, and no further
    };
    for (const auto& t : turns) {
        SCOPED_TRACE(t.down);
        data->calls.clear();
        // The wheel is applied at a point inside the table; down counts notches and a negative
        // count goes up, as the second turn shows.
        EXPECT_TRUE(HeadlessHost::wheel({160, 200}, 0, t.down, window.get()));
        table->layoutIfNeeded();
        EXPECT_EQ(table->contentOffset().y, t.offset);
        const auto rows = table->indexPathsForVisibleRows();
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front(), NSIndexPath(0, t.firstRow));
        EXPECT_EQ(rows.back(), NSIndexPath(0, t.lastRow));
        // Each turn opens as a drag does, with willBeginDragging first.
        EXPECT_EQ(data->calls.front(), "willBeginDragging");
        EXPECT_TRUE(atRest());
        // No tracking, drag or deceleration is left once a turn is over.
        EXPECT_FALSE(table->isTracking() || table->isDragging() || table->isDecelerating());
    }
}

// A press on a list that glides after a flick catches it: the list stops where it was as the
// finger came down, ends its deceleration as a list waiting for rest needs to hear, and that
// press neither highlights nor selects a row, however long it is held; so it is while the
// list still visibly moves, a point a frame. A list that has slowed to under a third of a
// point a frame has stopped, as it looks: it has told of the deceleration's end, and a click
// on it selects the row under it. After a stop the next tap selects as usual.
TEST_F(TableViewTest, APressOnAGlidingListStopsItAndSelectsNothing) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(table);
    data->fill({200});
    data->listenToScrolling();
    table->layoutIfNeeded();
    // One 60 Hz frame, the step used to watch the glide slow down.
    const double frame = 1.0 / 60;
    const struct {
        const char* name;
        double flicked;  // points in the flick's 0.1 s: 3 and 0.6 points a millisecond
        double after;    // seconds after the lift; 0: once a frame moves the list less than
        double under;    // this many points
        double held;
        bool stops;  // the press only stops the glide
    } presses[] = {
        {"a click", 300, 0.2, 0, HeadlessHost::kTapDuration, true},
        {"a press held", 300, 0.2, 0, 0.8, true},
        {"a click while the list moves a point a frame", 60, 0, 1, HeadlessHost::kTapDuration,
         true},
        {"a click once it moves under a third of a point a frame", 60, 0, 1.0 / 3,
         HeadlessHost::kTapDuration, false},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        // Each press starts from the top of a 200-row table.
        table->setContentOffset({0, 0});
        // An upward swipe of 300 or 60 points sets the list gliding.
        HeadlessHost::swipe({160, 380}, {160, 380 - press.flicked});
        ASSERT_TRUE(table->isDecelerating());
        data->calls.clear();
        // A positive after waits that long into the glide; otherwise the glide is stepped frame by
        // frame.
        if (press.after > 0) {
            AnimationEngine::advance(press.after);
        } else {
            // step starts at under so the loop runs at least once; it ends on the first frame that
            // moves the list less than under points, or when the glide ends by itself.
            for (double step = press.under; step >= press.under && table->isDecelerating();) {
                const double before = table->contentOffset().y;
                AnimationEngine::advance(frame);
                step = table->contentOffset().y - before;
            }
        }
        // caught is where the list must stay. The table sits at the window's origin, so the row
        // under window y 200 is at content y caught + 200, the row a tap there hits.
        const double caught = table->contentOffset().y;
        const auto row = table->indexPathForRowAtPoint({160, caught + 200});
        ASSERT_TRUE(row);
        if (press.stops) {
            // These cases need the list still gliding when the finger comes down.
            ASSERT_TRUE(table->isDecelerating());
            data->calls.clear();
            // touchDown alone ends the glide, before any lift.
            HeadlessHost::touchDown({160, 200});
            EXPECT_FALSE(table->isDecelerating());
            AnimationEngine::advance(press.held);
            HeadlessHost::touchUp();
            // Three more seconds show the list neither resumes nor drifts after the lift.
            AnimationEngine::advance(3);
            EXPECT_EQ(table->contentOffset().y, caught);
            // The only call is the deceleration's end: no highlight and no selection.
            EXPECT_EQ(data->calls, (Calls{"didEndDecelerating"}));
            EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
            // Taps after the stop select as usual.
            AnimationEngine::advance(1);
        } else {
            // At rest, and told so, before the click.
            EXPECT_FALSE(table->isDecelerating());
            ASSERT_FALSE(data->calls.empty());
            EXPECT_EQ(data->calls.back(), "didEndDecelerating");
        }
        data->calls.clear();
        // In every case a fresh tap at the same point selects the row found above and leaves the
        // offset alone.
        HeadlessHost::tap({160, 200});
        EXPECT_EQ(table->contentOffset().y, caught);
        EXPECT_EQ(table->indexPathForSelectedRow(), row);
        ASSERT_FALSE(data->calls.empty());
        EXPECT_EQ(data->calls.back(), "didSelect 0." + std::to_string(row->row()));
        // Deselects so the next case starts with no selection.
        table->deselectRowAtIndexPath(*row, false);
    }
}

TEST_F(TableViewTest, UpdatesThatAddUpMoveCellsAndSelection) {
    data->fill({5, 3});
    // Row 3 is selected and row 4's cell is kept, to see where both land.
    table->selectRowAtIndexPath(NSIndexPath(0, 3), false, UITableViewScrollPosition::None);
    auto cell4 = table->cellForRowAtIndexPath(NSIndexPath(0, 4));
    // The data changes first, as the updates below describe: old row 1 goes, then two new rows go
    // at the front, so 5 − 1 + 2 = 6.
    data->rows[0].erase(data->rows[0].begin() + 1);
    data->rows[0].insert(data->rows[0].begin(), "new");
    data->rows[0].insert(data->rows[0].begin(), "new2");
    // In one batch the delete names an old index and the inserts name new ones, matching the
    // data's changes.
    table->beginUpdates();
    table->deleteRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({NSIndexPath(0, 0), NSIndexPath(0, 1)},
                                  UITableViewRowAnimation::Automatic);
    table->endUpdates();
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);
    // Selected row 3 loses one row above it and gains two: 3 − 1 + 2 = 4.
    EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(0, 4));
    // Old row 4 becomes row 5 and keeps its cell object.
    EXPECT_EQ(table->cellForRowAtIndexPath(NSIndexPath(0, 5)), cell4);
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 0)), (std::vector<std::string>{"new2"}));
    // Animations are kept in the order the calls asked for them.
    EXPECT_EQ(table->updateAnimations(),
              (std::vector<UITableViewRowAnimation>{UITableViewRowAnimation::Fade,
                                                    UITableViewRowAnimation::Automatic}));

    // Sections.
    data->rows.erase(data->rows.begin());
    // A lone deleteSections outside beginUpdates stands as its own update; the selection lived in
    // the deleted section, so it goes too.
    table->deleteSections(NSIndexSet(0), UITableViewRowAnimation::None);
    EXPECT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    data->rows.push_back({"x"});
    table->insertSections(NSIndexSet(1), UITableViewRowAnimation::None);
    EXPECT_EQ(table->textsOfRow(NSIndexPath(1, 0)), (std::vector<std::string>{"x"}));

    // A move keeps the counts of each section.
    std::swap(data->rows[0][0], data->rows[0][2]);
    // The data swapped rows 0 and 2 before the move, and the count stays 3.
    table->moveRowAtIndexPath(NSIndexPath(0, 0), NSIndexPath(0, 2));
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
}

TEST_F(TableViewTest, UpdatesThatDoNotAddUpThrowAndKeepTheOldState) {
    struct Case {
        const char* name;
        std::function<void(ListData&, UITableView&)> update;
        const char* reason;
    };
    // Each case breaks the count rules a different way; reason is a piece of the expected
    // exception text.
    const std::vector<Case> cases = {
        {"delete without changing the data",
         [](ListData&, UITableView& t) {
             // The data still has 3 rows, so the delete leaves 3 where 2 are expected.
             t.deleteRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::Fade);
         },
         "invalid number of rows in section 0"},
        {"insert two, add one",
         [](ListData& d, UITableView& t) {
             // The data grows to 4 rows (0…3), but the two inserts claim rows 3 and 4, and row 4
             // does not exist.
             d.rows[0].push_back("a");
             t.insertRowsAtIndexPaths({NSIndexPath(0, 3), NSIndexPath(0, 4)},
                                      UITableViewRowAnimation::Fade);
         },
         "does not exist after the update"},
        {"change the data without telling",
         [](ListData& d, UITableView& t) {
             // Section 1 grows from 2 to 3 rows while an empty batch announces nothing.
             d.rows[1].push_back("a");
             t.beginUpdates();
             t.endUpdates();
         },
         "(3) must be equal to the number of rows contained in that section before the update (2)"},
        {"delete a row beyond the end",
         [](ListData&, UITableView& t) {
             // Section 0 has rows 0…2 only.
             t.deleteRowsAtIndexPaths({NSIndexPath(0, 9)}, UITableViewRowAnimation::Fade);
         },
         "attempt to delete row {0, 9}"},
        {"delete a section the data keeps",
         [](ListData&, UITableView& t) {
             // The data keeps 2 sections while one is deleted.
             t.deleteSections(NSIndexSet(1), UITableViewRowAnimation::Fade);
         },
         "invalid number of sections"},
    };
    for (const Case& c : cases) {
        // Each case starts from sections of 3 and 2 rows, laid out.
        data->fill({3, 2});
        table->reloadData();
        table->layoutIfNeeded();
        try {
            c.update(*data, *table);
            // Reached only when the update did not throw.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const NSInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
                << c.name << ": " << e.what();
        }
        // A failed update leaves the old counts in place.
        EXPECT_EQ(table->numberOfRowsInSection(0), 3) << c.name;
        // The table can go on after a failed update.
        data->fill({3, 2});
        table->reloadData();
        EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    }
    // A data source that gives no cell makes layout throw.
    data->nilCells = true;
    table->reloadData();
    EXPECT_THROW(table->layoutIfNeeded(), NSInternalInconsistencyException);
    data->nilCells = false;
    // Dequeue with an index path needs a registered identifier and throws without one; without an
    // index path the answer is null instead.
    EXPECT_THROW(table->dequeueReusableCellWithIdentifier("unregistered", NSIndexPath(0, 0)),
                 NSInternalInconsistencyException);
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("unregistered"), nullptr);
    table->registerClass<UITableViewCell>("registered");
    // A registered class is made on demand, with its identifier and the frame of the row asked
    // for: row 1 at y 44.
    auto made = table->dequeueReusableCellWithIdentifier("registered", NSIndexPath(0, 1));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->reuseIdentifier(), "registered");
    EXPECT_RECT_NEAR(made->frame(), 0, 44, 320, 44);
}

TEST_F(TableViewTest, SectionMovesThatLeaveASectionWithNoPlaceThrowAndKeepTheOldState) {
    struct Case {
        const char* name;
        std::vector<int> after;
        std::function<void(UITableView&)> update;
    };
    // Both cases land two sections on one index: either two moves onto index 1, or a move onto the
    // index an insert takes.
    const std::vector<Case> cases = {
        {"two moves onto one index",
         {1, 2, 3},
         [](UITableView& t) {
             t.moveSection(0, 1);
             t.moveSection(2, 1);
         }},
        {"a move onto an inserted section",
         {1, 0, 2, 3},
         [](UITableView& t) {
             t.insertSections(NSIndexSet(1), UITableViewRowAnimation::Fade);
             t.moveSection(0, 1);
         }},
    };
    for (const Case& c : cases) {
        data->fill({1, 2, 3});
        table->reloadData();
        table->layoutIfNeeded();
        // The selection at (2, 1) is checked afterwards to show the old state was kept.
        table->selectRowAtIndexPath(NSIndexPath(2, 1), false, UITableViewScrollPosition::None);
        // The data already has its new shape, and the check fires in endUpdates, which is why only
        // that call sits in the try.
        data->fill(c.after);
        table->beginUpdates();
        c.update(*table);
        try {
            table->endUpdates();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const NSInternalInconsistencyException& e) {
            EXPECT_NE(std::string(e.what()).find("attempt to place more than one section at the "
                                                 "same index"),
                      std::string::npos)
                << c.name << ": " << e.what();
        }
        // The old shape stands: 3 sections, the last with 3 rows, and the selection unchanged.
        EXPECT_EQ(table->numberOfSections(), 3) << c.name;
        EXPECT_EQ(table->numberOfRowsInSection(2), 3) << c.name;
        EXPECT_EQ(table->indexPathForSelectedRow(), NSIndexPath(2, 1)) << c.name;
    }
}

TEST_F(TableViewTest, SwipeToDeleteCommitsThroughTheDataSource) {
    data->fill({5});
    data->calls.clear();
    // swipeToDelete asks canEdit and willBeginEditing, then shows the button with the title
    // titleForDelete gives.
    ASSERT_TRUE(table->swipeToDelete(NSIndexPath(0, 2)));
    auto cell = table->cellForRowAtIndexPath(NSIndexPath(0, 2));
    EXPECT_TRUE(cell->showingDeleteConfirmation());
    EXPECT_EQ(cell->deleteConfirmationTitle(), "Remove");
    // While the button shows, the content view is narrower than the row's 320.
    EXPECT_LT(cell->contentView()->frame().size.width, 320);
    // confirmDelete commits through the data source, which removes the row, and then editing ends.
    ASSERT_TRUE(table->confirmDelete());
    EXPECT_EQ(data->calls, (Calls{"canEdit 0.2", "willBeginEditing 0.2", "titleForDelete 0.2",
                                  "commit 0.2", "didEndEditing 0.2"}));
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    // Old row 3 moves up into index 2.
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 2)), (std::vector<std::string>{"0.3"}));
    // No button shows now, so there is nothing to confirm.
    EXPECT_FALSE(table->confirmDelete());

    data->notEditable = NSIndexPath(0, 0);
    // canEdit says no for row 0, so no button appears.
    EXPECT_FALSE(table->swipeToDelete(NSIndexPath(0, 0)));
    // A tap while the button shows hides it.
    ASSERT_TRUE(table->swipeToDelete(NSIndexPath(0, 1)));
    // This tap only hides the button: it selects nothing and deletes nothing.
    EXPECT_FALSE(table->tapRow(NSIndexPath(0, 3)));
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath(0, 1))->showingDeleteConfirmation());
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);

    // In editing mode the visible cells edit and a tap does not select.
    table->setEditing(true);
    EXPECT_TRUE(table->cellForRowAtIndexPath(NSIndexPath(0, 1))->isEditing());
    EXPECT_FALSE(table->tapRow(NSIndexPath(0, 1)));
    table->setEditing(false);
    EXPECT_FALSE(table->cellForRowAtIndexPath(NSIndexPath(0, 1))->isEditing());
}

TEST_F(TableViewTest, CellStylesAccessoriesAndReuseReset) {
    struct Case {
        UITableViewCellStyle style;
        bool hasDetail;
    };
    // Only Default has no detail label, and every style gives its labels some width.
    for (const Case& c :
         {Case{UITableViewCellStyle::Default, false}, Case{UITableViewCellStyle::Value1, true},
          Case{UITableViewCellStyle::Value2, true}, Case{UITableViewCellStyle::Subtitle, true}}) {
        UITableViewCell cell(c.style, "id");
        cell.textLabel()->setText("Title");
        EXPECT_EQ(cell.detailTextLabel() != nullptr, c.hasDetail);
        if (c.hasDetail) cell.detailTextLabel()->setText("Detail");
        cell.layoutIfNeeded();
        EXPECT_GT(cell.textLabel()->frame().size.width, 0);
        if (c.hasDetail) {
            EXPECT_GT(cell.detailTextLabel()->frame().size.width, 0);
        }
    }
    UITableViewCell cell(UITableViewCellStyle::Default, "id");
    cell.layoutIfNeeded();
    // A cell made with no frame lays its content out 320 wide.
    EXPECT_EQ(cell.contentView()->frame().size.width, 320);
    cell.setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    cell.layoutIfNeeded();
    // The disclosure indicator takes 33 points off the right.
    EXPECT_EQ(cell.contentView()->frame().size.width, 320 - 33);
    cell.setEditing(true);
    // Editing shifts the content right to x 38.
    EXPECT_EQ(cell.contentView()->frame().origin.x, 38);
    cell.setSelected(true);
    // Selection highlights the title label.
    EXPECT_TRUE(cell.textLabel()->isHighlighted());
    // prepareForReuse clears both the selection and the highlight.
    cell.prepareForReuse();
    EXPECT_FALSE(cell.isSelected());
    EXPECT_FALSE(cell.textLabel()->isHighlighted());
}

// Header views from the delegate, reused through the table's header/footer queue.
class HeaderData : public ListData {
public:
    // Declares that it answers the header-view callback, so the table asks it for section headers.
    HeaderData() { UITableViewDelegate::setResponds({UITableViewDelegateOp::ViewForHeader}); }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& table, int section) override {
        // Dequeues from the "head" queue; if nothing comes back, the null view is returned as it
        // is.
        auto view = table.dequeueReusableHeaderFooterViewWithIdentifier("head");
        if (view) view->textLabel()->setText("Section " + std::to_string(section));
        return view;
    }
};

TEST_F(TableViewTest, DelegateHeaderViewsAndReloadedRowsAreAskedAgain) {
    auto headers = std::make_shared<HeaderData>();
    headers->fill({3, 3});
    headers->headerHeights = {30, 30};
    table->setDataSource(headers);
    table->setDelegate(headers);
    // Registered before any header is asked for, so the first dequeue can make one.
    table->registerHeaderFooterClass<UITableViewHeaderFooterView>("head");
    auto head =
        std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table->headerViewForSection(1));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->textLabel()->text(), "Section 1");
    // Section 1's header sits under section 0: a 30-point header plus 3 rows of 44, 30 + 132 =
    // 162.
    EXPECT_RECT_NEAR(head->frame(), 0, 30 + 132, 320, 30);
    // After a reload the same header view comes back from the queue.
    table->reloadData();
    // The view that was section 1's header goes back to the queue on reload and comes out again
    // for section 0.
    EXPECT_EQ(table->headerViewForSection(0), head);

    auto before = table->cellForRowAtIndexPath(NSIndexPath(0, 1));
    headers->rows[0][1] = "changed";
    // Only row 1 is asked for again; row 2 keeps its old text.
    table->reloadRowsAtIndexPaths({NSIndexPath(0, 1)}, UITableViewRowAnimation::None);
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 1)), (std::vector<std::string>{"changed"}));
    // Rows left alone keep their cells.
    EXPECT_EQ(table->textsOfRow(NSIndexPath(0, 2)), (std::vector<std::string>{"0.2"}));
    EXPECT_TRUE(before);
}

TEST_F(TableViewTest, MenuControllerRecordsWhatItIsAsked) {
    auto menu = UIMenuController::sharedMenuController();
    // reset starts the shared controller over, so the log below holds only this test's calls.
    menu->reset();
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
    menu->setMenuItems({UIMenuItem{"Copy", "copyRow"}, UIMenuItem{"Forward", "forwardRow"}});
    menu->setTargetRect(CGRectMake(10, 20, 30, 40), view.get());
    EXPECT_FALSE(menu->isMenuVisible());
    menu->setMenuVisible(true, true);
    EXPECT_TRUE(menu->isMenuVisible());
    EXPECT_EQ(menu->menuItems().size(), 2u);
    EXPECT_EQ(menu->targetView(), view.get());
    // Each call is logged in order, with the visibility and the animated flag spelled out.
    EXPECT_EQ(menu->log(),
              (std::vector<std::string>{"setMenuItems Copy,Forward", "setTargetRect 10 20 30 40",
                                        "setMenuVisible 1 animated"}));
    menu->setMenuVisible(false, false);
    EXPECT_FALSE(menu->isMenuVisible());
}

}  // namespace
