// The tab view: its tabs from the bundle's list (and what a bad list gives), opening and
// bringing up tab screens, the "new" badge of the information tab and the "point" badge of the
// more tab, which a download the server refuses sets unless the more tab is selected.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CAffairListViewController.h"
#include "CContext.h"
#include "CDownloadManager.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "CMoreViewController.h"
#include "CNetworkExceptionListener.h"
#include "CRequestChannelPoolShell.h"
#include "CTabViewController.h"
#include "CVclClass.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "NotificationCenter.h"
#include "ShellTestSupport.h"
#include "Snapshot.h"
#include "TempDir.h"

using namespace shelltest;

namespace {

// Each call replaces the whole file. The temporary stream is closed at the end of the statement,
// so the list is complete on disk before open() reads it.
void tabViewWrite(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// Wraps the concatenated entry dictionaries in the array under the "tabbar" key, which is where
// the tab view looks for its tabs. A list with no such key gives no tabs (see the bad-lists
// cases).
std::string tabViewPlist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>tabbar</key><array>" +
           entries + "</array></dict></plist>\n";
}

// One tab entry: its picture, its view id as an integer and its button title. For example,
// ("tab_more.png", 70000, "更多") gives the more tab, and titles() then reads back "更多" as that
// tab's label.
std::string tabViewEntry(const char* picture, int id, const char* title) {
    return std::string("<dict><key>picture</key><string>") + picture +
           "</string><key>viewID</key><integer>" + std::to_string(id) +
           "</integer><key>buttonTitle</key><string>" + title + "</string></dict>";
}

// The parent screen that open() adds the tab view to. It overrides only the class name, so it has
// the base controller's behaviour.
class TabViewHolder : public CViewBaseViewController {
public:
    using CViewBaseViewController::CViewBaseViewController;
    std::string className() const override { return "TabViewHolder"; }
};

class TabViewTest : public ShellTest {
protected:
    // ShellTest::SetUp releases the context, so initContext has to come after it. The tab view and
    // more screen are registered by name alongside the screen classes, so CVclClass can make them
    // when a list names them.
    void SetUp() override {
        ShellTest::SetUp();
        CTabViewController::registerScreenClasses();
        CVclClass::registerClass<CTabViewController>("CTabViewController");
        CVclClass::registerClass<CMoreViewController>("CMoreViewController");
        CContext::initContext();
        CContext::GetContext()->setM_szUsernumber("5201001");
    }
    // Drops the controllers this fixture holds before the base tears down the context and the
    // process-wide managers, so they are not left holding on past the teardown.
    void TearDown() override {
        holder.reset();
        tabView.reset();
        ShellTest::TearDown();
    }
    // Each call builds a fresh holder and tab view and replaces the fixture's previous pair, so a
    // test may open several lists in turn. An empty path leaves the bundle's own tab list. The tag
    // is set before the tab view joins its holder.
    std::shared_ptr<CTabViewController> open(const std::string& configPath = {}) {
        holder = std::make_shared<TabViewHolder>(CGRectMake(0, 0, 320, 480));
        holder->view();
        tabView = std::make_shared<CTabViewController>(CGRectMake(0, 0, 320, 480), nullptr);
        if (!configPath.empty()) tabView->setConfigPath(configPath);
        tabView->view()->setTag(CTabViewController::kViewId);
        holder->addViewController(tabView);
        settle();
        return tabView;
    }
    // Advances the manual clock by half a second and then runs what is pending on the main loop,
    // so work timed within that half second also runs before the test looks.
    void settle() {
        Clock::advance(0.5);
        pump();
    }
    // The bar's tabs in display order, identified by their accessibility labels, which come from
    // each entry's button title.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& tab : tabView->bar()->tabs()) out.push_back(tab->accessibilityLabel());
        return out;
    }
    // Goes through the bar's tabSelected, as a tap would. If the tag is unknown, the ASSERT ends
    // only this helper; the test carries on and fails at its next check.
    void tapTab(int32_t tag) {
        auto* tab = tabView->tabWithTag(tag);
        ASSERT_TRUE(tab);
        tabView->bar()->tabSelected(*tab);
        settle();
    }
    // Dereferences the tab without a check, so the tag must belong to a tab of the open list. An
    // empty optional means no badge is shown.
    std::optional<std::string> badge(int32_t tag) { return tabView->tabWithTag(tag)->badgeValue(); }

    // Holds the written tab lists and the user folders of the information and transfer tests.
    TempDir files;
    std::shared_ptr<TabViewHolder> holder;
    std::shared_ptr<CTabViewController> tabView;
};

