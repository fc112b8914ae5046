// The information centre's tab screen: pages made once and kept, the menu of the current
// page, "new" markers as pushes arrive, and a notice opened into its detail screen.

#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiListViewController.h"
#include "CInfoTabViewController.h"
#include "CNeighbourServices.h"
#include "CPopupView.h"
#include "CSwitchViewParamForRT.h"
#include "InfoListScreensSupport.h"
#include "UIImageView.h"

namespace {

using namespace infoscreens;

// The container the tab screen lives in: it notes the screens asked for.
class InfoTabHost : public CViewBaseViewController {
public:
    // The fixed 320 by 480 frame gives the tab screen the bounds it is sized from in openCentre.
    InfoTabHost() : CViewBaseViewController(CGRectMake(0, 0, 320, 480)) {}
    std::string className() const override { return "InfoTabHost"; }
    // Only records each requested screen id with its parameter and does not switch, so a test can
    // read back what a tapped row asked for.
    void switchViewNext(int32_t id, const ParamPtr& param) override {
        nexts.emplace_back(id, param);
    }
    std::vector<std::pair<int32_t, ParamPtr>> nexts;
};

class InfoTabScreen : public InfoScreenTest {
protected:
    InfoTabScreen() {
        // The services are installed before initInfoMsgManager runs on the shared instance, and
        // the manager is fetched only after that, so these three steps keep their order.
        CInfoMsgManager::installInformationServices();
        CInformationServices::shared()->initInfoMsgManager();
        manager = CInfoMsgManager::infoMsgManager();
        // The day's refresh is taken already: the pages load from the store.
        manager->setUpdate(false, kInfoContentNoti);
        manager->setUpdate(false, kInfoContentFile);
        frame = std::make_shared<InfoTabHost>();
        host->addViewController(frame);
    }
    // Takes things down in the reverse order of their making: the tab from its frame, then the
    // frame from the host, and last the manager and the shared services.
    ~InfoTabScreen() override {
        // The tab is null when a test never opened the centre, hence the check.
        if (tab) frame->deallocViewController(tab);
        tab.reset();
        host->deallocViewController(frame);
        frame.reset();
        manager.reset();
        CInformationServices::shared()->releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
    }
    void openCentre() {
        tab = std::make_shared<CInfoTabViewController>(frame->view()->bounds(), nullptr);
        frame->addViewController(tab);
        settle();
    }
    void settle() {
        // Waits until no made notices or files page has a request in flight, then pumps 0.6 more.
        until([&] {
            // Pages of other kinds, such as the favourites, fail both casts and never hold the
            // wait.
            for (const auto& [index, page] : tab->dicVcl()) {
                (void)index;
                if (auto n = std::dynamic_pointer_cast<CInfoNotiListViewController>(page);
                    n && n->m_dataManager()->isDOMAttachRequesting())
                    return false;
                if (auto f = std::dynamic_pointer_cast<CInfoFileListViewController>(page);
                    f && f->m_dataManager()->isDOMAttachRequesting())
                    return false;
            }
            return true;
        });
        pump(0.6);
    }
    void tapTab(const std::string& title) {
        // Finds the tab by the title shown in the tab bar; a title not shown fails the assertion
        // with the title in its message.
        auto* label = HeadlessHost::findByText(*tab->tabViewBrowser()->tabView(), title);
        ASSERT_TRUE(label) << title;
        ASSERT_TRUE(HeadlessHost::tapView(*label));
        pump(0.6);
        // A tab switch can make a page whose first load starts a request, so the pump is followed
        // by settle.
        settle();
    }
    void push(int32_t type) {
        // Sets the manager's flag before posting, so the tab screen's handler finds it already
        // set; runPending then runs whatever the post queued on the main loop.
        manager->setNewTag(true, type);
        NotificationCenter::defaultCenter().postNotificationName(
            infonotice::kNewSubTabTag, nullptr,
            Dictionary{{infonotice::kNewSubTabTag, Value(type)}});
        RunLoop::main().runPending();
    }

