// What a person enters while the page loads is kept. A competitor report of the demo's shape
// (a store combo box filled from a data source, a brand and a price typed, a region combo box
// that nobody touches) is reloaded from its menu while the loopback enterprise holds the rows
// of the reload; the person chooses a store and types the brand on the page shown meanwhile.
// When the rows come and the page is built again, the store and the brand are the person's,
// the region takes what the load chose, and 提交 files the sheet without asking for the store.
// With two reloads in flight, what is entered on the page the first one built is kept when the
// second one ends.
// The demo's own report, opened with its stores held, shows no control to touch before they
// have come: its first load ends before the page is built.

#include <filesystem>

#include "CComboBoxRT.h"
#include "CComboBoxRTAtt.h"
#include "CCommonIndex.h"
#include "CPickerPanelViewController.h"
#include "CSendQueueManager.h"
#include "FileManager.h"
#include "FormFlowTestSupport.h"
#include "TestPaths.h"
#include "UIPickerView.h"

namespace {

using namespace formscreen;
using formflow::NavRows;

constexpr uint8_t kLoadReport = 170;
constexpr uint8_t kLoadDemoReport = 171;

std::string loadDemoDefinition() {
    const Data bytes = FileManager::readFile(testSourcePath("resources/demo/forms/competitor.xml"))
                           .value_or(Data{});
    return std::string(bytes.begin(), bytes.end());
}

const std::map<uint8_t, std::string>& loadForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kLoadReport,
         R"(<f t="竞品上报"><data>)"
         R"(<d i="dsStore" tb="st" op="1"><p n="storeid" io="o"/><p n="storename" io="o"/></d>)"
         R"(<d i="dsArea" tb="ar" op="1"><p n="areaid" io="o"/><p n="areaname" io="o"/></d>)"
         R"(<d i="dsReport" tb="rp" op="2"><p n="storeid"/><p n="brand"/><p n="price"/>)"
         R"(<p n="area"/></d></data>)"
         R"(<s i="store" c="门店" k="storeid" vi="1" na="1" ds="dsStore" bk="storeid" )"
         R"(kn="storename"><o v="-1">--请选择--</o></s>)"
         R"(<e i="brand" c="竞品品牌" k="brand" vi="1" na="1" m="20"/>)"
         R"(<e i="price" c="零售价" k="price" vi="1" na="1" l="nd" m="9"/>)"
         R"(<s i="area" c="区域" k="area" vi="1" ds="dsArea" bk="areaid" kn="areaname"/>)"
         R"(<menu><m i="refresh" c="刷新" vi="1"><s op="7"/></m>)"
         R"(<m i="submit" c="提交" vi="1"><s op="15" ds2="dsReport" c="提交" se="2"/>)"
         R"(<s op="9"/></m></menu></f>)"},
        {kLoadDemoReport, loadDemoDefinition()},
    };
    return forms;
}

const NavRows& loadStores() {
    static const NavRows rows = {{{"storeid", "S1"}, {"storename", "东门店"}},
                                 {{"storeid", "S2"}, {"storename", "西门店"}},
                                 {{"storeid", "S3"}, {"storename", "南门店"}}};
    return rows;
}

// The regions: the load chooses the first for a region combo box nobody touched.
const NavRows& loadAreas() {
    static const NavRows rows = {{{"areaid", "A1"}, {"areaname", "天河"}},
                                 {{"areaid", "A2"}, {"areaname", "越秀"}}};
    return rows;
}