TEST_F(TabViewTest, TheBundlesTabsOpenTheirScreensOnce) {
    open();
    // The bundle's list, in order. The bar sits at the foot of the 480-point screen: 480 − 49 =
    // 431.
    EXPECT_EQ(titles(), (std::vector<std::string>{"工作", "资讯", "通讯录", "地图", "更多"}));
    ASSERT_TRUE(tabView->bar()->selectedTab());
    EXPECT_EQ(tabView->bar()->selectedTab()->tag(), 50000);
    EXPECT_EQ(tabView->bar()->frame(), CGRectMake(0, 431, 320, 49));
    // The work tab opens the affair list.
    EXPECT_TRUE(std::dynamic_pointer_cast<CAffairListViewController>(
        tabView->findViewControllerWithViewTag(50000)));

    tapTab(70000);
    auto more = tabView->findViewControllerWithViewTag(70000);
    ASSERT_TRUE(std::dynamic_pointer_cast<CMoreViewController>(more));
    // The more screen fills the space above the bar, which is 431 points tall.
    EXPECT_EQ(more->view()->frame(), CGRectMake(0, 0, 320, 431));
    EXPECT_EQ(tabView->bar()->selectedTab()->tag(), 70000);
    tapTab(370000);
    tapTab(70000);
    // After moving to tab 370000 and back, the same more controller comes back, which shows a tab
    // screen is made only once.
    EXPECT_EQ(tabView->findViewControllerWithViewTag(70000), more);
    // Bringing a screen up still leaves the bar as the last subview, on top of the screens.
    EXPECT_EQ(tabView->view()->subviews().back(), tabView->bar());
}

TEST_F(TabViewTest, OnlyTheWorkAddressBookAndMapTabsTakeTheSwitchParameter) {
    open();
    struct Case {
        int32_t id;
        bool takesParameter;
    };
    // 70000 (more) and 100000 (information) keep a parameter of their own, while 370000 keeps the
    // one it was switched with.
    for (const Case& c : {Case{70000, false}, Case{100000, false}, Case{370000, true}}) {
        auto param = std::make_shared<CSwitchViewParam>();
        // The key gives the parameter content, but the check below compares pointers, not
        // contents.
        param->qdParam()->addKey(Value("1"), Value("given"));
        tabView->tapSwitchView(c.id, param);
        settle();
        auto screen = tabView->findViewControllerWithViewTag(c.id);
        ASSERT_TRUE(screen) << c.id;
        // The comparison is by identity: true only if the screen holds this very parameter object.
        EXPECT_EQ(screen->param() == param, c.takesParameter) << c.id;
    }
}

TEST_F(TabViewTest, AListWhoseFirstEntryIsTheMoreTabOpensTheMoreMenu) {
    const std::string path = files.str() + "/more_first.plist";
    tabViewWrite(path, tabViewPlist(tabViewEntry("tab_more.png", 70000, "更多") +
                                    tabViewEntry("tab_work.png", 50000, "工作")));
    open(path);
    // With the more tab first in the list, it is the selected tab, so the more menu is the screen
    // on top.
    EXPECT_TRUE(std::dynamic_pointer_cast<CMoreViewController>(tabView->getTopViewController()));
}

TEST_F(TabViewTest, BadListsGiveNoTabsOrSkipEntries) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt, {}},
        {"not a plist", std::string("tabbar = ["), {}},
        {"no tabbar", std::string("<plist version=\"1.0\"><dict></dict></plist>"), {}},
        {"an entry without a view id",
         tabViewPlist("<dict><key>picture</key><string>tab_map.png</string></dict>" +
                      tabViewEntry("tab_more.png", 70000, "更多")),
         {"更多"}},
    };
    // Each case gets its own file name, so the "missing file" case reads a path that no earlier
    // case has written.
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = files.str() + "/case" + std::to_string(n++) + ".plist";
        // A case with no text writes nothing, which leaves the file missing.
        if (c.text) tabViewWrite(path, *c.text);
        open(path);
        EXPECT_EQ(titles(), c.titles) << c.what;
        // Even a list that gives no tabs still puts the bar in the view.
        EXPECT_TRUE(tabView->bar()->superview()) << c.what;
    }
}

TEST_F(TabViewTest, TheInformationTabsNewBadge) {
    open();
    NotificationCenter::defaultCenter().postNotificationName(
        CTabViewController::kAddNewTagNotification);
    // Adding the "new" tag marks the information tab (100000), and deleting it clears the badge.
    EXPECT_EQ(badge(100000), std::optional<std::string>("new"));
    NotificationCenter::defaultCenter().postNotificationName(
        CTabViewController::kDelNewTagNotification);
    EXPECT_EQ(badge(100000), std::nullopt);

    // Without an information tab the notice changes nothing.
    const std::string path = files.str() + "/no_info.plist";
    // A list holding only the more tab, so there is no tab for the notice to mark.
    tabViewWrite(path, tabViewPlist(tabViewEntry("tab_more.png", 70000, "更多")));
    open(path);
    NotificationCenter::defaultCenter().postNotificationName(
        CTabViewController::kAddNewTagNotification);
    EXPECT_EQ(badge(70000), std::nullopt);
}

