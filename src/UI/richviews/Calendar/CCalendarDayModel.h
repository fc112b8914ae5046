#pragma once
// One day of the calendar: its date, its number in the month, whether it is today and the
// event shown under it.

#include <memory>
#include <optional>
#include <string>

#include "Value.h"

class CCalendarDayModel : public Object {
public:
    // The day at midnight of the device's calendar; day numbers beyond the month carry over
    // into the date (the number itself is kept).
    CCalendarDayModel(int year, int month, int day);
    static std::shared_ptr<CCalendarDayModel> initWithYear(int year, int month, int day) {
        return std::make_shared<CCalendarDayModel>(year, month, day);
    }

    std::string className() const override { return "CCalendarDayModel"; }

    // No unless an owner sets it.
    bool isToday() const { return m_isToday; }
    void setIsToday(bool isToday) { m_isToday = isToday; }
    // Midnight starting the day; none when the calendar cannot represent it.
    const std::optional<Date>& date() const { return m_date; }
    void setDate(std::optional<Date> date) { m_date = date; }
    int day() const { return m_day; }
    void setDay(int day) { m_day = day; }
    // Text under the day; "point" asks for a dot; empty for none.
    const std::string& event() const { return m_event; }
    void setEvent(std::string event) { m_event = std::move(event); }

private:
    bool m_isToday = false;
    std::optional<Date> m_date;
    int m_day = 0;
    std::string m_event;
};

using CCalendarDayModelPtr = std::shared_ptr<CCalendarDayModel>;
