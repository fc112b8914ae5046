#include "HttpPeer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "LoopbackReport.h"

// Asio's fences are not understood by the thread sanitizer; its queues are locked anyway.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <asio.hpp>
#include <asio/ssl.hpp>

using asio::ip::tcp;

namespace {

// Case-insensitive match of whole names: the size check comes first, so "Host" and "Hostname"
// differ even though their first four bytes match.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Gives the first field with this name, in the order received; later duplicates are not seen here.
std::optional<std::string> findField(const HttpHeadFields& fields, const std::string& name) {
    for (const auto& [key, value] : fields)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

// A window of 15 + 16 asks zlib for a gzip wrapper rather than a zlib one. The output is sized
// from deflateBound plus some slack so that one Z_FINISH call can hold the whole stream, and is
// then cut to the bytes actually written.
Data gzip(const Data& bytes) {
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    Data out(deflateBound(&z, bytes.size()) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Only these statuses have their own phrase; any other is sent with "Status", e.g. "HTTP/1.1 302
// Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 206:
            return "Partial Content";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 413:
            return "Content Too Large";
        case 416:
            return "Range Not Satisfiable";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The generated byte is asked for by its offset alone, so a range or a later batch of a generated
// body asks with the same offsets it would have in the whole body.
uint8_t patternByte(uint64_t index) {
    return HttpReply::generatedByte(index);
}

// The whole text as an unsigned decimal number; nothing for anything else (a sign, spaces
// inside, other characters, an empty text, a value too large).
std::optional<uint64_t> decimal(std::string_view text) {
    // from_chars takes no sign or spaces, and the end check turns trailing characters into a
    // failure: "007" gives 7, while "7 ", "+7" and "7x" give nothing. A value above UINT64_MAX
    // fails as out of range.
    uint64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || at != end || text.empty()) return std::nullopt;
    return value;
}

// Only spaces and tabs are removed, from both ends.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Methods whose requests carry no body.
bool bodyless(const std::string& method) {
    // A request of one of these methods that announces a nonzero Content-Length is refused with
    // 413 by readRequest.
    for (const char* name : {"GET", "HEAD", "DELETE", "OPTIONS", "TRACE", "CONNECT"})
        if (method == name) return true;
    return false;
}

// What a "Range: bytes=..." field asks of a body of `total` bytes.
struct RangeAsked {
    // Ignored sends the whole body as usual; Part covers first to last inclusive; Unsatisfiable
    // makes the reply 416.
    enum class Kind { Ignored, Part, Unsatisfiable } kind = Kind::Ignored;
    uint64_t first = 0;
    uint64_t last = 0;
};

// One range "a-b", "a-" or "-n"; anything else (several ranges, a malformed one) is ignored
// and the whole body sent.
RangeAsked rangeOf(const std::string& field, uint64_t total) {
    RangeAsked asked;
    std::string_view text = trimmed(field);
    // The "bytes=" unit must open the trimmed field, in exactly this case.
    if (text.rfind("bytes=", 0) != 0) return asked;
    text.remove_prefix(6);
    const size_t dash = text.find('-');
    // A comma means several ranges, which are ignored along with a field that has no dash at all.
    if (dash == std::string_view::npos || text.find(',') != std::string_view::npos) return asked;
    const std::string_view from = trimmed(text.substr(0, dash));
    const std::string_view to = trimmed(text.substr(dash + 1));
    if (from.empty()) {
        // The last n bytes.
        auto count = decimal(to);
        if (!count) return asked;
        // "-0" asks for nothing, and an empty body has no last bytes to give, so both are
        // unsatisfiable.
        if (*count == 0 || total == 0) {
            asked.kind = RangeAsked::Kind::Unsatisfiable;
            return asked;
        }
        asked.kind = RangeAsked::Kind::Part;
        // For a total of 100, "-30" gives 70 to 99 and "-500" is clipped to 0 to 99.
        asked.first = total - std::min(*count, total);
        asked.last = total - 1;
        return asked;
    }
    auto first = decimal(from);
    // An open end ("a-") stands for UINT64_MAX, which the min below clips to the last byte.
    std::optional<uint64_t> last = to.empty() ? std::optional<uint64_t>(UINT64_MAX) : decimal(to);
    if (!first || !last) return asked;
    // For a total of 100: "100-" and "50-20" are unsatisfiable, "90-200" gives 90 to 99. With a
    // total of 0 every "a-b" form is unsatisfiable.
    if (*first > *last || *first >= total) {
        asked.kind = RangeAsked::Kind::Unsatisfiable;
        return asked;
    }
    asked.kind = RangeAsked::Kind::Part;
    asked.first = *first;
    asked.last = std::min(*last, total - 1);
    return asked;
}

}  // namespace

// Case-insensitive; with duplicate fields the first one is returned.
std::optional<std::string> HttpRequest::header(const std::string& name) const {
    return findField(headers, name);
}

// --- Replies -------------------------------------------------------------------------------

HttpReply HttpReply::ok(Data body) {
    HttpReply r;
    r.m_body = std::move(body);
    return r;
}

// The text's bytes are copied into the body as they are.
HttpReply HttpReply::ok(std::string_view body) {
    return ok(Data(body.begin(), body.end()));
}

// Builds on ok, so the given text becomes the body and only the status changes.
HttpReply HttpReply::status(int code, std::string_view body) {
    HttpReply r = ok(body);
    r.m_status = code;
    return r;
}

// serveRequests then holds the connection open, answering nothing, until the peer stops.
HttpReply HttpReply::never() {
    HttpReply r;
    r.m_kind = Kind::Never;
    return r;
}

// The connection is closed without a single byte of reply.
HttpReply HttpReply::closeConnection() {
    HttpReply r;
    r.m_kind = Kind::Close;
    return r;
}

// These fields are written after the ones answer builds itself, in order, and duplicates are kept.
HttpReply& HttpReply::header(std::string name, std::string value) {
    m_headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

// When set, answer takes the body's length from this value instead of from the body bytes.
HttpReply& HttpReply::generatedBody(uint64_t length) {
    m_generated = length;
    return *this;
}

HttpReply& HttpReply::gzipped() {
    m_gzip = true;
    return *this;
}

HttpReply& HttpReply::chunked() {
    m_chunked = true;
    return *this;
}

// A broken chunked reply is a chunked one as well.
HttpReply& HttpReply::brokenChunked() {
    m_chunked = true;
    m_brokenChunked = true;
    return *this;
}

// answer applies these sizes from the start of each batch it flushes, so for a reply larger than
// one batch they shape only the start of each batch.
HttpReply& HttpReply::inPieces(std::vector<size_t> sizes) {
    m_pieces = std::move(sizes);
    return *this;
}

// No more than this many body bytes go out, and the connection is then closed; a chunked reply
// gets no last chunk.
HttpReply& HttpReply::closeAfterBody(uint64_t bytes) {
    m_closeAfterBody = bytes;
    return *this;
}

// Only the unchunked path of answer stalls: it sends this many body bytes, then waits for
// releaseStalls.
HttpReply& HttpReply::stallAfterBody(uint64_t bytes) {
    m_stallAfterBody = bytes;
    return *this;
}

// Without this, Range fields are ignored and no Accept-Ranges field is sent.
HttpReply& HttpReply::honourRange() {
    m_honourRange = true;
    return *this;
}

// --- Certificates --------------------------------------------------------------------------

struct TestCertificateAuthority::Keys {
    // Owns the authority's key and self-signed certificate; both free functions accept null, so a
    // half-built authority is freed as well.
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~Keys() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

namespace {

// The PEM text stays in the memory BIO's own buffer, so it is copied out before the BIO is freed.
std::string pemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(bio, &bytes);
    std::string pem(bytes, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

std::string pemOf(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    // The null cipher and password write the private key unencrypted.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* bytes = nullptr;
    long length = BIO_get_mem_data(bio, &bytes);
    std::string pem(bytes, static_cast<size_t>(length));
    BIO_free(bio);
    return pem;
}

// The context names both issuer and subject, so values such as "hash" and "keyid" can be computed
// from their keys. X509_add_ext keeps its own copy, so the made extension is freed here.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension) throw std::runtime_error("certificate extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// Version value 2 means an X.509 v3 certificate. It is valid from one hour before now to two days
// after, and its subject holds only the common name; the caller sets the issuer and extensions and
// signs it.
X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return certificate;
}

// One counter for the whole process, starting at 1, so every certificate made by any authority
// gets its own serial.
long nextSerial() {
    static std::atomic<long> serial{1};
    return serial.fetch_add(1);
}

}  // namespace

// Self-signed: the issuer name is its own subject and it signs with its own key. The subject key
// identifier lets the certificates it issues name it through their authority key identifier.
TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : m_keys(std::make_unique<Keys>()) {
    m_keys->key = EVP_EC_gen("P-256");
    if (!m_keys->key) throw std::runtime_error("EVP_EC_gen");
    X509* ca = newCertificate(m_keys->key, commonName, nextSerial());
    X509_set_issuer_name(ca, X509_get_subject_name(ca));
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    X509_sign(ca, m_keys->key, EVP_sha256());
    m_keys->certificate = ca;
    m_certificatePEM = pemOf(ca);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

// Each issued certificate gets a new P-256 key. Its common name is the first DNS name, or "server"
// when there is none, and it is signed with the authority's key.
TlsIdentity TestCertificateAuthority::issue(const std::vector<std::string>& dnsNames,
                                            const std::vector<std::string>& ipAddresses) const {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EVP_EC_gen");
    const std::string commonName = dnsNames.empty() ? "server" : dnsNames.front();
    X509* certificate = newCertificate(key, commonName, nextSerial());
    X509_set_issuer_name(certificate, X509_get_subject_name(m_keys->certificate));
    addExtension(certificate, m_keys->certificate, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, m_keys->certificate, NID_key_usage,
                 "critical,digitalSignature,keyEncipherment");
    addExtension(certificate, m_keys->certificate, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, m_keys->certificate, NID_authority_key_identifier, "keyid");
    std::string names;
    for (const auto& name : dnsNames) names += (names.empty() ? "" : ",") + ("DNS:" + name);
    for (const auto& ip : ipAddresses) names += (names.empty() ? "" : ",") + ("IP:" + ip);
    if (!names.empty()) addExtension(certificate, m_keys->certificate, NID_subject_alt_name, names);
    X509_sign(certificate, m_keys->key, EVP_sha256());
    // The leaf's PEM is followed by the authority's, so a server loading this chain sends both;
    // the PEM copies let the key and certificate be freed at once.
    TlsIdentity identity{pemOf(certificate) + m_certificatePEM, pemOf(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

// Writes only the authority's certificate. The stream check after writing catches a file that
// could not be opened as well as a failed write.
void TestCertificateAuthority::writeCertificate(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << m_certificatePEM;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// --- The peer ------------------------------------------------------------------------------

namespace {

// One accepted connection, plain or TLS, read and written by its own thread.
class Link {
public:
    // Each method blocks its caller; the peer ends a blocked call by shutting the native handle
    // down.
    virtual ~Link() = default;
    // Some bytes, or 0 at the end (or on an error).
    virtual size_t readSome(uint8_t* buffer, size_t max) = 0;
    // False when the client went away.
    virtual bool writeAll(const uint8_t* bytes, size_t length) = 0;
    virtual int nativeHandle() = 0;
};

class PlainLink : public Link {
public:
    explicit PlainLink(tcp::socket s) : socket(std::move(s)) {}
    // End of stream and every error alike come back as 0.
    size_t readSome(uint8_t* buffer, size_t max) override {
        std::error_code ec;
        size_t n = socket.read_some(asio::buffer(buffer, max), ec);
        return ec ? 0 : n;
    }
    bool writeAll(const uint8_t* bytes, size_t length) override {
        std::error_code ec;
        asio::write(socket, asio::buffer(bytes, length), ec);
        return !ec;
    }
    int nativeHandle() override { return socket.native_handle(); }
    tcp::socket socket;
};

class TlsLink : public Link {
public:
    // The handshake must succeed before reads and writes; serve runs it on the connection's own
    // thread, so a slow client holds up no other accept.
    TlsLink(tcp::socket s, asio::ssl::context& context) : stream(std::move(s), context) {}
    bool handshake() {
        std::error_code ec;
        stream.handshake(asio::ssl::stream_base::server, ec);
        return !ec;
    }
    size_t readSome(uint8_t* buffer, size_t max) override {
        std::error_code ec;
        size_t n = stream.read_some(asio::buffer(buffer, max), ec);
        return ec ? 0 : n;
    }
    bool writeAll(const uint8_t* bytes, size_t length) override {
        std::error_code ec;
        asio::write(stream, asio::buffer(bytes, length), ec);
        return !ec;
    }
    // The handle of the TCP socket under the TLS stream, so shutting it down ends blocked TLS
    // reads as well.
    int nativeHandle() override { return stream.lowest_layer().native_handle(); }
    asio::ssl::stream<tcp::socket> stream;
};

}  // namespace

struct HttpPeer::State {
    // Either a list of replies with the position of the next one, or a handler, which then takes
    // precedence.
    struct Script {
        std::vector<HttpReply> replies;
        size_t next = 0;
        Handler handler;
    };

    asio::io_context io;
    tcp::acceptor acceptor{io};
    // Null for the plain peer; then connections are PlainLinks.
    std::unique_ptr<asio::ssl::context> tls;
    int port = 0;
    std::thread acceptThread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // The path part of the key holds no query, since replyFor strips it before the lookup.
    std::map<std::string, Script> scripts;  // "METHOD path"
    Handler fallback;
    // A deque so that the oldest requests can be dropped cheaply when the limit is passed.
    std::deque<HttpRequest> log;
    // SIZE_MAX keeps every request.
    size_t logLimit = SIZE_MAX;
    size_t received = 0;
    size_t accepted = 0;
    size_t handshakeFailures = 0;
    size_t stalls = 0;
    // A stalled reply notes this value when it stalls and goes on once it differs.
    size_t releases = 0;  // releaseStalls calls
    // Handles of the open connections, shut down by the destructor to end blocked calls.
    std::vector<int> openHandles;
    std::map<size_t, std::thread> connectionThreads;  // by connection number
    // Connections whose thread has finished serving; joined at the next accept, so that a
    // long run does not keep a thread per connection it ever served.
    std::vector<size_t> finished;

    // How long a connection may stay silent while the peer waits for (the rest of) a request.
    std::chrono::steady_clock::duration idleTimeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(HttpPeer::kIdleTimeout));
    // Connections waiting for bytes: their handle and when they are given up.
    struct Waiting {
        // The handle the watch thread shuts down once the deadline passes.
        int handle;
        std::chrono::steady_clock::time_point deadline;
    };
    // At most one deadline per connection, since each connection reads on one thread.
    std::map<size_t, Waiting> waiting;  // by connection number
    std::condition_variable waitingChanged;
    std::thread watchThread;
    // Requests answered with an error status and closed.
    size_t refused = 0;
    size_t idleClosed = 0;

    void acceptLoop();
    // Shuts the connections that stayed silent past their deadline.
    void watchLoop();
    void serve(std::unique_ptr<Link> link, size_t number);
    // Some bytes of the connection, or 0 at its end, on an error or when it stayed silent for
    // the idle time-out.
    size_t readWatched(Link& link, size_t number, uint8_t* buffer, size_t max,
                       std::optional<std::chrono::steady_clock::duration> limit = std::nullopt);
    // How long, and how much, of a refused request's rest is read before the close.
    static constexpr std::chrono::seconds kRefusalLinger{2};
    // A refused request's rest is drained up to 1 MiB.
    static constexpr size_t kRefusalDrainBytes = 1u << 20;
    // The outcome of reading one request: a request, the end of the connection, or a request
    // refused with this status (the connection is then answered and closed).
    static constexpr int kRequestRead = 0;
    // Any other value readRequest returns is the HTTP status of the refusal.
    static constexpr int kConnectionEnded = -1;
    int readRequest(Link& link, size_t number, Data& pending, HttpRequest& request);
    // Sends the reply; false when the connection is to be closed.
    bool answer(Link& link, const HttpRequest& request, const HttpReply& reply);
    void serveRequests(Link& link, size_t number, Data& pending);
    HttpReply replyFor(const HttpRequest& request);
};

HttpPeer::HttpPeer() : HttpPeer(0) {}

// Port 0 lets the kernel pick, and the port actually bound is then read back. The default fallback
// answers 404. The threads get a raw pointer to State, which outlives them because the destructor
// joins them.
HttpPeer::HttpPeer(int port) : m_state(std::make_shared<State>()) {
    auto& s = *m_state;
    s.acceptor.open(tcp::v4());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<uint16_t>(port)));
    s.acceptor.listen();
    s.port = s.acceptor.local_endpoint().port();
    s.fallback = [](const HttpRequest&) { return HttpReply::status(404); };
    s.acceptThread = std::thread([state = m_state.get()] { state->acceptLoop(); });
    s.watchThread = std::thread([state = m_state.get()] { state->watchLoop(); });
}

// The TLS peer always takes an ephemeral port. The chain PEM starts with the server's own
// certificate; asio throws if the certificate or key cannot be loaded.
HttpPeer::HttpPeer(TlsIdentity identity) : m_state(std::make_shared<State>()) {
    auto& s = *m_state;
    s.tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    s.tls->use_certificate_chain(
        asio::buffer(identity.certificatePEM.data(), identity.certificatePEM.size()));
    s.tls->use_private_key(
        asio::buffer(identity.privateKeyPEM.data(), identity.privateKeyPEM.size()),
        asio::ssl::context::pem);
    s.acceptor.open(tcp::v4());
    s.acceptor.set_option(tcp::acceptor::reuse_address(true));
    s.acceptor.bind(tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    s.acceptor.listen();
    s.port = s.acceptor.local_endpoint().port();
    s.fallback = [](const HttpRequest&) { return HttpReply::status(404); };
    s.acceptThread = std::thread([state = m_state.get()] { state->acceptLoop(); });
    s.watchThread = std::thread([state = m_state.get()] { state->watchLoop(); });
}

// stopping is set under the lock, so every loop that wakes sees it. The accept thread is joined
// before connectionThreads is taken, so no thread is added after the move; the connection threads
// are joined without the lock, since their closing steps take it.
HttpPeer::~HttpPeer() {
    auto& s = *m_state;
    std::map<size_t, std::thread> threads;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        // Blocked reads, writes and accepts return once their sockets are shut down.
        for (int handle : s.openHandles) ::shutdown(handle, SHUT_RDWR);
        ::shutdown(s.acceptor.native_handle(), SHUT_RDWR);
        s.changed.notify_all();
        s.waitingChanged.notify_all();
    }
    s.acceptThread.join();
    s.watchThread.join();
    {
        std::lock_guard lock(s.mutex);
        threads = std::move(s.connectionThreads);
    }
    for (auto& [number, thread] : threads) thread.join();
}

// Each round joins the threads that finished serving, with the lock released, and only then checks
// stopping, so threads that finished before the stop are joined here as well.
void HttpPeer::State::acceptLoop() {
    for (;;) {
        std::error_code ec;
        tcp::socket socket(io);
        acceptor.accept(socket, ec);
        std::vector<std::thread> done;
        std::unique_lock lock(mutex);
        for (size_t number : finished) {
            done.push_back(std::move(connectionThreads[number]));
            connectionThreads.erase(number);
        }
        finished.clear();
        if (!done.empty()) {
            lock.unlock();
            for (auto& thread : done) thread.join();
            lock.lock();
        }
        if (stopping) return;
        if (ec) {
            // Out of descriptors, or a connection gone before it was taken: the waiting
            // connection stays queued, so wait a little rather than spin, then accept again.
            changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return stopping; });
            if (stopping) return;
            continue;
        }
        socket.set_option(tcp::no_delay(true), ec);
        // Connections are numbered from 1 in order of acceptance.
        const size_t number = ++accepted;
        // The handle is registered before the thread starts, so the destructor can shut it down
        // even while the TLS handshake is still blocked.
        openHandles.push_back(socket.native_handle());
        std::unique_ptr<Link> link;
        if (tls) {
            link = std::make_unique<TlsLink>(std::move(socket), *tls);
        } else {
            link = std::make_unique<PlainLink>(std::move(socket));
        }
        changed.notify_all();
        connectionThreads.emplace(number,
                                  std::thread([this, number, l = std::move(link)]() mutable {
                                      serve(std::move(l), number);
                                  }));
    }
}

// forget drops the handle from the open list, shuts the socket and marks the connection finished,
// so the accept loop joins its thread at the next accept.
void HttpPeer::State::serve(std::unique_ptr<Link> link, size_t number) {
    const int handle = link->nativeHandle();
    auto forget = [&] {
        std::lock_guard lock(mutex);
        openHandles.erase(std::remove(openHandles.begin(), openHandles.end(), handle),
                          openHandles.end());
        ::shutdown(handle, SHUT_RDWR);
        finished.push_back(number);
        changed.notify_all();
    };
    if (auto* secure = dynamic_cast<TlsLink*>(link.get())) {
        // A client that never finishes the handshake is given up like a silent one.
        {
            std::lock_guard lock(mutex);
            // The handshake gets the same idle deadline as a read, enforced by watchLoop.
            waiting[number] = Waiting{handle, std::chrono::steady_clock::now() + idleTimeout};
            waitingChanged.notify_all();
        }
        const bool shaken = secure->handshake();
        {
            std::lock_guard lock(mutex);
            waiting.erase(number);
            if (!shaken) ++handshakeFailures;
        }
        if (!shaken) {
            forget();
            return;
        }
    }
    Data pending;
    // Whatever goes wrong with one connection (a handler that throws, say) ends that
    // connection only.
    try {
        serveRequests(*link, number, pending);
    } catch (const std::exception& e) {
        loopback::reportFailure(std::string("http peer: connection ") + std::to_string(number) +
                                " failed: " + e.what());
    } catch (...) {
        loopback::reportFailure("http peer: connection " + std::to_string(number) + " failed");
    }
    forget();
}

// One connection can carry many requests; pending keeps the bytes read beyond one request, such as
// a pipelined next request, for the next round.
void HttpPeer::State::serveRequests(Link& link, size_t number, Data& pending) {
    for (;;) {
        HttpRequest request;
        request.connection = number;
        const int read = readRequest(link, number, pending, request);
        if (read == kConnectionEnded) return;
        // A refusal is counted, answered with the status and "Connection: close", then the write
        // side is closed and the rest drained for at most 2 seconds or 1 MiB.
        if (read != kRequestRead) {
            {
                std::lock_guard lock(mutex);
                ++refused;
                changed.notify_all();
            }
            const std::string refusal = "HTTP/1.1 " + std::to_string(read) + " " +
                                        reasonPhrase(read) +
                                        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            link.writeAll(reinterpret_cast<const uint8_t*>(refusal.data()), refusal.size());
            // A close with unread bytes would reset the connection and could take the answer
            // with it: the client's rest is read and dropped for a short while first.
            ::shutdown(link.nativeHandle(), SHUT_WR);
            uint8_t buffer[16384];
            const auto until = std::chrono::steady_clock::now() + kRefusalLinger;
            for (size_t drained = 0; drained < kRefusalDrainBytes;) {
                const auto left = until - std::chrono::steady_clock::now();
                if (left <= std::chrono::steady_clock::duration::zero()) break;
                const size_t n = readWatched(link, number, buffer, sizeof buffer, left);
                if (n == 0) break;
                drained += n;
            }
            return;
        }
        // The reply is chosen before the request is counted or logged, so a handler that throws
        // ends the connection with the request neither counted nor logged.
        HttpReply reply = replyFor(request);
        {
            std::lock_guard lock(mutex);
            ++received;
            // A limit of 0 logs nothing; otherwise the oldest entries are dropped to keep the
            // limit.
            if (logLimit > 0) {
                log.push_back(request);
                while (log.size() > logLimit) log.pop_front();
            }
            changed.notify_all();
        }
        // Never holds this thread, and so the connection, until the peer stops.
        if (reply.kind() == HttpReply::Kind::Never) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopping; });
            return;
        }
        if (reply.kind() == HttpReply::Kind::Close) return;
        if (!answer(link, request, reply)) return;
        // A client's "Connection: close" ends the connection after its reply.
        auto connection = request.header("Connection");
        if (connection && sameName(*connection, "close")) return;
    }
}

// Holds the mutex except while waiting. An expired connection is shut down, which makes its
// blocked read return 0, and dropped from the map; the thread then sleeps until the nearest
// remaining deadline or until a deadline is added.
void HttpPeer::State::watchLoop() {
    std::unique_lock lock(mutex);
    while (!stopping) {
        const auto now = std::chrono::steady_clock::now();
        auto next = std::chrono::steady_clock::time_point::max();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->second.deadline <= now) {
                // The blocked read returns once its socket is shut down.
                ::shutdown(it->second.handle, SHUT_RDWR);
                ++idleClosed;
                changed.notify_all();
                it = waiting.erase(it);
            } else {
                next = std::min(next, it->second.deadline);
                ++it;
            }
        }
        if (next == std::chrono::steady_clock::time_point::max())
            waitingChanged.wait(lock);
        else
            waitingChanged.wait_until(lock, next);
    }
}

