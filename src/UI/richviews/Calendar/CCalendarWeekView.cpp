/*
 * Draws one week row as a line of day views, which are created when the first week model is set
 * and reused for later weeks. Each view gets a day number, colours and an event text. In layout
 * style 0 the row hides days of a neighbouring month, judged by its index in the month.
 */
#include "CCalendarWeekView.h"

#include "UIColorExtend.h"

namespace {

constexpr int kCalendarWeekLastWeekday = 6;
constexpr int kCalendarWeekFirstRowLastDay = 7;

}  // namespace

void CCalendarWeekView::layoutDayViews() {
    if (m_dayViews.empty()) return;
    const CGFloat n = static_cast<CGFloat>(m_dayViews.size());
    const CGFloat size = CCalendarDayView::kCircleSize;
    // The spare width is split into equal gaps, with half a gap at each end. Were 7 circles of 30
    // points in a 350-point row, each gap is 20 and the views start at x 10, 60, 110 and so on.
    const CGFloat gap = (bounds().size.width - size * n) / n;
    for (size_t i = 0; i < m_dayViews.size(); ++i) {
        m_dayViews[i]->setFrame(CGRectMake(gap / 2 + (gap + size) * static_cast<CGFloat>(i),
                                           kDayViewTop, size, kDayViewHeight));
    }
}

void CCalendarWeekView::layoutSubviews() {
    CCalendarBaseView::layoutSubviews();
    layoutDayViews();
}

void CCalendarWeekView::setWeekModel(const std::shared_ptr<CCalendarWeekModel>& model) {
    m_weekModel = model;
    // Without a model the views keep what they showed.
    if (!model) return;
    const auto& days = model->dayModels();
    // The first model's day count fixes the number of views. Days past it are not shown, and views
    // past a shorter week get day 0 and no event.
    if (m_dayViews.empty()) {
        for (size_t i = 0; i < days.size(); ++i) {
            auto view = std::make_shared<CCalendarDayView>(
                CGRectMake(0, kDayViewTop, CCalendarDayView::kCircleSize, kDayViewHeight));
            addSubview(view);
            m_dayViews.push_back(std::move(view));
        }
        layoutDayViews();
    }
    for (size_t i = 0; i < m_dayViews.size(); ++i) {
        auto& view = *m_dayViews[i];
        const CCalendarDayModel* day = i < days.size() ? days[i].get() : nullptr;
        view.setDay(day ? day->day() : 0);
        if (day && day->isToday()) {
            view.setDayTextColor(UIColor::whiteColor());
            view.setDayBackgroundColor(UIColorExtend::flatLightBlueColor());
            view.setDayTextSelectedColor(UIColor::whiteColor());
            view.setDayBackgroundSelectedColor(UIColorExtend::flatLightBlueColor());
        } else {
            const bool rowEnd = i == 0 || static_cast<int>(i) == kCalendarWeekLastWeekday;
            view.setDayTextColor(rowEnd ? UIColor::grayColor() : UIColor::blackColor());
            view.setDayBackgroundColor(UIColor::clearColor());
            view.setDayTextSelectedColor(UIColor::whiteColor());
            view.setDayBackgroundSelectedColor(UIColor::blackColor());
        }
        view.setEventText(day ? day->event() : std::string());
    }
    updateVisibleDays();
}

void CCalendarWeekView::setIndexInMonth(int index) {
    m_indexInMonth = index;
    updateVisibleDays();
}

bool CCalendarWeekView::isVisibleInMonthOfDay(int day) const {
    // Row 0 holds at most this month's days 1–7, so larger numbers there belong to the previous
    // month. Row 1 may mix both, so it shows all. From row 2 on, numbers up to 7 can only belong
    // to the next month.
    if (m_indexInMonth == 0) return day <= kCalendarWeekFirstRowLastDay;
    if (m_indexInMonth == 1) return true;
    return day > kCalendarWeekFirstRowLastDay;
}

void CCalendarWeekView::updateVisibleDays() {
    for (const auto& view : m_dayViews) {
        const bool shown = layoutStyle() != 0 || isVisibleInMonthOfDay(view->day());
        view->setAlpha(shown ? 1 : 0);
        view->setHidden(!shown);
    }
}
