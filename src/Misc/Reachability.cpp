/*
 * Implements both reachability twins once, as a template over the twin class. Creation wraps a
 * platform handle and answers null when there is none. startNotifier gives the handle a callback
 * on the main run loop that posts the twin's notification with the monitor as object, and
 * reachabilityChangedBlock turns those posts into block calls. Status reads fresh flags on each
 * call and maps them through the local Wi-Fi rule or the network rule, chosen by how the monitor
 * was made.
 */
#include "Reachability.h"

#include <arpa/inet.h>

#include "CNetWorkReachability.h"
#include "NotificationCenter.h"
#include "RunLoop.h"

const char* const kNetworkReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

// Static members belong to each instantiation, so the two twins keep separate shared monitors and
// mutexes.
template <class Self>
std::recursive_mutex ReachabilityMonitor<Self>::s_sharedMutex;
template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::s_shared;

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::withHandle(
    std::shared_ptr<NetworkReachability> handle) {
    // A handle the platform could not make yields null, never a monitor without a handle.
    if (!handle) return nullptr;
    auto monitor = std::make_shared<Self>();
    monitor->_reachabilityRef = std::move(handle);
    return monitor;
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::reachabilityWithHostName(
    const std::string& hostName) {
    return withHandle(NetworkReachability::createWithName(hostName));
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::reachabilityWithAddress(
    const IPv4SocketAddress& hostAddress) {
    return withHandle(NetworkReachability::createWithAddress(hostAddress));
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::reachabilityWithAddressIP(
    const std::optional<std::string>& ip, int32_t port) {
    IPv4SocketAddress address;
    // Without an ip the address stays zero and the port argument is not stored.
    if (ip) {
        in_addr parsed{};
        // inet_pton answers 1 only for a dotted IPv4 address, and then s_addr is already in
        // network byte order; a host name makes the call return null.
        if (::inet_pton(AF_INET, ip->c_str(), &parsed) != 1) return nullptr;
        address.address = parsed.s_addr;
        // A socket address holds its port in network byte order.
        address.port = htons(static_cast<uint16_t>(port & 0xFFFF));
    }
    // Always this twin's own creation, whatever class the call was made through.
    return Self::reachabilityWithAddress(address);
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::reachabilityForInternetConnection() {
    return reachabilityWithAddress(IPv4SocketAddress{});
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::reachabilityForLocalWiFi() {
    IPv4SocketAddress address;
    address.address = htonl(0xA9FE0000);  // 169.254.0.0
    auto monitor = reachabilityWithAddress(address);
    // The flag makes currentReachabilityStatus use the local Wi-Fi rule for this monitor instead
    // of the network rule.
    if (monitor) monitor->_localWiFiRef = true;
    return monitor;
}

template <class Self>
ReachabilityMonitor<Self>::~ReachabilityMonitor() {
    // The handle is unscheduled and its callback cleared before the observations end, so it stops
    // calling back first.
    stopNotifier();
    if (_reachabilityRef) _reachabilityRef->setCallback(nullptr);
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Self::notificationName(), NotificationObject(this));
    std::vector<std::shared_ptr<NotificationToken>> observations;
    {
        std::lock_guard lock(m_blockObservationsMutex);
        // The tokens are swapped out under the mutex and removed after it is released, so the
        // notification center is not called while m_blockObservationsMutex is held.
        observations.swap(m_blockObservations);
    }
    for (const auto& token : observations) center.removeObserver(token);
}

template <class Self>
bool ReachabilityMonitor<Self>::startNotifier() {
    if (!_reachabilityRef) return false;
    // The callback holds only a weak reference, so the handle does not keep the monitor alive;
    // once the monitor is gone the callback returns without posting.
    std::weak_ptr<Object> weak = weak_from_this();
    bool set = _reachabilityRef->setCallback([weak](NetworkReachability&, uint32_t) {
        // On the main thread: the handle is scheduled on the main run loop.
        auto monitor = std::static_pointer_cast<Self>(weak.lock());
        if (!monitor) return;
        NotificationCenter::defaultCenter().postNotificationName(Self::notificationName(),
                                                                 NotificationObject(monitor));
    });
    if (!set) return false;
    // A failed schedule clears the callback again, so a false answer leaves nothing installed.
    if (!_reachabilityRef->scheduleWithRunLoop(RunLoop::main())) {
        _reachabilityRef->setCallback(nullptr);
        return false;
    }
    return true;
}

template <class Self>
void ReachabilityMonitor<Self>::stopNotifier() {
    if (_reachabilityRef) _reachabilityRef->unscheduleFromRunLoop(RunLoop::main());
}

template <class Self>
ReachabilityStatus ReachabilityMonitor<Self>::localWiFiStatusForFlags(uint32_t flags) const {
    const uint32_t both = kNetworkReachabilityFlagsReachable | kNetworkReachabilityFlagsIsDirect;
    // Both bits are needed: Reachable alone, or IsDirect alone, gives NotReachable.
    return (flags & both) == both ? ReachableViaWiFi : NotReachable;
}

template <class Self>
ReachabilityStatus ReachabilityMonitor<Self>::networkStatusForFlags(uint32_t flags) const {
    // Trace: Reachable, ConnectionRequired and ConnectionOnTraffic give NotReachable from the
    // required bit, then ReachableViaWiFi from the on-traffic rule; adding IsWWAN turns it back to
    // NotReachable, while Reachable with IsWWAN alone gives ReachableViaWWAN.
    if (!(flags & kNetworkReachabilityFlagsReachable)) return NotReachable;
    const bool required = flags & kNetworkReachabilityFlagsConnectionRequired;
    ReachabilityStatus status = required ? NotReachable : ReachableViaWiFi;
    // A connection that starts by itself (on traffic or on demand) and needs nobody's
    // intervention counts as there.
    if ((flags & (kNetworkReachabilityFlagsConnectionOnTraffic |
                  kNetworkReachabilityFlagsConnectionOnDemand)) &&
        !(flags & kNetworkReachabilityFlagsInterventionRequired))
        status = ReachableViaWiFi;
    // The cellular network decides alone when it is the way.
    if (flags & kNetworkReachabilityFlagsIsWWAN)
        status = required ? NotReachable : ReachableViaWWAN;
    return status;
}

template <class Self>
bool ReachabilityMonitor<Self>::connectionRequired() const {
    uint32_t flags = 0;
    return _reachabilityRef && _reachabilityRef->getFlags(flags) &&
           (flags & kNetworkReachabilityFlagsConnectionRequired);
}

template <class Self>
ReachabilityStatus ReachabilityMonitor<Self>::currentReachabilityStatus() const {
    uint32_t flags = 0;
    if (!_reachabilityRef || !_reachabilityRef->getFlags(flags)) return NotReachable;
    return _localWiFiRef ? localWiFiStatusForFlags(flags) : networkStatusForFlags(flags);
}

template <class Self>
void ReachabilityMonitor<Self>::reachabilityChangedBlock(
    std::function<void(const std::shared_ptr<Self>&)> block) {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this, Self::notificationName(), NotificationObject(this));
    std::weak_ptr<Object> weak = weak_from_this();
    // Only notifications whose object is this monitor are observed, matching what the
    // startNotifier callback posts; the block runs only while the monitor lives and the block is
    // non-empty.
    auto token = center.addObserverForName(
        Self::notificationName(), NotificationObject(this), [weak, block](const Notification&) {
            auto monitor = std::static_pointer_cast<Self>(weak.lock());
            if (monitor && block) block(monitor);
        });
    // Kept, so that the observation ends with the monitor.
    std::lock_guard lock(m_blockObservationsMutex);
    m_blockObservations.push_back(std::move(token));
}

template <class Self>
bool ReachabilityMonitor<Self>::isNotReachable() const {
    return currentReachabilityStatus() == NotReachable;
}

template <class Self>
void ReachabilityMonitor<Self>::initReachability(
    const std::function<std::shared_ptr<Self>()>& factory) {
    // The lock is recursive, so a factory that calls getReachability on the same thread does not
    // deadlock; a factory answering null leaves the slot for a later call.
    std::lock_guard lock(s_sharedMutex);
    if (!s_shared && factory) s_shared = factory();
}

template <class Self>
std::shared_ptr<Self> ReachabilityMonitor<Self>::getReachability() {
    std::lock_guard lock(s_sharedMutex);
    return s_shared;
}

template <class Self>
void ReachabilityMonitor<Self>::releaseReachability() {
    // Declared before the guard, released is destroyed after the lock is dropped, so a
    // last-reference destructor runs outside s_sharedMutex.
    std::shared_ptr<Self> released;
    std::lock_guard lock(s_sharedMutex);
    released.swap(s_shared);
}

// The member definitions live only in this file, so each twin must be instantiated here to link.
template class ReachabilityMonitor<Reachability>;
template class ReachabilityMonitor<CNetWorkReachability>;
