// The form screen in its affair browser, opened from a catalogue screen in a main frame
// stand-in, with the workflows served by the loopback enterprise server: the browser's stack
// and status bar, the results of loading a workflow, the automatic query, the load walk and
// its load events, the preview of a queued submission and the media look-ups.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDispatchHelpers.h"
#include "CDownloadManager.h"
#include "CDownloadManagerExpandDataPackage.h"
#include "CEditRT.h"
#include "CEntDSDataExpand.h"
#include "CEnterpriseDataUpdate.h"
#include "CFileHelper.h"
#include "CFoldListRT.h"
#include "CImageRT.h"
#include "CNoReusableCellTableView.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextFilePathHelper.h"
#include "CRichTextKv.h"
#include "CRichTextParse.h"
#include "CRowObj.h"
#include "CSQLiteHelper.h"
#include "DatabaseFile.h"
#include "FileManager.h"
#include "FormScreenTestSupport.h"
#include "HangGuard.h"
#include "HttpPeer.h"
#include "NSDateExtend.h"
#include "ScrollRest.h"
#include "UIProgressView.h"

namespace {

using namespace formscreen;

// The forms of the test catalogue, by the last byte of their id.
const std::map<uint8_t, std::string>& servedForms() {
    // Built once, on the first call, and handed out by reference. The keys are the last byte
    // passed to formGuid. The enterprise script in SetUp scans each request for these ids in
    // ascending key order, so the ids 60, 61 and 90 used below must stay out of this map to reach
    // their own branches.
    static const std::map<uint8_t, std::string> forms = {
        {1, R"(<f t="客户登记" onload="menu:l"><e i="a1" k="customer" c="客户" vi="1"/>)"
            R"(<e i="a2" k="qty" c="数量" vi="1" v="1"/></f>)"},
        {2, R"(<f t="订单" onload="menu:l"><e i="b1" k="order" c="订单号" vi="1"/></f>)"},
        // The load walk.
        {10, R"(<f t="两个列表" onload="menu:l"><ls i="l1" vi="1"/><ls i="l2" vi="1"/></f>)"},
        {11, R"(<f t="两个图表" onload="menu:l"><gc i="c1" vi="1"/><gc i="c2" vi="1"/>)"
             R"(<ls i="l1" vi="1"/></f>)"},
        {12, R"(<f t="页签" onload="menu:l"><tab i="t1" ds="d" bgsds="b" vi="1">)"
             R"(<item t="一" vi="1"/></tab></f>)"},
        {13, R"(<f t="折叠" onload="menu:l"><fl i="f1" ds="d" vi="1"/></f>)"},
        {14, R"(<f t="表格" onload="menu:l"><tb i="g1" ds="d" vi="1"/></f>)"},
        {15, R"(<f t="多级" onload="menu:l"><ns i="n1" ds="d" vi="1"/></f>)"},
        {16, R"(<f t="页签无源" onload="menu:l"><tab i="t1" bgsds="b" vi="1">)"
             R"(<item t="一" vi="1"/></tab></f>)"},
        {17, R"(<f t="空白页"/>)"},
        // The automatic query.
        {20, R"(<f t="自动查询" q="5" ds="src"><data><ds i="src" tb="store" op="1">)"
             R"(<p n="code" io="o"/></ds></data><e i="d1" k="code" c="编码" vi="1"/></f>)"},
        {23, R"(<f t="两个数据源" q="5" ds="src"><data><ds i="src" tb="store" op="1">)"
             R"(<p n="code" io="o"/></ds><ds i="dst" tb="area" op="1"><p n="name" io="o"/></ds>)"
             R"(</data><e i="d1" k="code" c="编码" vi="1"/></f>)"},
        {21, R"(<f t="q1" q="1"><e i="d1" k="code" c="编码" vi="1"/></f>)"},
        {22, R"(<f t="q4" q="4"><e i="d1" k="code" c="编码" vi="1"/></f>)"},
        // Attribute fills while the model is read.
        {30,
         R"(<f t="填充"><s i="s1" k="kind" c="类别" ds="kinds" vi="1"/>)"
         R"(<sms i="m1" ds="msg" vi="1"/><cs i="x1" ds="area" vi="1"/><e i="e1" ds="z" vi="1"/></f>)"},
        // Controls of many types, with a menu.
        {40, R"(<f t="控件"><e i="e1" k="k1" c="文本" vi="1"/><w i="w1" vi="1">说明</w>)"
             R"(<i i="img" vi="1" s="a.png"/><date i="dt" k="day" c="日期" vi="1"/>)"
             R"(<d i="dial" c="拨打" vi="1"/>)"
             R"(<menu><item t="保存" i="m1" vi="1"/></menu></f>)"},
        // Two offline data sources.
        {24, R"(<f t="门店盘点"><data><ds i="0A0B0C0D-0000-0000-0000-00000000AE01" tb="store" )"
             R"(op="1"><p n="name" io="o"/></ds><ds i="0A0B0C0D-0000-0000-0000-00000000AE02" )"
             R"(tb="area" op="1"><p n="name" io="o"/></ds></data>)"
             R"(<e i="d1" k="code" c="门店编码" vi="1" v="S-01"/></f>)"},
        // A definition that is no XML.
        {50, "<f t='broken'><e i="},
    };
    return forms;
}

// kRefusedForm and kLongForm are left out of servedForms on purpose, so the enterprise script
// reaches its separate branches for them. Those branches are a refusal that carries kRefusedText
// and the generated long visit report.
constexpr uint8_t kRefusedForm = 60;
constexpr uint8_t kLongForm = 90;

// A visit report longer than the screen: texts, edits, choices and dates, no full-screen control.
std::string formScreenLongForm() {
    // Produces twelve numbered fields between an intro text and a trailing remark. The `n % 4`
    // test comes first, so a number divisible by both 4 and 5 would become a choice. No n from 1
    // to 12 is, so the split is fixed: choices at f4, f8 and f12, dates at f5 and f10, and edits
    // everywhere else, each with a preset value.
    std::string xml =
        R"(<f t="门店拜访" onload="menu:l"><w i="intro" vi="1">请按顺序填写拜访记录</w>)";
    const char* fields[] = {"门店", "联系人", "电话", "地址", "拜访目的", "陈列情况",
                            "库存", "竞品",   "价格", "促销", "问题",     "下次拜访"};
    // The pre-increment in the id below makes the ids run f1 to f12, not f0 to f11. It also feeds
    // the modulo tests, so n is 1 on the first field.
    int n = 0;
    for (const char* field : fields) {
        const std::string id = "f" + std::to_string(++n);
        // Worked example: for n = 4 (the fourth field name) this branch emits a select with two
        // options; for n = 5 the next branch emits a date with m="1"; for n = 6 the edit branch
        // writes the preset value built from the number 6.
        if (n % 4 == 0) {
            xml += "<s i=\"" + id + "\" k=\"" + id + "\" c=\"" + field +
                   "\" vi=\"1\"><o v=\"1\">好</o><o v=\"2\">一般</o></s>";
        } else if (n % 5 == 0) {
            xml += "<date i=\"" + id + "\" k=\"" + id + "\" c=\"" + field + "\" vi=\"1\" m=\"1\"/>";
        } else {
            xml += "<e i=\"" + id + "\" k=\"" + id + "\" c=\"" + field + "\" vi=\"1\" v=\"第" +
                   std::to_string(n) + "项\"/>";
        }
    }
    // The remark control and the closing tag go on after the loop, so the form always ends with
    // the remark, whatever the field list holds.
    xml += R"(<t i="remark" k="remark" c="备注" vi="1"/></f>)";
    return xml;
}
// kMissingForm is neither in servedForms nor tested for in the enterprise script. A request for it
// falls through to the empty reply at the end of the script.
constexpr uint8_t kMissingForm = 61;
// kRefusedText serves twice: the script returns it as its error text, and the load-result test
// expects the alert to show exactly this string.
constexpr const char* kRefusedText = "表单已停用";

// The fixture builds a key window, a TestMainFrame and, when needed, a catalogue screen. Forms are
// opened the way the catalogue opens them. The shared log receives the recording screens' events,
// and each check is then made on the log, the view tree or the fake UIAlertView record.
class FormScreenTest : public mgrtest::ManagerTest {
protected:
    // The order matters. Alert, headless UI and skin state are reset before anything can show. The
    // enterprise number is set before the folders under it are made. The workflow command is
    // scripted before any screen can request it.
    void SetUp() override {
        UIAlertView::resetRecord();
        resetHeadlessUi();
        CUIStyleSkinManager::resetForTesting();
        context()->setM_nEnterprisenumber(kEnt);
        // Signing in makes the enterprise's folders; workflows are stored under them.
        FileManager::createDirectory(mgrtest::entFolder(kEnt) + "/affair", true);
        // Answers every CGetBusiness request from the request bytes alone. The first served form
        // whose GUID bytes occur in the body gets a workflow reply. Otherwise the long form gets
        // its reply, the refused form gets error 5 with kRefusedText, and anything else gets the
        // empty reply built below.
        enterprise.script(CGetBusiness::kCommandID, [](const GatewayRequest& request) {
            // `has` reports whether the GUID bytes of form n appear as a contiguous run anywhere
            // in the request body. It does not parse the request, so the position of the id in the
            // body does not matter.
            const auto has = [&](uint8_t n) {
                const Data bytes = guidBytes(formGuid(n));
                return std::search(request.body.begin(), request.body.end(), bytes.begin(),
                                   bytes.end()) != request.body.end();
            };
            // Structured bindings over the std::map walk the keys in ascending order. If two ids
            // ever occurred in one body, the lower key would answer.
            for (const auto& [n, definition] : servedForms())
                if (has(n)) return GatewayReply::ok(workflowBody(formGuid(n), definition));
            if (has(kLongForm))
                return GatewayReply::ok(workflowBody(formGuid(kLongForm), formScreenLongForm()));
            if (has(kRefusedForm)) return GatewayReply::error(5, kRefusedText);
            // The fall-through reply is a zero char followed by a zero int. The cases "neither
            // stored nor served" and the catalogue's disabled entry expect it to end in the
            // CRichTextViewController::kMissingForm alert.
            CProtocolStream missing;
            missing.writeChar(0);
            missing.writeInt(0);
            return GatewayReply::ok(missing.data());
        });
        // The 320×480 size is relied on later. The progress panel is expected to be 320 wide and
        // 480 minus the bar's height tall, and the catalogue and browsers are made with the same
        // rectangle.
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        // The main frame gets the fixture's log, so screens it creates record into the same log
        // that the tests clear and count.
        mainFrame = std::make_shared<TestMainFrame>(CGRectMake(0, 0, 320, 480), log);
        window->setRootViewController(mainFrame);
        // Reading view() loads the main frame's view right after it becomes root, before any test
        // adds the catalogue or switches to a browser.
        mainFrame->view();
    }
    // Teardown roughly mirrors SetUp in reverse. It drops any expander a test installed, cancels
    // pending touches and runs what they queued, then deallocates the view controllers while the
    // frame still exists. Only after that are the root, the references and the window released and
    // the headless UI settled.
    void TearDown() override {
        CEntDSDataExpand::setEntDataExpand(nullptr);
        HeadlessHost::cancelAllTouches();
        RunLoop::main().runPending();
        // The null check covers a SetUp that failed before the main frame was made.
        // deallocAllViewController runs before the root is cleared, so screens can still reach
        // their frame.
        if (mainFrame) mainFrame->deallocAllViewController();
        window->setRootViewController(nullptr);
        mainFrame.reset();
        catalogue.reset();
        window->setHidden(true);
        window.reset();
        settleAndResetHeadlessUi();
        UIAlertView::resetRecord();
        CUIStyleSkinManager::resetForTesting();
    }

