#pragma once
// The month-by-month layout of the calendar view: per section a 60-point month title (a
// section header) and one full-width 80-point item per week row under it. The content is as
// tall as the model's months: for each a title and its rows.

#include <memory>
#include <string>
#include <vector>

#include "CCalendarViewModel.h"
#include "UICollectionViewLayout.h"

class CCalendarViewLayoutMonth : public UICollectionViewLayout {
public:
    std::string className() const override { return "CCalendarViewLayoutMonth"; }

    // Not kept alive by the layout.
    std::shared_ptr<CCalendarViewModel> viewModel() const { return m_viewModel.lock(); }
    void setViewModel(const std::shared_ptr<CCalendarViewModel>& model) { m_viewModel = model; }
    CGFloat monthTitleHeight() const { return m_monthTitleHeight; }
    void setMonthTitleHeight(CGFloat height) { m_monthTitleHeight = height; }
    CGFloat weekHeight() const { return m_weekHeight; }
    void setWeekHeight(CGFloat height) { m_weekHeight = height; }

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override;
    UICollectionViewLayoutAttributesList layoutAttributesForElementsInRect(
        CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(
        const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    struct Section {
        CGRect header;
        std::vector<CGRect> items;
    };

    std::weak_ptr<CCalendarViewModel> m_viewModel;
    CGFloat m_monthTitleHeight = 0;
    CGFloat m_weekHeight = 0;
    std::vector<Section> m_sections;
};
