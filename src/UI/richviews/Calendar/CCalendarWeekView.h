#pragma once
// One week row of the calendar: seven day views side by side, 40 points wide with equal gaps,
// filled from a week model. Today is a white number in a light blue circle; the numbers at
// both ends of the row are grey. Shown month by month (layout style 0), a row hides the days
// of the neighbouring months by its position in the month.

#include <memory>
#include <string>
#include <vector>

#include "CCalendarBaseView.h"
#include "CCalendarDayView.h"
#include "CCalendarWeekModel.h"

class CCalendarWeekView : public CCalendarBaseView {
public:
    static constexpr CGFloat kDayViewHeight = 80;
    static constexpr CGFloat kDayViewTop = 5;

    explicit CCalendarWeekView(CGRect frame = CGRect{}) : CCalendarBaseView(frame) {}

    std::string className() const override { return "CCalendarWeekView"; }

    // Not kept alive by the row.
    std::shared_ptr<CCalendarWeekModel> weekModel() const { return m_weekModel.lock(); }
    // Makes the day views on the first model and refills them from each model.
    void setWeekModel(const std::shared_ptr<CCalendarWeekModel>& model);
    // The row's position in its month (0 for the month's first row).
    int indexInMonth() const { return m_indexInMonth; }
    void setIndexInMonth(int index);
    const std::vector<std::shared_ptr<CCalendarDayView>>& dayViews() const { return m_dayViews; }
    // Declared only; none is made.
    const std::shared_ptr<UIView>& sepLineView() const { return m_sepLineView; }

    // Shows the day views that belong to the month the row is shown for (all of them in
    // other styles than 0), and hides the others.
    void updateVisibleDays();
    // Whether a day number of this row belongs to its month: the first row holds the days up
    // to 7, the rows from the third on the days from 8, the second row only the month's own.
    bool isVisibleInMonthOfDay(int day) const;

    void layoutSubviews() override;

private:
    // Places the day views evenly across the row's width.
    void layoutDayViews();

    std::weak_ptr<CCalendarWeekModel> m_weekModel;
    int m_indexInMonth = 0;
    std::vector<std::shared_ptr<CCalendarDayView>> m_dayViews;
    std::shared_ptr<UIView> m_sepLineView;
};