    std::shared_ptr<CInfoMsgManager> manager;
    std::shared_ptr<InfoTabHost> frame;
    std::shared_ptr<CInfoTabViewController> tab;
};

TEST_F(InfoTabScreen, PagesAreMadeOnceAndTheNeedUpdateFlagIsTakenByTheFirst) {
    openCentre();
    // Opening makes only the first page; the others appear in dicVcl on their first tap.
    ASSERT_EQ(tab->dicVcl().size(), 1u);
    auto notices = std::dynamic_pointer_cast<CInfoNotiListViewController>(tab->dicVcl().at(0));
    ASSERT_TRUE(notices);
    // setUp cleared the notices flag, so the first page has nothing to take.
    EXPECT_FALSE(notices->m_bNeedUpdate());
    EXPECT_TRUE(HeadlessHost::findByText(*window, "资讯中心"));

    serveFiles({});
    // Set just before the files page is made, so the new page takes the flag and clears it.
    manager->setUpdate(true, kInfoContentFile);
    tapTab("文件");
    auto files = std::dynamic_pointer_cast<CInfoFileListViewController>(tab->dicVcl().at(1));
    ASSERT_TRUE(files);
    EXPECT_TRUE(files->m_bNeedUpdate());
    EXPECT_FALSE(manager->isNeedUpdateFor(kInfoContentFile)) << "taken at once";

    // Set again after the page exists: the kept page does not take it.
    manager->setUpdate(true, kInfoContentFile);
    tapTab("通知");
    tapTab("文件");
    // The same pointers show the pages were kept, not made again, on returning to their tabs.
    EXPECT_EQ(tab->dicVcl().at(0), notices);
    EXPECT_EQ(tab->dicVcl().at(1), files);
    EXPECT_TRUE(manager->isNeedUpdateFor(kInfoContentFile));
    tapTab("收藏夹");
    ASSERT_TRUE(std::dynamic_pointer_cast<CInfoCollectListViewController>(tab->dicVcl().at(2)));
    // Three pages, at indexes 0, 1 and 2, in the order of their tabs.
    EXPECT_EQ(tab->dicVcl().size(), 3u);
}

TEST_F(InfoTabScreen, APushForThePageInViewShowsNoMarkerAndOneElsewhereWaitsForTheUser) {
    openCentre();
    tapTab("文件");
    // A file while the user looks at the files: no marker, the flag goes at once.
    push(kInfoContentFile);
    EXPECT_FALSE(tab->hasNewTagAtIndex(1));
    EXPECT_FALSE(manager->isHasNewTagFor(kInfoContentFile));

    // A notice meanwhile: "通知" shows the marker until the user goes there.
    push(kInfoContentNoti);
    EXPECT_TRUE(tab->hasNewTagAtIndex(0));
    EXPECT_TRUE(manager->isHasNewTagFor(kInfoContentNoti));
    // The marker is the tab item's head view showing the "newtag_bg" image.
    auto head = std::dynamic_pointer_cast<UIImageView>(tab->arTabItems()[0]->headView());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->image(), UIImage::imageNamed("newtag_bg"));
    pump(0.5);
    snapshot("info_centre_new_marker");
    tab->viewControllerDidTapDisappear();
    tab->viewControllerDidTapReAppear();
    EXPECT_TRUE(tab->hasNewTagAtIndex(0)) << "the files page is still current";
    tapTab("通知");
    EXPECT_FALSE(tab->hasNewTagAtIndex(0));
    EXPECT_FALSE(manager->isHasNewTagFor(kInfoContentNoti));

    // While the centre is hidden a notice marks its tab even on the notices page; showing
    // the centre again clears it.
    tab->viewControllerDidTapDisappear();
    push(kInfoContentNoti);
    EXPECT_TRUE(tab->hasNewTagAtIndex(0));
    tab->viewControllerDidTapReAppear();
    EXPECT_FALSE(tab->hasNewTagAtIndex(0));
    EXPECT_FALSE(manager->isHasNewTagFor(kInfoContentNoti));

    // The favourites never show one.
    tab->AddNewTagForType(kInfoPageFavourites);
    EXPECT_FALSE(tab->hasNewTagAtIndex(2));
}

