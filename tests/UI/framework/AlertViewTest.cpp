// Alerts: the shorthands from any thread, the main-thread and blocking variants, the
// click-block variant and the worker-thread class operations, answered as a person would.

#include <gtest/gtest.h>

#include <atomic>

#include "CAlertView.h"
#include "Dispatch.h"
#include "ScreenTestSupport.h"

namespace {

// Each test starts and ends with an empty alert record. TearDown answers button 0 on every alert
// still showing, so no worker thread is left blocked waiting into the next test.
class AlertViewTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        UIAlertView::resetRecord();
    }
    void TearDown() override {
        // The before-wait hook is static to CAlertView, so it is cleared here; otherwise a hook
        // that captured a local of a finished test could run during the next one.
        CAlertView::setBeforeWaitHookForTesting(nullptr);
        // Nothing may be left waiting for an answer.
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        UIAlertView::resetRecord();
        ScreenTest::TearDown();
    }
    // Spins the main run loop rather than sleeping, so that work posted to the main thread can run
    // while it waits. Returns false if count alerts are not visible within the limit of 5.
    static bool waitForAlerts(size_t count) {
        return RunLoop::main().runUntil(
            [&] { return UIAlertView::visibleAlerts().size() >= count; }, 5);
    }
    // Collects button titles in index order so a whole button layout can be compared with one
    // vector.
    static std::vector<std::string> buttonsOf(const UIAlertView& alert) {
        std::vector<std::string> out;
        for (long i = 0; i < alert.numberOfButtons(); ++i)
            out.push_back(alert.buttonTitleAtIndex(i));
        return out;
    }
};

// Declares through setResponds that it handles only the clicked-button call, and records each
// index it receives in order.
class RecordingAlertDelegate : public UIAlertViewDelegate {
public:
    RecordingAlertDelegate() { setResponds({UIAlertViewDelegateOp::ClickedButton}); }
    void alertView(UIAlertView&, long index) override { clicked.push_back(index); }
    std::vector<long> clicked;
};

// Declares only the did-dismiss call. For each call it records three things: the index passed,
// whether it ran on the main thread, and what the alert's own ButtonClickIndex held at that
// moment. Tests use the last one to check that the index is stored before the delegate hears it.
class RecordingCAlertDelegate : public CAlertViewDelegate {
public:
    RecordingCAlertDelegate() { setResponds({CAlertViewDelegateOp::DidDismissWithButtonIndex}); }
    void AlertViewDidDismissWithButtonIndex(CAlertView& alert, int index) override {
        answers.push_back(index);
        onMainThread.push_back(isMainThread());
        storedAtThatTime.push_back(alert.ButtonClickIndex());
    }
    std::vector<int> answers;
    std::vector<bool> onMainThread;
    std::vector<int> storedAtThatTime;
};

TEST_F(AlertViewTest, ShorthandsShowTheirTitlesAndButtonsFromAnyThread) {
    struct Row {
        const char* name;
        std::function<void()> call;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };
    // Each row pairs a shorthand call with the title, message and button titles it must produce.
    // The last row shows that empty texts still give an alert with one button.
    const std::vector<Row> rows = {
        {"error",
         [] { UIAlertViewExtend::showErrorMsg("网关没有应答"); },
         "错误",
         "网关没有应答",
         {"确定"}},
        {"info", [] { UIAlertViewExtend::showInfoMsg("已保存"); }, "提示", "已保存", {"确定"}},
        {"ask",
         [] { UIAlertViewExtend::showAskMsg("删除这条记录？", {}); },
         "询问",
         "删除这条记录？",
         {"取消", "确定"}},
        {"titled",
         [] { UIAlertViewExtend::showMessageWithTitle("版本", "已是最新"); },
         "版本",
         "已是最新",
         {"确定"}},
        {"nil texts", [] { UIAlertViewExtend::showMessageWithTitle("", ""); }, "", "", {"确定"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // From a worker: the call returns before anything is shown.
        std::atomic<bool> returned{false};
        // The worker's return and the alert are waited for separately. The worker must not block
        // on the alert, because nobody answers it until both waits are over.
        DispatchQueue::global()->async([&] {
            row.call();
            returned = true;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return returned.load(); }, 5));
        ASSERT_TRUE(waitForAlerts(1));
        auto alert = UIAlertView::visibleAlerts().front();
        EXPECT_EQ(alert->title(), row.title);
        EXPECT_EQ(alert->message(), row.message);
        EXPECT_EQ(buttonsOf(*alert), row.buttons);
        // Answering button 0 of the first alert removes it, so the record is empty again before
        // the next row.
        ASSERT_TRUE(UIAlertView::answerVisibleAlert(0, 0));
        EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    }
}

TEST_F(AlertViewTest, AskGivesTheDelegateZeroForCancelAndOneForOK) {
    auto delegate = std::make_shared<RecordingAlertDelegate>();
    // One delegate is reused for both answers, so its record must end as 0 then 1, in the order
    // the alerts were answered.
    for (long answer : {0L, 1L}) {
        UIAlertViewExtend::showAskMsg("提交订单？", delegate);
        ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);  // inline on the main thread
        UIAlertView::answerVisibleAlert(0, answer);
    }
    EXPECT_EQ(delegate->clicked, (std::vector<long>{0, 1}));
}

