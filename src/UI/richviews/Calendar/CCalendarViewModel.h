#pragma once
// The calendar's data: the months from a start date up to an end date laid out as one
// continuous list of seven-day week rows, each month taking the rows that hold its days.
// Adjacent months share a row when the earlier one does not end on the last weekday; that
// row stands once in weekModels() and in both months. Months are grouped by calendar year.
//
// Weeks start on the first weekday of the device's calendar at the time of update().

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CCalendarYearModel.h"

class CCalendarViewModel : public Object {
public:
    // Makes the model of one day (year, month, day number); the days before and after the
    // shown months get their own year and month.
    using DayModelClass = std::function<CCalendarDayModelPtr(int year, int month, int day)>;

    // From "2005-1-1" to "2015-1-1" with plain day models; the lists stay empty until update().
    CCalendarViewModel();

    std::string className() const override { return "CCalendarViewModel"; }

    // The first month shown is the one holding the start date.
    const std::optional<Date>& startDate() const { return m_startDate; }
    void setStartDate(std::optional<Date> date) { m_startDate = date; }
    // The months whose first day is earlier than this date are shown.
    const std::optional<Date>& endDate() const { return m_endDate; }
    void setEndDate(std::optional<Date> date) { m_endDate = date; }
    // The class made for each day; an empty one, or one that makes nothing for a day, falls
    // back to CCalendarDayModel.
    const DayModelClass& dayModelClass() const { return m_dayModelClass; }
    void setDayModelClass(DayModelClass dayClass) { m_dayModelClass = std::move(dayClass); }

    const std::vector<CCalendarWeekModelPtr>& weekModels() const { return m_weekModels; }
    const std::vector<CCalendarMonthModelPtr>& monthModels() const { return m_monthModels; }
    const std::vector<CCalendarYearModelPtr>& yearModels() const { return m_yearModels; }

    // The end date's year − the start date's year + 1; 0 without both dates.
    int yearNumber() const;
    // Builds the week rows, then the months and years. A missing or unrepresentable date, or
    // an end not after the start, gives empty lists.
    void update();
    // Rebuilds the months and years over the week rows.
    void recreateYearModels();

    int numberOfMonth() const { return static_cast<int>(m_monthModels.size()); }
    // The month at the position; none outside the list.
    CCalendarMonthModelPtr monthModelAtIndex(int index) const;

private:
    CCalendarDayModelPtr makeDay(int year, int month, int day) const;
    // The first day of the start date's month when the range shows at least one month.
    std::optional<Date> firstShownMonth() const;

    std::optional<Date> m_startDate;
    std::optional<Date> m_endDate;
    DayModelClass m_dayModelClass;
    std::vector<CCalendarWeekModelPtr> m_weekModels;
    std::vector<CCalendarMonthModelPtr> m_monthModels;
    std::vector<CCalendarYearModelPtr> m_yearModels;
};

using CCalendarViewModelPtr = std::shared_ptr<CCalendarViewModel>;
