#pragma once
// One scrolling pane of a spreadsheet grid: rows and columns whose sizes and cell views come
// from a delegate. Only the cells that meet the visible area are subviews; cells that
// scroll out are parked in stacks by reuse identifier and handed back to the delegate when
// it dequeues one. A finger on a selectable cell presses it; lifting the finger selects the
// cell and tells the delegate of the click; any movement of the finger, or a drag of the
// pane, ends the press without either.
//
// The pane loads its visible cells on reload (whenever it is put into a superview), after
// every change of the content offset and after every change of its frame, so a pane whose
// frame is set after its first reload shows its cells at once.
//
// Indexes outside the grid give none, the zero rectangle or nothing; a pane without rows or
// without columns loads no cells and ignores touches; sizes below 0 or not numbers count
// as 0.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CFormCellIndex.h"
#include "CFormCellView.h"
#include "UIScrollView.h"

class CFormView;

enum class CFormViewDelegateOp { DidClickCell, HeightForRow, WidthForCol };

// The pane's delegate is also its scroll view's delegate: one object hears both.
class CFormViewDelegate : public UIScrollViewDelegate, public OptionalMethods<CFormViewDelegateOp> {
public:
    using OptionalMethods<UIScrollViewDelegateOp>::responds;
    using OptionalMethods<CFormViewDelegateOp>::responds;

    // Asked at every reload, rows first.
    virtual uint32_t numberOfRowsWithFormView(CFormView& formView) = 0;
    virtual uint32_t numberOfColsWithFormView(CFormView& formView) = 0;
    // Asked whenever a slot of the visible range holds no cell; none leaves the slot empty
    // until the next load.
    virtual std::shared_ptr<CFormCellView> formViewCellAtIndex(CFormView& formView,
                                                               const CFormCellIndex& index) = 0;
    // After a tap on a selectable cell, once the selection has moved to it.
    virtual void formViewDidClickCellAtIndex(CFormView&, const CFormCellIndex&) {}
    // Asked for every row (column) at reload; 40 (80) points when not answered.
    virtual CGFloat formViewHeightForRow(CFormView&, uint32_t /*row*/) { return 40; }
    virtual CGFloat formViewWidthForCol(CFormView&, uint32_t /*col*/) { return 80; }

protected:
    using OptionalMethods<UIScrollViewDelegateOp>::setResponds;
    using OptionalMethods<CFormViewDelegateOp>::setResponds;
};

class CFormView : public UIScrollView {
public:
    static constexpr const char* kDefaultReuseIdentifier = "CFORM_CELL_DEF_REUSE_IDENTIFIER";
    static constexpr CGFloat kDefaultRowHeight = 40;
    static constexpr CGFloat kDefaultColWidth = 80;
    static constexpr double kResizeDuration = 0.25;

    // Not opaque, without scroll indicators, empty until the first reload.
    explicit CFormView(CGRect frame = CGRect{});
    ~CFormView() override;

    std::string className() const override { return "CFormView"; }

    const std::weak_ptr<CFormViewDelegate>& formDelegate() const { return m_formDelegate; }
    // Sets the scroll view's delegate too.
    void setDelegate(std::weak_ptr<CFormViewDelegate> delegate);

    uint32_t rowNumber() const { return m_rowNumber; }
    uint32_t colNumber() const { return m_colNumber; }
    // Row heights and column widths, and the start of each row and column in content
    // coordinates with the total as the last entry.
    const std::vector<CGFloat>& arRowHeight() const { return m_arRowHeight; }
    const std::vector<CGFloat>& arColWidth() const { return m_arColWidth; }
    const std::vector<CGFloat>& arRowStartY() const { return m_arRowStartY; }
    const std::vector<CGFloat>& arColStartX() const { return m_arColStartX; }
    // The loaded range, corners inclusive.
    const CFormCellIndexPtr& curLeftTopIndex() const { return m_curLeftTopIndex; }
    const CFormCellIndexPtr& curRightBottomIndex() const { return m_curRightBottomIndex; }
    // The cell under a finger that is still down; none otherwise.
    const CFormCellIndexPtr& curHighlightIndex() const { return m_curHighlightIndex; }
    // One row of slots per row, a slot per column: the loaded cell or none.
    const std::vector<std::vector<std::shared_ptr<CFormCellView>>>& arCellViews() const {
        return m_arCellViews;
    }
    // Parked cells by reuse identifier, the last parked at the back.
    const std::map<std::string, std::vector<std::shared_ptr<CFormCellView>>>& dicReuseCellViews()
        const {
        return m_dicReuseCellViews;
    }

