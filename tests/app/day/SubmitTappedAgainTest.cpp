// 提交 pressed again before the first press has done its work, on every demo form, against the
// demo enterprise on 127.0.0.1 in a fresh temporary home: two and three presses 0, 40, 80 and
// 120 ms apart on the clock, through the touch path of the desktop window (a press and a
// release of finger 0 at the button's centre). Each form reaches the demo enterprise exactly
// once, and the form closes to the tiles as after a single press: the tiles shown at their
// place and answering the next tap (the next round opens its form from them). Then the same in
// the desktop window under an X server: two mouse clicks on 提交 in one batch of window events.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CAffairBrowserViewController.h"
#include "CMainFrameController.h"
#include "CRichText.h"
#include "CRichTextFrameAtt.h"
#include "CRichTextViewController.h"
#include "DemoDayFixture.h"
#include "DesktopWindow.h"
#include "FileManager.h"
#include "HeadlessHost.h"
#include "ImageCodec.h"
#include "PrivateXServer.h"

using namespace shelltest;

namespace {

// A demo form: the group of its tile, a field that shows once its page is up, the table the
// demo enterprise records it in, and the values a person would have filled in.
struct TapAgainForm {
    const char* group;
    const char* title;
    const char* field;
    const char* table;
    std::vector<std::pair<const char*, const char*>> values;
    bool photo = false;
};

const std::vector<TapAgainForm>& tapAgainForms() {
    static const std::vector<TapAgainForm> forms = {
        {"无分类",
         "工作日报",
         "明日计划",
         "dailyreports",
         {{"day", "2026-12-13"}, {"done", "拜访门店三家"}, {"plan", "新品铺货"}}},
        {"订单管理",
         "订单录入",
         "送货日期",
         "orders",
         {{"storeid", "S002"}, {"productid", "P003"}, {"quantity", "12"}, {"price", "45.5"}}},
        {"拜访管理",
         "门店拜访",
         "拜访备注",
         "visits",
         {{"storeid", "S002"}, {"notes", "陈列整齐"}},
         true},
        {"市场信息",
         "竞品上报",
         "货架照片",
         "competitors",
         {{"storeid", "S004"}, {"brand", "康师傅"}, {"price", "3.5"}}},
    };
    return forms;
}

class SubmitTappedAgainTest : public DemoDayTest {
protected:
    void SetUp() override {
        startDemo({false, 0x2980B9, "door.png", {kFirstStoreLatitude, kFirstStoreLongitude}});
    }

    // The form screen on top of the affair browser.
    static std::shared_ptr<CRichTextViewController> formScreen() {
        auto main = CMainFrameController::GetMainFrameController();
        auto browser = main ? std::dynamic_pointer_cast<CAffairBrowserViewController>(
                                  main->getTopViewController())
                            : nullptr;
        return browser ? std::dynamic_pointer_cast<CRichTextViewController>(
                             browser->getTopViewController())
                       : nullptr;
    }

    // The values go in through the page's controls; the photo comes from the camera.
    void fill(const TapAgainForm& form) {
        const auto screen = formScreen();
        ASSERT_TRUE(screen && screen->m_rt()) << form.title;
        const auto model = screen->m_rt()->m_attribute();
        ASSERT_TRUE(model);
        for (const auto& [key, value] : form.values) model->SetValueFromKey(key, value);
        if (form.photo) {
            playOk("tap text \"点击拍照\"\nwait 1\ntap label \"拍照\"\nwait 2\n");
            ASSERT_FALSE(model->GetValueFromKey("photo").value_or("").empty());
        }
        playOk("wait 0.5\n");
    }

    // The tiles are the top screen, at their place, shown, and the window takes touches.
    static bool tilesShown() {
        auto main = CMainFrameController::GetMainFrameController();
        auto top = main ? main->getTopViewController() : nullptr;
        if (!top || top->view()->tag() != kTilesViewId) return false;
        if (main->findViewWithTag(kAffairBrowserViewID)) return false;
        return HeadlessHost::isShown(*top->view()) && top->view()->frame().origin.x == 0 &&
               main->view()->isUserInteractionEnabled() && top->view()->isUserInteractionEnabled();
    }

    // The 提交 button of the open form, where a finger presses it.
    static CGPoint submitPoint() {
        auto* window = HeadlessHost::mainWindow();
        UIView* button = window ? HeadlessHost::findByText(*window, "提交") : nullptr;
        return button ? HeadlessHost::centerInWindow(*button) : CGPointMake(-1, -1);
    }

