#pragma once
// A ping run: pings a host once at start and then once a second for as long as the status
// block asks to go on. Every event of the pinger reaches the block as a status (an error of
// the empty domain whose code says what happened); the block sets the flag it is given to
// go on, or leaves it unset to end the run. A failure of the pinger ends the run in any case.

#include <functional>
#include <memory>
#include <string>

#include "IcmpEchoPinger.h"
#include "NSError.h"

class Timer;

// Status codes.
inline constexpr int64_t kPingStarted = 30013;
inline constexpr int64_t kPingFailed = 31013;
inline constexpr int64_t kPingSent = 32013;
inline constexpr int64_t kPingSendFailed = 33013;
inline constexpr int64_t kPingReplied = 34013;
inline constexpr int64_t kPingUnexpectedPacket = 35013;

class CPing : public IcmpEchoPingerDelegate, public std::enable_shared_from_this<CPing> {
public:
    // The flag (false on entry) and the status. A failure's status carries the pinger's
    // error as its description.
    using PingCompleteBlock = std::function<void(bool* goOn, const NSError& status)>;

    static constexpr double kSendInterval = 1.0;

    CPing() = default;
    ~CPing() override;

    // Starts the pinger for the host and runs the calling thread's run loop (default mode)
    // until the run ends; blocks for the whole run. Nothing else may need that loop meanwhile.
    void runWithHostName(const std::string& hostName, PingCompleteBlock complete);
    void sendPing();

    const std::shared_ptr<IcmpEchoPinger>& pinger() const { return _pinger; }
    const std::shared_ptr<Timer>& sendTimer() const { return _sendTimer; }

    // A short text for an error: the resolver's message for a host lookup failure, else its
    // failure reason, else its description.
    static std::string shortErrorFromError(const NSError& error);

    // IcmpEchoPingerDelegate
    void pingerDidStartWithAddress(IcmpEchoPinger& pinger, const std::string& address) override;
    void pingerDidFailWithError(IcmpEchoPinger& pinger, const NSError& error) override;
    void pingerDidSendPacket(IcmpEchoPinger& pinger) override;
    void pingerDidFailToSendPacket(IcmpEchoPinger& pinger, const NSError& error) override;
    void pingerDidReceivePingResponsePacket(IcmpEchoPinger& pinger) override;
    void pingerDidReceiveUnexpectedPacket(IcmpEchoPinger& pinger) override;

private:
    void PingComplete(int64_t code, const std::string& description = {});
    void stopTimer();
    void stopPinger();

    PingCompleteBlock m_pingcomplete;
    std::shared_ptr<IcmpEchoPinger> _pinger;
    std::shared_ptr<Timer> _sendTimer;
};
