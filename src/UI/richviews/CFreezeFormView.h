#pragma once
// A spreadsheet table whose header rows, footer rows (a totals row, say) and first columns
// stay in place while the body scrolls. It is made of up to six grid panes in three bands
// of rows (header, body, footer) and two bands of columns (frozen, scrolling); the panes
// that scroll are kept in step, so the header follows the body sideways and the frozen
// columns follow it up and down. A frame with rounded corners is drawn around the content
// that is actually shown, which shrinks to the content when the table is smaller than the
// view, and thin shadow strips show along the frozen edges while the body is scrolled away
// from them.
//
// The owner speaks in whole-grid indexes: (0, 0) is the top-left cell of the whole table,
// whichever pane shows it. The owner sets the five counts and the delegate, then reloads
// (putting the grid into a superview reloads it). Frozen counts larger than the table are
// cut down when the panes are built, so that no row shows twice: the header takes at most
// every row and the footer what the header leaves. Indexes outside the table give none or
// nothing.
//
// The grid is made with std::make_shared: it is the delegate of its own panes.

#include <cstdint>
#include <memory>

#include "CFormCellIndex.h"
#include "CFormCellView.h"
#include "CFormView.h"
#include "CGradientView.h"
#include "UIColor.h"
#include "UIScrollView.h"
#include "UIView.h"

class CFreezeFormView;

enum class CFreezeFormViewDelegateOp {
    DidClickCell,
    HeightForRow,
    WidthForCol,
    ContentOffsetChange,
    ContentSizeChange,
};

class CFreezeFormViewDelegate : public UIScrollViewDelegate,
                                public OptionalMethods<CFreezeFormViewDelegateOp> {
public:
    using OptionalMethods<UIScrollViewDelegateOp>::responds;
    using OptionalMethods<CFreezeFormViewDelegateOp>::responds;

    // Whenever a pane needs the cell of a visible slot; none leaves the slot empty.
    virtual std::shared_ptr<CFormCellView> freezeFormViewCellAtIndex(
        CFreezeFormView& formView, const CFormCellIndex& index) = 0;
    // After a tap, once the grid's selection moved to the cell.
    virtual void freezeFormViewDidClickCellAtIndex(CFreezeFormView&, const CFormCellIndex&) {}
    // Asked by every pane that shows the row (column), so the answer must depend only on
    // the row (column); 40 (80) points when not answered.
    virtual CGFloat freezeFormViewHeightForRow(CFreezeFormView&, uint32_t /*row*/) {
        return CFormView::kDefaultRowHeight;
    }
    virtual CGFloat freezeFormViewWidthForCol(CFreezeFormView&, uint32_t /*col*/) {
        return CFormView::kDefaultColWidth;
    }
    // After any pane scrolled and the others followed: the body pane's offset.
    virtual void freezeFormViewContentOffsetChange(CFreezeFormView&, CGPoint /*offset*/) {}
    // During a scroll, when the size of the shown content changes, before it is applied.
    virtual void freezeFormViewContentSizeChange(CFreezeFormView&, CGSize /*size*/) {}

protected:
    using OptionalMethods<UIScrollViewDelegateOp>::setResponds;
    using OptionalMethods<CFreezeFormViewDelegateOp>::setResponds;
};

class CFreezeFormView : public UIView, public CFormViewDelegate {
public:
    static constexpr CGFloat kSepThickness = 5;
    static constexpr uint32_t kFrameColor = 0xD2D8DF;
    static constexpr uint32_t kHeaderColor = 0x5FA5D4;
    static constexpr uint32_t kFocusColor = 0x88CC6E;
    static constexpr CGFloat kOddRowWhite = 0.95;

    // Not opaque, styled, a 1-point border and 3-point corners; no panes before a reload.
    explicit CFreezeFormView(CGRect frame = CGRect{});
    ~CFreezeFormView() override;

    std::string className() const override { return "CFreezeFormView"; }

    using OptionalMethods<UIScrollViewDelegateOp>::responds;
    using OptionalMethods<CFormViewDelegateOp>::responds;

