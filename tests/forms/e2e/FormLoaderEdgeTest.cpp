// The form screen's loaders at their edges, on real screens over the loopback enterprise: the
// progress panel over each load, a refused answer that keeps a control's rows but reloads it
// all the same, a source that is a view, sources nobody declared, a fold list whose section
// combos are cancelled, a list whose rows wait for the finger to let go, and screens or
// controls that go while their load is under way.

#include <chrono>
#include <condition_variable>
#include <set>
#include <thread>

#include "CCascadeSelectorRTAtt.h"
#include "CComboBoxRTAtt.h"
#include "CDataSourceHelper.h"
#include "CFoldListRTAtt.h"
#include "CListRT.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextContainerAtts.h"
#include "CRichTextControlAtts.h"
#include "CRowObj.h"
#include "CTableChartRT.h"
#include "CTableGridRTAtt.h"
#include "CUserGuideManager.h"
#include "FormFlowTestSupport.h"

namespace {

using namespace formscreen;
using formflow::navQueryReply;
using formflow::NavRows;

using LoaderEdgeOutput = std::shared_ptr<CDataSourceMessageOutputObj>;

// The clock step a loading thread polls a moving list by.
constexpr double kLoaderEdgeStep = 0.05;

constexpr uint8_t kEdgeList = 140;
constexpr uint8_t kEdgeFilter = 141;
constexpr uint8_t kEdgeGrid = 142;
constexpr uint8_t kEdgeTab = 143;
constexpr uint8_t kEdgeFold = 144;
constexpr uint8_t kEdgeChart = 145;
constexpr uint8_t kEdgeView = 146;
constexpr uint8_t kEdgeUndeclared = 147;
constexpr uint8_t kEdgeFoldCombos = 148;
constexpr uint8_t kEdgeCascadeKey = 149;

const char* const kEdgeRowsSource =
    R"(<data><ds i="dsRows" c="行" tb="edge_rows" op="1"><p n="id" io="o"/><p n="name" io="o"/>)"
    R"(<p n="pid" io="o"/><p n="v" io="o"/></ds></data>)";

const std::map<uint8_t, std::string>& loaderEdgeForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kEdgeList, std::string(R"(<f t="列表">)") + kEdgeRowsSource +
                        R"(<ls i="c" ds="dsRows" vi="1" ti="$name#"/></f>)"},
        {kEdgeFilter, std::string(R"(<f t="筛选">)") + kEdgeRowsSource +
                          R"(<ns i="c" ds="dsRows" vi="1" ti="name" id="id" pid="pid"/></f>)"},
        {kEdgeGrid, std::string(R"(<f t="表格">)") + kEdgeRowsSource +
                        R"(<tb i="c" vi="1" ds="dsRows"><dc ci="name">名称</dc></tb></f>)"},
        {kEdgeTab, std::string(R"(<f t="页签">)") + kEdgeRowsSource +
                       R"(<tab i="c" vi="1" ds="dsRows"><item t="一" vi="1"/>)"
                       R"(<item t="二" vi="1"/></tab></f>)"},
        {kEdgeFold, std::string(R"(<f t="折叠">)") + kEdgeRowsSource +
                        R"(<fl i="c" vi="1" ds="dsRows" ti="$name#"><div>)"
                        R"(<e i="q" k="q" c="数量" vi="1"/></div></fl></f>)"},
        {kEdgeChart, std::string(R"(<f t="图表">)") + kEdgeRowsSource +
                         R"(<gc i="c" vi="1" c="图表" x="name" ds="dsRows">)"
                         R"(<g gi="1" m="4" s="v:值">值</g></gc></f>)"},
        // A list over a view: the stores joined with their cities.
        {kEdgeView,
         R"(<f t="视图"><data><ds i="dsMain" c="门店" tb="edge_main" op="1"><p n="id" io="o"/>)"
         R"(<p n="name" io="o"/></ds><ds i="dsCity" c="城市" tb="edge_city" op="1">)"
         R"(<p n="id" io="o"/><p n="city" io="o"/></ds></data>)"
         R"(<view i="vStores" ds="dsMain"><s ds="dsCity" did="id" pro="s" ti="city;" )"
         R"(sid="dsMain:id"/></view><ls i="c" ds="vStores" vi="1" ti="$name#"/></f>)"},
        // Controls naming a source the form does not declare.
        {kEdgeUndeclared,
         R"(<f t="无源"><s i="kind" k="kind" c="类别" ds="nosuch" bk="k" kn="n" vi="1">)"
         R"(<o v="f1">固定一</o></s><cs i="area" k="area" c="区域" vi="1" ds="nosuch" ti="name" )"
         R"(id="id" pid="pid"/><sms i="msg" ds="nosuch" vi="1"/></f>)"},
        {kEdgeFoldCombos,
         std::string(R"(<f t="折叠下拉"><data><ds i="dsRows" c="行" tb="edge_rows" op="1">)") +
             R"(<p n="name" io="o"/></ds><ds i="dsUnitA" c="单位" tb="edge_a" op="1">)"
             R"(<p n="k" io="o"/><p n="n" io="o"/></ds><ds i="dsUnitB" c="包装" tb="edge_b" )"
             R"(op="1"><p n="k" io="o"/><p n="n" io="o"/></ds></data>)"
             R"(<fl i="c" vi="1" ds="dsRows" ti="$name#"><div>)"
             R"(<s i="u1" k="u1" c="单位" vi="1" ds="dsUnitA" bk="k" kn="n"/>)"
             R"(<s i="u2" k="u2" c="包装" vi="1" ds="dsUnitB" bk="k" kn="n"/></div></fl></f>)"},
        // A cascade whose source asks for the control's own key.
        {kEdgeCascadeKey,
         R"(<f t="区域"><data><ds i="dsArea" c="区域" tb="edge_area" op="1">)"
         R"(<p n="QZCtrlKey" io="i"/><p n="id" io="o"/><p n="name" io="o"/><p n="pid" io="o"/>)"
         R"(</ds></data><cs i="area" k="deliveryarea" c="区域" vi="1" ds="dsArea" ti="name" )"
         R"(id="id" pid="pid"/></f>)"},
    };
    return forms;
}

