// Every demo form filled and submitted by hand, against the demo enterprise on 127.0.0.1 in a
// fresh temporary home: log in, open each of the four forms from its tile, fill every field as
// a person does (the pickers' wheels and their 完成, the date picker, numbers on the program's
// number pad, text typed on the keyboard, the photo from the camera), submit, and see the
// demo enterprise record each submission in its table, the send queue's finished list name
// it, and the order tile's figures grow. Every step is a host script or a touch through the
// headless host, as the desktop window sends them; every step writes a snapshot.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "CCustomNumberKeyBoard.h"
#include "CLLocationManager.h"
#include "CLoginViewController.h"
#include "CMainFrameController.h"
#include "CSendQueueManager.h"
#include "CTabViewController.h"
#include "CTileDownView.h"
#include "CTileView.h"
#include "CViewBaseViewController.h"
#include "DeliveredPhoto.h"
#include "DemoDayFixture.h"
#include "DemoEnterprise.h"
#include "DevicePictures.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "NetworkReachability.h"
#include "ObrinAppDelegate.h"
#include "PropertyList.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "UIColorExtend.h"
#include "UIGraphics.h"
#include "UIImage.h"
#include "UIImagePickerController.h"
#include "UITextField.h"
#include "UITextView.h"

using namespace shelltest;

namespace {

class DemoFormsByHandTest : public DemoDayTest {
protected:
    void SetUp() override {
        // Nothing is pushed: the forms are the subject. The camera's next picture is a green
        // shelf.
        startDemo({false, 0x27AE60, "shelf.png", {kFirstStoreLatitude, kFirstStoreLongitude}});
        formShots = {"byhand_groups.png", "byhand_group.png"};
    }
    // The figures of the tile with the title: the first and the second value.
    static std::pair<std::string, std::string> tileValues(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        auto* tile =
            window
                ? dynamic_cast<CTileView*>(HeadlessHost::findByAccessibilityLabel(*window, title))
                : nullptr;
        if (!tile || !tile->downView()) return {};
        return {tile->downView()->valueLabel1()->text(), tile->downView()->valueLabel2()->text()};
    }

    // Taps the row's text view and types on the keyboard.
    void typeInto(const std::string& title, const std::string& text) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 0.5\n" + (text.empty() ? "" : "type \"" + text + "\"\n") +
               "wait 0.5\n");
    }

    // Whether the row whose title is the text shows the value beside it.
    static bool rowShows(const std::string& title, const std::string& value) {
        auto* window = HeadlessHost::mainWindow();
        UIView* label = window ? HeadlessHost::findByText(*window, title) : nullptr;
        if (!label) return false;
        const CGFloat y = HeadlessHost::centerInWindow(*label).y;
        return !HeadlessHost::findViews(*window, [&](UIView& v) {
                    return HeadlessHost::textOf(v) == value && HeadlessHost::isShown(v) &&
                           std::abs(HeadlessHost::centerInWindow(v).y - y) < 10;
                }).empty();
    }
    // The chosen row of the first wheel of the picker showing now; -1 without a picker.
    static long pickerChosenRow() {
        auto* picker = shownPicker();
        return picker ? picker->selectedRowInComponent(0) : -1;
    }
    // Every submission the send queue holds: waiting, being sent or delivered.
    size_t queued() {
        auto queue = CSendQueueManager::getSendQueueManager();
        if (!queue) return 0;
        const auto waiting = queue->enumeSendItem([](int32_t, bool, const auto&, bool*) {});
        auto delivered = std::make_shared<std::atomic<long>>(-1);
        queue->getFinishSendItemsAsyncComplete(
            [delivered](const ObjectArray<CMessageInstanceObj>& rows) {
                delivered->store(static_cast<long>(rows.size()));
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delivered->load() >= 0; }, 10));
        return static_cast<size_t>(waiting) + static_cast<size_t>(std::max(0L, delivered->load()));
    }

    // Submits the open form from its 提交 and waits until the demo enterprise holds one row
    // more in the table.
    void submitAndDeliver(const std::string& table, const std::string& shot) {
        const size_t before = server->rows(table).size();
        playOk("snapshot \"" + shot + "\"\ntap text \"提交\"\n");
        ASSERT_TRUE(untilServerAnswers([] { return showing("数据已成功保存到队列！"); }, 20))
            << testing::PrintToString(alertMessages());
        ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
        const bool delivered = alternately([&] { return server->rows(table).size() > before; }, 30);
        if (!delivered)
            for (const auto& line : console.lines()) ADD_FAILURE() << line;
        ASSERT_TRUE(delivered) << table;
        EXPECT_EQ(server->rows(table).size(), before + 1);
    }
};

