// Offline data-file downloads from the loopback HTTP peer through the real download manager,
// merged by the data-source expander into the store, and the offline list they update.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CContext.h"
#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDownloadManager.h"
#include "CDownloadManagerExpandDataPackage.h"
#include "CDownloadOperation.h"
#include "CEntDSDataExpand.h"
#include "CEnterpriseDataUpdate.h"
#include "CGUID.h"
#include "CRequestChannelPoolShell.h"
#include "CRichTextViewDSDLView.h"
#include "CSQLiteHelper.h"
#include "Clock.h"
#include "DatabaseFile.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "NSDateExtend.h"
#include "RunLoop.h"
#include "Snapshot.h"
#include "TestSupport.h"
#include "UIActivityIndicatorView.h"
#include "UIColor.h"
#include "UILabel.h"
#include "UIProgressView.h"
#include "UIWindow.h"

namespace {

// The enterprise number used for the context, the data-source handler and every download index;
// the store's path contains it.
constexpr int32_t kOfflineEnt = 14;
using OfflineTexts = std::vector<std::string>;

// Spins the main loop until the predicate holds, capped at 30 seconds; false means the cap was
// reached.
bool offlineWaitFor(const std::function<bool()>& predicate) {
    return RunLoop::main().runUntil(predicate, 30);
}

// Reads the whole file as bytes; a file that cannot be opened gives empty data.
Data offlineReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hears the expansions the registry reports.
class OfflineExpansions : public CDownloadManagerExpandDataPackageDelegate {
public:
    // Progress reports are ignored; only finished expansions are kept.
    void exchangeManager(CDownloadManager&,
                         const std::shared_ptr<CDownloadOperationItem>&) override {}
    // Records each expansion as "content result", under a lock, for example "<peer>/pkg-1.db 1".
    void DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj& mi,
                                                  int32_t result) override {
        std::lock_guard lock(m_mutex);
        m_done.push_back(mi.szContent().value_or("") + " " + std::to_string(result));
    }
    OfflineTexts done() const {
        std::lock_guard lock(m_mutex);
        return m_done;
    }

private:
    mutable std::mutex m_mutex;
    OfflineTexts m_done;
};

class OfflineDataExpand : public ::testing::Test {
protected:
    // Sets the user and enterprise paths in the context first, then recreates the enterprise's
    // data-source handler and starts the request channels. Next it registers the expander and
    // creates the download manager with the expansion listener attached.
    OfflineDataExpand() {
        CContext::clearContext();
        const std::string user = documents.str() + "/1001";
        const std::string ent = user + "/ent/" + std::to_string(kOfflineEnt);
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = user;
            f.m_szUserdefaulteppath = ent;
            f.m_nEnterprisenumber = kOfflineEnt;
        });
        FileManager::createDirectory(ent, true);
        CDataSourceHelper::DestoryDataSource(kOfflineEnt);
        CDataSourceHelper::InitDataSourceHelperDSHandler(kOfflineEnt, 0);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        CEntDSDataExpand::InitEntDataExpand();
        CDownloadManagerExpandDataPackage::Add({CEntDSDataExpand::GetEntDataExpand()});
        CDownloadManager::initDownloadManager();
        manager = CDownloadManager::getDownloadManager();
        manager->addDownloadManagerDelegate(expansions);
    }
    // Unregisters the expanders before releasing the downloads and the manager, then stops the
    // request loop and closes the handler and the context.
    ~OfflineDataExpand() override {
        CDownloadManagerExpandDataPackage::ClearAll();
        CEntDSDataExpand::ReleaseEntDataExpand();
        manager->releaseDownloads();
        manager.reset();
        CDownloadManager::releaseDownloadManager();
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
        CContext::releaseContext();
    }

    // The store the handler uses for this enterprise: <documents>/1001/ent/14/cleards.db.
    DatabaseFile db() const {
        return {documents.str() + "/1001/ent/" + std::to_string(kOfflineEnt) + "/cleards.db"};
    }
    // A package file's bytes, written with SQLite.
    Data package(const OfflineTexts& statements) {
        const std::string path = documents.str() + "/package-build.db";
        std::filesystem::remove(path);
        CSQLiteHelper file;
        EXPECT_EQ(file.openTable(path, kSQLiteOpenReadWriteCreate), 0);
        for (const auto& sql : statements) EXPECT_EQ(file.immediateExecSQL(sql), 101) << sql;
        file.closeTable();
        return offlineReadFile(path);
    }
    // Table t in the store, and a package of one changed row for it that the peer serves at
    // the path, stalling after a quarter of its bytes.
    void serveOneChangedRowStallingAtAQuarter(const std::string& path) {
        db().run("create table t(keyid text, name text, modistate text, changetime text)");
        const Data bytes =
            package({"create table t(keyid text, name text, modistate text, changetime text)",
                     "insert into t values('1','new','M','2026-02-01 08:00:00')"});
        peer.script("GET", path,
                    HttpReply::ok(bytes).honourRange().stallAfterBody(bytes.size() / 4));
    }
    // Describes a type-3 data file for table t, downloaded from the peer's address plus path. The
    // name and filetime appear in the offline list as dsname and dsfiledldate, and the fixed date
    // becomes dsupdatedate.
    std::shared_ptr<CDataFileObj> file(const std::string& dsid, const std::string& path,
                                       const std::string& name = "customers",
                                       const std::string& filetime = "ft-7") {
        auto f = std::make_shared<CDataFileObj>();
        f->setDatasurceid(CGUID::GUIDBytesWithGUIDString(dsid));
        f->setSzFilename(name);
        f->setSzTablename("t");
        f->setSzFiletime(filetime);
        f->setFiledate(
            NSDateExtend::formatNSStringDate("2026-03-01 10:00:00", "yyyy-MM-dd HH:mm:ss"));
        f->setNFiletype(3);
        f->setSzDownloadpath(peer.baseURL() + path);
        return f;
    }
    // Returns offline list rows as
    // "dsid|dsname|dsupdatedate|dsfiledldate|datachangetime|isemptydata", sorted by dsid.
    OfflineTexts list() const {
        return db().query(
            "select dsid,dsname,dsupdatedate,dsfiledldate,datachangetime,isemptydata "
            "from offlinedslist order by dsid");
    }

    TempDir documents;
    ManualClockScope clock;
    HttpPeer peer;
    std::shared_ptr<OfflineExpansions> expansions = std::make_shared<OfflineExpansions>();
    std::shared_ptr<CDownloadManager> manager;
    // file() turns these GUID strings into bytes; kOtherDsid gives a second, distinct source.
    const std::string dsid = "0A0B0C0D-0000-0000-0000-00000000AD01";
    const std::string kOtherDsid = "0A0B0C0D-0000-0000-0000-00000000AD03";
};

