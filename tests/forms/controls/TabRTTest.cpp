// The tab control: process control over which tabs can be reached, switching and states, and
// pages built in the background from forms that the loopback enterprise server serves.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "CBusinessProtocols.h"
#include "CDictionaryObj.h"
#include "CEditRT.h"
#include "CListRT.h"
#include "CModelBaseObj.h"
#include "CProtocolStream.h"
#include "CRowObj.h"
#include "FormControlsTestSupport.h"
#include "Keyboard.h"
#include "ManagerTestSupport.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UINotifications.h"

namespace {

using namespace formctrl;

// A host page with one tab control of the given links (rc: process control), the finished
// states set as the form screen sets them.
std::shared_ptr<CRichTextFrameAtt> tabPage(const std::vector<std::string>& links, bool process,
                                           const std::vector<int>& states = {},
                                           const std::string& extra = "") {
    // The tab's rc attribute comes from the process flag, and each link becomes one item in the
    // given order, titled by its position. Extra markup goes before the tab, so a host page can
    // carry its own controls next to it. showHost uses this to add the edit "h".
    std::string xml = "<f>" + extra + "<tab i=\"t\" vi=\"1\" rc=\"" + (process ? "1" : "0") + "\">";
    for (size_t i = 0; i < links.size(); ++i)
        xml += "<item t=\"第" + std::to_string(i + 1) + "步\" url=\"" + links[i] + "\" vi=\"1\"/>";
    xml += "</tab></f>";
    auto model = parse(xml);
    std::shared_ptr<CTabRTAtt> tab;
    // The assignment inside the condition keeps the cast result, and enumeration stops at the
    // first tab attribute. If the page has no tab, tab stays null and the states loop below does
    // nothing.
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        if ((tab = std::dynamic_pointer_cast<CTabRTAtt>(att))) goOn = false;
    });
    // States are applied only up to the shorter of the two lists, the given states and the tab's
    // items. A longer states list is cut off.
    for (size_t i = 0; i < states.size() && tab && i < tab->m_arTabitem().size(); ++i)
        tab->m_arTabitem()[i]->setM_nBgs(states[i]);
    return model;
}

using TabProcessTest = FormControlsTest;

// Steps through tabs where some are already finished and checks, for each, where the tab opens,
// which tabs are locked and which carry the finished mark.
TEST_F(TabProcessTest, ProcessControlOpensOnTheFirstUnfinishedTabAndLocksTheRest) {
    struct Case {
        const char* name;
        std::vector<int> states;
        size_t count;
        unsigned lastFinish;
        unsigned opensOn;
        unsigned disabledFrom;
    };
    // Traced from the rows, lastFinish is one past the last tab whose state is 1. For {0,0,1} it
    // is 3, and with no states it is 0. The page opens on the first tab whose state is not 1. Tabs
    // are locked from lastFinish + 1. So {0,0,1} opens on tab 0 but unlocks up to 4, and
    // {1,1,0,0,0} opens on 2 with tabs from 3 locked.
    const Case cases[] = {
        {"none finished", {}, 3, 0, 0, 1},
        {"first two finished", {1, 1, 0, 0, 0}, 5, 2, 2, 3},
        {"the last finished", {0, 0, 1}, 3, 3, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every link is empty, so no form is fetched and each tab gets an empty placeholder page.
        auto page = showModel(tabPage(std::vector<std::string>(c.count, ""), true, c.states));
        auto tab = ctrl<CTabRT>(*page, "t");
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->lastFinishIndex(), c.lastFinish);
        EXPECT_EQ(tab->currentRichTextViewIndex(), c.opensOn);
        EXPECT_EQ(tab->m_tabViewBrowser()->tabView()->disableIndex(), c.disabledFrom);
        // Finished tabs carry the mark.
        const auto& heads = tab->m_tabViewBrowser()->tabView()->headsView()->dicHeadViews();
        // The heads map is keyed by tab index and holds an entry only for tabs whose state is 1.
        // Tabs past the end of the states list count as unfinished.
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ(heads.count(static_cast<unsigned>(i)) == 1,
                      i < c.states.size() && c.states[i] == 1);
        // The shown tab has its (empty) page.
        EXPECT_TRUE(tab->richTextViewAtIndex(c.opensOn));
        // The page is taken off the window before the next case, so no two cases share a window.
        page->removeFromSuperview();
    }

    // Without process control: tab 0, nothing locked.
    auto free = showModel(tabPage({"", "", ""}, false, {1, 1, 0}));
    auto tab = ctrl<CTabRT>(*free, "t");
    EXPECT_EQ(tab->currentRichTextViewIndex(), 0u);
    EXPECT_EQ(tab->m_tabViewBrowser()->tabView()->disableIndex(), CTabView::kAllEnabled);
}

