// The step engine of menu items: skipping, tips, outcomes and the ends of a run, against a
// recording delegate, on a worker thread, with alerts answered as a person would.

#include <gtest/gtest.h>

#include "CStaticTextRTAtt.h"
#include "MenuTestSupport.h"

namespace {

using namespace menutest;

// A page whose first menu item holds the given steps.
std::shared_ptr<CRichTextFrameAtt> enginePage(const std::string& steps,
                                              const std::string& controls = "") {
    // The page always carries the formula controls div, one and zero ahead of any extra controls;
    // the le: jump conditions in the skip test refer to them by id. The steps go inside the only
    // menu item, which is the one menuItem(page) returns.
    return parsePage(
        "<f t=\"拜访\" i=\"6F9619FF-8B86-D011-B42D-00C04FC96401\">"
        "<le i=\"div\">{if}{1 = 1}{1 / 0}{else}{0}}</le>"
        "<le i=\"one\">1</le><le i=\"zero\">0</le>" +
        controls + "<menu><m c=\"保存\" i=\"1\" vi=\"1\">" + steps + "</m></menu></f>");
}

// An empty subclass that gives the engine tests their own suite name. It reuses MenuTest's window,
// its run, start, finish and waitForAlert helpers, and its m_running counter.
class MenuEngineTest : public MenuTest {};

TEST_F(MenuEngineTest, AnItemWithoutStepsOnlyTurnsInteractionOffAndOn) {
    auto page = enginePage("");
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    // With no steps, the run only turns interaction off and back on around nothing, and no alert
    // is ever raised.
    EXPECT_EQ(delegate->log(), (Log{"enable 0", "enable 1"}));
    EXPECT_TRUE(UIAlertView::shownAlerts().empty());
}

TEST_F(MenuEngineTest, NotificationTypesOfTheOps) {
    // The sweep goes one past the low end (-1) and well beyond the ops used here. Any op other
    // than 1, 6 and 15 (type 1) or 2, 18, 19 and 20 (type 2) must come back as 0.
    for (int op = -1; op <= 100; ++op) {
        const int expected = (op == 1 || op == 6 || op == 15)                ? 1
                             : (op == 2 || op == 18 || op == 19 || op == 20) ? 2
                                                                             : 0;
        EXPECT_EQ(CRichTextMenu::menuOpNotiType(op), expected) << op;
    }
}

TEST_F(MenuEngineTest, JumpConditionsSkipOrRunTheStep) {
    struct Row {
        const char* jump;  // nullptr: no attribute
        bool runs;
    };
    // The j attribute decides whether op 46 runs. A nonzero number and le: references to div and
    // one skip it, and so does " 7x". Zero, empty text, "abc", a reference to an unknown control,
    // or no attribute at all let it run.
    const Row rows[] = {{"1", false},      {"2", false},      {"le:div", false},
                        {"le:one", false}, {"le:zero", true}, {"le:nosuch", true},
                        {"0", true},       {"", true},        {"abc", true},
                        {nullptr, true},   {" 7x", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.jump ? row.jump : "(none)");
        // For the nullptr row the attribute is left out entirely, so that a missing j is tested
        // apart from an empty one.
        const std::string jump = row.jump ? std::string(" j=\"") + row.jump + "\"" : "";
        auto page = enginePage("<s op=\"46\"" + jump + "/>");
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        // A step that runs logs "tab next" and then "end" between the enable pair. A skipped step
        // leaves only the pair.
        const Log expected =
            row.runs ? Log{"enable 0", "tab next", "end", "enable 1"} : Log{"enable 0", "enable 1"};
        EXPECT_EQ(delegate->log(), expected);
    }
}

TEST_F(MenuEngineTest, AFailedStepStopsGoesOnOrAlertsByItsErrorMode) {
    // Op 24 fails with a message when the delegate cannot query; op 3 fails without one.
    struct Row {
        int op;
        int se;
        bool waits;  // an error alert the run waits for
        bool goesOn;
        std::vector<std::string> alerts;
    };
    // se picks the error mode. From the rows, se 0 and 2 stop the run, while 1, 3 and 7 go on to
    // op 46. Only op 24 has a message to show: with se 2 it shows under the 提示 title and the run
    // stops, and with se 3 it shows under 错误 and the worker blocks until it is tapped.
    const Row rows[] = {
        {24, 0, false, false, {}},
        {24, 1, false, true, {}},
        {24, 2, false, false, {"提示: 数据源操作错误！ [确定]"}},
        {24, 3, true, true, {"错误: 数据源操作错误！ [确定]"}},
        {24, 7, false, true, {}},
        {3, 0, false, false, {}},
        {3, 1, false, true, {}},
        {3, 2, false, false, {}},
        {3, 3, false, true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.op) + " se " + std::to_string(row.se));
        UIAlertView::resetRecord();
        auto page = enginePage("<s op=\"" + std::to_string(row.op) + "\" se=\"" +
                               std::to_string(row.se) + "\"/><s op=\"46\"/>");
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        // Refusing the enterprise-number query is what makes op 24 fail in every op 24 row.
        delegate->answer(Op::CtrlQueryEnterprisenumber, false);
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        // start returns at once and leaves the run on the worker, so the test can look at the
        // state while an alert is still pending.
        start(menu, page, menuItem(page));
        // Only the se 3 row blocks. The worker must still be counted in m_running, and op 46 must
        // not have logged before the tap.
        if (row.waits) {
            ASSERT_TRUE(waitForAlert());
            EXPECT_EQ(m_running.load(), 1);  // waiting for the answer
            EXPECT_FALSE(delegate->heard("tab next"));
            UIAlertView::answerVisibleAlert(0, 0);
        }
        ASSERT_TRUE(finish());
        EXPECT_EQ(delegate->heard("tab next"), row.goesOn);
        EXPECT_EQ(shownAlertTexts(), row.alerts);
        // Whether the run stopped or went on, re-enabling interaction is always the last thing the
        // delegate hears.
        EXPECT_EQ(delegate->log().back(), "enable 1");
    }
}

