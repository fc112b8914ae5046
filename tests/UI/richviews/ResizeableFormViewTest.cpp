// The resizeable grid as a person uses it: pulling the handle strips out and away, tapping
// a handle, dragging the grip of the resize control through its event view, tapping a
// table cell to end a resize; the control's geometry, limits and drawing.

#include <gtest/gtest.h>

#include <cmath>

#include "FreezeTestSupport.h"
#include "HeadlessHost.h"
#include "Snapshot.h"

namespace {

// A point of the control's own space in window coordinates.
CGPoint ctrlPoint(const CFormResizeCtrlView& ctrl, CGPoint p) {
    return ctrl.convertPointToView(p, nullptr);
}

}  // namespace

class ResizeableFormViewTest : public FreezeTest {
protected:
    // A resizeable grid of 30 rows and 8 columns, 1/1/1 frozen, at (0, 20, 320, 460).
    std::shared_ptr<CResizeableFormView> resizeableInWindow(uint32_t rows = 30, uint32_t cols = 8) {
        openWindow();
        owner = std::make_shared<RecordingOwner>();
        auto view = std::make_shared<CResizeableFormView>(CGRectMake(0, 20, 320, 460));
        view->setRowNum(rows);
        view->setColNum(cols);
        view->setFreezeTopRowNum(1);
        view->setFreezeColNum(1);
        view->setFreezeBottomRowNum(1);
        view->setDelegate(owner);
        window->addSubview(view);
        return view;
    }
    // Pulls the whole table down by the distance from the frozen corner cell (which does
    // not scroll itself) and lets go: a person's pull, 0.05 points a millisecond (a third of
    // the flick speed) in steps of a twentieth of a second.
    void pull(CResizeableFormView& view, CGFloat distance) {
        const CGPoint from = HeadlessHost::centerInWindow(*view.formView()->leftTopFormView());
        const double seconds = distance / 50;
        HeadlessHost::drag(from, CGPointMake(from.x, from.y + distance),
                           static_cast<int>(std::lround(seconds * 20)), seconds);
        Clock::advance(2);
    }
    void showStrips(CResizeableFormView& view) {
        view.setShowCtrlView(true);
        Clock::advance(0.5);
    }
    void tapHandle(CFreezeFormView& strip, uint32_t row, uint32_t col) {
        const auto cell = strip.cellAtIndex(at(row, col).get());
        ASSERT_TRUE(cell);
        HeadlessHost::tapView(*cell);
    }
    // Drags the grip of the control by the steps (each one move of the finger).
    void dragGrip(CFormResizeCtrlView& ctrl, const std::vector<CGPoint>& steps) {
        const CGRect tab =
            ctrl.type() == CFormResizeCtrlView::TypeCol
                ? CGRectMake(0, 0, ctrl.bounds().size.width,
                             CGRectGetMaxY(ctrl.anchorFrame()) - ctrl.frame().origin.y)
                : CGRectMake(0, 0, CGRectGetMaxX(ctrl.anchorFrame()) - ctrl.frame().origin.x,
                             ctrl.bounds().size.height);
        CGPoint grip;
        if (ctrl.type() == CFormResizeCtrlView::TypeCol) {
            grip = CGPointMake(ctrl.isReverse() ? 8 : tab.size.width - 8, tab.size.height / 2);
        } else {
            grip = CGPointMake(tab.size.width / 2, ctrl.isReverse() ? 8 : tab.size.height - 8);
        }
        CGPoint at = ctrlPoint(ctrl, grip);
        HeadlessHost::touchDown(at);
        for (const CGPoint& step : steps) {
            Clock::advance(0.02);
            at = CGPointMake(at.x + step.x, at.y + step.y);
            HeadlessHost::touchMove(at);
        }
        HeadlessHost::touchUp();
    }

    std::shared_ptr<RecordingOwner> owner;
};