NavRows loaderEdgeRows(const std::string& prefix, size_t count) {
    NavRows rows;
    for (size_t i = 0; i < count; ++i)
        rows.push_back({{"id", std::to_string(i + 1)},
                        {"name", prefix + std::to_string(i + 1)},
                        {"pid", ""},
                        {"v", std::to_string(10 * (i + 1))}});
    return rows;
}

// Holds the peer's answer to one data source until the test lets it go. The peer's thread
// waits at most 20 real seconds, so a failing test cannot hang.
class LoaderEdgeGate {
public:
    void close(std::string dsid) {
        std::lock_guard lock(m_mutex);
        m_dsid = std::move(dsid);
        m_open = false;
        m_reached = false;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void pass(const std::string& dsid) {
        std::unique_lock lock(m_mutex);
        if (m_open || dsid != m_dsid) return;
        m_reached = true;
        hangguard::waitOn(m_changed, lock, [&] { return m_open; });
    }
    bool reached() const {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_dsid;
    bool m_open = true;
    bool m_reached = false;
};

class LoaderEdgeTest : public formflow::FormFlowTest {
protected:
    void SetUp() override {
        FormFlowTest::SetUp();
        CDataSourceHelper::DestoryDataSource(kEnt);
        // The charts' coach mark was seen long ago: it covers no back button here.
        CUserGuideManager::setUserGuideStatus(1, CTableChartRT::kGuideKey);
    }
    void TearDown() override {
        gate->release();
        FormFlowTest::TearDown();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    }
    const std::map<uint8_t, std::string>& servedForms() const override { return loaderEdgeForms(); }

    // Each source answers its rows; the gated one waits at the gate first; a refused source
    // answers an error.
    void serve(std::map<std::string, NavRows> rows, std::set<std::string> refused = {}) {
        const auto held = gate;
        serveReply([rows, refused, held](const GatewayRequest& request) {
            const auto holds = [&](const std::string& text) {
                return std::search(request.body.begin(), request.body.end(), text.begin(),
                                   text.end()) != request.body.end();
            };
            for (const auto& dsid : refused)
                if (holds(dsid)) return GatewayReply::error(5, "忙");
            for (const auto& [dsid, answer] : rows) {
                if (!holds(dsid)) continue;
                held->pass(dsid);
                return GatewayReply::ok(navQueryReply(answer));
            }
            return GatewayReply::ok(navQueryReply({}));
        });
    }
    size_t requestsHolding(const std::string& text) const {
        size_t n = 0;
        for (const auto& request : enterprise.requestsFor(CGetDataSource::kCommandID))
            if (std::search(request.body.begin(), request.body.end(), text.begin(), text.end()) !=
                request.body.end())
                ++n;
        return n;
    }
    // The reloads the screen asked of the control.
    size_t reloadsOf(const std::string& id) const {
        size_t n = 0;
        for (const auto& entry : log->all())
            if ((entry.what == "reload" || entry.what == "reloadDynamic") && entry.target == id)
                ++n;
        return n;
    }
    // The loads the screen ran for the control: a list or chart asked on the main thread
    // hops to a loading thread and is counted there.
    size_t loadsOf(const std::string& id) const {
        static const std::set<std::string> loaders = {
            "ListCtrlQueryDataSource",       "MulFilterQueryDataSource",
            "TableGridQueryDataSource",      "TabRTCtrlQueryDataSource",
            "FoldListRTCtrlQueryDataSource", "TableChartQueryDataSource"};
        size_t n = 0;
        for (const auto& entry : log->all()) {
            if (entry.target != id || !loaders.count(entry.what)) continue;
            const bool hops = entry.what == "ListCtrlQueryDataSource" ||
                              entry.what == "TableChartQueryDataSource";
            if (hops && entry.onMain) continue;
            ++n;
        }
        return n;
    }
    // Opens the form with a fresh log and waits until every load its page started has
    // reloaded its control.
    std::shared_ptr<RecordingFormScreen> openSettled(uint8_t form) {
        log->clear();
        auto screen = open(form);
        if (!screen) return nullptr;
        EXPECT_TRUE(waitFor([&] {
            const size_t loads = loadsOf("c");
            return loads >= 1 && reloadsOf("c") == loads;
        })) << ::testing::PrintToString(log->whats());
        settleLoads();
        return screen;
    }
    // Starts the load on a loading thread; `finished` says when it ended.
    void startLoad(const std::function<void()>& load) {
        finished = false;
        worker = std::thread([this, load] {
            load();
            finished = true;
        });
    }
    // Waits for the load to end. Only a load polling a moving list needs the clock to move;
    // the others wait for the peer in real time with the clock standing still, so that no
    // request runs out of its time meanwhile.
    bool endLoad(bool pollsOnTheClock = false) {
        const bool ended = waitFor([&] {
            if (pollsOnTheClock) Clock::advance(kLoaderEdgeStep);
            return finished.load();
        });
        if (worker.joinable()) worker.join();
        RunLoop::main().runPending();
        return ended;
    }
    void load(const std::function<void()>& block) {
        startLoad(block);
        EXPECT_TRUE(endLoad());
    }
    static bool panelShown(const std::shared_ptr<RecordingFormScreen>& screen) {
        return !HeadlessHost::findByClass<CProgressViewPanel>(*screen->view()).empty() &&
               HeadlessHost::findByText(*screen->view(), "数据更新中") != nullptr;
    }
    // The screen's manager takes no more requests, as when the screen closes; its loads see
    // that from now on.
    void screenGone(const std::shared_ptr<RecordingFormScreen>& screen) {
        const auto manager = screen->m_bm();
        manager->terminateRequestAsyncComplete();
        EXPECT_TRUE(
            waitFor([&] { return manager->isRejectRequest() || manager->isStopRequest(); }));
    }
    // Back to the catalogue: the screen on top is gone before the next one opens.
    void leave() {
        const auto was = top();
        run("tap text \"返回\"\n");
        EXPECT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return top() != was;
        }));
        slide();
    }

    std::shared_ptr<LoaderEdgeGate> gate = std::make_shared<LoaderEdgeGate>();
    std::thread worker;
    std::atomic<bool> finished{false};
};

