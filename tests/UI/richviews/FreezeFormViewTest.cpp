// The frozen-pane grid: which panes exist, where they lie, how they keep in step when a
// person drags the body or the frozen column, the shadow strips, the frame around the shown
// content, one selection across the panes, index mapping, styling and bad input.

#include <gtest/gtest.h>

#include <set>

#include "FreezeTestSupport.h"
#include "HeadlessHost.h"
#include "Snapshot.h"
#include "UIColorExtend.h"

namespace {

// Lists the panes that exist, always in the same order: body, topMiddle, leftMiddle, bottomMiddle,
// leftTop, leftBottom. The expected vectors in the tests are written in that order.
std::vector<std::string> paneNames(const CFreezeFormView& grid) {
    std::vector<std::string> out;
    if (grid.middleFormView()) out.push_back("body");
    if (grid.topMiddleFormView()) out.push_back("topMiddle");
    if (grid.leftMiddleFormView()) out.push_back("leftMiddle");
    if (grid.bottomMiddleFormView()) out.push_back("bottomMiddle");
    if (grid.leftTopFormView()) out.push_back("leftTop");
    if (grid.leftBottomFormView()) out.push_back("leftBottom");
    return out;
}

// Every whole-grid index loaded in any pane, once each.
std::multiset<std::string> loadedWholeIndexes(const CFreezeFormView& grid) {
    // A multiset keeps duplicates, so a whole-grid index loaded in two panes appears twice; a
    // caller can detect this by comparing its size with that of a set built from it.
    std::multiset<std::string> out;
    // The six panes are visited through pointers to their shared_ptrs, so a pane that does not
    // exist is skipped. Each loaded local slot is mapped back to its whole-grid index through its
    // own pane.
    for (const auto* pane :
         {&grid.middleFormView(), &grid.topMiddleFormView(), &grid.leftMiddleFormView(),
          &grid.bottomMiddleFormView(), &grid.leftTopFormView(), &grid.leftBottomFormView()}) {
        if (!*pane) continue;
        for (uint32_t r = 0; r < (*pane)->arCellViews().size(); ++r)
            for (uint32_t c = 0; c < (*pane)->arCellViews()[r].size(); ++c)
                if ((*pane)->arCellViews()[r][c]) {
                    const CFormCellIndex local(r, c);
                    out.insert(
                        grid.realIndexWithIndexInFormView(&local, pane->get())->description());
                }
    }
    return out;
}

// Two null colours count as the same and a null against a colour does not. Otherwise each channel
// must agree within 0.001, so colours built from a hex value, a white level or a named colour can
// still match.
bool sameColour(const std::shared_ptr<UIColor>& a, const std::shared_ptr<UIColor>& b) {
    if (!a || !b) return a == b;
    const CGColor x = a->cgColor();
    const CGColor y = b->cgColor();
    return std::abs(x.red - y.red) < 1e-3 && std::abs(x.green - y.green) < 1e-3 &&
           std::abs(x.blue - y.blue) < 1e-3 && std::abs(x.alpha - y.alpha) < 1e-3;
}

// The point is in the pane's visible area. Adding the content offset turns it into content
// coordinates, which convertPointToView then maps to the window, so a touch lands on the same spot
// on screen whatever the scroll.
CGPoint windowPointOf(const CFormView& pane, CGPoint inPane) {
    return pane.convertPointToView(
        CGPointMake(inPane.x + pane.contentOffset().x, inPane.y + pane.contentOffset().y), nullptr);
}

}  // namespace

// gridInWindow, at, window and openWindow come from FreezeTest, and RecordingOwner records the
// answers it gives and the notices it hears.
class FreezeFormViewTest : public FreezeTest {};

// The content frame is inset by the border size on each side: 302 - 2 × 1 = 300 and 202 - 2 × 1 =
// 200. The content view fills that frame from its own origin. This holds even though hasBorder is
// false, and no pane exists before a reload.
TEST_F(FreezeFormViewTest, NewGridDefaults) {
    CFreezeFormView grid(CGRectMake(0, 0, 302, 202));
    EXPECT_FALSE(grid.isOpaque());
    EXPECT_EQ(grid.style(), 1);
    EXPECT_EQ(grid.borderSize(), 1);
    EXPECT_EQ(grid.borderCornerRadius(), 3);
    EXPECT_FALSE(grid.hasBorder());
    EXPECT_TRUE(sameColour(grid.borderColor(), UIColor::lightGrayColor()));
    EXPECT_EQ(rectText(grid.contentFrame()), "(1, 1, 300, 200)");
    EXPECT_EQ(rectText(grid.contentView()->frame()), "(0, 0, 300, 200)");
    EXPECT_EQ(grid.maskView()->layer()->cornerRadius(), 3);
    EXPECT_TRUE(grid.maskView()->layer()->masksToBounds());
    EXPECT_EQ(sizeText(grid.curContentDisplaySize()), "300x200");
    EXPECT_EQ(grid.middleFormView(), nullptr);

    // A border of 4 takes 8 from each dimension, giving 294 × 194.
    grid.setBorderSize(4);
    EXPECT_EQ(rectText(grid.contentFrame()), "(4, 4, 294, 194)");
    EXPECT_EQ(rectText(grid.contentView()->frame()), "(0, 0, 294, 194)");
    grid.setBorderCornerRadius(8);
    EXPECT_EQ(grid.maskView()->layer()->cornerRadius(), 8);
}