TEST_F(ResizeableFormViewTest, PlacementWithStripsHiddenAndShown) {
    auto view = resizeableInWindow();
    EXPECT_TRUE(view->isResizeable());
    EXPECT_FALSE(view->showCtrlView());
    EXPECT_EQ(rectText(view->scrollView()->frame()), "(0, 0, 320, 460)");
    EXPECT_EQ(sizeText(view->scrollView()->contentSize()), "320x460");
    EXPECT_TRUE(view->scrollView()->alwaysBounceVertical());
    EXPECT_FALSE(view->scrollView()->showsVerticalScrollIndicator());
    EXPECT_EQ(rectText(view->formView()->frame()), "(10, 10, 300, 440)");
    EXPECT_EQ(rectText(view->leftControlView()->frame()), "(-22, 10, 22, 440)");
    EXPECT_EQ(rectText(view->topControlView()->frame()), "(10, -22, 300, 22)");
    EXPECT_EQ(rectText(view->contentFrame()), "(11, 11, 298, 438)");
    EXPECT_EQ(view->leftControlView()->style(), 0);
    EXPECT_EQ(view->topControlView()->borderCornerRadius(), 11);

    view->setShowCtrlView(true);
    // The new places apply at once and animate on screen over 0.25 s.
    EXPECT_EQ(rectText(view->formView()->frame()), "(42, 42, 268, 408)");
    EXPECT_EQ(rectText(view->leftControlView()->frame()), "(10, 42, 22, 408)");
    EXPECT_EQ(rectText(view->topControlView()->frame()), "(42, 10, 268, 22)");
    Clock::advance(0.3);
    view->setShowCtrlView(false);
    EXPECT_EQ(rectText(view->formView()->frame()), "(10, 10, 300, 440)");

    // A new frame places everything again.
    view->setFrame(CGRectMake(0, 20, 300, 400));
    EXPECT_EQ(rectText(view->formView()->frame()), "(10, 10, 280, 380)");
    EXPECT_EQ(rectText(view->leftControlView()->frame()), "(-22, 10, 22, 380)");
}

TEST_F(ResizeableFormViewTest, APullOfSixtyTogglesTheStrips) {
    auto view = resizeableInWindow();
    pull(*view, 60);
    EXPECT_TRUE(view->showCtrlView());
    EXPECT_EQ(rectText(view->formView()->frame()), "(42, 42, 268, 408)");
    // A short pull does nothing.
    pull(*view, 40);
    EXPECT_TRUE(view->showCtrlView());
    pull(*view, 60);
    EXPECT_FALSE(view->showCtrlView());
    EXPECT_EQ(rectText(view->formView()->frame()), "(10, 10, 300, 440)");
    EXPECT_EQ(pointText(view->scrollView()->contentOffset()), "0,0");

    // Not resizeable: hidden, and no pull shows them.
    view->setShowCtrlView(true);
    view->setResizeable(false);
    EXPECT_FALSE(view->showCtrlView());
    EXPECT_FALSE(view->scrollView()->alwaysBounceVertical());
    pull(*view, 80);
    EXPECT_FALSE(view->showCtrlView());
    // The owner may still show them in code: only the pull is stopped.
    view->setShowCtrlView(true);
    EXPECT_TRUE(view->showCtrlView());
    view->setShowCtrlView(false);
    view->setResizeable(true);
    pull(*view, 60);
    EXPECT_TRUE(view->showCtrlView());
}

TEST_F(ResizeableFormViewTest, HandlesReadTheirNumbers) {
    auto view = resizeableInWindow();
    showStrips(*view);
    const auto& rows = *view->leftControlView();
    const auto& cols = *view->topControlView();
    EXPECT_EQ(rows.rowNum(), 30u);
    EXPECT_EQ(rows.colNum(), 1u);
    EXPECT_EQ(rows.freezeTopRowNum(), 1u);
    EXPECT_EQ(rows.freezeBottomRowNum(), 1u);
    EXPECT_EQ(cols.rowNum(), 1u);
    EXPECT_EQ(cols.colNum(), 8u);
    EXPECT_EQ(cols.freezeColNum(), 1u);
    for (uint32_t r : {0u, 1u, 2u, 3u, 29u}) {
        SCOPED_TRACE(r);
        const auto cell = rows.cellAtIndex(at(r, 0).get());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLable()->text(), std::to_string(r));
        EXPECT_EQ(cell->textLable()->numberOfLines(), 1);
        EXPECT_TRUE(cell->textLable()->adjustsFontSizeToFitWidth());
        EXPECT_FALSE(cell->highlightable());
        EXPECT_EQ(cell->borderMask(), r == 29 ? 0 : 8);
        EXPECT_EQ(cell->bounds().size.width, 20);
    }
    for (uint32_t c : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(c);
        const auto cell = cols.cellAtIndex(at(0, c).get());
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLable()->text(), std::to_string(c));
        EXPECT_EQ(cell->borderMask(), 4);
        EXPECT_EQ(cell->bounds().size.height, 20);
    }
    // The row handles line up with the table's rows.
    EXPECT_EQ(rows.heightForRow(5), view->formView()->heightForRow(5));
    EXPECT_EQ(cols.widthForCol(5), view->formView()->widthForCol(5));
}

