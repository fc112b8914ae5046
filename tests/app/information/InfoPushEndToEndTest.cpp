// A notice pushed through a real prosody reaches the information store and the screens: the
// push engine receives it over XMPP, the dispatch hands it to the information message manager
// in its slot, the store keeps it and the notifications come on the main thread.

#include <gtest/gtest.h>

#include "Base64.h"
#include "CBundleResource.h"
#include "CHeartBeatEngine.h"
#include "CInfoLocalDataManager.h"
#include "CInfoMsgManager.h"
#include "CMessageInstanceObj.h"
#include "CNeighbourServices.h"
#include "COperationQueueShell.h"
#include "CProtocolStream.h"
#include "ManagerTestSupport.h"
#include "ProsodyServer.h"
#include "XMPPStream.h"

namespace {

using namespace mgrtest;

// Enterprise number whose folder holds the copied information store for these tests.
constexpr int32_t kInfoPushEnterprise = 79;
constexpr const char* kInfoPushPassword = "482915";

// Whether the engine's stream has authenticated (its presence follows at once), on the main
// queue.
class InfoPushStreamEvents : public XMPPStreamDelegate {
public:
    // Set on the main queue, where the delegate is registered. ended covers both a refused login
    // and a disconnect, so the wait for login cannot last forever.
    bool authenticated = false;
    bool ended = false;
    void xmppStreamDidAuthenticate(XMPPStream&) override { authenticated = true; }
    void xmppStreamDidNotAuthenticate(XMPPStream&, const XMPPElement&) override { ended = true; }
    void xmppStreamDidDisconnect(XMPPStream&, const std::optional<std::string>&) override {
        ended = true;
    }
};

class InfoPushEndToEndTest : public ManagerTest {
protected:
    InfoPushEndToEndTest() {
        // The SQL helper is released so the store opens again in the new enterprise folder, where
        // the bundled information.db is copied.
        CInfoLocalDataManager::releaseSqlHelper();
        const std::string ent = entFolder(kInfoPushEnterprise);
        context()->update([&](CContextFields& f) {
            f.m_nEnterprisenumber = kInfoPushEnterprise;
            f.m_szUserdefaulteppath = ent;
        });
        FileManager::createDirectory(ent + "/infodir", true);
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", ent));
        COperationQueueShell::InitOperationQueue();
        CInfoMsgManager::installInformationServices();
        CInformationServices::shared()->initInfoMsgManager();
        server = ProsodyServer::shared();
        // Without a running prosody the XMPP setup is skipped, and the test fails at its first
        // assertion.
        if (server) {
            server->addAccount(kUserText, kInfoPushPassword);
            server->addAccount("pusher", kInfoPushPassword);
            CContext::saveSysCfgValue(Value(server->caFile()), "xmppcafile");
            context()->update([&](CContextFields& f) {
                // The XMPP setting is the host after "@", then the loopback address and the
                // server's port, separated by ";".
                f.m_szXMPP = "@" + server->host() + ";127.0.0.1;" + std::to_string(server->port());
            });
        }
        NotificationCenter::defaultCenter().addObserver(
            this,
            [this](const Notification& n) {
                std::lock_guard lock(m_mutex);
                m_seen.emplace_back(n.name, isMainThread());
            },
            infonotice::kInsertNotiData);
    }
    ~InfoPushEndToEndTest() override {
        // The observer is removed first so no notification reaches a half-torn-down fixture. The
        // pending main-loop work then runs before the SQL helper is released.
        NotificationCenter::defaultCenter().removeObserver(this);
        CHeartBeatEngine::CloseHeartBeat();
        COperationQueueShell::ReleaseOperationQueue();
        CInformationServices::shared()->releaseInfoMsgManager();
        CInformationServices::setShared(nullptr);
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
    }
    bool until(const std::function<bool()>& condition) {
        // An ExternalWork is held for the wait, and the main loop runs until the condition holds
        // or the limit of 30 passes.
        ExternalWork serverAnswers;
        return RunLoop::main().runUntil(condition, 30);
    }
    size_t seen() {
        std::lock_guard lock(m_mutex);
        return m_seen.size();
    }

    ProsodyServer* server = nullptr;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, bool>> m_seen;
};

TEST_F(InfoPushEndToEndTest, APushedNoticeIsStoredAndAnnounced) {
    ASSERT_NE(server, nullptr);
    CHeartBeatEngine::InitHeartBeatEngine();
    auto engine = CHeartBeatEngine::GetHeartBeatEngine();
    auto events = std::make_shared<InfoPushStreamEvents>();
    engine->XMPPInit();
    engine->xmppStream()->addDelegate(events, DispatchQueue::main());
    engine->InitHeartBeat();
    // Waits until the login succeeds or the stream ends, so a failed login shows the server's log
    // tail and not a timeout.
    until([&] { return events->authenticated || events->ended; });
    ASSERT_TRUE(events->authenticated) << server->logTail();

    auto message = std::make_shared<CMessageInstanceObj>();
    message->setNMessagetype(1);
    message->setNEnterprisenumber(kInfoPushEnterprise);
    message->setMessageid(CGUID::GUIDBytesWithGUIDString("A0000000-0000-0000-0000-000000000001"));
    message->setParentmessageid(
        CGUID::GUIDBytesWithGUIDString("B0000000-0000-0000-0000-000000000002"));
    message->setSzTitle("pushed notice");
    message->setSzContent("the notice's text");
    message->setSendtime(Date{Clock::now()});
    CProtocolStream stream;
    // The message is written into a protocol stream. Its bytes are then base64-encoded and sent as
    // a chat body from a second account.
    CMessageInstanceObj::writeObj(stream, message);

    XmppPusher pusher(*server, "pusher", kInfoPushPassword);
    ASSERT_TRUE(pusher.connected());
    pusher.sendChat(std::string(kUserText) + "@" + server->host(), base64Encode(stream.data()),
                    "2");
    ASSERT_TRUE(pusher.flush());
    ASSERT_TRUE(until([&] { return seen() >= 1; }));
    {
        std::lock_guard lock(m_mutex);
        // The first announcement of the inserted notice must come on the main thread, since the
        // screens act on it directly.
        EXPECT_TRUE(m_seen[0].second) << "announced on the main thread";
    }
    EXPECT_TRUE(CInfoMsgManager::infoMsgManager()->isHasNewTagFor(kInfoContentNoti));

    Answer<bool, CInfoNotiList> stored;
    // Reading the store back checks that the notice was saved with its title and with its message
    // id as a GUID string.
    CInfoLocalDataManager::initWithDataOperationManagerDelegate({})->getInfoNotiListAsyncComplete(
        stored.block());
    ASSERT_TRUE(stored.wait());
    ASSERT_EQ(stored.get<1>().size(), 1u);
    EXPECT_EQ(stored.get<1>()[0]->m_notiObj()->szTitle(), "pushed notice");
    EXPECT_EQ(stored.get<1>()[0]->m_szMessageId(), "A0000000-0000-0000-0000-000000000001");
}

}  // namespace
