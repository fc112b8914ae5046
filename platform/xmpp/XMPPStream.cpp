/*
 * Runs an XMPP client connection through libstrophe on a thread of its own. The public methods
 * check and move a small state, guarded by a lock, through Disconnected, Connecting, Connected,
 * Authenticating and Authenticated. They then post work to Core, tagged with the connection's
 * generation, so that work meant for an earlier connection is ignored. On its thread, Core steps
 * through finer phases: opening the stream, STARTTLS with certificate checks after the delegates
 * name the peer, SASL PLAIN, resource binding, and then handing on messages, presences and iqs.
 * Socket readiness is watched with asio on a duplicate of libstrophe's descriptor, and each wake
 * runs libstrophe's loop a few times before watching again. Every event reaches the delegates
 * through deliver, which posts a copy to each delegate's queue and drops it if the stream or the
 * registration is gone by the time it runs.
 */
#include "XMPPStream.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <strophe.h>
#include <unistd.h>

#include <cstring>

#include <asio/posix/stream_descriptor.hpp>

#include "Base64.h"
#include "Clock.h"
#include "ConsoleLog.h"
#include "RunLoop.h"
#include "RunLoopAsio.h"

namespace {

constexpr const char* kStreamsNS = "http://etherx.jabber.org/streams";
constexpr const char* kTLSNS = "urn:ietf:params:xml:ns:xmpp-tls";
constexpr const char* kSASLNS = "urn:ietf:params:xml:ns:xmpp-sasl";
constexpr const char* kBindNS = "urn:ietf:params:xml:ns:xmpp-bind";
// The id of the bind request. In the AwaitBind phase, every iq without this id is ignored.
constexpr const char* kBindID = "obrin_bind";
// The standard XMPP client port, used when no port has been set.
constexpr uint16_t kDefaultPort = 5222;
// A readable socket may hold more than one read of libstrophe (4 KiB) in TLS records; a few
// turns take them all before the socket is watched again.
constexpr int kTurnsPerWake = 8;

// Strips a namespace prefix: "stream:features" gives "features". A name without a colon is
// returned whole, and a null name gives an empty string.
std::string localName(const char* name) {
    std::string text = name ? name : "";
    auto colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

// Copies the name and attributes but not the children. xmpp_stanza_get_attributes fills name/value
// pairs, so 3 attributes need 6 slots. The loop takes a pair only while both of its indexes are
// below the count filled. Null names or values become empty strings.
XMPPElement::Ptr copyElement(xmpp_stanza_t* stanza) {
    auto element = std::make_shared<XMPPElement>(localName(xmpp_stanza_get_name(stanza)));
    const int count = xmpp_stanza_get_attribute_count(stanza);
    if (count > 0) {
        std::vector<const char*> attributes(static_cast<size_t>(count) * 2);
        const int filled = xmpp_stanza_get_attributes(stanza, attributes.data(),
                                                      static_cast<int>(attributes.size()));
        for (int i = 0; i + 1 < filled; i += 2)
            element->addAttribute(attributes[i] ? attributes[i] : "",
                                  attributes[i + 1] ? attributes[i + 1] : "");
    }
    return element;
}

// Copied without recursion, one level of the walk at a time; a stanza nested deeper than
// XMPPStream::kMaxStanzaDepth is refused (null) before anything deeper is copied.
XMPPElement::Ptr copyStanza(xmpp_stanza_t* stanza) {
    struct Level {
        xmpp_stanza_t* next;  // the next child of the stanza to copy
        XMPPElement::Ptr element;
    };
    auto root = copyElement(stanza);
    // The root's children form the first level, so levels.size() is the depth of the element whose
    // children are being walked: 1 for the stanza itself.
    std::vector<Level> levels{{xmpp_stanza_get_children(stanza), root}};
    while (!levels.empty()) {
        Level& level = levels.back();
        xmpp_stanza_t* child = level.next;
        // A level whose children have all been copied is finished; the walk returns to its parent,
        // which resumes at its next child.
        if (!child) {
            levels.pop_back();
            continue;
        }
        // Advances before descending, so that when the new level pops, its parent resumes after
        // this child.
        level.next = xmpp_stanza_get_next(child);
        if (xmpp_stanza_is_text(child)) {
            const char* text = xmpp_stanza_get_text_ptr(child);
            level.element->addText(text ? text : "");
        } else if (xmpp_stanza_is_tag(child)) {
            // With a limit of 2, a child of the root is copied while the size is 1. A grandchild
            // found while the size is 2 makes the whole stanza null, and the partly built tree is
            // thrown away. Children that are neither text nor tags are skipped.
            if (levels.size() >= XMPPStream::kMaxStanzaDepth) return nullptr;
            auto element = copyElement(child);
            level.element->addChild(element);
            levels.push_back({xmpp_stanza_get_children(child), std::move(element)});
        }
    }
    return root;
}

// "a@b/c" gives "b". A JID without "@" is read as a bare domain, so "h/r" gives "h".
std::string domainOf(const std::string& jid) {
    auto at = jid.find('@');
    std::string rest = at == std::string::npos ? jid : jid.substr(at + 1);
    return rest.substr(0, rest.find('/'));
}
// Empty when the JID has no "@"; connectWithTimeout refuses such a JID.
std::string localPartOf(const std::string& jid) {
    auto at = jid.find('@');
    return at == std::string::npos ? std::string() : jid.substr(0, at);
}
// Everything after the first slash, so "a@b/c/d" gives "c/d".
std::string resourceOf(const std::string& jid) {
    auto slash = jid.find('/');
    return slash == std::string::npos ? std::string() : jid.substr(slash + 1);
}

// Frees the certificates that certificateFromPEM parses when their owning pointer goes out of
// scope.
struct X509Deleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

// Parses the first PEM certificate in a NUL-terminated string; the length -1 makes the BIO measure
// the string itself. Returns null on null input or a parse failure. The BIO is freed in both
// cases, and the returned pointer owns the certificate.
X509Ptr certificateFromPEM(const char* pem) {
    if (!pem) return nullptr;
    BIO* bio = BIO_new_mem_buf(pem, -1);
    if (!bio) return nullptr;
    X509Ptr cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
    BIO_free(bio);
    return cert;
}

// A peerName that is an IP address is matched against the certificate's IP entries first;
// otherwise it is checked as a host name. Only the result 1 counts: 0 and the error value -1 both
// fail.
bool certificateNames(X509* cert, const std::string& peerName) {
    if (X509_check_ip_asc(cert, peerName.c_str(), 0) == 1) return true;
    return X509_check_host(cert, peerName.c_str(), peerName.size(), 0, nullptr) == 1;
}

// The certificate alone chains to the system's store or the CA file.
bool certificateChains(X509* cert, const std::string& caFile) {
    // A new store for each check holds the default trust paths plus the optional CA file. The
    // result of loading the file is not checked, so a file that fails to load leaves only the
    // default paths.
    X509_STORE* store = X509_STORE_new();
    if (!store) return false;
    X509_STORE_set_default_paths(store);
    if (!caFile.empty()) X509_STORE_load_file(store, caFile.c_str());
    X509_STORE_CTX* context = X509_STORE_CTX_new();
    // No untrusted intermediates are passed (the fourth argument is null), so only certificates in
    // the store can complete the chain.
    bool ok = context && X509_STORE_CTX_init(context, store, cert, nullptr) == 1 &&
              X509_verify_cert(context) == 1;
    // Both frees run on every path, including the path where the context could not be created.
    X509_STORE_CTX_free(context);
    X509_STORE_free(store);
    return ok;
}

}  // namespace

// Everything libstrophe touches, on the stream's own thread.
class XMPPStream::Core {
public:
    // The state other threads can see, guarded by m_stateMutex. It is coarser than Phase, which
    // only the stream's thread reads.
    enum class State { Disconnected, Connecting, Connected, Authenticating, Authenticated };

