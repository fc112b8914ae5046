/*
 * A test built on MenuTest parses a page with parsePage, picks an item with menuItem, and passes
 * both to start or run together with a menu wired to a RecordingMenuDelegate. The item then runs
 * on a global dispatch queue while the fixture's waiters spin the main run loop. m_running counts
 * the runs in flight, which is how waitForAlert, finish and TearDown know the worker is done. The
 * delegate's log and the menu's tip list each have their own mutex, because calls reach them from
 * both the worker and the main thread. SetUp and TearDown both reset the headless UI and the alert
 * record, so nothing carries over between tests.
 */
#pragma once
// What the menu-step tests share: a delegate that answers the operations a test names and
// records every call it hears, pages parsed from definition texts, and runs of a menu item on
// a worker while the main loop shows and answers its alerts.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CAlertView.h"
#include "CProgressViewPanelHelper.h"
#include "CRichTextMenu.h"
#include "CRichTextParse.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HangGuard.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace menutest {

using Op = CRichTextMenuDelegateOp;
using Log = std::vector<std::string>;

// Steps through each integer from 0 up to UploadData's value, so the list holds exactly the
// enumerators in that range, in order.
inline std::vector<Op> allMenuOps() {
    std::vector<Op> ops;
    for (int i = 0; i <= static_cast<int>(Op::UploadData); ++i) ops.push_back(static_cast<Op>(i));
    return ops;
}

class RecordingMenuDelegate : public CRichTextMenuDelegate {
public:
    // Marks each given op as answered, with one setResponds call per op. By default every menu op
    // is answered, so a test that needs an op left unanswered passes a shorter list or calls
    // answer(op, false).
    explicit RecordingMenuDelegate(const std::vector<Op>& ops = allMenuOps()) {
        for (Op op : ops) setResponds({op});
    }
    // Changes whether one op counts as answered after construction; passing false makes the
    // delegate report that it does not answer it.
    void answer(Op op, bool answered = true) { setResponds({op}, answered); }

    void RichTextMenuUserInteractionEnabled(CRichTextMenu&, bool enable) override {
        add(enable ? "enable 1" : "enable 0");
    }
    // Logs the question and returns top, which is atomic because a test may flip it on the main
    // thread while the worker reads it.
    bool RichTextMenuIsTopViewController(CRichTextMenu&) override {
        add("top");
        return top;
    }
    void RichTextMenuEndProgressViewPanel(CRichTextMenu&) override { add("end"); }
    void RichTextMenuResponseLinkClick(CRichTextMenu&,
                                       const std::shared_ptr<CStaticTextRTAtt>& link) override {
        // Logs the link's id, or "-" for a null link, plus the thread the call came on, so a test
        // can check on which thread the menu follows a link.
        add("link " + (link ? link->m_szID().value_or("") : std::string("-")) +
            (isMainThread() ? " main" : " worker"));
    }
    void RichTextMenuReturnPrevView(CRichTextMenu&) override { add("return"); }
    void RichTextMenuReturnPrevViewFinish(CRichTextMenu&) override { add("finish"); }
    void RichTextMenuRefresh(CRichTextMenu&) override { add("refresh"); }
    void RichTextMenuRefreshPartial(CRichTextMenu&) override { add("refresh partial"); }
    int RichTextMenuLoadQueryDSByControl(CRichTextMenu&, int,
                                         const std::shared_ptr<CDataSource>& ds,
                                         ObjectArray<CDictionaryObj>& ikv, Output& output,
                                         ErrorPtr*) override {
        // Logs the data source id ("-" when null) and each item as " code=name", then hands back
        // the canned queryOutput and queryAnswer. For example, items (a,1) and (b,2) on source X
        // log "query X a=1 b=2".
        std::string items;
        for (const auto& item : ikv)
            items += " " + item->szItemcode().value_or("") + "=" + item->szItemname().value_or("");
        add("query " + (ds ? ds->m_szDsid() : std::string("-")) + items);
        output = queryOutput;
        return queryAnswer;
    }
    void RichTextMenuManualQuery(CRichTextMenu&,
                                 const std::shared_ptr<CRichTextFrameAtt>&) override {
        add("manual query");
    }
    void RichTextMenuMapKeyValue(CRichTextMenu&, const Dictionary& keyValue) override {
        add("map " + Value(keyValue).description());
    }
    // Gives the same canned answer as the load query but logs only the data source id.
    int RichTextMenuCtrlQueryIkv(int, const std::shared_ptr<CQueueDictionary>&,
                                 const std::shared_ptr<CDataSource>& ds, Output& output,
                                 ErrorPtr*) override {
        add("ctrl query " + (ds ? ds->m_szDsid() : std::string("-")));
        output = queryOutput;
        return queryAnswer;
    }
    std::shared_ptr<CWorkflowObj> RichTextMenuGetWorkflowObj(CRichTextMenu&) override {
        add("workflow");
        return workflow;
    }
    void RichTextMenuSetLogicExpressCaleValue(CRichTextMenu&, const std::string& key,
                                              const std::optional<std::string>& value) override {
        // A missing value is logged as "(nil)", so an unset assignment can be told apart from an
        // empty string.
        add("assign " + key + "=" + value.value_or("(nil)"));
    }
    void RichtextMenuModiftyTabItemState(CRichTextMenu&, int state) override {
        add("tab state " + std::to_string(state));
    }
    void RichtextMenuTabNextItem(CRichTextMenu&) override { add("tab next"); }
    int RichTextMenuCtrlQueryEnterprisenumber(CRichTextMenu&, int,
                                              const std::shared_ptr<CRichTextFrameAtt>&,
                                              const std::string& dsid, Output& output,
                                              ErrorPtr*) override {
        add("page query " + dsid);
        output = queryOutput;
        return queryAnswer;
    }
    void RichTextMenuEvaluate(CRichTextMenu&, const Output&) override { add("evaluate"); }
    void RichTextMenuSetStatisticsCaleValue(CRichTextMenu&, const std::string& key,
                                            const std::string& value) override {
        add("stat " + key + "=" + value);
    }
    // Keeps the handed input and message for the test to inspect. They are written under the same
    // lock as the log, since this call can come from the worker.
    void richTextMenu(CRichTextMenu&, const std::shared_ptr<CDataSourceMessageInputObj>& input,
                      const std::shared_ptr<CMessageInstanceObj>& message,
                      const Value& result) override {
        std::lock_guard<std::mutex> guard(m_mutex);
        handedInput = input;
        handedMessage = message;
        m_log.push_back("upload data " + result.stringValue());
    }

