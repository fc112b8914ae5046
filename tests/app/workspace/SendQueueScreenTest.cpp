// The send-queue screen against the real send queue and the loopback enterprise server: three
// submissions queued offline show as waiting rows; a person opens a row's menu with a tap in
// its rightmost 60 points, pauses the second (it moves behind the third, with "继续" in its
// menu), sees the offline refusals, previews a queued form (and the message for one without
// its preview file), then goes online, continues the paused one and watches every row leave
// for the finished list, newest first. PNG snapshots of both lists are written. Then what a
// person sees of a queue whose server does not answer: a submission that reached nothing of
// the server waits ("等待发送", counted in progress on the status bar), one kept for the user
// says why and how to send it again, and "继续" sends it. Last, the list while a person drags
// it: a report waits until the table rests, and the network coming back then (the queue
// resumed on the main thread) holds up neither the main thread nor the queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CCustomNavigationBar.h"
#include "CNetworkExceptionListener.h"
#include "CNetworkStatusBar.h"
#include "CNetworkStatusView.h"
#include "CSegmentedControl.h"
#include "CSegmentedControlItem.h"
#include "CSendQueueFinishedViewController.h"
#include "CSendQueueManagerController.h"
#include "CSendQueueSendingViewController.h"
#include "CSwitchViewParamForRT.h"
#include "HangWatchdog.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "KeyedArchive.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TextContrast.h"
#include "UIAlertView.h"
#include "UIImage.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace {

// The main frame's stand-in: records the switches the screen asks of its container.
class SendQueueScreenHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "SendQueueScreenHolder"; }
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        next.emplace_back(vclId, param);
    }
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { prev.push_back(vclId); }
    std::vector<std::pair<int32_t, ParamPtr>> next;
    std::vector<int32_t> prev;
};

class SendQueueScreenTest : public sqtest::SendQueueTest {
protected:
    SendQueueScreenTest() { resetHeadlessUi(); }
    ~SendQueueScreenTest() override {
        dismissAlerts();
        if (screen) screen->viewControllerDidMoveCenterToRight();
        if (manager) sqtest::drainNotifications(*manager);
        RunLoop::main().runPending();
        if (holder && screen) holder->deallocViewController(screen);
        screen.reset();
        if (window) window->setRootViewController(nullptr);
        settleAndResetHeadlessUi();
    }

