// Simple downloads against the loopback HTTP peer over real TCP: files made and not made,
// the failure texts, the idle time-out on the manual clock, two tasks at a time, cancelling
// all, and the URL rewriting.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "CContext.h"
#include "CRequestChannelPoolShell.h"
#include "CSimpleDownloadManager.h"
#include "Clock.h"
#include "HttpPeer.h"
#include "RunLoop.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// What the manager's delegate heard, one line per call ("finished <url>", "error <text>", …).
class RecordingDelegate : public CSimpleDownloadManagerDelegate {
public:
    // The "finished" line carries the tag's URL, so the tests can tell which task ended.
    void simpleDownloadManagerFinishedDownload(CSimpleDownloadManager&,
                                               const CSimpleDownloadTaskTagPtr& tag) override {
        add("finished " + tag->URL());
    }
    void simpleDownloadManagerWillStartDownload(CSimpleDownloadManager&,
                                                const CSimpleDownloadTaskTagPtr&) override {
        add("will start");
    }
    void simpleDownloadManagerTagError(CSimpleDownloadManager&, const CSimpleDownloadTaskTagPtr&,
                                       const std::shared_ptr<NSError>& error) override {
        // Only the error's domain is recorded. The tests compare it whole, or by prefix when a
        // code follows it.
        add("error " + error->domain());
    }
    void simpleDownloadManagerDidStartDownload(CSimpleDownloadManager&,
                                               const CSimpleDownloadTaskTagPtr&) override {
        add("did start");
    }
    void simpleDownloadManagerCancelRequest(CSimpleDownloadManager&,
                                            const CSimpleDownloadTaskTagPtr&) override {
        add("cancelled");
    }
    void simpleDownloadManagerTagFileTotalSizeFileWrittenSize(CSimpleDownloadManager&,
                                                              const CSimpleDownloadTaskTagPtr&,
                                                              int64_t, int64_t written) override {
        // The byte count is kept under the same mutex as the event list. Only the latest count is
        // kept, so written() gives how far the running transfer has got.
        std::lock_guard lock(m_mutex);
        m_written = written;
    }
    std::optional<std::string> simpleDownloadManagerNeedEncryptURL(
        CSimpleDownloadManager&, const std::string& url) override {
        // When no rewrite is set, the delegate answers nullopt. As the rewriting test shows, the
        // process-wide block then decides the URL.
        return rewrite ? std::optional<std::string>(rewrite(url)) : std::nullopt;
    }