TEST_F(DemoFormsByHandTest, EveryDemoFormIsFilledAndSubmittedByHand) {
    logIn();
    if (HasFatalFailure()) return;

    // The order: a store and a product from their pickers (names shown), 12 on the number pad
    // at 45.5, the amount worked out on the phone, tomorrow as the delivery date.
    showGroup("订单管理", "订单录入");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(alternately([] { return !tileValues("订单录入").first.empty(); }, 10));
    const auto ordersShown = tileValues("订单录入");
    openFromTile("订单管理", "订单录入", "送货日期");
    if (HasFatalFailure()) return;
    playOk("snapshot \"byhand_order_form.png\"\n");
    pickInRow("门店", 2, "byhand_order_store_picker.png");
    if (HasFatalFailure()) return;
    pickInRow("商品", 3, "byhand_order_product_picker.png");
    if (HasFatalFailure()) return;
    typeOnPad("数量", "12");
    if (HasFatalFailure()) return;
    playOk("snapshot \"byhand_order_number_pad.png\"\n");
    typeOnPad("单价", "45.5");
    if (HasFatalFailure()) return;
    // The day's wheel turns one day on.
    pickInRow("送货日期", 1, "byhand_order_date_picker.png", {}, 265);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(showing("546")) << "the amount of 12 × 45.5";
    submitAndDeliver("orders", "byhand_order_filled.png");
    if (HasFatalFailure()) return;
    {
        const auto order = server->rows("orders").back();
        EXPECT_EQ(order.at("storeid"), "S002");
        EXPECT_EQ(order.at("productid"), "P003");
        EXPECT_EQ(order.at("quantity"), "12");
        EXPECT_EQ(order.at("price"), "45.5");
        EXPECT_EQ(std::atof(order.at("amount").c_str()), 546.0) << order.at("amount");
        EXPECT_EQ(order.at("deliverydate").size(), 10u) << order.at("deliverydate");
        EXPECT_GT(order.at("deliverydate"), order.at("orderdate").substr(0, 10))
            << "the delivery is due tomorrow";
    }

    // The competitor report: a store, the brand typed, the price on the pad, a shelf photo
    // from the camera, a note.
    openFromTile("市场信息", "竞品上报", "货架照片");
    if (HasFatalFailure()) return;
    playOk("snapshot \"byhand_competitor_form.png\"\n");
    pickInRow("门店", 4, "byhand_competitor_store_picker.png");
    if (HasFatalFailure()) return;
    typeInto("竞品品牌", "康师傅");
    if (HasFatalFailure()) return;
    typeOnPad("零售价", "3.5");
    if (HasFatalFailure()) return;
    takePhotoWithCamera("byhand_camera.png");
    if (HasFatalFailure()) return;
    typeInto("说明", "货架第二层");
    if (HasFatalFailure()) return;
    submitAndDeliver("competitors", "byhand_competitor_filled.png");
    if (HasFatalFailure()) return;
    {
        const auto report = server->rows("competitors").back();
        EXPECT_EQ(report.at("storeid"), "S004");
        EXPECT_EQ(report.at("brand"), "康师傅");
        EXPECT_EQ(report.at("price"), "3.5");
        EXPECT_EQ(report.at("notes"), "货架第二层");
        expectPhotoDelivered(*server, report.at("shelf"));
    }

    // The daily report: the day from the date picker, two texts.
    openFromTile("无分类", "工作日报", "明日计划");
    if (HasFatalFailure()) return;
    playOk("snapshot \"byhand_daily_form.png\"\n");
    pickInRow("日期", 0, "byhand_daily_date_picker.png", {}, 265);
    if (HasFatalFailure()) return;
    typeInto("今日工作", "拜访门店三家");
    if (HasFatalFailure()) return;
    typeInto("明日计划", "新品铺货");
    if (HasFatalFailure()) return;
    submitAndDeliver("dailyreports", "byhand_daily_filled.png");
    if (HasFatalFailure()) return;
    {
        const auto report = server->rows("dailyreports").back();
        EXPECT_EQ(report.at("day"), report.at("reportdate").substr(0, 10));
        EXPECT_EQ(report.at("done"), "拜访门店三家");
        EXPECT_EQ(report.at("plan"), "新品铺货");
    }

    // The store visit: a store, the door photo, the located position, a note typed above the
    // keyboard.
    openFromTile("拜访管理", "门店拜访", "拜访备注");
    if (HasFatalFailure()) return;
    pickInRow("门店", 2, "byhand_visit_store_picker.png");
    if (HasFatalFailure()) return;
    takePhotoWithCamera("byhand_camera.png");
    if (HasFatalFailure()) return;
    typeInto("拜访备注", "陈列整齐");
    if (HasFatalFailure()) return;
    playOk("snapshot \"byhand_visit_note_typed.png\"\n");
    // The note being edited was moved above the keyboard.
    {
        ASSERT_TRUE(Keyboard::shared().isVisible());
        auto* note = dynamic_cast<UIView*>(UIResponder::currentFirstResponder());
        ASSERT_TRUE(note);
        const CGRect shown = note->convertRectToView(note->bounds(), nullptr);
        EXPECT_LE(CGRectGetMaxY(shown), CGRectGetMinY(Keyboard::shared().frame()))
            << "the note stays under the keyboard";
        EXPECT_GE(CGRectGetMinY(shown), 44) << "the note went under the navigation bar";
    }
    // The position's map screen over the form: the note resigns and the keyboard goes; the map
    // closes back to the form.
    {
        auto* window = HeadlessHost::mainWindow();
        auto address = HeadlessHost::findViews(*window, [](UIView& v) {
            return HeadlessHost::textOf(v).rfind("青禾市", 0) == 0 && HeadlessHost::isShown(v);
        });
        ASSERT_FALSE(address.empty());
        ASSERT_TRUE(HeadlessHost::tapView(*address.front()));
        playOk("wait 1\nsnapshot \"byhand_visit_map_over_form.png\"\n");
        EXPECT_FALSE(Keyboard::shared().isVisible()) << "the keyboard stays over the map";
        EXPECT_TRUE(showing("查看地图"));
        playOk("tap text \"关闭\"\nwait 1\n");
        EXPECT_TRUE(showing("拜访备注"));
    }
    // The keyboard goes when the edited field resigns (Escape in the window).
    typeInto("拜访备注", "");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(Keyboard::shared().isVisible());
    CViewBaseViewController::closeKeyBoard();
    playOk("wait 0.5\n");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    submitAndDeliver("visits", "byhand_visit_filled.png");
    if (HasFatalFailure()) return;
    {
        const auto visit = server->rows("visits").back();
        EXPECT_EQ(visit.at("storeid"), "S002");
        EXPECT_EQ(visit.at("notes"), "陈列整齐");
        expectPhotoDelivered(*server, visit.at("photo"));
    }

    // The send queue's finished list names the four submissions.
    playOk(
        "tap label \"更多\"\nwait 0.5\n"
        "tap text \"发送队列\"\nwait 1\n"
        "tap text \"完成列表\"\nwait 1\n"
        "wait for text \"订单录入-提交\" timeout 5\n"
        "snapshot \"byhand_finished_list.png\"\n");
    if (HasFatalFailure()) return;
    for (const char* done : {"订单录入-提交", "竞品上报-提交", "工作日报-提交", "门店拜访-提交"})
        EXPECT_TRUE(showing(done)) << done;
    playOk("tap text \"返回\"\nwait 1\n");
    if (HasFatalFailure()) return;

    // Back on the order tile, a pull on the wall brings one order more and its amount.
    playOk("tap label \"工作\"\nwait 1\n");
    showGroup("订单管理", "订单录入");
    if (HasFatalFailure()) return;
    playOk("drag 160 200 to 160 420 steps 8\nwait 1\n");
    const std::string ordersAfter = std::to_string(std::stoi(ordersShown.first) + 1);
    ASSERT_TRUE(alternately([&] { return tileValues("订单录入").first == ordersAfter; }, 10))
        << tileValues("订单录入").first;
    EXPECT_EQ(std::atof(tileValues("订单录入").second.c_str()),
              std::atof(ordersShown.second.c_str()) + 546.0)
        << tileValues("订单录入").second;
    playOk("wait 1\nsnapshot \"byhand_order_tile_grown.png\"\n");
}

