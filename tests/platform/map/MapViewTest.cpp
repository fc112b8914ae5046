#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Bundle.h"
#include "CLLocationManager.h"
#include "Clock.h"
#include "DisplayCycle.h"
#include "GlideCurve.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "MapData.h"
#include "MapGeography.h"
#include "MapIcons.h"
#include "MapTiles.h"
#include "MapView.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIApplication.h"
#include "UIScrollView.h"
#include "UIWindow.h"

namespace {

const CLLocationCoordinate2D kViewCentre{23.125, 113.285};

class ViewRecorder : public MapViewDelegate {
public:
    ViewRecorder() {
        setResponds({MapViewDelegateOp::ViewForAnnotation, MapViewDelegateOp::ViewForOverlay,
                     MapViewDelegateOp::DidSelectAnnotationView,
                     MapViewDelegateOp::DidDeselectAnnotationView,
                     MapViewDelegateOp::RegionDidChange, MapViewDelegateOp::DidUpdateUserLocation,
                     MapViewDelegateOp::LongPress, MapViewDelegateOp::ClickedBlank,
                     MapViewDelegateOp::DoubleClick});
    }
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView& map, const std::shared_ptr<MapAnnotation>& a) override {
        ++viewsAsked;
        auto view = map.dequeueReusableAnnotationView("store");
        if (view) {
            ++reused;
        } else {
            view = std::make_shared<MapAnnotationView>(a, "store");
            view->setImage(MapIcons::image("icon_pin"));
            view->setCenterOffset({0, -19});
            ++made;
        }
        return view;
    }
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>& o) override {
        auto view = std::make_shared<MapOverlayView>(o);
        if (std::dynamic_pointer_cast<MapPolyline>(o)) {
            view->setStrokeColor(UIColor::colorWithRed(0.1, 0.45, 0.95, 0.9));
            view->setLineWidth(5);
        } else {
            view->setFillColor(UIColor::colorWithRed(0.95, 0.3, 0.2, 0.25));
            view->setStrokeColor(UIColor::colorWithRed(0.95, 0.3, 0.2, 1));
            view->setLineWidth(2);
        }
        return view;
    }
    void mapViewDidSelectAnnotationView(MapView&, MapAnnotationView& v) override {
        events.push_back("select " + v.annotation()->title());
    }
    void mapViewDidDeselectAnnotationView(MapView&, MapAnnotationView& v) override {
        events.push_back("deselect " + v.annotation()->title());
    }
    void mapViewRegionDidChange(MapView&, bool) override { ++regionChanges; }
    void mapViewDidUpdateUserLocation(MapView&, const CLLocationCoordinate2D& c) override {
        located.push_back(c);
    }
    void mapViewLongPressAtCoordinate(MapView&, const CLLocationCoordinate2D& c) override {
        events.push_back("long");
        last = c;
    }
    void mapViewClickedBlankAtCoordinate(MapView&, const CLLocationCoordinate2D& c) override {
        events.push_back("blank");
        last = c;
    }
    void mapViewDoubleClickAtCoordinate(MapView&, const CLLocationCoordinate2D& c) override {
        events.push_back("double");
        last = c;
    }
    int viewsAsked = 0, made = 0, reused = 0, regionChanges = 0;
    std::vector<std::string> events;
    std::vector<CLLocationCoordinate2D> located;
    CLLocationCoordinate2D last;
};

class MapViewTest : public ::testing::Test {
protected:
    MapViewTest() {
        resetHeadlessUi();
        MapLibrary::clear();
        MapLibrary::addFile(Bundle::main().bundlePath() + "/map/demo-city.obmap");
        window = std::make_shared<UIWindow>(CGRect{{0, 0}, {320, 480}});
        window->makeKeyAndVisible();
        map = std::make_shared<MapView>(CGRect{{0, 0}, {320, 480}});
        map->setDelegate(recorder);
        window->addSubview(map);
        map->setZoomLevel(15);
        map->setCenterCoordinate(kViewCentre);
    }
    ~MapViewTest() override {
        UserLocationService::setFixSource(nullptr);
        settleAndResetHeadlessUi();
        MapLibrary::clear();
    }
    std::shared_ptr<MapPointAnnotation> pin(CLLocationCoordinate2D c, std::string title) {
        auto a = std::make_shared<MapPointAnnotation>(c, std::move(title));
        map->addAnnotation(a);
        return a;
    }
    ManualClockScope clock;
    std::shared_ptr<ViewRecorder> recorder = std::make_shared<ViewRecorder>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MapView> map;
};

TEST_F(MapViewTest, ConvertsBetweenCoordinatesAndViewPoints) {
    const CGPoint middle = map->convertCoordinate(kViewCentre);
    EXPECT_NEAR(middle.x, 160, 1e-6);
    EXPECT_NEAR(middle.y, 240, 1e-6);
    for (const CGPoint p : {CGPoint{0, 0}, CGPoint{320, 480}, CGPoint{13.5, 401}}) {
        const CGPoint back = map->convertCoordinate(map->convertPoint(p));
        EXPECT_NEAR(back.x, p.x, 1e-6);
        EXPECT_NEAR(back.y, p.y, 1e-6);
    }
    // At zoom 15 the world is 256 × 2^15 points wide.
    const CGPoint east = map->convertCoordinate({23.125, 113.285 + 360.0 / (256 * 32768) * 100});
    EXPECT_NEAR(east.x - 160, 100, 1e-3);
}

