// The side-panel container as a person drags its centre and taps it.

#include <filesystem>

#include "CEmbeddedViewController.h"
#include "CUIStyleSkinManager.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIDynamicAnimatorWithBlock.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Screen used as the container's centre. It declares the three optional centre callbacks it
// answers and logs each one into the shared trace under its name, so tests can assert which
// callbacks ran and in what order, e.g. "centre WillMoveOpen".
class CenterScreen : public RecordingScreen, public CEmbeddedCenterViewController {
public:
    CenterScreen(std::string name, Trace& trace) : RecordingScreen(std::move(name), trace) {
        CEmbeddedCenterViewController::setResponds({CEmbeddedCenterOp::WillMoveOpen,
                                                    CEmbeddedCenterOp::FinalOpenToRight,
                                                    CEmbeddedCenterOp::FinalOpenToLeft});
    }
    void centerViewControllerWillMoveOpen(CViewBaseViewController&) override {
        log("WillMoveOpen");
    }
    void centerViewControllerFinalOpenToRight(CViewBaseViewController&) override {
        log("FinalOpenToRight");
    }
    void centerViewControllerFinalOpenToLeft(CViewBaseViewController&) override {
        log("FinalOpenToLeft");
    }
};

// Fixture shared by the container tests: a 320x480 key window whose root screen hosts each
// container, and the screens that tests inspect through their views and the shared trace.
class EmbeddedTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        root = screen("root");
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Detach the root before the base teardown, and reset the skin manager so style state set
        // during one test does not carry into the next.
        window->setRootViewController(nullptr);
        CUIStyleSkinManager::resetForTesting();
        ScreenTest::TearDown();
    }
    // A container in the root with a centre and a left panel of 200; settings are applied
    // before the panels are set.
    std::shared_ptr<CEmbeddedViewController> container(
        const std::function<void(CEmbeddedViewController&)>& settings = nullptr, float right = 0) {
        // Same size as the window, so touch x positions map directly onto the centre's offset.
        auto c = std::make_shared<CEmbeddedViewController>(CGRectMake(0, 0, 320, 480));
        root->addViewController(c);
        if (settings) settings(*c);
        center = std::make_shared<CenterScreen>("centre", trace);
        c->setCenterViewController(center);
        left = screen("left");
        c->setLeftViewController(left, 200);
        // A right panel exists only when a positive width is passed. With the default of 0 the
        // container has only a left panel.
        if (right > 0) {
            this->right = screen("right");
            c->setRightViewController(this->right, right);
        }
        // Set-up itself can trigger centre callbacks. Clearing here means a test's trace holds
        // only what its own actions caused.
        trace.clear();
        return c;
    }
    // Touches go down at `from` and then move through `xs` at mid-height. The offset is measured
    // from the first move, not the touch-down: drag(100, {110, 310}) gives a centre offset of 310
    // - 110 = 200.
    static void drag(CGFloat from, std::initializer_list<CGFloat> xs) {
        HeadlessHost::touchDown({from, 240});
        for (CGFloat x : xs) HeadlessHost::touchMove({x, 240});
    }
    // Lifts the finger, then advances the animation clock 0.26 s so the settle animation has
    // finished before the next checks.
    static void release() {
        HeadlessHost::touchUp();
        AnimationEngine::advance(0.26);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingScreen> root;
    std::shared_ptr<CenterScreen> center;
    std::shared_ptr<RecordingScreen> left;
    std::shared_ptr<RecordingScreen> right;
};

// Dragging 200 reaches the 200-wide left panel. Moving further, to 350, keeps the centre at 200.
// While open, the scroll view stops clipping and the left panel is visible, and WillMoveOpen fires
// once. Direction 1 afterwards means the left panel stays open.
TEST_F(EmbeddedTest, TheCentreStopsAtThePanelsWidth) {
    auto c = container();
    drag(100, {110, 310});
    EXPECT_EQ(c->centerLeft(), 200);
    HeadlessHost::touchMove({350, 240});
    EXPECT_EQ(c->centerLeft(), 200);
    EXPECT_FALSE(c->scroll()->clipsToBounds());
    EXPECT_FALSE(left->view()->isHidden());
    EXPECT_EQ(trace, (Trace{"centre WillMoveOpen"}));
    release();
    EXPECT_EQ(c->centerDirectionType(), 1);
}

