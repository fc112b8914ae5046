/*
 * Builds a resizeable spreadsheet table. An outer scroll view holds the main frozen-pane grid and
 * two handle strips: a one-column grid of row numbers on the left and a one-row grid of column
 * numbers on top. The strips sit at negative coordinates, outside the content, until they are
 * shown. The view is the delegate of all three grids, the scroll view and the resize control, and
 * tells the grids apart by address. Scroll offsets are mirrored between the table and the strips,
 * and a drag's offsets are applied to a strip and the table together. reload must run once the
 * view is held by a shared_ptr, because delegates are attached there from weak_from_this.
 */
#include "CResizeableFormView.h"

#include <cinttypes>
#include <cstdio>

#include "UIFont.h"
#include "UILabel.h"

namespace {

constexpr CGFloat kResizeableStripCornerRadius = 11;
// Inset of the table when the strips show: the 10-point margin, a 22-point strip, then a 10-point
// gap before the table.
constexpr CGFloat kResizeableShownInset = 42;
constexpr CGFloat kResizeableHandleMinScale = 0.5;

// Formats a handle's zero-based index as decimal text; 16 bytes hold any 32-bit value.
std::string resizeableHandleText(uint32_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(number));
    return text;
}

}  // namespace

CResizeableFormView::CResizeableFormView(CGRect frame) : UIView(frame) {
    // Declares which optional delegate calls this view answers, so grids that check responds() ask
    // it for cells, clicks and sizes and report offset and size changes.
    CFreezeFormViewDelegate::setResponds(
        {CFreezeFormViewDelegateOp::DidClickCell, CFreezeFormViewDelegateOp::HeightForRow,
         CFreezeFormViewDelegateOp::WidthForCol, CFreezeFormViewDelegateOp::ContentOffsetChange,
         CFreezeFormViewDelegateOp::ContentSizeChange});
    // Also opts into the scroll callbacks that keep the mask in place and toggle the strips on a
    // pull.
    CFreezeFormViewDelegate::setResponds(
        {UIScrollViewDelegateOp::DidScroll, UIScrollViewDelegateOp::DidEndDragging});

    const CGSize size = frame.size;
    m_scrollView = std::make_shared<UIScrollView>(CGRectMake(0, 0, size.width, size.height));
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    // Content size equals the frame, so the view moves only by bouncing; a pull past kPullToToggle
    // toggles the strips.
    m_scrollView->setContentSize(size);
    m_scrollView->setAlwaysBounceVertical(true);
    m_scrollView->setPagingEnabled(false);
    addSubview(m_scrollView);

    const CGRect table =
        CGRectMake(kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin);
    m_formView = std::make_shared<CFreezeFormView>(table);
    // The strips start just outside the scroll content at negative x or y, so they stay hidden
    // until updateContentFrame moves them in; the table uses the hidden-strip layout.
    m_leftControlView = std::make_shared<CFreezeFormView>(
        CGRectMake(-kStripThickness, table.origin.y, kStripThickness, table.size.height));
    m_topControlView = std::make_shared<CFreezeFormView>(
        CGRectMake(table.origin.x, -kStripThickness, table.size.width, kStripThickness));
    for (const auto& strip : {m_leftControlView, m_topControlView}) {
        strip->setStyle(0);
        strip->setBorderCornerRadius(kResizeableStripCornerRadius);
    }
    m_scrollView->addSubview(m_formView);
    m_scrollView->addSubview(m_leftControlView);
    m_scrollView->addSubview(m_topControlView);
}

CResizeableFormView::~CResizeableFormView() = default;

