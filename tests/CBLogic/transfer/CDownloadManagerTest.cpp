// The download manager against the loopback HTTP peer over real TCP, on real database files
// and the real channel pool, on the manual clock: adding and re-queuing, the scan's limit of
// two, ends, resuming from the bytes on disk against honest and lying servers, stop, delete,
// look-up, download again, suspend, resume and loading, the duplicate checks and the package
// expansion. After every operation one checker asserts the list invariants against memory and
// table.

#include "CDownloadManager.h"
#include "CTransferQueueServices.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <map>
#include <set>
#include "CContext.h"
#include "CDownloadManagerExpandDataPackage.h"
#include "CFileHelper.h"
#include "CRequestChannelPoolShell.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "HttpPeer.h"
#include "NotificationCenter.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "UIViewController.h"

namespace {

// Enterprise number 10, matching the ent/10 folders the fixture makes and the table several tests
// open directly.
constexpr int32_t kEnt = 10;

Data bytesOf(size_t length, uint8_t seed) {
    Data data(length);
    // A deterministic body per length and seed: for i = 1 and seed 1 the byte is 132. The i >> 9
    // term changes the pattern every 512 bytes, so the sequence does not simply repeat every 256
    // bytes and a body spliced at a wrong offset is unlikely to compare equal.
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>((i * 131 + seed) ^ (i >> 9));
    return data;
}

Data readFile(const std::string& path) {
    // A missing file opens as a failed stream and reads as empty Data, which compares unequal to
    // any expected body.
    std::ifstream in(path, std::ios::binary);
    return Data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file whose first request stalls after `at` body bytes (until released) and whose later
// requests are answered at once, honouring the range.
HttpPeer::Handler stallFirst(Data body, uint64_t at) {
    // The flag is shared by every copy of the handler, and exchange(false) lets exactly one
    // request, the first, take the stalling reply.
    auto first = std::make_shared<std::atomic<bool>>(true);
    return [body = std::move(body), at, first](const HttpRequest&) {
        // Both replies honour Range, so a request made after a stop is answered from the asked
        // offset.
        if (first->exchange(false)) return HttpReply::ok(body).honourRange().stallAfterBody(at);
        return HttpReply::ok(body).honourRange();
    };
}

bool waitFor(const std::function<bool()>& predicate) {
    // Pumps the main run loop while it waits, so main-thread callbacks and notifications run;
    // false on time-out.
    return RunLoop::main().runUntil(predicate, 30);
}

// Records what observers hear: (URL, state) in order, and the expansion calls.
class Recorder : public CDownloadManagerExpandDataPackageDelegate {
public:
    void exchangeManager(CDownloadManager&,
                         const std::shared_ptr<CDownloadOperationItem>& item) override {
        // Called from the manager's threads, so every record is taken under the lock.
        std::lock_guard lock(m_mutex);
        // The URL with operationType, the state number the tests match against, kept in the order
        // heard.
        m_events.emplace_back(item->URL(), item->operationType());
        m_items.push_back(item);
    }
    void DownloadFinishWillExpandDataPackage(const CMessageInstanceObj& mi) override {
        std::lock_guard lock(m_mutex);
        // An absent content is recorded as an empty string, so the entry still appears.
        m_expansions.push_back("will " + mi.szContent().value_or(""));
    }
    void DownloadFinishDidExpandDataPackageResutl(const CMessageInstanceObj& mi,
                                                  int32_t result) override {
        std::lock_guard lock(m_mutex);
        m_expansions.push_back("did " + mi.szContent().value_or("") + " " + std::to_string(result));
    }
    std::vector<uint32_t> statesOf(const std::string& url) const {
        std::lock_guard lock(m_mutex);
        std::vector<uint32_t> out;
        for (const auto& [u, s] : m_events)
            if (u == url) out.push_back(s);
        return out;
    }
    bool heard(const std::string& url, uint32_t state) const {
        // statesOf copies under the lock, and the search runs on that copy.
        auto states = statesOf(url);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    std::shared_ptr<CDownloadOperationItem> last(const std::string& url) const {
        std::lock_guard lock(m_mutex);
        // Newest first, so the latest item heard for the URL comes back; null when none was heard.
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
            if ((*it)->URL() == url) return *it;
        return nullptr;
    }
    std::vector<std::string> expansions() const {
        std::lock_guard lock(m_mutex);
        return m_expansions;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::string, uint32_t>> m_events;
    std::vector<std::shared_ptr<CDownloadOperationItem>> m_items;
    std::vector<std::string> m_expansions;
};

class Progress : public CDownloadOperationDelegate {
public:
    void refreshDownloadOperationItemPercent(
        const std::shared_ptr<CDownloadOperationItem>& item) override {
        // Every report is kept, so a test can look at the first one after a given point, not only
        // the last.
        std::lock_guard lock(m_mutex);
        m_last = item;
        m_reports.push_back(item);
        ++m_count;
    }
    int count() const {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    std::shared_ptr<CDownloadOperationItem> last() const {
        std::lock_guard lock(m_mutex);
        return m_last;
    }
    // The report number `index` (from 0), when there was one.
    std::shared_ptr<CDownloadOperationItem> report(size_t index) const {
        std::lock_guard lock(m_mutex);
        // Null past the end, so a test can ask for a report that has not come yet.
        return index < m_reports.size() ? m_reports[index] : nullptr;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<CDownloadOperationItem> m_last;
    std::vector<std::shared_ptr<CDownloadOperationItem>> m_reports;
    int m_count = 0;
};

// An expander of topic packages (targettype 4): reads the finished file.
class TopicExpander : public CExpandDataPackageDelegate {
public:
    explicit TopicExpander(std::string folder) : m_folder(std::move(folder)) {}
    int32_t IsCanExpandDataPackage(const CMessageInstanceObj& mi) override {
        // Claims only packages whose target type is 4.
        return mi.nTargettype() == 4 ? 1 : 0;
    }
    int32_t ExpandingDataPackage(const CMessageInstanceObj& mi) override {
        ++expanded;
        const std::string url = mi.szContent().value_or("");
        // The file is looked for by the URL's last segment in the given folder: for …/topic.zip
        // that is the folder plus /topic.zip.
        const std::string path = m_folder + "/" + url.substr(url.find_last_of('/') + 1);
        // 1 only for an existing, non-empty file, so removing the file makes a later expansion
        // report 0.
        return CFileHelper::isFileExist(path) && CFileHelper::getFileSize(path) > 0 ? 1 : 0;
    }
    std::atomic<int> expanded{0};

private:
    std::string m_folder;
};

class CDownloadManagerTest : public ::testing::Test {
protected:
    CDownloadManagerTest() {
        CContext::clearContext();
        // All three fields are set in one update; the user default path is where the store folder
        // lies.
        CContext::GetContext()->update([&](CContextFields& f) {
            f.m_szUserpath = documents.str() + "/1001";
            f.m_szUserdefaulteppath = documents.str() + "/1001/ent/10";
            f.m_nEnterprisenumber = kEnt;
        });
        // The enterprise folder exists before the manager starts; the download folder below it
        // does not.
        FileManager::createDirectory(documents.str() + "/1001/ent/10", true);
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
    }
    ~CDownloadManagerTest() override {
        // The test's reference drops its downloads and is let go before the global instance is
        // released.
        if (manager) {
            manager->releaseDownloads();
            manager.reset();
        }
        CDownloadManager::releaseDownloadManager();
        // The request loop and pool stop after the manager is gone, so no running download is left
        // without them.
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
        CContext::releaseContext();
    }

    void start() {
        // Starts the global manager and keeps a reference; the recorder is registered straight
        // away so it hears every event.
        CDownloadManager::initDownloadManager();
        manager = CDownloadManager::getDownloadManager();
        // ASSERT_NE in a void helper only returns from the helper; the calling test carries on.
        ASSERT_NE(manager, nullptr);
        manager->addDownloadManagerDelegate(recorder);
    }

    // Finished files land here under their own name; the partial file carries the extension a
    // second time, report.pdf becoming report.pdf.pdf, as the tests check.
    std::string store() const { return documents.str() + "/1001/ent/10/download"; }
    std::string url(const std::string& path) const { return peer.baseURL() + path; }

    bool add(const std::string& u, int32_t sourceType = 0,
             const std::shared_ptr<CDownloadOperationDelegate>& delegate = nullptr) {
        // Stays -1 until the manager answers through the callback, then becomes 1 or 0.
        std::atomic<int> answer{-1};
        // The file name given to the manager is the URL's last segment; with no '/' at all
        // find_last_of gives npos, npos + 1 wraps to 0 and the whole string is used.
        const std::string name = u.substr(u.find_last_of('/') + 1);
        manager->addDownloadTaskWithSourceType(sourceType, name, u, delegate,
                                               [&](bool added) { answer = added ? 1 : 0; });
        // Waits for the answer, then checks the list invariants after every add.
        EXPECT_TRUE(waitFor([&] { return answer.load() >= 0; }));
        expectInvariants();
        return answer == 1;
    }

    // Wraps a manager call that reports keys through a completion: returns the keys once it has
    // answered and checks the invariants.
    template <class Call>
    std::vector<std::string> keysOf(Call call) {
        std::atomic<bool> done{false};
        std::vector<std::string> keys;
        call([&](const std::vector<std::string>& k) {
            keys = k;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done.load(); }));
        expectInvariants();
        return keys;
    }

    // By default only rows with messagetype 0; finished rows carry messagetype 1 in these tests.
    ObjectArray<CMessageInstanceObj> rows(const std::string& where = "where messagetype=0") {
        std::optional<ObjectArray<CMessageInstanceObj>> out;
        manager->getDownloadIndexs(&out, where);
        return out.value_or(ObjectArray<CMessageInstanceObj>{});
    }

    std::shared_ptr<CMessageInstanceObj> rowOf(const std::string& u) {
        std::optional<ObjectArray<CMessageInstanceObj>> out;
        // The URL is bound as a parameter, so quotes and percent signs in it are matched
        // literally.
        manager->getDownloadIndexs(&out, "where contents=?", {CSQLKv("", Value(u), kSQLKvText)});
        // The first matching row or null; a URL can have more than one row.
        return out && !out->empty() ? out->front() : nullptr;
    }

    // (URL, state) of the list in order.
    std::vector<std::pair<std::string, int32_t>> list() {
        std::vector<std::pair<std::string, int32_t>> out;
        manager->enumDownloadingIndex(
            [&](size_t, const std::shared_ptr<CDownloadOperation>& op, bool&) {
                // The state here is nReadstatus of the operation's row object.
                out.emplace_back(op->mi()->szContent().value_or(""), op->mi()->nReadstatus());
            });
        return out;
    }

    int32_t stateOf(const std::string& u) {
        for (const auto& [x, s] : list())
            if (x == u) return s;
        // -1 for a URL that is not listed.
        return -1;
    }

    // Ranges adjacent and covering the list, states matching ranges, status = index in memory
    // and in the table, one item per URL.
    void expectInvariants() {
        struct Entry {
            std::string url, id;
            int32_t state, status;
        };
        std::vector<Entry> entries;
        CDownloadRange r[4];
        // Memory, ranges and table read in one visit of the list guard, so that a download
        // ending meanwhile cannot make them disagree.
        ObjectArray<CMessageInstanceObj> table;
        // Each visit overwrites the four ranges, so the values kept are those read on the last
        // visit; an empty list never reads them here.
        manager->enumDownloadingIndex(
            [&](size_t i, const std::shared_ptr<CDownloadOperation>& op, bool&) {
                // The table is read once, on the first visit.
                if (i == 0) table = rows();
                entries.push_back({op->mi()->szContent().value_or(""),
                                   op->mi()->szExtendid().value_or(""), op->mi()->nReadstatus(),
                                   op->mi()->nStatus()});
                r[0] = manager->downloadingRange();
                r[1] = manager->waitingRange();
                r[2] = manager->stopRange();
                r[3] = manager->failedRange();
            });
        // With nothing listed, the failed range, the last of the four, must end at 0.
        if (entries.empty()) {
            EXPECT_EQ(manager->failedRange().location + manager->failedRange().length, 0u);
        } else {
            // The four ranges follow one another from 0 and end at the list's size: for four
            // items, for example {0,1}, {1,2}, {3,0}, {3,1}.
            EXPECT_EQ(r[0].location, 0u);
            for (int g = 1; g < 4; ++g)
                EXPECT_EQ(r[g].location, r[g - 1].location + r[g - 1].length);
            EXPECT_EQ(r[3].location + r[3].length, entries.size());
        }
        std::set<std::string> urls;
        std::map<std::string, int32_t> statusById;
        // An empty list still reads the table, which must then hold no unfinished rows.
        if (entries.empty()) table = rows();
        for (const auto& row : table) statusById[row->szExtendid().value_or("")] = row->nStatus();
        // As many unfinished rows, keyed by id, as items listed.
        EXPECT_EQ(statusById.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            // nStatus is the item's place, both in memory and in its row.
            EXPECT_EQ(e.status, static_cast<int32_t>(i)) << e.url;
            EXPECT_EQ(statusById[e.id], static_cast<int32_t>(i)) << e.url;
            EXPECT_TRUE(urls.insert(e.url).second) << e.url;
            // State 0 belongs in the first range, 1 and 6 in the second, 2 in the third and
            // anything else in the fourth.
            int g = e.state == 0 ? 0 : (e.state == 1 || e.state == 6) ? 1 : e.state == 2 ? 2 : 3;
            // Only 3 may sit in the fourth range; any other state there, 42 say, fails this check.
            EXPECT_EQ(e.state, g == 3 ? 3 : e.state);
            // The item's place has to lie inside the range of its state.
            EXPECT_TRUE(i >= r[g].location && i < r[g].location + r[g].length)
                << e.url << " state " << e.state;
        }
    }

    TempDir documents;
    ManualClockScope clock;
    HttpPeer peer;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Set by start(); still null in a test that never calls it, which the destructor allows for.
    std::shared_ptr<CDownloadManager> manager;
};

TEST_F(CDownloadManagerTest, FirstDownloadAsksFromZeroBuffersAndFinishesRenamed) {
    const Data body = bytesOf(500000, 1);
    // The body stalls after 100000 of 500000 bytes and honours Range.
    peer.script("GET", "/files/report.pdf",
                HttpReply::ok(body).honourRange().stallAfterBody(100000));
    start();
    std::vector<std::string> finished;
    NotificationCenter::defaultCenter().addObserver(
        this,
        [&](const Notification& n) {
            // Finish notifications arrive on the main thread with the finished row as their
            // object.
            EXPECT_TRUE(isMainThread());
            auto mi = std::dynamic_pointer_cast<CMessageInstanceObj>(n.object.object());
            finished.push_back(mi ? mi->szContent().value_or("") : "<no row>");
        },
        CDownloadManager::kFinishNotification);
    const std::string u = url("/files/report.pdf");
    auto progress = std::make_shared<Progress>();
    ASSERT_TRUE(add(u, 0, progress));

    ASSERT_TRUE(peer.waitForStalls(1));
    // A first download asks from byte 0.
    EXPECT_EQ(peer.request(0).header("Range"), "bytes=0-");
    ASSERT_TRUE(waitFor([&] { return progress->count() > 0; }));
    // 100000 bytes are below the write threshold: nothing reached the file yet.
    EXPECT_TRUE(CFileHelper::isFileExist(store() + "/report.pdf.pdf"));
    EXPECT_EQ(CFileHelper::getFileSize(store() + "/report.pdf.pdf"), 0);
    // Still state 0 while the reply is held.
    EXPECT_EQ(stateOf(u), 0);
    expectInvariants();

    peer.releaseStalls();
    ASSERT_TRUE(waitFor([&] { return !finished.empty(); }));
    // Removed before finished goes out of scope, since the observer captures it by reference.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(finished, std::vector<std::string>{u});
    ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 4); }));
    // States in order: 1 on adding, 0 on starting, then 5 and 4 at the end.
    EXPECT_EQ(recorder->statesOf(u), (std::vector<uint32_t>{1, 0, 5, 4}));
    EXPECT_EQ(recorder->last(u)->totalSize(), 500000);
    EXPECT_EQ(readFile(store() + "/report.pdf"), body);
    // The partial file has become the final file.
    EXPECT_FALSE(CFileHelper::isFileExist(store() + "/report.pdf.pdf"));
    auto row = rowOf(u);
    ASSERT_NE(row, nullptr);
    // The finished row: messagetype 1, state 4, and sender holding the total size.
    EXPECT_EQ(row->nMessagetype(), 1);
    EXPECT_EQ(row->nReadstatus(), 4);
    EXPECT_EQ(row->nSender(), 500000);
    EXPECT_EQ(progress->last()->writtenSize(), 500000);
    // A finished item leaves the list.
    EXPECT_TRUE(list().empty());
    expectInvariants();
}

TEST_F(CDownloadManagerTest, WritesAboveTheThresholdReachTheFileWhileReceiving) {
    // 600000 bytes, held after 300000.
    peer.script("GET", "/big.bin",
                HttpReply::ok(bytesOf(600000, 2)).honourRange().stallAfterBody(300000));
    start();
    ASSERT_TRUE(add(url("/big.bin")));
    ASSERT_TRUE(peer.waitForStalls(1));
    // The partial grows past 204800 bytes while the reply is still held, so bytes reach the file
    // before the body ends; it cannot pass the 300000 bytes sent.
    ASSERT_TRUE(
        waitFor([&] { return CFileHelper::getFileSize(store() + "/big.bin.bin") > 204800; }));
    EXPECT_LT(CFileHelper::getFileSize(store() + "/big.bin.bin"), 300001);
    peer.releaseStalls();
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/big.bin"), 4); }));
    EXPECT_EQ(readFile(store() + "/big.bin"), bytesOf(600000, 2));
}

TEST_F(CDownloadManagerTest, DuplicateAddAnswersNoAndChangesNothing) {
    peer.script("GET", "/a.zip", HttpReply::ok(bytesOf(1000, 3)).honourRange().stallAfterBody(10));
    start();
    ASSERT_TRUE(add(url("/a.zip")));
    ASSERT_TRUE(peer.waitForStalls(1));
    auto before = rows();
    // The same URL again is refused, with no new row.
    EXPECT_FALSE(add(url("/a.zip")));
    // Another URL with the same file name would share the partial file.
    EXPECT_FALSE(add(url("/other/a.zip")));
    EXPECT_EQ(rows().size(), before.size());
    EXPECT_EQ(list().size(), 1u);
    peer.releaseStalls();
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/a.zip"), 4); }));
}

TEST_F(CDownloadManagerTest, TwoRunAtOnceAndTheThirdStartsWithinAScanSecondOfAnEnd) {
    for (const char* name : {"/1.bin", "/2.bin", "/3.bin"})
        peer.script("GET", name, HttpReply::ok(bytesOf(5000, 4)).honourRange().stallAfterBody(100));
    start();
    ASSERT_TRUE(add(url("/1.bin")));
    ASSERT_TRUE(add(url("/2.bin")));
    ASSERT_TRUE(add(url("/3.bin")));
    ASSERT_TRUE(peer.waitForStalls(2));
    // Only two requests for three adds: the third item waits.
    EXPECT_EQ(peer.requestCount(), 2u);
    EXPECT_EQ(list(), (std::vector<std::pair<std::string, int32_t>>{
                          {url("/1.bin"), 0}, {url("/2.bin"), 0}, {url("/3.bin"), 1}}));
    expectInvariants();

    peer.releaseStalls();
    ASSERT_TRUE(waitFor(
        [&] { return recorder->heard(url("/1.bin"), 4) && recorder->heard(url("/2.bin"), 4); }));
    // Once both have ended, one scan interval on the manual clock starts the third.
    Clock::advance(CDownloadManager::kScanInterval);
    ASSERT_TRUE(peer.waitForStalls(3));
    peer.releaseStalls();
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/3.bin"), 4); }));
    expectInvariants();
}

TEST_F(CDownloadManagerTest, StopKeepsThePartialFileAndReAddingResumesFromIt) {
    const Data body = bytesOf(700000, 5);
    peer.script("GET", "/doc.pdf", stallFirst(body, 300000));
    start();
    const std::string u = url("/doc.pdf");
    auto progress = std::make_shared<Progress>();
    ASSERT_TRUE(add(u, 0, progress));
    ASSERT_TRUE(peer.waitForStalls(1));
    // The stop must come after all 300000 held bytes are counted, so the partial holds exactly
    // that much.
    ASSERT_TRUE(waitFor(
        [&] { return progress->count() > 0 && progress->last()->writtenSize() == 300000; }));
    // Kept to show that re-adding reuses the same row.
    const std::string id = rowOf(u)->szExtendid().value_or("");

    EXPECT_EQ(
        keysOf([&](auto done) { manager->stopDownloadingIndexsWithURLs({u}, nullptr, done); }),
        std::vector<std::string>{u});
    EXPECT_EQ(stateOf(u), 2);
    EXPECT_EQ(rowOf(u)->nReadstatus(), 2);
    // The row keeps the bytes received in receiver.
    EXPECT_EQ(rowOf(u)->nReceiver(), 300000);
    EXPECT_EQ(CFileHelper::getFileSize(store() + "/doc.pdf.pdf"), 300000);
    // A stop reports neither 3 nor 5.
    EXPECT_FALSE(recorder->heard(u, 3));
    EXPECT_FALSE(recorder->heard(u, 5));

    ASSERT_TRUE(add(u));
    ASSERT_TRUE(peer.waitForRequests(2));
    // The resumed request asks from the end of the partial file.
    EXPECT_EQ(peer.request(1).header("Range"), "bytes=300000-");
    ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 4); }));
    EXPECT_EQ(readFile(store() + "/doc.pdf"), body);
    auto row = rowOf(u);
    // The same id: the stopped row was queued again, not replaced.
    EXPECT_EQ(row->szExtendid(), id);
    EXPECT_EQ(row->nSender(), 700000);
    expectInvariants();
}

