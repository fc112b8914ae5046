// The pan-to-previous gesture as a person drags: the finger goes down on the top screen and
// moves right to uncover the screen below, then lifts.

#include <algorithm>
#include <filesystem>

#include "CPanToPrevVclGestureRecognizer.h"
#include "CUIStyleSkinManager.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// Adds the close notice to the screens' shared log. The logged words say whether the notice named
// the receiving screen itself, and the line comes out with the screen's name in front, as in
// "detail WillMoveClose self".
class PanScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    // Compares raw pointers, so the result is "self" only when the shared pointer refers to this
    // very object.
    void gestureRecognizerVclWillMoveClose(const Ptr& screen) override {
        log(screen.get() == this ? "WillMoveClose self" : "WillMoveClose other");
    }
};

// Acts as the transform delegate and keeps every state it is handed, in arrival order, so a test
// can compare the whole run, such as {1, 2, 2, 3}.
class RecordingTransform : public GestureRecognizerVclDelegate {
public:
    void panToPrevVclGestureRecognizerTransformState(int32_t state,
                                                     CPanToPrevVclGestureRecognizer&) override {
        states.push_back(state);
    }
    // The delegate never clears this, so states from successive drags pile up until a test clears
    // them.
    std::vector<int32_t> states;
};

// Each test runs inside a 320 × 480 key window. The numbers below follow from that: the widest
// move is 320, and a screen pushed aside sits at -320.
class PanToPrevTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        root = screen("root");
        window->setRootViewController(root);
    }
    void TearDown() override {
        // Detached before the skin manager is reset, so a move type set by one test does not carry
        // over into the next.
        window->setRootViewController(nullptr);
        CUIStyleSkinManager::resetForTesting();
        ScreenTest::TearDown();
    }

    std::shared_ptr<PanScreen> panScreen(const std::string& name) {
        // Every screen writes into the fixture's single trace, so the order of lines across
        // screens can be checked.
        return std::make_shared<PanScreen>(name, trace);
    }
    // "list" below "detail" in the root; the detail takes the gesture.
    void twoScreens() {
        list = panScreen("list");
        detail = panScreen("detail");
        root->addViewController(list);
        root->addViewController(detail);
        // Only the detail gets the recogniser. The trace is cleared afterwards so the lines logged
        // while adding the screens stay out of the expectations.
        detail->initPanToPrevViewController(root, transform);
        trace.clear();
    }
    // Returns the view's first recogniser of the pan type. Throwing makes a missing recogniser
    // fail the test instead of dereferencing nothing.
    CPanToPrevVclGestureRecognizer& recognizer(CViewBaseViewController& s) {
        for (const auto& r : s.view()->gestureRecognizers()) {
            if (auto* p = dynamic_cast<CPanToPrevVclGestureRecognizer*>(r.get())) return *p;
        }
        throw std::runtime_error("no recogniser");
    }
    // Down at x, then through each x in turn (all at y 240).
    static void drag(CGFloat from, std::initializer_list<CGFloat> xs) {
        // The finger stays down, so each caller ends the drag with touchUp itself.
        HeadlessHost::touchDown({from, 240});
        for (CGFloat x : xs) HeadlessHost::touchMove({x, 240});
    }
    static CGFloat left(const std::shared_ptr<PanScreen>& s) { return s->view()->frame().origin.x; }
    static void setLeftOf(CViewBaseViewController& s, CGFloat x) {
        CGRect f = s.view()->frame();
        f.origin.x = x;
        s.view()->setFrame(f);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingScreen> root;
    std::shared_ptr<PanScreen> list;
    std::shared_ptr<PanScreen> detail;
    // One delegate serves every drag in a test.
    std::shared_ptr<RecordingTransform> transform = std::make_shared<RecordingTransform>();
};

