// The form screen once its page is up: control and page events, links between forms of the
// loopback enterprise, going back, the sheet queries and their result list, the right button
// with its menu and the services the menu steps call, driven on the headless host.

#include <condition_variable>
#include <thread>

#include "CBusinessProtocols.h"
#include "CDispatchHelpers.h"
#include "CEditRT.h"
#include "CMenuRTAtt.h"
#include "COperationQueueShell.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextKv.h"
#include "CRichTextMenu.h"
#include "CRowObj.h"
#include "CStaticTextRTAtt.h"
#include "FormFlowTestSupport.h"
#include "UIActionSheet.h"
#include "UIApplication.h"

namespace {

using namespace formscreen;
using formflow::navQueryReply;
using formflow::NavRows;

// The ids of the forms this suite serves; formText turns an id into a link target and formGuid
// into the id the catalogue opens, and servedForms maps each id to its page text.
constexpr uint8_t kNavOrder = 110;
constexpr uint8_t kNavVisit = 111;
constexpr uint8_t kNavFirst = 112;
constexpr uint8_t kNavOnBack = 113;
constexpr uint8_t kNavQuery = 114;
constexpr uint8_t kNavAutoQuery = 115;
constexpr uint8_t kNavFullScreen = 116;
constexpr uint8_t kNavNested = 117;

std::string navLink(const std::string& id, const std::string& title, const std::string& target,
                    const std::string& extra = "") {
    return "<lk i=\"" + id + "\" c=\"" + title + "\" vi=\"1\" h=\"qz-affairs://" + target + "\" " +
           extra + "/>";
}

// Built once on first call and shared by every test. The order page's layout matters below: three
// visible items and a hidden "hid", a hidden position control "pos", and links to the web, to the
// map, to a non-form target and to the first screen.
const std::map<uint8_t, std::string>& navForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kNavOrder,
         "<f t=\"订单\"><e i=\"c\" k=\"customer\" c=\"客户\" vi=\"1\"/>"
         "<e i=\"n\" k=\"note\" c=\"备注\" vi=\"1\"/>" +
             navLink("toVisit", "去拜访", formText(kNavVisit)) +
             navLink("toMap", "看地图", "地图") +
             "<lk i=\"web\" c=\"网页\" vi=\"1\" h=\"http://example.com/a\"/>" +
             navLink("bad", "坏链接", "nonsense") +
             navLink("first", "换首屏", formText(kNavFirst), "ts=\"1\"") +
             "<cg i=\"pos\" k=\"pos\" c=\"位置\" vi=\"0\"/>"
             "<menu><m c=\"保存\" i=\"m1\" vi=\"1\"><s op=\"13\" v=\"note=已保存\"/></m>"
             "<m c=\"提交\" i=\"m2\" vi=\"1\"><s op=\"13\" v=\"customer=已提交\"/></m>"
             "<m c=\"作废\" i=\"m3\" vi=\"1\"><s op=\"13\" v=\"note=已作废\"/></m>"
             "<m c=\"隐藏\" i=\"hid\" vi=\"0\"><s op=\"13\" v=\"note=事件\"/></m></menu></f>"},
        {kNavVisit,
         "<f t=\"拜访\"><e i=\"c\" k=\"customer\" c=\"客户\" vi=\"1\"/>"
         "<e i=\"n\" k=\"note\" c=\"备注\" vi=\"1\"/>" +
             navLink("back", "回订单", formText(kNavOrder), "cp=\"1\"") +
             "<menu><m c=\"签到\" i=\"s1\" vi=\"1\"><s op=\"12\" v=\"handed=交接\"/>"
             "<s op=\"13\" v=\"note=签到\"/></m></menu></f>"},
        {kNavFirst, "<f t=\"首屏\"><e i=\"x\" k=\"x\" c=\"首屏\" vi=\"1\"/></f>"},
        {kNavOnBack,
         "<f t=\"拦截\" onback=\"menu:mb\"><e i=\"n\" k=\"note\" c=\"备注\" vi=\"1\"/>"
         "<menu><m c=\"拦下\" i=\"mb\" vi=\"0\"><s op=\"13\" v=\"note=拦下\"/></m></menu></f>"},
        {kNavQuery,
         "<f t=\"门店查询\" q=\"1\" ds=\"src\"><data><ds i=\"src\" tb=\"store\" op=\"1\">"
         "<p n=\"code\" io=\"i\"/><p n=\"name\" io=\"o\"/><p n=\"code\" io=\"o\"/></ds></data>"
         "<e i=\"c\" k=\"code\" c=\"编码\" vi=\"1\" q=\"1\"/><e i=\"n\" k=\"name\" c=\"名称\" "
         "vi=\"1\"/>" +
             navLink("toVisit", "去拜访", formText(kNavVisit), "cp=\"1\"") +
             "<menu><m c=\"保存\" i=\"m1\" vi=\"1\"><s op=\"13\" v=\"name=已保存\"/></m>"
             "<m c=\"清空\" i=\"m2\" vi=\"1\"><s op=\"13\" v=\"name=NULL\"/></m></menu></f>"},
        {kNavAutoQuery,
         "<f t=\"自动查询\" q=\"5\" ds=\"src\" onload=\"menu:l\"><data>"
         "<ds i=\"src\" tb=\"store\" op=\"1\"><p n=\"name\" io=\"o\"/><p n=\"code\" io=\"o\"/>"
         "</ds></data><e i=\"c\" k=\"code\" c=\"编码\" vi=\"1\"/>"
         "<e i=\"n\" k=\"name\" c=\"名称\" vi=\"1\"/></f>"},
        {kNavFullScreen,
         "<f t=\"门店\"><ls i=\"l1\" ds=\"d\" vi=\"1\"/>"
         "<menu><m c=\"刷新\" i=\"r\" vi=\"1\"><s op=\"7\" pr=\"1\"/></m></menu></f>"},
        {kNavNested, "<f t=\"嵌套\"><ls i=\"l1\" ds=\"d\" vi=\"1\"><div>" +
                         navLink("inner", "去拜访", formText(kNavVisit)) +
                         "<cg i=\"innerpos\" k=\"innerpos\" c=\"位置\" vi=\"0\"/></div></ls></f>"},
    };
    return forms;
}

