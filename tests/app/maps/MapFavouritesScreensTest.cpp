// The favourites screens as a person uses them, over a real "location.db": the list with
// titled and untitled favourites, a tap that hands the favourite to the map, the swipe menu
// (one open at a time) with edit and delete, and the edit screen saving through the store
// (or showing the error when it cannot).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AnimationEngine.h"
#include "CContext.h"
#include "CGUID.h"
#include "CMapCollectionEditViewController.h"
#include "CMapCollectionListViewController.h"
#include "CMapFavorriteDBOperation.h"
#include "CMapViewController.h"
#include "CPositioningHelper.h"
#include "CSearchAroundHeadView.h"
#include "CTolvaMapViewController.h"
#include "CVclClass.h"
#include "Clock.h"
#include "HeadlessHost.h"
#include "HeadlessUiState.h"
#include "MapScreens.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "UIAlertView.h"
#include "UIWindow.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own fixture: a temporary user folder for enterprise 7 holding a store with
// three seeded favourites, a 320×480 key window with an empty container screen, and observers that
// copy every favourite notification into posted.
class FavouritesScreensTest : public ::testing::Test {
protected:
    // The order matters: the context is pointed at the temporary folder before seeding, so the
    // three inserts land in that folder's store, and the window only appears once the store is
    // filled.
    FavouritesScreensTest() {
        resetHeadlessUi();
        UIAlertView::resetRecord();
        // A fresh GUID in the folder name keeps concurrent or leftover runs from sharing a store.
        m_root = fs::temp_directory_path() / ("obrin-mapfavscreens-" + CGUID::GUIDLowString());
        fs::create_directories(m_root / "ent" / "7");
        // Without OBRIN_BUNDLE_BUILD no bundled location.db is copied, and the seeds go to
        // whatever store the store operations open in that folder.
        const char* bundle = std::getenv("OBRIN_BUNDLE_BUILD");
        if (bundle) fs::copy_file(fs::path(bundle) / "location.db", m_root / "ent/7/location.db");
        CContext::initContext();
        // The previous user path and enterprise number are kept so the destructor can put them
        // back for later tests.
        m_savedPath = CContext::GetContext()->m_szUserpath();
        m_savedEnterprise = CContext::GetContext()->m_nEnterprisenumber();
        CContext::GetContext()->setM_szUserpath(m_root.string());
        CContext::GetContext()->setM_nEnterprisenumber(7);
        // Seed order fixes the row order that every test indexes: row 0 is titled, row 1 has an
        // empty title, and row 2 is the one the map test selects.
        seed("西关码头", "青禾市西湖区西关路1号", 23.128, 113.262);
        seed("", "青禾市东岭区青禾大道126号", 23.1244, 113.3106);
        seed("北湖公园", "青禾市北湖区北湖街3号", 23.138, 113.281);
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        container = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        window->setRootViewController(container);
        window->makeKeyAndVisible();
        // The same handler is registered for each of the three names, and posted keeps them in
        // arrival order.
        for (const char* name : {kMapAnnotationSelectOutside, kUserMapUpdateAnnotationData,
                                 kUserMapDeleteFavoriteAnnotation}) {
            // The name is copied into a std::string so the lambda owns it after the loop moves on.
            const std::string n = name;
            NotificationCenter::defaultCenter().addObserver(
                this,
                [this, n](const Notification& note) {
                    // Each notice carries its favourite under a userInfo key equal to its own
                    // name, which is the same shape the map test builds by hand.
                    posted.emplace_back(n, note.userInfo.get(n).objectAs<FavoriteAnnotationObj>());
                },
                n);
        }
    }
    // Teardown removes the observer first, so late notices cannot reach the fixture. It then stops
    // touches, dismisses alerts, finishes animations and runs queued work while the screens are
    // still alive. Only after that are the screens released and the context and folder restored.
    ~FavouritesScreensTest() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        HeadlessHost::cancelAllTouches();
        // Index 0 is used with no animation, so nothing is left for the run loop afterwards.
        for (const auto& alert : UIAlertView::visibleAlerts())
            alert->dismissWithClickedButtonIndex(0, false);
        AnimationEngine::completeAll();
        RunLoop::main().runPending();
        window->setHidden(true);
        window.reset();
        list.reset();
        container.reset();
        settleAndResetHeadlessUi();
        UIAlertView::resetRecord();
        // The main map opened the process's positioning service: the next test opens its own.
        CPositioningHelper::closeService();
        CContext::GetContext()->setM_szUserpath(m_savedPath);
        CContext::GetContext()->setM_nEnterprisenumber(m_savedEnterprise);
        std::error_code ec;
        // The error_code overload reports a failed removal instead of throwing from a destructor.
        fs::remove_all(m_root, ec);
    }
    // Each call stores one favourite with a new id and the shared city; the fields set here are
    // what the rows and the map show.
    void seed(const std::string& title, const std::string& address, double lat, double lon) {
        FavoriteAnnotationObj obj;
        obj.setM_annotatonid(CGUID::GUIDBytes());
        obj.setM_title(title);
        obj.setM_city("青禾市");
        obj.setM_strAddress(address);
        obj.setM_latitude(lat);
        obj.setM_longitude(lon);
        // A failed ASSERT here only leaves this helper: the test is marked failed, but the
        // constructor carries on.
        ASSERT_TRUE(CMapFavorriteDBOperation::insertAnnotation(7, obj));
    }
    // Runs the main loop for a span of time so animations and delayed work started by a tap can
    // finish.
    static void pass(double seconds) { RunLoop::main().runFor(seconds); }
    // Runs the main loop until the condition holds, with 60 as the limit, and returns whether it
    // ever held.
    static bool settle(const std::function<bool()>& condition) {
        return RunLoop::main().runUntil(condition, 60);
    }
    // The map below, the list on top of it, as the main frame shows them.
    void openList() {
        // The map screen is added first so the list sits on top of it, and going back from the
        // list leaves the map as the top screen.
        map = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
        container->addViewController(map);
        list =
            std::make_shared<CMapCollectionListViewController>(CGRectMake(0, 0, 320, 480), nullptr);
        container->addViewController(list);
        list->view()->setTag(CMapCollectionListViewController::kViewId);
        // The list loads from the store asynchronously, and 3 is the number of seeded favourites.
        // The extra half second lets the rows lay out.
        ASSERT_TRUE(settle([&] { return list->arCollectedObjs().size() == 3; }));
        pass(0.5);
    }
    // All favourites are in section 0; the pointer belongs to the table and stays valid only while
    // the cell is kept.
    UITableViewCell* rowCell(int row) {
        return list->annotationsTableView()->cellForRowAtIndexPath(NSIndexPath(0, row)).get();
    }
    // The row's menu opened and its 编辑 tapped: the edit screen it presents, or none.
    std::shared_ptr<CMapCollectionEditViewController> editFromMenu(int row) {
        openMenu(row);
        auto* edit = HeadlessHost::findByText(*rowCell(row), "编辑");
        if (!edit || !HeadlessHost::tapView(*edit)) return nullptr;
        pass(0.6);
        return std::dynamic_pointer_cast<CMapCollectionEditViewController>(
            list->presentedViewController());
    }
    // The tap lands 25 points in from the cell's right edge at height 30; on a 320-wide cell that
    // is x = 295, which is the area that opens the swipe menu.
    void openMenu(int row) {
        auto* cell = rowCell(row);
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(HeadlessHost::tapView(*cell, CGPointMake(cell->bounds().size.width - 25, 30)));
        pass(0.5);
    }
    // Waits until the store has answered everything asked of it before: its work runs in
    // order on one queue and the answers come to the main queue in the same order.
    static void drainStore() {
        // Because answers keep their order, the answer to this read cannot arrive before the
        // answers to any earlier request.
        bool answered = false;
        CMapFavorriteDBOperation::getAnnotationObjsFor(
            7, [&](bool, std::shared_ptr<FavoriteAnnotationList>) { answered = true; });
        ASSERT_TRUE(settle([&] { return answered; }));
    }
    // A store file whose pages are not a database any more.
    void damageStore() {
        // Truncating and writing 512 copies of the 23-byte phrase leaves an 11776-byte file with
        // no database header, so every later read or write of the store fails.
        std::ofstream damaged(m_root / "ent/7/location.db", std::ios::binary | std::ios::trunc);
        for (int n = 0; n < 512; ++n) damaged << "not a favourites store ";
    }
    // Cells that are not swipe cells are skipped, so the result holds only favourite titles in row
    // order.
    std::vector<std::string> rowTexts() {
        std::vector<std::string> out;
        for (int row = 0; row < list->annotationsTableView()->numberOfRowsInSection(0); ++row)
            if (auto* cell = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(row)))
                out.push_back(cell->titleLable()->text());
        return out;
    }
    // Reads the store directly, bypassing the list. The result is null if the read fails, and that
    // failure is only an EXPECT, so the caller's dereference may then fault.
    std::shared_ptr<FavoriteAnnotationList> stored() {
        std::shared_ptr<FavoriteAnnotationList> out;
        EXPECT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, out));
        return out;
    }

    fs::path m_root;
    std::string m_savedPath;
    int32_t m_savedEnterprise = 0;
    // Being a member, the clock scope is already in force when the constructor body runs and is
    // still in force while the destructor body runs.
    ManualClockScope clock;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CViewBaseViewController> container;
    std::shared_ptr<CViewBaseViewController> map;
    std::shared_ptr<CMapCollectionListViewController> list;
    // Each entry is the notification name and the favourite object it carried, which lets tests
    // compare the object's identity.
    std::vector<std::pair<std::string, std::shared_ptr<FavoriteAnnotationObj>>> posted;
};

