// The tile wall as its owner and a person meet it: rows of tiles, reloads that flip every
// place after its own seeded delay, places that go when the count drops, taps by index,
// pulling to refresh; overlapping reloads, narrow walls and bad input.

#include <gtest/gtest.h>

#include <cmath>

#include "CAAnimation.h"
#include "CTileWallView.h"
#include "TileTestSupport.h"
#include "UIColorExtend.h"

namespace {

// Fixed seed that wallInWindow hands the wall, so a test can rebuild the wall's delays with
// seededDelays and compare them with what the wall does.
constexpr uint32_t kTileWallSeed = 20260;

// Draws count values from a RandomEngine seeded like the wall and maps each through delayFromDraw;
// the tests below check that draw k gives the delay of place k.
std::vector<double> seededDelays(uint32_t seed, size_t count) {
    CTileWallView::RandomEngine generator(seed);
    std::vector<double> delays;
    for (size_t i = 0; i < count; ++i) delays.push_back(CTileWallView::delayFromDraw(generator()));
    return delays;
}

}  // namespace

class TileWallViewTest : public TileTest {
protected:
    // Sets the seed source and delegate before the wall joins the window, so the first reload
    // already uses kTileWallSeed and asks this owner.
    std::shared_ptr<CTileWallView> wallInWindow(const std::shared_ptr<RecordingTileWall>& owner,
                                                CGRect frame = CGRectMake(0, 0, 320, 480)) {
        auto wall = std::make_shared<CTileWallView>(frame);
        wall->setSeedSource([] { return kTileWallSeed; });
        wall->setDelegate(owner);
        window->addSubview(wall);
        return wall;
    }
    // Reloads and lets every flip end.
    void reloadAndSettle(CTileWallView& wall) {
        wall.reloadData();
        // Delays stay below 0.3 s and a flip takes 0.5 s, so every flip ends before 0.8 s; one
        // second leaves a margin.
        Clock::advance(1);
    }
    // A tap at a point of the wall's content, as a finger.
    void tapContent(CTileWallView& wall, CGPoint point) {
        ASSERT_TRUE(HeadlessHost::tapView(*wall.scrollWallView(), point));
        // Moves the clock on after the tap so the owner's selected list is filled before the test
        // reads it.
        Clock::advance(0.5);
    }

    // Six tiles unless a test sets count before it reloads.
    std::shared_ptr<RecordingTileWall> owner = std::make_shared<RecordingTileWall>(6);
};

