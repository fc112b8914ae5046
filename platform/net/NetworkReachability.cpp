/*
 * Judges whether an IPv4 address or host name is reachable from two tests: whether the kernel has
 * a route to it, and whether it lies on the subnet of an interface that is up. Each target keeps
 * its state in a shared State, which queued loop work and the netlink watcher reach only through
 * weak pointers. Scheduling on a run loop opens a netlink socket, and each kernel message triggers
 * a re-read. The callback runs on that loop only when the flags differ from the last ones seen.
 * Overrides, for one target or for all, replace the real read and make every scheduled target
 * check again.
 */
#include "NetworkReachability.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "AsioSupport.h"
#include "RunLoop.h"

namespace {

// Whether the address (network order) lies on the subnet of an interface that is up.
bool onLocalSubnet(uint32_t address) {
    ifaddrs* list = nullptr;
    // When the interfaces cannot be listed, the address counts as not direct.
    if (::getifaddrs(&list) != 0) return false;
    bool direct = false;
    for (ifaddrs* i = list; i && !direct; i = i->ifa_next) {
        if (!i->ifa_addr || !i->ifa_netmask || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP)) continue;
        uint32_t mine = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        uint32_t mask = reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
        direct = (mine & mask) == (address & mask);
    }
    ::freeifaddrs(list);
    return direct;
}

// The flags of one IPv4 address (network order); false when no socket could be made.
bool flagsOfAddress(uint32_t address, uint16_t port, uint32_t& flags) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port is used as given, in network order. Name targets pass 0.
    sa.sin_port = port;
    sa.sin_addr.s_addr = address;
    // Connecting a datagram socket only asks the kernel for a route; nothing is sent.
    bool routed = ::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    // A refused connect means no route. It leaves the flags at zero but still counts as a
    // successful read.
    flags = 0;
    if (routed) {
        flags |= kNetworkReachabilityFlagsReachable;
        if (onLocalSubnet(address)) flags |= kNetworkReachabilityFlagsIsDirect;
    }
    return true;
}

std::string dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr a{};
    a.s_addr = address;
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace

struct NetworkReachability::State : std::enable_shared_from_this<NetworkReachability::State> {
    NetworkReachability* owner = nullptr;
    std::optional<std::string> host;
    IPv4SocketAddress address;

    // Guards callback, overridden, loop, watcher, buffer and lastFlags, which the loop thread and
    // callers' threads share.
    mutable std::mutex mutex;
    Callback callback;
    std::optional<uint32_t> overridden;
    RunLoop* loop = nullptr;
    std::shared_ptr<asio::posix::stream_descriptor> watcher;
    // Kernel messages are read into this buffer only to wake the watcher; their contents are never
    // parsed.
    std::shared_ptr<std::array<char, 8192>> buffer;
    // Seeded at scheduling with the flags read then, so the first callback needs a real change.
    uint32_t lastFlags = 0;

    bool readFlags(uint32_t& flags) const;
    void check();
    void watch();
};

namespace {

std::mutex g_registryMutex;
// Weak pointers keep the registry from holding targets alive.
std::vector<std::weak_ptr<NetworkReachability::State>> g_scheduled;
std::optional<uint32_t> g_allOverride;

void forgetScheduled(const NetworkReachability::State* state) {
    std::lock_guard lock(g_registryMutex);
    std::erase_if(g_scheduled, [state](const auto& weak) {
        auto s = weak.lock();
        // Entries whose state is already gone are pruned at the same time.
        return !s || s.get() == state;
    });
}

// Asks every scheduled target to re-read its flags on its own loop.
void checkScheduled() {
    // Strong references are copied under the registry lock, and work is posted after it is
    // released, because each state's own mutex is taken next.
    std::vector<std::shared_ptr<NetworkReachability::State>> states;
    {
        std::lock_guard lock(g_registryMutex);
        for (auto& weak : g_scheduled)
            if (auto s = weak.lock()) states.push_back(std::move(s));
    }
    for (auto& s : states) {
        RunLoop* loop;
        {
            std::lock_guard lock(s->mutex);
            loop = s->loop;
        }
        // A target unscheduled since the copy is skipped.
        if (!loop) continue;
        std::weak_ptr<NetworkReachability::State> weak = s;
        loop->perform([weak] {
            if (auto state = weak.lock()) state->check();
        });
    }
}

}  // namespace

bool NetworkReachability::State::readFlags(uint32_t& flags) const {
    {
        std::lock_guard lock(mutex);
        // A target's own override wins over overrideAllFlags; only with neither is the network
        // read.
        if (overridden) {
            flags = *overridden;
            return true;
        }
    }
    {
        std::lock_guard lock(g_registryMutex);
        if (g_allOverride) {
            flags = *g_allOverride;
            return true;
        }
    }
    // For an address target, the read fails only when no socket could be made.
    if (!host) return flagsOfAddress(address.address, address.port, flags);

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    // For example, a name that fails to resolve gives flags 0 and a successful read, so a
    // scheduled target with reachable flags reports the change.
    if (::getaddrinfo(host->c_str(), nullptr, &hints, &found) != 0 || !found) {
        flags = 0;  // a name that does not resolve is not reachable
        return true;
    }
    bool ok = false;
    flags = 0;
    // The first reachable address wins. If all are unreachable, the flags stay 0, and the read
    // fails only when no address got a socket.
    for (addrinfo* a = found; a; a = a->ai_next) {
        uint32_t f = 0;
        auto* sa = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
        if (flagsOfAddress(sa->sin_addr.s_addr, 0, f)) {
            ok = true;
            if (f & kNetworkReachabilityFlagsReachable) {
                flags = f;
                break;
            }
        }
    }
    ::freeaddrinfo(found);
    return ok;
}

