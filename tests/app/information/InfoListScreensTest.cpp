// The information centre's list pages driven as a person uses them, against a real
// "information.db", the loopback enterprise server and the real download manager.

#include <fstream>

#include "CHeartBeatEngine.h"
#include "CInfoCollectListDataManager.h"
#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiListViewController.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CUIStyleSkinManager.h"
#include "InfoListScreensSupport.h"
#include "NSDateExtend.h"
#include "TextMeasure.h"
#include "UIFont.h"

namespace {

using namespace infoscreens;

// --- Parts measured apart from the table ---------------------------------------------------

TEST(InfoListParts, TheToolBarKeepsItsButtonsCentredAsAPair) {
    // Each case gives a bar width and the expected x of both buttons. Both buttons are 100 wide
    // with a 40 gap, so the 240-point pair sits centred at (width - 240) / 2. For example, 375
    // gives 67.5 for cancel and 67.5 + 140 = 207.5 for confirm. At 240 the pair fills the bar from
    // 0.
    resetHeadlessUi();
    struct Case {
        CGFloat width;
        CGFloat cancel;
        CGFloat confirm;
    };
    for (const Case& c : {Case{320, 40, 180}, Case{375, 67.5, 207.5}, Case{240, 0, 140}}) {
        CInfoCollectToolBar bar("取消", "确定");
        bar.setFrame(CGRectMake(0, 0, c.width, CInfoCollectToolBar::kHeight));
        bar.layoutIfNeeded();
        EXPECT_DOUBLE_EQ(bar.m_cancelBtn()->frame().origin.x, c.cancel) << c.width;
        EXPECT_DOUBLE_EQ(bar.m_confirmBtn()->frame().origin.x, c.confirm) << c.width;
        EXPECT_DOUBLE_EQ(bar.m_confirmBtn()->frame().origin.y, 3);
        EXPECT_DOUBLE_EQ(bar.m_confirmBtn()->frame().size.width, 100);
    }
    // A bar made without a frame takes the main screen's width of 320, so its cancel button lands
    // at (320 - 240) / 2 = 40.
    CInfoCollectToolBar made("取消", "删除");
    EXPECT_DOUBLE_EQ(made.frame().size.width, 320) << "as wide as the main screen";
    EXPECT_DOUBLE_EQ(made.m_cancelBtn()->frame().origin.x, 40);
    EXPECT_EQ(made.m_confirmBtn()->titleForState(UIControlStateNormal), "删除");
}

// Row height is the title line at 16 points plus 15, plus the summary lines at 13 points floored
// to whole points, plus 10. An absent, empty or one-line summary counts as one line, and a long
// summary is capped at two.
TEST(InfoListParts, TheNoticeRowHeightFollowsTheSummaryItShows) {
    const CGFloat line16 = UIFont::systemFontOfSize(16)->lineHeight();
    // Measured once here so the absent-summary case can be checked against it below.
    const CGFloat oneLine = CInfoNotiListCell::heightWithSummary(std::string("一行"), 320);
    // Thirty 'w' characters wrap to exactly two lines at width 320; four hundred would need many
    // more, showing the two-line cap.
    const std::string two(30, 'w');
    const std::string many(400, 'w');
    struct Case {
        std::optional<std::string> summary;
        int lines;
    };
    const CGFloat line13 = UIFont::systemFontOfSize(13)->lineHeight();
    // The empty and absent summaries both count as one line, so an empty summary keeps the row as
    // tall as a one-line one.
    for (const Case& c : {Case{std::nullopt, 1}, Case{std::string(), 1}, Case{"一行", 1},
                          Case{two, 2}, Case{many, 2}}) {
        const CGFloat height = CInfoNotiListCell::heightWithSummary(c.summary, 320);
        EXPECT_DOUBLE_EQ(height, line16 + 15 + std::floor(line13 * c.lines) + 10)
            << c.summary.value_or("<none>");
    }
    EXPECT_DOUBLE_EQ(CInfoNotiListCell::heightWithSummary(std::nullopt, 320), oneLine);

    // The cell lays its summary out in the height the row was given.
    auto data = std::make_shared<CInfoNotiSummaryData>();
    data->m_notiObj()->setSzTitle("t");
    // Each summary gets a freshly laid-out cell whose height comes from heightWithSummary, as the
    // table would give it.
    for (const auto& summary : {std::string(), two, many}) {
        data->m_notiObj()->setSzSummy(summary);
        CInfoNotiListCell cell("cell");
        const CGFloat height = CInfoNotiListCell::heightWithSummary(summary, 320);
        cell.setFrame(CGRectMake(0, 0, 320, height));
        cell.updateCellWithData(data, false);
        cell.layoutIfNeeded();
        const CGRect frame = cell.m_summaryLabel()->frame();
        EXPECT_LE(CGRectGetMaxY(frame), height) << summary;
        // The label takes the measured lines whole; the row, cut to whole points, still holds
        // it above its bottom gap.
        EXPECT_DOUBLE_EQ(frame.size.height,
                         std::ceil(CInfoNotiListCell::summaryTextHeight(summary, 320)));
        EXPECT_GE(frame.size.height, CInfoNotiListCell::summaryHeight(summary, 320));
        // An empty summary keeps its label in the layout but hides it through alpha 0.
        EXPECT_EQ(cell.m_summaryLabel()->alpha(), summary.empty() ? 0 : 1);
    }
}

// A date of another year is the longest date text; it fits its label whole.
TEST(InfoListParts, AFullDateFitsTheRowsDateLabel) {
    auto data = std::make_shared<CInfoNotiSummaryData>();
    data->m_notiObj()->setSzTitle("t");
    // A date from a past year shows in full as yyyy-MM-dd, the longest form the date label shows.
    data->m_notiObj()->setCreatedate(NSDateExtend::formatNSStringDate("2020-12-28", "yyyy-MM-dd"));
    CInfoNotiListCell cell("cell");
    cell.setFrame(CGRectMake(0, 0, 320, CInfoNotiListCell::heightWithSummary(std::nullopt, 320)));
    cell.updateCellWithData(data, false);
    cell.layoutIfNeeded();
    const auto& label = cell.m_dateLabel();
    ASSERT_EQ(label->text(), "2020-12-28");
    // The text is measured in a box far larger than the label, so its natural width is never
    // clipped by the bound.
    const CGSize text = measureText(label->text(), *label->font(), CGSizeMake(1000, 100));
    EXPECT_LE(text.width, label->frame().size.width);
}

TEST(InfoListParts, TheFileRowShowsItsStateAndProgress) {
    struct Case {
        uint32_t state;
        std::string icon;
    };
    // States 0 to 7 each map to an icon name. Only state 4 has no ".png" suffix, and state 8 has
    // no icon at all.
    for (const Case& c :
         {Case{0, "download_d.png"}, Case{1, "download_w.png"}, Case{2, "download_s.png"},
          Case{3, "download_f.png"}, Case{4, "download_o"}, Case{5, "download_d.png"},
          Case{6, "download_w.png"}, Case{7, "download_f.png"}, Case{8, ""}})
        EXPECT_EQ(CInfoFileListCell::imageNameForState(c.state), c.icon) << c.state;
    // The progress fraction becomes a percentage with one decimal: 0.125 gives 12.5%, and both
    // ends keep their ".0".
    EXPECT_EQ(CInfoFileListCell::progressText(0.125), "12.5%");
    EXPECT_EQ(CInfoFileListCell::progressText(0), "0.0%");
    EXPECT_EQ(CInfoFileListCell::progressText(1), "100.0%");
    const CGFloat line11 = UIFont::systemFontOfSize(11)->lineHeight();
    const CGFloat line16 = UIFont::systemFontOfSize(16)->lineHeight();
    // The row height ignores the download state, including 9, which has no icon. It is always the
    // 11-point line, the 16-point line, 15 and 10.
    for (uint32_t state : {0u, 4u, 9u})
        EXPECT_DOUBLE_EQ(CInfoFileListCell::heightWithDownloadState(state),
                         line11 + line16 + 15 + 10);

    resetHeadlessUi();
    auto file = std::make_shared<CInfoFileSummaryData>();
    file->m_fileObj()->setSzTitle("价目表");
    file->setM_downloadProgress(0.125f);
    file->setM_downloadState(0);
    CInfoFileListCell cell("cell");
    cell.setFrame(CGRectMake(0, 0, 320, CInfoFileListCell::heightWithDownloadState()));
    // The second argument turns on the selection mode, yet the tick box stays hidden until the
    // file is downloaded.
    cell.updateCellWithData(file, true);
    EXPECT_EQ(cell.m_progressLabel()->text(), "12.5%");
    EXPECT_FALSE(cell.selectorShown()) << "a file not downloaded shows no tick box";
    // Once the state is 4, the progress label shows text in place of a percentage and the tick box
    // appears. The box sits at x 16 and pushes the title right to x 52.
    file->setM_downloadState(4);
    cell.updateCellWithData(file, true);
    EXPECT_EQ(cell.m_progressLabel()->text(), "已下载");
    EXPECT_EQ(cell.stateImageName(), "download_o");
    EXPECT_TRUE(cell.selectorShown());
    EXPECT_DOUBLE_EQ(cell.m_selector()->frame().origin.x, 16);
    EXPECT_DOUBLE_EQ(cell.m_titleLabel()->frame().origin.x, 52);
}

// Only sections with items are counted, notices before files. Any index past the counted sections,
// or below zero, gives None.
TEST(InfoListParts, FavouriteSectionsAreTheNonEmptyOnesNoticesFirst) {
    using Section = CInfoCollectListDataManager::Section;
    struct Case {
        size_t notices;
        size_t files;
        int sections;
        Section first;
        Section second;
    };
    for (const Case& c : {Case{0, 0, 0, Section::None, Section::None},
                          Case{2, 0, 1, Section::Notices, Section::None},
                          Case{0, 3, 1, Section::Files, Section::None},
                          Case{1, 1, 2, Section::Notices, Section::Files}}) {
        EXPECT_EQ(CInfoCollectListDataManager::numberOfSections(c.notices, c.files), c.sections);
        EXPECT_EQ(CInfoCollectListDataManager::sectionKind(0, c.notices, c.files), c.first);
        EXPECT_EQ(CInfoCollectListDataManager::sectionKind(1, c.notices, c.files), c.second);
        EXPECT_EQ(CInfoCollectListDataManager::sectionKind(2, c.notices, c.files), Section::None);
        EXPECT_EQ(CInfoCollectListDataManager::sectionKind(-1, c.notices, c.files), Section::None);
    }
}

// --- The notices page ------------------------------------------------------------------------

class NoticesPage : public InfoScreenTest {
protected:
    // Serves `count` notice rows from the loopback server and opens the page. It then waits until
    // the table holds all of them and the data manager has no request running. The extra half
    // second lets animations started by the load settle.
    std::shared_ptr<CInfoNotiListViewController> open(int count) {
        demo::wire::Rows rows;
        for (int n = 1; n <= count; ++n) rows.push_back(noticeRow(n, n, n == 2 ? "" : ""));
        serveNotices(rows);
        auto page = show<CInfoNotiListViewController>(true);
        EXPECT_TRUE(until([&] {
            return page->ctable()->numberOfRowsInSection(0) == count &&
                   !page->m_dataManager()->isDOMAttachRequesting();
        }));
        pump(0.5);
        return page;
    }
    // Slow drags up to the end of the list: none glides.
    static void scrollToTheEnd(UITableView& table) {
        const CGPoint centre = HeadlessHost::centerInWindow(table);
        for (int drag = 0; drag < 8; ++drag) {
            HeadlessHost::drag(CGPointMake(centre.x, centre.y + 120),
                               CGPointMake(centre.x, centre.y - 120), 12, 5);
            pump(0.2);
        }
        pump(1);
        ASSERT_DOUBLE_EQ(table.contentOffset().y, table.maximumContentOffset().y);
    }
    // A notice pushed through the push engine's dispatch, as the message channel hands it on.
    static void pushNotice(const std::string& title, const std::function<bool()>& taken) {
        // The operation queue and the information services are set up just for this push and torn
        // down in reverse order once `taken` holds.
        COperationQueueShell::InitOperationQueue();
        CInfoMsgManager::installInformationServices();
        CInformationServices::shared()->initInfoMsgManager();
        auto message = std::make_shared<CMessageInstanceObj>();
        // Message type 1 with a title, content and the current send time is handed to the dispatch
        // the same way the message channel hands it on.
        message->setNMessagetype(1);
        message->setMessageid(infotest::guidOf(900));
        message->setParentmessageid(infotest::guidOf(901));
        message->setSzTitle(title);
        message->setSzContent("推送摘要");
        message->setSendtime(Date{Clock::now()});
        bool sound = false;
        std::make_shared<CHeartBeatEngine>()->NewMessageDeliverCategoryOpeateion(message, &sound);
        EXPECT_TRUE(until(taken));
        CInformationServices::shared()->releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
        COperationQueueShell::ReleaseOperationQueue();
    }
};

TEST_F(NoticesPage, TheMenuFollowsSearchFilterAndBatchMode) {
    auto page = open(5);
    using Titles = std::vector<std::string>;
    // In the normal state the menu has three entries, and index 1 opens the search bar.
    EXPECT_EQ(page->rightMenuTitles(), (Titles{"刷新", "搜索", "批量收藏"}));
    EXPECT_TRUE(page->customTable()->refreshHeaderView());
    snapshot("info_notices_normal");

    page->selectRightMenuItemAtIndex(1);
    // While the search bar slides in, the view refuses touches. After the half-second pump the bar
    // sits at y 0 and the table starts 44 below it.
    EXPECT_FALSE(page->view()->isUserInteractionEnabled()) << "the bar is sliding in";
    pump(0.5);
    EXPECT_TRUE(page->view()->isUserInteractionEnabled());
    EXPECT_DOUBLE_EQ(page->m_searchBar()->frame().origin.y, 0);
    EXPECT_DOUBLE_EQ(page->ctable()->frame().origin.y, 44);
    EXPECT_EQ(page->rightMenuTitles(), (Titles{"刷新", "取消搜索", "批量收藏"}));

    // Typing a search replaces the chosen filter item, whose title goes blank. It also drops the
    // refresh entry, so the menu shrinks to two entries.
    typeSearch(*page, "通知 3");
    EXPECT_EQ(rowTitles(*page->ctable()), (std::vector<std::string>{"通知 3"}));
    EXPECT_EQ(page->m_searchBar()->ddbtn()->title(), "") << "a typed text replaces the item";
    EXPECT_EQ(page->rightMenuTitles(), (Titles{"取消搜索", "批量收藏"}));
    EXPECT_FALSE(page->customTable()->refreshHeaderView() &&
                 page->customTable()->refreshHeaderView()->superview())
        << "no pull-to-refresh while a filter is in force";
    snapshot("info_notices_search");

    // Index 1 of the two entries starts batch mode.
    page->selectRightMenuItemAtIndex(1);
    pump(0.5);
    EXPECT_TRUE(page->m_bCollecting());
    EXPECT_EQ(page->rightMenuTitles(), (Titles{"取消搜索", "取消批量收藏"}));
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        page->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->selectorShown());
    // A tap on the tick box selects only the first data item. Leaving batch mode through the menu
    // then clears the selection and saves no favourite.
    EXPECT_TRUE(HeadlessHost::tapView(*cell->m_selector()));
    EXPECT_TRUE(page->m_dataManager()->data()[0]->m_bSelected());
    // Leaving batch mode through the menu changes no favourite.
    page->selectRightMenuItemAtIndex(1);
    pump(0.5);
    EXPECT_FALSE(page->m_bCollecting());
    for (const auto& item : page->m_dataManager()->allData()) {
        EXPECT_FALSE(item->m_bCollected());
        EXPECT_FALSE(item->m_bSelected());
    }
    EXPECT_FALSE(page->m_collectToolBar()->superview());

