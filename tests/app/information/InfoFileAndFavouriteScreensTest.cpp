// The files page and the favourites page driven as a person uses them: downloads through the
// real download manager against the loopback HTTP peer, favourites in a real
// "information.db".

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "CDownloadOperation.h"
#include "CInfoCollectListViewController.h"
#include "CInfoFileListViewController.h"
#include "CInfoMsgManager.h"
#include "CInfoNotiListViewController.h"
#include "InfoListScreensSupport.h"

namespace {

using namespace infoscreens;

// Drives the files page against a real download manager. Each test scripts the file list and any
// downloads before it calls open, and finds rows again through item and cellOf after every reload,
// because cells are replaced.
class FilesPage : public InfoScreenTest {
protected:
    // The download manager must exist before a page is shown; the base fixture's destructor
    // releases its downloads and then the manager itself.
    FilesPage() { CDownloadManager::initDownloadManager(); }

    // Serves the rows, then shows the page with needUpdate true so that it asks the server. It
    // waits until the table holds one row per served row and the attach request has ended. An
    // EXPECT rather than an ASSERT means a timed-out wait still returns the page.
    std::shared_ptr<CInfoFileListViewController> open(const demo::wire::Rows& rows) {
        serveFiles(rows);
        auto page = show<CInfoFileListViewController>(true);
        EXPECT_TRUE(until([&] {
            return page->ctable()->numberOfRowsInSection(0) == static_cast<int>(rows.size()) &&
                   !page->m_dataManager()->isDOMAttachRequesting();
        }));
        // Half a second of manual clock lets the reload and any delayed layout run before the
        // caller reads cells.
        pump(0.5);
        return page;
    }
    // Searches allData, so an item hidden by a filter is still found; it matches the title "文件 n"
    // that fileRow gives row n, and returns nullptr when none matches.
    std::shared_ptr<CInfoFileSummaryData> item(CInfoFileListViewController& page, int n) {
        for (const auto& file : page.m_dataManager()->allData())
            if (file->m_fileObj()->szTitle() == "文件 " + std::to_string(n)) return file;
        return nullptr;
    }
    // Looks only among the shown rows (data()), so a filtered-out or missing item gives nullptr.
    // The row index is the item's position in that shown list, in section 0.
    std::shared_ptr<CInfoFileListCell> cellOf(CInfoFileListViewController& page, int n) {
        const auto shown = page.m_dataManager()->data();
        for (size_t row = 0; row < shown.size(); ++row)
            if (shown[row] == item(page, n))
                return std::dynamic_pointer_cast<CInfoFileListCell>(
                    page.ctable()->cellForRowAtIndexPath(NSIndexPath(0, static_cast<int>(row))));
        return nullptr;
    }
    // Taps inside the cell at (150, 20) and runs 0.3 s of clock so the tap's handling happens. It
    // returns false without tapping when the row is not on screen.
    bool tapFile(CInfoFileListViewController& page, int n) {
        auto cell = cellOf(page, n);
        if (!cell) return false;
        const bool tapped = HeadlessHost::tapView(*cell, CGPointMake(150, 20));
        pump(0.3);
        return tapped;
    }
    // Counts every task the manager enumerates as downloading; the stop flag is left untouched so
    // the whole list is walked.
    static size_t runningDownloads() {
        size_t count = 0;
        CDownloadManager::getDownloadManager()->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>&, bool&) { ++count; });
        return count;
    }
    // Any content will do: a local copy in the download folder is what makes the page treat the
    // row as downloaded, as the "已下载" label in the next test shows.
    static void touch(const std::string& path) { std::ofstream(path) << "copy"; }
};

