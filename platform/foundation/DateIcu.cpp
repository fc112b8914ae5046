#include "DateIcu.h"

#include <unicode/gregocal.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace date_internal {
namespace {

constexpr const char* kDefaultLocale = "zh_CN";
// Sunday, as calendars printed for Chinese readers commonly start their weeks. Newer locale
// data says Monday for China; the day is fixed here so that calendar layouts do not change
// with the ICU version.
constexpr int kDefaultFirstWeekday = 1;

struct Settings {
    std::mutex mutex;
    std::unique_ptr<icu::TimeZone> timeZone;  // empty until first needed
    std::string locale = kDefaultLocale;
    int firstWeekday = kDefaultFirstWeekday;
};

// Never destroyed: threads may still format dates while the process exits.
Settings& settings() {
    static Settings* s = new Settings;
    return *s;
}

std::atomic<uint64_t> g_generation{1};

void bumpGeneration() {
    g_generation.fetch_add(1, std::memory_order_acq_rel);
}

bool isUnknown(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    return id == UNICODE_STRING_SIMPLE("Etc/Unknown");
}

std::unique_ptr<icu::TimeZone> createKnownZone(std::string_view id) {
    if (id.empty()) return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(id)));
    if (!zone || isUnknown(*zone)) return nullptr;
    return zone;
}

// TZ names a zone ("Asia/Shanghai", ":Asia/Shanghai" or a path into the zone database);
// anything else (a POSIX rule such as "CST-8", or no TZ at all) is left to ICU's reading of
// the host, which also understands those rules and /etc/localtime.
std::unique_ptr<icu::TimeZone> zoneFromEnvironment() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view id(tz);
        if (id.front() == ':') id.remove_prefix(1);
        if (auto at = id.find("zoneinfo/"); at != std::string_view::npos) {
            id.remove_prefix(at + 9);
        }
        if (auto zone = createKnownZone(id)) return zone;
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    if (!host || isUnknown(*host)) {
        host.reset(icu::TimeZone::getGMT()->clone());
    }
    return host;
}

// Caller holds the settings mutex.
const icu::TimeZone& deviceZoneLocked(Settings& s) {
    if (!s.timeZone) s.timeZone = zoneFromEnvironment();
    return *s.timeZone;
}

}  // namespace

bool toUDate(Date date, UDate& out) {
    if (!std::isfinite(date.seconds) || std::fabs(date.seconds) > kMaxAbsSeconds) return false;
    // Whole microseconds first, so that a stored 0.123 s reads as 123 ms and not 122.
    out = std::round(date.seconds * 1e6) / 1e3;
    return true;
}

Date fromUDate(UDate millis) {
    return Date{millis / 1000.0};
}

uint64_t settingsGeneration() {
    return g_generation.load(std::memory_order_acquire);
}

std::string deviceTimeZoneId() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    icu::UnicodeString id;
    deviceZoneLocked(s).getID(id);
    return toUtf8(id);
}

std::unique_ptr<icu::TimeZone> createDeviceTimeZone() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return std::unique_ptr<icu::TimeZone>(deviceZoneLocked(s).clone());
}

bool setDeviceTimeZone(std::string_view id) {
    auto zone = createKnownZone(id);
    if (!zone) return false;
    Settings& s = settings();
    {
        std::lock_guard lock(s.mutex);
        s.timeZone = std::move(zone);
    }
    bumpGeneration();
    return true;
}

void resetDeviceTimeZone() {
    Settings& s = settings();
    {
        std::lock_guard lock(s.mutex);
        s.timeZone.reset();
    }
    bumpGeneration();
}

bool isKnownTimeZone(std::string_view id) {
    return createKnownZone(id) != nullptr;
}

std::string deviceLocaleId() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.locale;
}

void setDeviceLocale(std::string_view id) {
    Settings& s = settings();
    {
        std::lock_guard lock(s.mutex);
        s.locale = id.empty() ? std::string(kDefaultLocale) : std::string(id);
    }
    bumpGeneration();
}

void resetDeviceLocale() {
    setDeviceLocale(kDefaultLocale);
}

icu::Locale gregorianLocale() {
    icu::Locale locale(deviceLocaleId().c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

int firstWeekday() {
    Settings& s = settings();
    std::lock_guard lock(s.mutex);
    return s.firstWeekday;
}

void setFirstWeekday(int weekday) {
    if (weekday < 1 || weekday > 7) return;
    Settings& s = settings();
    {
        std::lock_guard lock(s.mutex);
        s.firstWeekday = weekday;
    }
    bumpGeneration();
}

void resetFirstWeekday() {
    setFirstWeekday(kDefaultFirstWeekday);
}

icu::Calendar& threadGregorianCalendar() {
    struct Cache {
        uint64_t generation = 0;
        std::unique_ptr<icu::Calendar> calendar;
    };
    thread_local Cache cache;
    const uint64_t generation = settingsGeneration();
    if (!cache.calendar || cache.generation != generation) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(createDeviceTimeZone().release(),
                                                                 gregorianLocale(), status);
        calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday()));
        calendar->setMinimalDaysInFirstWeek(1);
        calendar->setLenient(true);
        cache.calendar = std::move(calendar);
        cache.generation = generation;
    }
    return *cache.calendar;
}

icu::UnicodeString toUnicode(std::string_view utf8) {
    if (utf8.size() > static_cast<size_t>(INT32_MAX)) return {};
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace date_internal
