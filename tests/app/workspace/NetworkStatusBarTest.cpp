// The network status bar over the status bar: the indicator and the counts while transfers
// run, the result text once they end, the 2.0 s hide after the last change, and the centring
// of its content. Time is the manual clock; snapshots show the bar.

#include <gtest/gtest.h>

#include "CNetworkStatusBar.h"
#include "Clock.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "Snapshot.h"

namespace {

// Every test starts from a fresh headless UI with the bar added and settled for 0.3 s, so it
// begins hidden. With the manual clock, time moves only through settle.
class NetworkStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        CNetworkStatusBar::add();
        bar = CNetworkStatusBar::shareBar();
        ASSERT_TRUE(bar);
        settle(0.3);
    }
    void TearDown() override {
        bar.reset();
        CNetworkStatusBar::remove();
        settleAndResetHeadlessUi();
    }
    // Moves the manual clock forward, then runs whatever became due on the main loop, so
    // animations and the hide timer fire at steps the test chooses.
    void settle(double seconds) {
        Clock::advance(seconds);
        RunLoop::main().runPending();
    }
    // The two placeholder strings keep "this type has no view" apart from "the view has no label
    // of that kind".
    std::string textOf(int type, int kind) {
        auto view = bar->statusViewForType(type);
        if (!view) return "<no view>";
        auto label = view->itemViewForType(kind);
        return label ? label->text() : "<none>";
    }

    ManualClockScope clock;
    std::shared_ptr<CNetworkStatusBar> bar;
};

TEST_F(NetworkStatusBarTest, OneDownloadShowsTheIndicatorThenItsResultAndHides) {
    EXPECT_TRUE(bar->isHidden());
    // Arguments are type, running count and failed count: here, one running download.
    bar->updateForType(1, 1, 0);
    settle(0.3);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->frame().origin.y, 0);
    EXPECT_TRUE(bar->activityView()->isAnimating());
    EXPECT_EQ(textOf(1, CNetworkStatusView::kItemNormal), "1");
    Snapshot::save(*bar, "network_status_bar_one_download", 2);

    settle(1.5);
    // The download ends at 1.8 s after the first change, leaving a result label in place of the
    // count.
    bar->updateForType(1, 0, 0);
    settle(0.3);
    EXPECT_EQ(textOf(1, CNetworkStatusView::kItemResult), "下载完成");
    EXPECT_EQ(textOf(1, CNetworkStatusView::kItemNormal), "<none>");
    EXPECT_FALSE(bar->activityView()->isAnimating());
    Snapshot::save(*bar, "network_status_bar_download_done", 2);

    // 2.0 s after the last change, not after the first.
    settle(1.6);
    // At this point 1.9 s have passed since the last change and 3.7 s since the first, so a bar
    // still showing means the hide timer was restarted by the later update.
    EXPECT_TRUE(bar->isShowing());
    settle(0.2);
    EXPECT_FALSE(bar->isShowing());
    // A further 0.3 s lets the hide finish, and the view of the finished type is dropped.
    settle(0.3);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(bar->statusViewForType(1));
}

TEST_F(NetworkStatusBarTest, TwoFailedUploadsShowTheFailureWithTheFailImage) {
    // No running items and two failures: the result text carries the count, no indicator spins,
    // and the head image switches to the failure one.
    bar->updateForType(0, 0, 2);
    settle(0.3);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(textOf(0, CNetworkStatusView::kItemResult), "2个上传失败!");
    EXPECT_FALSE(bar->activityView()->isAnimating());
    auto view = bar->statusViewForType(0);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->headImageView()->image(), UIImage::imageNamed("netstatusbar_upload_fail"));
    Snapshot::save(*bar, "network_status_bar_two_failed_uploads", 2);
}

TEST_F(NetworkStatusBarTest, CountsAndAFailureSideBySide) {
    bar->updateForType(0, 3, 1);
    bar->updateForType(1, 2, 0);
    settle(0.3);
    EXPECT_EQ(textOf(0, CNetworkStatusView::kItemNormal), "3");
    EXPECT_EQ(textOf(0, CNetworkStatusView::kItemFail), "1");
    EXPECT_EQ(textOf(1, CNetworkStatusView::kItemNormal), "2");
    Snapshot::save(*bar, "network_status_bar_counts_and_failure", 2);
    auto upload = bar->statusViewForType(0);
    auto download = bar->statusViewForType(1);
    // The upload view lies wholly left of the download view.
    EXPECT_LT(upload->frame().origin.x + upload->frame().size.width, download->frame().origin.x);
}

TEST_F(NetworkStatusBarTest, NothingAppearsWhenBothCountsAreZeroWhileHidden) {
    // Zero counts while hidden neither show the bar nor create views.
    bar->updateForType(0, 0, 0);
    bar->updateForType(1, 0, 0);
    settle(0.3);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(bar->statusViewForType(0));
    EXPECT_FALSE(bar->statusViewForType(1));
}

TEST_F(NetworkStatusBarTest, ContentIsCentredWithAndWithoutTheIndicator) {
    struct Case {
        const char* what;
        int normal0, fail0, normal1, fail1;
        bool indicator;
    };
    const Case cases[] = {
        {"one download running", 0, 0, 1, 0, true},
        {"uploads failed only", 0, 2, 0, 0, false},
        {"both types, one running", 1, 0, 0, 3, true},
        {"both types finished", 0, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        // Each case starts from a hidden bar, so views from the previous case are gone.
        bar->hide();
        settle(0.3);
        bar->updateForType(0, c.normal0, c.fail0);
        bar->updateForType(1, c.normal1, c.fail1);
        settle(0.3);
        const CGFloat indicator = bar->activityView()->frame().size.width;
        CGFloat expected = c.indicator ? indicator : 0;
        int views = 0;
        for (int type : {0, 1})
            if (auto view = bar->statusViewForType(type)) {
                expected += view->frame().size.width + CNetworkStatusBar::kGap;
                ++views;
            }
        // The total is the indicator plus each view with a trailing gap, minus the last gap when
        // no indicator precedes. One running view gives indicator + gap + w. Two finished views
        // give w0 + gap + w1. The content starts at (bar width - total) / 2.
        if (!c.indicator && views > 0) expected -= CNetworkStatusBar::kGap;
        EXPECT_DOUBLE_EQ(bar->widthOfAllItem(), expected) << c.what;
        const CGFloat start = (bar->frame().size.width - expected) / 2;
        CGFloat x = start;
        if (c.indicator) {
            EXPECT_DOUBLE_EQ(bar->activityView()->frame().origin.x, x) << c.what;
            x += indicator + CNetworkStatusBar::kGap;
        }
        for (int type : {0, 1})
            if (auto view = bar->statusViewForType(type)) {
                EXPECT_DOUBLE_EQ(view->frame().origin.x, x) << c.what << " type " << type;
                x += view->frame().size.width + CNetworkStatusBar::kGap;
            }
        // A new view of type 1 would start after the indicator and the view of type 0.
        CGFloat next = start + indicator + CNetworkStatusBar::kGap;
        if (auto view = bar->statusViewForType(0))
            next += view->frame().size.width + CNetworkStatusBar::kGap;
        // The start for type 1 counts the indicator and its gap even in cases where the indicator
        // is not shown.
        EXPECT_DOUBLE_EQ(bar->startXForItemOfType(1), next) << c.what;
    }
}

}  // namespace