TEST_F(EmbeddedTest, AReleaseBeyondTheReboundDistanceChangesThePanel) {
    struct Case {
        const char* what;
        bool startOpen;
        CGFloat to;  // the finger's last x after going down at 100 and beginning at 110
        float centre;
        int32_t direction;
    };
    // Offsets are `to` minus 110. From rest, +30 opens and +15 snaps back. From open, -15 stays
    // open and -50 closes. The decision point therefore lies between 15 and 30 forward and between
    // 15 and 50 back.
    const Case cases[] = {
        {"from rest by 30 opens", false, 140, 200, 1},
        {"from rest by 15 closes", false, 125, 0, 0},
        {"open, back by 15 stays open", true, 95, 200, 1},
        {"open, back by 50 closes", true, 60, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = container();
        // Open through the API and let the animation finish, so the drag starts from the open
        // position of 200.
        if (k.startOpen) {
            c->openLeftEmbeddedViewController();
            AnimationEngine::advance(0.26);
            ASSERT_EQ(c->centerLeft(), 200);
        }
        drag(100, {110, k.to});
        release();
        EXPECT_EQ(c->centerLeft(), k.centre);
        EXPECT_EQ(c->centerDirectionType(), k.direction);
        // The centre mask is attached only while a panel is open, and the scroll view clips only
        // at rest. Both checks follow `direction`.
        EXPECT_EQ(c->centerMask()->superview() != nullptr, k.direction != 0);
        EXPECT_EQ(c->scroll()->clipsToBounds(), k.direction == 0);
        EXPECT_TRUE(root->view()->isUserInteractionEnabled());
        // Remove this case's container so the next case starts with an empty root.
        root->deallocAllViewController();
    }
}

TEST_F(EmbeddedTest, CrossingToTheRightSideNeedsARightPanel) {
    for (float rightPanel : {0.0f, 100.0f}) {
        SCOPED_TRACE(rightPanel);
        auto c = container(nullptr, rightPanel);
        // Drives the recogniser by hand, a begin at x 100 and then a change at 150, giving an
        // offset of 50.
        c->gestureRecognizer(100, 1);
        c->gestureRecognizer(150, 2);
        ASSERT_EQ(c->centerLeft(), 50);
        // A change to x 50 is an offset of -50, which crosses to the right side. With a 100-wide
        // right panel the centre goes to -50, the left panel is hidden and the right one shown.
        // Without a right panel the centre stays at 50.
        c->gestureRecognizer(50, 2);
        EXPECT_EQ(c->centerLeft(), rightPanel > 0 ? -50 : 50);
        if (rightPanel > 0) {
            EXPECT_TRUE(left->view()->isHidden());
            EXPECT_FALSE(right->view()->isHidden());
        }
        // Exactly back to 0 puts the centre at rest.
        c->gestureRecognizer(rightPanel > 0 ? 100 : 0, 2);
        EXPECT_EQ(c->centerLeft(), 0);
        root->deallocAllViewController();
    }
}

TEST_F(EmbeddedTest, ATapOnTheCentreClosesTheOpenPanel) {
    auto c = container(nullptr, 100);
    // Opening the right panel moves the centre left by the panel's width, to -100. Until the
    // animation ends, the root ignores touches.
    c->openRightEmbeddedViewController();
    EXPECT_FALSE(root->view()->isUserInteractionEnabled());
    AnimationEngine::advance(0.26);
    EXPECT_EQ(trace, (Trace{"centre FinalOpenToLeft"}));
    EXPECT_EQ(c->centerLeft(), -100);
    EXPECT_EQ(c->centerDirectionType(), 2);
    // While a panel is open, panning back to the previous screen is refused. It is allowed again
    // once the centre is back at rest.
    EXPECT_FALSE(c->vclCanPanToPrevVcl({0, 0}));
    // x 100 lies on the shifted centre, which spans -100 to 220. The tap closes the panel and
    // removes the mask.
    HeadlessHost::tap({100, 240});
    AnimationEngine::advance(0.26);
    EXPECT_EQ(c->centerLeft(), 0);
    EXPECT_EQ(c->centerDirectionType(), 0);
    EXPECT_EQ(c->centerMask()->superview(), nullptr);
    EXPECT_TRUE(c->vclCanPanToPrevVcl({0, 0}));
}

TEST_F(EmbeddedTest, ZoomFlagsScaleThePanelAndTheCentre) {
    auto c = container([](CEmbeddedViewController& s) {
        s.setEmbeddedViewControllerType(CEmbeddedTypeZoom | CEmbeddedTypeCenterZoom);
        s.setEmbedZoomScale(0.9f);
        s.setCenterZoomScale(0.8f);
    });
    // At rest the left panel is scaled to the embed zoom scale, 0.9.
    EXPECT_NEAR(left->view()->transform().a, 0.9, 1e-6);
    drag(100, {110, 210});
    // At half open, 100 of 200, each scale is interpolated linearly. The panel is halfway from 0.9
    // to 1, so 0.95, and the centre is halfway from 1 to 0.8, so 0.9.
    EXPECT_EQ(c->centerLeft(), 100);
    EXPECT_NEAR(left->view()->transform().a, 0.95, 1e-6);
    EXPECT_NEAR(c->scroll()->transform().a, 0.9, 1e-6);
    release();
    EXPECT_NEAR(left->view()->transform().a, 1.0, 1e-6);
    EXPECT_NEAR(c->scroll()->transform().a, 0.8, 1e-6);
    EXPECT_EQ(c->centerLeft(), 200);
}

TEST_F(EmbeddedTest, SlidingPanelsMoveAtHalfTheCentresSpeed) {
    auto c = container(
        [](CEmbeddedViewController& s) { s.setEmbeddedViewControllerType(CEmbeddedTypeSlide); });
    // With the slide type, a 200-wide panel rests at half its width off-screen, at -100. It then
    // moves 50 for every 100 the centre moves, reaching -50 half open and 0 fully open.
    EXPECT_EQ(left->view()->frame().origin.x, -100);
    drag(100, {110, 210});
    EXPECT_EQ(left->view()->frame().origin.x, -50);
    release();
    EXPECT_EQ(left->view()->frame().origin.x, 0);
}

TEST_F(EmbeddedTest, TheOverlayOverThePanels) {
    auto c = container();
    // Setting a positive overlay alpha creates the overlay as the top subview of the panel
    // container, and it does not take touches.
    c->setM_nEmbedshadowalpha(0.4f);
    ASSERT_TRUE(c->embedShadow());
    EXPECT_EQ(c->embedShadow()->superview(), c->embed().get());
    EXPECT_EQ(c->embed()->subviews().back(), c->embedShadow());
    EXPECT_NEAR(c->embedShadow()->backgroundColor()->alpha(), 0.4, 1e-6);
    EXPECT_FALSE(c->embedShadow()->isUserInteractionEnabled());
    drag(100, {110, 210});
    // The overlay fades in step with the opening, 0.4 × (1 - 100/200) = 0.2 at half open.
    EXPECT_NEAR(c->embedShadow()->backgroundColor()->alpha(), 0.2, 1e-6);
    release();
    // An alpha of 0 removes the overlay entirely, leaving the panel container with its single
    // remaining subview.
    c->setM_nEmbedshadowalpha(0);
    EXPECT_EQ(c->embedShadow(), nullptr);
    EXPECT_EQ(c->embed()->subviews().size(), 1u);
}

TEST_F(EmbeddedTest, WithPhysicsTheCentreFallsOpenAndBack) {
    auto c = container(
        [](CEmbeddedViewController& s) { s.setEmbeddedViewControllerType(CEmbeddedTypePhysics); });
    c->openLeftEmbeddedViewController();
    // With physics, the direction stays 0 and the root ignores touches until the simulation comes
    // to rest. A second of simulated time is enough for it to settle open at 200.
    EXPECT_EQ(c->centerDirectionType(), 0);
    EXPECT_FALSE(root->view()->isUserInteractionEnabled());
    AnimationEngine::advance(1);
    EXPECT_EQ(c->centerLeft(), 200);
    EXPECT_EQ(c->centerDirectionType(), 1);
    EXPECT_TRUE(root->view()->isUserInteractionEnabled());
    c->closeLeftEmbeddedViewController();
    AnimationEngine::advance(1);
    EXPECT_EQ(c->centerLeft(), 0);
    EXPECT_EQ(c->centerDirectionType(), 0);
    // Clipping returns once the centre is at rest again.
    EXPECT_TRUE(c->scroll()->clipsToBounds());
}

// The root takes no touches while a panel opens or closes; a container taken away before its
// animation or simulation ends leaves the root taking touches again.
TEST_F(EmbeddedTest, TheRootTakesTouchesAgainWhenTheContainerGoesMidway) {
    struct Case {
        const char* what;
        int32_t type;
        bool opening;
    };
    // Type 0 uses the timed animation, and CEmbeddedTypePhysics uses the dynamic simulation. Each
    // is checked both opening and closing.
    const Case cases[] = {
        {"opening", 0, true},
        {"closing", 0, false},
        {"opening with physics", CEmbeddedTypePhysics, true},
        {"closing with physics", CEmbeddedTypePhysics, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c =
            container([&](CEmbeddedViewController& s) { s.setEmbeddedViewControllerType(k.type); });
        // Driven as a caller that holds the container by its panel operations.
        CEmbeddedViewControllerDelegate& panels = *c;
        if (!k.opening) {
            panels.openLeftEmbeddedViewController();
            AnimationEngine::advance(1);
            ASSERT_EQ(c->centerDirectionType(), 1);
        }
        ASSERT_TRUE(root->view()->isUserInteractionEnabled());
        if (k.opening) {
            panels.openLeftEmbeddedViewController();
        } else {
            panels.closeLeftEmbeddedViewController();
        }
        EXPECT_FALSE(root->view()->isUserInteractionEnabled());
        // Take the container out mid-transition. The weak pointer then proves that nothing,
        // including the pending animation or simulation, keeps it alive.
        root->removeViewControllerWithView(c->view().get());
        std::weak_ptr<CEmbeddedViewController> gone = c;
        c.reset();
        ASSERT_TRUE(gone.expired());
        // Run the clock past where the transition would have ended. The root must be taking
        // touches again even though the container that disabled them is gone.
        AnimationEngine::advance(1);
        EXPECT_TRUE(root->view()->isUserInteractionEnabled());
    }
}

TEST(UIDynamicAnimatorWithBlock, LivesUntilItsFirstPause) {
    ManualClockScope clock;
    // With an empty behaviour list and no callbacks, no animator is made.
    EXPECT_EQ(UIDynamicAnimatorWithBlock::initWithReferenceView(
                  std::make_shared<UIView>(CGRectMake(0, 0, 100, 100)), {}, nullptr, nullptr),
              nullptr);
    auto reference = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto item = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    reference->addSubview(item);
    auto gravity = std::make_shared<UIGravityBehavior>(std::vector<std::shared_ptr<UIView>>{item});
    auto collision =
        std::make_shared<UICollisionBehavior>(std::vector<std::shared_ptr<UIView>>{item});
    // A bottom inset of 40 puts the boundary at 480 - 40 = 440, so the 40-high item comes to rest
    // with its top at 400.
    collision->setTranslatesReferenceBoundsIntoBoundaryWithInsets({0, 0, 40, 0});
    std::vector<std::string> heard;
    // The returned animator is not kept, yet it still runs. The resume callback fires during this
    // call, before the run loop turns, and pause fires once the item settles.
    UIDynamicAnimatorWithBlock::animatorWithReferenceView(
        reference, {gravity, collision}, [&] { heard.push_back("resume"); },
        [&] { heard.push_back("pause"); });
    EXPECT_EQ(heard, (std::vector<std::string>{"resume"}));
    RunLoop::main().runFor(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"resume", "pause"}));
    // Gravity pulls down: the item rests on the boundary 40 above the bottom.
    EXPECT_EQ(item->frame(), CGRectMake(0, 400, 40, 40));
}

