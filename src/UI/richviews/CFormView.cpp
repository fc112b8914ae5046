/*
 * Lays out a scrollable grid of cell views supplied by a delegate. A reload asks the delegate for
 * counts and sizes, builds running start offsets and sets the content size from their totals. Each
 * scroll or resize of the pane runs loadVisibleCells, which maps the visible corners to indexes,
 * parks cells that left the range in a reuse pool keyed by identifier, and asks the delegate for
 * missing ones. Row and column size changes restack the offsets from the changed entry on and move
 * the loaded cells, optionally animated. A press highlights a selectable cell, and a release
 * selects it and tells the delegate; a move or a pane drag cancels the press.
 */
#include "CFormView.h"

#include <algorithm>
#include <cmath>

#include "UITouch.h"

namespace {

// Sizes that are negative or not numbers count as 0, so that starts never decrease.
CGFloat validSize(CGFloat size) {
    // NaN fails the finite test and -5 fails the sign test; both become 0.
    return std::isfinite(size) && size > 0 ? size : 0;
}

}  // namespace

CFormView::CFormView(CGRect frame)
    : UIScrollView(frame),
      m_curLeftTopIndex(CFormCellIndex::indexWithtRow(0, 0)),
      m_curRightBottomIndex(CFormCellIndex::indexWithtRow(0, 0)) {
    setOpaque(false);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    // A drag of the pane cancels the touches of its content, and so the press.
    cancelContentTouchesHook = [](UIScrollView& scroll) {
        static_cast<CFormView&>(scroll).cancelTouchSelect();
    };
}

CFormView::~CFormView() = default;

void CFormView::setDelegate(std::weak_ptr<CFormViewDelegate> delegate) {
    m_formDelegate = delegate;
    // The form delegate doubles as the scroll delegate; if it has already expired, the scroll view
    // gets an empty one.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
}

// --- Reload ------------------------------------------------------------------------------

void CFormView::prepareReload() {
    // Every loaded cell leaves the pane and the reuse pool is emptied, so dequeue never hands out
    // a cell from before the reload.
    for (auto& row : m_arCellViews)
        for (auto& cell : row)
            if (cell) cell->removeFromSuperview();
    m_arCellViews.clear();
    m_dicReuseCellViews.clear();
    m_curHighlightIndex.reset();

    const auto formDelegate = delegate();
    // With no delegate the grid is 0 by 0.
    m_rowNumber = formDelegate ? formDelegate->numberOfRowsWithFormView(*this) : 0;
    m_colNumber = formDelegate ? formDelegate->numberOfColsWithFormView(*this) : 0;
    // One slot per cell, each null until loadVisibleCells fills it.
    m_arCellViews.assign(m_rowNumber, std::vector<std::shared_ptr<CFormCellView>>(m_colNumber));

    // Sizes come from the delegate only if it answers that call; otherwise every row or column
    // gets the default.
    const bool rowSizes = formDelegate && formDelegate->responds(CFormViewDelegateOp::HeightForRow);
    const bool colSizes = formDelegate && formDelegate->responds(CFormViewDelegateOp::WidthForCol);
    m_arRowHeight.clear();
    m_arColWidth.clear();
    for (uint32_t r = 0; r < m_rowNumber; ++r)
        m_arRowHeight.push_back(rowSizes ? validSize(formDelegate->formViewHeightForRow(*this, r))
                                         : kDefaultRowHeight);
    for (uint32_t c = 0; c < m_colNumber; ++c)
        m_arColWidth.push_back(colSizes ? validSize(formDelegate->formViewWidthForCol(*this, c))
                                        : kDefaultColWidth);
    // Starts have one entry more than sizes, and the last one holds the total, which becomes the
    // content size; heights 30, 0, 50 give starts 0, 30, 30, 80.
    m_arRowStartY.assign(m_rowNumber + size_t{1}, 0);
    m_arColStartX.assign(m_colNumber + size_t{1}, 0);
    restack(m_arRowStartY, m_arRowHeight, 0);
    restack(m_arColStartX, m_arColWidth, 0);

    // With the range reset to the first cell, the next parking pass finds only empty slots.
    m_curLeftTopIndex = CFormCellIndex::indexWithtRow(0, 0);
    m_curRightBottomIndex = CFormCellIndex::indexWithtRow(0, 0);
}

