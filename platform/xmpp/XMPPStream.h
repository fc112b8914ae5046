#pragma once
// A client XMPP stream over libstrophe: connect to a host and port as a JID, STARTTLS when the
// server offers it, SASL PLAIN authentication, resource binding, sending elements and the
// stanzas received.
//
// libstrophe runs on a thread of the stream's own (a RunLoopThread watching the socket); the
// stream drives the negotiation itself (libstrophe's raw mode), so that the delegate hears of
// each step in order and decides when to authenticate:
//   socket connected, will secure (the delegate names the TLS peer), secured, connected,
//   authenticated or not authenticated, then IQs, messages, presences and stream errors as
//   they come, and disconnected last.
// Events reach a delegate on the queue it was added with; a delegate removed before an event
// is delivered does not hear of it.
//
// TLS: the server's certificate must chain to the system's store or to the CA file set with
// setCAFile, and name the peer name (a DNS name or an IP address). A certificate that fails
// either ends the connection with an error; the stream never goes on in plain text after
// the server offered TLS.
//
// Operations may be called from any thread; events come on the delegates' queues.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch.h"
#include "XMPPElement.h"

class XMPPStream;

// What the delegate sets before the TLS handshake.
struct XMPPTLSSettings {
    // The name the certificate must carry; empty: the JID's domain.
    std::string peerName;
};

class XMPPStreamDelegate {
public:
    virtual ~XMPPStreamDelegate() = default;

    virtual void xmppStreamSocketDidConnect(XMPPStream& /*sender*/) {}
    virtual void xmppStreamWillSecureWithSettings(XMPPStream& /*sender*/,
                                                  XMPPTLSSettings& /*settings*/) {}
    virtual void xmppStreamDidSecure(XMPPStream& /*sender*/) {}
    virtual void xmppStreamDidConnect(XMPPStream& /*sender*/) {}
    virtual void xmppStreamDidAuthenticate(XMPPStream& /*sender*/) {}
    // `error`: the server's failure element, or a "failure" element made here when the server
    // offers no mechanism this stream has.
    virtual void xmppStreamDidNotAuthenticate(XMPPStream& /*sender*/,
                                              const XMPPElement& /*error*/) {}
    // Answers whether the delegate handled the IQ. A get or set that no delegate handles is
    // answered with a "service-unavailable" error.
    virtual bool xmppStreamDidReceiveIQ(XMPPStream& /*sender*/, const XMPPElement& /*iq*/) {
        return false;
    }
    virtual void xmppStreamDidReceiveMessage(XMPPStream& /*sender*/,
                                             const XMPPElement& /*message*/) {}
    virtual void xmppStreamDidReceivePresence(XMPPStream& /*sender*/,
                                              const XMPPElement& /*presence*/) {}
    // The stream error element; its children name the condition ("conflict", ...).
    virtual void xmppStreamDidReceiveError(XMPPStream& /*sender*/, const XMPPElement& /*error*/) {}
    // `error`: why the connection ended, or nothing when disconnect() ended it.
    virtual void xmppStreamDidDisconnect(XMPPStream& /*sender*/,
                                         const std::optional<std::string>& /*error*/) {}
};

class XMPPStream : public std::enable_shared_from_this<XMPPStream> {
public:
    // A received stanza nested deeper than this (the stanza itself is level 1) is dropped with
    // a console line; the stream reads on.
    static constexpr size_t kMaxStanzaDepth = 256;

    static std::shared_ptr<XMPPStream> create();
    ~XMPPStream();
    XMPPStream(const XMPPStream&) = delete;
    XMPPStream& operator=(const XMPPStream&) = delete;

    // The connection's settings; any thread.
    std::string hostName() const;
    void setHostName(std::string host);
    uint16_t hostPort() const;
    void setHostPort(uint16_t port);
    // "user@domain/resource".
    std::string myJID() const;
    void setMyJID(std::string jid);
    // A PEM file of further trusted CA certificates; empty: the system's store only.
    void setCAFile(std::string path);

    // No connection exists or is being made.
    bool isDisconnected() const;
    // Authenticated and bound: stanzas may be sent.
    bool isAuthenticated() const;

    // Starts connecting to hostName:hostPort (the JID's domain, port 5222, when not set).
    // False, with the reason, when a connection exists or the JID has no domain. `timeout`:
    // seconds on the clock until a connection that has not reached "connected" is given up
    // with an error; a negative value waits for ever.
    bool connectWithTimeout(double timeout, std::string* error = nullptr);
    // SASL PLAIN with the JID's local part, after "connected"; then the resource is bound.
    // False when the stream is not connected or is authenticating already.
    bool authenticateWithPassword(const std::string& password, std::string* error = nullptr);
    // Sends the element (nothing when the stream is not connected).
    void sendElement(const XMPPElement& element);
    // Closes the stream; isDisconnected is true when this returns, and the delegates hear of
    // the disconnection (without an error) afterwards.
    void disconnect();

    void addDelegate(std::weak_ptr<XMPPStreamDelegate> delegate,
                     std::shared_ptr<DispatchQueue> delegateQueue);
    void removeDelegate(const XMPPStreamDelegate* delegate);

    class Core;

private:
    XMPPStream();

    struct Registration {
        std::weak_ptr<XMPPStreamDelegate> delegate;
        const XMPPStreamDelegate* key = nullptr;
        std::shared_ptr<DispatchQueue> queue;
    };
    friend class Core;
    // Calls `event` with each delegate registered now, on its queue, if it is still
    // registered then. Any thread.
    void deliver(std::function<void(XMPPStream&, XMPPStreamDelegate&)> event);
    // The IQ to every delegate; an unhandled get or set is answered with an error.
    void deliverIQ(const XMPPElement& iq);
    // The TLS settings from the delegates, on their queue; then the handshake goes on.
    // False when there is no delegate to ask.
    bool deliverWillSecure(uint64_t generation);
    uint64_t generation() const;
    bool registered(const XMPPStreamDelegate* key) const;

    mutable std::mutex m_settingsMutex;  // guards the four settings
    std::string m_hostName;
    uint16_t m_hostPort = 0;
    std::string m_myJID;
    std::string m_caFile;

    mutable std::mutex m_delegateMutex;
    std::vector<Registration> m_delegates;

    std::unique_ptr<Core> m_core;
};