    // A filter item empties the typed text.
    pickFilter(*page, 2);
    EXPECT_EQ(page->m_searchBar()->searchText(), "");
    EXPECT_EQ(page->m_searchBar()->ddbtn()->title(), "未阅读");
    EXPECT_EQ(page->m_curFilterItemId(), 2);
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 5);
    snapshot("info_notices_filter");

    // Closing the search lifts every filter and brings the refresh head back.
    page->selectRightMenuItemAtIndex(0);
    pump(0.5);
    EXPECT_FALSE(page->m_bSearching());
    EXPECT_FALSE(page->m_bHadFiltered());
    EXPECT_DOUBLE_EQ(page->ctable()->frame().origin.y, 0);
    EXPECT_EQ(page->rightMenuTitles(), (Titles{"刷新", "搜索", "批量收藏"}));
    EXPECT_TRUE(page->customTable()->refreshHeaderView()->superview());
}

TEST_F(NoticesPage, BatchModeTicksTheRowsAndConfirmMakesTheFavourites) {
    auto page = open(4);
    // Index 2 of the normal menu starts batch mode. The tool bar takes the bottom 36 points, so
    // the 416-point table shrinks to 380 and the bar starts at y 380.
    page->selectRightMenuItemAtIndex(2);
    pump(0.5);
    snapshot("info_notices_batch");
    EXPECT_DOUBLE_EQ(page->ctable()->frame().size.height, 416 - 36);
    EXPECT_DOUBLE_EQ(page->m_collectToolBar()->frame().origin.y, 416 - 36);
    EXPECT_FALSE(page->customTable()->refreshHeaderView()->superview());
    // A tap on a row in batch mode toggles only its tick box.
    EXPECT_TRUE(page->ctable()->tapRow(NSIndexPath(0, 1)));
    EXPECT_TRUE(page->ctable()->tapRow(NSIndexPath(0, 2)));
    pump(0.3);
    EXPECT_TRUE(opened->opened.empty());
    EXPECT_FALSE(page->m_dataManager()->data()[1]->m_bReaded());
    // Confirm turns exactly the ticked rows into favourites, giving false, true, true, false, and
    // ends batch mode.
    EXPECT_TRUE(HeadlessHost::tapView(*page->m_collectToolBar()->m_confirmBtn()));
    pump(0.5);
    EXPECT_FALSE(page->m_bCollecting());
    std::vector<bool> favourites;
    for (const auto& item : page->m_dataManager()->data())
        favourites.push_back(item->m_bCollected());
    EXPECT_EQ(favourites, (std::vector<bool>{false, true, true, false}));
    EXPECT_TRUE(page->customTable()->refreshHeaderView()->superview());

    // The favourites are read back from the local store, so the test checks that they were saved
    // as well as shown. The two new favourites are both notices.
    infotest::Answer<bool, CInfoNotiList, std::optional<CInfoFileList>> stored;
    CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->getInfoCollectListAsync(
        stored.block());
    ASSERT_TRUE(until([&] { return stored.came(); }));
    EXPECT_EQ(stored.get<1>().size(), 2u);
}

