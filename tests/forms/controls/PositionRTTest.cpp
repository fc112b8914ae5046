// The position control and its attribute on the manual clock, with scripted fixes and
// addresses: the value's text and its time, stored values, the states from the first fix to
// the address, failures and refusals, the modes and the map, a hidden control, and the map
// screen opened by its class name (a recording stand-in registered here) reporting a new place.

#include <gtest/gtest.h>

#include "CLLocationManager.h"
#include "CPositionRT.h"
#include "CPositioningHelper.h"
#include "CRichTextFrameAtt.h"
#include "CSwitchViewParam.h"
#include "CVclClass.h"
#include "CViewBaseViewController.h"
#include "FormControlsTestSupport.h"
#include "MapSearch.h"
#include "NetworkReachability.h"
#include "Snapshot.h"

namespace {

using namespace formctrl;

// 2013-09-03 09:05:07 in Shanghai.
constexpr double kPositionRTMorning = 1378170307;

// SetUp pins the clock and replaces fix and address sources with scripted ones. It forces the
// network reachable, enables location services, opens the positioning service and registers the
// map screen class. TearDown reverses these and switches location services back on, because one
// test turns them off.
class PositionRTTest : public FormControlsTest {
protected:
    void SetUp() override {
        FormControlsTest::SetUp();
        Clock::installManual(kPositionRTMorning);
        UserLocationService::setFixSource(fixes);
        MapSearch::setProvider(searches);
        NetworkReachability::overrideAllFlags(kNetworkReachabilityFlagsReachable);
        CLLocationManager::setLocationServicesEnabled(true);
        CPositioningHelper::openService();
        CVclClass::registerClass<FakeMapScreen>(CPositionRT::kMapScreenClass);
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(root);
    }
    void TearDown() override {
        // A map still presented would outlive the root, so it is dismissed before the clock
        // settles and the root goes.
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        settleClock(1);
        window->setRootViewController(nullptr);
        root.reset();
        CPositioningHelper::closeService();
        UserLocationService::setFixSource(nullptr);
        MapSearch::setProvider(nullptr);
        NetworkReachability::overrideAllFlags(std::nullopt);
        CLLocationManager::setLocationServicesEnabled(true);
        FormControlsTest::TearDown();
    }
    // Builds a one-control page whose element has key "pos". The caller's attributes, such as m
    // and v, are spliced into that element.
    std::shared_ptr<CPositionRT> showPosition(const std::string& attributes) {
        page = show("<f t=\"定位\"><cg i=\"pos\" k=\"pos\" c=\"拜访位置\" vi=\"1\" " + attributes +
                    "/></f>");
        auto control = ctrl<CPositionRT>(*page, "pos");
        EXPECT_TRUE(control);
        return control;
    }
    // Every reverse lookup answers with the given text after one second of manual clock. That is
    // why tests settle about 1.5 seconds after a coordinate is known.
    void answerAddresses(std::string address) {
        searches->scriptAddr([address](const CLLocationCoordinate2D&) {
            return ScriptedMapSearchProvider::Reply{.text = address, .delay = 1};
        });
    }
    void snapshot(const std::string& name) {
        Snapshot::writeViewPNG(*window, Snapshot::directory() + "/" + name + ".png");
    }

