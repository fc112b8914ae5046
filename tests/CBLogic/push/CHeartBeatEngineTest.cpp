// The push engine against a real prosody on 127.0.0.1 (STARTTLS with the test CA) and the
// loopback gateway: connection settings, delivery, the accept rule, the sound throttle,
// refused logins, the "conflict" hand-over to session expiry and the reconnection back-off.

#include "CHeartBeatEngine.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "Base64.h"
#include "CSessionOut.h"
#include "ProsodyServer.h"
#include "PushTestSupport.h"

using namespace pushtest;

namespace {

// Password for both accounts the fixture creates. The wrong-password test replaces the user's
// password, and the destructor sets this one again.
constexpr const char* kPassword = "482915";

// Names the events of the engine's stream, on the main queue.
class StreamEvents : public XMPPStreamDelegate {
public:
    // Event names in arrival order, appended by the overrides below. The stream was given this
    // recorder with the main queue, so tests read it after running the main loop.
    std::vector<std::string> events;
    // Counts exact matches only, so "not authenticated" never counts as "authenticated".
    int count(const std::string& event) const {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }
    bool saw(const std::string& event) const { return count(event) > 0; }

    void xmppStreamSocketDidConnect(XMPPStream&) override { events.push_back("socket"); }
    void xmppStreamDidSecure(XMPPStream&) override { events.push_back("secured"); }
    void xmppStreamDidConnect(XMPPStream&) override { events.push_back("connected"); }
    void xmppStreamDidAuthenticate(XMPPStream&) override { events.push_back("authenticated"); }
    void xmppStreamDidNotAuthenticate(XMPPStream&, const XMPPElement&) override {
        events.push_back("not authenticated");
    }
    void xmppStreamDidDisconnect(XMPPStream&, const std::optional<std::string>&) override {
        events.push_back("disconnected");
    }
};

// Counts hand-overs to session expiry. The conflict test polls it while the main loop runs and
// expects exactly one.
class SessionOutReceiver : public CSessionOutDelegate {
public:
    std::atomic<int> calls{0};
    void sessionOut() override { ++calls; }
};

// A port on 127.0.0.1 where nothing listens.
uint16_t closedPort() {
    // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads which
    // one. Closing the socket without listening leaves no listener, so a connection there is
    // refused and ends in a disconnect.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class CHeartBeatEngineTest : public PushTest {
protected:
    // Without a shared prosody, server stays null: the server tests stop at their first assertion,
    // while the tests that need no server still run against the fixture's engine.
    CHeartBeatEngineTest() {
        server = ProsodyServer::shared();
        if (server) {
            server->addAccount(kUserText, kPassword);
            server->addAccount("pusher", kPassword);
            // The CA file is saved under "xmppcafile" so that STARTTLS trusts the test server's
            // certificate, which the "secured" event then shows.
            CContext::saveSysCfgValue(Value(server->caFile()), "xmppcafile");
            setPushSetting("@" + server->host() + ";127.0.0.1;" + std::to_string(server->port()));
        }
        // The engine is fetched after InitHeartBeatEngine, the same order the settings test uses
        // when it rebuilds the engine for each case.
        CHeartBeatEngine::InitHeartBeatEngine();
        engine = CHeartBeatEngine::GetHeartBeatEngine();
    }
    ~CHeartBeatEngineTest() override {
        // An empty weak pointer unregisters any session-out receiver. Resetting the user's
        // password undoes the wrong-password test for the tests that follow.
        CSessionOut::sessionOutDelegate(std::weak_ptr<CSessionOutDelegate>());
        if (server) server->addAccount(kUserText, kPassword);
    }

    // The setting reads "@host;address;port", with the fields split by ';', as the constructor
    // builds it from the server's host and port.
    void setPushSetting(const std::string& setting) {
        context()->update([&](CContextFields& f) { f.m_szXMPP = setting; });
    }
    // Creates the stream with the recorder listening, then starts the engine.
    void start() {
        // XMPPInit creates the stream before InitHeartBeat starts connecting. Attaching the
        // recorder in between means even the first "socket" event is caught.
        engine->XMPPInit();
        engine->xmppStream()->addDelegate(events, DispatchQueue::main());
        engine->InitHeartBeat();
    }
    bool until(const std::function<bool()>& condition) {
        ExternalWork serverAnswers;
        // Runs the main loop until the condition holds or the limit of 30 passes, returning
        // whether it held. The ExternalWork guard lives for the whole wait.
        return RunLoop::main().runUntil(condition, 30);
    }
    bool startAndAuthenticate() {
        start();
        // Waits for either outcome, so a refused or dropped login returns early instead of running
        // to the limit.
        until([&] { return events->saw("authenticated") || events->saw("disconnected"); });
        return events->saw("authenticated");
    }
    std::string bareJID() const { return std::string(kUserText) + "@" + server->host(); }

    // Pushes a message to the user's bare JID (delivered only to an available resource, so
    // arrival also shows that the engine sent its presence).
    void push(XmppPusher& pusher, const std::string& body, const std::string& property = "2") {
        pusher.sendChat(bareJID(), body, property);
        ASSERT_TRUE(pusher.flush());
    }
    static std::string bodyOf(const MessageSpec& shape) {
        return base64Encode(envelopeBytes(shape));
    }
    bool delivered(size_t count) {
        // log counts consumer calls. A message that no consumer logs (type 99, say) adds nothing,
        // so some tests wait on gateway requests instead.
        return until([&] { return log.count() >= count; });
    }

    ProsodyServer* server = nullptr;
    std::shared_ptr<CHeartBeatEngine> engine;
    std::shared_ptr<StreamEvents> events = std::make_shared<StreamEvents>();
};

TEST_F(CHeartBeatEngineTest, AnAcceptedMessageIsDeliveredSoundedAndAcknowledged) {
    ASSERT_NE(server, nullptr);
    // The full JID's resource equals the user name, and the stream went through STARTTLS before it
    // authenticated.
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();
    EXPECT_TRUE(events->saw("secured"));
    EXPECT_TRUE(engine->m_bIsXmppConnected());
    EXPECT_EQ(engine->xmppStream()->myJID(), bareJID() + "/" + kUserText);

    XmppPusher pusher(*server, "pusher", kPassword);
    ASSERT_TRUE(pusher.connected());
    push(pusher, bodyOf({.type = 1, .id = 0x42, .title = "notice"}));
    ASSERT_TRUE(delivered(1));
    EXPECT_EQ(log.calls(), (std::vector<std::string>{"information 1 notice"}));
    EXPECT_EQ(plays(), 1u);
    // Each accepted message is acknowledged to the gateway, here with status 2 for the one id
    // 0x42.
    ASSERT_TRUE(gateway.waitForRequests(1));
    auto acks = acknowledgements();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].ids, std::vector<PeerGuid>{peerGuidOf(0x42)});
    EXPECT_EQ(acks[0].statuses, std::vector<int32_t>{2});
}

