#pragma once
// A real XMPP server for the push tests: prosody on 127.0.0.1 with a throw-away configuration
// in a TempDir, and a small libstrophe client that pushes chat messages through it.
//
// The server listens for clients only, on 127.0.0.1 at a free port, with one virtual host.
// The TLS variant offers STARTTLS (and requires it) with a certificate for 127.0.0.1,
// "localhost" and the host, signed by a throw-away CA made with openssl (caFile()); a second
// throw-away CA (foreignCAFile()) signs nothing the server has. The plain variant offers no
// TLS and allows PLAIN authentication without it.
//
// One server of each variant per test binary (shared()); it is stopped by its pid when the
// binary exits, and prosody also dies with the test process if that ends abnormally. When the
// loopback log keeper says so (in the tests: a test of the binary failed), the server's log is
// copied beside the system's temporary files and its path printed.

#include <cstdint>
#include <memory>
#include <string>

#include "TempDir.h"

class ProsodyServer {
public:
    enum class Variant { TLS, Plain };

    // The server of the variant, started on first use. Reports a failure (and answers
    // null) when prosody cannot start.
    static ProsodyServer* shared(Variant variant = Variant::TLS);

    explicit ProsodyServer(Variant variant);
    // A server of this virtual host at this port (0: a free one).
    ProsodyServer(Variant variant, std::string host, uint16_t port);
    ~ProsodyServer();
    ProsodyServer(const ProsodyServer&) = delete;
    ProsodyServer& operator=(const ProsodyServer&) = delete;

    bool running() const { return m_pid > 0; }
    const std::string& host() const { return m_host; }  // the virtual host (JID domain)
    uint16_t port() const { return m_port; }
    std::string caFile() const;
    std::string foreignCAFile() const;
    std::string logFile() const;
    // The last lines of the log, for failure messages.
    std::string logTail(size_t lines = 40) const;

    // Creates (or resets) an account of the host.
    void addAccount(const std::string& user, const std::string& password);
    void removeAccount(const std::string& user);

private:
    bool makeCertificates(std::string* error);
    bool writeConfig();
    bool start(std::string* error);
    void stop();

    Variant m_variant;
    TempDir m_dir;
    std::string m_host;
    uint16_t m_port = 0;
    int m_pid = 0;
};

// A pushing client: logs in to the server as an account and sends chat messages. Blocking;
// bounded waits for the server.
class XmppPusher {
public:
    // Logs in as user@host with the password (TLS when the server offers it, trusting the
    // server's CA). `resource`: the resource to bind (a full JID already online makes the
    // server end the older stream with a "conflict" stream error).
    XmppPusher(const ProsodyServer& server, const std::string& user, const std::string& password,
               const std::string& resource = "pusher");
    ~XmppPusher();
    XmppPusher(const XmppPusher&) = delete;
    XmppPusher& operator=(const XmppPusher&) = delete;

    bool connected() const;

    // A chat message to `to` (a bare or full JID) with the body and, unless `property` is
    // empty, <properties><property><value>property</value></property></properties>.
    void sendChat(const std::string& to, const std::string& body, const std::string& property);
    // Raw XML as it is (a stanza of any shape).
    void sendRaw(const std::string& xml);
    // Lets the client send what is queued; then waits until the server answered a ping, so
    // that what was sent before has been routed.
    bool flush();

    struct State;

private:
    std::unique_ptr<State> m_state;
};
