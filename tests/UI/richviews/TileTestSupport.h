#pragma once
// A tile wall delegate that answers a count, a tile size and titled tiles and records the
// taps and refreshes it hears; a fixture with the manual clock and a 320 × 480 key window.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CTileWallView.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIWindow.h"

class RecordingTileWall : public CTileWallViewDelegate {
public:
    explicit RecordingTileWall(unsigned count) : count(count) {
        setResponds(
            {CTileWallViewDelegateOp::DidSelectTile, CTileWallViewDelegateOp::StartRefreshing});
    }
    // Answers the tile size from now on (none: not answered).
    void answerSize(bool answer, CGSize tileSize = CGSizeZero) {
        size = tileSize;
        setResponds({CTileWallViewDelegateOp::SizeOfTile}, answer);
    }
    void answerLastUpdate(Value value) {
        lastUpdate = std::move(value);
        setResponds({CTileWallViewDelegateOp::LastUpdateTime});
    }

    unsigned numberOfTilesInTileWallView(CTileWallView&) override {
        ++countAsked;
        return count;
    }
    std::shared_ptr<CTileView> tileWallViewTileAtIndex(CTileWallView& wall,
                                                       unsigned index) override {
        if (nilTiles.count(index)) return nullptr;
        const CGSize s = wall.tileSize();
        auto tile = std::make_shared<CTileView>(CGRectMake(0, 0, s.width, s.height));
        tile->setTitle("Tile " + std::to_string(index), nullptr, nullptr, nullptr);
        made.push_back(tile);
        return tile;
    }
    CGSize sizeOfTileInTileWallView(CTileWallView&) override { return size; }
    void tileWallViewDidSelectedTileAtIndex(CTileWallView&, unsigned index) override {
        selected.push_back(index);
    }
    void tileWallViewStartRefreshing(CTileWallView& wall) override {
        ++refreshes;
        if (onRefresh) onRefresh(wall);
    }
    Value titleWallViewRefreshHeaderViewLastUpdateTime(CTileWallView&) override {
        return lastUpdate;
    }

    unsigned count;
    CGSize size;
    Value lastUpdate;
    std::set<unsigned> nilTiles;
    std::vector<std::shared_ptr<CTileView>> made;
    std::vector<unsigned> selected;
    int refreshes = 0;
    int countAsked = 0;
    std::function<void(CTileWallView&)> onRefresh;
};

class TileTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Flips still waiting for their delay fall due and end.
        Clock::advance(2);
        settleAndResetHeadlessUi();
        window.reset();
    }

    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
};
