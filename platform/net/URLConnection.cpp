/*
 * Runs one HTTP or HTTPS exchange through libcurl's multi interface, driven from the run loop's
 * Asio context, and tells a delegate of the response head, the body in pieces, and then the end or
 * a failure; it also holds the request's header-field helpers, URL escaping and status texts.
 * start posts begin to the loop. begin sets up the easy handle, and libcurl then asks, through
 * socketCallback and timerCallback, for socket waits and a timer, whose handlers call action,
 * which runs curl_multi_socket_action and then drain. libcurl's header and write callbacks only
 * queue events; drain adds the end or failure, and deliver hands the queue to the delegate outside
 * the lock once libcurl has returned. The `ended` flag, set under the mutex by the first Finished,
 * Failed or cancel, stops all later telling, and release frees the libcurl handles, watches and
 * timers on the loop's thread.
 */
#include "URLConnection.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <deque>
#include <map>
#include <mutex>

#include "AsioSupport.h"
#include "Clock.h"
#include "RunLoop.h"

namespace {

// Compares header names without regard to ASCII case; the lengths are checked first so strncasecmp
// covers every byte, e.g. "content-type" and "Content-Type" match but "Content-Typ" does not.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The first matching field in list order wins; nullopt tells an absent field from one whose value
// is empty.
std::optional<std::string> findField(const URLRequest::HeadFields& fields,
                                     const std::string& name) {
    for (const auto& [key, value] : fields)
        if (sameName(key, name)) return value;
    return std::nullopt;
}

// Strips whitespace at both ends, which includes the CR LF that ends each raw header line: "
// text/html\r\n" becomes "text/html". The casts to unsigned char keep isspace defined for bytes
// above 0x7F.
std::string trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(begin, end - begin));
}

// Global set-up of libcurl, once for the process.
void curlGlobalInit() {
    // call_once makes concurrent first calls from several threads run the global set-up exactly
    // once; both SharedState and begin rely on it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What every connection of the process shares: TLS sessions (a new connection to a server
// seen before resumes its session instead of a full handshake) and resolved host names.
class SharedState {
public:
    // The share handle is attached to every easy handle in configureEasy, so connections on any
    // thread use the same session and DNS caches, and libcurl takes the lock functions around each
    // access.
    SharedState() {
        curlGlobalInit();
        m_share = curl_share_init();
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &SharedState::lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &SharedState::unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }
    CURLSH* handle() const { return m_share; }

private:
    // The access kind (shared or exclusive) is ignored: every lock is exclusive.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<SharedState*>(user)->mutexFor(data).lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<SharedState*>(user)->mutexFor(data).unlock();
    }
    std::mutex& mutexFor(curl_lock_data data) {
        // Each kind of shared data maps to one of the eight mutexes by its enum value modulo 8;
        // two kinds that land on the same index simply share a mutex.
        return m_mutexes[static_cast<size_t>(data) % kMutexes];
    }

    static constexpr size_t kMutexes = 8;
    CURLSH* m_share = nullptr;
    std::mutex m_mutexes[kMutexes];
};

// Kept for the life of the process: connections of any thread may still use it at exit.
CURLSH* sharedHandle() {
    // The function-local static is created once even when the first calls race, and it is never
    // deleted, so no curl_share_cleanup runs at exit.
    static auto* state = new SharedState();
    return state->handle();
}

// Guards caFile; both are function-local statics so that they exist before any first use, whatever
// the order of static initialisation.
std::mutex& caMutex() {
    static std::mutex m;
    return m;
}

std::string& caFile() {
    static std::string path;
    return path;
}

// Where the system keeps its trusted certificates, one hashed file per authority; named
// beside an extra CA file, which would otherwise replace the system's bundle.
constexpr const char* kSystemCAPath = "/etc/ssl/certs";