    void open() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        holder = std::make_shared<SendQueueScreenHolder>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(40000);
        screen = std::make_shared<CSendQueueManagerController>(CGRectMake(0, 0, 320, 480), param);
        screen->view()->setTag(CSendQueueManagerController::kViewId);
        holder->addViewController(screen);
        screen->viewControllerDidMoveRightToCenter();
        list = std::dynamic_pointer_cast<CSendQueueSendingViewController>(
            screen->findViewControllerWithViewTag(CSendQueueSendingViewController::kViewId));
        ASSERT_TRUE(list);
    }
    // Pumps the main loop (the queue's notifications drained) until the condition holds.
    bool until(const std::function<bool()>& condition, double seconds = 5) {
        for (int i = 0; i < 200 && !condition(); ++i) {
            if (manager) sqtest::drainNotifications(*manager);
            RunLoop::main().runUntil(condition, seconds / 200);
        }
        return condition();
    }
    // The rows as (title, shown state).
    std::vector<std::pair<std::string, uint32_t>> rows() const {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const auto& cell : list->arCell())
            out.emplace_back(cell->title(), cell->sendStatusType());
        return out;
    }
    std::shared_ptr<CSendQueueSendingViewCell> cellTitled(const std::string& title) const {
        for (const auto& cell : list->arCell())
            if (cell->title() == title) return cell;
        return nullptr;
    }
    static std::string at(CGPoint p) {
        return std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    }
    // The window point of a point of the cell.
    static CGPoint inCell(const CSendQueueSendingViewCell& cell, CGFloat x, CGFloat y) {
        return cell.convertPointToView(CGPointMake(x, y), nullptr);
    }
    // The centre of the cell's menu item of the operation.
    static CGPoint menuItem(const CSendQueueSendingViewCell& cell, int operation) {
        const auto& ops = cell.arOperations();
        const auto& items = cell.swipeView()->menuItems();
        for (size_t i = 0; i < ops.size() && i < items.size(); ++i)
            if (ops[i] == operation) return HeadlessHost::centerInWindow(*items[i]);
        ADD_FAILURE() << "no menu item " << operation;
        return {};
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }
    // A pending row as a queue left it: its state and its place in the list.
    static void leftQueued(const sqtest::Submission& s, int32_t state, int32_t status) {
        auto mi = s.message();
        mi->setNReadstatus(state);
        mi->setNStatus(status);
        mi->setNTargettype(1);
        ASSERT_EQ(CCommonIndex::AddPushMessage(sqtest::kEnt, CCommonIndex::kWaitingSend, *mi), 101);
    }
    // A finger down on the list below its rows and moved up: the list is dragged until the
    // finger lifts, and then springs back.
    void beginDrag() {
        const CGPoint from = list->table()->convertPointToView(CGPointMake(160, 300), nullptr);
        HeadlessHost::touchDown(from, 0, window.get());
        for (int i = 1; i <= 5; ++i) {
            Clock::advance(0.02);
            HeadlessHost::touchMove(CGPointMake(from.x, from.y - 12 * i));
        }
    }
    bool tableMoves() const {
        const auto& table = list->table();
        return table->isTracking() || table->isDragging() || table->isDecelerating();
    }
    // Runs the main loop in small steps until the rows are `expected`; fails when they change
    // while the table moves.
    bool rowsOnceAtRest(const std::vector<std::pair<std::string, uint32_t>>& expected) {
        const auto before = rows();
        for (int i = 0; i < 250; ++i) {
            if (rows() == expected) return true;
            if (rows() != before && tableMoves()) {
                ADD_FAILURE() << "the rows changed while the table moved: "
                              << testing::PrintToString(rows());
                return false;
            }
            RunLoop::main().runFor(0.02);
        }
        return rows() == expected;
    }
    static void dismissAlerts() {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        RunLoop::main().runPending();
    }

    std::shared_ptr<CSendQueueManager> manager;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<SendQueueScreenHolder> holder;
    std::shared_ptr<CSendQueueManagerController> screen;
    std::shared_ptr<CSendQueueSendingViewController> list;
};

TEST_F(SendQueueScreenTest, TheListSwitchsTitlesReadOnTheBar) {
    manager = start();
    open();
    const auto& segments = screen->segmentedControl();
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->items().size(), 2u);
    auto bar = screen->navBar()->m_backgroundimage();
    ASSERT_TRUE(bar && !bar->isEmpty());
    // The unselected title lies on the bar itself; the selected one on its segment's fill.
    const auto& unselected = segments->items()[1]->textLabel();
    ASSERT_TRUE(unselected);
    EXPECT_EQ(unselected->text(), "完成列表");
    EXPECT_GE(textcontrast::weakestContrast(*unselected->textColor(), *bar, 0.45, 0.55), 3.0);
    auto result = play("wait 0.5\nsnapshot \"send_queue_switch.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
}

