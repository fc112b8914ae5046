/*
 * Runs a prosody XMPP server as a child process for the tests and drives a libstrophe client
 * against it. The constructor makes a TempDir with a data folder. For the TLS variant it then
 * makes openssl certificates. It writes a Lua configuration naming a loopback port, forks and
 * execs prosody, and polls until that port accepts a connection. Accounts are made by writing
 * prosody's internal storage files under the data path directly. XmppPusher keeps libstrophe's
 * context, connection and event flags in one State that the C callbacks get as userdata, and its
 * waits for the server go through runUntil, bounded by kAnswerLimit.
 */
#include "ProsodyServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <strophe.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "LoopbackReport.h"

namespace fs = std::filesystem;

namespace {

// Start-up and the pusher's answers come in milliseconds; these caps only bound a failure.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kAnswerLimit = std::chrono::seconds(10);

uint16_t freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool portAccepts(uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Runs the command through the shell with standard output and error discarded, so openssl's
// chatter never reaches the test output; true only for exit status 0.
bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Prosody's file names of a host or user: every non-alphanumeric byte as %xx.
std::string storeName(const std::string& text) {
    std::string out;
    char buffer[4];
    for (unsigned char c : text) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            // "%%%02x" gives a percent sign and two lower-case hex digits, so '.' (0x2e) becomes
            // "%2e" and "a.b" becomes "a%2eb"; the four-byte buffer holds those three characters
            // and the terminator.
            std::snprintf(buffer, sizeof buffer, "%%%02x", c);
            out += buffer;
        }
    }
    return out;
}

// Makes a Lua double-quoted literal by putting a backslash before each '"' and '\'; the text say
// "hi" becomes "say \"hi\"". Other bytes pass unchanged.
std::string luaQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// --- ProsodyServer ---------------------------------------------------------------------------

ProsodyServer* ProsodyServer::shared(Variant variant) {
    // Destroyed at exit, which stops the servers.
    static std::map<Variant, std::unique_ptr<ProsodyServer>> servers;
    // The map's operator[] default-constructs a null pointer on the first call for a variant. A
    // server that failed to start stays in the map, so later calls report the failure again and
    // answer null without retrying.
    auto& server = servers[variant];
    if (!server) server = std::make_unique<ProsodyServer>(variant);
    if (!server->running()) {
        loopback::reportFailure("prosody did not start; its log:\n" + server->logTail());
        return nullptr;
    }
    return server.get();
}

// Port 0 makes start() pick a free port.
ProsodyServer::ProsodyServer(Variant variant) : ProsodyServer(variant, "push.obrin.test", 0) {}

ProsodyServer::ProsodyServer(Variant variant, std::string host, uint16_t port)
    : m_variant(variant), m_host(std::move(host)), m_port(port) {
    // Failures are printed, not thrown: the object then exists with m_pid 0, which running() and
    // shared() see. For TLS the certificates come first because the configuration names server.crt
    // and server.key; if they fail, the short-circuit skips start().
    std::string error;
    // The configuration points data_path at this directory, and addAccount writes below it.
    fs::create_directories(m_dir / "data");
    if ((m_variant == Variant::TLS && !makeCertificates(&error)) || !start(&error))
        std::cerr << "prosody: " << error << "\n";
}

// Stops prosody before copying its log. With the keeper's consent the copy is named by process id
// and variant, e.g. pid 4242 and TLS gives a name ending in -4242-tls.log. A copy error is
// ignored. The originals go when m_dir is destroyed after this body.
ProsodyServer::~ProsodyServer() {
    stop();
    if (loopback::keepLogs() && fs::exists(logFile())) {
        const fs::path kept =
            fs::temp_directory_path() / ("obrin-prosody-" + std::to_string(::getpid()) + "-" +
                                         (m_variant == Variant::TLS ? "tls" : "plain") + ".log");
        std::error_code ignored;
        fs::copy_file(logFile(), kept, fs::copy_options::overwrite_existing, ignored);
        std::cerr << "prosody's log: " << kept.string() << "\n";
    }
}

std::string ProsodyServer::caFile() const {
    return (m_dir / "ca.crt").string();
}
std::string ProsodyServer::foreignCAFile() const {
    return (m_dir / "foreign-ca.crt").string();
}
std::string ProsodyServer::logFile() const {
    return (m_dir / "prosody.log").string();
}