using EdgeLoad = std::function<void(RecordingFormScreen&, const CRichTextViewController::Page&,
                                    const CRichTextViewController::Ctrl&)>;

LoaderEdgeOutput loaderEdgeRowsOf(const std::shared_ptr<CRichTextCtrlAtt>& att) {
    if (const auto list = std::dynamic_pointer_cast<CListRTAtt>(att)) return list->m_datasource();
    if (const auto filter = std::dynamic_pointer_cast<CMultipleFilterRTAtt>(att))
        return filter->m_datasource();
    if (const auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(att))
        return grid->m_datasource();
    if (const auto tab = std::dynamic_pointer_cast<CTabRTAtt>(att)) return tab->m_datasource();
    if (const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(att))
        return fold->m_datasource();
    if (const auto chart = std::dynamic_pointer_cast<CTableChartRTAtt>(att))
        return chart->m_datasource();
    return nullptr;
}

size_t loaderEdgeCount(const LoaderEdgeOutput& output) {
    return output && output->arOutput() ? output->arOutput()->size() : 0;
}

// The loaders that reload a whole control, each with the form that holds one control "c".
struct LoaderEdgeCase {
    const char* name;
    uint8_t form;
    EdgeLoad load;
};
const std::vector<LoaderEdgeCase>& loaderEdgeWholeControlLoaders() {
    static const std::vector<LoaderEdgeCase> cases = {
        {"list", kEdgeList,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.ListCtrlQueryDataSource(p, c);
         }},
        {"multiple filter", kEdgeFilter,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.MulFilterQueryDataSource(p, c);
         }},
        {"grid", kEdgeGrid,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.TableGridQueryDataSource(p, c);
         }},
        {"tab", kEdgeTab,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.TabRTCtrlQueryDataSource(p, c);
         }},
        {"fold list", kEdgeFold,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.FoldListRTCtrlQueryDataSource(p, c);
         }},
        {"chart", kEdgeChart,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.TableChartQueryDataSource(p, c);
         }},
    };
    return cases;
}