// While dragged, the top screen casts a half-opaque shadow from a rectangle that reaches two
// points past its left edge; the shadow goes when the drag ends.
TEST_F(PanToPrevTest, TheDraggedScreenCastsAShadowAlongItsLeftSide) {
    twoScreens();
    // Ten points right begins the pan, and the move to 150 drags the top screen, so the shadow is
    // in place before the release.
    drag(100, {110, 150});
    const auto& layer = *detail->view()->layer();
    ASSERT_TRUE(layer.shadowPath().has_value());
    std::vector<CGPoint> corners;
    for (const CGPathElement& e : layer.shadowPath()->elements()) {
        if (e.type == CGPathElementType::MoveToPoint || e.type == CGPathElementType::AddLineToPoint)
            corners.push_back(e.points[0]);
    }
    // These are in the layer's own coordinates: x runs from -2 to the full 320 width, and y covers
    // the full 480 height.
    const std::vector<CGPoint> expected = {{-2, 0}, {320, 0}, {320, 480}, {-2, 480}};
    ASSERT_EQ(corners.size(), expected.size());
    // Each corner is looked up on its own, so the order in which the path visits them does not
    // matter.
    for (const CGPoint& corner : expected)
        EXPECT_NE(std::find(corners.begin(), corners.end(), corner), corners.end())
            << corner.x << "," << corner.y;
    EXPECT_EQ(layer.shadowOpacity(), 0.5);
    EXPECT_EQ(layer.shadowOffset(), CGSizeMake(0, 0));
    HeadlessHost::touchUp();
    // 0.31 seconds lets the release animation run to its end.
    AnimationEngine::advance(0.31);
    EXPECT_FALSE(layer.shadowPath().has_value());
    EXPECT_EQ(layer.shadowOpacity(), 0);
    root->deallocAllViewController();
}

TEST_F(PanToPrevTest, AReleaseAtTwentyClosesTheTopScreenBelowItReturns) {
    struct Case {
        CGFloat moved;
        bool closes;
    };
    // The cases sit on both sides of the 20-point line: 19.5 and 5 fall short and the screen
    // returns, while 20 and 150 close it.
    for (const Case c : {Case{19.5, false}, Case{20, true}, Case{150, true}, Case{5, false}}) {
        SCOPED_TRACE(c.moved);
        twoScreens();
        // The pan begins at the first move, to 110, and the screen follows from there, not from
        // the touch-down at 100. With 19.5 the finger ends at 129.5 and the left edge at 19.5.
        drag(100, {110, 110 + c.moved});
        EXPECT_EQ(left(detail), c.moved);
        EXPECT_EQ(trace, (Trace{"detail WillMoveClose self", "list WillMoveLeftToCenter"}));
        trace.clear();
        HeadlessHost::touchUp();
        // The root takes no touches while the release animation runs.
        EXPECT_FALSE(root->view()->isUserInteractionEnabled());
        AnimationEngine::advance(0.31);
        EXPECT_TRUE(root->view()->isUserInteractionEnabled());
        if (c.closes) {
            // The detail announces its move right first. It is told of its removal only after both
            // moves report done.
            EXPECT_EQ(trace, (Trace{"detail WillMoveCenterToRight", "list DidMoveLeftToCenter",
                                    "detail DidMoveCenterToRight", "detail WillDestoryAppear"}));
            EXPECT_EQ(root->getTopViewController(), list);
            EXPECT_EQ(left(list), 0);
        } else {
            EXPECT_EQ(trace, (Trace{"list DidMoveCenterToLeft"}));
            EXPECT_EQ(root->getTopViewController(), detail);
            EXPECT_EQ(left(detail), 0);
            // On a return the list goes back one screen width to the left and is hidden.
            EXPECT_EQ(left(list), -320);
            EXPECT_TRUE(list->view()->isHidden());
        }
        auto& r = recognizer(*detail);
        // Whichever way the drag ended, the recogniser is back at rest: not catching, no mask, no
        // remembered first screen and no shadow.
        EXPECT_FALSE(r.m_bCatching);
        EXPECT_EQ(r.m_mask, nullptr);
        EXPECT_TRUE(r.m_firstvcl.expired());
        EXPECT_FALSE(detail->view()->layer()->shadowPath().has_value());
        EXPECT_EQ(list->view()->subviews().size(), 0u);  // the mask is gone
        // Everything is dropped and rebuilt each round, so no screen or log line carries over into
        // the next case.
        root->deallocAllViewController();
        list.reset();
        detail.reset();
        trace.clear();
    }
}