TEST_F(AlertViewTest, TheMainThreadVariantLivesUntilAnsweredAndTellsItsDelegate) {
    auto delegate = std::make_shared<RecordingCAlertDelegate>();
    // Only a weak pointer is kept here, so whether the alert stays alive depends on its own hold
    // alone.
    std::weak_ptr<CAlertView> weak =
        CAlertView::initWithAlertView("新版本", "现在更新？", delegate, "取消", {"更新", "稍后"});
    ASSERT_FALSE(weak.expired());  // nobody but the alert's own hold keeps it
    auto alert = UIAlertView::visibleAlerts().at(0);
    // The cancel title comes first, then the other titles in the order given.
    EXPECT_EQ(buttonsOf(*alert), (std::vector<std::string>{"取消", "更新", "稍后"}));
    // Answering index 2 reaches the delegate before this call returns, and ButtonClickIndex
    // already reads 2 while the delegate runs.
    UIAlertView::answerVisibleAlert(0, 2);
    EXPECT_EQ(delegate->answers, (std::vector<int>{2}));
    EXPECT_EQ(delegate->storedAtThatTime, (std::vector<int>{2}));
    // The weak pointer is checked only after a pass of the main loop, and by then the alert must
    // have released itself.
    RunLoop::main().runPending();
    EXPECT_TRUE(weak.expired());

    // Dismissed by code: the index given is the answer.
    auto kept = CAlertView::initWithAlertView("x", "y", delegate, "", {"a", "b"});
    // Dismissing from code sets ButtonClickIndex and reports to the same delegate as a tap does.
    kept->DismissWithClickedButtonIndex(1);
    EXPECT_EQ(kept->ButtonClickIndex(), 1);
    EXPECT_EQ(delegate->answers.back(), 1);

    // An alert without buttons, and a nil delegate, are fine.
    auto bare = CAlertView::initWithAlertView("", "", {}, "", {});
    ASSERT_TRUE(bare);
    // Index 0 is passed although the alert has no buttons at all, and the alert must still leave
    // the visible record.
    bare->DismissWithClickedButtonIndex(0);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());

    // Off the main thread it shows nothing.
    std::shared_ptr<CAlertView> fromWorker = std::make_shared<CAlertView>();
    std::atomic<bool> done{false};
    DispatchQueue::global()->async([&] {
        fromWorker = CAlertView::initWithAlertView("x", "y", delegate, "取消", {});
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
    EXPECT_FALSE(fromWorker);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// Two rows, tapping 1 and then 0. The answer starts at -7 and a null object gives -9, so neither
// can be mistaken for a real button index.
TEST_F(AlertViewTest, AWorkerWaitsForTheAnswerOfItsQuestion) {
    struct Row {
        long tapped;
        int expected;
    };
    for (const Row& row : {Row{1, 1}, Row{0, 0}}) {
        SCOPED_TRACE(row.tapped);
        auto delegate = std::make_shared<RecordingCAlertDelegate>();
        std::atomic<bool> done{false};
        std::atomic<int> answer{-7};
        // The worker blocks inside initWithSuspendThreadAlertView until the main thread answers,
        // then reads the index from the object it gets back.
        DispatchQueue::global()->async([&] {
            auto object = CAlertView::initWithSuspendThreadAlertView("上传", "网络较慢，继续上传？",
                                                                     delegate, "取消", {"继续"});
            answer = object ? object->ButtonClickIndex() : -9;
            done = true;
        });
        ASSERT_TRUE(waitForAlerts(1));
        EXPECT_FALSE(done.load());  // still waiting
        UIAlertView::answerVisibleAlert(0, row.tapped);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
        EXPECT_EQ(answer.load(), row.expected);
        // The delegate heard it on the main thread before the worker resumed.
        EXPECT_EQ(delegate->answers, (std::vector<int>{row.expected}));
        EXPECT_EQ(delegate->onMainThread, (std::vector<bool>{true}));
    }
}

// The hook holds the worker on a semaphore until the main thread has answered, forcing the order
// answer first, wait second. The worker must then finish with index 1 instead of waiting for an
// answer that has already come.
TEST_F(AlertViewTest, AnAnswerBeforeTheWorkerWaitsDoesNotBlockIt) {
    DispatchSemaphore answered(0);
    CAlertView::setBeforeWaitHookForTesting([&] { answered.wait(); });
    std::atomic<bool> done{false};
    std::atomic<int> answer{-7};
    DispatchQueue::global()->async([&] {
        CAlertView::InitWithSuspendThreadAlertView("同步", "覆盖本地数据？", "取消", {"覆盖"},
                                                   [&](int index) {
                                                       answer = index;
                                                       done = true;
                                                   });
    });
    ASSERT_TRUE(waitForAlerts(1));
    UIAlertView::answerVisibleAlert(0, 1);  // the worker has not begun to wait
    // Only now can the worker reach its wait, after the answer is recorded.
    answered.signal();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
    EXPECT_EQ(answer.load(), 1);
}

TEST_F(AlertViewTest, ClickBlocksRunOnceOnTheRightThread) {
    // The main-thread class operation: no reference kept by the caller.
    std::vector<std::pair<int, bool>> heard;
    CAlertView::InitWithAlertView("下载", "文件已存在", "取消", {"覆盖", "另存"},
                                  [&](int index) { heard.emplace_back(index, isMainThread()); });
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_TRUE(heard.empty());
    UIAlertView::answerVisibleAlert(0, 2);
    // The block is checked only after a pass of the main loop. It must have run exactly once, on
    // the main thread, with index 2.
    RunLoop::main().runPending();
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{2, true}}));

    // CAlertView_ off the main thread shows nothing and keeps no block.
    std::shared_ptr<CAlertView_> offMain = std::make_shared<CAlertView_>();
    std::atomic<bool> done{false};
    DispatchQueue::global()->async([&] {
        offMain = CAlertView_::initWithAlertView("x", "y", [](int) {}, "取消", {});
        done = true;
    });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5));
    EXPECT_FALSE(offMain);

    // The blocking class operation on the main thread: nothing shown, "no answer" at once.
    std::vector<int> mainAnswers;
    CAlertView::InitWithSuspendThreadAlertView("x", "y", "取消", {"确定"},
                                               [&](int index) { mainAnswers.push_back(index); });
    // On the main thread the block hears kNoAnswer before the call returns, and no alert is
    // queued.
    EXPECT_EQ(mainAnswers, (std::vector<int>{CAlertView::kNoAnswer}));
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    // The instance form with the same inputs returns null on the main thread.
    EXPECT_EQ(CAlertView::initWithSuspendThreadAlertView("x", "y", {}, "取消", {}), nullptr);

    // The thread class operation returns at once; its block runs on the worker.
    std::atomic<int> answer{-7};
    std::atomic<bool> onWorker{false};
    // Called on the main thread, this returns at once. The block must then run on a worker, and
    // the main loop is spun until the answer leaves its -7 start.
    CAlertView::InitWithThreadAlertView("登录", "发现新版本", "取消", {"升级"}, [&](int index) {
        onWorker = !isMainThread();
        answer = index;
    });
    ASSERT_TRUE(waitForAlerts(1));
    UIAlertView::answerVisibleAlert(0, 0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() != -7; }, 5));
    EXPECT_EQ(answer.load(), 0);
    EXPECT_TRUE(onWorker.load());
}

