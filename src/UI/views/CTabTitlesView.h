#pragma once
// The titles of all tabs, side by side, one tab wide each.

#include <memory>
#include <vector>

#include "CTabItem.h"
#include "CTabItemView.h"
#include "UIView.h"

class CTabTitlesView : public UIView {
public:
    CTabTitlesView(CGSize itemSize, const std::vector<std::shared_ptr<CTabItem>>& items,
                   const std::shared_ptr<UIColor>& titleColor);
    std::string className() const override { return "CTabTitlesView"; }

    const std::vector<std::shared_ptr<CTabItemView>>& itemViews() const { return m_itemViews; }

private:
    std::vector<std::shared_ptr<CTabItemView>> m_itemViews;
};
