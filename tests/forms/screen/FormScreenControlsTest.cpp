// The form screen answering the page's real controls: a list row, a grid link cell and a
// chart plot follow their links, a record control's conversion shows and removes the wait
// panel, pictures taken on this device are found for an image control, and a position event
// locates through the shown position control.

#include <thread>

#include "CFoldListRT.h"
#include "CFoldListRTAtt.h"
#include "CFormCellIndex.h"
#include "CListRT.h"
#include "CListRTAtt.h"
#include "CPositionRT.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextFilePathHelper.h"
#include "CTableChartRT.h"
#include "CTableGridRT.h"
#include "FileManager.h"
#include "FormFlowTestSupport.h"

namespace {

using namespace formscreen;
using formflow::NavRows;

constexpr uint8_t kCtrlList = 150;
constexpr uint8_t kCtrlGrid = 151;
constexpr uint8_t kCtrlChart = 152;
constexpr uint8_t kCtrlTarget = 153;
constexpr uint8_t kCtrlPosition = 154;
constexpr uint8_t kCtrlFold = 155;

// Builds the link that the list, grid and chart controls follow. It names the target form through
// formText(kCtrlTarget), so each navigation test ends on the form titled 目标, whose title it then
// checks.
std::string ctrlsTargetLink() {
    return "qz-affairs://" + formText(kCtrlTarget);
}

// Built once on the first call and returned by reference, so servedForms() hands the same map to
// every test without rebuilding the markup strings.
const std::map<uint8_t, std::string>& ctrlsForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kCtrlList, R"(<f t="门店列表"><data><ds i="dsStores" tb="s" op="1"><p n="name" io="o"/>)"
                    R"(<p n="code" io="o"/></ds></data>)"
                    R"(<ls i="l1" ds="dsStores" vi="1" m="2" ti="$name#" ts="0" h=")" +
                        ctrlsTargetLink() + R"("/></f>)"},
        {kCtrlGrid, R"(<f t="商品"><data><ds i="dsGoods" tb="g" op="1"><p n="name" io="o"/>)"
                    R"(<p n="link" io="o"/></ds></data><tb i="t1" vi="1" ds="dsGoods">)"
                    R"(<dc ci="name">名称</dc><dc ci="link" m="4" h=")" +
                        ctrlsTargetLink() + R"(">详情</dc></tb></f>)"},
        {kCtrlChart, R"(<f t="月度"><data><ds i="dsMonth" tb="m" op="1"><p n="month" io="o"/>)"
                     R"(<p n="sale" io="o"/></ds></data><gc i="c1" vi="1" c="月度销售" x="month" )"
                     R"(ds="dsMonth"><g m="4" h=")" +
                         ctrlsTargetLink() + R"(" s="sale:销售额">销售</g></gc></f>)"},
        {kCtrlTarget, R"(<f t="目标"><e i="c" k="code" c="编码" vi="1"/></f>)"},
        {kCtrlPosition, R"(<f t="定位"><cg i="pos" k="pos" c="位置" vi="1"/></f>)"},
        {kCtrlFold,
         R"(<f t="订单行"><data><ds i="dsLines" tb="ln" op="1"><p n="sku" io="o"/></ds>)"
         R"(<ds i="dsArea" tb="ar" op="1"><p n="sku" io="i"/><p n="k" io="o"/></ds></data>)"
         R"(<fl i="f1" ds="dsLines" kp="sku" vi="1"><r><cs i="x1" k="area" ds="dsArea" )"
         R"(vi="1"/></r></fl></f>)"},
    };
    return forms;
}

// Fixture for the control tests. It serves the six forms above and, before each test, answers the
// list, grid and chart sources with two rows each.
class FormControlsTest : public formflow::FormFlowTest {
protected:
    void SetUp() override {
        FormFlowTest::SetUp();
        // Two rows per source give the tap tests a row other than the first to pick. The list test
        // taps the second store, whose code S2 must then reach the target form.
        serveBySource(
            {{"dsStores",
              {{{"name", "东门店"}, {"code", "S1"}}, {{"name", "西门店"}, {"code", "S2"}}}},
             {"dsGoods", {{{"name", "可乐"}, {"link", "看"}}, {{"name", "雪碧"}, {"link", "看"}}}},
             {"dsMonth",
              {{{"month", "1月"}, {"sale", "10"}}, {{"month", "2月"}, {"sale", "20"}}}}});
    }
    const std::map<uint8_t, std::string>& servedForms() const override { return ctrlsForms(); }