CGFloat CFormView::restack(std::vector<CGFloat>& starts, const std::vector<CGFloat>& sizes,
                           size_t from) {
    // Entries before from stay as they are, since only sizes from that index on changed; starts
    // must hold sizes.size() + 1 entries.
    CGFloat total = starts[from];
    for (size_t i = from; i < sizes.size(); ++i) {
        starts[i] = total;
        total += sizes[i];
    }
    // Example: sizes 30, 40, 50 with from = 1 and starts[1] = 30 give starts 0, 30, 70, 120 and
    // return 120.
    starts[sizes.size()] = total;
    return total;
}

void CFormView::reload() {
    prepareReload();
    // The content size is the two totals; cells load only when hasCells allows it.
    setContentSize(CGSizeMake(m_arColStartX.back(), m_arRowStartY.back()));
    if (hasCells()) loadVisibleCells();
}

void CFormView::didMoveToSuperview() {
    UIScrollView::didMoveToSuperview();
    // Reloading on entering a superview asks the delegate once the pane is in a view hierarchy.
    if (superview()) reload();
}

void CFormView::setContentOffset(CGPoint offset) {
    UIScrollView::setContentOffset(offset);
    // Every change of scroll position can change the visible range.
    if (hasCells()) loadVisibleCells();
}

void CFormView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIScrollView::resizeSubviewsWithOldSize(oldSize);
    // A new bounds size changes the visible range; the empty check skips panes that have not been
    // reloaded yet.
    if (hasCells() && !m_arCellViews.empty()) loadVisibleCells();
}

// --- Loading and reuse -------------------------------------------------------------------

std::shared_ptr<CFormCellView>* CFormView::slot(const CFormCellIndex& index) {
    if (!contains(index) || index.row() >= m_arCellViews.size()) return nullptr;
    auto& row = m_arCellViews[index.row()];
    return index.col() < row.size() ? &row[index.col()] : nullptr;
}

void CFormView::loadVisibleCells() {
    // Nothing is touched unless the slot grid has a row for every counted row.
    if (!hasCells() || m_arCellViews.size() != m_rowNumber) return;
    const CGSize size = bounds().size;
    // The corners are in view coordinates; pointToIndex adds the offset and clamps points past the
    // grid to the last row or column.
    const auto leftTop = pointToIndex(CGPointMake(0, 0));
    const auto rightBottom = pointToIndex(CGPointMake(size.width, size.height));

    // Park what left the range (the old range is clamped to the grid it was loaded in).
    const uint32_t oldTop = m_curLeftTopIndex->row();
    const uint32_t oldLeft = m_curLeftTopIndex->col();
    const uint32_t oldBottom = std::min(m_curRightBottomIndex->row(), m_rowNumber - 1);
    const uint32_t oldRight = std::min(m_curRightBottomIndex->col(), m_colNumber - 1);
    for (uint32_t r = oldTop; r <= oldBottom; ++r) {
        const bool rowInside = r >= leftTop->row() && r <= rightBottom->row();
        for (uint32_t c = oldLeft; c <= oldRight; ++c) {
            // Cells still inside the new range stay where they are.
            if (rowInside && c >= leftTop->col() && c <= rightBottom->col()) continue;
            auto& cell = m_arCellViews[r][c];
            if (!cell) continue;
            // The cell is pooled by identifier and its slot emptied, so the delegate is asked
            // again if that index comes back into view.
            addCellToReuseDictionary(cell);
            cell->removeFromSuperview();
            cell.reset();
        }
    }

    m_curLeftTopIndex = leftTop;
    m_curRightBottomIndex = rightBottom;

    const auto formDelegate = delegate();
    if (!formDelegate) return;
    for (uint32_t r = leftTop->row(); r <= rightBottom->row(); ++r) {
        for (uint32_t c = leftTop->col(); c <= rightBottom->col(); ++c) {
            // The delegate may reload the pane from inside its answer.
            if (r >= m_arCellViews.size() || c >= m_arCellViews[r].size()) return;
            // Only empty slots ask the delegate; cells kept from the previous range are not
            // requested again.
            if (m_arCellViews[r][c]) continue;
            const auto index = CFormCellIndex::indexWithtRow(r, c);
            auto cell = formDelegate->formViewCellAtIndex(*this, *index);
            // The bounds are checked again after the delegate's answer; a null cell leaves the
            // slot empty, to be asked for on the next call.
            if (!cell || r >= m_arCellViews.size() || c >= m_arCellViews[r].size()) continue;
            // The selection is set on every load, so a reused cell shows its new index's state,
            // not the state of the index it showed before.
            cell->setSelected(sameCellIndex(m_curSelectedIndex.get(), index.get()));
            m_arCellViews[r][c] = cell;
            cell->setFrame(cellFrameOfIndex(*index));
            addSubview(cell);
        }
    }
}

