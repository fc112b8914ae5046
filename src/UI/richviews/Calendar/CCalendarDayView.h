#pragma once
// One day of a week row: its number in a 40-point circle, and under it an event dot or an
// event text. The circle and number take their colours from the control's state: selected,
// pressed (highlighted) or neither.

#include <memory>
#include <string>

#include "UIColor.h"
#include "UIControl.h"
#include "UILabel.h"

class CCalendarDayView : public UIControl {
public:
    static constexpr CGFloat kCircleSize = 40;
    static constexpr const char* kEventPoint = "point";

    // Black number on a clear circle; white on black when selected; grey events.
    explicit CCalendarDayView(CGRect frame = CGRect{});

    std::string className() const override { return "CCalendarDayView"; }

    const std::shared_ptr<UIColor>& dayTextColor() const { return m_dayTextColor; }
    void setDayTextColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& dayBackgroundColor() const { return m_dayBackgroundColor; }
    void setDayBackgroundColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& dayTextSelectedColor() const { return m_dayTextSelectedColor; }
    void setDayTextSelectedColor(std::shared_ptr<UIColor> color);
    const std::shared_ptr<UIColor>& dayBackgroundSelectedColor() const {
        return m_dayBackgroundSelectedColor;
    }
    void setDayBackgroundSelectedColor(std::shared_ptr<UIColor> color);

    int day() const { return m_day; }
    void setDay(int day);

    // Empty hides the event; "point" shows a dot; any other text shows the text.
    const std::string& eventText() const { return m_eventText; }
    void setEventText(std::string text);
    // The colour of the dot and of the event text.
    const std::shared_ptr<UIColor>& eventTextColor() const { return m_eventTextColor; }
    void setEventTextColor(std::shared_ptr<UIColor> color);

    const std::shared_ptr<UILabel>& dayLabel() const { return m_dayLabel; }
    const std::shared_ptr<UIView>& dayBackgroundView() const { return m_dayBackgroundView; }
    // Made on first use.
    const std::shared_ptr<UIView>& eventTagView() const { return m_eventTagView; }
    const std::shared_ptr<UILabel>& eventTextLabel() const { return m_eventTextLabel; }

    // Kept only.
    const std::shared_ptr<UIColor>& selectedBackgroundColor() const {
        return m_selectedBackgroundColor;
    }
    void setSelectedBackgroundColor(std::shared_ptr<UIColor> color) {
        m_selectedBackgroundColor = std::move(color);
    }

    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;

private:
    void updateDayViewColor();
    // The bottom edge of the circle, under which the event goes.
    CGFloat circleBottom() const;

    std::shared_ptr<UIColor> m_dayTextColor;
    std::shared_ptr<UIColor> m_dayBackgroundColor;
    std::shared_ptr<UIColor> m_dayTextSelectedColor;
    std::shared_ptr<UIColor> m_dayBackgroundSelectedColor;
    int m_day = 0;
    std::string m_eventText;
    std::shared_ptr<UIColor> m_eventTextColor;
    std::shared_ptr<UILabel> m_dayLabel;
    std::shared_ptr<UIView> m_dayBackgroundView;
    std::shared_ptr<UIView> m_eventTagView;
    std::shared_ptr<UILabel> m_eventTextLabel;
    std::shared_ptr<UIColor> m_selectedBackgroundColor;
};
