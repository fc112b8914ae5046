// The map screen base as a person uses it, through a small test screen over the demo city:
// pins dropped by a long press, selection from outside, double taps, the locate button with
// the callout panel, the overlay styles, favourites from a real "location.db", and the
// route flow (plan editor, plan list, chosen plan with header and pages) against the demo
// city's geography on the manual clock.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CContext.h"
#include "CCustomNavigationBar.h"
#include "CGUID.h"
#include "CGroupTableViewCell.h"
#include "CLLocationManager.h"
#include "CMapFavorriteDBOperation.h"
#include "CRoutePlanAddrEditViewController.h"
#include "CTolvaMapViewController.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "MapsTestSupport.h"
#include "NotificationCenter.h"
#include "Snapshot.h"
#include "UIDevice.h"
#include "UIWindow.h"

namespace fs = std::filesystem;

namespace {

using namespace mapstest;

// A map screen in miniature: selecting a point shows its panel (looking a dropped pin's
// address up), the panel's route choice searches from the depot to the point (or back),
// and ending the search puts the depot back on the map.
class BaseTestMapScreen : public CTolvaMapViewController {
public:
    // Sets the panel delegate to answer only the route-search operation. Builds the depot as a
    // store annotation at the transit start, with route as its callout operation, which is what
    // makes the panel's route segment visible.
    BaseTestMapScreen(CGRect frame, ParamPtr param) : CTolvaMapViewController(frame, param) {
        CAnnotationDetailViewDelegate::setResponds({AnnotationDetailViewOp::SearchRouteWithType});
        depot = std::make_shared<CTolvaMapAnnotation>();
        depot->setType(MapAnnotationTypeStore);
        depot->setAliasName("西关仓库");
        depot->setAddress("青禾市西湖区西关路");
        depot->addressComponent()->city = "青禾市";
        depot->setCoordinate(kTransitFrom);
        depot->setCallOutOperation(CallOutOperationRoute);
    }
    std::string className() const override { return "BaseTestMapScreen"; }

    void viewDidLoad() override {
        CTolvaMapViewController::viewDidLoad();
        createNavigationBar(Value("测试地图"), "返回", "");
        // Moves the map's top inset to the bottom of the nav bar, so the map's visible area starts
        // below it.
        UIEdgeInsets insets = mapView()->curEdgeInsets();
        insets.top = CGRectGetMaxY(navBar()->frame());
        mapView()->setCurEdgeInsets(insets);
        // The depot (west) and the far stop of line 1 (east) both on screen.
        mapView()->setZoomLevel(12.8);
        mapView()->setCenterCoordinate({23.127, 113.2833});
        mapView()->addAnnotation(depot);
        setShowUserLoactionBtn(true);
    }
    // Selecting an annotation that is not already current makes it current and shows its panel.
    // Only dropped pins (inserted type) get an address lookup, and the panel is refreshed at once
    // to show the searching state. The lookup's callback refreshes the panel only if that pin is
    // still selected, so a late answer for a replaced pin changes nothing.
    void mapViewDidSelectAnnotationView(MapView&, MapAnnotationView& view) override {
        auto a = std::dynamic_pointer_cast<CTolvaMapAnnotation>(view.annotation());
        if (!a || a == mapData()->curSelectedAnnotation()) return;
        mapData()->setCurSelectedAnnotation(a);
        addCallOutViewForAnnotation(a);
        if (a->type() != MapAnnotationTypeInserted) return;
        // The weak pointer keeps a running lookup from holding the screen alive and turns an
        // answer after the screen is gone into a no-op.
        std::weak_ptr<CTolvaMapViewController> weak = selfMap();
        a->updateAddrComplete([weak, a](bool, CTolvaMapAnnotation&) {
            auto self = weak.lock();
            if (self && self->mapData()->curSelectedAnnotation() == a)
                self->updateCallOutViewWithAnnotation(a);
        });
        updateCallOutViewWithAnnotation(a);
    }
    // Any deselection clears the current annotation and takes the panel away.
    void mapViewDidDeselectAnnotationView(MapView&, MapAnnotationView&) override {
        mapData()->setCurSelectedAnnotation(nullptr);
        removeCallOutView();
    }
    // Panel type 1 means reverse, so the route then runs from the selected point to the depot. The
    // plan uses the screen's default search type. Before the plan is handed to the base, the
    // screen switches to route search, hides the nav bar, and clears the selection and panel.
    void annotationDetailViewSearchRouteWithType(CAnnotationDetailView&, int32_t type) override {
        auto target = mapData()->curSelectedAnnotation();
        if (!target) return;
        auto plan = std::make_shared<CMapRoutePlanData>();
        plan->setStartAnnotation(depot);
        plan->setEndAnnotation(target);
        plan->setReverse(type == 1);
        plan->setSearchType(defSearchType());
        setOperationType(MapOperationTypeRouteSearch);
        hideNavbarComplete(nullptr);
        mapData()->setCurSelectedAnnotation(nullptr);
        removeCallOutView();
        beginSearchRouteWithData(plan);
    }
    // After the base's own cleanup, counts the end and returns to browsing. All annotations and
    // overlays come off, the top inset goes back under the nav bar, and only the depot is put
    // back.
    void endSearchRoute() override {
        CTolvaMapViewController::endSearchRoute();
        ++searchesEnded;
        setOperationType(MapOperationTypeBrowse);
        mapView()->removeAllAnnotation();
        mapView()->removeAllOverlay();
        mapView()->setCurEdgeInsets(UIEdgeInsets{CGRectGetMaxY(navBar()->frame()), 0, 0, 0});
        mapView()->addAnnotation(depot);
    }
    // Records whether each region change was animated.
    void mapViewRegionDidChange(MapView&, bool animated) override {
        regionReports.push_back(animated);
    }
    // Marks the delegate as answering region changes; the double-tap test calls this before
    // tapping so that reports reach regionReports.
    void answerRegionChanges() {
        MapViewDelegate::setResponds({MapViewDelegateOp::RegionDidChange});
    }