// The deadline is set afresh for each read, so the idle time-out bounds the silence between reads,
// not a whole request: a client sending a byte more often than that keeps the connection open. A
// given limit replaces the idle time-out for this read.
size_t HttpPeer::State::readWatched(Link& link, size_t number, uint8_t* buffer, size_t max,
                                    std::optional<std::chrono::steady_clock::duration> limit) {
    {
        std::lock_guard lock(mutex);
        waiting[number] = Waiting{link.nativeHandle(),
                                  std::chrono::steady_clock::now() + limit.value_or(idleTimeout)};
        waitingChanged.notify_all();
    }
    const size_t n = link.readSome(buffer, max);
    std::lock_guard lock(mutex);
    // If the watch thread already removed the entry after shutting the socket, this erase does
    // nothing.
    waiting.erase(number);
    return n;
}

// Collects bytes until the blank line that ends the head, parses the request line and fields, then
// reads exactly the announced body; bytes beyond it stay in pending.
int HttpPeer::State::readRequest(Link& link, size_t number, Data& pending, HttpRequest& request) {
    static const std::string kEnd = "\r\n\r\n";
    constexpr size_t headLimit = HttpPeer::kMaxHeadBytes;
    constexpr uint64_t bodyLimit = HttpPeer::kMaxBodyBytes;
    uint8_t buffer[65536];
    size_t headEnd;
    size_t searched = 0;  // bytes of `pending` known to hold no end of the head
    for (;;) {
        auto from = pending.begin() + static_cast<long>(searched);
        auto it = std::search(from, pending.end(), kEnd.begin(), kEnd.end());
        if (it != pending.end()) {
            headEnd = static_cast<size_t>(it - pending.begin());
            break;
        }
        // The head is held whole until it ends: beyond the limit it is refused.
        if (pending.size() > headLimit) return 431;
        // The search resumes three bytes before the old end, so a terminator split across reads is
        // still found: with 10 bytes pending the next search starts at offset 7.
        searched = pending.size() < kEnd.size() ? 0 : pending.size() - (kEnd.size() - 1);
        const size_t n = readWatched(link, number, buffer, sizeof buffer);
        if (n == 0) return kConnectionEnded;
        pending.insert(pending.end(), buffer, buffer + n);
    }
    // A head whose end was found may still be longer than the limit, e.g. when it arrived in one
    // read.
    if (headEnd > headLimit) return 431;
    std::string head(pending.begin(), pending.begin() + static_cast<long>(headEnd));
    // The head and its blank line are removed; what follows is the body or the next request.
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(headEnd + kEnd.size()));

    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t space1 = requestLine.find(' ');
    size_t space2 = space1 == std::string::npos ? space1 : requestLine.find(' ', space1 + 1);
    // The request line needs a nonempty method and two spaces; the text after the second space is
    // not checked.
    if (space1 == std::string::npos || space2 == std::string::npos || space1 == 0) return 400;
    request.method = requestLine.substr(0, space1);
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string::npos) end = head.size();
        std::string line = head.substr(pos, end - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            // Spaces after the colon are skipped; tabs, trailing spaces and the name's own case
            // are kept. A line with no colon is dropped.
            size_t valueStart = line.find_first_not_of(' ', colon + 1);
            request.headers.emplace_back(line.substr(0, colon), valueStart == std::string::npos
                                                                    ? ""
                                                                    : line.substr(valueStart));
        }
        pos = end + 2;
    }
    // Every length field must be the same decimal number; anything else is a bad request.
    std::optional<uint64_t> announced;
    for (const auto& [name, value] : request.headers) {
        if (!sameName(name, "Content-Length")) continue;
        auto length = decimal(trimmed(value));
        // "5" twice is one length of 5; "5" and "6", "-1" or "5x" give 400.
        if (!length || (announced && *announced != *length)) return 400;
        announced = length;
    }
    const uint64_t length = announced.value_or(0);
    // A GET announcing any body is refused with 413, as is a body above the limit.
    if (length > 0 && bodyless(request.method)) return 413;
    if (length > bodyLimit) return 413;
    while (pending.size() < length) {
        const size_t n = readWatched(link, number, buffer, sizeof buffer);
        // A client that leaves before its whole body arrives ends the connection without a reply.
        if (n == 0) return kConnectionEnded;
        pending.insert(pending.end(), buffer, buffer + n);
    }
    request.body.assign(pending.begin(), pending.begin() + static_cast<long>(length));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
    return kRequestRead;
}

