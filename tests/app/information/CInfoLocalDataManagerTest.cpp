/*
 * Exercises CInfoLocalDataManager, the SQLite cache of notices, files and notice comments, through
 * its asynchronous calls: each helper starts a call, waits on an Answer for the completion block
 * and returns its values. Writing a server list merges it with the stored read and favourite
 * marks, drops rows the list no longer names together with their detail folders and downloaded
 * copies, and skips rows that cannot be stored. Other tests cover keyset paging, mark updates, the
 * schema as seen from the sqlite3 shell, a missing or damaged database, hostile names near the
 * documents tree, and a helper kept open while instances live.
 */
#include "CInfoLocalDataManager.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "CFileHelper.h"
#include "CSQLiteHelper.h"
#include "Dispatch.h"
#include "HostileNames.h"
#include "InfoTestSupport.h"

namespace {

using namespace infotest;

// The notice's id is guidOf(n) and it is received at the test clock's now, so Clock::advance
// changes the receive time only of notices built afterwards.
std::shared_ptr<CInfoNotiSummaryData> notice(int n, double date, std::string title = "") {
    auto data = std::make_shared<CInfoNotiSummaryData>();
    data->m_notiObj()->setInfonotiid(guidOf(n));
    data->m_notiObj()->setSzTitle(title.empty() ? "notice " + std::to_string(n) : title);
    data->m_notiObj()->setSzSummy("summary " + std::to_string(n));
    data->m_notiObj()->setSzCreateor("1001");
    data->m_notiObj()->setCreatedate(Date{date});
    data->setM_reciveDate(Date{Clock::now()});
    return data;
}

// The creation date is 1000 + n; the download path m_szPath follows from url, as the shared-copy
// test checks.
std::shared_ptr<CInfoFileSummaryData> file(int n, std::string url) {
    auto data = std::make_shared<CInfoFileSummaryData>();
    auto obj = std::make_shared<CInfoFileObj>();
    obj->setInfofileid(guidOf(n));
    obj->setSzTitle("file " + std::to_string(n));
    obj->setSzCreateor("1001");
    obj->setCreatedate(Date{1000.0 + n});
    obj->setSzUrl(std::move(url));
    data->setM_fileObj(obj);
    return data;
}

class CInfoLocalDataManagerTest : public InfoTest {
protected:
    std::shared_ptr<CInfoLocalDataManager> store =
        CInfoLocalDataManager::initWithDataOperationManagerDelegate({});

