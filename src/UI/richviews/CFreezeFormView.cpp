/*
 * Lays out a grid split into up to six CFormView panes: a body that scrolls both ways, header and
 * footer bands that follow it sideways, a frozen left column that follows it up and down, and two
 * left corners that no other pane's scroll moves. The grid is the delegate of every pane; it
 * answers each pane's counts, sizes and cells by mapping the pane's local index through that
 * pane's band (row and column counts plus the whole-grid index of its first cell) and then asking
 * its own delegate. reload rebuilds the panes, adjustFormViewFrame places them inside a mask inset
 * by the border, and scrollViewDidScroll keeps the offsets in step, shrinks the mask to the area
 * the cells fill and fades the shadow strips. The m_built counts hold the split made at the last
 * reload, and all index mapping uses them.
 */
#include "CFreezeFormView.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "CGContext.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"

namespace {

// Sizes below 0 count as 0, so that a view too small for its frozen bands gets empty
// panes instead of turned-over rectangles.
CGRect freezeFormNonNegative(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRectMake(x, y, std::max<CGFloat>(0, width), std::max<CGFloat>(0, height));
}

// An absent pane counts as 0, so layout sums need no check for each pane.
CGFloat freezeFormPaneWidth(const std::shared_ptr<CFormView>& pane) {
    return pane ? pane->frame().size.width : 0;
}

CGFloat freezeFormPaneHeight(const std::shared_ptr<CFormView>& pane) {
    return pane ? pane->frame().size.height : 0;
}

}  // namespace

CFreezeFormView::CFreezeFormView(CGRect frame)
    : UIView(frame), m_borderColor(UIColor::lightGrayColor()) {
    setOpaque(false);
    // The grid answers the panes' click and size callbacks and hears every pane's scroll through
    // scrollViewDidScroll.
    CFormViewDelegate::setResponds({CFormViewDelegateOp::DidClickCell,
                                    CFormViewDelegateOp::HeightForRow,
                                    CFormViewDelegateOp::WidthForCol});
    CFormViewDelegate::setResponds({UIScrollViewDelegateOp::DidScroll});
    // The frame follows the shown size.
    setContentMode(UIViewContentMode::Redraw);

    const CGSize size = frame.size;
    // The mask is inset by the border on every side and clips to its bounds with the corner
    // radius; with a 300×200 frame and a border of 2 it lies at (2, 2), 296×196, and the content
    // view fills it.
    m_maskView = std::make_shared<UIView>(freezeFormNonNegative(
        m_borderSize, m_borderSize, size.width - 2 * m_borderSize, size.height - 2 * m_borderSize));
    m_maskView->setOpaque(false);
    m_maskView->layer()->setMasksToBounds(true);
    addSubview(m_maskView);
    m_contentView = std::make_shared<UIView>(
        freezeFormNonNegative(0, 0, size.width - 2 * m_borderSize, size.height - 2 * m_borderSize));
    m_contentView->setOpaque(false);
    m_maskView->addSubview(m_contentView);
    setBorderCornerRadius(m_borderCornerRadius);
    // The shown size starts as the whole content area, so the border drawn before the first reload
    // frames all of it.
    m_curContentDisplaySize = m_contentView->frame().size;
}

CFreezeFormView::~CFreezeFormView() = default;

// --- Border ------------------------------------------------------------------------------

void CFreezeFormView::setBorderSize(CGFloat size) {
    // NaN and negative sizes become 0, and a 0 border is not drawn at all.
    m_borderSize = std::isfinite(size) && size > 0 ? size : 0;
    // The mask and the content view are placed again so that the new inset applies at once.
    placeMaskAndContent();
    setNeedsDisplay();
}

void CFreezeFormView::setBorderCornerRadius(CGFloat radius) {
    m_borderCornerRadius = std::isfinite(radius) && radius > 0 ? radius : 0;
    m_maskView->layer()->setCornerRadius(m_borderCornerRadius);
    setNeedsDisplay();
}

// Restores the mask to the full inset area from the bounds, undoing any shrinking by
// setCurContentDisplaySize; the content view then takes the mask's clamped size.
void CFreezeFormView::placeMaskAndContent() {
    const CGSize size = bounds().size;
    m_maskView->setFrame(freezeFormNonNegative(
        m_borderSize, m_borderSize, size.width - 2 * m_borderSize, size.height - 2 * m_borderSize));
    const CGSize inside = m_maskView->bounds().size;
    m_contentView->setFrame(CGRectMake(0, 0, inside.width, inside.height));
}