// The body pane always exists. Each frozen band that is not zero adds its middle pane and one
// gradient strip, and a frozen left column together with a top or bottom band adds the corner pane
// where they meet.
TEST_F(FreezeFormViewTest, PanesAndStripsExistByFrozenBands) {
    struct Case {
        uint32_t top, left, bottom;
        std::vector<std::string> panes;
        int strips;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, {"body"}, 0},
        {1, 0, 0, {"body", "topMiddle"}, 1},
        {0, 1, 0, {"body", "leftMiddle"}, 1},
        {0, 0, 1, {"body", "bottomMiddle"}, 1},
        {1, 1, 0, {"body", "topMiddle", "leftMiddle", "leftTop"}, 2},
        {0, 1, 1, {"body", "leftMiddle", "bottomMiddle", "leftBottom"}, 2},
        {1, 1, 1, {"body", "topMiddle", "leftMiddle", "bottomMiddle", "leftTop", "leftBottom"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "/" + std::to_string(c.left) + "/" +
                     std::to_string(c.bottom));
        auto owner = std::make_shared<RecordingOwner>();
        // The grid has 20 rows and 10 columns, with the top, left and bottom frozen counts taken
        // from the case.
        auto grid = gridInWindow(owner, 20, 10, c.top, c.left, c.bottom);
        EXPECT_EQ(paneNames(*grid), c.panes);
        int strips = 0;
        for (const auto& view : grid->contentView()->subviews())
            if (auto* strip = dynamic_cast<CGradientView*>(view.get())) {
                ++strips;
                EXPECT_FALSE(strip->isUserInteractionEnabled());
            }
        EXPECT_EQ(strips, c.strips);
        // Each strip exists exactly when its band is frozen, and each of the three strips has its
        // own gradientDir.
        EXPECT_EQ(grid->leftMiddleSepView() != nullptr, c.left > 0);
        EXPECT_EQ(grid->topMiddleSepView() != nullptr, c.top > 0);
        EXPECT_EQ(grid->bottomMiddleSepView() != nullptr, c.bottom > 0);
        if (grid->leftMiddleSepView()) {
            EXPECT_EQ(grid->leftMiddleSepView()->gradientDir(), 0);
        }
        if (grid->topMiddleSepView()) {
            EXPECT_EQ(grid->topMiddleSepView()->gradientDir(), 1);
        }
        if (grid->bottomMiddleSepView()) {
            EXPECT_EQ(grid->bottomMiddleSepView()->gradientDir(), 2);
        }
        grid->removeFromSuperview();
    }
}

// Rows default to 30 except rows 0 and 19, which are 40, and columns default to 100 except column
// 0, which is 80. The frozen bands are therefore 40 high at the top and bottom and 80 wide on the
// left.
TEST_F(FreezeFormViewTest, FramesOfTheSixPanesAndStrips) {
    auto owner = std::make_shared<RecordingOwner>();
    owner->answerSizes(true);
    owner->rowHeight = 30;
    owner->colWidth = 100;
    owner->heights = {{0, 40}, {19, 40}};
    owner->widths = {{0, 80}};
    auto grid = gridInWindow(owner, 20, 10, 1, 1, 1);  // content view 300 × 200
    // The body starts at the corner 80,40 and takes the rest of the 300 × 200 content view: 300 -
    // 80 = 220 wide and 200 - 40 - 40 = 120 high. The footer starts at 200 - 40 = 160.
    EXPECT_EQ(rectText(grid->middleFormView()->frame()), "(80, 40, 220, 120)");
    EXPECT_EQ(rectText(grid->topMiddleFormView()->frame()), "(80, 0, 220, 40)");
    EXPECT_EQ(rectText(grid->leftMiddleFormView()->frame()), "(0, 40, 80, 120)");
    EXPECT_EQ(rectText(grid->bottomMiddleFormView()->frame()), "(80, 160, 220, 40)");
    EXPECT_EQ(rectText(grid->leftTopFormView()->frame()), "(0, 0, 80, 40)");
    EXPECT_EQ(rectText(grid->leftBottomFormView()->frame()), "(0, 160, 80, 40)");
    // Each strip is 5 points thick. The left and top strips lie just inside the body, starting at
    // x 80 and y 40, while the bottom strip ends where the footer begins: 160 - 5 = 155.
    EXPECT_EQ(rectText(grid->leftMiddleSepView()->frame()), "(80, 0, 5, 200)");
    EXPECT_EQ(rectText(grid->topMiddleSepView()->frame()), "(0, 40, 300, 5)");
    EXPECT_EQ(rectText(grid->bottomMiddleSepView()->frame()), "(0, 155, 300, 5)");
    EXPECT_EQ(pointText(grid->leftTopSepPoint()), "80,40");
    EXPECT_EQ(pointText(grid->leftBottomSepPoint()), "80,160");
    // At rest only the bottom strip shows: there is content below the body.
    EXPECT_EQ(grid->leftMiddleSepView()->alpha(), 0);
    EXPECT_EQ(grid->topMiddleSepView()->alpha(), 0);
    EXPECT_EQ(grid->bottomMiddleSepView()->alpha(), 1);
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "300x200");
    EXPECT_EQ(rectText(grid->notFreezeContentFrame()), "(80, 40, 220, 120)");

    // A wider border moves the mask and content views; the panes keep their frames until
    // the next layout.
    grid->setBorderSize(2);
    // A border of 2 takes 4 from each dimension of the 302 × 202 view, giving 298 × 198.
    EXPECT_EQ(rectText(grid->contentFrame()), "(2, 2, 298, 198)");
    EXPECT_EQ(rectText(grid->contentView()->frame()), "(0, 0, 298, 198)");
    EXPECT_EQ(rectText(grid->middleFormView()->frame()), "(80, 40, 220, 120)");
    // adjustFormViewFrame lays the panes out again in the new content view: 298 - 80 = 218 wide
    // and 198 - 80 = 118 high.
    grid->adjustFormViewFrame();
    EXPECT_EQ(rectText(grid->middleFormView()->frame()), "(80, 40, 218, 118)");
    grid->setBorderSize(1);
    grid->adjustFormViewFrame();

    // The view grows: the panes follow.
    grid->setFrame(CGRectMake(9, 19, 402, 302));
    // A view of 402 × 302 with a border of 1 gives a content view of 400 × 300, so the body
    // becomes 320 × 220 and the footer moves to 300 - 40 = 260.
    EXPECT_EQ(rectText(grid->middleFormView()->frame()), "(80, 40, 320, 220)");
    EXPECT_EQ(rectText(grid->bottomMiddleFormView()->frame()), "(80, 260, 320, 40)");
}