    // Starts the thread before taking its io context. The libstrophe context has no custom
    // allocator or logger.
    explicit Core(XMPPStream& owner) : m_owner(owner), m_thread("xmpp") {
        m_thread.start();
        m_io = &ioContextOf(m_thread.runLoop());
        m_ctx = xmpp_ctx_new(nullptr, nullptr);
    }
    // Stops the thread first, so no posted block, timer or socket wait runs while libstrophe's
    // objects are released. m_closing then makes onConnectionEvent and onStanza ignore anything
    // reported during the release.
    ~Core() {
        m_thread.stop();
        // The thread has ended: what it owned is released here.
        m_watch.reset();
        m_closing = true;
        if (m_conn) xmpp_conn_release(m_conn);
        // Retired connections whose posted release never ran because the thread had already
        // stopped.
        for (auto* old : m_retired) xmpp_conn_release(old);
        if (m_ctx) xmpp_ctx_free(m_ctx);
    }

    // --- Any thread, under the state lock -----------------------------------------------

    State state() const {
        std::lock_guard lock(m_stateMutex);
        return m_state;
    }
    // Moves to `to` when the state is `from`; answers whether it did.
    bool moveState(State from, State to) {
        std::lock_guard lock(m_stateMutex);
        // The comparison and the change happen under one lock, so two simultaneous calls to
        // authenticateWithPassword cannot both succeed.
        if (m_state != from) return false;
        m_state = to;
        return true;
    }
    // A new connection when there is none: its generation, or 0.
    uint64_t beginConnection() {
        std::lock_guard lock(m_stateMutex);
        if (m_state != State::Disconnected) return 0;
        m_state = State::Connecting;
        // Incremented before it is returned, so the first connection gets 1. A generation of 0 is
        // therefore never valid and tells connectWithTimeout that it was refused.
        return ++m_generation;
    }
    void endConnection(uint64_t generation) {
        std::lock_guard lock(m_stateMutex);
        // A superseded connection cannot reset the newer connection's state when it finally ends.
        if (m_generation == generation) m_state = State::Disconnected;
    }
    // Disconnects whatever connection exists; false when there was none.
    bool dropConnection() {
        std::lock_guard lock(m_stateMutex);
        if (m_state == State::Disconnected) return false;
        m_state = State::Disconnected;
        // Later endConnection and setStateFor calls that carry the dropped connection's generation
        // then leave the state alone, so that connection's late events cannot mark the stream
        // Connected again.
        ++m_generation;
        return true;
    }
    uint64_t generation() const {
        std::lock_guard lock(m_stateMutex);
        return m_generation;
    }
    void setStateFor(uint64_t generation, State state) {
        std::lock_guard lock(m_stateMutex);
        if (m_generation == generation) m_state = state;
    }

