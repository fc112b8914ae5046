// Alerts and action sheets on screen: the alert's own window among the application's
// windows, what the boxes show, and touches on their buttons answering them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "AlertTestSupport.h"
#include "Dispatch.h"
#include "EventTestSupport.h"
#include "Keyboard.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIActionSheet.h"
#include "UIAlertView.h"
#include "UIButton.h"
#include "UILabel.h"
#include "UITextField.h"

namespace {

// The window alerts show in, or none.
UIWindow* alertWindow() {
    // Returns the first window of the application at alert level; the tests expect at most one.
    for (UIWindow* w : UIApplication::sharedApplication()->windows())
        if (w->windowLevel() == UIWindowLevelAlert) return w;
    return nullptr;
}

// The shown button of the tree whose title is the text.
UIButton* buttonTitled(UIView& root, const std::string& title) {
    // Returns the first button found with that title, or nullptr; titles are kept unique within
    // one box.
    for (UIButton* b : HeadlessHost::findByClass<UIButton>(root))
        if (b->currentTitle() == title) return b;
    return nullptr;
}

// The view's frame in its window's space.
CGRect frameInWindow(const UIView& view) {
    // Converting to nullptr maps the bounds into the window's space, so views in different boxes
    // can be compared.
    return view.convertRectToView(view.bounds(), nullptr);
}

// Whether some pixel of the rectangle (points) is darker than mid grey, or bluish.
bool anyPixel(const CGImage& image, CGRect rect, double scale,
              const std::function<bool(RGBA8)>& match) {
    // Point edges are scaled to pixel indexes and truncated: at scale 2 a rectangle from x 10 to
    // 20 points scans pixel columns 20 to 39. The scan stops at the first pixel the predicate
    // accepts.
    for (int y = int(rect.origin.y * scale); y < int(CGRectGetMaxY(rect) * scale); ++y)
        for (int x = int(rect.origin.x * scale); x < int(CGRectGetMaxX(rect) * scale); ++x)
            if (match(image.pixelAt(x, y))) return true;
    return false;
}
bool dark(RGBA8 p) {
    // Opaque enough (alpha above 200), with every channel below 100.
    return p.alpha > 200 && p.red < 100 && p.green < 100 && p.blue < 100;
}
bool tinted(RGBA8 p) {
    // Opaque enough, with blue above 200 and red below 150.
    return p.alpha > 200 && p.blue > 200 && p.red < 150;
}

class AlertScreenTest : public EventTest {
protected:
    // Each test starts with the keyboard and the record of alerts reset; TearDown clears the
    // record again before the base tear-down and resets the keyboard after it.
    void SetUp() override {
        EventTest::SetUp();
        Keyboard::shared().reset();
        UIAlertView::resetRecord();
    }
    void TearDown() override {
        UIAlertView::resetRecord();
        EventTest::TearDown();
        Keyboard::shared().reset();
    }
    std::shared_ptr<UIAlertView> makeAlert(std::string title, std::string message,
                                           std::string cancel, std::vector<std::string> others) {
        // Every alert of a test reports to the same delegate, which writes into log.
        return std::make_shared<UIAlertView>(std::move(title), std::move(message), delegate,
                                             std::move(cancel), std::move(others));
    }
    Log log;
    std::shared_ptr<AlertLog> delegate = std::make_shared<AlertLog>(log);
};

TEST_F(AlertScreenTest, AnAlertShowsInAWindowAboveTheKeyboardWithoutTakingKey) {
    // A first-responder field brings up the keyboard, so the alert's level can be checked against
    // the keyboard's window.
    auto field = std::make_shared<UITextField>(CGRectMake(10, 40, 200, 31));
    window->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    UIWindow* keyboardWindow = &Keyboard::shared().window();
    const auto before = UIApplication::sharedApplication()->windows();
    EXPECT_EQ(alertWindow(), nullptr);

    auto alert = makeAlert("更新", "有新版本，是否升级？", "取消", {"升级"});
    alert->show();
    UIWindow* shown = alertWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(alert->window(), shown);
    EXPECT_FALSE(shown->isHidden());
    // The alert window covers the whole 320 by 480 screen.
    EXPECT_GT(shown->windowLevel(), Keyboard::kWindowLevel);
    EXPECT_RECT_NEAR(shown->frame(), 0, 0, 320, 480);
    // In front of every window, the keyboard's included; the key window stays the
    // application's, and so do the keyboard and the host's main window.
    auto after = UIApplication::sharedApplication()->windows();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), shown);
    after.pop_back();
    EXPECT_EQ(after, before);
    EXPECT_EQ(after.back(), keyboardWindow);
    EXPECT_FALSE(shown->isKeyWindow());
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window.get());
    EXPECT_EQ(HeadlessHost::mainWindow(), window.get());
    EXPECT_TRUE(field->isFirstResponder());

    // What it shows, found as a person would look for it.
    UIView* title = HeadlessHost::findByText(*shown, "更新");
    UIView* message = HeadlessHost::findByText(*shown, "有新版本，是否升级？");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(HeadlessHost::isShown(*title));
    // The title is bold and the message not; of the buttons only the cancel title is bold.
    EXPECT_TRUE(dynamic_cast<UILabel&>(*title).font()->isBold());
    EXPECT_FALSE(dynamic_cast<UILabel&>(*message).font()->isBold());
    UIButton* cancel = buttonTitled(*shown, "取消");
    UIButton* upgrade = buttonTitled(*shown, "升级");
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(upgrade, nullptr);
    EXPECT_TRUE(cancel->titleLabel()->font()->isBold());
    EXPECT_FALSE(upgrade->titleLabel()->font()->isBold());

    // The picture: dim backdrop, a white box in the middle, dark title text, tinted
    // button titles.
    const std::string path = Snapshot::save(*shown, "alert-two-buttons");
    EXPECT_FALSE(path.empty());
    // Rendered at scale 2, so points are doubled to index pixels: pixel (10, 10) is point (5, 5),
    // on the backdrop outside the box.
    CGImageRef image = Snapshot::renderView(*shown, 2);
    ASSERT_TRUE(image);
    const RGBA8 backdrop = image->pixelAt(10, 10);
    EXPECT_EQ(backdrop.red, 0);
    EXPECT_NEAR(backdrop.alpha, 102, 1);
    const CGRect box = frameInWindow(*title->superview());
    // The box is centred on the 320 by 480 screen, at (160, 240), and 270 points wide; a point 6
    // in and 30 down from its corner is opaque white.
    EXPECT_NEAR(CGRectGetMidX(box), 160, 1);
    EXPECT_NEAR(CGRectGetMidY(box), 240, 1);
    EXPECT_NEAR(box.size.width, 270, 1e-6);
    EXPECT_EQ(image->pixelAt(int((box.origin.x + 6) * 2), int((box.origin.y + 30) * 2)),
              (RGBA8{255, 255, 255, 255}));
    EXPECT_TRUE(anyPixel(*image, frameInWindow(*title), 2, dark));
    EXPECT_TRUE(anyPixel(*image, frameInWindow(*cancel), 2, tinted));
    EXPECT_TRUE(anyPixel(*image, frameInWindow(*upgrade), 2, tinted));
    field->resignFirstResponder();
}