TEST_F(FilesPage, ATapDownloadsPausesOrOpensByTheState) {
    touch(copyOf("a.pdf"));
    // The body is 4000 bytes but stalls after 1000, so the download stops at 1000 / 4000 = 25%,
    // which is the "25.0%" read later.
    http.script("GET", "/files/big.bin",
                HttpReply::ok(Data(4000, 'x')).honourRange().stallAfterBody(1000));
    http.script("GET", "/files/c.txt", HttpReply::ok(std::string_view("价目表正文")));
    auto page = open({fileRow(1, "a.pdf"), fileRow(2, "big.bin"), fileRow(3, "c.txt")});
    EXPECT_EQ(cellOf(*page, 1)->m_progressLabel()->text(), "已下载");
    EXPECT_EQ(cellOf(*page, 3)->stateImageName(), "download_s.png");
    snapshot("info_files_normal");

    // Not downloaded: a tap downloads; the finish reloads the row as downloaded.
    ASSERT_TRUE(tapFile(*page, 3));
    // The cell is fetched afresh on each check because the finish reloads the row with a new cell.
    ASSERT_TRUE(until([&] {
        auto cell = cellOf(*page, 3);
        return cell && cell->m_progressLabel()->text() == "已下载";
    }));
    EXPECT_EQ(cellOf(*page, 3)->stateImageName(), "download_o");
    EXPECT_TRUE(FileManager::fileExists(copyOf("c.txt")));

    // A running download pauses on a tap.
    ASSERT_TRUE(tapFile(*page, 2));
    // A progress above 0.2 means the first 1000 bytes have arrived and the peer is now holding the
    // rest back.
    ASSERT_TRUE(until(
        [&] { return http.stallCount() >= 1 && item(*page, 2)->m_downloadProgress() > 0.2f; }));
    pump(0.3);
    EXPECT_EQ(cellOf(*page, 2)->m_progressLabel()->text(), "25.0%");
    // State 0 is the running state, the same value the colour test marks as in progress.
    EXPECT_EQ(item(*page, 2)->m_downloadState(), 0u);
    snapshot("info_files_downloading");
    ASSERT_TRUE(tapFile(*page, 2));
    // A tap on a running download moves it to state 2, the stopped state, which shows the download
    // picture again.
    ASSERT_TRUE(until([&] { return item(*page, 2)->m_downloadState() == 2u; }));
    EXPECT_EQ(cellOf(*page, 2)->stateImageName(), "download_s.png");

    // A downloaded file is marked read and opened.
    EXPECT_FALSE(item(*page, 1)->m_bReaded());
    // The file is already on disk, so the tap opens it rather than downloading: the row turns
    // read, the title goes grey and the file view points at the local copy.
    ASSERT_TRUE(tapFile(*page, 1));
    EXPECT_TRUE(item(*page, 1)->m_bReaded());
    EXPECT_TRUE(cellOf(*page, 1)->m_titleLabel()->textColor()->isEqual(*UIColor::lightGrayColor()));
    EXPECT_EQ(CFileView::getFileView()->filePath(), copyOf("a.pdf"));
}

// The list built from the cache on a day already updated: a cache that cannot be read says so
// instead of leaving an empty page without a word.
TEST_F(FilesPage, AnUnreadableCacheSaysSo) {
    // The sqlite3 command-line tool drops the table the file list is cached in; std::system
    // returns 0 only when the command succeeded.
    const std::string command =
        "sqlite3 '" + ent() + "/information.db' \"drop table infodocument;\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // needUpdate false makes the page build its list from the cache instead of asking the server.
    auto page = show<CInfoFileListViewController>(false);
    ASSERT_TRUE(until([] { return !UIAlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"文件列表获取失败"});
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 0);
}