    // Runs the block on the stream's thread.
    void post(std::function<void()> block) {
        // Each posted block runs with t_core set to this core, which socketCreated and
        // certificateFailed need. Afterwards libstrophe gets to read and write and the socket
        // watch is renewed, because the block may have queued text or created a connection.
        asio::post(*m_io, [this, block = std::move(block)] {
            ActivityScope activity;
            Entered entered(this);
            block();
            turn();
            rearm();
        });
    }

    // --- The stream's thread ---------------------------------------------------------------

    struct Target {
        std::string host;
        uint16_t port = kDefaultPort;
        std::string jid;
        std::string caFile;
        // A negative timeout means no connection timer is created.
        double timeout = -1;
        uint64_t generation = 0;
    };

    // A leftover connection is retired first, and its delegates hear of a disconnect with no
    // error. All per-connection flags are reset, and the handlers are installed before
    // xmpp_connect_raw. The raw-connect event then opens the stream.
    void start(const Target& target) {
        if (m_conn) retire(std::nullopt);
        m_target = target;
        m_phase = Phase::Opening;
        m_socketConnected = false;
        m_secured = false;
        m_plainOffered = false;
        m_requested = false;
        m_ownTextQueued = false;
        m_error.reset();
        // Lives until the server has answered with the stream's features, or until the connection
        // ends.
        m_external = std::make_unique<ExternalWork>();
        m_conn = xmpp_conn_new(m_ctx);
        xmpp_conn_set_jid(m_conn, target.jid.c_str());
        if (!target.caFile.empty()) xmpp_conn_set_cafile(m_conn, target.caFile.c_str());
        xmpp_conn_set_certfail_handler(m_conn, &Core::certificateFailed);
        xmpp_conn_set_sockopt_callback(m_conn, &Core::socketCreated);
        xmpp_handler_add(m_conn, &Core::stanzaArrived, nullptr, nullptr, nullptr, this);
        if (target.timeout >= 0) {
            // Fails the attempt only if it is still the same connection and generation and the
            // phase is not Connected, Authenticating or Bound. In those phases a firing only turns
            // and rearms.
            m_timer = Timer::create(target.timeout, false, [this, g = target.generation](Timer&) {
                ActivityScope activity;
                Entered entered(this);
                if (m_conn && m_target.generation == g && m_phase != Phase::Connected &&
                    m_phase != Phase::Authenticating && m_phase != Phase::Bound)
                    fail("connection timed out");
                turn();
                rearm();
            });
            m_thread.runLoop().addTimer(m_timer);
        }
        // The socket callback fires during this call and finds the core through t_core, which the
        // posted block has set.
        if (xmpp_connect_raw(m_conn, target.host.c_str(), target.port, &Core::connectionEvent,
                             this) != XMPP_EOK) {
            // A refused start is retired at once: the delegates hear this message as the
            // disconnect reason, and the state returns to Disconnected.
            m_error = "cannot connect to " + target.host;
            retire(m_error);
        }
    }

    void startTLS(uint64_t generation, const std::string& peerName) {
        // Runs only for the current connection while it waits for a peer name, so a late or
        // repeated call does nothing.
        if (!current(generation) || m_phase != Phase::AwaitPeerName) return;
        // An empty peer name falls back to the JID's domain, so "a@b/c" gives "b".
        m_peerName = peerName.empty() ? domainOf(m_target.jid) : peerName;
        m_certificateError.reset();
        if (xmpp_conn_tls_start(m_conn) != XMPP_EOK) {
            // If certificateFailed refused the certificate during the handshake, its message
            // becomes the failure reason.
            fail(m_certificateError.value_or("TLS handshake failed"));
            return;
        }
        xmpp_tlscert_t* peer = xmpp_conn_get_peer_cert(m_conn);
        X509Ptr cert = certificateFromPEM(peer ? xmpp_tlscert_get_pem(peer) : nullptr);
        if (peer) xmpp_tlscert_free(peer);
        // The certificate must name m_peerName whether or not libstrophe's own check passed.
        if (!cert || !certificateNames(cert.get(), m_peerName)) {
            fail("the server's certificate does not name " + m_peerName);
            return;
        }
        m_secured = true;
        m_owner.deliver([](XMPPStream& s, XMPPStreamDelegate& d) { d.xmppStreamDidSecure(s); });
        // Goes back to Opening because the secured stream's features come next. m_secured keeps
        // STARTTLS from being asked for again.
        m_phase = Phase::Opening;
        openStream();
    }

    void authenticate(uint64_t generation, const std::string& password) {
        if (!current(generation) || m_phase != Phase::Connected) return;
        // When the server offered no PLAIN mechanism, nothing is sent. The state that
        // authenticateWithPassword set to Authenticating goes back to Connected, and the delegates
        // get a made-up failure holding invalid-mechanism.
        if (!m_plainOffered) {
            setStateFor(generation, State::Connected);
            XMPPElement failure("failure");
            failure.addChild(std::make_shared<XMPPElement>("invalid-mechanism"));
            m_owner.deliver([failure](XMPPStream& s, XMPPStreamDelegate& d) {
                d.xmppStreamDidNotAuthenticate(s, failure);
            });
            return;
        }
        // The SASL PLAIN message: an empty authorization identity, a NUL, the JID's local part, a
        // NUL and the password, then base64-encoded. User "u" with password "p" gives the bytes
        // \0u\0p.
        std::string credentials;
        credentials.push_back('\0');
        credentials += localPartOf(m_target.jid);
        credentials.push_back('\0');
        credentials += password;
        XMPPElement auth("auth");
        auth.addAttribute("xmlns", kSASLNS);
        auth.addAttribute("mechanism", "PLAIN");
        auth.addText(base64Encode(credentials));
        // While the server's answer is awaited, external work is held again; notAuthenticated or
        // the bind result clears it.
        m_phase = Phase::Authenticating;
        m_external = std::make_unique<ExternalWork>();
        send(auth.XMLString());
    }

