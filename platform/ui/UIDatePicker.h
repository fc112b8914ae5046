#pragma once
// A date picker: a time, a date, both, or a count-down duration.
//
// The date stays between the minimum and the maximum date (when set): a date outside is
// moved to the nearer limit, and so is the present date when a limit changes. The
// count-down duration counts whole minutes from 1 minute up to 23 hours 59 minutes; finer
// or outlying values are moved inside. Changes from code send nothing; the user's changes
// (the test hooks userSetDate and userSetCountDownDuration, or a finger turning a wheel)
// send value-changed.
//
// The picker draws its wheels (PickerWheel.h) in the device's calendar, with the present
// value in the band: year, month and day ("2026年", "12月", "12日") for a date; hour and minute
// ("09", "05") for a time; the day ("12月12日 周六", "今天" for today), hour and minute for both;
// hours and minutes ("1 小时", "30 分钟") for a count-down. A wheel turned by the finger
// changes that part of the value only (a day past the end of the new month becomes its last
// day) and the result is kept between the limits as any user's date is. A flung wheel spins
// on (PickerWheel.h) and changes the value, sending value-changed once, when it has come to
// rest. A value, limit or mode set from code stops a spin untold.

#include <optional>
#include <string>
#include <vector>

#include "PickerWheel.h"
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
    void setDatePickerMode(UIDatePickerMode mode);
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

    // A wheel still spinning after a fling comes to rest at once on the row nearest the band
    // and the value changes to it, sending value-changed as when a spin ends (once, when it
    // changed). Nothing happens when no wheel spins. For one who takes the value now (a Done
    // button): the value the person sees is the value taken.
    void settleSpin();

    // The wheels as they show now (the test's and the drawing's view of them).
    std::vector<PickerWheel> wheels() const;

    void drawRect(CGRect rect) override;
    bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;
    // The mouse wheel turns the wheel under the pointer a row a notch, as a finger's turn.
    bool scrollWheel(CGPoint point, double dx, double dy) override;

private:
    Date clamped(Date date) const;
    // The user turned the wheel to the row.
    void turnWheel(long wheel, long row);

    UIDatePickerMode m_mode = UIDatePickerMode::DateAndTime;
    Date m_date;
    std::optional<Date> m_minimum;
    std::optional<Date> m_maximum;
    std::string m_timeZone;
    double m_countDown = 0;
    PickerWheelDrag m_drag;
    // Fractions of a notch of the mouse wheel not yet turned.
    double m_wheelPending = 0;
};
