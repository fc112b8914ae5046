#pragma once
// What a table's pull-refresh header shows, for the screens' tests: open and turning while
// the screen's request runs, closed with its arrow back once it has ended. The header is the
// one of the launch skin (LaunchRefreshSkin), which ends its own refresh as the finger lifts:
// only the request's notices keep it open.

#include <gtest/gtest.h>

#include <vector>

#include "CRefreshHeaderView.h"
#include "CUIStyleSkinManager.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "RunLoop.h"
#include "Snapshot.h"

namespace refreshlook {

// The refresh-header skin the application registers at launch, for one test.
struct LaunchRefreshSkin {
    LaunchRefreshSkin() { registerLaunchStyleSkins(); }
    ~LaunchRefreshSkin() { CUIStyleSkinManager::resetForTesting(); }
    LaunchRefreshSkin(const LaunchRefreshSkin&) = delete;
    LaunchRefreshSkin& operator=(const LaunchRefreshSkin&) = delete;
};

inline bool turning(CRefreshHeaderView& header) {
    return header.refreshingView() && header.refreshingView()->layer()->animationForKey(
                                          CRefreshHeaderView::kRotateAnimationKey) != nullptr;
}

// The pixels where the refreshing view sits, drawn from the strip that holds it (apart from
// the rows moving under it).
inline std::vector<RGBA8> spinnerPixels(CRefreshHeaderView& header) {
    auto strip = Snapshot::renderView(*header.headContentView(), 1);
    const CGRect area = header.refreshingView()->frame();
    std::vector<RGBA8> pixels;
    for (int y = static_cast<int>(area.origin.y); y < CGRectGetMaxY(area); ++y)
        for (int x = static_cast<int>(area.origin.x); x < CGRectGetMaxX(area); ++x)
            pixels.push_back(strip ? strip->pixelAt(x, y) : RGBA8{});
    return pixels;
}

// The header is open and turning: "正在刷新", the arrow hidden, the refreshing view shown,
// and what it draws changes as the clock moves on a tenth of a second (run here).
inline void expectTurning(CRefreshHeaderView& header) {
    EXPECT_TRUE(header.isRefreshing());
    EXPECT_EQ(header.stateLable()->text(), "正在刷新");
    EXPECT_TRUE(header.refreshIndicatorView()->isHidden()) << "the arrow is hidden";
    EXPECT_TRUE(HeadlessHost::isShown(*header.refreshingView()));
    EXPECT_TRUE(turning(header));
    const auto before = spinnerPixels(header);
    Clock::advance(0.1);
    RunLoop::main().runPending();
    EXPECT_NE(spinnerPixels(header), before) << "the refreshing view turns with the clock";
}

// The header is closed: its arrow back, the refreshing view hidden and still, "下拉刷新",
// the strip no longer held open.
inline void expectClosed(CRefreshHeaderView& header, UIScrollView& table) {
    EXPECT_FALSE(header.isRefreshing());
    EXPECT_FALSE(header.refreshIndicatorView()->isHidden());
    EXPECT_TRUE(header.refreshingView()->isHidden());
    EXPECT_FALSE(turning(header));
    EXPECT_EQ(header.stateLable()->text(), "下拉刷新");
    EXPECT_DOUBLE_EQ(table.contentInset().top, 0) << "the strip is closed";
}

// A person pulls the table's rows down past the header's threshold and lets go.
inline void pullPastTheThreshold(UIView& table) {
    const CGPoint from = HeadlessHost::centerInWindow(table);
    HeadlessHost::drag(from, CGPointMake(from.x, from.y + 250), 20, 0.5);
}

}  // namespace refreshlook