TEST_F(TabProcessTest, ATabPagesTextMessageTakesItsTextFromItsDataSource) {
    auto page = showModel(tabPage({""}, false));
    auto tab = ctrl<CTabRT>(*page, "t");
    ASSERT_TRUE(tab);
    // The form screen answers the message's data source with two rows.
    screen->smsRows = CDataSourceMessageOutputObj::initWithArray();
    for (const char* name : {"张三", "李四"}) {
        ObjectArray<CDictionaryObj> cells{CDictionaryObj::InitWithItemcode("name", name)};
        screen->smsRows->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
    }
    // The two messages share the body template "$name#". Only m names a data source, so only m can
    // be filled from rows.
    auto model = tab->createFrameAttWithXMLText(
        R"(<f><sms i="m" ds="people" bd="$name#" vi="1"/><sms i="n" bd="$name#" vi="1"/></f>)",
        nullptr);
    ASSERT_TRUE(model);
    std::shared_ptr<CSMSRTAtt> bound;
    std::shared_ptr<CSMSRTAtt> unbound;
    model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
        if (att->m_szID() == "m") bound = std::dynamic_pointer_cast<CSMSRTAtt>(att);
        if (att->m_szID() == "n") unbound = std::dynamic_pointer_cast<CSMSRTAtt>(att);
    });
    ASSERT_TRUE(bound && unbound);
    // The expected text is each row's name followed by ";\n", in row order.
    EXPECT_EQ(bound->m_szMessage(), "张三;\n李四;\n");
    // Only a message with a data source is asked for.
    EXPECT_EQ(screen->whats("FillSMS"), std::vector<std::string>{"FillSMSRTByDataSource m"});
    // value_or is needed because the unbound message may have no text at all.
    EXPECT_NE(unbound->m_szMessage().value_or(""), "张三;\n李四;\n");
}

TEST_F(TabProcessTest, SwitchingOnWidensTheReachableTabsAndStopsAtTheLast) {
    auto page = showModel(tabPage({"", "", ""}, true));
    auto tab = ctrl<CTabRT>(*page, "t");
    ASSERT_TRUE(tab);
    const auto& strip = tab->m_tabViewBrowser()->tabView();
    // The page starts on tab 0 with tab 1 unlocked. Each switch moves one tab on and unlocks one
    // more.
    EXPECT_TRUE(tab->SwitchNextItem());
    EXPECT_EQ(tab->currentRichTextViewIndex(), 1u);
    EXPECT_EQ(strip->disableIndex(), 2u);
    EXPECT_TRUE(tab->SwitchNextItem());
    EXPECT_EQ(tab->currentRichTextViewIndex(), 2u);
    EXPECT_EQ(strip->disableIndex(), 3u);
    // At the last tab there is no next tab, so the call returns false and the index stays 2. It
    // still counts the last tab as finished: lastFinishIndex becomes 3 and the lock moves past the
    // end to 4.
    EXPECT_FALSE(tab->SwitchNextItem());
    EXPECT_EQ(tab->currentRichTextViewIndex(), 2u);
    EXPECT_EQ(tab->lastFinishIndex(), 3u);
    EXPECT_EQ(strip->disableIndex(), 4u);

    // The current tab is marked finished, with the mark growing in.
    tab->ModifyTabItemState(1);
    EXPECT_EQ(tab->tabAtt()->m_arTabitem()[2]->m_nBgs(), 1);
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_EQ(strip->headsView()->dicHeadViews().count(2), 1u);
    // Setting state 0 takes the mark away on the same deferred schedule.
    tab->ModifyTabItemState(0);
    Clock::advance(1);
    RunLoop::main().runPending();
    EXPECT_EQ(strip->headsView()->dicHeadViews().count(2), 0u);
}

