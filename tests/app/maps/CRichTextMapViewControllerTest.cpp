// The position screen as the form's position and photo controls use it: opened by its
// registered name over a form stand-in with keys "1"-"4", the pin and its panel, a long
// press moving the pin with its address looked up in the demo city, an address typed by
// hand, and what "保存" and "关闭" report.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CCustomNavigationBar.h"
#include "CRichTextMapViewController.h"
#include "CVclClass.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "MapScreens.h"
#include "MapsTestSupport.h"
#include "Snapshot.h"
#include "UIWindow.h"

namespace {

using namespace mapstest;

// The control that opened the screen: records what it is told.
class PositionControlRecorder : public CRichTextMapViewControllerDelegate {
public:
    // Records each save in order, so tests can check whether a save happened and which coordinate
    // and address it carried.
    void richTextMapViewController(UIViewController&, CLLocationCoordinate2D coord,
                                   const std::string& addr) override {
        saved.push_back({coord, addr});
    }
    struct Saved {
        CLLocationCoordinate2D coord;
        std::string addr;
    };
    std::vector<Saved> saved;
};

class PositionScreenTest : public MapsTest {
protected:
    // Each test starts from a reset headless UI with the map screens registered by name. The
    // 320×480 window has the form controller as its root, and the screen is presented from that
    // controller.
    PositionScreenTest() {
        resetHeadlessUi();
        registerMapScreens();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        form = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(form);
        window->makeKeyAndVisible();
    }
    // Touches, animations and pending main-loop work are finished before window, screen and form
    // are released, so queued work runs while its objects still exist. The headless UI is then
    // settled and reset for the next test.
    ~PositionScreenTest() override {
        HeadlessHost::cancelAllTouches();
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        window->setHidden(true);
        window.reset();
        screen.reset();
        form.reset();
        settleAndResetHeadlessUi();
    }
    // Opens the screen as the controls do: by its registered name, presented from the root.
    void open(Value latitude, Value longitude, bool canModify, const std::string& addr) {
        // Keys "1" to "4" carry latitude, longitude, the modify flag and the address, as Values so
        // a test can pass a non-number. The object is made through the class registry and then
        // cast twice: to the screen interface to attach the recorder, and to the controller type
        // for the tests. pass(1) lets the presentation finish.
        auto param = std::make_shared<CSwitchViewParam>();
        param->qdParam()->addKey(Value("1"), latitude);
        param->qdParam()->addKey(Value("2"), longitude);
        param->qdParam()->addKey(Value("3"), Value(canModify));
        param->qdParam()->addKey(Value("4"), Value(addr));
        const CVclClass* cls = CVclClass::named("CRichTextMapViewController");
        ASSERT_TRUE(cls);
        auto made = cls->make(UIScreen::mainScreen()->bounds(), param);
        auto asScreen = std::dynamic_pointer_cast<CRichTextMapScreen>(made);
        ASSERT_TRUE(asScreen);
        asScreen->setM_delegate(recorder);
        screen = std::dynamic_pointer_cast<CRichTextMapViewController>(made);
        ASSERT_TRUE(screen);
        form->presentViewController(screen, true);
        pass(1);
    }
    // Defaults to a point in the demo city together with its matching address text.
    void open(bool canModify) {
        open(Value(23.1256), Value(113.256), canModify, "青禾市西湖区西关路8号");
    }
    CGPoint pointOf(const CLLocationCoordinate2D& c) {
        return screen->mapView()->convertCoordinate(c);
    }
    // Reads the panel's subtitle when it has one and its title otherwise; returns empty when no
    // panel is shown.
    std::string panelAddress() {
        auto panel = screen->curCallOutView();
        if (!panel) return {};
        return (panel->subTitleLabel() ? panel->subTitleLabel() : panel->titleLabel())->text();
    }
    // Runs a host script against the window, writing snapshots into the snapshot directory.
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> form;
    std::shared_ptr<CRichTextMapViewController> screen;
    // The recorder lives as long as the fixture; open attaches it to the screen as delegate.
    std::shared_ptr<PositionControlRecorder> recorder = std::make_shared<PositionControlRecorder>();
};

// With modification off there is no save button and the map's top inset ends at the nav bar. The
// pin is selected, and its panel has no detail area and a hidden route segment.
TEST_F(PositionScreenTest, ReadOnlyShowsThePlaceAndChangesNothing) {
    open(false);
    EXPECT_EQ(screen->operationType(), MapOperationTypePosition);
    EXPECT_EQ(HeadlessHost::findByText(*screen->view(), "保存"), nullptr);
    EXPECT_NE(HeadlessHost::findByText(*screen->view(), "查看地图"), nullptr);
    EXPECT_DOUBLE_EQ(screen->mapView()->curEdgeInsets().top,
                     CGRectGetMaxY(screen->navBar()->frame()));
    auto pin = screen->mapData()->insertedAnnotation();
    ASSERT_TRUE(pin);
    EXPECT_EQ(screen->mapView()->selectedAnnotations(),
              (std::vector<std::shared_ptr<MapAnnotation>>{pin}));
    auto panel = screen->curCallOutView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->detailTitleLabel(), nullptr);  // no detail area
    EXPECT_TRUE(panel->searchPathSegment()->isHidden());
    EXPECT_EQ(panelAddress(), "青禾市西湖区西关路8号");

