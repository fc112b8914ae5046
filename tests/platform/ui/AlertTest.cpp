// Alerts: button indexes, answers by a test through the record, the delegate's order, the
// block-based alert and the blocking question of a worker thread.

#include <gtest/gtest.h>

#include <atomic>

#include "AlertTestSupport.h"
#include "Dispatch.h"
#include "RunLoop.h"
#include "UIAlertView.h"
#include "ViewTestSupport.h"

namespace {

// Resets the class-wide alert record both before and after each test, so alerts shown, still
// visible or left unanswered by one test never reach the next; the teardown reset also ends any
// blocking question still waiting (see the forgotten-alert test).
class AlertTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        UIAlertView::resetRecord();
    }
    void TearDown() override {
        UIAlertView::resetRecord();
        ViewTest::TearDown();
    }
    // Shared by every AlertLog the tests create; the delegate keeps only a reference, and this
    // member outlives the test body that owns the delegate.
    Log log;
};

// Table of constructor inputs: an empty cancel title means no cancel button, so its index is -1,
// and a cancel button always takes index 0 ahead of the others. For example, "others only" yields
// cancelIndex -1 and firstOther 0, while "added later" counts a button added after construction as
// the first other button, at index 1.
TEST_F(AlertTest, ButtonIndexesPutCancelFirst) {
    struct Case {
        const char* name;
        std::string cancel;
        std::vector<std::string> others;
        std::vector<std::string> added;
        std::vector<std::string> titles;
        long cancelIndex;
        long firstOther;
    };
    const Case cases[] = {
        {"cancel and others", "取消", {"确定", "更多"}, {}, {"取消", "确定", "更多"}, 0, 1},
        {"others only", "", {"确定", "更多"}, {}, {"确定", "更多"}, -1, 0},
        {"cancel only", "确定", {}, {}, {"确定"}, 0, -1},
        {"added later", "取消", {}, {"升级"}, {"取消", "升级"}, 0, 1},
        {"no buttons", "", {}, {}, {}, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty weak_ptr gives the alert no delegate; these cases check only titles and
        // indexes.
        auto alert = std::make_shared<UIAlertView>("t", "m", std::weak_ptr<UIAlertViewDelegate>{},
                                                   c.cancel, c.others);
        // The new button's index is the count before it (read first: the order in which
        // arguments are evaluated differs between compilers).
        for (const auto& t : c.added) {
            const long count = alert->numberOfButtons();
            EXPECT_EQ(alert->addButtonWithTitle(t), count);
        }
        // An ASSERT rather than an EXPECT, so the loop below never indexes past the alert's
        // buttons.
        ASSERT_EQ(alert->numberOfButtons(), static_cast<long>(c.titles.size()));
        for (size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(alert->buttonTitleAtIndex(static_cast<long>(i)), c.titles[i]);
        // An index past the last button gives an empty title rather than failing.
        EXPECT_EQ(alert->buttonTitleAtIndex(99), "");
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
    }
}

// Answers go by position in visibleAlerts and a button index, not by tag or pointer; shown order
// decides position.
TEST_F(AlertTest, ATestAnswersShownAlertsByPosition) {
    auto delegate = std::make_shared<AlertLog>(log);
    auto first = std::make_shared<UIAlertView>("文件不存在！", "", delegate, "确定",
                                               std::vector<std::string>{});
    auto second = std::make_shared<UIAlertView>("更新", "有新版本", delegate, "取消",
                                                std::vector<std::string>{"升级"});
    first->setTag(1);
    first->show();
    second->show();
    // Showing an alert that is already visible does not list it a second time: the count stays 2.
    second->show();
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 2u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->title(), "文件不存在！");

    // Position 1 is the second alert, which has only two buttons, so index 2 is refused; position
    // 2 does not exist.
    EXPECT_FALSE(UIAlertView::answerVisibleAlert(1, 2));
    EXPECT_FALSE(UIAlertView::answerVisibleAlert(2, 0));
    EXPECT_TRUE(UIAlertView::answerVisibleAlert(1, 1));
    // A test's answer reaches the delegate as click, then will-dismiss, then did-dismiss; "did"
    // lacks " visible", so the alert has left the visible list before that call.
    EXPECT_EQ(log, (Log{"clicked 1", "will 1", "did 1"}));
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(UIAlertView::visibleAlerts()[0]->tag(), 1);

    log.clear();
    // A dismissal by code skips the click callback and reports only will and did.
    first->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(log, (Log{"will 0", "did 0"}));
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // Every alert shown stays in shownAlerts after it is dismissed, and the repeated show added no
    // second entry.
    EXPECT_EQ(UIAlertView::shownAlerts().size(), 2u);
    // Not shown any more: taps and dismissals do nothing.
    log.clear();
    first->tapButtonAtIndex(0);
    first->dismissWithClickedButtonIndex(0, true);
    EXPECT_TRUE(log.empty());
}

// An alert with no buttons cannot be answered by a test, since there is no button 0, yet code may
// still dismiss it with index 0.
TEST_F(AlertTest, AnAlertWithoutButtonsIsDismissedByCode) {
    // Starts at -5 so that any call of the completion, even with 0, is visible.
    long completed = -5;
    auto alert = std::make_shared<UIAlertView>("请稍候", "", std::weak_ptr<UIAlertViewDelegate>{},
                                               "", std::vector<std::string>{});
    alert->setCompletion([&](long index) { completed = index; });
    alert->show();
    EXPECT_FALSE(UIAlertView::answerVisibleAlert(0, 0));
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(alert->isVisible());
}

// A delegate that asks for another dismissal from inside willDismiss: the nested call is ignored,
// so only one will/did pair is logged and it carries the first index.
TEST_F(AlertTest, ADismissalFromWillDismissIsIgnored) {
    struct Redismissing : AlertLog {
        using AlertLog::AlertLog;
        void alertViewWillDismiss(UIAlertView& alert, long i) override {
            AlertLog::alertViewWillDismiss(alert, i);
            // If this took effect the log would also hold "will 1" and "did 1".
            alert.dismissWithClickedButtonIndex(i + 1, false);
        }
    };
    auto delegate = std::make_shared<Redismissing>(log);
    auto alert = std::make_shared<UIAlertView>("提示", "", delegate, "取消",
                                               std::vector<std::string>{"确定"});
    alert->show();
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(log, (Log{"will 0", "did 0"}));
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // Shown again, it can be dismissed again.
    alert->show();
    // On the second cycle the nested request, now with index 2, is ignored again.
    alert->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(log, (Log{"will 0", "did 0", "will 1", "did 1"}));
}

// runBlocking on a worker blocks until someone answers; the main run loop is spun, for at most 5
// s, until the worker's alert appears.
TEST_F(AlertTest, AWorkerWaitsForTheAnswerOfATest) {
    WorkerQuestion question;
    question.ask();
    ASSERT_TRUE(RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 5));
    // The worker is still blocked while the alert is unanswered.
    EXPECT_FALSE(question.finished);
    auto alert = UIAlertView::visibleAlerts().front();
    EXPECT_EQ(alert->message(), "有新版本，是否升级？");
    // Position 0 is the only visible alert; button 1 is its single other button, after cancel at
    // 0.
    EXPECT_TRUE(UIAlertView::answerVisibleAlert(0, 1));
    ASSERT_TRUE(question.waitForAnswer());
    EXPECT_EQ(question.answer, 1);
}