TEST_F(CDownloadManagerTest, FailuresEndAsFailedAndNeverAsFinished) {
    struct Case {
        const char* name;
        HttpReply reply;
        bool fileWritten;
    };
    const Data body = bytesOf(3000, 6);
    // The short reply closes after 1000 of 3000 bytes, so bytes reach the file and the download
    // must still fail; the other three write nothing.
    std::vector<Case> cases = {
        {"/404.bin", HttpReply::status(404, "missing"), false},
        {"/500.bin", HttpReply::status(500, "oops"), false},
        {"/short.bin", HttpReply::ok(body).closeAfterBody(1000), true},
        // A 206 whose Content-Range is garbage is not trusted.
        {"/garbage.bin",
         HttpReply::status(206, std::string(3000, 'g')).header("Content-Range", "bytes x-y/z"),
         false},
    };
    // Each path gets its own scripted reply.
    for (auto& c : cases) peer.script("GET", c.name, c.reply);
    start();
    // All four are added at once; only two run at a time and the rest wait.
    for (auto& c : cases) ASSERT_TRUE(add(url(c.name))) << c.name;
    for (auto& c : cases) {
        ASSERT_TRUE(waitFor([&] { return recorder->heard(url(c.name), 3); })) << c.name;
        EXPECT_FALSE(recorder->heard(url(c.name), 4)) << c.name;
        EXPECT_EQ(stateOf(url(c.name)), 3) << c.name;
        // The partial name is the name with .bin again, /404.bin.bin for example.
        const std::string partial = store() + c.name + ".bin";
        if (!c.fileWritten) {
            // Missing and empty both pass: nothing was written for these replies.
            EXPECT_LE(CFileHelper::isFileExist(partial) ? CFileHelper::getFileSize(partial) : 0, 0)
                << c.name;
        }
        expectInvariants();
        // One scan interval lets a waiting item start after this one has ended.
        Clock::advance(CDownloadManager::kScanInterval);
    }
    EXPECT_EQ(peer.request(0).header("Range"), "bytes=0-");
    auto row = rowOf(url("/404.bin"));
    EXPECT_EQ(row->nReadstatus(), 3);
    // A failed row stays unfinished, with messagetype 0.
    EXPECT_EQ(row->nMessagetype(), 0);
}

