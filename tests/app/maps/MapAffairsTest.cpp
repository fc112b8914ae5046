// Map affairs: pins built from list rows (bubbles or stores by group size, rows without a
// position skipped, template texts), a page handed over by a form, and the demo enterprise's
// "<地图事务>" forms loaded, searched by area and tapped through the real parser and query
// path over real TCP.

#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AnimationEngine.h"
#include "CAffairDataManager.h"
#include "CCustomNavigationBarItemContent.h"
#include "CListRTAtt.h"
#include "CMapAffairData.h"
#include "CMapAffairHeadView.h"
#include "CMapAffairManager.h"
#include "CMapAffairMenuViewController.h"
#include "CMapCollectionEditViewController.h"
#include "CMapCollectionListViewController.h"
#include "CMapFavorriteDBOperation.h"
#include "CMapViewController.h"
#include "CRTRowDictionary.h"
#include "CRichTextControlAtts.h"
#include "CRichTextCtrlQuery.h"
#include "CRichTextParse.h"
#include "CRichTextTemplate.h"
#include "DemoEnterpriseTestSupport.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "MapGeography.h"
#include "MapGeometry.h"
#include "MapOffline.h"
#include "MapScreens.h"
#include "MapsTestSupport.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TestPaths.h"
#include "UIAlertView.h"
#include "UIWindow.h"

using namespace demotest;