    std::shared_ptr<CTolvaMapAnnotation> depot;
    std::vector<bool> regionReports;
    int searchesEnded = 0;
};

// The demo city's geography, with a second transit plan (the same ride taken later) so that
// there are pages to swipe between.
class TwoTransitPlansProvider : public DelayedGeographyProvider {
public:
    // Non-transit requests pass straight through. For transit, a found result with plans is
    // rebuilt with a second plan, copied from the first, that takes 12 minutes longer and has each
    // line title suffixed. Failed or empty answers are forwarded unchanged.
    bool routeSearch(const MapRouteRequest& request, RouteAnswer answer) override {
        if (request.kind != MapRouteKind::Transit)
            return DelayedGeographyProvider::routeSearch(request, std::move(answer));
        return DelayedGeographyProvider::routeSearch(
            request,
            [answer = std::move(answer)](const std::shared_ptr<MapRouteResult>& found, int code) {
                if (!found || found->plans().empty()) return answer(found, code);
                auto plans = found->plans();
                MapRoutePlan later = plans.front();
                // For example, a first plan of 30 minutes gives a second plan of 42 minutes.
                later.time.minutes += 12;
                for (auto& line : later.lines) line.title += "(区间)";
                plans.push_back(later);
                answer(std::make_shared<MapRouteResult>(found->summary(), plans, found->startNode(),
                                                        found->endNode()),
                       code);
            });
    }
};

class MapBaseTest : public MapsTest {
protected:
    // Each test works in a fresh temporary user path with an enterprise directory "ent/7". If the
    // bundle build variable is set, its location.db is copied in so favourites have a real store;
    // otherwise there is no store file. The context's user path and enterprise number are saved,
    // pointed at this directory, and restored by the destructor.
    MapBaseTest() {
        resetHeadlessUi();
        UserLocationService::setFixSource(fixes);
        m_root = fs::temp_directory_path() / ("obrin-mapbase-" + CGUID::GUIDLowString());
        fs::create_directories(m_root / "ent" / "7");
        const char* bundle = std::getenv("OBRIN_BUNDLE_BUILD");
        if (bundle) fs::copy_file(fs::path(bundle) / "location.db", m_root / "ent/7/location.db");
        CContext::initContext();
        m_savedPath = CContext::GetContext()->m_szUserpath();
        m_savedEnterprise = CContext::GetContext()->m_nEnterprisenumber();
        CContext::GetContext()->setM_szUserpath(m_root.string());
        CContext::GetContext()->setM_nEnterprisenumber(7);
    }
    // UI work is finished and the window, screen and headless UI are released first; only then are
    // the fix source and context values restored and the temporary directory removed.
    ~MapBaseTest() override {
        HeadlessHost::cancelAllTouches();
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        if (window) window->setHidden(true);
        window.reset();
        screen.reset();
        settleAndResetHeadlessUi();
        UserLocationService::setFixSource(nullptr);
        CContext::GetContext()->setM_szUserpath(m_savedPath);
        CContext::GetContext()->setM_nEnterprisenumber(m_savedEnterprise);
        std::error_code ec;
        // Errors while removing the temporary directory are ignored through the error code.
        fs::remove_all(m_root, ec);
    }
    void open() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        // The screen is made without parameters; pass(0.5) lets loading and layout finish.
        screen = std::make_shared<BaseTestMapScreen>(CGRectMake(0, 0, 320, 480), nullptr);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        pass(0.5);
    }
    CGPoint pointOf(const CLLocationCoordinate2D& c) {
        return screen->mapView()->convertCoordinate(c);
    }
    // Compares both axes in degrees; the default tolerance is 1e-4.
    static bool near(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b,
                     double degrees = 1e-4) {
        return std::fabs(a.latitude - b.latitude) < degrees &&
               std::fabs(a.longitude - b.longitude) < degrees;
    }
    // Compares by pointer, so only that exact annotation object counts as on the map.
    bool onMap(const std::shared_ptr<MapAnnotation>& a) {
        const auto& all = screen->mapView()->annotations();
        return std::find(all.begin(), all.end(), a) != all.end();
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }

    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<BaseTestMapScreen> screen;
    fs::path m_root;
    std::string m_savedPath;
    int32_t m_savedEnterprise = 0;
};