    void send(uint64_t generation, const std::string& xml) {
        // Text for any connection other than the current one is dropped.
        if (current(generation)) send(xml);
    }

    void disconnect() {
        // This also runs when XMPPStream::disconnect has already bumped the generation.
        // m_requested makes retire report no error. libstrophe queues its own closing text, which
        // is why m_ownTextQueued is set for rearm.
        if (!m_conn) return;
        m_requested = true;
        xmpp_disconnect(m_conn);
        m_ownTextQueued = true;
    }

private:
    // The usual order is Opening, then AwaitProceed, AwaitPeerName and Opening again when TLS is
    // used, then Connected, Authenticating, AwaitBindFeatures, AwaitBind and Bound. A failed
    // authentication or bind goes back to Connected.
    enum class Phase {
        Opening,         // waiting for the stream's features
        AwaitProceed,    // STARTTLS asked for
        AwaitPeerName,   // the delegates name the TLS peer
        Connected,       // negotiated up to authentication
        Authenticating,  // SASL sent
        AwaitBindFeatures,
        AwaitBind,
        Bound,
    };

    // Marks the stream's thread as inside this core, for libstrophe's callbacks that carry no
    // user data.
    struct Entered {
        // The previous value is saved and restored, so these scopes can nest.
        explicit Entered(Core* core) : saved(t_core) { t_core = core; }
        ~Entered() { t_core = saved; }
        Core* saved;
    };
    static thread_local Core* t_core;

    bool current(uint64_t generation) const {
        // False when there is no connection, during destruction, or for a block posted for an
        // earlier connection.
        return m_conn && m_target.generation == generation && !m_closing;
    }

    // Queues the text; the turn that follows writes it. Never runs libstrophe's loop, since
    // this is called from its callbacks too.
    void send(const std::string& xml) { xmpp_send_raw(m_conn, xml.data(), xml.size()); }

    // Opens the stream (again): libstrophe queues the header as text of its own.
    void openStream() {
        xmpp_conn_open_stream_default(m_conn);
        m_ownTextQueued = true;
    }

    // Lets libstrophe read and write what is ready. Never from inside its callbacks.
    // Each run writes what is queued, then reads once; text queued while the last run read
    // (the stream opened again after authentication) waits for the socket to be writable.
    void turn() {
        // Each run uses a zero timeout, so the thread never blocks here. The loop stops early once
        // a callback has retired the connection and cleared m_conn. The flag is cleared before
        // each run because the run writes libstrophe's own text; openStream inside a callback sets
        // it again.
        for (int i = 0; i < kTurnsPerWake && m_conn; ++i) {
            m_ownTextQueued = false;
            xmpp_run_once(m_ctx, 0);
        }
    }

    // Watches the socket for what libstrophe waits for.
    void rearm() {
        // There is nothing to watch before socketCreated has supplied a descriptor, or after
        // retire.
        if (!m_watch || !m_conn) return;
        // One wait per direction at a time; the armed flags keep each turn from stacking another
        // async_wait.
        if (!m_readArmed) {
            m_readArmed = true;
            m_watch->async_wait(asio::posix::stream_descriptor::wait_read,
                                [this, w = m_watchGeneration](std::error_code ec) {
                                    // A handler from a replaced watch must not clear the new
                                    // watch's flags. Its cancelled wait arrives with an error, and
                                    // wake ignores it.
                                    if (w == m_watchGeneration) m_readArmed = false;
                                    wake(ec, w);
                                });
        }
        // Writable: the connect completed, or queued text can go on. libstrophe counts only
        // the text queued with xmpp_send_raw; its own (stream headers, the closing tag) is
        // known here by m_ownTextQueued. A server waiting for a header that stays queued
        // would leave the stream stalled for good.
        const bool writing =
            !m_socketConnected || xmpp_conn_send_queue_len(m_conn) > 0 || m_ownTextQueued;
        if (writing && !m_writeArmed) {
            m_writeArmed = true;
            m_watch->async_wait(asio::posix::stream_descriptor::wait_write,
                                [this, w = m_watchGeneration](std::error_code ec) {
                                    if (w == m_watchGeneration) m_writeArmed = false;
                                    wake(ec, w);
                                });
        }
    }
    void wake(std::error_code ec, uint64_t watchGeneration) {
        // Errors include the cancellation caused by resetting m_watch. A stale generation means
        // the descriptor it watched is gone.
        if (ec || watchGeneration != m_watchGeneration) return;
        ActivityScope activity;
        Entered entered(this);
        turn();
        rearm();
    }

    // asio watches a duplicate of libstrophe's socket, so resetting the stream_descriptor closes
    // only the copy. Bumping the generation first disowns the waits on the previous descriptor. If
    // dup fails, nothing is watched, and only posted blocks and the timer turn libstrophe.
    void watch(int fd) {
        m_watch.reset();
        ++m_watchGeneration;
        m_readArmed = m_writeArmed = false;
        const int copy = ::dup(fd);
        if (copy < 0) return;
        m_watch = std::make_unique<asio::posix::stream_descriptor>(*m_io, copy);
    }

