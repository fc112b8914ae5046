#pragma once
// The spreadsheet table as the form's table control shows it: a frozen-pane grid inside an
// outer scroll view, with two one-line grids of numbered handles beside it, a column of
// row handles on the left and a row of column handles on top. Pulling the whole table
// down by more than 50 points and letting go shows or hides the handle strips. Tapping a
// handle lays a resize control over that row or column; dragging its grip changes the
// row's height or the column's width in the table and in the strip at once, and the owner
// is told the new size when the finger lifts. A tap on a table cell goes to the owner and
// ends any resize.
//
// The view is made with std::make_shared: it is the delegate of its grids, its scroll view
// and its resize control. The owner's answers for sizes are asked with the table or a
// strip as the grid, so they must depend on the row or column only.

#include <cstdint>
#include <memory>

#include "CFormResizeCtrlView.h"
#include "CFreezeFormView.h"
#include "UIScrollView.h"

class CResizeableFormView;

enum class CResizeableFormViewDelegateOp {
    DidStartResize,
    DidEndResize,
    RowHeightDidChange,
    ColWidthDidChange,
};

class CResizeableFormViewDelegate : public CFreezeFormViewDelegate,
                                    public OptionalMethods<CResizeableFormViewDelegateOp> {
public:
    using CFreezeFormViewDelegate::responds;
    using OptionalMethods<CResizeableFormViewDelegateOp>::responds;

    // A drag on a grip began.
    virtual void resizeableFormViewDidStartResize(CResizeableFormView&) {}
    // A touch on the resize control ended (a drag or not), after the size was told.
    virtual void resizeableFormViewDidEndResize(CResizeableFormView&) {}
    // The row's height (column's width) now held by its handle strip, when a touch on the
    // resize control ends.
    virtual void resizeableFormViewRowAtIndexHeightDidChange(CResizeableFormView&, uint32_t /*row*/,
                                                             CGFloat /*height*/) {}
    virtual void resizeableFormViewColAtIndexWidthDidChange(CResizeableFormView&, uint32_t /*col*/,
                                                            CGFloat /*width*/) {}

protected:
    using CFreezeFormViewDelegate::setResponds;
    using OptionalMethods<CResizeableFormViewDelegateOp>::setResponds;
};