    // Looks up the live control by its id on the screen's page and downcasts it. The result is
    // null both when no control has that id and when it has another type, so callers assert on it.
    template <class T>
    static std::shared_ptr<T> ctrlOf(const std::shared_ptr<RecordingFormScreen>& screen,
                                     const std::string& id) {
        return std::dynamic_pointer_cast<T>(screen->m_rt()->RichTextCtrlOfID(id));
    }
};

// Checks, through the screen's base controller, that each delegate interface answers yes for an
// operation the controls call. It also checks that, as modal presenter, the screen presents on its
// root view controller.
TEST_F(FormControlsTest, TheScreenDeclaresWhatTheControlsAskOfIt) {
    auto screen = open(kCtrlTarget);
    ASSERT_TRUE(screen);
    // Holding the screen as its base type is how the controls see it. The static casts then reach
    // each delegate interface the base derives from.
    const std::shared_ptr<CRichTextViewController> base = screen;
    EXPECT_TRUE(
        std::static_pointer_cast<CListRTDelegate>(base)->responds(CListRTDelegateOp::ItemClick));
    EXPECT_TRUE(std::static_pointer_cast<CListRTDelegate>(base)->responds(
        CListRTDelegateOp::ImageStorePath));
    EXPECT_TRUE(std::static_pointer_cast<CTableGridRTDelegate>(base)->responds(
        CTableGridRTDelegateOp::StartResize));
    EXPECT_TRUE(std::static_pointer_cast<CRecordRTDelegate>(base)->responds(
        CRecordRTDelegateOp::EndProcessingRecording));
    EXPECT_TRUE(std::static_pointer_cast<CImageRTDelegate>(base)->responds(
        CImageRTDelegateOp::SearchLocalImagePath));
    const auto presenter = std::dynamic_pointer_cast<CRichTextModalPresenter>(base);
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->GetPresentModalViewController(), screen->getRootViewController());
}

TEST_F(FormControlsTest, ATapOnAListRowFollowsTheListsLinkWithThatRow) {
    auto list = open(kCtrlList);
    ASSERT_TRUE(list);
    // The page settles with its rows before anyone taps it.
    const auto listAtt = std::dynamic_pointer_cast<CListRTAtt>(att(list, "l1"));
    ASSERT_TRUE(listAtt);
    // The control only has rows once its attribute's data source has arrived. Waiting for that,
    // then letting pending loads finish and the slide settle, keeps the tap from landing on an
    // empty or moving list.
    ASSERT_TRUE(waitFor([&] { return listAtt->m_datasource() != nullptr; }));
    settleLoads();
    slide();
    ASSERT_TRUE(ctrlOf<CListRT>(list, "l1"));
    EXPECT_FALSE(Snapshot::save(*window, "form_ctrls_list").empty());
    // The tap picks the second row by its text. The link carries that row, so the target form's
    // code field must show S2, the second row's code, rather than S1.
    run("tap text \"西门店\"\n");
    // The screen that replaces the list on top is the one the link opened. It is only inspected
    // once it is built, because its title and values come from the built page.
    const auto target = waitTopOther(list);
    ASSERT_TRUE(waitBuilt(target));
    EXPECT_EQ(target->m_rt()->currentRTFrameAtt()->m_szTitle().value_or(""), "目标");
    EXPECT_TRUE(waitValue(target, "code", "S2"));
}