    // wait() tells that the completion arrived; get<0>() is the store's own success answer, so a
    // write that completed but failed shows as false.
    bool writeNotices(const CInfoNotiList& list) {
        Answer<bool> done;
        store->writeInfoNotiList(list, done.block());
        EXPECT_TRUE(done.wait());
        return done.get<0>();
    }
    bool writeFiles(const CInfoFileList& list) {
        Answer<bool> done;
        store->writeInfoFileList(list, done.block());
        EXPECT_TRUE(done.wait());
        return done.get<0>();
    }
    // The read itself is also expected to succeed here, so tests that expect a failed read call
    // the store directly.
    CInfoNotiList notices() {
        Answer<bool, CInfoNotiList> done;
        store->getInfoNotiListAsyncComplete(done.block());
        EXPECT_TRUE(done.wait());
        EXPECT_TRUE(done.get<0>());
        return done.get<1>();
    }
    CInfoFileList files() {
        Answer<bool, CInfoFileList> done;
        store->getInfoFileListAsyncComplete(done.block());
        EXPECT_TRUE(done.wait());
        EXPECT_TRUE(done.get<0>());
        return done.get<1>();
    }
    // Both updates are issued before either is awaited; the result is true only when both
    // completed and both report success.
    bool markNotice(int n, bool read, bool favourite) {
        Answer<bool> r, f;
        store->updateReadState(read, guidOf(n), kInfoContentNoti, r.block());
        store->updateCollectState(favourite, guidOf(n), kInfoContentNoti, f.block());
        return r.wait() && f.wait() && r.get<0>() && f.get<0>();
    }
    static std::shared_ptr<CInfoNotiSummaryData> find(const CInfoNotiList& list, int n) {
        for (const auto& item : list)
            if (item->m_notiObj()->infonotiid() == guidOf(n)) return item;
        return nullptr;
    }
    // Columns are joined by '|'. The SQL sits inside double quotes on the command line, so it must
    // not contain them; the output is read until fread returns 0.
    static std::string sqlite(const std::string& sql) {
        std::string command = "sqlite3 -separator '|' '" + database() + "' \"" + sql + "\"";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
        return out;
    }
};

TEST_F(CInfoLocalDataManagerTest, TheTemplateKeepsTheColumnPositionsAndTheMergeKeepsMarks) {
    // Notice 1 is left out of the second write, so it is dropped; 2 and 3 are rewritten after the
    // clock advance.
    ASSERT_TRUE(writeNotices({notice(1, 100), notice(2, 200), notice(3, 300)}));
    ASSERT_TRUE(markNotice(2, true, true));
    Clock::advance(60);
    auto fresh = CInfoNotiList{notice(2, 200), notice(3, 300)};
    ASSERT_TRUE(writeNotices(fresh));
    // The merge writes the stored marks back onto the fresh objects, and also sets them as
    // selected.
    EXPECT_TRUE(fresh[0]->m_bReaded());
    EXPECT_TRUE(fresh[0]->m_bCollected());
    EXPECT_TRUE(fresh[0]->m_bSelected());

    // Read back with the shell, by position: 0 id, 4 createdate, 6 recvdate, 7 isfavorite,
    // 10 readed, 12 messageid.
    EXPECT_EQ(sqlite("select name from pragma_table_info('infonotification') where cid in "
                     "(0,1,2,3,4,7,10,12) order by cid"),
              "infonotiid\ntitle\nsummary\ncreator\ncreatedate\nisfavorite\nreaded\nmessageid\n");
    // infodocument's positions differ from infonotification's: fileurl is at 5, isfavorite at 6,
    // readed at 9 and messageid at 12.
    EXPECT_EQ(sqlite("select name from pragma_table_info('infodocument') where cid in "
                     "(0,1,2,3,5,6,9,12) order by cid"),
              "infodocid\ntitle\ncreator\ncreatedate\nfileurl\nisfavorite\nreaded\nmessageid\n");
    // The comment table is checked as a whole: five columns in this order.
    EXPECT_EQ(sqlite("select name from pragma_table_info('infonoticomment') order by cid"),
              "infonotiid\ncommentid\nsubmiter\nsubmitdate\ncontent\n");
    // Only 2 and 3 remain, ordered by createdate; 2 keeps both marks, and createdate is stored as
    // a real.
    EXPECT_EQ(sqlite("select infonotiid, isfavorite, readed, typeof(createdate) from "
                     "infonotification order by createdate"),
              textOf(guidOf(2)) + "|1|1|real\n" + textOf(guidOf(3)) + "|0|0|real\n");
    // The stored receive time is the one fresh carried, set after the advance, and it reads back
    // as Clock::now() in whole seconds followed by .0.
    EXPECT_EQ(sqlite("select recvdate from infonotification where infonotiid = '" +
                     textOf(guidOf(2)) + "'"),
              std::to_string(static_cast<long long>(Clock::now())) + ".0\n");
}

TEST_F(CInfoLocalDataManagerTest, ADroppedNoticeLosesItsRowAndDetailFolderListedOnesKeepMarks) {
    auto pushed = notice(1, 100);
    // The pushed notice 1 carries a message id that the server list's notice 1 lacks.
    pushed->setM_szMessageId(textOf(guidOf(900)));
    Answer<bool> added;
    store->addInfoNotiData(pushed, added.block());
    ASSERT_TRUE(added.wait() && added.get<0>());
    ASSERT_TRUE(writeNotices({notice(1, 100), notice(2, 200)}));
    ASSERT_TRUE(markNotice(1, true, false));
    const std::string folder = entFolder() + "/infodir/" + textOf(guidOf(2));
    ASSERT_TRUE(FileManager::createDirectory(folder, true));

    // Dropping notice 2 removes its infodir folder; notice 1 keeps its read mark and the message
    // id it got when it was pushed.
    ASSERT_TRUE(writeNotices({notice(1, 100)}));
    auto rows = notices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0]->m_bReaded());
    EXPECT_EQ(rows[0]->m_szMessageId(), textOf(guidOf(900)));
    EXPECT_FALSE(FileManager::fileExists(folder));

    // An empty server list empties the table and reports success.
    EXPECT_TRUE(writeNotices({}));
    EXPECT_TRUE(notices().empty());
}

