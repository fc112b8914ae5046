/*
 * Does Gregorian date arithmetic on Date through ICU, using one icu::Calendar per thread that each
 * helper first moves to the date it needs. A pointer from calendarAt is only good until the next
 * call on the same thread. Results are converted back and round-tripped through toUDate. An
 * unrepresentable input or result falls back to the input date, 0, or nothing. now() reads Clock
 * unless a test provider is installed.
 */
#include "Calendar.h"

#include <cstdint>
#include <mutex>

#include "Clock.h"
#include "DateIcu.h"

namespace {

struct NowHook {
    std::mutex mutex;
    std::function<double()> provider;
};

NowHook& nowHook() {
    // The hook is never deleted, so it stays usable during static destruction.
    static NowHook* hook = new NowHook;
    return *hook;
}

// This thread's calendar set to a date, or nullptr when the date is not representable.
icu::Calendar* calendarAt(Date date) {
    UDate millis = 0;
    if (!date_internal::toUDate(date, millis)) return nullptr;
    icu::Calendar& calendar = date_internal::threadGregorianCalendar();
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(millis, status);
    return U_SUCCESS(status) ? &calendar : nullptr;
}

std::optional<Date> timeOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    // The result is converted back to a Date and then checked again with toUDate. This rejects
    // calendar results outside the range Date can represent.
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    const Date date = date_internal::fromUDate(millis);
    UDate check = 0;
    if (!date_internal::toUDate(date, check)) return std::nullopt;
    return date;
}

int field(icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    const int value = calendar.get(which, status);
    // A failed read gives 0.
    return U_SUCCESS(status) ? value : 0;
}

void clearTimeOfDay(icu::Calendar& calendar) {
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
}

Date add(Date date, UCalendarDateFields unit, int amount) {
    icu::Calendar* calendar = calendarAt(date);
    if (!calendar) return date;
    UErrorCode status = U_ZERO_ERROR;
    // For months, ICU's add pins the day to the target month's length: January 31 plus one month
    // gives February 28 or 29.
    calendar->add(unit, amount, status);
    if (U_FAILURE(status)) return date;
    return timeOf(*calendar).value_or(date);
}

}  // namespace

Date Calendar::now() {
    std::function<double()> provider;
    {
        NowHook& hook = nowHook();
        std::lock_guard lock(hook.mutex);
        provider = hook.provider;
    }
    return Date{provider ? provider() : Clock::now()};
}

void Calendar::setNowProviderForTesting(std::function<double()> provider) {
    NowHook& hook = nowHook();
    std::lock_guard lock(hook.mutex);
    // Passing an empty function restores Clock::now().
    hook.provider = std::move(provider);
}

int Calendar::firstWeekday() {
    return date_internal::firstWeekday();
}

void Calendar::setFirstWeekday(int weekday) {
    date_internal::setFirstWeekday(weekday);
}

void Calendar::resetFirstWeekday() {
    date_internal::resetFirstWeekday();
}

DateComponents Calendar::components(Date date) {
    icu::Calendar* calendar = calendarAt(date);
    // An unrepresentable date gives the default-constructed components.
    if (!calendar) return {};
    DateComponents c;
    // UCAL_EXTENDED_YEAR counts years before 1 as 0, -1 and so on. ICU months start at 0, hence
    // the +1. Weekday runs from 1 (Sunday) to 7.
    c.year = field(*calendar, UCAL_EXTENDED_YEAR);
    c.month = field(*calendar, UCAL_MONTH) + 1;
    c.day = field(*calendar, UCAL_DATE);
    c.hour = field(*calendar, UCAL_HOUR_OF_DAY);
    c.minute = field(*calendar, UCAL_MINUTE);
    c.second = field(*calendar, UCAL_SECOND);
    c.weekday = field(*calendar, UCAL_DAY_OF_WEEK);
    c.weekdayOrdinal = field(*calendar, UCAL_DAY_OF_WEEK_IN_MONTH);
    c.weekOfMonth = field(*calendar, UCAL_WEEK_OF_MONTH);
    c.weekOfYear = field(*calendar, UCAL_WEEK_OF_YEAR);
    return c;
}

