#include "SocketStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "AsioSupport.h"
#include "Clock.h"
#include "RunLoop.h"

using asio::ip::tcp;

namespace {
constexpr int kRead = 0;
constexpr int kWrite = 1;
}  // namespace

// The connection that both streams of a pair share. Every field is guarded by `mutex`; Asio
// objects are touched only under it, and handlers run on the loop's thread.
struct SocketStream::Core : std::enable_shared_from_this<SocketStream::Core> {
    enum class Phase { Idle, Connecting, Connected, Failed, Shut };

    struct Side {
        bool opened = false;
        bool closed = false;
        bool scheduled = false;
        bool shouldCloseNative = false;
        uint32_t mask = 0;
        Client client;
        bool openTold = false;
        bool endTold = false;
        bool errorTold = false;
        bool waiting = false;    // a readiness wait is pending
        bool signalled = false;  // the socket became ready; not told yet
        bool ready = false;      // readiness told; not consumed by a read or write yet
        bool atEnd = false;      // read side only
        bool awaited = true;     // read side only: the client waits for the peer
        bool failed = false;
        std::string error;
    };

    Core(std::string h, int p) : host(std::move(h)), port(p) {}

    std::mutex mutex;
    std::string host;
    int port;
    RunLoop* loop = nullptr;
    asio::io_context* io = nullptr;
    std::unique_ptr<tcp::socket> socket;
    std::unique_ptr<tcp::resolver> resolver;
    Phase phase = Phase::Idle;
    std::string error;
    Side sides[2];
    std::unique_ptr<ExternalWork> external;
    std::vector<tcp::endpoint> candidates;
    size_t nextCandidate = 0;
    std::string lastConnectError;

    using Delivery = std::pair<Client, StreamEvent>;

    // Runs pump on the loop's thread. The pump is performed on the loop rather than posted to
    // its context: a performed block counts as work from the moment it is queued, so the
    // manual clock cannot see the process settled (and move past a time-out that the pump
    // would have made moot) before it ran.
    void post() {
        if (!loop) return;
        loop->perform([self = shared_from_this()] { self->pump(); });
    }

    // After a read or write: watch the socket again at once (no trip through the loop), or
    // let the loop tell the end or the error.
    void afterTransfer(int i) {
        Side& s = sides[i];
        if (phase != Phase::Connected || !usable(i)) return;
        if (s.atEnd || s.failed) {
            post();
            return;
        }
        if (!s.waiting && !s.signalled && !s.ready) armWait(i);
        updateExternal();
    }

    bool usable(int i) const {
        const Side& s = sides[i];
        return s.opened && s.scheduled && !s.closed;
    }

    void tell(std::vector<Delivery>& out, Side& s, StreamEvent e) {
        if ((s.mask & static_cast<uint32_t>(e)) && s.client) out.emplace_back(s.client, e);
    }

    // Decides, under the lock, what to start and which events to deliver.
    void advance(std::vector<Delivery>& out) {
        if (phase == Phase::Idle && (usable(kRead) || usable(kWrite))) startConnecting();
        for (int i : {kRead, kWrite}) {
            if (!usable(i)) continue;
            Side& s = sides[i];
            if (phase == Phase::Failed) {
                if (!s.errorTold) {
                    s.errorTold = true;
                    tell(out, s, StreamEvent::ErrorOccurred);
                }
                continue;
            }
            if (phase != Phase::Connected) continue;
            if (!s.openTold) {
                s.openTold = true;
                tell(out, s, StreamEvent::OpenCompleted);
            }
            if (s.failed) {
                if (!s.errorTold) {
                    s.errorTold = true;
                    tell(out, s, StreamEvent::ErrorOccurred);
                }
                continue;
            }
            if (s.atEnd) {
                if (!s.endTold) {
                    s.endTold = true;
                    tell(out, s, StreamEvent::EndEncountered);
                }
                continue;
            }
            if (s.signalled && !s.ready) {
                s.signalled = false;
                s.ready = true;
                tell(out, s,
                     i == kRead ? StreamEvent::HasBytesAvailable : StreamEvent::CanAcceptBytes);
            }
            if (!s.ready && !s.signalled && !s.waiting) armWait(i);
        }
        updateExternal();
    }