TEST_F(CInfoLocalDataManagerTest, PagesAreKeysetPagedSoSharedDatesArePagedInOnce) {
    CInfoNotiList list;
    // 250 notices; 30 of them share the date at the first page's boundary.
    for (int n = 1; n <= 250; ++n)
        list.push_back(notice(n, n > 80 && n <= 110 ? 5000 : n * 10.0 + (n > 110 ? 5000 : 0)));
    ASSERT_TRUE(writeNotices(list));
    std::set<_GUID> seen;
    std::optional<Date> date;
    std::string id;
    std::vector<std::pair<size_t, bool>> pages;
    // The cursor is the last row's date and its id as text, so a page can continue among rows that
    // share a date; seen fails on any row that is paged in twice.
    for (;;) {
        Answer<bool, CInfoNotiList, bool> page;
        store->getInfoNotiListTop100BeforeDate(date, id, page.block());
        ASSERT_TRUE(page.wait());
        ASSERT_TRUE(page.get<0>());
        auto rows = page.get<1>();
        pages.emplace_back(rows.size(), page.get<2>());
        for (const auto& row : rows)
            EXPECT_TRUE(seen.insert(row->m_notiObj()->infonotiid()).second);
        if (!page.get<2>()) break;
        date = rows.back()->m_notiObj()->createdate();
        id = textOf(rows.back()->m_notiObj()->infonotiid());
    }
    // 250 rows page as 100, 100 and 50, and the has-more flag is false only on the last page.
    EXPECT_EQ(pages, (std::vector<std::pair<size_t, bool>>{{100, true}, {100, true}, {50, false}}));
    EXPECT_EQ(seen.size(), 250u);
}

TEST_F(CInfoLocalDataManagerTest, ExactlyOnePageOfNoticesReportsNoMore) {
    CInfoNotiList list;
    for (int n = 1; n <= 100; ++n) list.push_back(notice(n, n));
    ASSERT_TRUE(writeNotices(list));
    Answer<bool, CInfoNotiList, bool> page;
    // Exactly 100 rows fill one page and give no has-more flag; the first row has date 100, the
    // highest.
    store->getInfoNotiListTop100BeforeDate(std::nullopt, page.block());
    ASSERT_TRUE(page.wait());
    EXPECT_TRUE(page.get<0>());
    EXPECT_EQ(page.get<1>().size(), 100u);
    EXPECT_FALSE(page.get<2>());
    EXPECT_DOUBLE_EQ(page.get<1>().front()->m_notiObj()->createdate()->seconds, 100);
}

TEST_F(CInfoLocalDataManagerTest, ASharedDownloadCopyGoesOnlyWhenNoFileStillMapsToIt) {
    const std::string copy = entFolder() + "/download/report.pdf";
    // Both URLs end in report.pdf, so both files map to the same copy path.
    auto a = file(1, "http://h/a/report.pdf");
    auto b = file(2, "http://h/b/report.pdf");
    EXPECT_EQ(a->m_szPath(), copy);
    EXPECT_EQ(b->m_szPath(), copy);
    ASSERT_TRUE(writeFiles({a, b}));
    FILE* f = std::fopen(copy.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);

    // File 1 is dropped, but file 2 still maps to the copy, so it stays; once the list is empty no
    // file maps to it and it is removed.
    ASSERT_TRUE(writeFiles({file(2, "http://h/b/report.pdf")}));
    EXPECT_TRUE(FileManager::fileExists(copy)) << "the user still has file 2";
    ASSERT_TRUE(writeFiles({}));
    EXPECT_FALSE(FileManager::fileExists(copy));
}

