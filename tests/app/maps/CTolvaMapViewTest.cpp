/*
 * Tests for CTolvaMapView on a headless UI. A fixture puts a 320 by 480 map in a key window at
 * zoom 14 and makes a recorder its delegate. The map's own factory supplies annotation views, and
 * route overlays are drawn in blue. The tests check fitting rectangles and padding, centring,
 * filtering of bad annotations, drawing of driving, transit and incomplete route plans, views
 * chosen by annotation type, and the pin drop and store fade run on the test clock. A last test
 * checks the image rotation helper.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CCollectedAnnotation.h"
#include "CMapRoutePlanData.h"
#include "CTolvaMapView.h"
#include "HeadlessUiState.h"
#include "MapGeometry.h"
#include "MapIcons.h"
#include "MapsTestSupport.h"
#include "Snapshot.h"
#include "UIImageInternalMethod.h"
#include "UIWindow.h"

namespace {

using namespace mapstest;

// Gives the map the program's views and draws route lines in blue.
class TolvaMapViewRecorder : public CTolvaMapViewDelegate {
public:
    TolvaMapViewRecorder() {
        // The registered operations match the three overrides below: annotation views, overlay
        // views and long clicks.
        setResponds({MapViewDelegateOp::ViewForAnnotation, MapViewDelegateOp::ViewForOverlay});
        setTolvaResponds({TolvaMapViewOp::OnLongClick});
    }
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView& map, const std::shared_ptr<MapAnnotation>& annotation) override {
        // Uses the map's static factory, so the views the tests inspect are the ones the map
        // builds for each type.
        return CTolvaMapView::tolvaViewForAnnotation(map, annotation);
    }
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>& overlay) override {
        auto view = std::make_shared<MapOverlayView>(overlay);
        // A 0.85 alpha blue stroke, 5 points wide, for every overlay, including the route
        // polylines.
        view->setStrokeColor(UIColor::colorWithRed(0.1, 0.4, 0.9, 0.85));
        view->setLineWidth(5);
        return view;
    }
    void tolvaMapViewOnLongClick(CTolvaMapView&, const CLLocationCoordinate2D& c) override {
        // Keeps each long-click coordinate in the order received.
        longClicks.push_back(c);
    }
    std::vector<CLLocationCoordinate2D> longClicks;
};

class TolvaMapViewTest : public MapsTest {
protected:
    TolvaMapViewTest() {
        // The headless state is reset before any window exists. The map gets the recorder before
        // it joins the window, and is then placed at zoom 14 over the point most pins below use.
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(CGRect{{0, 0}, {320, 480}});
        window->makeKeyAndVisible();
        map = std::make_shared<CTolvaMapView>(CGRect{{0, 0}, {320, 480}});
        map->setTolvaDelegate(recorder);
        window->addSubview(map);
        map->setZoomLevel(14);
        map->setCenterCoordinate({23.13, 113.28});
    }
    // Lets pending UI work finish, then resets, so animations from one test do not leak into the
    // next.
    ~TolvaMapViewTest() override { settleAndResetHeadlessUi(); }

    // Keeps only route annotations, in the map's order, so tests can index start, steps and end by
    // position.
    std::vector<std::shared_ptr<CTolvaRouteAnnotation>> markers() const {
        std::vector<std::shared_ptr<CTolvaRouteAnnotation>> out;
        for (const auto& a : map->annotations())
            if (auto r = std::dynamic_pointer_cast<CTolvaRouteAnnotation>(a)) out.push_back(r);
        return out;
    }
    // Null unless there is exactly one overlay and it is a polyline. Route drawing is expected to
    // leave a single line.
    std::shared_ptr<MapPolyline> polyline() const {
        return map->overlays().size() == 1
                   ? std::dynamic_pointer_cast<MapPolyline>(map->overlays()[0])
                   : nullptr;
    }

    // A member initialiser, so the recorder already exists when the constructor body calls
    // setTolvaDelegate.
    std::shared_ptr<TolvaMapViewRecorder> recorder = std::make_shared<TolvaMapViewRecorder>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CTolvaMapView> map;
};

// Builds a plain annotation whose integer type picks its view kind.
std::shared_ptr<CTolvaMapAnnotation> tolvaViewPin(CLLocationCoordinate2D at, int32_t type) {
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setCoordinate(at);
    a->setType(type);
    return a;
}

TEST_F(TolvaMapViewTest, FittingOneAnnotationAsksForAZeroRectangleWithTheMargins) {
    // Each inset is widened by 10 in the padding: top 50 becomes 60, left 5 becomes 15, bottom 120
    // becomes 130, right 5 becomes 15.
    map->setCurEdgeInsets({50, 5, 120, 5});
    auto one = tolvaViewPin({23.13, 113.28}, 0);
    // A single annotation gives a rectangle with no size at its own map point, and an empty list
    // gives no rectangle.
    auto rect = CTolvaMapView::fittingRectForAnnotations({one});
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->size.width, 0);
    EXPECT_EQ(rect->size.height, 0);
    EXPECT_EQ(rect->origin, MapPointForCoordinate({23.13, 113.28}));
    const UIEdgeInsets padding = map->fittingPadding();
    EXPECT_EQ(padding.top, 60);
    EXPECT_EQ(padding.left, 15);
    EXPECT_EQ(padding.bottom, 130);
    EXPECT_EQ(padding.right, 15);
    EXPECT_FALSE(CTolvaMapView::fittingRectForAnnotations({}));

    // Two points: from the north-west corner to the south-east one.
    auto two = CTolvaMapView::fittingRectForAnnotations(
        {tolvaViewPin({23.10, 113.30}, 0), tolvaViewPin({23.15, 113.25}, 0)});
    ASSERT_TRUE(two);
    // The origin takes the highest latitude, 23.15, and the lowest longitude, 113.25, from
    // different pins, so it is the north-west corner.
    EXPECT_EQ(two->origin, MapPointForCoordinate({23.15, 113.25}));
    EXPECT_GT(two->size.width, 0);
    EXPECT_GT(two->size.height, 0);

    // After a second of animation both corners must lie inside the padded frame: x from 15 to 305
    // and y from 60 to 350, with a 1e-6 tolerance.
    map->adjustVisibleAreaWithAnnotations(
        {tolvaViewPin({23.10, 113.30}, 0), tolvaViewPin({23.15, 113.25}, 0)});
    RunLoop::main().runFor(1);
    const CGPoint nw = map->convertCoordinate({23.15, 113.25});
    const CGPoint se = map->convertCoordinate({23.10, 113.30});
    EXPECT_GE(nw.x, 15 - 1e-6);
    EXPECT_GE(nw.y, 60 - 1e-6);
    EXPECT_LE(se.x, 320 - 15 + 1e-6);
    EXPECT_LE(se.y, 480 - 130 + 1e-6);
}

TEST_F(TolvaMapViewTest, CentringUsesATwoHundredthDegreeSpan) {
    // The centre must be exact. Only the span is loose, because the map snaps to its own zoom
    // steps.
    map->adjustVisibleAreaWithCoordine({23.12, 113.29}, false);
    const MapCoordinateRegion region = map->region();
    EXPECT_NEAR(region.center.latitude, 23.12, 1e-6);
    EXPECT_NEAR(region.center.longitude, 113.29, 1e-6);
    // The map shows at least the span asked for, at its own zoom steps.
    EXPECT_GE(region.span.longitudeDelta + 1e-9, 0.02 * 0.5);
    EXPECT_LE(std::min(region.span.latitudeDelta, region.span.longitudeDelta), 0.02 * 2.01);
}

TEST_F(TolvaMapViewTest, AnnotationsWithoutARealCoordinateAreNotAdded) {
    // A NaN latitude, an infinite longitude and a null entry are all dropped, so only the finite
    // pin is added.
    map->addAnnotations({tolvaViewPin({NAN, 113.2}, 2), tolvaViewPin({23.1, INFINITY}, 2),
                         tolvaViewPin({23.13, 113.28}, 2), nullptr});
    EXPECT_EQ(map->annotations().size(), 1u);
    map->removeAllAnnotation();
    EXPECT_TRUE(map->annotations().empty());
}

TEST_F(TolvaMapViewTest, DrivingRouteHasStartStepsEndAndOneLine) {
    MapRouteRequest request{MapRouteKind::Driving,
                            "青禾市",
                            {"青禾市", "a", kDriveFrom},
                            "青禾市",
                            {"青禾市", "b", kDriveTo}};
    auto result = MapGeography::route(request);
    ASSERT_TRUE(result);
    // Index 3 still draws plans()[0], and every check below compares against that plan.
    map->displayRoutePlan(result, 3, RouteSearchTypeDriving);  // the first plan whatever the index
    const MapRouteSegment& route = result->plans()[0].routes[0];
    auto all = markers();
    // One marker per step plus start and end. Steps keep their order, and a step's degree is its
    // direction times 30, so direction 3 gives 90.
    ASSERT_EQ(all.size(), route.steps.size() + 2);
    EXPECT_EQ(all.front()->type(), RouteAnnotationTypeStart);
    EXPECT_EQ(all.front()->title(), "起点");
    EXPECT_EQ(all.front()->coordinate(), result->startNode().pt);
    EXPECT_EQ(all.back()->type(), RouteAnnotationTypeEnd);
    EXPECT_EQ(all.back()->title(), "终点");
    for (size_t i = 0; i < route.steps.size(); ++i) {
        EXPECT_EQ(all[i + 1]->type(), RouteAnnotationTypeStep);
        EXPECT_EQ(all[i + 1]->degree(), route.steps[i].direction * 30);
        EXPECT_EQ(all[i + 1]->title(), route.steps[i].instruction);
    }
    // The single polyline joins every part of the segment, so its point count is the sum of the
    // part sizes.
    size_t count = 0;
    for (const auto& part : route.points) count += part.size();
    ASSERT_NE(polyline(), nullptr);
    ASSERT_EQ(polyline()->pointCount(), count);
    EXPECT_EQ(polyline()->points()[0], MapPointForCoordinate(route.points[0][0]));
    RunLoop::main().runFor(1);
    // Saved after a second of settling, so the snapshot shows the finished views.
    EXPECT_FALSE(Snapshot::save(*map, "map_route_driving", 1).empty());

    // Drawing again replaces everything.
    map->displayRoutePlan(result, 0, RouteSearchTypeWalking);
    EXPECT_EQ(markers().size(), route.steps.size() + 2);
    EXPECT_EQ(map->overlays().size(), 1u);
    map->displayRoutePlan(result, 0, 7);
    EXPECT_TRUE(map->annotations().empty());
    EXPECT_TRUE(map->overlays().empty());
}

TEST_F(TolvaMapViewTest, TransitRouteAlternatesWalksAndLinesWithStops) {
    MapRouteRequest request{
        MapRouteKind::Transit, "青禾市", {"", "", kTransitFrom}, "青禾市", {"", "", kTransitTo}};
    auto result = MapGeography::route(request);
    ASSERT_TRUE(result);
    const MapRoutePlan& plan = result->plans()[0];
    ASSERT_FALSE(plan.lines.empty());
    map->displayRoutePlan(result, 0, RouteSearchTypeTransit);
    auto all = markers();
    // Start and end come first. Each line then adds its boarding stop, titled with the line's tip,
    // and its alighting marker, titled with the tip of the walk that follows, routes[i + 1].
    ASSERT_EQ(all.size(), 2 + 2 * plan.lines.size());
    EXPECT_EQ(all[0]->type(), RouteAnnotationTypeStart);
    EXPECT_EQ(all[1]->type(), RouteAnnotationTypeEnd);
    size_t count = 0;
    for (size_t i = 0; i < plan.lines.size(); ++i) {
        // A nonzero line type marks a rail stop, and zero marks a bus stop.
        const int32_t stop = plan.lines[i].type ? RouteAnnotationTypeRail : RouteAnnotationTypeBus;
        EXPECT_EQ(all[2 + 2 * i]->type(), stop);
        EXPECT_EQ(all[2 + 2 * i]->title(), plan.lines[i].tip);
        EXPECT_EQ(all[2 + 2 * i]->coordinate(), plan.lines[i].getOnStop.pt);
        EXPECT_EQ(all[3 + 2 * i]->title(), plan.routes[i + 1].tip);
        EXPECT_EQ(all[3 + 2 * i]->coordinate(), plan.lines[i].getOffStop.pt);
        count += plan.lines[i].points.size();
    }
    // The polyline holds the points of every line and every walking segment together.
    for (const auto& segment : plan.routes)
        for (const auto& part : segment.points) count += part.size();
    ASSERT_NE(polyline(), nullptr);
    EXPECT_EQ(polyline()->pointCount(), count);
    RunLoop::main().runFor(1);
    EXPECT_FALSE(Snapshot::save(*map, "map_route_transit", 1).empty());
}

TEST_F(TolvaMapViewTest, BrokenPlansDrawWhatTheyHave) {
    MapRoutePlan bare;
    bare.startPt = kTransitFrom;
    bare.endPt = kTransitTo;
    // A plan with only start and end points still gives both markers and one polyline with no
    // points.
    map->displayTransitRoutePlan(bare);
    EXPECT_EQ(markers().size(), 2u);
    ASSERT_NE(polyline(), nullptr);
    EXPECT_EQ(polyline()->pointCount(), 0u);

    // Lines without their walking segments, empty point arrays, a NaN point.
    MapRoutePlan odd = bare;
    MapRouteLine line;
    line.tip = "1路";
    line.points = {kTransitFrom, {NAN, 1}, kTransitTo};
    line.getOnStop.pt = kTransitFrom;
    line.getOffStop.pt = kTransitTo;
    // Two identical lines give 2 + 2 * 2 = 6 markers. Each line's three points lose the NaN one,
    // so 2 * 2 = 4 points, and the empty part adds none.
    odd.lines = {line, line};
    odd.routes.resize(1);
    odd.routes[0].points = {{}};
    map->displayTransitRoutePlan(odd);
    EXPECT_EQ(markers().size(), 6u);
    EXPECT_EQ(polyline()->pointCount(), 4u);

    // A driving result without plans, segments or points.
    auto empty = std::make_shared<MapRouteResult>("x", std::vector<MapRoutePlan>{},
                                                  MapPlanNode{"", "", kDriveFrom},
                                                  MapPlanNode{"", "", kDriveTo});
    map->displayRoutePlan(empty, 0, RouteSearchTypeDriving);
    EXPECT_EQ(markers().size(), 2u);
    EXPECT_EQ(polyline()->pointCount(), 0u);
    MapRoutePlan noRoutes;
    auto segmentless = std::make_shared<MapRouteResult>("x", std::vector<MapRoutePlan>{noRoutes},
                                                        MapPlanNode{}, MapPlanNode{});
    // A plan with no segments still gets its two markers.
    map->displayRoutePlan(segmentless, 0, RouteSearchTypeWalking);
    EXPECT_EQ(markers().size(), 2u);
    // An index past the plan list clears the map for transit, and so does a null result. This
    // differs from the driving fallback to plan 0 above.
    map->displayRoutePlan(segmentless, 5, RouteSearchTypeTransit);  // no such plan
    EXPECT_TRUE(map->annotations().empty());
    map->displayRoutePlan(nullptr, 0, RouteSearchTypeDriving);
    EXPECT_TRUE(map->annotations().empty());
}

// Pairs a type with the expected reuse identifier, where an empty string means no view.
struct TolvaViewKindCase {
    int32_t type;
    const char* identifier;  // "" for no view
};

TEST_F(TolvaMapViewTest, ViewsByKind) {
    // Types 4 and 7 get no view. Every other view has an image, no callout, and is raised by half
    // its height so its bottom rests on the point.
    for (const TolvaViewKindCase& c : {TolvaViewKindCase{0, "map_annotation_insertblue"},
                                       {1, "map_annotation_fakeinsert"},
                                       {2, "map_annotation_store"},
                                       {3, "map_annotation_collected"},
                                       {4, ""},
                                       {5, "icon_center_point"},
                                       {7, ""}}) {
        auto view =
            CTolvaMapView::tolvaViewForAnnotation(*map, tolvaViewPin({23.13, 113.28}, c.type));
        if (!*c.identifier) {
            EXPECT_EQ(view, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(view, nullptr) << c.type;
        EXPECT_EQ(view->reuseIdentifier(), c.identifier);
        EXPECT_NE(view->image(), nullptr);
        EXPECT_EQ(view->centerOffset().y, -view->bounds().size.height / 2);
        EXPECT_FALSE(view->canShowCallout());
    }
    // Type 6 is only checked here, through annotationIdentifier.
    EXPECT_EQ(CTolvaMapView::annotationIdentifier(6), "map_annotation_bubble");
    for (const TolvaViewKindCase& c : {TolvaViewKindCase{0, "start_node"},
                                       {1, "end_node"},
                                       {2, "bus_node"},
                                       {3, "rail_node"},
                                       {4, "route_node"},
                                       {5, "waypoint_node"},
                                       {6, ""},
                                       {-1, ""}}) {
        // Route types 0 to 5 map to node identifiers, while 6 and -1 get no view. Only start and
        // end (types 0 and 1) are lifted by half their height; the other markers stay centred.
        auto marker = std::make_shared<CTolvaRouteAnnotation>(c.type, kDriveFrom, "m", 90);
        auto view = CTolvaMapView::tolvaViewForAnnotation(*map, marker);
        if (!*c.identifier) {
            EXPECT_EQ(view, nullptr) << c.type;
            continue;
        }
        ASSERT_NE(view, nullptr) << c.type;
        EXPECT_EQ(view->reuseIdentifier(), c.identifier);
        const CGFloat offset = c.type <= 1 ? -view->bounds().size.height / 2 : 0;
        EXPECT_EQ(view->centerOffset().y, offset) << c.type;
    }
}

TEST_F(TolvaMapViewTest, PinsDropInAndStoresFadeInOnTheClock) {
    auto pin = tolvaViewPin({23.13, 113.28}, MapAnnotationTypeInserted);
    auto store = tolvaViewPin({23.131, 113.281}, MapAnnotationTypeStore);
    map->addAnnotations({pin, store});
    // Runs pending work so both views exist before the clock moves.
    RunLoop::main().runPending();
    auto pinView = map->viewForAnnotation(pin);
    auto storeView = map->viewForAnnotation(store);
    ASSERT_TRUE(pinView && storeView);
    // Halfway through the quarter second the store is half faded in and the pin half grown.
    Clock::advance(0.125);
    EXPECT_NEAR(storeView->layer()->presentationLayer()->opacity(), 0.5, 0.2);
    const double d = storeView->layer()->presentationLayer()->opacity();
    EXPECT_GT(d, 0.05);
    EXPECT_LT(d, 0.95);
    const double grown = pinView->layer()->presentationLayer()->affineTransform().d;
    EXPECT_GT(grown, 0.05);
    EXPECT_LT(grown, 0.95);
    // The clock is now at 0.325 s, past the end. Both animations are complete and the store's
    // alpha has reached 1.
    Clock::advance(0.2);
    RunLoop::main().runPending();
    EXPECT_EQ(storeView->layer()->presentationLayer()->opacity(), 1);
    EXPECT_EQ(pinView->layer()->presentationLayer()->affineTransform().d, 1);
    EXPECT_EQ(storeView->alpha(), 1);
    // The dropped pin stands on its point.
    const CGPoint at = map->convertCoordinate(pin->coordinate());
    // The bottom of the pin's frame sits on the coordinate's screen y.
    EXPECT_NEAR(pinView->frame().origin.y + pinView->frame().size.height, at.y, 1e-6);
}

TEST(ImageRotation, TurnsAnAsymmetricImageByRightAngles) {
    // A 4 x 4 image: red at the top-left pixel, green at the one right of it.
    auto context = CGContext::createBitmap(CGSizeMake(4, 4), false, 1);
    context->setRGBFillColor(1, 0, 0, 1);
    context->fillRect(CGRectMake(0, 0, 1, 1));
    context->setRGBFillColor(0, 1, 0, 1);
    context->fillRect(CGRectMake(1, 0, 1, 1));
    auto image = UIImage::imageWithCGImage(context->makeImage(), 1);
    struct Turn {
        float degrees;
        int redX, redY, greenX, greenY;
    };
    // Expected spots for red (0,0) and green (1,0) with y pointing down. At 90 degrees they move
    // to (3,0) and (3,1), at 180 to (3,3) and (2,3), and at 270 to (0,3) and (0,2).
    for (const Turn& t : {Turn{0, 0, 0, 1, 0}, Turn{90, 3, 0, 3, 1}, Turn{180, 3, 3, 2, 3},
                          Turn{270, 0, 3, 0, 2}}) {
        auto turned = UIImageInternalMethod::imageRotatedByDegrees(image, t.degrees);
        ASSERT_NE(turned, nullptr);
        const CGImage& px = *turned->cgImage();
        ASSERT_EQ(px.width(), 4);
        EXPECT_GT(px.pixelAt(t.redX, t.redY).red, 200) << t.degrees;
        EXPECT_LT(px.pixelAt(t.redX, t.redY).green, 50) << t.degrees;
        EXPECT_GT(px.pixelAt(t.greenX, t.greenY).green, 200) << t.degrees;
        // Pixel (2,2) was never painted and must stay fully transparent after every turn.
        EXPECT_EQ(px.pixelAt(2, 2).alpha, 0) << t.degrees;
    }
    // A null image gives a null result.
    EXPECT_EQ(UIImageInternalMethod::imageRotatedByDegrees(nullptr, 90), nullptr);
}

}  // namespace