    std::vector<std::string> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    int64_t written() const {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    // Whether `count` events ending a task (finished or error) have come.
    bool waitForEnds(size_t count) {
        // A line counts as an end if it starts with "finished" or "error" (rfind at position 0 is
        // a prefix test). The run loop is driven until that many ends have come, with a limit of
        // 10.
        return RunLoop::main().runUntil(
            [&] {
                size_t ends = 0;
                for (const auto& e : events())
                    if (e.rfind("finished", 0) == 0 || e.rfind("error", 0) == 0) ++ends;
                return ends >= count;
            },
            10);
    }
    // Lets a test that runs several transfers in a row wait for a given byte count again without
    // seeing the previous transfer's value.
    void resetWritten() {
        std::lock_guard lock(m_mutex);
        m_written = 0;
    }
    // Gives the newest line that ends a task, or "" if no task has ended yet.
    std::string lastEnd() const {
        const auto all = events();
        for (auto e = all.rbegin(); e != all.rend(); ++e)
            if (e->rfind("finished", 0) == 0 || e->rfind("error", 0) == 0) return *e;
        return "";
    }

    std::function<std::string(const std::string&)> rewrite;

private:
    void add(std::string event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    mutable std::mutex m_mutex;
    std::vector<std::string> m_events;
    int64_t m_written = 0;
};

// A file that cannot be opened reads as an empty string.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SimpleDownloadTest : public ::testing::Test {
protected:
    // The setup order is the request channel pool, then its run loop, then the queue with the
    // recording delegate. The destructor undoes these in reverse order and clears the process-wide
    // URL block, so a test that set one does not pass it on to the next.
    SimpleDownloadTest() {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        manager->initDownloadQueue(delegate);
    }
    ~SimpleDownloadTest() override {
        manager->releaseDownloadQueue();
        CSimpleDownloadManager::operateNeedEncryptURLBlock({});
        CRequestChannelPoolShell::stopRequestRunLoop();
        CRequestChannelPoolShell::releaseRequestChannelPool();
    }

    std::string url(const std::string& path) const { return peer.baseURL() + path; }

    // Two transfers to "same.png": the first holds after 4 bytes of "AAAAAAAAAA"; the second,
    // answered with the reply given, is added then and has ended when this returns.
    fs::path secondTransferBesideAHeldOne(HttpReply second) {
        peer.script(
            "GET", "/same.png",
            std::vector<HttpReply>{HttpReply::ok(std::string_view("AAAAAAAAAA")).stallAfterBody(4),
                                   std::move(second)});
        const fs::path target = documents / "same.png";
        manager->addDownloadTask(url("/same.png"), target.string(), Value("first"));
        EXPECT_TRUE(peer.waitForStalls(1));
        // Waiting for 4 bytes written makes sure the second task is added while the first is
        // part-way through its body.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->written() == 4; }, 10));
        manager->addDownloadTask(url("/same.png"), target.string(), Value("second"));
        // Only the second transfer can end here, because the first stays held.
        EXPECT_TRUE(delegate->waitForEnds(1));
        return target;
    }

    // Lists the temporary directory, so tests can see which final and temporary files are left.
    std::vector<std::string> documentNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(documents.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    ManualClockScope clock;
    HttpPeer peer;
    TempDir documents;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<CSimpleDownloadManager> manager = std::make_shared<CSimpleDownloadManager>();
};

// An old file at the target is replaced. The body arrives in pieces, all 13 bytes of it, and no
// ".tmp" file remains. Before the transfer ends, the delegate hears "will start" and then "did
// start".
TEST_F(SimpleDownloadTest, ACompleteTransferPutsTheBodyAtThePathReplacingAnOldFile) {
    peer.script("GET", "/a.png", HttpReply::ok(std::string_view("picture bytes")).inPieces({4}));
    const fs::path target = documents / "a.png";
    std::ofstream(target) << "old";
    manager->addDownloadTask(url("/a.png"), target.string(), Value("mine"));
    ASSERT_TRUE(delegate->waitForEnds(1));
    EXPECT_EQ(delegate->lastEnd(), "finished " + url("/a.png"));
    EXPECT_EQ(contents(target), "picture bytes");
    EXPECT_FALSE(fs::exists(target.string() + ".tmp"));
    const auto events = delegate->events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "will start");
    EXPECT_EQ(events[1], "did start");
    EXPECT_EQ(delegate->written(), 13);
}

// For each failure, the last end must start with the expected text, and the target must not exist.
// Only the body cut short leaves a "<target>.tmp" behind. A case with an empty path skips the file
// checks.
TEST_F(SimpleDownloadTest, FailuresGiveTheirTextsAndLeaveNoTarget) {
    peer.script("GET", "/missing", HttpReply::status(404, "not here"));
    peer.script("GET", "/short", HttpReply::ok(std::string_view("0123456789")).closeAfterBody(4));
    peer.script("GET", "/closed", HttpReply::closeConnection());
    peer.script("GET", "/fine", HttpReply::ok(std::string_view("x")));
    struct Case {
        const char* name;
        std::string url;
        std::string path;
        std::string error;  // the text, or its beginning for connection errors
        bool temporaryFile;
    };
    // A path inside a folder that does not exist, so the file cannot be written.
    const std::string nowhere = (documents / "no such folder" / "f").string();
    const Case cases[] = {
        {"404", url("/missing"), (documents / "missing").string(), "error 网络错误 404", false},
        {"body shorter than announced", url("/short"), (documents / "short").string(),
         "error 网络连接错误：", true},
        {"connection closed", url("/closed"), (documents / "closed").string(),
         "error 网络连接错误：", false},
        {"nothing listening", "http://127.0.0.1:1/f", (documents / "refused").string(),
         "error 网络连接错误：", false},
        {"empty path", url("/fine"), "", "error 保存路径不存在", false},
        {"folder missing", url("/fine"), nowhere, "error 写文件失败！", false},
    };
    size_t ends = 0;
    for (const auto& c : cases) {
        manager->addDownloadTask(c.url, c.path, Value());
        ASSERT_TRUE(delegate->waitForEnds(++ends)) << c.name;
        // Connection errors append a code after the text, so only the prefix is compared.
        EXPECT_EQ(delegate->lastEnd().rfind(c.error, 0), 0u)
            << c.name << ": " << delegate->lastEnd();
        if (c.path.empty()) continue;
        EXPECT_FALSE(fs::exists(c.path)) << c.name;
        EXPECT_EQ(fs::exists(c.path + ".tmp"), c.temporaryFile) << c.name;
    }
}

// The transfer gets 3 bytes and then stalls. After 14 s of clock time it has still only started.
// The extra 1.5 s passes the 15 s idle limit, and the error text ends in -1001. The stalls are
// then released, so the peer is not left holding the connection.
TEST_F(SimpleDownloadTest, AStallOfFifteenSecondsIsAConnectionError) {
    peer.script("GET", "/slow", HttpReply::ok(std::string_view("0123456789")).stallAfterBody(3));
    manager->addDownloadTask(url("/slow"), (documents / "slow").string(), Value());
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->written() == 3; }, 10));
    Clock::advance(14.0);
    EXPECT_TRUE(delegate->events().back() == "did start");
    Clock::advance(1.5);
    ASSERT_TRUE(delegate->waitForEnds(1));
    EXPECT_EQ(delegate->lastEnd(), "error 网络连接错误：-1001");
    peer.releaseStalls();
}

