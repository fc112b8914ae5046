// Pushed messages: whatever a push server sends once the client's stream is bound, read by
// the client's XMPP stream over real TCP (a scripted server on 127.0.0.1 sends the input and
// closes), each message decoded as the heartbeat engine decodes a push (the base64 body
// holding a message envelope). The stream must end with the connection and hand on only
// stanzas within its depth bound. The stream reads on a thread of its own: every run is
// guarded by the watchdog.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Base64.h"
#include "CMessageInstanceObj.h"
#include "CProtocolStream.h"
#include "Clock.h"
#include "ConsoleLog.h"
#include "Dispatch.h"
#include "FuzzTarget.h"
#include "FuzzWatchdog.h"
#include "RunLoop.h"
#include "WireSamples.h"
#include "XMPPStream.h"
#include "XmppScriptPeer.h"

namespace {

size_t depthOf(const XMPPElement& element) {
    // Iterative, as the stream copies: a fault here must not be a stack overflow of its own.
    size_t deepest = 0;
    std::vector<std::pair<const XMPPElement*, size_t>> pending{{&element, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto& child : node->children()) pending.push_back({child.get(), depth + 1});
    }
    return deepest;
}

class FuzzDelegate : public XMPPStreamDelegate {
public:
    bool authenticated = false;
    bool disconnected = false;

    void xmppStreamDidConnect(XMPPStream& stream) override {
        stream.authenticateWithPassword("482915");
    }
    void xmppStreamDidAuthenticate(XMPPStream&) override { authenticated = true; }
    void xmppStreamDidReceiveMessage(XMPPStream&, const XMPPElement& message) override {
        check(message);
        if (!message.isChatMessageWithBody()) return;
        const auto bytes = base64Decode(message.body());
        if (!bytes) return;
        try {
            CProtocolStream stream(*bytes);
            stream.setStringEncoding(1);
            std::shared_ptr<CMessageInstanceObj> instance;
            CMessageInstanceObj::readObj(stream, instance);
        } catch (const std::exception&) {
        }
    }
    void xmppStreamDidReceivePresence(XMPPStream&, const XMPPElement& presence) override {
        check(presence);
    }
    void xmppStreamDidReceiveError(XMPPStream&, const XMPPElement& error) override { check(error); }
    void xmppStreamDidDisconnect(XMPPStream&, const std::optional<std::string>&) override {
        disconnected = true;
    }

private:
    static void check(const XMPPElement& element) {
        if (depthOf(element) > XMPPStream::kMaxStanzaDepth) fuzzFault("a stanza past the bound");
        (void)element.XMLString();
        (void)element.stringValue();
    }
};

XmppScriptPeer& peer() {
    static XmppScriptPeer server;
    return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        ConsoleLog::setSink([](const std::string&) {});
        return true;
    }();
    (void)quiet;
    if (peer().port() == 0) fuzzFault("the scripted server cannot listen");
    FuzzRunGuard guard;
    peer().setScript(std::string(reinterpret_cast<const char*>(data), size));
    auto delegate = std::make_shared<FuzzDelegate>();
    auto stream = XMPPStream::create();
    stream->addDelegate(delegate, DispatchQueue::main());
    stream->setHostName("127.0.0.1");
    stream->setHostPort(peer().port());
    stream->setMyJID(std::string("fuzz@") + XmppScriptPeer::kDomain + "/r");
    if (!stream->connectWithTimeout(-1)) fuzzFault("no connection started");
    {
        ExternalWork serverAnswers;
        // The server closes after the input: the stream must end. A hang is the watchdog's.
        while (!delegate->disconnected)
            RunLoop::main().runUntil([&] { return delegate->disconnected; }, 60);
    }
    if (!delegate->authenticated) fuzzFault("the handshake did not complete");
    stream.reset();
    RunLoop::main().runPending();
    return 0;
}

std::vector<FuzzSeed> fuzzSeeds() {
    const auto seed = [](std::string name, std::string_view text) {
        return FuzzSeed{std::move(name), Data(text.begin(), text.end())};
    };
    // A push as the server sends one: a chat message whose body is the base64 of a message
    // envelope, with the property that marks it.
    CProtocolStream envelope;
    envelope.setStringEncoding(1);
    wiresample::object<CMessageInstanceObj>(envelope);
    XMPPElement push("message");
    push.addAttribute("type", "chat");
    push.addAttribute("to", "fuzz@localhost/r");
    auto body = std::make_shared<XMPPElement>("body");
    body->addText(base64Encode(envelope.data()));
    push.addChild(body);
    auto properties = std::make_shared<XMPPElement>("properties");
    properties->addAttribute("xmlns", "http://www.jivesoftware.com/xmlns/xmpp/properties");
    auto property = std::make_shared<XMPPElement>("property");
    auto name = std::make_shared<XMPPElement>("name");
    name->addText("type");
    auto value = std::make_shared<XMPPElement>("value");
    value->addAttribute("type", "string");
    value->addText("2");
    property->addChild(name);
    property->addChild(value);
    properties->addChild(property);
    push.addChild(properties);

    XMPPElement presence("presence");
    presence.addAttribute("from", "pusher@localhost/r");
    XMPPElement iq("iq");
    iq.addAttribute("type", "get");
    iq.addAttribute("id", "ping1");
    auto ping = std::make_shared<XMPPElement>("ping");
    ping->addAttribute("xmlns", "urn:xmpp:ping");
    iq.addChild(ping);

    const auto nested = [](size_t depth) {
        std::string text = "<message type='chat'><body>x</body>";
        for (size_t i = 1; i < depth; ++i) text += "<x>";
        for (size_t i = 1; i < depth; ++i) text += "</x>";
        return text + "</message>";
    };
    return {
        seed("push", push.XMLString()),
        seed("push-twice-and-presence", push.XMLString() + presence.XMLString() + push.XMLString()),
        seed("ping", iq.XMLString()),
        seed("conflict",
             "<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
             "</stream:error></stream:stream>"),
        seed("nested-at-the-bound", nested(XMPPStream::kMaxStanzaDepth)),
        seed("crash-nested-past-the-bound",
             nested(XMPPStream::kMaxStanzaDepth + 1) + push.XMLString()),
    };
}
