// The form screen's loaders against the loopback enterprise's data sources: combo boxes and
// their chosen item, grid drop-down columns, chart statistics, tab badges, lists, fold lists
// and multiple filters, what a failed or cancelled query leaves, and a screen that has gone.

#include <thread>

#include "CComboBoxRTAtt.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRichTextMenu.h"
#include "CRowObj.h"
#include "FormFlowTestSupport.h"

namespace {

using namespace formscreen;
using formflow::NavRows;

// Ids of the loader forms. They are the keys of loaderForms() and the numbers passed to open().
constexpr uint8_t kLoadForm = 120;
constexpr uint8_t kLoadTabForm = 121;
constexpr uint8_t kLoadFoldForm = 122;
constexpr uint8_t kLoadComboForm = 123;

// Built once and returned by reference. kLoadForm joins a combo fed by dsCombo with its QZCtrlKey
// input, a chart source whose area input matches the page's area field valued east, and a list.
// The other forms each hold one control for a single test.
const std::map<uint8_t, std::string>& loaderForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kLoadForm, R"(<f t="装载"><data>)"
                    R"(<ds i="dsCombo" tb="c" op="1"><p n="QZCtrlKey" io="i"/><p n="k" io="o"/>)"
                    R"(<p n="n" io="o"/></ds>)"
                    R"(<ds i="dsOther" tb="o" op="1"><p n="k" io="o"/><p n="n" io="o"/></ds>)"
                    R"(<ds i="dsChart" tb="ch" op="1"><p n="area" io="i"/><p n="v" io="o"/></ds>)"
                    R"(<ds i="dsList" tb="l" op="1"><p n="name" io="o"/></ds>)"
                    R"(</data><e i="area" k="area" c="区域" vi="1" v="east"/>)"
                    R"(<s i="kind" k="kind" c="类别" ds="dsCombo" bk="k" kn="n" vi="1">)"
                    R"(<o v="f1">固定一</o><o v="f2">固定二</o></s>)"
                    R"(<ls i="l1" ds="dsList" vi="1"/></f>)"},
        {kLoadComboForm,
         R"(<f t="选择"><data>)"
         R"(<ds i="dsCombo" tb="c" op="1"><p n="QZCtrlKey" io="i"/><p n="k" io="o"/>)"
         R"(<p n="n" io="o"/></ds></data>)"
         R"(<s i="kind" k="kind" c="类别" ds="dsCombo" bk="k" kn="n" vi="1">)"
         R"(<o v="f1">固定一</o><o v="f2">固定二</o></s></f>)"},
        {kLoadTabForm,
         R"(<f t="页签"><data><ds i="dsTab" tb="t" op="1"><p n="x" io="o"/></ds>)"
         R"(<ds i="dsBadge" tb="b" op="1"><p n="lnk" io="o"/><p n="st" io="o"/></ds></data>)"
         R"(<tab i="t1" bgsds="dsBadge" bgsl="lnk" bgsk="st" vi="1">)"
         R"(<item t="拜访" url="qz-affairs://visit" vi="1"/><item t="订单" url="qz-affairs://order" vi="1"/>)"
         R"(<item t="其他" vi="1"/></tab></f>)"},
        {kLoadFoldForm,
         R"(<f t="订单行"><data><ds i="dsLines" tb="ln" op="1"><p n="sku" io="o"/></ds>)"
         R"(<ds i="dsUnit" tb="u" op="1"><p n="k" io="o"/><p n="n" io="o"/></ds></data>)"
         R"(<fl i="f1" ds="dsLines" vi="1"><r><s i="unit" k="unit" c="单位" ds="dsUnit" bk="k" )"
         R"(kn="n"/></r></fl></f>)"},
    };
    return forms;
}

// Three rows used by the combo and grid-column tests. With bk="k" and kn="n", each row becomes an
// item keyed a, b or c and shown as 甲, 乙 or 丙.
const NavRows kLoadComboRows = {
    {{"k", "a"}, {"n", "甲"}}, {{"k", "b"}, {"n", "乙"}}, {{"k", "c"}, {"n", "丙"}}};

// Fixture for the loader tests. It serves the four loader forms and offers helpers that run a
// loader off the main thread, leave a screen, read a combo's items and count requests by content.
class FormLoaderTest : public formflow::FormFlowTest {
protected:
    const std::map<uint8_t, std::string>& servedForms() const override { return loaderForms(); }