class CResizeableFormView : public UIView,
                            public CFreezeFormViewDelegate,
                            public CFormResizeCtrlViewDelegate {
public:
    static constexpr CGFloat kMargin = 10;
    static constexpr CGFloat kStripThickness = 22;
    static constexpr CGFloat kHandleSize = 20;
    static constexpr CGFloat kPullToToggle = 50;
    static constexpr double kToggleDuration = 0.25;
    static constexpr const char* kHandleIdentifier = "cell";

    explicit CResizeableFormView(CGRect frame = CGRect{});
    ~CResizeableFormView() override;

    std::string className() const override { return "CResizeableFormView"; }

    using CFreezeFormViewDelegate::responds;

    const std::weak_ptr<CResizeableFormViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CResizeableFormViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The row handles, the column handles and the table.
    const std::shared_ptr<CFreezeFormView>& leftControlView() const { return m_leftControlView; }
    const std::shared_ptr<CFreezeFormView>& topControlView() const { return m_topControlView; }
    const std::shared_ptr<CFreezeFormView>& formView() const { return m_formView; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }
    // Made at the first handle tap.
    const std::shared_ptr<CFormResizeCtrlView>& resizeCtrlView() const { return m_resizeCtrlView; }
    // The handle being resized, as an index of its strip; none when no resize is armed.
    const CFormCellIndexPtr& curResizeCellIndex() const { return m_curResizeCellIndex; }

    // Whether the handle strips may be shown (and pulled out).
    bool isResizeable() const { return m_resizeable; }
    void setResizeable(bool resizeable);
    // Whether the handle strips are shown; hiding them ends any resize. Animated.
    bool showCtrlView() const { return m_showCtrlView; }
    void setShowCtrlView(bool show);

    // The table's counts, given to it at reload.
    uint32_t rowNum() const { return m_rowNum; }
    void setRowNum(uint32_t rows) { m_rowNum = rows; }
    uint32_t colNum() const { return m_colNum; }
    void setColNum(uint32_t cols) { m_colNum = cols; }
    uint32_t freezeTopRowNum() const { return m_freezeTopRowNum; }
    void setFreezeTopRowNum(uint32_t rows) { m_freezeTopRowNum = rows; }
    uint32_t freezeColNum() const { return m_freezeColNum; }
    void setFreezeColNum(uint32_t cols) { m_freezeColNum = cols; }
    uint32_t freezeBottomRowNum() const { return m_freezeBottomRowNum; }
    void setFreezeBottomRowNum(uint32_t rows) { m_freezeBottomRowNum = rows; }

    // The table's area with the strips hidden, inside its border.
    CGRect contentFrame() const;
    const CFormCellIndexPtr& curSelectedIndex() const { return m_formView->curSelectedIndex(); }
    void setCurSelectedIndex(CFormCellIndexPtr index);
    void scrollToIndex(const CFormCellIndex* index, bool animated);

    // Ends any resize, then rebuilds the table and both strips from the counts.
    void reload();
    // Places the table and the strips for the view's size and whether the strips show.
    void updateContentFrame();
    // Clears the strips' selections and hides the resize control.
    void cancelResize();
    // Lays the control over the handle where it now is (collapsed while it is scrolled out).
    void resizeCtrlAnchorViewFrameChange();

    // --- Grids and the outer scroll view -------------------------------------------------
    std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(CFreezeFormView& grid,
                                                             const CFormCellIndex& index) override;
    void freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                           const CFormCellIndex& index) override;
    CGFloat freezeFormViewHeightForRow(CFreezeFormView& grid, uint32_t row) override;
    CGFloat freezeFormViewWidthForCol(CFreezeFormView& grid, uint32_t col) override;
    void freezeFormViewContentOffsetChange(CFreezeFormView& grid, CGPoint offset) override;
    void freezeFormViewContentSizeChange(CFreezeFormView& grid, CGSize size) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate) override;

    // --- The resize control --------------------------------------------------------------
    void formResizeCtrlViewSizeChangeBegin(CFormResizeCtrlView& ctrl) override;
    void formResizeCtrlViewSizeChangeEnd(CFormResizeCtrlView& ctrl) override;
    void formResizeCtrlViewSizeChangeWithOffset(CFormResizeCtrlView& ctrl, CGFloat offset) override;

    void didMoveToSuperview() override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    std::shared_ptr<CResizeableFormViewDelegate> owner() const { return m_delegate.lock(); }
    // The grids, the scroll view and the control hear this view (once it is shared).
    void attachDelegates();
    void startResize(CFreezeFormView& strip, const CFormCellIndex& index);
    // Where the control of the armed handle may be seen: the strip, or only its scrolling
    // part for a handle that scrolls.
    CGRect maskFrameForResize() const;
    // The handle's cell in this view's coordinates, widened across its strip; zero when it
    // is not loaded.
    CGRect anchorForResize() const;

    std::shared_ptr<CFreezeFormView> m_leftControlView;
    std::shared_ptr<CFreezeFormView> m_topControlView;
    std::shared_ptr<CFreezeFormView> m_formView;
    bool m_resizeable = true;
    bool m_showCtrlView = false;
    std::weak_ptr<CResizeableFormViewDelegate> m_delegate;
    uint32_t m_rowNum = 0;
    uint32_t m_colNum = 0;
    uint32_t m_freezeTopRowNum = 0;
    uint32_t m_freezeColNum = 0;
    uint32_t m_freezeBottomRowNum = 0;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<CFormResizeCtrlView> m_resizeCtrlView;
    CFormCellIndexPtr m_curResizeCellIndex;
};
