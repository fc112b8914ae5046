// The calendar's date arithmetic and its model of week rows, months and years, with Sunday
// and with Monday as the first weekday.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "CalendarTestSupport.h"

using Logic = NSDateCalendarLogic;

// Takes its set-up and its first-weekday parameter from CalendarWeekdayTest; every test below runs
// once per parameter value, and sundayFirst() picks which expectation each case checks.
class CalendarModelTest : public CalendarWeekdayTest {};

// Runs the whole suite twice, with the parameter 1 and with 2, and names each run with
// calendarWeekdayName so a failure shows which first weekday it came from.
INSTANTIATE_TEST_SUITE_P(FirstWeekday, CalendarModelTest, ::testing::Values(1, 2),
                         calendarWeekdayName);

// --- Dates -------------------------------------------------------------------------------------

TEST_P(CalendarModelTest, MonthArithmeticClampsDaysAndCountsRows) {
    // 2012 is a leap year, so its February has 29 days; 2014's has 28.
    EXPECT_EQ(Logic::numberOfDaysInCurrentMonth(calendarDay(2012, 2, 10)), 29u);
    EXPECT_EQ(Logic::numberOfDaysInCurrentMonth(calendarDay(2014, 2, 10)), 28u);
    EXPECT_EQ(Logic::numberOfDaysInCurrentMonth(calendarDay(2014, 4, 30)), 30u);
    // A time late on the last day still counts in December, so the day count depends only on the
    // month the date falls in.
    EXPECT_EQ(Logic::numberOfDaysInCurrentMonth(calendarDay(2014, 12, 31, 23, 59)), 31u);

    EXPECT_EQ(calendarDayText(Logic::firstDayOfCurrentMonth(calendarDay(2014, 2, 10, 15))),
              "2014-02-01");
    // The first day comes back at midnight: 15:00 on 10 February becomes exactly calendarDay(2014,
    // 2, 1).
    EXPECT_EQ(*Logic::firstDayOfCurrentMonth(calendarDay(2014, 2, 10, 15)),
              calendarDay(2014, 2, 1));
    EXPECT_EQ(*Logic::lastDayOfCurrentMonth(calendarDay(2014, 2, 10, 15)),
              calendarDay(2014, 2, 28));
    EXPECT_EQ(*Logic::lastDayOfCurrentMonth(calendarDay(2012, 2, 1)), calendarDay(2012, 2, 29));

    // Each case adds whole months and expects the day of month to be clamped to the end of the
    // target month when it does not exist there.
    struct Case {
        Date from;
        int months;
        std::string expected;
    };
    // Example: 31 January 2014 plus 13 months lands in February 2015, which has 28 days, so the
    // 31st clamps to 2015-02-28; zero months leaves the date as it was.
    const std::vector<Case> cases = {
        {calendarDay(2014, 1, 31), 1, "2014-02-28"},  {calendarDay(2012, 1, 31), 1, "2012-02-29"},
        {calendarDay(2014, 3, 31), -1, "2014-02-28"}, {calendarDay(2014, 12, 15), 1, "2015-01-15"},
        {calendarDay(2014, 1, 31), 13, "2015-02-28"}, {calendarDay(2014, 5, 31), 0, "2014-05-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(calendarDayText(c.from) + " + " + std::to_string(c.months));
        EXPECT_EQ(calendarDayText(Logic::dayInTheFollowingMonth(c.from, c.months)), c.expected);
    }
    // Called without a count, dayInTheFollowingMonth moves one month ahead, and
    // dayInThePreviousMonth one month back.
    EXPECT_EQ(calendarDayText(Logic::dayInTheFollowingMonth(calendarDay(2014, 1, 31))),
              "2014-02-28");
    EXPECT_EQ(calendarDayText(Logic::dayInThePreviousMonth(calendarDay(2014, 3, 31))),
              "2014-02-28");
    // Day steps cross month ends in both directions: 28 February plus one is 1 March, and 1 March
    // minus one is 28 February.
    EXPECT_EQ(calendarDayText(Logic::dayInTheFollowingDay(calendarDay(2014, 2, 28), 1)),
              "2014-03-01");
    EXPECT_EQ(calendarDayText(Logic::dayInTheFollowingDay(calendarDay(2014, 3, 1), -1)),
              "2014-02-28");

    // The components drop the time of day, so hour is 0 although the date is at 10:00; weekday
    // counts Sunday as 1 in both first-weekday modes.
    const DateComponents parts = Logic::YMDComponents(calendarDay(2014, 3, 5, 10));
    EXPECT_EQ(parts.year, 2014);
    EXPECT_EQ(parts.month, 3);
    EXPECT_EQ(parts.day, 5);
    EXPECT_EQ(parts.weekday, 4);  // Wednesday
    EXPECT_EQ(parts.hour, 0);

    // The count is signed: later minus earlier. From 31 December 2013 to 1 March 2014 is 31 days
    // of January plus 28 of February plus 1, giving 60.
    EXPECT_EQ(Logic::getDayNumbertoDay(calendarDay(2014, 3, 1), calendarDay(2014, 3, 5)), 4);
    EXPECT_EQ(Logic::getDayNumbertoDay(calendarDay(2014, 3, 5), calendarDay(2014, 3, 1)), -4);
    EXPECT_EQ(Logic::getDayNumbertoDay(calendarDay(2013, 12, 31), calendarDay(2014, 3, 1)), 60);
    EXPECT_EQ(Logic::year(calendarDay(2014, 3, 5)), 2014);
    EXPECT_EQ(Logic::month(calendarDay(2014, 3, 5)), 3);
    // The comparison is strict: the same day is not earlier than itself.
    EXPECT_TRUE(Logic::isEarlierThanDate(calendarDay(2014, 3, 4), calendarDay(2014, 3, 5)));
    EXPECT_FALSE(Logic::isEarlierThanDate(calendarDay(2014, 3, 5), calendarDay(2014, 3, 5)));
    EXPECT_FALSE(Logic::isEarlierThanDate(calendarDay(2014, 3, 6), calendarDay(2014, 3, 5)));
}

TEST_P(CalendarModelTest, PositionsAndRowsFollowTheFirstWeekday) {
    // Position of a day in its week, Sunday-first and Monday-first.
    struct Case {
        Date date;
        unsigned sunday;
        unsigned monday;
    };
    // A Saturday is position 7 with Sunday first and 6 with Monday first; the last case shows that
    // 23:59 on a Wednesday still counts as that Wednesday (4 or 3).
    const std::vector<Case> cases = {
        {calendarDay(2014, 3, 1), 7, 6},  // a Saturday
        {calendarDay(2014, 3, 2), 1, 7},  // a Sunday
        {calendarDay(2014, 3, 3), 2, 1},  // a Monday
        {calendarDay(2014, 3, 5, 23, 59), 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(calendarDayText(c.date));
        EXPECT_EQ(Logic::weeklyOrdinality(c.date), sundayFirst() ? c.sunday : c.monday);
    }
    // Rows of a month: the whole number at or above (days + position of day 1 − 1) / 7, for
    // every month of ten years.
    for (int year = 2005; year < 2015; ++year) {
        for (int month = 1; month <= 12; ++month) {
            const Date first = calendarDay(year, month, 1);
            const unsigned days = Logic::numberOfDaysInCurrentMonth(first);
            // The position of day 1 is the number of cells the first row uses before the month
            // begins, plus one.
            const unsigned p = Logic::weeklyOrdinality(first);
            // Adding 6 before the integer division rounds up. Example: March 2014 has 31 days and
            // starts at position 7 with Sunday first, giving (31 + 6 + 6) / 7 = 6 rows; any day of
            // the month, here the 15th, must give the same count.
            EXPECT_EQ(Logic::numberOfWeeksInCurrentMonth(calendarDay(year, month, 15)),
                      (days + p - 1 + 6) / 7)
                << year << "-" << month;
        }
    }
}

TEST_P(CalendarModelTest, DayTextsReadAndWriteYearMonthDay) {
    // Writing a day drops its time and pads month and day to two digits.
    EXPECT_EQ(Logic::stringFromDate(calendarDay(2014, 3, 5, 10, 30)), "2014-03-05");
    struct Case {
        std::string text;
        std::string read;  // "-" for none
    };
    // Single-digit months and days are read and padded; a month of 13, 29 February in a non-leap
    // year, a trailing time, slashes and empty or non-date text all read as nothing, shown as "-".
    const std::vector<Case> cases = {
        {"2005-1-1", "2005-01-01"},
        {"2014-03-05", "2014-03-05"},
        {"2015-1-1", "2015-01-01"},
        {"2005-13-1", "-"},
        {"2014-02-29", "-"},
        {"abc", "-"},
        {"", "-"},
        {"2014-03-05 10:00", "-"},
        {"2014/03/05", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = Logic::dateFromString(c.text);
        EXPECT_EQ(calendarDayText(date), c.read);
        if (date) {
            // A date that was read lands exactly on the start of its local day.
            EXPECT_EQ(Calendar::startOfDay(*date), *date);
        }
    }
}

TEST_P(CalendarModelTest, WeekdayNamesAndRelativeLabels) {
    // The name list is indexed from 1 for Sunday to 7 for Saturday.
    const std::vector<std::pair<int, std::string>> names = {
        {1, "周日"}, {2, "周一"}, {3, "周二"}, {4, "周三"}, {5, "周四"}, {6, "周五"}, {7, "周六"}};
    for (const auto& [number, name] : names)
        EXPECT_EQ(Logic::getWeekStringFromInteger(number), name);
    // Numbers outside 1 to 7 give no name at all rather than a wrapped one.
    for (int number : {0, 8, -1, 100})
        EXPECT_FALSE(Logic::getWeekStringFromInteger(number)) << number;

    // The weekday does not depend on the first weekday.
    EXPECT_EQ(Logic::getWeekIntValueWithDate(calendarDay(2014, 3, 2)), 1);
    // A Saturday is 7 even at 23:59, so the time of day does not move the weekday.
    EXPECT_EQ(Logic::getWeekIntValueWithDate(calendarDay(2014, 3, 8, 23, 59)), 7);

    // Now is Wednesday 5 March 2014, 10:00.
    struct Case {
        Date date;
        std::string label;
    };
    // With now at Wednesday 5 March, the whole of the 5th (including 23:59) is today, the 6th is
    // tomorrow and the 7th is the day after even at 18:00; other days, past ones such as the 4th
    // included, fall back to their weekday name, as does 5 March 2015, a Thursday.
    const std::vector<Case> cases = {
        {calendarDay(2014, 3, 5), "今天"}, {calendarDay(2014, 3, 5, 23, 59), "今天"},
        {calendarDay(2014, 3, 6), "明天"}, {calendarDay(2014, 3, 7, 18), "后天"},
        {calendarDay(2014, 3, 8), "周六"}, {calendarDay(2014, 3, 4, 23, 59), "周二"},
        {calendarDay(2015, 3, 5), "周四"}, {calendarDay(2014, 4, 6), "周日"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Logic::stringFromDate(c.date));
        EXPECT_EQ(Logic::compareIfTodayWithDate(c.date), c.label);
    }
    // A date that is not a number gives an empty label.
    EXPECT_EQ(Logic::compareIfTodayWithDate(Date{std::nan("")}), "");
}

TEST_P(CalendarModelTest, TheDaysAfterAMonthEndAreTomorrowAndTheDayAfter) {
    // Moves the manual clock forward by the gap between now and 31 March 23:30, so the labels are
    // checked across a month end and then, below, across a year end.
    Clock::advance(calendarDay(2014, 3, 31, 23, 30).seconds - Clock::now());
    EXPECT_EQ(calendarDayText(Calendar::now()), "2014-03-31");
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2014, 3, 31)), "今天");
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2014, 4, 1, 0, 10)), "明天");
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2014, 4, 2)), "后天");
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2014, 4, 3)), "周四");
    Clock::advance(calendarDay(2014, 12, 31, 8).seconds - Clock::now());
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2015, 1, 1)), "明天");
    EXPECT_EQ(Logic::compareIfTodayWithDate(calendarDay(2015, 1, 2)), "后天");
}