// tooLarge is checked before the code because returning 0 from writeCallback makes libcurl report
// a write error, which would otherwise fall to kNSURLErrorUnknown. For example, with a limit of
// 100 and a body of 150 bytes, the result is DataLengthExceedsMaximum.
int64_t errorCodeFor(CURLcode code, bool tooLarge) {
    if (tooLarge) return kNSURLErrorDataLengthExceedsMaximum;
    switch (code) {
        case CURLE_URL_MALFORMAT:
            return kNSURLErrorBadURL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            return kNSURLErrorUnsupportedURL;
        case CURLE_COULDNT_RESOLVE_HOST:
            return kNSURLErrorCannotFindHost;
        case CURLE_COULDNT_CONNECT:
            return kNSURLErrorCannotConnectToHost;
        case CURLE_OPERATION_TIMEDOUT:
            return kNSURLErrorTimedOut;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return kNSURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
            return kNSURLErrorSecureConnectionFailed;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return kNSURLErrorNetworkConnectionLost;
        case CURLE_BAD_CONTENT_ENCODING:
            return kNSURLErrorCannotDecodeContentData;
        case CURLE_WEIRD_SERVER_REPLY:
            return kNSURLErrorCannotParseResponse;
        // Reached when CURLOPT_MAXFILESIZE_LARGE rejects a body whose announced size is above the
        // request's limit.
        case CURLE_FILESIZE_EXCEEDED:
            return kNSURLErrorDataLengthExceedsMaximum;
        default:
            return kNSURLErrorUnknown;
    }
}

}  // namespace

// --- Requests ------------------------------------------------------------------------------

