// A person using a grid of every cell kind through the headless host: scrolling, tapping
// cells, moving a finger off a pressed cell, tapping a link; and the pictures of it all.

#include <gtest/gtest.h>

#include "CFormView.h"
#include "GridTestSupport.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UIImage.h"

namespace {

const char* const kKinds[] = {"text",  "input", "link",     "selector",
                              "image", "photo", "dropdown", "call"};
constexpr size_t kKindCount = std::size(kKinds);

// A new cell of the kind, filled for its index.
std::shared_ptr<CFormCellView> makeCell(const std::string& kind) {
    if (kind == "input") return std::make_shared<CFormTextInputCellView>(kind);
    if (kind == "link") return std::make_shared<CFormLinkCellView>(kind);
    if (kind == "selector") return std::make_shared<CFormSelectorCellView>(kind);
    if (kind == "image") return std::make_shared<CFormImageCellView>(kind);
    if (kind == "photo") return std::make_shared<CFormTakePhotoCellView>(kind);
    if (kind == "dropdown") return std::make_shared<CFormDropDownCellView>(kind);
    if (kind == "call") return std::make_shared<CFormCallCellView>(kind);
    return std::make_shared<CFormCellView>(kind);
}

void fill(CFormCellView& cell, uint32_t row, uint32_t col) {
    const std::string& kind = cell.reuseIdentifier();
    if (auto* link = dynamic_cast<CFormLinkCellView*>(&cell)) {
        link->setHasClicked(false);
        link->setText("详情 " + std::to_string(row));
    } else if (auto* selector = dynamic_cast<CFormSelectorCellView*>(&cell)) {
        selector->setUnique(row % 2 == 0);
        selector->setChosed(row % 3 == 0);
    } else if (dynamic_cast<CFormTakePhotoCellView*>(&cell)) {
        // The camera alone.
    } else if (auto* image = dynamic_cast<CFormImageCellView*>(&cell)) {
        image->imageView()->setImage(UIImage::imageNamed(row % 2 ? "logo" : "loginBackground"));
    } else if (kind == "input") {
        cell.textLable()->setText("输入 " + std::to_string(row));
    } else if (kind == "dropdown") {
        cell.textLable()->setText("选择");
    } else if (kind == "call") {
        cell.textLable()->setText("1380000" + std::to_string(1000 + row));
    } else {
        cell.textLable()->setText(CFormCellIndex(row, col).description());
    }
    cell.setBorderMask(12);
}

class KindGrid : public RecordingGrid {
public:
    KindGrid() : RecordingGrid(200, 10) {
        make = [](CFormView& pane, const CFormCellIndex& index) {
            const std::string kind = kKinds[index.col() % kKindCount];
            auto cell = pane.dequeueReusableCellWithIdentifier(kind);
            if (!cell) cell = makeCell(kind);
            fill(*cell, index.row(), index.col());
            return cell;
        };
    }
};

}  // namespace

class GridScriptTest : public GridTest {};

TEST_F(GridScriptTest, EveryCellKindNormalPressedAndSelected) {
    constexpr CGFloat kWidth = 90, kHeight = 44;
    UIView sheet(CGRectMake(0, 0, kWidth * kKindCount, kHeight * 3));
    sheet.setBackgroundColor(UIColor::whiteColor());
    for (size_t state = 0; state < 3; ++state) {
        for (size_t k = 0; k < kKindCount; ++k) {
            auto cell = makeCell(kKinds[k]);
            fill(*cell, static_cast<uint32_t>(k), 0);
            cell->setFrame(CGRectMake(k * kWidth, state * kHeight, kWidth, kHeight));
            sheet.addSubview(cell);
            if (state == 1) cell->setSelectedState(true, false);
            if (state == 2) cell->setSelected(true);
        }
    }
    const std::string path = Snapshot::save(sheet, "grid_cells", 2);
    EXPECT_FALSE(path.empty());
}

TEST_F(GridScriptTest, APersonScrollsTapsAndFollowsALink) {
    auto grid = std::make_shared<KindGrid>();
    std::vector<std::string> clicked;
    auto pane = paneInWindow(grid, CGRectMake(0, 20, 320, 440));
    grid->onClick = [&](const CFormCellIndex& index) {
        clicked.push_back(index.description());
        if (auto link = std::dynamic_pointer_cast<CFormLinkCellView>(pane->cellAtIndex(index)))
            link->setHasClicked(true);
    };
    window->setBackgroundColor(UIColor::whiteColor());

    // Scroll down by a finger, flung (300 points in 0.4 s, over twice the flick speed), and
    // let the pane come to rest.
    auto result =
        HostScript::run("drag 160 400 to 160 100 steps 10 seconds 0.4\nwait 5\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(waitForScrollRest());
    const CGFloat scrolled = pane->contentOffset().y;
    EXPECT_GT(scrolled, 250);
    EXPECT_LE(scrolled, pane->maximumContentOffset().y);
    // Only the visible cells live: 12 or 13 rows of 5 or 6 columns.
    EXPECT_LE(pane->subviews().size(), 13u * 5u);

    // Tap two cells: the selection follows the finger.
    const auto first = pane->pointToIndex(CGPointMake(40, 100));
    const auto second = pane->pointToIndex(CGPointMake(280, 300));
    result = HostScript::run("tap 40 120\ntap 280 320\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(clicked, (std::vector<std::string>{first->description(), second->description()}));
    EXPECT_TRUE(pane->curSelectedIndex()->isEqualToIndex(*second));

    // A finger that lands on a cell and moves off it, slowly (under half the flick speed, so
    // that the pane stops where it leaves it), neither selects nor clicks.
    result = HostScript::run("drag 40 200 to 60 200 steps 8 seconds 0.4\nwait 2\n", window.get());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(clicked.size(), 2u);
    EXPECT_TRUE(pane->curSelectedIndex()->isEqualToIndex(*second));
    EXPECT_EQ(pane->curHighlightIndex(), nullptr);

    // Tap a link by its text: it is followed and turns grey.
    const auto linkRow = pane->pointToIndex(CGPointMake(200, 240))->row();
    const auto link =
        std::dynamic_pointer_cast<CFormLinkCellView>(pane->cellAtIndex(*at(linkRow, 2)));
    ASSERT_TRUE(link);
    result = HostScript::run("tap text \"详情 " + std::to_string(linkRow) + "\"\n" +
                                 "wait 0.5\nsnapshot \"grid_pane.png\"\n",
                             window.get(), Snapshot::directory());
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(clicked.back(), CFormCellIndex(linkRow, 2).description());
    EXPECT_TRUE(link->hasClicked());

    // Grow the link column and a row: later cells move, the pane shows what now fits.
    pane->setWidthForCol(140, 2, true);
    pane->setHeightForRow(80, linkRow, true);
    AnimationEngine::advance(0.3);
    EXPECT_EQ(pane->cellAtIndex(*at(linkRow, 3))->frame().origin.x, 300);
    EXPECT_EQ(pane->cellAtIndex(*at(linkRow, 0))->frame().size.height, 80);
    EXPECT_FALSE(Snapshot::save(*window, "grid_pane_resized").empty());
}
