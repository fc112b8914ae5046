// 提交 pressed again while its item still runs, and a form screen told to go back twice: the
// demo's daily report served by the loopback enterprise in its browser over the catalogue,
// pressed through the window's touch path (finger 0 down and up at the button) two and three
// times 0, 40, 80 and 120 ms apart on the clock. One sheet is queued, the screen closes once
// and the catalogue comes back at its place; a second return, or one from a screen that is on
// no stack any more, moves nothing.

#include <filesystem>

#include "CCommonIndex.h"
#include "CRichTextMenu.h"
#include "CSendQueueManager.h"
#include "FileManager.h"
#include "FormFlowTestSupport.h"
#include "TestPaths.h"

namespace {

using namespace formscreen;

constexpr uint8_t kSubmitOnceDaily = 130;

std::string submitOnceDefinition(const std::string& relative) {
    const Data bytes = FileManager::readFile(testSourcePath(relative)).value_or(Data{});
    return std::string(bytes.begin(), bytes.end());
}

const std::map<uint8_t, std::string>& submitOnceForms() {
    static const std::map<uint8_t, std::string> forms = {
        {kSubmitOnceDaily, submitOnceDefinition("resources/demo/forms/dailyreport.xml")}};
    return forms;
}

class FormSubmitOnceTest : public formflow::QueuedFormFlowTest {
protected:
    void SetUp() override {
        QueuedFormFlowTest::SetUp();
        ASSERT_FALSE(submitOnceForms().at(kSubmitOnceDaily).empty());
    }
    const std::map<uint8_t, std::string>& servedForms() const override { return submitOnceForms(); }
    // The catalogue is back: the only screen over the main frame's bottom, at its place,
    // shown, and the frame takes touches.
    bool catalogueBack() const {
        return mainFrame->getTopViewController() == catalogue &&
               !mainFrame->findViewWithTag(kAffairBrowserViewID) &&
               catalogue->view()->frame().origin.x == 0 &&
               HeadlessHost::isShown(*catalogue->view()) &&
               mainFrame->view()->isUserInteractionEnabled();
    }
    // The daily report opened and filled in.
    std::shared_ptr<RecordingFormScreen> openFilled() {
        context()->setM_bIsoffline(false);
        auto screen = open(kSubmitOnceDaily);
        if (!screen) return nullptr;
        // The sheets wait in the send queue: the client is offline.
        context()->setM_bIsoffline(true);
        const auto model = screen->m_rt()->m_attribute();
        model->SetValueFromKey("day", "2026-12-13");
        model->SetValueFromKey("done", "拜访门店三家");
        RunLoop::main().runPending();
        return screen;
    }
    // The screen's item has sent it back: the browser slides out, the slide ends and the
    // catalogue is back. Every run that was started ends before the screen can go: once it
    // has gone, no second sheet can come any more.
    ::testing::AssertionResult closed(std::shared_ptr<RecordingFormScreen> screen) {
        const std::weak_ptr<RecordingFormScreen> gone = screen;
        screen.reset();
        if (!waitFor([&] {
                const auto shown = browser();
                return !shown || shown->isSlidingOut();
            }))
            return ::testing::AssertionFailure() << "the browser did not slide out; alerts "
                                                 << ::testing::PrintToString(alertTexts());
        slide();
        if (!catalogueBack()) return ::testing::AssertionFailure() << "the catalogue is not back";
        if (!waitFor([&] { return gone.expired(); }))
            return ::testing::AssertionFailure() << "the screen stays";
        return ::testing::AssertionSuccess();
    }
    static std::vector<std::string> alertTexts() {
        std::vector<std::string> texts;
        for (const auto& alert : UIAlertView::shownAlerts()) texts.push_back(alert->message());
        return texts;
    }
    static CGPoint submitPoint(const std::shared_ptr<RecordingFormScreen>& screen) {
        UIView* button = HeadlessHost::findByText(*screen->view(), "提交");
        return button ? HeadlessHost::centerInWindow(*button) : CGPointMake(-1, -1);
    }
};

TEST_F(FormSubmitOnceTest, SubmitPressedAgainQueuesOneSheetAndClosesOnce) {
    struct Case {
        int presses;
        double gap;
    };
    const Case cases[] = {{2, 0}, {2, 0.040}, {2, 0.080}, {2, 0.120},
                          {3, 0}, {3, 0.040}, {3, 0.080}, {3, 0.120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.presses) + " presses " + std::to_string(int(c.gap * 1000)) +
                     " ms apart");
        auto screen = openFilled();
        ASSERT_TRUE(screen);
        const size_t before = submissions();
        const CGPoint point = submitPoint(screen);
        ASSERT_GE(point.x, 0) << "no 提交";
        for (int i = 0; i < c.presses; ++i) {
            if (i > 0 && c.gap > 0) RunLoop::main().runFor(c.gap);
            HeadlessHost::touchDown(point, 0, window.get());
            HeadlessHost::touchUp(0);
            // From the first press on the item runs: the button chooses nothing more.
            EXPECT_TRUE(screen->isRunningMenuItem() || screen->isMovingOut());
        }
        // Every run that was started ends before the screen can go: when it has gone, no
        // second sheet can come any more.
        ASSERT_TRUE(closed(std::move(screen)));
        EXPECT_EQ(submissions(), before + 1);
    }
}

