// The download screen against the real download manager and the loopback HTTP peer (a stall,
// a 404, finishing files and a real topic package): the row rules as tables, then a person
// stops and restarts downloads, is refused a restart offline, sees finishing downloads reach
// the finished list, expands the topic package (and is sent back to the login), and deletes a
// finished file, which the rest of the system hears of. PNG snapshots of both lists. Last, a
// report that comes while the unfinished list is dragged holds up no one who asks the
// manager for its observers.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "CContext.h"
#include "CDownloadManager.h"
#include "CDownloadManagerController.h"
#include "CDownloadOKController.h"
#include "CDownloadingController.h"
#include "CEntTopicDataExpand.h"
#include "CEnterpriseTopicUpdate.h"
#include "COperationQueueShell.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "FileManager.h"
#include "HangWatchdog.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "HttpPeer.h"
#include "NSDateExtend.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "TopicPackage.h"
#include "UIAlertView.h"
#include "UILabel.h"
#include "UIWindow.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kDownloadEnt = 1007607;

TEST(DownloadRows, StatesMoveRowsAsTheTableSays) {
    using Move = CDownloadingController::RowMove;
    struct Case {
        const char* what;
        std::vector<uint32_t> states;
        size_t row;
        uint32_t state;
        Move::Kind kind;
        size_t to;
    };
    const std::vector<Case> cases = {
        {"a waiting download that starts keeps its row", {1, 1, 3}, 0, 0, Move::kShow, 0},
        {"finish reported stays", {0, 1}, 0, 5, Move::kShow, 0},
        {"suspended stays", {0, 1}, 1, 6, Move::kShow, 1},
        {"waiting: behind the running and waiting rows", {2, 0, 1, 3}, 0, 1, Move::kMove, 2},
        {"waiting from failed at the end", {0, 2, 3}, 2, 1, Move::kMove, 1},
        {"stopped: before the first failed row below", {0, 1, 2, 3, 3}, 0, 2, Move::kMove, 2},
        {"stopped without failed rows: to the end", {0, 1}, 0, 2, Move::kMove, 1},
        {"failed: to the end", {1, 0, 2}, 1, 3, Move::kMove, 2},
        {"finished: removed", {0, 1}, 0, 4, Move::kRemove, 0},
        {"deleted: removed", {0, 1}, 1, 7, Move::kRemove, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto move = CDownloadingController::rowMoveForState(c.states, c.row, c.state);
        EXPECT_EQ(move.kind, c.kind);
        if (c.kind == Move::kMove) {
            EXPECT_EQ(move.to, c.to);
        }
    }
}

TEST(DownloadRows, SizesPercentagesAndTitles) {
    const std::vector<std::pair<int64_t, std::string>> sizes = {
        {0, "0.0KB"}, {1048575, "1024.0KB"}, {1048576, "1.0MB"}, {5 * 1048576 + 524288, "5.5MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(CDownloadingTableViewCell::sizeText(bytes), text);
    EXPECT_EQ(CDownloadingTableViewCell::percentText(0.256), "25.6%");
    EXPECT_EQ(CDownloadingTableViewCell::percentText(1.5), "100.0%");
    const std::vector<std::tuple<int32_t, std::string, std::string>> titles = {
        {0, "报表", "报表"},
        {3, "数据源", "数据源"},
        {4, "企业主题", "企业主题"},
        {5, "无标题", "报表"},
        {9, "无标题", "无标题"}};
    for (const auto& [type, unfinished, finished] : titles) {
        EXPECT_EQ(CDownloadingTableViewCell::titleForTarget(type, "报表"), unfinished) << type;
        EXPECT_EQ(CDownloadOKController::titleForTarget(type, "报表"), finished) << type;
    }
    // The finished row's time is written on the 24-hour clock: an afternoon time keeps its hour.
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, std::string>>{
             {"2026-03-01 21:41", "2026-03-01 21:41"},
             {"2026-03-01 12:05", "2026-03-01 12:05"},
             {"2026-03-01 00:20", "2026-03-01 00:20"},
             {"2026-03-01 09:05", "2026-03-01 09:05"}}) {
        CMessageInstanceObj finishedRow;
        finishedRow.setReplytime(NSDateExtend::formatNSStringDate(stored, "yyyy-MM-dd HH:mm"));
        EXPECT_EQ(CDownloadOKController::timeText(finishedRow), shown) << stored;
    }
    resetHeadlessUi();
    // A total of 0 shows no progress; a finished one 100%.
    CDownloadingTableViewCell cell("cell");
    cell.setM_arStatusimg(CDownloadingTableViewCell::statusImages());
    cell.applyPercent(0, 10);
    EXPECT_EQ(cell.m_percent()->text(), "0.0%");
    cell.applyPercent(200, 50);
    EXPECT_EQ(cell.m_percent()->text(), "25.0%");
    cell.applyPercent(200, 200);
    EXPECT_EQ(cell.m_percent()->text(), "100%");
    cell.SetDownLoadStatus(0);
    EXPECT_TRUE(cell.m_idicator()->isAnimating());
    cell.SetDownLoadStatus(6);
    EXPECT_FALSE(cell.m_idicator()->isAnimating());
    EXPECT_EQ(cell.m_img()->image(), UIImage::imageNamed("download_w.png"));
    settleAndResetHeadlessUi();
}

// The states the download manager reported, in order.
class DownloadReports : public CDownloadManagerDeletage {
public:
    void exchangeManager(CDownloadManager&,
                         const std::shared_ptr<CDownloadOperationItem>& item) override {
        std::lock_guard lock(m_mutex);
        if (item) m_states.push_back(item->operationType());
    }
    std::vector<uint32_t> states() const {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_states;
};

class DownloadScreenHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "DownloadScreenHolder"; }
    void switchViewPrev(int32_t vclId, const ParamPtr&) override { prev.push_back(vclId); }
    std::vector<int32_t> prev;
};

class DownloadScreenTest : public ::testing::Test {
protected:
    DownloadScreenTest() {
        resetHeadlessUi();
        CContext::clearContext();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/5201001";
            f.m_szUserdefaulteppath = documents.str() + "/5201001/ent/1007607";
            f.m_nEnterprisenumber = kDownloadEnt;
        });
        FileManager::createDirectory(documents.str() + "/5201001/ent/1007607", true);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        COperationQueueShell::InitOperationQueue();
    }
    ~DownloadScreenTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (screen) screen->viewControllerDidMoveCenterToRight();
        RunLoop::main().runPending();
        if (holder && screen) holder->deallocViewController(screen);
        screen.reset();
        if (window) window->setRootViewController(nullptr);
        if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        COperationQueueShell::ReleaseOperationQueue();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
        settleAndResetHeadlessUi();
    }
    void add(const std::string& path, int32_t type = 0) {
        std::atomic<int> added{-1};
        CDownloadManager::getDownloadManager()->addDownloadTaskWithSourceType(
            type, fs::path(path).filename().string(), peer.baseURL() + path, nullptr,
            [&](bool ok) { added = ok ? 1 : 0; });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return added >= 0; }, 30));
        ASSERT_EQ(added, 1);
    }
    static bool until(const std::function<bool()>& condition, double seconds = 30) {
        return RunLoop::main().runUntil(condition, seconds);
    }
    void open() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        holder = std::make_shared<DownloadScreenHolder>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        auto param = std::make_shared<CSwitchViewParam>();
        param->setPrevVclID(40000);
        screen = std::make_shared<CDownloadManagerController>(CGRectMake(0, 0, 320, 480), param);
        holder->addViewController(screen);
        screen->viewControllerDidMoveRightToCenter();
        unfinished = std::dynamic_pointer_cast<CDownloadingController>(
            screen->findViewControllerWithViewTag(CDownloadingController::kViewTag));
        ASSERT_TRUE(unfinished);
    }
    std::vector<std::pair<std::string, uint32_t>> rows() const {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const auto& cell : unfinished->arCell())
            out.emplace_back(cell->m_text()->text(), cell->m_nStatus());
        return out;
    }
    size_t rowOf(const std::string& name) const {
        for (size_t i = 0; i < unfinished->arCell().size(); ++i)
            if (unfinished->arCell()[i]->m_text()->text() == name) return i;
        return SIZE_MAX;
    }
    HostScriptResult play(const std::string& script) {
        return HostScript::run(script, window.get(), Snapshot::directory());
    }
    static std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& alert : UIAlertView::visibleAlerts()) out.push_back(alert->message());
        return out;
    }

    ManualClockScope clock;
    TempDir documents;
    HttpPeer peer;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<DownloadScreenHolder> holder;
    std::shared_ptr<CDownloadManagerController> screen;
    std::shared_ptr<CDownloadingController> unfinished;
};