    // The catalogue gets CatalogueScreen::kTag before it is added, and every test that opens a
    // form adds it first. open() and openPreview() make an empty one when a test has not.
    void showCatalogue(std::vector<CatalogueScreen::Entry> entries) {
        catalogue =
            std::make_shared<CatalogueScreen>(CGRectMake(0, 0, 320, 480), std::move(entries));
        catalogue->view()->setTag(CatalogueScreen::kTag);
        mainFrame->addViewController(catalogue);
    }
    // Opens the form in a new browser, as the catalogue does.
    std::shared_ptr<RecordingBrowser> open(uint8_t n, int32_t kind = kFormScreenOrdinary) {
        if (!catalogue) showCatalogue({});
        catalogue->open({"", formGuid(n), std::nullopt, kind});
        slide();
        return mainFrame->browser.lock();
    }
    // A preview is opened with an empty GUID and the name of a history archive. historyFile() maps
    // that name to the file the screen reads instead of asking the server.
    std::shared_ptr<RecordingBrowser> openPreview(const std::string& name) {
        if (!catalogue) showCatalogue({});
        catalogue->open({"", _GUID{}, name, kFormScreenOrdinary});
        slide();
        return mainFrame->browser.lock();
    }
    // Lets a slide finish.
    static void slide() {
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
    // Null for a missing browser, and also null when the top controller is not a
    // RecordingFormScreen, for example a bare CRichTextViewController.
    static std::shared_ptr<RecordingFormScreen> top(const std::shared_ptr<RecordingBrowser>& b) {
        return b ? std::dynamic_pointer_cast<RecordingFormScreen>(b->getTopViewController())
                 : nullptr;
    }
    // Runs the main loop until the condition holds (the peer answers in real time).
    static bool waitFor(const std::function<bool()>& done) {
        ExternalWork peer;
        return RunLoop::main().runUntil(done, 600);
    }
    // Both conditions are needed: the page must exist and the log must hold at least `builds`
    // "built" entries. A rebuild passes 2, because the first "built" stays in the log. A null
    // screen yields false without waiting.
    bool waitBuilt(const std::shared_ptr<RecordingFormScreen>& screen, size_t builds = 1) {
        return screen &&
               waitFor([&] { return screen->m_rt() && screen->log->count("built") >= builds; });
    }
    // This only waits until at least one alert is visible. Callers read the text with alertText(),
    // which takes the most recent one.
    static bool waitAlert() {
        return waitFor([] { return !UIAlertView::visibleAlerts().empty(); });
    }
    // Returns the message of the last visible alert, or an empty string when none is showing. The
    // load-result cases use "" to mean that no alert is expected.
    static std::string alertText() {
        const auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? std::string() : alerts.back()->message();
    }
    // Lets the serial request queue finish what it holds and the main loop run what came.
    static void settleLoads() {
        CSingleQueue::runSyncComplete([] {});
        RunLoop::main().runPending();
    }
    // A failed script reports the script line and message. Because ASSERT_TRUE sits in a void
    // helper, a failure returns only from run(), and the calling test continues with its next
    // statement.
    static void run(const std::string& script) {
        const HostScriptResult result = HostScript::run(script);
        ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;
    }
    // Counts every CGetBusiness request the enterprise has received during the whole test. Tests
    // compare absolute values, such as 1 after a reopen, or 0 for a preview.
    size_t fetches() const { return enterprise.requestsFor(CGetBusiness::kCommandID).size(); }

    // This one log is passed to the main frame and is shared by every screen the frame creates.
    // Tests clear it between cases, and the wait rows record into it when realWaitRows is set.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<TestMainFrame> mainFrame;
    std::shared_ptr<CatalogueScreen> catalogue;
};

// ---- Switch parameter -------------------------------------------------------------------------

TEST(SwitchViewParamForRT, ANewParameterAsksForANewScreenAndHoldsNothing) {
    // A default-made parameter must ask for a new screen and carry no ids, workflow, model, output
    // or preview name. The query dictionary passes when it is either absent or empty.
    CSwitchViewParamForRT param;
    EXPECT_TRUE(param.m_bNew());
    EXPECT_EQ(param.prevVclID(), 0);
    EXPECT_EQ(param.vclType(), 0);
    EXPECT_TRUE(CGUID::isEmptyGUID(param.guid()));
    EXPECT_TRUE(!param.qdParam() || param.qdParam()->count() == 0);
    EXPECT_FALSE(param.m_rt());
    EXPECT_FALSE(param.m_da());
    EXPECT_FALSE(param.m_workflowcreatedate());
    EXPECT_EQ(param.m_nEnterprisenumber(), 0);
    EXPECT_FALSE(param.m_dsoutput());
    EXPECT_FALSE(param.m_previewSendMsgWorkFlowFileName());
}

// The attribute of the id in the page, or none.
std::shared_ptr<CRichTextCtrlAtt> attributeOfId(const std::shared_ptr<CRichTextFrameAtt>& page,
                                                const std::string& id) {
    // The enumeration stops as soon as an id matches, because goOn is set to false. If ids repeat,
    // the first attribute in enumeration order wins; if none matches, null is returned.
    std::shared_ptr<CRichTextCtrlAtt> found;
    page->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool& goOn) {
        if (att->m_szID() == id) {
            found = att;
            goOn = false;
        }
    });
    return found;
}

// ---- The browser ------------------------------------------------------------------------------

TEST_F(FormScreenTest, ACatalogueOpenShowsOneFormScreenWhoseBackButtonClosesTheBrowser) {
    // One open must give exactly one form screen. Its tag is kFirstFormScreenViewTag, its previous
    // id is the browser's id, and it takes the enterprise number and the workflow date that the
    // served reply carries.
    auto browser = open(1);
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->view()->tag(), kAffairBrowserViewID);
    EXPECT_EQ(browser->m_abvclparent(), mainFrame);
    auto screen = top(browser);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->view()->tag(), kFirstFormScreenViewTag);
    EXPECT_EQ(screen->prevVclID(), kAffairBrowserViewID);
    EXPECT_EQ(screen->m_browser(), browser);
    EXPECT_EQ(screen->m_nEnterprisenumber(), kEnt);
    EXPECT_EQ(screen->m_workflowcreatedate(), Date{100});
    ASSERT_TRUE(waitBuilt(screen));
    // Not stored yet: the store answered nothing, then the server; the server's answer counts.
    EXPECT_EQ(fetches(), 1u);
    ASSERT_TRUE(screen->m_wfobj());
    EXPECT_EQ(screen->m_wfobj()->workflowid(), formGuid(1));
    ASSERT_TRUE(screen->m_rt());
    EXPECT_EQ(screen->m_rt()->superview(), screen->view().get());
    EXPECT_EQ(screen->view()->subviews().front(), screen->m_rt());
    // The page starts exactly at the bottom of the navigation bar: the bar's y plus its height. It
    // is also the first subview, so it lies beneath the bar.
    EXPECT_EQ(screen->m_rt()->frame().origin.y,
              screen->navBar()->frame().origin.y + screen->navBar()->frame().size.height);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // No menu: the right button is hidden.
    ASSERT_TRUE(screen->rbtnItem()->customview());
    EXPECT_TRUE(screen->rbtnItem()->customview()->isHidden());

    // Opened again: the stored workflow answers, the server is not asked.
    run("tap text \"返回\"\nwait 0.5\n");
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
    EXPECT_TRUE(browser->view()->superview() == nullptr);
    browser.reset();
    screen.reset();
    // The browser and the screen are released first, so the reopen builds a fresh browser rather
    // than finding the old one.
    auto again = top(open(1));
    ASSERT_TRUE(waitBuilt(again));
    EXPECT_EQ(fetches(), 1u);
}