TEST_F(MapBaseTest, LongPressDropsAPinOnlyWhileBrowsing) {
    // A 2-second address delay keeps the first pin's lookup running when the second press comes.
    provider->addrDelay = 2;
    open();
    const CLLocationCoordinate2D first{23.13, 113.27};
    HeadlessHost::longPress(pointOf(first), 0.6, window.get());
    pass(0.1);
    auto pin = screen->mapData()->insertedAnnotation();
    ASSERT_TRUE(pin);
    // The pin lands within 2e-4 of the pressed coordinate, since the press goes through a screen
    // point.
    EXPECT_TRUE(near(pin->coordinate(), first, 2e-4));
    EXPECT_EQ(pin->type(), MapAnnotationTypeInserted);
    EXPECT_EQ(pin->callOutOperation(), 5);
    EXPECT_TRUE(onMap(pin));
    EXPECT_EQ(screen->mapView()->selectedAnnotations(),
              (std::vector<std::shared_ptr<MapAnnotation>>{pin}));
    ASSERT_TRUE(screen->curCallOutView());
    EXPECT_TRUE(pin->searchingAddr());

    // A second press replaces the pin and cancels its lookup.
    const CLLocationCoordinate2D second{23.135, 113.29};
    HeadlessHost::longPress(pointOf(second), 0.6, window.get());
    pass(0.1);
    auto again = screen->mapData()->insertedAnnotation();
    ASSERT_NE(again, pin);
    EXPECT_FALSE(onMap(pin));
    EXPECT_FALSE(pin->searchingAddr());
    pass(5);
    EXPECT_TRUE(pin->address().empty());
    EXPECT_FALSE(again->address().empty());
    EXPECT_EQ(screen->curCallOutView()->subTitleLabel()
                  ? screen->curCallOutView()->subTitleLabel()->text()
                  : screen->curCallOutView()->titleLabel()->text(),
              again->address());

    // While a route is searched or shown a long press does nothing.
    screen->setOperationType(MapOperationTypeRouteSearch);
    HeadlessHost::longPress(pointOf(first), 1.0, window.get());
    pass(0.1);
    EXPECT_EQ(screen->mapData()->insertedAnnotation(), again);
    EXPECT_TRUE(onMap(again));
}

// The outside-select notification carries the annotation under a key equal to the notification's
// name. An annotation that is not on the map is ignored. One that is on the map is centred at once
// and selected after 0.5: at 0.4 it is centred but not selected, and at 0.6 it is selected and
// current.
TEST_F(MapBaseTest, SelectFromOutsideCentresThenSelectsHalfASecondLater) {
    open();
    auto outside = std::make_shared<CTolvaMapAnnotation>();
    outside->setCoordinate({23.14, 113.30});
    const auto centre = screen->mapView()->centerCoordinate();
    // Wraps the annotation as an Object value in the notification's info dictionary.
    auto post = [](const std::shared_ptr<MapAnnotation>& a) {
        Dictionary info;
        info.set(kMapAnnotationSelectOutside, Value(std::static_pointer_cast<Object>(a)));
        NotificationCenter::defaultCenter().postNotificationName(kMapAnnotationSelectOutside, {},
                                                                 info);
    };
    // Not on the map: nothing.
    post(outside);
    pass(1);
    EXPECT_TRUE(near(screen->mapView()->centerCoordinate(), centre, 1e-9));
    EXPECT_TRUE(screen->mapView()->selectedAnnotations().empty());

    // On the map: centred at once, selected 0.5 s later.
    auto shop = std::make_shared<CTolvaMapAnnotation>();
    shop->setType(MapAnnotationTypeStore);
    shop->setAliasName("北湖便利店");
    shop->setCoordinate({23.14, 113.30});
    screen->mapView()->addAnnotation(shop);
    post(shop);
    pass(0.4);
    EXPECT_TRUE(near(screen->mapView()->centerCoordinate(), shop->coordinate(), 1e-6));
    EXPECT_TRUE(screen->mapView()->selectedAnnotations().empty());
    pass(0.2);
    EXPECT_EQ(screen->mapView()->selectedAnnotations(),
              (std::vector<std::shared_ptr<MapAnnotation>>{shop}));
    EXPECT_EQ(screen->mapData()->curSelectedAnnotation(), shop);

    // Already selected: the map stays where it is.
    screen->mapView()->setCenterCoordinate(centre);
    post(shop);
    pass(1);
    EXPECT_TRUE(near(screen->mapView()->centerCoordinate(), centre, 1e-9));
}