    // Ends the connection with an error of this side.
    void fail(const std::string& error) {
        if (!m_conn) return;
        // Only the first error is kept, so a certificate message is not replaced by a later, more
        // general one.
        if (!m_error) m_error = error;
        // No graceful close after a failed handshake: the socket is closed at once.
        retire(m_error);
    }

    // The connection ended: the delegates hear of it, libstrophe's connection is released on
    // a later turn (never inside its own callback).
    void retire(const std::optional<std::string>& error) {
        // m_conn is cleared first, so the conn != m_conn tests ignore callbacks that come later
        // for the old connection. The watch, the timer and the external work go with it. The
        // release is posted because retire may run inside a libstrophe callback for that same
        // connection. The state returns to Disconnected only if no newer generation has begun.
        if (!m_conn) return;
        xmpp_conn_t* old = m_conn;
        m_conn = nullptr;
        m_watch.reset();
        ++m_watchGeneration;
        m_readArmed = m_writeArmed = false;
        if (m_timer) m_timer->invalidate();
        m_timer.reset();
        m_external.reset();
        m_retired.push_back(old);
        asio::post(*m_io, [this] {
            Entered entered(this);
            // Takes the whole list, so when retire has posted more than once, later releases find
            // it empty.
            auto retired = std::move(m_retired);
            m_retired.clear();
            for (auto* conn : retired) xmpp_conn_release(conn);
        });
        endConnection(m_target.generation);
        // A disconnect the user asked for reports no error, even if libstrophe reported one.
        std::optional<std::string> reason = m_requested ? std::nullopt : error;
        m_owner.deliver([reason](XMPPStream& s, XMPPStreamDelegate& d) {
            d.xmppStreamDidDisconnect(s, reason);
        });
    }

    void onConnectionEvent(xmpp_conn_t* conn, xmpp_conn_event_t event, int error) {
        if (conn != m_conn || m_closing) return;
        // The socket is connected, so rearm stops waiting for writability to learn that the
        // connect finished. The stream header is queued next.
        if (event == XMPP_CONN_RAW_CONNECT) {
            m_socketConnected = true;
            m_owner.deliver(
                [](XMPPStream& s, XMPPStreamDelegate& d) { d.xmppStreamSocketDidConnect(s); });
            openStream();
            return;
        }
        if (event == XMPP_CONN_DISCONNECT || event == XMPP_CONN_FAIL) {
            // Keeps an earlier recorded error. Otherwise an errno of 0 reads as the server closing
            // the stream, and any other value gives its system message.
            if (!m_error)
                m_error = error != 0 ? std::string("connection failed: ") + std::strerror(error)
                                     : std::string("the server closed the stream");
            retire(m_error);
        }
    }