void CResizeableFormView::attachDelegates() {
    // weak_from_this is empty until a shared_ptr owns the view, so nothing is attached before
    // then; reload calls this on every pass.
    const auto self = std::static_pointer_cast<CResizeableFormView>(weak_from_this().lock());
    if (!self) return;
    // One pointer serves all three grids; the callbacks tell them apart by address.
    const std::shared_ptr<CFreezeFormViewDelegate> grids = self;
    m_formView->setDelegate(grids);
    m_leftControlView->setDelegate(grids);
    m_topControlView->setDelegate(grids);
    m_scrollView->setDelegate(std::static_pointer_cast<UIScrollViewDelegate>(grids));
    // The resize control exists only after the first handle tap.
    if (m_resizeCtrlView)
        m_resizeCtrlView->setDelegate(std::static_pointer_cast<CFormResizeCtrlViewDelegate>(self));
}

// --- Reload and placement ----------------------------------------------------------------

void CResizeableFormView::reload() {
    // Delegates are attached first so the grids' reloads below can ask this view for cells and
    // sizes; an armed resize is cancelled because its handle index may no longer be valid after
    // the counts change.
    attachDelegates();
    cancelResize();
    m_formView->setRowNum(m_rowNum);
    m_formView->setColNum(m_colNum);
    m_formView->setFreezeTopRowNum(m_freezeTopRowNum);
    m_formView->setFreezeColNum(m_freezeColNum);
    m_formView->setFreezeBottomRowNum(m_freezeBottomRowNum);
    m_formView->reload();

    // The row strip copies the table's rows and its frozen top and bottom bands into one column
    // with no frozen columns, so its rows line up with the table's; the frozen top count is read
    // back from the table after the table's reload.
    m_leftControlView->setRowNum(m_rowNum);
    m_leftControlView->setColNum(1);
    m_leftControlView->setFreezeTopRowNum(m_formView->freezeTopRowNum());
    m_leftControlView->setFreezeColNum(0);
    m_leftControlView->setFreezeBottomRowNum(m_freezeBottomRowNum);
    m_leftControlView->reload();

    // The column strip is one row holding the table's columns and frozen columns, with no frozen
    // rows.
    m_topControlView->setRowNum(1);
    m_topControlView->setColNum(m_formView->colNum());
    m_topControlView->setFreezeTopRowNum(0);
    m_topControlView->setFreezeColNum(m_formView->freezeColNum());
    m_topControlView->setFreezeBottomRowNum(0);
    m_topControlView->reload();
}

void CResizeableFormView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Reloads only when the view is attached, not when it is removed.
    if (superview()) reload();
}

// Keeps the scroll view filling the view with content equal to its size, then places the grids
// again.
void CResizeableFormView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    const CGSize size = bounds().size;
    m_scrollView->setFrame(CGRectMake(0, 0, size.width, size.height));
    m_scrollView->setContentSize(size);
    updateContentFrame();
}

// Example for a 320×480 view: with the strips shown, the table is (42,42,268,428), the row strip
// is at x 10 and the column strip is at y 10. With them hidden, the table is (10,10,300,460) and
// the strips sit at negative x and y.
void CResizeableFormView::updateContentFrame() {
    const CGSize size = bounds().size;
    // Strip thickness is read from the current frames, so it keeps the value the constructor set.
    const CGFloat rowStripWidth = m_leftControlView->frame().size.width;
    const CGFloat colStripHeight = m_topControlView->frame().size.height;
    CGRect table;
    if (m_showCtrlView) {
        table = CGRectMake(kResizeableShownInset, kResizeableShownInset,
                           size.width - kResizeableShownInset - kMargin,
                           size.height - kResizeableShownInset - kMargin);
    } else {
        table = CGRectMake(kMargin, kMargin, size.width - 2 * kMargin, size.height - 2 * kMargin);
    }
    m_formView->setFrame(table);
    const CGFloat stripX = m_showCtrlView ? kMargin : -rowStripWidth;
    const CGFloat stripY = m_showCtrlView ? kMargin : -colStripHeight;
    m_leftControlView->setFrame(
        CGRectMake(stripX, table.origin.y, rowStripWidth, table.size.height));
    m_topControlView->setFrame(
        CGRectMake(table.origin.x, stripY, table.size.width, colStripHeight));
}