// --- Reload ------------------------------------------------------------------------------

void CFreezeFormView::removePanes() {
    // Panes and strips are taken out of the content view and released, so none of the old layout
    // remains before the new one is built.
    for (auto* pane : {&m_middleFormView, &m_topMiddleFormView, &m_leftMiddleFormView,
                       &m_bottomMiddleFormView, &m_leftTopFormView, &m_leftBottomFormView}) {
        if (*pane) (*pane)->removeFromSuperview();
        pane->reset();
    }
    for (auto* strip : {&m_leftMiddleSepView, &m_topMiddleSepView, &m_bottomMiddleSepView}) {
        if (*strip) (*strip)->removeFromSuperview();
        strip->reset();
    }
}

void CFreezeFormView::reload() {
    // The grid's selection is kept; the new panes start without one.
    removePanes();

    // The freeze counts are clamped to the grid, and the footer gets only the rows the header
    // leaves: with 3 rows, 2 frozen at the top and 2 at the bottom, the header keeps 2 and the
    // footer 1.
    m_builtRows = m_rowNum;
    m_builtCols = m_colNum;
    m_builtLeft = std::min(m_freezeColNum, m_colNum);
    m_builtTop = std::min(m_freezeTopRowNum, m_rowNum);
    m_builtBottom = std::min(m_freezeBottomRowNum, m_rowNum - m_builtTop);

    const bool top = m_builtTop > 0;
    const bool left = m_builtLeft > 0;
    const bool bottom = m_builtBottom > 0;
    // The panes ask this grid for their counts while they are added, so each is stored
    // before it is added; a grid not made by make_shared leaves them without a delegate.
    const auto self = std::static_pointer_cast<CFreezeFormView>(weak_from_this().lock());
    // Each pane starts with a zero frame; adjustFormViewFrame places it once all panes exist.
    auto make = [&](std::shared_ptr<CFormView>& pane) {
        pane = std::make_shared<CFormView>(CGRectZero);
        if (self) pane->setDelegate(std::static_pointer_cast<CFormViewDelegate>(self));
    };
    // The body always exists; the bands exist only when they have rows or columns, and each corner
    // needs both of the bands it joins.
    make(m_middleFormView);
    if (top) make(m_topMiddleFormView);
    if (left) make(m_leftMiddleFormView);
    if (bottom) make(m_bottomMiddleFormView);
    if (top && left) make(m_leftTopFormView);
    if (left && bottom) make(m_leftBottomFormView);
    for (const auto* pane : {&m_middleFormView, &m_topMiddleFormView, &m_leftMiddleFormView,
                             &m_bottomMiddleFormView, &m_leftTopFormView, &m_leftBottomFormView}) {
        // A delegate answer may reload the grid: add only what is still this reload's.
        const auto keep = *pane;
        if (keep) m_contentView->addSubview(keep);
    }

    // The strips are added after the panes so they lie above them, and they take no touches, so
    // taps reach the cells below.
    auto strip = [&](std::shared_ptr<CGradientView>& view, int dir) {
        view = std::make_shared<CGradientView>(CGRectZero);
        view->setGradientDir(dir);
        view->setUserInteractionEnabled(false);
        m_contentView->addSubview(view);
    };
    if (left) strip(m_leftMiddleSepView, 0);
    if (top) strip(m_topMiddleSepView, 1);
    if (bottom) strip(m_bottomMiddleSepView, 2);

    // Layout comes last because it reads the content sizes of every pane just built.
    adjustFormViewFrame();
}

void CFreezeFormView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    // Only a move into a superview rebuilds the grid; removal keeps the panes as they are.
    if (superview()) reload();
}

void CFreezeFormView::resizeSubviewsWithOldSize(CGSize oldSize) {
    UIView::resizeSubviewsWithOldSize(oldSize);
    // A new size moves the bands and changes the shown area, so the whole layout is redone.
    adjustFormViewFrame();
}

// --- Layout ------------------------------------------------------------------------------

