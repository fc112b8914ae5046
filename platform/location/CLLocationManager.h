#pragma once
// The device's location: the switch of its location services and a user-location service
// that delivers fixes.
//
// No positioning hardware exists here. Fixes come from a source: in production a position
// given in the configuration ("OBRIN_POSITION" in the environment, "latitude,longitude"), or
// none, so that locating never ends with a fix; tests install a script (a fix now, a fix after
// some seconds on the clock, never).

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Timer;

struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const CLLocationCoordinate2D&) const = default;
};

class CLLocationManager {
public:
    // Whether the user allows locating; settable (tests, the device's settings). On by default.
    static bool locationServicesEnabled();
    static void setLocationServicesEnabled(bool enabled);
};

// Where the fixes of a locating come from. Asked once each time a user-location service
// starts: the fix to deliver and its delay in seconds on the clock, or nothing (never a fix).
class LocationFixSource {
public:
    struct Fix {
        CLLocationCoordinate2D coordinate;
        double delay = 0;
    };
    virtual ~LocationFixSource() = default;
    virtual std::optional<Fix> nextFix() = 0;
};

// A fixed position, or none.
class ConfiguredFixSource : public LocationFixSource {
public:
    explicit ConfiguredFixSource(std::optional<CLLocationCoordinate2D> position);
    // The position of "OBRIN_POSITION" ("latitude,longitude"), none when unset or malformed.
    static std::shared_ptr<ConfiguredFixSource> fromEnvironment();
    std::optional<Fix> nextFix() override;

private:
    std::optional<CLLocationCoordinate2D> m_position;
};

// A script for tests: each locating takes the next step of the script; once the script is
// used up, the last step taken answers every further locating (never a fix before any step).
// Counts the locatings started.
class ScriptedFixSource : public LocationFixSource {
public:
    void fixNow(CLLocationCoordinate2D coordinate);
    void fixAfter(double seconds, CLLocationCoordinate2D coordinate);
    void never();
    size_t locatings() const;
    std::optional<Fix> nextFix() override;

private:
    mutable std::mutex m_mutex;
    std::deque<std::optional<Fix>> m_steps;
    std::optional<Fix> m_last;
    size_t m_locatings = 0;
};

class UserLocationService;

class UserLocationServiceDelegate {
public:
    virtual ~UserLocationServiceDelegate() = default;
    // One call per fix, on the main thread.
    virtual void viewDidGetLocatingUser(UserLocationService& service,
                                        const CLLocationCoordinate2D& coordinate) = 0;
};

// Locates the user: after startUserLocationService, the fix of the source (if any) reaches the
// delegate on the main thread, unless the service was stopped first.
//
// Threads: start and stop may be called from any thread.
class UserLocationService : public std::enable_shared_from_this<UserLocationService> {
public:
    static std::shared_ptr<UserLocationService> create();
    ~UserLocationService();

    void setDelegate(std::weak_ptr<UserLocationServiceDelegate> delegate);
    // Starts a locating (again, when one runs: the earlier one ends without a fix).
    void startUserLocationService();
    void stopUserLocationService();
    bool isLocating() const;

    // The source every service asks (an empty pointer installs the production source again).
    static void setFixSource(std::shared_ptr<LocationFixSource> source);
    static std::shared_ptr<LocationFixSource> fixSource();

private:
    UserLocationService() = default;
    void deliver(const std::shared_ptr<Timer>& timer, const CLLocationCoordinate2D& coordinate);

    mutable std::mutex m_mutex;
    std::weak_ptr<UserLocationServiceDelegate> m_delegate;
    std::shared_ptr<Timer> m_timer;
    bool m_locating = false;
};