TEST_F(TabProcessTest, ATabWithoutAFormLinkStaysEmptyWithoutAnAlert) {
    // Neither link carries the affair scheme. Both the empty link and the other address give an
    // empty placeholder and raise no alert.
    auto page = showModel(tabPage({"", "http://example.com/x"}, false));
    auto tab = ctrl<CTabRT>(*page, "t");
    // Moving to tab 1 asks the browser for its page. The clock advance and runPending let any
    // deferred work run before the checks.
    tab->m_tabViewBrowser()->moveToViewIndex(1);
    Clock::advance(1);
    RunLoop::main().runPending();
    for (unsigned i = 0; i < 2; ++i) {
        ASSERT_TRUE(tab->richTextViewAtIndex(i));
        EXPECT_FALSE(tab->richTextViewAtIndex(i)->rootViewCtrl());
    }
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // Asking twice for a page gives the same placeholder.
    auto again = tab->tabViewBorwserContentViewAtIndex(*tab->m_tabViewBrowser(), 1);
    EXPECT_EQ(again, tab->richTextViewAtIndex(1));
}

// ---- Pages built from served forms ------------------------------------------------------------

constexpr int32_t kTabEnt = 9;
// The fake server tells forms apart by finding an id's GUID bytes in the request body. kMissing
// and kRefused are not in the served list: kRefused is scripted to fail, and kMissing falls
// through to the empty reply.
const char* const kFormA = "6F9619FF-8B86-D011-B42D-00C04FC964A1";
const char* const kFormB = "6F9619FF-8B86-D011-B42D-00C04FC964B2";
const char* const kFormC = "6F9619FF-8B86-D011-B42D-00C04FC964C3";
const char* const kFormD = "6F9619FF-8B86-D011-B42D-00C04FC964D4";
const char* const kBroken = "6F9619FF-8B86-D011-B42D-00C04FC964E5";
const char* const kMissing = "6F9619FF-8B86-D011-B42D-00C04FC96400";
const char* const kRefused = "6F9619FF-8B86-D011-B42D-00C04FC96401";

// Encodes the id exactly as the protocol stream writes a GUID, so the byte run can be searched for
// inside a request body.
Data guidBytes(const std::string& text) {
    CProtocolStream out;
    out.writeGUID(CGUID::GUIDBytesWithGUIDString(text));
    return out.data();
}

Data workflowBody(const std::string& id, const std::string& definition) {
    CProtocolStream out;
    // writeEnvelopeHead returns the offset of the envelope start. patchEnvelope uses that offset
    // to close the envelope, so it must come after every field is written.
    const uint32_t at = CModelBaseObj::writeEnvelopeHead(out);
    out.writeGUID(CGUID::GUIDBytesWithGUIDString(id));
    out.writeString("Form");
    out.writeInt(0);
    out.writeString("");
    out.writeString("K");
    out.writeInt(0);
    out.writeInt(0);
    out.writeDateTime(Date{100});
    out.writeDateTime(Date{0});
    out.writeDateTime(Date{0});
    out.writeInt(0);
    out.writeGUID(_GUID{});
    // This is the same enterprise number the fixture puts into the context.
    out.writeInt(kTabEnt);
    out.writeString("");
    out.writeString("N1");
    // The definition travels as the value of the "form.rtx" item. The first test reads it back
    // from the built page's szRtxt.
    CDictionaryObj::writeObjs(
        out, ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("form.rtx", definition)});
    out.writeString("");
    out.writeString("");
    CDictionaryObj::writeObjs(out, std::optional<ObjectArray<CDictionaryObj>>());
    CModelBaseObj::patchEnvelope(out, at);
    return out.data();
}

