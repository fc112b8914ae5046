// The XMPP stream against a real prosody on 127.0.0.1: the order of its events, STARTTLS with
// certificate checks, authentication, stanzas both ways and the "conflict" stream error.

#include "XMPPStream.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <vector>

#include "Clock.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "ProsodyServer.h"
#include "RunLoop.h"
#include "XmppScriptPeer.h"

namespace {

// The password of both accounts added in SetUp. Each delegate starts with it, so authentication
// succeeds unless a test overwrites the delegate's password.
constexpr const char* kPassword = "482915";

// Records each event by name, on the thread it came on.
class RecordingDelegate : public XMPPStreamDelegate {
public:
    // Event names in the order they arrived. Tests compare the whole list, or search it with
    // saw().
    std::vector<std::string> events;
    std::vector<XMPPElement> messages;
    // Filled by xmppStreamDidDisconnect. It stays empty when the disconnect carried no error, as
    // after a local disconnect() in the first test.
    std::optional<std::string> disconnectError;
    std::string peerName;  // set in "will secure"
    std::string password = kPassword;
    // Starts true and turns false for good once any event runs off the main thread, because note()
    // ANDs the check into it.
    bool onMainOnly = true;

    void note(const std::string& event) {
        onMainOnly = onMainOnly && isMainThread();
        events.push_back(event);
    }
    bool saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    void xmppStreamSocketDidConnect(XMPPStream&) override { note("socket"); }
    // Copies peerName into the TLS settings before the handshake, so each certificate case picks
    // the name the server's certificate is checked against.
    void xmppStreamWillSecureWithSettings(XMPPStream&, XMPPTLSSettings& settings) override {
        note("will secure");
        settings.peerName = peerName;
    }
    void xmppStreamDidSecure(XMPPStream&) override { note("secured"); }
    // Authentication starts inside the connected callback, so a test only has to start the
    // connection. The outcome comes back as "authenticated" or "not authenticated".
    void xmppStreamDidConnect(XMPPStream& stream) override {
        note("connected");
        stream.authenticateWithPassword(password);
    }
    void xmppStreamDidAuthenticate(XMPPStream& stream) override {
        note("authenticated");
        stream.sendElement(XMPPElement("presence"));
    }
    void xmppStreamDidNotAuthenticate(XMPPStream&, const XMPPElement&) override {
        note("not authenticated");
    }
    void xmppStreamDidReceiveMessage(XMPPStream&, const XMPPElement& message) override {
        note("message");
        messages.push_back(message);
    }
    void xmppStreamDidReceivePresence(XMPPStream&, const XMPPElement&) override {
        note("presence");
    }
    void xmppStreamDidReceiveError(XMPPStream&, const XMPPElement& error) override {
        // Names the error by its first child element, so a conflict error is recorded as "stream
        // error conflict". An error with no children gives "stream error " with a trailing space.
        note("stream error " + (error.children().empty() ? "" : error.children()[0]->name()));
    }
    void xmppStreamDidDisconnect(XMPPStream&, const std::optional<std::string>& error) override {
        note("disconnected");
        disconnectError = error;
    }
};

class XMPPStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // variant() picks the kind of server, so PlainXMPPStreamTest runs this same fixture
        // against a server without TLS.
        server = ProsodyServer::shared(variant());
        ASSERT_NE(server, nullptr);
        // Both accounts are added for every test, but TearDown removes only the user's account.
        server->addAccount(user, kPassword);
        server->addAccount("pusher", kPassword);
        stream = XMPPStream::create();
        stream->addDelegate(delegate, DispatchQueue::main());
        stream->setHostName("127.0.0.1");
        stream->setHostPort(server->port());
        stream->setMyJID(user + "@" + server->host() + "/" + user);
        stream->setCAFile(server->caFile());
        // Matches the host name the stream dials, which the first certificate case shows is
        // accepted.
        delegate->peerName = "127.0.0.1";
    }
    void TearDown() override {
        // Events still on their way are dropped with the stream.
        stream->disconnect();
        stream.reset();
        // Runs the work already queued on the main loop before the next test starts.
        RunLoop::main().runPending();
        if (server) server->removeAccount(user);
    }
    virtual ProsodyServer::Variant variant() const { return ProsodyServer::Variant::TLS; }

    // Runs the main loop (virtual time standing still while the server answers) until the
    // condition holds.
    bool until(const std::function<bool()>& condition) {
        ExternalWork serverAnswers;
        // Answers runUntil's result. Some callers assert it and others only wait.
        return RunLoop::main().runUntil(condition, 30);
    }
    // Stops waiting on the expected event or on a disconnect, whichever comes first. On failure it
    // reports the disconnect error and the last 12 lines of the server log.
    bool connectAndWait(const std::string& last) {
        EXPECT_TRUE(stream->connectWithTimeout(-1));
        until([&] { return delegate->saw(last) || delegate->saw("disconnected"); });
        if (delegate->saw(last)) return true;
        ADD_FAILURE() << "no " << last << "; " << delegate->disconnectError.value_or("") << "\n"
                      << server->logTail(12);
        return false;
    }

    ManualClockScope clock;
    ProsodyServer* server = nullptr;
    std::string user = "1001";
    std::shared_ptr<XMPPStream> stream;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(XMPPStreamTest, EventsComeInOrderOnTheMainQueueAndMessagesArrive) {
    ASSERT_TRUE(connectAndWait("authenticated")) << server->logTail();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"socket", "will secure", "secured",
                                                          "connected", "authenticated"}));
    EXPECT_FALSE(stream->isDisconnected());
    // A second connect on an open stream returns false.
    EXPECT_FALSE(stream->connectWithTimeout(-1));  // one connection at a time

    XmppPusher pusher(*server, "pusher", kPassword);
    ASSERT_TRUE(pusher.connected());
    // The third argument comes back as the text of properties/property/value in the received
    // message, as checked below.
    pusher.sendChat(stream->myJID(), "aGVsbG8=", "2");
    ASSERT_TRUE(pusher.flush());
    ASSERT_TRUE(until([&] { return !delegate->messages.empty(); }));
    const XMPPElement& message = delegate->messages[0];
    EXPECT_TRUE(message.isChatMessageWithBody());
    EXPECT_EQ(message.body(), "aGVsbG8=");
    auto properties = message.elementForName("properties");
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->elementForName("property")->elementForName("value")->stringValue(), "2");
    // Checked after the message arrived, so every event up to and including it counts.
    EXPECT_TRUE(delegate->onMainOnly);

    stream->disconnect();
    // isDisconnected turns true at once. The "disconnected" event still has to come through the
    // main loop.
    EXPECT_TRUE(stream->isDisconnected());
    ASSERT_TRUE(until([&] { return delegate->saw("disconnected"); }));
    // A disconnect the client asked for carries no error.
    EXPECT_FALSE(delegate->disconnectError.has_value());
}