TEST_F(FormSubmitOnceTest, ASecondReturnAndAReturnFromAClosedScreenMoveNothing) {
    auto screen = openFilled();
    ASSERT_TRUE(screen);
    // Twice before the slide has ended: one slide, the catalogue back at its place.
    screen->ReturnPrevView();
    EXPECT_TRUE(screen->isMovingOut());
    screen->ReturnPrevView();
    slide();
    EXPECT_TRUE(catalogueBack());
    EXPECT_TRUE(HeadlessHost::isShown(*catalogue->view()));
    // The screen is on no stack any more: going back from it takes nothing else out.
    screen->ReturnPrevView();
    screen->RichTextMenuReturnPrevViewFinish(*std::make_shared<CRichTextMenu>());
    RunLoop::main().runPending();
    slide();
    EXPECT_TRUE(catalogueBack());
    EXPECT_EQ(mainFrame->arVclmaintain().size(), 1u);

    // The browser asked twice to close while it slides out: it slides once.
    auto again = openFilled();
    ASSERT_TRUE(again);
    const auto shown = browser();
    ASSERT_TRUE(shown);
    shown->switchViewPrev(kAffairBrowserViewID, nullptr);
    EXPECT_TRUE(shown->isSlidingOut());
    shown->switchViewPrev(kAffairBrowserViewID, nullptr);
    slide();
    EXPECT_TRUE(catalogueBack());
    // And a browser that is no longer on top of its container closes nothing.
    shown->switchViewPrev(kAffairBrowserViewID, nullptr);
    slide();
    EXPECT_TRUE(catalogueBack());
}

TEST_F(FormSubmitOnceTest, AnotherItemIsChosenAgainOnceTheFirstHasEnded) {
    // An item that stays on the screen: once its run has ended the button runs it again.
    auto screen = openFilled();
    ASSERT_TRUE(screen);
    const auto model = screen->m_rt()->m_attribute();
    model->SetValueFromKey("done", "");
    const CGPoint point = submitPoint(screen);
    ASSERT_GE(point.x, 0);
    // The required field is empty: the run stops with the message and the form stays.
    HeadlessHost::touchDown(point, 0, window.get());
    HeadlessHost::touchUp(0);
    ASSERT_TRUE(waitAlert("请填写“今日工作”！"));
    ASSERT_TRUE(waitFor([&] { return !screen->isRunningMenuItem(); }));
    while (UIAlertView::answerVisibleAlert(0, 0)) RunLoop::main().runPending();
    RunLoop::main().runPending();
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(covers(screen), 0u);
    model->SetValueFromKey("done", "拜访门店三家");
    const size_t before = submissions();
    HeadlessHost::touchDown(point, 0, window.get());
    HeadlessHost::touchUp(0);
    EXPECT_TRUE(screen->isRunningMenuItem());
    ASSERT_TRUE(closed(std::move(screen)));
    EXPECT_EQ(submissions(), before + 1);
}

}  // namespace