TEST_F(CDownloadManagerTest, SilentServerFailsAfterTheIdleTimeOut) {
    peer.script("GET", "/slow.bin", HttpReply::ok(bytesOf(5000, 7)).stallAfterBody(100));
    start();
    auto progress = std::make_shared<Progress>();
    ASSERT_TRUE(add(url("/slow.bin"), 0, progress));
    ASSERT_TRUE(peer.waitForStalls(1));
    // The idle time is measured from the last byte received.
    ASSERT_TRUE(
        waitFor([&] { return progress->last() && progress->last()->writtenSize() == 100; }));
    // One second short of the time-out, no failure is heard.
    Clock::advance(CHttpDownloadOperation::kTimeout - 1);
    EXPECT_FALSE(recorder->heard(url("/slow.bin"), 3));
    // Passing the time-out fails the download.
    Clock::advance(1.5);
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/slow.bin"), 3); }));
    expectInvariants();
    // Released last so the peer's handler can end.
    peer.releaseStalls();
}

TEST_F(CDownloadManagerTest, WithoutARunningPoolTheDownloadFailsInsteadOfHanging) {
    // The request loop is stopped before the manager starts.
    CRequestChannelPoolShell::stopRequestRunLoop();
    start();
    ASSERT_TRUE(add(url("/x.bin")));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/x.bin"), 3); }));
    // The download fails without ever reaching the peer.
    EXPECT_EQ(peer.requestCount(), 0u);
    expectInvariants();
}

