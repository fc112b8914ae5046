// The information centre against the demo enterprise, driven by a host script as a person
// uses it: the notices are searched and filtered, two become favourites in batch mode, a file
// is downloaded and opened and another paused, and a favourite is removed again.

#include <gtest/gtest.h>

#include "CBundleResource.h"
#include "CDownloadManager.h"
#include "CDownloadOperation.h"
#include "CFileView.h"
#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiListViewController.h"
#include "CInfoTabViewController.h"
#include "CNeighbourServices.h"
#include "DemoEnterpriseTestSupport.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "HostScript.h"
#include "InfoDemoSupport.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace {

using namespace demotest;

// Where the centre lives in the script: a plain container under the root screen.
class InfoCentreDemoHost : public CViewBaseViewController {
public:
    // Opened is recorded from switchViewNext instead of switching screens, so taps that would
    // leave the centre keep it on screen.
    InfoCentreDemoHost() : CViewBaseViewController(CGRectMake(0, 0, 320, 431)) {}
    std::string className() const override { return "InfoCentreDemoHost"; }
    void switchViewNext(int32_t id, const ParamPtr&) override { opened.push_back(id); }
    std::vector<int32_t> opened;
};

class InfoCentreDemoScript : public DemoEnterpriseTest {
protected:
    InfoCentreDemoScript() {
        // Starts from a reset headless UI; the window built below is the one the host script
        // drives.
        resetHeadlessUi();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        root = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        host = std::make_shared<InfoCentreDemoHost>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        root->addViewController(host);
    }
    ~InfoCentreDemoScript() override {
        // Alerts left open are dismissed without animation so none reaches the next test.
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        // Every action the test registers is cleared by name: the lambdas capture this fixture and
        // must not outlive it, so the list has to follow the registrations in the test.
        for (const char* name :
             {"awaitNotices", "awaitFiles", "focusSearch", "pickUnread", "tickTwoNotices",
              "awaitDownload", "awaitVideoRunning", "tickFirstFavourite"})
            HostScript::registerAction(name, nullptr);
        // Downloads are released while the controllers showing them still exist; the download
        // manager itself goes only after the window and controllers are gone.
        if (auto downloads = CDownloadManager::getDownloadManager()) downloads->releaseDownloads();
        host->deallocAllViewController();
        root->deallocAllViewController();
        window->setRootViewController(nullptr);
        tab.reset();
        host.reset();
        root.reset();
        window.reset();
        CDownloadManager::releaseDownloadManager();
        CFileView::releaseFileView();
        // The services go in reverse of the order the test set them up, the UI settles, and the
        // SQL helper is released last.
        CInformationServices::shared()->releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
        settleAndResetHeadlessUi();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    template <class Page>
    std::shared_ptr<Page> page(unsigned index) {
        // Null when the tab holds no page at that index or the page is of another type.
        auto it = tab->dicVcl().find(index);
        return it == tab->dicVcl().end() ? nullptr : std::dynamic_pointer_cast<Page>(it->second);
    }
    static bool waitFor(const std::function<bool()>& condition) {
        ExternalWork server;
        // False when the run loop gives up before the condition holds.
        return RunLoop::main().runUntil(condition, 600);
    }
    std::shared_ptr<CInfoFileSummaryData> file(const std::string& title) {
        // Searches allData, every file the page has loaded, and answers null when the page or the
        // title is missing.
        auto files = page<CInfoFileListViewController>(kInfoPageFiles);
        if (!files) return nullptr;
        for (const auto& item : files->m_dataManager()->allData())
            if (item->m_fileObj()->szTitle() == title) return item;
        return nullptr;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> root;
    std::shared_ptr<InfoCentreDemoHost> host;
    std::shared_ptr<CInfoTabViewController> tab;
};

TEST_F(InfoCentreDemoScript, APersonReadsSearchesCollectsDownloadsAndRemovesAFavourite) {
    // The login answers 1 when it succeeds.
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    const std::string ent = infodemo::enterDemoEnterprise();
    // Empty means the information store could not be placed in the enterprise's folder.
    ASSERT_FALSE(ent.empty());
    CInfoMsgManager::installInformationServices();
    CInformationServices::shared()->initInfoMsgManager();
    CDownloadManager::initDownloadManager();

    // The tab fills the host's bounds and is kept in the fixture so teardown can drop it.
    tab = std::make_shared<CInfoTabViewController>(host->view()->bounds(), nullptr);
    host->addViewController(tab);

    // The server answers in real time: these wait for it with the clock standing still.
    HostScript::registerAction("awaitNotices", [this] {
        // Settled means more than two rows shown and no request still attaching, so the snapshot
        // after it shows the server's list.
        return waitFor([&] {
            auto notices = page<CInfoNotiListViewController>(kInfoPageNotices);
            return notices && notices->ctable()->numberOfRowsInSection(0) > 2 &&
                   !notices->m_dataManager()->isDOMAttachRequesting();
        });
    });
    HostScript::registerAction("awaitFiles", [this] {
        return waitFor([&] {
            auto files = page<CInfoFileListViewController>(kInfoPageFiles);
            return files && files->ctable()->numberOfRowsInSection(0) > 2 &&
                   !files->m_dataManager()->isDOMAttachRequesting();
        });
    });
    HostScript::registerAction("focusSearch", [this] {
        auto notices = page<CInfoNotiListViewController>(kInfoPageNotices);
        return notices && notices->m_searchBar() &&
               HeadlessHost::tapView(*notices->m_searchBar()->searchfield());
    });
    HostScript::registerAction("pickUnread", [this] {
        auto notices = page<CInfoNotiListViewController>(kInfoPageNotices);
        // The picker opens from the search bar's dropdown button; half a second on the clock and
        // the pending work let it appear before it is read.
        if (!notices || !HeadlessHost::tapView(*notices->m_searchBar()->ddbtn())) return false;
        Clock::advance(0.5);
        RunLoop::main().runPending();
        auto picker = notices->filterPicker();
        if (!picker) return false;
        // Picks row 2 of column 0 without animation and confirms it with done.
        picker->pickerView()->selectRow(2, 0, false);
        picker->done();
        return true;
    });
    HostScript::registerAction("tickTwoNotices", [this] {
        auto notices = page<CInfoNotiListViewController>(kInfoPageNotices);
        if (!notices) return false;
        // The second tap runs only if the first succeeded; the two ticked rows are what the batch
        // favourite then saves.
        return notices->ctable()->tapRow(NSIndexPath(0, 0)) &&
               notices->ctable()->tapRow(NSIndexPath(0, 1));
    });
    HostScript::registerAction("awaitDownload", [this] {
        return waitFor([&] {
            auto item = file("拜访话术要点");
            // The script opens the guide again only after its download has finished.
            return item && item->m_downloadState() == CInfoFileSummaryData::kStateFinished;
        });
    });
    HostScript::registerAction("awaitVideoRunning", [this] {
        return waitFor([&] {
            auto item = file("新品培训视频");
            // A running download with state at most 1 is what the script waits for before its
            // second tap on the video.
            return item && item->m_bDownloading() && item->m_downloadState() <= 1;
        });
    });
    HostScript::registerAction("tickFirstFavourite", [this] {
        auto favourites = page<CInfoCollectListViewController>(kInfoPageFavourites);
        return favourites && favourites->ctable()->tapRow(NSIndexPath(0, 0));
    });

    // Each perform runs an action registered above and must answer true; the run stops at the
    // first step that fails.
    const std::string script = R"(# the notices come from the demo enterprise
perform "awaitNotices"
wait 0.5
snapshot "info_demo_notices.png"
tap text "菜单"
wait 0.5
tap text "搜索"
wait 0.5
perform "focusSearch"
type "销售"
wait 0.3
snapshot "info_demo_search.png"
perform "pickUnread"
wait 0.5
snapshot "info_demo_filter_unread.png"
tap text "菜单"
wait 0.5
tap text "取消搜索"
wait 0.5
tap text "菜单"
wait 0.5
tap text "批量收藏"
wait 0.5
perform "tickTwoNotices"
snapshot "info_demo_batch.png"
tap text "确定"
wait 0.5
tap text "文件"
perform "awaitFiles"
wait 0.5
tap text "拜访话术要点"
perform "awaitDownload"
wait 0.5
tap text "拜访话术要点"
wait 0.5
snapshot "info_demo_file_open.png"
tap text "返回"
wait 0.5
tap text "新品培训视频"
perform "awaitVideoRunning"
tap text "新品培训视频"
wait 0.5
snapshot "info_demo_files.png"
tap text "收藏夹"
wait 1
snapshot "info_demo_favourites.png"
tap text "菜单"
wait 0.5
tap text "批量删除"
wait 0.5
perform "tickFirstFavourite"
snapshot "info_demo_favourites_batch.png"
tap text "删除"
wait 1
snapshot "info_demo_favourite_removed.png"
)";
    const auto result = HostScript::run(script, window.get());
    // On failure the failing script line and its message are printed.
    ASSERT_TRUE(result.ok) << "line " << result.line << ": " << result.message;

    // What the person did stuck: the notices read or not, two favourites made and one
    // removed, the guide downloaded and opened, the video paused.
    auto favourites = page<CInfoCollectListViewController>(kInfoPageFavourites);
    ASSERT_TRUE(favourites);
    // Waits for the favourites list to settle before counting: two were saved in batch and one
    // deleted, leaving one.
    ASSERT_TRUE(waitFor([&] { return !favourites->m_dataManager()->isDOMAttachRequesting(); }));
    EXPECT_EQ(favourites->m_dataManager()->m_arNotiData().size(), 1u);
    EXPECT_TRUE(FileManager::fileExists(ent + "/download/visit-guide.txt"));
    EXPECT_TRUE(file("拜访话术要点")->m_bReaded());
    // The file view was last given the guide's downloaded path.
    EXPECT_EQ(CFileView::getFileView()->filePath(), ent + "/download/visit-guide.txt");
    // The second tap on the video brings its state to 2, and no file is left at its download path.
    ASSERT_TRUE(waitFor([&] { return file("新品培训视频")->m_downloadState() == 2u; }));
    EXPECT_FALSE(FileManager::fileExists(ent + "/download/training-video.mp4"));
}

}  // namespace