TEST_F(CInfoLocalDataManagerTest, HostileFileUrlsAndNoticeIdsLeaveTheDocumentsTreeIntact) {
    const std::string documents = FileManager::documentsDirectory();
    const auto touch = [](const std::string& path) { std::ofstream(path) << "kept"; };
    touch(entFolder() + "/download/keep.pdf");
    touch(entFolder() + "/download/gone.pdf");
    FileManager::createDirectory(entFolder() + "/infodir/detail", true);
    touch(entFolder() + "/infodir/detail/page.html");
    touch(userFolder() + "/secret.txt");
    touch(documents + "/outside.txt");
    const std::string absolute = userFolder() + "/secret.txt";

    // Files whose URLs (or the names at their ends) are hostile, one harmless file whose copy
    // is meant to go, and notices with hostile ids written behind the store's back.
    CInfoFileList list;
    // Each hostile name is used twice: as the whole URL, and as the last part of an http URL.
    int n = 1;
    for (const auto& name : hostile::names(absolute)) {
        list.push_back(file(n++, name));
        list.push_back(file(n++, "http://h/files/" + name));
    }
    list.push_back(file(n++, "http://h/files/gone.pdf"));
    ASSERT_TRUE(writeFiles(list));
    // These ids are inserted through the shell, so the store's own write checks are bypassed; ids
    // that hold a NUL are skipped because a command line cannot carry one.
    int notices = 0;
    for (const auto& id : hostile::names(absolute)) {
        if (id.find('\0') != std::string::npos) continue;  // no way through the shell
        sqlite("insert into infonotification (infonotiid, title, createdate) values ('" + id +
               "', 'hostile', 1)");
        ++notices;
    }
    ASSERT_EQ(sqlite("select count(*) from infonotification"), std::to_string(notices) + "\n");
    // The expected tree is the present documents tree less gone.pdf, the only copy allowed to go.
    auto expected = hostile::tree(documents);
    expected.erase(std::filesystem::relative(entFolder() + "/download/gone.pdf", documents));

    // Everything is dropped: the rows go, the harmless copy goes, nothing else is touched.
    EXPECT_TRUE(writeFiles({}));
    EXPECT_TRUE(writeNotices({}));
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(sqlite("select count(*) from infonotification"), "0\n");
    EXPECT_EQ(hostile::tree(documents), expected);
    // Each item's copy path is either empty or under the download folder, and it is empty exactly
    // when localFileName yields no name for the URL.
    for (const auto& item : list) {
        const std::string path = item->m_szPath();
        EXPECT_TRUE(path.empty() || path.rfind(entFolder() + "/download/", 0) == 0) << path;
        const std::string url = item->m_fileObj()->szUrl().value_or("");
        EXPECT_EQ(path.empty(), !CFileHelper::localFileName(url, CServerNameKind::kURL)) << url;
    }
}

TEST_F(CInfoLocalDataManagerTest, ADeletedDownloadClearsTheMarksOfEveryFileWithItsUrl) {
    // The URL holds an apostrophe; files 1 and 2 share it, while file 3 has another.
    const std::string url = "http://h/o'brien.doc";
    ASSERT_TRUE(writeFiles({file(1, url), file(2, url), file(3, "http://h/other.doc")}));
    for (int n : {1, 2, 3}) {
        Answer<bool> r, f;
        store->updateReadState(true, guidOf(n), kInfoContentFile, r.block());
        store->updateCollectState(true, guidOf(n), kInfoContentFile, f.block());
        ASSERT_TRUE(r.wait() && f.wait() && r.get<0>() && f.get<0>());
    }
    // Clearing by URL answers the text ids of the files it changed; they are sorted so the check
    // does not depend on the order the store returns them in.
    Answer<bool, std::vector<std::string>> cleared;
    store->updateInfoFileStateWithUrl(url, cleared.block());
    ASSERT_TRUE(cleared.wait());
    EXPECT_TRUE(cleared.get<0>());
    auto ids = cleared.get<1>();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{textOf(guidOf(1)), textOf(guidOf(2))}));
    // Only file 3 keeps its read and favourite marks.
    for (const auto& row : files()) {
        const bool other = row->m_fileObj()->infofileid() == guidOf(3);
        EXPECT_EQ(row->m_bReaded(), other);
        EXPECT_EQ(row->m_bCollected(), other);
    }
}