std::optional<Date> Calendar::dateFromComponents(int year, int month, int day, int hour, int minute,
                                                 int second) {
    // Far beyond any representable date; keeps the calendar's own arithmetic from overflowing.
    constexpr int64_t kMaxYear = 100000;
    constexpr int64_t kMaxOther = 10000000;
    const auto within = [](int value, int64_t limit) { return value >= -limit && value <= limit; };
    // For example, year 200000 or second 20000000 gives nothing.
    if (!within(year, kMaxYear) || !within(month, kMaxOther) || !within(day, kMaxOther) ||
        !within(hour, kMaxOther) || !within(minute, kMaxOther) || !within(second, kMaxOther)) {
        return std::nullopt;
    }
    icu::Calendar& calendar = date_internal::threadGregorianCalendar();
    // Clears fields left over from earlier use of this thread's calendar so that they cannot
    // affect the new date.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_MONTH, month - 1);
    calendar.set(UCAL_DATE, day);
    calendar.set(UCAL_HOUR_OF_DAY, hour);
    calendar.set(UCAL_MINUTE, minute);
    calendar.set(UCAL_SECOND, second);
    return timeOf(calendar);
}

Date Calendar::addDays(Date date, int days) {
    return add(date, UCAL_DATE, days);
}

Date Calendar::addMonths(Date date, int months) {
    return add(date, UCAL_MONTH, months);
}

Date Calendar::startOfDay(Date date) {
    icu::Calendar* calendar = calendarAt(date);
    if (!calendar) return date;
    clearTimeOfDay(*calendar);
    return timeOf(*calendar).value_or(date);
}

Date Calendar::startOfMonth(Date date) {
    icu::Calendar* calendar = calendarAt(date);
    if (!calendar) return date;
    // The day is set to the 1st before the time is cleared, so the result is midnight on the first
    // of the month.
    calendar->set(UCAL_DATE, 1);
    clearTimeOfDay(*calendar);
    return timeOf(*calendar).value_or(date);
}

int Calendar::daysInMonth(Date date) {
    icu::Calendar* calendar = calendarAt(date);
    if (!calendar) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // For example, a date in February 2024 gives 29.
    const int days = calendar->getActualMaximum(UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

int Calendar::weekdayOrdinality(Date date) {
    const int weekday = components(date).weekday;
    if (weekday == 0) return 0;
    // The weekday's position counted from the first weekday, 1 to 7. With firstWeekday 2 (Monday),
    // a Sunday (1) gives (1-2+7)%7+1 = 7. A weekday of 0 means the date could not be read.
    return (weekday - firstWeekday() + 7) % 7 + 1;
}

int Calendar::daysBetween(Date from, Date to) {
    UDate target = 0;
    if (!date_internal::toUDate(to, target)) return 0;
    icu::Calendar* calendar = calendarAt(from);
    if (!calendar) return 0;
    UErrorCode status = U_ZERO_ERROR;
    // fieldDifference counts whole days and moves the calendar toward the target. Monday 10:00 to
    // Tuesday 09:00 gives 0, and a target before `from` gives a negative count.
    const int days = calendar->fieldDifference(target, UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 0;
}

bool Calendar::isSameDay(Date a, Date b) {
    const DateComponents ca = components(a);
    // A read month is always 1 to 12, so 0 marks a first date that could not be read; that date
    // never matches.
    if (ca.month == 0) return false;
    const DateComponents cb = components(b);
    return ca.year == cb.year && ca.month == cb.month && ca.day == cb.day;
}

bool Calendar::isToday(Date date) {
    return isSameDay(date, now());
}

bool Calendar::isYesterday(Date date) {
    // One calendar day before now(), so month and year boundaries are handled, and a test provider
    // applies.
    return isSameDay(date, addDays(now(), -1));
}
