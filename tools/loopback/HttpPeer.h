#pragma once
// The loopback HTTP(S) peer: an HTTP/1.1 server on 127.0.0.1, plain or over TLS, that answers
// by method and path from a script and records every request (method, target, head fields,
// body) for assertions. Replies can carry any status, head fields and body, be gzip-encoded,
// sent chunked (or with a broken chunked encoding), split into pieces, cut short by a close,
// withheld for ever, held back after some bytes until the test releases it, or answer a Range
// request with the part asked for (or ignore it).
//
// TLS certificates are made at test time: TestCertificateAuthority is a throw-away CA that
// issues server certificates for the names a test asks for; its PEM file is what the client
// is told to trust.
//
// The peer runs on threads of its own and talks real TCP; it never reads the manual clock.
// The `waitFor...` calls block the test for real, up to a generous cap, until the peer has
// seen what the test expects.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Value.h"

using HttpHeadFields = std::vector<std::pair<std::string, std::string>>;

// One request as the peer received it.
struct HttpRequest {
    // 1-based number of the connection it arrived on, in order of acceptance.
    size_t connection = 0;
    std::string method;
    // The request target as sent (path and query).
    std::string path;
    HttpHeadFields headers;
    Data body;

    // The value of the first field of that name (compared without case).
    std::optional<std::string> header(const std::string& name) const;
    std::string bodyText() const { return std::string(body.begin(), body.end()); }
};

// How the peer answers one request:
//   HttpReply::ok("{\"error_code\":0}").gzipped().inPieces({10, 20})
//   HttpReply::status(401)
class HttpReply {
public:
    static HttpReply ok(Data body = {});
    static HttpReply ok(std::string_view body);
    static HttpReply status(int code, std::string_view body = {});
    // Reads the request and answers nothing; the connection stays open.
    static HttpReply never();
    // Closes the connection at once instead of answering.
    static HttpReply closeConnection();

    HttpReply& header(std::string name, std::string value);
    // A body of this many bytes (a repeating pattern), made while it is sent rather than
    // held; for large bodies.
    HttpReply& generatedBody(uint64_t length);
    // The byte at this index of a generated body.
    static uint8_t generatedByte(uint64_t index) { return static_cast<uint8_t>('a' + index % 26); }
    // Sends the body gzip-encoded (Content-Encoding: gzip).
    HttpReply& gzipped();
    // Sends the body with Transfer-Encoding: chunked.
    HttpReply& chunked();
    // Sends a chunked body whose second chunk size is not hexadecimal.
    HttpReply& brokenChunked();
    // Sends the whole response in pieces of these sizes (the rest as one last piece), with
    // a short real pause between them.
    HttpReply& inPieces(std::vector<size_t> sizes);
    // Announces the whole body but closes the connection after this many body bytes.
    HttpReply& closeAfterBody(uint64_t bytes);
    // Sends this many body bytes, then holds the rest back until the test calls
    // HttpPeer::releaseStalls (or the peer closes).
    HttpReply& stallAfterBody(uint64_t bytes);
    // Answers "Range: bytes=a-b" / "bytes=a-" with 206 and the part asked for; without it a
    // Range is ignored and the whole body sent with the reply's status. A request whose
    // If-Range matches neither the reply's ETag nor its Last-Modified header gets the whole
    // body.
    HttpReply& honourRange();

    enum class Kind { Answer, Never, Close };
    Kind kind() const { return m_kind; }
    int statusCode() const { return m_status; }

private:
    friend class HttpPeer;
    Kind m_kind = Kind::Answer;
    int m_status = 200;
    HttpHeadFields m_headers;
    Data m_body;
    std::optional<uint64_t> m_generated;
    bool m_gzip = false;
    bool m_chunked = false;
    bool m_brokenChunked = false;
    std::vector<size_t> m_pieces;
    std::optional<uint64_t> m_closeAfterBody;
    std::optional<uint64_t> m_stallAfterBody;
    bool m_honourRange = false;
};

// A server identity: certificate chain and private key, both PEM.
struct TlsIdentity {
    std::string certificatePEM;
    std::string privateKeyPEM;
};

// A throw-away certificate authority (P-256, valid from an hour ago for two days).
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& commonName = "Obrin Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // A server certificate for these DNS names and IP addresses (subject alternative names).
    TlsIdentity issue(const std::vector<std::string>& dnsNames,
                      const std::vector<std::string>& ipAddresses) const;
    // For 127.0.0.1 and localhost.
    TlsIdentity issueLoopback() const { return issue({"localhost"}, {"127.0.0.1"}); }
    // The CA certificate, PEM.
    const std::string& certificatePEM() const { return m_certificatePEM; }
    // Writes the CA certificate to the file.
    void writeCertificate(const std::string& path) const;

    struct Keys;

private:
    std::unique_ptr<Keys> m_keys;
    std::string m_certificatePEM;
};

class HttpPeer {
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    // What one request may make the peer hold. A longer head is answered 431, a body longer
    // than the limit, or any body on a method that carries none (GET, HEAD, DELETE, ...),
    // 413; a length field that is not one decimal number 400; an unsatisfiable range 416.
    // Each of these answers closes the connection; the peer serves on.
    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr uint64_t kMaxBodyBytes = 64ull << 20;
    // Seconds a connection may stay silent while the peer waits for (the rest of) a request;
    // then it is closed.
    static constexpr double kIdleTimeout = 60;

    // A plain HTTP peer, listening on 127.0.0.1 at an ephemeral port.
    HttpPeer();
    // The same at this port (0: an ephemeral one). A port that cannot be bound throws
    // std::system_error.
    explicit HttpPeer(int port);
    // An HTTPS peer presenting this identity.
    explicit HttpPeer(TlsIdentity identity);
    // Closes every connection and stops the peer's threads.
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    std::string baseURL() const;
    // The same with the host name "localhost".
    std::string baseURLWithLocalhost() const;

    // --- Script. Each method and path (the target without its query) has a list of answers;
    // every request takes the next one and the last one answers every further request.
    // Requests without a list get the fallback, by default 404 with an empty body.
    void script(const std::string& method, const std::string& path, HttpReply reply);
    void script(const std::string& method, const std::string& path, std::vector<HttpReply> replies);
    void script(const std::string& method, const std::string& path, Handler handler);
    void fallback(Handler handler);

    // Keeps at most this many requests in the log (by default every one); the count takes
    // in every request either way.
    void setRequestLogLimit(size_t count);
    // Changes the idle time-out (real seconds) for the reads that start from now on.
    void setIdleTimeout(double seconds);

    // --- Records.
    std::vector<HttpRequest> requests() const;
    // The request at this index of the log; throws std::out_of_range.
    HttpRequest request(size_t index) const;
    size_t requestCount() const;
    size_t connectionCount() const;
    // Connections on which the TLS handshake failed.
    size_t handshakeFailures() const;
    // Requests refused for their form (400, 413, 431), and connections closed for silence.
    size_t refusedCount() const;
    size_t idleClosures() const;

    // --- Waiting (real time, up to `seconds`): true once the condition holds.
    bool waitForRequests(size_t count, double seconds = 10);
    bool waitForHandshakeFailures(size_t count, double seconds = 10);
    // Replies that have reached their stall point (stallAfterBody) so far.
    size_t stallCount() const;
    bool waitForStalls(size_t count, double seconds = 10);
    // Lets every reply held at its stall point go on.
    void releaseStalls();

    struct State;

private:
    std::shared_ptr<State> m_state;
};