    // Both scripted sources are created per fixture and installed in SetUp, so scripts never carry
    // from one test to the next.
    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<ScriptedMapSearchProvider> searches =
        std::make_shared<ScriptedMapSearchProvider>();
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<CRichText> page;
};

// ---- The value --------------------------------------------------------------------------

TEST_F(PositionRTTest, TheValueCarriesTheCoordinateTheTimeOfReadingAndTheAddress) {
    struct Case {
        double lat, lng;
        const char* address;
        const char* value;
    };
    const Case cases[] = {
        {23.13, 113.26, "A", "gis://23.13;113.26;3;2013-9-3 9:5:7;64;A"},
        {23.13, 113.26, "", "gis://23.13;113.26;3;2013-9-3 9:5:7;64"},
        {31.2304567, 121.4737012, "外滩", "gis://31.2305;121.474;3;2013-9-3 9:5:7;64;外滩"},
        // West of Greenwich and south of the equator are places like any other.
        {-33.45, -70.66, "Santiago", "gis://-33.45;-70.66;3;2013-9-3 9:5:7;64;Santiago"},
    };
    for (const auto& c : cases) {
        auto att = std::make_shared<CPositionRTAtt>();
        att->setM_nLatitude(c.lat);
        att->setM_nLongitude(c.lng);
        att->setM_szAddress(c.address);
        EXPECT_TRUE(att->hasCoordinate());
        EXPECT_EQ(att->GetText(0), c.value);
        EXPECT_EQ(att->GetText(3), c.value) << "the type makes no difference";
        EXPECT_EQ(att->m_szText(), c.value) << "the value read is kept";
    }
    // The time in the value is the clock at each GetText call, not at construction. After 60
    // settled seconds the minute field moves up by one, so two reads differ.
    auto att = std::make_shared<CPositionRTAtt>();
    att->setM_nLatitude(23.13);
    att->setM_nLongitude(113.26);
    const std::string first = att->GetText(0);
    settleClock(60);
    EXPECT_EQ(att->GetText(0), "gis://23.13;113.26;3;2013-9-3 9:6:7;64");
    EXPECT_NE(att->GetText(0), first);
}

// hasCoordinate is false when latitude or longitude is exactly zero. GetText then falls back to
// the stored text instead of building a gis value.
TEST_F(PositionRTTest, AZeroInEitherAxisIsNoCoordinate) {
    for (const auto& [lat, lng] :
         {std::pair{0.0, 113.0}, std::pair{23.0, 0.0}, std::pair{0.0, 0.0}}) {
        auto att = std::make_shared<CPositionRTAtt>();
        att->setM_szText("stored");
        att->setM_nLatitude(lat);
        att->setM_nLongitude(lng);
        EXPECT_FALSE(att->hasCoordinate());
        EXPECT_EQ(att->GetText(0), "stored");
        EXPECT_EQ(att->GetText(0), "stored") << "repeated reads agree";
    }
}

TEST_F(PositionRTTest, StoredValuesSetTheCoordinateAndTheAddress) {
    auto att = std::make_shared<CPositionRTAtt>();
    att->setM_szAddress("kept");
    att->SetText("23.1;113.2", 0);
    EXPECT_FALSE(att->hasCoordinate()) << "no gis:// prefix: ignored";
    att->SetText(std::nullopt, 0);
    EXPECT_EQ(att->m_szText(), std::nullopt);
    // A value with only two fields sets the coordinate and keeps the earlier address. The floats
    // are compared loosely because the coordinate is stored in single precision.
    att->SetText("gis://23.1;113.2", 0);
    EXPECT_FLOAT_EQ(att->m_nLatitude(), 23.1f);
    EXPECT_FLOAT_EQ(att->m_nLongitude(), 113.2f);
    EXPECT_EQ(att->m_szAddress(), "kept");
    // A full value replaces the address with its last field. Read back, it gives the same text
    // because the clock has not moved.
    att->SetText("gis://22.5;114.05;3;2013-9-3 9:5:7;64;福田", 0);
    EXPECT_DOUBLE_EQ(att->m_nLatitude(), 22.5);
    EXPECT_EQ(att->m_szAddress(), "福田");
    EXPECT_EQ(att->GetText(0), "gis://22.5;114.05;3;2013-9-3 9:5:7;64;福田");
}

TEST_F(PositionRTTest, TheAddressKeyGoesIntoTheSheetEvenWhenEmpty) {
    // The visible control has a stored coordinate and looks up its address, which is scripted to
    // come back empty. The hidden one has none. Both address keys must still appear in the sheet
    // with empty values.
    auto model = parse(
        R"(<f><cg i="pos" k="pos" ak="addr" vi="1" v="23.1;113.2"/><cg i="hidden" k="h" ak="haddr" vi="0"/></f>)");
    answerAddresses("");
    auto view = showModel(model);
    settleClock(2);
    auto entries = model->GetAllKeyValueForSheet(false, false);
    ASSERT_TRUE(entries);
    std::vector<std::string> addresses;
    for (const auto& pair : *entries) {
        if (pair->idKey().stringValue() == "addr" || pair->idKey().stringValue() == "haddr")
            addresses.push_back(pair->idKey().stringValue() + "=" + pair->idValue().stringValue());
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"addr=", "haddr="}));
}