std::string ProsodyServer::logTail(size_t lines) const {
    std::ifstream in(logFile());
    std::deque<std::string> tail;
    std::string line;
    while (std::getline(in, line)) {
        tail.push_back(line);
        if (tail.size() > lines) tail.pop_front();
    }
    std::string out;
    for (const auto& l : tail) out += l + "\n";
    return out;
}

// Runs openssl four times, chained with && so the first failure skips the rest. It makes the
// trusted CA, then the foreign CA that signs nothing, then a P-256 key and request for the host.
// Last it signs the server certificate with the first CA, so that CA's files must exist before
// that step. Paths are single-quoted for the shell.
bool ProsodyServer::makeCertificates(std::string* error) {
    const std::string dir = m_dir.str();
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(m_dir / "server.ext")
        << "subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:" << m_host << "\n"
        << "basicConstraints=CA:FALSE\n"
        << "extendedKeyUsage=serverAuth\n";
    const bool ok =
        run("openssl req -x509" + ec + " -days 2 -subj '/CN=Obrin Test CA' -keyout '" + dir +
            "/ca.key' -out '" + dir + "/ca.crt'") &&
        run("openssl req -x509" + ec + " -days 2 -subj '/CN=Obrin Foreign CA' -keyout '" + dir +
            "/foreign-ca.key' -out '" + dir + "/foreign-ca.crt'") &&
        run("openssl req" + ec + " -subj '/CN=" + m_host + "' -keyout '" + dir +
            "/server.key' -out '" + dir + "/server.csr'") &&
        run("openssl x509 -req -days 2 -in '" + dir + "/server.csr' -CA '" + dir +
            "/ca.crt' -CAkey '" + dir + "/ca.key' -CAcreateserial -extfile '" + dir +
            "/server.ext' -out '" + dir + "/server.crt'");
    if (!ok && error) *error = "openssl could not make the certificates";
    return ok;
}

bool ProsodyServer::writeConfig() {
    const std::string dir = m_dir.str();
    std::ofstream out(m_dir / "prosody.cfg.lua");
    out << "pidfile = " << luaQuoted(dir + "/prosody.pid") << "\n"
        << "data_path = " << luaQuoted(dir + "/data") << "\n"
        << "log = { { levels = { min = \"debug\" }, to = \"file\", filename = "
        << luaQuoted(logFile()) << " } }\n"
        << "interfaces = { \"127.0.0.1\" }\n"
        << "c2s_interfaces = { \"127.0.0.1\" }\n"
        << "c2s_ports = { " << m_port << " }\n"
        << "c2s_direct_tls_ports = { }\n"
        << "s2s_ports = { }\n"
        << "component_ports = { }\n"
        << "modules_enabled = { \"roster\", \"saslauth\", \"disco\", \"ping\""
        << (m_variant == Variant::TLS ? ", \"tls\" }\n" : " }\n")
        << "modules_disabled = { \"s2s\", \"offline\""
        << (m_variant == Variant::TLS ? " }\n" : ", \"tls\" }\n")
        << "authentication = \"internal_plain\"\n"
        << "storage = \"internal\"\n"
        << "conflict_resolve = \"kick_old\"\n";
    if (::geteuid() == 0) out << "run_as_root = true\n";
    // TLS requires encryption with the signed server pair; plain allows PLAIN authentication
    // without encryption, which the plain variant's clients need.
    if (m_variant == Variant::TLS) {
        out << "c2s_require_encryption = true\n"
            << "ssl = { certificate = " << luaQuoted(dir + "/server.crt")
            << ", key = " << luaQuoted(dir + "/server.key") << " }\n";
    } else {
        out << "c2s_require_encryption = false\n"
            << "allow_unencrypted_plain_auth = true\n";
    }
    // In prosody's configuration, settings after a VirtualHost line apply to that host only, so
    // every global setting comes before it.
    out << "VirtualHost " << luaQuoted(m_host) << "\n";
    return static_cast<bool>(out);
}