// With no size answers, two frozen columns of 80 put the left edge of the body at 160, and one
// frozen row of 40 puts its top at 40.
TEST_F(FreezeFormViewTest, WithoutSizeAnswersRowsAre40AndColumns80) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 10, 6, 1, 2, 1);
    EXPECT_EQ(pointText(grid->leftTopSepPoint()), "160,40");
    for (uint32_t r = 0; r < 10; ++r) EXPECT_EQ(grid->heightForRow(r), 40) << r;
    for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(grid->widthForCol(c), 80) << c;
    // Outside the table: nothing.
    EXPECT_EQ(grid->heightForRow(10), 0);
    EXPECT_EQ(grid->widthForCol(6), 0);
}

// The owner is asked with whole-grid rows and columns, and each pane then reads the answer under
// its own local index.
TEST_F(FreezeFormViewTest, SizesAreAskedByWholeGridRowAndColumn) {
    auto owner = std::make_shared<RecordingOwner>();
    owner->answerSizes(true);
    owner->heights = {{0, 30}, {4, 50}, {9, 60}};
    owner->widths = {{0, 70}, {3, 110}};
    auto grid = gridInWindow(owner, 10, 6, 1, 1, 1);
    EXPECT_EQ(grid->heightForRow(0), 30);
    EXPECT_EQ(grid->heightForRow(4), 50);
    EXPECT_EQ(grid->heightForRow(9), 60);
    EXPECT_EQ(grid->widthForCol(0), 70);
    EXPECT_EQ(grid->widthForCol(3), 110);
    // One frozen top row means that row 3 of the left column is whole row 4, and one frozen left
    // column means that column 2 of the header is whole column 3.
    EXPECT_EQ(grid->leftMiddleFormView()->heightForRow(3), 50);  // row 4 in the frozen column
    EXPECT_EQ(grid->topMiddleFormView()->widthForCol(2), 110);   // column 3 in the header
}

TEST_F(FreezeFormViewTest, FooterStaysAtTheBottomOfShownContent) {
    struct Case {
        uint32_t rows;
        std::string shown;
        std::string footer;
    };
    // The content view is 300 × 200; three columns of 80 are narrower than it.
    const std::vector<Case> cases = {
        {3, "240x120", "(80, 80, 220, 40)"},    // shorter than the view
        {4, "240x160", "(80, 120, 220, 40)"},   // just fits
        {20, "240x200", "(80, 160, 220, 40)"},  // taller
    };
    // Three columns of 80 give a shown width of 240 in every case. The shown height is the number
    // of rows × 40, up to 200: 3 rows give 120 and 4 rows give 160.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        auto owner = std::make_shared<RecordingOwner>();
        auto grid = gridInWindow(owner, c.rows, 3, 1, 1, 1);
        EXPECT_EQ(paneNames(*grid).size(), 6u);
        EXPECT_EQ(sizeText(grid->curContentDisplaySize()), c.shown);
        // The footer is placed under the shown content, at the shown height minus 40 (80, 120,
        // then 160). Its width of 300 - 80 = 220 follows the content view, not the shown width.
        EXPECT_EQ(rectText(grid->bottomMiddleFormView()->frame()), c.footer);
        EXPECT_EQ(grid->leftBottomFormView()->frame().origin.y,
                  grid->bottomMiddleFormView()->frame().origin.y);
        // The mask view has the same size as the shown content.
        EXPECT_EQ(sizeText(grid->maskView()->frame().size), c.shown);
        grid->removeFromSuperview();
    }
}

