/*
 * Drives CInfoFileListDataManager end to end against scripted peers: a gateway reply carries the
 * file list, an HTTP peer serves file bodies, and the manager's delegate calls are recorded and
 * awaited on the main run loop. The fixture points the context at a fresh enterprise folder
 * holding a bundled cache database, so each test starts from the same store. A test opens a
 * manager, waits for a count of recorded calls, then checks the visible titles, each item's
 * download state and which copies stay on disk. Teardown stops downloads and requests before it
 * releases the download manager and the cache helper.
 */
#include "CInfoFileListDataManager.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "CBundleResource.h"
#include "CDownloadManager.h"
#include "CDownloadOperation.h"
#include "CInfoLocalDataManager.h"
#include "DemoWire.h"
#include "HttpPeer.h"
#include "InfoTestSupport.h"
#include "ManagerTestSupport.h"

namespace {

using namespace mgrtest;

constexpr int32_t kFileListEnterprise = 78;
constexpr int16_t kFileListGateway = 14083;

// Turns each manager callback into a short entry in the call log, so tests can compare the exact
// order of update, filter and error notices.
class FileListRecorder : public CInfoFileListDataManagerDelegate, public infotest::CallLog {
public:
    void infoDataUpdate() override { note("update"); }
    void infoDataFilterStateChange(bool filtering) override {
        note(filtering ? "filter on" : "filter off");
    }
    // The domain is kept under its own lock so errorText can be read while callbacks are still
    // arriving; a null error is recorded as the text (none).
    void infoDataError(const std::shared_ptr<NSError>& error) override {
        {
            std::lock_guard lock(m_errorMutex);
            m_errorText = error ? error->domain() : "(none)";
        }
        note("error");
    }
    std::string errorText() const {
        std::lock_guard lock(m_errorMutex);
        return m_errorText;
    }

private:
    mutable std::mutex m_errorMutex;
    std::string m_errorText;
};

// Records the download states an item passes to its screen, with the thread.
class FileCellRecorder : public CInfoFileSummaryDataDelegate {
public:
    // Calls made off the main thread are counted rather than failing at once, so allOnMain can be
    // checked after the download has ended.
    void infoDocumentCellDataDownloadStateUpdate(const std::shared_ptr<CInfoFileSummaryData>&,
                                                 uint32_t state) override {
        std::lock_guard lock(m_mutex);
        if (!isMainThread()) ++m_offMain;
        m_states.push_back(state);
    }
    std::vector<uint32_t> states() const {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    bool allOnMain() const {
        std::lock_guard lock(m_mutex);
        return m_offMain == 0;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<uint32_t> m_states;
    int m_offMain = 0;
};

class CInfoFileListDataManagerTest : public ManagerTest {
protected:
    CInfoFileListDataManagerTest() {
        // releaseSqlHelper is a static call, so a helper left open by an earlier test is dropped
        // and the store opens the database copied in below.
        CInfoLocalDataManager::releaseSqlHelper();
        const std::string ent = entFolder(kFileListEnterprise);
        // The context is filled before any manager exists, so the enterprise folder, and with it
        // the download folder and database location, follow kFileListEnterprise.
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = kFileListEnterprise;
            f.m_szUserdefaulteppath = ent;
            f.m_bMultiUserGateway = true;
        });
        FileManager::createDirectory(ent + "/download", true);
        // The bundled information database is copied in, so every test starts from the same cache.
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", ent));
    }
    ~CInfoFileListDataManagerTest() override {
        // Downloads and requests are stopped while the manager still exists, and only then is the
        // download manager torn down; stalled HTTP replies are released and pending main-loop work
        // is run, so nothing from this test runs into the next.
        if (manager) {
            manager->removeAllDownload();
            manager->terminateRequest(true);
        }
        manager.reset();
        if (auto downloads = CDownloadManager::getDownloadManager()) downloads->releaseDownloads();
        CDownloadManager::releaseDownloadManager();
        http.releaseStalls();
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
    }