// ---- The control ------------------------------------------------------------------------

TEST_F(PositionRTTest, AFixThenItsAddressAndTheMapReportsANewPlace) {
    // The fix comes after 2 seconds and its address one second later. The control moves from state
    // 3 (locating) to 4 (looking up the address) at 2.5 seconds, then to 1 (located) at 4 seconds.
    fixes->fixAfter(2, {22.54, 114.06});
    answerAddresses("深圳市福田区深南大道");
    auto control = showPosition("");
    EXPECT_EQ(control->positionState(), 3);
    EXPECT_EQ(control->m_msgLabel()->text(), CPositionRT::kLocatingMessage);
    EXPECT_TRUE(control->m_progress()->isAnimating());
    snapshot("position_locating");
    settleClock(2.5);
    EXPECT_EQ(control->positionState(), 4);
    EXPECT_EQ(control->m_msgLabel()->text(), CPositionRT::kAddressMessage);
    settleClock(1.5);
    EXPECT_EQ(control->positionState(), 1);
    EXPECT_EQ(control->m_msgLabel()->text(), "深圳市福田区深南大道");
    EXPECT_FALSE(control->m_progress()->isAnimating());
    EXPECT_TRUE(control->m_bMapEnable());
    ASSERT_TRUE(control->m_accessView());
    EXPECT_FALSE(control->m_accessView()->isHidden());
    // The seconds field is four above the starting instant because the value is read after 4
    // settled seconds.
    EXPECT_EQ(control->GetText(0), "gis://22.54;114.06;3;2013-9-3 9:5:11;64;深圳市福田区深南大道");
    snapshot("position_located");

    // The map opens one settled second after the tap. FakeMapScreen::last holds the most recently
    // created map screen.
    HeadlessHost::tapView(*control);
    settleClock(1);
    auto* map = FakeMapScreen::last;
    ASSERT_TRUE(map);
    EXPECT_EQ(root->presentedViewController().get(), static_cast<UIViewController*>(map));
    // Parameters 1 and 2 carry the coordinate widened from its stored float, 3 whether the map may
    // be edited, and 4 the current address.
    EXPECT_EQ(map->param("1").doubleValue(), static_cast<double>(22.54f)) << "a float, widened";
    EXPECT_EQ(map->param("2").doubleValue(), static_cast<double>(114.06f));
    EXPECT_FALSE(map->param("3").boolValue());
    EXPECT_EQ(map->param("4").stringValue(), "深圳市福田区深南大道");
    // Saving from the map sets the new place and address directly, with no fix or lookup. The time
    // field is one higher because of the settle after the tap.
    map->save({22.55, 114.07}, "会展中心");
    EXPECT_EQ(control->positionState(), 1);
    EXPECT_EQ(control->m_msgLabel()->text(), "会展中心");
    EXPECT_EQ(control->GetText(0), "gis://22.55;114.07;3;2013-9-3 9:5:12;64;会展中心");
    EXPECT_EQ(screen->count("OnChange"), 0u) << "no change event";
}

TEST_F(PositionRTTest, TheMessageLeavesRoomForTheIconAndTheMark) {
    answerAddresses("A路");
    auto control = showPosition("m=\"1\" v=\"23.1;113.2\"");
    // The row's content runs from x 10 to 10 pt before the control's right edge.
    const CGFloat end = CGRectGetMaxX(control->contentFrame()) - 10;
    const CGSize icon = control->m_positionView()->frame().size;
    EXPECT_EQ(control->m_positionView()->frame().origin.x, 10);
    CGRect label = control->m_msgLabel()->frame();
    EXPECT_EQ(label.origin.x, icon.width + 20);
    EXPECT_EQ(CGRectGetMaxX(label), end);
    settleClock(1.5);
    // In mode 1 no mark view exists even after the address arrives.
    EXPECT_FALSE(control->m_accessView()) << "mode 1: no mark";
    page->removeFromSuperview();

    auto mapped = showPosition("m=\"0\" v=\"23.1;113.2\"");
    settleClock(1.5);
    ASSERT_TRUE(mapped->m_accessView());
    const CGRect mark = mapped->m_accessView()->frame();
    const CGFloat mappedEnd = CGRectGetMaxX(mapped->contentFrame()) - 10;
    // In mode 0 the mark's right edge sits where the message used to end. The message is then
    // shortened by the mark's width plus 5 pt.
    EXPECT_EQ(CGRectGetMaxX(mark), mappedEnd) << "at the message's right edge before narrowing";
    label = mapped->m_msgLabel()->frame();
    EXPECT_EQ(CGRectGetMaxX(label), mappedEnd - (mark.size.width + 5));
    snapshot("position_mark");
}