TEST_F(TileWallViewTest, ANewWallIsGreyWithTwoSquareTilesARow) {
    auto wall = wallInWindow(owner);
    // Two 142-point tiles with 12 points on each side and between them fill the 320-point width:
    // 12 + 142 + 12 + 142 + 12 = 320.
    EXPECT_EQ(wall->tileSize(), CGSizeMake(142, 142));
    EXPECT_EQ(wall->backgroundColor()->cgColor(), UIColorExtend::colorWithHex(0xEFF0F3)->cgColor());
    const auto& scroll = *wall->scrollWallView();
    EXPECT_EQ(scroll.frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(scroll.autoresizingMask(),
              UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    EXPECT_TRUE(scroll.alwaysBounceVertical());
    // The wall is the scroll view's delegate, which is how pulls reach the refresh header.
    EXPECT_EQ(scroll.delegate().lock().get(), static_cast<UIScrollViewDelegate*>(wall.get()));
    EXPECT_TRUE(wall->tileCells().empty());
    EXPECT_FALSE(wall->isShowRefreshHeader());
    EXPECT_FALSE(wall->refreshHeaderView());
    // The setter passes straight through to the scroll view.
    wall->setAlwaysBounceVertical(false);
    EXPECT_FALSE(scroll.alwaysBounceVertical());
}

TEST_F(TileWallViewTest, TilesLieInRowsOfTwoAndTheContentFollowsTheCount) {
    struct Case {
        unsigned count;
        CGFloat height;
    };
    // Height is rows × 154 + 12, with 154 = 142 + 12 and rows = count / 2 rounded up; 7 tiles give
    // 4 rows and 628, while 0 tiles leave only the top 12.
    for (const Case& c : {Case{0, 12}, Case{1, 166}, Case{2, 166}, Case{5, 3 * (142 + 12) + 12},
                          Case{6, 474}, Case{7, 628}}) {
        SCOPED_TRACE(c.count);
        owner->count = c.count;
        auto wall = wallInWindow(owner);
        reloadAndSettle(*wall);
        EXPECT_EQ(wall->numberOfTilesInOneRow(), 2u);
        EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(320, c.height));
        ASSERT_EQ(wall->tileCells().size(), c.count);
        for (unsigned i = 0; i < c.count; ++i) {
            const auto& cell = *wall->tileCells()[i];
            // Even indices sit in the left column at x = 12, odd ones at 12 + 142 + 12 = 166; each
            // row moves down 154.
            EXPECT_EQ(cell.frame(), CGRectMake(i % 2 ? 166 : 12, 12 + (i / 2) * 154, 142, 142));
            EXPECT_EQ(cell.superview(), wall->scrollWallView().get());
            ASSERT_TRUE(wall->tileViewAtIndex(int(i)));
            EXPECT_EQ(wall->tileViewAtIndex(int(i))->titleLabel()->text(),
                      "Tile " + std::to_string(i));
            EXPECT_EQ(wall->tileViewAtIndex(int(i))->superview(), &cell);
        }
        // Indices past either end give no tile.
        EXPECT_FALSE(wall->tileViewAtIndex(int(c.count)));
        EXPECT_FALSE(wall->tileViewAtIndex(-1));
        // Taken out of the window so the next case's wall stands alone.
        wall->removeFromSuperview();
    }
}

TEST_F(TileWallViewTest, EveryPlaceFlipsAtItsOwnSeededDelay) {
    auto wall = wallInWindow(owner);
    AnimationEngine::clearLog();
    // Taken before the reload so logged flip times can be measured from it.
    const double start = CACurrentMediaTime();
    wall->reloadData();
    const std::vector<double> delays = seededDelays(kTileWallSeed, 6);
    // The delays are whole hundredths below 0.3 and not all alike.
    bool differ = false;
    for (double d : delays) {
        EXPECT_GE(d, 0);
        EXPECT_LE(d, 0.29 + 1e-9);
        // Each delay times 100 must be a whole number.
        EXPECT_NEAR(d * 100, std::round(d * 100), 1e-9);
        differ = differ || d != delays[0];
    }
    EXPECT_TRUE(differ);
    // Walk the clock in hundredths, looking half a hundredth after each: each place has begun
    // its flip exactly from its delay. (Looking exactly at a delay would depend on how the
    // clock's absolute time rounds the sum of the steps.)
    Clock::advance(0.005);
    for (int step = 0; step <= 30; ++step) {
        const double t = step / 100.0;
        for (size_t j = 0; j < 6; ++j) {
            const auto& cell = *wall->tileCells()[j];
            // A place has begun its flip once its front subview is no longer the placeholder.
            const bool showsTile = cell.subviews().front() != cell.placeHolderView();
            EXPECT_EQ(showsTile, delays[j] <= t + 1e-9) << "place " << j << " at " << t;
            // At most 0.305 s have passed, and no flip of 0.5 s can have ended by then, even with
            // a zero delay.
            EXPECT_FALSE(cell.tileView()) << "the flip has not ended yet";
        }
        Clock::advance(0.01);
    }
    // Each flip is a half-second flip from the left, logged when it started.
    int flips = 0;
    for (const auto& entry : AnimationEngine::log()) {
        if (entry.kind != AnimationLogEntry::Kind::Transition) continue;
        ++flips;
        EXPECT_EQ(entry.keyPath, "flipFromLeft");
        EXPECT_DOUBLE_EQ(entry.duration, 0.5);
        size_t j = 0;
        while (j < 6 && wall->tileCells()[j].get() != entry.view) ++j;
        ASSERT_LT(j, 6u);
        EXPECT_NEAR(entry.time - start, delays[j], 1e-6) << "place " << j;
    }
    EXPECT_EQ(flips, 6);
    // The clock now stands at 0.005 + 31 × 0.01 + 0.5 = 0.815 s, past the latest end of 0.29 + 0.5
    // = 0.79 s.
    Clock::advance(0.5);
    for (size_t j = 0; j < 6; ++j) EXPECT_TRUE(wall->tileViewAtIndex(int(j)));
}

TEST_F(TileWallViewTest, ReloadingToFewerTilesFlipsTheRestAwayAndShrinksAtTheEnd) {
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    // Kept to show, once they have gone, that the removed places are out of the wall and back at
    // their placeholders.
    const auto fourth = wall->tileCells()[4];
    const auto fifth = wall->tileCells()[5];
    owner->count = 4;
    wall->reloadData();
    const std::vector<double> d = seededDelays(kTileWallSeed, 6);
    // Straight after the reload, places 4 and 5 are still there and the content keeps its
    // three-row height while they flip away.
    EXPECT_EQ(wall->tileCells().size(), 6u);
    EXPECT_EQ(wall->scrollWallView()->contentSize().height, 474);
    // A dropped place leaves when its own flip ends, at its delay plus 0.5 s.
    const double first = std::min(d[4], d[5]), last = std::max(d[4], d[5]);
    // One millisecond before the earlier of the two flips ends, both places are still there.
    Clock::advance(first + 0.5 - 0.001);
    EXPECT_EQ(wall->tileCells().size(), 6u);
    Clock::advance(0.002);
    // With equal delays both places go at once; otherwise one goes first and the height waits for
    // the last.
    if (first != last) {
        EXPECT_EQ(wall->tileCells().size(), 5u);
        EXPECT_EQ(wall->scrollWallView()->contentSize().height, 474);
        Clock::advance(last - first);
    }
    EXPECT_EQ(wall->tileCells().size(), 4u);
    EXPECT_FALSE(fourth->superview());
    EXPECT_FALSE(fifth->superview());
    EXPECT_FALSE(fourth->tileView());
    EXPECT_EQ(fourth->subviews().front(), fourth->placeHolderView());
    // Two rows remain: 2 × 154 + 12 = 320.
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(320, 2 * 154 + 12));
}