    // url gives a file's address under the HTTP peer's /files/ path; copyOf gives where the
    // manager keeps a downloaded copy, named by the last part of the address.
    std::string url(const std::string& name) const { return http.baseURL() + "/files/" + name; }
    std::string copyOf(const std::string& name) const {
        return entFolder(kFileListEnterprise) + "/download/" + name;
    }
    // n is spliced into the minute of createtime, so only 0 to 9 give a well-formed time.
    std::map<std::string, std::string> row(int n, const std::string& name) const {
        return {{"id", infotest::rowId(n)},
                {"title", "file " + std::to_string(n)},
                {"netpath", url(name)},
                {"usernumber", "1001"},
                {"createtime", "2026-03-01 10:0" + std::to_string(n) + ":00"}};
    }
    // Tests call this again before reloadData to change what the next reload receives.
    void serve(const demo::wire::Rows& rows) {
        enterprise.script(kFileListGateway, GatewayReply::ok(demo::wire::fileListReply(rows)));
    }
    // The count includes calls from earlier steps, so a second wait asks for 2. Answers false if
    // runUntil's limit of 600 passes first.
    bool calls(size_t count) {
        ExternalWork peer;
        return RunLoop::main().runUntil([&] { return recorder->count() >= count; }, 600);
    }
    void open(bool needUpdate) {
        manager = CInfoFileListDataManager::initWithDelegate(recorder, needUpdate);
    }
    // Titles of the filtered view, in its order; item() below searches allData() instead, so it
    // also finds items that a filter hides.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& item : manager->data()) out.push_back(*item->m_fileObj()->szTitle());
        return out;
    }
    // Matches the id bytes parsed from the row's text id; answers null when no item has them.
    std::shared_ptr<CInfoFileSummaryData> item(int n) const {
        for (const auto& file : manager->allData())
            if (file->m_fileObj()->infofileid() ==
                CGUID::GUIDBytesWithGUIDString(infotest::rowId(n)))
                return file;
        return nullptr;
    }
    // Writes a small file so that a copy exists on disk before the list is loaded.
    static void touch(const std::string& path) { std::ofstream(path) << "copy"; }

    HttpPeer http;
    std::shared_ptr<FileListRecorder> recorder = std::make_shared<FileListRecorder>();
    std::shared_ptr<CInfoFileListDataManager> manager;
};

TEST_F(CInfoFileListDataManagerTest, ACopyOnDiskIsFinishedAndTheDownloadFiltersFollowIt) {
    // b.pdf is on disk before the list loads, so item 2 starts finished without any download.
    touch(copyOf("b.pdf"));
    serve({row(1, "a.pdf"), row(2, "b.pdf"), row(3, "c.pdf")});
    open(true);
    ASSERT_TRUE(calls(1));
    // Titles come out 3, 2, 1, the later createtime first.
    EXPECT_EQ(titles(), (std::vector<std::string>{"file 3", "file 2", "file 1"}));
    EXPECT_EQ(item(2)->m_downloadState(), CInfoFileSummaryData::kStateFinished);
    EXPECT_EQ(item(1)->m_downloadState(), CInfoFileSummaryData::kStateStopped);
    EXPECT_FALSE(item(2)->m_bDownloading());

    // Each condition starts from the whole list, not from the previous one's result: the first
    // keeps only the finished item, the second the other two, the third all three and the fourth
    // none. An unknown condition shows nothing but still counts as filtering.
    struct Case {
        const char* condition;
        std::vector<std::string> titles;
    };
    for (const Case& c : {Case{"已下载", {"file 2"}}, Case{"未下载", {"file 3", "file 1"}},
                          Case{"未阅读", {"file 3", "file 2", "file 1"}}, Case{"已阅读", {}},
                          Case{"something else", {}}}) {
        manager->filterWithCondition(c.condition);
        EXPECT_EQ(titles(), c.titles) << c.condition;
        EXPECT_TRUE(manager->filtering());
    }
    // The text filter also starts from the whole list: after the last condition left nothing, it
    // still finds file 1.
    manager->filterWithString("file 1");
    EXPECT_EQ(titles(), (std::vector<std::string>{"file 1"}));
    // The log is cleared so that calls(2) counts only the reload's notices: filtering is switched
    // off before the update arrives, and all three titles come back.
    recorder->clear();
    manager->reloadData();
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"filter off", "update"}));
    EXPECT_EQ(titles().size(), 3u);
    EXPECT_TRUE(recorder->allOnMain());
}