TEST(UIDynamicAnimatorWithBlock, TheReferenceViewHoldsItUntilItsFirstPause) {
    ManualClockScope clock;
    auto reference = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    auto item = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
    reference->addSubview(item);
    // Builds fresh gravity on the same item for each animator, so no behaviour object is shared
    // between them.
    auto behaviours = [&] {
        auto gravity =
            std::make_shared<UIGravityBehavior>(std::vector<std::shared_ptr<UIView>>{item});
        return UIDynamicAnimatorWithBlock::Behaviors{gravity};
    };
    int paused = 0;
    UIDynamicAnimatorWithBlock::animatorWithReferenceView(reference, behaviours(),
                                                          [&] { ++paused; });
    // heldBy gives the animator that the reference view currently keeps alive.
    std::weak_ptr<UIDynamicAnimatorWithBlock> first =
        UIDynamicAnimatorWithBlock::heldBy(*reference);
    ASSERT_FALSE(first.expired());
    // A second simulation on the same view takes the first one's place and frees it.
    UIDynamicAnimatorWithBlock::animatorWithReferenceView(reference, behaviours(),
                                                          [&] { paused += 10; });
    EXPECT_TRUE(first.expired());
    std::weak_ptr<UIDynamicAnimatorWithBlock> second =
        UIDynamicAnimatorWithBlock::heldBy(*reference);
    ASSERT_FALSE(second.expired());
    RunLoop::main().runFor(1);
    // Only the second pause block ran, adding 10. The replaced first animator never reported a
    // pause, and after its pause the second is released and the view holds nothing.
    EXPECT_EQ(paused, 10);
    EXPECT_TRUE(second.expired());
    EXPECT_EQ(UIDynamicAnimatorWithBlock::heldBy(*reference), nullptr);
    // One whose view goes away goes with it.
    UIDynamicAnimatorWithBlock::animatorWithReferenceView(reference, behaviours());
    std::weak_ptr<UIDynamicAnimatorWithBlock> third =
        UIDynamicAnimatorWithBlock::heldBy(*reference);
    ASSERT_FALSE(third.expired());
    // Dropping the last owner of the view frees an animator that has not yet paused.
    reference.reset();
    EXPECT_TRUE(third.expired());
}