namespace {

// Reads a form from the demo data's forms folder and parses it with a parse callback that does
// nothing. A parse error is only an EXPECT failure tagged with the file name, so the page still
// comes back and each caller decides with its own ASSERT. A file that cannot be opened leaves the
// text empty.
std::shared_ptr<CRichTextFrameAtt> mapAffairsParsedForm(const std::string& file) {
    std::ifstream in(std::string(OBRIN_DEMO_DATA) + "/forms/" + file);
    std::stringstream text;
    text << in.rdbuf();
    CRichTextParse parser;
    auto page = parser.Parse(text.str(), [](const auto&) {});
    EXPECT_FALSE(parser.parseError()) << file;
    return page;
}

// Builds one list row in the shape the map code reads: a one-element titles array, longitude and
// latitude as two strings, and the highlight flag. The coordinates stay text so tests can feed
// empty or non-numeric values. A parameters dictionary holds the source values that template items
// look up by key: storeaddress, visitstate and lastvisitdate.
CRTRowDictionaryPtr mapAffairsRow(const std::string& title, const std::string& lon,
                                  const std::string& lat, bool highlighted = false) {
    Dictionary values;
    values.set(listrowkey::kTitles, Value(Array{Value(title)}));
    values.set(listrowkey::kLonLat, Value(Array{Value(lon), Value(lat)}));
    values.set(listrowkey::kHighlight,
               Value(highlighted ? listrowkey::kHighlightYes : listrowkey::kHighlightNo));
    Dictionary source;
    // The address is the title plus a fixed suffix, which is why the first pin's address is
    // checked as "店0地址".
    source.set("storeaddress", Value(title + "地址"));
    source.set("visitstate", Value("已拜访"));
    source.set("lastvisitdate", Value("2026-12-01"));
    values.set(listrowkey::kParameters, Value(source));
    return std::make_shared<CRTRowDictionary>(values);
}

// Rows are titled 店0, 店1 and so on. Longitude starts at 113.26 and steps by 0.001 per row; every
// row shares latitude lat0, and only row 0 is highlighted. Example: i = 2 gives "店2" and
// std::to_string's six decimals, "113.262000".
CListRTGroup mapAffairsGroup(size_t rows, double lat0) {
    CListRTGroup group;
    for (size_t i = 0; i < rows; ++i)
        group.push_back(mapAffairsRow("店" + std::to_string(i), std::to_string(113.26 + i * 0.001),
                                      std::to_string(lat0), i == 0));
    return group;
}

TEST(MapAffairPins, GroupSizeKindPositionsAndTemplateTexts) {
    auto page = mapAffairsParsedForm("storemap.xml");
    ASSERT_TRUE(page);
    // Wrapping the parsed page in a Value is enough to make a listed affair. name() is empty
    // because the page carries no title of its own.
    auto data = CMapAffairData::initWithParam(Value(page));
    ASSERT_TRUE(data->affairDataSource()->m_listRTAtt());
    EXPECT_EQ(data->affatirDataType(), MapAffairDataTypeListed);
    EXPECT_FALSE(data->name());

    // Two sections are built, and the pin kind, index and section numbers are traced across both.
    auto groups = std::make_shared<CListRTGroups>();
    CListRTGroup twenty = mapAffairsGroup(20, 23.13);
    twenty[3] = mapAffairsRow("无位置", "", "");          // no position: no pin
    twenty[5] = mapAffairsRow("坏位置", "abc", "23.13");  // not a number
    twenty[7] = mapAffairsRow("越界", "113.2", "95");     // off the earth
    // A longitude of "0" also gives no pin. The count below only adds up if this row is dropped
    // too.
    twenty[9] = mapAffairsRow("零", "0", "23.13");
    groups->push_back(twenty);
    groups->push_back(mapAffairsGroup(21, 23.14));
    data->updateWithDataSections(groups);
    const auto pins = data->arAffairAnnotations();
    // Twenty rows less the four at 3, 5, 7 and 9 leave 16 pins from the first group. All 21 rows
    // of the second group are kept, for 37 in all.
    ASSERT_EQ(pins.size(), 16u + 21u);
    // affairIndex runs on without gaps across sections, from 0 to 36. It does not restart at the
    // second section and does not skip dropped rows.
    for (size_t i = 0; i < pins.size(); ++i) EXPECT_EQ(pins[i]->affairIndex(), static_cast<int>(i));
    // By group size: the group of 20 rows gives bubbles, and the group of 21 below gives stores.
    EXPECT_EQ(pins[0]->type(), MapAnnotationTypeBubble);
    // affairState follows the row's highlight flag, which mapAffairsGroup sets only on row 0.
    EXPECT_TRUE(pins[0]->affairState());
    EXPECT_FALSE(pins[1]->affairState());
    EXPECT_EQ(pins[3]->affairRow(), 4);  // row 3 was skipped, no index skipped
    EXPECT_EQ(pins[3]->aliasName(), "店4");
    EXPECT_EQ(pins[16]->type(), MapAnnotationTypeStore);
    EXPECT_EQ(pins[16]->affairSection(), 1);
    EXPECT_EQ(pins[16]->affairRow(), 0);
    EXPECT_EQ(pins[0]->address(), "店0地址");
    // The extra texts come from the template's items, in item order, read from the row's
    // parameters.
    EXPECT_EQ(pins[0]->extraTexts(), (std::vector<std::string>{"已拜访", "2026-12-01"}));
    EXPECT_EQ(pins[0]->callOutOperation(), CallOutOperationRoute);
    EXPECT_DOUBLE_EQ(pins[0]->coordinate().latitude, 23.13);

    // A template item without a source key adds no text.
    auto tmp = std::dynamic_pointer_cast<CListRTTmp>(
        data->affairDataSource()->m_listRTAtt()->m_template());
    ASSERT_TRUE(tmp);
    auto items = tmp->m_arListRTTmp();
    auto blank = std::make_shared<CListTmpItem>();
    blank->setM_szTkey(std::string("visitstate"));
    items.push_back(blank);
    // m_arListRTTmp() was copied into items, so the extended list only takes effect once it is set
    // back. Data sections are reloaded afterwards so the pins are rebuilt with the new item.
    tmp->setM_arListRTTmp(items);
    data->updateWithDataSections(groups);
    EXPECT_EQ(data->arAffairAnnotations()[0]->extraTexts().size(), 2u);

    // The circle is drawn around the given centre with the given radius, in the same units that
    // radius() reports.
    data->updateOverlayWithCoord({23.13, 113.26}, 1500);
    ASSERT_EQ(data->arAffairOverlays().size(), 1u);
    EXPECT_DOUBLE_EQ(data->arAffairOverlays()[0]->radius(), 1500);
    // emptyData clears the pins but leaves the overlay list alone, as the next check shows.
    data->emptyData();
    EXPECT_TRUE(data->arAffairAnnotations().empty());
    EXPECT_EQ(data->arAffairOverlays().size(), 1u);  // the circle stays
}

TEST(MapAffairPins, AFailedAddressLookupEndsTheSearchOnTheMainQueue) {
    // The manual clock keeps any timers in this test under the run loop's control.
    ManualClockScope clock;
    // With location services off, the address lookup for the centre fails. The search must then
    // report false without querying anything.
    CLLocationManager::setLocationServicesEnabled(false);
    auto data = CMapAffairData::initWithParam(Value(mapAffairsParsedForm("storerange.xml")));
    // inline_ is set after the search call returns. It is true only if the callback had already
    // run by then, that is, synchronously inside the call.
    bool answered = false, inline_ = true, onMain = false;
    data->searchWithCenterCoord({23.125, 113.256}, 1000, [&](bool ok) {
        answered = true;
        onMain = RunLoop::main().isCurrent();
        EXPECT_FALSE(ok);
    });
    inline_ = answered;
    // The searching flag is set before the lookup's answer arrives.
    EXPECT_TRUE(data->isSearchingRangeAffair());
    // The callback arrives only once the main run loop is pumped, which proves it is queued rather
    // than called from the lookup's own thread.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answered; }, 10));
    EXPECT_FALSE(inline_);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(data->arAffairOverlays().empty());  // nothing was queried
    // Location services are switched back on and the positioning service is closed, so later tests
    // start from the default state.
    CLLocationManager::setLocationServicesEnabled(true);
    CPositioningHelper::closeService();
}

TEST(MapAffairPins, AreaValuesForTheRangeControls) {
    MapAddrComponent address;
    address.district = "西湖区";
    address.city = "青禾市";
    address.province = "南粤省";
    // Centre, radius and address become the six key/value pairs written into the range form's
    // controls, in this fixed order. Coordinates take six decimals and the radius stays an
    // integer: 23.125 becomes "23.125000" and 2000 becomes "2000".
    const auto values = CMapAffairData::areaValues({23.125, 113.256}, 2000, address);
    EXPECT_EQ(values,
              (std::vector<std::pair<std::string, std::string>>{{"speciallat", "23.125000"},
                                                                {"speciallng", "113.256000"},
                                                                {"specialkilo", "2000"},
                                                                {"specialdistrict", "西湖区"},
                                                                {"specialcity", "青禾市"},
                                                                {"specialprovince", "南粤省"}}));
}

// Pumps the main run loop until done() holds, passing 600 as runUntil's limit. An ExternalWork is
// held for the whole wait, as in the other waits on the demo server. Returns whether done() became
// true.
bool mapAffairsWait(const std::function<bool()>& done) {
    ExternalWork peerAnswers;
    return RunLoop::main().runUntil(done, 600);
}

// Each test starts logged in as the sales account, with the affair catalogue loaded, the device's
// store table filled from the server, and only the demo city map loaded as the search provider.
// TearDown undoes the provider, the map library and the positioning service.
class MapAffairsDemoTest : public DemoEnterpriseTest {
protected:
    void SetUp() override {
        // login reports success as 1.
        ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
        // The catalogue on the device, as the affair tiles leave it.
        auto catalogue = std::make_shared<CAffairDataManager>();
        bool came = false;
        // Any answer counts, error or not: the wait only needs the catalogue load to finish.
        catalogue->loadAffairMenuComplete([&](const std::shared_ptr<NSError>&) { came = true; });
        ASSERT_TRUE(mapAffairsWait([&] { return came; }));
        fillLocalStores();
        // The map library is cleared first so the demo city package is the only map loaded.
        MapLibrary::clear();
        std::string error;
        ASSERT_TRUE(
            MapLibrary::addFile(Bundle::main().bundlePath() + "/map/demo-city.obmap", &error));
        // MapSearch gets the geography of the loaded map. TearDown resets it to nullptr.
        MapSearch::setProvider(MapGeography::shared());
        CLLocationManager::setLocationServicesEnabled(true);
    }
    void TearDown() override {
        CPositioningHelper::closeService();
        MapSearch::setProvider(nullptr);
        MapLibrary::clear();
    }
    // The store map answers from the device's copy of the store table, which the offline
    // data update keeps: fill it once from the server.
    void fillLocalStores() {
        // storemap's first data source is local-only, as asserted below. For this parsed copy
        // only, it is switched to query remotely and store the result, so one server round fills
        // the device's table. Later parses of the same file read local-only again.
        auto page = mapAffairsParsedForm("storemap.xml");
        ASSERT_TRUE(page && !page->m_arDs().empty());
        auto source = page->m_arDs().front();
        ASSERT_EQ(source->m_nOp(), kDSQueryLocalOnly);
        source->setM_nOp(kDSQueryRemoteThenStore);
        int result = 0;
        // CtrlQuery runs on a worker thread while the main thread holds an ExternalWork and joins
        // it. The result is the query's status, 1 on success.
        std::thread worker([&] {
            auto query = std::make_shared<CRichTextCtrlQuery>();
            CRichTextCtrlQuery::Output output;
            result = query->CtrlQuery(kDemoEnterprise, source->m_szDsid(), page, output);
        });
        {
            ExternalWork serverAnswers;
            worker.join();
        }
        ASSERT_EQ(result, 1);
    }
    // Starts the manager's load and waits for its completion callback. EXPECT is used rather than
    // ASSERT because gtest's ASSERT cannot return a value, so a timed-out manager is still
    // returned and the caller's checks fail on it.
    std::shared_ptr<CMapAffairManager> loaded(const std::shared_ptr<CQueueDictionary>& param) {
        auto manager = std::make_shared<CMapAffairManager>();
        bool done = false;
        manager->updateDataWith(param, [&] { done = true; });
        EXPECT_TRUE(mapAffairsWait([&] { return done; }));
        return manager;
    }
};

TEST_F(MapAffairsDemoTest, TheCataloguesMapAffairsLoadListedAndRange) {
    // Any "地图" value but "地图" itself (an affair tile gives the empty text) loads the
    // catalogue's map affairs.
    auto param = std::make_shared<CQueueDictionary>();
    param->addKey(Value("地图"), Value(""));
    auto manager = loaded(param);
    // The catalogue yields two map affairs in this order: the listed store map, then the range
    // affair.
    ASSERT_EQ(manager->affairTitles(), (std::vector<std::string>{"门店地图", "附近门店"}));
    auto stores = manager->arMapAffairDatas()[0];
    auto range = manager->arMapAffairDatas()[1];
    EXPECT_EQ(stores->affatirDataType(), MapAffairDataTypeListed);
    ASSERT_FALSE(stores->arAffairAnnotations().empty());
    EXPECT_EQ(range->affatirDataType(), MapAffairDataTypeRange);
    // A range affair has no pins until a search is run.
    EXPECT_TRUE(range->arAffairAnnotations().empty());
    // Every store pin came from a row with a usable position and a title.
    for (const auto& pin : stores->arAffairAnnotations()) {
        EXPECT_GT(pin->coordinate().latitude, 20);
        EXPECT_FALSE(pin->aliasName().empty());
    }

    // A range search fills the area controls and the pins, and draws the circle.
    const CLLocationCoordinate2D centre = stores->arAffairAnnotations().front()->coordinate();
    bool answered = false, found = false;
    range->searchWithCenterCoord(centre, 2000, [&](bool ok) {
        // The result is delivered on the main run loop, as with the failed lookup above.
        EXPECT_TRUE(RunLoop::main().isCurrent());
        answered = true;
        found = ok;
    });
    // The flag is already set when searchWithCenterCoord returns, before any answer.
    EXPECT_TRUE(range->isSearchingRangeAffair());
    ASSERT_TRUE(mapAffairsWait([&] { return answered; }));
    EXPECT_TRUE(found);
    EXPECT_FALSE(range->arAffairAnnotations().empty());
    ASSERT_EQ(range->arAffairOverlays().size(), 1u);
    EXPECT_DOUBLE_EQ(range->arAffairOverlays()[0]->radius(), 2000);
    // All controls of the range form are walked to find the one keyed specialkilo. Its text should
    // now be the radius written by areaValues.
    std::string kilo;
    range->affairDataSource()->m_frameAtt()->EnumRichTextCtrlAtt(
        [&](const std::shared_ptr<CRichTextCtrlAtt>& control, bool&) {
            if (control && control->m_szKey() == std::optional<std::string>("specialkilo"))
                kilo = control->m_szText().value_or("");
        });
    EXPECT_EQ(kilo, "2000");
    // Cancelling clears the searching flag but, as checked next, keeps the pins already found.
    range->cancelSearchAnnotations();
    EXPECT_FALSE(range->isSearchingRangeAffair());
    EXPECT_FALSE(range->arAffairAnnotations().empty());  // kept

    // A tap on a store's row opens the visit form with the row's values.
    auto pin = stores->arAffairAnnotations().front();
    _GUID target{};
    std::shared_ptr<CQueueDictionary> values;
    // SimClickListAt stands in for a tap on the pin's list row, addressed by the pin's section and
    // row. Its callback receives the form to open and the row's values, and 1 means the click was
    // parsed.
    const int parsed = stores->affairDataSource()->SimClickListAt(
        pin->affairSection(), pin->affairRow(),
        [&](const _GUID& id, const std::optional<Date>&,
            const std::shared_ptr<CQueueDictionary>& kv) {
            target = id;
            values = kv;
        });
    EXPECT_EQ(parsed, 1);
    // The target is the demo enterprise's store visit form, named by its id.
    EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(target), "f0000001-0000-4000-8000-000000000001");
    ASSERT_TRUE(values);
}

