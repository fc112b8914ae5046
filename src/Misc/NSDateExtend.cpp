/*
 * Thin date layer over the pattern formatter, the pattern parser and the calendar. Pattern
 * conversions forward to formatDate and parseDate. The list text and the fallback date build on
 * calendar components and fixed text.
 */
#include "NSDateExtend.h"

#include <cstdio>

#include "Calendar.h"
#include "DateFormat.h"

std::string NSDateExtend::formatNSDate(Date date, std::string_view format) {
    return formatDate(date, format);
}

std::optional<Date> NSDateExtend::formatNSStringDate(std::string_view text,
                                                     std::string_view format) {
    return parseDate(text, format);
}

Date NSDateExtend::addTimeIntervalSince1970(double seconds) {
    // Adds the seconds to the current instant, not to the epoch: 60 gives one minute from now.
    return Date{Calendar::now().seconds + seconds};
}

std::string NSDateExtend::toStringDate(Date date, std::string_view format) {
    return formatNSDate(date, format);
}

std::string NSDateExtend::formatNSDateAutoShort(Date date) {
    const DateComponents c = Calendar::components(date);
    // A month of 0 is taken as a date the calendar cannot break down, and it gives the empty text.
    if (c.month == 0) return {};
    char text[64];
    if (Calendar::isToday(date)) {
        // Hour 11 is still morning; noon and later take the afternoon branch.
        if (c.hour <= 11) {
            std::snprintf(text, sizeof text, "上午%02d:%02d", c.hour, c.minute);
        } else {
            // Hours 12 to 23 become 0 to 11, so 13:15 gives 下午01:15.
            std::snprintf(text, sizeof text, "下午%02d:%02d", c.hour - 12, c.minute);
        }
        return text;
    }
    if (Calendar::isYesterday(date)) return "昨天";
    std::snprintf(text, sizeof text, "%d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

Date NSDateExtend::dateValue(std::optional<Date> date) {
    if (date) return *date;
    // The pattern's own reading of the text, so the answer follows the device's zone.
    return parseDate("1970-01-01 08:00:00", "yyyy-MM-dd HH:mm:ss").value_or(Date{0});
}