std::string percentEscapeURL(const std::string& text) {
    // Escapes each byte that is a control character, a space, non-ASCII or one of the listed
    // characters as %XY, with the high nibble first. Multibyte UTF-8 is escaped byte by byte, and
    // '%', '/', '?' and '#' are kept, so escapes that are already there survive: "a b" becomes
    // "a%20b", and the byte 0xC3 becomes "%C3".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

URLRequest::URLRequest(std::string url, CachePolicy policy, double timeoutInterval)
    : m_url(std::move(url)), m_cachePolicy(policy), m_timeoutInterval(timeoutInterval) {}

// Each field goes through setValueForHTTPHeaderField, so names that differ only in case collapse
// into one field: {"Accept","a"},{"accept","b"} gives {"Accept","b"}.
void URLRequest::setAllHTTPHeaderFields(HeadFields fields) {
    m_fields.clear();
    for (auto& [name, value] : fields) setValueForHTTPHeaderField(value, name);
}

// An existing field keeps its spelling and its place and only gets the new value; a new name is
// appended, so fields are sent in the order they were first set.
void URLRequest::setValueForHTTPHeaderField(const std::string& value, const std::string& name) {
    for (auto& field : m_fields) {
        if (sameName(field.first, name)) {
            field.second = value;
            return;
        }
    }
    m_fields.emplace_back(name, value);
}

void URLRequest::removeHTTPHeaderField(const std::string& name) {
    // Removes every field whose name matches regardless of case.
    std::erase_if(m_fields, [&](const auto& field) { return sameName(field.first, name); });
}

std::optional<std::string> URLRequest::valueForHTTPHeaderField(const std::string& name) const {
    return findField(m_fields, name);
}

std::optional<std::string> HTTPURLResponse::valueForHTTPHeaderField(const std::string& name) const {
    return findField(headerFields, name);
}

// Listed codes get their own text; the others fall into ranges by the hundred, e.g. 302 gives
// "redirected", 418 gives "client error", and any unlisted code from 500 up gives "server error".
std::string HTTPURLResponse::localizedStringForStatusCode(int statusCode) {
    switch (statusCode) {
        case 200:
            return "no error";
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 500:
            return "internal server error";
        case 503:
            return "service unavailable";
        default:
            break;
    }
    if (statusCode >= 100 && statusCode < 200) return "informational";
    if (statusCode < 300) return "success";
    if (statusCode < 400) return "redirected";
    if (statusCode < 500) return "client error";
    return "server error";
}

// --- The connection ------------------------------------------------------------------------

// Everything of one exchange. The fields under `mutex` are read from any thread; the libcurl
// handles, sockets and timers are touched only on the loop's thread.
struct URLConnection::Core : std::enable_shared_from_this<URLConnection::Core> {
    // One queued notification; which of response, data and error is filled depends on kind.
    struct Event {
        enum class Kind { Response, Data, Finished, Failed } kind;
        HTTPURLResponse response;
        Data data;
        std::shared_ptr<NSError> error;
    };
    // The state of one socket that libcurl asked to watch. readArmed and writeArmed keep a second
    // wait of the same direction from being started while one is pending.
    struct Watch {
        std::unique_ptr<asio::posix::stream_descriptor> descriptor;
        int what = 0;  // CURL_POLL_*
        bool readArmed = false;
        bool writeArmed = false;
        uint64_t serial = 0;  // tells a wait of this watch from one of an earlier watch of the fd
    };

    std::mutex mutex;
    RunLoop* loop = nullptr;
    asio::io_context* io = nullptr;
    bool started = false;
    bool ended = false;  // cancelled, finished or failed: nothing more is told
    std::weak_ptr<URLConnectionDelegate> delegate;
    // Weak, so the Core does not keep its URLConnection alive; set by start, and deliver tells
    // nothing once the connection is gone.
    std::weak_ptr<URLConnection> owner;

    // Loop-thread state.
    URLRequest request;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    // Keyed by socket number; an entry lives from libcurl's first request for the socket until
    // CURL_POLL_REMOVE, the socket's closing or release.
    std::map<curl_socket_t, Watch> watches;
    // Counter for Watch::serial; a new watch takes the next value, so the first serial is 1.
    uint64_t lastWatch = 0;
    // Carries libcurl's own timeout requests in real (steady) time.
    std::unique_ptr<asio::steady_timer> curlTimer;
    // The request's time-out. drain pushes it back a full interval whenever events are produced,
    // so it measures time without progress: with a time-out of 30 and data every 10, it never
    // fires.
    std::shared_ptr<Timer> idleTimer;
    std::shared_ptr<ExternalWork> external;
    HTTPURLResponse response;
    bool inHeaders = false;
    bool responseTold = false;
    // Counts body bytes as handed to writeCallback, which are decoded bytes because
    // CURLOPT_ACCEPT_ENCODING is set.
    uint64_t received = 0;
    bool tooLarge = false;
    std::deque<Event> events;

    // Runs on the thread of the last owner, for a Core that was never started or whose release has
    // not run yet.
    ~Core() { release(); }

    bool isEnded() {
        std::lock_guard lock(mutex);
        return ended;
    }

    // io is read under the lock because scheduleInRunLoop and unscheduleFromRunLoop change it from
    // any thread; with no context the block is dropped. The posted handler holds the Core alive
    // until the block has run.
    void post(std::function<void()> block) {
        asio::io_context* context;
        {
            std::lock_guard lock(mutex);
            context = io;
        }
        if (!context) return;
        asio::post(*context, [self = shared_from_this(), block = std::move(block)] {
            ActivityScope activity;
            block();
        });
    }

    // --- Set-up (loop thread)

    void begin(double timeout, std::shared_ptr<ExternalWork> work) {
        // A cancel that came before the loop got here leaves nothing to set up; the ExternalWork
        // passed in is then dropped with the posted block.
        if (isEnded()) return;
        curlGlobalInit();
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (!multi || !easy) {
            // failNow delivers Failed, which sets ended and runs release on the handles that were
            // made.
            failNow(kNSURLErrorUnknown, "the connection could not be set up");
            return;
        }
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Core::socketCallback);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Core::timerCallback);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        configureEasy();
        // Made here because libcurl may call timerCallback as soon as the handle is added below.
        curlTimer = std::make_unique<asio::steady_timer>(*io);
        // Held until release, so the exchange counts as outside work for the whole time the
        // handles live.
        external = std::move(work);
        // A time-out of zero or less means the exchange has no idle timer.
        if (timeout > 0) {
            std::weak_ptr<Core> weak = shared_from_this();
            // The time-out is performed on the loop rather than posted to its context: a
            // performed block counts as work from the moment it is queued, so the manual clock
            // cannot see the process settled (and move on past the time-out) before it ran.
            RunLoop* timerLoop = loop;
            // The timer captures a weak pointer, so it never keeps the Core alive; a Core that is
            // gone by then makes it do nothing.
            idleTimer = Timer::create(timeout, false, [weak, timerLoop](Timer&) {
                timerLoop->perform([weak] {
                    if (auto self = weak.lock()) self->timedOut();
                });
            });
            loop->addTimer(idleTimer);
        }
        // Adding the handle makes libcurl ask, through timerCallback, for the timeout that starts
        // the transfer; drain then delivers anything already queued.
        curl_multi_add_handle(multi, easy);
        drain();
    }

    void configureEasy() {
        // libcurl copies string options such as the URL and the custom method, so these need not
        // outlive the call.
        curl_easy_setopt(easy, CURLOPT_URL, request.url().c_str());
        curl_easy_setopt(easy, CURLOPT_SHARE, sharedHandle());
        // Only http and https are allowed, and no redirect option is set, so a 3xx reply reaches
        // the delegate as it came.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals, which would reach other threads of the process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
        // Each exchange closes its connection when done; a new connection to a known server still
        // resumes its TLS session through the share handle.
        curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
        // libcurl writes a readable message here on failure; drain prefers it to the generic text
        // for the code.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        const std::string extraCA = URLConnection::additionalTrustedCAFile();
        // Without an extra file, libcurl's built-in trust settings are used.
        if (!extraCA.empty()) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, extraCA.c_str());
            curl_easy_setopt(easy, CURLOPT_CAPATH, kSystemCAPath);
        }
        // A limit of 0 means no limit. With a limit, libcurl refuses early a body whose announced
        // size is larger, and writeCallback catches bodies whose size is not announced.
        if (request.maxBodyLength() > 0)
            curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                             static_cast<curl_off_t>(request.maxBodyLength()));
        // Encoded bodies are decoded; the request's own Accept-Encoding (or its absence) is
        // what the server is told.
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Core::headerCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Core::writeCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Core::closeSocketCallback);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);

        const std::string& method = request.HTTPMethod();
        const Data& body = request.HTTPBody();
        // GET and HEAD send no body. Any other method sends the request body, with POST as
        // libcurl's default and other methods such as PUT set by name; an empty body is sent as ""
        // with size 0.
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(body.size()));
            // libcurl does not copy CURLOPT_POSTFIELDS: the pointer goes into the Core's own
            // request, which lives as long as the easy handle.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                             body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
        }

        bool acceptEncoding = false;
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            if (sameName(name, "Accept-Encoding")) acceptEncoding = true;
            // "Name;" is how libcurl sends a field with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headers = curl_slist_append(headers, line.c_str());
        }
        // What libcurl would add on its own is left out unless the request asks for it.
        if (!acceptEncoding) headers = curl_slist_append(headers, "Accept-Encoding:");
        // An empty "Expect:" stops libcurl from adding Expect: 100-continue to larger bodies, so
        // the body goes out without waiting for the server.
        headers = curl_slist_append(headers, "Expect:");
        // An empty "Content-Type:" stops libcurl from adding its form-encoded type to requests
        // with a body.
        if (!request.valueForHTTPHeaderField("Content-Type"))
            headers = curl_slist_append(headers, "Content-Type:");
        // The list must live as long as the easy handle; release frees it only after
        // curl_easy_cleanup.
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }

    // --- libcurl callbacks (loop thread, inside curl_multi_socket_action)

    static int socketCallback(CURL*, curl_socket_t fd, int what, void* user, void*) {
        auto* self = static_cast<Core*>(user);
        if (what == CURL_POLL_REMOVE) {
            // libcurl says so before it closes the socket: the watch goes now, while the number
            // is still this socket's (once closed, it may be reused by another connection's).
            self->dropWatch(fd);
            return 0;
        }
        // operator[] creates the watch the first time libcurl names this socket; the descriptor
        // and a new serial are made only then.
        Watch& watch = self->watches[fd];
        if (!watch.descriptor) {
            watch.descriptor = std::make_unique<asio::posix::stream_descriptor>(*self->io, fd);
            watch.serial = ++self->lastWatch;
        }
        // The new interest replaces the old one, and arm only adds waits for the directions now
        // wanted. A pending wait for a direction no longer wanted is left to finish and is then
        // ignored by ready.
        watch.what = what;
        self->arm(fd);
        return 0;
    }

    // The previous wait is cancelled first, so only libcurl's latest request stands; -1 means that
    // no timer is wanted, and 0 fires on the loop's next turn.
    static int timerCallback(CURLM*, long timeoutMs, void* user) {
        auto* self = static_cast<Core*>(user);
        self->curlTimer->cancel();
        if (timeoutMs < 0) return 0;
        // libcurl's own timing (connection attempts, its internal steps) runs in real time;
        // the request's time-out is the idle timer on the dispatch clock.
        self->curlTimer->expires_after(std::chrono::milliseconds(timeoutMs));
        std::weak_ptr<Core> weak = self->shared_from_this();
        self->curlTimer->async_wait([weak](std::error_code ec) {
            // Set when a later timerCallback or release cancelled this wait.
            if (ec) return;
            if (auto s = weak.lock()) {
                ActivityScope activity;
                s->action(CURL_SOCKET_TIMEOUT, 0);
            }
        });
        return 0;
    }

    // The watch goes before the socket is closed, so a pending wait cannot fire on the number
    // after another socket has taken it.
    static int closeSocketCallback(void* user, curl_socket_t fd) {
        static_cast<Core*>(user)->dropWatch(fd);
        return ::close(fd);
    }

    // Stops watching the socket (its waits end as cancelled) without closing it: the sockets
    // are libcurl's.
    void dropWatch(curl_socket_t fd) {
        auto it = watches.find(fd);
        if (it == watches.end()) return;
        if (it->second.descriptor) {
            std::error_code ignored;
            it->second.descriptor->cancel(ignored);
            (void)it->second.descriptor->release();
        }
        watches.erase(it);
    }

    // Every status line starts a new head (after a 100 Continue, for example) and replaces the
    // response gathered so far; lines before any status line are ignored.
    static size_t headerCallback(char* bytes, size_t size, size_t count, void* user) {
        auto* self = static_cast<Core*>(user);
        const size_t length = size * count;
        std::string_view line(bytes, length);
        if (line.rfind("HTTP/", 0) == 0) {
            self->inHeaders = true;
            self->response = HTTPURLResponse{};
            long status = 0;
            // libcurl has parsed the status line by now, so it reports this response's code.
            curl_easy_getinfo(self->easy, CURLINFO_RESPONSE_CODE, &status);
            self->response.statusCode = static_cast<int>(status);
            return length;
        }
        if (!self->inHeaders) return length;
        const std::string text = trim(line);
        if (!text.empty()) {
            auto colon = text.find(':');
            // Lines without a colon are dropped; the split is at the first colon, so "X-Ratio:
            // 3:4" gives "X-Ratio" and "3:4".
            if (colon != std::string::npos)
                self->response.headerFields.emplace_back(trim(text.substr(0, colon)),
                                                         trim(text.substr(colon + 1)));
            return length;
        }
        // The end of one response head; informational heads are followed by the real one.
        self->inHeaders = false;
        // A 1xx head, such as 100 Continue, is discarded and the next status line starts over.
        if (self->response.statusCode >= 100 && self->response.statusCode < 200) return length;
        self->tellResponse();
        return length;
    }

    // The total is counted before the check, so the piece that crosses the limit is not delivered
    // even in part. With a limit of 1000 and 900 bytes received, a 200-byte piece makes 1100:
    // tooLarge is set and returning 0 instead of 200 aborts the transfer.
    static size_t writeCallback(char* bytes, size_t size, size_t count, void* user) {
        auto* self = static_cast<Core*>(user);
        const size_t length = size * count;
        self->received += length;
        const uint64_t limit = self->request.maxBodyLength();
        if (limit > 0 && self->received > limit) {
            self->tooLarge = true;
            return 0;  // ends the transfer with a write error
        }
        // Keeps the Response event ahead of the first Data event, even if no blank line ended the
        // head.
        if (!self->responseTold) self->tellResponse();
        self->events.push_back({Event::Kind::Data, {}, Data(bytes, bytes + length), nullptr});
        return length;
    }

    // expectedContentLength stays -1 unless there is a Content-Length and no Content-Encoding,
    // because decoded bytes would not match the announced length. stoll reads a leading number
    // ("12abc" gives 12) and throws on text with none, which gives -1.
    void tellResponse() {
        if (responseTold) return;
        responseTold = true;
        HTTPURLResponse told = response;
        told.expectedContentLength = -1;
        auto length = told.valueForHTTPHeaderField("Content-Length");
        if (length && !told.valueForHTTPHeaderField("Content-Encoding")) {
            try {
                told.expectedContentLength = std::stoll(*length);
            } catch (const std::exception&) {
                told.expectedContentLength = -1;
            }
        }
        events.push_back({Event::Kind::Response, std::move(told), {}, nullptr});
    }

    // --- Driving libcurl (loop thread)

    void arm(curl_socket_t fd) {
        auto it = watches.find(fd);
        if (it == watches.end() || !it->second.descriptor) return;
        Watch& watch = it->second;
        std::weak_ptr<Core> weak = shared_from_this();
        const uint64_t serial = watch.serial;
        if ((watch.what & CURL_POLL_IN) && !watch.readArmed) {
            watch.readArmed = true;
            watch.descriptor->async_wait(asio::posix::stream_descriptor::wait_read,
                                         [weak, fd, serial](std::error_code ec) {
                                             if (auto s = weak.lock())
                                                 s->ready(fd, serial, ec, true);
                                         });
        }
        if ((watch.what & CURL_POLL_OUT) && !watch.writeArmed) {
            watch.writeArmed = true;
            watch.descriptor->async_wait(asio::posix::stream_descriptor::wait_write,
                                         [weak, fd, serial](std::error_code ec) {
                                             if (auto s = weak.lock())
                                                 s->ready(fd, serial, ec, false);
                                         });
        }
    }

    // The armed flag is cleared first so that arm can start the next wait. After a cancel, or once
    // libcurl no longer wants this direction, nothing is re-armed. arm looks the watch up again
    // because action may have removed it.
    void ready(curl_socket_t fd, uint64_t serial, std::error_code ec, bool readable) {
        ActivityScope activity;
        auto it = watches.find(fd);
        // A wait of a dropped watch: the number may be another socket's by now.
        if (it == watches.end() || it->second.serial != serial) return;
        (readable ? it->second.readArmed : it->second.writeArmed) = false;
        if (ec) return;
        const int interest = readable ? CURL_POLL_IN : CURL_POLL_OUT;
        if (!(it->second.what & interest)) return;
        action(fd, readable ? CURL_CSELECT_IN : CURL_CSELECT_OUT);
        arm(fd);
    }

    // Does nothing after release (multi null) or once ended, so late waits and timers stay
    // harmless.
    void action(curl_socket_t fd, int mask) {
        if (!multi || isEnded()) return;
        int running = 0;
        curl_multi_socket_action(multi, fd, mask, &running);
        drain();
    }

    // Reads what libcurl finished and tells the delegate what happened, in order.
    void drain() {
        if (multi) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                const CURLcode code = message->data.result;
                if (code == CURLE_OK) {
                    if (!responseTold) tellResponse();
                    events.push_back({Event::Kind::Finished, {}, {}, nullptr});
                } else {
                    std::string text = errorText[0] ? errorText : curl_easy_strerror(code);
                    const int64_t errorCode = errorCodeFor(code, tooLarge);
                    events.push_back({Event::Kind::Failed,
                                      {},
                                      {},
                                      NSError::errorWithDescription(NSURLErrorDomain, errorCode,
                                                                    std::move(text))});
                }
            }
        }
        // Any progress pushes the idle time-out back by the full interval.
        if (!events.empty() && idleTimer) idleTimer->setFireDateFromNow(request.timeoutInterval());
        deliver();
    }

    void failNow(int64_t code, std::string text) {
        events.push_back({Event::Kind::Failed,
                          {},
                          {},
                          NSError::errorWithDescription(NSURLErrorDomain, code, std::move(text))});
        deliver();
    }

    void timedOut() {
        if (isEnded()) return;
        failNow(kNSURLErrorTimedOut, "The request timed out.");
    }

    // The delegate is called outside the lock, so it may call cancel; that sets ended, and the
    // next turn of the loop clears the rest of the queue. For Finished and Failed, ended is set
    // and release runs before the delegate hears of it. An event whose delegate or connection is
    // gone is dropped.
    void deliver() {
        while (!events.empty()) {
            Event event = std::move(events.front());
            events.pop_front();
            std::shared_ptr<URLConnectionDelegate> d;
            std::shared_ptr<URLConnection> connection;
            {
                std::lock_guard lock(mutex);
                if (ended) {
                    events.clear();
                    break;
                }
                if (event.kind == Event::Kind::Finished || event.kind == Event::Kind::Failed)
                    ended = true;
                d = delegate.lock();
                connection = owner.lock();
            }
            if (event.kind == Event::Kind::Finished || event.kind == Event::Kind::Failed) release();
            if (!d || !connection) continue;
            switch (event.kind) {
                case Event::Kind::Response:
                    d->connectionDidReceiveResponse(*connection, event.response);
                    break;
                case Event::Kind::Data:
                    d->connectionDidReceiveData(*connection, event.data);
                    break;
                case Event::Kind::Finished:
                    d->connectionDidFinishLoading(*connection);
                    break;
                case Event::Kind::Failed:
                    d->connectionDidFailWithError(*connection, event.error);
                    break;
            }
        }
    }

    // Frees libcurl's handles, the sockets and the timers (loop thread, or the last owner).
    void release() {
        if (idleTimer) {
            idleTimer->invalidate();
            idleTimer.reset();
        }
        if (curlTimer) {
            curlTimer->cancel();
        }
        // The watches go first, while their numbers still name libcurl's sockets; libcurl
        // closes the sockets below.
        while (!watches.empty()) dropWatch(watches.begin()->first);
        // The easy handle is removed from the multi handle before either is cleaned up.
        if (multi && easy) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        easy = nullptr;
        if (multi) curl_multi_cleanup(multi);
        multi = nullptr;
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
        watches.clear();
        external.reset();
    }
};