// Items tagged before the tab view exists: the manager's own announcement went unheard, so the
// screen asks when it loads.
TEST_F(TabViewTest, ItemsLeftUnseenMarkTheInformationTabAtStartUp) {
    // The information folder is built from the context as userpath/ent/<enterprise>/infodir, here
    // files/1001/ent/10/infodir.
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szUserpath = files.str() + "/1001";
        f.m_nEnterprisenumber = 10;
    });
    FileManager::createDirectory(files.str() + "/1001/ent/10/infodir", true);
    struct Case {
        const char* what;
        bool manager;
        std::optional<int32_t> taggedKind;
        std::optional<std::string> badge;
    };
    const std::vector<Case> cases = {
        {"no manager yet", false, std::nullopt, std::nullopt},
        {"nothing unseen", true, std::nullopt, std::nullopt},
        {"an unseen notice", true, kInfoContentNoti, std::string("new")},
        {"an unseen file", true, kInfoContentFile, std::string("new")},
    };
    // Each case releases the manager and removes the flags file, so no tag carries over from the
    // case before it.
    for (const auto& c : cases) {
        CInfoMsgManager::releaseInfoMsgManager();
        std::filesystem::remove_all(files.path() / "1001/ent/10/infodir/InfoDataUpdate.plist");
        if (c.manager) {
            auto manager = CInfoMsgManager::initInfoMsgManager();
            // The tag is set before open(), so the tab view can only learn of it by asking when it
            // loads.
            if (c.taggedKind) manager->setNewTag(true, *c.taggedKind);
        }
        open();
        EXPECT_EQ(badge(100000), c.badge) << c.what;
    }

    // A tag kept in the flags file from an earlier session marks the tab of the next one.
    CInfoMsgManager::releaseInfoMsgManager();
    // The last case left its tag in the flags file, so a new manager with no tag set of its own
    // still marks the tab.
    CInfoMsgManager::initInfoMsgManager();
    open();
    EXPECT_EQ(badge(100000), std::optional<std::string>("new"));
    CInfoMsgManager::releaseInfoMsgManager();
}

class TabViewTransferTest : public TabViewTest {
protected:
    // Gives the download manager an enterprise path under the temporary folder and starts, in
    // order, the request pool, its run loop, the download manager and the failure listener.
    void SetUp() override {
        TabViewTest::SetUp();
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = files.str() + "/1001";
            f.m_szUserdefaulteppath = files.str() + "/1001/ent/10";
            f.m_nEnterprisenumber = 10;
        });
        FileManager::createDirectory(files.str() + "/1001/ent/10", true);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CDownloadManager::initDownloadManager();
        CNetworkExceptionListener::defaultListener()->startListen();
    }
    void TearDown() override {
        // Stops these in the reverse order of SetUp, and does so before the base releases the
        // context.
        CNetworkExceptionListener::defaultListener()->endListen();
        if (auto manager = CDownloadManager::getDownloadManager()) manager->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        TabViewTest::TearDown();
    }
    // A download the peer refuses, waited for until the listener heard it fail.
    void failADownload(const std::string& name) {
        // The peer answers this path with 404, so the download fails.
        peer.script("GET", "/" + name, HttpReply::status(404, "missing"));
        // −1 means the callback has not run yet. It is atomic because the callback writes it while
        // the main loop's wait reads it.
        std::atomic<int> added{-1};
        CDownloadManager::getDownloadManager()->addDownloadTaskWithSourceType(
            0, name, peer.baseURL() + "/" + name, nullptr, [&](bool ok) { added = ok ? 1 : 0; });
        // Any answer ends the first wait, whether the task was added or refused. The time limit is
        // 30.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return added >= 0; }, 30));
        auto listener = CNetworkExceptionListener::defaultListener();
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                // Counts the failed items of type 1 the listener holds, and waits until that count
                // passes the number of failures already waited for.
                return listener->numberOfExceptionItemForType(
                           1, CNetworkExceptionListener::failedStatus(1)) > failedBefore;
            },
            30));
        // Counts this failure, so the next call waits for one more.
        ++failedBefore;
        // Lets the work that follows the failure run before the caller reads the badge.
        RunLoop::main().runFor(0.5);
    }

    HttpPeer peer;
    int failedBefore = 0;
};

TEST_F(TabViewTransferTest, AFailedDownloadMarksTheMoreTabUnlessItIsSelected) {
    open();
    failADownload("a.zip");
    // The more tab (70000) shows "point" after a refused download while it is not the selected
    // tab.
    EXPECT_EQ(badge(70000), std::optional<std::string>("point"));
    NotificationCenter::defaultCenter().postNotificationName(
        CTabViewController::kAddNewTagNotification);
    tabView->view()->layoutIfNeeded();
    Snapshot::save(*tabView->bar(), "tab_bar_with_badges", 2);

    // Selecting the more tab clears the mark; a failure meanwhile sets none.
    tapTab(70000);
    // Selecting the more tab clears its mark, and while it stays selected, the second failure
    // below sets none.
    EXPECT_EQ(badge(70000), std::nullopt);
    failADownload("b.zip");
    EXPECT_EQ(badge(70000), std::nullopt);
    Snapshot::save(*tabView->view(), "tab_view_more_menu", 2);
}

}  // namespace