TEST_F(DownloadScreenTest, APersonStopsRestartsExpandsAndDeletes) {
    peer.script("GET", "/files/big.bin", HttpReply::never());
    peer.script("GET", "/files/missing.zip", HttpReply::status(404, "missing"));
    peer.script("GET", "/files/report.pdf", HttpReply::ok("%PDF- a small report"));
    demo::TopicPackageContents topic;
    topic.build = 8;
    topic.published = "03/05/2026 14:07:09";
    topic.loginBackground = demo::demoPicture(32, 48, 0x204080, 0x4080C0, 0xFFFFFF);
    topic.tiles = {demo::demoPicture(16, 16, 0xC04020, 0x802010, 0xFFFFFF)};
    peer.script("GET", "/topic/pkg.dat", HttpReply::ok(demo::TopicPackage::write(topic)));

    CDownloadManager::initDownloadManager();
    auto manager = CDownloadManager::getDownloadManager();
    add("/files/big.bin");
    add("/files/missing.zip");
    ASSERT_TRUE(until([&] { return manager->failedRange().length == 1; }));
    ASSERT_TRUE(until([&] { return manager->downloadingRange().length == 1; }));

    open();
    ASSERT_TRUE(until([&] { return unfinished->arCell().size() == 2; }));
    using R = std::vector<std::pair<std::string, uint32_t>>;
    EXPECT_EQ(rows(), (R{{"big.bin", 0}, {"missing.zip", 3}}));
    EXPECT_TRUE(unfinished->arCell()[0]->m_idicator()->isAnimating());
    // (No waiting on the clock while the stalled download is in flight.)
    auto result = play("snapshot \"downloads_unfinished.png\"\n");
    ASSERT_TRUE(result.ok) << result.line << ": " << result.message;

    // A tap stops the running one: it stays before the failed row.
    auto table = unfinished->customTable();
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 0)));
    ASSERT_TRUE(until([&] { return rows()[0].second == 2; }));
    EXPECT_EQ(rows(), (R{{"big.bin", 2}, {"missing.zip", 3}}));

    // Offline, restarting is refused.
    CContext::GetContext()->setM_bIsoffline(true);
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 1)));
    RunLoop::main().runPending();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"离线登录下不能进行下载操作！"});
    for (const auto& alert : UIAlertView::visibleAlerts())
        alert->dismissWithClickedButtonIndex(0, false);
    CContext::GetContext()->setM_bIsoffline(false);
    EXPECT_EQ(manager->failedRange().length, 1u);

    // Online, a restarted failure waits again, fails again and ends at the bottom. The second
    // failure can come back before a look at the lists sees the row waiting: the test waits
    // for the file to be asked for again and for its failure.
    const auto asksForMissing = [&] {
        size_t asks = 0;
        for (const auto& request : peer.requests())
            if (request.path == "/files/missing.zip") ++asks;
        return asks;
    };
    const size_t asked = asksForMissing();
    ASSERT_TRUE(table->tapRow(NSIndexPath(0, 1)));
    ASSERT_TRUE(
        until([&] { return asksForMissing() > asked && manager->failedRange().length == 1; }));
    ASSERT_TRUE(until([&] { return rows() == R{{"big.bin", 2}, {"missing.zip", 3}}; }));

    // Downloads finishing while the finished tab is shown come in at its top.
    result = play("tap text \"完成列表\"\nwait 0.5\n");
    ASSERT_TRUE(result.ok) << result.message;
    auto finished = std::dynamic_pointer_cast<CDownloadOKController>(
        screen->findViewControllerWithViewTag(CDownloadOKController::kViewTag));
    ASSERT_TRUE(finished);
    ASSERT_TRUE(until([&] { return finished->customTable() != nullptr; }));
    add("/files/report.pdf");
    ASSERT_TRUE(until([&] { return finished->arAttchment().size() == 1; }));
    CEnterpriseTopicUpdate().AddEnterpriseTopicDownloadIndex(kDownloadEnt,
                                                             peer.baseURL() + "/topic/pkg.dat");
    ASSERT_TRUE(until([&] { return finished->arAttchment().size() == 2; }));
    EXPECT_EQ(finished->arAttchment()[0]->m_mi()->nTargettype(), 4);
    finished->customTable()->layoutIfNeeded();
    auto topCell = finished->customTable()->cellForRowAtIndexPath(NSIndexPath(0, 0));
    ASSERT_TRUE(topCell);
    auto* title = dynamic_cast<UILabel*>(topCell->contentView()->viewWithTag(1000));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "企业主题");
    result = play("wait 0.5\nsnapshot \"downloads_finished.png\"\n");
    ASSERT_TRUE(result.ok) << result.message;

    // Tapping the topic package expands it, once however quickly it is tapped again (its cover
    // comes only once the expansion runs on its queue); "确定" goes back to the login.
    ASSERT_TRUE(finished->customTable()->tapRow(NSIndexPath(0, 0)));
    ASSERT_TRUE(finished->customTable()->tapRow(NSIndexPath(0, 0)));
    ASSERT_TRUE(until([&] { return !UIAlertView::visibleAlerts().empty(); }));
    // Time for a second expansion's answer, had one started.
    RunLoop::main().runFor(0.5);
    EXPECT_EQ(alertMessages(),
              std::vector<std::string>{"企业1007607主题包已解压缩成功，请重新登录！"});
    const fs::path topicFolder = CEntTopicDataExpand::topicFolder(kDownloadEnt);
    EXPECT_TRUE(fs::exists(topicFolder / "loginBackground.png"));
    EXPECT_TRUE(fs::exists(topicFolder / "workflowBackgroud0.png"));
    // The person answers "确定", the alert's only button.
    UIAlertView::visibleAlerts()[0]->dismissWithClickedButtonIndex(0, true);
    ASSERT_TRUE(until([&] { return !holder->prev.empty(); }, 5));
    EXPECT_EQ(holder->prev, std::vector<int32_t>{20000});
    ASSERT_EQ(finished->arAttchment().size(), 1u);

    // Deleting the finished report removes its file and tells the system.
    std::string deleted;
    NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const Notification& n) {
            if (const Value* url = n.userInfo.find(CDownloadOKController::kDownloadFileUrl))
                deleted = url->stringValue();
        },
        CDownloadOKController::kDeleteNotification);
    const std::string file = manager->defaultStorePath() + "/report.pdf";
    ASSERT_TRUE(fs::exists(file));
    ASSERT_TRUE(finished->customTable()->swipeToDelete(NSIndexPath(0, 0)));
    ASSERT_TRUE(finished->customTable()->confirmDelete());
    EXPECT_EQ(deleted, peer.baseURL() + "/files/report.pdf");
    EXPECT_TRUE(finished->arAttchment().empty());
    ASSERT_TRUE(until([&] { return !fs::exists(file); }));
    NotificationCenter::defaultCenter().removeObserver(this);
}