    void pump() {
        ActivityScope activity;
        std::vector<Delivery> out;
        {
            std::lock_guard lock(mutex);
            advance(out);
        }
        for (auto& [client, event] : out) client(event);
    }

    void armWait(int i) {
        sides[i].waiting = true;
        // Readiness that is there already (bytes, the end, room to write) is handled as work
        // of the loop, like a post: left to the socket's wait it would be nobody's work until
        // the loop's thread next looks at the socket, and the manual clock could run past the
        // exchange's time-outs meanwhile. Only a wait for the peer is left to the socket.
        pollfd p{socket->native_handle(), static_cast<short>(i == kRead ? POLLIN : POLLOUT), 0};
        if (::poll(&p, 1, 0) > 0) {
            loop->perform([self = shared_from_this(), i] { self->onReady(i, {}); });
            return;
        }
        auto kind = i == kRead ? tcp::socket::wait_read : tcp::socket::wait_write;
        socket->async_wait(
            kind, [self = shared_from_this(), i](std::error_code ec) { self->onReady(i, ec); });
    }

    void onReady(int i, std::error_code ec) {
        {
            std::lock_guard lock(mutex);
            Side& s = sides[i];
            s.waiting = false;
            if (ec || phase != Phase::Connected || s.closed) {
                updateExternal();
                return;
            }
            if (i == kRead) {
                uint8_t b;
                ssize_t n = ::recv(socket->native_handle(), &b, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n > 0) {
                    s.signalled = true;
                } else if (n == 0) {
                    s.atEnd = true;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    s.failed = true;
                    s.error = std::strerror(errno);
                }
            } else {
                s.signalled = true;
            }
        }
        pump();
    }

    void startConnecting() {
        phase = Phase::Connecting;
        std::error_code ec;
        auto address = asio::ip::make_address(host, ec);
        if (!ec) {
            connectTo({tcp::endpoint(address, static_cast<uint16_t>(port))});
            return;
        }
        resolver->async_resolve(
            host, std::to_string(port),
            [self = shared_from_this()](std::error_code e, tcp::resolver::results_type results) {
                {
                    std::lock_guard lock(self->mutex);
                    if (self->phase != Phase::Connecting) return;
                    if (e) {
                        self->fail(e.message());
                    } else {
                        self->connectTo(std::vector<tcp::endpoint>(results.begin(), results.end()));
                        if (self->phase == Phase::Connecting) return;
                    }
                }
                self->pump();
            });
    }

    // Tries the endpoints in turn. Asio's composed connect would touch the socket object
    // between attempts outside the lock, so each attempt is a single connect made here.
    void connectTo(std::vector<tcp::endpoint> endpoints) {
        candidates = std::move(endpoints);
        nextCandidate = 0;
        connectNext();
    }

    void connectNext() {
        if (nextCandidate >= candidates.size()) {
            fail(lastConnectError.empty() ? "no address to connect to" : lastConnectError);
            return;
        }
        std::error_code ignored;
        if (socket->is_open()) socket->close(ignored);
        tcp::endpoint endpoint = candidates[nextCandidate++];
        socket->async_connect(endpoint, [self = shared_from_this()](std::error_code e) {
            {
                std::lock_guard lock(self->mutex);
                if (self->phase != Phase::Connecting) return;
                if (e) {
                    self->lastConnectError = e.message();
                    self->connectNext();
                    if (self->phase == Phase::Connecting) return;  // the next attempt runs
                } else {
                    self->phase = Phase::Connected;
                    std::error_code ignored;
                    // Requests and replies are small frames written in pieces: do not hold
                    // pieces back for acknowledgements.
                    self->socket->set_option(tcp::no_delay(true), ignored);
                }
            }
            self->pump();
        });
    }