// Every full-screen loader: the panel "数据更新中" covers the load and the rows come with a
// reload; a refused answer keeps the rows and reloads all the same.
TEST_F(LoaderEdgeTest, EachLoaderShowsThePanelAndARefusedAnswerKeepsTheRowsButReloads) {
    for (const auto& c : loaderEdgeWholeControlLoaders()) {
        SCOPED_TRACE(c.name);
        serve({{"dsRows", loaderEdgeRows("旧", 3)}});
        auto screen = openSettled(c.form);
        ASSERT_TRUE(screen);
        const auto ctrl = screen->m_rt()->RichTextCtrlOfID("c");
        ASSERT_TRUE(ctrl);
        const auto att = ctrl->m_att();
        ASSERT_EQ(loaderEdgeCount(loaderEdgeRowsOf(att)), 3u);

        // A load held at the peer: the panel covers the screen until the rows came.
        gate->close("dsRows");
        serve({{"dsRows", loaderEdgeRows("新", 4)}});
        size_t reloads = reloadsOf("c");
        const auto page = screen->m_rt();
        startLoad([&] { c.load(*screen, page, ctrl); });
        EXPECT_TRUE(waitFor([&] { return gate->reached() && panelShown(screen); }));
        gate->release();
        ASSERT_TRUE(endLoad());
        EXPECT_TRUE(waitFor([&] { return reloadsOf("c") == reloads + 1; }));
        EXPECT_EQ(loaderEdgeCount(loaderEdgeRowsOf(att)), 4u);
        EXPECT_TRUE(waitFor([&] {
            Clock::advance(0.1);
            return !panelShown(screen);
        }));

        // A refused answer: the rows stay, the control reloads all the same.
        serve({}, {"dsRows"});
        const auto kept = loaderEdgeRowsOf(att);
        reloads = reloadsOf("c");
        load([&] { c.load(*screen, page, ctrl); });
        EXPECT_TRUE(waitFor([&] { return reloadsOf("c") == reloads + 1; }));
        EXPECT_EQ(loaderEdgeRowsOf(att), kept);
        leave();
    }
}

TEST_F(LoaderEdgeTest, ASourceThatIsAViewIsQueriedAsTheJoinOfItsSources) {
    serve({{"dsMain", {{{"id", "1"}, {"name", "华联"}}, {{"id", "2"}, {"name", "好德"}}}},
           {"dsCity", {{{"id", "2"}, {"city", "苏州"}}}}});
    auto screen = openSettled(kEdgeView);
    ASSERT_TRUE(screen);
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(att(screen, "c"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return loaderEdgeCount(list->m_datasource()) == 2; }));
    const auto& rows = *list->m_datasource()->arOutput();
    std::vector<std::string> cities;
    for (const auto& row : rows) {
        std::string city = "<none>";
        row->FindColValue([&](const std::optional<std::string>& code,
                              const std::optional<std::string>& value, bool& goOn) {
            if (code != "s.city") return;
            city = value.value_or("");
            goOn = false;
        });
        cities.push_back(city);
    }
    EXPECT_EQ(cities, (std::vector<std::string>{"", "苏州"}));
    // The view itself is never asked of the server: its sources are.
    EXPECT_EQ(requestsHolding("vStores"), 0u);
    EXPECT_GE(requestsHolding("dsMain"), 1u);
    EXPECT_GE(requestsHolding("dsCity"), 1u);
}