TEST_F(OfflineDataExpand, AFinishedDownloadMergesIntoItsTableAndTheListTakesItsDates) {
    db().run("create table t(keyid text, name text, modistate text, changetime text)");
    db().run("insert into t values('2','old','M','x')");
    // Reopens the handler on the store after the table and row were written through a separate
    // connection.
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    CDataSourceHelper::InitDataSourceHelperDSHandler(kOfflineEnt, 0);
    // The package sets row 1 to "new", marks row 2 "D", and carries a table "other" that the store
    // lacks. The checks below expect row 2 gone, no "other" table created, and 2026-02-02 08:00:00
    // as the change time.
    peer.script(
        "GET", "/pkg-1.db",
        HttpReply::ok(package({"create table t(keyid text, name text, modistate text, "
                               "changetime text)",
                               "insert into t values('1','new','M','2026-02-01 08:00:00.9')",
                               "insert into t values('2','','D','2026-02-02 08:00:00')",
                               "create table other(a text)"}))
            .honourRange());
    CEnterpriseDataUpdate update;
    EXPECT_EQ(
        update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/pkg-1.db")}),
        1);
    ASSERT_TRUE(offlineWaitFor([&] { return !expansions->done().empty(); }));
    // The expansion is reported once, keyed by the download URL, with result 1.
    EXPECT_EQ(expansions->done(), (OfflineTexts{peer.baseURL() + "/pkg-1.db 1"}));
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"1|new"}));
    EXPECT_TRUE(db().query("select name from sqlite_master where name='other'").empty());
    // datachangetime is the later change time (2026-02-02 08:00:00), not row 1's "2026-02-01
    // 08:00:00.9".
    EXPECT_EQ(list(), (OfflineTexts{dsid + "|customers|2026-03-01 10:00:00|ft-7|2026-02-02 "
                                           "08:00:00|0"}));
    // The finished index is gone once expanded.
    ASSERT_TRUE(offlineWaitFor([&] {
        // Either a null result or an empty list counts as no index left.
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        manager->getDownloadIndexs(&rows, "where targettype=3");
        return !rows || rows->empty();
    }));
}