TEST_F(NoticesPage, OpeningANoticeMarksItReadAndAsksForTheDetail) {
    auto page = open(3);
    // Tapping a row outside batch mode passes the item to the detail opener, marks it read and
    // swaps its topic image.
    EXPECT_TRUE(page->ctable()->tapRow(NSIndexPath(0, 1)));
    pump(0.3);
    ASSERT_EQ(opened->opened.size(), 1u);
    auto item = std::dynamic_pointer_cast<CInfoNotiSummaryData>(opened->opened[0]);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->m_bReaded());
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        page->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 1)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->m_topicImageView()->image(), UIImage::imageNamed("info_noti_read"));
}

TEST_F(NoticesPage, APushedNoticeAlreadyListedMovesToTheTopInOneBatch) {
    auto page = open(3);
    auto table = page->ctable();
    // The list shows the newest notice first, so before the push the order is 通知 3, 通知 2, 通知 1.
    ASSERT_EQ(rowTitles(*table).front(), "通知 3");
    auto again = std::make_shared<CInfoNotiSummaryData>();
    // This notice reuses the id of row 1, so inserting it replaces that row and moves it to the
    // top. The count stays at three.
    again->m_notiObj()->setInfonotiid(CGUID::GUIDBytesWithGUIDString(infotest::rowId(1)));
    again->m_notiObj()->setSzTitle("通知 1 (更新)");
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kInsertNotiData, nullptr,
        Dictionary{{infonotice::kInsertNotiData, Value(again)}});
    pump(0.5);
    EXPECT_EQ(rowTitles(*table), (std::vector<std::string>{"通知 1 (更新)", "通知 3", "通知 2"}));
    EXPECT_EQ(page->m_dataManager()->allData().size(), 3u);
}