TEST_F(MapAffairsDemoTest, APageHandedOverIsOneUntitledAffair) {
    auto page = mapAffairsParsedForm("storemap.xml");
    auto param = std::make_shared<CQueueDictionary>();
    // Here "地图" holds "地图" itself, so key "1" is read as a page to show rather than as a request
    // for the catalogue.
    param->addKey(Value("地图"), Value("地图"));
    param->addKey(Value("1"), Value(page));
    auto manager = loaded(param);
    // The handed-over page becomes one affair whose title is "地图".
    EXPECT_EQ(manager->affairTitles(), (std::vector<std::string>{"地图"}));
}

TEST_F(MapAffairsDemoTest, APageHandedOverShowsTheRowsItsListHoldsWithOrWithoutADataSource) {
    // The same page is handed over twice: once with its list still naming a data source, once with
    // that name cleared.
    for (const bool namesDataSource : {true, false}) {
        SCOPED_TRACE(namesDataSource ? "list with a data source" : "list without a data source");
        // The rows the form shows when it sends its page to the map.
        auto page = mapAffairsParsedForm("storemap.xml");
        // The form's own data source queries the rows it would show. It runs on a worker thread
        // joined under an ExternalWork, and reports 1 on success.
        auto shown = std::make_shared<CUserMapAffairDataSource>(page);
        int32_t result = 0;
        std::thread worker(
            [&] { shown->QueryUserMapAffairAnnotations(nullptr, [&](int32_t r) { result = r; }); });
        {
            ExternalWork serverAnswers;
            worker.join();
        }
        ASSERT_EQ(result, 1);
        auto* list = shown->m_listRTAtt();
        ASSERT_TRUE(list && list->m_arGroupds() && !list->m_arGroupds()->empty());
        // The data source name is cleared only after the rows are in. In the second pass the map
        // must therefore show the rows the list already holds, not query for them.
        if (!namesDataSource) list->setM_szDs(std::nullopt);

        auto param = std::make_shared<CQueueDictionary>();
        param->addKey(Value("地图"), Value("地图"));
        param->addKey(Value("1"), Value(page));
        auto manager = loaded(param);
        ASSERT_EQ(manager->arMapAffairDatas().size(), 1u);
        EXPECT_FALSE(manager->arMapAffairDatas()[0]->arAffairAnnotations().empty());
    }
}

}  // namespace