// Every state a row can be in shows a picture of the bundle whose colour a person reads at a
// glance: waiting grey, in progress blue, stopped amber, failed red, downloaded green (the
// snapshot shows them one under the other).
TEST_F(FilesPage, EachDownloadStateShowsAPictureInItsOwnColour) {
    // Only e.pdf has a local copy, so row 5 is the downloaded one without any state being set.
    touch(copyOf("e.pdf"));
    auto page = open({fileRow(1, "a.bin"), fileRow(2, "b.bin"), fileRow(3, "c.bin"),
                      fileRow(4, "d.bin"), fileRow(5, "e.pdf")});
    enum class Hue { Grey, Blue, Amber, Red, Green };
    // The colour of the disc, taken above its mark.
    auto hueOf = [](const CGImage& image) {
        // The pixel is in the middle column, one eighth of the way down, which lies on the disc
        // above its mark.
        const RGBA8 p = image.pixelAt(image.width() / 2, image.height() / 8);
        const int r = p.red, g = p.green, b = p.blue;
        // A spread under 24 counts as grey: (128, 128, 140) has a spread of 12.
        if (std::max({r, g, b}) - std::min({r, g, b}) < 24) return Hue::Grey;
        if (b > r && b > g) return Hue::Blue;
        if (g > r && g > b) return Hue::Green;
        // Amber needs red on top, with green above twice blue and above half of red. (240, 160,
        // 40) passes; (220, 40, 40) fails the green test and falls through to red.
        if (r > g && r > b && g > 2 * b && g > r / 2) return Hue::Amber;
        return Hue::Red;
    };
    struct Row {
        int file;
        uint32_t state;  // set on a running task; 4: the file is there
        Hue hue;
    };
    const Row rows[] = {{1, 1, Hue::Grey},
                        {2, 0, Hue::Blue},
                        {3, 2, Hue::Amber},
                        {4, 3, Hue::Red},
                        {5, 4, Hue::Green}};
    // Row 5's state 4 is only a marker in this table and is never written. Its colour comes from
    // the file on disk.
    for (const Row& row : rows) {
        if (row.state == 4) continue;
        // The downloading flag is set first so that the row shows the task state instead of the
        // file state.
        item(*page, row.file)->setM_bDownloading(true);
        item(*page, row.file)->setM_downloadState(row.state);
    }
    // Setting fields on the data does not redraw rows, so the table is reloaded before cells are
    // read.
    page->ctable()->reloadData();
    pump(0.3);
    for (const Row& row : rows) {
        // Labels any failure in this pass with the state being checked.
        SCOPED_TRACE(row.state);
        auto cell = cellOf(*page, row.file);
        ASSERT_TRUE(cell);
        const auto& image = cell->m_stateImageView()->image();
        ASSERT_TRUE(image && image->cgImage()) << cell->stateImageName();
        EXPECT_EQ(int(hueOf(*image->cgImage())), int(row.hue)) << cell->stateImageName();
    }
    snapshot("info_files_states");
}

TEST_F(FilesPage, FinishReportsAndSuspendedTasksIgnoreTapsAndOfflineRefusesDownloads) {
    auto page = open({fileRow(1, "a.bin"), fileRow(2, "b.bin")});
    // For states 5 and 6 a tap must leave the state as it was, start no download and raise no
    // alert.
    for (uint32_t state : {5u, 6u}) {
        item(*page, 1)->setM_bDownloading(true);
        item(*page, 1)->setM_downloadState(state);
        ASSERT_TRUE(tapFile(*page, 1));
        EXPECT_EQ(item(*page, 1)->m_downloadState(), state);
        EXPECT_EQ(runningDownloads(), 0u);
        EXPECT_TRUE(alertMessages().empty());
    }
    // Offline, a tap on an undownloaded file only raises the refusal alert; no task starts and the
    // item is not marked downloading.
    context()->setM_bIsoffline(true);
    ASSERT_TRUE(tapFile(*page, 2));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"离线登录下不能进行下载操作！"}));
    EXPECT_EQ(runningDownloads(), 0u);
    EXPECT_FALSE(item(*page, 2)->m_bDownloading());
}

