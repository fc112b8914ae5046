#include "CCalendarViewModel.h"

#include <algorithm>

#include "NSDateCalendarLogic.h"

namespace {

using Logic = NSDateCalendarLogic;

// Room reserved up front for the week rows: about 60 a year, never more than a century's.
constexpr int kCalendarViewModelWeeksPerYear = 60;
constexpr int kCalendarViewModelMostReservedYears = 100;

}  // namespace

CCalendarViewModel::CCalendarViewModel()
    : m_startDate(Logic::dateFromString("2005-1-1")),
      m_endDate(Logic::dateFromString("2015-1-1")) {}

int CCalendarViewModel::yearNumber() const {
    if (!m_startDate || !m_endDate) return 0;
    return Logic::year(*m_endDate) - Logic::year(*m_startDate) + 1;
}

CCalendarMonthModelPtr CCalendarViewModel::monthModelAtIndex(int index) const {
    if (index < 0 || index >= numberOfMonth()) return nullptr;
    return m_monthModels[static_cast<size_t>(index)];
}

CCalendarDayModelPtr CCalendarViewModel::makeDay(int year, int month, int day) const {
    if (m_dayModelClass) {
        if (auto made = m_dayModelClass(year, month, day)) return made;
    }
    return CCalendarDayModel::initWithYear(year, month, day);
}

std::optional<Date> CCalendarViewModel::firstShownMonth() const {
    if (!m_startDate || !m_endDate) return std::nullopt;
    // An end the calendar cannot place (not a number, infinitely far) shows nothing rather
    // than every month the calendar can represent.
    if (Logic::month(*m_endDate) == 0) return std::nullopt;
    // An end not after the start shows nothing, even when the start's month began earlier.
    if (!Logic::isEarlierThanDate(*m_startDate, *m_endDate)) return std::nullopt;
    const auto first = Logic::firstDayOfCurrentMonth(*m_startDate);
    if (!first || !Logic::isEarlierThanDate(*first, *m_endDate)) return std::nullopt;
    return first;
}

void CCalendarViewModel::update() {
    m_weekModels.clear();
    const auto first = firstShownMonth();
    if (!first) {
        recreateYearModels();
        return;
    }
    const int years = std::clamp(yearNumber(), 1, kCalendarViewModelMostReservedYears);
    m_weekModels.reserve(static_cast<size_t>(years * kCalendarViewModelWeeksPerYear));

    std::vector<CCalendarDayModelPtr> row;
    row.reserve(7);
    auto closeRow = [&] {
        m_weekModels.push_back(std::make_shared<CCalendarWeekModel>(row));
        row.clear();
    };

    Date d = *first;
    unsigned k = Logic::weeklyOrdinality(d);
    if (k > 1) {
        // The row starts with the previous month's last days.
        const Date previous = Logic::dayInThePreviousMonth(d);
        const int last = static_cast<int>(Logic::numberOfDaysInCurrentMonth(previous));
        const int year = Logic::year(previous);
        const int month = Logic::month(previous);
        for (int day = last - static_cast<int>(k) + 2; day <= last; ++day)
            row.push_back(makeDay(year, month, day));
    }
    while (Logic::isEarlierThanDate(d, *m_endDate)) {
        const auto monthStart = Logic::firstDayOfCurrentMonth(d);
        if (!monthStart) break;
        const int year = Logic::year(d);
        const int month = Logic::month(d);
        const int days = static_cast<int>(Logic::numberOfDaysInCurrentMonth(d));
        for (int day = 1; day <= days; ++day) {
            row.push_back(makeDay(year, month, day));
            if (k == 7) {
                closeRow();
                k = 1;
            } else {
                ++k;
            }
        }
        const Date next = Logic::dayInTheFollowingMonth(d);
        // The calendar gives up at the end of what it can represent: no further weeks.
        if (!Logic::isEarlierThanDate(d, next)) break;
        d = next;
    }
    if (k > 1) {
        // The last row ends with the first days of the month after.
        const int year = Logic::year(d);
        const int month = Logic::month(d);
        for (int day = 1; day <= static_cast<int>(8 - k); ++day)
            row.push_back(makeDay(year, month, day));
        closeRow();
    }
    recreateYearModels();
}

void CCalendarViewModel::recreateYearModels() {
    m_monthModels.clear();
    m_yearModels.clear();
    const auto first = firstShownMonth();
    if (!first || m_weekModels.empty()) return;

    std::vector<CCalendarMonthModelPtr> yearMonths;
    Date d = *first;
    int y = Logic::year(d);
    size_t w = 0;
    auto closeYear = [&] {
        auto model = CCalendarYearModel::initWithYear(y);
        model->setMonthModels(yearMonths);
        m_yearModels.push_back(std::move(model));
        yearMonths.clear();
    };
    while (Logic::isEarlierThanDate(d, *m_endDate) && w < m_weekModels.size()) {
        const auto monthStart = Logic::firstDayOfCurrentMonth(d);
        if (!monthStart) break;
        if (Logic::year(d) != y) {
            closeYear();
            y = Logic::year(d);
        }
        const size_t n = Logic::numberOfWeeksInCurrentMonth(d);
        auto month = CCalendarMonthModel::initWithMonth(Logic::month(d));
        const size_t end = std::min(w + n, m_weekModels.size());
        month->setWeekModels(
            std::vector<CCalendarWeekModelPtr>(m_weekModels.begin() + static_cast<long>(w),
                                               m_weekModels.begin() + static_cast<long>(end)));
        yearMonths.push_back(month);
        m_monthModels.push_back(std::move(month));
        w += n;
        // A month not ending on the last weekday shares its last row with the next one.
        const auto lastDay = Logic::lastDayOfCurrentMonth(d);
        if (n > 0 && lastDay && Logic::weeklyOrdinality(*lastDay) != 7) --w;
        const Date next = Logic::dayInTheFollowingMonth(d);
        if (!Logic::isEarlierThanDate(d, next)) break;
        d = next;
    }
    if (!yearMonths.empty()) closeYear();
}