// Each server holds the first 300000 bytes on disk from a first request that was stopped; the
// second request meets a server that behaves in its own way.
TEST_F(CDownloadManagerTest,
       ResumingAgainstServersThatDoNotHonourTheRangeEndsInACorrectFileOrAFailure) {
    const Data body = bytesOf(600000, 8);
    const Data changed = bytesOf(650000, 9);
    struct Case {
        std::string name;
        std::function<HttpReply(const HttpRequest&)> second;
        Data expected;  // empty: a failure
        // Requests the peer sees for this URL, the stopped first one included.
        size_t requests;
    };
    // ignores answers every request with 200 and the whole body, and the file is still right after
    // two requests; changed serves a 650000-byte body honouring Range and must end with that body
    // whole after three.
    std::vector<Case> cases = {
        {"/ignores.bin", [body](const HttpRequest&) { return HttpReply::ok(body); }, body, 2},
        {"/wrongstart.bin",
         [body](const HttpRequest& r) {
             // A request without Range gets the whole body, so the success expected after three
             // requests can only come from such a third request.
             if (!r.header("Range")) return HttpReply::ok(body);
             // The 206 starts at byte 1000 instead of the asked 300000.
             Data part(body.begin() + 1000, body.end());
             return HttpReply::status(206, std::string(part.begin(), part.end()))
                 .header("Content-Range", "bytes 1000-599999/600000");
         },
         body, 3},
        {"/changed.bin",
         [changed](const HttpRequest&) { return HttpReply::ok(changed).honourRange(); }, changed,
         3},
        {"/416.bin",
         [body](const HttpRequest& r) {
             // A request with Range gets 416; one without gets the whole body.
             if (r.header("Range")) return HttpReply::status(416);
             return HttpReply::ok(body);
         },
         body, 3},
        {"/alwayswrong.bin",
         [](const HttpRequest&) {
             // Every request, with or without Range, gets a 3-byte 206 at offset 7, so no attempt
             // can succeed.
             return HttpReply::status(206, "abc").header("Content-Range", "bytes 7-9/600000");
         },
         Data{}, 3},
    };
    start();
    for (auto& c : cases) {
        // Per URL, the first request stalls after 300000 bytes and is then stopped; later ones go
        // to the case's handler.
        auto first = std::make_shared<std::atomic<bool>>(true);
        auto second = c.second;
        peer.script("GET", c.name, [body, first, second](const HttpRequest& r) {
            if (first->exchange(false))
                return HttpReply::ok(body).honourRange().stallAfterBody(300000);
            return second(r);
        });
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts are taken before each case, as the peer's totals run on across all of them.
        const size_t before = peer.requestCount();
        const size_t stalls = peer.stallCount();
        const std::string u = url(c.name);
        auto progress = std::make_shared<Progress>();
        ASSERT_TRUE(add(u, 0, progress));
        ASSERT_TRUE(peer.waitForStalls(stalls + 1));
        ASSERT_TRUE(
            waitFor([&] { return progress->last() && progress->last()->writtenSize() == 300000; }));
        // Stopped while held at 300000 bytes.
        keysOf([&](auto done) { manager->stopDownloadingIndexsWithURLs({u}, nullptr, done); });
        EXPECT_EQ(CFileHelper::getFileSize(CDownloadOperation::temporaryPath(store(), u)), 300000);
        // The held first reply is let go only after the stop.
        peer.releaseStalls();
        ASSERT_TRUE(add(u));
        ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 4) || recorder->heard(u, 3); }));
        EXPECT_EQ(peer.requestCount() - before, c.requests);
        // The request after the stopped one always asks from the partial's end.
        EXPECT_EQ(peer.request(before + 1).header("Range"), "bytes=300000-");
        if (c.expected.empty()) {
            EXPECT_FALSE(recorder->heard(u, 4));
            // A failure leaves no final file.
            EXPECT_FALSE(CFileHelper::isFileExist(store() + c.name));
        } else {
            EXPECT_FALSE(recorder->heard(u, 3));
            EXPECT_EQ(readFile(store() + c.name), c.expected);
            // sender holds the full size of the body that was kept.
            EXPECT_EQ(rowOf(u)->nSender(), static_cast<int32_t>(c.expected.size()));
        }
        expectInvariants();
    }
}

TEST_F(CDownloadManagerTest, AFiveGiBTotalIsStoredAndResumedWithSixtyFourBitSizes) {
    // 5 × 2^30 = 5368709120 bytes, more than 32 bits can hold.
    constexpr int64_t kTotal = 5ll << 30;
    const std::string range = "/" + std::to_string(kTotal);
    peer.script("GET", "/huge.iso", [range](const HttpRequest& r) {
        // Each reply announces the rest of the file and breaks off after a little of it.
        const uint64_t from = r.header("Range") == "bytes=300000-" ? 300000 : 0;
        // Only the exact resume Range starts at 300000, anything else from 0; the first reply
        // breaks off after 300000 bytes and the resumed one after 1000, so every attempt fails
        // short of the total.
        return HttpReply::status(206)
            .generatedBody(kTotal - from)
            .header("Content-Range",
                    "bytes " + std::to_string(from) + "-" + std::to_string(kTotal - 1) + range)
            .closeAfterBody(from == 0 ? 300000 : 1000);
    });
    start();
    const std::string u = url("/huge.iso");
    ASSERT_TRUE(add(u));
    // The first attempt ends failed.
    ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 3); }));
    auto sizes = [&] {
        std::pair<double, double> out{-1, -1};
        // Reads sender and receiver straight from the table as doubles, without the manager; with
        // several rows the last one read wins.
        auto store = CCommonIndex::initWithSQL();
        EXPECT_EQ(store->OpenCommonIndexTable(kEnt, CCommonIndex::kDownload, kSQLiteOpenShared), 0);
        CSQLiteHelper statement(store->m_sql().m_sqlhandle());
        statement.selectTable("select sender,receiver from download", [&](bool&) {
            out = {statement.getFieldDouble(0), statement.getFieldDouble(1)};
        });
        return out;
    };
    // The total is stored whole next to the 300000 bytes received.
    EXPECT_EQ(sizes(), (std::pair<double, double>{static_cast<double>(kTotal), 300000}));

    // Loaded again, the item keeps the 64-bit total and resumes where the file ends.
    manager->releaseDownloads();
    manager.reset();
    CDownloadManager::releaseDownloadManager();
    start();
    manager->enumDownloadingIndex(
        [&](size_t, const std::shared_ptr<CDownloadOperation>& op, bool&) {
            // Loaded, the item keeps the 64-bit total and the bytes on disk.
            EXPECT_EQ(op->totalSize(), kTotal);
            EXPECT_EQ(op->currentSize(), 300000);
        });
    ASSERT_TRUE(add(u));
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_EQ(peer.request(1).header("Range"), "bytes=300000-");
    ASSERT_TRUE(waitFor([&] {
        // Waits until the resumed attempt has ended failed with receiver at 300000 + 1000 =
        // 301000.
        return recorder->statesOf(u).size() >= 2 && rowOf(u)->nReadstatus() == 3 &&
               sizes().second == 301000;
    }));
    EXPECT_EQ(sizes().first, static_cast<double>(kTotal));
    // The partial file holds what both attempts received.
    EXPECT_EQ(CFileHelper::getFileSize(store() + "/huge.iso.iso"), 301000);
    expectInvariants();
}

TEST_F(CDownloadManagerTest, MalformedURLsEndAsFailed) {
    start();
    // A broken IPv6 host, a non-HTTP scheme and text that is not a URL.
    for (const std::string u : {"http://[::1/x.bin", "ftp://127.0.0.1/y.bin", "not a url/z.bin"}) {
        // Each is still accepted by add; the failure comes afterwards.
        ASSERT_TRUE(add(u)) << u;
        ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 3); })) << u;
        EXPECT_FALSE(recorder->heard(u, 4)) << u;
        expectInvariants();
    }
}

TEST_F(CDownloadManagerTest, AFailedWriteEndsAsFailed) {
    std::filesystem::create_directories(store());
    // The partial path is a link to /dev/full, where every write fails for lack of space.
    std::filesystem::create_symlink("/dev/full", store() + "/full.bin.bin");
    // A body that has to be written to the partial file.
    peer.script("GET", "/full.bin", HttpReply::ok(bytesOf(300000, 17)));
    start();
    ASSERT_TRUE(add(url("/full.bin")));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/full.bin"), 3); }));
    EXPECT_FALSE(recorder->heard(url("/full.bin"), 4));
    // A failed write leaves no final file.
    EXPECT_FALSE(CFileHelper::isFileExist(store() + "/full.bin"));
    expectInvariants();
}