TEST_F(MapViewTest, ZoomIsClampedAndBadInputIgnored) {
    map->setZoomLevel(1);
    EXPECT_EQ(map->zoomLevel(), MapView::kMinZoom);
    map->setZoomLevel(25);
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoom);
    map->setZoomLevel(NAN);
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoom);
    const auto before = map->region();
    map->setRegion({{23.12, 113.28}, {-0.01, 0.02}});
    map->setRegion({{NAN, 113.28}, {0.01, 0.02}});
    map->setCenterCoordinate({NAN, 1});
    EXPECT_EQ(map->centerCoordinate(), before.center);
    auto empty = std::make_shared<MapView>(CGRect{});
    empty->setRegion({{23.12, 113.28}, {0.01, 0.02}});  // a zero-sized view keeps its zoom
    EXPECT_EQ(empty->zoomLevel(), 12);
}

TEST_F(MapViewTest, RegionAndVisibleRectangleAgree) {
    map->setRegion({{23.125, 113.285}, {0.02, 0.06}});
    const auto r = map->region();
    // The region fits inside: one span fills its side, the other is at least as large.
    EXPECT_NEAR(r.center.latitude, 23.125, 1e-9);
    EXPECT_NEAR(r.center.longitude, 113.285, 1e-9);
    EXPECT_GE(r.span.latitudeDelta + 1e-9, 0.02);
    EXPECT_GE(r.span.longitudeDelta + 1e-9, 0.06);
    EXPECT_TRUE(std::abs(r.span.latitudeDelta - 0.02) < 1e-6 ||
                std::abs(r.span.longitudeDelta - 0.06) < 1e-6);
    const MapRect v = map->visibleMapRect();
    EXPECT_NEAR(v.size.width * map->pointsPerMapPoint(), 320, 1e-6);
}

TEST_F(MapViewTest, AnAnimatedRegionEasesThereOnTheClockAndReportsOnce) {
    const int before = recorder->regionChanges;
    const CLLocationCoordinate2D target{23.14, 113.31};
    map->setRegion({target, {0.005, 0.005}}, true);
    EXPECT_NEAR(map->centerCoordinate().latitude, kViewCentre.latitude, 1e-9);
    Clock::advance(0.15);
    const auto half = map->centerCoordinate();
    EXPECT_GT(half.longitude, kViewCentre.longitude);
    EXPECT_LT(half.longitude, target.longitude);
    EXPECT_EQ(recorder->regionChanges, before);
    Clock::advance(0.2);
    EXPECT_NEAR(map->centerCoordinate().longitude, target.longitude, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().latitude, target.latitude, 1e-9);
    EXPECT_EQ(recorder->regionChanges, before + 1);
    // A new change takes over from one under way.
    map->setZoomLevel(10, true);
    Clock::advance(0.1);
    map->setZoomLevel(13, false);
    Clock::advance(1);
    EXPECT_EQ(map->zoomLevel(), 13);
}

TEST_F(MapViewTest, FittingOneAnnotationZoomsFullyAndPaddingWiderThanTheViewKeepsTheCentre) {
    const MapPoint p = MapPointForCoordinate({23.11, 113.256});
    map->setVisibleMapRect({p, {0, 0}}, UIEdgeInsets{40, 40, 40, 40}, false);
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoom);
    EXPECT_NEAR(map->convertMapPoint(p).x, 160, 1e-6);
    map->setZoomLevel(14);
    const MapPoint q = MapPointForCoordinate({23.14, 113.31});
    map->setVisibleMapRect({q, {1000, 1000}}, UIEdgeInsets{0, 200, 0, 200}, false);
    EXPECT_EQ(map->zoomLevel(), 14);
    EXPECT_NEAR(map->convertMapPoint({q.x + 500, q.y + 500}).x, 160, 1e-6);
    // Padding on one side shifts the rectangle into the rest.
    map->setVisibleMapRect({q, {1000, 1000}}, UIEdgeInsets{100, 0, 0, 0}, false);
    EXPECT_NEAR(map->convertMapPoint({q.x + 500, q.y + 500}).y, 240 + 50, 1e-6);
}