// Two taps 0.1 apart at one point count as a double tap. The region's centre becomes the tapped
// coordinate and both spans halve within 1%, e.g. a latitude span of 0.04 becomes 0.02 ± 0.0004.
// The first region report says animated.
TEST_F(MapBaseTest, DoubleTapKeepsThePointAndHalvesTheSpans) {
    open();
    screen->answerRegionChanges();
    const auto before = screen->mapView()->region();
    const CGPoint p{100, 300};
    const auto tapped = screen->mapView()->convertPoint(p);
    HeadlessHost::tap(p, window.get());
    pass(0.1);
    HeadlessHost::tap(p, window.get());
    pass(0.5);
    const auto after = screen->mapView()->region();
    EXPECT_TRUE(near(after.center, tapped, 1e-6));
    EXPECT_NEAR(after.span.latitudeDelta, before.span.latitudeDelta / 2,
                before.span.latitudeDelta * 0.01);
    EXPECT_NEAR(after.span.longitudeDelta, before.span.longitudeDelta / 2,
                before.span.longitudeDelta * 0.01);
    ASSERT_FALSE(screen->regionReports.empty());
    EXPECT_TRUE(screen->regionReports.front());
}

// The locate button sits at (270, 430), 40×40, in the screen's view. Tapping the depot shows its
// panel with the route segment visible.
TEST_F(MapBaseTest, CalloutAndLocateButtonMoveTogether) {
    open();
    auto button = screen->userLoactionBtn();
    EXPECT_EQ(button->frame(), CGRectMake(270, 430, 40, 40));
    EXPECT_EQ(button->superview(), screen->view().get());
    ASSERT_TRUE(HeadlessHost::tapView(*screen->view(), pointOf(kTransitFrom)));
    pass(0.1);
    auto panel = screen->curCallOutView();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->titleLabel()->text(), "西关仓库");
    EXPECT_FALSE(panel->searchPathSegment()->isHidden());  // route flag set
    pass(0.3);
    // After 0.3 the panel's top is at 480 − h + 1 and the button has moved up by h. For h = 100
    // that puts the panel at 381 and the button at 330.
    const CGFloat h = panel->frame().size.height;
    EXPECT_DOUBLE_EQ(panel->frame().origin.y, 480 - h + 1);
    EXPECT_DOUBLE_EQ(panel->alpha(), 1);
    EXPECT_DOUBLE_EQ(button->frame().origin.y, 430 - h);
    EXPECT_FALSE(Snapshot::save(*window, "map_base_callout", 2).empty());
    // Removing the panel detaches it once its animation ends and puts the button back at 430.
    screen->removeCallOutView();
    EXPECT_FALSE(screen->curCallOutView());
    pass(0.3);
    EXPECT_FALSE(panel->superview());
    EXPECT_DOUBLE_EQ(button->frame().origin.y, 430);

    // The button hidden: the panel moves alone.
    screen->setShowUserLoactionBtn(false);
    EXPECT_FALSE(button->superview());
    screen->addCallOutViewForAnnotation(screen->depot);
    pass(0.3);
    EXPECT_DOUBLE_EQ(button->frame().origin.y, 430);
}

