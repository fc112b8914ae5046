// The more menu: its sections by the hotline number and the multi-user gateway, the rows that
// open screens (with the enterprise number for offline data and the topic), the failure dots,
// the hotline call, and the clearing of local data inside a temporary home: what it keeps,
// what it refuses, and that nothing outside the home is touched.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>

#include "CContext.h"
#include "CFileHelper.h"
#include "CMoreViewController.h"
#include "CMoreViewNetworkQueueCell.h"
#include "COperationQueueShell.h"
#include "CProgressViewPanelHelper.h"
#include "CQueueDictionary.h"
#include "CSwitchViewParam.h"
#include "Clock.h"
#include "Dispatch.h"
#include "HangGuard.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "RunLoop.h"
#include "SendQueueTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"
#include "UIAlertView.h"
#include "UIWebView.h"

namespace fs = std::filesystem;

namespace {

// The screen that holds the menu, as the tab view does: it records the switches asked of it.
class MoreMenuHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    // The holder stands in for the tab view, so the menu's requests to switch screens are recorded
    // rather than carried out.
    std::string className() const override { return "MoreMenuHolder"; }
    // Each forward switch is recorded with the parameter the menu built, so a test can check both
    // the screen id and what travels with it.
    void switchViewNext(int32_t vclId, const ParamPtr& param) override {
        next.emplace_back(vclId, param);
    }
    // Backward switches are kept apart from forward ones. The logout test expects exactly one
    // entry here, with a null parameter.
    void switchViewPrev(int32_t vclId, const ParamPtr& param) override {
        prev.emplace_back(vclId, param);
    }
    // Both lists keep call order and grow without limit. Tests that select several rows clear the
    // list before each row, so a size of one proves one switch per tap.
    std::vector<std::pair<int32_t, ParamPtr>> next;
    std::vector<std::pair<int32_t, ParamPtr>> prev;
};

// Missing parent folders are created first, and any existing file is truncated. The temporary
// stream closes at the end of the statement, so the text is on disk before the next step reads or
// clears the tree.
void moreMenuWrite(const fs::path& path, const std::string& text = "x") {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// Each test starts from a fresh context for user 5201001 in enterprise 1007607 with no multi-user
// gateway. The menu is built only in open(), so a test can change the context or the hotline
// before the menu reads them.
class MoreMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetHeadlessUi();
        CContext::initContext();
        auto context = CContext::GetContext();
        context->setM_nUsernumber(5201001);
        context->setM_szUsernumber("5201001");
        context->setM_nEnterprisenumber(1007607);
        context->setM_bMultiUserGateway(false);
        // The hotline hook captures this and reads the member only when the menu asks. Changing
        // hotline before open() therefore changes the sections. The release hook is null here; the
        // clearing tests install their own.
        CMoreViewController::setHooks({[this] { return hotline; }, nullptr});
        // Previously loaded URLs are forgotten, so the hotline test sees only the URL its own tap
        // loads.
        UIWebView::clearLoadedURLs();
    }
    // Alerts are dismissed before the controllers go. The hooks are emptied because they are set
    // statically and capture this fixture, which no longer exists once the test ends. The context
    // is released last.
    void TearDown() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        holder.reset();
        menu.reset();
        CMoreViewController::setHooks({});
        CContext::releaseContext();
        settleAndResetHeadlessUi();
    }
    // Every call builds a new holder and menu and drops the earlier pair, which lets the sections
    // test reopen under new settings. Layout is forced, then the manual clock moves half a second
    // and pending main-loop work runs, so work scheduled while loading has finished before
    // anything is checked.
    void open() {
        holder = std::make_shared<MoreMenuHolder>(CGRectMake(0, 0, 320, 480));
        holder->view();
        menu = std::make_shared<CMoreViewController>(CGRectMake(0, 0, 320, 431), nullptr);
        holder->addViewController(menu);
        menu->view()->layoutIfNeeded();
        menu->groupTableView()->tableView()->layoutIfNeeded();
        Clock::advance(0.5);
        RunLoop::main().runPending();
    }
    // Returns the menu's item types grouped by section, in display order, for direct comparison
    // with expected lists.
    std::vector<std::vector<int>> sections() {
        std::vector<std::vector<int>> out;
        for (const auto& section : menu->arItems()) {
            out.emplace_back();
            for (const auto& item : section) out.back().push_back(item->type());
        }
        return out;
    }
    // An ASSERT inside a void helper returns only from the helper, so the test keeps running and a
    // missing row shows up as later failures too. Selection goes through the table delegate
    // method, as a tap would.
    void select(int type) {
        auto path = menu->indexPathForItemType(type);
        ASSERT_TRUE(path);
        menu->commonTableViewDidSelectRowAtIndexPath(*menu->groupTableView(), *path);
    }
    // Returns null when the row's cell is of another class, which the caller's ASSERT catches.
    std::shared_ptr<CMoreViewNetworkQueueCell> queueCell(int type) {
        auto path = menu->indexPathForItemType(type);
        return std::dynamic_pointer_cast<CMoreViewNetworkQueueCell>(
            menu->commonTableViewCellForRowAtIndexPath(*menu->groupTableView(), *path));
    }

    // The clock stays manual for the fixture's lifetime, so time passes only where a test advances
    // it.
    ManualClockScope clock;
    // Non-empty by default, so the hotline rows appear unless a test empties this.
    std::string hotline = "4008207261";
    std::shared_ptr<MoreMenuHolder> holder;
    std::shared_ptr<CMoreViewController> menu;
};