// Two tasks run at once. The third is requested only when a slot frees. The same URL added twice
// is two transfers, each with its own path. A task counts as contained while it waits as well as
// while it runs.
TEST_F(SimpleDownloadTest, TwoRunAtATimeAndTheSameURLTwiceIsTwoTransfers) {
    peer.script("GET", "/same", HttpReply::ok(std::string_view("0123456789")).stallAfterBody(2));
    peer.script("GET", "/third", HttpReply::ok(std::string_view("3")));
    EXPECT_FALSE(manager->isContainDownloadURL(url("/same")));
    manager->addDownloadTask(url("/same"), (documents / "one").string(), Value());
    manager->addDownloadTask(url("/same"), (documents / "two").string(), Value());
    manager->addDownloadTask(url("/third"), (documents / "three").string(), Value());
    EXPECT_TRUE(manager->isContainDownloadURL(url("/same")));
    ASSERT_TRUE(peer.waitForStalls(2));
    EXPECT_EQ(peer.requestCount(), 2u);  // the third waits for a free slot
    EXPECT_TRUE(manager->isContainDownloadURL(url("/third")));
    peer.releaseStalls();
    ASSERT_TRUE(delegate->waitForEnds(3));
    EXPECT_EQ(contents(documents / "one"), "0123456789");
    EXPECT_EQ(contents(documents / "two"), "0123456789");
    EXPECT_EQ(contents(documents / "three"), "3");
    // A task leaves the manager when its run ends, just after its delegate call.
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&] {
            return !manager->isContainDownloadURL(url("/same")) &&
                   !manager->isContainDownloadURL(url("/third"));
        },
        10));
}

// A second transfer to a target while the first is held part-way: each writes a temporary
// file of its own, so each "finished" leaves that transfer's whole body at the path, and the
// first, finishing last, is not told of a failed write.
TEST_F(SimpleDownloadTest, TwoTransfersToOneTargetEachLeaveTheirWholeBody) {
    const fs::path target =
        secondTransferBesideAHeldOne(HttpReply::ok(std::string_view("BBBBBBBBBB")));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(delegate->lastEnd(), "finished " + url("/same.png"));
    EXPECT_EQ(contents(target), "BBBBBBBBBB");
    peer.releaseStalls();
    ASSERT_TRUE(delegate->waitForEnds(2));
    EXPECT_EQ(delegate->lastEnd(), "finished " + url("/same.png"));
    // The first transfer finishes last and puts its own whole body in place over the second one's.
    EXPECT_EQ(contents(target), "AAAAAAAAAA");
    // No temporary file is left behind.
    EXPECT_EQ(documentNames(), (std::vector<std::string>{"same.png"}));
}