// The default rows for every store query; the tests pick row 1, so they expect 西门店 with code S2.
const NavRows kNavThreeStores = {{{"name", "东门店"}, {"code", "S1"}},
                                 {{"name", "西门店"}, {"code", "S2"}},
                                 {{"name", "南门店"}, {"code", "S3"}}};

class FormNavigationTest : public formflow::FormFlowTest {
protected:
    // Each test starts with the three stores served; a test that needs other answers replaces them
    // with serveRows or serveReply before it queries.
    void SetUp() override {
        FormFlowTest::SetUp();
        serveRows(kNavThreeStores);
    }
    const std::map<uint8_t, std::string>& servedForms() const override { return navForms(); }
};

// ---- Events -----------------------------------------------------------------------------------

TEST_F(FormNavigationTest, EventsReachAMenuItemALinkControlOrAPositionControl) {
    auto screen = open(kNavOrder);
    ASSERT_TRUE(screen);
    // A menu id the page lacks does nothing.
    screen->OnCtrlEvent(target(kRTTargetMenuItem, "nope"));
    screen->OnCtrlEvent(target(kRTTargetNone, "hid"));
    screen->OnCtrlEvent(target(kRTTargetLinkCtrl, "nope"));
    // Any work those events queued has ended before the note and the top screen are checked, so
    // "nothing happened" is not just "not yet".
    settleLoads();
    EXPECT_EQ(value(screen, "note"), "");
    EXPECT_EQ(top(), screen);
    // A hidden menu item runs from an event.
    screen->OnCtrlEvent(target(kRTTargetMenuItem, "hid"));
    EXPECT_TRUE(waitValue(screen, "note", "事件"));
    // A position event for a hidden position control locates through its attribute.
    const auto position = std::dynamic_pointer_cast<CPositionRTAtt>(att(screen, "pos"));
    ASSERT_TRUE(position);
    // The hidden position control has no view built, so the event can reach it only through its
    // attribute.
    EXPECT_FALSE(position->m_rtctrl());
    screen->OnCtrlEvent(target(kRTTargetPositionCtrl, "pos"));
    RunLoop::main().runPending();
    // Ends the location the event started before the test goes on to the link.
    position->EndLocation();
    // A link control's id follows its link: the visit form is pushed one tag higher.
    screen->OnCtrlEvent(target(kRTTargetLinkCtrl, "toVisit"));
    auto visit = waitTopOther(screen);
    ASSERT_TRUE(visit);
    // The pushed screen's tag is one above the order's, and its prevVclID holds the order's tag.
    EXPECT_EQ(visit->view()->tag(), screen->view()->tag() + 1);
    EXPECT_EQ(visit->prevVclID(), screen->view()->tag());
}