// The four cases cover both settings. An empty hotline drops types 8 and 10 from the section that
// still holds 9. The multi-user gateway drops the section holding only 7. In every case no row is
// selected just after opening, shown as -1.
TEST_F(MoreMenuTest, SectionsFollowTheHotlineAndTheMultiUserGateway) {
    struct Case {
        const char* what;
        std::string hotline;
        bool multiUser;
        std::vector<std::vector<int>> sections;
    };
    const std::vector<Case> cases = {
        {"hotline, enterprises",
         "4008207261",
         false,
         {{0}, {1, 2}, {3, 4, 5, 6}, {7}, {8, 9, 10}, {11}}},
        {"no hotline", "", false, {{0}, {1, 2}, {3, 4, 5, 6}, {7}, {9}, {11}}},
        {"multi-user gateway", "4008207261", true, {{0}, {1, 2}, {3, 4, 5, 6}, {8, 9, 10}, {11}}},
        {"neither", "", true, {{0}, {1, 2}, {3, 4, 5, 6}, {9}, {11}}},
    };
    // The cases share one fixture. Each open() replaces the previous menu, so every case sees a
    // menu built under its own settings.
    for (const auto& c : cases) {
        hotline = c.hotline;
        CContext::GetContext()->setM_bMultiUserGateway(c.multiUser);
        open();
        EXPECT_EQ(sections(), c.sections) << c.what;
        EXPECT_EQ(menu->curSelectedItemType(), -1) << c.what;
    }
}

// Each listed row must yield one forward switch whose parameter carries prevVclID 40000 and
// vclType 1. Only types 3 and 4 put enterprise 1007607 in the parameter's dictionary under key
// "1"; the others leave that key nil. The tapped type then becomes the current selection.
TEST_F(MoreMenuTest, RowsOpenTheirScreensWithTheEnterpriseWhereNeeded) {
    open();
    struct Case {
        int type;
        int32_t vclId;
        bool enterprise;
    };
    const Case cases[] = {{0, 180000, false}, {1, 160000, false}, {2, 620000, false},
                          {3, 190000, true},  {4, 220000, true},  {5, 130000, false},
                          {7, 120000, false}, {9, 170000, false}, {10, 630000, false}};
    for (const auto& c : cases) {
        holder->next.clear();
        select(c.type);
        ASSERT_EQ(holder->next.size(), 1u) << c.type;
        EXPECT_EQ(holder->next[0].first, c.vclId);
        const auto& param = holder->next[0].second;
        ASSERT_TRUE(param);
        EXPECT_EQ(param->prevVclID(), 40000);
        EXPECT_EQ(param->vclType(), 1);
        // A missing key reads back as a nil Value, not an error, which is what the non-enterprise
        // rows are checked against.
        const Value number = param->qdParam()->getValueForKey(Value("1"));
        if (c.enterprise)
            EXPECT_EQ(number.intValue(), 1007607) << c.type;
        else
            EXPECT_TRUE(number.isNil()) << c.type;
        EXPECT_EQ(menu->curSelectedItemType(), c.type);
    }
}