TEST_F(NoticesPage, APushThroughTheDispatchPutsANewNoticeFirst) {
    auto page = open(2);
    // The helper waits until the table has a third row, then the new notice must be first.
    pushNotice("推送通知", [&] { return page->ctable()->numberOfRowsInSection(0) == 3; });
    EXPECT_EQ(rowTitles(*page->ctable()).front(), "推送通知");
}

// The page's own rule for a pushed notice: whatever the person was reading, the list moves,
// animated, to show the new notice in the top row.
TEST_F(NoticesPage, APushWhileReadingNearTheEndScrollsToTheNewNoticeAtTheTop) {
    // Thirty rows make the list long enough to scroll more than 1000 points down before the push
    // arrives.
    auto page = open(30);
    auto table = page->ctable();
    scrollToTheEnd(*table);
    ASSERT_GT(table->contentOffset().y, 1000);
    pushNotice("推送通知", [&] { return table->numberOfRowsInSection(0) == 31; });
    pump(0.1);
    // Shortly after the push the offset is still above zero, which shows the move to the top is
    // animated and not a jump.
    EXPECT_GT(table->contentOffset().y, 0) << "the list moves there animated";
    pump(1);
    window->layoutIfNeeded();
    // Once settled, the top of the list sits under the content inset, and row 0 is the pushed
    // notice.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, -table->contentInset().top);
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        table->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->m_titleLabel()->text(), "推送通知");
}