// The titled row has its title at y 8 with the address beneath. The untitled row moves the address
// into the title at y 20 and hides the subtitle.
TEST_F(FavouritesScreensTest, RowsShowTitleAndAddressOrTheAddressAlone) {
    openList();
    auto* titled = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(0));
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->titleLable()->text(), "西关码头");
    EXPECT_EQ(titled->subTitleLable()->text(), "青禾市西湖区西关路1号");
    EXPECT_EQ(titled->titleLable()->frame().origin, CGPointMake(15, 8));
    auto* bare = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(1));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->titleLable()->text(), "青禾市东岭区青禾大道126号");
    EXPECT_EQ(bare->titleLable()->frame().origin, CGPointMake(15, 20));
    EXPECT_TRUE(bare->subTitleLable()->isHidden());
    EXPECT_FALSE(Snapshot::save(*window, "map_favourites_list", 2).empty());
}

// Tapping at x 100 stays clear of the menu area at the right. The notice must carry the very
// object held by the list, and the list must close back to the map.
TEST_F(FavouritesScreensTest, ATapHandsTheFavouriteToTheMapAndGoesBack) {
    openList();
    auto chosen = list->arCollectedObjs()[2];
    ASSERT_TRUE(HeadlessHost::tapView(*rowCell(2), CGPointMake(100, 30)));
    pass(1);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, kMapAnnotationSelectOutside);
    EXPECT_EQ(posted[0].second, chosen);
    EXPECT_EQ(container->getTopViewController(), map);
}

