// Capture without coverage, against the demo enterprise started in the same process (real TCP
// and HTTP on 127.0.0.1) in a fresh temporary home, every step a touch or a host script as the
// desktop window sends them:
// - logged in online, with the forms fetched ahead by the tiles' 更新 and the offline packages
//   merged, the demo stops serving (its gateway and server ports refuse); each demo form opens
//   from its tile, its pickers list the rows of the downloaded tables, and it is filled and
//   submitted; once the demo serves again, the send queue's own retry delivers every
//   submission exactly once, without a tap on 发送;
// - after a switch to the second enterprise, a form never fetched there is opened while the
//   demo does not serve: the missing-form alert, and behind it the tiles the tap came from.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "CCustomNumberKeyBoard.h"
#include "CEnterpriseController.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CRichTextViewController.h"
#include "CSQLiteHelper.h"
#include "CSendQueueManager.h"
#include "CViewBaseViewController.h"
#include "DeliveredPhoto.h"
#include "DemoDayFixture.h"
#include "DemoEnterprise.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "ScrollRest.h"
#include "ShellTestSupport.h"
#include "UIAlertView.h"
#include "UIPickerView.h"

using namespace shelltest;

namespace {

constexpr int32_t kOfflineSecondEnterprise = 1007608;
// The queue's retry interval for these tests: shorter than the one it ships with, longer than
// the filling of one form, so that while the demo does not serve each submission fails once
// (when it is queued) and the first retry after serving again delivers it.
constexpr double kOfflineRetryInterval = 120;

class OfflineCaptureTest : public DemoDayTest {
protected:
    void SetUp() override {
        // The camera's next picture is a blue shop door.
        startDemo({false, 0x2E86C1, "door.png", {kFirstStoreLatitude, kFirstStoreLongitude}});
        formShots.group = "offline_group.png";
    }

    // The rows of a local data-source table of the enterprise logged in; -1 without the table.
    static int localRows(const std::string& table) {
        const auto context = CContext::GetContext();
        if (!context) return -1;
        CSQLiteHelper store;
        if (store.openTable(context->m_szUserdefaulteppath() + "/cleards.db",
                            kSQLiteOpenReadOnly) != 0)
            return -1;
        int rows = -1;
        store.getTable("select count(*) from " + table,
                       [&](int, int, const std::string&, const Value& value) {
                           rows = static_cast<int>(value.intValue());
                       });
        store.closeTable();
        return rows;
    }
    // The forms stored for the enterprise logged in.
    static size_t storedForms() {
        const auto context = CContext::GetContext();
        if (!context) return 0;
        std::error_code ec;
        size_t count = 0;
        for (std::filesystem::directory_iterator
                 it(context->m_szUserdefaulteppath() + "/affair", ec),
             end;
             !ec && it != end; it.increment(ec))
            ++count;
        return count;
    }
    size_t catalogueForms() const {
        size_t count = 0;
        for (const auto& directory : server->data().catalogue) count += directory.forms.size();
        return count;
    }

    // Taps the row's text field or view and types on the keyboard.
    void typeInto(const std::string& title, const std::string& text) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 0.5\ntype \"" + text + "\"\nwait 0.5\n");
        CViewBaseViewController::closeKeyBoard();
        playOk("wait 0.5\n");
    }
    // Submits the open form from its 提交: queued, and back on the tiles.
    void submitToQueue(const std::string& shot) {
        playOk("snapshot \"" + shot + "\"\ntap text \"提交\"\n");
        ASSERT_TRUE(untilServerAnswers([] { return showing("数据已成功保存到队列！"); }, 20))
            << testing::PrintToString(alertMessages());
        ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
    }

    std::vector<std::string> namesOf(const std::string& table, const std::string& column) const {
        std::vector<std::string> names;
        for (const auto& row : server->rows(table)) names.push_back(row.at(column));
        return names;
    }
};