TEST_F(TileWallViewTest, ReloadingTheSameCountReplacesEveryTile) {
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    std::vector<CTileView*> before;
    // Only the addresses are kept, to show later that each place holds a new tile.
    for (unsigned i = 0; i < 6; ++i) before.push_back(wall->tileViewAtIndex(int(i)).get());
    AnimationEngine::clearLog();
    reloadAndSettle(*wall);
    int flips = 0;
    for (const auto& entry : AnimationEngine::log())
        flips += entry.kind == AnimationLogEntry::Kind::Transition;
    EXPECT_EQ(flips, 6);
    ASSERT_EQ(wall->tileCells().size(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        EXPECT_NE(wall->tileViewAtIndex(int(i)).get(), before[i]);
        // The old tile has left its place; only the new one stays.
        EXPECT_EQ(wall->tileCells()[i]->subviews().size(), 1u);
    }
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(320, 474));
}

TEST_F(TileWallViewTest, TapsSelectTilesButNotGapsNorEmptyPlaces) {
    owner->count = 5;
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    struct Case {
        const char* name;
        CGPoint point;
        int index;  // -1: nothing
    };
    // Centres lie 71 points into a 142-point tile: 12 + 71 = 83 and 166 + 71 = 237. Gaps run from
    // 154 to 166. With five tiles the second place of the third row is empty, and content ends at
    // 3 × 154 + 12 = 474.
    const Case cases[] = {
        {"first tile", {83, 83}, 0},
        {"second tile", {237, 83}, 1},
        {"third row", {83, 12 + 2 * 154 + 71}, 4},
        {"corner of a tile", {12, 12}, 0},
        {"gap between columns", {160, 83}, -1},
        {"gap between rows", {83, 160}, -1},
        {"left margin", {5, 83}, -1},
        {"top margin", {83, 5}, -1},
        {"right margin", {315, 83}, -1},
        {"after the last tile of the last row", {237, 12 + 2 * 154 + 71}, -1},
        {"below the rows", {83, 480}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner->selected.clear();
        tapContent(*wall, c.point);
        if (c.index < 0) {
            EXPECT_TRUE(owner->selected.empty());
        } else {
            EXPECT_EQ(owner->selected, std::vector<unsigned>{unsigned(c.index)});
        }
    }
}

TEST_F(TileWallViewTest, AWiderTileSpacingIgnoresTheRoomRightOfTheLastColumn) {
    // With 100-point tiles two fit a row, since three would need 4 × 12 + 300 = 348 > 320; x = 280
    // lies in the room right of the last column and x = 180 within the second tile.
    owner->answerSize(true, CGSizeMake(100, 100));
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 2u);
    tapContent(*wall, CGPointMake(280, 60));
    EXPECT_TRUE(owner->selected.empty());
    tapContent(*wall, CGPointMake(180, 60));
    EXPECT_EQ(owner->selected, std::vector<unsigned>{1});
}