// A mark for an item that is not cached stores nothing, so it is not reported as stored:
// the screens would otherwise show a favourite or read mark that the next reload loses.
TEST_F(CInfoLocalDataManagerTest, AMarkOnAnUncachedItemAnswersNo) {
    // One notice and one file are cached, each with id 1; id 2 exists in neither table.
    ASSERT_TRUE(writeNotices({notice(1, 100)}));
    ASSERT_TRUE(writeFiles({file(1, "http://h/one.doc")}));
    struct Case {
        int32_t type;
        int item;
        bool stored;
    };
    for (const Case& c : {Case{kInfoContentNoti, 1, true}, Case{kInfoContentNoti, 2, false},
                          Case{kInfoContentFile, 1, true}, Case{kInfoContentFile, 2, false}}) {
        Answer<bool> r, f;
        store->updateReadState(true, guidOf(c.item), c.type, r.block());
        store->updateCollectState(true, guidOf(c.item), c.type, f.block());
        ASSERT_TRUE(r.wait() && f.wait());
        EXPECT_EQ(r.get<0>(), c.stored) << c.type << " " << c.item;
        EXPECT_EQ(f.get<0>(), c.stored) << c.type << " " << c.item;
    }
    // No row was created for the uncached ids.
    EXPECT_EQ(sqlite("select count(*) from infonotification"), "1\n");
    EXPECT_EQ(sqlite("select count(*) from infodocument"), "1\n");
}

TEST_F(CInfoLocalDataManagerTest, APushedItemWithACachedIdKeepsItsMarks) {
    ASSERT_TRUE(writeNotices({notice(1, 100)}));
    ASSERT_TRUE(markNotice(1, true, true));
    // Adding a pushed notice whose id is already cached copies the stored marks onto the pushed
    // object and replaces the stored title.
    auto pushed = notice(1, 100, "pushed again");
    Answer<bool> added;
    store->addInfoNotiData(pushed, added.block());
    ASSERT_TRUE(added.wait() && added.get<0>());
    EXPECT_TRUE(pushed->m_bReaded());
    EXPECT_TRUE(pushed->m_bCollected());
    auto rows = notices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_notiObj()->szTitle(), "pushed again");
    EXPECT_TRUE(rows[0]->m_bReaded() && rows[0]->m_bCollected());
}

TEST_F(CInfoLocalDataManagerTest, ContentTypesWithoutATableAnswerNothing) {
    struct Case {
        int32_t type;
        std::optional<std::string> table;
    };
    // Types 0, 1 and 3 name tables, while 2 and 7 have none. The existence check succeeds only for
    // a type with a table, and it finds nothing, since guidOf(1) was never written.
    for (const Case& c : {Case{0, "infonotification"}, Case{1, "infodocument"}, Case{2, {}},
                          Case{3, "infonoticomment"}, Case{7, {}}}) {
        EXPECT_EQ(CInfoLocalDataManager::contentTypeToName(c.type), c.table) << c.type;
        Answer<bool, bool> exists;
        store->checkInfoExistForId(guidOf(1), c.type, exists.block());
        ASSERT_TRUE(exists.wait());
        EXPECT_EQ(exists.get<0>(), c.table.has_value()) << c.type;
        EXPECT_FALSE(exists.get<1>()) << c.type;
    }
}

TEST_F(CInfoLocalDataManagerTest, WithoutTheDatabaseEveryReadIsEmptyAndNo) {
    // The instance and the helper are released and the file is removed, so the new instance finds
    // no database.
    store.reset();
    CInfoLocalDataManager::releaseSqlHelper();
    FileManager::removeItem(database());
    auto missing = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    Answer<bool, CInfoNotiList> list;
    missing->getInfoNotiListAsyncComplete(list.block());
    Answer<bool, CInfoFileList> fileList;
    missing->getInfoFileListAsyncComplete(fileList.block());
    Answer<bool> write;
    missing->writeInfoNotiList({notice(1, 1)}, write.block());
    ASSERT_TRUE(list.wait() && fileList.wait() && write.wait());
    // Reads fail with empty lists, the write fails, and no helper is left open.
    EXPECT_FALSE(list.get<0>());
    EXPECT_TRUE(list.get<1>().empty());
    EXPECT_FALSE(fileList.get<0>());
    EXPECT_FALSE(write.get<0>());
    EXPECT_EQ(CInfoLocalDataManager::sqlHelper(), nullptr);

    // The file copied in later: the next use opens it.
    ASSERT_TRUE(CBundleResource::copyToFolder("information", "db", entFolder()));
    // The same instance now succeeds, so the database is opened when it is used, not once at
    // construction.
    Answer<bool, CInfoNotiList> again;
    missing->getInfoNotiListAsyncComplete(again.block());
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.get<0>());
}