// A download stops while the unfinished list is dragged: the report waits on the list's side
// for the table to rest, not on the manager's observer queue, so the main thread can add an
// observer meanwhile (as the finished list does when its tab is tapped while the unfinished
// one still glides). The row changes once the list rests. A watchdog lets a wait go that
// would otherwise never end.
TEST_F(DownloadScreenTest, AReportWhileTheListIsDraggedHoldsUpNoObserver) {
    peer.script("GET", "/files/big.bin", HttpReply::never());
    CDownloadManager::initDownloadManager();
    auto manager = CDownloadManager::getDownloadManager();
    auto heard = std::make_shared<DownloadReports>();
    manager->addDownloadManagerDelegate(heard);
    add("/files/big.bin");
    ASSERT_TRUE(until([&] { return manager->downloadingRange().length == 1; }));
    open();
    ASSERT_TRUE(until([&] { return unfinished->arCell().size() == 1; }));
    using R = std::vector<std::pair<std::string, uint32_t>>;
    ASSERT_EQ(rows(), (R{{"big.bin", 0}}));

    auto table = unfinished->customTable();
    const CGPoint from = table->convertPointToView(CGPointMake(160, 300), nullptr);
    HeadlessHost::touchDown(from, 0, window.get());
    for (int i = 1; i <= 5; ++i) {
        Clock::advance(0.02);
        HeadlessHost::touchMove(CGPointMake(from.x, from.y - 12 * i));
    }
    ASSERT_TRUE(table->isDragging());
    const size_t reported = heard->states().size();
    manager->stopDownloadingIndexsWithURLs({peer.baseURL() + "/files/big.bin"}, nullptr,
                                           [](const std::vector<std::string>&) {});
    ASSERT_TRUE(until([&] {
        const auto states = heard->states();
        return states.size() > reported && states.back() == kDownloadItemStopped;
    }));

    auto another = std::make_shared<DownloadReports>();
    {
        std::weak_ptr<CDownloadingController> weak = unfinished;
        HangWatchdog watchdog([weak] {
            if (auto held = weak.lock()) held->scrollViewDidEndDecelerating(*held->customTable());
        });
        manager->addDownloadManagerDelegate(another);
        EXPECT_FALSE(watchdog.disarm()) << "adding an observer waited for the list to rest";
    }
    RunLoop::main().runFor(1);
    EXPECT_EQ(rows(), (R{{"big.bin", 0}}));

    HeadlessHost::touchUp(0);
    ASSERT_TRUE(until([&] {
        return rows() == R{{"big.bin", 2}};
    })) << testing::PrintToString(rows());
    EXPECT_FALSE(table->isDragging() || table->isDecelerating());
    manager->removeDownloadManagerDelegate(another);
}

}  // namespace