// With an automatic answer set, runBlocking returns it without any test answering, even 7, which
// lies beyond the alert's two buttons.
TEST_F(AlertTest, BlockingAlertsTakeTheAutomaticAnswer) {
    struct Case {
        long automatic;
        long expected;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.automatic);
        UIAlertView::setAutomaticAnswer(c.automatic);
        // Starts at -9 so a question that never returned cannot pass for a real answer.
        std::atomic<long> answer{-9};
        std::atomic<bool> finished{false};
        // The lambda captures answer and finished by reference; the run loop below spins until
        // finished is set.
        DispatchQueue::global()->async([&] {
            answer = UIAlertView::runBlocking("t", "m", "取消", {"好"});
            finished = true;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished.load(); }, 5));
        EXPECT_EQ(answer, c.expected);
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
        // From the main thread the same question does not deadlock.
        EXPECT_EQ(UIAlertView::runBlocking("t", "m", "取消", {"好"}), c.expected);
    }
    // Each of the three rounds shows one alert from the worker and one from the main thread: 3 × 2
    // = 6.
    EXPECT_EQ(UIAlertView::shownAlerts().size(), 6u);
}

// Nobody answers the worker's alert here; the reset releases it instead.
TEST_F(AlertTest, ABlockingQuestionWhoseAlertIsForgottenEndsWithoutAnAnswer) {
    WorkerQuestion question;
    question.ask();
    ASSERT_TRUE(RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 5));
    // A reset lets go of the alert nobody answered: the worker must not wait for ever.
    UIAlertView::resetRecord();
    ASSERT_TRUE(question.waitForAnswer());
    // -1 is what runBlocking returns when its alert goes away without an answer.
    EXPECT_EQ(question.answer, -1);
}

// Asked on the main thread with no automatic answer and no one to answer, runBlocking returns -1,
// and its alert leaves the screen but stays in shownAlerts.
TEST_F(AlertTest, AnUnansweredQuestionOnTheMainThreadTakesItsAlertAlong) {
    EXPECT_EQ(UIAlertView::runBlocking("t", "m", "取消", {"好"}), -1);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    ASSERT_EQ(UIAlertView::shownAlerts().size(), 1u);
    EXPECT_FALSE(UIAlertView::shownAlerts().front()->isVisible());
}

}  // namespace
