#pragma once
// Helpers of the date tests: an independent reckoning of UTC+8 instants, and a fixture that
// puts every date setting back as the tests expect it.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "Calendar.h"
#include "Locale.h"
#include "TimeZone.h"
#include "Value.h"

// Days from 1970-01-01 to a proleptic Gregorian date.
inline int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The instant of a wall time in UTC+8 (China has kept that offset, without daylight saving,
// since 1992).
inline Date cst(int y, int m, int d, int h = 0, int mi = 0, double s = 0) {
    return Date{static_cast<double>(daysFromCivil(y, m, d) * 86400 + h * 3600 + mi * 60) + s -
                8 * 3600};
}

// Dates print as seconds in test failures.
inline void PrintTo(const Date& date, std::ostream* os) {
    *os << "Date{" << std::fixed << date.seconds << "}";
}

class DateSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { restore(); }
    void TearDown() override { restore(); }
    static void restore() {
        TimeZone::setDeviceTimeZone("Asia/Shanghai");
        Locale::resetDeviceLocale();
        Calendar::resetFirstWeekday();
        Calendar::setNowProviderForTesting(nullptr);
    }
    static void setNow(Date date) {
        Calendar::setNowProviderForTesting([date] { return date.seconds; });
    }
};
