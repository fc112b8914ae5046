/*
 * Implements the calendar helpers on the Calendar wrapper, mostly as single pass-through calls. A
 * month of 0 from Calendar::components marks a date that cannot be broken down, which turns into
 * no date, 0 or "". Week counts build on the month's first day and its position in the week.
 */
#include "NSDateCalendarLogic.h"

#include "NSDateExtend.h"

namespace {

// Shared by dateFromString and stringFromDate so that both read and write the same form.
constexpr const char* kCalendarLogicDayPattern = "yyyy-MM-dd";

// Whether the calendar can break the date into components at all.
bool calendarLogicRepresentable(Date date) {
    return Calendar::components(date).month != 0;
}

}  // namespace

unsigned NSDateCalendarLogic::numberOfDaysInCurrentMonth(Date date) {
    const int days = Calendar::daysInMonth(date);
    // A non-positive count from Calendar becomes 0, which numberOfWeeksInCurrentMonth treats as
    // failure.
    return days > 0 ? static_cast<unsigned>(days) : 0;
}

unsigned NSDateCalendarLogic::numberOfWeeksInCurrentMonth(Date date) {
    const auto first = firstDayOfCurrentMonth(date);
    if (!first) return 0;
    const unsigned days = numberOfDaysInCurrentMonth(*first);
    const unsigned position = weeklyOrdinality(*first);
    if (days == 0 || position == 0) return 0;
    // This is ceiling division: 31 days starting at position 6 give (31 + 5 + 6) / 7 = 6 rows, and
    // 28 days starting at position 1 give 34 / 7 = 4.
    return (days + position - 1 + 6) / 7;
}

unsigned NSDateCalendarLogic::weeklyOrdinality(Date date) {
    const int position = Calendar::weekdayOrdinality(date);
    return position > 0 ? static_cast<unsigned>(position) : 0;
}

std::optional<Date> NSDateCalendarLogic::firstDayOfCurrentMonth(Date date) {
    if (!calendarLogicRepresentable(date)) return std::nullopt;
    const Date first = Calendar::startOfMonth(date);
    // The start of the month is checked separately, because a representable input does not by
    // itself make the result representable.
    if (!calendarLogicRepresentable(first)) return std::nullopt;
    return first;
}

std::optional<Date> NSDateCalendarLogic::lastDayOfCurrentMonth(Date date) {
    const DateComponents parts = Calendar::components(date);
    if (parts.month == 0) return std::nullopt;
    // The day count is taken from the original date, which lies in the same month as parts.
    return Calendar::dateFromComponents(parts.year, parts.month, Calendar::daysInMonth(date));
}

Date NSDateCalendarLogic::dayInThePreviousMonth(Date date) {
    return Calendar::addMonths(date, -1);
}

Date NSDateCalendarLogic::dayInTheFollowingMonth(Date date) {
    return Calendar::addMonths(date, 1);
}

Date NSDateCalendarLogic::dayInTheFollowingMonth(Date date, int months) {
    return Calendar::addMonths(date, months);
}

Date NSDateCalendarLogic::dayInTheFollowingDay(Date date, int days) {
    return Calendar::addDays(date, days);
}

DateComponents NSDateCalendarLogic::YMDComponents(Date date) {
    const DateComponents all = Calendar::components(date);
    // A fresh DateComponents keeps only these four fields; every other field stays at its default.
    DateComponents parts;
    parts.year = all.year;
    parts.month = all.month;
    parts.day = all.day;
    parts.weekday = all.weekday;
    return parts;
}

std::optional<Date> NSDateCalendarLogic::dateFromString(std::string_view text) {
    return NSDateExtend::formatNSStringDate(text, kCalendarLogicDayPattern);
}

std::string NSDateCalendarLogic::stringFromDate(Date date) {
    return NSDateExtend::formatNSDate(date, kCalendarLogicDayPattern);
}

int NSDateCalendarLogic::getDayNumbertoDay(Date a, Date b) {
    return Calendar::daysBetween(a, b);
}

int NSDateCalendarLogic::getWeekIntValueWithDate(Date date) {
    return Calendar::components(date).weekday;
}

std::string NSDateCalendarLogic::compareIfTodayWithDate(Date date) {
    if (!calendarLogicRepresentable(date)) return "";
    // Whole local days between the two midnights, so that the day after a month's end is
    // still "tomorrow".
    const int days =
        Calendar::daysBetween(Calendar::startOfDay(Calendar::now()), Calendar::startOfDay(date));
    if (days == 0) return "今天";
    if (days == 1) return "明天";
    if (days == 2) return "后天";
    // Past days and days more than two ahead get the weekday name, or "" when the weekday is out
    // of range.
    return getWeekStringFromInteger(getWeekIntValueWithDate(date)).value_or("");
}

std::optional<std::string> NSDateCalendarLogic::getWeekStringFromInteger(int weekday) {
    static const char* const kCalendarLogicWeekNames[] = {"周日", "周一", "周二", "周三",
                                                          "周四", "周五", "周六"};
    // Guards the table index, so the 0 of an unrepresentable date gives no name.
    if (weekday < 1 || weekday > 7) return std::nullopt;
    return std::string(kCalendarLogicWeekNames[weekday - 1]);
}

int NSDateCalendarLogic::year(Date date) {
    return Calendar::components(date).year;
}

int NSDateCalendarLogic::month(Date date) {
    return Calendar::components(date).month;
}

bool NSDateCalendarLogic::isEarlierThanDate(Date date, Date other) {
    return date.seconds < other.seconds;
}
