/*
 * Tests Calendar's Gregorian date arithmetic and LunarCalendar's components, both worked out in
 * the device time zone. The DateSettingsTest fixture supplies cst, which builds dates from UTC+8
 * wall-clock times, and setNow, which fixes Calendar::now. Cases cover components and week
 * numbering under a settable first weekday, normalizing out-of-range components, month and day
 * arithmetic, local-midnight comparisons, and dates too large or not finite. The settings are
 * global, so a test that changes firstWeekday, the now provider or the device zone affects every
 * Calendar call after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Clock.h"
#include "DateTestSupport.h"
#include "LunarCalendar.h"

namespace {

using CalendarTest = DateSettingsTest;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST_F(CalendarTest, ComponentsInTheDeviceTimeZone) {
    // 2013-07-05 is a Friday: weekday 6 counting Sunday as 1, the first Friday of July and in week
    // 27. Seconds are truncated, so 7.9 gives 7.
    DateComponents c = Calendar::components(cst(2013, 7, 5, 14, 25, 7.9));
    EXPECT_EQ(c.year, 2013);
    EXPECT_EQ(c.month, 7);
    EXPECT_EQ(c.day, 5);
    EXPECT_EQ(c.hour, 14);
    EXPECT_EQ(c.minute, 25);
    EXPECT_EQ(c.second, 7);
    EXPECT_EQ(c.weekday, 6);  // Friday
    EXPECT_EQ(c.weekdayOrdinal, 1);
    EXPECT_EQ(c.weekOfMonth, 1);
    EXPECT_EQ(c.weekOfYear, 27);

    // 07:59 in UTC+8 is still the previous day in UTC.
    c = Calendar::components(cst(2013, 7, 5, 7, 59));
    EXPECT_EQ(c.day, 5);
    EXPECT_EQ(c.hour, 7);

    c = Calendar::components(cst(2013, 7, 29));  // the fifth Monday of July 2013
    // Weekday 2 is Monday.
    EXPECT_EQ(c.weekday, 2);
    EXPECT_EQ(c.weekdayOrdinal, 5);
    EXPECT_EQ(c.weekOfMonth, 5);
}

TEST_F(CalendarTest, FirstWeekdayShapesWeeks) {
    EXPECT_EQ(Calendar::firstWeekday(), 1);
    const Date sunday = cst(2013, 7, 7);
    const Date friday = cst(2013, 7, 5);
    // weekdayOrdinality counts from firstWeekday: Sunday is 1 and Friday 6 with Sunday first, but
    // 7 and 5 with Monday first.
    EXPECT_EQ(Calendar::weekdayOrdinality(sunday), 1);
    EXPECT_EQ(Calendar::weekdayOrdinality(friday), 6);
    // July 1 2013 is a Monday, so with Sunday first, July 7 opens week 2, while with Monday first,
    // July 1 to 7 is week 1.
    EXPECT_EQ(Calendar::components(sunday).weekOfMonth, 2);

    Calendar::setFirstWeekday(2);  // Monday
    EXPECT_EQ(Calendar::firstWeekday(), 2);
    EXPECT_EQ(Calendar::weekdayOrdinality(sunday), 7);
    EXPECT_EQ(Calendar::weekdayOrdinality(friday), 5);
    EXPECT_EQ(Calendar::components(sunday).weekOfMonth, 1);
    EXPECT_EQ(Calendar::components(sunday).weekday, 1);  // weekday numbers do not move

    // 0 and 8 fall outside 1 to 7 and are ignored, so the setting stays 2.
    Calendar::setFirstWeekday(0);
    Calendar::setFirstWeekday(8);
    EXPECT_EQ(Calendar::firstWeekday(), 2);
}

TEST_F(CalendarTest, DateFromComponentsCarriesOver) {
    EXPECT_EQ(Calendar::dateFromComponents(2013, 7, 5), cst(2013, 7, 5));
    EXPECT_EQ(Calendar::dateFromComponents(2013, 7, 5, 14, 25, 7), cst(2013, 7, 5, 14, 25, 7));
    // Overflow carries: month 13 becomes January of the next year, day 0 the last day of the month
    // before, Feb 30 of 2012 becomes Mar 1, hour 24 the next day and month 0 December of the year
    // before.
    EXPECT_EQ(Calendar::dateFromComponents(2013, 13, 1), cst(2014, 1, 1));
    EXPECT_EQ(Calendar::dateFromComponents(2013, 3, 0), cst(2013, 2, 28));
    EXPECT_EQ(Calendar::dateFromComponents(2012, 2, 30), cst(2012, 3, 1));
    EXPECT_EQ(Calendar::dateFromComponents(2013, 1, 1, 24), cst(2013, 1, 2));
    EXPECT_EQ(Calendar::dateFromComponents(2013, 0, 1), cst(2012, 12, 1));
    // A year far out of range or a day of INT_MIN gives no date instead of overflowing.
    EXPECT_FALSE(Calendar::dateFromComponents(2000000000, 1, 1).has_value());
    EXPECT_FALSE(Calendar::dateFromComponents(2013, 1, std::numeric_limits<int>::min()));
    EXPECT_FALSE(Calendar::dateFromComponents(90000, 1, 1).has_value());  // beyond the range
}

TEST_F(CalendarTest, AddingMonthsClampsToTheMonthsEnd) {
    struct Case {
        Date from;
        int months;
        Date expected;
    } cases[] = {
        {cst(2013, 1, 31, 10, 30), 1, cst(2013, 2, 28, 10, 30)},
        {cst(2012, 1, 31, 10, 30), 1, cst(2012, 2, 29, 10, 30)},
        {cst(2013, 3, 31, 10, 30), -1, cst(2013, 2, 28, 10, 30)},
        {cst(2013, 5, 31, 10, 30), 1, cst(2013, 6, 30, 10, 30)},
        {cst(2012, 2, 29, 10, 30), 12, cst(2013, 2, 28, 10, 30)},
        {cst(2000, 2, 29, 10, 30), 48, cst(2004, 2, 29, 10, 30)},
        {cst(2013, 12, 15, 10, 30), 1, cst(2014, 1, 15, 10, 30)},
        {cst(2013, 1, 15, 10, 30), -1, cst(2012, 12, 15, 10, 30)},
        {cst(2013, 8, 31), -6, cst(2013, 2, 28)},
        {cst(2013, 7, 5), 0, cst(2013, 7, 5)},
        {cst(2013, 7, 5), 1200, cst(2113, 7, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Calendar::addMonths(c.from, c.months), c.expected)
            << Calendar::components(c.from).month << "/" << Calendar::components(c.from).day
            << " + " << c.months;
    }
}

TEST_F(CalendarTest, AddingDaysCrossesMonthAndYearEnds) {
    struct Case {
        Date from;
        int days;
        Date expected;
    } cases[] = {
        {cst(2013, 2, 28, 23, 59), 1, cst(2013, 3, 1, 23, 59)},
        {cst(2012, 2, 28, 8), 1, cst(2012, 2, 29, 8)},
        {cst(2013, 12, 31, 12), 1, cst(2014, 1, 1, 12)},
        {cst(2013, 3, 1), -1, cst(2013, 2, 28)},
        {cst(2013, 1, 1), 365, cst(2014, 1, 1)},
        {cst(2012, 1, 1), 365, cst(2012, 12, 31)},
        {cst(2013, 7, 5), -3650, cst(2003, 7, 8)},  // three leap days between
    };
    // 365 days from 2012-01-01 reaches only Dec 31, since 2012 has 366 days.
    for (const auto& c : cases) EXPECT_EQ(Calendar::addDays(c.from, c.days), c.expected);
}

TEST_F(CalendarTest, DaysInMonthAndStarts) {
    struct Case {
        Date date;
        int days;
    } cases[] = {{cst(2013, 2, 10), 28}, {cst(2012, 2, 10), 29}, {cst(2000, 2, 1), 29},
                 {cst(2100, 2, 1), 28},  {cst(2013, 4, 30), 30}, {cst(2013, 12, 31, 23), 31}};
    // 2000 is a leap year and 2100 is not, so February has 29 and 28 days.
    for (const auto& c : cases) EXPECT_EQ(Calendar::daysInMonth(c.date), c.days);

    EXPECT_EQ(Calendar::startOfDay(cst(2013, 7, 5, 14, 25, 7.5)), cst(2013, 7, 5));
    // 07:59 local is still the day before in UTC, but the start of day follows the local date.
    EXPECT_EQ(Calendar::startOfDay(cst(2013, 7, 5, 7, 59)), cst(2013, 7, 5));
    EXPECT_EQ(Calendar::startOfDay(cst(2013, 7, 5)), cst(2013, 7, 5));
    EXPECT_EQ(Calendar::startOfMonth(cst(2013, 7, 31, 23, 59)), cst(2013, 7, 1));
    EXPECT_EQ(Calendar::startOfMonth(cst(2013, 7, 1)), cst(2013, 7, 1));
}

TEST_F(CalendarTest, SameDayAndYesterdayFollowLocalMidnight) {
    EXPECT_TRUE(Calendar::isSameDay(cst(2013, 7, 5), cst(2013, 7, 5, 23, 59, 59)));
    EXPECT_TRUE(Calendar::isSameDay(cst(2013, 7, 5, 7, 59), cst(2013, 7, 5, 8, 1)));
    EXPECT_FALSE(Calendar::isSameDay(cst(2013, 7, 5, 23, 59, 59), cst(2013, 7, 6)));
    EXPECT_FALSE(Calendar::isSameDay(cst(2013, 7, 5), cst(2012, 7, 5)));

    // Now is 00:30 on March 1, so any time on Feb 28 is yesterday and Feb 27 is not.
    setNow(cst(2013, 3, 1, 0, 30));
    EXPECT_TRUE(Calendar::isToday(cst(2013, 3, 1)));
    EXPECT_TRUE(Calendar::isToday(cst(2013, 3, 1, 23, 59)));
    EXPECT_FALSE(Calendar::isToday(cst(2013, 2, 28, 23, 59)));
    EXPECT_TRUE(Calendar::isYesterday(cst(2013, 2, 28, 23, 59)));
    EXPECT_TRUE(Calendar::isYesterday(cst(2013, 2, 28)));
    EXPECT_FALSE(Calendar::isYesterday(cst(2013, 2, 27, 23, 59)));
    EXPECT_FALSE(Calendar::isYesterday(cst(2013, 3, 1)));

    setNow(cst(2014, 1, 1, 9));
    // Yesterday crosses the year end.
    EXPECT_TRUE(Calendar::isYesterday(cst(2013, 12, 31, 18)));
}

TEST_F(CalendarTest, DaysBetweenCountsWholeDays) {
    // Only whole elapsed days count: 10:00 to 09:59 three days later is 2, the reverse order is
    // negative, and 2012 gives 366.
    EXPECT_EQ(Calendar::daysBetween(cst(2013, 7, 5, 10), cst(2013, 7, 8, 9, 59)), 2);
    EXPECT_EQ(Calendar::daysBetween(cst(2013, 7, 5, 10), cst(2013, 7, 8, 10)), 3);
    EXPECT_EQ(Calendar::daysBetween(cst(2013, 7, 8, 10), cst(2013, 7, 5, 10)), -3);
    EXPECT_EQ(Calendar::daysBetween(cst(2012, 1, 1), cst(2013, 1, 1)), 366);
    EXPECT_EQ(Calendar::daysBetween(cst(2013, 7, 5), cst(2013, 7, 5)), 0);
}

TEST_F(CalendarTest, UnrepresentableDatesAreHarmless) {
    const Date bad[] = {Date{kNaN}, Date{std::numeric_limits<double>::infinity()}, Date{1e300},
                        Date{-1e300}};
    for (const Date& date : bad) {
        EXPECT_EQ(Calendar::components(date), DateComponents{});
        EXPECT_EQ(LunarCalendar::components(date), LunarDate{});
        // Even a date compared with itself is not the same day.
        EXPECT_FALSE(Calendar::isSameDay(date, date));
        EXPECT_EQ(Calendar::daysInMonth(date), 0);
        EXPECT_EQ(Calendar::weekdayOrdinality(date), 0);
        EXPECT_EQ(Calendar::daysBetween(date, cst(2013, 7, 5)), 0);
        EXPECT_EQ(TimeZone::secondsFromGMT(date), 0);
    }
    // addDays keeps NaN, while addMonths and startOfDay return the input unchanged.
    EXPECT_TRUE(std::isnan(Calendar::addDays(Date{kNaN}, 1).seconds));
    EXPECT_EQ(Calendar::addMonths(Date{1e300}, 1), Date{1e300});
    EXPECT_EQ(Calendar::startOfDay(Date{-1e300}), Date{-1e300});
    // A result beyond the range leaves the date as it was.
    const Date nearEdge{9.9e11};
    // 2e9 days past 9.9e11 seconds is out of range, so the date comes back as it was.
    EXPECT_EQ(Calendar::addDays(nearEdge, 2000000000), nearEdge);
}

TEST_F(CalendarTest, NowReadsTheClockUnlessATestSetsIt) {
    const double before = Clock::now();
    const double now = Calendar::now().seconds;
    EXPECT_GE(now, before);
    EXPECT_LE(now, Clock::now());
    setNow(cst(2013, 7, 5, 12));
    EXPECT_EQ(Calendar::now(), cst(2013, 7, 5, 12));
    // nullptr restores the real clock.
    Calendar::setNowProviderForTesting(nullptr);
    EXPECT_GE(Calendar::now().seconds, before);
}

// relatedYear is the Gregorian year in which the lunar year begins, so Feb 9 2013 still counts as
// 2012. year is the place in the cycle, 1 for 1984 and 30 for 1984+29. A leap month repeats the
// number of the month before it, with isLeapMonth set.
TEST_F(CalendarTest, LunarComponents) {
    struct Case {
        Date date;
        int relatedYear;
        int year;
        int month;
        bool leap;
        int day;
    } cases[] = {
        {cst(2013, 2, 10), 2013, 30, 1, false, 1},  // new year's day of guisi
        {cst(2013, 2, 10, 0, 0, 1), 2013, 30, 1, false, 1},
        {cst(2013, 2, 9, 23, 59), 2012, 29, 12, false, 29},  // new year's eve of renchen
        {cst(2013, 9, 19), 2013, 30, 8, false, 15},          // mid-autumn
        {cst(2023, 2, 20), 2023, 40, 2, false, 1},
        {cst(2023, 3, 21), 2023, 40, 2, false, 30},
        {cst(2023, 3, 22), 2023, 40, 2, true, 1},  // the leap second month of guimao
        {cst(2023, 4, 19), 2023, 40, 2, true, 29},
        {cst(2023, 4, 20), 2023, 40, 3, false, 1},
        {cst(1984, 2, 2), 1984, 1, 1, false, 1},  // jiazi, first year of a cycle
    };
    for (const auto& c : cases) {
        const LunarDate lunar = LunarCalendar::components(c.date);
        const DateComponents g = Calendar::components(c.date);
        const std::string where =
            std::to_string(g.year) + "-" + std::to_string(g.month) + "-" + std::to_string(g.day);
        EXPECT_EQ(lunar.relatedYear, c.relatedYear) << where;
        EXPECT_EQ(lunar.year, c.year) << where;
        EXPECT_EQ(lunar.month, c.month) << where;
        EXPECT_EQ(lunar.isLeapMonth, c.leap) << where;
        EXPECT_EQ(lunar.day, c.day) << where;
        // The lunar weekday matches the Gregorian one for the same date.
        EXPECT_EQ(lunar.weekday, g.weekday) << where;
    }
    EXPECT_EQ(LunarCalendar::components(cst(2013, 2, 10)).era, 78);
}

TEST_F(CalendarTest, LunarDaysStartAtLocalMidnight) {
    // 2013-02-10 00:30 in UTC+8 is still 2013-02-09 in London: the eve, not new year.
    ASSERT_TRUE(TimeZone::setDeviceTimeZone("Europe/London"));
    const LunarDate lunar = LunarCalendar::components(cst(2013, 2, 10, 0, 30));
    EXPECT_EQ(lunar.month, 12);
    EXPECT_EQ(lunar.day, 29);
}

}  // namespace