TEST_F(LoaderEdgeTest, ControlsOfSourcesNobodyDeclaredLoadNothing) {
    serve({{"nosuch", loaderEdgeRows("行", 2)}, {"dsRows", loaderEdgeRows("行", 2)}});
    auto screen = open(kEdgeUndeclared);
    ASSERT_TRUE(screen);
    const auto model = screen->m_rt()->m_attribute();
    const auto kind = std::dynamic_pointer_cast<CComboBoxRTAtt>(att(screen, "kind"));
    const auto area = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att(screen, "area"));
    const auto msg = att(screen, "msg");
    ASSERT_TRUE(kind && area && msg);
    settleLoads();
    const size_t asked = enterprise.requestsFor(CGetDataSource::kCommandID).size();
    const size_t items = kind->m_arDropdownlist().size();
    int comboResult = -1;
    bool smsHeard = false;
    bool groupHeard = false;
    load([&] {
        comboResult = screen->fillComboBox(model, kind, nullptr);
        screen->CascadeSelectorQueryDataSource(model, area);
        screen->FillSMSRTByDataSource(model, msg,
                                      [&](const LoaderEdgeOutput&) { smsHeard = true; });
        screen->FillSelectGroupByDataSource(model, msg,
                                            [&](const LoaderEdgeOutput&) { groupHeard = true; });
    });
    EXPECT_EQ(comboResult, 0);
    EXPECT_EQ(kind->m_arDropdownlist().size(), items);
    EXPECT_FALSE(area->rootData());
    EXPECT_FALSE(smsHeard);
    EXPECT_FALSE(groupHeard);
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), asked);
    leave();

    // A list whose source is not declared: nothing is asked, the list is reloaded empty.
    auto listScreen = openSettled(kEdgeList);
    ASSERT_TRUE(listScreen);
    const auto listCtrl = listScreen->m_rt()->RichTextCtrlOfID("c");
    ASSERT_TRUE(listCtrl);
    ASSERT_TRUE(waitFor([&] { return reloadsOf("c") >= 1; }));
    settleLoads();
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(listCtrl->m_att());
    const auto kept = list->m_datasource();
    list->setM_szDs("nosuch");
    const size_t before = enterprise.requestsFor(CGetDataSource::kCommandID).size();
    const size_t reloads = reloadsOf("c");
    load([&] { listScreen->ListCtrlQueryDataSource(listScreen->m_rt(), listCtrl); });
    EXPECT_EQ(enterprise.requestsFor(CGetDataSource::kCommandID).size(), before);
    EXPECT_EQ(list->m_datasource(), kept);
    EXPECT_EQ(reloadsOf("c"), reloads + 1);
}

TEST_F(LoaderEdgeTest, ACascadeAsksWithItsOwnKeyAndTakesTheRows) {
    serve({{"dsArea", loaderEdgeRows("区", 3)}});
    auto screen = open(kEdgeCascadeKey);
    ASSERT_TRUE(screen);
    const auto area = std::dynamic_pointer_cast<CCascadeSelectorRTAtt>(att(screen, "area"));
    ASSERT_TRUE(area);
    const auto areas = [&] {
        const auto root = area->rootData();
        return root ? root->children().size() : 0u;
    };
    ASSERT_TRUE(waitFor([&] { return areas() == 3; }));
    // "QZCtrlKey" went out as the selector's key.
    EXPECT_GE(requestsHolding("deliveryarea"), 1u);
    // A refused answer keeps the areas.
    serve({}, {"dsArea"});
    load([&] { screen->CascadeSelectorQueryDataSource(screen->m_rt()->m_attribute(), area); });
    EXPECT_EQ(areas(), 3u);
}