// Uses the hidden-strip layout whether or not the strips show, shrunk by the table's border on
// each side; a 320×480 view with a border of 1 gives (11,11,298,458).
CGRect CResizeableFormView::contentFrame() const {
    const CGSize size = bounds().size;
    const CGFloat b = m_formView->borderSize();
    return CGRectMake(kMargin + b, kMargin + b, size.width - 2 * kMargin - 2 * b,
                      size.height - 2 * kMargin - 2 * b);
}

void CResizeableFormView::setShowCtrlView(bool show) {
    m_showCtrlView = show;
    // Cancelling first keeps the control from staying over a strip that is sliding away.
    if (!show) cancelResize();
    // The layout runs inside the animation block, so the table and strips slide over
    // kToggleDuration.
    UIView::animateWithDuration(kToggleDuration, [this] { updateContentFrame(); });
}

void CResizeableFormView::setResizeable(bool resizeable) {
    // Repeated calls with the same value do nothing, so turning resizing off twice does not
    // animate twice.
    if (resizeable == m_resizeable) return;
    m_resizeable = resizeable;
    if (resizeable) {
        m_scrollView->setAlwaysBounceVertical(true);
    } else {
        // Turning resizing off hides the strips and stops vertical bounce, so the pull gesture
        // that would show them again cannot reach its threshold.
        setShowCtrlView(false);
        m_scrollView->setAlwaysBounceVertical(false);
    }
}

void CResizeableFormView::setCurSelectedIndex(CFormCellIndexPtr index) {
    m_formView->setCurSelectedIndex(std::move(index));
}

void CResizeableFormView::scrollToIndex(const CFormCellIndex* index, bool animated) {
    m_formView->scrollToIndex(index, animated);
}

// --- Resizing ----------------------------------------------------------------------------

void CResizeableFormView::cancelResize() {
    // Works when nothing is armed: it clears the handle selections, hides the control if it exists
    // and drops the index.
    m_leftControlView->setCurSelectedIndex(nullptr);
    m_topControlView->setCurSelectedIndex(nullptr);
    if (m_resizeCtrlView) m_resizeCtrlView->setHidden(true);
    m_curResizeCellIndex.reset();
}

// Returns zero when no handle is armed or no control has been made.
CGRect CResizeableFormView::maskFrameForResize() const {
    if (!m_curResizeCellIndex || !m_resizeCtrlView) return CGRectZero;
    const bool col = m_resizeCtrlView->type() == CFormResizeCtrlView::TypeCol;
    const CFreezeFormView& strip = col ? *m_topControlView : *m_leftControlView;
    // A handle of a frozen band stays put: the whole strip; others scroll within the
    // strip's scrolling part.
    const auto pane = strip.formViewForIndex(m_curResizeCellIndex.get());
    // A handle in a frozen band, or one no pane claims, is clipped to the whole strip. A handle in
    // the middle pane is clipped to the strip's scrolling part, converted to this view and grown
    // by the strip's border on each side.
    if (!pane || pane != strip.middleFormView())
        return strip.convertRectToView(strip.bounds(), this);
    const CGFloat b = strip.borderSize();
    const CGRect body = strip.contentView()->convertRectToView(strip.notFreezeContentFrame(), this);
    return CGRectInset(body, -b, -b);
}

CGRect CResizeableFormView::anchorForResize() const {
    if (!m_curResizeCellIndex || !m_resizeCtrlView) return CGRectZero;
    const bool col = m_resizeCtrlView->type() == CFormResizeCtrlView::TypeCol;
    const CFreezeFormView& strip = col ? *m_topControlView : *m_leftControlView;
    const auto cell = strip.cellAtIndex(m_curResizeCellIndex.get());
    // A handle scrolled out of its strip is not loaded: the control collapses.
    if (!cell) return CGRectZero;
    const CGRect r = cell->convertRectToView(cell->bounds(), this);
    const CGFloat b = strip.borderSize();
    // The rectangle is widened by the border across the strip, so a 60×20 column handle with
    // border 1 becomes 60×22.
    return col ? CGRectInset(r, 0, -b) : CGRectInset(r, -b, 0);
}