// Logout is a backward switch with no parameter. The hotline row switches nothing and instead
// loads a tel URL built from the hook's number.
TEST_F(MoreMenuTest, LogoutGoesBackToTheLoginAndTheHotlineRowCalls) {
    open();
    select(CMoreViewController::kLogout);
    ASSERT_EQ(holder->prev.size(), 1u);
    EXPECT_EQ(holder->prev[0].first, 20000);
    EXPECT_FALSE(holder->prev[0].second);
    select(CMoreViewController::kHotline);
    EXPECT_EQ(UIWebView::allLoadedURLs(), std::vector<std::string>{"tel://4008207261"});
}

// Failure counts go to the upload row for kind 0 and the offline data row for kind 1, as the dots
// checked here show. The upload count is kept and reported back. The snapshot is saved at scale 2.
TEST_F(MoreMenuTest, FailuresSetDotsExceptOnTheMatchingScreen) {
    open();
    auto upload = queueCell(CMoreViewController::kSendQueue);
    auto download = queueCell(CMoreViewController::kOfflineData);
    ASSERT_TRUE(upload && download);
    EXPECT_TRUE(upload->errorNotation()->isHidden());
    menu->applyFailCount(0, 2);
    menu->applyFailCount(1, 1);
    EXPECT_FALSE(upload->errorNotation()->isHidden());
    EXPECT_FALSE(download->errorNotation()->isHidden());
    EXPECT_EQ(menu->numberOfFailUpload(), 2);
    menu->view()->layoutIfNeeded();
    Snapshot::save(*menu->view(), "more_menu_with_dots", 2);

    // Opening the offline data clears its dot; a new failed download meanwhile sets none.
    select(CMoreViewController::kOfflineData);
    // Opening the offline data screen hides that row's dot.
    EXPECT_TRUE(download->errorNotation()->isHidden());
    // While that screen is current, a new failure count leaves the dot hidden.
    menu->applyFailCount(1, 3);
    EXPECT_TRUE(download->errorNotation()->isHidden());
    // Back on the menu, the next failure shows again.
    menu->viewControllerWillMoveLeftToCenter();
    menu->applyFailCount(1, 3);
    EXPECT_FALSE(download->errorNotation()->isHidden());
}

// Clearing always asks first. With an empty user number the folders are refused, so the second
// alert reports failure, the release hook is never called, and the menu stays.
TEST_F(MoreMenuTest, ClearingAsksFirstAndRefusesWithoutAUserNumber) {
    open();
    bool released = false;
    // The release hook only raises a flag. Since the session must go on, the flag has to stay
    // false.
    CMoreViewController::setHooks({[] { return std::string(); }, [&] { released = true; }});
    CContext::GetContext()->setM_szUsernumber("");
    select(CMoreViewController::kClearData);
    Clock::advance(0.5);
    RunLoop::main().runPending();
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "确定删除全部本地文件吗？");
    // Button 1 confirms; question() below uses button 0 to decline.
    alerts[0]->tapButtonAtIndex(1);
    {
        // The clearing and its refusal run on the operation queue.
        ExternalWork clearing;
        // Waits up to 30 seconds for the refusal, which is posted back from the operation queue.
        // The result is not asserted here; the count check that follows catches a timeout.
        RunLoop::main().runUntil([] { return !UIAlertView::visibleAlerts().empty(); }, 30);
    }
    alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "删除失败！");
    // Nothing was released: the session goes on.
    EXPECT_FALSE(released);
    EXPECT_TRUE(holder->prev.empty());
}

