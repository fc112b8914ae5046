#include "CCellArena.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CDictionaryObj.h"
#include "CRowObj.h"

namespace {

// Rows of cells as a select makes them: many blocks' worth, so that objects span blocks.
ObjectArray<CRowObj> rowsFrom(CCellArena& arena, int rows, int columns) {
    ObjectArray<CRowObj> out;
    for (int r = 0; r < rows; ++r) {
        ObjectArray<CDictionaryObj> cells;
        for (int c = 0; c < columns; ++c) {
            cells.push_back(arena.make<CDictionaryObj>(
                "c" + std::to_string(c), "a value long enough to be stored apart " +
                                             std::to_string(r) + "/" + std::to_string(c)));
        }
        out.push_back(arena.make<CRowObj>(std::move(cells)));
    }
    return out;
}

TEST(CCellArena, ObjectsOutliveTheArenaAndTheirNeighbours) {
    ObjectArray<CRowObj> rows;
    std::shared_ptr<CDictionaryObj> kept;
    {
        CCellArena arena;
        rows = rowsFrom(arena, 2000, 10);
    }
    kept = (*rows[1234]->arRow())[7];
    rows.clear();
    // The one cell kept holds its block; its text and code are whole.
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept->szItemcode(), "c7");
    EXPECT_EQ(*kept->szItemname(), "a value long enough to be stored apart 1234/7");
}

TEST(CCellArena, ObjectsAreOrdinarySharedObjects) {
    CCellArena arena;
    auto cell = arena.make<CDictionaryObj>("code", "name");
    // shared_from_this reaches the same object and shares its count.
    std::shared_ptr<Object> same = cell->shared_from_this();
    EXPECT_EQ(same.get(), cell.get());
    EXPECT_EQ(cell.use_count(), 2);
    std::weak_ptr<CDictionaryObj> weak = cell;
    same.reset();
    cell.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(CCellArena, RowsMayBeReleasedOnAnotherThread) {
    CCellArena arena;
    auto rows = rowsFrom(arena, 500, 10);
    std::thread other([moved = std::move(rows)]() mutable { moved.clear(); });
    auto more = rowsFrom(arena, 500, 10);
    other.join();
    EXPECT_EQ(*(*more[499]->arRow())[9]->szItemcode(), "c9");
}

// Memory carved from a block is aligned as asked, and a block answers nothing once full.
TEST(CCellArena, BlocksAlignAndFill) {
    CCellArena::Block block(256);
    void* a = block.take(3, 1);
    void* b = block.take(8, 16);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_TRUE(block.holds(b));
    EXPECT_EQ(block.take(1024, 8), nullptr);
    EXPECT_NE(block.take(256 - block.used, 1), nullptr);
    EXPECT_EQ(block.take(1, 1), nullptr);
}

}  // namespace