TEST_F(CDownloadManagerTest, AStoreFolderThatCannotBeMadeEndsTheDownloadAsFailed) {
    // A plain file where the store folder belongs.
    std::ofstream(store()) << "not a folder";
    peer.script("GET", "/nofolder.bin", HttpReply::ok(bytesOf(1000, 3)));
    start();
    // With the store path taken by a file, the add is still accepted and the download ends failed.
    ASSERT_TRUE(add(url("/nofolder.bin")));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/nofolder.bin"), 3); }));
    EXPECT_FALSE(recorder->heard(url("/nofolder.bin"), 4));
    auto row = rowOf(url("/nofolder.bin"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nReadstatus(), 3);
    EXPECT_EQ(row->nMessagetype(), 0);
    expectInvariants();
}

TEST_F(CDownloadManagerTest, SuspendTurnsRunningAndWaitingIntoSuspendedAndResumeRestartsThem) {
    peer.script("GET", "/s1.bin", stallFirst(bytesOf(2000, 10), 100));
    peer.script("GET", "/s2.bin", HttpReply::ok(bytesOf(2000, 11)).honourRange());
    start();
    // One at a time, so s1 runs and s2 waits when the manager is suspended.
    manager->setMaxDownloadingIndex(1);
    ASSERT_TRUE(add(url("/s1.bin")));
    ASSERT_TRUE(add(url("/s2.bin")));
    ASSERT_TRUE(peer.waitForStalls(1));
    // Suspending turns both the running and the waiting item to 6, in memory and in their rows.
    manager->suspendDownloadManager();
    expectInvariants();
    EXPECT_EQ(list(), (std::vector<std::pair<std::string, int32_t>>{{url("/s1.bin"), 6},
                                                                    {url("/s2.bin"), 6}}));
    EXPECT_EQ(rowOf(url("/s1.bin"))->nReadstatus(), 6);
    EXPECT_EQ(rowOf(url("/s2.bin"))->nReadstatus(), 6);
    // Both now sit in the waiting range.
    EXPECT_EQ(manager->waitingRange(), (CDownloadRange{0, 2}));
    EXPECT_FALSE(add(url("/s1.bin")));  // suspended items are not re-queued by an add
    peer.releaseStalls();

    CContext::GetContext()->setM_bIsoffline(true);
    // Offline, resume answers kOffline and leaves s1 suspended.
    EXPECT_EQ(manager->resumeDownloadManger(), CDownloadManager::kOffline);
    EXPECT_EQ(stateOf(url("/s1.bin")), 6);
    CContext::GetContext()->setM_bIsoffline(false);
    // Online it answers 1.
    EXPECT_EQ(manager->resumeDownloadManger(), 1);
    // Two at a time, so both go on together.
    manager->setMaxDownloadingIndex(2);
    ASSERT_TRUE(waitFor(
        [&] { return recorder->heard(url("/s1.bin"), 4) && recorder->heard(url("/s2.bin"), 4); }));
    // s1's file comes out whole after suspend and resume.
    EXPECT_EQ(readFile(store() + "/s1.bin"), bytesOf(2000, 10));
    expectInvariants();
}

TEST_F(CDownloadManagerTest, LoadingRewritesSuspendedAndRunningRowsAndRenumbers) {
    {
        auto store = CCommonIndex::initWithSQL();
        CCommonIndex::CreateCommonIndexTable(kEnt, CCommonIndex::kDownload);
        // Rows go straight into the table before the manager exists.
        ASSERT_EQ(store->OpenCommonIndexTable(kEnt, CCommonIndex::kDownload, kSQLiteOpenShared), 0);
        struct Row {
            const char* url;
            int32_t state, status;
        };
        // Out of order, with a gap and an impossible state.
        for (Row r : {Row{"http://127.0.0.1:1/f.bin", 3, 7}, Row{"http://127.0.0.1:1/w.bin", 6, 0},
                      Row{"http://127.0.0.1:1/s.bin", 2, 3}, Row{"http://127.0.0.1:1/d.bin", 0, 1},
                      Row{"http://127.0.0.1:1/odd.bin", 42, 2}}) {
            CMessageInstanceObj mi;
            _GUID g = CGUID::GUIDBytes();
            mi.setExtendid(g);
            mi.setSzExtendid(CGUID::GUIDStringWithGUIDBytes(g));
            mi.setSzContent(std::string(r.url));
            mi.setNReadstatus(r.state);
            mi.setNStatus(r.status);
            // 101 is what AddIndexOnTable answers for each inserted row here.
            ASSERT_EQ(store->AddIndexOnTable(CCommonIndex::kDownload, mi), 101);
        }
    }
    // Offline, so loading starts nothing and the states seen are the ones loading set.
    CContext::GetContext()->setM_bIsoffline(true);  // nothing starts
    start();
    EXPECT_EQ(manager->downloadingRange(), (CDownloadRange{0, 0}));
    // Loading puts the 6 and 0 rows in waiting (2 items), the 2 in stopped (1) and the 3 and 42 in
    // failed (2).
    EXPECT_EQ(manager->waitingRange(), (CDownloadRange{0, 2}));
    EXPECT_EQ(manager->stopRange(), (CDownloadRange{2, 1}));
    EXPECT_EQ(manager->failedRange(), (CDownloadRange{3, 2}));
    EXPECT_FALSE(manager->isRunning());
    // The waiting rows are rewritten to 1 in the table.
    EXPECT_EQ(rowOf("http://127.0.0.1:1/w.bin")->nReadstatus(), 1);
    EXPECT_EQ(rowOf("http://127.0.0.1:1/d.bin")->nReadstatus(), 1);
    // The impossible state is rewritten to 3.
    EXPECT_EQ(rowOf("http://127.0.0.1:1/odd.bin")->nReadstatus(), 3);
    // The invariants also require status renumbered to the list place, from 7, 0, 3, 1, 2 to 0
    // through 4.
    expectInvariants();
}

// Deleting one listed item by its place answers whether its row went: yes for the item at
// that place, no (and nothing done) for an operation that is not there.
TEST_F(CDownloadManagerTest, DeletingAListedItemByItsPlaceAnswersWhetherItsRowWent) {
    peer.script("GET", "/held.bin",
                HttpReply::ok(bytesOf(2000, 31)).honourRange().stallAfterBody(10));
    start();
    // One runs, so /second.bin waits and is never requested; it has no script.
    manager->setMaxDownloadingIndex(1);
    ASSERT_TRUE(add(url("/held.bin")));
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(add(url("/second.bin")));
    std::vector<std::shared_ptr<CDownloadOperation>> listed;
    manager->enumDownloadingIndex([&](size_t, const std::shared_ptr<CDownloadOperation>& op,
                                      bool&) { listed.push_back(op); });
    ASSERT_EQ(listed.size(), 2u);
    // The operation at another place is left alone.
    EXPECT_FALSE(manager->deleteDownloadingIndex(0, listed[1]));
    EXPECT_NE(rowOf(url("/second.bin")), nullptr);
    // True when place and operation match; the row is gone.
    EXPECT_TRUE(manager->deleteDownloadingIndex(1, listed[1]));
    EXPECT_EQ(rowOf(url("/second.bin")), nullptr);
    EXPECT_TRUE(manager->deleteDownloadingIndex(0, listed[0]));
    EXPECT_EQ(rowOf(url("/held.bin")), nullptr);
    EXPECT_TRUE(list().empty());
    // Gone already.
    EXPECT_FALSE(manager->deleteDownloadingIndex(0, listed[0]));
    peer.releaseStalls();
}

TEST_F(CDownloadManagerTest, DeleteLookUpAndDownloadAgain) {
    peer.script("GET", "/run.bin",
                HttpReply::ok(bytesOf(2000, 12)).honourRange().stallAfterBody(10));
    peer.script("GET", "/done.txt", HttpReply::ok(std::string_view("finished text")).honourRange());
    start();
    manager->setMaxDownloadingIndex(1);
    ASSERT_TRUE(add(url("/run.bin")));
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(add(url("/done.txt")));
    const std::string waitingId = rowOf(url("/done.txt"))->szExtendid().value_or("");
    std::filesystem::create_directories(store());
    // A partial file for the waiting item, made by hand so its removal by the delete can be seen.
    std::ofstream(CDownloadOperation::temporaryPath(store(), url("/done.txt"))) << "part";

    // Deleting the waiting item: state 7 with its id, row and partial file gone.
    EXPECT_EQ(keysOf([&](auto done) {
                  // The unknown id is left out of the answer.
                  manager->deleteDownloadingIndexWithGUIDs({waitingId, "nope"}, done);
              }),
              std::vector<std::string>{waitingId});
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/done.txt"), 7); }));
    // The delete report carries the deleted item's id.
    EXPECT_EQ(recorder->last(url("/done.txt"))->extendID(), waitingId);
    EXPECT_EQ(rowOf(url("/done.txt")), nullptr);
    EXPECT_FALSE(
        CFileHelper::isFileExist(CDownloadOperation::temporaryPath(store(), url("/done.txt"))));

    // Now let it finish, then look it up and download it again.
    manager->setMaxDownloadingIndex(2);
    ASSERT_TRUE(add(url("/done.txt")));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/done.txt"), 4); }));
    auto progress = std::make_shared<Progress>();
    const std::vector<std::string> lookups = {url("/done.txt"), url("/unknown.txt")};
    // Both asked URLs are answered, the unknown one too, but only the finished one gets a report,
    // and it says 4.
    EXPECT_EQ(
        keysOf([&](auto done) { manager->resumeDownloadStatusWithURLs(lookups, progress, done); }),
        lookups);
    ASSERT_TRUE(waitFor([&] { return progress->count() == 1; }));
    EXPECT_EQ(progress->last()->operationType(), 4u);
    EXPECT_TRUE(recorder->statesOf(url("/unknown.txt")).empty());

    // Re-scripted so the redownload stalls after 3 bytes.
    peer.script("GET", "/done.txt",
                HttpReply::ok(std::string_view("finished text")).honourRange().stallAfterBody(3));
    const size_t before = peer.requestCount();
    const auto reportsBefore = static_cast<size_t>(progress->count());
    EXPECT_EQ(
        keysOf([&](auto done) { manager->redownloadWithURLs({url("/done.txt")}, progress, done); }),
        std::vector<std::string>{url("/done.txt")});
    // The finished file is removed before the answer returns.
    EXPECT_FALSE(CFileHelper::isFileExist(store() + "/done.txt"));
    // The scan may start the download before the answer is read: its first report, made by
    // the redownload itself, says waiting with nothing written.
    const auto requeued = progress->report(reportsBefore);
    ASSERT_TRUE(requeued);
    EXPECT_EQ(requeued->operationType(), 1u);
    EXPECT_EQ(requeued->writtenSize(), 0);
    ASSERT_TRUE(peer.waitForStalls(2));
    // The redownload asks from byte 0.
    EXPECT_EQ(peer.request(before).header("Range"), "bytes=0-");

    // Deleting the downloading item ends it without an end report; its partial file goes.
    EXPECT_EQ(keysOf([&](auto done) {
                  manager->deleteDownloadingIndexWithURLs({url("/run.bin")}, done);
              }),
              std::vector<std::string>{url("/run.bin")});
    EXPECT_EQ(list().size(), 1u);
    // The deleted item's partial file goes with it.
    EXPECT_FALSE(CFileHelper::isFileExist(store() + "/run.bin.bin"));
    peer.releaseStalls();
    // 13 bytes is the whole of finished text.
    ASSERT_TRUE(waitFor([&] { return readFile(store() + "/done.txt").size() == 13; }));
    ASSERT_TRUE(waitFor([&] { return list().empty(); }));
    // A deleted download reports neither failure nor finish.
    EXPECT_FALSE(recorder->heard(url("/run.bin"), 3));
    EXPECT_FALSE(recorder->heard(url("/run.bin"), 4));
}

// A URL finished twice has two finished rows; downloading it again brings back one item with
// one row, and after it finishes one finished row and the new file.
TEST_F(CDownloadManagerTest, DownloadingAgainAURLFinishedTwiceLeavesItOneRow) {
    const std::string u = url("/twice.txt");
    peer.script("GET", "/twice.txt", HttpReply::ok(std::string_view("first")).honourRange());
    start();
    // Every row for the URL, finished or not.
    auto rowsOf = [&] {
        std::optional<ObjectArray<CMessageInstanceObj>> out;
        manager->getDownloadIndexs(&out, "where contents=?", {CSQLKv("", Value(u), kSQLKvText)});
        return out.value_or(ObjectArray<CMessageInstanceObj>{});
    };
    auto finishedRows = [&] {
        size_t n = 0;
        for (const auto& row : rowsOf())
            if (row->nMessagetype() == 1) ++n;
        return n;
    };
    for (size_t round = 1; round <= 2; ++round) {
        ASSERT_TRUE(add(u));
        // Each round adds one finished row and empties the list.
        ASSERT_TRUE(waitFor([&] { return finishedRows() == round && list().empty(); }));
    }
    // Two rows now follow the one URL.
    ASSERT_EQ(rowsOf().size(), 2u);

    // Stalls after 2 bytes of second.
    peer.script("GET", "/twice.txt",
                HttpReply::ok(std::string_view("second")).honourRange().stallAfterBody(2));
    EXPECT_EQ(keysOf([&](auto done) { manager->redownloadWithURLs({u}, nullptr, done); }),
              std::vector<std::string>{u});
    auto rows = rowsOf();
    // The redownload leaves a single unfinished row.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()->nMessagetype(), 0);
    EXPECT_EQ(list().size(), 1u);
    ASSERT_TRUE(peer.waitForStalls(1));
    peer.releaseStalls();
    ASSERT_TRUE(waitFor([&] { return list().empty() && finishedRows() == 1; }));
    EXPECT_EQ(rowsOf().size(), 1u);
    const Data body = readFile(store() + "/twice.txt");
    // The new body replaced the first.
    EXPECT_EQ(std::string(body.begin(), body.end()), "second");
    expectInvariants();
}

TEST_F(CDownloadManagerTest, StoppingSkipsOfflineDataFilesAndDetachesDelegates) {
    peer.script("GET", "/data.db",
                HttpReply::ok(bytesOf(2000, 13)).honourRange().stallAfterBody(10));
    peer.script("GET", "/plain.bin",
                HttpReply::ok(bytesOf(2000, 14)).honourRange().stallAfterBody(10));
    start();
    auto mine = std::make_shared<Progress>();
    auto other = std::make_shared<Progress>();
    // Source type 3 for the .db file.
    ASSERT_TRUE(add(url("/data.db"), 3));
    ASSERT_TRUE(add(url("/plain.bin"), 0, mine));
    // other follows plain.bin's progress alongside mine.
    keysOf([&](auto done) {
        manager->resumeDownloadStatusWithURLs({url("/plain.bin")}, other, done);
    });
    ASSERT_TRUE(peer.waitForStalls(2));
    // Only plain.bin is stopped and named in the answer.
    EXPECT_EQ(keysOf([&](auto done) {
                  manager->stopDownloadingIndexsWithURLs({url("/data.db"), url("/plain.bin")}, mine,
                                                         done);
              }),
              std::vector<std::string>{url("/plain.bin")});
    // data.db is still downloading.
    EXPECT_EQ(stateOf(url("/data.db")), 0);
    EXPECT_EQ(list().back(), (std::pair<std::string, int32_t>{url("/plain.bin"), 2}));
    manager->enumDownloadingIndex(
        [&](size_t, const std::shared_ptr<CDownloadOperation>& op, bool&) {
            if (op->mi()->szContent() == url("/plain.bin")) {
                ASSERT_EQ(op->arUIdelegate().size(), 1u);
                // Stopping with mine detaches mine only; other stays attached.
                EXPECT_EQ(op->arUIdelegate().front().lock(), other);
            }
        });
    peer.releaseStalls();
    // The unstopped data.db goes on to finish.
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/data.db"), 4); }));
}

// Two download rows following one URL: one finished before, one listed again. Stopping the URL
// stops the listed one, keyed by its id: its row is stopped, the finished row stays finished.
// With no delegate given, every progress delegate lets go.
TEST_F(CDownloadManagerTest, StoppingAURLFinishedBeforeStopsOnlyItsListedRow) {
    const std::string u = url("/again.bin");
    peer.script("GET", "/again.bin", HttpReply::ok(bytesOf(2000, 15)).honourRange());
    start();
    ASSERT_TRUE(add(u));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 4) && list().empty(); }));
    // The finished row's id, to tell the two rows apart below.
    const std::string finishedId = rowOf(u)->szExtendid().value_or("");

    // Re-scripted so the second download stalls.
    peer.script("GET", "/again.bin",
                HttpReply::ok(bytesOf(2000, 15)).honourRange().stallAfterBody(10));
    auto mine = std::make_shared<Progress>();
    auto other = std::make_shared<Progress>();
    ASSERT_TRUE(add(u, 0, mine));
    // A second delegate on the listed item.
    keysOf([&](auto done) { manager->resumeDownloadStatusWithURLs({u}, other, done); });
    ASSERT_TRUE(peer.waitForStalls(1));
    EXPECT_EQ(
        keysOf([&](auto done) { manager->stopDownloadingIndexsWithURLs({u}, nullptr, done); }),
        std::vector<std::string>{u});
    EXPECT_EQ(stateOf(u), 2);

    std::optional<ObjectArray<CMessageInstanceObj>> out;
    manager->getDownloadIndexs(&out, "where contents=?", {CSQLKv("", Value(u), kSQLKvText)});
    ASSERT_TRUE(out);
    ASSERT_EQ(out->size(), 2u);
    for (const auto& row : *out) {
        const bool finished = row->szExtendid() == finishedId;
        SCOPED_TRACE(finished ? "finished row" : "listed row");
        EXPECT_EQ(row->nMessagetype(), finished ? 1 : 0);
        // The finished row is untouched; the listed row is stopped.
        EXPECT_EQ(row->nReadstatus(), finished ? 4 : 2);
    }
    manager->enumDownloadingIndex([&](size_t, const std::shared_ptr<CDownloadOperation>& op,
                                      bool&) { EXPECT_TRUE(op->arUIdelegate().empty()); });
    peer.releaseStalls();
}

