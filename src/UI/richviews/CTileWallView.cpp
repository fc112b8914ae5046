/*
 * Lays out equal tiles in rows inside a vertically scrolling view, with kGap around and between
 * them, and keeps one cell per place in m_tileCells, in index order. reloadData asks the delegate
 * for the count, size and tiles, adds cells for new places and has every cell flip after a delay
 * drawn from a generator seeded once per reload. Places past the new count flip to their
 * placeholder and are dropped by removeSurplusCell, at once or from the cell's settled handler.
 * Taps become an index by the same grid arithmetic that places frames.
 */
#include "CTileWallView.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"
#include "UIColorExtend.h"

namespace {

// Converts the clock's value to an integer and keeps only its low 32 bits as the seed.
uint32_t tileWallTimeSeed() {
    return static_cast<uint32_t>(static_cast<uint64_t>(Clock::now()));
}

}  // namespace

CTileWallView::CTileWallView(CGRect frame) : UIView(frame) {
    CRefreshHeaderViewDelegate::setResponds({CRefreshHeaderViewDelegateOp::BeginRefreshing,
                                             CRefreshHeaderViewDelegateOp::LastUpdateTime});
    setBackgroundColor(UIColorExtend::colorWithHex(kBackgroundColor));
    // The default size gives two square columns: a width of 320 gives (320 - 36) / 2 = 142, and 12
    // + 142 + 12 + 142 + 12 fills the 320.
    const CGFloat side = (frame.size.width - 3 * kGap) / 2;
    m_tileSize = CGSizeMake(side, side);

    m_scrollWallView = std::make_shared<UIScrollView>(bounds());
    m_scrollWallView->setBackgroundColor(UIColor::clearColor());
    m_scrollWallView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                          UIViewAutoresizingFlexibleHeight);
    m_scrollWallView->setAlwaysBounceVertical(true);
    addSubview(m_scrollWallView);

    m_tap = std::make_shared<UITapGestureRecognizer>();
    m_tap->setNumberOfTapsRequired(1);
    m_tap->setNumberOfTouchesRequired(1);
    // The recognizer may call for other states; only an ended tap is reported.
    m_tap->addTarget(this, [this](UIGestureRecognizer& recognizer) {
        if (recognizer.state() == UIGestureRecognizerState::Ended) tapGestureResponse(recognizer);
    });
    m_scrollWallView->addGestureRecognizer(m_tap);
    m_seedSource = tileWallTimeSeed;
}

CTileWallView::~CTileWallView() {
    // The scroll view may outlive the wall in other hands.
    m_tap->removeTarget(this);
    if (auto header = m_refreshHeaderView.lock()) header->setDelegate({});
}

// The lock is empty while no shared_ptr owns the wall, as in the constructor, so the weak pointer
// returned is then empty too.
std::weak_ptr<CTileWallView> CTileWallView::weakSelf() {
    return std::static_pointer_cast<CTileWallView>(weak_from_this().lock());
}

void CTileWallView::connect() {
    // An existing delegate is kept; one that has expired counts as none, and the wall takes its
    // place.
    if (!m_scrollWallView->delegate().expired()) return;
    if (auto self = weakSelf().lock()) {
        m_scrollWallView->setDelegate(std::weak_ptr<UIScrollViewDelegate>(self));
    }
}

void CTileWallView::didMoveToSuperview() {
    UIView::didMoveToSuperview();
    connect();
}

unsigned CTileWallView::tilesPerRow() const {
    const CGFloat step = m_tileSize.width + kGap;
    // Written as a negation so that a NaN step also falls back to one per row.
    if (!(step > 0)) return 1;
    const CGFloat fit = std::floor((bounds().size.width - kGap) / step);
    // A wall narrower than one tile still lays its tiles out, one a row.
    return fit >= 1 ? static_cast<unsigned>(std::min<CGFloat>(fit, 1e6)) : 1u;
}

CGRect CTileWallView::frameOfTileAtIndex(unsigned index) const {
    // The row count fixed by the last reload wins, so frames stay put until the next reload even
    // if the width changes.
    const unsigned r = m_numberOfTilesInOneRow > 0 ? m_numberOfTilesInOneRow : tilesPerRow();
    const CGFloat tw = m_tileSize.width, th = m_tileSize.height;
    // With two per row and 142-point tiles, index 3 is column 1 and row 1, at (166, 166).
    return CGRectMake(kGap + (index % r) * (tw + kGap), kGap + (index / r) * (th + kGap), tw, th);
}