    void onStanza(xmpp_conn_t* conn, xmpp_stanza_t* stanza) {
        if (conn != m_conn || m_closing) return;
        // The copy is what the delegates receive, on other threads and after this callback has
        // returned.
        auto element = copyStanza(stanza);
        if (!element) {
            // Dropped; the stream reads on.
            ConsoleLog::format("xmpp: dropped a <%s> stanza nested deeper than %zu levels",
                               localName(xmpp_stanza_get_name(stanza)).c_str(), kMaxStanzaDepth);
            return;
        }
        const std::string& name = element->name();
        const std::string ns = element->attributeStringValueForName("xmlns").value_or("");
        const uint64_t generation = m_target.generation;

        // A stream error goes to the delegates in every phase and does not end the connection
        // here.
        if (name == "error" && (ns == kStreamsNS || ns.empty())) {
            XMPPElement error = *element;
            m_owner.deliver([error](XMPPStream& s, XMPPStreamDelegate& d) {
                d.xmppStreamDidReceiveError(s, error);
            });
            return;
        }
        switch (m_phase) {
            case Phase::Opening:
                if (name != "features") return;
                // STARTTLS is used whenever the server offers it and the stream is not yet
                // secured; otherwise the features are read for SASL mechanisms.
                if (!m_secured && element->elementForName("starttls")) {
                    m_phase = Phase::AwaitProceed;
                    XMPPElement starttls("starttls");
                    starttls.addAttribute("xmlns", kTLSNS);
                    send(starttls.XMLString());
                    return;
                }
                m_plainOffered = false;
                // PLAIN counts only when it is the exact text of a mechanism child; surrounding
                // whitespace would not match.
                if (auto mechanisms = element->elementForName("mechanisms"))
                    for (const auto& mechanism : mechanisms->children())
                        if (mechanism->stringValue() == "PLAIN") m_plainOffered = true;
                m_phase = Phase::Connected;
                m_external.reset();
                setStateFor(generation, State::Connected);
                m_owner.deliver(
                    [](XMPPStream& s, XMPPStreamDelegate& d) { d.xmppStreamDidConnect(s); });
                return;
            case Phase::AwaitProceed:
                if (name == "proceed") {
                    m_phase = Phase::AwaitPeerName;
                    // With no delegate queue to ask, startTLS is posted with an empty peer name,
                    // which means the JID's domain. Otherwise deliverWillSecure posts startTLS
                    // after the delegates have filled in the settings.
                    if (!m_owner.deliverWillSecure(generation))
                        post([this, generation] { startTLS(generation, {}); });
                } else {
                    // Any other stanza in this phase ends the connection.
                    fail("the server refused TLS");
                }
                return;
            case Phase::Authenticating:
                // After SASL success the stream is opened again, and its new features lead to
                // binding. Other stanzas are ignored in this phase.
                if (name == "success") {
                    m_phase = Phase::AwaitBindFeatures;
                    openStream();
                } else if (name == "failure") {
                    notAuthenticated(generation, *element);
                }
                return;
            case Phase::AwaitBindFeatures: {
                if (name != "features") return;
                // Binds the JID's resource if it has one; if not, the request carries no resource
                // element.
                XMPPElement iq("iq");
                iq.addAttribute("type", "set");
                iq.addAttribute("id", kBindID);
                auto bind = std::make_shared<XMPPElement>("bind");
                bind->addAttribute("xmlns", kBindNS);
                const std::string resource = resourceOf(m_target.jid);
                if (!resource.empty()) {
                    auto child = std::make_shared<XMPPElement>("resource");
                    child->addText(resource);
                    bind->addChild(child);
                }
                iq.addChild(bind);
                m_phase = Phase::AwaitBind;
                send(iq.XMLString());
                return;
            }
            case Phase::AwaitBind:
                // Only the answer to the bind request counts. An error answer is reported as a
                // failed authentication and leaves the stream Connected.
                if (name != "iq" || element->attributeStringValueForName("id") != kBindID) return;
                if (element->attributeStringValueForName("type") != "result") {
                    notAuthenticated(generation, *element);
                    return;
                }
                m_phase = Phase::Bound;
                m_external.reset();
                setStateFor(generation, State::Authenticated);
                m_owner.deliver(
                    [](XMPPStream& s, XMPPStreamDelegate& d) { d.xmppStreamDidAuthenticate(s); });
                return;
            case Phase::Bound:
                // Once bound, messages and presences go to every delegate. iqs go through
                // deliverIQ, which answers unhandled requests. Other names are ignored.
                if (name == "message") {
                    XMPPElement message = *element;
                    m_owner.deliver([message](XMPPStream& s, XMPPStreamDelegate& d) {
                        d.xmppStreamDidReceiveMessage(s, message);
                    });
                } else if (name == "presence") {
                    XMPPElement presence = *element;
                    m_owner.deliver([presence](XMPPStream& s, XMPPStreamDelegate& d) {
                        d.xmppStreamDidReceivePresence(s, presence);
                    });
                } else if (name == "iq") {
                    m_owner.deliverIQ(*element);
                }
                return;
            // Stanzas are ignored while a peer name is awaited or before authenticate has been
            // called.
            case Phase::AwaitPeerName:
            case Phase::Connected:
                return;
        }
    }

    void notAuthenticated(uint64_t generation, const XMPPElement& error) {
        // The stream stays open: the delegate may try again.
        m_phase = Phase::Connected;
        // The server has answered, so the external work ends. The public state goes back to
        // Connected so that authenticateWithPassword can be called again.
        m_external.reset();
        setStateFor(generation, State::Connected);
        m_owner.deliver([error](XMPPStream& s, XMPPStreamDelegate& d) {
            d.xmppStreamDidNotAuthenticate(s, error);
        });
    }

    // libstrophe's callbacks.
    static void connectionEvent(xmpp_conn_t* conn, xmpp_conn_event_t event, int error,
                                xmpp_stream_error_t* /*streamError*/, void* userdata) {
        // userdata is the core that start passed to xmpp_connect_raw.
        static_cast<Core*>(userdata)->onConnectionEvent(conn, event, error);
    }
    static int stanzaArrived(xmpp_conn_t* conn, xmpp_stanza_t* stanza, void* userdata) {
        static_cast<Core*>(userdata)->onStanza(conn, stanza);
        // Returning 1 keeps this handler installed for the following stanzas.
        return 1;
    }
    static int socketCreated(xmpp_conn_t* /*conn*/, void* socket) {
        // libstrophe passes a pointer to the new socket's descriptor. The callback carries no
        // core, so it uses t_core, set by the block that is running the connect. Returning 0
        // reports success.
        if (t_core && socket) t_core->watch(*static_cast<int*>(socket));
        return 0;
    }
    // libstrophe's own check failed (the chain, or the JID's domain that it compares): the
    // certificate is accepted when it chains to the trusted store by itself; its name is
    // checked against the peer name after the handshake in every case.
    static int certificateFailed(const xmpp_tlscert_t* cert, const char* errormsg) {
        // Without t_core the certificate is refused. Acceptance needs both a chain to the store,
        // built with the same CA file, and a name matching m_peerName. A refusal records the
        // message that startTLS reports.
        Core* core = t_core;
        if (!core) return 0;
        X509Ptr x509 = certificateFromPEM(xmpp_tlscert_get_pem(cert));
        if (x509 && certificateChains(x509.get(), core->m_target.caFile) &&
            certificateNames(x509.get(), core->m_peerName))
            return 1;
        core->m_certificateError =
            std::string("certificate refused: ") + (errormsg ? errormsg : "not trusted");
        return 0;
    }

    XMPPStream& m_owner;
    // The stream's own thread; Core calls libstrophe there.
    RunLoopThread m_thread;
    asio::io_context* m_io = nullptr;