// The server names the file and its time; a "|" in either must not shift the data source's
// id, date or time in the download's title.
TEST_F(OfflineDataExpand, AFileNameOrTimeHoldingABarStillNamesItsSourceAndDates) {
    // While it downloads, the form screen's wait finds it by its source.
    peer.script("GET", "/slow-bar.db", HttpReply::ok(Data(4096, 7)).stallAfterBody(512));
    // The bars in the name and filetime go into the download's title. The enumeration must still
    // report kOtherDsid as the running download's source.
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(
        kOfflineEnt, {file(kOtherDsid, "/slow-bar.db", "甲|乙", "t|1")});
    ASSERT_TRUE(offlineWaitFor([&] {
        OfflineTexts seen;
        CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
            [&](int32_t, const std::string& source, const std::shared_ptr<CDownloadOperation>&,
                bool&) { seen.push_back(source); });
        return seen == OfflineTexts{kOtherDsid};
    }));

    // Merged, the list row is the source's, with its name, date and time whole.
    db().run("create table t(keyid text, name text, modistate text, changetime text)");
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    CDataSourceHelper::InitDataSourceHelperDSHandler(kOfflineEnt, 0);
    peer.script(
        "GET", "/bar.db",
        HttpReply::ok(package({"create table t(keyid text, name text, modistate text, "
                               "changetime text)",
                               "insert into t values('1','new','M','2026-02-01 08:00:00')"}))
            .honourRange());
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt,
                                                     {file(dsid, "/bar.db", "客户|二月", "ft|7")});
    ASSERT_TRUE(offlineWaitFor([&] { return !expansions->done().empty(); }));
    EXPECT_EQ(expansions->done(), (OfflineTexts{peer.baseURL() + "/bar.db 1"}));
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"1|new"}));
    // The name "客户|二月" and the time "ft|7" are kept whole. The bars in the expected text come
    // partly from those values and partly from the list's column separator.
    EXPECT_EQ(list(), (OfflineTexts{dsid + "|客户|二月|2026-03-01 10:00:00|ft|7|2026-02-01 "
                                           "08:00:00|0"}));
}

TEST_F(OfflineDataExpand, TitlesAndFilesThatNameNoPackageAreNotExpanded) {
    auto expander = CEntDSDataExpand::GetEntDataExpand();
    ASSERT_TRUE(expander);
    FileManager::createDirectory(manager->defaultStorePath(), true);
    // A file in the store that is not SQLite, used by the "not a database" case.
    std::ofstream(manager->defaultStorePath() + "/here.db") << "not a database";
    struct Case {
        const char* name;
        int32_t targettype;
        std::string title;
        std::string url;
        int32_t claims;
        int32_t result;
    };
    // Titles are "|"-separated. A five-field title is still claimed but expands to 0, as does a
    // missing file; a non-database file gives 26, SQLite's "not a database" code. Target type 4 is
    // not claimed at all.
    const std::vector<Case> cases = {
        {"short title", 3, "t|customers|" + dsid + "|0|ft", "http://h/here.db", 1, 0},
        {"missing file", 3, "t|customers|" + dsid + "|0|ft|2026-01-01 00:00:00", "http://h/gone.db",
         1, 0},
        {"not a database", 3, "t|customers|" + dsid + "|0|ft|2026-01-01 00:00:00",
         "http://h/here.db", 1, 26},
        {"other target", 4, "t|customers|" + dsid + "|0|ft|2026-01-01 00:00:00", "http://h/here.db",
         0, -99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageInstanceObj mi;
        mi.setNTargettype(c.targettype);
        mi.setSzTitle(c.title);
        mi.setSzContent(c.url);
        mi.setNEnterprisenumber(kOfflineEnt);
        EXPECT_EQ(expander->IsCanExpandDataPackage(mi), c.claims);
        // Expansion is tried only for claimed cases, so the -99 of the unclaimed case is never
        // compared.
        if (c.claims) {
            EXPECT_EQ(expander->ExpandingDataPackage(mi), c.result);
        }
    }
    // No case adds a row to the offline list.
    EXPECT_TRUE(list().empty());
}

TEST_F(OfflineDataExpand, RunningAndFinishedDownloadsOfTheSameSourceAreFound) {
    // 4096 bytes that stall after 512, so the download stays running while the test looks at it.
    peer.script("GET", "/slow.db", HttpReply::ok(Data(4096, 7)).stallAfterBody(512));
    const std::string other = "0A0B0C0D-0000-0000-0000-00000000AD02";
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/slow.db")});
    std::string running;
    ASSERT_TRUE(offlineWaitFor([&] {
        running.clear();
        // Polls until the running download of dsid shows up, and keeps its extend id.
        CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
            [&](int32_t, const std::string& id, const std::shared_ptr<CDownloadOperation>& entry,
                bool&) {
                if (id == dsid && entry->mi()->nReadstatus() == kDownloadItemDownloading) {
                    running = entry->mi()->szExtendid().value_or("");
                }
            });
        return !running.empty();
    }));
    // Of the two files, only the one whose source has a running download is matched, and the
    // result holds that download's extend id.
    EXPECT_EQ(CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
                  {file(other, "/x.db"), file(dsid, "/y.db")}),
              (std::optional<std::vector<std::string>>{{running}}));
    // No download runs for the other source, so the result holds no value.
    EXPECT_FALSE(CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(
        {file(other, "/x.db")}));
    // Nothing of dsid has finished yet, so no finished files are found.
    EXPECT_TRUE(CEntDSDataExpand::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
                    0, {file(dsid, "/y.db")})
                    .empty());

    // The form screen's question: what is still on its way, and what it brings.
    peer.script("GET", "/missing.db", HttpReply::status(404));
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(other, "/missing.db")});
    // The visitor form reports the dsid, content and url of each download still under way.
    auto onTheWay = [&] {
        OfflineTexts seen;
        CEntDSDataExpand::GetEntDataExpand()->EnumDownloadingIndexForEnterpriseDataSourceUpdate(
            CEntDSDataExpand::DownloadVisitor([&](const CEntDSDataExpand::Download& d) {
                seen.push_back(d.dsid + "|" + d.content + "|" + d.url);
            }));
        return seen;
    };
    // Waits until the 404 download is listed as failed. onTheWay must then leave it out and report
    // only the running download.
    ASSERT_TRUE(offlineWaitFor([&] {
        bool failed = false;
        CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
            [&](int32_t, const std::string& id, const std::shared_ptr<CDownloadOperation>& entry,
                bool&) {
                failed =
                    failed || (id == other && entry->mi()->nReadstatus() == kDownloadItemFailed);
            });
        return failed;
    }));
    EXPECT_EQ(onTheWay(), (OfflineTexts{dsid + "|customers|" + peer.baseURL() + "/slow.db"}));
    // Lets the stalled reply go before the fixture is torn down.
    peer.releaseStalls();
}