TEST_F(FilesPage, InBatchModeOnlyDownloadedFilesTakeATick) {
    touch(copyOf("a.pdf"));
    auto page = open({fileRow(1, "a.pdf"), fileRow(2, "b.bin")});
    // Menu item 2 enters batch mode, where a tick selector appears only on rows whose file is on
    // disk.
    page->selectRightMenuItemAtIndex(2);
    pump(0.5);
    EXPECT_TRUE(cellOf(*page, 1)->selectorShown());
    EXPECT_FALSE(cellOf(*page, 2)->selectorShown());
    snapshot("info_files_batch");
    ASSERT_TRUE(tapFile(*page, 2));
    EXPECT_FALSE(item(*page, 2)->m_bSelected());
    EXPECT_EQ(runningDownloads(), 0u) << "batch mode starts no download";
    ASSERT_TRUE(tapFile(*page, 1));
    EXPECT_TRUE(item(*page, 1)->m_bSelected());
    // Confirming marks the selected, downloaded item collected and leaves the other untouched.
    EXPECT_TRUE(HeadlessHost::tapView(*page->m_collectToolBar()->m_confirmBtn()));
    pump(0.5);
    EXPECT_TRUE(item(*page, 1)->m_bCollected());
    EXPECT_FALSE(item(*page, 2)->m_bCollected());
}

TEST_F(FilesPage, ADeletedDownloadResetsEveryItemOfItsUrlShownOrNot) {
    touch(copyOf("a.pdf"));
    touch(copyOf("b.pdf"));
    auto page = open({fileRow(1, "a.pdf"), fileRow(2, "b.pdf")});
    // Both items start collected and read so the reset can be seen on each.
    for (int n : {1, 2}) {
        item(*page, n)->setM_bCollected(true);
        item(*page, n)->setM_bReaded(true);
    }
    // File 1 is hidden by a filter; file 2 stays on screen.
    page->selectRightMenuItemAtIndex(1);
    pump(0.5);
    // The search leaves only file 2 on screen; file 1 is still in allData, which is what item
    // searches.
    typeSearch(*page, "文件 2");
    ASSERT_EQ(page->ctable()->numberOfRowsInSection(0), 1);
    // One deletion notice is posted per URL, keyed by the file's URL, just as the download manager
    // would post it.
    for (const char* name : {"a.pdf", "b.pdf"})
        NotificationCenter::defaultCenter().postNotificationName(
            infonotice::kDownloadDelFile, nullptr,
            Dictionary{{infonotice::kDownloadFileUrlKey, Value(url(name))}});
    // Both items, shown or not, go back to state 2 with zero progress and lose their collected and
    // read marks.
    for (int n : {1, 2}) {
        auto file = item(*page, n);
        EXPECT_EQ(file->m_downloadState(), 2u) << n;
        EXPECT_FLOAT_EQ(file->m_downloadProgress(), 0) << n;
        EXPECT_FALSE(file->m_bCollected()) << n;
        EXPECT_FALSE(file->m_bReaded()) << n;
    }
    auto cell = cellOf(*page, 2);
    ASSERT_TRUE(cell);
    // The one visible row is redrawn with the reset progress and the download picture.
    EXPECT_EQ(cell->m_progressLabel()->text(), "0.0%");
    EXPECT_EQ(cell->stateImageName(), "download_s.png");
}

// --- Favourites --------------------------------------------------------------------------------

