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

    // Shows the group of the tiles: a tap on the tiles' title lists the groups.
    void showGroup(const std::string& group, const std::string& form) {
        ASSERT_TRUE(untilServerAnswers(
            [] {
                for (const char* name : {"拜访管理", "订单管理", "市场信息", "无分类"})
                    if (showing(name)) return true;
                return false;
            },
            60));
        playOk("wait 1\ntap 160 42\nwait 1\n");
        ASSERT_TRUE(showing(group)) << group;
        playOk("tap text \"" + group + "\"\nwait 1\n");
        ASSERT_TRUE(untilServerAnswers([&] { return tileOf(form) || showing(form); }, 30)) << form;
    }
    static UIView* tileOf(const std::string& form) {
        auto* window = HeadlessHost::mainWindow();
        return window ? HeadlessHost::findByAccessibilityLabel(*window, form) : nullptr;
    }
    // Taps the form's tile (or row) in its group.
    void tapForm(const std::string& group, const std::string& form, const std::string& shot) {
        showGroup(group, form);
        if (HasFatalFailure()) return;
        playOk("wait 1\nsnapshot \"" + shot + "\"\ntap " +
               std::string(tileOf(form) ? "label" : "text") + " \"" + form + "\"\n");
    }
    // Opens the form from its tile and waits for one of its fields.
    void openFromTile(const std::string& group, const std::string& form, const std::string& field) {
        tapForm(group, form, "offline_group.png");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(untilServerAnswers([&] { return showing(field); }, 30))
            << field << " " << testing::PrintToString(alertMessages());
        playOk("wait 1\n");
    }

    // The window point where a person touches the value of the row with the title.
    static CGPoint rowOf(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        UIView* label = window ? HeadlessHost::findByText(*window, title) : nullptr;
        if (!label) return CGPointMake(-1, -1);
        const CGPoint centre = HeadlessHost::centerInWindow(*label);
        return CGPointMake(220, centre.y);
    }
    static std::string at(CGPoint p) {
        return std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    }
    // The titles of the first wheel of the picker showing now.
    static std::vector<std::string> pickerTitles() {
        std::vector<UIView*> found;
        auto match = [](UIView& v) {
            return dynamic_cast<UIPickerView*>(&v) != nullptr && HeadlessHost::isShown(v);
        };
        if (auto* window = HeadlessHost::mainWindow())
            found = HeadlessHost::findViews(*window, match);
        if (found.empty()) found = HeadlessHost::findViews(Keyboard::shared().hostView(), match);
        std::vector<std::string> titles;
        if (found.empty()) return titles;
        auto* picker = static_cast<UIPickerView*>(found.front());
        for (long row = 0; row < picker->numberOfRowsInComponent(0); ++row)
            titles.push_back(picker->titleForRow(row, 0));
        return titles;
    }
    // Taps the row's value: its picker must list every name (a picker of stores or products
    // read from their tables); the wheel is turned down by the rows and 完成 takes the choice.
    void pickInRow(const std::string& title, int rows, const std::string& shot,
                   const std::vector<std::string>& names = {}, int wheelX = 160) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 1\n");
        ASSERT_TRUE(showing("完成")) << "no picker for " << title;
        if (!names.empty()) {
            const auto titles = pickerTitles();
            const std::set<std::string> listed(titles.begin(), titles.end());
            std::vector<std::string> missing;
            for (const auto& name : names)
                if (!listed.count(name)) missing.push_back(name);
            EXPECT_TRUE(missing.empty())
                << title << ": " << missing.size() << " of " << names.size()
                << " not listed, the first " << missing.front();
        }
        std::string turns;
        for (int i = 0; i < rows; ++i)
            turns += "drag " + std::to_string(wheelX) + " 372 to " + std::to_string(wheelX) +
                     " 340 steps 4\nwait 1\n";
        playOk(turns + "snapshot \"" + shot + "\"\ntap text \"完成\"\nwait 1\n");
    }
    // Taps the row's field and types the keys on the program's number pad, after its clear key.
    void typeOnPad(const std::string& title, const std::string& keys) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 1\n");
        ASSERT_TRUE(Keyboard::shared().isVisible()) << title;
        UIView& host = Keyboard::shared().hostView();
        UIView* clear = HeadlessHost::findByTag(host, CCustomNumberKeyBoard::kClearTag);
        ASSERT_TRUE(clear && HeadlessHost::isShown(*clear)) << "no number pad for " << title;
        ASSERT_TRUE(HeadlessHost::tapView(*clear));
        for (char key : keys) {
            UIView* button = HeadlessHost::findByText(host, std::string(1, key));
            ASSERT_TRUE(button) << "no key " << key;
            ASSERT_TRUE(HeadlessHost::tapView(*button));
            playOk("wait 0.2\n");
        }
    }
    // Taps the row's text field or view and types on the keyboard.
    void typeInto(const std::string& title, const std::string& text) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 0.5\ntype \"" + text + "\"\nwait 0.5\n");
        CViewBaseViewController::closeKeyBoard();
        playOk("wait 0.5\n");
    }
    // The photo control's "点击拍照" presents the camera; its shutter takes the next picture.
    void takePhotoWithCamera() {
        playOk("tap text \"点击拍照\"\nwait 1\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(presentedPicker());
        playOk("tap label \"拍照\"\nwait 2\n");
        EXPECT_FALSE(presentedPicker());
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
    pickInRow("门店", 1, "offline_order_store_picker.png", stores);
    if (HasFatalFailure()) return;
    pickInRow("商品", 2, "offline_order_product_picker.png", products);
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
    pickInRow("门店", 3, "offline_competitor_store_picker.png", stores);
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
    pickInRow("门店", 2, "offline_visit_store_picker.png", stores);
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
    playOk(
        "tap label \"更多\"\nwait 0.5\ndrag 160 400 to 160 100 steps 10\nwait 3\n"
        "tap text \"切换企业\"\nwait 1\n");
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
    tapForm("订单管理", "订单录入", "offline_switch_group.png");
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
    playOk("tap " + std::string(tileOf("订单录入") ? "label" : "text") + " \"订单录入\"\n");
    ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 30));
    playOk("wait 1\n");
    EXPECT_EQ(alertMessages(), std::vector<std::string>{CRichTextViewController::kMissingForm});
    ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
    playOk("wait 1\n");
    EXPECT_EQ(topViewTag(), kTilesViewId);
    server->setServing(true);
}

}  // namespace