// Read in configureEasy, so the file applies to connections that begin after this call.
void URLConnection::setAdditionalTrustedCAFile(std::string path) {
    std::lock_guard lock(caMutex());
    caFile() = std::move(path);
}

std::string URLConnection::additionalTrustedCAFile() {
    std::lock_guard lock(caMutex());
    return caFile();
}

std::shared_ptr<URLConnection> URLConnection::create(
    URLRequest request, std::weak_ptr<URLConnectionDelegate> delegate) {
    // The connection lives in a shared_ptr, which start needs for weak_from_this.
    return std::make_shared<URLConnection>(Passkey{}, std::move(request), std::move(delegate));
}

URLConnection::URLConnection(Passkey, URLRequest request,
                             std::weak_ptr<URLConnectionDelegate> delegate)
    : m_request(std::move(request)), m_core(std::make_shared<Core>()) {
    m_core->delegate = std::move(delegate);
    // The loop thread works on the Core's own copy of the request.
    m_core->request = m_request;
}

URLConnection::~URLConnection() {
    cancel();
}

// A connection can be scheduled once, before start; later calls and the mode are ignored.
void URLConnection::scheduleInRunLoop(RunLoop& loop, RunLoopMode) {
    std::lock_guard lock(m_core->mutex);
    if (m_core->loop || m_core->started) return;
    m_core->loop = &loop;
    m_core->io = &ioContextOf(loop);
}