CGSize CTileWallView::contentSizeFor(unsigned count) const {
    const unsigned r = m_numberOfTilesInOneRow > 0 ? m_numberOfTilesInOneRow : tilesPerRow();
    // Rounds up: five tiles at two per row make 3 rows, 3 * 154 + 12 = 474 high; no tiles leaves
    // just one gap.
    const unsigned rows = (count + r - 1) / r;
    return CGSizeMake(bounds().size.width, rows * (m_tileSize.height + kGap) + kGap);
}

std::shared_ptr<CTileWallCellView> CTileWallView::tileCellAtIndex(unsigned index) {
    if (index < m_tileCells.size()) return m_tileCells[index];
    return std::make_shared<CTileWallCellView>(frameOfTileAtIndex(index));
}

std::shared_ptr<CTileView> CTileWallView::tileViewAtIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_tileCells.size()) return nullptr;
    return m_tileCells[static_cast<size_t>(index)]->tileView();
}

void CTileWallView::reloadData() {
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    // The constructor cannot make itself the scroll view's delegate, so each reload retries.
    connect();

    const size_t m = m_tileCells.size();
    const unsigned n = delegate->numberOfTilesInTileWallView(*this);
    if (delegate->responds(CTileWallViewDelegateOp::SizeOfTile)) {
        m_tileSize = delegate->sizeOfTileInTileWallView(*this);
    }
    m_numberOfTilesInOneRow = tilesPerRow();
    // removeSurplusCell reads this count to tell which places are surplus.
    m_tileCount = n;
    m_scrollWallView->scrollRectToVisible(
        CGRectMake(0, 0, m_scrollWallView->bounds().size.width, 10), true);

    // Places kept from before follow a change of the tile size or of the width.
    for (size_t i = 0; i < m; ++i) m_tileCells[i]->setFrame(frameOfTileAtIndex(unsigned(i)));
    // Only places beyond the existing cells are made; each handler holds the wall weakly, so a
    // cell does not keep the wall alive.
    for (size_t i = m; i < n; ++i) {
        auto cell = tileCellAtIndex(unsigned(i));
        const std::weak_ptr<CTileWallView> owner = weakSelf();
        cell->setSettledHandler([owner](CTileWallCellView& settled) {
            if (auto wall = owner.lock()) {
                wall->removeSurplusCell(
                    std::static_pointer_cast<CTileWallCellView>(settled.shared_from_this()));
            }
        });
        m_tileCells.push_back(cell);
        m_scrollWallView->addSubview(cell);
    }
    // When the count shrank, the content keeps its old size until removeSurplusCell drops the last
    // surplus cell.
    if (m_tileCells.size() == n) m_scrollWallView->setContentSize(contentSizeFor(n));

    // One draw per cell in index order, surplus cells included, so a fixed seed yields the same
    // delay for each place on every run.
    RandomEngine generator(m_seedSource ? m_seedSource() : tileWallTimeSeed());
    // The loop walks a copy so that removeSurplusCell erasing from m_tileCells cannot shift cells
    // under it.
    const auto cells = m_tileCells;
    std::vector<std::shared_ptr<CTileWallCellView>> idle;
    for (size_t j = 0; j < cells.size(); ++j) {
        const auto& cell = cells[j];
        std::shared_ptr<CTileView> tile =
            j < n ? delegate->tileWallViewTileAtIndex(*this, unsigned(j)) : nullptr;
        // A draw of 12345 gives 12345 % 30 = 15, so 0.15 s.
        const double delay = delayFromDraw(generator());
        if (j >= n && !cell->tileView() && cell->pendingReplacements() == 0) {
            // It shows its placeholder and nothing will flip: it can go at once.
            idle.push_back(cell);
            continue;
        }
        // The cell's settled handler removes it once it is surplus and at rest.
        cell->relpeceTileView(std::move(tile), delay, nullptr);
    }
    // Removed only after the loop, so the loop's indexes still match the delegate's.
    for (const auto& cell : idle) removeSurplusCell(cell);
}