TEST_F(MenuEngineTest, ASingleStepItemShowsItsMessageWhateverTheOutcome) {
    auto page = enginePage("<s op=\"24\" se=\"0\"/>");
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    // A lone failing step shows its message even with se 0, which in the many-step rows above
    // shows nothing.
    EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 数据源操作错误！ [确定]"}));
    EXPECT_EQ(delegate->log(), (Log{"enable 0", "page query ", "end", "enable 1"}));
}

TEST_F(MenuEngineTest, ATimedTipShowsAfterItsStepAndAfterLaterUntimedSteps) {
    auto page = enginePage(
        "<s op=\"41\" c=\"保存中|5\"/><s op=\"46\"/><s op=\"41\" c=\"上传中|2\"/><s op=\"41\"/>");
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    auto menu = std::make_shared<TipNotingMenu>();
    menu->setM_delegate(delegate);
    // TipNotingMenu records each tip request as text|delay|busy. The untimed op 46 repeats 保存中|5,
    // and the bare op 41 with no c repeats 上传中|2, so a step without a timed tip of its own
    // re-shows the latest one.
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    EXPECT_EQ(menu->tips(), (std::vector<std::string>{"保存中|5|busy", "保存中|5|busy",
                                                      "上传中|2|busy", "上传中|2|busy"}));
    // One tip panel in the strip above the window's bottom, titled by the last tip.
    EXPECT_EQ(tipTitles(window), (std::vector<std::string>{"上传中"}));
    auto panel = menu->tip() ? menu->tip()->pvpanel() : nullptr;
    ASSERT_TRUE(panel);
    // 480 - 100 places the panel 100 points above the bottom of the 480-high window. It is 30 high
    // and spans the full 320 width.
    EXPECT_EQ(panel->frame().origin.y, 480 - 100);
    EXPECT_EQ(panel->frame().size.height, 30);
    EXPECT_EQ(panel->frame().size.width, 320);
    // The holds are released after their delays; the panel fades and the menu forgets it.
    RunLoop::main().runFor(5.0 + CProgressViewPanelHelper::kFadeDuration + 0.1);
    EXPECT_TRUE(tipTitles(window).empty());
    EXPECT_FALSE(menu->tip());
}

TEST_F(MenuEngineTest, TouchingTheTipClosesItAtOnce) {
    auto menu = std::make_shared<CRichTextMenu>();
    // The auto-close tip works on a bare menu, with no delegate and no page.
    menu->showAutoCloseTip("数据删除成功");
    // The panel only reaches the window once pending main-queue work has run.
    RunLoop::main().runPending();
    ASSERT_EQ(tipTitles(window), (std::vector<std::string>{"数据删除成功"}));
    auto panel = menu->tip()->pvpanel();
    // Touching the menu's own panel starts the fade straight away, so only the fade duration is
    // waited out, not the auto-close delay.
    menu->touchProgressViewPanel(*panel);
    RunLoop::main().runFor(CProgressViewPanelHelper::kFadeDuration + 0.1);
    EXPECT_TRUE(tipTitles(window).empty());
    EXPECT_FALSE(menu->tip());
    // Another panel gets the zero rectangle.
    CProgressViewPanel other;
    const CGRect zero = menu->getProgressViewPanelCoverRect(other);
    EXPECT_EQ(zero.size.width, 0);
    EXPECT_EQ(zero.size.height, 0);
}

