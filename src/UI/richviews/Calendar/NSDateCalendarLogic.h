#pragma once
// Month and week arithmetic for the calendar's week rows, dates as "yyyy-MM-dd" text, and the
// short Chinese labels of a day ("今天", "明天", "后天", "周日" … "周六"). Everything works in the
// device's calendar and time zone, whose first weekday decides the position of a day in its
// week. A date that is not representable gives no date, 0 or "" rather than a failure.

#include <optional>
#include <string>
#include <string_view>

#include "Calendar.h"
#include "Value.h"

class NSDateCalendarLogic {
public:
    // The number of days of the date's month (28..31).
    static unsigned numberOfDaysInCurrentMonth(Date date);
    // The number of week rows holding the days of the date's month: the whole number at or
    // above (days + position of day 1 − 1) / 7.
    static unsigned numberOfWeeksInCurrentMonth(Date date);
    // The position of the date's day in its week: 1 for the calendar's first weekday, up to 7.
    static unsigned weeklyOrdinality(Date date);
    // Midnight starting the date's month; no date when the calendar cannot give it.
    static std::optional<Date> firstDayOfCurrentMonth(Date date);
    // Midnight of the last day of the date's month.
    static std::optional<Date> lastDayOfCurrentMonth(Date date);
    // One month earlier or later, or n months later; a day beyond the end of the target month
    // becomes its last day.
    static Date dayInThePreviousMonth(Date date);
    static Date dayInTheFollowingMonth(Date date);
    static Date dayInTheFollowingMonth(Date date, int months);
    // n days later (earlier for negative n).
    static Date dayInTheFollowingDay(Date date, int days);
    // Year, month, day and weekday (1 Sunday .. 7 Saturday) of the date.
    static DateComponents YMDComponents(Date date);

    // "2005-1-1" and "2005-01-01" read; no date for anything that is not such a day.
    static std::optional<Date> dateFromString(std::string_view text);
    // "2014-03-05"; "" for a date that is not representable.
    static std::string stringFromDate(Date date);
    // Whole days from a to b (negative when b is earlier).
    static int getDayNumbertoDay(Date a, Date b);
    // The date's weekday: 1 Sunday .. 7 Saturday; 0 for a date that is not representable.
    static int getWeekIntValueWithDate(Date date);
    // "今天", "明天" or "后天" for the local day of now, the day after or the one after that;
    // otherwise the weekday name.
    static std::string compareIfTodayWithDate(Date date);
    // 1 "周日", 2 "周一" … 7 "周六"; none for other numbers.
    static std::optional<std::string> getWeekStringFromInteger(int weekday);

    // The year and month of the date; 0 for a date that is not representable.
    static int year(Date date);
    static int month(Date date);
    // Strictly earlier; never for dates that are not numbers.
    static bool isEarlierThanDate(Date date, Date other);
};