TEST_F(PositionRTTest, CoordinatesAreKeptAs32BitFloats) {
    auto att = std::make_shared<CPositionRTAtt>();
    // Both the setter and SetText round through a 32-bit float, so exact equality with the
    // float-cast literal holds.
    att->setM_nLatitude(23.123456789);
    att->SetText("gis://23.123456789;113.987654321", 0);
    EXPECT_EQ(att->m_nLatitude(), static_cast<double>(23.123456789f));
    EXPECT_EQ(att->m_nLongitude(), static_cast<double>(113.987654321f));
}

TEST_F(PositionRTTest, ModesDecideTheMessageAndTheMap) {
    struct Case {
        const char* attributes;
        const char* message;
        bool map;
        bool editable;
    };
    // Mode 1 shows the address without a map. Mode 2 shows a fixed map prompt and offers the map.
    // Mode 4 offers an editable map. Mode 0 offers a read-only map.
    const Case cases[] = {
        {"m=\"1\" v=\"23.1;113.2\"", "A路", false, false},
        {"m=\"2\" v=\"23.1;113.2\"", CPositionRT::kShowMapMessage, true, false},
        {"m=\"4\" v=\"23.1;113.2\"", "A路", true, true},
        {"m=\"0\" v=\"23.1;113.2\"", "A路", true, false},
    };
    answerAddresses("A路");
    for (const auto& c : cases) {
        auto control = showPosition(c.attributes);
        // With a stored coordinate the control skips locating and goes straight to state 4. The
        // one-second lookup then brings it to state 1.
        EXPECT_EQ(control->positionState(), 4) << c.attributes << ": straight to the address";
        settleClock(1.5);
        EXPECT_EQ(control->positionState(), 1) << c.attributes;
        EXPECT_EQ(control->m_msgLabel()->text(), c.message) << c.attributes;
        EXPECT_EQ(control->m_bMapEnable(), c.map) << c.attributes;
        if (c.map) {
            HeadlessHost::tapView(*control);
            settleClock(1);
            ASSERT_TRUE(FakeMapScreen::last) << c.attributes;
            EXPECT_EQ(FakeMapScreen::last->param("3").boolValue(), c.editable);
            // The map is dismissed and the page removed before the next mode, so
            // FakeMapScreen::last and the page are each test case's own.
            root->dismissViewControllerAnimated(false);
            settleClock(1);
        }
        page->removeFromSuperview();
    }
    // Mode 2 offers the map even without a coordinate.
    fixes->fixNow({0, 0});
    answerAddresses("");
    auto noPlace = showPosition("m=\"2\"");
    settleClock(2);
    EXPECT_EQ(noPlace->positionState(), 1);
    EXPECT_TRUE(noPlace->m_bMapEnable());
    auto other = showPosition("");
    settleClock(2);
    EXPECT_EQ(other->positionState(), 1);
    EXPECT_FALSE(other->m_bMapEnable()) << "(0, 0) is no place";
}