// Releasing the session's engines may wait for their workers: the clearing releases them on
// the operation queue, while the main thread shows "数据删除中" and answers; once the files are
// gone the panel goes.
TEST_F(MoreMenuTest, ClearingReleasesTheSessionOffTheMainThreadBehindItsPanel) {
    // The documents of the test's home (OBRIN_HOME), as the application's start sets them.
    CFileHelper::initPath();
    // The user folder under the home's documents. The top-level usercfg.plist must survive and the
    // ent folder must go.
    const fs::path user = fs::path(CFileHelper::getDocumentPath()) / "5201001";
    moreMenuWrite(user / "usercfg.plist");
    moreMenuWrite(user / "ent" / "marker.dat");
    open();
    // Shared between the test thread and the release hook on the queue's thread. onMain starts
    // true, so the check below fails unless the hook actually ran off the main thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, letGo = false, onMain = true;
    // The hook records that it ran and on which thread, then blocks until let go. This holds the
    // clearing halfway so the panel can be observed while the release is still pending.
    CMoreViewController::setHooks({[] { return std::string(); },
                                   [&] {
                                       std::unique_lock lock(mutex);
                                       entered = true;
                                       onMain = isMainThread();
                                       changed.notify_all();
                                       // Bounded, so that a release on the main thread ends.
                                       changed.wait_for(lock, std::chrono::seconds(5),
                                                        [&] { return letGo; });
                                   }});
    select(CMoreViewController::kClearData);
    RunLoop::main().runPending();
    auto alerts = UIAlertView::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    alerts[0]->tapButtonAtIndex(1);
    {
        std::unique_lock lock(mutex);
        // Bounded by the hang guard. The hook must have started, and not on the main thread.
        ASSERT_TRUE(hangguard::waitOn(changed, lock, [&] { return entered; }));
        EXPECT_FALSE(onMain);
    }
    // The release still waits: the main thread shows the panel meanwhile.
    // (The manual clock stays: moving it waits for the queue's work, which waits for the test.)
    RunLoop::main().runPending();
    // While the release is held, the panel is up and titled. The marker file still existing shows
    // the files are removed after the release, not before.
    ASSERT_TRUE(menu->progressViewHelper());
    auto panel = menu->progressViewHelper()->pvpanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->superview());
    auto box = panel->progressView();
    ASSERT_TRUE(box && box->title());
    EXPECT_EQ(box->title()->text(), "数据删除中");
    EXPECT_TRUE(fs::exists(user / "ent" / "marker.dat"));
    {
        // The flag is set under the lock, so the hook's predicate sees it when notified.
        std::lock_guard lock(mutex);
        letGo = true;
        changed.notify_all();
    }
    {
        // Runs the main loop until the operation queue has no work left, up to 30 seconds.
        ExternalWork clearing;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [] { return COperationQueueShell::operationQueue()->operationCount() == 0; }, 30));
    }
    // The panel is taken down on the main loop after the queue's work ends, so the loop runs a
    // little longer before checking.
    RunLoop::main().runFor(2);
    EXPECT_FALSE(menu->progressViewHelper()->pvpanel());
    EXPECT_FALSE(panel->superview());
    EXPECT_FALSE(fs::exists(user / "ent"));
    EXPECT_TRUE(fs::exists(user / "usercfg.plist"));
}

// Submissions captured offline wait in the send queue: the question before clearing says how
// many would be lost, and asks as before when none wait.
class MoreMenuUnsentTest : public sqtest::SendQueueTest {
protected:
    // The send-queue fixture supplies the queue and user folders; only the headless UI state is
    // reset here.
    MoreMenuUnsentTest() { resetHeadlessUi(); }
    // If question() stopped early with its menu still attached, the menu is detached from its
    // holder before both are dropped.
    ~MoreMenuUnsentTest() override {
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        if (holder && menu) holder->deallocViewController(menu);
        menu.reset();
        holder.reset();
        settleAndResetHeadlessUi();
    }
    // Opens the menu, taps 清除本地数据 and answers 否: the question asked.
    std::string question() {
        // A new menu is built for each question, so the message reflects the waiting count at the
        // moment the row is tapped.
        holder = std::make_shared<MoreMenuHolder>(CGRectMake(0, 0, 320, 480));
        holder->view();
        menu = std::make_shared<CMoreViewController>(CGRectMake(0, 0, 320, 431), nullptr);
        holder->addViewController(menu);
        menu->view()->layoutIfNeeded();
        auto path = menu->indexPathForItemType(CMoreViewController::kClearData);
        // The placeholder answers never equal an expected question, so a failure shows what went
        // wrong instead.
        if (!path) return "(no row)";
        menu->commonTableViewDidSelectRowAtIndexPath(*menu->groupTableView(), *path);
        RunLoop::main().runPending();
        auto alerts = UIAlertView::visibleAlerts();
        const std::string asked = alerts.size() == 1 ? alerts[0]->message() : "(no question)";
        // Button 0 declines, so nothing is cleared and later steps still find their submissions.
        for (const auto& alert : alerts) alert->tapButtonAtIndex(0);
        RunLoop::main().runPending();
        holder->deallocViewController(menu);
        menu.reset();
        holder.reset();
        return asked;
    }

    std::shared_ptr<MoreMenuHolder> holder;
    std::shared_ptr<CMoreViewController> menu;
};

