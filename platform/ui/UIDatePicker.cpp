#include "UIDatePicker.h"

#include <algorithm>
#include <cmath>

#include "Clock.h"

UIDatePicker::UIDatePicker(CGRect frame) : UIControl(frame) {
    if (frame.size.height == 0) {
        CGRect f = frame;
        f.size.height = kDefaultHeight;
        setFrame(f);
    }
    m_date = Date{Clock::now()};
}

Date UIDatePicker::clamped(Date date) const {
    if (!std::isfinite(date.seconds)) date = m_date;
    if (m_maximum && date > *m_maximum) date = *m_maximum;
    if (m_minimum && date < *m_minimum) date = *m_minimum;
    return date;
}

void UIDatePicker::setDate(Date date, bool) {
    m_date = clamped(date);
}

void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    m_minimum = date;
    m_date = clamped(m_date);
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    m_maximum = date;
    m_date = clamped(m_date);
}

void UIDatePicker::setCountDownDuration(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double minutes = std::floor(seconds / 60) * 60;
    m_countDown = std::clamp(minutes, kMinimumCountDown, kMaximumCountDown);
}

void UIDatePicker::userSetDate(Date date) {
    setDate(date, true);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIDatePicker::userSetCountDownDuration(double seconds) {
    setCountDownDuration(seconds);
    sendActionsForControlEvents(UIControlEventValueChanged);
}