TEST_F(CHeartBeatEngineTest, ABurstOfPushesIsAcknowledgedInFull) {
    // More pushes at once than the shared pool has workers: acknowledging each on a worker of
    // its own, all waiting for the manager service's state queue, starved that queue.
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();
    XmppPusher pusher(*server, "pusher", kPassword);
    // 300 pushes in one flush, each expected to become a logged delivery and its own
    // acknowledgement request.
    constexpr size_t kBurst = 300;
    const std::string body = bodyOf({.type = 1});
    for (size_t i = 0; i < kBurst; ++i) pusher.sendChat(bareJID(), body, "2");
    ASSERT_TRUE(pusher.flush());
    ASSERT_TRUE(delivered(kBurst));
    EXPECT_TRUE(gateway.waitForRequests(kBurst, 30));
    EXPECT_EQ(gateway.requestsFor(kReplyMessageInstance).size(), kBurst);
}

TEST_F(CHeartBeatEngineTest, MessagesThatFailTheAcceptRuleAreDroppedSilently) {
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();
    XmppPusher pusher(*server, "pusher", kPassword);
    ASSERT_TRUE(pusher.connected());

    const std::string good = bodyOf({.type = 1, .id = 0x01, .title = "ok"});
    // Halving the size keeps a valid Base64 body whose envelope is cut short: 40 envelope bytes,
    // for example, keep 20.
    std::string truncated = base64Encode([] {
        Data bytes = envelopeBytes({.type = 1, .title = "cut"});
        bytes.resize(bytes.size() / 2);
        return bytes;
    }());
    struct Case {
        const char* name;
        std::string body;
        std::string property;
    };
    // Each case breaks one part of the accept rule: property "2" must be present, the enterprise
    // must match, the body must be Base64 and the envelope complete.
    const std::vector<Case> cases = {
        {"property 1", good, "1"},
        {"no properties", good, ""},
        {"another enterprise", bodyOf({.type = 1, .enterprise = 7, .id = 0x07}), "2"},
        {"a malformed Base64 body", "not*base64", "2"},
        {"a truncated envelope", truncated, "2"},
    };
    // Sent in order on one stream, so the final good push arrives after every rejected one.
    for (const auto& c : cases) push(pusher, c.body, c.property);
    // A last accepted message shows that the ones before it have been handled.
    push(pusher, good);
    ASSERT_TRUE(delivered(1));
    ASSERT_TRUE(gateway.waitForRequests(1));
    EXPECT_EQ(log.calls(), (std::vector<std::string>{"information 1 ok"}));
    auto acks = acknowledgements();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].ids, std::vector<PeerGuid>{peerGuidOf(0x01)});
    EXPECT_EQ(plays(), 1u);
}

