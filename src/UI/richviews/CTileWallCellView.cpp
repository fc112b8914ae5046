/*
 * Shows either a placeholder or a tile and flips between them. Each relpeceTileView call bumps
 * m_generation and m_pending, then runs replaceNow after the delay. Only the request whose
 * generation is still current flips; an older one just reports back. finishRequest decrements
 * m_pending, calls the completion when asked and then the settled handler. m_shownView names the
 * view now shown or being flipped to.
 */
#include "CTileWallCellView.h"

#include "CDispatchHelpers.h"

CTileWallCellView::CTileWallCellView(CGRect frame) : UIView(frame) {
    m_placeHolderView = std::make_shared<UIView>(bounds());
    m_placeHolderView->setBackgroundColor(UIColor::clearColor());
    m_placeHolderView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                           UIViewAutoresizingFlexibleHeight);
    addSubview(m_placeHolderView);
    m_shownView = m_placeHolderView;
}

void CTileWallCellView::setPlaceHolderView(std::shared_ptr<UIView> view) {
    if (!view) return;
    // A new placeholder takes the old one's place only while the old one is shown; if the old one
    // is not in this cell, the new one is only recorded as shown.
    if (m_shownView == m_placeHolderView) {
        if (m_placeHolderView->superview() == this) {
            insertSubviewAbove(view, m_placeHolderView.get());
            m_placeHolderView->removeFromSuperview();
        }
        m_shownView = view;
    }
    m_placeHolderView = std::move(view);
}

void CTileWallCellView::relpeceTileView(std::shared_ptr<CTileView> tile, double delay,
                                        Completion complete) {
    // The generation is taken now and compared after the delay in replaceNow.
    const unsigned generation = ++m_generation;
    ++m_pending;
    std::weak_ptr<CTileWallCellView> weak =
        std::static_pointer_cast<CTileWallCellView>(weak_from_this().lock());
    // The weak pointer is empty when the cell is not owned by a shared_ptr.
    if (weak.expired()) {
        // A cell nobody holds cannot wait for a delay or a flip: it swaps at once.
        const bool showingTile = m_shownView && m_shownView != m_placeHolderView;
        // The placeholder is already shown and no tile is asked for: no completion is called, but
        // m_pending and the handler still update.
        if (!showingTile && !tile) {
            finishRequest(complete, false, true);
            return;
        }
        std::shared_ptr<UIView> to =
            tile ? std::static_pointer_cast<UIView>(tile) : m_placeHolderView;
        if (m_shownView && m_shownView != to) m_shownView->removeFromSuperview();
        addSubview(to);
        m_shownView = to;
        m_tileView = std::move(tile);
        finishRequest(complete, true, true);
        return;
    }
    dispatchMainThreadAfterDelay(
        delay, [weak, tile = std::move(tile), generation, complete = std::move(complete)] {
            if (auto cell = weak.lock()) cell->replaceNow(tile, generation, complete);
        });
}

void CTileWallCellView::replaceNow(const std::shared_ptr<CTileView>& tile, unsigned generation,
                                   const Completion& complete) {
    // A stale request calls its completion with true and leaves the view as it is.
    if (generation != m_generation) {
        // A later replacement decides what the cell shows.
        finishRequest(complete, true, false);
        return;
    }
    const bool showingTile = m_shownView && m_shownView != m_placeHolderView;
    // With the placeholder shown and no tile asked for, nothing changes and the completion is not
    // called.
    if (!showingTile && !tile) {
        finishRequest(complete, false, true);
        return;
    }
    std::shared_ptr<UIView> to = tile ? std::static_pointer_cast<UIView>(tile) : m_placeHolderView;
    std::weak_ptr<CTileWallCellView> weak =
        std::static_pointer_cast<CTileWallCellView>(weak_from_this().lock());
    auto done = [weak, tile, to, complete](bool finished) {
        auto cell = weak.lock();
        // If the cell is gone, the completion is called directly and finishRequest does not run.
        if (!cell) {
            if (complete) complete(finished);
            return;
        }
        // A later flip that has already begun owns the cell's tile.
        if (cell->m_shownView == to) cell->m_tileView = tile;
        cell->finishRequest(complete, true, finished);
    };
    const unsigned options =
        UIViewAnimationOptionTransitionFlipFromLeft | UIViewAnimationOptionAllowAnimatedContent;
    UIView* from = m_shownView.get();
    // The cell flips over itself when the target is already shown, or when there is no current
    // view in this cell to flip from.
    if (from == to.get() || !from || from->superview() != this) {
        // The same view again (or nothing to flip from): the cell flips over onto it.
        if (to->superview() != this) addSubview(to);
        m_shownView = to;
        UIView::transitionWithView(this, kFlipDuration, options, nullptr, done);
        return;
    }
    // m_shownView is set before the flip, so a request that arrives during it sees the target.
    m_shownView = to;
    UIView::transitionFromView(from, to, kFlipDuration, options, done);
}

void CTileWallCellView::finishRequest(const Completion& complete, bool callBlock, bool finished) {
    --m_pending;
    if (callBlock && complete) complete(finished);
    if (m_settledHandler) {
        // The handler may drop the owner's last hold on this cell.
        auto keep = weak_from_this().lock();
        // The handler is copied, so it may replace m_settledHandler while it runs.
        auto handler = m_settledHandler;
        handler(*this);
    }
}