TEST_F(NoticesPage, ReadMarksFromElsewhereGreyAVisibleRowAndOnlyMarkAHiddenOne) {
    auto page = open(3);
    page->selectRightMenuItemAtIndex(1);
    pump(0.5);
    // The search leaves only 通知 3 on screen. The read marks for rows 3 and 1 are then posted
    // together.
    typeSearch(*page, "通知 3");
    ASSERT_EQ(page->ctable()->numberOfRowsInSection(0), 1);
    Dictionary marks;
    marks.set(infotest::rowId(3), Value(true));
    marks.set(infotest::rowId(1), Value(true));
    NotificationCenter::defaultCenter().postNotificationName(
        infonotice::kNotiReadStateUpdateOutside, nullptr, marks);
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        page->ctable()->cellForRowAtIndexPath(NSIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    // The visible row 3 turns its title grey at once. The hidden row 1 is only marked read in the
    // data, and row 2 stays unread.
    EXPECT_TRUE(cell->m_titleLabel()->textColor()->isEqual(*UIColor::lightGrayColor()));
    for (const auto& item : page->m_dataManager()->allData())
        EXPECT_EQ(item->m_bReaded(), *item->m_notiObj()->szTitle() != "通知 2");
}

TEST_F(NoticesPage, AFailedListShowsTheServersMessageAndKeepsTheRows) {
    auto page = open(2);
    // The next list request gets error 20001. Its message text reaches the alert as it is, and the
    // two rows already loaded stay.
    enterprise.script(kNoticeListCommand, GatewayReply::error(20001, "服务器忙"));
    page->refreashData();
    EXPECT_TRUE(until([] { return !UIAlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"服务器忙"}));
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 2);
}