TEST_F(EmbeddedTest, HooksReachTheCentre) {
    auto c = container();
    // These hooks are forwarded to the centre, as the trace shows in call order. The top view
    // controller of the container is its centre.
    c->viewControllerWillMoveLeftToCenter();
    c->viewControllerDidMoveCenterToRight();
    c->recvNextVCLReturnParam(Value("done"));
    EXPECT_EQ(trace, (Trace{"centre WillMoveLeftToCenter", "centre DidMoveCenterToRight",
                            "centre recvNextVCLReturnParam \"done\""}));
    EXPECT_EQ(c->getTopViewController(), center);
}

TEST_F(EmbeddedTest, SwitchedOffTheDragMovesNothing) {
    auto c = container();
    // This switch is static and is read by every container's enableEmbedGesture. It is switched
    // back on at the end so later tests still get the drag.
    CEmbeddedViewController::enableEmbeddedVclGestureRecognizer(false);
    EXPECT_FALSE(c->enableEmbedGesture());
    drag(100, {110, 210});
    EXPECT_EQ(c->centerLeft(), 0);
    // Lifts the finger so no touch stays down for the next test, even though nothing moved.
    release();
    CEmbeddedViewController::enableEmbeddedVclGestureRecognizer(true);
    EXPECT_TRUE(c->enableEmbedGesture());
}