// A second transfer to a target that fails leaves nothing of its own behind: its numbered
// temporary file goes, the first transfer's "<target>.tmp" stays with what arrived.
TEST_F(SimpleDownloadTest, ASecondTransferToOneTargetThatFailsLeavesNoFileOfItsOwn) {
    const fs::path target = secondTransferBesideAHeldOne(
        HttpReply::ok(std::string_view("BBBBBBBBBB")).closeAfterBody(3));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(delegate->lastEnd().rfind("error 网络连接错误：", 0), 0u) << delegate->lastEnd();
    // Only the held first transfer's "same.png.tmp" remains, after the failed second transfer's
    // numbered temporary file is removed.
    EXPECT_EQ(documentNames(), (std::vector<std::string>{"same.png.tmp"}));
    peer.releaseStalls();
    ASSERT_TRUE(delegate->waitForEnds(2));
    EXPECT_EQ(contents(target), "AAAAAAAAAA");
}

// Cancelling all removes the task from the manager at once, and the target is never made. The 6
// bytes that arrived stay in "<target>.tmp". The cancelled task reports nothing, and a new task
// afterwards finishes normally.
TEST_F(SimpleDownloadTest, CancellingAllKeepsWhatArrivedInTheTemporaryFileAndSaysNothing) {
    peer.script("GET", "/big", HttpReply::ok(std::string_view("0123456789")).stallAfterBody(6));
    const fs::path target = documents / "big";
    manager->addDownloadTask(url("/big"), target.string(), Value());
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->written() == 6; }, 10));
    const size_t heard = delegate->events().size();
    manager->cancelAllDownloadTask();
    EXPECT_FALSE(manager->isContainDownloadURL(url("/big")));
    peer.releaseStalls();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(contents(target.string() + ".tmp"), "012345");

    // The manager takes work again, and the cancelled task stayed silent.
    peer.script("GET", "/after", HttpReply::ok(std::string_view("after")));
    manager->addDownloadTask(url("/after"), (documents / "after").string(), Value());
    ASSERT_TRUE(delegate->waitForEnds(1));
    EXPECT_EQ(delegate->lastEnd(), "finished " + url("/after"));
    const auto events = delegate->events();
    // Only the events after the cancel are checked, so none of them may be a cancel report.
    for (size_t i = heard; i < events.size(); ++i) EXPECT_NE(events[i], "cancelled");
    EXPECT_EQ(contents(documents / "after"), "after");
}

// Terminating the manager (as its owner does when it goes away, directly or off the main
// thread) is cancelling all: the running transfers end at once and say nothing, and the manager
// still takes tasks afterwards.
TEST_F(SimpleDownloadTest, TerminatingTheManagerCancelsItsTasksAndItTakesTasksAgain) {
    // The run is repeated with terminateRequest called directly and with
    // terminateRequestAsyncComplete. Either way the stalled task is removed at once, keeps 4 bytes
    // in its ".tmp", never reports finishing or being cancelled, and a following task succeeds.
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronously" : "directly");
        const std::string path = async ? "/async" : "/direct";
        peer.script("GET", path, HttpReply::ok(std::string_view("0123456789")).stallAfterBody(4));
        const fs::path target = documents / path.substr(1);
        manager->addDownloadTask(url(path), target.string(), Value());
        ASSERT_TRUE(peer.waitForStalls(1));
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->written() == 4; }, 10));
        const size_t heard = delegate->events().size();
        if (async) {
            // Starts at -1 so the wait can tell "no answer yet" apart from a false result (0).
            std::atomic<int> answer{-1};
            manager->terminateRequestAsyncComplete([&](bool result) { answer = result ? 1 : 0; });
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.load() >= 0; }, 10));
            EXPECT_EQ(answer.load(), 1);
        } else {
            EXPECT_TRUE(manager->terminateRequest());
        }
        EXPECT_FALSE(manager->isContainDownloadURL(url(path)));
        peer.releaseStalls();
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(contents(target.string() + ".tmp"), "0123");

        const std::string next = path + "-next";
        peer.script("GET", next, HttpReply::ok(std::string_view("next")));
        manager->addDownloadTask(url(next), (documents / next.substr(1)).string(), Value());
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return delegate->lastEnd() == "finished " + url(next); }, 10));
        EXPECT_EQ(contents(documents / next.substr(1)), "next");
        const auto events = delegate->events();
        for (size_t i = heard; i < events.size(); ++i) {
            EXPECT_NE(events[i], "cancelled");
            EXPECT_NE(events[i], "finished " + url(path));
        }
        // Resets the byte count so the next pass's wait for 4 written bytes starts from 0.
        delegate->resetWritten();
    }
}