class FormLoadTest : public formflow::QueuedFormFlowTest {
protected:
    const std::map<uint8_t, std::string>& servedForms() const override { return loadForms(); }
    // Each source answers its rows; held, the answers wait until the test lets them go.
    void serveSources(bool held) {
        serveReply([held](const GatewayRequest& request) {
            const auto has = [&](const std::string& needle) {
                return std::search(request.body.begin(), request.body.end(), needle.begin(),
                                   needle.end()) != request.body.end();
            };
            auto reply = GatewayReply::ok(formflow::navQueryReply(has("dsStore")  ? loadStores()
                                                                  : has("dsArea") ? loadAreas()
                                                                                  : NavRows{}));
            if (held) reply.held();
            return reply;
        });
    }
    static std::string at(UIView& view) {
        const CGPoint p = HeadlessHost::centerInWindow(view);
        return std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    }
    // The list picker showing now; none.
    CPickerPanelViewController* picker() const {
        for (UIView* view : HeadlessHost::findViews(*window, [](UIView& v) {
                 return dynamic_cast<CPickerPanelViewController*>(v.viewController()) != nullptr;
             })) {
            auto* found = dynamic_cast<CPickerPanelViewController*>(view->viewController());
            if (!found->isClosing()) return found;
        }
        return nullptr;
    }
    // Taps the combo box, turns its wheel to the row and takes it with 完成. The steps let the
    // clock move by themselves: a wait of the host would stand still while a reply is held.
    void choose(const std::shared_ptr<RecordingFormScreen>& screen, const std::string& id,
                int row) {
        const auto combo =
            std::dynamic_pointer_cast<CComboBoxRT>(screen->m_rt()->RichTextCtrlOfID(id));
        ASSERT_TRUE(combo) << id;
        run("tap " + at(*combo->m_ddbtn()) + "\n");
        slide();
        auto* open = picker();
        ASSERT_TRUE(open) << "no picker for " << id;
        open->pickerView()->selectRow(row, 0, false);
        run("tap text \"完成\"\n");
        slide();
    }
    // The submission's item has run to its end (the folder of the sheet comes before its last
    // steps), and the person was told that the sheet waits in the queue.
    ::testing::AssertionResult submitted() {
        if (!waitMenuRunsEnded()) return ::testing::AssertionFailure() << "the item still runs";
        if (!HeadlessHost::findByText(*window, "数据已成功保存到队列！"))
            return ::testing::AssertionFailure() << "no word that the sheet is queued";
        return ::testing::AssertionSuccess();
    }
    // Taps the field of the edit and types the text.
    void typeInto(const std::shared_ptr<RecordingFormScreen>& screen, const std::string& id,
                  const std::string& text) {
        const auto edit = screen->m_rt()->RichTextCtrlOfID(id);
        ASSERT_TRUE(edit) << id;
        run("tap " + at(*edit) + "\n");
        slide();
        run("type \"" + text + "\"\n");
        slide();
    }
};

TEST_F(FormLoadTest, AChoiceMadeAndTextTypedWhileThePageLoadsAgainAreKept) {
    serveSources(false);
    auto screen = open(kLoadReport);
    ASSERT_TRUE(screen);
    // The first load chose the first region; the store waits at its placeholder.
    EXPECT_EQ(value(screen, "area"), "A1");
    EXPECT_EQ(value(screen, "storeid"), "");
    typeInto(screen, "price", "12");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(value(screen, "price"), "12");

    // 刷新 reloads the page; the rows of the reload are held by the enterprise.
    serveSources(true);
    const auto shown = screen->m_rt();
    run("tap text \"菜单\"\n");
    slide();
    run("tap text \"刷新\"\n");
    slide();
    ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= 1; }));
    ASSERT_EQ(screen->m_rt(), shown) << "the page was built again before its rows came";

    // Meanwhile the person chooses 西门店 and types the brand on the page shown.
    choose(screen, "store", 2);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(screen, "brand", "康师傅");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(value(screen, "storeid"), "S2");
    EXPECT_EQ(value(screen, "brand"), "康师傅");

    // The rows come (each source's in turn) and the page is built again.
    serveSources(false);
    ASSERT_TRUE(waitFor([&] {
        enterprise.release();
        return screen->m_rt() && screen->m_rt() != shown;
    }));
    settleLoads();
    slide();
    run("snapshot \"form_load_reloaded.png\"\n");

    // What the person entered stays, before the reload and during it; the region nobody
    // touched is what the load chose for it.
    EXPECT_EQ(value(screen, "storeid"), "S2");
    EXPECT_EQ(value(screen, "brand"), "康师傅");
    EXPECT_EQ(value(screen, "price"), "12");
    EXPECT_EQ(value(screen, "area"), "A1");
    const auto store =
        std::dynamic_pointer_cast<CComboBoxRT>(screen->m_rt()->RichTextCtrlOfID("store"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->m_ddbtn()->title(), "西门店");
    EXPECT_TRUE(HeadlessHost::findByText(*screen->view(), "康师傅"));

    // 提交 files the sheet: no question about the store, one submission queued, and the item
    // runs to its end.
    context()->setM_bIsoffline(true);
    run("tap text \"菜单\"\nwait 0.5\ntap text \"提交\"\nwait 0.5\n");
    ASSERT_TRUE(waitFor([&] { return submissions() == 1; }))
        << ::testing::PrintToString(UIAlertView::shownAlerts().size());
    ASSERT_TRUE(submitted());
    for (const auto& alert : UIAlertView::shownAlerts())
        EXPECT_EQ(alert->message().find("请填写"), std::string::npos) << alert->message();
}