TEST_F(SendQueueScreenTest, APersonPausesPreviewsAndSendsFromTheLists) {
    setOffline(true);
    manager = start();
    sqtest::Submission s1(1, 0), s2(2, 0), s3(3, 0);
    for (auto* s : {&s1, &s2, &s3}) {
        s->record({{"seq", s->id()}});
        add(*manager, *s);
    }
    // The first has a preview file, the third a corrupt one, the second none.
    s3.file(s3.id() + ".prekv", "not an archive");
    Dictionary preview;
    preview.set("shop", Value("一号店"));
    ASSERT_TRUE(KeyedArchiver::archiveRootObject(Value(preview), s1.path(s1.id() + ".prekv")));

    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 3; }));
    using R = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(rows(), (R{{"submission 1", 1}, {"submission 2", 1}, {"submission 3", 1}}));
    EXPECT_EQ(list->arCell()[0]->summary(), "等待发送");
    auto result = play("wait 0.5\nsnapshot \"send_queue_sending_waiting.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // A tap in the rightmost 60 points opens the menu; opening another row's closes it.
    auto second = cellTitled("submission 2");
    auto third = cellTitled("submission 3");
    result = play("tap " + at(inCell(*second, 290, 30)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(second->swipeView()->state(), 1);
    EXPECT_EQ(list->curUnfoldCell(), second);
    result = play("tap " + at(inCell(*third, 290, 30)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(third->swipeView()->state(), 1);
    EXPECT_EQ(second->swipeView()->state(), 0);
    EXPECT_EQ(list->curUnfoldCell(), third);
    // Scrolling closes it.
    list->scrollViewDidScroll(*list->table());
    EXPECT_EQ(third->swipeView()->state(), 0);
    EXPECT_FALSE(list->curUnfoldCell());

    // Pausing the second moves it behind the third, with "继续" in its menu.
    result =
        play("tap " + at(inCell(*second, 290, 30)) + "\nwait 0.5\n" + "tap " +
             at(menuItem(*second, CSendQueueSendingViewCell::kOperationPause)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(until([&] { return rows()[2].first == "submission 2"; }));
    EXPECT_EQ(rows(), (R{{"submission 1", 1}, {"submission 3", 1}, {"submission 2", 3}}));
    EXPECT_EQ(second->summary(), "暂停发送");
    EXPECT_EQ(second->arOperations(), (std::vector<int>{1, 2, 8}));
    result = play("wait 0.5\nsnapshot \"send_queue_sending_paused.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    // Offline, "继续" and "发送" say so and change nothing.
    result = play("tap " + at(inCell(*second, 290, 30)) + "\nwait 0.5\n" +
                  "snapshot \"send_queue_paused_menu.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(second->swipeView()->state(), 1);
    result = play("tap " + at(menuItem(*second, CSendQueueSendingViewCell::kOperationContinue)) +
                  "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"离线登录下不能进行重新发送操作！"});
    dismissAlerts();
    result = play("tap text \"发送\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"离线登录下不能进行发送操作！"});
    dismissAlerts();
    EXPECT_EQ(sqtest::listOf(*manager)[2].state, kSendItemStopped);

    // A tap left of the strip previews: the third has no preview file, the first opens the
    // affair browser with its values.
    result = play("tap " + at(inCell(*third, 100, 30)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该任务为复合数据，无法显示"});
    dismissAlerts();
    result = play("tap " + at(inCell(*second, 100, 30)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"该任务为复合数据，无法显示"});
    dismissAlerts();
    EXPECT_TRUE(holder->next.empty());
    result = play("tap " + at(inCell(*cellTitled("submission 1"), 100, 30)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_EQ(holder->next.size(), 1u);
    EXPECT_EQ(holder->next[0].first, kAffairBrowserViewID);
    auto rt = std::dynamic_pointer_cast<CSwitchViewParamForRT>(holder->next[0].second);
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->m_previewSendMsgWorkFlowFileName(), std::optional<std::string>(s1.id()));
    // The list's own id: the container gives the list its id when it slides in.
    EXPECT_EQ(rt->prevVclID(), CSendQueueSendingViewController::kViewId);
    EXPECT_EQ(rt->qdParam()->getValueForKey(Value("shop")).stringValue(), "一号店");

    // Online: "继续" on the paused one, and every row leaves as it is delivered.
    setOffline(false);
    manager->resumeSendQueueManager();
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] { return sqtest::listOf(*manager).size() == 1; }));
    ASSERT_TRUE(until([&] { return list->arCell().size() == 1; }));
    EXPECT_EQ(rows(), (R{{"submission 2", 3}}));
    result =
        play("tap " + at(inCell(*second, 290, 30)) + "\nwait 0.5\n" + "tap " +
             at(menuItem(*second, CSendQueueSendingViewCell::kOperationContinue)) + "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] { return sqtest::listOf(*manager).empty(); }))
        << [&] {
               std::string out;
               for (const auto& item : sqtest::listOf(*manager))
                   out += item.id + ":" + std::to_string(item.state) + " ";
               return out + testing::PrintToString(rows());
           }();
    ASSERT_TRUE(until([&] { return list->arCell().empty(); }))
        << testing::PrintToString(rows()) << " queue " << sqtest::listOf(*manager).size();
    EXPECT_EQ(log->statesOf(s2.id()).back(), kSendItemSent);

    // The finished list: newest first, the "发送" button hidden and disabled.
    result = play("tap text \"完成列表\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto finished = std::dynamic_pointer_cast<CSendQueueFinishedViewController>(
        screen->findViewControllerWithViewTag(CSendQueueFinishedViewController::kViewId));
    ASSERT_TRUE(finished);
    ASSERT_TRUE(until([&] { return finished->arItems().size() == 3; }));
    auto right = screen->rbtnItem()->customview();
    EXPECT_TRUE(right->isHidden());
    EXPECT_FALSE(std::dynamic_pointer_cast<UIControl>(right)->isEnabled());
    std::vector<std::string> titles;
    for (const auto& mi : finished->arItems()) titles.push_back(mi->szTitle().value_or(""));
    EXPECT_EQ(titles, (std::vector<std::string>{"submission 3", "submission 2", "submission 1"}));
    result = play("wait 0.5\nsnapshot \"send_queue_finished.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;
    result = play("tap text \"发送列表\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_FALSE(right->isHidden());
}

TEST_F(SendQueueScreenTest, ABeingSentRowHasNoMenuAndShowsItsFile) {
    setOffline(true);
    manager = start();
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::never());
    sqtest::Submission s1(1, 0);
    s1.record({{"seq", "1"}});
    add(*manager, s1);
    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 1; }));
    setOffline(false);
    manager->resumeSendQueueManager();
    auto cell = list->arCell()[0];
    ASSERT_TRUE(sqtest::runQueue(*manager,
                                 [&] {
                                     sqtest::drainNotifications(*manager);
                                     return cell->sendStatusType() == kSendItemSending;
                                 }))
        << testing::PrintToString(log->statesOf(s1.id())) << " shown " << cell->sendStatusType();
    EXPECT_TRUE(cell->moreView()->isHidden());
    EXPECT_TRUE(cell->arOperations().empty());
    EXPECT_FALSE(cell->summary().empty());
    // The strip opens nothing.
    HeadlessHost::tap(inCell(*cell, 290, 30), window.get());
    RunLoop::main().runPending();
    EXPECT_EQ(cell->swipeView()->state(), 0);
    manager->suspendSendQueueManager();
}

// The server is down (its port refuses connections): the submission reached nothing of it and
// simply waits for the next retry, which the row and the status bar say. When the server
// takes the record but never answers, the bound keeps it for the user: the row says why and
// that "继续" sends it again, the bar counts a failure; "继续" sends it.
// A row waiting after an attempt that reached nothing of the server (state 8) offers what
// the queue does with such an item: delete and pause, not "优先", which the queue refuses
// for it (the next retry pass puts it first in line anyway). Pausing it works.
TEST_F(SendQueueScreenTest, AnInterruptedRowOffersOnlyWhatTheQueueAccepts) {
    {
        auto closed = std::make_unique<GatewayPeer>();
        const int refusing = closed->port();
        closed.reset();
        CContext::GetContext()->update([&](CContextFields& f) { f.m_nEport = refusing; });
    }
    manager = start();
    sqtest::Submission s1(1, 2);
    s1.record({{"seq", "1"}});
    add(*manager, s1);
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        auto items = sqtest::listOf(*manager);
        return items.size() == 1 && items[0].state == kSendItemInterrupted;
    }));
    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 1; }));
    auto cell = list->arCell()[0];
    EXPECT_EQ(cell->sendStatusType(), static_cast<uint32_t>(kSendItemInterrupted));
    EXPECT_EQ(cell->summary(), "等待发送");
    RunLoop::main().runFor(0.5);

    auto result = play("tap " + at(inCell(*cell, 290, 30)) + "\nwait 0.5\n" +
                       "snapshot \"send_queue_interrupted_menu.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(cell->swipeView()->state(), 1);
    EXPECT_EQ(cell->arOperations(), (std::vector<int>{CSendQueueSendingViewCell::kOperationDelete,
                                                      CSendQueueSendingViewCell::kOperationPause}));
    EXPECT_EQ(cell->swipeView()->menuItems().size(), 2u);

    result = play("tap " + at(menuItem(*cell, CSendQueueSendingViewCell::kOperationPause)) +
                  "\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(until([&] { return cell->sendStatusType() == kSendItemStopped; }));
    EXPECT_EQ(sqtest::listOf(*manager)[0].state, kSendItemStopped);
    EXPECT_EQ(cell->summary(), "暂停发送");
    EXPECT_EQ(cell->arOperations(), (std::vector<int>{1, 2, 8}));
}

TEST_F(SendQueueScreenTest, AWaitingRowAndAKeptRowSayWhatComesNext) {
    auto listener = CNetworkExceptionListener::defaultListener();
    CNetworkStatusBar::add();
    auto bar = CNetworkStatusBar::shareBar();
    struct Cleanup {
        std::shared_ptr<CNetworkExceptionListener> listener;
        ~Cleanup() {
            CNetworkStatusBar::remove();
            listener->endListen();
            CNetworkExceptionListener::releaseDefaultListener();
        }
    } cleanup{listener};
    const int port = enterprise.port();
    {
        auto closed = std::make_unique<GatewayPeer>();
        const int refusing = closed->port();
        closed.reset();
        CContext::GetContext()->update([&](CContextFields& f) { f.m_nEport = refusing; });
    }
    manager = start();
    listener->startListen();
    sqtest::Submission s1(1, 2);
    s1.record({{"seq", "1"}});
    add(*manager, s1);
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        auto items = sqtest::listOf(*manager);
        return items.size() == 1 && items[0].state == kSendItemInterrupted;
    }));
    sqtest::drainNotifications(*manager);
    EXPECT_FALSE(listener->hasNewFailItemForType(0));

    // The bar: one in progress, with the indicator, and no failure.
    auto barShows = [&](int kind, const std::string& text) {
        return [&, kind, text] {
            auto view = bar->statusViewForType(0);
            auto label = view ? view->itemViewForType(kind) : nullptr;
            return label && label->text() == text;
        };
    };
    ASSERT_TRUE(RunLoop::main().runUntil(barShows(CNetworkStatusView::kItemNormal, "1"), 1));
    EXPECT_FALSE(bar->statusViewForType(0)->itemViewForType(CNetworkStatusView::kItemFail));
    EXPECT_FALSE(bar->statusViewForType(0)->itemViewForType(CNetworkStatusView::kItemResult));
    EXPECT_TRUE(bar->activityView()->isAnimating());
    EXPECT_EQ(bar->statusViewForType(0)->headImageView()->image(),
              UIImage::imageNamed("netstatusbar_upload"));
    RunLoop::main().runFor(0.4);  // the labels fade in
    Snapshot::save(*bar, "network_status_bar_upload_waiting", 2);

    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 1; }));
    auto cell = list->arCell()[0];
    EXPECT_EQ(cell->sendStatusType(), static_cast<uint32_t>(kSendItemInterrupted));
    EXPECT_EQ(cell->summary(), "等待发送");
    RunLoop::main().runFor(0.5);
    Snapshot::save(*window, "send_queue_waiting_for_the_server");

    // "发送" tries it again now, without waiting for the retry.
    const size_t triesBefore = log->statesOf(s1.id()).size();
    const double tapped = Clock::monotonic();
    screen->barRightBtnClick(nullptr);
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        sqtest::drainNotifications(*manager);
        const auto states = log->statesOf(s1.id());
        return states.size() > triesBefore && states.back() == kSendItemInterrupted &&
               cell->sendStatusType() == kSendItemInterrupted;
    }));
    EXPECT_LT(Clock::monotonic() - tapped, 10);
    EXPECT_EQ(cell->summary(), "等待发送");

    // The server takes the record and never answers: three attempts, then kept.
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::closeConnection());
    CContext::GetContext()->update([&](CContextFields& f) { f.m_nEport = port; });
    ASSERT_TRUE(sqtest::runQueue(
        *manager,
        [&] {
            sqtest::drainNotifications(*manager);
            return cell->sendStatusType() == kSendItemRefused;
        },
        (CSendQueueManager::kMaxFailures + 1) * manager->resendIntervalTime()));
    EXPECT_EQ(enterprise.requestsFor(sqtest::kRecordCommand).size(),
              static_cast<size_t>(CSendQueueManager::kMaxFailures));
    EXPECT_EQ(cell->summary(), "数据发送超时，点“继续”重发");
    EXPECT_EQ(cell->arOperations(), (std::vector<int>{1, 2, 8}));
    EXPECT_TRUE(listener->hasNewFailItemForType(0));
    ASSERT_TRUE(
        RunLoop::main().runUntil(barShows(CNetworkStatusView::kItemResult, "1个上传失败!"), 3));
    EXPECT_EQ(bar->statusViewForType(0)->headImageView()->image(),
              UIImage::imageNamed("netstatusbar_upload_fail"));
    RunLoop::main().runFor(0.4);  // the labels fade in
    Snapshot::save(*bar, "network_status_bar_upload_kept", 2);
    RunLoop::main().runFor(0.5);
    Snapshot::save(*window, "send_queue_kept_for_the_user");

    // "继续" from the row's menu sends it.
    enterprise.clearScript();
    enterprise.script(sqtest::kRecordCommand, GatewayReply::ok(mgrtest::rowsReply({{"ok", "1"}})));
    HeadlessHost::tap(inCell(*cell, 290, 30), window.get());
    RunLoop::main().runFor(0.5);
    HeadlessHost::tap(menuItem(*cell, CSendQueueSendingViewCell::kOperationContinue), window.get());
    ASSERT_TRUE(sqtest::runQueue(*manager, [&] {
        sqtest::drainNotifications(*manager);
        return list->arCell().empty();
    }));
    EXPECT_EQ(enterprise.requestsFor(sqtest::kRecordCommand).size(),
              static_cast<size_t>(CSendQueueManager::kMaxFailures) + 1);
}

