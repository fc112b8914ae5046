// Screen switching as a person drives it: tap switching between siblings, slide push and
// pop on the manual clock, pops by a count and to a class, the swipe back, and a snapshot
// of a slide half-way. Each switch's hooks are compared whole, as traces.

#include <gtest/gtest.h>

#include <filesystem>

#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

using Ptr = CViewBaseViewController::Ptr;

// Screens made by these helpers write into the fixture's trace, so container hooks, factory calls
// and block runs all land in one ordered list.
class SwitchingTest : public ScreenTest {
protected:
    // A container with a factory that logs and makes recording screens named by id.
    CViewBaseViewController::TapFactory factory() {
        // Logs the id, keeps the param for a later check and returns a screen named "s" plus the
        // id, e.g. id 50000 gives "s50000".
        return [this](int32_t id, const CViewBaseViewController::ParamPtr& param) -> Ptr {
            trace.push_back("factory " + std::to_string(id));
            lastParam = param;
            return std::make_shared<RecordingScreen>("s" + std::to_string(id), trace);
        };
    }
    CViewBaseViewController::TapCompletion completion() {
        // Logs the new and the previous screen; a null screen is logged as nil.
        return [this](const Ptr& now, const Ptr& previous) {
            trace.push_back("completion " + nameOf(now) + " " + nameOf(previous));
        };
    }
    CViewBaseViewController::SlideBlock block(const std::string& what) {
        // Logs the label followed by the names in the order the slide hands over the screens.
        return [this, what](const std::vector<Ptr>& screens) {
            std::string names;
            for (const auto& s : screens) names += " " + nameOf(s);
            trace.push_back(what + names);
        };
    }
    static std::string nameOf(const Ptr& screen) {
        // Casts without a check, so every non-null screen passed here must be a RecordingScreen or
        // derive from one.
        return screen ? std::static_pointer_cast<RecordingScreen>(screen)->name() : "nil";
    }
    static std::vector<std::string> names(const std::vector<Ptr>& screens) {
        std::vector<std::string> out;
        for (const auto& s : screens) out.push_back(nameOf(s));
        return out;
    }

    CViewBaseViewController::ParamPtr lastParam;
};

TEST_F(SwitchingTest, TapSwitchingMakesBringsBackAndKeepsSiblings) {
    RecordingScreen tabs("tabs", trace);
    // The container's tag 40000 is what each new screen takes as its previous id.
    tabs.view()->setTag(40000);

    // A new screen: made, tagged with the id, its previous id the container's tag.
    auto param = std::make_shared<CSwitchViewParam>();
    // The param asks for previous id 123, but the made screen reports 40000, the container's tag.
    param->setPrevVclID(123);
    tabs.tapSwitchViewWithFactory(50000, param, factory(), completion());
    // No screen was shown before, so the completion gets nil as the previous screen and no
    // disappear hook runs.
    EXPECT_EQ(trace, (Trace{"factory 50000", "s50000 DidTapAppear", "completion s50000 nil"}));
    EXPECT_EQ(lastParam, param);
    auto first = tabs.getTopViewController();
    EXPECT_EQ(first->view()->tag(), 50000);
    EXPECT_EQ(first->prevVclID(), 40000);
    EXPECT_EQ(tabs.arVclmaintain().size(), 1u);

    // A second new screen goes on top; the first hears that it disappears.
    trace.clear();
    tabs.tapSwitchViewWithFactory(70000, nullptr, factory(), completion());
    EXPECT_EQ(trace, (Trace{"factory 70000", "s70000 DidTapAppear", "s50000 DidTapDisappear",
                            "completion s70000 s50000"}));
    EXPECT_TRUE(first->view()->isHidden());

    // A third, so that bringing back the first shows that only two places change.
    tabs.tapSwitchViewWithFactory(100000, nullptr, factory(), completion());
    trace.clear();
    auto before = tabs.view()->subviews();
    tabs.tapSwitchViewWithFactory(50000, param, factory(), completion());
    EXPECT_EQ(trace, (Trace{"s100000 DidTapDisappear", "s50000 DidTapReAppear",
                            "completion s50000 s100000"}));
    auto after = tabs.view()->subviews();
    // Before the switch the order was s50000, s70000, s100000; after it, s100000 and s50000 have
    // swapped places and s70000 stays in the middle.
    EXPECT_EQ(after[0], before[2]);
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[0]);
    EXPECT_FALSE(first->view()->isHidden());
    EXPECT_EQ(tabs.getTopViewController(), first);

    // Tapping the top screen's id: it only hears that it is still there.
    trace.clear();
    // No factory call and no disappear: the top screen gets one hook, the completion gets it as
    // both screens, and the count stays 3.
    tabs.tapSwitchViewWithFactory(50000, nullptr, factory(), completion());
    EXPECT_EQ(trace, (Trace{"s50000 TapStillAppear", "completion s50000 s50000"}));
    EXPECT_EQ(tabs.arVclmaintain().size(), 3u);
}