TEST_F(FormNavigationTest, EventsNameOnlyControlsOfThePagesOwnList) {
    auto screen = open(kNavNested);
    ASSERT_TRUE(screen);
    settleLoads();
    // Walks every control attribute of the page model, including those inside the list's embedded
    // view, to find the nested position control the events below name.
    const auto model = screen->m_rt()->m_attribute();
    std::shared_ptr<CPositionRTAtt> nested;
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& a, bool&) {
        if (a->m_szID() == "innerpos") nested = std::dynamic_pointer_cast<CPositionRTAtt>(a);
    });
    ASSERT_TRUE(nested) << "the embedded view holds its own controls";
    screen->OnCtrlEvent(target(kRTTargetLinkCtrl, "inner"));
    screen->OnCtrlEvent(target(kRTTargetPositionCtrl, "innerpos"));
    // Three press intervals, each followed by a settle, give any push the link event might start
    // time to show before the top screen is checked.
    for (int i = 0; i < 3; ++i) {
        Clock::advance(kLinkPress);
        settleLoads();
    }
    EXPECT_EQ(top(), screen) << "a link inside the list's embedded view is not an event target";
    // As with "pos" above, the nested control's location is ended before the test finishes.
    nested->EndLocation();
}

TEST_F(FormNavigationTest, WebLinksOpenTheBrowserAndBadLinksSayTheFormIsMissing) {
    auto screen = open(kNavOrder);
    ASSERT_TRUE(screen);
    // The application's URL record is shared, so the check compares its size with the count taken
    // here rather than with an absolute number.
    const size_t opened = UIApplication::sharedApplication()->openedURLs().size();
    screen->ResponseLinkClick(att(screen, "web"), true);
    RunLoop::main().runPending();
    ASSERT_EQ(UIApplication::sharedApplication()->openedURLs().size(), opened + 1);
    EXPECT_EQ(UIApplication::sharedApplication()->openedURLs().back(), "http://example.com/a");
    EXPECT_EQ(top(), screen);
    // A target that is no form id is not read as the zero id.
    screen->ResponseLinkClick(att(screen, "bad"), true);
    EXPECT_TRUE(waitAlert(CRichTextViewController::kMissingForm));
    EXPECT_EQ(top(), screen);
    // The first alert is answered and gone before the empty link raises the same one, so the later
    // waitAlert cannot match the earlier alert.
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    ASSERT_TRUE(UIAlertView::visibleAlerts().empty());
    // An empty link cannot be parsed at all.
    auto empty = std::make_shared<CStaticTextRTAtt>();
    screen->ResponseLinkClick(empty, false);
    EXPECT_TRUE(waitAlert(CRichTextViewController::kMissingForm));
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
}

// ---- Links ------------------------------------------------------------------------------------

TEST_F(FormNavigationTest, ALinkPushesAFormAndALinkBackReturnsWithTheValuesAndTheMenusMap) {
    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    const auto tag = order->view()->tag();
    // Taps the link by its caption through the host script, as a person would.
    run("tap text \"去拜访\"\n");
    auto visit = waitTopOther(order);
    ASSERT_TRUE(visit);
    EXPECT_EQ(visit->view()->tag(), tag + 1);
    // The visit's item hands "handed" on with the next link and sets the note.
    visit->m_rt()->m_attribute()->SetValueFromKey("customer", "王五");
    run("tap text \"签到\"\n");
    EXPECT_TRUE(waitValue(visit, "note", "签到"));
    // Back to the open order: the visit goes, the values (and the map's) arrive there. The
    // link plays its press, and the order hears the switch as the slide back starts.
    run("tap text \"回订单\"\n");
    // The link's press time passes before the switch back begins; exactly one switchViewPrev is
    // then expected on the order.
    Clock::advance(kLinkPress);
    EXPECT_TRUE(waitFor([&] { return log->count("switchViewPrev") == 1; }))
        << ::testing::PrintToString(log->whats());
    slide();
    EXPECT_EQ(top(), order);
    // Only the order is left among the browser's kept screens after the slide back.
    EXPECT_EQ(browser()->arVclmaintain().size(), 1u);
    EXPECT_EQ(value(order, "customer"), "王五");
    EXPECT_EQ(value(order, "note"), "签到");
    ASSERT_TRUE(order->qdParam());
    // "handed" is set by the visit item's op 12 step; the order has no control with that key, and
    // it arrives in the order's parameter dictionary.
    EXPECT_EQ(order->qdParam()->getValueForKey(Value("handed")).stringValue(), "交接");
    // Back from the first screen closes the browser.
    run("tap text \"返回\"\n");
    slide();
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
}