TEST_F(ResizeableFormViewTest, StripsScrollWithTheTableAndTheTableWithThem) {
    auto view = resizeableInWindow();
    showStrips(*view);
    view->formView()->scrollToFormContentOffset(CGPointMake(60, 100));
    EXPECT_EQ(pointText(view->topControlView()->formContentOffset()), "60,0");
    EXPECT_EQ(pointText(view->leftControlView()->formContentOffset()), "0,100");
    view->leftControlView()->middleFormView()->setContentOffset(CGPointMake(0, 140));
    EXPECT_EQ(pointText(view->formView()->formContentOffset()), "60,140");
    view->topControlView()->middleFormView()->setContentOffset(CGPointMake(20, 0));
    EXPECT_EQ(pointText(view->formView()->formContentOffset()), "20,140");
    // The owner hears no offset or size notices of the grids.
    EXPECT_TRUE(owner->heard("offset").empty());
    EXPECT_TRUE(owner->heard("size").empty());
}

TEST_F(ResizeableFormViewTest, ControlGeometryOfAColumn) {
    CFormResizeCtrlView ctrl;
    EXPECT_FALSE(ctrl.isOpaque());
    EXPECT_FALSE(ctrl.isUserInteractionEnabled());
    ASSERT_TRUE(ctrl.eventView());
    EXPECT_EQ(ctrl.eventView()->targetView(), &ctrl);
    ctrl.setMaskFrame(CGRectMake(0, 0, 320, 480));
    ctrl.setType(CFormResizeCtrlView::TypeCol);
    ctrl.setContentSize(CGSizeMake(80, 402));
    ctrl.setAnchorFrame(CGRectMake(100, 9, 80, 24));
    EXPECT_EQ(rectText(ctrl.frame()), "(98, 5, 84, 442)");
    EXPECT_EQ(rectText(ctrl.curRealClipRect()), "(0, 0, 84, 442)");
    // The event view covers the tab and 10 points below it.
    EXPECT_EQ(rectText(ctrl.eventView()->frame()), "(98, 5, 84, 38)");

    struct Case {
        CGRect mask;
        std::string clip;
    };
    const std::vector<Case> cases = {
        {CGRectMake(150, 0, 100, 30), "(50, 0, 34, 442)"},  // cut on the left
        {CGRectMake(0, 0, 150, 30), "(0, 0, 54, 442)"},     // cut on the right
        {CGRectMake(200, 0, 100, 30), "(0, 0, 0, 0)"},      // wholly right of the mask
        {CGRectMake(0, 0, 90, 30), "(0, 0, 0, 0)"},         // wholly left of it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rectText(c.mask));
        ctrl.setMaskFrame(c.mask);
        ctrl.reloadView();
        EXPECT_EQ(rectText(ctrl.curRealClipRect()), c.clip);
    }
    ctrl.setMaskFrame(CGRectMake(150, 0, 100, 30));
    ctrl.reloadView();
    EXPECT_EQ(rectText(ctrl.eventView()->frame()), "(148, 5, 34, 38)");

    // A row: the same across.
    ctrl.setMaskFrame(CGRectMake(0, 0, 320, 480));
    ctrl.setType(CFormResizeCtrlView::TypeRow);
    ctrl.setContentSize(CGSizeMake(300, 40));
    ctrl.setAnchorFrame(CGRectMake(10, 100, 22, 40));
    EXPECT_EQ(rectText(ctrl.frame()), "(6, 98, 338, 44)");
    EXPECT_EQ(rectText(ctrl.eventView()->frame()), "(6, 98, 36, 44)");
    // No anchor: nothing.
    ctrl.setAnchorFrame(CGRectZero);
    EXPECT_EQ(rectText(ctrl.frame()), "(0, 0, 0, 0)");
    EXPECT_EQ(rectText(ctrl.eventView()->frame()), "(0, 0, 0, 0)");
}