// The plain view carries the same tag as the first screen, but stays at index 0 while only the two
// screen views swap.
TEST_F(SwitchingTest, TapSwitchingExchangesTheScreenNotAPlainViewWithItsTag) {
    RecordingScreen tabs("tabs", trace);
    auto badge = std::make_shared<UIView>();
    badge->setTag(50000);
    tabs.view()->addSubview(badge);
    tabs.tapSwitchViewWithFactory(50000, nullptr, factory(), completion());
    tabs.tapSwitchViewWithFactory(70000, nullptr, factory(), completion());
    auto before = tabs.view()->subviews();  // badge, s50000, s70000
    trace.clear();
    tabs.tapSwitchViewWithFactory(50000, nullptr, factory(), completion());
    auto after = tabs.view()->subviews();
    EXPECT_EQ(after[0], badge);
    EXPECT_EQ(after[1], before[2]);
    EXPECT_EQ(after[2], before[1]);
    EXPECT_EQ(trace, (Trace{"s70000 DidTapDisappear", "s50000 DidTapReAppear",
                            "completion s50000 s70000"}));
}

TEST_F(SwitchingTest, AFactoryWithoutAScreenLeavesTheContainerAsItWas) {
    RecordingScreen tabs("tabs", trace);
    auto nothing = [](int32_t, const CViewBaseViewController::ParamPtr&) -> Ptr { return nullptr; };
    tabs.tapSwitchViewWithFactory(1, nullptr, nothing, completion());
    // The completion still runs with nil as the new screen and the current top, nil or "a", as the
    // previous one; no view is added.
    EXPECT_EQ(trace, (Trace{"completion nil nil"}));
    auto kids = fill(tabs, {"a"});
    trace.clear();
    tabs.tapSwitchViewWithFactory(2, nullptr, nothing, completion());
    EXPECT_EQ(trace, (Trace{"completion nil a"}));
    EXPECT_EQ(tabs.view()->subviews().size(), 1u);
    // Without both blocks nothing happens.
    tabs.tapSwitchViewWithFactory(2, nullptr, factory(), nullptr);
    EXPECT_EQ(tabs.view()->subviews().size(), 1u);
}