    void fail(std::string message) {
        phase = Phase::Failed;
        error = std::move(message);
    }

    void shutNative() {
        if (phase == Phase::Shut) return;
        phase = Phase::Shut;
        std::error_code ignored;
        if (resolver) resolver->cancel();
        if (socket) socket->close(ignored);
        updateExternal();
    }

    // While the connection is being made, or a scheduled read stream waits for a peer that
    // its client awaits, virtual time must not run ahead of the real peer.
    void updateExternal() {
        bool scheduled = usable(kRead) || usable(kWrite);
        const Side& r = sides[kRead];
        bool needed =
            scheduled && (phase == Phase::Connecting ||
                          (phase == Phase::Connected && usable(kRead) && r.waiting && r.awaited));
        if (needed && !external) external = std::make_unique<ExternalWork>();
        if (!needed) external.reset();
    }
};

SocketStream::SocketStream(std::shared_ptr<Core> core, int side)
    : m_core(std::move(core)), m_side(side) {}

SocketStream::~SocketStream() {
    close();
}

bool SocketStream::setClient(uint32_t events, Client client) {
    std::lock_guard lock(m_core->mutex);
    Core::Side& s = m_core->sides[m_side];
    s.mask = client ? events : 0;
    s.client = std::move(client);
    return true;
}

void SocketStream::setShouldCloseNativeSocket(bool close) {
    std::lock_guard lock(m_core->mutex);
    m_core->sides[m_side].shouldCloseNative = close;
}

bool SocketStream::open() {
    std::lock_guard lock(m_core->mutex);
    Core::Side& s = m_core->sides[m_side];
    if (s.opened || s.closed) return false;
    s.opened = true;
    m_core->post();
    return true;
}

void SocketStream::close() {
    std::lock_guard lock(m_core->mutex);
    Core::Side& s = m_core->sides[m_side];
    if (s.closed) return;
    s.closed = true;
    s.client = nullptr;
    s.mask = 0;
    if (s.shouldCloseNative || m_core->sides[1 - m_side].closed) m_core->shutNative();
    m_core->updateExternal();
}

bool SocketStream::scheduleWithRunLoop(RunLoop& loop) {
    std::lock_guard lock(m_core->mutex);
    if (m_core->loop && m_core->loop != &loop) return false;
    if (!m_core->loop) {
        m_core->loop = &loop;
        m_core->io = &ioContextOf(loop);
        m_core->socket = std::make_unique<tcp::socket>(*m_core->io);
        m_core->resolver = std::make_unique<tcp::resolver>(*m_core->io);
    }
    Core::Side& s = m_core->sides[m_side];
    s.scheduled = true;
    // A new schedule is a new interest: readiness told before, and perhaps ignored, is told
    // again while it holds.
    s.ready = false;
    m_core->post();
    return true;
}

void SocketStream::unscheduleFromRunLoop(RunLoop& loop) {
    std::lock_guard lock(m_core->mutex);
    if (m_core->loop != &loop) return;
    m_core->sides[m_side].scheduled = false;
    m_core->updateExternal();
}

StreamStatus SocketStream::status() const {
    std::lock_guard lock(m_core->mutex);
    const Core::Side& s = m_core->sides[m_side];
    if (s.closed) return StreamStatus::Closed;
    if (!s.opened) return StreamStatus::NotOpen;
    switch (m_core->phase) {
        case Core::Phase::Idle:
        case Core::Phase::Connecting:
            return StreamStatus::Opening;
        case Core::Phase::Failed:
            return StreamStatus::Error;
        case Core::Phase::Shut:
            return StreamStatus::Closed;
        case Core::Phase::Connected:
            break;
    }
    if (s.failed) return StreamStatus::Error;
    if (s.atEnd) return StreamStatus::AtEnd;
    return StreamStatus::Open;
}