TEST_F(CInfoFileListDataManagerTest, AnEmptyServerListEmptiesTheCacheAndItsCopies) {
    // Row 1 has a copy on disk; when the next reload brings an empty list, the cached row goes and
    // its copy goes with it.
    touch(copyOf("a.pdf"));
    serve({row(1, "a.pdf")});
    open(true);
    ASSERT_TRUE(calls(1));
    ASSERT_EQ(titles().size(), 1u);
    serve({});
    manager->reloadData();
    ASSERT_TRUE(calls(2));
    EXPECT_TRUE(titles().empty());
    EXPECT_FALSE(FileManager::fileExists(copyOf("a.pdf")));
}

TEST_F(CInfoFileListDataManagerTest, AListedDownloadGivesItsStateAndProgressAndReportsItsEnd) {
    // The body is 4000 bytes and the peer stalls after 1000, so the transfer holds at 1000 / 4000
    // = 0.25 while the test inspects it.
    Data body(4000, 'x');
    http.script("GET", "/files/big.bin", HttpReply::ok(body).honourRange().stallAfterBody(1000));
    CDownloadManager::initDownloadManager();
    serve({row(1, "big.bin"), row(2, "other.bin")});
    open(true);
    ASSERT_TRUE(calls(1));
    auto file = item(1);
    ASSERT_NE(file, nullptr);
    auto cell = std::make_shared<FileCellRecorder>();
    // The cell delegate is set before the start, so it sees every state change of this item.
    file->setM_delegate(cell);
    file->startDownloadWith(manager);
    {
        ExternalWork peer;
        // The test waits first for the peer to stall and then for an operation holding at least
        // 1000 bytes, so the progress check below does not race the transfer.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return http.stallCount() >= 1; }, 600));
        std::shared_ptr<CDownloadOperation> running;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                CDownloadManager::getDownloadManager()->enumDownloadingIndex(
                    [&](size_t, const std::shared_ptr<CDownloadOperation>& op, bool&) {
                        if (op->currentSize() >= 1000) running = op;
                    });
                return running != nullptr;
            },
            600));
    }
    // A second list model sees the running download.
    auto second = CInfoFileListDataManager::initWithDelegate(recorder, false);
    // The recorder already holds one call from the first manager, so a count of 2 waits for the
    // second manager's first notice.
    ASSERT_TRUE(calls(2));
    std::shared_ptr<CInfoFileSummaryData> listed;
    // The second model's item for the same file is found by id rather than by pointer.
    for (const auto& f : second->allData())
        if (f->m_fileObj()->infofileid() == file->m_fileObj()->infofileid()) listed = f;
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(listed->m_bDownloading());
    EXPECT_NEAR(listed->m_downloadProgress(), 0.25f, 0.01f);
    // Both rows pass this condition, because neither has a finished copy yet.
    second->filterWithCondition("未下载");
    EXPECT_EQ(second->data().size(), 2u) << "a running download is not downloaded yet";

    // Releasing the stall lets the remaining 3000 bytes through; the wait ends when the last state
    // the cell saw is finished.
    http.releaseStalls();
    {
        ExternalWork peer;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] {
                auto states = cell->states();
                return !states.empty() && states.back() == CInfoFileSummaryData::kStateFinished;
            },
            600));
    }
    // Every state reached the cell on the main thread, and the finished copy is under the download
    // folder.
    EXPECT_TRUE(cell->allOnMain());
    EXPECT_TRUE(FileManager::fileExists(copyOf("big.bin")));
    // The fixture's teardown only stops manager, so the second model stops its own downloads and
    // requests.
    second->removeAllDownload();
    second->terminateRequest(true);
}

