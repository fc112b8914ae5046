// Pushed messages per second from a pusher through a local prosody (STARTTLS) to the push
// engine's dispatch (stand-in consumers; acknowledgements to the loopback gateway peer), beside
// a bare libstrophe client that receives the same stanzas and only counts them. The ratio of
// the two rates is the cost of the engine's layer: its stream thread, the hop to the main
// queue, the decoding of each message instance, the dispatch and the acknowledgement.

#include <benchmark/benchmark.h>
#include <strophe.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Base64.h"
#include "CContext.h"
#include "CGWService.h"
#include "CHeartBeatEngine.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "CProtocolStream.h"
#include "CRequestChannelPoolShell.h"
#include "GatewayPeer.h"
#include "ProsodyServer.h"
#include "RunLoop.h"

namespace {

// The one password every account of the test server is given, shared by the engine's login, both
// pushers and the bare client.
constexpr const char* kPassword = "482915";
constexpr int kBatch = 200;

// The TLS server is a function-local static, so both benchmarks share one instance for the whole
// process. The accounts lambda runs once, on the first call, so "1001", "pusher" and "bare" are
// added once however often server() is called.
ProsodyServer& server() {
    static ProsodyServer instance(ProsodyServer::Variant::TLS);
    static bool accounts = [] {
        for (const char* user : {"1001", "pusher", "bare"}) instance.addAccount(user, kPassword);
        return true;
    }();
    (void)accounts;
    return instance;
}

// Each pushed chat carries this body: a message instance written by CMessageInstanceObj::writeObj
// into a protocol stream, then base64-encoded to travel as chat text. Both benchmarks send the
// same body, so both receivers get stanzas of the same size.
std::string messageBody() {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(1);
    message->setNEnterprisenumber(100);
    message->setSzTitle(std::string("a notice of the enterprise"));
    message->setSzContent(std::string("what the enterprise tells its users today"));
    CProtocolStream stream;
    CMessageInstanceObj::writeObj(stream, message);
    return base64Encode(stream.data());
}

// Stands in for the consumers as the shared information service and only counts NewMessageObj
// calls. The counter is atomic, so the wait loop can read it whichever thread the dispatch calls
// from.
class CountingInformation : public CInformationServices {
public:
    std::atomic<int> received{0};
    void initInfoMsgManager() override {}
    void releaseInfoMsgManager() override {}
    void NewMessageObj(const std::shared_ptr<CMessageInstanceObj>&) override { ++received; }
};

// The flush comes after all 200 sends, so the whole batch has gone out before the caller starts
// waiting for it.
void sendBatch(XmppPusher& pusher, const std::string& to, const std::string& body) {
    for (int i = 0; i < kBatch; ++i) pusher.sendChat(to, body, "2");
    pusher.flush();
}

// The order of setup matters. The request pool and its run loop start first. Then the context
// points the gateway at the loopback peer and gives the XMPP host, address and port. The CA file
// is saved as "xmppcafile" so STARTTLS can check the server's certificate. The counting service is
// installed last. Only then is the engine started.
void BM_PushedMessagesThroughTheEngine(benchmark::State& state) {
    ProsodyServer& prosody = server();
    GatewayPeer gateway;
    gateway.setRequestLogLimit(0);
    CRequestChannelPoolShell::initRequestChannelPool();
    CRequestChannelPoolShell::startRequestRunLoop();
    CContext::clearContext();
    CContext::GetContext()->update([&](CContextFields& f) {
        f.m_szVip = gateway.host();
        f.m_nVport = gateway.port();
        f.m_nUsernumber = 1001;
        f.m_szUsernumber = "1001";
        f.m_nEnterprisenumber = 100;
        f.m_szXMPP = "@" + prosody.host() + ";127.0.0.1;" + std::to_string(prosody.port());
    });
    CContext::saveSysCfgValue(Value(prosody.caFile()), "xmppcafile");
    auto information = std::make_shared<CountingInformation>();
    CInformationServices::setShared(information);
    CHeartBeatEngine::InitHeartBeatEngine();
    auto engine = CHeartBeatEngine::GetHeartBeatEngine();
    engine->InitHeartBeat();
    // The timed loop must not start before the engine's stream has logged in. The main run loop
    // turns until the stream is authenticated or the 30 limit runs out.
    RunLoop::main().runUntil([&] { return engine->xmppStream()->isAuthenticated(); }, 30);

    XmppPusher pusher(prosody, "pusher", kPassword);
    const std::string to = "1001@" + prosody.host() + "/1001";
    const std::string body = messageBody();
    for (auto _ : state) {
        // The target is taken from the count before sending. For example, with 400 received after
        // two rounds the target is 600, so each round waits for its own 200 on top of whatever has
        // already arrived.
        const int target = information->received + kBatch;
        sendBatch(pusher, to, body);
        // The wait ends at the target or at the 60 limit, so a lost message shows up as a slow
        // round rather than a hang.
        RunLoop::main().runUntil([&] { return information->received >= target; }, 60);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);

    // Teardown reverses setup: the engine closes before the shared service is cleared and the pool
    // is stopped. runPending then runs whatever was left queued on the main loop.
    CHeartBeatEngine::CloseHeartBeat();
    CInformationServices::setShared(nullptr);
    CRequestChannelPoolShell::stopRequestRunLoop();
    CRequestChannelPoolShell::releaseRequestChannelPool();
    CContext::releaseContext();
    RunLoop::main().runPending();
}
BENCHMARK(BM_PushedMessagesThroughTheEngine)->UseRealTime()->Unit(benchmark::kMillisecond);

// Plain fields are enough here: libstrophe calls its handlers inside xmpp_run_once, on the thread
// that calls it, which is the benchmark's own thread.
struct BareClient {
    bool online = false;
    int received = 0;
};

// Returning 1 keeps the handler installed for the next stanza; libstrophe removes a handler that
// returns 0.
int bareMessage(xmpp_conn_t*, xmpp_stanza_t*, void* userdata) {
    ++static_cast<BareClient*>(userdata)->received;
    return 1;
}

// Only the connect event is handled. It registers the message counter, sends an initial presence
// and marks the client online. Any other event leaves online false, so the wait for it ends only
// at its 60-second deadline.
void bareEvent(xmpp_conn_t* conn, xmpp_conn_event_t event, int, xmpp_stream_error_t*,
               void* userdata) {
    auto* client = static_cast<BareClient*>(userdata);
    if (event != XMPP_CONN_CONNECT) return;
    xmpp_handler_add(conn, bareMessage, nullptr, "message", nullptr, client);
    xmpp_stanza_t* presence = xmpp_presence_new(xmpp_conn_get_context(conn));
    xmpp_send(conn, presence);
    xmpp_stanza_release(presence);
    client->online = true;
}

// The same stanzas to a libstrophe client that counts them on its own thread.
void BM_PushedMessagesToABareClient(benchmark::State& state) {
    ProsodyServer& prosody = server();
    xmpp_initialize();
    xmpp_ctx_t* ctx = xmpp_ctx_new(nullptr, nullptr);
    xmpp_conn_t* conn = xmpp_conn_new(ctx);
    const std::string jid = "bare@" + prosody.host() + "/bench";
    xmpp_conn_set_jid(conn, jid.c_str());
    xmpp_conn_set_pass(conn, kPassword);
    xmpp_conn_set_cafile(conn, prosody.caFile().c_str());
    BareClient client;
    xmpp_connect_client(conn, "127.0.0.1", prosody.port(), bareEvent, &client);
    // Drives libstrophe's event loop in 1 ms turns until done() holds or 60 seconds have passed.
    auto runUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) xmpp_run_once(ctx, 1);
    };
    runUntil([&] { return client.online; });

    XmppPusher pusher(prosody, "pusher", kPassword, "pusher2");
    const std::string to = jid;
    const std::string body = messageBody();
    for (auto _ : state) {
        const int target = client.received + kBatch;
        sendBatch(pusher, to, body);
        runUntil([&] { return client.received >= target; });
    }

    state.SetItemsProcessed(state.iterations() * kBatch);

    xmpp_disconnect(conn);
    for (int i = 0; i < 50; ++i) xmpp_run_once(ctx, 10);  // lets the close go out
    xmpp_conn_release(conn);
    xmpp_ctx_free(ctx);
}
BENCHMARK(BM_PushedMessagesToABareClient)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