void CFreezeFormView::adjustFormViewFrame() {
    // X is the frozen column's width, T the header's height and Y the top of the footer. With a
    // 300×400 content area, an 80-point column, a 40-point header and a 40-point footer, the body
    // lies at (80, 40) 220×320, the header at (80, 0) 220×40, the footer at (80, 360) 220×40 and
    // each corner is 80×40.
    placeMaskAndContent();
    if (!m_middleFormView) return;
    const CGSize content = m_contentView->bounds().size;
    const CGFloat W = content.width;
    const CGFloat H = content.height;
    const CGFloat X = m_leftMiddleFormView ? m_leftMiddleFormView->contentSize().width : 0;
    const CGFloat T = m_topMiddleFormView ? m_topMiddleFormView->contentSize().height : 0;
    const CGFloat footer =
        m_bottomMiddleFormView ? m_bottomMiddleFormView->contentSize().height : 0;
    const CGFloat Y = H - footer;
    m_leftTopSepPoint = CGPointMake(X, T);
    m_leftBottomSepPoint = CGPointMake(X, Y);

    // A view narrower than the frozen column gets a body of zero width rather than a turned-over
    // rectangle.
    m_middleFormView->setFrame(freezeFormNonNegative(X, T, W - X, Y - T));
    if (m_topMiddleFormView) m_topMiddleFormView->setFrame(freezeFormNonNegative(X, 0, W - X, T));
    if (m_leftMiddleFormView) m_leftMiddleFormView->setFrame(freezeFormNonNegative(0, T, X, Y - T));
    if (m_bottomMiddleFormView)
        m_bottomMiddleFormView->setFrame(freezeFormNonNegative(X, Y, W - X, H - Y));
    if (m_leftTopFormView) m_leftTopFormView->setFrame(freezeFormNonNegative(0, 0, X, T));
    if (m_leftBottomFormView)
        m_leftBottomFormView->setFrame(
            freezeFormNonNegative(0, Y, X, freezeFormPaneHeight(m_bottomMiddleFormView)));

    const CGPoint offset = m_middleFormView->contentOffset();
    // The side strip shows only when the body is scrolled off its left edge, the top strip when it
    // is scrolled off its top edge, and the bottom strip when the body's content is taller than
    // its frame.
    if (m_leftMiddleSepView) {
        m_leftMiddleSepView->setFrame(CGRectMake(X, 0, kSepThickness, H));
        m_leftMiddleSepView->setAlpha(offset.x > 0 ? 1 : 0);
    }
    if (m_topMiddleSepView) {
        m_topMiddleSepView->setFrame(CGRectMake(0, T, W, kSepThickness));
        m_topMiddleSepView->setAlpha(offset.y > 0 ? 1 : 0);
    }
    if (m_bottomMiddleSepView) {
        m_bottomMiddleSepView->setFrame(CGRectMake(0, Y - kSepThickness, W, kSepThickness));
        const bool more =
            m_middleFormView->contentSize().height > m_middleFormView->bounds().size.height;
        m_bottomMiddleSepView->setAlpha(more ? 1 : 0);
    }
    // The mask then shrinks to the area the cells fill, which also moves the footer.
    setCurContentDisplaySize(contentDisplaySize());
}

// Measures the part of the content view that cells cover. A body narrower than its content fills
// the width unless pulled past its right end: content 500, frame 220, offset 300 gives 500 - 300 +
// 80 = 380 when the column is 80 wide. A body wider than its content ends where its content does:
// frame x 80, width 220, content 150 gives 300 - 70 = 230. Heights work alike, with the footer
// added.
CGSize CFreezeFormView::contentDisplaySize() const {
    // Before the first reload there is no body, and the whole content area counts as shown.
    if (!m_middleFormView) return m_contentView->bounds().size;
    const CGSize content = m_middleFormView->contentSize();
    const CGSize size = m_middleFormView->bounds().size;
    const CGPoint offset = m_middleFormView->contentOffset();
    const CGRect frame = m_middleFormView->frame();
    const CGFloat footer = freezeFormPaneHeight(m_bottomMiddleFormView);
    CGSize shown;
    if (content.width > size.width) {
        shown.width = m_contentView->bounds().size.width;
        // Pulled beyond its right end, the body ends before the view does.
        if (offset.x > content.width - size.width)
            shown.width = content.width - offset.x + m_leftTopSepPoint.x;
        shown.width = std::max(shown.width, freezeFormPaneWidth(m_leftMiddleFormView));
    } else {
        shown.width = CGRectGetMaxX(frame) - (size.width - content.width);
    }
    if (content.height > size.height) {
        shown.height = m_contentView->bounds().size.height;
        if (offset.y > content.height - size.height)
            shown.height = content.height - offset.y + m_leftTopSepPoint.y + footer;
        shown.height = std::max(shown.height, freezeFormPaneHeight(m_topMiddleFormView) + footer);
    } else {
        shown.height = CGRectGetMaxY(frame) - (size.height - content.height) + footer;
    }
    return shown;
}