class FavouritesPage : public InfoScreenTest {
protected:
    // Stores notices and files and makes the listed ones favourites.
    void seed(int notices, int files, const std::vector<int>& favouriteNotices,
              const std::vector<int>& favouriteFiles) {
        // The store is taken with an empty delegate. Notice 1 gets an empty summary, and creation
        // dates of 1e9 + n make higher numbers newer.
        auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
        CInfoNotiList noticeList;
        for (int n = 1; n <= notices; ++n) {
            auto data = std::make_shared<CInfoNotiSummaryData>();
            data->m_notiObj()->setInfonotiid(infotest::guidOf(n));
            data->m_notiObj()->setSzTitle("收藏通知 " + std::to_string(n));
            data->m_notiObj()->setSzSummy(n == 1 ? "" : "摘要");
            data->m_notiObj()->setCreatedate(Date{1.0e9 + n});
            data->setM_szMessageId(infotest::textOf(infotest::guidOf(700 + n)));
            // The count is 0 or 1 and becomes the collected flag.
            data->setM_bCollected(std::count(favouriteNotices.begin(), favouriteNotices.end(), n));
            noticeList.push_back(data);
        }
        CInfoFileList fileList;
        for (int n = 1; n <= files; ++n) {
            auto data = std::make_shared<CInfoFileSummaryData>();
            auto obj = std::make_shared<CInfoFileObj>();
            obj->setInfofileid(infotest::guidOf(200 + n));
            obj->setSzTitle("收藏文件 " + std::to_string(n));
            obj->setSzUrl(url("f" + std::to_string(n) + ".pdf"));
            obj->setCreatedate(Date{1.0e9 + n});
            data->setM_fileObj(obj);
            data->setM_bCollected(std::count(favouriteFiles.begin(), favouriteFiles.end(), n));
            fileList.push_back(data);
        }
        // Each add waits for its answer before the next starts, so the writes happen one at a time
        // and in order.
        for (const auto& data : noticeList) {
            infotest::Answer<bool> added;
            store->addInfoNotiData(data, added.block());
            ASSERT_TRUE(until([&] { return added.came(); }));
        }
        for (const auto& data : fileList) {
            infotest::Answer<bool> added;
            store->addInfoFileData(data, added.block());
            ASSERT_TRUE(until([&] { return added.came(); }));
        }
        // The collected flags are written in a separate step after the rows exist in the store.
        infotest::Answer<bool> n1, f1;
        store->updateCollectStateForData(noticeList, n1.block());
        ASSERT_TRUE(until([&] { return n1.came(); }));
        store->updateCollectStateForData(fileList, f1.block());
        ASSERT_TRUE(until([&] { return f1.came(); }));
    }
    // needUpdate false makes the page read its list from the store. It waits until the data
    // manager exists, its request has ended and the table shows the expected number of sections.
    std::shared_ptr<CInfoCollectListViewController> open(int sections) {
        auto page = show<CInfoCollectListViewController>(false);
        EXPECT_TRUE(until([&] {
            return page->m_dataManager() && !page->m_dataManager()->isDOMAttachRequesting() &&
                   page->ctable()->numberOfSections() == sections;
        }));
        pump(0.5);
        return page;
    }
    // Returns the text of the first label found in the section's header, or an empty string when
    // there is no header or no label.
    std::string headerText(UITableView& table, int section) {
        auto header = table.headerViewForSection(section);
        if (!header) return {};
        for (auto* label : HeadlessHost::findByClass<UILabel>(*header)) return label->text();
        return {};
    }
    void tick(CInfoCollectListViewController& page, int section, int row) {
        auto& table = *page.ctable();
        ASSERT_TRUE(table.tapRow(NSIndexPath(section, row)));
        pump(0.2);
    }
    // Taps the confirm button, waits for the store request to end, then runs more clock so the
    // table's reload animations finish.
    void confirm(CInfoCollectListViewController& page) {
        ASSERT_TRUE(HeadlessHost::tapView(*page.m_collectToolBar()->m_confirmBtn()));
        pump(0.5);
        ASSERT_TRUE(until([&] { return !page.m_dataManager()->isDOMAttachRequesting(); }));
        pump(0.5);
    }
};

TEST_F(FavouritesPage, FilesOnlyGiveOneSectionThatGoesWhenAllAreRemoved) {
    // No notice is a favourite and files 1 and 3 are, so only the files section exists, with 2
    // rows.
    seed(2, 3, {}, {1, 3});
    auto page = open(1);
    auto& table = *page->ctable();
    EXPECT_EQ(headerText(table, 0), "资料管理");
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);
    EXPECT_EQ(page->rightMenuTitles(), (std::vector<std::string>{"批量删除"}));
    // Menu item 0 switches the page into batch deletion and turns the menu title and the confirm
    // button into their deleting forms.
    page->selectRightMenuItemAtIndex(0);
    pump(0.5);
    EXPECT_EQ(page->rightMenuTitles(), (std::vector<std::string>{"取消批量删除"}));
    EXPECT_EQ(page->m_collectToolBar()->m_confirmBtn()->titleForState(UIControlStateNormal),
              "删除");
    tick(*page, 0, 0);
    tick(*page, 0, 1);
    confirm(*page);
    // With every file removed the last section disappears as well.
    EXPECT_EQ(table.numberOfSections(), 0);
    EXPECT_TRUE(page->m_dataManager()->m_arFileData().empty());
    EXPECT_TRUE(page->m_collectToolBar()->superview()) << "the bar stays below the table";
}