TEST_F(LoaderEdgeTest, MessagesAndSelectGroupsHearTheRowsOnlyOnAnAnswerOfOne) {
    struct Case {
        const char* name;
        bool refused;
        bool gone;
        bool heard;
    };
    const Case cases[] = {
        {"answered", false, false, true},
        {"refused", true, false, false},
        {"screen gone", false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({{"dsRows", loaderEdgeRows("行", 2)}});
        auto screen = openSettled(kEdgeList);
        ASSERT_TRUE(screen);
        settleLoads();
        const auto model = screen->m_rt()->m_attribute();
        auto sms = std::make_shared<CRichTextCtrlAtt>();
        sms->setM_szDs("dsRows");
        if (c.refused) serve({}, {"dsRows"});
        if (c.gone) {
            screenGone(screen);
        }
        size_t smsRows = 0;
        size_t groupRows = 0;
        bool smsHeard = false;
        bool groupHeard = false;
        load([&] {
            screen->FillSMSRTByDataSource(model, sms, [&](const LoaderEdgeOutput& rows) {
                smsHeard = true;
                smsRows = loaderEdgeCount(rows);
            });
            screen->FillSelectGroupByDataSource(model, sms, [&](const LoaderEdgeOutput& rows) {
                groupHeard = true;
                groupRows = loaderEdgeCount(rows);
            });
        });
        EXPECT_EQ(smsHeard, c.heard);
        EXPECT_EQ(groupHeard, c.heard);
        EXPECT_EQ(smsRows, c.heard ? 2u : 0u);
        EXPECT_EQ(groupRows, c.heard ? 2u : 0u);
        leave();
    }
}

TEST_F(LoaderEdgeTest, ACancelledSectionComboEndsTheFoldListsWalk) {
    const NavRows units = {{{"k", "box"}, {"n", "箱"}}};
    serve({{"dsRows", loaderEdgeRows("行", 2)}, {"dsUnitA", units}, {"dsUnitB", units}});
    auto screen = openSettled(kEdgeFoldCombos);
    ASSERT_TRUE(screen);
    const auto ctrl = screen->m_rt()->RichTextCtrlOfID("c");
    ASSERT_TRUE(ctrl);
    const auto fold = std::dynamic_pointer_cast<CFoldListRTAtt>(ctrl->m_att());
    ASSERT_TRUE(waitFor([&] {
        return loaderEdgeCount(fold->m_datasource()) == 2 && requestsHolding("dsUnitB") >= 1;
    }));
    settleLoads();
    // The next load: the first section combo is held at the peer while the screen is left.
    gate->close("dsUnitA");
    serve({{"dsRows", loaderEdgeRows("新", 5)}, {"dsUnitA", units}, {"dsUnitB", units}});
    const size_t secondAsked = requestsHolding("dsUnitB");
    const size_t reloads = reloadsOf("c");
    startLoad([&] { screen->FoldListRTCtrlQueryDataSource(screen->m_rt(), ctrl); });
    ASSERT_TRUE(waitFor([&] { return gate->reached(); }));
    screenGone(screen);
    gate->release();
    ASSERT_TRUE(endLoad());
    // The walk ended there: the second combo was not asked, the new rows were not handed
    // over and the gone screen's fold list was not reloaded.
    EXPECT_EQ(requestsHolding("dsUnitB"), secondAsked);
    EXPECT_EQ(loaderEdgeCount(fold->m_datasource()), 2u);
    EXPECT_EQ(reloadsOf("c"), reloads);
}

TEST_F(LoaderEdgeTest, AListTakesItsRowsOnlyOnceTheFingerLetGoAndTheTableStoodStill) {
    serve({{"dsRows", loaderEdgeRows("旧", 30)}});
    auto screen = openSettled(kEdgeList);
    ASSERT_TRUE(screen);
    const auto ctrl = std::dynamic_pointer_cast<CListRT>(screen->m_rt()->RichTextCtrlOfID("c"));
    ASSERT_TRUE(ctrl && ctrl->m_tableView());
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(ctrl->m_att());
    ASSERT_TRUE(waitFor([&] { return loaderEdgeCount(list->m_datasource()) == 30; }));
    settleLoads();
    run("wait 1\n");
    const auto table = ctrl->m_tableView();
    const auto moving = [&] {
        return table->isTracking() || table->isDragging() || table->isDecelerating();
    };

    // The finger is on the list and moving it when the new rows come.
    const CGPoint from = HeadlessHost::centerInWindow(*table);
    HeadlessHost::touchDown(from);
    for (int step = 1; step <= 4; ++step) {
        Clock::advance(0.02);
        HeadlessHost::touchMove(CGPointMake(from.x, from.y - 30 * step));
        RunLoop::main().runPending();
    }
    ASSERT_TRUE(moving());
    const auto old = list->m_datasource();
    serve({{"dsRows", loaderEdgeRows("新", 5)}});
    startLoad([&] { screen->ListCtrlQueryDataSource(screen->m_rt(), ctrl); });
    // Touches are off while the rows wait; the rows wait while the finger is down.
    ASSERT_TRUE(waitFor([&] { return !ctrl->isUserInteractionEnabled(); }));
    for (int poll = 0; poll < 5; ++poll) {
        Clock::advance(kLoaderEdgeStep);
        RunLoop::main().runPending();
        EXPECT_EQ(list->m_datasource(), old);
    }
    EXPECT_FALSE(finished);

    // The finger lets go: once the table has stood still the rows are taken, touches on.
    HeadlessHost::touchUp();
    bool takenWhileMoving = false;
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.05);
        RunLoop::main().runPending();
        if (list->m_datasource() != old && moving()) takenWhileMoving = true;
        return finished.load();
    }));
    ASSERT_TRUE(endLoad());
    EXPECT_FALSE(takenWhileMoving);
    EXPECT_EQ(loaderEdgeCount(list->m_datasource()), 5u);
    EXPECT_TRUE(ctrl->isUserInteractionEnabled());
}

// Whether any scroll view inside the view is being moved.
bool loaderEdgeMoving(UIView& view) {
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view))
        if (scroll->isTracking() || scroll->isDragging() || scroll->isDecelerating()) return true;
    for (const auto& sub : view.subviews())
        if (sub && loaderEdgeMoving(*sub)) return true;
    return false;
}