    mutable std::mutex m_stateMutex;  // guards the two fields below
    State m_state = State::Disconnected;
    uint64_t m_generation = 0;

    // The stream's thread only.
    xmpp_ctx_t* m_ctx = nullptr;
    // The current connection; null between retire and the next start.
    xmpp_conn_t* m_conn = nullptr;
    // Retired connections waiting for their posted release.
    std::vector<xmpp_conn_t*> m_retired;
    // Set only in the destructor.
    bool m_closing = false;
    // The settings of the current attempt. Its generation is checked against every posted block
    // and the timer.
    Target m_target;
    Phase m_phase = Phase::Opening;
    // False until RAW_CONNECT; until then rearm also waits for writability, which signals that the
    // connect finished.
    bool m_socketConnected = false;
    bool m_secured = false;
    bool m_plainOffered = false;
    // The user asked for the disconnect, so retire reports no error.
    bool m_requested = false;
    std::optional<std::string> m_error;
    // Why certificateFailed refused the certificate; startTLS uses it as the failure message.
    std::optional<std::string> m_certificateError;
    std::string m_peerName;
    std::unique_ptr<asio::posix::stream_descriptor> m_watch;
    // Increased whenever the watched descriptor is replaced or dropped, so handlers for older
    // waits can tell they are stale.
    uint64_t m_watchGeneration = 0;
    bool m_readArmed = false;
    bool m_writeArmed = false;
    // libstrophe holds text of its own not yet handed to the socket.
    bool m_ownTextQueued = false;
    std::shared_ptr<Timer> m_timer;
    // While the server is expected to answer, virtual time waits for it.
    std::unique_ptr<ExternalWork> m_external;
};

// Null outside an Entered scope.
thread_local XMPPStream::Core* XMPPStream::Core::t_core = nullptr;

// --- XMPPStream ----------------------------------------------------------------------------

std::shared_ptr<XMPPStream> XMPPStream::create() {
    // Created through shared_ptr because deliver and deliverIQ rely on weak_from_this.
    return std::shared_ptr<XMPPStream>(new XMPPStream());
}

XMPPStream::XMPPStream() {
    // xmpp_initialize runs once per process, for whichever stream is created first.
    static OnceToken once;
    dispatchOnce(once, [] { xmpp_initialize(); });
    m_core = std::make_unique<Core>(*this);
}

XMPPStream::~XMPPStream() {
    // Destroying the core first stops the stream's thread before the other members are destroyed.
    m_core.reset();
}

std::string XMPPStream::hostName() const {
    // Settings are read and written under m_settingsMutex. connectWithTimeout copies them, so a
    // change applies from the next connection.
    std::lock_guard lock(m_settingsMutex);
    return m_hostName;
}
void XMPPStream::setHostName(std::string host) {
    std::lock_guard lock(m_settingsMutex);
    m_hostName = std::move(host);
}
uint16_t XMPPStream::hostPort() const {
    std::lock_guard lock(m_settingsMutex);
    return m_hostPort;
}
void XMPPStream::setHostPort(uint16_t port) {
    std::lock_guard lock(m_settingsMutex);
    m_hostPort = port;
}
std::string XMPPStream::myJID() const {
    std::lock_guard lock(m_settingsMutex);
    return m_myJID;
}
void XMPPStream::setMyJID(std::string jid) {
    std::lock_guard lock(m_settingsMutex);
    m_myJID = std::move(jid);
}
void XMPPStream::setCAFile(std::string path) {
    std::lock_guard lock(m_settingsMutex);
    m_caFile = std::move(path);
}

bool XMPPStream::isDisconnected() const {
    // Reads the state shared with the stream's thread; it may change right afterwards.
    return m_core->state() == Core::State::Disconnected;
}

bool XMPPStream::isAuthenticated() const {
    return m_core->state() == Core::State::Authenticated;
}

bool XMPPStream::connectWithTimeout(double timeout, std::string* error) {
    std::unique_lock settings(m_settingsMutex);
    const std::string domain = domainOf(m_myJID);
    // The JID must have a local part and a domain, as in "u@b" or "u@b/r".
    if (m_myJID.empty() || domain.empty() || localPartOf(m_myJID).empty()) {
        if (error) *error = "the JID has no user or domain";
        return false;
    }
    Core::Target target;
    // The host defaults to the domain, and the port defaults to 5222 when it is 0.
    target.host = m_hostName.empty() ? domain : m_hostName;
    target.port = m_hostPort != 0 ? m_hostPort : kDefaultPort;
    target.jid = m_myJID;
    target.caFile = m_caFile;
    target.timeout = timeout;
    // The settings lock is released before beginConnection, so it is never held together with the
    // state lock.
    settings.unlock();
    target.generation = m_core->beginConnection();
    if (target.generation == 0) {
        if (error) *error = "already connected";
        return false;
    }
    // True only means the attempt has started; success or failure reaches the delegates later.
    m_core->post([core = m_core.get(), target] { core->start(target); });
    return true;
}

bool XMPPStream::authenticateWithPassword(const std::string& password, std::string* error) {
    // The state moves to Authenticating here, before anything is posted, so a second call fails at
    // once.
    if (!m_core->moveState(Core::State::Connected, Core::State::Authenticating)) {
        if (error) *error = "not connected, or authenticating already";
        return false;
    }
    m_core->post(
        [core = m_core.get(), g = generation(), password] { core->authenticate(g, password); });
    return true;
}

void XMPPStream::sendElement(const XMPPElement& element) {
    // The element is serialized on the calling thread, so the caller may change or discard it
    // afterwards. Nothing is posted while disconnected; otherwise the text is queued in whatever
    // phase the connection is in.
    if (isDisconnected()) return;
    m_core->post(
        [core = m_core.get(), g = generation(), xml = element.XMLString()] { core->send(g, xml); });
}

void XMPPStream::disconnect() {
    // Only the first call after a connection began posts. The public state becomes Disconnected at
    // once, before the server is told.
    if (!m_core->dropConnection()) return;
    m_core->post([core = m_core.get()] { core->disconnect(); });
}

void XMPPStream::addDelegate(std::weak_ptr<XMPPStreamDelegate> delegate,
                             std::shared_ptr<DispatchQueue> delegateQueue) {
    // The raw pointer, taken while the delegate is alive, is the key that removeDelegate and
    // registered compare; the delegate itself is held weakly. Adding the same delegate twice
    // registers it twice.
    auto strong = delegate.lock();
    if (!strong || !delegateQueue) return;
    std::lock_guard lock(m_delegateMutex);
    m_delegates.push_back({std::move(delegate), strong.get(), std::move(delegateQueue)});
}

void XMPPStream::removeDelegate(const XMPPStreamDelegate* delegate) {
    std::lock_guard lock(m_delegateMutex);
    // Removes every registration of that delegate.
    std::erase_if(m_delegates, [&](const Registration& r) { return r.key == delegate; });
}

bool XMPPStream::registered(const XMPPStreamDelegate* key) const {
    std::lock_guard lock(m_delegateMutex);
    for (const auto& r : m_delegates)
        if (r.key == key) return true;
    return false;
}

void XMPPStream::deliver(std::function<void(XMPPStream&, XMPPStreamDelegate&)> event) {
    std::vector<Registration> registrations;
    {
        std::lock_guard lock(m_delegateMutex);
        // A copy of the registrations is taken, so no lock is held while posting to the queues.
        registrations = m_delegates;
    }
    std::weak_ptr<XMPPStream> weakSelf = weak_from_this();
    for (auto& r : registrations) {
        r.queue->async([weakSelf, r, event] {
            auto self = weakSelf.lock();
            // At run time the event is dropped if the stream is gone, if the registration was
            // removed in the meantime, or if the delegate itself has been destroyed.
            if (!self || !self->registered(r.key)) return;
            if (auto delegate = r.delegate.lock()) event(*self, *delegate);
        });
    }
}

void XMPPStream::deliverIQ(const XMPPElement& iq) {
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_delegateMutex);
        // Every delegate is asked on the first delegate's queue, one after another, and each is
        // asked even after another has handled the iq.
        if (!m_delegates.empty()) queue = m_delegates.front().queue;
    }
    auto answer = [weakSelf = weak_from_this(), iq] {
        auto self = weakSelf.lock();
        if (!self) return;
        std::vector<Registration> registrations;
        {
            std::lock_guard lock(self->m_delegateMutex);
            registrations = self->m_delegates;
        }
        bool handled = false;
        for (const auto& r : registrations)
            if (auto delegate = r.delegate.lock())
                handled = delegate->xmppStreamDidReceiveIQ(*self, iq) || handled;
        const auto type = iq.attributeStringValueForName("type");
        // Result and error iqs are never answered. An unhandled get or set gets a
        // service-unavailable error with the same id, addressed to its sender.
        if (handled || (type != "get" && type != "set")) return;
        XMPPElement reply("iq");
        reply.addAttribute("type", "error");
        if (auto id = iq.attributeStringValueForName("id")) reply.addAttribute("id", *id);
        if (auto from = iq.attributeStringValueForName("from")) reply.addAttribute("to", *from);
        auto error = std::make_shared<XMPPElement>("error");
        error->addAttribute("type", "cancel");
        auto condition = std::make_shared<XMPPElement>("service-unavailable");
        condition->addAttribute("xmlns", "urn:ietf:params:xml:ns:xmpp-stanzas");
        error->addChild(condition);
        reply.addChild(error);
        self->sendElement(reply);
    };
    // Without a delegate nobody handles it; the server's IQs then go unanswered.
    if (queue) queue->async(std::move(answer));
}

uint64_t XMPPStream::generation() const {
    return m_core->generation();
}

// Returns false only when there are no delegates, and onStanza then starts TLS itself. Otherwise
// every delegate may fill in the TLS settings on the first delegate's queue, and startTLS is
// posted back with the peer name they leave. If the connection has changed by then, startTLS
// ignores the call by its generation.
bool XMPPStream::deliverWillSecure(uint64_t g) {
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_delegateMutex);
        if (!m_delegates.empty()) queue = m_delegates.front().queue;
    }
    if (!queue) return false;
    queue->async([weakSelf = weak_from_this(), g] {
        auto self = weakSelf.lock();
        if (!self) return;
        std::vector<Registration> registrations;
        {
            std::lock_guard lock(self->m_delegateMutex);
            registrations = self->m_delegates;
        }
        XMPPTLSSettings settings;
        for (const auto& r : registrations)
            if (auto delegate = r.delegate.lock())
                delegate->xmppStreamWillSecureWithSettings(*self, settings);
        self->m_core->post(
            [core = self->m_core.get(), g, peer = settings.peerName] { core->startTLS(g, peer); });
    });
    return true;
}