// The list applies the queue's reports only while its table rests: a report that comes while
// the list is dragged, or while it springs back, waits on the list's side, and the row moves
// once the table is still.
TEST_F(SendQueueScreenTest, AChangeWaitsUntilTheDraggedListRests) {
    setOffline(true);
    manager = start();
    sqtest::Submission s1(1, 0), s2(2, 0), s3(3, 0);
    for (auto* s : {&s1, &s2, &s3}) {
        s->record({{"seq", s->id()}});
        add(*manager, *s);
    }
    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 3; }));
    RunLoop::main().runFor(0.5);
    using R = std::vector<std::pair<std::string, uint32_t>>;
    const R waiting{{"submission 1", 1}, {"submission 2", 1}, {"submission 3", 1}};
    ASSERT_EQ(rows(), waiting);

    beginDrag();
    ASSERT_TRUE(list->table()->isDragging());
    // The first is paused (from elsewhere) while the list is dragged: the queue tells it.
    auto pause = std::make_shared<sqtest::UserOperation>();
    manager->stop(sqtest::submissionGuid(1), pause, pause->block());
    ASSERT_TRUE(pause->wait());
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        const auto states = log->statesOf(s1.id());
        return !states.empty() && states.back() == kSendItemStopped;
    }));
    RunLoop::main().runFor(1);
    EXPECT_EQ(rows(), waiting);

    HeadlessHost::touchUp(0);
    ASSERT_TRUE(list->table()->isDecelerating());
    EXPECT_TRUE(rowsOnceAtRest({{"submission 2", 1}, {"submission 3", 1}, {"submission 1", 3}}))
        << testing::PrintToString(rows());
    EXPECT_FALSE(tableMoves());
}

