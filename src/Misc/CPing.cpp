/*
 * Pings one host through an IcmpEchoPinger and reports each pinger event to a completion callback
 * as a status code. runWithHostName blocks, spinning the current run loop until the pinger is
 * cleared. After the pinger starts, a repeating timer sends a ping every kSendInterval. The
 * callback keeps pinging only by setting its go-on flag; otherwise the pinger and timer stop and
 * the run loop returns.
 */
#include "CPing.h"

#include <netdb.h>

#include <limits>

#include "RunLoop.h"

namespace {
constexpr const char* kNSLocalizedFailureReasonKey = "NSLocalizedFailureReason";
}  // namespace

CPing::~CPing() {
    stopPinger();
    stopTimer();
}

void CPing::runWithHostName(const std::string& hostName, PingCompleteBlock complete) {
    // The delegate is a weak reference, so the pinger does not keep this object alive.
    _pinger = IcmpEchoPinger::pingerWithHostName(hostName);
    _pinger->setDelegate(weak_from_this());
    m_pingcomplete = std::move(complete);
    _pinger->start();
    // Holds a strong reference while the run loop spins, so a callback that drops the last outside
    // reference cannot destroy this object mid-loop. This requires the object to be owned by a
    // shared_ptr.
    const auto keep = shared_from_this();
    // The loop has no time limit; it ends only once _pinger is reset by stopPinger.
    RunLoop::current()->runUntil([this] { return !_pinger; },
                                 std::numeric_limits<double>::infinity(), RunLoopMode::Default);
    stopPinger();
    stopTimer();
    // Clearing the callback after the loop means no later delegate call reaches it.
    m_pingcomplete = nullptr;
}

void CPing::sendPing() {
    if (_pinger) _pinger->sendPingWithData({});
}

void CPing::stopTimer() {
    if (_sendTimer) _sendTimer->invalidate();
    _sendTimer.reset();
}

void CPing::stopPinger() {
    if (_pinger) _pinger->stop();
    _pinger.reset();
}

void CPing::PingComplete(int64_t code, const std::string& description) {
    Dictionary userInfo;
    if (!description.empty()) userInfo.set(NSLocalizedDescriptionKey, Value(description));
    const NSError status("", code, userInfo);
    // The flag starts false, so with no callback, or a callback that leaves it unset, pinging
    // stops after this event. For example, leaving it false on kPingStarted ends runWithHostName's
    // loop.
    bool goOn = false;
    if (m_pingcomplete) m_pingcomplete(&goOn, status);
    if (!goOn) {
        stopTimer();
        stopPinger();
    }
}

void CPing::pingerDidStartWithAddress(IcmpEchoPinger&, const std::string&) {
    // The first ping goes out at once, not after the first timer interval.
    sendPing();
    PingComplete(kPingStarted);
    // If the callback chose to stop on kPingStarted, no timer is created.
    if (!_pinger) return;
    std::weak_ptr<CPing> weak = weak_from_this();
    // The timer holds only a weak reference, so a pending timer does not keep this object alive.
    _sendTimer = Timer::create(kSendInterval, true, [weak](Timer&) {
        if (const auto self = weak.lock()) self->sendPing();
    });
    RunLoop::current()->addTimer(_sendTimer, RunLoopMode::Default);
}

void CPing::pingerDidFailWithError(IcmpEchoPinger&, const NSError& error) {
    // Both are stopped before reporting, so the callback's go-on flag cannot continue after a
    // failure.
    stopTimer();
    stopPinger();
    PingComplete(kPingFailed, shortErrorFromError(error));
}

void CPing::pingerDidSendPacket(IcmpEchoPinger&) {
    PingComplete(kPingSent);
}

void CPing::pingerDidFailToSendPacket(IcmpEchoPinger&, const NSError& error) {
    PingComplete(kPingSendFailed, shortErrorFromError(error));
}

void CPing::pingerDidReceivePingResponsePacket(IcmpEchoPinger&) {
    PingComplete(kPingReplied);
}

void CPing::pingerDidReceiveUnexpectedPacket(IcmpEchoPinger&) {
    PingComplete(kPingUnexpectedPacket);
}

std::string CPing::shortErrorFromError(const NSError& error) {
    // For a host lookup failure with a nonzero getaddrinfo code, gai_strerror's text is used.
    // Otherwise the failure reason string is used if present, and the localized description if
    // not.
    if (error.domain() == kCFErrorDomainCFNetwork && error.code() == kCFHostErrorUnknown) {
        const Value* failure = error.userInfo().find(kCFGetAddrInfoFailureKey);
        if (failure && failure->isNumber() && failure->intValue() != 0)
            return ::gai_strerror(failure->intValue());
    }
    if (const Value* reason = error.userInfo().find(kNSLocalizedFailureReasonKey);
        reason && reason->string())
        return *reason->string();
    return error.localizedDescription();
}