TEST_F(FormScreenTest, PushesTagOneAboveAndGoingBackDropsTheScreensAbove) {
    // The browser's stack is driven directly with one parameter that is reused for every push. The
    // tags kFirstFormScreenViewTag + 1 and + 2 make the second and third screens, and
    // arVclmaintain grows to three.
    auto browser = open(1);
    auto first = top(browser);
    ASSERT_TRUE(waitBuilt(first));
    auto app = UIApplication::sharedApplication();

    // A push shows a hidden status bar again.
    app->setStatusBarHidden(true);
    // The parameter names form 2 and points back to the first screen. It is pushed twice, so two
    // screens hold the same workflow.
    auto param = std::make_shared<CSwitchViewParamForRT>();
    param->setGuid(formGuid(2));
    param->setPrevVclID(kFirstFormScreenViewTag);
    param->setM_nEnterprisenumber(kEnt);
    browser->switchViewNext(kFirstFormScreenViewTag + 1, param);
    EXPECT_FALSE(app->isStatusBarHidden());
    EXPECT_EQ(app->lastStatusBarAnimation(), UIStatusBarAnimation::Fade);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    auto second = top(browser);
    ASSERT_NE(second, first);
    EXPECT_EQ(second->view()->tag(), kFirstFormScreenViewTag + 1);
    ASSERT_TRUE(waitBuilt(second));
    browser->switchViewNext(kFirstFormScreenViewTag + 2, param);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    auto third = top(browser);
    EXPECT_EQ(third->view()->tag(), kFirstFormScreenViewTag + 2);
    EXPECT_EQ(browser->arVclmaintain().size(), 3u);

    // Back to the top screen's own tag: it hears the switch in place, no slide.
    app->setStatusBarHidden(true);
    // Switching back to the top screen's own tag must not pop anything. The third screen hears the
    // call itself and stays on top, and the status bar is shown again.
    browser->switchViewPrev(kFirstFormScreenViewTag + 2, nullptr);
    EXPECT_FALSE(app->isStatusBarHidden());
    EXPECT_EQ(third->log->whats().back(), "switchViewPrev 108342102");
    EXPECT_EQ(top(browser), third);

    // Two levels down in one slide; the target asks for a hidden status bar.
    first->setM_bNeedhiddenStatusBar(true);
    // The log is cleared before the two-level pop, so the single "switchViewPrev" counted below
    // proves that only the target screen heard it, not the second screen as well.
    log->clear();
    browser->switchViewPrev(kFirstFormScreenViewTag, nullptr);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    // The target screen's flag is applied after the slide, so the bar ends up hidden with the
    // Slide animation. A push, by contrast, shows the bar with Fade.
    EXPECT_TRUE(app->isStatusBarHidden());
    EXPECT_EQ(app->lastStatusBarAnimation(), UIStatusBarAnimation::Slide);
    EXPECT_EQ(top(browser), first);
    EXPECT_EQ(browser->arVclmaintain().size(), 1u);
    EXPECT_EQ(log->count("switchViewPrev"), 1u);
    EXPECT_FALSE(second->view()->superview());
    EXPECT_FALSE(third->view()->superview());

    // A push and back again, to a target that keeps the status bar.
    first->setM_bNeedhiddenStatusBar(false);
    browser->switchViewNext(kFirstFormScreenViewTag + 1, param);
    EXPECT_FALSE(app->isStatusBarHidden());
    Clock::advance(0.5);
    RunLoop::main().runPending();
    browser->switchViewPrev(kFirstFormScreenViewTag, nullptr);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    EXPECT_FALSE(app->isStatusBarHidden());
    EXPECT_EQ(browser->arVclmaintain().size(), 1u);

    // The browser's own id closes it, showing the status bar.
    app->setStatusBarHidden(true);
    // Passing kAffairBrowserViewID, the browser's own id, closes the whole browser. The status bar
    // is shown at once, before the slide, and after the slide the catalogue is the main frame's
    // top.
    browser->switchViewPrev(kAffairBrowserViewID, nullptr);
    EXPECT_FALSE(app->isStatusBarHidden());
    Clock::advance(0.5);
    RunLoop::main().runPending();
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
}

