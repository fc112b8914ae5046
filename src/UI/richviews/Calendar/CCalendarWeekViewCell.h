#pragma once
// The collection view cell of one week row; its week view fills the content view.

#include <memory>
#include <string>

#include "CCalendarWeekView.h"
#include "UICollectionViewCell.h"

class CCalendarWeekViewCell : public UICollectionViewCell {
public:
    explicit CCalendarWeekViewCell(CGRect frame = CGRect{});

    std::string className() const override { return "CCalendarWeekViewCell"; }

    const std::shared_ptr<CCalendarWeekView>& weekView() const { return m_weekView; }
    void setWeekView(std::shared_ptr<CCalendarWeekView> view) { m_weekView = std::move(view); }

private:
    std::shared_ptr<CCalendarWeekView> m_weekView;
};