TEST_F(FormControlsTest, AGridLinkCellFollowsItsLink) {
    auto grid = open(kCtrlGrid);
    ASSERT_TRUE(grid);
    const auto gridAtt = std::dynamic_pointer_cast<CTableGridRTAtt>(att(grid, "t1"));
    ASSERT_TRUE(gridAtt);
    ASSERT_TRUE(waitFor([&] { return gridAtt->m_datasource() != nullptr; }));
    settleLoads();
    slide();
    const auto control = ctrlOf<CTableGridRT>(grid, "t1");
    ASSERT_TRUE(control);
    std::shared_ptr<CFormCellView> cell;
    // The cell at index (2, 1) may not exist right after the grid appears, so it is polled until
    // the grid hands it back. The slide afterwards lets the view settle before the snapshot and
    // the tap.
    ASSERT_TRUE(waitFor([&] {
        const CFormCellIndex index(2, 1);
        cell = control->formView()->formView()->cellAtIndex(&index);
        return cell != nullptr;
    }));
    slide();
    EXPECT_FALSE(Snapshot::save(*window, "form_ctrls_grid").empty());
    // Tapping the cell view itself is what drives the link column, which carries m="4" and the
    // target link, to open the form.
    ASSERT_TRUE(HeadlessHost::tapView(*cell));
    const auto target = waitTopOther(grid);
    ASSERT_TRUE(waitBuilt(target));
    EXPECT_EQ(target->m_rt()->currentRTFrameAtt()->m_szTitle().value_or(""), "目标");
}

TEST_F(FormControlsTest, AChartPlotClickFollowsTheSubChartsLink) {
    auto chart = open(kCtrlChart);
    ASSERT_TRUE(chart);
    const auto chartAtt = std::dynamic_pointer_cast<CTableChartRTAtt>(att(chart, "c1"));
    ASSERT_TRUE(chartAtt);
    ASSERT_TRUE(waitFor([&] { return chartAtt->m_datasource() != nullptr; }));
    settleLoads();
    slide();
    const auto control = ctrlOf<CTableChartRT>(chart, "c1");
    ASSERT_TRUE(control && control->chartView());
    EXPECT_FALSE(Snapshot::save(*window, "form_ctrls_chart").empty());
    // The click goes straight to the chart's delegate method with row 0 and index 1 instead of a
    // screen tap. The sub-chart g carries the link that the click must follow.
    control->chartViewDidClickedAtRow(*control->chartView(), 0, 1, CGPointZero);
    const auto target = waitTopOther(chart);
    ASSERT_TRUE(waitBuilt(target));
    EXPECT_EQ(target->m_rt()->currentRTFrameAtt()->m_szTitle().value_or(""), "目标");
}

TEST_F(FormControlsTest, ARecordingBeingConvertedShowsTheWaitPanelUntilItIsDone) {
    auto screen = open(kCtrlTarget);
    ASSERT_TRUE(screen);
    // The screen is reached as a record delegate, the interface the record control itself calls.
    const std::shared_ptr<CRecordRTDelegate> receiver =
        std::static_pointer_cast<CRichTextViewController>(screen);
    // The record control sends both from its conversion queue.
    std::thread begin([&] { receiver->BeginProcessingRecording(); });
    begin.join();
    ASSERT_TRUE(waitFor([&] { return screen->progressViewHelper()->pvpanel() != nullptr; }));
    EXPECT_EQ(screen->progressViewHelper()->pvpanel()->progressView()->title()->text(),
              CRichTextViewController::kProcessingRecording);
    // While the wait panel shows, the whole view refuses touches.
    EXPECT_FALSE(screen->view()->isUserInteractionEnabled());
    std::thread end([&] { receiver->EndProcessingRecording(); });
    end.join();
    // Advancing the test clock half a second per poll lets the panel's timed removal run. The
    // check passes only when touches are back and the panel is gone.
    EXPECT_TRUE(waitFor([&] {
        Clock::advance(0.5);
        return screen->view()->isUserInteractionEnabled() &&
               !screen->progressViewHelper()->pvpanel();
    }));
}