TEST_F(ResizeableFormViewTest, TappingAColumnHandleArmsTheControl) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 2);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    EXPECT_FALSE(ctrl->isHidden());
    EXPECT_EQ(view->curResizeCellIndex()->description(), "0行2列");
    EXPECT_EQ(ctrl->type(), CFormResizeCtrlView::TypeCol);
    EXPECT_FALSE(ctrl->isReverse());
    EXPECT_EQ(ctrl->superview(), view.get());
    EXPECT_EQ(ctrl->eventView()->superview(), view.get());
    // The handle at (202, 11, 80, 20) in the view, widened by the strip's border.
    const auto cell = view->topControlView()->cellAtIndex(at(0, 2).get());
    EXPECT_EQ(rectText(cell->convertRectToView(cell->bounds(), view.get())), "(203, 11, 80, 20)");
    EXPECT_EQ(rectText(ctrl->anchorFrame()), "(203, 10, 80, 22)");
    EXPECT_EQ(sizeText(ctrl->contentSize()), "80x408");
    EXPECT_EQ(rectText(ctrl->frame()), "(201, 6, 84, 446)");
    // It may be seen in the scrolling part of the strip only.
    EXPECT_EQ(rectText(ctrl->maskFrame()), "(122, 10, 188, 22)");
    EXPECT_TRUE(owner->log.empty());

    // The last column's grip sits at its left end; a frozen column's mask is the strip.
    view->formView()->scrollToFormContentOffset(CGPointMake(500, 0));
    tapHandle(*view->topControlView(), 0, 7);
    EXPECT_TRUE(ctrl->isReverse());
    tapHandle(*view->topControlView(), 0, 0);
    EXPECT_FALSE(ctrl->isReverse());
    EXPECT_EQ(rectText(ctrl->maskFrame()), "(42, 10, 268, 22)");
}

TEST_F(ResizeableFormViewTest, TheLastRowsGripSitsAtTheTop) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->leftControlView(), 29, 0);  // the footer row: always in view
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(ctrl->type(), CFormResizeCtrlView::TypeRow);
    EXPECT_TRUE(ctrl->isReverse());
    EXPECT_EQ(rectText(ctrl->maskFrame()), "(10, 42, 22, 408)");
    EXPECT_EQ(ctrl->contentSize().width, view->formView()->curContentDisplaySize().width + 2);
    tapHandle(*view->leftControlView(), 3, 0);
    EXPECT_FALSE(ctrl->isReverse());
    EXPECT_EQ(rectText(ctrl->maskFrame()), "(10, 82, 22, 328)");

    // The grip of the last row, dragged up, grows it; the owner hears the height.
    tapHandle(*view->leftControlView(), 29, 0);
    owner->log.clear();
    dragGrip(*ctrl, {{0, -10}, {0, -10}});
    EXPECT_EQ(view->formView()->heightForRow(29), 60);
    EXPECT_EQ(view->leftControlView()->heightForRow(29), 60);
    EXPECT_EQ(owner->log, (Log{"start", "row 29 height 60", "end"}));
    // The control stays over the handle where it now is.
    const auto cell = view->leftControlView()->cellAtIndex(at(29, 0).get());
    EXPECT_EQ(rectText(ctrl->anchorFrame()),
              rectText(CGRectInset(cell->convertRectToView(cell->bounds(), view.get()), -1, 0)));
    window->layoutIfNeeded();
    EXPECT_FALSE(Snapshot::save(*window, "resize_last_row", 2).empty());
}

TEST_F(ResizeableFormViewTest, DraggingAColumnsGripWithinItsLimits) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 2);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    owner->log.clear();

    // Step by step to the right: table and strip follow each step; past 126 nothing.
    struct Step {
        CGFloat dx;
        CGFloat width;
    };
    const std::vector<Step> steps = {{10, 90}, {20, 110}, {16, 126}, {5, 126}, {30, 126}};
    const CGPoint start = ctrlPoint(*ctrl, CGPointMake(ctrl->bounds().size.width - 8, 10));
    CGPoint finger = start;
    HeadlessHost::touchDown(finger);
    EXPECT_EQ(owner->log, (Log{"start"}));
    EXPECT_TRUE(ctrl->resizeing());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.dx);
        Clock::advance(0.02);
        finger.x += step.dx;
        HeadlessHost::touchMove(finger);
        EXPECT_EQ(view->formView()->widthForCol(2), step.width);
        EXPECT_EQ(view->topControlView()->widthForCol(2), step.width);
        EXPECT_EQ(ctrl->frame().size.width, step.width + 4);
        EXPECT_EQ(ctrl->contentSize().width, step.width);
    }
    // The column after it moved along in the table and the strip.
    EXPECT_EQ(view->formView()->middleFormView()->cellFrameOfIndex(*at(2, 2)).origin.x, 80 + 126);
    EXPECT_EQ(view->topControlView()->middleFormView()->cellFrameOfIndex(*at(0, 2)).origin.x,
              80 + 126);
    // Back to the left: never below 36.
    // Steps count from the last accepted place of the finger.
    for (CGFloat dx : {-40.0, -40.0, -10.0, -20.0, -15.0, -10.0}) {
        Clock::advance(0.02);
        finger.x += dx;
        HeadlessHost::touchMove(finger);
    }
    EXPECT_EQ(view->formView()->widthForCol(2), 36);
    HeadlessHost::touchUp();
    EXPECT_FALSE(ctrl->resizeing());
    EXPECT_EQ(owner->log, (Log{"start", "col 2 width 36", "end"}));
    window->layoutIfNeeded();
    EXPECT_FALSE(Snapshot::save(*window, "resize_column_narrow", 2).empty());
}