// A failed and a suspended item are stopped, and a suspended one deleted, with the list's
// ranges kept whole (each call checks them); the finished deletes leave listed items alone.
TEST_F(CDownloadManagerTest, FailedAndSuspendedItemsAreStoppedAndDeletedInPlace) {
    peer.script("GET", "/bad.bin", HttpReply::status(404, "missing"));
    peer.script("GET", "/s1.bin", stallFirst(bytesOf(2000, 16), 100));
    peer.script("GET", "/s2.bin", HttpReply::ok(bytesOf(2000, 17)).honourRange());
    start();
    manager->setMaxDownloadingIndex(1);
    const std::string bad = url("/bad.bin"), s1 = url("/s1.bin"), s2 = url("/s2.bin");
    ASSERT_TRUE(add(bad));
    // bad fails first, in state 3.
    ASSERT_TRUE(waitFor([&] { return stateOf(bad) == 3; }));
    ASSERT_TRUE(add(s1));
    ASSERT_TRUE(add(s2));
    ASSERT_TRUE(peer.waitForStalls(1));
    manager->suspendDownloadManager();
    expectInvariants();
    // s2 was waiting, and suspending made it 6.
    ASSERT_EQ(stateOf(s2), 6);

    // A failed item and a suspended one are each stopped, answered with their URL and left in
    // state 2.
    for (const auto& u : {bad, s1}) {
        EXPECT_EQ(
            keysOf([&](auto done) { manager->stopDownloadingIndexsWithURLs({u}, nullptr, done); }),
            std::vector<std::string>{u});
    }
    // Deleting the suspended s2 takes its row too.
    EXPECT_EQ(keysOf([&](auto done) { manager->deleteDownloadingIndexWithURLs({s2}, done); }),
              std::vector<std::string>{s2});
    EXPECT_EQ(list(), (std::vector<std::pair<std::string, int32_t>>{{bad, 2}, {s1, 2}}));
    EXPECT_EQ(rowOf(s2), nullptr);

    const std::string id = rowOf(s1)->szExtendid().value_or("");
    // Deletes meant for finished rows answer nothing for listed items, by URL or by id, and their
    // rows stay.
    EXPECT_TRUE(keysOf([&](auto done) {
                    manager->deleteDownloadFinishedIndexWithURLs({bad}, done);
                }).empty());
    EXPECT_TRUE(keysOf([&](auto done) {
                    manager->deleteDownloadFinishedIndexWithGUIDs({id}, done);
                }).empty());
    EXPECT_NE(rowOf(bad), nullptr);
    EXPECT_NE(rowOf(s1), nullptr);
    peer.releaseStalls();
}

