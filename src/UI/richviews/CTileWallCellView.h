#pragma once
// A place on the tile wall: it shows a clear placeholder until it gets a tile, and flips
// from the left to each new tile (or back to the placeholder) after a delay.
//
// Replacements asked for one after another settle on the last one asked: one that falls
// due after a later one was asked for does nothing but report itself unfinished.

#include <functional>
#include <memory>
#include <string>

#include "CTileView.h"
#include "UIView.h"

class CTileWallCellView : public UIView {
public:
    static constexpr double kFlipDuration = 0.5;
    using Completion = std::function<void(bool finished)>;

    explicit CTileWallCellView(CGRect frame = CGRect{});
    std::string className() const override { return "CTileWallCellView"; }

    // After the delay (seconds) the cell flips from what it shows to the tile (none: the
    // placeholder); when the flip ends the tile is the cell's and the block hears whether
    // the flip ran to its end. From the placeholder to none nothing happens and the block
    // is not called.
    void relpeceTileView(std::shared_ptr<CTileView> tile, double delay, Completion complete);

    const std::shared_ptr<UIView>& placeHolderView() const { return m_placeHolderView; }
    void setPlaceHolderView(std::shared_ptr<UIView> view);
    // The tile shown once the last flip has ended; none while the placeholder shows.
    const std::shared_ptr<CTileView>& tileView() const { return m_tileView; }
    void setTileView(std::shared_ptr<CTileView> tile) { m_tileView = std::move(tile); }
    // Replacements asked for whose flips have not ended yet.
    int pendingReplacements() const { return m_pending; }
    // Called after every replacement asked for has been dealt with (its flip ended, it
    // found nothing to do, or a later one took its place), so that an owner can tidy up.
    using SettledHandler = std::function<void(CTileWallCellView& cell)>;
    void setSettledHandler(SettledHandler handler) { m_settledHandler = std::move(handler); }

private:
    void replaceNow(const std::shared_ptr<CTileView>& tile, unsigned generation,
                    const Completion& complete);
    // One request less pending; the block (when it is to hear of it) and the owner learn.
    void finishRequest(const Completion& complete, bool callBlock, bool finished);

    std::shared_ptr<UIView> m_placeHolderView;
    std::shared_ptr<CTileView> m_tileView;
    // What stands in the cell now: the placeholder or a tile (during a flip already the
    // new one).
    std::shared_ptr<UIView> m_shownView;
    unsigned m_generation = 0;
    int m_pending = 0;
    SettledHandler m_settledHandler;
};