void CTileWallView::removeSurplusCell(const std::shared_ptr<CTileWallCellView>& cell) {
    auto it = std::find(m_tileCells.begin(), m_tileCells.end(), cell);
    if (it == m_tileCells.end()) return;
    // Only the surplus is erased, so the cells after it still sit at or past the count: with the
    // count cut from 8 to 6, erasing the cell at 6 moves the one from 7 to 6, still surplus.
    if (static_cast<size_t>(it - m_tileCells.begin()) < m_tileCount) return;
    if (cell->tileView() || cell->pendingReplacements() > 0) return;
    cell->removeFromSuperview();
    m_tileCells.erase(it);
    if (m_tileCells.size() == m_tileCount) {
        m_scrollWallView->setContentSize(contentSizeFor(m_tileCount));
    }
}

void CTileWallView::tapGestureResponse(UIGestureRecognizer& recognizer) {
    tapAtPoint(recognizer.locationInView(m_scrollWallView.get()));
}

void CTileWallView::tapAtPoint(CGPoint point) {
    auto delegate = m_delegate.lock();
    if (!delegate) return;
    const CGFloat stepX = m_tileSize.width + kGap, stepY = m_tileSize.height + kGap;
    const long gapX = static_cast<long>(stepX), gapY = static_cast<long>(stepY);
    if (gapX <= 0 || gapY <= 0 || point.x < 0 || point.y < 0) return;
    const long x = static_cast<long>(point.x), y = static_cast<long>(point.y);
    // Integer remainders decide the gaps: with a 154-point step, x = 160 gives 6, within the gap,
    // and is dropped, while x = 100 lands in column 0.
    if (y % gapY < kGap || x % gapX < kGap) return;
    const unsigned r = m_numberOfTilesInOneRow > 0 ? m_numberOfTilesInOneRow : tilesPerRow();
    const auto column = static_cast<unsigned long>(point.x / stepX);
    const auto row = static_cast<unsigned long>(point.y / stepY);
    // Right of the last column is no tile, whatever the next row holds.
    if (column >= r) return;
    const unsigned long index = column + r * row;
    // Bounded by the count the delegate gives now, not the count kept from the last reload.
    if (index >= delegate->numberOfTilesInTileWallView(*this)) return;
    sendOptional(m_delegate, CTileWallViewDelegateOp::DidSelectTile,
                 [this, index](CTileWallViewDelegate& d) {
                     d.tileWallViewDidSelectedTileAtIndex(*this, static_cast<unsigned>(index));
                 });
}

void CTileWallView::setShowRefreshHeader(bool show) {
    m_showRefreshHeader = show;
    if (!show) {
        if (auto header = m_refreshHeaderView.lock()) header->removeFromSuperview();
        // The wall holds the header only weakly; the scroll view holds it as a subview until it is
        // removed.
        m_refreshHeaderView.reset();
        return;
    }
    auto header = m_refreshHeaderView.lock();
    if (!header) {
        // Empty while the wall has no shared owner; the header then has no delegate.
        std::weak_ptr<CRefreshHeaderViewDelegate> owner = weakSelf();
        header = std::make_shared<CRefreshHeaderView>(owner);
        m_scrollWallView->addSubview(header);
        m_refreshHeaderView = header;
    }
    // Shows the delegate's last-update value at once, unless the header hides its title.
    if (!header->hiddenTitle()) header->setLastUpdateTime(refreshHeaderViewLastUpdateTime(*header));
}

void CTileWallView::setAlwaysBounceVertical(bool bounce) {
    m_scrollWallView->setAlwaysBounceVertical(bounce);
}

void CTileWallView::endRefreshing() {
    if (auto header = m_refreshHeaderView.lock()) header->endRefreshing();
}

void CTileWallView::refreshHeaderViewBeginRefreshing(CRefreshHeaderView& /*header*/) {
    sendOptional(m_delegate, CTileWallViewDelegateOp::StartRefreshing,
                 [this](CTileWallViewDelegate& d) { d.tileWallViewStartRefreshing(*this); });
}

Value CTileWallView::refreshHeaderViewLastUpdateTime(CRefreshHeaderView& /*header*/) {
    auto delegate = m_delegate.lock();
    // An empty Value when there is no delegate or it did not declare LastUpdateTime.
    if (!delegate || !delegate->responds(CTileWallViewDelegateOp::LastUpdateTime)) return {};
    return delegate->titleWallViewRefreshHeaderViewLastUpdateTime(*this);
}