    // Runs the block on a loading thread while the main loop turns.
    void onWorker(const std::function<void()>& block) {
        // done is written on the worker and read by the poll on this thread, hence atomic. The
        // join comes after the wait, so the block's references stay valid until it ends, and
        // runPending then delivers whatever the block posted to the main loop.
        std::atomic<bool> done{false};
        std::thread worker([&] {
            block();
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        worker.join();
        RunLoop::main().runPending();
    }
    // The screen's manager is told to take no more requests, as when the screen is left; the
    // manager gets the word on a thread of its own, so the test waits for it to refuse.
    void leave(const std::shared_ptr<RecordingFormScreen>& screen) {
        // The manager is taken once so the same object is told and then polled.
        const auto manager = screen->m_bm();
        manager->terminateRequestAsyncComplete();
        ASSERT_TRUE(waitFor([&] { return manager->isRejectRequest(); }));
    }
    // Returns the shown texts of a combo's items, skipping null items and the placeholder key so
    // expected lists hold only real entries. A missing text counts as an empty string.
    static std::vector<std::string> itemTexts(const CComboBoxRTAtt& combo) {
        std::vector<std::string> out;
        for (const auto& item : combo.m_arDropdownlist())
            if (item && item->m_szKey() != CComboBoxRTAtt::kPlaceholderKey)
                out.push_back(item->m_szValue().value_or(""));
        return out;
    }
    static std::shared_ptr<CComboBoxRTAtt> combo(const std::shared_ptr<RecordingFormScreen>& s) {
        return std::dynamic_pointer_cast<CComboBoxRTAtt>(att(s, "kind"));
    }
    // Counts data-source requests whose body contains the text as a byte run. Requests pile up
    // over a test, so callers either compare with a count taken earlier or check for at least one.
    size_t requestsHolding(const std::string& text) const {
        size_t n = 0;
        for (const auto& request : enterprise.requestsFor(CGetDataSource::kCommandID))
            if (std::search(request.body.begin(), request.body.end(), text.begin(), text.end()) !=
                request.body.end())
                ++n;
        return n;
    }
};

// ---- Combo boxes --------------------------------------------------------------------------------

TEST_F(FormLoaderTest, AComboGetsItsWrittenItemsAndTheRowsAndAsksWithItsOwnKey) {
    serveBySource({{"dsCombo", kLoadComboRows}});
    auto screen = open(kLoadForm);
    ASSERT_TRUE(screen);
    const auto kind = combo(screen);
    ASSERT_TRUE(kind);
    // The written options come first, then the served rows in their served order.
    EXPECT_EQ(itemTexts(*kind), (std::vector<std::string>{"固定一", "固定二", "甲", "乙", "丙"}));
    // Nothing was chosen before: the first item.
    EXPECT_EQ(kind->GetText(0), "f1");
    // "QZCtrlKey" went out as the combo's key.
    EXPECT_GE(requestsHolding("kind"), 1u);
}

TEST_F(FormLoaderTest, TheChosenItemOfAComboAcrossAReload) {
    // Each case gives the rows served for the reload, an optional choice or pending text set
    // before it, the item texts expected after it, and the value expected at the callback.
    struct Case {
        const char* name;
        NavRows rows;
        std::optional<std::string> choose;   // chosen before the reload
        std::optional<std::string> pending;  // a pending text
        std::vector<std::string> texts;
        std::string value;
    };
    // In "gone", b is chosen but only row c comes back, so the value falls back to the first item
    // 固定一. In "no rows", only the two written items remain and the value is again 固定一. In "pending
    // text wins", the waiting text c is what is reported.
    const std::vector<Case> cases = {
        {"still present",
         kLoadComboRows,
         "b",
         std::nullopt,
         {"固定一", "固定二", "甲", "乙", "丙"},
         "乙"},
        {"gone",
         {{{"k", "c"}, {"n", "丙"}}},
         "b",
         std::nullopt,
         {"固定一", "固定二", "丙"},
         "固定一"},
        {"pending text wins",
         kLoadComboRows,
         std::nullopt,
         "c",
         {"固定一", "固定二", "甲", "乙", "丙"},
         "c"},
        {"no rows", {}, "b", std::nullopt, {"固定一", "固定二"}, "固定一"},
    };
    serveBySource({{"dsCombo", kLoadComboRows}});
    auto screen = open(kLoadForm);
    ASSERT_TRUE(screen);
    // The page model is fetched once and reused. Each case first refills with all three rows, so
    // the choice is made on a known list.
    const auto model = screen->m_rt()->m_attribute();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveBySource({{"dsCombo", kLoadComboRows}});
        auto kind = combo(screen);
        // This first fill passes no callback, since only the reload's report is checked.
        onWorker([&] { screen->fillComboBox(model, kind, nullptr); });
        if (c.choose) kind->SetText(*c.choose, 0);
        if (c.pending) {
            // Without real items a text waits for them.
            kind->setM_arDropdownlist({});
            kind->SetText(*c.pending, 0);
        }
        serveBySource({{"dsCombo", c.rows}});
        std::string chosen;
        int result = 0;
        onWorker([&] {
            result = screen->fillComboBox(model, kind,
                                          [&](const std::string& value) { chosen = value; });
        });
        // fillComboBox returns 1 in every case, including when no rows come back.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(itemTexts(*kind), c.texts);
        EXPECT_EQ(chosen, c.value);
    }
}

TEST_F(FormLoaderTest, ASeriesOfComboFillsStopsAtACancelledQuery) {
    serveBySource({{"dsCombo", kLoadComboRows}});
    auto screen = open(kLoadComboForm);
    ASSERT_TRUE(screen);
    const auto ctrl = screen->m_rt()->RichTextCtrlOfID("kind");
    ASSERT_TRUE(ctrl);
    // The screen is left: its manager takes no more requests, so the first fill is cancelled.
    const size_t before = enterprise.requestsFor(CGetDataSource::kCommandID).size();
    leave(screen);
    // The same control is passed three times. No fill sends a request, and the combo keeps the
    // five items it got when the screen opened.
    onWorker([&] { screen->ComboBoxQueryDataSource(screen->m_rt(), {ctrl, ctrl, ctrl}); });
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), before);
    EXPECT_EQ(itemTexts(*combo(screen)),
              (std::vector<std::string>{"固定一", "固定二", "甲", "乙", "丙"}));
}