    const std::weak_ptr<CFreezeFormViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CFreezeFormViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // The counts the panes are built from at the next reload.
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

    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool hasBorder) { m_hasBorder = hasBorder; }
    // 1: the grid colours its cells (header, zebra rows, grid lines, focus); 0 leaves the
    // colours to the owner.
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }
    CGFloat borderSize() const { return m_borderSize; }
    // The content moves inside the frame's new width.
    void setBorderSize(CGFloat size);
    // Kept for the owner; the frame is drawn in its own fixed colour.
    const std::shared_ptr<UIColor>& borderColor() const { return m_borderColor; }
    void setBorderColor(std::shared_ptr<UIColor> color) { m_borderColor = std::move(color); }
    CGFloat borderCornerRadius() const { return m_borderCornerRadius; }
    void setBorderCornerRadius(CGFloat radius);

    // The view holding the panes and strips, and the view that clips it to the frame.
    const std::shared_ptr<UIView>& contentView() const { return m_contentView; }
    const std::shared_ptr<UIView>& maskView() const { return m_maskView; }
    CGRect contentFrame() const { return m_maskView->frame(); }

    // The panes; none for a band that does not exist.
    const std::shared_ptr<CFormView>& leftTopFormView() const { return m_leftTopFormView; }
    const std::shared_ptr<CFormView>& topMiddleFormView() const { return m_topMiddleFormView; }
    const std::shared_ptr<CFormView>& leftMiddleFormView() const { return m_leftMiddleFormView; }
    const std::shared_ptr<CFormView>& middleFormView() const { return m_middleFormView; }
    const std::shared_ptr<CFormView>& leftBottomFormView() const { return m_leftBottomFormView; }
    const std::shared_ptr<CFormView>& bottomMiddleFormView() const {
        return m_bottomMiddleFormView;
    }
    // The shadow strips right of the frozen columns, below the header and above the footer.
    const std::shared_ptr<CGradientView>& leftMiddleSepView() const { return m_leftMiddleSepView; }
    const std::shared_ptr<CGradientView>& topMiddleSepView() const { return m_topMiddleSepView; }
    const std::shared_ptr<CGradientView>& bottomMiddleSepView() const {
        return m_bottomMiddleSepView;
    }
    // The edges of the frozen bands: (frozen width, header height) and (frozen width, top of
    // the footer).
    CGPoint leftTopSepPoint() const { return m_leftTopSepPoint; }
    CGPoint leftBottomSepPoint() const { return m_leftBottomSepPoint; }

    // Rebuilds the panes and strips from the counts and the delegate, then lays them out.
    void reload();
    // Places the panes and strips for the view's size and the panes' sizes.
    void adjustFormViewFrame();

    // Sizes held by the pane band that shows the row (column); 0 outside the table.
    CGFloat heightForRow(uint32_t row) const;
    CGFloat widthForCol(uint32_t col) const;
    // Sets the size in every pane that shows the row (column); rows and frozen columns lay
    // the panes out again, other columns not (the shown size follows at the next scroll).
    void setHeightForRow(CGFloat height, uint32_t row, bool animated);
    void setWidthForCol(CGFloat width, uint32_t col, bool animated);

    // Index mapping between the whole grid and the panes.
    CFormCellIndexPtr realIndexWithIndexInFormView(const CFormCellIndex* index,
                                                   const CFormView* formView) const;
    CFormCellIndexPtr realIndexWithIndex(const CFormCellIndex* index) const;
    std::shared_ptr<CFormView> formViewForIndex(const CFormCellIndex* index) const;

    // A parked cell of the pane that shows the index, or none.
    std::shared_ptr<CFormCellView> dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                     const CFormCellIndex* index);
    std::shared_ptr<CFormCellView> cellAtIndex(const CFormCellIndex* index) const;
    // Searches the body first, then the top middle, left middle, left top, left bottom and
    // bottom middle panes.
    CFormCellIndexPtr indexForCell(const CFormCellView* cell) const;
    void scrollToIndex(const CFormCellIndex* index, bool animated);
    // The header follows in x, the frozen columns in y.
    void scrollToFormContentOffset(CGPoint offset);
    CGPoint formContentOffset() const;
    // The body pane's frame in the content view.
    CGRect notFreezeContentFrame() const;
    // The size of the content that is actually shown; the frame is drawn around it.
    CGSize contentDisplaySize() const;
    CGSize curContentDisplaySize() const { return m_curContentDisplaySize; }
    void setCurContentDisplaySize(CGSize size);

    // One selection across the whole table.
    const CFormCellIndexPtr& curSelectedIndex() const { return m_curSelectedIndex; }
    void setCurSelectedIndex(CFormCellIndexPtr index);

    // Colours the cell for its place in the pane (style 1 only).
    void updateCellUI(CFormCellView& cell, const CFormCellIndex& index, const CFormView& formView);

    // --- As the panes' delegate ----------------------------------------------------------
    uint32_t numberOfRowsWithFormView(CFormView& formView) override;
    uint32_t numberOfColsWithFormView(CFormView& formView) override;
    std::shared_ptr<CFormCellView> formViewCellAtIndex(CFormView& formView,
                                                       const CFormCellIndex& index) override;
    void formViewDidClickCellAtIndex(CFormView& formView, const CFormCellIndex& index) override;
    CGFloat formViewHeightForRow(CFormView& formView, uint32_t row) override;
    CGFloat formViewWidthForCol(CFormView& formView, uint32_t col) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;

    void didMoveToSuperview() override;
    void drawRect(CGRect rect) override;