TEST_F(MenuEngineTest, EndsOfTheRunInsideAStep) {
    struct Row {
        std::string steps;
        Log expected;
    };
    // Op 9 and op 11 stop before op 46, and their "return" and "finish" arrive after interaction
    // is back. Op 99 logs "manual query" with no "end" and stops. Op 7 refreshes, partially when
    // pr is 1, and both steps run. Op 8 naming a link the page lacks just ends.
    const Row rows[] = {
        {"<s op=\"9\"/><s op=\"46\"/>", {"enable 0", "end", "enable 1", "return"}},
        {"<s op=\"11\"/><s op=\"46\"/>", {"enable 0", "end", "enable 1", "finish"}},
        {"<s op=\"99\"/><s op=\"46\"/>", {"enable 0", "manual query", "enable 1"}},
        {"<s op=\"7\"/><s op=\"7\" pr=\"1\"/>",
         {"enable 0", "refresh", "end", "refresh partial", "end", "enable 1"}},
        {"<s op=\"8\" id=\"nolink\"/><s op=\"46\"/>", {"enable 0", "end", "enable 1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.steps);
        auto page = enginePage(row.steps);
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        EXPECT_EQ(delegate->log(), row.expected);
    }
}

TEST_F(MenuEngineTest, ALinkStepDeliversTheClickOnTheMainQueue) {
    auto page = enginePage("<s op=\"41\"/><s op=\"8\" id=\"lnk\"/><s op=\"46\"/>",
                           "<lk i=\"lnk\" c=\"详情\" vi=\"1\" h=\"qz-uiframe://x\"/>");
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    // Op 41 without a tip and the link step each log "end" on the worker. The click arrives after
    // "enable 1" and is tagged main, so it is queued to the main queue rather than delivered
    // inline.
    EXPECT_EQ(delegate->log(), (Log{"enable 0", "end", "end", "enable 1", "link lnk main"}));
}

TEST_F(MenuEngineTest, TheBlockResponseHearsOnlyTheLinkClickOnce) {
    auto page = enginePage("<s op=\"46\"/><s op=\"16\" v=\"hi\"/><s op=\"8\" id=\"lnk\"/>",
                           "<lk i=\"lnk\" c=\"详情\" vi=\"1\" h=\"qz-uiframe://x\"/>");
    // The block may be called away from the test thread, so heard is only touched under the mutex.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::shared_ptr<CStaticTextRTAtt>>> heard;
    auto response = CRichTextMenuBlockResponse::initWithResponseBlock(
        [&](CRichTextMenuBlockResponse&, const std::string& operation,
            const std::shared_ptr<CQueueDictionary>& arguments) {
            std::lock_guard<std::mutex> guard(mutex);
            // Each call carries exactly one argument: the link control under the key
            // StaticTextRTAtt.
            ASSERT_EQ(arguments->count(), 1u);
            heard.emplace_back(
                operation,
                arguments->getValueForKey(Value("StaticTextRTAtt")).objectAs<CStaticTextRTAtt>());
        });
    // The alert of op 16 still shows (unanswered top-screen question counts as YES).
    start(response, page, menuItem(page));
    ASSERT_TRUE(waitForAlert());
    UIAlertView::answerVisibleAlert(0, 0);
    ASSERT_TRUE(finish());
    std::lock_guard<std::mutex> guard(mutex);
    // Op 46 and op 16 produce no calls to the block. Only the link click reaches it, and it does
    // so exactly once.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, "RichTextMenuResponseLinkClick:StaticTextRTAtt:");
    ASSERT_TRUE(heard[0].second);
    EXPECT_EQ(heard[0].second->m_szID(), "lnk");
}

TEST_F(MenuEngineTest, AConfirmPutsItsSecondButtonOnCancelWhichEndsTheRun) {
    struct Row {
        std::string text;
        long tapped;
        std::string alert;
        bool goesOn;
    };
    // $name# is filled from the name control. With two labels, the second one takes the first slot
    // of the alert, and tapping index 0 there ends the run. Without labels the default buttons
    // show. As the last row shows, a single label still leaves the defaults in place.
    const Row rows[] = {
        {"提交$name#?|提交,放弃", 0, "询问: 提交张三? [放弃,提交]", false},
        {"提交$name#?|提交,放弃", 1, "询问: 提交张三? [放弃,提交]", true},
        {"确定删除?", 0, "询问: 确定删除? [取消,确定]", false},
        {"确定删除?|删除", 1, "询问: 确定删除? [取消,确定]", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text + " " + std::to_string(row.tapped));
        UIAlertView::resetRecord();
        auto page = enginePage("<s op=\"17\" v=\"" + row.text + "\"/><s op=\"46\"/>",
                               "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" v=\"张三\"/>");
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        start(menu, page, menuItem(page));
        ASSERT_TRUE(waitForAlert());
        UIAlertView::answerVisibleAlert(0, row.tapped);
        ASSERT_TRUE(finish());
        EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{row.alert}));
        // Both outcomes log "top" and "end" for the confirm step itself. Only going on adds op
        // 46's "tab next".
        const Log expected = row.goesOn
                                 ? Log{"enable 0", "top", "end", "tab next", "end", "enable 1"}
                                 : Log{"enable 0", "top", "end", "enable 1"};
        EXPECT_EQ(delegate->log(), expected);
    }
}