TEST_F(CHeartBeatEngineTest, TheSoundPlaysAtMostOnceInFiveSeconds) {
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();
    XmppPusher pusher(*server, "pusher", kPassword);
    // At t = 0 the first message sounds and opens the five-second window.
    push(pusher, bodyOf({.type = 1, .id = 1}));
    // Type 99 is unhandled and logs nothing, which is why the test waits for two acknowledgements
    // rather than two deliveries.
    push(pusher, bodyOf({.type = 99, .id = 2}));  // unhandled: wants the sound too
    ASSERT_TRUE(delivered(1));
    ASSERT_TRUE(gateway.waitForRequests(2));
    // Lets pending main-queue work finish before the sound count is read.
    RunLoop::main().runPending();
    EXPECT_EQ(plays(), 1u);

    // 4.9 s after the first sound is still inside the window, so the type 2 message is delivered
    // silently.
    Clock::advance(4.9);
    push(pusher, bodyOf({.type = 2, .id = 3}));
    ASSERT_TRUE(delivered(2));
    EXPECT_EQ(plays(), 1u);
    // Now exactly 5.0 s have passed, so a gap of exactly five seconds is enough for the next
    // sound.
    Clock::advance(0.1);
    push(pusher, bodyOf({.type = 2, .id = 4}));
    ASSERT_TRUE(delivered(3));
    EXPECT_EQ(plays(), 2u);
}

TEST_F(CHeartBeatEngineTest, AWrongPasswordIsNotAuthenticatedAndNothingArrives) {
    ASSERT_NE(server, nullptr);
    // The account now has another password, so the engine's login with kPassword is refused.
    server->addAccount(kUserText, "000000");
    start();
    ASSERT_TRUE(until([&] { return events->saw("not authenticated"); })) << server->logTail();
    EXPECT_FALSE(events->saw("authenticated"));
    XmppPusher pusher(*server, "pusher", kPassword);
    // Sent to the full JID, because a bare-JID push reaches only an available resource. Nothing
    // may arrive either way.
    pusher.sendChat(bareJID() + "/" + kUserText, bodyOf({.type = 1}), "2");
    ASSERT_TRUE(pusher.flush());
    RunLoop::main().runPending();
    EXPECT_EQ(log.count(), 0u);
    EXPECT_EQ(gateway.requestCount(), 0u);
}

TEST_F(CHeartBeatEngineTest, ConflictHandsOverToSessionExpiryOnce) {
    ASSERT_NE(server, nullptr);
    auto receiver = std::make_shared<SessionOutReceiver>();
    CSessionOut::sessionOutDelegate(receiver);
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();

    // The same full JID logs in elsewhere: prosody ends the engine's stream with "conflict".
    XmppPusher rival(*server, kUserText, kPassword, kUserText);
    ASSERT_TRUE(rival.connected());
    ASSERT_TRUE(until([&] { return receiver->calls > 0; }));
    // After the conflict, the engine has released its stream.
    EXPECT_EQ(engine->xmppStream(), nullptr);
    // The engine stopped listening before the stream went: it never heard the disconnect.
    EXPECT_TRUE(engine->m_bIsXmppConnected());
    // No reconnection: the session is over.
    Clock::advance(CHeartBeatEngine::kReconnectMax * 2);
    RunLoop::main().runPending();
    EXPECT_EQ(engine->xmppStream(), nullptr);
    EXPECT_EQ(receiver->calls, 1);
}

