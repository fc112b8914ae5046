// The keyboard on the demo forms as a person meets it in the window, against the demo
// enterprise on 127.0.0.1 in a fresh temporary home: letters typed or pasted into the order's
// number fields never reach the enterprise, and the store visit form comes back to where it
// was, its top rows reachable, whichever way the keyboard goes (Escape, the note's 确定, the
// map screen and back), and its note takes new lines and keeps the line typed in sight.
// Typing goes the way the window sends it (the keyboard's typing and
// paste); every step writes a snapshot.

#include <gtest/gtest.h>

#include "CCustomNumberKeyBoard.h"
#include "CEditAreaRT.h"
#include "CRichText.h"
#include "CViewBaseViewController.h"
#include "DemoDayFixture.h"
#include "HeadlessHost.h"
#include "HostScript.h"
#include "Keyboard.h"
#include "TextCaret.h"
#include "UITextField.h"
#include "UITextView.h"

namespace {

class DemoFormKeyboardTest : public DemoDayTest {
protected:
    void SetUp() override {
        startDemo({false, 0x2E86C1, "door.png", {kFirstStoreLatitude, kFirstStoreLongitude}});
    }

    void tapRow(const std::string& title) {
        const CGPoint row = rowOf(title);
        ASSERT_GE(row.y, 0) << title;
        playOk("tap " + at(row) + "\nwait 1\n");
    }
    // The form page on screen.
    static CRichText* page() {
        auto* window = HeadlessHost::mainWindow();
        if (!window) return nullptr;
        for (CRichText* found : HeadlessHost::findByClass<CRichText>(*window))
            if (HeadlessHost::isShown(*found)) return found;
        return nullptr;
    }
    // The row with the title shows between the navigation bar and the bottom of the page.
    static bool rowShows(const std::string& title) {
        auto* window = HeadlessHost::mainWindow();
        UIView* label = window ? HeadlessHost::findByText(*window, title) : nullptr;
        CRichText* form = page();
        if (!label || !form) return false;
        const CGRect row = label->convertRectToView(label->bounds(), nullptr);
        const CGRect shown = form->convertRectToView(form->bounds(), nullptr);
        return CGRectGetMinY(row) >= CGRectGetMinY(shown) &&
               CGRectGetMaxY(row) <= CGRectGetMaxY(shown);
    }
};

TEST_F(DemoFormKeyboardTest, LettersTypedOrPastedIntoTheOrderNumbersNeverReachTheEnterprise) {
    logIn();
    if (HasFatalFailure()) return;
    openFromTile("订单管理", "订单录入", "送货日期");
    if (HasFatalFailure()) return;
    pickInRow("门店", 2, "keyboard_order_store_picker.png");
    if (HasFatalFailure()) return;
    pickInRow("商品", 3, "keyboard_order_product_picker.png");
    if (HasFatalFailure()) return;

    // 数量: the desktop keys "2x" after holding backspace; the pad takes the digit only.
    tapRow("数量");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Keyboard::shared().isVisible());
    auto* quantity = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(quantity);
    ASSERT_TRUE(Keyboard::clear());
    ASSERT_TRUE(Keyboard::type("2x"));
    EXPECT_EQ(quantity->text(), "2");
    // A pasted "5a" goes nowhere; neither does a full-width "３".
    ASSERT_TRUE(Keyboard::paste("5a"));
    ASSERT_TRUE(Keyboard::type("３"));
    EXPECT_EQ(quantity->text(), "2");
    playOk("snapshot \"keys_order_quantity.png\"\n");

    // 单价: "5a" and a second "." give 5.5.
    tapRow("单价");
    if (HasFatalFailure()) return;
    auto* price = dynamic_cast<UITextField*>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(price);
    ASSERT_NE(price, quantity);
    ASSERT_TRUE(Keyboard::clear());
    ASSERT_TRUE(Keyboard::type("5a.."));
    ASSERT_TRUE(Keyboard::paste("5"));
    EXPECT_EQ(price->text(), "5.5");
    playOk("snapshot \"keys_order_price.png\"\n");
    // The pad's hide key ends the editing; the amount follows.
    auto pad = CCustomNumberKeyBoard::sharedKeyBoard();
    ASSERT_TRUE(pad);
    ASSERT_TRUE(pad->pressFunctionKey(CCustomNumberKeyBoard::kHideTag));
    playOk("wait 1\n");
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_TRUE(showing("11")) << "the amount of 2 × 5.5";
    // Delivered tomorrow: the day's wheel turns one day on.
    pickInRow("送货日期", 1, "keyboard_order_date_picker.png", {}, 265);
    if (HasFatalFailure()) return;