// ---- Grids and charts ---------------------------------------------------------------------------

TEST_F(FormLoaderTest, AGridDropDownColumnTakesItsWrittenItemsThenTheRowsOrKeepsItsList) {
    serveBySource({{"dsOther", kLoadComboRows}});
    auto screen = open(kLoadForm);
    ASSERT_TRUE(screen);
    // A column attribute made here, not taken from the page. Its original and current lists both
    // hold the written item 写的, which must stay in front of the rows.
    auto column = std::make_shared<CComboBoxRTAtt>();
    column->setM_szDs("dsOther");
    column->setM_bk("k");
    column->setM_kn("n");
    column->setM_arOrigdropdownlist({CDropDownListKv::initWithKey("w", "写的")});
    column->setM_arDropdownlist({CDropDownListKv::initWithKey("w", "写的")});
    onWorker([&] { screen->GetTableGridColDropData(column); });
    EXPECT_EQ(itemTexts(*column), (std::vector<std::string>{"写的", "甲", "乙", "丙"}));
    // Without rows the list stays.
    serveBySource({});
    // With nothing served, the call leaves the four items as they were.
    onWorker([&] { screen->GetTableGridColDropData(column); });
    EXPECT_EQ(itemTexts(*column), (std::vector<std::string>{"写的", "甲", "乙", "丙"}));
    // A column without a list takes the rows as its list.
    serveBySource({{"dsOther", kLoadComboRows}});
    auto bare = std::make_shared<CComboBoxRTAtt>();
    bare->setM_szDs("dsOther");
    bare->setM_bk("k");
    bare->setM_kn("n");
    onWorker([&] { screen->GetTableGridColDropData(bare); });
    EXPECT_EQ(itemTexts(*bare), (std::vector<std::string>{"甲", "乙", "丙"}));
    // Rows without the key or text columns give empty items.
    serveBySource({{"dsOther", {{{"zz", "1"}}}}});
    // A row lacking both k and n still yields an item, with an empty text, after the first entry
    // in the list.
    auto odd = std::make_shared<CComboBoxRTAtt>();
    odd->setM_szDs("dsOther");
    odd->setM_bk("k");
    odd->setM_kn("n");
    onWorker([&] { screen->GetTableGridColDropData(odd); });
    ASSERT_EQ(odd->m_arDropdownlist().size(), 2u);
    EXPECT_EQ(odd->m_arDropdownlist().back()->m_szValue(), "");
}

