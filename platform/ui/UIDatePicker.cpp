/*
 * Implements a date picker control drawn as wheels. wheels() rebuilds each wheel's row count,
 * selection and titles from the current mode and value on every call. turnWheel maps a chosen row
 * of one wheel back into a new date or count-down and reports value-changed. Touch tracking,
 * scroll input and fling settling all go through m_drag, which draws the wheels and reports the
 * row a wheel lands on. The picker compares that row with the selection wheels() gave before the
 * gesture, and turns the wheel only when the two differ. Programmatic setters clamp, stop a spin
 * and redraw without sending actions.
 */
#include "UIDatePicker.h"

#include <algorithm>
#include <cmath>

#include "Calendar.h"
#include "Clock.h"
#include "UIGraphics.h"
#include "UITouch.h"

namespace {

// The day wheel of date and time: this many days either side of the present day.
constexpr long kDatePickerDaySpan = 3650;
// The year wheel has this many rows, row r standing for year r + 1.
constexpr long kDatePickerLastYear = 9999;

std::string datePickerTwoDigits(long n) {
    // For example, 7 becomes "07" and 12 stays "12".
    return (n < 10 ? "0" : "") + std::to_string(n);
}

int datePickerDaysIn(int year, int month) {
    const auto first = Calendar::dateFromComponents(year, month, 1);
    // When the calendar cannot build the first of the month, the count falls back to 31.
    return first ? Calendar::daysInMonth(*first) : 31;
}

std::string datePickerDayTitle(Date day) {
    static const char* const kWeekdays[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
    if (Calendar::isToday(day)) return "今天";
    const DateComponents c = Calendar::components(day);
    // Weekdays 1 to 7 map to indices 0 to 6, and any value out of that range uses index 0, so the
    // array is never read past its end.
    const int weekday = c.weekday >= 1 && c.weekday <= 7 ? c.weekday - 1 : 0;
    return std::to_string(c.month) + "月" + std::to_string(c.day) + "日 " + kWeekdays[weekday];
}

PickerWheel datePickerNumberWheel(long rows, long selected, long first, std::string suffix,
                                  bool twoDigits = false) {
    PickerWheel wheel;
    wheel.rows = rows;
    // The selection is held inside the rows: with 24 rows, a selection of 30 becomes 23.
    wheel.selected = std::clamp(selected, 0L, rows - 1);
    // A row's title is first plus the row, so a wheel starting at 1 titles row 0 as "1" followed
    // by the suffix.
    wheel.title = [first, suffix = std::move(suffix), twoDigits](long row) {
        const long n = first + row;
        return (twoDigits ? datePickerTwoDigits(n) : std::to_string(n)) + suffix;
    };
    return wheel;
}

}  // namespace

UIDatePicker::UIDatePicker(CGRect frame) : UIControl(frame) {
    // A zero-height frame gets the default height and keeps its other sizes.
    if (frame.size.height == 0) {
        CGRect f = frame;
        f.size.height = kDefaultHeight;
        setFrame(f);
    }
    m_date = Date{Clock::now()};
    setContentMode(UIViewContentMode::Redraw);
    // Each animation frame of the drag helper only asks for a redraw.
    m_drag.onFrame = [this] { setNeedsDisplay(); };
    // A flung wheel has come to rest: its part of the value changes once, when it changed.
    m_drag.onSettle = [this](long wheel, long row) {
        // Kept while the targets are told, which may let go of the picker.
        const auto keep = weak_from_this().lock();
        setNeedsDisplay();
        // The landed row is compared with the wheels as they are now, and an out-of-range wheel or
        // an unchanged row is ignored.
        const auto now = wheels();
        if (wheel >= 0 && static_cast<size_t>(wheel) < now.size() &&
            row != now[static_cast<size_t>(wheel)].selected)
            turnWheel(wheel, row);
    };
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    // Wheel counts differ between modes, so a drag begun in one mode is cancelled before it can
    // index another mode's wheels.
    m_drag.cancel();
    setNeedsDisplay();
}

Date UIDatePicker::clamped(Date date) const {
    // A non-finite date keeps the current value. The maximum is applied before the minimum, so
    // when the minimum is later than the maximum, the minimum wins.
    if (!std::isfinite(date.seconds)) date = m_date;
    if (m_maximum && date > *m_maximum) date = *m_maximum;
    if (m_minimum && date < *m_minimum) date = *m_minimum;
    return date;
}

void UIDatePicker::setDate(Date date, bool) {
    // A wheel spinning from the old value stops.
    if (m_drag.isSpinning()) m_drag.cancel();
    m_date = clamped(date);
    setNeedsDisplay();
}

void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    m_minimum = date;
    if (m_drag.isSpinning()) m_drag.cancel();
    // Narrowing a bound pulls the current date into range without sending an action.
    m_date = clamped(m_date);
    setNeedsDisplay();
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    m_maximum = date;
    if (m_drag.isSpinning()) m_drag.cancel();
    m_date = clamped(m_date);
    setNeedsDisplay();
}