// The check's own pass over finished downloads (those the registry did not expand when they
// ended): the condition binds one value per placeholder, and a finished download is merged.
TEST_F(OfflineDataExpand, TheCheckExpandsTheFinishedDownloadsLeftOver) {
    // Each "?" in the query's where clause must have exactly one bind value.
    const auto query = CEntDSDataExpand::finishedDownloadsQuery(kOfflineEnt);
    EXPECT_EQ(static_cast<size_t>(std::count(query.where.begin(), query.where.end(), '?')),
              query.binds.size());

    // Unregisters the expander, so this download finishes without being merged and is left over
    // for the check.
    CDownloadManagerExpandDataPackage::ClearAll();
    db().run("create table t(keyid text, name text, modistate text, changetime text)");
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    CDataSourceHelper::InitDataSourceHelperDSHandler(kOfflineEnt, 0);
    peer.script("GET", "/pkg-2.db",
                HttpReply::ok(package({"create table t(keyid text, name text, modistate text, "
                                       "changetime text)",
                                       "insert into t values('1','fresh','M','2026-02-01 "
                                       "08:00:00')"})));
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/pkg-2.db")});
    auto finished = [&] {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        manager->getDownloadIndexs(&rows, "where targettype=3 and readstatus=?",
                                   {CSQLKv("", Value(int32_t(kDownloadItemFinished)), kSQLKvInt)});
        return rows ? rows->size() : size_t(0);
    };
    ASSERT_TRUE(offlineWaitFor([&] { return finished() == 1; }));
    // Not merged yet, so t is still empty.
    EXPECT_TRUE(db().query("select keyid from t").empty());

    // The check merges the leftover for the enterprise, writes its list row, and the finished
    // index then goes away.
    CEntDSDataExpand::GetDownloadOKIndexsForEnterpriseDataSourceUpdateExpand(kOfflineEnt);
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"1|fresh"}));
    EXPECT_EQ(list(), (OfflineTexts{dsid + "|customers|2026-03-01 10:00:00|ft-7|2026-02-01 "
                                           "08:00:00|0"}));
    ASSERT_TRUE(offlineWaitFor([&] { return finished() == 0; }));
}