    // Discards every cell (loaded and parked), asks the delegate again and loads the
    // visible cells.
    void reload();
    // The first part of a reload: cells dropped, counts and sizes asked, range at (0, 0).
    void prepareReload();
    // Parks the cells that left the visible range and asks for those that entered it.
    void loadVisibleCells();
    // Parks the cell under its reuse identifier (the default key when it has none).
    void addCellToReuseDictionary(const std::shared_ptr<CFormCellView>& cell);
    // The last cell parked under the identifier (the default key when empty); none when
    // none is parked.
    std::shared_ptr<CFormCellView> dequeueReusableCellWithIdentifier(const std::string& identifier);

    // The cell under a point of the visible area: a point on the line between two rows
    // lies in the lower one, a point past the last row (column) in the last. None for a
    // pane without rows or columns.
    CFormCellIndexPtr pointToIndex(CGPoint point) const;
    // The cell's rectangle in content coordinates.
    CGRect cellFrameOfIndex(const CFormCellIndex& index) const;
    // The loaded cell at the index.
    std::shared_ptr<CFormCellView> cellAtIndex(const CFormCellIndex& index) const;
    // Where the cell is loaded (the first row from the top holding it).
    CFormCellIndexPtr indexForCell(const CFormCellView* cell) const;
    void scrollToIndex(const CFormCellIndex& index, bool animated);

    CGFloat heightForRow(uint32_t row) const;
    CGFloat widthForCol(uint32_t col) const;
    // One size changed: later rows (columns) and the content size follow and loaded cells
    // move (over 0.25 s when animated, the newly visible cells loading when it ends).
    void setHeightForRow(CGFloat height, uint32_t row, bool animated);
    void setWidthForCol(CGFloat width, uint32_t col, bool animated);

    const CFormCellIndexPtr& curSelectedIndex() const { return m_curSelectedIndex; }
    // The same cell again changes nothing; none deselects.
    void setCurSelectedIndex(CFormCellIndexPtr index);

    // Ends a press without selecting.
    void cancelTouchSelect();

    void setContentOffset(CGPoint offset) override;
    using UIScrollView::setContentOffset;
    void didMoveToSuperview() override;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    // A new size shows other cells: they load at once.
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    std::shared_ptr<CFormViewDelegate> delegate() const { return m_formDelegate.lock(); }
    bool hasCells() const { return m_rowNumber > 0 && m_colNumber > 0; }
    bool contains(const CFormCellIndex& index) const {
        return index.row() < m_rowNumber && index.col() < m_colNumber;
    }
    std::shared_ptr<CFormCellView>* slot(const CFormCellIndex& index);
    // Rebuilds the starts from `from` on: the start of each entry is the running total.
    static CGFloat restack(std::vector<CGFloat>& starts, const std::vector<CGFloat>& sizes,
                           size_t from);
    // Rebuilds the repositioned frames of the loaded cells from `row` (`col`) on.
    void moveLoadedRows(uint32_t row);
    void moveLoadedCols(uint32_t col);
    // Runs the repositioning at once and loads, or animates it and loads at its end.
    void applyResize(const std::function<void()>& reposition, bool animated);

    uint32_t m_rowNumber = 0;
    uint32_t m_colNumber = 0;
    CFormCellIndexPtr m_curSelectedIndex;
    std::vector<CGFloat> m_arRowHeight;
    std::vector<CGFloat> m_arColWidth;
    std::vector<CGFloat> m_arRowStartY;
    std::vector<CGFloat> m_arColStartX;
    CFormCellIndexPtr m_curLeftTopIndex;
    CFormCellIndexPtr m_curRightBottomIndex;
    CFormCellIndexPtr m_curHighlightIndex;
    std::vector<std::vector<std::shared_ptr<CFormCellView>>> m_arCellViews;
    std::map<std::string, std::vector<std::shared_ptr<CFormCellView>>> m_dicReuseCellViews;
    std::weak_ptr<CFormViewDelegate> m_formDelegate;
};