    // A long press elsewhere must leave the same pin in place when the place cannot be modified.
    HeadlessHost::longPress(pointOf({23.13, 113.27}), 1.0, window.get());
    pass(0.5);
    EXPECT_EQ(screen->mapData()->insertedAnnotation(), pin);
    // Tapping the title opens no address editor in read-only mode.
    ASSERT_TRUE(HeadlessHost::tapView(*panel->titleButton()));
    pass(0.5);
    EXPECT_FALSE(screen->m_editAddrViewController());

    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "关闭")));
    pass(1);
    EXPECT_FALSE(form->presentedViewController());
    EXPECT_TRUE(recorder->saved.empty());
    EXPECT_FALSE(screen->mapView()->superview());  // stopped before going
}

// With modification on, the panel's detail area offers editing, matching the pin's detail callout
// operation, and a save button is shown.
TEST_F(PositionScreenTest, LongPressMovesThePinAndItsPanel) {
    open(true);
    auto first = screen->mapData()->insertedAnnotation();
    auto firstPanel = screen->curCallOutView();
    ASSERT_TRUE(firstPanel);
    ASSERT_TRUE(firstPanel->detailTitleLabel());
    EXPECT_EQ(firstPanel->detailTitleLabel()->text(), "编辑");
    EXPECT_EQ(first->callOutOperation(), CallOutOperationDetail);
    EXPECT_NE(HeadlessHost::findByText(*screen->view(), "保存"), nullptr);

    const CLLocationCoordinate2D to{23.128, 113.262};
    HeadlessHost::longPress(pointOf(to), 1.0, window.get());
    pass(0.1);
    // The long press replaces the pin with a new annotation, selected, with a new panel showing
    // the searching text until the lookup answers.
    auto moved = screen->mapData()->insertedAnnotation();
    ASSERT_NE(moved, first);
    EXPECT_EQ(screen->mapData()->curSelectedAnnotation(), moved);
    EXPECT_NE(screen->curCallOutView(), firstPanel);
    EXPECT_EQ(panelAddress(), CAnnotationDetailView::kSearchingText);
    pass(2);
    // The expected address comes from the same geography the provider answers from, so the test
    // needs no hard-coded text.
    auto expected = MapGeography::addressAt(moved->coordinate());
    ASSERT_TRUE(expected);
    EXPECT_EQ(moved->address(), expected->strAddr());
    EXPECT_EQ(panelAddress(), expected->strAddr());

    // Save reports the moved coordinate with the looked-up address and dismisses the screen.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->saved[0].coord.latitude, moved->coordinate().latitude);
    EXPECT_DOUBLE_EQ(recorder->saved[0].coord.longitude, moved->coordinate().longitude);
    EXPECT_EQ(recorder->saved[0].addr, expected->strAddr());
    EXPECT_FALSE(form->presentedViewController());
}

