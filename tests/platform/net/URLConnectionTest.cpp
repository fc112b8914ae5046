// URL connections against the loopback HTTP(S) peer, on a run-loop thread of their own.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "HangGuard.h"
#include "HttpPeer.h"
#include "RunLoop.h"
#include "TestSupport.h"
#include "URLConnection.h"

namespace {

// Records what a connection tells, in order; waits for the end for real, with a generous cap.
class Recorder : public URLConnectionDelegate {
public:
    // Every callback takes the mutex and goes through note, which records the event, marks any
    // delivery off the loop thread and wakes the waiters.
    explicit Recorder(RunLoop& loop) : m_loop(loop) {}

    void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& response) override {
        std::lock_guard lock(m_mutex);
        note("response");
        m_response = response;
    }
    void connectionDidReceiveData(URLConnection&, const Data& data) override {
        std::lock_guard lock(m_mutex);
        // Consecutive data deliveries share one "data" entry, so the event list compares with
        // kCompleted however the body was split; m_pieces still counts each delivery.
        if (m_events.empty() || m_events.back() != "data") note("data");
        m_body.insert(m_body.end(), data.begin(), data.end());
        ++m_pieces;
    }
    void connectionDidFinishLoading(URLConnection&) override {
        std::lock_guard lock(m_mutex);
        note("finished");
    }
    void connectionDidFailWithError(URLConnection&,
                                    const std::shared_ptr<NSError>& error) override {
        std::lock_guard lock(m_mutex);
        note("failed");
        m_error = error;
    }

    // Until the connection has finished or failed (the limit only ends a hang).
    bool waitEnd() {
        std::unique_lock lock(m_mutex);
        // True once the last event is "finished" or "failed"; false only if the cap ends the wait.
        return hangguard::waitOn(m_changed, lock, [&] {
            return !m_events.empty() &&
                   (m_events.back() == "finished" || m_events.back() == "failed");
        });
    }
    std::vector<std::string> events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    HTTPURLResponse response() {
        std::lock_guard lock(m_mutex);
        return m_response;
    }
    std::string body() {
        std::lock_guard lock(m_mutex);
        return std::string(m_body.begin(), m_body.end());
    }
    size_t bodyLength() {
        std::lock_guard lock(m_mutex);
        return m_body.size();
    }
    int64_t errorCode() {
        std::lock_guard lock(m_mutex);
        // 0 here, and an empty domain below, mean no error was reported.
        return m_error ? m_error->code() : 0;
    }
    std::string errorDomain() {
        std::lock_guard lock(m_mutex);
        return m_error ? m_error->domain() : "";
    }
    bool offLoop() {
        std::lock_guard lock(m_mutex);
        return m_offLoop;
    }

private:
    void note(const char* event) {
        if (!m_loop.isCurrent()) m_offLoop = true;
        m_events.emplace_back(event);
        m_changed.notify_all();
    }

    RunLoop& m_loop;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    HTTPURLResponse m_response;
    Data m_body;
    size_t m_pieces = 0;
    std::shared_ptr<NSError> m_error;
    bool m_offLoop = false;
};

// A whole exchange: one response, the body in one or more data deliveries, then the finish.
const std::vector<std::string> kCompleted = {"response", "data", "finished"};

class URLConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { m_thread.start(); }
    // The loop's thread ends with the test: a thread left running (detached) could still be
    // inside the TLS library when the process exits and the library frees its locks.
    void TearDown() override { m_thread.stop(); }

    RunLoop& loop() { return m_thread.runLoop(); }

    // The recorder is made per connection and bound to the thread's loop, and the connection is
    // scheduled on that loop before start, so every callback is expected there. The caller holds
    // the returned connection for the rest of the test.
    std::shared_ptr<URLConnection> start(URLRequest request, std::shared_ptr<Recorder>& recorder) {
        recorder = std::make_shared<Recorder>(loop());
        auto connection = URLConnection::create(std::move(request), recorder);
        connection->scheduleInRunLoop(loop(), RunLoopMode::Default);
        EXPECT_TRUE(connection->start());
        return connection;
    }

    static URLRequest get(const std::string& url) {
        // Every request skips local caches and times out after 30 seconds, the limit the time-out
        // test crosses.
        return URLRequest(url, URLRequest::CachePolicy::ReloadIgnoringLocalCacheData, 30);
    }

    ManualClockScope m_clock;
    RunLoopThread m_thread{"url connection test"};
};