// The process-wide block always rewrites to /global. A delegate that gives a different URL wins. A
// delegate that gives back the same URL, or gives none, leaves the process-wide rewrite in force.
// The last request's path shows which one applied.
TEST_F(SimpleDownloadTest, TheDelegatesRewritingComesBeforeTheProcessWideOne) {
    peer.script("GET", "/delegate", HttpReply::ok(std::string_view("d")));
    peer.script("GET", "/global", HttpReply::ok(std::string_view("g")));
    CSimpleDownloadManager::operateNeedEncryptURLBlock(
        [&](const std::string&) { return url("/global"); });
    struct Case {
        const char* name;
        std::function<std::string(const std::string&)> rewrite;
        std::string fetched;
    };
    const Case cases[] = {
        {"delegate rewrites", [&](const std::string&) { return url("/delegate"); }, "/delegate"},
        {"delegate answers the same URL", [](const std::string& u) { return u; }, "/global"},
        {"delegate does not rewrite", nullptr, "/global"},
    };
    size_t ends = 0;
    for (const auto& c : cases) {
        delegate->rewrite = c.rewrite;
        manager->addDownloadTask(url("/asked"), (documents / "out").string(), Value());
        ASSERT_TRUE(delegate->waitForEnds(++ends)) << c.name;
        EXPECT_EQ(peer.request(peer.requestCount() - 1).path, c.fetched) << c.name;
    }
}

}  // namespace

namespace {

// A TLS peer uses a certificate from a test authority. Without that authority trusted, the
// download fails with a connection error whose code starts with -12, and nothing is written. Once
// the authority's file is added, the same URL downloads.
TEST_F(SimpleDownloadTest, ServerCertificatesAreVerified) {
    TestCertificateAuthority authority;
    HttpPeer tls(authority.issueLoopback());
    tls.script("GET", "/secure.jpg", HttpReply::ok(std::string_view("secure")));
    const std::string secureURL = tls.baseURL() + "/secure.jpg";

    // Without the authority the certificate is untrusted: nothing is written.
    manager->addDownloadTask(secureURL, (documents / "untrusted").string(), Value());
    ASSERT_TRUE(delegate->waitForEnds(1));
    EXPECT_EQ(delegate->lastEnd().rfind("error 网络连接错误：-12", 0), 0u) << delegate->lastEnd();
    EXPECT_FALSE(fs::exists(documents / "untrusted"));

    authority.writeCertificate((documents / "ca.pem").string());
    URLConnection::setAdditionalTrustedCAFile((documents / "ca.pem").string());
    manager->addDownloadTask(secureURL, (documents / "trusted").string(), Value());
    const bool ended = delegate->waitForEnds(2);
    // The extra trust file is cleared before the assertion, so an early return on failure still
    // leaves it unset for later tests.
    URLConnection::setAdditionalTrustedCAFile("");
    ASSERT_TRUE(ended);
    EXPECT_EQ(delegate->lastEnd(), "finished " + secureURL);
    EXPECT_EQ(contents(documents / "trusted"), "secure");
}

}  // namespace

