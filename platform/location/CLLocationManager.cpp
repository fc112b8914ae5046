/*
 * Keeps one process-wide switch for location services and one process-wide fix source, and runs
 * user-location services on top of them. Each start asks the installed source for a single fix; if
 * there is none installed, one is built from the environment first. A fix is scheduled as a timer
 * on the main run loop that holds the service only weakly. The timer in m_timer marks the current
 * locating: start and stop swap it out under the mutex, and deliver drops any fix whose timer is
 * no longer current. Timers are invalidated and scheduled after the lock is released.
 */
#include "CLLocationManager.h"

#include <atomic>
#include <cstdlib>
#include <sstream>

#include "RunLoop.h"

namespace {

std::atomic<bool> g_servicesEnabled{true};

// Function-local statics, so the mutex and the source exist on first use whatever the order of
// static initialisation.
std::mutex& sourceMutex() {
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<LocationFixSource>& installedSource() {
    static std::shared_ptr<LocationFixSource> source;
    return source;
}

}  // namespace

bool CLLocationManager::locationServicesEnabled() {
    return g_servicesEnabled.load();
}

void CLLocationManager::setLocationServicesEnabled(bool enabled) {
    g_servicesEnabled.store(enabled);
}

// --- Sources ------------------------------------------------------------------------------------

ConfiguredFixSource::ConfiguredFixSource(std::optional<CLLocationCoordinate2D> position)
    : m_position(position) {}

// Reads text such as "48.2,16.4" as latitude, one comma, longitude. A parse failure, another
// separator, a latitude outside [-90, 90] or a longitude outside [-180, 180] leaves no position,
// so the source never gives a fix.
std::shared_ptr<ConfiguredFixSource> ConfiguredFixSource::fromEnvironment() {
    std::optional<CLLocationCoordinate2D> position;
    if (const char* text = std::getenv("OBRIN_POSITION")) {
        std::istringstream in(text);
        CLLocationCoordinate2D coordinate;
        char comma = 0;
        if (in >> coordinate.latitude >> comma >> coordinate.longitude && comma == ',' &&
            coordinate.latitude >= -90 && coordinate.latitude <= 90 &&
            coordinate.longitude >= -180 && coordinate.longitude <= 180)
            position = coordinate;
    }
    return std::make_shared<ConfiguredFixSource>(position);
}

// Every locating gets the same configured position with no delay; without a position, every
// locating waits forever.
std::optional<LocationFixSource::Fix> ConfiguredFixSource::nextFix() {
    if (!m_position) return std::nullopt;
    return Fix{*m_position, 0};
}

void ScriptedFixSource::fixNow(CLLocationCoordinate2D coordinate) {
    fixAfter(0, coordinate);
}

void ScriptedFixSource::fixAfter(double seconds, CLLocationCoordinate2D coordinate) {
    std::lock_guard lock(m_mutex);
    m_steps.push_back(Fix{coordinate, seconds});
}

void ScriptedFixSource::never() {
    std::lock_guard lock(m_mutex);
    m_steps.push_back(std::nullopt);
}

size_t ScriptedFixSource::locatings() const {
    std::lock_guard lock(m_mutex);
    return m_locatings;
}

// Counts every call. It takes the front step while steps remain, otherwise it repeats m_last,
// which stays empty until a step is taken. Example: fixNow(A) then never() answers A, then
// nothing, then nothing again on every later call.
std::optional<LocationFixSource::Fix> ScriptedFixSource::nextFix() {
    std::lock_guard lock(m_mutex);
    ++m_locatings;
    if (!m_steps.empty()) {
        m_last = m_steps.front();
        m_steps.pop_front();
    }
    return m_last;
}

// --- The user-location service ------------------------------------------------------------------

std::shared_ptr<UserLocationService> UserLocationService::create() {
    // Built through new because the constructor is private, and owned by a shared_ptr from the
    // start so that weak_from_this works in startUserLocationService.
    return std::shared_ptr<UserLocationService>(new UserLocationService());
}

// Stops a pending timer from firing on the run loop after the service is gone.
UserLocationService::~UserLocationService() {
    if (m_timer) m_timer->invalidate();
}

void UserLocationService::setDelegate(std::weak_ptr<UserLocationServiceDelegate> delegate) {
    std::lock_guard lock(m_mutex);
    m_delegate = std::move(delegate);
}

void UserLocationService::setFixSource(std::shared_ptr<LocationFixSource> source) {
    std::lock_guard lock(sourceMutex());
    installedSource() = std::move(source);
}

std::shared_ptr<LocationFixSource> UserLocationService::fixSource() {
    std::lock_guard lock(sourceMutex());
    // Installed lazily under the lock, so concurrent first callers share one source; after
    // setFixSource(nullptr) the next call installs the environment source again.
    if (!installedSource()) installedSource() = ConfiguredFixSource::fromEnvironment();
    return installedSource();
}

void UserLocationService::startUserLocationService() {
    // The source is asked once per start, before m_mutex is taken.
    const auto fix = fixSource()->nextFix();
    std::shared_ptr<Timer> previous;
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        // Moving the old timer out makes its fire fail the check in deliver, even if it fires
        // before being invalidated below.
        previous = std::move(m_timer);
        m_locating = true;
        if (fix) {
            std::weak_ptr<UserLocationService> weak = weak_from_this();
            const CLLocationCoordinate2D coordinate = fix->coordinate;
            // The callback passes its own timer, so deliver can tell whether this locating is
            // still the current one.
            timer = Timer::create(fix->delay, false, [weak, coordinate](Timer& fired) {
                if (auto self = weak.lock()) self->deliver(fired.shared_from_this(), coordinate);
            });
            m_timer = timer;
        }
    }
    // Invalidation and scheduling run outside m_mutex, so run-loop code is never entered with the
    // lock held.
    if (previous) previous->invalidate();
    if (timer) RunLoop::main().addTimer(timer);
}

void UserLocationService::stopUserLocationService() {
    std::shared_ptr<Timer> timer;
    {
        std::lock_guard lock(m_mutex);
        // Moving the timer out makes a fire that is already under way fail the check in deliver.
        timer = std::move(m_timer);
        m_locating = false;
    }
    if (timer) timer->invalidate();
}

bool UserLocationService::isLocating() const {
    std::lock_guard lock(m_mutex);
    return m_locating;
}

void UserLocationService::deliver(const std::shared_ptr<Timer>& timer,
                                  const CLLocationCoordinate2D& coordinate) {
    std::shared_ptr<UserLocationServiceDelegate> delegate;
    {
        std::lock_guard lock(m_mutex);
        // A fix of a locating that was stopped or started anew since is not delivered.
        if (timer != m_timer || !m_locating) return;
        // Clearing the timer makes each fix arrive once; m_locating stays true after the delivery.
        m_timer.reset();
        delegate = m_delegate.lock();
    }
    // The delegate is called outside the lock, so it may start or stop this service from within
    // the callback.
    if (delegate) delegate->viewDidGetLocatingUser(*this, coordinate);
}