// Opening row 1's menu must close row 0's. Calling the scroll callback directly stands in for a
// drag and must close the open menu, leaving no unfolded cell.
TEST_F(FavouritesScreensTest, OneMenuOpenAtATimeAndScrollingClosesIt) {
    openList();
    openMenu(0);
    auto* first = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(0));
    EXPECT_EQ(list->curUnfoldCell(), first);
    EXPECT_EQ(first->menuView()->state(), CSwipeHiddenView::kStateOpen);
    EXPECT_FALSE(Snapshot::save(*window, "map_favourites_menu_open", 2).empty());
    openMenu(1);
    auto* second = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(1));
    EXPECT_EQ(list->curUnfoldCell(), second);
    EXPECT_EQ(first->menuView()->state(), CSwipeHiddenView::kStateClosed);
    list->scrollViewDidScroll(*list->annotationsTableView());
    pass(0.5);
    EXPECT_EQ(list->curUnfoldCell(), nullptr);
    EXPECT_EQ(second->menuView()->state(), CSwipeHiddenView::kStateClosed);
}

// The edit screen works on the list's own object and changes it in place, so obj's title changes
// and the update notice carries that same object.
TEST_F(FavouritesScreensTest, EditFromTheListUpdatesTheRowTheStoreAndTellsTheMap) {
    openList();
    auto obj = list->arCollectedObjs()[0];
    auto edit = editFromMenu(0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->favObj(), obj);
    EXPECT_EQ(edit->aliasNameField()->text(), "西关码头");
    EXPECT_TRUE(edit->aliasNameField()->isFirstResponder());
    EXPECT_FALSE(Snapshot::save(*window, "map_favourite_edit", 2).empty());
    edit->aliasNameField()->setText("西关码头仓库");
    edit->addrField()->setText("青禾市西湖区西关路2号");
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*edit->view(), "确定")));
    ASSERT_TRUE(settle([&] { return !posted.empty(); }));
    pass(0.6);
    EXPECT_EQ(posted[0].first, kUserMapUpdateAnnotationData);
    EXPECT_EQ(posted[0].second, obj);
    EXPECT_EQ(obj->m_title(), "西关码头仓库");
    EXPECT_FALSE(list->presentedViewController());
    auto* cell = dynamic_cast<CSwipeHiddenMenuCell*>(rowCell(0));
    EXPECT_EQ(cell->titleLable()->text(), "西关码头仓库");
    EXPECT_EQ(cell->subTitleLable()->text(), "青禾市西湖区西关路2号");
    auto rows = stored();
    ASSERT_EQ(rows->size(), 3u);
    // Row 0 of the store is the first seeded favourite, now saved with both new texts.
    EXPECT_EQ((*rows)[0]->m_title(), "西关码头仓库");
    EXPECT_EQ((*rows)[0]->m_strAddress(), "青禾市西湖区西关路2号");
}