TEST_F(URLConnectionTest, PostSendsMethodHeadFieldsAndBodyAndTellsEventsInOrderOnTheLoop) {
    HttpPeer peer;
    // The peer answers POST /api/echo with an 8-character JSON body and one extra header.
    peer.script("POST", "/api/echo", HttpReply::ok("{\"ok\":1}").header("X-Reply", "yes"));
    URLRequest request = get(peer.baseURL() + "/api/echo");
    request.setHTTPMethod("POST");
    // Set in lower case, the field is checked below as Content-Type at the peer.
    request.setValueForHTTPHeaderField("application/json", "content-type");
    request.setValueForHTTPHeaderField("first", "X-One");
    request.setValueForHTTPHeaderField("second", "x-one");  // replaces, whatever the case
    request.setHTTPBody(Data{'{', '}'});
    std::shared_ptr<Recorder> recorder;
    auto connection = start(request, recorder);
    ASSERT_TRUE(recorder->waitEnd());

    EXPECT_EQ(recorder->events(), kCompleted);
    EXPECT_FALSE(recorder->offLoop());
    EXPECT_EQ(recorder->response().statusCode, 200);
    // 8 is the length of {"ok":1}, as the reply announces it.
    EXPECT_EQ(recorder->response().expectedContentLength, 8);
    EXPECT_EQ(recorder->response().valueForHTTPHeaderField("x-reply"), "yes");
    EXPECT_EQ(recorder->body(), "{\"ok\":1}");
    ASSERT_EQ(peer.requestCount(), 1u);
    HttpRequest seen = peer.request(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/api/echo");
    EXPECT_EQ(seen.bodyText(), "{}");
    EXPECT_EQ(seen.header("X-One"), "second");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // Nothing the request did not ask for.
    EXPECT_FALSE(seen.header("Accept-Encoding"));
    EXPECT_FALSE(seen.header("Expect"));
}

TEST_F(URLConnectionTest, BodiesArriveWholeWhateverTheirEncoding) {
    // A 50000-byte body gives each encoding real work: split into pieces of 7, 100 and 3000 bytes,
    // gzipped, chunked, or gzipped and chunked.
    const std::string text(50000, 'x');
    struct Case {
        const char* name;
        HttpReply reply;
    };
    std::vector<Case> cases = {
        {"plain in pieces", HttpReply::ok(text).inPieces({7, 100, 3000})},
        {"gzip", HttpReply::ok(text).gzipped()},
        {"chunked", HttpReply::ok(text).chunked()},
        {"gzip chunked", HttpReply::ok(text).gzipped().chunked()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer;
        peer.script("GET", "/file", c.reply);
        URLRequest request = get(peer.baseURL() + "/file");
        // Only with this field may the peer compress; either way the recorder must end up with the
        // decoded text.
        request.setValueForHTTPHeaderField("gzip", "Accept-Encoding");
        std::shared_ptr<Recorder> recorder;
        auto connection = start(request, recorder);
        ASSERT_TRUE(recorder->waitEnd());
        EXPECT_EQ(recorder->events(), kCompleted);
        EXPECT_EQ(recorder->body(), text);
        EXPECT_EQ(peer.request(0).header("Accept-Encoding"), "gzip");
    }
}

TEST_F(URLConnectionTest, StatusesAreToldNotFailed) {
    HttpPeer peer;
    // A 401 is an answer, not a failure: the connection reports the response, its body and the
    // finish.
    peer.script("GET", "/secret", HttpReply::status(401, "no"));
    std::shared_ptr<Recorder> recorder;
    auto connection = start(get(peer.baseURL() + "/secret"), recorder);
    ASSERT_TRUE(recorder->waitEnd());
    EXPECT_EQ(recorder->events(), kCompleted);
    EXPECT_EQ(recorder->response().statusCode, 401);
    EXPECT_EQ(HTTPURLResponse::localizedStringForStatusCode(401), "unauthorized");
}

TEST_F(URLConnectionTest, BrokenExchangesFailWithTheirCode) {
    struct Case {
        const char* name;
        HttpReply reply;
        int64_t code;
    };
    std::vector<Case> cases = {
        {"cut short", HttpReply::ok(std::string(10000, 'y')).closeAfterBody(100),
         kNSURLErrorNetworkConnectionLost},
        {"broken chunked", HttpReply::ok(std::string(10000, 'y')).brokenChunked(),
         kNSURLErrorNetworkConnectionLost},
        {"closed without answer", HttpReply::closeConnection(), kNSURLErrorNetworkConnectionLost},
        {"announced too large", HttpReply::ok().generatedBody(kURLMaxBodyLength + 1),
         kNSURLErrorDataLengthExceedsMaximum},
        {"chunked too large", HttpReply::ok().generatedBody(kURLMaxBodyLength + 1).chunked(),
         kNSURLErrorDataLengthExceedsMaximum},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer;
        peer.script("GET", "/x", c.reply);
        std::shared_ptr<Recorder> recorder;
        auto connection = start(get(peer.baseURL() + "/x"), recorder);
        ASSERT_TRUE(recorder->waitEnd());
        // Only the last event is checked, since a response or data may come before the failure;
        // the body kept must never exceed the limit.
        EXPECT_EQ(recorder->events().back(), "failed");
        EXPECT_EQ(recorder->errorDomain(), NSURLErrorDomain);
        EXPECT_EQ(recorder->errorCode(), c.code);
        EXPECT_LE(recorder->bodyLength(), kURLMaxBodyLength);
    }
}

TEST_F(URLConnectionTest, RefusedConnectionFails) {
    int port;
    {
        // The peer is destroyed at the end of the block, so nothing listens on its port when the
        // connection tries it.
        HttpPeer closed;
        port = closed.port();
    }
    std::shared_ptr<Recorder> recorder;
    auto connection = start(get("http://127.0.0.1:" + std::to_string(port) + "/"), recorder);
    ASSERT_TRUE(recorder->waitEnd());
    EXPECT_EQ(recorder->events(), std::vector<std::string>{"failed"});
    EXPECT_EQ(recorder->errorCode(), kNSURLErrorCannotConnectToHost);
}

TEST_F(URLConnectionTest, SilentServerTimesOutOnTheDispatchClock) {
    HttpPeer peer;
    peer.script("GET", "/slow", HttpReply::never());
    std::shared_ptr<Recorder> recorder;
    auto connection = start(get(peer.baseURL() + "/slow"), recorder);
    // Waiting until the peer has the request means the exchange is under way before the clock
    // moves.
    ASSERT_TRUE(peer.waitForRequests(1));
    // Time here is only what the manual clock says: 29.5 seconds is still inside the 30-second
    // limit, and the next 0.5 reaches it, so the time-out comes with no real waiting.
    Clock::advance(29.5);
    EXPECT_TRUE(recorder->events().empty());
    Clock::advance(0.5);
    ASSERT_TRUE(recorder->waitEnd());
    EXPECT_EQ(recorder->events(), std::vector<std::string>{"failed"});
    EXPECT_EQ(recorder->errorCode(), kNSURLErrorTimedOut);
}

TEST_F(URLConnectionTest, CancelledConnectionTellsNothingMore) {
    HttpPeer peer;
    peer.script("GET", "/slow", HttpReply::never());
    std::shared_ptr<Recorder> recorder;
    auto connection = start(get(peer.baseURL() + "/slow"), recorder);
    ASSERT_TRUE(peer.waitForRequests(1));
    // The cancel comes while the peer never answers; advancing 60 seconds passes the 30-second
    // limit, and that time-out must not be reported either.
    connection->cancel();
    Clock::advance(60);
    // A block on the loop after the cancellation's own: once it ran, nothing is pending.
    std::mutex m;
    std::condition_variable cv;
    bool passed = false;
    // perform queues this block behind the cancellation's own work on the loop, so once it has
    // run, any event the cancellation could cause has been delivered.
    loop().perform([&] {
        std::lock_guard lock(m);
        passed = true;
        cv.notify_all();
    });
    std::unique_lock lock(m);
    ASSERT_TRUE(hangguard::waitOn(cv, lock, [&] { return passed; }));
    EXPECT_TRUE(recorder->events().empty());
    // A cancelled connection cannot be started again.
    EXPECT_FALSE(connection->start());
}

// Connections share a loop and reuse the socket numbers the others gave back; one that is
// cancelled while the others wait leaves their sockets watched.
TEST_F(URLConnectionTest, ConnectionsOnOneLoopEachHearTheirOwnAnswer) {
    HttpPeer peer;
    peer.script("GET", "/held", HttpReply::ok("held answer").stallAfterBody(4));
    peer.script("GET", "/quick", HttpReply::ok("quick answer"));
    peer.script("GET", "/never", HttpReply::never());
    std::shared_ptr<Recorder> first, second, third, fourth;
    auto held = start(get(peer.baseURLWithLocalhost() + "/held"), first);
    // Waiting for the stall keeps the first connection open while the others run on the same loop.
    ASSERT_TRUE(peer.waitForStalls(1));
    auto quick = start(get(peer.baseURLWithLocalhost() + "/quick"), second);
    ASSERT_TRUE(second->waitEnd());
    EXPECT_EQ(second->body(), "quick answer");
    auto never = start(get(peer.baseURLWithLocalhost() + "/never"), third);
    // All three requests reached the peer before one of them is cancelled.
    ASSERT_TRUE(peer.waitForRequests(3));
    // Ending this one leaves the others' sockets watched.
    never->cancel();
    // A fourth connection after the cancel still gets its answer, and the held one finishes once
    // released, so the cancel did not stop the others' sockets being watched.
    auto last = start(get(peer.baseURLWithLocalhost() + "/quick"), fourth);
    ASSERT_TRUE(fourth->waitEnd());
    EXPECT_EQ(fourth->events(), kCompleted);
    peer.releaseStalls();
    ASSERT_TRUE(first->waitEnd());
    EXPECT_EQ(first->events(), kCompleted);
    EXPECT_EQ(first->body(), "held answer");
}

TEST_F(URLConnectionTest, TlsTrustsTheConfiguredAuthorityAndVerifiesChainAndName) {
    TempDir dir;
    TestCertificateAuthority ca;
    TestCertificateAuthority otherCA("Other Test CA");
    // The authority's certificate goes into a temporary file that is added to the trusted set for
    // the connections below.
    const std::string caFile = (dir / "ca.pem").string();
    ca.writeCertificate(caFile);
    URLConnection::setAdditionalTrustedCAFile(caFile);
    struct Case {
        const char* name;
        TlsIdentity identity;
        bool byName;
        int64_t code;  // 0: the exchange completes
    };
    // Certificates from ca for the loopback address pass both by address and by localhost; one
    // from another authority, or one issued only for another name, fails as untrusted.
    std::vector<Case> cases = {
        {"trusted, by address", ca.issueLoopback(), false, 0},
        {"trusted, by name", ca.issueLoopback(), true, 0},
        {"another authority", otherCA.issueLoopback(), false,
         kNSURLErrorServerCertificateUntrusted},
        {"wrong host name", ca.issue({"elsewhere.invalid"}, {}), true,
         kNSURLErrorServerCertificateUntrusted},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpPeer peer(c.identity);
        peer.script("GET", "/hello", HttpReply::ok("hi"));
        std::shared_ptr<Recorder> recorder;
        auto connection = start(
            get((c.byName ? peer.baseURLWithLocalhost() : peer.baseURL()) + "/hello"), recorder);
        ASSERT_TRUE(recorder->waitEnd());
        if (c.code == 0) {
            EXPECT_EQ(recorder->events(), kCompleted);
            EXPECT_EQ(recorder->body(), "hi");
        } else {
            EXPECT_EQ(recorder->events(), std::vector<std::string>{"failed"});
            EXPECT_EQ(recorder->errorCode(), c.code);
            // A rejected certificate ends the exchange before any HTTP request reaches the peer.
            EXPECT_EQ(peer.requestCount(), 0u);
        }
    }
    // Clears the extra trust so later tests start without it.
    URLConnection::setAdditionalTrustedCAFile("");
}

TEST(URLRequestTest, EscapesTextAsUtf8AndKeepsReservedCharacters) {
    // A space becomes %20, non-ASCII text is escaped byte by byte in UTF-8, and the reserved
    // characters and the existing %20 are kept as they are.
    EXPECT_EQ(percentEscapeURL("http://h/a b/路?q=1&r=%20"), "http://h/a%20b/%E8%B7%AF?q=1&r=%20");
}

}  // namespace
