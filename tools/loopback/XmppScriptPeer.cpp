/*
 * Runs a loopback TCP server thread that plays a fixed XMPP handshake to one client at a time,
 * then writes a script set by the test. The constructor binds an ephemeral port and starts run(),
 * which accepts a connection and hands it to serve(). serve reads until each expected client
 * element has arrived, answers it, sends the script and half-closes. The script and the spaces
 * count are copied under the mutex at the stage that needs them, so a setter affects the later
 * stages and clients. Setting stopping ends every loop within one poll interval.
 */
#include "XmppScriptPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kPollMillis = 50;
constexpr auto kClientCap = std::chrono::seconds(30);

// Loops until every byte is sent. MSG_NOSIGNAL makes a write to a closed peer an error instead of
// SIGPIPE, and any error or zero-length send answers false.
bool sendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The search resumes one byte past each hit, so overlapping matches count: "aaa" holds "aa" twice.
size_t count(const std::string& text, const std::string& needle) {
    size_t found = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++found;
    return found;
}

// The id is the connection number behind "s", e.g. id 3 gives id='s3'.
std::string streamHeader(uint64_t id) {
    return std::string(
               "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
               "xmlns:stream='http://etherx.jabber.org/streams' id='s") +
           std::to_string(id) + "' from='" + XmppScriptPeer::kDomain + "' version='1.0'>";
}

}  // namespace

struct XmppScriptPeer::State {
    int listener = -1;
    uint16_t port = 0;
    // stopping is set by the destructor and read by the thread; sent is written by the thread and
    // read through scriptsSent, hence both atomic.
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> sent{0};
    std::mutex mutex;
    std::string script;  // guarded by mutex
    size_t spaces = 0;   // guarded by mutex
    std::thread thread;

    // Reads what the client sends until `done` holds for all of it; false on a close, the
    // cap or the peer stopping.
    template <class Done>
    bool readUntil(int fd, std::string& received, Done done) {
        // The deadline is per call. Each poll waits at most kPollMillis, so stopping is seen
        // within 50 ms, and a poll timeout or error just retries. recv answering 0 (client closed)
        // or an error ends the read. Bytes accumulate in `received` across stages, so a condition
        // also sees earlier stages' text.
        const auto deadline = std::chrono::steady_clock::now() + kClientCap;
        while (!done(received)) {
            if (stopping || std::chrono::steady_clock::now() > deadline) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kPollMillis) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            received.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }

    void serve(int fd, uint64_t id) {
        std::string in;
        // True when the last occurrence of the tag has a '>' somewhere after it, i.e. that opening
        // tag has arrived whole.
        const auto tagEnded = [](const std::string& text, const std::string& tag) {
            const size_t at = text.rfind(tag);
            return at != std::string::npos && text.find('>', at) != std::string::npos;
        };
        if (!readUntil(fd, in, [&](const std::string& t) { return tagEnded(t, "<stream:stream"); }))
            return;
        if (!sendAll(fd, streamHeader(id) +
                             "<stream:features><mechanisms "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-sasl'><mechanism>PLAIN</"
                             "mechanism></mechanisms></stream:features>"))
            return;
        if (!readUntil(fd, in,
                       [](const std::string& t) { return t.find("</auth>") != std::string::npos; }))
            return;
        size_t padding = 0;
        {
            std::lock_guard lock(mutex);
            padding = spaces;
        }
        if (!sendAll(fd, std::string(padding, ' ') +
                             "<success xmlns='urn:ietf:params:xml:ns:xmpp-sasl'/>"))
            return;
        // After the SASL success the client opens its stream again. The buffer must hold a second
        // header, and the last one complete; tagEnded alone would accept the first header.
        if (!readUntil(fd, in, [&](const std::string& t) {
                return count(t, "<stream:stream") >= 2 && tagEnded(t, "<stream:stream");
            }))
            return;
        if (!sendAll(fd, streamHeader(id) +
                             "<stream:features><bind "
                             "xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></stream:features>"))
            return;
        // The bind request is recognised only by its id followed by a closing </iq>; the result
        // sent next answers that same id.
        if (!readUntil(fd, in, [](const std::string& t) {
                const size_t bind = t.find("obrin_bind");
                return bind != std::string::npos && t.find("</iq>", bind) != std::string::npos;
            }))
            return;
        std::string script;
        {
            std::lock_guard lock(mutex);
            script = this->script;
        }
        if (!sendAll(fd,
                     "<iq type='result' id='obrin_bind'><bind "
                     "xmlns='urn:ietf:params:xml:ns:xmpp-bind'><jid>fuzz@localhost/r</jid>"
                     "</bind></iq>") ||
            !sendAll(fd, script))
            return;
        // Counted only once the whole script was written.
        ++sent;
        // The end of the script is the end of the stream: the client reads everything sent,
        // then closes its side. (Closing with its presence unread would reset the connection
        // and could drop what the client has not read yet.)
        ::shutdown(fd, SHUT_WR);
        // The condition never holds, so this drains the client until it closes, the cap passes or
        // the peer stops.
        readUntil(fd, in, [](const std::string&) { return false; });
    }

    // Connection ids start at 1 for each peer. serve runs on this thread, so a second client waits
    // in the listen backlog of 8 until the first one is done.
    void run() {
        uint64_t id = 0;
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, kPollMillis) <= 0) continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) continue;
            serve(fd, ++id);
            ::close(fd);
        }
    }
};

XmppScriptPeer::XmppScriptPeer() : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    // SOCK_CLOEXEC keeps the listener out of programs exec'd by the process. On any failure the
    // listener is -1, the port stays 0 and no thread starts.
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s.listener < 0 ||
        ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 8) != 0 ||
        ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s.listener >= 0) ::close(s.listener);
        s.listener = -1;
        return;
    }
    s.port = ntohs(address.sin_port);
    // The lambda holds a reference to State, which stays at one address inside the unique_ptr; the
    // destructor joins before State is freed.
    s.thread = std::thread([&s] { s.run(); });
}

// The flag comes first so the thread's loops end; the listener is closed only after the join
// because run() polls it until then.
XmppScriptPeer::~XmppScriptPeer() {
    m_state->stopping = true;
    if (m_state->thread.joinable()) m_state->thread.join();
    if (m_state->listener >= 0) ::close(m_state->listener);
}

uint16_t XmppScriptPeer::port() const {
    return m_state->port;
}

void XmppScriptPeer::setScript(std::string bytes) {
    std::lock_guard lock(m_state->mutex);
    m_state->script = std::move(bytes);
}

void XmppScriptPeer::setSpacesBeforeSuccess(size_t count) {
    std::lock_guard lock(m_state->mutex);
    m_state->spaces = count;
}

uint64_t XmppScriptPeer::scriptsSent() const {
    return m_state->sent;
}
