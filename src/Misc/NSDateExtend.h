#pragma once
// Date helpers that the whole system uses: dates as text with date patterns, and the short
// date text of lists. Everything works in the device's locale, time zone and calendar.

#include <optional>
#include <string>
#include <string_view>

#include "Value.h"

class NSDateExtend {
public:
    // Text of a date in a date pattern ("yyyy-MM-dd HH:mm:ss" and the like); "" for an invalid
    // pattern.
    static std::string formatNSDate(Date date, std::string_view format);
    // The date a text denotes in a date pattern; no date when the whole text does not match.
    static std::optional<Date> formatNSStringDate(std::string_view text, std::string_view format);
    // Now plus a number of seconds.
    static Date addTimeIntervalSince1970(double seconds);
    // A date (the receiver) as text in a pattern, as formatNSDate does.
    static std::string toStringDate(Date date, std::string_view format);
    // The short text of a date in lists: "上午09:30" or "下午01:15" for today (afternoon hours
    // count from 00, so 12:05 is "下午00:05"), "昨天" for yesterday, else "2013-07-05"; "" for a
    // date that is not representable.
    static std::string formatNSDateAutoShort(Date date);
    // The date itself, or for a missing date the instant that "1970-01-01 08:00:00" denotes in
    // the device's time zone (seconds 0 in UTC+8).
    static Date dateValue(std::optional<Date> date);
};