// The header of the launch skin ends its own refresh as the finger lifts; the list's request
// opens it again and keeps it turning until the server's answer is in, whatever the answer.
TEST_F(NoticesPage, ThePullRefreshHeaderTurnsWhileTheListLoads) {
    // Registers the launch skins for this test only, and the destructor resets the skin manager
    // even when an assertion ends the test early.
    struct LaunchSkins {
        LaunchSkins() { registerLaunchStyleSkins(); }
        ~LaunchSkins() { CUIStyleSkinManager::resetForTesting(); }
    } skins;
    auto page = open(3);
    auto header = page->customTable()->refreshHeaderView();
    ASSERT_TRUE(header);
    // With this skin the header ends its own refresh as soon as the finger lifts. What keeps it
    // turning afterwards is the page's request.
    ASSERT_TRUE(header->endRefreshingImmediately());
    const auto turning = [&] {
        return header->refreshingView()->layer()->animationForKey("RefreshingViewRotate") !=
               nullptr;
    };
    // The strip that holds the arrow and the turning view, drawn apart from the rows moving
    // under it: the pixels where the turning view sits.
    const auto spinnerPixels = [&] {
        // The header content is drawn at scale 1, without the rows under it, and the pixels inside
        // the turning view's frame are collected. A failed render yields blank pixels, so two
        // failed renders compare equal.
        auto strip = Snapshot::renderView(*header->headContentView(), 1);
        const CGRect area = header->refreshingView()->frame();
        std::vector<RGBA8> pixels;
        for (int y = static_cast<int>(area.origin.y); y < CGRectGetMaxY(area); ++y)
            for (int x = static_cast<int>(area.origin.x); x < CGRectGetMaxX(area); ++x)
                pixels.push_back(strip ? strip->pixelAt(x, y) : RGBA8{});
        return pixels;
    };
    // The first case answers with four rows where three were shown. The later cases keep four,
    // because a failed refresh leaves the rows in place.
    demo::wire::Rows four;
    for (int n = 1; n <= 4; ++n) four.push_back(noticeRow(n, n));
    struct Case {
        const char* answer;
        GatewayReply reply;
        int rows;
        // A connection closed at once cannot be held: only its end is seen.
        bool held = true;
    };
    for (Case& c :
         std::vector<Case>{{"the list", GatewayReply::ok(demo::wire::noticeListReply(four)), 4},
                           {"an error", GatewayReply::error(20001, "服务器忙"), 4},
                           {"a closed connection", GatewayReply::closeConnection(), 4, false}}) {
        SCOPED_TRACE(c.answer);
        // The server holds its answer while the person pulls the rows down past the
        // threshold and lets go.
        if (c.held) c.reply.held();
        enterprise.script(kNoticeListCommand, c.reply);
        // The request count is read before the drag so that exactly one new list request can be
        // expected from it.
        const size_t asked = enterprise.requestCount();
        const CGPoint from = HeadlessHost::centerInWindow(*page->ctable());
        // A 250-point downward drag pulls the rows past the refresh threshold before the finger
        // lifts.
        HeadlessHost::drag(from, CGPointMake(from.x, from.y + 250), 20, 0.5);
        // The content springs back: the header starts its refresh, which asks for the list.
        pump(0.5);
        ASSERT_TRUE(until([&] { return enterprise.requestCount() == asked + 1; }));
        if (c.held) {
            ASSERT_TRUE(until([&] { return enterprise.heldCount() == 1; }));
            pump(0.5);
            EXPECT_TRUE(header->isRefreshing());
            EXPECT_EQ(header->stateLable()->text(), "正在刷新");
            EXPECT_TRUE(header->refreshIndicatorView()->isHidden()) << "the arrow is hidden";
            EXPECT_FALSE(header->refreshingView()->isHidden());
            EXPECT_TRUE(HeadlessHost::isShown(*header->refreshingView()));
            EXPECT_TRUE(turning());
            const auto before = spinnerPixels();
            pump(0.1);
            // Two renders a tenth of a second apart must differ inside the turning view's frame,
            // which shows the rotation is drawn and not only set up.
            EXPECT_NE(spinnerPixels(), before) << "the refreshing view turns with the clock";
            if (c.rows == 4 && std::string(c.answer) == "the list")
                snapshot("info_notices_refreshing");
            // The answer comes: the header closes and shows its arrow again.
            enterprise.release();
        }
        // Whatever the answer, the header must close: arrow back, turning view hidden, label back
        // to its pull text and inset back to 0.
        EXPECT_TRUE(until([&] { return !page->m_dataManager()->isDOMAttachRequesting(); }));
        pump(1);
        EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), c.rows);
        EXPECT_FALSE(page->bRefreshing());
        EXPECT_FALSE(header->isRefreshing());
        EXPECT_FALSE(header->refreshIndicatorView()->isHidden());
        EXPECT_TRUE(header->refreshingView()->isHidden());
        EXPECT_FALSE(turning());
        EXPECT_EQ(header->stateLable()->text(), "下拉刷新");
        EXPECT_DOUBLE_EQ(page->ctable()->contentInset().top, 0) << "the strip is closed";
        // The error case leaves an alert open; it is closed so the next case starts with none.
        dismissAlerts();
    }
}

