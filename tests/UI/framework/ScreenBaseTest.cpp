// The screen base: what a screen takes from its parameter, the container model (kept list,
// searches, removals), memory warnings, the orientation store, the screen tap and the
// root-screen fallbacks.

#include <gtest/gtest.h>

#include <algorithm>

#include "CVclClass.h"
#include "ScreenTestSupport.h"
#include "UIWindow.h"

namespace {

using ScreenBaseTest = ScreenTest;

// A default CSwitchViewParam starts with zero ids, a default GUID and a query list that exists but
// is empty. The screen built from a parameter reads prevVclID, vclType and guid (exposed as vclID)
// from it and keeps the parameter object itself. It takes the query list only when that list has
// entries.
TEST_F(ScreenBaseTest, TakesTheParameterItWasOpenedWith) {
    auto empty = std::make_shared<CSwitchViewParam>();
    EXPECT_EQ(empty->prevVclID(), 0);
    EXPECT_EQ(empty->vclType(), 0);
    EXPECT_EQ(empty->guid(), _GUID{});
    ASSERT_TRUE(empty->qdParam());
    EXPECT_EQ(empty->qdParam()->count(), 0u);

    // No parameter: every copied field stays empty.
    RecordingScreen none("none", trace);
    EXPECT_EQ(none.prevVclID(), 0);
    EXPECT_FALSE(none.qdParam());
    EXPECT_FALSE(none.param());

    // An empty list is not taken.
    empty->setPrevVclID(50000);
    empty->setVclType(3);
    _GUID guid;
    // Two bytes are set so that the GUID read back as vclID is a value the check can tell apart.
    guid.byte0 = 0xAB;
    guid.byte15 = 0x01;
    empty->setGuid(guid);
    RecordingScreen fromEmpty("a", trace, CGRectMake(0, 0, 320, 480), empty);
    EXPECT_EQ(fromEmpty.prevVclID(), 50000);
    EXPECT_EQ(fromEmpty.vclType(), 3);
    EXPECT_EQ(fromEmpty.vclID(), guid);
    // The other fields are taken, yet the empty list leaves qdParam null on the screen, while
    // param still returns the same shared parameter.
    EXPECT_FALSE(fromEmpty.qdParam());
    EXPECT_EQ(fromEmpty.param(), empty);

    // A list with entries is shared, not copied.
    auto full = std::make_shared<CSwitchViewParam>();
    full->qdParam()->addKey(Value("workflow"), Value("W1"));
    RecordingScreen fromFull("b", trace, CGRectMake(0, 0, 320, 480), full);
    // The pointers are equal, so the screen holds the parameter's own list and both sides see any
    // later change to it.
    EXPECT_EQ(fromFull.qdParam(), full->qdParam());

    // The view is a plain white view of the frame.
    RecordingScreen framed("c", trace, CGRectMake(0, 20, 320, 460));
    // The frame passed in is used as given, origin included, and the background is compared with
    // white by value through isEqual.
    EXPECT_EQ(framed.view()->frame(), CGRectMake(0, 20, 320, 460));
    EXPECT_TRUE(framed.view()->backgroundColor()->isEqual(*UIColor::whiteColor()));
}

// From bottom to top the subviews are the plain view tagged 7, a (100), b (200) and the plain
// badge (200), at indexes 0 to 3. The checks show which searches look only at screens and which
// look at every subview.
TEST_F(ScreenBaseTest, SearchesFindScreensAndPassOverPlainViews) {
    auto owner = screen("container");
    RecordingScreen& container = *owner;
    auto plainBelow = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    plainBelow->setTag(7);
    container.view()->addSubview(plainBelow);
    auto kids = fill(container, {"a", "b"});
    kids[0]->view()->setTag(100);
    kids[1]->view()->setTag(200);
    auto badge = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
    badge->setTag(200);  // a plain view with a screen's tag, above the screens
    container.view()->addSubview(badge);

    // The top search passes over the plain badge to reach b. The bottom search does not look past
    // the plain view at index 0, so it finds nothing.
    EXPECT_EQ(container.getTopViewController(), kids[1]);
    EXPECT_EQ(container.getBottomViewController(), nullptr);  // the first subview is plain
    // The tag search returns the lowest matching index, b at 2, not the badge at 3. A missing tag
    // gives INT_MAX (2147483647), and findViewWithTag then gives nullptr.
    EXPECT_EQ(container.findViewIndexWithTag(200), 2);
    EXPECT_EQ(container.findViewIndexWithTag(999), 2147483647);
    EXPECT_EQ(container.findViewWithTag(999), nullptr);
    // Index lookups accept 0 up to the subview count minus one, here 0 to 3, and they return plain
    // views too; 4 and -1 give nullptr.
    EXPECT_EQ(container.findViewWithIndex(4), nullptr);
    EXPECT_EQ(container.findViewWithIndex(-1), nullptr);
    EXPECT_EQ(container.findViewWithIndex(3), badge);
    EXPECT_EQ(container.findViewControllerWithViewTag(100), kids[0]);
    // Tag 7 belongs to a plain view, so the lookup finds no screen for it.
    EXPECT_EQ(container.findViewControllerWithViewTag(7), nullptr);
    EXPECT_EQ(kids[0]->superViewController(), owner);
    // The static lookup maps a screen's view back to its screen; a plain view or nullptr gives
    // nullptr.
    EXPECT_EQ(CViewBaseViewController::findViewControllerWithView(kids[1]->view().get()), kids[1]);
    EXPECT_EQ(CViewBaseViewController::findViewControllerWithView(badge.get()), nullptr);
    EXPECT_EQ(CViewBaseViewController::findViewControllerWithView(nullptr), nullptr);
    // b counts as top although the plain badge lies above it. a counts as bottom although
    // getBottomViewController returned nullptr, so these static answers differ from the container
    // searches above.
    EXPECT_TRUE(CViewBaseViewController::isTopViewController(kids[1]));
    EXPECT_FALSE(CViewBaseViewController::isTopViewController(kids[0]));
    EXPECT_TRUE(CViewBaseViewController::isBottomViewController(kids[0]));

    // Unknown tags and indexes remove nothing.
    container.removeViewControllerWithViewTag(999);
    container.removeViewControllerWithViewIndex(42);
    container.removeViewControllerWithView(badge.get());
    container.deallocViewControllerWithVclClass(nullptr);
    EXPECT_EQ(container.arVclmaintain().size(), 2u);
    EXPECT_TRUE(trace.empty());

    // No child screen at all.
    RecordingScreen lonely("lonely", trace);
    lonely.view()->addSubview(std::make_shared<UIView>());
    EXPECT_EQ(lonely.getTopViewController(), nullptr);
}

// The subviews are a (100), b, a plain view and c. Removing from tag 100 to the end takes every
// screen above a and tells b, then c. The tagged screen a and the plain view stay in the view, and
// a stays in the kept list.
TEST_F(ScreenBaseTest, RemovesEveryScreenAboveATagAndKeepsPlainViews) {
    RecordingScreen container("container", trace);
    auto kids = fill(container, {"a", "b"});
    kids[0]->view()->setTag(100);
    auto plain = std::make_shared<UIView>();
    container.view()->addSubview(plain);
    auto more = fill(container, {"c"});
    container.removeViewControllerToEndFromViewTag(100);
    EXPECT_EQ(trace, (Trace{"b WillDestoryAppear", "c WillDestoryAppear"}));
    ASSERT_EQ(container.view()->subviews().size(), 2u);
    EXPECT_EQ(container.view()->subviews()[0], kids[0]->view());
    EXPECT_EQ(container.view()->subviews()[1], plain);
    EXPECT_EQ(container.arVclmaintain(), (std::vector<CViewBaseViewController::Ptr>{kids[0]}));
}

// registerClass returns the class record, and named finds a record by name or gives nullptr. The
// walk visits children before their parent, in the order they were added, and ends with root
// itself. It matches subclasses too: DetailScreen screens appear in the base walk and alone in the
// detail walk, and a null class visits nothing.
TEST_F(ScreenBaseTest, ExactClassAndKindOfAreDifferentQuestions) {
    const CVclClass& base = CVclClass::registerClass<RecordingScreen>("RecordingScreen");
    const CVclClass& detail = CVclClass::registerClass<DetailScreen>("DetailScreen");
    EXPECT_EQ(CVclClass::named("RecordingScreen"), &base);
    EXPECT_EQ(CVclClass::named("NoSuchScreen"), nullptr);

    // root ─ A ─ A1 (detail), A2
    //      └ B (detail) ─ B1
    auto root = screen("root");
    auto a = screen("A");
    auto b = std::make_shared<DetailScreen>("B", trace);
    root->addViewController(a);
    root->addViewController(b);
    a->addViewController(std::make_shared<DetailScreen>("A1", trace));
    a->addViewController(screen("A2"));
    b->addViewController(screen("B1"));

    auto visit = [&](const CVclClass* cls) {
        Trace names;
        root->enumFindKindOfViewController(cls, [&](const CViewBaseViewController::Ptr& s) {
            names.push_back(std::static_pointer_cast<RecordingScreen>(s)->name());
        });
        return names;
    };
    EXPECT_EQ(visit(&base), (Trace{"A1", "A2", "A", "B1", "B", "root"}));
    EXPECT_EQ(visit(&detail), (Trace{"A1", "B"}));
    EXPECT_EQ(visit(nullptr), Trace{});

    // Deallocating by exact class skips the subclass below.
    root->deallocViewControllerWithVclClass(&base);
    EXPECT_EQ(trace, (Trace{"A WillDestoryAppear"}));
    trace.clear();
    root->deallocViewControllerWithVclClass(&detail);
    EXPECT_EQ(trace, (Trace{"B WillDestoryAppear"}));
    EXPECT_TRUE(root->arVclmaintain().empty());
}

// Three children are added and only a weak pointer to a survives here. Its expiry below shows that
// the kept list held a's last reference.
TEST_F(ScreenBaseTest, TapContainerKeepsOnlyItsTopChildUnderMemoryPressure) {
    RecordingScreen tabs("tabs", trace);
    auto kids = fill(tabs, {"a", "b", "c"});
    std::weak_ptr<RecordingScreen> lower = kids[0];
    kids.clear();
    tabs.addMemoryWarningObserver();
    // The application's warning reaches the observer, which hears receiveMemoryWarning.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(trace, (Trace{"tabs receiveMemoryWarning"}));
    trace.clear();

    // The tap container's operation destroys every child except the top one, bottom first (a, then
    // b). It then passes the warning to c, which stays as the one kept screen.
    tabs.tapVclMemoryWarningOperation();
    EXPECT_EQ(trace,
              (Trace{"a WillDestoryAppear", "b WillDestoryAppear", "c receiveMemoryWarning"}));
    ASSERT_EQ(tabs.arVclmaintain().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<RecordingScreen>(tabs.arVclmaintain()[0])->name(), "c");
    EXPECT_TRUE(lower.expired());
    // The observer is removed before tabs, a stack object, goes out of scope.
    tabs.removeMemoryWarningObserver();
}

TEST_F(ScreenBaseTest, AddingWithAppearTellsTheScreenAndInsertingPlacesItBelowAnother) {
    auto owner = screen("container");
    RecordingScreen& container = *owner;
    auto kids = fill(container, {"a", "b"});
    trace.clear();

    // Added with appear: on top, kept, and told it appeared (a plain add tells nothing).
    auto top = screen("top");
    container.addAppearViewController(top);
    EXPECT_EQ(trace, (Trace{"top DidTapAppear"}));
    EXPECT_EQ(container.getTopViewController(), top);
    EXPECT_EQ(container.arVclmaintain().back(), top);
    trace.clear();
    auto quiet = screen("quiet");
    container.addViewController(quiet);
    EXPECT_TRUE(trace.empty());

    // Inserted: just below the given screen's view, kept, told nothing, top unchanged.
    auto under = screen("under");
    // Before the insert the subviews are a, b, top, quiet. under goes between a and b, giving a,
    // under, b, top, quiet, so quiet stays on top and five screens are kept.
    container.inseretViewController(under, kids[1]);
    const auto& views = container.view()->subviews();
    // at gives the index of a screen's view in the subviews, so two adjacent views differ by one.
    const auto at = [&](const std::shared_ptr<RecordingScreen>& s) {
        return std::find(views.begin(), views.end(), s->view()) - views.begin();
    };
    EXPECT_EQ(at(under) + 1, at(kids[1]));
    EXPECT_EQ(at(kids[0]) + 1, at(under));
    EXPECT_EQ(container.getTopViewController(), quiet);
    EXPECT_EQ(container.arVclmaintain().size(), 5u);
    EXPECT_EQ(under->superViewController(), owner);
    EXPECT_TRUE(trace.empty());

    // Nothing to insert, nothing to insert below, or the container itself: no change.
    container.inseretViewController(nullptr, kids[0]);
    container.inseretViewController(screen("lost"), nullptr);
    container.addAppearViewController(nullptr);
    EXPECT_EQ(container.arVclmaintain().size(), 5u);
    EXPECT_EQ(views.size(), 5u);
    EXPECT_TRUE(trace.empty());
}

TEST_F(ScreenBaseTest, TheMemoryWarningFlagLeavesTheScreensAndTheirHooksInPlace) {
    // Whether or not the default handling is skipped, a warning frees no screen of a
    // container that is not a tap container, and the observers still hear it.
    for (const bool handled : {false, true}) {
        SCOPED_TRACE(handled);
        CViewBaseViewController::handlerMemoryWarning(handled);
        RecordingScreen container("container", trace);
        auto kids = fill(container, {"a", "b"});
        container.addMemoryWarningObserver();
        trace.clear();
        UIApplication::sharedApplication()->receiveMemoryWarning();
        EXPECT_EQ(trace, (Trace{"container receiveMemoryWarning"}));
        EXPECT_EQ(container.arVclmaintain().size(), 2u);
        // The children keep loaded views that still sit inside the container's view, whichever
        // value the flag has.
        EXPECT_TRUE(kids[0]->isViewLoaded());
        EXPECT_EQ(kids[0]->view()->superview(), container.view().get());
        container.removeMemoryWarningObserver();
        trace.clear();
        // Once the observer is removed, the same application warning reaches no hook.
        UIApplication::sharedApplication()->receiveMemoryWarning();
        EXPECT_TRUE(trace.empty());
    }
    CViewBaseViewController::handlerMemoryWarning(false);
}

// a's view is taken out of the container first. deallocAll still tells both screens, top first (b,
// then a), so it follows the kept list rather than the subviews, and it leaves both the list and
// the subviews empty.
TEST_F(ScreenBaseTest, DeallocAllEmptiesTheKeptListEvenForViewsAlreadyGone) {
    RecordingScreen container("container", trace);
    auto kids = fill(container, {"a", "b"});
    kids[0]->view()->removeFromSuperview();
    container.deallocAllViewController();
    EXPECT_EQ(trace, (Trace{"b WillDestoryAppear", "a WillDestoryAppear"}));
    EXPECT_TRUE(container.arVclmaintain().empty());
    EXPECT_TRUE(container.view()->subviews().empty());
}

// Only the weak pointers outlive the block. When the container is destroyed at the block's end,
// a's hook runs before a1's, and both screens are then gone, so the container chain held their
// last references.
TEST_F(ScreenBaseTest, TeardownDropsTheChildrenAfterTheirHook) {
    std::weak_ptr<RecordingScreen> child, grandchild;
    {
        auto container = screen("container");
        auto kids = fill(*container, {"a"});
        auto grand = fill(*kids[0], {"a1"});
        child = kids[0];
        grandchild = grand[0];
    }
    EXPECT_EQ(trace, (Trace{"a WillDestoryAppear", "a1 WillDestoryAppear"}));
    EXPECT_TRUE(child.expired());
    EXPECT_TRUE(grandchild.expired());
}

// The store is static, so each case clears it with 0 first. Codes 1 to 4 add to the set, and entry
// i of supported answers for code i+1; for example {1, 4} gives true, false, false, true. Adding
// 0, or an out-of-range code such as 7, leaves nothing supported, so {1, 3, 0} and {2, 7} answer
// false everywhere. Codes 0 and 5 are never supported.
TEST_F(ScreenBaseTest, OrientationStoreIsProgramWide) {
    struct Case {
        std::vector<int> set;
        std::vector<bool> supported;  // codes 1 to 4
    };
    const Case cases[] = {
        {{3}, {false, false, true, false}},       {{1, 4}, {true, false, false, true}},
        {{1, 2, 3, 4}, {true, true, true, true}}, {{1, 3, 0}, {false, false, false, false}},
        {{2, 7}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        CViewBaseViewController::setSupportOrientation(0);
        for (int code : c.set) CViewBaseViewController::setSupportOrientation(code);
        for (int code = 1; code <= 4; ++code) {
            EXPECT_EQ(CViewBaseViewController::getSupportOrientation(code),
                      c.supported[static_cast<size_t>(code - 1)])
                << "code " << code;
        }
        EXPECT_FALSE(CViewBaseViewController::getSupportOrientation(0));
        EXPECT_FALSE(CViewBaseViewController::getSupportOrientation(5));
    }
    // Clearing the store and the current orientation keeps these program-wide values out of later
    // tests. With both at zero, a new screen does not autorotate.
    CViewBaseViewController::setSupportOrientation(0);
    CViewBaseViewController::setCurrentOrientation(3);
    EXPECT_EQ(CViewBaseViewController::getCurrentOrientation(), 3);
    CViewBaseViewController::setCurrentOrientation(0);
    EXPECT_FALSE(RecordingScreen("s", trace).shouldAutorotate());
}

// The window is key and visible with form as its root, so a tap at its centre (160, 240) lands on
// form's view. The recogniser starts disabled, so the first tap logs nothing.
TEST_F(ScreenBaseTest, ScreenTapReachesTheScreenOnlyOnceEnabled) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto form = screen("form");
    window->setRootViewController(form);
    form->initScreenTap(form->view().get());
    ASSERT_TRUE(form->screenTap());
    EXPECT_FALSE(form->screenTap()->isEnabled());
    HeadlessHost::tap({160, 240});
    EXPECT_TRUE(trace.empty());

    form->screenTap()->setEnabled(true);
    HeadlessHost::tap({160, 240});
    EXPECT_EQ(trace, (Trace{"form screenTap"}));

    // A new recogniser replaces the old one on its view.
    form->initScreenTap(form->view().get());
    EXPECT_EQ(form->view()->gestureRecognizers().size(), 1u);
    // Clearing the root lets the window drop form.
    window->setRootViewController(nullptr);
}

// An application delegate whose window is whatever m_window holds, so the test can give it a
// window and later clear that window's root.
class PlainDelegate : public UIApplicationDelegate {
public:
    std::shared_ptr<UIWindow> window() const override { return m_window; }
    std::shared_ptr<UIWindow> m_window;
};

// The lookup goes in this order: the delegate window's root if there is one, then the key window's
// root even when it is not a screen, then the first window whose root is a screen. With none of
// these it gives nullptr.
TEST_F(ScreenBaseTest, RootScreenFallsBackThroughTheWindows) {
    auto app = UIApplication::sharedApplication();
    EXPECT_EQ(CViewBaseViewController::getRootViewController(), nullptr);

    // A key window whose root is a plain controller, and a window further back rooted in a
    // screen: with no delegate window the key window's root is the answer.
    auto back = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto rootScreen = screen("root");
    back->setRootViewController(rootScreen);
    back->setHidden(false);
    auto key = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto plain = std::make_shared<UIViewController>();
    key->setRootViewController(plain);
    key->makeKeyAndVisible();
    EXPECT_EQ(CViewBaseViewController::getRootViewController(), plain);

    // The delegate's window wins over the key window's plain root.
    auto delegate = std::make_shared<PlainDelegate>();
    delegate->m_window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto delegateRoot = std::make_shared<UIViewController>();
    delegate->m_window->setRootViewController(delegateRoot);
    app->setDelegate(delegate);
    EXPECT_EQ(CViewBaseViewController::getRootViewController(), delegateRoot);

    // Neither has a root: the first window whose root is a screen.
    delegate->m_window->setRootViewController(nullptr);
    key->setRootViewController(nullptr);
    EXPECT_EQ(CViewBaseViewController::getRootViewController(), rootScreen);

    // The top screen follows the top children down from the root.
    EXPECT_EQ(CViewBaseViewController::getTopViewControllerFromRoot(), rootScreen);
    auto kids = fill(*rootScreen, {"a", "b"});
    auto grand = fill(*kids[1], {"b1"});
    EXPECT_EQ(CViewBaseViewController::getTopViewControllerFromRoot(), grand[0]);

    // A key window rooted in a screen is the answer at once.
    key->setRootViewController(kids[0]);
    EXPECT_EQ(CViewBaseViewController::getRootViewController(), kids[0]);
    // The roots are cleared so the windows let go of the screens.
    key->setRootViewController(nullptr);
    back->setRootViewController(nullptr);
}

}  // namespace
