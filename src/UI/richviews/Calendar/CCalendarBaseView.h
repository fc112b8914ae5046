#pragma once
// The base of the calendar's views: how the calendar is shown. Styles 0 and 1 show it month
// by month (a month's rows hide, in style 0, the neighbouring months' days), style 2 as one
// plain list of weeks; other values show empty rows.

#include <string>

#include "UIView.h"

class CCalendarBaseView : public UIView {
public:
    explicit CCalendarBaseView(CGRect frame = CGRect{}) : UIView(frame) {}

    std::string className() const override { return "CCalendarBaseView"; }

    int layoutStyle() const { return m_layoutStyle; }
    virtual void setLayoutStyle(int style) { m_layoutStyle = style; }

private:
    int m_layoutStyle = 0;
};