// The list built from the cache on a day already updated: a cache file that cannot be read
// says so instead of leaving an empty page without a word.
TEST_F(NoticesPage, ADamagedCacheSaysSoOnTheFirstOpen) {
    {
        // Overwrites the store file with 512 copies of plain text, truncating it so that none of
        // the real database stays.
        std::ofstream damaged(ent() + "/information.db", std::ios::binary | std::ios::trunc);
        for (int n = 0; n < 512; ++n) damaged << "not a notice store ";
    }
    auto page = show<CInfoNotiListViewController>(false);
    // Waits for whichever comes first, the alert or the end of the request, so a page that fails
    // without a word still ends the wait.
    EXPECT_TRUE(until([&] {
        return !UIAlertView::visibleAlerts().empty() ||
               !page->m_dataManager()->isDOMAttachRequesting();
    }));
    pump(0.5);
    // What the person sees: the empty page under the alert.
    window->layoutIfNeeded();
    EXPECT_TRUE(Snapshot::writeScreenOfWindowPNG(
        *window, Snapshot::directory() + "/info_notices_damaged_cache.png", 2));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"通知列表获取失败"});
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 0);
}

// A search made while reading far down the list shows its results from their first row, at
// the top of the table, however many there are; lifting the search leaves the rows in place.
TEST_F(NoticesPage, ASearchFromAScrolledListShowsItsResultsFromTheirTop) {
    demo::wire::Rows rows;
    for (int n = 1; n <= 30; ++n)
        rows.push_back(noticeRow(n, n, n == 25 ? "茶饮类促销，买十送一" : ""));
    serveNotices(rows);
    auto page = show<CInfoNotiListViewController>(true);
    ASSERT_TRUE(until([&] {
        return page->ctable()->numberOfRowsInSection(0) == 30 &&
               !page->m_dataManager()->isDOMAttachRequesting();
    }));
    pump(0.5);
    auto table = page->ctable();
    struct Case {
        const char* search;  // typed, or else the filter item picked
        int filterItem;
        std::string first;
        int results;
    };
    // 通知 2 matches 通知 2 and 通知 20 to 29, which is 11 results, and the newest, 29, comes first.
    // Filter item 2 keeps all 30 unread notices with 通知 30 first.
    for (const Case& c : {Case{"促销", 0, "通知 25", 1}, Case{"通知 2", 0, "通知 29", 11},
                          Case{nullptr, 2, "通知 30", 30}}) {
        SCOPED_TRACE(c.search ? c.search : "未阅读");
        scrollToTheEnd(*table);
        ASSERT_GT(table->contentOffset().y, 1000);
        page->selectRightMenuItemAtIndex(1);
        pump(0.5);
        ASSERT_TRUE(page->m_bSearching());
        if (c.search)
            typeSearch(*page, c.search);
        else
            pickFilter(*page, c.filterItem);
        pump(0.5);
        window->layoutIfNeeded();
        ASSERT_EQ(table->numberOfRowsInSection(0), c.results);
        // Each result list, however short, must start at the top of the table and not at the
        // scroll offset it was opened from.
        EXPECT_DOUBLE_EQ(table->contentOffset().y, -table->contentInset().top);
        const auto shown = table->indexPathsForVisibleRows();
        ASSERT_FALSE(shown.empty()) << "the page is empty";
        EXPECT_EQ(shown.front().row(), 0);
        EXPECT_DOUBLE_EQ(table->rectForRowAtIndexPath(NSIndexPath(0, 0)).origin.y,
                         table->contentOffset().y)
            << "the first result stands at the top of the table";
        auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
            table->cellForRowAtIndexPath(NSIndexPath(0, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->m_titleLabel()->text(), c.first);
        EXPECT_TRUE(HeadlessHost::isShown(*cell));
        if (c.search && c.results == 1) snapshot("info_notices_search_from_scrolled");
        // The search closes; the whole list comes back where it is.
        page->selectRightMenuItemAtIndex(0);
        pump(0.5);
        ASSERT_FALSE(page->m_bSearching());
        EXPECT_EQ(table->numberOfRowsInSection(0), 30);
        // After the search closes, all 30 rows return with the offset still at the top.
        EXPECT_DOUBLE_EQ(table->contentOffset().y, -table->contentInset().top);
    }
}

TEST_F(NoticesPage, SearchTextsOfAnyKindFilterWithoutHarm) {
    auto page = open(3);
    page->selectRightMenuItemAtIndex(1);
    pump(0.5);
    // A 3000-character text, a quote-and-operator text and a four-byte emoji text must each only
    // narrow the list. The last text, 通知, matches all three notices.
    for (const std::string& text : {std::string(3000, 'x'), std::string("%' OR 1=1 --"),
                                    std::string("\xF0\x9F\x98\x80 表情"), std::string("通知")}) {
        page->m_searchBar()->setSearchText(text);
        // The pending main-loop work runs so the filter is applied before the row count is read.
        RunLoop::main().runPending();
        EXPECT_LE(page->ctable()->numberOfRowsInSection(0), 3) << text.size();
    }
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 3);
}

}  // namespace