// The network comes back while the list is dragged, with a submission that reached nothing of
// the server (8) and a failed one (5): the queue's resume runs on the main thread and tells
// the list in place that the failed one waits again, and a pause is still on its way to the
// list. The resume returns without waiting for the list (only the main thread can end the
// drag), and the list shows both changes, in order, once it rests. A watchdog lets a wait go
// that would otherwise never end.
TEST_F(SendQueueScreenTest, TheNetworkComingBackWhileTheListIsDraggedNeverHoldsTheMainThread) {
    sqtest::Submission s1(1, 0), s2(2, 0), s3(3, 0);
    for (auto* s : {&s1, &s2, &s3}) s->record({{"seq", s->id()}});
    leftQueued(s1, kSendItemInterrupted, 0);
    leftQueued(s2, kSendItemWaiting, 1);
    leftQueued(s3, kSendItemFailed, 2);
    setOffline(true);
    manager = start();
    open();
    ASSERT_TRUE(until([&] { return list->arCell().size() == 3; }));
    RunLoop::main().runFor(0.5);
    using R = std::vector<std::pair<std::string, uint32_t>>;
    const R before{{"submission 1", 8}, {"submission 2", 1}, {"submission 3", 5}};
    ASSERT_EQ(rows(), before);
    // Nothing is sent once the queue runs: the rows change only as the test says.
    manager->setMaxSendingCount(0);

    beginDrag();
    ASSERT_TRUE(list->table()->isDragging());
    auto pause = std::make_shared<sqtest::UserOperation>();
    manager->stop(sqtest::submissionGuid(2), pause, pause->block());
    ASSERT_TRUE(pause->wait());
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        const auto states = log->statesOf(s2.id());
        return !states.empty() && states.back() == kSendItemStopped;
    }));

    setOffline(false);
    int32_t resumed = 0;
    {
        std::weak_ptr<CSendQueueSendingViewController> weak = list;
        HangWatchdog watchdog([weak] {
            if (auto held = weak.lock()) held->scrollViewDidEndDecelerating(*held->table());
        });
        resumed = manager->resumeSendQueueManager();
        EXPECT_FALSE(watchdog.disarm()) << "the resume waited for the list to rest";
    }
    EXPECT_EQ(resumed, 1);
    EXPECT_TRUE(list->table()->isDragging());
    RunLoop::main().runFor(1);
    EXPECT_EQ(rows(), before);

    HeadlessHost::touchUp(0);
    EXPECT_TRUE(rowsOnceAtRest({{"submission 1", 8}, {"submission 3", 1}, {"submission 2", 3}}))
        << testing::PrintToString(rows());
    const auto queued = sqtest::listOf(*manager);
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(sqtest::idsOf(queued), (std::vector<std::string>{s1.id(), s3.id(), s2.id()}));
    EXPECT_EQ(queued[0].state, kSendItemFirst);
}

}  // namespace