TEST_F(OfflineCaptureTest, EveryDemoFormIsCapturedOfflineAndDeliveredOnceWhenTheServerIsBack) {
    logIn();
    if (HasFatalFailure()) return;
    const auto queue = CSendQueueManager::getSendQueueManager();
    ASSERT_TRUE(queue);
    queue->setResendIntervalTime(kOfflineRetryInterval);

    // Online: the offline packages fill the store and product tables, and the tiles' 更新
    // fetches every form of the catalogue ahead of use.
    const auto stores = namesOf("stores", "storename");
    const auto products = namesOf("products", "productname");
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            return localRows("qz_store") == int(stores.size()) &&
                   localRows("qz_product") == int(products.size());
        },
        60))
        << localRows("qz_store") << " " << localRows("qz_product");
    showGroup("拜访管理", "门店拜访");
    if (HasFatalFailure()) return;
    playOk("tap text \"更新\"\nwait 1\n");
    ASSERT_TRUE(alternately([&] { return storedForms() == catalogueForms(); }, 30))
        << storedForms() << " " << testing::PrintToString(alertMessages());
    playOk("wait 1\n");
    dismissAlerts();

    // The enterprise stops serving: its ports refuse.
    std::map<std::string, size_t> before;
    for (const char* table : {"visits", "orders", "competitors", "dailyreports"})
        before[table] = server->rows(table).size();
    server->setServing(false);

    // The order: a store and a product from the downloaded tables, 12 at 45.5.
    openFromTile("订单管理", "订单录入", "送货日期");
    if (HasFatalFailure()) return;
    playOk("snapshot \"offline_order_form.png\"\n");
    pickInRow("门店", 2, "offline_order_store_picker.png", stores);
    if (HasFatalFailure()) return;
    pickInRow("商品", 3, "offline_order_product_picker.png", products);
    if (HasFatalFailure()) return;
    typeOnPad("数量", "12");
    if (HasFatalFailure()) return;
    typeOnPad("单价", "45.5");
    if (HasFatalFailure()) return;
    pickInRow("送货日期", 1, "offline_order_date_picker.png", {}, 265);
    if (HasFatalFailure()) return;
    submitToQueue("offline_order_filled.png");
    if (HasFatalFailure()) return;

    // The competitor report: a store, the brand, the price.
    openFromTile("市场信息", "竞品上报", "货架照片");
    if (HasFatalFailure()) return;
    pickInRow("门店", 4, "offline_competitor_store_picker.png", stores);
    if (HasFatalFailure()) return;
    typeInto("竞品品牌", "统一");
    if (HasFatalFailure()) return;
    typeOnPad("零售价", "4.5");
    if (HasFatalFailure()) return;
    submitToQueue("offline_competitor_filled.png");
    if (HasFatalFailure()) return;

    // The daily report: no picker of a table.
    openFromTile("无分类", "工作日报", "明日计划");
    if (HasFatalFailure()) return;
    pickInRow("日期", 0, "offline_daily_date_picker.png", {}, 265);
    if (HasFatalFailure()) return;
    typeInto("今日工作", "离线拜访");
    if (HasFatalFailure()) return;
    submitToQueue("offline_daily_filled.png");
    if (HasFatalFailure()) return;

    // The store visit: a store, the door photo, the position located on the phone.
    openFromTile("拜访管理", "门店拜访", "拜访备注");
    if (HasFatalFailure()) return;
    pickInRow("门店", 3, "offline_visit_store_picker.png", stores);
    if (HasFatalFailure()) return;
    takePhotoWithCamera();
    if (HasFatalFailure()) return;
    typeInto("拜访备注", "无信号");
    if (HasFatalFailure()) return;
    submitToQueue("offline_visit_filled.png");
    if (HasFatalFailure()) return;

    // Nothing reached the enterprise while it did not serve.
    for (const auto& [table, count] : before) EXPECT_EQ(server->rows(table).size(), count) << table;

    // Serving again: the queue's next retry delivers everything; no tap on 发送.
    server->setServing(true);
    auto delivered = [&] {
        for (const auto& [table, count] : before)
            if (server->rows(table).size() < count + 1) return false;
        return true;
    };
    playOk("wait " + std::to_string(int(kOfflineRetryInterval)) + "\n");
    const bool all = alternately(delivered, 60);
    if (!all)
        for (const auto& line : console.lines()) ADD_FAILURE() << line;
    ASSERT_TRUE(all);
    // Another retry interval later, each is still there exactly once.
    playOk("wait " + std::to_string(int(kOfflineRetryInterval) + 5) + "\n");
    untilServerAnswers([] { return false; }, 2);
    for (const auto& [table, count] : before)
        EXPECT_EQ(server->rows(table).size(), count + 1) << table;

    const auto order = server->rows("orders").back();
    EXPECT_EQ(order.at("storeid"), "S002");
    EXPECT_EQ(order.at("productid"), "P003");
    EXPECT_EQ(order.at("quantity"), "12");
    EXPECT_EQ(order.at("price"), "45.5");
    const auto report = server->rows("competitors").back();
    EXPECT_EQ(report.at("storeid"), "S004");
    EXPECT_EQ(report.at("brand"), "统一");
    EXPECT_EQ(server->rows("dailyreports").back().at("done"), "离线拜访");
    const auto visit = server->rows("visits").back();
    EXPECT_EQ(visit.at("storeid"), "S003");
    EXPECT_EQ(visit.at("notes"), "无信号");
    expectPhotoDelivered(*server, visit.at("photo"));
    playOk("snapshot \"offline_delivered_tiles.png\"\n");
}