TEST_F(FreezeFormViewTest, APersonDragsTheBodyAndTheFrozenColumn) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 40, 12, 1, 1, 1);
    const auto& body = grid->middleFormView();
    const CGPoint leftTopBefore = grid->leftTopFormView()->contentOffset();

    // Drag the body up and to the left.
    HeadlessHost::drag(windowPointOf(*body, {180, 100}), windowPointOf(*body, {60, 20}), 10, 0.4);
    // Moving the clock on by 5 s and running the loop once lets the fling from the drag end before
    // the offsets are read.
    Clock::advance(5);
    RunLoop::main().runUntil([] { return true; });
    const CGPoint p = body->contentOffset();
    EXPECT_GT(p.x, 0);
    EXPECT_GT(p.y, 0);
    // The header and the footer follow the body across, and the left column follows it down. None
    // of them moves on its other axis, and the corner pane does not move at all.
    EXPECT_EQ(grid->topMiddleFormView()->contentOffset().x, p.x);
    EXPECT_EQ(grid->bottomMiddleFormView()->contentOffset().x, p.x);
    EXPECT_EQ(grid->leftMiddleFormView()->contentOffset().y, p.y);
    EXPECT_EQ(grid->topMiddleFormView()->contentOffset().y, 0);
    EXPECT_EQ(grid->leftMiddleFormView()->contentOffset().x, 0);
    EXPECT_EQ(pointText(grid->leftTopFormView()->contentOffset()), pointText(leftTopBefore));
    // The body is now away from both its left and its top edge, so both of those strips show.
    EXPECT_EQ(grid->leftMiddleSepView()->alpha(), 1);
    EXPECT_EQ(grid->topMiddleSepView()->alpha(), 1);
    // The owner hears offset notices, and the last one carries the body's final offset.
    EXPECT_FALSE(owner->heard("offset").empty());
    EXPECT_EQ(owner->heard("offset").back(), "offset " + pointText(p));

    // Drag the frozen column down a little, slowly (30 points in 0.6 s, under half the flick
    // speed): the body follows in y, not in x.
    const auto& left = grid->leftMiddleFormView();
    // The drag covers 30 points in 12 steps over 0.6 s.
    HeadlessHost::drag(windowPointOf(*left, {40, 30}), windowPointOf(*left, {40, 60}), 12, 0.6);
    Clock::advance(5);
    // The body copies the left column's y and keeps the x it had after the first drag. Neither
    // corner pane moves.
    EXPECT_EQ(body->contentOffset().y, left->contentOffset().y);
    EXPECT_EQ(body->contentOffset().x, p.x);
    EXPECT_EQ(pointText(grid->leftTopFormView()->contentOffset()), pointText(leftTopBefore));
    EXPECT_EQ(pointText(grid->leftBottomFormView()->contentOffset()), "0,0");
}

TEST_F(FreezeFormViewTest, DraggingTowardsNegativeOffsetsLeavesZero) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 40, 12, 1, 1, 1);
    const auto& body = grid->middleFormView();
    // Pull the body down and right, past its top-left corner, and hold it there.
    HeadlessHost::touchDown(windowPointOf(*body, {40, 20}));
    // Each of the eight moves pulls another 10 points down and right, every 0.03 s, and the body's
    // offset must never go below zero on either axis while the finger is down.
    for (int i = 1; i <= 8; ++i) {
        Clock::advance(0.03);
        HeadlessHost::touchMove(windowPointOf(*body, {40 + 10.0 * i, 20 + 10.0 * i}));
        EXPECT_GE(body->contentOffset().x, 0);
        EXPECT_GE(body->contentOffset().y, 0);
    }
    HeadlessHost::touchUp();
    Clock::advance(5);
    // After the touch ends and the clock moves on 5 s, the body and both panes that follow it rest
    // at 0,0, and the left and top strips hide again.
    EXPECT_EQ(pointText(body->contentOffset()), "0,0");
    EXPECT_EQ(pointText(grid->topMiddleFormView()->contentOffset()), "0,0");
    EXPECT_EQ(pointText(grid->leftMiddleFormView()->contentOffset()), "0,0");
    EXPECT_EQ(grid->leftMiddleSepView()->alpha(), 0);
    EXPECT_EQ(grid->topMiddleSepView()->alpha(), 0);
}

// With one top row and one bottom row frozen, the body holds 6 rows of 40, which is 240 points in
// a height of 120.
TEST_F(FreezeFormViewTest, StripsShowWhileTheBodyIsAwayFromTheirEdges) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 8, 12, 1, 1, 1);  // body: 6 rows of 40 in 120 points
    const auto& body = grid->middleFormView();
    struct Case {
        CGPoint offset;
        double left, top, bottom;
    };
    const CGFloat bottomY = body->contentSize().height - body->bounds().size.height;  // 120
    // The left strip shows while x is above 0 (even 0.5 counts), and the top strip while y is
    // above 0. The bottom strip shows while y is below bottomY, 240 - 120 = 120, so it hides at
    // 120 and shows again at 119. The final 0,0 case checks that the strips that were showing hide
    // again.
    const std::vector<Case> cases = {
        {{0.5, 0}, 1, 0, 1},
        {{0, 0}, 0, 0, 1},
        {{0, 1}, 0, 1, 1},
        {{30, bottomY}, 1, 1, 0},
        {{30, bottomY - 1}, 1, 1, 1},
        {{0, 0}, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(pointText(c.offset));
        body->setContentOffset(c.offset);
        EXPECT_EQ(grid->leftMiddleSepView()->alpha(), c.left);
        EXPECT_EQ(grid->topMiddleSepView()->alpha(), c.top);
        EXPECT_EQ(grid->bottomMiddleSepView()->alpha(), c.bottom);
    }
}