TEST_F(TileWallViewTest, WithoutADelegateReloadingChangesNothing) {
    // Built without a seed source or delegate: reloads, layout and taps have no owner to ask or
    // tell.
    auto wall = std::make_shared<CTileWallView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(wall);
    wall->reloadData();
    Clock::advance(1);
    EXPECT_TRUE(wall->tileCells().empty());
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeZero);
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 0u);
    // A tap with no delegate only has to pass without a call.
    wall->tapAtPoint(CGPointMake(83, 83));
    // A delegate that has gone counts as none.
    {
        // gone is destroyed at the closing brace, leaving the wall a delegate it can no longer
        // reach.
        auto gone = std::make_shared<RecordingTileWall>(3);
        wall->setDelegate(gone);
    }
    wall->reloadData();
    EXPECT_TRUE(wall->tileCells().empty());
}

TEST_F(TileWallViewTest, AWallNarrowerThanOneTileStillLaysOutOneARow) {
    owner->count = 3;
    // A 200-point tile is wider than the 150-point wall.
    owner->answerSize(true, CGSizeMake(200, 100));
    auto wall = wallInWindow(owner, CGRectMake(0, 0, 150, 480));
    reloadAndSettle(*wall);
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 1u);
    // One tile a row: rows step 100 + 12 = 112, so 3 × 112 + 12 = 348. The wall's width stays 150
    // while the tile sticks out past it.
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(150, 3 * 112 + 12));
    EXPECT_EQ(wall->tileCells()[2]->frame(), CGRectMake(12, 12 + 2 * 112, 200, 100));
    // y = 174 falls in the second row, which runs from 124 to 224.
    tapContent(*wall, CGPointMake(50, 12 + 112 + 50));
    EXPECT_EQ(owner->selected, std::vector<unsigned>{1});
}

