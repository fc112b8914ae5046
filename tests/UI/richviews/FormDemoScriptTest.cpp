// The grid demo screen driven by host scripts as a person uses it: scrolling, pulling the
// handle strips out, resizing a column by its grip and the last row, following a link,
// setting a check mark and pushing the strips away again; with pictures of each stage.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "CFormViewController.h"
#include "FreezeTestSupport.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "ScrollRest.h"
#include "Snapshot.h"
#include "UIImageExtend.h"

namespace {

std::string formDemoAt(CGPoint p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %.0f", p.x, p.y);
    return text;
}

// A point of a view's bounds space in its window.
CGPoint formDemoInWindow(const UIView& view, CGPoint p) {
    return view.convertPointToView(p, nullptr);
}

}  // namespace

class FormDemoScriptTest : public FreezeTest {
protected:
    void SetUp() override {
        FreezeTest::SetUp();
        openWindow();
        screen = std::make_shared<CFormViewController>();
        window->setRootViewController(screen);
        window->layoutIfNeeded();
    }
    void TearDown() override {
        window->setRootViewController(nullptr);
        FreezeTest::TearDown();
    }
    void run(const std::string& script) {
        const auto result = HostScript::run(script, window.get(), Snapshot::directory());
        ASSERT_TRUE(result.ok) << result.message;
    }
    CResizeableFormView& grid() { return *screen->formView(); }
    CFreezeFormView& table() { return *grid().formView(); }
    // Drags the body from its middle by dx and dy in the time, a step every twentieth of a
    // second, and lets it come to rest. In half a second a drag of 150 points or more moves at
    // over twice the flick speed and glides on; one in two seconds of at most 100 points moves
    // at under half of it and stops where the finger leaves it.
    void dragBodyBy(CGFloat dx, CGFloat dy, double seconds = 0.5) {
        const auto& body = *table().middleFormView();
        const CGSize size = body.bounds().size;
        const CGPoint from =
            formDemoInWindow(body, CGPointMake(body.contentOffset().x + size.width / 2,
                                               body.contentOffset().y + size.height / 2));
        const int steps = static_cast<int>(std::lround(seconds * 20));
        run("drag " + formDemoAt(from) + " to " +
            formDemoAt(CGPointMake(from.x + dx, from.y + dy)) + " steps " + std::to_string(steps) +
            " seconds " + std::to_string(seconds) + "\nwait 3\n");
        ASSERT_TRUE(waitForScrollRest());
    }
    // Pulls the whole grid down by 60 points from its frozen corner, slowly (in a second, under
    // half the flick speed), and lets go.
    void pullStrips() {
        const CGPoint from = HeadlessHost::centerInWindow(*table().leftTopFormView());
        run("drag " + formDemoAt(from) + " to " + formDemoAt(CGPointMake(from.x, from.y + 60)) +
            " steps 10 seconds 1\nwait 1\n");
    }

    std::shared_ptr<CFormViewController> screen;
};

TEST_F(FormDemoScriptTest, TheScreenShowsEveryCellKind) {
    ASSERT_TRUE(screen->formView());
    EXPECT_EQ(rectText(grid().frame()), "(0, 20, 320, 460)");
    EXPECT_EQ(table().rowNum(), 200u);
    EXPECT_EQ(table().colNum(), 10u);
    EXPECT_EQ(table().freezeTopRowNum(), 1u);
    EXPECT_EQ(table().freezeColNum(), 1u);
    EXPECT_EQ(table().freezeBottomRowNum(), 1u);
    EXPECT_TRUE(UIImageExtend::imageWithMainBundle("rtctrl_barcode"));

    const auto head = table().cellAtIndex(at(0, 1).get());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->reuseIdentifier(), "headTitleCell");
    EXPECT_EQ(head->textLable()->text(), "0行1列");
    EXPECT_TRUE(head->textLable()->font()->isBold());
    struct Case {
        uint32_t col;
        std::string identifier;
        std::string kind;
    };
    const std::vector<Case> cases = {
        {0, "textCell", "CFormCellView"},
        {1, "dropdownCell", "CFormDropDownCellView"},
        {2, "iconCell", "CFormCellView"},
        {3, "linkCell", "CFormLinkCellView"},
        {4, "textInputCell", "CFormTextInputCellView"},
        {5, "imageCell", "CFormImageCellView"},
        {6, "callCell", "CFormCallCellView"},
        {7, "selectorCell", "CFormSelectorCellView"},
        {8, "textCell", "CFormCellView"},
    };
    // Bring each column into view and look at its cell of row 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.col);
        table().scrollToIndex(at(3, c.col).get(), false);
        const auto cell = table().cellAtIndex(at(3, c.col).get());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), c.identifier);
        EXPECT_EQ(cell->className(), c.kind);
        if (c.col == 2) {
            EXPECT_TRUE(cell->iconView()->image());
            EXPECT_TRUE(cell->textLable()->text().empty());
        }
        if (c.col == 3) {
            EXPECT_EQ(static_cast<CFormLinkCellView&>(*cell).text(), "3行3列");
        }
        if (c.col == 0 || c.col == 1 || c.col == 4 || c.col == 6 || c.col == 8) {
            EXPECT_EQ(cell->textLable()->text(), "3行" + std::to_string(c.col) + "列");
        }
    }
}