// The grid reads its data at every scroll step on the main thread: a new result waits until
// the grid stands still and is set on the main thread, touches off meanwhile. (Under the
// thread sanitizer a result set on the loading thread shows as a race with the scrolling.)
TEST_F(LoaderEdgeTest, AGridTakesItsRowsOnTheMainThreadOnceItStoodStill) {
    serve({{"dsRows", loaderEdgeRows("旧", 60)}});
    auto screen = openSettled(kEdgeGrid);
    ASSERT_TRUE(screen);
    const auto ctrl = screen->m_rt()->RichTextCtrlOfID("c");
    ASSERT_TRUE(ctrl);
    const auto grid = std::dynamic_pointer_cast<CTableGridRTAtt>(ctrl->m_att());
    ASSERT_TRUE(grid);
    ASSERT_TRUE(waitFor([&] { return loaderEdgeCount(grid->m_datasource()) == 60; }));
    settleLoads();
    run("wait 1\n");

    // The finger is on the grid and moving it when the new rows come.
    const CGPoint from = HeadlessHost::centerInWindow(*ctrl);
    HeadlessHost::touchDown(from);
    for (int step = 1; step <= 4; ++step) {
        Clock::advance(0.02);
        HeadlessHost::touchMove(CGPointMake(from.x, from.y - 30 * step));
        RunLoop::main().runPending();
    }
    ASSERT_TRUE(loaderEdgeMoving(*ctrl));
    const auto old = grid->m_qdDatasource();
    serve({{"dsRows", loaderEdgeRows("新", 5)}});
    startLoad([&] { screen->TableGridQueryDataSource(screen->m_rt(), ctrl); });
    ASSERT_TRUE(waitFor([&] { return !ctrl->isUserInteractionEnabled(); }));
    // The finger goes on at 20 points a step (0.4 points a millisecond, over twice the flick
    // speed): the grid glides on after the lift.
    for (int poll = 0; poll < 5; ++poll) {
        Clock::advance(kLoaderEdgeStep);
        HeadlessHost::touchMove(CGPointMake(from.x, from.y - 120 - 20 * poll));
        RunLoop::main().runPending();
        EXPECT_EQ(grid->m_qdDatasource(), old);
    }
    EXPECT_FALSE(finished);

    HeadlessHost::touchUp();
    EXPECT_TRUE(loaderEdgeMoving(*ctrl)) << "the grid does not glide on";
    bool takenWhileMoving = false;
    ASSERT_TRUE(waitFor([&] {
        Clock::advance(0.05);
        RunLoop::main().runPending();
        if (grid->m_qdDatasource() != old && loaderEdgeMoving(*ctrl)) takenWhileMoving = true;
        return finished.load();
    }));
    ASSERT_TRUE(endLoad());
    EXPECT_FALSE(takenWhileMoving);
    EXPECT_EQ(loaderEdgeCount(grid->m_datasource()), 5u);
    EXPECT_TRUE(ctrl->isUserInteractionEnabled());
}

