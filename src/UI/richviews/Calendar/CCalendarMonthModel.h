#pragma once
// One month of the calendar: its number and the week rows that hold its days (the first and
// last rows are shared with the neighbouring months when they hold their days too).

#include <memory>
#include <string>
#include <vector>

#include "CCalendarWeekModel.h"

class CCalendarMonthModel : public Object {
public:
    explicit CCalendarMonthModel(int month = 0) : m_month(month) {}
    static std::shared_ptr<CCalendarMonthModel> initWithMonth(int month) {
        return std::make_shared<CCalendarMonthModel>(month);
    }

    std::string className() const override { return "CCalendarMonthModel"; }

    int month() const { return m_month; }
    void setMonth(int month) { m_month = month; }
    const std::vector<CCalendarWeekModelPtr>& weekModels() const { return m_weekModels; }
    void setWeekModels(std::vector<CCalendarWeekModelPtr> weeks) {
        m_weekModels = std::move(weeks);
    }

    // A month offers no lookup of a day by its number: always none.
    CCalendarDayModelPtr dayModelOfDay(int /*day*/) const { return nullptr; }

private:
    int m_month;
    std::vector<CCalendarWeekModelPtr> m_weekModels;
};

using CCalendarMonthModelPtr = std::shared_ptr<CCalendarMonthModel>;