TEST_F(FormScreenTest, FindAffairDlgNamesTheLowestScreenHoldingTheWorkflow) {
    // Four screens are stacked for the look-up. Form 1 sits on the first and the third screen,
    // form 2 on the second, and a query-result screen with no workflow on the fourth.
    auto browser = open(1);
    ASSERT_TRUE(waitBuilt(top(browser)));
    const auto push = [&](uint8_t n, int32_t tag, int32_t kind) {
        auto param = std::make_shared<CSwitchViewParamForRT>();
        param->setGuid(formGuid(n));
        param->setVclType(kind);
        param->setM_nEnterprisenumber(kEnt);
        browser->switchViewNext(tag, param);
        Clock::advance(0.5);
        RunLoop::main().runPending();
        // A query-result screen builds no page, so waitBuilt would only time out on it. Only the
        // form screens are waited for.
        if (kind != kFormScreenQueryResult) {
            ASSERT_TRUE(waitBuilt(top(browser)));
        }
    };
    push(2, kFirstFormScreenViewTag + 1, kFormScreenOrdinary);
    push(1, kFirstFormScreenViewTag + 2, kFormScreenOrdinary);
    push(0, kFirstFormScreenViewTag + 3, kFormScreenQueryResult);
    ASSERT_EQ(browser->arVclmaintain().size(), 4u);
    struct Case {
        const char* name;
        _GUID id;
        int32_t tag;
    };
    // The cases cover the lowest of two holders, a single holder and no holder, which gives -1.
    // The all-zero GUID matches the lowest screen that has no workflow, here the query result.
    const Case cases[] = {
        {"held twice: the lower", formGuid(1), kFirstFormScreenViewTag},
        {"held once", formGuid(2), kFirstFormScreenViewTag + 1},
        {"held by none", formGuid(99), -1},
        {"zero: the lowest without a workflow", _GUID{}, kFirstFormScreenViewTag + 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(browser->FindAffairDlg(c.id), c.tag);
    }
    // The query result list: its own bar, its list below it, nothing loaded.
    auto list = top(browser);
    ASSERT_TRUE(list->m_list());
    EXPECT_EQ(list->view()->subviews().front(), list->m_list());
    EXPECT_FALSE(list->m_wfobj());
    EXPECT_FALSE(list->m_rt());
}

TEST_F(FormScreenTest, TheBrowserHandsMovementHooksToTheTopScreen) {
    // viewDidLoad is overridden to do nothing, so the hook screen loads no form. The only things
    // it records are the movement hooks the browser forwards.
    struct HookScreen : CRichTextViewController {
        using CRichTextViewController::CRichTextViewController;
        void viewDidLoad() override {}
        void viewControllerDidMoveRightToCenter() override {
            heard.push_back("DidMoveRightToCenter");
        }
        void viewControllerWillMoveCenterToRight() override {
            heard.push_back("WillMoveCenterToRight");
        }
        void viewControllerWillMoveCenterToLeft() override {
            heard.push_back("WillMoveCenterToLeft");
        }
        void viewControllerDidMoveLeftToCenter() override {
            heard.push_back("DidMoveLeftToCenter");
        }
        std::vector<std::string> heard;
    };
    struct HookBrowser : CAffairBrowserViewController {
        using CAffairBrowserViewController::CAffairBrowserViewController;
        std::shared_ptr<CRichTextViewController> createFormScreen(const ParamPtr& p) override {
            return std::make_shared<HookScreen>(view()->frame(), p);
        }
    };
    // The browser is made by hand, not through the main frame. Its createFormScreen override gives
    // it a HookScreen as the first screen, and view() loads it so that screen exists.
    auto browser = std::make_shared<HookBrowser>(CGRectMake(0, 0, 320, 480),
                                                 std::make_shared<CSwitchViewParamForRT>());
    browser->view();
    auto screen = std::dynamic_pointer_cast<HookScreen>(browser->getTopViewController());
    ASSERT_TRUE(screen);
    // The expected list shows how the browser maps its hooks. The first three pass through by
    // name, a tap re-appear arrives as DidMoveLeftToCenter, and a tap disappear arrives as
    // WillMoveCenterToLeft.
    browser->viewControllerDidMoveRightToCenter();
    browser->viewControllerWillMoveCenterToRight();
    browser->viewControllerWillMoveCenterToLeft();
    browser->viewControllerDidTapReAppear();
    browser->viewControllerDidTapDisappear();
    EXPECT_EQ(screen->heard,
              (std::vector<std::string>{"DidMoveRightToCenter", "WillMoveCenterToRight",
                                        "WillMoveCenterToLeft", "DidMoveLeftToCenter",
                                        "WillMoveCenterToLeft"}));
    // Releases the hand-made browser's screens, because TearDown only clears the main frame's
    // controllers and this browser is not on that frame.
    browser->deallocAllViewController();
}

// ---- Load results -----------------------------------------------------------------------------

TEST_F(FormScreenTest, AFormThatCannotBeShownGivesAnAlertAndNoPage) {
    // Three failures, each reached through a different path: an error reply carrying a message,
    // the empty reply, and a definition that is not valid XML. The last two both show the generic
    // missing-form text.
    struct Case {
        const char* name;
        uint8_t form;
        std::string alert;
    };
    const Case cases[] = {
        {"the server refuses", kRefusedForm, kRefusedText},
        {"neither stored nor served", kMissingForm, CRichTextViewController::kMissingForm},
        {"a definition the parser refuses", 50, CRichTextViewController::kMissingForm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto browser = open(c.form);
        auto screen = top(browser);
        ASSERT_TRUE(waitAlert());
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_TRUE(screen->navBar());
        // The bar is still built, but with an empty title, and no page is ever built. The back
        // button still works, as the script further down shows.
        EXPECT_EQ(screen->centerItem() ? screen->centerItem()->m_szTitle().value_or("") : "", "");
        EXPECT_FALSE(screen->m_rt());
        EXPECT_EQ(screen->log->count("build"), 0u);
        UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
        // The screen stays usable: its back button closes the browser.
        run("tap text \"返回\"\nwait 0.5\n");
        EXPECT_EQ(mainFrame->getTopViewController(), catalogue);
    }
}

TEST_F(FormScreenTest, AManagerThatRefusesToRunGivesTheMissingFormAlert) {
    // The screen first loads normally. Its manager's service is then terminated, so the call to
    // GetBusiness afterwards cannot run.
    auto browser = open(1);
    auto screen = top(browser);
    ASSERT_TRUE(waitBuilt(screen));
    screen->m_bm()->terminateService();
    bool done = false;
    // GetBusiness is called off the main thread. The flag is set through the main queue after it
    // returns, so waiting for the flag also waits for anything the call posted to the main thread
    // before the flag was set.
    dispatchGlobalQueueAsync([&] {
        screen->GetBusiness();
        dispatchMainThread(false, [&] { done = true; });
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ASSERT_TRUE(waitAlert());
    EXPECT_EQ(alertText(), CRichTextViewController::kMissingForm);
    EXPECT_FALSE(screen->m_wfobj());
}

TEST_F(FormScreenTest, TheLastAnswerOfTheManagerDecidesWhatTheScreenShows) {
    // The loaded screen's workflow is kept. Each case then feeds businessAnswered a result code,
    // that workflow or none, and an error, and looks only at the alert and at how many pages are
    // built afterwards.
    auto screen = top(open(1));
    ASSERT_TRUE(waitBuilt(screen));
    const auto workflow = screen->m_wfobj();
    struct Case {
        const char* name;
        int32_t result;
        bool withWorkflow;
        std::shared_ptr<NSError> error;
        std::string alert;  // "" for none
        size_t builds;      // pages built after the answer
    };
    // Only the answer with result 1 and a workflow builds a page. The cancelled code shows nothing
    // at all. An error carrying a message shows that message, and every other answer shows the
    // missing-form text.
    const Case cases[] = {
        {"cancelled", 30005, true, nullptr, "", 0},
        {"the server's message", 20001, false, NSError::errorWithDomain("服务器忙", 20001),
         "服务器忙", 0},
        {"a refusal without a message", 20001, false, nullptr,
         CRichTextViewController::kMissingForm, 0},
        {"nothing found", 0, false, nullptr, CRichTextViewController::kMissingForm, 0},
        {"found without a workflow", 1, false, nullptr, CRichTextViewController::kMissingForm, 0},
        {"found", 1, true, nullptr, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        UIAlertView::resetRecord();
        bool done = false;
        // The screen is captured by value, so the block keeps it alive on the global queue. The
        // case and the flag are captured by reference, which stays valid because waitFor does not
        // return until the flag is set.
        dispatchGlobalQueueAsync([&, screen] {
            screen->businessAnswered(c.result, c.withWorkflow ? workflow : nullptr, c.error);
            dispatchMainThread(false, [&] { done = true; });
        });
        // The builds wait matters only for the "found" case, whose page comes after the answer.
        // For the other cases, `builds` is 0 and the wait ends as soon as the flag is set.
        ASSERT_TRUE(waitFor([&] { return done && log->count("built") >= c.builds; }));
        RunLoop::main().runPending();
        EXPECT_EQ(alertText(), c.alert);
        EXPECT_EQ(log->count("built"), c.builds);
    }
}

// ---- Building ---------------------------------------------------------------------------------

TEST_F(FormScreenTest, TheQueryFlagsChooseBetweenTheAutomaticQueryAndBuildingAtOnce) {
    // q="5" holds both the bits that q="1" and q="4" hold on their own. Only the combination
    // starts the automatic query, unless the screen is opened as filled from a row, in which case
    // the flags end up 0.
    struct Case {
        const char* name;
        uint8_t form;
        int32_t kind;
        bool queries;
        int flags;
    };
    const Case cases[] = {
        {"q 5", 20, kFormScreenOrdinary, true, 5},
        {"q 1", 21, kFormScreenOrdinary, false, 1},
        {"q 4", 22, kFormScreenOrdinary, false, 4},
        {"q 5 filled from a row", 20, kFormScreenRowFilled, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        // The single output row supplies "A-17" for the key "code". The screen fills it into field
        // d1 only when the kind is kFormScreenRowFilled.
        auto rowsOut = CDataSourceMessageOutputObj::initWithArray();
        rowsOut->arOutput()->push_back(std::make_shared<CRowObj>(
            ObjectArray<CDictionaryObj>{CDictionaryObj::InitWithItemcode("code", "A-17")}));
        if (!catalogue) showCatalogue({});
        auto param = std::make_shared<CSwitchViewParamForRT>();
        param->setGuid(formGuid(c.form));
        param->setVclType(c.kind);
        param->setM_nEnterprisenumber(kEnt);
        param->setM_dsoutput(rowsOut);
        // The main frame is switched directly, bypassing catalogue->open, because only this path
        // lets the parameter carry the row output in m_dsoutput.
        mainFrame->switchViewNext(kAffairBrowserViewID, param);
        slide();
        auto browser = mainFrame->browser.lock();
        auto screen = top(browser);
        ASSERT_TRUE(waitBuilt(screen));
        const auto whats = log->whats();
        EXPECT_EQ(std::find(whats.begin(), whats.end(), "SheetAutoQuery") != whats.end(),
                  c.queries);
        if (c.queries) {
            EXPECT_EQ(whats.front(), "SheetAutoQuery");
        }
        // The full-screen bit is cleared before the comparison, so a page that has the full-screen
        // flag set does not change the expected value.
        EXPECT_EQ(screen->m_queryType() & ~kFormPageFullScreen, c.flags);
        if (c.form == 20) {
            auto code = std::dynamic_pointer_cast<CEditRT>(screen->m_rt()->RichTextCtrlOfID("d1"));
            ASSERT_TRUE(code);
            EXPECT_EQ(code->GetText(0), c.kind == kFormScreenRowFilled ? "A-17" : "");
        }
        // The media folder of the page ends in "/".
        EXPECT_EQ(screen->m_rt()->m_attribute()->m_szDsmultimediafolderpath(),
                  mgrtest::userFolder() + "/ent/12/dsmultimedia/");
        // Each case closes its own browser through the browser's id before the next case opens a
        // new one.
        browser->switchViewPrev(kAffairBrowserViewID, nullptr);
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
}

TEST_F(FormScreenTest, TheOpenersValuesArePresetOnTheFirstBuildOnly) {
    // The catalogue's preset dictionary supplies "customer". The first build puts that value into
    // the edit a1, and afterwards the screen holds no query dictionary.
    showCatalogue({});
    catalogue->preset = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
    catalogue->preset->addKvPair(CRichTextKv::richTextKVWithKey("customer", "张三"));
    auto browser = open(1);
    auto screen = top(browser);
    ASSERT_TRUE(waitBuilt(screen));
    auto customer = std::dynamic_pointer_cast<CEditRT>(screen->m_rt()->RichTextCtrlOfID("a1"));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->GetText(0), "张三");
    EXPECT_FALSE(screen->qdParam());

    // Built again (as a refresh does): the page's own values.
    dispatchGlobalQueueAsync([screen] { screen->InitRichText(); });
    ASSERT_TRUE(waitBuilt(screen, 2));
    customer = std::dynamic_pointer_cast<CEditRT>(screen->m_rt()->RichTextCtrlOfID("a1"));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->GetText(0), "");
    EXPECT_EQ(screen->view()->subviews().front(), screen->m_rt());
    // Exactly one CRichText must remain among the subviews, and it must be first. That shows the
    // rebuild replaced the old page instead of stacking a second one on top of it.
    size_t pages = 0;
    for (const auto& sub : screen->view()->subviews())
        if (std::dynamic_pointer_cast<CRichText>(sub)) ++pages;
    EXPECT_EQ(pages, 1u);
}

TEST_F(FormScreenTest, AttributesWithDataSourcesAreFilledWhileTheModelIsRead) {
    // Form 30 has four controls that take data sources. The expected fills name only the combo,
    // the message control and the cascade selector, so the plain edit e1 is not filled.
    auto screen = top(open(30));
    ASSERT_TRUE(waitBuilt(screen));
    std::vector<std::string> fills;
    // Only the entries before the first "build" are read. Those are the fills made while the model
    // was read, and each one must have come off the main thread.
    for (const auto& e : log->all()) {
        if (e.what == "build") break;
        fills.push_back(e.what + " " + e.target);
        EXPECT_FALSE(e.onMain) << e.what;
    }
    EXPECT_EQ(fills,
              (std::vector<std::string>{"FillComboBoxByDataSource s1", "FillSMSRTByDataSource m1",
                                        "CascadeSelectorQueryDataSource x1"}));
}

// ---- The load walk ----------------------------------------------------------------------------

TEST_F(FormScreenTest, TheLoadWalkStartsTheLoadsInOrderAndFiresTheLoadEvent) {
    // Each case opens one form and waits until the expected number of load events has fired and
    // the expected number of data-source loads has been seen. It then checks the load order, the
    // thread each load ran on, and the thread each event fired on.
    struct Case {
        const char* name;
        uint8_t form;
        // Full-screen controls that the parser hides behind the first, shown for a rebuild
        // of the same page so that the walk meets them.
        std::vector<std::string> reveal;
        std::vector<std::string> loads;  // in order
        size_t loadEvents;
    };
    const Case cases[] = {
        {"edits only", 1, {}, {}, 1},
        {"an empty page without a load event", 17, {}, {}, 0},
        {"two lists: the first", 10, {"l2"}, {"ListCtrlQueryDataSource l1"}, 1},
        {"two charts, the list hidden",
         11,
         {},
         {"TableChartQueryDataSource c1", "TableChartQueryDataSource c2"},
         2},
        {"two charts before a list",
         11,
         {"l1"},
         {"TableChartQueryDataSource c1", "TableChartQueryDataSource c2",
          "ListCtrlQueryDataSource l1"},
         3},
        {"a tab with a data source",
         12,
         {},
         {"TabRTCtrlQueryDataSource t1", "TabRTCtrlBgStateQueryDataSource t1"},
         1},
        {"a tab with only its state source", 16, {}, {"TabRTCtrlBgStateQueryDataSource t1"}, 1},
        {"a fold list", 13, {}, {"FoldListRTCtrlQueryDataSource f1"}, 1},
        {"a table grid", 14, {}, {"TableGridQueryDataSource g1"}, 1},
        {"a multiple filter", 15, {}, {"MulFilterQueryDataSource n1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto browser = open(c.form);
        auto screen = top(browser);
        ASSERT_TRUE(waitBuilt(screen));
        // The controls to reveal are made visible on the live model. The first walk is allowed to
        // finish and the log is cleared, and then the page is rebuilt from the same model, so that
        // only the second walk is recorded.
        if (!c.reveal.empty()) {
            const auto model = screen->m_rt()->m_attribute();
            model->EnumRichTextCtrlAtt([&](const std::shared_ptr<CRichTextCtrlAtt>& att, bool&) {
                const std::string id = att->m_szID().value_or("");
                if (std::find(c.reveal.begin(), c.reveal.end(), id) != c.reveal.end())
                    att->setM_szVisible("1");
            });
            settleLoads();
            ASSERT_TRUE(waitFor([&] { return log->count("OnLoad") >= 1; }));
            settleLoads();
            log->clear();
            screen->CreateRichText(screen->m_rt()->frame(), model);
        }
        // A load is any entry whose name contains "QueryDataSource". The lambda counts them so the
        // wait below can know when all of the expected loads have been seen.
        const auto loadsSeen = [&] {
            size_t n = 0;
            for (const auto& e : log->all())
                if (e.what.find("QueryDataSource") != std::string::npos) ++n;
            return n;
        };
        ASSERT_TRUE(waitFor(
            [&] { return log->count("OnLoad") >= c.loadEvents && loadsSeen() >= c.loads.size(); }));
        settleLoads();
        EXPECT_EQ(log->count("OnLoad"), c.loadEvents);
        std::vector<std::string> loads;
        bool mainLoads = false;
        for (const auto& e : log->all()) {
            if (e.what.find("QueryDataSource") == std::string::npos) continue;
            loads.push_back(e.what + " " + e.target);
            // Only a tab without its own data source asks for its state on the main thread.
            if (e.onMain) mainLoads = true;
        }
        // The charts load one after another on the serial queue; the full-screen control that
        // ended the walk loads beside them.
        std::vector<std::string> charts;
        // Only the chart loads are compared in the order they came in. All loads are then compared
        // after sorting, because the control that ended the walk loads alongside the charts and
        // can come in between them.
        for (const auto& load : loads)
            if (load.rfind("TableChart", 0) == 0) charts.push_back(load);
        std::vector<std::string> expectedCharts;
        for (const auto& load : c.loads)
            if (load.rfind("TableChart", 0) == 0) expectedCharts.push_back(load);
        EXPECT_EQ(charts, expectedCharts);
        std::sort(loads.begin(), loads.end());
        std::vector<std::string> expected = c.loads;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(loads, expected);
        // Form 16, a tab with only its background-state source, is the only case whose load runs
        // on the main thread.
        EXPECT_EQ(mainLoads, c.form == 16);
        // The event that follows a load comes on that load's thread; one fired at once (no
        // load, or a tab with only its state source) on the main thread.
        size_t offMainEvents = 0;
        for (const auto& e : log->all()) {
            if (e.what == "OnLoad" && !e.onMain) ++offMainEvents;
        }
        // Worked example: for "two charts before a list" there are 3 loads and 3 events, and each
        // event must have come off the main thread. For forms 1 and 16 the expected count of
        // off-main events is 0.
        EXPECT_EQ(offMainEvents, c.loads.empty() || c.form == 16 ? 0u : c.loadEvents);
        // With no loads and a single load event, the event fires between "build" and "built", so
        // the log holds exactly those three entries in that order.
        if (c.loads.empty() && c.loadEvents == 1) {
            // Fired right after the controls exist, before the build ends.
            EXPECT_EQ(log->whats(), (std::vector<std::string>{"build", "OnLoad", "built"}));
        }
        browser->switchViewPrev(kAffairBrowserViewID, nullptr);
        Clock::advance(0.5);
        RunLoop::main().runPending();
        log->clear();
    }
}

TEST_F(FormScreenTest, EachControlTypeGetsWhatThePageCreationTableGivesIt) {
    // Form 40 mixes an edit, a text, an image, a date and a dial button. Only some control types
    // get the screen as their delegate.
    auto screen = top(open(40));
    ASSERT_TRUE(waitBuilt(screen));
    const auto page = screen->m_rt();
    // The screen is converted to its CRichTextEventDelegate base, so that the pointer comparison
    // below uses the same address each control stores.
    const auto* events = static_cast<CRichTextEventDelegate*>(screen.get());
    struct Case {
        const char* id;
        bool delegated;
    };
    const Case cases[] = {
        {"e1", true}, {"w1", false}, {"img", true}, {"dt", true}, {"dial", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto ctrl = page->RichTextCtrlOfID(c.id);
        ASSERT_TRUE(ctrl);
        EXPECT_EQ(ctrl->m_delegate().lock().get() == events, c.delegated);
    }
    auto image = std::dynamic_pointer_cast<CImageRT>(page->RichTextCtrlOfID("img"));
    ASSERT_TRUE(image);
    EXPECT_EQ(std::dynamic_pointer_cast<CImageRTAtt>(image->m_att())->m_szStorepath(),
              screen->GetImagePath());
    // The image's store path is the screen's image folder. The image should already count as
    // loaded, because the screen loads pictures once that path is set.
    EXPECT_TRUE(image->isLoaded()) << "the screen loads the pictures once the folder is set";
    EXPECT_EQ(screen->GetImagePath(), mgrtest::userFolder() + "/ent/12/dsmultimedia/Image");
    // A page with a menu shows the right button.
    EXPECT_FALSE(screen->rbtnItem()->customview()->isHidden());
    EXPECT_EQ(screen->m_arMenuitem().size(), 1u);

    // A fold list hears the screen and keeps its images in the image folder.
    log->clear();
    auto foldScreen = top(open(13));
    ASSERT_TRUE(waitBuilt(foldScreen));
    auto fold = foldScreen->m_rt()->RichTextCtrlOfID("f1");
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->m_delegate().lock().get(),
              static_cast<CRichTextEventDelegate*>(foldScreen.get()));
    EXPECT_EQ(std::dynamic_pointer_cast<CFoldListRTAtt>(fold->m_att())->m_szImageStorepath(),
              foldScreen->GetImagePath());
}

TEST_F(FormScreenTest, AFoldListRowsCascadeSelectorsFollowTheirDataSourceForThatRow) {
    // A fold list is parsed and attached to the page by hand. Rows are then attached either under
    // it or directly under the screen's view, and the test checks when a row's cascade selector
    // asks the screen for its data.
    auto screen = top(open(1));
    ASSERT_TRUE(waitBuilt(screen));
    CRichTextParse parser;
    const auto foldAtt =
        attributeOfId(parser.Parse(R"(<f><fl i="rows" ds="d" vi="1"/></f>)", {}), "rows");
    ASSERT_TRUE(foldAtt);
    // The fold list is given no delegate of its own. The request below is expected to reach the
    // screen through the row's delegate, not through the fold list.
    auto fold = CRichTextCtrl::create<CFoldListRT>(CGRectMake(0, 0, 320, 300), foldAtt,
                                                   std::weak_ptr<CRichTextCtrlDelegate>());
    screen->m_rt()->addSubview(fold);
    struct Case {
        const char* name;
        bool inFoldList;
        bool changeable;
        const char* ds;
        bool asked;
    };
    // The screen is asked only when all three hold: the row lies in a fold list, the selector's
    // data is changeable, and it names a data source. Each of the other cases removes exactly one
    // of these.
    const Case cases[] = {
        {"a row of the fold list", true, true, "area", true},
        {"not changeable", true, false, "area", false},
        {"without a data source", true, true, "", false},
        {"a page outside a fold list", false, true, "area", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        CRichTextParse rowParser;
        auto model = rowParser.Parse(
            std::string(R"(<f><cs i="x1" k="area" vi="1" ds=")") + c.ds + R"("/></f>)", {});
        auto cascade = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(attributeOfId(model, "x1"));
        ASSERT_TRUE(cascade);
        cascade->setDataChangeable(c.changeable);
        auto row = std::make_shared<CRichText>(CGRectMake(0, 0, 320, 100));
        row->setM_rtdeleagete(std::weak_ptr<CRichTextDelegate>(screen));
        row->setM_attribute(model);
        if (c.inFoldList) {
            fold->addSubview(row);
        } else {
            screen->view()->addSubview(row);
        }
        row->CreateRTCtrls();
        EXPECT_EQ(log->count("CascadeSelectorQueryDataSourceWithContainer"), c.asked ? 1u : 0u);
        if (c.asked) {
            // The request's target pairs the fold list's id with the selector's id, here "rows
            // x1".
            EXPECT_EQ(log->all().front().target, "rows x1");
        }
        row->removeFromSuperview();
    }
    fold->removeFromSuperview();
}

// ---- Downloads still running ------------------------------------------------------------------

// Three packages downloading: one of a data source no test form declares, two of the
// definitions' sources (the ids compare without regard to case).
class ThreeDownloads : public CEntDSDataExpand {
public:
    // The visitor is handed all three downloads in turn. "SRC" and "Dst" differ only in case from
    // the "src" and "dst" sources that forms 20 and 23 declare, and "other" matches no form.
    void EnumDownloadingIndexForEnterpriseDataSourceUpdate(
        const DownloadVisitor& visitor) override {
        visitor({"other", "别的数据", "http://dl/other"});
        visitor({"SRC", "门店数据", "http://dl/src"});
        visitor({"Dst", "区域数据", "http://dl/dst"});
    }
};

TEST_F(FormScreenTest, AFormWhoseDataSourcesAreStillDownloadingWaitsWithAProgressRowEach) {
    // This installs an expander that only reports downloads. The screen sees the downloads as
    // running, but nothing ever finishes them in this test.
    CEntDSDataExpand::setEntDataExpand(std::make_shared<ThreeDownloads>());
    struct Case {
        const char* name;
        uint8_t form;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"one source downloading", 20, {"CreateDSDownloadProgressView 门店数据"}},
        {"both sources downloading",
         23,
         {"CreateDSDownloadProgressView 门店数据", "CreateDSDownloadProgressView 区域数据"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        auto screen = top(open(c.form));
        ASSERT_TRUE(
            waitFor([&] { return log->count("CreateDSDownloadProgressView") == c.rows.size(); }));
        settleLoads();
        // Waiting: the model is kept, no page is built and no automatic query runs.
        EXPECT_EQ(log->whats(), c.rows);
        EXPECT_TRUE(screen->m_frameatt());
        EXPECT_FALSE(screen->m_rt());
    }
    // Nothing of the form downloading: the page is built at once.
    log->clear();
    // Form 1 declares no data source, so the same expander holds nothing back. The page is built
    // and the model is not kept.
    auto free = top(open(1));
    ASSERT_TRUE(waitBuilt(free));
    EXPECT_FALSE(free->m_frameatt());
    EXPECT_EQ(log->count("CreateDSDownloadProgressView"), 0u);
}

// The wait row shown in the wait list's cell at the index; none when there is no such row.
std::shared_ptr<CRichTextViewDSDLView> waitRowAt(CNoReusableCellTableView& list, size_t index) {
    // Null when the list has too few cells, or when the cell's content view is empty. Otherwise
    // the first subview of the content view is cast to a wait row.
    if (list.AllCell().size() <= index) return nullptr;
    const auto& content = list.AllCell()[index]->contentView();
    return content->subviews().empty()
               ? nullptr
               : std::dynamic_pointer_cast<CRichTextViewDSDLView>(content->subviews().front());
}

// The rows' reports as the download manager's expander sends them.
CMessageInstanceObj formScreenExpanded(const std::string& url) {
    // Only the content is set, to the URL. The wait rows pick out the reports meant for them by
    // comparing it with their szTag.
    CMessageInstanceObj mi;
    mi.setSzContent(url);
    return mi;
}

TEST_F(FormScreenTest, TheWaitListLosesARowPerExpansionAndThePageComesAfterTheLast) {
    CEntDSDataExpand::setEntDataExpand(std::make_shared<ThreeDownloads>());
    // realWaitRows is switched on so that the screen makes real CRichTextViewDSDLView rows in its
    // wait list, which the test then drives by hand.
    log->realWaitRows = true;
    auto screen = top(open(23));
    ASSERT_TRUE(waitFor([&] {
        const auto list = screen->dsDownloadWaitList();
        return list && list->Count() == 2;
    }));
    const auto list = screen->dsDownloadWaitList();
    // The wait list's tag is the screen's tag plus kWaitListTagOffset.
    EXPECT_EQ(list->tag(), screen->view()->tag() + CRichTextViewController::kWaitListTagOffset);
    const auto rowAt = [&](size_t i) { return waitRowAt(*list, i); };
    const auto src = rowAt(0);
    const auto dst = rowAt(1);
    ASSERT_TRUE(src && dst);
    EXPECT_EQ(src->szTag(), "http://dl/src");
    EXPECT_EQ(src->frame().size.width, 300);
    EXPECT_EQ(src->m_label()->text(), CRichTextViewDSDLView::kDownloadingText);

    // A report for another package changes nothing.
    src->DownloadFinishDidExpandDataPackageResutl(formScreenExpanded("http://dl/other"), 1);
    RunLoop::main().runPending();
    EXPECT_EQ(list->Count(), 2u);
    // The first expansion, failed, ends its row; the page still waits for the other.
    src->DownloadFinishWillExpandDataPackage(formScreenExpanded("http://dl/src"));
    // The row ends on a failing result as well. The result code alone does not decide whether the
    // row ends.
    src->DownloadFinishDidExpandDataPackageResutl(formScreenExpanded("http://dl/src"), 60001);
    RunLoop::main().runPending();
    EXPECT_EQ(list->Count(), 1u);
    EXPECT_TRUE(screen->m_frameatt());
    EXPECT_FALSE(screen->m_rt());
    // The last row ending builds the page. The list is then taken out of the view and the held
    // model is dropped.
    dst->DownloadFinishDidExpandDataPackageResutl(formScreenExpanded("http://dl/dst"), 1);
    ASSERT_TRUE(waitBuilt(screen));
    EXPECT_FALSE(screen->dsDownloadWaitList());
    EXPECT_FALSE(list->superview());
    EXPECT_FALSE(screen->m_frameatt());
    EXPECT_EQ(log->count("built"), 1u);
}

// A row that ends without having announced a merge (its download failed or stopped) must not
// take down the merge panel another row put up.
TEST_F(FormScreenTest, ARowEndedWithoutAMergeLeavesAnotherRowsMergePanelUp) {
    CEntDSDataExpand::setEntDataExpand(std::make_shared<ThreeDownloads>());
    log->realWaitRows = true;
    auto screen = top(open(23));
    ASSERT_TRUE(waitFor([&] {
        const auto list = screen->dsDownloadWaitList();
        return list && list->Count() == 2;
    }));
    const auto list = screen->dsDownloadWaitList();
    const auto rowAt = [&](size_t i) { return waitRowAt(*list, i); };
    const auto src = rowAt(0);
    const auto dst = rowAt(1);
    ASSERT_TRUE(src && dst);
    // The panel is read through the screen's progress helper each time, so the later checks see
    // whichever panel is showing at that moment, if any.
    const auto panel = [&] { return screen->progressViewHelper()->pvpanel(); };
    // The loading panel is gone first.
    ASSERT_TRUE(waitFor([&] {
        // The clock is advanced inside the predicate, so time-driven hiding of the panel can
        // progress on each poll.
        Clock::advance(0.5);
        return !panel();
    }));

    // The dst row announces its merge, which puts up the panel with kExpandingText. The src row
    // then ends without having announced anything.
    dst->DownloadFinishWillExpandDataPackage(formScreenExpanded("http://dl/dst"));
    ASSERT_TRUE(waitFor([&] { return panel() != nullptr; }));
    EXPECT_EQ(panel()->progressView()->title()->text(), CRichTextViewController::kExpandingText);
    src->DownloadFinishDidExpandDataPackageResutl(formScreenExpanded("http://dl/src"), 0);
    RunLoop::main().runPending();
    EXPECT_EQ(list->Count(), 1u);
    // A full second of the run loop passes, so any delayed hide would have had its chance. The
    // panel put up for dst must still be showing.
    RunLoop::main().runFor(1.0);
    EXPECT_TRUE(panel());

    dst->DownloadFinishDidExpandDataPackageResutl(formScreenExpanded("http://dl/dst"), 1);
    ASSERT_TRUE(waitBuilt(screen));
    EXPECT_TRUE(waitFor([&] {
        Clock::advance(0.5);
        return !panel();
    }));
}

TEST_F(FormScreenTest, AnEmbeddedPageHasNoNavigationBar) {
    // The embedded kind has no bar, so the page fills the view's bounds. The ordinary open of the
    // same form has a bar with the back button, the form's title and the hidden menu button.
    auto screen = top(open(1, kFormScreenEmbedded));
    ASSERT_TRUE(waitBuilt(screen));
    EXPECT_FALSE(screen->navBar());
    EXPECT_EQ(screen->m_rt()->frame(), screen->view()->bounds());
    auto ordinary = top(open(1));
    ASSERT_TRUE(waitBuilt(ordinary));
    ASSERT_TRUE(ordinary->navBar());
    EXPECT_TRUE(HeadlessHost::findByText(*ordinary->navBar(), "返回"));
    // The menu button exists and stays hidden: the page has no menu.
    ASSERT_TRUE(ordinary->rbtnItem()->customview());
    EXPECT_TRUE(ordinary->rbtnItem()->customview()->isHidden());
    EXPECT_TRUE(HeadlessHost::findByText(*ordinary->navBar(), "客户登记"));
}

// ---- Preview ----------------------------------------------------------------------------------

std::string historyFile(const std::string& name) {
    // The archive sits in a folder named after it, and both are under the enterprise's
    // historyaffair folder. Worked example: for a name N the path ends in /historyaffair/N/N.
    return mgrtest::userFolder() + "/ent/" + std::to_string(kEnt) + "/historyaffair/" + name + "/" +
           name;
}

TEST_F(FormScreenTest, APreviewIsReadOnlyAndHasNoMenu) {
    const std::string name = formText(77);
    FileManager::createDirectory(mgrtest::userFolder() + "/ent/12/historyaffair/" + name, true);
    // The archive holds a workflow of form 40, and it must be read from disk. fetches() must stay
    // 0.
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(
        Value(makeWorkflow(formGuid(40), servedForms().at(40))), historyFile(name)));
    auto screen = top(openPreview(name));
    ASSERT_TRUE(waitBuilt(screen));
    EXPECT_EQ(fetches(), 0u);
    EXPECT_TRUE(screen->isPreview());
    EXPECT_TRUE(screen->rbtnItem()->customview()->isHidden());
    size_t ctrls = 0;
    // Every control of the preview must refuse touches. Requiring more than three of them keeps
    // the check from passing on a page that is nearly empty.
    screen->m_rt()->EnumRichTextCtrl([&](const std::shared_ptr<CRichTextCtrl>& ctrl, bool&) {
        ++ctrls;
        EXPECT_FALSE(ctrl->isUserInteractionEnabled()) << ctrlId(ctrl);
    });
    EXPECT_GT(ctrls, 3u);
}

TEST_F(FormScreenTest, APreviewWhoseArchiveIsMissingOrUnreadableIsReportedAsAMissingForm) {
    const std::string broken = formText(78);
    FileManager::createDirectory(mgrtest::userFolder() + "/ent/12/historyaffair/" + broken, true);
    const std::string junk = "not an archive";
    ASSERT_TRUE(FileManager::writeFile(Data(junk.begin(), junk.end()), historyFile(broken), true));
    // Three names are tried: one that has no archive, one whose file holds plain bytes, and "..".
    // Each must lead to the missing-form alert and no page.
    for (const std::string& name : {formText(79), broken, std::string("..")}) {
        SCOPED_TRACE(name);
        auto screen = top(openPreview(name));
        ASSERT_TRUE(waitAlert());
        EXPECT_EQ(alertText(), CRichTextViewController::kMissingForm);
        EXPECT_FALSE(screen->m_rt());
        UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        // The alert is dismissed and the browser closed by its own id before the next name, so
        // every case starts from the catalogue.
        mainFrame->browser.lock()->switchViewPrev(kAffairBrowserViewID, nullptr);
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
}

// ---- Geometry and look-ups --------------------------------------------------------------------

TEST_F(FormScreenTest, TheProgressPanelCoversEverythingBelowTheBar) {
    auto screen = top(open(1));
    ASSERT_TRUE(waitBuilt(screen));
    auto panel = std::make_shared<CProgressViewPanel>(CGRect{});
    const CGRect bar = screen->navBar()->frame();
    const CGFloat bottom = bar.origin.y + bar.size.height;
    // With the identity transform the cover rectangle starts at the bar's bottom. It is 320 wide
    // and 480 minus the bar's height tall.
    const CGRect identity = screen->getProgressViewPanelCoverRect(*panel);
    EXPECT_EQ(identity, CGRectMake(0, bottom, 320, 480 - bar.size.height));
    // A quarter turn leaves bounds unchanged. The expected rectangle therefore swaps the bounds:
    // its width is the bounds' height, and its height is the bounds' width minus the bar's bottom.
    screen->view()->setTransform(CGAffineTransformMakeRotation(M_PI_2));
    const CGRect rotated = screen->getProgressViewPanelCoverRect(*panel);
    const CGSize size = screen->view()->bounds().size;
    EXPECT_EQ(rotated, CGRectMake(0, bottom, size.height, size.width - bottom));
    screen->view()->setTransform(CGAffineTransformIdentity);
    EXPECT_EQ(screen->GetPresentModalViewController(), mainFrame);
}

TEST_F(FormScreenTest, TheScreenLooksForImagesInTheSubFoldersOfItsImageFolder) {
    // The image-search cases below cover several places: a file in a sub-folder of the image
    // folder, a file lying in the image folder itself, a file in the temporary folder, a missing
    // file and relative names.
    auto screen = top(open(1));
    ASSERT_TRUE(waitBuilt(screen));
    const std::string images = screen->GetImagePath();
    auto fold = std::make_shared<CFoldListRT>(CGRectMake(0, 0, 10, 10), nullptr,
                                              std::weak_ptr<CRichTextCtrlDelegate>());
    // No image folder yet: nothing is found.
    EXPECT_EQ(screen->SearchLocalImagePath("in_sub.jpg"), std::nullopt);
    EXPECT_EQ(screen->FoldListRTSearchLocalImage(*fold, "in_sub.jpg"), "");
    FileManager::createDirectory(images + "/2026", true);
    const auto touch = [](const std::string& path) {
        const std::string bytes = "x";
        ASSERT_TRUE(FileManager::writeFile(Data(bytes.begin(), bytes.end()), path, true));
    };
    touch(images + "/2026/in_sub.jpg");
    touch(images + "/loose.jpg");
    const std::string temporary = CFileHelper::getTempPath() + "/obrin_form_screen_tmp.jpg";
    touch(temporary);

    // ImageStorePath only joins the name onto the folder. The search, in contrast, finds only
    // files in sub-folders, so the loose file is reported as not found.
    EXPECT_EQ(screen->ImageStorePath("loose.jpg"), images + "/loose.jpg");
    EXPECT_EQ(screen->SearchLocalImagePath("in_sub.jpg"), images + "/2026/in_sub.jpg");
    // Lying in the image folder itself, a file is not found.
    EXPECT_EQ(screen->SearchLocalImagePath("loose.jpg"), std::nullopt);
    EXPECT_EQ(screen->SearchLocalImagePath("obrin_form_screen_tmp.jpg"), temporary);
    EXPECT_EQ(screen->SearchLocalImagePath("none.jpg"), std::nullopt);
    // A relative name that steps up out of the folder is not found, and ".." has no store path at
    // all.
    EXPECT_EQ(screen->SearchLocalImagePath("../Image/loose.jpg"), std::nullopt);
    EXPECT_EQ(screen->ImageStorePath(".."), std::nullopt);
    EXPECT_FALSE(screen->SearchLocalImage("none.jpg"));
    EXPECT_EQ(screen->FoldListRTSearchLocalImage(*fold, "in_sub.jpg"), images + "/2026/in_sub.jpg");
    // The fold-list search does find the sub-folder file, but unlike the screen's search it does
    // not look in the temporary folder.
    EXPECT_EQ(screen->FoldListRTSearchLocalImage(*fold, "obrin_form_screen_tmp.jpg"), "");
    FileManager::removeItem(temporary);
}

// ---- Host scripts -----------------------------------------------------------------------------

TEST_F(FormScreenTest, AHostScriptOpensALongFormFromTheCatalogueScrollsItAndMeetsAMissingOne) {
    // The catalogue lists the long form and the missing one, under the titles that the script
    // taps.
    showCatalogue({{"门店拜访", formGuid(kLongForm), std::nullopt, kFormScreenOrdinary},
                   {"停用的表单", formGuid(kMissingForm), std::nullopt, kFormScreenOrdinary}});
    run("snapshot \"form_screen_catalogue.png\"\n"
        "tap text \"门店拜访\"\n"
        "wait 0.5\n");
    auto screen = top(mainFrame->browser.lock());
    ASSERT_TRUE(waitBuilt(screen));
    ASSERT_TRUE(screen->m_rt());
    const auto title = std::dynamic_pointer_cast<UILabel>(screen->centerItem()->customview());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "门店拜访");
    // The content must be taller than the page, or the scroll check below would prove nothing.
    EXPECT_GT(screen->m_rt()->contentSize().height, screen->m_rt()->bounds().size.height);
    // Flung up (over twice the flick speed), the form glides on; it stands still before 返回.
    run("wait 0.5\n"
        "snapshot \"form_screen_long_form.png\"\n"
        "drag 160 440 to 160 140 steps 12 seconds 0.4\n"
        "wait 2\n");
    // The script's wait may end while the page is still gliding, so the test waits for the scroll
    // to come to rest before it snapshots and reads the offset.
    ASSERT_TRUE(waitForScrollRest());
    run("snapshot \"form_screen_long_form_scrolled.png\"\n");
    EXPECT_GT(screen->m_rt()->contentOffset().y, 0);
    run("tap text \"返回\"\n"
        "wait 0.5\n");
    EXPECT_EQ(mainFrame->getTopViewController(), catalogue);

    // The browser of the long form is kept, so the test can show that tapping the missing entry
    // opens a browser of its own.
    const auto longFormBrowser = mainFrame->browser.lock();
    run("tap text \"停用的表单\"\n"
        "wait 0.5\n");
    const auto missingBrowser = mainFrame->browser.lock();
    ASSERT_NE(missingBrowser, longFormBrowser);
    ASSERT_TRUE(top(missingBrowser));
    ASSERT_TRUE(waitAlert());
    run("wait 0.5\n");
    EXPECT_EQ(alertText(), CRichTextViewController::kMissingForm);
    // The alert shows in a window of its own over the empty form screen.
    const auto alert = UIAlertView::visibleAlerts().back();
    ASSERT_TRUE(alert->window());
    EXPECT_FALSE(Snapshot::save(*alert->window(), "form_screen_missing_alert").empty());
    EXPECT_FALSE(Snapshot::save(*window, "form_screen_missing_behind_alert").empty());
}

TEST_F(FormScreenTest, AHostScriptOpensAQueuedSubmissionInPreview) {
    // The catalogue entry opens the archive by its name, and the preset supplies two values. The
    // test checks that the preview shows the preset customer and that tapping it gives no first
    // responder.
    const std::string name = formText(76);
    FileManager::createDirectory(mgrtest::userFolder() + "/ent/12/historyaffair/" + name, true);
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(
        Value(makeWorkflow(formGuid(1), servedForms().at(1))), historyFile(name)));
    showCatalogue({{"待发送：客户登记", _GUID{}, name, kFormScreenOrdinary}});
    catalogue->preset = std::make_shared<CQueueDictionary>(kvPairClass<CRichTextKv>());
    catalogue->preset->addKvPair(CRichTextKv::richTextKVWithKey("customer", "李四"));
    catalogue->preset->addKvPair(CRichTextKv::richTextKVWithKey("qty", "12"));
    run("tap text \"待发送：客户登记\"\n"
        "wait 0.5\n");
    auto screen = top(mainFrame->browser.lock());
    ASSERT_TRUE(waitBuilt(screen));
    run("wait 0.5\n"
        "snapshot \"form_screen_preview.png\"\n"
        "tap text \"李四\"\n");
    auto customer = std::dynamic_pointer_cast<CEditRT>(screen->m_rt()->RichTextCtrlOfID("a1"));
    ASSERT_TRUE(customer);
    EXPECT_EQ(customer->GetText(0), "李四");
    EXPECT_FALSE(customer->isUserInteractionEnabled());
    EXPECT_FALSE(UIResponder::currentFirstResponder());
}

// ---- Waiting behind progress rows -------------------------------------------------------------

constexpr const char* kWaitStoreDs = "0A0B0C0D-0000-0000-0000-00000000AE01";
// kWaitAreaDs matches the second data source of form 24. The test queues only the store package
// under kWaitStoreDs.
constexpr const char* kWaitAreaDs = "0A0B0C0D-0000-0000-0000-00000000AE02";
// Form 24 declares both ids as offline data sources. With only the store package queued, it waits
// behind a single row.
constexpr uint8_t kWaitForm = 24;

// The form screen with the real download manager, the data-source expander and the store of
// the enterprise: the packages come from the loopback HTTP peer.
class FormWaitTest : public FormScreenTest {
protected:
    // The order matters. The context gets the enterprise path and number first. Then the data
    // sources are reset and reopened, the expander is made and registered with the expand
    // registry, and only after that is the download manager started.
    void SetUp() override {
        FormScreenTest::SetUp();
        log->realWaitRows = true;
        context()->update([&](CContextFields& f) {
            f.m_szUserdefaulteppath = mgrtest::entFolder(kEnt);
            f.m_nEnterprisenumber = kEnt;
        });
        CDataSourceHelper::DestoryDataSource(kEnt);
        CDataSourceHelper::InitDataSourceHelperDSHandler(kEnt, 0);
        CEntDSDataExpand::InitEntDataExpand();
        CDownloadManagerExpandDataPackage::Add({CEntDSDataExpand::GetEntDataExpand()});
        CDownloadManager::initDownloadManager();
    }
    // Teardown undoes SetUp in reverse: registry, expander, downloads, manager, then the
    // data-source handler, and finally the base teardown.
    void TearDown() override {
        CDownloadManagerExpandDataPackage::ClearAll();
        CEntDSDataExpand::ReleaseEntDataExpand();
        if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        FormScreenTest::TearDown();
    }

    // A package of one table with the rows' names, written with SQLite.
    static Data package(const std::string& table, const std::vector<std::string>& names) {
        // The file is removed first, so each package starts empty. Rows get keyid 1, 2 and so on
        // in the order of the names, which is the order names() reads them back in.
        const std::string path = mgrtest::documents() + "/wait-package.db";
        FileManager::removeItem(path);
        CSQLiteHelper file;
        EXPECT_EQ(file.openTable(path, kSQLiteOpenReadWriteCreate), 0);
        EXPECT_EQ(file.immediateExecSQL("create table " + table +
                                        "(keyid text, name text, modistate text, changetime text)"),
                  101);
        int key = 0;
        for (const auto& name : names) {
            const std::string sql = "insert into " + table + " values('" + std::to_string(++key) +
                                    "','" + name + "','M','2026-02-01 08:00:00')";
            EXPECT_EQ(file.immediateExecSQL(sql), 101);
        }
        file.closeTable();
        const auto bytes = FileManager::readFile(path);
        return bytes ? *bytes : Data();
    }
    void queue(const std::string& dsid, const std::string& table, const std::string& path) {
        // The index entry ties the data-source id to the table and to the peer URL. Exactly one
        // entry must be added for the download to start.
        auto f = std::make_shared<CDataFileObj>();
        f->setDatasurceid(CGUID::GUIDBytesWithGUIDString(dsid));
        f->setSzFilename(table);
        f->setSzTablename(table);
        f->setSzFiletime("ft-1");
        f->setFiledate(
            NSDateExtend::formatNSStringDate("2026-03-01 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        f->setNFiletype(3);
        f->setSzDownloadpath(peer.baseURL() + path);
        CEnterpriseDataUpdate update;
        EXPECT_EQ(update.AddEnterpriseOfflineDataFileDownloadIndex(kEnt, {f}), 1);
    }
    static std::shared_ptr<CNoReusableCellTableView> waitList(
        const std::shared_ptr<RecordingFormScreen>& screen) {
        return screen ? screen->dsDownloadWaitList() : nullptr;
    }
    static std::shared_ptr<CRichTextViewDSDLView> waitRow(
        const std::shared_ptr<RecordingFormScreen>& screen, size_t index) {
        const auto list = waitList(screen);
        return list ? waitRowAt(*list, index) : nullptr;
    }
    // The bytes the running download of the URL has received; -1 while the download manager
    // does not hold it yet (it takes a new download on a thread of its own).
    static int64_t received(const std::string& url) {
        // The running downloads are looked through for the one whose message content is the URL.
        // The walk stops there and returns its current size, or -1 while the download is not
        // listed yet.
        int64_t bytes = -1;
        const auto manager = CDownloadManager::getDownloadManager();
        if (!manager) return bytes;
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& operation, bool& stop) {
                if (!operation || !operation->mi() ||
                    operation->mi()->szContent().value_or("") != url)
                    return;
                bytes = operation->currentSize();
                stop = true;
            });
        return bytes;
    }
    // Reads the merged table back from the enterprise's cleards.db, ordered by keyid, to prove
    // that the package's rows arrived.
    static std::vector<std::string> names(const std::string& table) {
        return DatabaseFile{mgrtest::entFolder(kEnt) + "/cleards.db"}.query(
            "select name from " + table + " order by keyid");
    }

    // The loopback HTTP peer serves the packages. Its scripted stalls hold a download at a chosen
    // byte count until releaseStalls().
    HttpPeer peer;
};

TEST_F(FormWaitTest, AHostScriptOpensAFormWaitingBehindItsProgressRowAndSeesThePageAfterTheMerge) {
    // The peer stalls after a quarter of the body. The form is opened only after exactly that many
    // bytes have arrived, so the row starts from a known point.
    const Data bytes = package("store", {"东门店", "西门店"});
    peer.script("GET", "/store.db",
                HttpReply::ok(bytes).honourRange().stallAfterBody(bytes.size() / 4));
    queue(kWaitStoreDs, "store", "/store.db");
    // The form is opened once the package is under way and held at its quarter: the screen
    // looks for running downloads as it makes its page, and its row starts from what came.
    const auto quarter = static_cast<int64_t>(bytes.size() / 4);
    ASSERT_TRUE(waitFor([&] { return received(peer.baseURL() + "/store.db") == quarter; }));
    showCatalogue({{"门店盘点", formGuid(kWaitForm), std::nullopt, kFormScreenOrdinary}});
    // The script does not wait on the clock while a download stalls: the run loop would wait
    // for the peer.
    run("tap text \"门店盘点\"\n");
    slide();
    const auto screen = top(mainFrame->browser.lock());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitFor([&] {
        const auto row = waitRow(screen, 0);
        return row && row->m_pv()->progress() > 0;
    }));
    const auto list = waitList(screen);
    EXPECT_EQ(list->tag(), screen->view()->tag() + CRichTextViewController::kWaitListTagOffset);
    EXPECT_EQ(list->frame().origin.y,
              screen->navBar()->frame().origin.y + screen->navBar()->frame().size.height);
    EXPECT_EQ(list->Count(), 1u);
    const auto row = waitRow(screen, 0);
    EXPECT_EQ(row->szTag(), peer.baseURL() + "/store.db");
    EXPECT_EQ(row->frame().size.width, 300);
    // With a quarter of the bytes received, the row shows a progress of 0.25 and its label reads
    // "25.0%".
    EXPECT_FLOAT_EQ(row->m_pv()->progress(), 0.25f);
    EXPECT_EQ(row->m_label()->text(), "25.0%");
    // Waiting: no page, the model is kept.
    EXPECT_FALSE(screen->m_rt());
    EXPECT_TRUE(screen->m_frameatt());
    run("snapshot \"form_screen_wait_rows_quarter.png\"\n");

    // Releasing the stall lets the download finish and merge. Then the page is built, the list is
    // removed and the two store rows can be read back.
    peer.releaseStalls();
    ASSERT_TRUE(waitBuilt(screen));
    run("wait 0.5\n"
        "snapshot \"form_screen_wait_rows_merged.png\"\n");
    EXPECT_EQ(names("store"), (std::vector<std::string>{"东门店", "西门店"}));
    EXPECT_FALSE(waitList(screen));
    EXPECT_FALSE(list->superview());
    EXPECT_FALSE(screen->m_frameatt());
    EXPECT_EQ(log->count("built"), 1u);
}

// The form's look at the running downloads, with the package's merge placed between the look
// and the wait row that the look leads to: the look finds the download running, then lets
// the download finish and waits until the expander has merged the package and told the
// download manager's listeners, all before the screen makes its row.
class MergeAfterTheLook : public CEntDSDataExpand,
                          public CDownloadManagerExpandDataPackageDelegate {
public:
    // The peer is held by reference. It must outlive this object, which the fixture's member
    // ensures for the test's duration.
    explicit MergeAfterTheLook(HttpPeer& peer) : m_peer(peer) {}
    // Forwards each running download to the screen's visitor and records its URL. If any were
    // found, it frees the peer and blocks this thread until the merge has been reported, so the
    // merge lands before the screen makes its row.
    void EnumDownloadingIndexForEnterpriseDataSourceUpdate(
        const DownloadVisitor& visitor) override {
        CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
            [&](const Download& download) {
                found.push_back(download.url);
                visitor(download);
            });
        // Without a running download there is nothing to wait for, so the method returns at once.
        if (found.empty()) return;
        m_peer.releaseStalls();
        std::unique_lock lock(m_mutex);
        // The wait is bounded by the hang guard, so a merge report that never comes ends the wait
        // instead of blocking forever.
        hangguard::waitOn(m_heard, lock, [&] { return m_merged; });
    }
    void exchangeManager(CDownloadManager&,
                         const std::shared_ptr<CDownloadOperationItem>&) override {}
    // The flag is set under the mutex and the waiter is notified after the lock is released, so
    // the woken thread finds m_merged true at once.
    void DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj&, int32_t) override {
        {
            std::lock_guard lock(m_mutex);
            m_merged = true;
        }
        m_heard.notify_all();
    }
    bool merged() const {
        std::lock_guard lock(m_mutex);
        return m_merged;
    }
    // found is written on the loading thread during the look. The test reads it only after the
    // page is built, which comes after the look has returned.
    std::vector<std::string> found;  // the loading thread's, read after the page

private:
    HttpPeer& m_peer;
    mutable std::mutex m_mutex;
    std::condition_variable m_heard;
    bool m_merged = false;
};

// Sets up the race between the look and the merge, and checks that a form whose package merges in
// that gap still gets its page instead of waiting forever.
TEST_F(FormWaitTest, APackageMergedBeforeItsRowListensStillEndsTheWait) {
    const Data bytes = package("store", {"东门店", "西门店"});
    peer.script("GET", "/store.db",
                HttpReply::ok(bytes).honourRange().stallAfterBody(bytes.size() / 4));
    queue(kWaitStoreDs, "store", "/store.db");
    const auto quarter = static_cast<int64_t>(bytes.size() / 4);
    ASSERT_TRUE(waitFor([&] { return received(peer.baseURL() + "/store.db") == quarter; }));
    auto look = std::make_shared<MergeAfterTheLook>(peer);
    // The object is added as a download-manager delegate, so it hears the merge report that
    // releases its wait.
    CDownloadManager::getDownloadManager()->addDownloadManagerDelegate(look);
    // The registry merges with the expander it was given; the screen looks through this one.
    CEntDSDataExpand::setEntDataExpand(look);
    auto screen = top(open(kWaitForm));
    ASSERT_TRUE(screen);
    // A form left waiting would wait for good: the wait gives up at the hang guard.
    const auto deadline = hangguard::deadline();
    const auto built = [&] { return screen->m_rt() && log->count("built") >= 1; };
    waitFor([&] { return built() || std::chrono::steady_clock::now() > deadline; });
    ASSERT_TRUE(built()) << "the form still waits for a package merged meanwhile";
    EXPECT_TRUE(look->merged());
    EXPECT_EQ(look->found, std::vector<std::string>{peer.baseURL() + "/store.db"});
    EXPECT_EQ(names("store"), (std::vector<std::string>{"东门店", "西门店"}));
    EXPECT_FALSE(waitList(screen));
    EXPECT_FALSE(screen->m_frameatt());
    EXPECT_EQ(log->count("built"), 1u);
    // The delegate is removed before the test ends, so the manager does not hold on to an object
    // that the fixture no longer uses.
    CDownloadManager::getDownloadManager()->removeDownloadManagerDelegate(look);
}

}  // namespace
