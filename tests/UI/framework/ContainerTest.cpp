// The switch containers as their screens drive them: the tap container under memory
// pressure and passing hooks on, slide navigation in the current root and main containers,
// class-name lookups, the modal container from presentation to dismissal (with its
// delegate's calls in order and its own life), rotations, and the drop-down container.

#include <gtest/gtest.h>

#include <filesystem>
#include <type_traits>

#include "CDropViewController.h"
#include "CMoveSwitchNavigationViewController.h"
#include "CPresentSwitchViewController.h"
#include "CTapSwitchViewController.h"
#include "ScreenTestSupport.h"
#include "Snapshot.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

using Ptr = CViewBaseViewController::Ptr;

// A screen made from its class by the containers (frame and parameter only).
class PlainScreen : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    // This name matches the one registered in SetUp, which CVclClass::named and the containers
    // look up.
    std::string className() const override { return "PlainScreen"; }
};

// Gives the application a delegate whose window is the test's own window, set by showRoot.
class AppWindowDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return m_window; }
    std::shared_ptr<UIWindow> m_window;
};

class ContainerTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A recording screen cannot be made from its class; a test that gave the class a way
        // to make one (capturing its own trace) must not leave it to the next test.
        static_assert(
            !std::is_constructible_v<RecordingScreen, CGRect, std::shared_ptr<CSwitchViewParam>>);
        // CVclClass::Make() is passed as a maker with nothing in it, so the name is known but
        // moveSwitchViewClassNext with it pushes nothing, as ClassOperations checks.
        CVclClass::registerClass<RecordingScreen>("RecordingScreen", CVclClass::Make());
        // Registered without a maker; here DetailScreen is only found by name lookups and never
        // made from its class.
        CVclClass::registerClass<DetailScreen>("DetailScreen");
        CVclClass::registerClass<PlainScreen>("PlainScreen");
    }
    void TearDown() override {
        // Put back on the way out as well, since PushingWithACount installs a maker whose lambda
        // holds this fixture's trace.
        CVclClass::registerClass<RecordingScreen>("RecordingScreen", CVclClass::Make());
        if (window) window->setRootViewController(nullptr);
        window.reset();
        ScreenTest::TearDown();
    }
    // A key window, the application delegate's, whose root is a recording screen.
    std::shared_ptr<RecordingScreen> showRoot() {
        // A 320 by 480 window; the full-screen modal frame and the drop-down backdrop are later
        // compared against this size.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        auto delegate = std::make_shared<AppWindowDelegate>();
        delegate->m_window = window;
        UIApplication::sharedApplication()->setDelegate(delegate);
        auto root = screen("root");
        window->setRootViewController(root);
        return root;
    }
    // The name of a recording screen, or nil when the weak pointer has expired or holds a screen
    // that is not a recording screen.
    static std::string nameOf(const std::weak_ptr<CViewBaseViewController>& s) {
        auto locked = std::dynamic_pointer_cast<RecordingScreen>(s.lock());
        return locked ? locked->name() : "nil";
    }

    std::shared_ptr<UIWindow> window;
};

// Each case calls one hook on the container through a member pointer and compares what the
// children logged. The first eight hooks reach only the top child, b; the last four reach no child
// at all.
TEST_F(ContainerTest, TapContainerPassesSomeHooksOnToItsTopChild) {
    auto tabs = std::make_shared<CTapSwitchViewController>(CGRectMake(0, 0, 320, 480));
    fill(*tabs, {"a", "b"});
    struct Case {
        void (CViewBaseViewController::*hook)();
        Trace heard;
    };
    const Case cases[] = {
        {&CViewBaseViewController::viewControllerDidTapReAppear, {"b DidTapReAppear"}},
        {&CViewBaseViewController::viewControllerWillMoveCenterToLeft, {"b WillMoveCenterToLeft"}},
        {&CViewBaseViewController::viewControllerWillMoveCenterToRight,
         {"b WillMoveCenterToRight"}},
        {&CViewBaseViewController::viewControllerWillMoveRightToCenter,
         {"b WillMoveRightToCenter"}},
        {&CViewBaseViewController::viewControllerWillMoveLeftToCenter, {"b WillMoveLeftToCenter"}},
        {&CViewBaseViewController::viewControllerDidMoveCenterToLeft, {"b DidMoveCenterToLeft"}},
        {&CViewBaseViewController::viewControllerDidMoveLeftToCenter, {"b DidMoveLeftToCenter"}},
        {&CViewBaseViewController::viewControllerWillMoveDestoryAppear,
         {"b WillMoveDestoryAppear"}},
        {&CViewBaseViewController::viewControllerDidMoveRightToCenter, {}},
        {&CViewBaseViewController::viewControllerDidMoveCenterToRight, {}},
        {&CViewBaseViewController::viewControllerDidTapAppear, {}},
        {&CViewBaseViewController::viewControllerTapStillAppear, {}},
    };
    for (const auto& c : cases) {
        trace.clear();
        ((*tabs).*(c.hook))();
        EXPECT_EQ(trace, c.heard);
    }
}

