#pragma once
// One row of a view container: the child control as its only content and, between ordinary
// rows, a separator line.

#include <memory>

#include "UITableViewCell.h"

class CViewRTCell : public UITableViewCell {
public:
    explicit CViewRTCell(std::string reuseIdentifier = "cell")
        : UITableViewCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {}
    std::string className() const override { return "CViewRTCell"; }

    const std::shared_ptr<UIView>& sepView() const { return m_sepView; }
    void setSepView(std::shared_ptr<UIView> view) { m_sepView = std::move(view); }

private:
    std::shared_ptr<UIView> m_sepView;
};