// With a scripted fix, the button shows locating until the block is answered with that coordinate.
// Then a my-position marker is added, locating clears, and the map centres on the fix.
TEST_F(MapBaseTest, LocateMarksThePositionAndReportsFailures) {
    open();
    fixes->fixNow({23.1301, 113.2702});
    bool answered = false;
    screen->showUserLocation(true,
                             [&](bool success, const CLLocationCoordinate2D& c, const NSErrorPtr&) {
                                 answered = true;
                                 EXPECT_TRUE(success);
                                 EXPECT_TRUE(near(c, {23.1301, 113.2702}, 1e-9));
                             });
    EXPECT_TRUE(screen->userLoactionBtn()->locating());
    ASSERT_TRUE(settle([&] { return answered; }));
    pass(0.5);
    auto marker = screen->userLocationAnnotation();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->type(), MapAnnotationTypeMyPosition);
    EXPECT_EQ(marker->aliasName(), "我的位置");
    EXPECT_TRUE(onMap(marker));
    EXPECT_FALSE(screen->userLoactionBtn()->locating());
    EXPECT_TRUE(near(screen->mapView()->centerCoordinate(), {23.1301, 113.2702}, 1e-6));

    // Positioning off: the block hears the failure and nothing moves.
    screen->hideUserLocation();
    EXPECT_FALSE(onMap(marker));
    // With location services off, the block gets a failure with an error, no marker returns and
    // the centre stays put.
    CLLocationManager::setLocationServicesEnabled(false);
    screen->mapView()->setCenterCoordinate({23.12, 113.25});
    bool failed = false;
    screen->showUserLocation(true, [&](bool success, const CLLocationCoordinate2D&,
                                       const NSErrorPtr& error) { failed = !success && error; });
    pass(1);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(onMap(marker));
    EXPECT_TRUE(near(screen->mapView()->centerCoordinate(), {23.12, 113.25}, 1e-6));
}

// An overlay kind the style table does not know, with an empty bounding rect.
class MapBaseOtherOverlay : public MapOverlay {
public:
    MapRect boundingMapRect() const override { return {}; }
};

// Circle, polyline and polygon each get a view with their own line width and stroke alpha; only
// the circle and the polygon get a fill colour. Any other overlay kind gets no view.
TEST(MapBaseOverlays, StylesByKind) {
    struct Case {
        std::shared_ptr<MapOverlay> overlay;
        bool fill;
        double fillAlpha;
        double strokeAlpha;
        double width;
    };
    const CLLocationCoordinate2D line[] = {{23.12, 113.25}, {23.13, 113.26}, {23.12, 113.27}};
    for (const Case& c :
         {Case{std::make_shared<MapCircle>(CLLocationCoordinate2D{23.12, 113.25}, 500), true, 0.3,
               0.3, 5},
          Case{MapPolyline::polylineWithCoordinates(line, 3), false, 0, 0.7, 4},
          Case{MapPolygon::polygonWithCoordinates(line, 3), true, 0.2, 1.0, 2}}) {
        auto view = CTolvaMapViewController::overlayViewFor(c.overlay);
        ASSERT_TRUE(view) << c.overlay->className();
        EXPECT_EQ(view->lineWidth(), c.width);
        // getRed fills all four components, but only alpha is compared.
        CGFloat r, g, b, a;
        ASSERT_TRUE(view->strokeColor());
        view->strokeColor()->getRed(&r, &g, &b, &a);
        EXPECT_NEAR(a, c.strokeAlpha, 1e-6) << c.overlay->className();
        EXPECT_EQ(view->fillColor() != nullptr, c.fill);
        if (c.fill) {
            view->fillColor()->getRed(&r, &g, &b, &a);
            EXPECT_NEAR(a, c.fillAlpha, 1e-6);
        }
    }
    EXPECT_FALSE(CTolvaMapViewController::overlayViewFor(std::make_shared<MapBaseOtherOverlay>()));
}