TEST_F(FavouritesScreensTest, AFailedSaveLeavesTheFavouriteAndShowsTheError) {
    openList();
    auto obj = list->arCollectedObjs()[0];
    // With the store file removed, the save is expected to fail.
    fs::remove(m_root / "ent/7/location.db");
    auto param = std::make_shared<CSwitchViewParam>();
    // The favourite is handed over under key "1" in the screen's parameters, the same way the list
    // presents the edit screen.
    param->qdParam()->addKey(Value("1"), Value(obj));
    auto edit =
        std::make_shared<CMapCollectionEditViewController>(CGRectMake(0, 0, 320, 480), param);
    list->presentViewController(edit, false);
    // Calling view() loads the screen so its text fields exist before they are used.
    edit->view();
    edit->aliasNameField()->setText("改不了");
    edit->textFieldShouldReturn(*edit->addrField());  // return in the address field saves
    ASSERT_TRUE(settle([&] { return !UIAlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(UIAlertView::visibleAlerts().front()->message(), "修改结果存储失败！");
    // A failed save must leave the shared object's title untouched, send no notice and keep the
    // edit screen up.
    EXPECT_EQ(obj->m_title(), "西关码头");
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(list->presentedViewController(), edit);
}

TEST_F(FavouritesScreensTest, DeleteRemovesTheRowAndTheStoredFavourite) {
    openList();
    auto obj = list->arCollectedObjs()[1];
    openMenu(1);
    // Row 1 is the untitled favourite. Deleting it must drop it from the list, the table and the
    // store, going from 3 to 2.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*rowCell(1), "删除")));
    ASSERT_TRUE(settle([&] { return !posted.empty(); }));
    pass(0.5);
    EXPECT_EQ(posted[0].first, kUserMapDeleteFavoriteAnnotation);
    EXPECT_EQ(posted[0].second, obj);
    ASSERT_EQ(list->arCollectedObjs().size(), 2u);
    EXPECT_EQ(list->annotationsTableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(stored()->size(), 2u);
}

// A store that cannot be read leaves the list empty, without an alert.
TEST_F(FavouritesScreensTest, AFailedReadLeavesTheListEmpty) {
    // openList cannot be used here because it waits for three rows, so the screens are built by
    // hand, and drainStore waits for the failed read to be answered.
    damageStore();
    map = std::make_shared<CViewBaseViewController>(CGRectMake(0, 0, 320, 480));
    container->addViewController(map);
    list = std::make_shared<CMapCollectionListViewController>(CGRectMake(0, 0, 320, 480), nullptr);
    container->addViewController(list);
    drainStore();
    pass(0.5);
    EXPECT_TRUE(list->arCollectedObjs().empty());
    EXPECT_EQ(list->annotationsTableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_EQ(container->getTopViewController(), list);
}

// A delete the store refuses keeps the row, its favourite and the map's annotation.
TEST_F(FavouritesScreensTest, AFailedDeleteKeepsTheRow) {
    openList();
    // The row texts are taken before the damage, while the store still reads.
    const auto before = rowTexts();
    ASSERT_EQ(before.size(), 3u);
    damageStore();
    openMenu(1);
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*rowCell(1), "删除")));
    // Waiting for the store guarantees the delete has been answered, so an empty posted means the
    // refusal was handled and not merely still pending.
    drainStore();
    pass(0.5);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(list->arCollectedObjs().size(), 3u);
    EXPECT_EQ(rowTexts(), before);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
}

// 确定 tapped twice in quick succession: one save, one notice, and the screen goes once. The
// second tap lands while the first save runs or as its answer starts the screen's departure.
TEST_F(FavouritesScreensTest, ASecondConfirmDuringASaveSavesOnce) {
    openList();
    auto obj = list->arCollectedObjs()[0];
    auto edit = editFromMenu(0);
    ASSERT_TRUE(edit);
    edit->aliasNameField()->setText("西关码头仓库");
    auto* confirm = HeadlessHost::findByText(*edit->view(), "确定");
    ASSERT_TRUE(confirm);
    // The two taps come back to back with no run-loop turn between them. The second drain catches
    // any save queued by the second tap after the first save's answer.
    ASSERT_TRUE(HeadlessHost::tapView(*confirm));
    ASSERT_TRUE(HeadlessHost::tapView(*confirm));
    drainStore();
    pass(1);
    drainStore();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, kUserMapUpdateAnnotationData);
    EXPECT_EQ(obj->m_title(), "西关码头仓库");
    EXPECT_FALSE(list->presentedViewController());
    EXPECT_EQ(container->getTopViewController(), list);
    EXPECT_EQ(rowTexts()[0], "西关码头仓库");
    EXPECT_EQ((*stored())[0]->m_title(), "西关码头仓库");
}

}  // namespace

