/*
 * Holds a year number and the month models shown for it; setting either one leaves the other
 * untouched.
 */
#pragma once
// One calendar year: its number and the months of it that the calendar shows.

#include <memory>
#include <string>
#include <vector>

#include "CCalendarMonthModel.h"

class CCalendarYearModel : public Object {
public:
    explicit CCalendarYearModel(int year = 0) : m_year(year) {}
    // Builds the model in shared ownership, the form the CCalendarYearModelPtr alias carries; its
    // month list starts empty.
    static std::shared_ptr<CCalendarYearModel> initWithYear(int year) {
        return std::make_shared<CCalendarYearModel>(year);
    }

    std::string className() const override { return "CCalendarYearModel"; }

    int year() const { return m_year; }
    void setYear(int year) { m_year = year; }
    const std::vector<CCalendarMonthModelPtr>& monthModels() const { return m_monthModels; }
    // Takes the vector by value and moves it in, so a caller passing a temporary avoids a copy;
    // the previous list is dropped.
    void setMonthModels(std::vector<CCalendarMonthModelPtr> months) {
        m_monthModels = std::move(months);
    }

private:
    int m_year;
    std::vector<CCalendarMonthModelPtr> m_monthModels;
};

using CCalendarYearModelPtr = std::shared_ptr<CCalendarYearModel>;