TEST_F(InfoTabScreen, TheMenuIsThePagesAndNothingWhileItsListIsLoading) {
    openCentre();
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "菜单")));
    pump(0.5);
    auto menus = HeadlessHost::findByClass<CPopupMenuView>(*window);
    ASSERT_EQ(menus.size(), 1u);
    // The notices page's menu lists these three titles in this order.
    EXPECT_EQ(menus[0]->titles(), (std::vector<std::string>{"刷新", "搜索", "批量收藏"}));
    // "搜索" goes to the notices page.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*menus[0], "搜索")));
    pump(0.6);
    EXPECT_TRUE(tab->currentPage()->m_bSearching());
    // Searching is cancelled so the next steps start from the plain list.
    tab->currentPage()->cancelSearch();
    pump(0.6);

    tapTab("收藏夹");
    // The bar's right button is clicked directly with no sender, and the same menu object is read
    // back through rightPopupMenu.
    tab->barRightBtnClick(nullptr);
    pump(0.5);
    EXPECT_EQ(tab->rightPopupMenu()->titles(), (std::vector<std::string>{"批量删除"}));
    // Index 0 is "批量删除", the favourites' only entry, which turns on collecting.
    tab->popupMenuViewDidSelectTitleAtIndex(*tab->rightPopupMenu(), 0);
    pump(0.6);
    EXPECT_TRUE(tab->currentPage()->m_bCollecting());
    tab->currentPage()->cancelCollect();
    pump(0.6);

    // While the notices list is being fetched the menu does not open.
    tapTab("通知");
    // The held reply keeps the list request in flight, so the checks below see the loading state.
    enterprise.script(kNoticeListCommand, GatewayReply::ok(demo::wire::noticeListReply({})).held());
    auto notices = std::dynamic_pointer_cast<CInfoNotiListViewController>(tab->currentPage());
    notices->refreashData();
    ASSERT_TRUE(until([&] { return notices->m_dataManager()->isDOMAttachRequesting(); }));
    // A known title is set first, so an unchanged list proves the click did not rebuild the menu.
    tab->rightPopupMenu()->setTitles({"旧"});
    tab->barRightBtnClick(nullptr);
    EXPECT_EQ(tab->rightPopupMenu()->titles(), (std::vector<std::string>{"旧"}));
    EXPECT_FALSE(tab->currentPage()->rightMenuTitles().has_value());
    // The held reply goes once the request has reached the peer.
    ASSERT_TRUE(until([&] { return enterprise.release() > 0; }));
    // Lets the released reply finish so the teardown finds no request in flight.
    settle();
}

TEST_F(InfoTabScreen, AnOpenedNoticeGoesToItsDetailScreen) {
    serveNotices({noticeRow(1, 1), noticeRow(2, 2)});
    // With the flag set, the first page fetches from the served notices rather than loading only
    // the store.
    manager->setUpdate(true, kInfoContentNoti);
    openCentre();
    auto notices = std::dynamic_pointer_cast<CInfoNotiListViewController>(tab->currentPage());
    // Rows arrive asynchronously, so the test waits for both before tapping.
    ASSERT_TRUE(until([&] { return notices->ctable()->numberOfRowsInSection(0) == 2; }));
    pump(0.5);
    snapshot("info_centre_notices");
    ASSERT_TRUE(notices->ctable()->tapRow(NSIndexPath(0, 0)));
    pump(0.3);
    // One tap asks the host for exactly one switch.
    ASSERT_EQ(frame->nexts.size(), 1u);
    EXPECT_EQ(frame->nexts[0].first, 140000);
    auto param = std::dynamic_pointer_cast<CSwitchViewParamForRT>(frame->nexts[0].second);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->prevVclID(), 110000);
    EXPECT_EQ(param->m_nEnterprisenumber(), kScreensEnterprise);
    // The parameter carries a fresh GUID, not an empty one.
    EXPECT_FALSE(CGUID::isEmptyGUID(param->guid()));
    auto data =
        param->qdParam()->getValueForKey(Value("kInfoNotiData")).objectAs<CInfoNotiSummaryData>();
    ASSERT_TRUE(data);
    // Row 0 is expected to hold the title "通知 2", so the rows need not follow the order the
    // notices were served in.
    EXPECT_EQ(data->m_notiObj()->szTitle(), "通知 2");
}

}  // namespace
