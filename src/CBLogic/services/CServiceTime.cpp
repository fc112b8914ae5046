/*
 * Keeps one process-wide clock that reports either a server-verified time or the device's time.
 * startService creates the clock, asks the server for its time at once (forced) and starts a
 * repeating timer that adds kCountStep seconds per tick. The reported date is the last verified
 * second plus the seconds counted since. Once the counted steps reach kVerifyAfter, a new
 * verification runs on a request thread. A failed verification falls back to device time only when
 * forced or when the clock is not already on server time.
 */
#include "CServiceTime.h"

#include <cmath>
#include <utility>

#include "Clock.h"

namespace {

std::mutex g_serviceTimeMutex;
std::shared_ptr<CServiceTime> g_clock;

// Whole seconds only: a reading of 12.7 becomes 12.
int64_t deviceSeconds() {
    return static_cast<int64_t>(std::floor(Clock::now()));
}

}  // namespace

// Until the first verification finishes, the clock counts from the device's time.
CServiceTime::CServiceTime() : m_verifyTime(deviceSeconds()) {}

// The timer is taken out under the lock and invalidated outside it, as endCountTime does.
CServiceTime::~CServiceTime() {
    std::shared_ptr<CTimerBlock> timeBlock;
    {
        std::lock_guard lock(m_mutex);
        timeBlock = std::move(m_timeBlock);
    }
    if (timeBlock) timeBlock->invalidate();
}

// --- The one clock of the process ------------------------------------------------------------

std::shared_ptr<CServiceTime> CServiceTime::sharedServiceTime() {
    std::lock_guard lock(g_serviceTimeMutex);
    return g_clock;
}

void CServiceTime::startService() {
    std::shared_ptr<CServiceTime> created;
    {
        std::lock_guard lock(g_serviceTimeMutex);
        // A second startService does nothing. start() runs outside the global lock because it
        // calls back into this clock.
        if (g_clock) return;
        g_clock = created = std::make_shared<CServiceTime>();
    }
    created->start();
}

void CServiceTime::endService() {
    // Forgotten first, then stopped outside the lock: the stop waits for a running
    // verification, and a reader meanwhile gets the device's time, as it would right after.
    std::shared_ptr<CServiceTime> clock;
    {
        std::lock_guard lock(g_serviceTimeMutex);
        clock = std::move(g_clock);
    }
    if (clock) clock->endCountTime();
}

bool CServiceTime::isServiceStart() {
    return sharedServiceTime() != nullptr;
}

void CServiceTime::verifyTime(bool force) {
    if (auto clock = sharedServiceTime()) clock->instanceVerifyTime(force);
}

Date CServiceTime::date() {
    if (auto clock = sharedServiceTime()) return clock->instanceDate();
    // Without a service, the device's current time is returned unrounded.
    return Date{Clock::now()};
}

int32_t CServiceTime::currentTimeType() {
    auto clock = sharedServiceTime();
    return clock ? clock->instanceCurrentTimeType() : kDeviceTime;
}

// --- Instance operations -------------------------------------------------------------------

void CServiceTime::start() {
    auto self = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        if (!_mm) _mm = initWithDataOperationManagerDelegate<CServiceToolMessageManager>({}, self);
    }
    instanceVerifyTime(true);
    startCountTime();
}

Date CServiceTime::instanceDate() const {
    std::lock_guard lock(m_mutex);
    return Date{static_cast<double>(m_verifyTime + m_countTime)};
}

int32_t CServiceTime::instanceCurrentTimeType() const {
    std::lock_guard lock(m_mutex);
    return m_curTimeType;
}

bool CServiceTime::isVerifing() const {
    std::lock_guard lock(m_mutex);
    return m_bVerifing;
}

void CServiceTime::startCountTime() {
    // The timer holds the clock only weakly, so a tick after the clock is gone does nothing.
    std::weak_ptr<CServiceTime> weak = std::static_pointer_cast<CServiceTime>(shared_from_this());
    std::shared_ptr<CTimerBlock> timeBlock;
    {
        std::lock_guard lock(m_mutex);
        // A running timer is kept; repeated calls do not stack timers.
        if (m_timeBlock) return;
        m_timeBlock = timeBlock =
            CTimerBlock::initTimerWithTimeInterval(kCountStep, true, [weak](CTimerBlock&) {
                if (auto self = weak.lock()) self->countStep();
            });
    }
    timeBlock->setFireDateFromNowToTimeInterval(kCountStep);
}

void CServiceTime::endCountTime() {
    stopRequest();
    std::shared_ptr<CTimerBlock> timeBlock;
    {
        std::lock_guard lock(m_mutex);
        timeBlock = std::move(m_timeBlock);
    }
    if (timeBlock) timeBlock->invalidate();
}

void CServiceTime::countStep() {
    bool due = false;
    {
        std::lock_guard lock(m_mutex);
        const auto step = static_cast<int64_t>(kCountStep);
        m_countTime += step;
        m_verifyCount += step;
        due = m_verifyCount >= kVerifyAfter && !m_bVerifing;
    }
    // Verification runs outside the lock, because verify takes m_mutex itself.
    if (due) instanceVerifyTime(false);
}

void CServiceTime::instanceVerifyTime(bool force) {
    std::weak_ptr<CServiceTime> weak = std::static_pointer_cast<CServiceTime>(shared_from_this());
    requestThreadComplete([weak, force] {
        if (auto self = weak.lock()) self->verify(force);
    });
}

void CServiceTime::verify(bool force) {
    // When requests are not allowed, nothing changes and m_verifyCount keeps growing, so the next
    // tick tries again.
    if (!isCanRequest()) return;
    std::shared_ptr<CServiceToolMessageManager> mm;
    {
        std::lock_guard lock(m_mutex);
        // The count is reset even when a verification is already running, so ticks during it start
        // the wait anew.
        m_verifyCount = 0;
        if (m_bVerifing) return;
        m_bVerifing = true;
        mm = _mm;
    }
    int32_t result = GatewayResultCode::kNotCompleted;
    int64_t milliseconds = 0;
    if (mm) {
        // The callback writes locals by reference, which are read right after the call. With no
        // manager, result stays kNotCompleted.
        mm->getServerTime(std::nullopt, [&](int32_t code, int64_t time, CGWService::ErrorPtr) {
            result = code;
            milliseconds = time;
        });
    }
    std::lock_guard lock(m_mutex);
    if (result == GatewayResultCode::kSuccess) {
        m_curTimeType = kServerTime;
        // Milliseconds become whole seconds: 5500 gives 5.
        m_verifyTime = milliseconds / 1000;
        m_countTime = 0;
    } else if (force || m_curTimeType != kServerTime) {
        m_curTimeType = kDeviceTime;
        m_verifyTime = deviceSeconds();
        m_countTime = 0;
    }
    m_bVerifing = false;
}