TEST_F(FreezeFormViewTest, ScrollingFollowsInEveryDirectionAndNoticesComeInOrder) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 20, 6, 1, 1, 1);  // body 400 × 720 in 220 × 120
    // The header scrolled sideways carries the body and the footer.
    owner->log.clear();
    // The body is 5 columns × 80 = 400 wide and 18 rows × 40 = 720 high. Scrolling the header
    // sideways moves the body and the footer to the same x, and the owner hears a single notice
    // carrying that offset.
    grid->topMiddleFormView()->setContentOffset(CGPointMake(50, 0));
    EXPECT_EQ(pointText(grid->middleFormView()->contentOffset()), "50,0");
    EXPECT_EQ(pointText(grid->bottomMiddleFormView()->contentOffset()), "50,0");
    EXPECT_EQ(owner->log, (Log{"offset 50,0"}));
    // The footer likewise.
    owner->log.clear();
    // A footer scroll is followed in the same way as a header scroll.
    grid->bottomMiddleFormView()->setContentOffset(CGPointMake(70, 0));
    EXPECT_EQ(pointText(grid->middleFormView()->contentOffset()), "70,0");
    EXPECT_EQ(pointText(grid->topMiddleFormView()->contentOffset()), "70,0");
    EXPECT_EQ(owner->log, (Log{"offset 70,0"}));

    // The body pulled beyond its right end: the shown width shrinks; the offset notice
    // comes first, then the size notice, then the size applies.
    owner->log.clear();
    const CGFloat right = grid->middleFormView()->contentSize().width - 220;  // 180
    // At x 200 the body is 20 points past its right end of 180, so the shown width drops from 300
    // to 300 - 20 = 280.
    grid->middleFormView()->setContentOffset(CGPointMake(right + 20, 0));
    EXPECT_EQ(owner->log, (Log{"offset 200,0", "size 280x200"}));
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "280x200");
    // Back inside: the full width again.
    owner->log.clear();
    grid->middleFormView()->setContentOffset(CGPointMake(right, 0));
    // Back at 180 nothing is past the end, so the width returns to the full 300, and again the
    // offset notice comes before the size notice.
    EXPECT_EQ(owner->log, (Log{"offset 180,0", "size 300x200"}));

    // scrollToFormContentOffset moves each pane along its own axis.
    grid->scrollToFormContentOffset(CGPointMake(20, 60));
    // formContentOffset reports the body's offset.
    EXPECT_EQ(pointText(grid->formContentOffset()), "20,60");
    EXPECT_EQ(pointText(grid->topMiddleFormView()->contentOffset()), "20,0");
    EXPECT_EQ(pointText(grid->leftMiddleFormView()->contentOffset()), "0,60");
    // scrollToIndex brings a far cell into view; the other panes follow.
    grid->scrollToIndex(at(15, 5).get(), false);
    // Whole cell (15, 5) is body cell (14, 4), which ends at y 14 × 40 + 40 = 600 and at x 4 × 80
    // + 80 = 400. The offset lines those edges up with the visible 120 × 220: 600 - 120 = 480 and
    // 400 - 220 = 180.
    EXPECT_EQ(pointText(grid->formContentOffset()), "180,480");
    EXPECT_EQ(grid->leftMiddleFormView()->contentOffset().y, 480);
    EXPECT_TRUE(grid->cellAtIndex(at(15, 5).get()));
    // A null index and an index outside the table both leave the offset where it was.
    grid->scrollToIndex(nullptr, false);
    grid->scrollToIndex(at(99, 99).get(), false);
    EXPECT_EQ(pointText(grid->formContentOffset()), "180,480");
}

TEST_F(FreezeFormViewTest, ANarrowTableDrawsItsFrameAroundTheContentOnly) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 3, 2, 1, 1, 1);  // 160 × 120 of content in 300 × 200
    // Two columns of 80 and three rows of 40 give 160 × 120, and the content frame shrinks to that
    // size, still inset by the border of 1.
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "160x120");
    EXPECT_EQ(rectText(grid->contentFrame()), "(1, 1, 160, 120)");
    // A wider column lays nothing out: the shown width, and the frame with it, follow at
    // the next scroll.
    grid->setWidthForCol(100, 1, false);
    // The new width can be read back at once, but the shown size and the size notices stay as they
    // were until the body scrolls.
    EXPECT_EQ(grid->widthForCol(1), 100);
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "160x120");
    EXPECT_TRUE(owner->heard("size").empty());
    // A nudge of one point down and back makes the grid measure again: 80 + 100 = 180 wide, with a
    // single size notice.
    grid->middleFormView()->setContentOffset(CGPointMake(0, 1));
    grid->middleFormView()->setContentOffset(CGPointZero);
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "180x120");
    EXPECT_EQ(owner->heard("size"), (Log{"size 180x120"}));
    // A frozen column or a row lays the panes out again.
    grid->setWidthForCol(60, 0, false);
    // The frozen column goes to 60, which moves the corner to x 60 and brings the shown width back
    // to 60 + 100 = 160.
    EXPECT_EQ(pointText(grid->leftTopSepPoint()), "60,40");
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "160x120");
    // Body row 1 becomes 60, so the shown height is 40 + 60 + 40 = 140. The left column's first
    // row shows the new size.
    grid->setHeightForRow(60, 1, false);
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "160x140");
    EXPECT_EQ(grid->leftMiddleFormView()->heightForRow(0), 60);
    // Header row 0 becomes 20, which moves the corner up to y 20 and gives 20 + 60 + 40 = 120.
    grid->setHeightForRow(20, 0, false);
    EXPECT_EQ(grid->leftTopFormView()->heightForRow(0), 20);
    EXPECT_EQ(pointText(grid->leftTopSepPoint()), "60,20");
    // The footer row becomes 50 in both bottom panes. The shown height is 20 + 60 + 50 = 130, and
    // the footer sits at y 130 - 50 = 80, 300 - 60 = 240 wide.
    grid->setHeightForRow(50, 2, false);
    EXPECT_EQ(grid->leftBottomFormView()->heightForRow(0), 50);
    EXPECT_EQ(grid->bottomMiddleFormView()->heightForRow(0), 50);
    EXPECT_EQ(sizeText(grid->curContentDisplaySize()), "160x130");
    EXPECT_EQ(rectText(grid->bottomMiddleFormView()->frame()), "(60, 80, 240, 50)");

    // The window is laid out so that the snapshot captures the frames set above.
    window->layoutIfNeeded();
    EXPECT_FALSE(Snapshot::save(*grid, "freeze_grid_narrow", 2).empty());
}