// The mask keeps its origin and takes the shown size, clipping the empty part of the grid.
void CFreezeFormView::setCurContentDisplaySize(CGSize size) {
    m_curContentDisplaySize = size;
    const CGRect mask = m_maskView->frame();
    m_maskView->setFrame(CGRectMake(mask.origin.x, mask.origin.y, std::max<CGFloat>(0, size.width),
                                    std::max<CGFloat>(0, size.height)));
    // The footer sits at the bottom of what is shown.
    for (const auto* pane : {&m_leftBottomFormView, &m_bottomMiddleFormView}) {
        if (!*pane) continue;
        CGRect f = (*pane)->frame();
        // The footer's bottom meets the bottom of the shown area: with a shown height of 280 and a
        // 40-point footer it starts at 240.
        f.origin.y = size.height - f.size.height;
        (*pane)->setFrame(f);
    }
    // The border follows the shown size, so it is drawn again.
    setNeedsDisplay();
}

void CFreezeFormView::followShownSize() {
    const CGSize shown = contentDisplaySize();
    // The delegate hears only of a real change, and it gets the new size before the mask moves.
    if (CGSizeEqualToSize(shown, m_curContentDisplaySize)) return;
    sendOptional(
        m_delegate, CFreezeFormViewDelegateOp::ContentSizeChange,
        [&](CFreezeFormViewDelegate& d) { d.freezeFormViewContentSizeChange(*this, shown); });
    setCurContentDisplaySize(shown);
}

void CFreezeFormView::drawRect(CGRect /*rect*/) {
    const CGFloat b = m_borderSize;
    if (b <= 0) return;
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // The stroke's centre line runs half a border inside the edge: with a border of 2 and a
    // 200×100 shown size the path runs from (1, 1) to (203, 103), so the line covers 0 to 2 and
    // 202 to 204, meeting the mask at 2 and 202.
    const CGRect frame = CGRectMake(b / 2, b / 2, b + m_curContentDisplaySize.width,
                                    b + m_curContentDisplaySize.height);
    const CGFloat r = m_borderCornerRadius;
    const CGFloat left = CGRectGetMinX(frame), top = CGRectGetMinY(frame);
    const CGFloat right = CGRectGetMaxX(frame), bottom = CGRectGetMaxY(frame);
    context->beginPath();
    context->moveToPoint(left + r, top);
    // The arcs run clockwise through the four corners; with a radius of 0 they reduce to the
    // corner points and the border is a plain rectangle.
    context->addArc(right - r, top + r, r, 3 * M_PI / 2, 0, false);
    context->addArc(right - r, bottom - r, r, 0, M_PI / 2, false);
    context->addArc(left + r, bottom - r, r, M_PI / 2, M_PI, false);
    context->addArc(left + r, top + r, r, M_PI, 3 * M_PI / 2, false);
    context->closePath();
    context->setStrokeColorWithColor(*UIColorExtend::colorWithHex(kFrameColor));
    context->setLineWidth(b);
    context->strokePath();
}

// --- Sizes -------------------------------------------------------------------------------

CGFloat CFreezeFormView::heightForRow(uint32_t row) const {
    // Header rows come from the header pane, footer rows from the footer pane with their local
    // row, and body rows from the body shifted by the header: with 200 rows and a 1-row footer,
    // row 199 is footer row 0. Rows outside the last reload's grid give 0.
    if (row >= m_builtRows) return 0;
    if (row < m_builtTop) return m_topMiddleFormView ? m_topMiddleFormView->heightForRow(row) : 0;
    if (row >= m_builtRows - m_builtBottom)
        return m_bottomMiddleFormView
                   ? m_bottomMiddleFormView->heightForRow(row + m_builtBottom - m_builtRows)
                   : 0;
    return m_middleFormView ? m_middleFormView->heightForRow(row - m_builtTop) : 0;
}

CGFloat CFreezeFormView::widthForCol(uint32_t col) const {
    if (col >= m_builtCols) return 0;
    // Frozen columns are read from the left column pane, which exists whenever any column is
    // frozen.
    if (col < m_builtLeft) return m_leftMiddleFormView ? m_leftMiddleFormView->widthForCol(col) : 0;
    return m_middleFormView ? m_middleFormView->widthForCol(col - m_builtLeft) : 0;
}