protected:
    void resizeSubviewsWithOldSize(CGSize oldSize) override;

private:
    std::shared_ptr<CFreezeFormViewDelegate> formDelegate() const { return m_delegate.lock(); }
    uint32_t bodyRows() const { return m_builtRows - m_builtTop - m_builtBottom; }
    bool contains(const CFormCellIndex& index) const {
        return index.row() < m_builtRows && index.col() < m_builtCols;
    }
    // The pane's place in the whole grid.
    struct Band {
        uint32_t rows = 0;
        uint32_t cols = 0;
        uint32_t firstRow = 0;
        uint32_t firstCol = 0;
    };
    Band bandOf(const CFormView* formView) const;
    CFormCellIndexPtr wholeIndex(const CFormView& formView, uint32_t row, uint32_t col) const;
    void placeMaskAndContent();
    // The shown size computed again; the delegate is told of a change before it applies.
    void followShownSize();
    void removePanes();

    CGPoint m_leftTopSepPoint;
    CGPoint m_leftBottomSepPoint;
    std::shared_ptr<CGradientView> m_leftMiddleSepView;
    std::shared_ptr<CGradientView> m_topMiddleSepView;
    std::shared_ptr<CGradientView> m_bottomMiddleSepView;
    std::shared_ptr<UIView> m_maskView;
    bool m_hasBorder = false;
    std::weak_ptr<CFreezeFormViewDelegate> m_delegate;
    std::shared_ptr<UIView> m_contentView;
    CFormCellIndexPtr m_curSelectedIndex;
    uint32_t m_rowNum = 0;
    uint32_t m_colNum = 0;
    uint32_t m_freezeTopRowNum = 0;
    uint32_t m_freezeColNum = 0;
    uint32_t m_freezeBottomRowNum = 0;
    int m_style = 1;
    CGFloat m_borderSize = 1;
    std::shared_ptr<UIColor> m_borderColor;
    CGFloat m_borderCornerRadius = 3;
    std::shared_ptr<CFormView> m_leftTopFormView;
    std::shared_ptr<CFormView> m_topMiddleFormView;
    std::shared_ptr<CFormView> m_leftMiddleFormView;
    std::shared_ptr<CFormView> m_middleFormView;
    std::shared_ptr<CFormView> m_leftBottomFormView;
    std::shared_ptr<CFormView> m_bottomMiddleFormView;
    CGSize m_curContentDisplaySize;

    // The counts the panes were built from (frozen counts cut to the table).
    uint32_t m_builtRows = 0;
    uint32_t m_builtCols = 0;
    uint32_t m_builtTop = 0;
    uint32_t m_builtLeft = 0;
    uint32_t m_builtBottom = 0;
    // Set while the panes follow one that scrolled: their own scroll notices are not news.
    bool m_following = false;
};