TEST_F(FormNavigationTest, ALinkThatReplacesTheFirstScreenReloadsItAndDropsTheScreensAbove) {
    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    // The order first pushes the visit, so there is a screen above the first one to drop.
    order->ResponseLinkClick(att(order, "toVisit"), false);
    auto visit = waitTopOther(order);
    ASSERT_TRUE(visit);
    // The visit links back to the order with "ts": the first screen is the order already.
    auto replace = std::make_shared<CStaticTextRTAtt>();
    replace->setM_szLink("qz-affairs://" + formText(kNavFirst));
    replace->setM_bTS(true);
    // The hand-made attribute carries the first-screen form's link with ts set, standing for a
    // link on the visit page.
    visit->ResponseLinkClick(replace, false);
    // The order hears the switch as the slide back starts and loads the first screen's form
    // from the enterprise.
    ASSERT_TRUE(waitFor([&] { return log->count("switchViewPrev") == 1; }))
        << ::testing::PrintToString(log->whats());
    slide();
    // Waits until the order's workflow id equals the first-screen form's guid and its page has
    // been rebuilt for it.
    EXPECT_TRUE(waitFor([&] {
        const auto workflow = order->m_wfobj();
        return workflow && CGUID::compareGUID(workflow->workflowid(), formGuid(kNavFirst)) == 0 &&
               order->m_rt();
    })) << ::testing::PrintToString(log->whats());
    EXPECT_EQ(top(), order);
    // The reloaded order takes the first-screen tag, points back at the browser and is the only
    // kept screen.
    EXPECT_EQ(order->view()->tag(), kFirstFormScreenViewTag);
    EXPECT_EQ(order->prevVclID(), kAffairBrowserViewID);
    EXPECT_EQ(browser()->arVclmaintain().size(), 1u);
    // "x" exists only on the first-screen form, so finding it shows the new page was built.
    EXPECT_TRUE(waitFor([&] { return order->m_rt()->RichTextCtrlOfID("x") != nullptr; }));
}

TEST_F(FormNavigationTest, TheMapLinkOpensTheMapScreenWithThePageModel) {
    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    // The map link's target "地图" is not a form id; it opens the map screen instead of pushing a
    // form.
    order->ResponseLinkClick(att(order, "toMap"), true);
    RunLoop::main().runPending();
    EXPECT_EQ(log->count("map"), 1u);
    // The last log entry names the browser's view id, not the order's tag.
    EXPECT_EQ(log->whats().back(), "map " + std::to_string(kAffairBrowserViewID));
    ASSERT_TRUE(mainFrame->mapParam && mainFrame->mapParam->qdParam());
    const auto values = mainFrame->mapParam->qdParam();
    // The map parameters hold the target under its own text as key, and under "1" the order's page
    // model itself, the same object.
    EXPECT_EQ(values->getValueForKey(Value("地图")).stringValue(), "地图");
    EXPECT_EQ(values->getValueForKey(Value("1")).objectAs<CRichTextFrameAtt>(),
              order->m_rt()->m_attribute());
    EXPECT_EQ(top(), order);
}

// ---- Back ---------------------------------------------------------------------------------------

TEST_F(FormNavigationTest, BackRunsTheOnBackTargetAndAPendingMenuOpRunsOnce) {
    auto screen = open(kNavOnBack);
    ASSERT_TRUE(screen);
    // The back button runs the page's onback target, the hidden item "mb", instead of leaving, so
    // the screen stays on top.
    screen->barLeftBtnClick(nullptr);
    EXPECT_TRUE(waitValue(screen, "note", "拦下"))
        << value(screen, "note") << " " << ::testing::PrintToString(log->whats());
    EXPECT_EQ(top(), screen);

    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    // A preset parameter dictionary carrying the switch-menu-op key with item "m1", which the next
    // switch back is to run.
    auto preset = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
    preset->addKvPair(
        CRichTextKv::richTextKVWithKey(CRichTextViewController::kSwitchMenuOpKey, "m1"));
    order->setQdParam(preset);
    auto param = std::make_shared<CSwitchViewParamForRT>();
    param->setM_bNew(false);
    // A switch back with m_bNew false finds the pending op and runs m1, setting the note.
    order->switchViewPrev(static_cast<int32_t>(order->view()->tag()), param);
    EXPECT_TRUE(waitValue(order, "note", "已保存"));
    EXPECT_TRUE(waitMenuRunsEnded());
    // Afterwards "qzmenuop" is nil in the dictionary, so the op is consumed.
    EXPECT_TRUE(order->qdParam()->getValueForKey(Value("qzmenuop")).isNil());
    // The note is cleared and the same switch repeated; the note stays empty, showing the pending
    // op ran once only.
    order->m_rt()->m_attribute()->SetValueFromKey("note", "");
    order->switchViewPrev(static_cast<int32_t>(order->view()->tag()), param);
    settleLoads();
    EXPECT_TRUE(waitMenuRunsEnded());
    EXPECT_EQ(value(order, "note"), "");
}