TEST_F(SwitchingTest, PushSlidesTheNewScreenInOverTheClock) {
    auto container = screen("container");
    auto kids = fill(*container, {"list"});
    auto detail = screen("detail");

    CViewBaseViewController::moveSwitchViewNextParentViewController(container, detail,
                                                                    block("will"), block("done"));
    // The will block runs before either screen's hook and lists the incoming screen first, then
    // the covered one.
    EXPECT_EQ(trace, (Trace{"will detail list", "list WillMoveCenterToLeft",
                            "detail WillMoveRightToCenter"}));
    // Touches are off on the container for the whole slide.
    EXPECT_FALSE(container->view()->isUserInteractionEnabled());
    EXPECT_EQ(detail->view()->frame().origin.x, 0);  // the model value; on screen it slides
    EXPECT_EQ(container->arVclmaintain().size(), 2u);

    // At 0.29 s nothing more has been logged and by 0.31 s the slide has ended, so the slide lasts
    // between those two times.
    AnimationEngine::advance(0.29);
    EXPECT_EQ(trace.size(), 3u);
    AnimationEngine::advance(0.02);
    EXPECT_EQ(trace, (Trace{"will detail list", "list WillMoveCenterToLeft",
                            "detail WillMoveRightToCenter", "list DidMoveCenterToLeft",
                            "detail DidMoveRightToCenter", "done detail list"}));
    EXPECT_TRUE(container->view()->isUserInteractionEnabled());
    EXPECT_TRUE(kids[0]->view()->isHidden());
    // The covered screen is left hidden, one screen width off to the left.
    EXPECT_EQ(kids[0]->view()->frame().origin.x, -320);
    EXPECT_EQ(container->getTopViewController(), detail);
}

TEST_F(SwitchingTest, PopByThreeAmongFiveDropsTheScreensAboveTheTarget) {
    auto container = screen("container");
    auto kids = fill(*container, {"s1", "s2", "s3", "s4", "s5"});
    // The weak pointer to s5 and the resize, which keeps only s1, leave the container as the sole
    // owner of s2 to s5, so the expired check below shows s5 was let go.
    std::weak_ptr<RecordingScreen> top = kids[4];
    kids.resize(1);

    CViewBaseViewController::moveSwitchViewPrev(container, 3, Value("back"));
    // Counting three back from s5 lands on s2; s2 gets the return value first, s4 and s3 are told
    // they will be destroyed without sliding, and only s5 and s2 move.
    EXPECT_EQ(trace, (Trace{"s2 recvNextVCLReturnParam \"back\"", "s5 WillMoveCenterToRight",
                            "s4 WillMoveDestoryAppear", "s3 WillMoveDestoryAppear",
                            "s2 WillMoveLeftToCenter"}));
    // s3 and s4 are gone at once; s1, s2 and the still sliding s5 remain.
    EXPECT_EQ(container->view()->subviews().size(), 3u);
    EXPECT_EQ(container->arVclmaintain().size(), 3u);
    EXPECT_FALSE(container->view()->isUserInteractionEnabled());

    trace.clear();
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace,
              (Trace{"s5 DidMoveCenterToRight", "s2 DidMoveLeftToCenter", "s5 WillDestoryAppear"}));
    EXPECT_TRUE(top.expired());
    EXPECT_TRUE(container->view()->isUserInteractionEnabled());
    EXPECT_EQ(nameOf(container->getTopViewController()), "s2");
    EXPECT_EQ(names(container->arVclmaintain()), (std::vector<std::string>{"s1", "s2"}));
}

TEST_F(SwitchingTest, PushThenPopRestoresTheScreenBelow) {
    auto container = screen("container");
    auto kids = fill(*container, {"list"});
    kids[0]->moveSwitchViewNext(screen("detail"));
    AnimationEngine::advance(0.31);
    trace.clear();

    // The pop is started from the top screen itself; the screen below gets the value 7 before any
    // slide hook runs.
    container->getTopViewController()->moveSwitchViewPrevWithParam(Value(7));
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace, (Trace{"list recvNextVCLReturnParam 7", "detail WillMoveCenterToRight",
                            "list WillMoveLeftToCenter", "detail DidMoveCenterToRight",
                            "list DidMoveLeftToCenter", "detail WillDestoryAppear"}));
    EXPECT_FALSE(kids[0]->view()->isHidden());
    EXPECT_EQ(kids[0]->view()->frame().origin.x, 0);
    EXPECT_EQ(container->arVclmaintain().size(), 1u);
}