TEST_F(XMPPStreamTest, AWrongPasswordIsNotAuthenticatedAndTheStreamStaysOpen) {
    // Any password other than kPassword makes the server refuse.
    delegate->password = "000000";
    ASSERT_TRUE(connectAndWait("not authenticated")) << server->logTail();
    EXPECT_FALSE(delegate->saw("authenticated"));
    // A failed authentication leaves the stream connected, and the delegate does not try again.
    EXPECT_FALSE(stream->isDisconnected());
    EXPECT_FALSE(stream->isAuthenticated());
}

TEST_F(XMPPStreamTest, CertificateChecks) {
    struct Case {
        const char* name;
        std::string caFile;
        std::string peerName;
        bool accepted;
    };
    // Only the first two cases are accepted: the server's own CA, with either the address or the
    // JID's domain as the name.
    const std::vector<Case> cases = {
        {"the host name as peer", server->caFile(), "127.0.0.1", true},
        {"no peer name: the JID's domain", server->caFile(), "", true},
        {"another CA", server->foreignCAFile(), "127.0.0.1", false},
        {"a name the certificate lacks", server->caFile(), "other.example", false},
        {"no CA file: the system's store only", "", "127.0.0.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own recorder and stream. The fixture's stream stays unconnected in
        // this test.
        auto recorder = std::make_shared<RecordingDelegate>();
        recorder->peerName = c.peerName;
        auto s = XMPPStream::create();
        s->addDelegate(recorder, DispatchQueue::main());
        s->setHostName("127.0.0.1");
        s->setHostPort(server->port());
        s->setMyJID(user + "@" + server->host() + "/" + user);
        s->setCAFile(c.caFile);
        ASSERT_TRUE(s->connectWithTimeout(-1));
        // Waits for either outcome. A rejected certificate must end in "disconnected" without
        // authenticating.
        ASSERT_TRUE(
            until([&] { return recorder->saw("authenticated") || recorder->saw("disconnected"); }));
        if (c.accepted) {
            EXPECT_TRUE(recorder->saw("secured"));
            s->disconnect();
            // Lets the disconnect finish before `s` goes out of scope and the next case starts.
            until([&] { return recorder->saw("disconnected"); });
        } else {
            // Never on in plain text: no "secured", no "connected", an error.
            EXPECT_FALSE(recorder->saw("secured"));
            EXPECT_FALSE(recorder->saw("connected"));
            EXPECT_TRUE(recorder->disconnectError.has_value());
            EXPECT_TRUE(s->isDisconnected());
        }
    }
}

TEST_F(XMPPStreamTest, ASecondLoginOfTheSameFullJIDEndsTheStreamWithConflict) {
    ASSERT_TRUE(connectAndWait("authenticated")) << server->logTail();
    // Logs in as the same user with the same resource (the last argument), so its full JID equals
    // the stream's. The stream is then expected to get the conflict error and be disconnected.
    XmppPusher rival(*server, user, kPassword, user);
    ASSERT_TRUE(rival.connected());
    ASSERT_TRUE(until([&] { return delegate->saw("disconnected"); }));
    EXPECT_TRUE(delegate->saw("stream error conflict"));
    EXPECT_TRUE(delegate->disconnectError.has_value());
}

TEST_F(XMPPStreamTest, ARemovedDelegateHearsNothingMore) {
    ASSERT_TRUE(connectAndWait("authenticated"));
    // Removal goes by raw pointer, while the fixture keeps owning the delegate through its
    // shared_ptr.
    stream->removeDelegate(delegate.get());
    // The count is taken after removal, so the disconnect's events must not add to it.
    const size_t before = delegate->events.size();
    // A second delegate shows when the disconnection was told.
    auto witness = std::make_shared<RecordingDelegate>();
    stream->addDelegate(witness, DispatchQueue::main());
    stream->disconnect();
    ASSERT_TRUE(until([&] { return witness->saw("disconnected"); }));
    EXPECT_EQ(delegate->events.size(), before);
}

TEST_F(XMPPStreamTest, AServerThatNeverAnswersIsGivenUpOnTheClock) {
    // A listener that accepts (in the kernel) and never speaks.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero from the value-initialisation, so bind takes any free loopback port,
    // which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes the connection on its own without accept(), so "socket" fires but no
    // byte ever comes back.
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    stream->setHostPort(ntohs(address.sin_port));

    ASSERT_TRUE(stream->connectWithTimeout(5));
    ASSERT_TRUE(until([&] { return delegate->saw("socket"); }));
    // Four of the five clock units pass, and running the pending work must not give up yet.
    Clock::advance(4);
    RunLoop::main().runPending();
    EXPECT_FALSE(delegate->saw("disconnected"));
    // Reaching the fifth unit is enough for the stream to give up, with an error.
    Clock::advance(1);
    ASSERT_TRUE(until([&] { return delegate->saw("disconnected"); }));
    EXPECT_TRUE(delegate->disconnectError.has_value());
    ::close(fd);
}

class PlainXMPPStreamTest : public XMPPStreamTest {
protected:
    // The only override: the server variant, so every fixture step runs against a server that
    // offers no TLS.
    ProsodyServer::Variant variant() const override { return ProsodyServer::Variant::Plain; }
};

TEST_F(PlainXMPPStreamTest, WithoutTLSOfferedTheStreamGoesOnInPlainText) {
    ASSERT_TRUE(connectAndWait("authenticated")) << server->logTail();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"socket", "connected", "authenticated"}));
}