TEST_F(AlertScreenTest, TouchesOnButtonsAnswerWithTheirIndexes) {
    struct Case {
        const char* name;
        std::string cancel;
        std::vector<std::string> others;
        // Rows from top, each holding button titles left to right.
        std::vector<std::vector<std::string>> rows;
    };
    const Case cases[] = {
        {"cancel only", "确定", {}, {{"确定"}}},
        {"one other", "", {"好"}, {{"好"}}},
        {"cancel and other side by side", "取消", {"升级"}, {{"取消", "升级"}}},
        {"two others side by side", "", {"是", "否"}, {{"是", "否"}}},
        {"three stacked, cancel last", "取消", {"拍照", "相册"}, {{"拍照"}, {"相册"}, {"取消"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> titles;
        // The cancel title, when there is one, comes first and the others follow, so a title's
        // position is the index its button answers; in the stacked case cancel is index 0 though
        // it shows last.
        if (!c.cancel.empty()) titles.push_back(c.cancel);
        titles.insert(titles.end(), c.others.begin(), c.others.end());
        // Where each title shows.
        {
            auto alert = makeAlert("标题", "内容", c.cancel, c.others);
            alert->show();
            ASSERT_NE(alertWindow(), nullptr);
            CGFloat lastY = -1;
            // Rows must go down the box, and titles within a row share one y and go left to right;
            // -1 starts both comparisons below any frame.
            for (const auto& row : c.rows) {
                CGFloat lastX = -1;
                const CGFloat y = frameInWindow(*buttonTitled(*alertWindow(), row[0])).origin.y;
                EXPECT_GT(y, lastY);
                for (const auto& t : row) {
                    UIButton* b = buttonTitled(*alertWindow(), t);
                    ASSERT_NE(b, nullptr) << t;
                    const CGRect f = frameInWindow(*b);
                    EXPECT_NEAR(f.origin.y, y, 1e-6) << t;
                    EXPECT_GT(f.origin.x, lastX) << t;
                    lastX = f.origin.x;
                }
                lastY = y;
            }
            // Dismissing by code clears this alert before the touches below.
            alert->dismissWithClickedButtonIndex(0, false);
        }
        // A touch on each button answers its index: clicked, will, did, in that order.
        for (size_t i = 0; i < titles.size(); ++i) {
            SCOPED_TRACE(titles[i]);
            log.clear();
            // -9 is no button's index, so a completion that never ran shows up.
            long completed = -9;
            auto alert = makeAlert("标题", "内容", c.cancel, c.others);
            alert->setCompletion([&](long index) { completed = index; });
            alert->show();
            UIButton* b = buttonTitled(*alertWindow(), titles[i]);
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(HeadlessHost::tapView(*b));
            const std::string n = std::to_string(i);
            EXPECT_EQ(log, (Log{"clicked " + n, "will " + n, "did " + n}));
            EXPECT_EQ(completed, static_cast<long>(i));
            EXPECT_FALSE(alert->isVisible());
            EXPECT_EQ(alertWindow(), nullptr);
        }
    }
}

TEST_F(AlertScreenTest, QueuedAlertsShowOneAtATimeAndTheWindowGoesWithTheLast) {
    const auto before = UIApplication::sharedApplication()->windows();
    auto first = makeAlert("文件不存在！", "", "确定", {});
    auto second = makeAlert("更新", "有新版本", "取消", {"升级"});
    // The second show waits behind the first: only the first has the window, and the second's text
    // is not on screen.
    first->show();
    second->show();
    UIWindow* shown = alertWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(first->window(), shown);
    EXPECT_EQ(second->window(), nullptr);
    EXPECT_EQ(HeadlessHost::findByText(*shown, "更新"), nullptr);
    // A touch outside the box lands on the backdrop and answers nothing.
    HeadlessHost::tap({5, 5}, shown);
    EXPECT_TRUE(log.empty());

    // Answering the first puts the second in the alert window; the first's button is gone from it.
    ASSERT_TRUE(HeadlessHost::tapView(*buttonTitled(*shown, "确定")));
    EXPECT_EQ(log, (Log{"clicked 0", "will 0", "did 0"}));
    shown = alertWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_EQ(second->window(), shown);
    EXPECT_NE(HeadlessHost::findByText(*shown, "有新版本"), nullptr);
    EXPECT_EQ(buttonTitled(*shown, "确定"), nullptr);

    log.clear();
    ASSERT_TRUE(HeadlessHost::tapView(*buttonTitled(*shown, "升级")));
    EXPECT_EQ(log, (Log{"clicked 1", "will 1", "did 1"}));
    EXPECT_EQ(alertWindow(), nullptr);
    // With the last alert answered, the window list is back as it was and the key window is
    // unchanged.
    EXPECT_EQ(UIApplication::sharedApplication()->windows(), before);
    EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window.get());

    // An alert answered by code while queued leaves the front one on screen.
    first->show();
    second->show();
    second->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(first->window(), alertWindow());
    // A reset lets go of the queue: the alert leaves the screen without being answered.
    log.clear();
    UIAlertView::resetRecord();
    EXPECT_EQ(alertWindow(), nullptr);
    EXPECT_EQ(first->window(), nullptr);
    EXPECT_TRUE(log.empty());
}

TEST_F(AlertScreenTest, TheBoxFollowsTheScreenAndKeepsItsButtonsOnIt) {
    struct Case {
        const char* name;
        CGSize screen;
        std::string title;
        std::string message;
        std::vector<std::string> others;
    };
    const std::string longText(3000, 'x');
    const Case cases[] = {
        {"taller screen", {375, 667}, "提示", "内容", {"好"}},
        {"no buttons", {320, 480}, "请稍候", "正在上传", {}},
        {"message too long", {320, 480}, "提示", longText, {"好", "再看看", "不要"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets the main screen size at scale 2 before showing, and the alert window
        // follows it.
        UIScreen::configureMainScreen(c.screen, 2);
        // No cancel title, so the buttons on screen are exactly the others.
        auto alert = makeAlert(c.title, c.message, "", c.others);
        alert->show();
        UIWindow* shown = alertWindow();
        ASSERT_NE(shown, nullptr);
        EXPECT_RECT_NEAR(shown->frame(), 0, 0, c.screen.width, c.screen.height);
        UIView* title = HeadlessHost::findByText(*shown, c.title);
        ASSERT_NE(title, nullptr);
        const CGRect box = frameInWindow(*title->superview());
        EXPECT_NEAR(CGRectGetMidX(box), c.screen.width / 2, 1);
        // Even with the 3000-character message the box stays on the screen and holds every button.
        EXPECT_GE(box.origin.y, 0);
        EXPECT_LE(CGRectGetMaxY(box), c.screen.height);
        EXPECT_EQ(HeadlessHost::findByClass<UIButton>(*shown).size(), c.others.size());
        for (const auto& t : c.others) {
            UIButton* b = buttonTitled(*shown, t);
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(CGRectContainsRect(box, frameInWindow(*b)));
        }
        if (c.others.empty()) {
            // Title and message only: the box ends below the message.
            UIView* message = HeadlessHost::findByText(*shown, c.message);
            ASSERT_NE(message, nullptr);
            // Without buttons the box ends 20 points below the message, and answerVisibleAlert(0,
            // 0) returns false for it.
            EXPECT_NEAR(CGRectGetMaxY(box) - CGRectGetMaxY(frameInWindow(*message)), 20, 1e-6);
            EXPECT_FALSE(UIAlertView::answerVisibleAlert(0, 0));
        }
        alert->dismissWithClickedButtonIndex(0, false);
        EXPECT_EQ(alertWindow(), nullptr);
    }
}

TEST_F(AlertScreenTest, AWorkersQuestionIsAnsweredByATouch) {
    WorkerQuestion question;
    question.ask();
    // The question's alert shows only once the main loop runs, so it runs until the alert window
    // appears, up to 5 seconds; the question stays open until the touch.
    ASSERT_TRUE(RunLoop::main().runUntil([] { return alertWindow() != nullptr; }, 5));
    EXPECT_FALSE(question.finished);
    UIButton* upgrade = buttonTitled(*alertWindow(), "升级");
    ASSERT_NE(upgrade, nullptr);
    ASSERT_TRUE(HeadlessHost::tapView(*upgrade));
    ASSERT_TRUE(question.waitForAnswer());
    // The touched button has index 1, and that is the worker's answer.
    EXPECT_EQ(question.answer, 1);
    EXPECT_EQ(alertWindow(), nullptr);
}

TEST_F(AlertScreenTest, ActionSheetRowsAnswerByTouch) {
    struct Case {
        const char* name;
        std::string title;
        std::string cancel;
        std::string destructive;
        std::vector<std::string> others;
    };
    const Case cases[] = {
        {"all kinds", "选择图片", "取消", "删除", {"拍照", "从手机相册选择"}},
        {"no title, no destructive", "", "取消", "", {"拍照"}},
        {"no cancel", "", "", "删除", {"拍照"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheetDelegate = std::make_shared<SheetLog>(log);
        // The probe is never shown; it gives the button count and each index's title, and a fresh
        // sheet is shown per index because a touch dismisses it.
        auto probe = std::make_shared<UIActionSheet>(c.title, sheetDelegate, c.cancel,
                                                     c.destructive, c.others);
        for (long i = 0; i < probe->numberOfButtons(); ++i) {
            const std::string title = probe->buttonTitleAtIndex(i);
            SCOPED_TRACE(title);
            log.clear();
            auto sheet = std::make_shared<UIActionSheet>(c.title, sheetDelegate, c.cancel,
                                                         c.destructive, c.others);
            sheet->showInView(window.get());
            UIButton* b = buttonTitled(*window, title);
            ASSERT_NE(b, nullptr);
            const CGRect f = frameInWindow(*b);
            // Each button is 304 points wide on the 320-point screen.
            EXPECT_NEAR(f.size.width, 304, 1e-6);
            if (i == sheet->cancelButtonIndex()) {
                // Apart at the bottom, bold.
                EXPECT_NEAR(CGRectGetMaxY(f), 480 - 8, 1e-6);
                EXPECT_TRUE(b->titleLabel()->font()->isBold());
            } else if (sheet->cancelButtonIndex() >= 0) {
                EXPECT_LE(CGRectGetMaxY(f), 480 - 8 - 44 - 8 + 1e-6);
            }
            const auto red = b->currentTitleColor()->cgColor();
            // Only the destructive index has the red title colour.
            EXPECT_EQ(red == UIColor::redColor()->cgColor(), i == sheet->destructiveButtonIndex());
            if (!c.title.empty()) {
                UIView* label = HeadlessHost::findByText(*window, c.title);
                ASSERT_NE(label, nullptr);
                EXPECT_LT(frameInWindow(*label).origin.y, f.origin.y);
            }
            if (i == 0) Snapshot::save(*window, std::string("action-sheet-") + c.name);
            ASSERT_TRUE(HeadlessHost::tapView(*b));
            const std::string n = std::to_string(i);
            EXPECT_EQ(log, (Log{"clicked " + n, "will " + n, "did " + n}));
            EXPECT_FALSE(sheet->isVisible());
            // The touch answers clicked, will, did with the index and leaves the host window
            // without subviews.
            EXPECT_TRUE(window->subviews().empty());
        }
    }
}

TEST_F(AlertScreenTest, AnAlertWithoutTextStartsWithItsButtons) {
    // Choosing a number to call: no title, no message, the numbers and 取消.
    auto alert =
        std::make_shared<UIAlertView>("", "", std::weak_ptr<UIAlertViewDelegate>(), "取消",
                                      std::vector<std::string>{"13800138100", "02086662000"});
    alert->show();
    ASSERT_NE(alertWindow(), nullptr);
    // Layout is forced so the frames read below are final.
    alertWindow()->layoutIfNeeded();
    UIButton* first = buttonTitled(*alertWindow(), "13800138100");
    ASSERT_NE(first, nullptr);
    // No empty band above the first row.
    EXPECT_NEAR(first->frame().origin.y, 0, 1e-6);
    // The buttons' parent starts with the first row at y 0 and holds three 44-point rows, 132
    // points: the two numbers and the cancel.
    EXPECT_NEAR(first->superview()->frame().size.height, 3 * 44, 1e-6);
    Snapshot::save(*alertWindow(), "alert-without-text");
    // Answering the alert takes it off screen before tear-down.
    alert->tapButtonAtIndex(0);
}

}  // namespace