TEST_F(SwitchingTest, PopToAClassCountsOnlyScreens) {
    const CVclClass& detail = CVclClass::of<DetailScreen>();
    auto container = screen("container");
    auto kids = fill(*container, {"list"});
    auto d = std::make_shared<DetailScreen>("detail", trace);
    container->addViewController(d);
    // This plain view sits between the detail screen and the two later screens but is not counted
    // as a screen when the pop looks for the class.
    container->view()->addSubview(std::make_shared<UIView>());  // a plain view among them
    auto more = fill(*container, {"edit", "photo"});
    trace.clear();

    CViewBaseViewController::moveSwitchViewPrevPrevVclCls(container, &detail, Value());
    AnimationEngine::advance(0.31);
    // edit lies between the target and the top, so it is destroyed without sliding while photo
    // slides out and detail slides in.
    EXPECT_EQ(trace, (Trace{"photo WillMoveCenterToRight", "edit WillMoveDestoryAppear",
                            "detail WillMoveLeftToCenter", "photo DidMoveCenterToRight",
                            "detail DidMoveLeftToCenter", "photo WillDestoryAppear"}));
    EXPECT_EQ(container->getTopViewController(), d);

    // Already on top, or no screen of exactly that class: nothing.
    trace.clear();
    // Three no-ops: the detail screen is already on top, no screen is exactly of the base class
    // even though all derive from it, and a null class matches nothing.
    CViewBaseViewController::moveSwitchViewPrevPrevVclCls(container, &detail, Value());
    CViewBaseViewController::moveSwitchViewPrevPrevVclCls(
        container, &CVclClass::of<CViewBaseViewController>(), Value());
    CViewBaseViewController::moveSwitchViewPrevPrevVclCls(container, nullptr, Value());
    AnimationEngine::advance(0.31);
    EXPECT_TRUE(trace.empty());
}

TEST_F(SwitchingTest, SlidesThatHaveNothingToMoveRunNoBlock) {
    auto container = screen("container");
    auto kids = fill(*container, {"only"});
    // With a single screen neither a push-style slide nor a pop from the container or the child
    // has a second screen to move.
    container->animationShowViewController(VclSwitchAnimationNext, block("will"), block("done"));
    CViewBaseViewController::moveSwitchViewPrev(container, Value("lost"));
    kids[0]->moveSwitchViewPrev();
    auto more = fill(*container, {"second"});
    // With two screens a pop of count zero still moves nothing, and a null container is ignored.
    CViewBaseViewController::moveSwitchViewPrev(container, 0, Value("zero"));
    CViewBaseViewController::moveSwitchViewPrev(nullptr);
    AnimationEngine::advance(1);
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(container->view()->isUserInteractionEnabled());
}

TEST_F(SwitchingTest, APopCountBeyondTheBottomStopsThere) {
    auto container = screen("container");
    auto kids = fill(*container, {"s1", "s2", "s3"});
    kids.resize(1);
    // Ten back among three screens stops at s1: s2 is destroyed in passing and s1 slides in.
    CViewBaseViewController::moveSwitchViewPrev(container, 10, Value());
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace, (Trace{"s3 WillMoveCenterToRight", "s2 WillMoveDestoryAppear",
                            "s1 WillMoveLeftToCenter", "s3 DidMoveCenterToRight",
                            "s1 DidMoveLeftToCenter", "s3 WillDestoryAppear"}));
    EXPECT_EQ(names(container->arVclmaintain()), (std::vector<std::string>{"s1"}));
}