// Connects a stream of user 1001 to the scripted peer and plays the peer's script to its end,
// when the peer closes the connection; the stream is gone afterwards.
void playPeerScript(XmppScriptPeer& peer, const std::shared_ptr<RecordingDelegate>& delegate) {
    auto stream = XMPPStream::create();
    stream->addDelegate(delegate, DispatchQueue::main());
    stream->setHostName("127.0.0.1");
    stream->setHostPort(peer.port());
    // The JID's domain must be the scripted peer's kDomain.
    stream->setMyJID(std::string("1001@") + XmppScriptPeer::kDomain + "/1001");
    ASSERT_TRUE(stream->connectWithTimeout(-1));
    {
        ExternalWork serverAnswers;
        // A failing ASSERT here returns only from this helper, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->saw("disconnected"); }, 60));
    }
    // The stream is dropped and the main loop drained before the caller reads the delegate.
    stream.reset();
    RunLoop::main().runPending();
}

// A server (scripted, not prosody, which keeps nesting short) that pushes stanzas nested
// deeper than the stream takes: each is dropped with a console line, the stream reads on.
TEST(XMPPStreamHostileTest, AStanzaNestedTooDeepIsDroppedAndTheStreamGoesOn) {
    // `depth` counts the message itself: depth 3 gives message, x, x, so the innermost x sits at
    // level 3, with body beside the first x at level 2.
    const auto nested = [](size_t depth) {
        std::string text = "<message type='chat' id='deep'><body>deep</body>";
        for (size_t i = 1; i < depth; ++i) text += "<x>";
        for (size_t i = 1; i < depth; ++i) text += "</x>";
        return text + "</message>";
    };
    const std::string last = "<message type='chat' id='last'><body>last</body></message>";
    struct Case {
        size_t depth;
        bool delivered;
    };
    // Exactly kMaxStanzaDepth levels is delivered, one more is dropped, and 5000 tests a nest far
    // deeper still.
    const Case cases[] = {{XMPPStream::kMaxStanzaDepth, true},
                          {XMPPStream::kMaxStanzaDepth + 1, false},
                          {5000, false}};
    ManualClockScope clock;
    XmppScriptPeer peer;
    ASSERT_NE(peer.port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // The "last" message follows every time, to show the stream keeps reading after a drop.
        peer.setScript(nested(c.depth) + last);
        // A fresh capture per case, so the counts do not add up across cases.
        ConsoleCapture console;
        auto delegate = std::make_shared<RecordingDelegate>();
        ASSERT_NO_FATAL_FAILURE(playPeerScript(peer, delegate));
        ASSERT_TRUE(delegate->saw("authenticated"));
        std::vector<std::string> ids;
        for (const auto& message : delegate->messages)
            ids.push_back(message.attributeStringValueForName("id").value_or(""));
        const std::vector<std::string> expected = c.delivered
                                                      ? std::vector<std::string>{"deep", "last"}
                                                      : std::vector<std::string>{"last"};
        EXPECT_EQ(ids, expected);
        // Exactly one console line per dropped stanza, and none when it is delivered.
        EXPECT_EQ(console.count("xmpp: dropped a <message> stanza nested deeper than 256 levels"),
                  c.delivered ? 0u : 1u);
    }
}