// The query is stripped and the lookup uses the exact method and path, case included. A handler is
// copied under the lock and called outside it, so it can call the peer's locking accessors without
// a deadlock.
HttpReply HttpPeer::State::replyFor(const HttpRequest& request) {
    std::string path = request.path.substr(0, request.path.find('?'));
    Handler handler;
    {
        std::lock_guard lock(mutex);
        auto it = scripts.find(request.method + " " + path);
        if (it == scripts.end()) {
            handler = fallback;
        } else if (it->second.handler) {
            handler = it->second.handler;
        } else {
            Script& script = it->second;
            // The last reply repeats: with three replies, requests 1 to 3 get replies 0 to 2 and
            // every later one gets reply 2. The list is never empty, since script refuses an empty
            // one.
            HttpReply reply = script.replies[std::min(script.next, script.replies.size() - 1)];
            if (script.next < script.replies.size()) ++script.next;
            return reply;
        }
    }
    return handler(request);
}

bool HttpPeer::State::answer(Link& link, const HttpRequest& request, const HttpReply& reply) {
    int status = reply.m_status;
    Data body = reply.m_body;
    // A generated length takes precedence over the body bytes.
    uint64_t total = reply.m_generated ? *reply.m_generated : body.size();
    uint64_t first = 0;
    uint64_t last = total == 0 ? 0 : total - 1;
    bool partial = false;
    std::optional<uint64_t> unsatisfiable;  // the whole length, for "bytes */<length>"
    // If-Range names the version the client holds part of: another version (by the reply's
    // ETag or Last-Modified) is sent whole.
    bool sameVersion = true;
    // If-Range must equal the reply's ETag or Last-Modified value exactly; otherwise the Range
    // field is ignored and the whole body is sent.
    if (auto ifRange = request.header("If-Range")) {
        sameVersion = false;
        for (const auto& [name, value] : reply.m_headers)
            if ((strcasecmp(name.c_str(), "ETag") == 0 ||
                 strcasecmp(name.c_str(), "Last-Modified") == 0) &&
                value == *ifRange)
                sameVersion = true;
    }
    if (reply.m_honourRange && sameVersion) {
        if (auto range = request.header("Range")) {
            const RangeAsked asked = rangeOf(*range, total);
            if (asked.kind == RangeAsked::Kind::Part) {
                first = asked.first;
                last = asked.last;
                partial = true;
            } else if (asked.kind == RangeAsked::Kind::Unsatisfiable) {
                status = 416;
                unsatisfiable = total;
                total = 0;
                body.clear();
            }
        }
    }
    uint64_t sendFrom = partial ? first : 0;
    uint64_t sendLength = partial ? last - first + 1 : total;
    // For a total of 1000 and "bytes=100-199": sendFrom 100, sendLength 100, status 206 and
    // "Content-Range: bytes 100-199/1000".
    if (partial) status = 206;

    // The body as it goes out (gzip works on a body held in memory).
    bool generated = reply.m_generated.has_value() && !reply.m_gzip;
    Data encoded;
    if (!generated) {
        if (reply.m_generated) {
            body.resize(*reply.m_generated);
            for (uint64_t i = 0; i < body.size(); ++i) body[i] = patternByte(i);
        }
        // Both ends are clamped to the body, so the slice never runs past its end.
        encoded.assign(body.begin() + static_cast<long>(std::min<uint64_t>(sendFrom, body.size())),
                       body.begin() + static_cast<long>(
                                          std::min<uint64_t>(sendFrom + sendLength, body.size())));
        if (reply.m_gzip) encoded = gzip(encoded);
        sendLength = encoded.size();
    }

    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    // A chunked reply carries no Content-Length.
    if (reply.m_chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        head += "Content-Length: " + std::to_string(sendLength) + "\r\n";
    }
    if (reply.m_gzip) head += "Content-Encoding: gzip\r\n";
    if (partial)
        head += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                std::to_string(total) + "\r\n";
    if (unsatisfiable) head += "Content-Range: bytes */" + std::to_string(*unsatisfiable) + "\r\n";
    if (reply.m_honourRange) head += "Accept-Ranges: bytes\r\n";
    // Scripted fields follow the peer's own, so a scripted Content-Length appears as a second
    // field.
    for (const auto& [name, value] : reply.m_headers) head += name + ": " + value + "\r\n";
    head += "\r\n";

    // Everything that goes out, as one byte sequence made on demand.
    Data out(head.begin(), head.end());
    // Offsets are within the part being sent; the generated form adds sendFrom to reach offsets of
    // the whole body.
    auto appendBody = [&](uint64_t from, uint64_t count) {
        if (generated) {
            for (uint64_t i = 0; i < count; ++i) out.push_back(patternByte(sendFrom + from + i));
        } else {
            out.insert(out.end(), encoded.begin() + static_cast<long>(from),
                       encoded.begin() + static_cast<long>(from + count));
        }
    };
    // closeAfterBody can shorten the body but never lengthen it.
    uint64_t bodyLimit =
        reply.m_closeAfterBody ? std::min(*reply.m_closeAfterBody, sendLength) : sendLength;
    const bool closeEarly = reply.m_closeAfterBody.has_value();

    // Nothing is written until 1 MiB has gathered, unless forced. Each flushed batch is cut by the
    // piece sizes from its start, with a 3 ms pause after each sized piece, and the rest goes as
    // one write.
    auto flush = [&](bool force) {
        if (out.empty() || (!force && out.size() < (1u << 20))) return true;
        bool ok = true;
        size_t offset = 0;
        size_t piece = 0;
        while (ok && offset < out.size()) {
            size_t size = out.size() - offset;
            if (piece < reply.m_pieces.size()) size = std::min(size, reply.m_pieces[piece]);
            ok = link.writeAll(out.data() + offset, size);
            offset += size;
            if (piece < reply.m_pieces.size()) {
                ++piece;
                // A short real pause so that the pieces reach the client apart.
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        }
        out.clear();
        return ok;
    };

    if (reply.m_chunked) {
        // Chunks of up to 16 KiB; a broken encoding gives its second chunk a size that is not
        // hexadecimal.
        uint64_t sent = 0;
        int chunk = 0;
        while (sent < bodyLimit) {
            uint64_t size = std::min<uint64_t>(16384, bodyLimit - sent);
            // The first chunk holds at most half the body, so any body of two or more bytes spans
            // at least two chunks: 10 bytes go as 5 and 5, and a broken reply's second size line
            // is then "zz". A one-byte body is one chunk.
            if (sendLength > 1 && chunk == 0) size = std::min<uint64_t>(size, sendLength / 2);
            std::string sizeLine =
                (reply.m_brokenChunked && chunk == 1) ? std::string("zz\r\n") : ([&] {
                    char text[32];
                    std::snprintf(text, sizeof text, "%llx\r\n",
                                  static_cast<unsigned long long>(size));
                    return std::string(text);
                })();
            out.insert(out.end(), sizeLine.begin(), sizeLine.end());
            appendBody(sent, size);
            out.push_back('\r');
            out.push_back('\n');
            sent += size;
            ++chunk;
            if (!flush(false)) return false;
        }
        // An early close leaves out the last chunk, and answer then returns false, so the
        // connection is closed.
        if (!closeEarly) {
            static const std::string kLast = "0\r\n\r\n";
            out.insert(out.end(), kLast.begin(), kLast.end());
        }
    } else {
        uint64_t sent = 0;
        std::optional<uint64_t> stallAt = reply.m_stallAfterBody;
        while (sent < bodyLimit) {
            // When the sent count reaches the stall point, everything so far is flushed, the stall
            // is counted and the thread waits for a releaseStalls call made after this point, or
            // for the stop. A stall at 0 sends the head and holds the whole body.
            if (stallAt && sent == *stallAt) {
                if (!flush(true)) return false;
                stallAt.reset();
                std::unique_lock lock(mutex);
                const size_t released = releases;
                ++stalls;
                changed.notify_all();
                changed.wait(lock, [&] { return stopping || releases != released; });
                if (stopping) return false;
            }
            uint64_t size = std::min<uint64_t>(1u << 20, bodyLimit - sent);
            // Batches stop at the stall point: with a stall at 5000, the first batch is 5000
            // bytes. A stall point at or past the body's end never stalls.
            if (stallAt && *stallAt > sent) size = std::min(size, *stallAt - sent);
            appendBody(sent, size);
            sent += size;
            if (!flush(false)) return false;
        }
    }
    if (!flush(true)) return false;
    // False after an early close, so serveRequests ends the connection.
    return !closeEarly;
}

int HttpPeer::port() const {
    return m_state->port;
}

// The scheme follows the kind of peer: https when it was made with a TLS identity.
std::string HttpPeer::baseURL() const {
    return std::string(m_state->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

// The same address, written with the host name localhost.
std::string HttpPeer::baseURLWithLocalhost() const {
    return std::string(m_state->tls ? "https" : "http") + "://localhost:" + std::to_string(port());
}

void HttpPeer::script(const std::string& method, const std::string& path, HttpReply reply) {
    // A single reply is a one-element list, so it answers every request.
    script(method, path, std::vector<HttpReply>{std::move(reply)});
}

void HttpPeer::script(const std::string& method, const std::string& path,
                      std::vector<HttpReply> replies) {
    // replyFor indexes the last reply, so an empty list is refused here.
    if (replies.empty()) throw std::invalid_argument("a script needs at least one reply");
    std::lock_guard lock(m_state->mutex);
    // Replacing a script restarts it at its first reply.
    m_state->scripts[method + " " + path] = State::Script{std::move(replies), 0, nullptr};
}

void HttpPeer::script(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(m_state->mutex);
    // A handler script answers every request of this method and path.
    m_state->scripts[method + " " + path] = State::Script{{}, 0, std::move(handler)};
}

// Answers every method and path without a script; the default answers 404.
void HttpPeer::fallback(Handler handler) {
    std::lock_guard lock(m_state->mutex);
    m_state->fallback = std::move(handler);
}

// A smaller limit drops the oldest entries at once; 0 empties the log.
void HttpPeer::setRequestLogLimit(size_t count) {
    std::lock_guard lock(m_state->mutex);
    m_state->logLimit = count;
    while (m_state->log.size() > count) m_state->log.pop_front();
}

// Applies to deadlines set after the call; reads already waiting keep theirs.
void HttpPeer::setIdleTimeout(double seconds) {
    std::lock_guard lock(m_state->mutex);
    m_state->idleTimeout = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

size_t HttpPeer::refusedCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->refused;
}

size_t HttpPeer::idleClosures() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->idleClosed;
}

std::vector<HttpRequest> HttpPeer::requests() const {
    std::lock_guard lock(m_state->mutex);
    return {m_state->log.begin(), m_state->log.end()};
}

// std::deque::at throws std::out_of_range for an index past the log.
HttpRequest HttpPeer::request(size_t index) const {
    std::lock_guard lock(m_state->mutex);
    return m_state->log.at(index);
}

// Counts every request that got a reply chosen, logged or not.
size_t HttpPeer::requestCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->received;
}

size_t HttpPeer::connectionCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->accepted;
}

size_t HttpPeer::handshakeFailures() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->handshakeFailures;
}

// wait_for with a predicate returns the predicate's last value, so false means the time ran out
// first.
bool HttpPeer::waitForRequests(size_t count, double seconds) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return m_state->received >= count; });
}

bool HttpPeer::waitForHandshakeFailures(size_t count, double seconds) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return m_state->handshakeFailures >= count; });
}

size_t HttpPeer::stallCount() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->stalls;
}

bool HttpPeer::waitForStalls(size_t count, double seconds) {
    std::unique_lock lock(m_state->mutex);
    return m_state->changed.wait_for(lock, std::chrono::duration<double>(seconds),
                                     [&] { return m_state->stalls >= count; });
}

// Releases every reply stalled at this moment; a reply that stalls later waits for the next call,
// since it compares against the count it saw when it stalled.
void HttpPeer::releaseStalls() {
    std::lock_guard lock(m_state->mutex);
    ++m_state->releases;
    m_state->changed.notify_all();
}