TEST_F(MapViewTest, ViewsStayOnTheirPointsAfterDragsAndPinches) {
    auto a = pin({23.125, 113.2872}, "A");
    RunLoop::main().runPending();
    auto view = map->viewForAnnotation(a);
    ASSERT_TRUE(view);
    auto check = [&] {
        const CGPoint p = map->convertCoordinate(a->coordinate());
        EXPECT_NEAR(view->center().x, p.x, 1e-6);
        EXPECT_NEAR(view->center().y, p.y - 19, 1e-6);
    };
    check();
    const auto before = map->centerCoordinate();
    const CGPoint was = map->convertCoordinate(a->coordinate());
    // Slow enough that the map stops where the finger lifts.
    HeadlessHost::drag({200, 300}, {120, 200}, 10, 3);
    const CGPoint now = map->convertCoordinate(a->coordinate());
    EXPECT_NEAR(now.x - was.x, -80, 1e-6);
    EXPECT_NEAR(now.y - was.y, -100, 1e-6);
    EXPECT_NE(map->centerCoordinate(), before);
    check();
    EXPECT_EQ(recorder->regionChanges, 3);  // zoom and centre in the fixture, then the drag
    // Fingers spreading to twice their distance zoom in by one level about their middle.
    const double zoom = map->zoomLevel();
    const auto focus = map->convertPoint({160, 240});
    HeadlessHost::inject(
        {{0, UITouchPhase::Began, {130, 240}}, {1, UITouchPhase::Began, {190, 240}}});
    for (int i = 1; i <= 6; ++i)
        HeadlessHost::inject({{0, UITouchPhase::Moved, {130.0 - 5 * i, 240}},
                              {1, UITouchPhase::Moved, {190.0 + 5 * i, 240}}});
    HeadlessHost::inject({{0, UITouchPhase::Ended, {}}, {1, UITouchPhase::Ended, {}}});
    EXPECT_NEAR(map->zoomLevel(), zoom + 1, 1e-9);
    const CGPoint f = map->convertCoordinate(focus);
    EXPECT_NEAR(f.x, 160, 1e-6);
    EXPECT_NEAR(f.y, 240, 1e-6);
    check();
}

// The mouse wheel over the map zooms about the pointer, as maps on a desktop do: a notch up
// zooms in half a level, down out; the place under the pointer stays there, also over an
// annotation's view, and the delegate hears of each turn. At the limits nothing moves.
TEST_F(MapViewTest, TheWheelZoomsAboutThePointer) {
    auto a = pin({23.125, 113.2872}, "A");
    RunLoop::main().runPending();
    ASSERT_TRUE(map->viewForAnnotation(a));
    const struct {
        CGPoint pointer;
        double down;  // notches turned towards the person
        double zoom;
    } turns[] = {
        {{80, 120}, -1, 15.5},     // up: in
        {{250, 400}, -2, 16.5},    // two notches
        {{250, 400}, 0.5, 16.25},  // half a notch down: out
        {{40, 300}, 3, 14.75},     // three
        {{-1, -1}, -1, 15.25},     // over the pin's view
    };
    for (auto t : turns) {
        SCOPED_TRACE(t.zoom);
        if (t.pointer.x < 0) {
            RunLoop::main().runPending();
            auto view = map->viewForAnnotation(a);
            ASSERT_TRUE(view);
            t.pointer = HeadlessHost::centerInWindow(*view);
            ASSERT_EQ(window->hitTest(t.pointer), view.get());
        }
        const auto under = map->convertPoint(t.pointer);
        const int reported = recorder->regionChanges;
        EXPECT_TRUE(HeadlessHost::wheel(t.pointer, 0, t.down, window.get()));
        EXPECT_NEAR(map->zoomLevel(), t.zoom, 1e-9);
        const CGPoint still = map->convertCoordinate(under);
        EXPECT_NEAR(still.x, t.pointer.x, 1e-6);
        EXPECT_NEAR(still.y, t.pointer.y, 1e-6);
        EXPECT_EQ(recorder->regionChanges, reported + 1);
    }
    map->setZoomLevel(MapView::kMaxZoom);
    const auto centre = map->centerCoordinate();
    const int reported = recorder->regionChanges;
    EXPECT_TRUE(HeadlessHost::wheel({10, 10}, 0, -1, window.get()));
    EXPECT_EQ(map->zoomLevel(), MapView::kMaxZoom);
    EXPECT_EQ(map->centerCoordinate(), centre);
    EXPECT_EQ(recorder->regionChanges, reported);
    // A turn across only is not the map's.
    EXPECT_FALSE(HeadlessHost::wheel({10, 10}, 1, 0, window.get()));
}

// A finger down at the point moves by `distance` in `steps` even moves over `seconds`, stands
// still for `hold` seconds and lifts.
void mapViewFlick(CGPoint from, CGPoint distance, int steps, double seconds, double hold = 0) {
    HeadlessHost::touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        Clock::advance(seconds / steps);
        HeadlessHost::touchMove({from.x + distance.x * i / steps, from.y + distance.y * i / steps});
    }
    Clock::advance(hold);
    HeadlessHost::touchUp();
}

// Whether time passes without the screen changing (no frame asked for).
bool mapViewQuietFor(double seconds) {
    RunLoop::main().runPending();
    const uint64_t before = DisplayCycle::changeCount();
    Clock::advance(seconds);
    RunLoop::main().runPending();
    return DisplayCycle::changeCount() == before;
}