TEST_F(FormNavigationTest, AFullScreenPageQueriesItsListsAgainWhenShownAgainOnlyWithQExactly16) {
    auto screen = open(kNavFullScreen);
    ASSERT_TRUE(screen);
    // The page's q is exactly the full-screen value, the case in which a switch back queries its
    // lists again.
    ASSERT_EQ(screen->m_rt()->m_attribute()->m_nQ(), kFormPageFullScreen);
    // Each list load ends with the list's reload.
    EXPECT_TRUE(waitFor([&] { return log->count("reloadDynamic") >= 1; }));
    // The count before the switch, so the check after it counts only the new query.
    const size_t before = log->count("ListCtrlQueryDataSource");
    // Showing the page again adds one list query and one more reload.
    screen->switchViewPrev(static_cast<int32_t>(screen->view()->tag()), nullptr);
    EXPECT_TRUE(waitFor([&] { return log->count("reloadDynamic") >= 2; }));
    EXPECT_EQ(log->count("ListCtrlQueryDataSource"), before + 1);
    // Each list query logged so far ran off the main thread.
    for (const auto& entry : log->all()) {
        if (entry.what == "ListCtrlQueryDataSource") {
            EXPECT_FALSE(entry.onMain);
        }
    }
    // Adding bit 1 makes q no longer exactly the full-screen value, so the next switch back
    // queries nothing.
    screen->m_rt()->m_attribute()->setM_nQ(kFormPageFullScreen | 1);
    screen->switchViewPrev(static_cast<int32_t>(screen->view()->tag()), nullptr);
    // The main loop turns while the shared queue empties (a load would need it).
    EXPECT_TRUE(
        waitFor([] { return COperationQueueShell::operationQueue()->operationCount() == 0; }));
    EXPECT_EQ(log->count("ListCtrlQueryDataSource"), before + 1);
}

// ---- Queries ------------------------------------------------------------------------------------

TEST_F(FormNavigationTest, AManualQueryOfThreeRowsListsThemAndAPickedRowFillsTheForm) {
    auto query = open(kNavQuery);
    ASSERT_TRUE(query);
    // "S" goes into the code control, which the page marks as a query input.
    query->m_rt()->m_attribute()->SetValueFromKey("code", "S");
    // Although the page declares two items, its menu list holds a single entry here.
    ASSERT_EQ(query->m_arMenuitem().size(), 1u);
    query->barRightBtnClick(nullptr);
    auto list = waitTopOther(query);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->m_list());
    EXPECT_EQ(list->vclType(), kFormScreenQueryResult);
    const auto table = list->m_list()->m_table();
    // The three rows served by SetUp.
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // The list's own cell for the row, whether or not the table has laid it out yet.
    const auto cell =
        list->m_list()->cellForRowAtIndexPath(*table, *NSIndexPath::indexPathForRow(1, 0));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), "西门店");
    // Picking row 1 pushes a row-filled screen from the list, filled with that row's name and code
    // and pointing back at the list's tag.
    list->QueryResultListClick(*NSIndexPath::indexPathForRow(1, 0));
    auto filled = waitTopOther(list);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->vclType(), kFormScreenRowFilled);
    EXPECT_TRUE(waitValue(filled, "name", "西门店"));
    EXPECT_EQ(value(filled, "code"), "S2");
    EXPECT_EQ(filled->prevVclID(), list->view()->tag());
}