namespace {

// A container that records what it is asked to open, under the class name it is given.
class MapSwitchRecorder : public CViewBaseViewController {
public:
    // A 320×480 container whose className() answers with the name it was built with, so code that
    // looks up its ancestors by class name finds it.
    explicit MapSwitchRecorder(std::string name)
        : CViewBaseViewController(CGRectMake(0, 0, 320, 480)), m_name(std::move(name)) {}
    std::string className() const override { return m_name; }
    // Records the asked id together with the param's previous id, or -1 when no param is given.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        asked.emplace_back(vclId, param ? param->prevVclID() : -1);
    }
    std::vector<std::pair<int32_t, int32_t>> asked;

private:
    std::string m_name;
};

TEST(MapScreenSwitch, ThePreviousIdSkipsTheMainFrameWhichIsAskedToSwitch) {
    // Registration makes the menu list constructible by its registered name below.
    registerMapScreens();
    struct Case {
        bool inTabView;
        int32_t prevVclID;
    };
    // Straight under the main frame: the screen's own id; under the tab view: the tab view's.
    for (const Case& c : {Case{false, 600000}, Case{true, 40000}}) {
        auto root = std::make_shared<MapSwitchRecorder>("ObrinViewController");
        auto frame = std::make_shared<MapSwitchRecorder>("CMainFrameController");
        auto tabView = std::make_shared<MapSwitchRecorder>("CTabViewController");
        root->addViewController(frame);
        std::shared_ptr<CViewBaseViewController> host = frame;
        if (c.inTabView) {
            frame->addViewController(tabView);
            tabView->view()->setTag(40000);
            host = tabView;
        }
        auto list = std::dynamic_pointer_cast<CViewBaseViewController>(
            CVclClass::named("CMapAffairMenuViewController")
                ->make(CGRectMake(0, 0, 320, 431), nullptr));
        ASSERT_TRUE(list);
        // The list sits directly under the frame, or under the tab view when inTabView is set.
        host->addViewController(list);
        list->view()->setTag(CMapAffairMenuViewController::kViewId);
        // The list asks to open the affair browser. The request must reach the frame, carrying the
        // previous id that was chosen.
        list->switchViewNext(CMapAffairMenuViewController::kAffairBrowserViewId,
                             std::make_shared<CSwitchViewParam>());
        const std::vector<std::pair<int32_t, int32_t>> expected = {
            {CMapAffairMenuViewController::kAffairBrowserViewId, c.prevVclID}};
        EXPECT_EQ(frame->asked, expected) << c.inTabView;
        // Neither the tab view nor the root is asked, even when the tab view is the list's direct
        // parent.
        EXPECT_TRUE(tabView->asked.empty());
        EXPECT_TRUE(root->asked.empty());
    }
}

TEST(MapAffairToolBox, LayoutsByTypeKeepTheRightEdge) {
    // The manual clock lets runFor(0.3) play the layout animation to its end.
    ManualClockScope clock;
    struct Case {
        int32_t type;
        CGFloat width;
        bool list, search, cancel;
    };
    auto box = std::make_shared<CMapAffairHeadView>(1);
    // The box starts 40 wide with its right edge at 270 + 40 = 310, and that edge must hold for
    // every type.
    box->setFrame(CGRectMake(270, 74, 40, 40));
    // Type 2 shows all three buttons in 121 points, type 0 only the list button, and type 1 only
    // the search button, each 40 wide. The last case goes from 1 back to 2.
    for (const Case& c : {Case{2, 121, true, true, true}, Case{0, 40, true, false, false},
                          Case{1, 40, false, true, false}, Case{2, 121, true, true, true}}) {
        box->setType(c.type, true);
        // Touches are disabled while the animated change runs and enabled again once it ends.
        EXPECT_FALSE(box->isUserInteractionEnabled());
        RunLoop::main().runFor(0.3);
        EXPECT_TRUE(box->isUserInteractionEnabled());
        EXPECT_EQ(box->type(), c.type);
        EXPECT_DOUBLE_EQ(box->frame().size.width, c.width) << c.type;
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(box->frame()), 310) << c.type;
        EXPECT_EQ(!box->listBtn()->isHidden(), c.list) << c.type;
        EXPECT_EQ(!box->searchBtn()->isHidden(), c.search) << c.type;
        EXPECT_EQ(!box->cancelBtn()->isHidden(), c.cancel) << c.type;
    }
    // The final type-2 layout: search at 0, list at 40, a separator at 80, and cancel at 81. That
    // gives 40 + 40 + 1 + 40 = 121.
    EXPECT_DOUBLE_EQ(box->searchBtn()->frame().origin.x, 0);
    EXPECT_DOUBLE_EQ(box->listBtn()->frame().origin.x, 40);
    EXPECT_DOUBLE_EQ(box->cancelBtn()->frame().origin.x, 81);
    EXPECT_DOUBLE_EQ(box->sepLine()->frame().origin.x, 80);
}