// A drag released while the finger still moves (its last tenth of a second at a list's flick
// speed or more) glides on as a flung list does, a frame drawn at a time: its first frame
// carries the map about as far as the finger would have gone in that time, it slows in every
// frame, no frame but its last moves the map less than a third of a point, and it comes to
// rest as far on as a list's glide from that speed; the delegate hears of the region changed
// once, when the glide has ended, and then no more frames are drawn. A slow release, or a
// quick drag held still before the lift, stops where the finger left the map and tells of the
// change at once.
TEST_F(MapViewTest, AFlungMapGlidesOnAndItsDelegateHearsOneRegionChangeAtTheEnd) {
    const double rate = UIScrollView().decelerationRate();
    const double frame = 1.0 / 60;
    const struct Case {
        const char* name;
        CGPoint distance;
        bool quick;  // in 5 moves over 0.1 s (1 point a millisecond), else in 60 over 3 s
        double hold;
        bool glides;
    } cases[] = {
        {"a flick left", {-100, 0}, true, 0, true},
        {"a flick up and right", {60, -80}, true, 0, true},
        {"a slow drag", {-100, 0}, false, 0, false},
        {"a flick held still before the lift", {-100, 0}, true, 0.15, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map->setCenterCoordinate(kViewCentre);
        const int reported = recorder->regionChanges;
        const CGPoint from{160, 240};
        const auto under = map->convertPoint(from);
        mapViewFlick(from, c.distance, c.quick ? 5 : 60, c.quick ? 0.1 : 3, c.hold);
        // At the lift the place is where the finger left it.
        CGPoint now = map->convertCoordinate(under);
        EXPECT_NEAR(now.x, from.x + c.distance.x, 1e-6);
        EXPECT_NEAR(now.y, from.y + c.distance.y, 1e-6);
        if (c.glides) {
            EXPECT_TRUE(map->isGliding());
            EXPECT_EQ(recorder->regionChanges, reported);
            // How far along the flick's way the place has gone since the lift.
            const double length = std::hypot(c.distance.x, c.distance.y);
            auto along = [&] {
                const CGPoint p = map->convertCoordinate(under);
                return ((p.x - now.x) * c.distance.x + (p.y - now.y) * c.distance.y) / length;
            };
            const double speed = length / 100;  // points a millisecond
            EXPECT_FALSE(mapViewQuietFor(frame));
            EXPECT_NEAR(along(), speed * frame * 1000, 0.03 * speed * frame * 1000);
            std::vector<double> steps;
            double last = along();
            while (map->isGliding()) {
                Clock::advance(frame);
                steps.push_back(along() - last);
                last = along();
                EXPECT_LE(steps.back(),
                          steps.size() > 1 ? steps[steps.size() - 2] + 1e-9 : speed * frame * 1000);
                if (map->isGliding()) {
                    EXPECT_EQ(recorder->regionChanges, reported);
                }
            }
            ASSERT_GE(steps.size(), 2u);
            EXPECT_GE(*std::min_element(steps.begin(), steps.end() - 1), 1.0 / 3);
            // As far on as the finger's speed carries a flung list.
            const double reach = GlideCurve::reach(speed, rate) / length;
            now = map->convertCoordinate(under);
            EXPECT_NEAR(now.x, from.x + c.distance.x * (1 + reach), 1e-3);
            EXPECT_NEAR(now.y, from.y + c.distance.y * (1 + reach), 1e-3);
        }
        EXPECT_FALSE(map->isGliding());
        EXPECT_EQ(recorder->regionChanges, reported + 1);
        // At rest: no more frames, nothing more told.
        EXPECT_TRUE(mapViewQuietFor(1));
        EXPECT_EQ(recorder->regionChanges, reported + 1);
        const CGPoint still = map->convertCoordinate(under);
        EXPECT_NEAR(still.x, now.x, 1e-9);
        EXPECT_NEAR(still.y, now.y, 1e-9);
    }
}

// A press stops a glide where it is; the delegate hears of the region changed then, once.
// A region set from code takes over from a glide: only its own change is told.
TEST_F(MapViewTest, APressStopsAGlidingMap) {
    const CGPoint from{160, 240};
    const auto under = map->convertPoint(from);
    const int reported = recorder->regionChanges;
    mapViewFlick(from, {-100, 0}, 5, 0.1);
    Clock::advance(0.2);
    ASSERT_TRUE(map->isGliding());
    EXPECT_EQ(recorder->regionChanges, reported);
    HeadlessHost::touchDown({100, 300});
    EXPECT_FALSE(map->isGliding());
    EXPECT_EQ(recorder->regionChanges, reported + 1);
    const CGPoint stopped = map->convertCoordinate(under);
    EXPECT_LT(stopped.x, from.x - 100);
    EXPECT_TRUE(mapViewQuietFor(0.1));
    HeadlessHost::touchUp();
    EXPECT_TRUE(mapViewQuietFor(3));
    const CGPoint still = map->convertCoordinate(under);
    EXPECT_NEAR(still.x, stopped.x, 1e-9);
    EXPECT_NEAR(still.y, stopped.y, 1e-9);
    EXPECT_EQ(recorder->regionChanges, reported + 1);

    mapViewFlick(from, {-100, 0}, 5, 0.1);
    Clock::advance(0.2);
    ASSERT_TRUE(map->isGliding());
    map->setCenterCoordinate(kViewCentre);
    EXPECT_FALSE(map->isGliding());
    EXPECT_EQ(recorder->regionChanges, reported + 2);
    EXPECT_TRUE(mapViewQuietFor(3));
    EXPECT_NEAR(map->centerCoordinate().latitude, kViewCentre.latitude, 1e-9);
    EXPECT_NEAR(map->centerCoordinate().longitude, kViewCentre.longitude, 1e-9);
    EXPECT_EQ(recorder->regionChanges, reported + 2);
}

// The press that stops a gliding map taps nothing, as on a list: a store selected stays
// selected (its callout stays open), a pin under the press is not selected, no tap on the
// blank map is heard, and held it is no long press; the delegate hears only of the region
// where the map stopped. The next click, on the map at rest, taps as always. So does a click
// in a glide's last frame, with less than a third of a point left to go: the map shows no
// more motion, and it rests where the glide was going.
TEST_F(MapViewTest, APressThatStopsAGlideSelectsAndTapsNothing) {
    const double rate = UIScrollView().decelerationRate();
    auto a = pin({23.125, 113.2872}, "A");
    RunLoop::main().runPending();
    const std::vector<std::string> blank{"deselect A", "blank"};
    const struct {
        const char* name;
        bool onPin;
        bool lastFrame;  // else 0.2 s after the lift
        double held;
        std::vector<std::string> heard;  // at the press
        std::vector<std::string> nextClick;
    } presses[] = {
        {"a click on the blank map", false, false, HeadlessHost::kTapDuration, {}, blank},
        {"a click on a pin",
         true,
         false,
         HeadlessHost::kTapDuration,
         {},
         {"deselect A", "select B"}},
        {"a press held on the blank map", false, false, 0.8, {}, blank},
        {"a click in the glide's last frame",
         false,
         true,
         HeadlessHost::kTapDuration,
         blank,
         {"blank"}},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name);
        map->setCenterCoordinate(kViewCentre);
        map->selectAnnotation(a, false);
        const auto under = map->convertPoint({160, 240});
        // 1 point a millisecond: the place under the finger comes to rest this far left.
        const double rest = 60 - GlideCurve::reach(1, rate);
        mapViewFlick({160, 240}, {-100, 0}, 5, 0.1);
        if (press.lastFrame) {
            while (map->isGliding() && map->convertCoordinate(under).x - rest >= 1.0 / 3)
                Clock::advance(1.0 / 60);
        } else {
            Clock::advance(0.2);
        }
        CGPoint at{100, 300};
        std::shared_ptr<MapPointAnnotation> b;
        if (press.onPin) {
            // A pin that the gliding map has brought under the press.
            b = pin(map->convertPoint({100, 319}), "B");
            RunLoop::main().runPending();
            const auto view = map->viewForAnnotation(b);
            ASSERT_TRUE(view);
            at = view->center();
        }
        ASSERT_TRUE(map->isGliding());
        recorder->events.clear();
        const int reported = recorder->regionChanges;
        HeadlessHost::touchDown(at);
        EXPECT_FALSE(map->isGliding());
        Clock::advance(press.held);
        HeadlessHost::touchUp();
        Clock::advance(1);
        RunLoop::main().runPending();
        EXPECT_EQ(recorder->events, press.heard);
        EXPECT_EQ(map->selectedAnnotations().size(), press.heard.empty() ? 1u : 0u);
        EXPECT_EQ(recorder->regionChanges, reported + 1);
        if (press.lastFrame) {
            EXPECT_NEAR(map->convertCoordinate(under).x, rest, 1e-3);
        }

        recorder->events.clear();
        HeadlessHost::tap(at);
        Clock::advance(1);
        RunLoop::main().runPending();
        EXPECT_EQ(recorder->events, press.nextClick);
        if (b) map->removeAnnotation(b);
    }
}