// With three children, a memory warning makes the two below the top destroy their views and leaves
// only c in arVclmaintain; c itself just hears the warning.
TEST_F(ContainerTest, TapContainerFreesItsHiddenChildrenOnAMemoryWarning) {
    auto tabs = std::make_shared<CTapSwitchViewController>(CGRectMake(0, 0, 320, 480));
    tabs->initViewDidLoad();
    auto kids = fill(*tabs, {"a", "b", "c"});
    std::weak_ptr<RecordingScreen> a = kids[0];
    // Dropping the test's own pointers leaves the container as the only holder, so an expired weak
    // pointer shows that the container released a.
    kids.clear();
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(trace,
              (Trace{"a WillDestoryAppear", "b WillDestoryAppear", "c receiveMemoryWarning"}));
    EXPECT_TRUE(a.expired());
    EXPECT_EQ(tabs->arVclmaintain().size(), 1u);
    // Gone containers hear nothing more.
    tabs.reset();
    trace.clear();
    // A second warning after the container is gone must log nothing, so the container must not
    // stay registered for warnings once destroyed.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_TRUE(trace.empty());
}

TEST_F(ContainerTest, RootAndMainContainersAreCurrentWhileTheyLive) {
    using Main = CMoveSwitchNavigation<CMainBaseViewController>;
    using Root = CMoveSwitchNavigation<CRootBaseViewController>;
    EXPECT_EQ(CMainBaseViewController::mainBaseViewController(), nullptr);
    EXPECT_EQ(CMainBaseViewController::mainBaseVclBounds(), CGRectZero);

    // Making a main container makes it current and publishes its frame through mainBaseVclBounds.
    // A second one replaces it, and the root kind keeps a separate current pointer of its own.
    auto first = std::make_shared<CMainBaseViewController>(CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(Main::current(), first);
    EXPECT_EQ(CMainBaseViewController::mainBaseVclBounds(), CGRectMake(0, 0, 320, 480));
    auto second = std::make_shared<CMainBaseViewController>(CGRectMake(0, 0, 200, 100));
    EXPECT_EQ(Main::current(), second);
    EXPECT_EQ(Root::current(), nullptr);
    auto root = std::make_shared<CRootBaseViewController>();
    EXPECT_EQ(Root::current(), root);
    EXPECT_EQ(Main::current(), second);
    // Any main container going away leaves none current.
    first.reset();
    // first is no longer current, yet destroying it still clears current.
    EXPECT_EQ(Main::current(), nullptr);
    root.reset();
    EXPECT_EQ(Root::current(), nullptr);

    // Without a current container every class operation does nothing.
    auto lone = screen("lone");
    Main::moveSwitchViewNext(lone);
    Main::moveSwitchViewClassNext(CVclClass::named("PlainScreen"));
    Main::moveSwitchViewPrev();
    EXPECT_FALSE(Main::testIsCanPrevVclCls("RecordingScreen"));
    EXPECT_EQ(Main::checkNavigationExistVclClass({"RecordingScreen"}), nullptr);
    // The plain class never has one.
    CMoveSwitchNavigation<CMoveSwitchNavigationViewController>::moveSwitchViewNext(lone);
    // Taken together, lone having no superview and the trace being empty show that none of the
    // calls above acted.
    EXPECT_EQ(lone->view()->superview(), nullptr);
    EXPECT_TRUE(trace.empty());
}

TEST_F(ContainerTest, ClassOperationsPushAndPopInTheMainContainer) {
    using Main = CMoveSwitchNavigation<CMainBaseViewController>;
    auto main = std::make_shared<CMainBaseViewController>(CGRectMake(0, 0, 320, 480));
    auto kids = fill(*main, {"a"});

    // A screen made from its class on the container's bounds, slid in.
    auto param = std::make_shared<CSwitchViewParam>();
    // The vclType 7 travels in the param and must reach the screen that is made from the class.
    param->setVclType(7);
    Main::moveSwitchViewClassNext(CVclClass::named("PlainScreen"), param);
    // Slides run on the test animation engine, so advancing by the full slide duration finishes
    // the push before the top is read.
    AnimationEngine::advance(CViewBaseViewController::kSlideDuration);
    auto top = main->getTopViewController();
    // isMemberOf checks the exact class, so the pushed screen must be a PlainScreen.
    ASSERT_TRUE(isMemberOf<PlainScreen>(top));
    EXPECT_EQ(top->view()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(top->vclType(), 7);
    // Unknown classes and classes that cannot be made push nothing.
    Main::moveSwitchViewClassNext(CVclClass::named("NoSuchScreen"));
    Main::moveSwitchViewClassNext(CVclClass::named("RecordingScreen"));
    EXPECT_EQ(main->getTopViewController(), top);

    // True only for a class with a screen in the container: a is a RecordingScreen, no
    // DetailScreen was added, and NoSuchScreen is not registered.
    EXPECT_TRUE(Main::testIsCanPrevVclCls("RecordingScreen"));
    EXPECT_FALSE(Main::testIsCanPrevVclCls("DetailScreen"));
    EXPECT_FALSE(Main::testIsCanPrevVclCls("NoSuchScreen"));

    // Every screen's back action pops in the main container.
    trace.clear();
    // A null sender is enough. The pop must leave a on top, with its two left-to-center hooks in
    // order.
    top->barLeftBtnClick(nullptr);
    AnimationEngine::advance(CViewBaseViewController::kSlideDuration);
    EXPECT_EQ(main->getTopViewController(), kids[0]);
    EXPECT_EQ(trace, (Trace{"a WillMoveLeftToCenter", "a DidMoveLeftToCenter"}));

    // The push that deallocates the old screen once done.
    auto next = screen("next");
    // The second argument names the screen to release once the slide ends, so only next is left in
    // arVclmaintain.
    Main::moveSwitchViewNextAndDeallocSelf(next, kids[0]);
    AnimationEngine::advance(CViewBaseViewController::kSlideDuration);
    EXPECT_EQ(main->arVclmaintain(), (std::vector<Ptr>{next}));
}

TEST_F(ContainerTest, PushingWithACountDeallocatesTheScreensBelow) {
    using Main = CMoveSwitchNavigation<CMainBaseViewController>;
    struct Case {
        int count;
        bool plainViewBelowTop;
        std::vector<std::string> left;  // the screens kept, bottom to top, "new" the pushed
    };
    // count is how many screens below the new one are released after the push. With s0 to s3 below
    // it, 2 removes s2 and s3, 1 and 0 both remove s3 only, and 9 removes all four. With the plain
    // view in place, 2 removes only s3, because the plain view takes one of the two.
    const Case cases[] = {
        {2, false, {"s0", "s1", "new"}},
        // At least the screen just below the new one goes.
        {1, false, {"s0", "s1", "s2", "new"}},
        {0, false, {"s0", "s1", "s2", "new"}},
        {9, false, {"new"}},
        // A plain view is passed over but counted.
        {2, true, {"s0", "s1", "s2", "new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        auto main = std::make_shared<CMainBaseViewController>(CGRectMake(0, 0, 320, 480));
        fill(*main, {"s0", "s1", "s2"});
        // Added after s2 and before s3, so the plain view sits directly below the pushing screen.
        if (c.plainViewBelowTop) main->view()->addSubview(std::make_shared<UIView>());
        // Four screens: the top one pushes and asks for the count below it to go.
        fill(*main, {"s3"});
        // The maker captures this fixture's trace and names each screen it makes new; TearDown
        // puts the empty maker back.
        CVclClass::registerClass<RecordingScreen>(
            "RecordingScreen", [this](CGRect frame, const CViewBaseViewController::ParamPtr& p) {
                return std::make_shared<RecordingScreen>("new", trace, frame, p);
            });
        Main::moveSwitchViewClassNextAndDeallocPrevCount(CVclClass::named("RecordingScreen"),
                                                         nullptr, c.count);
        AnimationEngine::advance(CViewBaseViewController::kSlideDuration);
        std::vector<std::string> left;
        // Plain views have no screen and are skipped, so only recording screens are listed, bottom
        // to top in subview order.
        for (const auto& v : main->view()->subviews()) {
            if (auto s = std::dynamic_pointer_cast<RecordingScreen>(screenOfView(v.get()))) {
                left.push_back(s->name());
            }
        }
        EXPECT_EQ(left, c.left);
    }
}

TEST_F(ContainerTest, NamesAreLookedUpFromTheTopOfTheContainer) {
    using Root = CMoveSwitchNavigation<CRootBaseViewController>;
    auto root = std::make_shared<CRootBaseViewController>(CGRectMake(0, 0, 320, 480));
    auto bottom = std::make_shared<DetailScreen>("detail", trace);
    root->addViewController(bottom);
    auto kids = fill(*root, {"a", "b"});
    root->view()->addSubview(std::make_shared<UIView>());  // a plain view on top

    // Five names go in; NoSuchScreen and PlainScreen match no screen here, leaving three entries
    // in the order the names were given.
    const auto found = Root::checkNavigationExistVclClass(
        {"DetailScreen", "NoSuchScreen", "RecordingScreen", "PlainScreen", "DetailScreen"});
    ASSERT_TRUE(found);
    // Names without a match have no entry; a name listed twice has two.
    ASSERT_EQ(found->arQueue().size(), 3u);
    struct Row {
        std::string name;
        std::string current, pre, next;
        uint32_t currentIndex, preIndex, nextIndex;
    };
    // kNoIndex marks a neighbour that does not exist, such as the one below the bottom screen.
    const uint32_t none = CheckNavigationExistVclClassResult::kNoIndex;
    const Row rows[] = {
        // The bottom screen: nothing below, the screen above it next.
        {"DetailScreen", "detail", "nil", "a", 0, none, 1},
        // The topmost exact match, with a plain view above: no screen, but an index.
        {"RecordingScreen", "b", "a", "nil", 2, 1, 3},
        {"DetailScreen", "detail", "nil", "a", 0, none, 1},
    };
    // Each entry pairs the name, as a string key, with a result that holds weak pointers to the
    // matching screen and its neighbours, together with their subview indices.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& pair = found->arQueue()[i];
        EXPECT_EQ(pair->idKey().stringValue(), rows[i].name);
        auto result = pair->idValue().objectAs<CheckNavigationExistVclClassResult>();
        ASSERT_TRUE(result);
        EXPECT_EQ(nameOf(result->currentVcl), rows[i].current);
        EXPECT_EQ(nameOf(result->preVcl), rows[i].pre);
        EXPECT_EQ(nameOf(result->nextVcl), rows[i].next);
        EXPECT_EQ(result->currentVclIndex, rows[i].currentIndex);
        EXPECT_EQ(result->preVclIndex, rows[i].preIndex);
        EXPECT_EQ(result->nextVclIndex, rows[i].nextIndex);
    }
    // An empty list still gives a result, with an empty queue rather than null.
    EXPECT_EQ(Root::checkNavigationExistVclClass({})->arQueue().size(), 0u);

    // Removing screens through the class operation.
    Root::removeViewControllers({kids[0], kids[1]});
    // removeViewControllers acts on the current root container, root here, and leaves only the
    // bottom screen.
    EXPECT_EQ(root->arVclmaintain(), (std::vector<Ptr>{bottom}));
}

// Logs each delegate call to the shared trace. With all false it declares no calls through
// setResponds, so the container must skip every one.
class RecordingPresentDelegate : public CPresentSwitchViewControllerDelegate {
public:
    explicit RecordingPresentDelegate(Trace& trace, bool all = true) : m_trace(trace) {
        if (all) {
            setResponds({CPresentSwitchViewControllerDelegateOp::RecvReturnParam,
                         CPresentSwitchViewControllerDelegateOp::WillClose,
                         CPresentSwitchViewControllerDelegateOp::DidClose});
        }
    }
    void recvPresentSwitchViewController(CPresentSwitchViewController&,
                                         const Value& param) override {
        m_trace.push_back("delegate returnParam " + param.description());
    }
    void presentSwitchViewControllerWillClose(CPresentSwitchViewController&) override {
        m_trace.push_back("delegate WillClose");
    }
    void presentSwitchViewControllerDidClose(CPresentSwitchViewController&) override {
        m_trace.push_back("delegate DidClose");
    }

private:
    Trace& m_trace;
};

// On a pad the container is fixed at 540 by 620, and on a phone it takes the screen bounds. In
// both cases the made screen fills the container from its origin.
TEST_F(ContainerTest, AModalContainerBuiltFromAClassFitsTheIdiom) {
    struct Case {
        UIUserInterfaceIdiom idiom;
        CGRect frame;
    };
    const Case cases[] = {
        {UIUserInterfaceIdiom::Pad, CGRectMake(0, 0, 540, 620)},
        {UIUserInterfaceIdiom::Phone, UIScreen::mainScreen()->bounds()},
    };
    for (const auto& c : cases) {
        UIDevice::currentDevice()->setUserInterfaceIdiom(c.idiom);
        auto param = std::make_shared<CSwitchViewParam>();
        auto list = std::make_shared<CQueueDictionary>();
        list->addKey(Value("store"), Value("north"));
        param->setQdParam(list);
        auto modal =
            std::make_shared<CPresentSwitchViewController>(CVclClass::named("PlainScreen"), param);
        EXPECT_EQ(CPresentSwitchViewController::current(), modal);
        EXPECT_EQ(modal->view()->frame(), c.frame);
        EXPECT_TRUE(modal->view()->clipsToBounds());
        // The screen is made when the view loads, with the container's own list.
        auto made = modal->getTopViewController();
        ASSERT_TRUE(isMemberOf<PlainScreen>(made));
        EXPECT_EQ(made->view()->frame(), CGRectMake(0, 0, c.frame.size.width, c.frame.size.height));
        // Compared by pointer: the made screen holds the very list object placed in the param.
        EXPECT_EQ(made->qdParam(), list);
        // Releasing the only pointer ends the container, and current goes with it.
        modal.reset();
        EXPECT_EQ(CPresentSwitchViewController::current(), nullptr);
    }
    // An unknown class makes no screen.
    auto empty = std::make_shared<CPresentSwitchViewController>(nullptr, nullptr);
    EXPECT_EQ(empty->getTopViewController(), nullptr);
}

TEST_F(ContainerTest, AnyModalContainerGoingAwayLeavesNoneCurrent) {
    auto first = std::make_shared<CPresentSwitchViewController>(nullptr, nullptr);
    auto second = std::make_shared<CPresentSwitchViewController>(nullptr, nullptr);
    // The last one made wins.
    EXPECT_EQ(CPresentSwitchViewController::current(), second);
    // Releasing first, which is no longer current, still clears current.
    first.reset();
    EXPECT_EQ(CPresentSwitchViewController::current(), nullptr);
}

TEST_F(ContainerTest, AModalContainerReportsItsReturnValueBeforeClosingAndLivesUntilClosed) {
    auto root = showRoot();
    auto delegate = std::make_shared<RecordingPresentDelegate>(trace);
    std::weak_ptr<CPresentSwitchViewController> weak;
    {
        auto modal = CPresentSwitchViewController::withViewController(screen("child"));
        modal->setDelegate(delegate);
        weak = modal;
        modal->presentModalViewComplete([this] { trace.push_back("presented"); });
    }
    // The test's own pointer is gone by now, so only what presentation holds keeps the container
    // alive. Once the presentation time passes, the child's did-move hook runs and then the
    // completion.
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    EXPECT_EQ(trace, (Trace{"child DidMoveRightToCenter", "presented"}));
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(root->presentedViewController(), weak.lock());

    trace.clear();
    // Before any animation, the delegate gets the return value first, then the child hears it will
    // move away, then the delegate hears WillClose.
    CPresentSwitchViewController::dismissCurrentViewComplete(Value("saved"),
                                                             [this] { trace.push_back("done"); });
    EXPECT_EQ(trace, (Trace{"delegate returnParam \"saved\"", "child WillMoveCenterToRight",
                            "delegate WillClose"}));
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    // The pass of the main loop finishes the close in this order: the child's did-move hook, the
    // delegate's DidClose, the child's destroy hook, and the completion last. After it nothing
    // holds the container.
    RunLoop::main().runPending();
    EXPECT_EQ(trace, (Trace{"delegate returnParam \"saved\"", "child WillMoveCenterToRight",
                            "delegate WillClose", "child DidMoveCenterToRight", "delegate DidClose",
                            "child WillDestoryAppear", "done"}));
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(CPresentSwitchViewController::current(), nullptr);
}

TEST_F(ContainerTest, AModalContainerWithoutAPresenterStillClosesAndGoes) {
    // A delegate that answers nothing hears nothing; no return value, no report.
    auto delegate = std::make_shared<RecordingPresentDelegate>(trace, false);
    std::weak_ptr<CPresentSwitchViewController> weak;
    {
        auto modal = CPresentSwitchViewController::withViewController(screen("child"));
        modal->setDelegate(delegate);
        weak = modal;
        // With no presenter the present completes at once, without any animation being advanced.
        modal->presentModalViewController(nullptr, [this] { trace.push_back("presented"); });
    }
    EXPECT_FALSE(weak.expired());
    // The whole close runs without advancing animations, and the trace has no delegate lines
    // because the delegate declared none.
    CPresentSwitchViewController::dismissCurrentViewComplete([this] { trace.push_back("done"); });
    EXPECT_EQ(trace,
              (Trace{"child DidMoveRightToCenter", "presented", "child WillMoveCenterToRight",
                     "child DidMoveCenterToRight", "child WillDestoryAppear", "done"}));
    EXPECT_TRUE(weak.expired());
    // Without a current container the class operations do nothing.
    CPresentSwitchViewController::dismissCurrentViewComplete(nullptr);
    // Changing the status bar with no current container must also be harmless.
    CPresentSwitchViewController::setCurrentHiddenStatusBar(true);
}

TEST_F(ContainerTest, AFullScreenModalHidesTheRootAndTheStatusBarUntilDismissed) {
    // Twice: a dismissed container can be followed by another.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto root = showRoot();
        auto app = UIApplication::sharedApplication();
        // withFullScreen sizes the container to the window, 320 by 480 in portrait.
        auto modal = CPresentSwitchViewController::withFullScreen(screen("child"));
        EXPECT_EQ(modal->view()->frame(), CGRectMake(0, 0, 320, 480));
        modal->presentFullScreenModalComplete(nullptr);
        AnimationEngine::advance(UIViewController::kPresentationDuration);
        // While the full-screen modal shows, the root's view is hidden and rootvcl points at the
        // root.
        EXPECT_TRUE(root->view()->isHidden());
        EXPECT_EQ(modal->rootvcl(), root);
        // The container asks for the status bar to go, and the application hides it.
        EXPECT_TRUE(modal->prefersStatusBarHidden());
        EXPECT_TRUE(app->isStatusBarHidden());

        // Dismissal shows the root again, brings back the status bar and clears rootvcl before any
        // animation has advanced.
        modal->dismissViewComplete(nullptr);
        EXPECT_FALSE(root->view()->isHidden());
        EXPECT_FALSE(app->isStatusBarHidden());
        EXPECT_EQ(modal->rootvcl(), nullptr);
        AnimationEngine::advance(UIViewController::kPresentationDuration);
        // Clearing the root ends the round, so the next showRoot starts from a fresh window.
        window->setRootViewController(nullptr);
    }
    // In landscape the full-screen container is laid across.
    CViewBaseViewController::setCurrentOrientation(3);
    auto across = CPresentSwitchViewController::withFullScreen(screen("wide"));
    EXPECT_EQ(across->view()->frame(), CGRectMake(0, 0, 480, 320));
    CViewBaseViewController::setCurrentOrientation(0);
}

TEST_F(ContainerTest, AModalContainerRotatesByItsOwnMask) {
    struct Case {
        int orientationType;
        unsigned mask;
        bool autorotate;
        std::vector<bool> byCode;  // codes 1, 2, 3, 4, 5
    };
    // Each type gives the matching mask, and each orientation code from 1 to 5 is allowed only
    // when that mask admits it. Type 4 admits code 4 and type 8 admits code 3; 15 admits codes 1
    // to 4, and no type admits code 5.
    const Case cases[] = {
        {1, UIInterfaceOrientationMaskPortrait, true, {true, false, false, false, false}},
        {4, UIInterfaceOrientationMaskLandscapeLeft, true, {false, false, false, true, false}},
        {8, UIInterfaceOrientationMaskLandscapeRight, true, {false, false, true, false, false}},
        {15, UIInterfaceOrientationMaskAll, true, {true, true, true, true, false}},
    };
    auto modal = CPresentSwitchViewController::withViewController(screen("child"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientationType);
        modal->setOrientationType(c.orientationType);
        EXPECT_EQ(modal->supportedInterfaceOrientations(), c.mask);
        EXPECT_EQ(modal->shouldAutorotate(), c.autorotate);
        for (int code = 1; code <= 5; ++code) {
            EXPECT_EQ(modal->shouldAutorotateToInterfaceOrientation(
                          static_cast<UIInterfaceOrientation>(code)),
                      c.byCode[static_cast<size_t>(code - 1)])
                << code;
        }
    }
    // 0: the program-wide answer.
    modal->setOrientationType(0);
    // With type 0 the container does not autorotate on its own and defers to
    // setSupportOrientation. Support value 2 admits upside down but not portrait, and it is reset
    // to 0 because every screen shares it.
    EXPECT_FALSE(modal->shouldAutorotate());
    CViewBaseViewController::setSupportOrientation(2);
    EXPECT_TRUE(
        modal->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::PortraitUpsideDown));
    EXPECT_FALSE(modal->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    CViewBaseViewController::setSupportOrientation(0);
}

// Logs the rotations it hears.
class RotatingScreen : public RecordingScreen {
public:
    using RecordingScreen::RecordingScreen;
    void willRotateToInterfaceOrientation(UIInterfaceOrientation o, double) override {
        log("willRotate " + std::to_string(static_cast<int>(o)));
    }
    void didRotateFromInterfaceOrientation(UIInterfaceOrientation o) override {
        log("didRotate " + std::to_string(static_cast<int>(o)));
    }
    void willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation o, double) override {
        log("willAnimate " + std::to_string(static_cast<int>(o)));
    }
};

// Each rotation call on the modal reaches the root first, then both children in order, and the
// plain view on top is skipped. The numbers logged are the enum values cast to int: 4 for
// landscape left, 1 for portrait.
TEST_F(ContainerTest, AModalContainerPassesRotationsToTheRootAndEachChild) {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto root = std::make_shared<RotatingScreen>("root", trace);
    window->setRootViewController(root);
    auto modal = CPresentSwitchViewController::withFullScreen(
        std::make_shared<RotatingScreen>("first", trace));
    modal->addViewController(std::make_shared<RotatingScreen>("second", trace));
    modal->view()->addSubview(std::make_shared<UIView>());
    modal->presentFullScreenModalComplete(nullptr);
    AnimationEngine::advance(UIViewController::kPresentationDuration);
    trace.clear();
    modal->willRotateToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    modal->willAnimateRotationToInterfaceOrientation(UIInterfaceOrientation::LandscapeLeft, 0.3);
    modal->didRotateFromInterfaceOrientation(UIInterfaceOrientation::Portrait);
    EXPECT_EQ(trace, (Trace{"root willRotate 4", "first willRotate 4", "second willRotate 4",
                            "root willAnimate 4", "first willAnimate 4", "second willAnimate 4",
                            "root didRotate 1", "first didRotate 1", "second didRotate 1"}));
    // Dismissed at the end so the root is shown again before the fixture tears down the window.
    modal->dismissViewComplete(nullptr);
    AnimationEngine::advance(UIViewController::kPresentationDuration);
}

TEST_F(ContainerTest, TheDropDownGrowsItsContentOverAGreyBackdropAndShrinksBack) {
    auto root = showRoot();
    auto drop = std::make_shared<CDropViewController>(CGRectMake(0, 0, 320, 480));
    // Without content nothing shows.
    bool shown = false;
    // Without a content view, the call does not attach the drop's view and never runs the
    // completion.
    drop->showContentViewWithStartFrame(CGRectMake(10, 60, 100, 30), [&] { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(drop->view()->superview(), nullptr);

    auto content = std::make_shared<UIView>(CGRectMake(50, 50, 240, 200));
    content->setBackgroundColor(UIColor::whiteColor());
    auto label = std::make_shared<UILabel>(CGRectMake(0, 80, 240, 40));
    label->setText("Province · City · District");
    label->setTextAlignment(NSTextAlignment::Center);
    content->addSubview(label);
    drop->setContentView(content);
    const CGRect start = CGRectMake(10, 60, 100, 30);
    // Showing attaches the drop's view over the root's whole bounds, adds a grey backdrop of the
    // same size, and puts the content inside a frame view that clips it. The completion waits for
    // the animation.
    drop->showContentViewWithStartFrame(start, [&] { shown = true; });
    EXPECT_EQ(drop->view()->superview(), root->view().get());
    EXPECT_EQ(drop->view()->frame(), root->view()->bounds());
    ASSERT_TRUE(drop->bgView());
    EXPECT_EQ(drop->bgView()->frame(), CGRectMake(0, 0, 320, 480));
    // The content was placed at 50,50 and now sits at 0,0 inside the frame view, which is what
    // grows.
    EXPECT_EQ(content->frame(), CGRectMake(0, 0, 240, 200));
    EXPECT_TRUE(drop->contentFrameView()->clipsToBounds());
    EXPECT_FALSE(shown);

    // Half way through, a snapshot is saved; only the returned path is checked, not the pixels.
    AnimationEngine::advance(CDropViewController::kDuration / 2);
    const std::string path = Snapshot::save(*window, "drop_view_growing", 1);
    EXPECT_FALSE(path.empty());
    AnimationEngine::advance(CDropViewController::kDuration / 2);
    // The completion is checked only after a pass of the main loop that follows the end of the
    // animation.
    RunLoop::main().runPending();
    EXPECT_TRUE(shown);
    EXPECT_DOUBLE_EQ(drop->bgView()->alpha(), 0.5);
    // The frame view ends centred in 320 by 480: (320 − 240) / 2 = 40 and (480 − 200) / 2 = 140,
    // with the backdrop at half alpha.
    EXPECT_EQ(drop->contentFrameView()->frame(), CGRectMake(40, 140, 240, 200));
    EXPECT_DOUBLE_EQ(drop->contentFrameView()->alpha(), 1);
    EXPECT_FALSE(Snapshot::save(*window, "drop_view_shown", 1).empty());

    bool hidden = false;
    drop->hideContentViewComplete([&] { hidden = true; });
    AnimationEngine::advance(CDropViewController::kDuration);
    RunLoop::main().runPending();
    EXPECT_TRUE(hidden);
    // Hiding shrinks the frame view back to the start frame it grew from, then removes the drop's
    // view.
    EXPECT_EQ(drop->contentFrameView()->frame(), start);
    EXPECT_EQ(drop->view()->superview(), nullptr);
}

}  // namespace
