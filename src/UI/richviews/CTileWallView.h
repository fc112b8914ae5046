#pragma once
// A vertically scrolling wall of equal tiles in rows, fed by a delegate. Every reload asks
// for fresh tiles and each place flips to its new tile after its own random delay of up to
// 0.29 s, so the change ripples over the wall; places beyond the new count flip back to
// their placeholder and go. A tap on a tile is reported by its index; an optional header
// refreshes the wall when it is pulled down.
//
// The wall is made with std::make_shared (it is the delegate of its scroll view and of
// its refresh header).

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CRefreshHeaderView.h"
#include "CTileView.h"
#include "CTileWallCellView.h"
#include "OptionalMethods.h"
#include "UIGestureRecognizer.h"
#include "UIScrollView.h"
#include "UIView.h"
#include "Value.h"

class CTileWallView;

enum class CTileWallViewDelegateOp {
    SizeOfTile,
    DidSelectTile,
    StartRefreshing,
    LastUpdateTime,
};

// The count and the tiles are required; declare the optional operations answered with
// setResponds.
class CTileWallViewDelegate : public OptionalMethods<CTileWallViewDelegateOp> {
public:
    virtual unsigned numberOfTilesInTileWallView(CTileWallView& wall) = 0;
    // A tile made with the frame (0, 0, tile width, tile height); none leaves the place
    // empty.
    virtual std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                               unsigned index) = 0;
    virtual CGSize sizeOfTileInTileWallView(CTileWallView& /*wall*/) { return CGSizeZero; }
    virtual void tileWallViewDidSelectedTileAtIndex(CTileWallView& /*wall*/, unsigned /*index*/) {}
    // The wall was pulled far enough: reload, then call endRefreshing.
    virtual void tileWallViewStartRefreshing(CTileWallView& /*wall*/) {}
    // A text or a date for the refresh header's last-update line.
    virtual Value titleWallViewRefreshHeaderViewLastUpdateTime(CTileWallView& /*wall*/) {
        return {};
    }
};

class CTileWallView : public UIView,
                      public CRefreshHeaderViewDelegate,
                      public UIScrollViewDelegate {
public:
    // The gap between tiles and around them.
    static constexpr CGFloat kGap = 12;
    static constexpr uint32_t kBackgroundColor = 0xEFF0F3;
    // Delays are whole hundredths below this many.
    static constexpr unsigned kDelaySteps = 30;
    using RandomEngine = std::minstd_rand;
    using SeedSource = std::function<uint32_t()>;

    explicit CTileWallView(CGRect frame = CGRect{});
    ~CTileWallView() override;
    std::string className() const override { return "CTileWallView"; }

    // Asks the delegate for the count, the tile size and every tile, and flips each place
    // to its new tile; nothing without a delegate.
    void reloadData();
    // The place of the index: the existing one, else a new one (not yet on the wall) at
    // the index's spot.
    std::shared_ptr<CTileWallCellView> tileCellAtIndex(unsigned index);
    // The tile of the place at the index; none past the places.
    std::shared_ptr<CTileView> tileViewAtIndex(int index) const;
    // Ends the header's refreshing.
    void endRefreshing();
    // Reports a tap on a tile to the delegate; taps in the gaps or past the last tile are
    // ignored.
    void tapGestureResponse(UIGestureRecognizer& recognizer);
    void tapAtPoint(CGPoint pointInContent);
    // The spot of a place: its column and row in the rows of the present width.
    CGRect frameOfTileAtIndex(unsigned index) const;

    bool isShowRefreshHeader() const { return m_showRefreshHeader; }
    void setShowRefreshHeader(bool show);
    bool alwaysBounceVertical() const { return m_scrollWallView->alwaysBounceVertical(); }
    void setAlwaysBounceVertical(bool bounce);
    const std::weak_ptr<CTileWallViewDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CTileWallViewDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    const std::shared_ptr<UIScrollView>& scrollWallView() const { return m_scrollWallView; }
    const std::vector<std::shared_ptr<CTileWallCellView>>& tileCells() const { return m_tileCells; }
    unsigned numberOfTilesInOneRow() const { return m_numberOfTilesInOneRow; }
    void setNumberOfTilesInOneRow(unsigned count) { m_numberOfTilesInOneRow = count; }
    std::shared_ptr<CRefreshHeaderView> refreshHeaderView() const {
        return m_refreshHeaderView.lock();
    }
    CGSize tileSize() const { return m_tileSize; }
    void setTileSize(CGSize size) { m_tileSize = size; }

    // The seed of each reload's delays: the present time unless replaced (tests give a
    // fixed one so that the delays are known).
    void setSeedSource(SeedSource source) { m_seedSource = std::move(source); }
    // The delay of the next draw of the generator, in seconds.
    static double delayFromDraw(RandomEngine::result_type draw) {
        return static_cast<double>(draw % kDelaySteps) / 100.0;
    }

    // --- Refresh header --------------------------------------------------------------
    void refreshHeaderViewBeginRefreshing(CRefreshHeaderView& header) override;
    Value refreshHeaderViewLastUpdateTime(CRefreshHeaderView& header) override;

    void didMoveToSuperview() override;

private:
    // The number of tiles per row at the present width and tile size; at least one.
    unsigned tilesPerRow() const;
    CGSize contentSizeFor(unsigned count) const;
    // Removes the place when it is past the count, shows its placeholder and has no flip
    // to come; shrinks the content once the places match the count.
    void removeSurplusCell(const std::shared_ptr<CTileWallCellView>& cell);
    std::weak_ptr<CTileWallView> weakSelf();
    // Becomes its scroll view's delegate once something holds the wall.
    void connect();

    bool m_showRefreshHeader = false;
    std::weak_ptr<CTileWallViewDelegate> m_delegate;
    std::shared_ptr<UIScrollView> m_scrollWallView;
    std::vector<std::shared_ptr<CTileWallCellView>> m_tileCells;
    unsigned m_numberOfTilesInOneRow = 0;
    std::weak_ptr<CRefreshHeaderView> m_refreshHeaderView;
    CGSize m_tileSize;
    std::shared_ptr<UITapGestureRecognizer> m_tap;
    // The count of the last reload.
    unsigned m_tileCount = 0;
    SeedSource m_seedSource;
};