TEST_F(OfflineCaptureTest, AFormNeverFetchedAfterAnEnterpriseSwitchAlertsAndLeavesTheTilesShown) {
    logIn();
    if (HasFatalFailure()) return;

    // 切换企业: the second enterprise becomes the default and the client logs in there.
    auto before = CMainFrameController::GetMainFrameController();
    ASSERT_TRUE(before);
    playOk("tap label \"更多\"\nwait 0.5\ndrag 160 400 to 160 100 steps 10\nwait 3\n");
    if (HasFatalFailure()) return;
    // The menu flung up to its last rows, which are tapped once it stands still.
    ASSERT_TRUE(waitForScrollRest());
    playOk("tap text \"切换企业\"\nwait 1\n");
    if (HasFatalFailure()) return;
    {
        auto list =
            std::dynamic_pointer_cast<CEnterpriseController>(before->getTopViewController());
        ASSERT_TRUE(list);
        ASSERT_EQ(list->m_listContent().size(), 2u);
        const size_t row =
            list->m_listContent()[0]->nContactnumber() == kOfflineSecondEnterprise ? 0 : 1;
        auto table = list->customTable();
        table->layoutIfNeeded();
        const CGPoint press =
            table->convertPointToView(CGPointMake(100, 50.0 * double(row) + 25), nullptr);
        playOk("longpress " + std::to_string(int(press.x)) + " " + std::to_string(int(press.y)) +
               " 1.5\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
        RunLoop::main().runPending();
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    }
    ASSERT_TRUE(untilServerAnswers(
        [&] {
            auto frame = CMainFrameController::GetMainFrameController();
            return frame && frame != before && CContext::GetContext() &&
                   CContext::GetContext()->m_bLogined();
        },
        60))
        << testing::PrintToString(alertMessages());
    before.reset();
    EXPECT_EQ(CContext::GetContext()->m_nEnterprisenumber(), kOfflineSecondEnterprise);
    playOk("wait 1\n");

    // The demo stops serving; the order form was never fetched for this enterprise.
    server->setServing(false);
    tapFormInGroup("订单管理", "订单录入", "offline_switch_group.png");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 30));
    playOk("wait 1\nsnapshot \"offline_switch_missing_form.png\"\n");
    EXPECT_EQ(alertMessages(), std::vector<std::string>{CRichTextViewController::kMissingForm});
    // Behind the alert: the tiles, no empty form screen with its 菜单.
    EXPECT_EQ(topViewTag(), kTilesViewId);
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    playOk("wait 1\nsnapshot \"offline_switch_after_alert.png\"\n");
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(topViewTag(), kTilesViewId);
    EXPECT_FALSE(showing("菜单"));
    EXPECT_TRUE(tileOf("订单录入") || showing("订单录入"));
    // The tiles still take taps: the same tile alerts again and comes back again.
    tapForm("订单录入");
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 30));
    playOk("wait 1\n");
    EXPECT_EQ(alertMessages(), std::vector<std::string>{CRichTextViewController::kMissingForm});
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    playOk("wait 1\n");
    EXPECT_EQ(topViewTag(), kTilesViewId);
    server->setServing(true);
}

}  // namespace