TEST_F(SwitchingTest, ASecondReturnDuringAPopGoesBackOnlyOnce) {
    // Two returns before the first slide ends (the back key pressed twice): the top screen
    // slides out once and the screen below it stays shown, not dropped in passing.
    auto container = screen("container");
    auto kids = fill(*container, {"list", "detail", "edit"});
    std::weak_ptr<RecordingScreen> edit = kids[2];
    kids.resize(2);

    // The second pop comes 0.1 s into the first slide and starts nothing, so the trace holds one
    // pop and detail stays.
    CViewBaseViewController::moveSwitchViewPrev(container);
    AnimationEngine::advance(0.1);
    CViewBaseViewController::moveSwitchViewPrev(container);
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace, (Trace{"edit WillMoveCenterToRight", "detail WillMoveLeftToCenter",
                            "edit DidMoveCenterToRight", "detail DidMoveLeftToCenter",
                            "edit WillDestoryAppear"}));
    EXPECT_TRUE(edit.expired());
    EXPECT_EQ(names(container->arVclmaintain()), (std::vector<std::string>{"list", "detail"}));
    EXPECT_FALSE(kids[1]->view()->isHidden());
    EXPECT_TRUE(container->view()->isUserInteractionEnabled());
}

TEST_F(SwitchingTest, AnInterruptedSlideStillFinishesAndUnlocks) {
    auto container = screen("container");
    auto kids = fill(*container, {"list"});
    CViewBaseViewController::moveSwitchViewNextParentViewController(container, screen("detail"),
                                                                    nullptr, block("done"));
    AnimationEngine::advance(0.1);
    // The main run loop's pending work is run before the checks, so the done block may arrive
    // through it rather than inside the interrupt.
    AnimationEngine::interruptAll();
    RunLoop::main().runPending();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "done detail list");
    EXPECT_TRUE(container->view()->isUserInteractionEnabled());
}

TEST_F(SwitchingTest, SlideByIndexesMovesOnlyTheScreensAtTheEnds) {
    auto container = screen("container");
    auto kids = fill(*container, {"a"});
    auto bar = std::make_shared<UIView>(CGRectMake(0, 0, 320, 44));
    container->view()->addSubview(bar);
    auto more = fill(*container, {"b"});
    // Subviews are a, bar, b, so index 2 is b sliding in and index 0 is a being covered; bar lies
    // between them and is not moved.
    container->animationShowViewController(VclSwitchAnimationNext, 2, 0, block("will"),
                                           block("done"));
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace.front(), "will b a");
    EXPECT_EQ(trace.back(), "done b a");
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 320, 44));
    // The pushed view now sits just above the one it covers.
    EXPECT_EQ(container->view()->subviews(),
              (std::vector<std::shared_ptr<UIView>>{kids[0]->view(), more[0]->view(), bar}));
    EXPECT_EQ(kids[0]->view()->frame().origin.x, -320);
    EXPECT_EQ(more[0]->view()->frame().origin.x, 0);
    // Indexes whose ends are not screens slide nothing.
    trace.clear();
    // Index 2 is now the bar, not a screen, so no block runs.
    container->animationShowViewController(VclSwitchAnimationPrev, 2, 0, block("will"),
                                           block("done"));
    EXPECT_TRUE(trace.empty());
}

TEST_F(SwitchingTest, TheLeftButtonGoesThroughTheMainContainerWhenThereIsOne) {
    auto container = screen("container");
    auto kids = fill(*container, {"list", "detail"});
    int mainPops = 0;
    // While this hook is set and returns true, the left button goes through it and no slide or
    // hook runs in the container.
    CViewBaseViewController::setMainContainerPop([&] {
        ++mainPops;
        return true;
    });
    kids[1]->barLeftBtnClick(nullptr);
    AnimationEngine::advance(0.31);
    EXPECT_EQ(mainPops, 1);
    EXPECT_TRUE(trace.empty());

    // With the hook cleared the screen pops inside its own container and detail is destroyed.
    CViewBaseViewController::setMainContainerPop(nullptr);
    kids[1]->barLeftBtnClick(nullptr);
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace.back(), "detail WillDestoryAppear");
}