TEST_P(CalendarModelTest, AMonthTheCalendarCannotPlaceHasNoStart) {
    // NaN, infinity and dates about 3 × 10^10 years away cannot be placed in a month, so every
    // month query gives nothing, zero or an empty string instead of a value.
    for (double seconds : {std::nan(""), std::numeric_limits<double>::infinity(), 1e18, -1e18}) {
        SCOPED_TRACE(seconds);
        EXPECT_FALSE(Logic::firstDayOfCurrentMonth(Date{seconds}));
        EXPECT_FALSE(Logic::lastDayOfCurrentMonth(Date{seconds}));
        EXPECT_EQ(Logic::numberOfWeeksInCurrentMonth(Date{seconds}), 0u);
        EXPECT_EQ(Logic::numberOfDaysInCurrentMonth(Date{seconds}), 0u);
        EXPECT_EQ(Logic::stringFromDate(Date{seconds}), "");
    }
}

// --- Model ---------------------------------------------------------------------------------------

namespace {

// Every row has seven days, the days follow each other one local day apart, and the first
// stands on the first weekday.
void expectContinuousWeeks(const CCalendarViewModel& model) {
    // Holds the last day seen across row boundaries, so continuity is checked from the end of one
    // row to the start of the next.
    std::optional<Date> previous;
    for (const auto& week : model.weekModels()) {
        // ASSERT here returns from this helper only; the calling test goes on with its own checks.
        ASSERT_EQ(week->dayModels().size(), 7u);
        for (const auto& day : week->dayModels()) {
            ASSERT_TRUE(day->date());
            if (previous) {
                // Comparing with addDays of one day means each day must start one local day after
                // the previous one, not merely carry the next day number.
                ASSERT_EQ(Calendar::addDays(*previous, 1), *day->date())
                    << calendarDayText(previous) << " then " << calendarDayText(*day);
            } else {
                // Only the very first day of the list is checked for position 1; the continuity
                // check then fixes the position of every later day.
                EXPECT_EQ(Logic::weeklyOrdinality(*day->date()), 1u);
            }
            // The day number a model shows must match the day of its own date.
            EXPECT_EQ(day->day(), Calendar::components(*day->date()).day);
            previous = day->date();
        }
    }
}

}  // namespace