void UIDatePicker::setCountDownDuration(double seconds) {
    if (!std::isfinite(seconds)) return;
    if (m_drag.isSpinning()) m_drag.cancel();
    // Rounds down to whole minutes, so 125 s becomes 120 s, which is then held between the two
    // count-down limits.
    const double minutes = std::floor(seconds / 60) * 60;
    m_countDown = std::clamp(minutes, kMinimumCountDown, kMaximumCountDown);
    setNeedsDisplay();
}

void UIDatePicker::settleSpin() {
    m_drag.settle();
}

void UIDatePicker::userSetDate(Date date) {
    setDate(date, true);
    // Value-changed is sent even when clamping left the value as it was.
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIDatePicker::userSetCountDownDuration(double seconds) {
    setCountDownDuration(seconds);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

// --- Wheels ------------------------------------------------------------------------------

std::vector<PickerWheel> UIDatePicker::wheels() const {
    std::vector<PickerWheel> out;
    if (m_mode == UIDatePickerMode::CountDownTimer) {
        // For example, 5400 s is 90 minutes, which selects hour row 1 and minute row 30.
        const long minutes = static_cast<long>(m_countDown / 60);
        out.push_back(datePickerNumberWheel(24, minutes / 60, 0, " 小时"));
        out.push_back(datePickerNumberWheel(60, minutes % 60, 0, " 分钟"));
        return out;
    }
    const DateComponents c = Calendar::components(m_date);
    if (m_mode == UIDatePickerMode::Date) {
        PickerWheel year = datePickerNumberWheel(kDatePickerLastYear, c.year - 1, 1, "年");
        year.weight = 1.3;
        out.push_back(std::move(year));
        out.push_back(datePickerNumberWheel(12, c.month - 1, 1, "月"));
        // The day wheel's length follows the shown month, so February of a leap year has 29 rows.
        out.push_back(datePickerNumberWheel(datePickerDaysIn(c.year, c.month), c.day - 1, 1, "日"));
        return out;
    }
    if (m_mode == UIDatePickerMode::DateAndTime) {
        PickerWheel day;
        // The day wheel has 7301 rows, always centred on the current date: row 3650 is m_date and
        // row 3651 the day after. Titles come from the captured date only when a row is drawn.
        day.rows = 2 * kDatePickerDaySpan + 1;
        day.selected = kDatePickerDaySpan;
        day.weight = 2.2;
        day.title = [date = m_date](long row) {
            return datePickerDayTitle(
                Calendar::addDays(date, static_cast<int>(row - kDatePickerDaySpan)));
        };
        out.push_back(std::move(day));
    }
    // Every mode other than Date and CountDownTimer gets hour and minute wheels, placed after the
    // day wheel in DateAndTime.
    out.push_back(datePickerNumberWheel(24, c.hour, 0, "", true));
    out.push_back(datePickerNumberWheel(60, c.minute, 0, "", true));
    return out;
}

void UIDatePicker::turnWheel(long wheel, long row) {
    if (m_mode == UIDatePickerMode::CountDownTimer) {
        const long minutes = static_cast<long>(m_countDown / 60);
        long hours = minutes / 60, rest = minutes % 60;
        (wheel == 0 ? hours : rest) = row;
        userSetCountDownDuration(static_cast<double>(hours * 3600 + rest * 60));
        return;
    }
    DateComponents c = Calendar::components(m_date);
    if (m_mode == UIDatePickerMode::DateAndTime) {
        if (wheel == 0) {
            // The day row is an offset from the centre row, so row 3652 moves the date two days
            // on.
            userSetDate(Calendar::addDays(m_date, static_cast<int>(row - kDatePickerDaySpan)));
            return;
        }
        // Dropping the day wheel leaves hour as wheel 0 and minute as wheel 1 for the code below.
        --wheel;
    }
    if (m_mode == UIDatePickerMode::Date) {
        if (wheel == 0) c.year = static_cast<int>(row + 1);
        if (wheel == 1) c.month = static_cast<int>(row + 1);
        if (wheel == 2) c.day = static_cast<int>(row + 1);
        // 31 March turned to February is its last day, not 3 March.
        c.day = std::min(c.day, datePickerDaysIn(c.year, c.month));
    } else {
        (wheel == 0 ? c.hour : c.minute) = static_cast<int>(row);
    }
    // The seconds come from the old components; a date the calendar cannot build leaves the value
    // untouched.
    const auto date =
        Calendar::dateFromComponents(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // Keep the fraction of a second that the components do not hold.
    if (date) userSetDate(Date{date->seconds + (m_date.seconds - std::floor(m_date.seconds))});
}

void UIDatePicker::drawRect(CGRect) {
    CGContext* context = UIGraphicsGetCurrentContext();
    if (!context) return;
    // Passing m_drag lets the helper draw a wheel at its mid-drag or spinning offset.
    PickerWheelDrag::draw(*context, bounds(), wheels(), m_drag);
}

bool UIDatePicker::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
    // A press stops a wheel that spins (catching it when it is the wheel pressed).
    if (m_drag.isSpinning()) setNeedsDisplay();
    // Whatever begin returns becomes the control's tracking flag, and false stops
    // continueTrackingWithTouch calls for this touch.
    return m_drag.begin(touch.locationInView(this), touch.timestamp(), bounds(), wheels());
}

bool UIDatePicker::continueTrackingWithTouch(UITouch& touch, UIEvent*) {
    // When the helper no longer follows the touch, tracking stops and no redraw is asked for.
    if (!m_drag.move(touch.locationInView(this), touch.timestamp())) return false;
    setNeedsDisplay();
    return true;
}

void UIDatePicker::endTrackingWithTouch(UITouch* touch, UIEvent*) {
    // With no touch, or no wheel under the press, there is nothing to settle.
    if (!touch || m_drag.wheel() < 0) return;
    const long wheel = m_drag.wheel();
    // The wheels are captured before end, so the landed row is compared with the selection the
    // gesture began from. A negative row means the wheel was flung and onSettle will finish the
    // turn.
    const auto before = wheels();
    // The wheel settles now, or once it comes to rest when flung (onSettle).
    const long row = m_drag.end(touch->locationInView(this), touch->timestamp());
    setNeedsDisplay();
    if (row >= 0 && static_cast<size_t>(wheel) < before.size() &&
        row != before[static_cast<size_t>(wheel)].selected)
        turnWheel(wheel, row);
}

bool UIDatePicker::scrollWheel(CGPoint point, double, double dy) {
    // Purely horizontal scrolling, or a disabled picker, leaves the event unhandled.
    if (dy == 0 || !isEnabled()) return false;
    // A spinning wheel comes to rest first; the turn goes on from there.
    if (!isTracking()) m_drag.settle();
    const auto before = wheels();
    const auto [wheel, row] =
        PickerWheelDrag::wheelTurn(point, bounds(), before, dy, m_wheelPending);
    // No wheel under the point leaves the event unhandled; otherwise true is returned even when no
    // row changed.
    if (wheel < 0) return false;
    // A finger turning a wheel keeps it.
    if (m_drag.wheel() < 0 && row != before[static_cast<size_t>(wheel)].selected)
        turnWheel(wheel, row);
    return true;
}

void UIDatePicker::cancelTrackingWithEvent(UIEvent*) {
    const long wheel = m_drag.wheel();
    const auto before = wheels();
    // A negative row means no wheel was caught, and nothing is turned.
    const long row = m_drag.cancelTouch();
    setNeedsDisplay();
    // A wheel caught spinning rests where it was caught.
    if (row >= 0 && static_cast<size_t>(wheel) < before.size() &&
        row != before[static_cast<size_t>(wheel)].selected)
        turnWheel(wheel, row);
}