TEST_F(SwitchingTest, ASwipeToTheRightGoesBack) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto root = screen("root");
    window->setRootViewController(root);
    auto kids = fill(*root, {"list"});
    auto detail = screen("detail");
    kids[0]->moveSwitchViewNext(detail);
    AnimationEngine::advance(0.31);
    // Set up only after the push has ended, on the detail screen's own view.
    detail->initSwipeToPrevViewController(detail->view().get());
    trace.clear();

    // A drag of 220 points to the right at one height pops detail back to list.
    HeadlessHost::swipe({40, 240}, {260, 240});
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace, (Trace{"detail WillMoveCenterToRight", "list WillMoveLeftToCenter",
                            "detail DidMoveCenterToRight", "list DidMoveLeftToCenter",
                            "detail WillDestoryAppear"}));
    EXPECT_EQ(root->getTopViewController(), kids[0]);
    // Detaches the root from the window before the test ends.
    window->setRootViewController(nullptr);
}

TEST_F(SwitchingTest, DeallocSelfPushReplacesTheScreen) {
    auto container = screen("container");
    auto kids = fill(*container, {"login"});
    std::weak_ptr<RecordingScreen> login = kids[0];
    // The test drops its own strong pointers next, so the expired check shows the container let go
    // of login once the slide ended.
    kids[0]->moveSwitchViewNextAndDeallocSelf(screen("main"));
    kids.clear();
    AnimationEngine::advance(0.31);
    EXPECT_EQ(trace.back(), "login WillDestoryAppear");
    EXPECT_TRUE(login.expired());
    EXPECT_EQ(names(container->arVclmaintain()), (std::vector<std::string>{"main"}));
}

// A screen of one colour with a bar of a darker one, so that a slide shows where each is.
std::shared_ptr<RecordingScreen> colouredScreen(const std::string& name, Trace& trace,
                                                std::shared_ptr<UIColor> fill,
                                                std::shared_ptr<UIColor> bar) {
    auto s = std::make_shared<RecordingScreen>(name, trace);
    paintScreen(*s, name, std::move(fill), std::move(bar));
    return s;
}

TEST_F(SwitchingTest, SnapshotOfAPushHalfWay) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto root = std::make_shared<RecordingScreen>("root", trace, CGRectMake(0, 0, 320, 480));
    // Clipping keeps the parts of both screens that are pushed past the root's 320-point width out
    // of the image.
    root->view()->setClipsToBounds(true);
    window->setRootViewController(root);
    root->addViewController(colouredScreen("Stores", trace,
                                           UIColor::colorWithRed(0.85, 0.92, 1.0, 1),
                                           UIColor::colorWithRed(0.2, 0.6, 0.86, 1)));
    auto detail = colouredScreen("Store detail", trace, UIColor::colorWithRed(1.0, 0.95, 0.85, 1),
                                 UIColor::colorWithRed(0.9, 0.5, 0.1, 1));
    CViewBaseViewController::moveSwitchViewNextParentViewController(root, detail);
    // 0.15 s is about half of a slide that ends by 0.31 s, so both screens are partly in view.
    AnimationEngine::advance(0.15);

    const std::string path = Snapshot::save(*root->view(), "screen_slide_halfway", 1);
    ASSERT_FALSE(path.empty());
    // A file of over 500 bytes shows an image was written, not an empty file.
    EXPECT_GT(std::filesystem::file_size(path), 500u);
    auto image = UIImage::imageWithContentsOfFile(path);
    ASSERT_TRUE(image);
    // Half-way in virtual time both screens show: the old one on the left, the new one
    // coming in from the right.
    const RGBA8 left = image->pixelAt(20, 300);
    const RGBA8 right = image->pixelAt(300, 300);
    // At x 20 the old screen's fill has blue 1.0 against red 0.85; at x 300 the new screen's fill
    // has red 1.0 against blue 0.85.
    EXPECT_GT(left.blue, left.red);
    EXPECT_GT(right.red, right.blue);
    // Lets the slide finish before the window drops its root.
    AnimationEngine::advance(0.2);
    window->setRootViewController(nullptr);
}

}  // namespace