void CFreezeFormView::setHeightForRow(CGFloat height, uint32_t row, bool animated) {
    if (row >= m_builtRows || !m_middleFormView) return;
    auto set = [&](const std::shared_ptr<CFormView>& pane, uint32_t local) {
        if (pane) pane->setHeightForRow(height, local, animated);
    };
    // Each row lies in two panes side by side, the frozen part and the scrolling part; both change
    // so the row stays level across them.
    if (row < m_builtTop) {
        set(m_topMiddleFormView, row);
        set(m_leftTopFormView, row);
    } else if (row >= m_builtRows - m_builtBottom) {
        const uint32_t local = row + m_builtBottom - m_builtRows;
        set(m_leftBottomFormView, local);
        set(m_bottomMiddleFormView, local);
    } else {
        set(m_leftMiddleFormView, row - m_builtTop);
        set(m_middleFormView, row - m_builtTop);
    }
    // Header and footer heights move the body, so the layout is redone after any row change.
    adjustFormViewFrame();
}

void CFreezeFormView::setWidthForCol(CGFloat width, uint32_t col, bool animated) {
    if (col >= m_builtCols || !m_middleFormView) return;
    auto set = [&](const std::shared_ptr<CFormView>& pane, uint32_t local) {
        if (pane) pane->setWidthForCol(width, local, animated);
    };
    // A frozen column lies in all three left panes, and its width moves every scrolling pane, so
    // the layout is redone here.
    if (col < m_builtLeft) {
        set(m_leftMiddleFormView, col);
        set(m_leftBottomFormView, col);
        set(m_leftTopFormView, col);
        adjustFormViewFrame();
        return;
    }
    const uint32_t local = col - m_builtLeft;
    set(m_topMiddleFormView, local);
    set(m_bottomMiddleFormView, local);
    set(m_middleFormView, local);
    // No new layout: the shown width, and with it the frame, follows at the next scroll.
}

// --- Index mapping -----------------------------------------------------------------------

CFreezeFormView::Band CFreezeFormView::bandOf(const CFormView* formView) const {
    // Each pane's band holds its row count, its column count and the whole-grid row and column of
    // its first cell; with 200 rows, 10 columns and one frozen row, column and footer row, the
    // footer pane's band is 1 row, 9 columns, starting at (199, 1).
    Band band;
    if (!formView) return band;
    const uint32_t scrollingCols = m_builtCols - m_builtLeft;
    const uint32_t footerTop = m_builtRows - m_builtBottom;
    if (formView == m_leftTopFormView.get()) {
        band = {m_builtTop, m_builtLeft, 0, 0};
    } else if (formView == m_topMiddleFormView.get()) {
        band = {m_builtTop, scrollingCols, 0, m_builtLeft};
    } else if (formView == m_leftMiddleFormView.get()) {
        band = {bodyRows(), m_builtLeft, m_builtTop, 0};
    } else if (formView == m_middleFormView.get()) {
        band = {bodyRows(), scrollingCols, m_builtTop, m_builtLeft};
    } else if (formView == m_leftBottomFormView.get()) {
        band = {m_builtBottom, m_builtLeft, footerTop, 0};
    } else if (formView == m_bottomMiddleFormView.get()) {
        band = {m_builtBottom, scrollingCols, footerTop, m_builtLeft};
    }
    return band;
}

CFormCellIndexPtr CFreezeFormView::wholeIndex(const CFormView& formView, uint32_t row,
                                              uint32_t col) const {
    const Band band = bandOf(&formView);
    // A local index beyond the band gives none; the footer pane's local (0, 2) becomes (199, 3).
    if (row >= band.rows || col >= band.cols) return nullptr;
    return CFormCellIndex::indexWithtRow(row + band.firstRow, col + band.firstCol);
}

CFormCellIndexPtr CFreezeFormView::realIndexWithIndexInFormView(const CFormCellIndex* index,
                                                                const CFormView* formView) const {
    // Maps a pane's local index to the whole grid; none when the index or the pane is missing.
    if (!index || !formView) return nullptr;
    return wholeIndex(*formView, index->row(), index->col());
}