// The main frame as far as the map screen sees it: records the screens asked for.
class MapTabStandIn : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    // Records each switch with its param, so tests can read both the id and the param the map
    // screen passed.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        switches.emplace_back(vclId, param);
    }
    std::vector<std::pair<int32_t, ParamPtr>> switches;
};

// Adds to the demo fixture a window whose root is the recording tab, plus a scripted user
// location. The map screen is made by each test through open() or by hand.
class MainMapDemoTest : public MapAffairsDemoTest {
protected:
    void SetUp() override {
        MapAffairsDemoTest::SetUp();
        resetHeadlessUi();
        UIAlertView::resetRecord();
        // The scripted fix puts the user inside the demo city, which is where the range test
        // searches around the user.
        fixes->fixNow({23.1256, 113.256});
        UserLocationService::setFixSource(fixes);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        tab = std::make_shared<MapTabStandIn>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(tab);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        // Touches, alerts and animations are ended and pending work is run before the window is
        // hidden. The screen is then released before the window and tab that hold it, and only
        // then is the headless UI settled and reset.
        HeadlessHost::cancelAllTouches();
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        window->setHidden(true);
        screen.reset();
        window.reset();
        tab.reset();
        settleAndResetHeadlessUi();
        // The fix source is cleared before the base TearDown closes positioning and clears the map
        // library.
        UserLocationService::setFixSource(nullptr);
        MapAffairsDemoTest::TearDown();
    }
    // The map tab as the tab view makes it: by its registered name, below a 49-point bar.
    void open(std::shared_ptr<CSwitchViewParam> param = nullptr) {
        // The screen is 431 high, which is 480 less the 49-point bar. An ASSERT failing here only
        // leaves this helper; the test is marked failed but carries on.
        registerMapScreens();
        const CVclClass* cls = CVclClass::named("CMapViewController");
        ASSERT_TRUE(cls);
        screen = std::dynamic_pointer_cast<CMapViewController>(
            cls->make(CGRectMake(0, 0, 320, 431), param));
        ASSERT_TRUE(screen);
        tab->addViewController(screen);
        screen->view()->setTag(CMapViewController::kViewId);
        // Waits until the map affairs are loaded, then gives the map a second to settle.
        ASSERT_TRUE(mapAffairsWait([&] { return screen->affairsLoaded(); }));
        RunLoop::main().runFor(1);
    }
    // Runs the loop while the demo server answers in real time.
    void serve(double seconds) {
        // The end point is measured on the steady clock, so the server gets real time even while
        // the run loop's clock is manual. serve(1.5) keeps the loop running until 1500 ms of wall
        // time have passed.
        ExternalWork serverAnswers;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        RunLoop::main().runUntil([&] { return std::chrono::steady_clock::now() > until; }, seconds);
    }
    // Lets the server answer and the clock run on a tenth of a second at a time until the
    // condition holds: on a loaded machine the server may take longer than a fixed serve.
    bool serveUntil(const std::function<bool()>& condition) {
        // Alternates 0.1 s of real-time serving with 0.1 s of run loop time, for at most 60
        // wall-clock seconds. The last call to condition() decides, so a timeout returns false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            serve(0.1);
            RunLoop::main().runFor(0.1);
        }
        return condition();
    }
    HostScriptResult play(const std::string& script) {
        // Runs the script against the window and saves snapshots into the snapshot directory. The
        // result reports ok, and the failing line with a message.
        return HostScript::run(script, window.get(), Snapshot::directory());
    }

    std::shared_ptr<ScriptedFixSource> fixes = std::make_shared<ScriptedFixSource>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MapTabStandIn> tab;
    std::shared_ptr<CMapViewController> screen;
};

TEST_F(MainMapDemoTest, StoresRangeSearchCalloutRouteAndMenus) {
    open();
    // The title shows the first affair, the store map, and the tool box starts as type 0, which
    // shows only the list button.
    ASSERT_TRUE(screen->titleMenuBtn());  // two map affairs: the drop-down
    EXPECT_EQ(screen->titleMenuBtn()->textLabel()->text(), "门店地图");
    auto stores = screen->curAffairData();
    ASSERT_TRUE(stores);
    ASSERT_TRUE(screen->affairHeadView());
    EXPECT_EQ(screen->affairHeadView()->type(), 0);

    HostScript::registerAction("tap a store", [&] {
        // Taps the first pin whose view has its centre within x 20–300 and y 100–330 of the
        // window. Returns false when no pin is in that box.
        for (const auto& pin : stores->arAffairAnnotations())
            if (auto view = screen->mapView()->viewForAnnotation(pin)) {
                const CGPoint p = HeadlessHost::centerInWindow(*view);
                if (p.y < 100 || p.y > 330 || p.x < 20 || p.x > 300) continue;
                return HeadlessHost::tapView(*view);
            }
        return false;
    });
    HostScript::registerAction("store selected", [&] {
        // A store is selected when the selection is an affair pin, a callout is shown, and the
        // screen has inserted its fake annotation.
        auto selected = screen->mapData()->curSelectedAnnotation();
        return std::dynamic_pointer_cast<CAffairAnnotation>(selected) && screen->curCallOutView() &&
               screen->insertedFakeAnnotation();
    });
    HostScript::registerAction("route panel", [&] {
        return screen->routeSearchView() && screen->operationType() == MapOperationTypeRouteSearch;
    });
    HostScript::registerAction("back to browsing", [&] {
        return !screen->routeSearchView() && screen->operationType() == MapOperationTypeBrowse;
    });
    HostScript::registerAction("range affair", [&] {
        auto affair = screen->curAffairData();
        return affair && affair->affatirDataType() == MapAffairDataTypeRange;
    });
    HostScript::registerAction("serve", [&] {
        serve(1.5);
        return true;
    });
    // The range search is done once the range affair has pins, the map has its circle, and the
    // tool box shows all three buttons (type 2).
    HostScript::registerAction("range searched", [&] {
        auto affair = screen->curAffairData();
        return affair && !affair->arAffairAnnotations().empty() &&
               !screen->mapView()->overlays().empty() && screen->affairHeadView()->type() == 2;
    });
    // Tap a store and open its route panel, cancel back to browsing, switch to the range affair
    // through the title menu and let it search, then open the pin list and, through the menu, the
    // favourites.
    const std::string script = R"(
        snapshot "main_map_stores.png"
        perform "tap a store"
        wait 0.5
        perform "store selected"
        perform "serve"
        wait 1
        snapshot "main_map_store_callout.png"
        tap text "到这里去"
        wait 0.5
        perform "route panel"
        wait 3
        snapshot "main_map_route_search.png"
        tap text "取消"
        wait 0.5
        perform "back to browsing"
        tap text "门店地图"
        wait 0.5
        tap text "附近门店"
        wait 0.5
        perform "range affair"
        perform "serve"
        wait 1
        perform "serve"
        wait 1
        perform "range searched"
        snapshot "main_map_range_search.png"
        tap label "列表"
        wait 0.5
        tap text "菜单"
        wait 0.5
        tap text "我的收藏"
        wait 0.5
    )";
    auto result = play(script);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The switches that must be recorded are the pin list, from "列表", and then the favourites,
    // reached through "菜单" and "我的收藏".
    ASSERT_GE(tab->switches.size(), 2u);
    EXPECT_EQ(tab->switches[tab->switches.size() - 2].first, CMapViewController::kAffairMenuViewId);
    EXPECT_EQ(tab->switches.back().first, CMapViewController::kFavouritesViewId);
}

}  // namespace