// The demo forms with a store open at "--请选择--": sent without a store chosen, each is refused
// by its required store, which is named; the form stays open and the enterprise files nothing.
TEST_F(DemoFormsByHandTest, AFormSentWithoutAStoreIsRefusedByTheRequiredStore) {
    logIn();
    if (HasFatalFailure()) return;
    struct Case {
        const char* group;
        const char* form;
        const char* field;
        const char* table;
    };
    const Case cases[] = {
        {"订单管理", "订单录入", "送货日期", "orders"},
        {"市场信息", "竞品上报", "货架照片", "competitors"},
        {"拜访管理", "门店拜访", "拜访备注", "visits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        openFromTile(c.group, c.form, c.field);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(showing("--请选择--"));
        const size_t before = server->rows(c.table).size();
        playOk(std::string("snapshot \"byhand_no_store_") + c.table +
               ".png\"\ntap text \"提交\"\nwait 1\n");
        if (HasFatalFailure()) return;
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"请填写“门店”！"});
        dismissAlerts();
        EXPECT_TRUE(showing(c.field)) << "the form stays open";
        alternately([] { return false; }, 3);
        EXPECT_EQ(server->rows(c.table).size(), before);
        playOk("tap text \"返回\"\nwait 1\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
    }
}

// The order opens with its product at "--请选择--", as its store. Sent with no product chosen it
// is refused by the required product; a quantity under 1, typed as 0 or emptied on the number
// pad, is refused by the form's own rule, which names the quantity. Neither reaches the send
// queue or the enterprise, and the form stays open to be put right; the same order with a
// product and a quantity of 1 then goes through once.
TEST_F(DemoFormsByHandTest, AnOrderWithoutAProductOrWithAQuantityUnderOneIsRefused) {
    logIn();
    if (HasFatalFailure()) return;
    openFromTile("订单管理", "订单录入", "送货日期");
    if (HasFatalFailure()) return;
    EXPECT_TRUE(rowShows("商品", "--请选择--"));
    playOk("snapshot \"byhand_order_no_product.png\"\n");
    // The product's wheel starts at the placeholder; 完成 there leaves the product unchosen.
    {
        const CGPoint row = rowOf("商品");
        ASSERT_GE(row.y, 0);
        playOk("tap " + at(row) + "\nwait 1\n");
        ASSERT_TRUE(showing("完成"));
        const auto titles = pickerTitles();
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.front(), "--请选择--");
        EXPECT_EQ(pickerChosenRow(), 0);
        playOk("snapshot \"byhand_order_product_wheel.png\"\ntap text \"完成\"\nwait 1\n");
        EXPECT_TRUE(rowShows("商品", "--请选择--"));
    }
    pickInRow("门店", 2, "");
    if (HasFatalFailure()) return;
    typeOnPad("单价", "4.5");
    if (HasFatalFailure()) return;

    const size_t orders = server->rows("orders").size();
    const size_t inQueue = queued();
    // Sends the form; the one alert it brings up must carry the message. The form stays.
    auto refused = [&](const std::string& message, const std::string& shot) {
        playOk("tap text \"提交\"\nwait 1\n");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(untilServerAnswers([] { return !alertMessages().empty(); }, 10))
            << "nothing refused it: " << queued() - inQueue << " more in the send queue";
        EXPECT_EQ(alertMessages(), std::vector<std::string>{message});
        playOk("snapshot \"" + shot + "\"\n");
        dismissAlerts();
        alternately([] { return false; }, 3);
        EXPECT_TRUE(alertMessages().empty()) << testing::PrintToString(alertMessages());
        EXPECT_TRUE(showing("送货日期")) << "the form stays open";
        EXPECT_EQ(server->rows("orders").size(), orders);
        EXPECT_EQ(queued(), inQueue);
    };
    {
        SCOPED_TRACE("no product");
        refused("请填写“商品”！", "byhand_order_refused_product.png");
        if (HasFatalFailure()) return;
    }
    pickInRow("商品", 3, "");
    if (HasFatalFailure()) return;
    {
        SCOPED_TRACE("a quantity of 0");
        typeOnPad("数量", "0");
        if (HasFatalFailure()) return;
        refused("“数量”不能小于1！", "byhand_order_refused_quantity.png");
        if (HasFatalFailure()) return;
    }
    {
        SCOPED_TRACE("an emptied quantity");
        typeOnPad("数量", "5");
        if (HasFatalFailure()) return;
        typeOnPad("数量", "");
        if (HasFatalFailure()) return;
        refused("“数量”不能小于1！", "byhand_order_refused_emptied.png");
        if (HasFatalFailure()) return;
    }
    typeOnPad("数量", "1");
    if (HasFatalFailure()) return;
    submitAndDeliver("orders", "byhand_order_one.png");
    if (HasFatalFailure()) return;
    alternately([] { return false; }, 3);
    ASSERT_EQ(server->rows("orders").size(), orders + 1);
    const auto order = server->rows("orders").back();
    EXPECT_EQ(order.at("productid"), "P003");
    EXPECT_EQ(order.at("quantity"), "1");
    EXPECT_EQ(std::atof(order.at("amount").c_str()), 4.5) << order.at("amount");
    EXPECT_EQ(queued(), inQueue + 1);
}

}  // namespace