TEST_F(CDownloadManagerTest, DuplicateChecksOnFinishedRows) {
    start();
    auto store = CCommonIndex::initWithSQL();
    ASSERT_EQ(store->OpenCommonIndexTable(kEnt, CCommonIndex::kDownload, kSQLiteOpenShared), 0);
    std::vector<std::string> ids;
    // URLs with %, _ and ', so the look-ups have to treat them as plain characters.
    for (const char* u :
         {"http://h/a/50%_'x.pdf", "http://h/b/50%_'x.pdf", "http://h/c/500_'x.pdf"}) {
        CMessageInstanceObj mi;
        _GUID g = CGUID::GUIDBytes();
        mi.setExtendid(g);
        mi.setSzExtendid(CGUID::GUIDStringWithGUIDBytes(g));
        mi.setSzContent(std::string(u));
        // Written as finished rows: messagetype 1, state 4.
        mi.setNMessagetype(1);
        mi.setNReadstatus(4);
        ASSERT_EQ(store->AddIndexOnTable(CCommonIndex::kDownload, mi), 101);
        ids.push_back(*mi.szExtendid());
    }
    std::filesystem::create_directories(this->store());
    // this-> because the local store hides the method; only the c file is on disk.
    std::ofstream(this->store() + "/500_'x.pdf") << "x";

    // No row ends in that name: nullopt rather than an empty list.
    EXPECT_EQ(manager->isExistSameDownloadFinishedFilesWithFileName("nothing.pdf"), std::nullopt);
    // The answer holds one URL, the b row's, though two rows end in this name.
    EXPECT_EQ(manager->isExistSameDownloadFinishedFilesWithFileName("50%_'x.pdf"),
              std::vector<std::string>{"http://h/b/50%_'x.pdf"});
    // A name that is only the tail of 500_'x.pdf matches nothing.
    EXPECT_EQ(manager->isExistSameDownloadFinishedFilesWithFileName("0_'x.pdf"), std::nullopt);

    EXPECT_EQ(keysOf([&](auto done) {
                  // The unknown id is left out of the answer.
                  manager->clearExistSameDownloadFinishedFilesWithGUIDs({ids[2], "unknown"}, done);
              }),
              std::vector<std::string>{ids[2]});
    EXPECT_EQ(rowOf("http://h/c/500_'x.pdf"), nullptr);
    EXPECT_NE(rowOf("http://h/a/50%_'x.pdf"), nullptr);
    // Clearing removes the row and the finished file.
    EXPECT_FALSE(CFileHelper::isFileExist(this->store() + "/500_'x.pdf"));
    // A finished row is not a downloading task.
    EXPECT_EQ(manager->isExistSameDownloadingTasks({"http://h/a/50%_'x.pdf"}), std::nullopt);
}

TEST_F(CDownloadManagerTest, TopicPackagesAreExpandedOnceAndOtherFilesClaimNoExpander) {
    auto expander = std::make_shared<TopicExpander>(store());
    // Registered before the manager starts.
    CDownloadManagerExpandDataPackage::Add({expander});
    peer.script("GET", "/topic.zip", HttpReply::ok(bytesOf(3000, 15)).honourRange());
    peer.script("GET", "/info.doc", HttpReply::ok(bytesOf(3000, 16)).honourRange());
    start();
    // Added with source type 5; it finishes with no expansion recorded, as the exact list below
    // shows.
    ASSERT_TRUE(add(url("/info.doc"), 5));
    ASSERT_TRUE(waitFor([&] { return recorder->heard(url("/info.doc"), 4); }));
    // Source type 4 is the one that leads to the expander.
    ASSERT_TRUE(add(url("/topic.zip"), 4));
    ASSERT_TRUE(waitFor([&] { return recorder->expansions().size() == 2; }));
    EXPECT_EQ(
        recorder->expansions(),
        (std::vector<std::string>{"will " + url("/topic.zip"), "did " + url("/topic.zip") + " 1"}));
    // One finish, one expansion.
    EXPECT_EQ(expander->expanded.load(), 1);

    // A package whose file is gone expands to 0.
    auto row = rowOf(url("/topic.zip"));
    std::filesystem::remove(store() + "/topic.zip");
    // Posting the finish notification again for the same row runs the expansion again.
    NotificationCenter::defaultCenter().postNotificationName(CDownloadManager::kFinishNotification,
                                                             row);
    ASSERT_TRUE(waitFor([&] { return recorder->expansions().size() == 4; }));
    EXPECT_EQ(recorder->expansions().back(), "did " + url("/topic.zip") + " 0");

    CDownloadManagerExpandDataPackage::ClearAll();
    NotificationCenter::defaultCenter().postNotificationName(CDownloadManager::kFinishNotification,
                                                             row);
    // After ClearAll nothing expands; a second of pumping brings no new entries.
    RunLoop::main().runFor(1);
    EXPECT_EQ(recorder->expansions().size(), 4u);
}