namespace {

// With the request run loop stopped before any task is added, all three tasks fail with the
// connection-error text. No request reaches the peer, and each task still leaves the manager, so
// its slot is freed.
TEST_F(SimpleDownloadTest, ATaskStartedWhileThePoolIsStoppedFailsAndFreesItsSlot) {
    CRequestChannelPoolShell::stopRequestRunLoop();
    for (const char* name : {"one", "two", "three"})
        manager->addDownloadTask(url("/x"), (documents / name).string(), Value());
    ASSERT_TRUE(delegate->waitForEnds(3));
    for (const auto& e : delegate->events())
        if (e.rfind("error", 0) == 0) {
            EXPECT_EQ(e.rfind("error 网络连接错误：", 0), 0u) << e;
        }
    EXPECT_EQ(peer.requestCount(), 0u);
    EXPECT_TRUE(
        RunLoop::main().runUntil([&] { return !manager->isContainDownloadURL(url("/x")); }, 10));
}

}  // namespace

namespace {

// A helper is built and started directly, with the manager as its weak delegate. Cancelling that
// single request does reach the delegate as "cancelled" and sets the helper's cancelled status,
// unlike cancelling all. The target is not made, and the helper is taken out of the pool
// afterwards.
TEST_F(SimpleDownloadTest, ASingleCancelReachesTheDelegateAsACancel) {
    peer.script("GET", "/one", HttpReply::ok(std::string_view("0123456789")).stallAfterBody(4));
    const fs::path target = documents / "one";
    auto helper = CSimpleDownloadHelper::initWithUrl(
        url("/one"), target.string(), std::weak_ptr<CSimpleDownloadHelperDelegate>(manager));
    ASSERT_TRUE(CRequestChannelPoolShell::addRequestChannel([helper] { return helper; }));
    manager->requestQueuePoolAsyncComplete([helper] { helper->startReceiveWaitUntilDone(); });
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->written() == 4; }, 10));
    helper->cancelRequest();
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return !delegate->events().empty() && delegate->events().back() == "cancelled"; },
        10));
    EXPECT_EQ(helper->netStatus(), CSimpleDownloadHelper::kStatusCancelled);
    EXPECT_FALSE(fs::exists(target));
    peer.releaseStalls();
    CRequestChannelPoolShell::removeRequestChannel([helper] { return helper; });
}

}  // namespace