TEST_F(ResizeableFormViewTest, DraggingARowsGripWithinItsLimits) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->leftControlView(), 2, 0);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    owner->log.clear();
    dragGrip(*ctrl, {{0, 100}, {0, 56}, {0, 10}});
    EXPECT_EQ(view->formView()->heightForRow(2), 196);
    EXPECT_EQ(view->leftControlView()->heightForRow(2), 196);
    dragGrip(*ctrl, {{0, -100}, {0, -80}, {0, -30}});
    EXPECT_EQ(view->formView()->heightForRow(2), 16);
    EXPECT_EQ(owner->log,
              (Log{"start", "row 2 height 196", "end", "start", "row 2 height 16", "end"}));
}

TEST_F(ResizeableFormViewTest, ATouchOutsideTheGripStartsNothingButItsEndTellsTheSize) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 2);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    owner->log.clear();
    // The tab's left end is more than 60 points from the grip.
    const CGPoint far = ctrlPoint(*ctrl, CGPointMake(8, 10));
    HeadlessHost::touchDown(far);
    Clock::advance(0.02);
    HeadlessHost::touchMove(CGPointMake(far.x + 20, far.y));
    HeadlessHost::touchUp();
    EXPECT_FALSE(ctrl->resizeing());
    // No drag began, yet the lifted finger still ends a resize: the unchanged width and the end.
    EXPECT_EQ(owner->log, (Log{"col 2 width 80", "end"}));
    EXPECT_EQ(view->formView()->widthForCol(2), 80);
    owner->log.clear();
    // A cancelled drag ends like a lifted one.
    const CGPoint grip = ctrlPoint(*ctrl, CGPointMake(ctrl->bounds().size.width - 8, 10));
    HeadlessHost::touchDown(grip);
    Clock::advance(0.02);
    HeadlessHost::touchMove(CGPointMake(grip.x + 10, grip.y));
    HeadlessHost::touchCancel();
    EXPECT_EQ(owner->log, (Log{"start", "col 2 width 90", "end"}));
}

TEST_F(ResizeableFormViewTest, ATableTapEndsTheResize) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 2);
    EXPECT_TRUE(view->topControlView()->curSelectedIndex());
    tapHandle(*view->leftControlView(), 4, 0);
    EXPECT_EQ(view->topControlView()->curSelectedIndex(), nullptr);
    EXPECT_TRUE(view->leftControlView()->curSelectedIndex());
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    const auto cell = view->formView()->cellAtIndex(at(3, 2).get());
    HeadlessHost::tapView(*cell);
    EXPECT_TRUE(ctrl->isHidden());
    EXPECT_TRUE(ctrl->eventView()->isHidden());
    EXPECT_EQ(view->curResizeCellIndex(), nullptr);
    EXPECT_EQ(view->topControlView()->curSelectedIndex(), nullptr);
    EXPECT_EQ(view->leftControlView()->curSelectedIndex(), nullptr);
    EXPECT_EQ(owner->log, (Log{"click 3行2列"}));
    EXPECT_EQ(view->curSelectedIndex()->description(), "3行2列");

    // Hiding the strips or reloading ends a resize too.
    tapHandle(*view->topControlView(), 0, 1);
    EXPECT_FALSE(ctrl->isHidden());
    view->setShowCtrlView(false);
    EXPECT_TRUE(ctrl->isHidden());
    EXPECT_EQ(view->curResizeCellIndex(), nullptr);
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 1);
    EXPECT_FALSE(ctrl->isHidden());
    view->reload();
    EXPECT_TRUE(ctrl->isHidden());
}