std::string SocketStream::errorDescription() const {
    std::lock_guard lock(m_core->mutex);
    const Core::Side& s = m_core->sides[m_side];
    if (s.failed) return s.error;
    if (m_core->phase == Core::Phase::Failed) return m_core->error;
    return {};
}

long ReadStream::read(uint8_t* buffer, size_t max) {
    std::lock_guard lock(m_core->mutex);
    Core::Side& s = m_core->sides[kRead];
    if (s.closed || !s.opened || s.failed || m_core->phase != Core::Phase::Connected) return -1;
    if (s.atEnd) return 0;
    if (max == 0) return kStreamWouldBlock;
    ssize_t n = ::recv(m_core->socket->native_handle(), buffer, max, MSG_DONTWAIT);
    s.ready = false;
    s.signalled = false;
    long result;
    if (n > 0) {
        result = n;
    } else if (n == 0) {
        s.atEnd = true;
        result = 0;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        result = kStreamWouldBlock;
    } else {
        s.failed = true;
        s.error = std::strerror(errno);
        result = -1;
    }
    m_core->afterTransfer(m_side);
    return result;
}

bool ReadStream::hasBytesAvailable() const {
    std::lock_guard lock(m_core->mutex);
    const Core::Side& s = m_core->sides[kRead];
    if (s.closed || !s.opened || m_core->phase != Core::Phase::Connected) return false;
    if (s.atEnd || s.failed) return true;
    pollfd p{m_core->socket->native_handle(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

void ReadStream::setAwaitingPeer(bool awaiting) {
    std::lock_guard lock(m_core->mutex);
    m_core->sides[kRead].awaited = awaiting;
    m_core->updateExternal();
}

long WriteStream::write(const uint8_t* bytes, size_t length) {
    return write(nullptr, 0, bytes, length);
}

long WriteStream::write(const uint8_t* head, size_t headLength, const uint8_t* bytes,
                        size_t length) {
    std::lock_guard lock(m_core->mutex);
    Core::Side& s = m_core->sides[kWrite];
    if (s.closed || !s.opened || s.failed || m_core->phase != Core::Phase::Connected) return -1;
    if (headLength + length == 0) return kStreamWouldBlock;
    iovec parts[2];
    msghdr message{};
    message.msg_iov = parts;
    if (headLength > 0) {
        parts[message.msg_iovlen++] = {const_cast<uint8_t*>(head), headLength};
    }
    if (length > 0) {
        parts[message.msg_iovlen++] = {const_cast<uint8_t*>(bytes), length};
    }
    ssize_t n = ::sendmsg(m_core->socket->native_handle(), &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    s.ready = false;
    s.signalled = false;
    long result;
    if (n > 0) {
        result = n;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        result = kStreamWouldBlock;
    } else {
        s.failed = true;
        s.error = n < 0 ? std::strerror(errno) : "the socket took no byte";
        result = -1;
    }
    m_core->afterTransfer(m_side);
    return result;
}

bool WriteStream::canAcceptBytes() const {
    std::lock_guard lock(m_core->mutex);
    const Core::Side& s = m_core->sides[kWrite];
    if (s.closed || !s.opened || s.failed || m_core->phase != Core::Phase::Connected) return false;
    pollfd p{m_core->socket->native_handle(), POLLOUT, 0};
    return ::poll(&p, 1, 0) > 0 && !(p.revents & (POLLERR | POLLHUP));
}

void createSocketStreamPair(const std::string& host, int port, std::shared_ptr<ReadStream>& read,
                            std::shared_ptr<WriteStream>& write) {
    read.reset();
    write.reset();
    if (host.empty() || port < 1 || port > 65535) return;
    auto core = std::make_shared<SocketStream::Core>(host, port);
    read.reset(new ReadStream(core, kRead));
    write.reset(new WriteStream(core, kWrite));
}