TEST_F(MenuEngineTest, AlertsWaitForTheUserAndAreSkippedOffTop) {
    auto page =
        enginePage("<s op=\"16\" v=\"已保存 $name#\"/><s op=\"17\" v=\"继续?\"/><s op=\"46\"/>",
                   "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" v=\"张三\"/>");
    {
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        start(menu, page, menuItem(page));
        ASSERT_TRUE(waitForAlert());
        // The op 16 notice is filled from the name control before it shows, and the confirm does
        // not come up until the notice is answered.
        EXPECT_EQ(shownAlertTexts(), (std::vector<std::string>{"提示: 已保存 张三 [确定]"}));
        UIAlertView::answerVisibleAlert(0, 0);
        ASSERT_TRUE(waitForAlert());
        // Tapping index 1 on the default confirm goes on to op 46.
        UIAlertView::answerVisibleAlert(0, 1);
        ASSERT_TRUE(finish());
        EXPECT_TRUE(delegate->heard("tab next"));
    }
    UIAlertView::resetRecord();
    {
        auto delegate = std::make_shared<RecordingMenuDelegate>();
        // With top false, both the notice and the confirm are skipped without ever showing, and
        // the run goes on as if confirmed.
        delegate->top = false;
        auto menu = std::make_shared<CRichTextMenu>();
        menu->setM_delegate(delegate);
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        EXPECT_TRUE(UIAlertView::shownAlerts().empty());
        EXPECT_TRUE(delegate->heard("tab next"));
    }
}

TEST_F(MenuEngineTest, AssignmentsToControls) {
    struct Row {
        std::string text;
        std::string expectedName;
    };
    // The rows, in order: a reference copies the other control's value; NULL empties the field; a
    // missing key or a missing = leaves 张三 in place; a literal is set as given; an unknown
    // reference empties the field.
    const Row rows[] = {{"name=$other#", "李四"}, {"name=NULL", ""},     {"=李四", "张三"},
                        {"name李四", "张三"},     {"name=王五", "王五"}, {"name=$nosuch#", ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto page = enginePage("<s op=\"13\" v=\"" + row.text + "\"/>",
                               "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" v=\"张三\"/>"
                               "<e i=\"other\" k=\"other\" c=\"其他\" vi=\"1\" v=\"李四\"/>");
        // The assignment step runs here without any delegate.
        auto menu = std::make_shared<CRichTextMenu>();
        ASSERT_TRUE(run(menu, page, menuItem(page)));
        // value_or("(nil)") tells a missing key apart from an empty value: the rows that clear
        // expect an empty string, not "(nil)".
        EXPECT_EQ(page->GetValueFromKey("name").value_or("(nil)"), row.expectedName);
    }
}

TEST_F(MenuEngineTest, MapActionsExpressionsTabsAndTheUploadTitle) {
    auto page = enginePage(
        "<s op=\"12\" v=\"city=$name#\"/><s op=\"12\" v=\"=x\"/><s op=\"45\" id=\"2 * 3\" "
        "sr=\"qty\"/>"
        "<s op=\"42\" sr=\"qty\"/><s op=\"46\"/><s op=\"48\" sr=\"name\"/>",
        "<e i=\"name\" k=\"name\" c=\"姓名\" vi=\"1\" v=\"张三\"/>"
        "<e i=\"qty\" k=\"qty\" c=\"数量\" vi=\"1\"/>");
    auto delegate = std::make_shared<RecordingMenuDelegate>();
    auto menu = std::make_shared<CRichTextMenu>();
    menu->setM_delegate(delegate);
    ASSERT_TRUE(run(menu, page, menuItem(page)));
    // Op 12 hands the delegate a map built from the filled-in text, while "=x" only logs "end". Op
    // 45 evaluates 2 * 3 into qty, written with two decimals. Op 42 reports qty's 6 as the tab
    // state. Op 48 logs nothing but "end".
    EXPECT_EQ(delegate->log(),
              (Log{"enable 0", "map {city = \"张三\"}", "end", "end", "assign qty=6.00", "end",
                   "tab state 6", "end", "tab next", "end", "end", "enable 1"}));
    EXPECT_EQ(page->GetValueFromKey("qty"), "6.00");
}

}  // namespace