CFormCellIndexPtr CFreezeFormView::realIndexWithIndex(const CFormCellIndex* index) const {
    // The reverse of the band shift: (199, 3) becomes (0, 2), and header rows and frozen columns
    // keep their numbers.
    if (!index || !contains(*index)) return nullptr;
    uint32_t row = index->row();
    if (row >= m_builtRows - m_builtBottom) {
        row = row + m_builtBottom - m_builtRows;
    } else if (row >= m_builtTop) {
        row -= m_builtTop;
    }
    const uint32_t col = index->col() >= m_builtLeft ? index->col() - m_builtLeft : index->col();
    return CFormCellIndex::indexWithtRow(row, col);
}

std::shared_ptr<CFormView> CFreezeFormView::formViewForIndex(const CFormCellIndex* index) const {
    // The pane is chosen by band; the corner panes exist whenever an index can fall in them, and
    // an index outside the grid gives none.
    if (!index || !contains(*index)) return nullptr;
    const bool left = index->col() < m_builtLeft;
    if (index->row() < m_builtTop) return left ? m_leftTopFormView : m_topMiddleFormView;
    if (index->row() < m_builtRows - m_builtBottom)
        return left ? m_leftMiddleFormView : m_middleFormView;
    return left ? m_leftBottomFormView : m_bottomMiddleFormView;
}

// --- Cells -------------------------------------------------------------------------------

std::shared_ptr<CFormCellView> CFreezeFormView::dequeueReusableCellWithIdentifier(
    const std::string& identifier, const CFormCellIndex* index) {
    // Parked cells belong to each pane, so dequeueing goes to the pane that will show the index.
    const auto pane = formViewForIndex(index);
    return pane ? pane->dequeueReusableCellWithIdentifier(identifier) : nullptr;
}

std::shared_ptr<CFormCellView> CFreezeFormView::cellAtIndex(const CFormCellIndex* index) const {
    const auto pane = formViewForIndex(index);
    const auto local = realIndexWithIndex(index);
    // None when the index is outside the grid or the pane has no cell loaded there.
    return pane && local ? pane->cellAtIndex(*local) : nullptr;
}

CFormCellIndexPtr CFreezeFormView::indexForCell(const CFormCellView* cell) const {
    if (!cell) return nullptr;
    for (const auto* pane : {&m_middleFormView, &m_topMiddleFormView, &m_leftMiddleFormView,
                             &m_leftTopFormView, &m_leftBottomFormView, &m_bottomMiddleFormView}) {
        if (!*pane) continue;
        // Each pane is searched in turn and the first one holding the cell gives its index.
        if (const auto local = (*pane)->indexForCell(cell))
            return realIndexWithIndexInFormView(local.get(), pane->get());
    }
    return nullptr;
}

// --- Scrolling ---------------------------------------------------------------------------

void CFreezeFormView::scrollToIndex(const CFormCellIndex* index, bool animated) {
    const auto pane = formViewForIndex(index);
    const auto local = realIndexWithIndex(index);
    // Only the pane holding the index is scrolled, using its local index.
    if (pane && local) pane->scrollToIndex(*local, animated);
}

void CFreezeFormView::scrollToFormContentOffset(CGPoint offset) {
    // Each pane takes only the axis it scrolls on: the header and footer keep a y of 0, the left
    // column an x of 0.
    if (m_topMiddleFormView) m_topMiddleFormView->setContentOffset(CGPointMake(offset.x, 0));
    if (m_leftMiddleFormView) m_leftMiddleFormView->setContentOffset(CGPointMake(0, offset.y));
    if (m_middleFormView) m_middleFormView->setContentOffset(offset);
    if (m_bottomMiddleFormView) m_bottomMiddleFormView->setContentOffset(CGPointMake(offset.x, 0));
}

CGPoint CFreezeFormView::formContentOffset() const {
    return m_middleFormView ? m_middleFormView->contentOffset() : CGPointZero;
}

CGRect CFreezeFormView::notFreezeContentFrame() const {
    return m_middleFormView ? m_middleFormView->frame() : CGRectZero;
}