TEST_F(CDownloadManagerTest, TheSessionServicesReachTheManagerAndTheExpanders) {
    auto expander = std::make_shared<TopicExpander>(store());
    // The factory gives the expander list that addPackageExpanders installs.
    CTransferQueueServices::installTransferServices(
        [expander] { return CExpandDataPackageList{expander}; });
    auto services = CTransferServices::shared();
    ASSERT_TRUE(services);
    // Without a manager the clears hear false.
    std::optional<bool> heard;
    // The answer may come later, so waitFor pumps until it does.
    services->clearExistSameDownloadingIndexWithGUIDs({"x"}, [&](bool ok) { heard = ok; });
    ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
    EXPECT_FALSE(*heard);

    // Puts the factory's expanders in the registry; releasing empties it again.
    services->addPackageExpanders();
    EXPECT_EQ(
        CDownloadManagerExpandDataPackageInternal::GetCDownloadManagerExpandDataPackageInternal()
            ->expanders(),
        (CExpandDataPackageList{expander}));
    services->releasePackageExpanders();
    EXPECT_TRUE(
        CDownloadManagerExpandDataPackageInternal::GetCDownloadManagerExpandDataPackageInternal()
            ->expanders()
            .empty());
    // Clears the shared services so later tests start without them.
    CTransferServices::setShared(nullptr);
}

}  // namespace

namespace {

TEST_F(CDownloadManagerTest, OpeningAFinishedFilePreviewsItOverTheGivenController) {
    start();
    auto controller = std::make_shared<UIViewController>();
    // The preview list is global, so it is cleared first.
    UIDocumentInteractionController::clearPreviewedURLs();
    // A missing file is not opened.
    EXPECT_FALSE(manager->openDownloadFinishedFile("missing.pdf", controller));
    std::filesystem::create_directories(store());
    std::ofstream(store() + "/report.pdf") << "pdf";
    EXPECT_TRUE(manager->openDownloadFinishedFile("report.pdf", controller));
    // Opened as a file URL under the store.
    EXPECT_EQ(UIDocumentInteractionController::previewedURLs(),
              std::vector<std::string>{"file://" + store() + "/report.pdf"});
    // Files beside or above the store folder are not the manager's to show.
    std::ofstream(documents.str() + "/1001/ent/10/outside.pdf") << "private";
    // Parent steps, an absolute path, dot names, an empty name and a path that climbs back out.
    for (const std::string name :
         {"../outside.pdf", "/etc/passwd", "..", ".", "", "sub/../../outside.pdf"}) {
        EXPECT_FALSE(manager->openDownloadFinishedFile(name, controller)) << name;
    }
    // Only the first preview happened.
    EXPECT_EQ(UIDocumentInteractionController::previewedURLs().size(), 1u);
}

}  // namespace

namespace {

// A download cut short is failed, told, and resumed from the bytes on disk; the resume names
// the version it holds part of (If-Range), so that a file that changed on the server, even
// to the same length, comes whole and is never spliced onto the old part.
TEST_F(CDownloadManagerTest, AShortDownloadFailsAndResumesOnlyTheSameVersion) {
    struct Case {
        const char* path;
        bool changed;
    };
    const Case cases[] = {{"/same.bin", false}, {"/changed.bin", true}};
    const Data old = bytesOf(4000, 11), fresh = bytesOf(4000, 12);
    // Each path gets two replies in turn: v1 cut off after 1500 bytes, then the same or changed
    // body with its own ETag.
    for (const Case& c : cases)
        peer.script(
            "GET", c.path,
            std::vector<HttpReply>{
                HttpReply::ok(old).header("ETag", "\"v1\"").honourRange().closeAfterBody(1500),
                HttpReply::ok(c.changed ? fresh : old)
                    .header("ETag", c.changed ? "\"v2\"" : "\"v1\"")
                    .honourRange()});
    start();
    // The peer's request count runs on across both cases.
    size_t requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string u = url(c.path);
        const std::string name = std::string(c.path).substr(1);
        ASSERT_TRUE(add(u));
        // The cut-short first reply fails the download.
        ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 3); }));
        EXPECT_FALSE(recorder->heard(u, 4));
        EXPECT_EQ(stateOf(u), 3);
        // 1500 bytes are kept in the partial.
        EXPECT_EQ(CFileHelper::getFileSize(store() + "/" + name + ".bin"), 1500);
        requests += 1;
        ASSERT_TRUE(add(u));
        ASSERT_TRUE(waitFor([&] { return recorder->heard(u, 4); }));
        requests += 1;
        ASSERT_EQ(peer.requestCount(), requests);
        const HttpRequest resumed = peer.request(requests - 1);
        EXPECT_EQ(resumed.header("Range"), "bytes=1500-");
        // The resume carries the stored version in If-Range.
        EXPECT_EQ(resumed.header("If-Range"), "\"v1\"");
        // The changed case ends with the fresh body whole, the same case with the old one.
        EXPECT_EQ(readFile(store() + "/" + name), c.changed ? fresh : old);
        // The stored version is removed once the file is done.
        EXPECT_FALSE(FileManager::fileExists(
            CDownloadOperation::validatorPath(store() + "/" + name + ".bin")));
        expectInvariants();
    }
}

}  // namespace

namespace {

TEST_F(CDownloadManagerTest, ADownloadingURLIsFoundOnceAmongTheAsked) {
    // Stalls after 100 bytes, so the item stays downloading.
    peer.script("GET", "/held.bin", HttpReply::ok(bytesOf(5000, 21)).stallAfterBody(100));
    start();
    const std::string u = url("/held.bin");
    ASSERT_TRUE(add(u));
    // The URL appears once though asked twice, and the other URL not at all.
    EXPECT_EQ(manager->isExistSameDownloadingTasks({url("/other.bin"), u, u}),
              std::vector<std::string>{u});
    // Nothing found gives nullopt.
    EXPECT_EQ(manager->isExistSameDownloadingTasks({url("/other.bin")}), std::nullopt);
    peer.releaseStalls();
}

// An expander that claims every package and, the first time, holds its expansion until the
// test lets it go.
class HeldExpander : public CExpandDataPackageDelegate {
public:
    int32_t IsCanExpandDataPackage(const CMessageInstanceObj&) override { return 1; }
    // started is raised before the wait, so the test can see that the expansion has begun while it
    // is still held.
    int32_t ExpandingDataPackage(const CMessageInstanceObj&) override {
        std::unique_lock lock(m_mutex);
        ++m_started;
        m_changed.notify_all();
        // Holds here until release().
        m_changed.wait(lock, [&] { return m_released; });
        ++expanded;
        return 1;
    }
    bool started() {
        std::lock_guard lock(m_mutex);
        return m_started > 0;
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    std::atomic<int> expanded{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_started = 0;
    bool m_released = false;
};

TEST_F(CDownloadManagerTest, ClearingTheExpandersDuringAnExpansionStopsTheNextClaimant) {
    auto first = std::make_shared<HeldExpander>();
    auto second = std::make_shared<HeldExpander>();
    // second never holds.
    second->release();
    CDownloadManagerExpandDataPackage::Add({first, second});
    start();
    // A row built in memory with target type 4 and posted as a finish, with no download behind it.
    auto row = std::make_shared<CMessageInstanceObj>();
    row->setSzContent(url("/both.zip"));
    row->setNTargettype(4);
    NotificationCenter::defaultCenter().postNotificationName(CDownloadManager::kFinishNotification,
                                                             row);
    ASSERT_TRUE(waitFor([&] { return first->started(); }));
    auto registry =
        CDownloadManagerExpandDataPackageInternal::GetCDownloadManagerExpandDataPackageInternal();
    // ClearAll runs on its own thread, since the expansion it meets is held on another.
    std::thread clearing([] { CDownloadManagerExpandDataPackage::ClearAll(); });
    // Once the registry stops taking requests, the held expansion is let go.
    ASSERT_TRUE(waitFor([&] { return !registry->isCanRequest(); }));
    first->release();
    clearing.join();
    EXPECT_EQ(first->expanded.load(), 1);
    EXPECT_EQ(second->expanded.load(), 0) << "the walk stops once the registry is cleared";
    EXPECT_TRUE(registry->expanders().empty());
    // The will and did reports still come for the expansion that was running, with its result 1.
    ASSERT_TRUE(waitFor([&] { return recorder->expansions().size() == 2; }));
    EXPECT_EQ(recorder->expansions(), (std::vector<std::string>{"will " + url("/both.zip"),
                                                                "did " + url("/both.zip") + " 1"}));
}

}  // namespace