class TabPagesTest : public mgrtest::ManagerTest {
protected:
    void SetUp() override {
        resetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        screen = makeScreen();
        screen->manager = std::make_shared<CBusinessMessageManager>();
        // The sheet query in the data-source test reports this number as "ent 9".
        context()->setM_nEnterprisenumber(kTabEnt);
        const std::vector<std::pair<std::string, std::string>> forms = {
            {kFormA,
             R"(<f t="A"><e i="a1" k="customer" c="客户" vi="1"/><e i="a2" k="qty" c="数量" vi="1"/></f>)"},
            {kFormB, R"(<f t="B" onload="menu:bl"><ls i="blist" vi="1" tmp="lsitem:s"/>
                <tmp><lsitem i="s" no="1"><c tkey="storetitle" skey="name"/></lsitem></tmp></f>)"},
            {kFormC, R"(<f t="C"><s i="combo" k="kind" c="类别" ds="kinds" vi="1"/></f>)"},
            // A page that fills itself from its own data source (flags 1 and 4).
            {kFormD, R"(<f t="D" q="5" ds="src">
                <data><ds i="src" tb="store" op="1"><p n="code" io="o"/></ds></data>
                <e i="d1" k="code" c="编码" vi="1"/></f>)"},
            // A definition that is no XML: an empty page.
            {kBroken, "<f t='broken'><e i="},
        };
        // Each GetBusiness request is answered by scanning its body for known ids. A served form
        // gets its workflow body. kRefused gets error 5 with a message. Anything else gets a zero
        // char and a zero int, which the tab reports as kMissingForm.
        enterprise.script(CGetBusiness::kCommandID, [forms](const GatewayRequest& request) {
            const auto has = [&](const std::string& id) {
                const Data bytes = guidBytes(id);
                return std::search(request.body.begin(), request.body.end(), bytes.begin(),
                                   bytes.end()) != request.body.end();
            };
            // The first form whose id appears in the body wins.
            for (const auto& [id, definition] : forms)
                if (has(id)) return GatewayReply::ok(workflowBody(id, definition));
            if (has(kRefused)) return GatewayReply::error(5, "表单已停用");
            CProtocolStream missing;
            missing.writeChar(0);
            missing.writeInt(0);
            return GatewayReply::ok(missing.data());
        });
    }
    // Touches are cancelled before the window goes away. The skin manager is reset so the next
    // test starts from its defaults.
    void TearDown() override {
        HeadlessHost::cancelAllTouches();
        window->setHidden(true);
        window.reset();
        settleAndResetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
    }
    // The host page holds the edit "h" (key customer, value 张三) besides the tab. A served page
    // with a field of the same key starts from that value. The screen is the delegate and
    // mainPage, and both are set before CreateRTCtrls.
    std::shared_ptr<CRichText> showHost(const std::vector<std::string>& links) {
        auto page = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 480));
        page->setM_rtdeleagete(screen);
        page->setM_attribute(
            tabPage(links, false, {}, R"(<e i="h" k="customer" vi="1" v="张三"/>)"));
        window->addSubview(page);
        screen->mainPage = page;
        page->CreateRTCtrls();
        return page;
    }
    // Runs the main loop until the condition holds (the peer answers in real time).
    bool waitFor(const std::function<bool()>& done) {
        ExternalWork peer;
        // runUntil stops at a limit of 600 and returns false if the condition never held. The
        // callers' ASSERTs turn that into a failure.
        return RunLoop::main().runUntil(done, 600);
    }
    // Counts the GetBusiness requests the loopback server saw. Each page build makes one.
    size_t fetches() const { return enterprise.requestsFor(CGetBusiness::kCommandID).size(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<RecordingScreen> screen;
};

// Prefixing kAffairScheme to a form id gives a link the tab builds from a served form.
std::string affair(const char* id) {
    return std::string(CTabRT::kAffairScheme) + id;
}

TEST_F(TabPagesTest, ThreeServedFormsBecomeTabPagesBuiltInTheBackground) {
    auto host = showHost({affair(kFormA), affair(kFormB), affair(kFormC)});
    auto tab = std::dynamic_pointer_cast<CTabRT>(host->RichTextCtrlOfID("t"));
    ASSERT_TRUE(tab);
    // Both sides are compared as CRichTextEventDelegate pointers, so the screen's address is taken
    // through that base.
    EXPECT_EQ(tab->m_delegate().lock().get(), static_cast<CRichTextEventDelegate*>(screen.get()));
    // The placeholder is returned at once, with no root controller. The built page replaces it
    // later, so the wait below compares pointers.
    const auto placeholder = tab->richTextViewAtIndex(0);
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->rootViewCtrl());
    // Asked again before it is built: the same placeholder, no second build.
    EXPECT_EQ(tab->tabViewBorwserContentViewAtIndex(*tab->m_tabViewBrowser(), 0), placeholder);
    ASSERT_TRUE(waitFor([&] { return tab->richTextViewAtIndex(0) != placeholder; }));
    auto first = tab->richTextViewAtIndex(0);
    ASSERT_TRUE(first->rootViewCtrl());
    // The page starts from the hosting page's values and sits in the browser's page.
    auto customer = std::dynamic_pointer_cast<CEditRT>(first->RichTextCtrlOfID("a1"));
    ASSERT_TRUE(customer);
    // a1 has the key customer, like the host's "h", so it starts with 张三.
    EXPECT_EQ(customer->GetText(kRTValueLookup), "张三");
    EXPECT_EQ(first->superview(), tab->m_tabViewBrowser()->scrollView().get());
    // The first ten characters are enough to show the page kept the served definition text.
    EXPECT_EQ(first->m_attribute()->m_workFlowObj()->szRtxt().value_or("").substr(0, 10),
              "<f t=\"A\"><");
    // The host's current frame attribute follows the page of the tab shown.
    EXPECT_EQ(host->currentRTFrameAtt(), first->m_attribute());
    Snapshot::save(*window, "tab_first_page");

    // Moving on ends the editing on the page left.
    ASSERT_TRUE(customer->m_edit()->becomeFirstResponder());
    // The second tab: its list asks for its data off the main thread, then the page's load
    // event comes on the main thread, once.
    tab->m_tabViewBrowser()->moveToViewIndex(1);
    // Editing on a1 ends as soon as the tab changes, before any waiting.
    EXPECT_FALSE(customer->m_edit()->isEditing());
    ASSERT_TRUE(waitFor([&] { return screen->count("OnLoad") == 1; }));
    for (const auto& e : screen->entries()) {
        if (e.what == "ListCtrlQueryDataSource") {
            EXPECT_FALSE(e.onMain) << "the list's query";
        } else if (e.what == "OnLoad" || e.what == "didLoad") {
            EXPECT_TRUE(e.onMain) << e.what;
        }
    }
    // The list's data is asked for once, however long the wait ran.
    EXPECT_EQ(screen->count("ListCtrlQueryDataSource"), 1u);
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(1);
        return page && page->rootViewCtrl();
    }));

    // The host's requests reach the tab's pages; lists of the page shown stop loading.
    auto list =
        std::dynamic_pointer_cast<CListRT>(tab->richTextViewAtIndex(1)->RichTextCtrlOfID("blist"));
    ASSERT_TRUE(list);
    EXPECT_EQ(host->currentRTFrameAtt(), tab->richTextViewAtIndex(1)->m_attribute());
    // The list's store cards are measuring their distances: stopping the loads ends that step.
    list->ReloadDynamicData();
    ASSERT_TRUE(list->m_dataoperation());
    EXPECT_FALSE(list->m_dataoperation()->m_bOpertationFinished());
    host->CancelRequest();
    host->CancelLoadDynamicData();
    EXPECT_TRUE(list->m_dataoperation()->m_bOpertationFinished());
    // The keyboard goes to the tab, which hands it to the page shown: the list's table ends
    // at the keyboard's top.
    Notification keyboard;
    keyboard.name = UIKeyboardWillShowNotification;
    keyboard.userInfo.set(UIKeyboardFrameEndUserInfoKey,
                          keyboardFrameValue(CGRectMake(0, 264, 320, 216)));
    // The keyboard's top is at 264, which is 480 minus 216. After settling, the table's bottom in
    // window coordinates sits exactly there.
    host->keyboardWillShow(216, keyboard);
    Clock::advance(1);
    RunLoop::main().runPending();
    const auto& table = list->m_tableView();
    ASSERT_TRUE(table);
    EXPECT_NEAR(CGRectGetMaxY(table->convertRectToView(table->bounds(), window.get())), 264, 0.01);

    // The third: its drop-down's data source is asked for while its model is read, off the
    // main thread.
    tab->m_tabViewBrowser()->moveToViewIndex(2);
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(2);
        return page && page->rootViewCtrl();
    }));
    const auto entries = screen->entries();
    const auto fill = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.what == "FillComboBoxByDataSource";
    });
    ASSERT_NE(fill, entries.end());
    EXPECT_EQ(fill->target, "combo");
    EXPECT_FALSE(fill->onMain);
    // At least one didLoad is recorded for each of the three built pages.
    EXPECT_GE(screen->count("didLoad"), 3u);

    // Visiting again builds nothing: the pages are kept.
    const size_t fetched = fetches();
    // There is one fetch per served form. Going back to tab 0 reuses the first page and fetches
    // nothing.
    EXPECT_EQ(fetched, 3u);
    tab->m_tabViewBrowser()->moveToViewIndex(0);
    RunLoop::main().runPending();
    EXPECT_EQ(tab->richTextViewAtIndex(0), first);
    EXPECT_EQ(fetches(), fetched);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(TabPagesTest, APageWithItsOwnDataSourceIsFilledByTheSheetQuery) {
    struct Query {
        std::mutex mutex;
        std::vector<std::string> asked;  // data source id, on the main thread or not
    };
    auto query = std::make_shared<Query>();
    // The hook records the data source id, whether it ran on the main thread, whether a manager
    // and a page were passed, and the enterprise number. It answers one row with code A-17 and
    // returns 1. The mutex is needed because the call comes from a worker thread.
    CTabRT::setSheetQuery([query](int32_t enterprise, const std::shared_ptr<CDataSource>& ds,
                                  const std::shared_ptr<CRichTextFrameAtt>& page,
                                  const std::shared_ptr<CBusinessMessageManager>& manager,
                                  std::shared_ptr<CDataSourceMessageOutputObj>& output) {
        std::lock_guard lock(query->mutex);
        query->asked.push_back(ds->m_szDsid() + (isMainThread() ? " main" : " worker") +
                               (manager ? " attached" : "") + (page ? " page" : "") + " ent " +
                               std::to_string(enterprise));
        output = CDataSourceMessageOutputObj::initWithArray();
        ObjectArray<CDictionaryObj> cells{CDictionaryObj::InitWithItemcode("code", "A-17")};
        output->arOutput()->push_back(std::make_shared<CRowObj>(std::move(cells)));
        return 1;
    });
    auto host = showHost({affair(kFormD)});
    auto tab = std::dynamic_pointer_cast<CTabRT>(host->RichTextCtrlOfID("t"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(0);
        return page && page->rootViewCtrl();
    }));
    // The hook is cleared before any check, so a failing assert cannot leave it set for later
    // tests.
    CTabRT::setSheetQuery(nullptr);
    {
        std::lock_guard lock(query->mutex);
        EXPECT_EQ(query->asked, std::vector<std::string>{"src worker attached page ent 9"});
    }
    auto code = tab->richTextViewAtIndex(0)->RichTextCtrlOfID("d1");
    ASSERT_TRUE(code);
    // d1 has the key code, so it takes A-17 from the query's row.
    EXPECT_EQ(code->GetText(kRTValueLookup), "A-17");
}

