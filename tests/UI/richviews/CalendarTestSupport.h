#pragma once
// Helpers of the calendar tests: local days as dates, texts of days and colours, and a
// fixture run once with Sunday and once with Monday as the first weekday, on the manual clock
// whose "now" is 5 March 2014, 10:00 in Shanghai.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Calendar.h"
#include "Calendar/CCalendarViewModel.h"
#include "Calendar/NSDateCalendarLogic.h"
#include "Clock.h"
#include "HeadlessUiState.h"
#include "UIColor.h"

// 2014-03-05 10:00:00 +08:00, a Wednesday.
inline constexpr double kCalendarTestNow = 1393984800.0;

// Local midnight of a day.
inline Date calendarDay(int year, int month, int day, int hour = 0, int minute = 0) {
    return Calendar::dateFromComponents(year, month, day, hour, minute).value();
}

// "2014-03-05" of a date, "-" for none.
inline std::string calendarDayText(const std::optional<Date>& date) {
    return date ? NSDateCalendarLogic::stringFromDate(*date) : "-";
}

// "y-m-d" of a day model's own date.
inline std::string calendarDayText(const CCalendarDayModel& day) {
    return calendarDayText(day.date());
}

// The dates of a week row, "2014-02-23 … 2014-03-01".
inline std::string calendarWeekText(const CCalendarWeekModel& week) {
    std::string text;
    for (const auto& day : week.dayModels()) {
        if (!text.empty()) text += " ";
        text += calendarDayText(*day);
    }
    return text;
}

// "r g b a" on 0..255 (alpha on 0..1) of a colour, "none" for none.
inline std::string calendarColorText(const std::shared_ptr<UIColor>& color) {
    if (!color) return "none";
    CGFloat r = 0, g = 0, b = 0, a = 0;
    color->getRed(&r, &g, &b, &a);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %.0f %.0f %.2g", r * 255, g * 255, b * 255, a);
    return text;
}

// A model of the months from the start day's month up to (not including) the end's.
inline std::shared_ptr<CCalendarViewModel> calendarModel(
    Date start, Date end, CCalendarViewModel::DayModelClass dayClass = {}) {
    auto model = std::make_shared<CCalendarViewModel>();
    model->setStartDate(start);
    model->setEndDate(end);
    model->setDayModelClass(std::move(dayClass));
    model->update();
    return model;
}

// The first weekday of the run: 1 Sunday, 2 Monday.
class CalendarWeekdayTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        resetHeadlessUi();
        Calendar::setFirstWeekday(GetParam());
    }
    void TearDown() override {
        settleAndResetHeadlessUi();
        Calendar::resetFirstWeekday();
    }
    bool sundayFirst() const { return GetParam() == 1; }

    ManualClockScope clock{kCalendarTestNow};
};

inline std::string calendarWeekdayName(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "SundayFirst" : "MondayFirst";
}
