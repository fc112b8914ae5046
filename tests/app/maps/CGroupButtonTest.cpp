/*
 * Checks the layout, taps and retitling of CGroupButton, a grid of equal title buttons inside a
 * content view inset 1 pt from the view's left, right and top. Each parameter row gives a view
 * width and a title count, with the column count, row count and button width the grid must choose.
 * Cells are 30 pt tall with 1 pt separators between them, so the view's height comes to 31 per row
 * plus 1.5. The other tests check that taps reach the delegate by index, that new titles rebuild
 * the grid while an empty list keeps it, and that a snapshot image can be written.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGroupButton.h"
#include "Snapshot.h"
#include "UIButtonExtend.h"

namespace {

// Records each index the grid reports, in tap order, so a test can compare the whole sequence at
// once.
class GroupButtonRecorder : public CGroupButtonDelegate {
public:
    void groupButtonDidClickAtIndex(CGroupButton&, unsigned index) override {
        taps.push_back(index);
    }
    std::vector<unsigned> taps;
};

// Button widths fill the content exactly: 3 columns in 218 pt give 3 × 72 plus two 1 pt
// separators, which is 218; 2 columns in 198 pt give 2 × 98.5 + 1, which is 198. There is one
// vertical line per column gap in each row, and one horizontal line per gap between rows.
struct GroupButtonCase {
    CGFloat width;  // the view's; the content is 2 pt narrower
    unsigned titles;
    unsigned columns;
    unsigned rows;
    CGFloat buttonWidth;
    size_t verticalLines;
    size_t horizontalLines;
};

class GroupButtonLayoutTest : public ::testing::TestWithParam<GroupButtonCase> {};

TEST_P(GroupButtonLayoutTest, GridOfEqualCells) {
    const GroupButtonCase& c = GetParam();
    std::vector<std::string> titles;
    for (unsigned i = 0; i < c.titles; ++i) titles.push_back("T" + std::to_string(i));
    auto grid = std::make_shared<CGroupButton>(c.width, titles);

    // The content view starts at (1, 1) and leaves 2.5 pt of the view's height outside it: 1 pt
    // above and 1.5 pt below.
    EXPECT_EQ(grid->m_contentView()->frame(),
              CGRectMake(1, 1, c.width - 2, grid->frame().size.height - 2.5));
    EXPECT_EQ(grid->m_colCnt(), c.columns);
    EXPECT_EQ(grid->m_rowCnt(), c.rows);
    EXPECT_DOUBLE_EQ(grid->m_btnWidth(), c.buttonWidth);
    // One row gives 32.5 and two rows give 63.5, the heights the retitling test expects.
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 1 + 31.0 * c.rows - 1 + 1.5);
    EXPECT_DOUBLE_EQ(grid->frame().size.width, c.width);
    EXPECT_EQ(grid->m_arVerticalSepLines().size(), c.verticalLines);
    EXPECT_EQ(grid->m_arHorizontalSepLines().size(), c.horizontalLines);
    ASSERT_EQ(grid->m_arButtons().size(), c.titles);
    for (unsigned i = 0; i < c.titles; ++i) {
        const auto& button = grid->m_arButtons()[i];
        EXPECT_EQ(button->tag(), static_cast<long>(i));
        EXPECT_EQ(UIButtonExtend::GetTitle(*button), titles[i]);
        // Button i sits at column i % columns and row i / columns, each column step being the
        // button width plus a 1 pt separator; with 5 titles in 2 columns of 71, button 4 lands at
        // (0, 62).
        EXPECT_EQ(button->frame(), CGRectMake((i % c.columns) * (c.buttonWidth + 1),
                                              (i / c.columns) * 31.0, c.buttonWidth, 30))
            << i;
    }
    // Horizontal separators are 10 pt shorter than the content width.
    for (const auto& line : grid->m_arHorizontalSepLines())
        EXPECT_EQ(line->frame().size.width, c.width - 2 - 10);
}

INSTANTIATE_TEST_SUITE_P(
    Widths, GroupButtonLayoutTest,
    ::testing::Values(GroupButtonCase{220, 3, 3, 1, 72, 2, 0},    // 218 content: one row
                      GroupButtonCase{200, 3, 2, 2, 98.5, 2, 1},  // 198 content: 2 x 2
                      GroupButtonCase{220, 1, 1, 1, 218, 0, 0},   // fills the width
                      GroupButtonCase{145, 5, 2, 3, 71, 3, 2},    // 143 content
                      GroupButtonCase{30, 2, 1, 2, 28, 0, 1}));   // narrower than a column

// Tapping the third and then the first button reports 2 and then 0. After the test drops its only
// reference to the recorder, a further tap must simply go unreported.
TEST(GroupButton, TapReportsTheTitlesIndex) {
    auto grid =
        std::make_shared<CGroupButton>(220, std::vector<std::string>{"收藏", "路线", "取消收藏"});
    auto recorder = std::make_shared<GroupButtonRecorder>();
    grid->setDelegate(recorder);
    grid->m_arButtons()[2]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    grid->m_arButtons()[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->taps, (std::vector<unsigned>{2, 0}));
    // A delegate that is gone hears nothing and nothing breaks.
    recorder.reset();
    grid->m_arButtons()[1]->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

// Replacing three titles with one takes every old button out of its superview and leaves the
// content view holding only the new button, with no separators, 32.5 pt tall and 198 wide. An
// empty list then changes nothing: the old title and height stay.
TEST(GroupButton, NewTitlesReplaceTheGridAndEmptyKeepsIt) {
    auto grid = std::make_shared<CGroupButton>(200, std::vector<std::string>{"a", "b", "c"});
    auto oldButtons = grid->m_arButtons();
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 63.5);
    grid->setWithTitles({"only"});
    ASSERT_EQ(grid->m_arButtons().size(), 1u);
    for (const auto& old : oldButtons) EXPECT_EQ(old->superview(), nullptr);
    EXPECT_EQ(grid->m_contentView()->subviews().size(), 1u);
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 32.5);
    EXPECT_DOUBLE_EQ(grid->m_btnWidth(), 198);

    grid->setWithTitles({});
    ASSERT_EQ(grid->m_arButtons().size(), 1u);
    EXPECT_EQ(UIButtonExtend::GetTitle(*grid->m_arButtons()[0]), "only");
    EXPECT_DOUBLE_EQ(grid->frame().size.height, 32.5);
}

TEST(GroupButton, Snapshot) {
    auto grid =
        std::make_shared<CGroupButton>(200, std::vector<std::string>{"收藏", "取消收藏", "路线"});
    // The image is written under Snapshot::directory(); the test only checks that the write
    // succeeds.
    EXPECT_TRUE(Snapshot::writeViewPNG(*grid, Snapshot::directory() + "/map_group_button.png"));
}

}  // namespace
