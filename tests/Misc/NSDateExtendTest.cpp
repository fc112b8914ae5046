/*
 * Checks the date helpers against a fixed device time zone and an injected clock. SetUp and
 * TearDown both reset the zone to Asia/Shanghai and remove any test clock, so each test starts in
 * UTC+8 on real time. Tests that depend on "now" install a constant provider through setNow before
 * calling the helpers. Tests that switch zones do so after a first expectation, which shows the
 * device zone deciding where a day starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Calendar.h"
#include "NSDateExtend.h"
#include "TimeZone.h"

namespace {

// 2013-07-05 00:00:00 in UTC+8.
constexpr double kJuly5 = 1372953600;
// Offsets added to kJuly5 to build wall-clock times; the arithmetic assumes the device zone keeps
// one fixed offset over these days.
constexpr double kHour = 3600;
constexpr double kDay = 86400;

class NSDateExtendTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    // Runs both before and after each test, so a zone change or fake clock cannot leak into the
    // next test, even when an ASSERT ends a test early.
    static void restore() {
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        Calendar::setNowProviderForTesting(nullptr);
    }
    // Captures seconds by value, so the provider keeps returning that instant after setNow
    // returns.
    static void setNow(double seconds) {
        Calendar::setNowProviderForTesting([seconds] { return seconds; });
    }
};

TEST_F(NSDateExtendTest, FormatsAndParsesWithPatterns) {
    // 14:25:07 local is 14*3600 + 25*60 + 7 = 51907 seconds past kJuly5.
    const Date date{kJuly5 + 14 * kHour + 25 * 60 + 7};
    EXPECT_EQ(NSDateExtend::formatNSDate(date, "yyyy-MM-dd HH:mm:ss"), "2013-07-05 14:25:07");
    EXPECT_EQ(NSDateExtend::toStringDate(date, "yyyy-MM-dd HH:mm:ss"), "2013-07-05 14:25:07");
    EXPECT_EQ(NSDateExtend::formatNSDate(date, "yyyyMMdd"), "20130705");
    EXPECT_EQ(NSDateExtend::formatNSStringDate("2013-07-05 14:25:07", "yyyy-MM-dd HH:mm:ss"), date);
    // Single-digit month and day still parse under MM and dd; 1104508800 is 2005-01-01 00:00 in
    // UTC+8, which is 1104537600 minus 28800.
    EXPECT_EQ(NSDateExtend::formatNSStringDate("2005-1-1", "yyyy-MM-dd"), Date{1104508800});
    // Trailing text, an empty string and a pattern with an unclosed quote all fail to parse, and
    // formatting with that pattern gives an empty string.
    EXPECT_FALSE(NSDateExtend::formatNSStringDate("2013-07-05 10:00", "yyyy-MM-dd"));
    EXPECT_FALSE(NSDateExtend::formatNSStringDate("", "yyyy-MM-dd"));
    EXPECT_FALSE(NSDateExtend::formatNSStringDate("2013-07-05", "yyyy-MM-dd'"));
    EXPECT_EQ(NSDateExtend::formatNSDate(date, "yyyy-MM-dd'"), "");
}

TEST_F(NSDateExtendTest, AddTimeIntervalCountsFromNow) {
    // The half second shows that fractions are kept; subtracting all of now lands on the epoch.
    setNow(1000.5);
    EXPECT_EQ(NSDateExtend::addTimeIntervalSince1970(60), Date{1060.5});
    EXPECT_EQ(NSDateExtend::addTimeIntervalSince1970(-1000.5), Date{0});
}

TEST_F(NSDateExtendTest, AutoShortText) {
    setNow(kJuly5 + 15 * kHour);  // 2013-07-05 15:00
    struct Case {
        double seconds;
        const char* expected;
    } cases[] = {
        {kJuly5, "上午00:00"},
        {kJuly5 + 9 * kHour + 30 * 60, "上午09:30"},
        {kJuly5 + 11 * kHour + 59 * 60, "上午11:59"},
        {kJuly5 + 11 * kHour + 59 * 60 + 59, "上午11:59"},
        {kJuly5 + 12 * kHour, "下午00:00"},
        {kJuly5 + 12 * kHour + 5 * 60, "下午00:05"},
        {kJuly5 + 13 * kHour + 15 * 60, "下午01:15"},
        {kJuly5 + 23 * kHour + 59 * 60, "下午11:59"},  // later today still counts as today
        {kJuly5 - 1, "昨天"},
        {kJuly5 - kDay, "昨天"},
        {kJuly5 - kDay - 1, "2013-07-03"},
        {kJuly5 + kDay, "2013-07-06"},
        {kJuly5 - 365 * kDay, "2012-07-05"},
        {-8 * kHour, "1970-01-01"},
    };
    // Within today, times get a before-noon or after-noon prefix on a 12-hour clock in which noon
    // reads 00. Anything in the previous calendar day, down to its first second, gives the
    // yesterday word. Future days and older days give the full date. -8 hours is local midnight on
    // 1970-01-01.
    for (const auto& c : cases) {
        EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{c.seconds}), c.expected) << c.seconds;
    }
    // NaN has no calendar day, so it formats as empty.
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{std::numeric_limits<double>::quiet_NaN()}),
              "");
}

TEST_F(NSDateExtendTest, AutoShortTextAcrossMonthAndYearEnds) {
    setNow(kJuly5 - 4 * kDay + 30 * 60);  // 2013-07-01 00:30
    // One minute before July 1 is June 30 and still counts as yesterday across the month change;
    // 2013-06-29 23:59 is two days back.
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{kJuly5 - 4 * kDay - 60}), "昨天");
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{kJuly5 - 5 * kDay - 60}), "2013-06-29");

    const double newYear2014 = 1388505600;  // 2014-01-01 00:00 in UTC+8
    // 09:00 on New Year's Day 2014: the last hour of 2013 is yesterday, and 01:00 is today's
    // morning.
    setNow(newYear2014 + 9 * kHour);
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{newYear2014 - kHour}), "昨天");
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(Date{newYear2014 + kHour}), "上午01:00");
}

TEST_F(NSDateExtendTest, AutoShortTextUsesTheDeviceDay) {
    // 2013-07-05 06:00 in UTC+8 is 2013-07-04 22:00 UTC: today here, yesterday there.
    setNow(kJuly5 + 10 * kHour);
    const Date early{kJuly5 + 6 * kHour};
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(early), "上午06:00");
    // Same instant and same clock; only the zone changes, which moves early into the previous UTC
    // day.
    ASSERT_TRUE(TimeZone::setDeviceTimeZone("UTC"));
    EXPECT_EQ(NSDateExtend::formatNSDateAutoShort(early), "昨天");
}

TEST_F(NSDateExtendTest, DateValueFillsAMissingDate) {
    EXPECT_EQ(NSDateExtend::dateValue(std::nullopt), Date{0});
    EXPECT_EQ(NSDateExtend::dateValue(Date{kJuly5}), Date{kJuly5});
    // A missing date is filled with the instant whose local clock reads 1970-01-01 08:00. That
    // instant is 0 in UTC+8 and 28800 in UTC.
    ASSERT_TRUE(TimeZone::setDeviceTimeZone("UTC"));
    EXPECT_EQ(NSDateExtend::dateValue(std::nullopt), Date{8 * kHour});
}

}  // namespace