TEST_F(CInfoFileListDataManagerTest, ADroppedFilesCopyStaysWhileAnotherFinishedDownloadUsesIt) {
    // A form's download of another address that ends in the same name, finished: its file is
    // the copy a dropped information file would take with it.
    http.script("GET", "/forms/a.pdf", HttpReply::ok(std::string_view("form copy")).honourRange());
    http.script("GET", "/files/b.pdf", HttpReply::ok(std::string_view("info copy")).honourRange());
    CDownloadManager::initDownloadManager();
    auto downloads = CDownloadManager::getDownloadManager();
    // added starts at -1, so a callback that has not answered yet is told apart from a failure.
    // The wait ends only when the add succeeded and the download index holds a row with
    // messagetype 1 whose contents is this address.
    const auto finish = [&](int32_t sourceType, const std::string& address) {
        std::atomic<int> added{-1};
        downloads->addDownloadTaskWithSourceType(sourceType, "copy", address, nullptr,
                                                 [&](bool ok) { added = ok ? 1 : 0; });
        ExternalWork peer;
        return RunLoop::main().runUntil(
            [&] {
                std::optional<ObjectArray<CMessageInstanceObj>> rows;
                downloads->getDownloadIndexs(&rows, "where messagetype=1 and contents=?",
                                             {CSQLKv("", Value(address), kSQLKvText)});
                return added == 1 && rows && !rows->empty();
            },
            600);
    };
    // This download comes from /forms/, but it lands at the same copy path as row 1's a.pdf,
    // because the copy is named by the last part of the address.
    ASSERT_TRUE(finish(0, http.baseURL() + "/forms/a.pdf"));
    // The information file's own finished download keeps nothing.
    ASSERT_TRUE(finish(CInfoFileSummaryData::kDownloadSourceType, url("b.pdf")));
    ASSERT_TRUE(FileManager::fileExists(copyOf("a.pdf")));
    ASSERT_TRUE(FileManager::fileExists(copyOf("b.pdf")));

    // Both rows are listed and then dropped. Only b.pdf's copy goes, because a.pdf's copy is still
    // recorded as another finished download's file.
    serve({row(1, "a.pdf"), row(2, "b.pdf")});
    open(true);
    ASSERT_TRUE(calls(1));
    serve({});
    manager->reloadData();
    ASSERT_TRUE(calls(2));
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(FileManager::fileExists(copyOf("a.pdf"))) << "the form's download still uses it";
    EXPECT_FALSE(FileManager::fileExists(copyOf("b.pdf")));
}

TEST_F(CInfoFileListDataManagerTest, AServerFailureReportsAndKeepsTheList) {
    serve({row(1, "a.pdf")});
    open(true);
    ASSERT_TRUE(calls(1));
    // After a good first load the gateway answers with an error: only the error notice arrives,
    // with no update, and the list keeps file 1.
    enterprise.script(kFileListGateway, GatewayReply::error(20001, "busy"));
    recorder->clear();
    manager->reloadData();
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"error"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"file 1"}));
}

// A reload whose list cannot be written (here the cache refuses every new row) still shows
// the cache as the store left it, and tells the user it was not brought up to date.
TEST_F(CInfoFileListDataManagerTest, AFailedCacheWriteShowsTheCacheAndReportsIt) {
    // The first load succeeds before the trigger exists, so file 1 is cached.
    serve({row(1, "a.pdf")});
    open(true);
    ASSERT_TRUE(calls(1));
    // The trigger is added through the sqlite3 shell, outside the store, and aborts every insert
    // into infodocument.
    const std::string command =
        "sqlite3 '" + entFolder(kFileListEnterprise) +
        "/information.db' \"create trigger refuse before insert on infodocument "
        "begin select raise(abort, 'refused'); end;\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    serve({row(1, "a.pdf"), row(2, "b.pdf")});
    recorder->clear();
    manager->reloadData();
    // The update comes before the error, and the titles are the cache as it was, since file 2's
    // row was refused.
    ASSERT_TRUE(calls(2));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"update", "error"}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"file 1"}));
}

// A cache that cannot be read leaves the first build of the list with nothing to show: the
// screen is given a text to say so.
TEST_F(CInfoFileListDataManagerTest, AnUnreadableCacheReportsTheFailureWithAText) {
    // Dropping the table leaves the database file in place, but the file list can no longer be
    // read from it.
    const std::string command = "sqlite3 '" + entFolder(kFileListEnterprise) +
                                "/information.db' \"drop table infodocument;\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The manager is opened without asking for an update; the single expected notice is the error,
    // whose domain carries kLoadFailed.
    open(false);
    ASSERT_TRUE(calls(1));
    EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"error"}));
    EXPECT_EQ(recorder->errorText(), CInfoFileListDataManager::kLoadFailed);
    EXPECT_TRUE(manager->allData().empty());
}

}  // namespace