TEST_F(TabPagesTest, ADefinitionThatCannotBeReadGivesAnEmptyPage) {
    auto host = showHost({affair(kBroken)});
    auto tab = std::dynamic_pointer_cast<CTabRT>(host->RichTextCtrlOfID("t"));
    ASSERT_TRUE(tab);
    const auto placeholder = tab->richTextViewAtIndex(0);
    // A definition that is not valid XML still replaces the placeholder. The new page has no
    // controls, and no alert is raised.
    ASSERT_TRUE(waitFor([&] { return tab->richTextViewAtIndex(0) != placeholder; }));
    const auto page = tab->richTextViewAtIndex(0);
    bool any = false;
    page->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>&, bool&) { any = true; });
    EXPECT_FALSE(any);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

TEST_F(TabPagesTest, RebuildingAPageKeepsItsValues) {
    auto host = showHost({affair(kFormA)});
    auto tab = std::dynamic_pointer_cast<CTabRT>(host->RichTextCtrlOfID("t"));
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitFor([&] {
        const auto page = tab->richTextViewAtIndex(0);
        return page && page->rootViewCtrl();
    }));
    auto old = tab->richTextViewAtIndex(0);
    old->RichTextCtrlOfID("a2")->SetText("12", kRTValueLookup);
    // Rebuilding swaps in a new page and takes the old one off its superview. The value typed into
    // a2 moves across, and the same workflow object is kept.
    tab->recreatedRichTextViewIndex(0);
    RunLoop::main().runPending();
    auto rebuilt = tab->richTextViewAtIndex(0);
    ASSERT_NE(rebuilt, old);
    EXPECT_FALSE(old->superview());
    EXPECT_EQ(rebuilt->RichTextCtrlOfID("a2")->GetText(kRTValueLookup), "12");
    EXPECT_EQ(rebuilt->m_attribute()->m_workFlowObj(), old->m_attribute()->m_workFlowObj());
}