TEST_F(ResizeableFormViewTest, AHandleScrolledOutCollapsesTheControl) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 1);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    const CGRect before = ctrl->frame();
    // A person scrolls the table's body far to the left: handle 1 leaves the strip.
    const auto& body = *view->formView()->middleFormView();
    const CGPoint from = body.convertPointToView(CGPointMake(180, 100), nullptr);
    HeadlessHost::drag(from, CGPointMake(from.x - 150, from.y), 10, 0.3);
    Clock::advance(5);
    EXPECT_GT(view->formView()->formContentOffset().x, 100);
    EXPECT_EQ(view->topControlView()->cellAtIndex(at(0, 1).get()), nullptr);
    EXPECT_EQ(rectText(ctrl->frame()), "(0, 0, 0, 0)");
    EXPECT_EQ(rectText(ctrl->eventView()->frame()), "(0, 0, 0, 0)");
    // Back: the control shows where it was.
    view->formView()->scrollToFormContentOffset(CGPointMake(0, 0));
    EXPECT_EQ(rectText(ctrl->frame()), rectText(before));
    // Half scrolled out: only the visible part takes touches.
    view->formView()->scrollToFormContentOffset(CGPointMake(40, 0));
    EXPECT_LT(ctrl->eventView()->frame().size.width, ctrl->frame().size.width);
    EXPECT_GE(ctrl->eventView()->frame().origin.x, ctrl->maskFrame().origin.x - 2);

    // The outer view pulled a little: the control follows the handle.
    view->formView()->scrollToFormContentOffset(CGPointMake(0, 0));
    view->scrollView()->beginDrag();
    view->scrollView()->dragTo(CGPointMake(0, -20));
    EXPECT_EQ(ctrl->frame().origin.y, before.origin.y + 20);
    view->scrollView()->endDrag(CGPointMake(0, 0));
    Clock::advance(2);
    EXPECT_TRUE(view->showCtrlView());  // 20 points toggle nothing
}

TEST_F(ResizeableFormViewTest, WithoutAnOwnerNothingBreaks) {
    openWindow();
    auto view = std::make_shared<CResizeableFormView>(CGRectMake(0, 20, 320, 460));
    view->setRowNum(5);
    view->setColNum(3);
    window->addSubview(view);
    view->setShowCtrlView(true);
    Clock::advance(0.5);
    tapHandle(*view->topControlView(), 0, 1);
    ASSERT_TRUE(view->resizeCtrlView());
    dragGrip(*view->resizeCtrlView(), {{10, 0}});
    EXPECT_EQ(view->formView()->widthForCol(1), 90);
    HeadlessHost::tap(CGPointMake(100, 150));
    EXPECT_EQ(view->scrollView()->contentOffset().y, 0);
    view->scrollToIndex(nullptr, false);
    view->setCurSelectedIndex(at(9, 9));
    EXPECT_EQ(view->curSelectedIndex(), nullptr);
}

TEST_F(ResizeableFormViewTest, AReloadDuringADragLeavesTheNextDragFree) {
    auto view = resizeableInWindow();
    showStrips(*view);
    tapHandle(*view->topControlView(), 0, 2);
    const auto& ctrl = view->resizeCtrlView();
    ASSERT_TRUE(ctrl);
    // The owner reloads while the finger is still on the grip, then the finger lifts.
    CGPoint finger = ctrlPoint(*ctrl, CGPointMake(ctrl->bounds().size.width - 8, 10));
    HeadlessHost::touchDown(finger);
    Clock::advance(0.02);
    finger.x += 10;
    HeadlessHost::touchMove(finger);
    EXPECT_EQ(view->formView()->widthForCol(2), 90);
    view->reload();
    EXPECT_TRUE(ctrl->isHidden());
    HeadlessHost::touchUp();
    EXPECT_FALSE(ctrl->resizeing());
    // The next handle takes a drag as the first did.
    owner->log.clear();
    tapHandle(*view->topControlView(), 0, 1);
    ASSERT_FALSE(ctrl->isHidden());
    dragGrip(*ctrl, {{10, 0}});
    EXPECT_EQ(owner->log, (Log{"start", "col 1 width 90", "end"}));
}