TEST_F(FavouritesPage, RemovingEveryNoticeWhileFilesRemainAddressesTheOldTable) {
    // Notices 1 and 2 and all three files are favourites, giving a notices section and a files
    // section.
    seed(3, 3, {1, 2}, {1, 2, 3});
    std::vector<Dictionary> outside;
    // Both observers push into the same vector, so the order of entries is the order in which the
    // page posted them.
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification& n) { outside.push_back(n.userInfo); },
        infonotice::kNotiCollectStateUpdateOutside);
    NotificationCenter::defaultCenter().addObserver(
        this, [&](const Notification& n) { outside.push_back(n.userInfo); },
        infonotice::kFileCollectStateUpdateOutside);
    auto page = open(2);
    auto& table = *page->ctable();
    EXPECT_EQ(headerText(table, 0), "资讯");
    EXPECT_EQ(headerText(table, 1), "资料管理");
    snapshot("info_favourites_normal");
    page->selectRightMenuItemAtIndex(0);
    pump(0.5);
    // Rows are newest first: notice rows 0 and 1 are notices 2 and 1, and file row 1 is file 2 of
    // the order 3, 2, 1.
    tick(*page, 0, 0);
    tick(*page, 0, 1);
    tick(*page, 1, 1);
    snapshot("info_favourites_batch");
    confirm(*page);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The emptied notices section is removed, so the files section moves to index 0 while the
    // table is being changed.
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(headerText(table, 0), "资料管理");
    EXPECT_EQ(rowTitles(table, 0), (std::vector<std::string>{"收藏文件 3", "收藏文件 1"}));
    // One notice goes out for the notices, carrying both removed ids and a false mark for notice
    // 1, and one for the files, carrying file 2's id (guidOf(202)).
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(outside[0].keys().size(), 2u);
    EXPECT_FALSE(outside[0][infotest::textOf(infotest::guidOf(1))].boolValue());
    EXPECT_EQ(outside[1].keys(),
              (std::vector<std::string>{infotest::textOf(infotest::guidOf(202))}));

    // The store is read back directly to check that the removals were written: no favourite
    // notices and two files remain.
    infotest::Answer<bool, CInfoNotiList, std::optional<CInfoFileList>> stored;
    CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->getInfoCollectListAsync(
        stored.block());
    ASSERT_TRUE(until([&] { return stored.came(); }));
    EXPECT_TRUE(stored.get<1>().empty());
    EXPECT_EQ(stored.get<2>()->size(), 2u);
}

TEST_F(FavouritesPage, AFailedRemovalKeepsTheRowsAndTheirMarksAndSaysSo) {
    // Both notices are favourites and there are no files, so the page has one section.
    seed(2, 0, {1, 2}, {});
    auto page = open(1);
    page->selectRightMenuItemAtIndex(0);
    pump(0.5);
    tick(*page, 0, 0);
    // The store becomes unusable: its file is gone.
    CInfoLocalDataManager::releaseSqlHelper();
    FileManager::removeItem(CInfoLocalDataManager::databasePath());
    confirm(*page);
    EXPECT_TRUE(until([] { return !UIAlertView::visibleAlerts().empty(); }));
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"收藏夹更新失败"}));
    // A failed write leaves both rows on screen and every notice still marked collected.
    EXPECT_EQ(page->ctable()->numberOfRowsInSection(0), 2);
    for (const auto& item : page->m_dataManager()->m_arNotiData())
        EXPECT_TRUE(item->m_bCollected());
}