void CResizeableFormView::startResize(CFreezeFormView& strip, const CFormCellIndex& index) {
    // The control is made on the first handle tap and added to this view, not the scroll view, so
    // it lies over the table and the strips.
    if (!m_resizeCtrlView) {
        m_resizeCtrlView = std::make_shared<CFormResizeCtrlView>(CGRectZero);
        if (const auto self =
                std::static_pointer_cast<CResizeableFormView>(weak_from_this().lock()))
            m_resizeCtrlView->setDelegate(
                std::static_pointer_cast<CFormResizeCtrlViewDelegate>(self));
        addSubview(m_resizeCtrlView);
    }
    // Keeps its own copy of the index instead of the reference it was passed.
    m_curResizeCellIndex = CFormCellIndex::indexWithtRow(index.row(), index.col());
    m_resizeCtrlView->setHidden(false);

    // Row or column is chosen by which strip was tapped.
    const bool col = &strip == m_topControlView.get();
    const auto cell = strip.cellAtIndex(&index);
    // A tapped cell that is not loaded gives the control zero thickness.
    const CGRect r = cell ? cell->convertRectToView(cell->bounds(), this) : CGRectZero;
    // Across the table: its shown size and twice the tapped strip's border.
    const CGFloat stripBorder = 2 * strip.borderSize();
    const CGSize shown = m_formView->curContentDisplaySize();
    auto& ctrl = *m_resizeCtrlView;
    if (col) {
        // The control is marked reverse only for the last column, for example column 4 of 5.
        ctrl.setIsReverse(index.col() + 1 == m_formView->colNum());
        ctrl.setType(CFormResizeCtrlView::TypeCol);
        // The type must be set before the mask, because maskFrameForResize reads the control's
        // type.
        ctrl.setMaskFrame(maskFrameForResize());
        // Only the tapped strip keeps a selection.
        m_leftControlView->setCurSelectedIndex(nullptr);
        // Example: a shown height of 400 and a strip border of 1 give a control 402 tall and as
        // wide as the handle.
        ctrl.setContentSize(CGSizeMake(r.size.width, shown.height + stripBorder));
    } else {
        ctrl.setIsReverse(index.row() + 1 == m_formView->rowNum());
        ctrl.setType(CFormResizeCtrlView::TypeRow);
        ctrl.setMaskFrame(maskFrameForResize());
        m_topControlView->setCurSelectedIndex(nullptr);
        ctrl.setContentSize(CGSizeMake(shown.width + stripBorder, r.size.height));
    }
    ctrl.setAnchorFrame(anchorForResize());
}

void CResizeableFormView::resizeCtrlAnchorViewFrameChange() {
    if (!m_resizeCtrlView) return;
    m_resizeCtrlView->setAnchorFrame(anchorForResize());
}

void CResizeableFormView::formResizeCtrlViewSizeChangeBegin(CFormResizeCtrlView&) {
    // Holds a strong reference so the view lives through the owner's callback even if the owner
    // drops it there.
    const auto keep = weak_from_this().lock();
    if (const auto d = owner(); d && d->responds(CResizeableFormViewDelegateOp::DidStartResize))
        d->resizeableFormViewDidStartResize(*this);
}

void CResizeableFormView::formResizeCtrlViewSizeChangeWithOffset(CFormResizeCtrlView& ctrl,
                                                                 CGFloat offset) {
    // Drag offsets are ignored when no handle is armed.
    if (!m_curResizeCellIndex) return;
    const CFormCellIndex index = *m_curResizeCellIndex;
    if (ctrl.type() == CFormResizeCtrlView::TypeCol) {
        // Adds the offset to the strip's current width, so a width of 80 with an offset of 5 gives
        // 85. The strip and the table get the same value so their columns stay aligned.
        const CGFloat width = m_topControlView->widthForCol(index.col()) + offset;
        m_topControlView->setWidthForCol(width, index.col(), false);
        m_formView->setWidthForCol(width, index.col(), false);
    } else {
        const CGFloat height = m_leftControlView->heightForRow(index.row()) + offset;
        m_leftControlView->setHeightForRow(height, index.row(), false);
        m_formView->setHeightForRow(height, index.row(), false);
        // When the last row changes, the control is laid over its handle again.
        if (index.row() + 1 == m_formView->rowNum()) resizeCtrlAnchorViewFrameChange();
    }
}