namespace {

// Built folded, the head is a 40×40 square at its frame's right end: x = 10 + 300 − 40 = 270. The
// list button unfolds it to the full frame and cancel folds it again.
TEST(SearchAroundHead, FoldsToASquareAndUnfoldsToItsFrame) {
    ManualClockScope clock;
    auto head = std::make_shared<CSearchAroundHeadView>(CGRectMake(10, 60, 300, 40));
    EXPECT_EQ(head->frame(), CGRectMake(270, 60, 40, 40));
    EXPECT_TRUE(head->folded());
    EXPECT_TRUE(head->cancelButton()->isHidden());
    head->listButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    RunLoop::main().runFor(0.3);
    EXPECT_FALSE(head->folded());
    EXPECT_EQ(head->frame(), CGRectMake(10, 60, 300, 40));
    EXPECT_EQ(head->titleLabel()->frame(), CGRectMake(10, 0, 199, 40));
    EXPECT_FALSE(head->cancelButton()->isHidden());
    EXPECT_EQ(head->cancelButton()->frame().origin.x, 260);
    head->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    RunLoop::main().runFor(0.3);
    EXPECT_TRUE(head->folded());
    EXPECT_EQ(head->frame(), CGRectMake(270, 60, 40, 40));
    EXPECT_TRUE(head->cancelButton()->isHidden());
    EXPECT_FALSE(head->listButton()->isHidden());
}

}  // namespace

