#pragma once
// A date picker: a time, a date, both, or a count-down duration.
//
// The date stays between the minimum and the maximum date (when set): a date outside is
// moved to the nearer limit, and so is the present date when a limit changes. The
// count-down duration counts whole minutes from 1 minute up to 23 hours 59 minutes; finer
// or outlying values are moved inside. Changes from code send nothing; the user's changes
// (the test hooks userSetDate and userSetCountDownDuration) send value-changed.

#include <optional>
#include <string>

#include "UIControl.h"
#include "Value.h"

enum class UIDatePickerMode { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

class UIDatePicker : public UIControl {
public:
    static constexpr CGFloat kDefaultHeight = 216;
    static constexpr double kMinimumCountDown = 60;
    static constexpr double kMaximumCountDown = 23 * 3600 + 59 * 60;

    // The date starts as the clock's now.
    explicit UIDatePicker(CGRect frame = CGRect{});

    std::string className() const override { return "UIDatePicker"; }

    UIDatePickerMode datePickerMode() const { return m_mode; }
    void setDatePickerMode(UIDatePickerMode mode) { m_mode = mode; }
    Date date() const { return m_date; }
    void setDate(Date date, bool animated = false);
    const std::optional<Date>& minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<Date> date);
    const std::optional<Date>& maximumDate() const { return m_maximum; }
    void setMaximumDate(std::optional<Date> date);
    // A time-zone identifier; empty: the device's.
    const std::string& timeZone() const { return m_timeZone; }
    void setTimeZone(std::string identifier) { m_timeZone = std::move(identifier); }
    // Seconds.
    double countDownDuration() const { return m_countDown; }
    void setCountDownDuration(double seconds);

    // --- The user ----------------------------------------------------------------------
    // Sets as the user would and sends value-changed (also when the limits moved the value).
    void userSetDate(Date date);
    void userSetCountDownDuration(double seconds);

private:
    Date clamped(Date date) const;

    UIDatePickerMode m_mode = UIDatePickerMode::DateAndTime;
    Date m_date;
    std::optional<Date> m_minimum;
    std::optional<Date> m_maximum;
    std::string m_timeZone;
    double m_countDown = 0;
};