void CFormView::addCellToReuseDictionary(const std::shared_ptr<CFormCellView>& cell) {
    if (!cell) return;
    const std::string& id = cell->reuseIdentifier();
    // Cells without an identifier share the default pool, which a dequeue with an empty identifier
    // also uses.
    m_dicReuseCellViews[id.empty() ? kDefaultReuseIdentifier : id].push_back(cell);
}

std::shared_ptr<CFormCellView> CFormView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
    const auto found =
        m_dicReuseCellViews.find(identifier.empty() ? kDefaultReuseIdentifier : identifier);
    if (found == m_dicReuseCellViews.end() || found->second.empty()) return nullptr;
    // The most recently parked cell is taken out of the pool, so it is never handed out twice;
    // with none parked the result is null.
    auto cell = std::move(found->second.back());
    found->second.pop_back();
    return cell;
}

// --- Geometry ----------------------------------------------------------------------------

CFormCellIndexPtr CFormView::pointToIndex(CGPoint point) const {
    if (!hasCells()) return nullptr;
    const CGPoint offset = contentOffset();
    // The first entry whose end lies below the point; past the last, the last. The starts
    // never decrease, so the search halves instead of scanning.
    auto find = [](const std::vector<CGFloat>& starts, CGFloat value, uint32_t count) {
        // Example: starts 0, 30, 70, 120 and y = 45: the first end above 45 is 70, one past the
        // first end, so row 1; y = 30 also gives row 1, since an equal end is not above it; y =
        // 500 gives 3, clamped to 2.
        const auto end = std::upper_bound(starts.begin() + 1, starts.end(), value);
        return std::min(static_cast<uint32_t>(end - (starts.begin() + 1)), count - 1);
    };
    // The point is relative to the visible area and is shifted by the content offset into content
    // coordinates.
    return CFormCellIndex::indexWithtRow(find(m_arRowStartY, point.y + offset.y, m_rowNumber),
                                         find(m_arColStartX, point.x + offset.x, m_colNumber));
}

CGRect CFormView::cellFrameOfIndex(const CFormCellIndex& index) const {
    // Frames are in content coordinates; an index outside the grid gets a zero rect.
    if (!contains(index)) return CGRectZero;
    return CGRectMake(m_arColStartX[index.col()], m_arRowStartY[index.row()],
                      m_arColWidth[index.col()], m_arRowHeight[index.row()]);
}

