// The split grid cell: which lines a range draws, and what the drawn cell looks like.

#include <memory>
#include <vector>

#include "CSplitGridView.h"
#include "Snapshot.h"
#include "ViewsTestSupport.h"

namespace {

std::shared_ptr<CSplitGridData> range(NSRange row, NSRange col, int type) {
    auto data = std::make_shared<CSplitGridData>();
    data->m_row = row;
    data->m_col = col;
    data->m_nDrawtype = type;
    return data;
}

using SplitGridTest = ViewsTest;

TEST_F(SplitGridTest, LinesOfARange) {
    struct Case {
        SSplitGuid grid;
        int type;
        std::vector<CGPoint> lines;
    };
    const Case cases[] = {
        {{2, 4}, 0x18, {{80, 44}, {240, 44}, {240, 0}, {240, 44}}},
        {{2, 4}, 0x10, {{80, 44}, {240, 44}}},
        {{2, 4}, 0x08, {{240, 0}, {240, 44}}},
        {{2, 4}, 0x19, {}},
        {{2, 4}, 0, {}},
        {{2, 4}, 0x2, {}},
        {{0, 4}, 0x18, {}},
        {{2, 0}, 0x18, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid.row << "x" << c.grid.col << " " << c.type);
        CSplitGridView view(CGRectMake(0, 0, 320, 88));
        view.m_grid = c.grid;
        view.m_arData.push_back(range(NSMakeRange(0, 1), NSMakeRange(1, 2), c.type));
        EXPECT_EQ(view.lineSegments(CGSizeMake(320, 88)), c.lines);
    }
}

TEST_F(SplitGridTest, CellDrawsItsRangesOverItsWholeArea) {
    auto cell = std::make_shared<CSplitGridTableViewCell>(UITableViewCellStyle::Default,
                                                          SSplitGuid{2, 4}, "grid");
    cell->setFrame(CGRectMake(0, 0, 320, 88));
    cell->setBackgroundColor(UIColor::whiteColor());
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->splitView()->frame(), CGRectMake(0, 0, 320, 88));
    EXPECT_EQ(cell->m_boundscolor()->cgColor(), UIColor::grayColor()->cgColor());
    cell->setM_boundscolor(UIColor::blackColor());
    cell->addSplitGridData(range(NSMakeRange(0, 1), NSMakeRange(1, 2), 0x18));
    cell->addSplitGridData(range(NSMakeRange(1, 1), NSMakeRange(0, 1), 0x19));
    cell->addSplitGridData(nullptr);

    auto image = Snapshot::imageOfView(*cell, 1);
    ASSERT_TRUE(image);
    // A 1-point line on a whole coordinate covers half of the pixels on either side.
    EXPECT_LE(image->pixelAt(160, 44).red, 128);  // bottom line of the range
    EXPECT_LE(image->pixelAt(240, 20).red, 128);  // its right line
    EXPECT_GT(image->pixelAt(40, 44).red, 200);   // outside the range
    EXPECT_GT(image->pixelAt(80, 66).red, 200);   // the range that draws nothing
    EXPECT_FALSE(Snapshot::save(*cell, "split_grid_cell", 2).empty());
}

}  // namespace