TEST_F(CHeartBeatEngineTest, AnUnaskedDisconnectReconnectsWithBackOff) {
    // Connecting to the closed port fails at once, so each attempt adds exactly one
    // "disconnected".
    setPushSetting("@d;127.0.0.1;" + std::to_string(closedPort()));
    start();
    ASSERT_TRUE(until([&] { return events->count("disconnected") == 1; }));
    // The delay doubles after each failed attempt: 5, then 10, then 20.
    for (double delay : {5.0, 10.0, 20.0}) {
        SCOPED_TRACE(delay);
        const int before = events->count("disconnected");
        // Half a second before the delay ends, no new attempt may have happened.
        Clock::advance(delay - 0.5);
        RunLoop::main().runPending();
        EXPECT_EQ(events->count("disconnected"), before);
        Clock::advance(0.5);
        ASSERT_TRUE(until([&] { return events->count("disconnected") == before + 1; }));
    }
    // A suspended engine stays down.
    engine->SuspendHeartBeat();
    const int before = events->count("disconnected");
    Clock::advance(CHeartBeatEngine::kReconnectMax * 2);
    RunLoop::main().runPending();
    EXPECT_EQ(events->count("disconnected"), before);
}

// Back from the background at once: the suspension's stream has not told its end yet when the
// engine resumes, and the engine connects again when it does.
TEST_F(CHeartBeatEngineTest, AResumeBeforeTheSuspendedStreamIsDownConnectsWhenItIs) {
    ASSERT_NE(server, nullptr);
    ASSERT_TRUE(startAndAuthenticate()) << server->logTail();
    engine->SuspendHeartBeat();
    // 1 is the accepted answer. The reconnection waits for the old stream's disconnect, which
    // comes first: one disconnect, then a second authentication.
    EXPECT_EQ(engine->ResumeHeartBeat(), 1);
    ASSERT_TRUE(until([&] { return events->count("authenticated") == 2; })) << server->logTail();
    EXPECT_EQ(events->count("disconnected"), 1);
    // A suspension after that stays down.
    engine->SuspendHeartBeat();
    // This suspension's disconnect is not followed by a reconnection.
    ASSERT_TRUE(until([&] { return events->count("disconnected") == 2; }));
    Clock::advance(CHeartBeatEngine::kReconnectMax * 2);
    RunLoop::main().runPending();
    EXPECT_EQ(events->count("authenticated"), 2);
}

TEST_F(CHeartBeatEngineTest, IncompleteSettingsConnectNowhereAndThePortKeepsItsLow16Bits) {
    struct Case {
        std::string setting;
        bool connects;
        uint16_t port;
    };
    // A missing port, port 0, a missing "@host" part or an empty address leaves no host name and
    // port 0. Port 70000 keeps its low 16 bits: 70000 − 65536 = 4464.
    const std::vector<Case> cases = {
        {"@d;127.0.0.1", false, 0},         {"@d;127.0.0.1;0", false, 0},
        {";127.0.0.1;5222", false, 0},      {"@d;;5222", false, 0},
        {"@d;127.0.0.1;70000", true, 4464},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // A fresh engine for each case, so no earlier setting carries over.
        CHeartBeatEngine::CloseHeartBeat();
        CHeartBeatEngine::InitHeartBeatEngine();
        engine = CHeartBeatEngine::GetHeartBeatEngine();
        setPushSetting(c.setting);
        engine->InitHeartBeat();
        EXPECT_EQ(engine->xmppStream()->hostPort(), c.port);
        EXPECT_EQ(engine->xmppStream()->hostName().empty(), !c.connects);
    }
}

TEST_F(CHeartBeatEngineTest, AnOfflineContextNeitherResumesNorConnects) {
    context()->update([](CContextFields& f) { f.m_bIsoffline = true; });
    engine->XMPPInit();
    // 10001 is the offline answer. The stream keeps no host name and stays disconnected.
    EXPECT_EQ(engine->ResumeHeartBeat(), 10001);
    EXPECT_TRUE(engine->xmppStream()->isDisconnected());
    EXPECT_TRUE(engine->xmppStream()->hostName().empty());
}

}  // namespace