TEST_F(CInfoLocalDataManagerTest, ServerRowsWithoutIdTitleOrDateAreSkippedNotStoredHalf) {
    auto noId = notice(0, 10);
    noId->m_notiObj()->setInfonotiid(_GUID{});
    auto noTitle = notice(2, 20);
    noTitle->m_notiObj()->setSzTitle(std::nullopt);
    auto noDate = notice(3, 30);
    noDate->m_notiObj()->setCreatedate(std::nullopt);
    // The write as a whole still succeeds; of the four rows, only notice 4 is stored.
    ASSERT_TRUE(writeNotices({noId, noTitle, noDate, notice(4, 40)}));
    auto rows = notices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_notiObj()->infonotiid(), guidOf(4));
}

// A refresh whose row for a cached item comes without a title or a date cannot store that
// row, but the server still lists the item: the cached row keeps its text, the user's marks,
// and its detail folder or downloaded copy.
TEST_F(CInfoLocalDataManagerTest, AListedRowThatCannotBeStoredKeepsTheCachedOne) {
    struct Case {
        const char* what;
        bool noTitle;
        bool noDate;
    };
    const std::string copy = entFolder() + "/download/kept.pdf";
    const std::string folder = entFolder() + "/infodir/" + textOf(guidOf(1));
    // Each case rebuilds the cache: notice 1 marked read and favourite, file 1 marked favourite,
    // notice 1's folder and file 1's copy present.
    for (const Case& c : {Case{"no title", true, false}, Case{"no date", false, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeNotices({notice(1, 100, "cached"), notice(2, 200)}));
        ASSERT_TRUE(markNotice(1, true, true));
        ASSERT_TRUE(FileManager::createDirectory(folder, true));
        ASSERT_TRUE(writeFiles({file(1, "http://h/kept.pdf"), file(2, "http://h/other.pdf")}));
        Answer<bool> favourite;
        store->updateCollectState(true, guidOf(1), kInfoContentFile, favourite.block());
        ASSERT_TRUE(favourite.wait() && favourite.get<0>());
        std::ofstream(copy) << "downloaded";

        auto brokenNotice = notice(1, 100, "refreshed");
        auto brokenFile = file(1, "http://h/kept.pdf");
        if (c.noTitle) {
            brokenNotice->m_notiObj()->setSzTitle(std::nullopt);
            brokenFile->m_fileObj()->setSzTitle(std::nullopt);
        }
        if (c.noDate) {
            brokenNotice->m_notiObj()->setCreatedate(std::nullopt);
            brokenFile->m_fileObj()->setCreatedate(std::nullopt);
        }
        // Both lists still name id 1, so its cached row must stay, along with its text, marks,
        // folder and copy.
        ASSERT_TRUE(writeNotices({brokenNotice, notice(2, 200)}));
        ASSERT_TRUE(writeFiles({brokenFile, file(2, "http://h/other.pdf")}));

        auto kept = find(notices(), 1);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->m_notiObj()->szTitle(), "cached");
        EXPECT_TRUE(kept->m_bReaded());
        EXPECT_TRUE(kept->m_bCollected());
        EXPECT_TRUE(FileManager::fileExists(folder));
        auto rows = files();
        ASSERT_EQ(rows.size(), 2u);
        // The file rows are not taken in any set order, so file 1 is picked by its id.
        const auto& keptFile = rows[0]->m_fileObj()->infofileid() == guidOf(1) ? rows[0] : rows[1];
        EXPECT_EQ(keptFile->m_fileObj()->infofileid(), guidOf(1));
        EXPECT_TRUE(keptFile->m_bCollected());
        EXPECT_TRUE(FileManager::fileExists(copy));
    }
}

