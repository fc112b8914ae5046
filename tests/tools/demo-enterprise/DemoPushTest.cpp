// The demo enterprise's pushes through a real prosody: after a login the server pushes a new
// notice, a file and a new-affair mark to the user's push account, as message instances the
// client's push engine reads (Base64 of the object envelope, property "2").

#include <gtest/gtest.h>

#include "Base64.h"
#include "CMessageInstanceObj.h"
#include "CProtocolStream.h"
#include "DemoEnterpriseTestSupport.h"
#include "ProsodyServer.h"
#include "XMPPStream.h"

using namespace demotest;

namespace {

// The user's side of the push channel: authenticates, announces itself, keeps the messages.
class PushReceiver : public XMPPStreamDelegate {
public:
    explicit PushReceiver(std::string password) : m_password(std::move(password)) {}
    void xmppStreamDidConnect(XMPPStream& stream) override {
        stream.authenticateWithPassword(m_password);
    }
    void xmppStreamDidAuthenticate(XMPPStream& stream) override {
        authenticated = true;
        stream.sendElement(XMPPElement("presence"));
    }
    void xmppStreamDidNotAuthenticate(XMPPStream&, const XMPPElement&) override { refused = true; }
    void xmppStreamDidReceiveMessage(XMPPStream&, const XMPPElement& message) override {
        if (message.isChatMessageWithBody()) messages.push_back(message);
    }
    bool authenticated = false;
    bool refused = false;
    std::vector<XMPPElement> messages;

private:
    std::string m_password;
};

TEST_F(DemoEnterpriseTest, ALoginIsFollowedByANoticeAFileAndANewAffairMarkThroughProsody) {
    auto options = demoOptions(serverLog);
    options.push = true;
    options.pushAfter = 0;
    this->server = std::make_unique<demo::Server>(options);
    demo::Server& server = *this->server;
    ASSERT_NE(server.push(), nullptr) << "prosody did not start";
    freshContext();

    auto receiver = std::make_shared<PushReceiver>(server.data().pushPassword);
    auto stream = XMPPStream::create();
    stream->addDelegate(receiver, DispatchQueue::main());
    stream->setHostName("127.0.0.1");
    stream->setHostPort(server.push()->port());
    stream->setMyJID(std::to_string(kSalesNumber) + "@" + server.push()->host() + "/phone");
    ASSERT_TRUE(stream->connectWithTimeout(-1));
    {
        ExternalWork serverAnswers;
        ASSERT_TRUE(RunLoop::main().runUntil(
            [&] { return receiver->authenticated || receiver->refused; }, 30));
    }
    ASSERT_TRUE(receiver->authenticated) << server.push()->logTail(20);

    // The client's login: the pushes follow it.
    ASSERT_EQ(login(kSalesMobile, kSalesPassword), 1);
    {
        ExternalWork serverPushes;
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return receiver->messages.size() >= 3; }, 30))
            << ::testing::PrintToString(serverLog->lines());
    }
    std::vector<int32_t> types;
    for (const XMPPElement& message : receiver->messages) {
        auto properties = message.elementForName("properties");
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->elementForName("property")->elementForName("value")->stringValue(),
                  "2");
        auto bytes = base64Decode(message.body());
        ASSERT_TRUE(bytes);
        CProtocolStream in(*bytes);
        std::shared_ptr<CMessageInstanceObj> instance;
        CMessageInstanceObj::readObj(in, instance);
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->nEnterprisenumber(), kDemoEnterprise);
        types.push_back(instance->nMessagetype());
        if (instance->nMessagetype() == 15) {
            EXPECT_EQ(instance->szContent(), "f0000001-0000-4000-8000-000000000001");
        }
    }
    EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 15}));
    // The pushed notice is one of the enterprise's notices now.
    EXPECT_EQ(server.rows("notices").size(), 31u);

    stream->disconnect();
    stream.reset();
    RunLoop::main().runPending();
}

}  // namespace