TEST_F(TileWallViewTest, ReloadsOverlappingFlipsLeaveOnePlacePerTile) {
    struct Case {
        const char* name;
        std::vector<unsigned> counts;
        double gap;  // between the reloads
    };
    const Case cases[] = {
        {"six, four, six", {6, 4, 6}, 0.2},
        {"six, two, four", {6, 2, 4}, 0.3},
        {"two, six, two", {2, 6, 2}, 0.1},
        {"six, zero, five, three", {6, 0, 5, 3}, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t seed = 1;
        auto wall = wallInWindow(owner);
        // Each reload takes the next seed, so the delays of overlapping reloads differ.
        wall->setSeedSource([&seed] { return seed++; });
        owner->count = c.counts.front();
        reloadAndSettle(*wall);
        for (size_t k = 1; k < c.counts.size(); ++k) {
            owner->count = c.counts[k];
            wall->reloadData();
            // Gaps shorter than a 0.5 s flip start each reload while earlier flips still run.
            Clock::advance(c.gap);
        }
        // Two seconds end every flip of every reload.
        Clock::advance(2);
        const unsigned n = c.counts.back();
        ASSERT_EQ(wall->tileCells().size(), n);
        // For example, three tiles give 2 rows and 2 × 154 + 12 = 320.
        EXPECT_EQ(wall->scrollWallView()->contentSize().height, std::ceil(n / 2.0) * 154 + 12);
        // No place from an earlier, larger count is left in the scroll view.
        EXPECT_EQ(wall->scrollWallView()->subviews().size(), n);
        for (unsigned i = 0; i < n; ++i) {
            const auto& cell = *wall->tileCells()[i];
            ASSERT_TRUE(cell.tileView()) << i;
            EXPECT_EQ(cell.subviews().size(), 1u) << i;
            EXPECT_EQ(cell.subviews().front(), cell.tileView()) << i;
            // No flip is still waiting or running for this place.
            EXPECT_EQ(cell.pendingReplacements(), 0) << i;
            // The newest tile made for the place.
            EXPECT_EQ(cell.tileView()->titleLabel()->text(), "Tile " + std::to_string(i));
        }
        wall->removeFromSuperview();
    }
}

TEST_F(TileWallViewTest, MissingTilesLeaveThePlaceholderAndSuchPlacesGoAtOnce) {
    // The owner answers these indices with no tile.
    owner->nilTiles = {1, 4, 5};
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    ASSERT_EQ(wall->tileCells().size(), 6u);
    EXPECT_FALSE(wall->tileViewAtIndex(1));
    EXPECT_EQ(wall->tileCells()[1]->subviews().front(), wall->tileCells()[1]->placeHolderView());
    EXPECT_TRUE(wall->tileViewAtIndex(2));
    owner->count = 4;
    wall->reloadData();
    // Places 4 and 5 never had a tile: nothing to flip, they go now.
    EXPECT_EQ(wall->tileCells().size(), 4u);
    // Places 4 and 5 have gone at once; two rows give 2 × 154 + 12 = 320.
    EXPECT_EQ(wall->scrollWallView()->contentSize().height, 320);
    // Nothing left to flip, so later time changes nothing.
    Clock::advance(1);
    EXPECT_EQ(wall->tileCells().size(), 4u);
}

TEST_F(TileWallViewTest, AZeroTileSizeDoesNoHarm) {
    owner->answerSize(true, CGSizeZero);
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    // Every row count asserted in this file matches (width − 12) / (tile width + 12) rounded down,
    // at least one: 308 / 12 gives 25 here, and 308 / −28 gives 1 below.
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 25u);
    // All six zero-height tiles share one row: 0 + 12, plus the top 12.
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(320, 12 + 12));
    tapContent(*wall, CGPointMake(20, 20));
    EXPECT_TRUE(owner->selected.empty());
    owner->answerSize(true, CGSizeMake(-40, -40));
    reloadAndSettle(*wall);
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 1u);
    tapContent(*wall, CGPointMake(20, 20));
    EXPECT_TRUE(owner->selected.empty());
}