TEST_F(FormDemoScriptTest, APersonScrollsResizesAndTaps) {
    run("snapshot \"form_demo_grid.png\"\n");

    // Scroll down through the body.
    dragBodyBy(0, -220);
    EXPECT_GT(table().formContentOffset().y, 150);
    EXPECT_EQ(table().formContentOffset().x, 0);
    EXPECT_EQ(grid().leftControlView()->formContentOffset().y, table().formContentOffset().y);
    run("snapshot \"form_demo_scrolled.png\"\n");

    // Pull the handle strips out.
    pullStrips();
    ASSERT_TRUE(grid().showCtrlView());
    EXPECT_EQ(rectText(table().frame()), "(42, 42, 268, 408)");

    // Tap the handle of column 2 and drag its grip 30 points to the right.
    const auto handle = grid().topControlView()->cellAtIndex(at(0, 2).get());
    ASSERT_TRUE(handle);
    run("tap " + formDemoAt(HeadlessHost::centerInWindow(*handle)) + "\n");
    const auto& ctrl = grid().resizeCtrlView();
    ASSERT_TRUE(ctrl);
    ASSERT_FALSE(ctrl->isHidden());
    const CGFloat tab = CGRectGetMaxY(ctrl->anchorFrame()) - ctrl->frame().origin.y;
    const CGPoint grip =
        formDemoInWindow(*ctrl, CGPointMake(ctrl->bounds().size.width - 8, tab / 2));
    run("drag " + formDemoAt(grip) + " to " + formDemoAt(CGPointMake(grip.x + 30, grip.y)) +
        " steps 6 seconds 0.3\nwait 0.5\nsnapshot \"form_demo_resize_column.png\"\n");
    EXPECT_EQ(table().widthForCol(2), 110);
    EXPECT_EQ(grid().topControlView()->widthForCol(2), 110);

    // The last row's handle: its grip sits at the top of the tab.
    const auto last = grid().leftControlView()->cellAtIndex(at(199, 0).get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->textLable()->text(), "199");
    run("tap " + formDemoAt(HeadlessHost::centerInWindow(*last)) + "\n");
    EXPECT_TRUE(ctrl->isReverse());
    EXPECT_EQ(ctrl->type(), CFormResizeCtrlView::TypeRow);
    const CGPoint top = formDemoInWindow(*ctrl, CGPointMake(14, 8));
    run("drag " + formDemoAt(top) + " to " + formDemoAt(CGPointMake(top.x, top.y - 20)) +
        " steps 4 seconds 0.2\nwait 0.5\nsnapshot \"form_demo_resize_last_row.png\"\n");
    EXPECT_EQ(table().heightForRow(199), 60);

    // Follow a link: the screen marks it clicked, and the control goes. The body is dragged
    // slowly, twice by 100 points, to bring the links into view.
    dragBodyBy(-100, 0, 2);
    dragBodyBy(-100, 0, 2);
    const uint32_t row = table().middleFormView()->pointToIndex(CGPointMake(10, 60))->row() + 1;
    const std::string linkText = CFormCellIndex(row, 3).description();
    run("tap text \"" + linkText + "\"\nwait 0.5\n");
    EXPECT_TRUE(screen->linkClicked(row, 3));
    EXPECT_TRUE(ctrl->isHidden());
    const auto link =
        std::dynamic_pointer_cast<CFormLinkCellView>(table().cellAtIndex(at(row, 3).get()));
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->hasClicked());

    // Set a check mark further right, then take it off again.
    dragBodyBy(-300, 0);
    table().scrollToIndex(at(row, 7).get(), false);
    const auto choice = table().cellAtIndex(at(row, 7).get());
    ASSERT_TRUE(choice);
    const std::string tapChoice = "tap " + formDemoAt(HeadlessHost::centerInWindow(*choice)) + "\n";
    run(tapChoice + "wait 0.5\nsnapshot \"form_demo_chosen.png\"\n");
    EXPECT_TRUE(screen->chosed(row, 7));
    EXPECT_TRUE(static_cast<CFormSelectorCellView&>(*choice).chosed());
    run(tapChoice + "wait 0.5\n");
    EXPECT_FALSE(screen->chosed(row, 7));
    // A header tap does nothing.
    const auto head = table().topMiddleFormView();
    run("tap " + formDemoAt(HeadlessHost::centerInWindow(*head)) + "\n");
    EXPECT_FALSE(screen->chosed(0, 7));

    // Push the strips away.
    pullStrips();
    EXPECT_FALSE(grid().showCtrlView());
    EXPECT_EQ(rectText(table().frame()), "(10, 10, 300, 440)");
    run("wait 0.5\nsnapshot \"form_demo_end.png\"\n");
}