TEST_F(FavouritesPage, OpeningAnUnreadFavouriteReadsItEverywhereAndRepliesOnce) {
    seed(2, 0, {1, 2}, {});
    // The notices page is shown first and filled, so that the reading of a favourite can be seen
    // on its items too.
    auto notices = show<CInfoNotiListViewController>(false);
    ASSERT_TRUE(until([&] { return notices->ctable()->numberOfRowsInSection(0) == 2; }));
    auto page = open(1);
    auto& table = *page->ctable();
    ASSERT_TRUE(table.tapRow(NSIndexPath(0, 0)));
    pump(0.3);
    // The tap hands the item to the page's delegate, which the fixture records, and does this
    // once.
    ASSERT_EQ(opened->opened.size(), 1u);
    auto item = std::dynamic_pointer_cast<CInfoNotiSummaryData>(opened->opened[0]);
    ASSERT_TRUE(item && item->m_bReaded());
    auto cell = std::dynamic_pointer_cast<CInfoNotiListCell>(
        table.cellForRowAtIndexPath(NSIndexPath(0, 0)));
    EXPECT_TRUE(cell->m_titleLabel()->textColor()->isEqual(*UIColor::lightGrayColor()));
    // On the notices page only the item with the opened item's id turns read; every other item
    // stays unread.
    for (const auto& other : notices->m_dataManager()->allData())
        EXPECT_EQ(other->m_bReaded(),
                  other->m_notiObj()->infonotiid() == item->m_notiObj()->infonotiid());
    // The read reply may go through either server, so both are counted.
    ASSERT_TRUE(until([&] {
        return gateway.requestsFor(kReadReplyCommand).size() +
                   enterprise.requestsFor(kReadReplyCommand).size() >=
               1;
    }));
    // An extra second catches any second reply before the count is checked.
    RunLoop::main().runFor(1);
    EXPECT_EQ(gateway.requestsFor(kReadReplyCommand).size() +
                  enterprise.requestsFor(kReadReplyCommand).size(),
              1u);
    // A second opening sends nothing more.
    ASSERT_TRUE(table.tapRow(NSIndexPath(0, 0)));
    RunLoop::main().runFor(1);
    EXPECT_EQ(gateway.requestsFor(kReadReplyCommand).size() +
                  enterprise.requestsFor(kReadReplyCommand).size(),
              1u);
}

TEST_F(FavouritesPage, AnUnfavouriteElsewhereReloadsAndTheMenuWaitsForAnimations) {
    // Notices 1 and 2 and file 1 are favourites, so the page opens with two sections.
    seed(2, 1, {1, 2}, {1});
    auto page = open(2);
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    infotest::Answer<bool> done;
    // The favourite is removed straight in the store, away from the page; the page learns of it
    // only through the notice posted next.
    store->updateCollectState(false, infotest::guidOf(2), kInfoContentNoti, done.block());
    ASSERT_TRUE(until([&] { return done.came(); }));
    NotificationCenter::defaultCenter().postNotificationName(infonotice::kNotiCollectStateUpdate);
    ASSERT_TRUE(until([&] { return page->ctable()->numberOfRowsInSection(0) == 1; }));
    EXPECT_EQ(rowTitles(*page->ctable(), 0), (std::vector<std::string>{"收藏通知 1"}));

    // The first selection starts batch mode; the page accepts menu taps again only once its
    // animation has ended.
    page->selectRightMenuItemAtIndex(0);
    page->selectRightMenuItemAtIndex(0);  // during the animation: nothing
    pump(0.5);
    EXPECT_TRUE(page->m_bCollecting());
    // Item 3 in batch mode leaves the page collecting; only item 0 leaves batch mode.
    page->selectRightMenuItemAtIndex(3);
    EXPECT_TRUE(page->m_bCollecting());
    page->selectRightMenuItemAtIndex(0);
    pump(0.5);
    EXPECT_FALSE(page->m_bCollecting());
}

}  // namespace