TEST_F(FormNavigationTest, ManualQueryOutcomes) {
    // Each case gives the server's reply to a query for S4, the alert expected ("" for none), and
    // whether one row pushes the filled form without a list.
    struct Case {
        const char* name;
        std::function<GatewayReply(const GatewayRequest&)> reply;
        std::string alert;      // expected alert, "" none
        bool pushesFilledForm;  // one row: the filled form directly
    };
    const std::vector<Case> cases = {
        {"one row",
         [](const GatewayRequest&) {
             return GatewayReply::ok(navQueryReply({{{"name", "北门店"}, {"code", "S4"}}}));
         },
         "", true},
        {"no row", [](const GatewayRequest&) { return GatewayReply::ok(navQueryReply({})); },
         CRichTextViewController::kNoQueryRows, false},
        {"server error", [](const GatewayRequest&) { return GatewayReply::error(5, "查询太频繁"); },
         "查询太频繁", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty alert record, so its waitAlert is not met by an alert
        // from an earlier case.
        UIAlertView::resetRecord();
        // Replaces the reply for this case; the following cases each set their own.
        serveReply(c.reply);
        auto query = open(kNavQuery);
        ASSERT_TRUE(query);
        query->m_rt()->m_attribute()->SetValueFromKey("code", "S4");
        query->barRightBtnClick(nullptr);
        if (c.pushesFilledForm) {
            auto filled = waitTopOther(query);
            ASSERT_TRUE(filled);
            EXPECT_EQ(filled->vclType(), kFormScreenRowFilled);
            EXPECT_TRUE(waitValue(filled, "name", "北门店"));
        } else {
            EXPECT_TRUE(waitAlert(c.alert));
            EXPECT_EQ(top(), query);
            // Answers the alert so none is left for the next case.
            ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
        }
        // Backs out of the top screen before the next case opens a fresh query page.
        run("tap text \"返回\"\n");
        slide();
    }
}

TEST_F(FormNavigationTest, AnAutomaticQueryTurnsTheScreenIntoTheListOrFillsThePageOnce) {
    // Opened through the catalogue rather than open(), for a page may never be built here.
    showCatalogue({});
    catalogue->open({"", formGuid(kNavAutoQuery), std::nullopt, kFormScreenOrdinary});
    slide();
    auto screen = top();
    // Several rows: the opening screen itself becomes the list; no page is built.
    ASSERT_TRUE(screen);
    // With SetUp's three rows the opening screen itself turns into the result list; it has no page
    // model.
    EXPECT_TRUE(waitFor([&] { return screen->m_list() != nullptr; }));
    EXPECT_FALSE(screen->m_rt());
    EXPECT_EQ(screen->vclType(), kFormScreenQueryResult);
    EXPECT_EQ(screen->m_list()->m_table()->numberOfRowsInSection(0), 3);
    run("tap text \"返回\"\n");
    slide();
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);

    // One row: the page filled and its load event once more.
    serveRows({{{"name", "北门店"}, {"code", "S4"}}});
    log->clear();
    catalogue->open({"", formGuid(kNavAutoQuery), std::nullopt, kFormScreenOrdinary});
    slide();
    auto filled = top();
    ASSERT_TRUE(waitFor([&] { return filled && filled->m_rt(); }));
    EXPECT_TRUE(waitValue(filled, "name", "北门店"));
    // Two OnLoad entries appear for this opening of the one-row page.
    EXPECT_TRUE(waitFor([&] { return log->count("OnLoad") == 2; }));
}

// ---- The menu ---------------------------------------------------------------------------------

TEST_F(FormNavigationTest, TheRightButtonRunsOneEntryAtOnceAndOffersSeveralInASheet) {
    auto visit = open(kNavVisit);
    ASSERT_TRUE(visit);
    // The visit page has one visible item, so the right button shows it with the item's own title.
    ASSERT_TRUE(visit->rbtnItem());
    EXPECT_FALSE(visit->rbtnItem()->customview()->isHidden());
    EXPECT_EQ(visit->rbtnItem()->m_szTitle(), "签到");
    // Tapping runs the single item directly: no sheet appears.
    visit->barRightBtnClick(nullptr);
    EXPECT_FALSE(visibleSheet());
    EXPECT_TRUE(waitValue(visit, "note", "签到"));
    EXPECT_TRUE(waitMenuRunsEnded());

    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    // With several visible items the right button shows the menu text instead of an item title.
    EXPECT_EQ(order->rbtnItem()->m_szTitle(), CRichTextViewController::kMenuText);
    order->barRightBtnClick(nullptr);
    auto sheet = visibleSheet();
    ASSERT_TRUE(sheet);
    // Three visible items plus 取消; the hidden "hid" is not offered. Index 1 is 提交, which sets only
    // the customer.
    ASSERT_EQ(sheet->numberOfButtons(), 4);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "保存");
    EXPECT_EQ(sheet->buttonTitleAtIndex(2), "作废");
    EXPECT_EQ(sheet->buttonTitleAtIndex(3), "取消");
    // Cancel runs no item: both values stay empty after the settle.
    sheet->tapButtonAtIndex(sheet->cancelButtonIndex());
    settleLoads();
    EXPECT_EQ(value(order, "note"), "");
    EXPECT_EQ(value(order, "customer"), "");
    order->barRightBtnClick(nullptr);
    sheet = visibleSheet();
    ASSERT_TRUE(sheet);
    sheet->tapButtonAtIndex(1);
    EXPECT_TRUE(waitValue(order, "customer", "已提交"));
    EXPECT_EQ(value(order, "note"), "");
    EXPECT_TRUE(waitMenuRunsEnded());
}