// Requires the bundled store. Two favourites are inserted for enterprise 7 before opening, and
// showing with reload reads them asynchronously.
TEST_F(MapBaseTest, FavouritesShownReloadedAndHidden) {
    ASSERT_TRUE(std::getenv("OBRIN_BUNDLE_BUILD"));
    auto seed = [](const std::string& title, double lat, double lon) {
        FavoriteAnnotationObj obj;
        // Each seeded favourite gets a fresh id so the inserts do not collide.
        obj.setM_annotatonid(CGUID::GUIDBytes());
        obj.setM_title(title);
        obj.setM_city("青禾市");
        obj.setM_strAddress(title + "附近");
        obj.setM_latitude(lat);
        obj.setM_longitude(lon);
        ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, obj));
    };
    seed("西关码头", 23.128, 113.262);
    seed("北湖公园", 23.138, 113.281);
    open();
    auto collectedOnMap = [&] {
        size_t n = 0;
        for (const auto& a : screen->mapView()->annotations())
            if (std::dynamic_pointer_cast<CCollectedAnnotation>(a)) ++n;
        return n;
    };
    screen->showAllCollectedAnnotation(true);
    ASSERT_TRUE(settle([&] { return collectedOnMap() == 2; }));
    EXPECT_FALSE(Snapshot::save(*window, "map_base_favourites", 2).empty());

    // Without reloading, the store is not read again.
    seed("东山市场", 23.121, 113.30);
    // Hiding takes the favourites off. Showing without reload puts back the two cached ones,
    // although a third now exists in the store.
    screen->hideAllCollectedAnnotation();
    EXPECT_EQ(collectedOnMap(), 0u);
    screen->showAllCollectedAnnotation(false);
    EXPECT_EQ(collectedOnMap(), 2u);
    // Showing with reload first clears the map, then shows all three when the store answers.
    screen->showAllCollectedAnnotation(true);
    EXPECT_EQ(collectedOnMap(), 0u);  // taken off until the store answers
    ASSERT_TRUE(settle([&] { return collectedOnMap() == 3; }));
    EXPECT_EQ(screen->allCollectedAnnotations().size(), 3u);

    // Collecting and cancelling go to the store and the array, not to the map.
    auto pin = std::make_shared<CTolvaMapAnnotation>();
    pin->setCoordinate({23.131, 113.27});
    pin->setAddress("青禾市西湖区望江路10号");
    bool collected = false;
    std::shared_ptr<CCollectedAnnotation> made;
    // Collecting writes a fourth record and adds to the collected array while the map still shows
    // three. Cancelling removes it from both the store and the array.
    screen->collectAnnotation(pin, [&](bool ok, const std::shared_ptr<CCollectedAnnotation>& a) {
        collected = ok;
        made = a;
    });
    ASSERT_TRUE(settle([&] { return made != nullptr; }));
    EXPECT_TRUE(collected);
    EXPECT_EQ(screen->allCollectedAnnotations().size(), 4u);
    EXPECT_EQ(collectedOnMap(), 3u);
    std::shared_ptr<FavoriteAnnotationList> stored;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, stored));
    EXPECT_EQ(stored->size(), 4u);
    bool cancelled = false;
    screen->cancelCollectAnnotation(
        made, [&](bool ok, const std::shared_ptr<CCollectedAnnotation>&) { cancelled = ok; });
    ASSERT_TRUE(settle([&] { return cancelled; }));
    EXPECT_EQ(screen->allCollectedAnnotations().size(), 3u);
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, stored));
    EXPECT_EQ(stored->size(), 3u);
}

// With the store file deleted, collecting answers with failure and no annotation (ok ends false
// only if both are absent), and the array stays empty.
TEST_F(MapBaseTest, CollectingIntoAMissingStoreReportsNo) {
    fs::remove(m_root / "ent/7/location.db");
    open();
    auto pin = std::make_shared<CTolvaMapAnnotation>();
    pin->setCoordinate({23.131, 113.27});
    bool answered = false, ok = true;
    screen->collectAnnotation(pin,
                              [&](bool success, const std::shared_ptr<CCollectedAnnotation>& a) {
                                  answered = true;
                                  ok = success || a;
                              });
    ASSERT_TRUE(settle([&] { return answered; }));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(screen->allCollectedAnnotations().empty());
}

// The pin is dropped and its route asked for from the panel with type 0, depot to pin. The result
// list searches and then shows the failure row.
TEST_F(MapBaseTest, FailureRowSearchesAgainWithoutLeavingThePanel) {
    // Every route search fails after two seconds.
    auto failing = std::make_shared<ScriptedMapSearchProvider>();
    failing->scriptRoute([](const MapRouteRequest&) {
        ScriptedMapSearchProvider::Reply reply;
        reply.errorCode = 1;
        reply.delay = 2;
        return reply;
    });
    MapSearch::setProvider(failing);
    open();
    HeadlessHost::longPress(pointOf({23.13, 113.27}), 1.0, window.get());
    pass(0.5);
    screen->annotationDetailViewSearchRouteWithType(*screen->curCallOutView(), 0);
    auto panel = screen->routeSearchView();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->resultView()->searching());
    pass(4);
    EXPECT_FALSE(panel->resultView()->searching());
    auto* row = HeadlessHost::findByText(*window, "查询失败，点击再次查询！");
    ASSERT_NE(row, nullptr);
    const size_t searches = failing->routeSearches();
    // Tapping the failure row searches once more in the same panel, still in the screen's view and
    // with no result header. The provider sees exactly one more search, which fails again.
    ASSERT_TRUE(HeadlessHost::tapView(*row));
    pass(0.1);
    EXPECT_TRUE(panel->resultView()->searching());
    EXPECT_EQ(screen->routeSearchView(), panel);
    EXPECT_EQ(panel->superview(), screen->view().get());
    EXPECT_FALSE(screen->routeResultHeadView());
    pass(4);
    EXPECT_EQ(failing->routeSearches(), searches + 1);
    EXPECT_NE(HeadlessHost::findByText(*window, "查询失败，点击再次查询！"), nullptr);
}

