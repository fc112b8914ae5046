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
    const unsigned generation = ++m_generation;
    ++m_pending;
    std::weak_ptr<CTileWallCellView> weak =
        std::static_pointer_cast<CTileWallCellView>(weak_from_this().lock());
    if (weak.expired()) {
        // A cell nobody holds cannot wait: it replaces at once.
        replaceNow(tile, generation, complete);
        return;
    }
    dispatchMainThreadAfterDelay(
        delay, [weak, tile = std::move(tile), generation, complete = std::move(complete)] {
            if (auto cell = weak.lock()) cell->replaceNow(tile, generation, complete);
        });
}

void CTileWallCellView::replaceNow(const std::shared_ptr<CTileView>& tile, unsigned generation,
                                   const Completion& complete) {
    if (generation != m_generation) {
        // A later replacement decides what the cell shows.
        --m_pending;
        if (complete) complete(false);
        return;
    }
    const bool showingTile = m_shownView && m_shownView != m_placeHolderView;
    if (!showingTile && !tile) {
        --m_pending;
        return;
    }
    std::shared_ptr<UIView> to = tile ? std::static_pointer_cast<UIView>(tile) : m_placeHolderView;
    std::weak_ptr<CTileWallCellView> weak =
        std::static_pointer_cast<CTileWallCellView>(weak_from_this().lock());
    auto done = [weak, tile, to, complete](bool finished) {
        if (auto cell = weak.lock()) {
            --cell->m_pending;
            // A later flip that has already begun owns the cell's tile.
            if (cell->m_shownView == to) cell->m_tileView = tile;
        }
        if (complete) complete(finished);
    };
    const unsigned options =
        UIViewAnimationOptionTransitionFlipFromLeft | UIViewAnimationOptionAllowAnimatedContent;
    UIView* from = m_shownView.get();
    if (from == to.get() || !from || from->superview() != this) {
        // The same view again (or nothing to flip from): the cell flips over onto it.
        if (to->superview() != this) addSubview(to);
        m_shownView = to;
        UIView::transitionWithView(this, kFlipDuration, options, nullptr, done);
        return;
    }
    m_shownView = to;
    UIView::transitionFromView(from, to, kFlipDuration, options, done);
}