TEST_F(TileWallViewTest, PullingPastTheThresholdAsksForARefreshAndEndRefreshingClosesIt) {
    // The header shows this text after a fixed prefix.
    owner->answerLastUpdate("2026-12-12 10:00:00");
    auto wall = wallInWindow(owner);
    wall->setShowRefreshHeader(true);
    ASSERT_TRUE(wall->isShowRefreshHeader());
    auto header = wall->refreshHeaderView();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->superview(), wall->scrollWallView().get());
    EXPECT_EQ(header->titleLable()->text(), "最近更新：2026-12-12 10:00:00");
    // Asking again keeps the one header.
    wall->setShowRefreshHeader(true);
    // A second request keeps the header that is already there.
    EXPECT_EQ(wall->refreshHeaderView(), header);
    reloadAndSettle(*wall);

    // A short pull, slowly (50 points in a second, a third of the flick speed), does nothing.
    HeadlessHost::drag(CGPointMake(160, 100), CGPointMake(160, 150), 20, 1);
    Clock::advance(1);
    EXPECT_EQ(owner->refreshes, 0);
    // A long one refreshes once and holds the header open until the owner ends it.
    HeadlessHost::drag(CGPointMake(160, 100), CGPointMake(160, 400), 20, 0.6);
    Clock::advance(0.5);
    EXPECT_EQ(owner->refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    // The header holds the content pulled down while the refresh runs.
    EXPECT_LT(wall->scrollWallView()->contentOffset().y, -30);
    owner->lastUpdate = "2026-12-12 11:30:00";
    // The new lastUpdate is set first because the header reads it as the refresh ends.
    wall->endRefreshing();
    Clock::advance(1);
    EXPECT_FALSE(header->isRefreshing());
    EXPECT_EQ(wall->scrollWallView()->contentOffset().y, 0);
    EXPECT_EQ(header->titleLable()->text(), "最近更新：2026-12-12 11:30:00");
    EXPECT_EQ(owner->refreshes, 1);

    wall->setShowRefreshHeader(false);
    EXPECT_FALSE(wall->isShowRefreshHeader());
    EXPECT_FALSE(wall->refreshHeaderView());
    // Turning the header off takes it out of the scroll view, so a later pull refreshes nothing.
    EXPECT_FALSE(header->superview());
    HeadlessHost::drag(CGPointMake(160, 100), CGPointMake(160, 400), 20, 0.6);
    Clock::advance(1);
    EXPECT_EQ(owner->refreshes, 1);
}

TEST_F(TileWallViewTest, ReloadingScrollsBackToTheTop) {
    // Twenty tiles give 10 rows and 10 × 154 + 12 = 1552 points of content, so an offset of 600
    // can be reached.
    owner->count = 20;
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    wall->scrollWallView()->setContentOffset(CGPointMake(0, 600));
    reloadAndSettle(*wall);
    EXPECT_EQ(wall->scrollWallView()->contentOffset().y, 0);
}

TEST_F(TileWallViewTest, APlaceWithoutAWallReplacesAtOnce) {
    CTileWallCellView cell(CGRectMake(0, 0, 50, 50));
    auto tile = std::make_shared<CTileView>(CGRectMake(0, 0, 50, 50));
    int calls = 0;
    // A place with no wall still runs the replacement and calls the block once when it ends.
    cell.relpeceTileView(tile, 0.2, [&calls](bool) { ++calls; });
    Clock::advance(1);
    EXPECT_EQ(cell.tileView(), tile);
    EXPECT_EQ(calls, 1);
    // From the placeholder to none: nothing, and the block is not called.
    CTileWallCellView empty(CGRectMake(0, 0, 50, 50));
    // Null over the placeholder changes nothing: no replacement is queued and the block is not
    // called.
    empty.relpeceTileView(nullptr, 0, [&calls](bool) { ++calls; });
    Clock::advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(empty.pendingReplacements(), 0);
}

TEST_F(TileWallViewTest, PlacesKeptByAReloadMoveToTheRowsOfANewTileSize) {
    owner->count = 4;
    auto wall = wallInWindow(owner);
    reloadAndSettle(*wall);
    ASSERT_EQ(wall->tileCells().size(), 4u);
    // Smaller tiles: three a row, and the kept places take the spots of the new rows.
    owner->answerSize(true, CGSizeMake(90, 90));
    reloadAndSettle(*wall);
    EXPECT_EQ(wall->numberOfTilesInOneRow(), 3u);
    ASSERT_EQ(wall->tileCells().size(), 4u);
    for (unsigned i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wall->tileCells()[i]->frame(),
                  CGRectMake(12 + (i % 3) * 102, 12 + (i / 3) * 102, 90, 90));
    }
    // Two rows: 2 × 102 + 12 = 216.
    EXPECT_EQ(wall->scrollWallView()->contentSize(), CGSizeMake(320, 2 * 102 + 12));
    // A tap on the fourth place, now at the start of the second row, selects it.
    tapContent(*wall, CGPointMake(50, 150));
    EXPECT_EQ(owner->selected, std::vector<unsigned>{3});
}