// Six workers each block on their own alert. The answer for each is chosen from the worker number
// in its title, since the order in which the alerts become visible is not fixed.
TEST_F(AlertViewTest, ManyWorkersAskAtOnceAndEachGetsItsOwnAnswer) {
    constexpr int kWorkers = 6;
    // std::atomic cannot be copied, so the vector is sized up front and each entry is set to the
    // -7 start in place.
    std::vector<std::atomic<int>> answers(kWorkers);
    for (auto& a : answers) a = -7;
    std::atomic<int> finished{0};
    for (int i = 0; i < kWorkers; ++i) {
        DispatchQueue::global()->async([&, i] {
            auto object = CAlertView::initWithSuspendThreadAlertView("第" + std::to_string(i), "",
                                                                     {}, "取消", {"好", "再说"});
            answers[i] = object ? object->ButtonClickIndex() : -9;
            ++finished;
        });
    }
    ASSERT_TRUE(waitForAlerts(kWorkers));
    // Answer each by its title: worker i gets i mod 3.
    for (int n = 0; n < kWorkers; ++n) {
        // Always the front alert: answering it removes it and moves the next one to the front, so
        // six answers clear them all.
        auto alert = UIAlertView::visibleAlerts().front();
        // The prefix is cut by its length in bytes rather than one character, because the prefix
        // takes more than one byte in UTF-8; stoi then reads the digits that follow.
        const int i = std::stoi(alert->title().substr(std::string("第").size()));
        // Worker i gets i % 3, so workers 0 to 5 expect 0, 1, 2, 0, 1, 2. This covers every button
        // index, and the repeats show that the answers are not mixed up between workers.
        UIAlertView::answerVisibleAlert(0, i % 3);
    }
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished.load() == kWorkers; }, 5));
    for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(answers[i].load(), i % 3) << i;
}

}  // namespace
