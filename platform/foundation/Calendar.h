#pragma once
// The device's Gregorian calendar: components of dates, dates from components, day and month
// arithmetic, day comparisons, and "now" for the date layer. It works in the device time zone
// (TimeZone.h) with a settable first weekday. Dates before 15 October 1582 are reckoned in the
// Julian calendar, as the Gregorian reform did.
//
// A date that is not representable (NaN, infinite, further than about 31,700 years from 1970)
// has all-zero components, is the same day as nothing, and comes back unchanged from the
// arithmetic. Calls on any thread; calendars are cached per thread.

#include <functional>
#include <optional>

#include "Value.h"

struct DateComponents {
    int year = 0;   // astronomical numbering: 1 BC is 0
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int weekday = 0;         // 1 = Sunday .. 7 = Saturday, whatever the first weekday
    int weekdayOrdinal = 0;  // 1 for the month's first such weekday, up to 5
    int weekOfMonth = 0;     // week rows counted from the first weekday; day 1's row is 1
    int weekOfYear = 0;      // likewise in the year
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

class Calendar {
public:
    // "Now" for dates: Clock::now() of platform/dispatch, unless a test installed its own
    // provider (seconds since 1970). An empty provider restores the clock. Once the dispatch
    // clock can be driven by hand, tests should drive that instead.
    static Date now();
    static void setNowProviderForTesting(std::function<double()> provider);

    // The weekday that starts a week: 1 = Sunday (the default) .. 7 = Saturday. Values
    // outside 1..7 are ignored.
    static int firstWeekday();
    static void setFirstWeekday(int weekday);
    static void resetFirstWeekday();

    static DateComponents components(Date date);
    // The date of local components; components beyond their ranges carry over (month 13 is
    // January of the next year, day 0 the last day of the previous month). No date when the
    // result is not representable.
    static std::optional<Date> dateFromComponents(int year, int month, int day, int hour = 0,
                                                  int minute = 0, int second = 0);

    // The same local time n days later (earlier for negative n).
    static Date addDays(Date date, int days);
    // The same local time n months later; a day beyond the end of the target month becomes its
    // last day (31 January + 1 month = 28 or 29 February).
    static Date addMonths(Date date, int months);

    // Local midnight starting the date's day, and the start of its month.
    static Date startOfDay(Date date);
    static Date startOfMonth(Date date);
    // The number of days of the date's month (28..31); 0 for an unrepresentable date.
    static int daysInMonth(Date date);
    // The position of the date's day in its week: 1 for the first weekday, up to 7.
    static int weekdayOrdinality(Date date);
    // Whole days from one date to another (negative when `to` is earlier): the largest n with
    // addDays(from, n) not past `to`.
    static int daysBetween(Date from, Date to);

    static bool isSameDay(Date a, Date b);
    static bool isToday(Date date);
    static bool isYesterday(Date date);
};