// A package whose merge never ended (the process died in it) is not merged again at every
// check: it is given up and its download deleted; a merge that ends leaves no mark.
TEST_F(OfflineDataExpand, APackageWhoseMergeNeverEndedIsGivenUp) {
    auto expander = CEntDSDataExpand::GetEntDataExpand();
    ASSERT_TRUE(expander);
    db().run("create table t(keyid text, name text, modistate text, changetime text)");
    db().run("insert into t values('2','old','M','x')");
    CDataSourceHelper::CloseDataSourceHelperDSHandler(0);
    CDataSourceHelper::InitDataSourceHelperDSHandler(kOfflineEnt, 0);
    FileManager::createDirectory(manager->defaultStorePath(), true);
    // One package is written into the store under two names, as if both had downloaded.
    const Data bytes =
        package({"create table t(keyid text, name text, modistate text, "
                 "changetime text)",
                 "insert into t values('2','new','M','2026-02-01 08:00:00')"});
    const std::string store = manager->defaultStorePath();
    for (const char* name : {"died.db", "fine.db"}) {
        std::ofstream(store + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The mark beside died.db stands for a merge that started and never ended.
    std::ofstream(store + "/died.db" + CEntDSDataExpand::kMergingMarkSuffix).close();
    // Builds a type-3 index whose content URL ends in the file's name, which is the name the file
    // has in the store.
    auto index = [&](const std::string& name) {
        CMessageInstanceObj mi;
        mi.setNTargettype(3);
        mi.setSzTitle("t|customers|" + dsid + "|0|ft|2026-01-01 00:00:00");
        mi.setSzContent("http://h/" + name);
        mi.setNEnterprisenumber(kOfflineEnt);
        return mi;
    };

    // The marked package is not merged: the call gives kDSPackageTooLarge, row 2 stays "old", the
    // mark is removed and no list row is made.
    EXPECT_EQ(expander->ExpandingDataPackage(index("died.db")), kDSPackageTooLarge);
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"2|old"}));
    EXPECT_FALSE(std::filesystem::exists(store + "/died.db.merging"));
    EXPECT_TRUE(list().empty());

    // The unmarked package merges and leaves no mark behind.
    EXPECT_EQ(expander->ExpandingDataPackage(index("fine.db")), kDSSuccess);
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"2|new"}));
    EXPECT_FALSE(std::filesystem::exists(store + "/fine.db.merging"));
    // Both downloads are deleted with their files.
    ASSERT_TRUE(offlineWaitFor([&] {
        return !std::filesystem::exists(store + "/died.db") &&
               !std::filesystem::exists(store + "/fine.db");
    }));
}

TEST_F(OfflineDataExpand, TheListKeepsOneRowPerSourceAndChangesOnlyWhatIsGiven) {
    // The first call creates the source's row.
    EXPECT_EQ(
        CEnterpriseDataUpdate::ModiftyOfflineDSList(0, dsid, "customers", "2026-01-01 00:00:00",
                                                    "ft-1", "1900-01-01 00:00:00", false),
        1);
    // A second call for the same source keeps the row's dates, which are passed empty, and its
    // name, though "renamed" is passed. It changes filetime to ft-2 and sets isemptydata to 1 from
    // the flag.
    EXPECT_EQ(CEnterpriseDataUpdate::ModiftyOfflineDSList(0, dsid, "renamed", "", "ft-2", "", true),
              1);
    EXPECT_EQ(list(), (OfflineTexts{dsid + "|customers|2026-01-01 00:00:00|ft-2|1900-01-01 "
                                           "00:00:00|1"}));
    // The listed row comes back as nine cells: the second holds the dsid and the last has code
    // "isnew" and an empty name.
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    EXPECT_EQ(CEnterpriseDataUpdate::SelectOfflineDSList(0, rows), 1);
    ASSERT_EQ(rows->arOutput()->size(), 1u);
    const auto& cells = *rows->arOutput()->front()->arRow();
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[1]->szItemname(), dsid);
    EXPECT_EQ(cells[8]->szItemcode(), "isnew");
    EXPECT_EQ(cells[8]->szItemname(), "");
    EXPECT_EQ(CEnterpriseDataUpdate::DeleteOfflineDSList(0, dsid), 1);
    EXPECT_TRUE(list().empty());
}

}  // namespace

namespace {

// What a wait row tells the form screen, in order.
class OfflineRowWatcher : public CRichTextViewDSDLViewDelegate {
public:
    // Entries read "will <tag>" and "did <tag> 1|0"; the tests expect the tag to be the row's
    // download URL.
    void WillExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& view) override {
        heard.push_back("will " + view->szTag());
    }
    void DidExpandDataPackage(const std::shared_ptr<CRichTextViewDSDLView>& view,
                              bool result) override {
        heard.push_back("did " + view->szTag() + (result ? " 1" : " 0"));
    }
    OfflineTexts heard;  // main thread only
};