TEST_F(MapViewTest, TapsSelectViewsAndReportTheBlankMap) {
    auto a = pin({23.125, 113.2872}, "A");
    auto b = pin({23.1244, 113.2800}, "B");
    RunLoop::main().runPending();
    ASSERT_TRUE(HeadlessHost::tapView(*map->viewForAnnotation(a)));
    Clock::advance(1);
    RunLoop::main().runPending();
    ASSERT_TRUE(HeadlessHost::tapView(*map->viewForAnnotation(b)));
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_EQ(map->selectedAnnotations(), (std::vector<std::shared_ptr<MapAnnotation>>{b}));
    HeadlessHost::tap({20, 460});
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_TRUE(map->selectedAnnotations().empty());
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"select A", "deselect A", "select B",
                                                          "deselect B", "blank"}));
    const CGPoint p = map->convertCoordinate(recorder->last);
    EXPECT_NEAR(p.x, 20, 1e-6);
    EXPECT_NEAR(p.y, 460, 1e-6);
}

TEST_F(MapViewTest, DoubleTapAndLongPressOnlyReport) {
    const double zoom = map->zoomLevel();
    HeadlessHost::tap({100, 100});
    HeadlessHost::tap({100, 100});
    Clock::advance(1);
    RunLoop::main().runPending();
    HeadlessHost::longPress({50, 60});
    RunLoop::main().runPending();
    EXPECT_EQ(map->zoomLevel(), zoom);
    ASSERT_FALSE(recorder->events.empty());
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "double"),
              recorder->events.end());
    EXPECT_EQ(recorder->events.back(), "long");
    const CGPoint p = map->convertCoordinate(recorder->last);
    EXPECT_NEAR(p.x, 50, 1e-6);
    EXPECT_NEAR(p.y, 60, 1e-6);
}