TEST_F(FreezeFormViewTest, OneSelectionAcrossThePanes) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 20, 6, 1, 1, 1);
    // A person taps a header cell, then a body cell.
    HeadlessHost::tapView(*grid->topMiddleFormView(), CGPointMake(40, 20));
    // The point 40,20 in the header is local cell (0, 0). Behind one frozen column that is whole
    // cell (0, 1).
    EXPECT_EQ(grid->curSelectedIndex()->description(), "0行1列");
    EXPECT_TRUE(grid->topMiddleFormView()->curSelectedIndex());
    HeadlessHost::tapView(*grid->middleFormView(), CGPointMake(120, 60));
    // The point 120,60 in the body is local cell (1, 1), which is whole cell (2, 2). Only the body
    // now holds a selection, and the clicks carry whole-grid indexes.
    EXPECT_EQ(grid->curSelectedIndex()->description(), "2行2列");
    EXPECT_EQ(grid->topMiddleFormView()->curSelectedIndex(), nullptr);
    EXPECT_EQ(grid->middleFormView()->curSelectedIndex()->description(), "1行1列");
    EXPECT_TRUE(grid->cellAtIndex(at(2, 2).get())->selected());
    EXPECT_FALSE(grid->cellAtIndex(at(0, 1).get())->selected());
    EXPECT_EQ(owner->heard("click"), (Log{"click 0行1列", "click 2行2列"}));

    // Set by the owner: the footer; then none.
    grid->setCurSelectedIndex(at(19, 0));
    // Whole cell (19, 0) is the first cell of the bottom-left pane, so the selection moves there
    // and leaves the body.
    EXPECT_EQ(grid->middleFormView()->curSelectedIndex(), nullptr);
    EXPECT_EQ(grid->leftBottomFormView()->curSelectedIndex()->description(), "0行0列");
    grid->setCurSelectedIndex(nullptr);
    EXPECT_EQ(grid->leftBottomFormView()->curSelectedIndex(), nullptr);
    EXPECT_EQ(grid->curSelectedIndex(), nullptr);
    // Outside the table: no selection.
    grid->setCurSelectedIndex(at(20, 0));
    // Row 20 is past the 20-row table, so no pane gets the selection and the grid reports none.
    EXPECT_EQ(grid->curSelectedIndex(), nullptr);

    // A reload keeps the grid's selection; the new panes start without one, and the next
    // selection moves as usual.
    grid->setCurSelectedIndex(at(3, 2));
    // After the reload the grid still reports 3,2, but the body pane does not show it.
    grid->reload();
    ASSERT_TRUE(grid->curSelectedIndex());
    EXPECT_EQ(grid->curSelectedIndex()->description(), "3行2列");
    EXPECT_EQ(grid->middleFormView()->curSelectedIndex(), nullptr);
    // A later tap on the header moves the selection as usual, and the body still has none.
    HeadlessHost::tapView(*grid->topMiddleFormView(), CGPointMake(40, 20));
    EXPECT_EQ(grid->curSelectedIndex()->description(), "0行1列");
    EXPECT_EQ(grid->middleFormView()->curSelectedIndex(), nullptr);
}

// With two rows frozen at the top, one column on the left and two rows at the bottom of a 10 × 5
// table, the body holds rows 2 to 7 and columns 1 to 4, and the footer holds rows 8 to 9.
TEST_F(FreezeFormViewTest, IndexMapping) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 10, 5, 2, 1, 2);
    struct Case {
        uint32_t row, col;
        const std::shared_ptr<CFormView>* pane;
        std::string local;
    };
    // Each case gives a whole-grid cell, the pane that should hold it and its local index. For
    // example, 7,1 is in the body at 7 - 2 = 5 and 1 - 1 = 0.
    const std::vector<Case> cases = {
        {0, 0, &grid->leftTopFormView(), "0行0列"},
        {1, 4, &grid->topMiddleFormView(), "1行3列"},
        {2, 0, &grid->leftMiddleFormView(), "0行0列"},
        {7, 1, &grid->middleFormView(), "5行0列"},
        {8, 0, &grid->leftBottomFormView(), "0行0列"},
        {9, 3, &grid->bottomMiddleFormView(), "1行2列"},
    };
    for (const auto& c : cases) {
        const auto whole = at(c.row, c.col);
        SCOPED_TRACE(whole->description());
        EXPECT_EQ(grid->formViewForIndex(whole.get()), *c.pane);
        const auto local = grid->realIndexWithIndex(whole.get());
        ASSERT_TRUE(local);
        EXPECT_EQ(local->description(), c.local);
        // Mapping the local index back through its pane must return the whole-grid index it came
        // from.
        EXPECT_EQ(grid->realIndexWithIndexInFormView(local.get(), c.pane->get())->description(),
                  whole->description());
    }
    // None for none, for indexes outside the table and for indexes outside a pane.
    EXPECT_EQ(grid->formViewForIndex(nullptr), nullptr);
    EXPECT_EQ(grid->realIndexWithIndex(nullptr), nullptr);
    // Row 10 and column 5 lie just past the table, so no pane holds them.
    EXPECT_EQ(grid->formViewForIndex(at(10, 0).get()), nullptr);
    EXPECT_EQ(grid->formViewForIndex(at(0, 5).get()), nullptr);
    // The top-left pane is 2 rows by 1 column, so local row 2 does not exist there.
    EXPECT_EQ(grid->realIndexWithIndexInFormView(at(2, 0).get(), grid->leftTopFormView().get()),
              nullptr);
    EXPECT_EQ(grid->realIndexWithIndexInFormView(at(0, 0).get(), nullptr), nullptr);
    EXPECT_EQ(grid->cellAtIndex(nullptr), nullptr);
    EXPECT_EQ(grid->cellAtIndex(at(50, 50).get()), nullptr);
    EXPECT_EQ(grid->dequeueReusableCellWithIdentifier("cell", nullptr), nullptr);
    EXPECT_EQ(grid->indexForCell(nullptr), nullptr);
}