namespace {

// Counts the items running at once.
class NavSerialScreen : public CRichTextViewController {
public:
    using CRichTextViewController::CRichTextViewController;
    // Records the entry, raises maxRunning if more than one call is inside at once, wakes any
    // waiter, then blocks until released; once released is set later calls pass straight through.
    // Every field is read and written under mutex.
    void MenuResponse(const std::shared_ptr<CMenuItem>&) override {
        std::unique_lock lock(mutex);
        ++running;
        ++entered;
        maxRunning = std::max(maxRunning, running);
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        --running;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int entered = 0;
    int maxRunning = 0;
    bool released = false;
};

}  // namespace

TEST_F(FormNavigationTest, ItemsFromPageEventsRunOneAfterTheOther) {
    // Built bare, with a frame and no page, so only the event path into MenuResponse is exercised.
    auto screen = std::make_shared<NavSerialScreen>(CGRectMake(0, 0, 320, 480), nullptr);
    auto item = std::make_shared<CMenuItem>();
    // The first thread enters MenuResponse through EventMenuResponse and blocks there until
    // released.
    std::thread first([&] { screen->EventMenuResponse(item); });
    {
        std::unique_lock lock(screen->mutex);
        // The second thread starts only once the first is inside the item.
        screen->changed.wait(lock, [&] { return screen->entered == 1; });
    }
    std::thread second([&] { screen->EventMenuResponse(item); });
    {
        std::unique_lock lock(screen->mutex);
        // The second waits for the lock, not inside the item.
        EXPECT_FALSE(screen->changed.wait_for(lock, std::chrono::milliseconds(50),
                                              [&] { return screen->entered == 2; }));
        // Releasing lets the first call finish and the second enter and pass straight through.
        screen->released = true;
        screen->changed.notify_all();
    }
    first.join();
    second.join();
    EXPECT_EQ(screen->entered, 2);
    // maxRunning of 1 shows the two calls never overlapped inside the item.
    EXPECT_EQ(screen->maxRunning, 1);
}

TEST_F(FormNavigationTest, StepServicesSetValuesCoverTouchesAndRefreshKeepingTypedValues) {
    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    auto menu = std::make_shared<CRichTextMenu>();
    // A key two controls share: only the first changes.
    order->m_rt()->m_attribute()->m_arCtrlAtt()[1]->setM_szKey("customer");
    // Only the first control with the key takes the value; the second stays empty.
    order->RichTextMenuSetLogicExpressCaleValue(*menu, "customer", std::string("赵六"));
    EXPECT_EQ(order->m_rt()->m_attribute()->m_arCtrlAtt()[0]->GetText(0), "赵六");
    EXPECT_EQ(order->m_rt()->m_attribute()->m_arCtrlAtt()[1]->GetText(0), "");
    order->m_rt()->m_attribute()->m_arCtrlAtt()[1]->setM_szKey("note");

    // Touches: every stacked cover goes when they come back on.
    order->RichTextMenuUserInteractionEnabled(*menu, false);
    order->RichTextMenuUserInteractionEnabled(*menu, false);
    EXPECT_EQ(covers(order), 2u);
    order->RichTextMenuUserInteractionEnabled(*menu, true);
    EXPECT_EQ(covers(order), 0u);

    // A refresh rebuilds the page (no fold list) with the typed values.
    order->m_rt()->m_attribute()->SetValueFromKey("note", "手写");
    const auto before = order->m_rt();
    order->RichTextMenuRefreshPartial(*menu);
    // The refresh replaces the page object, so the test waits for a different m_rt.
    EXPECT_TRUE(waitFor([&] { return order->m_rt() && order->m_rt() != before; }));
    EXPECT_EQ(value(order, "note"), "手写");
    // The order page has no fold list, so no fold list reload is logged.
    EXPECT_EQ(log->count("reloadFoldListContent"), 0u);

    // Evaluate sets each cell's key.
    auto rows = CDataSourceMessageOutputObj::initWithArray();
    rows->arOutput()->push_back(std::make_shared<CRowObj>(
        ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("customer", "钱七")}));
    // The evaluation runs on a worker thread; the value reaches the control later, so the test
    // polls for it before joining.
    std::thread worker([&] { order->RichTextMenuEvaluate(*menu, rows); });
    EXPECT_TRUE(waitValue(order, "customer", "钱七"));
    worker.join();
}