TEST_F(MapViewTest, ViewsOffScreenAreReused) {
    std::vector<std::shared_ptr<MapAnnotation>> pins;
    for (int i = 0; i < 10; ++i)
        pins.push_back(std::make_shared<MapPointAnnotation>(
            CLLocationCoordinate2D{23.125, 113.280 + 0.001 * i}, std::to_string(i)));
    map->addAnnotations(pins);
    const int made = recorder->made;
    EXPECT_EQ(made, 10);
    // Far away: every view leaves the screen; coming back takes them from the queue.
    map->setCenterCoordinate({23.14, 113.256});
    map->setCenterCoordinate(kViewCentre);
    EXPECT_EQ(recorder->made, made);
    EXPECT_EQ(recorder->reused, 10);
    for (const auto& p : pins) EXPECT_TRUE(map->viewForAnnotation(p));
    map->removeAnnotations(pins);
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->subviews().empty());
    map->addAnnotation(std::make_shared<MapPointAnnotation>(CLLocationCoordinate2D{NAN, 1}, "bad"));
    EXPECT_TRUE(map->annotations().empty());
}

TEST_F(MapViewTest, FollowsTheUserAndPausesWhileDisappeared) {
    auto source = std::make_shared<ScriptedFixSource>();
    source->fixAfter(2, {23.118, 113.2747});
    UserLocationService::setFixSource(source);
    map->setShowsUserLocation(true);
    Clock::advance(3);
    RunLoop::main().runPending();
    ASSERT_EQ(recorder->located.size(), 1u);
    EXPECT_TRUE(map->hasUserLocation());
    map->viewWillDisappear();
    HeadlessHost::tap({20, 460});
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_TRUE(recorder->events.empty());
    map->viewWillAppear();
    Clock::advance(3);
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->located.size(), 2u);
}

TEST_F(MapViewTest, TilesAreCachedAndTheLeastRecentlyUsedGoFirst) {
    MapTileCache cache(4);
    const auto first = cache.tile(15, 26696, 14232, 1);
    EXPECT_EQ(cache.tile(15, 26696, 14232, 1), first);
    EXPECT_EQ(cache.tilesDrawn(), 1u);
    for (long x = 1; x <= 3; ++x) cache.tile(15, 26696 + x, 14232, 1);
    cache.tile(15, 26696, 14232, 1);  // used again: the second is now the oldest
    cache.tile(15, 26700, 14232, 1);  // pushes it out
    EXPECT_EQ(cache.count(), 4u);
    cache.tile(15, 26696, 14232, 1);
    EXPECT_EQ(cache.tilesDrawn(), 5u);
    cache.tile(15, 26697, 14232, 1);
    EXPECT_EQ(cache.tilesDrawn(), 6u);
    // Drawing is deterministic.
    const auto again = MapDrawTile(15, 26696, 14232, 1, MapLibrary::maps());
    for (int y = 0; y < 256; y += 17)
        for (int x = 0; x < 256; x += 13) ASSERT_EQ(again->pixelAt(x, y), first->pixelAt(x, y));
    // Loading another map forgets the tiles.
    MapLibrary::clear();
    cache.tile(15, 26696, 14232, 1);
    EXPECT_EQ(cache.tilesDrawn(), 7u);
}

