#pragma once
// The Chinese lunisolar calendar of the device's time zone: the lunar year, month and day of a
// date, and whether its month is a leap (intercalary) month.

#include "Value.h"

struct LunarDate {
    int era = 0;    // sexagenary cycles counted from 2637 BC (78 for 1984..2043)
    int year = 0;   // year in its cycle: 1 (jiazi) .. 60 (guihai)
    int month = 0;  // 1..12; a leap month has the number of the month it follows
    bool isLeapMonth = false;
    int day = 0;          // 1..30
    int weekday = 0;      // 1 = Sunday .. 7 = Saturday
    int relatedYear = 0;  // the Gregorian year in which this lunar year begins
    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

class LunarCalendar {
public:
    // All zero for a date that is not representable.
    static LunarDate components(Date date);
};