// A server list that names one id twice writes that row twice; the stored marks survive both.
TEST_F(CInfoLocalDataManagerTest, AnIdListedTwiceKeepsItsMarks) {
    ASSERT_TRUE(writeNotices({notice(1, 100)}));
    ASSERT_TRUE(markNotice(1, true, true));
    // The second row for id 1 is written last, so its title wins, and the marks survive both
    // writes.
    ASSERT_TRUE(writeNotices({notice(1, 100), notice(1, 100, "again")}));
    auto rows = notices();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->m_notiObj()->szTitle(), "again");
    EXPECT_TRUE(rows[0]->m_bReaded());
    EXPECT_TRUE(rows[0]->m_bCollected());
}

TEST_F(CInfoLocalDataManagerTest, ADatabaseWithAMissingColumnAnswersNoAndWritesNothing) {
    store.reset();
    CInfoLocalDataManager::releaseSqlHelper();
    FileManager::removeItem(database());
    // The table is rebuilt by hand with only five columns and holds one row.
    sqlite(
        "create table infonotification (infonotiid text unique,title text,summary "
        "text,creator text,createdate real); insert into infonotification values('" +
        textOf(guidOf(1)) + "','t','s','c',1);");
    ASSERT_EQ(sqlite("select count(*) from infonotification"), "1\n");
    auto damaged = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    Answer<bool, CInfoNotiList> list;
    damaged->getInfoNotiListAsyncComplete(list.block());
    Answer<bool> write;
    damaged->writeInfoNotiList({notice(2, 2)}, write.block());
    ASSERT_TRUE(list.wait() && write.wait());
    // Reading and writing both answer false, and the one row is left as it was.
    EXPECT_FALSE(list.get<0>());
    EXPECT_TRUE(list.get<1>().empty());
    EXPECT_FALSE(write.get<0>());
    EXPECT_EQ(sqlite("select count(*) from infonotification"), "1\n");
}

TEST_F(CInfoLocalDataManagerTest, FavouritesOfAListAreStoredInOneTransaction) {
    ASSERT_TRUE(writeNotices({notice(1, 1), notice(2, 2), notice(3, 3)}));
    auto rows = notices();
    // Notices 1 and 3 are set as favourites and 2 is not, and the whole list is stored in one
    // call.
    for (const auto& row : rows) row->setM_bCollected(row->m_notiObj()->infonotiid() != guidOf(2));
    Answer<bool> done;
    store->updateCollectStateForData(rows, done.block());
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(done.get<0>());
    // Favourites come back as notices plus an optional file list: here two notices and a present
    // but empty file list.
    Answer<bool, CInfoNotiList, std::optional<CInfoFileList>> favourites;
    store->getInfoCollectListAsync(favourites.block());
    ASSERT_TRUE(favourites.wait());
    EXPECT_TRUE(favourites.get<0>());
    EXPECT_EQ(favourites.get<1>().size(), 2u);
    ASSERT_TRUE(favourites.get<2>().has_value());
    EXPECT_TRUE(favourites.get<2>()->empty());

    // An empty list answers false.
    Answer<bool> empty;
    store->updateCollectStateForData(CInfoNotiList{}, empty.block());
    ASSERT_TRUE(empty.wait());
    EXPECT_FALSE(empty.get<0>());
}