// Every zoom between two levels draws its tiles at a scale of its own: the cache is bounded
// by the bytes of its tiles as well as by their count, the least recently used going first,
// and the shared cache empties on a memory warning.
TEST_F(MapViewTest, TilesAreBoundedByTheirBytesAndGoOnAMemoryWarning) {
    // At scale 2 a tile is 512 x 512 pixels: 1 MiB.
    const size_t tileBytes = size_t(512) * 512 * 4;
    MapTileCache cache(256, 3 * tileBytes);
    const auto first = cache.tile(15, 26696, 14232, 2);
    for (long x = 1; x <= 3; ++x) cache.tile(15, 26696 + x, 14232, 2);
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_EQ(cache.bytes(), 3 * tileBytes);
    EXPECT_EQ(cache.tilesDrawn(), 4u);
    cache.tile(15, 26696, 14232, 2);  // the first went when the fourth came
    EXPECT_EQ(cache.tilesDrawn(), 5u);
    // One zoom between levels after the other: the bytes stay within the bound.
    for (int step = 0; step < 40; ++step) {
        cache.tile(15, 26696, 14232, 2 + step * 0.02);
        EXPECT_LE(cache.bytes(), cache.byteLimit());
    }
    // A tile larger than the bound alone is still handed out, and kept until the next.
    MapTileCache tiny(256, 1);
    EXPECT_TRUE(tiny.tile(15, 26696, 14232, 1));
    EXPECT_EQ(tiny.count(), 1u);
    tiny.tile(15, 26697, 14232, 1);
    EXPECT_EQ(tiny.count(), 1u);

    auto shared = MapTileCache::shared();
    EXPECT_EQ(shared->byteLimit(), MapTileCache::kDefaultByteLimit);
    shared->tile(15, 26696, 14232, 2);
    ASSERT_GT(shared->count(), 0u);
    // Heard at once on the main thread.
    UIApplication::sharedApplication()->receiveMemoryWarning();
    EXPECT_EQ(shared->count(), 0u);
    EXPECT_EQ(shared->bytes(), 0u);
}

// A tile drawn at a scale whose pixels do not come out whole (any zoom between levels) is
// painted to its last pixel column and row: an unpainted edge showed as a dark line at every
// tile seam.
TEST_F(MapViewTest, TilesBetweenLevelsArePaintedToTheirLastPixel) {
    struct Case {
        long x, y;  // at zoom 15: one in the demo city, one beyond its west edge
        double scale;
    };
    for (const Case& c : {Case{26696, 14232, 2.72}, Case{26696, 14232, 1.3},
                          Case{26690, 14232, 2.72}, Case{26690, 14232, 1.55}}) {
        const auto tile = MapDrawTile(15, c.x, c.y, c.scale, MapLibrary::maps());
        ASSERT_TRUE(tile);
        EXPECT_EQ(tile->width(), tile->height());
        EXPECT_NEAR(tile->width(), kMapTileSize * c.scale, 0.5);
        int dark = 0;
        for (int i = 0; i < tile->width(); ++i)
            for (const auto px :
                 {tile->pixelAt(tile->width() - 1, i), tile->pixelAt(i, tile->height() - 1)})
                dark += px.red + px.green + px.blue < 3 * 120;
        EXPECT_LT(dark, tile->width() / 10) << c.x << " at " << c.scale;
    }
}

// The view at a zoom between levels with its left edge in the middle of a tile, at the
// city's west edge as after locating the salesperson there: every pixel of the leftmost
// column is drawn, and no line, dark or see-through, stands at the seams of the tiles.
TEST_F(MapViewTest, TileSeamsBetweenLevelsShowNoLine) {
    map->setFrame({{0, 0}, {320, 366}});
    auto seamFaults = [](RGBA8 px) {
        return px.alpha < 250 || px.red + px.green + px.blue < 3 * 120;
    };
    for (const double zoom : {16.45, 16.3, 15.7, 17.2}) {
        map->setZoomLevel(zoom);
        map->setCenterCoordinate({23.110, 113.256});
        RunLoop::main().runPending();
        const auto image = Snapshot::renderView(*map, 2);
        ASSERT_TRUE(image);
        const int w = image->width(), h = image->height();
        int blank = 0;
        for (int y = 0; y < h; ++y) {
            const auto px = image->pixelAt(0, y);
            blank += px.alpha < 250 || px.red + px.green + px.blue < 3 * 150;
        }
        EXPECT_EQ(blank, 0) << zoom;
        // The first one as the day's map shows it, for people to look at.
        if (zoom == 16.45) {
            EXPECT_FALSE(Snapshot::save(*map, "map_tile_seams", 2).empty());
        }
        // Every tile seam inside the view, across and down.
        const int level = static_cast<int>(std::round(zoom));
        const double span = kMapWorldSize / std::pow(2.0, level);
        const MapRect visible = map->visibleMapRect();
        for (long t = static_cast<long>(std::floor(visible.minX() / span)) + 1;
             t * span < visible.maxX(); ++t) {
            const int at = static_cast<int>(std::floor(map->convertMapPoint({t * span, 0}).x * 2));
            for (const int column : {at - 1, at}) {
                if (column < 0 || column >= w) continue;
                int faults = 0;
                for (int y = 0; y < h; ++y) faults += seamFaults(image->pixelAt(column, y));
                EXPECT_LT(faults, h / 10) << "zoom " << zoom << " column " << column;
            }
        }
        for (long t = static_cast<long>(std::floor(visible.minY() / span)) + 1;
             t * span < visible.maxY(); ++t) {
            const int at = static_cast<int>(std::floor(map->convertMapPoint({0, t * span}).y * 2));
            for (const int row : {at - 1, at}) {
                if (row < 0 || row >= h) continue;
                int faults = 0;
                for (int x = 0; x < w; ++x) faults += seamFaults(image->pixelAt(x, row));
                EXPECT_LT(faults, w / 10) << "zoom " << zoom << " row " << row;
            }
        }
    }
}