TEST_F(PositionScreenTest, OnlyTheLastOfTwoQuickLongPressesFillsThePanel) {
    // Each lookup takes 1.5, so two long presses 0.1 apart leave both lookups running at once.
    provider->addrDelay = 1.5;
    open(true);
    const CLLocationCoordinate2D a{23.128, 113.262};
    const CLLocationCoordinate2D b{23.1235, 113.259};
    HeadlessHost::longPress(pointOf(a), 0.6, window.get());
    pass(0.1);
    auto first = screen->mapData()->insertedAnnotation();
    HeadlessHost::longPress(pointOf(b), 0.6, window.get());
    pass(0.1);
    auto second = screen->mapData()->insertedAnnotation();
    ASSERT_NE(first, second);
    std::vector<std::string> shown;
    // Samples the panel every 0.1 for 4 in total and records only changes. It must show exactly
    // the searching text and then the second address; the first pin's answer never appears.
    for (int i = 0; i < 40; ++i) {
        pass(0.1);
        if (shown.empty() || shown.back() != panelAddress()) shown.push_back(panelAddress());
    }
    auto secondAddress = MapGeography::addressAt(second->coordinate());
    auto firstAddress = MapGeography::addressAt(first->coordinate());
    ASSERT_TRUE(secondAddress && firstAddress);
    ASSERT_NE(secondAddress->strAddr(), firstAddress->strAddr());
    EXPECT_EQ(shown, (std::vector<std::string>{CAnnotationDetailView::kSearchingText,
                                               secondAddress->strAddr()}));
    // Both lookups were started; the first answer was simply not applied.
    EXPECT_EQ(provider->addrSearches(), 2);
}

// The moved pin's place is not the opened one: when its address cannot be looked up, it is
// unknown, and the opened place's address is never handed back with the new coordinate.
TEST_F(PositionScreenTest, FailedLookupLeavesTheMovedPinWithoutAnAddress) {
    auto failing = std::make_shared<ScriptedMapSearchProvider>();
    // Every address lookup fails with error code 1 after 0.5.
    failing->scriptAddr([](const CLLocationCoordinate2D&) {
        ScriptedMapSearchProvider::Reply reply;
        reply.errorCode = 1;
        reply.delay = 0.5;
        return reply;
    });
    MapSearch::setProvider(failing);
    open(true);
    HeadlessHost::longPress(pointOf({23.128, 113.262}), 1.0, window.get());
    pass(2);
    EXPECT_EQ(failing->addrSearches(), 1u);
    auto moved = screen->mapData()->insertedAnnotation();
    ASSERT_TRUE(moved);
    // After the failed lookup the panel shows the unknown-place text, and save reports that same
    // text with the moved coordinate.
    EXPECT_EQ(panelAddress(), "未知地点");
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->saved[0].coord.latitude, moved->coordinate().latitude);
    EXPECT_EQ(recorder->saved[0].addr, "未知地点");

    // Opened without an address: "未知地点", never nothing.
    recorder->saved.clear();
    open(Value(23.1256), Value(113.256), true, "");
    EXPECT_EQ(panelAddress(), "未知地点");
    HeadlessHost::longPress(pointOf({23.128, 113.262}), 1.0, window.get());
    pass(2);
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_EQ(recorder->saved[0].addr, "未知地点");
}

// The screen keeps the opened coordinate as float. 23.125612345678 becomes the nearest float
// value, which no longer equals the double, and save reports these float-rounded values with the
// opened address.
TEST_F(PositionScreenTest, CoordinatesComeBackAtSinglePrecision) {
    const double latitude = 23.125612345678;
    const double longitude = 113.256098765432;
    open(Value(latitude), Value(longitude), true, "青禾市西湖区西关路8号");
    EXPECT_EQ(screen->m_coordinate().latitude, static_cast<double>(static_cast<float>(latitude)));
    EXPECT_NE(screen->m_coordinate().latitude, latitude);
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_EQ(recorder->saved[0].coord.latitude, static_cast<double>(static_cast<float>(latitude)));
    EXPECT_EQ(recorder->saved[0].coord.longitude,
              static_cast<double>(static_cast<float>(longitude)));
    EXPECT_EQ(recorder->saved[0].addr, "青禾市西湖区西关路8号");
}