namespace {

TEST_F(MainMapDemoTest, ThePinListSelectsOnTheMapAndOpensTheForm) {
    open();
    auto stores = screen->curAffairData();
    ASSERT_TRUE(stores && !stores->arAffairAnnotations().empty());
    // The list button asks the tab for the menu list, with a param whose previous id is the map
    // screen's.
    ASSERT_TRUE(HeadlessHost::tapView(*screen->affairHeadView()->listBtn()));
    ASSERT_FALSE(tab->switches.empty());
    EXPECT_EQ(tab->switches.back().first, CMapAffairMenuViewController::kViewId);
    auto param = tab->switches.back().second;
    ASSERT_TRUE(param);
    EXPECT_EQ(param->prevVclID(), CMapViewController::kViewId);
    registerMapScreens();
    auto list = std::dynamic_pointer_cast<CMapAffairMenuViewController>(
        CVclClass::named("CMapAffairMenuViewController")->make(CGRectMake(0, 0, 320, 431), param));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->mapAffair(), stores);
    tab->addViewController(list);
    list->view()->setTag(CMapAffairMenuViewController::kViewId);
    RunLoop::main().runFor(0.5);
    EXPECT_FALSE(Snapshot::save(*window, "main_map_pin_list", 2).empty());
    const auto pins = stores->arAffairAnnotations();
    auto first = list->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->textLabel()->text(), pins[0]->aliasName());
    // The name and the address stop 55 points short of the table's right edge, where the
    // row's button sits, also once the cell has laid itself out.
    first->setNeedsLayout();
    first->layoutIfNeeded();
    for (UILabel* label : {first->textLabel(), first->detailTextLabel()})
        EXPECT_DOUBLE_EQ(CGRectGetMaxX(label->frame()), list->ctable()->bounds().size.width - 55);

    // The row's button opens the store's visit form with the row's values.
    auto* button = HeadlessHost::findByAccessibilityLabel(*first, "打开表单");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*button));
    ASSERT_EQ(tab->switches.back().first, CMapAffairMenuViewController::kAffairBrowserViewId);
    EXPECT_EQ(CGUID::GUIDLowStringWithGUIDBytes(tab->switches.back().second->guid()),
              "f0000001-0000-4000-8000-000000000001");

    // A row selects its pin on the map (after centring on it).
    std::shared_ptr<MapAnnotation> posted;
    // The row tap posts kMapAnnotationSelectOutside with the pin in userInfo, and the map selects
    // it from that notification.
    NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const Notification& n) {
            posted = n.userInfo.get(kMapAnnotationSelectOutside).objectAs<MapAnnotation>();
        },
        kMapAnnotationSelectOutside);
    // The tap lands at (100, 25) in the cell, on the row's text rather than its button.
    ASSERT_TRUE(HeadlessHost::tapView(*first, CGPointMake(100, 25)));
    RunLoop::main().runFor(0.2);
    // The observer is removed before posted is read, so later posts cannot change it.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(posted, pins[0]);
    {
        // Not yet: the map centres first.
        const auto selected = screen->mapView()->selectedAnnotations();
        EXPECT_TRUE(selected.empty() || selected[0] != pins[0]);
    }
    // After 0.6 s more the selection is done, and it holds only this pin.
    RunLoop::main().runFor(0.6);
    ASSERT_EQ(screen->mapView()->selectedAnnotations().size(), 1u);
    EXPECT_EQ(screen->mapView()->selectedAnnotations()[0], pins[0]);
}

}  // namespace

namespace {

TEST_F(MainMapDemoTest, ARangeAffairNamedByTheTileIsSearchedAroundTheUser) {
    // "affairName" picks the affair (the last of that name).
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("地图"), Value(""));
    // "affairName" picks the affair by title; with two loaded, the range affair sits at index 1.
    param->qdParam()->addKey(Value("affairName"), Value("附近门店"));
    open(param);
    EXPECT_EQ(screen->curAffairIndex(), 1u);
    auto range = screen->curAffairData();
    ASSERT_TRUE(range);
    ASSERT_EQ(range->affatirDataType(), MapAffairDataTypeRange);
    ASSERT_TRUE(screen->affairHeadView());
    // Located: 2000 metres around the user are searched and the tool box offers all three.
    ASSERT_TRUE(mapAffairsWait([&] {
        serve(0.2);
        return !range->arAffairAnnotations().empty();
    }));
    RunLoop::main().runFor(0.5);
    // After a search, the tool box shows search, list and cancel (type 2), and the circle has the
    // default radius of 2000.
    EXPECT_EQ(screen->affairHeadView()->type(), 2);
    ASSERT_EQ(range->arAffairOverlays().size(), 1u);
    EXPECT_DOUBLE_EQ(range->arAffairOverlays()[0]->radius(), 2000);
    EXPECT_EQ(screen->mapView()->overlays().size(), 1u);