// The river runs on past the city's box (west and south of it): every tile it reaches draws
// it, so that it is not cut off at the edge of whichever tile happens to touch the box. Far
// from the city a tile is plain land with its faint grid.
TEST_F(MapViewTest, WhatAMapDrawsBeyondItsBoxGoesOnIntoTheNextTiles) {
    const auto tileAt = [](CLLocationCoordinate2D c, int zoom) {
        const MapPoint p = MapPointForCoordinate(c);
        const double span = kMapWorldSize / std::pow(2.0, zoom);
        return std::pair<long, long>{static_cast<long>(std::floor(p.x / span)),
                                     static_cast<long>(std::floor(p.y / span))};
    };
    const auto isWater = [](RGBA8 px) { return px.blue > 200 && px.red < 190 && px.green > 190; };
    struct Case {
        CLLocationCoordinate2D at;
        int zoom;
        bool water;
    };
    // West of the box on the river, south of it on the river, and far out at sea level land.
    for (const Case& c : {Case{{23.102, 113.2445}, 17, true}, Case{{23.0985, 113.28}, 17, true},
                          Case{{23.2, 113.40}, 16, false}}) {
        const auto [x, y] = tileAt(c.at, c.zoom);
        const auto tile = MapDrawTile(c.zoom, x, y, 1, MapLibrary::maps());
        ASSERT_TRUE(tile);
        const double span = kMapWorldSize / std::pow(2.0, c.zoom);
        const MapPoint p = MapPointForCoordinate(c.at);
        const auto px = tile->pixelAt(static_cast<int>((p.x / span - x) * kMapTileSize),
                                      static_cast<int>((p.y / span - y) * kMapTileSize));
        EXPECT_EQ(isWater(px), c.water) << c.at.latitude << ", " << c.at.longitude;
    }
    // The view centred on the river west of the box: water from the left edge to the right.
    map->setZoomLevel(16.45);
    map->setCenterCoordinate({23.1025, 113.2505});
    RunLoop::main().runPending();
    const auto image = Snapshot::renderView(*map, 1);
    ASSERT_TRUE(image);
    for (int x = 0; x < 320; x += 8) EXPECT_TRUE(isWater(image->pixelAt(x, 240))) << x;
}

// Snapshots of the demo city with pins, a circle, a polygon and a route.
TEST_F(MapViewTest, SnapshotsOfTheDemoCity) {
    const auto route = MapGeography::route({MapRouteKind::Driving,
                                            "",
                                            {"", "", {23.1174, 113.2825}},
                                            "",
                                            {"", "", {23.1320, 113.2825}}});
    ASSERT_TRUE(route);
    const auto& pts = route->plans()[0].routes[0].points[0];
    map->addOverlay(MapPolyline::polylineWithCoordinates(pts.data(), pts.size()));
    map->addOverlay(std::make_shared<MapCircle>(CLLocationCoordinate2D{23.1250, 113.2850}, 400));
    const std::vector<CLLocationCoordinate2D> area{
        {23.131, 113.295}, {23.131, 113.305}, {23.136, 113.303}, {23.134, 113.296}};
    map->addOverlay(MapPolygon::polygonWithCoordinates(area.data(), area.size()));
    pin({23.11, 113.256}, "S001");
    pin({23.14, 113.3106}, "S040");
    pin({23.1256, 113.2794}, "S020");
    struct Shot {
        const char* name;
        double zoom;
        CLLocationCoordinate2D centre;
    };
    for (const Shot& shot :
         {Shot{"map_demo_city_z12", 12, kViewCentre}, Shot{"map_demo_city_z15", 15, kViewCentre},
          Shot{"map_demo_city_z18", 18, {23.1256, 113.2794}}}) {
        map->setZoomLevel(shot.zoom);
        map->setCenterCoordinate(shot.centre);
        RunLoop::main().runPending();
        const auto image = Snapshot::renderView(*map, 1);
        ASSERT_TRUE(image);
        EXPECT_FALSE(Snapshot::save(*map, shot.name, 1).empty());
        // A few pixels: the polyline's blue somewhere, the land colour in a corner region.
        bool blue = false;
        for (int y = 0; y < 480 && !blue; y += 2)
            for (int x = 0; x < 320 && !blue; x += 2) {
                const auto px = image->pixelAt(x, y);
                blue = px.blue > 200 && px.red < 90 && px.green < 160;
            }
        if (shot.zoom < 18) {
            EXPECT_TRUE(blue) << shot.name;
        }
    }
    // Zoom 18 over S020: the pin's red sits just above its point.
    const CGPoint p = map->convertCoordinate({23.1256, 113.2794});
    const auto image = Snapshot::renderView(*map, 1);
    const auto px = image->pixelAt(static_cast<int>(p.x), static_cast<int>(p.y - 34));
    EXPECT_GT(px.red, 180);
    EXPECT_LT(px.green, 100);
}

}  // namespace