// Cancelling in the editor ends the search: the panel goes, searchesEnded becomes 1, browsing
// resumes and the nav bar is back at 20.
TEST_F(MapBaseTest, AnswersAfterTheSearchEndedOrTheScreenWentAwayChangeNothing) {
    open();
    HeadlessHost::longPress(pointOf(kTransitTo), 1.0, window.get());
    pass(0.5);
    screen->annotationDetailViewSearchRouteWithType(*screen->curCallOutView(), 0);
    auto panel = screen->routeSearchView();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(HeadlessHost::tapView(*panel->editView()->m_cancelBtn()));
    pass(0.5);
    EXPECT_FALSE(screen->routeSearchView());
    EXPECT_EQ(screen->searchesEnded, 1);
    EXPECT_EQ(screen->operationType(), MapOperationTypeBrowse);
    EXPECT_DOUBLE_EQ(screen->navBar()->frame().origin.y, 20);
    // The abandoned search's answer is not applied: after 4 the old list still reports searching
    // and stays detached.
    pass(4);
    EXPECT_TRUE(panel->resultView()->searching());  // never answered
    EXPECT_FALSE(panel->superview());

    // A search running when the screen goes away.
    HeadlessHost::longPress(pointOf({23.13, 113.27}), 1.0, window.get());
    pass(0.5);
    screen->annotationDetailViewSearchRouteWithType(*screen->curCallOutView(), 0);
    // Clearing the window's root and the fixture's pointer and then running pending work drops
    // every strong reference the test holds. The running search must be able to answer after that
    // without touching the freed screen.
    std::weak_ptr<BaseTestMapScreen> weak = screen;
    window->setRootViewController(nullptr);
    screen.reset();
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());
    pass(4);
}

// Checks system 6.1 against 7.0. The view is 460 high before 7 and 480 from 7, and only from 7 is
// there a status strip behind the header, at alpha 0.95. The header's top is at 10 before 7 and at
// 30 from 7.
TEST_F(MapBaseTest, BeforeSystemSevenNoStatusStripAndTheHeaderEndsAtTen) {
    struct Case {
        const char* version;
        bool strip;
        CGFloat headerY;
    };
    for (const Case& c : {Case{"6.1", false, 10}, Case{"7.0", true, 30}}) {
        UIDevice::currentDevice()->setSystemVersion(c.version);
        open();
        HeadlessHost::longPress(pointOf({23.13, 113.27}), 1.0, window.get());
        pass(0.5);
        screen->annotationDetailViewSearchRouteWithType(*screen->curCallOutView(), 0);
        pass(4);
        auto rows = HeadlessHost::findByClass<CRouteResultCellView>(*window);
        ASSERT_FALSE(rows.empty()) << c.version;
        ASSERT_TRUE(HeadlessHost::tapView(*rows.front()));
        pass(0.5);
        ASSERT_TRUE(screen->routeResultHeadView());
        EXPECT_DOUBLE_EQ(screen->routeResultHeadView()->frame().origin.y, c.headerY) << c.version;
        EXPECT_EQ(screen->stateBarBgView() != nullptr, c.strip) << c.version;
        if (c.strip) {
            EXPECT_DOUBLE_EQ(screen->stateBarBgView()->alpha(), 0.95);
        }
        // The pages sit 70 from the bottom, e.g. at 410 for h = 480, and are h − 20 high from 7.
        // The button's top is 50 above the pages, at 360, and the map's bottom inset is 70.
        auto pages = screen->routeResultDetailGroupView();
        ASSERT_TRUE(pages);
        // Before 7 the screen lies below the status bar.
        const CGFloat h = screen->view()->bounds().size.height;
        EXPECT_DOUBLE_EQ(h, c.strip ? 480 : 460);
        EXPECT_DOUBLE_EQ(pages->frame().size.height, h - (c.strip ? 20 : 0));
        EXPECT_DOUBLE_EQ(pages->frame().origin.y, h - 70);
        EXPECT_DOUBLE_EQ(screen->userLoactionBtn()->frame().origin.y, h - 50 - 70);
        EXPECT_EQ(screen->mapView()->curEdgeInsets().bottom, 70);
        // Unfolding turns the strip opaque (from system 7).
        pages->headViewClicked(*pages->gestureRecognizers().front());
        pass(0.5);
        if (c.strip) {
            EXPECT_DOUBLE_EQ(screen->stateBarBgView()->alpha(), 1.0);
        }
        // Each case releases its own window and screen so that the next case opens fresh.
        window->setHidden(true);
        window.reset();
        screen.reset();
        settleAndResetHeadlessUi();
    }
}