TEST_F(FormLoaderTest, AChartQueriesWithThePagesKeysAndItsStatisticsChoice) {
    serveBySource({{"dsChart", {{{"v", "12"}}, {{"v", "30"}}}}});
    auto screen = open(kLoadForm);
    ASSERT_TRUE(screen);
    auto chart = std::make_shared<CTableChartRTAtt>();
    chart->setM_szDs("dsChart");
    auto byMonth = std::make_shared<CTableChartRTStatSortAtt>();
    // Each statistics choice carries a parameter dictionary. The chosen one's period is looked for
    // in the request bodies.
    byMonth->setM_dicParam(Dictionary{{"period", Value("by-month")}});
    auto byWeek = std::make_shared<CTableChartRTStatSortAtt>();
    byWeek->setM_dicParam(Dictionary{{"period", Value("by-week")}});
    chart->setM_arStatisticssort({byMonth, byWeek});
    struct Case {
        int choice;
        size_t month;
        size_t week;
    };
    // Requests pile up over the cases. With -1 neither period is sent, giving 0 and 0. Choice 1
    // sends by-week, giving 0 and 1. Choice 0 sends by-month while the earlier by-week request
    // still counts, giving 1 and 1.
    for (const Case c : {Case{-1, 0, 0}, Case{1, 0, 1}, Case{0, 1, 1}}) {
        SCOPED_TRACE(c.choice);
        chart->setM_nDefaultstatistics(c.choice);
        std::shared_ptr<CDataSourceMessageOutputObj> output;
        int result = 0;
        onWorker([&] {
            // Called with a null first argument. Every choice returns 1 with the two served rows
            // in output.
            result = screen->TableChartQueryDataSourceByStatisticsSort(nullptr, chart, output);
        });
        EXPECT_EQ(result, 1);
        ASSERT_TRUE(output && output->arOutput());
        EXPECT_EQ(output->arOutput()->size(), 2u);
        EXPECT_EQ(requestsHolding("by-month"), c.month);
        EXPECT_EQ(requestsHolding("by-week"), c.week);
        // The page's own input key always goes out.
        EXPECT_GE(requestsHolding("east"), 1u);
    }
}

// ---- Lists, tabs and fold lists -----------------------------------------------------------------

TEST_F(FormLoaderTest, AListTakesItsRowsAndReloadsAndAFailedQueryStillReloads) {
    serveBySource({{"dsList", {{{"name", "一"}}, {{"name", "二"}}}}});
    auto screen = open(kLoadForm);
    ASSERT_TRUE(screen);
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(att(screen, "l1"));
    ASSERT_TRUE(list);
    // The first reload comes from opening the screen.
    ASSERT_TRUE(waitFor([&] { return log->count("reloadDynamic") >= 1; }));
    ASSERT_TRUE(list->m_datasource());
    EXPECT_EQ(list->m_datasource()->arOutput()->size(), 2u);
    // The log records each call with whether it ran on the main thread: reloads must run on it,
    // and the list query off it.
    for (const auto& entry : log->all()) {
        if (entry.what == "reloadDynamic") {
            EXPECT_TRUE(entry.onMain);
        }
        if (entry.what == "ListCtrlQueryDataSource") {
            EXPECT_FALSE(entry.onMain);
        }
    }
    // A refused query keeps the rows and reloads all the same.
    serveReply([](const GatewayRequest&) { return GatewayReply::error(5, "忙"); });
    const auto ctrl = screen->m_rt()->RichTextCtrlOfID("l1");
    onWorker([&] { screen->ListCtrlQueryDataSource(screen->m_rt(), ctrl); });
    // The refused query still adds one reload, taking the count from one to two.
    EXPECT_EQ(log->count("reloadDynamic"), 2u);
    EXPECT_EQ(list->m_datasource()->arOutput()->size(), 2u);
    // A screen that has gone hands nothing and reloads nothing.
    serveBySource({{"dsList", {{{"name", "三"}}}}});
    leave(screen);
    onWorker([&] { screen->ListCtrlQueryDataSource(screen->m_rt(), ctrl); });
    EXPECT_EQ(log->count("reloadDynamic"), 2u);
    EXPECT_EQ(list->m_datasource()->arOutput()->size(), 2u);
}

