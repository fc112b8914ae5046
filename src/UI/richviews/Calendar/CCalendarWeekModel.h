#pragma once
// One week row of the calendar: seven days in weekday order, from the calendar's first
// weekday. A row may hold the end of one month and the start of the next.

#include <memory>
#include <string>
#include <vector>

#include "CCalendarDayModel.h"

class CCalendarWeekModel : public Object {
public:
    CCalendarWeekModel() = default;
    explicit CCalendarWeekModel(std::vector<CCalendarDayModelPtr> days)
        : m_dayModels(std::move(days)) {}

    std::string className() const override { return "CCalendarWeekModel"; }

    const std::vector<CCalendarDayModelPtr>& dayModels() const { return m_dayModels; }
    void setDayModels(std::vector<CCalendarDayModelPtr> days) { m_dayModels = std::move(days); }

private:
    std::vector<CCalendarDayModelPtr> m_dayModels;
};

using CCalendarWeekModelPtr = std::shared_ptr<CCalendarWeekModel>;