    // Returns a copy taken under the lock, so a test can read the log while the worker still
    // appends to it.
    Log log() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_log;
    }
    // True only when some logged call equals the text exactly; a partial match does not count.
    bool heard(const std::string& call) const {
        const Log calls = log();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::atomic<bool> top{true};
    // Every query callback returns queryAnswer and queryOutput. They are plain, unguarded fields,
    // so a test sets them before the run starts.
    int queryAnswer = 0;
    std::shared_ptr<CDataSourceMessageOutputObj> queryOutput;
    std::shared_ptr<CWorkflowObj> workflow;
    // Filled only by the upload-data callback and null until it is called.
    std::shared_ptr<CDataSourceMessageInputObj> handedInput;
    std::shared_ptr<CMessageInstanceObj> handedMessage;

private:
    // Every logging callback goes through here, so the log keeps the order in which the calls took
    // the lock, across threads.
    void add(std::string call) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_log.push_back(std::move(call));
    }
    mutable std::mutex m_mutex;
    Log m_log;
};

// A menu that also notes every tip it is asked to show (and shows it).
class TipNotingMenu : public CRichTextMenu {
public:
    // Records the tip as "text|seconds", with "|busy" added when an activity indicator is asked
    // for; the delay is truncated, so 1.9 logs as 1. The lock is released before the base class
    // shows the tip.
    void showAutoCloseTip(const std::string& text, double delayTime, bool hasActivity) override {
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_tips.push_back(text + "|" + std::to_string(static_cast<int>(delayTime)) +
                             (hasActivity ? "|busy" : ""));
        }
        CRichTextMenu::showAutoCloseTip(text, delayTime, hasActivity);
    }
    std::vector<std::string> tips() const {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_tips;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_tips;
};

// Parses the definition with an empty second argument and returns whatever the parser gives, which
// can be null.
inline std::shared_ptr<CRichTextFrameAtt> parsePage(const std::string& definition) {
    CRichTextParse parser;
    return parser.Parse(definition, {});
}