// A fold list reads its sections, a tab bar its items, on the main thread whenever they lay
// out or are tapped: a new result is set there, never from the loading thread between two
// turns of the main loop. (The main thread reads them throughout the load, as the controls do.)
TEST_F(LoaderEdgeTest, AFoldListAndATabBarTakeTheirRowsOnTheMainThread) {
    struct Case {
        const char* name;
        uint8_t form;
        EdgeLoad load;
        // What the control reads on the main thread: its sections or items, and their count.
        std::function<std::pair<const void*, size_t>(const CRichTextCtrlAtt&)> shown;
    };
    const std::vector<Case> cases = {
        {"fold list", kEdgeFold,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.FoldListRTCtrlQueryDataSource(p, c);
         },
         [](const CRichTextCtrlAtt& att) {
             const auto& sections = dynamic_cast<const CFoldListRTAtt&>(att).m_qdDatasource();
             return std::make_pair(static_cast<const void*>(sections.get()),
                                   sections ? sections->count() : size_t{0});
         }},
        {"tab", kEdgeTab,
         [](RecordingFormScreen& s, const auto& p, const auto& c) {
             s.TabRTCtrlQueryDataSource(p, c);
         },
         [](const CRichTextCtrlAtt& att) {
             const auto& items = dynamic_cast<const CTabRTAtt&>(att).m_arTabitem();
             return std::make_pair(
                 static_cast<const void*>(items.empty() ? nullptr : items.front().get()),
                 items.size());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve({{"dsRows", loaderEdgeRows("旧", 4)}});
        auto screen = openSettled(c.form);
        ASSERT_TRUE(screen);
        const auto ctrl = screen->m_rt()->RichTextCtrlOfID("c");
        ASSERT_TRUE(ctrl);
        const auto att = ctrl->m_att();
        ASSERT_EQ(loaderEdgeCount(loaderEdgeRowsOf(att)), 4u);
        ASSERT_EQ(c.shown(*att).second, 4u);
        serve({{"dsRows", loaderEdgeRows("新", 2)}});

        auto seen = c.shown(*att);
        bool changedBetweenTurns = false;
        ExternalWork peer;
        startLoad([&] { c.load(*screen, screen->m_rt(), ctrl); });
        const auto deadline = hangguard::deadline();
        while (!finished.load() && std::chrono::steady_clock::now() < deadline) {
            if (c.shown(*att) != seen) changedBetweenTurns = true;
            RunLoop::main().runPending();
            seen = c.shown(*att);
            std::this_thread::yield();
        }
        ASSERT_TRUE(endLoad());
        EXPECT_FALSE(changedBetweenTurns);
        EXPECT_EQ(loaderEdgeCount(loaderEdgeRowsOf(att)), 2u);
        EXPECT_EQ(c.shown(*att).second, 2u);
        leave();
    }
}

TEST_F(LoaderEdgeTest, AScreenLeftWhileItsListIsHeldStopsTheWaitAndHandsNothing) {
    serve({{"dsRows", loaderEdgeRows("旧", 30)}});
    auto screen = openSettled(kEdgeList);
    ASSERT_TRUE(screen);
    const auto ctrl = std::dynamic_pointer_cast<CListRT>(screen->m_rt()->RichTextCtrlOfID("c"));
    ASSERT_TRUE(ctrl && ctrl->m_tableView());
    const auto list = std::dynamic_pointer_cast<CListRTAtt>(ctrl->m_att());
    ASSERT_TRUE(waitFor([&] { return loaderEdgeCount(list->m_datasource()) == 30; }));
    settleLoads();
    run("wait 1\n");
    const CGPoint from = HeadlessHost::centerInWindow(*ctrl->m_tableView());
    HeadlessHost::touchDown(from);
    for (int step = 1; step <= 4; ++step) {
        Clock::advance(0.02);
        HeadlessHost::touchMove(CGPointMake(from.x, from.y - 30 * step));
        RunLoop::main().runPending();
    }
    const auto old = list->m_datasource();
    const size_t reloads = reloadsOf("c");
    serve({{"dsRows", loaderEdgeRows("新", 5)}});
    startLoad([&] { screen->ListCtrlQueryDataSource(screen->m_rt(), ctrl); });
    ASSERT_TRUE(waitFor([&] { return !ctrl->isUserInteractionEnabled(); }));
    // The screen is left with the finger still down: the wait ends, nothing is handed over.
    screenGone(screen);
    ASSERT_TRUE(endLoad(true));
    HeadlessHost::cancelAllTouches();
    EXPECT_EQ(list->m_datasource(), old);
    EXPECT_EQ(reloadsOf("c"), reloads);
}

TEST_F(LoaderEdgeTest, AControlTakenAwayDuringItsLoadEndsTheLoadQuietly) {
    for (const auto& c : loaderEdgeWholeControlLoaders()) {
        // The loaders whose control can be taken away from the page while they run.
        const std::string name = c.name;
        if (name != "list" && name != "fold list" && name != "chart") continue;
        SCOPED_TRACE(c.name);
        serve({{"dsRows", loaderEdgeRows("旧", 3)}});
        auto screen = openSettled(c.form);
        ASSERT_TRUE(screen);
        auto ctrl = screen->m_rt()->RichTextCtrlOfID("c");
        ASSERT_TRUE(ctrl);
        ASSERT_TRUE(waitFor([&] { return reloadsOf("c") >= 1; }));
        settleLoads();
        gate->close("dsRows");
        serve({{"dsRows", loaderEdgeRows("新", 4)}});
        const size_t reloads = reloadsOf("c");
        std::weak_ptr<CRichTextCtrl> weakCtrl = ctrl;
        const auto page = screen->m_rt();
        startLoad([&, weakCtrl] { c.load(*screen, page, weakCtrl.lock()); });
        ASSERT_TRUE(waitFor([&] { return gate->reached(); }));
        // The control goes from its page and the worker leaves the screen meanwhile.
        ctrl->removeFromSuperview();
        ctrl.reset();
        leave();
        gate->release();
        ASSERT_TRUE(endLoad());
        settleLoads();
        EXPECT_EQ(reloadsOf("c"), reloads);
    }
}

}  // namespace
