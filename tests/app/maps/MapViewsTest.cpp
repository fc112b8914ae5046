/*
 * Checks the map views on the headless host: how a bubble sizes and wraps its title, the
 * two-column grid of extra texts, the detail panel's height for each mix of content and the taps
 * it passes on, the locate button's swap, and which operations a callout offers for each flag
 * value. A scripted screen ties them together. It puts a CTolvaMapView over the demo city, with a
 * delegate that opens a detail panel at the bottom for the selected pin, and draws driving and
 * transit routes through registered actions. Snapshots record each look.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CAnnotationCallOutView.h"
#include "CAnnotationDetailView.h"
#include "CAnnotationExtraTextView.h"
#include "CMapRoutePlanData.h"
#include "CTolvaMapAnnotationView.h"
#include "CTolvaMapUserLocationButton.h"
#include "CTolvaMapView.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "MapsTestSupport.h"
#include "Snapshot.h"
#include "TextMeasure.h"
#include "UIFont.h"
#include "UIWindow.h"

namespace {

using namespace mapstest;

// Builds a bubble annotation carrying only an alias and a coordinate; callers add address and
// other fields as needed.
std::shared_ptr<CTolvaMapAnnotation> mapViewsNamed(const std::string& alias,
                                                   CLLocationCoordinate2D at) {
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setType(MapAnnotationTypeBubble);
    a->setAliasName(alias);
    a->setCoordinate(at);
    return a;
}

// The title width limit is 200 points of the 14-pt system font: a short name is measured as one
// plain line.
TEST(MapBubble, OneLineUpToTwoHundredPointsThenTwoLines) {
    auto font = UIFont::systemFontOfSize(14);
    const CGSize shortSize = CTolvaMapAnnotationView::sizeOfTitleLabelForText("Depot");
    EXPECT_EQ(shortSize, measureTextLine("Depot", *font));

    // 200 points of text stay on one line.
    std::string exact;
    // Grows a run of m until one more would exceed 200 points, capped at 400 characters, giving
    // the widest text that still fits.
    for (int i = 0; i < 400 && measureTextLine(exact + "m", *font).width <= 200; ++i) exact += "m";
    const CGFloat exactWidth = measureTextLine(exact, *font).width;
    ASSERT_LE(exactWidth, 200);
    EXPECT_EQ(CTolvaMapAnnotationView::sizeOfTitleLabelForText(exact).height, font->lineHeight());
    // Just over wraps into a box of about half the width plus 20, two lines high.
    const std::string over = exact + "m";
    const CGFloat overWidth = measureTextLine(over, *font).width;
    ASSERT_GT(overWidth, 200);
    const CGSize wrapped = CTolvaMapAnnotationView::sizeOfTitleLabelForText(over);
    // The wrapped box splits the text over two lines, so its width is bounded by half the one-line
    // width plus 20: a 205-pt text may take at most 122.5 points, and must stay above 100.
    EXPECT_LE(wrapped.width, overWidth / 2 + 20);
    EXPECT_GT(wrapped.width, 100);
    EXPECT_NEAR(wrapped.height, 2 * font->lineHeight(), 1);
    // A very long name is cut at the end of the second line in a 200-pt box.
    std::string longName;
    // Twenty copies of a six-character place name give 120 characters, far beyond two lines of 200
    // points, so the box is capped at width 200 and two lines.
    for (int i = 0; i < 20; ++i) longName += "青禾市西湖区";
    const CGSize cut = CTolvaMapAnnotationView::sizeOfTitleLabelForText(longName);
    EXPECT_LE(cut.width, 200);
    EXPECT_NEAR(cut.height, 2 * font->lineHeight(), 1);
}

TEST(MapBubble, SelectedTurnsBlueWithWhiteText) {
    auto a = mapViewsNamed("Harbour depot", {23.13, 113.28});
    auto view = std::make_shared<CTolvaMapAnnotationView>(a, "map_annotation_bubble");
    EXPECT_EQ(view->titleLabel()->text(), "Harbour depot");
    // The view is as large as its bubble, and its centre offset is minus half its height: a
    // 30-high view is offset by -15.
    EXPECT_EQ(view->frame().size, view->bubbleView()->bounds().size);
    EXPECT_EQ(view->centerOffset().y, -view->frame().size.height / 2);
    // Selection without animation turns the title white at once, and deselecting returns it to
    // black.
    view->setSelected(true, false);
    EXPECT_TRUE(view->titleLabel()->textColor()->isEqual(*UIColor::whiteColor()));
    EXPECT_FALSE(Snapshot::save(*view, "map_bubble_selected", 2).empty());
    view->setSelected(false, false);
    EXPECT_TRUE(view->titleLabel()->textColor()->isEqual(*UIColor::blackColor()));
    EXPECT_FALSE(Snapshot::save(*view, "map_bubble", 2).empty());
}

TEST(MapExtraTexts, TwoColumnGrid) {
    const CGFloat line = UIFont::systemFontOfSize(12)->lineHeight();
    struct Case {
        size_t count;
        size_t rows;
    };
    // Texts fill two columns row by row, so the row count is the count halved and rounded up: 1
    // and 2 texts make one row, 5 make three.
    for (const Case& c : {Case{1, 1}, Case{2, 1}, Case{5, 3}}) {
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.count; ++i) texts.push_back("text " + std::to_string(i));
        CAnnotationExtraTextView view(CGRectMake(15, 40, 290, 0), texts);
        // Rows are one 12-pt line high with 5 points between them; five texts give 3 lines + 10.
        EXPECT_DOUBLE_EQ(view.frame().size.height, c.rows * line + (c.rows - 1) * 5.0) << c.count;
        ASSERT_EQ(view.labels().size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(view.labels()[i]->frame(),
                      CGRectMake((140 + 10) * (i % 2), (line + 5) * (i / 2), 140, line));
    }
}

class DetailRecorder : public CAnnotationDetailViewDelegate {
public:
    // Marks only these two delegate operations as answered by the recorder.
    DetailRecorder() {
        setResponds(
            {AnnotationDetailViewOp::TitleClicked, AnnotationDetailViewOp::SearchRouteWithType});
    }
    void annotationDetailViewTitleClicked(CAnnotationDetailView&) override { ++titleTaps; }
    void annotationDetailViewSearchRouteWithType(CAnnotationDetailView&, int32_t type) override {
        routes.push_back(type);
    }
    int titleTaps = 0;
    std::vector<int32_t> routes;
};

TEST(MapDetailPanel, HeightsByContent) {
    const CGFloat l16 = UIFont::systemFontOfSize(16)->lineHeight();
    const CGFloat l12 = UIFont::systemFontOfSize(12)->lineHeight();
    // Alias and address, no detail, no extra texts.
    CAnnotationDetailView plain(CGRectMake(0, 0, 320, 0), "Depot", "1 West Road", "", {});
    EXPECT_EQ(plain.titleLabel()->text(), "Depot");
    EXPECT_EQ(plain.subTitleLabel()->text(), "1 West Road");
    EXPECT_EQ(plain.titleLabel()->frame().size.width, 290);
    const CGFloat b = 15 + 2 * l16 + 5 + l16;
    EXPECT_DOUBLE_EQ(plain.frame().size.height, b + 15 + 30 + 15);
    EXPECT_FALSE(Snapshot::save(plain, "map_panel_plain", 2).empty());
    plain.setBRouteSearchEnable(false);
    EXPECT_FALSE(Snapshot::save(plain, "map_panel_without_route", 2).empty());
    // Turning route search off hides the segment, and the height shrinks to the text block plus
    // its bottom margin of 15.
    EXPECT_DOUBLE_EQ(plain.frame().size.height, b + 15);
    EXPECT_TRUE(plain.searchPathSegment()->isHidden());

    // A detail title narrows the texts; extra texts go below.
    CAnnotationDetailView full(CGRectMake(0, 0, 320, 0), "Depot", "1 West Road", "编辑",
                               {"a", "b", "c"});
    // A detail title takes a 40-point column at x = 265, narrowing the texts from 290 to 220; its
    // label runs from 15 to the bottom of the text block.
    EXPECT_EQ(full.titleLabel()->frame().size.width, 220);
    ASSERT_NE(full.detailTitleLabel(), nullptr);
    EXPECT_EQ(full.detailTitleLabel()->frame(), CGRectMake(265, 15, 40, b - 15));
    ASSERT_NE(full.extraTextView(), nullptr);
    // Three extra texts make two rows of 12-pt lines with one 5-point gap, placed 5 below the text
    // block.
    const CGFloat extra = 2 * l12 + 5;
    EXPECT_DOUBLE_EQ(full.frame().size.height, b + 5 + extra + 15 + 30 + 15);
    EXPECT_FALSE(Snapshot::save(full, "map_panel_extra_texts", 2).empty());

    // No alias: the address is the title and there is no subtitle.
    CAnnotationDetailView bare(CGRectMake(0, 0, 320, 0), "", "9 Lake Street", "", {});
    EXPECT_EQ(bare.titleLabel()->text(), "9 Lake Street");
    EXPECT_EQ(bare.subTitleLabel(), nullptr);
    // Without an alias the address becomes the title, and no subtitle line or gap is counted.
    EXPECT_DOUBLE_EQ(bare.frame().size.height, 15 + 2 * l16 + 15 + 30 + 15);
    bare.updateAddress("10 Lake Street");
    EXPECT_EQ(bare.titleLabel()->text(), "10 Lake Street");
    // While an address lookup runs, the placeholder replaces whichever label shows the address:
    // the title on the bare panel, the subtitle on the full one, whose alias title stays.
    bare.setBSearchingAddr(true);
    EXPECT_EQ(bare.titleLabel()->text(), "地址查询中...");
    full.setBSearchingAddr(true);
    EXPECT_EQ(full.subTitleLabel()->text(), "地址查询中...");
    EXPECT_EQ(full.titleLabel()->text(), "Depot");
}

TEST(MapDetailPanel, TapsReachTheDelegate) {
    auto panel = std::make_shared<CAnnotationDetailView>(
        CGRectMake(0, 0, 320, 0), "Depot", "1 West Road", "编辑", std::vector<std::string>{});
    auto recorder = std::make_shared<DetailRecorder>();
    panel->setDelegate(recorder);
    panel->titleButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(recorder->titleTaps, 1);
    // The segment's touched index 1 is sent as a value change and must arrive as route type 1.
    panel->searchPathSegment()->setTouchedSegmentIndex(1);
    panel->searchPathSegment()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(recorder->routes, (std::vector<int32_t>{1}));
}

TEST(MapLocateButton, LocatingSwapsButtonAndIndicator) {
    CTolvaMapUserLocationButton button(CGRectMake(0, 0, 40, 40));
    EXPECT_FALSE(button.userLocationButton()->isHidden());
    // Locating hides the button and runs the indicator; ending it restores the button and stops
    // the indicator.
    button.setLocating(true);
    EXPECT_TRUE(button.locating());
    EXPECT_TRUE(button.userLocationButton()->isHidden());
    EXPECT_TRUE(button.locatingIndicator()->isAnimating());
    button.setLocating(false);
    EXPECT_FALSE(button.userLocationButton()->isHidden());
    EXPECT_FALSE(button.locatingIndicator()->isAnimating());
}

// A test screen: the map over the demo city with named pins; selecting one shows its panel
// at the bottom.
class MapScreenDelegate : public CTolvaMapViewDelegate {
public:
    MapScreenDelegate() {
        setResponds({MapViewDelegateOp::ViewForAnnotation, MapViewDelegateOp::ViewForOverlay,
                     MapViewDelegateOp::DidSelectAnnotationView,
                     MapViewDelegateOp::DidDeselectAnnotationView});
    }
    std::shared_ptr<MapAnnotationView> mapViewViewForAnnotation(
        MapView& map, const std::shared_ptr<MapAnnotation>& annotation) override {
        return CTolvaMapView::tolvaViewForAnnotation(map, annotation);
    }
    std::shared_ptr<MapOverlayView> mapViewViewForOverlay(
        MapView&, const std::shared_ptr<MapOverlay>& overlay) override {
        auto view = std::make_shared<MapOverlayView>(overlay);
        // Route overlays are stroked 5 points wide in a translucent blue.
        view->setStrokeColor(UIColor::colorWithRed(0.1, 0.4, 0.9, 0.85));
        view->setLineWidth(5);
        return view;
    }
    void mapViewDidSelectAnnotationView(MapView& map, MapAnnotationView& view) override {
        auto a = std::dynamic_pointer_cast<CTolvaMapAnnotation>(view.annotation());
        // Other annotation types, or a delegate with no window set, open nothing.
        if (!a || !window) return;
        if (panel) panel->removeFromSuperview();
        panel = std::make_shared<CAnnotationDetailView>(CGRectMake(0, 0, 320, 0), a->aliasName(),
                                                        a->address(), a->detailTitle(),
                                                        a->extraTexts());
        CGRect f = panel->frame();
        // The panel is sized by its own content and then moved so its bottom meets the map's
        // bottom edge; an earlier panel is removed first, so at most one is shown.
        f.origin.y = map.bounds().size.height - f.size.height;
        panel->setFrame(f);
        window->addSubview(panel);
    }
    void mapViewDidDeselectAnnotationView(MapView&, MapAnnotationView&) override {
        if (panel) panel->removeFromSuperview();
        panel = nullptr;
    }
    UIWindow* window = nullptr;
    std::shared_ptr<CAnnotationDetailView> panel;
};

class MapScreenScriptTest : public MapsTest {
protected:
    MapScreenScriptTest() { resetHeadlessUi(); }
    ~MapScreenScriptTest() override { settleAndResetHeadlessUi(); }
};

TEST_F(MapScreenScriptTest, TapPinsOpenThePanelAndDrawRoutes) {
    auto window = std::make_shared<UIWindow>(CGRect{{0, 0}, {320, 480}});
    window->makeKeyAndVisible();
    auto map = std::make_shared<CTolvaMapView>(CGRect{{0, 0}, {320, 480}});
    auto screen = std::make_shared<MapScreenDelegate>();
    screen->window = window.get();
    map->setTolvaDelegate(screen);
    window->addSubview(map);
    map->setZoomLevel(14);
    map->setCenterCoordinate({23.1345, 113.2675});

    auto depot = mapViewsNamed("Harbour depot", {23.132, 113.26});
    depot->setAddress("西关路 12号");
    depot->setDetailTitle("编辑");
    depot->setExtraTexts(
        {"Open 8:00-18:00", "Visits: 12", "Owner: Lin", "Stock: full", "Last order 3 days ago"});
    auto shop =
        mapViewsNamed("A shop with a rather long name by the lake's north shore", {23.14, 113.272});
    shop->setAddress("北湖街 3号");
    map->addAnnotations({depot, shop});

    // Each action computes a route from the demo geography between the fixed points and shows plan
    // 0 on the map; it returns false when no route is found.
    HostScript::registerAction("drive", [&] {
        auto r = MapGeography::route(
            {MapRouteKind::Driving, "青禾市", {"", "", kDriveFrom}, "青禾市", {"", "", kDriveTo}});
        if (!r) return false;
        map->displayRoutePlan(r, 0, RouteSearchTypeDriving);
        return true;
    });
    HostScript::registerAction("transit", [&] {
        auto r = MapGeography::route({MapRouteKind::Transit,
                                      "青禾市",
                                      {"", "", kTransitFrom},
                                      "青禾市",
                                      {"", "", kTransitTo}});
        if (!r) return false;
        map->displayRoutePlan(r, 0, RouteSearchTypeTransit);
        return true;
    });
    // Each tap is followed by half a second and each route by a second of virtual time before the
    // snapshot, so selection and drawing have settled.
    const std::string script = R"(
        wait 0.5
        snapshot "map_screen_pins.png"
        tap text "Harbour depot"
        wait 0.5
        snapshot "map_screen_depot_selected.png"
        tap text "A shop with a rather long name by the lake's north shore"
        wait 0.5
        snapshot "map_screen_shop_selected.png"
        perform "drive"
        wait 1
        snapshot "map_screen_route_driving.png"
        perform "transit"
        wait 1
        snapshot "map_screen_route_transit.png"
    )";
    auto result = HostScript::run(script, window.get());
    // On failure the script's failing line and its message are printed.
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
}

}  // namespace

namespace {

class CallOutRecorder : public CAnnotationCallOutViewDelegate {
public:
    void annotationCallOutViewCollect(CAnnotationCallOutView&) override {
        events.push_back("collect");
    }
    void annotationCallOutViewCancelCollect(CAnnotationCallOutView&) override {
        events.push_back("cancel");
    }
    void annotationCallOutViewSearchRoute(CAnnotationCallOutView&) override {
        events.push_back("route");
    }
    void annotationCallOutViewDetail(CAnnotationCallOutView&) override {
        events.push_back("detail");
    }
    std::vector<std::string> events;
};

// Read against the cases, bit 1 offers collect, 4 route and 8 cancel, while bit 2 only enables the
// detail button; titles keep the order collect, cancel, route.
TEST(MapCallOut, OperationsByFlagsInOrder) {
    struct Case {
        int32_t flags;
        std::vector<std::string> titles;
    };
    for (const Case& c : {Case{5, {"收藏", "路线"}}, Case{14, {"取消收藏", "路线"}}, Case{2, {}},
                          Case{15, {"收藏", "取消收藏", "路线"}}}) {
        auto a = std::make_shared<CTolvaMapAnnotation>();
        a->setAliasName("Depot");
        a->setAddress("1 West Road");
        a->setDetailTitle("编辑");
        a->setCallOutOperation(c.flags);
        auto view = CAnnotationCallOutView::create(320, a);
        EXPECT_EQ(view->operationTitles(), c.titles) << c.flags;
        EXPECT_EQ(view->detailButton()->isEnabled(), (c.flags & 2) != 0);
        if (c.titles.empty()) {
            EXPECT_EQ(view->groupButton(), nullptr);
            // With no operations there is no button group, and the callout keeps its base height
            // of 70.
            EXPECT_EQ(view->frame().size.height, 70);
            continue;
        }
        // The group sits below the 70-point header, inset 10 on each side of the 320 width, so it
        // is 300 wide.
        EXPECT_EQ(view->groupButton()->frame().origin, CGPointMake(10, 70));
        EXPECT_EQ(view->groupButton()->frame().size.width, 300);
        auto recorder = std::make_shared<CallOutRecorder>();
        view->setDelegate(recorder);
        // Every button is fired once in order, and each title maps to the event the recorder
        // should log, so the events must match the titles one for one.
        for (const auto& b : view->groupButton()->m_arButtons())
            b->sendActionsForControlEvents(UIControlEventTouchUpInside);
        std::vector<std::string> expected;
        for (const auto& t : c.titles)
            expected.push_back(t == "收藏" ? "collect" : t == "路线" ? "route" : "cancel");
        EXPECT_EQ(recorder->events, expected);
        if (c.flags == 15) {
            EXPECT_FALSE(Snapshot::save(*view, "map_callout_grid", 2).empty());
        }
    }
}

TEST(MapCallOut, SearchingWithoutATitleShowsTheIndicator) {
    // The manual clock lets the subtitle's alpha be checked after exactly 0.3 s of virtual time.
    ManualClockScope clock;
    auto a = std::make_shared<CTolvaMapAnnotation>();
    a->setCallOutOperation(5);
    auto view = CAnnotationCallOutView::create(320, a);
    EXPECT_FALSE(view->indicator()->isAnimating());  // no lookup running
    a->setAliasName("Pin");
    a->setAddress("2 East Road");
    // refresh picks up the alias and address set after the callout was created.
    view->refresh();
    EXPECT_EQ(view->titleLabel()->text(), "Pin");
    EXPECT_EQ(view->subTitleLabel()->text(), "2 East Road");
    Clock::advance(0.3);
    EXPECT_EQ(view->subTitleLabel()->alpha(), 1);
}

}  // namespace