    const size_t before = server->rows("orders").size();
    playOk("snapshot \"keys_order_filled.png\"\ntap text \"提交\"\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(untilServerAnswers([] { return showing("数据已成功保存到队列！"); }, 20))
        << testing::PrintToString(shelltest::alertMessages());
    ASSERT_TRUE(alternately([&] { return topViewTag() == kTilesViewId; }, 10)) << topViewTag();
    ASSERT_TRUE(alternately([&] { return server->rows("orders").size() > before; }, 30));
    const auto order = server->rows("orders").back();
    EXPECT_EQ(order.at("quantity"), "2");
    EXPECT_EQ(order.at("price"), "5.5");
    EXPECT_EQ(std::atof(order.at("amount").c_str()), 11.0) << order.at("amount");
}

TEST_F(DemoFormKeyboardTest, TheVisitFormComesBackWhicheverWayTheKeyboardGoes) {
    logIn();
    if (HasFatalFailure()) return;
    openFromTile("拜访管理", "门店拜访", "拜访备注");
    if (HasFatalFailure()) return;
    CRichText* form = page();
    ASSERT_TRUE(form);
    const CGPoint restingOffset = form->contentOffset();
    const UIEdgeInsets restingInsets = form->contentInset();
    ASSERT_TRUE(rowShows("门店"));
    playOk("snapshot \"keys_visit_start.png\"\n");

    struct Route {
        const char* name;
        std::function<void()> hide;
    };
    const Route routes[] = {
        // Escape in the window resigns whatever is being edited.
        {"escape", [] { CViewBaseViewController::closeKeyBoard(); }},
        // The note's own 确定.
        {"finish",
         [this] {
             auto* window = HeadlessHost::mainWindow();
             auto areas = HeadlessHost::findByClass<CEditAreaRT>(*window);
             ASSERT_FALSE(areas.empty());
             ASSERT_TRUE(HeadlessHost::tapView(*areas.front()->m_finishbtn()));
         }},
        // The position's map screen over the form, and back.
        {"map",
         [this] {
             auto* window = HeadlessHost::mainWindow();
             auto address = HeadlessHost::findViews(*window, [](UIView& v) {
                 return HeadlessHost::textOf(v).rfind("青禾市", 0) == 0 && HeadlessHost::isShown(v);
             });
             ASSERT_FALSE(address.empty());
             ASSERT_TRUE(HeadlessHost::tapView(*address.front()));
             playOk("wait 1\nsnapshot \"keys_visit_map.png\"\n");
             ASSERT_TRUE(showing("查看地图"));
             playOk("tap text \"关闭\"\nwait 1\n");
         }},
    };
    // The position is located before its address can be tapped.
    ASSERT_TRUE(untilServerAnswers(
        [] {
            auto* window = HeadlessHost::mainWindow();
            return !HeadlessHost::findViews(*window, [](UIView& v) {
                        return HeadlessHost::textOf(v).rfind("青禾市", 0) == 0;
                    }).empty();
        },
        30));
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // The note, low on the form, is typed into above the keyboard: the form scrolls up.
        tapRow("拜访备注");
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Keyboard::shared().isVisible());
        ASSERT_TRUE(Keyboard::type("陈列"));
        playOk("wait 1\nsnapshot \"keys_visit_typing_" + std::string(route.name) + ".png\"\n");
        EXPECT_EQ(form->contentInset().bottom, restingInsets.bottom + Keyboard::kHeight);
        EXPECT_GT(form->contentOffset().y, restingOffset.y) << "the note was moved up";
        EXPECT_FALSE(rowShows("门店")) << "the top row went up under the bar";

        route.hide();
        if (HasFatalFailure()) return;
        playOk("wait 1\nsnapshot \"keys_visit_after_" + std::string(route.name) + ".png\"\n");
        EXPECT_FALSE(Keyboard::shared().isVisible());
        ASSERT_EQ(page(), form);
        EXPECT_EQ(form->contentInset().top, restingInsets.top);
        EXPECT_EQ(form->contentInset().bottom, restingInsets.bottom);
        EXPECT_EQ(form->contentOffset().y, restingOffset.y);
        EXPECT_TRUE(rowShows("门店"));
        EXPECT_TRUE(rowShows("门头照片"));

        // A finger pulling the form down leaves its top where it is, and the store's row
        // still answers a tap with its picker.
        playOk("drag 160 200 to 160 380 steps 8\nwait 1\n");
        EXPECT_EQ(form->contentOffset().y, restingOffset.y);
        tapRow("门店");
        if (HasFatalFailure()) return;
        EXPECT_TRUE(showing("完成")) << "the store's picker";
        playOk("tap text \"完成\"\nwait 1\n");
    }
}

}  // namespace

// The visit's note at a desk: return starts a new line, and once the note is longer than its
// three lines the line typing goes to scrolls into sight, its caret with it.
TEST_F(DemoFormKeyboardTest, TheVisitNoteTakesNewLinesAndKeepsTheLineTypedInSight) {
    logIn();
    if (HasFatalFailure()) return;
    openFromTile("拜访管理", "门店拜访", "拜访备注");
    if (HasFatalFailure()) return;
    tapRow("拜访备注");
    if (HasFatalFailure()) return;
    auto* note = dynamic_cast<UITextView*>(UIResponder::currentFirstResponder());
    ASSERT_TRUE(note);
    const std::string lines[] = {"陈列整齐", "库存充足", "竞品降价", "店长反馈", "下周复访"};
    std::string typed;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        if (!typed.empty()) {
            ASSERT_TRUE(Keyboard::pressReturn());
            typed += "\n";
        }
        ASSERT_TRUE(Keyboard::type(line));
        typed += line;
        playOk("wait 0.2\n");
        EXPECT_EQ(note->text(), typed);
        // The caret, where typing goes, shows within the note.
        const CGRect caret = note->caret()->convertRectToView(note->caret()->bounds(), nullptr);
        const CGRect shown = note->convertRectToView(note->bounds(), nullptr);
        EXPECT_GE(CGRectGetMinY(caret), CGRectGetMinY(shown) - 0.5);
        EXPECT_LE(CGRectGetMaxY(caret), CGRectGetMaxY(shown) + 0.5);
    }
    playOk("snapshot \"keys_visit_note_lines.png\"\n");
}