TEST_P(CalendarModelTest, TheDefaultRangeHoldsTenYearsOfMonths) {
    // A model built with no range starts on 2005-01-01 and ends on 2015-01-01, and holds no rows
    // and no months until update() builds them.
    CCalendarViewModel model;
    EXPECT_EQ(calendarDayText(model.startDate()), "2005-01-01");
    EXPECT_EQ(calendarDayText(model.endDate()), "2015-01-01");
    EXPECT_EQ(model.yearNumber(), 11);
    EXPECT_TRUE(model.weekModels().empty());
    EXPECT_EQ(model.numberOfMonth(), 0);

    model.update();
    // The end date is not itself a month: ten years give 10 × 12 = 120 months, one year model per
    // year.
    ASSERT_EQ(model.numberOfMonth(), 120);
    ASSERT_EQ(model.yearModels().size(), 10u);
    EXPECT_EQ(model.yearNumber(), 11);
    for (size_t y = 0; y < 10; ++y) {
        EXPECT_EQ(model.yearModels()[y]->year(), 2005 + static_cast<int>(y));
        ASSERT_EQ(model.yearModels()[y]->monthModels().size(), 12u);
        for (size_t m = 0; m < 12; ++m) {
            // monthModelAtIndex counts months across years, so year y, month m is index y × 12 + m
            // and must be the very same object as the one held by the year.
            EXPECT_EQ(model.yearModels()[y]->monthModels()[m],
                      model.monthModelAtIndex(static_cast<int>(y * 12 + m)));
            EXPECT_EQ(model.yearModels()[y]->monthModels()[m]->month(), static_cast<int>(m) + 1);
        }
    }
    // Indexes below zero or past the last month give nothing.
    EXPECT_FALSE(model.monthModelAtIndex(-1));
    EXPECT_FALSE(model.monthModelAtIndex(120));
    expectContinuousWeeks(model);
    const auto& first = model.weekModels().front()->dayModels();
    // 1 January 2005 is a Saturday, so the first row starts on Sunday 26 or Monday 27 December
    // 2004; 31 December 2014 is a Wednesday, so the last row ends on Saturday 3 or Sunday 4
    // January 2015.
    EXPECT_EQ(calendarDayText(*first.front()), sundayFirst() ? "2004-12-26" : "2004-12-27");
    const auto& last = model.weekModels().back()->dayModels();
    EXPECT_EQ(calendarDayText(*last.back()), sundayFirst() ? "2015-01-03" : "2015-01-04");

    // Each month holds exactly the rows with its days; a shared row stands once in the list
    // and in both months.
    std::set<const CCalendarWeekModel*> distinct;
    // Collecting the row pointers in a set shows that no row appears twice in the model's list.
    for (const auto& week : model.weekModels()) distinct.insert(week.get());
    EXPECT_EQ(distinct.size(), model.weekModels().size());
    size_t shared = 0;
    size_t rows = 0;
    for (int i = 0; i < model.numberOfMonth(); ++i) {
        const auto month = model.monthModelAtIndex(i);
        const Date firstDay = Logic::dayInTheFollowingMonth(calendarDay(2005, 1, 1), i);
        SCOPED_TRACE(calendarDayText(firstDay));
        // Each month's row count must match numberOfWeeksInCurrentMonth for its first day.
        ASSERT_EQ(month->weekModels().size(), Logic::numberOfWeeksInCurrentMonth(firstDay));
        rows += month->weekModels().size();
        for (const auto& week : month->weekModels()) {
            // A row belongs to a month only if at least one of its seven days falls in that month.
            bool holdsOwnDay = false;
            for (const auto& day : week->dayModels())
                holdsOwnDay = holdsOwnDay || Logic::month(*day->date()) == month->month();
            EXPECT_TRUE(holdsOwnDay);
        }
        EXPECT_FALSE(month->dayModelOfDay(1));
        if (i > 0) {
            const auto previous = model.monthModelAtIndex(i - 1);
            // A previous month whose last day is at position 7 closes its last row; any other
            // position leaves that row open, and the next month must reuse the same row object.
            const bool endsWeek = Logic::weeklyOrdinality(*Logic::lastDayOfCurrentMonth(
                                      Logic::dayInTheFollowingMonth(firstDay, -1))) == 7;
            if (!endsWeek) {
                ++shared;
                EXPECT_EQ(previous->weekModels().back(), month->weekModels().front());
            } else {
                EXPECT_NE(previous->weekModels().back(), month->weekModels().front());
            }
        }
    }
    // The months' row counts summed, less each shared row counted twice, give the number of
    // distinct rows in the model.
    EXPECT_EQ(rows - shared, model.weekModels().size());
}

