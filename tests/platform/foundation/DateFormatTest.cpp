/*
 * Tests formatDate and parseDate with the patterns the program uses, against instants computed
 * independently by cst in UTC+8. The DateSettingsTest fixture sets the Asia/Shanghai zone and
 * resets the device locale and calendar settings before and after each test, so tests that switch
 * to en_US, UTC or New York do not leak into the others. Parsing must match the whole pattern,
 * refuse numbers longer than their fields and reject invalid patterns. Formatting gives an empty
 * string when it cannot produce a date. The last tests cover the per-thread formatter cache and
 * concurrent use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "DateFormat.h"
#include "DateTestSupport.h"

namespace {

using DateFormat = DateSettingsTest;

// 2013-07-05 14:25:07.123 in UTC+8, a Friday afternoon.
const Date kFriday = cst(2013, 7, 5, 14, 25, 7.123);

// This runs under the zh_CN locale that the fixture's reset leaves, so 'EEE a' gives Chinese
// weekday and afternoon marks. 'hh' is the 12-hour clock, so 14 shows as 02. Text in single quotes
// is literal, two quotes stand for one, and an empty pattern formats to an empty string.
TEST_F(DateFormat, FormatsEveryPatternTheSystemUses) {
    struct Case {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss", "2013-07-05 14:25:07"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2013-07-05 14:25:07.123"},
        {"yyyy-MM-dd", "2013-07-05"},
        {"yyyy-MM-dd HH:mm", "2013-07-05 14:25"},
        {"yyyyMMdd", "20130705"},
        {"hh:mm:ss", "02:25:07"},
        {"yyyy-MM-dd hh:mm", "2013-07-05 02:25"},
        {"yyyy年M月d日", "2013年7月5日"},
        {"EEE a", "周五 下午"},
        {"'at' HH 'o''clock'", "at 14 o'clock"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDate(kFriday, c.pattern), c.expected) << c.pattern;
}

TEST_F(DateFormat, TwelveHourClockAroundNoonAndMidnight) {
    // Both midnight (hour 0) and noon (hour 12) print as 12 on the 12-hour clock, while 23 prints
    // as 11.
    EXPECT_EQ(formatDate(cst(2013, 7, 5, 0, 5), "hh:mm:ss"), "12:05:00");
    EXPECT_EQ(formatDate(cst(2013, 7, 5, 12, 5), "hh:mm:ss"), "12:05:00");
    EXPECT_EQ(formatDate(cst(2013, 7, 5, 23, 59, 59), "hh:mm:ss"), "11:59:59");
}

TEST_F(DateFormat, MillisecondsSurviveStoredFractions) {
    // 0.123 has no exact binary form; the text must still show 123, not 122.
    for (int ms : {1, 123, 500, 999}) {
        // 1373005507 is kFriday's whole second (06:25:07 UTC). Doubles of that size are spaced
        // about 2.4e-7 apart, so the added fraction is stored slightly off the exact millisecond.
        const Date date{1373005507.0 + ms / 1000.0};
        char expected[32];
        // %03d pads the millisecond to three digits, so 1 gives ".001".
        std::snprintf(expected, sizeof expected, "2013-07-05 14:25:07.%03d", ms);
        EXPECT_EQ(formatDate(date, "yyyy-MM-dd HH:mm:ss.SSS"), expected);
    }
}

// A pattern with no date fields takes 1970-01-01 in the device zone. So "02:25:07" with hh is
// early morning, "12:00:00" with hh is midnight, and "1970-01-01 08:00:00" in UTC+8 is instant 0.
TEST_F(DateFormat, ParsesEveryPatternTheSystemUses) {
    struct Case {
        const char* text;
        const char* pattern;
        Date expected;
    } cases[] = {
        {"2013-07-05 14:25:07", "yyyy-MM-dd HH:mm:ss", cst(2013, 7, 5, 14, 25, 7)},
        {"2013-07-05 14:25:07.123", "yyyy-MM-dd HH:mm:ss.SSS", cst(2013, 7, 5, 14, 25, 7.123)},
        {"2013-07-05", "yyyy-MM-dd", cst(2013, 7, 5)},
        {"2013-07-05 14:25", "yyyy-MM-dd HH:mm", cst(2013, 7, 5, 14, 25)},
        {"20130705", "yyyyMMdd", cst(2013, 7, 5)},
        {"02:25:07", "hh:mm:ss", cst(1970, 1, 1, 2, 25, 7)},
        {"12:00:00", "hh:mm:ss", cst(1970, 1, 1)},
        {"1970-01-01 08:00:00", "yyyy-MM-dd HH:mm:ss", Date{0}},
        {"2012-02-29", "yyyy-MM-dd", cst(2012, 2, 29)},
        {"2099-12-31 23:59:59", "yyyy-MM-dd HH:mm:ss", cst(2099, 12, 31, 23, 59, 59)},
        // Single digits where the pattern allows them.
        {"2005-1-1", "yyyy-MM-dd", cst(2005, 1, 1)},
        {"2013-7-5 9:5", "yyyy-MM-dd HH:mm", cst(2013, 7, 5, 9, 5)},
        {"2013-07-05 1:2:3", "yyyy-MM-dd HH:mm:ss", cst(2013, 7, 5, 1, 2, 3)},
        {"2013-07-05 14:25:07.1", "yyyy-MM-dd HH:mm:ss.SSS", cst(2013, 7, 5, 14, 25, 7.1)},
        {"2013年7月5日", "yyyy年M月d日", cst(2013, 7, 5)},
        // Blanks before a numeric field are skipped.
        {" 2013-07-05", "yyyy-MM-dd", cst(2013, 7, 5)},
    };
    for (const auto& c : cases) {
        const auto date = parseDate(c.text, c.pattern);
        ASSERT_TRUE(date.has_value()) << c.text << " / " << c.pattern;
        // Compared within a microsecond because fractions such as 7.123 are not stored exactly.
        EXPECT_NEAR(date->seconds, c.expected.seconds, 1e-6) << c.text << " / " << c.pattern;
    }
}

TEST_F(DateFormat, ParsingRefusesWhatDoesNotMatchTheWholePattern) {
    // Five thousand digits in a four-letter year field must be refused rather than read as an
    // enormous year.
    const std::string huge(5000, '1');
    struct Case {
        const char* text;
        const char* pattern;
    } cases[] = {
        {"2013-07-05 10:00", "yyyy-MM-dd"},  // text left over
        {"2013-07-05 ", "yyyy-MM-dd"},
        {"2013-07-05x", "yyyy-MM-dd"},
        {"2013-07", "yyyy-MM-dd"},  // text missing
        {"2013-13-45", "yyyy-MM-dd"},
        {"2013-00-05", "yyyy-MM-dd"},
        {"2013-07-00", "yyyy-MM-dd"},
        {"2013-02-29", "yyyy-MM-dd"},
        {"2013-07-123", "yyyy-MM-dd"},
        {"2013-07-05 24:00", "yyyy-MM-dd HH:mm"},
        {"2013-07-05 23:60", "yyyy-MM-dd HH:mm"},
        {"13:00:00", "hh:mm:ss"},
        {"2013/07/05", "yyyy-MM-dd"},
        {"2013075", "yyyyMMdd"},  // abutting fields keep their widths
        {"2013-7-5", "yyyyMMdd"},
        {"garbage", "yyyy-MM-dd"},
        {"", "yyyy-MM-dd"},
        {"\xff\xfe\xfd", "yyyy-MM-dd"},
        {huge.c_str(), "yyyy"},
    };
    // Each text fails for one of these reasons: it leaves characters unread, it runs out before
    // the pattern ends, it names a day or time that does not exist (February 29 in 2013, month 13,
    // hour 24 with HH, 13 with hh), or it holds no digits where the pattern expects them.
    for (const auto& c : cases) {
        EXPECT_FALSE(parseDate(c.text, c.pattern).has_value())
            << "'" << std::string(c.text).substr(0, 40) << "' / " << c.pattern;
    }
}

// A run of digits of the given length, in ASCII or in another script's digits (UTF-8).
std::string digits(size_t count, const char* digit = "1") {
    // Appends the digit string count times. A multi-byte UTF-8 digit adds its full byte length
    // each time, so count is the number of digits, not bytes.
    std::string out;
    for (size_t i = 0; i < count; ++i) out += digit;
    return out;
}

TEST_F(DateFormat, NumbersLongerThanTheirFieldsNeverReachTheParser) {
    // 35 fraction digits or more kill the process inside the parser, and numbers too long for
    // their fields wrap into wrong dates; every such text must give no date.
    const std::string fullWidth = "\xef\xbc\x91";  // １
    const std::string arabicIndic = "\xd9\xa1";    // ١
    struct Case {
        std::string text;
        const char* pattern;
    } cases[] = {
        {"2013-07-05 14:25:07." + digits(35), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(900), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(10), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(35, fullWidth.c_str()), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(35, arabicIndic.c_str()), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(17) + " " + digits(18), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07." + digits(17) + "\u200e" + digits(18), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07.-" + digits(35), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05 14:25:07.+" + digits(35), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"07." + digits(35), "ss.S"},
        {digits(35), "SSS"},
        {digits(40), "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},  // fields wider than any value
        {"07" + digits(38), "ssSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},
        {"1 1 1 1 " + digits(35), "yyyyyyyyydddddddddHHHHHHHHHmmmmmmmmm SSS"},
        // Long years and other long fields.
        {"123456-07-05", "yyyy-MM-dd"},
        {digits(20, "9") + "-07-05", "yyyy-MM-dd"},
        {"123456789-07-05 14:25:07.123", "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-007-05", "yyyy-MM-dd"},
        {"2013-07-005", "yyyy-MM-dd"},
        {"2013-07-05 014:25:07", "yyyy-MM-dd HH:mm:ss"},
        {"2013-07-05 14:025:07", "yyyy-MM-dd HH:mm:ss"},
        {"2013-07-05 14:25:007", "yyyy-MM-dd HH:mm:ss"},
        {"2013-07-05 14:" + digits(35), "yyyy-MM-dd HH:mm"},
        {"2013070512345", "yyyyMMdd"},
        {"2013年7月" + digits(40) + "日", "yyyy年M月d日"},
        // Huge numbers that the parser would wrap into a date.
        {"4294967296:00:00", "hh:mm:ss"},
        {digits(400, "9") + ":00:00", "HH:mm:ss"},
        {"2013-07-05 14:25:" + digits(400, "9"), "yyyy-MM-dd HH:mm:ss"},
        // Odd characters.
        {"2013-07-05 14:25:07.1e40", "yyyy-MM-dd HH:mm:ss.SSS"},
        {"2013-07-05\xe2\x80\x8e", "yyyy-MM-dd"},
        {std::string("2013-07-05\0", 11), "yyyy-MM-dd"},
        {"2013-07-05 14:25:07.\xef\xbf\xbd" + digits(35), "yyyy-MM-dd HH:mm:ss.SSS"},
        {"\xc0\xaf" + digits(35), "SSS"},
    };
    // The cases split one long run with a blank or a left-to-right mark, prefix a sign, widen the
    // fields, or lengthen years, hours and other fields. Every one must give no date, whatever
    // script its digits are in.
    for (const auto& c : cases) {
        EXPECT_FALSE(parseDate(c.text, c.pattern).has_value())
            << "'" << c.text.substr(0, 48) << "' / " << c.pattern;
    }

    // With a month name or a time zone the places of the digits vary with the locale; each
    // run still stays within the pattern's longest.
    Locale::setDeviceLocale("en_US");
    EXPECT_FALSE(parseDate("Friday Jul 5 2013 " + digits(35), "EEEE MMM d yyyy SSS").has_value());
    EXPECT_FALSE(parseDate("Jul " + digits(35), "MMM S").has_value());
    // A zone field (Z) after the fraction does not let the long run through either.
    EXPECT_FALSE(
        parseDate("2013-07-05 14:25:07." + digits(35) + " +0800", "yyyy-MM-dd HH:mm:ss.SSS Z")
            .has_value());
}

TEST_F(DateFormat, NumbersAsLongAsTheirFieldsAllowStillParse) {
    struct Case {
        std::string text;
        const char* pattern;
        Date expected;
    } cases[] = {
        {"2013-07-05 14:25:07.123456789", "yyyy-MM-dd HH:mm:ss.SSS",
         cst(2013, 7, 5, 14, 25, 7.123)},
        {"2013-07-05 14:25:07.5", "yyyy-MM-dd HH:mm:ss.SSS", cst(2013, 7, 5, 14, 25, 7.5)},
        {"20130-07-05", "yyyy-MM-dd", cst(20130, 7, 5)},
        {"0000020130705", "yyyyyyyyyMMdd", cst(2013, 7, 5)},
        {"201307051425070123", "yyyyMMddHHmmssSSSS", cst(2013, 7, 5, 14, 25, 7.012)},
        {"2013 07 05", "yyyyMMdd", cst(2013, 7, 5)},  // blanks before a number are skipped
        {"2013-07-05 \t14:25", "yyyy-MM-dd HH:mm", cst(2013, 7, 5, 14, 25)},
        {"186 14", "D HH", cst(1970, 7, 5, 14)},
        // Digits of other scripts read as digits.
        {"\xef\xbc\x92\xef\xbc\x90\xef\xbc\x91\xef\xbc\x93-07-05", "yyyy-MM-dd", cst(2013, 7, 5)},
        {"'2013' 07", "''yyyy'' MM", cst(2013, 7, 1)},
    };
    // Longer fractions are accepted and land within the 1e-3 tolerance: ".123456789" reads as
    // 7.123, and four S digits "0123" read as 7.012. A nine-letter year field reads "000002013" as
    // 2013. "186 14" with D is day 186 of 1970, which is July 5 (181 days through June plus 5). A
    // missing day field gives the 1st.
    for (const auto& c : cases) {
        const auto date = parseDate(c.text, c.pattern);
        ASSERT_TRUE(date.has_value()) << c.text << " / " << c.pattern;
        EXPECT_NEAR(date->seconds, c.expected.seconds, 1e-3) << c.text << " / " << c.pattern;
    }
    // Under en_US, Z reads +0800 as the UTC+8 offset and MMM reads Jul, each here alongside a
    // nine-digit fraction.
    Locale::setDeviceLocale("en_US");
    EXPECT_NEAR(parseDate("2013-07-05 14:25:07.123 +0800", "yyyy-MM-dd HH:mm:ss.SSS Z")->seconds,
                cst(2013, 7, 5, 14, 25, 7.123).seconds, 1e-3);
    EXPECT_NEAR(parseDate("Jul 5 2013 14:25:07.123456789", "MMM d yyyy HH:mm:ss.SSS")->seconds,
                cst(2013, 7, 5, 14, 25, 7.123).seconds, 1e-3);
}

TEST_F(DateFormat, InvalidPatternsGiveNothing) {
    // An unclosed quote and the letters j and l make a pattern invalid. Such a pattern fails
    // isValidDatePattern, formats to empty and parses nothing.
    const char* invalid[] = {"yyyy-MM-dd'", "yyyy-MM-dd jjj", "yyyy-MM-dd lll", "'unclosed ''"};
    for (const char* pattern : invalid) {
        EXPECT_FALSE(isValidDatePattern(pattern)) << pattern;
        EXPECT_EQ(formatDate(kFriday, pattern), "") << pattern;
        EXPECT_FALSE(parseDate("2013-07-05", pattern).has_value()) << pattern;
    }
    // A pattern without fields has nothing to read a date from.
    EXPECT_TRUE(isValidDatePattern("--"));
    EXPECT_FALSE(parseDate("--", "--").has_value());
    EXPECT_FALSE(parseDate("2013-07-05", "").has_value());
    EXPECT_TRUE(isValidDatePattern("'it''s' yyyy"));
    // Three hundred repeated letters are refused as a pattern even though y on its own is valid.
    EXPECT_FALSE(isValidDatePattern(std::string(300, 'y')));
}

TEST_F(DateFormat, UnrepresentableDatesFormatAsNothing) {
    // NaN, both infinities, 1e300 and -1e13 (about 317,000 years before 1970) each format to an
    // empty string, while year 9999 still formats.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e13};
    for (double seconds : bad) EXPECT_EQ(formatDate(Date{seconds}, "yyyy-MM-dd"), "") << seconds;
    EXPECT_EQ(formatDate(cst(9999, 12, 31, 23, 59, 59), "yyyy-MM-dd HH:mm:ss"),
              "9999-12-31 23:59:59");
}

TEST_F(DateFormat, RoundTripsEveryPattern) {
    const char* patterns[] = {"yyyy-MM-dd HH:mm:ss",
                              "yyyy-MM-dd HH:mm:ss.SSS",
                              "yyyy-MM-dd",
                              "yyyy-MM-dd HH:mm",
                              "yyyyMMdd",
                              "hh:mm:ss",
                              "yyyy-MM-dd hh:mm a",
                              "yyyy/MM/dd EEEE"};
    // Date{-2209017943.0} is 343 seconds before cst(1900, 1, 1), which is -2209017600, so the
    // zone's 1900 offset is 8:05:43 rather than 8 hours. The list also covers a leap day, noon
    // with half a second, and the start of 1970.
    const Date dates[] = {kFriday,
                          cst(2012, 2, 29, 23, 59, 59.999),
                          cst(2000, 1, 1),
                          cst(1999, 12, 31, 12, 0, 0.5),
                          cst(2038, 1, 19, 11, 14, 7),
                          Date{0},
                          Date{-2209017943.0}};  // 1900-01-01 00:00:00, local mean time
    for (const char* pattern : patterns) {
        for (const Date& date : dates) {
            // Format, parse, format again. Comparing texts rather than instants lets patterns that
            // drop the date, such as hh:mm:ss, still round-trip.
            const std::string text = formatDate(date, pattern);
            ASSERT_FALSE(text.empty()) << pattern;
            const auto back = parseDate(text, pattern);
            ASSERT_TRUE(back.has_value()) << text << " / " << pattern;
            EXPECT_EQ(formatDate(*back, pattern), text) << pattern;
        }
    }
    // The full patterns give the instant back exactly.
    EXPECT_NEAR(parseDate(formatDate(kFriday, "yyyy-MM-dd HH:mm:ss.SSS"), "yyyy-MM-dd HH:mm:ss.SSS")
                    ->seconds,
                kFriday.seconds, 1e-6);
    // Exact equality: parsing midnight of 1900 must apply that same old offset.
    EXPECT_EQ(*parseDate("1900-01-01 00:00:00", "yyyy-MM-dd HH:mm:ss"), Date{-2209017943.0});
}

TEST_F(DateFormat, FollowsTheDeviceTimeZone) {
    EXPECT_EQ(TimeZone::deviceTimeZone(), "Asia/Shanghai");
    EXPECT_EQ(TimeZone::secondsFromGMT(kFriday), 8 * 3600);
    EXPECT_EQ(formatDate(Date{0}, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 08:00:00");

    ASSERT_TRUE(TimeZone::setDeviceTimeZone("UTC"));
    EXPECT_EQ(formatDate(Date{0}, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 00:00:00");
    // In UTC the same text is 8 hours later than in UTC+8, so it reads as 28800 seconds after
    // instant 0.
    EXPECT_EQ(parseDate("1970-01-01 08:00:00", "yyyy-MM-dd HH:mm:ss")->seconds, 28800);

    ASSERT_TRUE(TimeZone::setDeviceTimeZone("America/New_York"));
    EXPECT_EQ(TimeZone::secondsFromGMT(kFriday), -4 * 3600);  // daylight saving in July
    EXPECT_EQ(TimeZone::secondsFromGMT(cst(2013, 1, 5)), -5 * 3600);
    // kFriday is 06:25 UTC, and New York summer time is four hours behind, so it shows 02:25.
    EXPECT_EQ(formatDate(kFriday, "yyyy-MM-dd HH:mm"), "2013-07-05 02:25");

    EXPECT_FALSE(TimeZone::setDeviceTimeZone("Mars/Olympus_Mons"));
    EXPECT_FALSE(TimeZone::setDeviceTimeZone(""));
    // Failed calls leave the zone that was set before them in place.
    EXPECT_EQ(TimeZone::deviceTimeZone(), "America/New_York");
    EXPECT_FALSE(TimeZone::isKnownTimeZone("Etc/Unknown"));

    // Without a zone set, TZ decides again (the tests run with TZ=Asia/Shanghai).
    TimeZone::resetDeviceTimeZone();
    EXPECT_EQ(TimeZone::deviceTimeZone(), "Asia/Shanghai");
    EXPECT_EQ(formatDate(Date{0}, "yyyy-MM-dd HH:mm:ss"), "1970-01-01 08:00:00");
}

TEST_F(DateFormat, FollowsTheDeviceLocale) {
    EXPECT_EQ(Locale::deviceLocale(), "zh_CN");
    EXPECT_EQ(formatDate(kFriday, "EEEE MMM a"), "星期五 7月 下午");
    Locale::setDeviceLocale("en_US");
    EXPECT_EQ(formatDate(kFriday, "EEEE MMM a"), "Friday Jul PM");
    EXPECT_EQ(parseDate("Friday Jul 5 2013", "EEEE MMM d yyyy")->seconds, cst(2013, 7, 5).seconds);
    // Numeric patterns read the same whatever the locale.
    EXPECT_EQ(formatDate(kFriday, "yyyy-MM-dd HH:mm:ss"), "2013-07-05 14:25:07");
    // A locale with another calendar of its own still formats Gregorian dates.
    Locale::setDeviceLocale("th_TH");
    EXPECT_EQ(formatDate(kFriday, "yyyy-MM-dd"), "2013-07-05");
    // An empty locale name falls back to the default, which here is zh_CN.
    Locale::setDeviceLocale("");
    EXPECT_EQ(Locale::deviceLocale(), "zh_CN");
}

TEST_F(DateFormat, ManyPatternsOnOneThread) {
    // More patterns than one thread caches: evicted formatters are rebuilt correctly.
    for (int round = 0; round < 2; ++round) {
        // Forty distinct patterns, differing only in their quoted number, run twice, so the second
        // round meets patterns whose formatters were dropped during the first.
        for (int i = 0; i < 40; ++i) {
            const std::string pattern = "yyyy-MM-dd '" + std::to_string(i) + "'";
            EXPECT_EQ(formatDate(kFriday, pattern), "2013-07-05 " + std::to_string(i));
            EXPECT_EQ(parseDate("2013-07-05 " + std::to_string(i), pattern)->seconds,
                      cst(2013, 7, 5).seconds);
        }
    }
}

TEST_F(DateFormat, ThreadsFormatAndParseAtOnce) {
    std::vector<std::thread> threads;
    // One counter per thread, written only by its own thread, so no locking is needed and a
    // failure names its thread.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                // Day 1 + i%28 stays at or below 28, so it exists in every month. Whole minutes
                // let the round trip compare seconds exactly.
                const Date date = cst(2013, 1 + (i + t) % 12, 1 + i % 28, i % 24, i % 60);
                const std::string text = formatDate(date, "yyyy-MM-dd HH:mm");
                const auto back = parseDate(text, "yyyy-MM-dd HH:mm");
                if (!back || back->seconds != date.seconds) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 6; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