void CResizeableFormView::formResizeCtrlViewSizeChangeEnd(CFormResizeCtrlView& ctrl) {
    const auto keep = weak_from_this().lock();
    // Without an owner nothing is reported, not even the end.
    const auto d = owner();
    if (!d) return;
    if (m_curResizeCellIndex) {
        const CFormCellIndex index = *m_curResizeCellIndex;
        if (ctrl.type() == CFormResizeCtrlView::TypeCol) {
            // The size reported is read back from the strip, which holds the width after every
            // offset of the drag.
            if (d->responds(CResizeableFormViewDelegateOp::ColWidthDidChange))
                d->resizeableFormViewColAtIndexWidthDidChange(
                    *this, index.col(), m_topControlView->widthForCol(index.col()));
        } else if (d->responds(CResizeableFormViewDelegateOp::RowHeightDidChange)) {
            d->resizeableFormViewRowAtIndexHeightDidChange(
                *this, index.row(), m_leftControlView->heightForRow(index.row()));
        }
    }
    // The end is sent after any size report, even when no handle was armed.
    if (d->responds(CResizeableFormViewDelegateOp::DidEndResize))
        d->resizeableFormViewDidEndResize(*this);
}

// --- The grids ---------------------------------------------------------------------------

std::shared_ptr<CFormCellView> CResizeableFormView::freezeFormViewCellAtIndex(
    CFreezeFormView& grid, const CFormCellIndex& index) {
    // Table cells come only from the owner; the result is null when there is no owner.
    if (&grid == m_formView.get()) {
        const auto d = owner();
        return d ? d->freezeFormViewCellAtIndex(grid, index) : nullptr;
    }
    const bool rows = &grid == m_leftControlView.get();
    // Handle cells are reused by identifier; a new one is made when the grid returns none.
    auto cell = grid.dequeueReusableCellWithIdentifier(kHandleIdentifier, &index);
    if (!cell) cell = std::make_shared<CFormCellView>(kHandleIdentifier);
    cell->setHighlightable(false);
    const auto& label = cell->textLable();
    // The label shows the zero-based index, so row 0 reads 0.
    label->setText(resizeableHandleText(rows ? index.row() : index.col()));
    label->setNumberOfLines(1);
    label->setAdjustsFontSizeToFitWidth(true);
    // Numbers of three digits still fit the 20-point handles.
    label->setMinimumScaleFactor(kResizeableHandleMinScale);
    // Every handle except the last draws a separator on its far edge.
    if (rows) {
        cell->setBorderMask(index.row() + 1 == grid.rowNum() ? 0 : CFormCellView::BorderBottom);
    } else {
        cell->setBorderMask(index.col() + 1 == grid.colNum() ? 0 : CFormCellView::BorderRight);
    }
    return cell;
}

void CResizeableFormView::freezeFormViewDidClickCellAtIndex(CFreezeFormView& grid,
                                                            const CFormCellIndex& index) {
    const auto keep = weak_from_this().lock();
    // The owner hears a table tap before the resize is cancelled, so during that callback the
    // resize is still armed.
    if (&grid == m_formView.get()) {
        if (const auto d = owner(); d && d->responds(CFreezeFormViewDelegateOp::DidClickCell))
            d->freezeFormViewDidClickCellAtIndex(grid, index);
        cancelResize();
        return;
    }
    // Any tap on a strip arms a resize on that handle.
    startResize(grid, index);
}

