#pragma once
// URL requests and connections over HTTP and HTTPS, scheduled on a run loop.
//
// A connection is created unstarted for a request and a delegate, scheduled on a run loop
// (in practice the request run-loop thread) and started. Its delegate hears, on that loop's
// thread and in this order: the response (status and expected length), the body in pieces,
// then either finished or failed. After cancel, or after a failure or the finish, it hears
// nothing more. Content encodings (gzip) are decoded before a piece is handed on.
//
// The request's time-out is an idle time-out measured on the clock of platform/dispatch:
// when nothing arrives for that long the connection fails with kNSURLErrorTimedOut. It
// starts with the connection. From its start to its end a connection counts as ExternalWork
// (Clock.h): on the manual clock, runUntil waits for the server rather than jumping virtual
// time ahead of it; Clock::advance moves time (and fires the time-out) regardless.
//
// TLS: the server's certificate chain and host name are always verified, against the
// system's trust store plus an optional CA file (setAdditionalTrustedCAFile). A failed
// verification fails the connection like any other connection failure.
//
// Bodies larger than the request's maxBodyLength (kURLMaxBodyLength unless set), broken
// chunked encodings and bodies cut off before their Content-Length fail the connection;
// nothing is buffered without bound. The response hands every head field to the delegate.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NSError.h"
#include "Value.h"

class RunLoop;
enum class RunLoopMode;

// The domain and codes of connection failures.
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr int64_t kNSURLErrorUnknown = -1;
inline constexpr int64_t kNSURLErrorCancelled = -999;
inline constexpr int64_t kNSURLErrorBadURL = -1000;
inline constexpr int64_t kNSURLErrorTimedOut = -1001;
inline constexpr int64_t kNSURLErrorUnsupportedURL = -1002;
inline constexpr int64_t kNSURLErrorCannotFindHost = -1003;
inline constexpr int64_t kNSURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t kNSURLErrorNetworkConnectionLost = -1005;
inline constexpr int64_t kNSURLErrorBadServerResponse = -1011;
inline constexpr int64_t kNSURLErrorCannotDecodeContentData = -1016;
inline constexpr int64_t kNSURLErrorCannotParseResponse = -1017;
inline constexpr int64_t kNSURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int64_t kNSURLErrorSecureConnectionFailed = -1200;
inline constexpr int64_t kNSURLErrorServerCertificateUntrusted = -1202;

// The largest response body a connection takes.
inline constexpr uint64_t kURLMaxBodyLength = 64ull << 20;

// The text of a URL with every byte outside the printable ASCII range, and the space,
// percent-escaped as UTF-8 (reserved characters and existing escapes are kept).
std::string percentEscapeURL(const std::string& text);

class URLRequest {
public:
    enum class CachePolicy { UseProtocolCachePolicy, ReloadIgnoringLocalCacheData };
    using HeadFields = std::vector<std::pair<std::string, std::string>>;

    URLRequest() = default;
    URLRequest(std::string url, CachePolicy policy, double timeoutInterval);

    const std::string& url() const { return m_url; }
    void setURL(std::string url) { m_url = std::move(url); }
    CachePolicy cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(CachePolicy policy) { m_cachePolicy = policy; }
    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }
    // The largest body taken; 0 for no limit (a download streamed to disk).
    uint64_t maxBodyLength() const { return m_maxBodyLength; }
    void setMaxBodyLength(uint64_t bytes) { m_maxBodyLength = bytes; }
    const std::string& HTTPMethod() const { return m_method; }
    void setHTTPMethod(std::string method) { m_method = std::move(method); }
    const Data& HTTPBody() const { return m_body; }
    void setHTTPBody(Data body) { m_body = std::move(body); }

    // Head fields in the order they were first set; names compare without case.
    const HeadFields& allHTTPHeaderFields() const { return m_fields; }
    // Replaces every head field.
    void setAllHTTPHeaderFields(HeadFields fields);
    // Sets one field, replacing a field of the same name; an empty value is sent as an
    // empty field.
    void setValueForHTTPHeaderField(const std::string& value, const std::string& name);
    void removeHTTPHeaderField(const std::string& name);
    std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;

private:
    std::string m_url;
    CachePolicy m_cachePolicy = CachePolicy::UseProtocolCachePolicy;
    double m_timeoutInterval = 60.0;
    uint64_t m_maxBodyLength = kURLMaxBodyLength;
    std::string m_method = "GET";
    Data m_body;
    HeadFields m_fields;
};

struct HTTPURLResponse {
    int statusCode = 0;
    // The length the server announced, -1 when unknown (or when the body is encoded).
    int64_t expectedContentLength = -1;
    URLRequest::HeadFields headerFields;

    std::optional<std::string> valueForHTTPHeaderField(const std::string& name) const;
    // The platform's short text for a status ("unauthorized" for 401).
    static std::string localizedStringForStatusCode(int statusCode);
};

class URLConnection;

class URLConnectionDelegate {
public:
    virtual ~URLConnectionDelegate() = default;
    virtual void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse&) {}
    virtual void connectionDidReceiveData(URLConnection&, const Data&) {}
    virtual void connectionDidFinishLoading(URLConnection&) {}
    virtual void connectionDidFailWithError(URLConnection&, const std::shared_ptr<NSError>&) {}
};

class URLConnection : public std::enable_shared_from_this<URLConnection> {
    struct Passkey {};

public:
    // A connection for the request, not started and not scheduled. The delegate is held
    // weakly.
    static std::shared_ptr<URLConnection> create(URLRequest request,
                                                 std::weak_ptr<URLConnectionDelegate> delegate);
    URLConnection(Passkey, URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate);
    ~URLConnection();
    URLConnection(const URLConnection&) = delete;
    URLConnection& operator=(const URLConnection&) = delete;

    // Events are delivered on this loop's thread. One loop per connection: a second loop is
    // ignored. Scheduling after start has no effect.
    void scheduleInRunLoop(RunLoop& loop, RunLoopMode mode);
    // Forgets the loop when the connection has not started; a running connection keeps it.
    void unscheduleFromRunLoop(RunLoop& loop, RunLoopMode mode);
    // Starts the exchange on the scheduled loop (false when none, or started before).
    bool start();
    // Stops the exchange; the delegate hears nothing more. From any thread.
    void cancel();

    const URLRequest& originalRequest() const { return m_request; }

    // A PEM file of certificate authorities trusted besides the system's store, for every
    // connection started afterwards; the empty text trusts the system's store only.
    static void setAdditionalTrustedCAFile(std::string path);
    static std::string additionalTrustedCAFile();

    struct Core;

private:
    URLRequest m_request;
    std::shared_ptr<Core> m_core;
};