TEST_F(FormLoaderTest, TabBadgesGoToTheFirstTabWhoseUrlHoldsTheLinkOrThatHasNone) {
    struct Case {
        const char* name;
        NavRows badges;
        std::vector<int> expected;
    };
    // In "by link", order lands on the second tab and visit on the first. nowhere matches no url,
    // so it lands on the third tab, which has none, giving 1, 2, 3. When the lnk column is
    // missing, no tab gets a badge and all stay 0.
    const std::vector<Case> cases = {
        {"by link",
         {{{"lnk", "order"}, {"st", "2"}},
          {{"lnk", "visit"}, {"st", "1"}},
          {{"lnk", "nowhere"}, {"st", "3"}}},
         {1, 2, 3}},
        {"columns missing", {{{"other", "order"}, {"st", "2"}}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveBySource({{"dsBadge", c.badges}});
        // A fresh screen is opened per case, after that case's badges are served.
        auto screen = open(kLoadTabForm);
        ASSERT_TRUE(screen);
        // The first tab's link names no form: the page says so, and the person answers.
        ASSERT_TRUE(waitAlert(CRichTextViewController::kMissingForm));
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
        const auto tab = std::dynamic_pointer_cast<CTabRTAtt>(att(screen, "t1"));
        ASSERT_TRUE(tab);
        const auto ctrl = screen->m_rt()->RichTextCtrlOfID("t1");
        onWorker([&] { screen->TabRTCtrlBgStateQueryDataSource(screen->m_rt(), ctrl); });
        std::vector<int> states;
        for (const auto& item : tab->m_arTabitem()) states.push_back(item->m_nBgs());
        EXPECT_EQ(states, c.expected);
        // Tapping back leaves the screen, and the slide lets it go before the next case opens
        // another.
        run("tap text \"返回\"\n");
        slide();
    }
}

TEST_F(FormLoaderTest, AFoldListFillsItsSectionCombosFirstAndTakesItsRows) {
    // Both sources are served before opening, so the rows and the section combo are filled during
    // open.
    serveBySource({{"dsLines", {{{"sku", "A-1"}}, {{"sku", "B-2"}}}},
                   {"dsUnit", {{{"k", "box"}, {"n", "箱"}}, {{"k", "pc"}, {"n", "个"}}}}});
    auto screen = open(kLoadFoldForm);
    ASSERT_TRUE(screen);
    const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(att(screen, "f1"));
    ASSERT_TRUE(fold);
    ASSERT_TRUE(waitFor([&] { return fold->m_datasource() != nullptr; }));
    EXPECT_EQ(fold->m_datasource()->arOutput()->size(), 2u);
    std::shared_ptr<CComboBoxRTAtt> unit;
    for (const auto& child : fold->m_arCtrlatt())
        if (child->m_szID() == "unit") unit = std::dynamic_pointer_cast<CComboBoxRTAtt>(child);
    ASSERT_TRUE(unit);
    // The section combo has no written items, so only the two unit rows appear.
    EXPECT_EQ(itemTexts(*unit), (std::vector<std::string>{"箱", "个"}));
    EXPECT_TRUE(waitFor([&] { return log->count("reload") >= 1; }));
}

}  // namespace

namespace {

TEST_F(FormLoaderTest, APartialRefreshReloadsOnlyTheFoldListsContent) {
    serveBySource({{"dsLines", {{{"sku", "A-1"}}}}});
    auto screen = open(kLoadFoldForm);
    ASSERT_TRUE(screen);
    const auto page = screen->m_rt();
    // An empty menu is enough to start a partial refresh.
    auto menu = std::make_shared<CRichTextMenu>();
    screen->RichTextMenuRefreshPartial(*menu);
    // The partial refresh logs exactly one reload of the fold list's content.
    EXPECT_TRUE(waitFor([&] { return log->count("reloadFoldListContent") == 1; }));
    RunLoop::main().runPending();
    // The page object is unchanged, so the refresh did not rebuild the page.
    EXPECT_EQ(screen->m_rt(), page);
}

}  // namespace