std::shared_ptr<CFormCellView> CFormView::cellAtIndex(const CFormCellIndex& index) const {
    if (!contains(index) || index.row() >= m_arCellViews.size()) return nullptr;
    const auto& row = m_arCellViews[index.row()];
    return index.col() < row.size() ? row[index.col()] : nullptr;
}

// Only loaded cells are found; a parked cell or an unknown one gives null.
CFormCellIndexPtr CFormView::indexForCell(const CFormCellView* cell) const {
    if (!cell) return nullptr;
    for (size_t r = 0; r < m_arCellViews.size(); ++r) {
        const auto& row = m_arCellViews[r];
        const auto found = std::find_if(row.begin(), row.end(), [cell](const auto& slotCell) {
            return slotCell.get() == cell;
        });
        if (found != row.end())
            return CFormCellIndex::indexWithtRow(static_cast<uint32_t>(r),
                                                 static_cast<uint32_t>(found - row.begin()));
    }
    return nullptr;
}

void CFormView::scrollToIndex(const CFormCellIndex& index, bool animated) {
    if (!contains(index)) return;
    scrollRectToVisible(cellFrameOfIndex(index), animated);
}

CGFloat CFormView::heightForRow(uint32_t row) const {
    // Rows outside the grid read as height 0.
    return row < m_arRowHeight.size() ? m_arRowHeight[row] : 0;
}

CGFloat CFormView::widthForCol(uint32_t col) const {
    return col < m_arColWidth.size() ? m_arColWidth[col] : 0;
}

// --- Resizing ----------------------------------------------------------------------------

void CFormView::setHeightForRow(CGFloat height, uint32_t row, bool animated) {
    if (row >= m_rowNumber || row >= m_arRowHeight.size()) return;
    m_arRowHeight[row] = validSize(height);
    // Restacking starts at this row, because the starts above it do not change; the returned total
    // becomes the content height.
    const CGFloat total = restack(m_arRowStartY, m_arRowHeight, row);
    setContentSize(CGSizeMake(contentSize().width, total));
    // Loaded cells from this row down move to their new starts, then the visible range is loaded
    // again, since a shrink can uncover rows.
    applyResize([this, row] { moveLoadedRows(row); }, animated);
}

void CFormView::setWidthForCol(CGFloat width, uint32_t col, bool animated) {
    if (col >= m_colNumber || col >= m_arColWidth.size()) return;
    m_arColWidth[col] = validSize(width);
    const CGFloat total = restack(m_arColStartX, m_arColWidth, col);
    setContentSize(CGSizeMake(total, contentSize().height));
    applyResize([this, col] { moveLoadedCols(col); }, animated);
}

void CFormView::moveLoadedRows(uint32_t row) {
    if (!hasCells()) return;
    const uint32_t bottom = std::min(m_curRightBottomIndex->row(), m_rowNumber - 1);
    const uint32_t right = std::min(m_curRightBottomIndex->col(), m_colNumber - 1);
    // Only the loaded range is walked, from the changed row (or the top of the range if lower)
    // down; cells keep their x and width.
    for (uint32_t r = std::max(m_curLeftTopIndex->row(), row); r <= bottom; ++r) {
        for (uint32_t c = m_curLeftTopIndex->col(); c <= right; ++c) {
            const auto& cell = m_arCellViews[r][c];
            if (!cell) continue;
            const CGRect f = cell->frame();
            cell->setFrame(
                CGRectMake(f.origin.x, m_arRowStartY[r], f.size.width, m_arRowHeight[r]));
        }
    }
}

void CFormView::moveLoadedCols(uint32_t col) {
    if (!hasCells()) return;
    const uint32_t bottom = std::min(m_curRightBottomIndex->row(), m_rowNumber - 1);
    const uint32_t right = std::min(m_curRightBottomIndex->col(), m_colNumber - 1);
    for (uint32_t r = m_curLeftTopIndex->row(); r <= bottom; ++r) {
        // Only columns from the changed one rightward within the loaded range move; cells keep
        // their y and height.
        for (uint32_t c = std::max(m_curLeftTopIndex->col(), col); c <= right; ++c) {
            const auto& cell = m_arCellViews[r][c];
            if (!cell) continue;
            const CGRect f = cell->frame();
            cell->setFrame(
                CGRectMake(m_arColStartX[c], f.origin.y, m_arColWidth[c], f.size.height));
        }
    }
}