TEST_F(FormNavigationTest, ProcessingARecordingFromAWorkerShowsThePanelAndBlocksTouches) {
    auto order = open(kNavOrder);
    ASSERT_TRUE(order);
    // Called from a worker; the panel and the blocked touches appear afterwards, which is why the
    // test waits for them.
    std::thread worker([&] { order->BeginProcessingRecording(); });
    worker.join();
    EXPECT_TRUE(waitFor([&] { return !order->view()->isUserInteractionEnabled(); }));
    const auto panel = order->progressViewHelper()->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->progressView()->title()->text(),
              CRichTextViewController::kProcessingRecording);
    slide();
    // Saves a snapshot of the window with the panel up; a non-empty result is the saved file's
    // name.
    EXPECT_FALSE(Snapshot::save(*window, "form_nav_processing_recording").empty());
    // After the end call, one clock second passes before touches are checked to come back on.
    order->EndProcessingRecording();
    Clock::advance(1);
    EXPECT_TRUE(waitFor([&] { return order->view()->isUserInteractionEnabled(); }));
}

TEST_F(FormNavigationTest, LeavingDuringAQueryShowsNothingAfterwards) {
    // The server holds the answer until the screen has gone. The flags are shared with the
    // peer's thread, which may outlive this body.
    const auto asked = std::make_shared<std::atomic<bool>>(false);
    const auto left = std::make_shared<std::atomic<bool>>(false);
    serveReply([asked, left](const GatewayRequest&) {
        *asked = true;
        while (!*left) std::this_thread::yield();
        return GatewayReply::ok(navQueryReply({}));
    });
    auto query = open(kNavQuery);
    ASSERT_TRUE(query);
    query->barRightBtnClick(nullptr);
    // The query is with the server before the screen goes.
    ASSERT_TRUE(waitFor([&] { return asked->load(); }));
    // The step keeps touches off: the browser is left as the tab bar would leave it.
    browser()->switchViewPrev(kAffairBrowserViewID, nullptr);
    slide();
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
    std::weak_ptr<RecordingFormScreen> weak = query;
    // Drops the test's own reference; the weak pointer then expires only when the query's thread
    // lets the screen go after the answer.
    query.reset();
    *left = true;
    // The query's thread holds the screen until the answer has been dealt with.
    EXPECT_TRUE(waitFor([&] { return weak.expired(); }));
    // Twenty half-second clock steps, ten seconds in all, each with the main loop run, give any
    // late alert or push time to show.
    for (int i = 0; i < 20; ++i) {
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
    settleLoads();
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
}

// ---- A host script ------------------------------------------------------------------------------

TEST_F(FormNavigationTest, AHostScriptQueriesPicksARowFollowsALinkRunsAMenuAndGoesBack) {
    // The catalogue lists only the store query form.
    showCatalogue({{"门店查询", formGuid(kNavQuery), std::nullopt, kFormScreenOrdinary}});
    run("snapshot \"form_nav_catalogue.png\"\n"
        "tap text \"门店查询\"\n"
        "wait 0.5\n");
    auto query = top();
    ASSERT_TRUE(waitBuilt(query));
    // "查询" is tapped as the right button's caption on the query page.
    run("wait 0.5\n"
        "snapshot \"form_nav_query.png\"\n"
        "tap text \"查询\"\n");
    auto list = waitTopOther(query);
    ASSERT_TRUE(list && list->m_list());
    run("wait 0.5\n"
        "snapshot \"form_nav_result_list.png\"\n"
        "tap text \"西门店\"\n");
    auto filled = waitTopOther(list);
    ASSERT_TRUE(filled);
    ASSERT_TRUE(waitValue(filled, "name", "西门店"));
    run("wait 0.5\n"
        "snapshot \"form_nav_filled.png\"\n"
        "tap text \"去拜访\"\n");
    auto visit = waitTopOther(filled);
    ASSERT_TRUE(visit);
    // The values of the filled form came along.
    EXPECT_TRUE(waitValue(visit, "customer", ""));
    run("wait 0.5\n"
        "snapshot \"form_nav_visit.png\"\n"
        "tap text \"返回\"\n"
        "wait 0.5\n");
    EXPECT_EQ(top(), filled);
    // The filled form has two visible items, so the right button shows "菜单" and opens a sheet.
    run("tap text \"菜单\"\n"
        "wait 0.5\n"
        "snapshot \"form_nav_menu_sheet.png\"\n"
        "tap text \"保存\"\n"
        "wait 0.5\n");
    EXPECT_TRUE(waitValue(filled, "name", "已保存"));
    // Three backs lead from the filled form through the list and the query page to the catalogue.
    run("snapshot \"form_nav_saved.png\"\n"
        "tap text \"返回\"\n"
        "wait 0.5\n"
        "tap text \"返回\"\n"
        "wait 0.5\n"
        "tap text \"返回\"\n"
        "wait 0.5\n");
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
}

}  // namespace
