#pragma once
// ICMP echo ("ping") of one host, over liboping. Start resolves the host and opens the ICMP
// socket; each send sends one echo request and waits (briefly, for real) for its reply.
// Resolving and sending block, so they run off the run loop: their results come back as
// events of the run loop of the thread that called start, where the delegate hears them.
// On the manual clock the blocking work counts as ExternalWork, so the loop waits for it.
//
// Opening the socket needs raw sockets (CAP_NET_RAW); where they are refused, start fails
// with the system's error.

#include <functional>
#include <memory>
#include <string>

#include "NSError.h"
#include "Value.h"

class IcmpEchoPinger;
class RunLoop;

// The domain of resolver failures: code 2 with the getaddrinfo code under
// kCFGetAddrInfoFailureKey.
inline constexpr const char* kCFErrorDomainCFNetwork = "kCFErrorDomainCFNetwork";
inline constexpr const char* kCFGetAddrInfoFailureKey = "kCFGetAddrInfoFailureKey";
inline constexpr int64_t kCFHostErrorUnknown = 2;
// The domain of system call failures: the code is errno.
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

class IcmpEchoPingerDelegate {
public:
    virtual ~IcmpEchoPingerDelegate() = default;
    virtual void pingerDidStartWithAddress(IcmpEchoPinger& /*pinger*/,
                                           const std::string& /*address*/) {}
    virtual void pingerDidFailWithError(IcmpEchoPinger& /*pinger*/, const NSError& /*error*/) {}
    virtual void pingerDidSendPacket(IcmpEchoPinger& /*pinger*/) {}
    virtual void pingerDidFailToSendPacket(IcmpEchoPinger& /*pinger*/, const NSError& /*error*/) {}
    virtual void pingerDidReceivePingResponsePacket(IcmpEchoPinger& /*pinger*/) {}
    // An ICMP packet that is no reply to our requests. liboping drops such packets itself,
    // so this is not heard today.
    virtual void pingerDidReceiveUnexpectedPacket(IcmpEchoPinger& /*pinger*/) {}
};

class IcmpEchoPinger : public std::enable_shared_from_this<IcmpEchoPinger> {
public:
    static std::shared_ptr<IcmpEchoPinger> pingerWithHostName(std::string hostName);
    ~IcmpEchoPinger();
    IcmpEchoPinger(const IcmpEchoPinger&) = delete;
    IcmpEchoPinger& operator=(const IcmpEchoPinger&) = delete;

    const std::string& hostName() const { return m_hostName; }
    // The resolved address (numeric), once started.
    const std::string& hostAddress() const { return m_address; }
    void setDelegate(std::weak_ptr<IcmpEchoPingerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Resolves and opens; then started-with-address or failed.
    void start();
    // One echo request with the payload (empty: none); then sent or send-failed, and
    // echo-reply when the reply came in time. Ignored before the start succeeded.
    void sendPingWithData(const Data& data = {});
    // No further events are delivered.
    void stop();

    // How long a send waits for its reply (real seconds).
    static constexpr double kReplyTimeout = 1.0;

private:
    struct Socket;
    explicit IcmpEchoPinger(std::string hostName);
    // Runs `work` on the global queue and `result` on the loop.
    void offLoop(std::function<std::function<void()>()> work);

    std::string m_hostName;
    std::string m_address;
    std::weak_ptr<IcmpEchoPingerDelegate> m_delegate;
    RunLoop* m_loop = nullptr;
    std::shared_ptr<Socket> m_socket;
    bool m_stopped = false;
};
