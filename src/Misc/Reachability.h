#pragma once
// Whether the device can reach the network. A monitor watches one host name or IPv4 address,
// turns the platform's reachability flags into a three-valued status, can post a notification
// on the main thread whenever the flags change, and each monitor class keeps one process-wide
// shared monitor made by a factory. Reachability and CNetWorkReachability are twins that
// differ only in their notification name and in who uses their shared monitor.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NetworkReachability.h"
#include "NotificationCenter.h"
#include "Value.h"

using ReachabilityStatus = int32_t;
enum : ReachabilityStatus {
    NotReachable = 0,
    // Reachable through Wi-Fi or the local network.
    ReachableViaWiFi = 1,
    // Reachable through the cellular network.
    ReachableViaWWAN = 2,
};

// What both twins do; Self is the twin.
template <class Self>
class ReachabilityMonitor : public Object {
public:
    // Creation; each answers null when the platform cannot make the handle.
    static std::shared_ptr<Self> reachabilityWithHostName(const std::string& hostName);
    static std::shared_ptr<Self> reachabilityWithAddress(const IPv4SocketAddress& hostAddress);
    // The dotted address (or none: address 0) and the port, put into an IPv4 socket address
    // in network byte order. Null for text that is not a dotted IPv4 address.
    static std::shared_ptr<Self> reachabilityWithAddressIP(const std::optional<std::string>& ip,
                                                           int32_t port);
    // The zero address: any connection.
    static std::shared_ptr<Self> reachabilityForInternetConnection();
    // The link-local network 169.254.0.0; its status follows the local Wi-Fi rule.
    static std::shared_ptr<Self> reachabilityForLocalWiFi();

    ~ReachabilityMonitor() override;

    // Posts the twin's notification on the main thread whenever the flags change. False (and
    // nothing scheduled) when the platform refuses.
    bool startNotifier();
    void stopNotifier();

    // 1 when both the reachable and the direct bits are set, else 0.
    ReachabilityStatus localWiFiStatusForFlags(uint32_t flags) const;
    // The status of the flags for any other monitor (see the .cpp for the rule).
    ReachabilityStatus networkStatusForFlags(uint32_t flags) const;
    // True when the flags can be read and say a connection is required.
    bool connectionRequired() const;
    // The status of the current flags; 0 when they cannot be read. Any thread.
    ReachabilityStatus currentReachabilityStatus() const;
    // Calls the block (on the main queue) with this monitor at each of its notifications,
    // for as long as the monitor lives; a later call adds another block.
    void reachabilityChangedBlock(std::function<void(const std::shared_ptr<Self>&)> block);
    bool isNotReachable() const;

    // The shared monitor: made by the factory when none exists, else left as it is.
    static void initReachability(const std::function<std::shared_ptr<Self>()>& factory);
    static std::shared_ptr<Self> getReachability();
    static void releaseReachability();

    bool isLocalWiFi() const { return _localWiFiRef; }
    // The platform handle (tests override its flags through it).
    const std::shared_ptr<NetworkReachability>& reachabilityRef() const { return _reachabilityRef; }

protected:
    ReachabilityMonitor() = default;

private:
    static std::shared_ptr<Self> withHandle(std::shared_ptr<NetworkReachability> handle);

    bool _localWiFiRef = false;
    std::shared_ptr<NetworkReachability> _reachabilityRef;
    Value _changednotiblock;
    // The block observations of reachabilityChangedBlock, ended with the monitor: left to the
    // process, every monitor that was given a block would leave one behind for good.
    std::mutex m_blockObservationsMutex;
    std::vector<std::shared_ptr<NotificationToken>> m_blockObservations;

    static std::recursive_mutex s_sharedMutex;
    static std::shared_ptr<Self> s_shared;
};

extern const char* const kNetworkReachabilityChangedNotification;

class Reachability : public ReachabilityMonitor<Reachability> {
public:
    static const char* notificationName() { return kNetworkReachabilityChangedNotification; }
    std::string className() const override { return "Reachability"; }
};