    // Presses 提交 the times given, the gap apart on the clock, then waits for the tiles and
    // for the demo enterprise to hold the form.
    void submitPressedAgain(const TapAgainForm& form, int presses, double gap) {
        openFromTile(form.group, form.title, form.field);
        if (HasFatalFailure()) return;
        fill(form);
        if (HasFatalFailure()) return;
        const size_t before = server->rows(form.table).size();
        const CGPoint point = submitPoint();
        ASSERT_GE(point.x, 0) << "no 提交 on " << form.title;
        for (int i = 0; i < presses; ++i) {
            if (i > 0 && gap > 0) RunLoop::main().runFor(gap);
            HeadlessHost::touchDown(point, 0, HeadlessHost::mainWindow());
            HeadlessHost::touchUp(0);
        }
        ASSERT_TRUE(alternately(tilesShown, 10))
            << form.title << ": the form did not close to the tiles; top " << topViewTag() << " "
            << testing::PrintToString(alertMessages());
        const bool delivered =
            alternately([&] { return server->rows(form.table).size() > before; }, 30);
        if (!delivered)
            for (const auto& line : console.lines()) ADD_FAILURE() << line;
        ASSERT_TRUE(delivered) << form.title;
        EXPECT_EQ(server->rows(form.table).size(), before + 1)
            << form.title << " pressed " << presses << " times " << gap * 1000 << " ms apart";
    }
};

class SubmitTappedAgainOnForm : public SubmitTappedAgainTest,
                                public testing::WithParamInterface<size_t> {};

TEST_P(SubmitTappedAgainOnForm, ReachesTheDemoEnterpriseOnceAndClosesToTheTiles) {
    const TapAgainForm& form = tapAgainForms()[GetParam()];
    logIn();
    if (HasFatalFailure()) return;
    const size_t before = server->rows(form.table).size();
    size_t rounds = 0;
    for (const int presses : {2, 3}) {
        for (const double gap : {0.0, 0.040, 0.080, 0.120}) {
            SCOPED_TRACE(std::string(form.title) + " × " + std::to_string(presses) + ", " +
                         std::to_string(int(gap * 1000)) + " ms");
            submitPressedAgain(form, presses, gap);
            if (HasFatalFailure()) return;
            ++rounds;
        }
    }
    // A late second sheet would still be in the send queue: the queue has time to send it.
    alternately([] { return false; }, 3);
    EXPECT_EQ(server->rows(form.table).size(), before + rounds);
    playOk(std::string("snapshot \"tapagain_") + form.table + "_tiles.png\"\n");
}

INSTANTIATE_TEST_SUITE_P(DemoForms, SubmitTappedAgainOnForm, testing::Values(0, 1, 2, 3),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(tapAgainForms()[info.param].table);
                         });

// The share of the screenshot's pixels that are not white.
double inkOf(const std::string& png) {
    const Data bytes = FileManager::readFile(png).value_or(Data{});
    const CGImageRef image = decodeImage(bytes.data(), bytes.size());
    if (!image || image->width() == 0 || image->height() == 0) return 0;
    size_t ink = 0;
    for (int y = 0; y < image->height(); ++y)
        for (int x = 0; x < image->width(); ++x)
            if (image->pixelAt(x, y) != RGBA8{255, 255, 255, 255}) ++ink;
    return double(ink) / (double(image->width()) * double(image->height()));
}

TEST_F(SubmitTappedAgainTest, TwoClicksOnSubmitInTheDesktopWindowSendOnceAndTheWindowAnswers) {
    XServer x;
    if (!x.ready()) GTEST_SKIP() << "no X server could start (Xvfb missing?)";
    std::string why;
    auto desktop = DesktopWindow::open("submit twice", 1.0, &why);
    if (!desktop) GTEST_SKIP() << "no desktop window: " << why;
    // Pumps the window a round at a time: its events, the main loop while the server answers
    // (the clock standing still), then a tenth of a second on the clock.
    auto pumpUntil = [&](const std::function<bool()>& done, int rounds) {
        for (int i = 0; i < rounds && !done(); ++i) {
            desktop->pump();
            untilServerAnswers(done, 0.1);
            Clock::advance(0.1);
        }
        desktop->pump();
        return done();
    };
    logIn();
    if (HasFatalFailure()) return;
    const TapAgainForm& form = tapAgainForms()[0];
    openFromTile(form.group, form.title, form.field);
    if (HasFatalFailure()) return;
    fill(form);
    if (HasFatalFailure()) return;
    pumpUntil([] { return false; }, 3);
    const size_t before = server->rows(form.table).size();
    const CGPoint point = submitPoint();
    ASSERT_GE(point.x, 0);
    // Both clicks wait in the window's queue: they reach the form in one batch, before the
    // first run of the item has started on its thread.
    desktop->injectClick(point);
    desktop->injectClick(point);
    ASSERT_TRUE(pumpUntil(tilesShown, 100)) << "top " << topViewTag();
    ASSERT_TRUE(pumpUntil([&] { return server->rows(form.table).size() > before; }, 300));
    pumpUntil([] { return false; }, 30);
    EXPECT_EQ(server->rows(form.table).size(), before + 1);

    const std::string shot = Snapshot::directory() + "/tapagain_window_tiles.png";
    ASSERT_TRUE(desktop->screenshot(shot));
    EXPECT_GT(inkOf(shot), 0.1) << "the window is blank: " << shot;
    // The window answers: a click on the form's tile opens the form again.
    pumpUntil([] { return false; }, 10);
    auto* window = HeadlessHost::mainWindow();
    ASSERT_TRUE(pumpUntil(
        [&] {
            return HeadlessHost::findByAccessibilityLabel(*window, form.title) ||
                   showing(form.title);
        },
        50));
    UIView* tile = HeadlessHost::findByAccessibilityLabel(*window, form.title);
    if (!tile) tile = HeadlessHost::findByText(*window, form.title);
    ASSERT_TRUE(tile);
    desktop->injectClick(HeadlessHost::centerInWindow(*tile));
    EXPECT_TRUE(pumpUntil([&] { return showing(form.field); }, 100))
        << "a click on the tiles opened nothing";
    EXPECT_TRUE(desktop->screenshot(Snapshot::directory() + "/tapagain_window_reopened.png"));
}

}  // namespace
