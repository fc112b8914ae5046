/*
 * Pings one host through liboping, keeping the blocking steps off the caller's run loop. Start and
 * each send hand their blocking work to the global queue through offLoop, and each piece of work
 * returns a closure that offLoop posts back to the loop saved at start. Those closures hold only a
 * weak pointer to the pinger and check m_stopped, so a pinger that was destroyed or stopped hears
 * nothing more. Start installs the shared Socket, and each send keeps its own reference to it.
 */
#include "IcmpEchoPinger.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <oping.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "Clock.h"
#include "Dispatch.h"
#include "Lock.h"
#include "RunLoop.h"

// The liboping object; sends of one pinger never overlap.
struct IcmpEchoPinger::Socket {
    ~Socket() {
        if (ping) ping_destroy(ping);
    }
    // Sends run on global-queue threads and can overlap, so each send holds this lock from setting
    // the payload until the reply is read.
    Lock lock;
    pingobj_t* ping = nullptr;
};

namespace {

NSError resolverError(int code) {
    Dictionary userInfo;
    userInfo.set(kCFGetAddrInfoFailureKey, Value(int64_t{code}));
    return NSError(kCFErrorDomainCFNetwork, kCFHostErrorUnknown, userInfo);
}

NSError systemError(int code, const std::string& message) {
    Dictionary userInfo;
    userInfo.set(NSLocalizedDescriptionKey, Value(message));
    return NSError(NSPOSIXErrorDomain, code, userInfo);
}

}  // namespace

std::shared_ptr<IcmpEchoPinger> IcmpEchoPinger::pingerWithHostName(std::string hostName) {
    return std::shared_ptr<IcmpEchoPinger>(new IcmpEchoPinger(std::move(hostName)));
}

IcmpEchoPinger::IcmpEchoPinger(std::string hostName) : m_hostName(std::move(hostName)) {}

IcmpEchoPinger::~IcmpEchoPinger() = default;

// The work runs on a global-queue thread, and the closure it returns runs on m_loop. The
// ExternalWork token is released only after that closure is posted, so a loop waiting on external
// work cannot see an idle gap in between.
void IcmpEchoPinger::offLoop(std::function<std::function<void()>()> work) {
    RunLoop* loop = m_loop;
    auto external = std::make_shared<ExternalWork>();
    DispatchQueue::global()->async([loop, external, work = std::move(work)]() mutable {
        std::function<void()> result = work();
        loop->perform(std::move(result));
        external.reset();
    });
}

void IcmpEchoPinger::start() {
    // The loop is recorded once, so a second start does nothing, even after the first one failed.
    if (m_loop) return;
    m_loop = RunLoop::current();
    std::weak_ptr<IcmpEchoPinger> weak = weak_from_this();
    // The name is copied so the worker thread never reads the pinger itself.
    const std::string host = m_hostName;
    offLoop([weak, host]() -> std::function<void()> {
        // Resolve first, so that a failure carries the resolver's own code.
        addrinfo hints{};
        // Only IPv4 is asked for, and the first address returned is the one used.
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
        if (rc != 0) {
            return [weak, rc] {
                const auto self = weak.lock();
                if (!self || self->m_stopped) return;
                if (auto d = self->m_delegate.lock())
                    d->pingerDidFailWithError(*self, resolverError(rc));
            };
        }
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text,
                    sizeof text);
        ::freeaddrinfo(found);
        const std::string address = text;

        auto socket = std::make_shared<Socket>();
        socket->ping = ping_construct();
        // ping_send waits up to this long for replies.
        double timeout = kReplyTimeout;
        ping_setopt(socket->ping, PING_OPT_TIMEOUT, &timeout);
        // errno is cleared first so that a failure of ping_host_add reports its own code, or 0 if
        // it set none.
        errno = 0;
        const bool opened = socket->ping && ping_host_add(socket->ping, address.c_str()) == 0;
        const int error = errno;
        const std::string message = socket->ping ? ping_get_error(socket->ping) : "out of memory";
        return [weak, socket, address, opened, error, message] {
            const auto self = weak.lock();
            if (!self || self->m_stopped) return;
            const auto d = self->m_delegate.lock();
            if (!opened) {
                if (d) d->pingerDidFailWithError(*self, systemError(error, message));
                return;
            }
            // The socket is installed on the loop thread, and only if stop has not come first.
            // Before this, sends are ignored.
            self->m_socket = socket;
            self->m_address = address;
            if (d) d->pingerDidStartWithAddress(*self, address);
        };
    });
}

void IcmpEchoPinger::sendPingWithData(const Data& data) {
    if (!m_socket || m_stopped) return;
    std::weak_ptr<IcmpEchoPinger> weak = weak_from_this();
    // The captured Socket stays alive for the whole send even if stop resets m_socket meanwhile.
    offLoop([weak, socket = m_socket,
             payload = std::string(data.begin(), data.end())]() -> std::function<void()> {
        std::lock_guard guard(socket->lock);
        ping_setopt(socket->ping, PING_OPT_DATA, const_cast<char*>(payload.c_str()));
        errno = 0;
        // liboping returns the count of replies received, or a negative value on error.
        const int replies = ping_send(socket->ping);
        const int error = errno;
        const std::string message = ping_get_error(socket->ping);
        bool replied = false;
        if (replies > 0) {
            pingobj_iter_t* it = ping_iterator_get(socket->ping);
            double latency = -1;
            size_t size = sizeof latency;
            // Only one host was added, so the first iterator entry is this host. A negative
            // latency means no reply came within the timeout.
            if (it && ping_iterator_get_info(it, PING_INFO_LATENCY, &latency, &size) == 0)
                replied = latency >= 0;
        }
        return [weak, replies, replied, error, message] {
            const auto self = weak.lock();
            if (!self || self->m_stopped) return;
            // A failed send reports send-failed only; otherwise sent comes first, then the reply.
            if (replies < 0) {
                if (auto d = self->m_delegate.lock())
                    d->pingerDidFailToSendPacket(*self, systemError(error, message));
                return;
            }
            if (auto d = self->m_delegate.lock()) d->pingerDidSendPacket(*self);
            // The delegate may have called stop while handling the sent event, so this is checked
            // again before the reply event.
            if (self->m_stopped || !replied) return;
            if (auto d = self->m_delegate.lock()) d->pingerDidReceivePingResponsePacket(*self);
        };
    });
}

// Every queued result checks m_stopped, and later sends return at once because m_socket is empty.
void IcmpEchoPinger::stop() {
    m_stopped = true;
    m_socket.reset();
}