    // The search button's radius: centre to the left edge at half height.
    const auto region = screen->mapView()->region();
    // The left-edge point at half height is converted to a coordinate. visibleSearchRadius equals
    // the map distance from the region centre to that point, truncated to a whole number.
    const auto edge = screen->mapView()->convertPoint(
        CGPointMake(0, screen->mapView()->bounds().size.height / 2));
    EXPECT_EQ(screen->visibleSearchRadius(),
              static_cast<uint32_t>(MapMetersBetweenMapPoints(MapPointForCoordinate(region.center),
                                                              MapPointForCoordinate(edge))));

    // A route search hides the circle until the next search.
    auto pin = range->arAffairAnnotations().front();
    screen->mapView()->selectAnnotation(pin, false);
    RunLoop::main().runFor(0.5);
    ASSERT_TRUE(screen->curCallOutView());
    screen->annotationDetailViewSearchRouteWithType(*screen->curCallOutView(), 0);
    EXPECT_EQ(screen->operationType(), MapOperationTypeRouteSearch);
    RunLoop::main().runFor(0.5);
    screen->routePlanEditViewSearchCancel(*screen->routeSearchView()->editView());
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(screen->operationType(), MapOperationTypeBrowse);
    EXPECT_TRUE(screen->mapView()->overlays().empty());
    const auto& onMap = screen->mapView()->annotations();
    // The map holds plain MapAnnotation pointers, so the pin is converted before it is looked up.
    EXPECT_NE(std::find(onMap.begin(), onMap.end(), std::shared_ptr<MapAnnotation>(pin)),
              onMap.end());

    // Cancel empties the pins and offers the search again.
    ASSERT_TRUE(HeadlessHost::tapView(*screen->affairHeadView()->cancelBtn()));
    RunLoop::main().runFor(0.5);
    EXPECT_TRUE(range->arAffairAnnotations().empty());
    EXPECT_FALSE(range->isSearchingRangeAffair());
    EXPECT_EQ(screen->affairHeadView()->type(), 1);
}

TEST_F(MainMapDemoTest, APageSentToTheMapIsOneAffairTitledMap) {
    auto page = mapAffairsParsedForm("storemap.xml");
    auto param = std::make_shared<CSwitchViewParam>();
    param->qdParam()->addKey(Value("地图"), Value("地图"));
    param->qdParam()->addKey(Value("1"), Value(page));
    open(param);
    // With a single affair there is no title drop-down; the plain title "地图" is shown instead.
    EXPECT_FALSE(screen->titleMenuBtn());  // one affair: no drop-down
    EXPECT_NE(HeadlessHost::findByText(*window, "地图"), nullptr);
    ASSERT_TRUE(screen->lbtnItem() && screen->lbtnItem()->customview());
    // Opening with a param shows the left bar button.
    EXPECT_FALSE(screen->lbtnItem()->customview()->isHidden());  // opened with a parameter
    EXPECT_EQ(screen->mapAffairManager()->affairTitles(), (std::vector<std::string>{"地图"}));
}

}  // namespace

namespace {

// The main frame as far as the map screens need it: the screens of the map's ids made by
// their registered names and slid in, and slid out again.
class MapFrameStandIn : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    // Makes the registered screen for each known id, sized to the frame, and slides it in as the
    // top child tagged with that id. Every id is recorded, even those without a table entry or
    // whose screen cannot be made, and those return without switching. The new screen takes the
    // param's previous id.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        static const std::map<int32_t, std::string> kScreens = {
            {510000, "CMapCollectionListViewController"},
            {540000, "CMapCollectionEditViewController"},
            {570000, "MapSettingViewController"},
            {580000, "ImportOfflineMapViewController"},
            {600000, "CMapAffairMenuViewController"}};
        asked.push_back(vclId);
        auto found = kScreens.find(vclId);
        if (found == kScreens.end()) return;
        auto screen = std::dynamic_pointer_cast<CViewBaseViewController>(
            CVclClass::named(found->second)->make(view()->bounds(), param));
        if (!screen) return;
        if (param) screen->setPrevVclID(param->prevVclID());
        moveSwitchViewNextParentViewController(self(), screen);
        screen->view()->setTag(vclId);
    }
    // Going back slides out the top screen, whatever id or param is given.
    void switchViewPrev(int32_t, const ParamPtr&) override { moveSwitchViewPrev(self()); }
    std::vector<int32_t> asked;
};