// On the scheduled loop's thread: re-reads the flags and calls back when they changed.
void NetworkReachability::State::check() {
    uint32_t flags = 0;
    // After a failed read, lastFlags is kept, so the next read is compared with the older value.
    if (!readFlags(flags)) return;
    Callback cb;
    {
        std::lock_guard lock(mutex);
        // A null loop means the target was unscheduled, so nothing is reported.
        if (!loop || flags == lastFlags) return;
        lastFlags = flags;
        cb = callback;
    }
    // The callback is copied under the lock and called outside it, so it may call setCallback or
    // unschedule without deadlocking on the mutex.
    if (cb && owner) cb(*owner, flags);
}

// Reads the kernel's announcements of link, address and route changes.
void NetworkReachability::State::watch() {
    std::lock_guard lock(mutex);
    if (!watcher) return;
    std::weak_ptr<State> weak = shared_from_this();
    watcher->async_read_some(asio::buffer(*buffer), [weak](std::error_code ec, size_t) {
        // Closing the watcher in unscheduleFromRunLoop ends a pending read with operation_aborted.
        if (ec == asio::error::operation_aborted) return;
        auto state = weak.lock();
        if (!state) return;
        ActivityScope activity;
        state->check();
        // After any other error there is one last check, and the watcher is not re-armed.
        if (!ec) state->watch();
    });
}

NetworkReachability::NetworkReachability() : m_state(std::make_shared<State>()) {
    m_state->owner = this;
}

NetworkReachability::~NetworkReachability() {
    if (m_state->loop) unscheduleFromRunLoop(*m_state->loop);
    std::lock_guard lock(m_state->mutex);
    // Cleared under the lock so that a check still queued for the state calls no callback into
    // this destroyed object.
    m_state->owner = nullptr;
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithName(const std::string& host) {
    if (host.empty()) return nullptr;
    std::shared_ptr<NetworkReachability> r(new NetworkReachability());
    r->m_state->host = host;
    return r;
}

std::shared_ptr<NetworkReachability> NetworkReachability::createWithAddress(
    const IPv4SocketAddress& address) {
    // A length below 16, the size of a sockaddr_in, is refused.
    if (address.family != AF_INET || address.length < 16) return nullptr;
    std::shared_ptr<NetworkReachability> r(new NetworkReachability());
    r->m_state->address = address;
    return r;
}

bool NetworkReachability::getFlags(uint32_t& flags) const {
    return m_state->readFlags(flags);
}

bool NetworkReachability::setCallback(Callback callback) {
    std::lock_guard lock(m_state->mutex);
    m_state->callback = std::move(callback);
    return true;
}

bool NetworkReachability::scheduleWithRunLoop(RunLoop& loop) {
    uint32_t baseline = 0;
    // The baseline is read before the lock is taken, because readFlags locks this same
    // non-recursive mutex.
    m_state->readFlags(baseline);
    {
        std::lock_guard lock(m_state->mutex);
        // A target that is already scheduled returns true only for that same loop.
        if (m_state->loop) return m_state->loop == &loop;
        int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0) return false;
        sockaddr_nl nl{};
        nl.nl_family = AF_NETLINK;
        // Wakes on link changes, IPv4 address changes and IPv4 route changes.
        nl.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&nl), sizeof nl) != 0) {
            ::close(fd);
            return false;
        }
        m_state->watcher = std::make_shared<asio::posix::stream_descriptor>(ioContextOf(loop), fd);
        m_state->buffer = std::make_shared<std::array<char, 8192>>();
        m_state->loop = &loop;
        m_state->lastFlags = baseline;
    }
    {
        std::lock_guard lock(g_registryMutex);
        g_scheduled.push_back(m_state);
    }
    // Called after the lock is released and the target is registered, since watch takes the mutex
    // itself.
    m_state->watch();
    return true;
}

bool NetworkReachability::unscheduleFromRunLoop(RunLoop& loop) {
    {
        std::lock_guard lock(m_state->mutex);
        // A target scheduled on another loop, or on none, is left as it is.
        if (m_state->loop != &loop) return false;
        m_state->loop = nullptr;
        if (m_state->watcher) {
            std::error_code ignored;
            m_state->watcher->close(ignored);
            m_state->watcher.reset();
        }
    }
    forgetScheduled(m_state.get());
    return true;
}

bool NetworkReachability::isScheduled() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->loop != nullptr;
}

std::string NetworkReachability::description() const {
    return m_state->host ? *m_state->host : dotted(m_state->address.address);
}

std::optional<IPv4SocketAddress> NetworkReachability::address() const {
    if (m_state->host) return std::nullopt;
    return m_state->address;
}

void NetworkReachability::overrideAllFlags(std::optional<uint32_t> flags) {
    {
        std::lock_guard lock(g_registryMutex);
        g_allOverride = flags;
    }
    // Only scheduled targets get a check and a possible callback; others see the override only
    // through getFlags.
    checkScheduled();
}

void NetworkReachability::overrideFlags(std::optional<uint32_t> flags) {
    {
        std::lock_guard lock(m_state->mutex);
        m_state->overridden = flags;
    }
    checkScheduled();
}

void NetworkReachability::checkAllForChanges() {
    checkScheduled();
}