TEST_F(PanToPrevTest, DragsThatMoveNoScreensGoToTheTransformDelegate) {
    twoScreens();
    // Moving left first: the pan never begins.
    drag(100, {80, 60, 40});
    HeadlessHost::touchUp();
    EXPECT_TRUE(transform->states.empty());
    EXPECT_EQ(left(detail), 0);

    // Right, then back left of where it began: no screens are caught.
    drag(100, {110, 105, 100, 90});
    HeadlessHost::touchUp();
    // Four moves and the release give four states. The recogniser's own state goes back to 0 once
    // the delegate has been told of the end.
    EXPECT_EQ(transform->states, (std::vector<int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(recognizer(*detail).m_transformstate, 0);
    EXPECT_EQ(left(detail), 0);
    EXPECT_TRUE(trace.empty());

    // A drag that reached state 1 only is not told it ended.
    transform->states.clear();
    drag(100, {110, 105});
    HeadlessHost::touchUp();
    EXPECT_EQ(transform->states, (std::vector<int32_t>{1}));
    EXPECT_EQ(recognizer(*detail).m_transformstate, 1);
}

TEST_F(PanToPrevTest, ADragOfTheTransformDelegateEndsWhenScreensAreCaught) {
    twoScreens();
    // The finger goes back to the start and past it, then right to 120. On that last move the
    // screens are caught, and the delegate's drag gets its end state, 3.
    drag(100, {110, 100, 95, 120});
    EXPECT_EQ(transform->states, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(recognizer(*detail).m_bCatching);
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
}

TEST_F(PanToPrevTest, ASingleScreenIsNeverCaught) {
    detail = panScreen("detail");
    root->addViewController(detail);
    detail->initPanToPrevViewController(root, transform);
    drag(100, {110, 130, 160});
    EXPECT_FALSE(recognizer(*detail).m_bCatching);
    EXPECT_EQ(left(detail), 0);
    HeadlessHost::touchUp();
    // With nothing below to catch, the delegate sees the whole drag from start to end.
    EXPECT_EQ(transform->states, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(PanToPrevTest, TheTopScreenStopsAtTheWidestMove) {
    twoScreens();
    // From 0 the pan begins at 10. The move to 400 would put the left edge at 390, past the
    // window, so it is held at 320, the widest move.
    drag(0, {10, 400});
    auto& r = recognizer(*detail);
    EXPECT_EQ(r.m_nMaxmove, 320);
    EXPECT_EQ(left(detail), 320);
    ASSERT_TRUE(r.m_mask && r.m_mask->backgroundColor());
    r.m_mask->setBackgroundColor(UIColor::redColor());  // a marker: nothing may repaint it
    const CGRect below = list->view()->frame();
    HeadlessHost::touchMove({420, 240});
    EXPECT_EQ(left(detail), 320);
    EXPECT_EQ(list->view()->frame(), below);
    EXPECT_TRUE(r.m_mask->backgroundColor()->isEqual(*UIColor::redColor()));
    // Back left from the maximum moves again.
    HeadlessHost::touchMove({260, 240});
    // Going from 420 back to 260 is 160 points left, which takes the edge from 320 to 160. At that
    // halfway point the mask's alpha reads 0.4.
    EXPECT_EQ(left(detail), 160);
    EXPECT_NEAR(r.m_mask->backgroundColor()->alpha(), 0.4, 1e-6);
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
}

TEST_F(PanToPrevTest, AMoveToOrPastTheLeftEdgeReleasesTheDrag) {
    // 10 lies left of where the pan began, and -30 lies past the window's left edge. Either one
    // ends the drag at once.
    for (CGFloat last : {10.0, -30.0}) {
        SCOPED_TRACE(last);
        twoScreens();
        drag(100, {110, 150, last});
        auto& r = recognizer(*detail);
        EXPECT_FALSE(r.m_bCatching);
        EXPECT_EQ(left(detail), 0);
        EXPECT_EQ(left(list), -320);
        EXPECT_EQ(r.m_mask, nullptr);
        HeadlessHost::touchUp();
        AnimationEngine::advance(0.31);
        // The drag was already over, so the release closes nothing.
        EXPECT_EQ(root->getTopViewController(), detail);
        root->deallocAllViewController();
    }
}

TEST_F(PanToPrevTest, MoveTypeOneSlidesTheScreenBelowWithTheFinger) {
    twoScreens();
    ASSERT_EQ(recognizer(*detail).moveType(), 1u);
    drag(0, {10});
    struct Case {
        CGFloat finger;
        CGFloat below;
    };
    // The three cases lie on one line. Each point of finger travel moves the list 250/320 =
    // 0.78125 points: -187.5 at 80, -125 at 160 and 0 at 320.
    for (const Case c : {Case{160, -125}, Case{320, 0}, Case{80, -187.5}}) {
        HeadlessHost::touchMove({c.finger, 240});
        EXPECT_EQ(left(list), c.below) << c.finger;
    }
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
}

TEST_F(PanToPrevTest, MoveTypeZeroGrowsTheScreenBelow) {
    // The skin is set before the screens are built, so the detail's recogniser reads move type 0.
    CUIStyleSkinManager::initUIStyleSkin(
        UIStyleSkinTypePanToPrevViewController,
        [](CUIStyleSkin& s) { static_cast<CPanToPrevViewControllerStyleSkin&>(s).setMoveType(0); });
    twoScreens();
    auto& r = recognizer(*detail);
    ASSERT_EQ(r.moveType(), 0u);
    drag(0, {10, 11});
    // The move to 11 is one point past the start at 10. The scale fits 0.95 + 0.05 × distance /
    // 320.
    EXPECT_NEAR(list->view()->transform().a, 0.95 + 0.05 / 320, 1e-6);
    HeadlessHost::touchMove({170, 240});
    EXPECT_EQ(left(detail), 160);
    // At 170 the distance is 160, half of 320, which gives 0.95 + 0.025 = 0.975 on both axes.
    EXPECT_NEAR(list->view()->transform().a, 0.975, 1e-6);
    EXPECT_NEAR(list->view()->transform().d, 0.975, 1e-6);
    EXPECT_NEAR(r.m_mask->backgroundColor()->alpha(), 0.4, 1e-6);
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
    // 160 is past the 20-point line, so the release closes the detail and leaves the list
    // unscaled.
    EXPECT_EQ(root->getTopViewController(), list);
    EXPECT_TRUE(CGAffineTransformIsIdentity(list->view()->transform()));
}

TEST_F(PanToPrevTest, TheTopScreenHearsOfTheCloseOncePerDrag) {
    twoScreens();
    for (int round = 0; round < 2; ++round) {
        // Each round ends 2 points right of the pan's start at 110. That is under 20, so the
        // detail returns and is still on top for the next round.
        drag(100, {110, 115, 140, 130, 112});
        HeadlessHost::touchUp();
        AnimationEngine::advance(0.31);
    }
    int closes = 0;
    // Counting shows one notice per drag, not one per move.
    for (const auto& line : trace) closes += line == "detail WillMoveClose self";
    EXPECT_EQ(closes, 2);
}

TEST_F(PanToPrevTest, OtherRecognisersOfTheScreenGetNoTouches) {
    twoScreens();
    int taps = 0;
    auto tap =
        std::make_shared<UITapGestureRecognizer>(nullptr, [&](UIGestureRecognizer&) { ++taps; });
    // With the screen as its delegate the tap is refused. Clearing the delegate lets the same tap
    // through, so the refusal comes through the delegate.
    tap->setDelegate(detail);
    detail->view()->addGestureRecognizer(tap);
    HeadlessHost::tap({100, 240});
    EXPECT_EQ(taps, 0);
    tap->setDelegate({});
    HeadlessHost::tap({100, 240});
    EXPECT_EQ(taps, 1);
}

TEST_F(PanToPrevTest, SwitchedOffOrRefusedTheDragMovesNothing) {
    twoScreens();
    // This switch is on the class and shared by every screen, so it is turned back on before the
    // following steps.
    CViewBaseViewController::enablePanToPrevVclGestureRecognizer(false);
    drag(100, {110, 200});
    HeadlessHost::touchUp();
    EXPECT_EQ(left(detail), 0);
    CViewBaseViewController::enablePanToPrevVclGestureRecognizer(true);
    // A screen away from the left edge takes no drag.
    setLeftOf(*detail, 40);
    drag(100, {110, 200});
    HeadlessHost::touchUp();
    EXPECT_EQ(left(detail), 40);
    setLeftOf(*detail, 0);
    drag(100, {110, 200});
    // Back at the edge the drag works again: 200 less the pan's start at 110 puts the edge at 90.
    EXPECT_EQ(left(detail), 90);
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
}

TEST_F(PanToPrevTest, AScreenGoneDuringTheDragEndsIt) {
    twoScreens();
    drag(100, {110, 200});
    std::weak_ptr<PanScreen> gone = list;
    root->deallocViewController(list);
    list.reset();
    // The list is really freed, so the next move meets a screen below that no longer exists.
    EXPECT_TRUE(gone.expired());
    // That move ends the drag: the detail snaps back to 0 and the root takes touches again.
    HeadlessHost::touchMove({220, 240});
    auto& r = recognizer(*detail);
    EXPECT_FALSE(r.m_bCatching);
    EXPECT_EQ(left(detail), 0);
    EXPECT_TRUE(root->view()->isUserInteractionEnabled());
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
    EXPECT_EQ(root->getTopViewController(), detail);
}

std::shared_ptr<PanScreen> paintedScreen(const std::string& name, Trace& trace,
                                         std::shared_ptr<UIColor> fill,
                                         std::shared_ptr<UIColor> bar) {
    auto s = std::make_shared<PanScreen>(name, trace);
    // The fill and title bar colours let a snapshot show which screen lies where.
    paintScreen(*s, name, std::move(fill), std::move(bar));
    return s;
}

TEST_F(PanToPrevTest, SnapshotOfAHalfDraggedScreen) {
    // Clipping keeps the part of the dragged screen pushed past the root's right edge out of the
    // picture.
    root->view()->setClipsToBounds(true);
    list = paintedScreen("Stores", trace, UIColor::colorWithRed(0.85, 0.92, 1.0, 1),
                         UIColor::colorWithRed(0.2, 0.6, 0.86, 1));
    detail = paintedScreen("Store detail", trace, UIColor::colorWithRed(1.0, 0.95, 0.85, 1),
                           UIColor::colorWithRed(0.9, 0.5, 0.1, 1));
    root->addViewController(list);
    root->addViewController(detail);
    detail->initPanToPrevViewController(root);
    // The pan begins at 30, and the move to 190 puts the detail's left edge at 160, half the
    // width.
    drag(20, {30, 190});
    // Saved at scale 1 so image pixels line up with points.
    const std::string path = Snapshot::save(*root->view(), "pan_to_prev_halfway", 1);
    ASSERT_FALSE(path.empty());
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // The dimmed screen below on the left, the dragged screen on the right.
    const RGBA8 below = image->pixelAt(60, 300);
    const RGBA8 top = image->pixelAt(300, 300);
    // The list's fill has a red of 0.85, about 217, so it reads under 160 only when the mask dims
    // it. The detail's red is 1.0.
    EXPECT_LT(below.red, 160);
    EXPECT_GT(top.red, 240);
    HeadlessHost::touchUp();
    AnimationEngine::advance(0.31);
}

}  // namespace