TEST_F(MainMapDemoTest, TheMapTabAsAPersonUsesIt) {
    // Favourites seeded in the enterprise's store, and a map package in the documents.
    const std::string store = CMapFavorriteDBOperation::GetMapFavorriteDB(kDemoEnterprise);
    if (!FileManager::fileExists(store))
        std::filesystem::copy_file(std::string(std::getenv("OBRIN_BUNDLE_BUILD")) + "/location.db",
                                   store);
    FavoriteAnnotationObj favourite;
    favourite.setM_annotatonid(CGUID::GUIDBytes());
    favourite.setM_title("西关码头");
    favourite.setM_strAddress("青禾市西湖区西关路1号");
    favourite.setM_latitude(23.128);
    favourite.setM_longitude(113.262);
    ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(kDemoEnterprise, favourite));
    // A small offline map package is written into the documents folder, for the "导入" step to
    // import.
    const std::string package = FileManager::documentsDirectory() + "/tab-town.obmap";
    std::ofstream(package) << R"({"name":"渡口镇","city":"渡口镇","province":"南粤省",
 "bounds":{"west":108.0,"south":20.0,"east":108.02,"north":20.02},"districts":[],
 "roads":[{"name":"渡口路","class":"primary","points":[[108.001,20.01],[108.019,20.01]],
   "numbers":[{"n":1,"at":[108.001,20.0101]},{"n":99,"at":[108.019,20.0101]}]}]})";

    auto frame = std::make_shared<MapFrameStandIn>(CGRectMake(0, 0, 320, 431));
    tab->addViewController(frame);
    registerMapScreens();
    screen = std::dynamic_pointer_cast<CMapViewController>(
        CVclClass::named("CMapViewController")->make(CGRectMake(0, 0, 320, 431), nullptr));
    frame->addViewController(screen);
    screen->view()->setTag(CMapViewController::kViewId);
    ASSERT_TRUE(mapAffairsWait([&] { return screen->affairsLoaded(); }));

    HostScript::registerAction("serve", [&] {
        serve(1.5);
        return true;
    });
    HostScript::registerAction("tap a store", [&] {
        // The same as the earlier store tap, except the x range ends at 250 instead of 300.
        for (const auto& pin : screen->curAffairData()->arAffairAnnotations())
            if (auto view = screen->mapView()->viewForAnnotation(pin)) {
                const CGPoint p = HeadlessHost::centerInWindow(*view);
                if (p.y < 100 || p.y > 330 || p.x < 20 || p.x > 250) continue;
                return HeadlessHost::tapView(*view);
            }
        return false;
    });
    HostScript::registerAction("address shown", [&] {
        // Serves until the callout's subtitle no longer shows the searching text, meaning the
        // address lookup has answered.
        return serveUntil([&] {
            auto panel = screen->curCallOutView();
            return panel && panel->subTitleLabel() &&
                   panel->subTitleLabel()->text() != CAnnotationDetailView::kSearchingText;
        });
    });
    HostScript::registerAction("browsing", [&] {
        return screen->operationType() == MapOperationTypeBrowse && !screen->routeSearchView();
    });
    HostScript::registerAction("range pins", [&] {
        return serveUntil([&] {
            auto affair = screen->curAffairData();
            return affair && affair->affatirDataType() == MapAffairDataTypeRange &&
                   !affair->arAffairAnnotations().empty();
        });
    });
    HostScript::registerAction("pick the first row", [&] {
        // The menu list must be the frame's top screen. The tap at (100, 25) selects the row
        // rather than pressing its button.
        auto list =
            std::dynamic_pointer_cast<CMapAffairMenuViewController>(frame->getTopViewController());
        if (!list || !list->ctable()) return false;
        auto cell = list->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 0));
        return cell && HeadlessHost::tapView(*cell, CGPointMake(100, 25));
    });
    HostScript::registerAction("row's pin selected", [&] {
        auto affair = screen->curAffairData();
        // The map screen is back on top, and the first range pin is its selected annotation.
        return frame->getTopViewController() == screen && affair &&
               screen->mapData()->curSelectedAnnotation() == affair->arAffairAnnotations().front();
    });
    HostScript::registerAction("open the favourite's menu", [&] {
        auto list = std::dynamic_pointer_cast<CMapCollectionListViewController>(
            frame->getTopViewController());
        if (!list || list->arCollectedObjs().empty()) return false;
        auto cell = list->annotationsTableView()->cellForRowAtIndexPath(NSIndexPath(0, 0));
        // The tap lands 25 points from the right edge of the first favourite's cell, where its
        // menu opens.
        return cell &&
               HeadlessHost::tapView(*cell, CGPointMake(cell->bounds().size.width - 25, 30));
    });
    HostScript::registerAction("rename", [&] {
        auto list = std::dynamic_pointer_cast<CMapCollectionListViewController>(
            frame->getTopViewController());
        // The edit screen is presented by the favourites list, not switched to through the frame.
        auto edit = list ? std::dynamic_pointer_cast<CMapCollectionEditViewController>(
                               list->presentedViewController())
                         : nullptr;
        if (!edit) return false;
        // Only the text is set here; the script's "确定" tap saves it.
        edit->aliasNameField()->setText("西关码头仓库");
        return true;
    });
    HostScript::registerAction("renamed on the map", [&] {
        // The map's collected annotations must show the new name once the edit is confirmed.
        for (const auto& a : screen->allCollectedAnnotations())
            if (a->aliasName() == "西关码头仓库") return true;
        return false;
    });
    HostScript::registerAction("imported", [&] {
        for (const auto& alert : UIAlertView::visibleAlerts())
            if (alert->message() == "离线地图包导入完毕！") return true;
        return false;
    });
    // Stores, callout and route panel, the range affair and its pin list, then favourites with a
    // rename, and finally the settings screen importing the package.
    const std::string script = R"(
        perform "serve"
        wait 1
        snapshot "map_tab_stores.png"
        perform "tap a store"
        perform "serve"
        wait 1
        perform "address shown"
        tap text "到这里去"
        wait 3
        snapshot "map_tab_route_search.png"
        tap text "取消"
        wait 0.5
        perform "browsing"
        tap text "门店地图"
        wait 0.5
        tap text "附近门店"
        perform "serve"
        wait 1
        perform "serve"
        wait 1
        perform "range pins"
        snapshot "map_tab_range.png"
        tap label "列表"
        wait 0.5
        snapshot "map_tab_pin_list.png"
        perform "pick the first row"
        wait 1
        perform "row's pin selected"
        tap text "菜单"
        wait 0.5
        tap text "我的收藏"
        wait 1
        snapshot "map_tab_favourites.png"
        perform "open the favourite's menu"
        wait 0.5
        tap text "编辑"
        wait 0.6
        perform "rename"
        tap text "确定"
        wait 1
        perform "renamed on the map"
        tap text "返回"
        wait 0.6
        tap text "菜单"
        wait 0.5
        tap text "地图设置"
        wait 0.6
        tap text "导入离线地图"
        wait 0.6
        tap text "导入"
        wait 1
        perform "imported"
        snapshot "map_tab_imported.png"
    )";
    auto result = play(script);
    // Both the written package and its imported copy are removed before the result is checked, so
    // a failed run leaves neither behind. The error_code overload keeps a missing file from
    // throwing.
    std::error_code ignored;
    std::filesystem::remove(package, ignored);
    std::filesystem::remove(MapOfflineMap::mapFolder() + "/tab-town.obmap", ignored);
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    // The frame was asked, in order, for the pin list, the favourites, the settings and the import
    // screen. The edit screen is presented, so 540000 never reaches the frame.
    EXPECT_EQ(frame->asked, (std::vector<int32_t>{600000, 510000, 570000, 580000}));
    std::shared_ptr<FavoriteAnnotationList> stored;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(kDemoEnterprise, stored));
    ASSERT_EQ(stored->size(), 1u);
    // The rename is stored in the enterprise's favourites database, which holds the one favourite.
    EXPECT_EQ((*stored)[0]->m_title(), "西关码头仓库");
}

}  // namespace
