// The toast, the progress ring and the status-bar window as a person sees them.

#include <filesystem>

#include "CCustomNavigationBar.h"
#include "CCustomStatusBar.h"
#include "CGlanceAlertView.h"
#include "CMoveSwitchNavigationViewController.h"
#include "CProgressRingView.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIImage.h"
#include "UIWindow.h"

namespace {

// Gives each toast test a visible key window with a full-size 320×480 parent view, which the toast
// measures against and is added to.
class SmallViewsTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        parent = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
        window->addSubview(parent);
    }
    void TearDown() override {
        // Detaching the parent first takes everything the test added under it off the window
        // before the shared UI is reset.
        parent->removeFromSuperview();
        ScreenTest::TearDown();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> parent;
};

// --- Toast ---------------------------------------------------------------------------------

TEST_F(SmallViewsTest, TheToastSlidesInFromItsLocation) {
    struct Case {
        int32_t location;
        CGPoint hide;
        CGPoint show;
        int32_t corners;
    };
    // Each toast is 130×90 inside a 320×480 parent. For location 0, the centre, x = (320 − 130) /
    // 2 = 95 and y = (480 − 90) / 2 = 195. For location 3, the hidden x 320 lies just past the
    // right edge, and the shown x is 320 − 130 = 190. For location 4, the hidden y is 480 and the
    // shown y is 480 − 90 = 390.
    const Case cases[] = {
        {0, {95, 195}, {95, 195}, 15},  {1, {-130, 195}, {0, 195}, 10}, {2, {95, -90}, {95, 0}, 12},
        {3, {320, 195}, {190, 195}, 5}, {4, {95, 480}, {95, 390}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        auto toast = CGlanceAlertView::make(c.location, parent.get());
        EXPECT_EQ(toast->frameHide(), CGRectMake(c.hide.x, c.hide.y, 130, 90));
        EXPECT_EQ(toast->frameShow(), CGRectMake(c.show.x, c.show.y, 130, 90));
        // A new toast starts at its hidden frame, fully transparent.
        EXPECT_EQ(toast->frame(), toast->frameHide());
        EXPECT_EQ(toast->alpha(), 0);
        EXPECT_EQ(toast->bgView()->style(), c.corners);
    }
    // An unknown code keeps the frames it had.
    auto toast = CGlanceAlertView::make(1, parent.get());
    // 9 matches none of the codes 0 to 4, so the frames stay those of location 1.
    toast->setViewLocation(9);
    EXPECT_EQ(toast->frameHide(), CGRectMake(-130, 195, 130, 90));
    EXPECT_EQ(toast->frame(), toast->frameHide());
}

// Timeline: the toast appears over 0.3 s, so it is shown at 0.3. It is still shown at 1.15 and
// disappearing at 1.35, meaning its second ends between the two. It is hidden and removed at 1.65.
TEST_F(SmallViewsTest, TheToastStaysOneSecondAfterItHasAppeared) {
    auto toast = CGlanceAlertView::make(1, parent.get());
    toast->setContentWithText("Saved", nullptr);
    toast->show();
    EXPECT_EQ(toast->state(), CGlanceAlertStateAppearing);
    EXPECT_EQ(toast->superview(), parent.get());
    AnimationEngine::advance(0.3);
    EXPECT_EQ(toast->state(), CGlanceAlertStateShown);
    EXPECT_EQ(toast->frame(), CGRectMake(0, 195, 130, 90));
    EXPECT_EQ(toast->alpha(), 1);
    // The timer ticks on its own 0.1 s grid from creation, so the last tick falls within
    // the last tenth of the second.
    AnimationEngine::advance(0.85);
    EXPECT_EQ(toast->state(), CGlanceAlertStateShown);
    AnimationEngine::advance(0.2);
    EXPECT_EQ(toast->state(), CGlanceAlertStateDisappearing);
    AnimationEngine::advance(0.3);
    EXPECT_EQ(toast->state(), CGlanceAlertStateHidden);
    EXPECT_EQ(toast->superview(), nullptr);
    EXPECT_EQ(toast->frame(), toast->frameHide());
    // Hidden and removed, it keeps no timer running; a new show starts one again.
    EXPECT_FALSE(toast->timerRunning());
    // Showing a hidden toast adds it back to its parent and restarts the timer.
    toast->show();
    EXPECT_TRUE(toast->timerRunning());
    EXPECT_EQ(toast->superview(), parent.get());
}

// The toast is shown by 1.0 s. The second show resets showTime to 1.0, so it is still shown at
// 1.85 even though the first second ended at 1.3, and it is disappearing at 2.05.
TEST_F(SmallViewsTest, ShowingAShownToastGivesItAnotherSecond) {
    auto toast = CGlanceAlertView::make(0, parent.get());
    toast->show();
    AnimationEngine::advance(0.3 + 0.7);
    ASSERT_EQ(toast->state(), CGlanceAlertStateShown);
    toast->show();
    EXPECT_EQ(toast->showTime(), 1.0f);
    AnimationEngine::advance(0.85);
    EXPECT_EQ(toast->state(), CGlanceAlertStateShown);
    AnimationEngine::advance(0.2);
    EXPECT_EQ(toast->state(), CGlanceAlertStateDisappearing);
    // A show while it disappears brings it back without adding it twice.
    toast->show();
    EXPECT_EQ(toast->state(), CGlanceAlertStateAppearing);
    // Waiting 0.31 s, just past the 0.3 s appear time, ensures the animation has finished.
    AnimationEngine::advance(0.31);
    EXPECT_EQ(toast->state(), CGlanceAlertStateShown);
    EXPECT_EQ(toast->superview(), parent.get());
    // A single subview shows that the repeated show did not add the toast a second time.
    EXPECT_EQ(parent->subviews().size(), 1u);
}

// The only strong pointer dies with the block, so an expired weak pointer proves the timer holds
// no strong reference to the toast.
TEST_F(SmallViewsTest, AReleasedToastStopsItsTimer) {
    std::weak_ptr<CGlanceAlertView> weak;
    {
        auto toast = CGlanceAlertView::make(2, parent.get());
        weak = toast;
    }
    EXPECT_TRUE(weak.expired());
    // The test passes only if advancing the clock past where ticks would fall touches nothing of
    // the released toast.
    AnimationEngine::advance(1);  // no tick reaches a released toast
}

TEST_F(SmallViewsTest, AToastWhoseParentHasGoneShowsNowhere) {
    auto gone = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto toast = CGlanceAlertView::make(1, gone.get());
    gone.reset();
    toast->setViewLocation(2);  // measured against no parent: nothing read from the old one
    // With no parent, the toast measures against a 0×0 area, so x = (0 − 130) / 2 = −65, and the
    // top location hides it at y = −90.
    EXPECT_EQ(toast->frameHide(), CGRectMake(-65, -90, 130, 90));
    toast->show();
    AnimationEngine::advance(2);
    EXPECT_FALSE(toast->superview());
}

// The centred toast covers x 95 to 225 and y 195 to 285 at scale 1. Point (100, 240) lies inside
// it, and (20, 240) lies on the white parent to its left.
TEST_F(SmallViewsTest, SnapshotOfTheToast) {
    parent->setBackgroundColor(UIColor::whiteColor());
    auto toast = CGlanceAlertView::make(0, parent.get());
    toast->setContentWithText("Saved", UIImage::imageNamed("ok"));
    toast->show();
    AnimationEngine::advance(0.3);
    const std::string path = Snapshot::save(*parent, "glance_alert_toast", 1);
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    const RGBA8 box = image->pixelAt(100, 240);
    const RGBA8 outside = image->pixelAt(20, 240);
    EXPECT_LT(box.red, 100);
    EXPECT_EQ(outside.red, 255);
    // The curved corner leaves the very corner light.
    EXPECT_GT(image->pixelAt(96, 196).red, 150);
}

// --- Progress ring ---------------------------------------------------------------------------

// The colour at a point of the ring (in points) rendered at scale 4.
RGBA8 ringPixel(CProgressRingView& ring, CGPoint p) {
    // At scale 4, each point covers four pixels per axis; for example, (33.6, 6.4) reads pixel
    // (134, 25).
    auto image = Snapshot::imageOfView(ring, 4);
    return image->pixelAt(static_cast<int>(p.x * 4), static_cast<int>(p.y * 4));
}

// These are threshold tests: the arc is opaque with low red and high blue, while the track is
// opaque with both red and blue high.
bool isArc(RGBA8 p) {
    return p.alpha > 200 && p.red < 120 && p.blue > 180;
}
bool isTrack(RGBA8 p) {
    return p.alpha > 200 && p.red > 190 && p.blue > 200;
}

TEST_F(SmallViewsTest, TheRingDrawsTheFractionFromTheTopClockwise) {
    auto ring = std::make_shared<CProgressRingView>(CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(ring->fontSize(), 16);
    EXPECT_EQ(ring->symbolFontSize(), 32);
    EXPECT_EQ(ring->processRate(), 0.3f);
    // The ring's background colour is its track colour; the view paints no background of
    // its own.
    ASSERT_TRUE(ring->backgroundColor());
    // The ring's backgroundColor reports its track colour, while the view's own background, read
    // through UIView&, stays empty.
    EXPECT_TRUE(ring->backgroundColor()->isEqual(*ring->normalBgColor()));
    EXPECT_EQ(static_cast<UIView&>(*ring).backgroundColor(), nullptr);
    // Setting the background sets the track colour instead. The default is restored before the
    // pixel checks so that they see the normal track.
    ring->setBackgroundColor(UIColor::redColor());
    EXPECT_EQ(ring->backgroundColor(), ring->trackColor());
    EXPECT_TRUE(ring->trackColor()->isEqual(*UIColor::redColor()));
    ring->setBackgroundColor(ring->normalBgColor());
    // On the ring (radius 19.25 about (20, 20)): upper right, lower right, lower left.
    const CGPoint upperRight{33.6, 6.4}, lowerRight{33.6, 33.6}, lowerLeft{6.4, 33.6};
    struct Case {
        float rate;
        bool upperRightArc, lowerRightArc, lowerLeftArc;
    };
    // 0.25 sweeps 90° from the top and reaches only the 45° point. 0.5 sweeps 180° and adds the
    // 135° point. The 225° point needs more than 0.625. According to the expectations, 1.7 draws
    // the whole ring and −0.5 draws none of it.
    for (const Case c : {Case{0, false, false, false}, Case{0.25f, true, false, false},
                         Case{0.5f, true, true, false}, Case{1.7f, true, true, true},
                         Case{-0.5f, false, false, false}}) {
        SCOPED_TRACE(c.rate);
        ring->setProcessRate(c.rate);
        for (auto [point, arc] :
             {std::pair{upperRight, c.upperRightArc}, std::pair{lowerRight, c.lowerRightArc},
              std::pair{lowerLeft, c.lowerLeftArc}}) {
            const RGBA8 p = ringPixel(*ring, point);
            EXPECT_TRUE(arc ? isArc(p) : isTrack(p))
                << point.x << "," << point.y << " " << int(p.red) << " " << int(p.blue);
        }
    }
}

TEST_F(SmallViewsTest, TheErrorStatePaintsEverythingInTheErrorColour) {
    auto ring = std::make_shared<CProgressRingView>(CGRectMake(0, 0, 40, 40));
    // In the error state, the track, the arc and the label's "!" all take the error colour, and
    // the label uses the larger symbol size of 32.
    ring->setState(CProgressRingStateError);
    EXPECT_TRUE(ring->trackColor()->isEqual(*ring->errorColor()));
    EXPECT_TRUE(ring->foregroundColor()->isEqual(*ring->errorColor()));
    EXPECT_EQ(ring->infoLable()->text(), "!");
    EXPECT_EQ(ring->infoLable()->font()->pointSize(), 32);
    EXPECT_TRUE(ring->infoLable()->textColor()->isEqual(*ring->errorColor()));
    // Returning to the download state restores the normal colours and clears the label.
    ring->setState(CProgressRingStateDownload);
    EXPECT_TRUE(ring->trackColor()->isEqual(*ring->normalBgColor()));
    EXPECT_TRUE(ring->foregroundColor()->isEqual(*ring->normalFgColor()));
    EXPECT_EQ(ring->infoLable()->text(), "");
    ring->setState(CProgressRingStateDone);
    EXPECT_TRUE(ring->foregroundColor()->isEqual(*ring->okColor()));
    EXPECT_TRUE(ring->trackColor()->isEqual(*ring->normalBgColor()));
    // An unknown state only redraws.
    ring->setState(42);
    EXPECT_EQ(ring->state(), 42);
    EXPECT_TRUE(ring->foregroundColor()->isEqual(*ring->okColor()));
    EXPECT_TRUE(Snapshot::imageOfView(*ring, 2));
}

TEST_F(SmallViewsTest, SnapshotOfTheSevenRingStates) {
    // There are seven 48-point cells, one per state from 0 to 6. Each ring is 40 points wide and
    // inset by 4, so ring n starts at x = 4 + 48n.
    auto strip = std::make_shared<UIView>(CGRectMake(0, 0, 7 * 48, 48));
    strip->setBackgroundColor(UIColor::whiteColor());
    for (int32_t state = 0; state <= 6; ++state) {
        auto ring = std::make_shared<CProgressRingView>(CGRectMake(4 + 48 * state, 4, 40, 40));
        ring->setProcessRate(0.6f);
        ring->setState(state);
        strip->addSubview(ring);
    }
    const std::string path = Snapshot::save(*strip, "progress_ring_states", 3);
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The stop square fills the middle of the fifth ring.
    const RGBA8 stop = image->pixelAt((4 + 48 * 4 + 20) * 3, 24 * 3);
    EXPECT_LT(stop.red, 120);
    // The middle of the pause ring lies between its bars.
    const RGBA8 pause = image->pixelAt((4 + 48 * 3 + 20) * 3, 24 * 3);
    EXPECT_GT(pause.red, 200);
}

// --- Status bar window -----------------------------------------------------------------------

class RecordingBarDelegate : public CCustomStatusBarDelegate {
public:
    // Declaring Click as a supported operation lets the bar call customStatusBarClick on this
    // delegate.
    RecordingBarDelegate() { setResponds({CCustomStatusBarDelegateOp::Click}); }
    void customStatusBarClick(CCustomStatusBar&) override { ++clicks; }
    int clicks = 0;
};

TEST_F(SmallViewsTest, TheStatusBarWindowSitsOverTheRightEndOfTheStatusBar) {
    auto bar = CCustomStatusBar::make();
    // In portrait, the window runs from x 200 to 317, ending 3 points short of the 320-point edge,
    // and sits one level above the status bar.
    EXPECT_EQ(bar->frame(), CGRectMake(200, 0, 117, 20));
    EXPECT_EQ(bar->windowLevel(), UIWindowLevelStatusBar + 1);
    EXPECT_FALSE(bar->isHidden());
    UIApplication::sharedApplication()->setStatusBarOrientation(
        UIInterfaceOrientation::LandscapeRight);
    // A bar made after the change measures against the 480-point landscape width: 360 + 117 = 477,
    // again 3 points short of the edge.
    EXPECT_EQ(CCustomStatusBar::make()->frame(), CGRectMake(360, 0, 117, 20));
}

TEST_F(SmallViewsTest, TheStatusBarReportsTapsOnItsText) {
    auto bar = CCustomStatusBar::make();
    EXPECT_EQ(bar->szText(), "");
    EXPECT_EQ(bar->textFont(), nullptr);
    auto delegate = std::make_shared<RecordingBarDelegate>();
    bar->setDelegate(delegate);
    bar->setText("Sending 3");
    // The text label exists only once text has been set, and it uses a 12-point font,
    // right-aligned.
    ASSERT_TRUE(bar->textlabel());
    EXPECT_EQ(bar->szText(), "Sending 3");
    EXPECT_EQ(bar->textFont()->pointSize(), 12);
    EXPECT_TRUE(bar->textlabel()->isUserInteractionEnabled());
    EXPECT_EQ(bar->textlabel()->textAlignment(), NSTextAlignment::Right);
    // The tap reaches the delegate only because the label accepts user interaction.
    EXPECT_TRUE(HeadlessHost::tapView(*bar->textlabel()));
    EXPECT_EQ(delegate->clicks, 1);
    // A view of its own replaces the label.
    auto custom = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    // A custom view takes the label's place, filling the bar's bounds.
    bar->setCustomView(custom);
    EXPECT_EQ(bar->textlabel(), nullptr);
    EXPECT_EQ(custom->frame(), bar->bounds());
    EXPECT_EQ(custom->superview(), bar.get());
}

}  // namespace

namespace {

// The status bar's background comes from the navigation bar background of the top screen in the
// main container, or, if that screen has none, from the first bar among its child screens.
TEST_F(SmallViewsTest, TheStatusBarShowsTheNavigationBarBackgroundBehindIt) {
    // Without a main container there is no bar behind the window.
    EXPECT_EQ(CCustomStatusBar::navigationBarBackground(), nullptr);
    auto main = std::make_shared<CMainBaseViewController>(CGRectMake(0, 0, 320, 480));
    auto top = screen("top");
    main->addViewController(top);
    EXPECT_EQ(CCustomStatusBar::navigationBarBackground(), nullptr);
    // The top screen shows no bar itself: the first bar among its child screens counts.
    auto inner = screen("inner");
    top->addViewController(inner);
    inner->createNavigationBar(Value("Visits"), 0, 0);
    const auto background = inner->navBar()->m_backgroundview();
    ASSERT_EQ(CCustomStatusBar::navigationBarBackground(), background);
    // A bar background red up to x 200, blue beyond.
    background->setFrame(CGRectMake(0, 0, 320, 64));
    auto left = std::make_shared<UIView>(CGRectMake(0, 0, 200, 64));
    left->setBackgroundColor(UIColor::redColor());
    background->addSubview(left);
    auto right = std::make_shared<UIView>(CGRectMake(200, 0, 120, 64));
    right->setBackgroundColor(UIColor::blueColor());
    background->addSubview(right);
    struct Case {
        const char* version;
        bool pattern;
    };
    // With version 7.0, the bar uses a pattern image of what lies behind it: pixel (50, 10) of the
    // bar is global x 250, which is blue. With 6.1, it uses plain black.
    for (const Case c : {Case{"7.0", true}, Case{"6.1", false}}) {
        SCOPED_TRACE(c.version);
        UIDevice::currentDevice()->setSystemVersion(c.version);
        auto bar = CCustomStatusBar::make();
        auto image = Snapshot::imageOfView(*bar, 1);
        ASSERT_TRUE(image);
        const RGBA8 p = image->pixelAt(50, 10);
        if (c.pattern) {
            EXPECT_TRUE(bar->backgroundColor()->patternImage());
            EXPECT_GT(p.blue, 200);
            EXPECT_LT(p.red, 50);
        } else {
            EXPECT_TRUE(bar->backgroundColor()->isEqual(*UIColor::blackColor()));
            EXPECT_LT(p.blue, 50);
        }
    }
    // A bar on the top screen itself comes first.
    top->createNavigationBar(Value("Home"), 0, 0);
    EXPECT_EQ(CCustomStatusBar::navigationBarBackground(), top->navBar()->m_backgroundview());
}

}  // namespace