TEST(OfflineWaitRow, ShowsTheShareWrittenOfAKnownTotal) {
    struct Case {
        int64_t total, written;
        float bar;
        std::string text;
    };
    // A zero or negative total shows the downloading text and an empty bar, and written bytes
    // beyond the total cap at 1 and "100%". A full share prints "100%" with no decimal, others
    // keep one, so 1 of 3 is "33.3%". Totals beyond 32 bits still divide: 2^32 of 5·2^32 gives
    // 0.2.
    const std::vector<Case> cases = {
        {0, 0, 0.0f, CRichTextViewDSDLView::kDownloadingText},
        {-1, 300, 0.0f, CRichTextViewDSDLView::kDownloadingText},
        {2048, 512, 0.25f, "25.0%"},
        {3, 1, 1.0f / 3, "33.3%"},
        {2048, 2048, 1.0f, "100%"},
        {2048, 4096, 1.0f, "100%"},
        {int64_t{5} << 32, int64_t{1} << 32, 0.2f, "20.0%"},
    };
    for (const auto& c : cases) {
        const auto [bar, text] = CRichTextViewDSDLView::progressFor(c.total, c.written);
        EXPECT_FLOAT_EQ(bar, c.bar) << c.total << " " << c.written;
        EXPECT_EQ(text, c.text) << c.total << " " << c.written;
    }
}

TEST(OfflineWaitRow, LaysOutItsPartsAndIgnoresOtherDownloads) {
    ManualClockScope clock;
    // A 300-wide row: the indicator is 20 wide and spins, and the bar's frame starts at x 30, y 9
    // and is 270 wide.
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20), "http://h/a.db");
    EXPECT_EQ(row->m_act()->frame().size.width, 20);
    EXPECT_TRUE(row->m_act()->isAnimating());
    EXPECT_EQ(row->m_pv()->frame().origin.x, 30);
    EXPECT_EQ(row->m_pv()->frame().origin.y, 9);
    EXPECT_EQ(row->m_pv()->frame().size.width, 270);
    EXPECT_EQ(row->m_label()->text(), CRichTextViewDSDLView::kDownloadingText);

    // An item for another URL leaves the bar at 0; only the row's own URL moves it.
    row->refreshDownloadOperationItemPercent(CDownloadOperationItem::downloadOperationItemWithTitle(
        "t", "id", "http://h/other.db", kDownloadItemDownloading, 3, 2048, 1024));
    // Updates reach the row through the main loop, so the loop is drained before each check.
    RunLoop::main().runPending();
    EXPECT_EQ(row->m_pv()->progress(), 0.0f);
    row->refreshDownloadOperationItemPercent(CDownloadOperationItem::downloadOperationItemWithTitle(
        "t", "id", "http://h/a.db", kDownloadItemDownloading, 3, 2048, 512));
    RunLoop::main().runPending();
    EXPECT_EQ(row->m_pv()->progress(), 0.25f);
    EXPECT_EQ(row->m_label()->text(), "25.0%");
}

// A wait row made before the manager has listed its download (the add runs off the main
// thread) follows the download from the moment it is listed.
TEST_F(OfflineDataExpand, AWaitRowMadeBeforeItsDownloadIsListedFollowsIt) {
    serveOneChangedRowStallingAtAQuarter("/early.db");
    auto watcher = std::make_shared<OfflineRowWatcher>();
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20),
                                                    peer.baseURL() + "/early.db");
    row->setM_delegate(watcher);
    // The row starts listening before its download is added.
    RunLoop::main().runPending();
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/early.db")});
    ASSERT_TRUE(offlineWaitFor([&] { return row->m_pv()->progress() > 0; }));
    EXPECT_FLOAT_EQ(row->m_pv()->progress(), 0.25f);
}