void CFormView::applyResize(const std::function<void()>& reposition, bool animated) {
    // Without animation the cells move and loading follows at once.
    if (!animated) {
        reposition();
        loadVisibleCells();
        return;
    }
    std::weak_ptr<Object> weak = weak_from_this();
    // With animation the moves run inside it and loading waits for the completion; the weak
    // reference lets the completion skip a pane destroyed by then.
    UIView::animateWithDuration(kResizeDuration, reposition, [weak](bool) {
        if (const auto pane = std::static_pointer_cast<CFormView>(weak.lock()))
            pane->loadVisibleCells();
    });
}

// --- Selection and taps ------------------------------------------------------------------

void CFormView::setCurSelectedIndex(CFormCellIndexPtr index) {
    // Selecting the same index again does nothing; a cell that is not loaded gets its state later
    // in loadVisibleCells.
    if (m_curSelectedIndex && index && m_curSelectedIndex->isEqualToIndex(*index)) return;
    if (m_curSelectedIndex) {
        if (const auto cell = cellAtIndex(*m_curSelectedIndex)) cell->setSelected(false);
    }
    m_curSelectedIndex = std::move(index);
    if (m_curSelectedIndex) {
        if (const auto cell = cellAtIndex(*m_curSelectedIndex)) cell->setSelected(true);
    }
}

void CFormView::cancelTouchSelect() {
    // With the press forgotten, the touchesEnded that follows selects nothing.
    if (!m_curHighlightIndex) return;
    if (const auto cell = cellAtIndex(*m_curHighlightIndex)) cell->setSelectedState(false, true);
    m_curHighlightIndex.reset();
}

void CFormView::touchesBegan(const UITouchSet& touches, UIEvent*) {
    if (touches.empty() || !hasCells()) return;
    const CGPoint location = touches.front()->locationInView(this);
    const CGPoint offset = contentOffset();
    // The location is treated as content coordinates: the offset subtracted here is added back by
    // pointToIndex.
    const auto index = pointToIndex(CGPointMake(location.x - offset.x, location.y - offset.y));
    const auto cell = index ? cellAtIndex(*index) : nullptr;
    // A press on a selectable cell only highlights it; a press anywhere else clears the current
    // selection.
    if (cell && cell->selectable()) {
        m_curHighlightIndex = index;
        cell->setSelectedState(true, true);
    } else if (m_curSelectedIndex) {
        if (const auto selected = cellAtIndex(*m_curSelectedIndex)) selected->setSelected(false);
        setCurSelectedIndex(nullptr);
    }
}

void CFormView::touchesMoved(const UITouchSet&, UIEvent*) {
    cancelTouchSelect();
}

void CFormView::touchesCancelled(const UITouchSet&, UIEvent*) {
    cancelTouchSelect();
}

void CFormView::touchesEnded(const UITouchSet&, UIEvent*) {
    // An end with no highlight (a move, a cancel, or a press off a selectable cell) does nothing.
    if (!m_curHighlightIndex) return;
    if (const auto cell = cellAtIndex(*m_curHighlightIndex)) cell->setSelectedState(false, true);
    setCurSelectedIndex(m_curHighlightIndex);
    m_curHighlightIndex.reset();
    // The delegate gets a copy of the selected index, which stays valid even if its answer changes
    // the selection.
    const auto selected = m_curSelectedIndex;
    sendOptional(m_formDelegate, CFormViewDelegateOp::DidClickCell,
                 [&](CFormViewDelegate& d) { d.formViewDidClickCellAtIndex(*this, *selected); });
}