// With no queue manager the count is 0 and the plain question is asked. The queue then starts
// offline, so each added submission stays waiting. At step i, i submissions have been added in
// total, so the count and the question follow the index.
TEST_F(MoreMenuUnsentTest, TheQuestionNamesTheSubmissionsNotYetSent) {
    EXPECT_EQ(CMoreViewController::unsentSubmissions(), 0);
    EXPECT_EQ(question(), "确定删除全部本地文件吗？") << "no send queue";
    setOffline(true);
    auto manager = start();
    const std::vector<std::string> asked = {
        "确定删除全部本地文件吗？",
        "有1条提交尚未发送，清除后将丢失。确定删除全部本地文件吗？",
        "有2条提交尚未发送，清除后将丢失。确定删除全部本地文件吗？",
    };
    for (size_t waiting = 0; waiting < asked.size(); ++waiting) {
        SCOPED_TRACE(std::to_string(waiting) + " waiting");
        if (waiting > 0) {
            sqtest::Submission submission(static_cast<uint8_t>(waiting), 0);
            submission.record({{"seq", submission.id()}});
            add(*manager, submission);
        }
        EXPECT_EQ(CMoreViewController::unsentSubmissions(), static_cast<int>(waiting));
        EXPECT_EQ(question(), asked[waiting]);
    }
    // Nothing was cleared: the submissions still wait.
    EXPECT_EQ(CMoreViewController::unsentSubmissions(), 2);
}

// A damaged queue store is set aside at loading and its whole folders queued again, so the
// list names them; a store under another key, or a damaged one that cannot be set aside,
// lists nothing while its submissions wait in their folders. Either way the question names
// them, since clearing would lose them.
TEST_F(MoreMenuUnsentTest, TheQuestionNamesTheSubmissionsADamagedOrUnreadableStoreHeld) {
    // The waiting-send index store of the test enterprise, the file each case damages.
    const std::string path = CCommonIndex::Path(sqtest::kEnt, CCommonIndex::kWaitingSend);
    struct Case {
        const char* what;
        CSendQueueStoreState state;
    };
    // The expected state after loading. A damaged store that can be set aside ends up usable, with
    // its folders queued again. The other two cases end unreadable or damaged and list nothing.
    const Case cases[] = {
        {"a damaged store", CSendQueueStoreState::Usable},
        {"another key", CSendQueueStoreState::Unreadable},
        {"a damaged store that cannot be set aside", CSendQueueStoreState::DamagedNotSetAside},
    };
    // Grows across cases, so no two submissions in this test are built from the same number.
    uint8_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool unreadable = c.state != CSendQueueStoreState::Usable;
        // Each case starts from a removed store and a fresh index table, so earlier cases' rows
        // cannot count.
        CSendQueueManager::releaseSendQueueManager();
        sqtest::removeStore(path);
        CCommonIndex::CreateCommonIndexTable(sqtest::kEnt, CCommonIndex::kWaitingSend);
        setOffline(true);
        auto manager = start();
        sqtest::Submission first(++n, 0), second(++n, 0);
        first.record({{"seq", first.id()}});
        second.record({{"seq", second.id()}});
        add(*manager, first);
        add(*manager, second);
        // Dropping and releasing the manager closes the store before its file is changed on disk.
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        if (c.state == CSendQueueStoreState::Unreadable)
            ASSERT_NO_FATAL_FAILURE(sqtest::encryptStore(path, "another key"));
        else
            ASSERT_NO_FATAL_FAILURE(
                sqtest::damageTablePage(path, sqtest::PageDamage::HeaderPastRecord));

        {
            // The guard lives only through start(), so only this case's loading is affected by it.
            std::optional<sqtest::SetAsideNameTaken> nameTaken;
            if (c.state == CSendQueueStoreState::DamagedNotSetAside) nameTaken.emplace(path);
            manager = start();
        }
        EXPECT_EQ(manager->storeState(), c.state);
        EXPECT_EQ(manager->isStoreUnreadable(), unreadable);
        // The listed items number 2 only when the store is usable. Yet the waiting count stays 2
        // in every case, because the folders remain.
        EXPECT_EQ(manager->enumeSendItem([](int32_t, bool, const auto&, bool*) {}),
                  unreadable ? 0 : 2);
        EXPECT_EQ(CMoreViewController::unsentSubmissions(), 2);
        EXPECT_EQ(question(), "有2条提交尚未发送，清除后将丢失。确定删除全部本地文件吗？");
        EXPECT_FALSE(first.files().empty());
        EXPECT_FALSE(second.files().empty());
        // Earlier cases' folders: delivered to nobody (offline), removed before the next.
        manager.reset();
        CSendQueueManager::releaseSendQueueManager();
        // The folders go, so the next case counts only its own two submissions.
        FileManager::removeItem(first.folder());
        FileManager::removeItem(second.folder());
    }
}