TEST_F(OfflineDataExpand, AWaitRowFollowsItsDownloadToTheMergeAndEndsOnce) {
    serveOneChangedRowStallingAtAQuarter("/wait.db");
    peer.script("GET", "/gone.db", HttpReply::status(404));
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/wait.db")});
    auto watcher = std::make_shared<OfflineRowWatcher>();
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 80));
    window->setBackgroundColor(UIColor::whiteColor());
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20),
                                                    peer.baseURL() + "/wait.db");
    row->setM_delegate(watcher);
    window->addSubview(row);
    ASSERT_TRUE(offlineWaitFor([&] { return row->m_pv()->progress() > 0; }));
    EXPECT_FLOAT_EQ(row->m_pv()->progress(), 0.25f);
    EXPECT_EQ(row->m_label()->text(), "25.0%");
    // Snapshot taken while the download is stalled at a quarter.
    Snapshot::save(*window, "forms_screen_wait_row_quarter");

    // A download that fails ends its own row, and only that one.
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(kOtherDsid, "/gone.db")});
    auto failing = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 35, 300, 20),
                                                        peer.baseURL() + "/gone.db");
    failing->setM_delegate(watcher);
    ASSERT_TRUE(offlineWaitFor([&] { return watcher->heard.size() == 1; }));
    EXPECT_EQ(watcher->heard, (OfflineTexts{"did " + peer.baseURL() + "/gone.db 0"}));

    // Once the stall is released, the first row hears "will" and then "did … 1" as its package
    // merges.
    peer.releaseStalls();
    ASSERT_TRUE(offlineWaitFor([&] { return watcher->heard.size() == 3; }));
    EXPECT_EQ(watcher->heard, (OfflineTexts{"did " + peer.baseURL() + "/gone.db 0",
                                            "will " + peer.baseURL() + "/wait.db",
                                            "did " + peer.baseURL() + "/wait.db 1"}));
    EXPECT_EQ(db().query("select keyid,name from t"), (OfflineTexts{"1|new"}));
    // Reports after the end change nothing.
    CMessageInstanceObj mi;
    mi.setSzContent(peer.baseURL() + "/wait.db");
    row->DownloadFinishDidExpandDataPackageResutl(mi, 1);
    RunLoop::main().runFor(1);
    EXPECT_EQ(watcher->heard.size(), 3u);
}

TEST_F(OfflineDataExpand, ADetachedRowHearsNothingMore) {
    const Data bytes = package({"create table t(keyid text)", "insert into t values('1')"});
    peer.script("GET", "/left.db", HttpReply::ok(bytes).honourRange().stallAfterBody(100));
    CEnterpriseDataUpdate update;
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/left.db")});
    auto watcher = std::make_shared<OfflineRowWatcher>();
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20),
                                                    peer.baseURL() + "/left.db");
    row->setM_delegate(watcher);
    ASSERT_TRUE(offlineWaitFor([&] { return row->m_pv()->progress() > 0; }));
    // Detached while the download is stalled; the merge still happens, but the row must hear
    // nothing of it.
    row->RemoveDownloadingDelegate();
    peer.releaseStalls();
    ASSERT_TRUE(offlineWaitFor([&] { return !expansions->done().empty(); }));
    // One more second of loop time for any report that might still be posted.
    RunLoop::main().runFor(1);
    EXPECT_TRUE(watcher->heard.empty());
    EXPECT_EQ(db().query("select keyid from t"), (OfflineTexts{"1"}));
}

// A row made for a download seen running ends at once for a merge of its package that ended
// after the look and before the row listened; a merge of the same address before the look
// (an earlier download of it) does not end it.
TEST_F(OfflineDataExpand, AWaitRowEndsAtOnceOnlyForAMergeAfterItsDownloadWasSeen) {
    const std::string url = peer.baseURL() + "/again.db";
    CMessageInstanceObj mi;
    mi.setSzContent(url);
    mi.setNTargettype(CEnterpriseDataUpdate::kOfflineDataFileType);
    // A local expander. With nothing downloaded each merge returns 0, yet it still counts toward
    // the merge number.
    CEntDSDataExpand expander;
    // Nothing was downloaded: each merge ends failed.
    EXPECT_EQ(expander.ExpandingDataPackage(mi), 0);
    // The merge number at the look; a row made with it ends at once only for a merge of its URL
    // numbered after it.
    const uint64_t seen = CEntDSDataExpand::lastPackageMergeNumber();
    auto watcher = std::make_shared<OfflineRowWatcher>();
    // Made after the first merge and with that number, so this row does not end.
    auto before = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20), url, seen);
    before->setM_delegate(watcher);
    RunLoop::main().runPending();
    EXPECT_TRUE(watcher->heard.empty());

    // A second failed merge of the same URL, after the look.
    EXPECT_EQ(expander.ExpandingDataPackage(mi), 0);
    auto after = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 35, 300, 20), url, seen);
    after->setM_delegate(watcher);
    // Another address merged meanwhile ends no row of this one.
    auto other = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 65, 300, 20),
                                                      peer.baseURL() + "/other.db", seen);
    other->setM_delegate(watcher);
    ASSERT_TRUE(offlineWaitFor([&] { return !watcher->heard.empty(); }));
    RunLoop::main().runPending();
    // Only the row for that URL, made after the second merge, ends, with result 0.
    EXPECT_EQ(watcher->heard, (OfflineTexts{"did " + url + " 0"}));
}

}  // namespace