TEST_P(CalendarModelTest, MonthsStartAndShareRowsAsTheirFirstDaysFall) {
    struct Case {
        std::string name;
        Date start;  // the month of the case (its first day)
        size_t rows;
        std::string firstRow;
    };
    // With Sunday first: March 2014 starts on a Saturday, February 2015 on a Sunday, April 2014
    // on a Tuesday (position 3). With Monday first the same positions fall in June 2014,
    // February 2021 and April 2015.
    const std::vector<Case> cases =
        sundayFirst()
            ? std::vector<Case>{{"starts on the last weekday", calendarDay(2014, 3, 1), 6,
                                 "2014-02-23 2014-02-24 2014-02-25 2014-02-26 2014-02-27 "
                                 "2014-02-28 2014-03-01"},
                                {"28 days from the first weekday", calendarDay(2015, 2, 1), 4,
                                 "2015-02-01 2015-02-02 2015-02-03 2015-02-04 2015-02-05 "
                                 "2015-02-06 2015-02-07"},
                                {"30 days from position 3", calendarDay(2014, 4, 1), 5,
                                 "2014-03-30 2014-03-31 2014-04-01 2014-04-02 2014-04-03 "
                                 "2014-04-04 2014-04-05"}}
            : std::vector<Case>{
                  {"starts on the last weekday", calendarDay(2014, 6, 1), 6,
                   "2014-05-26 2014-05-27 2014-05-28 2014-05-29 2014-05-30 2014-05-31 2014-06-01"},
                  {"28 days from the first weekday", calendarDay(2021, 2, 1), 4,
                   "2021-02-01 2021-02-02 2021-02-03 2021-02-04 2021-02-05 2021-02-06 2021-02-07"},
                  {"30 days from position 3", calendarDay(2015, 4, 1), 5,
                   "2015-03-30 2015-03-31 2015-04-01 2015-04-02 2015-04-03 2015-04-04 2015-04-05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The month alone.
        const auto alone = calendarModel(c.start, Logic::dayInTheFollowingMonth(c.start));
        ASSERT_EQ(alone->numberOfMonth(), 1);
        const auto month = alone->monthModelAtIndex(0);
        // By the row formula: a 31-day month from position 7 needs (31 + 6 + 6) / 7 = 6 rows, 28
        // days from position 1 need (28 + 0 + 6) / 7 = 4, and 30 days from position 3 need (30 + 2
        // + 6) / 7 = 5.
        ASSERT_EQ(month->weekModels().size(), c.rows);
        EXPECT_EQ(alone->weekModels().size(), c.rows);
        EXPECT_EQ(calendarWeekText(*month->weekModels().front()), c.firstRow);
        expectContinuousWeeks(*alone);

        // With the months before and after.
        const auto around = calendarModel(Logic::dayInThePreviousMonth(c.start),
                                          Logic::dayInTheFollowingMonth(c.start, 2));
        // From the previous month up to two months after the start gives three months: before, the
        // month of the case and after.
        ASSERT_EQ(around->numberOfMonth(), 3);
        const auto before = around->monthModelAtIndex(0);
        const auto middle = around->monthModelAtIndex(1);
        const auto after = around->monthModelAtIndex(2);
        ASSERT_EQ(middle->weekModels().size(), c.rows);
        EXPECT_EQ(calendarWeekText(*middle->weekModels().front()), c.firstRow);
        // The first row is shared with the month before unless the month starts on the first
        // weekday.
        const bool sharesWithBefore = Logic::weeklyOrdinality(c.start) != 1;
        EXPECT_EQ(before->weekModels().back() == middle->weekModels().front(), sharesWithBefore);
        const bool sharesWithAfter =
            Logic::weeklyOrdinality(*Logic::lastDayOfCurrentMonth(c.start)) != 7;
        EXPECT_EQ(middle->weekModels().back() == after->weekModels().front(), sharesWithAfter);
        expectContinuousWeeks(*around);
    }

    // The 28-day February from the first weekday and the March after it, which starts on the
    // first weekday too, share no row.
    const Date february = sundayFirst() ? calendarDay(2015, 2, 1) : calendarDay(2021, 2, 1);
    // February and the March after it: the end is two months past February's first day.
    const auto both = calendarModel(february, Logic::dayInTheFollowingMonth(february, 2));
    ASSERT_EQ(both->numberOfMonth(), 2);
    EXPECT_EQ(Logic::weeklyOrdinality(Logic::dayInTheFollowingMonth(february)), 1u);
    EXPECT_EQ(both->monthModelAtIndex(0)->weekModels().size(), 4u);
    EXPECT_EQ(both->monthModelAtIndex(1)->weekModels().size(), 5u);
    // March has 31 days from position 1, so it needs 5 rows; with no row shared the model lists 4
    // + 5 = 9.
    EXPECT_EQ(both->weekModels().size(), 9u);
    EXPECT_NE(both->monthModelAtIndex(0)->weekModels().back(),
              both->monthModelAtIndex(1)->weekModels().front());
}

TEST_P(CalendarModelTest, RangesOfAnyKindGiveListsOrNothing) {
    struct Case {
        std::string name;
        std::optional<Date> start;
        std::optional<Date> end;
        int months;
        size_t years;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // An end on or before the start gives no months; any end after the start includes the start's
    // month, and an end inside a month includes that month too, so 1 November 2014 to 20 January
    // 2015 gives three months over two years. A missing or non-finite end gives nothing, and a
    // century gives 1200 months in 100 years.
    const std::vector<Case> cases = {
        {"end on the start", calendarDay(2014, 3, 1), calendarDay(2014, 3, 1), 0, 0},
        {"end before the start", calendarDay(2014, 3, 1), calendarDay(2014, 2, 1), 0, 0},
        {"end before the start within its month", calendarDay(2014, 3, 15),
         calendarDay(2014, 3, 10), 0, 0},
        {"end a day after the start", calendarDay(2014, 3, 1), calendarDay(2014, 3, 2), 1, 1},
        {"start within its month", calendarDay(2014, 3, 15, 9), calendarDay(2014, 5, 1), 2, 1},
        {"end within a month", calendarDay(2014, 11, 1), calendarDay(2015, 1, 20), 3, 2},
        {"no start", std::nullopt, calendarDay(2014, 3, 1), 0, 0},
        {"no end", calendarDay(2014, 3, 1), std::nullopt, 0, 0},
        {"start not a number", Date{std::nan("")}, calendarDay(2014, 3, 1), 0, 0},
        {"end not a number", calendarDay(2014, 3, 1), Date{std::nan("")}, 0, 0},
        {"end infinitely far", calendarDay(2014, 3, 1), Date{inf}, 0, 0},
        {"start infinitely early", Date{-inf}, calendarDay(2014, 3, 1), 0, 0},
        {"a century", calendarDay(2000, 1, 1), calendarDay(2100, 1, 1), 1200, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCalendarViewModel model;
        model.setStartDate(c.start);
        model.setEndDate(c.end);
        model.update();
        EXPECT_EQ(model.numberOfMonth(), c.months);
        EXPECT_EQ(model.yearModels().size(), c.years);
        // With no months there must be no rows left from anything.
        if (c.months == 0) {
            EXPECT_TRUE(model.weekModels().empty());
        }
        expectContinuousWeeks(model);
        // A second build gives the same lists.
        const size_t weeks = model.weekModels().size();
        // A second update rebuilds the lists rather than adding to them, so the counts stay the
        // same.
        model.update();
        EXPECT_EQ(model.weekModels().size(), weeks);
        EXPECT_EQ(model.numberOfMonth(), c.months);
    }
    // The start is taken by its month.
    const auto mid = calendarModel(calendarDay(2014, 3, 15, 9), calendarDay(2014, 4, 1));
    ASSERT_EQ(mid->numberOfMonth(), 1);
    EXPECT_EQ(mid->monthModelAtIndex(0)->month(), 3);
    // The start on 15 March counts for all of March, which needs 6 rows in both first-weekday
    // modes: (31 + 6 + 6) / 7 with Sunday first and (31 + 5 + 6) / 7 with Monday first.
    EXPECT_EQ(mid->monthModelAtIndex(0)->weekModels().size(), 6u);
}

namespace {

// A day that marks today and carries an event.
class CalendarModelTestDay : public CCalendarDayModel {
public:
    // The subclass marks itself from the manual clock's today and puts an event on each day
    // numbered 10.
    CalendarModelTestDay(int year, int month, int day) : CCalendarDayModel(year, month, day) {
        setIsToday(date() && Calendar::isToday(*date()));
        if (day == 10) setEvent("point");
    }
    std::string className() const override { return "CalendarModelTestDay"; }
};

}  // namespace

TEST_P(CalendarModelTest, TheDayClassIsReplaceable) {
    // The third argument is a factory the model calls with year, month and day to make each day
    // model.
    const auto model = calendarModel(
        calendarDay(2014, 3, 1), calendarDay(2014, 4, 1), [](int year, int month, int day) {
            return std::make_shared<CalendarModelTestDay>(year, month, day);
        });
    ASSERT_EQ(model->numberOfMonth(), 1);
    int todays = 0;
    int events = 0;
    for (const auto& week : model->weekModels()) {
        for (const auto& day : week->dayModels()) {
            EXPECT_EQ(day->className(), "CalendarModelTestDay");
            if (day->isToday()) {
                ++todays;
                EXPECT_EQ(calendarDayText(*day), "2014-03-05");
            }
            if (day->event() == "point") ++events;
        }
    }
    // Now is 5 March 2014, so exactly one day in the rows is today; the rows run from late
    // February to early April and hold only one day numbered 10.
    EXPECT_EQ(todays, 1);
    EXPECT_EQ(events, 1);  // 10 March

    // A class that makes nothing for some days gets plain days there.
    const auto partial =
        calendarModel(calendarDay(2014, 3, 1), calendarDay(2014, 4, 1),
                      [](int year, int month, int day) -> CCalendarDayModelPtr {
                          // Even days get no model from the factory, so the model must make plain
                          // day models there itself.
                          if (day % 2 == 0) return nullptr;
                          return std::make_shared<CalendarModelTestDay>(year, month, day);
                      });
    // Falling back to plain days keeps all 6 rows of March 2014.
    ASSERT_EQ(partial->weekModels().size(), 6u);
    for (const auto& week : partial->weekModels()) {
        for (const auto& day : week->dayModels())
            EXPECT_EQ(day->className(),
                      day->day() % 2 == 0 ? "CCalendarDayModel" : "CalendarModelTestDay");
    }
    expectContinuousWeeks(*partial);

    // Plain days are never today unless their owner says so.
    const auto plain = calendarModel(calendarDay(2014, 3, 1), calendarDay(2014, 4, 1));
    // Days from the default factory never mark themselves as today, so isToday stays false even
    // for 5 March.
    for (const auto& week : plain->weekModels())
        for (const auto& day : week->dayModels()) EXPECT_FALSE(day->isToday());
}