// A given port is kept; 0 takes a free one. prosody runs in the foreground (-F), so the forked pid
// is prosody itself. The parent then polls every 20 ms up to kStartLimit. An exit of the child
// fails at once, and a successful connect succeeds. On timeout the child is stopped.
bool ProsodyServer::start(std::string* error) {
    if (m_port == 0) m_port = freePort();
    if (m_port == 0 || !writeConfig()) {
        if (error) *error = "no port or no configuration";
        return false;
    }
    const std::string config = (m_dir / "prosody.cfg.lua").string();
    const std::string consoleLog = (m_dir / "console.log").string();
    // Taken before the fork so the child can compare after PR_SET_PDEATHSIG: if the parent died
    // before prctl took effect, no signal would ever come, so the child leaves with 127 instead.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        if (error) *error = "fork failed";
        return false;
    }
    if (pid == 0) {
        // The parent may block signals it waits for itself (a server program blocks SIGTERM
        // for its own wait); prosody must take them.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // prosody ends with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        // Its console output (start-up notes) goes beside its log.
        const int console = ::open(consoleLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (console >= 0) {
            ::dup2(console, STDOUT_FILENO);
            ::dup2(console, STDERR_FILENO);
        }
        // Nothing else of the parent's goes along: a listening socket inherited by prosody
        // would hold the parent's ports for as long as prosody runs.
        ::close_range(3, ~0U, 0);
        // execvp searches PATH for prosody. If it returns, _exit leaves without running the atexit
        // handlers and static destructors copied from the parent.
        const char* argv[] = {"prosody", "--config", config.c_str(), "-F", nullptr};
        ::execvp("prosody", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // Set before polling so that stop() on a timeout can signal the child.
    m_pid = pid;
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // WNOHANG answers the pid only once the child has ended and reaps it, so m_pid is cleared
        // and stop() has nothing left to signal.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = 0;
            if (error) *error = "prosody exited at start";
            return false;
        }
        if (portAccepts(m_port)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop();
    if (error) *error = "prosody did not listen in time";
    return false;
}

// Sends SIGTERM, then polls waitpid every 10 ms; after kAnswerLimit it sends SIGKILL and waits
// blocking, which reaps the child. With m_pid at 0 or below it returns at once, so a second call
// from the destructor after start's timeout does nothing.
void ProsodyServer::stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = 0;
}

// Writes prosody's internal storage file for the account directly, names escaped by storeName.
// User "bob" on host "a.b" gives data/a%2eb/accounts/bob.dat, holding the password as a Lua table.
// An existing file is truncated, which resets the password.
void ProsodyServer::addAccount(const std::string& user, const std::string& password) {
    const fs::path accounts = m_dir / "data" / storeName(m_host) / "accounts";
    fs::create_directories(accounts);
    std::ofstream(accounts / (storeName(user) + ".dat"))
        << "return {\n\t[\"password\"] = " << luaQuoted(password) << ";\n};\n";
}

// A missing file is not an error: the error_code absorbs it.
void ProsodyServer::removeAccount(const std::string& user) {
    std::error_code ignored;
    fs::remove(m_dir / "data" / storeName(m_host) / "accounts" / (storeName(user) + ".dat"),
               ignored);
}

// --- XmppPusher ----------------------------------------------------------------------------

struct XmppPusher::State {
    // ctx and conn are made in the constructor and freed in the destructor. connected and ended
    // are written by pusherEvent from inside xmpp_run_once. pings numbers the flush ids so each is
    // unique, and answered counts results seen by pingAnswered.
    xmpp_ctx_t* ctx = nullptr;
    xmpp_conn_t* conn = nullptr;
    std::string host;
    bool connected = false;
    bool ended = false;
    int pings = 0;
    int answered = 0;

    // Runs libstrophe until the condition holds or the cap passed.
    bool runUntil(const std::function<bool()>& condition) {
        // The deadline is per call. Each round lets libstrophe work for up to 5 ms before the
        // condition is checked again. Once ended is set no wait can be met, so it answers false at
        // once.
        const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
        while (!condition()) {
            if (ended || std::chrono::steady_clock::now() > deadline) return false;
            xmpp_run_once(ctx, 5);
        }
        return true;
    }
};

namespace {

// Any event other than XMPP_CONN_CONNECT, such as a disconnect or failed login, marks the stream
// ended; ended is never cleared, so every later runUntil returns false.
void pusherEvent(xmpp_conn_t* /*conn*/, xmpp_conn_event_t event, int /*error*/,
                 xmpp_stream_error_t* /*stream*/, void* userdata) {
    auto* state = static_cast<XmppPusher::State*>(userdata);
    if (event == XMPP_CONN_CONNECT) {
        state->connected = true;
    } else {
        state->connected = false;
        state->ended = true;
    }
}

// Returning 1 keeps the handler registered; flush removes it itself after its wait, whether or not
// the answer came.
int pingAnswered(xmpp_conn_t* /*conn*/, xmpp_stanza_t* /*stanza*/, void* userdata) {
    ++static_cast<XmppPusher::State*>(userdata)->answered;
    return 1;
}

}  // namespace

XmppPusher::XmppPusher(const ProsodyServer& server, const std::string& user,
                       const std::string& password, const std::string& resource)
    : m_state(std::make_unique<State>()) {
    xmpp_initialize();
    m_state->ctx = xmpp_ctx_new(nullptr, nullptr);
    m_state->conn = xmpp_conn_new(m_state->ctx);
    m_state->host = server.host();
    const std::string jid = user + "@" + server.host() + "/" + resource;
    xmpp_conn_set_jid(m_state->conn, jid.c_str());
    xmpp_conn_set_pass(m_state->conn, password.c_str());
    xmpp_conn_set_cafile(m_state->conn, server.caFile().c_str());
    if (xmpp_connect_client(m_state->conn, "127.0.0.1", server.port(), pusherEvent,
                            m_state.get()) == XMPP_EOK)
        m_state->runUntil([this] { return m_state->connected; });
}

// Only a connected stream is closed with a disconnect and a bounded wait for its event. conn is
// released before the ctx it was made from.
XmppPusher::~XmppPusher() {
    if (m_state->connected) {
        xmpp_disconnect(m_state->conn);
        m_state->runUntil([this] { return m_state->ended; });
    }
    xmpp_conn_release(m_state->conn);
    xmpp_ctx_free(m_state->ctx);
}

bool XmppPusher::connected() const {
    return m_state->connected;
}

void XmppPusher::sendChat(const std::string& to, const std::string& body,
                          const std::string& property) {
    xmpp_stanza_t* message = xmpp_message_new(m_state->ctx, "chat", to.c_str(), nullptr);
    xmpp_message_set_body(message, body.c_str());
    if (!property.empty()) {
        xmpp_stanza_t* properties = xmpp_stanza_new(m_state->ctx);
        xmpp_stanza_set_name(properties, "properties");
        xmpp_stanza_t* entry = xmpp_stanza_new(m_state->ctx);
        xmpp_stanza_set_name(entry, "property");
        xmpp_stanza_t* value = xmpp_stanza_new(m_state->ctx);
        xmpp_stanza_set_name(value, "value");
        xmpp_stanza_t* text = xmpp_stanza_new(m_state->ctx);
        xmpp_stanza_set_text(text, property.c_str());
        xmpp_stanza_add_child(value, text);
        xmpp_stanza_add_child(entry, value);
        xmpp_stanza_add_child(properties, entry);
        xmpp_stanza_add_child(message, properties);
        xmpp_stanza_release(text);
        xmpp_stanza_release(value);
        xmpp_stanza_release(entry);
        xmpp_stanza_release(properties);
    }
    xmpp_send(m_state->conn, message);
    xmpp_stanza_release(message);
    // A zero timeout gives libstrophe one pass to write what is queued without waiting; only
    // flush() tells that the server has handled it.
    xmpp_run_once(m_state->ctx, 0);
}

void XmppPusher::sendRaw(const std::string& xml) {
    xmpp_send_raw(m_state->conn, xml.data(), xml.size());
    xmpp_run_once(m_state->ctx, 0);
}

bool XmppPusher::flush() {
    if (!m_state->connected) return false;
    // Each flush gets a fresh id, e.g. the third sends flush3. The count is taken before sending,
    // so only an answer to this ping can raise answered above it.
    const std::string id = "flush" + std::to_string(++m_state->pings);
    xmpp_id_handler_add(m_state->conn, pingAnswered, id.c_str(), m_state.get());
    const int before = m_state->answered;
    sendRaw("<iq type='get' id='" + id + "' to='" + m_state->host +
            "'><ping xmlns='urn:xmpp:ping'/></iq>");
    const bool ok = m_state->runUntil([&] { return m_state->answered > before; });
    xmpp_id_handler_delete(m_state->conn, pingAnswered, id.c_str());
    return ok;
}