// The pane that moved leads and the others take its offset on their shared axis; m_following drops
// the reports of the panes being moved.
void CFreezeFormView::scrollViewDidScroll(UIScrollView& scrollView) {
    // The panes set here tell of their own scroll: the pane that moved first speaks for all.
    if (m_following || !m_middleFormView) return;
    const UIScrollView* moved = &scrollView;
    const auto isPane = [&](const std::shared_ptr<CFormView>& pane) { return pane.get() == moved; };
    // The corner panes never lead.
    if (!isPane(m_middleFormView) && !isPane(m_topMiddleFormView) &&
        !isPane(m_leftMiddleFormView) && !isPane(m_bottomMiddleFormView))
        return;
    // Keep the grid alive: the delegate may let it go while being told.
    const auto keep = weak_from_this().lock();
    m_following = true;
    CGPoint p = scrollView.contentOffset();
    // A negative offset on the leading pane is set back to 0, so no pane shows space before the
    // first row or column.
    if (p.x < 0 || p.y < 0) {
        p = CGPointMake(std::max<CGFloat>(0, p.x), std::max<CGFloat>(0, p.y));
        scrollView.setContentOffset(p);
    }
    const auto follow = [](const std::shared_ptr<CFormView>& pane, std::optional<CGFloat> x,
                           std::optional<CGFloat> y) {
        if (!pane) return;
        const CGPoint own = pane->contentOffset();
        pane->setContentOffset(CGPointMake(x.value_or(own.x), y.value_or(own.y)));
    };
    // The header and footer share x with the body, the left column shares y with it, and a body
    // scroll moves all three.
    if (isPane(m_topMiddleFormView)) {
        follow(m_middleFormView, p.x, std::nullopt);
        follow(m_bottomMiddleFormView, p.x, std::nullopt);
    } else if (isPane(m_bottomMiddleFormView)) {
        follow(m_middleFormView, p.x, std::nullopt);
        follow(m_topMiddleFormView, p.x, std::nullopt);
    } else if (isPane(m_leftMiddleFormView)) {
        follow(m_middleFormView, std::nullopt, p.y);
    } else {
        follow(m_topMiddleFormView, p.x, std::nullopt);
        follow(m_leftMiddleFormView, std::nullopt, p.y);
        follow(m_bottomMiddleFormView, p.x, std::nullopt);
    }
    m_following = false;

    // The delegate hears the body's offset, which every pane now matches.
    const CGPoint body = m_middleFormView->contentOffset();
    sendOptional(
        m_delegate, CFreezeFormViewDelegateOp::ContentOffsetChange,
        [&](CFreezeFormViewDelegate& d) { d.freezeFormViewContentOffsetChange(*this, body); });
    // Checked again because the delegate's answer may have changed the panes.
    if (!m_middleFormView) return;
    followShownSize();

    // A strip's alpha changes only from one end to the other: 0 to 1 when it should show, 1 to 0
    // when it should not.
    const auto fade = [](const std::shared_ptr<CGradientView>& strip, bool show) {
        if (!strip) return;
        if (show && strip->alpha() == 0) strip->setAlpha(1);
        if (!show && strip->alpha() == 1) strip->setAlpha(0);
    };
    const CGPoint now = m_middleFormView->contentOffset();
    fade(m_leftMiddleSepView, now.x > 0);
    fade(m_topMiddleSepView, now.y > 0);
    // The bottom strip shows while content lies below the body's visible part: content 2000,
    // height 320 and offset 1680 reach the end and hide it.
    fade(m_bottomMiddleSepView,
         now.y + m_middleFormView->bounds().size.height < m_middleFormView->contentSize().height);
}

// --- Selection ---------------------------------------------------------------------------

void CFreezeFormView::setCurSelectedIndex(CFormCellIndexPtr index) {
    // The selection lives in one pane at a time: a change to another pane clears the old one, and
    // an index outside the grid clears it and leaves the grid without a selection.
    const auto pane = formViewForIndex(index.get());
    if (m_curSelectedIndex) {
        const auto old = formViewForIndex(m_curSelectedIndex.get());
        if (old && old != pane) old->setCurSelectedIndex(nullptr);
    }
    if (pane) pane->setCurSelectedIndex(realIndexWithIndex(index.get()));
    m_curSelectedIndex = pane ? std::move(index) : nullptr;
}

// --- Styling -----------------------------------------------------------------------------