// Runs the whole route flow as a host script with the two-plan provider: pin and panel, walking
// then transit results, and the first plan chosen. The script then swipes to the second page and
// its overlays, unfolds and folds the pages, brings the editor back from the header and cancels.
// Each registered action is a condition the script waits on.
TEST_F(MapBaseTest, RouteFlowAsAPersonUsesIt) {
    auto twoPlans = std::make_shared<TwoTransitPlansProvider>();
    MapSearch::setProvider(twoPlans);
    open();
    const CGPoint target = pointOf(kTransitTo);
    HostScript::registerAction("pin shown", [&] {
        auto pin = screen->mapData()->insertedAnnotation();
        auto view = pin ? screen->mapView()->viewForAnnotation(pin) : nullptr;
        return view && view->frame().size.width > 0 && view->frame().size.height > 0;
    });
    HostScript::registerAction("pick first plan", [&] {
        auto rows = HeadlessHost::findByClass<CRouteResultCellView>(*window);
        return !rows.empty() && HeadlessHost::tapView(*rows.front());
    });
    HostScript::registerAction("walking plans shown", [&] {
        auto list = screen->routeSearchView()->resultView();
        return screen->defSearchType() == RouteSearchTypeWalking && !list->searching() &&
               list->resultPlan() && list->resultPlan()->plans().size() == 1;
    });
    HostScript::registerAction("transit plans shown", [&] {
        auto list = screen->routeSearchView()->resultView();
        return screen->defSearchType() == RouteSearchTypeTransit && !list->searching() &&
               list->resultPlan() && list->resultPlan()->plans().size() == 2;
    });
    HostScript::registerAction("second page drawn", [&] {
        auto pages = screen->routeResultDetailGroupView();
        return pages && pages->curIndex() == 1 && !screen->mapView()->overlays().empty();
    });
    HostScript::registerAction("unfolded",
                               [&] { return !screen->routeResultDetailGroupView()->m_bFold(); });
    HostScript::registerAction("folded",
                               [&] { return screen->routeResultDetailGroupView()->m_bFold(); });
    HostScript::registerAction("editor back", [&] {
        return screen->routeSearchView() && screen->routeSearchView()->superview() &&
               !screen->routeResultHeadView() && !screen->stateBarBgView()->superview();
    });
    HostScript::registerAction("search ended", [&] {
        return !screen->routeSearchView() && screen->searchesEnded == 1 &&
               screen->operationType() == MapOperationTypeBrowse;
    });
    char press[64];
    std::snprintf(press, sizeof press, "longpress %.0f %.0f 1", target.x, target.y);
    // Driving is searched first as the default type, before any type label is tapped.
    const std::string script = std::string(press) + R"(
        wait 2
        perform "pin shown"
        snapshot "map_base_pin.png"
        tap text "到这里去"
        wait 0.5
        tap label "步行"
        wait 4
        perform "walking plans shown"
        snapshot "map_base_search_walking.png"
        tap label "公交"
        wait 4
        perform "transit plans shown"
        snapshot "map_base_search_transit.png"
        perform "pick first plan"
        wait 0.5
        snapshot "map_base_route_folded.png"
        swipe 280 440 to 40 440
        wait 3
        perform "second page drawn"
        tap 160 430
        wait 0.5
        perform "unfolded"
        snapshot "map_base_route_unfolded.png"
        tap 160 50
        wait 0.5
        perform "folded"
        tap label "路线起终点"
        wait 0.5
        perform "editor back"
        snapshot "map_base_editor_again.png"
        tap text "取消"
        wait 0.5
        perform "search ended"
        snapshot "map_base_route_ended.png"
    )";
    auto result = play(script);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // Each search asked the geography once: the default driving, walking, transit.
    auto requests = twoPlans->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].kind, MapRouteKind::Driving);
    EXPECT_EQ(requests[1].kind, MapRouteKind::Walking);
    EXPECT_EQ(requests[2].kind, MapRouteKind::Transit);
    // Ending the search leaves the depot on the map again, as endSearchRoute puts it back.
    EXPECT_TRUE(onMap(screen->depot));
}

}  // namespace