// Latitude 200 and a text longitude give a coordinate off the earth, so no annotation and no panel
// are shown.
TEST_F(PositionScreenTest, APlaceOffTheEarthKeepsTheControlsWorking) {
    open(Value(200.0), Value("not a number"), true, "");
    EXPECT_FALSE(CRichTextMapViewController::isOnEarth(screen->m_coordinate()));
    EXPECT_TRUE(screen->mapView()->annotations().empty());
    pass(1);
    EXPECT_FALSE(screen->curCallOutView());
    // A long press still places a pin that can be saved.
    HeadlessHost::longPress(CGPointMake(160, 240), 1.0, window.get());
    pass(3);
    ASSERT_TRUE(screen->curCallOutView());
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_TRUE(CRichTextMapViewController::isOnEarth(recorder->saved[0].coord));
    EXPECT_FALSE(recorder->saved[0].addr.empty());
}

// With the delegate cleared, save only dismisses; the detached recorder hears nothing.
TEST_F(PositionScreenTest, WithoutADelegateSaveOnlyCloses) {
    open(true);
    screen->setM_delegate({});
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*screen->view(), "保存")));
    pass(1);
    EXPECT_FALSE(form->presentedViewController());
    EXPECT_TRUE(recorder->saved.empty());
}

// Opened with the unknown-place text as address. The script long-presses a new point, opens the
// editor from the panel's edit text, types, and saves; the registered actions let the script wait
// on the editor's state.
TEST_F(PositionScreenTest, MovePinTypeAnAddressAndSave) {
    open(Value(23.1256), Value(113.256), true, "未知地点");
    const CGPoint to = pointOf({23.128, 113.262});
    char press[64];
    // The press point is rounded to whole screen points for the script's longpress command, with a
    // hold of 1.
    std::snprintf(press, sizeof press, "longpress %.0f %.0f 1", to.x, to.y);
    HostScript::registerAction("editor open",
                               [&] { return screen->m_editAddrViewController() != nullptr; });
    HostScript::registerAction("editor closed",
                               [&] { return screen->m_editAddrViewController() == nullptr; });
    const std::string script = std::string(R"(
        wait 0.5
        snapshot "position_screen_opened.png"
        )") + press + R"(
        wait 2
        snapshot "position_screen_after_long_press.png"
        tap text "编辑"
        wait 0.5
        perform "editor open"
        type "西关路仓库后门\n"
        wait 0.5
        perform "editor closed"
        snapshot "position_screen_typed_address.png"
        tap text "保存"
        wait 1
    )";
    auto result = play(script);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The editor opened with the looked-up address; the typing went after it.
    auto pin = screen->mapData()->insertedAnnotation();
    auto looked = MapGeography::addressAt(pin->coordinate());
    ASSERT_TRUE(looked);
    // Typing appends to the editor's prefilled text, so the saved address is the looked-up address
    // followed by the typed words, without the newline that closed the editor.
    const std::string typed = looked->strAddr() + "西关路仓库后门";
    ASSERT_EQ(recorder->saved.size(), 1u);
    EXPECT_EQ(recorder->saved[0].addr, typed);
    EXPECT_EQ(pin->address(), typed);
    EXPECT_DOUBLE_EQ(recorder->saved[0].coord.latitude, pin->coordinate().latitude);
    EXPECT_FALSE(form->presentedViewController());
}

// The editor opens from the panel's title, prefilled with the current address. A tap at (160,
// 100), on the backdrop, cancels it: the editor is released, its view removed, and the panel's
// address unchanged.
TEST_F(PositionScreenTest, TheEditorCancelsOnTheBackdrop) {
    open(true);
    ASSERT_TRUE(HeadlessHost::tapView(*screen->curCallOutView()->titleButton()));
    pass(0.5);
    auto editor = screen->m_editAddrViewController();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->m_szText(), "青禾市西湖区西关路8号");
    HeadlessHost::tap(CGPointMake(160, 100), window.get());
    pass(1);
    EXPECT_FALSE(screen->m_editAddrViewController());
    EXPECT_FALSE(editor->view()->superview());
    EXPECT_EQ(panelAddress(), "青禾市西湖区西关路8号");
}

}  // namespace