// Two reloads in flight: the first ends, the person chooses and types on the page it built, and
// the second ends after that. The second took the values of the page shown before the first
// ended, so what was entered on the page in between is what it must not drop.
TEST_F(FormLoadTest, AChoiceMadeAndTextTypedBeforeAnotherReloadEndsAreKept) {
    serveSources(false);
    auto screen = open(kLoadReport);
    ASSERT_TRUE(screen);
    typeInto(screen, "price", "12");
    ASSERT_FALSE(HasFatalFailure());

    // 刷新 twice: each reload's store rows are held by the enterprise.
    serveSources(true);
    const auto first = screen->m_rt();
    for (size_t reload = 1; reload <= 2; ++reload) {
        run("tap text \"菜单\"\n");
        slide();
        run("tap text \"刷新\"\n");
        slide();
        ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= reload; })) << reload;
    }
    ASSERT_EQ(screen->m_rt(), first);

    // Oldest first: each reload's stores, then the first reload's regions. Each reload asks
    // for its regions once its stores have come.
    for (size_t step = 0; step < 2; ++step) {
        ASSERT_EQ(enterprise.release(1), 1u);
        ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() == 2; })) << step;
    }
    ASSERT_EQ(enterprise.release(1), 1u);
    ASSERT_TRUE(waitFor([&] { return screen->m_rt() && screen->m_rt() != first; }));
    settleLoads();
    slide();
    const auto between = screen->m_rt();

    // On the page of the first reload the person chooses 南门店 and types the brand.
    choose(screen, "store", 3);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(screen, "brand", "统一");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(value(screen, "storeid"), "S3");

    // The second reload's regions come and its page is built.
    ASSERT_EQ(enterprise.release(1), 1u);
    ASSERT_TRUE(waitFor([&] { return screen->m_rt() && screen->m_rt() != between; }));
    settleLoads();
    slide();
    run("snapshot \"form_load_reloaded_twice.png\"\n");
    EXPECT_EQ(value(screen, "storeid"), "S3");
    EXPECT_EQ(value(screen, "brand"), "统一");
    EXPECT_EQ(value(screen, "price"), "12");
    EXPECT_EQ(value(screen, "area"), "A1");
    const auto store =
        std::dynamic_pointer_cast<CComboBoxRT>(screen->m_rt()->RichTextCtrlOfID("store"));
    ASSERT_TRUE(store);
    EXPECT_EQ(store->m_ddbtn()->title(), "南门店");
}

TEST_F(FormLoadTest, NoChoiceCanBeMadeBeforeTheFirstLoadOfTheDemoReportEnds) {
    ASSERT_FALSE(loadForms().at(kLoadDemoReport).empty());
    serveReply([](const GatewayRequest&) {
        auto reply = GatewayReply::ok(formflow::navQueryReply(loadStores()));
        reply.held();
        return reply;
    });
    showCatalogue({});
    catalogue->open({"", formGuid(kLoadDemoReport), std::nullopt, kFormScreenOrdinary});
    slide();
    const auto screen = top();
    ASSERT_TRUE(screen);
    // The stores are on their way: no page, so no store or brand to touch yet.
    ASSERT_TRUE(waitFor([&] { return enterprise.heldCount() >= 1; }));
    EXPECT_FALSE(screen->m_rt());
    EXPECT_FALSE(HeadlessHost::findByText(*screen->view(), "竞品品牌"));

    EXPECT_EQ(enterprise.release(), 1u);
    ASSERT_TRUE(waitBuilt(screen));
    settleLoads();
    slide();
    // The load's default: the store waits at its placeholder until the person chooses.
    EXPECT_EQ(value(screen, "storeid"), "");
    choose(screen, "store", 2);
    ASSERT_FALSE(HasFatalFailure());
    typeInto(screen, "brand", "康师傅");
    ASSERT_FALSE(HasFatalFailure());
    typeInto(screen, "price", "12");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(value(screen, "storeid"), "S2");
    EXPECT_EQ(value(screen, "brand"), "康师傅");

    context()->setM_bIsoffline(true);
    run("tap text \"提交\"\n");
    ASSERT_TRUE(waitFor([&] { return submissions() == 1; }));
    ASSERT_TRUE(submitted());
    for (const auto& alert : UIAlertView::shownAlerts())
        EXPECT_EQ(alert->message().find("请填写"), std::string::npos) << alert->message();
}

}  // namespace
