/*
 * Forwards each TimeZone query to date_internal; secondsFromGMT turns the date into ICU
 * milliseconds and asks a freshly created device zone for its offsets, answering 0 on failure.
 */
#include "TimeZone.h"

#include "DateIcu.h"

std::string TimeZone::deviceTimeZone() {
    return date_internal::deviceTimeZoneId();
}

bool TimeZone::setDeviceTimeZone(std::string_view id) {
    return date_internal::setDeviceTimeZone(id);
}

void TimeZone::resetDeviceTimeZone() {
    date_internal::resetDeviceTimeZone();
}

bool TimeZone::isKnownTimeZone(std::string_view id) {
    return date_internal::isKnownTimeZone(id);
}

int TimeZone::secondsFromGMT(Date date) {
    UDate millis = 0;
    if (!date_internal::toUDate(date, millis)) return 0;
    auto zone = date_internal::createDeviceTimeZone();
    int32_t rawOffset = 0;
    int32_t dstOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false flag tells ICU that millis is a UTC instant.
    zone->getOffset(millis, false, rawOffset, dstOffset, status);
    if (U_FAILURE(status)) return 0;
    // Both offsets are in milliseconds: 28800000 + 0 gives 28800.
    return (rawOffset + dstOffset) / 1000;
}