// The stream opens again once authenticated, whichever of the client's reads brings the
// server's success: the server sends whole reads of spaces before it (libstrophe reads 4096
// bytes at a time, a few times each time the socket wakes the stream), so that across the
// cases the success comes in every read of a wake, the last one included. A header left
// queued there once stalled the connection: the server waits for it, the client for the server.
TEST(XMPPStreamHostileTest, TheStreamOpensAgainAfterAuthenticationWhicheverReadBringsTheSuccess) {
    constexpr size_t kReadSize = 4096;
    ManualClockScope clock;
    XmppScriptPeer peer;
    ASSERT_NE(peer.port(), 0);
    peer.setScript("<message type='chat' id='pushed'><body>pushed</body></message>");
    // Sixteen cases: from no spaces up to 15 full reads, that is 0 to 61440 bytes.
    for (size_t reads = 0; reads < 16; ++reads) {
        SCOPED_TRACE(reads);
        // For example, reads 3 sends 12288 spaces, so the success starts the fourth read.
        peer.setSpacesBeforeSuccess(reads * kReadSize);
        auto delegate = std::make_shared<RecordingDelegate>();
        ASSERT_NO_FATAL_FAILURE(playPeerScript(peer, delegate));
        EXPECT_TRUE(delegate->saw("authenticated"));
        // The pushed stanza arrives only if the stream opened again after authentication, so
        // exactly one message is expected.
        ASSERT_EQ(delegate->messages.size(), 1u);
        EXPECT_EQ(delegate->messages[0].attributeStringValueForName("id"), "pushed");
    }
}

}  // namespace