void CFreezeFormView::updateCellUI(CFormCellView& cell, const CFormCellIndex& index,
                                   const CFormView& formView) {
    // Lines run right and below each cell except after a pane's last column or row; the body's and
    // the left column's last rows keep their bottom line when a footer follows. Odd body rows,
    // counted in the pane, are shaded, and a focused cell takes the focus colour.
    if (m_style != 1) return;
    const bool lastRow = index.row() + 1 >= formView.rowNumber();
    const bool lastCol = index.col() + 1 >= formView.colNumber();
    const bool footer = m_builtBottom > 0;
    int mask = 0;
    std::shared_ptr<UIColor> line = UIColor::lightGrayColor();
    std::shared_ptr<UIColor> background = UIColor::whiteColor();
    const auto shaded = [] { return UIColor::colorWithWhite(kOddRowWhite, 1); };
    if (&formView == m_leftTopFormView.get()) {
        mask = CFormCellView::BorderRight;
        line = UIColor::whiteColor();
        background = UIColorExtend::colorWithHex(kHeaderColor);
    } else if (&formView == m_topMiddleFormView.get()) {
        mask = lastCol ? 0 : CFormCellView::BorderRight;
        line = UIColor::whiteColor();
        background = UIColorExtend::colorWithHex(kHeaderColor);
    } else if (&formView == m_leftMiddleFormView.get()) {
        mask = CFormCellView::BorderRight | (footer || !lastRow ? CFormCellView::BorderBottom : 0);
    } else if (&formView == m_middleFormView.get()) {
        mask = (footer || !lastRow ? CFormCellView::BorderBottom : 0) |
               (lastCol ? 0 : CFormCellView::BorderRight);
        if (index.row() % 2 == 1) background = shaded();
    } else if (&formView == m_leftBottomFormView.get()) {
        mask = (lastRow ? 0 : CFormCellView::BorderBottom) | CFormCellView::BorderRight;
        background = shaded();
    } else if (&formView == m_bottomMiddleFormView.get()) {
        mask = (lastRow ? 0 : CFormCellView::BorderBottom) |
               (lastCol ? 0 : CFormCellView::BorderRight);
        background = shaded();
    } else {
        return;
    }
    cell.setBorderMask(mask);
    cell.setBorderColor(line);
    cell.setBackgroundColor(cell.isFocus() ? UIColorExtend::colorWithHex(kFocusColor) : background);
}

// --- As the panes' delegate --------------------------------------------------------------

uint32_t CFreezeFormView::numberOfRowsWithFormView(CFormView& formView) {
    // Each pane's counts are those of its band.
    return bandOf(&formView).rows;
}

uint32_t CFreezeFormView::numberOfColsWithFormView(CFormView& formView) {
    return bandOf(&formView).cols;
}

std::shared_ptr<CFormCellView> CFreezeFormView::formViewCellAtIndex(CFormView& formView,
                                                                    const CFormCellIndex& index) {
    // The owner is asked with the whole-grid index; a pane gets none when the index lies outside
    // its band or there is no owner.
    const auto whole = wholeIndex(formView, index.row(), index.col());
    const auto owner = formDelegate();
    if (!whole || !owner) return nullptr;
    auto cell = owner->freezeFormViewCellAtIndex(*this, *whole);
    if (cell && m_style != 0) updateCellUI(*cell, index, formView);
    return cell;
}

void CFreezeFormView::formViewDidClickCellAtIndex(CFormView& formView,
                                                  const CFormCellIndex& index) {
    const auto whole = wholeIndex(formView, index.row(), index.col());
    if (!whole) return;
    // The grid is kept alive while its delegate is told, since the delegate may let it go.
    const auto keep = weak_from_this().lock();
    // The selection moves before the delegate hears of the click.
    setCurSelectedIndex(whole);
    sendOptional(
        m_delegate, CFreezeFormViewDelegateOp::DidClickCell,
        [&](CFreezeFormViewDelegate& d) { d.freezeFormViewDidClickCellAtIndex(*this, *whole); });
}

CGFloat CFreezeFormView::formViewHeightForRow(CFormView& formView, uint32_t row) {
    const auto owner = formDelegate();
    // When the owner does not answer, rows are 40 points and columns 80; otherwise the pane's row
    // is shifted by its band to the whole-grid row.
    if (!owner || !owner->responds(CFreezeFormViewDelegateOp::HeightForRow))
        return CFormView::kDefaultRowHeight;
    return owner->freezeFormViewHeightForRow(*this, row + bandOf(&formView).firstRow);
}

CGFloat CFreezeFormView::formViewWidthForCol(CFormView& formView, uint32_t col) {
    const auto owner = formDelegate();
    if (!owner || !owner->responds(CFreezeFormViewDelegateOp::WidthForCol))
        return CFormView::kDefaultColWidth;
    // Columns go to the owner shifted by the band's first column.
    return owner->freezeFormViewWidthForCol(*this, col + bandOf(&formView).firstCol);
}