TEST_F(EmbeddedTest, SnapshotOfAHalfOpenSidePanel) {
    // Clipping the root keeps the image to the window's area.
    root->view()->setClipsToBounds(true);
    auto c = container([](CEmbeddedViewController& s) {
        s.setEmbeddedViewControllerType(CEmbeddedTypeSlide | CEmbeddedTypeCenterZoom);
        s.setCenterZoomScale(0.85f);
    });
    left->view()->setBackgroundColor(UIColor::colorWithRed(0.2, 0.3, 0.4, 1));
    auto menu = std::make_shared<UILabel>(CGRectMake(20, 60, 160, 30));
    menu->setText("Menu");
    menu->setTextColor(UIColor::whiteColor());
    left->view()->addSubview(menu);
    center->view()->setBackgroundColor(UIColor::colorWithRed(1.0, 0.95, 0.85, 1));
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 320, 64));
    bar->setBackgroundColor(UIColor::colorWithRed(0.9, 0.5, 0.1, 1));
    center->view()->addSubview(bar);
    // An offset of 160 - 60 = 100 leaves the 200-wide panel half open when the snapshot is taken.
    drag(50, {60, 160});
    const std::string path = Snapshot::save(*root->view(), "embedded_side_panel_half_open", 1);
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The panel on the left, the centre pushed right.
    EXPECT_LT(image->pixelAt(40, 300).red, 100);
    EXPECT_GT(image->pixelAt(250, 300).red, 240);
    release();
}

}  // namespace

namespace {

TEST_F(EmbeddedTest, TheWholeContainerIsDraggedBackOnlyAtRest) {
    auto list = screen("list");
    root->addViewController(list);
    auto c = container();
    // Lets the whole container be dragged off to reveal the screen beneath it in the root, here
    // "list".
    c->initPanToPrevViewController(root);
    // The container's own drag would take these touches first.
    c->setEnableEmbedGesture(false);
    c->openLeftEmbeddedViewController();
    AnimationEngine::advance(0.26);
    drag(100, {110, 200});
    // With the left panel open, the same drag moves neither the container nor, with the
    // container's own drag off, the centre.
    EXPECT_EQ(c->view()->frame().origin.x, 0);
    release();
    c->closeLeftEmbeddedViewController();
    AnimationEngine::advance(0.26);
    drag(100, {110, 200});
    // At rest, dragging 200 - 110 = 90 moves the whole container by 90 while the centre stays at
    // 0. After the release settles, "list" is the root's top screen.
    EXPECT_EQ(c->view()->frame().origin.x, 90);
    EXPECT_EQ(c->centerLeft(), 0);
    release();
    AnimationEngine::advance(0.31);
    EXPECT_EQ(root->getTopViewController(), list);
}

}  // namespace