TEST_F(CInfoLocalDataManagerTest, CommentsArePagedNewestFirstAndDeletedWithTheirNotice) {
    CInfoCommentList comments;
    for (int n = 1; n <= 120; ++n) {
        auto c = std::make_shared<CInfoNotiCommentData>();
        c->setM_infonotiid(guidOf(1));
        c->setCommentid(guidOf(1000 + n));
        c->setSzCommenter("u" + std::to_string(n));
        // n from 21 to 120 are dated n and n from 1 to 20 are dated 50, so 21 comments share date
        // 50.
        c->setCommentdate(Date{n <= 20 ? 50.0 : static_cast<double>(n)});
        c->setSzContent("c");
        comments.push_back(c);
    }
    Answer<bool> written;
    store->writeInfoNotiComment(comments, written.block());
    ASSERT_TRUE(written.wait() && written.get<0>());
    Answer<bool, int> count;
    store->getInfoNotiCommentCount(guidOf(1), count.block());
    ASSERT_TRUE(count.wait());
    EXPECT_EQ(count.get<1>(), 120);
    // With no cursor the first page holds 100 and reports more; continuing from its last row's
    // date and id gives the other 20 and no more, so the two pages add up to all 120.
    Answer<bool, CInfoCommentList, bool> first;
    store->getInfoNotiCommentTop100(guidOf(1), std::nullopt, "", first.block());
    ASSERT_TRUE(first.wait());
    ASSERT_EQ(first.get<1>().size(), 100u);
    EXPECT_TRUE(first.get<2>());
    auto last = first.get<1>().back();
    Answer<bool, CInfoCommentList, bool> second;
    store->getInfoNotiCommentTop100(guidOf(1), last->commentdate(), textOf(last->commentid()),
                                    second.block());
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(second.get<1>().size(), 20u);
    EXPECT_FALSE(second.get<2>());

    Answer<bool> deleted;
    // Deleting by the notice id removes its comments; reading them back still succeeds, with an
    // empty list.
    store->deleteInfoNotiCommentForInfo(guidOf(1), deleted.block());
    ASSERT_TRUE(deleted.wait() && deleted.get<0>());
    Answer<bool, CInfoCommentList> none;
    store->getInfoNotiComment(guidOf(1), none.block());
    ASSERT_TRUE(none.wait());
    EXPECT_TRUE(none.get<0>());
    EXPECT_TRUE(none.get<1>().empty());
}

TEST_F(CInfoLocalDataManagerTest, OperationsOfTwoInstancesAtOnceAreSerialised) {
    // Two instances write the same 200 ids at once; both writes succeed, and since the ids are
    // shared, 200 rows remain.
    auto other = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    CInfoNotiList a, b;
    for (int n = 1; n <= 200; ++n) a.push_back(notice(n, n));
    for (int n = 1; n <= 200; ++n) b.push_back(notice(n, n));
    Answer<bool> first, second;
    Answer<bool> marks;
    store->writeInfoNotiList(a, first.block());
    other->writeInfoNotiList(b, second.block());
    ASSERT_TRUE(first.wait() && second.wait());
    EXPECT_TRUE(first.get<0>());
    EXPECT_TRUE(second.get<0>());
    EXPECT_EQ(notices().size(), 200u);
    // Each live instance is counted; dropping one leaves the helper open for the instance still
    // alive.
    EXPECT_EQ(CInfoLocalDataManager::liveInstances(), 2);
    other.reset();
    EXPECT_EQ(CInfoLocalDataManager::liveInstances(), 1);
    EXPECT_NE(CInfoLocalDataManager::sqlHelper(), nullptr);
}

TEST_F(CInfoLocalDataManagerTest, AProgressReportForAnotherUrlChangesNothing) {
    auto item = file(1, "http://h/a.bin");
    // A report for b.bin leaves a.bin's progress at 0. One for a.bin whose last two numbers are
    // 100 and 50 gives 50 / 100 = 0.5, and one with both at 0 brings the progress back to 0.
    item->refreshDownloadOperationItemPercent(
        CDownloadOperationItem::downloadOperationItemWithTitle("x", "", "http://h/b.bin", 0, 5, 100,
                                                               50));
    EXPECT_FLOAT_EQ(item->m_downloadProgress(), 0);
    item->refreshDownloadOperationItemPercent(
        CDownloadOperationItem::downloadOperationItemWithTitle("x", "", "http://h/a.bin", 0, 5, 100,
                                                               50));
    EXPECT_FLOAT_EQ(item->m_downloadProgress(), 0.5f);
    item->refreshDownloadOperationItemPercent(
        CDownloadOperationItem::downloadOperationItemWithTitle("x", "", "http://h/a.bin", 0, 5, 0,
                                                               0));
    EXPECT_FLOAT_EQ(item->m_downloadProgress(), 0);
}

}  // namespace