namespace {

// The held transfer stalls after 2 bytes, and the silent one never answers. The third task waits
// until the held one ends and then takes its slot. Two ends are expected, while the silent task is
// still contained and its target still absent.
TEST_F(SimpleDownloadTest, TheThirdTaskTakesTheSlotOfTheFirstToEnd) {
    peer.script("GET", "/held", HttpReply::ok(std::string_view("0123456789")).stallAfterBody(2));
    peer.script("GET", "/silent", HttpReply::never());
    peer.script("GET", "/third", HttpReply::ok(std::string_view("3")));
    manager->addDownloadTask(url("/held"), (documents / "held").string(), Value());
    manager->addDownloadTask(url("/silent"), (documents / "silent").string(), Value());
    manager->addDownloadTask(url("/third"), (documents / "third").string(), Value());
    ASSERT_TRUE(peer.waitForStalls(1));
    ASSERT_TRUE(peer.waitForRequests(2));
    EXPECT_EQ(peer.requestCount(), 2u);
    // The second still runs: only the end of the first lets the third start.
    peer.releaseStalls();
    ASSERT_TRUE(delegate->waitForEnds(2));
    EXPECT_EQ(contents(documents / "held"), "0123456789");
    EXPECT_EQ(contents(documents / "third"), "3");
    EXPECT_TRUE(manager->isContainDownloadURL(url("/silent")));
    EXPECT_FALSE(fs::exists(documents / "silent"));
}

// Each malformed or unsupported URL ends with the connection-error text, writes no file, and never
// reaches the peer.
TEST_F(SimpleDownloadTest, MalformedURLsFailWithAConnectionError) {
    size_t ends = 0;
    for (const char* bad : {"not a url", "http://", "http://[::1/x", "gopher://host/x"}) {
        manager->addDownloadTask(bad, (documents / "bad").string(), Value());
        ASSERT_TRUE(delegate->waitForEnds(++ends)) << bad;
        EXPECT_EQ(delegate->lastEnd().rfind("error 网络连接错误：", 0), 0u)
            << bad << ": " << delegate->lastEnd();
        EXPECT_FALSE(fs::exists(documents / "bad")) << bad;
    }
    EXPECT_EQ(peer.requestCount(), 0u);
}

// The first configured file address serves full files and the second serves thumbnails. A
// default-path download lands in "SimpleDownload" under the enterprise folder. With the addresses
// cleared, no file task is added. With no enterprise folder, or no context at all, the store path
// is empty, the task fails with the missing-path text, and nothing is made at the file system
// root.
TEST_F(SimpleDownloadTest, FileServerPathsAreFetchedFromTheConfiguredAddresses) {
    CContext::clearContext();
    CContext::GetContext()->update([&](CContextFields& f) {
        f.fileHTTPaddress = {url("/files"), url("/thumbs")};
        f.m_szUserdefaulteppath = documents.str();
    });
    peer.script("GET", "/files/report.pdf",
                HttpReply::ok(std::string_view("pdf")).stallAfterBody(1));
    peer.script("GET", "/thumbs/report.pdf", HttpReply::ok(std::string_view("thumb")));
    peer.script("GET", "/x/logo.png", HttpReply::ok(std::string_view("logo")));
    manager->downloadFileWithStorePath("report.pdf", (documents / "full").string(), Value());
    ASSERT_TRUE(peer.waitForStalls(1));
    // A running full-file download does not count as a thumbnail download of the same name.
    EXPECT_TRUE(manager->isContainDownloadFile("report.pdf"));
    EXPECT_FALSE(manager->isContainDownloadThumbImageFile("report.pdf"));
    peer.releaseStalls();
    ASSERT_TRUE(delegate->waitForEnds(1));
    manager->downloadThumbImageFileWithStorePath("report.pdf", (documents / "small").string(),
                                                 Value());
    ASSERT_TRUE(delegate->waitForEnds(2));
    EXPECT_EQ(contents(documents / "full"), "pdf");
    EXPECT_EQ(contents(documents / "small"), "thumb");

    manager->addDownloadTaskInDefaultPathWithAttachment(url("/x/logo.png"), Value());
    ASSERT_TRUE(delegate->waitForEnds(3));
    EXPECT_EQ(contents(documents / "SimpleDownload" / "logo.png"), "logo");

    // Without the addresses nothing is fetched.
    CContext::GetContext()->update([](CContextFields& f) { f.fileHTTPaddress.clear(); });
    manager->downloadFileWithStorePath("report.pdf", (documents / "none").string(), Value());
    EXPECT_FALSE(manager->isContainDownloadFile("report.pdf"));
    EXPECT_FALSE(manager->isContainDownloadThumbImageFile("report.pdf"));

    // Without an enterprise folder there is no store path: the task fails for want of one,
    // and nothing is made at the root of the file system; without a context at all as well.
    CContext::GetContext()->update([](CContextFields& f) { f.m_szUserdefaulteppath.clear(); });
    EXPECT_EQ(CSimpleDownloadManager::currentSimpleDownloadManagerStorePath(), "");
    manager->addDownloadTaskInDefaultPathWithAttachment(url("/x/logo.png"), Value());
    ASSERT_TRUE(delegate->waitForEnds(4));
    EXPECT_EQ(delegate->lastEnd(), "error 保存路径不存在");
    CContext::releaseContext();
    EXPECT_EQ(CSimpleDownloadManager::currentSimpleDownloadManagerStorePath(), "");
    manager->addDownloadTaskInDefaultPathWithAttachment(url("/x/logo.png"), Value());
    ASSERT_TRUE(delegate->waitForEnds(5));
    EXPECT_EQ(delegate->lastEnd(), "error 保存路径不存在");
    EXPECT_FALSE(fs::exists("/SimpleDownload"));
}

}  // namespace