// With no footer, the body's first cell still maps to whole cell (1, 1), and the corner pane's
// first cell is whole cell (0, 0).
TEST_F(FreezeFormViewTest, IndexForCellGivesTheWholeGridIndex) {
    auto owner = std::make_shared<RecordingOwner>();
    auto grid = gridInWindow(owner, 20, 6, 1, 1, 0);
    const auto cell = grid->middleFormView()->cellAtIndex(*at(0, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(grid->indexForCell(cell.get())->description(), "1行1列");
    const auto header = grid->leftTopFormView()->cellAtIndex(*at(0, 0));
    EXPECT_EQ(grid->indexForCell(header.get())->description(), "0行0列");
    EXPECT_EQ(cell->textLable()->text(), "1行1列");  // the owner was asked by whole index
    // A cell that belongs to no pane has no index.
    CFormCellView stranger("cell");
    EXPECT_EQ(grid->indexForCell(&stranger), nullptr);
}

// The owner marks cell (3, 2) as its focus cell.
TEST_F(FreezeFormViewTest, CellsAreStyledByPane) {
    auto owner = std::make_shared<RecordingOwner>();
    owner->focus = at(3, 2);
    // The 5-row table has a header row 0, body rows 1 to 3 and a footer row 4.
    auto grid = gridInWindow(owner, 5, 3, 1, 1, 1, CGRectMake(9, 19, 302, 402));
    const auto header = UIColorExtend::colorWithHex(0x5FA5D4);
    const auto shaded = UIColor::colorWithWhite(0.95, 1);
    const auto white = UIColor::whiteColor();
    const auto grey = UIColor::lightGrayColor();
    struct Case {
        uint32_t row, col;
        int mask;
        std::shared_ptr<UIColor> line, background;
    };
    // Body rows 1-3 (pane rows 0-2), columns 1-2 (pane columns 0-1); footer row 4.
    const std::vector<Case> cases = {
        {0, 0, 4, white, header},
        {0, 1, 4, white, header},
        {0, 2, 0, white, header},
        {1, 0, 12, grey, white},
        {3, 0, 12, grey, white},
        {1, 1, 12, grey, white},
        {2, 1, 12, grey, shaded},
        {1, 2, 8, grey, white},
        {3, 1, 12, grey, white},
        {4, 0, 4, grey, shaded},
        {4, 1, 4, grey, shaded},
        {4, 2, 0, grey, shaded},
        {3, 2, 8, grey, UIColorExtend::colorWithHex(0x88CC6E)},
    };
    // Each checked cell must carry the expected mask both as its current mask and as its normal
    // mask, with the expected line and background colours.
    for (const auto& c : cases) {
        SCOPED_TRACE(at(c.row, c.col)->description());
        const auto cell = grid->cellAtIndex(at(c.row, c.col).get());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->borderMask(), c.mask);
        EXPECT_EQ(cell->normalBorderMask(), c.mask);
        EXPECT_TRUE(sameColour(cell->borderColor(), c.line));
        // The header uses white lines on the hex colour, the body grey lines on white, with body
        // row 2 shaded in column 1, and the footer grey lines on the shaded colour. The focus cell
        // gets its own hex background.
        EXPECT_TRUE(sameColour(cell->backgroundColor(), c.background));
    }
    window->layoutIfNeeded();
    EXPECT_FALSE(Snapshot::save(*grid, "freeze_grid_styled_small", 2).empty());

    // Without a footer the body's last row has no bottom line.
    auto noFooter = gridInWindow(owner, 3, 3, 1, 1, 0, CGRectMake(9, 19, 302, 402));
    // Without a footer, the body's last row takes the same mask as the corner pane's row.
    EXPECT_EQ(noFooter->cellAtIndex(at(2, 1).get())->borderMask(), 4);
    EXPECT_EQ(noFooter->cellAtIndex(at(2, 0).get())->borderMask(), 4);
    // Style 0 leaves the cells as the owner made them.
    noFooter->setStyle(0);
    // The reload after setStyle(0) makes the panes load their cells again, and the check is made
    // on those new cells.
    noFooter->reload();
    EXPECT_EQ(noFooter->cellAtIndex(at(2, 1).get())->borderMask(), CFormCellView::BorderAll);
}

// In every case the frozen counts add up to at least the table size, or a table has zero rows or
// columns.
TEST_F(FreezeFormViewTest, FrozenCountsLargerThanTheTableShowNoRowTwice) {
    struct Case {
        uint32_t rows, cols, top, left, bottom;
        std::vector<std::string> panes;
        size_t cells;
    };
    const std::vector<Case> cases = {
        {3,
         3,
         2,
         1,
         2,
         {"body", "topMiddle", "leftMiddle", "bottomMiddle", "leftTop", "leftBottom"},
         9},
        {1, 3, 2, 1, 1, {"body", "topMiddle", "leftMiddle", "leftTop"}, 3},
        {2, 2, 0, 5, 3, {"body", "leftMiddle", "bottomMiddle", "leftBottom"}, 4},
        {0, 0, 1, 1, 1, {"body"}, 0},
        {4, 0, 1, 0, 1, {"body", "topMiddle", "bottomMiddle"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
        auto owner = std::make_shared<RecordingOwner>();
        auto grid = gridInWindow(owner, c.rows, c.cols, c.top, c.left, c.bottom);
        EXPECT_EQ(paneNames(*grid), c.panes);
        // Each whole-grid cell must be loaded exactly once across the panes, and must belong to
        // some pane.
        const auto loaded = loadedWholeIndexes(*grid);
        EXPECT_EQ(loaded.size(), c.cells);
        // The multiset has no duplicates exactly when its distinct count equals its size.
        EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()).size(), loaded.size());
        for (uint32_t r = 0; r < c.rows; ++r)
            for (uint32_t col = 0; col < c.cols; ++col)
                EXPECT_TRUE(grid->formViewForIndex(at(r, col).get()));
        // Scrolls and taps on such a grid do nothing harmful.
        grid->scrollToFormContentOffset(CGPointMake(30, 30));
        // On these grids a scroll and a tap must not fail, and they have no further expectation.
        HeadlessHost::tap(CGPointMake(50, 50));
        grid->removeFromSuperview();
    }
}

TEST_F(FreezeFormViewTest, BadInputGivesAConsistentGrid) {
    // No owner at all: the panes exist and are empty.
    openWindow();
    // With no owner, the row, column and frozen counts set directly are enough to build the body
    // and header panes.
    auto lonely = std::make_shared<CFreezeFormView>(CGRectMake(0, 0, 200, 200));
    lonely->setRowNum(5);
    lonely->setColNum(5);
    lonely->setFreezeTopRowNum(1);
    window->addSubview(lonely);
    EXPECT_EQ(paneNames(*lonely), (std::vector<std::string>{"body", "topMiddle"}));
    // The panes exist, but with no owner to supply cells, none load.
    EXPECT_TRUE(loadedWholeIndexes(*lonely).empty());
    HeadlessHost::tap(CGPointMake(50, 100));
    // With no owner, the size falls back to the default of 40.
    EXPECT_EQ(lonely->heightForRow(2), 40);

    // An owner without optional answers: default sizes, taps select without notice.
    auto owner = std::make_shared<RecordingOwner>();
    // An owner that gives no optional answers.
    owner->answerNothing();
    auto grid = gridInWindow(owner, 10, 4, 1, 1, 1);
    // The point 30,30 in the body is local cell (0, 0), which is whole cell (1, 1). The tap
    // selects it but sends no notice.
    HeadlessHost::tapView(*grid->middleFormView(), CGPointMake(30, 30));
    EXPECT_EQ(grid->curSelectedIndex()->description(), "1行1列");
    EXPECT_TRUE(owner->log.empty());
    // A scroll also sends no notice to an owner without optional answers.
    grid->middleFormView()->setContentOffset(CGPointMake(0, 40));
    EXPECT_TRUE(owner->log.empty());
    // Sizes outside the table are ignored.
    grid->setHeightForRow(99, 10, false);
    // Row 10 and column 4 lie past the 10 × 4 table, so both calls are ignored and column 3 keeps
    // its 80.
    grid->setWidthForCol(99, 4, false);
    EXPECT_EQ(grid->widthForCol(3), 80);

    // A grid not yet reloaded answers nothing and lays out nothing.
    CFreezeFormView loose(CGRectMake(0, 0, 100, 100));
    // Layout, resizing, cell lookup and offset all act on a grid that has no panes yet, without
    // failing.
    loose.adjustFormViewFrame();
    loose.setHeightForRow(10, 0, false);
    EXPECT_EQ(loose.cellAtIndex(at(0, 0).get()), nullptr);
    EXPECT_EQ(pointText(loose.formContentOffset()), "0,0");
    // contentDisplaySize gives the 100 × 100 view minus 2 × 1 of border.
    EXPECT_EQ(sizeText(loose.contentDisplaySize()), "98x98");
}

TEST_F(FreezeFormViewTest, StyledGridSnapshot) {
    auto owner = std::make_shared<RecordingOwner>();
    owner->focus = at(4, 3);
    auto grid = gridInWindow(owner, 30, 8, 1, 1, 1, CGRectMake(10, 20, 300, 400));
    // The body is scrolled and a cell is selected, so the snapshot shows the followed offsets, the
    // strips, the selection and the focus cell together.
    grid->middleFormView()->setContentOffset(CGPointMake(45, 70));
    grid->setCurSelectedIndex(at(5, 2));
    window->layoutIfNeeded();
    // The whole window is saved at scale 2, and an empty path counts as a failure.
    const std::string path = Snapshot::save(*window, "freeze_grid_styled", 2);
    EXPECT_FALSE(path.empty());
}