// Returns null when the page, its menu, or the item at index is absent, so a test can assert on
// the result instead of indexing out of range.
inline std::shared_ptr<CMenuItem> menuItem(const std::shared_ptr<CRichTextFrameAtt>& page,
                                           size_t index = 0) {
    if (!page || !page->m_menu() || page->m_menu()->m_arMenuitem().size() <= index) return nullptr;
    return page->m_menu()->m_arMenuitem()[index];
}

// The texts of the alerts shown so far: "title: message [buttons]".
inline std::vector<std::string> shownAlertTexts() {
    // Covers every alert recorded since the last resetRecord, with the buttons joined by commas.
    // For example, title T, message M and buttons OK and Cancel give "T: M [OK,Cancel]".
    std::vector<std::string> out;
    for (const auto& alert : UIAlertView::shownAlerts()) {
        std::string buttons;
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            buttons += (i ? "," : "") + alert->buttonTitleAtIndex(i);
        out.push_back(alert->title() + ": " + alert->message() + " [" + buttons + "]");
    }
    return out;
}

// The titles of the tip panels shown in the window.
inline std::vector<std::string> tipTitles(const std::shared_ptr<UIWindow>& window) {
    std::vector<std::string> out;
    // Only direct subviews that are progress panels count. A panel with no progress view or no
    // title still adds an empty string, so the list stays one entry per panel.
    for (const auto& view : window->subviews()) {
        auto panel = std::dynamic_pointer_cast<CProgressViewPanel>(view);
        if (!panel) continue;
        auto box = panel->progressView();
        out.push_back(box && box->title() ? box->title()->text() : std::string());
    }
    return out;
}

class MenuTest : public ::testing::Test {
protected:
    // Resets the shared headless UI and the alert record before making a fresh 320x480 key window,
    // so no alerts or views leak in from an earlier test.
    void SetUp() override {
        resetHeadlessUi();
        UIAlertView::resetRecord();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
    }
    // Answers every visible alert with button 0 first, so a worker blocked on an alert can return.
    // It then waits up to kWait for all started runs to end before resetting.
    void TearDown() override {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::answerVisibleAlert(0, 0);
        RunLoop::main().runUntil([&] { return m_running.load() == 0; }, kWait);
        UIAlertView::resetRecord();
        window.reset();
        settleAndResetHeadlessUi();
    }

    // Starts the item on a worker; wait() ends the run.
    void start(const std::shared_ptr<CRichTextMenu>& menu,
               const std::shared_ptr<CRichTextFrameAtt>& page,
               const std::shared_ptr<CMenuItem>& item) {
        // Counted before the dispatch, so a waiter that checks m_running right after start sees
        // the run even if the worker has not begun.
        ++m_running;
        DispatchQueue::global()->async([this, menu, page, item] {
            menu->MenuResponse(page, item);
            // Decremented on the worker only after MenuResponse returns; the main-loop waiters
            // poll this counter.
            --m_running;
        });
    }
    // The item's steps run on a worker: the main loop waits for them, for real, while they
    // work (and moves the clock when they wait for it). The limit only ends a hang.
    static constexpr double kWait = static_cast<double>(hangguard::kLimit.count());
    // Spins the main loop until at least count alerts are visible or every run has ended, then
    // reports only whether the alerts came. A run that ends without raising them gives false at
    // once instead of waiting out kWait.
    bool waitForAlert(size_t count = 1) {
        return RunLoop::main().runUntil(
                   [&] { return UIAlertView::visibleAlerts().size() >= count || m_running == 0; },
                   kWait) &&
               UIAlertView::visibleAlerts().size() >= count;
    }
    // Waits for every run to end, then drains main-loop work the runs posted on their way out, so
    // later checks see it. The result tells whether they ended within kWait.
    bool finish() {
        const bool done = RunLoop::main().runUntil([&] { return m_running.load() == 0; }, kWait);
        RunLoop::main().runPending();
        return done;
    }
    // Runs the item to its end; alerts that come up are answered with the index.
    bool run(const std::shared_ptr<CRichTextMenu>& menu,
             const std::shared_ptr<CRichTextFrameAtt>& page,
             const std::shared_ptr<CMenuItem>& item) {
        start(menu, page, item);
        return finish();
    }

    // Held for the fixture's whole life, so the steps read the manual clock rather than the real
    // one.
    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
    // Counts runs started and not yet returned; it is atomic because the worker decrements it
    // while the main thread reads it.
    std::atomic<int> m_running{0};
};

}  // namespace menutest
