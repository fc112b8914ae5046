/*
 * Shows one calendar day as a control: a round background view with the day number in it, and a
 * dot or text for an event below. Each colour setter, and every highlight or selection change,
 * goes through updateDayViewColor, which repaints the circle and number for the current state. The
 * event views are built the first time they are needed, and after that they are only shown or
 * hidden.
 */
#include "CCalendarDayView.h"

#include "CALayer.h"
#include "UIColorExtend.h"
#include "UIFont.h"

namespace {

constexpr CGFloat kCalendarDayNumberFontSize = 18;
constexpr CGFloat kCalendarDayDotSize = 8;
constexpr CGFloat kCalendarDayEventHeight = 14;

}  // namespace

CCalendarDayView::CCalendarDayView(CGRect frame)
    : UIControl(frame),
      m_dayTextColor(UIColor::blackColor()),
      m_dayBackgroundColor(UIColor::clearColor()),
      m_dayTextSelectedColor(UIColor::whiteColor()),
      m_dayBackgroundSelectedColor(UIColor::blackColor()),
      m_eventTextColor(UIColor::grayColor()) {
    // The circle is centred horizontally at the top of the frame; its size is fixed at creation.
    const CGRect circle =
        CGRectMake((frame.size.width - kCircleSize) / 2, 0, kCircleSize, kCircleSize);
    m_dayBackgroundView = std::make_shared<UIView>(circle);
    m_dayBackgroundView->layer()->setCornerRadius(kCircleSize / 2);
    m_dayBackgroundView->setBackgroundColor(m_dayBackgroundColor);
    // Touches fall through to the control, which tracks the press.
    m_dayBackgroundView->setUserInteractionEnabled(false);
    addSubview(m_dayBackgroundView);

    m_dayLabel = std::make_shared<UILabel>(circle);
    m_dayLabel->setFont(UIFont::systemFontOfSize(kCalendarDayNumberFontSize));
    m_dayLabel->setTextAlignment(NSTextAlignment::Center);
    m_dayLabel->setBackgroundColor(UIColor::clearColor());
    m_dayLabel->setTextColor(m_dayTextColor);
    // Labels, like the circle, pass touches through to the control.
    m_dayLabel->setUserInteractionEnabled(false);
    addSubview(m_dayLabel);
}

CGFloat CCalendarDayView::circleBottom() const {
    return CGRectGetMaxY(m_dayBackgroundView->frame());
}

void CCalendarDayView::setDayTextColor(std::shared_ptr<UIColor> color) {
    m_dayTextColor = std::move(color);
    updateDayViewColor();
}

void CCalendarDayView::setDayBackgroundColor(std::shared_ptr<UIColor> color) {
    m_dayBackgroundColor = std::move(color);
    updateDayViewColor();
}

void CCalendarDayView::setDayTextSelectedColor(std::shared_ptr<UIColor> color) {
    m_dayTextSelectedColor = std::move(color);
    updateDayViewColor();
}

void CCalendarDayView::setDayBackgroundSelectedColor(std::shared_ptr<UIColor> color) {
    m_dayBackgroundSelectedColor = std::move(color);
    updateDayViewColor();
}

void CCalendarDayView::setHighlighted(bool highlighted) {
    UIControl::setHighlighted(highlighted);
    updateDayViewColor();
}

void CCalendarDayView::setSelected(bool selected) {
    UIControl::setSelected(selected);
    updateDayViewColor();
}

void CCalendarDayView::updateDayViewColor() {
    // Highlight wins over selection, so a selected day being pressed shows the light colour.
    if (isHighlighted()) {
        // Pressed: a light form of the selection circle behind the plain number.
        const auto base =
            m_dayBackgroundSelectedColor ? m_dayBackgroundSelectedColor : UIColor::blackColor();
        m_dayBackgroundView->setBackgroundColor(UIColorExtend::lighterColorWithColor(*base));
        m_dayLabel->setTextColor(m_dayTextColor);
    } else if (isSelected()) {
        m_dayBackgroundView->setBackgroundColor(m_dayBackgroundSelectedColor);
        m_dayLabel->setTextColor(m_dayTextSelectedColor);
    } else {
        m_dayBackgroundView->setBackgroundColor(m_dayBackgroundColor);
        m_dayLabel->setTextColor(m_dayTextColor);
    }
}

void CCalendarDayView::setDay(int day) {
    m_day = day;
    m_dayLabel->setText(std::to_string(day));
}

void CCalendarDayView::setEventTextColor(std::shared_ptr<UIColor> color) {
    m_eventTextColor = std::move(color);
    // Event views that do not exist yet pick up this colour when they are created.
    if (m_eventTagView) m_eventTagView->setBackgroundColor(m_eventTextColor);
    if (m_eventTextLabel) m_eventTextLabel->setTextColor(m_eventTextColor);
}

void CCalendarDayView::setEventText(std::string text) {
    m_eventText = std::move(text);
    const CGFloat bottom = circleBottom();
    const CGSize size = bounds().size;
    // Clearing the event hides the views but keeps them for later use.
    if (m_eventText.empty()) {
        if (m_eventTagView) m_eventTagView->setHidden(true);
        if (m_eventTextLabel) m_eventTextLabel->setHidden(true);
        return;
    }
    if (m_eventText == kEventPoint) {
        if (!m_eventTagView) {
            // The frame comes from the bounds at first use, so later resizes do not move the dot.
            // Example: height 60, circle bottom 40 gives dot y 40 + (60 - 40 - 8) / 2 = 46.
            m_eventTagView = std::make_shared<UIView>(
                CGRectMake((size.width - kCalendarDayDotSize) / 2,
                           bottom + (size.height - bottom - kCalendarDayDotSize) / 2,
                           kCalendarDayDotSize, kCalendarDayDotSize));
            m_eventTagView->layer()->setCornerRadius(kCalendarDayDotSize / 2);
            m_eventTagView->setClipsToBounds(true);
            m_eventTagView->setBackgroundColor(m_eventTextColor);
            m_eventTagView->setUserInteractionEnabled(false);
            addSubview(m_eventTagView);
        }
        m_eventTagView->setHidden(false);
        // Only one kind of event is visible at a time, so the text hides when the dot shows.
        if (m_eventTextLabel) m_eventTextLabel->setHidden(true);
        return;
    }
    if (!m_eventTextLabel) {
        m_eventTextLabel = std::make_shared<UILabel>(
            CGRectMake(0, bottom + (size.height - bottom - kCalendarDayEventHeight) / 2, size.width,
                       kCalendarDayEventHeight));
        m_eventTextLabel->setTextAlignment(NSTextAlignment::Center);
        m_eventTextLabel->setBackgroundColor(UIColor::clearColor());
        m_eventTextLabel->setTextColor(m_eventTextColor);
        m_eventTextLabel->setUserInteractionEnabled(false);
        addSubview(m_eventTextLabel);
    }
    m_eventTextLabel->setText(m_eventText);
    m_eventTextLabel->setHidden(false);
    if (m_eventTagView) m_eventTagView->setHidden(true);
}