TEST_F(TabPagesTest, AFormTheServerCannotGiveLeavesThePlaceholderAndSaysWhy) {
    struct Case {
        const char* id;
        const char* message;
    };
    // The missing form shows the tab's own kMissingForm text. The refused form shows the server's
    // message.
    for (const Case& c : {Case{kMissing, CTabRT::kMissingForm}, Case{kRefused, "表单已停用"}}) {
        SCOPED_TRACE(c.message);
        auto host = showHost({affair(c.id)});
        auto tab = std::dynamic_pointer_cast<CTabRT>(host->RichTextCtrlOfID("t"));
        ASSERT_TRUE(tab);
        const auto placeholder = tab->richTextViewAtIndex(0);
        ASSERT_TRUE(waitFor([&] { return !UIAlertView::visibleAlerts().empty(); }));
        const auto alert = UIAlertView::visibleAlerts().front();
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(tab->richTextViewAtIndex(0), placeholder);
        EXPECT_FALSE(placeholder->rootViewCtrl());
        // Not retried: the placeholder is given again.
        const size_t fetched = fetches();
        // The failure is remembered: asking again gives the same placeholder and sends no new
        // request.
        EXPECT_EQ(tab->tabViewBorwserContentViewAtIndex(*tab->m_tabViewBrowser(), 0), placeholder);
        EXPECT_EQ(fetches(), fetched);
        // The alert is answered and the host removed, so the next case starts with no alert
        // showing.
        UIAlertView::answerVisibleAlert(0, 0);
        RunLoop::main().runPending();
        host->removeFromSuperview();
    }
}

}  // namespace
