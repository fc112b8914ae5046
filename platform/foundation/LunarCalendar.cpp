/*
 * Converts a Date to Chinese-calendar fields with ICU. It uses a per-thread calendar that is
 * rebuilt whenever the date layer's settings generation changes, so a new device time zone takes
 * effect on the next call.
 */
#include "LunarCalendar.h"

#include <memory>

#include "DateIcu.h"

namespace {

// This thread's Chinese calendar on the current device time zone.
icu::Calendar* threadChineseCalendar() {
    struct Cache {
        uint64_t generation = 0;
        std::unique_ptr<icu::Calendar> calendar;
    };
    // Per thread, so each thread changes its own calendar's time without locking.
    thread_local Cache cache;
    const uint64_t generation = date_internal::settingsGeneration();
    if (!cache.calendar || cache.generation != generation) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(date_internal::createDeviceTimeZone().release(),
                                          icu::Locale("zh_CN@calendar=chinese"), status));
        // A failed creation is cached as null until the generation changes; components then
        // returns all zeros.
        if (U_FAILURE(status)) calendar.reset();
        cache.calendar = std::move(calendar);
        cache.generation = generation;
    }
    return cache.calendar.get();
}

int field(icu::Calendar& calendar, UCalendarDateFields which, UErrorCode& status) {
    return calendar.get(which, status);
}

}  // namespace

LunarDate LunarCalendar::components(Date date) {
    UDate millis = 0;
    if (!date_internal::toUDate(date, millis)) return {};
    icu::Calendar* calendar = threadChineseCalendar();
    if (!calendar) return {};
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(millis, status);
    LunarDate lunar;
    lunar.era = field(*calendar, UCAL_ERA, status);
    lunar.year = field(*calendar, UCAL_YEAR, status);
    // ICU months count from 0, so one is added.
    lunar.month = field(*calendar, UCAL_MONTH, status) + 1;
    lunar.isLeapMonth = field(*calendar, UCAL_IS_LEAP_MONTH, status) != 0;
    lunar.day = field(*calendar, UCAL_DATE, status);
    lunar.weekday = field(*calendar, UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status)) return {};
    // Year 1 of cycle 1 began in 2637 BC, that is astronomical year -2636.
    lunar.relatedYear = (lunar.era - 1) * 60 + lunar.year - 2637;
    return lunar;
}