TEST_F(PositionRTTest, FailuresAndRefusals) {
    // A failed fix: state 2, and a tap retries.
    auto control = showPosition("");
    ASSERT_EQ(control->positionState(), 3);
    // Publishing an error from the shared service reaches the waiting control and puts it in state
    // 2.
    CPositioningHelper::service()->publicCoord({0, 0}, NSError::errorWithDomain("fix", 1));
    EXPECT_EQ(control->positionState(), 2);
    EXPECT_EQ(control->m_msgLabel()->text(), CPositionRT::kFailedMessage);
    snapshot("position_failed");
    fixes->fixNow({22.54, 114.06});
    // The retry's fix succeeds but its lookup fails with error code 1. The control still ends in
    // state 1, showing the located message instead of an address.
    searches->scriptAddr([](const CLLocationCoordinate2D&) {
        return ScriptedMapSearchProvider::Reply{.text = "", .errorCode = 1};
    });
    control->tapGesture();
    EXPECT_EQ(control->positionState(), 3);
    settleClock(2);
    EXPECT_EQ(control->positionState(), 1);
    EXPECT_EQ(control->m_msgLabel()->text(), CPositionRT::kLocatedMessage)
        << "a failed look-up: located, without an address";
    page->removeFromSuperview();

    // Services off: state 5 and a tap does nothing.
    CLLocationManager::setLocationServicesEnabled(false);
    auto off = showPosition("");
    EXPECT_EQ(off->positionState(), 5);
    EXPECT_EQ(off->m_msgLabel()->text(), CPositionRT::kUnavailableMessage);
    off->tapGesture();
    EXPECT_EQ(off->positionState(), 5);
    page->removeFromSuperview();
    // Services are switched back on before the next control is shown, so the unusable-value case
    // reaches state 6 and not 5.
    CLLocationManager::setLocationServicesEnabled(true);

    // A stored value that names no place.
    auto unusable = showPosition("v=\"somewhere\"");
    // A stored value that cannot be read as a place gives state 6, and taps do not start locating.
    EXPECT_EQ(unusable->positionState(), 6);
    EXPECT_EQ(unusable->m_msgLabel()->text(), CPositionRT::kUnusableMessage);
    unusable->tapGesture();
    EXPECT_EQ(unusable->positionState(), 6);
}

TEST_F(PositionRTTest, AHiddenControlStillSubmitsItsPlace) {
    // The hidden control has no view, yet its attribute locates on its own. The fix at 1 second
    // and the lookup at 2 seconds are both done by the 3-second settle, and the value's time is
    // read then.
    fixes->fixAfter(1, {22.54, 114.06});
    answerAddresses("福田");
    auto model = parse(R"(<f><cg i="pos" k="pos" ak="addr" vi="0"/></f>)");
    auto view = showModel(model);
    EXPECT_FALSE(view->RichTextCtrlOfID("pos"));
    settleClock(3);
    std::shared_ptr<CPositionRTAtt> att;
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool&) {
        if (a->m_szID() == "pos") att = std::dynamic_pointer_cast<CPositionRTAtt>(a);
    });
    ASSERT_TRUE(att);
    EXPECT_EQ(att->GetText(3), "gis://22.54;114.06;3;2013-9-3 9:5:10;64;福田");
    EXPECT_EQ(att->m_szAddress(), "福田");
}

TEST_F(PositionRTTest, AnAttributeThatGoesWithdrawsItsRequests) {
    auto att = std::make_shared<CPositionRTAtt>();
    // One coordinate request and one address request are outstanding. Dropping the last reference
    // to the attribute must withdraw both.
    ASSERT_TRUE(att->BeginLocation());
    ASSERT_TRUE(att->BeginGetAddress({22.5, 114.0}));
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 1u);
    att.reset();
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 0u);
    EXPECT_EQ(CPositioningHelper::service()->addrRequestCount(), 0u);
}

TEST_F(PositionRTTest, CancellingWithdrawsTheRequests) {
    auto control = showPosition("");
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 1u);
    // Cancelling the page withdraws the control's coordinate request.
    page->CancelRequest();
    EXPECT_EQ(CPositioningHelper::service()->coordRequestCount(), 0u);
    std::weak_ptr<CPositionRT> weak = control;
    page->removeFromSuperview();
    page.reset();
    control.reset();
    // A coordinate published after every owner let go must not keep the control alive. The weak
    // pointer shows it was destroyed.
    CPositioningHelper::service()->publicCoord({1, 1}, nullptr);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