void URLConnection::unscheduleFromRunLoop(RunLoop& loop, RunLoopMode) {
    std::lock_guard lock(m_core->mutex);
    if (m_core->loop != &loop || m_core->started) return;
    m_core->loop = nullptr;
    m_core->io = nullptr;
}

bool URLConnection::start() {
    {
        std::lock_guard lock(m_core->mutex);
        // Fails when the connection is unscheduled, already started, or cancelled.
        if (!m_core->loop || m_core->started || m_core->ended) return false;
        m_core->started = true;
        m_core->owner = weak_from_this();
    }
    const double timeout = m_request.timeoutInterval();
    auto core = m_core;
    // Counted from here, not from when the loop gets to it: otherwise the manual clock may
    // see nothing running in between and jump virtual time past the exchange.
    auto external = std::make_shared<ExternalWork>();
    core->post([core, timeout, external] { core->begin(timeout, external); });
    return true;
}

// ended is set under the lock first, so deliver tells nothing more from now on. A connection that
// never started has no handles; otherwise release is posted, because the handles are touched only
// on the loop's thread.
void URLConnection::cancel() {
    bool running;
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->ended) return;
        m_core->ended = true;
        running = m_core->started;
    }
    if (!running) return;
    auto core = m_core;
    core->post([core] { core->release(); });
}