TEST_F(FormControlsTest, APictureTakenHereIsFoundForAnImageControl) {
    auto screen = open(kCtrlTarget);
    ASSERT_TRUE(screen);
    // The picture is placed in a subfolder below the screen's image path. The search must
    // therefore look inside subfolders, not only the top folder.
    const std::string folder = screen->GetImagePath() + "/20261212";
    ASSERT_TRUE(FileManager::createDirectory(folder, true));
    const std::string file = folder + "/visit_photo.jpg";
    const uint8_t jpg[] = {0xff, 0xd8, 0xff};
    ASSERT_TRUE(FileManager::writeFile(jpg, sizeof jpg, file, true));
    const std::shared_ptr<CImageRTDelegate> receiver =
        std::static_pointer_cast<CRichTextViewController>(screen);
    // A bare file name gives back the full path. An unknown name gives nullopt. A name with a
    // parent-folder step also gives nullopt, even though its last part matches the stored file.
    EXPECT_EQ(receiver->SearchLocalImagePath("visit_photo.jpg"), file);
    EXPECT_EQ(receiver->SearchLocalImagePath("missing.jpg"), std::nullopt);
    EXPECT_EQ(receiver->SearchLocalImagePath("../visit_photo.jpg"), std::nullopt);
}

TEST_F(FormControlsTest, APositionEventLocatesThroughTheShownControl) {
    auto screen = open(kCtrlPosition);
    ASSERT_TRUE(screen);
    const auto position = ctrlOf<CPositionRT>(screen, "pos");
    ASSERT_TRUE(position);
    // A shown control has started locating by itself; mark it so the event's own start shows.
    position->setPositionState(6);
    // The state is read after the mark, so the wait below cannot pass on a state the control
    // already had.
    const int before = position->positionState();
    // The event names the position control by its id pos through kRTTargetPositionCtrl.
    screen->OnCtrlEvent(target(kRTTargetPositionCtrl, "pos"));
    // The control's own locating moves its state line to "locating" or "could not start".
    EXPECT_TRUE(waitFor([&] {
        const int state = position->positionState();
        return state != before && (state == 3 || state == 5);
    })) << before
        << " " << position->positionState();
}

TEST_F(FormControlsTest, ACascadeInsideAFoldListAsksWithTheOpenSectionsValues) {
    serveBySource({{"dsLines", {{{"sku", "A-1"}}, {{"sku", "B-2"}}}}});
    auto screen = open(kCtrlFold);
    ASSERT_TRUE(screen);
    const auto fold = ctrlOf<CFoldListRT>(screen, "f1");
    ASSERT_TRUE(fold);
    const auto foldAtt = fold->att();
    ASSERT_TRUE(waitFor([&] { return foldAtt->m_datasource() != nullptr; }));
    settleLoads();
    std::shared_ptr<CRichTextCtrlAtt> cascade;
    // The cascade's attribute is found by id x1 among the fold list's child attributes, not on the
    // page.
    for (const auto& child : foldAtt->m_arCtrlatt())
        if (child->m_szID() == "x1") cascade = child;
    ASSERT_TRUE(cascade);
    // Sections are visited in reverse, 1 then 0. Each sku must therefore come from the section
    // just set, not from whichever was set earlier.
    const auto cases = std::vector<std::pair<int, std::string>>{{1, "B-2"}, {0, "A-1"}};
    for (const auto& [section, sku] : cases) {
        SCOPED_TRACE(sku);
        // A fresh body list and mutex are made for each case. The reply handler may run off the
        // test thread, so bodies are collected under the mutex, held through shared pointers that
        // outlive the handler's capture.
        auto bodies = std::make_shared<std::vector<std::string>>();
        auto mutex = std::make_shared<std::mutex>();
        serveReply([bodies, mutex](const GatewayRequest& request) {
            std::lock_guard lock(*mutex);
            bodies->emplace_back(request.body.begin(), request.body.end());
            // Each query is answered with one row, so the cascade query can complete.
            return GatewayReply::ok(formflow::navQueryReply({{{"k", "east"}}}));
        });
        // The current section decides which row's sku the cascade sends with its query.
        fold->setM_curSection(section);
        std::atomic<bool> done{false};
        // The query blocks until answered, so it runs on a worker while waitFor keeps polling.
        std::thread worker([&] {
            screen->CascadeSelectorQueryDataSourceWithContainer(fold, screen->m_rt()->m_attribute(),
                                                                cascade);
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        worker.join();
        std::lock_guard lock(*mutex);
        // The cascade asks exactly once per case, and that single body must hold the open
        // section's sku.
        ASSERT_EQ(bodies->size(), 1u);
        EXPECT_NE(bodies->front().find(sku), std::string::npos);
    }
}

}  // namespace