// Only the first case is accepted. Refused are an empty or dotted user number, one with a slash
// that climbs out, an empty or root home, and documents outside the home. Accepted folders come
// back canonical: the user folder under documents and tmp directly in the home.
TEST(MoreMenuClearing, FoldersAreOnlyEverInsideTheHome) {
    TempDir home;
    const std::string docs = home.str() + "/Documents";
    struct Case {
        const char* what;
        std::string home, documents, user;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a user number", home.str(), docs, "5201001", true},
        {"no user number", home.str(), docs, "", false},
        {"a user number of ..", home.str(), docs, "..", false},
        {"a user number with a slash", home.str(), docs, "1/../..", false},
        {"an empty home", "", docs, "5201001", false},
        {"the root as home", "/", "/Documents", "5201001", false},
        {"documents outside the home", home.str(), "/tmp", "5201001", false},
    };
    for (const auto& c : cases) {
        // Returns no value on refusal, so has_value alone tells acceptance.
        auto folders = CMoreViewController::clearFoldersFor(c.home, c.documents, c.user);
        EXPECT_EQ(folders.has_value(), c.accepted) << c.what;
        if (folders) {
            EXPECT_EQ(folders->userFolder, fs::weakly_canonical(docs + "/" + c.user).string());
            EXPECT_EQ(folders->tmpFolder, fs::weakly_canonical(home.path() / "tmp").string());
        }
    }
}

// Only the user folder's top-level usercfg.plist and password survive; the same names deeper down
// are removed. The tmp folder is emptied but kept. The system file, the other user and the file
// outside the home stay. The link inside is removed while its target remains.
TEST(MoreMenuClearing, KeepsTheTopConfigurationAndPasswordAndEmptiesTmp) {
    TempDir root;
    const fs::path home = root.path() / "home";
    const fs::path user = home / "Documents" / "5201001";
    const fs::path outside = root.path() / "outside.txt";
    moreMenuWrite(user / "usercfg.plist");
    moreMenuWrite(user / "password");
    moreMenuWrite(user / "ent" / "1007607" / "usercfg.plist");
    moreMenuWrite(user / "ent" / "1007607" / "password");
    moreMenuWrite(user / "ent" / "1007607" / "topic" / "aboutBackground.png");
    moreMenuWrite(user / "historyaffair" / "a.dat");
    moreMenuWrite(user / "notes.db");
    moreMenuWrite(home / "tmp" / "dl" / "part.tmp");
    moreMenuWrite(home / "tmp" / "x.tmp");
    moreMenuWrite(home / "Documents" / "syscfg.plist");
    moreMenuWrite(home / "Documents" / "5201002" / "usercfg.plist");
    moreMenuWrite(outside);
    // A link inside the user folder to a file outside the home: the link goes, not the file.
    fs::create_symlink(outside, user / "link");

    auto folders = CMoreViewController::clearFoldersFor(home.string(),
                                                        (home / "Documents").string(), "5201001");
    ASSERT_TRUE(folders);
    // The layout is expected to clear with a result of 0.
    EXPECT_EQ(CMoreViewController::removeLocalFiles(*folders), 0);

    // Collects everything left under the user folder as sorted relative paths, so any leftover
    // beyond the two kept files shows in the failure.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(user))
        left.push_back(entry.path().lexically_relative(user).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"password", "usercfg.plist"}));
    EXPECT_TRUE(fs::exists(home / "tmp"));
    EXPECT_TRUE(fs::is_empty(home / "tmp"));
    EXPECT_TRUE(fs::exists(home / "Documents" / "syscfg.plist"));
    EXPECT_TRUE(fs::exists(home / "Documents" / "5201002" / "usercfg.plist"));
    EXPECT_TRUE(fs::exists(outside));
}

// Judged on the path relative to the user folder: only the exact top-level names are kept. Nested
// copies, and names that merely begin with a kept name, are removed.
TEST(MoreMenuClearing, WhichRelativePathsAreRemoved) {
    const std::pair<const char*, bool> cases[] = {
        {"usercfg.plist", false}, {"password", false},         {"sub/usercfg.plist", true},
        {"sub/password", true},   {"usercfg.plist.bak", true}, {"notes.db", true},
    };
    for (const auto& [path, removed] : cases)
        EXPECT_EQ(CMoreViewController::isFileNeedBeRemoved(path), removed) << path;
}

}  // namespace
