#pragma once
// Network reachability of a host name or an IPv4 address, with a callback on a run loop when
// the answer changes.
//
// On this platform a target is reachable when it resolves to an IPv4 address and the kernel
// has a route to it (found by connecting a UDP socket, which sends nothing); the answer is
// direct when the address lies on the subnet of one of the machine's interfaces (loopback
// included). 0.0.0.0 ("any connection") is always routed, to the local host. No other flag is
// ever reported here: there is no cellular network and no connection on demand.
//
// A scheduled target re-reads its flags whenever the kernel announces a change of links,
// addresses or routes, and calls its callback on its run loop when they differ from the last
// answer. Tests replace the answers (for one target or for all) and so fire changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class RunLoop;

// Bits of the flags.
enum : uint32_t {
    kNetworkReachabilityFlagsReachable = 1u << 1,             // 2
    kNetworkReachabilityFlagsConnectionRequired = 1u << 2,    // 4
    kNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3,   // 8
    kNetworkReachabilityFlagsInterventionRequired = 1u << 4,  // 16
    kNetworkReachabilityFlagsConnectionOnDemand = 1u << 5,    // 32
    kNetworkReachabilityFlagsIsDirect = 1u << 17,             // 131072
    kNetworkReachabilityFlagsIsWWAN = 1u << 18,               // 262144
};

// An IPv4 socket address laid out as the platform's: length byte, family, port and address
// as stored (the caller decides their byte order; both are network order when well formed).
struct IPv4SocketAddress {
    uint8_t length = 16;
    uint8_t family = 2;  // AF_INET
    uint16_t port = 0;
    uint32_t address = 0;
};

class NetworkReachability : public std::enable_shared_from_this<NetworkReachability> {
public:
    using Callback = std::function<void(NetworkReachability&, uint32_t flags)>;

    // A target for a host name or dotted address (null for an empty name).
    static std::shared_ptr<NetworkReachability> createWithName(const std::string& host);
    // A target for an IPv4 address (null unless the family is 2 and the length at least 16).
    static std::shared_ptr<NetworkReachability> createWithAddress(const IPv4SocketAddress& address);

    ~NetworkReachability();
    NetworkReachability(const NetworkReachability&) = delete;
    NetworkReachability& operator=(const NetworkReachability&) = delete;

    // Reads the flags now (resolving a host name synchronously); false when they cannot be
    // determined.
    bool getFlags(uint32_t& flags) const;

    // The callback for changes (empty: none). Always succeeds.
    bool setCallback(Callback callback);
    // Watches for changes on the run loop; the callback runs on that loop's thread. A target
    // is scheduled on one loop at a time; false when it already is (on another loop) or the
    // change source cannot be opened.
    bool scheduleWithRunLoop(RunLoop& loop);
    // Stops watching; false when the target is not scheduled on that loop.
    bool unscheduleFromRunLoop(RunLoop& loop);
    bool isScheduled() const;

    // What the target names: the host name, or the address in dotted form.
    std::string description() const;
    // The address of a target made from one (none for a host name).
    std::optional<IPv4SocketAddress> address() const;

    // --- For tests: replace the flags that every target answers (nullopt: real answers
    // again), or those of this target only (which wins over the process-wide value). Each
    // change re-reads every scheduled target and calls back those whose flags differ.
    static void overrideAllFlags(std::optional<uint32_t> flags);
    void overrideFlags(std::optional<uint32_t> flags);
    // Re-reads every scheduled target as if the kernel had announced a change.
    static void checkAllForChanges();

    struct State;

private:
    NetworkReachability();
    std::shared_ptr<State> m_state;
};