namespace {

// Counts the waiting reports of one address that the manager gives its observers.
class WaitingReports : public CDownloadManagerDeletage {
public:
    // Counts only waiting reports for its own URL and ignores every other report.
    explicit WaitingReports(std::string url) : m_url(std::move(url)) {}
    void exchangeManager(CDownloadManager&,
                         const std::shared_ptr<CDownloadOperationItem>& item) override {
        if (item && item->URL() == m_url && item->operationType() == kDownloadItemWaiting) add();
    }
    int count() const {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    // Whether more than `count` reports came within `seconds` of real time (the reports come
    // on the manager's observer queue, whatever the main loop does).
    bool moreThan(int count, double seconds) {
        std::unique_lock lock(m_mutex);
        return m_more.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return m_count > count; });
    }

private:
    // Notifies after the lock is released, so a woken waiter can take the lock at once.
    void add() {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_more.notify_all();
    }

    const std::string m_url;
    mutable std::mutex m_mutex;
    std::condition_variable m_more;
    int m_count = 0;
};

}  // namespace

// A form opened while its package is third in line (two downloads run at a time): the wait
// row follows the waiting package without making the manager report its waiting state again
// and again, and still follows it once a slot frees.
TEST_F(OfflineDataExpand, AWaitRowOfAWaitingPackageFollowsItWithoutKeepingTheManagerBusy) {
    // The two packages ahead carry the same row, so that their merges leave the table as the
    // third one expects it.
    const Data held =
        package({"create table t(keyid text, name text, modistate text, changetime text)",
                 "insert into t values('1','new','M','2026-02-01 08:00:00')"});
    // The first two packages stall after 100 bytes, holding both download slots.
    peer.script("GET", "/first.db", HttpReply::ok(held).honourRange().stallAfterBody(100));
    peer.script("GET", "/second.db", HttpReply::ok(held).honourRange().stallAfterBody(100));
    serveOneChangedRowStallingAtAQuarter("/third.db");
    const std::string third = peer.baseURL() + "/third.db";
    auto reports = std::make_shared<WaitingReports>(third);
    manager->addDownloadManagerDelegate(reports);
    CEnterpriseDataUpdate update;
    // The additions run side by side: the third is added once the first two hold the slots.
    update.AddEnterpriseOfflineDataFileDownloadIndex(
        kOfflineEnt, {file("0A0B0C0D-0000-0000-0000-00000000AD11", "/first.db", "first"),
                      file("0A0B0C0D-0000-0000-0000-00000000AD12", "/second.db", "second")});
    // Waits until the peer holds both replies, so the third download is queued as waiting.
    ASSERT_TRUE(peer.waitForStalls(2));
    update.AddEnterpriseOfflineDataFileDownloadIndex(kOfflineEnt, {file(dsid, "/third.db")});
    // At least one waiting report for the third arrives before the row exists.
    ASSERT_TRUE(offlineWaitFor([&] { return reports->count() >= 1; }));

    const int before = reports->count();
    auto watcher = std::make_shared<OfflineRowWatcher>();
    auto row = CRichTextViewDSDLView::initWithFrame(CGRectMake(10, 5, 300, 20), third);
    row->setM_delegate(watcher);
    // Five seconds of the clock while the peer holds both replies (the manager's scan wakes
    // each second): the row's look at the present state and its one follow-up, no more.
    ASSERT_FALSE(reports->moreThan(before + 2, 0.5)) << "at once";
    for (int second = 0; second < 5; ++second) {
        Clock::advance(1.0);
        ASSERT_FALSE(reports->moreThan(before + 2, 0.2)) << "after " << second + 1 << " s";
    }
    RunLoop::main().runPending();
    EXPECT_EQ(row->m_pv()->progress(), 0.0f);
    EXPECT_TRUE(watcher->heard.empty());

    // Releasing the two held replies frees the slots; the third then starts and stalls at its
    // quarter.
    peer.releaseStalls();
    ASSERT_TRUE(offlineWaitFor([&] { return row->m_pv()->progress() > 0; }));
    EXPECT_FLOAT_EQ(row->m_pv()->progress(), 0.25f);
    EXPECT_EQ(row->m_label()->text(), "25.0%");
    // The second release lets the third finish, and its merge gives "will" and then "did … 1".
    peer.releaseStalls();
    ASSERT_TRUE(offlineWaitFor([&] { return watcher->heard.size() == 2; }));
    EXPECT_EQ(watcher->heard, (OfflineTexts{"will " + third, "did " + third + " 1"}));
}