namespace {

// The main map keeps its favourites in step with the favourites screens.
TEST_F(FavouritesScreensTest, TheMainMapFollowsTheFavouritesScreens) {
    // Registering the map screens lets CVclClass find and build CMapViewController by name.
    registerMapScreens();
    auto screen = std::dynamic_pointer_cast<CMapViewController>(
        CVclClass::named("CMapViewController")->make(CGRectMake(0, 0, 320, 480), nullptr));
    ASSERT_TRUE(screen);
    container->addViewController(screen);
    ASSERT_TRUE(settle([&] { return screen->affairsLoaded(); }));
    // Only the pins for collected favourites count; any other annotations on the map are ignored.
    auto collected = [&] {
        std::vector<std::shared_ptr<CCollectedAnnotation>> out;
        for (const auto& a : screen->mapView()->annotations())
            if (auto c = std::dynamic_pointer_cast<CCollectedAnnotation>(a)) out.push_back(c);
        return out;
    };
    // The three seeded favourites must all appear as pins.
    ASSERT_TRUE(settle([&] { return collected().size() == 3; }));
    EXPECT_FALSE(screen->affairHeadView());  // no map affairs: no tool box

    // A favourite chosen in the list (a separate record object) is found by its id.
    std::shared_ptr<FavoriteAnnotationList> records;
    ASSERT_TRUE(CMapFavorriteDBOperation::getFavoriteAnnotations(7, records));
    auto record = (*records)[2];
    Dictionary info;
    info.set(kMapAnnotationSelectOutside, Value(record));
    NotificationCenter::defaultCenter().postNotificationName(kMapAnnotationSelectOutside, {}, info);
    pass(0.7);
    auto selected =
        std::dynamic_pointer_cast<CCollectedAnnotation>(screen->mapData()->curSelectedAnnotation());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->favObj()->m_annotatonid(), record->m_annotatonid());
    ASSERT_TRUE(screen->curCallOutView());
    // Selecting an outside favourite adds a fake annotation and opens its callout.
    EXPECT_TRUE(screen->insertedFakeAnnotation());
    EXPECT_FALSE(Snapshot::save(*window, "main_map_favourite_selected", 2).empty());

    // Saved elsewhere: the pin and its panel take the new texts.
    auto edited = std::make_shared<FavoriteAnnotationObj>(*record);
    edited->setM_title("北湖公园南门");
    Dictionary update;
    update.set(kUserMapUpdateAnnotationData, Value(edited));
    NotificationCenter::defaultCenter().postNotificationName(kUserMapUpdateAnnotationData, {},
                                                             update);
    // These checks come straight after the post with no run-loop turn, so the map must apply the
    // update synchronously.
    EXPECT_EQ(selected->aliasName(), "北湖公园南门");
    EXPECT_EQ(screen->curCallOutView()->titleLabel()->text(), "北湖公园南门");

    // Deleted while selected: its panel closes and it leaves the map.
    Dictionary removal;
    // The edited copy shares the id with the selected pin, and removing it takes the pins from 3
    // to 2 at once.
    removal.set(kUserMapDeleteFavoriteAnnotation, Value(edited));
    NotificationCenter::defaultCenter().postNotificationName(kUserMapDeleteFavoriteAnnotation, {},
                                                             removal);
    EXPECT_FALSE(screen->curCallOutView());
    EXPECT_FALSE(screen->mapData()->curSelectedAnnotation());
    EXPECT_FALSE(screen->insertedFakeAnnotation());
    EXPECT_EQ(collected().size(), 2u);
    pass(0.5);

    // The menu leads to the favourites and the settings.
    ASSERT_TRUE(HeadlessHost::tapView(*HeadlessHost::findByText(*window, "菜单")));
    pass(0.5);
    ASSERT_NE(HeadlessHost::findByText(*window, "地图设置"), nullptr);
    window->setHidden(false);
}

}  // namespace