CGFloat CResizeableFormView::freezeFormViewHeightForRow(CFreezeFormView& grid, uint32_t row) {
    // Column-strip rows are fixed at 20 points. The table and the row strip ask the owner for
    // heights, so their rows match, and fall back to the default height.
    if (&grid == m_topControlView.get()) return kHandleSize;
    const auto d = owner();
    if (!d || !d->responds(CFreezeFormViewDelegateOp::HeightForRow))
        return CFormView::kDefaultRowHeight;
    return d->freezeFormViewHeightForRow(grid, row);
}

CGFloat CResizeableFormView::freezeFormViewWidthForCol(CFreezeFormView& grid, uint32_t col) {
    // Row-strip columns are fixed at 20 points; the table and the column strip ask the owner, so
    // their widths match.
    if (&grid == m_leftControlView.get()) return kHandleSize;
    const auto d = owner();
    if (!d || !d->responds(CFreezeFormViewDelegateOp::WidthForCol))
        return CFormView::kDefaultColWidth;
    return d->freezeFormViewWidthForCol(grid, col);
}

void CResizeableFormView::freezeFormViewContentOffsetChange(CFreezeFormView& grid, CGPoint offset) {
    // Scrolling the table moves each strip along its own axis only. For example, a table offset of
    // (120,300) gives the column strip (120,0) and the row strip (0,300). Scrolling a strip moves
    // the table on that axis and keeps its other coordinate.
    if (&grid == m_formView.get()) {
        m_topControlView->scrollToFormContentOffset(CGPointMake(offset.x, 0));
        m_leftControlView->scrollToFormContentOffset(CGPointMake(0, offset.y));
    } else if (&grid == m_topControlView.get()) {
        m_formView->scrollToFormContentOffset(
            CGPointMake(offset.x, m_formView->formContentOffset().y));
    } else if (&grid == m_leftControlView.get()) {
        m_formView->scrollToFormContentOffset(
            CGPointMake(m_formView->formContentOffset().x, offset.y));
    } else {
        // Offsets from any other grid are ignored and leave the control where it is.
        return;
    }
    // The handle has moved on screen, so the control follows it.
    if (m_curResizeCellIndex) resizeCtrlAnchorViewFrameChange();
}

void CResizeableFormView::freezeFormViewContentSizeChange(CFreezeFormView& grid, CGSize size) {
    // Only the table's size changes matter, and only while a resize is armed.
    if (&grid != m_formView.get() || !m_curResizeCellIndex || !m_resizeCtrlView) return;
    const CGFloat border = 2 * m_formView->borderSize();
    const CGSize now = m_resizeCtrlView->contentSize();
    if (m_resizeCtrlView->type() == CFormResizeCtrlView::TypeCol) {
        // The control's length across the table follows the table's content size plus twice the
        // table's border; its thickness is kept.
        m_resizeCtrlView->setContentSize(CGSizeMake(now.width, size.height + border));
    } else {
        m_resizeCtrlView->setContentSize(CGSizeMake(size.width + border, now.height));
    }
}

// --- The outer scroll view ---------------------------------------------------------------

void CResizeableFormView::scrollViewDidScroll(UIScrollView& scrollView) {
    if (&scrollView != m_scrollView.get()) return;
    // Outer-scroll bounce moves the strips and the table, so the mask and the anchor are
    // recomputed while the control shows.
    if (!m_resizeCtrlView || m_resizeCtrlView->isHidden() || !m_curResizeCellIndex) return;
    m_resizeCtrlView->setMaskFrame(maskFrameForResize());
    resizeCtrlAnchorViewFrameChange();
}

void CResizeableFormView::scrollViewDidEndDragging(UIScrollView& scrollView, bool) {
    // Without vertical bounce (not resizeable) the view cannot be pulled that far.
    if (&scrollView != m_scrollView.get()) return;
    const CGPoint offset = scrollView.contentOffset();
    // Example: pulling down 60 points leaves an offset y of -60, which is below -50 and toggles
    // the strips; a 40-point pull does nothing. A horizontal pull also counts.
    if (offset.x < -kPullToToggle || offset.y < -kPullToToggle) setShowCtrlView(!m_showCtrlView);
}
